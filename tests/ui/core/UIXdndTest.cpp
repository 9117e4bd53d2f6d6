// Files dropped from another program through XDND, on a real X server (Xvfb): the drop arrives
// as '_DRP' with the file's path and the drop point in window coordinates.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "XdndTestSource.h"
#include "X11InputLock.h"
#include "framework/PMessage.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIXdnd.h"

namespace {

// Its methods run on the thread that feeds events to the drop target, while the test reads the
// fields from its own thread, so the atomic flag is what tells the test that a drop is there to
// read.
class Recorder : public UIXdndListener {
public:
	void XdndMoved(PPoint where, const PMessage*) override
	{
		moves++;
		lastMove = where;
	}
	void XdndLeft() override { leaves++; }
	void XdndDropped(PMessage* message) override
	{
		// Takes ownership of the message, freeing that of an earlier drop. The flag is set last: a
		// reader that sees it true also sees the new message and the moves counted before it.
		drop.reset(message);
		dropped = true;
	}

	int32 moves = 0;
	int32 leaves = 0;
	PPoint lastMove;
	std::unique_ptr<PMessage> drop;
	std::atomic<bool> dropped{false};
};

// A plain X window with a drop target, served on a thread of its own.
class TargetWindow {
public:
	explicit TargetWindow(const char* name) : fDisplay(XOpenDisplay(name))
	{
		if (fDisplay == nullptr)
			return;
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
		XMapWindow(fDisplay, fWindow);
		fTarget.reset(new UIXdndTarget(fDisplay, fWindow, &fRecorder));
		// Waits until the server has handled the requests made so far, so the window exists there
		// before another connection is given its id.
		XSync(fDisplay, False);
		fThread = std::thread([this] { Serve(); });
	}
	~TargetWindow()
	{
		// Without a display no thread was started, and joining it would throw.
		if (fDisplay == nullptr)
			return;
		fQuit = true;
		// The thread uses both the target and the connection, so it ends before either goes; the
		// connection closes last because destroying the window needs it.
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
			// Events Xlib has already queued no longer make the socket readable, so the queue is
			// checked before polling. The 20 ms limit lets the loop notice fQuit when no input
			// comes.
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
	std::unique_ptr<UIXdndTarget> fTarget;
	std::atomic<bool> fQuit{false};
	std::thread fThread;
};

} // namespace

TEST(UIXdndTest, AFileDroppedFromAnotherProgramArrivesAsDropFiles)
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
	ASSERT_TRUE(source.DragAndDrop(target.Id(), 50, 60, "file:///tmp/dropped%20song.mid\r\n", &accepted));
	EXPECT_TRUE(accepted);
	// Waits at most about 5 seconds, 500 turns of 10 ms.
	for (int32 i = 0; i < 500 && !target.Seen().dropped; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_TRUE(target.Seen().dropped);
	const PMessage* drop = target.Seen().drop.get();
	EXPECT_EQ(drop->what, kDropFilesWhat);
	// The scheme and line end are gone, %20 has become a space and the slashes are backslashes.
	EXPECT_STREQ(drop->GetString("file", 0), "\\tmp\\dropped song.mid");
	PPoint point;
	ASSERT_EQ(drop->FindPoint("drop_point", &point), P_OK);
	EXPECT_EQ(point.x, 50);
	EXPECT_EQ(point.y, 60);
	EXPECT_GE(target.Seen().moves, 1);

	// Something that is no file arrives as 'UNKN' and is refused.
	target.Seen().dropped = false;
	ASSERT_TRUE(source.DragAndDrop(target.Id(), 10, 10, "http://example.com/\r\n", &accepted));
	// The flag was cleared before this drag, so the first drop cannot end the wait.
	for (int32 i = 0; i < 500 && !target.Seen().dropped; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_TRUE(target.Seen().dropped);
	// The source is told no, yet the listener still gets the message.
	EXPECT_FALSE(accepted);
	EXPECT_EQ(target.Seen().drop->what, kDropUnknownWhat);
}
