// Tests of the record text reader and writer: lookups, lists, quoted strings, sub-records,
// escapes, line ends, comments, folding, scrambling and the safe file write.
#include "music/RecordFile.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// A reader over one record line held by the test.
struct Line {
	explicit Line(const char* text) :
		fText(text),
		fReader(fText.c_str(), fText.c_str() + fText.size())
	{
	}

	std::string fText;
	RecordFile fReader;
};

// Every record the reader returns, as text, in order.
std::vector<std::string> AllRecords(RecordFile* reader)
{
	std::vector<std::string> records;
	while (!reader->AtEnd()) {
		records.emplace_back(reader->GetCurrent(), reader->GetRecordEnd());
		if (reader->NextRecord() != 0)
			break;
	}
	return records;
}

}  // namespace

TEST(RecordFileTest, IntListsAndMissingItems)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddInt("n", 1), 0);
	ASSERT_EQ(writer.AddInt("n", 2), 0);
	ASSERT_EQ(writer.AddInt("k", -7), 0);
	EXPECT_STREQ(writer.Text(), "n=1,2; k=-7; ");

	int32 value = 99;
	EXPECT_EQ(writer.GetInt("n", &value), 0);
	EXPECT_EQ(value, 1);
	EXPECT_EQ(writer.GetInt("n", &value, 1), 0);
	EXPECT_EQ(value, 2);
	value = 99;
	EXPECT_EQ(writer.GetInt("n", &value, 2), -1);
	EXPECT_EQ(value, 99);
	EXPECT_EQ(writer.GetInt("missing", &value), -1);
	EXPECT_EQ(value, 99);
	EXPECT_EQ(writer.GetInt("k", &value), 0);
	EXPECT_EQ(value, -7);
}


// Lists read item by item, several keys in turn, backwards, past their end and on the next
// record, give what a lookup of each item alone gives; a list of many thousand items reads in
// one walk (a phrase database with one long list once took seconds to load).
TEST(RecordFileTest, ListsReadItemByItem)
{
	std::string text = "a=10,11,12; b=20,21; averyveryverylongkeyname=30,31,32; \r\n"
					   "a=40; b=50,51,52;\r\n";
	RecordFile reader(text.c_str(), text.c_str() + text.size());
	const int32 expected[][3] = {{10, 11, 12}, {20, 21, -1}, {30, 31, 32}};
	const char* keys[] = {"a", "b", "averyveryverylongkeyname"};
	auto item = [&](const char* key, int32 index) {
		int32 value = -1;
		return reader.GetInt(key, &value, index) == 0 ? value : -1;
	};
	for (int32 pass = 0; pass < 2; pass++) {
		for (int32 index = 0; index < 4; index++) {
			for (int32 k = 0; k < 3; k++)
				EXPECT_EQ(item(keys[k], index), index < 3 ? expected[k][index] : -1);
		}
	}
	EXPECT_EQ(item("a", 2), 12);
	EXPECT_EQ(item("a", 0), 10);
	EXPECT_EQ(item("a", 1), 11);
	ASSERT_EQ(reader.NextRecord(), 0);
	EXPECT_EQ(item("a", 0), 40);
	EXPECT_EQ(item("a", 1), -1);
	EXPECT_EQ(item("b", 2), 52);
	EXPECT_EQ(item("b", 1), 51);
	EXPECT_EQ(item("averyveryverylongkeyname", 0), -1);

	std::string many = "n=";
	for (int32 n = 0; n < 50000; n++)
		many += std::to_string(n) + ",";
	many += "; \r\n";
	RecordFile list(many.c_str(), many.c_str() + many.size());
	int32 value = 0;
	int32 count = 0;
	while (list.GetInt("n", &value, count) == 0 && value == count)
		count++;
	EXPECT_EQ(count, 50000);
}
TEST(RecordFileTest, FloatsAreWrittenWithThreeDecimals)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddFloat("f", 1.5f), 0);
	ASSERT_EQ(writer.AddFloat("f", -0.25f), 0);
	EXPECT_STREQ(writer.Text(), "f=1.500,-0.250; ");
	float value = 0.0f;
	EXPECT_EQ(writer.GetFloat("f", &value, 1), 0);
	EXPECT_FLOAT_EQ(value, -0.25f);
}

TEST(RecordFileTest, KeyLookupRules)
{
	Line line("rename=1; name=2; _harmony=3; spaced =4; hip-hop; Kind=5; ");
	int32 value = 0;
	// A key matches only at a field's start.
	EXPECT_EQ(line.fReader.GetInt("name", &value), 0);
	EXPECT_EQ(value, 2);
	// The underscore form is found by the plain key.
	EXPECT_EQ(line.fReader.GetInt("harmony", &value), 0);
	EXPECT_EQ(value, 3);
	// A blank before '=' is passed over but not found.
	value = 0;
	EXPECT_EQ(line.fReader.GetInt("spaced", &value), -1);
	EXPECT_EQ(value, 0);
	// A bare tag neither matches nor stops the search.
	EXPECT_EQ(line.fReader.GetInt("missing", &value), -1);
	EXPECT_EQ(line.fReader.GetInt("Kind", &value), 0);
	EXPECT_EQ(value, 5);
	// Keys are compared with case.
	EXPECT_EQ(line.fReader.GetInt("kind", &value), -1);
	EXPECT_EQ(line.fReader.FindKey("hip-hop"), nullptr);
}

TEST(RecordFileTest, LookupEndsAtFieldsOutsideTheKeySet)
{
	Line line("a=1; .odd=2; b=3; ");
	int32 value = 0;
	EXPECT_EQ(line.fReader.GetInt("a", &value), 0);
	EXPECT_EQ(line.fReader.GetInt("b", &value), -1);
	Line high("a=1; \xc3\xa9t\xc3\xa9=2; b=3; ");
	EXPECT_EQ(high.fReader.GetInt("b", &value), -1);
}

TEST(RecordFileTest, QuotedStringsAndEscapes)
{
	Line line("s=\"say \\\"hi\\\"; now\"; t=plain,second; e=,x; ");
	char out[64];
	ASSERT_EQ(line.fReader.GetString("s", out), 0);
	EXPECT_STREQ(out, "say \\\"hi\\\"; now");
	ASSERT_EQ(line.fReader.GetText("s", out), 0);
	EXPECT_STREQ(out, "say \"hi\"; now");
	ASSERT_EQ(line.fReader.GetString("t", out), 0);
	EXPECT_STREQ(out, "plain");
	ASSERT_EQ(line.fReader.GetString("t", out, 1), 0);
	EXPECT_STREQ(out, "second");
	// An item that begins with ',' is empty.
	ASSERT_EQ(line.fReader.GetString("e", out), 0);
	EXPECT_STREQ(out, "");

	strcpy(out, "unchanged");
	EXPECT_EQ(line.fReader.GetString("t", out, 2), -1);
	EXPECT_STREQ(out, "unchanged");
}

TEST(RecordFileTest, GetStringCutsToTheBuffer)
{
	Line line("s=\"abcdefghij\"; ");
	char out[5];
	ASSERT_EQ(line.fReader.GetString("s", out), 0);
	EXPECT_STREQ(out, "abcd");
}

TEST(RecordFileTest, AddTextEscapesAndRoundTrips)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddText("t", "one\r\ntwo \"q\""), 0);
	EXPECT_STREQ(writer.Text(), "t=\"one\\n\\rtwo \\\"q\\\"\"; ");
	char out[64];
	ASSERT_EQ(writer.GetText("t", out), 0);
	EXPECT_STREQ(out, "one\r\ntwo \"q\"");

	// Every escaped character takes two bytes: a text of quotes just under the writer's size
	// needs nearly twice its room, both as the first value and as a later one.
	RecordFile quotes;
	std::string text(RecordFile::kMemoryWriterSize - 100, '"');
	ASSERT_EQ(quotes.AddText("q", text.c_str()), 0);
	ASSERT_EQ(quotes.AddText("q", text.c_str()), 0);
	// A later value reads back whole.
	std::vector<char> back(2 * text.size() + 1);
	ASSERT_EQ(quotes.GetText("q", back.data(), back.size(), 1), 0);
	EXPECT_TRUE(std::string(back.data()) == text);
	EXPECT_EQ(quotes.TextLength(), 4 * text.size() + 9);
}

TEST(RecordFileTest, GetTextBoundsTheDecodedText)
{
	// A text of line breaks takes twice its length escaped; the buffer bounds what it decodes to.
	struct Case {
		size_t breaks;
		size_t expected;
	};
	for (const Case& c : {Case{3000, 3000}, Case{4095, 4095}, Case{5000, 4095}}) {
		RecordFile writer;
		std::string text;
		for (size_t i = 0; i < c.breaks; i++)
			text.push_back(i % 2 == 0 ? '\r' : '\n');
		ASSERT_EQ(writer.AddText("explanation", text.c_str()), 0);
		char out[4096];
		ASSERT_EQ(writer.GetText("explanation", out), 0);
		EXPECT_EQ(std::string(out), text.substr(0, c.expected)) << c.breaks;
	}
	// A cut decoded text never ends inside a character.
	RecordFile writer;
	ASSERT_EQ(writer.AddText("t", "\r\xC3\xA9\xC3\xA9"), 0);
	char small[5];
	ASSERT_EQ(writer.GetText("t", small), 0);
	EXPECT_STREQ(small, "\r\xC3\xA9");
}

TEST(RecordFileTest, EscapeHelpers)
{
	char escaped[64];
	char* end = Escape("a\rb\nc\"d\\e", escaped);
	EXPECT_STREQ(escaped, "a\\nb\\rc\\\"d\\e");
	EXPECT_EQ(end, escaped + strlen(escaped));

	// Other backslashes stay with the character after them.
	char text[] = "x\\ty\\\\n\\n";
	Unescape(text);
	EXPECT_STREQ(text, "x\\ty\\\\n\r");
}

TEST(RecordFileTest, FoldToAscii)
{
	struct Case {
		const char* input;
		const char* expected;
	};
	const Case cases[] = {
		{"plain \"q\"", "plain 'q'"},
		// Latin-1 bytes.
		{"\xc0\xc9\xcc\xd2\xd9\xe0\xe9\xec\xf2\xf9\xb5\xff\xd7", "AEIOUaeiouu??"},
		// The same letters as UTF-8.
		{"Caf\xc3\xa9 na\xc3\xafve \xc3\x80", "Cafe naive A"},
		// Characters beyond Latin-1 give one '?' each.
		{"\xe2\x82\xac\xf0\x9f\x8e\xb5.", "??."},
		// A backslash keeps the byte after it; at the end it ends the folding.
		{"\\\"x\\", "\\\"x\\"},
	};
	for (const Case& c : cases) {
		std::string text(c.input);
		FoldToAscii(text.data());
		EXPECT_STREQ(text.c_str(), c.expected) << c.input;
	}
}

TEST(RecordFileTest, AddStringFoldsOnlyLaterItems)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddString("s", "Caf\xc3\xa9"), 0);
	ASSERT_EQ(writer.AddString("s", "Caf\xc3\xa9 \xe9"), 0);
	EXPECT_STREQ(writer.Text(), "s=\"Caf\xc3\xa9\",\"Cafe e\"; ");
	char out[32];
	ASSERT_EQ(writer.GetString("s", out), 0);
	EXPECT_STREQ(out, "Caf\xc3\xa9");
	ASSERT_EQ(writer.GetString("s", out, 1), 0);
	EXPECT_STREQ(out, "Cafe e");
}

TEST(RecordFileTest, SubRecords)
{
	RecordFile writer;
	RecordFile sub;
	ASSERT_EQ(sub.AddInt("a", 1), 0);
	ASSERT_EQ(writer.AddSubRecord("controller", &sub), 0);
	sub.Reset();
	ASSERT_EQ(sub.AddInt("a", 2), 0);
	ASSERT_EQ(sub.AddString("n", "x}y"), 0);
	ASSERT_EQ(writer.AddSubRecord("controller", &sub), 0);
	ASSERT_EQ(writer.AddInt("after", 3), 0);
	EXPECT_STREQ(writer.Text(), "controller={a=1; },{a=2; n=\"x}y\"; }; after=3; ");

	RecordFile view;
	int32 value = 0;
	ASSERT_EQ(writer.GetSubRecord("controller", &view, 1), 0);
	EXPECT_EQ(view.GetInt("a", &value), 0);
	EXPECT_EQ(value, 2);
	char out[16];
	ASSERT_EQ(view.GetString("n", out), 0);
	EXPECT_STREQ(out, "x}y");
	// A view never reads past its closing brace.
	EXPECT_EQ(view.GetInt("after", &value), -1);
	ASSERT_EQ(writer.GetSubRecord("controller", &view, 0), 0);
	EXPECT_EQ(view.GetInt("a", &value), 0);
	EXPECT_EQ(value, 1);
	EXPECT_EQ(writer.GetSubRecord("controller", &view, 2), -1);
	EXPECT_EQ(writer.GetSubRecord("after", &view), -1);
	EXPECT_EQ(writer.GetInt("after", &value), 0);
	EXPECT_EQ(value, 3);
}

TEST(RecordFileTest, BrokenSubRecords)
{
	RecordFile view;
	// Not separated by ','.
	Line unseparated("c={a=1; } {a=2; }; ");
	EXPECT_EQ(unseparated.fReader.GetSubRecord("c", &view, 1), -1);
	// The closing brace is missing: the item runs to the end of the text.
	Line open("c={a=1; b=2; ");
	EXPECT_EQ(open.fReader.GetSubRecord("c", &view, 0), -1);
	// Nested braces and quoted braces are skipped while matching.
	Line nested("c={x={y=1; }; s=\"}\"; z=5; }; ");
	ASSERT_EQ(nested.fReader.GetSubRecord("c", &view, 0), 0);
	int32 value = 0;
	EXPECT_EQ(view.GetInt("z", &value), 0);
	EXPECT_EQ(value, 5);
	RecordFile inner;
	ASSERT_EQ(view.GetSubRecord("x", &inner, 0), 0);
	EXPECT_EQ(inner.GetInt("y", &value), 0);
	EXPECT_EQ(value, 1);
}

TEST(RecordFileTest, SkipHelpers)
{
	Line line("a=\"q;\" , {b=1; }, rest; next=1; ");
	const char* text = line.fText.c_str();
	const char* end = line.fReader.SkipField(text);
	EXPECT_EQ(std::string(text, end), "a=\"q;\" , {b=1; }, rest");
	const char* first = line.fReader.SkipFirstItem(text);
	EXPECT_EQ(std::string(text, first), "a=\"q;\" ");
	const char* braces = strchr(text, '{');
	EXPECT_EQ(*line.fReader.FindClosingBrace(braces), '}');
	// A field outside the key set never makes SkipField stay and loop for ever.
	Line odd(".x=1; ");
	EXPECT_EQ(odd.fReader.SkipField(odd.fText.c_str()), odd.fText.c_str());
}

TEST(RecordFileTest, WriterBuildsLinesAndComments)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddComment("header"), 0);
	ASSERT_EQ(writer.AddInt("a", 1), 0);
	ASSERT_EQ(writer.EndRecord(), 0);
	ASSERT_EQ(writer.AddInt("a", 2), 0);
	ASSERT_EQ(writer.AppendRaw("tag; "), 0);
	ASSERT_EQ(writer.EndRecord(), 0);
	EXPECT_STREQ(writer.Text(), "#header\r\na=1; \r\na=2; tag; \r\n");
	// The current record is the new empty one; the earlier ones are not looked up.
	int32 value = 0;
	EXPECT_EQ(writer.GetInt("a", &value), -1);
}

// Each date and time form writes a quoted text of its own shape: 9 a digit, anything else as it
// stands. An unknown form writes the date.
TEST(RecordFileTest, AddDateTimeForms)
{
	struct {
		int32 form;
		const char* shape;
	} cases[] = {
		{RecordFile::kDate, "9999-99-99"},
		{RecordFile::kDateHourMinute, "9999-99-99 99:99"},
		{RecordFile::kDateTime, "9999-99-99 99:99:99"},
		{RecordFile::kHourMinute, "99:99"},
		{RecordFile::kHourMinuteSecond, "99:99:99"},
		{7, "9999-99-99"},
	};
	for (const auto& c : cases) {
		RecordFile writer;
		ASSERT_EQ(writer.AddDateTime("when", c.form), 0);
		char text[64] = "";
		ASSERT_EQ(writer.GetString("when", text), 0) << c.form;
		ASSERT_EQ(strlen(text), strlen(c.shape)) << c.form << " " << text;
		for (size_t i = 0; c.shape[i] != '\0'; i++) {
			if (c.shape[i] == '9')
				EXPECT_TRUE(isdigit((unsigned char)text[i])) << c.form << " " << text;
			else
				EXPECT_EQ(text[i], c.shape[i]) << c.form << " " << text;
		}
		// A second call makes the field a list of two texts.
		ASSERT_EQ(writer.AddDateTime("when", c.form), 0);
		EXPECT_EQ(writer.GetString("when", text, 1), 0) << c.form;
		EXPECT_EQ(strlen(text), strlen(c.shape)) << c.form;
	}
}

TEST(RecordFileTest, WriterGrowsBeyondItsFirstBuffer)
{
	RecordFile writer;
	std::string big(RecordFile::kMemoryWriterSize * 2, 'x');
	ASSERT_EQ(writer.AddString("s", big.c_str()), 0);
	ASSERT_EQ(writer.AddInt("n", 5), 0);
	std::vector<char> out(big.size() + 1);
	ASSERT_EQ(writer.GetString("s", out.data(), out.size(), 0), 0);
	EXPECT_EQ(std::string(out.data()), big);
	int32 value = 0;
	EXPECT_EQ(writer.GetInt("n", &value), 0);
	EXPECT_EQ(value, 5);
}

TEST(RecordFileTest, EveryLineEndForm)
{
	TempFolder folder;
	const char* forms[] = {"\n", "\r\n", "\n\r", "\r"};
	for (const char* end : forms) {
		std::string text = std::string("#comment") + end + "a=1; " + end + "#inner" + end + "a=2; "
			+ end + end + "a=3; ";
		std::string path = folder.File("lines.txt");
		WriteBytes(path, text);
		RecordFile reader(path.c_str(), false);
		ASSERT_EQ(reader.GetError(), 0);
		std::vector<std::string> records = AllRecords(&reader);
		// The empty line is an empty record; comments never come back.
		std::vector<std::string> expected = {"a=1; ", "a=2; ", "", "a=3; "};
		EXPECT_EQ(records, expected) << "line end " << (int)end[0];
	}
}

TEST(RecordFileTest, TrailingCommentEndsTheReading)
{
	Line line("a=1; \r\n#last");
	EXPECT_EQ(line.fReader.NextRecord(), -1);
	EXPECT_TRUE(line.fReader.AtEnd());
	Line single("a=1; ");
	EXPECT_EQ(single.fReader.NextRecord(), -1);
}

TEST(RecordFileTest, MissingFileIsAnError)
{
	TempFolder folder;
	RecordFile reader(folder.File("none.txt").c_str(), false);
	EXPECT_EQ(reader.GetError(), -1);
	EXPECT_TRUE(reader.AtEnd());
	int32 value = 0;
	EXPECT_EQ(reader.GetInt("a", &value), -1);
	EXPECT_EQ(reader.NextRecord(), -1);
}

TEST(RecordFileTest, ScrambledAndPlainFilesReadTheSame)
{
	TempFolder folder;
	std::string text = "#head\r\nname=\"Caf\xc3\xa9\"; kind=1; \r\nname=\"B\"; \r\n";
	std::string plainPath = folder.File("plain.txt");
	WriteBytes(plainPath, text);
	std::string scrambled = text;
	RecordFile::Scramble(scrambled.data(), (int32)scrambled.size());
	EXPECT_NE(((uint8)scrambled[0] & 0x80), 0);
	std::string scrambledPath = folder.File("scrambled.txt");
	WriteBytes(scrambledPath, scrambled);

	RecordFile plain(plainPath.c_str(), false);
	RecordFile descrambled(scrambledPath.c_str(), false);
	std::vector<std::string> records = AllRecords(&plain);
	EXPECT_EQ(records.size(), 2u);
	EXPECT_EQ(records, AllRecords(&descrambled));

	// Twice gives the text back; lengths of 0 or less change nothing.
	RecordFile::Scramble(scrambled.data(), (int32)scrambled.size());
	EXPECT_EQ(scrambled, text);
	RecordFile::Scramble(scrambled.data(), 0);
	RecordFile::Scramble(scrambled.data(), -3);
	EXPECT_EQ(scrambled, text);
}

TEST(RecordFileTest, ByteOrderMarkIsNotTakenForScrambling)
{
	TempFolder folder;
	std::string path = folder.File("bom.txt");
	WriteBytes(path, "\xef\xbb\xbfname=\"x\"; \r\n");
	RecordFile reader(path.c_str(), false);
	char out[8];
	ASSERT_EQ(reader.GetString("name", out), 0);
	EXPECT_STREQ(out, "x");
}

TEST(RecordFileTest, FileWriterWritesOnDestructionAndScrambles)
{
	TempFolder folder;
	std::string path = folder.File("out.txt");
	{
		RecordFile writer(path.c_str(), true);
		ASSERT_TRUE(writer.IsWriter());
		ASSERT_EQ(writer.AddComment("head"), 0);
		ASSERT_EQ(writer.AddInt("a", 1), 0);
		ASSERT_EQ(writer.EndRecord(), 0);
	}
	EXPECT_EQ(ReadBytes(path), "#head\r\na=1; \r\n");

	std::string scrambledPath = folder.File("scrambled.txt");
	{
		RecordFile writer(scrambledPath.c_str(), true, true);
		ASSERT_EQ(writer.AddInt("a", 2), 0);
		ASSERT_EQ(writer.EndRecord(), 0);
		ASSERT_EQ(writer.WriteFile(), 0);
		// Written once: the object is no writer any more.
		EXPECT_FALSE(writer.IsWriter());
	}
	std::string bytes = ReadBytes(scrambledPath);
	RecordFile::Scramble(bytes.data(), (int32)bytes.size());
	EXPECT_EQ(bytes, "a=2; \r\n");
	RecordFile reader(scrambledPath.c_str(), false);
	int32 value = 0;
	EXPECT_EQ(reader.GetInt("a", &value), 0);
	EXPECT_EQ(value, 2);
}

TEST(RecordFileTest, FailedWriteLeavesTheOldFile)
{
	TempFolder folder;
	std::string missingFolder = folder.File("absent") + "/out.txt";
	RecordFile writer(missingFolder.c_str(), true);
	ASSERT_EQ(writer.AddInt("a", 1), 0);
	EXPECT_EQ(writer.WriteFile(), -1);

	// A target that is a folder cannot be replaced; the folder stays as it was.
	std::string target = folder.File("dir");
	std::filesystem::create_directories(target + "/inside");
	RecordFile over(target.c_str(), true);
	ASSERT_EQ(over.AddInt("a", 1), 0);
	EXPECT_EQ(over.WriteFile(), -1);
	EXPECT_TRUE(recordtest::Exists(target + "/inside"));
	EXPECT_FALSE(recordtest::Exists(target + ".tmp"));
}

TEST(RecordFileTest, ReadersOfTheCurrentRecord)
{
	TempFolder folder;
	std::string path = folder.File("two.txt");
	WriteBytes(path, "a=1; b=2; \r\na=3; ");
	RecordFile file(path.c_str(), false);
	RecordFile copy(&file, true);
	RecordFile shared(&file, false);
	int32 value = 0;
	EXPECT_EQ(copy.GetInt("b", &value), 0);
	EXPECT_EQ(value, 2);
	EXPECT_EQ(shared.GetInt("b", &value), 0);
	// Without a view the copy holds just the record; the shared reader sees the parent's text.
	EXPECT_STREQ(copy.Text(), "a=1; b=2; ");
	EXPECT_EQ(shared.Text(), file.Text());

	ASSERT_EQ(file.NextRecord(), 0);
	RecordFile second(&file, true);
	EXPECT_EQ(second.GetInt("a", &value), 0);
	EXPECT_EQ(value, 3);

	// A copy of a view holds what the view holds.
	RecordFile view;
	Line line("c={x=1; }; d=2; ");
	ASSERT_EQ(line.fReader.GetSubRecord("c", &view), 0);
	RecordFile viewCopy(&view, true);
	EXPECT_STREQ(viewCopy.Text(), "x=1; ");
}

TEST(RecordFileTest, LineReadersOfAWholeFileFindWhatCopiesFind)
{
	// Line readers that share the file's text measure its end once; what they find in every
	// record, past quoted texts, braces and separators, is what a copy of the line finds.
	TempFolder folder;
	std::string path = folder.File("many.txt");
	std::string text = "# comment\r\n";
	for (int i = 0; i < 50; i++) {
		text += "name=\"n" + std::to_string(i) + " }; {\"; sub={a=" + std::to_string(i)
			+ "; t=\"x;}\"; }, {a=2; }; list=1," + std::to_string(i) + "; note=\"l\\no\"; \r\n";
	}
	WriteBytes(path, text);
	RecordFile file(path.c_str(), false);
	int records = 0;
	while (!file.AtEnd()) {
		RecordFile shared(&file, false);
		RecordFile copy(&file, true);
		for (RecordFile* line : {&shared, &copy}) {
			int32 value = -1;
			char note[16];
			RecordFile sub;
			ASSERT_EQ(line->GetInt("list", &value, 1), 0);
			EXPECT_EQ(value, records);
			ASSERT_EQ(line->GetText("note", note), 0);
			EXPECT_STREQ(note, "l\ro");
			ASSERT_EQ(line->GetSubRecord("sub", &sub, 1), 0);
			ASSERT_EQ(sub.GetInt("a", &value), 0);
			EXPECT_EQ(value, 2);
		}
		records++;
		if (file.NextRecord() != 0)
			break;
	}
	EXPECT_EQ(records, 50);
}

TEST(RecordFileTest, NumbersInAViewStopAtItsEnd)
{
	std::string text = "a=12345";
	RecordFile view(text.c_str(), text.c_str() + 4);
	int32 value = 0;
	ASSERT_EQ(view.GetInt("a", &value), 0);
	EXPECT_EQ(value, 12);
}

TEST(RecordFileTest, ResetMakesAnEmptyReader)
{
	RecordFile writer;
	ASSERT_EQ(writer.AddInt("a", 1), 0);
	writer.Reset();
	EXPECT_STREQ(writer.Text(), "");
	EXPECT_TRUE(writer.AtEnd());
	ASSERT_EQ(writer.AddInt("b", 2), 0);
	EXPECT_STREQ(writer.Text(), "b=2; ");
}

TEST(RecordFileTest, ViewIntoItsOwnText)
{
	TempFolder folder;
	std::string path = folder.File("own.txt");
	WriteBytes(path, "a=1; \r\na=2; \r\n");
	RecordFile reader(path.c_str(), false);
	const char* text = reader.GetCurrent();
	const char* end = reader.Text() + reader.TextLength();
	for (int32 round = 0; round < 2; round++) {
		reader.SetView(text, end);
		ASSERT_EQ(reader.NextRecord(), 0);
		int32 value = 0;
		ASSERT_EQ(reader.GetInt("a", &value), 0);
		EXPECT_EQ(value, 2);
	}
	// A view elsewhere lets the old text go.
	std::string other = "b=3; ";
	reader.SetView(other.c_str(), other.c_str() + other.size());
	int32 value = 0;
	EXPECT_EQ(reader.GetInt("b", &value), 0);
	EXPECT_EQ(value, 3);
}

TEST(RecordFileTest, CutsNeverSplitACharacter)
{
	// "aé€" is a, C3 A9, E2 82 AC.
	Line line("s=\"a\xc3\xa9\xe2\x82\xac\"; ");
	struct Case {
		size_t size;
		const char* expected;
	};
	const Case cases[] = {
		{2, "a"},
		{3, "a"},
		{4, "a\xc3\xa9"},
		{5, "a\xc3\xa9"},
		{6, "a\xc3\xa9"},
		{7, "a\xc3\xa9\xe2\x82\xac"},
	};
	for (const Case& c : cases) {
		char out[8];
		ASSERT_EQ(line.fReader.GetString("s", out, c.size, 0), 0);
		EXPECT_STREQ(out, c.expected) << c.size;
	}
}
