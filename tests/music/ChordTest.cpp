// Tests of the chord value type: setting, pitches, scale degrees, comparisons, intervals,
// consonance and the "chrd" chunk.
#include "music/Chord.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "music/ChunkStream.h"
#include "music/Scale.h"

namespace {

const int16 kMajorTriad[3] = {0, 4, 7};
const int16 kMinorTriad[3] = {0, 3, 7};

// Root and octave are written straight to the fields after Set, which would reset them. This also
// skips the folding done by SetRoot, so a test can build a chord on an unreduced root such as 14.
Chord MakeChord(const char* name, std::vector<int16> notes, int32 root = 0,
	int32 octave = kChordNoOctave)
{
	Chord chord;
	chord.Set(name, (int32)notes.size(), notes.data(), kKeyboardChord, kChordNoBass);
	chord.fRoot = (int16)root;
	chord.fOctave = octave;
	return chord;
}

// Passes no intervals at all and relies on the scale then being a major one: degree 5 over root 7
// must come out as E.
Scale MajorScale(int32 root)
{
	Scale scale("Major", 0, nullptr);
	scale.SetRoot(root);
	return scale;
}

// Copies the pitches out, so that a later computation on the same chord cannot change a result
// being compared. ComputePitches has to run before CountComputedPitches. The chord is not const
// because computing writes to it; a degree past the scale, for instance, is clamped in place.
std::vector<int16> Pitches(Chord& chord, const Scale* scale = nullptr)
{
	const int16* pitches = chord.ComputePitches(scale);
	return std::vector<int16>(pitches, pitches + chord.CountComputedPitches());
}

// Little-endian helpers for hand-made chunks.
void PutInt(std::vector<uint8>& bytes, int32 value)
{
	// Going through uint32 makes the shift well defined for negative values: -1 is stored as four
	// bytes of 0xFF.
	for (int i = 0; i < 4; i++)
		bytes.push_back((uint8)((uint32)value >> (8 * i)));
}

// The loop runs up to and including strlen, so the terminating zero is stored too. No padding
// follows, and the integers after a text may start at any byte.
void PutString(std::vector<uint8>& bytes, const char* text)
{
	for (size_t i = 0; i <= strlen(text); i++)
		bytes.push_back((uint8)text[i]);
}

// A chunk with the tag and a payload; the size field is filled in.
std::vector<uint8> MakeChunk(const char* tag, const std::vector<uint8>& payload)
{
	std::vector<uint8> bytes;
	// The size counts the 8 header bytes and the payload, but not the zeros appended below to
	// reach a multiple of four.
	PutInt(bytes, (int32)(8 + payload.size()));
	for (int i = 0; i < 4; i++)
		bytes.push_back((uint8)tag[i]);
	for (uint8 byte : payload)
		bytes.push_back(byte);
	while (bytes.size() % 4 != 0)
		bytes.push_back(0);
	return bytes;
}

}  // namespace

// #pragma mark - Setting

TEST(ChordTest, NewChordHasNoNotesBassOrOctave)
{
	Chord chord;
	EXPECT_EQ(chord.GetNoteCount(), 0);
	EXPECT_EQ(chord.GetBass(), kChordNoBass);
	EXPECT_EQ(chord.GetOctave(), kChordNoOctave);
	EXPECT_EQ(chord.fSavedOctave, kChordNothingSaved);
	EXPECT_EQ(chord.GetRoot(), 0);
	EXPECT_FALSE(chord.Exists());
	EXPECT_FALSE(chord.HasInversion());
}

TEST(ChordTest, SetWithTmpAlwaysGivesTheMajorTriad)
{
	const int16 notes[4] = {0, 1, 2, 3};
	Chord chord;
	// The name "tmp" overrides every other argument: the four notes, the guitar kind and the bass
	// of 5 are all dropped.
	chord.Set("tmp", 4, notes, kGuitarChord, 5);
	EXPECT_STREQ(chord.GetName(), "Major");
	EXPECT_STREQ(chord.GetShortNames(), ",M,Maj");
	ASSERT_EQ(chord.GetNoteCount(), 3);
	EXPECT_EQ(chord.IntervalAt(1), 4);
	EXPECT_EQ(chord.IntervalAt(2), 7);
	EXPECT_EQ(chord.GetKind(), kKeyboardChord);
	EXPECT_EQ(chord.GetBass(), kChordNoBass);

	// Without notes at all, as the phrase inspector builds it.
	Chord empty;
	empty.Set("tmp", 0, nullptr, kKeyboardChord, kChordNoBass);
	EXPECT_EQ(empty.GetNoteCount(), 3);
}

TEST(ChordTest, SetNormalisesAbsoluteNotes)
{
	const int16 notes[3] = {62, 65, 69};
	Chord chord;
	// The last argument asks for normalising. The first note gives octave 62 / 12 = 5 and root 62
	// % 12 = 2, and each note is then stored as its distance from it: 65 - 62 = 3 and 69 - 62 = 7.
	chord.Set("D minor", 3, notes, kKeyboardChord, 0xFFFF, true);
	EXPECT_EQ(chord.GetOctave(), 5);
	EXPECT_EQ(chord.GetRoot(), 2);
	EXPECT_EQ(chord.IntervalAt(0), 0);
	EXPECT_EQ(chord.IntervalAt(1), 3);
	EXPECT_EQ(chord.IntervalAt(2), 7);
	// The 16-bit "none" of the callers reads as no bass.
	EXPECT_FALSE(chord.HasBass());
}

TEST(ChordTest, SetClearsVoicingAndScaleDegreeState)
{
	// Every piece of state that Set has to clear is given a value first, since a fresh chord would
	// pass without any clearing.
	Chord chord = MakeChord("Major", {0, 4, 7}, 3, 4);
	chord.SetInversion(1);
	chord.fScaleDegree = 1;
	chord.fSavedOctave = 4;
	chord.fStatus = 3;
	// A null name keeps the old one, so the chord is still called "Major" while it now holds the
	// minor third.
	chord.Set(nullptr, 3, kMinorTriad, kKeyboardChord, kChordNoBass);
	EXPECT_STREQ(chord.GetName(), "Major");
	EXPECT_FALSE(chord.HasInversion());
	EXPECT_FALSE(chord.IsScaleDegree());
	EXPECT_EQ(chord.fSavedOctave, kChordNothingSaved);
	EXPECT_EQ(chord.GetStatus(), 0);
	EXPECT_EQ(chord.GetRoot(), 0);
	EXPECT_EQ(chord.GetOctave(), kChordNoOctave);
	EXPECT_EQ(chord.IntervalAt(1), 3);

	// A count of 0 empties the chord under any ordinary name; the major triad for an empty list
	// comes only with "tmp".
	chord.Set("Empty", 0, nullptr, kKeyboardChord, kChordNoBass);
	EXPECT_EQ(chord.GetNoteCount(), 0);
}

// CopyNotesFrom takes over name, root, octave and notes, but leaves inversion and status to the
// target. CopyFrom brings the inversion along. Entry 3 of the pattern tells the two inversions
// apart: 0 for the first, 1 for the second.
TEST(ChordTest, CopyNotesFromKeepsOwnVoicing)
{
	Chord source = MakeChord("Minor", {0, 3, 7}, 9, 4);
	source.SetInversion(2);
	Chord target = MakeChord("Major", {0, 4, 7});
	target.SetInversion(1);
	target.fStatus = 3;
	target.CopyNotesFrom(source);
	EXPECT_STREQ(target.GetName(), "Minor");
	EXPECT_EQ(target.GetRoot(), 9);
	EXPECT_EQ(target.GetOctave(), 4);
	EXPECT_EQ(target.fInversion[3], 0);  // still the first inversion
	EXPECT_EQ(target.GetStatus(), 3);

	Chord copy;
	copy.CopyFrom(source);
	EXPECT_EQ(copy.fInversion[3], 1);  // the second inversion came along
	EXPECT_FLOAT_EQ(copy.GetConsonance(), source.GetConsonance());
}

TEST(ChordTest, SetFromNoteListSkipsUnusedArguments)
{
	Chord chord;
	// The leading 0 is a real note, so an unused argument cannot be marked by 0. Four values given
	// must make exactly four notes.
	chord.SetFromNoteList("Dominant 7th", 0, 4, 7, 10);
	EXPECT_EQ(chord.GetNoteCount(), 4);
	EXPECT_EQ(chord.IntervalAt(3), 10);
	EXPECT_STREQ(chord.GetName(), "Dominant 7th");
}

TEST(ChordTest, RootBassAndOctaveSetters)
{
	Chord chord = MakeChord("Major", {0, 4, 7}, 0, 3);
	// A root of 12 or more carries its octave: 26 is 2 * 12 + 2. The 2 replaces the old octave 3
	// and is not added to it.
	chord.SetRoot(26);
	EXPECT_EQ(chord.GetRoot(), 2);
	EXPECT_EQ(chord.GetOctave(), 2);
	// Below 12 the value says nothing about the octave, so the 2 from the previous call stays.
	chord.SetRoot(7);
	EXPECT_EQ(chord.GetRoot(), 7);
	EXPECT_EQ(chord.GetOctave(), 2);

	// Any negative bass given here means none, and GetBassClass then answers with the root, 7. A
	// bass of 14 is folded to 2 and leaves the octave alone.
	chord.SetBass(-5);
	EXPECT_EQ(chord.GetBass(), kChordNoBass);
	EXPECT_EQ(chord.GetBassClass(), 7);
	chord.SetBass(14);
	EXPECT_EQ(chord.GetBass(), 2);
	EXPECT_EQ(chord.GetBassClass(), 2);

	// Switching the octave on sets 5, the octave that starts at middle C, and does not bring back
	// the 2 the chord had just before.
	chord.SetOctaveEnabled(true);
	EXPECT_EQ(chord.GetOctave(), 5);
	chord.SetOctaveEnabled(false);
	EXPECT_FALSE(chord.HasOctave());
}

// #pragma mark - Pitches

TEST(ChordTest, ComputesPitchesAroundMiddleCOrInTheOctave)
{
	// Without an octave the root is counted from 60: 60 + 4 + 3 = 67 for the third. With octave 3
	// the base is 36, so the root lands on 40.
	Chord chord = MakeChord("Minor", {0, 3, 7}, 4);
	EXPECT_EQ(Pitches(chord), (std::vector<int16>{64, 67, 71}));
	chord.SetOctave(3);
	EXPECT_EQ(Pitches(chord), (std::vector<int16>{40, 43, 47}));
}

TEST(ChordTest, GetPitchContinuesBelowByOctaves)
{
	Chord chord = MakeChord("Minor", {0, 3, 7}, 4);
	// The chord holds 64, 67 and 71. Negative indices walk down through the same notes an octave
	// lower per round: -1 is 71 - 12 = 59, -4 is 71 - 24 = 47. An index past the top does not
	// continue upwards but gives 60.
	struct {
		int32 index;
		int32 pitch;
	} cases[] = {{0, 64}, {2, 71}, {3, 60}, {10, 60}, {-1, 59}, {-3, 52}, {-4, 47}, {-6, 40},
		{-7, 35}};
	for (const auto& c : cases)
		EXPECT_EQ(chord.GetPitch(c.index), c.pitch) << "index " << c.index;

	// Counted from the top, -1 is the highest note and the walk goes on below the chord from -4. A
	// positive index reads like GetPitch, so 1 is 67.
	EXPECT_EQ(chord.GetPitchFromTop(-1), 71);
	EXPECT_EQ(chord.GetPitchFromTop(-3), 64);
	EXPECT_EQ(chord.GetPitchFromTop(-4), 59);
	EXPECT_EQ(chord.GetPitchFromTop(1), 67);

	Chord empty;
	EXPECT_EQ(empty.GetPitch(0), 60);
	EXPECT_EQ(empty.GetPitchFromTop(-1), 60);
}

TEST(ChordTest, GuitarChordPitchesAreTheStoredNotes)
{
	const int16 notes[5] = {45, 52, 57, 60, 64};
	Chord chord;
	chord.Set("Am", 5, notes, kGuitarChord, kChordNoBass);
	// The root and octave are set to show that they add nothing: guitar notes are stored as
	// absolute pitches.
	chord.SetRoot(9);
	chord.SetOctave(2);
	EXPECT_EQ(Pitches(chord), (std::vector<int16>{45, 52, 57, 60, 64}));
}

TEST(ChordTest, RootAndBassPitches)
{
	Chord chord = MakeChord("Major", {0, 4, 7}, 7);
	EXPECT_EQ(chord.GetRootPitch(), 67);
	EXPECT_EQ(chord.GetBassPitch(), 67);
	chord.SetBass(2);
	// The bass is placed in the chord's own octave, 60 + 2, not moved below the root. It lies
	// lower here only because 2 is less than 7; a bass class above the root would sound above it.
	EXPECT_EQ(chord.GetBassPitch(), 62);
	chord.SetOctave(3);
	EXPECT_EQ(chord.GetRootPitch(), 43);
	EXPECT_EQ(chord.GetBassPitch(), 38);
	Chord empty;
	// An empty chord gives root pitch 0, whereas GetPitch falls back to 60.
	EXPECT_EQ(empty.GetRootPitch(), 0);
}

// #pragma mark - Scale-degree chords

TEST(ChordTest, ScaleDegreeChordResolvesThroughTheScale)
{
	Scale gMajor = MajorScale(7);
	Chord chord = MakeChord("Minor", {0, 3, 7}, 5);
	chord.fScaleDegree = 1;
	// Degree 5 of G major is E, nine semitones above the G above middle C.
	EXPECT_EQ(Pitches(chord, &gMajor), (std::vector<int16>{76, 79, 83}));
	EXPECT_EQ(chord.GetRootPitch(&gMajor), 76);
	// With no scale to resolve it, the bare degree number 5 comes back, which is not a usable
	// pitch. Callers must pass the scale for degree chords.
	EXPECT_EQ(chord.GetRootPitch(nullptr), 5);
	chord.SetBass(0);
	EXPECT_EQ(chord.GetBassPitch(&gMajor), 67);
	// Without a scale the bass of the last computation is kept.
	chord.ComputePitches(&gMajor);
	EXPECT_EQ(chord.GetBassPitch(nullptr), 67);

	// A degree chord without a scale computes no pitches, so GetPitch falls back to 60 as it does
	// for an empty chord.
	EXPECT_EQ(Pitches(chord, nullptr).size(), 0u);
	EXPECT_EQ(chord.GetPitch(0, nullptr), 60);
}

TEST(ChordTest, ScaleDegreePastTheScaleIsClampedAndKept)
{
	Scale cMajor = MajorScale(0);
	// Degree 9 does not exist in a seven-note scale and becomes 6, the B at 71. The clamped value
	// is written back, so the original 9 is lost after one computation.
	Chord chord = MakeChord("Major", {0, 4, 7}, 9);
	chord.fScaleDegree = 1;
	EXPECT_EQ(Pitches(chord, &cMajor), (std::vector<int16>{71, 75, 78}));
	EXPECT_EQ(chord.GetRoot(), 6);
}

TEST(ChordTest, MakeAbsoluteAndMakeScaleRelative)
{
	Scale dMajor = MajorScale(2);
	Chord chord = MakeChord("Minor", {0, 3, 7}, 4);  // E minor, degree 1 of D major
	EXPECT_EQ(chord.MakeScaleRelative(&dMajor), 1);
	EXPECT_TRUE(chord.IsScaleDegree());
	EXPECT_EQ(chord.GetRoot(), 1);
	// A second call must see that the chord is already relative. Treating degree 1 as pitch class
	// 1 would look for C sharp.
	EXPECT_EQ(chord.MakeScaleRelative(&dMajor), 1);

	chord.MakeAbsolute(&dMajor);
	EXPECT_FALSE(chord.IsScaleDegree());
	EXPECT_EQ(chord.GetRoot(), 4);

	// The root of A minor lies in D major, but its C does not.
	Chord outside = MakeChord("Minor", {0, 3, 7}, 9);
	// Failure returns 0, sets the status and leaves root and kind of root untouched. One foreign
	// note is enough, even when the root lies in the scale.
	EXPECT_EQ(outside.MakeScaleRelative(&dMajor), 0);
	EXPECT_EQ(outside.GetStatus(), kChordStatusNotInScale);
	EXPECT_FALSE(outside.IsScaleDegree());
	EXPECT_EQ(outside.GetRoot(), 9);

	// The root is not reduced: degree 6 of B major is A sharp, 11 + 11.
	Scale bMajor = MajorScale(11);
	Chord degree = MakeChord("Diminished", {0, 3, 6}, 6);
	degree.fScaleDegree = 1;
	degree.MakeAbsolute(&bMajor);
	EXPECT_EQ(degree.GetRoot(), 22);
}

TEST(ChordTest, ScaleContainsChordAndQuality)
{
	Scale cMajor = MajorScale(0);
	EXPECT_TRUE(cMajor.ContainsChord(MakeChord("Major", {0, 4, 7}, 7)));
	EXPECT_FALSE(cMajor.ContainsChord(MakeChord("Major", {0, 4, 7}, 2)));
	// An empty chord has no note outside the scale, so it counts as contained.
	EXPECT_TRUE(cMajor.ContainsChord(Chord()));
	Chord degree = MakeChord("Minor", {0, 3, 7}, 1);
	degree.fScaleDegree = 1;
	EXPECT_TRUE(cMajor.ContainsChord(degree));

	// The number comes from the intervals, not the name: 0 for major, 1 for minor, 2 for
	// diminished, and 3 for the rest, such as chords with no third.
	EXPECT_EQ(cMajor.GetChordQuality(MakeChord("M", {0, 4, 7})), 0);
	EXPECT_EQ(cMajor.GetChordQuality(MakeChord("m", {0, 3, 7})), 1);
	EXPECT_EQ(cMajor.GetChordQuality(MakeChord("dim", {0, 3, 6})), 2);
	EXPECT_EQ(cMajor.GetChordQuality(MakeChord("sus", {0, 5, 7})), 3);
	EXPECT_EQ(cMajor.GetChordQuality(MakeChord("5", {0, 7})), 3);
}

// #pragma mark - Comparisons and intervals

TEST(ChordTest, Comparisons)
{
	Chord major = MakeChord("Major", {0, 4, 7}, 2);
	Chord same = MakeChord("Major", {0, 4, 7}, 2);
	Chord seventh = MakeChord("Dominant 7th", {0, 4, 7, 10}, 2);
	EXPECT_TRUE(major.HasSameNotes(same));
	EXPECT_TRUE(major.IsIdentical(same));
	// A different bass leaves the notes equal but ends identity. From here on `same` differs from
	// `major` in that one field.
	same.SetBass(6);
	EXPECT_TRUE(major.HasSameNotes(same));
	EXPECT_FALSE(major.IsIdentical(same));
	EXPECT_FALSE(major.HasSameNotes(MakeChord("Major", {0, 4, 7}, 3)));

	// Only root and name count: the minor third is ignored, and root 14 equals 2 an octave up. The
	// name comparison respects case.
	EXPECT_TRUE(major.HasSameRootAndName(MakeChord("Major", {0, 3, 7}, 14)));
	EXPECT_FALSE(major.HasSameRootAndName(MakeChord("major", {0, 4, 7}, 2)));

	EXPECT_TRUE(seventh.ContainsNotesOf(major));
	EXPECT_FALSE(major.ContainsNotesOf(seventh));
	EXPECT_TRUE(major.ContainsNotesOf(Chord()));
	// Only intervals are compared. Over root 5 the pair would be F and E flat, which the chord on
	// D does not sound, and the answer is still true. BeginsWithNotesOf, in contrast, asks for the
	// same root.
	EXPECT_TRUE(seventh.ContainsNotesOf(MakeChord("x", {0, 10}, 5)));

	EXPECT_TRUE(seventh.BeginsWithNotesOf(major));
	EXPECT_FALSE(seventh.BeginsWithNotesOf(MakeChord("Major", {0, 4, 7}, 3)));
	EXPECT_FALSE(major.BeginsWithNotesOf(seventh));

	// Starts at -1 to show that the call writes it. The 14 of the larger chord matches the 2 after
	// folding into the octave, which leaves 7 and 10 as the two extra notes.
	int32 extra = -1;
	EXPECT_TRUE(
		MakeChord("9", {0, 4, 7, 10, 14}).ContainsChordShape(MakeChord("add9", {0, 4, 2}), &extra));
	EXPECT_EQ(extra, 2);
	EXPECT_FALSE(major.ContainsChordShape(same));
}

TEST(ChordTest, IntervalEditsKeepTheListAscending)
{
	Chord chord = MakeChord("Major", {0, 4, 7});
	EXPECT_EQ(chord.AddInterval(2), 0);
	EXPECT_EQ(chord.AddInterval(14), 0);
	// Adding an interval already present succeeds without storing it twice, so the count is 5
	// after three additions. Removing the absent 5 further down is likewise without effect.
	EXPECT_EQ(chord.AddInterval(4), 0);
	ASSERT_EQ(chord.GetNoteCount(), 5);
	const int16 expected[5] = {0, 2, 4, 7, 14};
	EXPECT_EQ(memcmp(chord.Intervals(), expected, sizeof(expected)), 0);
	chord.RemoveInterval(4);
	chord.RemoveInterval(5);
	EXPECT_EQ(chord.GetNoteCount(), 4);
	EXPECT_EQ(chord.IntervalAt(2), 7);

	Chord full;
	for (int32 i = 0; i < kChordMaxNotes; i++)
		EXPECT_EQ(full.AddInterval(i * 2), 0);
	// The list holds the even numbers only, so 1 is no duplicate and the refusal can come only
	// from the lack of room. The count shows that nothing was pushed out.
	EXPECT_EQ(full.AddInterval(1), -1);
	EXPECT_EQ(full.GetNoteCount(), kChordMaxNotes);
}

TEST(ChordTest, FindIntervalAndPitchIndex)
{
	Chord chord = MakeChord("Major", {0, 4, 7, 14}, 2);
	EXPECT_EQ(chord.FindIntervalIndex(14), 3);
	// Intervals match across octaves: 16 folds to 4 at index 1, and -5 folds up to 7 at index 2.
	EXPECT_EQ(chord.FindIntervalIndex(16), 1);
	EXPECT_EQ(chord.FindIntervalIndex(-5), 2);
	EXPECT_EQ(chord.FindIntervalIndex(1), -1);
	EXPECT_EQ(chord.FindPitchIndex(16), 3);
	// The root is taken off first: 4 - 2 = 2, which matches the 14 at index 3. Pitch 3 leaves 1,
	// which no note has.
	EXPECT_EQ(chord.FindPitchIndex(4), 3);
	EXPECT_EQ(chord.FindPitchIndex(9), 2);
	EXPECT_EQ(chord.FindPitchIndex(3), -1);
}

TEST(ChordTest, PitchClassMask)
{
	// Pitch class 0 sits at the top, bit 11, and class 11 at bit 0. C, E and G set bits 11, 7 and
	// 4: 0x800 + 0x80 + 0x10. Masks made with the opposite bit order would not compare equal.
	EXPECT_EQ(MakeChord("Major", {0, 4, 7}).GetPitchClassMask(), 0x890u);
	// D F# A: bits 9, 5 and 2.
	EXPECT_EQ(MakeChord("Major", {0, 4, 7}, 2).GetPitchClassMask(), 0x224u);
	EXPECT_EQ(Chord().GetPitchClassMask(), 0u);
}

TEST(ChordTest, TensionsAndHighestDegree)
{
	Chord chord = MakeChord("9", {0, 4, 7, 10, 14});
	EXPECT_TRUE(chord.HasTension(7));
	EXPECT_TRUE(chord.HasTension(9));
	EXPECT_FALSE(chord.HasTension(11));
	// The fifth is in the chord but does not count as a tension.
	EXPECT_FALSE(chord.HasTension(5));

	Scale cMajor = MajorScale(0);
	chord.SetTension(9, false, &cMajor);
	EXPECT_FALSE(chord.HasTension(9));
	// The first candidate the scale holds: A flat (20) is not in C major, G (19) is.
	chord.SetTension(13, true, &cMajor);
	EXPECT_TRUE(chord.HasInterval(19));
	// Adding stops at the first candidate that fits, so A at 21 is not added even though C major
	// holds it.
	EXPECT_FALSE(chord.HasInterval(21));
	chord.SetTension(11, true, &cMajor);
	EXPECT_TRUE(chord.HasInterval(17));

	// The highest interval decides: 9 gives a sixth, 10 a seventh, 12 an octave. 23 has no degree
	// assigned and gives 0, so callers must expect that value.
	struct {
		std::vector<int16> notes;
		int32 degree;
	} cases[] = {{{0, 4, 7}, 5}, {{0, 4, 9}, 6}, {{0, 4, 7, 10}, 7}, {{0, 12}, 8},
		{{0, 4, 7, 14}, 9}, {{0, 17}, 11}, {{0, 21}, 13}, {{0, 23}, 0}};
	for (const auto& c : cases)
		EXPECT_EQ(MakeChord("x", c.notes).GetHighestDegree(), c.degree);
}

TEST(ChordTest, Consonance)
{
	// The mean over all pairs of notes, not just those with the root: the pairs of a major triad
	// are 4, 7 and 3 semitones apart, giving 1.95 / 3 = 0.65.
	EXPECT_FLOAT_EQ(MakeChord("Major", {0, 4, 7}).GetConsonance(), (0.6f + 0.85f + 0.5f) / 3);
	// Octaves count as unisons.
	EXPECT_FLOAT_EQ(MakeChord("x", {0, 12}).GetConsonance(), 1.0f);
	EXPECT_FLOAT_EQ(MakeChord("x", {0, 1}).GetConsonance(), 0.1f);
	// Without a pair of notes a chord counts as fully consonant, never 0/0.
	EXPECT_FLOAT_EQ(MakeChord("x", {0}).GetConsonance(), 1.0f);
	EXPECT_FLOAT_EQ(MakeChord("x", {}).GetConsonance(), 1.0f);
}

// #pragma mark - The "chrd" chunk

TEST(ChordTest, ChunkRoundTripsEveryStoredField)
{
	// The stored fields are set away from their defaults, so one that was skipped in writing or
	// reading shows up as a difference.
	Chord chord = MakeChord("Minor 7th", {0, 3, 7, 10}, 9, 4);
	chord.SetShortNames("m7,min7");
	chord.SetBass(7);
	chord.fScaleDegree = 1;
	chord.SetInversion(2);
	chord.fSavedOctave = 3;
	chord.fSavedInversion[0] = 2;
	chord.fSavedInversion[1] = 0;
	// A negative entry is held as the byte 255 and must come back as that same byte.
	chord.fSavedInversion[2] = (uint8)-1;
	chord.fSavedInversion[3] = 0;

	ChunkStream out;
	ASSERT_EQ(chord.WriteChunk(&out), 0);
	EXPECT_EQ(out.Position() % 4, 0);
	EXPECT_EQ(memcmp(out.Buffer() + 4, "chrd", 4), 0);

	ChunkStream in(out.Buffer(), out.Position());
	Chord read;
	ASSERT_EQ(read.ReadChunk(&in), 0);
	EXPECT_STREQ(read.GetName(), "Minor 7th");
	EXPECT_STREQ(read.GetShortNames(), "m7,min7");
	EXPECT_TRUE(read.HasSameNotes(chord));
	EXPECT_EQ(read.GetBass(), 7);
	EXPECT_EQ(read.GetRoot(), 9);
	EXPECT_EQ(read.GetOctave(), 4);
	EXPECT_TRUE(read.IsScaleDegree());
	EXPECT_EQ(memcmp(read.fInversion, chord.fInversion, 9), 0);
	EXPECT_EQ(read.fSavedOctave, 3);
	EXPECT_EQ(memcmp(read.fSavedInversion, chord.fSavedInversion, 4), 0);
	EXPECT_FLOAT_EQ(read.GetConsonance(), chord.GetConsonance());
	// The reader must stop exactly where the writer did, padding included, or whatever follows in
	// the stream would be read from the wrong place.
	EXPECT_EQ(in.Position(), out.Position());
}

TEST(ChordTest, ChunkKeepsTextBytesAsTheyAre)
{
	Chord chord = MakeChord("Dur \xC3\xA9t\xC3\xA9", {0, 4, 7});
	// This single byte is not valid UTF-8 on its own, while the name is. Both have to pass through
	// without conversion or replacement.
	chord.SetShortNames(",\xE9");
	ChunkStream out;
	ASSERT_EQ(chord.WriteChunk(&out), 0);
	ChunkStream in(out.Buffer(), out.Position());
	Chord read;
	ASSERT_EQ(read.ReadChunk(&in), 0);
	EXPECT_STREQ(read.GetName(), "Dur \xC3\xA9t\xC3\xA9");
	EXPECT_STREQ(read.GetShortNames(), ",\xE9");
}

TEST(ChordTest, ChunkReadsVersionTwoAbsoluteNotes)
{
	// Version 2 stores absolute notes, and its flag decides how they are split. With it, 64
	// becomes octave 5 and root 4; without it, the whole 64 stays in the root. The intervals are
	// 0, 3 and 7 in both cases.
	for (int32 hasOctave = 0; hasOctave < 2; hasOctave++) {
		std::vector<uint8> payload;
		PutInt(payload, 2);
		PutString(payload, "Minor");
		PutString(payload, "m");
		PutInt(payload, 0);          // kind
		PutInt(payload, hasOctave);  // has-octave flag
		PutInt(payload, -1);         // bass
		PutInt(payload, 3);
		PutInt(payload, 64);
		PutInt(payload, 67);
		PutInt(payload, 71);
		PutInt(payload, 0);  // reserved
		PutInt(payload, 1);  // pattern length
		payload.push_back(0);
		std::vector<uint8> bytes = MakeChunk("chrd", payload);

		ChunkStream in(bytes.data(), (int32)bytes.size());
		Chord read;
		// Set beforehand because this version has no scale-degree flag: the reader must clear it,
		// or the absolute root would be taken for a degree.
		read.fScaleDegree = 1;
		ASSERT_EQ(read.ReadChunk(&in), 0);
		EXPECT_FALSE(read.IsScaleDegree());
		EXPECT_EQ(read.IntervalAt(0), 0);
		EXPECT_EQ(read.IntervalAt(1), 3);
		EXPECT_EQ(read.IntervalAt(2), 7);
		if (hasOctave != 0) {
			EXPECT_EQ(read.GetRoot(), 4);
			EXPECT_EQ(read.GetOctave(), 5);
		} else {
			EXPECT_EQ(read.GetRoot(), 64);
			EXPECT_EQ(read.GetOctave(), kChordNoOctave);
		}
	}
}

TEST(ChordTest, ChunkReadsVersionOneWithTheChordsOwnRoot)
{
	std::vector<uint8> payload;
	PutInt(payload, 1);
	PutString(payload, "Major");
	PutString(payload, "");
	PutInt(payload, 0);
	PutInt(payload, 1);
	PutInt(payload, -1);
	PutInt(payload, 3);
	PutInt(payload, 0);
	PutInt(payload, 4);
	PutInt(payload, 7);
	std::vector<uint8> bytes = MakeChunk("chrd", payload);
	ChunkStream in(bytes.data(), (int32)bytes.size());
	// Version 1 stores intervals but neither root nor octave, so both must survive from the chord
	// that is read into. The inversion must not, although the chunk carries no pattern either.
	Chord read = MakeChord("x", {0}, 5, 3);
	read.SetInversion(1);
	ASSERT_EQ(read.ReadChunk(&in), 0);
	EXPECT_EQ(read.GetRoot(), 5);
	EXPECT_EQ(read.GetOctave(), 3);
	EXPECT_EQ(read.IntervalAt(2), 7);
	EXPECT_FALSE(read.HasInversion());
}

TEST(ChordTest, ChunkRejectsWrongTagOrVersion)
{
	Chord chord = MakeChord("Major", {0, 4, 7});
	ChunkStream out;
	ASSERT_EQ(chord.WriteChunk(&out), 0);
	std::vector<uint8> wrongTag(out.Buffer(), out.Buffer() + out.Position());
	for (int i = 0; i < 4; i++)
		wrongTag.at(4 + i) = (uint8) "scal"[i];
	std::vector<uint8> wrongVersion(out.Buffer(), out.Buffer() + out.Position());
	// The version follows the 8 header bytes, low byte first, so changing this byte alone makes it
	// 5.
	wrongVersion[8] = 5;

	// Both checks have to come before anything is stored: after the failure the chord still has
	// its old name and minor third.
	for (std::vector<uint8>* bytes : {&wrongTag, &wrongVersion}) {
		ChunkStream in(bytes->data(), (int32)bytes->size());
		Chord read = MakeChord("Minor", {0, 3, 7}, 2);
		EXPECT_EQ(read.ReadChunk(&in), -1);
		EXPECT_STREQ(read.GetName(), "Minor");
		EXPECT_EQ(read.IntervalAt(1), 3);
	}
	ChunkStream empty(nullptr, 0);
	Chord read;
	EXPECT_EQ(read.ReadChunk(&empty), -1);
}

TEST(ChordTest, DamagedChunkReadsSafely)
{
	// A truncated chunk gives zero fields, an oversized note count keeps 32 notes and a pattern
	// length beyond 64 leaves the pattern empty.
	std::vector<uint8> payload;
	PutInt(payload, 4);
	PutString(payload, "Huge");
	PutString(payload, "h");
	PutInt(payload, 0);
	PutInt(payload, 0);
	PutInt(payload, -1);
	PutInt(payload, 0);
	PutInt(payload, -1);
	// Eight notes more than a chord holds. The reader must still step over them, or the fields
	// behind would be taken from the wrong bytes.
	PutInt(payload, 40);
	for (int32 i = 0; i < 40; i++)
		PutInt(payload, i);
	PutInt(payload, 0);
	PutInt(payload, 100);
	for (int32 i = 0; i < 100; i++)
		payload.push_back(1);
	// Reading back this 6 proves that the surplus notes and all 100 pattern bytes were passed
	// over, not merely ignored.
	PutInt(payload, 6);  // saved octave
	PutInt(payload, 0);
	std::vector<uint8> bytes = MakeChunk("chrd", payload);
	ChunkStream in(bytes.data(), (int32)bytes.size());
	Chord read;
	ASSERT_EQ(read.ReadChunk(&in), 0);
	EXPECT_EQ(read.GetNoteCount(), kChordMaxNotes);
	EXPECT_EQ(read.IntervalAt(31), 31);
	EXPECT_FALSE(read.HasInversion());
	EXPECT_EQ(read.fSavedOctave, 6);

	// Header, version and the two texts take 8 + 4 + 5 + 2 = 19 bytes, so the cut falls inside the
	// kind field. Everything from there on reads as zero, the note count too, and the call still
	// reports success.
	std::vector<uint8> cut(bytes.begin(), bytes.begin() + 20);
	ChunkStream truncated(cut.data(), (int32)cut.size());
	Chord partial;
	ASSERT_EQ(partial.ReadChunk(&truncated), 0);
	EXPECT_EQ(partial.GetNoteCount(), 0);

	// Counts and pattern lengths beyond the chunk stop at its end: the chunk after it is
	// still found where it lies.
	for (int32 damaged : {0, 1}) {
		std::vector<uint8> fields;
		PutInt(fields, 4);
		PutString(fields, "Major");
		PutString(fields, "");
		for (int32 value : {0, 0, -1, 0, -1})
			PutInt(fields, value);
		// One round claims a million notes with only a few integers left. The other keeps a valid
		// count of 2 and claims a pattern of 500000 bytes at the very end of the payload.
		PutInt(fields, damaged != 0 ? 1000000 : 2);
		PutInt(fields, 0);
		PutInt(fields, 4);
		PutInt(fields, 0);
		PutInt(fields, damaged != 0 ? 0 : 500000);
		std::vector<uint8> stream = MakeChunk("chrd", fields);
		std::vector<uint8> next = MakeChunk("next", {1, 2, 3, 4});
		stream.insert(stream.end(), next.begin(), next.end());
		ChunkStream both(stream.data(), (int32)stream.size());
		Chord chord;
		ASSERT_EQ(chord.ReadChunk(&both), 0) << damaged;
		char tag[4];
		int32 size = 0;
		// Succeeds only if the damaged chunk left the stream at its own end, neither short of it
		// nor past it. The size returned is the payload's 4 bytes, without the header.
		ASSERT_NE(both.OpenChunk(tag, &size), nullptr) << damaged;
		EXPECT_TRUE(ChunkStream::SameTag(tag, "next")) << damaged;
		EXPECT_EQ(size, 4) << damaged;
	}
}

TEST(ChordTest, ChunkValuesAreBoundedToWhatAChordCanBe)
{
	std::vector<uint8> payload;
	// Version 3 stores root and octave separately, and its payload here ends with the pattern,
	// without a saved octave.
	PutInt(payload, 3);
	PutString(payload, "Major");
	PutString(payload, "");
	PutInt(payload, 0);            // kind
	PutInt(payload, 0);            // scale-degree flag
	PutInt(payload, 2000000000);   // bass
	PutInt(payload, -2000000000);  // root
	PutInt(payload, 1000000000);   // octave
	PutInt(payload, 3);
	PutInt(payload, 0);
	// Notes are kept in 16 bits, where 40000 would wrap to -25536. The bound therefore has to be
	// applied to the full 32-bit value, before it is narrowed.
	PutInt(payload, 40000);
	PutInt(payload, -40000);
	PutInt(payload, 0);  // reserved
	PutInt(payload, 1);  // pattern length
	payload.push_back(0);
	std::vector<uint8> bytes = MakeChunk("chrd", payload);
	ChunkStream in(bytes.data(), (int32)bytes.size());
	Chord read;
	ASSERT_EQ(read.ReadChunk(&in), 0);
	EXPECT_LE(read.GetOctave(), 10);
	EXPECT_LE(std::abs(read.GetRoot()), 127);
	EXPECT_LE(std::abs(read.GetBass()), 127);
	for (int32 i = 0; i < read.GetNoteCount(); i++)
		EXPECT_LE(std::abs(read.IntervalAt(i)), 127) << i;
	// Pitches from such a chord are still keys.
	const int16* pitches = read.ComputePitches();
	// With every part bounded, the sum stays small: 10 * 12 + 127 + 127 = 374. The limit of 32767
	// - 12 leaves room to add an octave in 16 bits without overflow.
	for (int32 i = 0; i < read.CountComputedPitches(); i++)
		EXPECT_LE(std::abs(pitches[i]), 32767 - 12) << i;
}
