// The chord generator and the entry list shared by the note generators.
#include "ChordGenerator.h"

#include <memory>
#include <new>

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorRegistry.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

const char* const kChordGeneratorName = "Chord Generator";

// A chord note past the chord's last note stays silent instead of wrapping an octave up.
constexpr uint32 kVoicedChordNoteFlags =
	kEventGenerated | kEventStrict | kEventOffsetSemitones | kEventChordForm;
// Unlike the chord-note flags, these leave out kEventStrict: the bass entries in the table all use
// index 0, so they never reach past the end of a chord.
constexpr uint32 kVoicedBassFlags = kEventGenerated | kEventBassForm | kEventOffsetSemitones;

// Size of the note array in each voicing; no fCount in the table may exceed it.
constexpr int32 kVoicingNotes = 7;
constexpr int32 kExtensionCount = 5;

// One chord member: fIndex counts chord notes from 0, and fOffset shifts the note in semitones, so
// -12 is one octave down.
struct VoicedNote {
	bool fBass;
	int8 fIndex;
	int8 fOffset;
};

// The notes of one extension, in the order they are written.
struct Voicing {
	int32 fCount;
	VoicedNote fNotes[kVoicingNotes];
};

// Indexed directly by the "extension" value, so the rows must stay in menu order. Row 1, for
// example, gives the bass an octave down, chord notes 0 and 2, note 1 an octave up, then notes 3
// to 5. On a three-note chord those last three stay silent because of the strict flag.
const Voicing kVoicings[kExtensionCount] = {
	{6, {{false, 0, 0}, {false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 5, 0}}},
	{7,
		{{true, 0, -12}, {false, 0, 0}, {false, 2, 0}, {false, 1, 12}, {false, 3, 0}, {false, 4, 0},
			{false, 5, 0}}},
	{7,
		{{true, 0, -24}, {false, 1, -12}, {false, 0, 0}, {false, 1, 12}, {false, 3, 0},
			{false, 4, 0}, {false, 5, 0}}},
	{7,
		{{true, 0, -24}, {false, 2, -12}, {false, 1, 0}, {false, 2, 0}, {false, 3, 0},
			{false, 4, 0}, {false, 5, 0}}},
	{7,
		{{true, 0, -12}, {false, 2, -12}, {false, 1, 0}, {false, 0, 12}, {false, 3, 0},
			{false, 4, 0}, {false, 5, 0}}},
};

// The rhythm entry supplies time, length and accent, the voicing supplies pitch, so all notes of
// one chord start and end together.
PhraseEvent MakeVoicedNote(const RhythmSlot& entry, const VoicedNote& note)
{
	PhraseEvent event;
	event.fStart = entry.fStart;
	event.fLength = entry.fLength;
	event.fLevel = 1.0f;
	event.fLevelCode = (int8)entry.fLevel;
	event.fFlags = note.fBass ? kVoicedBassFlags : kVoicedChordNoteFlags;
	event.fIndex = note.fIndex;
	event.fOffset = note.fOffset;
	return event;
}

}  // namespace

int32 BuildNoteEntries(const Phrase* phrase, RhythmSlot* entries, bool keepLengths)
{
	if (phrase == nullptr || entries == nullptr)
		return 0;
	int32 count = 0;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		// Only neighbours are compared, so equal starts merge only when adjacent in the list.
		// Starts 0, 0, 128 give two entries, the first taken from the first event at 0.
		if (i > 0 && phrase->GetEvent(i - 1)->fStart == event->fStart)
			continue;
		RhythmSlot& entry = entries[count++];
		entry.fStart = event->fStart;
		entry.fLevel = event->fLevelCode;
		if (keepLengths)
			entry.fLength = event->fLength;
	}
	return count;
}

Modificator* DefineChordGenerator(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, kChordGeneratorName, ApplyChordGenerator);
	if (generator == nullptr)
		return nullptr;
	// Parameters are read back by index, so this one must be defined before "notelengths" to match
	// the enum in the header.
	DefineParam(generator,
		{"extension", "Extension|None|Extension 1|Extension 2|Extension 3|Extension 4",
			kParamKindMenu, 0.0f, 4.0f, 0.0f, "", kParamConstant, 0x39,
			"Specify special arrangement of notes.\n(B=bass; 0,1,2,3...=chord notes, lowest is 0\n"
			"transposition in octaves are in brackets)\n- None: only chord notes are used.\n"
			"- Extension1: B(-1), 0, 2, 1(+1)\n- Extension2: B(-2), 1(-1), 0, 2\n"
			"- Extension3: B(-2), 2(-1), 1, 2\n- Extension4: B(-1), 2(-1), 1, 0(+1)"});
	DefineParam(generator,
		{"notelengths",
			"Note Lengths|Note On Until Next Event|Equal Lengths - Shortest Interval|"
			"Equal Lengths - 1 Beat|Equal Lengths - 1/2 Beat|Equal Lengths - 1/4 Beat|"
			"Equal Lengths - 1/8 Beat|Equal Lengths - 1/16 Beat",
			kParamKindMenu, 0.0f, 6.0f, 0.0f, "", kParamConstant, 0x39,
			"Specify note lengths to be used."});
	return generator;
}

int32 ApplyChordGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr || self->fCount <= kChordGeneratorNoteLengths)
		return 0;
	int32 length = placement->GetLength();
	int32 position = placement->GetPosition();
	// Values read from a file are kept to the menus before they pick a voicing.
	int32 extension = GetParamInt(self, kChordGeneratorExtension, position);
	int32 lengthMode = GetParamInt(self, kChordGeneratorNoteLengths, position);

	Phrase* phrase = placement->GetPhrase();
	// The trailing parentheses zero the slots, as BuildNoteEntries requires. A failed allocation
	// returns before the phrase has been changed.
	std::unique_ptr<RhythmSlot[]> entries(
		new (std::nothrow) RhythmSlot[(size_t)phrase->CountEvents() + kRhythmSlotSpare]());
	if (!entries)
		return 0;
	// The rhythm has to be copied out here, because the phrase is emptied below and refilled with
	// the chords.
	int32 count = BuildNoteEntries(phrase, entries.get(), true);
	SetSlotLengths(count, entries.get(), length, lengthMode);

	phrase->MakeEmpty();
	// Guards the table lookup; a value outside it leaves the phrase empty.
	if (extension < 0 || extension >= kExtensionCount)
		return 0;
	const Voicing& voicing = kVoicings[extension];
	// Each entry becomes a full chord: 4 entries with a 7-note voicing reserve 28 events.
	phrase->ReserveEvents(count * voicing.fCount);
	for (int32 i = 0; i < count; i++) {
		for (int32 n = 0; n < voicing.fCount; n++)
			phrase->AddEvent(MakeVoicedNote(entries[i], voicing.fNotes[n]));
	}
	return 0;
}
