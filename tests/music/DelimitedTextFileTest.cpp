// Tests of the semicolon-separated table reader and writer and its cursor readers.
#include "music/DelimitedTextFile.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"

TEST(DelimitedTextFileTest, ReadsRowsOfNumbersAndQuotedTexts)
{
	TempFolder folder;
	// The rows end in CR LF, in LF and in nothing at all, and the middle row leaves its text
	// unquoted, so one table covers each of these forms.
	folder.WriteFile("table.txt", "12;\"Piano\";0.500;\r\n\r\n7;Bass;-1.25;\n;;x");
	DelimitedTextFile table((folder / "table.txt").c_str(), false);
	ASSERT_EQ(0, table.GetError());
	int32 number = 0;
	float value = 0.0f;
	char text[64];
	EXPECT_EQ(0, table.ReadInt(&number));
	EXPECT_EQ(12, number);
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_STREQ("Piano", text);
	EXPECT_EQ(0, table.ReadFloat(&value));
	EXPECT_FLOAT_EQ(0.5f, value);
	// The empty line between the rows is passed over.
	ASSERT_EQ(0, table.NextLine());
	// Peeking must not move the cursor: the ReadInt that follows still gets the 7.
	EXPECT_EQ(0, table.PeekString(text, sizeof(text)));
	EXPECT_STREQ("7", text);
	EXPECT_EQ(0, table.ReadInt(&number));
	EXPECT_EQ(7, number);
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_STREQ("Bass", text);
	EXPECT_EQ(0, table.ReadFloat(&value));
	EXPECT_FLOAT_EQ(-1.25f, value);
	ASSERT_EQ(0, table.NextLine());
	// The last row opens with two empty fields. An empty field is a successful read of an empty
	// text, not an error.
	EXPECT_TRUE(table.AtFieldEnd());
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_STREQ("", text);
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_STREQ("x", text);
	// Past the last field reads fail, and there is no further line to go to.
	EXPECT_EQ(-1, table.ReadInt(&number));
	EXPECT_EQ(-1, table.NextLine());
}

TEST(DelimitedTextFileTest, MissingFileReadsNothingAndLongFieldsAreCut)
{
	TempFolder folder;
	DelimitedTextFile missing((folder / "none.txt").c_str(), false);
	EXPECT_EQ(-1, missing.GetError());
	int32 number = 5;
	EXPECT_EQ(-1, missing.ReadInt(&number));
	// A failed read leaves the caller's variable as it was.
	EXPECT_EQ(5, number);

	folder.WriteFile("long.txt", std::string(100, 'a') + ";");
	DelimitedTextFile table((folder / "long.txt").c_str(), false);
	char text[8];
	// Eight bytes hold seven letters and the closing zero. Cutting the field is no error.
	EXPECT_EQ(0, table.ReadString(text, sizeof(text)));
	EXPECT_STREQ("aaaaaaa", text);
}

TEST(DelimitedTextFileTest, WriterReplacesTheFileWithWholeFields)
{
	TempFolder folder;
	std::string path = folder / "out.txt";
	{
		// The block matters: the file is read only after the writer has been destroyed, without a
		// call to Flush.
		DelimitedTextFile table(path.c_str(), true);
		table.WriteInt(3);
		table.WriteString("ab");
		table.WriteFloat(0.5f);
		table.EndLine();
	}
	// Each field is closed by a semicolon, also the last one, and floats are written with three
	// decimals.
	EXPECT_EQ("3;ab;0.500;\r\n", folder.ReadFile("out.txt"));

	// A table past the writer's buffer keeps the fields that fit, each of them whole.
	{
		DelimitedTextFile table(path.c_str(), true);
		// With its semicolon each field takes 1001 bytes, so 300 of them come to 300300. A size
		// that divides by 1001 therefore means that no field was cut.
		std::string field(1000, 'x');
		for (int32 i = 0; i < 300; i++)
			table.WriteString(field.c_str());
		// Fields that did not fit are left out without an error here, so a caller cannot learn of
		// the loss from this result.
		EXPECT_EQ(0, table.Flush());
	}
	std::string written = folder.ReadFile("out.txt");
	EXPECT_LE(written.size(), size_t(kDelimitedWriteBufferSize));
	EXPECT_EQ(0u, written.size() % 1001);
}

TEST(DelimitedTextFileTest, CursorReaders)
{
	const char* text = "  \"quoted text\" rest";
	char out[32] = "unchanged";
	ReadQuotedField(&text, out, sizeof(out));
	EXPECT_STREQ("quoted text", out);
	EXPECT_STREQ(" rest", text);
	// The cursor now stands at " rest", which has no opening quote, so the output keeps its former
	// text.
	ReadQuotedField(&text, out, sizeof(out));
	EXPECT_STREQ("quoted text", out);

	const char* numbers = " -42;\t+7x 4000000000 2.5e";
	EXPECT_EQ(-42, ParseIntAt(&numbers));
	// Returns the character it stops at without passing it, which is why the test steps over the
	// semicolon itself.
	EXPECT_EQ(';', SkipBlanksAt(&numbers));
	numbers++;
	EXPECT_EQ(7, ParseIntAt(&numbers));
	EXPECT_EQ('x', *numbers);
	numbers++;
	// Larger than the highest int32, 2147483647, so it needs the unsigned reader.
	EXPECT_EQ(4000000000u, ParseUnsignedAt(&numbers));
	EXPECT_FLOAT_EQ(2.5f, ParseFloatAt(&numbers));
	// An "e" without digits after it is no exponent and stays unread.
	EXPECT_STREQ("e", numbers);

	struct LineEnd {
		const char* text;
		int32 passed;
	};
	// CR and LF in either order are one line end of two characters, and a single one is passed
	// alone. The same character twice is not passed at all.
	const LineEnd cases[] = {{"\r\nx", 2}, {"\n\rx", 2}, {"\rx", 1}, {"\nx", 1}, {"\r\rx", 0},
		{"\n\nx", 0}, {"x", 0}};
	for (const LineEnd& lineEnd : cases) {
		const char* cursor = lineEnd.text;
		SkipLineEndAt(&cursor);
		EXPECT_EQ(lineEnd.passed, cursor - lineEnd.text) << lineEnd.text;
	}
	const char* lines = "first;row\r\nsecond";
	// Goes over the remaining fields and the line end in one step.
	SkipToNextLineAt(&lines);
	EXPECT_STREQ("second", lines);
}
