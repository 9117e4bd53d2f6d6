// Where a field's box stands (after the caption) and how big it is (the label with room for the
// arrows).
#include "UIFieldButton.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"

#include "UIControlTheme.h"

// The box starts after the caption and 10 pixels, or at the fixed width when that is more.
void UIFieldButton::_PlaceBox(float /*lineHeight*/)
{
	float x = fFixedWidth > 0 ? fFixedWidth : 0;
	if (fSecondText != nullptr) {
		x = 0;
		if (fSecondString != nullptr && fSecondString[0] != '\0') {
			int32 w = 0;
			fSecondText->GetPreferredSize(&w, nullptr);
			x = (float)w + 10;
		}
		if (fFixedWidth > 0 && x < fFixedWidth)
			x = fFixedWidth;
	}
	fBoxX = x, fBoxY = 0, fBoxWidth = 0, fBoxHeight = 0;
}

void UIFieldButton::_MeasureContent(float lineHeight, float ascent, float* width, float* height)
{
	fTextX = 8;
	fTextY = -1;
	fBoxWidth = fLabelWidth + 2 * ascent + 8;
	fBoxHeight = lineHeight + 6;
	*width = fBoxX + fBoxWidth;
	*height = lineHeight + 6;
}

// The label at its offset in the box or centred there; the caption at the frame's left, on the
// label's line.
void UIFieldButton::_PlaceLabel(DrawLayout* layout)
{
	const PRect F = layout->frame;
	const PRect B = layout->box;
	layout->labelX =
		fTextX >= 0 ? fTextX : (B.left - F.left) + std::floor((B.Width() - fLabelWidth) * 0.5f);
	layout->labelY =
		std::max(fTextY >= 0 ? fTextY
							 : (B.top - F.top) + std::floor((B.Height() - fLabelHeight) * 0.5f),
			-2.0f);
	layout->secondX = 1;
	layout->secondY = layout->labelY;
}

void UIFieldButton::_ResolveTextColors(const UIWindow* window, const PBitmap* target,
	const DrawLayout& layout, DrawLook* look) const
{
	const PRect F = layout.frame;
	look->label = ResolveControlColor(window,
		fCustomLabelColors ? fLabelColorOff : ThemeOf(window).buttonText, 0);
	const uint32 under = target->GetPixel(PPoint(F.left + layout.secondX, F.top + layout.secondY));
	look->second = ReadableColor(ResolveControlColor(window, kColorOnReference, under), under);
}
