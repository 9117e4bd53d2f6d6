// Tests of the pixel-buffer view, the span primitives and the rectangle operations over them.
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "PBitmap.h"
#include "PBitmapDraw.h"
#include "PPixelSpans.h"
#include "PSystem.h"

namespace {

void ExpectRect(const PRect& r, float l, float t, float rr, float b)
{
	EXPECT_FLOAT_EQ(r.left, l);
	EXPECT_FLOAT_EQ(r.top, t);
	EXPECT_FLOAT_EQ(r.right, rr);
	EXPECT_FLOAT_EQ(r.bottom, b);
}

}  // namespace

TEST(BitmapTest, ConstructionAndGeometry)
{
	const PBitmap empty;
	EXPECT_EQ(empty.Width(), 0);
	EXPECT_FALSE(empty.Bounds().IsValid());
	EXPECT_EQ(empty.Pixels(), nullptr);

	uint32 pixels[6] = {};
	// The width drops the fraction: 13.5 - 10 gives 3, so the frame ends at 13 and the view takes
	// 3 x 2 pixels x 4 bytes = 24.
	const PBitmap view(PRect(10, 20, 13.5f, 22), PRect(11, 20, 12, 21), 4, pixels);
	EXPECT_EQ(view.Width(), 3);
	EXPECT_EQ(view.Height(), 2);
	EXPECT_EQ(view.ByteSize(), 24);
	ExpectRect(view.Frame(), 10, 20, 13, 22);
	ExpectRect(view.Bounds(), 11, 20, 12, 21);
	const PBitmap copy(view);
	EXPECT_EQ(copy.Pixels(), view.Pixels());
}

TEST(BitmapTest, GetPixelInsideAndOutside)
{
	Canvas c(4, 3, 0, PPoint(100, 50));
	c.pixels[1 * 4 + 2] = 0x12345678;
	EXPECT_EQ(c.bitmap.GetPixel(102.7f, 51.2f), 0x12345678u);
	EXPECT_EQ(c.bitmap.GetPixel(PPoint(104, 50)), 0u);
	EXPECT_EQ(c.bitmap.GetPixel(99.9f, 50), 0u);
}

TEST(BitmapTest, TGAHeaderGivesSizeAndPixels)
{
	// Words keep the pixels aligned: the header starts 2 bytes into the first word.
	std::vector<uint32> storage(1 + (18 + 16 * 16 * 4) / 4, 0);
	// 2 + 18 header bytes put the first pixel at byte 20, a multiple of 4, and 2 + 18 + 1024 =
	// 1044 bytes fill the 261 words exactly.
	uint8* image = (uint8*)storage.data() + PBitmap::kTGAPixelAlignmentOffset;
	image[12] = 0x10;
	image[14] = 0x10;
	image[18] = 0x44;
	PBitmap* bitmap = PBitmap::CreateFromTGA(image);
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Width(), 16);
	EXPECT_EQ(bitmap->Height(), 16);
	ExpectRect(bitmap->Bounds(), 0, 0, 16, 16);
	EXPECT_EQ(bitmap->GetPixel(0, 0), 0x44u);
	delete bitmap;

	PBitmap existing(PRect(5, 5, 6, 6), 4, nullptr);
	image[13] = 1;  // width 272
	// The storage still holds only 16 x 16 pixels, so nothing but the size and origin may be read
	// here. The call keeps the old origin.
	PBitmap::SetFromTGA(image, &existing);
	EXPECT_EQ(existing.Width(), 272);
	EXPECT_EQ(existing.Origin(), PPoint(5, 5));
}

TEST(BitmapTest, ClipRectToPixelsSnapsOutwardAndGivesAddress)
{
	Canvas c(20, 20);
	uint32* address = nullptr;
	int32 skip = -1;
	// Left and top round down, right and bottom round up. The address is that of row 3, column 2,
	// and the skip of 20 - 4 = 16 pixels leads from the end of one row of the rectangle to the
	// start of the next.
	const PRect r = c.bitmap.ClipRectToPixels(PRect(2.5f, 3.2f, 5.1f, 7), &address, &skip);
	ExpectRect(r, 2, 3, 6, 7);
	EXPECT_EQ(address, c.pixels.data() + 3 * 20 + 2);
	EXPECT_EQ(skip, 16);
	EXPECT_FALSE(c.bitmap.ClipRectToPixels(PRect(20, 0, 30, 10), &address, &skip).IsValid());
}

TEST(FillRectTest, ClipsToTheBitmap)
{
	{
		Canvas c(20, 20);
		ExpectRect(FillRect(c.bitmap, PRect(0, 0, 10, 10), 0, 0xFF112233), 0, 0, 10, 10);
		EXPECT_EQ(c.Count(0xFF112233), 100);
		EXPECT_EQ(c.At(9, 9), 0xFF112233u);
		EXPECT_EQ(c.At(10, 9), 0u);
	}
	{
		Canvas c(20, 20);
		ExpectRect(FillRect(c.bitmap, PRect(15, 15, 30, 30), 0, 1), 15, 15, 20, 20);
		EXPECT_EQ(c.Count(1), 25);
	}
	{
		Canvas c(20, 20);
		EXPECT_FALSE(FillRect(c.bitmap, PRect(20, 0, 30, 10), 0, 1).IsValid());
		EXPECT_EQ(c.Count(1), 0);
	}
	{
		Canvas c(20, 20, 0, PPoint(100, 50));
		FillRect(&c.bitmap, PRect(100, 50, 101, 51), 0, 7);
		EXPECT_EQ(c.At(0, 0), 7u);
		EXPECT_EQ(c.Count(7), 1);
	}
	{
		Canvas c(20, 20);
		FillRect(c.bitmap, PRect(0.5f, 0.5f, 2.2f, 2.2f), 0, 7);
		EXPECT_EQ(c.Count(7), 9);
		EXPECT_EQ(c.At(2, 2), 7u);
	}
}

TEST(FillRectTest, ValidBoundsClip)
{
	Canvas c(10, 10);
	// The bounds limit drawing inside an unchanged frame: 2 columns x 6 rows = 12 pixels, and
	// column 4 is already outside.
	c.bitmap.SetBounds(PRect(2, 2, 4, 8));
	FillRect(c.bitmap, PRect(0, 0, 10, 10), 0, 5);
	EXPECT_EQ(c.Count(5), 12);
	EXPECT_EQ(c.At(2, 2), 5u);
	EXPECT_EQ(c.At(4, 2), 0u);
}

TEST(FillRectTest, TransparentColourIsWrittenButNotByTheMaskedFill)
{
	Canvas c(4, 4, 0xFF0000FF);
	FillRectMasked(c.bitmap, PRect(0, 0, 4, 4), 0, 0x00123456, 0xFFFFFFFF);
	EXPECT_EQ(c.Count(0xFF0000FF), 16);
	FillRect(c.bitmap, PRect(0, 0, 4, 4), 0, 0x00000000);
	EXPECT_EQ(c.Count(0), 16);
}

TEST(FillRectTest, MaskedFillChangesOnlyTheMaskBits)
{
	Canvas c(2, 1, 0xFF102030);
	FillRectMasked(c.bitmap, PRect(0, 0, 2, 1), 0, 0xFFAABBCC, 0x00FF0000);
	EXPECT_EQ(c.At(0, 0), 0xFFAA2030u);
	// Mode 1 blends, and the mask lets only the blue of the result through; red 0xAA and green
	// 0x20 remain from the fill before.
	FillRectMasked(c.bitmap, PRect(0, 0, 1, 1), 1, 0x80FFFFFF, 0x000000FF);
	// Blue: (255 x 128 + 0x30 x 128) >> 8 = 151.
	EXPECT_EQ(c.At(0, 0), 0xFFAA2097u);
}

TEST(SpanTest, ConstantColourBlend)
{
	uint32 p[3] = {0xFF000000, 0x00000000, 0x12345678};
	// The third pixel lies past the count and would show an overrun. Alpha 0x80 gives (255 x 128)
	// >> 8 = 127 = 0x7F; an opaque pixel stays opaque, an empty one takes the colour's alpha.
	BlendSpan(p, 0x80FFFFFF, 2);
	EXPECT_EQ(p[0], 0xFF7F7F7Fu);
	EXPECT_EQ(p[1], 0x807F7F7Fu);
	EXPECT_EQ(p[2], 0x12345678u);
	// The span stores an opaque colour unchanged, whereas BlendConstantColor turns 0xFF into 0xFE.
	BlendSpan(p, 0xFF010203, 3);
	EXPECT_EQ(p[1], 0xFF010203u);
	EXPECT_EQ(p[2], 0xFF010203u);
	uint32 q = 0x80402010;
	BlendSpan(&q, 0x00FFFFFF, 1);
	EXPECT_EQ(q, 0x80402010u);
	// The blended alpha over a translucent pixel: 64 + ((128 x 192 x 257 + 255) >> 16) = 160.
	EXPECT_EQ(BlendConstantColor(0x80000000, 0x40000000) >> 24, 160u);
	// Opaque colours still go through the formula in the constant blend itself.
	EXPECT_EQ(BlendConstantColor(0xFF000000, 0xFFFFFFFF), 0xFFFEFEFEu);
}

TEST(SpanTest, FillSpanIgnoresNullAndShortCounts)
{
	FillSpan(nullptr, 1, 10);
	uint32 p[2] = {5, 5};
	FillSpan(p, 1, 0);
	BlendSpan(p, 0x80000000, -1);
	EXPECT_EQ(p[0], 5u);
	FillSpanMasked(p, 0xFFFFFFFF, 0x0000FF00, 2);
	EXPECT_EQ(p[1], 0x0000FF05u);
}

TEST(SpanTest, CopySpanModes)
{
	uint32 d[2] = {0xFF00FF00, 0xFF00FF00};
	const uint32 s[2] = {0x00FF0000, 0x01FF0000};
	// Mode 0 skips alpha 0 and copies the rest whole, so alpha 1 already replaces the pixel.
	CopySpan(d, s, 2, 0);
	EXPECT_EQ(d[0], 0xFF00FF00u);
	EXPECT_EQ(d[1], 0x01FF0000u);

	uint32 b[3] = {0xFF000000, 0xFF123456, 0xFF123456};
	const uint32 t[3] = {0x80FFFFFF, 0x00FFFFFF, 0xFFABCDEF};
	// Mode 1 rounds: 255 x 128 / 255 = 128 = 0x80, one more than BlendSpan's 0x7F. Alpha 0 keeps
	// the destination and alpha 0xFF copies the source exactly.
	CopySpan(b, t, 3, 1);
	EXPECT_EQ(b[0], 0xFF808080u);
	EXPECT_EQ(b[1], 0xFF123456u);
	EXPECT_EQ(b[2], 0xFFABCDEFu);
	// The packed form equals (t + 127) div 255 for every product.
	EXPECT_EQ(BlendSourceAlpha(0x00000000, 0x80FFFFFF), 0x80808080u);
}

TEST(SpanTest, PlainSourceAlphaBlend)
{
	// Without the packed unit the blend is the constant-colour one with the pixel's own alpha.
	struct {
		uint32 destination, source, expected;
	} cases[] = {
		{0xFF000000, 0x80FFFFFF, 0xFF7F7F7F},
		{0x00000000, 0x80FFFFFF, 0x807F7F7F},
		{0xFF123456, 0x00FFFFFF, 0xFF123456},
		{0x40123456, 0x00FFFFFF, 0x40123456},
		{0x00000000, 0xFFABCDEF, 0xFFABCDEF},
	};
	for (const auto& c : cases)
		EXPECT_EQ(BlendSourceAlphaPlain(c.destination, c.source), c.expected)
			<< std::hex << c.source;
	// The copies use whichever form the processor test picks.
	uint32 d = 0xFF000000;
	const uint32 s = 0x80FFFFFF;
	// The two forms differ by one here, 0xFF808080 against 0xFF7F7F7F, so the expected value has
	// to follow the processor too.
	CopySpan(&d, &s, 1, 1);
	EXPECT_EQ(d,
		CpuHasMMX() ? BlendSourceAlpha(0xFF000000, s) : BlendSourceAlphaPlain(0xFF000000, s));
}

TEST(SpanTest, TiledCopyWrapsAtThePeriod)
{
	const uint32 tile[4] = {0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003};
	for (int32 mode : {0, 1}) {
		uint32 d[6] = {};
		// With period 4 and phase 3, output i reads tile[(3 + i) % 4]. The tile is opaque, so both
		// modes write the same.
		CopySpanTiled(d, 6, tile, 4, 3, mode);
		const uint32 expected[6] = {3, 0, 1, 2, 3, 0};
		for (int32 i = 0; i < 6; i++)
			EXPECT_EQ(d[i], 0xFF000000u | expected[i]) << "mode " << mode << " index " << i;
	}
}

TEST(SpanTest, GreySpan)
{
	uint32 p[3] = {0x00FF0000, 0xFFFFFFFF, 0x8000FF00};
	// Alpha becomes 0xFF whatever it was. Red alone gives 75, green 151 and blue 27 (next test),
	// 253 together, yet white stays 255: fractions have to be dropped after adding the channels,
	// not for each one.
	GreySpan(p, 3);
	EXPECT_EQ(p[0], 0xFF4B4B4Bu);
	EXPECT_EQ(p[1], 0xFFFFFFFFu);
	EXPECT_EQ(p[2], 0xFF979797u);
}

TEST(SpanTest, GreyOutRectReturnsTheRectAsGiven)
{
	Canvas c(4, 4, 0xFF0000FF);
	// Only the part on the 4 x 4 canvas is greyed, but the result is the unclipped argument,
	// unlike FillRect's.
	const PRect r = GreyOutRect(c.bitmap, PRect(2, 2, 10, 10), 77);
	ExpectRect(r, 2, 2, 10, 10);
	EXPECT_EQ(c.At(3, 3), 0xFF1B1B1Bu);
	EXPECT_EQ(c.At(1, 1), 0xFF0000FFu);
}

TEST(SpanTest, HorizontalLineMasked)
{
	uint32 row[8] = {};
	DrawHLineMasked(row, 1.7f, 4.2f, 0, 0xFF112233, 0xFFFFFFFF);
	// trunc(1.7) = 1 up to 1 + floor(2.5) = 3.
	EXPECT_EQ(row[0], 0u);
	EXPECT_EQ(row[1], 0xFF112233u);
	EXPECT_EQ(row[3], 0xFF112233u);
	EXPECT_EQ(row[4], 0u);
	// An end left of the start draws nothing, and neither does a colour with alpha 0.
	DrawHLineMasked(row, 5, 4, 0, 0xFF000001, 0xFFFFFFFF);
	DrawHLineMasked(row, 5, 6, 0, 0x00000001, 0xFFFFFFFF);
	EXPECT_EQ(row[5], 0u);
	// Blend applies the formula also to an opaque colour: (255 x 255 + 0) >> 8 = 254.
	DrawHLineMasked(row, 6, 6, 1, 0xFFFFFFFF, 0xFFFFFFFF);
	EXPECT_EQ(row[6], 0xFFFEFEFEu);
}

TEST(SpanTest, CompositeLevels)
{
	const uint32 p[2] = {0xFF000000, 0x40FF0000};
	const uint32 q[2] = {0x80FFFFFF, 0x00000000};
	uint32 d[2] = {1, 1};
	// Levels 0 and 255 write nothing, so d[0] keeps its initial 1.
	CompositeSpan(d, 2, p, q, 0);
	CompositeSpan(d, 2, p, q, 255);
	EXPECT_EQ(d[0], 1u);
	// Level -1 lays q over p by q's own alpha; where that is 0, as in the second pixel, p comes
	// through unchanged.
	CompositeSpan(d, 2, p, q, -1);
	// (255 x 127 + 128 x 128) >> 8 = 190 for alpha; (0 x 127 + 255 x 128) >> 8 = 127 otherwise.
	EXPECT_EQ(d[0], 0xBE7F7F7Fu);
	EXPECT_EQ(d[1], 0x40FF0000u);
	CompositeSpan(d, 1, p, q, -2);
	// 128 + ((127 x 255) >> 8) = 254.
	EXPECT_EQ(d[0], 0xFE7F7F7Fu);
	// Level 64 is the weight of p and 255 - 64 = 191 that of q, for colour and alpha alike.
	CompositeSpan(d, 1, p, q, 64);
	// Alpha (255 x 64 + 128 x 191) >> 8 = 159; colour (255 x 191) >> 8 = 190.
	EXPECT_EQ(d[0], 0x9FBEBEBEu);
}

TEST(SpanTest, SampleRowNearest)
{
	const uint32 s[4] = {10, 11, 12, 13};
	uint32 d[6] = {};
	// A step of 0.75 source pixels.
	SampleRowNearest(s, d, 6, 3u << 16);
	// Since 3 << 16 stands for 0.75, a step has 18 fraction bits. Positions 0, 0.75, 1.5, 2.25, 3
	// and 3.75 are truncated, so the first and last pixels appear twice.
	const uint32 expected[6] = {10, 10, 11, 12, 13, 13};
	for (int32 i = 0; i < 6; i++)
		EXPECT_EQ(d[i], expected[i]) << i;
}

TEST(SpanTest, ColorTransformSections)
{
	// lead 1, body end 3, total 4: entries 0, 1, 1, 2.
	const int32 factors[3] = {32768, 16384, 65536};
	// Six values per entry: an offset and a scale for red, green and blue in turn, with 65536 as
	// one. Entry 1 turns red 0x40 into 10 + 64 / 2 = 42 = 0x2A, green into 20 = 0x14, and blue
	// into 300, limited to 0xFF.
	const int32 coefficients[18] = {
		0,
		65536,
		0,
		65536,
		0,
		65536,
		10,
		32768,
		20,
		0,
		300,
		0,
		0,
		131072,
		0,
		65536,
		0,
		65536,
	};
	const uint32 source[4] = {0x80402010, 0x80402010, 0xFF402010, 0x80C02010};
	uint32 out[4] = {};
	ColorTransformSpan(factors, coefficients, source, out, 1, 3, 4);
	EXPECT_EQ(out[0], 0x80402010u);
	EXPECT_EQ(out[1], 0x402A14FFu);
	EXPECT_EQ(out[2], 0x7F2A14FFu);
	// Entry 2 doubles red: 192 becomes 384 and is limited to 255.
	EXPECT_EQ(out[3] & 0x00FF0000, 0x00FF0000u);

	uint32 blended[1] = {0xFF000000};
	const uint32 one[1] = {0x80FF0000};
	ColorTransformBlendSpan(factors, coefficients, one, blended, 1, 1, 1);
	// a' = 128: red (128 x 255) >> 8 = 127, alpha (128 x 255 + 255 x 128) >> 8 = 255.
	EXPECT_EQ(blended[0], 0xFF7F0000u);
}

TEST(DrawBitmapTest, CopiesOneToOneWithClipping)
{
	Canvas source(4, 4);
	// Each pixel holds its own index, so a target value names its source: 9 at (5, 5) is row 2,
	// column 1.
	for (int32 i = 0; i < 16; i++)
		source.pixels[i] = 0xFF000000 | (uint32)i;
	Canvas target(6, 6);
	const PRect drawn = DrawBitmap(target.bitmap, source.bitmap, PRect(4, 3, 8, 7), 0);
	// Only a 2 x 3 block fits; returned in source coordinates.
	ExpectRect(drawn, 0, 0, 2, 3);
	EXPECT_EQ(target.At(4, 3), 0xFF000000u);
	EXPECT_EQ(target.At(5, 5), 0xFF000009u);
	EXPECT_EQ(target.Count(0), 36 - 6);
	EXPECT_FALSE(DrawBitmap(target.bitmap, source.bitmap, PRect(6, 6, 9, 9), 0).IsValid());
}

TEST(DrawBitmapTest, SourceSmallerThanRectStopsAtItsEdge)
{
	Canvas source(2, 2, 0xFF0000AA);
	Canvas target(6, 6);
	// The source is neither stretched nor repeated to fill the 5 x 5 rectangle.
	DrawBitmap(&target.bitmap, &source.bitmap, PRect(1, 1, 6, 6), 1);
	EXPECT_EQ(target.Count(0xFF0000AA), 4);
	EXPECT_EQ(target.At(2, 2), 0xFF0000AAu);
}

TEST(DrawBitmapTest, TiledStartsAtThePhaseOfTheClip)
{
	Canvas tile(10, 10);
	for (int32 y = 0; y < 10; y++)
		for (int32 x = 0; x < 10; x++)
			tile.pixels[(size_t)y * 10 + x] = 0xFF000000 | (uint32)(y << 8 | x);
	Canvas target(25, 25);
	target.bitmap.SetBounds(PRect(12, 3, 25, 25));
	// The pattern is anchored at the rectangle, not at the bounds: (12, 3) shows tile column 2,
	// row 3. Each tile pixel carries its row above its column byte.
	const PRect area = DrawBitmapTiled(target.bitmap, tile.bitmap, PRect(0, 0, 25, 25), 0);
	ExpectRect(area, 12, 3, 25, 25);
	EXPECT_EQ(target.At(12, 3), 0xFF000302u);
	EXPECT_EQ(target.At(20, 9), 0xFF000900u);
	EXPECT_EQ(target.At(24, 24), 0xFF000404u);
	EXPECT_EQ(target.At(11, 3), 0u);

	// Fractional edges: the phase is trunc(area.left - rect.left), here trunc(2.7 - 0.5) = 2.
	Canvas snapped(25, 2);
	// Starting from the snapped pixel 2 instead of 2.7 would give trunc(1.5) = 1 and shift the
	// pattern by a column.
	snapped.bitmap.SetBounds(PRect(2.7f, 0, 25, 2));
	DrawBitmapTiled(snapped.bitmap, tile.bitmap, PRect(0.5f, 0, 25, 2), 0);
	EXPECT_EQ(snapped.At(2, 0), 0xFF000002u);
	EXPECT_EQ(snapped.At(3, 0), 0xFF000003u);
	EXPECT_EQ(snapped.At(1, 0), 0u);
}

TEST(DrawBitmapTest, TiledAcrossAndDown)
{
	Canvas tile(2, 2);
	// The list must match the canvas's 4 pixels: the bitmap points into this vector, and growth
	// would move its storage.
	tile.pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
	{
		Canvas target(5, 5);
		// Tiles run across only: column 4 wraps to 0 in row 1, value 3, while row 2 lies below
		// them.
		DrawBitmapTiledX(target.bitmap, tile.bitmap, PRect(0, 0, 5, 5), 0);
		EXPECT_EQ(target.At(4, 1), 0xFF000003u);
		EXPECT_EQ(target.At(0, 2), 0u);
	}
	{
		Canvas target(5, 5);
		// Tiles run down only: row 4 wraps to 0 in column 1, value 2, while column 2 lies beside
		// them.
		DrawBitmapTiledY(target.bitmap, tile.bitmap, PRect(0, 0, 5, 5), 0);
		EXPECT_EQ(target.At(1, 4), 0xFF000002u);
		EXPECT_EQ(target.At(2, 0), 0u);
	}
}
