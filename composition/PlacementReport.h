// The text with which a track reports the placements its validation removed.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// Writes the report of count removed placements and the reasons that occurred; always
// terminated, cut to fit.
void FormatPlacementRemovalReport(int32 count, bool noMorphSource, bool twoMorphers, char* out,
	size_t outSize);
