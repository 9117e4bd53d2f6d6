// The collapsible view: drawing, the triangle click, stacking and size limits.
#include "UICollapsableView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIWindow.h"

#include "UIStackedSizing.h"

// Shows a title line with a triangle and stacks the children below it. A click runs from MouseDown
// through SetExpanded, which shows or hides the children, to RelayoutParent, which has the parent
// measure and lay itself out again. CalcSizeLimits derives the limits and the preferred size from
// the title and, while expanded, from the children; Layout then places the children at their
// preferred sizes. Both rely on the title size stored by _Measure.
UICollapsableView::UICollapsableView(const char* name, bool expanded, const char* title,
	PFont* font, uint32 titleColour, uint32 flags) :
	UIElement(PRect(), name, flags | 0x48, 1, 4096, 1, 4096, 0, 0),
	fExpanded(expanded),
	fHideChildrenPending(!expanded),
	fIndent(23),
	fTitle(new PText2(title != nullptr ? title : "", font, titleColour)),
	fBackground(0),
	fTitleHeight(0),
	fTitleWidth(0),
	fExtra{0, 0}
{
	SetLayoutMode(UI_LAYOUT_COLLAPSABLE);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	_Measure();
}

UICollapsableView::~UICollapsableView()
{
	delete fTitle;
}

void UICollapsableView::_Measure()
{
	int32 w = 0, h = 0;
	fTitle->GetRotatedSize(&w, &h);
	fTitleWidth = w;
	fTitleHeight = h;
}

const char* UICollapsableView::Title() const
{
	return fTitle->Text();
}

PFont* UICollapsableView::TitleFont() const
{
	return fTitle->Font();
}

uint32 UICollapsableView::TitleColor() const
{
	return fTitle->Color();
}

void UICollapsableView::SetTitleColor(uint32 colour)
{
	fTitle->SetColor(colour);
	Invalidate(false);
}

void UICollapsableView::SetExtra(int32 first, int32 second)
{
	fExtra[0] = first;
	fExtra[1] = second;
}

// Flag 0x1000 takes the width from the title and 0x2000 the height; a side without its flag keeps
// the frame's size.
void UICollapsableView::_ResizeToTitle()
{
	if ((Flags() & (0x1000 | 0x2000)) == 0)
		return;
	CalcPreferredSize();
	float w = Frame().Width(), h = Frame().Height();
	if ((Flags() & 0x1000) != 0)
		w = (float)fTitleWidth;
	if ((Flags() & 0x2000) != 0)
		h = (float)fTitleHeight;
	ResizeTo(w, h, true);
	if (Window() != nullptr)
		Window()->Relayout(0);
}

// Null counts as empty text, and unchanged text returns at once. With relayout false the new title
// is measured, but resizing and repainting are left to the caller.
void UICollapsableView::SetTitle(const char* text, bool relayout)
{
	if (text == nullptr)
		text = "";
	if (strcmp(text, fTitle->Text()) == 0)
		return;
	fTitle->SetText(text);
	_Measure();
	if (relayout) {
		_ResizeToTitle();
		Invalidate(false);
	}
}

void UICollapsableView::SetTitleFont(PFont* font)
{
	PFont* chosen = font;
	if (chosen == nullptr)
		chosen = PFontManager::Get()->GetFont("system", 0, 10, 0);
	fTitle->SetFont(chosen);
	// Only the reference fetched here is released; a font passed in remains the caller's to
	// release.
	if (font == nullptr && chosen != nullptr)
		chosen->Release();
	_ResizeToTitle();
	Invalidate(false);
}

void UICollapsableView::Draw(PBitmap* bitmap)
{
	const PRect F = Frame();
	const float L = F.left, T = F.top;
	if (fBackground != 0)
		FillRect(bitmap, F, 0, fBackground);
	const uint32 black = 0xFF000000, inside = 0xFFAABBFF;
	if (!fExpanded) {
		// Points right: six black columns shrink from 11 pixels high to 1 (11 - 2k), and four
		// lighter ones, 7 down to 1, fill the inside.
		for (int32 k = 0; k <= 5; k++)
			FillRect(bitmap, PRect(L + 4 + k, T + 1 + k, L + 5 + k, T + 12 - k), 0, black);
		for (int32 k = 0; k <= 3; k++)
			FillRect(bitmap, PRect(L + 5 + k, T + 3 + k, L + 6 + k, T + 10 - k), 0, inside);
	} else {
		// The same shape pointing down, built from rows instead of columns.
		for (int32 k = 0; k <= 5; k++)
			FillRect(bitmap, PRect(L + 1 + k, T + 4 + k, L + 12 - k, T + 5 + k), 0, black);
		for (int32 k = 0; k <= 3; k++)
			FillRect(bitmap, PRect(L + 3 + k, T + 5 + k, L + 10 - k, T + 6 + k), 0, inside);
	}
	uint32 colour = 0xFF808080;
	if (IsEnabled())
		colour = Window() != nullptr ? Window()->ResolveColor(kColorOnBase, 0) : 0xFF000000;
	fTitle->SetColor(colour);
	const PPoint scroll = ScrollOffset();
	// Scrolling is rounded to whole pixels with an exact half going down: 2.5 gives 2, 2.6 gives
	// 3.
	fTitle->Draw(bitmap,
		PPoint(L + kTitleOffset - std::floor(scroll.x + 0.499f),
			T - std::floor(scroll.y + 0.499f)));
}

void UICollapsableView::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (window == nullptr || !window->Lock())
		return;
	const PRect F = Frame();
	// The left and top edges of the box count as hits, the right and bottom ones do not. The
	// window stays locked through the relayout that a hit starts.
	if (point.x >= F.left && point.x < F.left + kTriangleBox && point.y >= F.top
		&& point.y < F.top + kTriangleBox)
		SetExpanded(!fExpanded);
	window->Unlock();
}

void UICollapsableView::SetExpanded(bool expanded)
{
	// Returning here keeps a repeated call from showing or hiding the children a second time.
	if (expanded == fExpanded)
		return;
	fExpanded = expanded;
	for (int32 i = 0; i < CountChildren(); i++) {
		if (expanded)
			ChildAt(i)->Show();
		else
			ChildAt(i)->Hide();
	}
	RelayoutParent();
}

void UICollapsableView::RelayoutParent()
{
	UIElement* parent = Parent();
	if (parent == nullptr)
		return;
	// The size is taken before measuring, so that the parent is laid out at the size it had; only
	// if its frame still comes out different does the whole window lay out again.
	const float w = parent->Frame().Width(), h = parent->Frame().Height();
	UIWindow* window = Window();
	if (window != nullptr && !window->LockHierarchy())
		return;
	parent->CalcSizeLimits(false);
	parent->Layout(w, h, true);
	if (window != nullptr && (parent->Frame().Width() != w || parent->Frame().Height() != h))
		window->Relayout(0);
	if (window != nullptr)
		window->UnlockHierarchy();
	Invalidate(false);
}

void UICollapsableView::Layout(float width, float height, bool invalidate)
{
	if (LayoutMode() != UI_LAYOUT_COLLAPSABLE)
		return;
	const PRect f = Frame();
	LayoutChildren(f.left, f.top, f.left + width, f.top + height, invalidate);
	if (invalidate)
		Invalidate(false);
}

// With a title 12 high, spacing 4 and indent 23, the first child goes to left + 23, top + 16; if
// it is 20 high, the next one starts at top + 40. The step uses the frame height after ResizeTo,
// not the requested one. The right and bottom edges play no part.
void UICollapsableView::LayoutChildren(float left, float top, float, float, bool invalidate)
{
	const float x = left + fIndent;
	float y = top + (float)fTitleHeight + Spacing();
	for (int32 i = 0; i < CountChildren(); i++) {
		UIElement* child = ChildAt(i);
		float pw, ph;
		child->GetPreferredSize(&pw, &ph);
		child->MoveTo(PPoint(x, y), invalidate);
		child->ResizeTo(pw, ph, invalidate);
		y += child->Frame().Height() + Spacing();
	}
}

void UICollapsableView::CalcSizeLimits(bool recursive)
{
	// The constructor has no children to hide yet, so a view created collapsed hides them here, at
	// its first measuring.
	if (fHideChildrenPending) {
		for (int32 i = 0; i < CountChildren(); i++)
			ChildAt(i)->Hide();
		fHideChildrenPending = false;
	}
	float gMinW, gMaxW, gMinH, gMaxH, gPw, gPh;
	GetSizing(&gMinW, &gMaxW, &gMinH, &gMaxH, nullptr, nullptr);
	GetPreferredSize(&gPw, &gPh);
	UIStackedSizing sizing;
	// Collapsed children are neither measured nor counted, which leads to the title-only case
	// below.
	const int32 n = fExpanded ? CountChildren() : 0;
	for (int32 i = 0; i < n; i++) {
		UIElement* child = ChildAt(i);
		if (child->LayoutMode() == 0) {
			// In a non-recursive pass, a child without a layout mode keeps its current frame as
			// its preferred size, unless that is under 2 pixels in either direction.
			if (!recursive && child->Frame().Width() >= 2 && child->Frame().Height() >= 2)
				child->SetPreferredSize(child->Frame().Width(), child->Frame().Height());
			else
				child->CalcPreferredSize();
		} else
			child->CalcSizeLimits(recursive);
		sizing.Add(child);
	}
	if (LayoutMode() == UI_LAYOUT_COLLAPSABLE) {
		const float titleLine = fIndent + (float)fTitleWidth;
		// One gap per child, not one fewer, because LayoutChildren also leaves a gap between the
		// title and the first child.
		const float spacing = Spacing() * (float)n;
		const float th = (float)fTitleHeight;
		if (n == 0) {
			// A collapsed view, or one without children, is its title line.
			gMinW = gPw = titleLine;
			gMaxW = std::max(gMaxW, titleLine);
			gMinH = gPh = th;
			gMaxH = std::max(gMaxH, th);
		} else {
			// The wider of the two wins: at indent 23, a child minimum of 100 against a title of
			// 90 gives max(123, 113) = 123.
			gMinW = std::max(sizing.minW + fIndent, titleLine);
			// With the flag, the child with the smallest maximum limits the width, though never
			// below what the children need at least.
			const float childMax = (Flags() & UI_FLAG_MAX_WIDTH_SMALLEST) != 0
				? std::max(sizing.smallMaxW, sizing.minW)
				: sizing.maxW;
			gMaxW = std::max(childMax + fIndent, titleLine);
			gPw = std::max(sizing.prefW + fIndent, titleLine);
			gMinH = sizing.minH + th + spacing;
			gMaxH = (Flags() & UI_FLAG_MAX_HEIGHT_SMALLEST) != 0
				? std::max(sizing.smallMaxH + th + spacing, gMinH)
				: sizing.maxH + th + spacing;
			gPh = sizing.prefH + th + spacing;
		}
		// Gives the children their preferred sizes around a provisional origin; Layout later moves
		// them to the view's real position.
		LayoutChildren(0, 0, gPw, gPh, false);
	}
	float dMinW, dMaxW, dMinH, dMaxH;
	GetDeclaredSizing(&dMinW, &dMaxW, &dMinH, &dMaxH);
	// The declared maximum is applied last and so wins: a computed minimum of 300 with a declared
	// range of 50 to 200 becomes 200.
	gMinW = std::min(std::max(gMinW, dMinW), dMaxW);
	gMinH = std::min(std::max(gMinH, dMinH), dMaxH);
	gMaxW = std::min(gMaxW, dMaxW);
	gMaxH = std::min(gMaxH, dMaxH);
	SetEffectiveSizing(gMinW, gMaxW, gMinH, gMaxH);
	SetPreferredSize(std::min(std::max(gPw, gMinW), gMaxW), std::min(std::max(gPh, gMinH), gMaxH));
}
