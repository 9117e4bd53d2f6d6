// Floating layers: adding, removing, rendering into their own buffers, searches, moving and
// resizing; and the hit test through the layers (topmost first) and the element tree.
#include "UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "graphics/PBoxBlur.h"

#include "UICursor.h"
#include "UIElement.h"
#include "UILayer.h"

namespace {

// Layers fainter than this let the mouse through.
constexpr float kHittableAlpha = 0.2f;
// The square at a resizable layer's lower right corner that resizes it.
constexpr float kResizeCorner = 16;
// The blur of the window beneath a floating panel (the box blur's radius).
constexpr int32 kPanelBackdropBlur = 4;
// Depth given to an element that takes presses for itself, so that it beats its descendants.
constexpr int32 kTakesPressDepth = 10000;

// Paints a layer's subtree: the top element even when hidden, then its visible children.
void PaintLayerElement(UIElement* element, PBitmap* buffer)
{
	if (element->Flags() & UI_FLAG_DRAWS)
		element->Draw(buffer);
	const bool clips = (element->Flags() & UI_FLAG_CLIPS_CHILDREN) != 0;
	PRect saved = buffer->Bounds();
	if (clips)
		buffer->SetBounds(saved & element->Frame());
	for (int32 i = 0; i < element->CountChildren(); i++) {
		UIElement* child = element->ChildAt(i);
		if (!child->IsHidden())
			PaintLayerElement(child, buffer);
	}
	if (clips)
		buffer->SetBounds(saved);
}

UIElement* FindNamed(UIElement* element, const char* name)
{
	if (strcmp(element->Name(), name) == 0)
		return element;
	for (int32 i = 0; i < element->CountChildren(); i++) {
		if (UIElement* found = FindNamed(element->ChildAt(i), name))
			return found;
	}
	return nullptr;
}

}  // namespace

// Sets the window link of a layer's subtree without attaching it.
void UIWindow::_LinkSubtree(UIElement* element, UIWindow* window)
{
	element->fWindow = window;
	for (int32 i = 0; i < element->CountChildren(); i++)
		_LinkSubtree(element->ChildAt(i), window);
}

UILayer* UIWindow::AddLayer(UIElement* element, PPoint position, float alpha, uint32 anchor,
	bool sizeToPreferred, uint32 pageMask, bool modal, bool clickThrough, bool movable,
	bool resizable, bool dismissOnOutsidePress)
{
	if (element == nullptr || !LockHierarchy())
		return nullptr;
	UILayer* layer = new UILayer;
	layer->element = element;
	layer->alpha = alpha;
	layer->pageMask = pageMask;
	layer->modal = modal;
	layer->clickThrough = clickThrough;
	layer->movable = movable;
	layer->resizable = resizable;
	layer->dismissOnOutsidePress = dismissOnOutsidePress;
	fLayers.AddItem(layer);

	element->MoveTo(PPoint(0, 0), false);
	if (sizeToPreferred) {
		element->CalcSizeLimits(true);
		float w, h;
		element->GetPreferredSize(&w, &h);
		element->ResizeTo(w, h, false);
	}
	element->Layout(element->Frame().Width(), element->Frame().Height(), true);
	if (anchor & UI_LAYER_ANCHOR_BOTTOM)
		position.y -= element->Frame().Height();
	if (anchor & UI_LAYER_ANCHOR_RIGHT)
		position.x -= element->Frame().Width();
	_LinkSubtree(element, this);
	// Frames stay in window coordinates: the whole subtree moves by the position.
	element->MoveTo(PPoint(element->Frame().left + position.x, element->Frame().top + position.y),
		false);
	InvalidateRect(PRect(position.x, position.y, position.x + element->Frame().Width(),
					   position.y + element->Frame().Height()),
		UIInvalidate::kDeferred, nullptr);
	UnlockHierarchy();
	return layer;
}

void UIWindow::RemoveLayer(UILayer* layer, bool deleteElement)
{
	// The animation thread reads the layer list under the tree lock; a stopping window runs no
	// animations, so the removal goes on without it then.
	const bool locked = LockHierarchy();
	if (layer == nullptr || !fLayers.HasItem(layer)) {
		if (locked)
			UnlockHierarchy();
		return;
	}
	fLayers.RemoveItem(layer);
	if (layer == fKeyFocusLayer) {
		fKeyFocusLayer = nullptr;
		fKeyFocus = nullptr;
	}
	if (UIGetWindowServices().removeAnimationsFor != nullptr)
		UIGetWindowServices().removeAnimationsFor(this, layer);
	if (layer->element != nullptr) {
		// Every pixel the layer touched, also where its frame lies between pixels.
		const PRect frame = layer->element->Frame();
		InvalidateRect(PRect(std::floor(frame.left) - 1, std::floor(frame.top) - 1,
						   std::ceil(frame.right) + 1, std::ceil(frame.bottom) + 1),
			UIInvalidate::kDeferred, nullptr);
		ClearTargetsIn(layer->element);
		if (deleteElement)
			delete layer->element;
	}
	delete[] layer->bufferPixels;
	delete[] layer->backdropPixels;
	delete layer;
	if (locked)
		UnlockHierarchy();
}

void UIWindow::RemoveLayerAt(int32 index, bool deleteElement)
{
	RemoveLayer(LayerAt(index), deleteElement);
}

void UIWindow::RemoveLayerOf(UIElement* element, bool deleteElement)
{
	RemoveLayer(FindLayer(element), deleteElement);
}

UILayer* UIWindow::LayerAt(int32 index) const
{
	return static_cast<UILayer*>(fLayers.ItemAt(index));
}

int32 UIWindow::CountLayers() const
{
	return fLayers.CountItems();
}

bool UIWindow::HasLayer(const UILayer* layer) const
{
	return layer != nullptr && fLayers.HasItem(layer);
}

UILayer* UIWindow::FindLayer(const UIElement* element) const
{
	for (int32 i = 0; i < fLayers.CountItems(); i++) {
		if (LayerAt(i)->element == element)
			return LayerAt(i);
	}
	return nullptr;
}

UIElement* UIWindow::GetLayerInfo(const UILayer* layer, PPoint* position, float* alpha,
	PBitmap** buffer, bool* modal) const
{
	if (layer == nullptr)
		return nullptr;
	if (position != nullptr)
		*position = layer->element != nullptr ? layer->element->Frame().LeftTop() : PPoint();
	if (alpha != nullptr)
		*alpha = layer->alpha;
	if (buffer != nullptr)
		*buffer = const_cast<PBitmap*>(&layer->buffer);
	if (modal != nullptr)
		*modal = layer->modal;
	return layer->element;
}

bool UIWindow::LayerFlag(const UILayer* layer) const
{
	return layer != nullptr && layer->animating;
}

void UIWindow::SetPageMask(uint32 mask)
{
	if (mask == fPageMask)
		return;
	fPageMask = mask;
	InvalidateAll();
}

bool UIWindow::IsInLayer(const UIElement* element) const
{
	for (int32 i = fLayers.CountItems() - 1; i >= 0; i--) {
		if (IsInSubtree(element, LayerAt(i)->element))
			return true;
	}
	return false;
}

UIElement* UIWindow::FindElementInLayers(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = fLayers.CountItems() - 1; i >= 0; i--) {
		if (UIElement* element = LayerAt(i)->element) {
			if (UIElement* found = FindNamed(element, name))
				return found;
		}
	}
	return nullptr;
}

PRect UIWindow::PanelArea()
{
	const PRect client = ClientRect();
	if (!client.IsValid())
		return client;
	return PRect(client.left, client.top, client.right,
		std::max(client.top + 1, client.bottom - fPanelReserve));
}

namespace {

// The frame of size w x h at (x, y) moved into the area, left and top edges first. A frame that
// runs past the area's foot is made shorter first, down to least, and moved up only for the rest:
// a panel asked for below a button keeps clear of the button's row.
PRect FitInto(PRect area, float x, float y, float w, float h, float least)
{
	w = std::min(w, area.Width());
	h = std::min(h, area.Height());
	if (y + h > area.bottom && y < area.bottom)
		h = std::max(std::min(h, least), area.bottom - std::max(y, area.top));
	x = std::clamp(x, area.left, std::max(area.left, area.right - w));
	y = std::clamp(y, area.top, std::max(area.top, area.bottom - h));
	return PRect(std::floor(x), std::floor(y), std::floor(x) + w, std::floor(y) + h);
}

float Overlap(PRect a, PRect b)
{
	const PRect both = a & b;
	return both.IsValid() ? both.Width() * both.Height() : 0;
}

}  // namespace

PRect UIWindow::PlaceFloatingPanel(PRect frame, const UIElement* self, bool avoidOthers)
{
	const PRect area = PanelArea();
	if (!area.IsValid() || !frame.IsValid())
		return frame;
	const float w = frame.Width(), h = frame.Height();
	float least = h;
	if (self != nullptr) {
		float minWidth, maxWidth, minHeight, maxHeight;
		self->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		least = std::clamp(minHeight, 1.0f, h);
	}
	const PRect wanted = FitInto(area, frame.left, frame.top, w, h, least);
	if (!avoidOthers)
		return wanted;
	std::vector<PRect> others;
	for (int32 i = 0; i < fLayers.CountItems(); i++) {
		const UILayer* layer = LayerAt(i);
		if (layer->element == nullptr || layer->element == self || !layer->movable
			|| layer->alphaChange < 0 || layer->clickThrough
			|| (layer->pageMask != 0 && (layer->pageMask & fPageMask) == 0))
			continue;
		others.push_back(layer->element->Frame());
	}
	// A panel's title row holds its close box: covering it costs far more than covering its
	// body, so that where nothing is clear the box stays in reach.
	constexpr float kTitleHeight = 24, kTitleWeight = 100;
	auto covered = [&](PRect r) {
		float sum = 0;
		for (const PRect& other : others) {
			const PRect title(other.left, other.top, other.right, other.top + kTitleHeight);
			sum += Overlap(r, other) + kTitleWeight * Overlap(r, title);
		}
		return sum;
	};
	if (covered(wanted) == 0)
		return wanted;
	// Beside each other panel, else below it, else on its left, else below its title row: the
	// first place that covers no panel, else the one that covers least. Each keeps the height the
	// panel has where it was asked for, and none lies higher, so that a panel asked for below a
	// toolbar's button never covers the toolbar.
	constexpr float kGap = 4;
	const auto fit = [&](float x, float y) {
		return FitInto(area, x, y, w, wanted.Height(), wanted.Height());
	};
	std::vector<PRect> candidates;
	candidates.reserve(others.size() * 4);
	for (const PRect& other : others)
		candidates.push_back(fit(other.right + kGap, wanted.top));
	for (const PRect& other : others)
		candidates.push_back(fit(wanted.left, other.bottom + kGap));
	for (const PRect& other : others)
		candidates.push_back(fit(other.left - kGap - w, wanted.top));
	for (const PRect& other : others)
		candidates.push_back(
			fit(wanted.left, std::max(wanted.top, other.top + kTitleHeight + kGap)));
	PRect best = wanted;
	float bestCover = covered(wanted);
	for (const PRect& candidate : candidates) {
		if (candidate.top < wanted.top)
			continue;
		const float cover = covered(candidate);
		if (cover < bestCover) {
			best = candidate;
			bestCover = cover;
		}
		if (bestCover == 0)
			break;
	}
	return best;
}

bool UIWindow::DismissTopPopup()
{
	if (!LockHierarchy())
		return false;
	bool dismissed = false;
	for (int32 i = fLayers.CountItems() - 1; i >= 0 && !dismissed; i--) {
		UILayer* layer = LayerAt(i);
		if (!layer->modal || !layer->dismissOnOutsidePress || layer->alphaChange < 0
			|| (layer->pageMask != 0 && (layer->pageMask & fPageMask) == 0))
			continue;
		RemoveLayer(layer, true);
		dismissed = true;
	}
	UnlockHierarchy();
	return dismissed;
}

void UIWindow::RenderLayer(int32 index)
{
	UI_VERIFY_HIERARCHY_LOCKED(this);
	UILayer* layer = LayerAt(index);
	if (layer == nullptr || layer->alpha <= 0 || layer->element == nullptr)
		return;
	PRect frame = layer->element->Frame();
	const int32 width = frame.IntegerWidth();
	const int32 height = frame.IntegerHeight();
	if (width < 1 || height < 1)
		return;
	const int64 needed = (int64)width * height;
	if (needed > layer->bufferCapacity) {
		uint32* pixels = new (std::nothrow) uint32[(size_t)needed];
		if (pixels == nullptr)
			return;
		delete[] layer->bufferPixels;
		layer->bufferPixels = pixels;
		layer->bufferCapacity = (int32)needed;
	}
	layer->buffer = PBitmap(PRect(frame.left, frame.top, frame.left + width, frame.top + height),
		PRect(frame.left, frame.top, frame.left + frame.Width(), frame.top + frame.Height()), 4,
		layer->bufferPixels);
	// What the layer's elements leave unpainted shows the window beneath, opaque, never an
	// earlier frame or uninitialised memory; what they make transparent (the corners a rounded
	// panel cuts into the alpha) is blended by the compositor.
	const int32 left = (int32)frame.left, top = (int32)frame.top;
	for (int32 y = 0; y < height; y++) {
		uint32* row = layer->bufferPixels + (size_t)y * width;
		const int32 backY = top + y;
		for (int32 x = 0; x < width; x++) {
			const int32 backX = left + x;
			const bool inside = fPixels != nullptr && backX >= 0 && backY >= 0
				&& backX < fAllocatedWidth && backY < fAllocatedHeight;
			row[x] = 0xFF000000 | (inside ? fPixels[(size_t)backY * fAllocatedWidth + backX] : 0);
		}
	}
	// Under a floating panel the window shows blurred, so that the panel's own text stays
	// legible over text beneath it, however see-through the panel is.
	uint32* backdrop = nullptr;
	layer->backdropReady = false;
	if (layer->movable) {
		BlurRect(layer->buffer, frame, kPanelBackdropBlur);
		if (needed > layer->backdropCapacity) {
			uint32* pixels = new (std::nothrow) uint32[(size_t)needed];
			if (pixels != nullptr) {
				delete[] layer->backdropPixels;
				layer->backdropPixels = pixels;
				layer->backdropCapacity = (int32)needed;
			}
		}
		if (needed <= layer->backdropCapacity) {
			backdrop = layer->backdropPixels;
			memcpy(backdrop, layer->bufferPixels, (size_t)needed * 4);
			layer->backdropReady = true;
		}
	}
	// The layer is laid over the window at its opacity, its texts with it: they choose colours
	// that read through it. A layer still fading in (below half) is not read yet.
	fDrawingOpacity = std::clamp(layer->alpha, kLeastReadOpacity, 1.0f);
	PaintLayerElement(layer->element, &layer->buffer);
	_DrawKeyFocus(layer);
	fDrawingOpacity = 1;
	// What the panel paints see-through lies over the blurred window, not over the window
	// itself: only what it leaves wholly transparent (its cut corners) shows the window.
	if (backdrop != nullptr) {
		for (int64 i = 0; i < needed; i++) {
			const uint32 p = layer->bufferPixels[i];
			const uint32 a = p >> 24;
			if (a == 0 || a == 0xFF)
				continue;
			layer->bufferPixels[i] = UIBlendOpaque(p, backdrop[i], a);
		}
	}
}

void UIWindow::MoveLayerTo(UILayer* layer, PPoint position)
{
	if (layer == nullptr || layer->element == nullptr)
		return;
	PRect old = layer->element->Frame();
	layer->element->MoveTo(position, false);
	InvalidateRect(old | layer->element->Frame(), UIInvalidate::kNow, nullptr);
}

void UIWindow::ResizeLayerTo(UILayer* layer, float width, float height)
{
	if (layer == nullptr || layer->element == nullptr)
		return;
	UIWindow* window = layer->element->Window();
	if (window == nullptr || !window->LockHierarchy())
		return;
	PRect old = layer->element->Frame();
	layer->element->ResizeTo(width, height, false);
	InvalidateRect(old | layer->element->Frame(), UIInvalidate::kNow, nullptr);
	window->UnlockHierarchy();
}

// #pragma mark - hit testing

void UIWindow::_TreeSearch(UIElement* element, PPoint point, bool hover, bool press, int32 depth,
	UIElement** best, int32* bestDepth, bool visible)
{
	*best = nullptr;
	*bestDepth = -1;
	if (element->Frame().Contains(point) && visible) {
		bool passes = true;
		if (hover)
			passes = (element->Flags() & UI_FLAG_MOUSE_MOVED) != 0;
		else if (press) {
			passes = (element->Flags() & (UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD)) != 0
				&& !element->IsHidden() && element->IsEnabled();
		}
		if (passes) {
			if (press && (element->Flags() & UI_FLAG_TAKES_PRESS_ITSELF)) {
				*best = element;
				*bestDepth = kTakesPressDepth;
				return;
			}
			*best = element;
			*bestDepth = depth;
		}
	}
	for (int32 i = 0; i < element->CountChildren(); i++) {
		UIElement* child = element->ChildAt(i);
		if (child->IsHidden() || !child->Frame().Contains(point))
			continue;
		UIElement* found;
		int32 foundDepth;
		_TreeSearch(child, point, hover, press, depth + 1, &found, &foundDepth, visible);
		if (found != nullptr && (*best == nullptr || foundDepth >= *bestDepth)) {
			*best = found;
			*bestDepth = foundDepth;
		}
	}
}

UIElement* UIWindow::FindElementAt(PPoint point, bool hover, bool press)
{
	if (!LockHierarchy())
		return nullptr;
	const bool visible = !IsHidden();
	const bool plain = !hover && !press;
	bool inLayer = false;
	UILayer* modalLayer = nullptr;
	UILayer* underLayer = nullptr;
	UIElement* result = nullptr;
	int32 depth;
	for (int32 i = fLayers.CountItems() - 1; i >= 0; i--) {
		UILayer* layer = LayerAt(i);
		if (layer->element == nullptr || layer->alpha < kHittableAlpha || layer->alphaChange < 0
			|| layer->clickThrough
			|| (layer->pageMask != 0 && (layer->pageMask & fPageMask) == 0)) {
			continue;
		}
		_TreeSearch(layer->element, point, hover, press, 0, &result, &depth, visible);
		if (result != nullptr) {
			if (press)
				_BringPanelForward(i);
			UnlockHierarchy();
			return result;
		}
		if (layer->modal) {
			inLayer = true;
			modalLayer = layer;
			break;
		}
		if (layer->element->Frame().Contains(point) && !plain) {
			inLayer = true;
			underLayer = layer;
			break;
		}
	}
	if (!inLayer || plain) {
		if (fRoot != nullptr)
			_TreeSearch(fRoot, point, hover, press, 0, &result, &depth, visible);
	} else if (press) {
		if (modalLayer != nullptr) {
			if (modalLayer->dismissOnOutsidePress)
				RemoveLayer(modalLayer, true);
		} else if (underLayer != nullptr && (underLayer->movable || underLayer->resizable)) {
			_BringPanelForward(fLayers.IndexOf(underLayer));
			_DragLayer(underLayer);
		}
	}
	UnlockHierarchy();
	return result;
}

void UIWindow::_BringPanelForward(int32 index)
{
	UILayer* layer = LayerAt(index);
	if (layer == nullptr || layer->element == nullptr || !layer->movable || layer->modal)
		return;
	// The panels above it on this page up to the first popup or modal layer, which stays over
	// it; tips and the layers of other pages neither count nor stop it.
	int32 to = -1;
	PRect changed;
	const PRect frame = layer->element->Frame();
	for (int32 i = index + 1; i < fLayers.CountItems(); i++) {
		const UILayer* other = LayerAt(i);
		if (other->element == nullptr || other->clickThrough
			|| (other->pageMask != 0 && (other->pageMask & fPageMask) == 0))
			continue;
		if (!other->movable || other->modal)
			break;
		to = i;
		const PRect both = frame & other->element->Frame();
		if (both.IsValid())
			changed = changed.IsValid() ? changed | both : both;
	}
	if (to < 0)
		return;
	fLayers.RemoveItemAt(index);
	fLayers.AddItemAt(layer, to);
	if (changed.IsValid())
		InvalidateRect(PRect(std::floor(changed.left), std::floor(changed.top),
						   std::ceil(changed.right), std::ceil(changed.bottom)),
			UIInvalidate::kDeferred, nullptr);
}

void UIWindow::_DragLayer(UILayer* layer)
{
	UIElement* element = layer->element;
	PPoint mouse;
	UIMouseButton buttons = UIMouseButton::kNone;
	(void)GetMouse(&mouse, &buttons);
	const PPoint start = mouse;
	PPoint last = mouse;
	const float startWidth = element->Frame().Width();
	const float startHeight = element->Frame().Height();
	PRect frame = element->Frame();
	const bool resizing = layer->resizable && mouse.x > frame.right - kResizeCorner
		&& mouse.y > frame.bottom - kResizeCorner && mouse.x < frame.right
		&& mouse.y < frame.bottom;
	bool cursorChanged = false;
	if (resizing) {
		(void)SetCursorShape(UI_CURSOR_SIZE_ALL);
		cursorChanged = true;
	}
	bool changed = false;
	while (UIHolds(buttons, UIMouseButton::kPrimary)) {
		if (mouse != last) {
			if (!changed) {
				(void)SetCursorShape(resizing ? UI_CURSOR_SIZE_ALL : UI_CURSOR_HAND);
				cursorChanged = true;
				changed = true;
			}
			if (resizing) {
				float minWidth, maxWidth, minHeight, maxHeight;
				element->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
				float w = std::clamp(startWidth + mouse.x - start.x, minWidth,
					std::max(minWidth, maxWidth));
				float h = std::clamp(startHeight + mouse.y - start.y, minHeight,
					std::max(minHeight, maxHeight));
				ResizeLayerTo(layer, w, h);
				element->Layout(element->Frame().Width(), element->Frame().Height(), true);
			} else {
				MoveLayerTo(layer, element->Frame().LeftTop() + (mouse - last));
			}
			last = mouse;
		}
		(void)SnoozeMicroseconds(10000);
		(void)GetMouse(&mouse, &buttons);
		if (!fRunningFlag.load())
			break;
	}
	if (cursorChanged)
		(void)SetCursorShape(UI_CURSOR_ARROW);
	if (changed) {
		if (PHandler* target = element->Target()) {
			PMessage message(UI_MSG_LAYER_MOVED);
			message.AddPointer("layer", layer);
			if (Context* context = dynamic_cast<Context*>(target))
				(void)context->PostMessage(&message, false);
			else
				(void)target->MessageReceived(&message);
		}
	}
}
