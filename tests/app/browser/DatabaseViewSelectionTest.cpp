// The browser view's selection: the messages its owner gets, group renaming, the tag area of the
// selected records, the selection by name from elsewhere, removal, the view's commands and the
// refresh that comes from another thread.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/controls/UICheckBox.h"

#include "BrowserTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint32 kSelect = FourCC('S', 'e', 'l', 'S');

const Strings kMoods = {
	"name=\"Calm1\"; group=A; mood=calm; style=rock;",
	"name=\"Calm2\"; group=A; mood=calm; style=pop;",
	"name=\"Calm3\"; group=B; mood=calm; style=pop; extra=1;",
	"name=\"Bare\"; group=B;",
};

// What the owner was told: "name" for a record, "name!" when invoked, "-" for nothing selected,
// with "+"/"0" for the "selected" field where it is sent.
Strings Told(const RecordingContext& owner)
{
	Strings told;
	for (const PMessage& message : owner.fMessages) {
		const DBRecord* record = static_cast<const DBRecord*>(message.GetPointer("record"));
		std::string entry = record != nullptr ? record->fName : "-";
		if (message.GetBool("invoked"))
			entry += "!";
		bool selected = false;
		if (message.FindBool("selected", &selected) == P_OK)
			entry += selected ? "+" : "0";
		told.push_back(entry);
	}
	return told;
}

// The tag list's rows, selected ones starred.
Strings TagRows(const DatabaseView* view)
{
	if (view->tagList == nullptr)
		return {"<no tag list>"};
	Strings rows;
	for (int32 i = 0; i < view->tagList->CountItems(); i++) {
		const auto* row = dynamic_cast<const UIStringItem*>(view->tagList->ItemAt(i));
		rows.push_back(std::string(row->Text()) + (row->IsSelected() ? " *" : ""));
	}
	return rows;
}

bool HasTag(const DBRecord* record, const char* key, const char* value)
{
	const char* found = record->fTags != nullptr ? record->fTags->GetValue(key) : nullptr;
	return found != nullptr && (value == nullptr || strcmp(found, value) == 0);
}

}  // namespace

TEST_F(ViewTest, TheOwnerHearsOfSelectionsDoubleClicksAndTheEndOfTheSelection)
{
	Load(kMoods);
	Build(0, nullptr, "name");
	SelectRows({"Calm2"});
	AsHandler([&] {
		// Sorted by name: Bare, Calm1, Calm2, Calm3.
		fView->recordList->ReportItemClicked(fView->recordList->ItemAt(2));
		// Toggling the only selected row off ends the selection.
		fView->recordList->HandleItemMouseDown(fView->recordList->ItemAt(2), true, true);
	});
	EXPECT_EQ(Told(fOwner), (Strings{"Calm2", "Calm2!", "-"}));

	// With 0x200 every message says whether its row is selected, deselections included.
	fOwner.fMessages.clear();
	Build(kViewReportSelected | kViewReportDeselected, nullptr, "name");
	SelectRows({"Calm1", "Calm3"});
	AsHandler(
		[&] { fView->recordList->HandleItemMouseDown(fView->recordList->ItemAt(3), true, true); });
	EXPECT_EQ(Told(fOwner), (Strings{"Calm1+", "Calm3+", "Calm30"}));

	// Without a select code nothing is sent.
	fOwner.fMessages.clear();
	Build(0, nullptr, "name", nullptr, 0);
	SelectRows({"Bare"});
	EXPECT_TRUE(fOwner.fMessages.empty());
}

TEST_F(ViewTest, DoubleClickingAGroupRenamesItInPlace)
{
	Load(kMoods);
	Build(0, "group", "name");
	ASSERT_EQ(Rows()[0], "[A]");
	// A user's double click, whose press runs on the window thread.
	const PRect row = fView->recordList->RowFrame(0);
	const int32 x = (int32)row.left + 30, y = (int32)((row.top + row.bottom) / 2);
	for (int32 clicks : {1, 2}) {
		Headless().Inject(kPlatEventMouseDown, x, y, 1, clicks);
		Headless().Inject(kPlatEventMouseUp, x, y);
	}
	TypeIntoBox("Moods");
	EXPECT_STREQ(fDatabase->Named("Calm1")->fGroupPath, "Moods");
	EXPECT_STREQ(fDatabase->Named("Calm2")->fGroupPath, "Moods");
	EXPECT_EQ(Rows(), (Strings{"[B]", "  Bare", "  Calm3", "[Moods]", "  Calm1", "  Calm2"}));
	EXPECT_TRUE(fOwner.fMessages.empty());

	// A cancelled box renames nothing.
	OnLooper([this] { RecordListCallback(fView->recordList, UI_LIST_ACTIVATED, 0); });
	TypeIntoBox("Other", false);
	EXPECT_STREQ(fDatabase->Named("Bare")->fGroupPath, "B");
}

TEST_F(ViewTest, TheTagAreaShowsTheTagsTheSelectedRecordsShare)
{
	Load(kMoods);
	Build(kViewTagCheckBox | kViewTagButtons, nullptr, "name");
	ASSERT_NE(fView->tagCheckBox, nullptr);
	EXPECT_STREQ(fView->tagCheckBox->Label(), "Edit Tags...");
	AsHandler([&] { fView->tagCheckBox->SetValue(1); });
	Command(kViewEditTags);
	ASSERT_NE(fView->tagList, nullptr);
	EXPECT_NE(fView->panel->FindChild("taglistbuttons"), nullptr);

	SelectRows({"Calm3"});
	EXPECT_EQ(TagRows(fView),
		(Strings{"name=Calm3", "group=B", "mood=calm", "style=pop", "extra=1"}));
	SelectRows({"Calm1", "Calm2", "Calm3"});
	EXPECT_EQ(TagRows(fView), (Strings{"name=*", "group=*", "mood=calm", "style=*"}));
	SelectRows({"Calm1", "Bare"});
	EXPECT_EQ(TagRows(fView), (Strings{"name=*", "group=*"}));
	DBRecord* bare = fDatabase->Named("Bare");
	delete bare->fTags;
	bare->fTags = new AttributeList("other=1");
	SelectRows({"Calm1", "Bare"});
	EXPECT_EQ(TagRows(fView), (Strings{"<No Common Tags Found>"}));

	// A refill empties the tag area: its tags belonged to the old selection.
	FillRecordList(fView);
	EXPECT_TRUE(TagRows(fView).empty());

	AsHandler([&] { fView->tagCheckBox->SetValue(0); });
	Command(kViewEditTags);
	EXPECT_EQ(fView->tagList, nullptr);
	EXPECT_EQ(fView->panel->FindChild("taglistscroller"), nullptr);
	EXPECT_EQ(fView->panel->FindChild("taglistbuttons"), nullptr);
}

TEST_F(ViewTest, TagCommandsChangeEverySelectedRecord)
{
	Load(kMoods);
	Build(kViewTagCheckBox | kViewTagButtons, nullptr, "name");
	AsHandler([&] { fView->tagCheckBox->SetValue(1); });
	Command(kViewEditTags);
	SelectRows({"Calm1", "Calm2", "Calm3"});

	// Adding twice sets the tag once on each record but lists two rows, the first selected.
	Command(kViewTagAddCommand);
	Command(kViewTagAddCommand);
	for (const char* name : {"Calm1", "Calm2", "Calm3"}) {
		const DBRecord* record = fDatabase->Named(name);
		EXPECT_TRUE(HasTag(record, "Tag", "Value")) << name;
		EXPECT_EQ(record->fTags->CountItems(), strcmp(name, "Calm3") == 0 ? 6 : 5) << name;
	}
	const Strings rows = TagRows(fView);
	EXPECT_EQ(rows.size(), 6u);
	EXPECT_EQ(rows[4], "Tag=Value *");
	EXPECT_EQ(rows[5], "Tag=Value");
	EXPECT_TRUE(fView->panel->FindChild("tagremovebt")->IsEnabled());

	// Editing the common tag's row changes it on all three; a bare key renames it.
	AsHandler([&] {
		fView->tagList->DeselectAll();
		fView->tagList->SelectItemAt(2);
	});
	ASSERT_EQ(TagRows(fView)[2], "mood=calm *");
	PMessage edit(fView->command);
	edit.what = kViewTagEditCommand;
	OnLooper([this, edit]() mutable { DatabaseViewHandler(nullptr, &edit); });
	TypeIntoBox("mood=dark");
	for (const char* name : {"Calm1", "Calm2", "Calm3"})
		EXPECT_TRUE(HasTag(fDatabase->Named(name), "mood", "dark")) << name;
	EXPECT_EQ(TagRows(fView)[2], "mood=dark *");
	OnLooper([this, edit]() mutable { DatabaseViewHandler(nullptr, &edit); });
	TypeIntoBox("energy");
	for (const char* name : {"Calm1", "Calm2", "Calm3"}) {
		EXPECT_FALSE(HasTag(fDatabase->Named(name), "mood", nullptr)) << name;
		EXPECT_TRUE(HasTag(fDatabase->Named(name), "energy", "")) << name;
	}

	// Removing the row of style=* takes the key off every selected record, whatever its value.
	AsHandler([&] {
		fView->tagList->DeselectAll();
		fView->tagList->SelectItemAt(3);
	});
	ASSERT_EQ(TagRows(fView)[3], "style=* *");
	Command(kViewTagRemoveCommand);
	for (const char* name : {"Calm1", "Calm2", "Calm3"})
		EXPECT_FALSE(HasTag(fDatabase->Named(name), "style", nullptr)) << name;
	EXPECT_FALSE(HasTag(fDatabase->Named("Bare"), "Tag", nullptr));
	EXPECT_EQ(TagRows(fView).size(), 5u);
}

TEST_F(ViewTest, SelectingByNameOpensTheGroupClearsAHidingFilterAndScrollsToTheRow)
{
	Strings lines;
	for (int32 i = 0; i < 60; i++)
		lines.push_back("name=\"Filler " + std::to_string(i) + "\"; group=Late;");
	lines.push_back("name=\"Target\"; group=Late; style=x;");
	lines.push_back("name=\"Target\"; group=Other;");
	Load(lines, kBrowserCollapsed);
	Build(0, "group", "name");
	PPoint offset;
	AsHandler([&] {
		fView->filterMode = kFilterHasNoTag;
		StrCopy(fView->filterText, "style");
		FillRecordList(fView);
		UpdateViewCaptions(fView);
		offset = fView->recordList->ScrollOffset();
	});
	ASSERT_EQ(offset.y, 0);

	// The window thread keeps the scroll offset within the content as it paints.
	AsHandler([&] {
		EXPECT_TRUE(SelectRecordByName(fContainer, "Target", "Late", true));
		offset = fView->recordList->ScrollOffset();
	});
	EXPECT_EQ(fView->filterMode, kFilterNone);
	EXPECT_STREQ(fView->optionsField->Menu()->ItemAt(0)->Label(), "Filter: None");
	EXPECT_STREQ(SelectedRecord(fContainer, 0)->fGroupPath, "Late");
	EXPECT_EQ(SelectedRecord(fContainer, 1), nullptr);
	const int32 index = fView->recordList->CurrentSelection(0);
	EXPECT_TRUE(fView->recordList->ItemAt(index)->ParentItem()->IsExpanded());
	EXPECT_GT(offset.y, 0);
	EXPECT_EQ(Told(fOwner), (Strings{"Target"}));

	// Without a group path the first row in the list's order; adding keeps the selection.
	AsHandler([&] {
		EXPECT_TRUE(SelectRecordByName(fContainer, "Filler 3", nullptr, false));
		EXPECT_TRUE(AddRecordToSelection(fContainer, "Target", "Other", false));
		EXPECT_FALSE(SelectRecordByName(fContainer, "Missing", nullptr, true));
	});
	EXPECT_STREQ(SelectedRecord(fContainer, 0)->fName, "Filler 3");
	EXPECT_STREQ(SelectedRecord(fContainer, 1)->fGroupPath, "Other");
	EXPECT_EQ(fOwner.fMessages.size(), 1u);
}

TEST_F(ViewTest, RemovingTheSelectedRecordsTellsTheOwnerOnce)
{
	Load(kMoods);
	Build(kViewRemoveButton | kViewEditButton, nullptr, "name");
	SelectRows({"Calm1", "Calm2", "Bare"});
	EXPECT_TRUE(fView->panel->FindChild("recremovebt") != nullptr);
	fOwner.fMessages.clear();
	Command(kViewRemoveRecords);
	EXPECT_EQ(fDatabase->CountRecords(), 1);
	EXPECT_EQ(Rows(), (Strings{"Calm3"}));
	EXPECT_EQ(Told(fOwner), (Strings{"-"}));
	DeleteRetiredRecords();

	// "Edit" asks the owner to edit the selected record.
	SelectRows({"Calm3"});
	fOwner.fMessages.clear();
	Command(kViewEditRecord);
	ASSERT_EQ(fOwner.fMessages.size(), 1u);
	EXPECT_EQ(fOwner.fMessages[0].what, FourCC('E', 'd', 'i', 'R'));
	EXPECT_EQ(fOwner.fMessages[0].GetPointer("record"), fDatabase->Named("Calm3"));
}

TEST_F(ViewTest, FilterGroupSortAndDisplayCommandsRefillTheList)
{
	Load(kMoods);
	Build(0, nullptr, nullptr);
	OnLooper([this] {
		PMessage message(fView->command);
		message.what = kViewFilterEquals;
		message.AddString("name", "style");
		DatabaseViewHandler(nullptr, &message);
	});
	TypeIntoBox("pop");
	EXPECT_STREQ(fView->filterText, "style=pop");
	EXPECT_EQ(fView->filterMode, kFilterTagEquals);
	EXPECT_STREQ(fView->filterTag, "style");
	EXPECT_EQ(Records(), (Strings{"Calm2", "Calm3"}));
	EXPECT_STREQ(fView->optionsField->Label(), "style='pop'");

	OnLooper([this] {
		PMessage message(fView->command);
		message.what = kViewFilterDiffers;
		message.AddString("name", "style");
		DatabaseViewHandler(nullptr, &message);
	});
	TypeIntoBox("x", false);
	// Whatever the box ended with, the filter takes what it held: here nothing.
	EXPECT_STREQ(fView->filterText, "style=");
	EXPECT_EQ(fView->filterMode, kFilterTagDiffers);

	Command(kViewFilterHasTag, "extra");
	EXPECT_EQ(Records(), (Strings{"Calm3"}));
	Command(kViewFilterNone);
	EXPECT_EQ(Records().size(), 4u);
	EXPECT_TRUE(fView->filterMenu->ItemAt(0)->IsMarked());

	// Grouping collapses every group; "None" does not.
	fView->groupMenu->ClearMarks();
	fView->groupMenu->FindItem("group")->SetMarked(true);
	Command(kViewGroupBy, "group");
	EXPECT_STREQ(fView->groupKey, "group");
	EXPECT_FALSE(fView->recordList->ItemAt(0)->IsExpanded());
	Command(kViewExpandAll);
	EXPECT_TRUE(fView->recordList->ItemAt(0)->IsExpanded());
	EXPECT_EQ(fView->groupMenu->FindMarked(), nullptr);

	fView->sortMenu->ClearMarks();
	fView->sortMenu->FindItem("style")->SetMarked(true);
	Command(kViewSortBy, "style");
	EXPECT_STREQ(fView->sortKey, "style");
	Command(kViewSuffixTag, "mood");
	Command(kViewSuffixStyle, nullptr, 2);
	// A record without the tag keys as "ZZZZZ" and its name, which sorts before "pop".
	EXPECT_EQ(Rows(),
		(Strings{"[A]", "  Calm2 [calm]", "  Calm1 [calm]", "[B]", "  Bare", "  Calm3 [calm]"}));
}

TEST_F(ViewTest, ARefreshFromAnotherThreadFillsTheListUnderTheWindowsLocks)
{
	Load(kMoods);
	Build(0, nullptr, "name");
	static std::atomic<int32> sLockedRows;
	static UIWindow* sWindow;
	sLockedRows = 0;
	sWindow = Window();
	fView->rowAddedHook = [](UIListItem*, DBRecord*) {
		if (sWindow->IsLocked() && sWindow->IsHierarchyLockedByCurrentThread())
			sLockedRows++;
	};
	std::thread other([this] { fDatabase->RefreshViews(); });
	other.join();
	EXPECT_EQ(sLockedRows.load(), 4);
	EXPECT_EQ(Records().size(), 4u);
}
