// The rows a rebuild took down while one of their controls was still in a press.
#include "RetiredRows.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "app/controls/UISliderControl.h"
#include "ui/core/UIElement.h"

namespace {

struct RetiredRow {
	UIElement* element;
	UIWindow* window;
};

std::mutex sLock;

std::vector<RetiredRow>& Retired()
{
	static std::vector<RetiredRow> sRetired;
	return sRetired;
}

// Takes the window's entries out of the list, those whose press goes on only when all is false.
std::vector<UIElement*> TakeRetired(UIWindow* window, bool all)
{
	std::vector<UIElement*> taken;
	std::lock_guard<std::mutex> hold(sLock);
	std::vector<RetiredRow>& retired = Retired();
	auto kept = std::remove_if(retired.begin(), retired.end(), [&](const RetiredRow& row) {
		if (row.window != window || (!all && HasPressInProgress(row.element)))
			return false;
		taken.push_back(row.element);
		return true;
	});
	retired.erase(kept, retired.end());
	return taken;
}

}  // namespace

bool HasPressInProgress(const UIElement* element)
{
	if (element == nullptr)
		return false;
	if (const auto* slider = dynamic_cast<const UISliderControl*>(element);
		slider != nullptr && slider->IsTracking())
		return true;
	for (int32 i = 0; i < element->CountChildren(); i++) {
		if (HasPressInProgress(element->ChildAt(i)))
			return true;
	}
	return false;
}

void RetireElement(UIElement* element)
{
	if (element == nullptr)
		return;
	UIWindow* window = element->Window();
	SweepRetiredElements(window);
	const bool busy = window != nullptr && HasPressInProgress(element);
	// Only the element's own links change: a press below it keeps its window and finds its
	// target on the element, never looking past it.
	if (element->Parent() != nullptr)
		(void)element->Parent()->RemoveChild(element);
	if (!busy) {
		delete element;
		return;
	}
	std::lock_guard<std::mutex> hold(sLock);
	Retired().push_back({element, window});
}

void SweepRetiredElements(UIWindow* window)
{
	if (window == nullptr)
		return;
	for (UIElement* element : TakeRetired(window, false))
		delete element;
}

void ReleaseRetiredElements(UIWindow* window)
{
	for (UIElement* element : TakeRetired(window, true))
		delete element;
}

int32 CountRetiredElements(UIWindow* window)
{
	std::lock_guard<std::mutex> hold(sLock);
	return (int32)std::count_if(Retired().begin(), Retired().end(),
		[&](const RetiredRow& row) { return row.window == window; });
}
