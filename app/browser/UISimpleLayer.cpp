// The simple layer.
#include "UISimpleLayer.h"

#include <cmath>

#include "framework/PMessage.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Microseconds of the fades, from the root context's state.
constexpr const char* kInTimeKey = "panelinanimation";
constexpr const char* kOutTimeKey = "paneloutanimation";
constexpr int32 kDefaultInTime = 400000;
constexpr int32 kDefaultOutTime = 200000;
// Side of the small square at the content's top left corner from which it grows and into which it
// shrinks.
constexpr float kGrowSide = 20;

}  // namespace

UISimpleLayer::UISimpleLayer(Context* parent, const char* name) :
	Context(parent, name, false),
	fContent(nullptr),
	fOptions(0),
	fLayer(nullptr),
	fWindow(nullptr)
{
}

UISimpleLayer::~UISimpleLayer() = default;

// As the content's target, this context receives the close message that a click on the content
// sends.
void UISimpleLayer::SetContent(UIElement* content)
{
	fContent = content;
	if (content != nullptr)
		content->SetTarget(this);
}

void UISimpleLayer::Show(UIWindow* window, PPoint position, uint32 placement, float alpha,
	uint32 pageMask)
{
	// A context shows one layer at most: once fLayer is set, further calls do nothing.
	if (fContent == nullptr || window == nullptr || fLayer != nullptr)
		return;
	// The cast is not checked at run time, so with this option the content must be a
	// UIRoundedBackground.
	if ((fOptions & kSimpleLayerCloseOnClick) != 0)
		static_cast<UIRoundedBackground*>(fContent)->SetClickMessage(kSimpleLayerClose);
	// Centring replaces the caller's position, which is kept only if the lock can't be had. The
	// content is measured and laid out first, since its size enters the sum. A client area of 801
	// by 600 and content of 300 by 200 give 250.5 and 200, rounded down to 250 and 200.
	if (placement == kSimpleLayerCentred && window->LockHierarchy()) {
		fContent->CalcSizeLimits(true);
		float w = 0, h = 0;
		fContent->GetPreferredSize(&w, &h);
		fContent->ResizeTo(w, h, false);
		fContent->Layout(w, h, false);
		const PRect client = window->ClientRect();
		position =
			PPoint(std::floor((client.Width() - w) / 2), std::floor((client.Height() - h) / 2));
		window->UnlockHierarchy();
	}
	int32 inTime = Root()->GetInt32(kInTimeKey, kDefaultInTime);
	const bool fade = (fOptions & kSimpleLayerFadeIn) != 0;
	const bool grow = (fOptions & kSimpleLayerGrowIn) != 0;
	// Neither movable nor resizable: a press on the content is the content's (a click closes).
	fLayer = window->AddLayer(fContent, position, fade ? 0.0f : alpha, placement, true, pageMask,
		false, false, false, false, false);
	if (fLayer == nullptr)
		return;
	fWindow = window;
	if (!fade && !grow)
		return;
	const PRect frame = fContent->Frame();
	// A time of zero or less is raised to 1. The fade runs from 0 to the requested alpha, which is
	// why the layer was added at 0.
	AnimateLayer(window, fLayer, inTime > 0 ? inTime : 1, fade, 0.0f, alpha, grow, true,
		PRect(frame.left, frame.top, frame.left + kGrowSide, frame.top + kGrowSide), frame, false,
		false, false);
}

bool UISimpleLayer::MessageReceived(PMessage* message)
{
	// Closing deletes the context, so it must have been created with new, and no caller may use it
	// afterwards.
	if (message == nullptr || message->what != kSimpleLayerClose)
		return Context::MessageReceived(message);
	_Close();
	// The last thing this dispatch does with the context.
	delete this;
	return true;
}

void UISimpleLayer::_Close()
{
	if (fWindow == nullptr || fLayer == nullptr || !fWindow->LockHierarchy())
		return;
	// The window may have dropped the layer by other means; then nothing is left to remove.
	if (!fWindow->HasLayer(fLayer)) {
		fWindow->UnlockHierarchy();
		return;
	}
	const bool fade = (fOptions & kSimpleLayerFadeOut) != 0;
	const bool shrink = (fOptions & kSimpleLayerShrinkOut) != 0;
	if (!fade && !shrink) {
		fWindow->RemoveLayer(fLayer, true);
		fWindow->UnlockHierarchy();
		return;
	}
	// The fade starts from the layer's present alpha, so one shown at 0.8 doesn't jump to full
	// first.
	float alpha = 1.0f;
	(void)fWindow->GetLayerInfo(fLayer, nullptr, &alpha, nullptr, nullptr);
	const PRect frame = fContent->Frame();
	fWindow->UnlockHierarchy();
	int32 outTime = Root()->GetInt32(kOutTimeKey, kDefaultOutTime);
	// Mirrors the opening, from the full frame down to the small square. The call gets the window
	// and the layer but not this context, which is deleted as soon as _Close returns.
	AnimateLayer(fWindow, fLayer, outTime > 0 ? outTime : 1, fade, alpha, 0.0f, shrink, true, frame,
		PRect(frame.left, frame.top, frame.left + kGrowSide, frame.top + kGrowSide), true, true,
		false);
}
