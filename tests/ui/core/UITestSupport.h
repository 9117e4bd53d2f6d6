// Headless windows for the element and window tests, and an element that records what it hears.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "platform/PlatWindowHeadless.h"
#include "support/Wait.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

// Records every call it receives, in order, as short texts; safe from several threads.
class RecordingElement : public UIElement {
public:
	RecordingElement(PRect frame, const char* name, uint32 flags = 0, uint32 colour = 0) :
		UIElement(frame, name, flags | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0),
		fColour(colour)
	{
	}
	RecordingElement(int32 layoutMode, const char* name) :
		UIElement(layoutMode, name, 0, 0),
		fColour(0)
	{
	}

	void Draw(PBitmap* target) override
	{
		Log("draw");
		if (fColour != 0)
			FillRect(target, Frame(), 0, fColour);
	}
	void MouseDown(const UIMouseEvent& event) override
	{
		const PPoint p = event.position;
		Log("down " + Point(p) + " b" + std::to_string(UIBits(event.buttons)) + " c"
			+ std::to_string(event.clicks) + " m" + std::to_string(UIBits(event.modifiers)));
		fDownThread = CurrentThreadName();
		fLooperLocked = Window() != nullptr && Window()->IsLocked();
	}
	void MouseUp(const UIMouseEvent& event) override { Log("up " + Point(event.position)); }
	void MouseMoved(PPoint p, UITransit transit, PMessage*) override
	{
		Log("moved " + Point(p) + " t" + std::to_string((int32)transit));
	}
	void MouseWheel(const UIMouseEvent& event, float delta) override
	{
		const PPoint p = event.position;
		char text[64];
		snprintf(text, sizeof(text), "wheel %s %.2f m%u", Point(p).c_str(), delta,
			UIBits(event.modifiers));
		Log(text);
	}
	void MouseDownElsewhere(const UIMouseEvent& event) override
	{
		const PPoint p = event.position;
		Log("downelsewhere " + Point(p));
	}
	void MouseMovedElsewhere(PPoint p) override { Log("movedelsewhere " + Point(p)); }
	void Notice(uint32 code) override
	{
		char text[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code, 0};
		Log(std::string("notice ") + text);
	}

	void Log(const std::string& entry)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fLog.push_back(entry);
	}
	std::vector<std::string> TakeLog()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		std::vector<std::string> log;
		log.swap(fLog);
		return log;
	}
	int32 Count(const std::string& prefix)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		int32 count = 0;
		for (const std::string& entry : fLog)
			count += entry.rfind(prefix, 0) == 0 ? 1 : 0;
		return count;
	}

	static std::string Point(PPoint p)
	{
		return std::to_string((int)p.x) + "," + std::to_string((int)p.y);
	}
	static std::string CurrentThreadName()
	{
		char name[32] = {};
		pthread_getname_np(pthread_self(), name, sizeof(name));
		return name;
	}

	std::string fDownThread;
	bool fLooperLocked = false;

private:
	uint32 fColour;
	std::mutex fMutex;
	std::vector<std::string> fLog;
};

// A window on the headless backend, shown and running; Quit on destruction.
class HeadlessWindow {
public:
	explicit HeadlessWindow(PRect frame = PRect(100, 100, 420, 340), uint32 flags = 0x33,
		const char* name = "test", bool show = true)
	{
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		fWindow = new UIWindow(frame, name, "Test", 1, flags);
		fNative = static_cast<PlatWindowHeadless*>(fWindow->NativeWindow());
		if (show) {
			fWindow->Show();
			Idle();
		}
	}
	~HeadlessWindow()
	{
		if (fWindow != nullptr)
			fWindow->Quit();
	}
	HeadlessWindow(const HeadlessWindow&) = delete;
	HeadlessWindow& operator=(const HeadlessWindow&) = delete;

	UIWindow* operator->() const { return fWindow; }
	UIWindow* Get() const { return fWindow; }
	PlatWindowHeadless* Native() const { return fNative; }
	// The window gone by other means (a quit it handled itself).
	void Forget() { fWindow = nullptr; }

	// Changes the window's elements from the test's thread as any thread other than the
	// window's must: under the hierarchy lock.
	template <typename Change>
	void Locked(Change change)
	{
		UIHierarchyLocker locker(fWindow);
		change();
	}

	// The window's layers as they stand, counted under its hierarchy lock.
	int32 CountLayers()
	{
		UIHierarchyLocker locker(fWindow);
		return fWindow->CountLayers();
	}

	// Waits until the window thread and the looper have handled everything sent so far.
	void Idle()
	{
		for (int32 i = 0; i < 2; i++) {
			fNative->WaitUntilIdle();
			if (fWindow->IsRunning() && fWindow->ThreadId() != 0) {
				PMessage reply;
				(void)fWindow->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
			}
		}
		fNative->WaitUntilIdle();
	}

	void Inject(int32 type, int32 x, int32 y, uint32 buttons = 0, int32 clicks = 1)
	{
		PlatEvent event;
		event.type = type;
		event.x = x;
		event.y = y;
		event.buttons = buttons;
		event.clicks = clicks;
		fNative->Inject(event);
	}
	void Press(int32 x, int32 y, uint32 buttons = 1, int32 clicks = 1)
	{
		Inject(kPlatEventMouseDown, x, y, buttons, clicks);
		fNative->WaitUntilIdle();
	}
	void Release(int32 x, int32 y)
	{
		Inject(kPlatEventMouseUp, x, y);
		fNative->WaitUntilIdle();
	}
	void Move(int32 x, int32 y, uint32 buttons = 0)
	{
		Inject(kPlatEventMouseMoved, x, y, buttons);
		fNative->WaitUntilIdle();
	}

	// The element added under the root at frame, drawing in colour.
	RecordingElement* AddRecording(PRect frame, const char* name, uint32 flags, uint32 colour = 0)
	{
		auto* element = new RecordingElement(frame, name, flags, colour);
		fWindow->RootElement()->AddChild(element);
		(void)element->TakeLog();
		return element;
	}

private:
	UIWindow* fWindow;
	PlatWindowHeadless* fNative;
};
