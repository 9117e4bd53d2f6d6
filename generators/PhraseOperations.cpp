// "Double Phrase", "Triple Phrase" and "Mirror Horizontally".
#include "PhraseOperations.h"

#include <algorithm>
#include <cstdint>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorSupport.h"
#include "ParamDefinition.h"
#include "VariationRegistry.h"

namespace {

// Saturates instead of wrapping: a sum past INT32_MAX becomes INT32_MAX, so a far-off event stays
// at the far end rather than jumping to a negative start. Callers must do their arithmetic in
// int64 first.
int32 ClampTicks(int64 ticks)
{
	return (int32)std::clamp<int64>(ticks, INT32_MIN, INT32_MAX);
}

void DefinePhraseOperation(Modificator* modificator, const char* name, const char* description,
	ModificatorApplyFunc apply)
{
	BeginDefinition(modificator, name, apply);
	modificator->SetDescription(description);
}

// Appends a copy of each of the first count events, moved by offset.
void AppendShiftedCopies(Phrase* phrase, int32 count, int64 offset)
{
	// The bound is the caller's count from before any copy went in, so the loop ends although the
	// phrase grows. Indexes below count must keep naming the source events while copies are added.
	for (int32 i = 0; i < count; i++) {
		PhraseEvent copy = *phrase->GetEvent(i);
		copy.fStart = ClampTicks(copy.fStart + offset);
		phrase->AddEvent(copy);
	}
}

// Hands each placement's rendered phrase to the transform; the source phrase from GetPhrase is not
// touched. A single placement and a list take the same path once collected.
void ApplyToPlacements(Modificator* self, void* target, void (*transform)(Phrase*))
{
	PList placements;
	CollectTargetPlacements(self, target, &placements);
	for (int32 p = 0; p < placements.CountItems(); p++)
		transform(((PlacedPhrase*)placements.ItemAt(p))->GetRendered());
}

}  // namespace

void DoublePhraseEvents(Phrase* phrase)
{
	int32 count = phrase->CountEvents();
	if (count < 1)
		return;
	// Squeezes the events into the first half. With a phrase length of 1024, an event at 300
	// lasting 101 goes to 150 lasting 50, and its copy then starts at 150 + 512 = 662.
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		event->fLength >>= 1;
		event->fStart >>= 1;
	}
	// Takes the number of events still to be added, not the new total.
	phrase->ReserveEvents(count);
	AppendShiftedCopies(phrase, count, phrase->Length() >> 1);
}

void TriplePhraseEvents(Phrase* phrase)
{
	int32 count = phrase->CountEvents();
	if (count < 1)
		return;
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		event->fLength /= 3;
		event->fStart /= 3;
	}
	// Held in 64 bits so that 2 * length below cannot overflow.
	int64 length = phrase->Length();
	phrase->ReserveEvents(2 * count);
	AppendShiftedCopies(phrase, count, length / 3);
	// Multiplying before dividing keeps the rounding small: a length of 500 gives offsets 166 and
	// 333, where twice 166 would give 332. Passing the same count again copies the squeezed
	// originals, not the first set of copies.
	AppendShiftedCopies(phrase, count, 2 * length / 3);
}

void MirrorPhraseEvents(Phrase* phrase)
{
	int32 count = phrase->CountEvents();
	if (count < 1)
		return;
	PhraseEvent* events = phrase->Events();
	// An event's new start is the distance from its old end to the phrase end, so reversing alone
	// does not order them. In a length of 1024, events at 0 lasting 900 and at 100 lasting 50
	// reverse to starts 874 and 124, which the sort puts right.
	std::reverse(events, events + count);
	int64 length = phrase->Length();
	for (int32 i = 0; i < count; i++)
		events[i].fStart = ClampTicks(length - ((int64)events[i].fStart + events[i].fLength));
	// Stable, so that equal starts keep the reversed order and every render agrees.
	std::stable_sort(events, events + count,
		[](const PhraseEvent& a, const PhraseEvent& b) { return a.fStart < b.fStart; });
}

// #pragma mark - Definitions

Modificator* DefineDoublePhrase(Modificator* modificator)
{
	DefinePhraseOperation(modificator, "Double Phrase",
		"Double the phrase keeping the same length.", ApplyDoublePhrase);
	return modificator;
}

Modificator* DefineTriplePhrase(Modificator* modificator)
{
	DefinePhraseOperation(modificator, "Triple Phrase",
		"Triple the phrase keeping the same length.", ApplyTriplePhrase);
	return modificator;
}

Modificator* DefineMirrorHorizontally(Modificator* modificator)
{
	DefinePhraseOperation(modificator, "Mirror Horizontally",
		"The phrase is mirrored horizontally.", ApplyMirrorHorizontally);
	return modificator;
}

// #pragma mark - Apply functions

int32 ApplyDoublePhrase(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	ApplyToPlacements(self, target, DoublePhraseEvents);
	return 0;
}

int32 ApplyTriplePhrase(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	ApplyToPlacements(self, target, TriplePhraseEvents);
	return 0;
}

int32 ApplyMirrorHorizontally(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	(void)tags;
	(void)values;
	ApplyToPlacements(self, target, MirrorPhraseEvents);
	return 0;
}
