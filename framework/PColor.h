// A colour of four bytes stored alpha, red, green, blue, and the RGB, HSV and HLS conversions.
#pragma once

#include "PTypes.h"

class PMessage;

// The byte order is the reverse of a pixel word in memory: convert member by member.
struct PColor {
	uint8 alpha = 0;
	uint8 red = 0;
	uint8 green = 0;
	uint8 blue = 0;

	constexpr PColor() = default;
	constexpr PColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) : alpha(a), red(r), green(g), blue(b)
	{
	}
	// From a 0xAARRGGBB word.
	constexpr PColor(uint32 argb) :
		alpha((uint8)(argb >> 24)),
		red((uint8)(argb >> 16)),
		green((uint8)(argb >> 8)),
		blue((uint8)argb)
	{
	}

	void SetARGB(uint32 argb) { *this = PColor(argb); }
	static constexpr PColor FromARGB(uint32 argb) { return PColor(argb); }
	constexpr PColor Copy() const { return *this; }
	void CopyFrom(const PColor& other) { *this = other; }
	constexpr uint32 ToARGB() const
	{
		return (uint32)alpha << 24 | (uint32)red << 16 | (uint32)green << 8 | (uint32)blue;
	}

	constexpr bool operator==(const PColor& o) const
	{
		return alpha == o.alpha && red == o.red && green == o.green && blue == o.blue;
	}
	constexpr bool operator!=(const PColor& o) const { return !(*this == o); }

	// Four 16-bit fields "red", "green", "blue", "alpha"; P_BAD_VALUE when the message is null
	// or a field cannot be added (fields already added stay).
	[[nodiscard]] status_t Archive(PMessage* message) const;
	// Reads the first value of each field; on any missing field the colour is left unchanged.
	[[nodiscard]] status_t Unarchive(const PMessage* message);
};

inline constexpr PColor ColorWhite(255, 255, 255, 255);
inline constexpr PColor ColorBlack(0, 0, 0, 255);
inline constexpr PColor ColorLightGrey(232, 232, 232, 255);
inline constexpr PColor ColorTransparent(255, 255, 255, 0);

// Colour conversions. Hue, saturation, value and lightness are all on 0..255; a hue of 255 is a
// full turn, so one sixth of a turn is 42.5.
void RGBToHSV(uint8 red, uint8 green, uint8 blue, uint8* hue, uint8* saturation, uint8* value);
void HSVToRGB(uint8 hue, uint8 saturation, uint8 value, uint8* red, uint8* green, uint8* blue);
void RGBToHLS(uint8 red, uint8 green, uint8 blue, uint8* hue, uint8* lightness, uint8* saturation);
void HLSToRGB(uint8 hue, uint8 lightness, uint8 saturation, uint8* red, uint8* green, uint8* blue);
// One channel of HLSToRGB from the two intermediate levels and a hue that may lie off 0..255.
uint8 HueToChannel(float m1, float m2, float hue);
