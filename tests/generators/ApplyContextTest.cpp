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

std::vector<uint32> Tags(const ApplyContext& context)
{
	return std::vector<uint32>(context.fTags, context.fTags + context.CountEntries());
}

Chord MakeChord(int32 count, const int16* intervals, int32 root)
{
	Chord chord;
	chord.Set("Test", count, intervals, kKeyboardChord, -1);
	chord.SetRoot(root);
	return chord;
}

const int16 kMajorTriad[] = {0, 4, 7};
const int16 kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

}  // namespace

TEST(ApplyContextTest, AccessorsReadAbsentTagsAsZero)
{
	ApplyContext context;
	EXPECT_FALSE(HasContextTag(nullptr, 'Sign'));
	EXPECT_EQ(GetContextInt(nullptr, nullptr, 'Sign'), 0);
	EXPECT_FALSE(HasContextTag(context.fTags, 'Sign'));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Sign'), 0);
	EXPECT_EQ(GetContextPointer(context.fTags, context.fValues, 'Sign'), nullptr);

	ASSERT_TRUE(context.Add('Sign', 3));
	ASSERT_TRUE(context.Add('Sign', 5));
	ASSERT_TRUE(context.Add('Temp', -7));
	// An entry after the terminator is not part of the context.
	context.fTags[4] = 'Leng';
	context.fValues[4] = 99;
	EXPECT_TRUE(HasContextTag(context.fTags, 'Sign'));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Sign'), 3);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Temp'), -7);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Leng'), 0);

	float half = 0.5f;
	uint32 bits;
	memcpy(&bits, &half, sizeof(bits));
	ASSERT_TRUE(context.Add('Flot', (int32)bits));
	EXPECT_EQ(GetContextFloat(context.fTags, context.fValues, 'Flot'), 0.5f);
	EXPECT_EQ(GetContextFloat(context.fTags, context.fValues, 'None'), 0.0f);
}

TEST(ApplyContextTest, IndexedTagsAdvanceTheLastCharacter)
{
	EXPECT_EQ(ContextTag('Ch00', 2), (uint32)'Ch02');
	EXPECT_EQ(ContextTag('Ch00', 10), (uint32)'Ch0:');
}

TEST(ApplyContextTest, WritersStopBeforeTheLastSlot)
{
	ApplyContext context;
	int32 values[80];
	for (int32 i = 0; i < 80; i++)
		values[i] = i;
	EXPECT_EQ(context.AddIndexed('Ch00', 80, values), kApplyContextCapacity - 1);
	EXPECT_EQ(context.CountEntries(), kApplyContextCapacity - 1);
	EXPECT_EQ(context.fTags[kApplyContextCapacity - 1], 0u);
	EXPECT_FALSE(context.Add('Sign', 4));
	EXPECT_FALSE(AddFollowingNote(&context, 60, 0x11, 0, 0));
	EXPECT_EQ(context.fTags[kApplyContextCapacity - 1], 0u);
	// Nothing past the terminator is needed to read the last entry.
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, ContextTag('Ch00', 62)), 62);
}

TEST(ApplyContextTest, FollowingNoteNeedsAKeyAndRoomForAllFour)
{
	ApplyContext context;
	EXPECT_FALSE(AddFollowingNote(&context, 0, 0x11, 1, 2));
	EXPECT_EQ(context.CountEntries(), 0);
	ASSERT_TRUE(AddFollowingNote(&context, 64, 0x11, 1, -2));
	EXPECT_EQ(Tags(context), (std::vector<uint32>{'Xnot', 'Xflg', 'Xidx', 'Xofs'}));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Xofs'), -2);

	ApplyContext full;
	int32 values[61] = {};
	full.AddIndexed('Sc00', 61, values);
	EXPECT_FALSE(AddFollowingNote(&full, 64, 0x11, 1, 2));
	EXPECT_EQ(full.CountEntries(), 61);
}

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
	EXPECT_EQ(Tags(context), (std::vector<uint32>{'Sign', 'Temp', 'Posi', 'Leng', 'ChdC'}));
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Sign'), 4);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Temp'), 127);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Posi'), 2048);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Leng'), 1024);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'ChdC'), 0);

	source.fTempo = 0.0f;
	source.fPosition = 3584;
	BuildGeneratorContext(&context, source);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'Temp'), 120);
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'ChdC'), 1);
}

TEST(ApplyContextTest, ChordScaleAndEndUnitEntriesInOrder)
{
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

	std::vector<uint32> expected = {'Sign', 'Temp', 'Posi', 'Leng', 'ChdN', 'ChBa', 'Ch00', 'Ch01',
		'Ch02', 'CtBa', 'Ct00', 'Ct01', 'Ct02', 'ScRt', 'SclN', 'Sc00', 'Sc01', 'Sc02', 'Sc03',
		'Sc04', 'Sc05', 'Sc06', 'ChdC', 'CLNu', 'CLBa', 'CL00', 'CL01', 'CL02', 'CTBa', 'CT00',
		'CT01', 'CT02', 'LEnd', 'VEnd'};
	EXPECT_EQ(Tags(context), expected);
	const uint32* tags = context.fTags;
	const uint32* values = context.fValues;
	EXPECT_EQ(GetContextInt(tags, values, 'Sign'), 3);
	EXPECT_EQ(GetContextInt(tags, values, 'ChdN'), 3);
	EXPECT_EQ(GetContextInt(tags, values, 'Ch00'), chord.GetPitch(0, &scale));
	EXPECT_EQ(GetContextInt(tags, values, 'Ch02'), chord.GetPitch(2, &scale));
	EXPECT_EQ(GetContextInt(tags, values, 'ChBa'), chord.GetBassPitch(&scale));
	// Without a placement the transposed pitches are the plain ones.
	EXPECT_EQ(GetContextInt(tags, values, 'Ct01'), GetContextInt(tags, values, 'Ch01'));
	EXPECT_EQ(GetContextInt(tags, values, 'CL00'), endChord.GetPitch(0, &scale));
	// Intervals above the root, not pitch classes.
	for (int32 k = 0; k < 7; k++)
		EXPECT_EQ(GetContextInt(tags, values, ContextTag('Sc00', k)), kMajorScale[k]) << k;
	EXPECT_FALSE(HasContextTag(tags, 'CEnd'));

	// The song end counts only below a verse end, the verse end only below a line end.
	source.fLineEnd = false;
	source.fSongEnd = true;
	BuildGeneratorContext(&context, source);
	EXPECT_FALSE(HasContextTag(context.fTags, 'LEnd'));
	EXPECT_FALSE(HasContextTag(context.fTags, 'VEnd'));
	EXPECT_FALSE(HasContextTag(context.fTags, 'CEnd'));
	source.fLineEnd = true;
	BuildGeneratorContext(&context, source);
	EXPECT_TRUE(HasContextTag(context.fTags, 'CEnd'));
}

TEST(ApplyContextTest, TranspositionMovesOnlyTheCtEntriesAndNotOnGuitarTracks)
{
	Chord chord = MakeChord(3, kMajorTriad, 0);
	PlacedPhrase placement;
	placement.SetTranspose(5, kTransposeNotes);

	GeneratorContextSource source;
	source.fChord = &chord;
	source.fPlacement = &placement;
	ApplyContext context;
	BuildGeneratorContext(&context, source);
	bool differs = false;
	for (int32 k = 0; k < 3; k++) {
		differs |= GetContextInt(context.fTags, context.fValues, ContextTag('Ch00', k))
			!= GetContextInt(context.fTags, context.fValues, ContextTag('Ct00', k));
	}
	EXPECT_TRUE(differs);

	source.fGuitarTrack = true;
	BuildGeneratorContext(&context, source);
	int32 count = GetContextInt(context.fTags, context.fValues, 'ChdN');
	ASSERT_GT(count, 0);
	for (int32 k = 0; k < count; k++) {
		EXPECT_EQ(GetContextInt(context.fTags, context.fValues, ContextTag('Ch00', k)),
			GetContextInt(context.fTags, context.fValues, ContextTag('Ct00', k)));
	}
}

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
	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'ChdN'), 32);
	EXPECT_TRUE(HasContextTag(context.fTags, ContextTag('Ch00', 31)));
	EXPECT_FALSE(HasContextTag(context.fTags, 'LEnd'));
}

TEST(ApplyContextTest, CompareInt16KeysSortsSignedKeys)
{
	int16 keys[] = {5, -3, 0, 127, -128};
	qsort(keys, 5, sizeof(int16), CompareInt16Keys);
	EXPECT_EQ(std::vector<int16>(keys, keys + 5), (std::vector<int16>{-128, -3, 0, 5, 127}));
}

// A guitar voicing can hold more notes than the chord it voices: the context lists them all.
TEST(ApplyContextTest, GuitarVoicingNotesAllEnterTheContext)
{
	std::string path = std::string(MELVANTA_BUILD_DIR) + "/data/DB/GuitarChords.mvDAT";
	GuitarChordDB database(path.c_str());
	ASSERT_EQ(database.InitCheck(), 0);
	struct Installed {
		explicit Installed(GuitarChordDB* database) { gGuitarChordDB = database; }
		~Installed() { gGuitarChordDB = nullptr; }
	} installed(&database);

	// G major: three chord notes, played on all six strings.
	Chord chord = MakeChord(3, kMajorTriad, 7);
	Chord voiced(chord);
	ASSERT_EQ(chord.LookUpGuitarChord(nullptr, &voiced), P_OK);
	ASSERT_EQ(voiced.GetNoteCount(), 6);

	PlacedPhrase placement;
	placement.SetTranspose(5, kTransposeNotes);
	GeneratorContextSource source;
	source.fChord = &chord;
	source.fGuitarTrack = true;
	source.fPlacement = &placement;
	ApplyContext context;
	BuildGeneratorContext(&context, source);

	EXPECT_EQ(GetContextInt(context.fTags, context.fValues, 'ChdN'), 6);
	for (int32 k = 0; k < 6; k++) {
		ASSERT_TRUE(HasContextTag(context.fTags, ContextTag('Ch00', k))) << k;
		int32 pitch = GetContextInt(context.fTags, context.fValues, ContextTag('Ch00', k));
		EXPECT_EQ(pitch, voiced.GetPitch(k, nullptr)) << k;
		EXPECT_EQ(GetContextInt(context.fTags, context.fValues, ContextTag('Ct00', k)), pitch);
	}
	EXPECT_FALSE(HasContextTag(context.fTags, ContextTag('Ch00', 6)));
}
