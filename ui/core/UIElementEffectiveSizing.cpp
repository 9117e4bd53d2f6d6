// Effective size limits set by containers that compute them from their children.
#include "UIElement.h"

void UIElement::SetEffectiveSizing(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
}
