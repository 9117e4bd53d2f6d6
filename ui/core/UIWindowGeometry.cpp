// Window geometry: the client rectangle, moving and resizing the native window, the user's
// resize limits, the size handling and move reports, and coordinate conversions.
#include "UIWindow.h"

#include <algorithm>

#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"

#include "UICursor.h"
#include "UIElement.h"
#include "UITheme.h"

void UIWindow::_ClientGeometry(int32* x, int32* y, int32* width, int32* height, bool* valid) const
{
	int32_t nx = 0, ny = 0, nw = 0, nh = 0;
	*valid = fNative != nullptr && fNative->GetClientGeometry(&nx, &ny, &nw, &nh);
	if (x != nullptr)
		*x = nx;
	if (y != nullptr)
		*y = ny;
	if (width != nullptr)
		*width = nw;
	if (height != nullptr)
		*height = nh;
}

PRect UIWindow::ClientRect() const
{
	bool valid;
	_ClientGeometry(nullptr, nullptr, nullptr, nullptr, &valid);
	if (!valid)
		return PRect();
	return PRect(0, 0, (float)fClientWidth.load(), (float)fClientHeight.load());
}

PRect UIWindow::ScreenClientRect() const
{
	int32 x, y;
	bool valid;
	_ClientGeometry(&x, &y, nullptr, nullptr, &valid);
	if (!valid)
		return PRect();
	return PRect((float)x, (float)y, (float)(x + fClientWidth.load()),
		(float)(y + fClientHeight.load()));
}

void UIWindow::MoveTo(PPoint screenPoint)
{
	bool valid;
	_ClientGeometry(nullptr, nullptr, nullptr, nullptr, &valid);
	if (!valid)
		return;
	fProgrammaticMove.store(true);
	fNative->MoveClientTo((int32)screenPoint.x, (int32)screenPoint.y);
}

void UIWindow::ResizeTo(float width, float height)
{
	fSizeChosen.store(true);
	_ResizeNative(width, height);
}

void UIWindow::_ResizeNative(float width, float height)
{
	fClientWidth.store((int32)width);
	fClientHeight.store((int32)height);
	bool valid;
	_ClientGeometry(nullptr, nullptr, nullptr, nullptr, &valid);
	if (!valid)
		return;
	fProgrammaticMove.store(true);
	fNative->ResizeClientTo((int32)width, (int32)height);
}

void UIWindow::ResizeClientTo(float width, float height)
{
	fSizeChosen.store(true);
	_FitClientTo(width, height);
}

void UIWindow::_FitClientTo(float width, float height)
{
	if (!LockHierarchy())
		return;
	fProgrammaticClientResize.store(true);
	fFitWidth.store((int32)width);
	fFitHeight.store((int32)height);
	_ResizeNative(width, height);
	UnlockHierarchy();
}

void UIWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	if (fNative == nullptr)
		return;
	// Limits are client sizes, cut to the screen as the system's tracking sizes are.
	PRect screen = GetScreenFrame();
	auto limit = [](float value, float screenSize) {
		return value > 0 ? (int32_t)std::min(value, screenSize) : (int32_t)-1;
	};
	fNative->SetSizeLimits(limit(minWidth, screen.Width()), limit(minHeight, screen.Height()),
		limit(maxWidth, screen.Width()), limit(maxHeight, screen.Height()));
}

void UIWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
	float* maxHeight) const
{
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

PPoint UIWindow::ConvertToScreen(PPoint point)
{
	// The native window's geometry, read as ScreenClientRect reads it: no looper lock, which
	// an element's handler holding the hierarchy lock must not wait for.
	int32 x, y;
	bool valid;
	_ClientGeometry(&x, &y, nullptr, nullptr, &valid);
	return valid ? PPoint((float)((int32)point.x + x), (float)((int32)point.y + y)) : point;
}

PRect UIWindow::ConvertToScreen(PRect rect)
{
	return PRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

PPoint UIWindow::ConvertFromScreen(PPoint point)
{
	// The native window's geometry, read as ScreenClientRect reads it: no looper lock, which
	// an element's handler holding the hierarchy lock must not wait for.
	int32 x, y;
	bool valid;
	_ClientGeometry(&x, &y, nullptr, nullptr, &valid);
	return valid ? PPoint((float)((int32)point.x - x), (float)((int32)point.y - y)) : point;
}

PRect UIWindow::ConvertFromScreen(PRect rect)
{
	return PRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

void UIWindow::ClientResized(int32 width, int32 height, bool layOut)
{
	const float fw = (float)width;
	const float fh = (float)height;
	PRect screen = GetScreenFrame();
	int32 w = std::min(width, (int32)screen.Width());
	int32 h = std::min(height, (int32)screen.Height());
	fClientWidth.store(w);
	fClientHeight.store(h);
	if (LockHierarchy()) {
		const uint32* pixels = fPixels;
		CreateBackBuffer(w, h);
		// A new bitmap holds nothing of the old size. What a fit drew there before its report
		// came is drawn again.
		const PRect filled = fPixels != pixels
			? _FillBackBeyond(0, 0, w, h)
			: _FillBackBeyond((int32)fFrame.Width(), (int32)fFrame.Height(), w, h);
		if (filled.IsValid())
			AddDirtyRect(filled);
		UnlockHierarchy();
	}
	const float dw = fw - fFrame.Width();
	const float dh = fh - fFrame.Height();
	fFrame = PRect(0, 0, (float)w, (float)h);
	if (dw == 0 && dh == 0)
		return;
	// A size that no fit of this window asked for is the user's (or the system's, a zoom).
	if (layOut && (width != fFitWidth.load() || height != fFitHeight.load()))
		fSizeChosen.store(true);
	if (layOut && fRoot != nullptr) {
		bool locked = LockHierarchy();
		if (locked)
			fRoot->Layout(fw, fh, false);
		fRoot->fFrame.right = fRoot->fFrame.left + fw;
		fRoot->fFrame.bottom = fRoot->fFrame.top + fh;
		fCompositeNeeded = true;
		fDirtyRect = PRect();
		AddDirtyRect(fRoot->Frame());
		if (locked)
			UnlockHierarchy();
	}
	if (fFlags & (UI_WINDOW_TOOL_POPUP | UI_WINDOW_PASS_RESIZE_REQUESTS)) {
		PMessage message(UI_MSG_WINDOW_RESIZED);
		message.AddInt32("width", width);
		message.AddInt32("height", height);
		(void)PostMessage(&message);
	}
}

PRect UIWindow::_FillBackBeyond(int32 oldWidth, int32 oldHeight, int32 width, int32 height)
{
	PRect filled;
	if (fBackView == nullptr)
		return filled;
	const uint32 base = ResolveColor(kColorBase, 0);
	if (width > oldWidth) {
		filled = PRect((float)std::max(oldWidth, 0), 0, (float)width, (float)height);
		(void)FillRect(fBackView.get(), filled, 0, base);
	}
	if (height > oldHeight) {
		const PRect below(0, (float)std::max(oldHeight, 0), (float)width, (float)height);
		(void)FillRect(fBackView.get(), below, 0, base);
		filled = filled.IsValid() ? (filled | below) : below;
	}
	return filled;
}

void UIWindow::PostMoved(int32 x, int32 y)
{
	fProgrammaticMove.store(false);
	if (!(fFlags & (UI_WINDOW_REPORT_MOVES | UI_WINDOW_PASS_MOVE_REQUESTS)))
		return;
	PMessage message(UI_MSG_WINDOW_MOVED);
	message.AddPoint("position", PPoint((float)x, (float)y));
	(void)PostMessage(&message);
}
