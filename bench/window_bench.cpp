// Time of one full 1920 x 1080 composite and copy to the screen of a real window: the controls
// window of the controls tests, tiled over the whole client area, with two translucent layers
// over it (a panel of the same controls and a strip of meters) and the meters moving every
// frame; on the headless backend and, when an X server is named (MELVANTA_TEST_DISPLAY, else
// DISPLAY), to an X11 window. Beside it, measured in the same run: a memcpy of one frame (the
// baseline) and the compositor alone over one opaque element. Targets: the real window within
// one 60 Hz frame (16.7 ms); the compositor alone within 4x the memcpy. --quick: a few frames,
// judged on nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/PBitmapDraw.h"
#include "graphics/PNativeFont.h"
#include "platform/PlatWindow.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"
#include "ControlsWindow.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr double kMemcpyRatioTarget = 4.0;
constexpr double kFrameTargetUs = 1000000.0 / 60.0;
// The controls window's client area, the tile the scene repeats.
constexpr int32 kTileWidth = 280;
constexpr int32 kTileHeight = 240;

using Clock = std::chrono::steady_clock;

int32 Frames()
{
	return bench::Pick(200, 3);
}

int32 Rounds()
{
	return bench::Pick(5, 1);
}

double MemcpyMicroseconds()
{
	std::vector<uint32> source((size_t)kWidth * kHeight, 0x11223344);
	std::vector<uint32> destination((size_t)kWidth * kHeight, 0);
	double best = 1e30;
	for (int32 round = 0; round < Rounds(); round++) {
		auto start = Clock::now();
		for (int32 i = 0; i < Frames(); i++) {
			source[(size_t)i] = (uint32)i;
			memcpy(destination.data(), source.data(), source.size() * 4);
		}
		double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Frames();
		best = us < best ? us : best;
	}
	if (destination[1] == 0x5A5A5A5A)
		printf(" ");
	return best;
}

// The window's whole client area, redrawn opaque on every composite: the compositor alone.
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

// The real window: every tile a controls window, and two translucent layers over them.
class ControlsScene {
public:
	void Build(UIWindow* window)
	{
		for (int32 y = 0; y < kHeight; y += kTileHeight) {
			for (int32 x = 0; x < kWidth; x += kTileWidth) {
				auto tile = std::make_unique<ControlsWindow>();
				tile->origin = PPoint((float)x, (float)y);
				tile->Build(window);
				fTiles.push_back(std::move(tile));
			}
		}
		// A floating panel of the same controls, as an inspector over the song would float.
		UIBackground* panel =
			new UIBackground(PRect(0, 0, kTileWidth, kTileHeight), "panel", 0xFFE8E4D8, 0);
		auto floating = std::make_unique<ControlsWindow>();
		floating->parent = panel;
		floating->Build(window);
		fTiles.push_back(std::move(floating));
		(void)window->AddLayer(panel, PPoint(600, 300), 0.85f, 0, false, 0, false, false, false,
			false, false);
		// A strip of meters, half transparent, over the bottom of the window.
		UIBackground* strip = new UIBackground(PRect(0, 0, 1600, 48), "strip", 0xFF303030, 0);
		for (int32 i = 0; i < 6; i++) {
			UIAudioPeakView* meter = new UIAudioPeakView(PRect(), "", 250, 40);
			strip->AddChild(meter);
			meter->MoveTo(PPoint(4 + 262 * (float)i, 4), false);
			meter->ResizeTo(250, 40, false);
			fStripMeters.push_back(meter);
		}
		(void)window->AddLayer(strip, PPoint(160, 1000), 0.6f, 0, false, 0, false, false, false,
			false, false);
	}

	// Under the hierarchy lock: every meter gets new levels, as the mixer's meter thread gives.
	void Move(int32 frame)
	{
		const float left = 0.3f + 0.5f * (float)((frame * 37) % 100) / 100.0f;
		const float right = 0.2f + 0.6f * (float)((frame * 53) % 100) / 100.0f;
		for (auto& tile : fTiles)
			tile->meter->SetLevels(left, right);
		for (UIAudioPeakView* meter : fStripMeters)
			meter->SetLevels(right, left);
	}

	void Release()
	{
		for (auto& tile : fTiles)
			tile->Release();
	}

private:
	std::vector<std::unique_ptr<ControlsWindow>> fTiles;
	std::vector<UIAudioPeakView*> fStripMeters;
};

// Best of the rounds; 0 when the window could not be made.
double CompositeMicroseconds(PlatWindowBackend backend, const char* display, bool controls)
{
	PlatWindowSetBackend(backend, display);
	auto* window = new UIWindow(PRect(0, 0, kWidth, kHeight), "bench", "Window benchmark", 1,
		UI_WINDOW_EXACT_BACK_BITMAP);
	if (window->InitCheck() != P_OK) {
		window->Quit();
		return 0;
	}
	ControlsScene scene;
	if (controls)
		scene.Build(window);
	else
		window->SetRootElement(new FullFrame, false, true);
	window->Show();
	window->UpdateNow();
	PlatWindow* native = window->NativeWindow();
	native->Sync();
	const PRect all(0, 0, kWidth, kHeight);
	double best = 1e30;
	int32 frame = 0;
	for (int32 round = 0; round < Rounds(); round++) {
		auto start = Clock::now();
		for (int32 i = 0; i < Frames(); i++) {
			if (controls && window->LockHierarchy()) {
				scene.Move(frame++);
				window->UnlockHierarchy();
			}
			window->InvalidateRect(all, UIInvalidate::kNow, nullptr);
			native->Sync();
		}
		double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / Frames();
		best = us < best ? us : best;
	}
	window->Quit();
	scene.Release();
	return best;
}

void Report(const char* name, double us, double memcpyUs, bool controls)
{
	if (us <= 0) {
		printf("%-46s skipped (no window)\n", name);
		return;
	}
	const double ratio = us / memcpyUs;
	if (controls)
		printf("%-46s %9.1f us  %5.2fx memcpy  (target <= %.1f ms, one 60 Hz frame: %s)\n", name,
			us, ratio, kFrameTargetUs / 1000.0, bench::Verdict(us <= kFrameTargetUs));
	else
		printf("%-46s %9.1f us  %5.2fx memcpy  (target <= %.0fx: %s)\n", name, us, ratio,
			kMemcpyRatioTarget, bench::Verdict(ratio <= kMemcpyRatioTarget));
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Arial", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	InstallToolkitServices();
	UIControlsInit();
	UIPopupMenu::SetHeadless(true);
	const double memcpyUs = MemcpyMicroseconds();
	printf("%-46s %9.1f us  (baseline, %d x %d x 4 bytes)\n", "memcpy of one frame", memcpyUs,
		kWidth, kHeight);
	const int32 tiles =
		((kWidth + kTileWidth - 1) / kTileWidth) * ((kHeight + kTileHeight - 1) / kTileHeight);
	printf("the controls window: %d tiles of %d x %d, a translucent panel and a meter strip; best "
		   "of %d rounds of %d frames\n",
		tiles, kTileWidth, kTileHeight, Rounds(), Frames());
	Report("controls window, headless screen",
		CompositeMicroseconds(kPlatWindowHeadless, nullptr, true), memcpyUs, true);
	Report("compositor alone (one opaque element), headless",
		CompositeMicroseconds(kPlatWindowHeadless, nullptr, false), memcpyUs, false);
	const char* display = getenv("MELVANTA_TEST_DISPLAY");
	if (display == nullptr || display[0] == '\0')
		display = getenv("DISPLAY");
	if (display != nullptr && display[0] != '\0') {
		Report("controls window, X11 window", CompositeMicroseconds(kPlatWindowX11, display, true),
			memcpyUs, true);
		Report("compositor alone (one opaque element), X11",
			CompositeMicroseconds(kPlatWindowX11, display, false), memcpyUs, false);
	} else {
		printf("%-46s skipped (no X server named)\n", "X11 window");
	}
	return 0;
}
