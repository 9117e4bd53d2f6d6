// The window locks a compound control takes for changes that may come from any thread: the
// hierarchy lock ("ViewHier", which painting holds) and the looper lock. Both are re-entrant,
// so that the window's own threads may take them again; neither is taken without a window.
#pragma once

#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

// Around a change of an attached element's texts, marks, values or children.
class HierarchyScope {
public:
	explicit HierarchyScope(const UIElement* element) :
		fWindow(element->Window()),
		fLocked(fWindow != nullptr && fWindow->LockHierarchy())
	{
	}
	~HierarchyScope()
	{
		if (fLocked)
			fWindow->UnlockHierarchy();
	}
	HierarchyScope(const HierarchyScope&) = delete;
	HierarchyScope& operator=(const HierarchyScope&) = delete;

private:
	UIWindow* fWindow;
	bool fLocked;
};

// Around a change from a thread that may hold none of the window's locks (a database's
// listener): the looper lock first, as the window's own handlers hold it.
class LooperScope {
public:
	explicit LooperScope(const UIElement* element) :
		fWindow(element->Window()),
		fLocked(fWindow != nullptr && fWindow->Lock())
	{
	}
	~LooperScope()
	{
		if (fLocked)
			fWindow->Unlock();
	}
	LooperScope(const LooperScope&) = delete;
	LooperScope& operator=(const LooperScope&) = delete;

private:
	UIWindow* fWindow;
	bool fLocked;
};
