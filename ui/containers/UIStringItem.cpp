// Text rows: drawing, preferred size, help tip and the size update after a change of text.
#include "UIStringItem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/PColor.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/controls/UITruncate.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UIList.h"

namespace {

// Measures and paints list rows from text objects that each row owns. CalcPreferredSize does more
// than report a size: it stores the text offsets from the row's top that Draw uses later, and
// these are 0 until it has run. The text and font setters change the text object and ask for a
// repaint. In UIStringItem they also measure again and lay out the list, provided a follow flag is
// set. Check box rows keep to the same scheme with plain colours and no column text.
constexpr uint32 kSizeFlags = 0x40000 | 0x80000;

// Passes the measured size for each limit whose flag is set and -1 for the others. With just the
// two flags of kSizeFlags set, a row of 200 by 21 passes 200, -1, 21, -1.
void ApplySizeFlags(UIElement* element, float width, float height)
{
	const uint32 flags = element->Flags();
	element->SetSizing((flags & 0x40000) != 0 ? width : -1, (flags & 0x100000) != 0 ? width : -1,
		(flags & 0x80000) != 0 ? height : -1, (flags & 0x200000) != 0 ? height : -1, -4, 0);
}

}  // namespace

// A null text becomes an empty one, so fText exists for the row's whole life and the other methods
// use it unchecked. fColumnText stays null until SetColumnText, and its being null is what selects
// the one-text layout.
UIStringItem::UIStringItem(const char* text) :
	UIListItem(nullptr),
	fText(new PText2(text != nullptr ? text : "", nullptr, 0xFF000000)),
	fTextColor(kColorOnReference),
	fSelectedTextColor(kColorOnReference),
	fBackground(0),
	fSelectionColor(kColorListSelection),
	fTextTop(0),
	fColumnOffset(0),
	fColumnText(nullptr),
	fColumnTop(0)
{
	SetFlags(Flags() | UI_FLAG_DRAWS | kSizeFlags | UI_FLAG_HAS_HELP);
}

UIStringItem::~UIStringItem()
{
	delete fText;
	delete fColumnText;
}

const char* UIStringItem::Text() const
{
	return fText->Text();
}

// Distance from the row's left edge to its text, shared by Draw and PrepareHelpText so both judge
// the fit from the same start. The 12s serve a row outside a list: at level 2 the text starts at
// 12 + 12 * 2 = 36.
float UIStringItem::_TextStart() const
{
	float content = 12, level = 12;
	if (List() != nullptr)
		List()->GetSpacing(&content, &level, nullptr);
	return content + level * (float)Level();
}

void UIStringItem::Draw(PBitmap* bitmap)
{
	PRect visible;
	if (!ClipToList(&visible))
		return;
	UIRowDrawBounds scope(bitmap, visible);
	UIWindow* window = Window();
	const PRect R = RowRect();
	uint32 colour;
	if (!IsSelected()) {
		// The fill has to come before the pixel is read below, because the text colour is chosen
		// against what is really under the text.
		if (fBackground != 0)
			FillRect(bitmap, R, 0, fBackground);
		// A row scrolled partly above its list is sampled inside the list: with the row's top at
		// 95 and the list's at 100, the pixel is read at y = 101.
		const float top = List() != nullptr ? std::max(R.top, List()->Frame().top) : R.top;
		const uint32 under = bitmap->GetPixel(R.left + 1, top + 1);
		colour = window != nullptr ? window->ResolveColor(fTextColor, under) : fTextColor;
		// A row's shade of a hue reads on the list.
		colour = ReadableColor(colour, under);
	} else {
		uint32 fill = 0;
		// A selection colour of 0 means no fill; the text colour is then resolved against 0.
		if (fSelectionColor != 0) {
			fill = window != nullptr ? window->ResolveColor(fSelectionColor, 0) : fSelectionColor;
			FillRect(bitmap, R, 0, fill);
		}
		colour = window != nullptr
			? window->ResolveColor(fSelectedTextColor, fSelectionColor != 0 ? fill : 0)
			: fSelectedTextColor;
	}
	fText->SetColor(colour);
	if (fColumnText != nullptr)
		fColumnText->SetColor(colour);
	const PPoint at = Frame().LeftTop();
	const float T = _TextStart();
	if (fColumnText == nullptr) {
		// A text wider than the row's visible part ends in "...": the whole text is the tip.
		const float room = std::min(R.right, visible.right) - (at.x + T) - 2;
		float tw, th;
		RowTextSize(fText, &tw, &th);
		// With no room at all the text is drawn whole instead of being shortened.
		if (tw > room && room > 0) {
			// A copy is needed because SetText below replaces the string that fText holds.
			const std::string whole = fText->Text() != nullptr ? fText->Text() : "";
			// The 4 extra bytes hold the three dots and the closing zero.
			std::string shown(whole.size() + 4, '\0');
			TruncateToWidth(fText, whole.c_str(), shown.data(), shown.size(), (int32)room, false);
			fText->SetText(shown.c_str());
			fText->Draw(bitmap, at + PPoint(T, fTextTop));
			// Puts the full text back, so that Text(), the help tip and later measuring don't see
			// the shortened one.
			fText->SetText(whole.c_str());
		} else
			fText->Draw(bitmap, at + PPoint(T, fTextTop));
	} else if (fColumnOffset < 0) {
		// A negative offset puts the column text first: -80 draws it at T and the main text at T +
		// 80.
		fColumnText->Draw(bitmap, at + PPoint(T, fColumnTop));
		fText->Draw(bitmap, at + PPoint(T - fColumnOffset, fTextTop));
	} else if (fColumnOffset == 0) {
		fText->Draw(bitmap, at + PPoint(T, fTextTop));
		fColumnText->Draw(bitmap, at + PPoint(T, fColumnTop));
	} else {
		fText->Draw(bitmap, at + PPoint(T, fTextTop));
		fColumnText->Draw(bitmap, at + PPoint(T + fColumnOffset, fColumnTop));
	}
	const float H = R.Height();
	SetExpanderBox(PRect(1, 5, H - 6, H - 4), 0);
	DrawDecorations(bitmap, R);
}

// Inside a list the width is the list's content width. Outside, two texts side by side count up to
// the end of the one that starts farther right: offset -80 with a main text of 50 gives 130.
void UIStringItem::CalcPreferredSize()
{
	float tw, th, cw = 0, ch = 0;
	RowTextSize(fText, &tw, &th);
	const float L = RowTextLineHeight(fText);
	if (fColumnText != nullptr)
		RowTextSize(fColumnText, &cw, &ch);
	const float L2 = fColumnText != nullptr ? RowTextLineHeight(fColumnText) : 0;
	float width;
	if (List() != nullptr)
		width = List()->GetContentRect(nullptr, nullptr).Width();
	else if (fColumnText == nullptr)
		width = tw;
	else if (fColumnOffset < 0)
		width = tw - fColumnOffset;
	else if (fColumnOffset == 0)
		width = std::max(tw, cw);
	else
		width = fColumnOffset + cw;
	float height;
	// For a text height of 14 and a line height of 16 the row is 14 + 1 + 6 = 21 high and the text
	// starts at 1 + 3 = 4.
	const float first = th + 1 + std::floor(0.4f * L);
	fTextTop = 1 + std::floor(0.2f * L);
	if (fColumnText == nullptr)
		height = first;
	else if (fColumnOffset != 0) {
		height = std::max(first, ch + 1 + std::floor(0.4f * L2));
		fColumnTop = 1 + std::floor(0.2f * L2);
	} else {
		// Stacked texts add up: a second text of the same measures gives 21 + 14 + 1 + 6 = 42,
		// with its top at 21 + 1 + 3 = 25.
		height = first + ch + 1 + std::floor(0.4f * L2);
		fColumnTop = first + 1 + std::floor(0.2f * L2);
	}
	SetPreferredSize(width, height);
	ApplySizeFlags(this, width, height);
}

// Measures the main text alone; a null help text removes the tip once the text fits.
void UIStringItem::PrepareHelpText(PPoint)
{
	float tw, th;
	RowTextSize(fText, &tw, &th);
	const PRect R = RowRect();
	if (R.left + _TextStart() + tw > R.right)
		SetHelpText(fText->Text());
	else
		SetHelpText(nullptr);
}

// Without a follow flag this returns before measuring. Otherwise each side whose flag is set takes
// the padded preferred size, or the bare text size when preferred is false; the other side keeps
// its current length.
void UIStringItem::_SizeUpdate(bool preferred)
{
	if ((Flags() & (UI_FLAG_WIDTH_FOLLOWS_TEXT | UI_FLAG_HEIGHT_FOLLOWS_TEXT)) == 0)
		return;
	CalcPreferredSize();
	float w = Frame().Width(), h = Frame().Height();
	float nw, nh;
	if (preferred)
		GetPreferredSize(&nw, &nh);
	else
		RowTextSize(fText, &nw, &nh);
	if ((Flags() & UI_FLAG_WIDTH_FOLLOWS_TEXT) != 0)
		w = nw;
	if ((Flags() & UI_FLAG_HEIGHT_FOLLOWS_TEXT) != 0)
		h = nh;
	ResizeTo(w, h, true);
	if (UIList* list = List()) {
		// The order matters: the list's limits are worked out after the row has its new size, and
		// the layout then uses the preferred size they produced.
		list->InvalidatePlacement();
		list->CalcSizeLimits(false);
		float pw, ph;
		list->GetPreferredSize(&pw, &ph);
		list->Layout(pw, ph, true);
	}
}

void UIStringItem::SetText(const char* text)
{
	fText->SetText(text != nullptr ? text : "");
	_SizeUpdate(fColumnText != nullptr);
	Invalidate(false);
}

void UIStringItem::SetFont(PFont* font)
{
	fText->SetFont(font);
	_SizeUpdate(false);
	Invalidate(false);
}

// The text object is made on the first call and reused later. The sign of the offset picks the
// arrangement: negative puts the column before the main text, 0 under it, positive to its right.
void UIStringItem::SetColumnText(float offset, const char* text, PFont* font)
{
	if (fColumnText == nullptr)
		fColumnText = new PText2(text != nullptr ? text : "", font, 0xFF000000);
	else
		fColumnText->SetText(text != nullptr ? text : "");
	fColumnOffset = offset;
	_SizeUpdate(false);
	Invalidate(false);
}

void UIStringItem::SetTextColors(ColorCode normal, ColorCode selected)
{
	fTextColor = normal;
	fSelectedTextColor = selected;
}

// A 0 in either colour leaves that state's fill out.
void UIStringItem::SetBackgroundColors(uint32 background, ColorCode selection)
{
	fBackground = background;
	fSelectionColor = selection;
}

// #pragma mark - check box rows

UIStringCheckBoxItem::UIStringCheckBoxItem(const char* text, UIElement* checkBox) :
	UIListItem(nullptr),
	fText(new PText2(text != nullptr ? text : "", nullptr, 0xFF000000)),
	fCheckBox(checkBox),
	fTextColor(0, 0, 0),
	fSelectedTextColor(0, 0, 0),
	fBackground(0xFFFFFFFF),
	fSelection(0xFFD2D2D2),
	fTextTop(0)
{
	SetFlags(Flags() | UI_FLAG_DRAWS | kSizeFlags);
	if (checkBox != nullptr)
		(void)AddChild(checkBox);
}

UIStringCheckBoxItem::~UIStringCheckBoxItem()
{
	delete fText;
}

const char* UIStringCheckBoxItem::Text() const
{
	return fText->Text();
}

void UIStringCheckBoxItem::Draw(PBitmap* bitmap)
{
	PRect visible;
	if (!ClipToList(&visible))
		return;
	UIRowDrawBounds scope(bitmap, visible);
	const PRect R = RowRect();
	// The box is placed at each draw, so it follows the row wherever the list has put it.
	if (fCheckBox != nullptr)
		fCheckBox->MoveTo(R.LeftTop(), false);
	if (!IsSelected()) {
		if (fBackground != 0)
			FillRect(bitmap, R, 1, fBackground);
		fText->SetColor(fTextColor.ToARGB());
	} else {
		if (fSelection != 0)
			FillRect(bitmap, R, 1, fSelection);
		fText->SetColor(fSelectedTextColor.ToARGB());
	}
	float content = 12, level = 12;
	if (List() != nullptr)
		List()->GetSpacing(&content, &level, nullptr);
	// The text starts 16 farther right than in a plain row, leaving space for the box: 16 + 12 +
	// 12 = 40 at level 1 with the default spacing.
	fText->Draw(bitmap,
		Frame().LeftTop() + PPoint(16 + content + level * (float)Level(), fTextTop));
	DrawDecorations(bitmap, R);
}

void UIStringCheckBoxItem::CalcPreferredSize()
{
	float tw, th;
	RowTextSize(fText, &tw, &th);
	const float L = RowTextLineHeight(fText);
	const float width = List() != nullptr ? List()->GetContentRect(nullptr, nullptr).Width() : tw;
	const float height = th + 1 + std::floor(0.4f * L);
	fTextTop = 1 + std::floor(0.2f * L);
	SetPreferredSize(width, height);
	ApplySizeFlags(this, width, height);
}

// Repaints without measuring; the row keeps its size until CalcPreferredSize runs again.
void UIStringCheckBoxItem::SetText(const char* text)
{
	fText->SetText(text != nullptr ? text : "");
	Invalidate(false);
}

void UIStringCheckBoxItem::SetFont(PFont* font)
{
	fText->SetFont(font);
	Invalidate(false);
}

void UIStringCheckBoxItem::SetColors(PColor text, PColor selectedText, uint32 background,
	uint32 selection)
{
	fTextColor = text;
	fSelectedTextColor = selectedText;
	fBackground = background;
	fSelection = selection;
}
