// The simple layer on a headless window.
#include "UISimpleLayer.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "platform/PlatWindow.h"
#include "platform/PlatWindowHeadless.h"
#include "support/Wait.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

class SimpleLayerTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		InstallToolkitServices();
		(void)UIControlsInit();
	}

	void SetUp() override
	{
		fWindow = new UIWindow(PRect(100, 100, 500, 400), "layers", "Layers", 1, 0x33);
		fWindow->Show();
		fRoot.reset(new Context(nullptr, "root", false));
	}

	// A press and release as the native window delivers them.
	void Click(int32 x, int32 y)
	{
		auto* native = static_cast<PlatWindowHeadless*>(fWindow->NativeWindow());
		for (int32 type : {(int32)kPlatEventMouseDown, (int32)kPlatEventMouseUp}) {
			PlatEvent event;
			event.type = type;
			event.x = x;
			event.y = y;
			event.buttons = type == kPlatEventMouseDown ? 1 : 0;
			event.clicks = 1;
			native->Inject(event);
			native->WaitUntilIdle();
		}
		PMessage reply;
		(void)fWindow->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	}

	void TearDown() override
	{
		fRoot.reset();
		fWindow->Quit();
	}

	UIRoundedBackground* Content(float width, float height)
	{
		auto* content =
			new UIRoundedBackground(PRect(0, 0, width, height), "content", 0xFF336699, 0);
		content->SetSizing(width, width, height, height, -2, 0);
		return content;
	}

	// Delivers 'clos' as the window's looper would, on that looper.
	void Close(UISimpleLayer* layer)
	{
		PMessage close(kSimpleLayerClose);
		PMessage reply;
		ASSERT_EQ(fWindow->PostMessageTo(&close, layer), P_OK);
		(void)fWindow->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	}

	// The animation thread removes a layer under the hierarchy lock.
	int32 CountLayers()
	{
		UIHierarchyLocker locker(fWindow);
		return fWindow->CountLayers();
	}
	bool WaitForNoLayers()
	{
		(void)WaitUntil([&] { return CountLayers() == 0; });
		return CountLayers() == 0;
	}

	UIWindow* fWindow = nullptr;
	std::unique_ptr<Context> fRoot;
};

}  // namespace

TEST_F(SimpleLayerTest, CentredPlacementIgnoresThePositionAndClickClosesWithOptionOne)
{
	UISimpleLayer* layer = new UISimpleLayer(fRoot.get(), "help");
	layer->SetOptions(kSimpleLayerCloseOnClick | kSimpleLayerFadeIn | kSimpleLayerFadeOut);
	layer->SetContent(Content(120, 60));
	fRoot->SetInt32("panelinanimation", 1000);
	layer->Show(fWindow, PPoint(5, 5), kSimpleLayerCentred, 0.8f, 0);
	ASSERT_NE(layer->Layer(), nullptr);
	const PRect client = fWindow->ClientRect();
	const PRect frame = layer->Content()->Frame();
	EXPECT_EQ(frame.left, std::floor((client.Width() - 120) / 2));
	EXPECT_EQ(frame.top, std::floor((client.Height() - 60) / 2));
	// A layer takes presses once it has faded in to the requested alpha.
	// The animation thread writes the alpha under "ViewHier": it is read under it too.
	auto alpha = [&] {
		UIHierarchyLocker locker(fWindow);
		return layer->Layer()->alpha;
	};
	(void)WaitUntil([&] { return alpha() >= 0.8f; });
	EXPECT_FLOAT_EQ(alpha(), 0.8f);

	// Without a fade-out time the layer goes at once; the context is gone with it.
	fRoot->SetInt32("paneloutanimation", 0);
	Click((int32)frame.left + 10, (int32)frame.top + 10);
	EXPECT_TRUE(WaitForNoLayers());
	EXPECT_EQ(fRoot->CountChildren(), 0);
}

TEST_F(SimpleLayerTest, WithoutOptionsTheOwnerClosesAndNothingIsShownWithoutContent)
{
	UISimpleLayer* empty = new UISimpleLayer(fRoot.get(), "empty");
	empty->Show(fWindow, PPoint(10, 10), 0, 1.0f, 0);
	EXPECT_EQ(empty->Layer(), nullptr);
	EXPECT_EQ(CountLayers(), 0);
	delete empty;

	UISimpleLayer* layer = new UISimpleLayer(fRoot.get(), "credits");
	layer->SetContent(Content(80, 40));
	layer->Show(fWindow, PPoint(10, 20), 6, 1.0f, 0);
	ASSERT_NE(layer->Layer(), nullptr);
	EXPECT_EQ(layer->Layer()->alpha, 1.0f);
	EXPECT_EQ(layer->Content()->Frame().left, 10);
	// A click posts nothing without option 0x1.
	Click(15, 25);
	EXPECT_EQ(CountLayers(), 1);
	Close(layer);
	EXPECT_TRUE(WaitForNoLayers());
	EXPECT_EQ(fRoot->CountChildren(), 0);
}
