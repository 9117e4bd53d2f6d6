// Corner masks and button faces, checked pixel by pixel.
#include <gtest/gtest.h>

#include "ui/controls/UIButtonFace.h"
#include "ui/core/UICornerMasks.h"

#include "ControlsTestSupport.h"

namespace {

uint32 Red(uint32 c)
{
	return (c >> 16) & 0xFF;
}
uint32 Green(uint32 c)
{
	return (c >> 8) & 0xFF;
}
uint32 Blue(uint32 c)
{
	return c & 0xFF;
}
uint32 Alpha(uint32 c)
{
	return c >> 24;
}

// The blend of FillRect's blend mode, for an expected pixel.
uint32 Over(uint32 under, uint32 colour, uint32 a)
{
	if (a == 255)
		return colour;
	auto mix = [&](uint32 d, uint32 s) { return ((256 - a) * d + a * s) >> 8; };
	const uint32 D = Alpha(under);
	const uint32 alpha = D == 255 ? 255 : ((((256 - a) * D * 257 + 255) >> 16) + a);
	return alpha << 24 | mix(Red(under), Red(colour)) << 16 | mix(Green(under), Green(colour)) << 8
		| mix(Blue(under), Blue(colour));
}

}  // namespace

TEST(CornerMasks, TablesKeepTheirShape)
{
	for (int32 radius : {2, 3, 4, 5, 6, 7, 8, 16}) {
		const uint8* fill = CornerFillMask(radius);
		const uint8* edge = CornerEdgeMask(radius);
		ASSERT_NE(fill, nullptr);
		ASSERT_NE(edge, nullptr);
		EXPECT_EQ(fill[radius * radius - 1], 255) << radius;
		for (int32 r = 0; r < radius; r++) {
			for (int32 c = 0; c < radius; c++) {
				const int32 i = r * radius + c;
				EXPECT_LE(edge[i], fill[i]) << radius;
				if (c + 1 < radius) {
					EXPECT_LE(fill[i], fill[i + 1]) << radius;
				}
				if (r + 1 < radius) {
					EXPECT_LE(fill[i], fill[i + radius]) << radius;
				}
			}
		}
		if (radius >= 3) {
			EXPECT_EQ(edge[radius * radius - 1], 0) << radius;
		}
	}
	int32 full = 0, empty = 0;
	for (int32 i = 0; i < 256; i++) {
		full += CornerFillMask(16)[i] == 255;
		empty += CornerEdgeMask(16)[i] == 0;
	}
	EXPECT_EQ(full, 191);
	EXPECT_EQ(empty, 212);
	for (int32 radius : {0, 1, 9, 15, 17, -1})
		EXPECT_EQ(CornerFillMask(radius), nullptr);
}

TEST(CornerMasks, DrawsEachOrientationWithMaskAsAlpha)
{
	TestCanvas canvas(4, 4, 0xFFFFFFFF);
	DrawMaskedCorner(&canvas.bitmap, CornerFillMask(2), 2, 2, 0xFF0000FF, 0, 0);
	EXPECT_EQ(canvas.At(0, 0), Over(0xFFFFFFFF, 0xFF0000FF, 80));
	EXPECT_EQ(canvas.At(1, 0), Over(0xFFFFFFFF, 0xFF0000FF, 232));
	EXPECT_EQ(canvas.At(0, 1), Over(0xFFFFFFFF, 0xFF0000FF, 232));
	EXPECT_EQ(canvas.At(1, 1), 0xFF0000FFu);

	TestCanvas half(2, 2, 0xFFFFFFFF);
	DrawMaskedCorner(&half.bitmap, CornerFillMask(2), 2, 2, 0x800000FF, 0, 0);
	EXPECT_EQ(half.At(1, 1), Over(0xFFFFFFFF, 0x800000FF, 127));

	// The half turn puts the stored top-left byte at the far corner.
	TestCanvas turned(8, 8, 0xFFFFFFFF);
	DrawMaskedCornerFlipHV(&turned.bitmap, CornerFillMask(4), 4, 4, 0xFF000000, 2, 2);
	EXPECT_EQ(turned.At(5, 5), 0xFFFFFFFFu);
	EXPECT_EQ(turned.At(4, 5), Over(0xFFFFFFFF, 0xFF000000, 40));
	EXPECT_EQ(turned.At(2, 2), 0xFF000000u);

	TestCanvas rows(2, 2, 0xFFFFFFFF);
	const uint32 colours[2] = {0xFFFF0000, 0xFF00FF00};
	PaintMaskFlipV(&rows.bitmap, CornerFillMask(2), 2, 2, colours, 0, 0);
	EXPECT_EQ(rows.At(0, 0), Over(0xFFFFFFFF, 0xFFFF0000, 232));
	EXPECT_EQ(rows.At(1, 0), 0xFFFF0000u);
	EXPECT_EQ(rows.At(0, 1), Over(0xFFFFFFFF, 0xFF00FF00, 80));
}

TEST(CornerMasks, SampledColourFollowsTheFaceBeside)
{
	// Each row takes the pixel right of the mask, opaque.
	TestCanvas canvas(6, 2, 0xFFFFFFFF);
	canvas.Set(2, 0, 0x00FF0000);
	canvas.Set(2, 1, 0xFF00FF00);
	DrawMaskedCorner(&canvas.bitmap, CornerFillMask(2), 2, 2, 0, 0, 0);
	EXPECT_EQ(canvas.At(1, 0), Over(0xFFFFFFFF, 0xFFFF0000, 232));
	EXPECT_EQ(canvas.At(1, 1), 0xFF00FF00u);

	// At the left edge the top-right form samples inside its own area.
	TestCanvas edge(4, 2, 0xFFFFFFFF);
	edge.Set(0, 0, 0xFF0000FF);
	DrawMaskedCornerFlipH(&edge.bitmap, CornerFillMask(2), 2, 2, 0, 0, 0);
	EXPECT_EQ(edge.At(0, 0), Over(0xFF0000FF, 0xFF0000FF, 232));

	// A first row above the bitmap stops the corner; so does a sample span at the right edge.
	TestCanvas above(4, 4, 0xFFFFFFFF);
	DrawMaskedCorner(&above.bitmap, CornerFillMask(3), 3, 3, 0, 0, -1);
	TestCanvas right(4, 4, 0xFFFFFFFF);
	DrawMaskedCorner(&right.bitmap, CornerFillMask(2), 2, 2, 0, 2, 0);
	for (uint32 p : above.pixels)
		EXPECT_EQ(p, 0xFFFFFFFFu);
	for (uint32 p : right.pixels)
		EXPECT_EQ(p, 0xFFFFFFFFu);
}

TEST(CornerMasks, AlphaMaskScalesAlphaAndSkipsOutside)
{
	TestCanvas canvas(3, 3, 0xFF336699);
	ApplyAlphaMask(&canvas.bitmap, CornerFillMask(3), 3, 3, 0, 0);
	EXPECT_EQ(canvas.At(0, 0), 0x06336699u);
	EXPECT_EQ(Alpha(canvas.At(1, 0)), 145u);
	EXPECT_EQ(Alpha(canvas.At(2, 0)), 239u);
	EXPECT_EQ(Alpha(canvas.At(2, 2)), 254u);
	ApplyAlphaMask(&canvas.bitmap, CornerFillMask(3), 3, 3, 0, 0);
	EXPECT_EQ(Alpha(canvas.At(2, 2)), 253u);
	// Partly outside: only the pixels inside change, nothing is written past the buffer.
	TestCanvas small(2, 2, 0xFF000000);
	ApplyAlphaMask(&small.bitmap, CornerFillMask(3), 3, 3, 0, 0);
	EXPECT_EQ(Alpha(small.At(0, 0)), 6u);
	EXPECT_EQ(Alpha(small.At(1, 1)), 254u);
}

TEST(ButtonFace, SquareEdgesAndShadings)
{
	TestCanvas canvas(10, 10, 0xFFFFFFFF);
	DrawButtonFace(&canvas.bitmap, PRect(0, 0, 10, 10), 2, 0xFF000000, 0, 0xFF808080, 0, kFaceFlat,
		false);
	EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
	EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);
	EXPECT_EQ(canvas.At(2, 2), 0xFF808080u);
	EXPECT_EQ(canvas.At(8, 5), 0xFF000000u);

	// Styles outside 0 to 6 look like the strong gradient; the top is lighter than the bottom.
	TestCanvas strong(10, 20, 0xFFFFFFFF), other(10, 20, 0xFFFFFFFF);
	DrawButtonFace(&strong.bitmap, PRect(0, 0, 10, 20), 0, 0, 0, 0xFF808080, 0, kFaceStrongGradient,
		false);
	DrawButtonFace(&other.bitmap, PRect(0, 0, 10, 20), 0, 0, 0, 0xFF808080, 0, 7, false);
	EXPECT_EQ(strong.pixels, other.pixels);
	EXPECT_GT(Red(strong.At(5, 0)), Red(strong.At(5, 19)));

	// Square gloss: each half spans its own gradient, and pressing changes nothing.
	TestCanvas gloss(10, 20, 0), pressed(10, 20, 0);
	DrawButtonFace(&gloss.bitmap, PRect(0, 0, 10, 20), 0, 0, 0, 0xFF808080, 0, kFaceGlossLight,
		false);
	DrawButtonFace(&pressed.bitmap, PRect(0, 0, 10, 20), 0, 0, 0, 0xFF808080, 0, kFaceGlossLight,
		true);
	EXPECT_EQ(gloss.pixels, pressed.pixels);
	// The upper half runs from 246 toward 102, the lower from 198 toward 102: a step at the middle.
	EXPECT_GE(Red(gloss.At(0, 0)), 230u);
	EXPECT_LE(Red(gloss.At(0, 9)), 118u);
	EXPECT_GE(Red(gloss.At(0, 10)), 185u);
	EXPECT_LE(Red(gloss.At(0, 19)), 112u);
}

TEST(ButtonFace, RoundedCornersAndEdges)
{
	// Radius 1: corner pixels at alpha 80 of the face, edges stop one pixel short.
	TestCanvas soft(8, 8, 0xFFFFFFFF);
	DrawButtonFace(&soft.bitmap, PRect(0, 0, 8, 8), 1, 0xFF000000, 1, 0xFF0000FF, 0,
		kFaceLightGradient, false);
	EXPECT_EQ(soft.At(0, 0), Over(0xFFFFFFFF, 0xFF0000FF, 80));
	EXPECT_EQ(soft.At(7, 7), Over(0xFFFFFFFF, 0xFF0000FF, 80));
	EXPECT_EQ(soft.At(1, 0), 0xFF000000u);
	EXPECT_EQ(soft.At(0, 1), 0xFF000000u);

	// An unsupported radius leaves the corner squares untouched.
	TestCanvas square(40, 40, 0xFF123456);
	DrawButtonFace(&square.bitmap, PRect(0, 0, 40, 40), 1, 0xFF000000, 10, 0xFF808080, 0, kFaceFlat,
		false);
	EXPECT_EQ(square.At(9, 9), 0xFF123456u);
	EXPECT_EQ(square.At(30, 30), 0xFF123456u);
	EXPECT_EQ(square.At(10, 0), 0xFF000000u);
	EXPECT_EQ(square.At(20, 20), 0xFF808080u);

	// Masked radius: the corner blends the face's own row colour by the fill mask.
	TestCanvas round(20, 20, 0xFFFFFFFF);
	DrawButtonFace(&round.bitmap, PRect(0, 0, 20, 20), 0, 0, 4, 0xFF0000FF, 0, kFaceFlat, false);
	EXPECT_EQ(round.At(0, 0), 0xFFFFFFFFu);
	EXPECT_EQ(round.At(1, 0), Over(0xFFFFFFFF, 0xFF0000FF, 40));
	EXPECT_EQ(round.At(19, 19), 0xFFFFFFFFu);
	EXPECT_EQ(round.At(3, 3), 0xFF0000FFu);

	// Rounded gloss is darker when pressed; flat is not.
	TestCanvas up(20, 20, 0), down(20, 20, 0);
	DrawButtonFace(&up.bitmap, PRect(0, 0, 20, 20), 0, 0, 4, 0xFF808080, 0, kFaceGlossMedium,
		false);
	DrawButtonFace(&down.bitmap, PRect(0, 0, 20, 20), 0, 0, 4, 0xFF808080, 0, kFaceGlossMedium,
		true);
	EXPECT_GT(Red(up.At(10, 5)), Red(down.At(10, 5)));
	// A face hue given apart from the colour tints the gloss.
	TestCanvas tinted(20, 20, 0);
	DrawButtonFace(&tinted.bitmap, PRect(0, 0, 20, 20), 0, 0, 4, 0xFF808080, 0xFF00FF80,
		kFaceGlossMedium, false);
	EXPECT_GT(Red(tinted.At(10, 5)), Blue(tinted.At(10, 5)));
}

// A repaint of part of a button (the strip a closed panel uncovers) draws in its clip what a
// whole draw puts there, also where the face beside a corner lies outside the clip.
TEST(ButtonFace, CornersDrawnThroughAClipAreThoseOfAWholeDraw)
{
	constexpr uint32 kBack = 0xFFE0E0E0;
	const PRect face(0, 0, 20, 16);
	const PRect clips[] = {PRect(0, 15, 20, 16), PRect(0, 0, 20, 1), PRect(0, 0, 2, 16),
		PRect(18, 0, 20, 16), PRect(17, 12, 20, 16)};
	for (const int32 shading : {kFaceFlat, kFaceStrongGradient, kFaceGlossMedium}) {
		for (const uint32 edge : {0xFF202020u, 0u}) {
			TestCanvas whole(20, 16, kBack);
			DrawButtonFace(&whole.bitmap, face, 1, edge, 4, 0xFF4080C0, 0, shading, false);
			for (const PRect& clip : clips) {
				TestCanvas part(20, 16, kBack);
				part.bitmap.SetBounds(clip);
				DrawButtonFace(&part.bitmap, face, 1, edge, 4, 0xFF4080C0, 0, shading, false);
				for (int32 y = 0; y < 16; y++)
					for (int32 x = 0; x < 20; x++) {
						const bool inside = clip.Contains(PPoint((float)x + 0.5f, (float)y + 0.5f));
						ASSERT_EQ(part.At(x, y), inside ? whole.At(x, y) : kBack)
							<< "shading " << shading << " edge " << std::hex << edge << std::dec
							<< " at " << x << "," << y << " in " << clip.left << "," << clip.top;
					}
			}
		}
	}
}
