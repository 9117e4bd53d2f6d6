// What the phrase inspector does with the messages of its generator page: a row's new value goes
// into the generator or rhythm generator of its preview's placed phrase (its working copy, not a
// placement of the composition), the preview is generated again and the undo step recorded; a
// rhythm drawn in the manual rhythm editor ('GMa!') regenerates and records the same way.
#pragma once

#include "framework/PTypes.h"

class PMessage;
class PhraseEditorElement;

// Window looper thread, in the inspector's handler. True when the code is one of the generator
// panels' ('ge!!', 'Ge!!', 'ge2!', 'Ge2!', 'ge3!', 'Ge3!', 'geM!', 'GeM!', 'geMM', 'GeMM',
// 'geC!', 'GeC!') or 'GMa!'. Nothing is stored without a preview, a phrase in it, the
// Modificator the code names or a parameter "cont" of it.
bool HandleGeneratorRowMessage(const PMessage* message, PhraseEditorElement* preview);
