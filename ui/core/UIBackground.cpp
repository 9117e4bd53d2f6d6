// The filled element and its window grip.
#include "UIBackground.h"

#include "framework/PSystem.h"

#include "UICursor.h"
#include "UIPanelDrawing.h"
#include "UIToolkitServices.h"
#include "UIWindow.h"

namespace {

// Paints an element with one colour or a gradient and, with the grip on, lets a mouse press drag
// the window or its corner. SetWindowGrip switches the raised drawing in Draw and the handling in
// MouseDown together. MouseDown polls the mouse in a loop of its own and does not return until the
// primary button is up. It works in screen coordinates, because client coordinates shift as the
// window moves.
constexpr uint32 kBackgroundFlags = 0x40;
constexpr float kGripArea = 16;
constexpr ptime_t kGripPoll = 5000;

}  // namespace

UIBackground::UIBackground(PRect frame, const char* name, ColorCode colour, int32 fillMode) :
	UIElement(frame, name, kBackgroundFlags, 1, 4096, 1, 4096, 0, 0),
	fFillMode(fillMode),
	fKind(kFillSolid),
	fFirstColor(colour)
{
}

UIBackground::UIBackground(const char* name, ColorCode colour, int32 fillMode) :
	UIBackground(PRect(0, 0, 100, 100), name, colour, fillMode)
{
}

UIBackground::UIBackground(ColorCode colour, int32 fillMode) :
	UIBackground(PRect(0, 0, 100, 100), "", colour, fillMode)
{
}

UIBackground::UIBackground(PRect frame, const char* name, ColorCode from, ColorCode to,
	bool vertical) :
	UIElement(frame, name, kBackgroundFlags, 1, 4096, 1, 4096, 0, 0),
	fFillMode(0),
	fKind(vertical ? kFillVertical : kFillHorizontal),
	fFirstColor(from),
	fSecondColor(to)
{
}

UIBackground::~UIBackground() = default;

void UIBackground::SetColor(ColorCode colour, bool invalidate)
{
	fFirstColor = colour;
	if (invalidate)
		Invalidate(false);
}

void UIBackground::SetWindowGrip(bool on)
{
	fWindowGrip = on;
	SetFlags(on ? (Flags() | 0x8) : (Flags() & ~(uint32)0x8));
}

void UIBackground::Draw(PBitmap* bitmap)
{
	// A first colour of 0 draws nothing, not even the grip. Mode 1 also skips a colour without
	// alpha, so 0x00FF0000 is dropped there but still reaches DrawPanelFill in mode 0.
	if (fFirstColor == 0 || (fFillMode == 1 && (fFirstColor >> 24) == 0))
		return;
	UIWindow* window = Window();
	const UITheme* theme = window != nullptr ? WindowTheme(window) : nullptr;
	const PRect frame = Frame();
	DrawPanelFill(bitmap, frame, fKind, fFillMode, fFirstColor, fSecondColor, theme);
	if (!fWindowGrip)
		return;
	DrawRaisedEdges(bitmap, frame);
	float minWidth, maxWidth, minHeight, maxHeight;
	GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
	// The dots appear when at least one direction has room between its limits.
	if (minWidth != maxWidth || minHeight != maxHeight)
		DrawSizeGripDots(bitmap, frame);
}

void UIBackground::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (!fWindowGrip || window == nullptr)
		return;
	const PRect frame = Frame();
	// With right 300 and bottom 200, a press at (290, 190) resizes, while one at (284, 190) moves
	// the window because the comparison is strict.
	const bool resize = point.y > frame.bottom - kGripArea && point.x > frame.right - kGripArea;
	// Reads the client origin afresh at each call, since the drag itself may have moved it.
	auto screenMouse = [window](UIMouseButton* buttons) {
		PPoint mouse;
		window->GetMouse(&mouse, buttons);
		const PPoint origin = window->ScreenClientRect().LeftTop();
		return PPoint(mouse.x + origin.x, mouse.y + origin.y);
	};
	const PPoint clientOrigin = window->ScreenClientRect().LeftTop();
	const PPoint press(point.x + clientOrigin.x, point.y + clientOrigin.y);
	UIMouseButton buttons = UIMouseButton::kNone;
	PPoint mouse = screenMouse(&buttons);
	// Starting from the first reading means a press without motion changes nothing; once the mouse
	// moves, the distance counts from the press point.
	PPoint handled = mouse;
	const PRect client = window->ClientRect();
	const float startWidth = client.Width();
	const float startHeight = client.Height();
	SetCursorShape(resize ? 3 : 6);
	while (UIHolds(buttons, UIMouseButton::kPrimary)) {
		if (mouse.x != handled.x || mouse.y != handled.y) {
			if (resize) {
				float minWidth, maxWidth, minHeight, maxHeight;
				window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
				// Computed from the size at the press, not from the last step, so clamping leaves
				// no drift: start 400, minimum 300, mouse 150 left gives 300, and back at 50 left
				// gives 350.
				float w = startWidth + (mouse.x - press.x);
				float h = startHeight + (mouse.y - press.y);
				w = w < minWidth ? minWidth : w;
				w = w > maxWidth ? maxWidth : w;
				h = h < minHeight ? minHeight : h;
				h = h > maxHeight ? maxHeight : h;
				window->ResizeTo(w, h);
				window->InvalidateRect(window->ClientRect(), UIInvalidate::kNow, nullptr);
			} else
				window->MoveTo(
					PPoint(clientOrigin.x + mouse.x - press.x, clientOrigin.y + mouse.y - press.y));
			handled = mouse;
		}
		SnoozeMicroseconds(kGripPoll);
		mouse = screenMouse(&buttons);
	}
	SetCursorShape(0);
}
