// The sizing of children laid on one another (a tab group's pages, a collapsible view's
// contents): the largest minimum, maximum and preferred size, and the smallest maximum.
#pragma once

#include "ui/core/UIElement.h"

struct UIStackedSizing {
	float minW = 0, maxW = 0, smallMaxW = 100000, prefW = 0;
	float minH = 0, maxH = 0, smallMaxH = 100000, prefH = 0;

	// Settles a measured child's effective sizing and preferred size from what it declares (a
	// fixed one is its preferred size), then takes it in.
	void Add(UIElement* child);
};
