// The raster image element.
#include "UIRasterGraphics.h"

#include <cmath>

#include "graphics/PImageScaler.h"

namespace {

// Draws, and ties all four limits to the preferred size.
constexpr uint32 kRasterFlags = 0x3C0040;

}  // namespace

// The preferred size comes from the frame and not from the picture, and CalcPreferredSize keeps
// returning to it. When UIRasterImage refuses the pixels the element still takes up its space, but
// Draw paints nothing.
UIRasterGraphics::UIRasterGraphics(PRect frame, const char* name, const uint32* pixels, int32 width,
	int32 height, bool share, PPoint offset, PRect sourceRect, int32 targetWidth,
	int32 targetHeight, bool colourKey, uint32 keyColour) :
	UIElement(frame, name, kRasterFlags, 1, 4096, 1, 4096, 0, 0),
	fOffset(offset),
	fImage(pixels, width, height, share, sourceRect, targetWidth, targetHeight, colourKey,
		keyColour),
	fPreferredWidth(frame.Width()),
	fPreferredHeight(frame.Height())
{
}

UIRasterGraphics::~UIRasterGraphics() = default;

void UIRasterGraphics::Draw(PBitmap* target)
{
	const PBitmap* image = fImage.Bitmap();
	if (image == nullptr)
		return;
	const PPoint scroll = ScrollOffset();
	// Scrolling moves the picture by whole pixels. The 0.499 sends an exact half down: a scroll of
	// 2.5 moves it by 2, one of 2.6 by 3.
	const float dx = -std::floor(scroll.x + 0.499f);
	const float dy = -std::floor(scroll.y + 0.499f);
	const PRect frame = Frame();
	const float left = frame.left + dx + fOffset.x;
	const float top = frame.top + dy + fOffset.y;
	// The destination has the picture's own width and height, so nothing is scaled here; any
	// resampling was done when the picture was taken over.
	DrawBitmapScaled(target, image, PRect(left, top, left + image->Width(), top + image->Height()),
		1);
}

void UIRasterGraphics::CalcPreferredSize()
{
	SetPreferredSize(fPreferredWidth, fPreferredHeight);
	float minWidth, maxWidth, minHeight, maxHeight;
	GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
	// Each flag replaces one limit with the preferred size. With the four bits set by the
	// constructor, minimum and maximum become equal and the element has a fixed size; clearing a
	// bit lets the limit read from GetSizing stand.
	const uint32 flags = Flags();
	if ((flags & 0x40000) != 0)
		minWidth = fPreferredWidth;
	if ((flags & 0x80000) != 0)
		minHeight = fPreferredHeight;
	if ((flags & 0x100000) != 0)
		maxWidth = fPreferredWidth;
	if ((flags & 0x200000) != 0)
		maxHeight = fPreferredHeight;
	SetEffectiveLimits(minWidth, maxWidth, minHeight, maxHeight);
	SetContentRect(PRect(0, 0, fPreferredWidth, fPreferredHeight), 1.0f, 1.0f);
}
