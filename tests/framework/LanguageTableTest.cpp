// Tests of the language tables: the folder scan, the file reader, lookups and the stored selection.
#include "framework/LanguageTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"

#include "TempFolder.h"

namespace {

// One language file "Deutsch (de).txt" with the given content in a fresh folder.
class LanguageTableTest : public testing::Test {
protected:
	// A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
	// could not be made.
	void SetUp() override { ASSERT_TRUE(fFolder.IsValid()); }

	// A table over the folder with the one file, its language selected.
	void LoadOne(const std::string& content)
	{
		fFolder.WriteFile("Deutsch (de).txt", content);
		// A failed assertion leaves only this helper; the calling test goes on and fails at its
		// own checks.
		ASSERT_EQ(fTable.LoadFolder(fFolder.Path().c_str()), P_OK);
		ASSERT_EQ(fTable.SelectLanguage("de"), P_OK);
	}

	// Declared before the table, so the folder outlives it.
	TempFolder fFolder;
	LanguageTable fTable;
};

}  // namespace

TEST_F(LanguageTableTest, FolderScanKeepsFilesWithATag)
{
	fFolder.WriteFile("Deutsch (de).txt", "1 \"Eins\"\n");
	// Of the five files two are kept. This one has an empty tag, the next no brackets, the third
	// closes before it opens; "(fr)" passes although it has neither a name nor an ending.
	fFolder.WriteFile("Empty ().txt", "1 \"x\"\n");
	fFolder.WriteFile("notes.txt", "1 \"x\"\n");
	fFolder.WriteFile("x)y(z.txt", "1 \"x\"\n");
	fFolder.WriteFile("(fr)", "1 \"Un\"\n");
	ASSERT_EQ(fTable.LoadFolder(fFolder.Path().c_str()), P_OK);
	ASSERT_EQ(fTable.CountLanguages(), 2);

	// The names are sorted first because the order of a folder listing is not fixed.
	std::vector<std::string> seen;
	for (int32 i = 0; i < fTable.CountLanguages(); i++)
		seen.push_back(std::string(fTable.LanguageNameAt(i)) + "|" + fTable.LanguageTagAt(i));
	std::sort(seen.begin(), seen.end());
	EXPECT_EQ(seen, (std::vector<std::string>{"Deutsch|de", "|fr"}));
	// An index equal to the count, or below zero, gives null.
	EXPECT_EQ(fTable.LanguageTagAt(2), nullptr);
	EXPECT_EQ(fTable.LanguageNameAt(-1), nullptr);
	// Nothing selected yet.
	EXPECT_STREQ(fTable.GetText(1), "Invalid Language");
	EXPECT_STREQ(fTable.CurrentLanguageTag(), "Invalid");
	EXPECT_STREQ(fTable.CurrentLanguageName(), "Invalid");
	EXPECT_EQ(fTable.CurrentLanguageCode(), -1);
}

TEST_F(LanguageTableTest, MissingFolderLeavesTheTableEmpty)
{
	EXPECT_EQ(fTable.LoadFolder((fFolder / "Languages").c_str()), P_NOT_FOUND);
	EXPECT_EQ(fTable.CountLanguages(), 0);
	// Null asks for no particular language, but with an empty list there is nothing to fall back
	// on.
	EXPECT_EQ(fTable.SelectLanguage(nullptr), P_ERROR);
	EXPECT_EQ(fTable.SelectLanguage("de"), P_ERROR);
	EXPECT_STREQ(fTable.GetText(1), "Invalid Language");
	EXPECT_EQ(fTable.Load(nullptr), P_OK);
}

TEST_F(LanguageTableTest, SelectionByNameOrTagComparesTheFirstWordUpperCase)
{
	fFolder.WriteFile("Deutsch (de).txt", "1 \"Eins\"\n");
	ASSERT_EQ(fTable.LoadFolder(fFolder.Path().c_str()), P_OK);
	EXPECT_EQ(fTable.SelectLanguage("DEUTSCH"), P_OK);
	EXPECT_EQ(fTable.SelectLanguage("deutsch"), P_OK);
	EXPECT_EQ(fTable.SelectLanguage("De"), P_OK);
	EXPECT_STREQ(fTable.CurrentLanguageName(), "Deutsch");
	EXPECT_STREQ(fTable.CurrentLanguageTag(), "de");
	EXPECT_EQ(fTable.CurrentLanguageCode(), LanguageTable::NameCode("de"));
	EXPECT_STREQ(fTable.GetText(1), "Eins");
	// Letters after a blank keep their case.
	EXPECT_EQ(LanguageTable::NameCode("abc Def"), LanguageTable::HashName("ABC Def"));
	// An opening bracket ends the upper-case part just as a blank does.
	EXPECT_EQ(LanguageTable::NameCode("abc(def"), LanguageTable::HashName("ABC(def"));
	// The first character goes into the lowest byte: 'a' is 0x61, 'b' 0x62 and 'c' 0x63, which
	// gives 0x636261.
	EXPECT_EQ(LanguageTable::HashName("abc"), 0x636261);
	// A failed selection leaves the current language in place.
	EXPECT_EQ(fTable.SelectLanguage("français"), P_ERROR);
	EXPECT_STREQ(fTable.CurrentLanguageTag(), "de");
}

TEST_F(LanguageTableTest, FileFormatCommentsEscapesAndLineEnds)
{
	// The numbers ascend, as lookups need.
	LoadOne("-4 \"back\\\\slash\\q\"\n"
			"no number \"zero\"\n"
			"// 5 \"commented out\"\r\n"
			"1 \"a\\tb\"\r\n"
			"  +2 \"say \\\"hi\\\"\" trailing words\r"
			"3\"line\\nbreak\"\n"
			"\n"
			"   \t\r\n"
			"  // 6 \"indented comment\"\n"
			"6\n"
			"7 \"taken by six\"\n"
			"8 \"unterminated");
	// The lines above end in "\n", "\r\n" or a lone "\r", and each of them has to end a line.
	// Blanks and a plus sign before a number are accepted.
	EXPECT_STREQ(fTable.GetText(1), "a\tb");
	EXPECT_STREQ(fTable.GetText(2), "say \"hi\"");
	EXPECT_STREQ(fTable.GetText(3), "line\nbreak");
	// A backslash before a character with no special meaning is dropped, so "\q" reads as "q".
	EXPECT_STREQ(fTable.GetText(-4), "back\\slashq");
	// A line that does not start with a number counts as number 0, which is why it stands between
	// -4 and 1.
	EXPECT_STREQ(fTable.GetText(0), "zero");
	EXPECT_STREQ(fTable.GetText(5), "::5");
	// A line without a quote takes the text of the next quote in the file.
	EXPECT_STREQ(fTable.GetText(6), "taken by six");
	EXPECT_STREQ(fTable.GetText(7), "::7");
	// The end of the file closes an open quote.
	EXPECT_STREQ(fTable.GetText(8), "unterminated");
}

TEST_F(LanguageTableTest, ReadingStopsAtANulByte)
{
	// The text is joined from parts because a string built from one literal would itself end at
	// the zero byte.
	LoadOne(std::string("1 \"one\"\n", 8) + std::string(1, '\0') + "2 \"two\"\n");
	EXPECT_STREQ(fTable.GetText(1), "one");
	EXPECT_STREQ(fTable.GetText(2), "::2");
}

TEST_F(LanguageTableTest, LookupSearchesOnlyTheHalfTheNumberBelongsIn)
{
	LoadOne("1 \"a\"\n2 \"b\"\n3 \"c\"\n10 \"d\"\n20 \"e\"\n");
	// Checks only that each number is found, that is, that the fallback text does not come back.
	for (int32 number : {1, 2, 3, 10, 20})
		EXPECT_STRNE(fTable.GetText(number), ("::" + std::to_string(number)).c_str()) << number;
	EXPECT_STREQ(fTable.GetText(4), "::4");
	// Written as a subtraction because 2147483648 does not fit an int. The smallest number must
	// print in full.
	EXPECT_STREQ(fTable.GetText(-2147483647 - 1), "::-2147483648");

	LanguageTable unordered;
	// The middle entry is 20. A search for 3 goes on among the entries before it, 1 and 2, and
	// misses the 3 behind it; 20 and 1 are still found.
	fFolder.WriteFile("Other (xx).txt", "1 \"a\"\n2 \"b\"\n20 \"e\"\n3 \"c\"\n10 \"d\"\n");
	ASSERT_EQ(unordered.LoadFolder(fFolder.Path().c_str()), P_OK);
	ASSERT_EQ(unordered.SelectLanguage("xx"), P_OK);
	EXPECT_STREQ(unordered.GetText(3), "::3");
	EXPECT_STREQ(unordered.GetText(20), "e");
	EXPECT_STREQ(unordered.GetText(1), "a");
}

TEST_F(LanguageTableTest, LanguageWithoutTextsAnswersWithTheNumber)
{
	LoadOne("// nothing but a comment\n");
	EXPECT_STREQ(fTable.GetText(12), "::12");
}

TEST_F(LanguageTableTest, SelectionIsStoredAtQuitAndRestoredAtTheNextStart)
{
	fFolder.WriteFile("English (en).txt", "1 \"One\"\n");
	fFolder.WriteFile("Deutsch (de).txt", "1 \"Eins\"\n");
	{
		// Declared before the table, so the table is destroyed first and can still put its
		// selection into the settings.
		PPreferenceFile settings("settings", fFolder.Path().c_str(), false);
		LanguageTable table(fFolder.Path().c_str());
		// No stored selection: the first language of the listing.
		table.SetPreferences(&settings);
		EXPECT_EQ(table.CurrentIndex(), 0);
		ASSERT_EQ(table.SelectLanguage("Deutsch"), P_OK);
	}
	{
		PPreferenceFile settings("settings", fFolder.Path().c_str(), false);
		// The tag is what gets stored, although the language was selected by its name.
		EXPECT_STREQ(settings.GetString(P_LANGUAGE_SETTING, nullptr), "de");
		LanguageTable table(fFolder.Path().c_str());
		// Handing over the settings is enough to restore the selection; no select call follows.
		table.SetPreferences(&settings);
		EXPECT_STREQ(table.CurrentLanguageTag(), "de");
		EXPECT_STREQ(table.GetText(1), "Eins");
	}
}

TEST_F(LanguageTableTest, UnreadableLanguageIsReadAgainOnTheNextSelection)
{
	fFolder.WriteFile("Deutsch (de).txt", "");
	ASSERT_EQ(fTable.LoadFolder(fFolder.Path().c_str()), P_OK);
	// Index 0 exists but its file is empty, index 1 does not exist; both report the same error.
	EXPECT_EQ(fTable.LoadLanguage(0), P_ERROR);
	EXPECT_EQ(fTable.LoadLanguage(1), P_ERROR);
	// Selecting succeeds even though no text could be read, so lookups answer with the number.
	ASSERT_EQ(fTable.SelectLanguage(nullptr), P_OK);
	EXPECT_STREQ(fTable.GetText(1), "::1");
	fFolder.WriteFile("Deutsch (de).txt", "1 \"Eins\"\n");
	// The folder is not scanned again: a failed read is not remembered, so selecting reads the
	// file once more.
	ASSERT_EQ(fTable.SelectLanguage("de"), P_OK);
	EXPECT_STREQ(fTable.GetText(1), "Eins");
}

TEST(LanguageTableInstanceTest, OneTablePerProcessUntilDeleted)
{
	LanguageTable* table = LanguageTable::Instance();
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(LanguageTable::Instance(), table);
	EXPECT_EQ(table->CountLanguages(), 0);
	// The second call finds no table left and has nothing to do.
	LanguageTable::DeleteInstance();
	LanguageTable::DeleteInstance();
}
