// Text rows: one text with an optional column text beside or under it, in colours that read on
// what lies under the row, with the whole text as help tip when it does not fit.
#pragma once

#include "framework/PColor.h"
#include "ui/core/UITheme.h"

#include "UIListItem.h"

class PFont;
class PText2;

// Element flags of text rows: the width or the height follows the text.
enum : uint32 {
	UI_FLAG_WIDTH_FOLLOWS_TEXT = 0x1000,
	UI_FLAG_HEIGHT_FOLLOWS_TEXT = 0x2000
};

class UIStringItem : public UIListItem {
public:
	explicit UIStringItem(const char* text);
	~UIStringItem() override;

	void Draw(PBitmap* bitmap) override;
	void CalcPreferredSize() override;
	void PrepareHelpText(PPoint point) override;

	const char* Text() const;
	void SetText(const char* text);
	void SetFont(PFont* font);
	void SetColumnText(float offset, const char* text, PFont* font);
	void SetTextColors(ColorCode normal, ColorCode selected);
	void SetBackgroundColors(uint32 background, ColorCode selection);
	float TextTop() const { return fTextTop; }
	float ColumnTop() const { return fColumnTop; }
	PText2* TextObject() const { return fText; }
	PText2* ColumnTextObject() const { return fColumnText; }
	float ColumnOffset() const { return fColumnOffset; }

private:
	float _TextStart() const;
	void _SizeUpdate(bool preferred);

	PText2* fText;
	ColorCode fTextColor;
	ColorCode fSelectedTextColor;
	uint32 fBackground;
	ColorCode fSelectionColor;
	float fTextTop;
	float fColumnOffset;
	PText2* fColumnText;
	float fColumnTop;
};

// A text with a check box element at the row's left edge.
class UIStringCheckBoxItem : public UIListItem {
public:
	UIStringCheckBoxItem(const char* text, UIElement* checkBox);
	~UIStringCheckBoxItem() override;

	void Draw(PBitmap* bitmap) override;
	void CalcPreferredSize() override;

	const char* Text() const;
	void SetText(const char* text);
	void SetFont(PFont* font);
	void SetColors(PColor text, PColor selectedText, uint32 background, uint32 selection);

private:
	PText2* fText;
	UIElement* fCheckBox;
	PColor fTextColor;
	PColor fSelectedTextColor;
	uint32 fBackground;
	uint32 fSelection;
	float fTextTop;
};
