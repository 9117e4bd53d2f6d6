// Popup menu navigation: keys, hover, submenus, disabled items and the modal result; Go through
// an installed presenter.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "ui/controls/UIMenuTracker.h"

#include "ControlsTestSupport.h"

namespace {

// File | Edit > (Cut | Copy | Deep > (Inner)) | disabled Quit, with a separator before Quit.
struct MenuFixture : testing::Test {
	void SetUp() override
	{
		PinControlTestFonts();
		deep.AddItem(new PMenuItem("Inner", nullptr));
		edit.AddItem(new PMenuItem("Cut", nullptr, 'X', kMenuCtrl));
		edit.AddItem(new PMenuItem("Copy", nullptr));
		edit.AddSubmenu("Deep", &deep);
		top.AddItem(new PMenuItem("File", nullptr));
		top.AddSubmenu("Edit", &edit);
		top.AddSeparator();
		PMenuItem* quit = new PMenuItem("Quit", nullptr);
		quit->SetEnabled(false);
		top.AddItem(quit);
	}

	PPoint CentreOf(const UIMenuTracker& t, int32 level, int32 item)
	{
		const PRect r = t.LevelAt(level).items[(size_t)item];
		return PPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
	}

	PMenu deep, edit, top;
	PRect screen{0, 0, 1000, 800};
};

}  // namespace

TEST_F(MenuFixture, KeysWalkSkipSeparatorsAndOpenSubmenus)
{
	UIMenuTracker t(&top, PPoint(10, 10), screen);
	t.KeyDown(UIMenuTracker::kKeyDown);
	EXPECT_EQ(t.LevelAt(0).highlighted, 0);
	t.KeyDown(UIMenuTracker::kKeyDown);
	t.KeyDown(UIMenuTracker::kKeyDown);
	EXPECT_EQ(t.LevelAt(0).highlighted, 3);  // over the separator
	t.KeyDown(UIMenuTracker::kKeyEnter);
	EXPECT_FALSE(t.IsDone());  // disabled
	t.KeyDown(UIMenuTracker::kKeyUp);
	EXPECT_EQ(t.LevelAt(0).highlighted, 1);
	t.KeyDown(UIMenuTracker::kKeyRight);
	ASSERT_EQ(t.CountLevels(), 2);
	EXPECT_EQ(t.LevelAt(1).menu, &edit);
	EXPECT_EQ(t.LevelAt(1).highlighted, 0);
	EXPECT_GE(t.LevelAt(1).frame.left, t.LevelAt(0).frame.right - 2);
	t.KeyDown(UIMenuTracker::kKeyLeft);
	EXPECT_EQ(t.CountLevels(), 1);
	t.KeyDown(UIMenuTracker::kKeyRight);
	t.KeyDown(UIMenuTracker::kKeyDown);
	t.KeyDown(UIMenuTracker::kKeyEnter);
	ASSERT_TRUE(t.IsDone());
	EXPECT_STREQ(t.Chosen()->Label(), "Copy");
}

TEST_F(MenuFixture, EscapeClosesOneLevelThenCancels)
{
	UIMenuTracker t(&top, PPoint(10, 10), screen);
	t.KeyDown(UIMenuTracker::kKeyDown);
	t.KeyDown(UIMenuTracker::kKeyDown);
	t.KeyDown(UIMenuTracker::kKeyRight);
	t.KeyDown(UIMenuTracker::kKeyEscape);
	EXPECT_EQ(t.CountLevels(), 1);
	EXPECT_FALSE(t.IsDone());
	t.KeyDown(UIMenuTracker::kKeyEscape);
	EXPECT_TRUE(t.IsDone());
	EXPECT_EQ(t.Chosen(), nullptr);
}

TEST_F(MenuFixture, HoverOpensSubmenusAndPressOutsideCancels)
{
	UIMenuTracker t(&top, PPoint(10, 10), screen);
	t.MouseMoved(CentreOf(t, 0, 1));
	ASSERT_EQ(t.CountLevels(), 2);
	t.MouseMoved(CentreOf(t, 1, 2));
	ASSERT_EQ(t.CountLevels(), 3);
	// Moving back onto a plain item of the first level closes the submenus.
	t.MouseMoved(CentreOf(t, 0, 0));
	EXPECT_EQ(t.CountLevels(), 1);
	t.MouseMoved(CentreOf(t, 0, 1));
	t.MouseMoved(CentreOf(t, 1, 2));
	t.MouseUp(CentreOf(t, 2, 0));
	ASSERT_TRUE(t.IsDone());
	EXPECT_STREQ(t.Chosen()->Label(), "Inner");

	UIMenuTracker outside(&top, PPoint(10, 10), screen);
	outside.MouseDown(PPoint(900, 700));
	EXPECT_TRUE(outside.IsDone());
	EXPECT_EQ(outside.Chosen(), nullptr);
	// A release over a disabled item or a separator chooses nothing.
	UIMenuTracker disabled(&top, PPoint(10, 10), screen);
	disabled.MouseUp(CentreOf(disabled, 0, 3));
	disabled.MouseUp(CentreOf(disabled, 0, 2));
	EXPECT_FALSE(disabled.IsDone());
}

TEST_F(MenuFixture, StaysOnScreenAndDrawsMarksAndShortcuts)
{
	UIMenuTracker t(&top, PPoint(990, 790), screen);
	EXPECT_LE(t.LevelAt(0).frame.right, screen.right);
	EXPECT_LE(t.LevelAt(0).frame.bottom, screen.bottom);
	t.MouseMoved(CentreOf(t, 0, 1));
	ASSERT_EQ(t.CountLevels(), 2);
	EXPECT_LE(t.LevelAt(1).frame.right, t.LevelAt(0).frame.left + 2);

	edit.ItemAt(1)->SetMarked(true);
	UIMenuTracker::Level level;
	level.menu = &edit;
	float w = 0, h = 0;
	UIMenuTracker::LayOut(&edit, &w, &h, &level.items);
	level.frame = PRect(0, 0, w, h);
	level.highlighted = 0;
	TestCanvas canvas((int32)w, (int32)h, 0);
	UIMenuTracker::DrawLevel(&canvas.bitmap, level);
	EXPECT_EQ(canvas.At(0, 0), 0xFF7A7A7Au);
	// The highlighted row is blue; the marked row has dark tick pixels in the mark column.
	const PRect cut = level.items[0];
	EXPECT_EQ(canvas.At(3, (int32)cut.top + 1), 0xFF3875D7u);
	const PRect copy = level.items[1];
	bool tick = false;
	for (int32 y = (int32)copy.top; y < (int32)copy.bottom; y++)
		for (int32 x = 4; x < 16; x++)
			tick = tick || canvas.At(x, y) == 0xFF000000u;
	EXPECT_TRUE(tick);
	// The shortcut text stands at the right of the highlighted row, in white.
	bool shortcut = false;
	for (int32 y = (int32)cut.top; y < (int32)cut.bottom; y++)
		for (int32 x = (int32)w - 40; x < (int32)w - 18; x++)
			shortcut = shortcut || (canvas.At(x, y) & 0xFFFFFF) > 0xC0C0C0;
	EXPECT_TRUE(shortcut);
}

namespace {

// A menu of 300 presets, many times the screen's height, with the 250th marked.
struct LongMenu {
	LongMenu()
	{
		for (int32 i = 0; i < 300; i++)
			menu.AddItem(new PMenuItem(("Preset " + std::to_string(i)).c_str(), nullptr));
		menu.ItemAt(250)->SetMarked(true);
	}
	PMenu menu;
};

bool Inside(PRect inner, PRect outer)
{
	return inner.top >= outer.top && inner.bottom <= outer.bottom && inner.left >= outer.left
		&& inner.right <= outer.right;
}

}  // namespace

// A menu taller than the screen keeps to the screen and scrolls: it opens at its marked entry,
// the keys reach its first and last entries, the wheel and a pointer resting on a band scroll
// it, and only entries in its item area take the pointer or are drawn.
TEST_F(MenuFixture, AMenuTallerThanTheScreenScrollsToEveryEntry)
{
	LongMenu presets;
	UIMenuTracker t(&presets.menu, PPoint(100, 40), screen);
	const UIMenuTracker::Level& level = t.LevelAt(0);
	ASSERT_TRUE(level.Scrolls());
	EXPECT_TRUE(Inside(level.frame, screen));
	const PRect area = level.ItemArea();
	EXPECT_TRUE(Inside(level.items[250], area));

	t.KeyDown(UIMenuTracker::kKeyHome);
	EXPECT_EQ(level.highlighted, 0);
	EXPECT_TRUE(Inside(level.items[0], area));
	EXPECT_EQ(level.scroll, 0);
	t.KeyDown(UIMenuTracker::kKeyUp);  // round to the last
	EXPECT_EQ(level.highlighted, 299);
	EXPECT_TRUE(Inside(level.items[299], area));
	EXPECT_EQ(level.scroll, level.maxScroll);
	t.KeyDown(UIMenuTracker::kKeyPageUp);
	EXPECT_LT(level.highlighted, 280);
	EXPECT_TRUE(Inside(level.items[(size_t)level.highlighted], area));

	// An entry scrolled out of the area takes no pointer, even where its rectangle lies.
	const PRect hidden = level.items[0];
	EXPECT_FALSE(t.MouseMoved(PPoint(hidden.left + 20, std::max(hidden.top, screen.top + 1))));

	// The wheel scrolls back towards the top; a pointer resting on the top band goes on.
	const float before = level.scroll;
	const PPoint middle(area.left + 20, (area.top + area.bottom) / 2);
	EXPECT_TRUE(t.Wheel(middle, -2));
	EXPECT_LT(level.scroll, before);
	const float wheeled = level.scroll;
	EXPECT_TRUE(t.Tick(PPoint(area.left + 20, level.frame.top + 4)));
	EXPECT_LT(level.scroll, wheeled);
	EXPECT_FALSE(t.Tick(middle));
	while (t.Tick(PPoint(area.left + 20, level.frame.top + 4))) {
	}
	EXPECT_EQ(level.scroll, 0);
	EXPECT_TRUE(Inside(level.items[0], area));
	// The bottom band scrolls to the end, where the last entry is chosen with the mouse.
	while (t.Tick(PPoint(area.left + 20, level.frame.bottom - 4))) {
	}
	EXPECT_EQ(level.scroll, level.maxScroll);
	t.MouseUp(CentreOf(t, 0, 299));
	ASSERT_TRUE(t.IsDone());
	EXPECT_EQ(t.Chosen(), presets.menu.ItemAt(299));

	// Drawn: the bands stay the menu's background with a dark arrow, no entry over them.
	UIMenuTracker drawn(&presets.menu, PPoint(0, 0), screen);
	const UIMenuTracker::Level& shown = drawn.LevelAt(0);
	TestCanvas canvas(shown.frame.IntegerWidth(), shown.frame.IntegerHeight(), 0,
		shown.frame.LeftTop());
	UIMenuTracker::DrawLevel(&canvas.bitmap, shown);
	int32 dark = 0, lit = 0;
	for (int32 y = 1; y < (int32)UIMenuTracker::kScrollBand; y++)
		for (int32 x = 1; x + 1 < canvas.bitmap.Width(); x++) {
			dark += canvas.At(x, y) == 0xFF505050u ? 1 : 0;
			lit += canvas.At(x, y) == 0xFF3875D7u || canvas.At(x, y) == 0xFF000000u ? 1 : 0;
		}
	EXPECT_GT(dark, 6);  // the top band's arrow: scrolled, so there is more above
	EXPECT_EQ(lit, 0);
}

namespace {

struct ScriptedPresenter : PMenuPresenter {
	PMenuItem* Track(PMenu* menu, PPoint where, PLooper*) override
	{
		seen = where;
		return answer != nullptr ? answer : menu->ItemAt(0);
	}
	bool ItemFrame(const PMenu*, const PMenuItem*, PRect* frame) override
	{
		*frame = PRect(0, 20, 50, 40);
		return true;
	}
	PPoint seen;
	PMenuItem* answer = nullptr;
};

}  // namespace

TEST_F(MenuFixture, GoAsksThePresenterAndAcceptsOnlyReachableItems)
{
	EXPECT_EQ(top.Go(PPoint(1, 1)), nullptr);  // nobody shows menus yet
	ScriptedPresenter presenter;
	SetMenuPresenter(&presenter);
	EXPECT_EQ(top.Go(PPoint(10.7f, -3.5f)), top.ItemAt(0));
	EXPECT_EQ(presenter.seen.x, 10);
	EXPECT_EQ(presenter.seen.y, -3);
	presenter.answer = deep.ItemAt(0);
	EXPECT_EQ(top.Go(PPoint(0, 0)), deep.ItemAt(0));
	PMenuItem foreign("x", nullptr);
	presenter.answer = &foreign;
	EXPECT_EQ(top.Go(PPoint(0, 0)), nullptr);
	PRect frame;
	EXPECT_EQ(edit.ItemAt(1)->Frame(&frame).top, 20);
	EXPECT_EQ(foreign.Frame(&frame).bottom, 0);
	SetMenuPresenter(nullptr);
}

#include "ui/controls/UIPopupMenu.h"

TEST_F(MenuFixture, HeadlessScriptChoosesThroughSubmenus)
{
	UIPopupMenu::ClearChoices();
	UIPopupMenu::SetHeadless(true);
	SetMenuPresenter(nullptr);
	UIControlsInit();
	UIPopupMenu::QueueChoice("Edit>Deep>Inner");
	UIPopupMenu::QueueChoice("File");
	UIPopupMenu::QueueChoice("Quit");
	UIPopupMenu::QueueChoice("Nothing");
	UIPopupMenu::QueueChoice("Edit");
	EXPECT_EQ(top.Go(PPoint(5, 5)), deep.ItemAt(0));
	EXPECT_EQ(top.Go(PPoint(5, 5)), top.ItemAt(0));
	EXPECT_EQ(top.Go(PPoint(5, 5)), nullptr);  // disabled
	EXPECT_EQ(top.Go(PPoint(5, 5)), nullptr);  // no such item
	EXPECT_EQ(top.Go(PPoint(5, 5)), nullptr);  // a submenu entry is no choice
	EXPECT_EQ(UIPopupMenu::CountQueuedChoices(), 0);
	// Without a queued choice and without a display the menu closes at once.
	EXPECT_EQ(top.Go(PPoint(5, 5)), nullptr);
	PRect frame;
	EXPECT_GT(top.ItemAt(1)->Frame(&frame).top, 0);
	EXPECT_EQ(top.ItemAt(0)->Frame(&frame).top, 0);
	UIPopupMenu::SetHeadless(false);
	SetMenuPresenter(nullptr);
}
