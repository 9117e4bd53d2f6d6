// The scroll group: construction, arrangement of its children, size limits and drawing.
#include "UIScrollGroup.h"

#include <algorithm>

#include "graphics/PBitmapDraw.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIWindow.h"

#include "UIScrollbar.h"

namespace {

// Folds positions into three cases: 0 is no bar, 1 is top or left, and anything else, such as -1
// or 7, is bottom or right.
int32 Normalised(int32 position)
{
	return position == 0 || position == 1 ? position : 2;
}

}  // namespace

// Both bars are created even for position 0 and merely hidden, so the other methods use
// fHorizontal and fVertical without a null check. The last scroll offset starts at (-1, -1), so
// the first viewport Draw arranges unless the target reports just that offset.
UIScrollGroup::UIScrollGroup(PRect frame, const char* name, int32 horizontalPosition,
	int32 verticalPosition, UIElement* target, UIBorder* border) :
	UIElement(frame, name, 0x48, 1, 4096, 1, 4096, 0, 0),
	fHorizontalPosition(horizontalPosition),
	fVerticalPosition(verticalPosition),
	fScrollFlags(0),
	fHorizontal(nullptr),
	fVertical(nullptr),
	fBorder(border),
	fTarget(target),
	fBackground(0),
	fAccessoryA(nullptr),
	fAccessoryB(nullptr),
	fAccessoryC(nullptr),
	fAccessoryWidth(0),
	fLastScrollOffset(-1, -1)
{
	SetFlags(UI_FLAG_DRAWS | UI_FLAG_CLIPS_CHILDREN);
	SetLayoutMode(UI_LAYOUT_SCROLL_GROUP);
	// A border or target that already has a window or a parent is left where it is and only
	// referred to. The same test guards the target below.
	if (border != nullptr && border->Window() == nullptr && border->Parent() == nullptr)
		(void)AddChild(border, -1, true);
	if (target != nullptr && target->Window() == nullptr && target->Parent() == nullptr)
		(void)AddChild(target, -1, true);
	fHorizontal = new UIScrollbar(frame, "hscrollbar", 0, target, kBarThickness, kBarThickness);
	(void)AddChild(fHorizontal, -1, true);
	fVertical = new UIScrollbar(frame, "vscrollbar", 1, target, kBarThickness, kBarThickness);
	(void)AddChild(fVertical, -1, true);
	if (horizontalPosition == 0)
		fHorizontal->Hide();
	if (verticalPosition == 0)
		fVertical->Hide();
	// The target is told only of bars that take part; a hidden one is passed as null.
	if (target != nullptr) {
		target->SetScrollBars(horizontalPosition != 0 ? fHorizontal : nullptr,
			verticalPosition != 0 ? fVertical : nullptr);
	}
}

UIScrollGroup::~UIScrollGroup() = default;

float UIScrollGroup::_HorizontalThickness() const
{
	return fHorizontal->Thickness();
}

float UIScrollGroup::_VerticalThickness() const
{
	return fVertical->Thickness();
}

// Show and Hide run only when the bar leaves or enters position 0. Going from 1 to 2 calls
// neither: Arrange moves the bar to its new side.
void UIScrollGroup::SetBarPosition(bool vertical, int32 position)
{
	int32& current = vertical ? fVerticalPosition : fHorizontalPosition;
	if (position == current)
		return;
	const int32 old = current;
	current = position;
	UIScrollbar* bar = vertical ? fVertical : fHorizontal;
	if (position == 0)
		bar->Hide();
	if (old == 0)
		bar->Show();
	// Runs after the position is stored, because Arrange reads it from the field.
	Arrange(Frame());
	Invalidate(false);
}

void UIScrollGroup::SetScrollFlags(uint32 flags)
{
	fScrollFlags = flags;
	if ((flags & UI_SCROLL_VIEWPORT) != 0) {
		fHorizontal->SetViewportMode(true);
		fVertical->SetViewportMode(true);
	}
}

UIScrollGroup* UIScrollGroup::SetAccessoryWidth(float width)
{
	fAccessoryWidth = width;
	return this;
}

// Adds the elements as children, but Arrange places them only when both bars are at bottom and
// right. The room they need is not measured: it must be given through SetAccessoryWidth.
UIScrollGroup* UIScrollGroup::SetAccessories(UIElement* a, UIElement* b, UIElement* c)
{
	fAccessoryA = a;
	fAccessoryB = b;
	fAccessoryC = c;
	(void)AddChildren(a, b, c);
	return this;
}

void UIScrollGroup::SetLinkedElement(UIElement* element, bool vertical)
{
	(vertical ? fVertical : fHorizontal)->SetLinkedElement(element);
}

UIElement* UIScrollGroup::LinkedElement(bool vertical) const
{
	return (vertical ? fVertical : fHorizontal)->LinkedElement();
}

// Takes off the border first, then each bar in use. A frame of (0, 0, 200, 100) with a border of
// LineCount 1 and bars 15 thick at bottom and right leaves (1, 1, 184, 84). Arrange does the same
// sums for its viewport, so keep the two in step.
PRect UIScrollGroup::VisibleRect() const
{
	PRect r = Frame();
	if (fBorder != nullptr)
		r.InsetBy((float)fBorder->LineCount(), (float)fBorder->LineCount());
	const float ht = _HorizontalThickness(), vt = _VerticalThickness();
	if (fHorizontalPosition == 1)
		r.top += ht;
	else if (fHorizontalPosition != 0)
		r.bottom -= ht;
	if (fVerticalPosition == 1)
		r.left += vt;
	else if (fVerticalPosition != 0)
		r.right -= vt;
	return r;
}

// Works on the rectangle passed in, not on Frame(), so Layout can arrange for a size it was just
// given. It queues no repaint of the whole group itself; SetBarPosition and Layout call Invalidate
// afterwards.
void UIScrollGroup::Arrange(PRect r)
{
	UIWindow* window = Window();
	// Remembers whether the lock was really taken, so that the unlock at the end matches it. An
	// early return added in between would have to unlock too.
	const bool locked = window != nullptr && window->LockHierarchy();
	if (fBorder != nullptr) {
		fBorder->MoveTo(r.LeftTop(), false);
		fBorder->ResizeTo(r.Width(), r.Height(), false);
		// From here on r is the space inside the border, which the bars and the target share.
		r.InsetBy((float)fBorder->LineCount(), (float)fBorder->LineCount());
	}
	const bool viewport = (fScrollFlags & UI_SCROLL_VIEWPORT) != 0;
	const float ht = _HorizontalThickness(), vt = _VerticalThickness();
	const int32 h = Normalised(fHorizontalPosition), v = Normalised(fVerticalPosition);
	if (viewport && fTarget != nullptr) {
		PRect vr = r;
		if (h == 1)
			vr.top += ht;
		else if (h != 0)
			vr.bottom -= ht;
		if (v == 1)
			vr.left += vt;
		else if (v != 0)
			vr.right -= vt;
		fTarget->SetViewportRect(vr, 1, 1);
	}
	const float W = r.Width(), H = r.Height();
	const PPoint LT = r.LeftTop();
	// Places and sizes the target, then lets it lay out its own children if it has a layout mode.
	// Used when at most one bar is in play.
	auto place = [this](PPoint at, float w, float hh) {
		if (fTarget == nullptr)
			return;
		fTarget->MoveTo(at, false);
		fTarget->ResizeTo(w, hh, false);
		if (fTarget->LayoutMode() != 0)
			fTarget->Layout(w, hh, false);
	};
	if (h == 0 || v == 0) {
		if (h == 0 && v == 0)
			place(LT, W, H);
		else if (v == 0) {
			// With r 200 by 100 and a bar 15 thick on top, the target gets 200 by 85 starting 15
			// lower, and the bar spans the full width.
			if (h == 1) {
				place(LT + PPoint(0, ht), W, H - ht);
				fHorizontal->MoveTo(LT, false);
			} else {
				place(LT, W, H - ht);
				fHorizontal->MoveTo(PPoint(r.left, r.bottom - ht), false);
			}
			fHorizontal->ResizeTo(W, ht, false);
		} else {
			if (v == 1) {
				place(LT + PPoint(vt, 0), W - vt, H);
				fVertical->MoveTo(LT, false);
			} else {
				place(LT, W - vt, H);
				fVertical->MoveTo(PPoint(r.right - vt, r.top), false);
			}
			fVertical->ResizeTo(vt, H, false);
		}
	} else {
		PPoint targetAt;
		// With two bars, each is shortened so that they never cross, which leaves one free corner.
		// The bar starts are set here and the lengths at the end of this branch.
		if (h == 1 && v == 1) {
			fHorizontal->MoveTo(PPoint(r.left + vt, r.top), false);
			fVertical->MoveTo(PPoint(r.left, r.top + ht), false);
			targetAt = LT + PPoint(vt, ht);
		} else if (h == 1) {
			fHorizontal->MoveTo(LT, false);
			fVertical->MoveTo(PPoint(r.right - vt, r.top + ht), false);
			targetAt = LT + PPoint(0, ht);
		} else if (v == 1) {
			fHorizontal->MoveTo(PPoint(r.left + vt, r.bottom - ht), false);
			fVertical->MoveTo(LT, false);
			targetAt = LT + PPoint(vt, 0);
		} else {
			// The horizontal bar starts after the accessories. With W 200, vt 15 and
			// fAccessoryWidth 40 it runs from 40 to 185, so its length below is 145.
			fHorizontal->MoveTo(PPoint(r.left + fAccessoryWidth, r.bottom - ht), false);
			fVertical->MoveTo(PPoint(r.right - vt, r.top), false);
			// A viewport target scrolls by being moved: with LT (10, 10) and an offset of (0, 120)
			// it goes to (10, -110).
			targetAt = viewport && fTarget != nullptr ? LT - fTarget->ScrollOffset() : LT;
		}
		if (fTarget != nullptr)
			fTarget->MoveTo(targetAt, false);
		// Each accessory stands 2 to the right of the one before, so B needs A and C needs B. With
		// A 20 wide and B 30, C starts at 54.
		if (h == 2 && v == 2 && fAccessoryA != nullptr) {
			const PPoint LB(r.left, r.bottom - ht);
			fAccessoryA->MoveTo(LB, true);
			if (fAccessoryB != nullptr) {
				const float a = fAccessoryA->Frame().Width();
				fAccessoryB->MoveTo(LB + PPoint(a + 2, 0), true);
				if (fAccessoryC != nullptr)
					fAccessoryC->MoveTo(LB + PPoint(a + 2 + fAccessoryB->Frame().Width() + 2, 0),
						true);
			}
		}
		// A viewport target keeps its full size here, as CalcSizeLimits set it; any other is
		// fitted to the space beside the bars.
		if (!viewport && fTarget != nullptr) {
			fTarget->ResizeTo(W - vt, H - ht, false);
			if (fTarget->LayoutMode() != 0)
				fTarget->Layout(W - vt, H - ht, false);
		}
		fVertical->ResizeTo(vt, H - ht, false);
		fHorizontal->ResizeTo(W - vt - fAccessoryWidth, ht, false);
	}
	if (locked)
		window->UnlockHierarchy();
}

// Acts only while the group has its own layout mode. The top left corner stays and only the size
// changes.
void UIScrollGroup::Layout(float width, float height, bool invalidate)
{
	if (LayoutMode() != UI_LAYOUT_SCROLL_GROUP)
		return;
	const PRect frame = Frame();
	Arrange(PRect(frame.left, frame.top, frame.left + width, frame.top + height));
	if (invalidate)
		Invalidate(false);
}

// Settles the target's limits first and then builds the group's from them. With no target it
// returns at once and leaves the group's sizes as they were.
void UIScrollGroup::CalcSizeLimits(bool recursive)
{
	if (fTarget == nullptr)
		return;
	UIElement* T = fTarget;
	const bool viewport = (fScrollFlags & UI_SCROLL_VIEWPORT) != 0;
	float pw, ph;
	// The preferred size has three sources: the target's layout, its own calculation when
	// recursive, or else simply its current frame.
	if (T->LayoutMode() != 0) {
		T->CalcSizeLimits(recursive);
		T->GetPreferredSize(&pw, &ph);
		// Gives the target its full content size now, since Arrange with two bars only moves a
		// viewport target.
		if (viewport) {
			T->Layout(pw, ph, false);
			T->ResizeTo(pw, ph, true);
		}
	} else if (recursive) {
		T->CalcPreferredSize();
		T->GetPreferredSize(&pw, &ph);
	} else {
		pw = T->Frame().Width();
		ph = T->Frame().Height();
	}
	float minW, maxW, minH, maxH;
	T->GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	// Clamped before being stored, so the sums below start from limits that respect what the
	// target declares.
	T->ClampToDeclaredSizing(&minW, &maxW, &minH, &maxH, &pw, &ph);
	T->SetEffectiveSizing(minW, maxW, minH, maxH);
	T->SetPreferredSize(pw, ph);

	float gMinW, gMaxW, gMinH, gMaxH, gPw, gPh;
	GetSizing(&gMinW, &gMaxW, &gMinH, &gMaxH, nullptr, nullptr);
	GetPreferredSize(&gPw, &gPh);
	if (LayoutMode() == UI_LAYOUT_SCROLL_GROUP) {
		gPw = pw;
		gPh = ph;
		// A viewport group keeps its own minimum and maximum, so it may be smaller than its
		// content. Otherwise bars and border come on top.
		if (!viewport) {
			gMinW = minW, gMaxW = maxW, gMinH = minH, gMaxH = maxH;
			const float vt = _VerticalThickness(), ht = _HorizontalThickness();
			// The vertical bar costs width and the horizontal one height. A target with minimum
			// width 100, a vertical bar of 15 and a border of LineCount 1 give 117.
			if (fVerticalPosition != 0)
				gMinW += vt, gMaxW += vt, gPw += vt;
			if (fHorizontalPosition != 0)
				gMinH += ht, gMaxH += ht, gPh += ht;
			if (fBorder != nullptr) {
				const float b = 2.0f * (float)fBorder->LineCount();
				gMinW += b, gMaxW += b, gPw += b, gMinH += b, gMaxH += b, gPh += b;
			}
		}
	}
	// Comes last, so the group's declared limits also hold for the sums with bars and border.
	ClampToDeclaredSizing(&gMinW, &gMaxW, &gMinH, &gMaxH, &gPw, &gPh);
	SetEffectiveSizing(gMinW, gMaxW, gMinH, gMaxH);
	SetPreferredSize(gPw, gPh);
}

void UIScrollGroup::Draw(PBitmap* bitmap)
{
	const PRect F = Frame();
	const float l = F.left, t = F.top, rr = F.right, b = F.bottom;
	const float ht = _HorizontalThickness(), vt = _VerticalThickness();
	UIWindow* window = Window();
	// A free corner exists only when both bars are in use. Without a window to resolve it,
	// fBackground is used directly as the colour.
	if (fBackground != 0 && fHorizontalPosition != 0 && fVerticalPosition != 0) {
		const uint32 colour =
			window != nullptr ? window->ResolveColor(fBackground, 0) : fBackground;
		const int32 h = fHorizontalPosition == 1 ? 1 : 2, v = fVerticalPosition == 1 ? 1 : 2;
		PRect corner;
		if (h == 1 && v == 1)
			corner = PRect(l, t, l + vt, t + ht);
		else if (h == 1)
			corner = PRect(rr - vt, t, rr, t + ht);
		else if (v == 1)
			corner = PRect(l, b - ht, l + vt, b);
		else
			corner = PRect(rr - vt - 2, b - ht - 2, rr, b);
		FillRect(bitmap, corner, 0, colour);
		const float a = fAccessoryWidth;
		if (a > 0) {
			PRect strip = h == 1 ? PRect(l, t, l + a, t + ht) : PRect(l, b - ht - 2, l + a + 2, b);
			FillRect(bitmap, strip, 0, colour);
		}
	}
	// Limits the target to the area between the bars, which matters when a viewport target is
	// larger than the group.
	if (window != nullptr)
		window->SetChildClip(VisibleRect(), fTarget);
	// Scrolling a viewport target shows up here as a changed offset, and Arrange then moves the
	// target. Storing the offset keeps further draws from arranging again until it changes.
	if ((fScrollFlags & UI_SCROLL_VIEWPORT) != 0 && fTarget != nullptr
		&& fTarget->ScrollOffset() != fLastScrollOffset) {
		Arrange(Frame());
		fLastScrollOffset = fTarget->ScrollOffset();
	}
}
