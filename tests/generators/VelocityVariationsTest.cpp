// Tests of "Expression", "Velocity Generator", "Audio Gain" and the velocity functions.
#include "generators/VelocityVariations.h"

#include <cmath>

#include <gtest/gtest.h>

#include "generators/VariationRegistry.h"
#include "generators/VariationTestSupport.h"
#include "generators/VelocityFunctions.h"
#include "phrases/PlacementServices.h"
#include "phrases/ProgramRandom.h"

using variationtest::ApplyToList;
using variationtest::MakePlacement;
using variationtest::Note;
using variationtest::PlacementList;
using variationtest::RenderedAt;

namespace {

// Applies the velocity variations to hand-made notes and checks the level and level code each note
// ends up with. Expression turns codes into scaled levels. Velocity Generator evaluates a wave at
// each note's tick and writes a velocity code for a single placement, but a level for a track's
// list; it also keeps a display curve that is redrawn after a user change. Expected noise is found
// by reseeding the shared random generator and repeating the draws in note order. These constants
// are parameter indices and have to match the order in DefineVelocityGenerator.
enum {
	kFunction = 0,
	kDisplay = 1,
	kFrequency = 2,
	kAmplitude = 3,
	kPhase = 4,
	kOffset = 5,
	kLinearity = 6,
	kRandomness = 7,
};

// A track whose composition is songLength ticks long (0: no composition).
class SongTrack : public PlacementTrack {
public:
	explicit SongTrack(int32 songLength) : fSongLength(songLength) {}

	int32 Kind() const override { return kTrackKindNone; }
	const Instrument* GetInstrument() const override { return nullptr; }
	// Supplies no context: both output pointers are set to null.
	void BuildContextForPlacement(PlacedPhrase*, const uint32** tags,
		const uint32** values) override
	{
		*tags = nullptr;
		*values = nullptr;
	}
	bool ChordAndScaleAt(int32, Chord*, Scale*) override { return false; }
	void ValidatePhrases() override {}
	void InvalidateAll() override {}
	// The only answer the tests vary; the linear ramp takes its length from it.
	int32 SongLength() const override { return fSongLength; }

private:
	int32 fSongLength;
};

Modificator Expression()
{
	Modificator variation;
	DefineExpression(&variation);
	return variation;
}

Modificator VelocityGenerator()
{
	Modificator variation;
	DefineVelocityGenerator(&variation);
	return variation;
}

// The seed of "function" fixed to a known value, and the curve already drawn.
void FixSeed(Modificator* variation, uint32 seed)
{
	variation->fParams[kFunction].fSeed = seed;
	variation->fParams[kFunction].fFlags |= kParamSeedFixed;
	// Clearing the change flag matters: an application that finds it set draws a new seed and
	// would replace the one given here.
	variation->fParams[kFunction].fFlags &= ~(uint32)kParamChangedByUser;
}

}  // namespace

// #pragma mark - Expression

TEST(ExpressionTest, AccentsAndVelocitiesBecomeScaledLevels)
{
	struct Case {
		float fLevel;
		int8 fCode;
		float fExpected;
	};
	// With the defaults, code -1 gives 0.9, -2 gives 0.9 * 0.8 = 0.72 and -3 gives 0.9 * 0.6 =
	// 0.54. Codes from 0 up are velocities out of 127, so code 0 is silence and not an accent.
	const Case cases[] = {
		{1.0f, -1, 0.9f},
		{1.0f, -2, 0.72f},
		{1.0f, -3, 0.54f},
		{1.0f, 100, 0.9f * 100.0f / 127.0f},
		{0.5f, -1, 0.45f},
		// A level that cannot be meant plays as 1.0.
		{25.0f, -1, 0.9f},
		{-0.5f, -2, 0.72f},
		{NAN, -3, 0.54f},
		{1.0f, 0, 0.0f},
	};
	for (const Case& c : cases) {
		Modificator variation = Expression();
		Note note{0};
		note.fLevel = c.fLevel;
		note.fLevelCode = c.fCode;
		auto placement = MakePlacement(0, 1024, {note});
		variation.Apply(placement.get(), nullptr, nullptr);
		EXPECT_NEAR(RenderedAt(*placement, 0).fLevel, c.fExpected, 1e-5)
			<< c.fLevel << " " << (int)c.fCode;
	}
}

TEST(ExpressionTest, DownbeatEmphasisLiftsBeatsTwoAndFour)
{
	Modificator variation = Expression();
	// With 20, notes on beats two and four gain 0.2 before the overall 0.9 is applied, and the
	// others lose 0.2.
	variation.SetParamConstant(4, 20);
	auto placement = MakePlacement(1024, 1024,
		{{256, 64, 60, 0, 1.0f, -2}, {0, 64, 60, 0, 1.0f, -2}, {384, 64, 60, 0, 1.0f, -2},
			// Humanized by 10 ticks: still beat 4 by its grid position.
			{778, 64, 60, 10, 1.0f, -1}, {512, 64, 60, 0, 1.0f, -3}});
	variation.Apply(placement.get(), nullptr, nullptr);
	// Tick 256 is beat two: 0.8 + 0.2 = 1.0, times 0.9.
	EXPECT_NEAR(RenderedAt(*placement, 0).fLevel, 0.9f, 1e-5);
	EXPECT_NEAR(RenderedAt(*placement, 1).fLevel, 0.54f, 1e-5);
	// Tick 384 lies between beats and is lowered like a weak beat: (0.8 - 0.2) * 0.9 = 0.54.
	EXPECT_NEAR(RenderedAt(*placement, 2).fLevel, 0.54f, 1e-5);
	// The grid position is 778 - 10 = 768, beat four. 1.0 + 0.2 is held at 1.0 before scaling, so
	// the level stays 0.9.
	EXPECT_NEAR(RenderedAt(*placement, 3).fLevel, 0.9f, 1e-5);
	EXPECT_NEAR(RenderedAt(*placement, 4).fLevel, 0.9f * 0.4f, 1e-5);
}

TEST(ExpressionTest, StoredValuesBeyondTheirRangeKeepLevelsPlayable)
{
	Modificator variation = Expression();
	// Unlimited, 500 and 900 percent would multiply to a level of 45, and -50 percent would make
	// the second note negative. The results have to stay within 0 to 1.
	variation.SetParamConstant(0, 500);
	variation.SetParamConstant(1, 900);
	variation.SetParamConstant(2, -50);
	auto placement = MakePlacement(0, 1024, {{0, 64, 60, 0, 1.0f, -1}, {0, 64, 60, 0, 1.0f, -2}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_FLOAT_EQ(RenderedAt(*placement, 0).fLevel, 1.0f);
	EXPECT_FLOAT_EQ(RenderedAt(*placement, 1).fLevel, 0.0f);
}

// #pragma mark - Velocity functions

TEST(VelocityFunctionTest, WavesAndRamp)
{
	struct Case {
		int32 fTick;
		int32 fFunction;
		float fP1;
		float fP2;
		float fP3;
		float fP4;
		int32 fLength;
		float fExpected;
	};
	// A beat is 256 ticks and the frequency counts periods per beat: the sine at tick 640 is 2.5 *
	// 0.1 = a quarter period in, its peak. The square wave is low in the first half of its period
	// and high from tick 128. The ramp runs from -1 to 1 over the length and stays at -1 when the
	// length is 0. An unknown function number gives 0, even with an offset.
	const Case cases[] = {
		{0, kVelocitySine, 0.1f, 1, 0, 0, 1024, 0.0f},
		{640, kVelocitySine, 0.1f, 1, 0, 0, 1024, 1.0f},
		{64, kVelocityTriangle, 1, 1, 0, 0, 1024, 1.0f},
		{128, kVelocityTriangle, 1, 1, 0, 0, 1024, 0.0f},
		{192, kVelocityTriangle, 1, 1, 0, 0, 1024, -1.0f},
		{32, kVelocityTriangle, 1, 0.5f, 0, 0.25f, 1024, 0.75f},
		{64, kVelocitySawtooth, 1, 1, 0, 0, 1024, 0.5f},
		{100, kVelocitySquare, 1, 1, 0, 0, 1024, -1.0f},
		{128, kVelocitySquare, 1, 1, 0, 0, 1024, 1.0f},
		// The phase shifts the wave: half a period.
		{0, kVelocitySquare, 1, 1, 0.5f, 0, 1024, 1.0f},
		{0, kVelocityLinear, 0, 1, 0, 0, 1024, -1.0f},
		{512, kVelocityLinear, 0, 1, 0, 0, 1024, 0.0f},
		{1024, kVelocityLinear, 0, 1, 0, 0, 1024, 1.0f},
		{512, kVelocityLinear, 0, 1, 0, 0, 0, -1.0f},
		{0, 9, 1, 1, 0, 0.5f, 1024, 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(EvaluateVelocityFunction(c.fTick, c.fFunction, c.fP1, c.fP2, c.fP3, c.fP4,
						c.fLength),
			c.fExpected, 1e-3)
			<< "function " << c.fFunction << " tick " << c.fTick;
	}
	EXPECT_FLOAT_EQ(VelocityWaveFallingRamp(0.25f), 0.5f);
}

TEST(VelocityFunctionTest, LinearityBendsTheCurve)
{
	EXPECT_FLOAT_EQ(ApplyLinearityCurve(0.3f, 0.0f), 0.3f);
	// -0.9: exponent 10.
	EXPECT_NEAR(ApplyLinearityCurve(0.5f, -0.9f), std::pow(0.5f, 10.0f), 1e-6);
	// A negative input keeps its sign: the curve bends the magnitude.
	EXPECT_NEAR(ApplyLinearityCurve(-0.5f, -0.9f), -std::pow(0.5f, 10.0f), 1e-6);
	// 0.1: exponent 2.
	EXPECT_NEAR(ApplyLinearityCurve(0.5f, 0.1f), 0.75f, 1e-6);
	// The input is not clamped to 1 first, which would give 1.0; instead 1 - 0.5 * 0.5 = 0.75, the
	// same as for 0.5.
	EXPECT_NEAR(ApplyLinearityCurve(1.5f, 0.1f), 0.75f, 1e-6);
	EXPECT_LT(ApplyLinearityCurve(0.5f, -0.5f), 0.5f);
	EXPECT_GT(ApplyLinearityCurve(0.5f, 0.5f), 0.5f);
}

// #pragma mark - Velocity Generator

TEST(VelocityGeneratorTest, DefaultsOnAPlacementGiveVelocityCodes)
{
	Modificator variation = VelocityGenerator();
	// Positioned at 2048 to show that a single placement is evaluated from its own start: the
	// first note reads the wave at tick 0, not 2048.
	auto placement = MakePlacement(2048, 1024, {{0, 64, 60, 0, 0.3f, -1}, {640}, {128}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_FLOAT_EQ(RenderedAt(*placement, 0).fLevel, 1.0f);
	// The sine is 0 at the start, so y is 0.5 and 63.5 is cut to 63. The code now carries the
	// velocity, and the old level of 0.3 is replaced by 1.0.
	EXPECT_EQ(RenderedAt(*placement, 0).fLevelCode, 63);
	EXPECT_FLOAT_EQ(RenderedAt(*placement, 1).fLevel, 1.0f);
	// At the peak, y can fall just short of 1, and cutting off the fraction then gives 126 instead
	// of 127.
	EXPECT_GE(RenderedAt(*placement, 1).fLevelCode, 126);
	// Tick 128 is 0.5 beats, at the default frequency of 0.1.
	float y = 0.5f + 0.5f * (float)std::sin((double)(6.28f * 0.5f * 0.1f));
	EXPECT_EQ(RenderedAt(*placement, 2).fLevelCode, (int8)(y * 127.0f));
	// The display range is in beats: 1024 / 256 = 4.
	EXPECT_FLOAT_EQ(variation.fParams[kDisplay].fRangeLow2, 4.0f);
}

TEST(VelocityGeneratorTest, SquareOnATrackSetsLevelsByHalfBeats)
{
	Modificator variation = VelocityGenerator();
	variation.SetParamConstant(kFunction, 3);
	variation.SetParamConstant(kFrequency, 1);
	PlacementList list;
	PlacedPhrase* first = list.Add(MakePlacement(0, 512, {{0}, {64}, {128}, {192}, {300}}));
	PlacedPhrase* second = list.Add(MakePlacement(640, 512, {{0}}));
	ApplyToList(&variation, &list);
	const float expected[] = {0, 0, 1, 1, 0};
	for (int32 i = 0; i < 5; i++) {
		EXPECT_FLOAT_EQ(RenderedAt(*first, i).fLevel, expected[i]) << i;
		// On a list the level carries the result and the code is set to -1, the reverse of a
		// single placement.
		EXPECT_EQ(RenderedAt(*first, i).fLevelCode, -1) << i;
	}
	// The note lies at track tick 640, 128 ticks into its beat and so in the high half. Counted
	// from the placement's start it would be tick 0 and low.
	EXPECT_FLOAT_EQ(RenderedAt(*second, 0).fLevel, 1.0f);
}

TEST(VelocityGeneratorTest, TheTrackLengthDrivesTheLinearRamp)
{
	struct Case {
		int32 fSongLength;
		bool fWithTrack;
		float fExpected;
		float fBeats;
	};
	// The note lies at track tick 2048.
	const Case cases[] = {{8192, true, 0.25f, 32.0f}, {0, true, 0.5f, 16.0f},
		{8192, false, 0.5f, 16.0f}};
	// When there is no track, or its song length is 0, the ramp runs over 4096 ticks: 2048 / 4096
	// = 0.5, shown as 16 beats.
	for (const Case& c : cases) {
		// Declared before the list, so it outlives the placement that points to it.
		SongTrack track(c.fSongLength);
		Modificator variation = VelocityGenerator();
		variation.SetParamConstant(kFunction, 4);
		PlacementList list;
		PlacedPhrase* placement = list.Add(MakePlacement(1024, 2048, {{1024}}));
		if (c.fWithTrack)
			placement->SetTrack(&track);
		ApplyToList(&variation, &list);
		EXPECT_NEAR(RenderedAt(*placement, 0).fLevel, c.fExpected, 1e-5) << c.fSongLength;
		EXPECT_FLOAT_EQ(variation.fParams[kDisplay].fRangeLow2, c.fBeats);
	}
	Modificator variation = VelocityGenerator();
	PlacementList empty;
	ApplyToList(&variation, &empty);
	// An empty list still draws the curve, over the same 16 beats: 16 * 8 intervals plus the end
	// point make 129.
	EXPECT_EQ(variation.Envelope(kDisplay).fCount, 129);
}

TEST(VelocityGeneratorTest, TheFirstApplicationDrawsTheDisplayCurve)
{
	Modificator variation = VelocityGenerator();
	// A newly defined generator already counts as changed, which is what makes its first
	// application draw the curve.
	ASSERT_NE(variation.fParams[kFunction].fFlags & kParamChangedByUser, 0u);
	auto placement = MakePlacement(0, 1024, {{0}});
	variation.Apply(placement.get(), nullptr, nullptr);
	// Points every eighth beat over four beats, both ends included.
	ASSERT_EQ(variation.Envelope(kDisplay).fCount, 33);
	int32 tick;
	float value;
	ASSERT_EQ(variation.GetEnvelopePoint(kDisplay, 0, &tick, &value), P_OK);
	EXPECT_EQ(tick, 0);
	EXPECT_FLOAT_EQ(value, 0.5f);
	ASSERT_EQ(variation.GetEnvelopePoint(kDisplay, 32, &tick, &value), P_OK);
	EXPECT_EQ(tick, 1024);
	// One application clears the change flag on every parameter, not just on the one that had it.
	for (int32 param = 0; param < variation.fCount; param++)
		EXPECT_EQ(variation.fParams[param].fFlags & kParamChangedByUser, 0u) << param;
	EXPECT_NE(variation.fParams[kFunction].fFlags & kParamSeedFixed, 0u);
	EXPECT_NE(variation.fParams[kFunction].fSeed, 0u);

	// Without a change the curve is left as it is.
	variation.AddEnvelopePoint(kDisplay, 5000, 0.25f);
	variation.Apply(placement.get(), nullptr, nullptr);
	// The 33 drawn points plus the one added by hand; a redraw would have dropped that one.
	EXPECT_EQ(variation.Envelope(kDisplay).fCount, 34);
	// A change by the user draws it anew.
	variation.fParams[kLinearity].fFlags |= kParamChangedByUser;
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(variation.Envelope(kDisplay).fCount, 33);
}

TEST(VelocityGeneratorTest, TheCurveOfTheLongestPlacementIsDrawnWithinTheEnvelopesBound)
{
	Modificator variation = VelocityGenerator();
	// The linear ramp has a known value at the midpoint, which the last check uses.
	variation.SetParamConstant(kFunction, 4);
	auto placement = MakePlacement(0, kMaxPlacementTicks, {{0}});
	variation.Apply(placement.get(), nullptr, nullptr);
	const ParamEnvelope& curve = variation.Envelope(kDisplay);
	ASSERT_GT(curve.fCount, 1);
	EXPECT_LE(curve.fCount, kMaxEnvelopePoints);
	EXPECT_EQ(curve.fPoints[0].fTick, 0);
	// Staying within the point limit must not cut the curve short: it has to reach the placement's
	// end.
	EXPECT_GE(curve.fPoints[curve.fCount - 1].fTick, kMaxPlacementTicks);
	for (int32 i = 1; i < curve.fCount; i++)
		ASSERT_GT(curve.fPoints[i].fTick, curve.fPoints[i - 1].fTick) << i;
	// The middle point lies about halfway along the ramp, so its value is close to 0.5.
	EXPECT_NEAR(curve.fPoints[curve.fCount / 2].fValue, 0.5f, 0.01f);
}

TEST(VelocityGeneratorTest, NoiseRestartsFromTheSeedOnEveryRender)
{
	Modificator variation = VelocityGenerator();
	// At 0.5 the noise term 0.5 * r - 0.25 lies between -0.25 and 0.25, centred on the wave.
	variation.SetParamConstant(kRandomness, 0.5f);
	FixSeed(&variation, 777);
	std::vector<Note> notes = {{0}, {100}, {200}, {300}};
	auto placement = MakePlacement(0, 1024, notes);
	variation.Apply(placement.get(), nullptr, nullptr);

	// Restarts the shared generator and takes one draw per note in stored order; any extra draw in
	// between would shift the values that follow.
	SetRandomSeed(777);
	for (int32 i = 0; i < 4; i++) {
		float w = EvaluateVelocityFunction(notes[i].fStart, 0, 0.1f, 1.0f, 0.0f, 0.0f, 1024);
		float r = (float)(Random() & 0x7FFF) / 32768.0f;
		float y = 0.5f + 0.5f * (w + 0.5f * r - 0.25f);
		// Limiting y to 0 to 1 keeps the code within 0 to 127, which fits an int8.
		y = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
		EXPECT_EQ(RenderedAt(*placement, i).fLevelCode, (int8)(y * 127.0f)) << i;
	}

	auto again = MakePlacement(0, 1024, notes);
	variation.Apply(again.get(), nullptr, nullptr);
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(RenderedAt(*again, i).fLevelCode, RenderedAt(*placement, i).fLevelCode) << i;

	// A change in the panel releases the seed: a new one is drawn and fixed.
	variation.fParams[kFrequency].fFlags |= kParamChangedByUser;
	variation.Apply(again.get(), nullptr, nullptr);
	EXPECT_NE(variation.fParams[kFunction].fSeed, 777u);
	EXPECT_NE(variation.fParams[kFunction].fFlags & kParamSeedFixed, 0u);
}

TEST(VelocityGeneratorTest, AStoredFunctionBeyondTheListIsTheLastItem)
{
	Modificator stored = VelocityGenerator();
	stored.SetParamConstant(kFunction, 12);
	Modificator linear = VelocityGenerator();
	linear.SetParamConstant(kFunction, 4);
	auto a = MakePlacement(0, 1024, {{256}, {768}});
	auto b = MakePlacement(0, 1024, {{256}, {768}});
	stored.Apply(a.get(), nullptr, nullptr);
	linear.Apply(b.get(), nullptr, nullptr);
	for (int32 i = 0; i < 2; i++)
		EXPECT_EQ(RenderedAt(*a, i).fLevelCode, RenderedAt(*b, i).fLevelCode);
	// Pins the shared result to a known value: 256 / 1024 * 127 = 31.75, cut to 31.
	EXPECT_EQ(RenderedAt(*b, 0).fLevelCode, 31);
}

// #pragma mark - Audio Gain

TEST(AudioGainTest, ApplyingChangesNothing)
{
	Modificator variation;
	DefineAudioGain(&variation);
	// Level and code differ from the Note defaults of 1.0 and -1, so a reset to those would show.
	auto placement = MakePlacement(0, 1024, {{10, 64, 60, 0, 0.5f, -2}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fStart, 10);
	EXPECT_FLOAT_EQ(RenderedAt(*placement, 0).fLevel, 0.5f);
	EXPECT_EQ(RenderedAt(*placement, 0).fLevelCode, -2);
}
