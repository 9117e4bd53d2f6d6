// What UIMenuField and UIMenuSelector share: a box after an optional caption (the second
// text), the label centred in the box, small corners, the caption read on what lies under it.
#pragma once

#include "UIButton.h"

class UIFieldButton : public UIButton {
protected:
	UIFieldButton(PRect frame, const char* name, const char* label, const PMessage* message) :
		UIButton(frame, name, label, message, nullptr)
	{
	}

	void _PlaceBox(float lineHeight) override;
	void _MeasureContent(float lineHeight, float ascent, float* width, float* height) override;
	bool _ShowsSecondStringWhenOn() const override { return false; }
	void _PlaceLabel(DrawLayout* layout) override;
	bool _KeepsSmallCorners() const override { return true; }
	void _ResolveTextColors(const UIWindow* window, const PBitmap* target, const DrawLayout& layout,
		DrawLook* look) const override;
};
