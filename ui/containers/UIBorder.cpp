// The border's drawing.
#include "UIBorder.h"

#include "graphics/PBitmapDraw.h"
#include "ui/core/UIWindow.h"

// Paints nested one-pixel rings from the frame inwards; the colours are kept as codes and resolved
// through the window at each Draw, or used as they are while there is no window.
UIBorder::UIBorder(PRect frame, const char* name, int32 width, ColorCode left, ColorCode top, ColorCode right,
	ColorCode bottom)
	: UIElement(frame, name, UI_FLAG_DRAWS, 1, 4096, 1, 4096, 0, 0),
	  fWidth(width < 0 ? 0 : width),
	  fLeft(left),
	  fTop(top),
	  fRight(right),
	  fBottom(bottom)
{
}

void UIBorder::SetColors(ColorCode left, ColorCode top, ColorCode right, ColorCode bottom)
{
	fLeft = left;
	fTop = top;
	fRight = right;
	fBottom = bottom;
	Invalidate(false);
}

void UIBorder::Draw(PBitmap* bitmap)
{
	UIWindow* window = Window();
	auto resolve = [window](ColorCode c) { return window != nullptr ? window->ResolveColor(c, 0) : c; };
	const uint32 left = resolve(fLeft), top = resolve(fTop), right = resolve(fRight), bottom = resolve(fBottom);
	PRect r = Frame();
	// Stops early once the rings have used up the frame: at width 3, a 4 by 4 frame gets two
	// rings.
	for (int32 i = 0; i < fWidth && r.Width() > 0 && r.Height() > 0; i++) {
		FillRect(bitmap, PRect(r.left, r.top, r.right, r.top + 1), 0, top);
		FillRect(bitmap, PRect(r.left, r.bottom - 1, r.right, r.bottom), 0, bottom);
		// The sides are filled after top and bottom, so the corner pixels go to left and right.
		FillRect(bitmap, PRect(r.left, r.top, r.left + 1, r.bottom), 0, left);
		FillRect(bitmap, PRect(r.right - 1, r.top, r.right, r.bottom), 0, right);
		r.InsetBy(1, 1);
	}
}
