// The window object on the headless backend: creation and its failure, relayout, geometry and
// screen placement, hit testing through layers, messages, cursors and closing.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include <gtest/gtest.h>

#include "framework/PHandler.h"
#include "framework/PPreferenceFile.h"
#include "framework/PSystem.h"
#include "framework/TempFolder.h"
#include "ui/core/UICursor.h"
#include "ui/core/UILayer.h"

#include "UITestSupport.h"

namespace {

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
	// On Linux this folder has one entry per thread of the process; names that begin with a dot
	// are not threads. If it cannot be opened the count stays at 0.
	if (DIR* dir = opendir("/proc/self/task")) {
		while (dirent* entry = readdir(dir))
			count += entry->d_name[0] != '.' ? 1 : 0;
		closedir(dir);
	}
	return count;
}

UIElement* Box(PRect frame, const char* name, uint32 flags)
{
	return new UIElement(frame, name, flags | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0);
}

}  // namespace

TEST(UIWindowLife, CreationFailureIsReportedWithoutWaiting)
{
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	PlatWindowHeadless::FailNextOpen();
	auto* window = new UIWindow(PRect(0, 0, 100, 100), "refused", "Refused", 1, 0);
	EXPECT_NE(window->InitCheck(), P_OK);
	EXPECT_EQ(window->NativeWindow(), nullptr);
	EXPECT_FALSE(window->LockHierarchy());
	window->Show();
	// A window is let go with Quit, not with delete, and that holds after a failed creation too.
	// Show before it must likewise return with no native window there.
	window->Quit();
}

TEST(UIWindowLife, ShowRunsOnceAndTitlesAreCut)
{
	HeadlessWindow window(PRect(0, 0, 200, 100), 0, "shown", false);
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	EXPECT_EQ(window->Run(), 0);
	window->Hide();
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	std::string longTitle(1500, 't');
	window->SetTitle(longTitle.c_str());
	EXPECT_EQ(strlen(window->Title()), 1023u);
	window->SetTitle("Tempo");
	EXPECT_STREQ(window->Title(), "Tempo");
	EXPECT_EQ(window->SetTag(7)->Tag(), 7u);
}

TEST(UIWindowLife, QuitFromAnotherThreadLeavesNoThreadBehind)
{
	int32 before = CountThreads();
	{
		HeadlessWindow window;
		RecordingElement* element =
			window.AddRecording(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
		window.Press(10, 10);
		window.Release(10, 10);
		EXPECT_EQ(element->Count("down"), 1);
		EXPECT_GT(CountThreads(), before);
	}
	// The helper went out of scope with the block above, and the threads are counted at once, with
	// no waiting: the window's threads must have ended by the time the helper is destroyed, not
	// some time later.
	EXPECT_EQ(CountThreads(), before);
}

TEST(UIWindowLife, TenWindowsFromSeveralThreads)
{
	int32 before = CountThreads();
	std::vector<std::thread> threads;
	std::atomic<int32> drawn(0);
	for (int32 t = 0; t < 5; t++) {
		// The index t is copied because the loop goes on while the thread runs; drawn is shared by
		// reference and outlives the threads, which are joined below.
		threads.emplace_back([t, &drawn] {
			for (int32 i = 0; i < 2; i++) {
				HeadlessWindow window(
					PRect(10.0f * t, 10.0f * i, 110.0f * (t + 1), 100.0f + 10 * i));
				window.AddRecording(PRect(0, 0, 20, 20), "e", UI_FLAG_DRAWS, 0xFF00FF00);
				window.Idle();
				drawn += window.Native()->ScreenPixel(5, 5) == 0xFF00FF00 ? 1 : 0;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(drawn.load(), 10);
	EXPECT_EQ(CountThreads(), before);
}

TEST(UIWindowLife, CloseWaitsForPressThreadsBeforeDeleting)
{
	static std::atomic<bool> sTrackingEnded;
	static std::atomic<bool> sDeletedAfterTracking;
	static std::atomic<bool> sDeleted;
	sTrackingEnded = false;
	sDeletedAfterTracking = false;
	sDeleted = false;
	UIWindowServices services = {};
	services.windowDeleting = [](UIWindow*) {
		// Recorded before sDeleted is set: the test waits for sDeleted and then reads this value,
		// so the other order could let it read too early.
		sDeletedAfterTracking = sTrackingEnded.load();
		sDeleted = true;
	};
	UISetWindowServices(services);

	struct Tracker : UIElement {
		Tracker() :
			UIElement(PRect(0, 0, 50, 50), "t", UI_FLAG_PRESS_THREAD | UI_FLAG_PREFER_FRAME, 1,
				4096, 1, 4096, 0, 0)
		{
		}
		void MouseDown(const UIMouseEvent&) override
		{
			started = true;
			UIMouseButton buttons = UIMouseButton::kPrimary;
			// The method stays here until the primary button is up. UI_FLAG_PRESS_THREAD gives the
			// press a thread of its own, so the looper can take the close event in the meantime.
			while (UIHolds(buttons, UIMouseButton::kPrimary)) {
				(void)SnoozeMicroseconds(2000);
				(void)Window()->GetMouse(nullptr, &buttons);
			}
			(void)SnoozeMicroseconds(20000);
			// Set 20 ms after the release was noticed. A window that did not wait for this thread
			// would be deleted within that gap, and windowDeleting would then record false.
			sTrackingEnded = true;
		}
		std::atomic<bool> started{false};
	};
	HeadlessWindow window;
	auto* tracker = new Tracker;
	window->RootElement()->AddChild(tracker);
	window.Press(10, 10);
	ASSERT_TRUE(WaitUntil([&] { return tracker->started.load(); }));
	// The close button: the looper quits and hands the rest to a thread of its own.
	PlatWindowHeadless* native = window.Native();
	PlatEvent close;
	close.type = kPlatEventClose;
	native->Inject(close);
	// Not while the press tracks.
	EXPECT_TRUE(HoldsFor([] { return !sDeleted.load(); }, 30));
	native->SetPointer(10, 10, 0);
	// The window goes away by itself here, so the helper has to let go of it before its own end.
	window.Forget();
	EXPECT_TRUE(WaitUntil([] { return sDeleted.load(); }));
	EXPECT_TRUE(sDeletedAfterTracking.load());
	UISetWindowServices(UIWindowServices{});
}

TEST(UIWindowLife, QuitFromAPressThreadWhileTheLooperWaitsForItsLock)
{
	static std::atomic<bool> sDeleted;
	static std::atomic<int32> sHandled;
	sDeleted = false;
	sHandled = 0;
	UIWindowServices services = {};
	services.windowDeleting = [](UIWindow*) { sDeleted = true; };
	UISetWindowServices(services);
	struct Quitter : UIElement {
		Quitter() :
			UIElement(PRect(0, 0, 50, 50), "q", UI_FLAG_PRESS_THREAD | UI_FLAG_PREFER_FRAME, 1,
				4096, 1, 4096, 0, 0)
		{
		}
		void MouseDown(const UIMouseEvent&) override
		{
			// The looper thread now waits for the lock this press holds.
			(void)Window()->PostWhat(FourCC('w', 'a', 'i', 't'));
			(void)SnoozeMicroseconds(20000);
			// Runs on the press thread, with the press's lock held and the looper waiting for that
			// lock. Quit must return here, as the press still has work to do, and the window may
			// be deleted only after MouseDown has ended.
			Window()->Quit();
			(void)SnoozeMicroseconds(20000);
		}
	};
	HeadlessWindow window;
	(void)window->AddHandler(
		FourCC('w', 'a', 'i', 't'),
		[](void*, PMessage*) {
			sHandled++;
			return true;
		},
		nullptr);
	window->RootElement()->AddChild(new Quitter);
	window.Inject(kPlatEventMouseDown, 10, 10, 1);
	window.Forget();
	// If the press thread and the looper waited for each other, the deletion would not come and
	// this wait would fail.
	EXPECT_TRUE(WaitUntil([] { return sDeleted.load(); }));
	UISetWindowServices(UIWindowServices{});
}

TEST(UIWindowLife, CloseHidesWithFlagAndStoresTheFrame)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	auto settings = std::make_unique<PPreferenceFile>("window.prefs", folder.Path().c_str(), false);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	auto* window = new UIWindow(PRect(100, 120, 400, 320), "stored", "Stored", 1,
		UI_WINDOW_CLOSE_HIDES, settings.get());
	window->Show();
	auto* native = static_cast<PlatWindowHeadless*>(window->NativeWindow());
	PlatEvent close;
	close.type = kPlatEventClose;
	native->Inject(close);
	native->WaitUntilIdle();
	// The idle wait covers the native side. The message with a reply then makes a round trip
	// through the looper, so that the hiding and the storing are done before the checks.
	PMessage reply;
	(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	EXPECT_TRUE(window->IsHidden());
	EXPECT_TRUE(window->IsRunning());
	PRect stored;
	ASSERT_EQ(settings->PersistentMessage()->FindRect("stored", &stored), P_OK);
	EXPECT_EQ(stored, PRect(100, 120, 400, 320));
	window->Quit();
}

TEST(UIWindowGeometry, RestoredFrameIsClampedIntoTheScreen)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	PPreferenceFile settings("window.prefs", folder.Path().c_str(), false);
	settings.PersistentMessage()->ReplaceRect("restored", PRect(3000, -50, 3400, 250), 0);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	auto* window = new UIWindow(PRect(10, 10, 110, 110), "restored", "Restored", 1, 0, &settings);
	window->Show();
	auto* native = static_cast<PlatWindowHeadless*>(window->NativeWindow());
	native->WaitUntilIdle();
	PRect screen = GetScreenFrame();
	PRect client = window->ScreenClientRect();
	// The stored frame replaces the one given to the constructor. Its size of 400 by 300 is kept
	// and only the position gives way: the right edge comes back from 3400 to the screen's, and
	// the top from -50 to 0.
	EXPECT_EQ(client, PRect(screen.right - 400, 0, screen.right, 300));
	window->Quit();
}

TEST(UIWindowGeometry, MoveResizeAndConversions)
{
	HeadlessWindow window(PRect(100, 100, 420, 340));
	window->ResizeTo(640.7f, 480.2f);
	EXPECT_EQ(window->ClientRect(), PRect(0, 0, 640, 480));
	window->MoveTo(PPoint(200.9f, 150));
	window.Idle();
	EXPECT_EQ(window->ScreenClientRect(), PRect(200, 150, 840, 630));
	// Fractions are cut off, not rounded: the move to 200.9 gave an origin of 200,150, so
	// 10.7,20.2 becomes 210,170.
	EXPECT_EQ(window->ConvertToScreen(PPoint(10.7f, 20.2f)), PPoint(210, 170));
	EXPECT_EQ(window->ConvertFromScreen(PRect(210, 170, 220, 180)), PRect(10, 20, 20, 30));
	EXPECT_EQ(window->RootElement()->Frame(), PRect(0, 0, 640, 480));

	float limits[4];
	window->SetSizeLimits(10, 5000, 20, -1);
	window->GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
	EXPECT_EQ(std::vector<float>(limits, limits + 4), (std::vector<float>{10, 5000, 20, -1}));
	int32 minWidth, minHeight, maxWidth, maxHeight;
	// The native window lists both minimums first, while the window's own calls go width by width,
	// then height. GetSizeLimits gives back the 5000 as it was set; the native window gets it
	// capped to the screen width, and -1 is passed on unchanged.
	window.Native()->GetSizeLimits(&minWidth, &minHeight, &maxWidth, &maxHeight);
	EXPECT_EQ(maxWidth, (int32)GetScreenFrame().Width());
	EXPECT_EQ(maxHeight, -1);
}

TEST(UIWindowGeometry, MovingFromTheLooperNeverWaitsForTheWindowThread)
{
	HeadlessWindow window;
	RecordingElement* element = window.AddRecording(PRect(0, 0, 50, 50), "e", UI_FLAG_MOUSE_DOWN);
	// The looper's handler holds the looper lock while a press on the window thread waits for it.
	struct Handler {
		UIWindow* window;
		PlatWindowHeadless* native;
		std::atomic<bool> done{false};
		static bool Run(void* cookie, PMessage*)
		{
			auto* self = static_cast<Handler*>(cookie);
			PlatEvent press;
			press.type = kPlatEventMouseDown;
			press.x = press.y = 10;
			press.buttons = 1;
			press.clicks = 1;
			self->native->Inject(press);
			(void)SnoozeMicroseconds(30000);
			// By now the injected press has had 30 ms to reach the window thread and wait there
			// for the looper lock that this handler holds. If one of these three calls waited for
			// the window thread in turn, neither could go on and done would stay false.
			self->window->ResizeTo(300, 200);
			self->window->MoveTo(PPoint(50, 60));
			self->window->Relayout(0);
			self->done = true;
			return true;
		}
	} handler{window.Get(), window.Native()};
	(void)window->AddHandler(FourCC('m', 'v', 'r', 's'), Handler::Run, &handler);
	(void)window->PostWhat(FourCC('m', 'v', 'r', 's'));
	ASSERT_TRUE(WaitUntil([&] { return handler.done.load(); }));
	window.Idle();
	// The press was held up, not lost: it is delivered once the handler has given up the lock.
	EXPECT_EQ(element->Count("down 10,10"), 1);
	EXPECT_EQ(window->ScreenClientRect().LeftTop(), PPoint(50, 60));
}

TEST(UIWindowGeometry, UserChangesFollowTheFlagsAndSizeChangesAreReported)
{
	// Each case gets the same attempt, a size of 500 by 400 and a move to 300,300, on a window of
	// 320 by 240 at 100,100. A dimension without its resize flag keeps its old value, and without
	// UI_WINDOW_MOVABLE the window stays where it is.
	struct Case {
		uint32 flags;
		int32 width, height;
		bool moves;
	} cases[] = {
		{0, 320, 240, false},
		{UI_WINDOW_MOVABLE | UI_WINDOW_RESIZE_WIDTH, 500, 240, true},
		{UI_WINDOW_RESIZE_WIDTH | UI_WINDOW_RESIZE_HEIGHT, 500, 400, false},
	};
	for (const Case& c : cases) {
		HeadlessWindow window(PRect(100, 100, 420, 340), c.flags | UI_WINDOW_PASS_RESIZE_REQUESTS);
		struct Trap {
			std::vector<std::pair<int32, int32>> sizes;
			static bool Handler(void* cookie, PMessage* message)
			{
				static_cast<Trap*>(cookie)->sizes.emplace_back(message->GetInt32("width"),
					message->GetInt32("height"));
				return true;
			}
		} trap;
		(void)window->AddHandler(UI_MSG_WINDOW_RESIZED, Trap::Handler, &trap);
		window.Native()->InjectUserResize(500, 400);
		window.Native()->InjectUserMove(300, 300);
		window.Idle();
		EXPECT_EQ(window->ClientRect(), PRect(0, 0, (float)c.width, (float)c.height)) << c.flags;
		EXPECT_EQ(window->ScreenClientRect().left, c.moves ? 300 : 100) << c.flags;
		bool changed = c.width != 320 || c.height != 240;
		EXPECT_EQ(window->RootElement()->Frame().Width(), (float)c.width) << c.flags;
		if (changed) {
			// One change by the user gives one report, also when both dimensions change, and it
			// carries the size that was allowed: 500 by 240 in the second case, not the 500 by 400
			// that was tried.
			ASSERT_EQ(trap.sizes.size(), 1u) << c.flags;
			EXPECT_EQ(trap.sizes[0], std::make_pair(c.width, c.height));
		}
	}
}

TEST(UIWindowGeometry, RelayoutSizesTheWindowToTheRootWithinTheScreen)
{
	HeadlessWindow window(PRect(0, 0, 300, 200));
	auto* column = new UIElement(UI_LAYOUT_COLUMN, "column", 0, 0);
	column->SetSizing(2500, -1, 100, -1, 0, 0);
	window->SetRootElement(column, false, true);
	column->AddChild(Box(PRect(0, 0, 3000, 2000), "huge", 0));
	window->Relayout(2);
	// The minimum width stays above the screen; the height is capped at screen height - 88.
	EXPECT_EQ(column->Frame(), PRect(0, 0, 2500, GetScreenFrame().Height() - 88));
	// The size the system then reports is cut to the screen.
	window.Idle();
	EXPECT_EQ(window->ClientRect(),
		PRect(0, 0, GetScreenFrame().Width(), GetScreenFrame().Height() - 88));

	window->EnableUpdates(false, false, false);
	column->SetSizing(300, -1, 100, -1, 0, 0);
	window.Locked([&] { column->ChildAt(0)->ResizeTo(200, 150, false); });
	// While updates are suspended the relayout does not touch the window, but unlike a dropped
	// invalidation it is not lost: the resumption below carries it out.
	window->Relayout(0);
	EXPECT_EQ(window->ClientRect().Width(), GetScreenFrame().Width());
	window->EnableUpdates(true, false, false);
	window.Idle();
	// The column's minimum of 300 wins over the child's width of 200, and the child's height of
	// 150 over the minimum of 100.
	EXPECT_EQ(window->ClientRect(), PRect(0, 0, 300, 150));
}

// A content change (a wider child: the relayout a longer label asks for) keeps the size the
// user or the program chose and lays the root out inside it; a window that only its content ever
// sized follows the content.
TEST(UIWindowGeometry, ContentChangesKeepAChosenSize)
{
	enum Choice {
		kContent,
		kProgram,
		kUser,
		kPlaced
	};
	struct Case {
		const char* name;
		Choice choice;
		PRect client;
	} cases[] = {
		{"sized by its content", kContent, PRect(0, 0, 600, 80)},
		{"sized by the program", kProgram, PRect(0, 0, 400, 300)},
		{"sized by the user", kUser, PRect(0, 0, 450, 320)},
		{"placed before its first run", kPlaced, PRect(0, 0, 380, 260)},
	};
	for (const Case& c : cases) {
		HeadlessWindow window(PRect(100, 100, 420, 340), 0x33, "test", false);
		auto* column = new UIElement(UI_LAYOUT_COLUMN, "column", 0, 0);
		// With no spacing the heights simply add up: the two boxes of 40 give the 80 that the
		// content case expects, with the wider box setting the width of 600.
		column->SetSpacing(0);
		window->SetRootElement(column, false, true);
		column->AddChild(Box(PRect(0, 0, 200, 40), "first", 0));
		if (c.choice == kPlaced)
			window->SetScreenFrame(PRect(10, 10, 390, 270));
		// Shown only now, so that in the placed case the frame set above, 380 by 260, is there
		// before the first layout and counts as chosen. The other cases start at the first box's
		// width of 200.
		window->Show();
		window.Idle();
		EXPECT_EQ(window->ClientRect().Width(), c.choice == kPlaced ? 380 : 200) << c.name;
		if (c.choice == kProgram)
			window->ResizeTo(400, 300);
		else if (c.choice == kUser)
			window.Native()->InjectUserResize(450, 320);
		window.Idle();
		EXPECT_EQ(window->HasChosenSize(), c.choice != kContent) << c.name;

		column->AddChild(Box(PRect(0, 0, 600, 40), "wide", 0), -1, true);
		window.Idle();
		EXPECT_EQ(window->ClientRect(), c.client) << c.name;
		EXPECT_EQ(column->Frame(), c.client) << c.name;
	}
}

TEST(UIWindowHitTest, PressesAndHoversThroughLayersAndTheTree)
{
	HeadlessWindow window;
	UIElement* root = window->RootElement();
	UIElement* parent =
		Box(PRect(0, 0, 100, 100), "parent", UI_FLAG_MOUSE_DOWN | UI_FLAG_TAKES_PRESS_ITSELF);
	UIElement* child =
		Box(PRect(10, 10, 20, 20), "child", UI_FLAG_MOUSE_DOWN | UI_FLAG_MOUSE_MOVED);
	parent->AddChild(child);
	UIElement* first = Box(PRect(200, 0, 250, 50), "first", UI_FLAG_MOUSE_DOWN);
	UIElement* second = Box(PRect(200, 0, 250, 50), "second", UI_FLAG_MOUSE_DOWN);
	root->AddChildren(parent, first, second);
	// The second argument asks for a hover target and the third for a press target; with both
	// false any element will do. The child takes presses too, but UI_FLAG_TAKES_PRESS_ITSELF gives
	// this one to the parent, while hovering still finds the child.
	EXPECT_EQ(window->FindElementAt(PPoint(15, 15), false, true), parent);
	EXPECT_EQ(window->FindElementAt(PPoint(15, 15), true, false), child);
	EXPECT_EQ(window->FindElementAt(PPoint(15, 15), false, false), child);
	EXPECT_EQ(window->FindElementAt(PPoint(220, 20), false, true), second);
	// Siblings are searched from the last added to the first, so second wins. The right and bottom
	// edges still count as a hit here, unlike in filling, where they are left out.
	EXPECT_EQ(window->FindElementAt(PPoint(250, 50), false, true), second);

	// Layers A (bottom) and B (top) overlap: B is searched first and swallows the press.
	UIElement* a = Box(PRect(0, 0, 60, 60), "a", UI_FLAG_MOUSE_DOWN);
	UIElement* b = Box(PRect(0, 0, 40, 40), "b", 0);
	UIElement* bButton = Box(PRect(0, 0, 10, 10), "bbutton", UI_FLAG_MOUSE_DOWN);
	b->AddChild(bButton);
	UILayer* layerA =
		window->AddLayer(a, PPoint(300, 100), 1, 0, false, 0, false, false, false, false, false);
	UILayer* layerB =
		window->AddLayer(b, PPoint(300, 100), 1, 0, false, 0, false, false, false, false, false);
	EXPECT_EQ(bButton->Frame(), PRect(300, 100, 310, 110));
	EXPECT_EQ(window->FindElementAt(PPoint(305, 105), false, true), bButton);
	// Layer b covers 300,100 to 340,140 and takes no press at this point, yet the search ends
	// there and does not go on to a, which would take it. Without the press condition b itself is
	// found.
	EXPECT_EQ(window->FindElementAt(PPoint(330, 130), false, true), nullptr);
	EXPECT_EQ(window->FindElementAt(PPoint(330, 130), false, false), b);
	EXPECT_EQ(window->FindElementAt(PPoint(350, 150), false, true), a);
	EXPECT_EQ(window->FindElement("bbutton"), bButton);
	EXPECT_EQ(window->FindElement("root"), nullptr);
	EXPECT_EQ(window->FindElement("Parent"), nullptr);
	EXPECT_TRUE(window->HasElement(bButton));

	// Layers that the mouse passes through.
	struct Case {
		const char* name;
		float alpha, alphaChange;
		bool clickThrough;
		uint32 pageMask;
	} cases[] = {
		{"faint", 0.19f, 0, false, 0},
		{"fading", 1, -1, false, 0},
		{"click-through", 1, 0, true, 0},
		{"other page", 1, 0, false, 4},
	};
	for (const Case& c : cases) {
		ASSERT_TRUE(window->LockHierarchy());
		// All four fields are written in each case, so none carries over to the next. The fading
		// layer is still fully opaque: its negative change alone is enough to let the mouse
		// through.
		layerB->alpha = c.alpha;
		layerB->alphaChange = c.alphaChange;
		layerB->clickThrough = c.clickThrough;
		layerB->pageMask = c.pageMask;
		window->UnlockHierarchy();
		window->SetPageMask(1);
		EXPECT_EQ(window->FindElementAt(PPoint(305, 105), false, true), a) << c.name;
	}
	ASSERT_TRUE(window->LockHierarchy());
	window->RemoveLayer(layerB, true);
	window->UnlockHierarchy();

	// A modal layer that an outside press dismisses: the press goes nowhere else.
	UIElement* modal = Box(PRect(0, 0, 10, 10), "modal", 0);
	UILayer* modalLayer =
		window->AddLayer(modal, PPoint(500, 500), 1, 0, false, 0, true, false, false, false, true);
	// This search is more than a question: a press outside the modal layer removes the layer and
	// is used up by that. The same point asked again finds the parent.
	EXPECT_EQ(window->FindElementAt(PPoint(15, 15), false, true), nullptr);
	EXPECT_FALSE(window->HasLayer(modalLayer));
	EXPECT_EQ(window->FindElementAt(PPoint(15, 15), false, true), parent);
	ASSERT_TRUE(window->LockHierarchy());
	window->RemoveLayer(layerA, true);
	window->UnlockHierarchy();
}

// A press on a floating panel brings it in front of the panels above it, and never in front of
// a popup; a fixed layer pressed keeps its place.
TEST(UIWindowHitTest, APressedPanelComesInFrontOfThePanelsOnly)
{
	HeadlessWindow window;
	auto add = [&](const char* name, PPoint at, bool movable, bool modal) {
		UIElement* element = Box(PRect(0, 0, 50, 50), name, UI_FLAG_MOUSE_DOWN);
		return window->AddLayer(element, at, 1, 0, false, 0, modal, false, movable, false, false);
	};
	UILayer* fixed = add("fixed", PPoint(0, 0), false, false);
	UILayer* low = add("low", PPoint(20, 0), true, false);
	UILayer* high = add("high", PPoint(40, 0), true, false);
	UILayer* popup = add("popup", PPoint(300, 300), false, false);
	UILayer* over = add("over", PPoint(200, 0), true, false);
	auto order = [&] {
		// Index 0 is the bottom layer, so the names read from back to front.
		std::string names;
		for (int32 i = 0; i < window->CountLayers(); i++)
			names += std::string(window->LayerAt(i)->element->Name()) + " ";
		return names;
	};
	// (A panel opened over the popup, as the popup never stands over the panels opened after it.)
	ASSERT_EQ(order(), "fixed low high popup over ");
	// The cases build on each other, each starting from the order that the one before left. The
	// layers are 50 wide: x 30 meets low alone among the panels, x 45 meets both and takes the
	// upper one, and x 80 meets high alone. A pressed panel rises only to the next layer that is
	// not movable, here the popup, so it never passes over.
	struct Case {
		PPoint press;
		const char* order;
	} cases[] = {
		{PPoint(30, 10), "fixed high low popup over "},  // low under high's edge: up to the popup
		{PPoint(45, 10), "fixed high low popup over "},  // the topmost below the popup
		{PPoint(80, 10), "fixed low high popup over "},  // high where it shows alone
		{PPoint(5, 10), "fixed low high popup over "},   // a fixed layer
	};
	for (const Case& c : cases) {
		EXPECT_NE(window->FindElementAt(c.press, false, true), nullptr);
		EXPECT_EQ(order(), c.order) << c.press.x;
		// A hover changes no order.
		(void)window->FindElementAt(PPoint(30, 10), true, false);
		EXPECT_EQ(order(), c.order) << c.press.x;
	}
	ASSERT_TRUE(window->LockHierarchy());
	for (UILayer* layer : {over, popup, high, low, fixed})
		window->RemoveLayer(layer, true);
	window->UnlockHierarchy();
}

TEST(UIWindowHitTest, MovableAndResizableLayersFollowTheMouse)
{
	HeadlessWindow window(PRect(0, 0, 600, 400));
	// The layer covers 100,100 to 200,180 and each drag goes 30 right and 20 down. A press up to
	// 15 from the lower right corner resizes, giving 130 by 100; at 16 it moves the layer instead.
	// The third case shows that a layer that is resizable but not movable is also moved from
	// there. In the last one the width of 130 is held to the maximum of 110, while the height of
	// 100 fits.
	struct Case {
		int32 pressX, pressY;  // from the layer's lower right corner
		bool movable, resizable;
		float maxSize;
		PRect expected;
	} cases[] = {
		{-15, -15, true, true, 4096, PRect(100, 100, 230, 200)},
		{-16, -16, true, true, 4096, PRect(130, 120, 230, 200)},
		{-30, -30, false, true, 4096, PRect(130, 120, 230, 200)},
		{-10, -10, true, true, 110, PRect(100, 100, 210, 200)},
	};
	struct Target : PHandler {
		std::atomic<int32> moved{0};
		bool MessageReceived(PMessage* message) override
		{
			moved += message->what == UI_MSG_LAYER_MOVED && message->GetPointer("layer") != nullptr
				? 1
				: 0;
			return true;
		}
	} target;
	for (const Case& c : cases) {
		UIElement* panel = Box(PRect(0, 0, 100, 80), "panel", 0);
		panel->SetSizing(50, c.maxSize, 50, c.maxSize, 0, 0);
		panel->SetTarget(&target);
		UILayer* layer = window->AddLayer(panel, PPoint(100, 100), 1, 0, false, 0, false, false,
			c.movable, c.resizable, false);
		PlatWindowHeadless* native = window.Native();
		int32 x = 200 + c.pressX;
		int32 y = 180 + c.pressY;
		// The drag's loop looks at the pointer on a clock of its own: each step waits until it
		// has looked twice since.
		auto looked = [&] {
			// One look may already be under way when the pointer changes; the second is sure to
			// see the new position.
			const int32 looks = native->PointerQueries();
			EXPECT_TRUE(WaitUntil([&] { return native->PointerQueries() >= looks + 2; }));
		};
		window.Inject(kPlatEventMouseDown, x, y, 1);
		looked();
		native->SetPointer(x + 30, y + 20, 1);
		looked();
		native->SetPointer(x + 30, y + 20, 0);
		window.Idle();
		EXPECT_EQ(panel->Frame(), c.expected) << c.pressX;
		ASSERT_TRUE(window->LockHierarchy());
		window->RemoveLayer(layer, true);
		window->UnlockHierarchy();
		EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);
	}
	// One message for each of the four drags, whether it moved or resized the layer.
	EXPECT_EQ(target.moved.load(), 4);
}

TEST(UIWindowLife, AddedChildrenTakeTheWindowsDefaultInsets)
{
	HeadlessWindow window;
	window->SetDefaultInsets(1, 2, 3, 4);
	UIElement* child = Box(PRect(0, 0, 10, 10), "child", 0);
	child->SetInsets(9, 9, 9, 9);
	// Joining a window's tree overwrites the insets the child had set for itself. The detached
	// parent further down belongs to no window, so there the child keeps its 9.
	window->RootElement()->AddChild(child);
	float insets[4];
	child->GetInsets(&insets[0], &insets[1], &insets[2], &insets[3]);
	EXPECT_EQ(std::vector<float>(insets, insets + 4), (std::vector<float>{1, 2, 3, 4}));
	UIElement detached(UI_LAYOUT_ROW, "detached", 0, 0);
	UIElement* kept = Box(PRect(0, 0, 10, 10), "kept", 0);
	kept->SetInsets(9, 9, 9, 9);
	detached.AddChild(kept);
	kept->GetInsets(&insets[0], nullptr, nullptr, nullptr);
	EXPECT_EQ(insets[0], 9);
}

TEST(UIWindowLife, QuestionsWithoutAnAskerGiveTheCautiousAnswer)
{
	EXPECT_EQ(AskOkCancel(nullptr, "Delete", "Delete the version?"), 1);
	EXPECT_EQ(AskYesNo(nullptr, "Replace", "Replace it?"), 1);
	EXPECT_EQ(AskYesNoCancel(nullptr, "Composition Changed", "Save it?"), 2);
	UIWindowServices services = {};
	// The callback gets 0 buttons' worth of help from names: the question with three answers
	// arrives as 2, the one with two answers as another value. The reply of 7 is beyond the last
	// answer and comes back as 2, the same cautious answer that is given without an asker.
	services.ask = [](UIWindow*, int32 buttons, const char*, const char*) {
		return buttons == 2 ? 7 : 0;
	};
	UISetWindowServices(services);
	EXPECT_EQ(AskOkCancel(nullptr, "t", "x"), 0);
	EXPECT_EQ(AskYesNoCancel(nullptr, "t", "x"), 2);
	UISetWindowServices(UIWindowServices{});
}

TEST(UICursor, ShapesAreRememberedOneDeep)
{
	EXPECT_EQ(SetCursorShape(7), 7);
	EXPECT_EQ(SetCursorShape(-1), -1);
	(void)SetCursorShape(UI_CURSOR_ARROW);
	(void)SetCursorShape(UI_CURSOR_WAIT);
	// The result is the shape that was set before, plus one, and not the new shape.
	EXPECT_EQ(SetCursorShape(UI_CURSOR_SIZE_WE), UI_CURSOR_WAIT + 1);
	(void)RestoreCursor();
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_WAIT);
	(void)RestoreCursor();
	// Just one earlier shape is remembered: the second restore finds nothing older, so the cursor
	// stays at WAIT and does not go back to the arrow that was set first.
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_WAIT);
	(void)SetCursorShape(UI_CURSOR_ARROW);
	PlatWindowSetHeadlessScreen(1920, 1080);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	EXPECT_EQ(GetScreenFrame(), PRect(0, 0, 1920, 1080));
}
