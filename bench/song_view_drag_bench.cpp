// Time from a pointer move during a phrase drag to the repainted frame: the song view of a
// headless 1920 x 1080 window over a song of 32 tracks with a phrase in every one of 100 bars,
// the selected phrase of the middle track dragged along its lane one grid step per reading.
// Each reading of the pointer starts the clock; the pause after the view was composited and
// copied to the window's screen buffer stops it. Target: under 8 ms. --quick drags for fewer
// steps and judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/songview/SongViewTestSupport.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"

using namespace songviewtest;

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kTracks = 32;
constexpr int32 kBars = 100;
constexpr double kTargetMilliseconds = 8.0;

using Clock = std::chrono::steady_clock;

// The pointer of a drag: held at the press for the hold the view waits for, then a grid step
// (64 ticks, 8 pixels at 32 pixels a beat) to the right at each reading; the time from each
// moving reading to the pause that follows its frame.
class TimedDrag : public TrackingInput {
public:
	static constexpr int32 kHoldReadings = 50;

	TimedDrag(PPoint press, int32 steps) : fPress(press), fSteps(steps) { SetTrackingInput(this); }
	~TimedDrag() override { SetTrackingInput(nullptr); }

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		const int32 moved = std::max(0, fReading - kHoldReadings);
		*buttons = moved < fSteps ? UIMouseButton::kPrimary : UIMouseButton::kNone;
		*point = PPoint(fPress.x + 8.0f * (float)moved, fPress.y);
		fTimed = moved > 0 && moved < fSteps;
		fReading++;
		fSeen = Clock::now();
	}
	UIModifier ModifierKeys() override { return UIModifier::kNone; }
	void Pause(UIWindow*, int32) override
	{
		if (fTimed)
			fTimes.push_back(
				std::chrono::duration<double, std::milli>(Clock::now() - fSeen).count());
		fTimed = false;
	}

	double Median()
	{
		if (fTimes.empty())
			return 0;
		std::sort(fTimes.begin(), fTimes.end());
		return fTimes[fTimes.size() / 2];
	}
	double Worst() const
	{
		return fTimes.empty() ? 0 : *std::max_element(fTimes.begin(), fTimes.end());
	}
	size_t Count() const { return fTimes.size(); }

private:
	PPoint fPress;
	int32 fSteps;
	int32 fReading = 0;
	bool fTimed = false;
	Clock::time_point fSeen;
	std::vector<double> fTimes;
};

}  // namespace

int main(int argc, char** argv)
{
	const bool quick = bench::TakeQuick(&argc, argv);
	const int32 steps = quick ? 8 : 60;
	PinSongViewTestFonts();
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	auto* window = new UIWindow(PRect(0, 0, kWidth, kHeight), "songdrag", "Drag", 1, 0x33);
	if (window->InitCheck() != P_OK) {
		printf("no window\n");
		return 1;
	}
	window->Show();

	FakeEditor editor;
	TestHost host;
	auto composition = std::make_unique<Composition>();
	composition->SetStructureLock(composition->RenderLocker());
	BuildStructure(composition.get(), kBars);
	for (int32 i = 0; i < kTracks; i++)
		AddTrackWithPhrases(composition.get(), kBars);
	editor.composition = composition.get();
	// A few lanes of 40 pixels fill the screen; the dragged track is the first one shown.
	Track* track = composition->TrackAt(0);
	PlacedPhrase* grabbed = track->PhraseAt(4);
	grabbed->SetMark(1);

	SongView* view = new SongView();
	window->RootElement()->AddChild(view);
	if (window->LockHierarchy()) {
		view->MoveTo(PPoint(0, 0), false);
		view->ResizeTo(kWidth, kHeight, false);
		window->UnlockHierarchy();
	}
	view->SetComposition(composition.get());
	window->InvalidateRect(view->Frame(), UIInvalidate::kNow, view);

	SongViewLane* lane = nullptr;
	for (int32 i = 0; i < view->CountLanes() && lane == nullptr; i++) {
		if (view->LaneRecordAt(i)->track == track)
			lane = view->LaneRecordAt(i);
	}
	if (lane == nullptr || !window->Lock()) {
		printf("no lane\n");
		return 1;
	}
	const PPoint local((float)(kSongViewHeaderWidth + kLaneIndent)
			+ (float)view->TicksToPixels(grabbed->GetPosition() + 100),
		(float)(lane->y + lane->height / 2));
	double median = 0, worst = 0;
	size_t count = 0;
	{
		TimedDrag drag(local, steps);
		view->DragPhrases(lane, local);
		median = drag.Median();
		worst = drag.Worst();
		count = drag.Count();
	}
	window->Unlock();
	printf("pointer move to repainted frame, phrase drag, %d tracks x %d bars, %d x %d (%zu "
		   "moves):\n",
		kTracks, kBars, kWidth, kHeight, count);
	if (quick)
		printf("%-46s %7.2f ms median, %7.2f ms worst\n", "phrase moved along its lane", median,
			worst);
	else
		printf("%-46s %7.2f ms median, %7.2f ms worst  (target < %.0f ms: %s)\n",
			"phrase moved along its lane", median, worst, kTargetMilliseconds,
			bench::Verdict(median < kTargetMilliseconds));
	view->SetComposition(nullptr);
	window->Quit();
	editor.composition = nullptr;
	return 0;
}
