// Colour arithmetic shared by all drawing code: blends, alpha scaling, saturation, packed HSV.
#pragma once

#include "framework/PTypes.h"

// ARGB words are 0xAARRGGBB; packed HSV words keep alpha on top and hue, saturation and value
// in the three lower bytes. None of these allocates or keeps state.

// over blended onto base by the alpha of over; the result keeps the alpha of base.
uint32 BlendColor(uint32 base, uint32 over);
// As BlendColor; alpha 0xFFFFFFFF keeps the alpha of base, else its low byte is the result alpha.
uint32 BlendColorAlpha(uint32 base, uint32 over, uint32 alpha);
// An opaque colour takes factor as its alpha; any other alpha is scaled by factor / 256.
uint32 ModulateAlpha(uint32 colour, uint32 factor);

// Saturation
uint32 SaturateColor(uint32 colour, uint32 amount);
uint32 SetSaturation(uint32 colour, uint32 saturation);
uint32 HSVToRGBMoreSaturated(uint32 hsv, uint32 amount);
uint32 HSVToRGBLessSaturated(uint32 hsv, uint32 amount);
uint32 HSVToRGBWithSaturation(uint32 hsv, uint32 saturation);
uint32 HSVToRGBSaturationCapped(uint32 hsv, uint32 maximum);

// Conversions between ARGB and packed HSV; alpha passes unchanged.
uint32 PackedRGBToHSV(uint32 colour);
uint32 PackedHSVToRGB(uint32 hsv);

// (76 R + 152 G + 28 B) >> 8, 0..255; alpha is ignored.
uint32 ColorBrightness(uint32 colour);
