// Tests of "Transpose" and "Limit Note Range".
#include "generators/PitchVariations.h"

#include <gtest/gtest.h>

#include "generators/VariationRegistry.h"
#include "generators/VariationTestSupport.h"

using variationtest::ApplyToList;
using variationtest::MakePlacement;
using variationtest::PlacementList;
using variationtest::RenderedAt;
using variationtest::UseEnvelope;

namespace {

// Parameter 0 is the amount. It is passed on as a float without rounding or limiting, so that the
// tests can see the apply function do both.
Modificator Transpose(float amount)
{
	Modificator variation;
	DefineTranspose(&variation);
	variation.SetParamConstant(0, amount);
	return variation;
}

// Parameters 0, 1 and 2 are the lowest key, the highest key and the mode. Nothing is checked here:
// the cases below rely on passing a low above the high, limits outside the key range and a mode of
// 7.
Modificator LimitNoteRange(float low, float high, float mode)
{
	Modificator variation;
	DefineLimitNoteRange(&variation);
	variation.SetParamConstant(0, low);
	variation.SetParamConstant(1, high);
	variation.SetParamConstant(2, mode);
	return variation;
}

}  // namespace

// #pragma mark - Transpose

TEST(TransposeTest, APlacementKeepsTheFlooredAmountForResolution)
{
	struct Case {
		float fValue;
		int32 fExpected;
	};
	// The amount is floored, not truncated, so -2.3 becomes -3. It is then held to 36 semitones
	// either way, so 90 gives 36 and -90 gives -36.
	const Case cases[] = {{2.7f, 2}, {-2.3f, -3}, {36.0f, 36}, {90.0f, 36}, {-90.0f, -36}};
	for (const Case& c : cases) {
		Modificator variation = Transpose(c.fValue);
		auto placement = MakePlacement(0, 1024, {{0, 64, 60}});
		variation.Apply(placement.get(), nullptr, nullptr);
		EXPECT_EQ(placement->GetVariationTranspose(), c.fExpected) << c.fValue;
		// The keys move later, when the notes are resolved.
		EXPECT_EQ(RenderedAt(*placement, 0).fKey, 60);
	}
}

// Applying to a placement overwrites its amount instead of adding to it: 5 and then 7 leave 7, not
// 12. An amount of 0 writes nothing, so it cannot be used to reset an earlier one.
TEST(TransposeTest, TheLastOfTwoCopiesOnAPlacementWins)
{
	Modificator five = Transpose(5);
	Modificator seven = Transpose(7);
	Modificator none = Transpose(0);
	auto placement = MakePlacement(0, 1024, {{0}});
	five.Apply(placement.get(), nullptr, nullptr);
	seven.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(placement->GetVariationTranspose(), 7);
	none.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(placement->GetVariationTranspose(), 7);
}

TEST(TransposeTest, ATrackListMovesKeysAndKeyLimits)
{
	Modificator variation = Transpose(-5);
	PlacementList list;
	// Applied to a list, the variation changes the rendered keys at once. There is no limit at
	// either end: -1000 moves to -1005, and key 3 of the second placement moves to -2.
	PlacedPhrase* first = list.Add(MakePlacement(0, 512, {{0, 64, 60}, {64, 64, -1000}}));
	PlacedPhrase* second = list.Add(MakePlacement(512, 512, {{0, 64, 3}}));
	first->SetKeyRange(60, 60);
	// An empty key range is shifted like a real one, so both of its sentinel limits end up 5 lower
	// and no longer equal the constants.
	second->ResetKeyRange();
	ApplyToList(&variation, &list);
	EXPECT_EQ(RenderedAt(*first, 0).fKey, 55);
	EXPECT_EQ(RenderedAt(*first, 1).fKey, -1005);
	EXPECT_EQ(RenderedAt(*second, 0).fKey, -2);
	EXPECT_EQ(first->GetLowestKey(), 55);
	EXPECT_EQ(first->GetHighestKey(), 55);
	EXPECT_EQ(second->GetLowestKey(), kEmptyRangeLowest - 5);
	EXPECT_EQ(second->GetHighestKey(), kEmptyRangeHighest - 5);
	// The flag tells readers that fTransposeAmount holds a usable amount, so the two have to be
	// set together.
	EXPECT_NE(variation.fFlags & kModificatorTransposeValid, 0u);
	EXPECT_EQ(variation.fTransposeAmount, -5);
	// The list reads the amount at track tick 0 and leaves the placements' own amount alone.
	EXPECT_EQ(first->GetVariationTranspose(), 0);

	// An amount of 0 clears the mark, so the track's rendered key range stays as it is.
	variation.SetParamConstant(0, 0.4f);
	// 0.4 floors to 0. The keys were already moved by the first run, and a second run with a
	// nonzero amount would move them again, so 55 shows that this one added nothing.
	ApplyToList(&variation, &list);
	EXPECT_EQ(variation.fFlags & kModificatorTransposeValid, 0u);
	EXPECT_EQ(RenderedAt(*first, 0).fKey, 55);
}

TEST(TransposeTest, AnEnvelopeIsReadAtThePlacementPosition)
{
	Modificator variation = Transpose(0);
	UseEnvelope(&variation, 0);
	// The point lies at tick 1024, exactly where the late placement starts, so that one reads 12
	// while the placement at 0 still reads 0.
	variation.AddEnvelopePoint(0, 1024, 12);
	auto early = MakePlacement(0, 512, {{0}});
	auto late = MakePlacement(1024, 512, {{0}});
	variation.Apply(early.get(), nullptr, nullptr);
	variation.Apply(late.get(), nullptr, nullptr);
	EXPECT_EQ(early->GetVariationTranspose(), 0);
	EXPECT_EQ(late->GetVariationTranspose(), 12);
}

// #pragma mark - Limit Note Range

TEST(LimitNoteRangeTest, KeysAreDroppedOrFoldedByOctaves)
{
	struct Case {
		float fLow;
		float fHigh;
		float fMode;
		int16 fKey;
		int16 fExpected;
	};
	// Folding moves a key by whole octaves towards the range: 36 + 12 = 48, 62 - 12 = 50. A range
	// narrower than an octave can be jumped over: 47 goes to 59 and then 71, past 60..64, and the
	// note is dropped. A dropped note stays in the phrase with kUnresolvedKey as its key. The
	// unknown mode 7 folds like the transpose mode.
	const Case cases[] = {
		{48, 59, kRangeModeTranspose, 36, 48},
		{48, 59, kRangeModeTranspose, 62, 50},
		{48, 59, kRangeModeTranspose, 60, 48},
		{48, 59, kRangeModeTranspose, 50, 50},
		{48, 59, kRangeModeRemove, 36, kUnresolvedKey},
		{48, 59, kRangeModeRemove, 62, kUnresolvedKey},
		{48, 59, kRangeModeRemove, 60, kUnresolvedKey},
		{48, 59, kRangeModeRemove, 59, 59},
		// 66 folds to 54, below the range.
		{60, 64, kRangeModeTranspose, 66, kUnresolvedKey},
		{60, 64, kRangeModeTranspose, 47, kUnresolvedKey},
		{60, 64, kRangeModeTranspose, 50, 62},
		// An empty range keeps nothing.
		{70, 50, kRangeModeTranspose, 60, kUnresolvedKey},
		{70, 50, kRangeModeRemove, 60, kUnresolvedKey},
		// Fractions are floored; stored values beyond the definition are limited to it.
		{47.9f, 59.9f, kRangeModeRemove, 47, 47},
		{-20, 300, kRangeModeRemove, 127, 127},
		{48, 59, 7, 36, 48},
		// Keys that do not sound are left alone.
		{48, 59, kRangeModeRemove, -1, -1},
		{48, 59, kRangeModeRemove, 200, 200},
	};
	for (const Case& c : cases) {
		Modificator variation = LimitNoteRange(c.fLow, c.fHigh, c.fMode);
		PlacementList list;
		PlacedPhrase* placement = list.Add(MakePlacement(0, 512, {{0, 64, c.fKey}}));
		// The range 30..90 is set by hand so that the checks below can tell that the placement's
		// own key limits stay put, even when its only note is dropped. Transpose, in contrast,
		// moves them.
		placement->SetKeyRange(30, 90);
		ApplyToList(&variation, &list);
		EXPECT_EQ(RenderedAt(*placement, 0).fKey, c.fExpected)
			<< c.fLow << ".." << c.fHigh << " mode " << c.fMode << " key " << c.fKey;
		EXPECT_EQ(placement->GetLowestKey(), 30);
		EXPECT_EQ(placement->GetHighestKey(), 90);
	}
}

// Key 30 lies outside 60..64 and would be dropped if the target were a list. On a single placement
// this variation has no effect.
TEST(LimitNoteRangeTest, APlacementAloneIsLeftUnchanged)
{
	Modificator variation = LimitNoteRange(60, 64, kRangeModeRemove);
	auto placement = MakePlacement(0, 512, {{0, 64, 30}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fKey, 30);
}

TEST(LimitNoteRangeTest, TheRangeFollowsEachPlacementsPosition)
{
	Modificator variation = LimitNoteRange(0, 127, kRangeModeRemove);
	UseEnvelope(&variation, 0);
	// The low limit rises to 64 at tick 1024. Key 40 is still inside the range for the placement
	// at 0 and below it for the one at 1024.
	variation.AddEnvelopePoint(0, 1024, 64);
	PlacementList list;
	PlacedPhrase* early = list.Add(MakePlacement(0, 512, {{600, 64, 40}}));
	PlacedPhrase* late = list.Add(MakePlacement(1024, 512, {{0, 64, 40}}));
	ApplyToList(&variation, &list);
	EXPECT_EQ(RenderedAt(*early, 0).fKey, 40);
	EXPECT_EQ(RenderedAt(*late, 0).fKey, kUnresolvedKey);
}
