// Tests of retained drawing lists: anchor resolution, item kinds, copies and extents.
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "FontTestSupport.h"
#include "PDirectRenderer.h"
#include "PFontManager.h"
#include "PText2.h"

namespace {

// Gives the item's left, top, right and bottom as last resolved. It does not resolve anything
// itself, so the values are stale until ResolveAnchors runs or SetBounds receives different
// bounds.
const float* Resolved(PDirectRenderer& list, int32 index)
{
	return list.ItemAt(index)->resolved;
}

}  // namespace

TEST(DirectRendererTest, AnchorsAgainstTheBounds)
{
	PDirectRenderer list(PRect(10, 20, 110, 70));
	// The bounds are 100 x 50. Left is 110 - 5 = 105, top is the centre 20 + 25 = 45, right is 10
	// + 25% of 100 = 35, and bottom is 20 + 100% of 50 = 70. Left ends up greater than right:
	// resolving does not sort the edges.
	list.AddRect(-5, kAnchorEnd, 0, kAnchorCentre, 0, kAnchorPercent | 25, 0, kAnchorPercent | 100,
		1, 0);
	list.ResolveAnchors();
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], 105);
	EXPECT_FLOAT_EQ(Resolved(list, 0)[1], 45);
	EXPECT_FLOAT_EQ(Resolved(list, 0)[2], 35);
	EXPECT_FLOAT_EQ(Resolved(list, 0)[3], 70);
}

TEST(DirectRendererTest, AnchorsOnOtherItemsAndOnItself)
{
	PDirectRenderer list;
	list.AddRect(5, 0, 0, 0, 20, 0, 10, 0, 1, 0);
	// Starts 2 right of item 0's right edge; ends at the bounds' right.
	EXPECT_EQ(list.AddRect(2, kAnchorEnd | AnchorItem(0), 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 1, 0),
		1);
	// Hangs 4 pixels left of its own right edge.
	list.AddRect(-4, kAnchorEnd | kAnchorSelf, 0, 0, 0, kAnchorEnd, 3, kAnchorStart | kAnchorSelf,
		1, 0);
	// A reference past the last item falls back to the bounds.
	list.AddPixel(1, AnchorItem(20), 0, 0, 1, 0);
	list.SetBounds(PRect(0, 0, 100, 50));
	EXPECT_FLOAT_EQ(Resolved(list, 1)[0], 22);
	EXPECT_FLOAT_EQ(Resolved(list, 1)[2], 100);
	// The left edge here depends on the item's own right edge, 100 - 4 = 96, while the bottom
	// depends on its top, 0 + 3 = 3. Resolving must therefore settle whichever edge the other one
	// refers to first.
	EXPECT_FLOAT_EQ(Resolved(list, 2)[0], 96);
	EXPECT_FLOAT_EQ(Resolved(list, 2)[2], 100);
	EXPECT_FLOAT_EQ(Resolved(list, 2)[3], 3);
	EXPECT_FLOAT_EQ(Resolved(list, 3)[0], 1);
	// A pixel's right equals its left, so its resolved rect has no width. The extent test below
	// relies on this.
	EXPECT_FLOAT_EQ(Resolved(list, 3)[2], 1);
}

TEST(DirectRendererTest, ResolvesOnlyWhenTheBoundsChange)
{
	PDirectRenderer list(PRect(0, 0, 10, 10));
	list.SetBounds(PRect(0, 0, 10, 10));
	list.AddPixel(3, kAnchorEnd, 0, 0, 1, 0);
	list.SetBounds(PRect(0, 0, 10, 10));
	// Neither SetBounds call above changed the bounds, so the pixel added in between still has its
	// initial 0. Code that adds items while the bounds stay the same has to call ResolveAnchors,
	// as other tests here do.
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], 0);
	list.SetBounds(PRect(0, 0, 20, 10));
	// The new width triggers resolving: 20 + 3 = 23.
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], 23);
	EXPECT_EQ(list.Bounds(), PRect(0, 0, 20, 10));
}

TEST(DirectRendererTest, ThirtySecondItemIsRefused)
{
	PDirectRenderer list;
	for (int32 i = 0; i < PDirectRenderer::kMaxItems; i++)
		EXPECT_EQ(list.AddPixel((float)i, 0, 0, 0, 1, 0), i);
	// A refused item returns 0, which is also the index of the first item, so the return value
	// alone does not tell a caller that the list is full. The count and the kind of item 0 show
	// that nothing was added or overwritten.
	EXPECT_EQ(list.AddRect(0, 0, 0, 0, 1, 0, 1, 0, 1, 0), 0);
	EXPECT_EQ(list.CountItems(), 31);
	EXPECT_EQ(list.ItemAt(0)->kind, kRenderPixel);
}

TEST(DirectRendererTest, LinesFramesEdgesAndCorners)
{
	PDirectRenderer list(PRect(0, 0, 8, 6));
	// Items are drawn in the order they were added, so this full-size rect has to come first or it
	// would cover the others.
	list.AddRect(0, 0, 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 0xFF000000, 0);
	list.AddHorizontalLine(1, 0, 1, 0, 4, 0, 0xFF000001, 0);
	list.AddVerticalLine(6, 0, 1, 0, 0, kAnchorEnd, 0xFF000002, 0);
	list.AddPixel(0, kAnchorCentre, 0, kAnchorCentre, 0xFF000003, 0);
	list.ResolveAnchors();
	Canvas c(8, 6);
	EXPECT_EQ(list.Draw(&c.bitmap), c.bitmap.Bounds());
	EXPECT_EQ(c.At(0, 0), 0xFF000000u);
	EXPECT_EQ(c.At(1, 1), 0xFF000001u);
	EXPECT_EQ(c.At(3, 1), 0xFF000001u);
	// The end of a line is exclusive: from x 1 to 4 it colours columns 1, 2 and 3, and column 4
	// keeps the base colour.
	EXPECT_EQ(c.At(4, 1), 0xFF000000u);
	EXPECT_EQ(c.At(3, 2), 0xFF000000u);
	EXPECT_EQ(c.At(6, 1), 0xFF000002u);
	EXPECT_EQ(c.At(6, 5), 0xFF000002u);
	EXPECT_EQ(c.At(4, 3), 0xFF000003u);

	PDirectRenderer edges(PRect(0, 0, 4, 4));
	edges.AddEdges(0, 0, 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 1, 2, 3, 4, 0);
	edges.AddCorners(0, 0, 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 5, 6, 7, 8, 0);
	edges.ResolveAnchors();
	Canvas e(4, 4, 9);
	edges.Draw(&e.bitmap);
	// Edge colours run clockwise from the top (1 to 4), corner colours clockwise from the top left
	// (5 to 8). The corners were added later and so replace the edge ends, and the four inner
	// pixels keep the fill 9.
	const uint32 expected[16] = {5, 1, 1, 6, 4, 9, 9, 2, 4, 9, 9, 2, 8, 3, 3, 7};
	for (int32 i = 0; i < 16; i++)
		EXPECT_EQ(e.pixels[i], expected[i]) << i;
}

TEST(DirectRendererTest, BlendedFrameBlendsItsCornersTwice)
{
	PDirectRenderer list(PRect(0, 0, 4, 4));
	// A corner pixel belongs to a horizontal and to a vertical side, so blending reaches it twice.
	// One pass over black gives (255 x 128) >> 8 = 127, or 0x7F.
	list.AddFrame(0, 0, 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 0x80FFFFFF, 1);
	list.ResolveAnchors();
	Canvas c(4, 4, 0xFF000000);
	list.Draw(&c.bitmap);
	EXPECT_EQ(c.At(1, 0), 0xFF7F7F7Fu);
	// (255 x 128 + 127 x 128) >> 8 = 191.
	EXPECT_EQ(c.At(0, 0), 0xFFBFBFBFu);
	EXPECT_EQ(c.At(3, 3), 0xFFBFBFBFu);
	EXPECT_EQ(c.At(1, 1), 0xFF000000u);
}

TEST(DirectRendererTest, LineGradientAndTrapezoidItems)
{
	PDirectRenderer list(PRect(0, 0, 10, 4));
	list.AddLinearGradient(0, 0, 0, 0, 0, kAnchorEnd, 0, kAnchorEnd, 0xFF000000, 0xFFFFFFFF, 0, 0,
		0, 0, 0, kAnchorEnd | kAnchorSelf, 0, 0, 0);
	list.AddLine(0, 0, 3, 0, 9, 0, 3, 0, 0xFF0000FF, 0);
	list.ResolveAnchors();
	// The second set's "itself" means the first set: x4 = the item's x2.
	EXPECT_FLOAT_EQ(list.ItemAt(0)->secondResolved[2], 10);
	Canvas c(10, 4);
	list.Draw(&c.bitmap);
	// The gradient is sampled at pixel centres: 0.5 / 10 x 255 = 12.75, cut to 0x0C, and for the
	// last column 9.5 / 10 x 255 = 242.25, cut to 0xF2.
	EXPECT_EQ(c.At(0, 0), 0xFF0C0C0Cu);
	EXPECT_EQ(c.At(9, 0), 0xFFF2F2F2u);
	EXPECT_EQ(c.At(5, 3), 0xFF0000FFu);

	PDirectRenderer tab(PRect(0, 0, 6, 4));
	tab.AddGradientTrapezoid(1, 0, 0, 0, -1, kAnchorEnd, 0, kAnchorEnd, 0xFF000000, 0xFFFF0000, 0,
		0);
	tab.ResolveAnchors();
	Canvas t(6, 4);
	tab.Draw(&t.bitmap);
	// The top left pixel is white, although neither gradient colour is. Further down, row 3 of 4
	// gives 255 x 3 / 4 = 191, or 0xBF, and column 5 stays untouched because the right edge, 6 - 1
	// = 5, is exclusive.
	EXPECT_EQ(t.At(1, 0), 0xFFFFFFFFu);
	EXPECT_EQ(t.At(2, 3), 0xFFBF0000u);
	EXPECT_EQ(t.At(5, 3), 0u);
}

TEST(DirectRendererTest, BitmapItemsCentredCopiedAndShared)
{
	uint32 pixels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
	const PBitmap image(PRect(0, 0, 2, 2), 4, pixels);
	// Allocated on the heap so that it can be deleted while its copy lives on.
	PDirectRenderer* list = new PDirectRenderer(PRect(0, 0, 6, 6));
	// With true the list keeps its own copy of the image. With false, as in the next item, it
	// refers to the caller's image, which then has to outlive the list.
	list->AddBitmap(0, kAnchorCentre, 0, kAnchorCentre, &image, true, 0);
	list->AddBitmap(0, 0, 0, 0, &image, false, 0);
	list->ResolveAnchors();
	EXPECT_FLOAT_EQ(Resolved(*list, 0)[0], 2);
	EXPECT_FLOAT_EQ(Resolved(*list, 0)[2], 4);
	EXPECT_EQ(list->FindItemObject(kRenderBitmap, 1), &image);
	EXPECT_NE(list->FindItemObject(kRenderBitmap, 0), &image);
	EXPECT_EQ(list->FindItemObject(kRenderBitmap, 2), nullptr);
	EXPECT_EQ(list->FindItemObject(kRenderRect, 0), nullptr);

	// Copying a list duplicates the images it owns and passes on the pointers to shared ones, so
	// deleting the first list leaves both items of the copy usable.
	PDirectRenderer copy(*list);
	const PBitmap* owned = (const PBitmap*)copy.FindItemObject(kRenderBitmap, 0);
	EXPECT_NE(owned, list->FindItemObject(kRenderBitmap, 0));
	EXPECT_EQ(copy.FindItemObject(kRenderBitmap, 1), &image);
	delete list;
	// Tells the two kinds apart: the owned image still shows the old value, the shared one shows
	// the new value when drawn at (0, 0).
	pixels[0] = 0xFF000009;
	EXPECT_EQ(owned->GetPixel(0, 0), 0xFF000001u);
	Canvas c(6, 6);
	copy.Draw(&c.bitmap);
	EXPECT_EQ(c.At(2, 2), 0xFF000001u);
	EXPECT_EQ(c.At(3, 3), 0xFF000004u);
	EXPECT_EQ(c.At(0, 0), 0xFF000009u);
}

TEST(DirectRendererTest, TextItemsAreCentredByTheirSize)
{
	PinTestFonts();
	PFont* font = PFontManager::Get()->GetFont("system", 0, 10, 0);
	PDirectRenderer list(PRect(0, 0, 100, 20));
	EXPECT_EQ(list.AddText(0, kAnchorCentre, 0, kAnchorCentre, 0xFFFFFFFF, "Label", font, 1), 0);
	// The caller gives up its reference at once, and the item goes on measuring and drawing with
	// the font.
	font->Release();
	PText2* text = (PText2*)list.FindItemObject(kRenderText, 0);
	ASSERT_NE(text, nullptr);
	int32 w = 0, h = 0;
	text->GetRotatedSize(&w, &h);
	EXPECT_EQ(h, 15);
	list.ResolveAnchors();
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], (float)(50 - w / 2));
	// Half the size is taken in whole numbers: 10 - 15 / 2 = 10 - 7 = 3, and the bottom is 3 + 15
	// = 18.
	EXPECT_FLOAT_EQ(Resolved(list, 0)[1], 3);
	EXPECT_FLOAT_EQ(Resolved(list, 0)[2], (float)(50 - w / 2 + w));
	EXPECT_FLOAT_EQ(Resolved(list, 0)[3], 18);

	list.SetItemText("A much longer label", 0);
	int32 w2 = 0;
	text->GetRotatedSize(&w2, nullptr);
	EXPECT_GT(w2, w);
	// SetItemText has already centred the item again for its new width; no ResolveAnchors call is
	// needed.
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], (float)(50 - w2 / 2));

	// The item's colour wins over one set on the text directly.
	text->SetColor(0xFF00FF00);
	std::vector<uint32> pixels(100 * 20, 0xFF000000);
	const PBitmap bitmap(PRect(0, 0, 100, 20), 4, pixels.data());
	list.Draw(&bitmap);
	// Draw writes the item's colour into the text object, so a colour set on the text directly
	// lasts only until the next draw.
	EXPECT_EQ(text->Color(), 0xFFFFFFFFu);
	bool white = false;
	for (uint32 p : pixels)
		white |= p == 0xFFFFFFFF;
	EXPECT_TRUE(white);

	PDirectRenderer copy(list);
	// The copy has text objects of its own, so giving it another font leaves the first list's text
	// as it was.
	EXPECT_NE(copy.FindItemObject(kRenderText, 0), text);
	PFont* big = PFontManager::Get()->GetFont("system", 0, 20, 0);
	copy.SetItemFont(big, -1);
	big->Release();
	EXPECT_EQ(((PText2*)copy.FindItemObject(kRenderText, 0))->Font(), big);
	EXPECT_NE(text->Font(), big);
}

TEST(DirectRendererTest, ExtentKeepsBoundsAndCoordinates)
{
	PDirectRenderer list(PRect(50, 50, 90, 80));
	list.AddRect(2, 0, 3, 0, 12, 0, 9, 0, 1, 0);
	list.AddPixel(20, 0, 1, 0, 1, 0);
	list.SetBounds(PRect(50, 50, 91, 80));
	float w = 0, h = 0;
	list.CalcExtent(&w, &h);
	// The extent runs from the smallest to the largest coordinate, not from the origin: 20 - 2 =
	// 18 wide and 9 - 1 = 8 high. The pixel at x 20 adds no width of its own.
	EXPECT_FLOAT_EQ(w, 18);
	EXPECT_FLOAT_EQ(h, 8);
	EXPECT_EQ(list.Bounds(), PRect(50, 50, 91, 80));
	EXPECT_FLOAT_EQ(Resolved(list, 0)[0], 52);
}
