// The variations that change note keys: "Transpose" and "Limit Note Range". Their define
// functions are declared with the registry (VariationRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Items of the "rangemode" choice of "Limit Note Range".
enum {
	kRangeModeRemove = 0,
	kRangeModeTranspose = 1,
};

// On a placement: sets its variation transpose amount, which resolution adds to every key. On a
// track's PList of placements: moves the rendered keys and key limits of every placement and
// keeps the amount in the variation (kModificatorTransposeValid and fTransposeAmount).
int32 ApplyTranspose(Modificator* self, void* target, const uint32* tags, const uint32* values);
// Works on a track's PList of placements only: drops the rendered notes outside the range or
// folds them into it by octaves.
int32 ApplyLimitNoteRange(Modificator* self, void* target, const uint32* tags,
	const uint32* values);

// The key limited to low .. high by the mode: unchanged inside the range, else folded by octaves
// (kRangeModeTranspose) or dropped; a dropped note gets kUnresolvedKey.
int16 LimitKeyToRange(int16 key, int16 low, int16 high, int32 mode);
