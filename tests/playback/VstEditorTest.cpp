// Plug-in editors under a real X server: the window made at load, showing through an editor
// thread with idle ticks, resizing from the plug-in, the close button and deletion.
#include <memory>
#include <mutex>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "platform/PlatEditorWindow.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "EngineTestSupport.h"
#include "VstTestSupport.h"

// Last: Xlib defines names such as Status as macros.
#include <X11/Xlib.h>

namespace {

class VstEditorTest : public testing::Test {
protected:
	void SetUp() override
	{
		const char* display = getenv("MELVANTA_TEST_DISPLAY");
		if (display == nullptr || display[0] == '\0')
			GTEST_SKIP()
				<< "MELVANTA_TEST_DISPLAY is not set (start Xvfb with tools/test-services.sh)";
		// An X server resets itself when its last client leaves; it takes connections again
		// a moment later.
		ASSERT_TRUE(WaitUntil([&] { return (fDisplay = XOpenDisplay(display)) != nullptr; }))
			<< "cannot open " << display;
		PlatEditorWindow::SetDisplayName(display);
		fHost = std::make_unique<VstHost>(nullptr);
		ASSERT_EQ(fHost->Start(), P_OK);
	}

	void TearDown() override
	{
		fHost.reset();
		PlatEditorWindow::SetDisplayName(nullptr);
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}

	bool IsMapped(PlatEditorWindow* window)
	{
		XWindowAttributes attributes;
		if (XGetWindowAttributes(fDisplay, (Window)window->NativeHandle(), &attributes) == 0)
			return false;
		return attributes.map_state == IsViewable;
	}

	// What the window manager sends when the user presses the close button.
	void PressCloseButton(PlatEditorWindow* window)
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = (Window)window->NativeHandle();
		event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] = (long)XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
		XSendEvent(fDisplay, (Window)window->NativeHandle(), False, NoEventMask, &event);
		XFlush(fDisplay);
	}

	TestPluginHandle fPlugin;
	Display* fDisplay = nullptr;
	std::unique_ptr<VstHost> fHost;
};

struct ClosedLog {
	std::mutex lock;
	std::vector<uint32> whats;

	static bool Handle(void* cookie, PMessage* message)
	{
		ClosedLog* log = static_cast<ClosedLog*>(cookie);
		std::lock_guard<std::mutex> locker(log->lock);
		log->whats.push_back(message->what);
		return true;
	}
};

}  // namespace

TEST_F(VstEditorTest, EditorOpensInAnXWindowShowsClosesAndIsDestroyed)
{
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	ASSERT_TRUE(instance->HasEditorWindow());
	PlatEditorWindow* window = instance->EditorWindow();
	// The window is made hidden at load; the plug-in's editor waits for its first showing.
	EXPECT_EQ(fPlugin->editorOpens, 0);
	EXPECT_FALSE(IsMapped(window));

	PLooper looper("editor listener");
	ClosedLog log;
	ASSERT_EQ(looper.AddHandler(FourCC('*', '*', '*', '*'), ClosedLog::Handle, &log), P_OK);
	looper.Run();
	instance->AddListener(&looper, nullptr);
	instance->SetEditorTitle("Track 1: Test Instrument");

	ASSERT_EQ(instance->OpenEditor(), 0);
	ASSERT_TRUE(WaitUntil([&] { return fHost->IsEditorOpen(instance); }));
	EXPECT_TRUE(WaitUntil([&] { return IsMapped(window); }));
	// Opened inside our window, sized to the plug-in's rectangle.
	EXPECT_EQ(fPlugin->editorOpens, 1);
	EXPECT_EQ((uintptr_t)fPlugin->editorParent, window->NativeHandle());
	int32_t width = 0;
	int32_t height = 0;
	ASSERT_TRUE(window->GetClientSize(&width, &height));
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 240);
	char title[128];
	ASSERT_TRUE(window->GetTitle(title, sizeof(title)));
	EXPECT_STREQ(title, "Track 1: Test Instrument");
	// Open already: brought to the front with its title set again.
	instance->SetEditorTitle("Renamed");
	EXPECT_EQ(instance->OpenEditor(), 0);
	ASSERT_TRUE(window->GetTitle(title, sizeof(title)));
	EXPECT_STREQ(title, "Renamed");
	EXPECT_TRUE(WaitUntil([&] { return fPlugin->editorIdles >= 2; }));

	// The plug-in asks for another size.
	EXPECT_EQ(VstHost::HostCallback(instance->Effect(), kVstHostSizeWindow, 640, 480, nullptr,
				  0.0f),
		1);
	ASSERT_TRUE(window->GetClientSize(&width, &height));
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);

	// The close button hides the window and tells the listeners; the editor stays open inside.
	PressCloseButton(window);
	ASSERT_TRUE(WaitUntil([&] { return !fHost->IsEditorOpen(instance); }));
	EXPECT_TRUE(WaitUntil([&] { return !IsMapped(window); }));
	EXPECT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> locker(log.lock);
		return !log.whats.empty();
	}));
	ASSERT_TRUE(WaitForLooper(&looper));
	{
		std::lock_guard<std::mutex> locker(log.lock);
		ASSERT_EQ(log.whats.size(), 1u);
		EXPECT_EQ(log.whats[0], (uint32)FourCC('V', 's', 't', 'C'));
	}
	EXPECT_EQ(fPlugin->editorCloses, 0);
	int32 idles = fPlugin->editorIdles;
	// Watched for longer than a few idle periods.
	PlatSleepMilliseconds(300);
	EXPECT_EQ(fPlugin->editorIdles, idles);

	// Shown again through a new editor thread.
	ASSERT_EQ(instance->OpenEditor(), 0);
	ASSERT_TRUE(WaitUntil([&] { return fHost->IsEditorOpen(instance); }));
	EXPECT_TRUE(WaitUntil([&] { return IsMapped(window); }));
	EXPECT_TRUE(WaitUntil([&] { return fPlugin->editorIdles > idles; }));

	// Deleting a shown editor takes it out of the open lists and closes the plug-in's editor.
	instance->RemoveListener(nullptr, nullptr);
	fHost->ReleaseInstance(instance);
	EXPECT_FALSE(fHost->IsEditorOpen(instance));
	EXPECT_EQ(fPlugin->editorCloses, 1);
}

// A plug-in whose toolkit makes every X error end the process (GTK's does, once its editor
// opens) leaves the program's handler in place: an error of the program's own windows, after
// the editor opened and while it idles, is not the end of it.
TEST_F(VstEditorTest, APluginsXErrorHandlerDoesNotOutliveItsCall)
{
	fPlugin->config.fatalXErrorHandler = true;
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	const auto provoke = [&] {
		XMapWindow(fDisplay, (Window)0x7FFFFFF);
		XSync(fDisplay, False);
	};
	ASSERT_EQ(instance->OpenEditor(), 0);
	ASSERT_TRUE(WaitUntil([&] { return fHost->IsEditorOpen(instance); }));
	ASSERT_EQ(fPlugin->editorOpens, 1);
	provoke();
	const int32 idles = fPlugin->editorIdles;
	ASSERT_TRUE(WaitUntil([&] { return fPlugin->editorIdles > idles + 2; }));
	provoke();
	fHost->ReleaseInstance(instance);
	provoke();
}

TEST_F(VstEditorTest, ProbesAndPluginsWithoutEditorOpenNone)
{
	VstInstance* probe =
		fHost->GetInstance(TestInstrumentPath().c_str(), false, nullptr, kVstProbeOwnerTag);
	ASSERT_NE(probe, nullptr);
	EXPECT_FALSE(probe->HasEditorWindow());
	EXPECT_EQ(probe->OpenEditor(), -1);
	fHost->ReleaseInstance(probe);

	fPlugin->config.flags &= ~kVstFlagHasEditor;
	VstInstance* plain =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(plain, nullptr);
	EXPECT_FALSE(plain->HasEditorWindow());
	EXPECT_EQ(plain->OpenEditor(), -1);
	EXPECT_EQ(fPlugin->editorOpens, 0);
	fHost->ReleaseInstance(plain);
}

// A plug-in's editor is built for a window the user shows, never for every instance at load: an
// instance whose editor was never shown is deleted without one (a toolkit may leave a timer of a
// closed editor behind, for the next instance's idle to run over freed data).
TEST_F(VstEditorTest, AnEditorNeverShownIsNeverBuilt)
{
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	ASSERT_TRUE(instance->HasEditorWindow());
	fHost->ReleaseInstance(instance);
	EXPECT_EQ(fPlugin->editorOpens, 0);
	EXPECT_EQ(fPlugin->editorCloses, 0);
}

TEST_F(VstEditorTest, CloseEditorDestroysTheWindow)
{
	VstInstance* instance =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true);
	ASSERT_NE(instance, nullptr);
	ASSERT_EQ(instance->OpenEditor(), 0);
	ASSERT_TRUE(WaitUntil([&] { return fHost->IsEditorOpen(instance); }));
	fHost->CloseEditor(instance);
	EXPECT_FALSE(fHost->IsEditorOpen(instance));
	EXPECT_FALSE(instance->HasEditorWindow());
	EXPECT_EQ(fPlugin->editorCloses, 1);
	EXPECT_EQ(instance->OpenEditor(), -1);
	fHost->ReleaseInstance(instance);
	EXPECT_EQ(fPlugin->editorCloses, 1);
}
