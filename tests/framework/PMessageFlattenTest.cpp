// Tests of the flattened message image: layout, round trips, the other byte order, damaged images.
#include "PMessage.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The buffer has exactly FlattenedSize() bytes, so the size word of an image made here equals its
// real length. EXPECT_EQ is used because a function that returns a value cannot use ASSERT_EQ,
// whose failure path is a bare return; after a failed Flatten the vector is still handed back.
std::vector<uint8> FlattenToVector(const PMessage& message)
{
	std::vector<uint8> image(message.FlattenedSize());
	EXPECT_EQ(message.Flatten(image.data(), image.size()), P_OK);
	return image;
}

// Reads in this machine's byte order. The offset is not checked, so the caller must leave four
// bytes after it; memcpy makes an unaligned offset acceptable.
uint32 WordAt(const std::vector<uint8>& image, size_t offset)
{
	uint32 word;
	memcpy(&word, image.data() + offset, 4);
	return word;
}

// Writes images in the byte order opposite to this machine's, independently of the message
// code, as a machine of the other byte order would.
class SwappedImage {
public:
	explicit SwappedImage(uint32 what)
	{
		Word(P_MESSAGE_MAGIC);
		Word(0x12345678);  // the writer's buffer size: readers ignore it
		Word(what);
	}

	// value holds the bytes in the foreign order already.
	SwappedImage& Field(const char* name, uint32 type, const std::vector<uint8>& value)
	{
		// Rounds the name plus its NUL up to a multiple of four: "ab" gives (2 + 4) & ~3 = 4,
		// while "abcd" gives 8 because the NUL no longer fits in the first word.
		size_t nameArea = (strlen(name) + 4) & ~(size_t)3;
		// The size word holds the length without padding, so a reader has to round it up itself to
		// find the next record.
		Word((uint32)value.size());
		Word(type);
		Word((uint32)nameArea);
		size_t start = fBytes.size();
		// The new bytes are zeroed, so copying the name without its NUL still leaves it terminated
		// and its padding clean.
		fBytes.resize(start + nameArea, 0);
		memcpy(fBytes.data() + start, name, strlen(name));
		fBytes.insert(fBytes.end(), value.begin(), value.end());
		// Aligning the whole image aligns the value too, since the header, the record head and the
		// name area are all multiples of four long.
		while (fBytes.size() % 4 != 0)
			fBytes.push_back(0xEE);  // padding carries no meaning
		return *this;
	}

	// Reverses the bytes of each element on its own and keeps the elements in order. A point given
	// as {3, -4} therefore still has x before y, which reversing the whole value would exchange.
	template <typename T>
	SwappedImage& Number(const char* name, uint32 type, std::initializer_list<T> values)
	{
		std::vector<uint8> bytes;
		for (T value : values) {
			uint8 raw[sizeof(T)];
			memcpy(raw, &value, sizeof(T));
			for (size_t i = sizeof(T); i-- > 0;)
				bytes.push_back(raw[i]);
		}
		return Field(name, type, bytes);
	}

	// Appends the zero word that ends the records and returns a copy of the bytes. Call it once,
	// after the last field: a second call would add another zero word.
	std::vector<uint8> Finish()
	{
		Word(0);
		return fBytes;
	}

private:
	void Word(uint32 value)
	{
		value = __builtin_bswap32(value);
		uint8 raw[4];
		memcpy(raw, &value, 4);
		fBytes.insert(fBytes.end(), raw, raw + 4);
	}

	std::vector<uint8> fBytes;
};

// A message with a field of every type, repeated names and two levels of nesting.
PMessage RichMessage()
{
	// The messages are filled from the inside out because AddMessage stores a copy: a field added
	// to innermost after it went into inner would not show up in the result.
	PMessage innermost(FourCC('M', 'O', 'S', 'T'));
	innermost.AddInt64("big", 0x0102030405060708LL);
	innermost.AddString("label", "deepest");
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddMessage("most", &innermost);
	inner.AddFloat("gain", -0.5f);

	PMessage message(FourCC('R', 'I', 'C', 'H'));
	message.AddRect("rect", PRect(1.5f, 2, 3, 4.25f));
	message.AddPoint("point", PPoint(-7, 8));
	message.AddString("text", "abcd");
	message.AddString("long", std::string(100, 'L').c_str());
	message.AddInt8("i8", -3);
	message.AddInt16("i16", -12345);
	message.AddInt32("i32", 0x11223344);
	message.AddInt64("i64", -1234567890123LL);
	message.AddBool("yes", true);
	message.AddFloat("f", 3.5f);
	message.AddDouble("d", -2.25);
	message.AddPointer("ptr", &message);
	message.AddMessage("inner", &inner);
	message.AddColor("col", PColor(1, 2, 3, 4));
	const uint8 raw[5] = {9, 8, 7, 6, 5};
	message.AddData("raw", P_RAW_TYPE, raw, sizeof(raw));
	uint16 u16 = 0xBEEF;
	message.AddData("u16", P_UINT16_TYPE, &u16, sizeof(u16));
	// The two numbers under "rep" have a text between them. Lookup indexes count values of the
	// requested type, so the number 2 is found at index 1 although it is the third entry of that
	// name.
	message.AddInt32("rep", 1);
	message.AddString("rep", "one");
	message.AddInt32("rep", 2);
	return message;
}

// Checks what RichMessage put in. The ASSERT lines leave this helper alone, not the test that
// called it, so a caller goes on after a failure here.
void ExpectRich(const PMessage& message)
{
	EXPECT_EQ(message.what, (uint32)FourCC('R', 'I', 'C', 'H'));
	PRect rect = message.GetRect("rect");
	EXPECT_EQ(rect.left, 1.5f);
	EXPECT_EQ(rect.bottom, 4.25f);
	EXPECT_EQ(message.GetPoint("point").x, -7);
	EXPECT_STREQ(message.GetString("text"), "abcd");
	EXPECT_EQ(message.GetString("long"), std::string(100, 'L'));
	int8 i8 = 0;
	EXPECT_EQ(message.FindInt8("i8", &i8), P_OK);
	EXPECT_EQ(i8, -3);
	EXPECT_EQ(message.GetInt16("i16"), -12345);
	EXPECT_EQ(message.GetInt32("i32"), 0x11223344);
	int64 i64 = 0;
	EXPECT_EQ(message.FindInt64("i64", &i64), P_OK);
	EXPECT_EQ(i64, -1234567890123LL);
	EXPECT_TRUE(message.GetBool("yes"));
	EXPECT_EQ(message.GetFloat("f"), 3.5f);
	EXPECT_EQ(message.GetDouble("d"), -2.25);
	PColor color;
	EXPECT_EQ(message.FindColor("col", &color), P_OK);
	EXPECT_EQ(color.red, 1);
	EXPECT_EQ(color.alpha, 4);
	const void* data = nullptr;
	int32 size = 0;
	EXPECT_EQ(message.FindData("raw", P_RAW_TYPE, &data, &size), P_OK);
	EXPECT_EQ(size, 5);
	EXPECT_EQ(static_cast<const uint8*>(data)[4], 5);
	EXPECT_EQ(message.FindData("u16", P_UINT16_TYPE, &data, &size), P_OK);
	uint16 u16;
	memcpy(&u16, data, 2);
	EXPECT_EQ(u16, 0xBEEF);
	EXPECT_EQ(message.GetInt32("rep", 0), 1);
	EXPECT_EQ(message.GetInt32("rep", 1), 2);
	EXPECT_STREQ(message.GetString("rep"), "one");

	PMessage inner;
	ASSERT_EQ(message.FindMessage("inner", &inner), P_OK);
	EXPECT_EQ(inner.what, (uint32)FourCC('I', 'N', 'N', 'R'));
	EXPECT_EQ(inner.GetFloat("gain"), -0.5f);
	PMessage most;
	ASSERT_EQ(inner.FindMessage("most", &most), P_OK);
	EXPECT_EQ(most.what, (uint32)FourCC('M', 'O', 'S', 'T'));
	EXPECT_STREQ(most.GetString("label"), "deepest");
	EXPECT_EQ(most.FindInt64("big", &i64), P_OK);
	EXPECT_EQ(i64, 0x0102030405060708LL);
}

}  // namespace

TEST(PMessageFlattenTest, EmptyMessageIsSixteenBytes)
{
	PMessage message;
	ASSERT_EQ(message.FlattenedSize(), 16u);
	std::vector<uint8> image = FlattenToVector(message);
	// Four words: the magic, the image size 16, a what of 0 and the terminator. The size has its
	// low byte first, so this comparison expects a little-endian machine.
	const uint8 expected[16] = {0x47, 0x53, 0x4D, 0x50, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(memcmp(image.data(), expected, 16), 0);
}

TEST(PMessageFlattenTest, RecordLayout)
{
	PMessage two;
	two.AddInt32("ab", 0x01020304);
	// The 16 bytes of an empty message plus one record of 20: a head of three words, four bytes
	// for "ab" with its NUL and padding, and the four-byte value.
	EXPECT_EQ(two.FlattenedSize(), 16u + 20u);
	std::vector<uint8> image = FlattenToVector(two);
	EXPECT_EQ(WordAt(image, 12), 4u);
	EXPECT_EQ(WordAt(image, 16), P_INT32_TYPE);
	EXPECT_EQ(WordAt(image, 20), 4u);
	// Comparing three bytes includes the NUL after "ab".
	EXPECT_EQ(memcmp(image.data() + 24, "ab", 3), 0);
	EXPECT_EQ(WordAt(image, 28), 0x01020304u);
	EXPECT_EQ(WordAt(image, 32), 0u);

	PMessage four;
	four.AddInt32("abcd", 1);
	// Four letters leave no room for the NUL in one word, so the name area takes 8 bytes here,
	// against 4 for "ab".
	EXPECT_EQ(four.FlattenedSize(), 16u + 12u + 8u + 4u);

	// Five text bytes with the NUL, padded to eight.
	PMessage text;
	text.AddString("t", "abcd");
	EXPECT_EQ(text.FlattenedSize(), 16u + 12u + 4u + 8u);

	// A nested message's value is its complete image.
	PMessage outer(FourCC('O', 'U', 'T', 'R'));
	outer.AddMessage("m", &two);
	// With two at 36 bytes this makes 68. The nested image brings its own header and terminator,
	// and nothing is added between it and the record that holds it.
	EXPECT_EQ(outer.FlattenedSize(), 16u + 12u + 4u + two.FlattenedSize());
	image = FlattenToVector(outer);
	EXPECT_EQ(WordAt(image, 12), two.FlattenedSize());
	EXPECT_EQ(WordAt(image, 16), P_MESSAGE_TYPE);
	// The value starts at 12 + 12 + 4 = 28, so the nested magic lies there and the nested size
	// word follows at 32.
	EXPECT_EQ(WordAt(image, 28), P_MESSAGE_MAGIC);
	EXPECT_EQ(WordAt(image, 32), two.FlattenedSize());

	// Pointers keep their native width in the image.
	PMessage pointer;
	pointer.AddPointer("p", &pointer);
	image = FlattenToVector(pointer);
	EXPECT_EQ(WordAt(image, 12), sizeof(void*));
}

TEST(PMessageFlattenTest, RoundTripKeepsEveryTypeOrderAndNesting)
{
	PMessage message = RichMessage();
	std::vector<uint8> image = FlattenToVector(message);
	PMessage read;
	int cookie = 0;
	read.SetCallback(nullptr, &cookie);
	// Put there to prove that Unflatten replaces the old fields instead of adding to them; the
	// cookie set above has to survive the same call.
	read.AddInt32("stale", 1);
	ASSERT_EQ(read.Unflatten(image.data(), image.size()), P_OK);
	ExpectRich(read);
	EXPECT_EQ(read.GetInt32("stale"), 0);
	EXPECT_EQ(read.Cookie(), &cookie);  // routing settings stay
	EXPECT_EQ(read.GetPointer("ptr"), &message);
	ASSERT_EQ(read.CountFields(), message.CountFields());
	for (int32 i = 0; i < message.CountFields(); i++) {
		EXPECT_STREQ(read.FieldAt(i)->name, message.FieldAt(i)->name);
		EXPECT_EQ(read.FieldAt(i)->type, message.FieldAt(i)->type);
	}
	// This size is not the length of the nested image, which is 128 bytes here: 16 for the empty
	// message, 88 for "most" and 24 for "gain". Code that needs the image length must ask the
	// nested message for it.
	EXPECT_EQ(read.FindFieldIn("inner", P_MESSAGE_TYPE, 0)->size, 1000u);
	// Equal messages give equal images.
	EXPECT_EQ(FlattenToVector(read), image);

	// The one-argument form reads within the size the header gives.
	PMessage again;
	ASSERT_EQ(again.Unflatten(image.data()), P_OK);
	ExpectRich(again);
}

TEST(PMessageFlattenTest, LargerBufferIsRecordedInTheSizeWord)
{
	PMessage message(FourCC('S', 'I', 'Z', 'E'));
	message.AddInt32("a", 1);
	// The message needs 36 bytes and gets 52. The spare 0xAA bytes follow the terminator, so a
	// reader that went on to the recorded size instead of stopping at the zero word would take
	// them for a record.
	std::vector<uint8> buffer(message.FlattenedSize() + 16, 0xAA);
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), P_OK);
	EXPECT_EQ(WordAt(buffer, 4), buffer.size());
	PMessage read;
	ASSERT_EQ(read.Unflatten(buffer.data()), P_OK);
	EXPECT_EQ(read.GetInt32("a"), 1);
}

TEST(PMessageFlattenTest, TooSmallBuffersFailWithoutWritingPastThem)
{
	PMessage message = RichMessage();
	size_t needed = message.FlattenedSize();
	// Walks through each length below the needed one, so the buffer runs out in turn inside the
	// header, a record head, a name, a value, a nested image and the terminator.
	for (size_t size = 0; size < needed; size++) {
		// An exact heap block lets the address checker see any write past it.
		std::unique_ptr<uint8[]> buffer(new uint8[size + 1]);
		ASSERT_EQ(message.Flatten(size > 0 ? buffer.get() : nullptr, size), P_ERROR) << size;
	}
	EXPECT_EQ(message.Flatten(nullptr, 100), P_ERROR);
}

TEST(PMessageFlattenTest, ImageOfTheOtherByteOrderReadsTheSameValues)
{
	// Each nested image must be finished before the enclosing one takes it, since Field copies the
	// bytes it is given and writes their final length into the record.
	SwappedImage innermost(FourCC('M', 'O', 'S', 'T'));
	innermost.Number<int16>("s", P_INT16_TYPE, {-2});
	std::vector<uint8> innermostImage = innermost.Finish();
	SwappedImage inner(FourCC('I', 'N', 'N', 'R'));
	inner.Field("most", P_MESSAGE_TYPE, innermostImage);
	inner.Number<double>("d", P_DOUBLE_TYPE, {6.5});
	std::vector<uint8> innerImage = inner.Finish();

	SwappedImage image(FourCC('S', 'W', 'A', 'P'));
	// The reader must choose the swap unit by type: two bytes for the 16-bit types, four for the
	// 32-bit ones and for each float of a point or rectangle, eight for the 64-bit ones. The
	// second "i32" at the end checks that values of one name are still found when other fields lie
	// between them.
	image.Number<int16>("i16", P_INT16_TYPE, {-300})
		.Number<uint16>("u16", P_UINT16_TYPE, {0xABCD})
		.Number<int32>("i32", P_INT32_TYPE, {-70000})
		.Number<uint32>("u32", P_UINT32_TYPE, {0xDEADBEEF})
		.Number<float>("f", P_FLOAT_TYPE, {1.25f})
		.Number<int64>("i64", P_INT64_TYPE, {-5000000000LL})
		.Number<uint64>("u64", P_UINT64_TYPE, {0x0102030405060708ULL})
		.Number<double>("d", P_DOUBLE_TYPE, {-0.125})
		.Number<int64>("off", P_OFF_T_TYPE, {77})
		.Number<float>("point", P_POINT_TYPE, {3, -4})
		.Number<float>("rect", P_RECT_TYPE, {1, 2, 30, 40})
		.Field("text", P_STRING_TYPE, {'h', 'i', '!', 0})
		.Field("col", P_RGB_COLOR_TYPE, {10, 20, 30, 40})
		.Field("b", P_BOOL_TYPE, {1})
		.Field("i8", P_INT8_TYPE, {0xFE})
		.Field("raw", P_RAW_TYPE, {1, 2, 3, 4, 5, 6})
		.Field("inner", P_MESSAGE_TYPE, innerImage)
		.Number<int32>("i32", P_INT32_TYPE, {5});
	std::vector<uint8> bytes = image.Finish();

	PMessage read;
	ASSERT_EQ(read.Unflatten(bytes.data(), bytes.size()), P_OK);
	EXPECT_EQ(read.what, (uint32)FourCC('S', 'W', 'A', 'P'));
	EXPECT_EQ(read.GetInt16("i16"), -300);
	EXPECT_EQ(read.GetInt32("i32"), -70000);
	EXPECT_EQ(read.GetInt32("i32", 1), 5);
	EXPECT_EQ(read.GetFloat("f"), 1.25f);
	EXPECT_EQ(read.GetDouble("d"), -0.125);
	int64 i64 = 0;
	EXPECT_EQ(read.FindInt64("i64", &i64), P_OK);
	EXPECT_EQ(i64, -5000000000LL);
	const void* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(read.FindData("u16", P_UINT16_TYPE, &data, &size), P_OK);
	EXPECT_EQ(*static_cast<const uint16*>(data), 0xABCD);
	ASSERT_EQ(read.FindData("u32", P_UINT32_TYPE, &data, &size), P_OK);
	EXPECT_EQ(*static_cast<const uint32*>(data), 0xDEADBEEFu);
	uint64 u64;
	ASSERT_EQ(read.FindData("u64", P_UINT64_TYPE, &data, &size), P_OK);
	// Copied out with memcpy because an eight-byte value is not assumed to be aligned for a direct
	// read, as the 16-bit and 32-bit values above are.
	memcpy(&u64, data, 8);
	EXPECT_EQ(u64, 0x0102030405060708ULL);
	ASSERT_EQ(read.FindData("off", P_OFF_T_TYPE, &data, &size), P_OK);
	memcpy(&i64, data, 8);
	EXPECT_EQ(i64, 77);
	PPoint point = read.GetPoint("point");
	EXPECT_EQ(point.x, 3);
	EXPECT_EQ(point.y, -4);
	PRect rect = read.GetRect("rect");
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.top, 2);
	EXPECT_EQ(rect.right, 30);
	EXPECT_EQ(rect.bottom, 40);
	// Texts, colours, single bytes and raw data are taken as they are.
	EXPECT_STREQ(read.GetString("text"), "hi!");
	PColor color;
	ASSERT_EQ(read.FindColor("col", &color), P_OK);
	// The stored colour bytes run from alpha to blue, unlike the constructor, which takes red
	// first and alpha last. Bytes {10, 20, 30, 40} therefore give alpha 10 and blue 40.
	EXPECT_EQ(color.alpha, 10);
	EXPECT_EQ(color.blue, 40);
	EXPECT_TRUE(read.GetBool("b"));
	int8 i8 = 0;
	EXPECT_EQ(read.FindInt8("i8", &i8), P_OK);
	EXPECT_EQ(i8, -2);
	ASSERT_EQ(read.FindData("raw", P_RAW_TYPE, &data, &size), P_OK);
	EXPECT_EQ(size, 6);
	EXPECT_EQ(static_cast<const uint8*>(data)[0], 1);

	PMessage nested;
	ASSERT_EQ(read.FindMessage("inner", &nested), P_OK);
	// A nested message read from a foreign image reports size 0, while one from a native image
	// reports 1000, as the round trip test shows. The size therefore says nothing about whether
	// the nested message has content.
	EXPECT_EQ(read.FindFieldIn("inner", P_MESSAGE_TYPE, 0)->size, 0u);
	EXPECT_EQ(nested.what, (uint32)FourCC('I', 'N', 'N', 'R'));
	EXPECT_EQ(nested.GetDouble("d"), 6.5);
	PMessage most;
	ASSERT_EQ(nested.FindMessage("most", &most), P_OK);
	EXPECT_EQ(most.what, (uint32)FourCC('M', 'O', 'S', 'T'));
	EXPECT_EQ(most.GetInt16("s"), -2);
}

TEST(PMessageFlattenTest, NativeImageNestedInForeignImage)
{
	PMessage native(FourCC('N', 'A', 'T', 'V'));
	native.AddInt32("n", 12345);
	std::vector<uint8> nativeImage = FlattenToVector(native);
	SwappedImage image(FourCC('O', 'U', 'T', 'R'));
	// The record around the nested image is in the foreign order and the image inside it is in the
	// native one. The reader has to judge the order from each image's own magic; carrying the
	// outer order inwards would garble 12345.
	image.Field("native", P_MESSAGE_TYPE, nativeImage);
	std::vector<uint8> bytes = image.Finish();
	PMessage read;
	ASSERT_EQ(read.Unflatten(bytes.data(), bytes.size()), P_OK);
	PMessage nested;
	ASSERT_EQ(read.FindMessage("native", &nested), P_OK);
	EXPECT_EQ(nested.GetInt32("n"), 12345);
}

TEST(PMessageFlattenTest, WrongMagicOrNullFails)
{
	PMessage read(FourCC('K', 'E', 'E', 'P'));
	read.AddInt32("x", 1);
	std::vector<uint8> bytes(16, 0);
	bytes[0] = 'X';
	EXPECT_EQ(read.Unflatten(bytes.data(), bytes.size()), P_ERROR);
	// A failed read still drops the old fields, but it leaves what alone.
	EXPECT_TRUE(read.IsEmpty());
	EXPECT_EQ(read.what, (uint32)FourCC('K', 'E', 'E', 'P'));
	// Filled again so that the next IsEmpty check proves something about the null case and does
	// not just see the result of the call before.
	read.AddInt32("x", 1);
	EXPECT_EQ(read.Unflatten(nullptr, 16), P_ERROR);
	EXPECT_TRUE(read.IsEmpty());
	EXPECT_EQ(read.Unflatten(nullptr), P_ERROR);
	EXPECT_EQ(read.Unflatten(bytes.data()), P_ERROR);
}

TEST(PMessageFlattenTest, NestedImageWithWrongMagicIsLeftOut)
{
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddInt32("v", 1);
	PMessage message(FourCC('O', 'U', 'T', 'R'));
	message.AddInt32("before", 1);
	message.AddMessage("inner", &inner);
	message.AddInt32("after", 2);
	std::vector<uint8> image = FlattenToVector(message);
	// The nested image starts after the header (12), "before" (24) and the record head (12 + 8).
	size_t nested = 12 + 24 + 12 + 8;
	ASSERT_EQ(WordAt(image, nested), P_MESSAGE_MAGIC);
	image[nested] = 'Z';
	PMessage read;
	// An unknown magic drops just that one record and the read succeeds. Finding "after" shows
	// that the reader steps over the nested bytes by the size in the outer record, without needing
	// to understand them.
	ASSERT_EQ(read.Unflatten(image.data(), image.size()), P_OK);
	EXPECT_EQ(read.CountFields(), 2);
	EXPECT_EQ(read.GetInt32("before"), 1);
	EXPECT_EQ(read.GetInt32("after"), 2);
}

TEST(PMessageFlattenTest, TruncatedImagesFailCleanlyAtEveryLength)
{
	std::vector<uint8> image = FlattenToVector(RichMessage());
	// No proper prefix may pass, not even one that lacks just the last byte, because the
	// terminator is the last word of the image.
	for (size_t length = 0; length < image.size(); length++) {
		// Exactly the truncated bytes on the heap, so that reading past them is caught.
		std::unique_ptr<uint8[]> copy(new uint8[length + 1]);
		memcpy(copy.get(), image.data(), length);
		PMessage read(FourCC('O', 'L', 'D', ' '));
		read.AddInt32("x", 1);
		ASSERT_EQ(read.Unflatten(copy.get(), length), P_ERROR) << length;
		ASSERT_TRUE(read.IsEmpty());
		// From a length of 12 on, the new what can already be read, yet the old one must remain:
		// it may be taken over only when the whole image has been read.
		ASSERT_EQ(read.what, (uint32)FourCC('O', 'L', 'D', ' '));
	}
}

TEST(PMessageFlattenTest, DamagedSizeWordsFailCleanly)
{
	// This image has 68 bytes. The first record has its value size at 12, its name area size at
	// 20, its name at 24 and its text at 32; the second record starts at 40 and the terminator is
	// at 64.
	PMessage message;
	message.AddString("name", "value");
	message.AddInt32("second", 2);
	const std::vector<uint8> good = FlattenToVector(message);
	struct Damage {
		const char* what;
		size_t offset;
		uint32 word;
	};
	// The size 40 would end at 32 + 40 = 72, just past the 68 bytes. All ones tests the rounding:
	// 0xFFFFFFFF + 3 wraps to 2 in 32 bits, so a length rounded first and checked later would look
	// tiny. Without its terminator the image seems to open a further record whose head does not
	// fit.
	const Damage damages[] = {
		{"value size far too large", 12, 0x7FFFFFF0},
		{"value size past the end", 12, 40},
		{"value size of all ones", 12, 0xFFFFFFFF},
		{"name area too large", 20, 0x1000},
		{"name area of zero", 20, 0},
		{"name area of all ones", 20, 0xFFFFFFFF},
		{"no terminator", good.size() - 4, 0x10},
	};
	for (const Damage& damage : damages) {
		// Each row starts from the good image again, so exactly one word is wrong at a time.
		std::vector<uint8> bytes = good;
		memcpy(bytes.data() + damage.offset, &damage.word, 4);
		std::unique_ptr<uint8[]> exact(new uint8[bytes.size()]);
		memcpy(exact.get(), bytes.data(), bytes.size());
		PMessage read;
		EXPECT_EQ(read.Unflatten(exact.get(), bytes.size()), P_ERROR) << damage.what;
		EXPECT_TRUE(read.IsEmpty()) << damage.what;
	}

	// A name that fills its area without a NUL, and one longer than 31 characters.
	std::vector<uint8> bytes = good;
	// Overwrites all eight bytes of the name area at 24, including the NUL after "name".
	memcpy(bytes.data() + 24, "namXXXXX", 8);
	PMessage read;
	EXPECT_EQ(read.Unflatten(bytes.data(), bytes.size()), P_ERROR);
	SwappedImage longName(FourCC('L', 'O', 'N', 'G'));
	// Here the name is terminated within an area of (40 + 4) & ~3 = 44 bytes, so its length alone
	// is the reason for the refusal.
	longName.Field(std::string(40, 'n').c_str(), P_RAW_TYPE, {1});
	bytes = longName.Finish();
	EXPECT_EQ(read.Unflatten(bytes.data(), bytes.size()), P_ERROR);
}

TEST(PMessageFlattenTest, DamagedNestedImageFailsTheWholeImage)
{
	PMessage inner;
	inner.AddInt32("v", 1);
	PMessage message;
	message.AddMessage("inner", &inner);
	std::vector<uint8> image = FlattenToVector(message);
	// The nested image's terminator goes: its records now run to the outer record's end.
	size_t nestedTerminator = 12 + 12 + 8 + inner.FlattenedSize() - 4;
	uint32 bogus = 4;
	memcpy(image.data() + nestedTerminator, &bogus, 4);
	PMessage read;
	EXPECT_EQ(read.Unflatten(image.data(), image.size()), P_ERROR);
	EXPECT_TRUE(read.IsEmpty());
}

TEST(PMessageFlattenTest, ExcessiveNestingIsRefused)
{
	// 300 levels of messages each holding the previous one.
	std::vector<uint8> image = SwappedImage(FourCC('L', 'E', 'A', 'F')).Finish();
	// Each level adds 32 bytes, so the image is just 9616 bytes long: the depth has to be limited
	// by counting levels, as the size gives no hint of it.
	for (int level = 0; level < 300; level++) {
		SwappedImage outer(FourCC('N', 'E', 'S', 'T'));
		outer.Field("m", P_MESSAGE_TYPE, image);
		image = outer.Finish();
	}
	PMessage read;
	EXPECT_EQ(read.Unflatten(image.data(), image.size()), P_ERROR);
	EXPECT_TRUE(read.IsEmpty());

	// Moderate nesting reads back.
	PMessage deep(FourCC('L', 'E', 'A', 'F'));
	for (int level = 0; level < 50; level++) {
		PMessage outer(FourCC('N', 'E', 'S', 'T'));
		outer.AddMessage("m", &deep);
		// Works because outer already holds its own copy of deep, so overwriting deep does not
		// disturb the nested message.
		deep = outer;
	}
	std::vector<uint8> native = FlattenToVector(deep);
	ASSERT_EQ(read.Unflatten(native.data(), native.size()), P_OK);
	EXPECT_EQ(read.what, (uint32)FourCC('N', 'E', 'S', 'T'));
}

TEST(PMessageFlattenTest, ZeroByteValuesHaveNoImage)
{
	PMessage message;
	// A record begins with its value size, and a size word of 0 is what ends the records. Writing
	// this field would cut off "kept" behind it, so flattening leaves it out and it is lost in a
	// round trip.
	message.AddData("empty", P_RAW_TYPE, nullptr, 0);
	message.AddInt32("kept", 3);
	EXPECT_EQ(message.CountFields(), 2);
	EXPECT_EQ(message.FlattenedSize(), 16u + 12u + 8u + 4u);
	std::vector<uint8> image = FlattenToVector(message);
	PMessage read;
	ASSERT_EQ(read.Unflatten(image.data(), image.size()), P_OK);
	EXPECT_EQ(read.CountFields(), 1);
	EXPECT_EQ(read.GetInt32("kept"), 3);
}
