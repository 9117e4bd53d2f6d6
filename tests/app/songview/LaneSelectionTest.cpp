// The dashed drag outline: which pixels its dashes take, how the pattern crawls, that erasing
// gives back every pixel, and that an outline too large for the default buffer saves them all.
#include "app/songview/LaneSelection.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "graphics/CanvasTestSupport.h"

namespace {

constexpr uint32 kBlack = 0xFF000000;

// A canvas whose every pixel is different, so that a pixel put back in the wrong place shows.
Canvas PatternCanvas(int32 width, int32 height)
{
	Canvas canvas(width, height);
	for (size_t i = 0; i < canvas.pixels.size(); i++)
		canvas.pixels[i] = 0xFF000000 | (uint32)(i * 2654435761u >> 8 & 0xFFFFFF) | 1;
	return canvas;
}

std::set<std::pair<int32, int32>> Blackened(const Canvas& canvas)
{
	std::set<std::pair<int32, int32>> black;
	for (int32 y = 0; y < canvas.bitmap.Height(); y++)
		for (int32 x = 0; x < canvas.bitmap.Width(); x++)
			if (canvas.At(x, y) == kBlack)
				black.insert({x, y});
	return black;
}

}  // namespace

TEST(LaneSelectionTest, DashesTakeTwoPixelsInFourAroundTheEdgeAndCrawl)
{
	Canvas canvas = PatternCanvas(20, 10);
	const std::vector<uint32> before = canvas.pixels;
	LaneSelection outline;
	outline.BeginMove(0, 0, 10, 4, 3, 2);
	outline.SetVisible(true);
	outline.Draw(&canvas.bitmap);
	ASSERT_TRUE(outline.IsDrawn());
	// The walk: top edge left to right, right edge down, bottom edge back, left edge up.
	const std::set<std::pair<int32, int32>> first = {{2, 0}, {3, 0}, {6, 0}, {7, 0}, {10, 0},
		{10, 1}, {10, 4}, {9, 4}, {6, 4}, {5, 4}, {2, 4}, {1, 4}, {0, 2}, {0, 1}};
	EXPECT_EQ(Blackened(canvas), first);
	outline.Erase(&canvas.bitmap);
	EXPECT_EQ(canvas.pixels, before);

	outline.AdvanceDashPhase();
	outline.Draw(&canvas.bitmap);
	const std::set<std::pair<int32, int32>> moved = Blackened(canvas);
	for (auto pixel : {std::pair<int32, int32>{1, 0}, {2, 0}, {5, 0}, {6, 0}})
		EXPECT_EQ(moved.count(pixel), 1u) << pixel.first;
	EXPECT_EQ(moved.count({3, 0}), 0u);
	outline.Erase(&canvas.bitmap);
	EXPECT_EQ(canvas.pixels, before);

	// Following the pointer: the grab point stays where it was in the rectangle.
	outline.MoveTo(8, 5);
	outline.Draw(&canvas.bitmap);
	EXPECT_EQ(Blackened(canvas).count({5 + 2, 3}), 1u);
	outline.Erase(&canvas.bitmap);
	EXPECT_EQ(canvas.pixels, before);
}

TEST(LaneSelectionTest, AnOutlineNotWhollyInsideTheBitmapIsNotDrawn)
{
	Canvas canvas = PatternCanvas(20, 10);
	const std::vector<uint32> before = canvas.pixels;
	LaneSelection outline;
	outline.SetVisible(true);
	// Erasing before anything was drawn changes nothing.
	outline.Erase(&canvas.bitmap);
	EXPECT_EQ(canvas.pixels, before);
	struct Case {
		float left, top, right, bottom;
	} outside[] = {{10, 0, 20, 4}, {0, 5, 10, 10}, {-1, 0, 9, 4}, {0, -1, 10, 3}};
	for (const Case& c : outside) {
		outline.BeginMove(c.left, c.top, c.right, c.bottom, c.left, c.top);
		outline.Draw(&canvas.bitmap);
		EXPECT_FALSE(outline.IsDrawn()) << c.left << "," << c.top;
		outline.Erase(&canvas.bitmap);
		EXPECT_EQ(canvas.pixels, before);
	}
	// Not visible: nothing.
	LaneSelection hidden;
	hidden.BeginMove(1, 1, 8, 8, 1, 1);
	hidden.Draw(&canvas.bitmap);
	EXPECT_FALSE(hidden.IsDrawn());
	EXPECT_EQ(canvas.pixels, before);
}

TEST(LaneSelectionTest, ALargeOutlineSavesEveryPixelItCovers)
{
	// Width plus height beyond 4000 pixels: more dash pixels than the first buffer holds.
	Canvas canvas = PatternCanvas(3000, 2400);
	const std::vector<uint32> before = canvas.pixels;
	LaneSelection outline;
	outline.BeginMove(1, 1, 2990, 2390, 100, 100);
	EXPECT_GT(outline.SaveCapacity(), 4000);
	outline.SetVisible(true);
	outline.Draw(&canvas.bitmap);
	ASSERT_TRUE(outline.IsDrawn());
	EXPECT_EQ((int32)Blackened(canvas).size(), (2 * (2989 + 2389)) / 2);
	for (int32 step = 0; step < 3; step++) {
		outline.Erase(&canvas.bitmap);
		EXPECT_EQ(canvas.pixels, before);
		outline.AdvanceDashPhase();
		outline.MoveTo(100 - step, 100);
		outline.Draw(&canvas.bitmap);
	}
	outline.Erase(&canvas.bitmap);
	EXPECT_EQ(canvas.pixels, before);
}
