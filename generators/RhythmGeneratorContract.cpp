// The common reads of the rhythm generators.
#include "RhythmGeneratorContract.h"

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "ApplyContext.h"
#include "ParamDefinition.h"

// Gives the rhythm generators their shared start: a phrase's own Modificator, created if there is
// none and otherwise reused, the typed target placement, and a basic event.
Modificator* BeginRhythmGeneratorDefinition(Phrase* phrase, const char* name,
	int32 (*apply)(Modificator*, void*, const uint32*, const uint32*))
{
	if (phrase == nullptr)
		return nullptr;
	if (phrase->GetGenerator() == nullptr)
		phrase->AdoptGenerator(new Modificator);
	Modificator* generator = phrase->GetGenerator();
	BeginDefinition(generator, name, apply);
	return generator;
}

PlacedPhrase* RhythmTargetPlacement(Modificator* self, void* target)
{
	if (self == nullptr)
		return nullptr;
	// The cast is unchecked, so target must really point to a PlacedPhrase; a null target comes
	// back as null.
	return static_cast<PlacedPhrase*>(target);
}

PhraseEvent MakeRhythmEvent(int32 start, int32 length, uint32 flags, int8 rhythmLevel)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fLevel = 1.0f;
	event.fFlags = flags;
	event.fLevelCode = rhythmLevel;
	return event;
}
