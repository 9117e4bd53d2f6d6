// The list's clicks and drops: the selection rules of a click on a row, range selection, the
// overlay beside the selected row, background presses, the drop marker that follows a drag of
// rows, drops and moving rows. Drops reach lists through one handler per window that passes
// them to the live lists attached to that window.
#include "UIList.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIWindow.h"

#include "UIListItem.h"

namespace {

std::recursive_mutex sLiveLock;
std::vector<UIList*> sLiveLists;
// Every row that some live list holds, so that a pointer from a drag is checked at once.
std::unordered_set<const void*> sLiveRows;

bool IsLive(const UIList* list)
{
	return std::find(sLiveLists.begin(), sLiveLists.end(), list) != sLiveLists.end();
}

}  // namespace

void UIList::_RegisterLiveList(UIList* list)
{
	std::lock_guard<std::recursive_mutex> lock(sLiveLock);
	sLiveLists.push_back(list);
}

void UIList::_UnregisterLiveList(UIList* list)
{
	std::lock_guard<std::recursive_mutex> lock(sLiveLock);
	sLiveLists.erase(std::remove(sLiveLists.begin(), sLiveLists.end(), list), sLiveLists.end());
}

UIList* UIList::ListOfLiveRow(const void* row)
{
	if (row == nullptr)
		return nullptr;
	std::lock_guard<std::recursive_mutex> lock(sLiveLock);
	if (sLiveRows.count(row) == 0)
		return nullptr;
	return static_cast<const UIListItem*>(row)->List();
}

void UIList::_RowJoined(const UIListItem* row)
{
	std::lock_guard<std::recursive_mutex> lock(sLiveLock);
	sLiveRows.insert(row);
}

void UIList::_RowLeft(const UIListItem* row)
{
	std::lock_guard<std::recursive_mutex> lock(sLiveLock);
	sLiveRows.erase(row);
}

// #pragma mark - clicks

void UIList::_Announce(int32 code, int32 index, bool report)
{
	if (report)
		_Report(code, index);
	else {
		fPendingCode = code;
		fPendingIndex = index;
	}
}

void UIList::_DismissOverlay()
{
	if (fOverlayDismissHook != nullptr && fOverlay != nullptr) {
		fOverlayDismissHook(this, fOverlay);
		fOverlay = nullptr;
	}
}

void UIList::_RefreshOverlay(UIListItem* row)
{
	_DismissOverlay();
	if (fOverlayHook == nullptr)
		return;
	if (row->fSelectionMode == 0 && Window() != nullptr) {
		UIElement* top = this;
		while (top->Parent() != nullptr)
			top = top->Parent();
		if (UILayer* layer = Window()->FindLayer(top)) {
			float alpha = 1;
			(void)Window()->GetLayerInfo(layer, nullptr, &alpha, nullptr, nullptr);
			if (alpha < 0.1f)
				return;
		}
	}
	fOverlay = fOverlayHook(this, row);
	fOverlayRow = row;
	fOverlayRowPosition = row->Shown()->Frame().LeftTop();
	fOverlayScrollOffset = ScrollOffset();
}

void UIList::HandleItemMouseDown(UIListItem* row, bool toggle, bool report)
{
	const int32 index = IndexOf(row);
	if (index < 0)
		return;
	if (!report) {
		fPendingCode = -1;
		fPendingIndex = 0;
	}
	if (!row->fSelected) {
		const int32 mode = row->fSelectionMode;
		if (mode < 0 || mode > 7)
			return;
		// Which rows the click deselects, and whether it tells the owner about them.
		bool all = false, siblings = false, tell = true;
		switch (mode) {
			case 0:
				all = !toggle || (fListFlags & UI_LIST_SINGLE_SELECTION) != 0;
				tell = (fListFlags & UI_LIST_REPORT_DESELECTED) != 0;
				break;
			case 1:
			case 2:
				all = true;
				break;
			case 4:
				siblings = !toggle;
				break;
			case 5:
			case 6:
				siblings = true;
				break;
			default:
				break;
		}
		if (all || siblings) {
			for (int32 i = 0; i < fRows.CountItems(); i++) {
				UIListItem* other = ItemAt(i);
				if (other == row || !other->fSelected)
					continue;
				if (siblings && other->fParentItem != row->fParentItem)
					continue;
				if (tell)
					_Report(UI_LIST_DESELECTED, i);
				other->Deselect();
			}
		}
		row->Select();
		_RefreshOverlay(row);
		_Announce(UI_LIST_SELECTED, index, report);
		return;
	}
	if (!toggle) {
		DeselectAllExcept(index);
		_RefreshOverlay(row);
		_Announce(UI_LIST_RECLICKED, index, report);
		return;
	}
	row->Deselect();
	_DismissOverlay();
	_Announce(UI_LIST_DESELECTED, index, report);
}

void UIList::SelectRangeTo(UIListItem* row, bool report)
{
	const int32 a = IndexOf(row);
	if (a < 0)
		return;
	int32 nearest = -1;
	int32 best = 1000000;
	for (int32 n = 0;; n++) {
		const int32 selected = CurrentSelection(n);
		if (selected < 0)
			break;
		const int32 distance = std::abs(selected - a);
		if (distance < best) {
			best = distance;
			nearest = selected;
		}
	}
	if (nearest < 0)
		return;
	for (int32 i = std::min(a, nearest); i <= std::max(a, nearest); i++) {
		UIListItem* other = ItemAt(i);
		if (other != nullptr && !other->fSelected)
			HandleItemMouseDown(other, true, report);
	}
}

void UIList::DeliverPendingNotice()
{
	if (fCallback != nullptr && fPendingCode >= 0)
		fCallback(this, fPendingCode, fPendingIndex);
}

void UIList::MouseDown(const UIMouseEvent&)
{
	if ((fListFlags & UI_LIST_BACKGROUND_DESELECTS) != 0)
		DeselectAllExcept(-1);
	_DismissOverlay();
	if ((fListFlags & UI_LIST_REPORT_BACKGROUND) != 0)
		_Report(UI_LIST_BACKGROUND_CLICK, 0);
}

void UIList::Notice(uint32 code)
{
	if (code == UI_NOTICE_HIDE || code == UI_NOTICE_REMOVED)
		_DismissOverlay();
}

// #pragma mark - the drop marker

int32 UIList::ItemAtPoint(PPoint point, UIListItem* parent) const
{
	if (!Frame().Contains(point))
		return -1;
	if (parent == kAnyParent) {
		// Only rows shown in the view can lie under a point inside the list.
		int32 found = -1;
		for (UIListItem* row : fInView) {
			if (row->Shown()->Frame().Contains(point)) {
				const int32 index = IndexOf(row);
				if (found < 0 || index < found)
					found = index;
			}
		}
		return found;
	}
	int32 best = -1;
	float bestDistance = 1000000;
	for (int32 i = 0; i < fRows.CountItems(); i++) {
		UIListItem* row = ItemAt(i);
		if (row->fParentItem != parent || !row->fVisible)
			continue;
		const PRect r = RowFrame(i);
		if (r.Contains(point))
			return i;
		if (row->fContent != nullptr)
			continue;
		const float distance = point.y < r.top ? r.top - point.y : point.y - r.bottom;
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return best;
}

PRect UIList::_MarkerRect(int32 index, bool after) const
{
	const PRect L = Frame();
	const PRect R = RowFrame(index);
	const float g = fRowGap;
	if (!R.IsValid())
		return PRect(L.left, L.top, L.right, L.top + g);
	if (after)
		return PRect(L.left, R.bottom, L.right, R.bottom + g);
	if (index == 0)
		return PRect(L.left, R.top, L.right, R.top + g);
	return PRect(L.left, R.top - g, L.right, R.top);
}

void UIList::_InvalidateMarker()
{
	if (fDropIndex >= 0)
		InvalidateRect(_MarkerRect(fDropIndex, fDropAfter), UIInvalidate::kDeferred);
}

void UIList::MouseMoved(PPoint point, UITransit transit, PMessage* drag)
{
	// The window thread moves the marker as the pointer goes; a drop moves it too, and the
	// rows, from the window's looper under the hierarchy lock.
	UIHierarchyLocker locker(Window());
	const bool inside = transit == UITransit::kInside || transit == UITransit::kEntered;
	if (fDropIndex >= 0 && (drag == nullptr || !inside)) {
		_InvalidateMarker();
		fDropIndex = -1;
	}
	const bool files =
		(fListFlags & UI_LIST_ACCEPT_FILES) != 0 && (fListFlags & UI_LIST_DROP_TARGET) != 0;
	if (drag != nullptr && inside && (fListFlags & UI_LIST_DROP_TARGET) != 0
		&& (drag->what == kListDragWhat || (drag->what == kDropFilesWhat && files))) {
		UIListItem* restriction = kAnyParent;
		void* under = nullptr;
		if (drag->FindPointer("under_parent", &under) == P_OK)
			restriction = static_cast<UIListItem*>(under);
		int32 r = ItemAtPoint(point, restriction);
		if (r < 0)
			r = ItemAtPoint(PPoint(point.x, point.y + 4), kAnyParent);
		if (r < 0)
			r = ItemAtPoint(PPoint(point.x, point.y - 4), kAnyParent);
		if (r < 0)
			r = fRows.CountItems() - 1;
		int32 index = 0;
		bool after = false;
		if (r >= 0) {
			const PRect frame = RowFrame(r);
			index = r;
			after = !(frame.IsValid() && point.y < frame.top + 0.5f * frame.Height());
		}
		if (index != fDropIndex || after != fDropAfter) {
			_InvalidateMarker();
			fDropIndex = index;
			fDropAfter = after;
			_InvalidateMarker();
		}
	}
	if (fDropIndex >= 0)
		fLastDropIndex = fDropIndex;
}

// #pragma mark - drops

void UIList::AttachedToWindow()
{
	// The element core links the window before the parent, so the window alone decides here.
	if (Window() != nullptr)
		_InstallDropHandler();
}

void UIList::_InstallDropHandler()
{
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	// One handler per window, shared by its lists; it asks only the live, attached ones.
	(void)window->AddHandler(P_ANY_WHAT, _DispatchDrop, window);
	fHandlerWindow = window;
}

bool UIList::_IsAttachedTo(const UIWindow* window) const
{
	if (Window() != window)
		return false;
	const UIElement* top = this;
	while (top->Parent() != nullptr)
		top = top->Parent();
	return top == window->RootElement() || window->IsInLayer(top);
}

bool UIList::_DispatchDrop(void* cookie, PMessage* message)
{
	if (message == nullptr || (message->what != kListDragWhat && message->what != kDropFilesWhat))
		return false;
	UIWindow* window = static_cast<UIWindow*>(cookie);
	std::vector<UIList*> lists;
	{
		std::lock_guard<std::recursive_mutex> lock(sLiveLock);
		lists = sLiveLists;
	}
	for (UIList* list : lists) {
		std::unique_lock<std::recursive_mutex> lock(sLiveLock);
		if (!IsLive(list) || !list->_IsAttachedTo(window))
			continue;
		lock.unlock();
		if (list->_HandleDrop(message))
			return true;
	}
	return false;
}

bool UIList::HandleDrop(void* cookie, PMessage* message)
{
	UIList* list = static_cast<UIList*>(cookie);
	if (list == nullptr || message == nullptr)
		return false;
	{
		std::lock_guard<std::recursive_mutex> lock(sLiveLock);
		if (!IsLive(list))
			return false;
	}
	return list->_HandleDrop(message);
}

bool UIList::_HandleDrop(PMessage* message)
{
	const bool files =
		(fListFlags & UI_LIST_ACCEPT_FILES) != 0 && (fListFlags & UI_LIST_DROP_TARGET) != 0;
	if (message->what != kListDragWhat && !(message->what == kDropFilesWhat && files))
		return false;
	PPoint point;
	if (message->FindPoint("drop_point", &point) != P_OK)
		return false;
	if (!Frame().Contains(point))
		return false;
	PList rows;
	void* pointer = nullptr;
	UIList* source = nullptr;
	bool stale = false;
	for (int32 i = 0; message->FindPointer("itemptr", &pointer, i) == P_OK; i++) {
		// Every pointer must name a live row; one that does not ends the drop here.
		UIList* owner = ListOfLiveRow(pointer);
		if (owner == nullptr || (source != nullptr && owner != source)) {
			stale = true;
			break;
		}
		source = owner;
		rows.AddItem(pointer);
	}
	if (message->what == kListDragWhat) {
		int64 team = 0;
		if (message->FindInt64("source_team", &team) != P_OK || team != (int64)getpid())
			stale = true;
	}
	{
		// The window thread draws the marker and the rows meanwhile; the owner's hook below
		// runs without the lock.
		UIHierarchyLocker locker(Window());
		if (stale) {
			_InvalidateMarker();
			fDropIndex = -1;
			return true;
		}
		if (rows.CountItems() == 0 && message->what != kDropFilesWhat)
			return false;
		// The marker as it stands at the drop point itself, so that a drag whose moves never
		// reached the list still lands where it was let go.
		MouseMoved(point, UITransit::kInside, message);
		if (message->what == kListDragWhat && source == this) {
			if (fLastDropIndex >= 0) {
				int32 target = fDropAfter ? fLastDropIndex + 1 : fLastDropIndex;
				if (target >= fRows.CountItems())
					target = -1;
				(void)MoveItems(&rows, target, true);
			}
			_InvalidateMarker();
			fDropIndex = -1;
			return true;
		}
		if (fDropIndex == -1)
			fDropIndex = fLastDropIndex;
	}
	if (fDropHook != nullptr)
		fDropHook(this, point, &rows, message);
	{
		UIHierarchyLocker locker(Window());
		fDropIndex = -1;
	}
	Invalidate(false);
	return true;
}

// #pragma mark - moving rows

void UIList::_MoveRow(int32 from, int32 to)
{
	void* row = fRows.RemoveItemAt(from);
	if (to < 0 || to >= fRows.CountItems())
		fRows.AddItem(row);
	else
		fRows.AddItemAt(row, to);
}

int32 UIList::MoveItems(PList* rows, int32 target, bool withChildren)
{
	// The window thread may be drawing the rows meanwhile.
	UIHierarchyLocker locker(Window());
	for (int32 r = 0; rows != nullptr && r < rows->CountItems(); r++) {
		UIListItem* row = static_cast<UIListItem*>(rows->ItemAt(r));
		const int32 f = IndexOf(row);
		if (f < 0)
			continue;
		int32 n = 1;
		if (withChildren) {
			while (f + n < fRows.CountItems() && ItemAt(f + n)->fLevel > row->fLevel)
				n++;
		}
		if (target >= f && target < f + n) {
			target += n;
			continue;
		}
		if (target < 0) {
			for (int32 k = 0; k < n; k++) {
				if (fMoveHook != nullptr)
					fMoveHook(this, ItemAt(f), -1);
				_MoveRow(f, -1);
			}
		} else if (target < f) {
			for (int32 k = f; k < f + n; k++) {
				if (fMoveHook != nullptr)
					fMoveHook(this, ItemAt(k), k + target - f);
				_MoveRow(k, k + target - f);
			}
			target += n;
		} else {
			for (int32 k = 0; k < n; k++) {
				if (fMoveHook != nullptr)
					fMoveHook(this, ItemAt(f), target);
				_MoveRow(f, target - 1);
			}
		}
	}
	fPlacedValid = false;
	Relayout(false);
	return 0;
}

int32 UIList::MoveItem(UIListItem* row, int32 target, bool withChildren)
{
	const int32 f = IndexOf(row);
	if (f < 0 || target == f)
		return 0;
	int32 n = 1;
	if (withChildren) {
		while (f + n < fRows.CountItems() && ItemAt(f + n)->fLevel > row->fLevel)
			n++;
	}
	if (target > f && target < f + n)
		return -1;
	UIListMoveHook hook = fMoveHook;
	fMoveHook = nullptr;
	PList one;
	one.AddItem(row);
	(void)MoveItems(&one, target, withChildren);
	fMoveHook = hook;
	return 0;
}
