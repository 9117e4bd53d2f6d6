// Tests of the "pdef" chunk: ordinary phrases in every stored version, generator phrases read
// through the installed generator service, audio phrases, and damaged chunks.
#include "phrases/Phrase.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "music/ChunkStream.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseServices.h"

#include "ModificatorTestSupport.h"
#include "PhraseTestSupport.h"

namespace {

// Copies only up to Position(), so a comparison covers what was written and nothing else the
// buffer may hold beyond it.
std::vector<uint8> Bytes(const ChunkStream& stream)
{
	return std::vector<uint8>(stream.Buffer(), stream.Buffer() + stream.Position());
}

// Reads a word at any byte offset. memcpy is used because chunk fields follow zero-terminated
// strings and are often unaligned, such as the length at offset 17 in the layout test. The caller
// must keep at + 4 within the written bytes.
int32 Word(const ChunkStream& stream, int32 at)
{
	int32 value;
	memcpy(&value, stream.Buffer() + at, 4);
	return value;
}

// Writes the fields every version starts with and leaves the chunk open.
int32 BeginPdef(ChunkStream* stream, int32 version, const char* name)
{
	// EndChunk needs the position where the chunk began, so it is taken before BeginChunk and
	// handed back. The caller then writes what its version puts next, an event count for 1, 4 and
	// 5, flags for 2 or a tempo word for 3, and closes the chunk.
	int32 start = stream->Position();
	stream->BeginChunk("pdef", nullptr, 0);
	stream->WriteInt32(version);
	stream->WriteString(name);
	stream->WriteString("Group");
	stream->WriteInt32(1024);
	stream->WriteInt32(2);
	return start;
}

// The phrase database and rhythm-generator list of the generators layer, in miniature.
class FakeGeneratorService : public PhraseGeneratorService {
public:
	// Builds one phrase with both a generator and a rhythm generator, and one rhythm phrase that
	// is found by name. The parameter order matters, because tests address "notes" as parameter 0
	// and "spread" as parameter 1.
	FakeGeneratorService()
	{
		fChordGenerator.SetName("Chord Generator");
		fChordGenerator.SetGroup("Generators");
		// Includes 0x40, kPhraseHasRhythmGenerator, but not kPhraseRegenerate, so tests can see
		// the reader add the latter.
		fChordGenerator.SetFlags(0x1B40);
		Modificator* generator = new Modificator;
		DefineModificator(generator, "Chord Generator");
		DefineParam(generator, "notes", 0.5f);
		DefineParam(generator, "spread", 0.0f, 0);
		fChordGenerator.AdoptGenerator(generator);
		Modificator* rhythm = new Modificator;
		DefineModificator(rhythm, "Simple Rhythm");
		DefineParam(rhythm, "density", 0.25f);
		fChordGenerator.AdoptRhythmGenerator(rhythm);

		fTriplet.SetName("Triplet Rhythm");
		fTriplet.SetFlags(kPhraseGenerator | kPhraseRhythmGenerator);
		Modificator* triplet = new Modificator;
		DefineModificator(triplet, "Triplet Rhythm");
		DefineParam(triplet, "swing", 0.0f);
		// Differs from the default colour, which lets RhythmGeneratorChosenByName tell which
		// definition a rhythm generator took its colour from.
		triplet->fColour = 0xFF00FF00;
		fTriplet.AdoptGenerator(triplet);
	}

	// Matches the exact name, case included. On a miss it returns P_ERROR and leaves the phrase
	// untouched.
	status_t CopyPhraseByName(const char* name, Phrase* phrase) override
	{
		if (strcmp(name, fChordGenerator.Name()) != 0)
			return P_ERROR;
		phrase->CopyFrom(fChordGenerator);
		return P_OK;
	}

	// Ignores case, unlike the phrase lookup above. The result points into this service, so it is
	// valid only as long as the service lives; an unknown name gives null.
	const Phrase* FindRhythmGenerator(const char* name) override
	{
		return CompareNoCase(name, fTriplet.Name()) == 0 ? &fTriplet : nullptr;
	}

	void DefineDummyGenerator(Modificator* modificator) override
	{
		DefineModificator(modificator, "Dummy");
	}

	void DefineManualEditing(Modificator* modificator) override
	{
		DefineModificator(modificator, "Manual Editing");
		// Tests use "snap" as parameter 0, so the count goes back to zero before it is defined.
		modificator->fCount = 0;
		DefineParam(modificator, "snap", 0.0f, 0);
	}

	Phrase fChordGenerator;
	Phrase fTriplet;
};

class PhraseChunkTest : public testing::Test {
protected:
	void SetUp() override { SetPhraseGeneratorService(&fService); }
	// The installed pointer refers to a member of this fixture, so it must be cleared before the
	// fixture is destroyed. Each test gets a new fixture, and changes a test makes to fService do
	// not reach the next one.
	void TearDown() override { SetPhraseGeneratorService(nullptr); }

	// write -> read -> write gives the same bytes; returns the phrase read.
	static void ExpectByteExactRoundTrip(Phrase* phrase, Phrase* read)
	{
		// The phrase must already be in the form a reader produces. An accent code of 2, for
		// example, is written as 2, read as -2 and written again as -2, so the bytes would differ.
		// A failed ASSERT leaves only this helper, and the calling test goes on.
		ChunkStream first;
		ASSERT_EQ(phrase->WriteChunk(&first), P_OK);
		ChunkStream reader(first.Buffer(), first.Position());
		ASSERT_EQ(read->ReadChunk(&reader), P_OK);
		// Equal positions show that the reader consumed the whole chunk, including any padding at
		// its end.
		EXPECT_EQ(reader.Position(), first.Position());
		ChunkStream second;
		ASSERT_EQ(read->WriteChunk(&second), P_OK);
		EXPECT_EQ(Bytes(second), Bytes(first));
	}

	FakeGeneratorService fService;
};

// Gives a distinctive value to nearly every field, so a swapped or dropped word shows up. The
// harmony class and editor marks are set too, because the round trip must show that they are not
// stored.
PhraseEvent FullEvent()
{
	PhraseEvent event = MakeEvent(-32, 300, kEventScaleForm | kEventOffsetScaleSteps, -3, 5);
	event.fGridOffset = -32;
	event.fLevel = 0.625f;
	event.fKey = kUnresolvedKey;
	event.fCachedKey = 67;
	event.fFlags |= kEventCachedKey;
	event.fLinkWord = 12;
	event.fConnectionWords[0] = 1;
	event.fConnectionWords[1] = -2;
	event.fConnectionWords[2] = 3;
	event.fOctave = -2;
	event.fLevelCode = 100;
	event.fHarmonyClass = kHarmonyScaleNote;
	event.fEditorMarks[0] = 3;
	return event;
}

// Pins the byte layout of version 5: size word, tag, version, two zero-terminated strings, length,
// parameter count, event count, then 15 words for each event.
TEST_F(PhraseChunkTest, OrdinaryPhraseLayout)
{
	Phrase phrase;
	phrase.SetName("Up");
	phrase.SetGroup("G");
	phrase.SetLength(512);
	phrase.AddEvent(MakeEvent(0, 128, kEventChordForm, 1));
	phrase.AddEvent(FullEvent());
	ChunkStream stream;
	ASSERT_EQ(phrase.WriteChunk(&stream), P_OK);
	EXPECT_EQ(memcmp(stream.Buffer() + 4, "pdef", 4), 0);
	// The strings take 3 and 2 bytes, so the length is at 12 + 5 = 17, the event count at 25 and
	// the records at 29. Two records of 60 bytes end at 149, and padding to a multiple of four
	// gives 152. The size word counts the header and the padding.
	EXPECT_EQ(Word(stream, 0), 152);
	EXPECT_EQ(stream.Position(), 152);
	EXPECT_EQ(Word(stream, 8), 5);
	EXPECT_EQ(Word(stream, 17), 512);
	EXPECT_EQ(Word(stream, 25), 2);

	// Skips the first record. FullEvent is second although it starts at -32, before the other
	// event's 0, so events are written in the order they were added.
	const int32 record = 29 + 60;
	const int32 expected[15] = {-32, -32, 300, -3, 5,
		(int32)(kEventScaleForm | kEventOffsetScaleSteps | kEventCachedKey), 100, 1, -2, 3, 12, 0,
		67, -1000, -2};
	for (int32 i = 0; i < 15; i++) {
		// Word 11 is the level, stored as a float, and is compared separately below at byte 44 of
		// the record.
		if (i == 11)
			continue;
		EXPECT_EQ(Word(stream, record + i * 4), expected[i]) << "word " << i;
	}
	float level;
	memcpy(&level, stream.Buffer() + record + 44, 4);
	EXPECT_EQ(level, 0.625f);
}

TEST_F(PhraseChunkTest, OrdinaryPhraseRoundTrip)
{
	Phrase phrase;
	phrase.SetName("Melody");
	phrase.SetGroup("Lines\\Slow");
	phrase.SetLength(2048);
	phrase.SetRequiredParamCount(4);
	// The explanation has no place in the chunk, so the phrase read back must report null for it.
	phrase.SetExplanation("not stored");
	for (int32 i = 0; i < 30; i++) {
		PhraseEvent event = FullEvent();
		// Separate start times let the check of event 29 prove that the order and the record size
		// hold across all 30 records.
		event.fStart = i * 64;
		phrase.AddEvent(event);
	}
	Phrase read;
	ExpectByteExactRoundTrip(&phrase, &read);
	EXPECT_STREQ(read.Name(), "Melody");
	EXPECT_STREQ(read.Group(), "Lines\\Slow");
	EXPECT_EQ(read.Length(), 2048);
	EXPECT_EQ(read.RequiredParamCount(), 4);
	EXPECT_EQ(read.Explanation(), nullptr);
	EXPECT_EQ(read.Flags(), 0u);
	ASSERT_EQ(read.CountEvents(), 30);
	const PhraseEvent* event = read.GetEvent(29);
	PhraseEvent expected = FullEvent();
	EXPECT_EQ(event->fStart, 29 * 64);
	EXPECT_EQ(event->fGridOffset, expected.fGridOffset);
	EXPECT_EQ(event->fIndex, expected.fIndex);
	EXPECT_EQ(event->fOffset, expected.fOffset);
	EXPECT_EQ(event->fOctave, expected.fOctave);
	EXPECT_EQ(event->fKey, expected.fKey);
	EXPECT_EQ(event->fCachedKey, expected.fCachedKey);
	EXPECT_EQ(event->fLinkWord, 12);
	EXPECT_EQ(event->fConnectionWords[1], -2);
	EXPECT_EQ(event->fLevel, 0.625f);
	// Working state of resolution and the editor is not stored.
	EXPECT_EQ(event->fHarmonyClass, 0);
	EXPECT_EQ(event->fEditorMarks[0], 0);
}

// Writing changes the phrase: a positive accent code goes out as it stands and is negated in
// memory afterwards. Reading negates it as well, so a stored 2 becomes -2 while -3 stays -3. Other
// codes, such as the 100 in FullEvent, are kept.
TEST_F(PhraseChunkTest, AccentCodesAreWrittenAsTheyStandThenNegated)
{
	Phrase phrase;
	PhraseEvent event = MakeEvent(0, 10);
	event.fLevelCode = 2;
	phrase.AddEvent(event);
	event.fLevelCode = -3;
	phrase.AddEvent(event);
	ChunkStream stream;
	phrase.WriteChunk(&stream);
	EXPECT_EQ(phrase.GetEvent(0)->fLevelCode, -2);
	EXPECT_EQ(phrase.GetEvent(1)->fLevelCode, -3);
	// Records start after "", "" and four words; the level code is word 6.
	EXPECT_EQ(Word(stream, 8 + 4 + 2 + 12 + 24), 2);
	EXPECT_EQ(Word(stream, 8 + 4 + 2 + 12 + 60 + 24), -3);

	Phrase read;
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_EQ(read.GetEvent(0)->fLevelCode, -2);
	EXPECT_EQ(read.GetEvent(1)->fLevelCode, -3);
}

// Two old chunks share one stream, so the test also checks that the first read stops exactly where
// the second chunk begins.
TEST_F(PhraseChunkTest, ReadsOlderVersions)
{
	ChunkStream stream;
	int32 start = BeginPdef(&stream, 1, "Old");
	stream.WriteInt32(1);
	// The words are start, grid offset, length, index, offset, flags and level code. With the
	// level that follows, a version 1 record has 8 words; the stored level code 3 must come back
	// as -3.
	const int32 v1[7] = {256, 0, 128, 2, -1, kEventChordForm | kEventOffsetSemitones, 3};
	for (int32 value : v1)
		stream.WriteInt32(value);
	stream.WriteFloat(0.5f);
	stream.EndChunk(start);

	start = BeginPdef(&stream, 4, "Linked");
	stream.WriteInt32(1);
	for (int32 value : v1)
		stream.WriteInt32(value);
	// Version 4 puts three connection words and the link word before the level, giving 12 words
	// per record. A version 1 record has no link word, and its event gets -1 there.
	for (int32 value : {7, 8, 9, 42})
		stream.WriteInt32(value);
	stream.WriteFloat(0.75f);
	stream.EndChunk(start);

	ChunkStream reader(stream.Buffer(), stream.Position());
	Phrase old;
	ASSERT_EQ(old.ReadChunk(&reader), P_OK);
	EXPECT_STREQ(old.Name(), "Old");
	EXPECT_STREQ(old.Group(), "Group");
	EXPECT_EQ(old.Length(), 1024);
	EXPECT_EQ(old.RequiredParamCount(), 2);
	ASSERT_EQ(old.CountEvents(), 1);
	const PhraseEvent* event = old.GetEvent(0);
	EXPECT_EQ(event->fStart, 256);
	EXPECT_EQ(event->fLength, 128);
	EXPECT_EQ(event->fIndex, 2);
	EXPECT_EQ(event->fOffset, -1);
	EXPECT_EQ(event->fLevelCode, -3);
	EXPECT_EQ(event->fLevel, 0.5f);
	EXPECT_EQ(event->fLinkWord, -1);
	EXPECT_EQ(event->fKey, 0);
	EXPECT_EQ(event->fCachedKey, 0);
	EXPECT_EQ(event->fOctave, 0);

	Phrase linked;
	ASSERT_EQ(linked.ReadChunk(&reader), P_OK);
	event = linked.GetEvent(0);
	EXPECT_EQ(event->fConnectionWords[0], 7);
	EXPECT_EQ(event->fConnectionWords[2], 9);
	EXPECT_EQ(event->fLinkWord, 42);
	EXPECT_EQ(event->fLevel, 0.75f);
	EXPECT_TRUE(reader.IsAtEnd());

	// Written back, an old phrase becomes version 5 and reads the same.
	ChunkStream current;
	linked.WriteChunk(&current);
	EXPECT_EQ(Word(current, 8), 5);
	Phrase again;
	ChunkStream currentReader(current.Buffer(), current.Position());
	ASSERT_EQ(again.ReadChunk(&currentReader), P_OK);
	EXPECT_EQ(again.GetEvent(0)->fLinkWord, 42);
}

TEST_F(PhraseChunkTest, DamagedChunksFailOrReadOnlyWhatIsThere)
{
	ChunkStream stream;
	int32 start = BeginPdef(&stream, 5, "Damaged");
	// The count claims a million events, but the 15 words that follow make up just one record of
	// 60 bytes. The reader must be limited by the bytes present, not by the count.
	stream.WriteInt32(1000000);
	for (int32 i = 0; i < 15; i++)
		stream.WriteInt32(i);
	stream.EndChunk(start);
	Phrase phrase;
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(phrase.ReadChunk(&reader), P_OK);
	EXPECT_EQ(phrase.CountEvents(), 1);

	// A truncated chunk reads with the missing fields zero.
	ChunkStream truncated(stream.Buffer(), 20);
	Phrase cut;
	ASSERT_EQ(cut.ReadChunk(&truncated), P_OK);
	EXPECT_EQ(cut.CountEvents(), 0);

	ChunkStream unknown;
	start = BeginPdef(&unknown, 6, "Future");
	unknown.WriteInt32(99);
	unknown.EndChunk(start);
	int32 end = unknown.Position();
	// Another chunk after the unknown one makes the end of the chunk differ from the end of the
	// stream. The failed read must leave the phrase unchanged and stop at the former, so that a
	// caller can go on with the next chunk.
	unknown.BeginChunk("pdef", nullptr, 0);
	Phrase kept;
	kept.SetName("kept");
	ChunkStream unknownReader(unknown.Buffer(), unknown.Position());
	EXPECT_EQ(kept.ReadChunk(&unknownReader), P_ERROR);
	EXPECT_STREQ(kept.Name(), "kept");
	EXPECT_EQ(unknownReader.Position(), end);

	// A chunk with another tag is handled differently from an unknown version: the reader stays at
	// its start, leaving the chunk for someone else to read.
	ChunkStream other;
	other.BeginChunk("phrs", nullptr, 0);
	other.EndChunk(0);
	ChunkStream otherReader(other.Buffer(), other.Position());
	EXPECT_EQ(kept.ReadChunk(&otherReader), P_ERROR);
	EXPECT_EQ(otherReader.Position(), 0);

	ChunkStream nothing;
	ChunkStream nothingReader(nothing.Buffer(), 0);
	EXPECT_EQ(kept.ReadChunk(&nothingReader), P_ERROR);
}

// A generator phrase is stored as its name, flags and parameter settings. Its events are left out,
// so the event added below must not come back.
TEST_F(PhraseChunkTest, GeneratorPhraseRoundTrip)
{
	Phrase phrase;
	ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &phrase), P_OK);
	phrase.SetLength(2048);
	// This flag and the fixed seeds below are set in advance because reading normalises them.
	// Without them the second write would not match the first.
	phrase.AddFlags(kPhraseRegenerate);
	phrase.GetGenerator()->fParams[0].fFlags |= kParamSeedFixed;
	phrase.GetGenerator()->SetParamConstant(0, 0.875f);
	// The envelope rises from 0 to 3.0 at tick 512, so at tick 256, halfway, the value read back
	// must be 1.5.
	phrase.GetGenerator()->AddEnvelopePoint(1, 512, 3.0f);
	phrase.GetGenerator()->fParams[1].fFlags |= kParamSeedFixed;
	phrase.GetRhythmGenerator()->fParams[0].fFlags |= kParamSeedFixed;
	phrase.GetRhythmGenerator()->SetParamConstant(0, 0.5f);
	phrase.AddEvent(MakeEvent(0, 100, kEventChordForm | kEventGenerated));

	ChunkStream stream;
	phrase.WriteChunk(&stream);
	EXPECT_EQ(Word(stream, 8), 2);
	// version, "Chord Generator", "Generators", length, params, flags, then two "ctrl" chunks.
	int32 flagsAt = 12 + 16 + 11 + 8;
	EXPECT_EQ(Word(stream, flagsAt), 0x1B40 | kPhraseRegenerate);
	// The flags are at 47 and end at 51. Chunks begin on a multiple of four, so the first "ctrl"
	// chunk is at (51 + 3) & ~3 = 52.
	int32 first = (flagsAt + 4 + 3) & ~3;
	EXPECT_EQ(memcmp(stream.Buffer() + first + 4, "ctrl", 4), 0);
	// Adding the size of the first "ctrl" chunk and aligning again leads to the second, which
	// belongs to the rhythm generator.
	int32 second = (first + Word(stream, first) + 3) & ~3;
	EXPECT_EQ(memcmp(stream.Buffer() + second + 4, "ctrl", 4), 0);

	Phrase read;
	ExpectByteExactRoundTrip(&phrase, &read);
	EXPECT_STREQ(read.Name(), "Chord Generator");
	EXPECT_EQ(read.Length(), 2048);
	EXPECT_EQ(read.Flags(), 0x1B40u | kPhraseRegenerate);
	EXPECT_EQ(read.CountEvents(), 0);
	ASSERT_NE(read.GetGenerator(), nullptr);
	EXPECT_EQ(read.GetGenerator()->GetParamValue(0, 0), 0.875f);
	EXPECT_EQ(read.GetGenerator()->GetParamValue(1, 256), 1.5f);
	ASSERT_NE(read.GetRhythmGenerator(), nullptr);
	EXPECT_EQ(read.GetRhythmGenerator()->GetParamValue(0, 0), 0.5f);
}

TEST_F(PhraseChunkTest, ReadingNormalisesOnceThenRoundTripsExactly)
{
	// Accent codes 1..3, unfixed seeds and a missing regenerate flag are normalised by the
	// first read; everything written from what a reader produced then round-trips exactly.
	Phrase generator;
	ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &generator), P_OK);
	Phrase plain;
	PhraseEvent accent = MakeEvent(0, 64);
	accent.fLevelCode = 1;
	plain.AddEvent(accent);
	// Neither phrase is in normalised form at first, so each is written and read once before the
	// exact comparison, which starts from the phrase that was read.
	for (Phrase* phrase : {&generator, &plain}) {
		ChunkStream first;
		phrase->WriteChunk(&first);
		Phrase read;
		ChunkStream reader(first.Buffer(), first.Position());
		ASSERT_EQ(read.ReadChunk(&reader), P_OK);
		Phrase again;
		ExpectByteExactRoundTrip(&read, &again);
	}
}

TEST_F(PhraseChunkTest, ReadingAGeneratorPhraseSetsRegenerate)
{
	Phrase phrase;
	ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &phrase), P_OK);
	// The database phrase has this flag and the stored one does not. The result 0x1B00 instead of
	// 0x1B40 shows that the flags come from the chunk and not from the database copy.
	phrase.ClearFlags(kPhraseHasRhythmGenerator);
	ChunkStream stream;
	phrase.WriteChunk(&stream);
	Phrase read;
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_EQ(read.Flags(), 0x1B00u | kPhraseRegenerate);
	// The rhythm generator comes with the database copy.
	EXPECT_NE(read.GetRhythmGenerator(), nullptr);
	EXPECT_EQ(reader.Position(), stream.Position());
}

TEST_F(PhraseChunkTest, DummyGenerator)
{
	// An empty name and "Dummy" both select the dummy generator. The fake service knows neither as
	// a phrase, so looking them up by name would fail. No "ctrl" chunk is written here, and the
	// read must still succeed.
	for (const char* name : {"", "Dummy"}) {
		ChunkStream stream;
		int32 start = BeginPdef(&stream, 2, name);
		stream.WriteInt32(kPhraseGenerator);
		stream.EndChunk(start);
		Phrase phrase;
		ChunkStream reader(stream.Buffer(), stream.Position());
		ASSERT_EQ(phrase.ReadChunk(&reader), P_OK) << name;
		EXPECT_STREQ(phrase.Name(), "Dummy");
		ASSERT_NE(phrase.GetGenerator(), nullptr);
		EXPECT_STREQ(phrase.GetGenerator()->GetName(), "Dummy");
		EXPECT_EQ(phrase.Flags(), (uint32)(kPhraseGenerator | kPhraseRegenerate));
	}
}

TEST_F(PhraseChunkTest, RhythmGeneratorChosenByName)
{
	// The stored names differ in case from the defined ones. The phrase read must show the defined
	// spelling and colour but keep the stored parameter values, which are 1.0 for manual editing
	// and 0.66 for the triplet at tick 256.
	Modificator manual;
	fService.DefineManualEditing(&manual);
	manual.SetName("manual EDITING");
	manual.fParams[0].fFlags = 0;
	manual.AddEnvelopePoint(0, 256, 1.0f);
	Modificator triplet(*fService.fTriplet.GetGenerator());
	triplet.SetName("TRIPLET rhythm");
	triplet.SetParamConstant(0, 0.66f);

	struct {
		const Modificator* stored;
		const char* expected;
		uint32 colour;
	} cases[] = {{&manual, "Manual Editing", kModificatorDefaultColour},
		{&triplet, "Triplet Rhythm", 0xFF00FF00}};
	for (const auto& c : cases) {
		Phrase phrase;
		ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &phrase), P_OK);
		// The phrase takes ownership of what it adopts, so it gets a heap copy and not the object
		// on the stack. This replaces the "Simple Rhythm" that came with the database copy.
		phrase.AdoptRhythmGenerator(new Modificator(*c.stored));
		ChunkStream stream;
		phrase.WriteChunk(&stream);
		Phrase read;
		ChunkStream reader(stream.Buffer(), stream.Position());
		ASSERT_EQ(read.ReadChunk(&reader), P_OK);
		ASSERT_NE(read.GetRhythmGenerator(), nullptr);
		EXPECT_STREQ(read.GetRhythmGenerator()->GetName(), c.expected);
		EXPECT_EQ(read.GetRhythmGenerator()->GetColour(), c.colour);
		EXPECT_EQ(read.GetRhythmGenerator()->GetParamValue(0, 256),
			c.stored->GetParamValue(0, 256));
	}
}

TEST_F(PhraseChunkTest, RhythmChunkWithoutTheFlagIsSkipped)
{
	// The name is left empty, so the reader uses the dummy generator, which brings no rhythm
	// generator of its own.
	Phrase dummy;
	dummy.SetFlags(kPhraseGenerator | kPhraseHasRhythmGenerator);
	dummy.AdoptGenerator(new Modificator);
	Modificator* rhythm = new Modificator;
	fService.DefineManualEditing(rhythm);
	dummy.AdoptRhythmGenerator(rhythm);
	ChunkStream stream;
	dummy.WriteChunk(&stream);
	// Clear the stored flag 0x40: the second "ctrl" chunk is then not the phrase's.
	int32 flagsAt = 12 + 1 + 1 + 8;
	int32 flags = Word(stream, flagsAt) & ~kPhraseHasRhythmGenerator;
	// Changes the flags in the finished chunk while the second "ctrl" chunk stays in it. Clearing
	// the flag before writing would not give this combination.
	memcpy((void*)(stream.Buffer() + flagsAt), &flags, 4);
	int32 end = stream.Position();
	// The following chunk shows that the reader skips the unclaimed "ctrl" chunk but goes no
	// further than the end of its own "pdef" chunk.
	stream.BeginChunk("mctr", nullptr, 0);

	Phrase read;
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_EQ(read.GetRhythmGenerator(), nullptr);
	EXPECT_EQ(reader.Position(), end);

	// An unknown rhythm-generator name places nothing either.
	Phrase unknown;
	ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &unknown), P_OK);
	unknown.AdoptRhythmGenerator(nullptr);
	Modificator* strange = new Modificator;
	DefineModificator(strange, "Strange Rhythm");
	unknown.AdoptRhythmGenerator(strange);
	ChunkStream strangeStream;
	unknown.WriteChunk(&strangeStream);
	// Done after writing, so that the database copy used by the reader brings no rhythm generator.
	// A null result then shows that the unknown name supplied none.
	fService.fChordGenerator.AdoptRhythmGenerator(nullptr);
	Phrase strangeRead;
	ChunkStream strangeReader(strangeStream.Buffer(), strangeStream.Position());
	ASSERT_EQ(strangeRead.ReadChunk(&strangeReader), P_OK);
	EXPECT_EQ(strangeRead.GetRhythmGenerator(), nullptr);
	EXPECT_EQ(strangeReader.Position(), strangeStream.Position());
}

TEST_F(PhraseChunkTest, UnknownGeneratorFailsAndIsPassedOver)
{
	Phrase phrase;
	ASSERT_EQ(fService.CopyPhraseByName("Chord Generator", &phrase), P_OK);
	// The new name is written to the chunk but is not in the database, so the lookup must fail on
	// reading.
	phrase.SetName("Vanished Generator");
	ChunkStream stream;
	phrase.WriteChunk(&stream);
	int32 end = stream.Position();
	Phrase second;
	second.SetName("Next");
	second.WriteChunk(&stream);

	ChunkStream reader(stream.Buffer(), stream.Position());
	Phrase read;
	EXPECT_EQ(read.ReadChunk(&reader), P_ERROR);
	EXPECT_EQ(reader.Position(), end);
	// The failed read left the stream at the next chunk, and the same Phrase object can be used
	// again to read it.
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_STREQ(read.Name(), "Next");

	// Without a generator service no database phrase can be found.
	SetPhraseGeneratorService(nullptr);
	ChunkStream again(stream.Buffer(), stream.Position());
	EXPECT_EQ(read.ReadChunk(&again), P_ERROR);
}

// The tempo word holds either an integer or a float, and the reader must tell which from its value
// alone. Integer 120 is a tiny number if taken as a float, while the bits of 120.5f make
// 1123090432 as an integer.
TEST_F(PhraseChunkTest, AudioPhraseTempoWord)
{
	struct {
		bool asFloat;
		float tempo;
	} cases[] = {{false, 120.0f}, {true, 120.5f}, {true, 600.5f}};
	for (const auto& c : cases) {
		ChunkStream stream;
		int32 start = BeginPdef(&stream, 3, "loop.wav");
		if (c.asFloat)
			stream.WriteFloat(c.tempo);
		else
			stream.WriteInt32((int32)c.tempo);
		stream.WriteString("C:\\Audio\\loop.wav");
		stream.EndChunk(start);
		Phrase phrase;
		ChunkStream reader(stream.Buffer(), stream.Position());
		ASSERT_EQ(phrase.ReadChunk(&reader), P_OK);
		EXPECT_EQ(phrase.AudioTempo(), c.tempo);
		EXPECT_STREQ(phrase.AudioFileName(), "C:\\Audio\\loop.wav");
		EXPECT_EQ(phrase.Length(), 1024);
		// The file is not there; the phrase stays an audio phrase so that a save keeps it.
		EXPECT_EQ(phrase.Flags(), (uint32)kPhraseAudio);

		Phrase read;
		// Compares two writes of the phrase that was read, not the bytes built above, so it does
		// not fix which form the writer uses for a whole tempo.
		ExpectByteExactRoundTrip(&phrase, &read);
		EXPECT_EQ(read.AudioTempo(), c.tempo);
	}
}

// The writer chooses the version from the flags. The generator flag wins over the audio flag and
// gives version 2; audio alone gives 3, and an ordinary phrase gives 5.
TEST_F(PhraseChunkTest, AGeneratorAudioPhraseIsWrittenAsAGenerator)
{
	Phrase phrase;
	phrase.SetFlags(kPhraseGenerator | kPhraseAudio);
	phrase.AdoptGenerator(new Modificator);
	ChunkStream stream;
	phrase.WriteChunk(&stream);
	EXPECT_EQ(Word(stream, 8), 2);

	Phrase audio;
	audio.SetFlags(kPhraseAudio);
	audio.SetAudioFileName("a.wav");
	ChunkStream audioStream;
	audio.WriteChunk(&audioStream);
	EXPECT_EQ(Word(audioStream, 8), 3);
}

}  // namespace

TEST_F(PhraseChunkTest, LengthsAndTimesFromAFileAreBoundedToASong)
{
	Phrase phrase;
	// The three numbers are unlike anything else in the chunk, so they can be found in its bytes
	// without relying on fixed offsets.
	phrase.SetLength(777777);
	phrase.AddEvent(MakeEvent(555555, 333333));
	ChunkStream stream;
	phrase.WriteChunk(&stream);
	// The three values as a damaged file may hold them.
	std::vector<uint8> bytes(stream.Buffer(), stream.Buffer() + stream.Position());
	const int32 found[] = {777777, 555555, 333333};
	const int32 damaged[] = {INT32_MAX, INT32_MAX, INT32_MAX};
	for (int32 i = 0; i < 3; i++) {
		bool replaced = false;
		// Starts after the size and tag so that the header stays intact, and moves one byte at a
		// time because the strings leave the words unaligned. Only the first match of each number
		// is replaced.
		for (size_t at = 8; at + 4 <= bytes.size() && !replaced; at++) {
			int32 word;
			memcpy(&word, &bytes[at], 4);
			if (word == found[i]) {
				memcpy(&bytes[at], &damaged[i], 4);
				replaced = true;
			}
		}
		// Stops the test if a number was not written as given, since the checks below would then
		// pass without a damaged value.
		ASSERT_TRUE(replaced) << i;
	}
	ChunkStream reader(bytes.data(), (int32)bytes.size());
	Phrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_LE(read.Length(), kMaxPhraseTicks);
	ASSERT_EQ(read.CountEvents(), 1);
	// Adds in 64 bits, because two values near INT32_MAX would overflow int32 and could make the
	// sum look small. The check of End() below then covers the phrase's own 32-bit result.
	EXPECT_LE((int64)read.GetEvent(0)->fStart + read.GetEvent(0)->fLength,
		(int64)2 * kMaxPhraseTicks);
	EXPECT_LE(read.GetEvent(0)->End(), 2 * kMaxPhraseTicks);
}
