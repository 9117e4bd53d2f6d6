// A growable list of untyped pointers that the list does not own, used by the sound files: the
// framework's PList, with a capacity policy of its own (a first array of 20 slots, growth by 512
// at least) and texts matched exactly.
#pragma once

#include "framework/PList.h"
#include "framework/PTypes.h"

class AVList {
public:
	// Receives the addresses of two item slots, as the C library's qsort does.
	typedef int (*CompareFunc)(const void* a, const void* b);

	// A list made without a capacity, or with one below 1, starts with this many slots.
	static constexpr int32 kDefaultCapacity = 20;
	// A full list grows by half again, and by this many slots at least.
	static constexpr int32 kGrowStep = 512;

	explicit AVList(int32 capacity = kDefaultCapacity);
	// Copies the pointers, with room for kDefaultCapacity more.
	AVList(const AVList& other);
	virtual ~AVList();

	AVList& operator=(const AVList&) = delete;

	// Adding and removing; false when no memory is left for a larger array.
	bool AddItem(void* item);
	// An index below 0 or above the count appends.
	bool AddItemAt(void* item, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItemAt(int32 index);
	void MakeEmpty() { fList.MakeEmpty(); }

	// Access; ItemAt gives null outside the list, ItemAtFast expects a valid index.
	void* ItemAt(int32 index) const;
	void* ItemAtFast(int32 index) const { return fList.Items()[index]; }
	void* FirstItem() const { return ItemAt(0); }
	void* LastItem() const { return ItemAt(CountItems() - 1); }
	void** Items() const { return fList.Items(); }
	bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
	// True when an item, read as a NUL-terminated text, equals text exactly.
	bool HasString(const char* text) const;
	int32 IndexOf(const void* item) const;
	int32 CountItems() const { return fList.CountItems(); }
	bool IsEmpty() const { return fList.IsEmpty(); }
	int32 Capacity() const { return fList.Capacity(); }

	// Reordering and storage.
	void SwapWith(AVList& other);
	void SortItems(CompareFunc compare);
	// Reallocates only when capacity is larger than now; false when no memory is left.
	bool GrowTo(int32 capacity);

private:
	// Room for one more item, grown by the list's own policy so that PList never grows itself.
	bool _RoomForOne();

	PList fList;
};
