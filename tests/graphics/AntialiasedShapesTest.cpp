// Tests of the anti-aliased lines and the shaded dots: exact coverage alphas, symmetry of the
// walk, widths, clipping and the degenerate inputs.
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "PAntialiasedShapes.h"

namespace {

// On a transparent canvas a blended pixel keeps the coverage as its alpha.
uint32 AlphaAt(const Canvas& canvas, int32 x, int32 y)
{
	return canvas.At(x, y) >> 24;
}

Canvas Line(float x1, float y1, float x2, float y2, int32 width = -1, uint32 colour = 0xFFFFFFFF)
{
	Canvas canvas(64, 64);
	if (width < 0)
		DrawAntialiasedLine(&canvas.bitmap, x1, y1, x2, y2, colour);
	else
		DrawWideAntialiasedLine(&canvas.bitmap, x1, y1, x2, y2, colour, width);
	return canvas;
}

}  // namespace

TEST(AntialiasedLineTest, HorizontalLineHasFullRowAndHalfCoveredEnds)
{
	const Canvas canvas = Line(10, 20, 20, 20);
	EXPECT_EQ(AlphaAt(canvas, 10, 20), 127u);
	EXPECT_EQ(AlphaAt(canvas, 20, 20), 127u);
	for (int32 x = 11; x <= 19; x++) {
		EXPECT_EQ(AlphaAt(canvas, x, 20), 255u) << x;
		EXPECT_EQ(canvas.At(x, 21), 0u) << x;
	}
	EXPECT_EQ(canvas.Drawn().size(), 11u);
}

TEST(AntialiasedLineTest, WalkIsTheSameInEitherDirectionAndAlongTheMajorAxis)
{
	// Right to left draws what left to right draws.
	EXPECT_EQ(Line(5, 7.3f, 40, 21.6f).pixels, Line(40, 21.6f, 5, 7.3f).pixels);
	// A vertical line is the horizontal one with rows and columns exchanged.
	const Canvas across = Line(10, 20.4f, 30, 20.4f);
	const Canvas down = Line(20.4f, 10, 20.4f, 30);
	for (int32 y = 0; y < 64; y++)
		for (int32 x = 0; x < 64; x++)
			ASSERT_EQ(across.At(x, y), down.At(y, x)) << x << "," << y;
	// At 45 degrees the walk runs along x: every column between the ends holds the line.
	const Canvas diagonal = Line(10, 10, 30, 30);
	for (int32 x = 11; x <= 29; x++) {
		uint32 column = 0;
		for (int32 y = 0; y < 64; y++)
			column += AlphaAt(diagonal, x, y);
		EXPECT_GE(column, 254u) << x;
		EXPECT_LE(column, 255u) << x;
	}
}

TEST(AntialiasedLineTest, WideLinesCoverTheirWidthAndClampIt)
{
	EXPECT_EQ(Line(4, 9.5f, 50, 30.25f, 1).pixels, Line(4, 9.5f, 50, 30.25f).pixels);
	EXPECT_EQ(Line(4, 9.5f, 50, 30.25f, 0).pixels, Line(4, 9.5f, 50, 30.25f).pixels);
	EXPECT_EQ(Line(4, 9.5f, 50, 30.25f, 7).pixels, Line(4, 9.5f, 50, 30.25f, 5).pixels);
	for (int32 width = 1; width <= 5; width++) {
		const Canvas canvas = Line(10, 30.25f, 40, 30.25f, width);
		// Inside the ends each column carries the width in coverage (opaque rows count 255).
		uint32 column = 0;
		for (int32 y = 0; y < 64; y++)
			column += AlphaAt(canvas, 25, y);
		EXPECT_NEAR((float)column / 255.0f, (float)width, 0.01f) << width;
	}
}

TEST(AntialiasedLineTest, ColourAlphaIsReplacedByCoverage)
{
	EXPECT_EQ(Line(3, 3, 50, 17, -1, 0x00FF0000).pixels, Line(3, 3, 50, 17, -1, 0xFFFF0000).pixels);
	const Canvas canvas = Line(10, 20, 20, 20, -1, 0x00FF0000);
	EXPECT_EQ(canvas.At(15, 20), 0xFFFF0000u);
}

TEST(AntialiasedLineTest, ClipsAndSurvivesDegenerateInput)
{
	// Valid bounds narrower than the frame cut the line.
	Canvas clipped(64, 64);
	clipped.bitmap.SetBounds(PRect(0, 0, 15, 64));
	DrawAntialiasedLine(&clipped.bitmap, 10, 20, 20, 20, 0xFFFFFFFF);
	EXPECT_EQ(clipped.Drawn().size(), 5u);

	// Coincident ends draw only at their point; numbers that are not finite draw nothing.
	const Canvas point = Line(12.5f, 12.5f, 12.5f, 12.5f, 3);
	for (const auto& [x, y] : point.Drawn()) {
		EXPECT_LE(std::abs(x - 12), 1);
		EXPECT_LE(std::abs(y - 12), 1);
	}
	EXPECT_TRUE(Line(NAN, 3, 10, 10).Drawn().empty());
	EXPECT_TRUE(Line(3, 3, INFINITY, 10, 4).Drawn().empty());

	// A line far longer than the bitmap costs what its visible part costs.
	const auto start = std::chrono::steady_clock::now();
	const Canvas longLine = Line(-1e9f, 20, 1e9f, 20, 5);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
	for (int32 x = 0; x < 64; x++)
		EXPECT_EQ(AlphaAt(longLine, x, 20), 255u) << x;
	EXPECT_TRUE(Line(-1e9f, 200, 1e9f, 200, 5).Drawn().empty());
}

TEST(ShadedDotTest, RimFadesAndShadingLightsTheUpperLeft)
{
	const float cx = 20.3f, cy = 20.3f, radius = 5;
	Canvas plain(40, 40);
	DrawShadedDot(&plain.bitmap, cx, cy, radius, 0xFF3060C0, false);
	Canvas shaded(40, 40);
	DrawShadedDot(&shaded.bitmap, cx, cy, radius, 0xFF3060C0, true);

	int32 rim = 0;
	for (const auto& [x, y] : plain.Drawn()) {
		// The sample point of pixel (x, y) keeps the centre's fraction.
		const float d = std::hypot(x + 0.3f - cx, y + 0.3f - cy);
		ASSERT_LE(d, radius + 0.5f) << x << "," << y;
		const uint32 alpha = AlphaAt(plain, x, y);
		if (d <= radius - 0.5f)
			EXPECT_EQ(plain.At(x, y), 0xFF3060C0u) << x << "," << y;
		else {
			EXPECT_LT(alpha, 255u) << x << "," << y;
			rim++;
		}
	}
	EXPECT_GT(rim, 8);
	EXPECT_EQ(shaded.Drawn(), plain.Drawn());

	// The brightest pixel lies up and to the left of the centre; the lower right is darker
	// than the colour itself.
	auto brightness = [&](int32 x, int32 y) {
		const uint32 p = shaded.At(x, y);
		return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
	};
	int32 bx = 0, by = 0;
	for (const auto& [x, y] : shaded.Drawn()) {
		if (brightness(x, y) > brightness(bx, by)) {
			bx = x;
			by = y;
		}
	}
	EXPECT_LT(bx, 20);
	EXPECT_LT(by, 20);
	EXPECT_LT(brightness(23, 23), 0x30u + 0x60u + 0xC0u);
	EXPECT_EQ(AlphaAt(shaded, 20, 20), 255u);
}

TEST(ShadedDotTest, NothingForAnEmptyRadiusAndOnlyInsideTheBounds)
{
	Canvas canvas(40, 40);
	DrawShadedDot(&canvas.bitmap, 20, 20, 0, 0xFF000000, true);
	DrawShadedDot(&canvas.bitmap, 20, 20, -3, 0xFF000000, true);
	DrawShadedDot(&canvas.bitmap, NAN, 20, 5, 0xFF000000, true);
	EXPECT_TRUE(canvas.Drawn().empty());
	canvas.bitmap.SetBounds(PRect(0, 0, 20, 40));
	DrawShadedDot(&canvas.bitmap, 20, 20, 6, 0xFF000000, false);
	for (const auto& [x, y] : canvas.Drawn())
		EXPECT_LT(x, 20);
	EXPECT_FALSE(canvas.Drawn().empty());
	// A radius far beyond the bitmap is cut to it and still finishes.
	DrawShadedDot(&canvas.bitmap, 20, 20, 1e7f, 0xFF000000, true);
}
