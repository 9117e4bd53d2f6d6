// The element's scrolling values: the content rect of the scrolling model and the viewport model.
#include "UIElement.h"

#include "UIWindow.h"

PRect UIElement::GetContentRect(float* zoomX, float* zoomY) const
{
	if (zoomX != nullptr)
		*zoomX = fZoomX;
	if (zoomY != nullptr)
		*zoomY = fZoomY;
	return fContentRect;
}

PRect UIElement::VisibleContentRect()
{
	if (!fContentRect.IsValid())
		return fContentRect;
	double visibleWidth = (double)fFrame.Width() / fZoomX;
	double visibleHeight = (double)fFrame.Height() / fZoomY;
	double x = fScrollOffset.x;
	double y = fScrollOffset.y;
	double right = x + visibleWidth;
	double bottom = y + visibleHeight;
	if (right > fContentRect.right) {
		x -= right - fContentRect.right;
		right = fContentRect.right;
	}
	if (bottom > fContentRect.bottom) {
		y -= bottom - fContentRect.bottom;
		bottom = fContentRect.bottom;
	}
	if (x < fContentRect.left)
		x = fContentRect.left;
	if (y < fContentRect.top)
		y = fContentRect.top;
	// Written only when it moves: the window thread asks while it draws, and others read it.
	const PPoint offset((float)x, (float)y);
	if (offset != fScrollOffset)
		fScrollOffset = offset;
	return PRect((float)x, (float)y, (float)right, (float)bottom);
}

void UIElement::ScrollTo(PPoint offset)
{
	UIHierarchyLocker locker(Window());
	fScrollOffset = offset;
	(void)VisibleContentRect();
}

void UIElement::SetContentRect(PRect content, float zoomX, float zoomY)
{
	UIHierarchyLocker locker(Window());
	PRect old = fContentRect;
	fContentRect = content;
	fZoomX = zoomX;
	fZoomY = zoomY;
	(void)VisibleContentRect();
	Invalidate(false);
	if (fHorizontalScrollBar != nullptr && (old.left != content.left || old.right != content.right))
		fHorizontalScrollBar->Invalidate(false);
	if (fVerticalScrollBar != nullptr && (old.top != content.top || old.bottom != content.bottom))
		fVerticalScrollBar->Invalidate(false);
}

void UIElement::ClampViewport()
{
	if (!fContentRect.IsValid())
		return;
	float w = fContentRect.Width();
	float h = fContentRect.Height();
	if (fScrollOffset.x > fFrame.Width() - w) {
		fScrollOffset.x = fFrame.Width() - w;
		if (fScrollOffset.x < 0)
			fScrollOffset.x = 0;
	}
	if (fScrollOffset.y > fFrame.Height() - h) {
		fScrollOffset.y = fFrame.Height() - h;
		if (fScrollOffset.y < 0)
			fScrollOffset.y = 0;
	}
}

void UIElement::SetViewportRect(PRect viewport, float zoomX, float zoomY)
{
	UIHierarchyLocker locker(Window());
	PRect old = fContentRect;
	fContentRect = viewport;
	fZoomX = zoomX;
	fZoomY = zoomY;
	ClampViewport();
	Invalidate(false);
	if (fHorizontalScrollBar != nullptr
		&& (old.left != viewport.left || old.right != viewport.right))
		fHorizontalScrollBar->Invalidate(false);
	if (fVerticalScrollBar != nullptr && (old.top != viewport.top || old.bottom != viewport.bottom))
		fVerticalScrollBar->Invalidate(false);
}

void UIElement::ScrollViewportTo(PPoint offset)
{
	UIHierarchyLocker locker(Window());
	fScrollOffset = offset;
	ClampViewport();
}

UIElement* UIElement::SetScrollBars(UIElement* horizontal, UIElement* vertical)
{
	fHorizontalScrollBar = horizontal;
	fVerticalScrollBar = vertical;
	return this;
}
