// Tests of the program entry: the command-line word scanner and the '_ARG' message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PApplication.h"
#include "framework/PEntry.h"
#include "framework/PMessage.h"

namespace {

std::vector<std::string> Words(const char* line)
{
	std::vector<std::string> words;
	const char* start = nullptr;
	const char* p = line;
	while (true) {
		const char* ender = ScanCommandWord(p, &start);
		words.emplace_back(start, ender);
		p = NextCommandWord(ender);
		if (*p == '\0')
			break;
	}
	return words;
}

std::vector<std::string> ArgvOf(const PMessage& message)
{
	std::vector<std::string> words;
	const char* word = nullptr;
	for (int32 i = 0; message.FindString("argv", &word, i) == P_OK; i++)
		words.emplace_back(word);
	return words;
}

typedef std::vector<std::string> Texts;

}  // namespace

TEST(EntryTest, WordScannerFollowsTheQuoteRules)
{
	struct Case {
		const char* line;
		Texts words;
	};
	const Case cases[] = {
		{"prog", {"prog"}},
		{"prog a b", {"prog", "a", "b"}},
		{"prog \"a b\" 'c d' e", {"prog", "a b", "c d", "e"}},
		// A quote opened inside a word stays in it; its closing quote ends the word.
		{"prog x\"y z\"w", {"prog", "x\"y z", "w"}},
		// A closing quote ends the word even when more characters follow.
		{"prog \"ab\"cd", {"prog", "ab", "cd"}},
		// Blanks and tabs between words are skipped; a tab inside a word is part of it.
		{"prog  \t  a\tb   c", {"prog", "a\tb", "c"}},
		// Inside double quotes an unbalanced single quote keeps the word open.
		{"prog \"it's\" x", {"prog", "it's\" x"}},
		{"\"C:\\Program Files\\m.exe\" -v", {"C:\\Program Files\\m.exe", "-v"}},
		{"", {""}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Words(c.line), c.words) << c.line;
}

TEST(EntryTest, ArgMessageOnlyWhenSomethingFollowsTheProgramPath)
{
	char first[64];
	PMessage message;
	EXPECT_FALSE(BuildArgMessageFromCommandLine("prog", &message, first, sizeof(first)));
	EXPECT_STREQ(first, "prog");
	EXPECT_TRUE(message.IsEmpty());

	// A quoted path was ended by its closing quote, not by the end of the text.
	PMessage quoted;
	EXPECT_TRUE(BuildArgMessageFromCommandLine("\"my prog\"", &quoted, first, sizeof(first)));
	EXPECT_STREQ(first, "my prog");
	EXPECT_EQ(ArgvOf(quoted), Texts{"my prog"});
	EXPECT_EQ(quoted.GetInt32("argc"), 1);

	PMessage full;
	EXPECT_TRUE(BuildArgMessageFromCommandLine("prog \"a b\" 'c d' e", &full, first, 3));
	EXPECT_STREQ(first, "pr");
	EXPECT_EQ(full.what, P_ARGV_RECEIVED);
	EXPECT_EQ(ArgvOf(full), (Texts{"prog", "a b", "c d", "e"}));
	EXPECT_EQ(full.GetInt32("argc"), 1);
}

TEST(EntryTest, ArgMessageFromShellWords)
{
	const char* onlyProgram[] = {"prog"};
	PMessage none;
	EXPECT_FALSE(BuildArgMessageFromArgv(1, onlyProgram, &none));
	EXPECT_TRUE(none.IsEmpty());

	const char* words[] = {"prog", "a b", "c"};
	PMessage message;
	EXPECT_TRUE(BuildArgMessageFromArgv(3, words, &message));
	EXPECT_EQ(message.what, P_ARGV_RECEIVED);
	EXPECT_EQ(ArgvOf(message), (Texts{"prog", "a b", "c"}));
	EXPECT_EQ(message.GetInt32("argc"), 1);
}

TEST(EntryTest, DirectoryIsTheProgramPathWithoutItsLastPart)
{
	struct Case {
		const char* path;
		const char* directory;
	};
	const Case cases[] = {
		{"/opt/melvanta/bin/melvanta", "/opt/melvanta/bin"},
		{"C:\\a/b\\c", "C:\\a"},
		{"C:\\Melvanta\\m.exe", "C:\\Melvanta"},
		{"melvanta", "melvanta"},
	};
	for (const Case& c : cases) {
		PApplication app("application/x-vnd-test");
		app.SetProgramPath(c.path);
		EXPECT_STREQ(app.ProgramPath(), c.path);
		EXPECT_STREQ(app.Directory(), c.directory) << c.path;
	}
}

TEST(EntryTest, ProgramFilePathNamesThisTestProgram)
{
	char path[1024];
	GetProgramFilePath(path, sizeof(path));
	EXPECT_NE(std::string(path).find("framework_tests"), std::string::npos) << path;
}
