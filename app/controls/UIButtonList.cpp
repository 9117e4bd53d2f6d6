// The drawn button list: item sizes by count, drawing, presses on items and insertion points,
// the "Remove Chord" menu and the preferred size.
#include "UIButtonList.h"

#include <cmath>

#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr uint32 kElementFlags = 0x48;
constexpr uint32 kEdgeColour = 0x40000000;
constexpr uint32 kArmedColour = 0xFF888888;
constexpr uint32 kCurrentColour = 0xFF888888;
constexpr uint32 kPlainColour = 0xFFEEEEEE;
constexpr uint32 kSelectedColour = 0xFF000000;
constexpr uint32 kDisabledText = 0xFF9B9B9B;
constexpr uint32 kSelectedText = 0xFFFFFFFF;
constexpr uint32 kText = 0xFF000000;

// How much narrower the boxes and gaps get as items are added: the rows apply cumulatively to
// lists of more than the given number of items.
struct Shrink {
	int32 above;
	int32 gap;
	int32 width;
};
constexpr Shrink kShrinks[] = {{8, 4, 4}, {9, 3, 3}, {10, 2, 3}, {11, 0, 5}, {12, 0, 4}, {13, 0, 4},
	{14, 1, 2}};
// Above this count the cumulative rows no longer matter: the gap becomes 0 and the width becomes
// kCrowdedWidth, whatever sizes the constructor was given.
constexpr int32 kCrowded = 15;
constexpr int32 kCrowdedWidth = 24;

}  // namespace

UIButtonList::UIButtonList(bool insertionPoints, bool reserved, bool mouse, bool selectable,
	int32 itemWidth, int32 itemHeight, const PMessage* pressMessage, const PMessage* releaseMessage,
	int32 gap) :
	UIElement(PRect(0, 0, 1, 1), "buttonlist", kElementFlags, 1, 4096, 1, 4096,
		UI_SIZE_PROPORTIONAL, 0),
	fItemWidth(itemWidth),
	fItemHeight(itemHeight),
	fGap(gap),
	fBaseItemWidth(itemWidth),
	fBaseItemHeight(itemHeight),
	fBaseGap(gap),
	fCurrent(-1),
	fPressMessage(pressMessage != nullptr ? new PMessage(*pressMessage) : nullptr),
	fReleaseMessage(releaseMessage != nullptr ? new PMessage(*releaseMessage) : nullptr),
	fLabelText(new PText2("", nullptr, kText)),
	fInsertMode(false),
	fInsertionPoints(insertionPoints),
	fReserved(reserved),
	fMouse(mouse),
	fSelectable(selectable)
{
	UIPopupMenu::Install();
}

// Clear deletes the cells, which belong to the list; the labels and data they point to are left to
// the caller. Both messages are the list's own copies, so they go too.
UIButtonList::~UIButtonList()
{
	Clear();
	delete fLabelText;
	delete fPressMessage;
	delete fReleaseMessage;
}

// #pragma mark - Items

void UIButtonList::_Overwrite(ButtonCell* cell, const char* label, void* data, uint32 colour,
	bool disabled)
{
	// The font size and the shown flag stay as they were. The selected flag is dropped, because
	// the box now stands for different content.
	cell->label = label;
	cell->data = data;
	cell->colour = colour;
	cell->enabled = !disabled;
	cell->selected = false;
}

// Appends at the end without asking for a redraw and without touching fCurrent. The new cell
// belongs to the list until RemoveCurrent or Clear deletes it.
void UIButtonList::AddItem(const char* label, void* data, uint32 colour, bool disabled)
{
	ButtonCell* cell = new ButtonCell{label, data, 0, colour, !disabled, false, true};
	fItems.AddItem(cell);
}

void UIButtonList::InsertItem(const char* label, void* data, uint32 colour, bool disabled)
{
	// fCurrent has two meanings: with fInsertMode set it names the gap before item fCurrent,
	// otherwise the item itself. That decides between inserting a new cell here and overwriting
	// one below.
	if (fInsertionPoints && fInsertMode) {
		ButtonCell* cell = new ButtonCell{label, data, 0, colour, !disabled, false, true};
		fItems.AddItemAt(cell, fCurrent);
		// The armed point moves behind the new item, so repeated calls insert in call order. With
		// 3 items and point 3 armed, the cell goes in at 3, the count becomes 4 and point 4, again
		// the one after the last item, is armed.
		fCurrent = fCurrent > CountItems() - 1 ? CountItems() : fCurrent + 1;
	} else if (ButtonCell* cell = (ButtonCell*)fItems.ItemAt(fCurrent); cell != nullptr)
		_Overwrite(cell, label, data, colour, disabled);
	Invalidate(false);
}

// Overwrites in place and asks for no redraw. An index without a cell is ignored.
void UIButtonList::SetItem(int32 index, const char* label, void* data, uint32 colour, bool disabled)
{
	if (ButtonCell* cell = (ButtonCell*)fItems.ItemAt(index))
		_Overwrite(cell, label, data, colour, disabled);
}

void UIButtonList::RemoveCurrent()
{
	// In insert mode fCurrent names a gap and may equal the item count, so it must not be used to
	// remove an item.
	if (fCurrent < 0 || fInsertMode)
		return;
	delete (ButtonCell*)fItems.RemoveItemAt(fCurrent);
	// The following items move down by one, so the old index would now name a neighbour; nothing
	// is current until the next press.
	fCurrent = -1;
	fInsertMode = false;
	Invalidate(false);
}

void UIButtonList::Clear()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete (ButtonCell*)fItems.ItemAt(i);
	fItems.MakeEmpty();
	fCurrent = -1;
	fInsertMode = false;
	Invalidate(false);
}

// Clears the flags used in selection mode; the current item or armed insertion point stays as it
// is.
void UIButtonList::DeselectAll()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		((ButtonCell*)fItems.ItemAt(i))->selected = false;
	Invalidate(false);
}

void UIButtonList::SetItemSize(int32 width, int32 height)
{
	fItemWidth = width;
	fItemHeight = height;
	Invalidate(false);
}

// Null stands both for a missing item and for an item that carries no data.
void* UIButtonList::ItemData(int32 index) const
{
	const ButtonCell* cell = ItemAt(index);
	return cell != nullptr ? cell->data : nullptr;
}

const char* UIButtonList::ItemLabel(int32 index) const
{
	const ButtonCell* cell = ItemAt(index);
	return cell != nullptr ? cell->label : nullptr;
}

// #pragma mark - Drawing

void UIButtonList::_ResetSizes()
{
	// Starting from the constructor's sizes keeps the shrinking from adding up over repeated
	// calls, and lets the boxes grow again when items are removed.
	fItemWidth = fBaseItemWidth;
	fItemHeight = fBaseItemHeight;
	fGap = fBaseGap;
	const int32 count = CountItems();
	// With 10 items the rows above 8 and above 9 apply, so the gap loses 4 + 3 = 7 and the width 4
	// + 3 = 7. With 15 items all the rows apply: the gap loses 10 and the width 25.
	for (const Shrink& shrink : kShrinks) {
		if (count > shrink.above) {
			fGap -= shrink.gap;
			fItemWidth -= shrink.width;
		}
	}
	if (count > kCrowded) {
		fGap = 0;
		fItemWidth = kCrowdedWidth;
	}
}

void UIButtonList::_DrawInsertionPoint(PBitmap* target, int32 x, int32 top, bool armed)
{
	if (armed) {
		FillRect(target,
			PRect((float)(x + 1), (float)(top + 1), (float)(x + kInsertionSize),
				(float)(top + kInsertionSize)),
			0, kArmedColour);
	}
	DrawCellEdges(target, x, top, kInsertionSize, kInsertionSize);
}

void UIButtonList::Draw(PBitmap* target)
{
	// The sizes depend on the item count, so they are worked out before anything is placed.
	// MouseDown uses the sizes left here, which makes its hit areas match the boxes last drawn.
	_ResetSizes();
	const PRect frame = Frame();
	int32 x = (int32)frame.left;
	const int32 y = (int32)frame.top;
	// Centres the insertion points on the row: items 40 high put them (40 - 12) >> 1 = 14 pixels
	// down. MouseDown repeats this offset and has to agree with it.
	const int32 boxTop = y + ((fItemHeight - kInsertionSize) >> 1);
	for (int32 i = 0; i < CountItems(); i++) {
		const ButtonCell* cell = ItemAt(i);
		if (fInsertionPoints) {
			_DrawInsertionPoint(target, x, boxTop, fInsertMode && fCurrent == i);
			x += kInsertionSize + fGap;
		}
		uint32 fill;
		// In selection mode the fill follows the cell's own flag and colour. Otherwise the cell's
		// colour is ignored and the one current item is marked, unless fCurrent names an insertion
		// point.
		if (fSelectable)
			fill = cell->selected ? kSelectedColour
								  : (cell->colour != 0 ? cell->colour : kPlainColour);
		else
			fill = !fInsertMode && fCurrent == i ? kCurrentColour : kPlainColour;
		FillRect(target,
			PRect((float)(x + 1), (float)(y + 1), (float)(x + fItemWidth - 1),
				(float)(y + fItemHeight - 1)),
			0, fill);
		DrawCellEdges(target, x, y, fItemWidth, fItemHeight);

		fLabelText->SetText(cell->label);
		// Disabled comes first: a disabled cell that is selected keeps the grey text on the
		// selected fill.
		fLabelText->SetColor(!cell->enabled
				? kDisabledText
				: (fSelectable && cell->selected ? kSelectedText : kText));
		int32 width = 0, height = 0;
		fLabelText->GetRotatedSize(&width, &height);
		const float textY = (float)y + std::floor((float)(fItemHeight - height) / 2);
		if (width <= fItemWidth)
			fLabelText->Draw(target,
				PPoint((float)x + std::floor((float)(fItemWidth - width) / 2), textY));
		else {
			// Cut at the box's right edge: a view of the same pixels with a lower right bound.
			PBitmap clipped = *target;
			PRect bounds = clipped.Bounds();
			if (bounds.right > (float)(x + fItemWidth))
				bounds.right = (float)(x + fItemWidth);
			clipped.SetBounds(bounds);
			fLabelText->Draw(&clipped, PPoint((float)(x + 1), textY));
		}
		x += fItemWidth + fGap;
	}
	// There is one more insertion point than there are items; this last one has the item count as
	// its index.
	if (fInsertionPoints)
		_DrawInsertionPoint(target, x, boxTop, fInsertMode && fCurrent == CountItems());
}

void UIButtonList::CalcPreferredSize()
{
	// Uses the working sizes as they stand. For 3 items 60 wide with a gap of 4, the width is 3 *
	// 80 + 12 = 252 with insertion points and 3 * 64 = 192 without, which includes a gap after the
	// last item.
	const int32 count = CountItems();
	const int32 width = fInsertionPoints
		? count * (kInsertionSize + fGap + fItemWidth + fGap) + kInsertionSize
		: count * (fItemWidth + fGap);
	float maxWidth, maxHeight;
	GetDeclaredSizing(nullptr, &maxWidth, nullptr, &maxHeight);
	SetEffectiveLimits((float)width, maxWidth, (float)fItemHeight, maxHeight);
	SetPreferredSize((float)width, (float)fItemHeight);
	ResizeTo((float)width, (float)fItemHeight, true);
}

// #pragma mark - Mouse

void UIButtonList::_Post(PMessage* message)
{
	UIWindow* window = Window();
	if (window != nullptr && message != nullptr)
		(void)window->PostMessageTo(message, UIElement::Target());
}

void UIButtonList::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	if (!fMouse)
		return;
	const PRect frame = Frame();
	const int32 dx = (int32)(point.x - frame.left);
	const int32 dy = (int32)(point.y - frame.top);
	const int32 count = CountItems();

	if (!fInsertionPoints) {
		// One item and its gap. At width 60 and gap 4 the pitch is 64: dx 130 gives k 2 and r 2, a
		// hit on item 2, while dx 126 gives k 1 and r 62, which lies in the gap.
		const int32 pitch = fItemWidth + fGap;
		if (pitch <= 0)
			return;
		const int32 k = dx / pitch;
		const int32 r = dx % pitch;
		ButtonCell* cell = (ButtonCell*)fItems.ItemAt(k);
		// A press left of the frame gives a negative remainder, although k may still come out as
		// 0; the sign test keeps it from hitting item 0.
		if (r < 0 || r >= fItemWidth || cell == nullptr)
			return;
		if (fSelectable) {
			// Selection is exclusive, and a press on the selected item leaves it selected but
			// still posts the press message.
			if (!cell->selected) {
				for (int32 i = 0; i < count; i++)
					((ButtonCell*)fItems.ItemAt(i))->selected = false;
				cell->selected = true;
				Invalidate(false);
			}
			if (fPressMessage != nullptr) {
				fPressMessage->ReplacePointer("dataptr", cell->data);
				fPressMessage->ReplaceString("label", cell->label != nullptr ? cell->label : "");
				fPressMessage->ReplaceBool("enabled", cell->enabled);
				_Post(fPressMessage);
			}
		} else if (k == fCurrent && !fInsertMode)
			fCurrent = -1;
		else {
			fCurrent = k;
			fInsertMode = false;
		}
		Invalidate(false);
		return;
	}

	// One period is insertion point, gap, item, gap. At width 60 and gap 4 that is 80: dx 170
	// gives k 2 and r 10, insertion point 2, and dx 100 gives k 1 and r 20, inside item 1, which
	// covers 16 to 75.
	const int32 pitch = kInsertionSize + fGap + fItemWidth + fGap;
	if (pitch <= 0)
		return;
	const int32 k = dx / pitch;
	const int32 r = dx % pitch;
	const int32 boxOffset = (fItemHeight - kInsertionSize) >> 1;
	if (r >= 0 && r < kInsertionSize) {
		// k may equal count here, for the point after the last item. The box is lower than the
		// row, so the height is tested too.
		if (dy >= boxOffset && dy < boxOffset + kInsertionSize && k <= count) {
			if (fInsertMode && fCurrent == k) {
				fCurrent = -1;
				fInsertMode = false;
			} else {
				fCurrent = k;
				fInsertMode = true;
			}
			Invalidate(false);
		}
	} else if (r >= kInsertionSize + fGap && r < kInsertionSize + fGap + fItemWidth && k < count) {
		// A second primary press takes the mark off. A secondary press must keep the item current,
		// because the menu below acts on fCurrent.
		if (k == fCurrent && !fInsertMode && !event.IsSecondary())
			fCurrent = -1;
		else {
			fCurrent = k;
			fInsertMode = false;
			const ButtonCell* cell = ItemAt(k);
			if (fPressMessage != nullptr) {
				fPressMessage->ReplacePointer("dataptr", cell->data);
				fPressMessage->ReplaceString("label", cell->label != nullptr ? cell->label : "");
				_Post(fPressMessage);
			}
		}
		Invalidate(false);
	}

	UIWindow* window = Window();
	// Reads the state the press has just left, so a press that armed an insertion point or cleared
	// the current item opens no menu. Lists without insertion points have returned before this.
	if (fCurrent < 0 || fInsertMode || !event.IsSecondary() || window == nullptr)
		return;
	PMenu menu;
	menu.AddItem(new PMenuItem("Remove Chord", kRemoveCurrentWhat));
	const PRect client = window->ScreenClientRect();
	// The press runs under the window's looper lock, so nothing deletes the list while its menu
	// is open.
	if (menu.Go(PPoint(point.x + client.left, point.y + client.top), window) != nullptr)
		RemoveCurrent();
}

void UIButtonList::MouseUp(const UIMouseEvent& /*event*/)
{
	// Posted for a release anywhere the element receives one, whether or not the press before it
	// hit an item.
	if (fMouse)
		_Post(fReleaseMessage);
}

void UIButtonList::MouseMoved(PPoint /*point*/, UITransit /*transit*/, PMessage* /*dragMessage*/)
{
}
