// The pointer list: eight inline slots, then a heap array growing by half again.
#include "PList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/PlatDebug.h"

#include "PStringUtils.h"

// Stores pointers in order, first in the object itself and then in a heap array once the inline
// slots are full. fItems points at the active storage, and fCapacity is 0 exactly while that is
// fInline; copying, moving and swapping all have to keep this pair in step. Additions ask
// _GrowForOne for a free slot, and it grows the array through Reserve, whose failure leaves the
// items untouched.
PList::PList() : fItems(fInline), fCapacity(0), fCount(0)
{
}

PList::PList(const PList& other) : fItems(fInline), fCapacity(0), fCount(0)
{
	_CopyFrom(other);
}

PList::PList(PList&& other) noexcept : fItems(fInline), fCapacity(0), fCount(0)
{
	_StealFrom(other);
}

PList::~PList()
{
	if (fItems != fInline)
		delete[] fItems;
}

PList& PList::operator=(const PList& other)
{
	if (this != &other) {
		// Emptied first but with its storage kept, so a heap array that is large enough is reused.
		fCount = 0;
		_CopyFrom(other);
	}
	return *this;
}

PList& PList::operator=(PList&& other) noexcept
{
	if (this != &other) {
		if (fItems != fInline)
			delete[] fItems;
		fItems = fInline;
		fCapacity = 0;
		fCount = 0;
		_StealFrom(other);
	}
	return *this;
}

void PList::_CopyFrom(const PList& other)
{
	// Expects an empty list.
	if (other.fCount > kInlineSlots || fCapacity > 0) {
		if (other.fCount > fCapacity)
			Reserve(other.fCount + kGrowStep);
		// Reserve reports no failure itself; if the room is still missing, the list stays empty
		// instead of holding part of the items.
		if (other.fCount > fCapacity)
			return;
	}
	memcpy(fItems, other.fItems, sizeof(void*) * (size_t)other.fCount);
	fCount = other.fCount;
}

void PList::_StealFrom(PList& other)
{
	// Expects an empty inline list; other is left empty and inline.
	if (other.fItems == other.fInline) {
		// Inline items live inside the other object and must be copied; a heap array simply
		// changes hands.
		memcpy(fInline, other.fInline, sizeof(void*) * (size_t)other.fCount);
		fItems = fInline;
	} else {
		fItems = other.fItems;
	}
	fCapacity = other.fCapacity;
	fCount = other.fCount;
	other.fItems = other.fInline;
	other.fCapacity = 0;
	other.fCount = 0;
}

bool PList::_GrowForOne()
{
	if (fCapacity == 0) {
		if (fCount < kInlineSlots)
			return true;
		Reserve(kGrowStep);
	} else if (fCount >= fCapacity) {
		// By half again, so that a long list built one item at a time costs linear time.
		int64 grown = (int64)fCapacity + std::max(fCapacity / 2, kGrowStep);
		Reserve((int32)std::min<int64>(grown, INT32_MAX));
	}
	// Also the failure test: after an unsuccessful Reserve the capacity has not moved and the
	// result is false.
	return fCapacity > fCount;
}

void PList::Reserve(int32 capacity)
{
	// The list never shrinks. The second test matters while inline, when fCapacity is 0: with 5
	// items, Reserve(3) would lose two.
	if (capacity <= fCapacity || capacity < fCount)
		return;
	P_VERIFY_NOT_REAL_TIME();
	void** items = new (std::nothrow) void*[(size_t)capacity];
	if (items == nullptr)
		return;
	// The items are copied before the old array is freed, and inline storage is never passed to
	// delete.
	memcpy(items, fItems, sizeof(void*) * (size_t)fCount);
	if (fItems != fInline)
		delete[] fItems;
	fItems = items;
	fCapacity = capacity;
}

bool PList::AddItem(void* item)
{
	if (!_GrowForOne())
		return false;
	fItems[fCount++] = item;
	return true;
}

bool PList::AddItemAt(void* item, int32 index)
{
	if (index < 0 || index >= fCount)
		return AddItem(item);
	if (!_GrowForOne())
		return false;
	// The ranges overlap, hence memmove. Inserting at 1 in a list of 4 shifts 3 pointers up by
	// one.
	memmove(fItems + index + 1, fItems + index, sizeof(void*) * (size_t)(fCount - index));
	fItems[index] = item;
	fCount++;
	return true;
}

bool PList::RemoveItem(void* item)
{
	// Only the first occurrence goes; duplicates further on stay.
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItemAt(index);
	return true;
}

void* PList::RemoveItemAt(int32 index)
{
	if (index < 0 || index >= fCount)
		return nullptr;
	void* item = fItems[index];
	memmove(fItems + index, fItems + index + 1, sizeof(void*) * (size_t)(fCount - index - 1));
	fCount--;
	return item;
}

void PList::MakeEmpty()
{
	fCount = 0;
}

void PList::SortItems(CompareFunc compare)
{
	if (compare == nullptr || fCount < 2)
		return;
	// The comparison gets slot addresses, so it must dereference once to reach the item. qsort
	// does not promise to keep equal items in order.
	qsort(fItems, (size_t)fCount, sizeof(void*), compare);
}

void PList::Swap(PList& other)
{
	if (this == &other)
		return;
	// Noted before anything changes, because an inline fItems points into its own object and
	// cannot be exchanged as a plain pointer.
	bool thisInline = fItems == fInline;
	bool otherInline = other.fItems == other.fInline;
	void* inlineCopy[kInlineSlots];
	memcpy(inlineCopy, fInline, sizeof(inlineCopy));
	memcpy(fInline, other.fInline, sizeof(fInline));
	memcpy(other.fInline, inlineCopy, sizeof(inlineCopy));
	void** items = fItems;
	// Each side takes over the other's heap array, or points at its own inline slots, which now
	// hold the other's items.
	fItems = otherInline ? fInline : other.fItems;
	other.fItems = thisInline ? other.fInline : items;
	int32 capacity = fCapacity;
	fCapacity = other.fCapacity;
	other.fCapacity = capacity;
	int32 count = fCount;
	fCount = other.fCount;
	other.fCount = count;
}

void* PList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

bool PList::HasString(const char* text) const
{
	if (text == nullptr)
		return false;
	for (int32 i = 0; i < fCount; i++) {
		// Every non-null item is read as text, so call this only on lists of strings.
		const char* item = static_cast<const char*>(fItems[i]);
		if (item != nullptr && CompareNoCase(item, text) == 0)
			return true;
	}
	return false;
}

int32 PList::IndexOf(const void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

void PList::DoForEach(EachFunc func) const
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i]))
			return;
	}
}

void PList::DoForEachWithArg(EachWithArgFunc func, void* arg) const
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i], arg))
			return;
	}
}
