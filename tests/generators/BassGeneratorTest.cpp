// Tests of the bass generator: definition, candidate notes, movement patterns, random choices,
// connection and transposition.
#include "generators/BassGenerator.h"

#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "generators/BassConnection.h"
#include "generators/GeneratorRegistry.h"
#include "generators/RhythmEvents.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"

namespace {

// The flags fix the unit of an event's offset: with 0x90 it counts semitones from the bass, with
// 0xC0 scale steps from the bass. With 0x11 the index selects a chord note. Two offsets can only
// be compared when their flags match.
constexpr uint32 kBass = 0x90;
constexpr uint32 kBassSteps = 0xC0;
constexpr uint32 kChord = 0x11;

// Holds the three event fields that the generator rewrites, so whole lines can be compared as
// vectors. Fields that must survive from the rhythm are checked on the events themselves.
struct Note {
	uint32 flags;
	int32 index;
	int32 offset;

	bool operator==(const Note& other) const
	{
		return flags == other.flags && index == other.index && offset == other.offset;
	}
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failed comparison; the
// flags appear in hex to match the constants.
void PrintTo(const Note& note, std::ostream* out)
{
	*out << "(0x" << std::hex << note.flags << std::dec << ", " << note.index << ", " << note.offset
		 << ")";
}

// The generator with fixed seeds, so that every random choice repeats.
class BassGeneratorTest : public testing::Test {
protected:
	void SetUp() override
	{
		fGenerator = DefineBassGenerator(&fOwner);
		// A fatal failure in SetUp also skips the test body, so no test goes on to use a null
		// generator.
		ASSERT_NE(fGenerator, nullptr);
		for (int32 i = 0; i < kBassParamCount; i++) {
			// Each parameter gets a seed of its own (4096, 4173, 4250 and so on), so a test can
			// replay the draws of one parameter by setting that seed.
			fGenerator->fParams[i].fSeed = 0x1000 + 77 * (uint32)i;
			fGenerator->fParams[i].fFlags |= kParamSeedFixed;
		}
	}

	void SetParams(int32 notes, int32 globalMove, int32 noteMove = 1, int32 connect = 1,
		int32 direction = 1, int32 transpose = 0)
	{
		// The order must match the parameter order that the Definition test checks. The default
		// arguments mean no note movement, no connection, converge and no transposition. For
		// transpose, 0 is "None", while for the other five parameters 0 asks for a random choice.
		const int32 values[] = {notes, globalMove, noteMove, connect, direction, transpose};
		for (int32 i = 0; i < kBassParamCount; i++)
			fGenerator->SetParamConstant(i, (float)values[i]);
	}

	// count events of the given length from tick 0 on a placement of length ticks.
	void SetRhythm(int32 count, int32 eventLength, int32 length)
	{
		fPlacement.SetLength(length);
		Phrase* phrase = fPlacement.GetPhrase();
		// Apply edits the phrase in place, so a test calls this again before the next Apply;
		// otherwise the old notes, and any added lead-in, would be its input.
		phrase->MakeEmpty();
		for (int32 i = 0; i < count; i++)
			AddEvent(i * eventLength, eventLength);
	}

	void AddEvent(int32 start, int32 length)
	{
		// The flags, index and offset are deliberately unlike any result expected from the
		// generator, so an event that was skipped stands out. Level, level code and octave have
		// recognisable values so that a test can see them kept.
		PhraseEvent event;
		event.fStart = start;
		event.fLength = length;
		event.fLevel = 0.9f;
		event.fLevelCode = -3;
		event.fOctave = 1;
		event.fFlags = 0x4011;
		event.fIndex = 9;
		event.fOffset = 9;
		fPlacement.GetPhrase()->AddEvent(event);
	}

	void Apply(const ApplyContext* context = nullptr)
	{
		fGenerator->Apply(&fPlacement, context != nullptr ? context->fTags : nullptr,
			context != nullptr ? context->fValues : nullptr);
	}

	std::vector<Note> Notes() const
	{
		std::vector<Note> notes;
		const Phrase* phrase = fPlacement.GetPhrase();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			const PhraseEvent* event = phrase->GetEvent(i);
			notes.push_back({event->fFlags, event->fIndex, event->fOffset});
		}
		return notes;
	}

	std::vector<int32> Offsets() const
	{
		std::vector<int32> offsets;
		for (const Note& note : Notes())
			offsets.push_back(note.offset);
		return offsets;
	}

	std::vector<int32> Indexes() const
	{
		std::vector<int32> indexes;
		for (const Note& note : Notes())
			indexes.push_back(note.index);
		return indexes;
	}

	Phrase fOwner;
	Modificator* fGenerator = nullptr;
	PlacedPhrase fPlacement;
};

// A count of 0 leaves its entry out, which exercises the generator's own default counts. There are
// no entries for a following note, so no connection note can be added with this context.
ApplyContext ChordContext(int32 chordNotes, int32 scaleNotes = 0)
{
	ApplyContext context;
	context.Add(FourCC('S', 'i', 'g', 'n'), 4);
	if (chordNotes > 0)
		context.Add(FourCC('C', 'h', 'd', 'N'), chordNotes);
	if (scaleNotes > 0)
		context.Add(FourCC('S', 'c', 'l', 'N'), scaleNotes);
	return context;
}

}  // namespace

TEST_F(BassGeneratorTest, Definition)
{
	EXPECT_STREQ(fGenerator->GetName(), "Bass Generator");
	EXPECT_EQ(fGenerator->fApply, &ApplyBassGenerator);
	EXPECT_EQ(fGenerator->fFlags & 0x1, 0u);
	EXPECT_EQ(fGenerator->fColour, 0xFFDDDDFFu);
	ASSERT_EQ(fGenerator->fCount, kBassParamCount);
	struct Expected {
		const char* key;
		float maximum;
		float value;
		const char* caption;
	};
	const Expected expected[] = {
		{"notes", 14.0f, 1.0f, "Note Usage|Select Randomly|Use Only Bass Note|"},
		{"gmove", 5.0f, 1.0f, "Global Movement|Select Randomly|Up|Down|Up-Down|Down-Up|Random"},
		{"lmove", 2.0f, 1.0f, "Note Movement|Select Randomly|None|Alternating"},
		{"connect", 3.0f, 1.0f, "Connection To Next Phrase|Select Randomly|None|One-note|Two-note"},
		{"connectdir", 3.0f, 1.0f, "Connection Movement|Select Randomly|Converge|"},
		{"transpose", 4.0f, 2.0f, "Transpose|None|-1 Octave|-2 Octaves|-3 Octaves|-4 Octaves"},
	};
	for (int32 i = 0; i < kBassParamCount; i++) {
		const ModificatorParam& param = fGenerator->GetParam(i);
		SCOPED_TRACE(param.fKey);
		EXPECT_STREQ(param.fKey, expected[i].key);
		// Searching backwards from position 0 can only match at the start, so this is a prefix
		// test: the expected captions may stop before the end of the menu.
		EXPECT_EQ(std::string(param.fLabel).rfind(expected[i].caption, 0), 0u);
		// SetUp has already set the fixed-seed flag on each parameter, so it is masked out before
		// the defined flags are compared.
		EXPECT_EQ(param.fFlags & ~kParamSeedFixed, 0x1u);
		EXPECT_EQ(param.fStyle, 0x39u);
		EXPECT_EQ(param.fKind, kParamKindMenu);
		EXPECT_EQ(param.fMinimum, 0.0f);
		EXPECT_EQ(param.fMaximum, expected[i].maximum);
		EXPECT_STREQ(param.fFormat, "");
		// No test parameters have been set at this point, so these are the defaults from the
		// definition; transpose starts at 2, two octaves down.
		EXPECT_EQ(fGenerator->GetParamValue(i, 0), expected[i].value);
	}
	EXPECT_STREQ(fGenerator->GetParam(0).fDescription,
		"Select specific notes to use in the phrase");
	EXPECT_STREQ(fGenerator->GetParam(5).fDescription,
		"Specify the number of octaves to transpose the notes.");
	EXPECT_NE(std::string(fGenerator->GetParam(0).fLabel).find("|Use Top 5 Guitar Chord Notes"),
		std::string::npos);
}

TEST(BassCandidatesTest, CandidateListsLowestFirst)
{
	struct Case {
		int32 notes;
		int32 chordNotes;
		int32 scaleNotes;
		std::vector<Note> candidates;
	};
	// Without a chord count, choice 5 assumes four notes. Choice 6 lists one entry per scale step
	// and then the octave as 12 semitones, so its list mixes two units. Choice 7 takes two chord
	// notes even when the chord has nine. Negative indexes also run from lowest to highest.
	// Choices 0 and 99 give the bass note alone here, whereas Apply draws for 0 and limits 99 to
	// the menu before it builds the list.
	const Case cases[] = {
		{1, 0, 0, {{kBass, 0, 0}}},
		{2, 0, 0, {{kBass, 0, 0}, {kBass, 0, 12}}},
		{3, 0, 0, {{kBass, 0, 0}, {kBass, 0, 7}}},
		{4, 0, 0, {{kBass, 0, 0}, {kBass, 0, 7}, {kBass, 0, 12}}},
		{5, 0, 0, {{kChord, 0, 0}, {kChord, 1, 0}, {kChord, 2, 0}, {kChord, 3, 0}}},
		{5, 3, 0, {{kChord, 0, 0}, {kChord, 1, 0}, {kChord, 2, 0}}},
		{6, 0, 7,
			{{kBassSteps, 0, 0}, {kBassSteps, 0, 1}, {kBassSteps, 0, 2}, {kBassSteps, 0, 3},
				{kBassSteps, 0, 4}, {kBassSteps, 0, 5}, {kBassSteps, 0, 6}, {kBass, 0, 12}}},
		{6, 0, 5,
			{{kBassSteps, 0, 0}, {kBassSteps, 0, 1}, {kBassSteps, 0, 2}, {kBassSteps, 0, 3},
				{kBassSteps, 0, 4}, {kBass, 0, 12}}},
		{7, 9, 0, {{kChord, 0, 0}, {kChord, 1, 0}}},
		{11, 0, 0,
			{{kChord, 0, 0}, {kChord, 1, 0}, {kChord, 2, 0}, {kChord, 3, 0}, {kChord, 4, 0},
				{kChord, 5, 0}}},
		{12, 0, 0, {{0x211, -3, 0}, {0x211, -2, 0}, {0x211, -1, 0}}},
		{14, 0, 0,
			{{0x211, -5, 0}, {0x211, -4, 0}, {0x211, -3, 0}, {0x211, -2, 0}, {0x211, -1, 0}}},
		{0, 0, 0, {{kBass, 0, 0}}},
		{99, 0, 0, {{kBass, 0, 0}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.notes);
		// The function receives no array length, so the array must have room for
		// kBassMaxCandidates entries.
		BassCandidate candidates[kBassMaxCandidates];
		int32 count = BuildBassCandidates(c.notes, c.chordNotes, c.scaleNotes, candidates);
		std::vector<Note> built;
		for (int32 i = 0; i < count; i++)
			built.push_back({candidates[i].fFlags, candidates[i].fIndex, candidates[i].fOffset});
		EXPECT_EQ(built, c.candidates);
	}

	// Counts from a context stay inside the table.
	BassCandidate candidates[kBassMaxCandidates];
	EXPECT_EQ(BuildBassCandidates(5, 100000, 0, candidates), kBassMaxCandidates);
	EXPECT_EQ(BuildBassCandidates(6, 0, 100000, candidates), kBassMaxCandidates);
	// When the scale is too long for the table, it is the steps that are cut: the octave still
	// takes the last slot.
	EXPECT_EQ(candidates[kBassMaxCandidates - 1].fOffset, 12);
}

TEST_F(BassGeneratorTest, EightEqualEventsRiseOverBassFifthAndOctave)
{
	SetParams(4, kBassMoveUp, 1, 1, 1, 2);
	SetRhythm(8, 128, 1024);
	Apply();
	// The candidates 0, 7 and 12 each drop by 2 * 12 semitones. The spread is uneven: the lowest
	// note takes four events and the other two take two each.
	EXPECT_EQ(Offsets(), (std::vector<int32>{-24, -24, -24, -24, -17, -17, -12, -12}));
	const Phrase* phrase = fPlacement.GetPhrase();
	for (int32 i = 0; i < 8; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		EXPECT_EQ(event->fFlags, kBass);
		EXPECT_EQ(event->fIndex, 0);
		// The rhythm stage's fields stay.
		EXPECT_EQ(event->fStart, i * 128);
		EXPECT_EQ(event->fLength, 128);
		EXPECT_EQ(event->fLevel, 0.9f);
		EXPECT_EQ(event->fLevelCode, -3);
		EXPECT_EQ(event->fOctave, 1);
	}
}

TEST_F(BassGeneratorTest, DuplicateStartsKeepTheFirstEvent)
{
	SetParams(2, kBassMoveUp);
	fPlacement.SetLength(1024);
	AddEvent(0, 256);
	AddEvent(0, 512);
	AddEvent(512, 256);
	AddEvent(512, 128);
	AddEvent(512, 64);
	Apply();
	const Phrase* phrase = fPlacement.GetPhrase();
	// Of the events sharing a start, the one added first stays, with its own length: 256 at tick 0
	// and 256 at tick 512. The two that remain then take the two candidates, 0 and 12.
	ASSERT_EQ(phrase->CountEvents(), 2);
	EXPECT_EQ(phrase->GetEvent(0)->fLength, 256);
	EXPECT_EQ(phrase->GetEvent(1)->fStart, 512);
	EXPECT_EQ(phrase->GetEvent(1)->fLength, 256);
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 12}));
}

TEST_F(BassGeneratorTest, OneEventGetsTheFirstCandidate)
{
	ApplyContext context = ChordContext(3, 7);
	for (int32 notes = 1; notes <= 14; notes++) {
		SCOPED_TRACE(notes);
		// Moving down would normally begin at the top, but a single event takes the lowest
		// candidate in either direction.
		SetParams(notes, kBassMoveDown);
		SetRhythm(1, 256, 1024);
		Apply(&context);
		BassCandidate candidates[kBassMaxCandidates];
		BuildBassCandidates(notes, 3, 7, candidates);
		ASSERT_EQ(Notes().size(), 1u);
		EXPECT_EQ(Notes()[0],
			(Note{candidates[0].fFlags, candidates[0].fIndex, candidates[0].fOffset}));
		// Choices 1 to 4 and 6 build on the bass, and both of their flag values contain 0x80. The
		// chord-note flags 0x11 and 0x211 do not.
		bool chordNote = notes == 5 || notes >= 7;
		EXPECT_EQ(Notes()[0].flags & 0x80, chordNote ? 0u : 0x80u);
	}
}

TEST_F(BassGeneratorTest, UpAndDownOverAsManyCandidatesAsEvents)
{
	ApplyContext context = ChordContext(4, 7);
	SetParams(6, kBassMoveUp);
	SetRhythm(8, 128, 1024);
	Apply(&context);
	// Seven scale steps and the octave make eight candidates, so each of the eight events gets its
	// own. The jump from 6 to 12 is a change of unit, from steps to semitones, as the two flag
	// checks below confirm.
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 12}));
	EXPECT_EQ(Notes()[6].flags, kBassSteps);
	EXPECT_EQ(Notes()[7].flags, kBass);

	SetParams(6, kBassMoveDown);
	SetRhythm(8, 128, 1024);
	Apply(&context);
	EXPECT_EQ(Offsets(), (std::vector<int32>{12, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(BassGeneratorTest, FewerEventsThanCandidatesRiseFromTheLowest)
{
	ApplyContext context = ChordContext(4, 7);
	for (int32 count = 2; count < 8; count++) {
		SCOPED_TRACE(count);
		SetParams(6, kBassMoveUp);
		SetRhythm(count, 128, 1024);
		Apply(&context);
		std::vector<Note> notes = Notes();
		ASSERT_EQ((int32)notes.size(), count);
		EXPECT_EQ(notes[0], (Note{kBassSteps, 0, 0}));
		for (int32 i = 1; i < count; i++) {
			// The octave's 12 semitones cannot be compared with a step number, so it counts as a
			// rise by its flags. The check that the preceding note is not the octave then ensures
			// that it can only come last.
			bool rises = notes[i].flags == kBass || notes[i].offset > notes[i - 1].offset;
			EXPECT_TRUE(rises) << i;
			EXPECT_NE(notes[i - 1].flags, kBass);
		}
	}
}

TEST_F(BassGeneratorTest, UpDownAndDownUpTurnAtTheMiddleEvent)
{
	// Eight beat-long events over 2048 ticks: the middle event is the fifth (tick 1024).
	SetParams(4, kBassMoveUpDown);
	SetRhythm(8, 256, 2048);
	Apply();
	// The rise covers five events including the turn (0, 0, 7, 7, 12), and the remaining three
	// fall (7, 7, 0). The top note is therefore not repeated after the turn.
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 0, 7, 7, 12, 7, 7, 0}));

	SetParams(4, kBassMoveDownUp);
	SetRhythm(8, 256, 2048);
	Apply();
	EXPECT_EQ(Offsets(), (std::vector<int32>{12, 12, 7, 7, 0, 7, 7, 12}));

	// The middle event is the last: the whole line rises.
	SetParams(4, kBassMoveUpDown);
	// The last event starts at tick 640, before the placement's middle at 1024, so no events are
	// left for a falling part.
	SetRhythm(6, 128, 2048);
	Apply();
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 0, 7, 7, 12, 12}));
}

TEST_F(BassGeneratorTest, TurnOnTheOutermostCandidateHoldsIt)
{
	// A 64-tick placement: the first event is the middle one, so the first part is that event
	// alone and ends on the lowest (highest) candidate.
	SetParams(4, kBassMoveUpDown);
	SetRhythm(3, 100, 64);
	Apply();
	// After the turn on the lowest candidate, the other two events have nothing lower to fall to,
	// so they repeat it. The down-up case below mirrors this at the top.
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 0, 0}));

	SetParams(4, kBassMoveDownUp);
	SetRhythm(3, 100, 64);
	Apply();
	EXPECT_EQ(Offsets(), (std::vector<int32>{12, 12, 12}));
}

TEST_F(BassGeneratorTest, AlternatingExchangesRunsInPairs)
{
	ApplyContext context = ChordContext(6);
	SetParams(5, kBassMoveUp, kBassNoteMoveAlternating);
	SetRhythm(6, 128, 1024);
	Apply(&context);
	// The plain rise would be 0, 1, 2, 3, 4, 5. The first note stays, 1 and 2 change places, as do
	// 3 and 4, and 5 is left without a partner.
	EXPECT_EQ(Indexes(), (std::vector<int32>{0, 2, 1, 4, 3, 5}));

	// Runs of equal notes move as a whole; the unpaired last run keeps its note.
	SetParams(4, kBassMoveUp, kBassNoteMoveAlternating);
	SetRhythm(8, 128, 1024);
	Apply();
	// The runs are four events on 0, two on 7 and two on 12. The first run stays and the other two
	// are exchanged whole.
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 0, 0, 0, 12, 12, 7, 7}));
}

TEST_F(BassGeneratorTest, RandomMovementRepeatsWithItsSeeds)
{
	ApplyContext context = ChordContext(4, 7);
	SetParams(6, kBassMoveRandom, kBassNoteMoveAlternating);
	SetRhythm(16, 64, 1024);
	Apply(&context);
	std::vector<Note> first = Notes();
	// The first event is not random: it takes the lowest candidate, and alternating movement then
	// forbids any note equal to the one before it.
	EXPECT_EQ(first[0], (Note{kBassSteps, 0, 0}));
	for (size_t i = 1; i < first.size(); i++)
		EXPECT_FALSE(first[i] == first[i - 1]) << i;

	SetRhythm(16, 64, 1024);
	Apply(&context);
	EXPECT_EQ(Notes(), first);

	// The draws follow the seed of "connectdir", one per event after the first.
	SetParams(6, kBassMoveRandom, kBassNoteMoveNone);
	SetRhythm(5, 64, 1024);
	Apply(&context);
	// The seed is read after Apply, so this replay relies on the fixed seed being unchanged by the
	// run.
	SetRandomSeed(fGenerator->fParams[kBassParamConnectDirection].fSeed);
	std::vector<int32> expected = {0};
	for (int32 i = 1; i < 5; i++) {
		// Eight candidates give positions 0 to 7. Positions 0 to 6 equal their step offset, but
		// position 7 is the octave, whose offset is 12. The replay must make one draw per event,
		// in event order, to stay in step with the generator.
		int32 position = ScaleIndex(8, DrawFraction());
		expected.push_back(position == 7 ? 12 : position);
	}
	EXPECT_EQ(Offsets(), expected);
}

TEST_F(BassGeneratorTest, AlternatingRandomEndsOnAStuckGenerator)
{
	// This seed makes Random return 0 for ever: every draw repeats the previous note.
	fGenerator->fParams[kBassParamConnectDirection].fSeed = 0x80000000u;
	SetParams(4, kBassMoveRandom, kBassNoteMoveAlternating);
	SetRhythm(5, 128, 1024);
	Apply();
	// Each draw picks position 0. After a 0 that would be a repeat, so the line takes the next
	// candidate, 7; after a 7 the drawn 0 is acceptable. Redrawing without a limit would never
	// finish with this seed.
	EXPECT_EQ(Offsets(), (std::vector<int32>{0, 7, 0, 7, 0}));
}

TEST_F(BassGeneratorTest, RandomChoicesFollowTheStoredSeeds)
{
	// "notes" 0 picks 1 .. 14 from its own seed; the same choice as giving that value.
	SetParams(0, kBassMoveUp);
	SetRhythm(8, 128, 1024);
	Apply();
	std::vector<Note> chosen = Notes();
	SetRandomSeed(fGenerator->fParams[kBassParamNotes].fSeed);
	// Menu entry 0 is the random choice itself, so the draw covers the 14 entries after it: a
	// fraction of 0 gives choice 1.
	int32 notes = 1 + ScaleIndex(14, DrawFraction());

	SetParams(notes, kBassMoveUp);
	SetRhythm(8, 128, 1024);
	Apply();
	EXPECT_EQ(Notes(), chosen);

	// A choice drawn from "gmove"'s seed.
	SetParams(4, 0);
	SetRhythm(8, 256, 2048);
	Apply();
	chosen = Notes();
	SetRandomSeed(fGenerator->fParams[kBassParamGlobalMove].fSeed);
	// If the draw selects random movement (5), the two runs still agree, because the notes are
	// drawn from the fixed seed of "connectdir".
	int32 move = 1 + ScaleIndex(5, DrawFraction());
	SetParams(4, move);
	SetRhythm(8, 256, 2048);
	Apply();
	EXPECT_EQ(Notes(), chosen);
}

TEST_F(BassGeneratorTest, StoredValuesAreKeptToTheMenus)
{
	// Values beyond the menus, as a damaged file may hold them.
	ApplyContext context = ChordContext(4, 7);
	// Limited to their menus, the values that show in the result are 99 as 14, 40 as 5 and 9 as 4.
	// The connection value of -3 cannot show, since this context has no following note.
	const int32 values[] = {99, 40, 7, -3, 12, 9};
	for (int32 i = 0; i < kBassParamCount; i++)
		fGenerator->SetParamConstant(i, (float)values[i]);
	SetRhythm(8, 128, 1024);
	Apply(&context);
	// "Use Top 5 Guitar Chord Notes", random movement, four octaves down.
	for (const Note& note : Notes()) {
		EXPECT_EQ(note.flags, 0x211u);
		EXPECT_GE(note.index, -5);
		EXPECT_LE(note.index, -1);
		// Four octaves of 12 semitones: chord notes are transposed through the offset, and their
		// index stays as chosen.
		EXPECT_EQ(note.offset, -48);
	}
	EXPECT_EQ(Notes()[0].index, -5);
}

TEST_F(BassGeneratorTest, TranspositionMovesByOctavesOfTheirUnit)
{
	ApplyContext context = ChordContext(4, 7);
	SetParams(6, kBassMoveUp, 1, 1, 1, 3);
	SetRhythm(8, 128, 1024);
	Apply(&context);
	// Steps drop by 3 * 7 and the octave by 3 * 12, so 6 becomes -15 and 12 becomes -24. The last
	// number is the smallest, yet it is still the highest note: 24 semitones are two octaves down,
	// while the steps start three octaves down.
	EXPECT_EQ(Offsets(), (std::vector<int32>{-21, -20, -19, -18, -17, -16, -15, -24}));

	// A five-note scale: the steps drop by fifteen; without a context by twenty-one.
	ApplyContext pentatonic = ChordContext(4, 5);
	SetParams(6, kBassMoveUp, 1, 1, 1, 3);
	SetRhythm(6, 128, 1024);
	Apply(&pentatonic);
	EXPECT_EQ(Offsets(), (std::vector<int32>{-15, -14, -13, -12, -11, -24}));
	// Only the rhythm is renewed here; the parameters from the previous run stay set.
	SetRhythm(8, 128, 1024);
	Apply();
	EXPECT_EQ(Offsets(), (std::vector<int32>{-21, -20, -19, -18, -17, -16, -15, -24}));
}

TEST_F(BassGeneratorTest, ConnectionNotesAreTransposedToo)
{
	// C major from C3; the next phrase starts on G3, four scale steps above the bass.
	const int32 major[] = {0, 2, 4, 5, 7, 9, 11};
	ApplyContext context;
	context.Add(FourCC('C', 'h', 'd', 'N'), 3);
	context.Add(FourCC('C', 't', 'B', 'a'), 48);
	context.Add(FourCC('C', 't', '0', '0'), 48);
	context.Add(FourCC('S', 'c', 'l', 'N'), 7);
	context.AddIndexed(FourCC('S', 'c', '0', '0'), 7, major);
	context.Add(FourCC('X', 'n', 'o', 't'), 55);
	context.Add(FourCC('X', 'f', 'l', 'g'), 0x11);
	SetParams(1, kBassMoveUp, 1, kBassConnectOneNote, kBassConnectConverge, 2);
	SetRhythm(4, 256, 1024);
	Apply(&context);
	// The line ends below the target: the lead-in (0xC0, 0, 3) drops by fourteen steps.
	ASSERT_EQ(fPlacement.GetPhrase()->CountEvents(), 5);
	// G3 is step 4 and the line lies below it, so the lead-in is step 3. Two octaves of seven
	// steps bring it to -11, while the bass note before it drops by 24 semitones.
	EXPECT_EQ(Notes()[4], (Note{kBassSteps, 0, 3 - 14}));
	EXPECT_EQ(Notes()[3], (Note{kBass, 0, -24}));
	// The lead-in takes the last 128 ticks, so the final event is cut from 256 to 128 to make
	// room.
	EXPECT_EQ(fPlacement.GetPhrase()->GetEvent(3)->fLength, 128);

	// Without the following phrase nothing is added.
	ApplyContext alone = ChordContext(3, 7);
	// The first run left five events in the phrase, so the count below is only meaningful after a
	// fresh rhythm.
	SetRhythm(4, 256, 1024);
	Apply(&alone);
	EXPECT_EQ(fPlacement.GetPhrase()->CountEvents(), 4);
}

TEST_F(BassGeneratorTest, LongRhythmsStayBounded)
{
	// More events than one spreading holds: the line rises over the first of them and keeps
	// the top note after.
	SetParams(4, kBassMoveUp);
	SetRhythm(300, 16, 4800);
	Apply();
	std::vector<int32> offsets = Offsets();
	ASSERT_EQ(offsets.size(), 300u);
	EXPECT_EQ(offsets.front(), 0);
	for (size_t i = 1; i < offsets.size(); i++)
		EXPECT_GE(offsets[i], offsets[i - 1]);
	// The top note is already reached at the 128th event, and the 172 events after it hold it.
	EXPECT_EQ(offsets[127], 12);
	EXPECT_EQ(offsets.back(), 12);

	SetParams(6, kBassMoveDownUp, kBassNoteMoveAlternating);
	// The middle, tick 3200, falls on event 200, so both the falling and the rising part are
	// longer than 128 events. Only the event count is checked here.
	SetRhythm(400, 16, 6400);
	Apply();
	EXPECT_EQ(Offsets().size(), 400u);
}

TEST_F(BassGeneratorTest, NoTargetOrTooFewParametersIsHarmless)
{
	EXPECT_EQ(ApplyBassGenerator(fGenerator, nullptr, nullptr, nullptr), 0);
	Modificator empty;
	SetRhythm(4, 128, 1024);
	EXPECT_EQ(ApplyBassGenerator(&empty, &fPlacement, nullptr, nullptr), 0);
	// The offsets are still the 9 that AddEvent wrote, so a generator without parameters returns
	// before it changes any event.
	EXPECT_EQ(Offsets(), (std::vector<int32>{9, 9, 9, 9}));

	// An empty rhythm stays empty.
	SetParams(4, kBassMoveUpDown);
	SetRhythm(0, 128, 1024);
	Apply();
	EXPECT_EQ(fPlacement.GetPhrase()->CountEvents(), 0);
}

TEST(BassRegistryTest, RegisteredAmongTheNoteGenerators)
{
	// The row is looked up by its position, so inserting or moving rows ahead of it in the table
	// makes this test fail.
	const GeneratorRow* row = GeneratorRowAt(10);
	ASSERT_NE(row, nullptr);
	EXPECT_STREQ(row->fName, "Bass Generator");
	EXPECT_EQ(row->fDefine, &DefineBassGenerator);
	EXPECT_EQ(row->fFlags, 0x3340u);
	EXPECT_STREQ(row->fRhythmGenerator, "Probabilistic Rhythm");
}
