// Tests of the tag and byte-order helpers and of the sound files' pointer list.
#include "ByteOrder.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "AVList.h"

namespace {

// Makes a fake pointer out of a number. It must not be dereferenced; the list tests only compare
// it. P(0) is a null pointer, so the list is also shown to hold null as an ordinary item.
void* P(intptr_t value)
{
	return reinterpret_cast<void*>(value);
}

// The sort passes the addresses of the list's slots, so one more dereference is needed to reach
// the stored pointer. Comparing instead of subtracting avoids overflow.
int CompareDescending(const void* a, const void* b)
{
	intptr_t left = reinterpret_cast<intptr_t>(*static_cast<void* const*>(a));
	intptr_t right = reinterpret_cast<intptr_t>(*static_cast<void* const*>(b));
	return left < right ? 1 : left > right ? -1 : 0;
}

}  // namespace

TEST(ByteOrderTest, PacksTagsAndSwaps)
{
	// 'R' is 0x52, 'I' 0x49 and 'F' 0x46; the first letter lands in the lowest byte.
	EXPECT_EQ(PackTag("RIFF"), 0x46464952u);
	EXPECT_EQ(SwapInt32(PackTag("RIFF")), 0x52494646u);
	// FourCC puts the first letter in the highest byte, so the two forms differ by one swap.
	EXPECT_EQ(SwapInt32(FourCC('I', 'N', 'A', 'M')), PackTag("INAM"));
	uint32 littleRead;
	memcpy(&littleRead, "data", 4);
	// The plain memory read matches the packed tag on a little-endian machine.
	EXPECT_EQ(PackTag("data"), littleRead);
	EXPECT_EQ(SwapInt16(0x1234), 0x3412);

	uint16 values[3] = {0x0102, 0xA0B0, 0x00FF};
	// Source and destination are the same array, so the swap must work in place.
	SwapInt16Array(values, values, 3);
	EXPECT_EQ(values[0], 0x0201);
	EXPECT_EQ(values[1], 0xB0A0);
	EXPECT_EQ(values[2], 0xFF00);

	// Three-byte samples are reversed whole; a partial sample at the end stays.
	uint8 bytes[7] = {1, 2, 3, 4, 5, 6, 7};
	SwapSampleBytes(bytes, 7, 3);
	const uint8 expected[7] = {3, 2, 1, 6, 5, 4, 7};
	EXPECT_EQ(memcmp(bytes, expected, 7), 0);
}

TEST(ByteOrderTest, ReadsMachineOrderValuesFromStreams)
{
	FILE* stream = tmpfile();
	ASSERT_NE(stream, nullptr);
	int32 value = -123456;
	int16 shortValue = 4242;
	fwrite(&value, sizeof(value), 1, stream);
	fwrite(&shortValue, sizeof(shortValue), 1, stream);
	fputc(0x7F, stream);
	rewind(stream);
	EXPECT_EQ(ReadInt32(stream), -123456);
	EXPECT_EQ(ReadInt16(stream), 4242);
	EXPECT_EQ(ReadInt8(stream), 0x7F);
	// The 4 + 2 + 1 bytes written are used up. The result 0 looks the same as a stored zero.
	EXPECT_EQ(ReadInt32(stream), 0);  // nothing left
	fclose(stream);
	// The cast selects the overload for file handles instead of the one for streams.
	EXPECT_EQ(ReadInt32((int32)-1), 0);
}

TEST(AVListTest, GrowsBy512AndInsertsAnywhere)
{
	AVList list(0);
	// A requested capacity of 0 still gives 20 slots.
	EXPECT_EQ(list.Capacity(), 20);
	for (intptr_t i = 0; i < 20; i++)
		ASSERT_TRUE(list.AddItem(P(i)));
	EXPECT_EQ(list.Capacity(), 20);
	// The 21st item does not fit, so the capacity becomes 20 + 512 = 532.
	list.AddItem(P(20));
	EXPECT_EQ(list.Capacity(), 532);

	// An index outside the list appends instead of failing, both for -5 and for 1000.
	list.AddItemAt(P(-5), -5);
	EXPECT_EQ(list.LastItem(), P(-5));
	list.AddItemAt(P(99), 1000);
	EXPECT_EQ(list.LastItem(), P(99));
	list.AddItemAt(P(77), 1);
	EXPECT_EQ(list.ItemAt(0), P(0));
	EXPECT_EQ(list.ItemAt(1), P(77));
	EXPECT_EQ(list.ItemAt(2), P(1));
	EXPECT_EQ(list.CountItems(), 24);

	EXPECT_TRUE(list.RemoveItem(P(77)));
	EXPECT_FALSE(list.RemoveItem(P(77)));
	EXPECT_EQ(list.RemoveItemAt(0), P(0));
	EXPECT_EQ(list.RemoveItemAt(500), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_EQ(list.FirstItem(), P(1));
	// With 77 and 0 removed, the list starts 1, 2, 3, 4, 5, so the value 5 sits at index 4.
	EXPECT_EQ(list.IndexOf(P(5)), 4);
	EXPECT_EQ(list.IndexOf(P(1234)), -1);

	list.MakeEmpty();
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.FirstItem(), nullptr);
	// Emptying keeps the storage, and growing to a smaller size does not shrink it.
	EXPECT_EQ(list.Capacity(), 532);
	EXPECT_TRUE(list.GrowTo(10));
	EXPECT_EQ(list.Capacity(), 532);
}

TEST(AVListTest, CopiesSwapsSortsAndMatchesTextsExactly)
{
	AVList empty;
	AVList emptyCopy(empty);
	EXPECT_EQ(emptyCopy.Capacity(), 20);
	EXPECT_TRUE(emptyCopy.IsEmpty());

	char alpha[] = "Alpha";
	char beta[] = "beta";
	AVList texts;
	texts.AddItem(alpha);
	texts.AddItem(beta);
	EXPECT_TRUE(texts.HasString("Alpha"));
	EXPECT_FALSE(texts.HasString("alpha"));
	// HasString compares the characters, case included, while HasItem looks for the pointer
	// itself.
	EXPECT_TRUE(texts.HasItem(beta));

	AVList copy(texts);
	// A copy gets room for its items plus 20 more: 2 + 20 here, and 0 + 20 for the empty list
	// above.
	EXPECT_EQ(copy.Capacity(), 22);
	EXPECT_EQ(copy.ItemAt(1), beta);

	AVList numbers;
	for (intptr_t i = 1; i <= 5; i++)
		numbers.AddItem(P(i));
	numbers.SortItems(CompareDescending);
	EXPECT_EQ(numbers.FirstItem(), P(5));
	EXPECT_EQ(numbers.LastItem(), P(1));

	numbers.SwapWith(texts);
	EXPECT_EQ(numbers.CountItems(), 2);
	EXPECT_EQ(texts.CountItems(), 5);
	EXPECT_EQ(numbers.ItemAt(0), alpha);
}
