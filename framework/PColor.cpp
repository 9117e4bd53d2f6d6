// Colour archiving and the RGB, HSV and HLS conversions on the program's 0..255 scale.
#include "PColor.h"

#include "PMessage.h"

// Every named intermediate value of the conversions is kept in single precision while the
// arithmetic that produces it runs in double; results are the stored values truncated.
namespace {

// Going through int32 keeps the low byte of a value outside 0..255; a direct conversion to uint8
// would be undefined there.
uint8 TruncByte(double value)
{
	return (uint8)(int32)value;
}

// Hue of the channel that holds max, scaled to 0..255 and wrapped once each way.
float HueFromChannels(int32 red, int32 green, int32 blue, int32 max, int32 delta)
{
	float sector;
	// delta must not be zero, so callers deal with greys first. A tie goes to red, then green: for
	// 255, 0, 255 the sector is -1, the hue -42.5, and the wrap makes it 212.5.
	if (red == max)
		sector = (float)((double)(green - blue) / delta);
	else if (green == max)
		sector = (float)(2.0 + (double)(blue - red) / delta);
	else
		sector = (float)(4.0 + (double)(red - green) / delta);
	float hue = (float)((double)sector * 42.5);
	if (hue < 0)
		hue = (float)((double)hue + 255.0);
	if (hue > 255)
		hue = (float)((double)hue - 255.0);
	return hue;
}

int32 Max3(int32 a, int32 b, int32 c)
{
	int32 m = a > b ? a : b;
	return m > c ? m : c;
}

int32 Min3(int32 a, int32 b, int32 c)
{
	int32 m = a < b ? a : b;
	return m < c ? m : c;
}

}  // namespace

status_t PColor::Archive(PMessage* message) const
{
	if (message == nullptr)
		return P_BAD_VALUE;
	if (message->AddInt16("red", red) == nullptr || message->AddInt16("green", green) == nullptr
		|| message->AddInt16("blue", blue) == nullptr
		|| message->AddInt16("alpha", alpha) == nullptr)
		return P_BAD_VALUE;
	return P_OK;
}

status_t PColor::Unarchive(const PMessage* message)
{
	if (message == nullptr)
		return P_BAD_VALUE;
	// All four fields are read into locals first, so a failure halfway cannot leave the colour
	// half changed.
	int16 r, g, b, a;
	if (message->FindInt16("red", &r, 0) != P_OK || message->FindInt16("green", &g, 0) != P_OK
		|| message->FindInt16("blue", &b, 0) != P_OK || message->FindInt16("alpha", &a, 0) != P_OK)
		return P_BAD_VALUE;
	// Only the low byte is kept: a stored 256 becomes 0.
	red = (uint8)r;
	green = (uint8)g;
	blue = (uint8)b;
	alpha = (uint8)a;
	return P_OK;
}

void RGBToHSV(uint8 red, uint8 green, uint8 blue, uint8* hue, uint8* saturation, uint8* value)
{
	const int32 max = Max3(red, green, blue);
	const int32 delta = max - Min3(red, green, blue);
	// Black would divide by zero. For 200, 100, 50 the saturation is 150 * 255 / 200 = 191.25,
	// stored as 191, and the hue is 50 / 150 * 42.5, stored as 14.
	const float s = max == 0 ? 0.0f : (float)((double)delta * 255.0 / max);
	const float h = s == 0 ? 0.0f : HueFromChannels(red, green, blue, max, delta);
	*hue = TruncByte(h);
	*saturation = TruncByte(s);
	*value = (uint8)max;
}

void HSVToRGB(uint8 hue, uint8 saturation, uint8 value, uint8* red, uint8* green, uint8* blue)
{
	if (saturation == 0) {
		*red = *green = *blue = value;
		return;
	}
	const float hf = (float)((double)hue * 6.0 / 255.0);
	const float sf = (float)((double)saturation / 255.0);
	const float vf = (float)((double)value / 255.0);
	// Hue 255 gives sector 6 with f 0, which takes the default case and comes out the same as hue
	// 0.
	const int32 sector = (int32)hf;
	const float f = (float)((double)hf - sector);
	// Across a sector q falls from vf to p while t rises from p to vf. Hue 85 at full saturation
	// and value gives sector 2 with p and t both 0: pure green.
	const float p = (float)((double)vf * (1.0 - sf));
	const float q = (float)((double)vf * (1.0 - (double)sf * f));
	const float t = (float)((double)vf * (1.0 - (double)sf * (1.0 - f)));
	float r, g, b;
	switch (sector) {
		case 1:
			r = q;
			g = vf;
			b = p;
			break;
		case 2:
			r = p;
			g = vf;
			b = t;
			break;
		case 3:
			r = p;
			g = q;
			b = vf;
			break;
		case 4:
			r = t;
			g = p;
			b = vf;
			break;
		case 5:
			r = vf;
			g = p;
			b = q;
			break;
		default:
			r = vf;
			g = t;
			b = p;
			break;
	}
	*red = TruncByte((double)r * 255.0);
	*green = TruncByte((double)g * 255.0);
	*blue = TruncByte((double)b * 255.0);
}

void RGBToHLS(uint8 red, uint8 green, uint8 blue, uint8* hue, uint8* lightness, uint8* saturation)
{
	const int32 max = Max3(red, green, blue);
	const int32 min = Min3(red, green, blue);
	const float l = (float)((double)(max + min) * 0.5);
	*lightness = TruncByte(l);
	// A grey has delta 0, which HueFromChannels would divide by.
	if (max == min) {
		*hue = 0;
		*saturation = 0;
		return;
	}
	const int32 delta = max - min;
	// The second divisor is 511, not 510: kept so stored colours convert as they always did.
	const float s =
		l < 128 ? (float)(255.0 * delta / (max + min)) : (float)(255.0 * delta / (511 - max - min));
	*hue = TruncByte(HueFromChannels(red, green, blue, max, delta));
	*saturation = TruncByte(s);
}

// The channel climbs from m1 to m2 until 42.5, stays there until 127.5, falls back by 170 and then
// rests at m1. HLSToRGB passes hues from -85 to 340, so one wrap is enough. With m1 0 and m2 1,
// hue 21.25 gives 0.5, returned as 127.
uint8 HueToChannel(float m1, float m2, float hue)
{
	float h = hue;
	if (h > 255)
		h = (float)((double)h - 255.0);
	else if (h < 0)
		h = (float)((double)h + 255.0);
	float c;
	if (h < 42.5f)
		c = (float)(m1 + ((double)m2 - m1) * ((double)h / 42.5));
	else if (h < 127.5f)
		c = m2;
	else if (h < 170)
		c = (float)(m1 + ((double)m2 - m1) * ((170.0 - h) / 42.5));
	else
		c = m1;
	return TruncByte((double)c * 255.0);
}

void HLSToRGB(uint8 hue, uint8 lightness, uint8 saturation, uint8* red, uint8* green, uint8* blue)
{
	if (saturation == 0) {
		*red = *green = *blue = lightness;
		return;
	}
	const float l = lightness;
	const float s = saturation;
	// With L and S as fractions of 255, m2 is L * (1 + S) in the darker half and L + S - L * S in
	// the lighter. m1 is then 2 * L - m2, so the two levels lie evenly about L.
	const float m2 = l < 128 ? (float)((double)l * (255.0 + s) / 65025.0)
							 : (float)(((double)l + s - (double)l * s / 255.0) / 255.0);
	const float m1 = (float)((double)l / 127.5 - m2);
	*red = HueToChannel(m1, m2, (float)(hue + 85));
	*green = HueToChannel(m1, m2, (float)hue);
	*blue = HueToChannel(m1, m2, (float)(hue - 85));
}
