// Tests of the pointer list: inline slots, growth in steps of 128, every operation, sorting, swapping.
#include "PList.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Small numbers stand in for pointers. The list only stores and compares them, so they are never
// dereferenced; P(0) is the null pointer.
void* P(intptr_t value)
{
	return reinterpret_cast<void*>(value);
}

intptr_t V(void* item)
{
	return reinterpret_cast<intptr_t>(item);
}

void Fill(PList& list, int from, int to)
{
	for (int i = from; i < to; i++)
		list.AddItem(P(i));
}

// As with qsort, the arguments point to the slots and not to the items, hence the extra
// dereference. A smaller left item yields 1 and so sorts later. Comparing instead of subtracting
// avoids overflow when the result is narrowed to int.
int CompareDescending(const void* a, const void* b)
{
	intptr_t left = V(*static_cast<void* const*>(a));
	intptr_t right = V(*static_cast<void* const*>(b));
	return left < right ? 1 : left > right ? -1 : 0;
}

int gCalls = 0;

// The callback gets no argument of its own, so the count lives in a global that must be reset
// before each run.
bool StopAtSecond(void*)
{
	return ++gCalls == 2;
}

// The item is added before its sign is tested, so the one that stops the walk is part of the sum.
bool SumUntilNegative(void* item, void* arg)
{
	*static_cast<intptr_t*>(arg) += V(item);
	return V(item) < 0;
}

}  // namespace

TEST(PListTest, GrowsFromInlineSlotsInStepsOf128)
{
	PList list;
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.Capacity(), 0);
	Fill(list, 0, 8);
	// Capacity counts only the heap array: it stays 0 while up to eight items sit in the inline
	// slots.
	EXPECT_EQ(list.Capacity(), 0);
	void** inlineItems = list.Items();
	list.AddItem(P(8));
	EXPECT_EQ(list.Capacity(), 128);
	// A pointer obtained from Items() goes stale once the list grows.
	EXPECT_NE(list.Items(), inlineItems);
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(V(list.ItemAt(i)), i);
	Fill(list, 9, 128);
	EXPECT_EQ(list.Capacity(), 128);
	list.AddItem(P(128));
	// Item 129 no longer fits, so one more step is added: 128 + 128 = 256.
	EXPECT_EQ(list.Capacity(), 256);
	Fill(list, 129, 200);
	EXPECT_EQ(list.CountItems(), 200);
	for (int i = 0; i < 200; i++)
		ASSERT_EQ(V(list.ItemAt(i)), i);

	// Emptying keeps the heap array, and adding again reuses it.
	void** heap = list.Items();
	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
	EXPECT_EQ(list.Capacity(), 256);
	Fill(list, 0, 3);
	EXPECT_EQ(list.Items(), heap);
	EXPECT_EQ(list.Capacity(), 256);
}

TEST(PListTest, AddItemAtInsertsOrAppends)
{
	PList list;
	list.AddItemAt(P(1), 0);  // into an empty list: appends
	Fill(list, 2, 4);         // 1 2 3
	list.AddItemAt(P(10), 0);
	list.AddItemAt(P(20), 2);
	list.AddItemAt(P(30), list.CountItems());
	// An index below zero or beyond the end appends instead of failing, so 40 and 50 land last in
	// call order.
	list.AddItemAt(P(40), -1);
	list.AddItemAt(P(50), 100);
	const intptr_t expected[] = {10, 1, 20, 2, 3, 30, 40, 50};
	ASSERT_EQ(list.CountItems(), 8);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(V(list.ItemAt(i)), expected[i]);
	// Insertion across the move to the heap.
	list.AddItemAt(P(60), 1);
	// The eight inline slots were full, so this insertion both moves the items to the heap and
	// shifts those from index 1 on; 50 goes from index 7 to 8.
	EXPECT_EQ(list.Capacity(), 128);
	EXPECT_EQ(V(list.ItemAt(0)), 10);
	EXPECT_EQ(V(list.ItemAt(1)), 60);
	EXPECT_EQ(V(list.ItemAt(8)), 50);
}

TEST(PListTest, RemovalAndLookups)
{
	PList list;
	Fill(list, 0, 5);
	list.AddItem(P(2));
	list.AddItem(nullptr);
	// The list is now 0 1 2 3 4 2 null, and a lookup reports the lowest matching index.
	EXPECT_EQ(list.IndexOf(P(2)), 2);
	EXPECT_TRUE(list.HasItem(P(4)));
	EXPECT_TRUE(list.ContainsItem(nullptr));
	EXPECT_FALSE(list.HasItem(P(99)));
	EXPECT_EQ(list.IndexOf(P(99)), -1);

	EXPECT_TRUE(list.RemoveItem(P(2)));
	// What remains is 0 1 3 4 2 null.
	EXPECT_EQ(list.IndexOf(P(2)), 4);  // only the first occurrence went
	EXPECT_FALSE(list.RemoveItem(P(99)));

	EXPECT_EQ(list.RemoveItemAt(-1), nullptr);
	EXPECT_EQ(list.RemoveItemAt(list.CountItems()), nullptr);
	EXPECT_EQ(list.CountItems(), 6);
	// The removed item is itself P(0), the same value a refused index returns, so the next line
	// checks that the rest moved down.
	EXPECT_EQ(V(list.RemoveItemAt(0)), 0);
	EXPECT_EQ(V(list.ItemAt(0)), 1);
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	// Five items are left, so index 5 is just past the end; the stored null is at index 4.
	EXPECT_EQ(list.ItemAt(5), nullptr);
	EXPECT_EQ(list.GetItem(1), list.ItemAt(1));
	EXPECT_EQ(list.CountItems(), 5);
}

TEST(PListTest, HasStringIgnoresCaseAndLength)
{
	const char* items[] = {"alpha", "Beta", "gAmMa", "x"};
	PList list;
	for (const char* item : items)
		list.AddItem(const_cast<char*>(item));
	// The string search has to pass over null items.
	list.AddItem(nullptr);
	EXPECT_TRUE(list.HasString("ALPHA"));
	EXPECT_TRUE(list.HasString("beta"));
	EXPECT_TRUE(list.HasString("Gamma"));
	EXPECT_TRUE(list.HasString("X"));
	// Only whole strings match: neither a prefix of an item nor a longer text that starts with one
	// is found.
	EXPECT_FALSE(list.HasString("al"));
	EXPECT_FALSE(list.HasString("alphabet"));
	// A null search text is never found, even though the list holds a null item.
	EXPECT_FALSE(list.HasString(nullptr));

	PList twoLetters;
	twoLetters.AddItem(const_cast<char*>("a much longer text"));
	twoLetters.AddItem(const_cast<char*>("Ok"));
	EXPECT_TRUE(twoLetters.HasString("oK"));
}

TEST(PListTest, SortItemsWithSlotComparator)
{
	PList list;
	const intptr_t values[] = {5, 3, 9, 1, 7, 3, 12, 0, 4, 11};
	for (intptr_t value : values)
		list.AddItem(P(value));
	list.SortItems(CompareDescending);
	// The value 3 occurs twice, so neighbours may be equal.
	for (int i = 1; i < list.CountItems(); i++)
		EXPECT_GE(V(list.ItemAt(i - 1)), V(list.ItemAt(i)));
	EXPECT_EQ(list.CountItems(), 10);
	EXPECT_EQ(V(list.ItemAt(0)), 12);
}

TEST(PListTest, SwapExchangesInlineAndHeapContents)
{
	PList small;
	Fill(small, 0, 3);
	PList large;
	Fill(large, 1000, 1300);
	void** heap = large.Items();
	small.Swap(large);
	EXPECT_EQ(small.CountItems(), 300);
	EXPECT_EQ(small.Items(), heap);  // moved without copying
	// 300 items took three steps: 3 * 128 = 384.
	EXPECT_EQ(small.Capacity(), 384);
	EXPECT_EQ(V(small.ItemAt(299)), 1299);
	EXPECT_EQ(large.CountItems(), 3);
	// The three inline items cannot change hands by pointer; they now sit in the other list's own
	// slots, so its capacity is back to 0.
	EXPECT_EQ(large.Capacity(), 0);
	EXPECT_EQ(V(large.ItemAt(2)), 2);
	// Both stay usable.
	large.AddItem(P(3));
	small.AddItem(P(1300));
	EXPECT_EQ(V(large.ItemAt(3)), 3);
	EXPECT_EQ(V(small.ItemAt(300)), 1300);
}

TEST(PListTest, CopiesHoldTheSamePointers)
{
	PList small;
	Fill(small, 0, 4);
	PList smallCopy(small);
	EXPECT_EQ(smallCopy.Capacity(), 0);
	EXPECT_EQ(V(smallCopy.ItemAt(3)), 3);

	PList large;
	Fill(large, 0, 20);
	PList largeCopy(large);
	// A heap copy is sized from the item count plus one step, not from the source's capacity,
	// which is 128 here.
	EXPECT_EQ(largeCopy.Capacity(), 20 + 128);
	EXPECT_NE(largeCopy.Items(), large.Items());
	large.MakeEmpty();
	EXPECT_EQ(V(largeCopy.ItemAt(19)), 19);

	PList assigned;
	Fill(assigned, 50, 60);
	// Assignment replaces the ten old items, first with fewer and then with more.
	assigned = smallCopy;
	EXPECT_EQ(assigned.CountItems(), 4);
	assigned = largeCopy;
	EXPECT_EQ(assigned.CountItems(), 20);
	EXPECT_EQ(V(assigned.ItemAt(19)), 19);

	PList moved(std::move(assigned));
	EXPECT_EQ(moved.CountItems(), 20);
	EXPECT_EQ(assigned.CountItems(), 0);
}

TEST(PListTest, DoForEachStopsAtTheFirstTrue)
{
	PList list;
	Fill(list, 1, 6);
	gCalls = 0;
	list.DoForEach(StopAtSecond);
	EXPECT_EQ(gCalls, 2);

	// The list becomes 1 2 3 -100 4 5; the walk ends at -100, so 4 and 5 are not added and the sum
	// is -94.
	list.AddItemAt(P(-100), 3);
	intptr_t sum = 0;
	list.DoForEachWithArg(SumUntilNegative, &sum);
	EXPECT_EQ(sum, 1 + 2 + 3 - 100);
}

TEST(PListTest, ReserveMovesToAnExactHeapArray)
{
	PList list;
	Fill(list, 0, 3);
	list.Reserve(5);
	// Reserve allocates exactly what is asked, even though five items would fit inline. The sixth
	// item then adds a full step: 5 + 128 = 133.
	EXPECT_EQ(list.Capacity(), 5);
	Fill(list, 3, 6);
	EXPECT_EQ(list.Capacity(), 5 + 128);
	list.Reserve(10);  // not more than now: nothing
	EXPECT_EQ(list.Capacity(), 133);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(V(list.ItemAt(i)), i);
}
