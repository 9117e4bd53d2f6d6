// "Manual Editing" and "Dummy": definitions, apply functions and capturing a rhythm.
#include "PseudoGenerators.h"

#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "ParamDefinition.h"
#include "RhythmEvents.h"

const char* const kManualEditingGeneratorName = "Manual Editing";
const char* const kDummyGeneratorName = "Dummy";

namespace {

// A starting length only; SetEventLengthsToNext runs over the phrase once all events are in.
constexpr int32 kManualEventLength = 32;
constexpr uint32 kChordRootFlags = kEventChordForm | kEventOffsetSemitones;

// The sign is ignored and the match is exact: -1 is strong and 2 is medium, while 0, 1.5 or 3 fall
// through to weak.
int8 LevelOfPoint(float value)
{
	if (value == 1.0f || value == -1.0f)
		return kAccentStrong;
	if (value == 2.0f || value == -2.0f)
		return kAccentMedium;
	return kAccentWeak;
}

}  // namespace

void DefineManualEditing(Modificator* modificator)
{
	BeginDefinition(modificator, kManualEditingGeneratorName, ApplyManualEditing);
	// Must stay the first parameter: envelope 0, which ApplyManualEditing reads as the rhythm,
	// belongs to it.
	ParamSetup snap = {"snap", "Snap|1 Beat|Half Beat|Quarter Beat|1/8 Beat|1/16 Beat",
		kParamKindMenu, 0.0f, 4.0f, 0.0f, "", kParamConstant | kParamHidden, 0x39};
	DefineParam(modificator, snap);
	// The envelope holds the hand-edited rhythm, which starts empty.
	modificator->ClearEnvelope(0);
}

void DefineDummyGenerator(Modificator* modificator)
{
	BeginDefinition(modificator, kDummyGeneratorName, ApplyDummyGenerator);
}

int32 ApplyManualEditing(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr)
		return 0;
	Phrase* phrase = placement->GetPhrase();
	// Emptied before the envelope is checked, so a generator with no points yields an empty phrase
	// instead of keeping the old rhythm.
	phrase->MakeEmpty();
	const ParamEnvelope& envelope = self->Envelope(0);
	if (self->fCount < 1 || envelope.fPoints == nullptr)
		return 0;
	for (int32 j = 0; j < envelope.fCount; j++) {
		PhraseEvent event;
		event.fStart = envelope.fPoints[j].fTick;
		event.fLength = kManualEventLength;
		event.fLevel = 1.0f;
		event.fFlags = kChordRootFlags;
		// The accent travels in the level code alone; fLevel is 1.0 for every event.
		event.fLevelCode = LevelOfPoint(envelope.fPoints[j].fValue);
		phrase->AddEvent(event);
	}
	// Has to follow the loop, since an event's successor is not known until all points are added.
	SetEventLengthsToNext(phrase, placement->GetLength());
	return 0;
}

int32 ApplyDummyGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)self;
	(void)tags;
	(void)values;
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (placement == nullptr)
		return 0;
	Phrase* phrase = placement->GetPhrase();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		// Assigned, not merged, so flags from the rhythm generator are lost; starts, lengths and
		// accents stay.
		event->fFlags = kChordRootFlags;
		event->fIndex = 0;
		event->fOffset = 0;
	}
	return 0;
}

void StoreRhythmInModificator(Modificator* modificator, PlacedPhrase* placement)
{
	// A null placement leaves the envelope as it was; the modificator itself is not checked here.
	if (placement != nullptr)
		StoreRhythmEnvelope(modificator, *placement->GetPhrase());
}

// Captures the phrase that variations such as "Double Phrase" rewrite, so their changes to the
// rhythm are included.
void StoreRenderedRhythmInModificator(Modificator* modificator, PlacedPhrase* placement)
{
	if (placement != nullptr)
		StoreRhythmEnvelope(modificator, *placement->GetRendered());
}
