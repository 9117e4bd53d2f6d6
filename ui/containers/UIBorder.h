// A frame of nested one-pixel lines in four side colours; its width (the number of lines) is
// also how far the scroll group insets what lies inside it.
#pragma once

#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

class UIBorder : public UIElement {
public:
	UIBorder(PRect frame, const char* name, int32 width, ColorCode left, ColorCode top, ColorCode right,
		ColorCode bottom);

	void Draw(PBitmap* bitmap) override;

	int32 Width() const { return fWidth; }
	void SetColors(ColorCode left, ColorCode top, ColorCode right, ColorCode bottom);

private:
	int32 fWidth;
	ColorCode fLeft, fTop, fRight, fBottom;
};
