// Tests of the note selection criteria.
#include "generators/NoteSelection.h"

#include <vector>

#include <gtest/gtest.h>

#include "generators/RhythmEvents.h"
#include "phrases/ProgramRandom.h"

#include "NoteVariationTesting.h"

using namespace notevariationtest;

namespace {

// Builds one six-note phrase, runs note selection criteria over it and compares the chosen notes
// by their index in the phrase. Select wraps the call with a fresh list, so the returned count
// must equal the number of items in it. The cases cover phrase time against track time, the random
// kinds, an empty phrase and a list that already holds an item.
std::vector<int32> Indexes(const PList& list)
{
	std::vector<int32> indexes;
	for (int32 i = 0; i < list.CountItems(); i++)
		indexes.push_back(IndexItemAt(list, i));
	return indexes;
}

// Starts 0, 128, 260 (played 4 ticks after its grid point 256), 512, 768, 768.
void FillFixture(PlacedPhrase* placement, int32 position = 0)
{
	PhraseEvent late = Note(260, 256);
	late.fGridOffset = 4;
	FillRendered(placement, 1024,
		{Note(0, 128), Note(128, 64), late, Note(512, 64), Note(768, 256), Note(768, 32)},
		position);
}

std::vector<int32> Select(PlacedPhrase* placement, int32 kind, int32 parameter,
	bool trackMode = false)
{
	PList list;
	int32 added = SelectNotesByCriterion(placement, kind, parameter, &list, trackMode);
	EXPECT_EQ(added, list.CountItems());
	return Indexes(list);
}

}  // namespace

TEST(NoteSelectionTest, Criteria)
{
	struct Case {
		int32 fKind;
		int32 fParameter;
		std::vector<int32> fExpected;
	};
	// Negative indexes count from the end, so -1 is note 5 and -7 is out of range. Notes 4 and 5
	// share start 768 and form one event, which leaves five event positions. Times are in beats of
	// 256 ticks, and "after 2" leaves out the note at exactly 512.
	const Case cases[] = {
		{kSelectAll, 0, {0, 1, 2, 3, 4, 5}},
		{kSelectNoteAtIndex, 0, {0}},
		{kSelectNoteAtIndex, -1, {5}},
		{kSelectNoteAtIndex, 6, {}},
		{kSelectNoteAtIndex, -7, {}},
		{kSelectEventAtIndex, 3, {3}},
		{kSelectEventAtIndex, 4, {4, 5}},
		{kSelectEventAtIndex, -1, {4, 5}},
		{kSelectEventAtIndex, 5, {}},
		{kSelectBeforeTime, 1, {0, 1}},
		{kSelectAfterTime, 2, {4, 5}},
		// Played time: 260 is not on a beat, 768 is an odd beat.
		{kSelectEvenBeats, 0, {0, 3}},
		// Grid time: 260 belongs to beat 1.
		{kSelectOddBeats, 0, {2, 4, 5}},
		{kSelectShortestNote, 0, {5}},
		{kSelectLongestNote, 0, {2}},
		{kSelectAllShortestNotes, 0, {5}},
		{kSelectAllLongestNotes, 0, {2, 4}},
		{kSelectOnWholeBeats, 0, {0, 2, 3, 4, 5}},
		{kSelectBetweenBeats, 0, {1}},
		{15, 0, {}},
		{-1, 0, {}},
	};
	PlacedPhrase placement;
	FillFixture(&placement);
	for (const Case& test : cases) {
		EXPECT_EQ(Select(&placement, test.fKind, test.fParameter), test.fExpected)
			<< "kind " << test.fKind << " parameter " << test.fParameter;
	}
}

TEST(NoteSelectionTest, TrackModeMeasuresBeatsOnTheTrack)
{
	PlacedPhrase placement;
	// Moving the placement by one beat swaps the parity: note 3 is on beat 2 of the phrase but on
	// beat 3 of the track. Note 2 drops out of both kinds, as its grid time 512 is an even beat
	// and its played time 516 is on no beat.
	FillFixture(&placement, 256);
	// Track times 256, 384, 516 (grid 512), 768, 1024, 1024.
	EXPECT_EQ(Select(&placement, kSelectEvenBeats, 0, true), (std::vector<int32>{4, 5}));
	EXPECT_EQ(Select(&placement, kSelectOddBeats, 0, true), (std::vector<int32>{0, 3}));
	EXPECT_EQ(Select(&placement, kSelectEvenBeats, 0, false), (std::vector<int32>{0, 3}));
	// Times in beats stay phrase times.
	EXPECT_EQ(Select(&placement, kSelectBeforeTime, 1, true), (std::vector<int32>{0, 1}));
}

TEST(NoteSelectionTest, RandomKindsDrawOnceFromTheRunningGenerator)
{
	PlacedPhrase placement;
	FillFixture(&placement);
	const uint32 seeds[] = {1, 0x12345, 0xDEADBEEF, 77};
	for (uint32 seed : seeds) {
		SetRandomSeed(seed);
		// Predicts the draw that the selection will make from the same seed. The state saved after
		// this one call shows later that the selection drew exactly once.
		float fraction = (float)(Random() & 0x7FFF) / 32767.0f;
		uint32 after = GetRandomSeed();

		SetRandomSeed(seed);
		EXPECT_EQ(Select(&placement, kSelectRandomNote, 0),
			(std::vector<int32>{ScaleIndex(6, fraction)}));
		EXPECT_EQ(GetRandomSeed(), after);

		// Five grid positions: 0, 128, 256, 512 and 768 (two notes).
		SetRandomSeed(seed);
		std::vector<int32> chosen = Select(&placement, kSelectRandomTime, 0);
		EXPECT_EQ(GetRandomSeed(), after);
		int32 position = ScaleIndex(5, fraction);
		EXPECT_EQ(chosen.size(), position == 4 ? 2u : 1u);
		ASSERT_FALSE(chosen.empty());
		// Positions 0 to 4 match the index of the first note at each, so position 4 gives notes 4
		// and 5.
		EXPECT_EQ(chosen[0], position);
	}
}

TEST(NoteSelectionTest, EmptyPhraseYieldsNothingAndDrawsNothing)
{
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {});
	SetRandomSeed(99);
	for (int32 kind = -1; kind <= 15; kind++)
		EXPECT_TRUE(Select(&placement, kind, -1).empty()) << kind;
	EXPECT_EQ(GetRandomSeed(), 99u);
}

TEST(NoteSelectionTest, AppendsToWhatTheListHolds)
{
	PlacedPhrase placement;
	FillFixture(&placement);
	PList list;
	AddIndexItem(&list, 42);
	// The returned count covers just the two notes added, not the 42 already there.
	EXPECT_EQ(SelectNotesByCriterion(&placement, kSelectAllLongestNotes, 0, &list, false), 2);
	EXPECT_EQ(Indexes(list), (std::vector<int32>{42, 2, 4}));
}
