// The record list of a browser view: one pass over the records builds the rows (filtered,
// grouped, keyed and named), the rows of each group are sorted among themselves, and the list
// receives them in their final order.
#include "DatabaseView.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr const char* kFileTag = "_file";
constexpr const char* kFunctionTag = "function";
constexpr int32 kSerialDigits = 10;

struct FunctionGroup {
	int32 bit;
	const char* name;
	char letter;
};
const FunctionGroup kFunctionGroups[] = {
	{1, "Solo", 'S'},
	{2, "Harmony", 'H'},
	{4, "Bass", 'B'},
	{8, "Percussion", 'P'},
	{16, "Arpeggiated", 'A'},
	{32, "Effect", 'E'},
};

bool IsSet(const char* text)
{
	return text[0] != '\0' && strcmp(text, "None") != 0;
}

bool IsName(const char* text)
{
	return strcmp(text, "Name") == 0 || strcmp(text, "name") == 0;
}

// The part of a path after its last backslash, else after its last '/'.
const char* FileNamePart(const char* path)
{
	const char* cut = strrchr(path, '\\');
	if (cut == nullptr)
		cut = strrchr(path, '/');
	return cut != nullptr ? cut + 1 : path;
}

int32 FunctionBits(const AttributeList* tags)
{
	const char* value = tags != nullptr ? tags->GetValue(kFunctionTag) : nullptr;
	if (value == nullptr)
		return 0;
	const long bits = strtol(value, nullptr, 10);
	return bits > 0 && bits <= INT32_MAX ? (int32)bits : 0;
}

// A value as the list shows it: the tag's value (its name when the value is empty), the letters
// of the set bits for "function", the file name for "file"; false when the record lacks it.
bool DecorationValue(const DBRecord* record, const char* tag, char* out, size_t size)
{
	const AttributeList* tags = record->fTags;
	if (tags == nullptr)
		return false;
	if (strcmp(tag, "file") == 0) {
		const char* file = tags->GetValue(kFileTag);
		if (file == nullptr)
			return false;
		StrCopy(out, FileNamePart(file), size);
		return true;
	}
	const AttributeItem* item = tags->Find(tag);
	if (item == nullptr)
		return false;
	if (strcmp(tag, kFunctionTag) == 0) {
		const int32 bits = FunctionBits(tags);
		size_t n = 0;
		for (const FunctionGroup& group : kFunctionGroups) {
			if ((bits & group.bit) != 0 && n + 1 < size)
				out[n++] = group.letter;
		}
		out[n] = '\0';
		return true;
	}
	StrCopy(out, item->Value()[0] != '\0' ? item->Value() : tag, size);
	return true;
}

bool PassesFilter(const DatabaseView* view, const DBRecord* record)
{
	const AttributeList* tags = record->fTags;
	const char* text = view->filterText;
	char key[kViewTextSize];
	char value[kViewTextSize];
	switch (view->filterMode) {
		case kFilterHasTag:
			if (tags == nullptr)
				return false;
			if (strcmp(text, "Any") == 0)
				return tags->CountItems() > 0;
			if (strchr(text, '=') != nullptr) {
				SplitKeyValue(text, key, value);
				// An empty word filters nothing.
				return value[0] == '\0' || tags->ValueContainsWord(key, value);
			}
			return tags->Has(text);
		case kFilterHasNoTag:
			if (strcmp(text, "Any") == 0)
				return tags == nullptr || tags->CountItems() == 0;
			return tags == nullptr || !tags->Has(text);
		case kFilterTagEquals:
		case kFilterTagDiffers: {
			if (tags == nullptr)
				return false;
			SplitKeyValue(text, key, value);
			if (value[0] == '\0')
				return true;
			const bool equals = view->filterMode == kFilterTagEquals;
			if (IsName(key))
				return (CompareNoCase(record->fName, value) == 0) == equals;
			if (!tags->Has(key))
				return false;
			return tags->ValueContainsWord(key, value) == equals;
		}
		default:
			return true;
	}
}

// #pragma mark - rows before they reach the list

struct Row {
	bool group = false;
	bool bold = false;
	bool collapsed = false;
	bool selected = false;
	bool newRecordRow = false;
	std::string text;
	std::string key;
	DBRecord* record = nullptr;
	DBRecord* hookRecord = nullptr;
	Row* parent = nullptr;
	std::vector<Row*> children;
	std::string sortKey;
};

class Builder {
public:
	explicit Builder(DatabaseView* view) :
		fView(view),
		fGrouping(IsSet(view->groupKey)),
		fSorting(IsSet(view->sortKey)),
		fByName(IsName(view->sortKey)),
		fNoCase((view->database->GetFlags() & kBrowserNoCase) != 0),
		fUngroupedAmongGroups((view->database->GetFlags() & kBrowserUngroupedAmongGroups) != 0),
		fCollapsed((view->database->GetFlags() & kBrowserCollapsed) != 0)
	{
	}

	void Remember(DBRecord* record) { fSelected.insert(record); }
	void Add(DBRecord* record);
	void Sort();
	void Deliver(UIList* list);
	Row* FindOrAddGroup(const std::string& key, const std::string& label);

private:
	void _AddOnce(DBRecord* record, const char* groupLabel, const char* groupKey);
	Row* _NewRow(Row* parent);
	void _SetKey(Row* row, const std::string& key);
	Row* _ByKey(const std::string& key) const;
	Row* _Child(const Row* parent, const std::string& key) const;
	void _SortChildren(std::vector<Row*>* rows);
	void _ComputeSortKey(Row* row);
	void _Deliver(UIList* list, Row* row, UIListItem* parent);

	static std::string _ChildKey(const Row* parent, const std::string& key)
	{
		char prefix[24];
		snprintf(prefix, sizeof(prefix), "%p|", (const void*)parent);
		return prefix + key;
	}

	DatabaseView* fView;
	bool fGrouping, fSorting, fByName, fNoCase, fUngroupedAmongGroups, fCollapsed;
	std::deque<Row> fRows;
	std::vector<Row*> fTop;
	// The first row whose key is that key; the row of a key under a parent.
	std::unordered_map<std::string, Row*> fByKey;
	std::unordered_map<std::string, Row*> fByParentKey;
	std::unordered_set<const DBRecord*> fSelected;
};

Row* Builder::_NewRow(Row* parent)
{
	fRows.emplace_back();
	Row* row = &fRows.back();
	row->parent = parent;
	if (parent != nullptr)
		parent->children.push_back(row);
	else
		fTop.push_back(row);
	return row;
}

void Builder::_SetKey(Row* row, const std::string& key)
{
	if (!row->key.empty() || row->group || row->record != nullptr) {
		auto found = fByKey.find(row->key);
		if (found != fByKey.end() && found->second == row)
			fByKey.erase(found);
		auto child = fByParentKey.find(_ChildKey(row->parent, row->key));
		if (child != fByParentKey.end() && child->second == row)
			fByParentKey.erase(child);
	}
	row->key = key;
	fByKey.emplace(key, row);
	fByParentKey.emplace(_ChildKey(row->parent, key), row);
}

Row* Builder::_ByKey(const std::string& key) const
{
	auto found = fByKey.find(key);
	return found != fByKey.end() ? found->second : nullptr;
}

Row* Builder::_Child(const Row* parent, const std::string& key) const
{
	auto found = fByParentKey.find(_ChildKey(parent, key));
	return found != fByParentKey.end() ? found->second : nullptr;
}

Row* Builder::FindOrAddGroup(const std::string& key, const std::string& label)
{
	if (Row* existing = _ByKey(key))
		return existing;
	const size_t keyCut = key.rfind('/');
	const size_t labelCut = label.rfind('/');
	const std::string parentKey = keyCut != std::string::npos ? key.substr(0, keyCut) : "";
	const std::string parentLabel = labelCut != std::string::npos ? label.substr(0, labelCut) : "";
	Row* parent = parentKey.empty() ? nullptr : _ByKey(parentKey);
	if (parent == nullptr && !parentKey.empty())
		parent = FindOrAddGroup(parentKey, parentLabel);
	Row* row = _NewRow(parent);
	row->group = true;
	row->bold = true;
	row->text = labelCut != std::string::npos ? label.substr(labelCut + 1) : label;
	_SetKey(row, key);
	if (fCollapsed) {
		row->collapsed = true;
		if (parent != nullptr)
			parent->collapsed = true;
	}
	return row;
}

void Builder::Add(DBRecord* record)
{
	if (!PassesFilter(fView, record))
		return;
	if (!fGrouping) {
		_AddOnce(record, nullptr, record->fGroupPath);
		return;
	}
	const char* grouping = fView->groupKey;
	const AttributeList* tags = record->fTags;
	char label[kViewTextSize + 32];
	if (strcmp(grouping, "group") == 0) {
		_AddOnce(record, record->fGroupPath, record->fGroupPath);
	} else if (strcmp(grouping, "file") == 0) {
		const char* file = tags != nullptr ? tags->GetValue(kFileTag) : nullptr;
		if (file != nullptr) {
			StrCopy(label, FileNamePart(file));
			_AddOnce(record, label, label);
		} else
			_AddOnce(record, "-Items Without \"file\"", "/unknown");
	} else if (strcmp(grouping, kFunctionTag) == 0) {
		int32 bits = FunctionBits(tags);
		if ((bits & 0x3F) == 0) {
			_AddOnce(record, "Unknown", "/unknown");
			return;
		}
		// Once in each of its function groups; bits above the known ones are left out.
		while ((bits & 0x3F) != 0) {
			const char* name = nullptr;
			for (const FunctionGroup& group : kFunctionGroups) {
				if (group.bit < 32 && (bits & group.bit) != 0) {
					name = group.name;
					bits &= ~group.bit;
					break;
				}
			}
			if (name == nullptr) {
				name = "Effect";
				bits = 0;
			}
			_AddOnce(record, name, name);
		}
	} else if (strcmp(grouping, "Any") == 0) {
		if (tags != nullptr && tags->CountItems() > 0)
			_AddOnce(record, "-Items With Tags", "/hasanytag");
		else
			_AddOnce(record, "-Items Without Any Tags", "/hasnotag");
	} else {
		const AttributeItem* item = tags != nullptr ? tags->Find(grouping) : nullptr;
		if (item != nullptr) {
			StrCopy(label, item->Value()[0] != '\0' ? item->Value() : grouping);
			_AddOnce(record, label, label);
		} else {
			snprintf(label, sizeof(label), "-Items Without \"%s\"", grouping);
			_AddOnce(record, label, "/");
		}
	}
}

void Builder::_AddOnce(DBRecord* record, const char* groupLabel, const char* groupKeyText)
{
	std::string groupKey = groupKeyText != nullptr ? groupKeyText : "";
	if (groupKey.compare(0, 10, "Generators") == 0)
		groupKey.replace(0, 10, "000000    ");
	else if (groupKey.compare(0, 17, "Generator Presets") == 0)
		groupKey.replace(0, 17, "000001           ");

	Row* groupRow = nullptr;
	if (fGrouping && groupLabel != nullptr && groupLabel[0] != '\0') {
		const std::string label = groupLabel;
		groupRow = _ByKey(groupKey);
		if (groupRow == nullptr) {
			const size_t keyCut = groupKey.rfind('/');
			const size_t labelCut = label.rfind('/');
			Row* parent = nullptr;
			if (keyCut != std::string::npos && labelCut != std::string::npos)
				parent = FindOrAddGroup(groupKey.substr(0, keyCut), label.substr(0, labelCut));
			groupRow = _NewRow(parent);
			groupRow->group = true;
			groupRow->bold = true;
			groupRow->text = labelCut != std::string::npos ? label.substr(labelCut + 1) : label;
			_SetKey(groupRow, groupKey);
		}
	}

	char name[kRecordNameSize];
	StrCopy(name, record->fName);
	BlankSlashes(name);
	std::string key = groupKey;
	if (!(key.empty() && fUngroupedAmongGroups) && (key.empty() || key.back() != '/'))
		key += '/';
	if (fGrouping && !fSorting) {
		// Zero-padded wide enough for every serial number, so that a group keeps the order
		// its records were added in.
		char serial[24];
		snprintf(serial, sizeof(serial), "%0*d", kSerialDigits, record->fSerial);
		key += serial;
	} else if (!fGrouping && fSorting)
		key = name;
	else
		key += name;

	Row* row = _Child(groupRow, key);
	if (row != nullptr) {
		// The later record takes the row over; the row keeps its text.
		row->bold = false;
		row->record = record;
		if (row->hookRecord == nullptr && !row->group)
			row->hookRecord = record;
	} else {
		row = _NewRow(groupRow);
		char text[kViewTextSize];
		RecordDisplayName(fView, record, text, sizeof(text));
		row->text = text;
		row->record = record;
		row->hookRecord = record;
		row->newRecordRow = true;
		_SetKey(row, key);
	}
	if (fSelected.count(record) != 0)
		row->selected = true;
	if (groupRow != nullptr && fCollapsed)
		groupRow->collapsed = true;
}

// #pragma mark - sorting

void Builder::_ComputeSortKey(Row* row)
{
	const bool byTag = fSorting && !fByName;
	if (row->record == nullptr || !byTag) {
		// Rows without a key (rows a hook added) follow the row they belong to.
		row->sortKey = row->key;
		return;
	}
	std::string tag = fView->sortKey;
	// The case-sensitive comparison reads a leading '-' as descending order; the other takes the
	// sort key as it stands.
	if (!fNoCase && !tag.empty() && tag[0] == '-')
		tag.erase(0, 1);
	const size_t slash = row->key.rfind('/');
	std::string key = slash != std::string::npos ? row->key.substr(0, slash + 1) : "";
	const AttributeList* tags = row->record->fTags;
	const AttributeItem* item = tags != nullptr ? tags->Find(tag.c_str()) : nullptr;
	if (item == nullptr) {
		key += "ZZZZZ";
		key += row->record->fName;
	} else if (tag == kFunctionTag) {
		const int32 bits = FunctionBits(tags);
		for (int32 bit = 32; bit >= 1; bit >>= 1)
			key += (bits & bit) != 0 ? '1' : '0';
	} else
		key += item->Value();
	row->sortKey = key;
}

void Builder::_SortChildren(std::vector<Row*>* rows)
{
	for (Row* row : *rows)
		_ComputeSortKey(row);
	const bool descending =
		fSorting && !fByName && !fNoCase && fView->sortKey[0] == '-';
	const bool noCase = fNoCase;
	std::stable_sort(rows->begin(), rows->end(), [descending, noCase](const Row* a, const Row* b) {
		int32 order = noCase ? CompareSortKeysNoCase(a->sortKey.c_str(), b->sortKey.c_str())
							 : CompareSortKeys(a->sortKey.c_str(), b->sortKey.c_str());
		if (descending)
			order = -order;
		return order < 0;
	});
	for (Row* row : *rows)
		_SortChildren(&row->children);
}

void Builder::Sort()
{
	// Sorting and grouping both off: the rows stay in record order.
	if (!fSorting && !fGrouping)
		return;
	_SortChildren(&fTop);
}

// #pragma mark - into the list

void Builder::_Deliver(UIList* list, Row* row, UIListItem* parent)
{
	UIStringItem* item = new UIStringItem(row->text.c_str());
	if (row->bold)
		item->SetFont(fView->boldFont);
	item->SetTag(strdup(row->key.c_str()), true);
	if (row->record != nullptr) {
		item->SetData(row->record);
		item->SetSelectable(true);
		item->SetSelectionMode((fView->flags & kViewSingleSelection) != 0 ? 1 : 0);
	} else {
		item->SetSelectable(false);
		item->SetSelectionMode(-1);
	}
	if (row->collapsed)
		item->SetExpanded(false);
	list->AddItem(item, -1, parent);
	if (row->selected)
		item->Select();
	if (row->newRecordRow && fView->rowAddedHook != nullptr)
		fView->rowAddedHook(item, row->hookRecord);
	for (Row* child : row->children)
		_Deliver(list, child, item);
}

void Builder::Deliver(UIList* list)
{
	for (Row* row : fTop)
		_Deliver(list, row, nullptr);
}

int32 CompareKeys(const char* a, const char* b, bool noCase)
{
	if (isdigit((unsigned char)a[0]) && isdigit((unsigned char)b[0])) {
		// Leading numbers compare as numbers; digits beyond what a long long holds count as
		// equal and go on to the character comparison.
		const long long na = strtoll(a, nullptr, 10);
		const long long nb = strtoll(b, nullptr, 10);
		if (na != nb)
			return na < nb ? -1 : 1;
	}
	for (size_t i = 0;; i++) {
		int32 ca = (int8)a[i];
		int32 cb = (int8)b[i];
		if (ca == '/')
			ca = 31;
		if (cb == '/')
			cb = 31;
		if (noCase) {
			if (ca >= 'a' && ca <= 'z')
				ca -= 'a' - 'A';
			if (cb >= 'a' && cb <= 'z')
				cb -= 'a' - 'A';
		}
		if (ca != cb)
			return ca < cb ? -1 : 1;
		if (ca == 0)
			return 0;
	}
}

}  // namespace

int32 CompareSortKeys(const char* a, const char* b)
{
	return CompareKeys(a != nullptr ? a : "", b != nullptr ? b : "", false);
}

int32 CompareSortKeysNoCase(const char* a, const char* b)
{
	return CompareKeys(a != nullptr ? a : "", b != nullptr ? b : "", true);
}

void BlankSlashes(char* text)
{
	for (char* c = text; c != nullptr && *c != '\0'; c++) {
		if (*c == '/')
			*c = ' ';
	}
}

void RecordDisplayName(const DatabaseView* view, const DBRecord* record, char* out, size_t size)
{
	out[0] = '\0';
	char value[kViewTextSize];
	if (IsSet(view->prefixTag) && DecorationValue(record, view->prefixTag, value, sizeof(value))) {
		const int32 style = view->prefixStyle;
		const char* open = style == 1 ? "(" : style == 0 ? "" : "[";
		const char* close = style == 1 ? ")" : style == 0 ? " -" : "]";
		StrAppend(out, open, size);
		StrAppend(out, value, size);
		StrAppend(out, close, size);
		StrAppend(out, " ", size);
	}
	char name[kViewTextSize];
	name[0] = '\0';
	view->database->GetRecordName(record, name, sizeof(name));
	StrAppend(out, name, size);
	if (IsSet(view->suffixTag) && DecorationValue(record, view->suffixTag, value, sizeof(value))) {
		const int32 style = view->suffixStyle;
		const char* open = style == 1 ? "(" : style == 0 ? "- " : "[";
		const char* close = style == 1 ? ")" : style == 0 ? "" : "]";
		StrAppend(out, " ", size);
		StrAppend(out, open, size);
		StrAppend(out, value, size);
		StrAppend(out, close, size);
	}
}

void FillRecordList(DatabaseView* view)
{
	if (view == nullptr || view->recordList == nullptr || view->database == nullptr)
		return;
	UIList* list = view->recordList;
	UIWindow* window = list->Window();
	// The list changes under the hierarchy lock, which keeps the window from painting it half
	// built; updates stay off until it is whole.
	UIHierarchyLocker locker(window);
	if (window != nullptr)
		window->EnableUpdates(false, false, true);

	Builder builder(view);
	for (int32 i = 0; i < list->CountItems(); i++) {
		UIListItem* row = list->ItemAt(i);
		if (row->IsSelected() && row->Data() != nullptr)
			builder.Remember(static_cast<DBRecord*>(row->Data()));
	}
	const bool autoUpdate = list->AutoUpdate();
	list->SetAutoUpdate(false);
	list->RemoveAllItems();

	Database* database = view->database;
	for (int32 i = 0; DBRecord* record = database->RecordAt(i); i++)
		builder.Add(record);
	builder.Sort();
	builder.Deliver(list);
	list->UpdateVisibility(nullptr);
	list->SetAutoUpdate(autoUpdate);

	if (window != nullptr)
		window->EnableUpdates(true, false, true);
	// The tags shown belonged to the old selection.
	if (view->tagList != nullptr)
		view->tagList->RemoveAllItems();
}
