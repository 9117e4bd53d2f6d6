// The two-text row: its preferred size, its drawing and the change of its left text.
#include "UIDoubleStringItem.h"

#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIControlTheme.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

namespace {

// CalcPreferredSize() tests these bits singly to decide which size limits are pinned to the
// preferred size. The constructor sets all four, so a new row is fixed in both directions.
constexpr uint32 kSizeFollowsPreferred = 0x40000 | 0x80000 | 0x100000 | 0x200000;

}  // namespace

UIDoubleStringItem::UIDoubleStringItem(const char* leftText, const char* rightText, float column) :
	UIListItem(nullptr),
	fLeftText(new PText2(leftText, nullptr, 0xFF000000)),
	fRightText(new PText2(rightText, nullptr, 0xFF000000)),
	fLeftColor(kColorOnReference),
	fRightColor(kColorOnReference),
	fSelectedColor(kColorOnReference),
	fBackgroundColor(0),
	fSelectionColor(kColorListSelection),
	fFirstLineOffset(0),
	fSecondLineOffset(0),
	fColumn(column)
{
	SetFlags(Flags() | UI_FLAG_DRAWS | kSizeFollowsPreferred);
}

UIDoubleStringItem::~UIDoubleStringItem()
{
	// Both texts are created in the constructor and never replaced, only given new content, so the
	// row owns them for its whole life.
	delete fLeftText;
	delete fRightText;
}

void UIDoubleStringItem::SetTextColors(ColorCode left, ColorCode right, ColorCode selected)
{
	fLeftColor = left;
	fRightColor = right;
	fSelectedColor = selected;
}

void UIDoubleStringItem::SetBackgroundColors(ColorCode background, ColorCode selection)
{
	fBackgroundColor = background;
	fSelectionColor = selection;
}

const char* UIDoubleStringItem::LeftText() const
{
	return fLeftText->Text();
}

const char* UIDoubleStringItem::RightText() const
{
	return fRightText->Text();
}

void UIDoubleStringItem::CalcPreferredSize()
{
	int32 w = 0, h = 0;
	fLeftText->GetRotatedSize(&w, &h);
	// Inside a list the row spans the list's content width, and the measured text width counts
	// only for a row without a list.
	const float width =
		List() != nullptr ? List()->GetContentRect(nullptr, nullptr).Width() : (float)w;
	int32 ascent = 0, descent = 0, leading = 0;
	if (fLeftText->Font() != nullptr)
		fLeftText->Font()->GetHeight(&ascent, &descent, &leading);
	const float E = (float)(ascent - descent + leading);
	// With h = 16 and E = 20 the height is 16 + 1 + 8 = 25 and the first line starts at 1 + 4 = 5.
	// A column below 1 puts the second line at 23 and raises the height to 41. Without a font E is
	// 0, which leaves h + 1 and an offset of 1.
	float height = (float)h + 1 + std::floor(0.4f * E);
	fFirstLineOffset = 1 + std::floor(0.2f * E);
	if (fColumn < 1) {
		fSecondLineOffset = height - 2;
		height += (float)h;
	}
	SetPreferredSize(width, height);
	const uint32 flags = Flags();
	SetSizing((flags & 0x40000) != 0 ? width : -1, (flags & 0x100000) != 0 ? width : -1,
		(flags & 0x80000) != 0 ? height : -1, (flags & 0x200000) != 0 ? height : -1, -4, 0);
}

void UIDoubleStringItem::SetLeftText(const char* text)
{
	fLeftText->SetText(text);
	if ((Flags() & (UI_FLAG_WIDTH_FOLLOWS_TEXT | UI_FLAG_HEIGHT_FOLLOWS_TEXT)) != 0) {
		CalcPreferredSize();
		// Starting from the current frame lets a dimension whose flag is not set keep its size.
		float width = Frame().Width(), height = Frame().Height();
		float preferredWidth, preferredHeight;
		GetPreferredSize(&preferredWidth, &preferredHeight);
		if ((Flags() & UI_FLAG_WIDTH_FOLLOWS_TEXT) != 0)
			width = preferredWidth;
		if ((Flags() & UI_FLAG_HEIGHT_FOLLOWS_TEXT) != 0)
			height = preferredHeight;
		ResizeTo(width, height, true);
		// A resized row shifts its neighbours, so the list's placement is invalidated before its
		// limits are computed again and it is laid out at its own preferred size.
		if (UIList* list = List()) {
			list->InvalidatePlacement();
			list->CalcSizeLimits(false);
			float listWidth, listHeight;
			list->GetPreferredSize(&listWidth, &listHeight);
			list->Layout(listWidth, listHeight, true);
		}
	}
	Invalidate(false);
}

void UIDoubleStringItem::Draw(PBitmap* bitmap)
{
	PRect visible;
	if (bitmap == nullptr || !ClipToList(&visible))
		return;
	UIRowDrawBounds scope(bitmap, visible);
	UIWindow* window = Window();
	const PRect row = RowRect();
	float contentIndent = 0, levelIndent = 0;
	if (List() != nullptr)
		List()->GetSpacing(&contentIndent, &levelIndent, nullptr);
	const float x = contentIndent + levelIndent * (float)Level();
	const PPoint leftTop = Frame().LeftTop();
	const PPoint origin(leftTop.x + x, leftTop.y + fFirstLineOffset);

	if (!IsSelected()) {
		// The fill has to come before the pixel is read below, so that the text colours are fitted
		// to the row's own background. A colour of 0 means no fill, and the pixel then shows what
		// was already there.
		if (fBackgroundColor != 0)
			FillRect(bitmap, row, 0, ResolveControlColor(window, fBackgroundColor, 0));
		// The row's shades of a hue read on what lies under them.
		const uint32 under = bitmap->GetPixel(origin);
		fLeftText->SetColor(ReadableColor(ResolveControlColor(window, fLeftColor, under), under));
		fRightText->SetColor(ReadableColor(ResolveControlColor(window, fRightColor, under), under));
	} else {
		if (fSelectionColor != 0)
			FillRect(bitmap, row, 0, ResolveControlColor(window, fSelectionColor, 0));
		const uint32 colour = ResolveControlColor(window, fSelectedColor, bitmap->GetPixel(origin));
		fLeftText->SetColor(colour);
		fRightText->SetColor(colour);
	}
	fLeftText->Draw(bitmap, origin);
	// The column is measured from the indented origin, while the second line shares its x. Both
	// line offsets are zero until CalcPreferredSize() has run.
	if (fColumn >= 1)
		fRightText->Draw(bitmap, PPoint(origin.x + fColumn, origin.y));
	else
		fRightText->Draw(bitmap, PPoint(leftTop.x + x, leftTop.y + fSecondLineOffset));
	const float H = row.Height();
	// The box grows with the row: a height of 25 gives the corners (1, 3) and (19, 21). It is set
	// at each draw, before the decorations that follow.
	SetExpanderBox(PRect(1, 3, H - 6, H - 4), 0);
	DrawDecorations(bitmap, row);
}
