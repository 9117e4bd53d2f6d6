// Tests of the in-memory message: typed fields, storage rules, table growth, copies, removal.
#include "PMessage.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// Gives distinct short names such as "f0" and "f299" for the tests that need many fields.
std::string NameOf(int i)
{
	return std::string("f").append(std::to_string(i));
}

bool Accept(void*, PMessage*)
{
	return true;
}

}  // namespace

TEST(PMessageTest, EmptyMessageDefaults)
{
	PMessage message;
	EXPECT_EQ(message.what, 0u);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.Callback(), nullptr);
	EXPECT_EQ(message.HandlerObject(), nullptr);
	// The literal 0 in the check after this one could also be read as a null message pointer; with
	// either reading the result has to be a message whose what is 0.
	EXPECT_EQ(PMessage((int32)FourCC('P', 'L', 'A', 'Y')).what, (uint32)FourCC('P', 'L', 'A', 'Y'));
	EXPECT_EQ(PMessage(0).what, 0u);
	// The cast picks the constructor that copies from a pointer; a null source gives an empty
	// message.
	PMessage fromNull(static_cast<const PMessage*>(nullptr));
	EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(PMessageTest, EveryTypeRoundTripsThroughAddAndFind)
{
	PMessage message(FourCC('T', 'E', 'S', 'T'));
	int anchor = 0;
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddInt32("x", 42);

	// Each Add returns the message itself on success and null on failure, so comparing with
	// nullptr is the error check.
	ASSERT_NE(message.AddRect("rect", PRect(1, 2, 3, 4)), nullptr);
	ASSERT_NE(message.AddPoint("point", PPoint(5.5f, -6)), nullptr);
	ASSERT_NE(message.AddString("string", "hello"), nullptr);
	ASSERT_NE(message.AddInt8("int8", -8), nullptr);
	ASSERT_NE(message.AddInt16("int16", -1600), nullptr);
	ASSERT_NE(message.AddInt32("int32", -320000), nullptr);
	ASSERT_NE(message.AddInt64("int64", -6400000000LL), nullptr);
	ASSERT_NE(message.AddBool("bool", true), nullptr);
	ASSERT_NE(message.AddFloat("float", 0.25f), nullptr);
	ASSERT_NE(message.AddDouble("double", 1e100), nullptr);
	ASSERT_NE(message.AddPointer("pointer", &anchor), nullptr);
	ASSERT_NE(message.AddMessage("message", &inner), nullptr);
	ASSERT_NE(message.AddColor("color", PColor(10, 20, 30, 40)), nullptr);
	const uint8 raw[3] = {1, 2, 3};
	ASSERT_NE(message.AddData("raw", P_RAW_TYPE, raw, sizeof(raw)), nullptr);

	PRect rect;
	ASSERT_EQ(message.FindRect("rect", &rect), P_OK);
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.bottom, 4);
	PPoint point;
	ASSERT_EQ(message.FindPoint("point", &point), P_OK);
	EXPECT_EQ(point.x, 5.5f);
	EXPECT_EQ(point.y, -6);
	EXPECT_STREQ(message.GetString("string"), "hello");
	int8 i8 = 0;
	ASSERT_EQ(message.FindInt8("int8", &i8), P_OK);
	EXPECT_EQ(i8, -8);
	EXPECT_EQ(message.GetInt16("int16"), -1600);
	EXPECT_EQ(message.GetInt32("int32"), -320000);
	int64 i64 = 0;
	ASSERT_EQ(message.FindInt64("int64", &i64), P_OK);
	EXPECT_EQ(i64, -6400000000LL);
	EXPECT_TRUE(message.GetBool("bool"));
	EXPECT_EQ(message.GetFloat("float"), 0.25f);
	EXPECT_EQ(message.GetDouble("double"), 1e100);
	EXPECT_EQ(message.GetPointer("pointer"), &anchor);
	// Find is also usable with a pointer to a typed pointer, which spares the caller the cast from
	// void*.
	int* typed = nullptr;
	ASSERT_EQ(message.FindPointer("pointer", &typed), P_OK);
	EXPECT_EQ(typed, &anchor);
	PMessage found;
	ASSERT_EQ(message.FindMessage("message", &found), P_OK);
	EXPECT_EQ(found.what, (uint32)FourCC('I', 'N', 'N', 'R'));
	EXPECT_EQ(found.GetInt32("x"), 42);
	PColor color;
	ASSERT_EQ(message.FindColor("color", &color), P_OK);
	EXPECT_EQ(color.red, 10);
	EXPECT_EQ(color.alpha, 40);
	const void* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(message.FindData("raw", P_RAW_TYPE, &data, &size), P_OK);
	ASSERT_EQ(size, 3);
	EXPECT_EQ(memcmp(data, raw, 3), 0);

	// Pointer fields keep the whole native pointer.
	EXPECT_EQ(message.FindFieldIn("pointer", P_POINTER_TYPE, 0)->size, sizeof(void*));
	EXPECT_EQ(message.FindFieldIn("bool", P_BOOL_TYPE, 0)->size, 1u);
	// The size of a text includes its NUL: five letters and one byte more.
	EXPECT_EQ(message.FindFieldIn("string", P_STRING_TYPE, 0)->size, 6u);
	EXPECT_EQ(message.FindFieldIn("message", P_MESSAGE_TYPE, 0)->size, 1000u);
	EXPECT_EQ(message.CountFields(), 14);
}

TEST(PMessageTest, FindIsTypedAndLeavesOutUntouchedWhenAbsent)
{
	PMessage message;
	message.AddInt32("value", 5);
	float f = 9;
	// The name exists but holds an int32. Lookup matches name and type together and does not
	// convert, so this fails just as a missing name does.
	EXPECT_EQ(message.FindFloat("value", &f), P_ERROR);
	EXPECT_EQ(f, 9);
	int32 i = 77;
	EXPECT_EQ(message.FindInt32("missing", &i), P_ERROR);
	EXPECT_EQ(i, 77);
	// An index of -1 still finds the value when reading. In ReplaceInt32 the same index appends a
	// new value, so the two must not be treated alike.
	EXPECT_EQ(message.FindInt32("value", &i, -1), P_OK);
	EXPECT_EQ(i, 5);
	const void* data = nullptr;
	// P_ANY_TYPE matches whatever type is stored under the name, and a caller that does not need
	// the size may pass null for it.
	EXPECT_EQ(message.FindData("value", P_ANY_TYPE, &data, nullptr), P_OK);
	EXPECT_NE(data, nullptr);
}

TEST(PMessageTest, GetDefaultsForMissingFields)
{
	PMessage message;
	// A missing text gives null and not an empty string, so callers have to check before using it.
	EXPECT_EQ(message.GetString("x"), nullptr);
	EXPECT_EQ(message.GetInt16("x"), 0);
	EXPECT_EQ(message.GetInt32("x"), 0);
	EXPECT_EQ(message.GetFloat("x"), 0);
	EXPECT_EQ(message.GetDouble("x"), 0);
	EXPECT_FALSE(message.GetBool("x"));
	EXPECT_EQ(message.GetPointer("x"), nullptr);
	PPoint point = message.GetPoint("x");
	EXPECT_EQ(point.x, 0);
	EXPECT_EQ(point.y, 0);
	// Not the "no rectangle" default of PRect.
	PRect rect = message.GetRect("x");
	EXPECT_EQ(rect.left, 0);
	EXPECT_EQ(rect.top, 0);
	EXPECT_EQ(rect.right, 0);
	EXPECT_EQ(rect.bottom, 0);
}

TEST(PMessageTest, NamesAreExactAndLimitedTo31Characters)
{
	PMessage message;
	message.AddInt32("Name", 1);
	message.AddInt32("name", 2);
	EXPECT_EQ(message.GetInt32("Name"), 1);
	EXPECT_EQ(message.GetInt32("name"), 2);
	EXPECT_EQ(message.CountNames(P_ANY_TYPE), 2);

	std::string longest(31, 'a');
	std::string tooLong(32, 'a');
	// 31 letters and the NUL make 32 bytes, the longest name accepted; one letter more is refused
	// and not cut short, so two long names cannot silently become one.
	EXPECT_EQ(message.AddInt32(longest.c_str(), 3), &message);
	EXPECT_EQ(message.GetInt32(longest.c_str()), 3);
	EXPECT_EQ(message.AddInt32(tooLong.c_str(), 4), nullptr);
	EXPECT_EQ(message.AddInt32(nullptr, 4), nullptr);
	// Replacing appends when the name is missing, so it needs the same name check as adding. The
	// count of 3 below shows that none of the refused calls left an entry behind.
	EXPECT_EQ(message.ReplaceString(tooLong.c_str(), "x"), nullptr);
	EXPECT_EQ(message.CountFields(), 3);
}

TEST(PMessageTest, HashNameAddsLittleEndianWords)
{
	// The letters fill a word from its low byte upwards: 0x61, 0x62, 0x63, with zero for the
	// absent fourth byte.
	EXPECT_EQ(PMessage::HashName("abc"), 0x636261u);
	EXPECT_EQ(PMessage::HashName(""), 0u);
	EXPECT_EQ(PMessage::HashName("abcd"), 0x64636261u);
	// The fifth letter starts a second word, which is added to the first. Because addition ignores
	// order, "abcdefgh" and "efghabcd" have the same hash, so equal hashes do not prove equal
	// names.
	EXPECT_EQ(PMessage::HashName("abcde"), 0x64636261u + 0x65u);
	// The sum wraps in 32 bits.
	EXPECT_EQ(PMessage::HashName("\xff\xff\xff\xff\x01"), 0xFFFFFFFFu + 1u);
}

TEST(PMessageTest, StorageRulesPlaceValuesInlineInTheAreaOrOnTheHeap)
{
	PMessage message;
	std::string fifteen(15, 'x');
	std::string sixteen(16, 'y');
	message.AddString("short", fifteen.c_str());
	// Fifteen letters and the NUL are 16 bytes, which still fit in the entry itself. Null data
	// marks that case, so code must not take it for a missing value.
	EXPECT_EQ(message.FindFieldIn("short", P_STRING_TYPE, 0)->data, nullptr);
	EXPECT_EQ(message.DataAreaUsed(), 0u);

	message.AddString("long", sixteen.c_str());
	const PMessageField* field = message.FindFieldIn("long", P_STRING_TYPE, 0);
	EXPECT_TRUE(message.IsInDataArea(field->data));
	// Sixteen letters need 17 bytes, one too many for the entry, so the text goes to the data area
	// shared by the fields of the message.
	EXPECT_EQ(message.DataAreaUsed(), 17u);

	// 17 + 6 * 17 = 119; a seventh 17-byte value would make 136, so it goes to the heap.
	for (int i = 0; i < 6; i++)
		message.AddString(NameOf(i).c_str(), sixteen.c_str());
	EXPECT_EQ(message.DataAreaUsed(), 119u);
	message.AddString("heap", sixteen.c_str());
	field = message.FindFieldIn("heap", P_STRING_TYPE, 0);
	// Heap data and area data both have a non-null pointer; IsInDataArea is what tells them apart,
	// and with them whether there is a block to free.
	EXPECT_NE(field->data, nullptr);
	EXPECT_FALSE(message.IsInDataArea(field->data));
	EXPECT_EQ(message.DataAreaUsed(), 119u);
	EXPECT_STREQ(message.GetString("heap"), sixteen.c_str());
	EXPECT_STREQ(message.GetString("long"), sixteen.c_str());
}

TEST(PMessageTest, DataAreaNeverExceeds127BytesAndIsNotReclaimed)
{
	PMessage message;
	std::string value(126, 'a');  // 127 bytes with the NUL: 0 + 127 < 128
	message.AddString("a", value.c_str());
	EXPECT_EQ(message.DataAreaUsed(), 127u);
	message.RemoveName("a");
	message.AddString("b", std::string(20, 'b').c_str());
	// Removing "a" gives back none of its 127 bytes, so the 21 bytes of "b" would reach 148 and
	// have to go to the heap.
	EXPECT_EQ(message.DataAreaUsed(), 127u);
	EXPECT_FALSE(message.IsInDataArea(message.FindFieldIn("b", P_STRING_TYPE, 0)->data));
	message.MakeEmpty();
	// Emptying the message does not reset the area either, so a message that is reused many times
	// ends up with its longer values on the heap.
	EXPECT_EQ(message.DataAreaUsed(), 127u);

	PMessage exact;
	exact.AddString("c", std::string(127, 'c').c_str());  // 128 bytes: not below 128
	EXPECT_EQ(exact.DataAreaUsed(), 0u);
}

TEST(PMessageTest, SeveralValuesPerNameAndIndexedInsertion)
{
	PMessage message;
	message.AddInt32("before", 100);
	message.AddInt32("n", 1);
	message.AddString("n", "text");
	message.AddInt32("n", 2);
	message.AddInt32("after", 200);

	int32 value = 0;
	ASSERT_EQ(message.FindInt32("n", &value, 1), P_OK);
	EXPECT_EQ(value, 2);
	// Two int32 values exist under "n", at indexes 0 and 1. The text between them is not counted,
	// so index 2 is already past the end.
	EXPECT_EQ(message.FindInt32("n", &value, 2), P_ERROR);

	// The entries are now before, 7, 1, "text", 2, after. The new value takes the place of the
	// int32 at index 0, and everything from there on moves up by one.
	message.AddInt32("n", 7, 0);
	EXPECT_EQ(message.GetInt32("n", 0), 7);
	EXPECT_EQ(message.GetInt32("n", 1), 1);
	EXPECT_EQ(message.GetInt32("n", 2), 2);
	// The new entry sits right before the old first one; the rest keep their order.
	ASSERT_EQ(message.CountFields(), 6);
	EXPECT_STREQ(message.FieldAt(0)->name, "before");
	EXPECT_EQ(message.FieldAt(1)->type, P_INT32_TYPE);
	EXPECT_EQ(message.GetInt32("n", 0), 7);
	EXPECT_EQ(message.FieldAt(3)->type, P_STRING_TYPE);
	EXPECT_STREQ(message.FieldAt(5)->name, "after");

	// An index past the values appends.
	message.AddInt32("n", 9, 10);
	// Three values existed, so index 10 is taken as "at the end". The entry goes to the end of the
	// whole table, behind "after", and becomes the fourth value of "n".
	EXPECT_EQ(message.GetInt32("n", 3), 9);
	EXPECT_STREQ(message.FieldAt(6)->name, "n");
}

TEST(PMessageTest, MixedTypesUnderOneNameAndNameQueries)
{
	PMessage message;
	message.AddString("key", "a");
	message.AddInt32("key", 5);
	message.AddInt32("other", 1);
	message.AddInt32("other", 2);

	uint32 type = 0;
	int32 count = 0;
	// With several types under one name, the type reported is that of the first entry and the
	// count covers that type alone: 1, although "key" has two entries.
	ASSERT_EQ(message.GetNameInfo("key", &type, &count), P_OK);
	EXPECT_EQ(type, P_STRING_TYPE);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(message.GetNameInfo("missing", &type, &count), P_ERROR);
	// Counts distinct names, not fields: four fields under two names. The typed counts below can
	// add up to more, because "key" is counted for both of its types.
	EXPECT_EQ(message.CountNames(P_ANY_TYPE), 2);
	EXPECT_EQ(message.CountNames(P_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(P_STRING_TYPE), 1);
	EXPECT_EQ(message.CountNames(P_FLOAT_TYPE), 0);

	const char* name = nullptr;
	// The index runs over distinct names in table order, so 1 means "other" although its first
	// entry is at position 2.
	ASSERT_EQ(message.GetInfo(P_ANY_TYPE, 1, &name, &type, &count), P_OK);
	EXPECT_STREQ(name, "other");
	EXPECT_EQ(count, 2);
	// With a given type the index runs over the names that hold it, and the count covers that
	// type: "key" comes first again, but now for its int32.
	ASSERT_EQ(message.GetInfo(P_INT32_TYPE, 0, &name, &type, &count), P_OK);
	EXPECT_STREQ(name, "key");
	EXPECT_EQ(type, P_INT32_TYPE);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(message.GetInfo(P_ANY_TYPE, 2, &name, nullptr, nullptr), P_ERROR);
	EXPECT_EQ(message.GetInfo(P_ANY_TYPE, 0, nullptr, nullptr, nullptr), P_OK);
}

TEST(PMessageTest, TableGrowsInSteps)
{
	PMessage message;
	for (int i = 0; i < 64; i++)
		message.AddInt32(NameOf(i).c_str(), i);
	// The 64th field still fits; the table must not grow before there is a field without a place.
	EXPECT_EQ(message.FieldCapacity(), 64u);
	message.AddInt32(NameOf(64).c_str(), 64);
	EXPECT_EQ(message.FieldCapacity(), 128u);
	for (int i = 65; i < 128; i++)
		message.AddInt32(NameOf(i).c_str(), i);
	EXPECT_EQ(message.FieldCapacity(), 128u);
	message.AddInt32(NameOf(128).c_str(), 128);
	// The first step adds 64 places and the later ones 128 each, giving 64, 128, 256 and 384.
	EXPECT_EQ(message.FieldCapacity(), 256u);
	for (int i = 129; i < 300; i++)
		message.AddInt32(NameOf(i).c_str(), i);
	EXPECT_EQ(message.FieldCapacity(), 384u);
	// By now the entries have been moved three times. Checking position and value of each one
	// finds an entry that was lost, doubled or put out of order on the way.
	for (int i = 0; i < 300; i++) {
		ASSERT_STREQ(message.FieldAt(i)->name, NameOf(i).c_str());
		ASSERT_EQ(message.GetInt32(NameOf(i).c_str()), i);
	}
	// The table never shrinks.
	message.MakeEmpty();
	EXPECT_EQ(message.FieldCapacity(), 384u);
	EXPECT_TRUE(message.IsEmpty());
}

TEST(PMessageTest, AddingAValueTakenFromTheMovingTableIsSafe)
{
	PMessage message;
	// The text takes 6 bytes and so lies inside its table entry, and GetString returns a pointer
	// into the table. Together with the 127 numbers it fills all 128 places.
	message.AddString("s", "short");
	for (int i = 1; i < 128; i++)
		message.AddInt32(NameOf(i).c_str(), i);
	// The 129th field replaces the heap table; the text lies in the old one.
	ASSERT_NE(message.AddString("copy", message.GetString("s")), nullptr);
	// The text can arrive intact only if it is copied before the old table is released.
	EXPECT_STREQ(message.GetString("copy"), "short");
	// An indexed insertion shifts the entry the text lies in.
	ASSERT_NE(message.AddString("s", message.GetString("s"), 0), nullptr);
	// The value must be taken before the entries shift; otherwise the source pointer would show
	// whatever has moved to that place.
	EXPECT_STREQ(message.GetString("s", 0), "short");
	EXPECT_STREQ(message.GetString("s", 1), "short");
}

TEST(PMessageTest, ReplaceChangesInPlaceOrAppends)
{
	PMessage message;
	message.AddInt32("a", 1);
	message.AddInt32("b", 2);
	message.ReplaceInt32("a", 10);
	// The value changes without a new entry, so "a" keeps its place in front of "b".
	EXPECT_EQ(message.GetInt32("a"), 10);
	EXPECT_STREQ(message.FieldAt(0)->name, "a");

	message.ReplaceInt32("missing", 5);
	EXPECT_EQ(message.GetInt32("missing"), 5);
	EXPECT_STREQ(message.FieldAt(2)->name, "missing");
	// A negative index asks for a further value, not for the first or last one to be changed: the
	// 10 stays at index 0 and 11 becomes index 1.
	message.ReplaceInt32("a", 11, -1);
	EXPECT_EQ(message.GetInt32("a", 1), 11);

	// Strings move between the entry, the data area and the heap.
	std::string big(200, 'q');
	// The text goes through each kind of storage: 5 bytes in the entry, 201 on the heap, 11 in the
	// entry, 41 in the data area and 201 on the heap again. Each change must drop the old storage
	// and free it just when it was a heap block.
	message.AddString("s", "tiny");
	message.ReplaceString("s", big.c_str());
	EXPECT_STREQ(message.GetString("s"), big.c_str());
	message.ReplaceString("s", "tiny again");
	EXPECT_STREQ(message.GetString("s"), "tiny again");
	message.ReplaceString("s", std::string(40, 'm').c_str());
	EXPECT_TRUE(message.IsInDataArea(message.FindFieldIn("s", P_STRING_TYPE, 0)->data));
	message.ReplaceString("s", big.c_str());
	// Replacing a value by itself copies it before the old one goes.
	message.ReplaceString("s", message.GetString("s"));
	EXPECT_STREQ(message.GetString("s"), big.c_str());

	message.ReplaceRect("r", PRect(1, 1, 2, 2));
	message.ReplaceRect("r", PRect(3, 3, 4, 4));
	EXPECT_EQ(message.GetRect("r").right, 4);
	message.ReplacePointer("p", &message);
	EXPECT_EQ(message.GetPointer("p"), &message);
	message.ReplaceBool("flag", true);
	message.ReplaceBool("flag", false);
	EXPECT_FALSE(message.GetBool("flag"));
	int32 count = 0;
	// The first ReplaceBool added the field and the second one changed it, so one value remains.
	message.GetNameInfo("flag", nullptr, &count);
	EXPECT_EQ(count, 1);
}

TEST(PMessageTest, ReplaceMessageWithItsOwnNestedMessage)
{
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddString("text", std::string(50, 't').c_str());
	PMessage message;
	message.AddMessage("m", &inner);
	EXPECT_EQ(message.FindFieldIn("m", P_MESSAGE_TYPE, 0)->size, 1000u);
	const void* nested = nullptr;
	// For a message field FindData hands out the stored PMessage itself, not a flattened image.
	// The pointer leads into the parent and is good only as long as that field stays unchanged.
	ASSERT_EQ(message.FindData("m", P_MESSAGE_TYPE, &nested, nullptr), P_OK);
	// The source is the very object being replaced, so it has to be copied before the old value is
	// destroyed.
	message.ReplaceMessage("m", static_cast<const PMessage*>(nested));
	// The size of a message field depends on the call that stored it: 1000 after AddMessage, 0
	// after ReplaceMessage. It is no measure of the content.
	EXPECT_EQ(message.FindFieldIn("m", P_MESSAGE_TYPE, 0)->size, 0u);
	PMessage out;
	ASSERT_EQ(message.FindMessage("m", &out), P_OK);
	EXPECT_EQ(out.what, (uint32)FourCC('I', 'N', 'N', 'R'));
	EXPECT_EQ(out.GetString("text"), std::string(50, 't'));
	EXPECT_EQ(message.AddMessage("null", nullptr), nullptr);
	// Adding a message to itself stores a copy of it as it was.
	ASSERT_NE(message.AddMessage("self", &message), nullptr);
	ASSERT_EQ(message.FindMessage("self", &out), P_OK);
	// The copy was taken before "self" was entered, so it holds "m" alone; the refused "null" left
	// nothing behind. Copying later would have the message contain a part of itself.
	EXPECT_EQ(out.CountFields(), 1);
}

TEST(PMessageTest, RemoveDataAndRemoveName)
{
	PMessage message;
	message.AddInt32("keep", 0);
	message.AddInt32("x", 1);
	message.AddString("x", "two");
	message.AddMessage("x", &message);
	message.AddInt32("tail", 9);

	// Removes one value of the given type and closes the gap. The number and the message under "x"
	// stay, which leaves four fields.
	EXPECT_EQ(message.RemoveData("x", P_STRING_TYPE, 0), P_OK);
	EXPECT_EQ(message.GetString("x"), nullptr);
	EXPECT_EQ(message.RemoveData("x", P_STRING_TYPE, 0), P_ERROR);
	EXPECT_EQ(message.CountFields(), 4);

	// This entry lands behind "tail", so the entries named "x" are no longer neighbours and
	// RemoveName has to go through the whole table.
	message.AddString("x", std::string(100, 'h').c_str());
	EXPECT_EQ(message.RemoveName("x"), P_OK);
	EXPECT_EQ(message.CountFields(), 2);
	EXPECT_STREQ(message.FieldAt(0)->name, "keep");
	EXPECT_STREQ(message.FieldAt(1)->name, "tail");
	EXPECT_EQ(message.RemoveName("x"), P_ERROR);

	// Three adjacent entries of one name all go.
	message.AddInt32("y", 1, 0);
	message.AddInt32("y", 2);
	message.AddFloat("y", 3);
	message.AddInt32("z", 4);
	// When an entry is removed the next one slides into its place. A loop that moved on regardless
	// would skip the second "y", so the same position must be looked at again.
	message.RemoveName("y");
	EXPECT_EQ(message.CountFields(), 3);
	EXPECT_EQ(message.GetInt32("z"), 4);

	EXPECT_EQ(message.RemoveData("tail", P_ANY_TYPE, 0), P_OK);
	EXPECT_EQ(message.CountFields(), 2);
}

TEST(PMessageTest, CopiesAreDeepAndIndependent)
{
	// Held by pointer so that the test can destroy it before the copies are checked.
	auto source = std::make_unique<PMessage>(FourCC('S', 'R', 'C', ' '));
	int handlerCookie = 0;
	source->SetCallback(Accept, &handlerCookie);
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddString("deep", std::string(30, 'd').c_str());
	PMessage innermost(FourCC('M', 'O', 'S', 'T'));
	innermost.AddDouble("pi", 3.14);
	inner.AddMessage("most", &innermost);
	// These 70 fields and the three below make 73, more than the first 64 places, so the copies
	// have to duplicate a grown table as well.
	for (int i = 0; i < 70; i++)
		source->AddInt32(NameOf(i).c_str(), i);
	source->AddString("area", std::string(20, 'a').c_str());
	source->AddString("heap", std::string(300, 'h').c_str());
	source->AddMessage("inner", &inner);

	PMessage copy(*source);
	PMessage fromPointer(source.get());
	PMessage assigned;
	// Gives the target a value on the heap, so the assignment has to discard old content as well
	// as take over the new.
	assigned.AddString("old", std::string(200, 'o').c_str());
	assigned = *source;

	// These changes and the destruction after them must not show in the copies; a copy that shared
	// a heap block or a nested message would now read freed memory.
	source->ReplaceString("area", "changed");
	source->ReplaceMessage("inner", &innermost);
	source.reset();

	for (const PMessage* message : {&copy, &fromPointer, &assigned}) {
		EXPECT_EQ(message->what, (uint32)FourCC('S', 'R', 'C', ' '));
		EXPECT_EQ(message->Callback(), &Accept);
		EXPECT_EQ(message->Cookie(), &handlerCookie);
		EXPECT_EQ(message->CountFields(), 73);
		EXPECT_EQ(message->FieldCapacity(), 128u);
		EXPECT_EQ(message->GetInt32("f69"), 69);
		EXPECT_EQ(message->GetString("area"), std::string(20, 'a'));
		// The text must lie in the copy's own data area. Copying the entries byte for byte would
		// leave their pointers aimed at the area of the source.
		EXPECT_TRUE(message->IsInDataArea(message->GetString("area")));
		EXPECT_EQ(message->GetString("heap"), std::string(300, 'h'));
		EXPECT_EQ(message->GetString("old"), nullptr);
		PMessage nested;
		ASSERT_EQ(message->FindMessage("inner", &nested), P_OK);
		EXPECT_EQ(nested.what, (uint32)FourCC('I', 'N', 'N', 'R'));
		PMessage most;
		ASSERT_EQ(nested.FindMessage("most", &most), P_OK);
		EXPECT_EQ(most.GetDouble("pi"), 3.14);
	}
}

TEST(PMessageTest, AssignmentFromSelfAndFromOwnNestedMessage)
{
	PMessage message(FourCC('O', 'U', 'T', 'R'));
	message.AddString("text", std::string(40, 'x').c_str());
	PMessage& self = message;
	// An assignment that empties the target before it reads the source would lose the text here.
	message = self;
	EXPECT_EQ(message.GetString("text"), std::string(40, 'x'));

	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddInt32("v", 3);
	message.AddMessage("inner", &inner);
	// Reading a nested message into its own parent replaces the parent by it.
	ASSERT_EQ(message.FindMessage("inner", &message), P_OK);
	EXPECT_EQ(message.what, (uint32)FourCC('I', 'N', 'N', 'R'));
	EXPECT_EQ(message.GetInt32("v"), 3);
	// The source of this assignment is a field of its target, so it must be copied out before the
	// old fields are destroyed. The single field left shows that "text" and "inner" have gone.
	EXPECT_EQ(message.CountFields(), 1);

	PMessage moved(std::move(message));
	EXPECT_EQ(moved.GetInt32("v"), 3);
	// The standard promises little about a moved-from object, but here it must be empty and still
	// usable.
	EXPECT_TRUE(message.IsEmpty());
}

TEST(PMessageTest, RoutingSettings)
{
	PMessage message(FourCC('R', 'U', 'T', ' '));
	int cookie = 0;
	// Both setters return the message, so calls can be chained, and a null handler is accepted.
	EXPECT_EQ(message.SetCallback(Accept, &cookie), &message);
	EXPECT_EQ(message.SetHandlerObject(nullptr), &message);
	EXPECT_EQ(message.Callback(), &Accept);
	EXPECT_EQ(message.Cookie(), &cookie);
	EXPECT_TRUE(message.Callback()(message.Cookie(), &message));
}

TEST(PMessageTest, TextsWithoutTheirNulAreNotHandedOut)
{
	PMessage message;
	// The size is 3, so the NUL of the literal is not stored. FindString refuses such a value,
	// because a caller would read past its end looking for the NUL.
	message.AddData("bad", P_STRING_TYPE, "abc", 3);
	const char* text = nullptr;
	EXPECT_EQ(message.FindString("bad", &text), P_ERROR);
	EXPECT_EQ(message.GetString("bad"), nullptr);
	message.AddString("null", nullptr);
	// A null text is stored as an empty string, so the field exists and reads as "", unlike a
	// missing one, which gives null.
	EXPECT_STREQ(message.GetString("null"), "");
}

TEST(PMessageTest, ShortRawValuesReadAsZeroExtended)
{
	PMessage message;
	uint8 two[2] = {0x34, 0x12};
	message.AddData("short", P_INT32_TYPE, two, 2);
	// The two bytes are taken as the low half with zeros above: 0x34 and 0x12 give 0x00001234 on a
	// little-endian machine. Nothing left over from earlier use may show in the upper half.
	EXPECT_EQ(message.GetInt32("short"), 0x1234);
	// P_ANY_TYPE is a wildcard for lookups and not a type a value can have, so it cannot be
	// stored.
	EXPECT_EQ(message.AddData("any", P_ANY_TYPE, two, 2), nullptr);
	// Null data is refused when the size is not zero; with a size of zero it makes a valid empty
	// field, as the flattening tests show.
	EXPECT_EQ(message.AddData("null", P_RAW_TYPE, nullptr, 2), nullptr);
}
