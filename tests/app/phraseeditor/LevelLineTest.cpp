// A level line leaves the pixels of the anti-aliased line primitive: every width, ends on and
// between pixels, either direction, no length, and ends outside the bitmap or its clip.
#include "LevelLine.h"

#include <vector>

#include <gtest/gtest.h>

#include "graphics/PAntialiasedShapes.h"

namespace {

constexpr int32 kWidth = 64;
constexpr int32 kHeight = 24;

struct LineCanvas {
	explicit LineCanvas(PRect clip)
	{
		// The product wraps in 32 bits and the shift leaves 24, so alpha stays 0xFF while
		// neighbouring pixels differ and a misplaced blend shows up.
		for (int32 i = 0; i < kWidth * kHeight; i++)
			pixels[(size_t)i] = 0xFF000000 | (uint32)(i * 2654435761u >> 8);
		bitmap.SetBounds(clip);
	}
	// Must stay declared before the bitmap, whose initialiser takes this buffer's address.
	std::vector<uint32> pixels = std::vector<uint32>((size_t)kWidth * kHeight);
	PBitmap bitmap{PRect(0, 0, kWidth, kHeight), 4, pixels.data()};
};

}  // namespace

TEST(LevelLineTest, LeavesThePixelsOfTheWideLine)
{
	struct Case {
		float x1, x2, y;
		PRect clip;
	};
	const PRect all(0, 0, kWidth, kHeight);
	// Rows 0 and 23 are the first and last, where a wide line spills over the edge. The line
	// ending at 20.3 stops just short of a clip starting at 21.
	const Case cases[] = {
		{3, 40, 10, all},
		{3.3f, 40.8f, 10, all},
		{2.5f, 41.5f, 11, all},
		{40.2f, 3.7f, 12, all},
		{7.4f, 7.4f, 9, all},
		{7.2f, 8.1f, 9, all},
		{7.2f, 9.1f, 9, all},
		{-30.6f, 90.2f, 12, all},
		{-30.6f, 90.2f, 0, all},
		{-30.6f, 90.2f, 23, all},
		{5.6f, 60.3f, 12, PRect(10, 11, 33, 14)},
		{5.6f, 20.3f, 12, PRect(21, 0, kWidth, kHeight)},
		{-5000.5f, 5000.5f, 6, all},
	};
	for (int32 width = 0; width <= 6; width++) {
		for (const Case& c : cases) {
			// Fresh canvases for each case, so no earlier line hides a difference.
			LineCanvas expected(c.clip), drawn(c.clip);
			DrawWideAntialiasedLine(&expected.bitmap, c.x1, c.y, c.x2, c.y, 0xFF4080C0, width);
			ASSERT_TRUE(IsLevelLine(c.x1, c.y, c.x2, c.y));
			DrawLevelLine(&drawn.bitmap, c.x1, c.x2, c.y, 0xFF4080C0, width);
			// Compares the whole buffer, so a write outside the clip fails too.
			ASSERT_EQ(drawn.pixels, expected.pixels)
				<< "width " << width << " from " << c.x1 << " to " << c.x2 << " at " << c.y;
		}
	}
}

TEST(LevelLineTest, TakesOnlyLevelLinesOnWholeRows)
{
	EXPECT_TRUE(IsLevelLine(1.5f, 4, 9.25f, 4));
	EXPECT_FALSE(IsLevelLine(1, 4, 9, 5));
	EXPECT_FALSE(IsLevelLine(1, 4.5f, 9, 4.5f));
	// Infinity equals itself, so comparing the two heights alone would accept this line.
	EXPECT_FALSE(IsLevelLine(1, INFINITY, 9, INFINITY));
	EXPECT_FALSE(IsLevelLine(NAN, 4, 9, 4));
}
