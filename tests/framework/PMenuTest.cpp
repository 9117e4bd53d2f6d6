// Tests of the popup menu item model: item strings, display texts, marks, lookups, removal.
#include "PMenu.h"

#include <gtest/gtest.h>

#include "PMessage.h"

TEST(PMenuTest, ItemStrings)
{
	// Pieces are cut at each '|'. A lone "-" makes a separator, and a leading '-' disables the
	// item and is dropped once, so "--x" becomes a disabled item labelled "-x".
	PMenu menu("A|-|B|-C|--x");
	ASSERT_EQ(menu.CountItems(), 5);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "A");
	EXPECT_TRUE(menu.ItemAt(1)->IsSeparator());
	EXPECT_STREQ(menu.ItemAt(1)->Label(), "---");
	// A separator reports no menu even while it sits in one, so code that goes from an item to its
	// menu must expect null.
	EXPECT_EQ(menu.ItemAt(1)->Menu(), nullptr);
	EXPECT_STREQ(menu.ItemAt(3)->Label(), "C");
	EXPECT_FALSE(menu.ItemAt(3)->IsEnabled());
	EXPECT_STREQ(menu.ItemAt(4)->Label(), "-x");
	EXPECT_FALSE(menu.ItemAt(4)->IsEnabled());
	EXPECT_TRUE(menu.ItemAt(0)->IsEnabled());
	EXPECT_EQ(menu.ItemAt(0)->Menu(), &menu);
	EXPECT_EQ(menu.ItemAt(0)->Message(), nullptr);
	EXPECT_EQ(menu.IndexOf(menu.ItemAt(2)), 2);
	EXPECT_EQ(menu.ItemAt(5), nullptr);
	EXPECT_EQ(menu.ItemAtIndex(-1), nullptr);

	// Empty pieces still count as items: "a||b" gives three, "a|" two and "" one. Only a null
	// string gives an empty menu.
	PMenu empties("a||b");
	ASSERT_EQ(empties.CountItems(), 3);
	EXPECT_STREQ(empties.ItemAt(1)->Label(), "");
	PMenu trailing("a|");
	EXPECT_EQ(trailing.CountItems(), 2);
	PMenu single("");
	EXPECT_EQ(single.CountItems(), 1);
	PMenu none(nullptr);
	EXPECT_EQ(none.CountItems(), 0);
}

TEST(PMenuTest, DisplayTexts)
{
	PMenuItem plain("Add Track", (uint32)FourCC('A', 'd', 'd', 'T'), 'A', 0);
	EXPECT_STREQ(plain.DisplayText(), "Add Track\tA");
	ASSERT_NE(plain.Message(), nullptr);
	EXPECT_EQ(plain.Message()->what, (uint32)FourCC('A', 'd', 'd', 'T'));
	// A command of zero leaves the item without a message. The cast is needed because a bare 0
	// would also convert to the message pointer that another constructor takes.
	PMenuItem saved("Save", (uint32)0, 'S', kMenuShift | kMenuCtrl);
	EXPECT_STREQ(saved.DisplayText(), "Save\tCtrl-Shift-S");
	EXPECT_EQ(saved.Message(), nullptr);
	// Modifiers appear in a fixed order, Ctrl, Alt, Shift, Option, and keys without a visible
	// character are spelled out as words.
	PMenuItem all("Go", nullptr, ' ', kMenuOption | kMenuShift | kMenuAlt | kMenuCtrl);
	EXPECT_STREQ(all.DisplayText(), "Go\tCtrl-Alt-Shift-Option-Space");
	PMenuItem enter("Run", nullptr, '\r', 0);
	EXPECT_STREQ(enter.DisplayText(), "Run\tEnter");

	// The constructors double '&'; SetLabel does not.
	PMenuItem amp("R&B", nullptr);
	EXPECT_STREQ(amp.Label(), "R&B");
	EXPECT_STREQ(amp.DisplayText(), "R&&B");
	EXPECT_EQ(amp.SetLabel("R&B"), &amp);
	EXPECT_STREQ(amp.DisplayText(), "R&B");
	PMenuItem unnamed(nullptr, nullptr);
	EXPECT_STREQ(unnamed.Label(), "");
}

TEST(PMenuTest, MessagesAreCopied)
{
	PMessage message((uint32)FourCC('P', 'i', 'c', 'k'));
	message.AddInt32("index", 3);
	PMenuItem item("x", &message);
	// The item took its copy at construction, so this second value reaches only the original: in
	// the copy, index 1 fails and index 0 still gives 3.
	message.AddInt32("index", 4);
	int32 value = 0;
	ASSERT_EQ(item.Message()->FindInt32("index", &value, 1), -1);
	ASSERT_EQ(item.Message()->FindInt32("index", &value), 0);
	EXPECT_EQ(value, 3);
	item.SetMessage(nullptr);
	EXPECT_EQ(item.Message(), nullptr);
	item.SetMessage(&message);
	EXPECT_NE(item.Message(), &message);
	EXPECT_EQ(item.Message()->what, (uint32)FourCC('P', 'i', 'c', 'k'));
}

TEST(PMenuTest, CommandIdsAreUnique)
{
	PMenuItem first("a", nullptr);
	PMenuItem second("b", nullptr);
	EXPECT_GT(first.CommandId(), 0);
	EXPECT_GT(second.CommandId(), first.CommandId());
}

TEST(PMenuTest, MarksThroughSubmenus)
{
	// Declared before the menu that refers to it, so that it is destroyed after that menu.
	PMenu sub("x|y|x");
	PMenu menu("a|b|a");
	menu.AddSubmenu("Sub", &sub);
	EXPECT_EQ(sub.Supermenu(), &menu);

	menu.MarkItemsByLabel("x");
	EXPECT_TRUE(sub.ItemAt(0)->IsMarked());
	EXPECT_TRUE(sub.ItemAt(2)->IsMarked());
	EXPECT_FALSE(menu.ItemAt(0)->IsMarked());
	EXPECT_EQ(menu.FindMarked(), sub.ItemAt(0));

	// Old marks are cleared first, in the submenu too, and then only the first "a" is marked, not
	// its twin at index 2.
	menu.MarkFirstByLabel("a");
	EXPECT_TRUE(menu.ItemAt(0)->IsMarked());
	EXPECT_FALSE(menu.ItemAt(2)->IsMarked());
	EXPECT_FALSE(sub.ItemAt(0)->IsMarked());
	EXPECT_EQ(menu.FindMarkedFrom(1), nullptr);

	// Marking a submenu entry marks every entry of its submenu.
	PMenuItem* entry = menu.ItemAt(3);
	ASSERT_EQ(entry->Submenu(), &sub);
	entry->SetMarked(true);
	EXPECT_TRUE(sub.ItemAt(1)->IsMarked());
	// The search starts past item 0, reaches the submenu entry at index 3 and returns the marked
	// item inside it, not the entry.
	EXPECT_EQ(menu.FindMarkedFrom(1), sub.ItemAt(0));
	menu.ClearMarks();
	EXPECT_EQ(menu.FindMarked(), nullptr);
	EXPECT_EQ(menu.FindItem("b"), menu.ItemAt(1));
	// Unlike marking by label, this lookup does not descend into submenus.
	EXPECT_EQ(menu.FindItem("x"), nullptr);

	// The submenu stays with its maker.
	menu.RemoveAllItems();
	EXPECT_EQ(sub.CountItems(), 3);
}

TEST(PMenuTest, FindCommandThreeLevelsDeep)
{
	PMenu third("deep");
	PMenu fourth("deeper");
	third.AddSubmenu("More", &fourth);
	PMenu second("mid");
	second.AddSubmenu("Third", &third);
	PMenu top("top");
	top.AddSubmenu("Second", &second);
	EXPECT_EQ(top.FindCommand(top.ItemAt(0)->CommandId()), top.ItemAt(0));
	EXPECT_EQ(top.FindCommand(third.ItemAt(0)->CommandId()), third.ItemAt(0));
	// Counting top as level one, third is level three and still searched, while fourth is level
	// four and out of reach.
	EXPECT_EQ(top.FindCommand(fourth.ItemAt(0)->CommandId()), nullptr);
	// A submenu entry itself never matches.
	EXPECT_EQ(top.FindCommand(top.ItemAt(1)->CommandId()), nullptr);
	// Command ids are above zero, so zero matches nothing.
	EXPECT_EQ(top.FindCommand(0), nullptr);
}

TEST(PMenuTest, AddingAndRemoving)
{
	PMenu menu("a|c");
	menu.AddItem(new PMenuItem("b", nullptr), 1);
	// An index past the end appends.
	menu.AddItem(new PMenuItem("end", nullptr), 99);
	ASSERT_EQ(menu.CountItems(), 4);
	EXPECT_STREQ(menu.ItemAt(1)->Label(), "b");
	EXPECT_STREQ(menu.ItemAt(3)->Label(), "end");

	PMenuItem foreign("f", nullptr);
	EXPECT_EQ(menu.RemoveItem(&foreign), nullptr);
	EXPECT_EQ(menu.IndexOf(&foreign), -1);
	// Removing by index detaches the item and hands it to the caller, who must delete it.
	PMenuItem* removed = menu.RemoveItemAt(0);
	ASSERT_NE(removed, nullptr);
	EXPECT_EQ(removed->Menu(), nullptr);
	EXPECT_EQ(menu.CountItems(), 3);
	delete removed;
	EXPECT_EQ(menu.RemoveItemAt(7), nullptr);
	menu.RemoveAllItems();
	EXPECT_EQ(menu.CountItems(), 0);
}
