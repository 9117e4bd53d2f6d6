// The variations that edit single notes of a placement: "Remove Note" and "Double Note" over the
// notes a selection criterion chooses, "Join Notes", "Swap Chord Notes" and "Permute Chord
// Notes". The define functions are declared with the variation registry.
#pragma once

#include "framework/PTypes.h"

class Modificator;

// A placement, or a track's list of placements when the variation's list flag is set.
int32 ApplyRemoveNote(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyDoubleNote(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyJoinNotes(Modificator* self, void* target, const uint32* tags, const uint32* values);
// A placement; the context's 'ChdN' (3 when absent) is the chord's note count.
int32 ApplySwapChordNotes(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
int32 ApplyPermuteChordNotes(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
