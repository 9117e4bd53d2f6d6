// Scroll groups: arrangement by bar positions, size limits, bar positions and the corner fill.
#include <gtest/gtest.h>

#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/core/UIBorder.h"

#include "ContainersTestSupport.h"

TEST(ScrollGroup, BorderAndRightBar)
{
	auto* target = new ScrolledElement(PRect(0, 0, 10, 10));
	auto* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(0, 0, 0), PColor(0, 0, 0),
		PColor(0, 0, 0), PColor(0, 0, 0));
	UIScrollGroup group(PRect(0, 0, 200, 100), "scroller", 0, 2, target, border);
	group.Layout(200, 100, false);
	EXPECT_EQ(border->Frame(), PRect(0, 0, 200, 100));
	EXPECT_EQ(target->Frame(), PRect(1, 1, 183, 99));
	EXPECT_EQ(group.ScrollBar(true)->Frame(), PRect(183, 1, 199, 99));
	EXPECT_EQ(group.VisibleRect(), PRect(1, 1, 183, 99));
	EXPECT_TRUE(group.ScrollBar(false)->IsHidden());
	EXPECT_EQ(target->ScrollBar(true), group.ScrollBar(true));
	EXPECT_EQ(target->ScrollBar(false), nullptr);
}

TEST(ScrollGroup, BothBarsWithAccessoriesAndCornerFill)
{
	auto* target = new ScrolledElement(PRect(0, 0, 10, 10));
	UIScrollGroup group(PRect(0, 0, 400, 300), "scrollg", 2, 2, target, nullptr);
	auto* a = new ScrolledElement(PRect(0, 0, 32, 16));
	auto* b = new ScrolledElement(PRect(0, 0, 32, 16));
	group.SetAccessoryWidth(150)->SetAccessories(a, b, nullptr);
	group.SetBackgroundColor(0xFF123456);
	group.Layout(400, 300, false);
	EXPECT_EQ(target->Frame(), PRect(0, 0, 384, 284));
	EXPECT_EQ(group.ScrollBar(true)->Frame(), PRect(384, 0, 400, 284));
	EXPECT_EQ(group.ScrollBar(false)->Frame(), PRect(150, 284, 384, 300));
	EXPECT_EQ(a->Frame().LeftTop(), PPoint(0, 284));
	EXPECT_EQ(b->Frame().LeftTop(), PPoint(34, 284));
	Canvas canvas(400, 300);
	group.Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(382, 282), 0xFF123456u);
	EXPECT_EQ(canvas.At(399, 299), 0xFF123456u);
	EXPECT_EQ(canvas.At(381, 282), 0u);
	EXPECT_EQ(canvas.At(0, 282), 0xFF123456u);
	EXPECT_EQ(canvas.At(151, 299), 0xFF123456u);
	EXPECT_EQ(canvas.At(152, 299), 0u);
	EXPECT_EQ(canvas.At(100, 100), 0u);
}

TEST(ScrollGroup, NoFillWithoutColourOrWithOneBar)
{
	UIScrollGroup group(PRect(0, 0, 400, 300), "g", 0, 2, new ScrolledElement(PRect(0, 0, 10, 10)),
		nullptr);
	group.SetBackgroundColor(0xFF123456);
	Canvas canvas(400, 300);
	group.Draw(&canvas.bitmap);
	for (uint32 pixel : canvas.pixels)
		ASSERT_EQ(pixel, 0u);
}

TEST(ScrollGroup, SizeLimitsAddBarAndBorder)
{
	auto* target = new ScrolledElement(PRect(0, 0, 120, 80));
	target->SetSizing(50, 300, 40, 200, 0, 0);
	auto* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(), PColor(), PColor(), PColor());
	UIScrollGroup group(PRect(0, 0, 200, 100), "g", 0, 2, target, border);
	group.CalcSizeLimits(false);
	float minW, maxW, minH, maxH, pw, ph;
	group.GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	group.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(minW, 50 + 16 + 2);
	EXPECT_EQ(maxW, 300 + 16 + 2);
	EXPECT_EQ(pw, 120 + 16 + 2);
	EXPECT_EQ(minH, 40 + 2);
	EXPECT_EQ(maxH, 200 + 2);
	EXPECT_EQ(ph, 80 + 2);
	// The group's own declared limits stay: a larger target later is not capped by the last pass.
	target->SetSizing(50, 5000, 40, 200, 0, 0);
	target->ResizeTo(4090, 80, false);
	group.CalcSizeLimits(false);
	group.GetSizing(nullptr, &maxW, nullptr, nullptr, nullptr, nullptr);
	group.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(maxW, 4096);
	EXPECT_EQ(pw, 4096);

	group.SetLayoutMode(0);
	group.Layout(200, 100, false);  // places nothing
	EXPECT_EQ(target->Frame().Width(), 4090);
}

TEST(ScrollGroup, BarPositions)
{
	auto* target = new ScrolledElement(PRect(0, 0, 10, 10));
	UIScrollGroup group(PRect(0, 0, 200, 100), "g", 0, 2, target, nullptr);
	group.Layout(200, 100, false);
	UIScrollbar* vertical = group.ScrollBar(true);
	group.SetBarPosition(true, 2);  // unchanged: nothing
	EXPECT_EQ(target->Frame(), PRect(0, 0, 184, 100));
	group.SetBarPosition(true, 0);
	EXPECT_TRUE(vertical->IsHidden());
	EXPECT_EQ(target->Frame(), PRect(0, 0, 200, 100));
	group.SetBarPosition(true, 2);
	group.SetBarPosition(true, 1);
	EXPECT_FALSE(vertical->IsHidden());
	EXPECT_EQ(vertical->Frame(), PRect(0, 0, 16, 100));
	EXPECT_EQ(target->Frame(), PRect(16, 0, 200, 100));
}

TEST(ScrollGroup, ViewportModeMovesTheTargetByItsOffset)
{
	auto* target = new ScrolledElement(PRect(0, 0, 600, 500));
	UIScrollGroup group(PRect(0, 0, 200, 100), "palette", 2, 2, target, nullptr);
	group.SetScrollFlags(UI_SCROLL_VIEWPORT);
	EXPECT_TRUE(group.ScrollBar(true)->IsViewportMode());
	group.Layout(200, 100, false);
	EXPECT_EQ(target->Frame(), PRect(0, 0, 600, 500));  // keeps its size
	Canvas canvas(200, 100);
	group.Draw(&canvas.bitmap);
	target->ScrollViewportTo(PPoint(30, 40));
	group.Draw(&canvas.bitmap);
	EXPECT_EQ(target->Frame().LeftTop(), PPoint(-30, -40));
	target->MoveTo(PPoint(5, 5), false);
	group.Draw(&canvas.bitmap);  // no change of offset: no re-arrangement
	EXPECT_EQ(target->Frame().LeftTop(), PPoint(5, 5));
}

namespace {

// Fills its frame, so that every pixel of the group is somebody's.
class Painted : public UIElement {
public:
	explicit Painted(PRect frame) :
		UIElement(frame, "painted", UI_FLAG_DRAWS, 1, 4096, 1, 4096, 0, 0)
	{
	}
	void Draw(PBitmap* bitmap) override { FillRect(bitmap, Frame(), 0, 0xFFE0E8F0); }
};

std::vector<uint32> BackPixels(UIWindow* window, int32 width, int32 height)
{
	UIHierarchyLocker locker(window);
	std::vector<uint32> pixels;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			pixels.push_back(window->BackView()->GetPixel((float)x, (float)y));
	}
	return pixels;
}

}  // namespace

// The corner fill reaches past the bars' edges, which the bars then draw over: any part of the
// group repainted on its own, the corner and the bars' edge lines among them, comes out as the
// whole group redrawn.
TEST(ScrollGroup, ARepaintedPartMatchesTheWholeRedraw)
{
	InstallServicesOnce();
	HeadlessWindow window(PRect(100, 100, 400, 300));
	auto* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(0xFF808080), PColor(0xFF282828),
		PColor(0xFF808080), PColor(0xFF808080));
	auto* group = new UIScrollGroup(PRect(0, 0, 300, 200), "scrollg", 2, 2,
		new Painted(PRect(0, 0, 10, 10)), border);
	group->SetBackgroundColor(0xFF5F5F5F);
	group->SetAccessoryWidth(40)->SetAccessories(new Painted(PRect(0, 0, 32, 16)), nullptr,
		nullptr);
	window.Locked([&] {
		window->RootElement()->AddChild(group);
		group->MoveTo(PPoint(0, 0), false);
		group->ResizeTo(300, 200, false);
		group->Layout(300, 200, false);
	});
	window->InvalidateAll();
	window.Idle();
	const std::vector<uint32> whole = BackPixels(window.Get(), 300, 200);
	// Inside the border the bars meet at (283, 183); the corner fill starts at (282, 182), on the
	// horizontal bar's right edge line and the vertical bar's bottom one.
	const PRect parts[] = {
		PRect(283, 183, 299, 199),              // the corner square alone
		PRect(282, 182, 300, 200),              // as far as the corner fill reaches
		PRect(282, 183, 283, 199),              // the horizontal bar's right edge line
		PRect(283, 182, 299, 183),              // the vertical bar's bottom edge line
		PRect(282.5f, 182.5f, 283.5f, 183.5f),  // between pixels, across both edges
		PRect(0, 180, 300, 200),                // the accessory strip and the horizontal bar
		PRect(270, 0, 300, 200),                // the vertical bar and the border beside it
	};
	for (const PRect& part : parts) {
		window.Locked([&] {
			FillRect(window->BackView(), part, 0, 0xFFFF00FF);
			window->InvalidateRect(part, UIInvalidate::kNow, nullptr);
		});
		const std::vector<uint32> repainted = BackPixels(window.Get(), 300, 200);
		int32 differences = 0;
		for (size_t i = 0; i < whole.size(); i++)
			differences += repainted[i] != whole[i] ? 1 : 0;
		EXPECT_EQ(differences, 0) << part.left << "," << part.top << " to " << part.right << ","
								  << part.bottom;
	}
}
