// A pixel buffer with a bitmap view for the control tests, and pinned fonts.
#pragma once

#include <vector>

#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"

struct TestCanvas {
	TestCanvas(int32 w, int32 h, uint32 fill = 0, PPoint origin = PPoint()) :
		pixels((size_t)w * h, fill),
		bitmap(PRect(origin.x, origin.y, origin.x + w, origin.y + h), 4, pixels.data())
	{
	}

	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * bitmap.Width() + x]; }
	void Set(int32 x, int32 y, uint32 value) { pixels[(size_t)y * bitmap.Width() + x] = value; }

	std::vector<uint32> pixels;
	PBitmap bitmap;
};

inline void PinControlTestFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Arial", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/PLocker.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "support/Wait.h"
#include "ui/core/UITestSupport.h"

// The threads waiting for a looper's lock, which the looper keeps to itself.
struct LooperLockWaiters : PLooper {
	static int32 Of(PLooper* looper)
	{
		return (looper->*(&LooperLockWaiters::LooperLock))()->CountWaiters();
	}
};

// A control whose press has an edit box open: this thread takes the window's lock, Return
// closes the box (through the window thread, which needs no lock for it), and once the press
// waits for the lock the control is deleted, as its owner would under the lock; its destructor
// waits for the press. True when the deletion finished; otherwise the two wait for each other
// for good, so a test runs this in a child process.
inline bool DeleteWhileItsPressWaitsForTheWindow(HeadlessWindow& window, UIElement* control)
{
	std::atomic<bool> deleted{false};
	std::thread owner([&] {
		if (!window->Lock())
			return;
		PlatEvent enter;
		enter.type = kPlatEventKeyDown;
		enter.key = kPlatKeyReturn;
		window.Native()->Inject(enter);
		(void)WaitUntil([&] { return LooperLockWaiters::Of(window.Get()) != 0; });
		if (window->LockHierarchy()) {
			window->RootElement()->RemoveChild(control);
			window->UnlockHierarchy();
		}
		delete control;
		deleted.store(true);
		window->Unlock();
	});
	(void)WaitUntil([&] { return deleted.load(); });
	if (!deleted.load()) {
		owner.detach();
		return false;
	}
	owner.join();
	return true;
}

// Copies of every message a window's looper receives with the what code, in order.
class PostedMessages {
public:
	PostedMessages(UIWindow* window, uint32 what) : fWhat(what)
	{
		PMessage install(FourCC('i', 'n', 's', 't'));
		install.SetCallback(
			[](void* cookie, PMessage*) {
				PostedMessages* self = (PostedMessages*)cookie;
				(void)self->fWindow->AddHandler(self->fWhat, Record, self);
				return true;
			},
			this);
		fWindow = window;
		PMessage reply;
		(void)window->PostMessage(&install, nullptr, &reply);
	}

	int32 Count()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return (int32)fMessages.size();
	}
	// The n-th message received, null when there is none.
	PMessage* At(int32 index)
	{
		std::lock_guard<std::mutex> lock(fLock);
		return index < (int32)fMessages.size() ? fMessages[(size_t)index].get() : nullptr;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fMessages.clear();
	}

private:
	static bool Record(void* cookie, PMessage* message)
	{
		PostedMessages* self = (PostedMessages*)cookie;
		std::lock_guard<std::mutex> lock(self->fLock);
		self->fMessages.emplace_back(new PMessage(*message));
		return true;
	}

	UIWindow* fWindow = nullptr;
	uint32 fWhat;
	std::mutex fLock;
	std::vector<std::unique_ptr<PMessage>> fMessages;
};
