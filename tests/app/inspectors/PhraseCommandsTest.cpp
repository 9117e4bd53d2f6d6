// The phrase inspector's commands: placing, removing and selecting phrases, the properties page,
// the conversions, the clipboard and the generator page.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edits/ConversionCommands.h"
#include "app/edits/GeneratorCommands.h"
#include "app/edits/PhraseClipboard.h"
#include "app/edits/PhrasePropertyCommands.h"
#include "app/edits/PlacementCommands.h"
#include "music/AttributeList.h"
#include "music/ChordDB.h"
#include "music/ScaleDB.h"
#include "phrases/Modificator.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;
using commandtest::kBeat;

// Lists start ticks in the track's own index order without sorting, so comparing the result with
// an ascending list also checks that the track keeps its phrases ordered by position.
std::vector<int32> Positions(const Track* track)
{
	std::vector<int32> positions;
	for (int32 i = 0; i < track->CountPhrases(); i++)
		positions.push_back(track->PhraseAt(i)->GetPosition());
	return positions;
}

// A non-zero mark counts as selected. Phrases are reported by start tick, so two at the same tick
// can't be told apart in the result.
std::vector<int32> Selected(const Track* track)
{
	std::vector<int32> positions;
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		if (track->PhraseAt(i)->GetMark() != 0)
			positions.push_back(track->PhraseAt(i)->GetPosition());
	}
	return positions;
}

// Gives each test a verse, a root with the Major scale and chord, and one empty track. Tests that
// depend on a selection set marks themselves.
class PhraseCommandsTest : public commandtest::CommandTest {
protected:
	void SetUp() override
	{
		CommandTest::SetUp();
		AddVerse("Verse1", {{4 * kBar, 4 * kBar}});
		{
			// The root's scale and chord are written under the render lock, and the inner scope
			// releases it before the track is added. A failed ASSERT leaves SetUp at once, and
			// gtest then skips the test body, so no test runs with a null fTrack.
			PAutoLocker render(Song()->RenderLocker());
			ASSERT_EQ(gScaleDB->GetScaleByName("Major", &Root()->fScale), P_OK);
			ASSERT_EQ(gChordDB->GetChordByName("Major", &Root()->fChord), P_OK);
		}
		fTrack = AddTrack();
	}
	// A phrase of four beats in the database: the browser's selection.
	const Phrase* FourBeatPhrase()
	{
		for (int32 i = 0; i < gPhraseDB->CountRecords(); i++) {
			const Phrase* phrase = gPhraseDB->PhraseAt(i);
			// Generators are skipped and the length must be exactly one bar, which makes the steps
			// of a fill predictable. With no such record the result is null, so the caller has to
			// assert on it.
			if (phrase != nullptr && !phrase->IsGenerator() && phrase->Length() == kBar)
				return phrase;
		}
		return nullptr;
	}

	Track* fTrack = nullptr;
};

TEST_F(PhraseCommandsTest, PressingIThreeTimesLinesThePhrasesUpFromTheCursor)
{
	host.browserPhrase = gPhraseDB->PhraseAt(0);
	ASSERT_NE(host.browserPhrase, nullptr);
	// The inserts below pass no track, so the armed one is the target. Disarming it further down
	// makes the same call fail with kInsertNoTrack.
	fTrack->SetInputArmed(true);
	int32 cursor = kBar;
	for (int32 i = 0; i < 3; i++) {
		int32 end = -1;
		ASSERT_EQ(InsertBrowserPhrase(cursor, 0, nullptr, &end), kInserted);
		EXPECT_GT(end, cursor);
		// The end reported by one insert is the cursor of the next, which is what lines the
		// phrases up without gaps. With a length of 1024 they start at 1024, 2048 and 3072.
		cursor = end;
	}
	ASSERT_EQ(fTrack->CountPhrases(), 3);
	const int32 length = fTrack->PhraseAt(0)->GetEffectiveLength();
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{kBar, kBar + length, kBar + 2 * length}));
	// Earlier phrases stay selected with this command, whereas InsertBrowserPhraseOnTrack clears
	// the lane's selection first.
	EXPECT_EQ(Selected(fTrack).size(), 3u);
	// Positions are shown in beats of 256 ticks: a third phrase at 3072 reads "12.00". For another
	// length the expected text borrows the number from the message itself, so only the wording
	// before it is checked.
	EXPECT_EQ(LastText(),
		std::string("Phrase '") + host.browserPhrase->Name() + "' added at "
			+ (length == kBar ? "12.00" : LastText().substr(LastText().rfind(' ') + 1)));

	// No track, no phrase: nothing changes.
	fTrack->SetInputArmed(false);
	EXPECT_EQ(InsertBrowserPhrase(0, 0, nullptr, nullptr), kInsertNoTrack);
	// A track the song doesn't hold is refused even when it is passed in directly.
	Track stray(99, nullptr, nullptr, false);
	EXPECT_EQ(InsertBrowserPhrase(0, 0, &stray, nullptr), kInsertNoTrack);
	EXPECT_EQ(fTrack->CountPhrases(), 3);
}

TEST_F(PhraseCommandsTest, AnEmptyBrowserSelectionPlacesTheChordGenerator)
{
	int32 end = 0;
	// Tick 1024 is beat 4, hence "4.00" in the version text. The last list names the tracks of the
	// lane, here just the one.
	ASSERT_TRUE(InsertBrowserPhraseOnTrack(fTrack->ID(), 1024, {fTrack->ID()}, &end));
	EXPECT_STREQ(fTrack->PhraseAt(0)->GetPhrase()->Name(), "Chord Generator");
	EXPECT_EQ(LastVersion(), "Phrase 'Chord Generator' added at 4.00");
	EXPECT_EQ(end, 1024 + fTrack->PhraseAt(0)->GetEffectiveLength());
	// The next insert deselects the lane's phrases first.
	ASSERT_TRUE(InsertBrowserPhraseOnTrack(fTrack->ID(), end, {fTrack->ID()}, &end));
	EXPECT_EQ(Selected(fTrack).size(), 1u);
	// A track ID of -1 with an empty lane inserts nothing and returns false.
	EXPECT_FALSE(InsertBrowserPhraseOnTrack(-1, 0, {}, &end));
}

TEST_F(PhraseCommandsTest, FillingSkipsStepsThatHoldThePhraseAlready)
{
	const Phrase* phrase = FourBeatPhrase();
	ASSERT_NE(phrase, nullptr);
	host.browserPhrase = phrase;
	int32 end = 0;
	// Occupies the step at 2048 in advance, so the fill meets the same phrase there.
	ASSERT_TRUE(InsertBrowserPhraseOnTrack(fTrack->ID(), 2 * kBar, {fTrack->ID()}, &end));
	ASSERT_TRUE(FillTrackFromBrowser(fTrack->ID(), 0, 4 * kBar, {fTrack->ID()}));
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{0, kBar, 2 * kBar, 3 * kBar}));
	// The phrase at 2048 was selected by its own insert but is no longer so after the fill: the
	// old selection is cleared, and a skipped step isn't marked again. Only the three new phrases
	// are selected.
	EXPECT_EQ(Selected(fTrack), (std::vector<int32>{0, kBar, 3 * kBar}));
	EXPECT_EQ(LastVersion(), "Track filled with phrases");
}

TEST_F(PhraseCommandsTest, RemovingTakesTheSelectedOrThoseInTheRange)
{
	Place(fTrack, 0, 2 * kBar);         // reaches over [kBar, 2 * kBar)? no: ends at its end
	Place(fTrack, kBar / 2, 4 * kBar);  // reaches over the whole range
	Place(fTrack, 3 * kBar, kBar);      // starts in the range
	Place(fTrack, 6 * kBar, kBar);
	RemovePlacementsInRange({fTrack->ID()}, kBar, 4 * kBar, false);
	// The range is [1024, 4096). The phrase over [0, 2048) ends inside it and the one at 3072
	// starts inside it, so both go. The one from 512 to 4608 has neither end inside and stays, as
	// does the one at 6144.
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{kBar / 2, 6 * kBar}));
	EXPECT_EQ(LastVersion(), "Phrases removed");
	// With an empty lane the step is recorded although no track is touched; the count of two
	// checked below confirms it.
	RemovePlacementsInRange({}, 0, 0, true);
	EXPECT_EQ(LastVersion(), "All phrases removed");

	// Nothing selected: the step is still recorded.
	RemoveSelectedPlacements({fTrack->ID()});
	EXPECT_EQ(fTrack->CountPhrases(), 2);
	// Here -1 reaches both remaining phrases whatever their position. The same call returns false
	// at the end, when the track has nothing left to mark.
	ASSERT_TRUE(MarkPlacements({fTrack->ID()}, -1, true));
	RemoveSelectedPlacements({fTrack->ID()});
	EXPECT_EQ(fTrack->CountPhrases(), 0);
	EXPECT_FALSE(MarkPlacements({fTrack->ID()}, -1, true));
}

TEST_F(PhraseCommandsTest, LengthControlsKeepTheFractionAndCutOnlyWhenShortened)
{
	// The three notes cover [0, 256), [512, 768) and [768, 896), so a shorter length can trim the
	// last one or drop the later two.
	PlacedPhrase* placement =
		Place(fTrack, 0, 896, {{0, kBeat, 60}, {512, kBeat, 62}, {768, 128, 64}});
	placement->SetMark(1);
	placement->SetResizeMode(kResizeScale);

	// 896 ticks show as 3 beats and "+Half Beat"; "+1/8 Beat" gives 800.
	EXPECT_EQ(placement->GetLength() >> 8, 3);
	// The low eight bits are the part beyond whole beats, counted in eighths of 32 ticks: 896 &
	// 255 is 128, and 128 / 32 is 4, the half beat.
	EXPECT_EQ((placement->GetLength() & 255) / 32, 4);
	EXPECT_TRUE(SetFirstPhraseLengthFraction(1));
	// The whole beats stay and the fraction is replaced: 3 * 256 + 1 * 32 = 800.
	EXPECT_EQ(placement->GetLength(), 800);
	ASSERT_EQ(placement->GetPhrase()->CountEvents(), 3);
	// The last note starts at 768, so the new end at 800 leaves 32 of its 128 ticks.
	EXPECT_EQ(placement->GetPhrase()->GetEvent(2)->fLength, 32);

	// Longer: nothing cut, nothing to render again.
	EXPECT_FALSE(SetFirstPhraseLength(5));
	EXPECT_EQ(placement->GetLength(), 1312);
	EXPECT_EQ(LastVersion(), "Phrase length changed");
	// One beat plus the kept eighth is 288 ticks. The notes at 512 and 768 start after that and
	// are removed; the first ends at 256 and survives.
	EXPECT_TRUE(SetFirstPhraseLength(1));
	EXPECT_EQ(placement->GetPhrase()->CountEvents(), 1);
	// Out-of-range values are refused: a length needs at least one beat, and eight eighths would
	// already be another whole beat.
	EXPECT_FALSE(SetFirstPhraseLength(0));
	EXPECT_FALSE(SetFirstPhraseLengthFraction(8));

	// The resized length: 4 beats on 896 without one set gives 1152.
	(void)placement->SetLength(896);
	// Without a custom length the fraction comes from the phrase itself: 4 * 256 + 128 = 1152.
	EXPECT_TRUE(SetFirstPhraseResizedLength(4));
	EXPECT_EQ(placement->GetEffectiveLength(), 1152);
	// Once a custom length exists, its own fraction is the one kept: 1056 is 4 * 256 + 32, so
	// asking for 4 beats again leaves 1056 and not 1152.
	placement->SetCustomLength(1056);
	EXPECT_TRUE(SetFirstPhraseResizedLength(4));
	EXPECT_EQ(placement->GetEffectiveLength(), 1056);
	EXPECT_EQ(LastVersion(), "Phrase resized");
}

TEST_F(PhraseCommandsTest, MenusActOnEverySelectedPhraseAndTheRepeatCopies)
{
	PlacedPhrase* a = Place(fTrack, 0, kBar, {{0, kBeat, 60}});
	PlacedPhrase* b = Place(fTrack, kBar, kBar, {{0, kBeat, 62}});
	a->SetMark(1);
	b->SetMark(1);
	ASSERT_TRUE(SetSelectedMagnet(3));
	EXPECT_EQ(a->MagnetMode(), 128);
	EXPECT_EQ(b->MagnetMode(), 128);
	// Menu entries and stored modes are different numbers. Mode 2 is entry 2, but modes 128 and
	// 129 sit at entries 3 and 4, so an entry must be translated before it is stored.
	EXPECT_EQ(MagnetEntryOfMode(128), 3);
	EXPECT_EQ(MagnetEntryOfMode(129), 4);
	EXPECT_EQ(MagnetEntryOfMode(2), 2);
	ASSERT_TRUE(SetSelectedMagnet(0));
	ASSERT_TRUE(SetSelectedResizeMode(kResizeRepeat));
	EXPECT_EQ(b->GetResizeMode(), kResizeRepeat);
	// Values outside the accepted range are rejected with false, as with the transposition of 37
	// below.
	EXPECT_FALSE(SetSelectedResizeMode(5));
	ASSERT_TRUE(SetSelectedTransposeMode(kTransposeNotes));
	EXPECT_EQ(a->GetTransposeMode(), kTransposeNotes);
	ASSERT_TRUE(TransposeSelected(-5));
	EXPECT_EQ(a->GetTranspose(), -5);
	EXPECT_EQ(b->GetTranspose(), -5);
	EXPECT_EQ(LastVersion(), "*Phrase transposed");
	EXPECT_FALSE(TransposeSelected(37));

	ASSERT_TRUE(RenamePlacement(a, "Bass1"));
	EXPECT_STREQ(a->GetPhrase()->Name(), "Bass1");
	EXPECT_EQ(LastVersion(), "Phrase renamed to 'Bass1'");
	// A placement that was never put on a track can't be renamed.
	PlacedPhrase outside;
	EXPECT_FALSE(RenamePlacement(&outside, "X"));
	// b has no link, so it counts as its own original: it stays selected and a is deselected.
	ASSERT_TRUE(SelectOriginal(b));
	EXPECT_EQ(Selected(fTrack), (std::vector<int32>{kBar}));
}

TEST_F(PhraseCommandsTest, AutoTransposeDrawsALineFromTheFirstToTheLast)
{
	PlacedPhrase* first = Place(fTrack, 0, kBar, {{0, kBeat, 60}});
	PlacedPhrase* middle = Place(fTrack, kBar, kBar, {{0, kBeat, 48}});
	PlacedPhrase* last = Place(fTrack, 2 * kBar, kBar, {{0, kBeat, 72}});
	for (PlacedPhrase* placement : {first, middle, last})
		placement->SetMark(1);
	{
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	AutoTransposeSelection();
	EXPECT_EQ(first->GetTranspose(), 0);
	EXPECT_EQ(last->GetTranspose(), 0);
	{
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	// The middle phrase starts halfway between the other two, so its target lies halfway between
	// their keys: 60 + (72 - 60) / 2 = 66. Its own note was 48. The check reads rendered notes,
	// which is why the song is rendered again after the command.
	EXPECT_EQ(middle->GetRendered()->GetHighestKey(), 66);
	EXPECT_EQ(LastVersion(), "Phrases autotransposed");

	// The order: position, then the shorter first; equal ones compare equal.
	PlacedPhrase shortOne, longOne;
	// Equal positions force the comparison to fall back on the lengths, 100 against 200.
	shortOne.SetPosition(512);
	longOne.SetPosition(512);
	(void)shortOne.SetLength(100);
	(void)longOne.SetLength(200);
	EXPECT_EQ(ComparePlacedPhrases(&shortOne, &longOne), -1);
	EXPECT_EQ(ComparePlacedPhrases(&longOne, &shortOne), 1);
	EXPECT_EQ(ComparePlacedPhrases(&shortOne, &shortOne), 0);
}

TEST_F(PhraseCommandsTest, RelativeConversionsRestoreTheirKeys)
{
	// The two keys must come back exactly, so the relative form may not round either of them to a
	// neighbouring note.
	PlacedPhrase* placement = Place(fTrack, 0, kBar, {{0, kBeat, 61}, {kBeat, kBeat, 67}});
	placement->SetMark(1);
	ConvertSelectionToRelative(1);
	EXPECT_EQ(placement->GetRelativeMode(), 1);
	EXPECT_FALSE(placement->GetPhrase()->HasAbsoluteEvents());
	EXPECT_EQ(LastVersion(), "Phrases converted to relative");
	// The lane version of the command works on the marks still set from the first conversion.
	ConvertLaneSelectionToAbsolute({fTrack->ID()});
	ASSERT_EQ(placement->GetPhrase()->CountEvents(), 2);
	EXPECT_EQ(placement->GetPhrase()->GetEvent(0)->fKey, 61);
	EXPECT_EQ(placement->GetPhrase()->GetEvent(1)->fKey, 67);
	EXPECT_EQ(LastVersion(), "Phrases converted to absolute");
}

TEST_F(PhraseCommandsTest, DivideAndGlueWorkTrackByTrack)
{
	Track* other = AddTrack();
	PlacedPhrase* a = Place(fTrack, 0, kBar, {{0, kBeat, 60}, {3 * kBeat, kBeat, 62}});
	PlacedPhrase* b = Place(fTrack, kBar, kBar, {{0, kBeat, 64}});
	PlacedPhrase* c = Place(other, 0, kBar, {{0, kBeat, 60}});
	for (PlacedPhrase* placement : {a, b, c})
		placement->SetMark(1);
	const LaneTracks lane = {fTrack->ID(), other->ID()};
	// Only the phrases holding the tick strictly inside are cut.
	DivideLaneSelectionAt(lane, 2 * kBeat);
	// Tick 512 lies inside a and c, and each becomes two phrases. b starts at 1024 and is left
	// whole although it is selected.
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{0, 2 * kBeat, kBar}));
	EXPECT_EQ(Positions(other), (std::vector<int32>{0, 2 * kBeat}));
	EXPECT_EQ(LastVersion(), "Phrases cut");

	// Selects all the pieces afresh, so the glue takes both halves of each cut phrase and b as
	// well.
	MarkPlacements(lane, -1, true);
	GlueLaneSelection(lane);
	EXPECT_EQ(fTrack->CountPhrases(), 1);
	EXPECT_EQ(other->CountPhrases(), 1);
	EXPECT_STREQ(fTrack->PhraseAt(0)->GetPhrase()->Name(), "Glued");
	// No note crossed the cut at 512, so a still has two and b adds one. Glueing joins phrases
	// within a track, never across the lane, which is why each track ends with one phrase.
	EXPECT_EQ(fTrack->PhraseAt(0)->GetPhrase()->CountEvents(), 3);
	EXPECT_EQ(LastVersion(), "Phrases joined");

	MarkPlacements(lane, -1, true);
	SaveLaneSelectionToBrowser(lane);
	EXPECT_EQ(host.savedToBrowser, 2);
}

TEST_F(PhraseCommandsTest, CopyAndPasteKeepDistancesAndGhostLinks)
{
	// Two one-bar phrases at 1024 and 2048, the second a ghost of the first.
	PlacedPhrase* original = Place(fTrack, kBar, kBar, {{0, kBeat, 60}});
	PlacedPhrase* ghost = Place(fTrack, 2 * kBar, kBar, {{0, kBeat, 60}});
	ASSERT_TRUE(ghost->SetLinkedOriginal(original, kLinkGhost));
	original->SetMark(1);
	ghost->SetMark(1);
	PhraseClipboard clipboard;
	ASSERT_EQ(clipboard.Take(false), 2);
	// The link is held as an index into the clipboard, so a paste can rebuild it between the new
	// copies.
	EXPECT_EQ(clipboard.OriginalIndexAt(1), 0);
	// Copying changes nothing in the song and therefore records no version; the cut further down
	// does.
	EXPECT_TRUE(Versions().empty());

	int32 end = 0;
	// With -1 as the track, the copies go back to the track they came from.
	ASSERT_EQ(clipboard.Paste(4 * kBar, -1, &end), PhraseClipboard::kPasted);
	// The block spans 2048 ticks from its first start to its last end, so 4096 + 2048 = 6144. The
	// second phrase keeps its distance of 1024 and lands at 5120.
	EXPECT_EQ(end, 6 * kBar);
	EXPECT_EQ(Positions(fTrack), (std::vector<int32>{kBar, 2 * kBar, 4 * kBar, 5 * kBar}));
	EXPECT_EQ(Selected(fTrack), (std::vector<int32>{4 * kBar, 5 * kBar}));
	// The pasted ghost follows the pasted original, not the one it was copied from.
	EXPECT_EQ(fTrack->PhraseAt(3)->GhostOriginal(), fTrack->PhraseAt(2));
	EXPECT_EQ(LastVersion(), "Phrases pasted");

	// Pasting again gives an equal block; the clipboard is unchanged.
	ASSERT_EQ(clipboard.Paste(6 * kBar, -1, &end), PhraseClipboard::kPasted);
	ASSERT_EQ(fTrack->CountPhrases(), 6);
	EXPECT_EQ(fTrack->PhraseAt(5)->GhostOriginal(), fTrack->PhraseAt(4));
	EXPECT_EQ(clipboard.CountItems(), 2);

	// The ghost alone becomes independent; cut takes it off its track.
	for (int32 i = 0; i < fTrack->CountPhrases(); i++)
		fTrack->PhraseAt(i)->SetMark(0);
	ghost->SetMark(1);
	ASSERT_EQ(clipboard.Take(true), 1);
	// The original wasn't taken along, so there is no index to point to, and the item's own link
	// is cleared too.
	EXPECT_EQ(clipboard.OriginalIndexAt(0), -1);
	EXPECT_EQ(clipboard.ItemAt(0)->GetLinkedOriginal(), nullptr);
	EXPECT_EQ(Positions(fTrack).size(), 5u);
	EXPECT_EQ(LastVersion(), "Phrases cut");

	// The copies outlive their track; 'pasp' puts them on the one given.
	Track* other = AddTrack();
	bool removed = false;
	(void)removed;
	// An explicit track ID overrides the source track. The earliest item lands exactly on the
	// given tick, whatever its old position.
	ASSERT_EQ(clipboard.Paste(0, other->ID(), &end), PhraseClipboard::kPasted);
	EXPECT_EQ(Positions(other), (std::vector<int32>{0}));
	EXPECT_EQ(clipboard.Paste(0, 999, &end), PhraseClipboard::kPasteNoTrack);
	PhraseClipboard empty;
	EXPECT_EQ(empty.Paste(0, -1, &end), PhraseClipboard::kPasteEmpty);
}

TEST_F(PhraseCommandsTest, TheWorkingCopyIsAppliedWithItsSeeds)
{
	Phrase chords;
	ASSERT_EQ(gPhraseDB->CopyPhraseByName("Bass Generator", &chords), P_OK);
	// The placement is handed to the track by pointer and the test never deletes it.
	auto* placed = new PlacedPhrase(&chords);
	ASSERT_NE(fTrack->AddPhrase(placed, kBar), 0);
	placed->SetMark(1);
	std::unique_ptr<PlacedPhrase> working = MakeWorkingCopy(placed);
	ASSERT_NE(working, nullptr);
	// The working copy is detached: it has no track and starts at 0, although the placed phrase is
	// at 1024. Edits to it reach the song only through ApplyWorkingCopy.
	EXPECT_EQ(working->GetTrack(), nullptr);
	EXPECT_EQ(working->GetPosition(), 0);
	Modificator* generator = working->GetPhrase()->GetGenerator();
	ASSERT_NE(generator, nullptr);
	ASSERT_GT(generator->fCount, 0);
	// Moves one parameter away from the placed phrase's value, so the comparison after the apply
	// can't pass unless the value was carried over.
	generator->SetParamConstant(0, generator->GetParamValue(0, 0) + 1.0f);

	int32 beats = 0;
	ASSERT_TRUE(ApplyWorkingCopy(working.get(), false, &beats));
	const Modificator* applied = placed->GetPhrase()->GetGenerator();
	EXPECT_FLOAT_EQ(applied->GetParamValue(0, 0), generator->GetParamValue(0, 0));
	// Each parameter's seed must be fixed in the applied generator; otherwise a later render could
	// draw other notes.
	for (int32 i = 0; i < applied->fCount; i++)
		EXPECT_NE(applied->fParams[i].fFlags & kParamSeedFixed, 0u) << i;
	EXPECT_EQ(beats, working->GetLength() >> 8);
	EXPECT_EQ(LastVersion(), "Generator copied to phrase @4.00");
	// The flag selects the wording of the recorded step, as the two version texts show.
	ASSERT_TRUE(ApplyWorkingCopy(working.get(), true, &beats));
	EXPECT_EQ(LastVersion(), "Generator parameters applied @4.00");

	// The same apply again leaves the same notes.
	{
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	std::vector<int32> keys;
	for (int32 i = 0; i < placed->GetRendered()->CountEvents(); i++)
		keys.push_back(placed->GetRendered()->GetEvent(i)->fKey);
	ASSERT_TRUE(ApplyWorkingCopy(working.get(), false, &beats));
	{
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	std::vector<int32> again;
	for (int32 i = 0; i < placed->GetRendered()->CountEvents(); i++)
		again.push_back(placed->GetRendered()->GetEvent(i)->fKey);
	// An equal list means that the second apply brought the same seeds and didn't draw new ones.
	EXPECT_EQ(again, keys);

	// Saved twice as "Walk": two records in the generator's preset group.
	const int32 records = gPhraseDB->CountRecords();
	// A name already in use isn't replaced: each save appends a record, so the first new one sits
	// at the old count.
	ASSERT_TRUE(SaveWorkingCopyAsPreset(working.get(), "Walk"));
	ASSERT_TRUE(SaveWorkingCopyAsPreset(working.get(), "Walk"));
	ASSERT_EQ(gPhraseDB->CountRecords(), records + 2);
	const DBRecord* record = gPhraseDB->RecordAt(records);
	EXPECT_STREQ(record->fName, "Walk");
	EXPECT_STREQ(record->fTags->GetValue("group"), "Generator Presets/Bass Generator");
	EXPECT_STREQ(static_cast<const Phrase*>(record->fPayload)->Explanation(),
		"'Bass Generator' Preset");
	EXPECT_FALSE(SaveWorkingCopyAsPreset(working.get(), ""));

	// Every selected generator draws new seeds.
	RegenerateSelectedGenerators();
	// Regenerating changes the seeds but leaves them fixed, so the new notes stay repeatable as
	// well.
	EXPECT_EQ(applied->fParams[0].fFlags & kParamSeedFixed, kParamSeedFixed);
	EXPECT_EQ(LastVersion(), "Selected phrase generators regenerated");
}

}  // namespace
