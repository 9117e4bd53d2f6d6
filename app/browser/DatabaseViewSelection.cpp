// The record list's callback (selection messages to the owner, group renaming), the tag area's
// refill from the selected records, the operations that select records by name from elsewhere
// in the program, and the removal and re-tagging of the selected records.
#include "DatabaseView.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/controls/LiveControls.h"
#include "framework/PContext.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIButton.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Turns events in the record list into messages to the view's owner, and keeps the tag list and
// its buttons in step with the selected records. The list's user data leads back to the view,
// which counts only while it is still a live control. Rows with data are records, rows without
// data are groups known by their tag. Selection by name, filter and sort changes rebuild or walk
// the same list, so row indices hold only until the next refill. Removed records leave the
// database at once but are parked in a locked list, and DeleteRetiredRecords frees them later.
DatabaseView* ViewOfList(const UIList* list)
{
	if (list == nullptr)
		return nullptr;
	DatabaseView* view = static_cast<DatabaseView*>(list->UserData());
	return view != nullptr && IsLiveControl(view) ? view : nullptr;
}

// Sends nothing when the view has no owner or no message code. A null record gives a message
// without fields, which is how the owner learns that the selection is empty.
void PostSelection(DatabaseView* view, DBRecord* record, bool withSelected, bool selected,
	bool invoked)
{
	if (view->owner == nullptr || view->selectWhat == 0)
		return;
	PMessage message(view->selectWhat);
	if (record != nullptr) {
		message.AddPointer("record", record);
		message.AddBool("invoked", invoked);
		if (withSelected)
			message.AddBool("selected", selected);
	}
	(void)view->owner->PostMessage(&message, false);
}

// A panel without a child of that name is left as it is, so callers can name buttons that a given
// panel does not have.
void EnableNamed(DatabaseView* view, const char* name, bool enabled)
{
	if (view->panel == nullptr)
		return;
	if (UIElement* element = view->panel->FindChild(name))
		element->SetEnabled(enabled);
}

// Leaving out one row lets a deselection callback ask about the rest of the list, whatever state
// the row being deselected shows at that moment.
int32 CountSelectedExcept(const UIList* list, int32 except)
{
	int32 count = 0;
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (i != except && list->ItemAt(i)->IsSelected())
			count++;
	}
	return count;
}

// The group path a group row's key stands for (generator groups sort under keys of their own).
std::string GroupPathOfKey(const char* key)
{
	// Only the prefix is swapped and the rest of the path stays: "000000    /Bass" becomes
	// "Generators/Bass". Each prefix has to match with its padding blanks, 10 and 17 characters in
	// all.
	std::string path = key;
	if (path.compare(0, 10, "000000    ") == 0)
		path.replace(0, 10, "Generators");
	else if (path.compare(0, 17, "000001           ") == 0)
		path.replace(0, 17, "Generator Presets");
	return path;
}

void RenameGroupRow(DatabaseView* view, UIListItem* row)
{
	UIWindow* window = view->recordList->Window();
	if (window == nullptr || row->Tag() == nullptr)
		return;
	// A copy, because the row and its tag may be gone by the time the edit box returns.
	const std::string key = row->Tag();
	char text[kEditBoxRenameCapacity + 1];
	// The box offers the last path part for editing: for "Synth/Pads" that is "Pads". A key
	// without a slash is offered whole.
	const size_t slash = key.rfind('/');
	StrCopy(text, slash != std::string::npos ? key.c_str() + slash + 1 : key.c_str());
	const PRect frame = view->recordList->RowFrame(view->recordList->IndexOf(row));
	Database* database = view->database;
	const int32 result = RunViewEditBox(window, frame, text, (int32)sizeof(text));
	// The view can be closed while the box is up, so it is checked again before anything is
	// renamed. A nonzero result or an empty text leaves the group as it was.
	if (!IsLiveControl(view) || result != 0 || text[0] == '\0')
		return;
	database->RenameGroup(GroupPathOfKey(key.c_str()).c_str(), text);
}

// Splits a tag text at its first '=' (value empty without one), bounded to the tag's sizes.
void SplitTag(const char* text, char* key, char* value)
{
	SplitKeyValue(text, key, kAttributeKeySize, value, kViewTextSize);
}

// Group rows carry no data and are skipped even when selected. The loop goes by index, so the
// action must not add or remove rows; RemoveSelectedRecords has its own loop for that reason.
template <typename Action>
void ForEachSelectedRecord(DatabaseView* view, Action action)
{
	UIList* list = view->recordList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		UIListItem* row = list->ItemAt(i);
		if (row->IsSelected() && row->Data() != nullptr)
			action(static_cast<DBRecord*>(row->Data()));
	}
}

// A null group accepts the first record of that name in row order, otherwise both name and group
// path must match exactly. Only records that have a row in the list can be found.
int32 FindRow(const DatabaseView* view, const char* name, const char* group)
{
	UIList* list = view->recordList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(i)->Data());
		if (record == nullptr || strcmp(record->fName, name) != 0)
			continue;
		if (group == nullptr || strcmp(record->fGroupPath, group) == 0)
			return i;
	}
	return -1;
}

// The row of the record, after clearing a filter that hides it; -1 when there is none.
int32 FindRowClearingFilter(DatabaseView* view, const char* name, const char* group)
{
	int32 index = FindRow(view, name, group);
	if (index < 0) {
		// This refills the list, so the index has to be looked up afresh. The filter stays cleared
		// even if the second search finds nothing.
		ClearViewFilter(view->container);
		index = FindRow(view, name, group);
	}
	return index;
}

}  // namespace

// Looks the group up by key instead of taking a row, since the list may have been refilled between
// the request and this call. It stops at the first match, because renaming may change the rows it
// is walking.
void RenameGroupOfKey(DatabaseView* view, const char* key)
{
	UIList* list = view->recordList;
	for (int32 i = 0; list != nullptr && key != nullptr && i < list->CountItems(); i++) {
		UIListItem* row = list->ItemAt(i);
		if (row->Data() == nullptr && row->Tag() != nullptr && strcmp(row->Tag(), key) == 0) {
			RenameGroupRow(view, row);
			return;
		}
	}
}

// #pragma mark - the record list's callback

void RecordListCallback(UIList* list, int32 code, int32 index)
{
	DatabaseView* view = ViewOfList(list);
	if (view == nullptr || code == UI_LIST_EXPANSION)
		return;
	UIListItem* row = list->ItemAt(index);
	DBRecord* record = row != nullptr ? static_cast<DBRecord*>(row->Data()) : nullptr;
	if (code == UI_LIST_ACTIVATED && row != nullptr && record == nullptr) {
		if (row->Tag() != nullptr && view->window != nullptr) {
			// The rename is posted to the window, so the edit box does not run inside the list's
			// own callback. The message starts as a copy of the view's command and differs in its
			// code and the added key.
			PMessage rename(view->command);
			rename.what = kViewRenameGroup;
			rename.AddString("key", row->Tag());
			(void)view->window->PostMessage(&rename);
		}
		return;
	}
	const bool reports = code == UI_LIST_ACTIVATED || code == UI_LIST_SELECTED
		|| code == UI_LIST_DESELECTED || code == UI_LIST_RECLICKED;
	if (reports && record != nullptr) {
		// Without the flag the owner hears of selections, repeated clicks and activations, but not
		// that a record was deselected. With it, deselections are reported too and the message has
		// a "selected" field.
		if ((view->flags & kViewReportSelected) == 0) {
			if (code != UI_LIST_DESELECTED)
				PostSelection(view, record, false, false, code == UI_LIST_ACTIVATED);
		} else {
			// An activation goes out with "selected" false and "invoked" true, so the owner has to
			// read the two fields together.
			const bool selected = code != UI_LIST_DESELECTED && code != UI_LIST_ACTIVATED;
			PostSelection(view, record, true, selected, code == UI_LIST_ACTIVATED);
		}
	}
	if (!IsLiveControl(view))
		return;
	// Only losing the last selected row sends the empty message. With rows 2 and 5 selected,
	// deselecting 2 still counts row 5 and sends nothing here.
	if (code == UI_LIST_DESELECTED && CountSelectedExcept(list, index) == 0)
		PostSelection(view, nullptr, false, false, false);
	if (IsLiveControl(view))
		UpdateTagArea(view);
}

// Editing and removing need a selected tag, while adding works on the selected records and stays
// enabled.
void TagListCallback(UIList* list, int32, int32)
{
	DatabaseView* view = ViewOfList(list);
	if (view == nullptr)
		return;
	const bool any = list->CurrentSelection(0) >= 0;
	EnableNamed(view, "tageditbt", any);
	EnableNamed(view, "tagaddbt", true);
	EnableNamed(view, "tagremovebt", any);
}

// Rebuilds the tag list from the current selection: one record shows its own tags, several show
// what they share, none leaves the list empty. Refilling drops the tag selection, so the edit and
// remove buttons for tags start disabled until TagListCallback finds a selected row.
void UpdateTagArea(DatabaseView* view)
{
	if (view == nullptr || view->tagList == nullptr)
		return;
	UIList* list = view->recordList;
	UIHierarchyLocker locker(list->Window());
	std::vector<DBRecord*> selected;
	ForEachSelectedRecord(view, [&](DBRecord* record) { selected.push_back(record); });
	const bool any = !selected.empty();
	EnableNamed(view, "tageditbt", false);
	EnableNamed(view, "tagremovebt", false);
	EnableNamed(view, "tagaddbt", true);
	EnableNamed(view, "receditbt", any);
	EnableNamed(view, "recremovebt", any);

	UIList* tags = view->tagList;
	tags->RemoveAllItems();
	// Longer tag texts are cut to fit by snprintf, for display only; the record's tags are not
	// touched.
	char text[kViewTextSize * 2];
	if (selected.size() == 1) {
		const AttributeList* list1 = selected[0]->fTags;
		for (int32 i = 0; list1 != nullptr && i < list1->CountItems(); i++) {
			const AttributeItem* item = list1->ItemAt(i);
			snprintf(text, sizeof(text), "%s=%s", item->Key(), item->Value());
			tags->AddString(text);
		}
		return;
	}
	if (selected.empty())
		return;
	// The tags all selected records share: a value that differs becomes "*".
	std::vector<std::pair<std::string, std::string>> common;
	// The first record's tags are the candidates, and the other records can only strike them out
	// or blur their values. This also fixes the order in which the shared tags appear.
	if (selected[0]->fTags != nullptr) {
		for (int32 i = 0; i < selected[0]->fTags->CountItems(); i++) {
			const AttributeItem* item = selected[0]->fTags->ItemAt(i);
			common.emplace_back(item->Key(), item->Value());
		}
	}
	for (size_t r = 1; r < selected.size() && !common.empty(); r++) {
		const AttributeList* other = selected[r]->fTags;
		if (other == nullptr) {
			common.clear();
			break;
		}
		// The index moves on only when a tag is kept, because erasing shifts the next tag into the
		// same place.
		for (size_t k = 0; k < common.size();) {
			const AttributeItem* item = nullptr;
			for (int32 i = 0; i < other->CountItems(); i++) {
				if (strcmp(other->ItemAt(i)->Key(), common[k].first.c_str()) == 0) {
					item = other->ItemAt(i);
					break;
				}
			}
			if (item == nullptr) {
				common.erase(common.begin() + (ptrdiff_t)k);
				continue;
			}
			// With Genre=Bass and Type=Lead on one record and only Genre=Pad on the next, Type is
			// erased and Genre becomes "*". A third record with Genre=Bass leaves it at "*", since
			// "*" differs from "Bass" too.
			if (common[k].second != item->Value())
				common[k].second.assign(1, '*');
			k++;
		}
	}
	if (common.empty()) {
		tags->AddString("<No Common Tags Found>");
		return;
	}
	for (const auto& tag : common) {
		if (tag.second.empty())
			snprintf(text, sizeof(text), "%s", tag.first.c_str());
		else
			snprintf(text, sizeof(text), "%s=%s", tag.first.c_str(), tag.second.c_str());
		tags->AddString(text);
	}
}

// Adds the record to the drag message. Dragging a group row leaves the message unchanged.
void RecordDragHook(UIList*, UIListItem* row, PMessage* message)
{
	if (row != nullptr && message != nullptr && row->Data() != nullptr)
		message->AddPointer("dbeditor", row->Data());
}

// #pragma mark - selection from elsewhere

bool SelectRecordByName(UIElement* viewElement, const char* name, const char* group, bool notify)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr || name == nullptr)
		return false;
	const int32 index = FindRowClearingFilter(view, name, group);
	if (index < 0)
		return false;
	UIList* list = view->recordList;
	DBRecord* record = nullptr;
	{
		// The lock covers the changes to the list and ends with this block, before the tag area
		// takes its own lock and the owner is told.
		UIHierarchyLocker locker(list->Window());
		list->DeselectAll();
		list->SelectItemAt(index);
		UIListItem* row = list->ItemAt(index);
		record = static_cast<DBRecord*>(row->Data());
		// The parents are gathered before any is expanded, so the walk up does not depend on what
		// expanding does to the list. The walk ends after 256 levels at most.
		std::vector<UIListItem*> parents;
		for (UIListItem* up = row->ParentItem(); up != nullptr && parents.size() < 256;
			 up = up->ParentItem())
			parents.push_back(up);
		for (UIListItem* parent : parents) {
			if (!parent->IsExpanded())
				list->SetItemExpanded(parent, true);
		}
		// The layout comes before the scrolling, as rows that were just unfolded need their
		// positions first.
		list->Relayout(true);
		list->ScrollToItem(row);
		list->Invalidate(false);
	}
	UpdateTagArea(view);
	if (notify && record != nullptr)
		PostSelection(view, record, false, false, false);
	return true;
}

// Keeps the present selection and adds to it, unlike SelectRecordByName. It does not unfold
// parents or scroll, and the tag area is refreshed even when no record was found.
bool AddRecordToSelection(UIElement* viewElement, const char* name, const char* group, bool notify)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr || name == nullptr)
		return false;
	const int32 index = FindRowClearingFilter(view, name, group);
	DBRecord* record = nullptr;
	if (index >= 0) {
		UIHierarchyLocker locker(view->recordList->Window());
		view->recordList->SelectItemAt(index);
		record = static_cast<DBRecord*>(view->recordList->ItemAt(index)->Data());
	}
	UpdateTagArea(view);
	if (notify && record != nullptr)
		PostSelection(view, record, false, false, false);
	return index >= 0;
}

void DeselectAllInView(UIElement* viewElement)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr)
		return;
	UIHierarchyLocker locker(view->recordList->Window());
	view->recordList->DeselectAll();
}

// Here n counts selected rows from 0, it is not a row index. A selected group row gives null.
DBRecord* SelectedRecord(UIElement* viewElement, int32 n)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr || n < 0)
		return nullptr;
	const int32 index = view->recordList->CurrentSelection(n);
	UIListItem* row = view->recordList->ItemAt(index);
	return row != nullptr ? static_cast<DBRecord*>(row->Data()) : nullptr;
}

std::vector<DBRecord*> SelectedRecords(UIElement* viewElement)
{
	std::vector<DBRecord*> records;
	for (int32 n = 0; DBRecord* record = SelectedRecord(viewElement, n); n++)
		records.push_back(record);
	return records;
}

void ClearViewFilter(UIElement* viewElement)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr)
		return;
	// The mode has to change before the captions and the list are rebuilt, since both are made
	// from the view's settings.
	view->filterMode = kFilterNone;
	UpdateViewCaptions(view);
	FillRecordList(view);
}

void SetViewSort(UIElement* viewElement, const char* sortKey)
{
	DatabaseView* view = ViewOfElement(viewElement);
	if (view == nullptr)
		return;
	SetViewSortKey(view, sortKey);
	UpdateViewCaptions(view);
	FillRecordList(view);
}

void ArchiveViewElementSettings(UIElement* viewElement, PMessage* message)
{
	ArchiveViewSettings(ViewOfElement(viewElement), message);
}

// #pragma mark - removed records

namespace {

// The database is kept with the record because the payload is deleted through it, so it must
// outlive the entry.
struct RetiredRecord {
	Database* database;
	DBRecord* record;
};

std::mutex sRetiredLock;
std::vector<RetiredRecord>* sRetired = nullptr;

}  // namespace

// Selection messages carry bare record pointers and may still be queued when a record is removed,
// so the record is parked instead of deleted. Each record must be retired once, as every entry is
// deleted later.
void RetireRecord(Database* database, DBRecord* record)
{
	if (database == nullptr || record == nullptr)
		return;
	std::lock_guard<std::mutex> lock(sRetiredLock);
	if (sRetired == nullptr)
		sRetired = new std::vector<RetiredRecord>();
	sRetired->push_back({database, record});
}

// Expects a valid database. Each record leaves the database before it is parked, so a later
// clean-up cannot free one that is still listed there.
void RemoveAndRetire(Database* database, const std::vector<DBRecord*>& records)
{
	for (DBRecord* record : records) {
		database->RemoveRecord(record);
		RetireRecord(database, record);
	}
}

void DeleteRetiredRecords()
{
	std::vector<RetiredRecord> retired;
	{
		std::lock_guard<std::mutex> lock(sRetiredLock);
		if (sRetired == nullptr)
			return;
		// Swapping empties the shared list under the lock and leaves the deleting to run without
		// it. Other threads can go on retiring records meanwhile, and those wait for the next
		// call.
		retired.swap(*sRetired);
	}
	for (const RetiredRecord& entry : retired) {
		// The payload goes first, since finding it takes the record.
		entry.database->DeletePayload(entry.record);
		delete entry.record;
	}
}

// #pragma mark - the selected records

void RemoveSelectedRecords(DatabaseView* view)
{
	if (view == nullptr)
		return;
	UIList* list = view->recordList;
	Database* database = view->database;
	{
		UIHierarchyLocker locker(list->Window());
		// The list's own setting is saved and put back, so a caller that had already switched
		// updates off finds them still off.
		const bool autoUpdate = list->AutoUpdate();
		list->SetAutoUpdate(false);
		// The index advances past unselected rows only: after row 3 is removed, the former row 4
		// is the new row 3.
		for (int32 i = 0; i < list->CountItems();) {
			UIListItem* row = list->ItemAt(i);
			if (!row->IsSelected()) {
				i++;
				continue;
			}
			// Read before the row is taken out, as the row may not be usable afterwards.
			DBRecord* record = static_cast<DBRecord*>(row->Data());
			list->RemoveItem(row, false);
			if (record != nullptr) {
				database->RemoveRecord(record);
				RetireRecord(database, record);
			}
		}
		list->SetAutoUpdate(autoUpdate);
	}
	// Sent even if no row was selected, so the owner can drop any record it still shows.
	PostSelection(view, nullptr, false, false, false);
}

// Matches by key whatever the value, and marks as changed only the records that had the tag.
void RemoveTagFromSelected(DatabaseView* view, const char* key)
{
	if (view == nullptr || key == nullptr)
		return;
	ForEachSelectedRecord(view, [&](DBRecord* record) {
		if (record->fTags == nullptr || !record->fTags->Has(key))
			return;
		record->fTags->Remove(key);
		view->database->SetRecordFileDirty(record, true);
	});
}

void AddTagToSelected(DatabaseView* view, const char* text)
{
	if (view == nullptr || text == nullptr)
		return;
	char key[kAttributeKeySize];
	char value[kViewTextSize];
	SplitTag(text, key, value);
	// A text such as "=Lead" has no key and is ignored. "Type=Lead" sets Type to Lead, and "Type"
	// alone sets it to an empty value.
	if (key[0] == '\0')
		return;
	ForEachSelectedRecord(view, [&](DBRecord* record) {
		if (record->fTags == nullptr)
			return;
		record->fTags->Set(key, value);
		view->database->SetRecordFileDirty(record, true);
	});
}

void ReplaceTagOnSelected(DatabaseView* view, const char* oldText, const char* newText)
{
	if (view == nullptr || oldText == nullptr || newText == nullptr)
		return;
	char oldKey[kAttributeKeySize], oldValue[kViewTextSize];
	char newKey[kAttributeKeySize], newValue[kViewTextSize];
	SplitTag(oldText, oldKey, oldValue);
	SplitTag(newText, newKey, newValue);
	if (newKey[0] == '\0')
		return;
	ForEachSelectedRecord(view, [&](DBRecord* record) {
		if (record->fTags == nullptr)
			return;
		// The old value plays no part in the match, so a row shown as "Genre=*" changes Genre on
		// all selected records that have it. A result of 0 leaves the record unmarked.
		if (record->fTags->Replace(oldKey, newKey, newValue) != 0)
			view->database->SetRecordFileDirty(record, true);
	});
}
