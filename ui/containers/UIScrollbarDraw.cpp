// The scroll bar's drawing: strip, arrow boxes, glyphs and thumb in five shades of the theme's
// base colour; every drawing stores the four zones the mouse operations test.
#include "UIScrollbar.h"

#include "framework/PColor.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "graphics/PImageScaler.h"
#include "ui/core/UIColor.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Paints the bar in layers, from the strip through the arrow boxes to the thumb, with later fills
// covering earlier ones, so their order matters. All colours come from one base colour, resolved
// anew for each drawing. Along the way it stores the zones that the mouse code tests. The two
// arrow zones must be set before ThumbRect is called, because it subtracts them from the frame to
// get the track.
struct Shades {
	uint32 base, dark, shade, light, highlight;
};

// Without a window the base is a fixed grey. The disabled tint goes into the base first, so the
// four shades derived from it are tinted too.
Shades ShadesFor(const UIWindow* window, bool enabled)
{
	Shades s;
	s.base = window != nullptr ? window->ResolveColor(kColorBase, 0) : 0xFFC0C0C0;
	if (!enabled) {
		const UITheme* theme = WindowTheme(window);
		s.base = BlendColor(s.base, theme != nullptr ? theme->secondOverlayColor : 0x60A0A0A0);
	}
	s.dark = BlendColor(s.base, 0x80000000);
	s.shade = BlendColor(s.base, 0x20000000);
	s.light = BlendColor(s.base, 0x30FFFFFF);
	s.highlight = BlendColor(s.base, 0x80FFFFFF);
	return s;
}

// Takes edges, not a size: a one-pixel line has edges that are 1 apart.
void Fill(PBitmap* bitmap, float l, float t, float r, float b, uint32 colour)
{
	FillRect(bitmap, PRect(l, t, r, b), 0, colour);
}

}  // namespace

// The bar takes only a strip of fThickness along the bottom or right edge. In a frame 20 high with
// thickness 16, the top 4 pixels stay unpainted.
void UIScrollbar::Draw(PBitmap* bitmap)
{
	const Shades s = ShadesFor(Window(), IsEnabled());
	const PRect frame = Frame();
	const float t = fThickness;
	PRect thumb;
	if (!IsVertical()) {
		const float x0 = frame.left, x1 = frame.right, y0 = frame.bottom - t, y1 = frame.bottom;
		fTrackZone = PRect(x0, y0, x1, y1);
		Fill(bitmap, x0, y0, x1, y1, s.base);
		Fill(bitmap, x0, y0, x1, y0 + 1, s.dark);
		Fill(bitmap, x0, y1 - 1, x1, y1, s.dark);
		Fill(bitmap, x0, y0, x0 + 1, y1, s.dark);
		Fill(bitmap, x1 - 1, y0, x1, y1, s.dark);
		Fill(bitmap, x0 + t, y0 + 1, x1 - t, y0 + 3, s.shade);
		Fill(bitmap, x0 + 1, y1 - 2, x1 - 1, y1 - 1, s.light);
		// The zone leaves out the outer border: with x0 = 0 and t = 16 it runs from 1 to 16, so it
		// is 15 wide, as is the end zone.
		fStartZone = PRect(x0 + 1, y0 + 1, x0 + t, y1 - 1);
		Fill(bitmap, x0 + t - 1, y0 + 1, x0 + t, y1, s.dark);
		Fill(bitmap, x0 + t - 2, y0 + 1, x0 + t - 1, y1 - 1, s.shade);
		Fill(bitmap, x0 + 1, y1 - 2, x0 + t, y1 - 1, s.shade);
		Fill(bitmap, x0 + 1, y0 + 1, x0 + t - 1, y0 + 2, s.highlight);
		Fill(bitmap, x0 + 1, y0 + 1, x0 + 2, y1 - 1, s.highlight);
		// Four columns of height 1, 3, 5 and 7 form a triangle pointing left. The offsets are
		// constants and do not scale with the thickness.
		for (int32 i = 0; i < 4; i++)
			Fill(bitmap, x0 + 6 + i, y0 + 7 - i, x0 + 7 + i, y0 + 8 + i, s.dark);
		fEndZone = PRect(x1 - t, y0 + 1, x1 - 1, y1 - 1);
		Fill(bitmap, x1 - t, y0 + 1, x1 - t + 1, y1 - 1, s.dark);
		Fill(bitmap, x1 - 2, y0 + 1, x1 - 1, y1 - 1, s.shade);
		Fill(bitmap, x1 - t + 1, y1 - 2, x1 - 1, y1 - 1, s.shade);
		Fill(bitmap, x1 - t + 1, y0 + 1, x1 - 2, y0 + 2, s.highlight);
		Fill(bitmap, x1 - t + 1, y0 + 1, x1 - t + 2, y1 - 1, s.highlight);
		for (int32 i = 0; i < 4; i++)
			Fill(bitmap, x1 - t + 9 - i, y0 + 7 - i, x1 - t + 10 - i, y0 + 8 + i, s.dark);
		// A disabled bar, or one without a target, still shows its strip and arrows.
		if (!IsEnabled() || fTarget == nullptr)
			return;
		// During a resize the dragged fThumbZone is the source, since ThumbRect would follow the
		// target instead. Growing it by 1 undoes the trimming below: 40..90 becomes 39..91 and is
		// stored as 40..90 again. Without this the thumb would shrink by 2 pixels at every
		// drawing.
		thumb = fResizing ? PRect(fThumbZone).InsetBy(-1, -1) : ThumbRect();
		thumb.top += 1;
		thumb.bottom -= 1;
		Fill(bitmap, thumb.left, thumb.top, thumb.left + 1, thumb.bottom, s.dark);
		Fill(bitmap, thumb.right - 1, thumb.top, thumb.right, thumb.bottom, s.dark);
		thumb.left += 1;
		thumb.right -= 1;
		// The stored zone is the inner area, without the dark edge lines.
		fThumbZone = thumb;
		FillLinearGradient(bitmap, thumb, thumb.LeftTop(), PColor(s.highlight),
			PPoint(thumb.left, thumb.bottom), PColor(s.shade));
		if ((fStyle & UI_SCROLLBAR_ZOOM_THUMB) != 0 && MagnifierImage() != nullptr) {
			DrawBitmapScaled(bitmap, MagnifierImage(),
				PRect(thumb.left + 1, thumb.top + 1, thumb.left + 15, thumb.top + 15), 1);
			DrawBitmapScaled(bitmap, MagnifierImage(),
				PRect(thumb.right - 15, thumb.top + 1, thumb.right - 1, thumb.top + 15), 1);
		}
		return;
	}
	const float x0 = frame.right - t, x1 = frame.right, y0 = frame.top, y1 = frame.bottom;
	// The same steps as above with the axes swapped.
	fTrackZone = PRect(x0, y0, x1, y1);
	Fill(bitmap, x0, y0, x1, y1, s.base);
	Fill(bitmap, x0, y0, x1, y0 + 1, s.dark);
	Fill(bitmap, x0, y1 - 1, x1, y1, s.dark);
	Fill(bitmap, x0, y0, x0 + 1, y1, s.dark);
	Fill(bitmap, x1 - 1, y0, x1, y1, s.dark);
	Fill(bitmap, x0 + 1, y0 + t, x0 + 3, y1 - t, s.shade);
	Fill(bitmap, x1 - 2, y0 + 1, x1 - 1, y1 - 1, s.light);
	fStartZone = PRect(x0 + 1, y0 + 1, x1 - 1, y0 + t);
	Fill(bitmap, x0 + 1, y0 + t - 1, x1 - 1, y0 + t, s.dark);
	Fill(bitmap, x1 - 2, y0 + 1, x1 - 1, y0 + t - 1, s.shade);
	Fill(bitmap, x0 + 1, y0 + t - 2, x1 - 1, y0 + t - 1, s.shade);
	Fill(bitmap, x0 + 1, y0 + 1, x1 - 2, y0 + 2, s.highlight);
	Fill(bitmap, x0 + 1, y0 + 1, x0 + 2, y0 + t - 1, s.highlight);
	for (int32 i = 0; i < 4; i++)
		Fill(bitmap, x0 + 8 - i, y0 + 6 + i, x0 + 9 + i, y0 + 7 + i, s.dark);
	fEndZone = PRect(x0 + 1, y1 - t, x1 - 1, y1 - 1);
	Fill(bitmap, x0 + 1, y1 - t, x1 - 1, y1 - t + 1, s.dark);
	Fill(bitmap, x1 - 2, y1 - t + 1, x1 - 1, y1 - 1, s.shade);
	Fill(bitmap, x0 + 1, y1 - 2, x1 - 1, y1 - 1, s.shade);
	Fill(bitmap, x0 + 1, y1 - t + 1, x1 - 2, y1 - t + 2, s.highlight);
	Fill(bitmap, x0 + 1, y1 - t + 1, x0 + 2, y1 - 1, s.highlight);
	// Rows of width 7, 5, 3 and 1 point down; the start arrow's rows grow instead and point up.
	for (int32 i = 0; i < 4; i++)
		Fill(bitmap, x0 + 5 + i, y1 - t + 6 + i, x0 + 12 - i, y1 - t + 7 + i, s.dark);
	if (!IsEnabled() || fTarget == nullptr)
		return;
	thumb = fResizing ? PRect(fThumbZone).InsetBy(-1, -1) : ThumbRect();
	thumb.left += 1;
	thumb.right -= 1;
	Fill(bitmap, thumb.left, thumb.top, thumb.right, thumb.top + 1, s.dark);
	Fill(bitmap, thumb.left, thumb.bottom - 1, thumb.right, thumb.bottom, s.dark);
	thumb.top += 1;
	thumb.bottom -= 1;
	fThumbZone = thumb;
	// The shading runs across the bar's thickness, here from left to right.
	FillLinearGradient(bitmap, thumb, thumb.LeftTop(), PColor(s.highlight),
		PPoint(thumb.right, thumb.top), PColor(s.shade));
	if ((fStyle & UI_SCROLLBAR_ZOOM_THUMB) != 0 && MagnifierImage() != nullptr) {
		DrawBitmapScaled(bitmap, MagnifierImage(),
			PRect(thumb.left + 1, thumb.top + 1, thumb.left + 15, thumb.top + 15), 1);
		DrawBitmapScaled(bitmap, MagnifierImage(),
			PRect(thumb.left + 1, thumb.bottom - 15, thumb.left + 15, thumb.bottom - 1), 1);
	}
}
