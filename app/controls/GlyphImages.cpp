// The glyphs, drawn once into TGA blocks (18-byte header, 32-bit pixels with alpha) and read
// with PBitmap::CreateFromTGA, as the program's built-in images are.
#include "GlyphImages.h"

#include <cmath>
#include <cstdlib>

#include "graphics/PBitmap.h"

namespace {

constexpr int32 kSide = 16;
constexpr int32 kBlockWords =
	(PBitmap::kTGAPixelAlignmentOffset + PBitmap::kTGAHeaderSize) / 4 + kSide * kSide + 1;

constexpr uint32 kInk = 0xFF303030;
constexpr uint32 kPressedInk = 0xFFB02020;
constexpr uint32 kActiveInk = 0xFF1060D0;
constexpr uint32 kSelectedInk = 0xFF33C1FF;
constexpr uint32 kLightInk = 0xFFE4E4E4;
constexpr uint32 kLightPressedInk = 0xFFFF6A5A;

struct Glyphs {
	uint32* blocks[kGlyphCount] = {};
	PBitmap* images[kGlyphCount] = {};
};

typedef bool (*Shape)(int32 x, int32 y);

bool Funnel(int32 x, int32 y)
{
	if (y >= 2 && y <= 3)
		return x >= 1 && x <= 14;
	if (y >= 4 && y <= 8) {
		const int32 inset = y - 3;
		return x >= 1 + inset && x <= 14 - inset;
	}
	return y >= 9 && y <= 13 && x >= 6 && x <= 9;
}

bool Cross(int32 x, int32 y)
{
	const int32 d1 = x - y, d2 = x + y - 15;
	return x >= 3 && x <= 12 && y >= 3 && y <= 12 && (std::abs(d1) <= 1 || std::abs(d2) <= 1);
}

bool LeftArrowAtBlock(int32 x, int32 y)
{
	if (x >= 1 && x <= 3 && y >= 3 && y <= 12)
		return true;
	// The head points at the block; the shaft runs to the right.
	const int32 head = x - 5;
	if (head >= 0 && head <= 4 && std::abs(y - 7) * 2 <= head * 2 + 1)
		return true;
	return x >= 9 && x <= 14 && y >= 6 && y <= 8;
}

bool RightArrowAtBlock(int32 x, int32 y)
{
	return LeftArrowAtBlock(15 - x, y);
}

bool DoubleArrow(int32 x, int32 y)
{
	const int32 fromEdge = x < 8 ? x - 1 : 14 - x;
	if (fromEdge >= 0 && fromEdge <= 3 && std::abs(y - 7) <= fromEdge)
		return true;
	return x >= 4 && x <= 11 && y >= 6 && y <= 8;
}

bool Triangle(int32 x, int32 y)
{
	const int32 half = y < kSide / 2 ? y - 2 : kSide - 3 - y;
	return half >= 0 && x >= 4 && x <= 4 + 2 * half;
}

bool Sheet(int32 x, int32 y)
{
	// A page with three lines of text.
	const bool frame = (x == 3 || x == 12) && y >= 1 && y <= 14;
	const bool edge = (y == 1 || y == 14) && x >= 3 && x <= 12;
	const bool line = (y == 5 || y == 8 || y == 11) && x >= 5 && x <= 10;
	return frame || edge || line;
}

bool Gear(int32 x, int32 y)
{
	const float dx = (float)x - 7.5f, dy = (float)y - 7.5f;
	const float r = std::sqrt(dx * dx + dy * dy);
	const float angle = std::atan2(dy, dx);
	const bool tooth = std::cos(angle * 6.0f) > 0.3f;
	return (r <= 6.5f && r >= 4.5f) || (tooth && r <= 7.5f && r >= 4.5f) || r <= 1.5f;
}

bool QuestionMark(int32 x, int32 y)
{
	const float dx = (float)x - 7.5f, dy = (float)y - 5.0f;
	const float r = std::sqrt(dx * dx + dy * dy);
	const bool hook = r >= 2.5f && r <= 4.2f && !(dx < 0 && dy > 0);
	const bool stem = x >= 7 && x <= 8 && y >= 8 && y <= 10;
	const bool dot = x >= 7 && x <= 8 && y >= 12 && y <= 13;
	return hook || stem || dot;
}

float WaveY(int32 x, float middle, float height)
{
	return middle - height * std::sin(((float)x - 1.0f) * 2.0f * (float)M_PI / 14.0f);
}

bool Wave(int32 x, int32 y)
{
	return x >= 1 && x <= 14 && std::fabs((float)y - WaveY(x, 7.5f, 4.5f)) <= 1.0f;
}

bool TwoWaves(int32 x, int32 y)
{
	return x >= 1 && x <= 14
		&& (std::fabs((float)y - WaveY(x, 4.5f, 2.5f)) <= 0.9f
			|| std::fabs((float)y - WaveY(x, 11.0f, 2.5f)) <= 0.9f);
}

bool Socket(int32 x, int32 y)
{
	const float dx = (float)x - 7.5f, dy = (float)y - 7.5f;
	const float r = std::sqrt(dx * dx + dy * dy);
	if (r >= 6.0f && r <= 7.5f)
		return true;
	// Five pins on an arc over the centre, and the key notch below.
	const int32 pins[5][2] = {{4, 8}, {5, 5}, {7, 4}, {10, 5}, {11, 8}};
	for (const auto& pin : pins) {
		if ((x == pin[0] || x == pin[0] + 1) && (y == pin[1] || y == pin[1] + 1))
			return true;
	}
	return x >= 7 && x <= 8 && y >= 12 && y <= 13;
}

bool Faders(int32 x, int32 y)
{
	const int32 knobs[3] = {9, 4, 7};
	for (int32 i = 0; i < 3; i++) {
		const int32 centre = 3 + 5 * i;
		if (x == centre && y >= 1 && y <= 14)
			return true;
		if (std::abs(x - centre) <= 2 && y >= knobs[i] && y <= knobs[i] + 2)
			return true;
	}
	return false;
}

uint32* MakeBlock(Shape shape, uint32 ink)
{
	uint32* words = new uint32[kBlockWords]();
	uint8* block = (uint8*)words + PBitmap::kTGAPixelAlignmentOffset;
	block[2] = 2;  // uncompressed true colour
	block[12] = kSide;
	block[14] = kSide;
	block[16] = 32;
	block[17] = 8 | 0x20;  // eight alpha bits, rows from the top
	uint32* pixels = (uint32*)(block + PBitmap::kTGAHeaderSize);
	for (int32 y = 0; y < kSide; y++) {
		for (int32 x = 0; x < kSide; x++)
			pixels[y * kSide + x] = shape(x, y) ? ink : 0;
	}
	return words;
}

Glyphs* MakeGlyphs()
{
	struct Recipe {
		Shape shape;
		uint32 ink;
	};
	const Recipe recipes[kGlyphCount] = {
		{Funnel, kInk},
		{Cross, kInk},
		{Cross, kPressedInk},
		{Cross, kLightInk},
		{Cross, kLightPressedInk},
		{LeftArrowAtBlock, kInk},
		{RightArrowAtBlock, kInk},
		{DoubleArrow, kInk},
		{DoubleArrow, kActiveInk},
		{Triangle, kInk},
		{Sheet, kInk},
		{Sheet, kSelectedInk},
		{Gear, kInk},
		{Gear, kSelectedInk},
		{QuestionMark, kInk},
		{QuestionMark, kSelectedInk},
		{Wave, kInk},
		{Wave, kSelectedInk},
		{TwoWaves, kInk},
		{TwoWaves, kSelectedInk},
		{Socket, kInk},
		{Socket, kSelectedInk},
		{Faders, kInk},
		{Faders, kSelectedInk},
	};
	Glyphs* glyphs = new Glyphs;
	for (int32 i = 0; i < kGlyphCount; i++) {
		glyphs->blocks[i] = MakeBlock(recipes[i].shape, recipes[i].ink);
		glyphs->images[i] = PBitmap::CreateFromTGA(
			(const uint8*)glyphs->blocks[i] + PBitmap::kTGAPixelAlignmentOffset);
	}
	return glyphs;
}

}  // namespace

const PBitmap* GlyphImage(Glyph glyph)
{
	// Made on first use and kept: the buttons that show a glyph never copy it.
	static Glyphs* sGlyphs = MakeGlyphs();
	if (glyph < 0 || glyph >= kGlyphCount)
		return nullptr;
	return sGlyphs->images[glyph];
}
