// The magnet and the automatic transpose choosers, over placements of absolute notes (whose
// keys move by exactly the transpose amount) on a track with one chord and scale.
#include "phrases/PlacedPhrase.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "phrases/Modificator.h"
#include "phrases/TrackMagnet.h"

#include "HarmonyTestSupport.h"

using harmonytest::FakeTrack;
using harmonytest::Keys;
using harmonytest::Place;

TEST(PlacedPhraseMagnetTest, SwitchingOffRestoresTheAmountOfTheLastSwitchOn)
{
	FakeTrack track;
	auto placement = Place({{0, 256, 60}}, 1024, 0, &track);
	placement->SetTranspose(4, -1);
	placement->SetMagnet(kMagnetMinimizeDistance);
	EXPECT_EQ(placement->GetSavedTranspose(), 4);
	placement->SetTranspose(9, -1);
	placement->SetMagnet(kMagnetOff);
	EXPECT_EQ(placement->GetTranspose(), 4);
	EXPECT_EQ(placement->MagnetMode(), kMagnetOff);

	// A change between two modes that are on saves again.
	placement->SetMagnet(kMagnetMinimizeDistance);
	placement->SetTranspose(7, -1);
	placement->SetMagnet(kMagnetAverageHeight);
	placement->SetTranspose(2, -1);
	placement->SetMagnet(kMagnetOff);
	EXPECT_EQ(placement->GetTranspose(), 7);
}

TEST(PlacedPhraseMagnetTest, TopKeyComesNearestTheTarget)
{
	struct Case {
		float target;
		int32 amount;
	};
	const Case cases[] = {
		{72.0f, 5},
		// 70 and 71 lie equally far: the tie goes up.
		{70.5f, 4},
		// On the target at 0: the downward search stops at -1 and the tie gives 0.
		{67.0f, 0},
		{60.2f, -7},
		// Never reached in 48 steps: the nearest amount tried.
		{200.0f, 48},
	};
	for (const Case& c : cases) {
		FakeTrack track;
		auto placement = Place({{0, 256, 60}, {256, 256, 64}, {512, 256, 67}}, 1024, 0, &track);
		EXPECT_EQ(placement->AutoTransposeToTopKey(c.target, kTransposeNotes), c.amount)
			<< c.target;
		EXPECT_EQ(placement->GetTranspose(), c.amount);
		EXPECT_EQ(placement->GetTransposeMode(), kTransposeNotes);
		// The placement is left resolved at the chosen amount.
		EXPECT_EQ(placement->GetRendered()->GetHighestKey(), 67 + c.amount);
	}
}

TEST(PlacedPhraseMagnetTest, ChoosersNeedAStructureAndNotes)
{
	FakeTrack track;
	track.fHasStructure = false;
	auto placement = Place({{0, 256, 60}}, 1024, 0, &track);
	placement->SetTranspose(3, kTransposePhrase);
	EXPECT_EQ(placement->AutoTransposeToTopKey(72.0f, kTransposeNotes), 0);
	EXPECT_EQ(placement->GetTranspose(), 0);
	EXPECT_EQ(placement->AutoTranspose(72.0f), 0);

	auto loose = Place({{0, 256, 60}}, 1024);
	EXPECT_EQ(loose->AutoTransposeToKey(72.0f), 0);

	PlacedPhrase empty;
	empty.SetTrack(&track);
	empty.SetTranspose(5, -1);
	EXPECT_EQ(empty.AutoTransposeToTopKey(72.0f, kTransposeNotes), 0);
	EXPECT_EQ(empty.GetTranspose(), 5);
}

TEST(PlacedPhraseMagnetTest, BelowKeyMeasuresTheWindowAndOnlyReturnsTheAmount)
{
	FakeTrack track;
	auto placement = Place({{0, 256, 60}, {512, 256, 80}}, 1024, 0, &track);
	// 64 and 65 bracket 64.2 (amounts 4 and 5); 4 is nearer, the trial stopped at 5.
	EXPECT_EQ(placement->AutoTransposeBelowKey(0, 256, 64.2f, kTransposePhrase), 4);
	EXPECT_EQ(placement->GetTranspose(), 5);
}

TEST(PlacedPhraseMagnetTest, AverageComesNearestTheTarget)
{
	struct Case {
		float target;
		int32 amount;
	};
	const Case cases[] = {
		{65.0f, 3},
		{55.0f, -7},
		// Amounts 1 and 2 lie equally near 63.5: the first found stays.
		{63.5f, 1},
	};
	for (const Case& c : cases) {
		FakeTrack track;
		auto placement = Place({{0, 256, 60}, {256, 256, 64}}, 1024, 0, &track);
		EXPECT_EQ(placement->AutoTransposeToKey(c.target), c.amount) << c.target;
		EXPECT_EQ(placement->GetTranspose(), c.amount);
		EXPECT_EQ(Keys(*placement->GetRendered()),
			(std::vector<int32>{60 + c.amount, 64 + c.amount}));
	}
}

TEST(PlacedPhraseMagnetTest, AverageTieDownwardsKeepsTheUpwardAmount)
{
	// Keys 0 and 60 average 30; 29 up they average 59, 0.5 below 59.5. One down the 0 drops
	// out and 59 alone is 0.5 away again: the upward amount, found first, stays.
	FakeTrack track;
	auto placement = Place({{0, 256, 0}, {256, 256, 60}}, 1024, 0, &track);
	EXPECT_EQ(placement->AutoTranspose(59.5f), 29);
	EXPECT_EQ(Keys(*placement->GetRendered()), (std::vector<int32>{29, 89}));
}

TEST(PlacedPhraseMagnetTest, MagnetFollowsThePreviousPlacement)
{
	FakeTrack track;
	auto previous = Place({{0, 512, 60}, {512, 512, 67}, {512, 512, 76}}, 1024, 0, &track);

	// The first notes move next to the last notes before them: 60 64 against 67 76.
	auto near = Place({{0, 256, 60}, {0, 256, 64}, {256, 256, 50}}, 1024, 1024, &track);
	near->MagnetMinimizeDistance(previous.get());
	EXPECT_EQ(near->GetTranspose(), 9);

	// The average height approaches that of the previous placement (67.67).
	auto level = Place({{0, 256, 60}, {256, 256, 64}}, 1024, 1024, &track);
	level->MagnetToAverageHeight(previous.get());
	EXPECT_EQ(level->GetTranspose(), 6);
}

TEST(PlacedPhraseMagnetTest, TrackMagnetPicksThePreviousPlacementNearestInHeight)
{
	FakeTrack track;
	auto low = Place({{0, 1024, 40}}, 1024, 0, &track);
	auto high = Place({{0, 1024, 70}}, 1024, 0, &track);
	auto elsewhere = Place({{0, 512, 66}}, 512, 0, &track);
	auto current = Place({{0, 256, 67}}, 1024, 1024, &track);
	PList placements;
	placements.AddItem(high.get());
	placements.AddItem(low.get());
	placements.AddItem(elsewhere.get());
	placements.AddItem(current.get());
	EXPECT_EQ(FindMagnetPrevious(current.get(), placements, 3), high.get());
	EXPECT_EQ(FindMagnetPrevious(low.get(), placements, 1), nullptr);

	current->SetMagnet(kMagnetMinimizeDistance);
	TrackMagnet magnet(&placements, nullptr);
	magnet.ApplyMagnet(current.get());
	EXPECT_EQ(current->GetTranspose(), 3);
}

TEST(PlacedPhraseMagnetTest, EnvelopeModesFollowTheEnvelopeAtThePosition)
{
	FakeTrack track;
	Modificator envelope;
	envelope.AddEnvelopePoint(0, 0, 60.0f);
	envelope.AddEnvelopePoint(0, 2048, 80.0f);
	TrackMagnet magnet(nullptr, &envelope);

	// At 1024 the envelope stands at 70.
	auto top = Place({{0, 256, 60}, {0, 256, 64}}, 1024, 1024, &track);
	top->SetMagnet(kMagnetEnvelopeTopKey);
	magnet.ApplyMagnet(top.get());
	EXPECT_EQ(top->GetTranspose(), 6);

	auto average = Place({{0, 256, 60}, {0, 256, 64}}, 1024, 1024, &track);
	average->SetMagnet(kMagnetEnvelopeAverage);
	magnet.ApplyMagnet(average.get());
	EXPECT_EQ(average->GetTranspose(), 8);
}

TEST(PlacedPhraseMagnetTest, RenderRunsTheMagnetBeforeTheVariations)
{
	FakeTrack track;
	Modificator envelope;
	envelope.SetParamConstant(0, 72.0f);
	TrackMagnet magnet(nullptr, &envelope);
	auto placement = Place({{0, 256, 60}}, 1024, 0, &track);
	placement->SetMagnet(kMagnetEnvelopeAverage);
	placement->PrepareRender(nullptr, nullptr, &magnet);
	EXPECT_EQ(placement->GetTranspose(), 12);
}
