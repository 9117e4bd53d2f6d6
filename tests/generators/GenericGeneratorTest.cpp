// Tests of the generic note generator: its definition, how the split parameters and the context
// feed the note-choice stages, repetition links and reproducibility.
#include "generators/GenericGenerator.h"

#include <map>

#include <gtest/gtest.h>

#include "generators/GeneratorRegistry.h"
#include "generators/RhythmEvents.h"
#include "phrases/ProgramRandom.h"

#include "NoteGeneratorTestSupport.h"

using namespace notegentest;

namespace {

// Fixture around one generic generator. A test sets its parameters, passes a hand-written rhythm
// through Generate and inspects the events that come back. Seeds are fixed before each test, so a
// difference between two runs comes from parameters, context or seeds and not from chance.
class GenericGeneratorTest : public testing::Test {
protected:
	// Slots 0, 1 and 2 get the seeds 1234, 1235 and 1236. StagesRunInOrderWithTheirOwnSeeds
	// reseeds with the same sums by hand, so a new base here has to be changed there too.
	void SetUp() override { fGenerator.FixSeeds({0, 1, 2}, 1234); }

	// Each call fills a new placement, so no notes of an earlier run can reach the result. Without
	// a context the generator receives null for both the tags and the values.
	std::vector<PhraseEvent> Generate(const std::vector<PhraseEvent>& rhythm,
		const ApplyContext* context = nullptr, int32 length = 2048)
	{
		PlacedPhrase placement;
		FillPlacement(&placement, length, rhythm);
		fGenerator->Apply(&placement, context != nullptr ? context->fTags : nullptr,
			context != nullptr ? context->fValues : nullptr);
		return EventsOf(placement.GetPhrase());
	}

	// The events by start.
	static std::map<int32, std::vector<PhraseEvent>> ByStart(const std::vector<PhraseEvent>& out)
	{
		// The map iterates in ascending start order while each vector keeps the order of output.
		// The repetition test needs both, as it pairs starts with a table and notes by position.
		std::map<int32, std::vector<PhraseEvent>> starts;
		for (const PhraseEvent& event : out)
			starts[event.fStart].push_back(event);
		return starts;
	}

	// gtest builds a new fixture object for each test, so parameter changes do not carry over to
	// the next one.
	DefinedGenerator fGenerator{DefineGenericGenerator};
};

}  // namespace

TEST_F(GenericGeneratorTest, Definition)
{
	EXPECT_STREQ(fGenerator->GetName(), "Generic Generator");
	EXPECT_EQ(fGenerator->fApply, &ApplyGenericGenerator);
	ASSERT_EQ(fGenerator->fCount, 6);
	struct Expected {
		const char* key;
		int32 kind;
		float maximum;
		int32 points;
		// Entries left out are zero and are not compared, because the loop stops at the number of
		// points.
		float values[3];
	};
	const Expected params[] = {
		{"chordscalenotes", kParamKindTwoValues, 100.0f, 1, {80.0f}},
		{"noterepetition", kParamKindThreeValues, 100.0f, 3, {0.0f, 20.0f, 80.0f}},
		{"polyphonyprop", kParamKindThreeValues, 100.0f, 3, {30.0f, 40.0f, 30.0f}},
		{"allowedpartialpoly", kParamKindBitMenu, 7.0f, 1, {1.0f}},
		{"noteselectionhints", kParamKindBitMenu, 15.0f, 1, {0.0f}},
		{"notelengths", kParamKindMenu, 6.0f, 1, {0.0f}},
	};
	for (int32 i = 0; i < 6; i++) {
		const ModificatorParam& param = fGenerator->GetParam(i);
		const ParamEnvelope& envelope = fGenerator->Envelope(i);
		EXPECT_STREQ(param.fKey, params[i].key);
		EXPECT_EQ(param.fKind, params[i].kind);
		EXPECT_EQ(param.fMaximum, params[i].maximum);
		EXPECT_EQ(param.fFlags & 0x1u, 0x1u);
		EXPECT_EQ(param.fStyle, 0x39u);
		// This has to stop the test on a mismatch: with more than three points the loop below
		// would read past the end of values.
		ASSERT_EQ(envelope.fCount, params[i].points) << params[i].key;
		for (int32 j = 0; j < envelope.fCount; j++) {
			// The shares of a split parameter are stored as points at ticks 0, 1 and 2, so the
			// tick is an index here and not a time.
			EXPECT_EQ(envelope.fPoints[j].fTick, j);
			EXPECT_EQ(envelope.fPoints[j].fValue, params[i].values[j]) << params[i].key;
		}
	}
	EXPECT_STREQ(fGenerator->GetParam(0).fCaptions[0], "Chord Notes: %.0f %%");
	EXPECT_STREQ(fGenerator->GetParam(0).fCaptions[1], "Scale Notes: %.0f %%");
	EXPECT_STREQ(fGenerator->GetParam(1).fCaptions[3], "Repeat Last Note: %.0f %%");
	EXPECT_STREQ(fGenerator->GetParam(2).fCaptions[6], "Full+Partial: %.0f %%");
}

TEST_F(GenericGeneratorTest, ChordSizeComesFromTheContext)
{
	// Every position partial, with four notes allowed: limited to the chord size.
	fGenerator->SetParamPoints(kGenericNoteRepetition, 0.0f, 0.0f, 100.0f);
	// The third share takes all positions. Value 4 below is a single bit of the menu, the one that
	// allows four notes, so a smaller result can only come from the chord.
	fGenerator->SetParamPoints(kGenericPolyphony, 0.0f, 0.0f, 100.0f);
	fGenerator->SetParamConstant(kGenericPartialPolyphony, 4.0f);
	std::vector<PhraseEvent> rhythm = EvenRhythm(2048, 256);

	struct Case {
		bool context;
		std::initializer_list<int32> chord;
		size_t notes;
	};
	// A missing context and a context with an empty chord must both fall back to three notes. The
	// chords of four and two notes then show the limit following the context in both directions.
	const Case cases[] = {
		{false, {}, 3},
		{true, {}, 3},
		{true, {60, 64, 67, 70}, 4},
		{true, {60, 67}, 2},
	};
	for (const Case& c : cases) {
		ApplyContext context = MakeContext(4, c.chord);
		auto starts = ByStart(Generate(rhythm, c.context ? &context : nullptr));
		// 2048 / 256 gives 8 positions, and none may be lost when its note count is cut.
		ASSERT_EQ(starts.size(), 8u);
		for (const auto& [start, notes] : starts) {
			EXPECT_EQ(notes.size(), c.notes) << "start " << start;
			for (const PhraseEvent& note : notes) {
				EXPECT_EQ(note.fFlags, 0x941u);
				// The index counts within the chord and is not a key: with the chord 60, 67 only 0
				// and 1 are valid.
				EXPECT_GE(note.fIndex, 0);
				EXPECT_LT(note.fIndex, (int32)c.notes);
			}
		}
	}
}

TEST_F(GenericGeneratorTest, RepeatedPositionsTakeOverTheNotes)
{
	// Every position after the first repeats the one before: all sound the first one's notes,
	// each with its own start, length and rhythm level.
	fGenerator->SetParamPoints(kGenericNoteRepetition, 100.0f, 0.0f, 0.0f);
	// The rhythm's own length of 10 must not show up in the output, where lengths are measured
	// between starts.
	std::vector<PhraseEvent> rhythm = {RhythmEvent(0, 10, -1), RhythmEvent(256, 10, -3),
		RhythmEvent(384, 10, -2), RhythmEvent(1024, 10, -1)};
	auto starts = ByStart(Generate(rhythm));
	ASSERT_EQ(starts.size(), 4u);
	// A missing start 0 would make operator[] add an empty entry, which the next check then
	// reports.
	const std::vector<PhraseEvent>& first = starts[0];
	ASSERT_FALSE(first.empty());
	// Each length runs to the next start and the last one to the phrase end: 256 - 0, 384 - 256,
	// 1024 - 384 and 2048 - 1024.
	const int32 lengths[] = {256, 128, 640, 1024};
	const int8 levels[] = {-1, -3, -2, -1};
	int32 i = 0;
	for (const auto& [start, notes] : starts) {
		ASSERT_EQ(notes.size(), first.size());
		for (size_t n = 0; n < notes.size(); n++) {
			EXPECT_EQ(notes[n].fIndex, first[n].fIndex);
			EXPECT_EQ(notes[n].fOffset, first[n].fOffset);
			EXPECT_EQ(notes[n].fFlags, first[n].fFlags);
			EXPECT_EQ(notes[n].fLength, lengths[i]);
			EXPECT_EQ(notes[n].fLevelCode, levels[i]);
			EXPECT_EQ(notes[n].fLevel, 1.0f);
		}
		i++;
	}
}

TEST_F(GenericGeneratorTest, SameSeedsSameNotesAndThirdValuesUnused)
{
	std::vector<PhraseEvent> rhythm = EvenRhythm(4096, 128);
	ApplyContext context = MakeContext(4, {60, 64, 67, 71});
	// Both bit menus stand at their maximum, so all their bits are set while reproducibility is
	// checked.
	fGenerator->SetParamConstant(kGenericSelectionHints, 15.0f);
	fGenerator->SetParamConstant(kGenericPartialPolyphony, 7.0f);
	fGenerator->SetParamConstant(kGenericNoteLengths, 3.0f);
	fGenerator->SetParamPoints(kGenericNoteRepetition, 20.0f, 20.0f, 60.0f);
	std::vector<PhraseEvent> first = Generate(rhythm, &context);
	ASSERT_FALSE(first.empty());
	// The second run matches only if Apply reseeds itself; random state left over from the first
	// run would change the notes.
	EXPECT_TRUE(SameOutput(first, Generate(rhythm, &context)));
	for (const PhraseEvent& event : first)
		EXPECT_EQ(event.fLength, 128);

	// The first two shares stay at 20, 20 and 30, 40, while the third ones change from 60 to 3 and
	// from 30 to 99. Equal output shows that the third share is not read.
	fGenerator->SetParamPoints(kGenericNoteRepetition, 20.0f, 20.0f, 3.0f);
	fGenerator->SetParamPoints(kGenericPolyphony, 30.0f, 40.0f, 99.0f);
	EXPECT_TRUE(SameOutput(first, Generate(rhythm, &context)));

	// Another seed for the note choice changes the notes but not the rhythm.
	fGenerator->fParams[0].fSeed = 98765;
	std::vector<PhraseEvent> other = Generate(rhythm, &context);
	EXPECT_FALSE(SameOutput(first, other));
}

TEST_F(GenericGeneratorTest, EmptyRhythmAndSharesOutsideTheirRange)
{
	EXPECT_TRUE(Generate({}).empty());

	// A stored chord share above 100 % counts as 100 %: every monophonic note a chord note.
	fGenerator->SetParamPoints(kGenericNoteRepetition, 0.0f, 0.0f, 100.0f);
	// The second share is the monophonic one. Despite -50 and 400, each of the 8 positions must
	// get exactly one note.
	fGenerator->SetParamPoints(kGenericPolyphony, -50.0f, 400.0f, 0.0f);
	fGenerator->SetParamConstant(kGenericChordScaleNotes, 250.0f);
	std::vector<PhraseEvent> out = Generate(EvenRhythm(2048, 256));
	ASSERT_EQ(out.size(), 8u);
	for (const PhraseEvent& event : out) {
		EXPECT_EQ(event.fFlags, 0x941u);
		EXPECT_EQ(event.fOffset, 0);
	}
}

TEST_F(GenericGeneratorTest, StagesRunInOrderWithTheirOwnSeeds)
{
	// The stages by hand: repetitions from slot 1's seed, polyphony from slot 2's, lengths, then
	// the notes from slot 0's.
	fGenerator->SetParamPoints(kGenericNoteRepetition, 25.0f, 15.0f, 60.0f);
	fGenerator->SetParamPoints(kGenericPolyphony, 20.0f, 50.0f, 30.0f);
	fGenerator->SetParamConstant(kGenericChordScaleNotes, 60.0f);
	fGenerator->SetParamConstant(kGenericPartialPolyphony, 3.0f);
	fGenerator->SetParamConstant(kGenericSelectionHints, 3.0f);
	std::vector<PhraseEvent> rhythm;
	// Twelve steps of 192 ticks fill the 2304 ticks exactly, and the levels cycle through -1, -2
	// and -3.
	for (int32 i = 0; i < 12; i++)
		rhythm.push_back(RhythmEvent(i * 192, 64, (int8)(-1 - i % 3)));
	ApplyContext context = MakeContext(4, {60, 64, 67, 70});
	std::vector<PhraseEvent> out = Generate(rhythm, &context, 2304);

	// The array has spare entries behind the 12 used ones. Zeroing it gives links and note counts
	// a defined value before the stages run.
	RhythmSlot slots[12 + kRhythmSlotSpare] = {};
	for (int32 i = 0; i < 12; i++) {
		slots[i].fStart = i * 192;
		slots[i].fLevel = -1 - i % 3;
	}
	// Reseeding before each random stage keeps them independent: an extra draw while marking
	// repetitions does not shift the polyphony or the notes.
	SetRandomSeed(1234 + 1);
	MarkRepetitions(12, slots, 2304, 0.25f, 0.15f);
	SetRandomSeed(1234 + 2);
	AssignPolyphony(12, slots, 2304, 0.2f, 0.5f, 3, 4);
	SetSlotLengths(12, slots, 2304, 0);
	SetRandomSeed(1234 + 0);
	ChooseNotes(12, slots, 2304, 0.6f, 3, 4);

	std::vector<PhraseEvent> expected;
	for (int32 i = 0; i < 12; i++) {
		// A negative link is the distance back to the repeated slot, and links can chain. If slot
		// 5 holds -1 and slot 4 holds -2, the notes of slot 5 come from slot 3.
		int32 source = i;
		while (slots[source].fLink < 0)
			source += slots[source].fLink;
		for (int32 n = 0; n < slots[source].fNoteCount; n++) {
			PhraseEvent event;
			// Start, length and level belong to the slot itself; flags, index and offset come from
			// the source at the end of the chain.
			event.fStart = slots[i].fStart;
			event.fLength = slots[i].fLength;
			event.fLevelCode = (int8)slots[i].fLevel;
			event.fFlags = (uint32)slots[source].fNoteFlags[n];
			event.fIndex = (int8)slots[source].fNoteIndexes[n];
			event.fOffset = (int8)slots[source].fNoteOffsets[n];
			expected.push_back(event);
		}
	}
	// Two empty lists would compare equal and prove nothing.
	ASSERT_FALSE(expected.empty());
	EXPECT_TRUE(SameOutput(out, expected));
}
