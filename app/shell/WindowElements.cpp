// Questions about a window's element tree.
#include "WindowElements.h"

#include "ui/core/UIElement.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIWindow.h"

namespace {

// Compares addresses only and never dereferences the element, so a pointer to one already deleted
// can be asked about.
bool TreeHolds(const UIElement* tree, const void* element)
{
	if (tree == nullptr)
		return false;
	if (tree == element)
		return true;
	for (int32 i = 0; i < tree->CountChildren(); i++) {
		if (TreeHolds(tree->ChildAt(i), element))
			return true;
	}
	return false;
}

}  // namespace

bool WindowHoldsElement(UIWindow* window, const void* element)
{
	if (window == nullptr || element == nullptr || !window->LockHierarchy())
		return false;
	bool held = TreeHolds(window->RootElement(), element);
	// Stops at the first hit; control still falls through to the unlock below, which each
	// successful LockHierarchy needs.
	for (int32 i = 0; !held && i < window->CountLayers(); i++) {
		const UILayer* layer = window->LayerAt(i);
		held = layer != nullptr && TreeHolds(layer->element, element);
	}
	window->UnlockHierarchy();
	return held;
}

// A null element counts as shown, since the walk up ends at once.
bool IsElementShown(const UIElement* element)
{
	for (; element != nullptr; element = element->Parent()) {
		if (element->IsHidden())
			return false;
	}
	return true;
}
