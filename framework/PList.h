// An ordered list of untyped pointers that keeps its first eight items inline.
#pragma once

#include "PTypes.h"

class PList {
public:
	// Receives the addresses of two item slots, as the C library's qsort does.
	typedef int (*CompareFunc)(const void* a, const void* b);
	typedef bool (*EachFunc)(void* item);
	typedef bool (*EachWithArgFunc)(void* item, void* arg);

	static constexpr int32 kInlineSlots = 8;
	// Heap arrays grow by half again, and by this many slots at least.
	static constexpr int32 kGrowStep = 128;

	PList();
	PList(const PList& other);
	PList(PList&& other) noexcept;
	virtual ~PList();

	// Copies the pointers (never the objects); the source keeps its own items.
	PList& operator=(const PList& other);
	PList& operator=(PList&& other) noexcept;

	// Adding and removing. The list never owns, copies or deletes the objects.
	bool AddItem(void* item);
	bool Append(void* item) { return AddItem(item); }
	// Inserts before the item at index; an index outside 0 .. count - 1 appends.
	bool AddItemAt(void* item, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItemAt(int32 index);
	// Forgets the items; the storage stays as it is.
	void MakeEmpty();

	// Reordering.
	void SortItems(CompareFunc compare);
	void Swap(PList& other);

	// Access. An index outside the list yields null.
	void* ItemAt(int32 index) const;
	void* GetItem(int32 index) const { return ItemAt(index); }
	// The active item array; valid until the list next grows.
	void** Items() const { return fItems; }
	bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
	bool ContainsItem(const void* item) const { return HasItem(item); }
	// True when an item, read as a NUL-terminated text, equals text ignoring ASCII case.
	bool HasString(const char* text) const;
	int32 IndexOf(const void* item) const;
	int32 CountItems() const { return fCount; }
	bool IsEmpty() const { return fCount < 1; }

	// Calls func for each item in order until it returns true.
	void DoForEach(EachFunc func) const;
	void DoForEachWithArg(EachWithArgFunc func, void* arg) const;

	// Moves the items to a heap array of exactly capacity slots when that is more than now.
	void Reserve(int32 capacity);
	// Slots of the heap array; 0 while the inline slots are in use.
	int32 Capacity() const { return fCapacity; }

private:
	bool _GrowForOne();
	void _CopyFrom(const PList& other);
	void _StealFrom(PList& other);

	void* fInline[kInlineSlots];
	void** fItems;
	int32 fCapacity;
	int32 fCount;
};
