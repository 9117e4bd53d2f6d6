// The top-down layout pass: rows and columns share the main-axis space by policy and limits.
#include "UIElement.h"

#include <algorithm>
#include <cmath>

namespace {

bool TakesPart(const UIElement* child)
{
	return !((child->Flags() & UI_FLAG_HIDDEN_TAKES_NO_SPACE) && child->IsHidden());
}

}  // namespace

void UIElement::Layout(float width, float height, bool invalidate)
{
	UI_VERIFY_MAY_CHANGE(this);
	if (fLayoutMode == UI_LAYOUT_ROW)
		_LayoutRowOrColumn(width, height, invalidate, true);
	else if (fLayoutMode == UI_LAYOUT_COLUMN || fLayoutMode == UI_LAYOUT_GRID)
		_LayoutRowOrColumn(width, height, invalidate, false);
}

void UIElement::_LayoutRowOrColumn(float width, float height, bool invalidate, bool row)
{
	const double w = std::max(0.0, (double)width - ((double)fInsetLeft + fInsetRight));
	const double h = std::max(0.0, (double)height - ((double)fInsetTop + fInsetBottom));
	const double spacing = fSpacing;
	const int32 count = fChildren.CountItems();

	auto prefMain = [row](const UIElement* c) {
		return (double)(row ? c->fPreferredWidth : c->fPreferredHeight);
	};
	auto minMain = [row](
					   const UIElement* c) { return (double)(row ? c->fMinWidth : c->fMinHeight); };
	auto maxMain = [row](
					   const UIElement* c) { return (double)(row ? c->fMaxWidth : c->fMaxHeight); };

	// Pass A: totals.
	const int32 n = CountLayoutChildren();
	double freeSpace = row ? w : h;
	if (n > 1)
		freeSpace -= (n - 1) * spacing;
	double weightTotal = 0;
	double preferredTotal = 0;
	for (int32 i = 0; i < count; i++) {
		UIElement* child = ChildAt(i);
		if (!TakesPart(child))
			continue;
		if (child->fSizingPolicy > 0)
			weightTotal += child->fSizingPolicy;
		preferredTotal += prefMain(child);
		if (row)
			freeSpace -= (double)child->fInsetLeft + child->fInsetRight;
		child->fLayoutSettled = false;
		// Policies that neither pass gives an extent keep their preferred size.
		child->fLayoutExtent = (float)prefMain(child);
	}

	auto proportional = [&](const UIElement* c) {
		return preferredTotal != 0 ? prefMain(c) * freeSpace / preferredTotal : 0.0;
	};

	// Pass B: preferred sizes and fixed children, a new sweep after every child that settles.
	double allotted = 0;
	bool sweepAgain = true;
	while (sweepAgain) {
		sweepAgain = false;
		allotted = 0;
		for (int32 i = 0; i < count && !sweepAgain; i++) {
			UIElement* child = ChildAt(i);
			if (!TakesPart(child))
				continue;
			auto settle = [&](double extent) {
				child->fLayoutExtent = (float)extent;
				child->fLayoutSettled = true;
				freeSpace -= child->fLayoutExtent;
				preferredTotal -= prefMain(child);
				sweepAgain = true;
			};
			if (child->fLayoutSettled) {
				allotted += child->fLayoutExtent;
				continue;
			}
			const float policy = child->fSizingPolicy;
			if (policy == UI_SIZE_FIXED) {
				settle(prefMain(child));
				continue;
			}
			if (policy == UI_SIZE_SHRINK_ONLY) {
				double extent;
				if (freeSpace <= preferredTotal) {
					extent = proportional(child);
					if (extent < minMain(child)) {
						settle(minMain(child));
						continue;
					}
				} else {
					extent = prefMain(child);
					child->fLayoutSettled = true;
				}
				child->fLayoutExtent = (float)extent;
				allotted += child->fLayoutExtent;
			}
			if (policy != UI_SIZE_PROPORTIONAL && child->fLayoutMode == UI_LAYOUT_NONE)
				continue;
			double extent = proportional(child);
			if (extent < minMain(child)) {
				settle(minMain(child));
			} else if (extent > maxMain(child)) {
				settle(maxMain(child));
			} else {
				child->fLayoutExtent = (float)extent;
				allotted += child->fLayoutExtent;
			}
		}
	}

	// Pass C: weights share the remainder; a child held at a limit leaves the sharing.
	double remainder = freeSpace - allotted;
	sweepAgain = true;
	while (sweepAgain) {
		sweepAgain = false;
		for (int32 i = 0; i < count && !sweepAgain; i++) {
			UIElement* child = ChildAt(i);
			if (!TakesPart(child) || child->fLayoutSettled || child->fSizingPolicy <= 0)
				continue;
			double extent = weightTotal != 0 ? child->fSizingPolicy * remainder / weightTotal : 0.0;
			if (extent > maxMain(child))
				extent = maxMain(child);
			else if (extent < minMain(child))
				extent = minMain(child);
			else {
				child->fLayoutExtent = (float)extent;
				continue;
			}
			child->fLayoutExtent = (float)extent;
			child->fLayoutSettled = true;
			weightTotal -= child->fSizingPolicy;
			remainder -= child->fLayoutExtent;
			sweepAgain = true;
		}
	}

	// Pass D: placing.
	double position = row ? fInsetLeft : fInsetTop;
	const double frameLeft = fFrame.left;
	const double frameTop = fFrame.top;
	for (int32 i = 0; i < count; i++) {
		UIElement* child = ChildAt(i);
		if (!TakesPart(child))
			continue;
		const float policy = child->fSizingPolicy;
		double extent = child->fLayoutExtent;
		const double cross = child->fCrossAlignment;

		if (row && policy == UI_SIZE_TAB_STOP) {
			extent = std::max(0.0, (double)child->fSpacing - position - spacing);
			double left = std::floor(frameLeft + position);
			double top = std::floor(frameTop + std::max(0.0, h - child->fPreferredHeight) * cross)
				+ fInsetTop;
			child->ResizeTo((float)extent, child->fPreferredHeight, invalidate);
			child->MoveTo(PPoint((float)left, (float)top), true);
			position += (float)extent + spacing;
			continue;
		}

		double left, top, right, bottom;
		double resizeWidth, resizeHeight;
		if (row) {
			double c;
			if (policy == UI_SIZE_FIXED) {
				c = child->fPreferredHeight;
			} else {
				c = std::min(h, (double)child->fMaxHeight);
				if (c < child->fMinHeight)
					c = child->fMinHeight;
			}
			left = std::floor(frameLeft + position);
			// A child larger than the space starts at the edge: only free space is shared.
			top = std::floor(frameTop + std::max(0.0, h - c) * cross) + fInsetTop;
			right = std::floor(left + extent);
			bottom = std::floor(top + c);
			resizeWidth = extent;
			resizeHeight = policy == UI_SIZE_FIXED ? c : bottom - top;
		} else {
			double c;
			if (policy == UI_SIZE_FIXED) {
				c = child->fPreferredWidth;
			} else {
				c = std::min(w, (double)child->fMaxWidth);
				if (c < child->fMinWidth)
					c = child->fMinWidth;
			}
			left = std::floor(frameLeft + std::max(0.0, w - c) * cross) + fInsetLeft;
			top = std::floor(frameTop + position);
			right = std::floor(left + c);
			bottom = std::floor(top + extent);
			resizeWidth = policy == UI_SIZE_FIXED ? c : right - left;
			resizeHeight = extent;
		}

		PRect oldFrame = child->fFrame;
		child->fFrame = PRect((float)left, (float)top, (float)right, (float)bottom);
		if (child->fLayoutMode != UI_LAYOUT_NONE)
			child->Layout((float)(right - left), (float)(bottom - top), invalidate);
		if (invalidate && oldFrame.IsValid())
			child->InvalidateRect(oldFrame, false, 0);
		child->ResizeTo((float)resizeWidth, (float)resizeHeight, invalidate);
		child->MoveTo(PPoint((float)left, (float)top), true);
		position += extent + spacing;
	}
}
