// The function display: the filled curve with its blended top pixel, the beat lines of the span,
// no beat line for an empty span, values kept inside the frame, and the curve the "Velocity
// Generator" writes into its display parameter.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspectors/UIFunctionDisplay.h"
#include "generators/VariationRegistry.h"
#include "graphics/CanvasTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

namespace {

constexpr uint32 kUntouched = 0xFF123456;
constexpr int32 kLeft = 10;
constexpr int32 kTop = 10;
constexpr int32 kWidth = 240;
constexpr int32 kHeight = 48;
constexpr int32 kBottom = kTop + kHeight;

// One display parameter over spanLow / spanHigh beats, its envelope the given points.
std::unique_ptr<Modificator> Plotted(float spanLow, float spanHigh,
	std::vector<std::pair<int32, float>> points)
{
	auto modificator = std::make_unique<Modificator>();
	ModificatorParam param = {};
	strcpy(param.fLabel, "Function");
	param.fKind = kParamKindFunctionDisplay;
	param.fMaximum = 1;
	param.fRangeLow2 = spanLow;
	param.fRangeHigh2 = spanHigh;
	modificator->SetParamDefinition(0, param);
	modificator->fCount = 1;
	for (const auto& point : points)
		(void)modificator->AddEnvelopePoint(0, point.first, point.second);
	return modificator;
}

struct Plot {
	explicit Plot(Modificator* modificator, int32 parameter = 0) :
		canvas(kLeft + kWidth + 10, kBottom + 10, kUntouched),
		display(kWidth, kHeight, modificator, parameter)
	{
		display.MoveTo(PPoint(kLeft, kTop), false);
		display.ResizeTo(kWidth, kHeight, false);
		display.Draw(&canvas.bitmap);
	}
	uint32 At(int32 column, int32 fromBottom) const
	{
		return canvas.At(kLeft + column, kBottom - 1 - fromBottom);
	}
	// Pixels of the curve's colour in the column, from the bottom.
	int32 Filled(int32 column) const
	{
		int32 n = 0;
		while (n < kHeight && At(column, n) == UIFunctionDisplay::kCurveColour)
			n++;
		return n;
	}
	std::vector<int32> BeatColumns() const
	{
		std::vector<int32> columns;
		for (int32 x = 0; x < kWidth; x++) {
			if (canvas.At(kLeft + x, kTop) == UIFunctionDisplay::kBeatLineColour)
				columns.push_back(x);
		}
		return columns;
	}

	Canvas canvas;
	UIFunctionDisplay display;
};

bool Near(uint32 pixel, uint32 expected, int32 slack)
{
	for (int32 shift = 0; shift < 32; shift += 8) {
		const int32 a = (int32)((pixel >> shift) & 0xFF), b = (int32)((expected >> shift) & 0xFF);
		if (std::abs(a - b) > slack)
			return false;
	}
	return true;
}

}  // namespace

TEST(FunctionDisplay, TheCurveFillsBelowTheValueAndBlendsItsFractionIntoTheTopPixel)
{
	// 0.5 of 48 is 24 whole pixels and nothing left for the pixel above.
	auto half = Plotted(4, 16, {{0, 0.5f}});
	Plot plot(half.get());
	EXPECT_EQ(plot.Filled(100), 24);
	EXPECT_EQ(plot.At(100, 24), UIFunctionDisplay::kBackgroundColour);
	EXPECT_EQ(plot.At(100, 47), UIFunctionDisplay::kBackgroundColour);

	// 0.51 of 48 is 24.48: 24 pixels, then the 25th at alpha 122 over the background.
	auto more = Plotted(4, 16, {{0, 0.51f}});
	Plot blended(more.get());
	EXPECT_EQ(blended.Filled(100), 24);
	const uint32 bg = UIFunctionDisplay::kBackgroundColour, fg = UIFunctionDisplay::kCurveColour;
	uint32 expected = 0xFF000000;
	for (int32 shift = 0; shift < 24; shift += 8) {
		const int32 b = (int32)((bg >> shift) & 0xFF), f = (int32)((fg >> shift) & 0xFF);
		expected |= (uint32)(b + (f - b) * 122 / 255) << shift;
	}
	EXPECT_TRUE(Near(blended.At(100, 24), expected, 2)) << std::hex << blended.At(100, 24);

	// The frame is the display's: nothing outside it is touched.
	EXPECT_EQ(plot.canvas.At(kLeft - 1, kTop + 5), kUntouched);
	EXPECT_EQ(plot.canvas.At(kLeft + kWidth, kTop + 5), kUntouched);
	EXPECT_EQ(plot.canvas.At(kLeft + 5, kBottom), kUntouched);
}

TEST(FunctionDisplay, BeatLinesMarkEachBeatOfTheSpan)
{
	// The smaller spare value is the span: 4 beats over 240 columns, a line where each beat
	// starts as the single-precision steps add up.
	auto curve = Plotted(16, 4, {{0, 0.25f}});
	Plot plot(curve.get());
	const std::vector<int32> beats = plot.BeatColumns();
	ASSERT_EQ(beats.size(), 4u);
	EXPECT_EQ(beats[0], 0);
	for (int32 i = 1; i < 4; i++)
		EXPECT_TRUE(beats[(size_t)i] == 60 * i || beats[(size_t)i] == 60 * i + 1)
			<< beats[(size_t)i];
	// The line crosses the curve in its own colour: the column is not the curve's there.
	EXPECT_EQ(plot.At(0, 3), UIFunctionDisplay::kBeatLineOnCurveColour);
	EXPECT_EQ(plot.At(1, 3), UIFunctionDisplay::kCurveColour);

	// With an empty span every column shows the value at tick 0, and no beat starts.
	auto rising = Plotted(0, 16, {{0, 0.25f}, {1024, 1.0f}});
	Plot flat(rising.get());
	EXPECT_TRUE(flat.BeatColumns().empty());
	for (const int32 column : {0, 120, 239})
		EXPECT_EQ(flat.Filled(column), 12) << column;
}

TEST(FunctionDisplay, ValuesOutsideTheRangeStayInsideTheFrame)
{
	auto wild = Plotted(4, 16, {{0, -0.5f}, {512, 2.0f}});
	Plot plot(wild.get());
	for (int32 x = 0; x < plot.canvas.bitmap.Width(); x++) {
		EXPECT_EQ(plot.canvas.At(x, kBottom + 2), kUntouched);
		EXPECT_EQ(plot.canvas.At(x, kTop - 1), kUntouched);
	}
	// Below zero nothing of the curve is drawn; above one the column is full.
	EXPECT_EQ(plot.Filled(1), 0);
	EXPECT_EQ(plot.Filled(239), kHeight);
}

TEST(FunctionDisplay, ShowsTheCurveTheVelocityGeneratorApplies)
{
	Modificator* velocity = DefineVelocityGenerator(new Modificator);
	std::unique_ptr<Modificator> owned(velocity);
	ASSERT_EQ(velocity->ParamDefinition(1).fKind, kParamKindFunctionDisplay);
	// A sine over a four-beat phrase of notes; the user's change makes the curve drawn anew.
	Phrase phrase;
	phrase.SetLength(1024);
	for (int32 start = 0; start < 1024; start += 64) {
		PhraseEvent note;
		note.fStart = start;
		note.fLength = 64;
		note.fKey = 60;
		note.fFlags = kEventAbsoluteForm;
		note.fLevel = 1.0f;
		phrase.AddEvent(note);
	}
	PlacedPhrase placement(&phrase);
	placement.GetRendered()->CopyFrom(phrase);
	velocity->SetParamConstant(2, 0.5f);
	velocity->fParams[2].fFlags |= kParamChangedByUser;
	(void)velocity->Apply(&placement, nullptr, nullptr);
	ASSERT_GT(velocity->Envelope(1).fCount, 2);

	Plot plot(velocity, 1);
	float step =
		std::min(velocity->fParams[1].fRangeLow2, velocity->fParams[1].fRangeHigh2) / kWidth;
	float t = 0;
	int32 lowest = kHeight, highest = 0;
	for (int32 x = 0; x < kWidth; x++, t += step) {
		const float v = velocity->GetParamValue(1, (int32)(t * 256));
		const int32 expected = std::clamp((int32)std::floor(kHeight * v), 0, kHeight);
		// A beat line replaces the curve's colour in its column; a top pixel of nearly full
		// coverage blends into the curve's own colour.
		if (plot.At(x, 0) != UIFunctionDisplay::kBeatLineOnCurveColour) {
			EXPECT_NEAR(plot.Filled(x), expected, 1) << x;
		}
		lowest = std::min(lowest, expected);
		highest = std::max(highest, expected);
	}
	// It is a curve, not a line.
	EXPECT_GT(highest - lowest, 10);
}
