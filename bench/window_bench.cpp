// Time of one full 1920 x 1080 composite and copy to the screen, on the headless backend and,
// when an X server is named (MELVANTA_TEST_DISPLAY, else DISPLAY), to an X11 window; beside a
// memcpy of one frame measured in the same run. Target: composite + copy within 4x the memcpy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/PBitmapDraw.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kFrames = 200;
constexpr double kTargetRatio = 4.0;

using Clock = std::chrono::steady_clock;

// The window's whole client area, redrawn opaque on every composite.
class FullFrame : public UIElement {
public:
	FullFrame() :
		UIElement(PRect(0, 0, kWidth, kHeight), "frame", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1,
			4096, 1, 4096, 0, 0)
	{
	}
	void Draw(PBitmap* target) override { FillRect(target, Frame(), 0, fColour++ | 0xFF000000); }

private:
	uint32 fColour = 0x203040;
};

double MemcpyMicroseconds()
{
	std::vector<uint32> source((size_t)kWidth * kHeight, 0x11223344);
	std::vector<uint32> destination((size_t)kWidth * kHeight, 0);
	double best = 1e30;
	for (int32 round = 0; round < 5; round++) {
		auto start = Clock::now();
		for (int32 i = 0; i < kFrames; i++) {
			source[(size_t)i] = (uint32)i;
			memcpy(destination.data(), source.data(), source.size() * 4);
		}
		double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
		best = us < best ? us : best;
	}
	if (destination[1] == 0x5A5A5A5A)
		printf(" ");
	return best;
}

// The root's own drawing: one opaque fill of the frame, the part of every composite that is
// not the window layer's.
double FillMicroseconds()
{
	std::vector<uint32> pixels((size_t)kWidth * kHeight, 0);
	PBitmap bitmap(PRect(0, 0, kWidth, kHeight), 4, pixels.data());
	double best = 1e30;
	for (int32 round = 0; round < 5; round++) {
		auto start = Clock::now();
		for (int32 i = 0; i < kFrames; i++)
			FillRect(&bitmap, bitmap.Frame(), 0, 0xFF000000 | (uint32)i);
		double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
		best = us < best ? us : best;
	}
	return best;
}

// Best of five rounds; 0 when the window could not be made.
double CompositeMicroseconds(PlatWindowBackend backend, const char* display)
{
	PlatWindowSetBackend(backend, display);
	auto* window = new UIWindow(PRect(0, 0, kWidth, kHeight), "bench", "Window benchmark", 1,
		UI_WINDOW_EXACT_BACK_BITMAP);
	if (window->InitCheck() != P_OK) {
		window->Quit();
		return 0;
	}
	window->SetRootElement(new FullFrame, false, true);
	window->Show();
	window->UpdateNow();
	PlatWindow* native = window->NativeWindow();
	native->Sync();
	const PRect all(0, 0, kWidth, kHeight);
	double best = 1e30;
	for (int32 round = 0; round < 5; round++) {
		auto start = Clock::now();
		for (int32 i = 0; i < kFrames; i++) {
			window->InvalidateRect(all, 1, nullptr);
			native->Sync();
		}
		double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kFrames;
		best = us < best ? us : best;
	}
	window->Quit();
	return best;
}

void Report(const char* name, double us, double memcpyUs)
{
	if (us <= 0) {
		printf("%-34s skipped (no window)\n", name);
		return;
	}
	double ratio = us / memcpyUs;
	printf("%-34s %9.1f us  %5.2fx memcpy  (target <= %.0fx: %s)\n", name, us, ratio, kTargetRatio,
		ratio <= kTargetRatio ? "met" : "MISSED");
}

}  // namespace

int main()
{
	double memcpyUs = MemcpyMicroseconds();
	printf("%-34s %9.1f us  (baseline, %d x %d x 4 bytes)\n", "memcpy of one frame", memcpyUs,
		kWidth, kHeight);
	double fillUs = FillMicroseconds();
	printf("%-34s %9.1f us  %5.2fx memcpy  (part of every composite)\n", "fill of one frame",
		fillUs, fillUs / memcpyUs);
	Report("composite + copy, headless screen", CompositeMicroseconds(kPlatWindowHeadless, nullptr),
		memcpyUs);
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	if (display == nullptr || display[0] == '\0')
		display = getenv("DISPLAY");
	if (display != nullptr && display[0] != '\0')
		Report("composite + copy, X11 window", CompositeMicroseconds(kPlatWindowX11, display),
			memcpyUs);
	else
		printf("%-34s skipped (no X server named)\n", "composite + copy, X11 window");
	return 0;
}
