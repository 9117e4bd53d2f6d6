// UTF-8 boundaries and fixed-buffer copies that never split a character.
#include "ui/core/UIUtf8.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(UIUtf8Test, CopiesCutAtAWholeCharacter)
{
	// "aé€😀": 1 + 2 + 3 + 4 bytes.
	const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
	struct Case {
		size_t size;
		size_t written;
	};
	// A character is copied if it fits whole with the terminator after it. Size 3 has room for one
	// more byte after "a" but é needs two, so 1 is written; the last character needs size 11, so
	// 10 still gives 6.
	const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 3}, {6, 3}, {7, 6}, {10, 6}, {11, 10},
		{64, 10}};
	for (const Case& c : cases) {
		char buffer[64];
		// Filled with a non-zero byte, so that a terminator found below must come from the copy.
		memset(buffer, 'x', sizeof(buffer));
		EXPECT_EQ(CopyTextUtf8(buffer, text, c.size), c.written) << c.size;
		EXPECT_EQ(buffer[c.written], '\0');
		EXPECT_TRUE(IsValidUtf8(buffer, strlen(buffer))) << c.size;
	}
	char buffer[4] = "abc";
	EXPECT_EQ(CopyTextUtf8(buffer, nullptr, sizeof(buffer)), 0u);
	EXPECT_EQ(buffer[0], '\0');
	// With size 0 there is no room even for the terminator.
	EXPECT_EQ(CopyTextUtf8(buffer, "abc", 0), 0u);
}

TEST(UIUtf8Test, BoundariesStepOverWholeCharactersAndStrayBytes)
{
	// The characters start at 0, 1 and 3, the stray byte is at 6 and z at 7, so n is 8. At either
	// end the functions stay where they are.
	const std::string text = "a\xC3\xA9\xE2\x82\xAC\x80z";
	const size_t n = text.size();
	EXPECT_EQ(Utf8NextBoundary(text.data(), n, 0), 1u);
	EXPECT_EQ(Utf8NextBoundary(text.data(), n, 1), 3u);
	EXPECT_EQ(Utf8NextBoundary(text.data(), n, 3), 6u);
	EXPECT_EQ(Utf8NextBoundary(text.data(), n, 6), 7u);  // a stray continuation byte
	EXPECT_EQ(Utf8NextBoundary(text.data(), n, n), n);
	EXPECT_EQ(Utf8PreviousBoundary(text.data(), n, n), 7u);
	EXPECT_EQ(Utf8PreviousBoundary(text.data(), n, 7), 6u);
	EXPECT_EQ(Utf8PreviousBoundary(text.data(), n, 6), 3u);
	EXPECT_EQ(Utf8PreviousBoundary(text.data(), n, 3), 1u);
	EXPECT_EQ(Utf8PreviousBoundary(text.data(), n, 0), 0u);
}

TEST(UIUtf8Test, EncodesAndValidates)
{
	char out[4];
	EXPECT_EQ(EncodeUtf8(0x41, out), 1u);
	EXPECT_EQ(EncodeUtf8(0xE9, out), 2u);
	EXPECT_EQ(EncodeUtf8(0x20AC, out), 3u);
	EXPECT_EQ(std::string(out, 3), "\xE2\x82\xAC");
	EXPECT_EQ(EncodeUtf8(0x1F600, out), 4u);
	// A surrogate and a value past 0x10FFFF have no encoding, which is reported as length 0.
	EXPECT_EQ(EncodeUtf8(0xD800, out), 0u);
	EXPECT_EQ(EncodeUtf8(0x110000, out), 0u);
	EXPECT_TRUE(IsValidUtf8("a\xC3\xA9", 3));
	// The refused forms are, in order, a cut sequence, an overlong zero, an encoded surrogate and
	// a value past 0x10FFFF.
	EXPECT_FALSE(IsValidUtf8("\xC3", 1));
	EXPECT_FALSE(IsValidUtf8("\xC0\x80", 2));
	EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80", 3));
	EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80", 4));
}
