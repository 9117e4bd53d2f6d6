// A static text element in one font and colour, sized to its text, in four drawing styles.
#pragma once

#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

// Declares a text element that owns its text object and keeps beside it the colours, style and
// sizes used for drawing and measuring. SetColorNoRedraw and the alpha, background, fixed-size and
// offset setters ask for no redraw or layout, so their callers must.
class PFont;
class PText2;

enum {
	kStringPlain = 0,
	kStringShadow = 1,
	kStringOutline = 2,
	kStringDropShadow = 3
};

class UIString : public UIElement {
public:
	UIString(PRect frame, const char* name, const char* text, PFont* font, ColorCode colour);
	UIString(const char* text, PFont* font, ColorCode colour);
	UIString(const char* text, ColorCode colour, int32 style, uint32 secondColour, PFont* font,
		uint32 flags);
	~UIString() override;

	void Draw(PBitmap* target) override;
	void CalcPreferredSize() override;

	void SetText(const char* text, bool relayout = true);
	const char* Text() const;
	void SetFont(PFont* font);
	PFont* Font() const;
	// Returns the element itself so that calls can be chained.
	UIString* SetColor(ColorCode colour);
	void SetColorNoRedraw(ColorCode colour);
	uint32 Color() const;
	void SetAlpha(int32 alpha);
	int32 Alpha() const { return fAlphaOn ? fAlpha : 255; }
	void SetBackgroundColor(ColorCode colour) { fBackground = colour; }
	ColorCode BackgroundColor() const { return fBackground; }
	void SetFixedSize(int32 width, int32 height);
	void SetTextOffset(float x, float y);
	int32 Style() const { return fStyle; }
	PText2* TextObject() const { return fText; }

private:
	void _Init();
	// Resizes the frame to the text; true when its size changed.
	bool _Fit();
	void _DrawAt(PBitmap* target, PPoint where, uint32 colour);

	// Created by the constructors and deleted with the element; TextObject lends it out.
	PText2* fText;
	ColorCode fBackground;
	bool fAlphaOn;
	int32 fAlpha;
	// Kept unresolved, because the final colour depends on the window and the pixel underneath.
	ColorCode fColor;
	uint32 fSecondColor;
	int32 fStyle;
	int32 fFixedWidth;
	int32 fFixedHeight;
	float fOffsetX;
	float fOffsetY;
};
