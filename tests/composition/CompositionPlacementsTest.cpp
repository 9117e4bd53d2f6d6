// The composition-wide placement operations: repeat copies that follow a structure edit, the
// deletion of a time range, selection marks, taking over another composition's contents and
// the lengths of audio placements.
#include "composition/Composition.h"

#include <vector>

#include <gtest/gtest.h>

#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"

#include "PlacementTestSupport.h"

using namespace placementtest;

namespace {

// Each test starts from a song of 3072 ticks, a first verse of 2048 made of two parts of 1024 and
// a second verse of 1024, with two empty tracks. The positions expected below follow from these
// lengths.
class CompositionPlacementsTest : public testing::Test {
protected:
	void SetUp() override
	{
		verse = AddVerse(composition.RootUnit(), "Verse1", {{1024, 1024}});
		AddVerse(composition.RootUnit(), "Verse2", {{1024}});
		composition.UpdateStructure();
		Instrument piano;
		first = composition.AddTrack(&piano);
		second = composition.AddTrack(&piano);
	}

	// The pointers below lead into this composition and hold only as long as it lives; no test
	// deletes them.
	Composition composition;
	StructureUnit* verse = nullptr;
	Track* first = nullptr;
	Track* second = nullptr;
};

}  // namespace

TEST_F(CompositionPlacementsTest, RepeatingAVerseGivesItsPlacementsCopies)
{
	Place(first, "Riff", 256, 1024 + 128);
	Place(second, "Pad", 1024, 2048);
	// The editor's order: anchor, edit, reposition.
	composition.AnchorPhrasesToLines();
	// The copy adds 2048 ticks. The riff stays at 1152 and gains a repeat at 1152 + 2048 = 3200,
	// shown with an r, while the pad, placed exactly at the start of the second verse, moves from
	// 2048 to 4096. Anchoring has to come first, since after the edit the old ticks no longer tell
	// which verse a placement was in.
	verse->Duplicate();
	composition.RepositionAnchoredPhrases();
	EXPECT_EQ("1152 3200r", Positions(first));
	EXPECT_EQ("4096", Positions(second));
}

TEST_F(CompositionPlacementsTest, DeletingARangeRemovesAndMovesPlacements)
{
	Place(first, "A", 256, 0);
	Place(first, "B", 256, 1024);
	Place(second, "C", 256, 2048);
	// The range covers 1024 up to 2048. B starts on its first tick and goes; C starts where it
	// ends, so it stays and moves back by 1024.
	composition.DeleteRange(1024, 1024);
	EXPECT_EQ("0", Positions(first));
	EXPECT_EQ("1024", Positions(second));
	EXPECT_EQ(2048, composition.SongLength());
}

TEST_F(CompositionPlacementsTest, SelectionMarksAreClearedExceptOnOneTrack)
{
	Place(first, "A", 256, 0)->SetMark(1);
	Place(second, "B", 256, 0)->SetMark(1);
	Place(second, "C", 256, 1024)->SetMark(1);
	// Only A is cleared here. That B and C kept their marks shows in the next call, which excepts
	// no track and still finds two.
	EXPECT_EQ(1, composition.ClearPhraseMarksExcept(second));
	EXPECT_EQ(2, composition.ClearPhraseMarksExcept(nullptr));
}

// The look through the song after its opening counts the placements with a selected note in
// any of their copies, and leaves every note as it was.
TEST_F(CompositionPlacementsTest, TheLookForSelectedNotesFindsThemAndChangesNothing)
{
	const auto place = [](Track* track, const char* name, int32 tick) {
		PlacedPhrase* placement = MakePlacement(name, 256, {{0, 64}, {128, 64}});
		// On a result of 0 the track has not taken the placement, so it is still owned here and
		// must be deleted.
		if (track->AddPhrase(placement, tick) != 0)
			return placement;
		delete placement;
		return static_cast<PlacedPhrase*>(nullptr);
	};
	ASSERT_NE(nullptr, place(first, "A", 0));
	PlacedPhrase* chosen = place(second, "B", 0);
	PlacedPhrase* edited = place(second, "C", 1024);
	ASSERT_NE(nullptr, chosen);
	ASSERT_NE(nullptr, edited);
	chosen->GetPhrase()->SelectAll();
	// Only the edit copy gets a selection, so this placement is found only if the look goes beyond
	// the phrase itself.
	edited->GetEditCopy()->Assign(*edited->GetPhrase(), false);
	edited->GetEditCopy()->SelectEvent(0);
	const int32 selected = chosen->GetPhrase()->CountSelected();
	ASSERT_GT(selected, 0);
	EXPECT_EQ(2, composition.NoteSelectedNotes());
	EXPECT_EQ(selected, chosen->GetPhrase()->CountSelected());
	EXPECT_EQ(1, edited->GetEditCopy()->CountSelected());
	// What it found is still cleared, and the rest needs no look.
	EXPECT_TRUE(chosen->GetPhrase()->ClearSelection());
	EXPECT_TRUE(edited->GetEditCopy()->ClearSelection());
	EXPECT_FALSE(first->PhraseAt(0)->GetPhrase()->ClearSelection());
	EXPECT_EQ(0, composition.NoteSelectedNotes());
}

TEST_F(CompositionPlacementsTest, AdoptingContentsMovesPlacementsTrackByTrack)
{
	Composition other;
	StructureUnit* otherVerse = AddVerse(other.RootUnit(), "Verse1", {{512}});
	otherVerse->Duplicate();
	other.UpdateStructure();
	Instrument piano;
	Track* otherFirst = other.AddTrack(&piano);
	other.AddTrack(&piano);
	Place(otherFirst, "Riff", 256, 256);
	ASSERT_EQ("256 768r", Positions(otherFirst));
	// This placement must be gone after the adoption, or it would show up at 0 in the positions of
	// the first track.
	Place(first, "Old", 256, 0);

	composition.AdoptContents(&other);
	EXPECT_EQ(1024, composition.SongLength());
	EXPECT_EQ("256 768r", Positions(first));
	EXPECT_EQ(0, otherFirst->CountPhrases());
	// The placement has to point at its new track, as the composition it came from is destroyed at
	// the end of the test.
	EXPECT_EQ(first, first->PhraseAt(0)->GetTrack());
}

TEST_F(CompositionPlacementsTest, AudioPlacementsTakeTheLengthOfTheirAudio)
{
	EXPECT_FALSE(composition.UpdateAudioPhraseLengths());
	composition.RootUnit()->fTempo = 120.0f;
	composition.InvalidateTempoMap();
	composition.UpdateStructure();
	// The number of frames that 512 ticks last at tempo 120, so the expected length follows from
	// the tempo map at whatever sample rate is set.
	int32 frames = (int32)(composition.TickToTime(512) - composition.TickToTime(0));
	ASSERT_GT(frames, 0);

	Track* audio = composition.AddAudioTrack();
	std::vector<float> samples((size_t)frames * 2, 0.25f);
	// The placement starts with a length of 1024, which is wrong for its audio, so the first
	// update has something to change.
	PlacedPhrase* placement = MakePlacement("Take", 1024);
	ASSERT_EQ(P_OK, placement->GetPhrase()->SetAudioBuffer(samples.data(), frames));
	ASSERT_NE(0, audio->AddPhrase(placement, 1024));

	EXPECT_TRUE(composition.UpdateAudioPhraseLengths());
	EXPECT_EQ(512, placement->GetLength());

	// At half the tempo the same frames span half the ticks, 256 instead of 512. The structure is
	// not updated in between, so the length update has to work with the new tempo by itself.
	composition.RootUnit()->fTempo = 60.0f;
	composition.InvalidateTempoMap();
	EXPECT_TRUE(composition.UpdateAudioPhraseLengths());
	EXPECT_EQ(256, placement->GetLength());
}

TEST_F(CompositionPlacementsTest, PhraseEnvelopeModeOneCopiesTheGlobalEnvelope)
{
	composition.GlobalPhraseEnvelope()->AddEnvelopePoint(0, 512, 0.5f);
	// The second track keeps an envelope of its own, emptied here, so a wrong copy would show as a
	// last point at 512.
	second->SetHasOwnPhraseEnvelope(true);
	second->PhraseEnvelope()->ClearEnvelope(0);

	composition.SetPhraseEnvelopeMode(2);
	EXPECT_EQ(2, composition.PhraseEnvelopeMode());
	EXPECT_NE(512, first->PhraseEnvelope()->LastEnvelopePoint(0, nullptr));

	// Mode 2 left the first track without the global point at 512. Mode 1 copies it there but
	// passes over the track with its own envelope.
	composition.SetPhraseEnvelopeMode(1);
	EXPECT_EQ(512, first->PhraseEnvelope()->LastEnvelopePoint(0, nullptr));
	EXPECT_EQ(0, second->PhraseEnvelope()->LastEnvelopePoint(0, nullptr));
}
