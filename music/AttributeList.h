// A record's tags (key=value and bare-key items parsed from record text), the filter
// conditions evaluated over them, and the key=value splitter.
#pragma once

#include <cstddef>
#include <string>

#include "framework/PList.h"
#include "framework/PTypes.h"

constexpr int32 kAttributeKeySize = 128;
// Values up to 15 characters live inside their item.
constexpr int32 kAttributeInlineSize = 16;

struct AttributeItem {
	// The key comes first so that an item can be read as its key text.
	char fKey[kAttributeKeySize];
	char* fValue;
	bool fInline;
	char fInlineValue[kAttributeInlineSize];

	AttributeItem(const char* key, const char* value);
	~AttributeItem();

	AttributeItem(const AttributeItem&) = delete;
	AttributeItem& operator=(const AttributeItem&) = delete;

	const char* Key() const { return fKey; }
	const char* Value() const { return fValue; }
	void SetValue(const char* value);
};

// One element of the condition array of AttributeList::EvaluateFilter.
struct FilterCondition {
	enum {
		kOr = 0,
		kAnd = 1
	};
	enum {
		kHas = 0,
		kHasNot = 1,
		kEquals = 2,
		kNotEquals = 3
	};

	int32 fCombine;
	int32 fTest;
	char fKey[kAttributeKeySize];
	char fValue[kAttributeKeySize];
};

// Items in the order they were added; duplicates stay separate. Keys are found without regard to
// ASCII case; values keep theirs.
class AttributeList {
public:
	explicit AttributeList(const char* text = nullptr);
	AttributeList(const AttributeList& other);
	AttributeList& operator=(const AttributeList& other);
	~AttributeList();

	void Clear();
	// Clears the list, then reads items up to the end of the text or the first control byte.
	void Parse(const char* text);
	// Writes "key=value; " or "key; " per item. A plain value is written as it is; one holding
	// ';', starting with a blank or a quote, or holding quotes that would run on into the next
	// field is written in a quoted form that reads back whole (or, when none does, with its
	// quotes turned into apostrophes). 0, or the length needed when the next item would not
	// fit (the items written so far stay).
	int32 Format(char* buffer, int32 capacity) const;

	AttributeItem* ItemAt(int32 index) const;
	int32 CountItems() const { return fItems.CountItems(); }
	AttributeItem* Find(const char* key) const;
	bool Has(const char* key) const { return Find(key) != nullptr; }
	// 1 with the value copied (cut to outSize - 1 bytes, never inside a UTF-8 sequence), or 0
	// with out left unchanged.
	int32 GetString(const char* key, char* out, size_t outSize) const;
	template <size_t N>
	int32 GetString(const char* key, char (&out)[N]) const
	{
		return GetString(key, out, N);
	}
	// The value text, or null when the key is missing.
	const char* GetValue(const char* key) const;
	bool ValueContainsWord(const char* key, const char* word) const;
	bool ValueEquals(const char* key, const char* text) const;

	void Set(const char* key, const char* value);
	void SetString(const char* key, const char* value) { Set(key, value); }
	void SetInt(const char* key, int32 number);
	// 1 when something changed, else 0.
	int32 Replace(const char* oldKey, const char* newKey, const char* value);
	void Remove(const char* key);

	// 0 or 1, or start when there is no condition (callers pass -1 and take it as a match).
	int32 EvaluateFilter(int32 count, const FilterCondition* conditions, int32 start) const;

private:
	// The text that Format writes for value.
	static std::string _WrittenValue(const char* value);
	void _Add(const char* key, const char* value);

	PList fItems;
};

// Divides text at its first '=': before it into key, after it into value (empty without '=').
void SplitKeyValue(const char* text, char* key, size_t keySize, char* value, size_t valueSize);

template <size_t K, size_t V>
inline void SplitKeyValue(const char* text, char (&key)[K], char (&value)[V])
{
	SplitKeyValue(text, key, K, value, V);
}
