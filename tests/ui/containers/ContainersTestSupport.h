// Shared pieces of the container tests: a scrolled element that records its offsets, a canvas,
// and a headless window with the toolkit's services.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/PSystem.h"
#include "support/Wait.h"
#include "ui/core/UITestSupport.h"
#include "ui/core/UIToolkitServices.h"

struct Canvas {
	Canvas(int32 w, int32 h, uint32 fill = 0) :
		pixels((size_t)w * h, fill),
		bitmap(PRect(0, 0, w, h), 4, pixels.data())
	{
	}
	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * bitmap.Width() + x]; }
	std::vector<uint32> pixels;
	PBitmap bitmap;
};

// An element whose content scrolls; every offset it is given is kept.
class ScrolledElement : public UIElement {
public:
	explicit ScrolledElement(PRect frame) :
		UIElement(frame, "scrolled", UI_FLAG_DRAWS, 1, 4096, 1, 4096, 0, 0)
	{
	}
	void ScrollTo(PPoint offset) override
	{
		UIElement::ScrollTo(offset);
		std::lock_guard<std::mutex> lock(fMutex);
		fOffsets.push_back(ScrollOffset().y);
		fTimes.push_back(SystemTimeMicroseconds());
	}
	// The last vertical offset the element was scrolled to, -1 before the first.
	float LastOffset()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fOffsets.empty() ? -1 : fOffsets.back();
	}
	std::vector<float> Offsets()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fOffsets;
	}
	std::vector<ptime_t> Times()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fTimes;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fOffsets.clear();
		fTimes.clear();
	}

private:
	std::mutex fMutex;
	std::vector<float> fOffsets;
	std::vector<ptime_t> fTimes;
};

inline void InstallServicesOnce()
{
	static bool installed = false;
	if (!installed) {
		InstallToolkitServices();
		installed = true;
	}
}
