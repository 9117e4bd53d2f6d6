// Constant coverage masks of rounded corners and the routines that paint and cut them.
#include "UICornerMasks.h"

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "ui/core/UIColor.h"

namespace {

// clang-format off
const uint8 kFill2[] = { 80, 232, 232, 255 };
// Tables are square and stored row by row, with the number in the name as the side length: kFill5
// and kEdge5 hold 5 * 5 bytes. MaskByte multiplies by the width it is given, so callers must pass
// that side as both width and height; another width would shear the rows, and a larger size would
// read past the end.
const uint8 kEdge2[] = { 80, 232, 232, 57 };
const uint8 kFill3[] = { 7, 146, 240, 146, 255, 255, 240, 255, 255 };
const uint8 kEdge3[] = { 7, 146, 240, 146, 177, 25, 240, 23, 0 };
const uint8 kFill4[] = {
	0, 40, 178, 255, 40, 240, 255, 255, 176, 255, 255, 255, 242, 255, 255, 255 };
const uint8 kEdge4[] = {
	0, 40, 178, 245, 40, 233, 112, 17, 176, 112, 0, 0, 242, 17, 0, 0 };
const uint8 kFill5[] = {
	0, 0, 80, 196, 248,
	0, 138, 255, 255, 255,
	80, 255, 255, 255, 255,
	192, 255, 255, 255, 255,
	244, 255, 255, 255, 255 };
const uint8 kEdge5[] = {
	0, 0, 80, 196, 248,
	0, 138, 218, 83, 16,
	80, 217, 18, 0, 0,
	192, 81, 0, 0, 0,
	244, 13, 0, 0, 0 };
const uint8 kFill6[] = {
	0, 0, 8, 114, 206, 248,
	0, 29, 210, 255, 255, 255,
	8, 210, 255, 255, 255, 255,
	111, 255, 255, 255, 255, 255,
	202, 255, 255, 255, 255, 255,
	245, 255, 255, 255, 255, 255 };
const uint8 kEdge6[] = {
	0, 0, 8, 114, 206, 248,
	0, 29, 210, 182, 68, 15,
	8, 210, 126, 0, 0, 0,
	111, 182, 0, 0, 0, 0,
	202, 68, 0, 0, 0, 0,
	245, 15, 0, 0, 0, 0 };
const uint8 kFill7[] = {
	0, 0, 9, 26, 137, 214, 251,
	0, 0, 89, 242, 255, 255, 255,
	0, 88, 253, 255, 255, 255, 255,
	24, 241, 255, 255, 255, 255, 255,
	132, 255, 255, 255, 255, 255, 255,
	209, 255, 255, 255, 255, 255, 255,
	245, 255, 255, 255, 255, 255, 255 };
const uint8 kEdge7[] = {
	0, 0, 0, 26, 137, 214, 251,
	0, 0, 89, 236, 146, 55, 11,
	0, 88, 226, 47, 0, 0, 0,
	24, 234, 46, 0, 0, 0, 0,
	132, 144, 0, 0, 0, 0, 0,
	209, 52, 0, 0, 0, 0, 0,
	245, 8, 0, 0, 0, 0, 0 };
const uint8 kFill8[] = {
	0, 0, 0, 0, 49, 153, 220, 252,
	0, 0, 9, 154, 255, 255, 255, 255,
	0, 8, 192, 255, 255, 255, 255, 255,
	0, 151, 255, 255, 255, 255, 255, 255,
	46, 253, 255, 255, 255, 255, 255, 255,
	148, 255, 255, 255, 255, 255, 255, 255,
	214, 255, 255, 255, 255, 255, 255, 255,
	245, 255, 255, 255, 255, 255, 255, 255 };
const uint8 kEdge8[] = {
	0, 0, 0, 0, 49, 153, 220, 252,
	0, 0, 9, 154, 232, 127, 49, 12,
	0, 8, 192, 173, 16, 0, 0, 0,
	0, 151, 173, 3, 0, 0, 0, 0,
	46, 232, 16, 0, 0, 0, 0, 0,
	148, 126, 0, 0, 0, 0, 0, 0,
	214, 49, 0, 0, 0, 0, 0, 0,
	245, 11, 0, 0, 0, 0, 0, 0 };
// The sizes jump from 8 to 16; the lookup arrays below hold null for the radii between.
const uint8 kFill16[] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 112, 175, 215, 255, 255,
	0, 0, 0, 0, 0, 0, 0, 0, 36, 156, 255, 255, 255, 255, 255, 255,
	0, 0, 0, 0, 0, 0, 10, 140, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 0, 0, 0, 0, 37, 212, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 0, 0, 0, 51, 234, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 0, 0, 37, 234, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 0, 10, 212, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 0, 140, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 36, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	0, 156, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	32, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	128, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	192, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	231, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
	255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255 };
const uint8 kEdge16[] = {
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 96, 143, 191, 191,
	0, 0, 0, 0, 0, 0, 0, 0, 36, 156, 239, 178, 107, 54, 21, 0,
	0, 0, 0, 0, 0, 0, 0, 140, 235, 123, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 37, 212, 165, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 51, 229, 102, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 37, 229, 78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 212, 102, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 140, 165, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 36, 235, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 156, 123, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 239, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	32, 178, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	104, 107, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	167, 54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	207, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	223, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
// clang-format on

// A clipped rect that touches an edge can be valid and still hold no pixel.
bool HasPixels(PRect clipped)
{
	return clipped.IsValid() && clipped.IntegerWidth() >= 1 && clipped.IntegerHeight() >= 1;
}

// Which stored byte an area pixel reads in each orientation.
struct Orientation {
	// Mirrors the rows, for the bottom corners.
	bool flipV;
	// Mirrors the columns, for the right-hand corners.
	bool flipH;
};

// One stored table serves four corners. In a 4 by 4 mask, pixel c = 0, r = 1 reads byte 4
// unflipped; with both flips it reads row 2, column 3, which is byte 11. Nothing is range checked,
// so c and r must lie inside the given size.
uint8 MaskByte(const uint8* mask, int32 width, int32 height, Orientation o, int32 c, int32 r)
{
	const int32 row = o.flipV ? height - 1 - r : r;
	const int32 column = o.flipH ? width - 1 - c : c;
	return mask[row * width + column];
}

// Paints a single row, so that DrawCorner and Paint can change the colour from one row to the
// next.
void PaintRow(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height, Orientation o,
	uint32 colour, float x, float y, int32 r)
{
	for (int32 c = 0; c < width; c++) {
		const uint8 m = MaskByte(mask, width, height, o, c, r);
		// Pixels without coverage are left as they are, which keeps the background outside the
		// curve.
		if (m == 0)
			continue;
		// Coverage ends up in the alpha. With a coverage of 80, an opaque colour is laid on with
		// alpha 80, and one of alpha 128 with 128 * 80 >> 8 = 40.
		FillRect(bitmap, PRect(x + c, y + r, x + c + 1, y + r + 1), 1, ModulateAlpha(colour, m));
	}
}

// A colour of 0 does not mean black here: it asks for each row's colour to be picked up from the
// bitmap beside the corner, so the face must be painted first. For black, pass 0xFF000000.
void DrawCorner(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height, uint32 colour,
	float x, float y, Orientation o)
{
	if (bitmap == nullptr || mask == nullptr || width <= 0 || height <= 0)
		return;
	for (int32 r = 0; r < height; r++) {
		uint32 rowColour = colour;
		if (colour == 0) {
			// The face beside the corner gives the colour of each row.
			const PRect span = o.flipH ? PRect(x - 1, y + r, x + 10, y + r + 1)
									   : PRect(x + width, y + r, x + 100, y + r + 1);
			// Receives the first pixel of the clipped span. For x = 20 and width 8, a left-hand
			// corner samples column 28, just past the mask, and a right-hand one column 19, just
			// before it. Both columns lie outside the mask, so the painting of the corner does not
			// alter them.
			uint32* first = nullptr;
			const PRect clipped = bitmap->ClipRectToPixels(span, &first, nullptr);
			if (!HasPixels(clipped) || first == nullptr)
				return;
			// Made opaque so that ModulateAlpha uses the coverage itself as the alpha, whatever
			// alpha the sampled pixel had.
			rowColour = *first | 0xFF000000;
		}
		PaintRow(bitmap, mask, width, height, o, rowColour, x, y, r);
	}
}

// Like DrawCorner but with one given colour per row; rowColours must hold height entries. They are
// indexed by the row on the bitmap, not by the mask row, so a vertical gradient keeps its
// direction when the mask is flipped.
void Paint(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height,
	const uint32* rowColours, float x, float y, Orientation o)
{
	if (bitmap == nullptr || mask == nullptr || rowColours == nullptr || width <= 0 || height <= 0)
		return;
	for (int32 r = 0; r < height; r++)
		PaintRow(bitmap, mask, width, height, o, rowColours[r], x, y, r);
}

// Cuts instead of painting: it scales the alpha already in the bitmap and leaves the colour bits
// alone.
void ApplyMask(const PBitmap* bitmap, const uint8* mask, int32 width, int32 height, float x,
	float y, Orientation o)
{
	if (bitmap == nullptr || mask == nullptr || width <= 0 || height <= 0)
		return;
	for (int32 r = 0; r < height; r++) {
		for (int32 c = 0; c < width; c++) {
			uint32* pixel = nullptr;
			// Each pixel is clipped on its own, so a corner that hangs over the bitmap's edge
			// still has its visible part cut.
			const PRect one = bitmap->ClipRectToPixels(PRect(x + c, y + r, x + c + 1, y + r + 1),
				&pixel, nullptr);
			if (!HasPixels(one) || pixel == nullptr)
				continue;
			const uint32 m = MaskByte(mask, width, height, o, c, r);
			// Coverage 0 clears the alpha and 128 takes 255 down to 127. Full coverage takes 255
			// to 254, because the shift divides by 256.
			const uint32 alpha = ((*pixel >> 24) * m) >> 8;
			*pixel = (*pixel & 0x00FFFFFF) | alpha << 24;
		}
	}
}

// The tables are stored as top-left corners, so this orientation reads them unchanged and the
// other three mirror them.
constexpr Orientation kTopLeft{false, false};
constexpr Orientation kBottomLeft{true, false};
constexpr Orientation kTopRight{false, true};
constexpr Orientation kBottomRight{true, true};

}  // namespace

// Indexed by radius. Slots 0, 1 and 9 to 15 are null because they have no table.
const uint8* const CornerFillMasks[kCornerMaskRadiusLimit] = {nullptr, nullptr, kFill2, kFill3,
	kFill4, kFill5, kFill6, kFill7, kFill8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, kFill16};
// Filled at the same radii as CornerFillMasks, so a radius with a fill mask also has an edge mask
// of the same size.
const uint8* const CornerEdgeMasks[kCornerMaskRadiusLimit] = {nullptr, nullptr, kEdge2, kEdge3,
	kEdge4, kEdge5, kEdge6, kEdge7, kEdge8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, kEdge16};

// Returns null both for a radius outside the array, such as -1, and for one without a table, such
// as 9. The drawing functions here return on a null mask, so the result can be passed on
// unchecked, but nothing is drawn then.
const uint8* CornerFillMask(int32 radius)
{
	return radius >= 0 && radius < kCornerMaskRadiusLimit ? CornerFillMasks[radius] : nullptr;
}

const uint8* CornerEdgeMask(int32 radius)
{
	return radius >= 0 && radius < kCornerMaskRadiusLimit ? CornerEdgeMasks[radius] : nullptr;
}

// x and y name the top-left pixel of the corner's area, in this function and in its flipped forms.
// For a 100 by 50 box at the origin with radius 8, the bottom-right corner is drawn at x = 92, y =
// 42.
void DrawMaskedCorner(const PBitmap* b, const uint8* m, int32 w, int32 h, uint32 colour, float x,
	float y)
{
	DrawCorner(b, m, w, h, colour, x, y, kTopLeft);
}

void DrawMaskedCornerFlipV(const PBitmap* b, const uint8* m, int32 w, int32 h, uint32 colour,
	float x, float y)
{
	DrawCorner(b, m, w, h, colour, x, y, kBottomLeft);
}

// For a top-right corner; with colour 0 it samples to the left of the area, where the face lies.
void DrawMaskedCornerFlipH(const PBitmap* b, const uint8* m, int32 w, int32 h, uint32 colour,
	float x, float y)
{
	DrawCorner(b, m, w, h, colour, x, y, kTopRight);
}

void DrawMaskedCornerFlipHV(const PBitmap* b, const uint8* m, int32 w, int32 h, uint32 colour,
	float x, float y)
{
	DrawCorner(b, m, w, h, colour, x, y, kBottomRight);
}

// The colours are used as given, one per row from the top, and 0 has no special meaning here as it
// has in DrawMaskedCorner.
void PaintMask(const PBitmap* b, const uint8* m, int32 w, int32 h, const uint32* colours, float x,
	float y)
{
	Paint(b, m, w, h, colours, x, y, kTopLeft);
}

// Turns the mask over but not the colours: colours[0] still belongs to the top row of the area,
// which now reads the last mask row.
void PaintMaskFlipV(const PBitmap* b, const uint8* m, int32 w, int32 h, const uint32* colours,
	float x, float y)
{
	Paint(b, m, w, h, colours, x, y, kBottomLeft);
}

void PaintMaskFlipH(const PBitmap* b, const uint8* m, int32 w, int32 h, const uint32* colours,
	float x, float y)
{
	Paint(b, m, w, h, colours, x, y, kTopRight);
}

void PaintMaskFlipHV(const PBitmap* b, const uint8* m, int32 w, int32 h, const uint32* colours,
	float x, float y)
{
	Paint(b, m, w, h, colours, x, y, kBottomRight);
}

// Call it once, after the corner's content is painted. The mask multiplies the alpha it finds, so
// a second call cuts again: coverage 128 takes 255 to 127, then to 63.
void ApplyAlphaMask(const PBitmap* b, const uint8* m, int32 w, int32 h, float x, float y)
{
	ApplyMask(b, m, w, h, x, y, kTopLeft);
}

void ApplyAlphaMaskFlipV(const PBitmap* b, const uint8* m, int32 w, int32 h, float x, float y)
{
	ApplyMask(b, m, w, h, x, y, kBottomLeft);
}

void ApplyAlphaMaskFlipH(const PBitmap* b, const uint8* m, int32 w, int32 h, float x, float y)
{
	ApplyMask(b, m, w, h, x, y, kTopRight);
}

// The four corners of a box are cut by four separate calls, each with its own flip and its own
// area origin.
void ApplyAlphaMaskFlipHV(const PBitmap* b, const uint8* m, int32 w, int32 h, float x, float y)
{
	ApplyMask(b, m, w, h, x, y, kBottomRight);
}
