// Questions about a window's element tree that the editor's handlers ask of elements named in
// messages and of the pages they refresh.
#pragma once

class UIElement;
class UIWindow;

// Whether the element is still in the window's tree or in one of its layers: a message that
// names an element may arrive after the element was deleted. Takes the hierarchy lock; false
// when it cannot be taken.
bool WindowHoldsElement(UIWindow* window, const void* element);
// Whether neither the element nor any of its parents is hidden (its page is the one shown).
// Hierarchy lock held, or the window's own thread.
bool IsElementShown(const UIElement* element);
