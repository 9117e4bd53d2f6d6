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
