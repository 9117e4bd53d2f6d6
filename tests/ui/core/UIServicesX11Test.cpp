// The toolkit's services on a real X server (MELVANTA_TEST_DISPLAY, an Xvfb that the test script
// starts), driven by real input through XTest: an alert answered by a click on its second
// button, text typed into an edit box arriving as UTF-8, and text copied in one edit box pasted
// into another through the X11 clipboard, a file dropped by another program arriving as
// '_DRP' with its path, and a file dragged out of a window arriving at another program.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/PSystem.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "platform/XdndTestSource.h"
#include "platform/XdndTestTarget.h"
#include "support/Wait.h"
#include "support/X11Idle.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIClipboard.h"
#include "ui/core/UIDragCursor.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIX11Clipboard.h"

#include "UITestSupport.h"

namespace {

const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

// The test's own connection, as the user's keyboard and mouse.
class User {
public:
	User()
	{
		PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
		int32_t w, h;
		PlatScreenSize(&w, &h);
		fDisplay = XOpenDisplay(TestDisplay());
	}
	~User()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	}
	bool IsValid() const { return fDisplay != nullptr; }

	// Waits until the server shows the window and it has painted; each action then waits until
	// the window has taken it in.
	testing::AssertionResult WaitShown(UIWindow* window)
	{
		fWindow = window;
		void* connection = nullptr;
		if (!PlatX11WindowHandles(window->NativeWindow(), &connection, &fWindowId))
			return testing::AssertionFailure() << "the window is not on the X server";
		testing::AssertionResult mapped = WaitUntil([&] {
			XWindowAttributes attributes;
			return XGetWindowAttributes(fDisplay, (Window)fWindowId, &attributes)
				&& attributes.map_state == IsViewable;
		});
		if (!mapped)
			return mapped << ": the window was not mapped";
		return WaitForX11WindowIdle(fDisplay, (Window)fWindowId);
	}
	void Settle()
	{
		XSync(fDisplay, False);
		if (fWindowId != 0) {
			EXPECT_TRUE(WaitForX11WindowIdle(fDisplay, (Window)fWindowId, kWaitDeadlineMs, true));
		}
	}

	void Click(int32 screenX, int32 screenY)
	{
		XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), screenX, screenY, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
		Settle();
	}
	void Press(int32 screenX, int32 screenY)
	{
		XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), screenX, screenY, CurrentTime);
		XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
		Settle();
	}
	// Moves the pointer there in steps, as a hand would.
	void MoveTo(int32 fromX, int32 fromY, int32 toX, int32 toY)
	{
		for (int32 i = 1; i <= 10; i++) {
			XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), fromX + (toX - fromX) * i / 10,
				fromY + (toY - fromY) * i / 10, CurrentTime);
			Settle();
		}
	}
	void Release()
	{
		XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
		Settle();
	}
	// Types one key of that keysym, giving it a spare key code when the keyboard has none.
	void Type(KeySym keysym, KeySym modifier = NoSymbol)
	{
		KeyCode code = XKeysymToKeycode(fDisplay, keysym);
		if (code == 0) {
			int minimum = 0, maximum = 0;
			XDisplayKeycodes(fDisplay, &minimum, &maximum);
			code = (KeyCode)(maximum - 1);
			KeySym both[2] = {keysym, keysym};
			XChangeKeyboardMapping(fDisplay, code, 2, both, 1);
			// The window reads the new mapping before the key.
			Settle();
		}
		const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(fDisplay, modifier) : 0;
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
		XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
		if (held != 0)
			XTestFakeKeyEvent(fDisplay, held, False, CurrentTime);
		Settle();
	}

private:
	Display* fDisplay = nullptr;
	UIWindow* fWindow = nullptr;
	unsigned long fWindowId = 0;
};

// A field that opens its edit box over its own frame when pressed.
class Field : public UIElement {
public:
	explicit Field(PRect frame) :
		UIElement(frame, "field",
			UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD | UI_FLAG_PREFER_FRAME, 1,
			4096, 1, 4096, 0, 0)
	{
	}
	void MouseDown(const UIMouseEvent&) override
	{
		EditBoxRequest* request = new EditBoxRequest(Frame(), fBuffer, sizeof(fBuffer),
			kEditBoxFieldFlags, nullptr, nullptr, nullptr);
		request->SetHost(EditBoxHostOf(Window()));
		fOpen = true;
		Window()->Unlock();
		fOutcome = OpenEditBox(request);
		fOpen = false;
		fDone++;
	}

	char fBuffer[128] = "";
	std::atomic<int32> fOutcome{-2};
	std::atomic<bool> fOpen{false};
	std::atomic<int32> fDone{0};
};

// An element that drags a file out when pressed, with a picture for its cursor.
class FileSource : public UIElement {
public:
	explicit FileSource(PRect frame) :
		UIElement(frame, "files", UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD | UI_FLAG_PREFER_FRAME,
			1, 4096, 1, 4096, 0, 0)
	{
	}
	void MouseDown(const UIMouseEvent&) override
	{
		Window()->Unlock();
		fStarted = true;
		PMessage files(kDropFilesWhat);
		files.AddString("file", "\\music\\caf\xC3\xA9 take.mid");
		std::vector<uint32> pixels(32 * 24, 0xFF3366CC);
		PBitmap picture(PRect(0, 0, 32, 24), 4, pixels.data());
		StartDrag(Window(), &files, &picture, PPoint(4, 4));
		fDone = true;
	}

	std::atomic<bool> fStarted{false};
	std::atomic<bool> fDone{false};
};

std::atomic<UIWindow*> sAlertWindow{nullptr};

// Every test drives the X server as its user, one test at a time, with the toolkit's services
// installed.
class UIServicesX11 : public testing::Test {
protected:
	void SetUp() override
	{
		if (TestDisplay() == nullptr)
			GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
		fTurn = std::make_unique<X11InputLock>(TestDisplay());
		ASSERT_TRUE(fTurn->IsHeld());
		InstallToolkitServices();
		fUser = std::make_unique<User>();
		ASSERT_TRUE(fUser->IsValid());
	}

	// Released in the opposite order: the user's connection before the turn.
	std::unique_ptr<X11InputLock> fTurn;
	std::unique_ptr<User> fUser;
};

}  // namespace

TEST_F(UIServicesX11, AnAlertAnswersOneToARealClickOnItsSecondButton)
{
	User& user = *fUser;
	sAlertWindow = nullptr;
	SetAlertShownHook([](UIWindow* window) { sAlertWindow = window; });
	std::atomic<int32> answer{-2};
	std::thread asking([&] {
		answer =
			(new UIAlert("Question", "Keep the take?", 0, "Keep", "Drop", "Later"))->Go(nullptr);
	});
	ASSERT_TRUE(WaitUntil([] { return sAlertWindow.load() != nullptr; }));
	UIWindow* window = sAlertWindow;
	PRect button;
	{
		// The alert's window thread lays the tree out meanwhile.
		UIHierarchyLocker locker(window);
		UIElement* root = window->RootElement();
		UIElement* row = root->ChildAt(root->CountChildren() - 2)->ChildAt(3);
		ASSERT_EQ(row->CountChildren(), 3);
		button = row->ChildAt(1)->Frame();
	}
	// The window opens centred; wait until the server has placed it.
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	ASSERT_TRUE(user.WaitShown(window));
	const PRect screen = window->ScreenClientRect();
	user.Click((int32)(screen.left + (button.left + button.right) / 2),
		(int32)(screen.top + (button.top + button.bottom) / 2));
	ASSERT_TRUE(WaitUntil([&] { return answer.load() != -2; }));
	asking.join();
	SetAlertShownHook(nullptr);
	EXPECT_EQ(answer, 1);
}

TEST_F(UIServicesX11, TypedTextArrivesAsUtf8AndCopiedTextPastesIntoAnotherBox)
{
	User& user = *fUser;
	UIX11Clipboard clipboard(TestDisplay());
	ASSERT_EQ(clipboard.InitCheck(), P_OK);
	SetClipboardBackend(&clipboard);

	UIWindow* window = new UIWindow(PRect(300, 200, 700, 400), "edit", "Edit boxes", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	Field* first = new Field(PRect(20, 20, 300, 44));
	Field* second = new Field(PRect(20, 80, 300, 104));
	window->RootElement()->AddChildren(first, second);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	ASSERT_TRUE(user.WaitShown(window));
	const PRect screen = window->ScreenClientRect();

	user.Click((int32)screen.left + 40, (int32)screen.top + 30);
	ASSERT_TRUE(WaitUntil([&] { return first->fOpen.load(); }));
	window->Activate();
	ASSERT_TRUE(WaitUntil([&] { return window->IsActive(); }));
	user.Settle();
	user.Type(XK_n);
	user.Type(XK_eacute);
	user.Type(XK_w);
	user.Type(XK_a, XK_Control_L);  // select all
	user.Type(XK_c, XK_Control_L);  // copy
	user.Type(XK_Return);
	ASSERT_TRUE(WaitUntil([&] { return first->fDone.load() == 1; }));
	EXPECT_EQ(first->fOutcome, 0);
	EXPECT_STREQ(first->fBuffer, "n\xC3\xA9w");

	user.Click((int32)screen.left + 40, (int32)screen.top + 90);
	ASSERT_TRUE(WaitUntil([&] { return second->fOpen.load(); }));
	user.Settle();
	user.Type(XK_v, XK_Control_L);  // paste
	user.Type(XK_Return);
	ASSERT_TRUE(WaitUntil([&] { return second->fDone.load() == 1; }));
	EXPECT_STREQ(second->fBuffer, "n\xC3\xA9w");

	window->Quit();
	SetClipboardBackend(nullptr);
}

TEST_F(UIServicesX11, AFileDroppedFromAnotherProgramArrivesAsDropFiles)
{
	UIWindow* window = new UIWindow(PRect(300, 200, 700, 400), "drop", "Drop here", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	struct Drops {
		std::mutex lock;
		std::string file;
		PPoint point;
		std::atomic<bool> seen{false};
	} drops;
	ASSERT_EQ(window->AddHandler(
				  UI_MSG_FILES_DROPPED,
				  [](void* cookie, PMessage* message) {
					  Drops* d = static_cast<Drops*>(cookie);
					  std::lock_guard<std::mutex> hold(d->lock);
					  const char* file = message->GetString("file", 0);
					  d->file = file != nullptr ? file : "";
					  (void)message->FindPoint("drop_point", &d->point);
					  d->seen = true;
					  return true;
				  },
				  &drops),
		P_OK);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	void* display = nullptr;
	unsigned long id = 0;
	ASSERT_TRUE(PlatX11WindowHandles(window->NativeWindow(), &display, &id));

	XdndTestSource source(TestDisplay());
	ASSERT_TRUE(source.IsValid());
	bool accepted = false;
	ASSERT_TRUE(source.DragAndDrop((Window)id, 40, 50,
		"file:///home/composer/caf%C3%A9%20take.mid\r\n", &accepted));
	EXPECT_TRUE(accepted);
	ASSERT_TRUE(WaitUntil([&] { return drops.seen.load(); }));
	{
		std::lock_guard<std::mutex> hold(drops.lock);
		EXPECT_EQ(drops.file, "/home/composer/caf\xC3\xA9 take.mid");
		EXPECT_EQ(drops.point.x, 40);
		EXPECT_EQ(drops.point.y, 50);
	}
	window->Quit();
}

TEST_F(UIServicesX11, AFileDraggedOutOfAWindowArrivesAtAnotherProgramsXdndTarget)
{
	User& user = *fUser;
	ASSERT_TRUE(UseX11DragOut(TestDisplay()));
	// The drag cursor is a native cursor here.
	std::vector<uint32> pixels(16 * 16, 0xFF000000);
	PBitmap picture(PRect(0, 0, 16, 16), 4, pixels.data());
	std::unique_ptr<PlatCursor> cursor(CreateDragCursor(&picture, 1, 1, true, true));
	ASSERT_NE(cursor, nullptr);
	EXPECT_NE(cursor->NativeHandle(), 0u);

	XdndTestTarget target(TestDisplay(), 760, 200, 200, 200);
	ASSERT_TRUE(target.IsValid());
	UIWindow* window = new UIWindow(PRect(300, 200, 600, 400), "dragout", "Drag out", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	FileSource* source = new FileSource(PRect(20, 20, 120, 120));
	window->RootElement()->AddChild(source);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	ASSERT_TRUE(user.WaitShown(window));
	const PRect screen = window->ScreenClientRect();
	const int32 fromX = (int32)screen.left + 60;
	const int32 fromY = (int32)screen.top + 60;
	user.Press(fromX, fromY);
	ASSERT_TRUE(WaitUntil([&] { return source->fStarted.load(); }));
	user.MoveTo(fromX, fromY, 860, 300);
	EXPECT_TRUE(WaitUntil([&] { return target.Positions() > 0; }));
	user.Release();
	std::string uriList;
	ASSERT_TRUE(target.WaitForDrop(&uriList));
	EXPECT_EQ(uriList, "file:///music/caf%C3%A9%20take.mid\r\n");
	ASSERT_TRUE(WaitUntil([&] { return source->fDone.load(); }));
	EXPECT_EQ(DraggedOutFilePath(window), "\\music\\caf\xC3\xA9 take.mid");
	window->Quit();
	SetDragOutBackend(nullptr);
}
