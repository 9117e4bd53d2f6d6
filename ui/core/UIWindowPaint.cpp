// Invalidation and compositing: the dirty rect, the three ways of invalidating, the paint event
// and the compositor that draws the tree and blends the layers into the back bitmap.
#include "UIWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/PBitmapDraw.h"
#include "graphics/PImageScaler.h"

#include "UIElement.h"
#include "UILayer.h"
#include "UITheme.h"

namespace {

void JoinRect(PRect* dirty, PRect rect)
{
	*dirty = dirty->IsValid() ? (*dirty | rect) : rect;
}

}  // namespace

void UIWindow::InvalidateRect(PRect rect, UIInvalidate mode, UIElement*)
{
	if (fUpdateCounter.load() < 0 || fNative == nullptr)
		return;
	if (!LockHierarchy())
		return;
	if (fUpdateCounter.load() >= 0) {
		if (mode == UIInvalidate::kDeferred) {
			fCompositeNeeded = true;
			JoinRect(&fDirtyRect, rect);
			if (fDirtyRect.IsValid()) {
				fNative->InvalidateNative((int32)fDirtyRect.left, (int32)fDirtyRect.top,
					(int32)std::ceil(fDirtyRect.right), (int32)std::ceil(fDirtyRect.bottom));
			}
		} else if (mode == UIInvalidate::kNow) {
			fCompositeNeeded = true;
			JoinRect(&fDirtyRect, rect);
			Composite(rect);
			if (rect.IsValid())
				fNative->CopyToScreen((int32)rect.left, (int32)rect.top, (int32)rect.right,
					(int32)rect.bottom);
		} else if (rect.IsValid()) {
			fNative->CopyToScreen((int32)rect.left, (int32)rect.top, (int32)rect.right,
				(int32)rect.bottom);
		}
	}
	UnlockHierarchy();
}

void UIWindow::InvalidateRects(const PRect* rects, int32 count)
{
	if (fUpdateCounter.load() < 0 || fNative == nullptr || count <= 0)
		return;
	if (!LockHierarchy())
		return;
	if (fUpdateCounter.load() >= 0) {
		std::vector<int32_t> edges;
		edges.reserve((size_t)count * 4);
		for (int32 i = 0; i < count; i++) {
			const PRect& rect = rects[i];
			fCompositeNeeded = true;
			JoinRect(&fDirtyRect, rect);
			Composite(rect);
			if (!rect.IsValid())
				continue;
			edges.insert(edges.end(),
				{(int32_t)rect.left, (int32_t)rect.top, (int32_t)rect.right, (int32_t)rect.bottom});
		}
		fNative->CopyRectsToScreen(edges.data(), (int32_t)(edges.size() / 4));
	}
	UnlockHierarchy();
}

void UIWindow::InvalidateAll()
{
	if (fUpdateCounter.load() < 0 || fNative == nullptr || !LockHierarchy())
		return;
	fCompositeNeeded = true;
	fDirtyRect = ClientRect();
	if (fDirtyRect.IsValid()) {
		fNative->InvalidateNative((int32)fDirtyRect.left, (int32)fDirtyRect.top,
			(int32)fDirtyRect.right, (int32)fDirtyRect.bottom);
	}
	UnlockHierarchy();
}

void UIWindow::AddDirtyRect(PRect rect)
{
	fCompositeNeeded = true;
	JoinRect(&fDirtyRect, rect);
	if (fNative != nullptr && fDirtyRect.IsValid()) {
		fNative->InvalidateNative((int32)fDirtyRect.left, (int32)fDirtyRect.top,
			(int32)std::ceil(fDirtyRect.right), (int32)std::ceil(fDirtyRect.bottom));
	}
}

void UIWindow::UpdateNow()
{
	if (fNative == nullptr)
		return;
	if (!fNative->IsWindowThread() && fHierarchyLock.IsLockedByCurrentThread()) {
		// Waiting for the window thread here would wait for this lock: paint on this thread.
		PRect dirty = fDirtyRect;
		if (fCompositeNeeded && dirty.IsValid()) {
			Composite(dirty);
			fNative->CopyToScreen((int32)dirty.left, (int32)dirty.top,
				(int32)std::ceil(dirty.right), (int32)std::ceil(dirty.bottom));
		}
		return;
	}
	fNative->PaintNow();
}

void UIWindow::_PaintEvent(const PlatEvent& event)
{
	if (!LockHierarchy())
		return;
	PRect update((float)event.x, (float)event.y, (float)(event.x + event.width),
		(float)(event.y + event.height));
	if (event.width > 0 && event.height > 0) {
		if (fDirtyRect.IsValid())
			update = update | fDirtyRect;
		Composite(update);
		fNative->CopyToScreen((int32)update.left, (int32)update.top, (int32)update.right,
			(int32)update.bottom);
	}
	UnlockHierarchy();
}

// A see-through panel shows the window beneath blurred: as far as the panel is opaque, the part
// of the window it covers becomes its blurred backdrop first (its cut-out corners stay clear).
void UIWindow::_BlendBackdrop(const UILayer* layer, int32 sourceX, int32 sourceY, int32 width,
	int32 height, uint32* destination)
{
	const uint32 a = (uint32)std::clamp((int32)(layer->alpha * 255), 0, 255);
	const int32 stride = layer->buffer.Width();
	for (int32 y = 0; y < height; y++) {
		const size_t row = (size_t)(sourceY + y) * stride + sourceX;
		const uint32* panel = layer->bufferPixels + row;
		const uint32* blurred = layer->backdropPixels + row;
		uint32* out = destination + (size_t)y * fAllocatedWidth;
		for (int32 x = 0; x < width; x++) {
			if ((panel[x] >> 24) == 0)
				continue;
			out[x] = (out[x] & 0xFF000000) | (UIBlendOpaque(blurred[x], out[x], a) & 0xFFFFFF);
		}
	}
}

void UIWindow::Composite(PRect rect)
{
	UI_VERIFY_HIERARCHY_LOCKED(this);
	if (!fCompositeNeeded || fBackView == nullptr)
		return;
	if (fDirtyRect.IsValid())
		rect = rect | fDirtyRect;
	fCompositeNeeded = false;
	fDirtyRect = PRect();
	// What the tree leaves unpainted, or paints see-through, lies over the window's base colour,
	// never over an earlier composite (with the panels blended into it again and again): the
	// part redrawn shows as a redraw of the whole window shows it.
	const PRect redrawn = rect & fBackView->Frame();
	if (redrawn.IsValid()) {
		fBackView->SetBounds(redrawn);
		(void)FillRect(fBackView.get(), redrawn, 0, ResolveColor(kColorBase, 0));
	}
	DrawTree(fRoot, rect, fBackView.get());
	fBackView->SetBounds(fBackView->Frame());

	for (int32 i = 0; i < fLayers.CountItems(); i++) {
		UILayer* layer = static_cast<UILayer*>(fLayers.ItemAt(i));
		if (layer->element == nullptr)
			continue;
		if (layer->pageMask != 0 && (layer->pageMask & fPageMask) == 0)
			continue;
		if (layer->modal && !layer->dismissOnOutsidePress)
			GreyOutRect(fBackView.get(), rect, 0);
		RenderLayer(i);
		if (layer->alpha <= 0 || layer->bufferPixels == nullptr)
			continue;
		PRect frame = layer->element->Frame();
		PRect c = frame & rect;
		if (!c.IsValid())
			continue;
		c.left = std::max(c.left, 0.0f);
		c.top = std::max(c.top, 0.0f);
		c.right = std::min(c.right, (float)fAllocatedWidth);
		c.bottom = std::min(c.bottom, (float)fAllocatedHeight);
		if (!c.IsValid())
			continue;
		const int32 sourceX = (int32)(c.left - frame.left);
		const int32 sourceY = (int32)(c.top - frame.top);
		const int32 width = std::min(c.IntegerWidth(), layer->buffer.Width() - sourceX);
		const int32 height = std::min(c.IntegerHeight(), layer->buffer.Height() - sourceY);
		if (width < 1 || height < 1 || sourceX < 0 || sourceY < 0)
			continue;
		const uint32* source =
			layer->bufferPixels + (size_t)sourceY * layer->buffer.Width() + sourceX;
		uint32* destination = fPixels + (size_t)(int32)c.top * fAllocatedWidth + (int32)c.left;
		if (layer->backdropReady)
			_BlendBackdrop(layer, sourceX, sourceY, width, height, destination);
		CopyImageRows(true, (int32)(layer->alpha * 255), source, layer->buffer.Width() * 4, width,
			height, destination, fAllocatedWidth * 4, width, height);
	}
}
