// Effective size limits set by containers that compute them from their children.
#include "UIElement.h"

#include <algorithm>

// Stores effective limits directly and fits a container's measured sizes into the declared limits,
// which neither method changes.
void UIElement::SetEffectiveSizing(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
}

// Minimums are settled before preferred sizes, which depend on them. With declared widths 10 to
// 200, a measured 5 to 300 with preferred 250 becomes 10 to 200 with preferred 200.
void UIElement::ClampToDeclaredSizing(float* minWidth, float* maxWidth, float* minHeight,
	float* maxHeight, float* preferredWidth, float* preferredHeight) const
{
	float declaredMinW, declaredMaxW, declaredMinH, declaredMaxH;
	GetDeclaredSizing(&declaredMinW, &declaredMaxW, &declaredMinH, &declaredMaxH);
	*minWidth = std::min(std::max(*minWidth, declaredMinW), declaredMaxW);
	*minHeight = std::min(std::max(*minHeight, declaredMinH), declaredMaxH);
	*maxWidth = std::min(*maxWidth, declaredMaxW);
	*maxHeight = std::min(*maxHeight, declaredMaxH);
	*preferredWidth = std::min(std::max(*preferredWidth, *minWidth), *maxWidth);
	*preferredHeight = std::min(std::max(*preferredHeight, *minHeight), *maxHeight);
}
