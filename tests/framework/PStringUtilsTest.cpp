// Tests of the case-insensitive comparisons and the terminating copy helpers.
#include "PStringUtils.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(PStringUtilsTest, CompareNoCase)
{
	struct Case {
		const char* a;
		const char* b;
		int32 expected;
	};
	const Case cases[] = {
		{"abc", "ABD", -1},
		{"ABD", "abc", 1},
		{"ab", "abc", -1},
		{"abc", "ab", 1},
		{"Hello", "hELLO", 0},
		{"", "", 0},
		{"", "a", -1},
		// Bytes above 127 count as negative and sort before "a".
		{"\xe9t\xe9", "a", -1},
		{"a", "\xe9", 1},
		// A prefix sorts first even when the longer text goes on with such a byte.
		{"ab", "ab\xe9", -1},
		// Only letters fold: "_" (0x5F) and "[" (0x5B) sort after "a", which compares as "A".
		{"_", "a", 1},
		{"[", "a", 1},
	};
	for (const Case& c : cases)
		EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(PStringUtilsTest, CompareNoCaseN)
{
	EXPECT_EQ(CompareNoCaseN("abcd", "ABCE", 3), 0);
	EXPECT_EQ(CompareNoCaseN("abcd", "ABCE", 4), -1);
	EXPECT_EQ(CompareNoCaseN("abcd", "xyz", 0), 0);
	EXPECT_EQ(CompareNoCaseN("abcd", "xyz", -5), 0);
	EXPECT_EQ(CompareNoCaseN("ab", "abc", 3), -1);
	EXPECT_EQ(CompareNoCaseN("ab", "AB", 10), 0);
}

TEST(PStringUtilsTest, StrCopyAlwaysTerminates)
{
	char buffer[6];
	memset(buffer, 'x', sizeof(buffer));
	EXPECT_EQ(StrCopy(buffer, "hello world"), 5u);
	EXPECT_STREQ(buffer, "hello");
	EXPECT_EQ(StrCopy(buffer, "hi"), 2u);
	EXPECT_STREQ(buffer, "hi");
	EXPECT_EQ(StrCopy(buffer, nullptr), 0u);
	EXPECT_STREQ(buffer, "");
	EXPECT_EQ(StrCopy(buffer, "abc", 1), 0u);
	EXPECT_STREQ(buffer, "");
	EXPECT_EQ(StrCopy(buffer, "abc", 0), 0u);
	EXPECT_EQ(StrCopy(nullptr, "abc", 4), 0u);
}

TEST(PStringUtilsTest, StrAppendCutsAndTerminates)
{
	char buffer[8];
	StrCopy(buffer, "ab");
	EXPECT_EQ(StrAppend(buffer, "cd"), 4u);
	EXPECT_STREQ(buffer, "abcd");
	EXPECT_EQ(StrAppend(buffer, "efghij"), 7u);
	EXPECT_STREQ(buffer, "abcdefg");
	EXPECT_EQ(StrAppend(buffer, "more"), 7u);
	EXPECT_STREQ(buffer, "abcdefg");
	// An array without a terminator is terminated at its end.
	memset(buffer, 'z', sizeof(buffer));
	EXPECT_EQ(StrAppend(buffer, "x"), 7u);
	EXPECT_EQ(buffer[7], '\0');
}
