// The panel elements in headless windows: backgrounds with their window grip, borders placing
// and measuring their child, rounded backgrounds posting their click, and raster images.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIRasterGraphics.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

namespace {

class PanelTest : public testing::Test {
protected:
	void SetUp() override { InstallToolkitServices(); }
};

// Keeps the frame it was made with through the window's layouts.
template <typename T>
T* Placed(T* element)
{
	element->SetFlags(element->Flags() | UI_FLAG_PREFER_FRAME);
	return element;
}

}  // namespace

TEST_F(PanelTest, NewWindowsHaveAWhiteRootAndBackgroundsUseTheTheme)
{
	HeadlessWindow window;
	EXPECT_NE(dynamic_cast<UIBackground*>(window->RootElement()), nullptr);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), 0xFFFFFFFFu);
	UIBackground* base = Placed(new UIBackground(PRect(10, 10, 60, 40), "base", kColorBase, 0));
	UIBackground* skipped =
		Placed(new UIBackground(PRect(70, 10, 120, 40), "skipped", kColorBase, 1));
	window->RootElement()->AddChildren(base, skipped);
	window->InvalidateAll();
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(20, 20), window->ResolveColor(kColorBase, 0));
	EXPECT_EQ(window.Native()->ScreenPixel(80, 20), 0xFFFFFFFFu);  // fill mode 1 and a theme code
	// A theme change recolours the background at the next redraw.
	SetWindowThemePreset(window.Get(), "Very Dark 1");
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(20, 20), WindowTheme(window.Get())->baseShade);
	base->SetColor(0xFF123456, true);
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(20, 20), 0xFF123456u);
}

TEST_F(PanelTest, TheWindowGripResizesWithinTheLimitsAndMoves)
{
	HeadlessWindow window(PRect(100, 100, 420, 340));
	UIBackground* grip = Placed(new UIBackground(PRect(0, 0, 320, 240), "grip", 0xFF808080, 0));
	grip->SetWindowGrip(true);
	window->RootElement()->AddChild(grip);
	window->SetSizeLimits(200, 1000, 150, 1000);
	window.Idle();
	// Press in the grip corner, drag past the minimum, let go: the polling loop runs on the
	// window thread until the button is up.
	const int32 looks = window.Native()->PointerQueries();
	window.Native()->SetPointer(310, 230, 1);
	window.Inject(kPlatEventMouseDown, 310, 230, 1);
	ASSERT_TRUE(WaitUntil([&] { return window.Native()->PointerQueries() > looks; }));
	window.Native()->SetPointer(10, 10, 1);
	EXPECT_TRUE(WaitUntil([&] { return window->ClientRect().Width() == 200; }));
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_SIZE_ALL);
	window.Native()->SetPointer(10, 10, 0);
	window.Idle();
	EXPECT_EQ(window->ClientRect().Width(), 200);
	EXPECT_EQ(window->ClientRect().Height(), 150);
	EXPECT_EQ(CurrentCursorShape(), UI_CURSOR_ARROW);

	// (R - 16, B - 1) is not in the corner: a move; a press and release without moving does nothing.
	const PRect before = window->ScreenClientRect();
	const int32 pressLooks = window.Native()->PointerQueries();
	window.Native()->SetPointer(50, 50, 1);
	window.Inject(kPlatEventMouseDown, 50, 50, 1);
	ASSERT_TRUE(WaitUntil([&] { return window.Native()->PointerQueries() > pressLooks; }));
	window.Native()->SetPointer(50, 50, 0);
	window.Idle();
	EXPECT_EQ(window->ScreenClientRect(), before);
}

TEST_F(PanelTest, BordersPlaceAndMeasureTheirFirstChild)
{
	UIBorder border(PRect(0, 0, 200, 100), "border", 1, PColor(0xFF000000), PColor(0xFF000000),
		PColor(0xFF000000), PColor(0xFF000000));
	UIElement* child = new UIElement(PRect(0, 0, 10, 10), "child", 0, 50, 300, 20, 40, 0, 0);
	UIElement* second = new UIElement(PRect(5, 5, 6, 6), "second", 0, 1, 4096, 1, 4096, 0, 0);
	border.AddChildren(child, second);
	border.Layout(200, 100, false);
	EXPECT_EQ(child->Frame(), PRect(1, 1, 199, 99));
	EXPECT_EQ(second->Frame(), PRect(5, 5, 6, 6));

	UIBorder thick(PRect(0, 0, 100, 100), "thick", 2, PColor(0xFF000000));
	thick.SetSizing(1, 290, 1, 4096, 0, 0);
	thick.AddChild(new UIElement(PRect(0, 0, 10, 10), "framed", 0, 50, 300, 20, 40, 0, 0));
	thick.CalcSizeLimits(true);
	float minW, maxW, minH, maxH;
	thick.GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	EXPECT_EQ(minW, 54);
	EXPECT_EQ(maxW, 290);  // narrowed by the border's declared maximum
	EXPECT_EQ(minH, 24);
	EXPECT_EQ(maxH, 44);
	float dMinW, dMaxW;
	thick.GetDeclaredSizing(&dMinW, &dMaxW, nullptr, nullptr);
	EXPECT_EQ(dMaxW, 290);  // the declared limits stay

	// Away from the border layout mode the child is left alone.
	UIBorder changed(PRect(0, 0, 50, 50), "changed", 1, PColor(0xFF000000));
	UIElement* alone = new UIElement(PRect(7, 7, 9, 9), "alone", 0, 1, 4096, 1, 4096, 0, 0);
	changed.AddChild(alone);
	changed.SetLayoutMode(UI_LAYOUT_ROW);
	changed.Layout(50, 50, false);
	EXPECT_EQ(alone->Frame(), PRect(7, 7, 9, 9));
}

TEST_F(PanelTest, RoundedBackgroundsPostTheirClickAndRoundTheirCorners)
{
	HeadlessWindow window;
	TestLatch clicked;
	ASSERT_EQ(window->AddHandler(
				  FourCC('c', 'l', 'o', 's'),
				  [](void* latch, PMessage*) {
					  static_cast<TestLatch*>(latch)->Open();
					  return true;
				  },
				  &clicked),
		P_OK);
	UIRoundedBackground* body =
		Placed(new UIRoundedBackground(PRect(20, 20, 120, 80), "body", 0xFF3060C0, 0));
	body->SetCornerRadius(8);
	body->SetClickMessage(FourCC('c', 'l', 'o', 's'));
	window->RootElement()->AddChild(body);
	window->InvalidateAll();
	window.Idle();
	// The corners are cut into the alpha of the back bitmap; the body keeps its colour.
	uint32* pixel = nullptr;
	int32 stride = 0;
	ASSERT_EQ(window->PixelsAt(PRect(20, 20, 21, 21), &pixel, &stride, false), P_OK);
	EXPECT_EQ(*pixel >> 24, 0u);
	ASSERT_EQ(window->PixelsAt(PRect(60, 50, 61, 51), &pixel, &stride, false), P_OK);
	EXPECT_EQ(*pixel, 0xFF3060C0u);
	window.Press(60, 50, 2);
	window.Release(60, 50);
	EXPECT_TRUE(clicked.Wait());
}

TEST_F(PanelTest, RasterImagesKeepTheirFrameAndDrawAtTheirOffset)
{
	HeadlessWindow window;
	std::vector<uint32> icon(32 * 32, 0xFFFF0000);
	UIRasterGraphics* image = new UIRasterGraphics(PRect(10, 10, 42, 58), "", icon.data(), 32, 32,
		true, PPoint(0, 16), PRect(), -1, -1, false, 0);
	window->RootElement()->AddChild(image);
	float minW, maxW, minH, maxH;
	{
		// The window thread may paint the image meanwhile.
		UIHierarchyLocker locker(window.Get());
		image->CalcPreferredSize();
		image->GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	}
	EXPECT_EQ(minW, 32);
	EXPECT_EQ(maxW, 32);
	EXPECT_EQ(minH, 48);
	EXPECT_EQ(maxH, 48);
	window->InvalidateAll();
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(20, 20), 0xFFFFFFFFu);  // the band above the picture
	EXPECT_EQ(window.Native()->ScreenPixel(20, 30), 0xFFFF0000u);
	// The shared array shows a later change at the next repaint.
	icon[(30 - 26) * 32 + 10] = 0xFF00FF00;
	window->InvalidateAll();
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(20, 30), 0xFF00FF00u);
}
