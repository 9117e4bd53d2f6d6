// Pixel checks of the panel drawing: fills and gradients, raised edges and grip dots, the border
// kinds and the rounded body with its corners and outline.
#include "ui/core/UIPanelDrawing.h"

#include <gtest/gtest.h>

#include "graphics/CanvasTestSupport.h"
#include "graphics/PBitmapDraw.h"

namespace {

constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kRed = 0xFFFF0000;

}  // namespace

TEST(UIPanelDrawingTest, FillsResolveThemeCodesAndRunTheirWay)
{
	UITheme theme;
	Canvas canvas(20, 10, 0x11223344);
	DrawPanelFill(&canvas.bitmap, PRect(0, 0, 20, 10), kFillSolid, 0, kColorBase, 0, &theme);
	EXPECT_EQ(canvas.At(5, 5), theme.baseShade);
	// Copy mode writes even a transparent colour.
	DrawPanelFill(&canvas.bitmap, PRect(0, 0, 20, 10), kFillSolid, 0, 0x00FFFFFF, 0, &theme);
	EXPECT_EQ(canvas.At(5, 5), 0x00FFFFFFu);

	Canvas vertical(4, 10);
	DrawPanelFill(&vertical.bitmap, PRect(0, 0, 4, 10), kFillVertical, 0, 0xFF000000, kWhite,
		&theme);
	EXPECT_LT(vertical.At(0, 0) & 0xFF, 0x20u);
	EXPECT_GT(vertical.At(0, 9) & 0xFF, 0xE0u);
	EXPECT_EQ(vertical.At(0, 5), vertical.At(3, 5));
	Canvas horizontal(10, 4);
	DrawPanelFill(&horizontal.bitmap, PRect(0, 0, 10, 4), kFillHorizontal, 0, 0xFF000000, kWhite,
		&theme);
	EXPECT_LT(horizontal.At(0, 0) & 0xFF, 0x20u);
	EXPECT_GT(horizontal.At(9, 0) & 0xFF, 0xE0u);
	EXPECT_EQ(horizontal.At(5, 0), horizontal.At(5, 3));
}

TEST(UIPanelDrawingTest, RaisedEdgesAndGripDots)
{
	Canvas canvas(20, 20, 0xFF808080);
	DrawRaisedEdges(&canvas.bitmap, PRect(0, 0, 20, 20));
	DrawSizeGripDots(&canvas.bitmap, PRect(0, 0, 20, 20));
	EXPECT_GT(canvas.At(5, 0) & 0xFF, 0x80u);   // light top
	EXPECT_LT(canvas.At(5, 19) & 0xFF, 0x80u);  // dark bottom
	EXPECT_LT(canvas.At(19, 5) & 0xFF, 0x80u);  // dark right
	// The nearest dot at (R - 3, B - 3) is light, its neighbour on the pitch dark; 15 dots in all.
	const uint32 plain = canvas.At(10, 10);
	EXPECT_GT(canvas.At(17, 17) & 0xFF, 0x80u);
	EXPECT_LT(canvas.At(15, 17) & 0xFF, 0x80u);
	EXPECT_EQ(canvas.At(16, 17), plain);
	int32 dots = 0;
	for (int32 y = 1; y < 19; y++)
		for (int32 x = 1; x < 19; x++)
			dots += canvas.At(x, y) != plain ? 1 : 0;
	EXPECT_EQ(dots, 15);
	EXPECT_NE(canvas.At(9, 17), plain);  // five dots on the bottom row, no sixth
	EXPECT_EQ(canvas.At(7, 17), plain);
}

TEST(UIPanelDrawingTest, BorderKindsOnATenPixelFrame)
{
	const PColor sides[4] = {PColor(kRed), PColor(kRed), PColor(kRed), PColor(kRed)};
	Canvas rings(10, 10);
	DrawBorderRings(&rings.bitmap, PRect(0, 0, 10, 10), kBorderRings, 1, sides, nullptr, nullptr);
	for (int32 x = 0; x <= 8; x++) {
		EXPECT_EQ(rings.At(x, 0), kRed);
		EXPECT_EQ(rings.At(x, 9), kRed);
	}
	EXPECT_EQ(rings.At(9, 0), 0u);
	EXPECT_EQ(rings.At(9, 9), 0u);
	EXPECT_EQ(rings.At(9, 1), kRed);
	EXPECT_EQ(rings.At(0, 5), kRed);
	EXPECT_EQ(rings.At(5, 5), 0u);

	const PColor* lists[4] = {sides, sides, sides, sides};
	Canvas full(10, 10);
	DrawBorderRings(&full.bitmap, PRect(0, 0, 10, 10), kBorderRingLists, 1, nullptr, lists,
		nullptr);
	EXPECT_EQ(full.At(9, 0), kRed);
	EXPECT_EQ(full.At(9, 9), kRed);

	// Kind 0 blends the bands twice at the corners, and takes a theme code as plain ARGB.
	UITheme theme;
	const PColor half(0x80FFFFFF);
	Canvas bands(10, 10, 0xFF000000);
	DrawBorderRings(&bands.bitmap, PRect(0, 0, 10, 10), kBorderBands, 3, &half, nullptr, &theme);
	EXPECT_GT(bands.At(1, 1) & 0xFF, bands.At(5, 1) & 0xFF);
	EXPECT_EQ(bands.At(5, 5), 0xFF000000u);
	const PColor code(kColorBase);
	Canvas plain(10, 10, 0xFF000000);
	DrawBorderRings(&plain.bitmap, PRect(0, 0, 10, 10), kBorderBands, 1, &code, nullptr, &theme);
	EXPECT_EQ(plain.At(0, 0), 0xFF000000u);
	const PColor codes[4] = {code, code, code, code};
	Canvas themed(10, 10, 0xFF000000);
	DrawBorderRings(&themed.bitmap, PRect(0, 0, 10, 10), kBorderRings, 1, codes, nullptr, &theme);
	EXPECT_EQ(themed.At(0, 0), theme.baseShade);
}

TEST(UIPanelDrawingTest, LineStackKeepsItsInsets)
{
	const PColor lines[2] = {PColor(kRed), PColor(0xFF00FF00)};
	Canvas canvas(100, 20);
	DrawLineStack(&canvas.bitmap, PRect(0, 0, 100, 20), 2, 0, lines, 10, 5, nullptr);
	EXPECT_EQ(canvas.At(9, 0), 0u);
	EXPECT_EQ(canvas.At(10, 0), kRed);
	EXPECT_EQ(canvas.At(94, 1), 0xFF00FF00u);
	EXPECT_EQ(canvas.At(95, 1), 0u);
	EXPECT_EQ(canvas.At(50, 2), 0u);
	EXPECT_EQ(canvas.Count(0), 100 * 20 - 2 * 85);
}

TEST(UIPanelDrawingTest, RoundedCornersAndOutline)
{
	Canvas square(20, 20, kWhite);
	CutRoundedCorners(&square.bitmap, PRect(0, 0, 20, 20), 9);
	EXPECT_EQ(square.Count(kWhite), 400);
	Canvas round(20, 20, kWhite);
	CutRoundedCorners(&round.bitmap, PRect(0, 0, 20, 20), 6);
	EXPECT_EQ(round.At(0, 0) >> 24, 0u);
	EXPECT_EQ(round.At(19, 19) >> 24, 0u);
	EXPECT_EQ(round.At(10, 10), kWhite);
	// A frame that reaches past the bitmap only touches the pixels inside it.
	Canvas clipped(10, 10, kWhite);
	CutRoundedCorners(&clipped.bitmap, PRect(-3, -3, 13, 13), 6);
	EXPECT_EQ(clipped.At(5, 5), kWhite);

	// Radius 0: the solid outline runs the full sides.
	Canvas outline(10, 10, 0xFF000000);
	DrawRoundedBorder(&outline.bitmap, PRect(0, 0, 10, 10), 0, kRoundedSolidBorder, kRed);
	EXPECT_EQ(outline.At(0, 0), kRed);
	EXPECT_EQ(outline.At(9, 9), kRed);
	Canvas bevel(20, 20, 0xFF808080);
	DrawRoundedBorder(&bevel.bitmap, PRect(0, 0, 20, 20), 4, kRoundedBevelBorder, kRed);
	EXPECT_GT(bevel.At(10, 0) & 0xFF, 0x80u);
	EXPECT_LT(bevel.At(10, 19) & 0xFF, 0x80u);
	EXPECT_EQ((bevel.At(10, 0) >> 16) & 0xFF, bevel.At(10, 0) & 0xFF);  // the colour is not used

	uint32 ramp[3];
	MakeColorRamp(ramp, 3, 0x12345678, 0x12345678);
	EXPECT_EQ(ramp[2], 0x12345678u);
	MakeColorRamp(ramp, 2, kGripLight, kGripDark);
	EXPECT_EQ(ramp[0], kGripLight);
	EXPECT_EQ(ramp[1], kGripDark);
}
