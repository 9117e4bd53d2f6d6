// The alert icons, drawn from circles, a triangle and bars with soft edges.
#include "UIAlertIcons.h"

#include <cmath>
#include <mutex>

namespace {

// Draws four small pictures into static pixel arrays and hands out the one that the alert flags
// select. Each picture is a stack of shapes painted back to front, where a shape is a test that
// tells whether a point lies inside it. Shape runs the test over the whole icon, Coverage turns it
// into a soft edge and Over blends the colour in. The arrays start out zeroed, thus transparent,
// and are filled under a once flag on the first request for an icon.
constexpr int32 kPixels = kAlertIconSize * kAlertIconSize;
uint32 sIcons[4][kPixels];
std::once_flag sDrawn;

// Coverage of the pixel (x, y) by a shape, sampled 4 x 4.
template <typename Inside>
float Coverage(int32 x, int32 y, Inside inside)
{
	// The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel each way. An edge at x = 14.5
	// leaves two of the four columns of pixel 14 inside: 8 hits, coverage 0.5.
	int32 hits = 0;
	for (int32 i = 0; i < 4; i++)
		for (int32 j = 0; j < 4; j++)
			hits += inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4) ? 1 : 0;
	return hits / 16.0f;
}

// Paints colour over the pixel with the coverage as its weight.
void Over(uint32* pixel, uint32 colour, float coverage)
{
	if (coverage <= 0)
		return;
	// Non-negative values: adding one half rounds them.
	// NOLINTNEXTLINE(bugprone-incorrect-roundings)
	const uint32 a = (uint32)(coverage * (colour >> 24) + 0.5f);
	const uint32 d = *pixel;
	const uint32 da = d >> 24;
	// Source-over blending with colours not premultiplied, hence the division by outA below. Half
	// coverage of an opaque colour gives a = 128: over an empty pixel the colour stays whole at
	// alpha 128, while white over opaque black gives 128 per channel at alpha 255.
	const uint32 outA = a + da * (255 - a) / 255;
	if (outA == 0)
		return;
	uint32 out = outA << 24;
	for (int32 shift = 0; shift <= 16; shift += 8) {
		const uint32 s = (colour >> shift) & 0xFF;
		const uint32 t = (d >> shift) & 0xFF;
		const uint32 c = (s * a + t * da * (255 - a) / 255) / outA;
		out |= (c > 255 ? 255 : c) << shift;
	}
	*pixel = out;
}

template <typename Inside>
void Shape(uint32* icon, uint32 colour, Inside inside)
{
	for (int32 y = 0; y < kAlertIconSize; y++)
		for (int32 x = 0; x < kAlertIconSize; x++)
			Over(&icon[y * kAlertIconSize + x], colour, Coverage(x, y, inside));
}

auto Disc(float cx, float cy, float r)
{
	return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

auto Box(float l, float t, float r, float b)
{
	return [=](float x, float y) { return x >= l && x < r && y >= t && y < b; };
}

void DrawExclamation(uint32* icon, uint32 colour)
{
	// The dark disc reaches from y = 1 to 32 and the coloured one from 1 to 31, so the rim is a
	// pixel thick at the bottom and vanishes at the top, like a shadow.
	Shape(icon, 0xFF000000 | 0x303030, Disc(16, 16.5f, 15.5f));
	Shape(icon, colour, Disc(16, 16, 15));
	Shape(icon, 0xFFFFFFFF, Box(14, 6, 18, 20));
	Shape(icon, 0xFFFFFFFF, Disc(16, 24.5f, 2.3f));
}

void DrawWarning(uint32* icon)
{
	// A rounded yellow triangle with a dark mark.
	auto triangle = [](float x, float y) {
		// t runs from 0 at the tip to 1 at the base: at y = 16 it is 0.5, so the triangle reaches
		// 7.5 pixels to each side.
		const float t = (y - 2) / 28;
		return y >= 2 && y <= 30 && std::fabs(x - 16) <= t * 15;
	};
	Shape(icon, 0xFF806010, triangle);
	Shape(icon, 0xFFF4C81E, [&](float x, float y) {
		const float t = (y - 4) / 25;
		return y >= 4 && y <= 29 && std::fabs(x - 16) <= t * 13;
	});
	Shape(icon, 0xFF202020, Box(14.5f, 11, 17.5f, 22));
	Shape(icon, 0xFF202020, Disc(16, 25.5f, 1.8f));
}

void DrawInfo(uint32* icon)
{
	Shape(icon, 0xFF203060, Disc(16, 16.5f, 15.5f));
	Shape(icon, 0xFF2F6FD8, Disc(16, 16, 15));
	Shape(icon, 0xFFFFFFFF, Disc(16, 8.5f, 2.4f));
	Shape(icon, 0xFFFFFFFF, Box(14, 13, 18, 25));
	Shape(icon, 0xFFFFFFFF, Box(12, 23, 20, 25));
}

void DrawBulb(uint32* icon)
{
	Shape(icon, 0xFFB08A00, Disc(16, 12.5f, 10.5f));
	Shape(icon, 0xFFFFE14A, Disc(16, 12, 9.5f));
	Shape(icon, 0xFFFFF7C0, Disc(13, 9, 3));
	// Painted after the glass to cover its lower rim, so bulb and neck join.
	Shape(icon, 0xFFFFE14A, Box(12, 18, 20, 23));
	Shape(icon, 0xFF707070, Box(12, 23, 20, 28));
	Shape(icon, 0xFFB0B0B0, Box(12, 24, 20, 25));
	Shape(icon, 0xFFB0B0B0, Box(12, 26, 20, 27));
	Shape(icon, 0xFF505050, Box(14, 28, 18, 30));
}

void DrawIcons()
{
	// The order must match the bits array in AlertIconPixels.
	DrawExclamation(sIcons[0], 0xFFD82020);
	DrawWarning(sIcons[1]);
	DrawInfo(sIcons[2]);
	DrawBulb(sIcons[3]);
}

}  // namespace

const uint32* AlertIconPixels(uint32 flags)
{
	const uint32 bits[4] = {kAlertIconStop, kAlertIconWarning, kAlertIconInfo, kAlertIconIdea};
	for (int32 i = 0; i < 4; i++) {
		if ((flags & bits[i]) != 0) {
			// A second thread asking meanwhile waits here until all four are drawn, so nobody gets
			// a half-painted icon.
			std::call_once(sDrawn, DrawIcons);
			return sIcons[i];
		}
	}
	return nullptr;
}

void AlertButtonSize(float widestWidth, float highestHeight, float* width, float* height)
{
	// Either pointer may be null when that size is not wanted.
	if (width != nullptr)
		*width = widestWidth < 100 ? 80 : widestWidth;
	if (height != nullptr)
		*height = highestHeight;
}
