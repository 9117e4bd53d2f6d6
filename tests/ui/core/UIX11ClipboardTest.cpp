// The edit boxes' clipboard on a real X server (Xvfb): text copied here is offered as the
// CLIPBOARD selection to other programs, and text another program owns is pasted here.
// The X11 headers come after gtest, whose names their macros would break.
// clang-format off
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/Wait.h"
#include "ui/core/UIX11Clipboard.h"
#include "platform/X11InputLock.h"
// clang-format on

namespace {

const char* TestDisplay()
{
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	return display != nullptr && display[0] != '\0' ? display : nullptr;
}

// Another program: reads the CLIPBOARD as UTF-8, or owns it with a text.
class OtherProgram {
public:
	explicit OtherProgram(const char* name) : fDisplay(XOpenDisplay(name))
	{
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
		fClipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
		fUtf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	}
	~OtherProgram()
	{
		XDestroyWindow(fDisplay, fWindow);
		XCloseDisplay(fDisplay);
	}

	std::string Read()
	{
		const Atom property = XInternAtom(fDisplay, "OTHER_PASTE", False);
		XConvertSelection(fDisplay, fClipboard, fUtf8, property, fWindow, CurrentTime);
		XFlush(fDisplay);
		XEvent event;
		if (!Next(SelectionNotify, &event) || event.xselection.property == None)
			return "<none>";
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = nullptr;
		XGetWindowProperty(fDisplay, fWindow, property, 0, 4096, True, AnyPropertyType, &type,
			&format, &count, &after, &data);
		std::string text(data != nullptr ? (const char*)data : "", count);
		if (data != nullptr)
			XFree(data);
		return text;
	}

	// Owns the clipboard and serves one request on a thread.
	void Own(const std::string& text)
	{
		XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
		XFlush(fDisplay);
		fServer = std::thread([this, text] {
			XEvent event;
			if (!Next(SelectionRequest, &event))
				return;
			const XSelectionRequestEvent& request = event.xselectionrequest;
			XChangeProperty(fDisplay, request.requestor, request.property, fUtf8, 8,
				PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
			XEvent reply;
			memset(&reply, 0, sizeof(reply));
			reply.xselection.type = SelectionNotify;
			reply.xselection.requestor = request.requestor;
			reply.xselection.selection = request.selection;
			reply.xselection.target = request.target;
			reply.xselection.property = request.property;
			reply.xselection.time = request.time;
			XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
			XFlush(fDisplay);
		});
	}
	void Join()
	{
		if (fServer.joinable())
			fServer.join();
	}

private:
	bool Next(int type, XEvent* event)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < deadline) {
			if (XPending(fDisplay) == 0) {
				pollfd fd = {ConnectionNumber(fDisplay), POLLIN, 0};
				poll(&fd, 1, 20);
				continue;
			}
			XNextEvent(fDisplay, event);
			if (event->type == type)
				return true;
		}
		return false;
	}

	Display* fDisplay;
	Window fWindow;
	Atom fClipboard, fUtf8;
	std::thread fServer;
};

}  // namespace

TEST(UIX11ClipboardTest, CopiedTextReachesOtherProgramsAndTheirsPastesHere)
{
	const char* display = TestDisplay();
	if (display == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the clipboard";
	X11InputLock turn(display);
	ASSERT_TRUE(turn.IsHeld());
	UIX11Clipboard clipboard(display);
	ASSERT_EQ(clipboard.InitCheck(), P_OK);
	OtherProgram other(display);

	clipboard.SetText("caf\xC3\xA9 copied");
	std::string mine;
	ASSERT_TRUE(clipboard.GetText(&mine));
	EXPECT_EQ(mine, "caf\xC3\xA9 copied");
	// The serving thread takes the selection on its next turn.
	std::string seen;
	(void)WaitUntil([&] {
		seen = other.Read();
		return seen == "caf\xC3\xA9 copied";
	});
	EXPECT_EQ(seen, "caf\xC3\xA9 copied");

	other.Own("from elsewhere");
	std::string pasted;
	EXPECT_TRUE(clipboard.GetText(&pasted));
	other.Join();
	EXPECT_EQ(pasted, "from elsewhere");
}
