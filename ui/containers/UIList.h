// The list: a column of rows (UIListItem or elements wrapped in one) with selection, a tree of
// rows under parent rows, reordering by dragging and one callback to the owner. It places its
// rows itself and shows only the rows inside its view, so very long lists stay fast.
#pragma once

#include <vector>

#include "framework/PColor.h"
#include "framework/PList.h"
#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

class PMessage;
class UIList;
class UIListItem;

constexpr int32 UI_LAYOUT_LIST = 100;

// List flags.
enum : uint32 {
	UI_LIST_SINGLE_SELECTION = 0x1,
	UI_LIST_BACKGROUND_DESELECTS = 0x2,
	UI_LIST_DRAG_ROWS = 0x4,
	UI_LIST_DROP_TARGET = 0x8,
	UI_LIST_REORDER = 0x10,
	UI_LIST_DRAG_SELECTION = 0x20,
	UI_LIST_ACCEPT_FILES = 0x40,
	UI_LIST_REPORT_DESELECTED = 0x80,
	UI_LIST_REPORT_BACKGROUND = 0x100,
	UI_LIST_SECONDARY_SELECTS = 0x200,
};

// Callback codes.
enum : int32 {
	UI_LIST_ACTIVATED = 1,
	UI_LIST_SELECTED = 2,
	UI_LIST_DESELECTED = 3,
	UI_LIST_SECONDARY_CLICK = 4,
	UI_LIST_RECLICKED = 5,
	UI_LIST_EXPANSION = 6,
	UI_LIST_BACKGROUND_CLICK = 7,
};

// The drag message of rows.
constexpr uint32 kListDragWhat = FourCC('U', 'I', 'l', 'i');

typedef void (*UIListCallback)(UIList* list, int32 code, int32 index);
typedef void (*UIListDragPreviewHook)(UIList* list, UIListItem* row, PBitmap* image,
	bool* ownsPixels, PPoint* hotSpot, PPoint point);
typedef void (*UIListDragMessageHook)(UIList* list, UIListItem* row, PMessage* message);
typedef void (*UIListDropHook)(UIList* list, PPoint dropPoint, PList* rows, PMessage* message);
typedef void (*UIListMoveHook)(UIList* list, UIListItem* row, int32 destination);
typedef void* (*UIListOverlayHook)(UIList* list, UIListItem* row);
typedef void (*UIListOverlayDismissHook)(UIList* list, void* overlay);

// Threads: owners call the list on the looper thread that serves its window; the mouse and
// drawing reach it on the window thread. Relayout and MoveItems take the window's hierarchy
// lock; the list has no lock of its own. Drops arrive on the window's looper thread.
class UIList : public UIElement {
public:
	// ItemAtPoint's parent that stands for any parent.
	static UIListItem* const kAnyParent;

	UIList(PRect frame, const char* name, uint32 listFlags, UIListCallback callback);
	~UIList() override;

	void AttachedToWindow() override;
	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;
	void Notice(uint32 code) override;
	void ScrollTo(PPoint offset) override;

	// Rows.
	int32 CountItems() const { return fRows.CountItems(); }
	UIListItem* ItemAt(int32 index) const;
	int32 IndexOf(const UIListItem* row) const;
	UIListItem* AddItem(UIListItem* row, int32 index = -1, UIListItem* parent = nullptr);
	UIListItem* AddElement(UIElement* content, int32 index = -1, UIListItem* parent = nullptr);
	UIListItem* AddString(const char* text, int32 index = -1, UIListItem* parent = nullptr);
	void RemoveItem(UIListItem* row, bool withChildren);
	// A row's height changed outside the list's own operations: the next relayout measures
	// every row again (a forced relayout always does).
	void InvalidatePlacement() { fPlacedValid = false; }
	void RemoveItemByElement(UIElement* content);
	void RemoveAllItems();
	// Every row leaves the list as RemoveAllItems takes it out, yet is handed over instead of
	// deleted, for the caller to add again or delete: it keeps its own settings, is no longer
	// selected, and has no parent or children.
	void TakeAllItems(std::vector<UIListItem*>* rows);
	void SortItems(int (*compare)(const void*, const void*));

	// Tree.
	void ExpandItemAt(int32 index);
	void CollapseItemAt(int32 index);
	void SetItemExpanded(UIListItem* row, bool expanded);
	void ExpandAll();
	void CollapseAll();
	void UpdateVisibility(UIListItem* changed);
	void SetAutoUpdate(bool on);
	bool AutoUpdate() const { return fAutoUpdate; }

	// Selection.
	void SelectItemAt(int32 index);
	void DeselectItemAt(int32 index);
	void SelectAll();
	void DeselectAllExcept(int32 index);
	void DeselectAll();
	int32 CurrentSelection(int32 n = 0) const;
	void ReportItemClicked(UIListItem* row);
	void HandleItemMouseDown(UIListItem* row, bool toggle, bool report);
	void SelectRangeTo(UIListItem* row, bool report);
	void DeliverPendingNotice();

	// Placement and scrolling.
	void Relayout(bool force);
	void ScrollToItem(UIListItem* row);
	// The row's frame as placed (window coordinates), also for rows outside the view; invalid
	// for rows hidden by a collapsed parent.
	PRect RowFrame(int32 index) const;
	int32 ItemAtPoint(PPoint point, UIListItem* parent) const;

	// Drops and moves.
	static bool HandleDrop(void* cookie, PMessage* message);
	int32 MoveItems(PList* rows, int32 target, bool withChildren);
	int32 MoveItem(UIListItem* row, int32 target, bool withChildren);
	int32 DropIndex() const { return fDropIndex; }
	int32 LastDropIndex() const { return fLastDropIndex; }
	bool IsDropAfter() const { return fDropAfter; }

	// Flags, hooks, settings.
	uint32 ListFlags() const { return fListFlags; }
	void SetListFlags(uint32 flags) { fListFlags = flags; }
	void SetCallback(UIListCallback callback) { fCallback = callback; }
	void GetCallback(UIListCallback* callback) const;
	void SetDragPreviewHook(UIListDragPreviewHook hook) { fDragPreviewHook = hook; }
	void GetDragPreviewHook(UIListDragPreviewHook* hook) const;
	void SetDragMessageHook(UIListDragMessageHook hook) { fDragMessageHook = hook; }
	void GetDragMessageHook(UIListDragMessageHook* hook) const;
	void SetDropHook(UIListDropHook hook) { fDropHook = hook; }
	void GetDropHook(UIListDropHook* hook) const;
	void SetMoveHook(UIListMoveHook hook) { fMoveHook = hook; }
	void GetMoveHook(UIListMoveHook* hook) const;
	void SetItemHooks(UIListOverlayHook overlay, UIListOverlayDismissHook dismiss);
	UIListOverlayHook OverlayHook() const { return fOverlayHook; }
	UIListOverlayDismissHook OverlayDismissHook() const { return fOverlayDismissHook; }
	void* Overlay() const { return fOverlay; }
	void SetRowSpacing(float contentIndent, float levelIndent, float rowGap);
	void GetSpacing(float* contentIndent, float* levelIndent, float* rowGap) const;
	ColorCode BackgroundColor() const { return fBackground; }
	void SetBackgroundColor(ColorCode colour) { fBackground = colour; }
	// Rows shown in the view now; only they are in the element tree.
	int32 CountRowsInView() const { return (int32)fInView.size(); }

	// Whether a pointer names a live row of some list (rows of a drag are checked with it).
	static UIList* ListOfLiveRow(const void* row);

private:
	friend class UIListItem;
	void _Report(int32 code, int32 index);
	void _Announce(int32 code, int32 index, bool report);
	void _RefreshOverlay(UIListItem* row);
	void _DismissOverlay();
	PRect _MarkerRect(int32 index, bool after) const;
	void _InvalidateMarker();
	void _RemoveOne(UIListItem* row, bool withChildren);
	void _TakeOutOfView(UIListItem* row);
	void _TakeAll(std::vector<UIListItem*>* rows);
	void _PlaceView();
	float _Shift() const;
	float _ShiftX() const;
	void _MoveRow(int32 from, int32 to);
	void _InstallDropHandler();
	bool _IsAttachedTo(const UIWindow* window) const;
	bool _HandleDrop(PMessage* message);
	static bool _DispatchDrop(void* cookie, PMessage* message);
	static void _RegisterLiveList(UIList* list);
	static void _UnregisterLiveList(UIList* list);
	static void _RowJoined(const UIListItem* row);
	static void _RowLeft(const UIListItem* row);

	uint32 fListFlags;
	bool fAutoUpdate;
	UIListCallback fCallback;
	PList fRows;
	ColorCode fBackground;
	PColor fMarkerColor;
	float fInitialWidth, fInitialHeight;
	float fContentIndent;
	float fLevelIndent;
	float fRowGap;
	int32 fDropIndex;
	int32 fLastDropIndex;
	bool fDropAfter;
	UIListDragPreviewHook fDragPreviewHook;
	UIListDragMessageHook fDragMessageHook;
	UIListDropHook fDropHook;
	UIListMoveHook fMoveHook;
	int32 fPendingCode, fPendingIndex;
	UIListOverlayHook fOverlayHook;
	UIListOverlayDismissHook fOverlayDismissHook;
	void* fOverlay;
	PPoint fOverlayScrollOffset;
	UIListItem* fOverlayRow;
	PPoint fOverlayRowPosition;
	// Placement: the tree-visible rows in order with their tops in the content, and the rows
	// shown in the view.
	std::vector<UIListItem*> fPlaced;
	std::vector<UIListItem*> fInView;
	bool fPlacedValid;
	uint32 fViewStamp;
	float fPlacedWidth;
	int32 fContentRows;
	UIWindow* fHandlerWindow;
};
