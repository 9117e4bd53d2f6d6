// The list: construction, rows and their tree, selection by the owner, settings, placement of
// the rows inside the view and drawing.
#include "UIList.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmapDraw.h"
#include "ui/core/UIWindow.h"

#include "UIListItem.h"
#include "UIStringItem.h"

// Keeps the rows in one ordered array and derives two smaller sets from it: the rows not hidden
// under a collapsed parent, each with its top in the content, and those of them that overlap the
// view, which alone join the element tree. Changes to rows, tree or spacing clear fPlacedValid, so
// that the next Relayout measures again before it calls _PlaceView; scrolling calls _PlaceView
// directly while the placement holds. With auto update off, unforced relayouts do nothing, and
// SetAutoUpdate(true) catches up. The constant here has every address bit set, which tells it from
// null, the parent of top rows.
UIListItem* const UIList::kAnyParent = reinterpret_cast<UIListItem*>(~(uintptr_t)0);

// The drop indices and the pending code start at -1, which means none. fPlacedValid starts false
// so that the first Relayout measures everything, and the size of the frame is kept because
// CalcSizeLimits(true) returns to it as the preferred size.
UIList::UIList(PRect frame, const char* name, uint32 listFlags, UIListCallback callback) :
	UIElement(frame, name, 0x48, 1, 4096, 1, 4096, 0, 0),
	fListFlags(listFlags),
	fAutoUpdate(true),
	fCallback(callback),
	fBackground(kColorList),
	fMarkerColor(0, 0, 0, 255),
	fInitialWidth(frame.Width()),
	fInitialHeight(frame.Height()),
	fContentIndent(12),
	fLevelIndent(12),
	fRowGap(2),
	fDropIndex(-1),
	fLastDropIndex(-1),
	fDropAfter(false),
	fDragPreviewHook(nullptr),
	fDragMessageHook(nullptr),
	fDropHook(nullptr),
	fMoveHook(nullptr),
	fPendingCode(-1),
	fPendingIndex(0),
	fOverlayHook(nullptr),
	fOverlayDismissHook(nullptr),
	fOverlay(nullptr),
	fOverlayRow(nullptr),
	fPlacedValid(false),
	fViewStamp(0),
	fPlacedWidth(0),
	fContentRows(0),
	fHandlerWindow(nullptr)
{
	// A drop target gets one more element flag, 0x2. This is decided once: SetListFlags later
	// changes fListFlags but not the element's flags.
	SetFlags((listFlags & UI_LIST_DROP_TARGET) != 0 ? 0xCA : 0xC8);
	SetLayoutMode(UI_LAYOUT_LIST);
	SetSpacing(fRowGap);
	SetContentRect(PRect(0, 0, 4096, 0), 1, 1);
	// Comes last, when the fields are set: from here on the drop dispatch can find the list.
	_RegisterLiveList(this);
}

UIList::~UIList()
{
	// Drop dispatch asks the live lists before it calls one, so the list leaves them before its
	// rows are torn down.
	_UnregisterLiveList(this);
	if (fOverlayDismissHook != nullptr && fOverlay != nullptr) {
		fOverlayDismissHook(this, fOverlay);
		fOverlay = nullptr;
	}
	// Rows outside the view are not in the element tree: they go here. Rows in the view go with
	// the element's children, except the records of content rows, which are never elements.
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		UIListItem* row = ItemAt(i);
		// The row's address leaves the live set before the row is deleted, so a drag that still
		// carries the pointer no longer matches it.
		_RowLeft(row);
		if (!row->fInView) {
			delete row->fContent;
			row->fContent = nullptr;
			delete row;
		} else if (row->fContent != nullptr) {
			row->fContent = nullptr;
			delete row;
		}
	}
}

// #pragma mark - rows

UIListItem* UIList::ItemAt(int32 index) const
{
	return static_cast<UIListItem*>(fRows.ItemAt(index));
}

int32 UIList::IndexOf(const UIListItem* row) const
{
	return row != nullptr ? fRows.IndexOf(const_cast<UIListItem*>(row)) : -1;
}

// Returns the row, or null for a null row. Without a parent, index is a position among all rows,
// and a negative or too large one appends; the row's fLevel and fParentItem are then left as they
// are. With a parent, index counts that parent's children.
UIListItem* UIList::AddItem(UIListItem* row, int32 index, UIListItem* parent)
{
	if (row == nullptr)
		return nullptr;
	const int32 count = fRows.CountItems();
	int32 at = count;
	if (parent != nullptr) {
		row->fLevel = parent->fLevel + 1;
		row->fParentItem = parent;
		parent->fChildCount++;
		// A list built in order, each row's subtree ending the list: the row goes last without
		// a search for its parent.
		bool last = false;
		if (index < 0 && count > 0) {
			int32 steps = 0;
			// Climbs from the last row through its parents. Meeting the parent on the way proves
			// that its subtree ends the list; the step limit stops the climb should the parents
			// form a cycle.
			for (UIListItem* up = ItemAt(count - 1); up != nullptr && steps <= count;
				 up = up->fParentItem, steps++) {
				if (up == parent) {
					last = true;
					break;
				}
			}
		}
		// A value of -1 leaves at equal to count. That covers the shortcut above and also a parent
		// that is not in this list.
		const int32 p = last ? -1 : IndexOf(parent);
		if (p >= 0) {
			int32 child = -1;
			if (index < 0) {
				for (int32 i = p; i < count; i++) {
					if (ItemAt(i)->fParentItem == parent)
						child = i;
				}
				// Appending goes behind the last child and its whole subtree. With P, A, A1, B,
				// B1, Q, where P and Q are top rows, child is B at 3; the loop passes B1 and stops
				// at Q, so the new row lands at 5.
				if (child >= 0) {
					at = child + 1;
					while (at < count && ItemAt(at)->fLevel >= ItemAt(child)->fLevel)
						at++;
				} else
					at = p + 1;
			} else {
				int32 seen = 0;
				for (int32 i = p; i < count; i++) {
					if (ItemAt(i)->fParentItem != parent)
						continue;
					child = i;
					if (seen++ == index)
						break;
				}
				// The row goes behind child number index and that child's subtree. With P, A, A1,
				// B, B1 and index 0, child is A at 1 and the row lands at 3, between A1 and B. An
				// index past the last child leaves child at the last one; a parent without
				// children gets the row directly below it.
				if (child >= 0) {
					at = child + 1;
					while (at < count && ItemAt(at)->fLevel > ItemAt(child)->fLevel)
						at++;
				} else
					at = p + 1;
			}
		}
	} else if (index >= 0 && index < count)
		at = index;
	if (at >= count)
		fRows.AddItem(row);
	else
		fRows.AddItemAt(row, at);
	// Set before the row joins the live set, because ListOfLiveRow asks any row found there for
	// its list.
	row->fList = this;
	_RowJoined(row);
	fPlacedValid = false;

	// The row joins the element tree when the placement puts it into the view.
	UIElement* shown = row->Shown();
	// The height must be settled now: Relayout measures only content rows and takes the frame
	// height of a plain row as it finds it.
	shown->CalcPreferredSize();
	float w, h;
	shown->GetPreferredSize(&w, &h);
	shown->ResizeTo(w, h, false);
	if (fAutoUpdate && Window() != nullptr)
		Relayout(false);
	return row;
}

// The new row record carries the content, and the list deletes both when the row is removed.
// TakeAllItems hands over both instead.
UIListItem* UIList::AddElement(UIElement* content, int32 index, UIListItem* parent)
{
	if (content == nullptr)
		return nullptr;
	return AddItem(new UIListItem(this, content), index, parent);
}

UIListItem* UIList::AddString(const char* text, int32 index, UIListItem* parent)
{
	return AddItem(new UIStringItem(text), index, parent);
}

// Undoes what _PlaceView did for one row, without deleting anything; the caller then deletes the
// row or passes it on.
void UIList::_TakeOutOfView(UIListItem* row)
{
	if (row->fInView) {
		auto it = std::find(fInView.begin(), fInView.end(), row);
		if (it != fInView.end())
			fInView.erase(it);
		row->fInView = false;
		(void)RemoveChild(row->Shown(), false);
	}
	// Draw reads the frame of fOverlayRow, so the pointer must not outlive the row. The overlay
	// itself stays up, and Draw treats the null as a row that moved.
	if (fOverlayRow == row)
		fOverlayRow = nullptr;
}

// Removes and deletes one row without a relayout, so that RemoveItem can relayout once after the
// whole subtree is gone.
void UIList::_RemoveOne(UIListItem* row, bool withChildren)
{
	const int32 index = IndexOf(row);
	if (index < 0)
		return;
	fRows.RemoveItemAt(index);
	_RowLeft(row);
	fPlacedValid = false;
	_TakeOutOfView(row);
	// Read before the row is deleted. The parent's count goes down only if the parent is still in
	// the list.
	UIListItem* parent = row->fParentItem;
	if (parent != nullptr && IndexOf(parent) >= 0)
		parent->fChildCount--;
	if (fDropIndex >= fRows.CountItems())
		fDropIndex = -1;
	if (fLastDropIndex >= fRows.CountItems())
		fLastDropIndex = -1;
	// Copied out because the row is deleted before its children are looked for; after that its
	// address serves only for comparison.
	const int32 hadChildren = row->fChildCount;
	delete row->fContent;
	row->fContent = nullptr;
	delete row;
	// Children of the removed row: removed with it, or made top rows that keep their level.
	// A row that never had children has none to look for.
	if (hadChildren == 0)
		return;
	for (int32 i = 0; i < fRows.CountItems();) {
		UIListItem* other = ItemAt(i);
		if (other->fParentItem != row) {
			i++;
			continue;
		}
		if (withChildren) {
			// The parent is already deleted, so the link is cleared before the recursive call
			// reads it.
			other->fParentItem = nullptr;
			_RemoveOne(other, true);
			// The recursive call may have removed several rows, so positions found earlier no
			// longer hold and the search starts over.
			i = 0;
		} else {
			other->fParentItem = nullptr;
			i++;
		}
	}
}

void UIList::RemoveItem(UIListItem* row, bool withChildren)
{
	if (row == nullptr || IndexOf(row) < 0)
		return;
	_RemoveOne(row, withChildren);
	if (fAutoUpdate)
		Relayout(false);
}

// Removes the first row that wraps this content. Its children stay in the list as top rows.
void UIList::RemoveItemByElement(UIElement* content)
{
	if (content == nullptr)
		return;
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		if (ItemAt(i)->fContent == content) {
			RemoveItem(ItemAt(i), false);
			return;
		}
	}
}

void UIList::RemoveAllItems()
{
	std::vector<UIListItem*> rows;
	_TakeAll(&rows);
	for (UIListItem* row : rows) {
		delete row->fContent;
		row->fContent = nullptr;
		delete row;
	}
	if (fAutoUpdate)
		Relayout(false);
}

// Appends to the vector, which must not be null, from the last row to the first: rows A, B, C
// arrive as C, B, A. A caller that wants the old order has to add them back in reverse.
void UIList::TakeAllItems(std::vector<UIListItem*>* rows)
{
	_TakeAll(rows);
	if (fAutoUpdate)
		Relayout(false);
}

// From the end, so that no removal shifts the rows behind it and no row is searched for; the
// list ends empty as if row 0 had been removed until none was left.
void UIList::_TakeAll(std::vector<UIListItem*>* rows)
{
	rows->reserve(rows->size() + (size_t)fRows.CountItems());
	for (int32 index = fRows.CountItems() - 1; index >= 0; index--) {
		UIListItem* row = ItemAt(index);
		fRows.RemoveItemAt(index);
		_RowLeft(row);
		_TakeOutOfView(row);
		row->fList = nullptr;
		row->fParentItem = nullptr;
		row->fLevel = 0;
		row->fChildCount = 0;
		// The selection is cleared directly, so the owner gets no report of deselected rows.
		row->fSelected = false;
		row->fInMouseDown = false;
		rows->push_back(row);
	}
	fPlacedValid = false;
	fDropIndex = -1;
	fLastDropIndex = -1;
}

// Only the order changes; parents and levels stay. AddItem and MoveItems take the deeper rows that
// follow a row as its subtree, so the comparison has to keep children behind their parent.
void UIList::SortItems(int (*compare)(const void*, const void*))
{
	fRows.SortItems(compare);
	fPlacedValid = false;
	Relayout(false);
}

// #pragma mark - tree

void UIList::ExpandItemAt(int32 index)
{
	if (UIListItem* row = ItemAt(index))
		SetItemExpanded(row, true);
}

void UIList::CollapseItemAt(int32 index)
{
	if (UIListItem* row = ItemAt(index))
		SetItemExpanded(row, false);
}

void UIList::SetItemExpanded(UIListItem* row, bool expanded)
{
	if (row == nullptr)
		return;
	row->fExpanded = expanded;
	// Visibility has to be settled first, since Relayout skips rows whose fVisible is false.
	UpdateVisibility(row);
	Relayout(false);
	_Report(UI_LIST_EXPANSION, IndexOf(row));
}

void UIList::ExpandAll()
{
	for (int32 i = 0; i < fRows.CountItems(); i++)
		ItemAt(i)->fExpanded = true;
	UpdateVisibility(nullptr);
	Relayout(false);
	_Report(UI_LIST_EXPANSION, 0);
}

void UIList::CollapseAll()
{
	for (int32 i = 0; i < fRows.CountItems(); i++)
		ItemAt(i)->fExpanded = false;
	UpdateVisibility(nullptr);
	Relayout(false);
}

// Recomputes every row whatever the argument. A row is visible when all its ancestors are
// expanded, and its own state does not count: with A expanded, B collapsed below A and C below B,
// A and B show and C is hidden.
void UIList::UpdateVisibility(UIListItem*)
{
	const int32 count = fRows.CountItems();
	for (int32 i = 0; i < count; i++) {
		UIListItem* row = ItemAt(i);
		bool visible = true;
		// The walk ends at a top row; a cycle of parents (never made by the list) ends after
		// as many steps as there are rows.
		int32 steps = 0;
		for (UIListItem* up = row->fParentItem; up != nullptr && steps <= count;
			 up = up->fParentItem, steps++) {
			if (!up->fExpanded) {
				visible = false;
				break;
			}
		}
		row->fVisible = visible;
	}
	fPlacedValid = false;
}

// Lets an owner switch updates off, change many rows and pay for a single placement at the end.
void UIList::SetAutoUpdate(bool on)
{
	fAutoUpdate = on;
	if (on) {
		// Also clears fPlacedValid, so the relayout below measures everything instead of taking
		// its shortcut.
		UpdateVisibility(nullptr);
		if (Window() != nullptr)
			Relayout(false);
	}
}

// #pragma mark - selection by the owner

void UIList::_Report(int32 code, int32 index)
{
	if (fCallback != nullptr)
		fCallback(this, code, index);
}

void UIList::SelectItemAt(int32 index)
{
	if (UIListItem* row = ItemAt(index))
		row->Select();
}

void UIList::DeselectItemAt(int32 index)
{
	if (UIListItem* row = ItemAt(index))
		row->Deselect();
}

void UIList::SelectAll()
{
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		UIListItem* row = ItemAt(i);
		// The owner hears of a row before it is selected, and only if it was not selected already.
		if (fCallback != nullptr && !row->fSelected)
			fCallback(this, UI_LIST_SELECTED, i);
		row->Select();
	}
}

// Reports each row after it has been deselected. An index of -1 spares none, which is how
// MouseDown uses it.
void UIList::DeselectAllExcept(int32 index)
{
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		UIListItem* row = ItemAt(i);
		if (!row->fSelected || i == index)
			continue;
		row->Deselect();
		_Report(UI_LIST_DESELECTED, i);
	}
}

// Unlike DeselectAllExcept, this tells the owner nothing.
void UIList::DeselectAll()
{
	for (int32 i = 0; i < fRows.CountItems(); i++)
		ItemAt(i)->Deselect();
}

int32 UIList::CurrentSelection(int32 n) const
{
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		// n counts down only on selected rows, because the second test runs only when the first
		// holds. With rows 2 and 5 selected, n = 0 gives 2, n = 1 gives 5 and n = 2 gives -1.
		if (ItemAt(i)->fSelected && n-- == 0)
			return i;
	}
	return -1;
}

void UIList::ReportItemClicked(UIListItem* row)
{
	_Report(UI_LIST_ACTIVATED, IndexOf(row));
}

// #pragma mark - settings

void UIList::GetCallback(UIListCallback* callback) const
{
	if (callback != nullptr)
		*callback = fCallback;
}

void UIList::GetDragPreviewHook(UIListDragPreviewHook* hook) const
{
	if (hook != nullptr)
		*hook = fDragPreviewHook;
}

void UIList::GetDragMessageHook(UIListDragMessageHook* hook) const
{
	if (hook != nullptr)
		*hook = fDragMessageHook;
}

void UIList::GetDropHook(UIListDropHook* hook) const
{
	if (hook != nullptr)
		*hook = fDropHook;
}

void UIList::GetMoveHook(UIListMoveHook* hook) const
{
	if (hook != nullptr)
		*hook = fMoveHook;
}

void UIList::SetItemHooks(UIListOverlayHook overlay, UIListOverlayDismissHook dismiss)
{
	fOverlayHook = overlay;
	fOverlayDismissHook = dismiss;
}

// A negative argument keeps the current value, so one distance can be changed alone.
void UIList::SetRowSpacing(float contentIndent, float levelIndent, float rowGap)
{
	if (contentIndent >= 0)
		fContentIndent = contentIndent;
	if (levelIndent >= 0)
		fLevelIndent = levelIndent;
	if (rowGap >= 0) {
		fRowGap = rowGap;
		SetSpacing(rowGap);
	}
	fPlacedValid = false;
	Relayout(false);
}

void UIList::GetSpacing(float* contentIndent, float* levelIndent, float* rowGap) const
{
	if (contentIndent != nullptr)
		*contentIndent = fContentIndent;
	if (levelIndent != nullptr)
		*levelIndent = fLevelIndent;
	if (rowGap != nullptr)
		*rowGap = fRowGap;
}

// #pragma mark - placement

float UIList::_Shift() const
{
	// Rounds to a whole offset so that rows do not sit at fractions; an exact half goes down: 10.5
	// gives 10 and 10.6 gives 11.
	return std::floor(ScrollOffset().y + 0.499f);
}

float UIList::_ShiftX() const
{
	return std::floor(ScrollOffset().x + 0.499f);
}

// force overrides both a switched-off auto update and a placement that is still valid.
void UIList::Relayout(bool force)
{
	if (!force && !fAutoUpdate)
		return;
	UIWindow* window = Window();
	// Remembers whether the lock was really taken, since every way out below may unlock only in
	// that case.
	const bool locked = window != nullptr && window->LockHierarchy();
	const float width = Frame().Width();
	// A single content row rules out the shortcut, so its size is taken anew at each relayout.
	// fContentRows still holds the count from the last full pass here.
	if (!force && fPlacedValid && width == fPlacedWidth && fContentRows == 0) {
		// Rows, tree and spacing as at the last placement: only the view is placed again.
		_PlaceView();
		Invalidate(false);
		if (locked)
			window->UnlockHierarchy();
		return;
	}

	// Every tree-visible row gets its top in the content; only content rows are measured and
	// laid out here, plain rows keep their height.
	fPlaced.clear();
	fPlaced.reserve((size_t)fRows.CountItems());
	fContentRows = 0;
	float y = 0;
	const int32 count = fRows.CountItems();
	for (int32 i = 0; i < count; i++) {
		UIListItem* row = ItemAt(i);
		if (!row->fVisible)
			continue;
		UIElement* shown = row->Shown();
		if (row->fContent != nullptr) {
			fContentRows++;
			shown->CalcSizeLimits(true);
			float w, h;
			shown->GetPreferredSize(&w, &h);
			if (w > width)
				w = width;
			shown->Layout(w, h, true);
			shown->ResizeTo(w, h, true);
		}
		row->fContentTop = y;
		fPlaced.push_back(row);
		y += shown->Frame().Height() + fRowGap;
	}
	// Takes back the gap added after the last row. Three rows of height 20 with a gap of 2 get
	// tops 0, 22 and 44; y reaches 66 and the content is 64 high.
	y -= fRowGap;
	SetContentRect(PRect(0, 0, width, y), 1, 1);
	fPlacedValid = true;
	fPlacedWidth = width;
	_PlaceView();
	Invalidate(false);
	if (locked)
		window->UnlockHierarchy();
	// Catches a list that now sits in a window other than the one it last registered its drop
	// handler with.
	if (window != nullptr && window != fHandlerWindow)
		_InstallDropHandler();
}

void UIList::_PlaceView()
{
	// The rows inside the view join the element tree and are placed; those that left it leave
	// the tree, so neither drawing nor hit tests visit rows that cannot be seen.
	const PRect F = Frame();
	const float width = F.Width();
	const float shift = _Shift();
	const float shiftX = _ShiftX();
	const float viewTop = shift, viewBottom = shift + F.Height();
	// A binary search, which relies on fPlaced being in order of rising tops and on heights
	// unchanged since Relayout; otherwise InvalidatePlacement has to come first. With rows of 20,
	// a gap of 2, an offset of 44 and a view 50 high, rows 0 and 1 end at or above 44, so row 2 is
	// first; tops 44, 66 and 88 lie above 94, so rows 2 to 4 are shown.
	auto first =
		std::partition_point(fPlaced.begin(), fPlaced.end(), [this, viewTop](UIListItem* row) {
			return row->fContentTop + row->Shown()->Frame().Height() + fRowGap <= viewTop;
		});
	// A new number for each pass marks the rows that belong to the view now, so rows that left are
	// found without searching the new view for each.
	const uint32 stamp = ++fViewStamp;
	std::vector<UIListItem*> view;
	for (auto it = first; it != fPlaced.end() && (*it)->fContentTop < viewBottom; ++it) {
		(*it)->fViewStamp = stamp;
		view.push_back(*it);
	}
	for (UIListItem* row : fInView) {
		if (row->fViewStamp != stamp) {
			row->fInView = false;
			(void)RemoveChild(row->Shown(), false);
		}
	}
	for (UIListItem* row : view) {
		UIElement* shown = row->Shown();
		const float top = F.top + row->fContentTop - shift;
		const float height = shown->Frame().Height();
		if (!row->fInView) {
			(void)AddChild(shown, -1, false);
			row->fInView = true;
		}
		if (row->fContent == nullptr) {
			shown->MoveTo(PPoint(F.left - shiftX, top), false);
			shown->ResizeTo(width, height, true);
		} else {
			// Content rows keep their own width and are moved right by their level: with both
			// indents at 12, level 0 starts at 12 and level 2 at 36. Plain rows start at the left
			// edge and span the list.
			shown->MoveTo(PPoint(F.left - shiftX + fContentIndent
								  + fLevelIndent * (float)row->fLevel,
							  top),
				false);
			shown->ResizeTo(shown->Frame().Width(), height, true);
		}
	}
	// Replaced only at the end, because the loop above still needs the old view to find the rows
	// that left.
	fInView.swap(view);
}

// The passed size is ignored: Relayout reads the list's own frame, which must have its new size by
// now.
void UIList::Layout(float, float, bool invalidate)
{
	if (LayoutMode() != UI_LAYOUT_LIST)
		return;
	Relayout(false);
	if (invalidate)
		Invalidate(false);
}

void UIList::CalcSizeLimits(bool recursive)
{
	// With updates off, the children are left alone. A non-recursive call takes the current frame
	// as the preferred size, a recursive one keeps the former value.
	if (!fAutoUpdate) {
		if (!recursive)
			SetPreferredSize(Frame().Width(), Frame().Height());
		return;
	}
	for (int32 i = 0; i < CountChildren(); i++) {
		UIElement* child = ChildAt(i);
		if (child->LayoutMode() == 0) {
			if (recursive)
				child->CalcPreferredSize();
			else
				child->SetPreferredSize(child->Frame().Width(), child->Frame().Height());
		} else
			child->CalcSizeLimits(recursive);
		float minW, maxW, minH, maxH, pw, ph;
		child->GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
		child->GetPreferredSize(&pw, &ph);
		child->ClampToDeclaredSizing(&minW, &maxW, &minH, &maxH, &pw, &ph);
		child->SetEffectiveSizing(minW, maxW, minH, maxH);
		child->SetPreferredSize(pw, ph);
	}
	// The rows do not determine the list's preferred size, as the content scrolls. It comes from
	// the construction size or the current frame and is then held within the limits.
	float pw = recursive ? fInitialWidth : Frame().Width();
	float ph = recursive ? fInitialHeight : Frame().Height();
	float minW, maxW, minH, maxH, dMinW, dMaxW, dMinH, dMaxH;
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	GetDeclaredSizing(&dMinW, &dMaxW, &dMinH, &dMaxH);
	minW = std::min(std::max(minW, dMinW), dMaxW);
	minH = std::min(std::max(minH, dMinH), dMaxH);
	maxW = std::min(maxW, dMaxW);
	maxH = std::min(maxH, dMaxH);
	SetEffectiveSizing(minW, maxW, minH, maxH);
	SetPreferredSize(std::min(std::max(pw, minW), maxW), std::min(std::max(ph, minH), maxH));
}

// The offset is stored even with auto update off; the rows then stay where they are until a later
// relayout. With a valid placement, content rows are not measured again, unlike in Relayout.
void UIList::ScrollTo(PPoint offset)
{
	UIElement::ScrollTo(offset);
	if (!fAutoUpdate)
		return;
	if (!fPlacedValid) {
		Relayout(false);
		return;
	}
	// Nothing changed but the offset: only the rows of the view move.
	UIWindow* window = Window();
	const bool locked = window != nullptr && window->LockHierarchy();
	_PlaceView();
	Invalidate(false);
	if (locked)
		window->UnlockHierarchy();
}

void UIList::ScrollToItem(UIListItem* row)
{
	const int32 index = IndexOf(row);
	if (index < 0)
		return;
	PRect r = RowFrame(index);
	if (!r.IsValid())
		return;
	PPoint offset = ScrollOffset();
	// RowFrame already includes the current scroll, so the difference is added to the offset and
	// puts the row's top at mid-view. With the list at 100, 200 high, offset 50 and a row at 400
	// in the content, r.top is 450 and the new offset 50 + 450 - 100 - 100 = 300.
	offset.y += r.top - Frame().top - Frame().Height() * 0.5f;
	ScrollTo(offset);
	if (ScrollBar(false) != nullptr)
		ScrollBar(false)->Invalidate(false);
	if (ScrollBar(true) != nullptr)
		ScrollBar(true)->Invalidate(false);
	Invalidate(false);
}

PRect UIList::RowFrame(int32 index) const
{
	UIListItem* row = ItemAt(index);
	if (row == nullptr || !row->fVisible)
		return PRect();
	UIListItem* self = row;
	UIElement* shown = self->Shown();
	// A row in the view has its true frame in its element. Without a valid placement fContentTop
	// may be out of date, so the element's frame is used then too; otherwise the position is
	// computed as _PlaceView would set it.
	if (!fPlacedValid || row->fInView)
		return shown->Frame();
	const PRect F = Frame();
	const float top = F.top + row->fContentTop - _Shift();
	float left = F.left - _ShiftX();
	float width = F.Width();
	if (row->fContent != nullptr) {
		left += fContentIndent + fLevelIndent * (float)row->fLevel;
		width = shown->Frame().Width();
	}
	return PRect(left, top, left + width, top + shown->Frame().Height());
}

void UIList::MouseWheel(const UIMouseEvent& event, float delta)
{
	if (UIElement* bar = ScrollBar(true))
		bar->MouseWheel(event, delta);
	else if (UIElement* horizontal = ScrollBar(false))
		horizontal->MouseWheel(event, delta);
}

// #pragma mark - drawing

void UIList::Draw(PBitmap* bitmap)
{
	UIWindow* window = Window();
	// An overlay belongs to one position of its row. For a list inside a layer, it is dismissed
	// once the layer is less than 0.7 opaque, the list has scrolled or the row has moved since
	// _RefreshOverlay noted both; a list under the root element skips these tests.
	if (fOverlay != nullptr && window != nullptr) {
		UIElement* top = this;
		while (top->Parent() != nullptr)
			top = top->Parent();
		if (top != window->RootElement()) {
			if (UILayer* layer = window->FindLayer(top)) {
				float alpha = 1;
				(void)window->GetLayerInfo(layer, nullptr, &alpha, nullptr, nullptr);
				bool rowMoved = fOverlayRow == nullptr
					|| fOverlayRow->Shown()->Frame().LeftTop() != fOverlayRowPosition;
				if (alpha < 0.7f || ScrollOffset() != fOverlayScrollOffset || rowMoved)
					_DismissOverlay();
			}
		}
	}
	const uint32 colour = window != nullptr ? window->ResolveColor(fBackground, 0) : fBackground;
	FillRect(bitmap, Frame(), 0, colour);
	// An index of -1 means that no marker is shown. In an empty list a drag sets index 0, which
	// has no valid row frame, so the marker is drawn along the top edge.
	if (fDropIndex >= 0) {
		const PRect L = Frame();
		const PRect R = RowFrame(fDropIndex);
		PRect marker;
		if (fDropAfter && R.IsValid())
			marker = PRect(L.left, R.bottom, L.right, R.bottom + fRowGap);
		else if (R.IsValid())
			marker = PRect(L.left, R.top - fRowGap, L.right, R.top);
		else
			marker = PRect(L.left, L.top, L.right, L.top + fRowGap);
		FillRect(bitmap, marker, 1, fMarkerColor.ToARGB());
	}
}
