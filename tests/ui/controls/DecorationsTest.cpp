// The triangle and dot state pictures, drawn from their drawing lists.
#include <gtest/gtest.h>

#include "graphics/PDirectRenderer.h"
#include "ui/controls/UIButtonDecorations.h"

#include "ControlsTestSupport.h"

namespace {

// Expected result of blending a colour over an opaque pixel: the weights 256 - a and a sum to 256,
// and the shift rounds down. 0x80808080 over white gives (128 * 255 + 128 * 128) >> 8 = 191 per
// channel, so 0xFFBFBFBF.
uint32 Over(uint32 under, uint32 colour)
{
	const uint32 a = colour >> 24;
	auto mix = [&](int32 shift) {
		return ((((256 - a) * ((under >> shift) & 0xFF)) + a * ((colour >> shift) & 0xFF)) >> 8)
			<< shift;
	};
	return 0xFF000000 | mix(16) | mix(8) | mix(0);
}

void DrawAt(PDirectRenderer* r, TestCanvas* canvas, float x, float y)
{
	r->SetBounds(PRect(x, y, x + 9, y + 9));
	r->Draw(&canvas->bitmap);
}

// Owns the four renderers a Build call fills in, so a test that returns early still frees them;
// slots left null are harmless to delete.
struct Pictures {
	PDirectRenderer* d[4] = {};
	~Pictures()
	{
		for (PDirectRenderer* r : d)
			delete r;
	}
};

}  // namespace

TEST(Decorations, TriangleColumnsAndStates)
{
	Pictures p;
	BuildTriangleDecorations(0xFF808080, 0xFF000000, p.d);
	TestCanvas canvas(12, 12, 0xFFFFFFFF);
	// Drawn one pixel in, so canvas (x, y) is picture (x - 1, y - 1).
	DrawAt(p.d[0], &canvas, 1, 1);
	for (int32 y = 0; y < 9; y++)
		EXPECT_EQ(canvas.At(1, 1 + y), 0xFF808080u) << y;
	EXPECT_EQ(canvas.At(9, 5), 0xFF808080u);  // row 4 reaches x = 8
	EXPECT_EQ(canvas.At(9, 4), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(2, 1), Over(0xFFFFFFFF, 0x80808080));  // half pixel above column 1
	EXPECT_EQ(canvas.At(8, 4), Over(0xFFFFFFFF, 0x80808080));  // column 7, row 3
	EXPECT_EQ(p.d[0]->CountItems(), 17);

	TestCanvas on(12, 12, 0xFFFFFFFF), disabled(12, 12, 0xFFFFFFFF), disabledOn(12, 12, 0xFFFFFFFF);
	DrawAt(p.d[2], &on, 1, 1);
	DrawAt(p.d[1], &disabled, 1, 1);
	DrawAt(p.d[3], &disabledOn, 1, 1);
	EXPECT_EQ(on.At(1, 5), 0xFF000000u);
	EXPECT_EQ(disabled.At(1, 5), 0xFFB4B4B4u);
	// Whole buffers can be compared because both canvases share size, fill and drawing offset.
	EXPECT_EQ(disabled.pixels, disabledOn.pixels);
}

TEST(Decorations, DotEdgesBlendAtQuarterAndHalf)
{
	Pictures p;
	BuildDotDecorations(0xFFC46464, 0xFFF41414, p.d);
	EXPECT_EQ(p.d[0]->CountItems(), 29);
	TestCanvas canvas(9, 9, 0xFFFFFFFF);
	DrawAt(p.d[0], &canvas, 0, 0);
	EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFFFu);
	// Alpha 0x20 weighs 32 of 256: over white this is 0xFFF7EBEB.
	EXPECT_EQ(canvas.At(1, 0), Over(0xFFFFFFFF, 0x20C46464));
	EXPECT_EQ(canvas.At(2, 0), Over(0xFFFFFFFF, 0x80C46464));
	EXPECT_EQ(canvas.At(4, 0), 0xFFC46464u);
	EXPECT_EQ(canvas.At(0, 1), Over(0xFFFFFFFF, 0x20C46464));
	EXPECT_EQ(canvas.At(0, 2), Over(0xFFFFFFFF, 0x80C46464));
	EXPECT_EQ(canvas.At(0, 4), 0xFFC46464u);
	EXPECT_EQ(canvas.At(8, 4), 0xFFC46464u);
	// Mirror of (1, 0) through the centre (4, 4).
	EXPECT_EQ(canvas.At(7, 8), Over(0xFFFFFFFF, 0x20C46464));
	TestCanvas disabled(9, 9, 0xFFFFFFFF);
	DrawAt(p.d[1], &disabled, 0, 0);
	// The disabled dot weighs this edge pixel 0xC0, not 0x80; its neighbour nearer the corner
	// keeps 0x20.
	EXPECT_EQ(disabled.At(2, 0), Over(0xFFFFFFFF, 0xC0B48484));
	EXPECT_EQ(disabled.At(1, 0), Over(0xFFFFFFFF, 0x20B48484));
}
