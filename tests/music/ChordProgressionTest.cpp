// Tests of the chord progression value: copies, removal, splitting, chord names and the "cprg"
// chunk.
#include "music/ChordProgression.h"

#include <string>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/ChunkStream.h"

#include "RecordTestSupport.h"
#include "TheoryTestSupport.h"

using theorytest::MakeChord;

namespace {

// Builds major chords on the roots 0, 1, 2 and so on, so the root of a chord tells where it stood
// at the start.
ChordProgression MakeProgression(const char* name, int32 count)
{
	ChordProgression progression;
	progression.SetName(name);
	for (int32 i = 0; i < count; i++)
		progression.AddChord(MakeChord("Major", i, 0, 4, 7));
	return progression;
}

// Joins the roots into one string, which makes order and count visible in a single comparison. It
// reads clearly while roots have one digit; the tests stay at 9 or below.
std::string Roots(const ChordProgression& progression)
{
	std::string roots;
	for (int32 i = 0; i < progression.CountChords(); i++)
		roots += std::to_string(progression.ChordAt(i)->GetRoot());
	return roots;
}

}  // namespace

TEST(ChordProgressionTest, CopiesOwnTheirChords)
{
	ChordProgression original = MakeProgression("Four", 4);
	ChordProgression copy(original);
	EXPECT_STREQ("Four", copy.GetName());
	ASSERT_EQ(4, copy.CountChords());
	EXPECT_NE(original.ChordAt(0), copy.ChordAt(0));
	// Changing the original must not reach the copy, whose first chord stays on root 0.
	original.ChordAt(0)->SetRoot(9);
	EXPECT_EQ(0, copy.ChordAt(0)->GetRoot());

	// A null source only empties the progression; the name stays.
	copy.CopyFrom(nullptr);
	EXPECT_EQ(0, copy.CountChords());
	EXPECT_STREQ("Four", copy.GetName());
	// Copying a progression onto itself. It is empty at this point, so the call just has to
	// return.
	copy.CopyFrom(&copy);
	copy = original;
	// Assignment takes the changed first root 9 along.
	EXPECT_EQ("9123", Roots(copy));
	// A null name is ignored and the old one kept.
	copy.SetName(nullptr);
	EXPECT_STREQ("Four", copy.GetName());
	EXPECT_EQ(nullptr, copy.ChordAt(4));
	EXPECT_EQ(nullptr, copy.ChordAt(-1));
}

TEST(ChordProgressionTest, RemoveChordAt)
{
	ChordProgression progression = MakeProgression("Four", 4);
	// 4 is one past the last chord; like -1 it is ignored, so all four are still there.
	progression.RemoveChordAt(4);
	progression.RemoveChordAt(-1);
	EXPECT_EQ("0123", Roots(progression));
	progression.RemoveChordAt(1);
	// The chords after the removed one move up, leaving no gap.
	EXPECT_EQ("023", Roots(progression));
}

TEST(ChordProgressionTest, SplitAt)
{
	// The chord at the index is the last of the first part: index 0 of four gives "0" and "123".
	// -1 splits in the middle with the odd chord going to the second part, so five become 2 and 3.
	// An index past the end sends everything to the first part, and a lone chord goes to both.
	const struct {
		int32 count;
		int32 index;
		const char* first;
		const char* second;
	} cases[] = {
		{4, -1, "01", "23"},
		{4, 0, "0", "123"},
		{4, 3, "012", "3"},
		{5, -1, "01", "234"},
		{4, 9, "0123", ""},
		{1, 0, "0", "0"},
		{0, -1, "", ""},
	};
	for (const auto& c : cases) {
		ChordProgression progression = MakeProgression("P", c.count);
		ChordProgression first;
		// Starts with one chord on root 0, which is why "0" is put in front of each expected
		// second part: the split appends to it.
		ChordProgression second = MakeProgression("S", 1);
		progression.SplitAt(&first, &second, c.index);
		EXPECT_EQ(c.first, Roots(first)) << c.count << " at " << c.index;
		// The second keeps what it held before.
		EXPECT_EQ(std::string("0") + c.second, Roots(second)) << c.count << " at " << c.index;
	}
}

TEST(ChordProgressionTest, FormatChordNamesOfScaleDegrees)
{
	recordtest::TempFolder folder;
	theorytest::GlobalChords chords(folder);
	ChordProgression progression;
	// Filled beforehand, to show that an empty progression clears the buffer and does not just
	// leave it alone.
	char names[128] = "old";
	progression.FormatChordNames(names, sizeof(names));
	EXPECT_STREQ("", names);

	const char* const symbols[] = {"I", "vi", "IV", "V"};
	for (const char* symbol : symbols) {
		Chord chord;
		chord.ParseSymbol(symbol);
		progression.AddChord(chord);
	}
	progression.FormatChordNames(names, sizeof(names));
	// The lower-case "vi" comes back as "VIm": the minor quality moves from the letter case into
	// the suffix.
	EXPECT_STREQ("I - VIm - IV - V", names);

	// Room for five characters and the terminator. "I - VIm" is cut inside the second name, and
	// the result is still terminated.
	char tiny[6];
	progression.FormatChordNames(tiny, sizeof(tiny));
	EXPECT_STREQ("I - V", tiny);
}

TEST(ChordProgressionTest, ChunkRoundTrip)
{
	ChordProgression progression = MakeProgression("Round", 3);
	progression.ChordAt(2)->SetBass(4);
	ChunkStream out;
	ASSERT_EQ(P_OK, progression.WriteChunk(&out));
	// A value behind the chunk. Reading it back at the end shows that the reader stopped exactly
	// where the chunk ends.
	out.WriteInt32(77);

	ChunkStream in(out.Buffer(), out.Position());
	// Starts with another name and more chords than the chunk holds, so leftovers would show.
	ChordProgression read = MakeProgression("Old", 5);
	ASSERT_EQ(P_OK, read.ReadChunk(&in));
	EXPECT_STREQ("Round", read.GetName());
	EXPECT_EQ("012", Roots(read));
	EXPECT_EQ(4, read.ChordAt(2)->GetBass());
	EXPECT_TRUE(read.ChordAt(1)->HasSameNotes(*progression.ChordAt(1)));
	EXPECT_EQ(77, in.ReadInt32());
}

TEST(ChordProgressionTest, ChunkReaderRefusals)
{
	ChordProgression read = MakeProgression("Old", 2);
	ChunkStream scale;
	// A chunk with another identifier is refused, even though the number in it would be a valid
	// version.
	scale.BeginChunk("scal", nullptr, 0);
	scale.WriteInt32(1);
	scale.EndChunk(0);
	ChunkStream scaleIn(scale.Buffer(), scale.Position());
	EXPECT_EQ(P_ERROR, read.ReadChunk(&scaleIn));

	ChunkStream version;
	version.BeginChunk("cprg", nullptr, 0);
	// Version 1 is the one read below; 2 is refused.
	version.WriteInt32(2);
	version.EndChunk(0);
	ChunkStream versionIn(version.Buffer(), version.Position());
	EXPECT_EQ(P_ERROR, read.ReadChunk(&versionIn));
	// Both refusals came before anything was changed, so name and chords are still the old ones.
	EXPECT_STREQ("Old", read.GetName());
	EXPECT_EQ(2, read.CountChords());

	// Too many chords: refused after the name was taken and the list emptied.
	ChunkStream many;
	many.BeginChunk("cprg", nullptr, 0);
	many.WriteInt32(1);
	many.WriteString("Many");
	// Only the count is written, with no chords behind it, so the reader has to judge the number
	// itself.
	many.WriteInt32(257);
	many.EndChunk(0);
	ChunkStream manyIn(many.Buffer(), many.Position());
	EXPECT_EQ(P_ERROR, read.ReadChunk(&manyIn));
	EXPECT_STREQ("Many", read.GetName());
	EXPECT_EQ(0, read.CountChords());
}
