// The magnet step of a track render.
#include "TrackMagnet.h"

#include <cstdlib>

#include "framework/PList.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "Modificator.h"
#include "PlacedPhrase.h"

namespace {

// Shifts a placement's pitch toward a target chosen by its magnet mode. The envelope modes read
// the target from the envelope at the placement's position; the other two search the list for a
// placement that ends where this one begins and hand it to the placement as reference. A missing
// envelope, list or predecessor leaves the placement as it was.
constexpr int32 kNoDistance = 1000000;

}  // namespace

TrackMagnet::TrackMagnet(const PList* placements, const Modificator* envelope) :
	fPlacements(placements),
	fEnvelope(envelope)
{
}

void TrackMagnet::ApplyMagnet(PlacedPhrase* placement)
{
	if (placement == nullptr)
		return;
	switch (placement->MagnetMode()) {
		case kMagnetEnvelopeTopKey:
		case kMagnetEnvelopeAverage: {
			if (fEnvelope == nullptr)
				return;
			float target = fEnvelope->GetParamValue(0, placement->GetPosition());
			if (placement->MagnetMode() == kMagnetEnvelopeTopKey)
				placement->AutoTransposeToTopKeyKeepMode(target);
			else
				placement->AutoTransposeToKey(target);
			return;
		}
		case kMagnetMinimizeDistance:
		case kMagnetAverageHeight: {
			if (fPlacements == nullptr)
				return;
			int32 index = fPlacements->IndexOf(placement);
			if (index < 0)
				return;
			PlacedPhrase* previous = FindMagnetPrevious(placement, *fPlacements, index);
			if (previous == nullptr)
				return;
			if (placement->MagnetMode() == kMagnetMinimizeDistance)
				placement->MagnetMinimizeDistance(previous);
			else
				placement->MagnetToAverageHeight(previous);
			return;
		}
		default:
			return;
	}
}

PlacedPhrase* FindMagnetPrevious(PlacedPhrase* placement, const PList& placements, int32 index)
{
	PlacedPhrase* candidates[kMagnetLookBack];
	int32 count = 0;
	// Walks backward from the nearest list neighbour: index 10 looks at 9 down to 2, index 3 at 2
	// down to 0.
	for (int32 i = index - 1; i >= 0 && i >= index - kMagnetLookBack; i--) {
		PlacedPhrase* other = (PlacedPhrase*)placements.ItemAt(i);
		if (other == nullptr || other == placement)
			continue;
		// The ends must meet to the tick: position 512 with effective length 512 matches a
		// placement at 1024, not one at 1025.
		if (other->GetPosition() + other->GetEffectiveLength() == placement->GetPosition())
			candidates[count++] = other;
	}
	if (count == 0)
		return nullptr;
	if (count == 1)
		return candidates[0];

	int32 highest = 0;
	PlacementTrack* track = placement->GetTrack();
	Chord chord;
	Scale scale;
	// Resolving rewrites this placement's rendered notes, which is why it waits until there is a
	// tie to settle. Without a track or chord, highest stays 0 and the candidate with the lowest
	// top key wins.
	if (track != nullptr && track->ChordAndScaleAt(placement->GetPosition(), &chord, &scale)) {
		placement->ResolveNotes(0, placement->GetEffectiveLength(), &chord, &scale, true, false,
			false);
		highest = placement->GetRendered()->GetHighestKey();
	}
	PlacedPhrase* best = candidates[0];
	int32 bestDistance = kNoDistance;
	// Met first is the one with the higher list index; it stays on equal distance.
	for (int32 i = 0; i < count; i++) {
		// Candidates are not resolved here; their rendered notes are compared as they stand, so
		// earlier placements need rendering first.
		int32 distance = abs(candidates[i]->GetRendered()->GetHighestKey() - highest);
		if (distance < bestDistance) {
			bestDistance = distance;
			best = candidates[i];
		}
	}
	return best;
}
