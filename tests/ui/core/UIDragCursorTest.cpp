// The drag cursor's picture on the headless backend: translucent, rounded at the corners with
// the radius-3 mask, and the opaque arrow pointer with its tip at the hot spot.
#include "ui/core/UIDragCursor.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/PBitmap.h"
#include "platform/PlatWindow.h"

namespace {

constexpr uint32 kColour = 0xFF204080;

struct Picture {
	Picture(int32 width, int32 height) :
		pixels((size_t)width * height, kColour),
		bitmap(PRect(0, 0, (float)width, (float)height), 4, pixels.data())
	{
	}
	std::vector<uint32> pixels;
	PBitmap bitmap;
};

}  // namespace

TEST(UIDragCursorTest, ThePictureIsTranslucentRoundedAndCarriesTheOpaqueArrow)
{
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	Picture picture(40, 30);
	std::unique_ptr<PlatCursor> cursor(CreateDragCursor(&picture.bitmap, 5, 6, true, true));
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->Width(), 40);
	EXPECT_EQ(cursor->Height(), 30);
	EXPECT_EQ(cursor->HotX(), 5);
	EXPECT_EQ(cursor->HotY(), 6);
	const struct {
		int32 x, y;
		uint32 pixel;
	} expected[] = {
		{35, 5, 0xBF204080},   // about three quarters of the alpha, the colour kept
		{0, 0, 0x04204080},    // the corners: mask 7, then three quarters
		{1, 0, 0x6C204080},    // mask 146
		{39, 0, 0x04204080},   // mirrored to the other three corners
		{38, 29, 0x6C204080},  //
		{0, 29, 0x04204080},   //
		{2, 2, 0xBE204080},    // mask 255 (of 256)
		{5, 6, 0xFF000000},    // the arrow's tip at the hot spot, opaque
		{6, 8, 0xFFFFFFFF},    // its white body
		{20, 6, 0xBF204080},   // clear parts of the arrow leave the picture
		{13, 28, 0xFF000000},  // the end of its tail
	};
	for (const auto& e : expected) {
		SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
		EXPECT_EQ(cursor->PixelAt(e.x, e.y), e.pixel);
	}
	// The picture itself is left as it was.
	EXPECT_EQ(picture.pixels[0], kColour);

	std::unique_ptr<PlatCursor> plain(CreateDragCursor(&picture.bitmap, 5, 6, false, false));
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->PixelAt(0, 0), 0xBF204080u);
	EXPECT_EQ(plain->PixelAt(5, 6), 0xBF204080u);
}

TEST(UIDragCursorTest, MissingOversizedOrOffPicturesAreHandled)
{
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	EXPECT_EQ(CreateDragCursor(nullptr, 0, 0, true, true), nullptr);
	// A picture wider than a cursor can be (a row of a wide list) is cut to the part around the
	// hot spot, up to the picture's end.
	const int32 wide = 2 * PlatCursor::kMaxSide + 100;
	Picture row(wide, 4);
	row.pixels[(size_t)1 * wide + 800] = 0xFF00FF00;
	const struct {
		int32 hotX, cutHotX;
	} cuts[] = {{790, PlatCursor::kMaxSide / 2}, {wide - 4, PlatCursor::kMaxSide - 4}, {3, 3}};
	for (const auto& cut : cuts) {
		SCOPED_TRACE(cut.hotX);
		std::unique_ptr<PlatCursor> part(CreateDragCursor(&row.bitmap, cut.hotX, 2, false, false));
		ASSERT_NE(part, nullptr);
		EXPECT_EQ(part->Width(), PlatCursor::kMaxSide);
		EXPECT_EQ(part->Height(), 4);
		EXPECT_EQ(part->HotX(), cut.cutHotX);
		EXPECT_EQ(part->HotY(), 2);
		const int32 marker = 800 - (cut.hotX - cut.cutHotX);
		if (marker >= 0 && marker < PlatCursor::kMaxSide) {
			EXPECT_EQ(part->PixelAt(marker, 1), 0xBF00FF00u);
		}
	}
	// A picture smaller than the corners and a hot spot outside it: the hot spot is kept inside,
	// the arrow's tip on it.
	Picture tiny(2, 2);
	std::unique_ptr<PlatCursor> cursor(CreateDragCursor(&tiny.bitmap, 9, -4, true, true));
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->HotX(), 1);
	EXPECT_EQ(cursor->HotY(), 0);
	EXPECT_EQ(cursor->PixelAt(1, 0), 0xFF000000u);
}
