// Tests of the alpha-ramp and colour-gradient spans: the fixed-point steps, both blend modes,
// spans cut at either side of the bitmap, rounded rect edges and degenerate spans.
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "PAlphaRampSpans.h"

namespace {

std::vector<uint32> AlphasOfRow(const Canvas& canvas, int32 y, int32 from, int32 to)
{
	std::vector<uint32> alphas;
	for (int32 x = from; x < to; x++)
		alphas.push_back(canvas.At(x, y) >> 24);
	return alphas;
}

}  // namespace

TEST(AlphaRampSpanTest, StepsInFixedPoint)
{
	Canvas canvas(32, 4);
	DrawAlphaRampSpan(canvas.bitmap, 10, 20, 1, 0x000000, 0, 48, 0);
	EXPECT_EQ(AlphasOfRow(canvas, 1, 10, 20),
		(std::vector<uint32>{0, 4, 9, 14, 19, 23, 28, 33, 38, 43}));
	EXPECT_EQ(canvas.At(9, 1), 0u);
	EXPECT_EQ(canvas.At(20, 1), 0u);
	// A falling ramp steps down by the same amounts, cut towards zero.
	DrawAlphaRampSpan(canvas.bitmap, 10, 20, 2, 0x000000, 48, 0, 0);
	EXPECT_EQ(AlphasOfRow(canvas, 2, 10, 12), (std::vector<uint32>{48, 43}));
}

TEST(AlphaRampSpanTest, BlendKeepsColourAtAlphaZeroAndLeavesPixelsOpaque)
{
	Canvas canvas(32, 2, 0x80204060);
	DrawAlphaRampSpan(canvas.bitmap, 0, 10, 0, 0xFFFFFF, 0, 255, 1);
	EXPECT_EQ(canvas.At(0, 0), 0xFF204060u);
	// Alpha 229 at pixel 9: each channel (old x 27 + 255 x 229) >> 8.
	EXPECT_EQ(canvas.At(9, 0), 0xFFE7EAEEu);
	// Store mode writes colour and alpha without looking at the pixel.
	DrawAlphaRampSpan(canvas.bitmap, 0, 10, 1, 0x123456, 100, 100, 0);
	EXPECT_EQ(canvas.At(5, 1), 0x64123456u);
}

TEST(AlphaRampSpanTest, ClippedSpansShowTheirPartOfTheRamp)
{
	// Cut at the left: the first visible pixel has the value of its place on the ramp.
	Canvas left(16, 1, 0, PPoint(10, 0));
	DrawAlphaRampSpan(left.bitmap, 0, 20, 0, 0, 0, 200, 0);
	EXPECT_EQ(left.At(0, 0) >> 24, 100u);
	EXPECT_EQ(left.At(9, 0) >> 24, 190u);
	// Cut at the right: the span still starts at its first value.
	Canvas right(10, 1);
	DrawAlphaRampSpan(right.bitmap, 0, 20, 0, 0, 0, 200, 0);
	EXPECT_EQ(AlphasOfRow(right, 0, 0, 3), (std::vector<uint32>{0, 10, 20}));
	EXPECT_EQ(right.At(9, 0) >> 24, 90u);
	// Cut at both sides.
	Canvas both(4, 1, 0, PPoint(5, 0));
	DrawAlphaRampSpan(both.bitmap, 0, 20, 0, 0, 0, 200, 0);
	EXPECT_EQ(AlphasOfRow(both, 0, 0, 4), (std::vector<uint32>{50, 60, 70, 80}));
}

TEST(AlphaRampSpanTest, DegenerateSpansDrawAtMostTheirPixel)
{
	Canvas canvas(32, 2);
	// Both ends in one whole pixel: no steps to divide into.
	DrawAlphaRampSpan(canvas.bitmap, 10.2f, 10.8f, 0, 0xFFFFFF, 77, 200, 0);
	EXPECT_EQ(canvas.Drawn(), (std::set<std::pair<int32, int32>>{{10, 0}}));
	EXPECT_EQ(canvas.At(10, 0), 0x4DFFFFFFu);
	// Reversed or outside spans and non-finite ends draw nothing.
	DrawAlphaRampSpan(canvas.bitmap, 20, 12, 1, 0xFFFFFF, 0, 255, 0);
	DrawAlphaRampSpan(canvas.bitmap, 40, 60, 1, 0xFFFFFF, 0, 255, 0);
	DrawAlphaRampSpan(canvas.bitmap, NAN, 60, 1, 0xFFFFFF, 0, 255, 0);
	DrawColorGradientSpan(canvas.bitmap, 5, INFINITY, 1, 0xFF000000, 0xFFFFFFFF);
	EXPECT_EQ(canvas.Drawn().size(), 1u);
}

TEST(FillAlphaRampRectTest, RoundsEdgesAndReportsTheCoveredPart)
{
	Canvas canvas(32, 8);
	const PRect covered =
		FillAlphaRampRect(canvas.bitmap, PRect(10.4f, 2, 19.6f, 5), 0, 0x000000, 0, 100);
	EXPECT_EQ(covered, PRect(10, 2, 20, 5));
	for (int32 y = 2; y < 5; y++) {
		EXPECT_EQ(canvas.At(9, y), 0u);
		EXPECT_EQ(canvas.At(10, y), 0u);
		EXPECT_EQ(canvas.At(19, y) >> 24, 90u);
		EXPECT_EQ(canvas.At(20, y), 0u);
	}
	EXPECT_EQ(canvas.At(15, 1), 0u);
	EXPECT_EQ(canvas.At(15, 5), 0u);
	const PRect outside = FillAlphaRampRect(canvas.bitmap, PRect(40, 2, 50, 5), 1, 0x000000, 0, 48);
	EXPECT_FALSE(outside.IsValid());
}

TEST(ColorGradientSpanTest, RunsFromOneColourToTheOtherOpaque)
{
	Canvas canvas(16, 1);
	DrawColorGradientSpan(canvas.bitmap, 0, 16, 0, 0x00FF0000, 0x000000FF);
	EXPECT_EQ(canvas.At(0, 0), 0xFFFF0000u);
	// 15 steps of 255 / 16 = 15.9375 (1044480 in 16.16) from each end.
	EXPECT_EQ(canvas.At(15, 0), 0xFF0F00EFu);
	for (int32 x = 1; x < 16; x++) {
		EXPECT_LT((canvas.At(x, 0) >> 16) & 0xFF, (canvas.At(x - 1, 0) >> 16) & 0xFF);
		EXPECT_GT(canvas.At(x, 0) & 0xFF, canvas.At(x - 1, 0) & 0xFF);
	}
}
