// Dragging the selected phrases with the mouse: along the time grid and across keys within a
// lane, into another track lane or the group track (as new placements made from snapshots taken
// at the press), and over no lane as a dashed outline while the phrases wait where they were.
// Alt copies, Shift and Alt leave ghost copies, Ctrl keeps the time.
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/PlacementMoveDrag.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Track.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "LaneSelection.h"

namespace {

// Beyond a phrase's box its magnet icon and the overlap of its notes' outlines.
constexpr float kRepaintMargin = 24;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

int32 Setting(const char* key, int32 fallback)
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->IntSetting(key, fallback) : fallback;
}

// Where a lane's keys stand: its range, row height and scroll.
struct KeyRows {
	int16 bottom;
	int16 top;
	float rowHeight;
	int32 yOffset;

	bool operator==(const KeyRows&) const = default;
};

KeyRows KeyRowsOf(const PhraseEditorElement& editor)
{
	return KeyRows{editor.BottomNote(), editor.TopNote(), editor.Zoom(), editor.YOffset()};
}

using Moved = PlacementMoveDrag::Moved;

// The selected placements an editor shows, repeat and ghost copies with them.
std::vector<PlacedPhrase*> SelectionOf(PhraseEditorElement* editor)
{
	std::vector<PlacedPhrase*> selection;
	PList list;
	editor->CollectSelectedPhrases(&list, true, true);
	selection.reserve((size_t)list.CountItems());
	for (int32 i = 0; i < list.CountItems(); i++)
		selection.push_back(static_cast<PlacedPhrase*>(list.ItemAt(i)));
	return selection;
}

// The tracks an editor shows.
std::vector<const Track*> TracksOf(const PhraseEditorElement& editor)
{
	std::vector<const Track*> tracks;
	tracks.reserve((size_t)editor.CountTracks());
	for (int32 t = 0; t < editor.CountTracks(); t++)
		tracks.push_back(editor.TrackAt(t));
	return tracks;
}

// Whether the phrases of a drag may go into a lane: audio phrases only into audio tracks, the
// others into the group track and every track that is not an audio one.
bool AcceptsDrag(const SongViewLane& candidate, bool audio)
{
	if (candidate.editor == nullptr
		|| (candidate.kind != kLaneTrack && candidate.kind != kLaneGroupTrack))
		return false;
	if (audio)
		return candidate.kind == kLaneTrack && candidate.track != nullptr
			&& candidate.track->Kind() == kTrackKindAudio;
	return candidate.kind == kLaneGroupTrack
		|| (candidate.track != nullptr && candidate.track->Kind() != kTrackKindAudio);
}

// The phrases of the drag as the editor shows them, window coordinates.
PRect SpanOf(const std::vector<Moved>& selection, PhraseEditorElement* shownIn)
{
	PRect span;
	for (const Moved& moved : selection) {
		if (shownIn == nullptr)
			return PRect();
		const PRect box = shownIn->PhraseRect(moved.placement);
		span = span.IsValid() ? (span | box) : box;
	}
	return span;
}

}  // namespace

// What a drag of phrases knows from the press to the release.
struct SongViewPhraseDrag {
	explicit SongViewPhraseDrag(PlacementMoveDrag& songMove) : move(songMove) {}

	// The edit of the song, with the placements it moves.
	PlacementMoveDrag& move;
	UIWindow* window = nullptr;
	bool copy = false;
	bool ghost = false;
	bool timeFixed = false;
	PRect frame;
	PPoint press;
	int32 laneIndex = -1;
	int32 pressLength = 0;
	// The press lane's editor; a copying drag builds the lanes again before it moves.
	PhraseEditorElement* editor = nullptr;
	int32 snap = 0;
	int32 moveMode = 0;
	int32 referenceKey = 0;
	int32 referenceTick = 0;
	int32 lastKey = 0;
	int32 lastTick = 0;
	int32 bottomNote = 0;
	float rowHeight = 0;
	int32 yOffset = 0;
	bool vertical = false;
	LaneSelection* outline = nullptr;
	PPoint grabOffset;
	// The lane the pointer is in, null over no lane.
	PhraseEditorElement* current = nullptr;
	SongViewLane* currentLane = nullptr;
	int32 currentIndex = -1;
	PPoint previous;
	bool outside = false;
};

void SongView::DragPhrases(SongViewLane* pressLane, PPoint local)
{
	if (pressLane == nullptr || pressLane->editor == nullptr)
		return;
	PlacementMoveDrag move(Window());
	if (move.Song() == nullptr)
		return;
	MouseTracker tracker(Window());
	SongViewPhraseDrag drag(move);
	if (!_BeginPhraseDrag(&drag, pressLane, local, tracker.ModifierKeys()))
		return;
	if (drag.copy && !_LeaveCopiesBehind(&drag))
		return;
	_BeginDragOutline(&drag);
	PPoint point = drag.press;
	while (tracker.Poll(&point)) {
		if (drag.current != nullptr && drag.current->Frame().Contains(point))
			_DragPhrasesWithinLane(&drag, point);
		else
			_DragPhrasesOutsideLane(&drag, point);
		tracker.Pause(MouseTracker::kDragPause);
	}
	_FinishPhraseDrag(&drag);
}

bool SongView::_BeginPhraseDrag(SongViewPhraseDrag* drag, SongViewLane* pressLane, PPoint local,
	UIModifier modifiers)
{
	drag->window = Window();
	drag->copy = UIHolds(modifiers, UIModifier::kAlt);
	drag->ghost = UIHolds(modifiers, UIModifier::kShift | UIModifier::kAlt);
	drag->timeFixed = UIHolds(modifiers, UIModifier::kControl);
	drag->frame = Frame();
	const PPoint scroll = ScrollOffset();
	drag->press = PPoint(local.x + drag->frame.left - RoundOffset(scroll.x),
		local.y + drag->frame.top - RoundOffset(scroll.y));
	drag->laneIndex = (int32)(pressLane - fLanes.get());
	drag->pressLength = pressLane->lengthTicks;
	PhraseEditorElement* editor = pressLane->editor;
	drag->editor = editor;
	drag->currentLane = pressLane;

	PlacedPhrase* hit = nullptr;
	if (!editor->FindHitAt(drag->press, &hit))
		return false;
	drag->snap = _SongSnap();
	drag->moveMode = Setting("move_mode", 0);
	const PlacedPhrase* grabbed =
		drag->move.Grab(hit, drag->timeFixed, drag->snap, Setting("transpose_mode", 2));
	SetTimeDisplay(grabbed->GetPosition(), true);

	drag->referenceKey = editor->YToNote(drag->press.y, true);
	drag->referenceTick = editor->XToSnappedTick(drag->press.x, drag->snap, false);
	drag->lastKey = drag->referenceKey;
	drag->lastTick = drag->referenceTick;
	drag->bottomNote = editor->BottomNote();
	drag->rowHeight = std::floor(editor->Zoom());
	drag->yOffset = editor->YOffset();
	drag->vertical = editor->Zoom() > 2.0f
		&& (pressLane->kind == kLaneGroupTrack
			|| (pressLane->track != nullptr && pressLane->track->Kind() == kTrackKindNone));
	(void)SetCursorShape(!drag->vertical ? UI_CURSOR_SIZE_WE
										 : (drag->timeFixed ? UI_CURSOR_SIZE_NS : UI_CURSOR_HAND));

	drag->move.SetSelection(SelectionOf(editor));
	drag->move.TakeSnapshots(drag->referenceTick);
	return true;
}

bool SongView::_LeaveCopiesBehind(SongViewPhraseDrag* drag)
{
	drag->move.LeaveCopiesBehind(drag->ghost);
	Rebuild();
	drag->currentLane = LaneRecordAt(drag->laneIndex);
	drag->editor = drag->currentLane != nullptr ? drag->currentLane->editor : nullptr;
	return drag->editor != nullptr;
}

void SongView::_BeginDragOutline(SongViewPhraseDrag* drag)
{
	fDragOutline = std::make_unique<LaneSelection>();
	drag->outline = fDragOutline.get();
	const PRect grabbedRect = drag->editor->PhraseRect(drag->move.Grabbed());
	drag->outline->BeginMove(grabbedRect.left, grabbedRect.top, grabbedRect.right,
		grabbedRect.bottom, drag->press.x, drag->press.y);
	drag->grabOffset = PPoint(drag->press.x - grabbedRect.left, drag->press.y - grabbedRect.top);
	drag->current = drag->editor;
	drag->currentIndex = drag->laneIndex;
	drag->previous = drag->press;
}

void SongView::_DragPhrasesWithinLane(SongViewPhraseDrag* drag, PPoint point)
{
	PhraseEditorElement* current = drag->current;
	const int32 key =
		current->YToNoteWith(point.y, true, drag->bottomNote, drag->rowHeight, drag->yOffset);
	const int32 tick =
		drag->timeFixed ? drag->referenceTick : current->XToSnappedTick(point.x, drag->snap, false);
	if ((key == drag->lastKey && tick == drag->lastTick) || point == drag->previous)
		return;
	drag->previous = point;
	const PRect before = SpanOf(drag->move.Selection(), current);
	const KeyRows rowsBefore = KeyRowsOf(*current);
	const bool transpose =
		key != drag->lastKey && drag->vertical && key >= 0 && drag->referenceKey >= 0;
	if (drag->moveMode == 0)
		drag->move.Shift(tick - drag->referenceTick, key - drag->referenceKey, transpose);
	else {
		// Placed again at the pointer's tick, into the pointer's track lane or each back into
		// its own track.
		drag->move.TakeOutSelection();
		(void)current->DeselectAllPhrases(nullptr);
		drag->move.PlaceTakenOut(tick, key - drag->referenceKey, transpose,
			drag->currentLane->kind == kLaneTrack, drag->currentLane->track);
		drag->move.SetSelection(SelectionOf(current));
	}
	drag->move.TellPlayer();
	const PRect rows = _DirtyLaneRows();
	MarkDirtyLaneEditors(current->StartTick());
	Update(false);
	// An update that had to build the lanes again made new editors.
	drag->currentLane = LaneRecordAt(drag->currentIndex);
	drag->current = drag->currentLane != nullptr ? drag->currentLane->editor : nullptr;
	// What is drawn again: where the phrases were and are now, over the rows of the changed
	// lanes; the whole lane when its keys moved (its keyboard and every note stand elsewhere);
	// the whole view when a lane was built anew.
	PRect repaint = rows.IsValid() ? rows : Frame();
	const PRect after = SpanOf(drag->move.Selection(), drag->current);
	if (drag->current == drag->editor && before.IsValid() && after.IsValid()
		&& KeyRowsOf(*drag->current) == rowsBefore) {
		const PRect span = before | after;
		repaint.left = std::max(repaint.left, span.left - kRepaintMargin);
		repaint.right = std::min(repaint.right, span.right + kRepaintMargin);
	}
	_RepaintNow(repaint);
	if (const PlacedPhrase* grabbed = drag->move.Grabbed())
		SetTimeDisplay(grabbed->GetPosition(), true);
	drag->lastKey = key;
	drag->lastTick = tick;
}

void SongView::_DragPhrasesOutsideLane(SongViewPhraseDrag* drag, PPoint point)
{
	// Leaving a lane puts the phrases back where they were.
	if (drag->current != nullptr)
		drag->move.PutBack();
	SongViewLane* entered = nullptr;
	int32 enteredIndex = -1;
	for (int32 i = 0; i < fLaneCount && entered == nullptr; i++) {
		if (AcceptsDrag(fLanes[i], drag->move.GrabbedAudio())
			&& fLanes[i].editor->Frame().Contains(point)) {
			entered = &fLanes[i];
			enteredIndex = i;
		}
	}
	if (drag->vertical) {
		drag->vertical = false;
		(void)SetCursorShape(UI_CURSOR_SIZE_WE);
	}
	if (entered == nullptr && drag->outside && drag->window != nullptr)
		_MoveDragOutline(drag, point);
	else if (entered == nullptr && !drag->outside)
		_ShowDragOutline(drag);
	else if (entered != nullptr)
		_EnterLaneWithPhrases(drag, *entered, enteredIndex, point);
	drag->currentLane = entered != nullptr ? LaneRecordAt(drag->currentIndex) : nullptr;
	drag->current = drag->currentLane != nullptr ? drag->currentLane->editor : nullptr;
	drag->outside = entered == nullptr;
}

void SongView::_MoveDragOutline(SongViewPhraseDrag* drag, PPoint point)
{
	UIWindow* window = drag->window;
	PBitmap* back = window->BackView();
	if (back == nullptr || !window->LockHierarchy())
		return;
	const PRect frame = drag->frame;
	LaneSelection* outline = drag->outline;
	outline->Erase(back);
	outline->AdvanceDashPhase();
	PPoint at = point;
	const int32 x0 = (int32)(point.x - drag->grabOffset.x - frame.left) - fHeaderWidth;
	const int32 tick = PixelsToTicks(x0);
	if (tick >= 0 && tick < drag->pressLength)
		at.x = frame.left + (float)(kLaneIndent + fHeaderWidth)
			+ (float)TicksToPixels(SnapTickNearest(tick, drag->snap)) + drag->grabOffset.x;
	outline->MoveTo(at.x, at.y);
	SetTimeDisplay(-1, true);
	outline->Draw(back);
	window->UnlockHierarchy();
	window->InvalidateRect(frame, UIInvalidate::kCopyOnly, this);
}

void SongView::_ShowDragOutline(SongViewPhraseDrag* drag)
{
	UIWindow* window = drag->window;
	Update();
	_RepaintNow();
	drag->outline->SetVisible(true);
	if (window != nullptr && window->BackView() != nullptr && window->LockHierarchy()) {
		drag->outline->Draw(window->BackView());
		window->UnlockHierarchy();
		window->InvalidateRect(drag->frame, UIInvalidate::kCopyOnly, this);
	}
}

void SongView::_EnterLaneWithPhrases(SongViewPhraseDrag* drag, const SongViewLane& entered,
	int32 enteredIndex, PPoint point)
{
	PhraseEditorElement* target = entered.editor;
	drag->bottomNote = target->BottomNote();
	drag->rowHeight = std::floor(target->Zoom());
	const int32 key =
		target->YToNoteWith(point.y, true, drag->bottomNote, drag->rowHeight, drag->yOffset);
	const int32 tick = target->XToSnappedTick(point.x, drag->snap, false);
	// The moved placements go; new ones are made from the snapshots in the entered lane, at the
	// pointer's tick: in its track, or for the group track each in its own track if the lane
	// shows that one.
	drag->move.DropSelection();
	(void)target->DeselectAllPhrases(nullptr);
	drag->move.PlaceSnapshots(tick, entered.kind == kLaneTrack, entered.track, TracksOf(*target));
	drag->referenceTick = drag->lastTick = tick;
	drag->referenceKey = drag->lastKey = key;
	drag->move.SetSelection(SelectionOf(target));
	// Where they now are is where a later leave puts them back.
	drag->move.RestartFromHere();
	drag->move.TellPlayer();
	target->MarkForRebuild();
	drag->currentIndex = enteredIndex;
	Update();
	_RepaintNow();
}

void SongView::_FinishPhraseDrag(SongViewPhraseDrag* drag)
{
	ChangeNotice notice(_EditorContext(), false);
	PlacementMoveDrag& move = drag->move;
	if (drag->outside && drag->copy) {
		// Let go over no lane, a copying drag takes back what it moved: the copies it left
		// stay where the phrases were.
		move.TakeBack();
		Rebuild();
	}
	move.PreviewLetGo();
	(void)RestoreCursor();
	SetTimeDisplay(-1, true);
	move.Finish();
}

PRect SongView::_DirtyLaneRows() const
{
	const PRect frame = Frame();
	const float oy = frame.top - std::floor(ScrollOffset().y + 0.499f);
	PRect rows;
	for (int32 i = 0; i < fLaneCount; i++) {
		const SongViewLane& lane = fLanes[i];
		if (lane.editor == nullptr)
			continue;
		bool dirty = false;
		for (int32 t = 0; t < lane.editor->CountTracks() && !dirty; t++)
			dirty = lane.editor->TrackAt(t)->IsDirty();
		if (!dirty)
			continue;
		const PRect row(frame.left, oy + (float)lane.y, frame.right,
			oy + (float)(lane.y + lane.height));
		rows = rows.IsValid() ? (rows | row) : row;
	}
	return rows.IsValid() ? (rows & frame) : rows;
}

void SongView::MarkDirtyLaneEditors(int32 start)
{
	for (int32 i = 0; i < fLaneEditors.CountItems(); i++) {
		PhraseEditorElement* editor = LaneEditorAt(i);
		if (editor->StartTick() != start)
			continue;
		for (int32 t = 0; t < editor->CountTracks(); t++) {
			if (editor->TrackAt(t)->IsDirty()) {
				editor->MarkForRebuild();
				break;
			}
		}
	}
}
