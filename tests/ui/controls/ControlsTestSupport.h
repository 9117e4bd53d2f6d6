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

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/PMessage.h"
#include "ui/core/UITestSupport.h"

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

// True once the condition holds, polled every 5 ms; false when it still fails after the time.
template <typename F>
bool WaitFor(F condition, int32 milliseconds = 5000)
{
	const auto deadline =
		std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return condition();
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}
