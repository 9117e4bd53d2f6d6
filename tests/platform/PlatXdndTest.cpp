// Files dropped from another program through XDND, on a real X server (Xvfb): the drop brings
// the file's path and the drop point in window coordinates.
// gtest comes before the X11 headers that platform/PlatXdnd.h brings, whose macros it would trip
// over.
// clang-format off
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "X11InputLock.h"
#include "XdndTestSource.h"
#include "platform/PlatXdnd.h"
#include "support/Wait.h"
// clang-format on

namespace {

class Recorder : public PlatXdndListener {
public:
	void XdndMoved(int32_t, int32_t, const std::vector<std::string>*) override { moves++; }
	void XdndLeft() override { leaves++; }
	void XdndDropped(int32_t x, int32_t y, const std::vector<std::string>& list) override
	{
		paths = list;
		dropX = x;
		dropY = y;
		this->dropped = true;
	}

	std::atomic<int32_t> moves{0};
	std::atomic<int32_t> leaves{0};
	std::vector<std::string> paths;
	int32_t dropX = -1, dropY = -1;
	std::atomic<bool> dropped{false};
};

// A plain X window with a drop target, served on a thread of its own.
class TargetWindow {
public:
	explicit TargetWindow(const char* name) : fDisplay(XOpenDisplay(name))
	{
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 100, 100, 300, 200, 0,
			0, 0xFFFFFF);
		XMapWindow(fDisplay, fWindow);
		fTarget.reset(new PlatXdndTarget(fDisplay, fWindow, &fRecorder));
		XSync(fDisplay, False);
		fThread = std::thread([this] { Serve(); });
	}
	~TargetWindow()
	{
		if (fDisplay == nullptr)
			return;
		fQuit = true;
		fThread.join();
		fTarget.reset();
		XDestroyWindow(fDisplay, fWindow);
		XCloseDisplay(fDisplay);
	}

	bool IsValid() const { return fDisplay != nullptr; }
	Window Id() const { return fWindow; }
	Recorder& Seen() { return fRecorder; }

private:
	void Serve()
	{
		while (!fQuit) {
			if (XPending(fDisplay) == 0) {
				pollfd fd = {ConnectionNumber(fDisplay), POLLIN, 0};
				poll(&fd, 1, 20);
				continue;
			}
			XEvent event;
			XNextEvent(fDisplay, &event);
			fTarget->HandleEvent(event);
		}
	}

	Display* fDisplay;
	Window fWindow = None;
	Recorder fRecorder;
	std::unique_ptr<PlatXdndTarget> fTarget;
	std::atomic<bool> fQuit{false};
	std::thread fThread;
};

}  // namespace

TEST(PlatXdndTest, AFileDroppedFromAnotherProgramArrivesWithItsPath)
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	if (display == nullptr || display[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to drop on";
	X11InputLock turn(display);
	ASSERT_TRUE(turn.IsHeld());
	TargetWindow target(display);
	ASSERT_TRUE(target.IsValid());
	XdndTestSource source(display);
	ASSERT_TRUE(source.IsValid());

	bool accepted = false;
	ASSERT_TRUE(source.DragAndDrop(target.Id(), 50, 60,
		"file:///home/composer/dropped%20song.mid\r\n", &accepted));
	EXPECT_TRUE(accepted);
	ASSERT_TRUE(WaitUntil([&] { return target.Seen().dropped.load(); }));
	ASSERT_EQ(target.Seen().paths.size(), 1u);
	EXPECT_EQ(target.Seen().paths[0], "/home/composer/dropped song.mid");
	EXPECT_EQ(target.Seen().dropX, 50);
	EXPECT_EQ(target.Seen().dropY, 60);
	EXPECT_GE(target.Seen().moves.load(), 1);

	// A drag announced over one that never left ends that one first.
	target.Seen().leaves = 0;
	ASSERT_TRUE(source.DragOver(target.Id(), 20, 20, "file:///home/composer/first.mid\r\n"));
	EXPECT_EQ(target.Seen().leaves.load(), 0);
	ASSERT_TRUE(source.DragOver(target.Id(), 30, 30, "file:///home/composer/second.mid\r\n"));
	EXPECT_EQ(target.Seen().leaves.load(), 1);

	// Something that is no file brings no path and is refused.
	target.Seen().dropped = false;
	ASSERT_TRUE(source.DragAndDrop(target.Id(), 10, 10, "http://example.com/\r\n", &accepted));
	ASSERT_TRUE(WaitUntil([&] { return target.Seen().dropped.load(); }));
	EXPECT_FALSE(accepted);
	EXPECT_TRUE(target.Seen().paths.empty());
}
