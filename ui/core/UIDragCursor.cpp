// The drag cursor and the built-in arrow pointer.
#include "UIDragCursor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "platform/PlatWindow.h"

#include "UICornerMasks.h"

namespace {

// The arrow pointer: X black outline, o white body, . clear; its tip is the top-left pixel.
const char* const kArrowRows[kDragArrowHeight] = {
	"X................",
	"XX...............",
	"XoX..............",
	"XooX.............",
	"XoooX............",
	"XooooX...........",
	"XoooooX..........",
	"XooooooX.........",
	"XoooooooX........",
	"XooooooooX.......",
	"XoooooooooX......",
	"XooooooooooX.....",
	"XoooooooooooX....",
	"XooooooooooooX...",
	"XoooooooXXXXXX...",
	"XoooXoooX........",
	"XooX.XoooX.......",
	"XoX..XoooX.......",
	"XX....XoooX......",
	"X.....XoooX......",
	".......XoooX.....",
	".......XoooX.....",
	"........XXX......",
};

constexpr int32 kCornerRadius = 3;
constexpr size_t kArrowBlockBytes =
	PBitmap::kTGAHeaderSize + (size_t)kDragArrowWidth * kDragArrowHeight * 4;

// The arrow in the 18-byte-header image layout, placed so that its pixels are word aligned.
struct ArrowImage {
	uint32 words[(kArrowBlockBytes + PBitmap::kTGAPixelAlignmentOffset) / 4 + 1] = {};
	PBitmap bitmap;

	ArrowImage()
	{
		uint8* block = (uint8*)words + PBitmap::kTGAPixelAlignmentOffset;
		block[2] = 2;  // uncompressed true colour
		block[12] = (uint8)kDragArrowWidth;
		block[14] = (uint8)kDragArrowHeight;
		block[16] = 32;
		block[17] = 8 | 0x20;  // eight alpha bits, rows top first
		for (int32 y = 0; y < kDragArrowHeight; y++) {
			for (int32 x = 0; x < kDragArrowWidth; x++) {
				const char c = kArrowRows[y][x];
				const uint32 pixel = c == 'X' ? 0xFF000000 : (c == 'o' ? 0xFFFFFFFF : 0);
				memcpy(block + PBitmap::kTGAHeaderSize + ((size_t)y * kDragArrowWidth + x) * 4,
					&pixel, 4);
			}
		}
		bitmap.SetFromTGA(block);
	}
};

}  // namespace

const PBitmap& DragArrowPicture()
{
	static const ArrowImage sArrow;
	return sArrow.bitmap;
}

PlatCursor* CreateDragCursor(const PBitmap* picture, int32 hotX, int32 hotY, bool drawArrow,
	bool roundCorners)
{
	if (picture == nullptr || picture->Pixels() == nullptr || picture->BytesPerPixel() != 4)
		return nullptr;
	const int32 fullWidth = picture->Width();
	const int32 fullHeight = picture->Height();
	if (fullWidth <= 0 || fullHeight <= 0)
		return nullptr;
	// The hot spot lies inside the picture, and the arrow's tip on it.
	hotX = std::clamp(hotX, 0, fullWidth - 1);
	hotY = std::clamp(hotY, 0, fullHeight - 1);
	// A picture larger than a cursor can be (a row of a wide list) is cut to the part around
	// the hot spot.
	const int32 width = std::min(fullWidth, PlatCursor::kMaxSide);
	const int32 height = std::min(fullHeight, PlatCursor::kMaxSide);
	const int32 left = std::clamp(hotX - width / 2, 0, fullWidth - width);
	const int32 top = std::clamp(hotY - height / 2, 0, fullHeight - height);
	hotX -= left;
	hotY -= top;
	std::vector<uint32> pixels((size_t)width * height);
	for (int32 y = 0; y < height; y++) {
		const uint32* row = picture->Pixels() + (size_t)(top + y) * fullWidth + left;
		std::copy(row, row + width, pixels.begin() + (ptrdiff_t)y * width);
	}
	const PBitmap image(PRect(0, 0, (float)width, (float)height), 4, pixels.data());
	if (roundCorners) {
		const uint8* mask = CornerFillMask(kCornerRadius);
		const int32 r = kCornerRadius;
		ApplyAlphaMask(&image, mask, r, r, 0, 0);
		ApplyAlphaMaskFlipH(&image, mask, r, r, (float)(width - r), 0);
		ApplyAlphaMaskFlipV(&image, mask, r, r, 0, (float)(height - r));
		ApplyAlphaMaskFlipHV(&image, mask, r, r, (float)(width - r), (float)(height - r));
	}
	for (uint32& p : pixels)
		p = (p & 0xFFFFFF) | (((p >> 1) + (p >> 2)) & 0xFF000000);
	if (drawArrow) {
		DrawBitmap(image, DragArrowPicture(),
			PRect((float)hotX, (float)hotY, (float)(hotX + kDragArrowWidth),
				(float)(hotY + kDragArrowHeight)),
			1);
	}
	return PlatCreateCursor(pixels.data(), width, height, hotX, hotY);
}
