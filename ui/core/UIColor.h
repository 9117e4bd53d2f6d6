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

// (76 R + 152 G + 28 B) >> 8, on 0..255; alpha is ignored.
inline uint32 ColorBrightness(uint32 colour)
{
	return (76 * ((colour >> 16) & 0xFF) + 152 * ((colour >> 8) & 0xFF) + 28 * (colour & 0xFF))
		>> 8;
}
