// The piano-roll element: the notes of placed phrases on a grid of ticks (left to right) against
// note rows (bottom to top). One class serves the phrase editor window, every track lane of the
// song view, the rhythm editor, the phrase inspector and the browser's drag preview; its option
// bits and its edit mode decide what it shows and does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/PColor.h"
#include "framework/PList.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "ui/core/UIElement.h"

#include "NameLabelImages.h"
#include "PhraseEditorRecords.h"

class Composition;
class Modificator;
class MouseTracker;
class NoteColumns;
class PBitmap;
class PFont;
class PText2;
class PhraseLaneHost;
class PlacedPhrase;
class Phrase;
class StructureUnit;
class Track;
struct PhraseEvent;
struct PhraseNoteMove;

// Option bits; bits not listed have no effect.
enum : uint32 {
	kPEIndent = 0x1,  // 6 pixels kept free left of the grid
	kPEGridLines = 0x2,
	kPETrackColours = 0x8,        // a placement on a track takes the track's colour
	kPEOwnsPhrases = 0x20,        // the own phrase list is deleted with the element
	kPENoPhraseHighlight = 0x40,  // edit mode 1: a selected phrase keeps its note colours
	kPEBorder = 0x80,             // 1-pixel inset on every side and a drawn border
	kPEShadeBlackKeys = 0x100,
	kPEWhiteKeySeparators = 0x200,
	kPEPhraseBoxes = 0x800,  // shaded boxes for every phrase of the lane
	kPEResizeHandles = 0x1000,
	kPECentreRows = 0x4000,
	kPEFitWidth = 0x8000,          // beat width fitted to the frame at drawing
	kPEFitHeight = 0x10000,        // row height fitted to the frame at drawing
	kPEKeyboard = 0x20000,         // keyboard strip at the left
	kPEGeneratedColour = 0x40000,  // generated notes in the generated-note colour
	kPESingleRow = 0x100000,       // one row of 18 pixels: rhythm editor, percussion lanes
	kPEBoxPass = 0x200000,         // set by Draw alone: phrase boxes without their notes
	kPEEditCopy = 0x400000,        // edit modes 2 and 4; fallback-resolved notes lighter
	kPETrackLabels = 0x800000,     // phrase labels begin with the track's name
	kPEAudioLane = 0x1000000,
	kPESelectedBoxes = 0x2000000,  // boxes for selected phrases only
	kPESecondMarks = 0x4000000,    // the second overlap-mark slot of each note
};

// The options each host passes.
constexpr uint32 kPEOptionsPhraseEditorWindow = 0x7C382;
constexpr uint32 kPEOptionsSongLane = 0x5B0B;
constexpr uint32 kPEOptionsSongLaneSecondKind = 0x4805B0B;
constexpr uint32 kPEOptionsRhythmEditor = 0x100083;
constexpr uint32 kPEOptionsInspectorRhythm = 0x1080C3;
constexpr uint32 kPEOptionsInspectorNotes = 0x180C2;
constexpr uint32 kPEOptionsDragPreview = 0x18062;

// Edit modes.
enum : int32 {
	kPEModeDisplay = 0,         // phrase inspector, drag preview
	kPEModeSongPhrases = 1,     // song lanes in the song view's phrase mode
	kPEModePhraseEditor = 2,    // the phrase editor window, on the edit copy
	kPEModeRhythm = 3,          // the rhythm editor, one row
	kPEModeSongNotes = 4,       // song lanes in the song view's note mode, on the edit copies
	kPEModeGlobalEnvelope = 5,  // song lanes editing the global phrase envelope
	kPEModeTrackEnvelope = 6,   // song lanes editing the track's phrase envelope
};

// The hosts whose fixed settings ConfigureForHost applies.
enum PhraseEditorHost : int32 {
	kPEHostPhraseEditorWindow,
	kPEHostSongLane,
	kPEHostRhythmEditor,
	kPEHostInspectorRhythm,
	kPEHostInspectorNotes,
	kPEHostDragPreview,
};

// "Off", "Parallel Notes", "Stacked Notes": how notes of overlapping phrases are shown.
enum : int32 {
	kOverlapLanesOff = 0,
	kOverlapLanesParallel = 1,
	kOverlapLanesStacked = 2,
};

// A selection function of the rubber band: the element and the band's corners.
class PhraseEditorElement;
typedef void (*PhraseBandSelectFunction)(PhraseEditorElement* element, float x0, float y0, float x1,
	float y1);
// Tells the phrase editor panel to show the selected note and the phrase length again.
typedef void (*PhraseEditorPanelRefresh)(PhraseEditorElement* element, void* cookie);

// The most selected notes a note operation takes, in the order of the shown phrases.
constexpr int32 kMaxCollectedNotes = 4096;

// Used on its window's threads only, under the window's hierarchy lock ("ViewHier"): drawing and
// mouse handling on the window thread, configuration on the window's looper. It reads the
// phrases and envelopes of its tracks without their locks; the hosts rebuild or clear it after
// any edit that can delete a shown track or placement, so it never draws through a stale one.
// A press in an editing mode runs with the window's looper lock held and takes the editor's
// song lock for as long as it lasts (modal drags included), so no other edit can delete what
// the gesture holds; it takes each track's lock around the changes the player can see.
class PhraseEditorElement : public UIElement {
public:
	static constexpr float kSingleRowHeight = 18.0f;
	static constexpr float kIndentWidth = 6.0f;
	static constexpr int32 kTextSize = 128;

	PhraseEditorElement(uint32 options, int32 editMode);
	~PhraseEditorElement() override;

	// Paints the layers of the grid and the shown phrases; a null target only lays out and
	// measures (ContentWidth, ContentHeight).
	void Draw(PBitmap* target) override;
	void CalcPreferredSize() override;

	// The fixed settings of a host's table row (options and edit mode are the constructor's).
	void ConfigureForHost(int32 host);

	// Options and edit mode
	uint32 Options() const { return fOptions; }
	// For hosts that adapt a lane (single row, audio lane, row style, boxes).
	void SetOptions(uint32 options) { fOptions = options; }
	void SetFitHeight(bool fit);
	int32 GetEditMode() const { return fEditMode; }
	// A new mode sets kPEEditCopy for modes 2 and 4 (clears it otherwise) and clears the focus
	// phrase.
	void SetEditMode(int32 mode);

	// The shown phrases: every placement of every track in the track list, in order, when there
	// is one; otherwise the element's own phrase list.
	void AddPhrase(PlacedPhrase* placement);
	PlacedPhrase* PhraseAt(int32 index) const;
	int32 CountPhrases() const { return fPhrases.CountItems(); }
	void AddTrack(Track* track);
	bool HasTrack(const Track* track) const;
	Track* TrackAt(int32 index) const;
	int32 CountTracks() const { return fTracks.CountItems(); }
	// Empties both lists without deleting anything.
	void ClearPhrasesAndTracks();
	// The overlap lanes are computed again at the next drawing.
	void MarkForRebuild();
	// The copy of a placement that is shown: the edit copy in modes 2 and 4, else the rendered.
	Phrase* ShownCopy(PlacedPhrase* placement) const;
	// The same to read, or to mark as the editors do as they work: an edit copy taken so is not
	// one handed out to change, which its track commits.
	const Phrase* ShownCopyToRead(const PlacedPhrase* placement) const;
	Phrase* ShownCopyToMark(PlacedPhrase* placement) const;
	bool ShowsEditCopies() const;

	// Chord and scale overlays, shaded behind the notes
	void ClearOverlays();
	// The chord's pitches computed for the octave; a null chord gives an empty record.
	void AddChordOverlay(int32 start, int32 length, const Chord* chord, int32 octave);
	void AddScaleOverlay(int32 start, int32 length, const Scale* scale);
	// The first chord record covering the tick decides; false where none does.
	bool IsChordToneAt(int32 tick, int32 note) const;
	int32 CountChordOverlays() const { return fChordOverlays.CountItems(); }
	const PhraseOverlay* ChordOverlayAt(int32 index) const;
	int32 CountScaleOverlays() const { return fScaleOverlays.CountItems(); }
	const PhraseOverlay* ScaleOverlayAt(int32 index) const;

	// The chord and scale relative notes are resolved against. Set the scale first: a
	// scale-degree chord is made absolute against it; the copy gets the default octave.
	void SetChord(const Chord& chord);
	const Chord& GetChord() const { return fChord; }
	void SetScale(const Scale& scale) { fScale = scale; }
	const Scale& GetScale() const { return fScale; }

	// Settings
	void SetTimeRange(int32 start, int32 end);
	int32 StartTick() const { return fStartTick; }
	int32 EndTick() const { return fEndTick; }
	void SetNoteRange(int16 top, int16 bottom);
	void SetMinVisibleNotes(int16 rows) { fMinRows = rows; }
	void SetMaxZoom(int32 rowHeight) { fMaxRowHeight = rowHeight; }
	void SetNoteRangeMargin(int32 rows) { fNoteRangeMargin = rows; }
	void SetMaxBeatWidth(int32 width) { fMaxBeatWidth = width; }
	// With it on, a frame wider than the time range at its largest beat width shows the grid
	// running on past the range's end to its right edge, dimmed, rather than leaving it empty.
	void SetRunsOn(bool runsOn) { fRunsOn = runsOn; }
	void SetKeyboardWidth(float width) { fKeyboardWidth = width; }
	void SetColoringMode(int32 mode) { fColorNotes = mode; }
	void SetAutoExtendPhrase(int32 on) { fAutoExtendPhrase = on; }
	void SetShowPhraseNames(int32 mode) { fShowPhraseNames = mode; }
	void SetShowAllKeyboardNotes(int32 on) { fShowAllKeyboardNotes = on; }
	void SetShadeChordNotes(int32 style) { fShadeChordNotes = style; }
	void SetShadeScaleNotes(int32 style) { fShadeScaleNotes = style; }
	void SetShowParameters(bool on) { fShowParameters = on ? 1 : 0; }
	void SetShowEnvelope(bool on) { fShowEnvelope = on ? 1 : 0; }
	void SetOverlapLaneMode(int32 mode) { fOverlapLaneMode = mode; }
	void SetNoteSelectionWhat(uint32 what) { fNoteSelectionWhat = what; }
	uint32 NoteSelectionWhat() const { return fNoteSelectionWhat; }
	// Above 0 a step in ticks; below 0 the song view's settings; 0 the phrase editor's.
	void SetSnapTicks(int32 ticks) { fSnapTicks = ticks; }
	void SetGridTicks(int32 ticks) { fGridTicks = ticks; }
	void SetRhythmTarget(Modificator* rhythm, uint32 what, PMessageCallback callback, void* cookie);
	void SetHostElement(UIElement* host) { fHostElement = host; }
	UIElement* HostElement() const { return fHostElement; }
	void SetTargetWindow(UIWindow* window) { fTargetWindow = window; }
	// The target window when set, else the host element's window, else the element's own;
	// null when that element is in no window.
	UIWindow* TargetWindow() const;
	void SetPhraseColor(PColor colour) { fPhraseColor = colour; }
	void SetGeneratedNoteColor(PColor colour) { fGeneratedNoteColor = colour; }
	void SetRubberBand(float x0, float y0, float x1, float y1);
	void ClearRubberBand() { fRubberBand[0] = -1.0f; }
	void SetFocusPhrase(PlacedPhrase* placement) { fFocusPhrase = placement; }
	PlacedPhrase* FocusPhrase() const { return fFocusPhrase; }
	// Whether notes the user draws take scale-note offsets (the setting "PEnoteoff").
	bool UseScaleForNewNotes() const;
	// The next Draw fits beat width and row height to the frame again.
	void ResetFittedFrame() { fFittedFrame = PRect(0, 0, 0, 0); }

	// Results of a press on a song lane; the song view clears each after acting on it.
	bool LanePressHandled() const { return fPressHandled != 0; }
	bool LaneResizeRequested() const { return fResizeRequested != 0; }
	bool LaneChordEdited() const { return fChordEdited != 0; }
	void ClearLaneResults();

	// The element takes the message over; a copy is posted after each completed edit.
	void SetNotifyMessage(PMessage* message);
	// To the target window, or to the application without one; nothing without a message.
	void PostNotifyMessage();

	// The song view and song editor of a song lane (not owned); null elsewhere.
	void SetLaneHost(PhraseLaneHost* host) { fLaneHost = host; }
	PhraseLaneHost* LaneHost() const { return fLaneHost; }
	// Called after a drag in a window ended, for the phrase editor panel.
	void SetPanelRefresh(PhraseEditorPanelRefresh refresh, void* cookie);

	// Mouse input: one handler per edit mode and button (the modes' table); hover cursors.
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	bool ModalDragActive() const { return fModalDragActive != 0; }
	bool HoverCursorSet() const { return fHoverCursorSet != 0; }
	PlacedPhrase* SavedFocusPhrase() const { return fSavedFocusPhrase; }
	Track* ArmedTrack() const { return fArmedTrack; }

	// Phrase selection, over the shown phrases (in track mode only the given track's when one
	// is given). The selected flag is the placement's mark.
	bool DeselectAllPhrases(Track* track);
	// With a name, only the phrases whose source has exactly that name.
	void SelectPhrases(Track* track, const char* name);
	// Phrases whose position lies in [from, to); in track mode also the repeat copies whose
	// repeat source lies there.
	void SelectPhrasesInRange(Track* track, int32 from, int32 to);
	PlacedPhrase* FindNearestSelectedPhrase(PlacedPhrase* reference);
	void CollectSelectedPhrases(PList* list, bool repeats, bool ghosts);

	// Note selection: the edit copy in modes 2 and 4, else the source copy.
	// Clears the phrases' selection and that of the notes of all three copies.
	bool DeselectAllNotes();
	bool DeselectNotesExcept(Track* track);
	void SelectAllNotes();
	void SelectNote(PlacedPhrase* placement, int32 index);
	// Up to maximum (phrase, index) pairs of the selected notes; without arrays only counts.
	int32 CollectSelectedNotes(int32* indexes, PlacedPhrase** placements, int32 maximum);
	// Tells the host which single note is selected (noteSelectionWhat; nothing when it is 0).
	void PublishNoteSelection();

	// Note edits and normalising
	void RemoveSelectedNotes();
	void ConvertSelectionToRelative();
	// Notes stay inside their phrases: the edit copies (the source copies); true on a change.
	bool NormalizePhrases();
	bool NormalizeSourcePhrases();
	void SetPhraseLength(int32 length);

	// Hit tests (window coordinates)
	PRect MagnetButtonRect(PlacedPhrase* placement) const;
	PRect ResizeHandleRect(PlacedPhrase* placement) const;
	PRect StartMarkRect(PlacedPhrase* placement) const;
	// The handle of a line or freehand phrase's envelope point.
	PRect LineHandleRect(PlacedPhrase* placement, int32 pointIndex) const;
	bool FindHitAt(PPoint point, PlacedPhrase** placement);
	// The whole label of the phrase under the point when its box cuts it ("..."); track: the
	// lane's track, whose name labels may begin with. False for none or a label that fits.
	bool CutLabelAt(PPoint point, Track* track, std::string* label);
	bool FindNoteAt(PPoint point, PlacedPhrase** placement, int32* index, bool* endZone);
	bool FindNoteStartNear(PPoint point, PlacedPhrase** placement, int32* index, int32* tick);
	bool FindNoteStartingAt(PlacedPhrase** placement, int32* index, const int32* tick);
	void SelectRepeatGroup(PlacedPhrase* placement);
	void ToggleRepeatGroupSelection(PlacedPhrase* placement);
	// The one shown phrase whose edit copy holds selected notes, else none; true on a change.
	bool UpdateFocusPhrase();
	// The track a new phrase goes to.
	Track* TargetTrack() const;

	// The modal drags (the left button held). Each returns whether it changed something.
	bool DragResizeNotes(PPoint point, bool unused);
	bool DragMoveNotes(PPoint point, bool inPhraseEditor);
	bool DragRhythmEvent(PPoint point, PlacedPhrase* placement, int32 index);
	// Drags a tone of the chord in force: unitChord, the chord of the unit that defines it,
	// changes with every row.
	void DragChordTone(const Chord& pressChord, int32 toneIndex, Chord* unitChord, int32 pressRow);
	bool DragLineEndpoint(PPoint point, PlacedPhrase* placement, int32 pointIndex);

	// The rubber band, in window coordinates; x0 below 0: none.
	void BeginRubberBand(float x, float y);
	void UpdateRubberBand(float x, float y);
	void EndRubberBand();
	const float* RubberBand() const { return fRubberBand; }
	// Draws the element (or its host) into the window at once.
	void RedrawNow(bool elementItself = false);
	// Each rect in one go, composited one by one and copied to the screen together.
	void RedrawRectsNow(const std::vector<PRect>& rects);

	// The press handlers of the edit modes.
	void LanePhraseMouseDown(const UIMouseEvent& event);
	bool FindLineEndpointAt(PPoint point, PlacedPhrase** placement, int32* pointIndex);
	bool TrackRubberBand(PPoint point, PhraseBandSelectFunction select);
	void SelectPhrasesInRect(float x0, float y0, float x1, float y1);
	void LaneNoteMouseDown(const UIMouseEvent& event);
	void EditorNoteMouseDown(const UIMouseEvent& event);
	void LaneNoteMenu(const UIMouseEvent& event);
	void EditorNoteMenu(const UIMouseEvent& event);
	// Draws a note (or six chord notes) at the song tick into the focus phrase or a new one.
	void DrawNotes(int32 tick, int16 note, bool singleRow, bool select, bool chord,
		bool resizeAfter, PPoint point);
	void RhythmMouseDown(const UIMouseEvent& event);
	void RhythmRightMouseDown(const UIMouseEvent& event);
	void EnvelopeMouseDown(const UIMouseEvent& event);
	void EnvelopeMenu(const UIMouseEvent& event);

	// Coordinates, in window pixels. The grid's left edge: the frame's left, plus the keyboard
	// width with the keyboard strip (not in single-row view), plus the indent.
	float GridLeft() const;
	float TickToX(int32 tick) const;
	// The tick under x, snapped (down or to the nearest step) when snap is above 0; startTick
	// left of the grid, endTick - snap at or beyond its end.
	int32 XToSnappedTick(float x, int32 snap, bool down) const;
	// The bottom edge of note's row.
	float NoteToY(float note) const;
	// -1 with clip for a y outside the grid.
	int32 YToNote(float y, bool clip) const;
	float YToNoteF(float y, bool clip) const;
	int32 YToNoteWith(float y, bool clip, int32 bottomNote, float rowHeight, int32 offset) const;

	// Sizes and zoom
	// Limited to 1 .. 1024 and to the largest beat width.
	void SetBeatWidth(int32 width);
	int32 BeatWidth() const { return fBeatWidth; }
	// The beat width that fits the time range into width.
	void SetWidth(float width);
	void SetHeight(float height);
	// Rounds the row height down to a whole pixel (or to 0.5, 0.25, 0.2 below 1), limits it
	// and chooses the shown rows.
	void SetZoom(float rowHeight);
	float Zoom() const { return fRowHeight; }
	int16 BottomNote() const { return fBottomNote; }
	int16 TopNote() const { return fTopNote; }
	int16 ContentBottomNote() const { return fContentBottomNote; }
	int16 ContentTopNote() const { return fContentTopNote; }
	int32 YOffset() const { return fYOffset; }
	float Inset() const { return fInset; }
	float KeyboardWidth() const { return fKeyboardWidth; }
	// The user's zoom steps (positive: rows grow) and scrolling by rows or pixels.
	void ZoomSteps(int32 steps);
	void ScrollNotes(int32 rows);
	void ScrollPixels(float dy);
	// The zoom and the first shown note back to automatic: found again at the next draw.
	void ResetVerticalScroll();
	// The shown note range follows the keys of the phrases in the time range.
	void UpdateNoteRange();
	int32 SnapTicks() const;
	int32 GridTicks() const;

	// What the last Draw measured.
	float ContentWidth() const { return fContentWidth; }
	float ContentHeight() const { return fContentHeight; }
	float KeyboardDrawnWidth() const { return fKeyboardDrawnWidth; }

	// The description written into a note: its kind (Ch(2), III, Bass, C4, ...) and offset.
	// Leaves text as it is for a note without a kind.
	static void DescribeNote(const PhraseEvent& note, char* text, size_t size);

	// Drawing pieces, also used by the hit tests and the song view.
	void NoteRect(PlacedPhrase* placement, const PhraseEvent& note, float* left, float* top,
		float* right, float* bottom) const;
	PRect PhraseRect(PlacedPhrase* placement) const;
	uint32 PhraseColour(PlacedPhrase* placement) const;
	uint32 NoteColour(uint32 base, PlacedPhrase* placement, const PhraseEvent& note,
		uint32* outline) const;
	void DrawPhrase(PBitmap* target, PlacedPhrase* placement);
	void DrawKeyboardAndNames(PBitmap* target, float x, float top, float maximumWidth);
	void DrawEnvelope(PBitmap* target, const Modificator* envelope);
	// fraction, when given, gets what the floor of y removed.
	void EnvelopePointToXY(int32 tick, float value, float* x, float* y, float* fraction) const;

	// The overlap analysis of the tracks' notes (lane bytes of each note).
	void BuildOverlapGroups();
	// reach holds, for each track, the latest end of its placements up to each index. False
	// when the placement overlaps no other.
	bool CollectOverlaps(PList* groups, PlacedPhrase* placement,
		const std::vector<std::vector<int32>>& reach);
	void AssignOverlapLanes(PList* groups);
	void MergeOverlapGroups(OverlapGroup* from, OverlapGroup* into, PList* groups);

private:
	// The cursor over a resize handle or a note's end, the song read under its lock.
	void _ShowHoverCursor(PPoint point, const PMessage* dragMessage);
	// The text objects of the three row-height tiers, shared by note texts and key names.
	enum TextTier {
		kTierNone = -1,
		kTierLarge = 0,
		kTierMedium = 1,
		kTierSmall = 2,
		kTierCount = 3,
	};

	int32 _MarkSet() const { return (fOptions & kPESecondMarks) != 0 ? 1 : 0; }
	bool _IsSingleRow() const { return (fOptions & kPESingleRow) != 0; }
	float _KeyboardShift() const;
	float _Indent() const { return (fOptions & kPEIndent) != 0 ? kIndentWidth : 0.0f; }
	int32 _BeatsShown() const;
	static TextTier _TierFor(float rowHeight);
	// The tier's text object, made with the note drawing's or the keyboard's font when missing.
	PText2* _TierText(TextTier tier, bool forKeyboard);
	PText2* _NameLabel();
	void _PhraseLabel(PlacedPhrase* placement, Track* track, char* label, size_t size) const;

	// Draw's layers
	void _FitToFrame(PRect frame);
	void _ShadeRows(PBitmap* target, PRect frame, float left);
	void _ShadeOverlays(PBitmap* target, PRect frame, float left, const PList& overlays,
		bool chords);
	void _DrawWhiteKeySeparators(PBitmap* target, PRect frame, float left);
	void _DrawGridLines(PBitmap* target, PRect frame, float left);
	void _DrawPhrases(PBitmap* target);
	void _DrawEditedEnvelope(PBitmap* target);
	void _DrawBorder(PBitmap* target, PRect frame);
	Modificator* _BackgroundEnvelope() const;

	// Editing helpers
	bool _UsesEditCopy() const;
	// The copy whose notes selection marks: the edit copy in modes 2 and 4, else the source.
	Phrase* _SelectionCopy(PlacedPhrase* placement) const;
	// The note-selection message the press handlers build: to the song editor with "editor"
	// (lanes), else to the target window.
	void _SendNoteSelection(PlacedPhrase* placement, int32 index, bool withEditor);
	void _SendEditorNoteIndex(int32 index);
	void _RecordNoteEdit(int32 kind);
	void _PostToSongEditor(uint32 what);
	// The steps of LanePhraseMouseDown (PhraseEditorLanePhrases.cpp). _PressLineEndpoint is
	// false when the press is on no line's end point, _DrawLinePhrase when it drew no line, and
	// _PressChordTone when the press ended with a chord tone taken out.
	bool _PressLineEndpoint(PPoint point);
	void _PressMagnet(PlacedPhrase* placement, PPoint point, UIMouseButton buttons);
	void _PressPhrase(PlacedPhrase* placement, PPoint point, UIModifier live);
	void _PressEmptyLane(PPoint point, uint32 clicks, bool shiftCtrl, UIModifier live);
	bool _DrawLinePhrase(PPoint point);
	bool _PressChordTone(PPoint point, uint32 clicks, UIModifier live);
	void _RefreshPanel();
	bool _NormalizeCopies(bool source);
	bool _NormalizeOwnList(bool source);
	bool _NormalizeTrackPhrase(PlacedPhrase* placement, bool source);
	// Ticks of a pointer movement from startX, at the beat width.
	int32 _TrackedTick(float x, float startX) const;
	// The steps of DragMoveNotes (PhraseEditorDrags.cpp): a step moves the notes to the
	// pointer, and sets the move's end when a note found no chord or scale.
	void _BeginNoteMove(PhraseNoteMove* move, PPoint press, bool inPhraseEditor);
	void _MoveNotesTo(PhraseNoteMove* move, PPoint point);
	void _PreviewMovedNotes(const PhraseNoteMove& move, int32 minStart);
	void _RedrawMovedNotes(PhraseNoteMove* move);
	void _FinishNoteMove(const PhraseNoteMove& move);
	// The note of the edit copy sounds key from now on; false where a lane has no chord (or,
	// moving, no scale) in force at the note.
	bool _WriteNoteForKey(PlacedPhrase* placement, int32 index, int32 key, bool move);
	int32 _SoundingKey(PlacedPhrase* placement, int32 index);
	// Takes the edited notes of the placements into their sources and renders their tracks.
	void _CommitPhrases(const PList& placements, bool keepPosition);
	bool _PreviewAllowed(int32 bit) const;
	void _PreviewNoteOf(PlacedPhrase* placement, const PhraseEvent& note, int32 startTicks,
		int32 stop);
	// Waits for a horizontal movement, then draws the band until release, selecting after each
	// change; false when no band was drawn.
	bool _DragBand(PPoint press, bool anchorAtPress, PhraseBandSelectFunction select);
	bool _TrackNoteBand(PPoint press);
	static void _SelectNotesInBandOf(PhraseEditorElement* element, float x0, float y0, float x1,
		float y1);
	// stopped: whether the band has stopped the sounding notes for its first preview yet.
	void _SelectNotesInBand(bool* stopped);
	Composition* _OpenComposition() const;
	// The structure unit and its chord in force at the point, and the index of the pressed
	// note among the chord's tones; with toneOnly only where the overlay marks a chord tone.
	bool _ChordToneAt(PPoint point, bool toneOnly, StructureUnit** unit, Chord** chord,
		int32* index, int32* note);
	void _ApplyChordNotes(Chord* target, bool octave, int32 count, const int16* notes);
	void _ChordChangedInSong();
	bool _RemoveChordTone(Chord* chord, int32 index);
	void _AddChordTone(Chord* chord, const Scale* scale, int32 note);
	void _FinishChordEdit();
	int32 _DivideOrJoin(PlacedPhrase* placement, int32 index, PPoint point);
	// A press's selection of a note: toggled (then published), or alone; sounded when selected.
	void _ToggleNote(PlacedPhrase* placement, int32 index);
	void _SelectOnly(PlacedPhrase* placement, int32 index);
	int16 _FirstTrackNote() const;
	bool _IsShownPhrase(const PlacedPhrase* placement) const;
	void _DrawEditorNotes(PPoint point, bool chord);
	void _RhythmEdited(PlacedPhrase* placement);
	void _SoundRhythmEvent(PlacedPhrase* placement, const PhraseEvent& event);
	void _RaiseRhythmAccent(PlacedPhrase* placement, int32 index);
	Modificator* _EditedEnvelope() const;
	void _RenderEnvelopeChange();
	void _DragEnvelopePoint(int32 index, PPoint press);

	// DrawPhrase's pieces
	bool _IsHighlighted(PlacedPhrase* placement, const PhraseEvent& note) const;
	void _DrawPhraseBox(PBitmap* target, PlacedPhrase* placement, Track* track, bool* done);
	// Whether the placement's box lies left or right of the bounds, told without looking at
	// its notes (PhraseRect's width); false when only PhraseRect can tell.
	bool _BoxBesides(PlacedPhrase* placement, const PRect& bounds) const;
	void _DrawNoteBody(PBitmap* target, PlacedPhrase* placement, const PhraseEvent& note,
		uint32 base, bool greyed, bool firstPass, int32 lanes);
	void _DrawShadedBox(PBitmap* target, PRect box, uint32 fill, uint32 outline);
	void _DrawNoteText(PBitmap* target, const PhraseEvent& note, PRect box);
	void _DrawLineHandles(PBitmap* target, PlacedPhrase* placement);
	void _DrawAudioOverview(PBitmap* target, PlacedPhrase* placement, Track* track);

	uint8 fPressHandled;
	uint8 fResizeRequested;
	uint8 fChordEdited;
	std::unique_ptr<PMessage> fNotifyMessage;
	uint32 fOptions;
	// The box pass's own option bits (kPEBoxPass, kPEPhraseBoxes) while Draw runs: the options
	// stay as they are for the window thread's hit tests meanwhile.
	uint32 fDrawPass;
	int32 fEditMode;
	uint8 fShowParameters;
	uint8 fShowEnvelope;
	int32 fColorNotes;
	int32 fAutoExtendPhrase;
	int32 fShowPhraseNames;
	int32 fShowAllKeyboardNotes;
	int32 fNoteRangeMargin;
	PList fPhrases;
	PList fTracks;
	Chord fChord;
	Scale fScale;
	int32 fStartTick;
	int32 fEndTick;
	int16 fTopNote;
	int16 fBottomNote;
	int16 fContentTopNote;
	int16 fContentBottomNote;
	int32 fYOffset;
	int16 fMinRows;
	int32 fMaxRowHeight;
	float fRowHeight;
	int16 fScrolledBottomNote;
	float fRequestedRowHeight;
	int32 fMaxBeatWidth;
	bool fRunsOn = false;
	int32 fBeatWidth;
	float fWidth;
	float fHeight;
	float fKeyboardWidth;
	PColor fPhraseColor;
	PColor fGeneratedNoteColor;
	std::unique_ptr<PText2> fTierTexts[kTierCount];
	std::unique_ptr<PText2> fNameText;
	// Every phrase box draws its label twice (box pass and note pass): the images keep them.
	NameLabelImages fNameImages;
	UIWindow* fTargetWindow;
	UIElement* fHostElement;
	float fInset;
	PRect fFittedFrame;
	uint8 fModalDragActive;
	float fRubberBand[4];
	uint32 fNoteSelectionWhat;
	int32 fSnapTicks;
	int32 fGridTicks;
	Modificator* fRhythmModificator;
	uint32 fRhythmChangedWhat;
	PMessageCallback fRhythmChangedCallback;
	void* fRhythmChangedCookie;
	PlacedPhrase* fFocusPhrase;
	PlacedPhrase* fSavedFocusPhrase;
	Track* fArmedTrack;
	uint8 fHoverCursorSet;
	PList fChordOverlays;
	PList fScaleOverlays;
	int32 fShadeScaleNotes;
	int32 fShadeChordNotes;
	int32 fOverlapLaneMode;
	uint8 fOverlapLanesDirty[2];
	// The keys UpdateNoteRange found in each track's edit copies over the time range, kept
	// while the track's serials say that they still hold.
	struct EditKeyRange {
		uint64 content = 0;
		uint64 edits = 0;
		int32 from = 0;
		int32 to = 0;
		int16 lowest = 0;
		int16 highest = 0;
	};
	std::vector<EditKeyRange> fEditKeyRanges;
	float fContentWidth;
	float fContentHeight;
	float fKeyboardDrawnWidth;
	PhraseLaneHost* fLaneHost = nullptr;
	PhraseEditorPanelRefresh fPanelRefresh = nullptr;
	void* fPanelRefreshCookie = nullptr;
	// The tracker of the modal loop that runs, null outside one.
	MouseTracker* fTracker = nullptr;
	// The columns of the note drag step being repainted, null outside its repaints.
	NoteColumns* fStepColumns = nullptr;
	// RedrawRectsNow's rects inside the frame, kept for the next call.
	std::vector<PRect> fRedrawnRects;
	bool fBandSounded = false;

	// The gradient rows of the last note bodies drawn, by fill and height, replaced in turn.
	static constexpr int32 kShadeRows = 64;
	static constexpr int32 kShadeEntries = 8;
	struct ShadeRows {
		uint32 fill = 0;
		int32 height = 0;
		uint32 rows[kShadeRows] = {};
	} fShades[kShadeEntries];
	int32 fNextShade = 0;
};
