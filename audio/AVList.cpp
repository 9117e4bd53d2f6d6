// The pointer list: an array of 20 slots to begin with, growing by half again when full.
#include "AVList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/PlatDebug.h"

AVList::AVList(int32 capacity) : fItems(nullptr), fCapacity(0), fCount(0)
{
	if (!GrowTo(capacity < 1 ? kDefaultCapacity : capacity))
		fCapacity = 0;
}

AVList::AVList(const AVList& other) : fItems(nullptr), fCapacity(0), fCount(0)
{
	int32 capacity = other.fCount > 0 ? other.fCount + kDefaultCapacity : kDefaultCapacity;
	if (GrowTo(capacity) && other.fCount > 0) {
		// GrowTo succeeded, so fItems holds room for the copy.
		// NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker)
		memcpy(fItems, other.fItems, sizeof(void*) * (size_t)other.fCount);
		fCount = other.fCount;
	}
}

AVList::~AVList()
{
	free(fItems);
}

bool AVList::GrowTo(int32 capacity)
{
	if (capacity <= fCapacity)
		return true;
	P_VERIFY_NOT_REAL_TIME();
	void** items = (void**)realloc(fItems, sizeof(void*) * (size_t)capacity);
	if (items == nullptr)
		return false;
	fItems = items;
	fCapacity = capacity;
	return true;
}

int32 AVList::_GrownCapacity() const
{
	int64 grown = (int64)fCapacity + std::max(fCapacity / 2, kGrowStep);
	return (int32)std::min<int64>(grown, INT32_MAX);
}

bool AVList::AddItem(void* item)
{
	if (fCount >= fCapacity && !GrowTo(_GrownCapacity()))
		return false;
	fItems[fCount++] = item;
	return true;
}

bool AVList::AddItemAt(void* item, int32 index)
{
	if (index < 0 || index > fCount)
		return AddItem(item);
	if (fCount >= fCapacity && !GrowTo(_GrownCapacity()))
		return false;
	memmove(fItems + index + 1, fItems + index, sizeof(void*) * (size_t)(fCount - index));
	fItems[index] = item;
	fCount++;
	return true;
}

bool AVList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItemAt(index);
	return true;
}

void* AVList::RemoveItemAt(int32 index)
{
	if (index < 0 || index >= fCount)
		return nullptr;
	void* item = fItems[index];
	memmove(fItems + index, fItems + index + 1, sizeof(void*) * (size_t)(fCount - index - 1));
	fCount--;
	return item;
}

void* AVList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

bool AVList::HasString(const char* text) const
{
	if (text == nullptr)
		return false;
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] != nullptr && strcmp((const char*)fItems[i], text) == 0)
			return true;
	}
	return false;
}

int32 AVList::IndexOf(const void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

void AVList::SwapWith(AVList& other)
{
	void** items = fItems;
	int32 capacity = fCapacity;
	int32 count = fCount;
	fItems = other.fItems;
	fCapacity = other.fCapacity;
	fCount = other.fCount;
	other.fItems = items;
	other.fCapacity = capacity;
	other.fCount = count;
}

void AVList::SortItems(CompareFunc compare)
{
	if (compare == nullptr || fCount < 2)
		return;
	qsort(fItems, (size_t)fCount, sizeof(void*), compare);
}
