// Colour arithmetic: blends, alpha scaling, saturation and brightness at their edges.
#include "ui/core/UIColor.h"

#include <gtest/gtest.h>

TEST(UIColorTest, BlendsKeepTheBaseAlphaAndTruncate)
{
	EXPECT_EQ(BlendColor(0x80123456, 0x00FFFFFF), 0x80123456u);
	// Opaque white over black is 254, black over white 0: the weights are 256 - a and a.
	EXPECT_EQ(BlendColor(0xFF000000, 0xFFFFFFFF), 0xFFFEFEFEu);
	EXPECT_EQ(BlendColor(0xFFFFFFFF, 0xFF000000), 0xFF000000u);
	EXPECT_EQ(BlendColor(0x10000000, 0xFFFFFFFF), 0x10FEFEFEu);
	EXPECT_EQ(BlendColorAlpha(0x33102030, 0x80FFFFFF, 0xFFFFFFFF),
		BlendColor(0x33102030, 0x80FFFFFF));
	EXPECT_EQ(BlendColorAlpha(0x33102030, 0x80FFFFFF, 0x80) >> 24, 0x80u);
}

TEST(UIColorTest, ModulateAlphaReplacesOnlyAnOpaqueAlpha)
{
	EXPECT_EQ(ModulateAlpha(0xFF112233, 128), 0x80112233u);
	EXPECT_EQ(ModulateAlpha(0x80112233, 128) >> 24, 64u);
	EXPECT_EQ(ModulateAlpha(0xFE112233, 255) >> 24, 253u);
}

TEST(UIColorTest, SaturationAndPackedHSV)
{
	// Grey has hue 0, so more saturation turns it toward red.
	EXPECT_EQ(SaturateColor(0xFF808080, 80), 0xFF805757u);
	EXPECT_EQ((PackedRGBToHSV(SaturateColor(0xFF808080, 300)) >> 8) & 0xFF, 255u);
	EXPECT_EQ(HSVToRGBLessSaturated(0xFF0040C8, 100), 0xFFC8C8C8u);
	EXPECT_EQ(PackedRGBToHSV(0xFFFF0000), 0xFF00FFFFu);
	EXPECT_EQ(PackedRGBToHSV(0xFF00FF00), 0xFF55FFFFu);
	EXPECT_EQ(PackedRGBToHSV(0xFF0000FF), 0xFFAAFFFFu);
	for (uint32 c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
		EXPECT_EQ(PackedHSVToRGB(PackedRGBToHSV(c)), c);
	EXPECT_EQ(HSVToRGBSaturationCapped(0xFF00FFFF, 0), 0xFFFFFFFFu);
	EXPECT_EQ(HSVToRGBWithSaturation(0x7F000080, 0x100), 0x7F808080u);
}

TEST(UIColorTest, Brightness)
{
	EXPECT_EQ(ColorBrightness(0xFFFFFFFF), 255u);
	EXPECT_EQ(ColorBrightness(0xFFFF0000), 75u);
	EXPECT_EQ(ColorBrightness(0xFF00FF00), 151u);
	EXPECT_EQ(ColorBrightness(0xFF0000FF), 27u);
	EXPECT_EQ(ColorBrightness(0x00000000), 0u);
}

TEST(UIColorTest, ContrastRatioIsWcags)
{
	EXPECT_NEAR(ContrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
	EXPECT_NEAR(ContrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
	EXPECT_NEAR(ContrastRatio(0xFF777777, 0xFF777777), 1.0, 1e-9);
	// The grey that just reads on white, and the alpha left out.
	EXPECT_NEAR(ContrastRatio(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);
	EXPECT_NEAR(ContrastRatio(0x00767676, 0xFFFFFFFF), 4.54, 0.01);
}

TEST(UIColorTest, ReadableColorMovesATextJustFarEnough)
{
	const struct {
		uint32 colour;
		uint32 background;
	} cases[] = {
		{0xFFB00000, 0xFF535353},  // red on dark grey: lightened, still reddish
		{0xFFAAAAAA, 0xFFE6E6E6},  // light grey on lighter grey: darkened
		{0xFFFFFFFF, 0xFFA5A5A5},  // white on mid grey: white cannot, black can
		{0x80787878, 0xFFBCCCE3},  // the alpha stays
		{0xFF5DC1FF, 0xFF515151},
	};
	for (const auto& entry : cases) {
		const uint32 readable = ReadableColor(entry.colour, entry.background);
		EXPECT_GE(ContrastRatio(readable, entry.background), kReadableContrast)
			<< std::hex << entry.colour;
		EXPECT_EQ(readable >> 24, entry.colour >> 24) << std::hex << entry.colour;
		// A step back toward the colour would no longer read: it moved no further than needed.
		uint32 back = 0;
		for (int32 shift = 0; shift < 24; shift += 8) {
			const int32 from = (int32)((readable >> shift) & 0xFF);
			const int32 to = (int32)((entry.colour >> shift) & 0xFF);
			back |= (uint32)(from + (to > from ? 3 : to < from ? -3 : 0)) << shift;
		}
		EXPECT_LT(ContrastRatio(back, entry.background), kReadableContrast)
			<< std::hex << entry.colour;
	}
	// Red on dark grey keeps more red than green or blue.
	const uint32 red = ReadableColor(0xFFB00000, 0xFF535353);
	EXPECT_GT((red >> 16) & 0xFF, (red >> 8) & 0xFF);
	// A colour that reads already is left as it is.
	EXPECT_EQ(ReadableColor(0xFF000000, 0xFFFFFFFF), 0xFF000000u);
	// Where neither black nor white can reach the ratio, the one that comes closer: on this grey
	// black (4.68:1), though the colour is the lighter of the two.
	EXPECT_EQ(ReadableColor(0xFF808080, 0xFF777777, 21), 0xFF000000u);
}
