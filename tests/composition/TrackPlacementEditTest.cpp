// Reshaping placements: split and glue, anchoring to lines across structure edits, relative
// notes, and the range edits under the track lock.
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"

#include "PlacementTestSupport.h"

using namespace placementtest;

namespace {

// One line of four bars (fragments A..D) at 0.
class LineTest : public testing::Test {
protected:
	// Each inner list passed to AddVerse is one line and each number in it the length of a bar, so
	// A to D start at 0, 1024, 2048 and 3072 and the song ends at 4096.
	void SetUp() override
	{
		verse = AddVerse(document.structure.RootUnit(), "Verse1", {{1024, 1024, 1024, 1024}});
		document.structure.UpdateStructure();
		track = document.AddTrack();
	}

	FakeDocument document;
	StructureUnit* verse = nullptr;
	Track* track = nullptr;
};

// Writes each note as start+length in the order the phrase holds them, with starts counted from
// the phrase's own beginning; a phrase without notes gives an empty string.
std::string Starts(const Phrase* phrase)
{
	std::string text;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		if (i > 0)
			text += " ";
		text += std::to_string(phrase->GetEvent(i)->fStart) + "+"
			+ std::to_string(phrase->GetEvent(i)->fLength);
	}
	return text;
}

}  // namespace

TEST_F(LineTest, SplittingCutsTheNotesAtTheTick)
{
	PlacedPhrase* placement = MakePlacement("Riff", 1024, {{0, 128}, {200, 100}, {512, 256}});
	ASSERT_NE(0, track->AddPhrase(placement, 1024));

	// A split has to fall strictly inside the placement: 1024 is its start and 2048 its end, so
	// both calls return null and change nothing.
	EXPECT_EQ(nullptr, track->SplitPhrase(placement, 1024));
	EXPECT_EQ(nullptr, track->SplitPhrase(placement, 2048));
	EXPECT_EQ(1, track->CountPhrases());

	// The tick is a song position, 256 ticks into the phrase. The note 200+100 crosses it and
	// keeps only 56 ticks, its tail being dropped, while the note at 512 moves to 512 - 256 = 256
	// in the second phrase.
	PlacedPhrase* second = track->SplitPhrase(placement, 1024 + 256);
	ASSERT_NE(nullptr, second);
	EXPECT_EQ(256, placement->GetLength());
	EXPECT_EQ(768, second->GetLength());
	// The shortening goes into the length itself and not into a custom length laid over it.
	EXPECT_EQ(0, placement->GetCustomLength());
	EXPECT_EQ(1280, second->GetPosition());
	EXPECT_EQ("0+128 200+56", Starts(placement->GetPhrase()));
	EXPECT_EQ("256+256", Starts(second->GetPhrase()));
	EXPECT_EQ("1024 1280", Positions(track));

	// The result counts the splits made: nothing lies at 3000, while 1536 falls inside the second
	// half, which runs from 1280 to 2048.
	EXPECT_EQ(0, track->SplitPhrasesAt(3000));
	EXPECT_EQ(1, track->SplitPhrasesAt(1536));
	EXPECT_EQ("1024 1280 1536", Positions(track));
}

TEST_F(LineTest, GluingJoinsNotesIntoOnePlacement)
{
	PlacedPhrase* first = MakePlacement("A", 512, {{0, 128}});
	PlacedPhrase* second = MakePlacement("B", 512, {{256, 128}});
	ASSERT_NE(0, track->AddPhrase(first, 1024));
	ASSERT_NE(0, track->AddPhrase(second, 2048));

	// A list with a single placement leaves the track as it is.
	PList one;
	one.AddItem(first);
	track->GluePhrases(&one);
	EXPECT_EQ(2, track->CountPhrases());

	// The list names the later placement first, yet the result starts at the earlier one, so the
	// order of the list does not matter.
	PList both;
	both.AddItem(second);
	both.AddItem(first);
	track->GluePhrases(&both);
	ASSERT_EQ(1, track->CountPhrases());
	PlacedPhrase* glued = track->PhraseAt(0);
	EXPECT_STREQ("Glued", glued->GetPhrase()->Name());
	// The glued placement runs from 1024 to the end of B at 2048 + 512 = 2560, keeping the gap
	// between the two. B's note lands at 2048 + 256 - 1024 = 1280.
	EXPECT_EQ(1024, glued->GetPosition());
	EXPECT_EQ(1536, glued->GetLength());
	EXPECT_EQ("0+128 1280+128", Starts(glued->GetPhrase()));
}

TEST_F(LineTest, AnchoredPlacementsFollowTheirLine)
{
	StructureUnit* line = verse->ChildAt(0);
	// A second line after the first, which the edit below moves.
	StructureUnit* secondLine = AddUnit(verse, "Line2");
	AddUnit(secondLine, "A", 2048);
	document.structure.InvalidateStructure();
	document.structure.UpdateStructure();
	ASSERT_EQ(4096, secondLine->fStart);

	// Measured from the line's start at 4096, the three begin at offsets 256, 1536 and 1792.
	PlacedPhrase* inside = Place(track, "In", 512, 4096 + 256);
	PlacedPhrase* crossing = Place(track, "Cross", 1024, 4096 + 1536);
	PlacedPhrase* beyond = Place(track, "Beyond", 256, 4096 + 1792);
	ASSERT_EQ(3, track->CountPhrases());
	// The anchors have to be taken before the structure changes, because afterwards the old
	// distance from the line can no longer be read from the positions.
	track->AnchorPhrasesToLines();
	EXPECT_EQ(secondLine, inside->GetAnchorLine());
	EXPECT_EQ(256, inside->GetAnchorOffset());

	// The first line loses three bars; the second line is cut to one bar.
	line->ChildAt(3)->fLength = 0;
	line->ChildAt(2)->fLength = 0;
	line->ChildAt(1)->fLength = 0;
	secondLine->ChildAt(0)->fLength = 1792;
	// The lengths were written straight into the units, so the structure is invalidated first to
	// make the update work out new starts. The second line then runs from 1024 to 1024 + 1792 =
	// 2816.
	document.structure.InvalidateStructure();
	document.structure.UpdateStructure();
	ASSERT_EQ(1024, secondLine->fStart);

	track->RepositionAnchoredPhrases();
	EXPECT_EQ(1024 + 256, inside->GetPosition());
	EXPECT_EQ(1024 + 1536, crossing->GetPosition());
	// Only 1792 - 1536 = 256 ticks of the line are left after its start, so the placement is cut
	// to them.
	EXPECT_EQ(256, crossing->GetCustomLength());
	// Its offset of 1792 equals the line's new length, which already counts as outside. Only the
	// pointer is handed over here; the placement is not read again.
	EXPECT_FALSE(track->HasPhrase(beyond));
	EXPECT_EQ(2, track->CountPhrases());
}

TEST_F(LineTest, RepositioningForgetsADeletedLine)
{
	PlacedPhrase* placement = Place(track, "In", 512, 256);
	track->AnchorPhrasesToLines();
	ASSERT_NE(nullptr, placement->GetAnchorLine());
	// The second verse gives tick 256 a unit to lie in once the first is gone.
	StructureUnit* newVerse = AddVerse(document.structure.RootUnit(), "Verse2", {{1024}});
	document.structure.RemoveUnit(verse);
	document.structure.UpdateStructure();
	ASSERT_EQ(0, newVerse->fStart);

	track->RepositionAnchoredPhrases();
	EXPECT_TRUE(track->HasPhrase(placement));
	// With its line gone, the placement keeps its position and loses only the anchor.
	EXPECT_EQ(256, placement->GetPosition());
	EXPECT_EQ(nullptr, placement->GetAnchorLine());
}

TEST_F(LineTest, RangeEditsMovePlacements)
{
	Place(track, "A", 256, 0);
	Place(track, "B", 256, 1024);
	Place(track, "C", 256, 2048);
	Place(track, "D", 256, 3072);

	// The arguments are a start and a length: B lies in 1024 to 2048 and goes, while C and D move
	// 1024 ticks earlier.
	track->DeleteTimeRange(1024, 1024);
	EXPECT_EQ("0 1024 2048", Positions(track));

	// The copy of A goes right behind the range as a ghost, and what followed makes room: C moves
	// from 1024 to 2048 and D from 2048 to 3072.
	track->DuplicateRangeAsGhosts(0, 1024);
	EXPECT_EQ("0 1024g 2048 3072", Positions(track));

	// A placement exactly at the given tick moves too.
	track->ShiftPhrasesAfter(3072, 512);
	EXPECT_EQ("0 1024g 2048 3584", Positions(track));

	// Bars 0..1 and 2 trade places, passed in either order.
	track->SwapAdjacentRanges(2048, 1024, 0, 2048);
	// C goes from 2048 to 0, A from 0 to 1024 and the ghost from 1024 to 2048; D lies behind both
	// ranges and stays.
	EXPECT_EQ("0 1024 2048g 3584", Positions(track));
}

TEST_F(LineTest, ConversionToRelativeNeedsAChord)
{
	PlacedPhrase* placement = MakePlacement("Riff", 512, {{0, 128}, {256, 128}});
	ASSERT_NE(0, track->AddPhrase(placement, 0));
	placement->SetTranspose(2, kTransposeNotes);

	// The unit has no chord yet, so the call must leave both the transposition and the notes
	// alone.
	track->ConvertPhraseToRelative(kRelativeChordSemitones, placement);
	EXPECT_EQ(2, placement->GetTranspose());
	EXPECT_EQ(0u, placement->GetPhrase()->GetEvent(0)->fFlags & kEventCachedKey);

	// The chord goes on the first fragment, the one the placement at 0 lies in.
	verse->ChildAt(0)->ChildAt(0)->fChord.SetFromNoteList("Major", 0, 4, 7);
	document.structure.RootUnit()->fScale = Scale("Major", 0, nullptr);
	track->ConvertPhraseToRelative(kRelativeChordSemitones, placement);
	// A successful conversion clears the user's transposition of 2 and its mode.
	EXPECT_EQ(0, placement->GetTranspose());
	EXPECT_EQ(kTransposePhrase, placement->GetTransposeMode());
	for (int32 i = 0; i < 2; i++) {
		const PhraseEvent* event = placement->GetPhrase()->GetEvent(i);
		EXPECT_NE(0u, event->fFlags & kEventCachedKey);
		EXPECT_EQ(0u, event->fFlags & kEventAbsoluteForm);
	}
}

TEST_F(LineTest, ChordsFromAPlacementBecomeFragments)
{
	// The folder outlives the database, which may save itself when it goes.
	TempFolder folder;
	std::string path = folder / "Chords.mvCHRD";
	{
		std::ofstream out(path, std::ios::binary);
		out << "#Chord Database\r\n"
			   "name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
			   "name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n";
	}
	ChordDB database(path.c_str());
	ChordDB* saved = gChordDB;
	gChordDB = &database;
	document.structure.RootUnit()->fScale = Scale("Major", 0, nullptr);

	PlacedPhrase* placement = MakePlacement("Chords", 1024);
	// Both triads are built from steps of 4 and 3 semitones, so both should be recognized as
	// major; 65 lies 5 above 60, which gives the root 5 checked below.
	const int16 keys[2][3] = {{60, 64, 67}, {65, 69, 72}};
	for (int32 half = 0; half < 2; half++) {
		for (int16 key : keys[half]) {
			PhraseEvent event;
			event.fStart = half * 512;
			event.fLength = 512;
			event.fKey = key;
			event.fIndex = (int8)key;
			// The notes start out as absolute keys, so the last check can tell that the extraction
			// converted them.
			event.fFlags = kEventAbsoluteForm;
			event.fLevel = 0.8f;
			placement->GetPhrase()->AddEvent(event);
		}
	}
	ASSERT_NE(0, track->AddPhrase(placement, 1024));
	PlacedPhrase* later = Place(track, "Later", 256, 3072);

	track->ExtractChordsFromPhrase(kRelativeChordSemitones, placement, true, 48);
	gChordDB = saved;

	document.structure.UpdateStructure();
	StructureUnit* line = verse->ChildAt(0);
	// The two chords replace the second bar.
	ASSERT_EQ(5, line->CountChildren());
	// Four bars less the replaced one plus two chords make five children, the new ones at index 1
	// and 2.
	StructureUnit* first = line->ChildAt(1);
	StructureUnit* second = line->ChildAt(2);
	EXPECT_EQ(1024, first->fStart);
	EXPECT_EQ(512, first->fLength);
	EXPECT_STREQ("Major", first->fChord.GetName());
	EXPECT_EQ(0, first->fChord.GetRoot());
	EXPECT_EQ(1536, second->fStart);
	EXPECT_EQ(5, second->fChord.GetRoot());
	EXPECT_EQ(-1, first->fBeatsPerBar);
	// Placements stay on the line where they were; the placement became relative.
	EXPECT_EQ(1024, placement->GetPosition());
	EXPECT_EQ(3072, later->GetPosition());
	EXPECT_EQ(0u, placement->GetPhrase()->GetEvent(0)->fFlags & kEventAbsoluteForm);
}
