// The generic browser view of a database: the view record with its nine settings, the building
// of its elements (options menu, record list, record buttons, tag check box), the record list's
// rows (filtered, grouped, sorted, decorated with prefix and suffix tags), the selection and tag
// operations on it, and the commands its menus and buttons post.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/PMessage.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"
#include "music/Database.h"

class Context;
class PFont;
class PMenu;
class UICheckBox;
class UIElement;
class UIList;
class UIListItem;
class UIMenuField;
class UIScrollGroup;
class UITextControl;
class UIWindow;

// Every setting text and every text the list builds is held in this many bytes.
constexpr int32 kViewTextSize = 256;

// View flags (the first argument of CreateDatabaseView).
enum : uint32 {
	kViewTagCheckBox = 0x1,
	kViewAddButton = 0x2,
	kViewRemoveButton = 0x4,
	kViewEditButton = 0x8,
	kViewTagAdd = 0x10,
	kViewTagRemove = 0x20,
	kViewTagEdit = 0x40,
	kViewDialogRow = 0x80,
	kViewSingleSelection = 0x100,
	kViewReportSelected = 0x200,  // "selected" in the selection messages, deselection reported
	kViewContainerIsPanel = 0x400,
	kViewReportDeselected = 0x800,
	kViewNoOptions = 0x1000,
	kViewTagButtons = kViewTagAdd | kViewTagRemove | kViewTagEdit
};

// Database flags the browser reads (Database::GetFlags).
enum : uint32 {
	kBrowserOfferGroup = 0x2,             // the tag menus offer "group" even when no record has it
	kBrowserUngroupedAmongGroups = 0x10,  // a record without group key gets no leading "/"
	kBrowserNoCase = 0x20,                // keys compared without regard to case
	kBrowserCollapsed = 0x40              // group rows start collapsed
};

// Filter modes ("fil").
enum : int32 {
	kFilterNone = 0,
	kFilterHasTag = 1,
	kFilterHasNoTag = 2,
	kFilterTagEquals = 3,
	kFilterTagDiffers = 4
};

// The commands of the view's menus and buttons (DatabaseViewHandler).
constexpr uint32 kViewFilterNone = FourCC('f', 'i', 'N', 'O');
constexpr uint32 kViewFilterHasTag = FourCC('f', 'i', 'H', 'T');
constexpr uint32 kViewFilterHasNoTag = FourCC('f', 'i', 'H', 'N');
constexpr uint32 kViewFilterEquals = FourCC('f', 'i', 'T', 'A');
constexpr uint32 kViewFilterDiffers = FourCC('f', 'i', 'T', 'N');
constexpr uint32 kViewFilterText = FourCC('T', 'R', 'f', 'i');
constexpr uint32 kViewGroupBy = FourCC('g', 'r', 'b', 'T');
constexpr uint32 kViewCollapseAll = FourCC('C', 'o', 'l', 'A');
constexpr uint32 kViewExpandAll = FourCC('E', 'x', 'p', 'A');
constexpr uint32 kViewSortBy = FourCC('s', 'o', 'B', 'T');
constexpr uint32 kViewPrefixTag = FourCC('d', 'i', 'P', 'T');
constexpr uint32 kViewPrefixStyle = FourCC('d', 'i', 'P', 'S');
constexpr uint32 kViewSuffixTag = FourCC('d', 'i', 'S', 'T');
constexpr uint32 kViewSuffixStyle = FourCC('d', 'i', 'S', 'S');
constexpr uint32 kViewEditRecord = FourCC('R', 'e', 'c', 'E');
// "key": the group row's tag.
constexpr uint32 kViewRenameGroup = FourCC('G', 'r', 'p', 'N');
constexpr uint32 kViewRemoveRecords = FourCC('R', 'e', 'c', 'R');
constexpr uint32 kViewEditTags = FourCC('E', 'd', 'T', 'a');
constexpr uint32 kViewTagEditCommand = FourCC('T', 'a', 'g', 'E');
constexpr uint32 kViewTagAddCommand = FourCC('T', 'a', 'g', 'A');
constexpr uint32 kViewTagRemoveCommand = FourCC('T', 'a', 'g', 'R');
constexpr uint32 kViewDialogCancel = FourCC('_', 'Q', 'R', 'Q');
constexpr uint32 kViewDialogSelect = FourCC('D', 'o', 'n', 'e');

// Called for every record row FillRecordList makes.
typedef void (*RecordRowHook)(UIListItem* row, DBRecord* record);

// One browser view. Made by CreateDatabaseView and owned by the panel that asked for it, which
// archives its settings and destroys it with DestroyDatabaseView. The window's looper thread
// uses it; a refill from another thread takes the window's locks (RefillRecords).
struct DatabaseView : public DatabaseBrowserView {
	DatabaseView();
	~DatabaseView() override;

	DatabaseView(const DatabaseView&) = delete;
	DatabaseView& operator=(const DatabaseView&) = delete;

	// The database's refresh: FillRecordList under the window's looper and hierarchy locks.
	void RefillRecords(Database* database) override;

	UIWindow* window;
	Database* database;
	uint32 flags;
	// The element the view was built into; its user data is this record.
	UIElement* container;
	UIElement* panel;
	UIMenuField* optionsField;
	PMenu* filterMenu;
	PMenu* groupMenu;
	PMenu* sortMenu;
	PMenu* displayMenu;
	UITextControl* filterTextControl;
	UIScrollGroup* scroller;
	UIList* recordList;
	UICheckBox* tagCheckBox;
	UIList* tagList;
	UIScrollGroup* tagScroller;
	Context* owner;
	uint32 editWhat;
	uint32 selectWhat;
	RecordRowHook rowAddedHook;

	// The nine settings.
	char sortKey[kViewTextSize];     // "srt"
	char groupKey[kViewTextSize];    // "grp"
	int32 filterMode;                // "fil"
	char filterText[kViewTextSize];  // "flt"
	char filterTag[kViewTextSize];   // "tag"
	char prefixTag[kViewTextSize];   // "pre"
	char suffixTag[kViewTextSize];   // "suf"
	int32 prefixStyle;               // "prs"
	int32 suffixStyle;               // "sus"

	float width;

	// The command message every control the view builds carries a copy of.
	PMessage command;
	// The submenus of the options menu (owned; the menu does not own its submenus).
	PList submenus;
	PFont* font;
	PFont* boldFont;
	// The room the rows are built in while the list is filled.
	std::vector<uint8> fillArena;
	// The rows a narrowing filter left out of the list (owned), kept for the fill that brings
	// their records back; no more of them than the database has records.
	std::vector<UIListItem*> heldRows;
};

// #pragma mark - settings (DatabaseView.cpp)

// Adds "grp", "srt", "flt", "tag", "pre", "suf" (strings) and "fil", "prs", "sus" (int32).
void ArchiveViewSettings(const DatabaseView* view, PMessage* message);
void SaveViewSettings(const DatabaseView* view, PMessage* message);
// Copies each of the nine keys found in the message; absent keys leave the setting alone. Texts
// longer than the settings hold are cut.
void UnarchiveViewSettings(DatabaseView* view, const PMessage* message);
// Ignores a null text and one of kViewTextSize - 1 characters or more.
void SetViewSortKey(DatabaseView* view, const char* text);
// The view whose container the element is, or null.
DatabaseView* ViewOfElement(const UIElement* element);

// #pragma mark - building (DatabaseView.cpp)

// Builds the view into container (its first child must be the browser panel's header row
// unless kViewNoOptions), fills the list and registers the view with the database.
DatabaseView* CreateDatabaseView(Database* database, uint32 viewFlags, UIWindow* window,
	UIElement* container, Context* owner, float width, uint32 addWhat, uint32 editWhat,
	uint32 selectWhat, const char* groupKey, const char* sortKey, RecordRowHook rowAddedHook,
	const PMessage* savedSettings);
// Leaves the database's views, frees the menus, and deletes the record; the elements stay with
// the element tree that holds them.
void DestroyDatabaseView(DatabaseView* view);
// Fills menu with the database's tag names (see the browser's tag menus).
void BuildDatabaseTagMenu(const Database* database, DatabaseView* view, PMenu* menu, uint32 code,
	const char* marked, bool withNone, bool withAny, bool withName, bool withFile);
void UpdateViewCaptions(DatabaseView* view);
// The caption text UpdateViewCaptions gives the options field.
void ViewCaption(const DatabaseView* view, char* text, size_t size);

// #pragma mark - the record list (DatabaseViewFill.cpp)

void FillRecordList(DatabaseView* view);
// The window whose locks guard the view: the one its list is shown in, else the one it was made
// for (a closed panel's list is in no window, but that window's thread opens it).
UIWindow* ViewWindow(const DatabaseView* view);
int32 CompareSortKeys(const char* a, const char* b);
int32 CompareSortKeysNoCase(const char* a, const char* b);
void BlankSlashes(char* text);
// The row's text as the list shows it for a record (prefix, name, suffix).
void RecordDisplayName(const DatabaseView* view, const DBRecord* record, char* out, size_t size);

// #pragma mark - selection and tags (DatabaseViewSelection.cpp)

// A double click on a group row asks for its new name (kViewRenameGroup, on the looper: the
// press runs on the window thread, which the edit box needs).
void RecordListCallback(UIList* list, int32 code, int32 index);
// Runs the name box over the group row of the tag key and renames the group; looper lock held.
void RenameGroupOfKey(DatabaseView* view, const char* key);
void TagListCallback(UIList* list, int32 code, int32 index);
void UpdateTagArea(DatabaseView* view);
void RecordDragHook(UIList* list, UIListItem* row, PMessage* message);

bool SelectRecordByName(UIElement* viewElement, const char* name, const char* group, bool notify);
bool AddRecordToSelection(UIElement* viewElement, const char* name, const char* group, bool notify);
void DeselectAllInView(UIElement* viewElement);
// The record of the n-th selected row, or null.
DBRecord* SelectedRecord(UIElement* viewElement, int32 n);
// The records of every selected row, in the list's order.
std::vector<DBRecord*> SelectedRecords(UIElement* viewElement);
void ClearViewFilter(UIElement* viewElement);
void SetViewSort(UIElement* viewElement, const char* sortKey);
void ArchiveViewElementSettings(UIElement* viewElement, PMessage* message);

void RemoveSelectedRecords(DatabaseView* view);
void RemoveTagFromSelected(DatabaseView* view, const char* key);
void AddTagToSelected(DatabaseView* view, const char* text);
void ReplaceTagOnSelected(DatabaseView* view, const char* oldText, const char* newText);

// Records taken out of a database by the browsers stay alive until DeleteRetiredRecords (at
// quit, before the databases go): other views and drags in flight may still point at them.
void RetireRecord(Database* database, DBRecord* record);
// Takes each record out of the database (which marks its file for saving) and retires it; the
// views are not refreshed.
void RemoveAndRetire(Database* database, const std::vector<DBRecord*>& records);
void DeleteRetiredRecords();

// #pragma mark - commands (DatabaseViewCommands.cpp)

// The callback of every command message; "context" names the view. True for the view's codes.
// A message whose view is gone is dropped (and counts as handled).
bool DatabaseViewHandler(void* looper, PMessage* message);
// Runs an in-place edit box over rect (window coordinates). The caller holds the window's
// looper lock (a looper handler or a press); it is given up while the box runs and taken
// again. 0 accepted, -1 otherwise.
int32 RunViewEditBox(UIWindow* window, PRect rect, char* buffer, int32 capacity);
