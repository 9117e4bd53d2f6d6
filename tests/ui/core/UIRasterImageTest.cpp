// Taking over a raster picture: shared in place, copied, cropped (within the picture),
// resampled, and the colour key that changes the caller's array.
#include "ui/core/UIRasterImage.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<uint32> Numbered(int32 w, int32 h)
{
	std::vector<uint32> pixels((size_t)w * h);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = 0xFF000000 | (uint32)i;
	return pixels;
}

uint32 At(const PBitmap* b, int32 x, int32 y)
{
	return b->Pixels()[(size_t)y * b->Width() + x];
}

}  // namespace

TEST(UIRasterImageTest, SharedCopiedAndCropped)
{
	std::vector<uint32> pixels = Numbered(8, 4);
	UIRasterImage shared(pixels.data(), 8, 4, true, PRect(), -1, -1, false, 0);
	ASSERT_NE(shared.Bitmap(), nullptr);
	EXPECT_FALSE(shared.OwnsPixels());
	pixels[9] = 0xFF123456;  // a later change shows through
	EXPECT_EQ(At(shared.Bitmap(), 1, 1), 0xFF123456u);

	UIRasterImage copied(pixels.data(), 8, 4, false, PRect(), 8, 4, false,
		0);  // target = source: a copy
	EXPECT_TRUE(copied.OwnsPixels());
	pixels[0] = 0;
	EXPECT_EQ(At(copied.Bitmap(), 0, 0), 0xFF000000u);

	UIRasterImage cropped(pixels.data(), 8, 4, true, PRect(2, 1, 5, 3), -1, -1, false, 0);
	ASSERT_NE(cropped.Bitmap(), nullptr);
	EXPECT_EQ(cropped.Bitmap()->Width(), 3);
	EXPECT_EQ(cropped.Bitmap()->Height(), 2);
	EXPECT_EQ(At(cropped.Bitmap(), 0, 0), pixels[10]);
	EXPECT_EQ(At(cropped.Bitmap(), 2, 1), pixels[2 * 8 + 4]);
	// A source rect reaching past the picture reads only inside it.
	UIRasterImage outside(pixels.data(), 8, 4, false, PRect(6, 2, 20, 30), -1, -1, false, 0);
	ASSERT_NE(outside.Bitmap(), nullptr);
	EXPECT_EQ(outside.Bitmap()->Width(), 2);
	EXPECT_EQ(outside.Bitmap()->Height(), 2);
	UIRasterImage nothing(pixels.data(), 8, 4, false, PRect(20, 20, 30, 30), -1, -1, false, 0);
	EXPECT_EQ(nothing.Bitmap(), nullptr);
	UIRasterImage none(nullptr, 8, 4, false, PRect(), -1, -1, false, 0);
	EXPECT_EQ(none.Bitmap(), nullptr);
}

TEST(UIRasterImageTest, ResampledAndColourKeyed)
{
	std::vector<uint32> pixels(16 * 16, 0xFF00FF00);
	UIRasterImage half(pixels.data(), 16, 16, true, PRect(), 8, 8, false, 0);
	ASSERT_NE(half.Bitmap(), nullptr);
	EXPECT_TRUE(half.OwnsPixels());
	EXPECT_EQ(half.Bitmap()->Width(), 8);
	// Area averaging works in 8.8 steps: green stays green, within a unit.
	EXPECT_GE((At(half.Bitmap(), 3, 3) >> 8) & 0xFF, 0xFEu);
	EXPECT_EQ(At(half.Bitmap(), 3, 3) & 0xFF00FF, 0u);

	std::vector<uint32> keyed = {0xFFFF00FF, 0xFF000000, 0xFFFF00FF};
	UIRasterImage a(keyed.data(), 3, 1, false, PRect(), -1, -1, true, 0xFFFF00FF);
	EXPECT_EQ(keyed[0], 0x00FF00FFu);  // the caller's array changed
	EXPECT_EQ(keyed[1], 0xFF000000u);
	EXPECT_EQ(At(a.Bitmap(), 2, 0), 0x00FF00FFu);
	SetColorKeyAlpha(0xFF000000, 7, nullptr, 3);
}
