// Reharmonising a structure unit: the candidates for what sounds in it, and replacing its chord.
#include "phrases/Reharmonize.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phrases/ChordMatch.h"
#include "phrases/PlacedPhrase.h"

#include "HarmonyTestSupport.h"

using harmonytest::FakeTrack;
using harmonytest::Place;
using harmonytest::SmallChordDB;

namespace {

// A unit over [1024, 2048) of a composition with the given tracks.
class FakeUnit : public HarmonyUnit {
public:
	// Placements are borrowed: the tests hold what Place returns in locals declared before the
	// unit, which therefore outlive it.
	struct TrackEntry {
		int32 kind;
		std::vector<PlacedPhrase*> placements;
	};

	int32 UnitStart() const override { return 1024; }
	int32 UnitLength() const override { return 1024; }
	// Writes to the same log as the conversion and invalidation hooks, so one comparison checks
	// the order of calls as well as their content.
	void SetUnitChord(const Chord& chord) override
	{
		fChord = chord;
		fLog.push_back(std::string("chord ") + chord.GetName());
	}
	int32 CountTracks() const override { return (int32)fTracks.size(); }
	int32 TrackKind(int32 track) const override { return fTracks[(size_t)track].kind; }
	int32 CountPlacements(int32 track) const override
	{
		return (int32)fTracks[(size_t)track].placements.size();
	}
	PlacedPhrase* PlacementAt(int32 track, int32 index) const override
	{
		return fTracks[(size_t)track].placements[(size_t)index];
	}
	void ConvertPhraseToRelative(int32 track, int32 relativeMode, PlacedPhrase* placement) override
	{
		// The key is read at the moment of the call, which shows whether a transposition was
		// already folded in by then. Event 0 must exist, so a converted phrase may not be empty.
		fLog.push_back("relative " + std::to_string(track) + " mode " + std::to_string(relativeMode)
			+ " first key " + std::to_string(placement->GetPhrase()->GetEvent(0)->fIndex));
	}
	void InvalidateTrack(int32 track) override
	{
		fLog.push_back("invalidate " + std::to_string(track));
	}

	std::vector<TrackEntry> fTracks;
	Chord fChord;
	std::vector<std::string> fLog;
};

}  // namespace

TEST(ReharmonizeTest, CandidatesComeFromTheHarmonicTracksInsideTheUnit)
{
	SmallChordDB database;
	FakeTrack track;
	// Sounds from before the unit into it, but only notes starting inside count.
	auto before = Place({{0, 2048, 61}, {1024, 256, 60}}, 2048, 0, &track);
	// Event ticks count from the placement's start: 62 lands at 1024 + 1024 = 2048, the unit's
	// exclusive end, and drops out, while 64 and 67 land on 1024.
	auto inside = Place({{0, 256, 64}, {0, 256, 67}, {1024, 256, 62}}, 2048, 1024, &track);
	auto after = Place({{0, 256, 66}}, 1024, 2048, &track);
	// Only these two tracks hold 63, so reading either would turn up a fourth note.
	auto drums = Place({{0, 256, 63}}, 1024, 1024, &track);
	auto audio = Place({{0, 256, 63}}, 1024, 1024, &track);
	FakeUnit unit;
	unit.fTracks = {
		{kTrackKindNone, {before.get(), inside.get(), after.get()}},
		{kTrackKindPercussion, {drums.get()}},
		{kTrackKindAudio, {audio.get()}},
	};

	ChordMatchResult result;
	// 60 from the first phrase plus 64 and 67 from the second make 3.
	EXPECT_EQ(DetectChordFromUsedKeys(&unit, false, 48, database.Get(), &result), 3);
	EXPECT_EQ(result.fBestScore, kChordListModeScore);
	ASSERT_GE(result.fBestCount, 1);
	EXPECT_STREQ(result.fListA[0].GetName(), "Major");
	EXPECT_EQ(result.fListA[0].GetRoot(), 0);
	EXPECT_EQ(DetectChordFromUsedKeys(&unit, false, 48, database.Get(), nullptr), 3);

	// The edit copies are read when asked: here they hold only the 64.
	inside->GetEditCopy()->MakeEmpty();
	inside->GetEditCopy()->AddEvent(MakeKeyEvent(0, 256, 64));
	before->GetEditCopy()->MakeEmpty();
	EXPECT_EQ(DetectChordFromUsedKeys(&unit, true, 48, database.Get(), &result), 1);
}

TEST(ReharmonizeTest, ReplacingTheChordFreezesAndReRelatesTheNotes)
{
	FakeTrack track;
	auto inside = Place({{0, 256, 60}}, 1024, 1024, &track);
	inside->SetTranspose(5, kTransposePhrase);
	inside->SetRelativeMode(kRelativeChordSemitones);
	auto after = Place({{0, 256, 60}}, 1024, 2048, &track);
	auto drums = Place({{0, 256, 36}}, 1024, 1024, &track);
	FakeUnit unit;
	unit.fTracks = {
		{kTrackKindNone, {inside.get(), after.get()}},
		{kTrackKindPercussion, {drums.get()}},
	};
	Chord minor;
	minor.SetFromNoteList("Minor", 0, 3, 7);

	ConvertRangeToAbsolute(&unit, 0, minor);
	// The transposition now lives in the note, 60 + 5 = 65 in the log; left on the placement as
	// well, it would count twice.
	EXPECT_EQ(inside->GetTranspose(), 0);
	EXPECT_EQ(after->GetPhrase()->GetEvent(0)->fIndex, 60);
	// The chord is set before the notes are related to it. Percussion is invalidated but not
	// converted, and the phrase starting at 2048 is not converted either.
	EXPECT_EQ(unit.fLog,
		(std::vector<std::string>{
			"chord Minor",
			"relative 0 mode 1 first key 65",
			"invalidate 0",
			"invalidate 1",
		}));
}
