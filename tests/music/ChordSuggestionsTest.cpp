// Tests of next-chord suggestions: the matching and merging rules over a small table, the
// built-in table in a major and a minor key, and the table's generator.
#include "music/Chord.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "music/ChordDB.h"
#include "music/ChordSuggestions.h"

namespace {

std::string ReadWhole(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped chord qualities as the global chord database, read from a copy.
class SuggestionTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder.WriteFile("Chords.mvCHRD",
			ReadWhole(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Chords.mvCHRD"));
		fChords = std::make_unique<ChordDB>((fFolder / "Chords.mvCHRD").c_str());
		fChords->SetFlag(kDBNoAutoSave, true);
		gChordDB = fChords.get();
	}

	void TearDown() override { gChordDB = nullptr; }

	Chord Make(const char* symbol)
	{
		Chord chord;
		chord.ParseSymbol(symbol);
		return chord;
	}

	uint16 Mask(const char* symbol) { return uint16(Make(symbol).GetPitchClassMask() & 0xFFF); }

	TempFolder fFolder;
	std::unique_ptr<ChordDB> fChords;
};

}  // namespace

TEST_F(SuggestionTest, MatchingMergingAndCapacity)
{
	uint16 c = Mask("C");
	uint16 f = Mask("F");
	uint16 g = Mask("G");
	uint16 am = Mask("Am");
	const ChordSequenceRecord table[] = {
		{5, {c, f, g, c}, {5, 7, 0}, {5, 7, 0}},
		{3, {am, c, f, g}, {0, 5, 7}, {0, 5, 7}},
		// The same F over its third: another suggestion.
		{2, {c, f, g, am}, {5, 7, 9}, {9, 7, 9}},
		// A set no chord of the database has: dropped.
		{9, {c, 0x801, c, c}, {0, 0, 0}, {0, 0, 0}},
	};
	ChordSuggestion out[8];
	int32 total = -1;
	int32 maximum = -1;
	uint16 context[1] = {c};
	int32 count = SuggestChordsFromTable(table, 4, context, 1, 8, out, &total, &maximum);
	// C proposes F (5 + 3), F over A (2) and, from the last record's third chord, C itself (9);
	// the unknown set of that record adds nothing.
	ASSERT_EQ(3, count);
	EXPECT_EQ(c, out[0].fPitchClassSet);
	EXPECT_EQ(9, out[0].fWeight);
	EXPECT_EQ(f, out[1].fPitchClassSet);
	EXPECT_EQ(8, out[1].fWeight);
	EXPECT_EQ(5, out[1].fRoot);
	EXPECT_FALSE(out[1].fChord.HasBass());
	EXPECT_EQ(f, out[2].fPitchClassSet);
	EXPECT_EQ(9, out[2].fBass);
	EXPECT_EQ(9, out[2].fChord.GetBass());
	EXPECT_EQ(19, total);
	EXPECT_EQ(9, maximum);

	// Capacity 1: the first suggestion met, without any later weight.
	count = SuggestChordsFromTable(table, 4, context, 1, 1, out, &total, &maximum);
	ASSERT_EQ(1, count);
	EXPECT_EQ(f, out[0].fPitchClassSet);
	EXPECT_EQ(5, out[0].fWeight);

	uint16 unknown[1] = {Mask("C#7")};
	EXPECT_EQ(0, SuggestChordsFromTable(table, 4, unknown, 1, 8, out, &total, &maximum));
	EXPECT_EQ(0, total);
	EXPECT_EQ(0, maximum);
}

TEST_F(SuggestionTest, BuiltInTableFollowsCommonProgressions)
{
	ChordSuggestion out[128];
	int32 total = 0;
	int32 maximum = 0;
	auto top = [&](int32 count, int32 n) {
		std::string names;
		for (int32 i = 0; i < count && i < n; i++) {
			char* name = out[i].fChord.GetDisplayName(kNotationProgression, nullptr, true, false);
			names += std::string(i > 0 ? " " : "") + name;
		}
		return names;
	};
	Chord c = Make("C");
	Chord dm = Make("Dm");
	Chord g = Make("G");
	Chord am = Make("Am");
	Chord e = Make("E");

	// Major key: after C the subdominant and the dominant lead.
	int32 count = SuggestChordsFromOneChord(&c, 128, out, &total, &maximum);
	ASSERT_GT(count, 3);
	EXPECT_GT(total, 0);
	EXPECT_EQ(out[0].fWeight, maximum);
	std::string names = top(count, 4);
	EXPECT_NE(std::string::npos, names.find("F")) << names;
	EXPECT_NE(std::string::npos, names.find("G")) << names;
	for (int32 i = 1; i < count; i++)
		EXPECT_GE(out[i - 1].fWeight, out[i].fWeight);
	// ii V resolves to I.
	count = SuggestChordsFromTwoChords(&dm, &g, 128, out, &total, &maximum);
	ASSERT_GT(count, 0);
	EXPECT_EQ(Mask("C"), out[0].fPitchClassSet) << top(count, 4);
	// vi ii V resolves to I.
	count = SuggestChordsFromThreeChords(&am, &dm, &g, 128, out, &total, &maximum);
	ASSERT_GT(count, 0);
	EXPECT_EQ(Mask("C"), out[0].fPitchClassSet) << top(count, 4);

	// Minor key: the dominant E after iv, and i after iv V.
	count = SuggestChordsFromOneChord(&dm, 128, out, &total, &maximum);
	ASSERT_GT(count, 0);
	count = SuggestChordsFromTwoChords(&dm, &e, 128, out, &total, &maximum);
	ASSERT_GT(count, 0);
	EXPECT_EQ(Mask("Am"), out[0].fPitchClassSet) << top(count, 4);
	count = SuggestChordsFromThreeChords(&am, &dm, &e, 128, out, &total, &maximum);
	ASSERT_GT(count, 0);
	EXPECT_EQ(Mask("Am"), out[0].fPitchClassSet) << top(count, 4);

	// A missing context chord gives nothing at once.
	Chord none;
	EXPECT_EQ(0, SuggestChordsFromTwoChords(&none, &g, 128, out, &total, &maximum));
	EXPECT_EQ(0, total);
	EXPECT_EQ(0, SuggestChordsFromThreeChords(&am, nullptr, &g, 128, out, &total, &maximum));
}

TEST(ChordSuggestionTableTest, GeneratorReproducesTheTable)
{
	TempFolder folder;
	std::string output = folder / "table.inc";
	std::string command = std::string("\"") + MELVANTA_SUGGESTION_TOOL
		+ "\" \"" MELVANTA_SOURCE_DIR "/data/DB\" \"" + output + "\"";
	ASSERT_EQ(0, system(command.c_str()));
	std::string made = ReadWhole(output);
	std::string shipped =
		ReadWhole(std::string(MELVANTA_SOURCE_DIR) + "/tools/ChordSuggestionTable.inc");
	ASSERT_FALSE(made.empty());
	EXPECT_TRUE(made == shipped) << "run tools/make_chord_suggestions to refresh the table";
}
