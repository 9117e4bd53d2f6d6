// The editor window object: construction, placement and destruction.
#include "EditorWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/browser/BrowserPanels.h"
#include "app/chordpalette/ChordPalette.h"
#include "app/inspectors/InspectedView.h"
#include "app/inspectors/UICompositionInspector.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "framework/PThread.h"
#include "graphics/PBitmap.h"
#include "phrases/Phrase.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/PlaybackSetup.h"
#include "playback/RTSongRenderer.h"
#include "playback/VstHost.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "CompositionOverview.h"
#include "EditorBrowserPanels.h"
#include "EditorHistoryPage.h"
#include "EditorInspectorHost.h"
#include "EditorLibraries.h"
#include "EditorMixer.h"
#include "EditorPreviews.h"
#include "EditorRecording.h"
#include "PluginLibrary.h"
#include "PreviewPlayers.h"

const char* const kEditorPageLabels[kPageCount] = {"Composition", "Phrase Editor",
	"Progression Editor", "Mixer", "MIDI Import", "History", "Settings", "Support"};

namespace {

EditorWindow* sEditor = nullptr;

constexpr uint32 kEditorWindowFlags = 0x20003F;
constexpr float kDefaultWidth = 800;
constexpr float kDefaultHeight = 600;
// The room left below a stored frame for the system's task bar and the status line.
constexpr float kBottomReserve = 88;

}  // namespace

EditorWindow* EditorWindow::Instance()
{
	return sEditor;
}

EditorWindow::EditorWindow(PPreferenceFile* settings) :
	fSettings(nullptr),
	fUISettings(new PMessage()),
	fUISettingsFound(false),
	fStoredFrame(0, 0, kDefaultWidth, kDefaultHeight),
	fFrameStored(false),
	fWindow(nullptr),
	fTabGroup(nullptr),
	fSplashLayer(nullptr),
	fSplashStatus(nullptr),
	fStatusLine(nullptr),
	fWelcomeShown(1),
	fPluginScanOffered(0),
	fComposition(nullptr),
	fSavedVersionID(kNoSavedVersion),
	fChangedWithoutVersion(false),
	fSelectedTrackID(-1),
	fRecentPanel(nullptr),
	fShowInputNotes(false),
	fMidi(nullptr),
	fPlayer(nullptr),
	fInstrumentsAttached(false),
	fApplicationLooper(nullptr),
	fAudioImportTrackID(-1),
	fAudioImportTick(0),
	fRecording(std::make_unique<EditorRecording>(*this)),
	fHistoryPage(std::make_unique<EditorHistoryPage>(*this)),
	fPreviews(std::make_unique<EditorPreviews>(*this)),
	fLibraries(std::make_unique<EditorLibraries>(*this)),
	fBrowserPanels(std::make_unique<EditorBrowserPanels>(*this)),
	fMixer(std::make_unique<EditorMixer>(*this))
{
	ResetPreferences(&fPrefs);
	fRecoveryPath[0] = '\0';
	fSoundFontName[0] = '\0';
	fStatusText[0] = '\0';
	fLastPopup[0] = '\0';
	fLiveChordLabel[0] = '\0';

	fRootContext.reset(new Context(nullptr, "app", false));
	sEditor = this;

	char title[64];
	snprintf(title, sizeof(title), "%s %s", kProductName, kProductVersion);
	UIWindow* window =
		new UIWindow(PRect(10, 30, 810, 630), "editorwindow", title, 1, kEditorWindowFlags);
	if (window->InitCheck() != P_OK) {
		delete window;
		return;
	}
	fWindow = window;
	window->AddHandler(P_ANY_WHAT, MessageReceived, this);
	window->AddHandler(P_QUIT_REQUESTED, OnQuitRequested, this);
	window->SetPageMask(1);

	ReadUISettings(settings);
	if (fUISettingsFound)
		ReadWindowTheme(window, fUISettings);
	else
		SetWindowThemePreset(window, "Default");

	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "tmproot", kColorBase, 0);
	// The window takes its size limits from its root: the same as the pages' root later.
	root->SetSizing(400, 4096, 100, 4096, 1, 0.5f);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	window->SetRootElement(root, false, true);
	_PlaceWindow();
	window->Show();
	window->Activate();
	ShowSplash();

	fSongLock.reset(new PLocker("songlock"));
	fMidi = MidiDevices::Get();
	fAudio.reset(new AudioRenderer());
	fAudio->InitAsio(window);
	if (!fAudio->HasRealtimePriority())
		fprintf(stderr,
			"Melvanta: the system refused real-time priority to the audio thread; sound may "
			"break up on a busy machine (it needs the right to real-time scheduling: "
			"RLIMIT_RTPRIO, or membership of the audio group)\n");
}

void EditorWindow::_PlaceWindow()
{
	const PRect screen = GetScreenFrame();
	PRect frame;
	if (fFrameStored) {
		frame = fStoredFrame;
		frame.left = std::fmax(frame.left, 8);
		frame.top = std::fmax(frame.top, 30);
		frame.right = std::fmin(frame.right, screen.Width());
		frame.bottom = std::fmin(frame.bottom, screen.Height() - kBottomReserve);
	} else {
		float x = std::floor(0.5f * (screen.Width() - kDefaultWidth));
		float y = std::floor(0.5f * (screen.Height() - kDefaultHeight));
		x = std::fmax(x, 8);
		y = std::fmax(y, 30);
		float width = kDefaultWidth, height = kDefaultHeight;
		if (x + width > screen.Width())
			width = screen.Width() - x;
		if (y + height > screen.Height())
			height = screen.Height() - y;
		width = std::fmax(width, 100);
		height = std::fmax(height, 100);
		frame = PRect(x, y, x + width, y + height);
	}
	// The first run of the window sizes it to this frame rather than to its root's wish.
	fWindow->SetScreenFrame(frame);
	fWindow->MoveTo(frame.LeftTop());
	fWindow->ResizeClientTo(frame.Width(), frame.Height());
}

EditorWindow::~EditorWindow()
{
	// The meters' thread reads the engine, the plug-ins and the window, and a library panel and
	// the plug-in library's scan post to the window: they end first.
	fMixer->StopMeterThread();
	fLibraries->ClosePanel();
	fLibraries->StopPluginLibrary();
	{
		// The window's handlers write the same settings and preferences while it still runs:
		// they are written here under its looper lock, as they are there.
		const bool locked = fWindow != nullptr && fWindow->Lock();
		SavePreferences();
		if (fSettings != nullptr) {
			// The quit has saved an open-last composition already; its path is what reopens.
			const char* path = fComposition != nullptr ? fComposition->FilePath() : nullptr;
			if (fPrefs.open_last > 0 && path != nullptr)
				fSettings->SetString("lastsession", path, true);
			else
				fSettings->PersistentMessage()->RemoveName("lastsession");
		}
		if (locked)
			fWindow->Unlock();
	}

	// The palette's threads read the composition and post to the window: they end first, with
	// the song lock free.
	DestroyChordPalette();
	// The song view's timeline thread reads the player and the composition: it ends first, and
	// the view lets go of the composition while its window still runs.
	if (fSongView != nullptr) {
		fSongView->StopCursorFollow();
		fSongView->QuitTimeline();
		fSongView->SetComposition(nullptr);
	}
	// The inspectors let go of the view before the window deletes it.
	SetInspectedSongView(nullptr);

	// The browsers go while the window and the engine still run: their previews leave the
	// engine, and no handler of theirs runs meanwhile.
	if (fRootContext != nullptr)
		DeleteBrowserPanels(fRootContext.get(), fWindow);

	// Nothing plays or listens any more before the threads that read the composition stop.
	ReleaseMidiInputInstruments();
	// The previews go while no handler of the window runs, since the handlers start and stop them.
	const bool windowLocked = fWindow != nullptr && fWindow->Lock();
	fPreviewPlayers.reset();
	if (windowLocked)
		fWindow->Unlock();
	if (fMidi != nullptr) {
		fMidi->RemoveInputListener(PostLiveChordInputRequest, this);
		if (fMidi->IsRecording())
			fMidi->EndRecording();
		fMidi->StopSync();
	}
	// The inspectors' handlers on the context looper ask for the player: from here on they find
	// none and nothing playing, and one that found it has ended before it goes.
	fSoundEnding.store(true, std::memory_order_release);
	Context::WaitForSharedDispatch();
	if (fAudio != nullptr) {
		fAudio->CloseDevice();
		// The host outlives the editor; its processing leaves this engine.
		if (VstHost* host = VstHost::Existing())
			host->AttachToEngine(nullptr);
		if (fPlayer != nullptr)
			fAudio->RemoveSource(fPlayer);
		fPreviews->DeletePlayers();
		if (fInstrumentsAttached)
			DetachInstrumentsFromEngine(fAudio.get());
	}
	delete fPlayer;
	fPlayer = nullptr;
	if (fMidi != nullptr)
		fMidi->Close();
	fAudio.reset();

	// The inspectors go while their window still runs, none of its handlers running meanwhile.
	// Every one leaves the window first, those the root context keeps till later as well: their
	// elements' drawing reads their state, and a panel still fading would be drawn by the
	// window's animation thread after its inspector had gone.
	if (fWindow != nullptr && fWindow->Lock()) {
		{
			UIHierarchyLocker hierarchy(fWindow);
			for (int32 i = 0; fRootContext != nullptr && i < fRootContext->CountChildren(); i++) {
				if (auto* inspector = dynamic_cast<UIInspector*>(fRootContext->ChildAt(i)))
					inspector->LeaveWindow();
			}
			fInspectors.reset();
		}
		fWindow->Unlock();
	}
	fInspectors.reset();
	SetInspectorHost(nullptr);
	fInspectorHost.reset();

	if (fWindow != nullptr) {
		if (fSettings != nullptr && fWindow->Lock()) {
			fSettings->PersistentMessage()->ReplaceRect("win", fWindow->ScreenClientRect(), 0);
			fWindow->Unlock();
		}
		fWindow->Quit();
		fWindow = nullptr;
	}
	// The window and its handlers are gone, and the inspectors' handlers on the context looper
	// that found the editor have ended: nothing below reaches the editor any more. Not earlier:
	// a song read begun before would give its lock back through the editor it found.
	EndEditorServices(this);

	{
		PAutoLocker locker(fSongLock.get());
		delete fComposition;
		fComposition = nullptr;
	}
	fSongLock.reset();

	if (fRootContext != nullptr)
		fRootContext->DeleteChildren();
	for (Instrument& preview : fPreviewInstruments)
		preview.Unload();
	if (VstHost* host = VstHost::Existing()) {
		if (host->GetInstanceAt(0, nullptr, nullptr) != nullptr)
			fprintf(stderr, "Error: VSTi plugins remained in memory!\n");
		// Its plug-in GUI and timer threads end with the editor; the next editor starts them.
		host->StopGuiThread();
	}
	fRootContext.reset();

	for (int32 i = 0; i < fRecent.CountItems(); i++)
		delete (RecentComposition*)fRecent.ItemAt(i);
	ReleasePreferenceData(&fPrefs);
	delete fUISettings;
	if (sEditor == this)
		sEditor = nullptr;
}

Instrument* EditorWindow::PreviewInstrument(int32 index)
{
	return index >= 0 && index < 4 ? &fPreviewInstruments[index] : nullptr;
}

void EditorWindow::RebuildMixerInstanceRows()
{
	fMixer->BuildInstanceRows();
}

void EditorWindow::StartRecording()
{
	fRecording->Start();
}

void EditorWindow::StopRecording()
{
	fRecording->Stop();
}

bool EditorWindow::IsRecording() const
{
	return fRecording->IsRecording();
}

void EditorWindow::TakeRecordingPass()
{
	fRecording->TakePass();
}

void EditorWindow::ForgetMidiRecorder(void* instance)
{
	fRecording->ForgetRecorder(instance);
}

bool EditorWindow::TabShown(int32 page) const
{
	return fTabGroup != nullptr && page >= 0 && page < kPageCount
		&& fTabGroup->SelectedIndex() == fTabGroup->IndexOfTab(kEditorPageLabels[page]);
}

void EditorWindow::BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
	float* height)
{
	fBrowserPanels->BeginAnimation(panel, left, position, height);
}

void EditorWindow::CloseBrowserPanel(EditorPanel* panel)
{
	fBrowserPanels->Close(panel);
}

void EditorWindow::OpenBrowserPanel(EditorPanel* panel, bool left)
{
	fBrowserPanels->Open(panel, left);
}
