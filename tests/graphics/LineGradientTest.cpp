// Tests of clipped line drawing, linear gradients, gradient trapezoids and dot patterns.
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "PBitmapDraw.h"
#include "PGradient.h"
#include "PLine.h"

namespace {

using Points = std::set<std::pair<int32, int32>>;

// Draws one line on a fresh canvas and returns its pixels as a set. A set is sorted and holds each
// pixel once, so tests compare the shape and not the order of drawing.
Points DrawOne(PPoint a, PPoint b, int32 mode = 0, int32 size = 100)
{
	Canvas c(size, size);
	DrawLine(c.bitmap, c.bitmap.Bounds(), a, b, mode, 0xFFFFFFFF);
	return c.Drawn();
}

}  // namespace

TEST(ClipLineTest, Cases)
{
	const PRect clip(0, 0, 10, 10);
	PPoint a(-5, 5), b(15, 5);
	// ClipLine moves both ends in place, and the clip edges count as inside: the right end lands
	// on x = 10. The points must be set again before each case.
	ASSERT_TRUE(ClipLine(clip, a, b));
	EXPECT_EQ(a, PPoint(0, 5));
	EXPECT_EQ(b, PPoint(10, 5));

	a = PPoint(3, -4);
	b = PPoint(3, 20);
	ASSERT_TRUE(ClipLine(clip, a, b));
	EXPECT_EQ(a, PPoint(3, 0));
	EXPECT_EQ(b, PPoint(3, 10));

	a = PPoint(5, 5);
	b = PPoint(20, 20);
	ASSERT_TRUE(ClipLine(clip, a, b));
	EXPECT_EQ(b, PPoint(10, 10));

	a = PPoint(-5, -5);
	b = PPoint(15, 15);
	ASSERT_TRUE(ClipLine(clip, a, b));
	EXPECT_EQ(a, PPoint(0, 0));
	EXPECT_EQ(b, PPoint(10, 10));

	// This line overlaps the clip in both x and y ranges but passes the corner (0, 0) outside, on
	// x + y = -3. A test of the ranges alone would accept it.
	a = PPoint(-5, 2);
	b = PPoint(2, -5);
	EXPECT_FALSE(ClipLine(clip, a, b));
	// Equal ends have no direction to cut along, so the answer depends on whether the point is
	// inside, edges included.
	a = PPoint(11, 3);
	b = PPoint(11, 3);
	EXPECT_FALSE(ClipLine(clip, a, b));
	a = PPoint(10, 10);
	b = PPoint(10, 10);
	EXPECT_TRUE(ClipLine(clip, a, b));
}

TEST(DrawLineTest, HorizontalAcrossTheWholeBitmap)
{
	const Points drawn = DrawOne(PPoint(-10, 50), PPoint(200, 50));
	// Both ends lie outside the bitmap, so a count of 100 means that every column from 0 to 99 is
	// drawn.
	ASSERT_EQ(drawn.size(), 100u);
	EXPECT_TRUE(drawn.count({0, 50}));
	EXPECT_TRUE(drawn.count({99, 50}));
}

TEST(DrawLineTest, ShapesFromTheStepper)
{
	EXPECT_EQ(DrawOne(PPoint(3, 3), PPoint(3, 3)), (Points{{3, 3}}));
	// Swapping the ends gives the same pixels, and both ends are drawn, hence 11 pixels from 0 to
	// 10.
	EXPECT_EQ(DrawOne(PPoint(10, 5), PPoint(0, 5)), DrawOne(PPoint(0, 5), PPoint(10, 5)));
	EXPECT_EQ(DrawOne(PPoint(0, 5), PPoint(10, 5)).size(), 11u);
	EXPECT_EQ(DrawOne(PPoint(0, 0), PPoint(4, 4)),
		(Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
	// At x = 1 the exact y is 0.5, a tie that the stepper resolves to row 1. Ties differ by
	// direction, so the expected sets of the steep cases below are not mirror images of each
	// other.
	EXPECT_EQ(DrawOne(PPoint(0, 0), PPoint(4, 2)),
		(Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
	// Steep down: D = dy - 2dx = 0 at the start moves straight down.
	EXPECT_EQ(DrawOne(PPoint(0, 0), PPoint(2, 4)),
		(Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}));
	// Shallow up from (0, 4): D = dx + 2dy = 0 moves right first.
	EXPECT_EQ(DrawOne(PPoint(0, 4), PPoint(4, 2)),
		(Points{{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}));
	// Steep up.
	EXPECT_EQ(DrawOne(PPoint(0, 4), PPoint(2, 0)),
		(Points{{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}));
	EXPECT_EQ(DrawOne(PPoint(5, 9), PPoint(5, 6)), (Points{{5, 6}, {5, 7}, {5, 8}, {5, 9}}));
}

TEST(DrawLineTest, ModesAndClipping)
{
	// Mode 2 draws nothing.
	EXPECT_TRUE(DrawOne(PPoint(0, 0), PPoint(9, 9), 2).empty());
	EXPECT_TRUE(DrawOne(PPoint(-20, -5), PPoint(-3, 40)).empty());
	Canvas c(10, 10, 0xFF000000);
	DrawLine(c.bitmap, PRect(0, 0, 5, 10), PPoint(0, 2), PPoint(9, 2), 1, 0xFFFFFFFF);
	// Blending an opaque colour still goes through the formula. The segment is cut at x = 4.5
	// and the stepper's ceil(4.5) steps reach column 5.
	EXPECT_EQ(c.At(0, 2), 0xFFFEFEFEu);
	EXPECT_EQ(c.At(5, 2), 0xFFFEFEFEu);
	EXPECT_EQ(c.At(6, 2), 0xFF000000u);
	Canvas d(10, 10);
	// The bounds are smaller than the buffer and the clip is far larger than both, so only the
	// bounds can hold the line back. On this diagonal x equals y, which is why checking x is
	// enough.
	d.bitmap.SetBounds(PRect(2, 2, 8, 8));
	DrawLine(d.bitmap, PRect(-100, -100, 100, 100), PPoint(0, 0), PPoint(9, 9), 0, 1);
	for (const auto& p : d.Drawn()) {
		EXPECT_GE(p.first, 2);
		EXPECT_LT(p.first, 8);
	}
}

TEST(LinearGradientTest, HorizontalBlackToWhite)
{
	Canvas c(10, 1);
	const PRect filled = FillLinearGradient(c.bitmap, PRect(0, 0, 10, 1), PPoint(0, 0), ColorBlack,
		PPoint(10, 0), ColorWhite);
	EXPECT_EQ(filled, PRect(0, 0, 10, 1));
	// Colours are taken at pixel centres: t = 0.05 gives 255 x 0.05 = 12.75, cut to 12 = 0x0C, and
	// the last pixel at t = 0.95 gives 242 = 0xF2. Neither end colour appears in full.
	EXPECT_EQ(c.At(0, 0), 0xFF0C0C0Cu);
	EXPECT_EQ(c.At(9, 0), 0xFFF2F2F2u);
}

TEST(LinearGradientTest, BeyondTheEndPointsAndVertical)
{
	Canvas c(20, 4);
	FillLinearGradient(c.bitmap, PRect(0, 0, 20, 4), PPoint(5, 0), PColor(10, 20, 30),
		PPoint(15, 0), PColor(200, 100, 50, 7));
	// Pixels before the first point keep the first colour and those after the second keep the
	// second, with no extrapolation. The second colour's alpha of 7 has no effect: the result is
	// opaque.
	EXPECT_EQ(c.At(0, 0), 0xFF0A141Eu);
	EXPECT_EQ(c.At(4, 3), 0xFF0A141Eu);
	EXPECT_EQ(c.At(15, 0), 0xFFC86432u);
	EXPECT_EQ(c.At(19, 2), 0xFFC86432u);
	Canvas v(1, 4);
	FillLinearGradient(&v.bitmap, PRect(0, 0, 1, 4), PPoint(0, 0), PColor(0, 0, 0), PPoint(0, 4),
		PColor(0, 0, 255));
	// t = 0.125, 0.375, ...: blue (255 x 8192) >> 16 = 31.
	EXPECT_EQ(v.At(0, 0), 0xFF00001Fu);
	EXPECT_EQ(v.At(0, 3), 0xFF0000DFu);
}

TEST(LinearGradientTest, TranslucentFirstColourBlends)
{
	Canvas c(4, 1, 0x00FFFFFF);
	FillLinearGradient(c.bitmap, PRect(0, 0, 4, 1), PPoint(10, 0), PColor(0, 0, 0, 128),
		PPoint(20, 0), PColor(0, 0, 0));
	// All four pixels lie before the first point, so its half-transparent black mixes with the
	// white canvas. The result has alpha 255 although the canvas began with 0.
	EXPECT_EQ(c.At(0, 0), 0xFF7F7F7Fu);
	Canvas same(2, 2);
	// Coinciding points leave no length to divide by; the first colour fills the whole rectangle.
	FillLinearGradient(same.bitmap, PRect(0, 0, 2, 2), PPoint(1, 1), PColor(1, 2, 3), PPoint(1, 1),
		PColor(9, 9, 9));
	EXPECT_EQ(same.At(1, 1), 0xFF010203u);
}

TEST(TrapezoidTest, PlainVerticalGradientWithWhiteLeftColumn)
{
	Canvas c(6, 4);
	FillGradientTrapezoid(&c.bitmap, 1, 0, 5, 4, 0xFF000000, 0xFFFF0000, 0, 0);
	// Rows are sampled at their top and not at their centre: 255 x y / 4, cut to a whole number.
	// The end colour is therefore not reached.
	const uint32 reds[4] = {0, 63, 127, 191};
	for (int32 y = 0; y < 4; y++) {
		EXPECT_EQ(c.At(1, y), 0xFFFFFFFFu) << y;
		EXPECT_EQ(c.At(2, y), 0xFF000000u | reds[y] << 16) << y;
		EXPECT_EQ(c.At(4, y), 0xFF000000u | reds[y] << 16) << y;
		// The right edge at x = 5 is exclusive and the left edge at x = 1 is inclusive.
		EXPECT_EQ(c.At(5, y), 0u) << y;
		EXPECT_EQ(c.At(0, y), 0u) << y;
	}
}

TEST(TrapezoidTest, SlantedEdgesTakeCoverage)
{
	Canvas c(12, 2);
	// Row 0: L = 2.5, R = 9.5; slope 1 per row.
	FillGradientTrapezoid(&c.bitmap, 0.5f, 0, 11.5f, 2, 0xFF101010, 0xFF101010, 2, 0);
	// a = 255 - trunc(0.5 x 255) = 128.
	EXPECT_EQ(c.At(2, 0), 0x80FFFFFFu);
	// Edge pixels are stored with their coverage as alpha and are not mixed with the canvas: white
	// on the left, the fill colour on the right.
	EXPECT_EQ(c.At(9, 0), 0x80101010u);
	// Lightened: (255 x 128 + 16 x 128) >> 8 = 135.
	EXPECT_EQ(c.At(3, 0), 0xFF878787u);
	EXPECT_EQ(c.At(1, 0), 0u);
	EXPECT_EQ(c.At(10, 0), 0u);
	// One row further down the left edge has moved from 2.5 to 1.5, so the half-covered pixel is
	// now column 1.
	EXPECT_EQ(c.At(1, 1), 0x80FFFFFFu);
	Canvas none(4, 4);
	// A height of half a pixel contains no whole row, so nothing is drawn.
	FillGradientTrapezoid(&none.bitmap, 0, 0, 4, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
	EXPECT_TRUE(none.Drawn().empty());
}

TEST(DotPatternTest, OnePixelDotsEveryCell)
{
	Canvas c(8, 8);
	FillDotPattern(c.bitmap, PRect(0, 0, 8, 8), PColor(0, 0, 1), PColor(0xFF0000FFu),
		PColor(0xFF00FF00u), 4, 1, 0);
	// Cells of 4 on an 8 x 8 canvas give four dots, each in the top left pixel of its cell.
	EXPECT_EQ(c.Drawn(0xFF000001), (Points{{0, 0}, {4, 0}, {0, 4}, {4, 4}}));
	EXPECT_EQ(c.At(0, 4), 0xFF0000FFu);
}

TEST(DotPatternTest, StaggerAndTwoPixelStyles)
{
	Canvas c(8, 4);
	// Stagger 1: period 2, shift 2; style 4: (c1, mid) then (mid, c2).
	FillDotPattern(c.bitmap, PRect(0, 0, 8, 4), PColor(0, 0, 0), PColor(0xFF0000FEu),
		PColor(0xFF00FE00u), 4, 4, 1);
	// The mean of the two dot colours, channel by channel: 0xFE and 0 give 0x7F in both blue and
	// green.
	const uint32 mid = 0xFF007F7F;
	EXPECT_EQ(c.At(0, 0), 0xFF0000FEu);
	EXPECT_EQ(c.At(1, 0), mid);
	EXPECT_EQ(c.At(4, 0), 0xFF0000FEu);
	EXPECT_EQ(c.At(0, 1), mid);
	EXPECT_EQ(c.At(1, 1), 0xFF00FE00u);
	// Rows 2 and 3 are shifted by 2.
	EXPECT_EQ(c.At(2, 2), 0xFF0000FEu);
	EXPECT_EQ(c.At(0, 2), 0xFF000000u);
	EXPECT_EQ(c.At(3, 3), 0xFF00FE00u);
	// The canvas starts at 5, so a refused call that had already written something would leave a
	// pixel with another value.
	Canvas t(4, 4, 5);
	EXPECT_FALSE(
		FillDotPattern(t.bitmap, PRect(0, 0, 4, 4), ColorBlack, ColorWhite, ColorWhite, 0, 1, 0)
			.IsValid());
	EXPECT_FALSE(
		FillDotPattern(t.bitmap, PRect(0, 0, 4, 4), ColorBlack, ColorWhite, ColorWhite, 3, 1, 2)
			.IsValid());
	EXPECT_TRUE(t.Drawn(5).empty());
}

TEST(DotPatternTest, AnchoredToAbsolutePositions)
{
	Canvas whole(8, 8), part(8, 8);
	FillDotPattern(whole.bitmap, PRect(0, 0, 8, 8), ColorBlack, ColorWhite, ColorWhite, 3, 5, 2);
	FillDotPattern(part.bitmap, PRect(0, 0, 8, 3), ColorBlack, ColorWhite, ColorWhite, 3, 5, 2);
	// The second part starts at row 3. The phase has to come from the bitmap's coordinates and not
	// from the rectangle's corner, or an area painted in pieces would show a seam there.
	FillDotPattern(part.bitmap, PRect(0, 3, 8, 8), ColorBlack, ColorWhite, ColorWhite, 3, 5, 2);
	EXPECT_EQ(whole.pixels, part.pixels);
}
