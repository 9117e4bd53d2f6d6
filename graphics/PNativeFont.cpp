// FreeType faces located through fontconfig, measured and drawn into a 32-bit text surface.
#include "PNativeFont.h"

#include <ft2build.h>

#include <fontconfig/fontconfig.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "PStringUtils.h"

namespace {

// FreeType asks that faces of one library are created and destroyed one at a time.
std::mutex sLibraryLock;
// This pointer, the flag and the map below are shared by every font and read or changed only under
// sLibraryLock. The library is started by the first Create that needs it and then kept for later
// fonts.
FT_Library sLibrary = nullptr;
bool sFontconfigReady = false;
std::map<std::string, std::string> sFaceFiles;

// The faces the interface was designed with, and the free faces of the same metrics class.
struct FaceAlias {
	const char* face;
	const char* family;
};

constexpr FaceAlias kFaceAliases[] = {
	{"Segoe UI", "DejaVu Sans"},
	{"Tahoma", "DejaVu Sans"},
	{"Courier", "Liberation Mono"},
	{"Courier New", "Liberation Mono"},
	{"Arial", "Liberation Sans"},
};

// A name without an alias comes back as it is, so fontconfig can look for it directly. The result
// may therefore be the caller's own pointer and lives no longer than that.
const char* FamilyFor(const char* face)
{
	for (const FaceAlias& alias : kFaceAliases) {
		if (CompareNoCase(alias.face, face) == 0)
			return alias.family;
	}
	return face;
}

// Works in double so that the product cannot overflow, and rounds to nearest: 1854 units at 12
// pixels in an em of 2048 is 10.86 and gives 11.
int32 Scale(int32 units, int32 pixels, int32 unitsPerEm)
{
	if (unitsPerEm <= 0)
		return 0;
	return (int32)std::lround((double)units * pixels / unitsPerEm);
}

// bold and italic describe the file that was found, not the request; Create synthesises the style
// that is asked for but absent.
struct FoundFile {
	std::string path;
	int32 index = 0;
	bool bold = false;
	bool italic = false;
};

// Caller holds sLibraryLock.
bool FindFontFile(const PNativeFontRequest& request, FoundFile* found)
{
	const std::string face = request.face != nullptr ? request.face : "";
	auto pinned = sFaceFiles.find(face);
	// A pinned face bypasses fontconfig and is matched by its exact spelling, before any alias.
	// Index stays 0 and both style flags stay false, so a bold or italic request on it is
	// synthesised.
	if (pinned != sFaceFiles.end()) {
		found->path = pinned->second;
		return true;
	}
	if (!sFontconfigReady) {
		sFontconfigReady = FcInit();
		// Gives fontconfig's caches back at exit so leak checkers see a clean process.
		if (sFontconfigReady)
			atexit(FcFini);
	}
	if (!sFontconfigReady)
		return false;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == nullptr)
		return false;
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)FamilyFor(face.c_str()));
	FcPatternAddInteger(pattern, FC_WEIGHT,
		request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
	FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	// FcFontMatch needs both substitutions applied to the pattern first; without them its result
	// is not reliable.
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	// The match is the nearest installed font, which may be another family or style, so weight and
	// slant are read back below.
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if (match == nullptr)
		return false;
	FcChar8* file = nullptr;
	bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
	if (ok) {
		// The string belongs to match, so it is copied before match is destroyed.
		found->path = (const char*)file;
		int index = 0;
		if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
			found->index = index;
		int weight = FC_WEIGHT_REGULAR;
		if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
			found->bold = weight >= FC_WEIGHT_DEMIBOLD;
		int slant = FC_SLANT_ROMAN;
		if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
			found->italic = slant != FC_SLANT_ROMAN;
	}
	FcPatternDestroy(match);
	return ok;
}

}  // namespace

// Owns the FreeType face. The glyph cache is filled on first use of a code point, and cell is
// scratch space that Draw reuses between calls. Neither is locked, so one font must not be
// measured or drawn from two threads at once.
struct PNativeFont::Face {
	FT_Face face = nullptr;
	// left is the offset from the pen to the first column, top the height of the first row above
	// the baseline. coverage holds width x rows bytes, 0 to 255, without padding.
	struct Glyph {
		int32 advance = 0;
		int32 left = 0;
		int32 top = 0;
		int32 width = 0;
		int32 rows = 0;
		std::vector<uint8> coverage;
	};
	std::unordered_map<uint32, Glyph> glyphs;
	std::vector<uint8> cell;
};

void PNativeFont::SetFaceFile(const char* face, const char* path)
{
	if (face == nullptr)
		return;
	std::lock_guard<std::mutex> locker(sLibraryLock);
	if (path == nullptr)
		sFaceFiles.erase(face);
	else
		sFaceFiles[face] = path;
}

PNativeFont* PNativeFont::Create(const PNativeFontRequest& request)
{
	if (request.face == nullptr || request.face[0] == '\0')
		return nullptr;
	const int32 pixelHeight = request.pixelHeight > 0 ? request.pixelHeight : 12;
	FT_Face face = nullptr;
	FoundFile found;
	{
		// The lock ends with this block. The failure path after it locks again to destroy the
		// face, which would deadlock if the block were widened to include it.
		std::lock_guard<std::mutex> locker(sLibraryLock);
		if (sLibrary == nullptr && FT_Init_FreeType(&sLibrary) != 0) {
			sLibrary = nullptr;
			return nullptr;
		}
		if (!FindFontFile(request, &found))
			return nullptr;
		if (FT_New_Face(sLibrary, found.path.c_str(), found.index, &face) != 0)
			return nullptr;
		if (!FT_IS_SCALABLE(face)) {
			FT_Done_Face(face);
			return nullptr;
		}
	}
	const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
	const TT_HoriHeader* hhea = (const TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
	const int32 unitsPerEm = face->units_per_EM;
	int32 widthPixels = pixelHeight;
	// Finds the em width at which the face's average character is averageWidth pixels wide: with
	// an em of 2048, an average of 1038 units and 6 pixels wanted, 2048 x 6 / 1038 gives 12. At
	// least 1 is kept because FreeType reads a zero width as "same as the height".
	if (request.averageWidth > 0 && os2 != nullptr && os2->xAvgCharWidth > 0)
		widthPixels =
			std::max<int32>(1, Scale(unitsPerEm, request.averageWidth, os2->xAvgCharWidth));
	if (FT_Set_Pixel_Sizes(face, (FT_UInt)widthPixels, (FT_UInt)pixelHeight) != 0) {
		std::lock_guard<std::mutex> locker(sLibraryLock);
		FT_Done_Face(face);
		return nullptr;
	}
	PNativeFont* font = new PNativeFont;
	font->fFace = new Face;
	font->fFace->face = face;
	font->fEscapement = request.escapement;
	font->fUnderline = request.underline;
	font->fStrikeOut = request.strikeOut;
	font->fMonochrome = request.quality == 3;
	font->fSynthBold = request.weight >= 600 && !found.bold;
	font->fSynthItalic = request.italic && !found.italic;
	// The cell is the face's Windows ascent and descent, as the interface's layouts expect.
	int32 ascentUnits = face->ascender;
	int32 descentUnits = -face->descender;
	// FreeType marks an absent OS/2 table with version 0xFFFF; the face's own ascender and
	// descender then stay in use.
	if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
		ascentUnits = os2->usWinAscent;
		descentUnits = os2->usWinDescent;
	}
	font->fAscent = Scale(ascentUnits, pixelHeight, unitsPerEm);
	font->fDescent = Scale(descentUnits, pixelHeight, unitsPerEm);
	// The Windows cell may already be taller than the hhea line, and that excess is taken off the
	// gap. With a cell of 2400 units, an hhea height of 2200 and a gap of 300, 100 units remain; a
	// negative rest becomes 0.
	if (hhea != nullptr) {
		const int32 gap =
			hhea->Line_Gap - ((ascentUnits + descentUnits) - (hhea->Ascender - hhea->Descender));
		font->fLeading = std::max(0, Scale(gap, pixelHeight, unitsPerEm));
	}
	// FreeType gives positions below the baseline as negative; the sign is turned so that Draw can
	// add it to the ascent.
	font->fUnderlinePosition =
		std::max(1, Scale(-face->underline_position, pixelHeight, unitsPerEm));
	font->fUnderlineThickness =
		std::max(1, Scale(face->underline_thickness, pixelHeight, unitsPerEm));
	if (os2 != nullptr && os2->version != 0xFFFF) {
		font->fStrikePosition = Scale(os2->yStrikeoutPosition, pixelHeight, unitsPerEm);
		font->fStrikeThickness = std::max(1, Scale(os2->yStrikeoutSize, pixelHeight, unitsPerEm));
	} else
		font->fStrikePosition = font->fAscent / 3;
	return font;
}

PNativeFont::~PNativeFont()
{
	if (fFace != nullptr) {
		std::lock_guard<std::mutex> locker(sLibraryLock);
		FT_Done_Face(fFace->face);
	}
	delete fFace;
}

void PNativeFont::GetMetrics(int32* ascent, int32* descent, int32* leading) const
{
	if (ascent != nullptr)
		*ascent = fAscent;
	if (descent != nullptr)
		*descent = fDescent;
	if (leading != nullptr)
		*leading = fLeading;
}

// Loads, renders and caches the glyph in one go, so measuring a text also prepares what Draw
// needs. A glyph that fails to load is cached too, with advance 0 and no pixels, and is not tried
// again.
int32 PNativeFont::_Advance(uint32 codePoint)
{
	auto cached = fFace->glyphs.find(codePoint);
	if (cached != fFace->glyphs.end())
		return cached->second.advance;
	FT_Face face = fFace->face;
	Face::Glyph glyph;
	const FT_Int32 target = fMonochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
	if (FT_Load_Char(face, codePoint, FT_LOAD_DEFAULT | target) == 0) {
		FT_GlyphSlot slot = face->glyph;
		// Both effects reshape the outline, so they must come before rendering, and emboldening
		// also widens the advance that is read next.
		if (fSynthBold)
			FT_GlyphSlot_Embolden(slot);
		if (fSynthItalic)
			FT_GlyphSlot_Oblique(slot);
		// Advances are in 1/64 pixel; adding 32 rounds to nearest, so 480 (7.5 pixels) gives 8.
		glyph.advance = (int32)((slot->advance.x + 32) >> 6);
		if (FT_Render_Glyph(slot, fMonochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
			const FT_Bitmap& bitmap = slot->bitmap;
			glyph.left = slot->bitmap_left;
			glyph.top = slot->bitmap_top;
			glyph.width = (int32)bitmap.width;
			glyph.rows = (int32)bitmap.rows;
			glyph.coverage.resize((size_t)glyph.width * glyph.rows);
			for (int32 y = 0; y < glyph.rows; y++) {
				const uint8* row = bitmap.buffer + (int64)y * bitmap.pitch;
				for (int32 x = 0; x < glyph.width; x++) {
					uint8 value;
					// Monochrome rows pack eight pixels to a byte, highest bit first: x = 10 is
					// bit 0x20 of byte 1. Expanding to 0 or 255 lets Draw treat both kinds alike.
					if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
						value = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
					else
						value = row[x];
					glyph.coverage[(size_t)y * glyph.width + x] = value;
				}
			}
		}
	}
	const int32 advance = glyph.advance;
	fFace->glyphs.emplace(codePoint, std::move(glyph));
	return advance;
}

void PNativeFont::MeasureBytes(const char* text, int32 n, int32* width, int32* height)
{
	int32 total = 0;
	// The cast keeps bytes above 127 positive: 0xE9 must look up 233, not a sign-extended value.
	for (int32 i = 0; text != nullptr && i < n; i++)
		total += _Advance((uint8)text[i]);
	if (width != nullptr)
		*width = total;
	if (height != nullptr)
		*height = fAscent + fDescent;
}

void PNativeFont::MeasureCodePoints(const uint32* codePoints, int32 count, int32* width,
	int32* height)
{
	int32 total = 0;
	for (int32 i = 0; codePoints != nullptr && i < count; i++)
		total += _Advance(codePoints[i]);
	if (width != nullptr)
		*width = total;
	if (height != nullptr)
		*height = fAscent + fDescent;
}

void PNativeFont::Draw(const uint32* codePoints, int32 count, const PTextSurface& surface, int32 x,
	int32 y, uint32 textColour, uint32 backgroundColour, const int32* opaqueRect)
{
	if (surface.pixels == nullptr || count < 0)
		return;
	int32 cellWidth = 0;
	for (int32 i = 0; i < count; i++)
		cellWidth += _Advance(codePoints[i]);
	const int32 cellHeight = fAscent + fDescent;
	// The surface's own clip, narrowed by the opaque rectangle when there is one.
	int32 clipLeft = 0, clipTop = 0, clipRight = surface.width, clipBottom = surface.height;
	if (opaqueRect != nullptr) {
		clipLeft = std::max(clipLeft, opaqueRect[0]);
		clipTop = std::max(clipTop, opaqueRect[1]);
		clipRight = std::min(clipRight, opaqueRect[2]);
		clipBottom = std::min(clipBottom, opaqueRect[3]);
		for (int32 row = clipTop; row < clipBottom; row++) {
			uint32* p = surface.pixels + (int64)row * surface.width;
			for (int32 column = clipLeft; column < clipRight; column++)
				p[column] = backgroundColour;
		}
	}
	// The opaque rectangle is already filled at this point, so an empty text still clears it.
	if (cellWidth < 1 || cellHeight < 1 || clipLeft >= clipRight || clipTop >= clipBottom)
		return;
	// Coverage of the whole cell in text direction, then placed with the rotation.
	std::vector<uint8>& cell = fFace->cell;
	cell.assign((size_t)cellWidth * cellHeight, 0);
	int32 pen = 0;
	for (int32 i = 0; i < count; i++) {
		// Makes sure the glyph is cached before the lookup below; operator[] on a missing key
		// would insert an empty glyph that later passes for a cached one.
		_Advance(codePoints[i]);
		const Face::Glyph& glyph = fFace->glyphs[codePoints[i]];
		for (int32 gy = 0; gy < glyph.rows; gy++) {
			// The baseline is at row fAscent of the cell: with an ascent of 11 and a top of 9, the
			// glyph starts in row 2.
			const int32 v = fAscent - glyph.top + gy;
			if (v < 0 || v >= cellHeight)
				continue;
			for (int32 gx = 0; gx < glyph.width; gx++) {
				const int32 u = pen + glyph.left + gx;
				if (u < 0 || u >= cellWidth)
					continue;
				uint8& c = cell[(size_t)v * cellWidth + u];
				// Neighbouring glyphs may overlap, and the larger coverage wins so that neither
				// cuts into the other.
				c = std::max(c, glyph.coverage[(size_t)gy * glyph.width + gx]);
			}
		}
		pen += glyph.advance;
	}
	auto line = [&](int32 top, int32 thickness) {
		for (int32 v = top; v < top + thickness; v++) {
			if (v >= 0 && v < cellHeight)
				memset(&cell[(size_t)v * cellWidth], 255, (size_t)cellWidth);
		}
	};
	// The bar is centred on its position: ascent 11, position 2 and thickness 3 fill rows 12 to
	// 14.
	if (fUnderline)
		line(fAscent + fUnderlinePosition - fUnderlineThickness / 2, fUnderlineThickness);
	if (fStrikeOut)
		line(fAscent - fStrikePosition, fStrikeThickness);

	// Only right angles are drawn: the division drops the rest, so 450 counts as 0. The added 4
	// folds negative angles, so -900 becomes 3 turns.
	const int32 quarterTurns = (((fEscapement / 900) % 4) + 4) % 4;
	for (int32 v = 0; v < cellHeight; v++) {
		for (int32 u = 0; u < cellWidth; u++) {
			int32 sx, sy;
			// Turns are counter-clockwise; one turn makes the text run upwards. The -1 puts the
			// first pixel beside the corner (x, y) on axes that run backwards.
			switch (quarterTurns) {
				case 1:
					sx = x + v;
					sy = y - u - 1;
					break;
				case 2:
					sx = x - u - 1;
					sy = y - v - 1;
					break;
				case 3:
					sx = x - v - 1;
					sy = y + u;
					break;
				default:
					sx = x + u;
					sy = y + v;
					break;
			}
			if (sx < clipLeft || sx >= clipRight || sy < clipTop || sy >= clipBottom)
				continue;
			const uint32 coverage = cell[(size_t)v * cellWidth + u];
			uint32 pixel = 0;
			// Coverage 0 yields the background colour, so the whole cell is painted, not just the
			// strokes. Adding 127 rounds the division, and the top byte stays 0.
			for (int32 shift = 0; shift < 24; shift += 8) {
				const uint32 fore = (textColour >> shift) & 0xFF;
				const uint32 back = (backgroundColour >> shift) & 0xFF;
				pixel |= ((fore * coverage + back * (255 - coverage) + 127) / 255) << shift;
			}
			surface.pixels[(int64)sy * surface.width + sx] = pixel;
		}
	}
}
