// Tag lists: parsing from record text, formatting, lookups, changes and filter evaluation.
#include "AttributeList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/PStringUtils.h"
#include "music/RecordFile.h"

namespace {

bool IsKeyChar(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
		|| c == '-';
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

// Bytes below 32 end a list (a record's line end). Bytes from 128 up are text: record files
// hold UTF-8, and cutting a value at its first such byte would drop the rest of the record.
bool IsControl(char c)
{
	// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
	// for a control byte.
	return (uint8)c < 32;
}

}  // namespace

// #pragma mark - AttributeItem

AttributeItem::AttributeItem(const char* key, const char* value) :
	fValue(fInlineValue),
	fInline(true)
{
	StrCopy(fKey, key);
	// SetValue keeps the old value when it can't allocate, so a valid empty string has to be in
	// place first.
	fInlineValue[0] = '\0';
	SetValue(value);
}

AttributeItem::~AttributeItem()
{
	if (!fInline)
		free(fValue);
}

// value may point into this item's own text: each path copies it before the old block is freed.
// fInline is true exactly while fValue points at fInlineValue, and only a heap block is freed.
void AttributeItem::SetValue(const char* value)
{
	if (value == nullptr)
		value = "";
	size_t length = strlen(value);
	if (length < (size_t)kAttributeInlineSize) {
		// The value may live in our own heap copy; move it in before freeing.
		memmove(fInlineValue, value, length + 1);
		if (!fInline)
			free(fValue);
		fValue = fInlineValue;
		fInline = true;
		return;
	}
	// The block's size isn't stored, but it holds at least the current text, so anything no longer
	// than that fits. Going from 40 bytes to 20 reuses the block; a following value of 30 then
	// allocates anew.
	if (!fInline && strlen(fValue) >= length) {
		memmove(fValue, value, length + 1);
		return;
	}
	char* copy = (char*)malloc(length + 1);
	if (copy == nullptr)
		return;
	memcpy(copy, value, length + 1);
	if (!fInline)
		free(fValue);
	fValue = copy;
	fInline = false;
}

// #pragma mark - AttributeList

AttributeList::AttributeList(const char* text)
{
	if (text != nullptr)
		Parse(text);
}

AttributeList::AttributeList(const AttributeList& other)
{
	for (int32 i = 0; i < other.CountItems(); i++)
		_Add(other.ItemAt(i)->Key(), other.ItemAt(i)->Value());
}

AttributeList& AttributeList::operator=(const AttributeList& other)
{
	// Without this check Clear would delete the items about to be copied.
	if (this == &other)
		return *this;
	Clear();
	for (int32 i = 0; i < other.CountItems(); i++)
		_Add(other.ItemAt(i)->Key(), other.ItemAt(i)->Value());
	return *this;
}

AttributeList::~AttributeList()
{
	Clear();
}

void AttributeList::Clear()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete (AttributeItem*)fItems.ItemAt(i);
	fItems.MakeEmpty();
}

void AttributeList::_Add(const char* key, const char* value)
{
	AttributeItem* item = new AttributeItem(key, value);
	if (!fItems.AddItem(item))
		delete item;
}

// text must not point into a value of this list, because Clear deletes the items first. For a=1;
// b; c="x;y" the values are 1, empty and x;y.
void AttributeList::Parse(const char* text)
{
	Clear();
	if (text == nullptr)
		return;
	const char* p = text;
	char key[kAttributeKeySize];
	for (;;) {
		while (IsBlank(*p))
			p++;
		if (*p == '\0' || IsControl(*p))
			return;

		const char* keyStart = p;
		while (IsKeyChar(*p))
			p++;
		size_t keyLength = (size_t)(p - keyStart);
		// A key over 127 bytes is cut, but p has already passed all of it, so the '=' is still
		// found.
		if (keyLength >= sizeof(key))
			keyLength = sizeof(key) - 1;
		memcpy(key, keyStart, keyLength);
		key[keyLength] = '\0';
		while (IsBlank(*p))
			p++;

		if (*p == '=') {
			p++;
			while (IsBlank(*p))
				p++;
			const char* valueStart = p;
			bool quoted = false;
			// Inside quotes a ';' belongs to the value; a quote left open lets the value run to
			// the end of the text or a control byte.
			while (*p != '\0' && !IsControl(*p) && (quoted || *p != ';')) {
				if (quoted && *p == '\\' && p[1] == '"') {
					p += 2;
					continue;
				}
				if (*p == '"')
					quoted = !quoted;
				p++;
			}
			const char* valueEnd = p;
			if (valueStart < valueEnd && *valueStart == '"') {
				valueStart++;
				// For a lone quote valueEnd[-1] would be the opening quote itself, and dropping it
				// again would put the end before the start.
				if (valueEnd > valueStart && valueEnd[-1] == '"')
					valueEnd--;
			}
			size_t length = (size_t)(valueEnd - valueStart);
			char inlineValue[256];
			char* value = length < sizeof(inlineValue) ? inlineValue : (char*)malloc(length + 1);
			if (value == nullptr)
				return;
			memcpy(value, valueStart, length);
			value[length] = '\0';
			_Add(key, value);
			if (value != inlineValue)
				free(value);
		} else
			_Add(key, "");

		while (IsBlank(*p))
			p++;
		if (*p != ';')
			return;
		// Skips empty fields, so "a;;b" gives two items and a closing "; " adds none.
		while (*p == ';' || IsBlank(*p))
			p++;
	}
}

int32 AttributeList::Format(char* buffer, int32 capacity) const
{
	if (buffer == nullptr || capacity <= 0)
		return 0;
	buffer[0] = '\0';
	size_t used = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		const AttributeItem* item = ItemAt(i);
		std::string value = _WrittenValue(item->Value());
		size_t keyLength = strlen(item->Key());
		// The ten bytes cover '=', "; " and the terminator with some to spare: "a=1; " takes 6
		// bytes yet asks for 12. The result counts the list only up to this item, so a caller that
		// enlarges the buffer may have to try again.
		size_t needed = used + keyLength + value.size() + 10;
		if (needed > (size_t)capacity)
			return (int32)needed;
		int written;
		if (value.empty())
			written = snprintf(buffer + used, (size_t)capacity - used, "%s; ", item->Key());
		else {
			written = snprintf(buffer + used, (size_t)capacity - used, "%s=%s; ", item->Key(),
				value.c_str());
		}
		if (written > 0)
			used += (size_t)written;
	}
	return 0;
}

namespace {

// True when "k=" + written reads back as value and leaves the field after it alone.
bool ReadsBackAs(const std::string& written, const char* value)
{
	// The second field shows up an open quote, which would swallow "next" and leave a single item.
	std::string line = "k=" + written + "; next; ";
	AttributeList probe(line.c_str());
	return probe.CountItems() == 2 && strcmp(probe.ItemAt(0)->Value(), value) == 0
		&& strcmp(probe.ItemAt(1)->Key(), "next") == 0;
}

}  // namespace

// A plain value is written as it is. One holding ';', starting with a blank or a quote, or
// whose quotes would run on into the next field is written in the first quoted form that
// reads back whole. A value no form can carry has its quotes turned into apostrophes, so that
// at least the tags after it survive the save.
std::string AttributeList::_WrittenValue(const char* value)
{
	std::string plain(value);
	if (plain.empty())
		return plain;
	bool special =
		IsBlank(value[0]) || strchr(value, ';') != nullptr || strchr(value, '"') != nullptr;
	if (!special)
		return plain;
	// The value a;b fails plain, where it reads as two fields, and passes in quotes. For a;"b a
	// closing quote would count as a new opening one, so only the third form, with no closing
	// quote, reads back.
	const std::string forms[] = {plain, "\"" + plain + "\"", "\"" + plain};
	for (const std::string& form : forms) {
		if (ReadsBackAs(form, value))
			return form;
	}
	for (char& c : plain) {
		if (c == '"')
			c = '\'';
	}
	std::string quoted = "\"" + plain + "\"";
	if (ReadsBackAs(quoted, plain.c_str()))
		return quoted;
	// Only a backslash before the closing quote is left to fail: the value is then written
	// without the characters that would need the quotes.
	for (char& c : plain) {
		if (c == ';')
			c = ',';
	}
	size_t first = plain.find_first_not_of(" \t");
	return first != std::string::npos ? plain.substr(first) : std::string();
}

AttributeItem* AttributeList::ItemAt(int32 index) const
{
	return (AttributeItem*)fItems.ItemAt(index);
}

// The first of several items with the same key wins, which also decides the one that Set, Replace
// and Remove act on.
AttributeItem* AttributeList::Find(const char* key) const
{
	if (key == nullptr)
		return nullptr;
	for (int32 i = 0; i < CountItems(); i++) {
		AttributeItem* item = ItemAt(i);
		if (CompareNoCase(item->Key(), key) == 0)
			return item;
	}
	return nullptr;
}

int32 AttributeList::GetString(const char* key, char* out, size_t outSize) const
{
	const AttributeItem* item = Find(key);
	if (item == nullptr || out == nullptr || outSize == 0)
		return 0;
	if (StrCopy(out, item->Value(), outSize) < strlen(item->Value()))
		TrimPartialCharacter(out);
	return 1;
}

// The pointer leads into the item itself, so it may dangle once that item's value changes or the
// item is removed.
const char* AttributeList::GetValue(const char* key) const
{
	const AttributeItem* item = Find(key);
	return item != nullptr ? item->Value() : nullptr;
}

bool AttributeList::ValueContainsWord(const char* key, const char* word) const
{
	const AttributeItem* item = Find(key);
	if (item == nullptr || word == nullptr || word[0] == '\0')
		return false;
	const char* value = item->Value();
	size_t length = strlen(word);
	auto isBoundary = [](char c) { return c == '\0' || c == ' ' || c == ',' || c == '"'; };
	// Goes on from the next byte after a match inside a longer word: for "pad" in "padded,pad" the
	// first hit fails at the 'd' after it, the second succeeds.
	for (const char* at = strstr(value, word); at != nullptr; at = strstr(at + 1, word)) {
		bool before = at == value || isBoundary(at[-1]);
		if (before && isBoundary(at[length]))
			return true;
	}
	return false;
}

// Ignores case, and lets a stored value that still has its outer quotes match the bare text:
// "Lead" with its quotes equals lead.
bool AttributeList::ValueEquals(const char* key, const char* text) const
{
	const AttributeItem* item = Find(key);
	if (item == nullptr || text == nullptr)
		return false;
	const char* value = item->Value();
	if (value[0] != '"')
		return CompareNoCase(value, text) == 0;
	size_t length = strlen(value);
	if (length < 2 || value[length - 1] != '"')
		return false;
	int32 inner = (int32)length - 2;
	// The lengths must agree first, as the comparison covers just the inner characters and would
	// accept "Leader" for "Lead".
	return (int32)strlen(text) == inner && CompareNoCaseN(value + 1, text, inner) == 0;
}

void AttributeList::Set(const char* key, const char* value)
{
	if (key == nullptr)
		return;
	// Passing key as the new key too keeps the item's place in the list but gives it the caller's
	// spelling.
	if (Find(key) != nullptr) {
		(void)Replace(key, key, value);
		return;
	}
	_Add(key, value);
}

void AttributeList::SetInt(const char* key, int32 number)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", (int)number);
	Set(key, text);
}

int32 AttributeList::Replace(const char* oldKey, const char* newKey, const char* value)
{
	if (newKey == nullptr)
		return 0;
	if (value == nullptr)
		value = "";
	AttributeItem* item = Find(oldKey);
	if (item == nullptr) {
		if (value[0] == '\0')
			return 0;
		Set(newKey, value);
		return 1;
	}
	// Compared byte for byte, so a change of case alone still counts as a change.
	if (strcmp(item->Key(), newKey) == 0 && strcmp(item->Value(), value) == 0)
		return 0;
	StrCopy(item->fKey, newKey);
	item->SetValue(value);
	return 1;
}

void AttributeList::Remove(const char* key)
{
	AttributeItem* item = Find(key);
	if (item == nullptr)
		return;
	fItems.RemoveItem(item);
	delete item;
}

int32 AttributeList::EvaluateFilter(int32 count, const FilterCondition* conditions,
	int32 start) const
{
	int32 carried = start;
	for (int32 i = 0; i < count && conditions != nullptr; i++) {
		const FilterCondition& condition = conditions[i];
		bool isAnd = condition.fCombine == FilterCondition::kAnd;
		bool isOr = condition.fCombine == FilterCondition::kOr;
		// The conditions run left to right with no precedence: a failed kAnd ends with 0 and a met
		// kOr with 1, whatever follows. A start of -1 triggers neither early return, so the first
		// condition is tested.
		if (carried == 0 && isAnd)
			return 0;
		if (carried == 1 && isOr)
			return 1;
		bool result;
		switch (condition.fTest) {
			case FilterCondition::kHas:
				result = Has(condition.fKey);
				break;
			case FilterCondition::kHasNot:
				result = !Has(condition.fKey);
				break;
			case FilterCondition::kEquals:
				result = ValueEquals(condition.fKey, condition.fValue);
				break;
			case FilterCondition::kNotEquals:
				result = !ValueEquals(condition.fKey, condition.fValue);
				break;
			default:
				result = false;
				break;
		}
		if (!result && isAnd)
			return 0;
		if (result && isOr)
			return 1;
		carried = result ? 1 : 0;
	}
	return carried;
}

// #pragma mark - Helpers

void SplitKeyValue(const char* text, char* key, size_t keySize, char* value, size_t valueSize)
{
	if (text == nullptr)
		text = "";
	// Splits at the first '=' and trims nothing: "a=b=c" gives "a" and "b=c".
	const char* equals = strchr(text, '=');
	if (equals == nullptr) {
		StrCopy(key, text, keySize);
		StrCopy(value, "", valueSize);
		return;
	}
	size_t length = (size_t)(equals - text);
	// With a size of 0, keySize - 1 would wrap to a huge number.
	if (keySize > 0) {
		size_t copied = length < keySize - 1 ? length : keySize - 1;
		memcpy(key, text, copied);
		key[copied] = '\0';
	}
	StrCopy(value, equals + 1, valueSize);
}
