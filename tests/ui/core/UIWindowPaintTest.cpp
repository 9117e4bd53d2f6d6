// Invalidation and compositing on the headless backend: what reaches the back bitmap and what
// reaches the screen, the tree painter and the layers' blending.
#include <gtest/gtest.h>

#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"

#include "UITestSupport.h"

namespace {

constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kBlue = 0xFF0000FF;
constexpr uint32 kWhite = 0xFFFFFFFF;

// Reads the back bitmap, the stage before the screen. Compared with ScreenPixel it tells a change
// that was never composited from one that was composited but not yet copied.
uint32 BackPixel(UIWindow* window, int32 x, int32 y)
{
	return window->BackView()->GetPixel((float)x, (float)y);
}

// Paints its frame in a colour that the test changes without invalidating.
class Swatch : public UIElement {
public:
	Swatch(PRect frame, uint32 colour) :
		UIElement(frame, "swatch", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096, 0, 0),
		fColour(colour)
	{
	}
	void Draw(PBitmap* target) override
	{
		fDraws++;
		FillRect(target, Frame(), 0, fColour);
	}
	uint32 fColour;
	int32 fDraws = 0;
};

}  // namespace

TEST(UIWindowPaint, ElementsReachBackBitmapAndScreen)
{
	HeadlessWindow window;
	auto* swatch = new Swatch(PRect(10, 10, 30, 30), kRed);
	window->RootElement()->AddChild(swatch);
	window.Idle();
	EXPECT_EQ(BackPixel(window.Get(), 15, 15), kRed);
	EXPECT_EQ(window.Native()->ScreenPixel(15, 15), kRed);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kWhite);
	// Filling leaves out the right and bottom edges: a frame from 10 to 30 covers pixels 10 to 29,
	// so pixel 30,30 keeps the white of the window.
	EXPECT_EQ(window.Native()->ScreenPixel(30, 30), kWhite);
}

TEST(UIWindowPaint, DeferredInvalidationsMergeIntoOneComposite)
{
	HeadlessWindow window;
	auto* a = new Swatch(PRect(0, 0, 10, 10), kRed);
	auto* b = new Swatch(PRect(20, 20, 30, 30), kRed);
	window->RootElement()->AddChildren(a, b);
	window.Idle();
	// With paints held, the deferred composite cannot run between the two invalidations or before
	// the dirty rect and the back bitmap are checked.
	window.Native()->HoldPaints(true);
	int32 paints = window.Native()->PaintCount();
	a->fColour = kBlue;
	b->fColour = kBlue;
	window->InvalidateRect(PRect(0, 0, 10, 10), UIInvalidate::kDeferred, nullptr);
	window->InvalidateRect(PRect(20, 20, 30, 30), UIInvalidate::kDeferred, nullptr);
	// Dirty areas are kept as one bounding rectangle, not as a list: 0,0,10,10 and 20,20,30,30
	// become 0,0,30,30, the gap between them included.
	EXPECT_EQ(window->DirtyRect(), PRect(0, 0, 30, 30));
	EXPECT_EQ(BackPixel(window.Get(), 5, 5), kRed);
	window.Native()->HoldPaints(false);
	window.Idle();
	EXPECT_EQ(window.Native()->PaintCount(), paints + 1);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kBlue);
	EXPECT_EQ(window.Native()->ScreenPixel(25, 25), kBlue);
	EXPECT_FALSE(window->DirtyRect().IsValid());
}

TEST(UIWindowPaint, ImmediateCompositesAllDirtyButCopiesOnlyItsRect)
{
	HeadlessWindow window;
	auto* a = new Swatch(PRect(0, 0, 10, 10), kRed);
	auto* b = new Swatch(PRect(50, 50, 60, 60), kRed);
	window->RootElement()->AddChildren(a, b);
	window.Idle();
	window.Native()->HoldPaints(true);
	a->fColour = kBlue;
	b->fColour = kBlue;
	window->InvalidateRect(PRect(50, 50, 60, 60), UIInvalidate::kDeferred, nullptr);
	// The deferred rect of b is still pending when this call comes. The composite takes in both,
	// so the new blue reaches the back bitmap at 55,55, but the copy is confined to 0,0,10,10: the
	// screen shows the old red at 55,55 until the held paint is let through.
	window->InvalidateRect(PRect(0, 0, 10, 10), UIInvalidate::kNow, nullptr);
	EXPECT_EQ(BackPixel(window.Get(), 55, 55), kBlue);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kBlue);
	EXPECT_EQ(window.Native()->ScreenPixel(55, 55), kRed);
	window.Native()->HoldPaints(false);
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(55, 55), kBlue);

	// Copy only: a change not yet composited does not show.
	a->fColour = kRed;
	window->InvalidateRect(PRect(0, 0, 10, 10), UIInvalidate::kCopyOnly, nullptr);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kBlue);
	// Mode 3 is immediate.
	window->InvalidateRect(PRect(0, 0, 10, 10), UIInvalidate::kNow, a);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kRed);
}

TEST(UIWindowPaint, SeveralImmediateRectsReachTheScreenTogether)
{
	HeadlessWindow window;
	auto* a = new Swatch(PRect(0, 0, 10, 10), kRed);
	auto* b = new Swatch(PRect(50, 50, 60, 60), kRed);
	auto* c = new Swatch(PRect(80, 0, 90, 10), kRed);
	window->RootElement()->AddChildren(a, b, c);
	window.Idle();
	window.Native()->HoldPaints(true);
	a->fColour = kBlue;
	b->fColour = kBlue;
	c->fColour = kBlue;
	// An empty rect among them is composited and copied as nothing.
	const PRect rects[] = {PRect(0, 0, 10, 10), PRect(), PRect(50, 50, 55, 60)};
	// The last rect takes in just the left half of b, x from 50 to 54: pixel 52 turns blue and 57
	// stays red. The swatch c has changed colour too but lies in none of the rects.
	window->InvalidateRects(rects, 3);
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kBlue);
	EXPECT_EQ(window.Native()->ScreenPixel(52, 55), kBlue);
	EXPECT_EQ(BackPixel(window.Get(), 57, 55), kRed) << "only inside the rects";
	EXPECT_EQ(window.Native()->ScreenPixel(57, 55), kRed);
	EXPECT_EQ(window.Native()->ScreenPixel(85, 5), kRed);
	window.Native()->HoldPaints(false);
}

TEST(UIWindowPaint, SuspendedUpdatesDropInvalidationsAndRedrawOnResume)
{
	HeadlessWindow window;
	auto* a = new Swatch(PRect(0, 0, 10, 10), kRed);
	window->RootElement()->AddChild(a);
	window.Idle();
	window->EnableUpdates(false, false, false);
	a->fColour = kBlue;
	window->InvalidateRect(PRect(0, 0, 10, 10), UIInvalidate::kNow, nullptr);
	EXPECT_EQ(BackPixel(window.Get(), 5, 5), kRed);
	window->EnableUpdates(true, false, true);
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(5, 5), kBlue);

	// Counting: a resumption without a suspension leaves one suspension without effect.
	window->EnableUpdates(true, false, false);
	EXPECT_EQ(window->UpdateCounter(), 1);
	// A suspension takes one off the count and a resumption adds one, so updates stop below 0.
	// This call only goes from 1 back to 0: calls must be paired, as a surplus resumption swallows
	// the next suspension.
	window->EnableUpdates(false, false, false);
	EXPECT_EQ(window->UpdateCounter(), 0);
}

TEST(UIWindowPaint, DrawTreeSkipsHiddenAndMissedSubtreesAndClips)
{
	HeadlessWindow window(PRect(0, 0, 200, 200));
	auto* drawing = new Swatch(PRect(100, 100, 150, 150), kRed);
	auto* sticking = new Swatch(PRect(10, 10, 20, 20), kBlue);  // outside its drawing parent
	drawing->AddChild(sticking);
	auto* container = new UIElement(PRect(100, 0, 150, 50), "container", UI_FLAG_PREFER_FRAME, 1,
		4096, 1, 4096, 0, 0);
	auto* inside = new Swatch(PRect(30, 30, 40, 40), kBlue);
	container->AddChild(inside);
	auto* clipper = new Swatch(PRect(0, 100, 50, 150), kRed);
	clipper->SetFlags(clipper->Flags() | UI_FLAG_CLIPS_CHILDREN);
	auto* clipped = new Swatch(PRect(40, 140, 60, 160), kBlue);
	clipper->AddChild(clipped);
	window->RootElement()->AddChildren(drawing, container, clipper);
	window.Idle();

	ASSERT_TRUE(window->LockHierarchy());
	drawing->fDraws = sticking->fDraws = inside->fDraws = 0;
	PBitmap* back = window->BackView();
	// The clip misses drawing, which starts at 100,100, and its child is skipped along with it
	// although 10,10 lies inside the clip. The container at 100,0 misses the clip as well, but it
	// has no UI_FLAG_DRAWS, so its frame does not end the walk and its child at 30,30 is drawn.
	window->DrawTree(window->RootElement(), PRect(0, 0, 60, 60), back);
	EXPECT_EQ(drawing->fDraws, 0);
	EXPECT_EQ(sticking->fDraws, 0);
	EXPECT_EQ(inside->fDraws, 1);

	sticking->Hide();
	window->DrawTree(window->RootElement(), PRect(0, 0, 200, 200), back);
	EXPECT_EQ(sticking->fDraws, 0);
	sticking->Show();
	window->UnlockHierarchy();
	window.Idle();
	EXPECT_EQ(BackPixel(window.Get(), 45, 145), kBlue);
	EXPECT_EQ(BackPixel(window.Get(), 55, 155), kWhite);
}

TEST(UIWindowPaint, BackBitmapGrowsWithMarginAndNeverShrinks)
{
	// Growing adds a margin of 128 to the size asked for, and without the exact flag the bitmap is
	// at least 2048 by 1536. A width of 2000 still fits and changes nothing; 2100 does not and
	// gives 2100 + 128 = 2228, while the height of 1000 fits and stays at 1536. With the flag, 100
	// gives 228.
	struct Case {
		uint32 flags;
		std::vector<std::pair<int32, int32>> requests;
		int32 width, height;
	} cases[] = {
		{0, {{100, 100}}, 2048, 1536},
		{0, {{100, 100}, {2000, 1000}}, 2048, 1536},
		{0, {{100, 100}, {2100, 1000}}, 2228, 1536},
		{UI_WINDOW_EXACT_BACK_BITMAP, {{100, 100}}, 228, 228},
	};
	for (const Case& c : cases) {
		HeadlessWindow window(PRect(0, 0, 100, 100), c.flags, "back", false);
		for (const auto& request : c.requests)
			window->CreateBackBuffer(request.first, request.second);
		int32 w, h;
		window->GetBackBufferSize(&w, &h);
		EXPECT_EQ(w, c.width);
		EXPECT_EQ(h, c.height);
	}
}

TEST(UIWindowLayers, LayersBlendOverTheTreeByTheirAlphaAndPage)
{
	HeadlessWindow window;
	window.Idle();
	auto* layerElement = new Swatch(PRect(0, 0, 20, 20), 0xFF000000);
	UILayer* layer = window->AddLayer(layerElement, PPoint(40, 40), 0.5f, 0, false, 0, false, false,
		false, false, false);
	ASSERT_NE(layer, nullptr);
	EXPECT_EQ(layerElement->Frame(), PRect(40, 40, 60, 60));
	window.Idle();
	// White under black at 127 of 255.
	uint32 blended = window.Native()->ScreenPixel(45, 45);
	// An alpha of 0.5 becomes 127, and black over white then leaves 255 - 127 = 128; the tolerance
	// allows for rounding in the blend.
	EXPECT_NEAR((int)(blended & 0xFF), 128, 1);

	// A layer of another page is not drawn.
	ASSERT_TRUE(window->LockHierarchy());
	// Page masks are compared by bits: 2 has none in common with the window's 1, so the layer is
	// left out; it shares one with 3 and is drawn again.
	layer->pageMask = 2;
	window->UnlockHierarchy();
	window->SetPageMask(1);
	window.Idle();
	EXPECT_EQ(window.Native()->ScreenPixel(45, 45), kWhite);
	window->SetPageMask(3);
	window.Idle();
	EXPECT_NE(window.Native()->ScreenPixel(45, 45), kWhite);

	// A modal layer greys everything below it.
	auto* tree = new Swatch(PRect(100, 100, 110, 110), kRed);
	window->RootElement()->AddChild(tree);
	auto* modal = new Swatch(PRect(0, 0, 5, 5), kBlue);
	(void)window->AddLayer(modal, PPoint(0, 0), 1, UI_LAYER_ANCHOR_RIGHT | UI_LAYER_ANCHOR_BOTTOM,
		false, 0, true, false, false, false, false);
	// Anchored right and bottom, the layer has its lower right corner at the given 0,0, so its 5
	// by 5 element lies outside the window and the greying can be checked without it.
	EXPECT_EQ(modal->Frame(), PRect(-5, -5, 0, 0));
	window->InvalidateAll();
	window.Idle();
	uint32 grey = window.Native()->ScreenPixel(105, 105);
	EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
	EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
	EXPECT_NE(grey, kRed);

	ASSERT_TRUE(window->LockHierarchy());
	window->RemoveLayer(layer, true);
	window->UnlockHierarchy();
	EXPECT_FALSE(window->HasLayer(layer));
	EXPECT_EQ(window.CountLayers(), 1);
}

TEST(UIWindowLayers, CutCornersShowTheWindowBeneathAtAnyOpacity)
{
	HeadlessWindow window;
	auto* under = new Swatch(PRect(0, 0, 200, 200), kRed);
	window->RootElement()->AddChild(under);
	window.Idle();
	for (float alpha : {1.0f, 0.8f}) {
		// A rounded panel of a colour unlike the window: its corner pixels are cut into the alpha.
		auto* panel = new UIRoundedBackground(PRect(0, 0, 60, 40), "panel", kBlue, 0);
		panel->SetCornerRadius(8);
		UILayer* layer = window->AddLayer(panel, PPoint(50, 50), alpha, 0, false, 0, false, true,
			false, false, false);
		ASSERT_NE(layer, nullptr);
		window->InvalidateAll();
		window.Idle();
		// The panel covers 50,50 to 110,90, so the two pixels checked are its first and its last.
		// The centre of pixel 50,50 is about 10.6 away from the corner arc's centre at 58,58,
		// beyond the radius of 8, so it must show the red beneath.
		EXPECT_EQ(window.Native()->ScreenPixel(50, 50), kRed) << alpha;
		EXPECT_EQ(window.Native()->ScreenPixel(109, 89), kRed) << alpha;
		// The panel itself is there in the middle.
		EXPECT_NE(window.Native()->ScreenPixel(80, 70), kRed) << alpha;
		ASSERT_TRUE(window->LockHierarchy());
		window->RemoveLayer(layer, true);
		window->UnlockHierarchy();
	}
}

TEST(UIWindowLayers, RenderingReusesTheBufferUnlessItMustGrow)
{
	HeadlessWindow window;
	auto* element = new Swatch(PRect(0, 0, 40, 40), kRed);
	UILayer* layer =
		window->AddLayer(element, PPoint(0, 0), 1, 0, false, 0, false, false, false, false, false);
	ASSERT_TRUE(window->LockHierarchy());
	window->RenderLayer(0);
	uint32* first = layer->bufferPixels;
	// The capacity counts pixels, not bytes: 40 by 40 is 1600. A size of 20 by 20 needs 400 and
	// keeps the same buffer; 50 by 50 needs 2500, more than there is, and the buffer grows to just
	// that.
	EXPECT_EQ(layer->bufferCapacity, 1600);
	window->ResizeLayerTo(layer, 20, 20);
	window->RenderLayer(0);
	EXPECT_EQ(layer->bufferPixels, first);
	window->ResizeLayerTo(layer, 50, 50);
	window->RenderLayer(0);
	EXPECT_EQ(layer->bufferCapacity, 2500);
	window->UnlockHierarchy();
}
