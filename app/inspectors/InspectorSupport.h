// What the phrase inspector's commands ask of the editor: the automatic transposition of three or
// more selected phrases along a line of their highest keys, and the regeneration of the
// generator page's preview phrase.
#pragma once

#include "framework/PTypes.h"

class PList;
class PhraseEditorElement;
class PlacedPhrase;

// Sorts the placements by position, then by effective length, and transposes every one between
// the first and the last (in the transpose mode) so that its highest rendered key comes closest
// to the straight line from the first's highest key to the last's; the first and the last stay
// as they are. With fewer than three it only sorts; when the first and the last start at the
// same tick there is no line and nothing is transposed. Song lock held.
void AutoTransposeSelectedPhrases(PList* placements, int32 transposeMode);

// Generates the preview's first placement again (its generators keeping their random choices
// when seedsFixed) in the context of the reference placement's track and position, resolves it
// against the chord and scale in force there and fits the preview to it. Nothing without a
// placement in the preview or without a reference on a track. Song lock held.
void RegeneratePreviewPhrase(PhraseEditorElement* preview, bool seedsFixed,
	PlacedPhrase* reference);
