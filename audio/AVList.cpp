// The pointer list: an array of 20 slots to begin with, growing by half again when full.
#include "AVList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Wraps a PList so that growth is decided here: both add calls go through _RoomForOne, which
// enlarges a full array with GrowTo before PList gets the item, and the add is refused when that
// fails. Removal, lookup, swapping and sorting go straight to PList.
AVList::AVList(int32 capacity)
{
	(void)GrowTo(capacity < 1 ? kDefaultCapacity : capacity);
}

AVList::AVList(const AVList& other)
{
	const int32 count = other.CountItems();
	if (GrowTo(count > 0 ? count + kDefaultCapacity : kDefaultCapacity)) {
		for (int32 i = 0; i < count; i++)
			(void)fList.AddItem(other.ItemAtFast(i));
	}
}

AVList::~AVList() = default;

bool AVList::GrowTo(int32 capacity)
{
	fList.Reserve(capacity);
	// Success is judged by the capacity that Reserve leaves behind, so a request at or below the
	// present capacity succeeds too.
	return fList.Capacity() >= capacity;
}

bool AVList::_RoomForOne()
{
	const int32 capacity = fList.Capacity();
	if (CountItems() < capacity)
		return true;
	// Added in 64 bits, since the sum can pass INT32_MAX. 20 slots become 532 and 2000 become
	// 3000.
	const int64 grown = (int64)capacity + std::max(capacity / 2, kGrowStep);
	return GrowTo((int32)std::min<int64>(grown, INT32_MAX));
}

bool AVList::AddItem(void* item)
{
	return _RoomForOne() && fList.AddItem(item);
}

bool AVList::AddItemAt(void* item, int32 index)
{
	return _RoomForOne() && fList.AddItemAt(item, index);
}

bool AVList::RemoveItem(void* item)
{
	return fList.RemoveItem(item);
}

void* AVList::RemoveItemAt(int32 index)
{
	return fList.RemoveItemAt(index);
}

void* AVList::ItemAt(int32 index) const
{
	return fList.ItemAt(index);
}

bool AVList::HasString(const char* text) const
{
	if (text == nullptr)
		return false;
	for (int32 i = 0; i < CountItems(); i++) {
		const char* item = static_cast<const char*>(ItemAtFast(i));
		// Null items are passed over, because strcmp needs two texts.
		if (item != nullptr && strcmp(item, text) == 0)
			return true;
	}
	return false;
}

int32 AVList::IndexOf(const void* item) const
{
	return fList.IndexOf(item);
}

void AVList::SwapWith(AVList& other)
{
	fList.Swap(other.fList);
}

void AVList::SortItems(CompareFunc compare)
{
	fList.SortItems(compare);
}
