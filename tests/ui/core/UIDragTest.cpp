// Drags between the program's own windows: the message stays in the process, the elements it
// passes over see it, and it arrives at the window under the pointer with the drop point in that
// window's coordinates; other programs' drags show their files the same way; files dragged out
// of the program go to the drag-out backend.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "framework/PSystem.h"
#include "platform/PlatXdndSource.h"
#include "support/Wait.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

namespace {

// Logs each move it is told of with the drag message it saw: "t<transit> <what> <files>".
class DragWatcher : public RecordingElement {
public:
	explicit DragWatcher(PRect frame) : RecordingElement(frame, "watcher", UI_FLAG_MOUSE_MOVED) {}
	void MouseMoved(PPoint, UITransit transit, PMessage* drag) override
	{
		std::string entry = "t" + std::to_string((int32)transit);
		if (drag != nullptr) {
			char what[5] = {(char)(drag->what >> 24), (char)(drag->what >> 16),
				(char)(drag->what >> 8), (char)drag->what, 0};
			int32 files = 0;
			while (drag->GetString("file", files) != nullptr)
				files++;
			entry += std::string(" ") + what + " " + std::to_string(files);
		}
		// Moves inside repeat; one entry stands for a run of them.
		std::vector<std::string> log = TakeLog();
		if (log.empty() || log.back() != entry)
			log.push_back(entry);
		for (const std::string& e : log)
			Log(e);
	}
};

// Starts a drag of a phrase from its press, on its window's own thread, as a list's rows do.
class DragStarter : public RecordingElement {
public:
	explicit DragStarter(PRect frame) : RecordingElement(frame, "starter", UI_FLAG_MOUSE_DOWN) {}
	void MouseDown(const UIMouseEvent&) override
	{
		PMessage phrase(FourCC('D', 'R', 'p', 'h'));
		StartDrag(Window(), &phrase, nullptr, PPoint());
		ended = true;
	}
	std::atomic<bool> ended{false};
};

// Opens the latch when a phrase is dropped on the window.
bool OpenOnPhraseDrop(UIWindow* window, TestLatch* latch)
{
	return window->AddHandler(
			   FourCC('D', 'R', 'p', 'h'),
			   [](void* cookie, PMessage*) {
				   static_cast<TestLatch*>(cookie)->Open();
				   return true;
			   },
			   latch)
		== P_OK;
}

using Log = std::vector<std::string>;

// Records what a file drag out of the program asks of the backend.
class FakeDragOut : public PlatDragOut {
public:
	bool Begin(const std::string& uriList) override
	{
		Add("begin " + uriList);
		return true;
	}
	void Move(int32_t x, int32_t y) override
	{
		Add("move " + std::to_string(x) + "," + std::to_string(y));
	}
	void Leave() override { Add("leave"); }
	bool Drop() override
	{
		Add("drop");
		return true;
	}
	void Cancel() override { Add("cancel"); }

	Log Calls()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fCalls;
	}

private:
	void Add(const std::string& call)
	{
		std::lock_guard<std::mutex> hold(fLock);
		// A run of moves to the same point is one.
		if (fCalls.empty() || fCalls.back() != call)
			fCalls.push_back(call);
	}
	std::mutex fLock;
	Log fCalls;
};

}  // namespace

TEST(UIDragTest, AnInternalDragArrivesAtTheWindowUnderThePointer)
{
	InstallToolkitServices();
	HeadlessWindow source(PRect(100, 100, 420, 340));
	HeadlessWindow target(PRect(600, 100, 920, 340));
	struct Seen {
		std::mutex lock;
		std::string name;
		PPoint point;
		TestLatch latch;
	} seen;
	ASSERT_EQ(target->AddHandler(
				  FourCC('D', 'R', 'p', 'h'),
				  [](void* cookie, PMessage* message) {
					  Seen* s = static_cast<Seen*>(cookie);
					  {
						  std::lock_guard<std::mutex> hold(s->lock);
						  const char* name = message->GetString("name", 0);
						  s->name = name != nullptr ? name : "";
						  (void)message->FindPoint("drop_point", &s->point);
					  }
					  s->latch.Open();
					  return true;
				  },
				  &seen),
		P_OK);
	PMessage phrase(FourCC('D', 'R', 'p', 'h'));
	phrase.AddString("name", "riff");
	source.Native()->SetPointer(20, 20, 1);
	const int32 looks = source.Native()->PointerQueries();
	std::thread drag([&] { StartDrag(source.Get(), &phrase, nullptr, PPoint()); });
	// The drag follows the held button.
	ASSERT_TRUE(WaitUntil([&] { return source.Native()->PointerQueries() > looks; }));
	// The pointer goes over the target window (its client (30, 40)) and the button comes up.
	source.Native()->SetPointer(500 + 30, 40, 0);
	drag.join();
	ASSERT_TRUE(seen.latch.Wait());
	std::lock_guard<std::mutex> hold(seen.lock);
	EXPECT_EQ(seen.name, "riff");
	EXPECT_EQ(seen.point.x, 30);
	EXPECT_EQ(seen.point.y, 40);
}

TEST(UIDragTest, TheElementsADragPassesOverSeeItsMessageUntilItLeavesOrDrops)
{
	InstallToolkitServices();
	HeadlessWindow source(PRect(100, 100, 420, 340));
	HeadlessWindow target(PRect(600, 100, 920, 340));
	DragWatcher* watcher = new DragWatcher(PRect(0, 0, 200, 200));
	target->RootElement()->AddChild(watcher);
	TestLatch dropped;
	ASSERT_TRUE(OpenOnPhraseDrop(target.Get(), &dropped));
	PMessage phrase(FourCC('D', 'R', 'p', 'h'));
	std::vector<uint32> pixels(24 * 24, 0xFF336699);
	PBitmap picture(PRect(0, 0, 24, 24), 4, pixels.data());
	source.Native()->SetPointer(20, 20, 1);
	std::thread drag([&] { StartDrag(source.Get(), &phrase, &picture, PPoint(3, 4)); });
	ASSERT_TRUE(WaitUntil([&] { return source.Native()->ShownPictureCursor() != nullptr; }));
	EXPECT_EQ(source.Native()->ShownPictureCursor()->HotX(), 3);
	auto moveTo = [&](int32 x, int32 y, uint32 buttons, const Log& seen) {
		source.Native()->SetPointer(x - 100, y - 100, buttons);
		EXPECT_TRUE(WaitUntil([&] {
			target.Idle();
			return watcher->TakeLog() == seen;
		})) << x
			<< "," << y;
	};
	// Over the watcher (target client (30, 40)), within it, off every window, and back.
	moveTo(630, 140, 1, Log{"t2 DRph 0"});
	moveTo(640, 150, 1, Log{"t1 DRph 0"});
	moveTo(500, 600, 1, Log{"t3"});
	moveTo(650, 160, 1, Log{"t2 DRph 0"});
	source.Native()->SetPointer(650 - 100, 160 - 100, 0);
	drag.join();
	ASSERT_TRUE(dropped.Wait());
	EXPECT_EQ(source.Native()->ShownPictureCursor(), nullptr);
	// After the drop the watcher sees plain moves again.
	target.Move(60, 60);
	EXPECT_EQ(watcher->TakeLog(), Log{"t1"});
}

TEST(UIDragTest, AnotherProgramsDragShowsItsFilesOnceTheyHaveArrived)
{
	InstallToolkitServices();
	HeadlessWindow window;
	DragWatcher* watcher = new DragWatcher(PRect(0, 0, 200, 200));
	window->RootElement()->AddChild(watcher);
	auto inject = [&](int32 type, int32 active, const char* text) {
		PlatEvent event;
		event.type = type;
		event.x = 20;
		event.y = 30;
		event.buttons = kPlatButtonLeft;
		event.active = active;
		snprintf(event.text, sizeof(event.text), "%s", text);
		window.Native()->Inject(event);
		window.Idle();
	};
	inject(kPlatEventDragMoved, 0, "");
	inject(kPlatEventDragMoved, 1, "/a/one.mid\n/b/two.mid");
	inject(kPlatEventDragLeft, 0, "");
	inject(kPlatEventDragMoved, 1, "");  // data without files
	inject(kPlatEventDrop, 0, "");
	inject(kPlatEventDragMoved, 0, "");
	EXPECT_EQ(watcher->TakeLog(), (Log{"t2", "t1 _DRP 2", "t3", "t2 UNKN 0", "t1"}));

	// A drag whose program went away without a leave: the next plain move shows no files.
	inject(kPlatEventDragMoved, 1, "/c/three.mid");
	window.Move(25, 35);
	EXPECT_EQ(watcher->TakeLog(), (Log{"t1 _DRP 1", "t1"}));
}

TEST(UIDragTest, ADragStartedOnItsWindowsThreadShowsThereWhileItLasts)
{
	InstallToolkitServices();
	HeadlessWindow window;
	DragStarter* starter = new DragStarter(PRect(0, 0, 100, 100));
	DragWatcher* watcher = new DragWatcher(PRect(150, 0, 300, 100));
	window->RootElement()->AddChild(starter);
	window->RootElement()->AddChild(watcher);
	window.Idle();
	TestLatch dropped;
	ASSERT_TRUE(OpenOnPhraseDrop(window.Get(), &dropped));
	window.Native()->SetPointer(20, 20, 1);
	window.Inject(kPlatEventMouseDown, 20, 20, 1);
	// With the button still held, the watcher sees the drag's message.
	window.Native()->SetPointer(200, 50, 1);
	EXPECT_TRUE(WaitUntil([&] { return watcher->Count("t2 DRph") > 0; }));
	EXPECT_FALSE(starter->ended);
	window.Native()->SetPointer(200, 50, 0);
	ASSERT_TRUE(WaitUntil([&] { return starter->ended.load(); }));
	ASSERT_TRUE(dropped.Wait());
}

TEST(UIDragTest, AFileDragLeavingTheProgramGoesToTheDragOutBackend)
{
	InstallToolkitServices();
	FakeDragOut out;
	SetDragOutBackend(&out);
	HeadlessWindow source(PRect(100, 100, 420, 340));
	PMessage files(kDropFilesWhat);
	files.AddString("file", "\\music\\caf\xC3\xA9 take.mid");
	files.AddString("file", "\\music\\second.mid");
	source.Native()->SetPointer(20, 20, 1);
	std::thread drag([&] { StartDrag(source.Get(), &files, nullptr, PPoint()); });
	const std::string begin = "begin file:///music/caf%C3%A9%20take.mid\r\n";
	auto moveTo = [&](int32 x, int32 y, uint32 buttons, const Log& calls) {
		source.Native()->SetPointer(x - 100, y - 100, buttons);
		EXPECT_TRUE(WaitUntil([&] { return out.Calls() == calls; })) << x << "," << y;
	};
	ASSERT_TRUE(WaitUntil([&] { return out.Calls() == Log{begin}; }));
	moveTo(700, 50, 1, Log{begin, "move 700,50"});
	moveTo(150, 150, 1, Log{begin, "move 700,50", "leave"});
	moveTo(710, 60, 1, Log{begin, "move 700,50", "leave", "move 710,60"});
	moveTo(710, 60, 0, Log{begin, "move 700,50", "leave", "move 710,60", "drop"});
	drag.join();
	EXPECT_EQ(DraggedOutFilePath(source.Get()), "\\music\\caf\xC3\xA9 take.mid");

	// Released over the program's own window, the drag out is called off; a message that is not
	// a file never reaches the backend; nor does a file drag without a file.
	FakeDragOut second;
	SetDragOutBackend(&second);
	source.Native()->SetPointer(20, 20, 1);
	std::thread back([&] { StartDrag(source.Get(), &files, nullptr, PPoint()); });
	ASSERT_TRUE(WaitUntil([&] { return second.Calls().size() == 1; }));
	source.Native()->SetPointer(30, 30, 0);
	back.join();
	EXPECT_EQ(second.Calls(), (Log{begin, "cancel"}));
	FakeDragOut third;
	SetDragOutBackend(&third);
	PMessage phrase(FourCC('D', 'R', 'p', 'h'));
	PMessage empty(kDropFilesWhat);
	source.Native()->SetPointer(700, 50, 0);
	StartDrag(source.Get(), &phrase, nullptr, PPoint());
	StartDrag(source.Get(), &empty, nullptr, PPoint());
	EXPECT_EQ(third.Calls(), Log{});
	SetDragOutBackend(nullptr);
}

TEST(UIDragTest, EscapeCallsTheDragOffWithoutADrop)
{
	InstallToolkitServices();
	FakeDragOut out;
	SetDragOutBackend(&out);
	HeadlessWindow source(PRect(100, 100, 420, 340));
	HeadlessWindow target(PRect(600, 100, 920, 340));
	DragWatcher* watcher = new DragWatcher(PRect(0, 0, 200, 200));
	target->RootElement()->AddChild(watcher);
	std::atomic<int32> drops{0};
	ASSERT_EQ(target->AddHandler(
				  kDropFilesWhat,
				  [](void* cookie, PMessage*) {
					  (*static_cast<std::atomic<int32>*>(cookie))++;
					  return true;
				  },
				  &drops),
		P_OK);
	PMessage files(kDropFilesWhat);
	files.AddString("file", "\\music\\take.mid");
	const std::string begin = "begin file:///music/take.mid\r\n";
	for (const bool overTarget : {true, false}) {
		SCOPED_TRACE(overTarget ? "over the program's window" : "outside the program");
		source.Native()->SetKeyDown(0);
		source.Native()->SetPointer(20, 20, 1);
		std::thread drag([&] { StartDrag(source.Get(), &files, nullptr, PPoint()); });
		if (overTarget) {
			source.Native()->SetPointer(630 - 100, 140 - 100, 1);
			EXPECT_TRUE(WaitUntil([&] {
				target.Idle();
				return watcher->TakeLog() == Log{"t2 _DRP 1"};
			}));
		} else {
			source.Native()->SetPointer(700 - 100, 600 - 100, 1);
			EXPECT_TRUE(WaitUntil([&] { return out.Calls().size() == 4; }));
		}
		source.Native()->SetKeyDown(kPlatKeyEscape);
		drag.join();
		target.Idle();
		if (overTarget) {
			EXPECT_EQ(watcher->TakeLog(), Log{"t3"});
		}
	}
	EXPECT_EQ(drops.load(), 0);
	EXPECT_EQ(out.Calls(), (Log{begin, "cancel", begin, "move 700,600", "cancel"}));
	SetDragOutBackend(nullptr);
}
