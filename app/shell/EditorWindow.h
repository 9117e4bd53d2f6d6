// The editor window object: the main window "editorwindow" with its pages, the open composition
// and the song lock that guards it, the history of its versions and their recovery after a
// crash, the audio engine and the song player, the preview instruments, the splash, the status
// pop-ups and status line and the editor's mirror of the settings. The mixer, the MIDI
// recording, the history page, the previews, the libraries and the browser panels are
// components of their own (Editor*.h beside this file), which the window holds and its
// handlers dispatch to.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/edits/EditorServices.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PRect.h"
#include "music/Instrument.h"

#include "EditorPreferences.h"

class AudioRenderer;
class Composition;
class CompositionOverview;
class Context;
class EditorInspectorHost;
class InspectorSet;
class MidiDevices;
class PBitmap;
class PLooper;
class PMessage;
class PPreferenceFile;
class Phrase;
class PhraseEditorPanel;
class PlacedPhrase;
class PreviewPlayers;
class ProgressionEditorContext;
class RTSongRenderer;
class SongEditorContext;
class SongView;
class Track;
class UIButton;
class UIElement;
class UIFittingString;
class UIKeyEvent;
struct UILayer;
class UIString;
class UITabGroup;
class UIWindow;
class VariableTable;

// The window's components.
class EditorBrowserPanels;
class EditorHistoryPage;
class EditorLibraries;
class EditorMixer;
class EditorPreviews;
class EditorRecording;

constexpr const char* kProductName = "Melvanta";
// The version the window title, the welcome and "lastver" name.
constexpr const char* kProductVersion = "2.2";
constexpr const char* kCompositionExtension = ".mvCOMP";
constexpr const char* kUntitledName = "Untitled";

// The main tab group's pages, in tab order.
enum EditorPage : int32 {
	kPageComposition = 0,
	kPagePhraseEditor,
	kPageProgressionEditor,
	kPageMixer,
	kPageMidiImport,
	kPageHistory,
	kPageSettings,
	kPageSupport,
	kPageCount
};
extern const char* const kEditorPageLabels[kPageCount];

// The saved version ID when no version is known to match the composition's file (after a
// recovery): the quit then asks.
constexpr int32 kNoSavedVersion = -2;

// What the transport, timeline and metronome inspectors hold of the transport; the editor keeps
// it until they exist and reads it at every play start (the play cursor is the song view's).
// Window looper thread.
struct EditorTransport {
	bool loop = false;           // the transport's loop switch
	bool selectionOnly = false;  // the transport's selection-only switch
	bool rangeActive = false;    // the timeline inspector's range switch
	int32 rangeStart = 0;        // the timeline range, ticks
	int32 rangeEnd = 0;
	bool metronome = false;  // the metronome inspector's switch
	int32 playButton = 0;    // the Play button's value
	int32 recordButton = 0;  // the Record button's value
	bool usable() const { return rangeStart < rangeEnd; }
};

// The transport's switches and the timeline's region, from wherever they are held now.
struct TransportSwitches {
	bool loop = false;
	bool selectionOnly = false;
	bool regionUsable = false;  // the region is on and not empty
	int32 regionStart = 0;
	int32 regionEnd = 0;
};

// The range the song player was last started with.
struct EditorPlayStart {
	int32 start = 0;
	int32 loopStart = 0;
	int32 end = -1;
	bool loop = false;
};

struct RecentComposition {
	char name[128];
	char path[1024];
	int32 year, month, day;
};

// Threads: made, started and deleted on the application looper's thread; its window's looper
// runs MessageReceived. The composition is read and changed only under the song lock.
class EditorWindow : public EditorServices {
public:
	// Opens the window with its splash, the song lock, the MIDI devices and the audio engine.
	// settings is read for the theme and the window frame only; LoadPreferences keeps it.
	explicit EditorWindow(PPreferenceFile* settings);
	// Saves the settings into the settings file's messages, closes the devices, stops every
	// thread that reads the composition, quits the window, then deletes the composition and the
	// song lock.
	~EditorWindow() override;

	EditorWindow(const EditorWindow&) = delete;
	EditorWindow& operator=(const EditorWindow&) = delete;

	// The one editor object, or null.
	static EditorWindow* Instance();
	status_t InitCheck() const { return fWindow != nullptr ? P_OK : P_NO_INIT; }

	// #pragma mark - the components (a class and a file each, made with the window)

	// The "Mixer" page, its meters' thread and its gain commands (EditorMixer.cpp).
	EditorMixer& Mixer() { return *fMixer; }
	// MIDI recording in passes while the song plays, and the short recordings that controls
	// and structure units ask for (EditorRecording.cpp).
	EditorRecording& Recording() { return *fRecording; }
	// The "History" page's list and buttons (EditorHistoryPage.cpp); its commands are the
	// window's (EditorWindowUndo.cpp).
	EditorHistoryPage& HistoryPage() { return *fHistoryPage; }
	// The previews beside the song: scale runs, chords, phrases, the test tone
	// (EditorPreviews.cpp).
	EditorPreviews& Previews() { return *fPreviews; }
	// The settings page's SoundFont and plug-in lists and the plug-in library of the standard
	// folders (EditorLibraries.cpp, EditorLibrariesScan.cpp).
	EditorLibraries& Libraries() { return *fLibraries; }
	// The browser panel stacks, the browser buttons and drops (EditorBrowserPanels.cpp).
	EditorBrowserPanels& BrowserPanels() { return *fBrowserPanels; }

	// #pragma mark - start (EditorWindowStart.cpp)

	// Reads every setting, opens the MIDI ports, registers the SoundFonts and opens the audio
	// device (not yet started).
	void LoadPreferences(PPreferenceFile* settings);
	// "uisettings" (the theme) and "win" (the window frame).
	void ReadUISettings(PPreferenceFile* settings);
	// The four preview instruments, chord, scale, rhythm and bass.
	void LoadPreviewInstruments();
	// After the audio device opened or changed: the tempo maps, the synthesizer and the audio
	// phrases follow the engine's sample rate.
	void FollowEngineSampleRate();
	// Opens (or recovers) the composition, builds the pages, starts the audio device and greets
	// the user. skipRecovery (Ctrl held or --no-recovery) opens a new composition instead of the
	// crashed or last one. 0.
	status_t Start(bool skipRecovery);
	// The "default" composition of the application folder, else the built-in one; untitled.
	Composition* NewComposition();
	Composition* BuildDefaultComposition();
	void FillTemplateVariables(VariableTable* table);
	// The main tab group's selection callback.
	static void OnTabSelected(UITabGroup* group, int32 index);
	// The page is the main tab group's selected one.
	bool TabShown(int32 page) const;

	// #pragma mark - settings (EditorWindowPreferences.cpp)

	EditorPreferences& Prefs() { return fPrefs; }
	// Copies every setting into the settings file's messages; the file is written by its owner.
	void SavePreferences();
	// SavePreferences, then writes the file.
	void SavePreferencesNow();
	int32 CountRecentCompositions() const { return fRecent.CountItems(); }
	const RecentComposition* RecentCompositionAt(int32 index) const;
	void AddRecentComposition(const char* name, const char* path);

	// #pragma mark - the composition (EditorWindowComposition.cpp)

	// False when the lock is being destroyed.
	bool LockSong();
	void UnlockSong();
	// Once the plug-in library's scan is registered: a song track whose plug-in was not known
	// when the song was read gets it (the song read again, its choices and states as stored);
	// the plug-ins found nowhere come back named, quoted and separated by commas.
	std::string TakeScannedPlugins();
	// Installs the composition (taking it over) under the song lock with the player stopped
	// from reading the old one, then deletes the old one. False, with nothing changed, when the
	// lock cannot be taken (the composition is then deleted).
	bool ReplaceComposition(Composition* composition);
	// The history version current at the last open or save; kNoSavedVersion when unknown.
	int32 SavedVersionID() const { return fSavedVersionID; }
	void SetSavedVersionID(int32 id) { fSavedVersionID = id; }
	// True when the history's current version differs from the saved one, or when the
	// composition was changed without a version since and differs from that version.
	bool HasUnsavedChanges();
	// Saves the open composition to path (its own path when null) under the song lock. On
	// success the composition takes the path, its history moves along when it had no file yet,
	// and the current version becomes the saved one. 0, or why it failed (nothing is lost: a
	// failed save leaves the earlier file whole).
	status_t SaveComposition(const char* path);
	// The file an untitled composition's versions are kept beside while it has no path of its
	// own, so that a crash loses nothing; empty for a composition with a path.
	const char* RecoveryPath() const { return fRecoveryPath; }
	// Starts the history of a new untitled composition beside a fresh recovery file, with its
	// first version "Project created".
	void StartUntitledHistory();
	// Removes a composition file together with its history folder (a recovery file whose work
	// is safe elsewhere or was discarded).
	static void RemoveFileAndHistory(const char* path);
	void UpdateTitle();
	// Shows the open composition on the "Composition" page.
	void RefreshOverview();
	CompositionOverview* Overview() const { return fOverview.get(); }
	// The song view of the "Composition" page (the window's tree owns it); null before the
	// pages are built.
	SongView* GetSongView() const { return fSongView; }

	// #pragma mark - the song editor (EditorWindowSongEditor.cpp)

	// The song editor's context, made with the page; null before.
	SongEditorContext* SongEditor() const { return fSongEditor; }
	// Note editing in progress ends (its edits become one version), as before the quit's
	// question.
	void FinishNoteEditing();

	// #pragma mark - history recording (EditorWindowHistory.cpp)

	// The end of an edit (SongEdit): the song lock is held by the calling thread.
	bool AddHistory(const char* text) override;
	void MarkChangedWithoutVersion() override;
	void HistoryChanged() override;
	// The song lock held: the song opened is written once as its versions are, so that the
	// first edit's version costs what that edit changed.
	void PrepareVersionStores();
	// Once temporary versions began: on the looper, one track a message behind what the window
	// shows, the tracks whose kept bytes are not current make them anew (note editing's edit
	// copies are stored with their placements), and then what the temporary stores write into
	// and take from is made ready (History::ReadyTemporaryStore).
	void PrepareTemporaryStoresLater() override;
	// After a "No" to saving: the versions made since the last open or save go, with their
	// branches, and the saved one is current again, so that no later undo brings them back.
	void DropUnsavedVersions();

	// #pragma mark - pop-ups, splash and status line (EditorWindowPopups.cpp)

	void ShowPopup(uint32 background, int32 radius, int32 margin, const char* text, float textSize,
		uint32 textColour, const char* secondText, float secondTextSize, uint32 secondTextColour);
	void ShowErrorPopup(const char* text) override;
	void ShowNoticePopup(const char* text);
	void ShowStatusPopup(const char* text) override { ShowNoticePopup(text); }
	void ShowColoredPopup(const char* text, uint32 colour) override;
	void ShowSplash();
	void SetSplashText(const char* text);
	void CloseSplash();
	const char* SplashText() const;
	void SetStatusText(int32 level, const char* text) override;
	// The status line's account of the audio device and the sounds.
	void UpdateSoundStatus() { _UpdateSoundStatus(); }
	void GetStatusText(char* text, size_t size);
	// The text of the pop-up shown last.
	std::string LastPopupText();

	// #pragma mark - what the components serve (EditorWindow.cpp)

	void BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
		float* height) override;
	void CloseBrowserPanel(EditorPanel* panel) override;
	void OpenBrowserPanel(EditorPanel* panel, bool left) override;
	void StartRecording() override;
	void StopRecording() override;
	void StopRecordingOfPlay(uint32 play) override;
	bool IsRecording() const override;
	// Render thread (the player's start callback): marks the end of a pass; nothing else.
	void TakeRecordingPass() override;
	void ForgetMidiRecorder(void* instance) override;
	void RebuildMixerInstanceRows() override;

	// #pragma mark - devices, audio files, plug-ins and values (EditorWindowDevices.cpp,
	// EditorWindowAudioFiles.cpp, EditorWindowPlugins.cpp, EditorWindowValues.cpp). Window
	// looper thread unless said otherwise.

	// The handler cases of these families and of the sound components; false for a what code
	// none of them knows.
	bool HandleSoundMessage(PMessage* message);
	// The MIDI input's listener (its threads): asks the window to name the held chord.
	static bool PostLiveChordInputRequest(void* editor);
	// The where of the next audio import ('AuFi'): a track and a tick.
	void SetAudioImportTarget(Track* track, int32 tick);
	// The SoundFont synthesizer and the MIDI instruments are attached to the audio engine.
	bool InstrumentsAttached() const { return fInstrumentsAttached; }
	// The chord named from the keys held on the MIDI input ('MIcb'), at most 31 characters.
	const char* LiveChordLabel() const { return fLiveChordLabel; }

	// #pragma mark - services to the browsers (EditorWindowBrowsers.cpp)

	void ShowPage(const char* label) override;
	// The song view's timeline position; 0 before the pages are built.
	int32 TimelineTick() override;
	// The placed phrases marked selected in the composition, in track order; under the song lock.
	int32 CountSelectedPlacements() override;
	PlacedPhrase* SelectedPlacementAt(int32 index) override;
	// The phrase editor is given a copy of the database's phrase, which belongs to no
	// placement; its undo list starts again with it.
	void EditDatabasePhrase(const Phrase* phrase) override;

	// #pragma mark - composition files (EditorWindowFile.cpp)

	// Installs a replacement composition (taking it over): the song lock is held on entry and
	// released here; the player is switched to it before the old one goes, the views are told,
	// and the old composition is deleted last.
	void InstallComposition(Composition* composition);
	// The views are told that the composition was replaced.
	void AnnounceNewComposition();
	void OnCompositionReplaced() { AnnounceNewComposition(); }
	// 'New!', 'Open' (path, or a panel when null), 'Save', 'SavA', 'MiEx' (path, or a panel).
	void NewCompositionCommand();
	void OpenCompositionCommand(const char* path);
	void SaveCommand();
	void SaveAsCommand();
	// Saves under the path, naming an untitled composition after its file; a failure is shown.
	status_t SaveAs(const char* path);
	void ExportMidiCommand(const char* path);

	// #pragma mark - transport (EditorWindowTransport.cpp)

	EditorTransport& Transport() { return fTransport; }
	// The loop and selection-only switches and the region: the transport and timeline
	// inspectors hold them once they exist (and show them), the editor's Transport() only until
	// then. Every reader and writer goes through these.
	TransportSwitches CurrentSwitches() const;
	void SetTransportSwitches(bool loop, bool selectionOnly);
	void SetTransportRegion(bool active, int32 start, int32 end);
	const EditorPlayStart& LastPlayStart() const { return fLastPlayStart; }
	void StartPlayback() override;
	void StopPlayback() override;
	bool IsPlaying() override;
	void StopPlayerIfPlaying();
	// The song view's play cursor, where playback starts; 0 without the view.
	int32 PlayCursorTick() const;
	void MovePlayCursor(int32 tick);
	// A program change on its channel for every MIDI track of the composition.
	void SendMidiProgramChanges(Composition* composition) override;
	// The controller lane's value to the track's instrument now, as the lane sends it in the song.
	void SendControllerValue(Track* track, const MIDIController* lane, float value) override;
	// The unit the song editor shows; compared only.
	const StructureUnit* ActiveStructureUnit() override;
	void RefreshInstrumentMenus();
	// The hidden metronome track (ID -100), made when missing and refilled.
	Track* MetronomeTrack(Composition* composition);
	// The first track armed for MIDI input, or null.
	Track* FindRecordTrack();

	// #pragma mark - history commands (EditorWindowUndo.cpp)

	// 'HUnd', 'HRed', 'HJum'.
	void UndoCommand(bool redo);
	void RevertCommand();

	// #pragma mark - shortcuts and smaller commands (EditorWindowKeys.cpp)

	void HandleKeyDown(const UIKeyEvent& event);
	// The placements selected in the song view and its selected track; the song view fills
	// them, every replacement of the composition empties them.
	void SetSelectedTrackID(int32 id) override { fSelectedTrackID = id; }
	int32 SelectedTrackID() override;
	// The controller lane and track variation the track inspector added or moved last, which
	// its lists select when they are built again; compared only, never followed.
	void RememberControllerLane(const MIDIController* lane) { fRememberedLane = lane; }
	void RememberTrackVariation(const Modificator* variation) { fRememberedVariation = variation; }
	const MIDIController* RememberedControllerLane() override { return fRememberedLane; }
	const Modificator* RememberedTrackVariation() override { return fRememberedVariation; }
	// The variations the variation panel offers (not owned).
	PList& VariationPool() { return fVariationPool; }
	void ApplyRandomVariations();
	void RefreshVariationPanel();
	void RebuildRecentList();
	void SetRecentPanel(UIElement* panel) { fRecentPanel = panel; }

	// #pragma mark - sound files and imports (EditorWindowExport.cpp)

	// Renders the whole composition as it is now, to its end and the instruments' release,
	// into a WAV (wav) or AIFF file at path. P_OK, or why not (the user has been told).
	status_t RenderToSoundFile(const char* path, bool wav);
	// 'WaEx' and 'AiEx': asks for the file (unless given), then renders.
	void ExportSoundCommand(bool wav, const char* path);

	// #pragma mark - editor services (EditorWindowServices.cpp)

	void FillRecentCompositions(PMessage* list) override;
	void SetShowInputNotes(bool on) override;
	void UpdateShowInputNotes(bool allowed) override;
	bool ShowsInputNotes() const override { return fShowInputNotes.load(); }
	void PostHostTempo(float tempo);
	void PostHostSignature(int32 signature);
	void PostHostSampleRate(int32 rate);

	// #pragma mark - the views and the application (EditorWindowDevices.cpp)

	// The "Composition" page's summary and the song view's lanes after an edit; song lock free.
	void RefreshSongViews();
	// A request to the application (to the application looper when one is set): 'Alrt' (a
	// message box), 'open' and 'save' (a file panel).
	void PostToApplication(const PMessage& message);
	void PostAlert(const char* text, const char* title);

	// #pragma mark - the window's handlers (EditorWindowMessages.cpp)

	static bool MessageReceived(void* cookie, PMessage* message);
	// '_QRQ': asks the application to quit ('QWIT') and keeps the window open.
	static bool OnQuitRequested(void* cookie, PMessage* message);

	// #pragma mark - the window's own codes, each posted to the window and answered by its facet

	// Audio files (EditorWindowAudioFiles.cpp): the inspector's import asks for a file, and the
	// application's open panel answers with it ("file") or without.
	static constexpr uint32 kAskForAudioFile = FourCC('A', 'u', 'F', 'i');
	static constexpr uint32 kAudioFileChosen = FourCC('A', 'u', 'd', 'O');
	static constexpr uint32 kAudioFileCancelled = FourCC('A', 'u', 'd', 'C');
	// Devices (EditorWindowDevices.cpp): the settings page's MIDI input and output ports
	// ("Name"), and the MIDI input threads' request to name the chord the held keys make.
	static constexpr uint32 kSelectMidiIn = FourCC('M', 'i', 'd', 'I');
	static constexpr uint32 kSelectMidiOut = FourCC('M', 'i', 'd', 'O');
	static constexpr uint32 kLiveChordInput = FourCC('M', 'I', 'c', 'b');
	// The support page's commands (EditorWindowMessages.cpp).
	static constexpr uint32 kCheckForUpdate = FourCC('C', 'h', 'k', '!');
	static constexpr uint32 kReportBug = FourCC('b', 'u', 'g', '!');
	static constexpr uint32 kRequestFeature = FourCC('f', 'e', 'a', '!');
	static constexpr uint32 kOpenForum = FourCC('f', 'o', 'r', '!');
	static constexpr uint32 kShowCredits = FourCC('(', 'c', ')', '!');
	static constexpr uint32 kShowReleaseNotes = FourCC('H', 'i', 'S', 't');
	static constexpr uint32 kOpenReleaseHistory = FourCC('F', 'h', 'i', '!');
	// The phrase editor (EditorWindowPhraseEditor.cpp): PostPhraseCopy's and
	// PostPhraseToBrowser's requests to the window's looper.
	static constexpr uint32 kLoadPhraseCopyWhat = FourCC('P', 'E', 'c', 'y');
	static constexpr uint32 kSavePhraseToBrowserWhat = FourCC('P', 'h', 's', 'D');
	// The settings pages' values (EditorWindowValues.cpp): a preference stored (pointer "ptr",
	// int32 "value" or "state"), then the help mode set again or the window repainted; a
	// preference toggled; the panels' animation speed ("value"); 'dBin' and 'dBpr', taken and
	// left unanswered.
	static constexpr uint32 kStoreValueHelp = FourCC('P', 'i', '3', '2');
	static constexpr uint32 kStoreValueRepaint = FourCC('!', 'u', 'i', '3');
	static constexpr uint32 kStoreValue = FourCC('!', 'i', '3', '2');
	static constexpr uint32 kToggleValue = FourCC('#', 'i', '3', '2');
	static constexpr uint32 kPanelAnimation = FourCC('!', 'F', 'a', 'd');
	static constexpr uint32 kDatabaseInfo = FourCC('d', 'B', 'i', 'n');
	static constexpr uint32 kDatabasePreferences = FourCC('d', 'B', 'p', 'r');
	// The theme: a preset by its name ("theme"), the asks for a theme file to import or to
	// export to, and the application's panels' answers ("file").
	static constexpr uint32 kThemePreset = FourCC('T', 'h', 'e', 'm');
	static constexpr uint32 kAskThemeToImport = FourCC('T', 'h', 'm', 'I');
	static constexpr uint32 kThemeToImport = FourCC('T', 'h', 'm', 'i');
	static constexpr uint32 kAskThemeToExport = FourCC('T', 'h', 'm', 'E');
	static constexpr uint32 kThemeToExport = FourCC('T', 'h', 'm', 'e');

	// #pragma mark - EditorServices

	PLocker* SongLock() override { return fSongLock.get(); }
	Composition* CurrentComposition() override { return fComposition; }
	UIWindow* Window() override { return fWindow; }
	Context* RootContext() override { return fRootContext.get(); }
	PPreferenceFile* Settings() override { return fSettings; }
	AudioRenderer* AudioEngine() override { return fAudio.get(); }
	int32 IntSetting(const char* key, int32 fallback) override;
	void SetIntSetting(const char* key, int32 value) override;
	void StopNotePreviews(int32 target, bool reset) override;
	void PreviewNote(int32 target, Track* track, int32 startTicks, int32 lengthTicks, int32 key,
		int32 velocity) override;

	UITabGroup* MainTabGroup() const { return fTabGroup; }
	RTSongRenderer* SongPlayer() const
	{
		return fSoundEnding.load(std::memory_order_acquire) ? nullptr : fPlayer;
	}
	// The shared 16 x 16 image of the preview buttons; null before Start.
	const PBitmap* PreviewButtonImage() override { return fPreviewImage.get(); }
	// The preview instruments, in the order chord, scale, rhythm, bass.
	Instrument* PreviewInstrument(int32 index) override;

	// #pragma mark - the phrase editor (EditorWindowPhraseEditor.cpp)

	PhraseEditorPanel* PhraseEditor() override { return fPhraseEditor.get(); }
	PreviewPlayers* PhrasePreviews() const { return fPreviewPlayers.get(); }
	// The phrase editor's own undo list, apart from the composition's history.
	void PushPhraseUndoState();
	void PushPhraseUndoAfterCommit();
	bool PhraseUndo();
	bool PhraseRedo();
	void ClearPhraseUndo();
	// The instrument the phrase editor previews with, and its channel (1-16) when asked.
	Instrument* PhraseEditorInstrument(uint8* channel);
	// The phrase editor's "Using" menu after the tracks or their instruments changed.
	void FillPreviewInstrumentMenu() override;
	// Makes the page the chord palette's target with its chord and scale; show opens it.
	void RetargetChordPaletteToPhraseEditor(bool show);
	// Keeps a copy of the notes and asks the window's looper to load it into the page and show
	// the page (for callers that hold the song lock); a later copy replaces one not yet loaded.
	void PostPhraseCopy(const Phrase& rendered, int32 length);
	// A copy of the phrase, generators included, is stored in the phrase database under a free
	// name once the looper comes to it ("Save '%s' To Browser"); the song lock may be held.
	void PostPhraseToBrowser(const Phrase& phrase);
	// The name such a copy takes: "<name> Preset <n>" for a generator phrase, "<name> Mod <n>"
	// otherwise, the first n from 1 to 100 no phrase record holds; its own name when all are.
	static void FreeBrowserPhraseName(const Phrase& phrase, bool preset, char* name, size_t size);

	// #pragma mark - the chord palette and the progression editor (EditorWindowChordPalette.cpp)

	MidiDevices* MidiInput() override;
	// The Timeline's primary format; the palette calls it with the song lock held.
	bool FormatSongPosition(int32 tick, char* out, size_t size) override;
	// The context "progressioneditor", a child of the root context, which owns it; null before
	// the pages are built.
	ProgressionEditorContext* ProgressionEditor() const { return fProgressionEditor; }

private:
	friend class EditorWindowTestAccess;

	// Start (EditorWindowStart.cpp, EditorWindowComposition.cpp, EditorWindowSongEditor.cpp,
	// EditorWindowPreferences.cpp)
	void _PlaceWindow();
	void _OpenAudioDevice();
	void _OpenChosenAudioDevice();
	void _LoadSoundFonts();
	void _LoadSounds();
	void _OpenComposition(bool skipRecovery);
	// Removes what saves and exports killed in an earlier run left in the folders the user
	// writes into: those of the recent compositions, of the compositions and of the exports.
	void _SweepWriteFolders();
	void _RecoverSession(const char* path);
	// The song the start read came before the plug-in host: its plug-in tracks fell back to the
	// default instrument and its plug-ins' states went unread. Once the host knows the plug-ins
	// earlier starts registered, the same version or file is read again and installed.
	void _ReadAgainWithPlugins();
	// Under the song lock, which it gives up: the version (from 1) or else the file read again
	// and installed; a failed read keeps the song.
	void _InstallReadAgain(int32 version, const std::string& path);
	void _ReadRecentCompositions();
	void _BuildUserInterface();
	UIElement* _BuildPage(int32 page);
	// The timeline, transport and metronome inspectors and the song editor under the root
	// context, and the song editor's page.
	void _CreateSongEditor();
	UIElement* _BuildSongEditorPage();
	UIElement* _BuildStatusLine();
	void _ShowStartNotice(bool ctrlHeld);
	void _DecodePreviewImage();
	void _UpdateSoundStatus();
	void _StartUntitledHistory(Composition* composition);

	// The handler's facets: true when the code is theirs.
	bool _HandleFileMessage(PMessage* message);
	bool _HandleHistoryMessage(PMessage* message);
	bool _HandleTransportMessage(PMessage* message);
	bool _HandleExportMessage(PMessage* message);
	bool _HandleServiceMessage(PMessage* message);
	bool _HandleNoticeMessage(PMessage* message);
	// Drops (EditorWindowDrops.cpp).
	bool _HandleDropMessage(PMessage* message);
	// The phrase editor page's commands and its previews (EditorWindowPhraseEditor.cpp).
	bool _HandlePhraseEditorMessage(PMessage* message);
	// The palette's deliveries and the requests to open it on a section.
	bool _HandleChordPaletteMessage(PMessage* message);
	// The sound families (one facet file each).
	bool _HandleDeviceMessage(PMessage* message);
	bool _HandleAudioFileMessage(PMessage* message);
	bool _HandlePluginMessage(PMessage* message);
	bool _HandleValueMessage(PMessage* message);

	// Versions (EditorWindowHistory.cpp, EditorWindowUndo.cpp)
	// The history's current version is the saved one, and what came before the save stays.
	void _MarkSaved();
	bool _SongDiffersFromVersion();
	// Before undo, redo or revert replace the song by a version, and before a save: a change
	// the program kept no version of becomes one, so that no move takes it along unseen.
	void _KeepChangeWithoutVersion();
	// The History page's selected version is read ahead for a revert.
	void _ReadSelectedVersionAhead();
	// The first track from index on whose kept bytes are not current makes them anew, and the
	// next message goes on after it; past the last track, the temporary stores' streams.
	void _PrepareTemporaryStoresFrom(int32 index);
	// The history page's commands.
	bool _LoadVersion(int32 step, int32 target);
	void _RenameVersion();
	void _RemoveVersion();
	void _RemoveEarlierVersions();
	void _RemoveLaterVersions();

	// Files, drops and imports (EditorWindowFile.cpp, EditorWindowDrops.cpp,
	// EditorWindowExport.cpp, EditorWindowMessages.cpp, EditorWindowServices.cpp)
	bool _KeepOrDropChanges();
	status_t _Save(const char* path);
	void _RememberFolder(char* folder, size_t size, const std::string& path);
	void _RouteDrop(PMessage* message);
	void _AssignProgressionToRegion(PMessage* message);
	bool _RefuseDroppedFiles(PMessage* message);
	void _DroppedFiles(PMessage* message);
	void _ImportedComposition(PMessage* message);
	void _ChangeComposition(PMessage* message);
	void _HostChange(PMessage* message);

	// The song view's selection (EditorWindowKeys.cpp)
	void _DeselectAll();
	void _DeleteSelection();
	// Escape's first work: closes the chord palette, else the topmost panel shown; false when
	// neither is open.
	bool _CloseTopmostOnEscape();

	// The phrase editor page (EditorWindowPhraseEditor.cpp)
	UIElement* _BuildPhraseEditorPage();
	void _PhraseEditorChordEdit(PMessage* message);
	void _ControllerPreview(PMessage* message, bool chord);
	void _PaletteChord(PMessage* message);
	bool _StartPhrasePreview(const void* key, int32 repeats, UIButton* toggle);
	void _ApplyEditedPhrase();
	void _AddEditedPhraseToBrowser();
	void _SavePhrasesToBrowser();
	float _RootTempo();

	// The chord palette and the progression editor (EditorWindowChordPalette.cpp)
	void _BuildProgressionEditorPage();
	void _OpenChordPaletteOnSection(PMessage* message);
	void _ChordPaletteFollowsPage(int32 index);
	void _LoadChordPaletteSettings();
	void _SaveChordPaletteSettings();

	// Devices, audio files, plug-ins and values (EditorWindowDevices.cpp,
	// EditorWindowAudioFiles.cpp, EditorWindowPlugins.cpp, EditorWindowValues.cpp)
	void _SelectMidiPort(PMessage* message, bool output);
	void _NameLiveChord();
	void _AskForAudioFile();
	void _ImportAudioFile(PMessage* message);
	void _OpenPluginEditor(PMessage* message);
	void _FollowPluginProgram(PMessage* message);
	void _TakePluginParameters(PMessage* message);
	void _StoreValue(PMessage* message);
	void _SetPanelAnimation(PMessage* message);
	void _ApplyThemePreset(PMessage* message);
	void _AskForThemeFile(bool save);
	void _ImportTheme(PMessage* message);
	void _ExportTheme(PMessage* message);

	// Settings
	PPreferenceFile* fSettings;
	EditorPreferences fPrefs;
	PMessage* fUISettings;
	bool fUISettingsFound;
	PRect fStoredFrame;
	bool fFrameStored;
	PList fRecent;

	// The window and its elements
	UIWindow* fWindow;
	UITabGroup* fTabGroup;
	UILayer* fSplashLayer;
	UIString* fSplashStatus;
	UIFittingString* fStatusLine;
	std::mutex fStatusLock;
	char fStatusText[512];
	// The level of the text (kStatusError or kStatusInformation), also for a line built later.
	int32 fStatusLevel = kStatusInformation;
	char fLastPopup[512];
	std::unique_ptr<PBitmap> fPreviewImage;
	std::unique_ptr<uint32[]> fPreviewPixels;
	std::unique_ptr<Context> fRootContext;
	std::unique_ptr<CompositionOverview> fOverview;
	SongView* fSongView = nullptr;
	SongEditorContext* fSongEditor = nullptr;
	// The inspectors and what they ask of the editor; made by Start, deleted before the window.
	std::unique_ptr<EditorInspectorHost> fInspectorHost;
	std::unique_ptr<InspectorSet> fInspectors;
	// Cleared by the start, set by the window thread once it greets.
	std::atomic<int32> fWelcomeShown;
	int32 fPluginScanOffered;

	// The document
	std::unique_ptr<PLocker> fSongLock;
	Composition* fComposition;
	int32 fSavedVersionID;
	// The newest version when the composition was last opened or saved: the later ones are
	// the unsaved ones.
	int32 fSavedLastVersionID = -1;
	// A change the history holds no version of; cleared by a version, a save and another
	// composition. Set by edits on any thread that holds the song lock.
	std::atomic<bool> fChangedWithoutVersion;
	char fRecoveryPath[1024];
	// What the start read before the plug-in host was up: the history's version, else the file;
	// none (-1, empty) once it has been read again or when nothing was read.
	int32 fReadBeforePluginsVersion = -1;
	std::string fReadBeforePluginsPath;

	// Transport, selection and recording
	EditorTransport fTransport;
	EditorPlayStart fLastPlayStart;
	std::atomic<int32> fSelectedTrackID;
	std::atomic<const MIDIController*> fRememberedLane{nullptr};
	std::atomic<const Modificator*> fRememberedVariation{nullptr};
	PList fVariationPool;
	UIElement* fRecentPanel;
	// Set on the looper, read by the song view's drawing on the window thread.
	std::atomic<bool> fShowInputNotes;
	std::mutex fPrefsLock;

	// Sound
	MidiDevices* fMidi;
	std::unique_ptr<AudioRenderer> fAudio;
	RTSongRenderer* fPlayer;
	// Set once the editor's end lets go of the engine: the inspectors' handlers on the context
	// looper then find nothing playing.
	std::atomic<bool> fSoundEnding{false};
	bool fInstrumentsAttached;
	Instrument fPreviewInstruments[4];
	char fSoundFontName[128];
	std::unique_ptr<PreviewPlayers> fPreviewPlayers;

	// The phrase editor page, and the notes PostPhraseCopy keeps for it.
	std::unique_ptr<PhraseEditorPanel> fPhraseEditor;
	std::unique_ptr<Phrase> fPendingPhraseCopy;
	int32 fPendingCopyLength = 0;
	// The copies PostPhraseToBrowser keeps till the looper stores them.
	std::vector<std::unique_ptr<Phrase>> fPendingBrowserPhrases;

	// Where _PostToApplication goes instead of the application; null for the application.
	PLooper* fApplicationLooper;
	// The chord held on the MIDI keyboard, for the song view's master track.
	char fLiveChordLabel[32];
	// The next audio import's track (by ID) and tick.
	int32 fAudioImportTrackID;
	int32 fAudioImportTick;
	// An import's panel was asked for and has not answered yet.
	bool fAudioImportAsked = false;

	ProgressionEditorContext* fProgressionEditor = nullptr;

	// The components, each with its own state; made with the window, and declared last so
	// that they go before the members they use.
	std::unique_ptr<EditorRecording> fRecording;
	std::unique_ptr<EditorHistoryPage> fHistoryPage;
	std::unique_ptr<EditorPreviews> fPreviews;
	std::unique_ptr<EditorLibraries> fLibraries;
	std::unique_ptr<EditorBrowserPanels> fBrowserPanels;
	std::unique_ptr<EditorMixer> fMixer;
};
