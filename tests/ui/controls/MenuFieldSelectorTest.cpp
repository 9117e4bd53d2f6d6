// Menu fields and value selectors in a headless window: menus chosen by script, the wheel,
// held arrows with auto-repeat, the value menu and typing in place.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "platform/PlatTime.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIPopupMenu.h"

#include "ControlsTestSupport.h"

namespace {

constexpr uint32 kChoiceA = FourCC('c', 'h', 'o', 'A');
constexpr uint32 kChoiceB = FourCC('c', 'h', 'o', 'B');
constexpr uint32 kChanged = FourCC('c', 'h', 'n', 'g');

struct ControlFixture : testing::Test {
	void SetUp() override
	{
		PinControlTestFonts();
		SetMenuPresenter(nullptr);
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(true);
	}
	void TearDown() override
	{
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(false);
	}

	template <typename T>
	T* Attach(T* element, PRect frame)
	{
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(element);
		element->MoveTo(frame.LeftTop(), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		return element;
	}

	// A selector of 0 to 1000 at the value, which posts kChanged when a press changes it.
	UIMenuSelector* RangeSelector(int32 value)
	{
		UIMenuSelector* s =
			Attach(new UIMenuSelector("", "", nullptr, 0xA, nullptr), PRect(10, 10, 150, 34));
		PMessage change(kChanged);
		UIHierarchyLocker locker(window.Get());
		s->SetIntRange(0, 1000, 1, false);
		s->SetIntValue(value);
		s->SetMessage(&change);
		return s;
	}

	// A point inside the value box of a button-like control.
	PPoint InBox(UIButton* button, float fromRight = -1)
	{
		float x, y, w, h;
		button->MenuArrowRect(&x, &y, &w, &h);
		const PRect f = button->Frame();
		const float right = std::min(f.left + x + w, f.right);
		const float px = fromRight >= 0 ? right - fromRight : f.left + x + 4;
		return PPoint(px, f.top + y + 4);
	}

	void Click(PPoint p, int32 clicks = 1, uint32 buttons = 1)
	{
		window.Press((int32)p.x, (int32)p.y, buttons, clicks);
		window.Release((int32)p.x, (int32)p.y);
		window.Idle();
	}

	// A key as the native window reports it, with the text it types.
	void Key(int32 key, const char* text = nullptr)
	{
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = key;
		if (text != nullptr)
			snprintf(event.text, sizeof(event.text), "%s", text);
		window.Native()->Inject(event);
		window.Idle();
	}

	HeadlessWindow window;
};

std::atomic<int64> sCallbackAt{0};
std::atomic<int32> sCallbacks{0};

void RecordCallback(UIMenuField*, PMenuItem*)
{
	sCallbackAt.store(PlatMonotonicMicroseconds());
	sCallbacks++;
}

}  // namespace

TEST_F(ControlFixture, MenuFieldChoosesMarksAndPostsTheEntryMessage)
{
	PMenu* menu = new PMenu();
	menu->AddItem(new PMenuItem("A", kChoiceA));
	menu->AddItem(new PMenuItem("B", kChoiceB));
	UIMenuField* field =
		Attach(new UIMenuField(PRect(), "f", "Mode:", "Select", -1, menu, 3, nullptr),
			PRect(10, 10, 260, 34));
	PostedMessages posted(window.Get(), kChoiceB);
	UIPopupMenu::QueueChoice("B");
	Click(InBox(field));
	EXPECT_STREQ(field->Label(), "B");
	EXPECT_TRUE(menu->ItemAt(1)->IsMarked());
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	EXPECT_EQ(posted.Count(), 1);
	// A cancelled menu changes nothing; a press outside the value box opens nothing.
	UIPopupMenu::QueueChoice("");
	Click(InBox(field));
	EXPECT_STREQ(field->Label(), "B");
	UIPopupMenu::QueueChoice("A");
	Click(PPoint(12, 12));
	EXPECT_EQ(UIPopupMenu::CountQueuedChoices(), 1);
	UIPopupMenu::ClearChoices();

	// With a callback the entry's message is not posted; the callback comes 100 ms later.
	field->SetCallback(RecordCallback);
	sCallbacks = 0;
	UIPopupMenu::QueueChoice("B");
	const int64 before = PlatMonotonicMicroseconds();
	Click(InBox(field));
	EXPECT_EQ(sCallbacks.load(), 1);
	EXPECT_GE(sCallbackAt.load() - before, 100000);
	EXPECT_EQ(posted.Count(), 1);
}

TEST_F(ControlFixture, MenuFieldListLabels)
{
	UIMenuField toggles(PRect(0, 0, 100, 20), "t", nullptr, "Select", -1, nullptr, 0x1800, nullptr);
	toggles.Menu()->AddItems("A|B|\xAE"
							 "C");
	toggles.Choose(toggles.Menu()->ItemAt(0));
	EXPECT_STREQ(toggles.Label(), "A");
	toggles.Choose(toggles.Menu()->ItemAt(1));
	EXPECT_STREQ(toggles.Label(), "A, B");
	toggles.Choose(toggles.Menu()->ItemAt(2));
	EXPECT_STREQ(toggles.Label(),
		"A, B, \xC2\xAE"
		"C");
	toggles.Choose(toggles.Menu()->ItemAt(0));
	toggles.Choose(toggles.Menu()->ItemAt(1));
	toggles.Choose(toggles.Menu()->ItemAt(2));
	EXPECT_STREQ(toggles.Label(), "Select");

	UIMenuField leading(PRect(0, 0, 100, 20), "l", nullptr, "x", -1, nullptr, 0x6000, nullptr);
	leading.Menu()->AddItems("a|b|-|c");
	leading.UpdateLabelFromMarked();
	EXPECT_STREQ(leading.Label(), "(2) a, b");
	leading.Menu()->RemoveAllItems();
	leading.Menu()->AddItems("-|c");
	leading.UpdateLabelFromMarked();
	EXPECT_STREQ(leading.Label(), "<none>");
	UIMenuField bare(PRect(0, 0, 100, 20), "b", nullptr, "x", -1, nullptr, 0x2000, nullptr);
	bare.UpdateLabelFromMarked();
	EXPECT_STREQ(bare.Label(), "");

	UIMenuField marked(PRect(0, 0, 100, 20), "m", nullptr, "x", -1, nullptr, 3, nullptr);
	marked.UpdateLabelFromMarked();
	EXPECT_STREQ(marked.Label(), "Select");
	marked.Menu()->AddItems("\xC2\xAE"
							"D|E");
	marked.Menu()->ItemAt(0)->SetMarked(true);
	marked.UpdateLabelFromMarked();
	EXPECT_STREQ(marked.Label(),
		"\xC2\xAE"
		"D");
}

TEST_F(ControlFixture, SelectorWheelStepsAndAlwaysNotifies)
{
	UIMenuSelector* s =
		Attach(new UIMenuSelector("", "", nullptr, 0xA, nullptr), PRect(10, 10, 150, 34));
	PMessage change(kChanged);
	window.Locked([&] {
		s->SetIntRange(0, 10, 1, false);
		s->SetIntValue(9);
		s->SetMessage(&change);
	});
	PostedMessages posted(window.Get(), kChanged);
	const PPoint screen = window->ConvertToScreen(InBox(s));
	auto wheel = [&](int32 delta) {
		PlatEvent event;
		event.type = kPlatEventWheel;
		event.x = (int32)screen.x;
		event.y = (int32)screen.y;
		event.delta = delta;
		window.Native()->Inject(event);
		window.Native()->WaitUntilIdle();
		window.Idle();
	};
	wheel(120);
	EXPECT_EQ(s->IntValue(), 10);
	EXPECT_STREQ(s->Label(), "10");
	wheel(120);
	EXPECT_EQ(s->IntValue(), 10);
	EXPECT_EQ(posted.Count(), 2);
	wheel(-240);
	EXPECT_EQ(s->IntValue(), 9);
	EXPECT_EQ(s->HighlightedSpinArrow(), 0);
	// A wheel turn outside the value box is ignored.
	const PPoint outside = window->ConvertToScreen(PPoint(300, 200));
	PlatEvent event;
	event.type = kPlatEventWheel;
	event.x = (int32)outside.x;
	event.y = (int32)outside.y;
	event.delta = 120;
	window.Native()->Inject(event);
	window.Idle();
	EXPECT_EQ(posted.Count(), 3);
}

// Steps of a held arrow once it has looked at the pointer this many times: one at the press,
// the next after 40 looks (10 ms apart), then after 20, then one look fewer each step down to 5.
int32 HeldArrowStepsWithin(int32 looks)
{
	int32 steps = 1;
	int32 wait = 40;
	for (int32 seen = wait; seen < looks; seen += wait) {
		steps++;
		wait = steps == 2 ? 20 : std::max(wait - 1, 5);
	}
	return steps;
}

TEST_F(ControlFixture, SelectorHeldArrowRepeatsFasterAndNotifiesOnce)
{
	UIMenuSelector* s = RangeSelector(100);
	PostedMessages posted(window.Get(), kChanged);
	const PPoint upper = InBox(s, 5);
	// The held arrow's clock is its own looks at the pointer, which the headless window counts:
	// a busy machine makes the test slower, never the steps faster than that clock allows.
	PlatWindowHeadless* native = window.Native();
	const int32 before = native->PointerQueries();
	auto pressUntil = [&](int32 looks) {
		native->SetPointer((int32)upper.x, (int32)upper.y, 1);
		window.Inject(kPlatEventMouseDown, (int32)upper.x, (int32)upper.y, 1, 1);
		EXPECT_TRUE(WaitUntil([&] { return native->PointerQueries() - before >= looks; }, 60000));
		native->SetPointer((int32)upper.x, (int32)upper.y, 0);
		window.Release((int32)upper.x, (int32)upper.y);
		// The press has ended once its thread is done; what it posted is then handled.
		EXPECT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; }, 60000));
		window.Idle();
		return native->PointerQueries() - before;
	};
	const int32 looks = pressUntil(120);
	UIHierarchyLocker locker(window.Get());
	// About 120 looks hold six steps; the window's own looks (a paint asks for the pointer)
	// only raise the count, so the bound above is safe and the one below loose.
	EXPECT_GE(s->IntValue(), 103);
	EXPECT_LE(s->IntValue(), 100 + HeldArrowStepsWithin(looks)) << looks << " looks";
	EXPECT_EQ(posted.Count(), 1);
	EXPECT_EQ(s->HighlightedSpinArrow(), 0);
}

TEST_F(ControlFixture, SelectorHeldArrowAtTheEndOfTheRangeChangesNothing)
{
	UIMenuSelector* s = RangeSelector(1000);
	PostedMessages posted(window.Get(), kChanged);
	const PPoint upper = InBox(s, 5);
	window.Native()->SetPointer((int32)upper.x, (int32)upper.y, 0);
	window.Press((int32)upper.x, (int32)upper.y);
	window.Release((int32)upper.x, (int32)upper.y);
	// Nothing to tell is proved once the press has ended and the window has handled all it
	// was sent meanwhile.
	ASSERT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; }, 60000));
	window.Idle();
	UIHierarchyLocker locker(window.Get());
	EXPECT_EQ(s->IntValue(), 1000);
	EXPECT_EQ(posted.Count(), 0);
}

namespace {

std::atomic<int32> sSelectorCallbacks{0};

void SelectorCallback(UIMenuSelector*, int32)
{
	sSelectorCallbacks++;
}

}  // namespace

TEST_F(ControlFixture, SelectorValueMenuAndTypingInPlace)
{
	UIMenuSelector* s =
		Attach(new UIMenuSelector("", "", nullptr, 0x8A, SelectorCallback), PRect(10, 10, 150, 34));
	{
		UIHierarchyLocker locker(window.Get());
		s->AddItem("one", 1, nullptr);
		s->AddItem("two", 2, nullptr);
		s->AddItem("three", 3, nullptr);
		s->SelectItemByIntValue(1);
	}
	sSelectorCallbacks = 0;
	UIPopupMenu::QueueChoice("three");
	window.Press((int32)InBox(s).x, (int32)InBox(s).y);
	(void)WaitUntil([&] { return sSelectorCallbacks.load() != 0; });
	window.Release((int32)InBox(s).x, (int32)InBox(s).y);
	EXPECT_EQ(s->IntValue(), 3);
	EXPECT_STREQ(s->Label(), "three");
	EXPECT_EQ(sSelectorCallbacks.load(), 1);

	UIMenuSelector* n = Attach(new UIMenuSelector("Note", "", nullptr, 0xA, SelectorCallback),
		PRect(10, 50, 200, 74));
	{
		UIHierarchyLocker locker(window.Get());
		n->SetIntRange(0, 127, 1, false);
		n->SetIntValue(60);
		EXPECT_STREQ(n->Label(), "Note: 60");
	}
	sSelectorCallbacks = 0;
	// The window counts a second press near the first as a double click.
	Click(InBox(n));
	window.Press((int32)InBox(n).x, (int32)InBox(n).y, 1, 2);
	// The box is shown once its layer is in the window; keys before that go elsewhere.
	(void)WaitUntil([&] { return n->IsEditing() && window.CountLayers() > 0; });
	ASSERT_TRUE(n->IsEditing() && window.CountLayers() > 0);
	Key('7', "7");
	Key('2', "2");
	Key(kPlatKeyReturn);
	(void)WaitUntil([&] { return !n->IsEditing(); });
	window.Release((int32)InBox(n).x, (int32)InBox(n).y);
	window.Idle();
	EXPECT_EQ(n->IntValue(), 72);
	EXPECT_EQ(sSelectorCallbacks.load(), 1);

	// Escape leaves the value and tells nobody.
	Click(InBox(n));
	window.Press((int32)InBox(n).x, (int32)InBox(n).y, 1, 2);
	// The box is shown once its layer is in the window; keys before that go elsewhere.
	(void)WaitUntil([&] { return n->IsEditing() && window.CountLayers() > 0; });
	Key('9', "9");
	Key(kPlatKeyEscape);
	(void)WaitUntil([&] { return !n->IsEditing(); });
	window.Idle();
	EXPECT_EQ(n->IntValue(), 72);
	EXPECT_EQ(sSelectorCallbacks.load(), 1);

	// A selector destroyed while its edit box is open: the box closes, nothing is touched after.
	Click(InBox(n));
	window.Press((int32)InBox(n).x, (int32)InBox(n).y, 1, 2);
	// The box is shown once its layer is in the window; keys before that go elsewhere.
	(void)WaitUntil([&] { return n->IsEditing() && window.CountLayers() > 0; });
	ASSERT_TRUE(n->IsEditing() && window.CountLayers() > 0);
	ASSERT_TRUE(window->LockHierarchy());
	window->RootElement()->RemoveChild(n);
	window->UnlockHierarchy();
	delete n;
	window.Idle();
	EXPECT_EQ(sSelectorCallbacks.load(), 1);
}

namespace {

struct SelectorDeathTest : ControlFixture {
	// In a child process: 0 when a selector deleted while its press waited for the window's
	// lock, its edit box just closed, went and was left alone; else the step that failed.
	int32 DeleteWhileItsPressWaitsForTheLock()
	{
		UIMenuSelector* n = Attach(new UIMenuSelector("Note", "", nullptr, 0xA, SelectorCallback),
			PRect(10, 50, 200, 74));
		window.Locked([&] {
			n->SetIntRange(0, 127, 1, false);
			n->SetIntValue(60);
		});
		const PPoint box = InBox(n);
		Click(box);
		window.Press((int32)box.x, (int32)box.y, 1, 2);
		// The box's layer is added by the window thread: read it under the hierarchy lock.
		auto boxShown = [&] {
			UIHierarchyLocker locker(window.Get());
			return window->CountLayers() > 0;
		};
		(void)WaitUntil([&] { return n->IsEditing() && boxShown(); });
		if (!n->IsEditing())
			return 2;
		Key('7', "7");
		if (!DeleteWhileItsPressWaitsForTheWindow(window, n))
			return 1;
		window.Release((int32)box.x, (int32)box.y);
		window.Idle();
		// The press left the deleted selector alone.
		return sSelectorCallbacks.load() == 0 ? 0 : 3;
	}
};

}  // namespace

TEST_F(SelectorDeathTest, ADeletionWhileItsClosedBoxWaitsForTheWindowFinishes)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	sSelectorCallbacks = 0;
	EXPECT_EXIT(_exit(DeleteWhileItsPressWaitsForTheLock()), testing::ExitedWithCode(0), "");
}

TEST_F(ControlFixture, SelectorPlainMenuAndRebuiltValueMenu)
{
	PMenu* menu = new PMenu("Mode: Fast|Mode: Slow|Off");
	UIMenuSelector* s =
		Attach(new UIMenuSelector("Mode", "M", menu, 0, nullptr), PRect(10, 10, 200, 34));
	s->SelectMenuIndex(1);
	// The name before the colon is taken off the entry, the short name put before it.
	EXPECT_STREQ(s->Label(), "M:  Slow");
	EXPECT_TRUE(menu->ItemAt(1)->IsMarked());
	// Without flag 0x8 a left press shows the next entry, wrapping at the end. Selectors take
	// presses on a thread of their own: wait for it to have handled the press.
	auto shown = [&] {
		UIHierarchyLocker locker(window.Get());
		return std::make_pair(s->SelectedMenuIndex(), std::string(s->Label()));
	};
	auto clickAndWaitFor = [&](int32 index) {
		Click(InBox(s));
		(void)WaitUntil([&] { return shown().first == index; });
		window.Idle();
	};
	clickAndWaitFor(2);
	EXPECT_EQ(shown(), std::make_pair(2, std::string("M: Off")));
	clickAndWaitFor(0);
	EXPECT_EQ(shown().first, 0);

	UIMenuSelector list("", "", nullptr, 0x8, nullptr);
	list.AddItem("a", 1, nullptr);
	list.AddItem("-", 0, nullptr);
	list.AddItem("-b", 2, nullptr);
	list.AddItem("c", 3, "C");
	list.SelectItemByIntValue(3);
	EXPECT_STREQ(list.Label(), "C");
	list.RebuildMenu();
	ASSERT_EQ(list.Menu()->CountItems(), 4);
	EXPECT_TRUE(list.Menu()->ItemAt(1)->IsSeparator());
	EXPECT_FALSE(list.Menu()->ItemAt(2)->IsEnabled());
	EXPECT_STREQ(list.Menu()->ItemAt(2)->Label(), "b");
	EXPECT_TRUE(list.Menu()->ItemAt(3)->IsMarked());
	// Not stale: only the mark moves.
	PMenu* before = list.Menu();
	list.SelectItemByIntValue(1);
	list.RebuildMenu();
	EXPECT_EQ(list.Menu(), before);
	EXPECT_TRUE(list.Menu()->ItemAt(0)->IsMarked());
	EXPECT_FALSE(list.Menu()->ItemAt(3)->IsMarked());
}
