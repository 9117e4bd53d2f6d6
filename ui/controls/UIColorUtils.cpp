// Colour arithmetic shared by all drawing code: blends, alpha scaling, saturation, packed HSV.
#include "UIColorUtils.h"

#include "framework/PColor.h"

namespace {

// Mixes, scales and converts colours packed into 32-bit words. The saturation functions get HSV
// bytes, change the middle one and return through HSVWordToRGB, which carries the alpha across;
// those given an RGB colour convert it first. Blends and alpha scaling divide by 256 with a shift,
// so their results round down.
uint32 Pack(uint32 alpha, uint32 a, uint32 b, uint32 c)
{
	return (alpha & 0xFF) << 24 | (a & 0xFF) << 16 | (b & 0xFF) << 8 | (c & 0xFF);
}

// The colour of the HSV bytes with its saturation given, keeping alpha.
uint32 HSVWordToRGB(uint32 alpha, uint8 h, uint8 s, uint8 v)
{
	uint8 r, g, b;
	HSVToRGB(h, s, v, &r, &g, &b);
	return Pack(alpha, r, g, b);
}

uint32 RaisedSaturation(uint32 s, uint32 amount)
{
	// Capped because callers narrow the result to a byte: 200 + 100 would otherwise wrap to 44.
	return s + amount <= 255 ? s + amount : 255;
}

}  // namespace

uint32 BlendColor(uint32 base, uint32 over)
{
	// The weights t and 256 - t sum to 256, which the shift divides out. With t = 0 base is
	// unchanged, but t = 255 leaves it 1/256: white over black gives 254.
	const uint32 t = over >> 24;
	const uint32 u = 256 - t;
	const uint32 r = (((base >> 16) & 0xFF) * u + ((over >> 16) & 0xFF) * t) >> 8;
	const uint32 g = (((base >> 8) & 0xFF) * u + ((over >> 8) & 0xFF) * t) >> 8;
	const uint32 b = ((base & 0xFF) * u + (over & 0xFF) * t) >> 8;
	return (base & 0xFF000000) | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

uint32 BlendColorAlpha(uint32 base, uint32 over, uint32 alpha)
{
	const uint32 blended = BlendColor(base, over);
	// The whole word is compared, so 0xFF, though its low byte is the same, still makes the result
	// opaque.
	if (alpha == 0xFFFFFFFF)
		return blended;
	return (blended & 0x00FFFFFF) | (alpha & 0xFF) << 24;
}

uint32 ModulateAlpha(uint32 colour, uint32 factor)
{
	const uint32 a = colour >> 24;
	// Scaling 255 by 128 would give 127, one short, hence the separate case for opaque colours.
	const uint32 result = a == 255 ? (factor & 0xFF) : ((a * factor) >> 8) & 0xFF;
	return (colour & 0x00FFFFFF) | result << 24;
}

uint32 SaturateColor(uint32 colour, uint32 amount)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	return HSVWordToRGB(colour >> 24, h, (uint8)RaisedSaturation(s, amount), v);
}

uint32 SetSaturation(uint32 colour, uint32 saturation)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	return HSVWordToRGB(colour >> 24, h, (uint8)saturation, v);
}

uint32 HSVToRGBMoreSaturated(uint32 hsv, uint32 amount)
{
	return HSVWordToRGB(hsv >> 24, (uint8)(hsv >> 16), (uint8)RaisedSaturation((hsv >> 8) & 0xFF, amount),
		(uint8)hsv);
}

uint32 HSVToRGBLessSaturated(uint32 hsv, uint32 amount)
{
	// The values are unsigned, so an amount above s must end at 0 here instead of wrapping to a
	// high saturation.
	const uint32 s = (hsv >> 8) & 0xFF;
	return HSVWordToRGB(hsv >> 24, (uint8)(hsv >> 16), (uint8)(s >= amount ? s - amount : 0), (uint8)hsv);
}

uint32 HSVToRGBWithSaturation(uint32 hsv, uint32 saturation)
{
	return HSVWordToRGB(hsv >> 24, (uint8)(hsv >> 16), (uint8)saturation, (uint8)hsv);
}

uint32 HSVToRGBSaturationCapped(uint32 hsv, uint32 maximum)
{
	const uint32 s = (hsv >> 8) & 0xFF;
	return HSVWordToRGB(hsv >> 24, (uint8)(hsv >> 16), (uint8)(s > maximum ? maximum : s), (uint8)hsv);
}

uint32 PackedRGBToHSV(uint32 colour)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	return Pack(colour >> 24, h, s, v);
}

uint32 PackedHSVToRGB(uint32 hsv)
{
	return HSVWordToRGB(hsv >> 24, (uint8)(hsv >> 16), (uint8)(hsv >> 8), (uint8)hsv);
}

uint32 ColorBrightness(uint32 colour)
{
	// The weights sum to 256, so white gives exactly 255; pure green gives 151.
	return (76 * ((colour >> 16) & 0xFF) + 152 * ((colour >> 8) & 0xFF) + 28 * (colour & 0xFF)) >> 8;
}
