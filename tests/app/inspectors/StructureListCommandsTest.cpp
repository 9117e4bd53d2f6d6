// The structure inspector's drops and row commands, and the timeline's structure commands.
#include "app/edits/StructureListCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edits/TimelineCommands.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "phrases/PhraseTestSupport.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;
using commandtest::kBeat;

std::vector<int32> Positions(const Track* track)
{
	std::vector<int32> positions;
	for (int32 i = 0; i < track->CountPhrases(); i++)
		positions.push_back(track->PhraseAt(i)->GetPosition());
	return positions;
}

const Scale* StoredScale(const char* name)
{
	for (int32 i = 0; i < gScaleDB->CountScales(); i++) {
		if (strcmp(gScaleDB->ScaleAt(i)->GetName(), name) == 0)
			return gScaleDB->ScaleAt(i);
	}
	ADD_FAILURE() << name;
	return nullptr;
}

class StructureListCommandsTest : public commandtest::CommandTest {
protected:
	// Two verses of two lines of one 4-bar section each: 8 bars a verse.
	void BuildTwoVerses()
	{
		fVerse1 = AddVerse("Verse1", {{4 * kBar}, {4 * kBar}});
		fVerse2 = AddVerse("Verse2", {{4 * kBar}, {4 * kBar}});
		fTrack = AddTrack();
		for (int32 bar : {0, 4, 8, 12})
			Place(fTrack, bar * kBar, kBar);
	}

	StructureUnit* fVerse1 = nullptr;
	StructureUnit* fVerse2 = nullptr;
	Track* fTrack = nullptr;
};

TEST_F(StructureListCommandsTest, ScaleDropKeepsAKeyAndActsOnWhatAReferenceRepeats)
{
	BuildTwoVerses();
	const Scale* minor = StoredScale("Minor");
	{
		PAutoLocker render(Song()->RenderLocker());
		Scale major;
		ASSERT_EQ(gScaleDB->GetScaleByName("Major", &major), P_OK);
		major.SetRoot(2);
		fVerse1->fScale = major;
	}
	ASSERT_TRUE(DropScaleOnUnit(fVerse1, minor));
	EXPECT_STREQ(fVerse1->fScale.GetName(), "Minor");
	EXPECT_EQ(fVerse1->fScale.GetRoot(), 2);
	EXPECT_EQ(LastVersion(), "Scale changed to D Minor @0.00");

	// Without a valid scale the verse takes the dropped one's root too.
	ASSERT_TRUE(DropScaleOnUnit(fVerse2, minor));
	EXPECT_EQ(fVerse2->fScale.GetRoot(), minor->GetRoot());

	// A line that repeats another passes the drop on to it.
	StructureUnit* repeat = fVerse2->ChildAt(1);
	{
		PAutoLocker render(Song()->RenderLocker());
		repeat->SetName("./Line1");
	}
	ASSERT_EQ(repeat->Resolve(), fVerse2->ChildAt(0));
	const Scale* dorian = StoredScale("Dorian");
	ASSERT_TRUE(DropScaleOnUnit(repeat, dorian));
	EXPECT_STREQ(fVerse2->ChildAt(0)->fScale.GetName(), "Dorian");

	// A scale that is not the database's is not taken.
	Scale forged = *minor;
	EXPECT_FALSE(DropScaleOnUnit(fVerse1, &forged));
}

TEST_F(StructureListCommandsTest, ProgressionDropOnTheCompositionReachesEveryVerse)
{
	ChordProgression* progression = gChordProgressionDB->ProgressionAt(0);
	ASSERT_NE(progression, nullptr);
	// Without verses only the structure is invalidated and the step recorded.
	ASSERT_TRUE(DropProgressionOnUnit(Root(), progression));
	EXPECT_EQ(LastVersion(),
		std::string("Progression '") + progression->GetName() + "' assigned to composition");

	BuildTwoVerses();
	ASSERT_TRUE(DropProgressionOnUnit(Root(), progression));
	Relayout();
	for (StructureUnit* verse : {fVerse1, fVerse2}) {
		int32 chords = 0;
		for (int32 i = 0; i < verse->CountChildren(); i++)
			chords += verse->ChildAt(i)->CountChildren();
		EXPECT_GE(chords, progression->CountChords()) << verse->Name();
	}
	ChordProgression copy(*progression);
	EXPECT_FALSE(DropProgressionOnUnit(fVerse1, &copy));
}

TEST_F(StructureListCommandsTest, PhraseDropFillsTheSelectedTrackOverTheUnit)
{
	BuildTwoVerses();
	const Phrase* phrase = gPhraseDB->PhraseAt(0);
	ASSERT_NE(phrase, nullptr);
	EXPECT_EQ(FillUnitWithPhrase(fVerse2, phrase, -1), kUnitFillNoTrack);
	EXPECT_TRUE(Versions().empty());

	Track* audio = nullptr;
	{
		PAutoLocker render(Song()->RenderLocker());
		audio = Song()->AddAudioTrack();
	}
	EXPECT_EQ(FillUnitWithPhrase(fVerse2, phrase, audio->ID()), kUnitFillAudioTrack);
	EXPECT_EQ(audio->CountPhrases(), 0);

	Track* empty = AddTrack();
	ASSERT_EQ(FillUnitWithPhrase(Root(), phrase, empty->ID()), kUnitFilled);
	ASSERT_GT(empty->CountPhrases(), 0);
	EXPECT_EQ(empty->PhraseAt(0)->GetPosition(), 0);
	EXPECT_LT(empty->PhraseAt(empty->CountPhrases() - 1)->GetPosition(), 16 * kBar);
	EXPECT_EQ(LastText(),
		std::string("Composition filled with phrase '") + phrase->Name() + "' in '"
			+ empty->DisplayName() + "'");
	EXPECT_EQ(FillUnitWithPhrase(fVerse1->ChildAt(0)->ChildAt(0), phrase, empty->ID()),
		kUnitFillNotFilled);
}

TEST_F(StructureListCommandsTest, AddingAVerseMovesThePhrasesWithTheStructure)
{
	BuildTwoVerses();
	// After: the phrases from bar 9 on move 8 bars later.
	StructureUnit* added = AddUnitBeside(fVerse1, true);
	ASSERT_NE(added, nullptr);
	EXPECT_STREQ(added->Name(), "New Verse");
	EXPECT_EQ(Root()->IndexOfChild(added), 1);
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{0, 4 * kBar, 16 * kBar, 20 * kBar}));
	EXPECT_EQ(LastVersion(), "Verse/Line added");

	// Before: the verse keeps its content, the phrases from its start on move.
	ASSERT_NE(AddUnitBeside(fVerse1, false), nullptr);
	EXPECT_EQ(Root()->IndexOfChild(fVerse1), 1);
	EXPECT_EQ(fVerse1->fStart, 8 * kBar);
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{8 * kBar, 12 * kBar, 24 * kBar, 28 * kBar}));
	EXPECT_EQ(Root()->fLength, 32 * kBar);
}

TEST_F(StructureListCommandsTest, DeletingALineTakesItsPhrasesAndClosesTheGap)
{
	BuildTwoVerses();
	ASSERT_TRUE(DeleteUnit(fVerse1->ChildAt(1)));
	EXPECT_EQ(fVerse1->CountChildren(), 1);
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{0, 4 * kBar, 8 * kBar}));
	EXPECT_EQ(Root()->fLength, 12 * kBar);
	EXPECT_EQ(LastVersion(), "Verse/Line removed");
	// A unit already gone is left alone; the step is still recorded.
	StructureUnit stray;
	EXPECT_TRUE(DeleteUnit(&stray));
	EXPECT_EQ(Versions().size(), 2u);
}

TEST_F(StructureListCommandsTest, InsertingBeatsLengthensTheUnitAtTheCursor)
{
	AddVerse("Verse1", {{kBar, kBar}});
	StructureUnit* line = Root()->ChildAt(0)->ChildAt(0);
	Track* track = AddTrack();
	Place(track, kBar, kBeat);
	int32 cursor = -1;

	// At the start of the second section the first one grows.
	ASSERT_TRUE(InsertBeatsAt(kInsertOneBeat, kBar, 0, &cursor));
	EXPECT_EQ(line->ChildAt(0)->fLength, kBar + kBeat);
	EXPECT_EQ(line->ChildAt(1)->fLength, kBar);
	EXPECT_EQ(Positions(track), (std::vector<int32>{kBar + kBeat}));
	EXPECT_EQ(cursor, kBar + kBeat);
	EXPECT_EQ(LastVersion(), "One beat added to timeline");

	// At 0 the first section grows; after the end, the last one.
	ASSERT_TRUE(InsertBeatsAt(kInsertOneBeat, 0, 0, &cursor));
	EXPECT_EQ(line->ChildAt(0)->fLength, kBar + 2 * kBeat);
	const int32 end = Root()->fLength;
	ASSERT_TRUE(InsertBeatsAt(kInsertOneBeat, end + 5 * kBar, 0, &cursor));
	EXPECT_EQ(line->ChildAt(1)->fLength, kBar + kBeat);
	EXPECT_EQ(cursor, end + kBeat);

	// 'Insert' takes the cursor as it is: after the end nothing covers it.
	const size_t versions = Versions().size();
	EXPECT_FALSE(InsertBeatsAt(kInsertBeats, Root()->fLength + kBar, 4, &cursor));
	EXPECT_EQ(Versions().size(), versions);
	ASSERT_TRUE(InsertBeatsAt(kInsertBeats, 0, 1000, &cursor));
	EXPECT_EQ(line->ChildAt(0)->fLength, kBar + 2 * kBeat + 256000);
	EXPECT_EQ(LastVersion(), "1000 beats added to timeline");
	EXPECT_FALSE(InsertBeatsAt(kInsertBeats, 0, 1001, &cursor));

	// A measure of a section in 3/4 is three beats.
	{
		PAutoLocker render(Song()->RenderLocker());
		line->fBeatsPerBar = 3;
	}
	const int32 before = line->ChildAt(1)->fLength;
	ASSERT_TRUE(InsertBeatsAt(kInsertMeasure, line->ChildAt(1)->fStart + kBeat, 0, &cursor));
	EXPECT_EQ(line->ChildAt(1)->fLength, before + 768);
	EXPECT_EQ(LastVersion(), "One measure (3 beats) added to timeline");
}

TEST_F(StructureListCommandsTest, RemovingTheRegionCutsPhrasesAndShortensTheSong)
{
	AddVerse("Verse1", {{kBar, kBar, kBar}});
	Track* track = AddTrack();
	Place(track, 0, 3 * kBar, {{0, kBeat, 60}, {kBar + kBeat, kBeat, 62}, {2 * kBar, kBeat, 64}});
	int32 songEnd = 0;
	ASSERT_TRUE(RemoveTimelineRegion(kBar, 2 * kBar, &songEnd));
	EXPECT_EQ(Root()->fLength, 2 * kBar);
	EXPECT_EQ(songEnd, Song()->SongEnd());
	// The halves before and after the region stay, joined at the region's start.
	EXPECT_EQ(Positions(track), (std::vector<int32>{0, kBar}));
	EXPECT_EQ(LastVersion(), "Timeline range removed (destructive)");

	ASSERT_TRUE(DividePhrasesAt(kBeat));
	EXPECT_EQ(Positions(track), (std::vector<int32>{0, kBeat, kBar}));
	EXPECT_EQ(LastVersion(), "Phrase(s) divided");
	ASSERT_TRUE(DividePhrasesAtRegion(kBar + kBeat, kBar + 2 * kBeat));
	EXPECT_EQ(Positions(track).size(), 5u);
	EXPECT_EQ(LastVersion(), "Phrase(s) divided at timeline range");
}

}  // namespace
