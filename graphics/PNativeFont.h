// The text rasteriser behind the font layer: FreeType faces found through fontconfig.
#pragma once

#include "PTypes.h"

// What a font is created from, in the terms the font layer asks for.
struct PNativeFontRequest {
	const char* face = nullptr;
	int32 pixelHeight = 12;  // character (em) height
	int32 averageWidth = 0;  // 0 for the face's own proportions
	int32 escapement = 0;    // tenths of a degree
	int32 weight = 400;      // 700 is bold
	bool italic = false;
	bool underline = false;
	bool strikeOut = false;
	// 3 renders without anti-aliasing; every other value renders grey coverage.
	int32 quality = 0;
};

// A 32-bit surface the rasteriser paints: words 0x00RRGGBB, rows top first.
struct PTextSurface {
	uint32* pixels;
	int32 width;
	int32 height;
};

class PNativeFont {
public:
	// Null when no face can be found or loaded.
	static PNativeFont* Create(const PNativeFontRequest& request);
	~PNativeFont();

	PNativeFont(const PNativeFont&) = delete;
	PNativeFont& operator=(const PNativeFont&) = delete;

	// Maps a face name to one font file for every later Create; null path removes the mapping.
	// Tests pin faces this way so that widths are the same on every machine.
	static void SetFaceFile(const char* face, const char* path);

	// Ascent and descent of the cell (positive) and the external leading, in pixels.
	void GetMetrics(int32* ascent, int32* descent, int32* leading) const;
	// Extent of n bytes, each byte one Latin-1 character: summed advances and the cell height.
	void MeasureBytes(const char* text, int32 n, int32* width, int32* height);
	// The advance of count code points, as Draw lays them out, and the cell height.
	void MeasureCodePoints(const uint32* codePoints, int32 count, int32* width, int32* height);
	// Draws code points with the cell's top-left at (x, y), rotated by the escapement about that
	// point. When opaqueRect is given (left, top, right, bottom) it is first filled with the
	// background and drawing is clipped to it; otherwise only the character cells are painted.
	void Draw(const uint32* codePoints, int32 count, const PTextSurface& surface, int32 x, int32 y,
		uint32 textColour, uint32 backgroundColour, const int32* opaqueRect);

private:
	PNativeFont() = default;
	int32 _Advance(uint32 codePoint);

	struct Face;
	Face* fFace = nullptr;
	int32 fEscapement = 0;
	int32 fAscent = 0;
	int32 fDescent = 0;
	int32 fLeading = 0;
	int32 fUnderlinePosition = 0;
	int32 fUnderlineThickness = 1;
	int32 fStrikePosition = 0;
	int32 fStrikeThickness = 1;
	bool fUnderline = false;
	bool fStrikeOut = false;
	bool fSynthBold = false;
	bool fSynthItalic = false;
	bool fMonochrome = false;
};
