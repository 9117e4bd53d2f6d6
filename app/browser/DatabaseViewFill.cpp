// The record list of a browser view: one pass over the records builds the rows (filtered,
// grouped, keyed and named), the rows of each group are sorted among themselves, and the list
// receives them in their final order.
#include "DatabaseView.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/PStringUtils.h"
#include "graphics/PText2.h"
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

// Rows and their texts live in the builder's arena, which goes as a whole: a row is never
// destroyed by itself. The texts end in a NUL.
struct Row {
	bool group = false;
	bool bold = false;
	bool collapsed = false;
	bool selected = false;
	bool newRecordRow = false;
	std::string_view text;
	std::string_view key;
	// What the row sorts by: its key, or the key it has under a sort by a tag.
	const char* sortText = "";
	DBRecord* record = nullptr;
	DBRecord* hookRecord = nullptr;
	Row* parent = nullptr;
	Row* firstChild = nullptr;
	Row* lastChild = nullptr;
	Row* next = nullptr;
	int32 childCount = 0;
};

size_t HashKey(std::string_view key)
{
	return std::hash<std::string_view>()(key);
}

// A key's hash joined with the parent it is under.
size_t HashUnder(const Row* parent, size_t keyHash)
{
	uint64 mixed = (uint64)keyHash ^ (uint64)(uintptr_t)parent;
	mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
	mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
	return (size_t)(mixed ^ (mixed >> 31));
}

// Rows found by a hash and a test of the row: open addressing over one array, whose slots keep
// the hash, so that a probe touches a row only when the hashes agree.
class RowTable {
public:
	explicit RowTable(size_t expected)
	{
		size_t capacity = 16;
		while (capacity < expected * 2)
			capacity *= 2;
		fSlots.assign(capacity, Slot{0, nullptr});
	}

	template <typename Match>
	Row* Find(size_t hash, Match match) const
	{
		const size_t mask = fSlots.size() - 1;
		for (size_t i = hash & mask; fSlots[i].row != nullptr; i = (i + 1) & mask) {
			if (fSlots[i].hash == hash && match(fSlots[i].row))
				return fSlots[i].row;
		}
		return nullptr;
	}

	// The row goes in unless a row that matches is there already: the first one stays.
	template <typename Match>
	void Add(size_t hash, Row* row, Match match)
	{
		if ((fCount + 1) * 2 > fSlots.size())
			_Grow();
		const size_t mask = fSlots.size() - 1;
		size_t i = hash & mask;
		for (; fSlots[i].row != nullptr; i = (i + 1) & mask) {
			if (fSlots[i].hash == hash && match(fSlots[i].row))
				return;
		}
		fSlots[i] = Slot{hash, row};
		fCount++;
	}

private:
	struct Slot {
		size_t hash;
		Row* row;
	};

	void _Grow()
	{
		std::vector<Slot> old(fSlots.size() * 2, Slot{0, nullptr});
		old.swap(fSlots);
		const size_t mask = fSlots.size() - 1;
		for (const Slot& slot : old) {
			if (slot.row == nullptr)
				continue;
			size_t i = slot.hash & mask;
			while (fSlots[i].row != nullptr)
				i = (i + 1) & mask;
			fSlots[i] = slot;
		}
	}

	std::vector<Slot> fSlots;
	size_t fCount = 0;
};

// The rows of the list before it is filled anew, for the new rows of the same records and
// groups: a row keeps its measured text and its tag when they stay the same. Rows left over
// are deleted with the spares.
class SpareRows {
public:
	SpareRows(std::vector<UIListItem*>* rows, PFont* boldFont) : fBoldFont(boldFont)
	{
		size_t capacity = 16;
		while (capacity < rows->size() * 2)
			capacity *= 2;
		fSlots.assign(capacity, Slot{nullptr, nullptr});
		for (UIListItem* row : *rows) {
			auto* item = dynamic_cast<UIStringItem*>(row);
			if (item == nullptr || item->ColumnTextObject() != nullptr) {
				delete row;
				continue;
			}
			if (item->Data() != nullptr)
				_Put(item);
			else
				fGroups.emplace(std::string_view(item->Tag() != nullptr ? item->Tag() : ""), item);
		}
		rows->clear();
	}
	~SpareRows()
	{
		for (const Slot& slot : fSlots)
			delete slot.item;
		for (auto& group : fGroups)
			delete group.second;
	}

	// The rows no new row took go to held, up to limit rows in all; the others are deleted.
	void Hold(std::vector<UIListItem*>* held, size_t limit)
	{
		for (Slot& slot : fSlots) {
			if (slot.item != nullptr && held->size() < limit) {
				held->push_back(slot.item);
				slot.item = nullptr;
			}
		}
		for (auto it = fGroups.begin(); it != fGroups.end() && held->size() < limit;) {
			held->push_back(it->second);
			it = fGroups.erase(it);
		}
	}
	SpareRows(const SpareRows&) = delete;
	SpareRows& operator=(const SpareRows&) = delete;

	// A spare row of that record, or of that group when the record is null, in that font.
	UIStringItem* Take(const DBRecord* record, std::string_view key, bool bold)
	{
		if (record == nullptr) {
			auto [from, to] = fGroups.equal_range(key);
			for (auto it = from; it != to; ++it) {
				if (_Bold(it->second) == bold) {
					UIStringItem* item = it->second;
					fGroups.erase(it);
					return item;
				}
			}
			return nullptr;
		}
		const size_t mask = fSlots.size() - 1;
		for (size_t i = _Hash(record) & mask; fSlots[i].record != nullptr; i = (i + 1) & mask) {
			Slot& slot = fSlots[i];
			if (slot.record == record && slot.item != nullptr && _Bold(slot.item) == bold) {
				UIStringItem* item = slot.item;
				// The record stays, so that later probes go on past the slot.
				slot.item = nullptr;
				return item;
			}
		}
		return nullptr;
	}

private:
	struct Slot {
		const void* record;
		UIStringItem* item;
	};

	static size_t _Hash(const void* record)
	{
		return HashUnder(nullptr, (size_t)(uintptr_t)record);
	}
	bool _Bold(const UIStringItem* item) const { return item->TextObject()->Font() == fBoldFont; }

	void _Put(UIStringItem* item)
	{
		const size_t mask = fSlots.size() - 1;
		size_t i = _Hash(item->Data()) & mask;
		while (fSlots[i].record != nullptr)
			i = (i + 1) & mask;
		fSlots[i] = Slot{item->Data(), item};
	}

	PFont* fBoldFont;
	std::vector<Slot> fSlots;
	std::unordered_multimap<std::string_view, UIStringItem*> fGroups;
};

class Builder {
public:
	Builder(DatabaseView* view, int32 records) :
		fView(view),
		fGrouping(IsSet(view->groupKey)),
		fSorting(IsSet(view->sortKey)),
		fByName(IsName(view->sortKey)),
		fNoCase((view->database->GetFlags() & kBrowserNoCase) != 0),
		fUngroupedAmongGroups((view->database->GetFlags() & kBrowserUngroupedAmongGroups) != 0),
		fCollapsed((view->database->GetFlags() & kBrowserCollapsed) != 0),
		fArena(_ArenaRoom(view, records), view->fillArena.size()),
		fByKey((size_t)records),
		fByParentKey((size_t)records)
	{
	}

	void Remember(DBRecord* record) { fSelected.insert(record); }
	void Add(DBRecord* record);
	void Sort();
	void Deliver(UIList* list, SpareRows* spares);
	Row* FindOrAddGroup(const std::string& key, const std::string& label);

private:
	// The view's room for the rows, made to fit the records: kept from fill to fill, so that
	// the rows are built in memory already at hand.
	static void* _ArenaRoom(DatabaseView* view, int32 records)
	{
		const size_t wanted = std::max<size_t>(4096, (size_t)records * 128);
		if (view->fillArena.size() < wanted || view->fillArena.size() > wanted * 4)
			view->fillArena.assign(wanted, 0);
		return view->fillArena.data();
	}

	void _AddOnce(DBRecord* record, const char* groupLabel, const char* groupKey);
	Row* _NewRow(Row* parent);
	void _SetKey(Row* row, std::string_view key);
	std::string_view _Keep(std::string_view text);
	Row* _ByKey(std::string_view key) const;
	Row* _Child(const Row* parent, std::string_view key) const;
	// A row as the sort sees it: its sort text's leading number, its first collated bytes as
	// one number and where the others lie.
	struct Collated {
		uint64 head;
		size_t rest;
		size_t restLength;
		bool numbered;
		long long number;
		Row* row;
	};
	void _SortChildren(Row* owner);
	void _Collate(std::vector<Collated>* items);
	void _ComputeSortKey(Row* row);
	void _Deliver(UIList* list, Row* row, UIListItem* parent, SpareRows* spares);

	DatabaseView* fView;
	bool fGrouping, fSorting, fByName, fNoCase, fUngroupedAmongGroups, fCollapsed;
	std::pmr::monotonic_buffer_resource fArena;
	// The top rows are the children of the root, yet have no parent.
	Row fRoot;
	// The first row whose key is that key; the row of a key under a parent.
	RowTable fByKey;
	RowTable fByParentKey;
	// The keys being made and the collated sort texts, kept so that their room is reused.
	std::string fGroupKey, fKey;
	std::vector<uint8> fCollation;
	std::unordered_set<const DBRecord*> fSelected;
};

Row* Builder::_NewRow(Row* parent)
{
	Row* row = new (fArena.allocate(sizeof(Row), alignof(Row))) Row();
	row->parent = parent;
	Row* owner = parent != nullptr ? parent : &fRoot;
	if (owner->lastChild != nullptr)
		owner->lastChild->next = row;
	else
		owner->firstChild = row;
	owner->lastChild = row;
	owner->childCount++;
	return row;
}

std::string_view Builder::_Keep(std::string_view text)
{
	char* copy = static_cast<char*>(fArena.allocate(text.size() + 1, 1));
	memcpy(copy, text.data(), text.size());
	copy[text.size()] = '\0';
	return std::string_view(copy, text.size());
}

// Once, on a new row: a row keeps its key.
void Builder::_SetKey(Row* row, std::string_view key)
{
	row->key = _Keep(key);
	const size_t hash = HashKey(key);
	fByKey.Add(hash, row, [key](const Row* other) { return other->key == key; });
	const Row* parent = row->parent;
	fByParentKey.Add(HashUnder(parent, hash), row,
		[key, parent](const Row* other) { return other->parent == parent && other->key == key; });
}

Row* Builder::_ByKey(std::string_view key) const
{
	return fByKey.Find(HashKey(key), [key](const Row* other) { return other->key == key; });
}

Row* Builder::_Child(const Row* parent, std::string_view key) const
{
	return fByParentKey.Find(HashUnder(parent, HashKey(key)),
		[key, parent](const Row* other) { return other->parent == parent && other->key == key; });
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
	row->text = _Keep(labelCut != std::string::npos ? label.substr(labelCut + 1) : label);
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
	std::string& groupKey = fGroupKey;
	groupKey.assign(groupKeyText != nullptr ? groupKeyText : "");
	if (groupKey.compare(0, 10, "Generators") == 0)
		groupKey.replace(0, 10, "000000    ");
	else if (groupKey.compare(0, 17, "Generator Presets") == 0)
		groupKey.replace(0, 17, "000001           ");

	Row* groupRow = nullptr;
	if (fGrouping && groupLabel != nullptr && groupLabel[0] != '\0') {
		groupRow = _ByKey(groupKey);
		if (groupRow == nullptr) {
			const std::string label = groupLabel;
			const size_t keyCut = groupKey.rfind('/');
			const size_t labelCut = label.rfind('/');
			Row* parent = nullptr;
			if (keyCut != std::string::npos && labelCut != std::string::npos)
				parent = FindOrAddGroup(groupKey.substr(0, keyCut), label.substr(0, labelCut));
			groupRow = _NewRow(parent);
			groupRow->group = true;
			groupRow->bold = true;
			groupRow->text =
				_Keep(labelCut != std::string::npos ? label.substr(labelCut + 1) : label);
			_SetKey(groupRow, groupKey);
		}
	}

	char name[kRecordNameSize];
	StrCopy(name, record->fName);
	BlankSlashes(name);
	std::string& key = fKey;
	key.assign(groupKey);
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
		row->text = _Keep(text);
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
		row->sortText = row->key.data();
		return;
	}
	std::string tag = fView->sortKey;
	// The case-sensitive comparison reads a leading '-' as descending order; the other takes the
	// sort key as it stands.
	if (!fNoCase && !tag.empty() && tag[0] == '-')
		tag.erase(0, 1);
	const size_t slash = row->key.rfind('/');
	std::string key(slash != std::string::npos ? row->key.substr(0, slash + 1) : "");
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
	row->sortText = _Keep(key).data();
}

void Builder::_SortChildren(Row* owner)
{
	if (owner->firstChild == nullptr)
		return;
	std::vector<Collated> items;
	items.reserve((size_t)owner->childCount);
	for (Row* row = owner->firstChild; row != nullptr; row = row->next) {
		_ComputeSortKey(row);
		items.push_back(Collated{0, 0, 0, false, 0, row});
	}
	_Collate(&items);
	const bool descending = fSorting && !fByName && !fNoCase && fView->sortKey[0] == '-';
	const uint8* bytes = fCollation.data();
	std::stable_sort(items.begin(), items.end(),
		[descending, bytes](const Collated& a, const Collated& b) {
			int32 order = 0;
			if (a.numbered && b.numbered && a.number != b.number)
				order = a.number < b.number ? -1 : 1;
			else if (a.head != b.head)
				order = a.head < b.head ? -1 : 1;
			else {
				const size_t length = std::min(a.restLength, b.restLength);
				order = memcmp(bytes + a.rest, bytes + b.rest, length);
			}
			if (descending)
				order = -order;
			return order < 0;
		});
	owner->firstChild = items.front().row;
	owner->lastChild = items.back().row;
	for (size_t i = 0; i < items.size(); i++)
		items[i].row->next = i + 1 < items.size() ? items[i + 1].row : nullptr;
	for (const Collated& item : items)
		_SortChildren(item.row);
}

// The sort texts as bytes whose plain order is the sort keys' order: '/' as 31, letters folded
// when the database ignores case, every byte moved so that the signed order becomes the unsigned
// one, the terminator kept as the least byte. What every text begins with is left out of the
// comparison, and the next eight bytes are compared as one number.
void Builder::_Collate(std::vector<Collated>* items)
{
	fCollation.clear();
	std::vector<size_t> starts;
	starts.reserve(items->size());
	for (Collated& item : *items) {
		const char* text = item.row->sortText;
		starts.push_back(fCollation.size());
		if (isdigit((unsigned char)text[0])) {
			item.numbered = true;
			item.number = strtoll(text, nullptr, 10);
		}
		for (size_t i = 0;; i++) {
			int32 c = (int8)text[i];
			if (c == '/')
				c = 31;
			if (fNoCase && c >= 'a' && c <= 'z')
				c -= 'a' - 'A';
			fCollation.push_back((uint8)((uint8)(int8)c ^ 0x80));
			if (c == 0)
				break;
		}
	}
	fCollation.push_back(0);
	// The length all texts share, terminators included.
	size_t common = SIZE_MAX;
	const size_t firstLength = (items->size() > 1 ? starts[1] : fCollation.size() - 1) - starts[0];
	for (size_t k = 1; k < items->size(); k++) {
		const size_t end = k + 1 < items->size() ? starts[k + 1] : fCollation.size() - 1;
		const size_t length = std::min(firstLength, end - starts[k]);
		size_t same = 0;
		while (same < length && same < common
			&& fCollation[starts[0] + same] == fCollation[starts[k] + same])
			same++;
		common = std::min(common, same);
	}
	if (common == SIZE_MAX)
		common = 0;
	for (size_t k = 0; k < items->size(); k++) {
		Collated& item = (*items)[k];
		const size_t end = k + 1 < items->size() ? starts[k + 1] : fCollation.size() - 1;
		size_t at = starts[k] + std::min(common, end - starts[k]);
		uint64 head = 0;
		for (int32 i = 0; i < 8; i++) {
			head <<= 8;
			if (at < end)
				head |= fCollation[at++];
		}
		item.head = head;
		item.rest = at;
		item.restLength = end - at;
	}
}

void Builder::Sort()
{
	// Sorting and grouping both off: the rows stay in record order.
	if (!fSorting && !fGrouping)
		return;
	_SortChildren(&fRoot);
}

// #pragma mark - into the list

void Builder::_Deliver(UIList* list, Row* row, UIListItem* parent, SpareRows* spares)
{
	UIStringItem* item =
		spares != nullptr ? spares->Take(row->record, row->key, row->bold) : nullptr;
	if (item != nullptr) {
		if (strcmp(item->Text(), row->text.data()) != 0)
			item->SetText(row->text.data());
		if (item->Tag() == nullptr || row->key != item->Tag())
			item->SetTag(strdup(row->key.data()), true);
	} else {
		item = new UIStringItem(row->text.data());
		if (row->bold)
			item->SetFont(fView->boldFont);
		item->SetTag(strdup(row->key.data()), true);
	}
	item->SetData(row->record);
	if (row->record != nullptr) {
		item->SetSelectable(true);
		item->SetSelectionMode((fView->flags & kViewSingleSelection) != 0 ? 1 : 0);
	} else {
		item->SetSelectable(false);
		item->SetSelectionMode(-1);
	}
	item->SetExpanded(!row->collapsed);
	list->AddItem(item, -1, parent);
	if (row->selected)
		item->Select();
	if (row->newRecordRow && fView->rowAddedHook != nullptr)
		fView->rowAddedHook(item, row->hookRecord);
	for (Row* child = row->firstChild; child != nullptr; child = child->next)
		_Deliver(list, child, item, spares);
}

void Builder::Deliver(UIList* list, SpareRows* spares)
{
	for (Row* row = fRoot.firstChild; row != nullptr; row = row->next)
		_Deliver(list, row, nullptr, spares);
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
	// The list changes under the hierarchy lock, which keeps the window from painting it half
	// built (or opening its closed panel while it is rebuilt); updates stay off until it is whole.
	UIHierarchyLocker locker(ViewWindow(view));
	UIWindow* window = list->Window();
	if (window != nullptr)
		window->EnableUpdates(false, false, true);

	{
		Builder builder(view, view->database->CountRecords());
		for (int32 i = 0; i < list->CountItems(); i++) {
			UIListItem* row = list->ItemAt(i);
			if (row->IsSelected() && row->Data() != nullptr)
				builder.Remember(static_cast<DBRecord*>(row->Data()));
		}
		const bool autoUpdate = list->AutoUpdate();
		list->SetAutoUpdate(false);
		// The old rows serve the new ones, unless a hook decorates the rows it is given.
		// Rows held from earlier fills join them, so that a filter let go of again finds its
		// rows made.
		std::unique_ptr<SpareRows> spares;
		if (view->rowAddedHook == nullptr && view->boldFont != nullptr) {
			std::vector<UIListItem*> taken;
			taken.swap(view->heldRows);
			list->TakeAllItems(&taken);
			spares = std::make_unique<SpareRows>(&taken, view->boldFont);
		} else
			list->RemoveAllItems();

		Database* database = view->database;
		for (int32 i = 0; DBRecord* record = database->RecordAt(i); i++)
			builder.Add(record);
		builder.Sort();
		builder.Deliver(list, spares.get());
		if (spares != nullptr)
			spares->Hold(&view->heldRows, (size_t)database->CountRecords());
		spares.reset();
		list->UpdateVisibility(nullptr);
		list->SetAutoUpdate(autoUpdate);
	}

	if (window != nullptr)
		window->EnableUpdates(true, false, true);
	// The tags shown belonged to the old selection.
	if (view->tagList != nullptr)
		view->tagList->RemoveAllItems();
}
