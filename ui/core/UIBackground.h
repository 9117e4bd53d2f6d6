// The toolkit's filled element: paints its frame with one colour or a two-colour gradient and
// otherwise behaves as an ordinary container; with the window grip on it is drawn raised and
// moves or resizes its window when dragged.
#pragma once

#include "UIElement.h"
#include "UITheme.h"

class UIBackground : public UIElement {
public:
	UIBackground(PRect frame, const char* name, ColorCode colour, int32 fillMode);
	UIBackground(const char* name, ColorCode colour, int32 fillMode);
	UIBackground(ColorCode colour, int32 fillMode);
	// A gradient from the first colour at the top (vertical) or left edge to the second.
	UIBackground(PRect frame, const char* name, ColorCode from, ColorCode to, bool vertical);
	~UIBackground() override;

	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;

	void SetColor(ColorCode colour, bool invalidate);
	ColorCode Color() const { return fFirstColor; }
	void SetWindowGrip(bool on);

private:
	int32 fFillMode;
	int32 fKind;
	ColorCode fFirstColor;
	ColorCode fSecondColor = 0;
	bool fWindowGrip = false;
};
