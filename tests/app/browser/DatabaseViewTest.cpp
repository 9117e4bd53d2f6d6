// The browser view's record list on fixture databases: the filter modes, the groupings, the sort
// orders, prefixes and suffixes, the settings' archive, the tag menus and the captions.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/PText2.h"

#include "BrowserTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The five records differ in which tags they carry: style in three, mood in two, and Delta nothing
// but a name. Alpha's "calm, dark" and Epsilon's "rock pop" hold two words in one value, which
// tells word matching from whole-value matching. The small b in "beta" tells a sort with regard to
// case from one without.
const Strings kStyles = {
	"name=\"Alpha\"; style=rock; mood=\"calm, dark\";",
	"name=\"beta\"; style=pop;",
	"name=\"Gamma\"; mood=calm;",
	"name=\"Delta\";",
	"name=\"Epsilon\"; style=\"rock pop\";",
};

}  // namespace

// One view serves all the cases. FillRecordList reads the mode and the text from the view each
// time, so a case needs only to overwrite both. Without grouping or sorting the names come in the
// order they were loaded, so the expected lists are in that order too.
TEST_F(ViewTest, FilterModesKeepTheRecordsTheirRuleLetThrough)
{
	Load(kStyles);
	Build(0, nullptr, nullptr);
	struct Case {
		int32 mode;
		const char* text;
		Strings shown;
	};
	// Tag names and values match without regard to case, and a value matches by whole words:
	// "calm" finds Alpha's "calm, dark" but "cal" finds nothing. The equals mode goes by words
	// too, so style=pop also lets "rock pop" through. The differs mode needs the tag to be there:
	// for style=pop it shows Alpha but neither Gamma nor Delta, which have no style. In the
	// has-no-tag mode a text with a value hides nobody, not even Alpha, whose style is rock. An
	// unknown mode, 7, lets everything pass.
	const Case cases[] = {
		{kFilterNone, "", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
		{kFilterHasTag, "Any", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
		{kFilterHasTag, "STYLE", {"Alpha", "beta", "Epsilon"}},
		// A value holds the word when blanks, commas or quotes stand around it.
		{kFilterHasTag, "style=rock", {"Alpha", "Epsilon"}},
		{kFilterHasTag, "mood=calm", {"Alpha", "Gamma"}},
		{kFilterHasTag, "mood=cal", {}},
		{kFilterHasNoTag, "style", {"Gamma", "Delta"}},
		{kFilterHasNoTag, "style=rock", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
		{kFilterTagEquals, "style=pop", {"beta", "Epsilon"}},
		{kFilterTagEquals, "Name=BETA", {"beta"}},
		{kFilterTagDiffers, "style=pop", {"Alpha"}},
		{kFilterTagDiffers, "name=beta", {"Alpha", "Gamma", "Delta", "Epsilon"}},
		// An empty word filters nothing.
		{kFilterTagEquals, "style=", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
		{kFilterHasTag, "style=", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
		{7, "style", {"Alpha", "beta", "Gamma", "Delta", "Epsilon"}},
	};
	for (const Case& c : cases) {
		fView->filterMode = c.mode;
		StrCopy(fView->filterText, c.text);
		FillRecordList(fView);
		EXPECT_EQ(Records(), c.shown) << c.mode << " " << c.text;
	}
}

TEST_F(ViewTest, RecordsWithoutTagsPassOnlyTheHasNoTagFilterAndGroupAsUntagged)
{
	Load(kStyles);
	Build(0, nullptr, nullptr);
	DBRecord* delta = fDatabase->Named("Delta");
	// The pointer is cleared after the delete because the fills below still visit this record.
	// Null is the state under test: a record with no tag list at all, as opposed to one whose list
	// lacks the wanted tag.
	delete delta->fTags;
	delta->fTags = nullptr;
	struct Case {
		int32 mode;
		const char* text;
		bool shown;
	};
	// Both value modes refuse the record, even "name=x" in the differs mode: with no tags there is
	// no value that could differ. The row's name still reads "Delta", so it does not depend on the
	// name tag.
	const Case cases[] = {{kFilterHasTag, "Any", false}, {kFilterHasNoTag, "Any", true},
		{kFilterHasNoTag, "style", true}, {kFilterTagEquals, "name=Delta", false},
		{kFilterTagDiffers, "name=x", false}};
	for (const Case& c : cases) {
		fView->filterMode = c.mode;
		StrCopy(fView->filterText, c.text);
		FillRecordList(fView);
		const Strings shown = Records();
		// Looks for Delta alone; what the other four records do in these modes is the subject of
		// the test before.
		EXPECT_EQ(std::find(shown.begin(), shown.end(), "Delta") != shown.end(), c.shown)
			<< c.mode << " " << c.text;
	}
	// The last case leaves a filter in place that hides Delta, so it has to be switched off before
	// the grouping can show the record.
	fView->filterMode = kFilterNone;
	// As a group key "Any" is no tag name: it splits the list in two, records with tags first and
	// records without after them.
	StrCopy(fView->groupKey, "Any");
	FillRecordList(fView);
	EXPECT_EQ(Rows(),
		(Strings{"[-Items With Tags]", "  Alpha", "  beta", "  Gamma", "  Epsilon",
			"[-Items Without Any Tags]", "  Delta"}));
}

TEST_F(ViewTest, FunctionGroupsListARecordOnceInEachOfItsGroups)
{
	// The function value is a set of bits, as the expected rows show: 1 is Solo, 2 Harmony, 4 Bass
	// and 32 Effect. So 5 = 4 + 1 puts Lead under Bass and Solo, and 33 = 32 + 1 puts Hit under
	// Effect and Solo. Zero, a missing tag and 64, which has no group here, all end under Unknown.
	Load({"name=\"Lead\"; function=5;", "name=\"Pad\"; function=2;", "name=\"Odd\"; function=0;",
		"name=\"Plain\";", "name=\"Hit\"; function=33;", "name=\"High\"; function=64;"});
	Build(0, "function", nullptr);
	// "/unknown" sorts before every name: a slash counts below every printable character.
	EXPECT_EQ(Rows(),
		(Strings{"[Unknown]", "  Odd", "  Plain", "  High", "[Bass]", "  Lead", "[Effect]", "  Hit",
			"[Harmony]", "  Pad", "[Solo]", "  Lead", "  Hit"}));
}

TEST_F(ViewTest, GroupingByATagPutsTheRecordsWithoutItUnderOneRowThatSortsFirst)
{
	Load(kStyles);
	// The whole value makes the group, so "rock pop" is a group of its own and Epsilon appears
	// under neither rock nor pop. Within a group the sort key decides, which puts Delta before
	// Gamma although Gamma was loaded first.
	Build(0, "style", "name");
	EXPECT_EQ(Rows(),
		(Strings{"[-Items Without \"style\"]", "  Delta", "  Gamma", "[pop]", "  beta", "[rock]",
			"  Alpha", "[rock pop]", "  Epsilon"}));
}

TEST_F(ViewTest, GroupPathsNestAndGeneratorGroupsComeFirst)
{
	Load({"name=\"Z\"; group=Pads;", "name=\"Chord\"; group=Generators;",
		"name=\"Preset\"; group=\"Generator Presets\";", "name=\"Deep\"; group=Pads/Warm/Deep;",
		"name=\"Warm\"; group=Pads/Warm;", "name=\"Nine\"; group=2Beats;", "name=\"Loose\";"});
	// With path and name joined by slashes, Pads/Warm/Deep/Deep sorts before Pads/Warm/Warm, and
	// that before Pads/Z, which gives the order under Pads. Plain byte order would put 2Beats
	// before both generator groups, and "Generator Presets" before "Generators", as a blank is
	// below an "s"; the expected rows have neither.
	Build(0, "group", "name");
	// A record without a group keys as "/Loose": before every group.
	EXPECT_EQ(Rows(),
		(Strings{"Loose", "[Generators]", "  Chord", "[Generator Presets]", "  Preset", "[2Beats]",
			"  Nine", "[Pads]", "  [Warm]", "    [Deep]", "      Deep", "    Warm", "  Z"}));
	// Collapsed groups with the database's flag.
	Load({"name=\"A\"; group=G/H;"}, kBrowserCollapsed);
	Build(0, "group", "name");
	// The list counts rows under closed groups as well: G, H and A make three although both groups
	// are shut. The check also guards the two ItemAt calls that follow.
	ASSERT_EQ(fView->recordList->CountItems(), 3);
	EXPECT_FALSE(fView->recordList->ItemAt(0)->IsExpanded());
	EXPECT_FALSE(fView->recordList->ItemAt(1)->IsExpanded());
}

TEST_F(ViewTest, UnsortedGroupsKeepTheOrderTheRecordsWereAddedInPastTenThousand)
{
	Load({"name=\"C\"; group=G;", "name=\"A\"; group=G;", "name=\"B\"; group=G;"});
	// Serial numbers past four digits still keep the order.
	fDatabase->Named("C")->fSerial = 9999;
	// As text "10000" comes before "9999", so a sort key that wrote the number without enough
	// leading digits would move A and B ahead of C.
	fDatabase->Named("A")->fSerial = 10000;
	fDatabase->Named("B")->fSerial = 10001;
	// A null sort key with a group key is the case where the serial number has to decide. The
	// expected C, A, B is not the order of the names, so a fallback to sorting by name would show.
	Build(0, "group", nullptr);
	EXPECT_EQ(Records(), (Strings{"C", "A", "B"}));
	// Neither grouping nor sorting: the database's order, flat.
	Load({"name=\"C\"; group=G;", "name=\"A\";", "name=\"B\"; group=H;"});
	// The group tags are ignored when no group key is set: no group rows appear, and A, which has
	// no group, keeps its place in the middle.
	Build(0, nullptr, nullptr);
	EXPECT_EQ(Rows(), (Strings{"C", "A", "B"}));
}

TEST_F(ViewTest, SortKeysCompareLeadingNumbersAsNumbersAndSlashesLowest)
{
	struct Case {
		const char* a;
		const char* b;
		int32 order;
	};
	// Numbers count as numbers at the start of the text and again after a slash, so 9 goes before
	// 10 in both places. A slash ranks below a blank although its ASCII code is higher, and a text
	// that ends ranks below one that goes on with a slash; together they keep the rows of a path
	// next to each other. The last pair puts a byte past 0x7F below the letters, as a signed
	// comparison does: 0xC3 read as signed is -61.
	const Case cases[] = {
		{"9 Lives", "10 Years", -1},
		{"G/10 Years", "G/9 Lives", -1},
		{"A/B", "A B", -1},
		{"A", "A/B", -1},
		{"abc", "ABC", 1},
		{"same", "same", 0},
		{"\xC3\xA9", "a", -1},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(CompareSortKeys(c.a, c.b), c.order) << c.a << " / " << c.b;
		// Each pair is compared the other way round too, because a sort relies on the two answers
		// being opposite. The results are exactly -1, 0 or 1, not merely negative or positive.
		EXPECT_EQ(CompareSortKeys(c.b, c.a), -c.order) << c.b << " / " << c.a;
	}
	// The form without case calls "abc" and "ABC" equal, so a sort by it needs some other rule for
	// the order of such rows.
	EXPECT_EQ(CompareSortKeysNoCase("abc", "ABC"), 0);
	EXPECT_EQ(CompareSortKeysNoCase("abd", "ABC"), 1);
}

TEST_F(ViewTest, SortingByNameMergesEqualKeysAndByTagOrdersByValue)
{
	Load({"name=\"10 Years\"; style=b;", "name=\"9 Lives\"; style=c;", "name=\"Twin\"; style=a;",
		"name=\"Twin\"; style=z;", "name=\"None\";"});
	Build(0, nullptr, "name");
	// Two records of one name share one row: the first one's text, the second one's record.
	EXPECT_EQ(Rows(), (Strings{"9 Lives", "10 Years", "None", "Twin"}));
	// The payload gives the record's position in the loaded list, counted from zero: 3 is the
	// second Twin, while 2 would be the first.
	EXPECT_EQ(*static_cast<int32*>(
				  static_cast<DBRecord*>(fView->recordList->ItemAt(3)->Data())->fPayload),
		3);

	// The values are b, c, a and z. Capital letters rank below small ones, so the "ZZZZZ" of the
	// record without a style comes before "b" and not last. Twin shows once, at the place of its
	// value z.
	StrCopy(fView->sortKey, "style");
	FillRecordList(fView);
	// A record without the tag keys as "ZZZZZ" and its name.
	EXPECT_EQ(Records(), (Strings{"None", "10 Years", "9 Lives", "Twin"}));
	// The leading minus turns the whole order round, the record without the tag included: None
	// goes from the first place to the last.
	StrCopy(fView->sortKey, "-style");
	FillRecordList(fView);
	EXPECT_EQ(Records(), (Strings{"Twin", "9 Lives", "10 Years", "None"}));
}

TEST_F(ViewTest, CaseFoldedSortKeepsEachGroupsRowsUnderItAndReadsTheMinusAsPartOfTheTag)
{
	// The records really have a tag called "-style", with values that run against the order of
	// loading. That is how the test can tell a tag name with a minus from a request for descending
	// order.
	Load({"name=\"x\"; group=rock; -style=2;", "name=\"y\"; group=Rock; -style=1;",
			 "name=\"w\"; group=rock; -style=3;"},
		kBrowserNoCase);
	Build(0, "group", "name");
	const Strings rows = Rows();
	// Two group rows and three records. With case ignored "rock" and "Rock" compare equal, so
	// which one leads is left open, but a sort that mixed their records would break the rows up.
	ASSERT_EQ(rows.size(), 5u);
	// Whichever of the two groups comes first, its rows follow it.
	if (rows[0] == "[rock]")
		EXPECT_EQ(rows, (Strings{"[rock]", "  w", "  x", "[Rock]", "  y"}));
	else
		EXPECT_EQ(rows, (Strings{"[Rock]", "  y", "[rock]", "  w", "  x"}));

	StrCopy(fView->groupKey, "");
	// By the values 1, 2, 3 the order is y, x, w. No record has a plain "style" tag, so reading
	// the minus as "descending" could not give this order.
	StrCopy(fView->sortKey, "-style");
	FillRecordList(fView);
	EXPECT_EQ(Records(), (Strings{"y", "x", "w"}));
}

TEST_F(ViewTest, PrefixesAndSuffixesDecorateTheNamesInTheirStyles)
{
	Load({"name=\"Keys\"; function=6; _file=\"/sounds/keys.sf2\"; style=;", "name=\"Bare\";"});
	Build(0, nullptr, nullptr);
	struct Case {
		const char* prefix;
		int32 prefixStyle;
		const char* suffix;
		int32 suffixStyle;
		const char* keys;
	};
	// Style 0 joins with a dash, 1 uses round brackets and 2 square ones. The function value 6 is
	// 2 + 4, Harmony and Bass, shown by their first letters as HB. "file" stands for the last part
	// of the path in _file, and "None" means no decoration, just as an empty tag does.
	const Case cases[] = {
		{"function", 1, "", 1, "(HB) Keys"},
		{"function", 0, "file", 0, "HB - Keys - keys.sf2"},
		{"None", 1, "file", 2, "Keys [keys.sf2]"},
		{"file", 2, "function", 1, "[keys.sf2] Keys (HB)"},
		// An empty value shows the tag's name.
		{"style", 2, "", 1, "[style] Keys"},
	};
	// All four fields are written for each case so that no decoration is left over from the case
	// before. Bare has none of the tags and must keep its plain name throughout.
	for (const Case& c : cases) {
		StrCopy(fView->prefixTag, c.prefix);
		StrCopy(fView->suffixTag, c.suffix);
		fView->prefixStyle = c.prefixStyle;
		fView->suffixStyle = c.suffixStyle;
		FillRecordList(fView);
		EXPECT_EQ(Rows(), (Strings{c.keys, "Bare"}));
	}
}

TEST_F(ViewTest, TheNineSettingsRoundTripAndAbsentKeysChangeNothing)
{
	Load(kStyles);
	PMessage saved;
	saved.AddString("grp", "style");
	saved.AddString("srt", "-mood");
	saved.AddInt32("fil", kFilterHasNoTag);
	saved.AddString("flt", "style");
	saved.AddString("pre", "mood");
	saved.AddInt32("prs", 2);
	// The archive wins over the group and sort keys passed here. It holds six of the nine
	// settings; those it lacks, such as the suffix and its style, stay as the view had them.
	Build(0, "group", "name", &saved);
	EXPECT_STREQ(fView->groupKey, "style");
	EXPECT_STREQ(fView->sortKey, "-mood");
	EXPECT_EQ(fView->suffixStyle, 1);
	EXPECT_STREQ(fView->suffixTag, "");
	EXPECT_EQ(Records(), (Strings{"Gamma", "Delta"}));

	PMessage archive;
	SaveViewSettings(fView, &archive);
	std::vector<std::string> order;
	const char* name = nullptr;
	uint32 type = 0;
	// Walks the archive by index until GetInfo reports no further entry. The order checked is the
	// one SaveViewSettings writes, not the one in `saved`, where "fil" came before "flt".
	for (int32 i = 0; archive.GetInfo(P_ANY_TYPE, i, &name, &type, nullptr) == P_OK; i++)
		order.push_back(name);
	EXPECT_EQ(order, (Strings{"grp", "srt", "flt", "tag", "pre", "suf", "fil", "prs", "sus"}));
	DatabaseView copy;
	UnarchiveViewSettings(&copy, &archive);
	EXPECT_STREQ(copy.groupKey, "style");
	EXPECT_STREQ(copy.prefixTag, "mood");
	EXPECT_EQ(copy.filterMode, kFilterHasNoTag);
	EXPECT_EQ(copy.prefixStyle, 2);

	SetViewSortKey(&copy, nullptr);
	EXPECT_STREQ(copy.sortKey, "-mood");
	// The setter takes a key whole or not at all: 255 characters leave the old key standing, 254
	// are accepted. Null changes nothing either. Restoring from an archive behaves differently and
	// shortens the text.
	SetViewSortKey(&copy, std::string(255, 'x').c_str());
	EXPECT_STREQ(copy.sortKey, "-mood");
	SetViewSortKey(&copy, std::string(254, 'y').c_str());
	EXPECT_EQ(strlen(copy.sortKey), 254u);
	// A stored setting longer than the view holds is cut.
	PMessage longText;
	longText.AddString("flt", std::string(400, 'z').c_str());
	UnarchiveViewSettings(&copy, &longText);
	EXPECT_EQ(strlen(copy.filterText), (size_t)kViewTextSize - 1);
}

TEST_F(ViewTest, TagMenusOfferTheDatabasesTagNamesWithTheirExtraEntries)
{
	Load({"name=\"A\"; zeta=1; alpha=2; group=x; _hidden=3;"});
	Build(0, nullptr, nullptr);
	struct Case {
		bool none, any, withName, file;
		const char* marked;
		const char* outline;
	};
	// The outline marks the chosen entry with an asterisk and separators with a dash. "_hidden" is
	// left out, and "name" appears only when asked for. With nothing marked and no None entry the
	// first tag takes the mark. "file" is an extra entry put in its alphabetical place, although
	// no record here has such a tag.
	const Case cases[] = {
		{true, true, false, false, "zeta", "None, -, Any, -, alpha, group, zeta*"},
		{false, false, true, false, nullptr, "alpha*, group, name, zeta"},
		{true, false, false, true, "file", "None, -, alpha, file*, group, zeta"},
	};
	for (const Case& c : cases) {
		PMenu menu;
		BuildDatabaseTagMenu(fDatabase.get(), fView, &menu, kViewSortBy, c.marked, c.none, c.any,
			c.withName, c.file);
		EXPECT_EQ(MenuOutline(&menu), c.outline);
		ASSERT_NE(menu.ItemAt(0)->Message(), nullptr);
		// The entry's message carries the view as a pointer, which ties a choice in the menu to
		// the view it was built for.
		EXPECT_EQ(menu.ItemAt(0)->Message()->GetPointer("context"), fView);
	}

	// Without tag names: only the extra entries, else a marked "<no items found>".
	Load({"name=\"A\";"});
	Build(0, nullptr, nullptr);
	PMenu menu;
	BuildDatabaseTagMenu(fDatabase.get(), fView, &menu, kViewFilterEquals, nullptr, false, false,
		false, false);
	EXPECT_EQ(MenuOutline(&menu), "<no items found>*");
	EXPECT_EQ(menu.ItemAt(0)->Message(), nullptr);
	PMenu prefix;
	// With nothing marked, None takes the mark. The separator after Any stays although no tag
	// follows it.
	BuildDatabaseTagMenu(fDatabase.get(), fView, &prefix, kViewPrefixTag, nullptr, true, true,
		false, true);
	// Every tag name ("name" left out) sorts before "file": no "file" entry.
	EXPECT_EQ(MenuOutline(&prefix), "None*, -, Any, -");

	// The database's flag offers "group" where no record has it.
	Load({"name=\"A\"; alpha=1; zeta=2;"}, kBrowserOfferGroup);
	Build(0, nullptr, nullptr);
	PMenu grouped;
	BuildDatabaseTagMenu(fDatabase.get(), fView, &grouped, kViewGroupBy, "group", true, false,
		false, false);
	EXPECT_EQ(MenuOutline(&grouped), "None, -, alpha, group*, zeta");
}

TEST_F(ViewTest, TheOptionsFieldTakesThePlaceholdersPlaceAndShowsTheSettings)
{
	Load(kStyles);
	Build(0, "group", "name");
	UIElement* header = fContainer->ChildAt(0);
	// The header still has three children with the field as the last of them, so the field
	// replaced the placeholder and was not added beside it.
	ASSERT_EQ(header->CountChildren(), 3);
	EXPECT_EQ(header->ChildAt(2), fView->optionsField);
	EXPECT_EQ(fContainer->FindChild("placeholder"), nullptr);
	float minWidth, maxWidth, minHeight, maxHeight;
	fView->optionsField->GetDeclaredSizing(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_EQ(minWidth, 32);
	EXPECT_EQ(maxHeight, 20);
	EXPECT_EQ(MenuOutline(fView->optionsField->Menu()).substr(0, 21), "Filter: None [None*, ");

	fView->filterMode = kFilterHasTag;
	StrCopy(fView->filterText, "style");
	// The lines above write plain fields, which changes nothing on screen; this call carries the
	// settings into the field's label and the menu's entries.
	UpdateViewCaptions(fView);
	EXPECT_STREQ(fView->optionsField->Label(), "Has 'style', Group by 'group', Sort by 'name'");
	// This pointer is used to the end of the test, so an update of the captions must rename the
	// entries of this menu and not put another menu in its place.
	PMenu* menu = fView->optionsField->Menu();
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "Filter: Has 'style'");
	EXPECT_STREQ(menu->ItemAt(1)->Label(), "Group by 'group'");
	EXPECT_STREQ(menu->ItemAt(2)->Label(), "Sort by 'name'");

	struct Case {
		int32 mode;
		const char* filter;
		const char* group;
		const char* sort;
		const char* caption;
		const char* entry;
	};
	// The group "None" counts as no grouping. A filter text without an equals sign is shown as it
	// stands, and the mode "none" ignores the text. With nothing set the field shows its prompt.
	// An unknown mode, 9, adds nothing to the field's caption and leaves the menu's entry with an
	// empty end.
	const Case cases[] = {
		{kFilterTagDiffers, "mood=dark", "None", "", "mood!='dark'", "Filter: mood!='dark'"},
		{kFilterTagEquals, "plain", "", "", "plain", "Filter: plain"},
		{kFilterNone, "style", "", "", "Select Sort/Group/Filter Options...", "Filter: None"},
		{9, "style", "", "mood", "Sort by 'mood'", "Filter: "},
	};
	for (const Case& c : cases) {
		fView->filterMode = c.mode;
		StrCopy(fView->filterText, c.filter);
		StrCopy(fView->groupKey, c.group);
		StrCopy(fView->sortKey, c.sort);
		UpdateViewCaptions(fView);
		EXPECT_STREQ(fView->optionsField->Label(), c.caption);
		EXPECT_STREQ(menu->ItemAt(0)->Label(), c.entry);
	}
	EXPECT_STREQ(menu->ItemAt(1)->Label(), "Group: None");
}

TEST_F(ViewTest, AViewWithoutOptionsKeepsItsHeaderAndItsCaptionsAlone)
{
	Load(kStyles);
	Build(kViewNoOptions, nullptr, nullptr);
	EXPECT_EQ(fView->optionsField, nullptr);
	EXPECT_NE(fContainer->FindChild("placeholder"), nullptr);
	// The view has no field here, so updating the captions has to cope with the null pointer. The
	// list is filled as usual.
	UpdateViewCaptions(fView);
	EXPECT_EQ(Records().size(), 5u);
}

TEST_F(ViewTest, SortedRowsFollowTheSortKeyComparisonOverLongSharedBeginnings)
{
	// Names that agree in their first bytes or differ only past the eighth, that begin with
	// equal numbers, that end where another goes on, in both cases, outside ASCII and in blanks.
	const Strings names = {"Phrase 00010", "Phrase 00009", "Phrase 0001", "Phrase", "Phrase ",
		"Long shared beginning zeta", "Long shared beginning alpha", "Long shared beginning",
		"Long shared beginninG", "10 Years", "9 Lives", "09 Lives", "9", "abc", "ABC", "Abd",
		"\xC3\xA9t\xC3\xA9", "ete", "~tilde", "Zulu", "a b", "a  b", "12345678901234567890 x",
		"12345678901234567890 y"};
	struct Case {
		uint32 flags;
		const char* sort;
	};
	for (const Case& c : {Case{0, "name"}, Case{kBrowserNoCase, "name"}, Case{0, "k"},
			 Case{kBrowserNoCase, "k"}, Case{0, "-k"}}) {
		// Every value begins with "value ": what all sort texts begin with is passed over.
		Strings lines;
		for (size_t i = 0; i < names.size(); i++) {
			// Stepping by 7 through the 24 names visits each once, as 7 and 24 share no factor. So
			// every name also serves once as a value, and for the most part on another record,
			// which keeps the order by "k" apart from the order by name.
			lines.push_back(
				"name=\"" + names[i] + "\"; k=\"value " + names[(i * 7) % names.size()] + "\";");
		}
		Load(lines, c.flags);
		Build(0, nullptr, c.sort);
		// What the sort compares: the name, or the tag's value.
		std::vector<std::pair<std::string, std::string>> expected;
		for (size_t i = 0; i < names.size(); i++) {
			// Must repeat the formula used for the loaded lines; if the two drift apart, the
			// expected order belongs to other records.
			const std::string key =
				c.sort[0] == 'n' ? names[i] : "value " + names[(i * 7) % names.size()];
			expected.emplace_back(key, names[i]);
		}
		const bool noCase = (c.flags & kBrowserNoCase) != 0;
		// Without case the minus belongs to the tag's name, so only the sort that heeds case is
		// turned round.
		const bool descending = c.sort[0] == '-' && !noCase;
		// Stable, because keys can tie: without case "abc" and "ABC" are equal and must stay in
		// the order they were loaded.
		std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
			const int32 order = noCase ? CompareSortKeysNoCase(a.first.c_str(), b.first.c_str())
									   : CompareSortKeys(a.first.c_str(), b.first.c_str());
			// Descending order negates the comparison and does not reverse the finished list,
			// which would also swap tied rows.
			return (descending ? -order : order) < 0;
		});
		Strings order;
		for (const auto& pair : expected)
			order.push_back(pair.second);
		EXPECT_EQ(Records(), order) << c.flags << " " << c.sort;
	}
}

TEST_F(ViewTest, AViewFilledAgainShowsWhatAFreshViewOfTheSameSettingsShows)
{
	Load({"name=\"Alpha\"; group=Pads; style=rock; mood=calm;", "name=\"beta\"; group=Pads/Warm;",
		"name=\"Gamma\"; group=Keys; style=pop;", "name=\"Delta\"; mood=dark;",
		"name=\"Epsilon\"; group=Keys; style=rock;"});
	// Each row's text, level, font, tag and state.
	auto describe = [](const DatabaseView* view) {
		Strings rows;
		for (int32 i = 0; i < view->recordList->CountItems(); i++) {
			const auto* row = dynamic_cast<const UIStringItem*>(view->recordList->ItemAt(i));
			if (row == nullptr) {
				rows.push_back("<element>");
				continue;
			}
			rows.push_back(std::string(row->Text()) + "|" + std::to_string(row->Level()) + "|"
				+ (row->TextObject()->Font() == view->boldFont ? "bold" : "plain") + "|"
				+ (row->Tag() != nullptr ? row->Tag() : "") + "|"
				+ (row->IsExpanded() ? "open" : "shut") + (row->IsSelected() ? "|selected" : "")
				+ (row->Data() != nullptr ? "|record" : ""));
		}
		return rows;
	};
	struct Step {
		const char* group;
		const char* sort;
		const char* prefix;
		int32 filterMode;
		const char* filter;
		const char* renameFrom;
		const char* renameTo;
	};
	// Each step changes a different part of the settings on the same view, so that rows kept from
	// an earlier fill would show any stale text, level, font, tag or state.
	const Step steps[] = {
		{"group", "name", "", kFilterNone, "", nullptr, nullptr},
		{"group", "name", "style", kFilterNone, "", nullptr, nullptr},
		{"group", "name", "style", kFilterNone, "", "Alpha", "Aleph"},
		{"", "-style", "", kFilterNone, "", nullptr, nullptr},
		{"style", "", "mood", kFilterNone, "", nullptr, nullptr},
		{"style", "", "mood", kFilterHasTag, "mood", nullptr, nullptr},
		{"group", "", "", kFilterNone, "", "Aleph", "Alpha"},
		{"group", "name", "", kFilterNone, "", nullptr, nullptr},
		// Delta's row, left out by the filter, is renamed while out and brought back.
		{"group", "name", "", kFilterHasTag, "style", nullptr, nullptr},
		{"group", "name", "", kFilterNone, "", "Delta", "Omega"},
	};
	Build(0, "group", "name");
	SelectRows({"Gamma"});
	for (const Step& step : steps) {
		if (step.renameFrom != nullptr)
			StrCopy(fDatabase->Named(step.renameFrom)->fName, step.renameTo);
		// Both views get their settings through this one function, so a difference between them
		// can come only from what the older view went through. The list is filled under the
		// window's lock.
		auto apply = [&](DatabaseView* view) {
			StrCopy(view->groupKey, step.group);
			StrCopy(view->sortKey, step.sort);
			StrCopy(view->prefixTag, step.prefix);
			view->prefixStyle = 1;
			view->filterMode = step.filterMode;
			StrCopy(view->filterText, step.filter);
			ASSERT_TRUE(Window()->Lock());
			FillRecordList(view);
			Window()->Unlock();
		};
		apply(fView);
		Strings refilled = describe(fView);
		// The selection lives on in the refilled view only (until a filter hides its row):
		// compare without it.
		bool selected = false;
		for (std::string& row : refilled) {
			const size_t mark = row.find("|selected");
			if (mark != std::string::npos) {
				selected = row.find("Gamma") != std::string::npos;
				// The mark "|selected" is nine characters long, bar included.
				row.erase(mark, 9);
			}
		}
		// Gamma has no mood, so the filter in step 5 hides its row and ends the selection. It is
		// therefore required in steps 0 to 4 and not afterwards.
		if (step.filterMode == kFilterNone && &step < &steps[5]) {
			EXPECT_TRUE(selected) << step.group << " " << step.sort << " " << step.prefix;
		}
		// Build and Destroy work on these two members. The long-lived view and its container are
		// put aside so that the fresh view can be built, compared and destroyed without touching
		// them, and are put back for the next step.
		DatabaseView* kept = fView;
		fView = nullptr;
		UIElement* keptContainer = fContainer;
		fContainer = nullptr;
		Build(0, step.group, step.sort);
		apply(fView);
		EXPECT_EQ(refilled, describe(fView))
			<< step.group << " " << step.sort << " " << step.prefix << " " << step.filter;
		Destroy();
		fView = kept;
		fContainer = keptContainer;
	}
}
