// Windows on the headless backend: presses, releases, moves, the wheel and keys reach the right
// element or the looper with the right values and on the right thread; Tab moves the keyboard
// focus over a panel's controls.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PSystem.h"
#include "ui/core/UILayer.h"

#include "UITestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Collects the messages of some what codes that the window's looper dispatches.
struct MessageTrap {
	// Guards the messages: the looper's thread adds them while the test's thread takes them.
	std::mutex mutex;
	std::vector<PMessage> messages;

	static bool Handler(void* cookie, PMessage* message)
	{
		auto* trap = static_cast<MessageTrap*>(cookie);
		std::lock_guard<std::mutex> lock(trap->mutex);
		trap->messages.push_back(*message);
		return true;
	}
	void Install(UIWindow* window, std::initializer_list<uint32> whats)
	{
		// The trap's own address is the cookie, so it has to stay in place as long as messages may
		// still be dispatched to it.
		for (uint32 what : whats)
			(void)window->AddHandler(what, Handler, this);
	}
	std::vector<PMessage> Take()
	{
		std::lock_guard<std::mutex> lock(mutex);
		std::vector<PMessage> taken;
		// Swapping under the lock empties the trap, so each call returns what arrived since the
		// call before, in order of arrival.
		taken.swap(messages);
		return taken;
	}
};

}  // namespace

TEST(UIWindowMouse, PressReachesDeepestElementOnWindowThreadUnderLooperLock)
{
	HeadlessWindow window;
	RecordingElement* outer =
		window.AddRecording(PRect(10, 10, 110, 110), "outer", UI_FLAG_MOUSE_DOWN);
	// Frames of nested elements are in the window's coordinates. Counted from outer's corner,
	// inner would begin at x = 30 and the press at 25,30 would miss it.
	auto* inner = new RecordingElement(PRect(20, 20, 40, 40), "inner", UI_FLAG_MOUSE_DOWN);
	outer->AddChild(inner);
	// Without the mouse flag it is no target, so the press at 55,55 inside its frame goes to the
	// outer element.
	auto* ignored = new RecordingElement(PRect(50, 50, 60, 60), "ignored", 0);
	outer->AddChild(ignored);

	window.Press(25, 30, 1);
	window.Release(26, 31);
	EXPECT_EQ(inner->TakeLog(), Log({"down 25,30 b1 c1 m0", "up 26,31"}));
	EXPECT_EQ(inner->fDownThread, "window creator");
	EXPECT_TRUE(inner->fLooperLocked);

	window.Press(55, 55, 2);
	window.Release(55, 55);
	EXPECT_EQ(outer->TakeLog(), Log({"down 55,55 b2 c1 m0", "up 55,55"}));

	// A disabled element is passed over by the press hit test.
	window.Locked([&] { inner->SetEnabled(false); });
	// The same point as the first press, but with inner disabled the press falls to its parent;
	// once that is disabled too, nobody hears it.
	window.Press(25, 30);
	window.Release(25, 30);
	EXPECT_EQ(inner->TakeLog(), Log{});
	EXPECT_EQ(outer->TakeLog(), Log({"down 25,30 b1 c1 m0", "up 25,30"}));
	window.Locked([&] { outer->SetEnabled(false); });
	window.Press(25, 30);
	window.Release(25, 30);
	EXPECT_EQ(outer->TakeLog(), Log{});
}

TEST(UIWindowMouse, DoubleClickFartherThanFivePixelsCountsAsSingle)
{
	HeadlessWindow window;
	RecordingElement* element = window.AddRecording(PRect(0, 0, 200, 200), "e", UI_FLAG_MOUSE_DOWN);
	window.Press(50, 50, 1, 1);
	window.Release(50, 50);
	// This press is 5 pixels from the one before and keeps its click count of 2. The next is 6
	// pixels from this one, so the count of 2 that comes with the event is turned into 1.
	window.Press(55, 50, 1, 2);
	window.Release(55, 50);
	window.Press(61, 50, 1, 2);
	window.Release(61, 50);
	EXPECT_EQ(element->TakeLog(),
		Log({"down 50,50 b1 c1 m0", "up 50,50", "down 55,50 b1 c2 m0", "up 55,50",
			"down 61,50 b1 c1 m0", "up 61,50"}));
}

TEST(UIWindowMouse, AltIsAddedAndObserversHearPressesFirst)
{
	HeadlessWindow window;
	RecordingElement* element = window.AddRecording(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
	RecordingElement* observer = window.AddRecording(PRect(100, 100, 120, 120), "o", 0);
	window->AddObserver(observer, true, true);
	// Alt is set as the current key state while the event itself carries Shift alone. The element
	// hears both: Shift 1 + Alt 4 gives m5.
	window.Native()->SetModifierKeys(kPlatModAlt | kPlatModLeftAlt);
	PlatEvent event;
	event.type = kPlatEventMouseDown;
	event.x = 10;
	event.y = 10;
	event.buttons = 1;
	event.clicks = 1;
	event.modifiers = kPlatModShift;
	window.Native()->Inject(event);
	window.Native()->WaitUntilIdle();
	window.Move(12, 12);
	// Both points lie outside the observer's frame, so these entries come from its registration
	// and not from the hit test.
	EXPECT_EQ(observer->TakeLog(), Log({"downelsewhere 10,10", "movedelsewhere 12,12"}));
	EXPECT_EQ(element->TakeLog(), Log({"down 10,10 b1 c1 m5"}));

	window->RemoveObserver(observer);
	window.Move(13, 13);
	EXPECT_EQ(observer->TakeLog(), Log{});
}

TEST(UIWindowMouse, DeletedObserverIsUnregistered)
{
	HeadlessWindow window;
	RecordingElement* observer = window.AddRecording(PRect(0, 0, 10, 10), "o", 0);
	window->AddObserver(observer, true, true);
	// Registered a second time with other flags, so leaving the window has to clear whatever both
	// calls entered.
	window->AddObserver(observer, true, false);
	// The tree changes under the hierarchy lock. RemoveChild returns 0 on success and hands the
	// element back to the caller, who has to delete it.
	ASSERT_TRUE(window->LockHierarchy());
	ASSERT_EQ(window->RootElement()->RemoveChild(observer), 0);
	window->UnlockHierarchy();
	delete observer;
	// A deleted observer still in the lists would be called here.
	window.Press(5, 5);
	window.Move(6, 6);
	window.Release(6, 6);
}

TEST(UIWindowMouse, ReleaseOutsideTheClientAreaEndsThePressOnce)
{
	HeadlessWindow window;
	RecordingElement* element = window.AddRecording(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
	window.Press(10, 10);
	window.Move(30, 30, 1);
	// Leaving the client area with the button held ends the press, so the element hears its
	// release at -20,30. The real release at -25,30 then finds no press and adds no second entry.
	window.Move(-20, 30, 1);
	window.Release(-25, 30);
	EXPECT_EQ(element->TakeLog(), Log({"down 10,10 b1 c1 m0", "up -20,30"}));
}

TEST(UIWindowMouse, ElementRemovingItselfOnPressGetsNoRelease)
{
	HeadlessWindow window;
	struct SelfRemover : RecordingElement {
		using RecordingElement::RecordingElement;
		void MouseDown(const UIMouseEvent& event) override
		{
			// Logs before the removal. RemoveChild detaches the element without deleting it, so
			// the object stays valid until MouseDown returns and the test deletes it at the end.
			RecordingElement::MouseDown(event);
			(void)Parent()->RemoveChild(this);
		}
	};
	auto* element = new SelfRemover(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
	window->RootElement()->AddChild(element);
	window.Press(10, 10);
	window.Release(10, 10);
	// The removal itself is recorded as a notice, and no "up" follows because the window has
	// dropped the element as its pressed one.
	EXPECT_EQ(element->TakeLog(), Log({"down 10,10 b1 c1 m0", "notice Remo"}));
	EXPECT_EQ(window->PressedElement(), nullptr);
	delete element;
}

// A release whose message makes the looper close the released element (a button that closes
// its panel): the element lives until its MouseUp is over, whether the press ends inside the
// window or by leaving it.
TEST(UIWindowMouse, ReleaseThatClosesItsElementEndsBeforeTheElementGoes)
{
	constexpr uint32 kClose = FourCC('c', 'l', 's', 'e');
	struct Closing {
		std::atomic<UIElement*> element{nullptr};
		std::atomic<bool> arrived{false};
		std::atomic<bool> deleted{false};
		std::atomic<bool> heldHierarchy{false};

		static bool Handler(void* cookie, PMessage*)
		{
			auto* closing = static_cast<Closing*>(cookie);
			// Set before the hierarchy lock is asked for. MouseUp waits for this flag while it
			// holds that lock, so setting it later would leave it waiting for a handler that waits
			// for it.
			closing->arrived.store(true);
			UIElement* element = closing->element.exchange(nullptr);
			// This lock is what keeps the element alive: the handler blocks here until the
			// release, which runs with the hierarchy locked, is over.
			UIHierarchyLocker locker(element->Window());
			(void)element->Parent()->RemoveChild(element);
			delete element;
			closing->deleted.store(true);
			return true;
		}
	};
	struct Closer : RecordingElement {
		Closer(PRect frame, Closing* closing) :
			RecordingElement(frame, "closer", UI_FLAG_MOUSE_DOWN),
			fClosing(closing)
		{
		}
		void MouseUp(const UIMouseEvent& event) override
		{
			// Notes whether the window calls MouseUp with the hierarchy locked, the condition that
			// holds back the deletion in the handler.
			fClosing->heldHierarchy.store(Window()->IsHierarchyLockedByCurrentThread());
			(void)Window()->PostWhat(kClose);
			// Gives the looper its chance to delete the element before the release is over.
			(void)WaitUntil([&] { return fClosing->arrived.load(); });
			(void)SnoozeMicroseconds(20000);
			// Comes after the pause on purpose: it still uses the element's members, which would
			// be gone if the looper had not been held back.
			RecordingElement::MouseUp(event);
		}
		Closing* fClosing;
	};
	struct Case {
		const char* name;
		bool leaveWindow;
	};
	for (const Case& c : {Case{"release inside", false}, Case{"move out of the window", true}}) {
		HeadlessWindow window;
		Closing closing;
		(void)window->AddHandler(kClose, Closing::Handler, &closing);
		auto* element = new Closer(PRect(0, 0, 50, 50), &closing);
		closing.element.store(element);
		window->RootElement()->AddChild(element);
		window.Press(10, 10);
		// Both branches end the press: the move leaves the client area with the button down, the
		// other is a plain release.
		if (c.leaveWindow)
			window.Move(-20, 10, 1);
		else
			window.Release(10, 10);
		window.Idle();
		EXPECT_TRUE(closing.deleted.load()) << c.name;
		EXPECT_TRUE(closing.heldHierarchy.load()) << c.name;
		EXPECT_EQ(window->PressedElement(), nullptr) << c.name;
	}
}

TEST(UIWindowMouse, PressThreadElementsRunOnTheirOwnThreadWithTheirOwnPress)
{
	HeadlessWindow window;
	struct Tracker : RecordingElement {
		using RecordingElement::RecordingElement;
		void MouseDown(const UIMouseEvent& event) override
		{
			RecordingElement::MouseDown(event);
			started++;
			// Follows the press until the button is up, as tracking elements do.
			UIMouseButton buttons = UIMouseButton::kPrimary;
			// Polls the button through the window, so the loop ends on the pointer's state and
			// needs no release event.
			while (UIHolds(buttons, UIMouseButton::kPrimary)) {
				(void)SnoozeMicroseconds(1000);
				(void)Window()->GetMouse(nullptr, &buttons);
			}
			Log("tracked " + CurrentThreadName());
		}
		std::atomic<int32> started{0};
	};
	// UI_FLAG_PRESS_THREAD is enough to receive presses; UI_FLAG_MOUSE_DOWN is not set.
	auto* element = new Tracker(PRect(0, 0, 100, 100), "e", UI_FLAG_PRESS_THREAD);
	window->RootElement()->AddChild(element);

	// Two presses whose threads overlap (the second waits for the looper lock that the first
	// holds while it tracks): each delivers its own point.
	window.Press(10, 20, 1);
	window.Press(70, 80, 1);
	ASSERT_TRUE(WaitUntil([&] { return element->started.load() >= 1; }));
	// Both presses count as pending work, the one that tracks and the one that still waits for the
	// looper lock. That is why the wait above asks for one started press and not two.
	EXPECT_EQ(window->CountPendingWork(), 2);
	// Lets the button go in the pointer's state without a release event. The first thread stops
	// tracking, then the second gets the lock, logs its own point and finds the button up.
	window.Native()->SetPointer(70, 80, 0);
	ASSERT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; }));
	window.Release(70, 80);
	Log log = element->TakeLog();
	// Sorted because the order in which the two threads run is not fixed.
	std::sort(log.begin(), log.end());
	EXPECT_EQ(log,
		Log({"down 10,20 b1 c1 m0", "down 70,80 b1 c1 m0", "tracked MouseDown",
			"tracked MouseDown"}));
	EXPECT_TRUE(element->fLooperLocked);
}

TEST(UIWindowMouse, MovesTrackEnteringInsideAndLeaving)
{
	HeadlessWindow window;
	RecordingElement* a = window.AddRecording(PRect(0, 0, 50, 50), "a", UI_FLAG_MOUSE_MOVED);
	RecordingElement* b = window.AddRecording(PRect(60, 0, 110, 50), "b", UI_FLAG_MOUSE_MOVED);
	window.Move(10, 10);
	window.Move(10, 10);
	window.Move(70, 10);
	window.Move(71, 10);
	window.Move(80, 100);
	window.Move(80, 20);
	// The t value tells 2 for entering, 1 for moving inside and 3 for leaving. The second move to
	// 10,10 changes nothing and is not reported; the exit is reported with the new point, outside
	// the frame.
	EXPECT_EQ(a->TakeLog(), Log({"moved 10,10 t2", "moved 70,10 t3"}));
	EXPECT_EQ(b->TakeLog(),
		Log({"moved 70,10 t2", "moved 71,10 t1", "moved 80,100 t3", "moved 80,20 t2"}));

	// A disabled element still becomes the hovered one but hears only its exit.
	window.Locked([&] { a->SetEnabled(false); });
	window.Move(10, 10);
	window.Move(11, 10);
	window.Move(70, 10);
	EXPECT_EQ(a->TakeLog(), Log({"moved 70,10 t3"}));
}

TEST(UIWindowMouse, WheelGoesToTheEnabledElementUnderThePointInClientCoordinates)
{
	// The window is away from the screen's origin so that screen and client coordinates differ.
	HeadlessWindow window(PRect(100, 100, 420, 340));
	RecordingElement* element = window.AddRecording(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
	PRect screen = window->ScreenClientRect();
	struct Case {
		int32 delta;
		// A delta of 120 is heard as 5.00 and one of 60 as 2.50, so part of a notch scrolls in
		// proportion and the sign is kept.
		const char* expected;
	} cases[] = {{120, "wheel 10,20 5.00 m0"}, {-120, "wheel 10,20 -5.00 m0"},
		{60, "wheel 10,20 2.50 m0"}};
	for (const Case& c : cases) {
		PlatEvent event;
		event.type = kPlatEventWheel;
		// Wheel events are injected in screen coordinates; the element has to hear 10,20, with the
		// corner of the client area taken off.
		event.x = (int32)screen.left + 10;
		event.y = (int32)screen.top + 20;
		event.delta = c.delta;
		window.Native()->Inject(event);
		window.Native()->WaitUntilIdle();
		EXPECT_EQ(element->TakeLog(), Log({c.expected}));
	}
	window.Locked([&] { element->SetEnabled(false); });
	PlatEvent event;
	event.type = kPlatEventWheel;
	event.x = (int32)screen.left + 10;
	event.y = (int32)screen.top + 20;
	event.delta = 120;
	window.Native()->Inject(event);
	window.Native()->WaitUntilIdle();
	EXPECT_EQ(element->TakeLog(), Log{});
}

TEST(UIWindowKeys, KeysBecomeMessagesWithTranslatedCodes)
{
	HeadlessWindow window;
	MessageTrap trap;
	trap.Install(window.Get(), {UI_MSG_KEY_DOWN, UI_MSG_KEY_UP, UI_MSG_MODIFIERS_CHANGED});
	// Function keys count up from 0x1001, so F1 + 4 gives 0x1005; pad digits count up from 96, so
	// pad 3 gives 99. A modifier or lock key sends UI_MSG_MODIFIERS_CHANGED without a key code. A
	// system key implies Alt: the last case holds no modifier and still reports 4.
	struct Case {
		int32 key;
		bool system;
		uint32 modifiers;
		uint32 what;
		int32 code;  // -1: no "key" field
		int32 expectedModifiers;
	} cases[] = {
		{kPlatKeyReturn, false, 0, UI_MSG_KEY_DOWN, 10, 0},
		{kPlatKeyHome, false, 0, UI_MSG_KEY_DOWN, 1, 0},
		{kPlatKeyEnd, false, 0, UI_MSG_KEY_DOWN, 4, 0},
		{kPlatKeyDelete, false, 0, UI_MSG_KEY_DOWN, 127, 0},
		{kPlatKeyF1 + 4, false, 0, UI_MSG_KEY_DOWN, 0x1005, 0},
		{kPlatKeyLeft, false, 0, UI_MSG_KEY_DOWN, 28, 0},
		{kPlatKeyDown, false, 0, UI_MSG_KEY_DOWN, 31, 0},
		{kPlatKeyPad0 + 3, false, 0, UI_MSG_KEY_DOWN, 99, 0},
		{'A', false, kPlatModShift | kPlatModLeftShift, UI_MSG_KEY_DOWN, 65, 129},
		{kPlatKeyShift, false, kPlatModShift | kPlatModLeftShift, UI_MSG_MODIFIERS_CHANGED, -1,
			129},
		{kPlatKeyScrollLock, false, 0, UI_MSG_MODIFIERS_CHANGED, -1, 0},
		{kPlatKeyAlt, true, kPlatModAlt, UI_MSG_MODIFIERS_CHANGED, -1, 4},
		{kPlatKeyF1 + 3, true, 0, UI_MSG_KEY_DOWN, 0x1004, 4},
	};
	for (const Case& c : cases) {
		// The events in this table carry no modifiers of their own, so the expected ones come from
		// this key state. The late key further down is the reverse: state cleared, modifiers in
		// the event.
		window.Native()->SetModifierKeys(c.modifiers);
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = c.key;
		event.system = c.system;
		window.Native()->Inject(event);
		window.Idle();
		std::vector<PMessage> messages = trap.Take();
		ASSERT_EQ(messages.size(), 1u) << c.key;
		EXPECT_EQ(messages[0].what, c.what) << c.key;
		// Stays at -1 if the message has no "key" field, which is what the table expects for
		// modifier keys.
		int32 key = -1;
		(void)messages[0].FindInt32("key", &key);
		EXPECT_EQ(key, c.code) << c.key;
		EXPECT_EQ(messages[0].GetInt32("modifiers"), c.expectedModifiers) << c.key;
	}
	// A key that came with Shift and Control held, handled after they were let go, keeps them.
	window.Native()->SetModifierKeys(0);
	PlatEvent late;
	late.type = kPlatEventKeyDown;
	late.key = ' ';
	late.modifiers = kPlatModShift | kPlatModControl;
	window.Native()->Inject(late);
	window.Idle();
	std::vector<PMessage> held = trap.Take();
	ASSERT_EQ(held.size(), 1u);
	EXPECT_EQ(held[0].GetInt32("modifiers"), (int32)(kPlatModShift | kPlatModControl));
	PlatEvent up;
	up.type = kPlatEventKeyUp;
	up.key = 'Q';
	window.Native()->Inject(up);
	window.Idle();
	std::vector<PMessage> messages = trap.Take();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, UI_MSG_KEY_UP);
	EXPECT_EQ(messages[0].GetInt32("key"), 'Q');
}

TEST(UIWindowKeys, DroppedFilesActivationAndWindowStatesArePosted)
{
	HeadlessWindow window;
	MessageTrap trap;
	trap.Install(window.Get(),
		{UI_MSG_FILES_DROPPED, UI_MSG_ACTIVATED, UI_MSG_MINIMIZE, UI_MSG_ZOOM});
	PlatEvent drop;
	drop.type = kPlatEventDrop;
	drop.x = 12;
	drop.y = 34;
	// The dropped paths come as one text with a line break between them, and each becomes a "file"
	// entry of the message. The space in the first name must not split it.
	snprintf(drop.text, sizeof(drop.text), "/home/composer/a b.mid\n/home/composer/c.wav");
	window.Native()->Inject(drop);
	PlatEvent active;
	active.type = kPlatEventActivated;
	active.active = 1;
	window.Native()->Inject(active);
	for (int32 type : {(int32)kPlatEventMinimized, (int32)kPlatEventZoomed}) {
		PlatEvent state;
		state.type = type;
		state.active = 1;
		window.Native()->Inject(state);
	}
	window.Idle();
	// Messages are checked by index, in the order the events were injected: drop, activation,
	// minimise, zoom.
	std::vector<PMessage> messages = trap.Take();
	ASSERT_EQ(messages.size(), 4u);
	EXPECT_EQ(messages[2].what, UI_MSG_MINIMIZE);
	EXPECT_EQ(messages[3].what, UI_MSG_ZOOM);
	EXPECT_EQ(messages[0].GetPoint("drop_point"), PPoint(12, 34));
	EXPECT_STREQ(messages[0].GetString("file", 0), "/home/composer/a b.mid");
	EXPECT_STREQ(messages[0].GetString("file", 1), "/home/composer/c.wav");
	// Starts as false, so that true below has to come from the message.
	bool isActive = false;
	EXPECT_EQ(messages[1].FindBool("active", &isActive), P_OK);
	EXPECT_TRUE(isActive);
}

namespace {

constexpr uint32 kGrey = 0xFF808080;
constexpr uint32 kRing = 0xFF4DA3FF;

// A control that takes the focus, pressed at its centre.
class Control : public RecordingElement {
public:
	Control(PRect frame, const char* name) :
		RecordingElement(frame, name, UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN, kGrey)
	{
	}
	bool TakesKeyFocus(PPoint* pressAt) const override
	{
		// The caller may pass null to ask just whether the control takes the focus. The point,
		// when asked for, is where Space presses.
		if (pressAt != nullptr)
			*pressAt =
				PPoint((Frame().left + Frame().right) / 2, (Frame().top + Frame().bottom) / 2);
		return true;
	}
};

void TypeKey(HeadlessWindow& window, int32 key, uint32 modifiers = 0)
{
	// Typing sends the press and the release, so a key that reaches the window leaves two messages
	// in a trap that listens to both. That is the count of 2 in the test below.
	for (int32 type : {kPlatEventKeyDown, kPlatEventKeyUp}) {
		PlatEvent event;
		event.type = type;
		event.key = key;
		event.modifiers = modifiers;
		window.Native()->Inject(event);
	}
	window.Idle();
}

UIElement* Focus(HeadlessWindow& window)
{
	// The focus belongs to the element tree, so it is read under the hierarchy lock.
	UIHierarchyLocker locker(window.Get());
	return window->KeyFocus();
}

}  // namespace

TEST(UIWindowKeyFocus, TabStepsThroughThePanelsShownControlsAndSpacePressesTheOne)
{
	HeadlessWindow window;
	window.Idle();
	MessageTrap trap;
	trap.Install(window.Get(), {UI_MSG_KEY_DOWN, UI_MSG_KEY_UP});
	// With no panel Tab goes to the window's handlers, its press and its release.
	TypeKey(window, kPlatKeyTab);
	EXPECT_EQ(trap.Take().size(), 2u);

	auto* panel = new RecordingElement(PRect(0, 0, 200, 100), "panel", UI_FLAG_DRAWS, kGrey);
	auto* first = new Control(PRect(10, 10, 50, 30), "first");
	auto* hidden = new Control(PRect(60, 10, 100, 30), "hidden");
	// It takes the mouse but does not override TakesKeyFocus, so Tab passes over it as it does
	// over the hidden control. The stops left are first and last.
	auto* plain = new RecordingElement(PRect(110, 10, 150, 30), "plain", UI_FLAG_MOUSE_DOWN);
	auto* last = new Control(PRect(10, 50, 50, 70), "last");
	panel->AddChildren(first, hidden, plain, last);
	hidden->Hide();
	UILayer* layer = window->AddLayer(panel, PPoint(100, 100), 1, 0, false, 0, false, false, false,
		false, false);
	ASSERT_NE(layer, nullptr);
	window.Idle();
	// Showing a panel does not give any of its controls the focus; the first Tab does.
	EXPECT_EQ(Focus(window), nullptr);

	TypeKey(window, kPlatKeyTab);
	EXPECT_EQ(Focus(window), first);
	EXPECT_TRUE(trap.Take().empty()) << "Tab for the panel also reached the window";
	// The ring lies just outside the control's frame (110, 110, 150, 130).
	EXPECT_EQ(window.Native()->ScreenPixel(106, 120), kRing);
	// The two ring points lie 4 pixels left of the frame and 3 above it, while the point inside
	// keeps the control's own colour.
	EXPECT_EQ(window.Native()->ScreenPixel(120, 107), kRing);
	EXPECT_EQ(window.Native()->ScreenPixel(120, 120), kGrey);
	TypeKey(window, kPlatKeyTab);
	EXPECT_EQ(Focus(window), last);
	EXPECT_EQ(window.Native()->ScreenPixel(106, 120), kGrey) << "the old ring stays";
	// Tab wraps from the last control to the first, and Shift+Tab goes back over the same edge.
	TypeKey(window, kPlatKeyTab);
	EXPECT_EQ(Focus(window), first);
	TypeKey(window, kPlatKeyTab, kPlatModShift);
	EXPECT_EQ(Focus(window), last);

	// Space presses it as a click at its centre would; the focus stays.
	(void)last->TakeLog();
	TypeKey(window, kPlatKeySpace);
	const std::vector<std::string> log = last->TakeLog();
	// The layer stands at 100,100, so the frame (10, 50, 50, 70) has its centre at 130,160. The
	// entries are searched for and not compared as a whole, since the log may hold others too.
	EXPECT_NE(std::find(log.begin(), log.end(), "down 130,160 b1 c1 m0"), log.end());
	EXPECT_NE(std::find(log.begin(), log.end(), "up 130,160"), log.end());
	EXPECT_EQ(Focus(window), last);
	EXPECT_TRUE(trap.Take().empty()) << "Space for the control also reached the window";

	// On a page the panel does not show on, Space goes to the window; back on its page the
	// control has the focus still.
	{
		UIHierarchyLocker locker(window.Get());
		// A layer shows if its mask shares a bit with the window's: 2 and 1 share none, so the
		// panel goes; 2 and the later 3 do, so it returns.
		layer->pageMask = 2;
	}
	window->SetPageMask(1);
	window.Idle();
	TypeKey(window, kPlatKeySpace);
	// Its press and its release.
	EXPECT_EQ(trap.Take().size(), 2u) << "Space pressed a control of a page not shown";
	const std::vector<std::string> hiddenLog = last->TakeLog();
	// Entries that start with "down" are looked for, because a change of page may leave other
	// entries in the log.
	EXPECT_TRUE(std::none_of(hiddenLog.begin(), hiddenLog.end(),
		[](const std::string& entry) { return entry.rfind("down", 0) == 0; }));
	window->SetPageMask(3);
	window.Idle();
	EXPECT_EQ(Focus(window), last);

	// The mouse takes it away; Space then goes to the window again.
	window.Press(300, 300);
	window.Release(300, 300);
	window.Idle();
	// The press at 300,300 lies below the panel, which ends at y = 200, so a click on no control
	// at all is enough to drop the focus.
	EXPECT_EQ(Focus(window), nullptr);
	TypeKey(window, kPlatKeySpace);
	EXPECT_EQ(trap.Take().size(), 2u);

	// A control that leaves the panel, and the panel that leaves the window, take it with them.
	TypeKey(window, kPlatKeyTab);
	ASSERT_EQ(Focus(window), first);
	{
		UIHierarchyLocker locker(window.Get());
		ASSERT_EQ(panel->RemoveChild(first), 0);
	}
	// Deleted before the focus is asked for: if the removal had not cleared it, the window would
	// still point at a freed control.
	delete first;
	EXPECT_EQ(Focus(window), nullptr);
	TypeKey(window, kPlatKeyTab);
	// With first gone and the hidden and plain ones passed over, last is the one stop left.
	ASSERT_EQ(Focus(window), last);
	window->RemoveLayer(layer, true);
	EXPECT_EQ(Focus(window), nullptr);
	TypeKey(window, kPlatKeySpace);
	// No focus is left behind by the removed panel, so press and release of Space both reach the
	// window's handlers.
	EXPECT_EQ(trap.Take().size(), 2u);
}
