// Tests of note names: sharp and flat spelling, octave numbers, parsing and the helpers.
#include "music/NoteNames.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Checks the conversion between pitch numbers and note names in both directions, and the small key
// and label helpers. The sharp or flat spelling is a global setting, so TearDown puts it back to
// sharps after each test; the two helpers return a std::string, which copies the text before their
// local buffer goes away.
class NoteNamesTest : public testing::Test {
protected:
	void TearDown() override { SetChordNotation(0); }

	std::string Name(int32 pitch)
	{
		char text[kNoteNameSize];
		return FormatNoteName(pitch, text);
	}

	std::string NameWithOctave(int32 pitch)
	{
		char text[kNoteNameSize];
		return FormatNoteNameWithOctave(pitch, text);
	}
};

}  // namespace

TEST_F(NoteNamesTest, SharpAndFlatNames)
{
	EXPECT_EQ(Name(61), "C#");
	// 61 is 5 * 12 + 1: pitch class 1 is C#, and the octave is 5 - 1 = 4.
	EXPECT_EQ(NameWithOctave(61), "C#4");
	EXPECT_EQ(Name(70), "A#");
	EXPECT_EQ(Name(64), "E");
	SetChordNotation(1);
	EXPECT_EQ(GetChordNotation(), 1);
	EXPECT_EQ(Name(61), "Db");
	EXPECT_EQ(NameWithOctave(61), "Db4");
	EXPECT_EQ(Name(70), "Bb");
	// Any value other than 0 selects the flats.
	SetChordNotation(7);
	EXPECT_EQ(Name(66), "Gb");
}

TEST_F(NoteNamesTest, OctaveNumbersAndNegativePitches)
{
	EXPECT_EQ(NameWithOctave(60), "C4");
	EXPECT_EQ(NameWithOctave(0), "C-1");
	EXPECT_EQ(NameWithOctave(127), "G9");
	// The pitch class wraps upwards below zero: -1 gives 11, B, and -32768 gives 4, E, since
	// -32768 + 32772 = 4.
	EXPECT_EQ(Name(-1), "B");
	EXPECT_EQ(Name(-12), "C");
	EXPECT_EQ(Name(-32768), "E");
	char text[kNoteNameSize];
	EXPECT_STREQ(FormatOctaveNumber(71, text), "4");
	EXPECT_STREQ(FormatOctaveNumber(12, text), "0");
	// The widest text still fits its buffer.
	EXPECT_EQ(NameWithOctave(-32767), "F-2731");
}

TEST_F(NoteNamesTest, ParsesNames)
{
	// A missing octave counts as 0, so "G" is 12 + 7 = 19. An unknown letter or an empty text
	// counts as C: "H2" is 36 and "" is 12. "Cb4" crosses the octave, 60 - 1 = 59.
	struct {
		const char* text;
		int16 pitch;
	} cases[] = {{"c#3", 49}, {"G", 19}, {"C4", 60}, {"Bb3", 58}, {"C#-1", 1}, {"a4", 69},
		{"H2", 36}, {"Cb4", 59}, {"", 12}};
	for (const auto& c : cases)
		EXPECT_EQ(ParseNoteName(c.text), c.pitch) << c.text;

	// Octaves beyond any key, as a damaged file may hold them, stay within the widest octaves.
	for (const char* text : {"C2147483647", "C-2147483648", "G99999999999999999999", "A-999999"}) {
		int16 pitch = ParseNoteName(text);
		EXPECT_GE(pitch, -12) << text;
		EXPECT_LE(pitch, 12 * 12 + 11) << text;
	}

	for (int32 pitch = 0; pitch < 128; pitch++) {
		EXPECT_EQ(ParseNoteName(NameWithOctave(pitch).c_str()), pitch);
		SetChordNotation(1);
		EXPECT_EQ(ParseNoteName(NameWithOctave(pitch).c_str()), pitch);
		// Back to sharps, so the first check of the next pass tests that spelling again.
		SetChordNotation(0);
	}
}

TEST_F(NoteNamesTest, BlackKeysAndWarningMark)
{
	int32 black = 0;
	for (int32 pitchClass = 0; pitchClass < 12; pitchClass++)
		black |= IsBlackKey(pitchClass) ? 1 << pitchClass : 0;
	EXPECT_EQ(black, (1 << 1) | (1 << 3) | (1 << 6) | (1 << 8) | (1 << 10));

	char label[16] = "Dim";
	AppendWarningMark(label);
	EXPECT_STREQ(label, "Dim (!)");
	// "Major" and its terminator fill all 6 bytes, so the mark is left out whole rather than cut.
	char small[6] = "Major";
	AppendWarningMark(small);
	EXPECT_STREQ(small, "Major");
}
