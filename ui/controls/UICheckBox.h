// A toggle button drawn as a small box with a tick, its label to the right.
#pragma once

#include "UIButton.h"

class UICheckBox : public UIButton {
public:
	UICheckBox(const char* name, const char* label, uint32 what,
		ButtonPressCallback callback = nullptr);
	UICheckBox(const char* label, uint32 what, ButtonPressCallback callback = nullptr);
	UICheckBox(PRect frame, const char* name, const char* label, const PMessage* message,
		ButtonPressCallback callback = nullptr);

protected:
	void _PlaceBox(float lineHeight) override;
	void _MeasureContent(float lineHeight, float ascent, float* width, float* height) override;
	bool _BoxTakesMaxWidth() const override { return false; }
	void _PlaceLabel(DrawLayout* layout) override;
	// The label is never cut: the check box is as wide as its label.
	void _ShortenLabel(const DrawLayout& /*layout*/) override {}
	void _PlaceImage(DrawLayout* layout) const override;
	bool _KeepsSmallCorners() const override { return true; }
	void _ResolveTextColors(const UIWindow* window, const PBitmap* target, const DrawLayout& layout,
		DrawLook* look) const override;
	// The box's face is the theme's whatever its label.
	void _FitFaceToLabel(const UIWindow* /*window*/, DrawLook* /*look*/) const override {}
	const PBitmap* _StateImage(ButtonLook state) const override;
	bool _ReadsLabelOnFace() const override { return false; }
	void _DrawImage(const PBitmap* target, const DrawLayout& layout,
		const DrawLook& look) const override;
	// The tick shows the on state.
	void _DrawToggleRing(const PBitmap* /*target*/, const DrawLayout& /*layout*/) const override {}

private:
	void _Setup();
};
