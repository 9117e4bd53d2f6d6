// The tag menu: adding and replacing tags, the text it gives back, its menu, and the entries'
// actions chosen in a headless window, "Add..." typed into its edit box, and a tag menu deleted
// just as that box closes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UITagMenu.h"
#include "framework/PMenu.h"
#include "music/AttributeList.h"

#include "ControllerTestSupport.h"

namespace {

std::vector<std::string> Tags(const UITagMenu& menu)
{
	std::vector<std::string> tags;
	for (int32 i = 0; i < menu.CountTags(); i++)
		tags.push_back(menu.TagAt(i));
	return tags;
}

std::vector<std::string> Entries(UITagMenu& menu)
{
	std::vector<std::string> entries;
	for (int32 i = 0; i < menu.Menu()->CountItems(); i++) {
		const PMenuItem* item = menu.Menu()->ItemAt(i);
		std::string label = item->IsSeparator() ? "-" : item->Label();
		if (item->IsMarked())
			label += "*";
		if (!item->IsEnabled())
			label += " (off)";
		entries.push_back(label);
	}
	return entries;
}

}  // namespace

TEST(TagMenuTags, AddingReplacesOnlyTheSameKeyWithAValue)
{
	UITagMenu menu("tag_menu", "Tags:", 0, 300, -1);
	menu.AddTag("size=12");
	menu.AddTag("other");
	menu.AddTag("size=3");
	EXPECT_EQ(Tags(menu), (std::vector<std::string>{"size=3", "other"}));
	menu.AddTag("size");
	menu.AddTag("other");
	EXPECT_EQ(Tags(menu), (std::vector<std::string>{"size=3", "other", "size"}));
	menu.AddTag("size=123456");
	menu.AddTag("other=1");
	EXPECT_EQ(Tags(menu), (std::vector<std::string>{"size=123456", "other", "size", "other=1"}));

	menu.ClearTags();
	EXPECT_STREQ(menu.TagsAsText(), "");
	AttributeList attributes("x; y=5; a=1");
	menu.AddTagFromAttributes(&attributes);
	EXPECT_EQ(Tags(menu), (std::vector<std::string>{"x", "y=5", "a=1"}));
	EXPECT_STREQ(menu.TagsAsText(), "x; y=5; a=1; ");
}

TEST(TagMenuTags, TheMenuListsTheTagsSortedThenAddAndRemove)
{
	UITagMenu menu("tag_menu", "Tags:", kTagMenuSorted, 300, -1);
	menu.AddTag("b");
	menu.AddTag("A=1");
	menu.RebuildMenu(-1);
	EXPECT_EQ(Entries(menu), (std::vector<std::string>{"A=1", "b", "-", "Add...", "Remove (off)"}));
	EXPECT_STREQ(menu.Menu()->ItemAt(1)->Message()->GetString("name"), "b");
	EXPECT_EQ(menu.Menu()->ItemAt(1)->Message()->what, kTagMenuTag);
	EXPECT_STREQ(menu.Label(), "(2) A=1, b");
	menu.SelectTag("b");
	EXPECT_EQ(Entries(menu), (std::vector<std::string>{"A=1", "b*", "-", "Add...", "Remove 'b'"}));
	menu.SelectTag("c");  // no such tag: nothing changes
	EXPECT_EQ(Entries(menu).back(), "Remove 'b'");
}

TEST_F(ControllerTest, TagMenuEntriesMarkRemoveAndAdd)
{
	UITagMenu* menu =
		AttachLaidOut(new UITagMenu("tag_menu", "Tags:", kTagMenuSorted, 300, 40), PPoint(20, 20));
	menu->AddTag("b");
	menu->AddTag("a=1");
	menu->RebuildMenu(-1);

	Choose(InValueBox(menu), "a=1");
	EXPECT_EQ(Entries(*menu),
		(std::vector<std::string>{"a=1*", "b", "-", "Add...", "Remove 'a=1'"}));
	Choose(InValueBox(menu), "Remove 'a=1'");
	EXPECT_EQ(Tags(*menu), (std::vector<std::string>{"b"}));
	EXPECT_EQ(Entries(*menu), (std::vector<std::string>{"b", "-", "Add...", "Remove (off)"}));

	// "Add..." opens the edit box over the field; the typed tag joins the list marked.
	UIPopupMenu::QueueChoice("Add...");
	const PPoint box = InValueBox(menu);
	Press(box);
	ASSERT_TRUE(WaitUntil([&] {
		if (!menu->IsEditing() || !Window()->LockHierarchy())
			return false;
		const bool shown = Window()->CountLayers() > 0;
		Window()->UnlockHierarchy();
		return shown;
	}));
	for (const char* c : {"m", "o", "o", "d", "=", "c", "a", "l", "m"}) {
		PlatEvent key;
		key.type = kPlatEventKeyDown;
		key.key = c[0];
		snprintf(key.text, sizeof(key.text), "%s", c);
		Headless().Native()->Inject(key);
		Headless().Native()->WaitUntilIdle();
	}
	PlatEvent enter;
	enter.type = kPlatEventKeyDown;
	enter.key = kPlatKeyReturn;
	Headless().Native()->Inject(enter);
	ASSERT_TRUE(WaitUntil([&] { return !menu->IsEditing(); }));
	Release(box);
	EXPECT_EQ(Tags(*menu), (std::vector<std::string>{"b", "mood=calm"}));
	EXPECT_EQ(Entries(*menu).front(), "b");
	EXPECT_EQ(Entries(*menu)[1], "mood=calm*");
	EXPECT_STREQ(menu->TagsAsText(), "b; mood=calm; ");
}

namespace {

struct TagMenuDeathTest : ControllerTest {
	// In a child process: 0 when a tag menu deleted while its press waited for the window's
	// lock, its "Add..." box just closed, went and was left alone; else the step that failed.
	int32 DeleteWhileItsPressWaitsForTheLock()
	{
		UITagMenu* menu = AttachLaidOut(new UITagMenu("tag_menu", "Tags:", kTagMenuSorted, 300, 40),
			PPoint(20, 20));
		menu->RebuildMenu(-1);
		UIPopupMenu::QueueChoice("Add...");
		const PPoint box = InValueBox(menu);
		Press(box);
		// The box's layer is added by the press thread: read it under the hierarchy lock.
		auto boxShown = [&] {
			UIHierarchyLocker locker(Window());
			return Window()->CountLayers() > 0;
		};
		if (!WaitUntil([&] { return menu->IsEditing() && boxShown(); }))
			return 2;
		if (!DeleteWhileItsPressWaitsForTheWindow(Headless(), menu))
			return 1;
		Release(box);
		return 0;
	}
};

}  // namespace

TEST_F(TagMenuDeathTest, ADeletionWhileItsClosedBoxWaitsForTheWindowFinishes)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(_exit(DeleteWhileItsPressWaitsForTheLock()), testing::ExitedWithCode(0), "");
}
