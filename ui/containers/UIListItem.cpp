// The list row: state, selection, clicks and drags, and the shared decorations.
#include "UIListItem.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "framework/PColor.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "UIList.h"

// Both results are written on every call: the counters start at 0, so a null text measures 0 by 0.
// The two output pointers must not be null.
void RowTextSize(PText2* text, float* width, float* height)
{
	int32 w = 0, h = 0;
	if (text != nullptr)
		text->GetRotatedSize(&w, &h);
	*width = (float)w;
	*height = (float)h;
}

// Subtracting descent means it counts as negative below the baseline: ascent 12, descent -3 and
// leading 1 give 16.
float RowTextLineHeight(PText2* text)
{
	PFont* font = text != nullptr ? text->Font() : nullptr;
	if (font == nullptr)
		return 0;
	int32 ascent = 0, descent = 0, leading = 0;
	font->GetHeight(&ascent, &descent, &leading);
	return (float)(ascent - descent + leading);
}

UIListItem::UIListItem(UIList* list) : UIListItem(list, nullptr)
{
}

// The content pointer is only stored here, not added as a child. A null one makes Shown() return
// the row itself.
UIListItem::UIListItem(UIList* list, UIElement* content) :
	UIElement(PRect(0, 0, 1, 1), "li", UI_FLAG_MOUSE_DOWN, 1, 4096, 1, 4096, 0, 0),
	fContent(content),
	fParentItem(nullptr),
	fList(list),
	fLevel(0),
	fSelected(false),
	fItemEnabled(true),
	fExpanded(true),
	fVisible(true),
	fSelectable(true),
	fDragMode(0),
	fSelectionMode(0),
	fChildCount(0),
	fData(nullptr),
	fTag(nullptr),
	fTagOwned(false),
	fExpanderBox(2, 2, 9, 9),
	fExpanderStyle(0),
	fInMouseDown(false),
	fInView(false),
	fViewStamp(0),
	fContentTop(0)
{
}

// An owned tag is released with free, so text given to SetTag with owned true must come from
// malloc or one of its relatives.
UIListItem::~UIListItem()
{
	if (fTagOwned && fTag != nullptr)
		free(fTag);
}

// Leaves fSelected alone. Select and Deselect both refuse an unselectable row, so one that is
// selected when this turns false stays selected through them.
UIListItem* UIListItem::SetSelectable(bool selectable)
{
	fSelectable = selectable;
	return this;
}

UIListItem* UIListItem::SetDragMode(int32 mode)
{
	fDragMode = mode;
	return this;
}

UIListItem* UIListItem::SetSelectionMode(int32 mode)
{
	fSelectionMode = mode;
	return this;
}

// Sets the flag without a repaint. A click on the expander goes through the list's SetItemExpanded
// instead.
UIListItem* UIListItem::SetExpanded(bool expanded)
{
	fExpanded = expanded;
	return this;
}

UIListItem* UIListItem::SetData(void* data)
{
	fData = data;
	return this;
}

void UIListItem::SetTag(char* text, bool owned)
{
	// Passing the current pointer again keeps the text alive and changes only who owns it.
	if (fTagOwned && fTag != nullptr && fTag != text)
		free(fTag);
	fTag = text;
	fTagOwned = owned;
}

void UIListItem::SetExpanderBox(PRect box, int32 style)
{
	fExpanderBox = box;
	fExpanderStyle = style;
}

void UIListItem::GetExpanderBox(PRect* box, int32* style) const
{
	if (box != nullptr)
		*box = fExpanderBox;
	if (style != nullptr)
		*style = fExpanderStyle;
}

void UIListItem::_RepaintInList()
{
	if (fList == nullptr) {
		Invalidate(false);
		return;
	}
	// Clipping keeps the repaint inside the list's frame, and a row wholly outside it queues
	// nothing.
	PRect visible;
	if (ClipToList(&visible))
		InvalidateRect(visible, UIInvalidate::kDeferred);
}

void UIListItem::Select()
{
	UIHierarchyLocker locker(Window());
	// Tested under the lock, and a call that changes nothing queues no repaint. A selection mode
	// of -1 freezes the row: neither Select nor Deselect alters it.
	if (fSelected || !fSelectable || fSelectionMode == -1)
		return;
	fSelected = true;
	_RepaintInList();
}

void UIListItem::Deselect()
{
	UIHierarchyLocker locker(Window());
	if (!fSelected || !fSelectable || fSelectionMode == -1)
		return;
	fSelected = false;
	_RepaintInList();
}

void UIListItem::SetEnabled(bool enabled)
{
	UIHierarchyLocker locker(Window());
	if (enabled == fItemEnabled)
		return;
	fItemEnabled = enabled;
	_RepaintInList();
}

// The intersection is written even when the result is false, so test the return value before using
// it. Without a list the whole frame counts as visible.
bool UIListItem::ClipToList(PRect* visible)
{
	PRect frame = Frame();
	PRect clipped = fList != nullptr ? (frame & fList->Frame()) : frame;
	if (visible != nullptr)
		*visible = clipped;
	return clipped.IsValid();
}

PRect UIListItem::RowRect()
{
	PRect frame = Frame();
	if (fList == nullptr)
		return frame;
	return PRect(fList->Frame().left, frame.top, fList->Frame().right, frame.bottom);
}

void UIListItem::MouseWheel(const UIMouseEvent& event, float delta)
{
	if (fList != nullptr)
		fList->MouseWheel(event, delta);
}

bool UIListItem::MakeDragImage(PBitmap*, bool*, PPoint*, PPoint)
{
	return false;
}

// Settles a press in stages: expander, selection, then a hold of up to 250 ms that decides between
// click and drag. fInMouseDown stays set throughout, so a second press arriving meanwhile is
// dropped. Each exit after it is set must clear it, or the row would ignore all later presses.
void UIListItem::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const uint32 clicks = event.clicks;
	if (fInMouseDown || fList == nullptr)
		return;
	fInMouseDown = true;
	UIList* list = fList;
	const float indent = list->fLevelIndent * (float)fLevel;
	const PRect row = Frame();
	// The expander box is relative to the indented row. With fLevelIndent 16 and fLevel 2, the
	// default box is hit from 34 to 41 right of the row's left edge. DrawDecorations applies the
	// same indent, so change both together.
	const PRect hit(row.left + indent + fExpanderBox.left, row.top + fExpanderBox.top,
		row.left + indent + fExpanderBox.right, row.top + fExpanderBox.bottom);
	// Comes before the click count and button are looked at, so a press on the expander does not
	// go on to select or drag the row.
	if (fChildCount > 0 && hit.Contains(point)) {
		list->SetItemExpanded(this, !fExpanded);
		fInMouseDown = false;
		return;
	}
	const bool toggle = event.Control();
	if (clicks == 1 && event.IsPrimary()) {
		{
			// The press runs on a thread of its own while the window thread draws the rows.
			UIHierarchyLocker locker(Window());
			// Shift extends a range only when the list permits several selected rows. In a
			// single-selection list it acts as a plain press.
			if ((list->ListFlags() & UI_LIST_SINGLE_SELECTION) == 0 && event.Shift())
				list->SelectRangeTo(this, false);
			else
				list->HandleItemMouseDown(this, toggle, false);
		}
		// The lock ended with the block above. Holding it through the wait below would keep the
		// window thread from drawing the new selection.
		list->Invalidate(true);
		// With no drag possible there is nothing to wait for, so the pending notice goes out at
		// once. Otherwise it is held back while the press may still become a drag.
		if ((list->ListFlags() & UI_LIST_DRAG_ROWS) == 0 || (fDragMode & 3) == UI_DRAG_NEVER) {
			list->DeliverPendingNotice();
			fInMouseDown = false;
			return;
		}
		UIMouseButton held = UIMouseButton::kPrimary;
		for (int32 i = 0; i < kHoldRounds && held == UIMouseButton::kPrimary; i++) {
			(void)SnoozeMicroseconds(10000);
			// Cleared before asking, so a row that has lost its window leaves the loop as if the
			// button were up.
			held = UIMouseButton::kNone;
			if (Window() != nullptr)
				Window()->GetMouse(nullptr, &held);
		}
		if (held != UIMouseButton::kPrimary) {
			list->DeliverPendingNotice();
			fInMouseDown = false;
			return;
		}
		_Drag(point);
		fInMouseDown = false;
		return;
	}
	if (clicks == 1) {
		if ((list->ListFlags() & UI_LIST_SECONDARY_SELECTS) != 0) {
			list->HandleItemMouseDown(this, toggle, false);
			list->Invalidate(true);
		}
		list->_Report(UI_LIST_SECONDARY_CLICK, list->IndexOf(this));
	} else if (event.IsDoubleClick())
		list->ReportItemClicked(this);
	fInMouseDown = false;
}

void UIListItem::_Drag(PPoint point)
{
	UIList* list = fList;
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	list->Invalidate(true);
	// The button may have come up since the last round of the hold, so it is asked for again
	// before a message is built.
	UIMouseButton held = UIMouseButton::kNone;
	window->GetMouse(nullptr, &held);
	if (held != UIMouseButton::kPrimary)
		return;
	PMessage message(kListDragWhat);
	// A selection drag carries one "itemptr" per selected row, in list order. The hook runs after
	// each pointer is added, so it can append data for that same row.
	if ((list->ListFlags() & UI_LIST_DRAG_SELECTION) != 0) {
		for (int32 i = 0; i < list->CountItems(); i++) {
			UIListItem* row = list->ItemAt(i);
			if (!row->fSelected)
				continue;
			(void)message.AddPointer("itemptr", row);
			if (list->fDragMessageHook != nullptr)
				list->fDragMessageHook(list, row, &message);
		}
	} else {
		(void)message.AddPointer("itemptr", this);
		if (list->fDragMessageHook != nullptr)
			list->fDragMessageHook(list, this, &message);
	}
	if ((fDragMode & 3) == UI_DRAG_SIBLINGS)
		(void)message.AddPointer("under_parent", fParentItem);
	(void)message.AddInt32("old_index", list->IndexOf(this));
	// Rows name themselves by address: only this process may take them.
	(void)message.AddInt64("source_team", (int64)getpid());

	const PRect rowRect = RowRect();
	const int32 width = (int32)rowRect.Width(), height = (int32)rowRect.Height();
	PBitmap image(PRect(0, 0, (float)width, (float)height), 4, nullptr);
	bool ownsPixels = false;
	// Pressing at (75, 130) in a row whose frame starts at (40, 120) gives a hot spot of (35, 10).
	PPoint hotSpot = point - Frame().LeftTop();
	std::vector<uint32> pixels;
	// The list's preview hook comes first, then the row's own MakeDragImage, and only then a
	// picture drawn here. The size limit bounds that buffer to 4096 by 4096 pixels, 64 MB.
	if (list->fDragPreviewHook != nullptr)
		list->fDragPreviewHook(list, this, &image, &ownsPixels, &hotSpot, point);
	else if (!MakeDragImage(&image, &ownsPixels, &hotSpot, point) && width > 0 && height > 0
		&& width <= 4096 && height <= 4096) {
		pixels.assign((size_t)width * height, 0);
		image = PBitmap(PRect(0, 0, (float)width, (float)height), 4, pixels.data());
		FillRectMasked(image, image.Frame(), 0, 0xFFFFFFFF, 0xFFFFFFFF);
		// The row draws itself into a view that lies where the row lies in the window.
		if (window->LockHierarchy()) {
			// Shares its pixels with image but has window coordinates as bounds, so Draw needs no
			// offset: a row at (40, 120) lands at the start of the buffer.
			PBitmap picture(rowRect, 4, pixels.data());
			Draw(&picture);
			window->UnlockHierarchy();
		}
	}
	StartDrag(window, &message, image.Pixels() != nullptr ? &image : nullptr, hotSpot);
	PPoint now;
	window->GetMouse(&now, nullptr);
	const float dx = now.x - point.x, dy = now.y - point.y;
	// A pointer that ended close to the press counts as a click after all. Moving by (7, -6)
	// delivers the notice, while (10, 0) does not, as the bounds are exclusive.
	if (dx > -kClickSlop && dx < kClickSlop && dy > -kClickSlop && dy < kClickSlop)
		list->DeliverPendingNotice();
	// Pixels handed over by the hook or by MakeDragImage must suit free. The empty test keeps the
	// vector's own storage out of it.
	if (ownsPixels && image.Pixels() != nullptr && pixels.empty())
		free(image.Pixels());
}

void UIListItem::DrawDecorations(PBitmap* bitmap, PRect row)
{
	if (fList == nullptr)
		return;
	UIWindow* window = Window();
	// Moves the expander and the drop marker alike, since both start from row.left below.
	row.left += fList->fLevelIndent * (float)fLevel;
	if (fChildCount > 0) {
		const float X = row.left + std::trunc(fExpanderBox.left);
		const float Y = row.top + std::trunc(fExpanderBox.top);
		const float W = std::trunc(fExpanderBox.Width()), H = std::trunc(fExpanderBox.Height());
		auto bar = [bitmap](float l, float t, float r, float b, uint32 c) {
			FillRect(bitmap, PRect(l, t, r, b), 1, c);
		};
		if (fExpanderStyle == 0) {
			const uint32 list =
				window != nullptr ? window->ResolveColor(kColorList, 0) : 0xFFFFFFFF;
			const uint32 c = ColorBrightness(list) > 110 ? PColor(0, 0, 240).ToARGB()
														 : PColor(140, 140, 240).ToARGB();
			// Five bars form a triangle. Expanded, they are rows 9, 7, 5, 3 and 1 wide, pointing
			// down; collapsed, they are columns of the same heights, pointing right. The size is
			// fixed and does not follow W and H.
			if (fExpanded) {
				for (int32 i = 0; i < 5; i++)
					bar(X + i, Y + 3 + i, X + 9 - i, Y + 4 + i, c);
			} else {
				for (int32 i = 0; i < 5; i++)
					bar(X + 2 + i, Y + i, X + 3 + i, Y + 9 - i, c);
			}
		} else {
			const uint32 c = 0xFF000000;
			// Any other style is an outline of W by H with a second line below it. A collapsed row
			// gets an extra line on the right too.
			bar(X, Y, X + W, Y + 1, c);
			bar(X, Y + H - 1, X + W, Y + H, c);
			bar(X, Y, X + 1, Y + H, c);
			bar(X + W - 1, Y, X + W, Y + H, c);
			bar(X, Y + H, X + W, Y + H + 1, c);
			if (!fExpanded)
				bar(X + W, Y, X + W + 1, Y + H, c);
		}
	}
	const float S = fList->fRowGap;
	const int32 D = fList->fDropIndex;
	const uint32 C = fList->fMarkerColor.ToARGB();
	if (S > 0) {
		if (D == 0 && !fList->fDropAfter && fList->ItemAt(0) == this)
			FillRect(bitmap, PRect(row.left, row.top, row.right, row.top + S), 1, C);
	} else if (D >= 0 && fList->ItemAt(D) == this) {
		if (fList->fDropAfter)
			FillRect(bitmap, PRect(row.left, row.bottom - 1, row.right, row.bottom), 1, C);
		else
			FillRect(bitmap, PRect(row.left, row.top, row.right, row.top + 1), 1, C);
	}
}
