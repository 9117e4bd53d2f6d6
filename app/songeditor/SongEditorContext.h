// The song editor's controller: the context "songeditor" under "app" that keeps the song view in
// step with the editing events of the other views, carries out the commands of the song editor's
// toolbar (browsers, file and structure panels, group track, editing modes, time displays, help,
// stop), takes drops on the editor and publishes the song view's phrase selection.
#pragma once

#include <atomic>
#include <memory>

#include "app/phraseeditor/PhraseLaneHost.h"
#include "framework/PContext.h"
#include "framework/PContextSharedData.h"
#include "framework/PPoint.h"

#include "SongEditorServices.h"
#include "SongNoteOperations.h"

class Composition;
class ControllerLane;
class PBitmap;
class PMessage;
class PhraseEditorElement;
class SongEditorRoot;
class SongView;
class StructureUnit;
class Track;
class UIButton;
class UIElement;
class UIMenuField;
class UIMenuSelector;
struct UILayer;

// What codes of the song editor's controls and the events' names.
constexpr uint32 kSongEditorFile = FourCC('f', 'i', 'l', '!');
constexpr uint32 kSongEditorStructure = FourCC('S', 't', 'r', 'c');
constexpr uint32 kSongEditorGroupTrack = FourCC('G', 'r', 'p', 'T');
constexpr uint32 kSongEditorModeMenu = FourCC('E', 'M', 'o', 'd');
constexpr uint32 kSongEditorModeChange = FourCC('E', 'M', 'c', 'h');  // int32 "mode"
constexpr uint32 kSongEditorNoteSelected = kLaneNoteSelected;
constexpr uint32 kSongEditorMouseHelp = FourCC('K', 'e', 'y', 's');
constexpr uint32 kSongEditorKeyboardHelp = FourCC('K', 'e', 'y', 'b');
constexpr uint32 kSongEditorUpdate = kLaneUpdateLanes;
constexpr uint32 kSongEditorUpdateAndTell = kLaneUpdateLanesAndTracks;
constexpr uint32 kSongEditorPrimaryTime = FourCC('t', 'i', 'm', '1');
constexpr uint32 kSongEditorSecondaryTime = FourCC('t', 'i', 'm', '2');
// The view's work for an event, done on the editor window's looper.
constexpr uint32 kSongEditorRebuild = FourCC('R', 'b', 'l', 'd');
constexpr uint32 kSongEditorStructureChanged = FourCC('S', 'C', 'h', 'g');
constexpr uint32 kSongEditorInvalidate = FourCC('I', 'n', 'v', 'l');
constexpr uint32 kSongEditorBrowserButton = FourCC('B', 'r', 'B', 't');    // "objname", "state"
constexpr uint32 kSongEditorPhraseSelection = FourCC('P', 'S', 'e', 'l');  // pointer "placement"

constexpr const char* kSongEditorContextName = "songeditor";

// The browsers the toolbar opens, in the order of the context's buttons.
enum SongEditorBrowser : int32 {
	kBrowserChords = 0,
	kBrowserProgressions,
	kBrowserScales,
	kBrowserPhrases,
	kBrowserVariations,
	kBrowserInstruments,
	kBrowserCount
};

// The browser's context name and the what code of its toolbar button.
const char* BrowserContextName(int32 browser);
uint32 BrowserButtonWhat(int32 browser);

// The editing modes and the icons the context shows them with.
constexpr int32 kSongEditorModeIcons = 5;

// The toolbar's controls, made by the window builder and owned by the element tree; the context
// only points at them.
struct SongEditorControls {
	SongEditorRoot* root = nullptr;
	UIButton* browsers[kBrowserCount] = {};
	UIButton* fileButton = nullptr;
	UIButton* structureButton = nullptr;
	UIButton* groupButton = nullptr;
	UIButton* modeButton = nullptr;
	UIButton* timeDisplays[2] = {};
	UIMenuField* formatFields[2] = {};
	UIButton* mouseHelpButton = nullptr;
	UIButton* keyboardHelpButton = nullptr;
	UIMenuField* previewField = nullptr;
	UIMenuSelector* snapSelector = nullptr;
	UIMenuSelector* gridSelector = nullptr;
};

class ModeToolbar;

// Messages and events arrive on the editor window's looper thread (the toolbar's controls) or at
// once on the thread that posts or publishes them (keys, lane editors, other contexts), under the
// global context lock for events. Changes of the song view's elements take the window's
// hierarchy lock; the composition is read under "songlock".
class SongEditorContext : public Context {
public:
	explicit SongEditorContext(Context* parent);
	~SongEditorContext() override;

	bool MessageReceived(PMessage* message) override;

	// Shows the composition from its root unit; the song view, once it exists, is rebuilt
	// (unless told not to: the view that has taken the composition rebuilds itself).
	void SetComposition(Composition* composition, bool rebuild = true);
	Composition* GetComposition() const { return fComposition; }
	class SongView* SongView() const { return fSongView; }
	// The unit the song view shows, published as "active_view"; null before a composition.
	// Written on the window's thread, read by the painting thread too (compared only there).
	StructureUnit* ActiveUnit() const { return fActiveUnit.load(std::memory_order_acquire); }
	void SetActiveUnit(StructureUnit* unit) { fActiveUnit.store(unit, std::memory_order_release); }

	// The window builder's part: the song view and the toolbar's controls.
	void SetSongView(class SongView* view);
	SongEditorControls& Controls() { return fControls; }
	const PBitmap* ModeIcon(int32 mode) const;
	ModeToolbar* Toolbar() const { return fToolbar; }
	// The lane editor of the song view's envelope and controller lanes; null without a view.
	ControllerLane* LaneEditor();

	// Both time displays show the position (-1: the song view's) in the timeline's formats.
	void UpdateTimeDisplays(int32 tick);
	// Deselection of notes in the lanes: every lane but spare (null: all), or every track's but
	// keep's; false without a song view or when nothing was selected.
	bool DeselectAllNotes(PhraseEditorElement* spare);
	bool DeselectAllNotesInLanes(Track* keep);
	// Publishes "PhraseSelectionChanged" with the object and the lane editor (its handler here
	// previews the phrase).
	void BroadcastPhraseSelection(void* object, void* editor);
	void BroadcastNoteSelection(void* object);

	// Editing modes (SongEditorModes.cpp)
	void ShowModeMenu();
	// A key typed while the mode menu is open: the up and down arrows move its highlight, Return
	// and Enter choose the highlighted mode. False when no menu is open or the key is not one
	// of these.
	bool HandleModeMenuKey(int32 key);
	UILayer* ModeMenuLayer() const { return fModeMenuLayer; }
	void ChangeMode(int32 mode);
	void ShowModeIcon(int32 mode);
	void EnableGroupButton(bool enable);

	// Help panels (HelpWindows.cpp): each press opens the panel, the next closes it.
	void ShowKeyboardHelp();
	void ShowMouseHelp();

	// The structure inspector, its list filled from the open composition, at the window point.
	void OpenStructureInspectorAt(PPoint point);

private:
	bool _HandleEvent(PMessage* message);
	// Posts the code to the editor window's looper for this context (at once without a window).
	void _Later(uint32 what);
	void _Later(PMessage* message);
	void _OpenBrowser(int32 browser, PMessage* message);
	void _SetBrowserButton(const char* name, int32 value);
	void _File(PMessage* message);
	void _OpenPanelAt(const char* contextName, const char* elementName);
	void _DragOutComposition();
	void _ToggleGroupTrack(PMessage* message);
	void _NoteSelected(PMessage* message);
	void _Stop(PMessage* message);
	bool _Drop(PMessage* message);
	void _ReplaceSelectedPlacements(PMessage* message);
	void _EnterTime(bool primary);
	void _StructureChanged();
	void _Update();
	void _Rebuild();
	void _Invalidate();
	void _ClearActivePlacementsExcept(PhraseEditorElement* lane);
	void _ArmTracksWithSelectedNotes();
	void _MakeModeIcons();

	std::atomic<StructureUnit*> fActiveUnit;
	class SongView* fSongView;
	ContextSharedData fActiveViewData;
	Composition* fComposition;
	SongEditorControls fControls;
	UILayer* fModeMenuLayer;
	PBitmap* fModeIcons[kSongEditorModeIcons];
	ModeToolbar* fToolbar;
	SongEditorServices fServices;
	SongNoteOperations fNoteOperations;
	std::unique_ptr<ControllerLane> fLaneEditor;
};

namespace SongEditor {

// The song editor context of the editor's root context, or null.
SongEditorContext* FindContext();

}  // namespace SongEditor
