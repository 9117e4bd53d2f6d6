// The conversion, division and gluing commands of the phrase inspector.
#include "ConversionCommands.h"

#include <algorithm>
#include <vector>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorHost.h"

namespace {

// Borrowed pointers. A list lives no longer than the edit or read that collected it, because the
// song may drop a placement once its lock is let go.
typedef std::vector<PlacedPhrase*> Placements;

// Calls change for every placement of the list still on a track of the song, under its track's
// lock, then marks the track to render again.
template <typename Change>
void ChangeEach(Composition* song, const Placements& placements, Change change)
{
	for (PlacedPhrase* placement : placements) {
		// Looked up for each placement in turn, not once before the loop, since an earlier change
		// in the same pass can alter what the tracks hold.
		Track* track = LiveTrackOf(song, placement);
		if (track == nullptr)
			continue;
		// Held for one iteration, so this loop has no more than one track locked at a time, and
		// the invalidation still falls under the lock.
		PAutoLocker trackLock(track->Locker());
		change(track, placement);
		track->Invalidate(0, kWholeSongEnd);
	}
}

// One edit of the lane's selection (or of the song's), recorded under the text.
template <typename Change>
void ChangeLaneSelection(const LaneTracks& lane, const char* text, Change change)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return;
	Placements selected;
	// The list is fixed before the first change, so a placement that a change adds to the track is
	// not visited in the same pass.
	CollectLaneSelection(edit.Song(), lane, &selected);
	ChangeEach(edit.Song(), selected, change);
	edit.Tell(kTrackContentsChanged);
	edit.Record(text);
}

template <typename Change>
void ChangeSongSelection(const char* text, Change change)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return;
	Placements selected;
	CollectSelectedPlacements(edit.Song(), &selected);
	ChangeEach(edit.Song(), selected, change);
	edit.Tell(kTrackContentsChanged);
	edit.Record(text);
}

// The order matters: a generator first becomes its rendered notes, and the conversion to absolute
// then works on those. The caller holds the track's lock through ChangeEach.
void MakeOrdinaryAndAbsolute(PlacedPhrase* placement)
{
	if (placement->GetPhrase()->IsGenerator())
		placement->MakeRendered();
	placement->ConvertToAbsolute();
}

}  // namespace

int32 ComparePlacedPhrases(PlacedPhrase* a, PlacedPhrase* b)
{
	// Position decides alone when it differs: 0 against 256 gives -1 whatever the lengths. Both at
	// 256 with lengths 512 and 128 give 1. Comparing instead of subtracting keeps extreme values
	// from overflowing.
	if (a->GetPosition() != b->GetPosition())
		return a->GetPosition() < b->GetPosition() ? -1 : 1;
	const int32 lengthA = a->GetEffectiveLength();
	const int32 lengthB = b->GetEffectiveLength();
	if (lengthA != lengthB)
		return lengthA < lengthB ? -1 : 1;
	return 0;
}

void AutoTransposeSelection()
{
	{
		SongEdit edit;
		Placements selected;
		if (edit.IsOpen())
			CollectSelectedPlacements(edit.Song(), &selected);
		// Placements that compare equal keep their selection order, which settles which of them
		// counts as first or last.
		std::stable_sort(selected.begin(), selected.end(),
			[](PlacedPhrase* a, PlacedPhrase* b) { return ComparePlacedPhrases(a, b) < 0; });
		// With fewer than three there is nothing between the ends. An edit that did not open
		// leaves the list empty and stops here too, before its song is used.
		if (selected.size() >= 3) {
			PlacedPhrase* first = selected.front();
			PlacedPhrase* last = selected.back();
			// Both ends are measured before the loop and stay out of the middle list, so the
			// target line cannot shift while phrases are transposed.
			const float top0 = (float)first->GetRendered()->GetHighestKey();
			const float top1 = (float)last->GetRendered()->GetHighestKey();
			const float p0 = (float)first->GetPosition();
			const float p1 = (float)last->GetPosition();
			const int32 mode = Editor()->IntSetting("transpose_mode", kTransposePhrase);
			const Placements middle(selected.begin() + 1, selected.end() - 1);
			ChangeEach(edit.Song(), middle, [&](Track*, PlacedPhrase* placement) {
				// With ends at ticks 0 and 1024 and top keys 60 and 72, a placement at 256 has
				// share 0.25 and target 63. Ends at the same position would divide by zero; share
				// 0 then aims at the first one's top key.
				const float share =
					p1 > p0 ? ((float)placement->GetPosition() - p0) / (p1 - p0) : 0.0f;
				(void)placement->AutoTransposeToTopKey(top0 + (top1 - top0) * share, mode);
			});
		}
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrases autotransposed");
	}
}

void AlignLaneSelection(const LaneTracks& lane)
{
	ChangeLaneSelection(lane, "Phrases aligned to beats",
		[](Track*, PlacedPhrase* placement) { placement->AlignToBeats(); });
}

void DetectLaneSelectionTempo(const LaneTracks& lane)
{
	ChangeLaneSelection(lane, "Tempo detected and converted",
		[](Track*, PlacedPhrase* placement) { placement->DetectAndConvertTempo(); });
}

void ConvertSelectionToRelative(int32 mapping)
{
	// A mapping out of range opens no edit, so no version is recorded.
	if (mapping >= kRelativeScaleSemitones && mapping <= kRelativeChordScaleSteps) {
		ChangeSongSelection("Phrases converted to relative",
			[mapping](Track* track, PlacedPhrase* placement) {
				MakeOrdinaryAndAbsolute(placement);
				track->ConvertPhraseToRelative(mapping, placement);
				placement->SetRelativeMode(mapping);
			});
	}
}

void ConvertLaneSelectionToRelative(const LaneTracks& lane, int32 mapping, bool replaceChords)
{
	if (mapping >= kRelativeScaleSemitones && mapping <= kRelativeChordScaleSteps) {
		const int16 bassLimit = (int16)Editor()->IntSetting("ALowestBass", 48);
		if (replaceChords) {
			// The chords go into the tree: the render lock comes before the tracks' locks.
			SongEdit edit(SongEdit::kStructure);
			Placements selected;
			if (edit.IsOpen())
				CollectLaneSelection(edit.Song(), lane, &selected);
			// A loop of its own instead of ChangeEach, which would take each track's lock around
			// the call.
			for (PlacedPhrase* placement : selected) {
				Track* track = LiveTrackOf(edit.Song(), placement);
				if (track == nullptr)
					continue;
				track->ExtractChordsFromPhrase(mapping, placement, true, bassLimit);
				placement->SetRelativeMode(mapping);
				track->Invalidate(0, kWholeSongEnd);
			}
			// Once for the whole pass, and not at all when nothing was selected.
			if (edit.IsOpen() && !selected.empty())
				edit.Song()->InvalidateStructure();
			edit.Tell(kTrackContentsChanged);
			edit.Record("Phrases converted to relative");
		} else {
			ChangeLaneSelection(lane, "Phrases converted to relative",
				[mapping](Track* track, PlacedPhrase* placement) {
					track->ConvertPhraseToRelative(mapping, placement);
					placement->SetRelativeMode(mapping);
				});
		}
	}
}

void ConvertSelectionToAbsolute()
{
	ChangeSongSelection("Phrases converted to absolute",
		[](Track*, PlacedPhrase* placement) { MakeOrdinaryAndAbsolute(placement); });
}

void ConvertLaneSelectionToAbsolute(const LaneTracks& lane)
{
	ChangeLaneSelection(lane, "Phrases converted to absolute",
		[](Track*, PlacedPhrase* placement) { MakeOrdinaryAndAbsolute(placement); });
}

void RenderLaneSelection(const LaneTracks& lane)
{
	ChangeLaneSelection(lane, "Phrases rendered with variations",
		[](Track*, PlacedPhrase* placement) { placement->MakeRendered(); });
}

void DivideLaneSelectionAt(const LaneTracks& lane, int32 tick)
{
	ChangeLaneSelection(lane, "Phrases cut", [tick](Track* track, PlacedPhrase* placement) {
		// Strict at both ends: a placement at 256 of length 512 is split for ticks 257 to 767,
		// while 256 or 768 would leave an empty piece.
		if (placement->GetPosition() < tick
			&& tick < placement->GetPosition() + placement->GetLength())
			(void)track->SplitPhrase(placement, tick);
	});
}

void GlueLaneSelection(const LaneTracks& lane)
{
	{
		SongEdit edit;
		Placements remaining;
		if (edit.IsOpen())
			CollectLaneSelection(edit.Song(), lane, &remaining);
		// One track per pass, chosen by the front placement. From A1, B1, A2 the first pass glues
		// A1 with A2 and the second takes B1. Placements no longer on a track land in neither list
		// and so drop out.
		while (!remaining.empty()) {
			Track* track = LiveTrackOf(edit.Song(), remaining.front());
			PList group;
			Placements rest;
			for (PlacedPhrase* placement : remaining) {
				if (track != nullptr && track->HasPhrase(placement))
					group.AddItem(placement);
				else if (LiveTrackOf(edit.Song(), placement) != nullptr)
					rest.push_back(placement);
			}
			if (track != nullptr && group.CountItems() > 0) {
				PAutoLocker trackLock(track->Locker());
				// The group's pointers are not used after this call; none of them went into rest.
				track->GluePhrases(&group);
				track->Invalidate(0, kWholeSongEnd);
			}
			remaining.swap(rest);
		}
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrases joined");
	}
}

void SaveLaneSelectionToBrowser(const LaneTracks& lane)
{
	// A read is enough, as the song itself stays unchanged; it lasts until the last phrase is
	// saved, keeping the collected pointers valid.
	SongRead read;
	if (read.Song() == nullptr)
		return;
	Placements selected;
	CollectLaneSelection(read.Song(), lane, &selected);
	for (PlacedPhrase* placement : selected)
		Inspectors()->SavePhraseToBrowser(placement);
}
