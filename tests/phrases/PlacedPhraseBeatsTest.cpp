// Beat alignment, tempo detection and anticipations of placed phrases.
#include "phrases/PlacedPhrase.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "HarmonyTestSupport.h"

using harmonytest::Place;

namespace {

std::unique_ptr<PlacedPhrase> PlaceStarts(const std::vector<int32>& starts, int32 length = 100)
{
	auto placement = std::make_unique<PlacedPhrase>();
	for (int32 start : starts)
		placement->GetPhrase()->AddEvent(MakeKeyEvent(start, length, 60));
	placement->GetEditCopy()->CopyFrom(*placement->GetPhrase());
	return placement;
}

}  // namespace

TEST(PlacedPhraseBeatsTest, AlignsStartsToTheNearestBeats)
{
	struct Case {
		std::vector<int32> starts;
		std::vector<int32> aligned;
	};
	const Case cases[] = {
		{{10, 266, 522}, {0, 256, 512}},
		{{100, 356}, {0, 256}},
		// Only +128 costs 0; the one-beat correction brings the notes back to the first beat.
		{{128, 384}, {0, 256}},
		// -64 and +64 cost the same; the more negative shift wins, then the correction.
		{{0, 128}, {192, 320}},
	};
	for (const Case& c : cases) {
		auto placement = PlaceStarts(c.starts);
		placement->AlignToBeats();
		EXPECT_EQ(Starts(*placement->GetPhrase()), c.aligned) << c.starts[0];
		// The edit form works on the edit copy alone.
		auto edited = PlaceStarts(c.starts);
		edited->AlignEditToBeats();
		EXPECT_EQ(Starts(*edited->GetEditCopy()), c.aligned) << c.starts[0];
		EXPECT_EQ(Starts(*edited->GetPhrase()), c.starts);
	}
}

TEST(PlacedPhraseBeatsTest, AlignmentCostIsTheMeanSquaredDistance)
{
	auto placement = PlaceStarts({0, 128});
	EXPECT_FLOAT_EQ(placement->BeatAlignmentCost(-64), 4096.0f);
	EXPECT_FLOAT_EQ(placement->BeatAlignmentCost(64), 4096.0f);
	EXPECT_FLOAT_EQ(placement->BeatAlignmentCost(0), 8192.0f);
	// Negative sums wrap through the low eight bits.
	auto early = PlaceStarts({-10});
	EXPECT_FLOAT_EQ(early->BeatAlignmentCost(0), 100.0f);

	PlacedPhrase empty;
	EXPECT_FLOAT_EQ(empty.BeatAlignmentCost(0), 10000000.0f);
	empty.AlignToBeats();
	EXPECT_EQ(empty.GetPhrase()->CountEvents(), 0);
}

TEST(PlacedPhraseBeatsTest, ShiftCorrectsByOneBeatOnly)
{
	auto placement = PlaceStarts({600, 900});
	placement->ShiftToBeats(0);
	EXPECT_EQ(Starts(*placement->GetPhrase()), (std::vector<int32>{344, 644}));
	auto lengths = Lengths(*placement->GetPhrase());
	EXPECT_EQ(lengths, (std::vector<int32>{100, 100}));
}

TEST(PlacedPhraseBeatsTest, DetectsThePlayedBeatAndRescales)
{
	struct Case {
		std::vector<int32> starts;
		std::vector<int32> converted;
	};
	const Case cases[] = {
		{{0, 300, 600, 900}, {0, 256, 512, 768}},
		// 100 doubles to 200; 256 / 200 as a float lies just below 1.28.
		{{0, 100, 200, 300}, {0, 127, 255, 383}},
		// Only one onset: nothing changes.
		{{0, 40, 80}, {0, 40, 80}},
		// Intervals 300 and 700 never repeat.
		{{0, 300, 1000}, {0, 300, 1000}},
	};
	for (const Case& c : cases) {
		auto placement = PlaceStarts(c.starts, 50);
		placement->SetPosition(1024);
		placement->DetectAndConvertTempo();
		EXPECT_EQ(Starts(*placement->GetPhrase()), c.converted) << c.starts[1];
	}
}

TEST(PlacedPhraseBeatsTest, TempoConversionTrimsThePlacementToBeats)
{
	auto placement = PlaceStarts({300, 600, 900, 1200}, 200);
	placement->SetPosition(1024);
	placement->SetLength(1500);
	placement->DetectAndConvertTempo();
	// The first start stays; the rest follow 256 / 300; lengths scale too.
	// Then the phrase starts at the beat at or before 300 (256) and ends a beat after 1068.
	EXPECT_EQ(Starts(*placement->GetPhrase()), (std::vector<int32>{44, 300, 556, 812}));
	EXPECT_EQ(Lengths(*placement->GetPhrase()), (std::vector<int32>{170, 170, 170, 170}));
	EXPECT_EQ(placement->GetPosition(), 1024 + 256);
	EXPECT_EQ(placement->GetLength(), 1024);

	auto edited = PlaceStarts({0, 300, 600, 900}, 200);
	edited->DetectAndConvertTempoOfEdit();
	EXPECT_EQ(Starts(*edited->GetEditCopy()), (std::vector<int32>{0, 256, 512, 768}));
	EXPECT_EQ(Starts(*edited->GetPhrase()), (std::vector<int32>{0, 300, 600, 900}));
	EXPECT_EQ(edited->GetLength(), 1024);
}

TEST(PlacedPhraseBeatsTest, MarksNotesPlayedJustBeforeABeat)
{
	// At position 100 the song's beat 256 lies at phrase tick 156.
	auto placement = PlaceStarts({116, 108, 0, 155});
	placement->GetPhrase()->GetEvent(1)->fGridOffset = 7;
	placement->SetPosition(100);
	placement->MarkAnticipations();
	const Phrase& phrase = *placement->GetPhrase();
	EXPECT_EQ(phrase.GetEvent(0)->fGridOffset, -40);
	EXPECT_EQ(phrase.GetEvent(0)->GridPosition(), 156);
	// 48 ticks before the beat is no anticipation: the grid offset stays.
	EXPECT_EQ(phrase.GetEvent(1)->fGridOffset, 7);
	EXPECT_EQ(phrase.GetEvent(2)->fGridOffset, 0);
	EXPECT_EQ(phrase.GetEvent(3)->fGridOffset, -1);

	// Running again after a move re-marks for the new position.
	placement->SetPosition(0);
	placement->MarkAnticipations();
	EXPECT_EQ(phrase.GetEvent(0)->fGridOffset, -40);
	EXPECT_EQ(phrase.GetEvent(3)->fGridOffset, -1);
}

TEST(PlacedPhraseBeatsTest, TempoOfNotesOutOfStartOrder)
{
	// The same notes in another order convert to the same starts.
	auto sorted = PlaceStarts({0, 300, 600, 900}, 50);
	sorted->DetectAndConvertTempo();
	std::vector<int32> expected = Starts(*sorted->GetPhrase());
	auto shuffled = PlaceStarts({900, 0, 600, 300}, 50);
	shuffled->DetectAndConvertTempo();
	std::vector<int32> starts = Starts(*shuffled->GetPhrase());
	std::sort(starts.begin(), starts.end());
	EXPECT_EQ(starts, expected);
	EXPECT_EQ(shuffled->GetLength(), sorted->GetLength());

	// Starts going back and forth give no beat, and the detection ends.
	auto alternating = PlaceStarts({0, 100, 0, 100, 0, 100, 0, 100}, 50);
	alternating->DetectAndConvertTempo();
	EXPECT_EQ(alternating->GetPhrase()->CountEvents(), 8);
}
