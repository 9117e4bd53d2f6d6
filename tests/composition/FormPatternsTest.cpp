// Tests of song-form patterns: the step rule, the catalogue, random patterns, text and
// relabelling.
#include "composition/FormPatterns.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "phrases/ProgramRandom.h"

namespace {

// Patterns are byte pairs of a letter, counted from 1, and a variant, ended by a zero letter; the
// tests mostly compare them as text. Make runs one maker and converts its result, so an empty
// string stands for a pattern without steps. With the default lengths of 256 and no overlap, a
// total of n * 256 ticks has room for n steps. The later tests cover the grouping of makers,
// random patterns and the small helpers.
std::string Make(FormPatternMaker maker, int32 total, std::vector<int32> lengths = {256, 256, 256},
	int32 overlap = 0, int32 letters = 3, int32 variants = 3)
{
	uint8 pattern[kFormPatternSize];
	maker(pattern, total, overlap, letters, variants, lengths.data());
	char text[2048];
	FormPatternToText(text, sizeof(text), pattern);
	return text;
}

}  // namespace

// In the overlap case each step advances by its length less 64: 192 for A, 448 for B, 960 for C.
// Two rounds take 3200 ticks, then A starts at 3200 and B at 3392. The next C would run from 3840
// to 4864, past 4096, so eight steps remain.
TEST(FormPatternsTest, CatalogueMakersAndTheirFinalRules)
{
	struct Case {
		FormPatternMaker maker;
		int32 steps;
		const char* text;
	};
	// Some makers accept only certain step counts: FormPattern9 yields steps for 4 and 8 but
	// nothing for 3 or 5.
	const Case cases[] = {
		{&FormPattern9, 4, "A A B A"},
		{&FormPattern9, 8, "A A B A A A B A"},
		{&FormPattern9, 3, ""},
		{&FormPattern9, 5, ""},
		{&FormPattern13, 1, "A"},
		{&FormPattern13, 2, "A A"},
		{&FormPattern13, 5, "A B B B A"},
		{&FormPattern5, 1, "A2"},
		{&FormPattern5, 2, "A2 A1"},
		{&FormPattern5, 3, "A A1 A2"},
		{&FormPattern5, 4, "A A1 A A2"},
		{&FormPattern2, 1, "A1"},
		{&FormPattern2, 4, "A A A A1"},
		{&FormPattern32, 5, ""},
		{&FormPattern32, 6, "A A B A A C"},
		{&FormPattern34, 4, ""},
		{&FormPattern34, 5, "A A B A C"},
		{&FormPattern8, 5, "A1 A2 A3 A1 A2"},
		{&FormPattern43, 7, "A A1 A2 B B1 B3 C"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.text, Make(c.maker, c.steps * 256)) << c.steps;

	// Lengths A 256, B 512, C 1024 with an overlap of 64 in 4096 ticks.
	EXPECT_EQ("A B C A B C A B", Make(&FormPattern29, 4096, {256, 512, 1024}, 64));
	// A first step that does not fit, or no room at all: the empty pattern.
	EXPECT_EQ("", Make(&FormPattern29, 100));
	EXPECT_EQ("", Make(&FormPattern1, 0));
	// An overlap as long as the letter never advances: the pattern stops at its last step.
	uint8 pattern[kFormPatternSize];
	const int32 lengths[] = {256};
	// Length 256 less overlap 256 advances by nothing, so the total is never reached and only the
	// step limit ends the loop.
	FormPattern1(pattern, 1024, 256, 1, 0, lengths);
	EXPECT_EQ(kMaxFormSteps, CountFormSteps(pattern));
}

TEST(FormPatternsTest, CatalogueGroups)
{
	PList list;
	CollectFormPatterns(&list, 1024, 0, 3, 3);
	ASSERT_EQ(3, list.CountItems());
	// The list holds the makers' function addresses as untyped pointers, so they are compared in
	// that form.
	EXPECT_EQ(reinterpret_cast<void*>(&FormPattern41), list.ItemAt(0));
	EXPECT_EQ(reinterpret_cast<void*>(&FormPattern43), list.ItemAt(2));
	// The same list is passed again and holds 3 items, not 6: each call replaces the earlier
	// contents.
	CollectFormPatterns(&list, 1024, 0, 1, 1);
	EXPECT_EQ(3, list.CountItems());
	// The twelve groups together must add up to the whole catalogue, which fails if a maker is
	// left out of every group.
	int32 total = 0;
	for (int32 letters = 1; letters <= 3; letters++) {
		for (int32 variants = 0; variants <= 3; variants++) {
			CollectFormPatterns(&list, 1024, 0, letters, variants);
			EXPECT_GT(list.CountItems(), 0);
			total += list.CountItems();
		}
	}
	EXPECT_EQ(kFormPatternCount, total);
	// A letter count without a group and a total of zero both empty the list.
	CollectFormPatterns(&list, 1024, 0, 4, 0);
	EXPECT_EQ(0, list.CountItems());
	CollectFormPatterns(&list, 0, 0, 2, 0);
	EXPECT_EQ(0, list.CountItems());
}

TEST(FormPatternsTest, RandomPatternsHoldEveryLetterAndVariant)
{
	for (uint32 seed = 1; seed <= 30; seed++) {
		SetRandomSeed(seed);
		uint8 pattern[kFormPatternSize];
		const int32 lengths[] = {256, 512, 384};
		RandomFormPattern(pattern, 4096, 0, 3, 2, lengths);
		int32 steps = CountFormSteps(pattern);
		// Three letters need at least three steps; more are expected in 4096 ticks.
		ASSERT_GT(steps, 3);
		// Letters and variants count from 1, so slot 0 of the variants and of the letters stands
		// for no real one.
		bool letters[4] = {};
		bool variants[3] = {};
		int32 end = 0;
		for (int32 i = 0; i < steps; i++) {
			letters[pattern[2 * i]] = true;
			// A step without a variant carries 255, which would index far outside the array.
			if (pattern[2 * i + 1] <= 2)
				variants[pattern[2 * i + 1]] = true;
			// Letter 1 uses lengths[0]; A B C, for example, takes 256 + 512 + 384 = 1152 ticks.
			end += lengths[pattern[2 * i] - 1];
		}
		EXPECT_TRUE(letters[1] && letters[2] && letters[3]) << seed;
		EXPECT_TRUE(variants[1] && variants[2]) << seed;
		EXPECT_LE(end, 4096);
	}
	// Letters whose steps never advance still end.
	uint8 pattern[kFormPatternSize];
	// Both lengths equal the overlap of 64, so no step moves forward.
	const int32 lengths[] = {64, 64};
	RandomFormPattern(pattern, 4096, 64, 2, 1, lengths);
	EXPECT_LE(CountFormSteps(pattern), kMaxFormSteps);
	// With no letters to choose from the pattern is empty.
	RandomFormPattern(pattern, 4096, 0, 0, 1, lengths);
	EXPECT_EQ(0, CountFormSteps(pattern));
}

TEST(FormPatternsTest, TextRelabellingAndHelpers)
{
	// Reads as A without a variant, A with variant 1, B without a variant, then the end mark.
	const uint8 steps[] = {1, 255, 1, 1, 2, 255, 0};
	char text[32];
	FormPatternToText(text, sizeof(text), steps);
	EXPECT_STREQ("A A1 B", text);
	// Five bytes hold "A A1" and its terminating zero, so the text stops before the step that does
	// not fit.
	FormPatternToText(text, 5, steps);
	EXPECT_STREQ("A A1", text);

	uint8 abc[] = {1, 255, 2, 255, 3, 255, 0};
	// Permutation 4 of three letters maps A to C, B to A and C to B.
	PermuteFormLetters(abc, 3, 4);
	FormPatternToText(text, sizeof(text), abc);
	EXPECT_STREQ("C A B", text);
	uint8 aab[] = {1, 255, 1, 255, 2, 255, 0};
	// Two letters have only two orders, and number 2 gives the unchanged one again.
	PermuteFormLetters(aab, 2, 2);
	FormPatternToText(text, sizeof(text), aab);
	EXPECT_STREQ("A A B", text);
	// Relabelling works in place; the array still reads A A B here, so the swap gives B B A.
	PermuteFormLetters(aab, 2, 1);
	FormPatternToText(text, sizeof(text), aab);
	EXPECT_STREQ("B B A", text);

	EXPECT_EQ(8, CountSetBits(0xF0F0));
	// Occurrences count from 0: the value 2 sits at indexes 0, 2 and 3, so its occurrence 1 is at
	// index 2. The value 1 appears once, so its occurrence 1 does not exist and gives -1.
	const int32 values[] = {2, 1, 2, 2};
	EXPECT_EQ(2, FindNthOccurrence(values, 4, 2, 1));
	EXPECT_EQ(-1, FindNthOccurrence(values, 4, 1, 1));
	EXPECT_EQ(3, CountOccurrences(values, 4, 2));
}
