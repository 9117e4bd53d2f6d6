// The editable button list with the progression editor's settings: insertion points, items put
// at the selection in order, rows that wrap, presses that select and deselect, the item menu,
// and messages still queued for a list or button that is gone.
#include <gtest/gtest.h>

#include "app/controls/UIButtonList2.h"
#include "ui/controls/UIButton.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kPress = FourCC('P', 'r', 'B', 'c');
constexpr uint32 kRelease = FourCC('P', 'r', 'B', 'd');

class ButtonList2Test : public ControlWindowTest {
protected:
	void SetUp() override
	{
		ControlWindowTest::SetUp();
		window->RootElement()->SetLayoutMode(UI_LAYOUT_COLUMN);
		window->RootElement()->SetInsets(0, 0, 0, 0);
		PMessage press(kPress);
		PMessage release(kRelease);
		list = new UIButtonList2(true, false, 84, 20, &press, &release, 12);
		list->SetSizing(600, 600, -1, -1, -4, 0);
		window->RootElement()->AddChild(list, -1, true);
		window.Idle();
	}
	std::vector<std::string> Labels() const
	{
		std::vector<std::string> labels;
		for (int32 i = 0; i < list->CountItems(); i++)
			labels.push_back(list->ItemLabelAt(i));
		return labels;
	}
	void ClickInsert(int32 index) { Click(Centre(list->InsertButtonAt(index))); }
	// The list changed from the test's thread, under the window's lock as the program's looper
	// changes it: the window thread lays the list out when the size it asked for arrives.
	void Insert(const char* label, void* item)
	{
		UIHierarchyLocker locker(window.Get());
		list->InsertItem(label, item);
	}
	void Put(const char* label, void* item)
	{
		UIHierarchyLocker locker(window.Get());
		list->SetItems(label, item);
	}
	void RemoveAll()
	{
		UIHierarchyLocker locker(window.Get());
		list->RemoveAllItems();
	}

	UIButtonList2* list = nullptr;
	PostedMessages presses{window.Get(), kPress};
	PostedMessages releases{window.Get(), kRelease};
	int data[8] = {};
};

}  // namespace

TEST_F(ButtonList2Test, ANewListHasOneInsertButtonAndOneRow)
{
	EXPECT_EQ(list->CountChildren(), 1);
	ASSERT_NE(list->InsertButtonAt(0), nullptr);
	EXPECT_STREQ(list->InsertButtonAt(0)->Label(), "+");
	float minHeight = 0, maxHeight = 0;
	list->GetSizing(nullptr, nullptr, &minHeight, &maxHeight, nullptr, nullptr);
	EXPECT_EQ(minHeight, 32);
	EXPECT_EQ(maxHeight, 32);
	// The insert button sits at the vertical middle of a row.
	EXPECT_EQ(list->InsertButtonAt(0)->Frame().top - list->Frame().top, 2);
	EXPECT_EQ(list->ItemDataAt(-1), nullptr);
	EXPECT_EQ(list->ItemDataAt(0), nullptr);
	EXPECT_EQ(list->ItemLabelAt(0), nullptr);
}

TEST_F(ButtonList2Test, ItemsGoInOrderAtTheSelectedInsertionPoint)
{
	// Nothing selected: nothing is put anywhere.
	Put("X", &data[7]);
	EXPECT_EQ(list->CountItems(), 0);

	ClickInsert(0);
	ASSERT_TRUE(list->IsInsertionSelected());
	for (const char* label : {"C", "F", "G"})
		Put(label, &data[list->CountItems()]);
	EXPECT_EQ(Labels(), (std::vector<std::string>{"C", "F", "G"}));
	EXPECT_EQ(list->SelectedIndex(), 3);
	EXPECT_EQ(list->InsertButtonAt(3)->Value(), 1);
	EXPECT_EQ(list->ItemDataAt(2), &data[2]);

	// Another point moves the selection there; the one selected again is deselected.
	ClickInsert(1);
	EXPECT_EQ(list->SelectedIndex(), 1);
	EXPECT_EQ(list->InsertButtonAt(3)->Value(), 0);
	Put("Dm", &data[5]);
	EXPECT_EQ(Labels(), (std::vector<std::string>{"C", "Dm", "F", "G"}));
	EXPECT_EQ(list->SelectedIndex(), 2);
	ClickInsert(2);
	EXPECT_EQ(list->SelectedIndex(), -1);
	for (int32 i = 0; i <= list->CountItems(); i++)
		EXPECT_EQ(list->InsertButtonAt(i)->Value(), 0) << i;
	EXPECT_EQ(list->ItemDataAt(list->CountItems()), nullptr);
}

TEST_F(ButtonList2Test, RowsWrapWhereTheNextItemWouldNotFit)
{
	for (int32 i = 0; i < 5; i++)
		Insert("Am7", &data[i]);
	window.Idle();
	const PRect frame = list->Frame();
	// An item and its insert button take 124 pixels; four fit before the right edge - 112.
	for (int32 i = 0; i < 4; i++) {
		EXPECT_EQ(list->InsertButtonAt(i)->Frame().left - frame.left, 124 * i) << i;
		EXPECT_EQ(list->ItemButtonAt(i)->Frame().left - frame.left, 124 * i + 28) << i;
		EXPECT_EQ(list->ItemButtonAt(i)->Frame().top, frame.top) << i;
	}
	EXPECT_EQ(list->ItemButtonAt(4)->Frame().left - frame.left, 28);
	EXPECT_EQ(list->ItemButtonAt(4)->Frame().top - frame.top, 32);
	EXPECT_EQ(list->InsertButtonAt(5)->Frame().left - frame.left, 124);
	EXPECT_EQ(frame.Height(), 64);
}

TEST_F(ButtonList2Test, APressSelectsAndPreviewsASecondPressDeselects)
{
	for (int32 i = 0; i < 3; i++)
		Insert(i == 1 ? "Em" : "C", &data[i]);
	window.Idle();
	Click(Centre(list->ItemButtonAt(1)));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1 && releases.Count() == 1; }));
	EXPECT_EQ(presses.At(0)->GetPointer("dataptr"), &data[1]);
	EXPECT_STREQ(presses.At(0)->GetString("label"), "Em");
	EXPECT_EQ(list->SelectedIndex(), 1);
	EXPECT_EQ(list->ItemButtonAt(1)->Value(), 1);
	EXPECT_TRUE(list->IsItemFlagged(1));

	Click(Centre(list->ItemButtonAt(1)));
	ASSERT_TRUE(WaitUntil([&] { return releases.Count() == 2; }));
	EXPECT_EQ(presses.Count(), 1);
	EXPECT_EQ(list->SelectedIndex(), -1);
	EXPECT_EQ(list->ItemButtonAt(1)->Value(), 0);

	// Put over the selected item: it changes and stays highlighted.
	Click(Centre(list->ItemButtonAt(2)));
	Put("G7", &data[6]);
	EXPECT_EQ(Labels(), (std::vector<std::string>{"C", "Em", "G7"}));
	EXPECT_EQ(list->ItemDataAt(2), &data[6]);
	EXPECT_STREQ(list->ItemButtonAt(2)->Label(), "G7");
	EXPECT_EQ(list->ItemButtonAt(2)->Value(), 1);
	EXPECT_FALSE(list->IsItemFlagged(2));
}

TEST_F(ButtonList2Test, TheItemMenuSelectsOrRemovesThePressedItem)
{
	for (int32 i = 0; i < 3; i++)
		Insert(i == 0 ? "C" : i == 1 ? "F" : "G", &data[i]);
	window.Idle();
	// Dismissed: the pressed item is selected and nothing is previewed.
	UIPopupMenu::QueueChoice("");
	const PPoint g = Centre(list->ItemButtonAt(2));
	window.Press((int32)g.x, (int32)g.y, 2);
	window.Release((int32)g.x, (int32)g.y);
	window.Idle();
	EXPECT_EQ(list->SelectedIndex(), 2);
	EXPECT_FALSE(list->IsInsertionSelected());
	EXPECT_EQ(list->ItemButtonAt(2)->Value(), 1);
	EXPECT_EQ(presses.Count(), 0);

	// Chosen while an insertion point is selected: the pressed item goes, nothing stays selected.
	ClickInsert(1);
	UIPopupMenu::QueueChoice("Remove Chord");
	const PPoint c = Centre(list->ItemButtonAt(0));
	window.Press((int32)c.x, (int32)c.y, 2);
	window.Release((int32)c.x, (int32)c.y);
	window.Idle();
	EXPECT_EQ(Labels(), (std::vector<std::string>{"F", "G"}));
	EXPECT_EQ(list->SelectedIndex(), -1);
	EXPECT_EQ(list->CountChildren(), 5);
	EXPECT_EQ(presses.Count(), 0);
	EXPECT_EQ(list->ItemButtonAt(0)->Frame().left - list->Frame().left, 28);

	RemoveAll();
	window.Idle();
	EXPECT_EQ(list->CountItems(), 0);
	EXPECT_EQ(list->CountChildren(), 1);
}

TEST_F(ButtonList2Test, MessagesLeftForAGoneButtonOrListAreDropped)
{
	Insert("C", &data[0]);
	window.Idle();
	PMessage pressed(*list->ItemButtonAt(0)->Message());
	pressed.AddBool("mousedown", true);
	PMessage inserted(*list->InsertButtonAt(0)->Message());

	// The button is gone: its press changes and posts nothing.
	RemoveAll();
	Insert("D", &data[1]);
	PMessage reply;
	ASSERT_EQ(window->PostMessage(&pressed, nullptr, &reply), P_OK);
	ASSERT_EQ(window->PostMessage(&inserted, nullptr, &reply), P_OK);
	window.Idle();
	EXPECT_EQ(list->SelectedIndex(), -1);
	EXPECT_EQ(presses.Count(), 0);

	// The list is gone.
	PMessage later(*list->ItemButtonAt(0)->Message());
	later.AddBool("mousedown", true);
	ASSERT_TRUE(window->LockHierarchy());
	window->RootElement()->RemoveChild(list);
	window->UnlockHierarchy();
	delete list;
	list = nullptr;
	ASSERT_EQ(window->PostMessage(&later, nullptr, &reply), P_OK);
	window.Idle();
	EXPECT_EQ(presses.Count(), 0);
}
