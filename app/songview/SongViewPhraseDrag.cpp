// Dragging the selected phrases with the mouse: along the time grid and across keys within a
// lane, into another track lane or the group track (as new placements made from snapshots taken
// at the press), and over no lane as a dashed outline while the phrases wait where they were.
// Alt copies, Shift and Alt leave ghost copies, Ctrl keeps the time.
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/controls/EditorServices.h"
#include "app/controls/MouseTracking.h"
#include "app/controls/SongEdit.h"
#include "app/controls/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "LaneSelection.h"

namespace {

constexpr int32 kPreviewMoved = 8;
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

Track* TrackOf(PlacedPhrase* placement)
{
	return static_cast<Track*>(placement->GetTrack());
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

// A placement the drag moves, with where it was at the press.
struct Moved {
	PlacedPhrase* placement;
	int32 dragStart;
	int32 transposeStart;
};

// A copy of a selected placement taken at the press: its position relative to the press tick,
// the placement it was taken from, and the snapshot it is a ghost of (-1 for none).
struct Snapshot {
	std::unique_ptr<PlacedPhrase> copy;
	PlacedPhrase* source = nullptr;
	Track* track = nullptr;
	int32 ghostOf = -1;
};

// The placements of the selection that are not repeat copies, seen before any of them is
// removed: removing an original takes its repeat copies with it.
std::vector<Moved> Originals(const std::vector<Moved>& selection)
{
	std::vector<Moved> originals;
	for (const Moved& moved : selection) {
		if (moved.placement->RepeatSource() == nullptr)
			originals.push_back(moved);
	}
	return originals;
}

void PlaceOn(Track* track, PlacedPhrase* placement, int32 tick)
{
	PAutoLocker locker(track->Locker());
	if (track->AddPhrase(placement, tick) == 0)
		delete placement;
}

void RemoveFrom(PlacedPhrase* placement, bool deletePlacement)
{
	Track* track = TrackOf(placement);
	if (track == nullptr)
		return;
	PAutoLocker locker(track->Locker());
	(void)track->RemovePhrase(placement, deletePlacement, true);
}

void MovePlacement(const Moved& moved, int32 position)
{
	Track* track = TrackOf(moved.placement);
	PAutoLocker locker(track != nullptr ? track->Locker() : nullptr);
	moved.placement->SetPosition(std::clamp(position, 0, kMaxPlacementTicks));
	if (track != nullptr) {
		track->RequestSortAndValidate(true);
		track->Invalidate(0, kTrackRangeEnd);
	}
}

// The selected placements an editor shows, each with where it is now.
std::vector<Moved> SelectionOf(PhraseEditorElement* editor)
{
	std::vector<Moved> selection;
	PList list;
	editor->CollectSelectedPhrases(&list, true, true);
	for (int32 i = 0; i < list.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(list.ItemAt(i));
		selection.push_back({placement, placement->GetPosition(), placement->GetTranspose()});
	}
	return selection;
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
	explicit SongViewPhraseDrag(SongEdit& songEdit) : edit(songEdit) {}

	SongEdit& edit;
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
	PlacedPhrase* grabbed = nullptr;
	bool grabbedAudio = false;
	int32 snap = 0;
	int32 moveMode = 0;
	int32 transposeMode = 0;
	int32 referenceKey = 0;
	int32 referenceTick = 0;
	int32 lastKey = 0;
	int32 lastTick = 0;
	int32 bottomNote = 0;
	float rowHeight = 0;
	int32 yOffset = 0;
	bool vertical = false;
	std::vector<Moved> selection;
	std::vector<Snapshot> snapshots;
	int32 grabbedIndex = -1;
	LaneSelection* outline = nullptr;
	PPoint grabOffset;
	// The lane the pointer is in, null over no lane.
	PhraseEditorElement* current = nullptr;
	SongViewLane* currentLane = nullptr;
	int32 currentIndex = -1;
	PPoint previous;
	bool outside = false;
};

namespace {

// Copies of the selected placements that are not repeat copies, relative to the press tick, for
// the lanes the drag may enter; a ghost in the selection stays the ghost of its original's copy.
std::vector<Snapshot> TakeSnapshots(const SongViewPhraseDrag& drag, int32* grabbedIndex)
{
	std::vector<Snapshot> snapshots;
	for (const Moved& moved : drag.selection) {
		PlacedPhrase* placement = moved.placement;
		if (placement->RepeatSource() != nullptr)
			continue;
		if (placement == drag.grabbed)
			*grabbedIndex = (int32)snapshots.size();
		Snapshot& snapshot =
			snapshots.emplace_back(Snapshot{std::make_unique<PlacedPhrase>(*placement), placement,
				TrackOf(placement), -1});
		snapshot.copy->SetPosition(placement->GetPosition() - drag.referenceTick);
		(void)snapshot.copy->SetLinkedOriginal(nullptr, kLinkGhost);
		if (PlacedPhrase* original = placement->GhostOriginal()) {
			// A ghost takes its original's phrase with its generators; with the original in the
			// drag it stays that one's ghost.
			snapshot.copy->SetPhrase(*original->GetPhrase());
			for (size_t i = 0; i + 1 < snapshots.size(); i++) {
				if (snapshots[i].source == original)
					snapshot.ghostOf = (int32)i;
			}
		}
	}
	// The analyzer loses the copies once they are in the vector and reports them as leaked.
	return snapshots;
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)

// A copying drag leaves a copy of each moved placement where it was. With ghost the moved ones
// become ghosts of what they leave behind (or stay ghosts of the same root); the ghosts of a
// moved placement that stay behind follow its copy.
void LeaveCopiesBehind(const std::vector<Moved>& selection, bool ghost)
{
	struct LeftBehind {
		PlacedPhrase* original;
		PlacedPhrase* copy;
	};
	std::vector<LeftBehind> left;
	for (const Moved& moved : selection) {
		PlacedPhrase* placement = moved.placement;
		Track* track = TrackOf(placement);
		if (placement->RepeatSource() != nullptr || track == nullptr)
			continue;
		PlacedPhrase* behind = new PlacedPhrase(*placement);
		behind->SetMark(0);
		PlacedPhrase* wasGhostOf = placement->GhostOriginal();
		if (ghost) {
			placement->ClearVariations();
			if (placement->GetLinkedOriginal() == nullptr)
				(void)placement->SetLinkedOriginal(behind, kLinkGhost);
			else {
				PlacedPhrase* root = wasGhostOf;
				while (root != nullptr && root->GhostOriginal() != nullptr)
					root = root->GhostOriginal();
				if (root != nullptr)
					(void)placement->SetLinkedOriginal(root, kLinkGhost);
			}
		}
		{
			PAutoLocker locker(track->Locker());
			if (track->AddPhrase(behind, moved.dragStart) == 0) {
				delete behind;
				continue;
			}
		}
		left.push_back({placement, behind});
		if (wasGhostOf != nullptr) {
			for (const LeftBehind& other : left) {
				if (other.original == wasGhostOf)
					(void)behind->SetLinkedOriginal(other.copy, kLinkGhost);
			}
		} else {
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				PlacedPhrase* other = track->PhraseAt(i);
				if (other != behind && other->GetMark() == 0 && other->GhostOriginal() == placement)
					(void)other->SetLinkedOriginal(behind, kLinkGhost);
			}
		}
	}
}

// Moves the selection by the pointer's ticks from the press (morphers keep their time), and
// transposes it by its keys.
void ShiftSelection(const SongViewPhraseDrag& drag, int32 tick, int32 key, bool transpose)
{
	for (const Moved& moved : drag.selection) {
		if ((moved.placement->GetPhrase()->Flags() & kPhraseMorpher) == 0)
			MovePlacement(moved,
				tick + SnapTickNearest(moved.dragStart, drag.snap) - drag.referenceTick);
		if (transpose)
			moved.placement->SetTranspose(key - drag.referenceKey + moved.transposeStart,
				drag.transposeMode);
	}
}

// The other move mode: takes the selection out and places it again at the pointer's tick, into
// the pointer's track lane or each back into its own track.
void PlaceSelectionAgain(SongViewPhraseDrag* drag, int32 tick, int32 key, bool transpose)
{
	const std::vector<Moved> placed = Originals(drag->selection);
	drag->selection.clear();
	for (const Moved& moved : placed)
		RemoveFrom(moved.placement, false);
	(void)drag->current->DeselectAllPhrases(nullptr);
	for (size_t i = 0; i < placed.size() && i < drag->snapshots.size(); i++) {
		PlacedPhrase* placement = placed[i].placement;
		Track* target = drag->currentLane->kind == kLaneTrack ? drag->currentLane->track
															  : drag->snapshots[i].track;
		if (target == nullptr) {
			delete placement;
			continue;
		}
		placement->SetMark(1);
		if (transpose)
			placement->SetTranspose(key - drag->referenceKey + placed[i].transposeStart,
				drag->transposeMode);
		PlaceOn(target, placement, tick + drag->snapshots[i].copy->GetPosition());
		target->InvalidateAll();
	}
	drag->selection = SelectionOf(drag->current);
}

// Drops the moved placements and makes new ones from the snapshots in the entered lane, at the
// pointer's tick: in its track, or for the group track each in its own track if the lane shows
// that one. The grabbed placement becomes the new one made from its snapshot.
void PlaceSnapshotsIn(SongViewPhraseDrag* drag, const SongViewLane& entered, int32 tick)
{
	PhraseEditorElement* target = entered.editor;
	for (const Moved& moved : Originals(drag->selection))
		RemoveFrom(moved.placement, true);
	drag->selection.clear();
	drag->grabbed = nullptr;
	(void)target->DeselectAllPhrases(nullptr);
	struct Made {
		PlacedPhrase* placement;
		Track* track;
	};
	std::vector<Made> made(drag->snapshots.size(), Made{nullptr, nullptr});
	for (size_t i = 0; i < drag->snapshots.size(); i++) {
		Snapshot& snapshot = drag->snapshots[i];
		Track* destination = entered.kind == kLaneTrack ? entered.track : snapshot.track;
		if (destination == nullptr
			|| (entered.kind == kLaneGroupTrack && !target->HasTrack(destination)))
			continue;
		PlacedPhrase* placement = new PlacedPhrase(*snapshot.copy);
		placement->SetMark(1);
		(void)placement->SetLinkedOriginal(nullptr, kLinkGhost);
		if (snapshot.ghostOf >= 0 && made[(size_t)snapshot.ghostOf].placement != nullptr
			&& made[(size_t)snapshot.ghostOf].track == destination)
			(void)placement->SetLinkedOriginal(made[(size_t)snapshot.ghostOf].placement,
				kLinkGhost);
		const int32 position = snapshot.copy->GetPosition() + tick;
		{
			PAutoLocker locker(destination->Locker());
			if (destination->AddPhrase(placement, std::max(0, position)) == 0) {
				delete placement;
				continue;
			}
		}
		made[i] = {placement, destination};
		if ((int32)i == drag->grabbedIndex)
			drag->grabbed = placement;
	}
}

// The grabbed phrase is heard where it was let go, when nothing plays and the settings ask for
// moved phrases to be heard.
void PreviewLetGo(const SongEdit& edit, PlacedPhrase* grabbed)
{
	EditorServices* services = Editor();
	AudioRenderer* engine = services != nullptr ? services->AudioEngine() : nullptr;
	RTSongRenderer* player = EditorSongPlayer();
	if (engine != nullptr && (player == nullptr || !player->IsPlaying()) && grabbed != nullptr
		&& grabbed->GetMark() != 0 && Setting("enablepreview", 1) != 0
		&& (Setting("phrasepreview", 255) & kPreviewMoved) != 0 && !grabbed->GetPhrase()->IsAudio()
		&& TrackOf(grabbed) != nullptr) {
		engine->StopCompositionNotes(edit.Song());
		engine->PreviewPhraseOnTrack(TrackOf(grabbed), grabbed, false);
	}
}

}  // namespace

void SongView::DragPhrases(SongViewLane* pressLane, PPoint local)
{
	if (pressLane == nullptr || pressLane->editor == nullptr)
		return;
	SongEdit edit(0, Window());
	if (!edit.IsOpen())
		return;
	MouseTracker tracker(Window());
	SongViewPhraseDrag drag(edit);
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

	PlacedPhrase* grabbed = nullptr;
	if (!editor->FindHitAt(drag->press, &grabbed))
		return false;
	while (grabbed->RepeatSource() != nullptr)
		grabbed = grabbed->RepeatSource();
	drag->grabbed = grabbed;
	drag->grabbedAudio = grabbed->GetPhrase()->IsAudio();
	if (grabbed->GetMark() == 0 && drag->timeFixed)
		grabbed->SetMark(1);
	SetTimeDisplay(grabbed->GetPosition(), true);

	drag->snap = _SongSnap();
	drag->moveMode = Setting("move_mode", 0);
	drag->transposeMode = Setting("transpose_mode", 2);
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

	drag->selection = SelectionOf(editor);
	drag->snapshots = TakeSnapshots(*drag, &drag->grabbedIndex);
	return true;
}

bool SongView::_LeaveCopiesBehind(SongViewPhraseDrag* drag)
{
	LeaveCopiesBehind(drag->selection, drag->ghost);
	drag->edit.TellPlayer();
	Rebuild();
	drag->currentLane = LaneRecordAt(drag->laneIndex);
	drag->editor = drag->currentLane != nullptr ? drag->currentLane->editor : nullptr;
	return drag->editor != nullptr;
}

void SongView::_BeginDragOutline(SongViewPhraseDrag* drag)
{
	fDragOutline = std::make_unique<LaneSelection>();
	drag->outline = fDragOutline.get();
	const PRect grabbedRect = drag->editor->PhraseRect(drag->grabbed);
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
	const PRect before = SpanOf(drag->selection, current);
	const KeyRows rowsBefore = KeyRowsOf(*current);
	const bool transpose =
		key != drag->lastKey && drag->vertical && key >= 0 && drag->referenceKey >= 0;
	if (drag->moveMode == 0)
		ShiftSelection(*drag, tick, key, transpose);
	else
		PlaceSelectionAgain(drag, tick, key, transpose);
	drag->edit.TellPlayer();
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
	const PRect after = SpanOf(drag->selection, drag->current);
	if (drag->current == drag->editor && before.IsValid() && after.IsValid()
		&& KeyRowsOf(*drag->current) == rowsBefore) {
		const PRect span = before | after;
		repaint.left = std::max(repaint.left, span.left - kRepaintMargin);
		repaint.right = std::min(repaint.right, span.right + kRepaintMargin);
	}
	_RepaintNow(repaint);
	if (drag->grabbed != nullptr)
		SetTimeDisplay(drag->grabbed->GetPosition(), true);
	drag->lastKey = key;
	drag->lastTick = tick;
}

void SongView::_DragPhrasesOutsideLane(SongViewPhraseDrag* drag, PPoint point)
{
	if (drag->current != nullptr) {
		// Leaving a lane puts the phrases back where they were.
		for (const Moved& moved : drag->selection)
			MovePlacement(moved, moved.dragStart);
		drag->edit.TellPlayer();
	}
	SongViewLane* entered = nullptr;
	int32 enteredIndex = -1;
	for (int32 i = 0; i < fLaneCount && entered == nullptr; i++) {
		if (AcceptsDrag(fLanes[i], drag->grabbedAudio)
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
	PlaceSnapshotsIn(drag, entered, tick);
	drag->referenceTick = drag->lastTick = tick;
	drag->referenceKey = drag->lastKey = key;
	drag->selection = SelectionOf(target);
	// Where they now are is where a later leave puts them back.
	for (Moved& moved : drag->selection)
		moved.dragStart = moved.placement->GetPosition();
	drag->edit.TellPlayer();
	target->MarkForRebuild();
	drag->currentIndex = enteredIndex;
	Update();
	_RepaintNow();
}

void SongView::_FinishPhraseDrag(SongViewPhraseDrag* drag)
{
	SongEdit& edit = drag->edit;
	if (drag->outside && drag->copy) {
		// Let go over no lane, a copying drag takes back what it moved: the copies it left
		// stay where the phrases were.
		for (const Moved& moved : Originals(drag->selection))
			RemoveFrom(moved.placement, true);
		drag->selection.clear();
		drag->grabbed = nullptr;
		edit.TellPlayer();
		Rebuild();
	}
	PreviewLetGo(edit, drag->grabbed);
	(void)RestoreCursor();
	SetTimeDisplay(-1, true);
	edit.Record("Phrases moved");
	edit.End();
	_Publish(kTrackContentsChanged, nullptr, false);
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
