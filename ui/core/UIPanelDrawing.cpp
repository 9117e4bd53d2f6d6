// Fills, edges, grips, borders and rounded bodies of the panel elements.
#include "UIPanelDrawing.h"

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"

#include "UICornerMasks.h"

namespace {

// A null theme returns the code unchanged, so a symbolic code is then used as a plain ARGB word.
// The reference passed on is 0, so the codes that depend on a reference are judged against 0 here.
uint32 Resolve(const UITheme* theme, ColorCode code)
{
	return theme != nullptr ? theme->Resolve(code, 0) : code;
}

// The far edges lie one past the last pixel, so y to y + 1 is one row. Fill mode 1 blends, so a
// translucent colour drawn twice over the same pixel shows stronger there.
void Line(const PBitmap* bitmap, float l, float t, float r, float b, uint32 colour)
{
	FillRect(bitmap, PRect(l, t, r, b), 1, colour);
}

}  // namespace

void DrawPanelFill(const PBitmap* bitmap, PRect frame, int32 kind, int32 fillMode, ColorCode first,
	ColorCode second, const UITheme* theme)
{
	if (bitmap == nullptr)
		return;
	if (kind == kFillSolid) {
		FillRect(bitmap, frame, fillMode, Resolve(theme, first));
		return;
	}
	// The gradient runs from the top left corner to this point, which sets its direction. Any kind
	// other than solid and vertical ends up horizontal, and fillMode has no effect on gradients.
	const PPoint end = kind == kFillVertical ? frame.LeftBottom() : frame.RightTop();
	FillLinearGradient(bitmap, frame, frame.LeftTop(), PColor(Resolve(theme, first)), end,
		PColor(Resolve(theme, second)));
}

// The lines run the full length of their sides, so each corner pixel is blended twice: light twice
// at the top left, light then dark at the top right and bottom left, dark twice at the bottom
// right.
void DrawRaisedEdges(const PBitmap* bitmap, PRect f)
{
	Line(bitmap, f.left, f.top, f.right, f.top + 1, kGripLight);
	Line(bitmap, f.left, f.top, f.left + 1, f.bottom, kGripLight);
	Line(bitmap, f.left, f.bottom - 1, f.right, f.bottom, kGripDark);
	Line(bitmap, f.right - 1, f.top, f.right, f.bottom, kGripDark);
}

void DrawSizeGripDots(const PBitmap* bitmap, PRect f)
{
	// Row 0 is the lowest and has 5 dots, and each row above has one fewer: 5 + 4 + 3 + 2 + 1 =
	// 15. With f.right at 100, column 0 starts at x 97 and column 4 at 100 - 3 - 8 = 89.
	for (int32 row = 0; row <= 4; row++) {
		for (int32 column = 0; column <= 4 - row; column++) {
			const float x = f.right - 3 - 2 * column;
			const float y = f.bottom - 3 - 2 * row;
			Line(bitmap, x, y, x + 1, y + 1, (row + column) % 2 == 0 ? kGripLight : kGripDark);
		}
	}
}

void DrawBorderRings(const PBitmap* bitmap, PRect f, int32 kind, int32 n, const PColor* colours,
	const PColor* const* lists, const UITheme* theme)
{
	if (bitmap == nullptr || n <= 0)
		return;
	const float L = f.left, T = f.top, R = f.right, B = f.bottom;
	if (kind == kBorderBands) {
		if (colours == nullptr)
			return;
		// The bands are n pixels thick and overlap in the n by n corner squares, which are
		// therefore blended twice. The colour skips the theme.
		const uint32 c = colours[0].ToARGB();
		Line(bitmap, L, T, R, T + n, c);
		Line(bitmap, L, T, L + n, B, c);
		Line(bitmap, R - n, T, R, B, c);
		Line(bitmap, L, B - n, R, B, c);
		return;
	}
	if (kind == kBorderRings && colours == nullptr)
		return;
	// All four lists are tested before the first line is drawn, because the lambda below indexes
	// them without a test and a partly drawn border must not remain.
	if (kind == kBorderRingLists
		&& (lists == nullptr || lists[0] == nullptr || lists[1] == nullptr || lists[2] == nullptr
			|| lists[3] == nullptr))
		return;
	// Side order of the colours: left, top, right, bottom.
	auto colour = [&](int32 side, int32 d) {
		// Kind 1 has one colour per side, shared by every ring; kind 2 picks the entry of ring d,
		// where ring 0 is the outermost.
		const PColor c = kind == kBorderRings ? colours[side] : lists[side][d];
		return Resolve(theme, c.ToARGB());
	};
	// Kind 1 ends the top and bottom lines one pixel short of the ring's right edge.
	const float shortBy = kind == kBorderRings ? 1 : 0;
	// The top and bottom lines own the corner pixels, and the side lines below start one pixel
	// lower and end one pixel higher, so no pixel is blended twice. With L 0, R 100 and d 2, the
	// top line covers x 2 to 98 for kind 2 and 2 to 97 for kind 1.
	for (int32 d = 0; d < n; d++)
		Line(bitmap, L + d, T + d, R - d - shortBy, T + d + 1, colour(1, d));
	for (int32 d = 0; d < n; d++)
		Line(bitmap, L + d, B - d - 1, R - d - shortBy, B - d, colour(3, d));
	for (int32 d = 0; d < n; d++)
		Line(bitmap, L + d, T + d + 1, L + d + 1, B - d - 1, colour(0, d));
	for (int32 d = 0; d < n; d++)
		Line(bitmap, R - d - 1, T + d + 1, R - d, B - d - 1, colour(2, d));
}

void DrawLineStack(const PBitmap* bitmap, PRect f, int32 n, int32 orientation, const PColor* lines,
	float startInset, float endInset, const UITheme* theme)
{
	if (bitmap == nullptr || lines == nullptr)
		return;
	for (int32 d = 0; d < n; d++) {
		const uint32 c = Resolve(theme, lines[d].ToARGB());
		if (orientation == 0)
			Line(bitmap, f.left + startInset, f.top + d, f.right - endInset, f.top + d + 1, c);
		else
			Line(bitmap, f.left + d, f.top + startInset, f.left + d + 1, f.bottom - endInset, c);
	}
}

void MakeColorRamp(uint32* out, int32 count, uint32 from, uint32 to)
{
	if (out == nullptr || count < 1)
		return;
	float channel[4], step[4];
	for (int32 i = 0; i < 4; i++) {
		const int32 shift = 24 - 8 * i;
		channel[i] = (float)((from >> shift) & 0xFF);
		// A single entry gets step 0, which avoids dividing by count - 1 = 0 and yields from. For
		// a channel going from 0 to 255 in 5 entries the step is 63.75, and truncation gives 0,
		// 63, 127, 191, 255.
		step[i] = count > 1 ? ((float)((to >> shift) & 0xFF) - channel[i]) / (float)(count - 1) : 0;
	}
	for (int32 k = 0; k < count; k++) {
		uint32 word = 0;
		for (int32 i = 0; i < 4; i++) {
			int32 value = (int32)channel[i];
			// The sum is a running float, so it is held to one byte before the shift; a value
			// outside would spill into the neighbouring channel.
			value = value < 0 ? 0 : (value > 255 ? 255 : value);
			word |= (uint32)value << (24 - 8 * i);
			channel[i] += step[i];
		}
		out[k] = word;
	}
}

void CutRoundedCorners(const PBitmap* bitmap, PRect f, int32 r)
{
	// One top left mask of r by r serves all four corners through the mirrored variants. It scales
	// down alpha already in the bitmap, so the body must be filled first and the outline drawn
	// afterwards.
	const uint8* mask = CornerFillMask(r);
	if (bitmap == nullptr || mask == nullptr)
		return;
	ApplyAlphaMask(bitmap, mask, r, r, f.left, f.top);
	ApplyAlphaMaskFlipH(bitmap, mask, r, r, f.right - r, f.top);
	ApplyAlphaMaskFlipV(bitmap, mask, r, r, f.left, f.bottom - r);
	ApplyAlphaMaskFlipHV(bitmap, mask, r, r, f.right - r, f.bottom - r);
}

void DrawRoundedBorder(const PBitmap* bitmap, PRect f, int32 r, int32 style, uint32 colour)
{
	if (bitmap == nullptr || (style != kRoundedSolidBorder && style != kRoundedBevelBorder))
		return;
	const uint8* edge = CornerEdgeMask(r);
	// Without a mask the edges run the full length of each side.
	const float inset = edge != nullptr ? (float)r : 0;
	const bool bevel = style == kRoundedBevelBorder;
	// The straight lines leave r pixels free at each end for the corner pieces: with r 6 on a
	// frame from 0 to 100 the top line covers 6 to 94. A bevel ignores the colour argument.
	Line(bitmap, f.left + inset, f.top, f.right - inset, f.top + 1, bevel ? kGripLight : colour);
	Line(bitmap, f.left + inset, f.bottom - 1, f.right - inset, f.bottom,
		bevel ? kGripDark : colour);
	Line(bitmap, f.left, f.top + inset, f.left + 1, f.bottom - inset, bevel ? kGripLight : colour);
	Line(bitmap, f.right - 1, f.top + inset, f.right, f.bottom - inset, bevel ? kGripDark : colour);
	if (edge == nullptr)
		return;
	if (!bevel) {
		DrawMaskedCorner(bitmap, edge, r, r, colour, f.left, f.top);
		DrawMaskedCornerFlipH(bitmap, edge, r, r, colour, f.right - r, f.top);
		DrawMaskedCornerFlipV(bitmap, edge, r, r, colour, f.left, f.bottom - r);
		DrawMaskedCornerFlipHV(bitmap, edge, r, r, colour, f.right - r, f.bottom - r);
		return;
	}
	// MakeColorRamp writes r words into this buffer, so a radius that has an edge mask must not
	// exceed 16.
	uint32 ramp[16];
	MakeColorRamp(ramp, r, kGripLight, kGripLight);
	PaintMask(bitmap, edge, r, r, ramp, f.left, f.top);
	// These two corners join a light side to a dark one, so the colour passes from one to the
	// other: with r 6 each colour channel runs 255, 204, 153, 102, 51, 0 while alpha stays 0xA0.
	// The other two corners use a ramp with equal ends, which is one flat colour.
	MakeColorRamp(ramp, r, kGripLight, kGripDark);
	PaintMaskFlipH(bitmap, edge, r, r, ramp, f.right - r, f.top);
	PaintMaskFlipV(bitmap, edge, r, r, ramp, f.left, f.bottom - r);
	MakeColorRamp(ramp, r, kGripDark, kGripDark);
	PaintMaskFlipHV(bitmap, edge, r, r, ramp, f.right - r, f.bottom - r);
}
