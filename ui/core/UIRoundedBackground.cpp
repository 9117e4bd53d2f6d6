// The rounded panel body.
#include "UIRoundedBackground.h"

#include "UIPanelDrawing.h"
#include "UIToolkitServices.h"
#include "UIWindow.h"

namespace {

// The element draws but takes no presses until SetClickMessage adds its bit.
constexpr uint32 kRoundedFlags = 0x40;

}  // namespace

// Fill mode 0 matters beyond the fill: the early exit in Draw needs mode 1, so a gradient whose
// first colour has alpha 0 is still drawn.
UIRoundedBackground::UIRoundedBackground(PRect frame, const char* name, ColorCode from,
	ColorCode to, bool vertical) :
	UIElement(frame, name, kRoundedFlags, 1, 4096, 1, 4096, 0, 0),
	fFillMode(0),
	fKind(vertical ? kFillVertical : kFillHorizontal),
	fFirstColor(from),
	fSecondColor(to)
{
}

UIRoundedBackground::UIRoundedBackground(PRect frame, const char* name, ColorCode colour,
	int32 fillMode) :
	UIElement(frame, name, kRoundedFlags, 1, 4096, 1, 4096, 0, 0),
	fFillMode(fillMode),
	fKind(kFillSolid),
	fFirstColor(colour)
{
}

// The 100 by 100 frame is a starting size for callers that give none.
UIRoundedBackground::UIRoundedBackground(const char* name, ColorCode colour, int32 fillMode) :
	UIRoundedBackground(PRect(0, 0, 100, 100), name, colour, fillMode)
{
}

UIRoundedBackground::UIRoundedBackground(ColorCode colour, int32 fillMode) :
	UIRoundedBackground(PRect(0, 0, 100, 100), "", colour, fillMode)
{
}

UIRoundedBackground::~UIRoundedBackground() = default;

// Stores without invalidating, so the change shows at the next redraw. Returning the element lets
// the call be chained to its creation.
UIRoundedBackground* UIRoundedBackground::SetBorder(uint32 colour, int32 style)
{
	fBorderColor = colour;
	fBorderStyle = style;
	return this;
}

void UIRoundedBackground::SetClickMessage(uint32 what)
{
	fClickMessage = what;
	// The bit is added to the current flags, because writing it alone would drop the drawing bit.
	SetFlags(Flags() | 0x8);
}

// With invalidate false the new colours wait for the next redraw, which lets a caller change
// several settings and redraw once.
void UIRoundedBackground::SetColors(ColorCode first, ColorCode second, bool invalidate)
{
	fFirstColor = first;
	fSecondColor = second;
	if (invalidate)
		Invalidate(false);
}

void UIRoundedBackground::Draw(PBitmap* bitmap)
{
	// This exit skips the corners, the outline and the size grip along with the fill.
	if ((fFirstColor >> 24) == 0 && fFillMode == 1)
		return;
	UIWindow* window = Window();
	// Outside a window there is no theme, and the colour codes are then used as they are.
	const UITheme* theme = window != nullptr ? WindowTheme(window) : nullptr;
	const PRect frame = Frame();
	// Every kind other than solid and vertical is drawn as the horizontal gradient.
	const int32 kind = fKind == kFillSolid || fKind == kFillVertical ? fKind : kFillHorizontal;
	DrawPanelFill(bitmap, frame, kind, fFillMode, fFirstColor, fSecondColor, theme);
	// The order is fixed: the cut works on the alpha the fill has just written, and the outline
	// comes after it so that its corner pixels are not cut away.
	CutRoundedCorners(bitmap, frame, fCornerRadius);
	DrawRoundedBorder(bitmap, frame, fCornerRadius, fBorderStyle, fBorderColor);
	if (!fSizeGrip)
		return;
	float minWidth, maxWidth, minHeight, maxHeight;
	GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
	// The grip appears when at least one direction can still change size. An element with equal
	// limits both ways shows none, even with fSizeGrip set.
	if (minWidth != maxWidth || minHeight != maxHeight)
		DrawSizeGripDots(bitmap, frame);
}

// Any button or position posts the message, since the event is not looked at. Without a window
// there is nothing to post through and the press is dropped.
void UIRoundedBackground::MouseDown(const UIMouseEvent&)
{
	UIWindow* window = Window();
	if (window != nullptr)
		window->PostWhatTo(fClickMessage, Target());
}
