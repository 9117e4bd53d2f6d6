// Smoke tests against a real X server (MELVANTA_TEST_DISPLAY, an Xvfb that the test script
// starts): placement, painting compared with a screen capture, real input through XTest,
// resizing, closing, and many windows from several threads.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/PSystem.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "support/Wait.h"
#include "ui/core/UITheme.h"

#include "UITestSupport.h"

// libXext keeps one extension record per process for MIT-SHM that the leak checker does not
// always see as reachable.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}

namespace {

const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

#define REQUIRE_DISPLAY() \
	if (TestDisplay() == nullptr) \
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";

// The threads of the process. The sanitizer runtimes start one of their own along with the
// first thread the process makes: one made and joined first keeps it out of any difference.
int32 CountThreads()
{
	static const bool sSettled = [] {
		std::thread([] {}).join();
		return true;
	}();
	(void)sSettled;
	int32 count = 0;
	if (DIR* dir = opendir("/proc/self/task")) {
		while (dirent* entry = readdir(dir))
			count += entry->d_name[0] != '.' ? 1 : 0;
		closedir(dir);
	}
	return count;
}

// A connection of the test's own, as another client of the server.
class TestConnection {
public:
	TestConnection()
	{
		PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
		int32_t w, h;
		PlatScreenSize(&w, &h);  // initialises Xlib for threads before the first connection
		fDisplay = XOpenDisplay(TestDisplay());
	}
	~TestConnection()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	}
	Display* Get() const { return fDisplay; }

	// Top-level windows of this process (other test processes share the server).
	int32 CountTopWindows()
	{
		Window root, parent, *children = nullptr;
		unsigned int count = 0;
		XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &parent, &children, &count);
		Atom pidAtom = XInternAtom(fDisplay, "_NET_WM_PID", False);
		int32 own = 0;
		for (unsigned int i = 0; i < count; i++) {
			Atom type;
			int format;
			unsigned long items = 0, after = 0;
			unsigned char* data = nullptr;
			if (XGetWindowProperty(fDisplay, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
					&format, &items, &after, &data)
					== Success
				&& data != nullptr) {
				own += items == 1 && *(long*)data == (long)getpid() ? 1 : 0;
				XFree(data);
			}
		}
		if (children != nullptr)
			XFree(children);
		return own;
	}
	bool Viewable(Window window)
	{
		XWindowAttributes attributes;
		return XGetWindowAttributes(fDisplay, window, &attributes)
			&& attributes.map_state == IsViewable;
	}

private:
	Display* fDisplay = nullptr;
};

Window NativeId(UIWindow* window)
{
	void* display = nullptr;
	unsigned long id = 0;
	(void)PlatX11WindowHandles(window->NativeWindow(), &display, &id);
	return (Window)id;
}

// Number of client pixels whose colour differs between the capture and the back bitmap.
int32 CaptureDifferences(TestConnection& connection, UIWindow* window, int32 width, int32 height)
{
	XImage* capture = XGetImage(connection.Get(), NativeId(window), 0, 0, (unsigned)width,
		(unsigned)height, AllPlanes, ZPixmap);
	if (capture == nullptr)
		return -1;
	int32 differences = 0;
	if (window->LockHierarchy()) {
		PBitmap* back = window->BackView();
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				uint32 expected = back->GetPixel((float)x, (float)y) & 0xFFFFFF;
				differences += (XGetPixel(capture, x, y) & 0xFFFFFF) != expected ? 1 : 0;
			}
		}
		window->UnlockHierarchy();
	}
	XDestroyImage(capture);
	return differences;
}

// The colour the screen shows at a point of the window.
uint32 ScreenPixel(TestConnection& connection, UIWindow* window, int32 x, int32 y)
{
	XImage* capture = XGetImage(connection.Get(), NativeId(window), x, y, 1, 1, AllPlanes, ZPixmap);
	if (capture == nullptr)
		return 0;
	const uint32 pixel = 0xFF000000 | ((uint32)XGetPixel(capture, 0, 0) & 0xFFFFFF);
	XDestroyImage(capture);
	return pixel;
}

// Fills its frame with a colour that the test sets without invalidating.
class Swatch : public UIElement {
public:
	Swatch(PRect frame, uint32 colour) :
		UIElement(frame, "swatch", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0),
		fColour(colour)
	{
	}
	void Draw(PBitmap* target) override { FillRect(target, Frame(), 0, fColour.load()); }
	std::atomic<uint32> fColour;
};

std::atomic<int32> sDeleted(0);

// Paints its frame white but for the top-right pixel, as a ring border leaves its right-hand
// corners to what lies beneath.
class CornerLeftOut : public UIElement {
public:
	explicit CornerLeftOut(PRect frame) :
		UIElement(frame, "root", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0)
	{
	}
	void Draw(PBitmap* target) override
	{
		const PRect f = Frame();
		FillRect(target, PRect(f.left, f.top, f.right - 1, f.bottom), 0, 0xFFFFFFFF);
		FillRect(target, PRect(f.right - 1, f.top + 1, f.right, f.bottom), 0, 0xFFFFFFFF);
	}
};

// Counts the pixels of the window's client area on the screen that are not white.
int32 NotWhite(TestConnection& connection, UIWindow* window, int32 width, int32 height)
{
	XImage* capture = XGetImage(connection.Get(), NativeId(window), 0, 0, (unsigned)width,
		(unsigned)height, AllPlanes, ZPixmap);
	if (capture == nullptr)
		return -1;
	int32 count = 0;
	for (int32 y = 0; y < height; y++)
		for (int32 x = 0; x < width; x++)
			count += (XGetPixel(capture, x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
	XDestroyImage(capture);
	return count;
}

// Follows its press as the editors' drags do: reads the pointer, then waits for input far
// longer than any test waits, until the press is let go. Its readings are counted.
class HeldPress : public UIElement {
public:
	// Longer than WaitUntil's deadline, even under the thread checker.
	static constexpr int32_t kLongWait = 60000000;

	explicit HeldPress(PRect frame) :
		UIElement(frame, "held", UI_FLAG_MOUSE_DOWN | UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096,
			1, 4096, 0, 0)
	{
	}
	void Draw(PBitmap* target) override { FillRect(target, Frame(), 0, 0xFF3060C0); }
	void MouseDown(const UIMouseEvent&) override
	{
		PlatWindow* native = Window()->NativeWindow();
		// Before the loop has read the pointer, and from another thread, nothing is waited.
		waitedBeforeReading = native->WaitForInput(kLongWait);
		std::thread([&] { waitedElsewhere = native->WaitForInput(kLongWait); }).join();
		for (;;) {
			PPoint point;
			UIMouseButton buttons = UIMouseButton::kNone;
			(void)Window()->GetMouse(&point, &buttons);
			lastX = (int32)point.x;
			readings++;
			if (buttons != UIMouseButton::kPrimary)
				break;
			(void)native->WaitForInput(kLongWait);
		}
		ended = true;
	}

	std::atomic<bool> waitedBeforeReading{true}, waitedElsewhere{true}, ended{false};
	std::atomic<int32> readings{0}, lastX{-1};
};

}  // namespace

TEST(UIWindowX11, OpensPaintsTakesRealInputResizesAndCloses)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	const int32 windowsBefore = connection.CountTopWindows();
	ASSERT_EQ(windowsBefore, 0);
	sDeleted = 0;
	UIWindowServices services = {};
	services.windowDeleting = [](UIWindow*) { sDeleted++; };
	UISetWindowServices(services);

	auto* window = new UIWindow(PRect(200, 150, 520, 390), "x11", "Melvanta X11", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	auto* element = new RecordingElement(PRect(20, 20, 80, 60), "button",
		UI_FLAG_MOUSE_DOWN | UI_FLAG_DRAWS, 0xFF3060C0);
	window->RootElement()->AddChild(element);
	struct KeyTrap {
		std::atomic<int32> key{0};
		static bool Handler(void* cookie, PMessage* message)
		{
			static_cast<KeyTrap*>(cookie)->key = message->GetInt32("key");
			return true;
		}
	} keys;
	(void)window->AddHandler(UI_MSG_KEY_DOWN, KeyTrap::Handler, &keys);
	window->Show();
	Window id = NativeId(window);
	ASSERT_TRUE(WaitUntil([&] { return connection.Viewable(id); }));

	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(connection.Get(), id, DefaultRootWindow(connection.Get()), 0, 0, &x, &y,
		&child);
	EXPECT_EQ(x, 200);
	EXPECT_EQ(y, 150);
	EXPECT_EQ(connection.CountTopWindows(), 1);
	EXPECT_TRUE(WaitUntil([&] { return CaptureDifferences(connection, window, 320, 240) == 0; }));

	// A real click at the element.
	XTestFakeMotionEvent(connection.Get(), DefaultScreen(connection.Get()), x + 30, y + 30,
		CurrentTime);
	XTestFakeButtonEvent(connection.Get(), 1, True, CurrentTime);
	XTestFakeButtonEvent(connection.Get(), 1, False, CurrentTime);
	XFlush(connection.Get());
	EXPECT_TRUE(WaitUntil([&] { return element->Count("up 30,30") == 1; }));
	EXPECT_EQ(element->Count("down 30,30 b1 c1"), 1);
	// The wheel away from the user, and a right click (X's button 3).
	XTestFakeButtonEvent(connection.Get(), 4, True, CurrentTime);
	XTestFakeButtonEvent(connection.Get(), 4, False, CurrentTime);
	XTestFakeButtonEvent(connection.Get(), 3, True, CurrentTime);
	XTestFakeButtonEvent(connection.Get(), 3, False, CurrentTime);
	XFlush(connection.Get());
	EXPECT_TRUE(WaitUntil([&] { return element->Count("up 30,30") == 2; }));
	EXPECT_EQ(element->Count("wheel 30,30 5.00"), 1);
	EXPECT_EQ(element->Count("down 30,30 b2"), 1);

	// A real key press reaches the looper as the toolkit's key code.
	window->Activate();
	ASSERT_TRUE(WaitUntil([&] { return window->IsActive(); }));
	XTestFakeKeyEvent(connection.Get(), XKeysymToKeycode(connection.Get(), XK_Return), True,
		CurrentTime);
	XTestFakeKeyEvent(connection.Get(), XKeysymToKeycode(connection.Get(), XK_Return), False,
		CurrentTime);
	XFlush(connection.Get());
	EXPECT_TRUE(WaitUntil([&] { return keys.key.load() == UI_KEY_ENTER; }));

	window->ResizeTo(400, 300);
	EXPECT_TRUE(WaitUntil([&] {
		XWindowAttributes attributes;
		return XGetWindowAttributes(connection.Get(), id, &attributes) && attributes.width == 400
			&& attributes.height == 300;
	}));
	EXPECT_EQ(window->ClientRect(), PRect(0, 0, 400, 300));

	// The window manager's close request.
	XEvent close = {};
	close.xclient.type = ClientMessage;
	close.xclient.window = id;
	close.xclient.message_type = XInternAtom(connection.Get(), "WM_PROTOCOLS", False);
	close.xclient.format = 32;
	close.xclient.data.l[0] = (long)XInternAtom(connection.Get(), "WM_DELETE_WINDOW", False);
	XSendEvent(connection.Get(), id, False, NoEventMask, &close);
	XFlush(connection.Get());
	EXPECT_TRUE(WaitUntil([] { return sDeleted.load() == 1; }));
	EXPECT_TRUE(WaitUntil([&] { return connection.CountTopWindows() == windowsBefore; }));
	UISetWindowServices(UIWindowServices{});
}

// An immediate invalidation draws everything dirty but copies only its own rectangle; the rest
// reaches the screen with the paint message. Until then the screen shows what the last copy
// copied: had the server read the pixels after the copy returned, it would show the later
// drawing, half done where a composite was still under way, in an area that nothing copies again.
TEST(UIWindowX11, TheScreenShowsWhatWasCopiedNotWhatWasDrawnAfter)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	constexpr uint32 kCopied[2] = {0xFF2060C0, 0xFF30A040};
	constexpr uint32 kDrawnAfter = 0xFFC03020;
	// The left swatch lies low: the server reads its rows late in a copy of the whole window.
	auto* waiting = new Swatch(PRect(10, 180, 60, 230), kDrawnAfter);
	auto* immediate = new Swatch(PRect(260, 10, 310, 60), kDrawnAfter);
	auto* window = new UIWindow(PRect(200, 150, 520, 390), "x11copy", "Melvanta X11", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	window->RootElement()->AddChildren(waiting, immediate);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return connection.Viewable(NativeId(window)); }));
	ASSERT_TRUE(WaitUntil([&] { return CaptureDifferences(connection, window, 320, 240) == 0; }));

	// Each round keeps the server busy with the test's own requests, copies the whole window,
	// then composites the left swatch again along with the right one but copies only the right
	// one. The window thread's paint waits for the lock.
	Display* display = connection.Get();
	const Pixmap busy = XCreatePixmap(display, DefaultRootWindow(display), 1024, 1024,
		(unsigned)DefaultDepth(display, DefaultScreen(display)));
	const GC gc = XCreateGC(display, busy, 0, nullptr);
	for (int32 round = 0; round < 10; round++) {
		const uint32 copied = kCopied[round % 2];
		for (int32 i = 0; i < 20; i++)
			XCopyArea(display, busy, busy, gc, 0, 0, 1024, 1023, 0, 1);
		XFlush(display);
		ASSERT_TRUE(window->LockHierarchy());
		waiting->fColour = copied;
		immediate->fColour = copied;
		window->InvalidateRect(window->ClientRect(), UIInvalidate::kNow, nullptr);
		waiting->fColour = kDrawnAfter;
		immediate->fColour = kDrawnAfter;
		window->InvalidateRect(waiting->Frame(), UIInvalidate::kDeferred, nullptr);
		window->InvalidateRect(immediate->Frame(), UIInvalidate::kNow, nullptr);
		const uint32 left = ScreenPixel(connection, window, 30, 200);
		const uint32 right = ScreenPixel(connection, window, 280, 30);
		window->UnlockHierarchy();
		EXPECT_EQ(left, copied) << "round " << round;
		EXPECT_EQ(right, kDrawnAfter) << "round " << round;
		EXPECT_TRUE(
			WaitUntil([&] { return ScreenPixel(connection, window, 30, 200) == kDrawnAfter; }));
	}
	EXPECT_EQ(CaptureDifferences(connection, window, 320, 240), 0);
	XFreeGC(display, gc);
	XFreePixmap(display, busy);
	window->Quit();
}

// A fit to the size the window has already changes nothing on the server, and no size report
// answers it. A resize from outside that follows (the window manager's, the user's) is still
// laid out and drawn whole: the screen shows the root's white to the new edges, as a whole
// redraw at that size paints it.
TEST(UIWindowX11, AnOutsideResizeAfterAFitToTheSameSizeIsLaidOutAndDrawn)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	auto* window = new UIWindow(PRect(200, 150, 520, 390), "x11fit", "Melvanta X11", 1, 0);
	ASSERT_EQ(window->InitCheck(), P_OK);
	constexpr uint32 kPassed = FourCC('f', 'i', 't', 'p');
	struct Passed {
		std::atomic<int32> count{0};
		static bool Handler(void* cookie, PMessage*)
		{
			static_cast<Passed*>(cookie)->count++;
			return true;
		}
	} passed;
	(void)window->AddHandler(kPassed, Passed::Handler, &passed);
	window->Show();
	const Window id = NativeId(window);
	ASSERT_TRUE(WaitUntil([&] { return connection.Viewable(id); }));
	ASSERT_TRUE(WaitUntil([&] { return CaptureDifferences(connection, window, 320, 240) == 0; }));

	window->ResizeClientTo(320, 240);
	// Queued behind the fit on the window thread: once it arrives, the fit's request has gone to
	// the server ahead of the test's own.
	window->NativeWindow()->PostUserEvent((int32)kPassed);
	ASSERT_TRUE(WaitUntil([&] { return passed.count.load() == 1; }));
	XResizeWindow(connection.Get(), id, 400, 300);
	XFlush(connection.Get());
	ASSERT_TRUE(WaitUntil([&] { return window->ClientRect() == PRect(0, 0, 400, 300); }));
	EXPECT_TRUE(WaitUntil([&] {
		UIHierarchyLocker locker(window);
		return window->RootElement()->Frame() == PRect(0, 0, 400, 300);
	}));
	EXPECT_TRUE(WaitUntil([&] { return NotWhite(connection, window, 400, 300) == 0; }))
		<< NotWhite(connection, window, 400, 300) << " pixels not drawn";
	window->Quit();
}

// The area a window grows into was never drawn at the new size: a pixel there that no element
// paints shows the theme's base colour, not what the bitmap held.
TEST(UIWindowX11, APixelNoElementPaintsShowsTheBaseColourWhereTheWindowGrew)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	auto* window = new UIWindow(PRect(200, 150, 520, 390), "x11grow", "Melvanta X11", 1, 0);
	ASSERT_EQ(window->InitCheck(), P_OK);
	window->SetRootElement(new CornerLeftOut(PRect(0, 0, 320, 240)), false, true);
	window->Show();
	const Window id = NativeId(window);
	ASSERT_TRUE(WaitUntil([&] { return connection.Viewable(id); }));
	ASSERT_TRUE(WaitUntil([&] { return CaptureDifferences(connection, window, 320, 240) == 0; }));

	XResizeWindow(connection.Get(), id, 400, 300);
	XFlush(connection.Get());
	ASSERT_TRUE(WaitUntil([&] {
		UIHierarchyLocker locker(window);
		return window->RootElement()->Frame() == PRect(0, 0, 400, 300);
	}));
	const uint32 base = 0xFF000000 | (window->ResolveColor(kColorBase, 0) & 0xFFFFFF);
	EXPECT_TRUE(WaitUntil([&] {
		return ScreenPixel(connection, window, 399, 0) == base
			&& NotWhite(connection, window, 400, 300) == 1;
	})) << std::hex
		<< ScreenPixel(connection, window, 399, 0) << " in the corner";
	window->Quit();
}

TEST(UIWindowX11, TenWindowsFromSeveralThreadsLeaveNothingBehind)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	const int32 windowsBefore = connection.CountTopWindows();
	const int32 threadsBefore = CountThreads();
	std::atomic<int32> shown(0);
	std::vector<std::thread> threads;
	for (int32 t = 0; t < 5; t++) {
		threads.emplace_back([t, &shown] {
			for (int32 i = 0; i < 2; i++) {
				auto* window =
					new UIWindow(PRect(40.0f * t, 40.0f * i, 40.0f * t + 200, 40.0f * i + 150),
						"many", "Many", 1, 0);
				if (window->InitCheck() == P_OK) {
					window->Show();
					window->InvalidateAll();
					window->UpdateNow();
					shown++;
				}
				window->Quit();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(shown.load(), 10);
	EXPECT_EQ(CountThreads(), threadsBefore);
	EXPECT_TRUE(WaitUntil([&] { return connection.CountTopWindows() == windowsBefore; }));
}

TEST(UIWindowX11, RefusedDisplayIsReportedToTheCreator)
{
	REQUIRE_DISPLAY();
	PlatWindowSetBackend(kPlatWindowX11, ":987654");
	auto* window = new UIWindow(PRect(0, 0, 100, 100), "refused", "Refused", 1, 0);
	EXPECT_NE(window->InitCheck(), P_OK);
	window->Quit();
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}

// A loop that follows a held press waits for input between its readings: the pointer's motion
// and the release end each wait at once, and with nothing new from the server it waits on
// rather than reading again and again.
TEST(UIWindowX11, AHeldPressWaitsForTheNextInputAndNoLonger)
{
	REQUIRE_DISPLAY();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	TestConnection connection;
	ASSERT_NE(connection.Get(), nullptr);
	Display* display = connection.Get();
	auto* window = new UIWindow(PRect(200, 150, 520, 390), "x11held", "Melvanta X11", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	auto* held = new HeldPress(PRect(20, 20, 220, 120));
	window->RootElement()->AddChild(held);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return connection.Viewable(NativeId(window)); }));
	ASSERT_TRUE(WaitUntil([&] { return CaptureDifferences(connection, window, 320, 240) == 0; }));

	const int screen = DefaultScreen(display);
	XTestFakeMotionEvent(display, screen, 200 + 40, 150 + 50, CurrentTime);
	XTestFakeButtonEvent(display, 1, True, CurrentTime);
	XFlush(display);
	ASSERT_TRUE(WaitUntil([&] { return held->readings.load() >= 1; }));
	EXPECT_FALSE(held->waitedBeforeReading.load());
	EXPECT_FALSE(held->waitedElsewhere.load());
	// Held still: what the press itself brought along (focus, the window manager's word) may
	// end a few waits, late on a loaded machine, and then the loop waits. A loop that read on
	// without waiting would read thousands of times.
	SnoozeMicroseconds(200000);
	const int32 still = held->readings.load();
	SnoozeMicroseconds(300000);
	EXPECT_LE(held->readings.load() - still, 3);
	EXPECT_LE(still, 8);

	XTestFakeMotionEvent(display, screen, 200 + 150, 150 + 50, CurrentTime);
	XFlush(display);
	EXPECT_TRUE(WaitUntil([&] { return held->lastX.load() == 150; }));
	EXPECT_FALSE(held->ended.load());
	XTestFakeButtonEvent(display, 1, False, CurrentTime);
	XFlush(display);
	EXPECT_TRUE(WaitUntil([&] { return held->ended.load(); }));
	window->Quit();
}
