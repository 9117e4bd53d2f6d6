// Tests of chord voicing: inversion patterns and their text, voiced pitches, the nearest voiced
// note, voice leading, the voice-leading distance and the two colours.
#include "music/Chord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"

namespace {

Chord MakeChord(std::vector<int16> notes, int32 root = 0, int32 octave = kChordNoOctave)
{
	Chord chord;
	chord.Set("chord", (int32)notes.size(), notes.data(), kKeyboardChord, kChordNoBass);
	chord.fRoot = (int16)root;
	chord.fOctave = octave;
	return chord;
}

std::vector<uint8> PatternBytes(const uint8* pattern)
{
	return std::vector<uint8>(pattern, pattern + Chord::GetPatternLength(pattern));
}

std::vector<int16> Voicing(Chord& chord)
{
	const int16* voiced = chord.ComputeVoicing(nullptr);
	return std::vector<int16>(voiced, voiced + chord.CountVoicedPitches());
}

std::string PatternText(const std::vector<uint8>& pattern)
{
	char text[kChordTextSize];
	Chord::FormatInversionPattern(pattern.data(), text, sizeof(text));
	return text;
}

int32 Distance(std::vector<int16> first, std::vector<int16> second, int32* total)
{
	return VoiceLeadingDistance(first.data(), (int32)first.size(), second.data(),
		(int32)second.size(), total);
}

}  // namespace

// #pragma mark - Patterns

TEST(ChordVoicingTest, SetInversionRaisesTheLowestNotes)
{
	Chord chord = MakeChord({0, 4, 7});
	chord.SetInversion(1);
	EXPECT_EQ(PatternBytes(chord.GetInversionPattern()), (std::vector<uint8>{1, 1, 1, 0, 1, 0, 0}));
	char text[kChordTextSize];
	chord.GetInversionText(text, sizeof(text));
	EXPECT_STREQ(text, "1st inv");
	chord.SetInversion(2);
	chord.GetInversionText(text, sizeof(text));
	EXPECT_STREQ(text, "2nd inv");
	chord.SetInversion(0);
	EXPECT_FALSE(chord.HasInversion());
	EXPECT_EQ(Chord::GetPatternLength(chord.GetInversionPattern()), 1);

	// A chord of 32 notes still gets a pattern that fits its 64 bytes.
	Chord big;
	for (int32 i = 0; i < kChordMaxNotes; i++)
		(void)big.AddInterval(i);
	big.SetInversion(3);
	EXPECT_LE(Chord::GetPatternLength(big.GetInversionPattern()), kInversionPatternSize);
}

TEST(ChordVoicingTest, PatternTextForms)
{
	struct {
		std::vector<uint8> pattern;
		const char* text;
	} cases[] = {
		{{0}, ""},
		{{1, 1, 0}, "1st inv"},
		{{1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0}, "1st inv"},
		{{1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0}, "3rd inv"},
		{{1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0}, "1;0;0;0;0;0"},
		{{1, 0, 1, 1, 1, 0, 0}, "0;1;0"},
		{{2, 0, 1, 1, 0, 1, 0, 0}, "0,1;0;0"},
		{{2, 1, 2, 1, 0, 0}, "1,2;0"},
		{{1, 0xFF, 1, 0, 0}, "-1;0"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(PatternText(c.pattern), c.text);
}

TEST(ChordVoicingTest, ParsesPatternTexts)
{
	struct {
		const char* text;
		std::vector<uint8> bytes;
	} cases[] = {
		{"[1,2;0]", {2, 1, 2, 1, 0, 0}},
		{"[1;0;0]", {1, 1, 1, 0, 1, 0, 0}},
		{"1, 2 ;-1", {2, 1, 2, 1, 0xFF, 0}},
		// Only the leading number of a named inversion is read.
		{"1st inv", {1, 1, 0}},
		{"", {0}},
		{"[]", {0}},
	};
	for (const auto& c : cases) {
		uint8 out[kInversionPatternSize];
		int32 end = Chord::ParseInversionPattern(c.text, out);
		EXPECT_EQ(PatternBytes(out), c.bytes) << c.text;
		EXPECT_EQ(end, (int32)c.bytes.size() - 1) << c.text;
	}

	uint8 out[kInversionPatternSize];
	Chord::ParseInversionPattern("[1,2;0]", out);
	EXPECT_EQ(PatternText(PatternBytes(out)), "1,2;0");
}

TEST(ChordVoicingTest, LongPatternTextStaysInItsBuffer)
{
	std::string text = "[";
	for (int32 i = 0; i < 100; i++)
		text += "1,";
	text += "1]";
	uint8 out[kInversionPatternSize];
	int32 end = Chord::ParseInversionPattern(text.c_str(), out);
	EXPECT_LT(end, kInversionPatternSize);
	EXPECT_EQ(out[end], 0);
}

// #pragma mark - Voicing

TEST(ChordVoicingTest, AppliesThePattern)
{
	Chord chord = MakeChord({0, 4, 7}, 0, 4);
	EXPECT_EQ(Voicing(chord), (std::vector<int16>{48, 52, 55}));
	chord.SetInversion(1);
	EXPECT_EQ(Voicing(chord), (std::vector<int16>{52, 55, 60}));

	// Doubled root, and a note without a group that does not sound.
	const uint8 doubled[] = {2, 0, 1, 1, 0, 1, 0, 0};
	chord.SetInversionPattern(doubled);
	EXPECT_EQ(Voicing(chord), (std::vector<int16>{48, 52, 55, 60}));
	const uint8 twoNotes[] = {1, 0, 1, 0xFF, 0};
	chord.SetInversionPattern(twoNotes);
	EXPECT_EQ(Voicing(chord), (std::vector<int16>{40, 48}));

	// Groups past the chord's notes add nothing.
	const uint8 extra[] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
	chord.SetInversionPattern(extra);
	EXPECT_EQ(Voicing(chord), (std::vector<int16>{48, 52, 55}));
}

TEST(ChordVoicingTest, FindsTheNearestVoicedNote)
{
	Chord chord = MakeChord({0, 4, 7});  // 60, 64, 67
	struct {
		int32 pitch;
		int32 index;
		int32 offset;
		int32 octave;
	} cases[] = {{66, 2, -1, 0}, {76, 1, 0, 1}, {60, 0, 0, 0}, {48, 0, 0, -1}, {61, 0, 1, 0},
		{70, 0, -2, 1}, {71, 0, -1, 1}};
	for (const auto& c : cases) {
		int8 offset = 99;
		int8 octave = 99;
		EXPECT_EQ(chord.FindNearestVoicedNote(nullptr, c.pitch, &offset, &octave), c.index)
			<< c.pitch;
		EXPECT_EQ(offset, c.offset) << c.pitch;
		EXPECT_EQ(octave, c.octave) << c.pitch;
	}

	Chord empty;
	int8 offset = 5;
	int8 octave = 5;
	EXPECT_EQ(empty.FindNearestVoicedNote(nullptr, 60, &offset, &octave), -1);
	EXPECT_EQ(offset, 0);
	EXPECT_EQ(octave, 0);
}

// #pragma mark - Voice leading

TEST(ChordVoicingTest, DistanceOfEqualAndUnequalLists)
{
	int32 total = 0;
	EXPECT_EQ(Distance({60, 64, 67}, {59, 62, 67}, &total), 3);
	EXPECT_EQ(total, -3);
	// The choices (58, 61), (58, 66) and (61, 66): the last moves less but its signed total is
	// not smaller, so (58, 66) stays.
	EXPECT_EQ(Distance({60, 64}, {58, 61, 66}, &total), 4);
	EXPECT_EQ(total, 0);
	EXPECT_EQ(Distance({58, 61, 66}, {60, 64}, &total), 4);
	EXPECT_EQ(Distance({}, {60, 64}, &total), 0);
	EXPECT_EQ(total, 0);
	EXPECT_EQ(Distance({}, {}, nullptr), 0);

	PList first;
	PList second;
	for (intptr_t pitch : {60, 64, 67})
		first.AddItem((void*)pitch);
	for (intptr_t pitch : {59, 62, 67})
		second.AddItem((void*)pitch);
	EXPECT_EQ(VoiceLeadingDistance(&first, &second, &total), 3);
	EXPECT_EQ(total, -3);
}


// Chords of many voiced notes (a damaged file can give 32) have too many choices to try each:
// the least distance is still found, at once.
TEST(ChordVoicingTest, DistanceOfLongListsIsTheLeast)
{
	// 15 choose 7 choices: the brute force of the test against the reader's way.
	std::vector<int16> longer;
	for (int32 i = 0; i < 15; i++)
		longer.push_back((int16)(40 + (i * 7) % 23 + 2 * i));
	std::vector<int16> shorter = {41, 47, 50, 58, 63, 71, 80};
	int32 least = INT32_MAX;
	for (uint32 mask = 0; mask < (1u << 15); mask++) {
		if (__builtin_popcount(mask) != 7)
			continue;
		int32 distance = 0;
		for (int32 i = 0, at = 0; i < 15; i++) {
			if ((mask & (1u << i)) != 0)
				distance += std::abs(longer[(size_t)i] - shorter[(size_t)at++]);
		}
		least = std::min(least, distance);
	}
	int32 total = 0;
	EXPECT_EQ(Distance(shorter, longer, &total), least);
	EXPECT_EQ(Distance(longer, shorter, nullptr), least);

	// 32 choose 16 choices: every other note of the longer list is the shorter one.
	longer.clear();
	shorter.clear();
	for (int32 i = 0; i < kChordMaxNotes; i++)
		longer.push_back((int16)(30 + i));
	for (int32 i = 0; i < kChordMaxNotes / 2; i++)
		shorter.push_back((int16)(31 + 2 * i));
	EXPECT_EQ(Distance(shorter, longer, &total), 0);
	EXPECT_EQ(total, 0);
}
TEST(ChordVoicingTest, VoiceLeadingPicksTheClosestVoicingAndRestores)
{
	Chord previous = MakeChord({0, 4, 7});  // 60, 64, 67
	previous.ComputeVoicing(nullptr);
	Chord g = MakeChord({0, 4, 7}, 7, 3);  // 43, 47, 50
	g.SetInversion(2);

	g.SetVoiceLeading(true, &previous, nullptr);
	EXPECT_TRUE(g.IsVoiceLeadingOn());
	EXPECT_EQ(g.fSavedOctave, 3);
	// G B D nearest to C E G: B, D, G (59, 62, 67), octave 4 with the first inversion.
	EXPECT_EQ(g.GetOctave(), 4);
	EXPECT_EQ(Voicing(g), (std::vector<int16>{59, 62, 67}));
	EXPECT_EQ(g.GetVoiceLeadingDistance(previous), 3);

	// Switching on again changes nothing.
	g.SetOctave(1);
	g.SetVoiceLeading(true, &previous, nullptr);
	EXPECT_EQ(g.GetOctave(), 1);

	g.SetVoiceLeading(false, nullptr, nullptr);
	EXPECT_FALSE(g.IsVoiceLeadingOn());
	EXPECT_EQ(g.GetOctave(), 3);
	char text[kChordTextSize];
	g.GetInversionText(text, sizeof(text));
	EXPECT_STREQ(text, "2nd inv");
	g.SetVoiceLeading(false, nullptr, nullptr);
	EXPECT_EQ(g.GetOctave(), 3);
}

TEST(ChordVoicingTest, VoiceLeadingAgainstTheSameChordKeepsRootPosition)
{
	// Against itself, root position in the chord's own octave moves nothing.
	Chord previous = MakeChord({0, 4, 7}, 0, 5);
	previous.ComputeVoicing(nullptr);
	Chord chord = MakeChord({0, 4, 7}, 0, 2);
	chord.SetInversion(1);
	chord.SetVoiceLeading(true, &previous, nullptr);
	EXPECT_EQ(chord.GetOctave(), 5);
	EXPECT_FALSE(chord.HasInversion());
}

TEST(ChordVoicingTest, CopyFromKeepsTheSavedVoicingAndCopyNotesFromDoesNot)
{
	Chord previous = MakeChord({0, 4, 7});
	previous.ComputeVoicing(nullptr);
	Chord chord = MakeChord({0, 3, 7}, 9, 3);
	chord.SetVoiceLeading(true, &previous, nullptr);
	Chord copy;
	copy.CopyFrom(chord);
	EXPECT_TRUE(copy.IsVoiceLeadingOn());
	Chord notes;
	notes.CopyNotesFrom(chord);
	EXPECT_FALSE(notes.IsVoiceLeadingOn());
}

TEST(ChordVoicingTest, CountsCommonPitchClasses)
{
	// Each note of the first chord counts once; the roots play no part.
	Chord doubled = MakeChord({0, 4, 12}, 2);
	Chord fifth = MakeChord({0, 7}, 5);
	EXPECT_EQ(CountCommonPitchClasses(&doubled, &fifth), 2);
	EXPECT_EQ(CountCommonPitchClasses(&fifth, &doubled), 1);
	EXPECT_EQ(CountCommonPitchClasses(&doubled, nullptr), 0);
}

// #pragma mark - Colours

TEST(ChordVoicingTest, IntervalStackColours)
{
	struct {
		std::vector<int16> notes;
		uint32 color;
	} cases[] = {
		{{0, 4, 7}, 0xFFFFCCCC},      // major: red 300 capped
		{{0, 3, 7}, 0xFFAACCFF},      // minor: blue
		{{0, 3, 6}, 0xFFFFFFCC},      // diminished: red and green
		{{0, 4, 8}, 0xFFAAFFFF},      // augmented: green and blue
		{{0, 5, 7}, 0xFFAAFFCC},      // suspended: green
		{{0, 7, 12}, 0xFFFFFFFF},     // fifth and fourth: not counted
		{{0, 4}, 0xFFFFFFFF},         // fewer than three notes
		{{0, 1, 2}, 0xFFAACCCC},      // counted only
		{{0, 4, 7, 10}, 0xFFFFE6CC},  // 4,3 then 3,3: red and green by half
	};
	for (const auto& c : cases)
		EXPECT_EQ(MakeChord(c.notes).GetColor(), c.color) << std::hex << c.color;
}

TEST(ChordVoicingTest, ConsonanceGrey)
{
	Chord major = MakeChord({0, 4, 7});  // 0.65
	EXPECT_EQ(major.GetHarmonyColor(), 0xFFEBEBEBu);
	EXPECT_EQ(MakeChord({0, 1}).GetHarmonyColor(), 0xFF404040u);
	EXPECT_EQ(MakeChord({0, 7}).GetHarmonyColor(), 0xFFFFFFFFu);
	// A single note is taken as consonant; a chord never set has consonance 0.
	EXPECT_EQ(MakeChord({0}).GetHarmonyColor(), 0xFFFFFFFFu);
	EXPECT_EQ(Chord().GetHarmonyColor(), 0xFF404040u);
}
