// A list row with two texts: the right text in a column beside the left one, or on a second line
// below it when the column is below 1.
#pragma once

#include "ui/containers/UIListItem.h"
#include "ui/core/UITheme.h"

class PText2;

class UIDoubleStringItem : public UIListItem {
public:
	UIDoubleStringItem(const char* leftText, const char* rightText, float column);
	~UIDoubleStringItem() override;

	void Draw(PBitmap* bitmap) override;
	void CalcPreferredSize() override;

	void SetTextColors(ColorCode left, ColorCode right, ColorCode selected);
	void SetBackgroundColors(ColorCode background, ColorCode selection);
	const char* LeftText() const;
	const char* RightText() const;
	// With UI_FLAG_WIDTH_FOLLOWS_TEXT or UI_FLAG_HEIGHT_FOLLOWS_TEXT the row takes its new size
	// and the list lays itself out again.
	void SetLeftText(const char* text);

	float Column() const { return fColumn; }
	float FirstLineOffset() const { return fFirstLineOffset; }
	float SecondLineOffset() const { return fSecondLineOffset; }

private:
	PText2* fLeftText;
	PText2* fRightText;
	ColorCode fLeftColor;
	ColorCode fRightColor;
	ColorCode fSelectedColor;
	ColorCode fBackgroundColor;
	ColorCode fSelectionColor;
	float fFirstLineOffset;
	float fSecondLineOffset;
	float fColumn;
};
