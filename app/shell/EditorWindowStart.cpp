// The editor's start: the preferences with the devices and sounds they name, the preview
// instruments, the composition it opens, the pages of the main window and the greeting.
#include "EditorWindow.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/browser/BrowserPanels.h"
#include "app/chordpalette/ChordPalette.h"
#include "app/edits/SongEdit.h"
#include "app/inspectors/UICompositionInspector.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "graphics/PBitmap.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/InstrumentDB.h"
#include "music/ScaleDB.h"
#include "music/VariableTable.h"
#include "platform/PlatFile.h"
#include "platform/PlatJackPatch.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/PlaybackSetup.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "CompositionOverview.h"
#include "CrashGuard.h"
#include "EditorCommands.h"
#include "EditorHistoryPage.h"
#include "EditorInspectorHost.h"
#include "EditorLibraries.h"
#include "EditorMixer.h"
#include "EditorRecording.h"
#include "MidiImportContext.h"
#include "PreviewPlayers.h"
#include "ShellDialogs.h"

namespace {

// The settings keys the start reads besides the editor's table.
constexpr const char* kSoundFontsKey = "soundfonts";
constexpr const char* kFirstTimeKey = "firsttime";
constexpr const char* kFirstTimeV2Key = "firsttimeV2";
constexpr const char* kLastSessionKey = "lastsession";
constexpr const char* kDefaultCompositionFile = "default";

// Start-up notices: black with white text.
constexpr uint32 kNoticeBackground = 0xFF000000;
constexpr uint32 kNoticeText = 0xFFFFFFFF;

// The tab group's colours: theme codes of the base lightened and the base.
constexpr uint32 kTabUnselectedColour = 0xDEFB4C;
constexpr uint32 kTabSelectedColour = 0xDEF000;

constexpr int32 kPreviewOwnerIds[4] = {-1, -2, -3, -4};

}  // namespace

// MIDI input threads: the held notes may name a live chord, which the window's handler finds
// ('MIcb'). The notes are not consumed: they still sound on the input's instrument.
bool EditorWindow::PostLiveChordInputRequest(void* cookie)
{
	EditorWindow* editor = static_cast<EditorWindow*>(cookie);
	if (editor != nullptr && editor == Instance() && editor->Window() != nullptr)
		(void)editor->Window()->PostWhat(kLiveChordInput);
	return false;
}

// #pragma mark - preferences

void EditorWindow::LoadPreferences(PPreferenceFile* settings)
{
	SetSplashText("Loading preferences...");
	fSettings = settings;
	{
		std::lock_guard<std::mutex> hold(fPrefsLock);
		ReadPreferences(settings, gApplication != nullptr ? gApplication->Directory() : "",
			&fPrefs);
	}
	_LoadChordPaletteSettings();
	_ReadRecentCompositions();
	// The JACK connections the user patched, made again as their ports come; none stored (the
	// first start) lets the sound card's outputs be connected once.
	if (settings != nullptr) {
		const char* patch = settings->GetString(kJackPatchKey, nullptr);
		if (patch != nullptr)
			PlatJackPatch::Shared().SetText(patch);
	}

	char name[kMidiDeviceNameSize];
	if (fPrefs.midiout[0] == '\0') {
		fMidi->DefaultOutName(name);
		StrCopy(fPrefs.midiout, name, sizeof(fPrefs.midiout));
	}
	(void)fMidi->SelectOutByName(fPrefs.midiout);
	if (fPrefs.midiin[0] == '\0') {
		fMidi->FirstInName(name);
		StrCopy(fPrefs.midiin, name, sizeof(fPrefs.midiin));
	}
	(void)fMidi->SelectInByName(fPrefs.midiin);

	// The synthesizer reads nothing until the audio device is open (_LoadSounds, once the
	// window shows its pages): a rate the device then gives costs it only a new synthesizer.
	SetSplashText("Loading instruments...");
	_LoadSoundFonts();
}

void EditorWindow::_OpenAudioDevice()
{
	_OpenChosenAudioDevice();
	// The first start's connections are made: from now on the patch holds what the user wants.
	if (!fAudio->IsNotAsio())
		PlatJackPatch::Shared().MarkKnown();
	FollowEngineSampleRate();
}

void EditorWindow::_OpenChosenAudioDevice()
{
	fAudio->SetMasterGain(fPrefs.master_gain);
	if (fPrefs.hostapi[0] != '\0') {
		if (fAudio->OpenDevice(fPrefs.hostapi, fPrefs.audiodevice, fPrefs.samplerate,
				fPrefs.millisecs, fPrefs.asiochannel, false)
			!= P_OK)
			SetStatusText(kStatusError, fAudio->LastError());
		return;
	}
	// No choice stored: JACK when a server runs, else ALSA's default device, else none. The
	// choice is made afresh at every start until the user makes one.
	if (fAudio->IsAsioAvailable()
		&& fAudio->OpenDevice(kDriverApiName, "", fPrefs.samplerate, fPrefs.millisecs,
			   fPrefs.asiochannel, false)
			== P_OK)
		return;
	if (fAudio->OpenDevice(kWaveApiName, "default", fPrefs.samplerate, fPrefs.millisecs, 0, false)
		== P_OK)
		return;
	(void)fAudio->OpenDevice("Audio Disabled", "", fPrefs.samplerate, fPrefs.millisecs, 0, false);
}

void EditorWindow::FollowEngineSampleRate()
{
	if (fAudio == nullptr)
		return;
	const int32 rate = fAudio->SampleRate();
	// The synthesizer is made, with the settings' sound, only by _LoadSoundFonts.
	if (fInstrumentsAttached) {
		SoundFontManager* synth = SoundFontManager::Instance();
		if (synth->SampleRate() != rate)
			(void)synth->SetSampleRate(rate);
	}
	// Plug-ins are prepared again for a new rate or block length.
	if (VstHost* host = VstHost::Existing())
		host->PrepareAllInstances();
	if (AudioSampleRate() == rate)
		return;
	// Ticks become samples at the device's rate: a tempo map built for another one plays the
	// song too fast or too slow, live and in a sound file alike.
	SetAudioSampleRate(rate);
	{
		// Timing the audio phrases again builds the tempo map anew: the device's doing, no edit
		// of the user's.
		SongEdit edit(SongEdit::kUnrecorded);
		if (edit.IsOpen())
			(void)edit.Song()->UpdateAudioPhraseTempo();
	}
}

void EditorWindow::_LoadSoundFonts()
{
	PMessage banks;
	const bool listed =
		fSettings != nullptr && fSettings->FindMessage(kSoundFontsKey, &banks) == P_OK;
	SoundFontManager* synth = SoundFontManager::Instance(fPrefs.sf2_gain, fPrefs.sf2_reverb > 0,
		fPrefs.sf2_chorus > 0, listed ? &banks : nullptr, fAudio->SampleRate());
	// The fonts and presets the start names are read once the window shows its pages
	// (_LoadSounds).
	synth->HoldBackLoading();
	if (!fInstrumentsAttached)
		fInstrumentsAttached = AttachInstrumentsToEngine(fAudio.get(), fMidi, synth) == P_OK;
	if (!listed || synth->CountBanks() == 0) {
		// A first start: the system's General MIDI font and the metronome's click font.
		for (const std::string& path : {FindDefaultSoundFont(), EnsureUserClickSoundFont()}) {
			if (!path.empty())
				(void)synth->GenerateInstrumentFile(path.c_str());
		}
	}
	// A bank whose instrument file went missing gets it written again from the font.
	for (int32 i = 0; gInstrumentDB != nullptr && i < synth->CountBanks(); i++) {
		const char* path = synth->BankPathAt(i);
		if (path == nullptr || gInstrumentDB->InstrumentFileExists(path))
			continue;
		const int32 font = synth->LoadFont(path);
		if (font >= 0) {
			(void)synth->WriteInstrumentFile(font, path);
			synth->UnloadFont(font);
		}
	}
	synth->RegisterInstruments();
	const char* group = gInstrumentDB != nullptr ? gInstrumentDB->FindSoundFontGroup() : nullptr;
	StrCopy(fSoundFontName, group != nullptr ? group : "", sizeof(fSoundFontName));
}

void EditorWindow::_UpdateSoundStatus()
{
	const char* api = nullptr;
	const char* device = nullptr;
	fAudio->DeviceText(&api, &device);
	char text[512];
	const bool disabled = fAudio->OutputApi() == kOutputApiDisabled;
	if (disabled)
		snprintf(text, sizeof(text),
			"Audio Disabled: no JACK server and no ALSA device could be opened");
	else if (fSoundFontName[0] == '\0')
		snprintf(text, sizeof(text),
			"Audio: %s %s at %d Hz   \xC2\xB7   no General MIDI SoundFont found: tracks are silent",
			api, device, (int)fAudio->SampleRate());
	else if (SoundFontManager::Instance()->IsHoldingBack())
		snprintf(text, sizeof(text), "Audio: %s %s at %d Hz   \xC2\xB7   Loading %s...", api,
			device, (int)fAudio->SampleRate(), fSoundFontName);
	else
		snprintf(text, sizeof(text), "Audio: %s %s at %d Hz   \xC2\xB7   Sound ready: %s", api,
			device, (int)fAudio->SampleRate(), fSoundFontName);
	if (const std::string plugins = fLibraries->PluginStatus(); !plugins.empty()) {
		const size_t length = strlen(text);
		snprintf(text + length, sizeof(text) - length, "   \xC2\xB7   %s", plugins.c_str());
	}
	// Without real-time priority a busy machine can hold the sound up: the user is told (the
	// start says why on the standard error), first, so that a narrow window still shows it.
	const bool realtime = fAudio->HasRealtimePriority();
	if (!realtime) {
		const std::string rest = text;
		snprintf(text, sizeof(text), "No real-time priority   \xC2\xB7   %s", rest.c_str());
	}
	// A plug-in that failed, or that the start left unloaded, stays named while its tracks hold
	// it: a later line of the sound's state does not hide it.
	VstHost* host = VstHost::Existing();
	const std::string withheld = host != nullptr ? host->FailedText() : std::string();
	if (!withheld.empty()) {
		// First, so that a narrow window still shows it.
		const std::string rest = text;
		snprintf(text, sizeof(text), "%s   \xC2\xB7   %s", withheld.c_str(), rest.c_str());
	}
	SetStatusText(disabled || fSoundFontName[0] == '\0' || !realtime || !withheld.empty()
			? kStatusError
			: kStatusInformation,
		text);
}

void EditorWindow::ReadUISettings(PPreferenceFile* settings)
{
	fUISettingsFound = false;
	fFrameStored = false;
	if (settings == nullptr)
		return;
	fUISettings->MakeEmpty();
	fUISettingsFound = settings->FindMessage("uisettings", fUISettings) == P_OK;
	PRect frame;
	if (settings->CurrentMessage()->FindRect("win", &frame) == P_OK && frame.IsValid()) {
		fStoredFrame = frame;
		fFrameStored = true;
	}
}

void EditorWindow::LoadPreviewInstruments()
{
	const char* groups[4] = {fPrefs.chordpreviewgroup, fPrefs.scalepreviewgroup,
		fPrefs.rhythmpreviewgroup, fPrefs.basspreviewgroup};
	const char* names[4] = {fPrefs.chordpreviewinstrument, fPrefs.scalepreviewinstrument,
		fPrefs.rhythmpreviewinstrument, fPrefs.basspreviewinstrument};
	const PreferenceData* states[4] = {&fPrefs.chordpreviewstate, &fPrefs.scalepreviewstate,
		&fPrefs.rhythmpreviewstate, &fPrefs.basspreviewstate};
	const float gains[4] = {fPrefs.chordpreviewgain, fPrefs.scalepreviewgain,
		fPrefs.rhythmpreviewgain, fPrefs.basspreviewgain};
	if (gInstrumentDB == nullptr)
		return;
	for (int32 i = 0; i < 4; i++) {
		const Instrument* source = nullptr;
		// A preview never chosen plays the default instrument, which sounds.
		if (groups[i][0] == '\0' && names[i][0] == '\0')
			source = gInstrumentDB->GetDefaultInstrument();
		else {
			source = gInstrumentDB->FindInstrument(groups[i], names[i]);
			if (source == nullptr)
				source = gInstrumentDB->GetInstrumentInGroup(nullptr, 0);
		}
		if (source == nullptr
			|| fPreviewInstruments[i].Load(source, nullptr, kPreviewOwnerIds[i]) != nullptr)
			gInstrumentDB->CopyDefaultInstrument(&fPreviewInstruments[i]);
		if (VstInstance* instance = fPreviewInstruments[i].GetVstInstance()) {
			if (states[i]->data != nullptr && states[i]->size > 0)
				(void)instance->SetState(states[i]->data, states[i]->size);
			instance->SetOutputGain(gains[i]);
		}
	}
}

// #pragma mark - start

void EditorWindow::_SweepWriteFolders()
{
	// The folders the song and sound file panels offer first: those the user chose last, else
	// the documents folder, where a user who never chose one saves and exports.
	std::vector<std::string> folders = {PlatToSystemPath(UserFilesFolder(fPrefs.compdir).c_str()),
		PlatToSystemPath(UserFilesFolder(fPrefs.audiodir).c_str())};
	if (gApplication != nullptr)
		folders.push_back(PlatToSystemPath(gApplication->Directory()));
	for (int32 i = 0; i < CountRecentCompositions(); i++) {
		const std::string path = PlatToSystemPath(RecentCompositionAt(i)->path);
		const size_t slash = path.rfind('/');
		if (slash != std::string::npos && slash > 0)
			folders.push_back(path.substr(0, slash));
	}
	for (const std::string& folder : folders)
		(void)PlatRemoveStaleReplacementsOnce(folder.c_str());
}

status_t EditorWindow::Start(bool skipRecovery)
{
	if (fWindow == nullptr)
		return P_ERROR;
	SetEditorServices(this);
	if (fSettings != nullptr)
		fRootContext->SetStateMessage(fSettings->PersistentMessage());
	_DecodePreviewImage();

	_SweepWriteFolders();
	const bool ctrlHeld = (GetModifierKeys() & kPlatModControl) != 0;
	_OpenComposition(skipRecovery || ctrlHeld);
	{
		PAutoLocker locker(fSongLock.get());
		if (fComposition != nullptr) {
			fComposition->DisarmAllTracks();
			// From here on every change of it goes through the edit path (SongEdit), and
			// its file, history and views are used under the song lock.
			fComposition->SetEditsRequired(true);
			fComposition->SetSongLock(fSongLock.get());
		}
	}

	SetSplashText("Setting up user interface...");
	const uint32 keys = GetModifierKeys();
	if ((keys & kPlatModShift) != 0 && (keys & kPlatModControl) != 0)
		fPluginScanOffered = 1;

	fPlayer = new RTSongRenderer(fComposition, false, false, true);
	fPreviewPlayers.reset(new PreviewPlayers(fAudio.get(), fWindow));
	fAudio->AddSource(fPlayer);
	// The song view takes the callbacks over once the pages are built and passes the recording
	// pass on through its services; until then the editor marks the passes itself.
	fPlayer->SetCallbacks(EditorRecording::OnPlayerStarted, nullptr, fRecording.get());
	fPlayer->SetCallbacksEnabled(true);
	{
		PAutoLocker locker(fSongLock.get());
		fAudio->ResetInstrumentQueues(fComposition);
	}

	SetHelpMode(fWindow, fPrefs.enable_help > 0 ? kHelpModeTips : kHelpModeNone, 0, 0, nullptr);

	_BuildUserInterface();
	fInspectorHost = std::make_unique<EditorInspectorHost>(this);
	SetInspectorHost(fInspectorHost.get());
	fInspectors = std::make_unique<InspectorSet>(fRootContext.get());
	// The MIDI import's recent files, kept in the settings with the root context's state.
	(void)new MidiImportContext(fRootContext.get());
	UpdateTitle();
	// The window shows its pages and title: a crash from here on is the editor's, whose work the
	// next start brings back.
	SetCrashEditorOpen(true);
	_LoadSounds();
	// MIDI input plays the chord preview instrument until a track is armed.
	SetMidiInputTarget(nullptr, nullptr, &fPreviewInstruments[0]);
	fMidi->AddInputListener(PostLiveChordInputRequest, this);

	if (fSettings != nullptr && fSettings->GetInt32(kFirstTimeKey, 1) > 0)
		fWelcomeShown.store(0);
	_ShowStartNotice(ctrlHeld);
	fMixer->BuildInstanceRows();
	fMixer->StartMeterThread();
	// Off the window's thread, after everything the window shows first.
	fLibraries->StartPluginLibrary();
	// The palette's window costs its first opening a frame and more: the looper makes it now,
	// behind the first picture.
	RequestChordPaletteWindow(fWindow);
	// The player's renders of the opened song are made behind the first picture too, on the
	// window's thread as every later hand-over is, so that the first Space hands over only what
	// changed since.
	(void)fWindow->PostWhat(kPrepareSongPlayer);
	return P_OK;
}

// The start's second half, once the window shows its pages and title: the audio device, the
// plug-in library, the fonts and presets the preferences, the previews and the composition named,
// the audio stream.
void EditorWindow::_LoadSounds()
{
	fWindow->UpdateNow();
	SetSplashText("Setting audio device...");
	_OpenAudioDevice();
	_UpdateSoundStatus();
	fLibraries->StartPluginHost();
	if (VstHost* host = VstHost::Existing())
		host->SetMainWindowHandle((uintptr_t)fWindow->NativeWindow());
	_ReadAgainWithPlugins();
	SoundFontManager::Instance()->LoadHeldBack();
	_UpdateSoundStatus();
	if (fAudio->StartDevice() != P_OK && fAudio->OutputApi() != kOutputApiDisabled)
		SetStatusText(kStatusError, "The audio device could not be started.");
}

void EditorWindow::_ShowStartNotice(bool ctrlHeld)
{
	const bool firstTime = fSettings == nullptr || fSettings->GetInt32(kFirstTimeV2Key, 1) > 0;
	bool updated = false;
	{
		std::lock_guard<std::mutex> hold(fPrefsLock);
		updated = strcmp(fPrefs.lastver, kProductVersion) != 0;
	}
	char text[160];
	if (firstTime) {
		snprintf(text, sizeof(text), "Welcome to %s V2!", kProductName);
		ShowPopup(kNoticeBackground, 16, 20, text, 20.0f, kNoticeText, nullptr, 0, 0);
		return;
	}
	if (updated)
		snprintf(text, sizeof(text), "%s was updated to v%s%s", kProductName, kProductVersion,
			ctrlHeld ? "\nControl key pressed, skipped loading last composition" : "");
	else if (ctrlHeld)
		StrCopy(text, "Control key pressed, skipped loading last composition", sizeof(text));
	else
		return;
	ShowPopup(kNoticeBackground, 16, 20, text, 16.0f, kNoticeText, nullptr, 0, 0);
}

void EditorWindow::_BuildUserInterface()
{
	// The six browsers, closed, under the root context; the song editor's toolbar opens them.
	CreateBrowserPanels(fRootContext.get());
	if (!fWindow->LockHierarchy())
		return;
	fWindow->EnableUpdates(false, false, false);

	// A column: the pages above, the status line at the foot.
	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "root", 0, 0);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSpacing(0);
	root->SetSizing(400, 4096, 100, 4096, 1, 0.5f);

	fTabGroup = new UITabGroup(PRect(0, 0, 1, 1), "tabgroup2", UI_TABS_WRAP);
	// Proportional: the pages take all the height the status line leaves.
	fTabGroup->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	fTabGroup->SetSelectionCallback(OnTabSelected);
	fTabGroup->SetThemeWindow(fWindow);
	fTabGroup->SetTabColor(PColor(kTabUnselectedColour), PColor(kTabSelectedColour));
	fTabGroup->SetBackgroundColor(kTabUnselectedColour);
	root->AddChild(fTabGroup);
	for (int32 page = 0; page < kPageCount; page++) {
		TabActivationCallback activation = nullptr;
		if (page == kPagePhraseEditor)
			activation = PhraseEditorPanel::OnTabSelected;
		else if (page == kPageHistory)
			activation = EditorHistoryPage::OnTabActivation;
		fTabGroup->AddTab(kEditorPageLabels[page], _BuildPage(page), -1, activation);
	}
	_BuildProgressionEditorPage();
	root->AddChild(_BuildStatusLine());

	fWindow->SetRootElement(root, false, true);
	// Laid out at the window's size: the window keeps the frame it was placed at.
	fWindow->Relayout(1);
	if (fSongView != nullptr)
		fSongView->SetComposition(fComposition);
	fWindow->EnableUpdates(true, false, true);
	fWindow->UnlockHierarchy();
	RefreshOverview();
	CloseSplash();
	fWindow->InvalidateAll();
}

UIElement* EditorWindow::_BuildPage(int32 page)
{
	if (page == kPageComposition)
		return _BuildSongEditorPage();
	if (page == kPagePhraseEditor)
		return _BuildPhraseEditorPage();
	if (page == kPageMixer)
		return fMixer->BuildPage();
	if (page == kPageHistory)
		return fHistoryPage->Build();
	// Each page's own subsystem fills it; until then it is an empty page of its name, painted in
	// the theme's base colour.
	UIBackground* element =
		new UIBackground(PRect(0, 0, 1, 1), kEditorPageLabels[page], kColorBase, 0);
	element->SetLayoutMode(UI_LAYOUT_COLUMN);
	element->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	return element;
}

void EditorWindow::_DecodePreviewImage()
{
	// A 16 x 16 right-pointing triangle in a TGA block (18-byte header, 32-bit pixels), laid
	// out so that its pixels are word-aligned.
	constexpr int32 kSide = 16;
	constexpr int32 kWords =
		(PBitmap::kTGAPixelAlignmentOffset + PBitmap::kTGAHeaderSize) / 4 + kSide * kSide;
	fPreviewPixels.reset(new uint32[kWords]());
	uint8* block = (uint8*)fPreviewPixels.get() + PBitmap::kTGAPixelAlignmentOffset;
	block[2] = 2;  // uncompressed true colour
	block[12] = kSide;
	block[14] = kSide;
	block[16] = 32;
	block[17] = 8 | 0x20;
	uint32* pixels = (uint32*)(block + PBitmap::kTGAHeaderSize);
	for (int32 y = 0; y < kSide; y++) {
		const int32 half = y < kSide / 2 ? y - 2 : kSide - 3 - y;
		for (int32 x = 0; x < kSide; x++) {
			const bool inside = half >= 0 && x >= 4 && x <= 4 + 2 * half;
			pixels[y * kSide + x] = inside ? 0xFF303030 : 0x00000000;
		}
	}
	fPreviewImage.reset(new PBitmap());
	fPreviewImage->SetFromTGA(block);
}

// #pragma mark - new compositions

Composition* EditorWindow::NewComposition()
{
	char path[kPreferencePathSize];
	const int length = snprintf(path, sizeof(path), "%s/%s%s",
		gApplication != nullptr ? gApplication->Directory() : ".", kDefaultCompositionFile,
		kCompositionExtension);
	Composition* composition = new Composition();
	if (length < 0 || (size_t)length >= sizeof(path) || composition->Load(path) != P_OK) {
		delete composition;
		return BuildDefaultComposition();
	}
	composition->SetName(kUntitledName);
	composition->SetComposer(fPrefs.last_comp);
	// A template stays the template: the new composition is untitled, so that its saves never
	// overwrite the default composition file.
	composition->SetFilePath(nullptr);
	return composition;
}

Composition* EditorWindow::BuildDefaultComposition()
{
	Composition* composition = new Composition();
	composition->SetName(kUntitledName);
	composition->SetComposer(fPrefs.last_comp);
	composition->SetFilePath(nullptr);
	StructureUnit* root = composition->RootUnit();
	root->fTempo = 120.0f;
	root->fBeatsPerBar = 4;
	root->fChordNaming = fPrefs.userelchd > 0 ? 1 : 0;

	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	const char* names[4] = {"AA", "AB", "AC", "AD"};
	const int32 roots[4] = {0, 5, 7, 0};
	Chord major;
	const bool haveMajor = gChordDB != nullptr && gChordDB->GetChordByName("Major", &major) == P_OK;
	for (int32 i = 0; i < 4; i++) {
		StructureUnit* fragment = new StructureUnit();
		fragment->SetName(names[i]);
		fragment->fLength = 1024;
		if (haveMajor) {
			fragment->fChord = major;
			fragment->fChord.SetRoot(roots[i]);
		}
		line->AppendChild(fragment);
	}
	composition->InvalidateStructure();
	if (gScaleDB != nullptr && gScaleDB->GetScaleByName("Major", &root->fScale) == P_OK)
		root->fScale.SetRoot(0);

	Track* track = composition->AddTrack(nullptr);
	if (track != nullptr) {
		if (fPrefs.setGM > 0 && gArticulationDB != nullptr)
			track->SetControllerSet(gArticulationDB->FindGeneralMIDISet());
		track->SetName("{preset}");
		track->SetHeight(200);
	}
	if (fPrefs.userelchd > 0) {
		char report[256];
		(void)composition->ChordsToRelative(report, sizeof(report));
	}
	return composition;
}

void EditorWindow::FillTemplateVariables(VariableTable* table)
{
	if (table == nullptr)
		return;
	time_t now = time(nullptr);
	struct tm local;
	if (localtime_r(&now, &local) == nullptr)
		memset(&local, 0, sizeof(local));
	char text[64];
	snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
	(void)table->Set("time", text);
	snprintf(text, sizeof(text), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
		local.tm_mday);
	(void)table->Set("date", text);
	snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
		local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
	(void)table->Set("datetime", text);
	PAutoLocker locker(fSongLock.get());
	const char* composer = fComposition != nullptr ? fComposition->Composer() : nullptr;
	(void)table->Set("composer",
		composer != nullptr && composer[0] != '\0' ? composer : "Composer");
	(void)table->Set("title", fComposition != nullptr ? fComposition->Name() : "");
}

void EditorWindow::OnTabSelected(UITabGroup* group, int32 index)
{
	EditorWindow* editor = Instance();
	if (editor == nullptr || editor->fWindow == nullptr || group != editor->fTabGroup)
		return;
	// Floating layers of other pages (pop-ups opened there) are no longer drawn. The chord
	// palette follows the page once it exists.
	editor->fWindow->SetPageMask(1u << (index >= 0 && index < 32 ? index : 0));
	editor->_ChordPaletteFollowsPage(index);
}
