// The generator parameter panels of the phrase inspector's generator page: one row per parameter
// of a generator phrase's generator, or of its rhythm generator, appended to a column of the page
// (the manual rhythm editor in place of rows for "Manual Editing"). A panel has no object of its
// own: it is the rows it appended. Every row posts to its target (the phrase inspector) with the
// placed phrase as "phrase" and the parameter's index, hidden parameters counted, as "cont".
// The inspector takes a page of these rows down with RetireElement (RetiredRows.h), the page
// carrying the inspector as its own target, so that a slider dragged while its own message
// rebuilds the page keeps posting to it.
#pragma once

#include "framework/PMessage.h"

class PlacedPhrase;
class UIElement;

// Window looper thread, during the page's build; the placed phrase (the inspector's working
// copy) outlives the rows. The rows carry the callback and cookie when given.
// Rows with the codes 'ge!!', 'geC!', 'geM!', 'ge3!', 'ge2!', 'geMM' for the source phrase's
// generator; nothing without one. A slider flagged 0x1000 is indented by 60 pixels.
void BuildGeneratorParameterPanel(UIElement* parent, PlacedPhrase* placement,
	PMessageCallback callback, void* cookie);
// Nothing unless the source phrase uses its rhythm generator (phrase flag 0x40). Rows with the
// codes 'Ge!!' ... 'GeMM'; sliders flagged 0x100 open a row of compact sliders that the next one
// flagged 0x200 closes. For "Manual Editing", the manual rhythm editor instead.
void BuildRhythmGeneratorParameterPanel(UIElement* parent, PlacedPhrase* placement,
	PMessageCallback callback, void* cookie);
