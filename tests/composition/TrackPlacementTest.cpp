// Putting placements on a track and taking them off: repeat copies, ghosts, ranges, fills,
// repeat-copy upkeep and validation.
#include <cstring>

#include <gtest/gtest.h>

#include "composition/PlacementReport.h"
#include "phrases/Modificator.h"

#include "PlacementTestSupport.h"

using namespace placementtest;

namespace {

// Verse1 (two fragments of a bar) at 0, two repetitions of it at 2048 and 4096, and Verse2 (one
// bar) at 6144; the song ends at 7168.
class RepeatedVerseTest : public testing::Test {
protected:
	void SetUp() override
	{
		StructureUnit* root = document.structure.RootUnit();
		verse1 = AddVerse(root, "Verse1", {{1024, 1024}});
		AddVerse(root, "Verse2", {{1024}});
		// Each repetition goes in right behind the verse and not at the end of the song, which is
		// why Verse2, added earlier, ends up last.
		verse1->Duplicate();
		verse1->Duplicate();
		document.structure.UpdateStructure();
		track = document.AddTrack();
	}

	FakeDocument document;
	StructureUnit* verse1 = nullptr;
	Track* track = nullptr;
};

// Two bars in one line at 0.
class PlainSongTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The song ends at 4096; tests that need a position past its end rely on this.
		AddVerse(document.structure.RootUnit(), "Verse1", {{2048, 2048}});
		document.structure.UpdateStructure();
		track = document.AddTrack();
	}

	FakeDocument document;
	Track* track = nullptr;
};

}  // namespace

TEST_F(RepeatedVerseTest, AddingInARepeatedVersePlacesACopyInEveryRepetition)
{
	// The placement lies 1280 ticks into the verse, so its copies belong at 2048 + 1280 = 3328 and
	// 4096 + 1280 = 5376. In the text from Positions, "r" marks a repeat copy.
	PlacedPhrase* placement = MakePlacement("Riff", 512);
	Modificator variation;
	placement->AddVariation(variation, -1);
	placement->SetMark(1);
	ASSERT_NE(0, track->AddPhrase(placement, 1280));

	EXPECT_EQ("1280 3328r 5376r", Positions(track));
	EXPECT_EQ(placement, track->PhraseAt(0));
	// A copy takes over the mark but not the variation, which stays with the source alone.
	for (int32 i = 1; i < 3; i++) {
		PlacedPhrase* copy = track->PhraseAt(i);
		EXPECT_EQ(placement, copy->RepeatSource());
		EXPECT_EQ(0, copy->CountVariations());
		EXPECT_EQ(1, copy->GetMark());
		EXPECT_EQ(track, copy->GetTrack());
	}
	EXPECT_EQ(1, placement->CountVariations());
	// Every copy is dirty, and what lies before the first and after the last is not.
	EXPECT_TRUE(track->IsDirty());
	EXPECT_EQ(1280, track->DirtyFrom());
	// The dirty end is inclusive, hence the 1 taken off the end of the last copy.
	EXPECT_EQ(5376 + placement->GetEffectiveLength() - 1, track->DirtyTo());

	PList group;
	// Asked through a copy, the call still returns the source, and the list holds the source along
	// with both copies.
	EXPECT_EQ(placement, track->CollectRepeatGroup(track->PhraseAt(2), &group));
	EXPECT_EQ(3, group.CountItems());
}

TEST_F(RepeatedVerseTest, AddingInsideARepetitionPlacesIntoItsSection)
{
	// Place takes the length before the position. Tick 4352 is 256 ticks into the second
	// repetition, so the placement itself moves to 256 in the verse and a copy stands where it was
	// asked for.
	PlacedPhrase* placement = Place(track, "Riff", 256, 4096 + 256);
	ASSERT_NE(nullptr, placement);
	EXPECT_EQ(256, placement->GetPosition());
	EXPECT_EQ("256 2304r 4352r", Positions(track));
}

TEST_F(RepeatedVerseTest, AddingGivesLengthAndFindsItsUnit)
{
	// A placement without a length takes that of the unit it lands in, here the one bar of Verse2.
	PlacedPhrase* bar = Place(track, "Empty", 0, 6144);
	ASSERT_NE(nullptr, bar);
	EXPECT_EQ(1024, bar->GetLength());

	// A position before the song is pulled up to 0.
	PlacedPhrase* early = Place(track, "Early", 256, -300);
	ASSERT_NE(nullptr, early);
	EXPECT_EQ(0, early->GetPosition());

	PlacedPhrase* late = MakePlacement("Late", 256);
	// The end of the song belongs to no unit, so the addition fails with 0. The track has not
	// taken the placement, and the test still has to delete it.
	EXPECT_EQ(0, track->AddPhrase(late, 7168));
	EXPECT_FALSE(track->HasPhrase(late));
	delete late;
}

TEST_F(RepeatedVerseTest, RemovingASourceTakesItsCopies)
{
	PlacedPhrase* source = Place(track, "Riff", 512, 256);
	Place(track, "Other", 512, 6144);
	// The source, its copies at 2304 and 4352, and the other placement make four.
	ASSERT_EQ(4, track->CountPhrases());

	PlacedPhrase* copy = track->PhraseAt(1);
	ASSERT_EQ(source, copy->RepeatSource());
	// With false as the second argument the removed placement is handed back, and the caller has
	// to delete it. Taking out one copy leaves its source and the other copy in place.
	EXPECT_EQ(copy, track->RemovePhrase(copy, false, true));
	EXPECT_EQ("256 4352r 6144", Positions(track));
	delete copy;

	EXPECT_EQ(source, track->RemovePhrase(source, false, true));
	EXPECT_EQ("6144", Positions(track));
	// The source is already off the track, so this call must return null without deleting it even
	// though true is passed; the delete below depends on that.
	EXPECT_EQ(nullptr, track->RemovePhrase(source, true, true));
	delete source;
}

TEST_F(PlainSongTest, RemovingASourceWithGhostsPromotesTheFirstGhost)
{
	PlacedPhrase* source = MakePlacement("Riff", 512, {{0, 128}, {256, 128}});
	ASSERT_NE(0, track->AddPhrase(source, 0));
	PlacedPhrase* first = new PlacedPhrase(*source);
	ASSERT_TRUE(first->SetLinkedOriginal(source, kLinkGhost));
	// Emptied so that notes found in this ghost later can only have come from the source.
	first->GetPhrase()->MakeEmpty();
	ASSERT_NE(0, track->AddPhrase(first, 1024));
	PlacedPhrase* second = new PlacedPhrase(*source);
	ASSERT_TRUE(second->SetLinkedOriginal(source, kLinkGhost));
	ASSERT_NE(0, track->AddPhrase(second, 2048));
	ASSERT_EQ("0 1024g 2048g", Positions(track));

	// With true as the second argument nothing is handed back, so the source must not be used
	// after this call.
	EXPECT_EQ(nullptr, track->RemovePhrase(source, true, true));
	EXPECT_EQ("1024 2048g", Positions(track));
	// The earliest ghost stops being a link and receives the two notes, and the other ghost is
	// linked to it instead of to the removed source.
	EXPECT_EQ(nullptr, first->GetLinkedOriginal());
	EXPECT_EQ(2, first->GetPhrase()->CountEvents());
	EXPECT_EQ(first, second->GhostOriginal());
}

TEST_F(PlainSongTest, RemovingARangeKeepsWhatOnlyTouchesOrSpansIt)
{
	struct Case {
		int32 position;
		int32 length;
		bool kept;
	};
	const Case cases[] = {
		{0, 1024, true},    // spans the whole range
		{256, 256, false},  // exactly the range
		{0, 256, true},     // ends where the range starts
		{512, 256, true},   // starts where the range ends
		{128, 256, false},  // ends inside
		{384, 512, false},  // starts inside
	};
	for (const Case& entry : cases) {
		// Every case gets a track of its own, so that no placement is left over from the case
		// before.
		Track* lane = document.AddTrack();
		PlacedPhrase* placement = Place(lane, "P", entry.length, entry.position);
		// The arguments are a start and an exclusive end, not a length: a range of 512 ticks from
		// 256 would also take the placement at 512. A placement goes when it overlaps the range
		// without reaching beyond it on both sides.
		lane->RemovePhrasesInRange(256, 512);
		EXPECT_EQ(entry.kept, lane->HasPhrase(placement)) << entry.position << "+" << entry.length;
	}
}

TEST_F(RepeatedVerseTest, RemovingARangeTakesCopiesAndGhostsOfWhatGoes)
{
	PlacedPhrase* source = Place(track, "Riff", 256, 256);
	PlacedPhrase* ghost = new PlacedPhrase(*source);
	ASSERT_TRUE(ghost->SetLinkedOriginal(source, kLinkGhost));
	ASSERT_NE(0, track->AddPhrase(ghost, 6144));
	ASSERT_EQ("256 2304r 4352r 6144g", Positions(track));

	// The ghost at 6144 lies far outside the range but goes with its source. Removing the source
	// by itself would promote the ghost, as the test above shows.
	track->RemovePhrasesInRange(0, 1024);
	EXPECT_EQ("", Positions(track));
}

TEST_F(PlainSongTest, FillingSkipsPlacementsOfTheSamePhrase)
{
	std::unique_ptr<Phrase> phrase = MakePhrase("Fill", 1024);
	// This placement is made separately from the phrase used for filling, yet it counts as the
	// same phrase and its place is skipped.
	Place(track, "Fill", 1024, 1024);
	// Steps of 1024 give 0, 1024 and 2048. The last one ends at 3072, past the end of 3000, so it
	// is enough for a placement to start before the end. The final argument marks the placements
	// added, which tells them from the one already there.
	track->FillWithPhrase(phrase.get(), 0, 3000, true);
	EXPECT_EQ("0 1024 2048", Positions(track));
	EXPECT_EQ(1, track->PhraseAt(0)->GetMark());
	EXPECT_EQ(0, track->PhraseAt(1)->GetMark());
	// The result counts the marks taken away, so a second call finds none.
	EXPECT_EQ(2, track->ClearPhraseMarks());
	EXPECT_EQ(0, track->ClearPhraseMarks());

	// A range whose start equals its end adds nothing.
	track->FillWithPhrase(phrase.get(), 500, 500, false);
	EXPECT_EQ(3, track->CountPhrases());
}

TEST_F(RepeatedVerseTest, RepeatCopiesFollowANewRepetition)
{
	PlacedPhrase* source = Place(track, "Riff", 256, 512);
	ASSERT_EQ("512 2560r 4608r", Positions(track));
	// With every copy already in place the update adds no duplicates.
	track->UpdateRepeatCopies();
	EXPECT_EQ(3, track->CountPhrases());

	// A third repetition at the end of the song.
	StructureUnit* repeat = StructureUnit::CopyAsReference(verse1);
	document.structure.RootUnit()->AppendChild(repeat);
	// The structure has to be brought up to date before the copies, since a copy's position comes
	// from the start of its repetition.
	document.structure.InvalidateStructure();
	document.structure.UpdateStructure();
	ASSERT_EQ(7168, repeat->fStart);

	// The new repetition starts at 7168, so the missing copy goes to 7168 + 512 = 7680, linked to
	// the same source as the others.
	track->UpdateRepeatCopies();
	EXPECT_EQ("512 2560r 4608r 7680r", Positions(track));
	EXPECT_EQ(source, track->PhraseAt(3)->RepeatSource());
}

TEST_F(PlainSongTest, LookupsByTickAndLinkedLengths)
{
	PlacedPhrase* first = Place(track, "A", 512, 0);
	PlacedPhrase* second = Place(track, "B", 512, 1024);
	// A placement covers its start but not its end: A runs from 0 to 512, so 511 finds it and 512
	// finds nothing.
	EXPECT_EQ(first, track->PhraseAtTick(511));
	EXPECT_EQ(nullptr, track->PhraseAtTick(512));
	EXPECT_EQ(second, track->PhraseAtTick(1024));

	ASSERT_NE(nullptr, track->ScaleAt(0, false));
	// No chord has been set in this song. With true the lookup reports that as null; with false it
	// returns a default chord instead.
	EXPECT_EQ(nullptr, track->ChordAt(0, true));
	const Chord* fallback = track->ChordAt(0, false);
	ASSERT_NE(nullptr, fallback);
	EXPECT_STREQ("Major", fallback->GetName());
	// Far past the end of the song a scale still comes back, one named "None", and not a null
	// pointer.
	EXPECT_STREQ("None", track->ScaleAt(100000, false)->GetName());
}

TEST_F(PlainSongTest, GhostMovedBeforeItsSourceTakesOverTheNotes)
{
	PlacedPhrase* source = MakePlacement("Riff", 512, {{0, 128}});
	ASSERT_NE(0, track->AddPhrase(source, 1024));
	PlacedPhrase* ghost = new PlacedPhrase(*source);
	ASSERT_TRUE(ghost->SetLinkedOriginal(source, kLinkGhost));
	// Emptied so that the note counted below must have been handed over by the source.
	ghost->GetPhrase()->MakeEmpty();
	ASSERT_NE(0, track->AddPhrase(ghost, 2048));

	ghost->SetPosition(0);
	// Moving the ghost does not by itself put the track in order here; this request sorts the
	// placements and settles which of them holds the notes.
	track->RequestSortAndValidate(true);
	EXPECT_EQ(ghost, track->PhraseAt(0));
	EXPECT_EQ(nullptr, ghost->GetLinkedOriginal());
	EXPECT_EQ(1, ghost->GetPhrase()->CountEvents());
	// The link has turned round: the earliest placement of the group holds the notes, and the
	// former source at 1024 is now its ghost.
	EXPECT_EQ(ghost, source->GhostOriginal());
	EXPECT_EQ("0 1024g", Positions(track));
}

TEST_F(PlainSongTest, GhostsOfGhostsAreLinkedToTheirRoot)
{
	PlacedPhrase* source = Place(track, "Riff", 256, 0);
	PlacedPhrase* ghost = new PlacedPhrase(*source);
	ASSERT_TRUE(ghost->SetLinkedOriginal(source, kLinkGhost));
	ASSERT_NE(0, track->AddPhrase(ghost, 1024));
	PlacedPhrase* ghostOfGhost = new PlacedPhrase(*ghost);
	// The link is asked for through another ghost, but the original found afterwards is the
	// source, so ghosts do not form chains.
	ASSERT_TRUE(ghostOfGhost->SetLinkedOriginal(ghost, kLinkGhost));
	ASSERT_NE(0, track->AddPhrase(ghostOfGhost, 2048));
	EXPECT_EQ(source, ghostOfGhost->GhostOriginal());
}

TEST_F(PlainSongTest, LoneMorpherIsRemovedWithAReport)
{
	Place(track, "Before", 1024, 0);
	PlacedPhrase* morpher = MakePlacement("Morph", 512);
	morpher->GetPhrase()->AddFlags(kPhraseMorpher);
	// With nothing ending at 1536 the validation of the addition removes it.
	EXPECT_NE(0, track->AddPhrase(morpher, 1536));
	EXPECT_EQ("0", Positions(track));

	PlacedPhrase* fitting = MakePlacement("Morph", 512);
	fitting->GetPhrase()->AddFlags(kPhraseMorpher);
	// The first placement ends at exactly 1024, which gives this morpher the source it needs.
	ASSERT_NE(0, track->AddPhrase(fitting, 1024));
	EXPECT_EQ(P_OK, track->ValidatePlacements());
	EXPECT_EQ("0 1024", Positions(track));

	PlacedPhrase* second = MakePlacement("Morph", 512);
	second->GetPhrase()->AddFlags(kPhraseMorpher);
	// The first morpher runs from 1024 to 1536, so this one would follow it directly and is
	// removed, again with a result other than 0.
	EXPECT_NE(0, track->AddPhrase(second, 1536));
	EXPECT_EQ("0 1024", Positions(track));
}

TEST(PlacementReportTest, CountsAndReasons)
{
	char text[256];
	// The count chooses between "phrase was" and "phrases were", and each of the two flags adds a
	// reason line of its own.
	FormatPlacementRemovalReport(1, true, false, text, sizeof(text));
	EXPECT_STREQ("1 phrase was removed for the following reason(s):\n"
				 "- no source phrase found for Phrase Morpher\n",
		text);
	FormatPlacementRemovalReport(3, true, true, text, sizeof(text));
	EXPECT_STREQ("3 phrases were removed for the following reason(s):\n"
				 "- no source phrase found for Phrase Morpher\n"
				 "- two Phrase Morphers one after the other is not allowed\n",
		text);
	// Eight bytes hold seven characters and the terminator, so the text is cut short but still
	// ends properly.
	char small[8];
	FormatPlacementRemovalReport(2, false, true, small, sizeof(small));
	EXPECT_STREQ("2 phras", small);
}

TEST_F(PlainSongTest, PlacementsPastTheSongEndGoSilently)
{
	PlacedPhrase* placement = Place(track, "A", 256, 3000);
	// The song ends at 4096, so the placement no longer lies in any unit. Its removal is not an
	// error: the validation still returns P_OK.
	placement->SetPosition(5000);
	EXPECT_EQ(P_OK, track->ValidatePlacements());
	EXPECT_EQ(0, track->CountPhrases());
}

TEST_F(PlainSongTest, MorpherWithoutLengthFillsTheGap)
{
	Place(track, "Before", 1024, 0);
	Place(track, "After", 512, 2560);
	PlacedPhrase* morpher = MakePlacement("Morph", 0);
	morpher->GetPhrase()->AddFlags(kPhraseMorpher);
	// The tick only has to lie in the gap. The morpher is moved back to 1024, where the placement
	// before it ends, and stretched to 2560, where the next one starts: 2560 - 1024 = 1536.
	ASSERT_NE(0, track->AddPhrase(morpher, 1500));
	EXPECT_EQ(1024, morpher->GetPosition());
	EXPECT_EQ(1536, morpher->GetLength());
	EXPECT_EQ("0 1024 2560", Positions(track));

	Track* empty = document.AddTrack();
	PlacedPhrase* lone = MakePlacement("Morph", 0);
	lone->GetPhrase()->AddFlags(kPhraseMorpher);
	// Without neighbours there is no gap to take a length from, so the addition fails and the
	// placement remains the test's to delete.
	EXPECT_EQ(0, empty->AddPhrase(lone, 500));
	delete lone;
}

TEST_F(RepeatedVerseTest, ReplacingTheGroupPhraseReachesEveryLinkedCopy)
{
	PlacedPhrase* source = Place(track, "Riff", 256, 256);
	PlacedPhrase* ghost = new PlacedPhrase(*source);
	ASSERT_TRUE(ghost->SetLinkedOriginal(source, kLinkGhost));
	ASSERT_NE(0, track->AddPhrase(ghost, 6144));
	Place(track, "Other", 256, 6400);

	std::unique_ptr<Phrase> replacement = MakePhrase("New", 512, {{0, 64}});
	// The replacement is requested through the copy at 2304 but reaches the source, both copies
	// and the ghost, four in all; the unrelated placement keeps its phrase.
	EXPECT_EQ(P_OK, track->ReplaceGroupPhrase(track->PhraseAt(1), replacement.get()));
	int32 replaced = 0;
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		if (strcmp(track->PhraseAt(i)->GetPhrase()->Name(), "New") == 0)
			replaced++;
	}
	EXPECT_EQ(4, replaced);
	EXPECT_EQ(512, source->GetLength());

	track->SyncLinkedLengths(source);
	// While the source has no custom length, the sync leaves the ghost without one as well.
	EXPECT_EQ(0, ghost->GetCustomLength());
	source->SetResizeMode(kResizeScale);
	source->SetCustomLength(768);
	track->SyncLinkedLengths(source);
	// Once the source is resized, the sync carries its custom length to the ghost and to the
	// repeat copies alike.
	EXPECT_EQ(768, ghost->GetCustomLength());
	EXPECT_EQ(768, track->PhraseAt(1)->GetCustomLength());
}

namespace {

// Every link a placement on the track holds names a placement still on it.
std::string DanglingLinks(Track* track)
{
	// Collects the positions of placements whose link points off the track, so an empty string
	// means that every link is sound. The linked pointer is only looked up and not followed, as
	// its placement may be gone.
	std::string dangling;
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* link = track->PhraseAt(i)->GetLinkedOriginal();
		if (link != nullptr && !track->HasPhrase(link))
			dangling += std::to_string(track->PhraseAt(i)->GetPosition()) + " ";
	}
	return dangling;
}

// A source at 0, a repeat of it at 1024 and a repeat of that repeat at the given position.
struct RepeatChain {
	PlacedPhrase* source;
	PlacedPhrase* first;
	PlacedPhrase* second;
};

// The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a function
// with a result cannot do.
RepeatChain PlaceRepeatChain(Track* track, int32 secondPosition)
{
	RepeatChain chain;
	chain.source = MakePlacement("Riff", 512, {{0, 128}, {256, 128}});
	EXPECT_NE(0, track->AddPhrase(chain.source, 0));
	chain.first = new PlacedPhrase(*chain.source);
	EXPECT_NE(0, track->AddPhrase(chain.first, 1024));
	EXPECT_TRUE(chain.first->SetLinkedOriginal(chain.source, kLinkRepeat));
	chain.second = new PlacedPhrase(*chain.source);
	EXPECT_NE(0, track->AddPhrase(chain.second, secondPosition));
	// Linked to the first repeat and not to the source, which makes the chain two links deep.
	EXPECT_TRUE(chain.second->SetLinkedOriginal(chain.first, kLinkRepeat));
	return chain;
}

}  // namespace

TEST_F(PlainSongTest, RemovingAPlacementLeavesNoLinkToIt)
{
	{
		// A repeat that goes hands its own repeats to the placement it repeated.
		RepeatChain chain = PlaceRepeatChain(track, 2048);
		EXPECT_EQ(chain.first, track->RemovePhrase(chain.first, false, true));
		delete chain.first;
		EXPECT_EQ("", DanglingLinks(track));
		EXPECT_EQ(chain.source, chain.second->RepeatSource());
		// Removing the source also takes the second repeat, which leaves the track empty for the
		// next chain at the same positions.
		EXPECT_EQ(nullptr, track->RemovePhrase(chain.source, true, true));
		EXPECT_EQ(0, track->CountPhrases());
	}
	{
		// A source that goes takes every repeat of its group, however chained.
		RepeatChain chain = PlaceRepeatChain(track, 2048);
		EXPECT_EQ(nullptr, track->RemovePhrase(chain.source, true, true));
		EXPECT_EQ("", DanglingLinks(track));
		EXPECT_EQ(0, track->CountPhrases());
	}
	{
		// Validation removing a repeat past the song's end leaves its repeats linked soundly.
		RepeatChain chain = PlaceRepeatChain(track, 2048);
		// Past the song's end at 4096, so validation drops the middle of the chain and has to link
		// the second repeat to the source.
		chain.first->SetPosition(5000);
		EXPECT_EQ(P_OK, track->ValidatePlacements());
		EXPECT_EQ("", DanglingLinks(track));
		EXPECT_EQ(chain.source, chain.second->RepeatSource());
		EXPECT_EQ(2, track->CountPhrases());
	}
}

TEST_F(PlainSongTest, PlacementsAtOnePositionKeepTheirOrderOnTheTrack)
{
	PlacedPhrase* a = MakePlacement("A", 512, {{0, 128}});
	PlacedPhrase* b = MakePlacement("B", 512, {{0, 128}});
	// Appended against the order of their addresses, so that an address tie would swap them.
	PlacedPhrase* first = a < b ? b : a;
	PlacedPhrase* second = a < b ? a : b;
	// Neither placement is given a position, so both share one and the sort has only their order
	// on the track to go by.
	track->AppendPhrase(first);
	track->AppendPhrase(second);
	// Sorting again must not swap the equal pair either, so the order is checked after each of
	// three passes.
	for (int32 pass = 0; pass < 3; pass++) {
		track->SortPhrases();
		EXPECT_EQ(first, track->PhraseAt(0));
		EXPECT_EQ(second, track->PhraseAt(1));
	}
}
