// The sizing of children laid on one another.
#include "UIStackedSizing.h"

#include <algorithm>

// Clamps a measured child's sizes to its declaration, stores them back in the child and merges
// them into the running extremes. A fixed child counts with its preferred size: 80 gives minimum
// and maximum 80.
void UIStackedSizing::Add(UIElement* child)
{
	float cMinW, cMaxW, cMinH, cMaxH, policy, pw, ph;
	child->GetSizing(&cMinW, &cMaxW, &cMinH, &cMaxH, &policy, nullptr);
	child->GetPreferredSize(&pw, &ph);
	child->ClampToDeclaredSizing(&cMinW, &cMaxW, &cMinH, &cMaxH, &pw, &ph);
	child->SetEffectiveSizing(cMinW, cMaxW, cMinH, cMaxH);
	child->SetPreferredSize(pw, ph);
	if (policy == UI_SIZE_FIXED) {
		cMinW = cMaxW = pw;
		cMinH = cMaxH = ph;
	}
	minW = std::max(minW, cMinW);
	maxW = std::max(maxW, cMaxW);
	smallMaxW = std::min(smallMaxW, cMaxW);
	prefW = std::max(prefW, pw);
	minH = std::max(minH, cMinH);
	maxH = std::max(maxH, cMaxH);
	smallMaxH = std::min(smallMaxH, cMaxH);
	prefH = std::max(prefH, ph);
}
