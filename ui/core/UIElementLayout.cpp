// The top-down layout pass: rows and columns share the main-axis space by policy and limits.
#include "UIElement.h"

#include <algorithm>
#include <cmath>

namespace {

// Divides a container's main axis among its children and places them, recursing into children that
// have a layout mode. One pass totals free space, weights and preferred sizes, the next settles
// extents by policy, a third shares by weight, and the last writes frames. The passes communicate
// through each child's fLayoutExtent and fLayoutSettled, so they must run in this order. Hidden
// children flagged to take no space are skipped throughout, while other hidden children keep their
// place.
bool TakesPart(const UIElement* child)
{
	return !((child->Flags() & UI_FLAG_HIDDEN_TAKES_NO_SPACE) && child->IsHidden());
}

}  // namespace

// A grid takes the column path here; modes other than row, column and grid leave the children
// untouched.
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
	// Insets wider than the element give 0 instead of a negative length.
	const double w = std::max(0.0, (double)width - ((double)fInsetLeft + fInsetRight));
	const double h = std::max(0.0, (double)height - ((double)fInsetTop + fInsetBottom));
	const double spacing = fSpacing;

	// Totals, extents by preferred size and policy, weights for what remains, then places.
	double freeSpace = 0;
	double weightTotal = 0;
	double preferredTotal = 0;
	_TotalLayoutChildren(row ? w : h, spacing, row, &freeSpace, &weightTotal, &preferredTotal);
	double allotted = _SettleLayoutExtents(row, &freeSpace, &preferredTotal);
	_ShareLayoutWeights(row, freeSpace - allotted, weightTotal);
	_PlaceLayoutChildren(w, h, spacing, invalidate, row);
}

double UIElement::_MainPreferred(const UIElement* child, bool row)
{
	return (double)(row ? child->fPreferredWidth : child->fPreferredHeight);
}

double UIElement::_MainMin(const UIElement* child, bool row)
{
	return (double)(row ? child->fMinWidth : child->fMinHeight);
}

double UIElement::_MainMax(const UIElement* child, bool row)
{
	return (double)(row ? child->fMaxWidth : child->fMaxHeight);
}

void UIElement::_TotalLayoutChildren(double mainLength, double spacing, bool row, double* freeSpace,
	double* weightTotal, double* preferredTotal)
{
	// The main axis less the spacing between the children and, in a row, their insets.
	const int32 n = CountLayoutChildren();
	*freeSpace = mainLength;
	// Only gaps between children count: 3 children with spacing 4 on a length of 100 leave 92.
	if (n > 1)
		*freeSpace -= (n - 1) * spacing;
	*weightTotal = 0;
	*preferredTotal = 0;
	const int32 count = fChildren.CountItems();
	for (int32 i = 0; i < count; i++) {
		UIElement* child = ChildAt(i);
		if (!TakesPart(child))
			continue;
		// Zero and negative policies are modes, not weights, and must stay out of the total.
		if (child->fSizingPolicy > 0)
			*weightTotal += child->fSizingPolicy;
		*preferredTotal += _MainPreferred(child, row);
		if (row)
			*freeSpace -= (double)child->fInsetLeft + child->fInsetRight;
		// The flag survives from the previous layout, so without this reset old results would
		// block new sizing.
		child->fLayoutSettled = false;
		// Policies that neither pass gives an extent keep their preferred size.
		child->fLayoutExtent = (float)_MainPreferred(child, row);
	}
}

// Proportional children share free space in the ratio of their preferred sizes. With 90 free and
// preferred sizes 40 and 80, they get 30 and 60. If the first has a minimum of 35, it settles
// there, leaving 55 free and a preferred total of 80, so a new sweep gives the second 55. Each
// restart settles one more child, so the loop ends.
double UIElement::_SettleLayoutExtents(bool row, double* freeSpace, double* preferredTotal)
{
	// Preferred sizes and fixed children, a new sweep after every child that settles.
	auto proportional = [&](const UIElement* c) {
		// Children whose preferred sizes total 0 would otherwise cause a division by zero.
		return *preferredTotal != 0 ? _MainPreferred(c, row) * *freeSpace / *preferredTotal : 0.0;
	};
	const int32 count = fChildren.CountItems();
	double allotted = 0;
	bool sweepAgain = true;
	while (sweepAgain) {
		sweepAgain = false;
		allotted = 0;
		for (int32 i = 0; i < count && !sweepAgain; i++) {
			UIElement* child = ChildAt(i);
			if (!TakesPart(child))
				continue;
			// Removing the child from both totals changes the ratio for the others, so shares
			// computed earlier in this sweep are stale and must be redone.
			auto settle = [&](double extent) {
				child->fLayoutExtent = (float)extent;
				child->fLayoutSettled = true;
				*freeSpace -= child->fLayoutExtent;
				*preferredTotal -= _MainPreferred(child, row);
				sweepAgain = true;
			};
			if (child->fLayoutSettled) {
				allotted += child->fLayoutExtent;
				continue;
			}
			const float policy = child->fSizingPolicy;
			if (policy == UI_SIZE_FIXED) {
				// A fixed child takes its preferred size without consulting its limits.
				settle(_MainPreferred(child, row));
				continue;
			}
			if (policy == UI_SIZE_SHRINK_ONLY) {
				double extent;
				// Shrink-only children give way when space is short but never grow here beyond
				// their preferred size.
				if (*freeSpace <= *preferredTotal) {
					extent = proportional(child);
					if (extent < _MainMin(child, row)) {
						settle(_MainMin(child, row));
						continue;
					}
				} else {
					extent = _MainPreferred(child, row);
					child->fLayoutSettled = true;
				}
				child->fLayoutExtent = (float)extent;
				allotted += child->fLayoutExtent;
			}
			// A weighted child without a layout mode leaves here unsettled, so the weight pass can
			// still size it.
			if (policy != UI_SIZE_PROPORTIONAL && child->fLayoutMode == UI_LAYOUT_NONE)
				continue;
			double extent = proportional(child);
			if (extent < _MainMin(child, row)) {
				settle(_MainMin(child, row));
			} else if (extent > _MainMax(child, row)) {
				settle(_MainMax(child, row));
			} else {
				child->fLayoutExtent = (float)extent;
				allotted += child->fLayoutExtent;
			}
		}
	}
	return allotted;
}

// A remainder of 100 with weights 1 and 3 gives 25 and 75. If the second child's maximum is 60, it
// settles at 60, and the next sweep gives the first the remaining 40. Both totals are by-value
// copies, so the caller's figures do not change.
void UIElement::_ShareLayoutWeights(bool row, double remainder, double weightTotal)
{
	// A child held at a limit leaves the sharing.
	const int32 count = fChildren.CountItems();
	bool sweepAgain = true;
	while (sweepAgain) {
		sweepAgain = false;
		for (int32 i = 0; i < count && !sweepAgain; i++) {
			UIElement* child = ChildAt(i);
			if (!TakesPart(child) || child->fLayoutSettled || child->fSizingPolicy <= 0)
				continue;
			double extent = weightTotal != 0 ? child->fSizingPolicy * remainder / weightTotal : 0.0;
			if (extent > _MainMax(child, row))
				extent = _MainMax(child, row);
			else if (extent < _MainMin(child, row))
				extent = _MainMin(child, row);
			else {
				// This extent is provisional: the child stays unsettled so that a later sweep can
				// overwrite it.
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
}

void UIElement::_PlaceLayoutChildren(double w, double h, double spacing, bool invalidate, bool row)
{
	// Along the main axis each child takes its extent; across it, its limits within the space.
	const int32 count = fChildren.CountItems();
	// The position is relative to the container's frame; the frame origin is added when each edge
	// is computed.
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

		// For a tab stop, fSpacing holds the position where the next child starts. With a stop at
		// 120, position 50 and spacing 5, the extent is 65 and the next position is 120. Once the
		// stop has been passed, the extent is 0.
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
				// The minimum is applied last, so it wins over the available height and the child
				// may extend past it.
				c = std::min(h, (double)child->fMaxHeight);
				if (c < child->fMinHeight)
					c = child->fMinHeight;
			}
			left = std::floor(frameLeft + position);
			// A child larger than the space starts at the edge: only free space is shared.
			top = std::floor(frameTop + std::max(0.0, h - c) * cross) + fInsetTop;
			// Edges are floored to whole coordinates, while position advances by the unrounded
			// extent, so rounding losses do not accumulate from child to child.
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

		// The old frame is kept so that the area the child vacates can be invalidated after the
		// overwrite.
		PRect oldFrame = child->fFrame;
		// The frame must be set before the nested Layout, which reads its own fFrame to place
		// grandchildren in window coordinates.
		child->fFrame = PRect((float)left, (float)top, (float)right, (float)bottom);
		if (child->fLayoutMode != UI_LAYOUT_NONE)
			child->Layout((float)(right - left), (float)(bottom - top), invalidate);
		if (invalidate && oldFrame.IsValid())
			child->InvalidateRect(oldFrame, UIInvalidate::kDeferred);
		child->ResizeTo((float)resizeWidth, (float)resizeHeight, invalidate);
		child->MoveTo(PPoint((float)left, (float)top), true);
		position += extent + spacing;
	}
}
