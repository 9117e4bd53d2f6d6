// A text that acts as a link: lit while the mouse is over it; a press posts its message or
// opens its own text as a web page or, with an at sign, a mail draft.
#pragma once

#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

class PFont;
class PMessage;
class PText2;

class UIURLString : public UIElement {
public:
	UIURLString(PRect frame, const char* name, const char* text, PFont* font, ColorCode colour,
		uint32 flags);
	UIURLString(const char* text, const PMessage* message, PFont* font, ColorCode colour);
	~UIURLString() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* drag) override;
	void CalcPreferredSize() override;

	void SetText(const char* text);
	void SetFont(PFont* font);
	void UpdateSize();
	const char* Text() const;
	PFont* Font() const;
	PText2* TextObject() const { return fText; }
	float Angle() const;
	bool IsHovered() const { return fHovered; }

private:
	void _Fit();

	PText2* fText;
	uint32 fBackground;
	uint32 fHoverColor;
	ColorCode fNormalColor;
	bool fHovered;
	PMessage* fMessage;
};
