// Spreading a run of rhythm events over a rising list of candidate notes when the two counts
// differ: grouping neighbouring events by length when there are fewer candidates than events,
// and a random subset of the candidates when there are more.
#pragma once

#include "framework/PTypes.h"

// The largest run of events (and number of candidates) one spreading works on.
constexpr int32 kMaxSpreadEvents = 128;

// Labels the count events (lengths in ticks, in event order) so that exactly groups neighbouring
// groups remain, labelled 0 .. groups - 1. Needs 1 <= groups < count <= kMaxSpreadEvents; any
// other call labels every event with its own index, or 0 for every event when groups < 1.
void GroupEventsByLength(int32 count, const int32* lengths, int32 groups, int32* labels);

// The name (index of its first event) of the lightest pair of neighbouring groups whose lower
// group is not named in excluded; the first pair on equal weights; -1 when there is none.
int32 FindLightestGroupPair(int32 count, const int32* lengths, const int32* labels,
	int32 excludedCount, const int32* excluded);

// Fills keep rising positions out of 0 .. total - 1, the first always 0, removing total - keep
// random entries (one draw of Random each). Needs 1 <= keep < total <= kMaxSpreadEvents; any
// other call fills 0 .. keep - 1 (at most kMaxSpreadEvents) without drawing.
void PickRandomNoteSubset(int32 keep, int32 total, int32* positions);
