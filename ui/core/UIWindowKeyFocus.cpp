// The keyboard focus of a window's panels: Tab and Shift+Tab step through the controls of the
// topmost panel that has any, a ring shows the one that has the focus, and Space or Return
// press it as a click at its press point would.
#include "UIWindow.h"

#include <cmath>
#include <vector>

#include "graphics/PBitmapDraw.h"
#include "platform/PlatInput.h"

#include "UIElement.h"
#include "UILayer.h"

namespace {

// The ring: its width and how far it lies outside the control's frame.
constexpr float kRingWidth = 2;
constexpr float kRingOutset = 2;
constexpr uint32 kRingColour = 0xFF4DA3FF;
// Layers fainter than this (fading in or out) take no focus.
constexpr float kFocusableAlpha = 0.5f;

// Whether the layer shows on the page and is opaque enough to take the keys.
bool TakesKeys(const UILayer* layer, uint32 pageMask)
{
	return layer->element != nullptr && !layer->clickThrough && layer->alpha >= kFocusableAlpha
		&& (layer->pageMask == 0 || (layer->pageMask & pageMask) != 0);
}

// The layer's controls that take the focus, in the order of its tree (its reading order):
// shown ones only, inside the layer's own frame.
void CollectFocusable(UIElement* element, const PRect& within, std::vector<UIElement*>* found)
{
	if (element->IsHidden() || !element->IsEnabled())
		return;
	PPoint pressAt;
	if (element->TakesKeyFocus(&pressAt) && within.Contains(pressAt)) {
		found->push_back(element);
		return;
	}
	for (int32 i = 0; i < element->CountChildren(); i++)
		CollectFocusable(element->ChildAt(i), within, found);
}

// The key's bit among those the focus takes (Tab 1, Space 2, Return 4); 0 for any other.
uint32 FocusKeyBit(int32 key)
{
	switch (key) {
		case kPlatKeyTab:
			return 1;
		case kPlatKeySpace:
			return 2;
		case kPlatKeyReturn:
			return 4;
		default:
			return 0;
	}
}

PRect RingRect(const UIElement* element)
{
	const PRect frame = element->Frame();
	const float out = kRingOutset + kRingWidth;
	return PRect(std::floor(frame.left - out), std::floor(frame.top - out),
		std::ceil(frame.right + out), std::ceil(frame.bottom + out));
}

}  // namespace

UIElement* UIWindow::KeyFocus() const
{
	if (fKeyFocus == nullptr || !HasLayer(fKeyFocusLayer) || fKeyFocusLayer->element == nullptr)
		return nullptr;
	const UIElement* root = fKeyFocusLayer->element;
	if (fKeyFocus != root && !root->HasDescendant(fKeyFocus))
		return nullptr;
	return fKeyFocus;
}

void UIWindow::_SetKeyFocus(UILayer* layer, UIElement* element)
{
	if (UIElement* old = KeyFocus())
		InvalidateRect(RingRect(old), UIInvalidate::kDeferred, nullptr);
	fKeyFocusLayer = element != nullptr ? layer : nullptr;
	fKeyFocus = element;
	if (element != nullptr)
		InvalidateRect(RingRect(element), UIInvalidate::kDeferred, nullptr);
}

bool UIWindow::_KeyFocusKey(const PlatEvent& event)
{
	const uint32 bit = FocusKeyBit(event.key);
	if (bit == 0)
		return false;
	const bool press = bit != 1;
	if (event.type != kPlatEventKeyDown) {
		// The release of a key whose press was taken for the focus goes nowhere either; the
		// window hears the releases of the presses it heard.
		const bool taken = (fKeysTakenForFocus & bit) != 0;
		fKeysTakenForFocus &= ~bit;
		return taken;
	}
	fKeysTakenForFocus &= ~bit;
	if ((event.modifiers & (kPlatModControl | kPlatModAlt)) != 0 || !LockHierarchy())
		return false;
	if (press) {
		// A panel of another page, or one fading out, keeps its focus for when it shows again.
		UIElement* focus = KeyFocus();
		PPoint at;
		if (focus == nullptr || !TakesKeys(fKeyFocusLayer, fPageMask) || focus->IsHidden()
			|| !focus->IsEnabled() || !focus->TakesKeyFocus(&at)) {
			UnlockHierarchy();
			return false;
		}
		UnlockHierarchy();
		fKeysTakenForFocus |= bit;
		fKeyPressing = true;
		DispatchMouseDown((int32)at.x, (int32)at.y, 0, 1, kPlatButtonLeft);
		DispatchMouseUp((int32)at.x, (int32)at.y);
		fKeyPressing = false;
		return true;
	}
	// The topmost panel shown on this page with a control to take the focus.
	std::vector<UIElement*> controls;
	UILayer* layer = nullptr;
	for (int32 i = CountLayers() - 1; i >= 0 && controls.empty(); i--) {
		UILayer* candidate = LayerAt(i);
		if (!TakesKeys(candidate, fPageMask))
			continue;
		CollectFocusable(candidate->element, candidate->element->Frame(), &controls);
		layer = candidate;
	}
	if (controls.empty()) {
		UnlockHierarchy();
		return false;
	}
	int32 index = -1;
	if (layer == fKeyFocusLayer) {
		for (size_t i = 0; i < controls.size(); i++)
			if (controls[i] == KeyFocus())
				index = (int32)i;
	}
	const int32 count = (int32)controls.size();
	const bool back = (event.modifiers & kPlatModShift) != 0;
	if (index < 0)
		index = back ? count - 1 : 0;
	else
		index = (index + (back ? count - 1 : 1)) % count;
	_SetKeyFocus(layer, controls[(size_t)index]);
	UnlockHierarchy();
	fKeysTakenForFocus |= bit;
	return true;
}

void UIWindow::_DrawKeyFocus(UILayer* layer)
{
	if (layer != fKeyFocusLayer)
		return;
	const UIElement* focus = KeyFocus();
	if (focus == nullptr || focus->IsHidden())
		return;
	const PRect ring = RingRect(focus);
	const PBitmap& target = layer->buffer;
	FillRect(target, PRect(ring.left, ring.top, ring.right, ring.top + kRingWidth), 0, kRingColour);
	FillRect(target, PRect(ring.left, ring.bottom - kRingWidth, ring.right, ring.bottom), 0,
		kRingColour);
	FillRect(target, PRect(ring.left, ring.top, ring.left + kRingWidth, ring.bottom), 0,
		kRingColour);
	FillRect(target, PRect(ring.right - kRingWidth, ring.top, ring.right, ring.bottom), 0,
		kRingColour);
}
