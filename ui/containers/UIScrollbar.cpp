// The scroll bar's model: fields, settings, the thumb geometry, the scroll limits and the way
// a new offset reaches the target.
#include "UIScrollbar.h"

#include <cmath>

#include "graphics/PBitmap.h"
#include "ui/core/UIWindow.h"

namespace {

// Turns the target's frame, content rectangle and scroll offset into a thumb rectangle and an
// offset range, and hands a new offset back to the target. The target holds the offset; nothing
// here caches it, so the geometry is worked out afresh on each call. Normally the content slides
// past the target's frame, while in viewport mode the content moves about inside a frame that may
// be larger. The track length comes from the arrow zones stored by the last drawing.
constexpr int32 kGlyphSize = 14;
constexpr uint8 kGlyphAlpha[kGlyphSize][kGlyphSize] = {
	{0x00, 0x00, 0x00, 0x00, 0x2c, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0x00, 0x49, 0xdb, 0xbe, 0xbe, 0xdb, 0x49, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0x49, 0xbe, 0x2c, 0x00, 0x00, 0x2c, 0xbe, 0x49, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0xdb, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x2c, 0xdb, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x2c, 0xbe, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbe, 0x3b, 0x00, 0x00, 0x00, 0x00},
	{0x3b, 0xbe, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbe, 0x3b, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0xdb, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x2c, 0xdb, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0x49, 0xbe, 0x2c, 0x00, 0x00, 0x2c, 0xbe, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0x00, 0x49, 0xdb, 0xbe, 0xbe, 0xdb, 0xb0, 0xbe, 0x0f, 0x00, 0x00, 0x00, 0x00},
	{0x00, 0x00, 0x00, 0x00, 0x3b, 0x3b, 0x00, 0x00, 0x58, 0xbe, 0x0f, 0x00, 0x00, 0x00},
	{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0xbe, 0x0f, 0x00, 0x00},
	{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0xbe, 0x0f, 0x00},
	{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x2c, 0x00},
	{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

// The glyph as an uncompressed 32-bit image with an 18-byte header; the bitmap keeps using it.
// Placed 2 bytes past a 4-byte boundary so that the pixels are aligned words.
alignas(
	4) uint8 sGlyphStorage[PBitmap::kTGAPixelAlignmentOffset + 18 + kGlyphSize * kGlyphSize * 4];
uint8* const sGlyphImage = sGlyphStorage + PBitmap::kTGAPixelAlignmentOffset;
PBitmap* sMagnifier = nullptr;

// Builds the shared glyph once; later calls return at the null test. The storage is static and
// therefore zeroed, so only the nonzero header bytes are written.
void CreateMagnifier()
{
	if (sMagnifier != nullptr)
		return;
	uint8* header = sGlyphImage;
	// TGA fields: type 2 is uncompressed true colour, and 12 and 14 are the low bytes of width and
	// height, so a glyph side must stay below 256. Byte 17 declares 8 alpha bits.
	header[2] = 2;
	header[12] = kGlyphSize;
	header[14] = kGlyphSize;
	header[16] = 32;
	header[17] = 8;
	uint8* pixel = sGlyphImage + 18;
	for (int32 y = 0; y < kGlyphSize; y++) {
		for (int32 x = 0; x < kGlyphSize; x++) {
			// The pixels are all black; the shape lives in the alpha byte alone.
			pixel[0] = pixel[1] = pixel[2] = 0;
			pixel[3] = kGlyphAlpha[y][x];
			pixel += 4;
		}
	}
	sMagnifier = PBitmap::CreateFromTGA(sGlyphImage);
}

}  // namespace

// The timings are in microseconds: 10 ms between arrow steps, 100 ms between pages and 200 ms
// before the first repeat. A maximum step of 0 means that the arrow step grows without a cap.
UIScrollbar::UIScrollbar(PRect frame, const char* name, int32 orientation, UIElement* target,
	float thickness, float minimumResizeLength) :
	UIElement(frame, name, 0x8000048, 1, 4096, 1, 4096, 0, 0),
	fTarget(target),
	fLinked(nullptr),
	fOrientation(orientation),
	fThickness(thickness),
	fLineStep(0.1f),
	fStepIncrement(0.1f),
	fMaximumStep(0),
	fCurrentStep(0.1f),
	fMinimumResizeLength(minimumResizeLength),
	fArrowRepeat(10000),
	fPageRepeat(100000),
	fInitialDelay(200000),
	fBusy(false),
	fStyle(1),
	fViewportMode(false),
	fZoomHandler(nullptr),
	fZoomCookie(nullptr),
	fResizing(false)
{
}

UIScrollbar::~UIScrollbar() = default;

PBitmap* UIScrollbar::MagnifierImage()
{
	return sMagnifier;
}

void UIScrollbar::SetThickness(float thickness)
{
	fThickness = thickness;
	Invalidate(false);
}

// An arrow press starts with lineStep and adds stepIncrement after each step; maximumStep caps the
// result only when it is above 0.
void UIScrollbar::SetSteps(float lineStep, float stepIncrement, float maximumStep)
{
	fLineStep = lineStep;
	fStepIncrement = stepIncrement;
	fMaximumStep = maximumStep;
}

void UIScrollbar::GetSteps(float* lineStep, float* stepIncrement, float* maximumStep) const
{
	if (lineStep != nullptr)
		*lineStep = fLineStep;
	if (stepIncrement != nullptr)
		*stepIncrement = fStepIncrement;
	if (maximumStep != nullptr)
		*maximumStep = fMaximumStep;
}

// Microseconds, cut to whole milliseconds when slept. arrowRepeat also paces the thumb and resize
// loops.
void UIScrollbar::SetTimings(int32 arrowRepeat, int32 pageRepeat, int32 initialDelay)
{
	fArrowRepeat = arrowRepeat;
	fPageRepeat = pageRepeat;
	fInitialDelay = initialDelay;
}

void UIScrollbar::GetTimings(int32* arrowRepeat, int32* pageRepeat, int32* initialDelay) const
{
	if (arrowRepeat != nullptr)
		*arrowRepeat = fArrowRepeat;
	if (pageRepeat != nullptr)
		*pageRepeat = fPageRepeat;
	if (initialDelay != nullptr)
		*initialDelay = fInitialDelay;
}

// Replaces all style bits. The zoom thumb needs mouse-moved events for its handle cursor, and the
// glyph has to exist before Draw can paint it.
void UIScrollbar::SetStyle(uint32 style)
{
	fStyle = style;
	if ((style & UI_SCROLLBAR_ZOOM_THUMB) != 0) {
		SetFlags(Flags() | UI_FLAG_MOUSE_MOVED);
		CreateMagnifier();
	} else
		SetFlags(Flags() & ~(uint32)UI_FLAG_MOUSE_MOVED);
}

void UIScrollbar::SetZoomHandler(ScrollbarZoomHandler handler, void* cookie)
{
	fZoomHandler = handler;
	fZoomCookie = cookie;
}

// Asks for the target's length along the axis, or 64 without a target. The minimum length of three
// thicknesses leaves room for two arrow boxes and the shortest thumb.
void UIScrollbar::CalcPreferredSize()
{
	float minWidth, maxWidth, minHeight, maxHeight, policy, alignment;
	GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, &policy, &alignment);
	float targetExtent = 64;
	if (fTarget != nullptr)
		targetExtent = IsVertical() ? fTarget->Frame().Height() : fTarget->Frame().Width();
	if (!IsVertical()) {
		SetPreferredSize(targetExtent, fThickness);
		if ((Flags() & 0x40000) != 0)
			minWidth = 3 * fThickness;
		if ((Flags() & 0x80000) != 0)
			minHeight = fThickness;
	} else {
		SetPreferredSize(fThickness, targetExtent);
		if ((Flags() & 0x40000) != 0)
			minWidth = fThickness;
		if ((Flags() & 0x80000) != 0)
			minHeight = 3 * fThickness;
	}
	SetSizing(minWidth, -1, minHeight, -1, policy, alignment);
}

PRect UIScrollbar::_Reference()
{
	if (fViewportMode)
		return fTarget->Frame();
	return fTarget->VisibleContentRect();
}

// Example with a track of 200, visible 100, content 400 and a scroll of 150: the size is 100/400
// of 200 = 50, the fraction 150/300 = 0.5, and the thumb starts 0.5 * (200 - 50) = 75 into the
// track.
PRect UIScrollbar::ThumbRect()
{
	if (fTarget == nullptr)
		return PRect();
	PRect frame = Frame();
	float track = _Extent(frame) - _Extent(fStartZone) - _Extent(fEndZone);
	PRect visible = _Reference();
	PRect content = fTarget->GetContentRect(nullptr, nullptr);
	float v = _Extent(visible);
	float c = _Extent(content);
	// A zero or negative extent on either side shows the whole track.
	double proportion = 1.0;
	if (fViewportMode) {
		if (v > 0)
			proportion = (double)c / v;
	} else if (c > 0)
		proportion = (double)v / c;
	// Written as a negation so that a NaN also becomes 1.
	if (!(proportion <= 1.0))
		proportion = 1.0;
	double size = proportion * track;
	if (size < fThickness)
		size = fThickness;
	double fraction = 0;
	if (fViewportMode) {
		if (v > c) {
			fraction = (double)(_Start(content) - _Start(visible)) / (v - c);
			if (fraction < 0)
				fraction = 0;
		}
	} else if (c > v)
		fraction = (double)(_Start(visible) - _Start(content)) / (c - v);
	double offset = fraction * (track - size);
	// Rounds to whole pixels with exact halves going down: 10.5 gives 10, 10.6 gives 11.
	offset = std::floor(offset + 0.499);
	size = std::floor(size + 0.499);
	if (!IsVertical()) {
		float left = frame.left + _Extent(fStartZone) + (float)offset;
		return PRect(left, frame.bottom - fThickness, left + (float)size, frame.bottom);
	}
	float top = frame.top + _Extent(fStartZone) + (float)offset;
	return PRect(frame.right - fThickness, top, frame.right, top + (float)size);
}

float UIScrollbar::MinimumOffset()
{
	if (fViewportMode || fTarget == nullptr)
		return 0;
	return _Start(fTarget->GetContentRect(nullptr, nullptr));
}

// With content from 0 to 400 and a frame of 100 the result is 300. Content shorter than the frame
// yields the content's start, equal to MinimumOffset, so there is nothing to scroll.
float UIScrollbar::MaximumOffset()
{
	if (fTarget == nullptr)
		return 0;
	PRect content = fTarget->GetContentRect(nullptr, nullptr);
	float frameExtent = _Extent(fTarget->Frame());
	if (fViewportMode) {
		float largest = frameExtent - _Extent(content);
		return largest < 0 ? 0 : largest;
	}
	float largest = _End(content) - frameExtent;
	return largest < _Start(content) ? _Start(content) : largest;
}

// Needs a target and an offset already clamped by the caller. Only the bar's own axis is replaced,
// so the other axis keeps its position.
void UIScrollbar::_Apply(float offset, bool wheel)
{
	PPoint point = fTarget->ScrollOffset();
	if (IsVertical())
		point.y = offset;
	else
		point.x = offset;
	if (fViewportMode)
		fTarget->ScrollViewportTo(point);
	else
		fTarget->ScrollTo(point);
	Invalidate(false);
	fTarget->Invalidate(false);
	if (fLinked != nullptr) {
		PPoint linked = fLinked->ScrollOffset();
		if (IsVertical())
			linked.y = offset;
		else
			linked.x = offset;
		if (wheel && fViewportMode)
			fLinked->ScrollViewportTo(linked);
		else
			fLinked->ScrollTo(linked);
		fLinked->Invalidate(false);
	}
}

// Repaints bar and target at once, so that each step of a tracking loop shows while the button is
// still held.
void UIScrollbar::_RepaintNow()
{
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	window->InvalidateRect(Frame(), UIInvalidate::kNow, nullptr);
	if (fTarget != nullptr)
		window->InvalidateRect(fTarget->Frame(), UIInvalidate::kNow, nullptr);
}
