// The magnet step of a track render: which target or previous placement each magnet mode
// follows, for a track's list of placements.
#pragma once

#include "framework/PTypes.h"

#include "PlacementServices.h"

class Modificator;
class PList;

// Magnet modes
enum {
	kMagnetOff = 0,
	kMagnetMinimizeDistance = 1,
	kMagnetAverageHeight = 2,
	kMagnetEnvelopeTopKey = 128,
	kMagnetEnvelopeAverage = 129,
};

// Placements before a placement that are looked at for the one it follows.
constexpr int32 kMagnetLookBack = 8;

// Passed to PlacedPhrase::PrepareRender by the track render, right after generation and before
// the variations. Neither the list nor the envelope is owned; both must outlive the render.
class TrackMagnet : public PlacementMagnet {
public:
	// placements: the track's placements in track order. envelope: the track's own phrase
	// envelope, else the composition's global one; null when there is neither.
	TrackMagnet(const PList* placements, const Modificator* envelope);

	void ApplyMagnet(PlacedPhrase* placement) override;

private:
	const PList* fPlacements;
	const Modificator* fEnvelope;
};

// The placement that placement follows: among the kMagnetLookBack placements before index in
// the list, those that end where it begins; with several, the one whose rendered highest key is
// nearest to its own (placement is resolved for that with the chord and scale under it). Null
// when none ends there.
PlacedPhrase* FindMagnetPrevious(PlacedPhrase* placement, const PList& placements, int32 index);
