// Tests of tag lists (parse, format, lookups, changes), filter conditions, the key=value
// splitter and the {variable} table.
#include "music/AttributeList.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "music/VariableTable.h"

namespace {

// Format returns 0 when everything fitted, so a list too long for the buffer fails here instead of
// comparing a shortened text.
std::string Formatted(const AttributeList& list)
{
	char buffer[1024];
	EXPECT_EQ(list.Format(buffer, sizeof(buffer)), 0);
	return buffer;
}

FilterCondition Condition(int32 combine, int32 test, const char* key, const char* value = "")
{
	FilterCondition condition;
	condition.fCombine = combine;
	condition.fTest = test;
	StrCopy(condition.fKey, key);
	StrCopy(condition.fValue, value);
	return condition;
}

}  // namespace

// The last check casts the item pointer itself, with no conversion function involved, so the key's
// characters must stay at the very start of the item.
TEST(AttributeListTest, ParseAndFormatKeepOrderAndLetters)
{
	AttributeList list("name=Major; kind=1; favourite; ");
	ASSERT_EQ(list.CountItems(), 3);
	EXPECT_STREQ(list.ItemAt(0)->Key(), "name");
	EXPECT_STREQ(list.ItemAt(0)->Value(), "Major");
	EXPECT_STREQ(list.ItemAt(2)->Key(), "favourite");
	EXPECT_STREQ(list.ItemAt(2)->Value(), "");
	EXPECT_EQ(list.ItemAt(3), nullptr);
	EXPECT_EQ(Formatted(list), "name=Major; kind=1; favourite; ");
	// The item reads as its key text.
	EXPECT_STREQ((const char*)list.ItemAt(1), "kind");
}

TEST(AttributeListTest, ParseGrammar)
{
	struct Case {
		const char* text;
		const char* formatted;
	};
	// Blanks before a value are dropped but those after it stay, hence "x ". A value runs up to
	// the ';', so "a=1 b=2" is one tag with the value "1 b=2", whereas a key ends at a blank.
	const Case cases[] = {
		// A bare field at the end counts, and so does an empty value.
		{"a=1; b", "a=1; b; "},
		{"a=", "a; "},
		// Blanks and tabs around keys, '=' and separators; runs of ';'.
		{"  a \t= x ;;; ;b=2", "a=x ; b=2; "},
		// A line end ends the list.
		{"a=1; b=2\r\nc=3; ", "a=1; b=2; "},
		// Anything other than ';' after a field stops the parse.
		{"a=1 b=2; ", "a=1 b=2; "},
		{"a b=2; ", "a; "},
		// Duplicates stay separate.
		{"t=1; t=2; ", "t=1; t=2; "},
		{"", ""},
	};
	for (const Case& c : cases) {
		AttributeList list(c.text);
		EXPECT_EQ(Formatted(list), c.formatted) << c.text;
	}
}

TEST(AttributeListTest, QuotedValues)
{
	// A backslash keeps a quote from ending the value, but it is not removed: "say" still contains
	// both backslashes.
	AttributeList list("note=\"C; E\"; say=\"a \\\"b\\\" c\"; next=1; ");
	ASSERT_EQ(list.CountItems(), 3);
	EXPECT_STREQ(list.GetValue("note"), "C; E");
	EXPECT_STREQ(list.GetValue("say"), "a \\\"b\\\" c");
	EXPECT_STREQ(list.GetValue("next"), "1");

	// A value holding ';' is written in quotes so that it reads back whole.
	std::string text = Formatted(list);
	AttributeList again(text.c_str());
	ASSERT_EQ(again.CountItems(), 3);
	EXPECT_STREQ(again.GetValue("note"), "C; E");
	EXPECT_EQ(Formatted(again), text);
}

TEST(AttributeListTest, SavedValuesReadBackWithTheTagsAfterThem)
{
	struct Case {
		const char* value;
		const char* written;  // the field as Format writes it
		const char* readBack;
	};
	// An inner quote directly before a ';' would read as the closing one, so "\";\"" cannot be
	// quoted. A backslash at the end would escape the closing quote, so there the ';' becomes a
	// comma and no quotes are used.
	const Case cases[] = {
		// Plain values are written as they are.
		{"Major", "v=Major; ", "Major"},
		{"x\"rock\"y", "v=x\"rock\"y; ", "x\"rock\"y"},
		{"a b ", "v=a b ; ", "a b "},
		// A ';', a leading blank or a leading quote needs the quoted form.
		{"C; E", "v=\"C; E\"; ", "C; E"},
		{" lead", "v=\" lead\"; ", " lead"},
		{"\"abc\"", "v=\"\"abc\"\"; ", "\"abc\""},
		{"\"abc", "v=\"\"abc; ", "\"abc"},
		// A lone quote inside would run on into the next field unquoted.
		{"x\"y", "v=\"x\"y; ", "x\"y"},
		// No quoted form carries this one: its quotes become apostrophes.
		{"\";\"", "v=\"';'\"; ", "';'"},
		{"C; E\\", "v=C, E\\; ", "C, E\\"},
	};
	for (const Case& c : cases) {
		AttributeList list;
		list.Set("v", c.value);
		// A second tag shows whether the value before it ends where it should; a value that ran on
		// would swallow it and leave one item.
		list.Set("after", "1");
		std::string text = Formatted(list);
		EXPECT_EQ(text, std::string(c.written) + "after=1; ") << c.value;
		AttributeList again(text.c_str());
		ASSERT_EQ(again.CountItems(), 2) << c.value;
		EXPECT_STREQ(again.GetValue("v"), c.readBack) << c.value;
		EXPECT_STREQ(again.GetValue("after"), "1") << c.value;
	}
}

TEST(AttributeListTest, HighBytesStayInValues)
{
	// Bytes from 0x80 up are negative where char is signed, so a plain comparison with the blank
	// would take them for control bytes.
	AttributeList list("mood=Caf\xc3\xa9 noir; other=1; ");
	ASSERT_EQ(list.CountItems(), 2);
	EXPECT_STREQ(list.GetValue("mood"), "Caf\xc3\xa9 noir");
	// Control bytes end the list.
	AttributeList cut("a=x\x01y; b=2; ");
	// The value read before the control byte is kept, but the tag after it is lost.
	ASSERT_EQ(cut.CountItems(), 1);
	EXPECT_STREQ(cut.GetValue("a"), "x");
}

TEST(AttributeListTest, FormatStopsWhenTheBufferIsFull)
{
	AttributeList list("alpha=1; beta=2; ");
	char buffer[20];
	// Format asks for more room than the text takes: 9 + 8 characters and the terminator make 18,
	// yet it reports 24 and stops at 20. A field is written whole or left out, and the buffer
	// stays terminated.
	int32 needed = list.Format(buffer, sizeof(buffer));
	EXPECT_EQ(needed, 24);
	EXPECT_STREQ(buffer, "alpha=1; ");
	char tiny[4];
	EXPECT_GT(list.Format(tiny, sizeof(tiny)), 0);
	EXPECT_STREQ(tiny, "");
}

TEST(AttributeListTest, LookupsIgnoreKeyCase)
{
	AttributeList list("name=Major; Genre=Hard Rock, pop; ");
	EXPECT_EQ(list.Find("NAME"), list.ItemAt(0));
	EXPECT_TRUE(list.Has("genre"));
	EXPECT_FALSE(list.Has("missing"));
	char out[32] = "unchanged";
	// A miss returns 0 and leaves the caller's buffer alone, so a default can be placed there
	// first.
	EXPECT_EQ(list.GetString("missing", out), 0);
	EXPECT_STREQ(out, "unchanged");
	EXPECT_EQ(list.GetString("GENRE", out), 1);
	EXPECT_STREQ(out, "Hard Rock, pop");
	// Five bytes hold four characters and the terminator; a shortened value still counts as found.
	char small[5];
	EXPECT_EQ(list.GetString("genre", small), 1);
	EXPECT_STREQ(small, "Hard");
}

TEST(AttributeListTest, ValueContainsWord)
{
	AttributeList list("style=hard rock, pop; other=rocky; q=\"rock\"; ");
	// A word must be bounded on both sides by a blank, a comma, a quote or an end of the value,
	// which keeps "rock" from matching "rocky".
	EXPECT_TRUE(list.ValueContainsWord("style", "rock"));
	EXPECT_TRUE(list.ValueContainsWord("style", "pop"));
	EXPECT_TRUE(list.ValueContainsWord("style", "hard"));
	EXPECT_FALSE(list.ValueContainsWord("other", "rock"));
	// With case.
	EXPECT_FALSE(list.ValueContainsWord("style", "Rock"));
	EXPECT_FALSE(list.ValueContainsWord("missing", "rock"));
	AttributeList quoted("q=x\"rock\"y; ");
	EXPECT_TRUE(quoted.ValueContainsWord("q", "rock"));
	// The search has to go on after the partial match in "rocks".
	AttributeList later("q=rocks rock; ");
	EXPECT_TRUE(later.ValueContainsWord("q", "rock"));
}

TEST(AttributeListTest, ValueEquals)
{
	AttributeList list;
	list.Set("a", "Major");
	// Set stores quotes as part of the value, and the comparison looks through a complete pair.
	// With only the opening quote nothing matches, not even the identical text.
	list.Set("q", "\"Minor\"");
	list.Set("open", "\"Minor");
	EXPECT_TRUE(list.ValueEquals("a", "MAJOR"));
	EXPECT_FALSE(list.ValueEquals("a", "Majo"));
	EXPECT_TRUE(list.ValueEquals("q", "minor"));
	EXPECT_FALSE(list.ValueEquals("open", "Minor"));
	EXPECT_FALSE(list.ValueEquals("open", "\"Minor"));
	EXPECT_FALSE(list.ValueEquals("missing", ""));
}

TEST(AttributeListTest, SetReplaceAndRemove)
{
	AttributeList list("name=Major; ");
	// A key that differs only in case finds the same item, and its new spelling replaces the old.
	list.Set("NAME", "Minor");
	ASSERT_EQ(list.CountItems(), 1);
	EXPECT_STREQ(list.ItemAt(0)->Key(), "NAME");
	EXPECT_STREQ(list.ItemAt(0)->Value(), "Minor");
	list.SetInt("count", -12);
	EXPECT_STREQ(list.GetValue("count"), "-12");

	// Replace returns 1 only when something changes. The same key and value give 0, a new letter
	// case in the key already counts, and an absent tag is added unless the call would leave it
	// absent in effect.
	EXPECT_EQ(list.Replace("count", "count", "-12"), 0);
	EXPECT_EQ(list.Replace("count", "Count", "-12"), 1);
	EXPECT_STREQ(list.ItemAt(1)->Key(), "Count");
	EXPECT_EQ(list.Replace("absent", "absent", ""), 0);
	EXPECT_EQ(list.CountItems(), 2);
	EXPECT_EQ(list.Replace("absent", "fresh", "v"), 1);
	EXPECT_STREQ(list.GetValue("fresh"), "v");

	list.Remove("name");
	// Removing a tag that is no longer there does nothing.
	list.Remove("name");
	EXPECT_FALSE(list.Has("name"));
	EXPECT_EQ(list.CountItems(), 2);
}

TEST(AttributeListTest, ShortValuesLiveInTheItem)
{
	AttributeList list;
	// The limit lies between these two: 15 characters stay in the item and 16 go to the heap.
	list.Set("fifteen", "123456789012345");
	list.Set("sixteen", "1234567890123456");
	// These pointers are used after further Set calls, so changing an existing tag must keep its
	// item in place.
	AttributeItem* fifteen = list.Find("fifteen");
	AttributeItem* sixteen = list.Find("sixteen");
	EXPECT_TRUE(fifteen->fInline);
	EXPECT_EQ(fifteen->Value(), fifteen->fInlineValue);
	EXPECT_FALSE(sixteen->fInline);

	// Values move between the item and the heap as they change length.
	list.Set("sixteen", "short");
	EXPECT_TRUE(sixteen->fInline);
	EXPECT_STREQ(sixteen->Value(), "short");
	std::string longer(300, 'v');
	list.Set("fifteen", longer.c_str());
	EXPECT_FALSE(fifteen->fInline);
	EXPECT_EQ(std::string(fifteen->Value()), longer);
	// A shorter text in place of a longer one must not leave the old tail behind.
	list.Set("fifteen", std::string(200, 'w').c_str());
	EXPECT_EQ(std::string(fifteen->Value()), std::string(200, 'w'));
}

TEST(AttributeListTest, CopiesAreDeep)
{
	AttributeList list("a=1; b=a long value over sixteen; ");
	AttributeList copy(list);
	list.Set("b", "changed");
	EXPECT_STREQ(copy.GetValue("b"), "a long value over sixteen");
	AttributeList assigned;
	assigned = copy;
	// Assigning a list to itself must not clear the items before they are copied.
	assigned = assigned;
	EXPECT_EQ(Formatted(assigned), Formatted(copy));
	list.Clear();
	EXPECT_EQ(list.CountItems(), 0);
}

TEST(AttributeListTest, EvaluateFilter)
{
	AttributeList tags("a=1; style=Rock; ");
	using F = FilterCondition;
	struct Case {
		const char* label;
		std::vector<FilterCondition> conditions;
		int32 expected;
	};
	// Conditions work from left to right on a running result. A true "or" returns 1 at once, a
	// false "and" gives 0, and a false "or" leaves 0 for the next condition, which a later true
	// "or" can still turn into 1.
	const Case cases[] = {
		{"no condition gives the start", {}, -1},
		{"or has a, and has b: the true or decides at once",
			{Condition(F::kOr, F::kHas, "a"), Condition(F::kAnd, F::kHas, "b")}, 1},
		{"and has b fails", {Condition(F::kAnd, F::kHas, "b")}, 0},
		{"or has b, or has a", {Condition(F::kOr, F::kHas, "b"), Condition(F::kOr, F::kHas, "a")},
			1},
		{"or has-not a", {Condition(F::kOr, F::kHasNot, "a")}, 0},
		{"equals ignores case", {Condition(F::kAnd, F::kEquals, "style", "rock")}, 1},
		{"not equals", {Condition(F::kAnd, F::kNotEquals, "style", "pop")}, 1},
		{"a false or carries 0 into an and",
			{Condition(F::kOr, F::kHas, "b"), Condition(F::kAnd, F::kHas, "a")}, 0},
		{"unknown test is false", {Condition(F::kOr, 7, "a")}, 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(tags.EvaluateFilter((int32)c.conditions.size(), c.conditions.data(), -1),
			c.expected)
			<< c.label;
	}
}

TEST(AttributeListTest, SplitKeyValue)
{
	char key[16];
	char value[16];
	// Only the first '=' splits; later ones belong to the value.
	SplitKeyValue("group=Jazz=Modal", key, value);
	EXPECT_STREQ(key, "group");
	EXPECT_STREQ(value, "Jazz=Modal");
	SplitKeyValue("bare", key, value);
	EXPECT_STREQ(key, "bare");
	EXPECT_STREQ(value, "");
	// Each output is cut to its own size, so a shortened key leaves the value complete.
	char shortKey[4];
	SplitKeyValue("longkey=v", shortKey, value);
	EXPECT_STREQ(shortKey, "lon");
	EXPECT_STREQ(value, "v");
}

TEST(VariableTableTest, SetLookupAndExpand)
{
	VariableTable table;
	ASSERT_EQ(table.Set("datetime", "2024-01-02"), 0);
	ASSERT_EQ(table.Set("title", "Song"), 0);
	// A second Set under the same name replaces the value instead of adding a variable.
	ASSERT_EQ(table.Set("title", "Tune"), 0);
	EXPECT_EQ(table.CountVariables(), 2);
	EXPECT_STREQ(table.Lookup("title"), "Tune");
	// Variable names are compared with case, unlike the keys of a tag list.
	EXPECT_EQ(table.Lookup("Title"), nullptr);

	struct Case {
		const char* templ;
		const char* expected;
	};
	// Unknown names stay in the text with their braces. Of "{{title}}" only the inner pair is a
	// variable, and the outer braces are copied as they are.
	const Case cases[] = {
		{"Recorded at {datetime}", "Recorded at 2024-01-02"},
		{"{title} by {composer}", "Tune by {composer}"},
		{"lone { brace", "lone { brace"},
		{"{{title}}", "{Tune}"},
		{"", ""},
	};
	for (const Case& c : cases) {
		char out[64];
		table.Expand(c.templ, out);
		EXPECT_STREQ(out, c.expected) << c.templ;
	}
	char small[8];
	table.Expand("{title} and more", small);
	EXPECT_STREQ(small, "Tune an");
}

TEST(VariableTableTest, LimitsAreKept)
{
	VariableTable table;
	// Fills the table with the names "0", "1" and so on until no slot is free.
	for (int32 i = 0; i < VariableTable::kMaxVariables; i++)
		ASSERT_EQ(table.Set(std::to_string(i).c_str(), "v"), 0);
	EXPECT_EQ(table.Set("one more", "v"), -1);
	EXPECT_EQ(table.Lookup("one more"), nullptr);
	std::string longValue(500, 'x');
	// A full table refuses new names but still accepts new values for known ones, cut to leave
	// room for the terminator.
	ASSERT_EQ(table.Set("0", longValue.c_str()), 0);
	EXPECT_EQ(strlen(table.Lookup("0")), (size_t)VariableTable::kValueSize - 1);
}
