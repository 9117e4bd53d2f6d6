// The modal note drags: resizing and moving the selected notes, and moving one rhythm event in
// time. Each polls the pointer until the left button is released (or the window closes), applies
// every step to the phrases at once and tidies the phrases up at the end, however it ended.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "framework/PLocker.h"
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"

#include "NoteColumns.h"
#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {

constexpr int32 kMinimumNoteLength = 16;

// The selected notes a drag moves, with what it remembers of each from the press.
struct CollectedNotes {
	explicit CollectedNotes(PhraseEditorElement* element) :
		indexes(kMaxCollectedNotes),
		placements(kMaxCollectedNotes)
	{
		count =
			element->CollectSelectedNotes(indexes.data(), placements.data(), kMaxCollectedNotes);
		indexes.resize((size_t)count);
		placements.resize((size_t)count);
		for (int32 i = 0; i < count; i++) {
			if (!distinct.HasItem(placements[(size_t)i]))
				distinct.AddItem(placements[(size_t)i]);
		}
	}
	PhraseEvent* Note(int32 i) const
	{
		return placements[(size_t)i]->GetEditCopy()->GetEvent(indexes[(size_t)i]);
	}

	int32 count;
	std::vector<int32> indexes;
	std::vector<PlacedPhrase*> placements;
	PList distinct;
};

// Where a lane's notes are drawn, placement by placement, so that a step of a drag repaints only
// what it changed: the notes that moved, and those the regeneration of their placements moved.
struct DrawnNotes {
	struct Placed {
		PlacedPhrase* placement = nullptr;
		int32 position = 0;
		int32 length = 0;
		PRect box;
		std::vector<PRect> notes;
	};

	// Each step reuses the arrays of the step before last (the two sets are swapped).
	void Take(PhraseEditorElement* element)
	{
		size_t count = 0;
		ForEachShownPhrase(*element, [&](PlacedPhrase* placement, Track*) {
			if (count == fPlaced.size())
				fPlaced.emplace_back();
			Placed& placed = fPlaced[count++];
			placed.placement = placement;
			placed.position = placement->GetPosition();
			placed.length = placement->GetEffectiveLength();
			placed.box = element->PhraseRect(placement);
			const Phrase* shown = element->ShownCopyToRead(placement);
			placed.notes.clear();
			placed.notes.reserve((size_t)shown->CountEvents());
			for (int32 i = 0; i < shown->CountEvents(); i++) {
				float l, t, r, b;
				element->NoteRect(placement, shown->Events()[i], &l, &t, &r, &b);
				placed.notes.push_back(PRect(l, t, r, b));
			}
		});
		fPlaced.resize(count);
	}

	// What differs between before and now: false when the whole lane may have changed (a
	// placement moved or changed its number of notes); otherwise the pieces of the lane whose
	// drawing changed, overlapping as they may: each moved note where it was and where it is;
	// for a placement that changed its length its box between the two ends, its name label
	// along the top and the notes reaching past the nearer end (drawn lighter past it); and the
	// edge of a box that a note moved past the highest or lowest key. A note's drawing reaches
	// margin past its rect, a shown name label labelReach above and below its box's top.
	static bool Changed(const DrawnNotes& before, const DrawnNotes& now, float margin,
		float labelReach, std::vector<PRect>* damage)
	{
		if (before.fPlaced.size() != now.fPlaced.size())
			return false;
		damage->clear();
		auto add = [damage, margin](PRect rect) {
			rect.InsetBy(-margin, -margin);
			damage->push_back(rect);
		};
		for (size_t p = 0; p < now.fPlaced.size(); p++) {
			const Placed& a = before.fPlaced[p];
			const Placed& b = now.fPlaced[p];
			if (a.placement != b.placement || a.position != b.position
				|| a.notes.size() != b.notes.size())
				return false;
			const PRect boxes = a.box | b.box;
			if (a.length != b.length) {
				const float from = std::min(a.box.right, b.box.right);
				add(PRect(from, boxes.top, boxes.right, boxes.bottom));
				add(PRect(boxes.left, boxes.top - labelReach, boxes.right, boxes.top + labelReach));
				for (size_t i = 0; i < b.notes.size(); i++) {
					if (a.notes[i].right >= from || b.notes[i].right >= from) {
						add(a.notes[i]);
						add(b.notes[i]);
					}
				}
			}
			if (a.box.top != b.box.top) {
				add(PRect(boxes.left, std::min(a.box.top, b.box.top) - labelReach, boxes.right,
					std::max(a.box.top, b.box.top) + labelReach));
			}
			if (a.box.bottom != b.box.bottom) {
				add(PRect(boxes.left, std::min(a.box.bottom, b.box.bottom), boxes.right,
					std::max(a.box.bottom, b.box.bottom) + 1));
			}
			// Apart, a note moved to another row leaves the rows between alone.
			for (size_t i = 0; i < a.notes.size(); i++) {
				if (a.notes[i] != b.notes[i]) {
					add(a.notes[i]);
					add(b.notes[i]);
				}
			}
		}
		return true;
	}

	// How far a note's drawing reaches past its rect: the outline a pixel to the right, and in
	// a single row the accent mark 7 pixels to the left and one down.
	static constexpr float kNoteMargin = 1;
	static constexpr float kAccentMarkMargin = 8;
	// How far a phrase's name label reaches above and below its box's top.
	static constexpr float kLabelReach = 16;
	std::vector<Placed> fPlaced;
};

}  // namespace

int32 PhraseEditorElement::_TrackedTick(float x, float startX) const
{
	return (int32)std::trunc(std::trunc((x - startX) * 256.0f) / (float)std::max(fBeatWidth, 1));
}

void PhraseEditorElement::_CommitPhrases(const PList& placements, bool keepPosition)
{
	PList tracks;
	for (int32 i = 0; i < placements.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements.ItemAt(i));
		Track* track = TrackOfPlacement(placement);
		if (track == nullptr) {
			(void)placement->CommitEditedNotes(keepPosition);
			Chord chord(fChord);
			placement->ResolveNotes(0, placement->GetLength(), &chord, &fScale, false, true, true);
			continue;
		}
		{
			PAutoLocker locker(track->Locker());
			// The range before and after: the commit may move the placement.
			track->Invalidate(placement->GetPosition(),
				placement->GetPosition() + placement->GetEffectiveLength());
			(void)placement->CommitEditedNotes(keepPosition);
			track->Invalidate(placement->GetPosition(),
				placement->GetPosition() + placement->GetEffectiveLength());
		}
		if (!tracks.HasItem(track))
			tracks.AddItem(track);
	}
	// Each track renders once, however many of its phrases changed.
	for (int32 t = 0; t < tracks.CountItems(); t++)
		static_cast<Track*>(tracks.ItemAt(t))->GeneratePhrases(0, kTrackRangeEnd);
}

bool PhraseEditorElement::DragResizeNotes(PPoint press, bool)
{
	CollectedNotes notes(this);
	std::vector<int32> lengths((size_t)notes.count);
	for (int32 i = 0; i < notes.count; i++)
		lengths[(size_t)i] = notes.Note(i)->fLength;
	const int32 snap = SnapTicks();
	const float startX = press.x;
	float lastX = press.x;
	int32 lastRow = YToNote(press.y, true);
	bool changed = false;

	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	while (tracker.Poll(&point)) {
		const int32 row = YToNote(point.y, true);
		if (row != -1 && (point.x != lastX || row != lastRow)) {
			lastX = point.x;
			const int32 dt = _TrackedTick(point.x, startX);
			changed = changed || dt != 0;
			for (int32 i = 0; i < notes.count; i++) {
				const int32 length = SnapTickNearest(lengths[(size_t)i] + dt, snap);
				notes.Note(i)->fLength = std::max(std::max(length, kMinimumNoteLength), snap);
			}
			MarkForRebuild();
			RedrawNow();
			lastRow = row;
		}
		tracker.Pause(MouseTracker::kDragPause);
	}

	(void)NormalizePhrases();
	if (fEditMode == kPEModeSongNotes && changed)
		_CommitPhrases(notes.distinct, false);
	UpdateNoteRange();
	MarkForRebuild();
	RedrawNow();
	_RefreshPanel();
	return changed;
}

// What a drag of the selected notes remembers from the press, and how far it has gone.
struct PhraseNoteMove {
	explicit PhraseNoteMove(PhraseEditorElement* element) : notes(element) {}

	CollectedNotes notes;
	bool inPhraseEditor = false;
	// In a lane the notes stay in the song, wherever the pointer goes.
	bool lane = false;
	int32 songEnd = INT32_MAX;
	int32 snap = 0;
	float startX = 0;
	float lastX = 0;
	int32 startRow = 0;
	int32 lastRow = 0;
	// Each note's song tick and key at the press (a key below 0 is not moved).
	std::vector<int32> starts;
	std::vector<int32> keys;
	int32 earliest = INT32_MAX;
	int32 latest = INT32_MIN;
	bool moved = false;
	bool cursorSet = false;
	bool ended = false;
	// In a lane a step repaints what changed; lanes laid out by overlap move other notes too.
	bool partial = false;
	DrawnNotes drawnBefore;
	DrawnNotes drawnNow;
	// Where a step changed the drawing, and the rects of the lane's columns it is repainted in.
	std::vector<PRect> changed;
	std::vector<PRect> damage;
	NoteColumns columns;
};

namespace {

// Moves each note of the drag dt ticks from where it was at the press, snapped; the earliest
// song tick of the moved notes.
int32 ShiftNoteStarts(const PhraseNoteMove& move, int32 dt)
{
	int32 minStart = INT32_MAX;
	for (int32 i = 0; i < move.notes.count; i++) {
		PlacedPhrase* placement = move.notes.placements[(size_t)i];
		PhraseEvent* note = move.notes.Note(i);
		note->fStart =
			SnapTickNearest(move.starts[(size_t)i] + dt - placement->GetPosition(), move.snap);
		minStart = std::min(minStart, placement->GetPosition() + note->fStart);
	}
	return minStart;
}

}  // namespace

bool PhraseEditorElement::DragMoveNotes(PPoint press, bool inPhraseEditor)
{
	PhraseNoteMove move(this);
	if (move.notes.count == 0)
		return false;
	_BeginNoteMove(&move, press, inPhraseEditor);
	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	if (move.partial)
		move.drawnBefore.Take(this);
	PPoint point;
	while (!move.ended && tracker.Poll(&point)) {
		_MoveNotesTo(&move, point);
		if (!move.ended)
			tracker.Pause(MouseTracker::kDragPause);
	}
	_FinishNoteMove(move);
	return move.moved;
}

void PhraseEditorElement::_BeginNoteMove(PhraseNoteMove* move, PPoint press, bool inPhraseEditor)
{
	const CollectedNotes& notes = move->notes;
	move->inPhraseEditor = inPhraseEditor;
	move->lane = fEditMode == kPEModeSongNotes;
	move->snap = SnapTicks();
	move->startX = move->lastX = press.x;
	move->startRow = move->lastRow = YToNote(press.y, true);
	move->starts.resize((size_t)notes.count);
	move->keys.resize((size_t)notes.count);
	for (int32 i = 0; i < notes.count; i++) {
		move->starts[(size_t)i] =
			notes.placements[(size_t)i]->GetPosition() + notes.Note(i)->fStart;
		move->keys[(size_t)i] = notes.Note(i)->fKey;
		move->earliest = std::min(move->earliest, move->starts[(size_t)i]);
		move->latest = std::max(move->latest, move->starts[(size_t)i]);
	}
	Composition* song = move->lane ? _OpenComposition() : nullptr;
	move->songEnd = song != nullptr ? song->SongEnd() : INT32_MAX;
	move->partial = move->lane && fOverlapLaneMode != kOverlapLanesParallel;
}

void PhraseEditorElement::_MoveNotesTo(PhraseNoteMove* move, PPoint point)
{
	const int32 row = YToNote(point.y, false);
	const bool rowChanged = row != move->lastRow;
	if (row < 0 || (point.x == move->lastX && !rowChanged))
		return;
	move->moved = true;
	if (!move->cursorSet) {
		(void)SetCursorShape(UI_CURSOR_HAND);
		move->cursorSet = true;
	}
	int32 dt = _TrackedTick(point.x, move->startX);
	move->lastX = point.x;
	if (move->lane) {
		dt = std::max(dt, -move->earliest);
		if (move->songEnd - move->snap > move->latest)
			dt = std::min(dt, move->songEnd - move->snap - move->latest);
	}
	const int32 minStart = ShiftNoteStarts(*move, dt);
	CollectedNotes& notes = move->notes;
	for (int32 i = 0; i < notes.count && !move->ended; i++) {
		if (move->keys[(size_t)i] < 0)
			continue;
		if (!_WriteNoteForKey(notes.placements[(size_t)i], notes.indexes[(size_t)i],
				move->keys[(size_t)i] + (row - move->startRow), true)) {
			// No chord or scale in force where a relative note went: the drag ends with what
			// it did so far, which is a move all the same.
			move->ended = true;
		}
		notes.Note(i)->fFlags |= kEventSelected;
	}
	move->lastRow = row;
	if (move->lane)
		(void)NormalizePhrases();
	_CommitPhrases(notes.distinct, move->inPhraseEditor);
	if (rowChanged && _PreviewAllowed(kPreviewDragged))
		_PreviewMovedNotes(*move, minStart);
	if (move->lane && fLaneHost != nullptr)
		fLaneHost->UpdateTimeDisplays(minStart);
	MarkForRebuild();
	_RedrawMovedNotes(move);
}

void PhraseEditorElement::_PreviewMovedNotes(const PhraseNoteMove& move, int32 minStart)
{
	for (int32 i = 0; i < move.notes.count; i++) {
		PlacedPhrase* placement = move.notes.placements[(size_t)i];
		const PhraseEvent* note = move.notes.Note(i);
		if (move.lane && TrackOfPlacement(placement) == nullptr)
			continue;
		_PreviewNoteOf(placement, *note, placement->GetPosition() + note->fStart - minStart,
			i == 0 ? kPreviewStopAndReset : kPreviewKeepPlaying);
	}
}

void PhraseEditorElement::_RedrawMovedNotes(PhraseNoteMove* move)
{
	if (!move->partial) {
		RedrawNow();
		return;
	}
	// The notes' overlap lanes as this step's drawing lays them out.
	if (!_IsSingleRow())
		BuildOverlapGroups();
	move->drawnNow.Take(this);
	const float margin = _IsSingleRow() ? DrawnNotes::kAccentMarkMargin : DrawnNotes::kNoteMargin;
	const float labelReach = fShowPhraseNames > 0 ? DrawnNotes::kLabelReach : 0;
	if (!DrawnNotes::Changed(move->drawnBefore, move->drawnNow, margin, labelReach,
			&move->changed)) {
		RedrawNow();
	} else {
		// Notes moved all over the lane repaint in many small rects, each drawing only the
		// notes near it; a few moved notes in one rect around them.
		// A host draws itself around every rect as well.
		const float rectCost =
			fHostElement != nullptr ? NoteColumns::kHostedRectCost : NoteColumns::kRectCost;
		if (move->columns.CutDamage(move->changed, Frame(), fRowHeight, rectCost, &move->damage)) {
			for (const DrawnNotes::Placed& placed : move->drawnNow.fPlaced)
				move->columns.AddPhrase(placed.placement, placed.box, placed.notes);
			fStepColumns = &move->columns;
		}
		RedrawRectsNow(move->damage);
		fStepColumns = nullptr;
	}
	std::swap(move->drawnBefore, move->drawnNow);
}

void PhraseEditorElement::_FinishNoteMove(const PhraseNoteMove& move)
{
	// However the drag ended, the phrases are left in order and inside their lengths.
	const PList& distinct = move.notes.distinct;
	if (move.lane) {
		for (int32 i = 0; i < distinct.CountItems(); i++)
			(void)static_cast<PlacedPhrase*>(distinct.ItemAt(i))->GetEditCopy()->SortEvents();
	}
	(void)NormalizePhrases();
	if (move.lane)
		_CommitPhrases(distinct, false);
	UpdateNoteRange();
	if (move.lane && fLaneHost != nullptr)
		fLaneHost->UpdateTimeDisplays(-1);
	MarkForRebuild();
	if (fEditMode == kPEModePhraseEditor)
		Invalidate();
	else
		RedrawNow();
	if (!move.inPhraseEditor)
		_RefreshPanel();
	if (move.cursorSet)
		(void)SetCursorShape(UI_CURSOR_ARROW);
}

bool PhraseEditorElement::DragRhythmEvent(PPoint press, PlacedPhrase* placement, int32 index)
{
	PhraseEvent* event = placement != nullptr ? placement->GetPhrase()->GetEvent(index) : nullptr;
	if (event == nullptr)
		return false;
	const int32 remembered = event->fStart;
	const int32 snap = SnapTicks();
	bool moved = false;

	MouseTracker tracker(TargetWindow());
	TrackerScope scope(&fTracker, &tracker);
	PPoint point;
	while (tracker.Poll(&point)) {
		if (point.x != press.x) {
			moved = true;
			int32 start = SnapTickNearest(remembered + _TrackedTick(point.x, press.x), snap);
			start = std::max(start, 0);
			if (start >= placement->GetLength())
				start = placement->GetLength() - snap;
			placement->GetPhrase()->GetEvent(index)->fStart = start;
			placement->Generate(nullptr, nullptr);
			Chord chord(fChord);
			placement->ResolveNotes(0, placement->GetLength(), &chord, &fScale, false, true, false);
			RedrawNow();
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
	RedrawNow();
	return moved;
}
