// The bottom-up measuring pass: effective limits and preferred sizes of containers.
#include "UIElement.h"

#include <algorithm>

#include "UICursor.h"
#include "UIWindow.h"

namespace {

// Sums, largest and smallest values over the counted children, for one axis.
struct AxisAggregate {
	double minSum = 0, minLargest = 0;
	double maxSum = 0, maxLargest = 0, maxSmallest = 100000;
	double prefSum = 0, prefLargest = 0;

	void Add(double minimum, double maximum, double preferred)
	{
		minSum += minimum;
		minLargest = std::max(minLargest, minimum);
		maxSum += maximum;
		maxLargest = std::max(maxLargest, maximum);
		maxSmallest = std::min(maxSmallest, maximum);
		prefSum += preferred;
		prefLargest = std::max(prefLargest, preferred);
	}
	void SetAll(double minimum, double maximum, double preferred)
	{
		minSum = minLargest = minimum;
		maxSum = maxLargest = maxSmallest = maximum;
		prefSum = prefLargest = preferred;
	}
	void AddInsets(double insets)
	{
		minSum += insets;
		minLargest += insets;
		maxSum += insets;
		maxLargest += insets;
		maxSmallest += insets;
		prefSum += insets;
		prefLargest += insets;
	}
};

}  // namespace

void UIElement::CalcSizeLimits(bool recursive)
{
	UI_VERIFY_MAY_CHANGE(this);
	if (fLayoutMode == UI_LAYOUT_NONE) {
		CalcPreferredSize();
		return;
	}

	AxisAggregate across;  // widths
	AxisAggregate down;    // heights
	const int32 count = fChildren.CountItems();
	for (int32 i = 0; i < count; i++) {
		UIElement* child = ChildAt(i);
		float cw, ch;
		if (child->fLayoutMode != UI_LAYOUT_NONE) {
			child->CalcSizeLimits(recursive);
			cw = child->fPreferredWidth;
			ch = child->fPreferredHeight;
		} else if (recursive) {
			child->CalcPreferredSize();
			cw = child->fPreferredWidth;
			ch = child->fPreferredHeight;
		} else {
			cw = child->fFrame.Width();
			ch = child->fFrame.Height();
			if (cw < 2 || ch < 2) {
				child->CalcPreferredSize();
				cw = child->fPreferredWidth;
				ch = child->fPreferredHeight;
			}
			child->fPreferredWidth = cw;
			child->fPreferredHeight = ch;
		}
		child->fMinWidth = std::max(child->fMinWidth, child->fDeclaredMinWidth);
		child->fMinHeight = std::max(child->fMinHeight, child->fDeclaredMinHeight);
		child->fMaxWidth = std::min(child->fMaxWidth, child->fDeclaredMaxWidth);
		child->fMaxHeight = std::min(child->fMaxHeight, child->fDeclaredMaxHeight);
		if (cw < child->fMinWidth)
			cw = child->fMinWidth;
		if (cw > child->fMaxWidth)
			cw = child->fMaxWidth;
		if (ch < child->fMinHeight)
			ch = child->fMinHeight;
		if (ch > child->fMaxHeight)
			ch = child->fMaxHeight;
		child->fPreferredWidth = cw;
		child->fPreferredHeight = ch;

		if ((child->fFlags & UI_FLAG_HIDDEN_TAKES_NO_SPACE) && child->IsHidden())
			continue;
		if (child->fSizingPolicy == UI_SIZE_FIXED) {
			across.Add(cw, cw, cw);
			down.Add(ch, ch, ch);
		} else {
			across.Add(child->fMinWidth, child->fMaxWidth, cw);
			down.Add(child->fMinHeight, child->fMaxHeight, ch);
		}
	}
	if (count == 0) {
		across.SetAll(fMinWidth, fMaxWidth, fPreferredWidth);
		down.SetAll(fMinHeight, fMaxHeight, fPreferredHeight);
	}
	across.AddInsets((double)fInsetLeft + fInsetRight);
	down.AddInsets((double)fInsetTop + fInsetBottom);

	const int32 n = CountLayoutChildren();
	const double gaps = n > 1 ? (n - 1) * (double)fSpacing : 0.0;
	if (fLayoutMode == UI_LAYOUT_ROW) {
		fMinWidth = (float)(across.minSum + gaps);
		fMinHeight = (float)down.minLargest;
		fMaxWidth = (float)(across.maxSum + gaps);
		if (fFlags & UI_FLAG_MAX_HEIGHT_SMALLEST)
			fMaxHeight = (float)std::max(down.maxSmallest, (double)fMinHeight);
		else
			fMaxHeight = (float)down.maxLargest;
		fPreferredWidth = (float)across.prefSum;
		fPreferredHeight = (float)down.prefLargest;
	} else if (fLayoutMode == UI_LAYOUT_COLUMN || fLayoutMode == UI_LAYOUT_GRID) {
		fMinWidth = (float)across.minLargest;
		fMinHeight = (float)(down.minSum + gaps);
		if (fFlags & UI_FLAG_MAX_WIDTH_SMALLEST)
			fMaxWidth = (float)std::max(across.maxSmallest, (double)fMinWidth);
		else
			fMaxWidth = (float)across.maxLargest;
		fMaxHeight = (float)(down.maxSum + gaps);
		fPreferredWidth = (float)across.prefLargest;
		fPreferredHeight = (float)down.prefSum;

		if (fLayoutMode == UI_LAYOUT_GRID) {
			int32 columns = 0;
			double gap = 0;
			bool gapFound = false;
			for (int32 i = 0; i < count; i++) {
				UIElement* rowElement = ChildAt(i);
				if (rowElement->fLayoutMode != UI_LAYOUT_ROW)
					continue;
				columns = std::max(columns, rowElement->CountChildren());
				if (!gapFound && rowElement->fSpacing != 0) {
					gap = rowElement->fSpacing;
					gapFound = true;
				}
			}
			double minimumSum = 0;
			double preferredSum = 0;
			for (int32 column = 0; column < columns; column++) {
				float columnMin = 0;
				float columnPreferred = 0;
				for (int32 i = 0; i < count; i++) {
					UIElement* rowElement = ChildAt(i);
					if (rowElement->fLayoutMode != UI_LAYOUT_ROW)
						continue;
					if (UIElement* cell = rowElement->ChildAt(column)) {
						columnMin = std::max(columnMin, cell->fMinWidth);
						columnPreferred = std::max(columnPreferred, cell->fPreferredWidth);
					}
				}
				for (int32 i = 0; i < count; i++) {
					UIElement* rowElement = ChildAt(i);
					if (rowElement->fLayoutMode != UI_LAYOUT_ROW)
						continue;
					if (UIElement* cell = rowElement->ChildAt(column)) {
						cell->fMinWidth = columnMin;
						cell->fPreferredWidth = columnPreferred;
					}
				}
				minimumSum += columnMin;
				preferredSum += columnPreferred;
			}
			if (columns > 0) {
				fMinWidth = (float)(minimumSum + gap * (columns - 1));
				fPreferredWidth = (float)(preferredSum + gap * (columns - 1));
			}
		}
	}

	fMinWidth = std::min(std::max(fMinWidth, fDeclaredMinWidth), fDeclaredMaxWidth);
	fMinHeight = std::min(std::max(fMinHeight, fDeclaredMinHeight), fDeclaredMaxHeight);
	fMaxWidth = std::max(std::min(fMaxWidth, fDeclaredMaxWidth), fDeclaredMinWidth);
	fMaxHeight = std::max(std::min(fMaxHeight, fDeclaredMaxHeight), fDeclaredMinHeight);
	fPreferredWidth = std::min(std::max(fPreferredWidth, fMinWidth), fMaxWidth);
	fPreferredHeight = std::min(std::max(fPreferredHeight, fMinHeight), fMaxHeight);

	if (fWindow != nullptr && (fWindow->Flags() & UI_WINDOW_KEEP_IN_SCREEN)) {
		PRect screen = GetScreenFrame();
		fPreferredWidth = std::min(fPreferredWidth, screen.Width() - 10);
		fPreferredHeight = std::min(fPreferredHeight, screen.Height() - 29);
	}
}
