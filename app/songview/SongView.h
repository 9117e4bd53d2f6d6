// The song view: the timeline of the open composition in the song editor. A stack of lanes (the
// timeline, the master track with one chord cell per fragment, a lane per track with its
// phrases, the tracks' controller and envelope lanes, the group track) to the right of a fixed
// header column, the play cursor that follows the song player, and the "timeline" thread that
// moves it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/phraseeditor/NameLabelImages.h"
#include "framework/PColor.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "graphics/PBitmap.h"
#include "platform/PlatAudioClock.h"
#include "ui/core/UIElement.h"

class Composition;
class Context;
class LaneSelection;
class MIDIController;
class Modificator;
class PMessage;
class PText2;
class PThread;
class PhraseEditorElement;
class PlacedPhrase;
class SongViewLaneHost;
struct SongViewPhraseDrag;
class StructureUnit;
class MouseTracker;
class Track;
class UIButton;
class UIWindow;

// Geometry defaults, in pixels.
constexpr int32 kSongViewHeaderWidth = 150;
constexpr int32 kSongViewRulerHeight = 20;
constexpr int32 kSongViewBeatWidth = 32;
constexpr int32 kGroupTrackHeight = 256;
constexpr int32 kPercussionLaneHeight = 18;
// Every lane's time axis starts this far right of the header column.
constexpr int32 kLaneIndent = 6;

// The lane records: kept in steps of this many, and the cells of the master track.
constexpr int32 kLaneRecordStep = 100;
constexpr int32 kMaxLaneCells = 600;

enum LaneKind : int32 {
	kLaneTrack = 0,
	kLaneTimeline = 1,
	kLaneMasterTrack = 2,
	kLaneEnvelope = 3,
	kLaneController = 4,
	kLaneGroupTrack = 1000,
};

// Cell flags of the master track.
enum : uint32 {
	kCellReference = 0x1,   // the fragment, its line or its section is a reference unit
	kCellSelected = 0x2,    // set by the chord-section selection
	kCellOutOfScale = 0x4,  // no chord or no scale in force, or the chord leaves the scale
};

// The song editor's modes, and the piano-roll mode of the lanes in each.
enum : int32 {
	kSongModePhrases = 0,
	kSongModeNotes = 1,
	kSongModeGlobalEnvelope = 2,
	kSongModeTrackEnvelopes = 3,
};

// One chord cell of the master track, in content coordinates.
struct LaneCell {
	StructureUnit* unit = nullptr;
	int32 x = 0;
	int32 y = 0;
	int32 width = 0;
	int32 height = 0;
	uint32 color = 0;
	uint32 flags = 0;
	// Written by each drawing of the cell; the mouse handling reads them.
	float nameWidth = 0;
	float nameX = 0;
	float suffixWidth = 0;
	float suffixX = 0;
};

// One lane, in content coordinates (x = 0 is the header column's left edge, y = 0 the top of the
// first lane). The pointers are valid until the next build; drawing checks each against the
// composition first (see SongView::IsLaneCurrent), so an edit that removed its track, envelope
// or controller lane and has not rebuilt the view yet draws nothing through it.
struct SongViewLane {
	int32 kind = kLaneTimeline;
	Track* track = nullptr;
	Modificator* envelope = nullptr;
	int32 paramIndex = 0;
	MIDIController* controller = nullptr;
	PhraseEditorElement* editor = nullptr;
	int32 startTick = 0;
	int32 lengthTicks = 0;
	int32 cellCount = 0;
	LaneCell* cells = nullptr;
	int32 x = 0;
	int32 y = 0;
	int32 width = 0;
	int32 height = 0;
	uint32 color = 0;
	// Where the build found the track, envelope or controller lane: the composition's track
	// index and ID, the envelope's or lane's index in the track (-1 the velocity lane).
	int32 trackIndex = -1;
	int32 trackID = 0;
	int32 itemIndex = -1;
};

// What the controller-lane editor draws over the view while the user draws in a lane (window
// coordinates). Bit 0 of flags: the polyline; bit 1: the text.
struct SongViewOverlay {
	static constexpr int32 kMaxPoints = 2048;
	static constexpr int32 kTextSize = 64;

	int32 flags = 0;
	int32 pointCount = 0;
	PPoint points[kMaxPoints];
	uint32 lineColor = 0;
	PPoint textPosition;
	uint32 textColor = 0;
	char text[kTextSize] = {};
};

// The range selection of the controller-lane editor; lane null when there is none.
struct ControllerRangeSelection {
	MIDIController* lane = nullptr;
	int32 anchorTick = 0;
	int32 endTick = 0;
	int32 innerStart = 0;
	int32 innerEnd = 0;
	float valueA = 0;
	float valueB = 0;
};

// The group track's list of tracks as the last drawing left it (view coordinates), for the
// header clicks and the tips.
struct GroupTrackList {
	static constexpr int32 kMaxRows = 64;

	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 rowHeight = 0;
	int32 rowsDrawn = 0;
	uint8 hasMore = 0;
	// The composition index of the track shown in the row above the overflow row.
	int32 pickedTrack = 0;
	int32 lastLaneHeight = 0;
	// The composition index of the track each drawn row shows (-1 for the overflow row), so
	// that tracks the list skips never shift which row stands for which track.
	int32 rowTracks[kMaxRows] = {};
};

// The pictures of the header column (16 x 16 with alpha).
enum HeaderIcon : int32 {
	kIconMuteOff = 0,
	kIconMuteOn,
	kIconSoloOff,
	kIconSoloOn,
	kIconDisplayOptions,
	kIconEnvelopesShown,
	kIconEnvelopesHidden,
	kIconPluginEditor,
	kIconOverwriteOff,
	kIconOverwriteOn,
	kIconGroupEditable,
	kIconGroupReadOnly,
	kIconGroupHidden,
	kIconChordOverride,
	kIconChordOverrideLit,
	kIconVoiceLeading,
	kIconVoiceLeadingGrey,
	kIconLanesMenu,
	kIconTrackMenu,
	kHeaderIconCount
};
constexpr int32 kHeaderIconSize = 16;

// Threads: the window's threads (drawing and mouse on the window thread, everything else on the
// window's looper) and the "timeline" thread. Locks, always in this order: the window's
// hierarchy lock "ViewHier", the view's own lock (the lane records and lane editors), "songlock"
// (the composition). Building and updating the lanes take all three; drawing holds "ViewHier"
// and takes "songlock"; the timeline thread takes all three. Rebuild and Update are called with
// "ViewHier" held, or with none of the three.
class SongView : public UIElement {
public:
	SongView();
	// Ends the timeline thread first.
	~SongView() override;

	// UIElement
	void Draw(PBitmap* target) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;
	void CalcPreferredSize() override;
	// One press anywhere in the view becomes one gesture (SongViewMouse.cpp); the gestures
	// run to the release inside the call.
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void PrepareHelpText(PPoint point) override;

	// The composition (not owned): shown from its root; the lanes are built again.
	void SetComposition(Composition* composition);
	Composition* GetComposition() const { return fComposition; }
	// After the set of lanes changed (tracks, lane visibility, group-track mode, edit mode,
	// shown unit), and after any other change.
	void Rebuild();
	// Without repaint the caller repaints what changed itself.
	void Update(bool repaint = true);

	// Coordinates
	int32 BeatWidth() const { return fBeatWidth; }
	// Not clamped: the lane editors clamp their own copy.
	void SetBeatWidth(int32 pixels, bool update);
	int32 TicksToPixels(int32 ticks) const;
	int32 PixelsToTicks(int32 pixels) const;
	int32 HeaderWidth() const { return fHeaderWidth; }
	int32 RulerHeight() const { return fRulerHeight; }
	// Content coordinates; the first lane that holds the point (and belongs to track when one
	// is given), the first whose rows hold y, the master-track cell at the point.
	SongViewLane* LaneAt(int32 x, int32 y, const Track* track = nullptr);
	SongViewLane* LaneAtY(int32 x, int32 y);
	LaneCell* LaneCellAt(SongViewLane* lane, int32 x, int32 y);

	// The lanes (Rebuild and Update call these two)
	void BuildLanes(StructureUnit* shown);
	void UpdateLanes(StructureUnit* shown);
	int32 CountLanes() const { return fLaneCount; }
	SongViewLane* LaneRecordAt(int32 index) const;
	int32 ContentWidth() const { return fContentWidth; }
	int32 ContentHeight() const { return fContentHeight; }
	int32 LaneAreaHeight() const { return fLaneAreaHeight; }
	bool HasGroupTrack() const { return fHasGroupTrack; }
	int32 GroupTrackHeight() const { return fGroupTrackHeight; }
	void SetGroupTrackHeight(int32 height) { fGroupTrackHeight = height; }
	int32 CountLaneEditors() const { return fLaneEditors.CountItems(); }
	PhraseEditorElement* LaneEditorAt(int32 index) const;
	// The next update gives every lane editor its chord and scale overlays again.
	void MarkStructureChanged() { fStructureChanged = true; }
	PLocker* ViewLock() { return &fViewLock; }
	// Whether the lane's track, envelope and controller lane are still the composition's; song
	// lock held.
	bool IsLaneCurrent(const SongViewLane& lane) const;

	// The song editor's mode and the lane being note-edited in note mode
	int32 EditMode() const { return fEditMode; }
	void SetEditMode(int32 mode) { fEditMode = mode; }
	PhraseEditorElement* NoteEditLane() const { return fNoteEditLane; }
	void SetNoteEditLane(PhraseEditorElement* lane) { fNoteEditLane = lane; }
	// Takes the lane editors' note edits into the phrases of every track (note mode).
	void InvalidateAllTracks();

	// The play cursor and the timeline position
	int32 TimelinePosition() const { return fTimelinePosition.load(std::memory_order_relaxed); }
	// Any of the window's threads; takes the hierarchy lock.
	void SetTimelinePosition(int32 tick, bool immediate, bool quiet);
	void SetTimeDisplay(int32 tick, bool quiet);
	// The song editor's "time1" and "time2" buttons (not owned).
	void SetTimeDisplays(UIButton* primary, UIButton* secondary);
	PRect CursorRect() const;
	int32 CursorHeight() const { return fLaneAreaHeight; }
	PPoint CursorScrollPoint() const;
	// Any thread, the render thread included: no wait, a signal only to a sleeping thread.
	void BeginCursorFollow()
	{
		fFollowPlayback.store(true, std::memory_order_release);
		_WakeTimeline();
	}
	void StopCursorFollow() { fFollowPlayback.store(false, std::memory_order_release); }
	bool IsFollowingPlayback() const { return fFollowPlayback.load(std::memory_order_acquire); }
	// The song player's callbacks, the view as cookie; audio thread (or the thread that starts
	// or stops the player). They neither wait nor allocate: the end of playback is posted as
	// 'Sto0' by the timeline thread within 25 ms.
	static void OnPlayerStarted(int32 tick, float tempo, void* cookie);
	static void OnPlayerStopped(void* cookie);
	// Counts the starts of playback: the song editor counts each one before it shows the play
	// button, and 'Sto0' carries ("serial") the count of the play that ended, so that the late
	// end of a play a new start has overtaken changes nothing.
	void NotePlayStarting() { fPlaySerial.fetch_add(1, std::memory_order_acq_rel); }
	uint32 PlaySerial() const { return fPlaySerial.load(std::memory_order_acquire); }
	// Ends the timeline thread and waits for it (the editor window, before it lets the player
	// and the composition go; the destructor otherwise).
	void QuitTimeline();
	// The "timeline" thread: every 25 ms, while playback is followed, the cursor moves to the
	// song player's position under the three locks; the end of playback is posted from here.
	static int32 TimelineThreadMain(void* view);
	// Gives the song player (source 0 of the engine) the two callbacks.
	void InstallPlayerCallbacks();
	// The beat the end of playback snaps pos to: the whole song's length at most, then within
	// 16 ticks of a beat (anywhere with snapToNearest, the setting "snapcursor").
	static int32 SnapStopPosition(int32 pos, int32 songLength, bool snapToNearest);

	// #pragma mark - Mouse gestures (window thread, inside MouseDown)

	// Lane geometry of a press: the header column and the lane area.
	void HeaderMouseDown(SongViewLane* lane, PPoint point, int32 clicks);
	void HeaderContextClick(SongViewLane* lane, PPoint point, int32 clicks);
	void MasterTrackPress(SongViewLane* lane, PPoint point, int32 clicks);
	void MasterTrackContextClick(SongViewLane* lane, PPoint point);
	void DragSectionBoundary(SongViewLane* lane, StructureUnit* left, StructureUnit* right);
	void OpenSectionChordPopup(SongViewLane* lane, LaneCell* cell);
	void TimelinePress(SongViewLane* lane, PPoint local, const UIMouseEvent& press);
	void DragTimelineEnd(SongViewLane* lane);
	void DragTrackHeight(SongViewLane* lane, bool zoom, bool height);
	void DragLaneZoom(SongViewLane* lane, PPoint point, int32 button, int32 clicks);
	void OpenPhraseInspector(SongViewLane* lane, PPoint local);
	void HoldToDragPhrases(SongViewLane* lane, PPoint local);
	void ResizePhrases(SongViewLane* lane, PPoint local);
	void DragPhrases(SongViewLane* lane, PPoint local);
	// The song editor's "PhraseSelectionChanged": previews the phrase, arms the tracks of the
	// group track's selection.
	void HandlePhraseSelectionChanged(PlacedPhrase* placement);
	// The view-options menu of a track (null: the group track) at the view point; true when an
	// item was chosen.
	bool ShowViewOptionsMenu(int32 x, int32 y, Track* track);
	void MarkDirtyLaneEditors(int32 start);
	// Exports the track as "Melvanta-<name>.mid" into the folder SongViewServices::DragOutFolder
	// names (the program's private one) and drags the file out.
	void DragTrackOut(Track* track);
	// The file a track's drag-out writes: the folder, "/Melvanta-", the track's display name
	// made safe for a file name and cut to fit, ".mid". False when no such name fits.
	static bool DragOutPath(const char* folder, const char* displayName, char* path, size_t size);

	// #pragma mark - Drops (window looper, SongViewDrops.cpp)

	// A drag message dropped on the view (its "drop_point" in window coordinates); true when
	// the drop was one the view knew what to do with (taken or refused with a message).
	bool HandleDrop(PMessage* message);
	bool HeaderDropTarget(PPoint point, SongViewLane** lane, PPoint* local);
	bool LaneDropTarget(PPoint point, SongViewLane** lane, PPoint* local, LaneCell** cell);

	// #pragma mark - Lane zoom (SongViewZoom.cpp)

	void ZoomAllLanesToWorkspace();
	void ZoomOutAllLanes();
	void ZoomOutAllExceptTrack(Track* track);
	void ZoomTrackToWorkspace(Track* track);
	int32 CountResizableLanes(int32* fixedHeight, int32* totalHeight) const;
	int32 HeightWithoutTrack(const Track* track) const;
	float TrackLaneY(const Track* track) const;
	int32 LaneOrdinal(const SongViewLane* lane) const;
	void SetLaneHeights(int32 height);
	void StepLaneHeights(int32 height);
	void SetFocusLaneHeights(int32 others, Track* track, int32 trackHeight);
	void StepFocusLaneHeights(int32 others, Track* track, int32 trackHeight, int32 limit);
	void StepTrackHeight(int32 height, Track* track);
	void SetTrackHeight(int32 height, Track* track);

	// Drawing (window thread, "ViewHier" held). DrawView takes "songlock" for the steps, which
	// need it held (a debug build stops where one runs without it).
	void DrawView(PBitmap* target);
	void DrawTimelineHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawRuler(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox, float oy);
	void DrawMasterTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawChordCells(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawTrackLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawGroupTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawGroupTrackBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawParameterLaneHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawEnvelopeLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	void DrawControllerLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
		float oy);
	// The master-track header's label while chords come from the MIDI keyboard.
	void SetLiveChordLabel(const char* text);
	const char* LiveChordLabel() const { return fLiveChordLabel; }
	LaneCell* HoveredCell() const { return fHoveredCell; }
	void SetHoveredCell(LaneCell* cell) { fHoveredCell = cell; }
	SongViewOverlay& Overlay() { return *fOverlay; }
	ControllerRangeSelection& ControllerRange() { return fControllerRange; }
	GroupTrackList& GroupList() { return fGroupList; }
	const PBitmap& HeaderIconAt(int32 icon) const { return fHeaderIcons[icon]; }
	// The process-wide colour of the header column below the last lane; every drawing sets it.
	static uint32 HeaderColour();
	static void SetHeaderColour(uint32 colour);

private:
	// The locks of lane building in their order, as taken: "ViewHier" (the window's), the
	// view's lock and the song lock (LockSongForReading); none when held is false.
	struct LaneLocks {
		UIWindow* window = nullptr;
		bool held = false;
	};

	// Lanes (SongViewLanes.cpp)
	SongViewLane* _AppendLane();
	bool _GrowLanes();
	void _WriteCells(SongViewLane* master, StructureUnit* shown);
	void _CollectFragments(StructureUnit* unit, PList* fragments) const;
	void _PlaceEditor(SongViewLane* lane);
	void _FinishLayout(int32 totalHeight);
	StructureUnit* _ShownUnit() const;
	// Brings the structure up to date; the unit to show (the root for a unit no longer in the
	// tree), null without a composition.
	StructureUnit* _PrepareStructure(StructureUnit* shown);
	// With trySong the song lock is only tried.
	LaneLocks _LockForLanes(bool trySong = false);
	void _UnlockForLanes(const LaneLocks& locks);
	// Regenerates what an edit made dirty (everything in note mode).
	void _RegenerateTracks();

	// Lane editors (SongViewLaneEditors.cpp)
	int32 _EditorMode() const;
	PhraseEditorElement* _CreateTrackEditor(Track* track, StructureUnit* shown);
	PhraseEditorElement* _CreateGroupEditor(StructureUnit* shown);
	void _ApplyTrackOptions(PhraseEditorElement* editor, Track* track);
	void _ApplyGroupOptions(PhraseEditorElement* editor);
	void _ApplySizes(PhraseEditorElement* editor, float noteHeight);
	void _AddOverlays(PhraseEditorElement* editor, StructureUnit* shown);
	// The time range, the height and the largest row height.
	void _RefreshSizes(PhraseEditorElement* editor, float noteHeight, StructureUnit* shown);
	// The one fit of a lane editor's note range to the notes it shows, for a build and an
	// update alike.
	void _FitNoteRange(SongViewLane* lane);
	void _FinishEditorUpdate(SongViewLane* lane, StructureUnit* shown);
	void _UpdateTrackEditor(SongViewLane* lane, StructureUnit* shown);
	void _UpdateGroupEditor(SongViewLane* lane, StructureUnit* shown);

	// Mouse. A press point in the coordinates the zones use: the window point, the content
	// point, the point local to the view's content, the fixed rows' local y and the rounded
	// scroll offsets.
	struct PressPoints {
		PPoint window;
		PPoint content;
		int32 x = 0;
		int32 y = 0;
		int32 fixedY = 0;
		float sx = 0;
		float sy = 0;
	};
	PressPoints _PressPoints(PPoint point) const;
	SongViewLane* _LaneForPress(const PressPoints& points, bool headerColumn);
	void _LanePress(SongViewLane* lane, const PressPoints& points, const UIMouseEvent& press);
	void _InvalidateCell(const LaneCell* cell);
	void _HelpTextAt(PPoint point, Composition* composition, std::string* tip);
	// The tips of _HelpTextAt: over a lane, and over the headers of the master track, the
	// group track and a track (hx, hy in the header's scrolled coordinates).
	std::string _LaneTipAt(const SongViewLane& lane, PPoint point, const PressPoints& points) const;
	std::string _MasterHeaderTipAt(const SongViewLane& lane, int32 fx, int32 fy) const;
	std::string _GroupHeaderTipAt(const SongViewLane& lane, Composition* composition, int32 hx,
		int32 hy, float sy) const;
	std::string _TrackHeaderTipAt(const SongViewLane& lane, int32 hx, int32 hy);
	void _HeaderTrackPress(SongViewLane* lane, PPoint point, int32 clicks);
	void _GroupHeaderPress(SongViewLane* lane, PPoint point, int32 clicks);
	// The steps of _GroupHeaderPress: the overwrite switch, the menu of the tracks the list
	// has no room for (sy: the vertical scroll), and a press on a row of the list.
	void _ToggleGroupOverwrite();
	void _PickOverflowTrack(PPoint point, int32 sy);
	void _GroupRowPress(SongViewLane* lane, int32 row, PPoint point, int32 clicks);
	// The composition index of the track a group-list row shows (-1 for none); r is the row.
	int32 _GroupRowTrack(int32 row) const;
	int32 _GroupRowAt(int32 x, int32 yView) const;
	// The header's presses on a track, named by its ID (the edits are app/edits'
	// TrackHeaderCommands).
	void _ToggleMute(int32 trackID, bool invalidateHeader, bool publishToSelf);
	void _ToggleSolo(int32 trackID);
	void _SelectTrack(int32 trackID);
	void _RenameTrack(int32 trackID, PRect field);
	void _SelectSection(LaneCell* cell);
	void _Publish(const char* event, void* object, bool includeSelf);
	// Tells the editor which track is selected now (-1: none), as the view selects it.
	void _RememberSelectedTrack(int32 trackID);
	// What a change notice of the view publishes from: the song editor's context, and the root
	// context (null without them).
	Context* _EditorContext() const;
	Context* _RootContext() const;
	void _PublishOnRoot(const char* event, void* object, bool includeSelf);
	void _PostToInspector(int32 inspector, PMessage* message);
	// Repaints the view now (mode 3).
	void _RepaintNow(PRect rect);
	void _RepaintNow();
	int32 _SongSnap() const;
	int32 _StructureGrid() const;
	bool _HeldLongEnough(MouseTracker* tracker);
	// Drops
	void _DropProgressionOnLine(SongViewLane* lane, const void* progression);
	void _DropFillTrack(SongViewLane* lane, const void* phrase);
	void _DropInstrument(SongViewLane* lane, const void* instrument);
	void _DropChord(LaneCell* cell, const void* chord);
	void _DropProgressionOnCell(LaneCell* cell, const void* progression);
	void _DropPhrase(SongViewLane* lane, PPoint point, PMessage* message);
	void _DropPhraseOnGroup(SongViewLane* lane, PPoint point, PMessage* message);
	void _DropVariation(SongViewLane* lane, PPoint point, const void* variation);
	// The placement a drop changed, selected with its repeat group in the lane, while the song
	// still holds it.
	void _SelectDroppedOn(PhraseEditorElement* editor, const PlacedPhrase* placement);
	void _RefreshLaneHeights();
	// A lane and the height it is to take.
	using NoteLaneHeight = std::function<void(SongViewLane& lane, int32 height)>;
	// The chooser notes each lane's new height, the view's hierarchy lock and the song lock
	// held; the song keeps them without a version, and the lanes are laid out again.
	void _StoreLaneHeights(const std::function<void(const NoteLaneHeight&)>& choose);
	// The rows of the lanes whose piano rolls show a track with changes not yet regenerated,
	// window coordinates; an invalid rectangle when there are none.
	PRect _DirtyLaneRows() const;
	// The steps of TimelinePress (SongViewTimeline.cpp): dragging the play cursor, or making a
	// range of the song from the press (t0 snapped, t1 not).
	int32 _TimelineContentX(PPoint at) const;
	void _DragTimelineCursor(SongViewLane* lane, MouseTracker* tracker, int32 t1);
	void _DragTimelineRange(SongViewLane* lane, MouseTracker* tracker, PPoint point, int32 t0,
		int32 t1, bool shift);
	void _SelectTimelineRange(int32 rangeStart, int32 rangeEnd);
	void _FinishTimelineRange(bool made, int32 t, int32 rangeStart, int32 rangeEnd);
	// The song's end dragged from oldEnd: the beats from newEnd to oldEnd taken out, with the
	// phrases cut at both first, or delta ticks added to the section that ends the song.
	void _ShortenSong(int32 newEnd, int32 oldEnd);
	void _LengthenSong(int32 oldEnd, int32 delta);
	// The steps of DragPhrases (SongViewPhraseDrag.cpp): false from _BeginPhraseDrag when the
	// press grabbed no phrase, from _LeaveCopiesBehind when the lanes built again lost the press
	// lane.
	bool _BeginPhraseDrag(SongViewPhraseDrag* drag, SongViewLane* pressLane, PPoint local,
		UIModifier modifiers);
	bool _LeaveCopiesBehind(SongViewPhraseDrag* drag);
	void _BeginDragOutline(SongViewPhraseDrag* drag);
	void _DragPhrasesWithinLane(SongViewPhraseDrag* drag, PPoint point);
	void _DragPhrasesOutsideLane(SongViewPhraseDrag* drag, PPoint point);
	void _MoveDragOutline(SongViewPhraseDrag* drag, PPoint point);
	void _ShowDragOutline(SongViewPhraseDrag* drag);
	void _EnterLaneWithPhrases(SongViewPhraseDrag* drag, const SongViewLane& entered,
		int32 enteredIndex, PPoint point);
	void _FinishPhraseDrag(SongViewPhraseDrag* drag);
	void _ZoomSteps(int32 targetBeatWidth, const std::function<void(int32)>& step);

	// Play cursor (SongViewCursor.cpp)
	// The code of the request that _PostCursorTick queues to the window's looper, which hands it
	// to _CursorTickMessage.
	static constexpr uint32 kCursorTickWhat = FourCC('S', 'V', 'c', 't');
	void _TimelineRound();
	void _PostPendingStop();
	// Timeline thread: asks the window's looper to move the cursor to tick. One request waits
	// in the queue at a time and moves the cursor to the newest tick when it runs.
	void _PostCursorTick(int32 tick);
	// Window looper: the queued request (the view's own cookie, dropped once the view is gone).
	static bool _CursorTickMessage(void* view, PMessage* message);
	void _RepaintTimeDisplays();
	void _FollowCursor(PRect cursor);
	void RemovePlayerCallbacks();

	// Drawing
	bool _CompositionIsCurrent() const;
	// A chord cell's chord name in its colour (live input, reference, hovered, out of scale),
	// with the widths the cell keeps of its parts; "<unassigned>" for none.
	// The cell's chord name, in a colour that reads on the cell's ground.
	void _DrawCellName(PBitmap* target, LaneCell* cell, float x, float y, uint32 ground, bool live,
		float lift);
	// The group track header's list of tracks, and its last row standing for the remaining
	// tracks it has no room for.
	void _DrawGroupList(PBitmap* target, const SongViewLane& lane, float fl, float ft, float top);
	void _DrawOverflowRow(PBitmap* target, int32 remaining, float fl, float y, float rowHeight,
		float width);
	// The ruler's band of the timeline's region, and its beats with their numbers.
	void _DrawRulerRegion(PBitmap* target, const SongViewLane& lane, float top, float bottom,
		float origin, float laneRight);
	void _DrawRulerBeats(PBitmap* target, const SongViewLane& lane, float top, float bottom,
		float origin, float laneRight);
	// The steps of DrawView: the background past the lanes, the fixed rows (the timeline and
	// the master track, whose bottom clips the rest) and the lanes that scroll.
	void _DrawBackground(PBitmap* target, float fl, float ox, float oy);
	void _DrawFixedLanes(PBitmap* target, PRect* clip, float fl, float ft, float ox, float oy);
	void _DrawScrolledLanes(PBitmap* target, PRect clip, float fl, float ft, float ox, float oy);
	void _DrawPlayCursor(PBitmap* target, float ox, float ft);
	void _DrawOverlay(PBitmap* target);
	void _DrawGoneLane(PBitmap* target, SongViewLane* lane, float fl, float oy);
	// The lane from the song's end to the view's right edge (SongViewPastEnd.cpp); the ruler
	// draws its own.
	void _DrawLanePastEnd(PBitmap* target, const SongViewLane& lane, float fl, float ft, float ox,
		float oy);
	// The clip within a lane's body (reach pixels further left), never over the header column.
	PRect _LaneBodyBounds(PRect bounds, const SongViewLane& lane, float fl, float ox, float oy,
		float reach) const;
	// The lane editor on the lane's body, one pixel short of the separator.
	void _PlaceLaneEditor(const SongViewLane& lane, float ox, float oy);
	// Writes the master track's cells again from the tree as it is now.
	void _RefreshCells();
	void _DrawLabel(PBitmap* target, const char* label, float x, float y, uint32 background);
	// A track header's name: where it starts (from the view's left edge) and the width it may
	// take before the keyboard strip; the name shortened with "..." to that width.
	float _HeaderLabelLeft() const;
	float _HeaderLabelRoom(const SongViewLane& lane) const;
	std::string _HeaderLabel(const SongViewLane& lane, bool* cut);
	// The label shortened with "..." to fit room pixels of the labels' font.
	std::string _FittedLabel(const char* label, float room);
	uint32 _HeaderColour(uint32 laneColour, bool armed) const;
	void _DrawHeaderBackground(PBitmap* target, float fl, float top, float height, float width,
		uint32 laneColour, bool armed);
	void _DrawHeaderSeparator(PBitmap* target, float fl, float top, float height);
	void _DrawIcon(PBitmap* target, int32 icon, float x, float y);
	int32 _DrawGroupRow(PBitmap* target, int32 trackIndex, float fl, float y, float rowHeight,
		float width);
	float _LaneValueY(const SongViewLane& lane, float value, float minimum, float maximum,
		float* fraction) const;
	float _LaneTickX(const SongViewLane& lane, int32 tick) const;

	void _WakeTimeline()
	{
		if (fTimelineAsleep.load(std::memory_order_relaxed) && fTimelineAsleep.exchange(false))
			fTimelineWake.Signal();
	}

	std::atomic<int32> fTimelinePosition;
	int32 fLaneAreaHeight;
	std::atomic<bool> fQuitTimeline;
	std::atomic<bool> fFollowPlayback;
	// The "timeline" thread sleeps on fTimelineWake while it neither follows playback nor has a
	// stop to post.
	std::atomic<bool> fTimelineAsleep{false};
	PlatRealtimeSignal fTimelineWake;
	std::unique_ptr<PThread> fTimelineThread;
	// The tick the queued cursor request moves to (below the serial of the play it was read in),
	// and whether one is queued.
	std::atomic<uint64> fPostedCursorTick{0};
	std::atomic<bool> fCursorTickQueued{false};
	UIButton* fTimeDisplay1;
	UIButton* fTimeDisplay2;
	int32 fEditMode;
	PhraseEditorElement* fNoteEditLane;
	int32 fContentWidth;
	int32 fContentHeight;
	Composition* fComposition;
	std::unique_ptr<PText2> fText;
	// The rows' header labels, each drawn as a shadow and a label: two images a row.
	NameLabelImages fLabelImages{64};
	std::unique_ptr<PText2> fTextLarge;
	std::unique_ptr<PText2> fTextBold;
	PColor fColorBlack;
	PColor fColorGrey;
	PColor fBackgroundColor;
	int32 fRulerHeight;
	int32 fBeatWidth;
	int32 fHeaderWidth;
	int32 fLaneCount;
	int32 fLaneCapacity;
	std::unique_ptr<SongViewLane[]> fLanes;
	std::unique_ptr<LaneCell[]> fCells;
	PLocker fViewLock;
	PBitmap fScratchBitmap;
	int32 fGroupTrackHeight;
	bool fHasGroupTrack;
	PBitmap fHeaderIcons[kHeaderIconCount];
	float fHeaderIconX;
	float fHeaderIconY;
	float fMasterIconX;
	float fMasterIconY;
	float fLanesButtonX;
	float fLanesButtonY;
	float fGroupOptionsIconX;
	float fGroupOptionsIconY;
	float fOverwriteIconX;
	float fOverwriteIconY;
	PList fLaneEditors;
	LaneCell* fHoveredCell;
	int32 fLaneEditState[2];
	std::unique_ptr<SongViewOverlay> fOverlay;
	ControllerRangeSelection fControllerRange;
	bool fStructureChanged;
	char fLiveChordLabel[32];
	GroupTrackList fGroupList;
	// What the cells were last written for: the structure's layout, the shown unit (only
	// compared, never followed) and the beat width.
	uint32 fCellsLayoutCount = 0;
	const StructureUnit* fCellsShown = nullptr;
	int32 fCellsBeatWidth = 0;
	// The "noteheight2" setting as the lane editors last got it.
	int32 fMaxRowHeight = 16;
	// The "trkhdr_theme" setting as the drawing in progress read it.
	int32 fTrackHeaderTheme = 1;
	// The song sample position where the player stopped, which the timeline thread turns into
	// the 'Sto0' it posts.
	std::atomic<uint64> fStopSample;
	std::atomic<bool> fStopPending;
	std::atomic<uint32> fPlaySerial{0};
	std::atomic<uint32> fStopSerial{0};
	// What the lanes' piano rolls ask of the view and the song editor.
	std::unique_ptr<SongViewLaneHost> fLaneHost;
	// The dashed outline of a phrase dragged outside the lanes; made at the first drag.
	std::unique_ptr<LaneSelection> fDragOutline;
};
