// Tests of the "phrs" chunk: its layout, byte-exact round trips, links restored by identity,
// the older versions, attached variations and damaged chunks.
#include "phrases/PlacedPhrase.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "framework/TempFolder.h"
#include "music/ChunkStream.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseServices.h"

#include "ModificatorTestSupport.h"
#include "PhraseTestSupport.h"

namespace {

// Bytes of fixed words in a version 4 chunk: 18 words of 4 bytes. They follow the 8-byte header of
// size and tag, so word n lies at 8 + 4 * n and the first nested chunk starts at byte 80.
constexpr int32 kWordsSize = 72;

// Copies what lies before the current position, so for a stream that was just written this is its
// whole content. Comparing two such copies compares length and bytes together.
std::vector<uint8> Bytes(const ChunkStream& stream)
{
	return std::vector<uint8>(stream.Buffer(), stream.Buffer() + stream.Position());
}

int32 WordAt(const ChunkStream& stream, int32 at)
{
	// The word is copied out instead of read through a cast pointer, since strings in a chunk can
	// leave later words at offsets that are not multiples of four.
	int32 value;
	memcpy(&value, stream.Buffer() + at, 4);
	return value;
}

// Supplies the two variations the tests attach. A variation with any other name is unknown to the
// database, which is what the test with "Granulate" relies on.
class VariationService : public ModificatorService {
public:
	const char* NameOf(const Modificator* modificator) override { return modificator->GetName(); }
	void Delete(Modificator* modificator) override { delete modificator; }
	void RegisterBuiltinVariations(ModificatorDB* database) override
	{
		const char* names[] = {"Swing", "Humanize"};
		for (const char* name : names) {
			Modificator* variation = new Modificator;
			DefineModificator(variation, name);
			// Parameters are addressed by their order of definition: "amount" is 0 and "curve" is
			// 1. Both start at 0, so a nonzero value found after reading must come from the chunk.
			DefineParam(variation, "amount", 0.0f);
			DefineParam(variation, "curve", 0.0f, 0);
			database->AddModificator(variation);
		}
	}
};

// Knows exactly one generator phrase, "Chord Generator". Any other name fails with P_ERROR, which
// lets a test play the case of a song that uses a generator this program lacks.
class ChordGeneratorService : public PhraseGeneratorService {
public:
	status_t CopyPhraseByName(const char* name, Phrase* phrase) override
	{
		if (strcmp(name, "Chord Generator") != 0)
			return P_ERROR;
		phrase->SetName(name);
		Modificator* generator = new Modificator;
		DefineModificator(generator, name);
		// The default of 0.5 differs from the 0.125 and 0.75 the tests store, so a value restored
		// from a chunk cannot be mistaken for the default.
		DefineParam(generator, "notes", 0.5f);
		// The phrase takes over the new generator; nothing here deletes it.
		phrase->AdoptGenerator(generator);
		return P_OK;
	}
	const Phrase* FindRhythmGenerator(const char*) override { return nullptr; }
	void DefineDummyGenerator(Modificator* modificator) override
	{
		DefineModificator(modificator, "Dummy");
	}
	void DefineManualEditing(Modificator* modificator) override
	{
		DefineModificator(modificator, "Manual Editing");
	}
};

// Gives each test a fresh variation database in a temporary folder and installs the fake services
// through the program's globals. The tests depend on both: reading a chunk looks up variations and
// generators by name.
class PlacedPhraseChunkTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The service is installed before the database is built, because the database gets its
		// builtin variations from it.
		SetModificatorService(&fVariations);
		fDatabase = std::make_unique<ModificatorDB>(fFolder.Path().c_str());
		gModificatorDB = fDatabase.get();
		SetPhraseGeneratorService(&fGenerators);
	}

	// Undoes SetUp in reverse. The global pointer is cleared before the database goes, so it never
	// points at a destroyed one, and the variation service stays installed until the database is
	// gone.
	void TearDown() override
	{
		SetPhraseGeneratorService(nullptr);
		gModificatorDB = nullptr;
		fDatabase.reset();
		SetModificatorService(nullptr);
	}

	// A placement with notes, an edit copy of its own, settings off their defaults and two
	// variations with stored values.
	std::unique_ptr<PlacedPhrase> FullPlacement()
	{
		Phrase phrase;
		phrase.SetName("Riff");
		phrase.SetGroup("Bass\\Funk");
		phrase.SetLength(1024);
		phrase.AddEvent(MakeEvent(0, 256, kEventChordForm | kEventOffsetScaleSteps, 1, -2));
		phrase.AddEvent(MakeEvent(512, 128, kEventScaleForm, 4));
		// A negative code, so that the round trip also shows that the sign survives.
		phrase.GetEvent(1)->fLevelCode = -2;
		auto placement = std::make_unique<PlacedPhrase>(&phrase);
		// The edit copy starts out with the two events of the phrase; the third makes the two
		// differ, so a reader that mixed them up would be noticed by the counts 2 and 3.
		placement->GetEditCopy()->AddEvent(MakeKeyEvent(768, 64, 70));
		placement->SetPosition(4096);
		placement->SetResizeMode(kResizeRepeat);
		// Must differ from the length of 1024, since a custom length equal to the length is read
		// back as none.
		placement->SetCustomLength(1536);
		placement->SetTranspose(-5, kTransposeNotes);
		placement->SetRelativeMode(kRelativeChordScaleSteps);
		placement->SetMagnetMode(2);
		placement->SetLink1(11);
		placement->SetLink2(12);
		placement->SetLink3(13, 2);
		Modificator* swing = nullptr;
		Modificator* humanize = nullptr;
		EXPECT_EQ(fDatabase->FindModificator("Swing", &swing), P_OK);
		EXPECT_EQ(fDatabase->FindModificator("Humanize", &humanize), P_OK);
		// An index of -1 appends, so "Swing" becomes variation 0 and "Humanize" variation 1.
		Modificator* first = placement->AddVariation(*swing, -1);
		first->SetParamConstant(0, 0.75f);
		Modificator* second = placement->AddVariation(*humanize, -1);
		// This one stores an envelope point at tick 512 in "curve", while the first variation
		// stores a constant in "amount", so both ways of holding a value pass through the chunk.
		second->AddEnvelopePoint(1, 512, 0.5f);
		// Stored parameters come back with fixed seeds; fixing them here keeps the bytes equal.
		first->SetSeedsFixed(true);
		second->SetSeedsFixed(true);
		return placement;
	}

	// A version 1 to 3 chunk: the words as listed, then the phrase when given.
	static void WriteOldChunk(ChunkStream* stream, const std::vector<int32>& words, Phrase* phrase)
	{
		// The start is taken before the header is written, because EndChunk needs it to complete
		// the chunk once its content is known.
		int32 start = stream->Position();
		stream->BeginChunk("phrs", nullptr, 0);
		for (int32 word : words)
			stream->WriteInt32(word);
		if (phrase != nullptr)
			phrase->WriteChunk(stream);
		stream->EndChunk(start);
	}

	VariationService fVariations;
	ChordGeneratorService fGenerators;
	TempFolder fFolder;
	std::unique_ptr<ModificatorDB> fDatabase;
};

TEST_F(PlacedPhraseChunkTest, Layout)
{
	std::unique_ptr<PlacedPhrase> placement = FullPlacement();
	ChunkStream stream;
	EXPECT_EQ(placement->WriteChunk(&stream), P_OK);
	EXPECT_EQ(memcmp(stream.Buffer() + 4, "phrs", 4), 0);
	// The size word counts the whole chunk, its own 8-byte header included.
	EXPECT_EQ(WordAt(stream, 0), stream.Position());
	// Words 0 to 6: version, position, length, custom length, resize mode, transpose and transpose
	// mode.
	const int32 expected[] = {4, 4096, 1024, 1536, kResizeRepeat, -5, kTransposeNotes};
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(WordAt(stream, 8 + 4 * i), expected[i]) << i;
	// Word 7 is the placement's own identity and word 8 that of its linked original. An identity
	// must not be 0, because 0 in word 8 means that there is no link.
	EXPECT_NE(WordAt(stream, 8 + 28), 0);
	EXPECT_EQ(WordAt(stream, 8 + 32), 0);
	EXPECT_EQ(WordAt(stream, 8 + 36), 0);
	EXPECT_EQ(WordAt(stream, 8 + 40), 11);
	EXPECT_EQ(WordAt(stream, 8 + 44), 12);
	EXPECT_EQ(WordAt(stream, 8 + 48), 13);
	EXPECT_EQ(WordAt(stream, 8 + 52), 2);
	// Words 14 and 15, the relative and magnet modes, are part of what version 4 adds; a version 3
	// chunk ends its words at the link index in word 13.
	EXPECT_EQ(WordAt(stream, 8 + 56), kRelativeChordScaleSteps);
	EXPECT_EQ(WordAt(stream, 8 + 60), 2);
	EXPECT_EQ(WordAt(stream, 8 + 68), 0);
	// The phrase chunk follows the words directly; its tag comes after its own 4-byte size.
	EXPECT_EQ(memcmp(stream.Buffer() + 8 + kWordsSize + 4, "pdef", 4), 0);
}

TEST_F(PlacedPhraseChunkTest, RoundTripIsByteExact)
{
	std::unique_ptr<PlacedPhrase> placement = FullPlacement();
	ChunkStream first;
	placement->WriteChunk(&first);
	// A word after the chunk shows whether the reader stops exactly at the chunk's end, neither
	// short of it nor beyond it.
	first.WriteInt32(0x55AA55AA);

	ChunkStream reader(first.Buffer(), first.Position());
	PlacedPhrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_EQ(reader.ReadInt32(), 0x55AA55AA);
	EXPECT_EQ(read.GetPosition(), 4096);
	EXPECT_EQ(read.GetCustomLength(), 1536);
	EXPECT_EQ(read.GetTranspose(), -5);
	EXPECT_EQ(read.GetPhrase()->CountEvents(), 2);
	EXPECT_EQ(read.GetPhrase()->GetEvent(1)->fLevelCode, -2);
	EXPECT_STREQ(read.GetPhrase()->Group(), "Bass\\Funk");
	EXPECT_EQ(read.GetEditCopy()->CountEvents(), 3);
	ASSERT_EQ(read.CountVariations(), 2);
	EXPECT_STREQ(read.GetVariation(0)->GetName(), "Swing");
	EXPECT_STREQ(read.GetVariation(1)->GetName(), "Humanize");
	EXPECT_EQ(read.GetVariation(0)->GetParamValue(0, 0), 0.75f);
	EXPECT_EQ(read.GetVariation(1)->GetParamValue(1, 512), 0.5f);
	// Rendered events are not restored by reading; they appear only once Generate has run.
	EXPECT_EQ(read.GetRendered()->CountEvents(), 0);

	ChunkStream second;
	read.WriteChunk(&second);
	second.WriteInt32(0x55AA55AA);
	EXPECT_EQ(Bytes(first), Bytes(second));
}

TEST_F(PlacedPhraseChunkTest, GeneratorPhrasesRoundTrip)
{
	Phrase phrase;
	ASSERT_EQ(fGenerators.CopyPhraseByName("Chord Generator", &phrase), P_OK);
	// The flags are set without kPhraseRegenerate, so finding that flag after reading shows that
	// the reader set it.
	phrase.SetFlags(kPhraseGenerator | kPhraseFixedOutput);
	phrase.SetLength(2048);
	phrase.GetGenerator()->SetParamConstant(0, 0.125f);
	PlacedPhrase placement(&phrase);
	ChunkStream first;
	placement.WriteChunk(&first);

	ChunkStream reader(first.Buffer(), first.Position());
	PlacedPhrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	ASSERT_NE(read.GetPhrase()->GetGenerator(), nullptr);
	EXPECT_EQ(read.GetPhrase()->GetGenerator()->GetParamValue(0, 0), 0.125f);
	EXPECT_NE(read.GetPhrase()->Flags() & kPhraseRegenerate, 0u);

	// Once read it is marked for regeneration, and stays so.
	ChunkStream second;
	// The second writing is compared with the third, not with the first: reading adds the
	// regenerate flag, so only from here on can the bytes settle.
	read.WriteChunk(&second);
	ChunkStream again(second.Buffer(), second.Position());
	PlacedPhrase reread;
	ASSERT_EQ(reread.ReadChunk(&again), P_OK);
	ChunkStream third;
	reread.WriteChunk(&third);
	EXPECT_EQ(Bytes(second), Bytes(third));

	// A generator this program lacks leaves the copy empty but the placement loads.
	fGenerators.CopyPhraseByName("Chord Generator", &phrase);
	// Both the phrase and its generator get a name the service does not know, so neither name can
	// lead to the generator.
	phrase.SetName("Unknown Generator");
	phrase.GetGenerator()->SetName("Unknown Generator");
	PlacedPhrase unknown(&phrase);
	unknown.SetPosition(512);
	ChunkStream missing;
	unknown.WriteChunk(&missing);
	missing.WriteInt32(77);
	ChunkStream missingReader(missing.Buffer(), missing.Position());
	PlacedPhrase partial;
	EXPECT_EQ(partial.ReadChunk(&missingReader), P_OK);
	EXPECT_EQ(partial.GetPosition(), 512);
	// Reading the 77 shows that the reader moved past the whole chunk even though part of it could
	// not be used, so the next placement of a song would still load.
	EXPECT_EQ(missingReader.ReadInt32(), 77);
}

TEST_F(PlacedPhraseChunkTest, GhostLinksAreRestoredByIdentity)
{
	Phrase phrase;
	phrase.SetLength(1024);
	phrase.AddEvent(MakeEvent(0, 256));
	PlacedPhrase other(&phrase);
	PlacedPhrase original(&phrase);
	original.SetPosition(1024);
	PlacedPhrase ghost(&phrase);
	ghost.SetPosition(4096);
	ASSERT_TRUE(ghost.SetLinkedOriginal(&original, kLinkGhost));
	PlacedPhrase repeat(&phrase);
	ASSERT_TRUE(repeat.SetLinkedOriginal(&original, kLinkRepeat));

	ChunkStream first;
	// The ghost is written before its original, so its link cannot be resolved while it is being
	// read; that has to wait until the whole list is there.
	PlacedPhrase* written[] = {&other, &ghost, &original, &repeat};
	for (PlacedPhrase* placement : written)
		placement->WriteChunk(&first);

	ChunkStream reader(first.Buffer(), first.Position());
	std::vector<std::unique_ptr<PlacedPhrase>> read;
	PList list;
	int32 ghostAt = 0;
	for (int32 i = 0; i < 4; i++) {
		if (i == 2)
			ghostAt = reader.Position();
		read.push_back(std::make_unique<PlacedPhrase>());
		ASSERT_EQ(read.back()->ReadChunk(&reader), P_OK) << i;
		list.AddItem(read.back().get());
	}
	// The ghost is nothing but its words.
	EXPECT_EQ(WordAt(first, ghostAt - (8 + kWordsSize)), 8 + kWordsSize);
	// The ghost was built with one event, but its chunk leaves the phrase out, and until the links
	// are restored it has neither events nor an original.
	EXPECT_EQ(read[1]->GetPhrase()->CountEvents(), 0);
	EXPECT_EQ(read[1]->GetLinkedOriginal(), nullptr);

	// Matches the saved identities among the placements in the list. The list does not own them;
	// the vector does and must outlive it.
	RestorePlacementLinks(list);
	EXPECT_EQ(read[0]->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(read[1]->GhostOriginal(), read[2].get());
	EXPECT_EQ(read[2]->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(read[3]->RepeatSource(), read[2].get());
	// The ghost's own phrase is empty, so the one event it renders can come only from the
	// original, which is generated first.
	read[2]->Generate(nullptr, nullptr);
	read[1]->Generate(nullptr, nullptr);
	EXPECT_EQ(read[1]->GetRendered()->CountEvents(), 1);

	ChunkStream second;
	for (auto& placement : read)
		placement->WriteChunk(&second);
	// Equal bytes also mean that identities survive reading and are not handed out anew on the
	// next writing.
	EXPECT_EQ(Bytes(first), Bytes(second));
}

TEST_F(PlacedPhraseChunkTest, DamagedLinksStayUnlinked)
{
	// a names b and b names a; c names itself; d names nobody.
	const int32 identities[][2] = {{1, 2}, {2, 1}, {3, 3}, {4, 99}};
	Phrase phrase;
	ChunkStream stream;
	for (const auto& identity : identities) {
		// The identity pair fills words 7 and 8, the placement's own and the one it names. The
		// phrase is always written, so a placement whose link is dropped can still stand by
		// itself.
		WriteOldChunk(&stream, {3, 0, 1024, 0, 0, 0, 2, identity[0], identity[1], 0, 0, 0, 0, -1},
			&phrase);
	}
	ChunkStream reader(stream.Buffer(), stream.Position());
	std::vector<std::unique_ptr<PlacedPhrase>> read;
	PList list;
	for (int32 i = 0; i < 4; i++) {
		read.push_back(std::make_unique<PlacedPhrase>());
		ASSERT_EQ(read.back()->ReadChunk(&reader), P_OK);
		list.AddItem(read.back().get());
	}
	RestorePlacementLinks(list);
	// Links are made in list order. The first names the second and gets its link; the second
	// naming the first would then close a ring, so it stays unlinked.
	EXPECT_EQ(read[0]->GetLinkedOriginal(), read[1].get());
	EXPECT_EQ(read[1]->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(read[2]->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(read[3]->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(read[0]->GetEffectiveLength(), 1024);
}

TEST_F(PlacedPhraseChunkTest, LinksOfAWholeListAreRestoredAsLinkingOneByOneWould)
{
	// Long chains named out of order, rings of every size, self links, duplicate identities
	// and names of nobody; the links must be those that linking in list order with
	// SetLinkedOriginal gives.
	uint32 state = 5;
	// A small generator with a fixed seed, so a failing round can be repeated. The uint32 product
	// wraps, and the result comes from the upper 16 bits: the first state is 1222621274, its upper
	// half 18655, and 18655 % 300 = 55 makes the first list 57 long.
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (int32)((state >> 16) % range);
	};
	for (int round = 0; round < 40; round++) {
		int32 count = 2 + next(300);
		Phrase phrase;
		ChunkStream stream;
		std::vector<int32> identities;
		for (int32 i = 0; i < count; i++) {
			// Identities are drawn from 1 to count with repetition, so some occur twice and others
			// not at all.
			int32 identity = 1 + next((uint32)count);
			// One in six names nobody by 0. In even rounds the others name the next identity, the
			// last naming 1 (57 % 57 + 1), which gives long chains and rings. Odd rounds draw from
			// 1 to count + 3, where the top three belong to no placement and a placement may name
			// itself.
			int32 wanted = next(6) == 0
				? 0
				: (round % 2 == 0 ? identity % count + 1 : 1 + next((uint32)count + 3));
			WriteOldChunk(&stream,
				{3, 0, 1024, 0, 0, 0, next(2) + 1, identity, wanted, 0, 0, 0, 0, -1}, &phrase);
		}
		ChunkStream reader(stream.Buffer(), stream.Position());
		// A second reader over the same bytes gives an independent set of placements with the same
		// saved identities, one to link at once and one to link step by step.
		ChunkStream again(stream.Buffer(), stream.Position());
		std::vector<std::unique_ptr<PlacedPhrase>> read;
		std::vector<std::unique_ptr<PlacedPhrase>> expected;
		PList list;
		for (int32 i = 0; i < count; i++) {
			read.push_back(std::make_unique<PlacedPhrase>());
			ASSERT_EQ(read.back()->ReadChunk(&reader), P_OK);
			list.AddItem(read.back().get());
			expected.push_back(std::make_unique<PlacedPhrase>());
			ASSERT_EQ(expected.back()->ReadChunk(&again), P_OK);
		}
		// The plain, quadratic way that serves as the yardstick. It has to go in list order,
		// because which link of a ring is refused depends on which were made before.
		for (int32 i = 0; i < count; i++) {
			int32 wanted = expected[(size_t)i]->GetSavedLinkIdentity();
			for (int32 j = 0; j < count && wanted != 0; j++) {
				// The first placement with the wanted identity is taken and the search ends, so
				// among duplicates the earliest in the list wins, even if its link is then
				// refused. The result is ignored because refusals are expected here.
				if (expected[(size_t)j]->GetSavedIdentity() == wanted) {
					(void)expected[(size_t)i]->SetLinkedOriginal(expected[(size_t)j].get(),
						expected[(size_t)i]->GetLinkKind());
					break;
				}
			}
		}
		RestorePlacementLinks(list);
		for (int32 i = 0; i < count; i++) {
			// The two sets hold different objects, so links are compared by list index, not by
			// pointer. An unlinked placement matches no index and keeps -1.
			int32 want = -1;
			int32 got = -1;
			for (int32 j = 0; j < count; j++) {
				if (expected[(size_t)i]->GetLinkedOriginal() == expected[(size_t)j].get())
					want = j;
				if (read[(size_t)i]->GetLinkedOriginal() == read[(size_t)j].get())
					got = j;
			}
			ASSERT_EQ(got, want) << round << " " << i;
			ASSERT_EQ(read[(size_t)i]->GetLinkKind(), expected[(size_t)i]->GetLinkKind());
			ASSERT_EQ(read[(size_t)i]->GetEffectiveLength(),
				expected[(size_t)i]->GetEffectiveLength());
		}
	}
}

TEST_F(PlacedPhraseChunkTest, CustomLengthEqualToTheLengthReadsAsNone)
{
	Phrase phrase;
	phrase.SetLength(1024);
	PlacedPhrase placement(&phrase);
	placement.SetCustomLength(2048);
	// The length is raised to the custom length afterwards. The check below confirms that the
	// placement itself still reports 2048, so the value is dropped only by writing and reading.
	placement.SetLength(2048);
	ASSERT_EQ(placement.GetCustomLength(), 2048);
	ChunkStream stream;
	placement.WriteChunk(&stream);
	ChunkStream reader(stream.Buffer(), stream.Position());
	PlacedPhrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_EQ(read.GetCustomLength(), 0);
	EXPECT_EQ(read.GetLength(), 2048);
}

TEST_F(PlacedPhraseChunkTest, OlderVersions)
{
	Phrase phrase;
	phrase.SetLength(512);
	phrase.AddEvent(MakeEvent(0, 64));
	// The edit copy gets two events where the phrase has one, so the counts tell which of the two
	// chunks went where.
	Phrase edit;
	edit.AddEvent(MakeEvent(0, 64));
	edit.AddEvent(MakeEvent(64, 64));

	ChunkStream stream;
	// Version 3: links words, no modes.
	WriteOldChunk(&stream, {3, 100, 512, 0, 1, 2, 1, 7, 0, 0, 21, 22, 23, 4}, &phrase);
	// Version 2 with counts A = 2 and B = 1: three words skipped.
	int32 start = stream.Position();
	stream.BeginChunk("phrs", nullptr, 0);
	// The counts 2 and 1 come before the identities. Their sum says how many words follow the link
	// index 5 and must be skipped; skipping two or four instead of three would miss the start of
	// the phrase chunk.
	const int32 words2[] = {2, 200, 512, 0, 0, 0, 2, 2, 1, 8, 0, 3, -9, 31, 32, 33, 5, 0x70646566,
		0x70646566, 0x70646566};
	for (int32 word : words2)
		stream.WriteInt32(word);
	phrase.WriteChunk(&stream);
	edit.WriteChunk(&stream);
	stream.EndChunk(start);
	// Version 1: counts, identities, one ignored word, then the counted words.
	WriteOldChunk(&stream, {1, 300, 512, 768, 2, 0, 2, 1, 0, 9, 0, 0, -9, 0x1234}, &phrase);

	ChunkStream reader(stream.Buffer(), stream.Position());
	PlacedPhrase v3;
	ASSERT_EQ(v3.ReadChunk(&reader), P_OK);
	EXPECT_EQ(v3.GetPosition(), 100);
	EXPECT_EQ(v3.GetResizeMode(), 1);
	EXPECT_EQ(v3.GetTranspose(), 2);
	EXPECT_EQ(v3.GetTransposeMode(), 1);
	EXPECT_EQ(v3.GetSavedIdentity(), 7);
	EXPECT_EQ(v3.GetLink1(), 21);
	EXPECT_EQ(v3.GetLink3(), 23);
	EXPECT_EQ(v3.GetLinkIndex(), 4);
	// Modes that a version 3 chunk does not hold take these values.
	EXPECT_EQ(v3.GetRelativeMode(), kRelativeChordScaleOrSemitones);
	EXPECT_EQ(v3.GetMagnetMode(), 0);
	EXPECT_EQ(v3.GetSavedTranspose(), 0);
	EXPECT_EQ(v3.GetPhrase()->CountEvents(), 1);

	PlacedPhrase v2;
	ASSERT_EQ(v2.ReadChunk(&reader), P_OK);
	EXPECT_EQ(v2.GetPosition(), 200);
	EXPECT_EQ(v2.GetSavedIdentity(), 8);
	EXPECT_EQ(v2.GetLinkKind(), kLinkRepeat);
	EXPECT_EQ(v2.GetLink2(), 32);
	EXPECT_EQ(v2.GetLinkIndex(), 5);
	EXPECT_EQ(v2.GetPhrase()->CountEvents(), 1);
	EXPECT_EQ(v2.GetEditCopy()->CountEvents(), 2);

	PlacedPhrase v1;
	ASSERT_EQ(v1.ReadChunk(&reader), P_OK);
	EXPECT_EQ(v1.GetPosition(), 300);
	EXPECT_EQ(v1.GetCustomLength(), 768);
	EXPECT_EQ(v1.GetSavedIdentity(), 9);
	// Version 1 has no link words, so the links are 0 and the index is -1. The nonzero word at its
	// end is the one counted word, and it must not show up as a link.
	EXPECT_EQ(v1.GetLink1(), 0);
	EXPECT_EQ(v1.GetLinkIndex(), -1);
	EXPECT_EQ(v1.GetPhrase()->CountEvents(), 1);
	EXPECT_TRUE(reader.IsAtEnd());

	// Written again they become version 4 and then stay as they are.
	ChunkStream upgraded;
	v1.WriteChunk(&upgraded);
	ChunkStream upgradedReader(upgraded.Buffer(), upgraded.Position());
	PlacedPhrase v4;
	ASSERT_EQ(v4.ReadChunk(&upgradedReader), P_OK);
	ChunkStream rewritten;
	v4.WriteChunk(&rewritten);
	EXPECT_EQ(Bytes(upgraded), Bytes(rewritten));
	EXPECT_EQ(WordAt(upgraded, 8), 4);
}

// A "pdef" chunk of each version the reader takes, inside a placement: once read, writing,
// reading and writing again gives the same bytes.
TEST_F(PlacedPhraseChunkTest, EveryPhraseVersionRoundTripsOnceRead)
{
	// Writes a phrase chunk by hand in the layout of the given version. Name, group, length and
	// one more word are common to all; then version 2 holds a generator, version 3 a number and a
	// file name, and the others a list of events.
	auto phraseChunk = [](ChunkStream* stream, int32 version) {
		int32 start = stream->Position();
		stream->BeginChunk("pdef", nullptr, 0);
		stream->WriteInt32(version);
		stream->WriteString(version == 2 ? "Chord Generator" : "Old");
		stream->WriteString("Group");
		stream->WriteInt32(1024);
		stream->WriteInt32(1);
		if (version == 2) {
			stream->WriteInt32(kPhraseGenerator);
			Modificator generator;
			DefineModificator(&generator, "Chord Generator");
			DefineParam(&generator, "notes", 0.75f);
			generator.WriteChunk(stream);
		} else if (version == 3) {
			stream->WriteInt32(120);
			stream->WriteString("missing-take.wav");
		} else {
			stream->WriteInt32(2);
			for (int32 event = 0; event < 2; event++) {
				const int32 common[] = {event * 256, 0, 128, event, -1, 0x41, 2};
				for (int32 word : common)
					stream->WriteInt32(word);
				// Versions 4 and 5 put four more words before the float of each event, and version
				// 5 another three after it.
				if (version >= 4) {
					const int32 marks[] = {3, 4, 5, 6};
					for (int32 word : marks)
						stream->WriteInt32(word);
				}
				stream->WriteFloat(0.5f);
				if (version == 5) {
					const int32 keys[] = {60, 62, 1};
					for (int32 word : keys)
						stream->WriteInt32(word);
				}
			}
		}
		stream->EndChunk(start);
	};

	for (int32 version = 1; version <= 5; version++) {
		ChunkStream stream;
		int32 start = stream.Position();
		stream.BeginChunk("phrs", nullptr, 0);
		const int32 words[] = {4, 0, 1024, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, -1, 2, 0, 0, 0};
		for (int32 word : words)
			stream.WriteInt32(word);
		// Once for the phrase and once for the edit copy.
		phraseChunk(&stream, version);
		phraseChunk(&stream, version);
		stream.EndChunk(start);

		ChunkStream reader(stream.Buffer(), stream.Position());
		PlacedPhrase first;
		ASSERT_EQ(first.ReadChunk(&reader), P_OK) << version;
		EXPECT_STREQ(first.GetPhrase()->Group(), "Group") << version;
		// Versions 2 and 3 carry no event list, so there are no events to check.
		if (version != 2 && version != 3) {
			ASSERT_EQ(first.GetPhrase()->CountEvents(), 2) << version;
			EXPECT_EQ(first.GetPhrase()->GetEvent(1)->fLevelCode, kAccentMedium);
		}
		ChunkStream written;
		first.WriteChunk(&written);
		ChunkStream again(written.Buffer(), written.Position());
		PlacedPhrase second;
		ASSERT_EQ(second.ReadChunk(&again), P_OK) << version;
		ChunkStream rewritten;
		second.WriteChunk(&rewritten);
		// The hand-written bytes are not compared, since writing uses the current layout whatever
		// version was read. What must hold is that a further round changes nothing.
		EXPECT_EQ(Bytes(written), Bytes(rewritten)) << version;
	}
}

TEST_F(PlacedPhraseChunkTest, RefusedChunks)
{
	Phrase phrase;
	ChunkStream stream;
	// An unlinked placement without its phrase.
	WriteOldChunk(&stream, {3, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, -1}, nullptr);
	// Versions outside 1..4.
	WriteOldChunk(&stream, {5, 0, 0}, &phrase);
	// Version 0 lies just below the accepted range, as 5 lies just above it.
	WriteOldChunk(&stream, {0, 0, 0}, &phrase);
	// Counts far beyond the payload stop at its end.
	WriteOldChunk(&stream, {1, 0, 0, 0, 0, 0, 2, 0x7FFFFFFF, 0x7FFFFFFF, 5, 0, 0, 0}, &phrase);
	// Negative counts skip nothing: the phrase right after the words is still found and the chunk
	// is accepted.
	WriteOldChunk(&stream, {2, 0, 0, 0, 0, 0, 2, -4, -4, 5, 0, 0, 0, 0, 0, 0, -1}, &phrase);
	stream.BeginChunk("pdef", nullptr, 0);

	ChunkStream reader(stream.Buffer(), stream.Position());
	// A refused chunk is still passed over whole. Otherwise the following reads would start inside
	// it, and the good fifth chunk could not be read.
	for (int32 i = 0; i < 4; i++) {
		PlacedPhrase placement;
		EXPECT_EQ(placement.ReadChunk(&reader), P_ERROR) << i;
	}
	PlacedPhrase negativeCounts;
	EXPECT_EQ(negativeCounts.ReadChunk(&reader), P_OK);
	PlacedPhrase wrongTag;
	int32 before = reader.Position();
	EXPECT_EQ(wrongTag.ReadChunk(&reader), P_ERROR);
	// With a foreign tag nothing is consumed, so the caller can still read that chunk as something
	// else.
	EXPECT_EQ(reader.Position(), before);
	ChunkStream empty;
	PlacedPhrase nothing;
	EXPECT_EQ(nothing.ReadChunk(&empty), P_ERROR);
}

TEST_F(PlacedPhraseChunkTest, UnknownVariationsAreLeftOut)
{
	std::unique_ptr<PlacedPhrase> placement = FullPlacement();
	Modificator unknown;
	DefineModificator(&unknown, "Granulate");
	DefineParam(&unknown, "grain", 0.5f);
	// Inserted between the two known variations, so the test also shows that the one after it is
	// still read and that the order of the rest is kept.
	placement->AddVariation(unknown, 1);
	ChunkStream stream;
	placement->WriteChunk(&stream);
	ChunkStream reader(stream.Buffer(), stream.Position());
	PlacedPhrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	ASSERT_EQ(read.CountVariations(), 2);
	EXPECT_STREQ(read.GetVariation(0)->GetName(), "Swing");
	EXPECT_STREQ(read.GetVariation(1)->GetName(), "Humanize");
	EXPECT_TRUE(reader.IsAtEnd());
}

// Every cut of a chunk reads without harm, and the stream ends past what it took.
TEST_F(PlacedPhraseChunkTest, TruncatedChunksReadAsZeros)
{
	std::unique_ptr<PlacedPhrase> placement = FullPlacement();
	ChunkStream stream;
	placement->WriteChunk(&stream);
	// Steps of 3 against words of 4 bytes make the cuts fall inside words as well as between them.
	for (int32 size = 0; size < stream.Position(); size += 3) {
		ChunkStream reader(stream.Buffer(), size);
		PlacedPhrase read;
		(void)read.ReadChunk(&reader);
		// Whether a cut chunk is accepted may depend on where it is cut, so the result is ignored.
		// What must hold is that the reader stays within its data and that no more events appear
		// than the two written.
		EXPECT_LE(reader.Position(), size);
		EXPECT_LE(read.GetPhrase()->CountEvents(), 2);
	}
}

}  // namespace

TEST_F(PlacedPhraseChunkTest, PositionsAndLengthsAreBoundedToWhatASongCanBe)
{
	Phrase phrase;
	phrase.SetLength(1024);
	PlacedPhrase placement(&phrase);
	placement.SetCustomLength(2048);
	ChunkStream stream;
	placement.WriteChunk(&stream);
	// Position, length and custom length as a damaged file may hold them.
	const int32 damaged[] = {INT32_MIN, 0x7FFFFFFF, 0x7FFFFFFF};
	// The three words start at byte 12, after the 8-byte header and the version word, so they lie
	// at 12, 16 and 20. Size and tag are left alone, and the chunk still reads as a whole one.
	for (int32 i = 0; i < 3; i++)
		memcpy(const_cast<uint8*>(stream.Buffer()) + 12 + 4 * i, &damaged[i], 4);
	ChunkStream reader(stream.Buffer(), stream.Position());
	PlacedPhrase read;
	// Values out of range are brought within the limits; the chunk is not refused for them.
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_GE(read.GetPosition(), -kMaxPlacementTicks);
	EXPECT_LE(read.GetLength(), kMaxPlacementTicks);
	EXPECT_LE(read.GetCustomLength(), kMaxPlacementTicks);
}
