// A list of 100,000 text rows in a 1080-pixel-high scroll group: the time of a relayout after a
// scroll, of the group's layout pass, of a forced full relayout and of one full draw of the
// group, beside the 2 ms target, with the same figures for 1,000 rows to show that they do not
// grow with the row count. --quick: 10,000 rows and a few rounds, judged on nothing.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/PSystem.h"
#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"
#include "platform/PlatWindowHeadless.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"

namespace {

// Fills a list with numbered rows inside a scroll group, then times four operations per round on
// it and reduces each to a median. Both runs share one window: each adds its own group and removes
// and deletes it at the end, so the small list is gone before the big one is measured. Scrolling
// comes first in each round, so the layout, the full relayout and the draw that follow work at the
// new position.
constexpr double kTargetMs = 2.0;

// Takes its own copy, so sorting leaves the caller's samples in order. There must be at least one
// value; with an even count the upper of the two middle ones is returned, for 50 values the one at
// index 25.
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

struct Figures {
	double scrollRelayout, layoutPass, fullRelayout, draw;
	int32 shown;
};

Figures Measure(UIWindow* window, int32 rows, int32 rounds)
{
	UIList* list = new UIList(PRect(0, 0, 400, 1080), "list", 0x6, nullptr);
	UIScrollGroup* group =
		new UIScrollGroup(PRect(0, 0, 416, 1080), "scroller", 0, 2, list, nullptr);
	group->ScrollBar(true)->SetSteps(23, 0, 0);
	(void)window->LockHierarchy();
	window->RootElement()->AddChild(group);
	group->MoveTo(PPoint(0, 0), false);
	group->ResizeTo(416, 1080, false);
	// Automatic updates stay off while the rows go in and come back on before the first layout,
	// which is outside the timed rounds.
	list->SetAutoUpdate(false);
	char text[32];
	for (int32 i = 0; i < rows; i++) {
		snprintf(text, sizeof(text), "Row %d", i);
		list->AddString(text);
	}
	list->SetAutoUpdate(true);
	group->Layout(416, 1080, false);
	window->UnlockHierarchy();

	// The draw goes into this memory rather than to the window, so the vector must outlive the
	// bitmap.
	std::vector<uint32> pixels((size_t)416 * 1080, 0);
	PBitmap target(PRect(0, 0, 416, 1080), 4, pixels.data());
	std::vector<double> scroll, layout, full, draw;
	const float range = list->GetContentRect(nullptr, nullptr).Height() - 1080;
	for (int32 round = 0; round < rounds; round++) {
		(void)window->LockHierarchy();
		// Scatters the scroll positions instead of moving steadily down. With 50 rounds, 7919
		// leaves 19, so the positions run 0, 0.38, 0.76, 0.14 of the range and no position
		// repeats. A list that fits the view stays at 0.
		const float y = range > 0 ? range * (float)((round * 7919) % rounds) / (float)rounds : 0;
		ptime_t start = SystemTimeMicroseconds();
		list->ScrollTo(PPoint(0, y));
		scroll.push_back((SystemTimeMicroseconds() - start) / 1000.0);
		start = SystemTimeMicroseconds();
		group->Layout(416, 1080, false);
		layout.push_back((SystemTimeMicroseconds() - start) / 1000.0);
		start = SystemTimeMicroseconds();
		list->Relayout(true);
		full.push_back((SystemTimeMicroseconds() - start) / 1000.0);
		start = SystemTimeMicroseconds();
		window->DrawTree(group, PRect(0, 0, 416, 1080), &target);
		draw.push_back((SystemTimeMicroseconds() - start) / 1000.0);
		window->UnlockHierarchy();
	}
	Figures figures{Median(scroll), Median(layout), Median(full), Median(draw),
		list->CountRowsInView()};
	(void)window->LockHierarchy();
	// The group leaves the window's tree under the lock before it is deleted, so the tree keeps no
	// pointer to it.
	window->RootElement()->RemoveChild(group);
	window->UnlockHierarchy();
	delete group;
	return figures;
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	InstallToolkitServices();
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	UIWindow* window = new UIWindow(PRect(0, 0, 416, 1080), "bench", "List bench", 1, 0x33);
	window->Show();
	const int32 rounds = bench::Pick(50, 3);
	const int32 rows = bench::Pick(100000, 10000);
	const Figures small = Measure(window, 1000, rounds);
	const Figures big = Measure(window, rows, rounds);
	printf("list of %d rows in a 1080-pixel scroll group (%d rows shown), median of %d:\n", rows,
		big.shown, rounds);
	printf("  relayout after a scroll  %8.3f ms   target < %.1f ms: %s   (1,000 rows: %.3f ms)\n",
		big.scrollRelayout, kTargetMs, bench::Verdict(big.scrollRelayout < kTargetMs),
		small.scrollRelayout);
	printf("  relayout by the group    %8.3f ms   target < %.1f ms: %s   (1,000 rows: %.3f ms)\n",
		big.layoutPass, kTargetMs, bench::Verdict(big.layoutPass < kTargetMs), small.layoutPass);
	printf("  forced full relayout     %8.3f ms   (measures every row; after rows change)  "
		   "(1,000 rows: %.3f ms)\n",
		big.fullRelayout, small.fullRelayout);
	printf("  one full draw            %8.3f ms   target < %.1f ms: %s   (1,000 rows: %.3f ms)\n",
		big.draw, kTargetMs, bench::Verdict(big.draw < kTargetMs), small.draw);
	window->Quit();
	return 0;
}
