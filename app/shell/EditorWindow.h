// The editor window object: the main window "editorwindow" with its pages, the open composition
// and the song lock that guards it, the history of its versions and their recovery after a
// crash, the audio engine and the song player, the preview instruments, the splash, the status
// pop-ups and status line, the browser panel stacks and the editor's mirror of the settings.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "app/controls/EditorServices.h"
#include "app/controls/UIChordController.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PRect.h"
#include "music/Instrument.h"

#include "EditorPreferences.h"

class AudioRenderer;
class Composition;
class CompositionOverview;
class Context;
class MidiDevices;
class PhraseEditorPanel;
class PreviewPlayers;
class PBitmap;
class PMessage;
class PPreferenceFile;
class RTSongRenderer;
class UIButton;
class UIElement;
class UIString;
class UITabGroup;
class UIWindow;
class VariableTable;
struct UILayer;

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

	// #pragma mark - start (EditorWindowStart.cpp)

	// Reads every setting, opens the MIDI ports, registers the SoundFonts and opens the audio
	// device (not yet started).
	void LoadPreferences(PPreferenceFile* settings);
	// "uisettings" (the theme) and "win" (the window frame).
	void ReadUISettings(PPreferenceFile* settings);
	// The four preview instruments, chord, scale, rhythm and bass.
	void LoadPreviewInstruments();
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
	// Installs the composition (taking it over) under the song lock with the player stopped
	// from reading the old one, then deletes the old one. False, with nothing changed, when the
	// lock cannot be taken (the composition is then deleted).
	bool ReplaceComposition(Composition* composition);
	// The history version current at the last open or save; kNoSavedVersion when unknown.
	int32 SavedVersionID() const { return fSavedVersionID; }
	void SetSavedVersionID(int32 id) { fSavedVersionID = id; }
	// True when the history's current version differs from the saved one.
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

	// #pragma mark - history recording (EditorWindowHistory.cpp)

	void AddHistory(const char* text) override;
	void AddHistoryS(const char* format, const char* text);
	void AddHistorySS(const char* format, const char* first, const char* second);
	void AddHistorySSF(const char* format, const char* first, const char* second, int32 tick);
	void AddHistoryI(const char* format, int32 value);
	void AddHistoryF(const char* format, int32 tick);
	void AddHistorySF(const char* format, const char* text, int32 tick);
	void AddHistoryFile(const char* format, const char* path);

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

	// #pragma mark - browser panel stacks (EditorWindowPanels.cpp)

	void BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
		float* height) override;
	void CloseBrowserPanel(EditorPanel* panel) override;
	void OpenBrowserPanel(EditorPanel* panel, bool left) override;
	void LayoutBrowserPanels();
	int32 CountBrowserPanels(bool left) const;
	EditorPanel* BrowserPanelAt(bool left, int32 index) const;

	// #pragma mark - the window's handlers (EditorWindowMessages.cpp)

	static bool MessageReceived(void* cookie, PMessage* message);
	// '_QRQ': asks the application to quit ('QWIT') and keeps the window open.
	static bool OnQuitRequested(void* cookie, PMessage* message);

	// #pragma mark - EditorServices

	PLocker* SongLock() override { return fSongLock.get(); }
	Composition* CurrentComposition() override { return fComposition; }
	UIWindow* Window() override { return fWindow; }
	Context* RootContext() override { return fRootContext.get(); }
	PPreferenceFile* Settings() override { return fSettings; }
	AudioRenderer* AudioEngine() override { return fAudio.get(); }

	UITabGroup* MainTabGroup() const { return fTabGroup; }
	RTSongRenderer* SongPlayer() const { return fPlayer; }
	// The shared 16 x 16 image of the preview buttons; null before Start.
	const PBitmap* PreviewButtonImage() override { return fPreviewImage.get(); }
	// The preview instruments, in the order chord, scale, rhythm, bass.
	Instrument* PreviewInstrument(int32 index) override;
	int32 IntSetting(const char* key, int32 fallback) override;

	// #pragma mark - the phrase editor (EditorWindowPhraseEditor.cpp)

	PhraseEditorPanel* PhraseEditor() override { return fPhraseEditor.get(); }
	PreviewPlayers* Previews() const { return fPreviewPlayers.get(); }
	// The phrase editor's own undo list, apart from the composition's history.
	void PushPhraseUndoState();
	void PushPhraseUndoAfterCommit();
	bool PhraseUndo();
	bool PhraseRedo();
	void ClearPhraseUndo();
	// The instrument the phrase editor previews with, and its channel (1-16) when asked.
	Instrument* PhraseEditorInstrument(uint8* channel);
	// The phrase editor's "Using" menu after the tracks or their instruments changed.
	void FillPreviewInstrumentMenu();
	// A program change on its channel for every MIDI track of the composition.
	void SendMidiProgramChanges(Composition* composition) override;
	void StopNotePreviews(int32 target, bool reset) override;
	void PreviewNote(int32 target, Track* track, int32 startTicks, int32 lengthTicks, int32 key,
		int32 velocity) override;
	void ForgetMidiRecorder(void* instance) override;

private:
	friend class EditorWindowTestAccess;

	void _PlaceWindow();
	void _OpenAudioDevice();
	void _LoadSoundFonts();
	void _OpenComposition(bool skipRecovery);
	void _RecoverSession(const char* path);
	void _ReadRecentCompositions();
	void _BuildUserInterface();
	UIElement* _BuildPage(int32 page);
	UIElement* _BuildStatusLine();
	void _ShowStartNotice(bool ctrlHeld);
	// The MIDI input's listener no longer reaches this editor.
	void _StopListening();
	void _DecodePreviewImage();
	void _StoreVersion(const char* text);
	void _UpdateSoundStatus();
	void _PutPanelsInLine(PList* stack, bool left);
	void _ChangeComposition(PMessage* message);
	UIElement* _BuildPhraseEditorPage();
	// The phrase editor's messages, the MIDI recordings and the previews; true when handled.
	bool _PhraseEditorMessage(PMessage* message);
	void _PhraseEditorChordEdit(PMessage* message);
	void _ControllerPreview(PMessage* message, bool chord);
	void _PaletteChord(PMessage* message);
	bool _StartPhrasePreview(const void* key, int32 repeats, UIButton* toggle);
	void _ApplyEditedPhrase();
	void _AddEditedPhraseToBrowser();
	void _RecordRequest(PMessage* message);
	void _EndRecording();
	float _RootTempo();
	// The instrument and channel a note preview of the target (not a track) sounds on.
	Instrument* _NotePreviewInstrument(int32 target, uint8* channel);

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
	UIString* fStatusLine;
	std::mutex fStatusLock;
	char fStatusText[512];
	std::unique_ptr<PBitmap> fPreviewImage;
	std::unique_ptr<uint32[]> fPreviewPixels;
	std::unique_ptr<Context> fRootContext;
	std::unique_ptr<CompositionOverview> fOverview;
	PList fLeftPanels;
	PList fRightPanels;
	int32 fWelcomeShown;
	int32 fPluginScanOffered;

	// The document
	std::unique_ptr<PLocker> fSongLock;
	Composition* fComposition;
	int32 fSavedVersionID;
	char fRecoveryPath[1024];

	// Sound
	MidiDevices* fMidi;
	std::unique_ptr<AudioRenderer> fAudio;
	RTSongRenderer* fPlayer;
	bool fInstrumentsAttached;
	Instrument fPreviews[4];
	char fSoundFontName[128];
	std::unique_ptr<PreviewPlayers> fPreviewPlayers;

	// The phrase editor page and the MIDI recording one of the editor's controls asked for.
	std::unique_ptr<PhraseEditorPanel> fPhraseEditor;
	void* fRecorderInstance;
	MidiRecorderCallback fRecorderCallback;
};
