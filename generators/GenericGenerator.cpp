// The generic note generator: the note-choice stages over the rhythm positions of a phrase.
#include "GenericGenerator.h"

#include <memory>
#include <new>
#include <vector>

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "ApplyContext.h"
#include "ChordGenerator.h"
#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

const char* const kGenericGeneratorName = "Generic Generator";

// Chord notes assumed when the context names no chord.
constexpr int32 kDefaultChordNotes = 3;
constexpr float kPercent = 100.0f;

// The random stages and the seed slot each one draws from.
constexpr int32 kNotesSeed = 0;
constexpr int32 kRepetitionSeed = 1;
constexpr int32 kPolyphonySeed = 2;

// A share of a split parameter: the value of one of its points, kept to the definition's range
// and turned into a fraction. A point the envelope lacks reads as 0.
float ReadShare(const Modificator* generator, int32 param, int32 point)
{
	int32 tick;
	float value;
	if (generator->GetEnvelopePoint(param, point, &tick, &value) != 0)
		return 0.0f;
	return ClampParamValue(generator->ParamDefinition(param), value) / kPercent;
}

// The chord size the stages work with; a context with an empty or outsized chord is kept to what
// a slot can hold.
int32 ChordNoteCount(const uint32* tags, const uint32* values)
{
	if (!HasContextTag(tags, FourCC('C', 'h', 'd', 'N')))
		return kDefaultChordNotes;
	int32 notes = GetContextInt(tags, values, FourCC('C', 'h', 'd', 'N'));
	if (notes < 1)
		return 1;
	if (notes > kRhythmSlotMaxNotes)
		return kRhythmSlotMaxNotes;
	return notes;
}

// For each entry the one whose notes it sounds: links are followed back to an entry with notes
// of its own, a link that would leave the list ending the walk where it stands. A link leads
// to an earlier entry, whose walk is known by then: one pass, however long the chains.
std::vector<int32> NoteSources(const RhythmSlot* entries, int32 count)
{
	std::vector<int32> sources((size_t)count);
	for (int32 i = 0; i < count; i++) {
		int32 link = entries[i].fLink;
		int32 earlier = i + link;
		sources[(size_t)i] = link >= 0 || earlier < 0 ? i : sources[(size_t)earlier];
	}
	return sources;
}

}  // namespace

Modificator* DefineGenericGenerator(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, kGenericGeneratorName, ApplyGenericGenerator);
	if (generator == nullptr)
		return nullptr;

	int32 notes = DefineParam(generator,
		{"chordscalenotes", "Note Usage", kParamKindTwoValues, 0.0f, 100.0f, 80.0f, "%.0f",
			kParamConstant, 0x39, "Specify the proportion of chord and scale notes."});
	SetParamCaption(generator, notes, 0, "Chord Notes: %.0f %%");
	SetParamCaption(generator, notes, 1, "Scale Notes: %.0f %%");

	int32 repetition = DefineParam(generator,
		{"noterepetition", "Note Repetition", kParamKindThreeValues, 0.0f, 100.0f, 0.0f, "%.0f",
			kParamConstant, 0x39,
			"Specify how notes are repeated. It is possible\nto repeat the last or second last "
			"note."});
	generator->SetParamPoints(repetition, 0.0f, 20.0f, 80.0f);
	SetParamCaption(generator, repetition, 3, "Repeat Last Note: %.0f %%");
	SetParamCaption(generator, repetition, 4, "Other");
	SetParamCaption(generator, repetition, 5, "Repeat Next To Last: %.0f %%");
	SetParamCaption(generator, repetition, 6, "Other");

	int32 polyphony = DefineParam(generator,
		{"polyphonyprop", "Polyphony Proportions", kParamKindThreeValues, 0.0f, 100.0f, 30.0f,
			"%.0f", kParamConstant, 0x39,
			"Specify polyphony.\nFull polyphony means using all chord notes.\nPartial polyphony is "
			"between 1 and full."});
	generator->SetParamPoints(polyphony, 30.0f, 40.0f, 30.0f);
	SetParamCaption(generator, polyphony, 3, "Full Polyphony: %.0f %%");
	SetParamCaption(generator, polyphony, 4, "Mono+Partial: %.0f %%");
	SetParamCaption(generator, polyphony, 5, "Monophonic Notes: %.0f %%");
	SetParamCaption(generator, polyphony, 6, "Full+Partial: %.0f %%");

	DefineParam(generator,
		{"allowedpartialpoly", "Allowed Partial Polyphony|2|3|4", kParamKindBitMenu, 0.0f, 7.0f,
			1.0f, "", kParamConstant, 0x39,
			"Specify the partial polyphony to be used.\nThis is an optional setting."});
	DefineParam(generator,
		{"noteselectionhints",
			"Note Selection Hints|Include Bass Note|Include Chord Highest Note|"
			"Include Note Below Chord Highest|Include Note Above Chord Highest",
			kParamKindBitMenu, 0.0f, 15.0f, 0.0f, "", kParamConstant, 0x39,
			"Specify special notes to be included in the generated phrase.\nThis is an optional "
			"setting."});
	DefineParam(generator,
		{"notelengths",
			"Note Lengths|Note On Until Next Event|Equal Lengths - Shortest Interval|"
			"Equal Lengths - 1 Beat|Equal Lengths - 1/2 Beat|Equal Lengths - 1/4 Beat|"
			"Equal Lengths - 1/8 Beat|Equal Lengths - 1/16 Beat",
			kParamKindMenu, 0.0f, 6.0f, 0.0f, "", kParamConstant, 0x39,
			"Specify the note lengths in the phrase.\nNotes can last until the next event,\nor can "
			"have equal lengths."});
	return generator;
}

int32 ApplyGenericGenerator(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr || self->fCount <= kGenericNoteLengths)
		return 0;
	int32 length = placement->GetLength();
	int32 position = placement->GetPosition();
	int32 chordNotes = ChordNoteCount(tags, values);

	float chordShare = ReadShare(self, kGenericChordScaleNotes, 0);
	float repeatLastShare = ReadShare(self, kGenericNoteRepetition, 0);
	float repeatNextToLastShare = ReadShare(self, kGenericNoteRepetition, 1);
	float fullShare = ReadShare(self, kGenericPolyphony, 0);
	float monophonicShare = ReadShare(self, kGenericPolyphony, 1);
	uint32 partialMask = (uint32)GetParamInt(self, kGenericPartialPolyphony, position);
	uint32 hints = (uint32)GetParamInt(self, kGenericSelectionHints, position);
	int32 lengthMode = GetParamInt(self, kGenericNoteLengths, position);

	Phrase* phrase = placement->GetPhrase();
	std::unique_ptr<RhythmSlot[]> entries(
		new (std::nothrow) RhythmSlot[(size_t)phrase->CountEvents() + kRhythmSlotSpare]());
	if (!entries)
		return 0;
	RhythmSlot* slots = entries.get();
	int32 count = BuildNoteEntries(phrase, slots, false);

	self->SeedRandom(kRepetitionSeed);
	MarkRepetitions(count, slots, length, repeatLastShare, repeatNextToLastShare);
	self->SeedRandom(kPolyphonySeed);
	AssignPolyphony(count, slots, length, fullShare, monophonicShare, partialMask, chordNotes);
	SetSlotLengths(count, slots, length, lengthMode);
	self->SeedRandom(kNotesSeed);
	ChooseNotes(count, slots, length, chordShare, hints, chordNotes);

	phrase->MakeEmpty();
	std::vector<int32> sources = NoteSources(slots, count);
	for (int32 i = 0; i < count; i++) {
		const RhythmSlot& entry = slots[i];
		const RhythmSlot& source = slots[sources[(size_t)i]];
		for (int32 n = 0; n < source.fNoteCount && n < kRhythmSlotMaxNotes; n++) {
			PhraseEvent event;
			event.fStart = entry.fStart;
			event.fLength = entry.fLength;
			event.fLevel = 1.0f;
			event.fLevelCode = (int8)entry.fLevel;
			event.fFlags = (uint32)source.fNoteFlags[n];
			event.fIndex = (int8)source.fNoteIndexes[n];
			event.fOffset = (int8)source.fNoteOffsets[n];
			phrase->AddEvent(event);
		}
	}
	return 0;
}
