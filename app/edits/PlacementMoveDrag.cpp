// The move of placements by a drag: along the grid and across keys, placed again, or made anew
// in another lane from snapshots taken at the press.
#include "PlacementMoveDrag.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"

// A copy of a selected placement taken at the press: its position relative to the press tick,
// the placement it was taken from, and the snapshot it is a ghost of (-1 for none).
struct PlacementMoveDrag::Snapshot {
	std::unique_ptr<PlacedPhrase> copy;
	// Compared only while snapshots are being taken. PlaceSnapshots does not use it, as
	// DropSelection may have deleted the placement by then.
	PlacedPhrase* source = nullptr;
	Track* track = nullptr;
	// Index of an earlier snapshot, so the original is dealt with before its ghost.
	int32 ghostOf = -1;
};

namespace {

using Moved = PlacementMoveDrag::Moved;

// A bit of the "phrasepreview" setting; the default of 255 used below includes it.
constexpr int32 kPreviewMoved = 8;

int32 Setting(const char* key, int32 fallback)
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->IntSetting(key, fallback) : fallback;
}

Track* TrackOf(PlacedPhrase* placement)
{
	return static_cast<Track*>(placement->GetTrack());
}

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

// Takes over the placement: the track owns it afterwards, or it is deleted when refused. Callers
// must not use the pointer again.
void PlaceOn(Track* track, PlacedPhrase* placement, int32 tick)
{
	PAutoLocker locker(track->Locker());
	if (track->AddPhrase(placement, tick) == 0)
		delete placement;
}

// With deletePlacement false the placement leaves its track but lives on, and the caller has to
// place or delete it. One without a track is left untouched.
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
		// The position was changed behind the track's back, so its order has to be restored. The
		// whole range is invalidated because both the old and the new place need rendering.
		track->RequestSortAndValidate(true);
		track->Invalidate(0, kTrackRangeEnd);
	}
}

}  // namespace

PlacementMoveDrag::PlacementMoveDrag(UIWindow* window) : fEdit(0, window)
{
}

PlacementMoveDrag::~PlacementMoveDrag() = default;

PlacedPhrase* PlacementMoveDrag::Grab(PlacedPhrase* hit, bool markUnselected, int32 snap,
	int32 transposeMode)
{
	PlacedPhrase* grabbed = hit;
	// A repeat copy follows its source, so the drag takes hold of the source at the top of the
	// chain.
	while (grabbed->RepeatSource() != nullptr)
		grabbed = grabbed->RepeatSource();
	fGrabbed = grabbed;
	fGrabbedAudio = grabbed->GetPhrase()->IsAudio();
	if (grabbed->GetMark() == 0 && markUnselected)
		grabbed->SetMark(1);
	fSnap = snap;
	fTransposeMode = transposeMode;
	return grabbed;
}

void PlacementMoveDrag::SetSelection(const std::vector<PlacedPhrase*>& placements)
{
	// The position and transposition noted here are the base that Shift counts from.
	fSelection.clear();
	for (PlacedPhrase* placement : placements)
		fSelection.push_back({placement, placement->GetPosition(), placement->GetTranspose()});
}

void PlacementMoveDrag::RestartFromHere()
{
	// Makes the current positions the new base for Shift and PutBack; the noted transpositions
	// stay.
	for (Moved& moved : fSelection)
		moved.dragStart = moved.placement->GetPosition();
}

void PlacementMoveDrag::TakeSnapshots(int32 pressTick)
{
	fSnapshots.clear();
	for (const Moved& moved : fSelection) {
		PlacedPhrase* placement = moved.placement;
		if (placement->RepeatSource() != nullptr)
			continue;
		// Taken before the snapshot is added, so the size is the index it is about to get.
		if (placement == fGrabbed)
			fGrabbedIndex = (int32)fSnapshots.size();
		// The reference holds only until the next emplace_back, which may move the vector's
		// elements.
		Snapshot& snapshot =
			fSnapshots.emplace_back(Snapshot{std::make_unique<PlacedPhrase>(*placement), placement,
				TrackOf(placement), -1});
		// Stored relative to the press: a placement at 1000 pressed at 900 gets 100, and a drop at
		// 2000 puts it at 2100. It is negative for one that starts before the press.
		snapshot.copy->SetPosition(placement->GetPosition() - pressTick);
		(void)snapshot.copy->SetLinkedOriginal(nullptr, kLinkGhost);
		if (PlacedPhrase* original = placement->GhostOriginal()) {
			// A ghost takes its original's phrase with its generators; with the original in the
			// drag it stays that one's ghost.
			snapshot.copy->SetPhrase(*original->GetPhrase());
			// Stops short of the snapshot just added, so ghostOf points to an earlier entry, which
			// PlaceSnapshots has already handled when it reaches the ghost.
			for (size_t i = 0; i + 1 < fSnapshots.size(); i++) {
				if (fSnapshots[i].source == original)
					snapshot.ghostOf = (int32)i;
			}
		}
	}
	// The analyzer loses the copies once they are in the vector and reports them as leaked.
}  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)

void PlacementMoveDrag::LeaveCopiesBehind(bool ghost)
{
	struct LeftBehind {
		PlacedPhrase* original;
		PlacedPhrase* copy;
	};
	std::vector<LeftBehind> left;
	for (const Moved& moved : fSelection) {
		PlacedPhrase* placement = moved.placement;
		Track* track = TrackOf(placement);
		if (placement->RepeatSource() != nullptr || track == nullptr)
			continue;
		// Copied before the links are changed below, so it keeps the state the placement had.
		PlacedPhrase* behind = new PlacedPhrase(*placement);
		behind->SetMark(0);
		// Read before the placement is linked anew, because the code further down needs the former
		// original.
		PlacedPhrase* wasGhostOf = placement->GhostOriginal();
		if (ghost) {
			placement->ClearVariations();
			if (placement->GetLinkedOriginal() == nullptr)
				(void)placement->SetLinkedOriginal(behind, kLinkGhost);
			else {
				// Climbs to the top so that ghosts do not hang on ghosts: if C is a ghost of B and
				// B of A, C is linked to A.
				PlacedPhrase* root = wasGhostOf;
				while (root != nullptr && root->GhostOriginal() != nullptr)
					root = root->GhostOriginal();
				if (root != nullptr)
					(void)placement->SetLinkedOriginal(root, kLinkGhost);
			}
		}
		{
			PAutoLocker locker(track->Locker());
			// The copy goes to where the placement stood at the start of the drag, not to where it
			// is now.
			if (track->AddPhrase(behind, moved.dragStart) == 0) {
				delete behind;
				continue;
			}
		}
		left.push_back({placement, behind});
		if (wasGhostOf != nullptr) {
			// The copy of a ghost is linked to the copy left for its original, provided that one
			// was handled before it.
			for (const LeftBehind& other : left) {
				if (other.original == wasGhostOf)
					(void)behind->SetLinkedOriginal(other.copy, kLinkGhost);
			}
		} else {
			// Unselected ghosts on this track stay where they are, so they are handed from the
			// moving placement to the copy left in its place.
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				PlacedPhrase* other = track->PhraseAt(i);
				if (other != behind && other->GetMark() == 0 && other->GhostOriginal() == placement)
					(void)other->SetLinkedOriginal(behind, kLinkGhost);
			}
		}
	}
	fEdit.TellPlayer();
}

void PlacementMoveDrag::Shift(int32 tickChange, int32 keyChange, bool transpose)
{
	// Counted from the start of the drag, so repeated calls do not add up: with fSnap 64, a start
	// of 100 snaps to 128 and a change of 64 gives 192. Phrases flagged as morphers are not moved
	// but can still be transposed.
	for (const Moved& moved : fSelection) {
		if ((moved.placement->GetPhrase()->Flags() & kPhraseMorpher) == 0)
			MovePlacement(moved, SnapTickNearest(moved.dragStart, fSnap) + tickChange);
		if (transpose)
			moved.placement->SetTranspose(keyChange + moved.transposeStart, fTransposeMode);
	}
}

// Takes the originals off their tracks without deleting them. Until PlaceTakenOut runs, fTakenOut
// holds them and no track does.
void PlacementMoveDrag::TakeOutSelection()
{
	fTakenOut = Originals(fSelection);
	fSelection.clear();
	for (const Moved& moved : fTakenOut)
		RemoveFrom(moved.placement, false);
}

void PlacementMoveDrag::PlaceTakenOut(int32 tick, int32 keyChange, bool transpose, bool trackLane,
	Track* laneTrack)
{
	// The two lists match by index because both leave out repeat copies and keep the selection's
	// order, so the snapshots must come from this same selection.
	for (size_t i = 0; i < fTakenOut.size() && i < fSnapshots.size(); i++) {
		PlacedPhrase* placement = fTakenOut[i].placement;
		Track* target = trackLane ? laneTrack : fSnapshots[i].track;
		// Without a target no track would take the placement over, so it is deleted here.
		if (target == nullptr) {
			delete placement;
			continue;
		}
		placement->SetMark(1);
		if (transpose)
			placement->SetTranspose(keyChange + fTakenOut[i].transposeStart, fTransposeMode);
		PlaceOn(target, placement, tick + fSnapshots[i].copy->GetPosition());
		target->InvalidateAll();
	}
	fTakenOut.clear();
}

void PlacementMoveDrag::DropSelection()
{
	for (const Moved& moved : Originals(fSelection))
		RemoveFrom(moved.placement, true);
	fSelection.clear();
	// The grabbed placement may be among those deleted; PlaceSnapshots finds its successor through
	// fGrabbedIndex.
	fGrabbed = nullptr;
}

void PlacementMoveDrag::PlaceSnapshots(int32 tick, bool trackLane, Track* laneTrack,
	const std::vector<const Track*>& shownTracks)
{
	struct Made {
		PlacedPhrase* placement;
		Track* track;
	};
	// Runs parallel to fSnapshots. An entry stays null when its snapshot was skipped or refused,
	// and a ghost of it is then placed without a link.
	std::vector<Made> made(fSnapshots.size(), Made{nullptr, nullptr});
	for (size_t i = 0; i < fSnapshots.size(); i++) {
		Snapshot& snapshot = fSnapshots[i];
		Track* destination = trackLane ? laneTrack : snapshot.track;
		// In a track lane everything goes to laneTrack; otherwise a snapshot returns to its own
		// track, and only if that one is shown.
		if (destination == nullptr
			|| (!trackLane
				&& std::find(shownTracks.begin(), shownTracks.end(), destination)
					== shownTracks.end()))
			continue;
		PlacedPhrase* placement = new PlacedPhrase(*snapshot.copy);
		placement->SetMark(1);
		(void)placement->SetLinkedOriginal(nullptr, kLinkGhost);
		// The link is made only when the original has landed on the same track.
		if (snapshot.ghostOf >= 0 && made[(size_t)snapshot.ghostOf].placement != nullptr
			&& made[(size_t)snapshot.ghostOf].track == destination)
			(void)placement->SetLinkedOriginal(made[(size_t)snapshot.ghostOf].placement,
				kLinkGhost);
		const int32 position = snapshot.copy->GetPosition() + tick;
		{
			PAutoLocker locker(destination->Locker());
			// Where the offset would lead before the start of the song, the placement goes to 0.
			if (destination->AddPhrase(placement, std::max(0, position)) == 0) {
				delete placement;
				continue;
			}
		}
		made[i] = {placement, destination};
		if ((int32)i == fGrabbedIndex)
			fGrabbed = placement;
	}
}

// Moves the selection back to the noted start positions, without the snapping Shift applies, and
// keeps it for further moves.
void PlacementMoveDrag::PutBack()
{
	for (const Moved& moved : fSelection)
		MovePlacement(moved, moved.dragStart);
	fEdit.TellPlayer();
}

// Deletes the placements instead of returning them, then forgets the selection and the grabbed
// one, whose pointers may no longer be followed.
void PlacementMoveDrag::TakeBack()
{
	for (const Moved& moved : Originals(fSelection))
		RemoveFrom(moved.placement, true);
	fSelection.clear();
	fGrabbed = nullptr;
	fEdit.TellPlayer();
}

void PlacementMoveDrag::PreviewLetGo()
{
	EditorServices* services = Editor();
	AudioRenderer* engine = services != nullptr ? services->AudioEngine() : nullptr;
	RTSongRenderer* player = EditorSongPlayer();
	PlacedPhrase* grabbed = fGrabbed;
	// Heard only while the song is not playing, and only for a grabbed placement that is still
	// marked, is not audio and lies on a track.
	if (engine != nullptr && (player == nullptr || !player->IsPlaying()) && grabbed != nullptr
		&& grabbed->GetMark() != 0 && Setting("enablepreview", 1) != 0
		&& (Setting("phrasepreview", 255) & kPreviewMoved) != 0 && !grabbed->GetPhrase()->IsAudio()
		&& TrackOf(grabbed) != nullptr) {
		// Notes still sounding are stopped first so that they do not mix with the preview.
		engine->StopCompositionNotes(fEdit.Song());
		engine->PreviewPhraseOnTrack(TrackOf(grabbed), grabbed, false);
	}
}

void PlacementMoveDrag::Finish()
{
	// The edit has been open since the drag object was built, so the steps of the whole drag
	// become this one version.
	fEdit.Tell(kTrackContentsChanged);
	fEdit.Record("Phrases moved");
	fEdit.End();
}
