// Scroll bars: thumb geometry, pixels, and the tracking loops driven through a headless window.
#include <atomic>

#include <gtest/gtest.h>

#include "ui/containers/UIScrollbar.h"
#include "ui/core/UIColor.h"

#include "ContainersTestSupport.h"

namespace {

// A horizontal bar over a target whose visible width is 100, with content 0..contentWidth.
struct BarGeometry {
	BarGeometry(float barWidth, float contentWidth, float offset = 0) :
		target(PRect(0, 0, 100, 50)),
		bar(PRect(0, 50, barWidth, 66), "hscrollbar", 0, &target, 16, 16),
		canvas((int32)barWidth + 1, 70)
	{
		target.SetContentRect(PRect(0, 0, contentWidth, 50), 1, 1);
		target.UIElement::ScrollTo(PPoint(offset, 0));
		bar.Draw(&canvas.bitmap);
	}
	ScrolledElement target;
	UIScrollbar bar;
	Canvas canvas;
};

}  // namespace

TEST(ScrollbarGeometry, ThumbFollowsProportionAndOffset)
{
	struct Case {
		float barWidth, content, offset;
		float left, width;
	} cases[] = {
		{230, 400, 0, 15, 50},     // track 200, a quarter visible
		{230, 400, 150, 90, 50},   // half way: 15 + 0.5 * 150
		{230, 100, 0, 15, 200},    // content as large as the view: whole track
		{230, 60, 0, 15, 200},     // smaller content
		{230, 100000, 0, 15, 16},  // tiny proportion: the thickness
		{230, 0, 0, 15, 200},      // no content: no division by zero, whole track
		{20, 400, 150, 15, 16},    // track shorter than the thickness
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.barWidth << " " << c.content << " " << c.offset);
		BarGeometry g(c.barWidth, c.content, c.offset);
		PRect thumb = g.bar.ThumbRect();
		if (c.barWidth == 20) {
			EXPECT_EQ(thumb.Width(), 16);
			EXPECT_LT(thumb.left, 15);  // drawn over the start arrow
			continue;
		}
		EXPECT_EQ(thumb.left, c.left);
		EXPECT_EQ(thumb.Width(), c.width);
		EXPECT_EQ(thumb.top, 50);
		EXPECT_EQ(thumb.bottom, 66);
	}
}

TEST(ScrollbarGeometry, ZeroViewportInViewportModeKeepsWholeTrack)
{
	ScrolledElement target(PRect(0, 0, 0, 0));
	UIScrollbar bar(PRect(0, 50, 230, 66), "h", 0, &target, 16, 16);
	bar.SetViewportMode(true);
	target.SetViewportRect(PRect(0, 0, 0, 0), 1, 1);
	Canvas canvas(240, 70);
	bar.Draw(&canvas.bitmap);
	PRect thumb = bar.ThumbRect();
	EXPECT_EQ(thumb.Width(), 200);
	EXPECT_EQ(bar.MaximumOffset(), 0);
}

TEST(ScrollbarGeometry, UndrawnBarHasNoZonesAndPreferredSize)
{
	ScrolledElement target(PRect(0, 0, 100, 50));
	UIScrollbar bar(PRect(0, 0, 100, 16), "h", 0, &target, 16, 16);
	EXPECT_FALSE(bar.StartArrowZone().IsValid());
	EXPECT_FALSE(bar.ThumbZone().IsValid());
	bar.MouseDown(
		UIMouseEvent(PPoint(5, 5), UIMouseButton::kPrimary, 1));  // nothing to hit, returns at once
	EXPECT_FALSE(bar.IsBusy());
	UIScrollbar lone(PRect(0, 0, 100, 16), "h", 0, nullptr, 16, 16);
	lone.CalcPreferredSize();
	float w, h;
	lone.GetPreferredSize(&w, &h);
	EXPECT_EQ(w, 64);
	EXPECT_EQ(h, 16);
	bar.SetStyle(2);
	EXPECT_NE(bar.Flags() & UI_FLAG_MOUSE_MOVED, 0u);
	bar.SetStyle(0);
	EXPECT_EQ(bar.Flags() & UI_FLAG_MOUSE_MOVED, 0u);
	EXPECT_NE(UIScrollbar::MagnifierImage(), nullptr);
}

TEST(ScrollbarDrawing, PixelsOfAHorizontalBar)
{
	BarGeometry g(230, 400, 0);
	const uint32 base = 0xFFC0C0C0;  // no window: the plain grey base
	const uint32 dark = BlendColor(base, 0x80000000), shade = BlendColor(base, 0x20000000);
	const uint32 light = BlendColor(base, 0x30FFFFFF), highlight = BlendColor(base, 0x80FFFFFF);
	const Canvas& c = g.canvas;
	const int32 y0 = 50;
	EXPECT_EQ(c.At(100, y0), dark);               // top line
	EXPECT_EQ(c.At(100, y0 + 15), dark);          // bottom line
	EXPECT_EQ(c.At(100, y0 + 14), light);         // line above it
	EXPECT_EQ(c.At(120, y0 + 1), shade);          // shadow under the top line
	EXPECT_EQ(c.At(1, y0 + 1), highlight);        // left box highlight
	EXPECT_EQ(c.At(15, y0 + 5), dark);            // right edge of the left box
	EXPECT_EQ(c.At(6, y0 + 7), dark);             // tip of the left triangle
	EXPECT_EQ(c.At(9, y0 + 4), dark);             // its base column
	EXPECT_EQ(c.At(230 - 16 + 9, y0 + 7), dark);  // tip of the right triangle
	EXPECT_EQ(c.At(230 - 16, y0 + 5), dark);      // left edge of the right box
	// The thumb: its ends replace the box edge at the start, the zone is 14 high.
	PRect zone = g.bar.ThumbZone();
	EXPECT_EQ(zone, PRect(16, y0 + 1, 64, y0 + 15));
	EXPECT_EQ(c.At(15, y0 + 8), dark);
	EXPECT_EQ(c.At(64, y0 + 8), dark);
	EXPECT_GT(ColorBrightness(c.At(30, y0 + 1)), ColorBrightness(c.At(30, y0 + 14)));  // gradient
	EXPECT_GT(ColorBrightness(c.At(30, y0 + 1)), ColorBrightness(base));
	EXPECT_EQ(c.At(150, y0 + 8), base);  // empty track
}

TEST(ScrollbarDrawing, DisabledBarShowsNoThumbAndKeepsZone)
{
	BarGeometry g(230, 400, 0);
	PRect before = g.bar.ThumbZone();
	g.bar.SetEnabled(false);
	Canvas canvas(231, 70);
	g.bar.Draw(&canvas.bitmap);
	EXPECT_EQ(g.bar.ThumbZone(), before);
	const uint32 base = BlendColor(0xFFC0C0C0, 0x60A0A0A0);
	EXPECT_EQ(canvas.At(30, 58), base);
	EXPECT_EQ(canvas.At(100, 50), BlendColor(base, 0x80000000));
}

TEST(ScrollbarDrawing, VerticalBarZonesAndGlyph)
{
	ScrolledElement target(PRect(0, 0, 50, 100));
	target.SetContentRect(PRect(0, 0, 50, 400), 1, 1);
	UIScrollbar bar(PRect(50, 0, 66, 230), "v", 1, &target, 16, 16);
	Canvas canvas(70, 231);
	bar.Draw(&canvas.bitmap);
	EXPECT_EQ(bar.StartArrowZone(), PRect(51, 1, 65, 16));
	EXPECT_EQ(bar.EndArrowZone(), PRect(51, 214, 65, 229));
	EXPECT_EQ(bar.ThumbZone(), PRect(51, 16, 65, 64));
	const uint32 dark = BlendColor(0xFFC0C0C0, 0x80000000);
	EXPECT_EQ(canvas.At(50 + 8, 6), dark);  // up tip
	EXPECT_EQ(canvas.At(50 + 5, 9), dark);
	EXPECT_EQ(canvas.At(50 + 8, 230 - 16 + 9), dark);  // down tip
}

// #pragma mark - tracking

namespace {

struct TrackingFixture : testing::Test {
	void SetUp() override
	{
		InstallServicesOnce();
		window = std::make_unique<HeadlessWindow>(PRect(100, 100, 500, 400));
		target = new ScrolledElement(PRect(0, 0, 200, 100));
		bar = new UIScrollbar(PRect(200, 0, 216, 230), "vscrollbar", 1, target, 16, 16);
		horizontal = new UIScrollbar(PRect(0, 100, 230, 116), "hscrollbar", 0, target, 16, 16);
		{
			UIHierarchyLocker locker(window->Get());
			UIElement* root = (*window)->RootElement();
			root->AddChild(target);
			root->AddChild(bar);
			root->AddChild(horizontal);
			target->ResizeTo(200, 100, false);
			bar->MoveTo(PPoint(200, 0), false);
			bar->ResizeTo(16, 230, false);
			horizontal->MoveTo(PPoint(0, 100), false);
			horizontal->ResizeTo(230, 16, false);
			target->SetContentRect(PRect(0, 0, 400, 1000), 1, 1);
			bar->SetSteps(23, 0, 0);
			horizontal->SetSteps(23, 0, 0);
		}
		Redraw();
	}
	void Redraw()
	{
		(*window)->InvalidateAll();
		(*window)->UpdateNow();
		window->Idle();
	}
	// A press that the bar tracks while the test moves the pointer; Release ends it.
	void Press(int32 x, int32 y, uint32 buttons = 1, int32 clicks = 1)
	{
		window->Native()->SetPointer(x, y, buttons);
		window->Inject(kPlatEventMouseDown, x, y, buttons, clicks);
	}
	void Hold(int32 x, int32 y, uint32 buttons = 1) { window->Native()->SetPointer(x, y, buttons); }
	// The held press's loop has looked at the pointer twice more: it has done with where the
	// pointer is.
	void LookedTwice()
	{
		const int32 looks = window->Native()->PointerQueries();
		EXPECT_TRUE(WaitUntil([&] { return window->Native()->PointerQueries() >= looks + 2; }));
	}
	void Release(int32 x, int32 y)
	{
		window->Native()->SetPointer(x, y, 0);
		window->Inject(kPlatEventMouseUp, x, y);
		window->Idle();
	}
	// Runs f under the window's hierarchy lock, as changes of the bars from the test's thread
	// must run while the window thread paints them.
	template <typename F>
	void Locked(F f)
	{
		UIHierarchyLocker locker(window->Get());
		f();
	}
	void SetOffset(float y)
	{
		{
			UIHierarchyLocker locker(window->Get());
			target->UIElement::ScrollTo(PPoint(0, y));
		}
		target->Clear();
		Redraw();
	}

	std::unique_ptr<HeadlessWindow> window;
	ScrolledElement* target = nullptr;
	UIScrollbar* bar = nullptr;
	UIScrollbar* horizontal = nullptr;
};

}  // namespace

TEST_F(TrackingFixture, ArrowRepeatsAfterTheDelayAndStopsAtTheEnd)
{
	SetOffset(100);
	const ptime_t start = SystemTimeMicroseconds();
	Press(208, 5);
	ASSERT_TRUE(
		WaitUntil([&] { return !target->Offsets().empty() && target->Offsets().back() == 0; }));
	// The loop ends at the start with the button still held; the looper keeps working.
	EXPECT_TRUE(WaitUntil([&] { return !bar->IsBusy(); }));
	Release(208, 5);
	std::vector<float> offsets = target->Offsets();
	std::vector<ptime_t> times = target->Times();
	ASSERT_EQ(offsets, (std::vector<float>{77, 54, 31, 8, 0}));
	EXPECT_LT(times[0] - start, 150000);
	EXPECT_GE(times[1] - times[0], 190000);
	EXPECT_LT(times[2] - times[1], 150000);
}

TEST_F(TrackingFixture, RightButtonStepsSingleUnitsAndEndArrowGoesDown)
{
	SetOffset(0);
	Press(208, 220, 2);
	ASSERT_TRUE(WaitUntil([&] { return target->Offsets().size() >= 3; }));
	Release(208, 220);
	std::vector<float> offsets = target->Offsets();
	EXPECT_EQ(offsets[0], 1);
	EXPECT_EQ(offsets[1], 2);
	EXPECT_EQ(offsets[2], 3);
}

TEST_F(TrackingFixture, GrowingStepsAreCapped)
{
	Locked([&] {
		bar->SetSteps(1, 0.5f, 4);
		bar->SetTimings(1000, 100000, 1000);
	});
	SetOffset(0);
	Press(208, 220);
	ASSERT_TRUE(WaitUntil([&] { return target->Offsets().size() >= 9; }));
	Release(208, 220);
	std::vector<float> o = target->Offsets();
	std::vector<float> steps;
	float last = 0;
	for (size_t i = 0; i < 9; i++) {
		steps.push_back(o[i] - last);
		last = o[i];
	}
	EXPECT_EQ(steps, (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4, 4}));
}

TEST_F(TrackingFixture, DoubleClickJumpsOnlyWithStyleOne)
{
	// The window counts a double click only after a press at the same place.
	Press(208, 220);
	Release(208, 220);
	SetOffset(100);
	Locked([&] { bar->SetStyle(1); });
	Press(208, 220, 1, 2);
	ASSERT_TRUE(WaitUntil([&] { return !target->Offsets().empty(); }));
	window->Idle();
	Release(208, 220);
	EXPECT_EQ(target->Offsets(), (std::vector<float>{900}));  // 1000 - the frame's 100

	Press(208, 220);
	Release(208, 220);
	SetOffset(100);
	Locked([&] { bar->SetStyle(0); });
	Press(208, 220, 1, 2);
	ASSERT_TRUE(WaitUntil([&] { return !target->Offsets().empty(); }));
	Release(208, 220);
	EXPECT_EQ(target->Offsets()[0], 123);  // a normal press
}

TEST_F(TrackingFixture, ThumbDragFollowsThePointerAndFineModeMovesATenth)
{
	SetOffset(0);
	PRect zone = bar->ThumbZone();
	ASSERT_TRUE(zone.IsValid());
	const int32 x = 208, y = (int32)zone.top + 5;
	Press(x, y);
	ASSERT_TRUE(WaitUntil([&] { return bar->IsBusy(); }));
	// The looper runs while the bar tracks: the bar gave up its lock.
	PMessage reply;
	EXPECT_EQ((*window)->PostWhat(FourCC('p', 'i', 'n', 'g'), nullptr, &reply), P_OK);
	Hold(x, y + 50);
	ASSERT_TRUE(WaitUntil([&] { return target->LastOffset() > 0; }));
	LookedTwice();
	const float coarse = target->LastOffset();
	Release(x, y + 50);
	// The free track is 230 - 15 - 15 - thumb; the content beyond the frame is 900.
	const float free = 230 - 15 - 15 - zone.Height();
	EXPECT_NEAR(coarse, (zone.top - 15 + 50) / free * 900, 1.0);

	SetOffset(0);
	Press(x, y, 2);
	ASSERT_TRUE(WaitUntil([&] { return bar->IsBusy(); }));
	Hold(x, y + 50, 2);
	ASSERT_TRUE(WaitUntil([&] { return target->LastOffset() > 0; }));
	LookedTwice();
	const float fine = target->LastOffset();
	Release(x, y + 50);
	EXPECT_NEAR(fine, (zone.top - 15 + 5) / free * 900, 1.0);
}

TEST_F(TrackingFixture, PagingStopsWhenTheThumbReachesThePointer)
{
	SetOffset(0);
	Press(208, 200);
	ASSERT_TRUE(WaitUntil([&] { return target->LastOffset() == 900; }));
	const size_t rounds = target->Offsets().size();
	(void)SnoozeMicroseconds(250000);
	const float reached = target->LastOffset();
	Release(208, 200);
	EXPECT_GT(target->Offsets().size(), rounds);
	std::vector<float> o = target->Offsets();
	EXPECT_EQ(o[0], 100);  // one page: the frame's height
	EXPECT_EQ(o[1], 200);
	PRect thumb = bar->ThumbRect();
	EXPECT_TRUE(thumb.Contains(PPoint(208, 200)) || reached == 900);
	// Rounds after the thumb reached the pointer re-apply the same offset.
	EXPECT_EQ(o.back(), reached);
}

TEST_F(TrackingFixture, WheelMovesByWholePixelsAndClamps)
{
	// The wheel as the window thread turns it, under the window's lock.
	auto wheel = [&](float delta) {
		float offset = 0;
		Locked([&] {
			bar->MouseWheel(UIMouseEvent(PPoint(208, 100)), delta);
			offset = target->ScrollOffset().y;
		});
		return offset;
	};
	SetOffset(3);
	EXPECT_EQ(wheel(5), 0);
	SetOffset(10);
	EXPECT_EQ(wheel(-2.5f), 12);  // floor(2.5)
	EXPECT_EQ(wheel(2.5f), 9);    // floor(-2.5) = -3
	SetOffset(899);
	EXPECT_EQ(wheel(-5), 900);
}

namespace {

// Written by the bar on the window thread while the test waits for it.
struct ZoomCall {
	std::atomic<float> width{0}, height{0};
	std::atomic<bool> keepStart{false};
	std::atomic<int32> calls{0};
};

void RecordZoom(float width, float height, void* cookie, bool keepStart)
{
	ZoomCall* call = static_cast<ZoomCall*>(cookie);
	call->width = width;
	call->height = height;
	call->keepStart = keepStart;
	call->calls++;
}

}  // namespace

TEST_F(TrackingFixture, ZoomThumbResizeAsksForTheNewContentWidth)
{
	// Visible width 200 (the frame) of content 400 over a track of 200: thumb 100 pixels.
	ZoomCall call;
	Locked([&] {
		horizontal->SetStyle(2);
		horizontal->SetZoomHandler(RecordZoom, &call);
	});
	Redraw();
	PRect zone = horizontal->ThumbZone();
	ASSERT_EQ(zone.Width(), 98);
	const int32 y = 108;
	// Far end: drag right by 52 so that the zone is 150 long, content = 200 / (150 / 200).
	Press((int32)zone.right - 2, y);
	ASSERT_TRUE(WaitUntil([&] { return horizontal->IsResizing(); }));
	Hold((int32)zone.right - 2 + 52, y);
	ASSERT_TRUE(WaitUntil([&] { return call.calls > 0; }));
	Release((int32)zone.right - 2 + 52, y);
	EXPECT_NEAR(call.width.load(), 200 / (150.0 / 200), 0.01);
	EXPECT_EQ(call.height.load(), -1);
	EXPECT_TRUE(call.keepStart.load());
	EXPECT_FALSE(horizontal->IsResizing());

	// A resize handle of a vertical zoom bar does nothing.
	Locked([&] { bar->SetStyle(2); });
	Redraw();
	SetOffset(0);
	PRect vzone = bar->ThumbZone();
	Press(208, (int32)vzone.top + 2);
	(void)SnoozeMicroseconds(100000);
	Release(208, (int32)vzone.top + 2);
	EXPECT_TRUE(target->Offsets().empty());
}
