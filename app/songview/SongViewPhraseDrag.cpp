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
	PlacedPhrase* source;
	Track* track;
	int32 ghostOf;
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

}  // namespace

void SongView::DragPhrases(SongViewLane* pressLane, PPoint local)
{
	if (pressLane == nullptr || pressLane->editor == nullptr)
		return;
	UIWindow* window = Window();
	SongEdit edit(0, Window());
	if (!edit.IsOpen())
		return;
	MouseTracker tracker(window);
	const UIModifier modifiers = tracker.ModifierKeys();
	const bool copy = UIHolds(modifiers, UIModifier::kAlt);
	const bool ghost = UIHolds(modifiers, UIModifier::kShift | UIModifier::kAlt);
	const bool timeFixed = UIHolds(modifiers, UIModifier::kControl);
	const PRect frame = Frame();
	const PPoint scroll = ScrollOffset();
	const PPoint press(local.x + frame.left - RoundOffset(scroll.x),
		local.y + frame.top - RoundOffset(scroll.y));
	const int32 laneIndex = (int32)(pressLane - fLanes.get());
	const int32 pressLength = pressLane->lengthTicks;
	PhraseEditorElement* editor = pressLane->editor;
	SongViewLane* lane = pressLane;

	PlacedPhrase* grabbed = nullptr;
	if (!editor->FindHitAt(press, &grabbed))
		return;
	while (grabbed->RepeatSource() != nullptr)
		grabbed = grabbed->RepeatSource();
	const bool grabbedAudio = grabbed->GetPhrase()->IsAudio();
	if (grabbed->GetMark() == 0 && timeFixed)
		grabbed->SetMark(1);
	SetTimeDisplay(grabbed->GetPosition(), true);

	const int32 snap = _SongSnap();
	const int32 moveMode = Setting("move_mode", 0);
	const int32 transposeMode = Setting("transpose_mode", 2);
	int32 referenceKey = editor->YToNote(press.y, true);
	int32 referenceTick = editor->XToSnappedTick(press.x, snap, false);
	int32 lastKey = referenceKey;
	int32 lastTick = referenceTick;
	int32 bottomNote = editor->BottomNote();
	float rowHeight = std::floor(editor->Zoom());
	const int32 yOffset = editor->YOffset();
	bool vertical = editor->Zoom() > 2.0f
		&& (pressLane->kind == kLaneGroupTrack
			|| (pressLane->track != nullptr && pressLane->track->Kind() == kTrackKindNone));
	(void)SetCursorShape(
		!vertical ? UI_CURSOR_SIZE_WE : (timeFixed ? UI_CURSOR_SIZE_NS : UI_CURSOR_HAND));

	std::vector<Moved> selection;
	auto collect = [&](PhraseEditorElement* from) {
		selection.clear();
		PList list;
		from->CollectSelectedPhrases(&list, true, true);
		for (int32 i = 0; i < list.CountItems(); i++) {
			PlacedPhrase* placement = static_cast<PlacedPhrase*>(list.ItemAt(i));
			selection.push_back({placement, placement->GetPosition(), placement->GetTranspose()});
		}
	};
	collect(editor);

	std::vector<Snapshot> snapshots;
	int32 grabbedIndex = -1;
	for (const Moved& moved : selection) {
		PlacedPhrase* placement = moved.placement;
		if (placement->RepeatSource() != nullptr)
			continue;
		Snapshot snapshot{std::make_unique<PlacedPhrase>(*placement), placement, TrackOf(placement),
			-1};
		snapshot.copy->SetPosition(placement->GetPosition() - referenceTick);
		(void)snapshot.copy->SetLinkedOriginal(nullptr, kLinkGhost);
		if (PlacedPhrase* original = placement->GhostOriginal()) {
			// A ghost takes its original's phrase with its generators; with the original in the
			// drag it stays that one's ghost.
			snapshot.copy->SetPhrase(*original->GetPhrase());
			for (size_t i = 0; i < snapshots.size(); i++) {
				if (snapshots[i].source == original)
					snapshot.ghostOf = (int32)i;
			}
		}
		if (placement == grabbed)
			grabbedIndex = (int32)snapshots.size();
		snapshots.push_back(std::move(snapshot));
	}

	if (copy) {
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
					if (other != behind && other->GetMark() == 0
						&& other->GhostOriginal() == placement)
						(void)other->SetLinkedOriginal(behind, kLinkGhost);
				}
			}
		}
		edit.TellPlayer();
		Rebuild();
		lane = LaneRecordAt(laneIndex);
		editor = lane != nullptr ? lane->editor : nullptr;
		if (editor == nullptr)
			return;
	}

	fDragOutline = std::make_unique<LaneSelection>();
	LaneSelection* outline = fDragOutline.get();
	const PRect grabbedRect = editor->PhraseRect(grabbed);
	outline->BeginMove(grabbedRect.left, grabbedRect.top, grabbedRect.right, grabbedRect.bottom,
		press.x, press.y);
	const PPoint grabOffset(press.x - grabbedRect.left, press.y - grabbedRect.top);

	PhraseEditorElement* current = editor;
	SongViewLane* currentLane = lane;
	int32 currentIndex = laneIndex;
	PPoint previous = press;
	PPoint point = press;
	bool outside = false;

	auto entersLane = [&](const SongViewLane& candidate) {
		if (candidate.editor == nullptr
			|| (candidate.kind != kLaneTrack && candidate.kind != kLaneGroupTrack))
			return false;
		if (grabbedAudio)
			return candidate.kind == kLaneTrack && candidate.track != nullptr
				&& candidate.track->Kind() == kTrackKindAudio;
		return candidate.kind == kLaneGroupTrack
			|| (candidate.track != nullptr && candidate.track->Kind() != kTrackKindAudio);
	};
	// The phrases of the drag as the editor shows them, window coordinates.
	auto spanOf = [&](PhraseEditorElement* shownIn) {
		PRect span;
		for (const Moved& moved : selection) {
			if (shownIn == nullptr)
				return PRect();
			const PRect box = shownIn->PhraseRect(moved.placement);
			span = span.IsValid() ? (span | box) : box;
		}
		return span;
	};
	auto repaintTimes = [&](PlacedPhrase* shown) {
		if (shown != nullptr)
			SetTimeDisplay(shown->GetPosition(), true);
	};

	while (tracker.Poll(&point)) {
		const bool inside = current != nullptr && current->Frame().Contains(point);
		if (inside) {
			const int32 key = current->YToNoteWith(point.y, true, bottomNote, rowHeight, yOffset);
			const int32 tick =
				timeFixed ? referenceTick : current->XToSnappedTick(point.x, snap, false);
			if ((key != lastKey || tick != lastTick) && point != previous) {
				previous = point;
				const PRect before = spanOf(current);
				const bool transpose = key != lastKey && vertical && key >= 0 && referenceKey >= 0;
				if (moveMode == 0) {
					for (const Moved& moved : selection) {
						if ((moved.placement->GetPhrase()->Flags() & kPhraseMorpher) == 0)
							MovePlacement(moved,
								tick + SnapTickNearest(moved.dragStart, snap) - referenceTick);
						if (transpose)
							moved.placement->SetTranspose(key - referenceKey + moved.transposeStart,
								transposeMode);
					}
				} else {
					const std::vector<Moved> placed = Originals(selection);
					selection.clear();
					for (const Moved& moved : placed)
						RemoveFrom(moved.placement, false);
					(void)current->DeselectAllPhrases(nullptr);
					for (size_t i = 0; i < placed.size() && i < snapshots.size(); i++) {
						PlacedPhrase* placement = placed[i].placement;
						Track* target = currentLane->kind == kLaneTrack ? currentLane->track
																		: snapshots[i].track;
						if (target == nullptr) {
							delete placement;
							continue;
						}
						placement->SetMark(1);
						if (transpose)
							placement->SetTranspose(key - referenceKey + placed[i].transposeStart,
								transposeMode);
						PlaceOn(target, placement, tick + snapshots[i].copy->GetPosition());
						target->InvalidateAll();
					}
					collect(current);
				}
				edit.TellPlayer();
				const PRect rows = _DirtyLaneRows();
				MarkDirtyLaneEditors(current->StartTick());
				Update(false);
				// An update that had to build the lanes again made new editors.
				currentLane = LaneRecordAt(currentIndex);
				current = currentLane != nullptr ? currentLane->editor : nullptr;
				// What is drawn again: where the phrases were and are now, over the rows of
				// the changed lanes; the whole view when a lane was built anew.
				PRect repaint = rows.IsValid() ? rows : Frame();
				const PRect after = spanOf(current);
				if (current == editor && before.IsValid() && after.IsValid()) {
					const PRect span = before | after;
					repaint.left = std::max(repaint.left, span.left - kRepaintMargin);
					repaint.right = std::min(repaint.right, span.right + kRepaintMargin);
				}
				_RepaintNow(repaint);
				repaintTimes(grabbed);
				lastKey = key;
				lastTick = tick;
			}
		} else {
			if (current != nullptr) {
				// Leaving a lane puts the phrases back where they were.
				for (const Moved& moved : selection)
					MovePlacement(moved, moved.dragStart);
				edit.TellPlayer();
			}
			SongViewLane* entered = nullptr;
			int32 enteredIndex = -1;
			for (int32 i = 0; i < fLaneCount && entered == nullptr; i++) {
				if (entersLane(fLanes[i]) && fLanes[i].editor->Frame().Contains(point)) {
					entered = &fLanes[i];
					enteredIndex = i;
				}
			}
			if (vertical) {
				vertical = false;
				(void)SetCursorShape(UI_CURSOR_SIZE_WE);
			}
			if (entered == nullptr && outside && window != nullptr) {
				PBitmap* back = window->BackView();
				if (back != nullptr && window->LockHierarchy()) {
					outline->Erase(back);
					outline->AdvanceDashPhase();
					PPoint at = point;
					const int32 x0 = (int32)(point.x - grabOffset.x - frame.left) - fHeaderWidth;
					const int32 tick = PixelsToTicks(x0);
					if (tick >= 0 && tick < pressLength)
						at.x = frame.left + (float)(kLaneIndent + fHeaderWidth)
							+ (float)TicksToPixels(SnapTickNearest(tick, snap)) + grabOffset.x;
					outline->MoveTo(at.x, at.y);
					SetTimeDisplay(-1, true);
					outline->Draw(back);
					window->UnlockHierarchy();
					window->InvalidateRect(frame, 2, this);
				}
			} else if (entered == nullptr && !outside) {
				Update();
				_RepaintNow();
				outline->SetVisible(true);
				if (window != nullptr && window->BackView() != nullptr && window->LockHierarchy()) {
					outline->Draw(window->BackView());
					window->UnlockHierarchy();
					window->InvalidateRect(frame, 2, this);
				}
			} else if (entered != nullptr) {
				PhraseEditorElement* target = entered->editor;
				bottomNote = target->BottomNote();
				rowHeight = std::floor(target->Zoom());
				const int32 key =
					target->YToNoteWith(point.y, true, bottomNote, rowHeight, yOffset);
				const int32 tick = target->XToSnappedTick(point.x, snap, false);
				for (const Moved& moved : Originals(selection))
					RemoveFrom(moved.placement, true);
				selection.clear();
				grabbed = nullptr;
				(void)target->DeselectAllPhrases(nullptr);
				struct Made {
					PlacedPhrase* placement;
					Track* track;
				};
				std::vector<Made> made(snapshots.size(), Made{nullptr, nullptr});
				for (size_t i = 0; i < snapshots.size(); i++) {
					Snapshot& snapshot = snapshots[i];
					Track* destination =
						entered->kind == kLaneTrack ? entered->track : snapshot.track;
					if (destination == nullptr
						|| (entered->kind == kLaneGroupTrack && !target->HasTrack(destination)))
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
					if ((int32)i == grabbedIndex)
						grabbed = placement;
				}
				referenceTick = lastTick = tick;
				referenceKey = lastKey = key;
				collect(target);
				// Where they now are is where a later leave puts them back.
				for (Moved& moved : selection)
					moved.dragStart = moved.placement->GetPosition();
				edit.TellPlayer();
				target->MarkForRebuild();
				currentIndex = enteredIndex;
				Update();
				_RepaintNow();
			}
			currentLane = entered != nullptr ? LaneRecordAt(currentIndex) : nullptr;
			current = currentLane != nullptr ? currentLane->editor : nullptr;
			outside = entered == nullptr;
		}
		tracker.Pause(MouseTracker::kDragPause);
	}
	if (outside && copy) {
		for (const Moved& moved : Originals(selection))
			RemoveFrom(moved.placement, true);
		selection.clear();
		grabbed = nullptr;
		edit.TellPlayer();
		Rebuild();
	}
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
	(void)RestoreCursor();
	SetTimeDisplay(-1, true);
	edit.Record("Phrases moved");
	edit.End();
	_Publish("TrackContentsChanged", nullptr, false);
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
