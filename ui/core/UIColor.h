// Colour arithmetic on 32-bit colour words shared by every drawing of the toolkit: blends, alpha
// scaling, saturation changes, packed HSV conversions and brightness.
#pragma once

#include "framework/PTypes.h"

// ARGB words are 0xAARRGGBB; packed HSV words keep alpha on top and hue, saturation and value in
// the three lower bytes, each on 0..255 (the hue circle is 0..255).

// Over blended onto base by the alpha of over; the result keeps the alpha of base.
uint32 BlendColor(uint32 base, uint32 over);
// As BlendColor; alpha 0xFFFFFFFF keeps the alpha of base, any other value gives its low byte.
uint32 BlendColorAlpha(uint32 base, uint32 over, uint32 alpha);
// An opaque colour gets the factor as its alpha; any other alpha is scaled by factor / 256.
uint32 ModulateAlpha(uint32 colour, uint32 factor);

uint32 SaturateColor(uint32 colour, uint32 amount);
uint32 SetSaturation(uint32 colour, uint32 saturation);
uint32 HSVToRGBMoreSaturated(uint32 hsv, uint32 amount);
uint32 HSVToRGBLessSaturated(uint32 hsv, uint32 amount);
uint32 HSVToRGBWithSaturation(uint32 hsv, uint32 saturation);
uint32 HSVToRGBSaturationCapped(uint32 hsv, uint32 maximum);
uint32 PackedRGBToHSV(uint32 colour);
uint32 PackedHSVToRGB(uint32 hsv);

// Legibility as WCAG measures it: the ratio of the two colours' relative luminances, each plus
// 0.05, from 1 (alike) to 21 (black on white); alpha is ignored.
double ContrastRatio(uint32 a, uint32 b);
// The least contrast WCAG asks of a text against what lies behind it.
constexpr double kReadableContrast = 4.5;
// colour taken toward black or toward white (first the way it already lies from the background)
// just far enough to stand out from the background by ratio, so that a text keeps its hue and as
// much of its shade as can read; colour itself when it reads already. The alpha stays.
uint32 ReadableColor(uint32 colour, uint32 background, double ratio = kReadableContrast);
// As ReadableColor for a text that is laid, with its background, at the opacity (0 to 1) over
// whatever shows through: it reads over black and over white showing through alike.
uint32 ReadableColorThrough(uint32 colour, uint32 background, double opacity,
	double ratio = kReadableContrast);
// The least contrast of the two laid at the opacity over black or white showing through.
double ContrastThrough(uint32 a, uint32 b, double opacity);

// (76 R + 152 G + 28 B) >> 8, on 0..255; alpha is ignored.
inline uint32 ColorBrightness(uint32 colour)
{
	return (76 * ((colour >> 16) & 0xFF) + 152 * ((colour >> 8) & 0xFF) + 28 * (colour & 0xFF))
		>> 8;
}
