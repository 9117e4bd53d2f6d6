// The timeline structure commands.
#include "TimelineCommands.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"

#include "InspectorModel.h"

namespace {

// Ticks in one beat. Tick lengths become the beat counts of the history lines with it (1024 ticks
// read as 4 beats), and Finish() tests with it whether the song ends on a whole beat.
constexpr int32 kBeatTicks = 256;
// The depths of the master track's sections, and a distance past any song's.
constexpr int32 kLowestSection = 3;
constexpr int32 kDeepestSection = 6;
constexpr int32 kNearestBound = 16640000;

// Cuts the phrases of all tracks at one tick, holding each track's lock only while that track is
// cut. The caller has the song open in an edit, so the track list stays the same during the loop.
void SplitEveryTrackAt(Composition* song, int32 tick)
{
	for (int32 i = 0; i < song->CountTracks(); i++) {
		Track* track = song->TrackAt(i);
		PAutoLocker trackLock(track->Locker());
		(void)track->SplitPhrasesAt(tick);
	}
}

}  // namespace

// An empty or reversed range (start >= end) changes nothing and returns false, but songEnd is
// still filled in.
bool RemoveTimelineRegion(int32 start, int32 end, int32* songEnd)
{
	bool changed = false;
	{
		SongEdit edit(SongEdit::kStructure);
		if (edit.IsOpen() && start < end) {
			Composition* song = edit.Song();
			// Both edges are cut before anything is deleted, so a phrase reaching over an edge
			// keeps the part that lies outside the range.
			SplitEveryTrackAt(song, start);
			SplitEveryTrackAt(song, end);
			// DeleteRange takes a length, not an end: the range 1024 to 3072 is passed as 1024 and
			// 2048.
			song->DeleteRange(start, end - start);
			song->UpdateStructure();
			edit.Tell(kSongStructureChanged);
			changed = true;
		}
		// Read after the deletion, so the caller gets the shortened song's end; 0 when the edit
		// did not open.
		if (songEnd != nullptr)
			*songEnd = edit.IsOpen() ? edit.Song()->SongEnd() : 0;
		edit.Record("Timeline range removed (destructive)");
	}
	return changed;
}

bool DividePhrasesAtRegion(int32 start, int32 end)
{
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return false;
		SplitEveryTrackAt(edit.Song(), start);
		SplitEveryTrackAt(edit.Song(), end);
		// Only phrases were cut and no unit changed its length, so listeners hear of track
		// contents and not of a new song structure.
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrase(s) divided at timeline range");
	}
	return true;
}

bool DividePhrasesAt(int32 tick)
{
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return false;
		SplitEveryTrackAt(edit.Song(), tick);
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrase(s) divided");
	}
	return true;
}

bool InsertBeatsAt(InsertKind kind, int32 position, int32 beats, int32* cursor, bool* lengthened)
{
	// The outputs get their "nothing happened" values first, so that every early return below
	// leaves them valid.
	if (cursor != nullptr)
		*cursor = position;
	if (lengthened != nullptr)
		*lengthened = false;
	if (kind == kInsertBeats && (beats < 1 || beats > 1000))
		return false;
	// One beat is the default, and kInsertOneBeat keeps it; the other two kinds replace it once
	// the unit is known.
	int32 delta = kInspectorBeat;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen())
			return false;
		Composition* song = edit.Song();
		// The structure is brought up to date before the song length and the units are read from
		// it.
		song->UpdateStructure();
		const int32 songLength = song->SongLength();
		StructureUnit* unit = nullptr;
		if (kind == kInsertBeats)
			unit = song->UnitAt(position, -1);
		else {
			position = position < 0 ? 0 : (position > songLength ? songLength : position);
			unit = song->UnitAt(position, -1);
			// At the very end of the song no unit may cover the position, so the lookup steps back
			// one beat, and then tries the song's last beat.
			if (unit == nullptr)
				unit = song->UnitAt(position - kInspectorBeat, -1);
			if (unit == nullptr)
				unit = song->UnitAt(songLength - kInspectorBeat, -1);
		}
		if (unit == nullptr)
			return false;
		// A measure is as long as the bar at this unit: with 4 beats per bar, delta is 4 *
		// kInspectorBeat and the history line says 4 beats.
		if (kind == kInsertMeasure)
			delta = unit->InheritedBeatsPerBar() * kInspectorBeat;
		else if (kind == kInsertBeats)
			delta = beats * kInspectorBeat;
		// On a boundary the beats belong to the section that ends there, so the previous sibling
		// grows. A first child (index 0) has none and grows itself; a unit without a parent leaves
		// nothing to lengthen.
		if (position == unit->fStart) {
			StructureUnit* parent = unit->fParent;
			const int32 index = parent != nullptr ? parent->IndexOfChild(unit) : -1;
			if (parent == nullptr)
				unit = nullptr;
			else if (index > 0)
				unit = parent->ChildAt(index - 1);
		}
		if (unit != nullptr) {
			unit->fLength += delta;
			// What lies after the position moves by the same amount the unit grew, which keeps the
			// content lined up with the sections. The structure is recomputed only after both
			// changes.
			song->ShiftAfter(position, delta);
			song->InvalidateStructure();
			song->InvalidateLayout();
			song->UpdateStructure();
			if (cursor != nullptr)
				*cursor = position + delta;
			if (lengthened != nullptr)
				*lengthened = true;
			edit.Tell(kSongStructureChanged);
		}
		switch (kind) {
			case kInsertOneBeat:
				edit.Record("One beat added to timeline");
				break;
			case kInsertMeasure:
				edit.RecordFormat("One measure (%d beats) added to timeline",
					delta / kInspectorBeat);
				break;
			case kInsertBeats:
				edit.RecordFormat("%d beats added to timeline", delta / kInspectorBeat);
				break;
		}
	}
	return true;
}

bool ShortenSongTo(int32 newEnd, int32 oldEnd, UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen())
		return false;
	Composition* composition = edit.Song();
	// Cut first, as in RemoveTimelineRegion: a phrase that crosses newEnd keeps its part before
	// it. From 4096 back to 3072, 1024 ticks go and the history says 4 beats.
	SplitEveryTrackAt(composition, newEnd);
	SplitEveryTrackAt(composition, oldEnd);
	if (edit.LockStructure()) {
		composition->DeleteRange(newEnd, oldEnd - newEnd);
		edit.UnlockStructure();
	}
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	// Taken out of the song, with the phrases' parts in it: as undoable as a lengthening.
	edit.RecordFormat("%d beats removed from timeline", (int)((oldEnd - newEnd) / kBeatTicks));
	return true;
}

bool LengthenSongAtEnd(int32 oldEnd, int32 delta, UIWindow* window)
{
	SongEdit edit(0, window);
	Composition* composition = edit.Song();
	// A unit covers its start but not its end, so the one ending at oldEnd is found one tick
	// earlier (4095 for an end of 4096). A missing song or a refused structure lock also ends up
	// as a null unit.
	StructureUnit* unit = composition != nullptr && edit.LockStructure()
		? composition->UnitAt(oldEnd - 1, -1)
		: nullptr;
	if (unit == nullptr)
		return false;
	unit->fLength += delta;
	composition->ShiftAfter(oldEnd, delta);
	composition->InvalidateStructure();
	composition->InvalidateLayout();
	composition->UpdateStructure();
	edit.UnlockStructure();
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	edit.RecordFormat("%d beats added to timeline", (int)(delta / kBeatTicks));
	return true;
}

void SelectSectionsInRange(int32 start, int32 end, UIWindow* window)
{
	SongEdit edit(0, window);
	StructureUnit* root = edit.IsOpen() ? edit.Song()->RootUnit() : nullptr;
	if (root == nullptr)
		return;
	// The old selection is cleared first; otherwise sections outside the new range would stay
	// selected.
	root->ClearSelection();
	root->SelectRange(start, end);
}

bool SelectSectionByPress(StructureUnit* section, SectionPick pick, UIWindow* window)
{
	SongEdit edit(0, window);
	StructureUnit* root = edit.IsOpen() ? edit.Song()->RootUnit() : nullptr;
	// The caller's pointer may be older than the last structure change, so it is looked up in the
	// song before any of its fields are read.
	if (root == nullptr || !IsLiveUnit(edit.Song(), section))
		return false;
	if (pick == SectionPick::kToggle) {
		section->fSelected = section->fSelected != 0 ? 0 : 1;
		return true;
	}
	if (pick == SectionPick::kOnly) {
		root->ClearSelection();
		section->fSelected = 1;
		return true;
	}
	// From the selected section nearest to it (the first of equals), every section between.
	PList selected;
	root->CollectSelectedUnits(&selected, kLowestSection, kDeepestSection, false, nullptr);
	StructureUnit* nearest = nullptr;
	int32 best = kNearestBound;
	// The distance is the gap between the two sections, not between their starts. For a section at
	// 4096 of length 1024, a selected one at 1024 of length 1024 is 2048 away and one at 6144 is
	// 1024 away, so the later one wins. Direct neighbours have distance 0.
	for (int32 i = 0; i < selected.CountItems(); i++) {
		StructureUnit* other = static_cast<StructureUnit*>(selected.ItemAt(i));
		int32 distance;
		if (other->fStart == section->fStart)
			distance = 0;
		else if (other->fStart < section->fStart)
			distance = section->fStart - (other->fStart + other->fLength);
		else
			distance = other->fStart - (section->fStart + section->fLength);
		if (distance < best) {
			best = distance;
			nearest = other;
		}
	}
	// With nothing selected there is no section to extend from: the selection stays empty, and the
	// press still counts as handled.
	if (nearest == nullptr)
		return true;
	PList all;
	root->CollectUnits(&all, kLowestSection, kDeepestSection, false, nullptr);
	const int32 a = all.IndexOf(nearest);
	const int32 b = all.IndexOf(section);
	// The nearest section may lie before or after the pressed one, so the loop runs from the lower
	// index to the higher, both ends included.
	if (a >= 0 && b >= 0) {
		for (int32 i = std::min(a, b); i <= std::max(a, b); i++)
			static_cast<StructureUnit*>(all.ItemAt(i))->fSelected = 1;
	}
	return true;
}

bool SplitSectionAt(StructureUnit* section, int32 tick, UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), section))
		return false;
	// The tests run in this order so that the structure lock is taken only for a tick strictly
	// inside the section. SplitAt wants an offset from the section's start: tick 1536 in a section
	// at 1024 gives 512.
	if (tick <= section->fStart || tick >= section->fStart + section->fLength
		|| !edit.LockStructure() || section->SplitAt(tick - section->fStart) == 0)
		return false;
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	edit.Record("Chord section split");
	return true;
}

bool GlueSectionAtEdge(StructureUnit* section, bool atStart, UIWindow* window)
{
	SongEdit edit(0, window);
	Composition* song = edit.Song();
	if (song == nullptr || !IsLiveUnit(song, section))
		return false;
	StructureUnit* parent = section->Parent();
	StructureUnit* survivor = section;
	StructureUnit* removed = nullptr;
	// The earlier section of the pair always survives. On the start edge the pressed section is
	// therefore the one removed, and its neighbour is found one tick before it.
	if (atStart) {
		survivor = FindUnitAt(section->fStart - 1, parent, -1);
		removed = section;
	} else
		removed = FindUnitAt(section->fStart + section->fLength, parent, -1);
	// Both must be different children of the same parent, since the survivor simply takes over the
	// other's length: 1024 and 512 become 1536, and the total stays the same.
	if (survivor == nullptr || removed == nullptr || survivor == removed
		|| survivor->Parent() != removed->Parent() || !edit.LockStructure())
		return false;
	survivor->fLength += removed->fLength;
	song->RemoveUnit(removed);
	song->InvalidateStructure();
	song->UpdateStructure();
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	edit.Record("Chord sections glued");
	return true;
}

SectionBoundaryDrag::SectionBoundaryDrag(StructureUnit* left, StructureUnit* right,
	UIWindow* window) :
	fEdit(0, window)
{
	Composition* song = fEdit.Song();
	// On any failure fLeft stays null, which is what IsOpen() tests, so MoveTo and Finish then
	// return false.
	if (song == nullptr || left == nullptr || right == nullptr || !IsLiveUnit(song, left)
		|| !IsLiveUnit(song, right))
		return;
	fLeft = left;
	fRight = right;
	// The right section's end is fixed for the whole drag; only the boundary moves, and both
	// lengths are derived from it.
	fRightEnd = right->fStart + right->fLength;
}

bool SectionBoundaryDrag::MoveTo(int32 tick, int32 grid)
{
	// With the left section at 0, the right one ending at 2048 and a grid of 256, ticks 256 to
	// 1792 are accepted. Tick 768 gives lengths 768 and 1280.
	if (!IsOpen() || tick < fLeft->fStart + grid || tick > fRightEnd - grid
		|| !fEdit.LockStructure())
		return false;
	Composition* song = fEdit.Song();
	fLeft->fLength = tick - fLeft->fStart;
	fRight->fStart = tick;
	fRight->fLength = fRightEnd - tick;
	song->InvalidateLayout();
	song->InvalidateRange(0, kTrackRangeEnd);
	song->UpdateStructure();
	// The player renders again as soon as the tree holds still.
	fEdit.UnlockStructure();
	fEdit.TellPlayer();
	return true;
}

int32 SectionBoundaryDrag::SongLength() const
{
	StructureUnit* root = fEdit.Song() != nullptr ? fEdit.Song()->RootUnit() : nullptr;
	return root != nullptr ? root->fLength : 0;
}

bool SectionBoundaryDrag::Finish()
{
	if (!IsOpen())
		return false;
	Composition* song = fEdit.Song();
	StructureUnit* root = song->RootUnit();
	bool laidOut = false;
	// A song length of 2100 leaves 52 ticks over a whole beat, so the sections are laid out again;
	// 2048 leaves none and the layout stays as dragged.
	if (root != nullptr && root->fLength % kBeatTicks != 0 && fEdit.LockStructure()) {
		song->LayoutUnitsToBeats(nullptr);
		song->InvalidateLayout();
		song->InvalidateRange(0, kTrackRangeEnd);
		fEdit.UnlockStructure();
		fEdit.TellPlayer();
		laidOut = true;
	}
	fEdit.Tell(kSongStructureChanged);
	fEdit.RecordFormat("Fragment resized at %.2f", HistoryBeats(fLeft->fStart));
	// Ends the edit that has been open since the press; the version must be recorded before this.
	fEdit.End();
	return laidOut;
}
