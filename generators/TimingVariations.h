// The variations that move note starts or change note lengths: "Staccato-Legato", "Swing",
// "Strumming", "Quantize" and "Humanize". Their define functions are declared with the
// registry (VariationRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// The quantize grids in ticks, by item of the "selection" choice; 0 past the end.
int32 QuantizeGridOfItem(int32 item);
// How many beats make the group from whose start a tuplet grid is laid; 0 for the plain grids.
int32 QuantizeGroupBeatsOfItem(int32 item);

// Apply functions. Each takes a placement, or a track's PList of placements when the
// variation's kModificatorTargetIsList flag is set; tags and values are not used.
int32 ApplyStaccatoLegato(Modificator* self, void* target, const uint32* tags,
	const uint32* values);
int32 ApplySwing(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyStrumming(Modificator* self, void* target, const uint32* tags, const uint32* values);
// Also called directly by the phrase editor, with a fresh definition and no context.
int32 ApplyQuantize(Modificator* self, void* target, const uint32* tags, const uint32* values);
int32 ApplyHumanize(Modificator* self, void* target, const uint32* tags, const uint32* values);
