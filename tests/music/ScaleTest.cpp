// Tests of the scale value type: reserved names, tests, harmony, nearest notes, scale steps,
// the full name and the "scal" chunk.
#include "music/Scale.h"

#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "music/ChunkStream.h"
#include "music/NoteNames.h"

namespace {

// Scales travel as raw bytes in drag messages and song structures: the layout is fixed.
static_assert(std::is_trivially_copyable_v<Scale>);
// A new member or a longer name field that changes the size stops the build here. Members that
// merely trade places keep 128 bytes and pass, so their order needs care by hand.
static_assert(sizeof(Scale) == 128);

const int16 kMajor[] = {0, 2, 4, 5, 7, 9, 11};
const int16 kMinor[] = {0, 2, 3, 5, 7, 8, 10};
const int16 kWholeTone[] = {0, 2, 4, 6, 8, 10};

// The table comes before the count here, the reverse of the constructor's order. The root is not a
// constructor argument, so it is set afterwards. A reserved name such as "Major" brings its own
// intervals, whatever table is passed.
Scale MakeScale(const char* name, const int16* intervals, int32 count, int32 root)
{
	Scale scale(name, count, intervals);
	scale.SetRoot(root);
	return scale;
}

}  // namespace

TEST(ScaleTest, DefaultScaleIsEmptyAndInvalid)
{
	Scale scale;
	EXPECT_STREQ("", scale.GetName());
	EXPECT_EQ(0, scale.GetRoot());
	EXPECT_EQ(0, scale.CountIntervals());
	EXPECT_FALSE(scale.IsValid());
	// With no intervals there is no nearest degree, so the result is -1. Both output pointers may
	// be null.
	EXPECT_EQ(-1, scale.NearestNote(60, nullptr, nullptr));
}

TEST(ScaleTest, ReservedNamesOverrideTheIntervals)
{
	const int16 triad[] = {0, 3, 7};
	Scale major("Major", 3, triad);
	ASSERT_EQ(7, major.CountIntervals());
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(kMajor[i], major.IntervalAt(i));

	// "tmp" is reserved as well: the name stays as given, but the three intervals are replaced by
	// all twelve semitones.
	Scale chromatic("tmp", 3, triad);
	EXPECT_STREQ("tmp", chromatic.GetName());
	ASSERT_EQ(12, chromatic.CountIntervals());
	EXPECT_EQ(11, chromatic.IntervalAt(11));

	// The same triad under an unreserved name keeps its three intervals, so the name alone
	// decides.
	Scale other("Triad", 3, triad);
	EXPECT_EQ(3, other.CountIntervals());
	EXPECT_TRUE(other.IsValid());
}

TEST(ScaleTest, ContainsDegreeAndIntervalTests)
{
	// Root 9 gives the pitch classes 9, 11, 0, 2, 4, 5 and 7. Pitch 60 is class 0, three semitones
	// above the root, and belongs; 61 is four above and does not.
	Scale aMinor = MakeScale("Minor", kMinor, 7, 9);
	EXPECT_TRUE(aMinor.Contains(69));
	EXPECT_TRUE(aMinor.Contains(60));
	EXPECT_FALSE(aMinor.Contains(61));
	// Pitches from -120 upward fold into their class.
	EXPECT_TRUE(aMinor.Contains(-3));
	// Degrees count from 0: 72 lies 3 semitones above the root's class, and 3 is entry 2 of the
	// minor table.
	EXPECT_EQ(2, aMinor.DegreeOf(72));
	EXPECT_EQ(-1, aMinor.DegreeOf(73));
	// Intervals are tested without the root.
	EXPECT_TRUE(aMinor.ContainsInterval(3));
	EXPECT_FALSE(aMinor.ContainsInterval(4));
	// 15 folds to 3, the minor third.
	EXPECT_TRUE(aMinor.ContainsInterval(15));

	// Name and intervals match those of the A minor scale, so the root alone makes the two unequal
	// until it is set to 9.
	Scale cMinor = MakeScale("Minor", kMinor, 7, 0);
	EXPECT_FALSE(aMinor.Equals(cMinor));
	cMinor.SetRoot(9);
	EXPECT_TRUE(aMinor.Equals(cMinor));
}

TEST(ScaleTest, TriadsAndTonality)
{
	Scale cMajor = MakeScale("Major", kMajor, 7, 0);
	// Each quality has a bit of its own: 1 major, 2 minor, 4 diminished, 8 augmented. Degree 6
	// stacks 11, 14 and 17, which are 0, 3 and 6 above its own note, hence 4.
	const int32 expected[] = {1, 2, 2, 1, 1, 2, 4};
	for (int32 degree = 0; degree < 7; degree++)
		EXPECT_EQ(expected[degree], cMajor.GetTriadOnDegree(degree)) << degree;
	// A degree equal to the interval count gives 0 and does not wrap round to the first one.
	EXPECT_EQ(0, cMajor.GetTriadOnDegree(7));

	uint8 qualities[7];
	cMajor.TriadQualities(qualities);
	// These are the bit numbers of the codes above: 1, 2 and 4 become 0, 1 and 2.
	const uint8 expectedQualities[] = {0, 1, 1, 0, 0, 1, 2};
	EXPECT_EQ(0, memcmp(expectedQualities, qualities, 7));

	Scale wholeTone = MakeScale("Whole Tone", kWholeTone, 6, 0);
	// Every other note of the whole-tone scale gives 0, 4, 8, an augmented triad.
	EXPECT_EQ(8, wholeTone.GetTriadOnDegree(0));

	EXPECT_EQ(0, cMajor.GetTonality());
	EXPECT_EQ(1, MakeScale("Minor", kMinor, 7, 9).GetTonality());
	EXPECT_EQ(-1, wholeTone.GetTonality());
}

TEST(ScaleTest, NearestNoteFoldsAndRebuildsThePitch)
{
	Scale aMinor = MakeScale("Minor", kMinor, 7, 9);

	int8 offset = 99;
	int8 octave = 99;
	// 72 folds to 60 with octave 1. Degree 2 stands at 9 + 60 + 3 = 72, so the offset from there
	// to the folded pitch is -12.
	EXPECT_EQ(2, aMinor.NearestNote(72, &offset, &octave));
	EXPECT_EQ(-12, offset);
	EXPECT_EQ(1, octave);
	EXPECT_EQ(72, 9 + 60 + aMinor.IntervalAt(2) + offset + 12 * octave);

	// C sharp is not in the scale: the unfolded candidates 69 .. 79 are compared.
	EXPECT_EQ(0, aMinor.NearestNote(61, &offset, &octave));
	// 69 is the closest candidate and 61 lies 8 below it. Pitch 60 is in the scale and only a
	// semitone away, but it is not among the candidates.
	EXPECT_EQ(-8, offset);
	EXPECT_EQ(0, octave);

	// Pitches below the window are raised, with a negative octave.
	EXPECT_EQ(0, aMinor.NearestNote(45, &offset, &octave));
	// 45 is raised by two octaves to 69, which is the root itself, so the offset is 0.
	EXPECT_EQ(-2, octave);
	EXPECT_EQ(45, 9 + 60 + aMinor.IntervalAt(0) + offset + 12 * octave);

	// Between two notes equally far the one below wins.
	const int16 third[] = {0, 4};
	// The candidates are 60 and 64, both two semitones from 62. The lower one is chosen, and the
	// offset of 2 leads back up to 62.
	Scale open = MakeScale("Third", third, 2, 0);
	EXPECT_EQ(0, open.NearestNote(62, &offset, nullptr));
	EXPECT_EQ(2, offset);
}

TEST(ScaleTest, StepsBetweenPitches)
{
	Scale cMajor = MakeScale("Major", kMajor, 7, 0);
	struct {
		int32 from;
		int32 to;
		int32 steps;
	} const cases[] = {
		{60, 64, 2},
		{64, 60, -2},
		{60, 63, 1},
		{60, 76, 9},
		{76, 60, -9},
		{60, 60, 0},
		{60, 84, 14},
		{61, 62, 1},
	};
	// A pitch outside the scale counts as its nearest note, the lower one on a tie: 63 counts as
	// 62, one step from 60, and 61 counts as 60, one step from 62. An octave is seven steps, so 60
	// to 76 is 7 + 2 = 9.
	for (const auto& c : cases) {
		int8 steps = 99;
		EXPECT_EQ(1, cMajor.StepsBetween(c.from, c.to, &steps, false));
		EXPECT_EQ(c.steps, steps) << c.from << " to " << c.to;
	}

	int8 steps = 99;
	// With the last argument true, a pitch outside the scale makes the call return 0 and leave the
	// output untouched, which the 99 shows.
	EXPECT_EQ(0, cMajor.StepsBetween(60, 63, &steps, true));
	EXPECT_EQ(99, steps);
}

TEST(ScaleTest, FullNameFollowsTheNotation)
{
	Scale scale = MakeScale("Minor", kMinor, 7, 10);
	SetChordNotation(0);
	EXPECT_STREQ("A# Minor", scale.GetFullName());
	SetChordNotation(1);
	EXPECT_STREQ("Bb Minor", scale.GetFullName());
	// The notation is global and outlasts the test, so it is put back to 0.
	SetChordNotation(0);
}

TEST(ScaleTest, ChunkRoundTrip)
{
	Scale scale = MakeScale("Dorian", kMinor, 7, 2);
	ChunkStream out;
	ASSERT_EQ(P_OK, scale.WriteChunk(&out));
	// Header, version, name with NUL and padding, root, count and seven intervals.
	EXPECT_EQ(8 + 4 + 8 + 4 + 4 + 28, out.Position());

	ChunkStream in(out.Buffer(), out.Position());
	Scale read;
	ASSERT_EQ(P_OK, read.ReadChunk(&in));
	EXPECT_STREQ("Dorian", read.GetName());
	EXPECT_TRUE(read.Equals(scale));
	// The reader has to consume the whole chunk, or whatever follows it in a stream would be read
	// from the wrong place.
	EXPECT_TRUE(in.IsAtEnd());
}

TEST(ScaleTest, ChunkReaderRefusesOtherTagsAndVersions)
{
	ChunkStream other;
	other.BeginChunk("chrd", nullptr, 0);
	// Version 1 is the accepted one, so only the tag can cause the refusal. The next case turns
	// this round, with the right tag and version 2.
	other.WriteInt32(1);
	other.EndChunk(0);
	Scale scale;
	ChunkStream otherIn(other.Buffer(), other.Position());
	EXPECT_EQ(P_ERROR, scale.ReadChunk(&otherIn));

	ChunkStream version;
	version.BeginChunk("scal", nullptr, 0);
	version.WriteInt32(2);
	version.EndChunk(0);
	ChunkStream versionIn(version.Buffer(), version.Position());
	EXPECT_EQ(P_ERROR, scale.ReadChunk(&versionIn));

	ChunkStream empty(nullptr, 0);
	EXPECT_EQ(P_ERROR, scale.ReadChunk(&empty));
}

TEST(ScaleTest, DamagedChunksStayInBounds)
{
	// A count beyond twelve keeps twelve intervals and reads past the rest.
	ChunkStream big;
	big.BeginChunk("scal", nullptr, 0);
	big.WriteInt32(1);
	big.WriteString("Big");
	big.WriteInt32(0);
	big.WriteInt32(14);
	for (int32 i = 0; i < 14; i++)
		big.WriteInt32(i);
	big.EndChunk(0);
	// This value stands after the chunk. A reader that stopped after twelve intervals would get
	// the thirteenth, 12, in its place.
	big.WriteInt32(0x12345678);
	ChunkStream bigIn(big.Buffer(), big.Position());
	Scale scale;
	ASSERT_EQ(P_OK, scale.ReadChunk(&bigIn));
	EXPECT_EQ(12, scale.CountIntervals());
	EXPECT_EQ(11, scale.IntervalAt(11));
	EXPECT_EQ(0x12345678, bigIn.ReadInt32());

	// A count far beyond the chunk stops at its end, before the chunk that follows.
	ChunkStream damaged;
	damaged.BeginChunk("scal", nullptr, 0);
	damaged.WriteInt32(1);
	damaged.WriteString("Damaged");
	damaged.WriteInt32(2);
	damaged.WriteInt32(1000000);
	damaged.WriteInt32(0);
	damaged.WriteInt32(5);
	damaged.EndChunk(0);
	damaged.BeginChunk("next", nullptr, 0);
	// EndChunk takes the position where the chunk's header starts, which is 0 for a chunk that
	// opens the stream. This chunk is empty, so its header begins kHeaderSize bytes back.
	damaged.EndChunk(damaged.Position() - ChunkStream::kHeaderSize);
	ChunkStream damagedIn(damaged.Buffer(), damaged.Position());
	ASSERT_EQ(P_OK, scale.ReadChunk(&damagedIn));
	EXPECT_EQ(12, scale.CountIntervals());
	EXPECT_EQ(5, scale.IntervalAt(1));
	// The scale still held 0 to 11 from the chunk before, so a 0 here shows that entries without
	// data are overwritten, not left at their old values.
	EXPECT_EQ(0, scale.IntervalAt(2));
	char tag[4];
	int32 size = -1;
	ASSERT_NE(nullptr, damagedIn.OpenChunk(tag, &size));
	EXPECT_TRUE(ChunkStream::SameTag(tag, "next"));

	// A truncated list reads as zeros.
	ChunkStream cut;
	cut.BeginChunk("scal", nullptr, 0);
	cut.WriteInt32(1);
	cut.WriteString("Cut");
	cut.WriteInt32(3);
	// Three intervals are announced but only one follows. Interval 1 was 5 after the previous read
	// and must now be 0.
	cut.WriteInt32(3);
	cut.WriteInt32(4);
	cut.EndChunk(0);
	ChunkStream cutIn(cut.Buffer(), cut.Position());
	ASSERT_EQ(P_OK, scale.ReadChunk(&cutIn));
	EXPECT_EQ(3, scale.GetRoot());
	EXPECT_EQ(3, scale.CountIntervals());
	EXPECT_EQ(4, scale.IntervalAt(0));
	EXPECT_EQ(0, scale.IntervalAt(1));

	// A long name is cut to what the field holds.
	ChunkStream named;
	named.BeginChunk("scal", nullptr, 0);
	named.WriteInt32(1);
	named.WriteString("A name that is far longer than thirty-one characters");
	named.WriteInt32(0);
	named.WriteInt32(0);
	named.EndChunk(0);
	ChunkStream namedIn(named.Buffer(), named.Position());
	ASSERT_EQ(P_OK, scale.ReadChunk(&namedIn));
	EXPECT_EQ((size_t)kScaleNameSize - 1, strlen(scale.GetName()));
}
