// The in-place edit box: the modal edit loop driven through a scripted host, its outcomes, the
// copy back into the caller's buffer, callbacks and the clipboard.
#include "ui/core/EditBox.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PSystem.h"
#include "support/Wait.h"
#include "ui/core/UIClipboard.h"

namespace {

class ScriptedHost : public EditBoxHost {
public:
	bool refuse = false;

	bool AttachEditBox(UIEditBox* box) override
	{
		if (refuse)
			return false;
		std::lock_guard<std::mutex> hold(fLock);
		fBox = box;
		fAttached++;
		fChanged.notify_all();
		return true;
	}
	void DetachEditBox(UIEditBox* box) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fBox == box)
			fBox = nullptr;
	}
	void InvalidateEditBox(UIEditBox*, PRect) override {}
	PPoint ScreenToHost(PPoint screen) override { return PPoint(screen.x - 100, screen.y - 50); }

	// Waits for the n-th box to open.
	UIEditBox* WaitForBox(int32 n = 1)
	{
		std::unique_lock<std::mutex> hold(fLock);
		fChanged.wait_for(hold, std::chrono::seconds(10),
			[&] { return fAttached >= n && fBox != nullptr; });
		return fBox;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	UIEditBox* fBox = nullptr;
	int32 fAttached = 0;
};

struct Calls {
	int32 enter = 0;
	int32 change = 0;
	uint32 thread = 0;
	std::string textAtEnter;
};

void OnEnter(EditBoxRequest* request, void* cookie)
{
	Calls* calls = (Calls*)cookie;
	calls->enter++;
	calls->thread = CurrentThreadId();
	calls->textAtEnter = request->Buffer();
}

void OnChange(EditBoxRequest*, void* cookie)
{
	((Calls*)cookie)->change++;
}

// Runs OpenEditBox on a thread of its own, as a mouse-down thread would.
class EditRun {
public:
	EditRun(ScriptedHost* host, char* buffer, int32 capacity, uint32 flags, Calls* calls)
	{
		EditBoxRequest* request = new EditBoxRequest(PRect(0, 0, 120, 20), buffer, capacity, flags,
			OnEnter, OnChange, calls);
		request->SetHost(host);
		fRequest = request;
		fThread = std::thread([this, request] {
			fThreadId = CurrentThreadId();
			fOutcome = OpenEditBox(request);
		});
	}
	int32 Join()
	{
		fThread.join();
		return fOutcome;
	}
	EditBoxRequest* Request() const { return fRequest; }
	uint32 ThreadId() const { return fThreadId; }

private:
	std::thread fThread;
	EditBoxRequest* fRequest;
	int32 fOutcome = -2;
	uint32 fThreadId = 0;
};

}  // namespace

TEST(EditBoxTest, EnterAcceptsTheTypedTextOnTheBoxThread)
{
	ScriptedHost host;
	char buffer[kEditBoxFieldCapacity + 1] = "old";
	Calls calls;
	EditRun run(&host, buffer, kEditBoxFieldCapacity, kEditBoxFieldFlags, &calls);
	UIEditBox* box = host.WaitForBox();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->Text(), "old");
	// Opened with everything selected: typing replaces it.
	box->PostText("n\xC3\xA9");
	box->PostText("w");
	box->PostKey(kKeyEnter, UIModifier::kNone);
	EXPECT_EQ(run.Join(), 0);
	EXPECT_STREQ(buffer, "n\xC3\xA9w");
	EXPECT_EQ(calls.enter, 1);
	EXPECT_EQ(calls.change, 2);
	EXPECT_EQ(calls.textAtEnter, "n\xC3\xA9w");
	EXPECT_EQ(calls.thread, run.ThreadId());
}

TEST(EditBoxTest, OutcomesOfEscapeFocusAndClose)
{
	struct Case {
		const char* name;
		int32 outcome;
	};
	for (const Case& c :
		{Case{"escape", -1}, Case{"focus", 0}, Case{"close", 0}, Case{"escape-then-close", -1}}) {
		ScriptedHost host;
		char buffer[32] = "";
		Calls calls;
		EditRun run(&host, buffer, sizeof(buffer), kEditBoxRenameFlags, &calls);
		UIEditBox* box = host.WaitForBox();
		ASSERT_NE(box, nullptr);
		box->PostText("typed");
		const std::string name = c.name;
		if (name == "escape" || name == "escape-then-close")
			box->PostKey(kKeyEscape, UIModifier::kNone);
		if (name == "focus")
			box->PostFocusLost();
		if (name == "close" || name == "escape-then-close")
			CloseEditBox(run.Request());
		EXPECT_EQ(run.Join(), c.outcome) << c.name;
		EXPECT_STREQ(buffer, "typed") << c.name;
		EXPECT_EQ(calls.enter, 0) << c.name;
	}
}

TEST(EditBoxTest, CopyBackHonoursTheCapacityAtACharacter)
{
	ScriptedHost host;
	char buffer[kEditBoxRenameCapacity + 8];
	memset(buffer, '#', sizeof(buffer));
	buffer[0] = '\0';
	Calls calls;
	EditRun run(&host, buffer, kEditBoxRenameCapacity, kEditBoxRenameFlags, &calls);
	UIEditBox* box = host.WaitForBox();
	ASSERT_NE(box, nullptr);
	box->PostText(std::string(200, 'x').c_str());
	box->PostKey(kKeyEnter, UIModifier::kNone);
	EXPECT_EQ(run.Join(), 0);
	EXPECT_EQ(strlen(buffer), 126u);
	EXPECT_EQ(buffer[kEditBoxRenameCapacity], '#');

	// 125 bytes then a two-byte character: it does not fit into the last byte.
	ScriptedHost second;
	buffer[0] = '\0';
	EditRun cut(&second, buffer, kEditBoxRenameCapacity, kEditBoxRenameFlags, &calls);
	box = second.WaitForBox();
	ASSERT_NE(box, nullptr);
	box->PostText((std::string(125, 'y') + "\xC3\xA9").c_str());
	box->PostKey(kKeyEnter, UIModifier::kNone);
	EXPECT_EQ(cut.Join(), 0);
	EXPECT_EQ(strlen(buffer), 125u);
}

TEST(EditBoxTest, FailsAtOnceWithoutAHostThatTakesIt)
{
	char buffer[16] = "keep";
	EditBoxRequest* orphan = new EditBoxRequest(PRect(0, 0, 10, 10), buffer, sizeof(buffer), 1,
		nullptr, nullptr, nullptr);
	EXPECT_EQ(OpenEditBox(orphan), -1);
	ScriptedHost host;
	host.refuse = true;
	EditBoxRequest* refused = new EditBoxRequest(PRect(0, 0, 10, 10), buffer, sizeof(buffer), 1,
		nullptr, nullptr, nullptr);
	refused->SetHost(&host);
	EXPECT_EQ(OpenEditBox(refused), -1);
	EXPECT_STREQ(buffer, "keep");
	EXPECT_FALSE(CloseEditBox(nullptr));
}

TEST(EditBoxTest, ScreenRequestsOpenInTheActiveHost)
{
	ScriptedHost host;
	SetActiveEditBoxHost(&host);
	char buffer[16] = "";
	EditBoxRequest* request = new EditBoxRequest(PRect(110.7f, 60.2f, 210, 80), buffer,
		sizeof(buffer), 1, nullptr, nullptr, nullptr);
	std::thread edit([&] { EXPECT_EQ(OpenEditBox(request), 0); });
	UIEditBox* box = host.WaitForBox();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->Frame(), PRect(10, 10, 109, 29));
	box->PostKey(kKeyEnter, UIModifier::kNone);
	edit.join();
	ClearActiveEditBoxHost(&host);
}

TEST(EditBoxTest, TextCopiedInOneBoxPastesIntoAnother)
{
	ScriptedHost host;
	char first[32] = "copy me";
	char second[32] = "x";
	Calls calls;
	EditRun one(&host, first, sizeof(first), kEditBoxRenameFlags, &calls);
	UIEditBox* box = host.WaitForBox(1);
	ASSERT_NE(box, nullptr);
	box->PostKey('A', UIModifier::kControl);
	box->PostKey('X', UIModifier::kControl);
	box->PostKey(kKeyEnter, UIModifier::kNone);
	EXPECT_EQ(one.Join(), 0);
	EXPECT_STREQ(first, "");
	EXPECT_EQ(ClipboardText(), "copy me");

	EditRun two(&host, second, sizeof(second), kEditBoxSingleLine, &calls);
	box = host.WaitForBox(2);
	ASSERT_NE(box, nullptr);
	box->PostKey('V', UIModifier::kControl);
	box->PostKey(kKeyEnter, UIModifier::kNone);
	EXPECT_EQ(two.Join(), 0);
	EXPECT_STREQ(second, "xcopy me");
}

// #pragma mark - in a window

#include "support/WindowIdle.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

namespace {

// A field that opens its box over its own frame on a press, on a press thread of its own unless
// told to take the press on the window thread.
class FieldElement : public UIElement {
public:
	explicit FieldElement(PRect frame, uint32 pressThread = UI_FLAG_PRESS_THREAD) :
		UIElement(frame, "field",
			UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN | pressThread | UI_FLAG_PREFER_FRAME, 1, 4096, 1,
			4096, 0, 0)
	{
	}
	void MouseDown(const UIMouseEvent&) override
	{
		EditBoxRequest* request = new EditBoxRequest(Frame(), fBuffer, sizeof(fBuffer),
			kEditBoxFieldFlags, nullptr, nullptr, nullptr);
		request->SetHost(EditBoxHostOf(Window()));
		fRequest = request;
		// The window keeps handling messages while the box is open.
		if ((Flags() & UI_FLAG_PRESS_THREAD) != 0)
			Window()->Unlock();
		fOutcome = OpenEditBox(request);
		fDone = true;
	}

	std::atomic<EditBoxRequest*> fRequest{nullptr};
	char fBuffer[64] = "start";
	std::atomic<int32> fOutcome{-2};
	std::atomic<bool> fDone{false};
};

void Key(PlatWindowHeadless* native, int32 key, const char* text = "")
{
	PlatEvent event;
	event.type = kPlatEventKeyDown;
	event.key = key;
	snprintf(event.text, sizeof(event.text), "%s", text);
	native->Inject(event);
	event.type = kPlatEventKeyUp;
	native->Inject(event);
}

// A field in the window, pressed: its box is open.
FieldElement* OpenField(HeadlessWindow& window)
{
	FieldElement* field = new FieldElement(PRect(20, 30, 220, 52));
	window->RootElement()->AddChild(field);
	window.Idle();
	window.Press(40, 40);
	window.Release(40, 40);
	EXPECT_TRUE(WaitUntil([&] { return window.CountLayers() > 0; }));
	return field;
}

}  // namespace

TEST(EditBoxWindowTest, TypedTextArrivesAsUtf8AndEnterAccepts)
{
	InstallToolkitServices();
	HeadlessWindow window;
	FieldElement* field = OpenField(window);
	ASSERT_EQ(window.CountLayers(), 1);
	// The box opens in the field's own window at the field's own frame.
	EXPECT_EQ(window->LayerAt(0)->element->Frame(), PRect(20, 30, 220, 52));
	Key(window.Native(), 'N', "n");
	Key(window.Native(), 'E', "\xC3\xA9");
	Key(window.Native(), 'W', "w");
	Key(window.Native(), kPlatKeyBack);
	Key(window.Native(), 'W', "W");
	window.Idle();
	// The box draws itself over the field: white behind the text.
	EXPECT_EQ(window.Native()->ScreenPixel(218, 50), 0xFFFFFFFFu);
	Key(window.Native(), kPlatKeyReturn, "\r");
	ASSERT_TRUE(WaitUntil([&] { return field->fDone.load(); }));
	EXPECT_EQ(field->fOutcome, 0);
	EXPECT_STREQ(field->fBuffer, "n\xC3\xA9W");
	window.Idle();
	EXPECT_EQ(window.CountLayers(), 0);
}

// An open box takes the keys: the window is idle once the box has them, and a request after the
// Return that closes it waits for the window itself.
TEST(EditBoxWindowTest, AnIdleRequestWaitsForTheBoxToTakeTheKeysBeforeIt)
{
	InstallToolkitServices();
	HeadlessWindow window;
	FieldElement* field = OpenField(window);
	ASSERT_EQ(window.CountLayers(), 1);
	for (const char* letter : {"a", "b", "c"})
		Key(window.Native(), letter[0] - 'a' + 'A', letter);
	ASSERT_TRUE(WaitForWindowIdle(window.Get()));
	ASSERT_NE(field->fRequest.load()->Box(), nullptr);
	EXPECT_EQ(field->fRequest.load()->Box()->Text(), "abc");
	Key(window.Native(), kPlatKeyReturn, "\r");
	ASSERT_TRUE(WaitForWindowIdle(window.Get()));
	EXPECT_TRUE(field->fDone.load());
	EXPECT_STREQ(field->fBuffer, "abc");
}

TEST(EditBoxWindowTest, APressElsewhereAcceptsAndAClosingWindowEndsTheBox)
{
	InstallToolkitServices();
	HeadlessWindow window;
	FieldElement* field = OpenField(window);
	ASSERT_EQ(window.CountLayers(), 1);
	Key(window.Native(), 'X', "x");
	// A press inside the box stays with the box.
	window.Press(100, 40);
	window.Release(100, 40);
	window.Idle();
	EXPECT_FALSE(field->fDone);
	window.Press(300, 200);
	window.Release(300, 200);
	ASSERT_TRUE(WaitUntil([&] { return field->fDone.load(); }));
	EXPECT_EQ(field->fOutcome, 0);
	EXPECT_STREQ(field->fBuffer, "x");

	// A second box, then the window goes: the box ends, and the window waits for it.
	field->fDone = false;
	window.Press(40, 40);
	window.Release(40, 40);
	ASSERT_TRUE(WaitUntil([&] { return window.CountLayers() > 0; }));
	ASSERT_EQ(window.CountLayers(), 1);
}

// The window thread paints a box and brings it its keys: a box asked for on that thread fails at
// once instead of waiting for ever, and the window goes on.
TEST(EditBoxWindowTest, ABoxAskedForOnTheWindowThreadFailsAtOnce)
{
	InstallToolkitServices();
	HeadlessWindow window;
	FieldElement* field = new FieldElement(PRect(20, 30, 220, 52), 0);
	window->RootElement()->AddChild(field);
	window.Idle();
	window.Inject(kPlatEventMouseDown, 40, 40, 1);
	const bool done = WaitUntil([&] { return field->fDone.load(); });
	// A box left waiting is closed from here, so that the test ends.
	if (!done)
		(void)CloseEditBox(field->fRequest.load());
	ASSERT_TRUE(done);
	EXPECT_EQ(field->fOutcome, -1);
	EXPECT_STREQ(field->fBuffer, "start");
	window.Release(40, 40);
	window.Idle();
	EXPECT_EQ(window.CountLayers(), 0);
}
