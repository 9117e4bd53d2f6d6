// A toggle button drawn as a small box with a tick, its label to the right: the box one line
// high at the frame's left, the tick only while on, the label read on what lies under it.
#include "UICheckBox.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PImageScaler.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UICheckBoxImages.h"
#include "UIControlTheme.h"

UICheckBox::UICheckBox(const char* name, const char* label, uint32 what,
	ButtonPressCallback callback) :
	UIButton(name, label, what, callback)
{
	_Setup();
}

UICheckBox::UICheckBox(const char* label, uint32 what, ButtonPressCallback callback) :
	UIButton(label, what, callback)
{
	_Setup();
}

UICheckBox::UICheckBox(PRect frame, const char* name, const char* label, const PMessage* message,
	ButtonPressCallback callback) :
	UIButton(frame, name, label, message, callback)
{
	_Setup();
}

void UICheckBox::_Setup()
{
	SetStyle(kButtonToggle);
	SetAlignment(kAlignCheckBox);
	SetSizing(-1, -1, -1, -1, -2, 0);
	SetFlags(Flags() | 0x100000 | 0x200000);
	SetImages(LightTickImage(), DarkTickImage(), nullptr);
	CalcPreferredSize();
}

// A square a line high, a pixel in from the left.
void UICheckBox::_PlaceBox(float lineHeight)
{
	const float s = std::floor(lineHeight - 1);
	fBoxX = 1, fBoxY = 3, fBoxWidth = s, fBoxHeight = s;
}

void UICheckBox::_MeasureContent(float lineHeight, float /*ascent*/, float* width, float* height)
{
	// The label's line starts 4 pixels down and the box stands centred on it; the label's
	// offset from the box follows (above the box's top for the usual fonts).
	constexpr float kLabelTop = 4;
	fBoxY = std::max(0.0f, kLabelTop + std::floor((fLabelHeight - fBoxHeight) * 0.5f));
	fTextX = std::floor(1.5f * lineHeight);
	fTextY = kLabelTop - fBoxY;
	*width = fTextX + fLabelWidth + 1;
	*height = std::max(kLabelTop + fLabelHeight, fBoxY + fBoxHeight);
}

// The label stands at its offset from the box, which may be above the box.
void UICheckBox::_PlaceLabel(DrawLayout* layout)
{
	UIButton::_PlaceLabel(layout);
	layout->labelY = fTextY;
}

// The tick centred in the box; none while off.
void UICheckBox::_PlaceImage(DrawLayout* layout) const
{
	const PRect B = layout->box;
	const PBitmap* shown = fValue != 0 ? fImages[1] : nullptr;
	const float W = shown != nullptr ? (float)shown->Width() : 0;
	const float H = shown != nullptr ? (float)shown->Height() : 0;
	layout->imageX = B.left + std::floor((B.Width() - W) * 0.5f);
	layout->imageY = B.top + std::floor((B.Height() - H) * 0.5f);
}

// The label reads on what lies under it, taken from the target before the box is painted.
void UICheckBox::_ResolveTextColors(const UIWindow* window, const PBitmap* target,
	const DrawLayout& layout, DrawLook* look) const
{
	const PRect B = layout.box;
	const PPoint at(B.left + layout.labelX, B.top + layout.labelY);
	const uint32 under = target->GetPixel(at);
	const uint32 label =
		fCustomLabelColors ? fLabelColorOff : ResolveControlColor(window, kColorOnReference, under);
	look->label = ReadableColorThrough(label,
		GroundUnder(target, PRect(at.x, at.y, at.x + fLabelWidth, at.y + fLabelHeight), label),
		window != nullptr ? window->DrawingOpacity() : 1);
	look->second = 0xFF000000;
}

// The tick while on (the disabled picture never stands in for it), nothing while off.
const PBitmap* UICheckBox::_StateImage(ButtonLook state) const
{
	switch (state) {
		case kButtonLookOn:
		case kButtonLookDisabledOn:
			return fImages[1];
		case kButtonLookDisabled:
			return fImages[2];
		case kButtonLookNormal:
			break;
	}
	return nullptr;
}

// The tick at the size of the dark one; on a dark button shade the light tick reads better.
void UICheckBox::_DrawImage(const PBitmap* target, const DrawLayout& layout,
	const DrawLook& look) const
{
	const PBitmap* image = look.image;
	if ((Alignment() & kAlignImage) == 0 || image == nullptr)
		return;
	float w = (float)image->Width(), h = (float)image->Height();
	const PBitmap* drawn = image;
	if (IsOn() && fImages[1] != nullptr) {
		w = (float)fImages[1]->Width();
		h = (float)fImages[1]->Height();
		if (ResolveControlColor(Window(), kColorOnButton, 0) == 0xFFFFFFFF && fImages[0] != nullptr)
			drawn = fImages[0];
	}
	const float x = layout.imageX, y = layout.imageY;
	DrawBitmapScaled(target, drawn, PRect(x, y, x + w, y + h), 1);
}
