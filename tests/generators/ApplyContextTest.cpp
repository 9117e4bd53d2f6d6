// Tests of the generator context: the accessors, the capacity limit and the builder's entries.
#include "generators/ApplyContext.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/GuitarChordDB.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"

namespace {

// Checks the generator context, two parallel arrays of tags and values that end at a zero tag,
// from its single accessors up to the full list the builder makes. The tests fill a
// GeneratorContextSource, build a context from it and compare the tags in order and the values by
// tag. Tags are case-sensitive four-character codes, so CtBa and CTBa are different entries. The
// last test installs a guitar chord database in a global, which the others leave alone.
std::vector<uint32> Tags(const ApplyContext& context)
{
	return std::vector<uint32>(context.fTags, context.fTags + context.CountEntries());
}

// Set comes first and SetRoot after it, so the root given here is the one the chord ends up with.
Chord MakeChord(int32 count, const int16* intervals, int32 root)
{
	Chord chord;
	chord.Set("Test", count, intervals, kKeyboardChord, -1);
	chord.SetRoot(root);
	return chord;
}

// Both tables hold semitones above a root, which the chord or scale adds itself.
const int16 kMajorTriad[] = {0, 4, 7};
const int16 kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

}  // namespace

TEST(ApplyContextTest, AccessorsReadAbsentTagsAsZero)
{
	ApplyContext context;
	// The accessors take a null tag list as an empty context, before any context is built.
	EXPECT_FALSE(HasContextTag(nullptr, FourCC('S', 'i', 'g', 'n')));
	EXPECT_EQ(GetContextInt(nullptr, nullptr, FourCC('S', 'i', 'g', 'n')), 0);
	EXPECT_FALSE(HasContextTag(context.fTags, FourCC('S', 'i', 'g', 'n')));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('S', 'i', 'g', 'n')), 0);
	EXPECT_EQ(GetContextPointer(context.fTags, context.fValues, FourCC('S', 'i', 'g', 'n')),
		nullptr);

	// The tag is added twice with different values: a lookup stops at the first match, so it must
	// give 3 and not 5.
	ASSERT_TRUE(context.Add(FourCC('S', 'i', 'g', 'n'), 3));
	ASSERT_TRUE(context.Add(FourCC('S', 'i', 'g', 'n'), 5));
	ASSERT_TRUE(context.Add(FourCC('T', 'e', 'm', 'p'), -7));
	// An entry after the terminator is not part of the context.
	context.fTags[4] = FourCC('L', 'e', 'n', 'g');
	// The three entries fill slots 0 to 2 and the terminator is in slot 3, so slot 4 is out of
	// reach for a lookup and the tag must read as 0.
	context.fValues[4] = 99;
	EXPECT_TRUE(HasContextTag(context.fTags, FourCC('S', 'i', 'g', 'n')));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('S', 'i', 'g', 'n')), 3);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('T', 'e', 'm', 'p')), -7);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('L', 'e', 'n', 'g')), 0);

	// Floats travel as their bit pattern in an integer slot: 0.5 is stored as 0x3F000000. A
	// numeric cast would store 0 instead.
	float half = 0.5f;
	uint32 bits;
	memcpy(&bits, &half, sizeof(bits));
	ASSERT_TRUE(context.Add(FourCC('F', 'l', 'o', 't'), (int32)bits));
	EXPECT_EQ(GetContextFloat(context.fTags, context.fValues, FourCC('F', 'l', 'o', 't')), 0.5f);
	EXPECT_EQ(GetContextFloat(context.fTags, context.fValues, FourCC('N', 'o', 'n', 'e')), 0.0f);
}

TEST(ApplyContextTest, IndexedTagsAdvanceTheLastCharacter)
{
	EXPECT_EQ(ContextTag(FourCC('C', 'h', '0', '0'), 2), (uint32)FourCC('C', 'h', '0', '2'));
	// The index is added to the character, not written in decimal: '0' is 0x30, and 0x30 + 10 is
	// 0x3A, the colon. Lists of more than ten entries depend on this.
	EXPECT_EQ(ContextTag(FourCC('C', 'h', '0', '0'), 10), (uint32)FourCC('C', 'h', '0', ':'));
}

// The last slot is kept for the zero that ends the list. Without it a lookup of an absent tag
// would run off the array.
TEST(ApplyContextTest, WritersStopBeforeTheLastSlot)
{
	ApplyContext context;
	int32 values[80];
	// Each value equals its index, so a value read back shows which entry it came from.
	for (int32 i = 0; i < 80; i++)
		values[i] = i;
	EXPECT_EQ(context.AddIndexed(FourCC('C', 'h', '0', '0'), 80, values),
		kApplyContextCapacity - 1);
	EXPECT_EQ(context.CountEntries(), kApplyContextCapacity - 1);
	EXPECT_EQ(context.fTags[kApplyContextCapacity - 1], 0u);
	// Both writers must refuse a full context and leave the terminator in place.
	EXPECT_FALSE(context.Add(FourCC('S', 'i', 'g', 'n'), 4));
	EXPECT_FALSE(AddFollowingNote(&context, 60, 0x11, 0, 0));
	EXPECT_EQ(context.fTags[kApplyContextCapacity - 1], 0u);
	// Nothing past the terminator is needed to read the last entry.
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues,
				  ContextTag(FourCC('C', 'h', '0', '0'), 62)),
		62);
}

TEST(ApplyContextTest, FollowingNoteNeedsAKeyAndRoomForAllFour)
{
	ApplyContext context;
	// A key of 0 means there is no following note, and nothing may be added for it.
	EXPECT_FALSE(AddFollowingNote(&context, 0, 0x11, 1, 2));
	EXPECT_EQ(context.CountEntries(), 0);
	ASSERT_TRUE(AddFollowingNote(&context, 64, 0x11, 1, -2));
	// The four entries are asserted in order: key, flags, index and offset, the last of which may
	// be negative.
	EXPECT_EQ(Tags(context),
		(std::vector<uint32>{FourCC('X', 'n', 'o', 't'), FourCC('X', 'f', 'l', 'g'),
			FourCC('X', 'i', 'd', 'x'), FourCC('X', 'o', 'f', 's')}));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('X', 'o', 'f', 's')), -2);

	// 61 entries leave some room, but not for four more. The count must stay at 61: a note is
	// added whole or not at all, so that a reader never finds a key without its flags.
	ApplyContext full;
	int32 values[61] = {};
	full.AddIndexed(FourCC('S', 'c', '0', '0'), 61, values);
	EXPECT_FALSE(AddFollowingNote(&full, 64, 0x11, 1, 2));
	EXPECT_EQ(full.CountEntries(), 61);
}

// With neither chord nor scale only the general entries appear, and no empty chord or scale lists.
// Sign reads 4 although the test doesn't set it.
TEST(ApplyContextTest, UnitWithoutChordOrScale)
{
	GeneratorContextSource source;
	source.fTempo = 127.9f;
	source.fPosition = 2048;
	source.fLength = 1024;
	source.fUnitStart = 0;
	source.fUnitLength = 4096;
	ApplyContext context;
	BuildGeneratorContext(&context, source);
	EXPECT_EQ(Tags(context),
		(std::vector<uint32>{FourCC('S', 'i', 'g', 'n'), FourCC('T', 'e', 'm', 'p'),
			FourCC('P', 'o', 's', 'i'), FourCC('L', 'e', 'n', 'g'), FourCC('C', 'h', 'd', 'C')}));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('S', 'i', 'g', 'n')), 4);
	// The tempo is cut, not rounded: 127.9 becomes 127.
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('T', 'e', 'm', 'p')), 127);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('P', 'o', 's', 'i')), 2048);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('L', 'e', 'n', 'g')), 1024);
	// At position 2048 the 1024 ticks end at 3072, inside the unit of 4096, and ChdC reads 0. At
	// 3584 they would end at 4608, beyond it, and it reads 1.
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('C', 'h', 'd', 'C')), 0);

	// A tempo of 0 must come out as 120, so generators don't have to deal with a zero tempo.
	source.fTempo = 0.0f;
	source.fPosition = 3584;
	// The context is used again while still full. As a lookup finds the first match, the new
	// values can only show up if the builder starts the list afresh.
	BuildGeneratorContext(&context, source);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('T', 'e', 'm', 'p')), 120);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('C', 'h', 'd', 'C')), 1);
}

// Fixes the complete tag list with every part present but the song end. The order is part of the
// contract, because a context that runs full drops what comes last.
TEST(ApplyContextTest, ChordScaleAndEndUnitEntriesInOrder)
{
	// The two chords differ in root and in third, so a mix-up of the chord and the end chord
	// changes the pitches.
	Chord chord = MakeChord(3, kMajorTriad, 2);
	const int16 minor[] = {0, 3, 7};
	Chord endChord = MakeChord(3, minor, 9);
	Scale scale("Major", 7, kMajorScale);
	scale.SetRoot(2);

	GeneratorContextSource source;
	source.fBeatsPerBar = 3;
	source.fTempo = 90.0f;
	source.fLength = 1536;
	source.fChord = &chord;
	source.fScale = &scale;
	source.fEndChord = &endChord;
	source.fEndScale = &scale;
	source.fLineEnd = true;
	source.fVerseEnd = true;
	ApplyContext context;
	BuildGeneratorContext(&context, source);

	// 34 entries: the general ones, the chord, its transposed pitches, the scale, ChdC, the end
	// chord, its transposed pitches and the end marks.
	std::vector<uint32> expected = {FourCC('S', 'i', 'g', 'n'), FourCC('T', 'e', 'm', 'p'),
		FourCC('P', 'o', 's', 'i'), FourCC('L', 'e', 'n', 'g'), FourCC('C', 'h', 'd', 'N'),
		FourCC('C', 'h', 'B', 'a'), FourCC('C', 'h', '0', '0'), FourCC('C', 'h', '0', '1'),
		FourCC('C', 'h', '0', '2'), FourCC('C', 't', 'B', 'a'), FourCC('C', 't', '0', '0'),
		FourCC('C', 't', '0', '1'), FourCC('C', 't', '0', '2'), FourCC('S', 'c', 'R', 't'),
		FourCC('S', 'c', 'l', 'N'), FourCC('S', 'c', '0', '0'), FourCC('S', 'c', '0', '1'),
		FourCC('S', 'c', '0', '2'), FourCC('S', 'c', '0', '3'), FourCC('S', 'c', '0', '4'),
		FourCC('S', 'c', '0', '5'), FourCC('S', 'c', '0', '6'), FourCC('C', 'h', 'd', 'C'),
		FourCC('C', 'L', 'N', 'u'), FourCC('C', 'L', 'B', 'a'), FourCC('C', 'L', '0', '0'),
		FourCC('C', 'L', '0', '1'), FourCC('C', 'L', '0', '2'), FourCC('C', 'T', 'B', 'a'),
		FourCC('C', 'T', '0', '0'), FourCC('C', 'T', '0', '1'), FourCC('C', 'T', '0', '2'),
		FourCC('L', 'E', 'n', 'd'), FourCC('V', 'E', 'n', 'd')};
	EXPECT_EQ(Tags(context), expected);
	const uint32* tags = context.fTags;
	const uint32* values = context.fValues;
	EXPECT_EQ(GetContextInt(tags, values, FourCC('S', 'i', 'g', 'n')), 3);
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 'h', 'd', 'N')), 3);
	// The expected pitches are asked of the chord itself with the same scale, so the test checks
	// that they are handed on and not how a chord voices them.
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 'h', '0', '0')), chord.GetPitch(0, &scale));
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 'h', '0', '2')), chord.GetPitch(2, &scale));
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 'h', 'B', 'a')), chord.GetBassPitch(&scale));
	// Without a placement the transposed pitches are the plain ones.
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 't', '0', '1')),
		GetContextInt(tags, values, FourCC('C', 'h', '0', '1')));
	EXPECT_EQ(GetContextInt(tags, values, FourCC('C', 'L', '0', '0')),
		endChord.GetPitch(0, &scale));
	// Intervals above the root, not pitch classes.
	for (int32 k = 0; k < 7; k++)
		EXPECT_EQ(GetContextInt(tags, values, ContextTag(FourCC('S', 'c', '0', '0'), k)),
			kMajorScale[k])
			<< k;
	// The song end isn't set yet, so its mark must be missing although line and verse end are
	// there.
	EXPECT_FALSE(HasContextTag(tags, FourCC('C', 'E', 'n', 'd')));

	// The song end counts only below a verse end, the verse end only below a line end.
	source.fLineEnd = false;
	// The verse end is still set from above. With the line end off, all three marks have to
	// vanish; turning it on again brings back the song end as well.
	source.fSongEnd = true;
	BuildGeneratorContext(&context, source);
	EXPECT_FALSE(HasContextTag(context.fTags, FourCC('L', 'E', 'n', 'd')));
	EXPECT_FALSE(HasContextTag(context.fTags, FourCC('V', 'E', 'n', 'd')));
	EXPECT_FALSE(HasContextTag(context.fTags, FourCC('C', 'E', 'n', 'd')));
	source.fLineEnd = true;
	BuildGeneratorContext(&context, source);
	EXPECT_TRUE(HasContextTag(context.fTags, FourCC('C', 'E', 'n', 'd')));
}

TEST(ApplyContextTest, TranspositionMovesOnlyTheCtEntriesAndNotOnGuitarTracks)
{
	Chord chord = MakeChord(3, kMajorTriad, 0);
	PlacedPhrase placement;
	// A transposition by 5 must show in the Ct entries, while the Ch entries keep the pitches as
	// the chord gives them.
	placement.SetTranspose(5, kTransposeNotes);

	GeneratorContextSource source;
	source.fChord = &chord;
	source.fPlacement = &placement;
	ApplyContext context;
	BuildGeneratorContext(&context, source);
	bool differs = false;
	for (int32 k = 0; k < 3; k++) {
		// Collects over the three notes, as it is enough that one of them moves; the test doesn't
		// say by how much.
		differs |=
			GetContextInt(context.fTags, context.fValues, ContextTag(FourCC('C', 'h', '0', '0'), k))
			!= GetContextInt(context.fTags, context.fValues,
				ContextTag(FourCC('C', 't', '0', '0'), k));
	}
	EXPECT_TRUE(differs);

	source.fGuitarTrack = true;
	BuildGeneratorContext(&context, source);
	// The count is taken from the context, since a guitar voicing need not have as many notes as
	// the chord. It has to be above 0, or the loop would check nothing.
	int32 count = GetContextInt(context.fTags, context.fValues, FourCC('C', 'h', 'd', 'N'));
	ASSERT_GT(count, 0);
	for (int32 k = 0; k < count; k++) {
		EXPECT_EQ(GetContextInt(context.fTags, context.fValues,
					  ContextTag(FourCC('C', 'h', '0', '0'), k)),
			GetContextInt(context.fTags, context.fValues,
				ContextTag(FourCC('C', 't', '0', '0'), k)));
	}
}

// Asks for far more entries than fit. Six entries come before the chord's pitches, so Ch00 and its
// 31 followers take the list to 38; the second list of 32, with its bass, already passes the end.
TEST(ApplyContextTest, ManyChordNotesNeverOverrunTheContext)
{
	int16 intervals[32];
	for (int32 k = 0; k < 32; k++)
		intervals[k] = (int16)(k * 2);
	Chord chord = MakeChord(32, intervals, 0);
	Chord endChord = MakeChord(32, intervals, 5);
	Scale scale("Major", 7, kMajorScale);
	GeneratorContextSource source;
	source.fChord = &chord;
	source.fEndChord = &endChord;
	source.fScale = &scale;
	source.fLineEnd = true;
	ApplyContext context;
	BuildGeneratorContext(&context, source);
	EXPECT_EQ(context.CountEntries(), kApplyContextCapacity - 1);
	EXPECT_EQ(context.fTags[kApplyContextCapacity - 1], 0u);
	// The entries that fit come in their order; what comes later is dropped.
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('C', 'h', 'd', 'N')), 32);
	// Index 31 gives the last character 'O', which is 0x30 + 31 = 0x4F.
	EXPECT_TRUE(HasContextTag(context.fTags, ContextTag(FourCC('C', 'h', '0', '0'), 31)));
	EXPECT_FALSE(HasContextTag(context.fTags, FourCC('L', 'E', 'n', 'd')));
}

TEST(ApplyContextTest, CompareInt16KeysSortsSignedKeys)
{
	int16 keys[] = {5, -3, 0, 127, -128};
	// Comparing the keys as unsigned would put -128 and -3 behind 127.
	qsort(keys, 5, sizeof(int16), CompareInt16Keys);
	EXPECT_EQ(std::vector<int16>(keys, keys + 5), (std::vector<int16>{-128, -3, 0, 5, 127}));
}

// A guitar voicing can hold more notes than the chord it voices: the context lists them all.
TEST(ApplyContextTest, GuitarVoicingNotesAllEnterTheContext)
{
	// This database is taken from the build folder, not from the source tree like the shipped
	// files.
	std::string path = std::string(MELVANTA_BUILD_DIR) + "/data/DB/GuitarChords.mvDAT";
	GuitarChordDB database(path.c_str());
	ASSERT_EQ(database.InitCheck(), 0);
	// Puts the global back when the test ends, also when an ASSERT leaves it early. It is declared
	// after the database and so destroyed before it, and the global never points to a dead object.
	struct Installed {
		explicit Installed(GuitarChordDB* database) { gGuitarChordDB = database; }
		~Installed() { gGuitarChordDB = nullptr; }
	} installed(&database);

	// G major: three chord notes, played on all six strings.
	Chord chord = MakeChord(3, kMajorTriad, 7);
	Chord voiced(chord);
	// Voices the chord here as well, to have pitches to compare with. The copy keeps the original
	// at three notes, which is what the builder is given.
	ASSERT_EQ(chord.LookUpGuitarChord(nullptr, &voiced), P_OK);
	ASSERT_EQ(voiced.GetNoteCount(), 6);

	PlacedPhrase placement;
	// The transposition is there to be ignored: on a guitar track the Ct entries must equal the Ch
	// entries in spite of it.
	placement.SetTranspose(5, kTransposeNotes);
	GeneratorContextSource source;
	source.fChord = &chord;
	source.fGuitarTrack = true;
	source.fPlacement = &placement;
	ApplyContext context;
	BuildGeneratorContext(&context, source);

	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, FourCC('C', 'h', 'd', 'N')), 6);
	for (int32 k = 0; k < 6; k++) {
		ASSERT_TRUE(HasContextTag(context.fTags, ContextTag(FourCC('C', 'h', '0', '0'), k))) << k;
		int32 pitch = GetContextInt(context.fTags, context.fValues,
			ContextTag(FourCC('C', 'h', '0', '0'), k));
		EXPECT_EQ(pitch, voiced.GetPitch(k, nullptr)) << k;
		EXPECT_EQ(GetContextInt(context.fTags, context.fValues,
					  ContextTag(FourCC('C', 't', '0', '0'), k)),
			pitch);
	}
	// Six notes take the indices 0 to 5, so a tag with index 6 would mean the builder read past
	// the voicing.
	EXPECT_FALSE(HasContextTag(context.fTags, ContextTag(FourCC('C', 'h', '0', '0'), 6)));
}
