// Colour arithmetic on 32-bit colour words.
#include "UIColor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/PColor.h"

namespace {

// Computes on packed colour words: blends, alpha scaling, saturation changes by way of HSV, and a
// search for a readable text colour. The HSV routines unpack a word, alter one channel and repack
// it here, which carries the alpha through. The readability functions build on each other:
// ContrastRatio compares luminances, ContrastThrough takes the worst case over black and white,
// and ReadableColorThrough looks for the smallest change that passes.
uint32 HSVWordToRGB(uint32 alpha, uint32 hue, uint32 saturation, uint32 value)
{
	uint8 r, g, b;
	HSVToRGB((uint8)hue, (uint8)saturation, (uint8)value, &r, &g, &b);
	return (alpha << 24) | ((uint32)r << 16) | ((uint32)g << 8) | b;
}

// Added to the requested ratio for a see-through text, so 4.5 becomes 4.8.
constexpr double kThroughMargin = 0.3;

// sRGB channel values made linear, as the relative luminance weighs them.
const std::array<double, 256>& LinearChannels()
{
	// Filled once, on the first call, and initialised safely by the language if threads arrive
	// together; later calls are plain lookups instead of powers.
	static const std::array<double, 256> sTable = [] {
		std::array<double, 256> table{};
		for (size_t i = 0; i < table.size(); i++) {
			const double c = (double)i / 255.0;
			// Channel 10 gives 0.0392 and takes the straight part near black; channel 11 gives
			// 0.0431 and takes the power curve.
			table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
		}
		return table;
	}();
	return sTable;
}

double RelativeLuminance(uint32 colour)
{
	const std::array<double, 256>& linear = LinearChannels();
	return 0.2126 * linear[(colour >> 16) & 0xFF] + 0.7152 * linear[(colour >> 8) & 0xFF]
		+ 0.0722 * linear[colour & 0xFF];
}

// colour a fraction of the way to target, channel by channel; the alpha of colour.
uint32 MixToward(uint32 colour, uint32 target, double fraction)
{
	uint32 out = colour & 0xFF000000;
	for (int32 shift = 0; shift < 24; shift += 8) {
		const double from = (double)((colour >> shift) & 0xFF);
		const double to = (double)((target >> shift) & 0xFF);
		// The fraction must lie in 0 to 1: the result then stays between two bytes and cannot
		// spill into the next channel. From 100 to 0 at 0.25 gives 75.
		out |= (uint32)std::lround(from + (to - from) * fraction) << shift;
	}
	return out;
}

// The saturation tests compare unsigned sums before anything is stored in a byte.
uint32 RaisedSaturation(uint32 s, uint32 amount)
{
	// 200 raised by 100 is held at 255; stored in a byte first, the sum 300 would wrap to 44.
	return s + amount <= 255 ? s + amount : 255;
}

uint32 ColourWithSaturation(uint32 colour, uint32 saturation)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	(void)s;
	return HSVWordToRGB(colour >> 24, h, saturation & 0xFF, v);
}

}  // namespace

uint32 BlendColor(uint32 base, uint32 over)
{
	const uint32 t = over >> 24;
	// The weights add up to 256, so a shift replaces the division. As t ends at 255, an opaque
	// colour still leaves 1/256 of the base: white over black gives 254.
	const uint32 k = 256 - t;
	const uint32 r = ((((base >> 16) & 0xFF) * k + ((over >> 16) & 0xFF) * t) >> 8) & 0xFF;
	const uint32 g = ((((base >> 8) & 0xFF) * k + ((over >> 8) & 0xFF) * t) >> 8) & 0xFF;
	const uint32 b = (((base & 0xFF) * k + (over & 0xFF) * t) >> 8) & 0xFF;
	return (base & 0xFF000000) | (r << 16) | (g << 8) | b;
}

uint32 BlendColorAlpha(uint32 base, uint32 over, uint32 alpha)
{
	const uint32 blended = BlendColor(base, over);
	if (alpha == 0xFFFFFFFF)
		return blended;
	return (blended & 0x00FFFFFF) | ((alpha & 0xFF) << 24);
}

uint32 ModulateAlpha(uint32 colour, uint32 factor)
{
	const uint32 a = colour >> 24;
	// Opaque colours take the factor directly, because scaling would lose a step: 255 * 255 >> 8
	// is 254. An alpha of 128 with factor 128 becomes 64.
	if (a == 255)
		return (colour & 0x00FFFFFF) | ((factor & 0xFF) << 24);
	return (colour & 0x00FFFFFF) | ((((a * factor) >> 8) & 0xFF) << 24);
}

uint32 SaturateColor(uint32 colour, uint32 amount)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	return HSVWordToRGB(colour >> 24, h, RaisedSaturation(s, amount), v);
}

uint32 SetSaturation(uint32 colour, uint32 saturation)
{
	return ColourWithSaturation(colour, saturation);
}

uint32 HSVToRGBMoreSaturated(uint32 hsv, uint32 amount)
{
	return HSVWordToRGB(hsv >> 24, (hsv >> 16) & 0xFF, RaisedSaturation((hsv >> 8) & 0xFF, amount),
		hsv & 0xFF);
}

uint32 HSVToRGBLessSaturated(uint32 hsv, uint32 amount)
{
	const uint32 s = (hsv >> 8) & 0xFF;
	// Compared before subtracting, since 40 - 60 would wrap to a huge unsigned value.
	return HSVWordToRGB(hsv >> 24, (hsv >> 16) & 0xFF, s >= amount ? s - amount : 0, hsv & 0xFF);
}

uint32 HSVToRGBWithSaturation(uint32 hsv, uint32 saturation)
{
	return HSVWordToRGB(hsv >> 24, (hsv >> 16) & 0xFF, saturation & 0xFF, hsv & 0xFF);
}

uint32 HSVToRGBSaturationCapped(uint32 hsv, uint32 maximum)
{
	const uint32 s = (hsv >> 8) & 0xFF;
	return HSVWordToRGB(hsv >> 24, (hsv >> 16) & 0xFF, s > maximum ? maximum : s, hsv & 0xFF);
}

uint32 PackedRGBToHSV(uint32 colour)
{
	uint8 h, s, v;
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &h, &s, &v);
	return (colour & 0xFF000000) | ((uint32)h << 16) | ((uint32)s << 8) | v;
}

uint32 PackedHSVToRGB(uint32 hsv)
{
	return HSVWordToRGB(hsv >> 24, (hsv >> 16) & 0xFF, (hsv >> 8) & 0xFF, hsv & 0xFF);
}

double ContrastRatio(uint32 a, uint32 b)
{
	const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
	// The lighter colour goes on top, so the order of the arguments does not matter and the result
	// is at least 1.
	return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

uint32 ReadableColor(uint32 colour, uint32 background, double ratio)
{
	return ReadableColorThrough(colour, background, 1, ratio);
}

double ContrastThrough(uint32 a, uint32 b, double opacity)
{
	double least = ContrastRatio(a, b);
	// Mixing by 1 - opacity gives what is seen over each end. At 0.8, white over black shows as
	// 204 and black over white as 51, and the lower of the contrasts counts.
	if (opacity < 1)
		for (const uint32 through : {0xFF000000u, 0xFFFFFFFFu})
			least = std::min(least,
				ContrastRatio(MixToward(a, through, 1 - opacity),
					MixToward(b, through, 1 - opacity)));
	return least;
}

uint32 ReadableColorThrough(uint32 colour, uint32 background, double opacity, double ratio)
{
	// Both are laid at the opacity over what shows through, black to white: the text must read
	// over either end.
	// What shows through is blurred and differs from one pixel of the text to the next, so a
	// see-through text asks a little more than the least.
	if (opacity < 1)
		ratio += kThroughMargin;
	const auto contrast = [&](uint32 text) { return ContrastThrough(text, background, opacity); };
	if (contrast(colour) >= ratio)
		return colour;
	// Equal luminance counts as darker, so black is tried first.
	const bool darker = RelativeLuminance(colour) <= RelativeLuminance(background);
	const uint32 ways[2] = {darker ? 0xFF000000u : 0xFFFFFFFFu, darker ? 0xFFFFFFFFu : 0xFF000000u};
	// The way that can reach the ratio, else the one that comes closest.
	uint32 target = ways[0];
	// The opposite way is taken only when the first cannot reach the ratio and the other does
	// better.
	if (contrast(ways[0]) < ratio && contrast(ways[1]) > contrast(ways[0]))
		target = ways[1];
	// Neither end is enough, so the text becomes plain black or white with its own alpha.
	if (contrast(target) < ratio)
		return MixToward(colour, target, 1);
	// Bisection with a fixed rule: high has passed the test and low has failed it. Sixteen
	// halvings narrow the gap to 1/65536, finer than one channel step, and returning high
	// guarantees that the result passes.
	double low = 0, high = 1;
	for (int32 step = 0; step < 16; step++) {
		const double middle = (low + high) / 2;
		if (contrast(MixToward(colour, target, middle)) >= ratio)
			high = middle;
		else
			low = middle;
	}
	return MixToward(colour, target, high);
}
