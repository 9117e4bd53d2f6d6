// The face of a button: edge, square or masked round corners and one of seven shadings.
#include "UIButtonFace.h"

#include <cmath>

#include "framework/PColor.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "ui/core/UIColor.h"
#include "ui/core/UICornerMasks.h"

namespace {

// Paints the box of a button onto a bitmap, with square corners for a radius of 0 and masked ones
// above that. Both shapes choose between a plain fill, a gloss in two halves and a gradient from a
// lightened to a darkened face colour. Beside rounded corners the colours are computed per row
// from the same gradient ends as the fill, so the two calculations must change together or the
// corners stop matching the body.
struct Shades {
	uint32 c1, c2, c3, c4;
};

// A range test, so the gloss shadings must stay consecutive; GlossShades also indexes its table by
// the distance from kFaceGlossLight.
bool IsGloss(int32 shading)
{
	return shading >= kFaceGlossLight && shading <= kFaceGlossDark;
}

// The lighter top and darker bottom of an overlay gradient.
void OverlayColours(uint32 face, int32 shading, uint32* top, uint32* bottom)
{
	// Any overlay shading other than the light and medium ones keeps 0x5B, that is 91 of 255, for
	// the white as well as the black.
	uint32 alpha = 0x5B;
	if (shading == kFaceLightGradient)
		alpha = 0x23;
	else if (shading == kFaceMediumGradient)
		alpha = 0x43;
	*top = BlendColor(face, alpha << 24 | 0xFFFFFF);
	*bottom = BlendColor(face, alpha << 24);
}

// Keeps the hue and saturation of the face and takes the brightness from the table, so the face's
// own brightness has no effect. Call it only when IsGloss holds, or the row index leaves the
// table. A faceHSV of 0 means it is worked out from the face colour.
Shades GlossShades(uint32 face, uint32 faceHSV, int32 shading, bool lowered)
{
	static constexpr int32 kValues[3][4] = {{246, 102, 198, 102}, {230, 86, 166, 70},
		{214, 70, 134, 38}};
	const uint32 hsv = faceHSV != 0 ? faceHSV : PackedRGBToHSV(face);
	const uint8 h = (uint8)(hsv >> 16);
	const uint8 s = (uint8)(hsv >> 8);
	const int32* v = kValues[shading - kFaceGlossLight];
	uint32 out[4];
	for (int32 i = 0; i < 4; i++) {
		uint8 r, g, b;
		// Lowering takes 16 off each value: 246 becomes 230, and the smallest, 38, becomes 22, so
		// the byte can't wrap.
		HSVToRGB(h, s, (uint8)(v[i] - (lowered ? 16 : 0)), &r, &g, &b);
		out[i] = (face & 0xFF000000) | (uint32)r << 16 | (uint32)g << 8 | b;
	}
	return {out[0], out[1], out[2], out[3]};
}

void Gradient(const PBitmap* bitmap, PRect piece, float left, float top, uint32 from, float bottom,
	uint32 to)
{
	FillLinearGradient(bitmap, piece, PPoint(left, top), PColor(from), PPoint(left, bottom),
		PColor(to));
}

// The colour the face's fill gives the top band's and the bottom band's pixels on each row
// beside the corners, worked out as the fill works it out: a repaint of part of the window may
// leave those pixels outside its clip, or under a panel, so they are never read back.
struct CornerRows {
	// Index 0 is the upper row in both arrays: for a face from 10 to 40 and n of 4, top holds rows
	// 10 to 13 and bottom rows 36 to 39.
	uint32 top[kCornerMaskRadiusLimit];
	uint32 bottom[kCornerMaskRadiusLimit];
};

// The caller keeps n within kCornerMaskRadiusLimit, the size of both arrays. The gradients run
// over the full height from T to B, as in DrawRounded.
void ComputeCornerRows(float L, float T, float B, int32 n, uint32 face, uint32 faceHSV,
	int32 shading, bool pressed, CornerRows* rows)
{
	uint32 topFrom = face, topTo = face, bottomFrom = face, bottomTo = face;
	if (IsGloss(shading)) {
		const Shades s = GlossShades(face, faceHSV, shading, pressed);
		topFrom = s.c1, topTo = s.c2, bottomFrom = s.c3, bottomTo = s.c4;
	} else if (shading != kFaceFlat) {
		OverlayColours(face, shading, &topFrom, &topTo);
		bottomFrom = topFrom, bottomTo = topTo;
	}
	for (int32 i = 0; i < n; i++) {
		if (shading == kFaceFlat) {
			rows->top[i] = rows->bottom[i] = face;
			continue;
		}
		const float x = L + (float)n;
		rows->top[i] = LinearGradientColourAt(PPoint(L, T), PColor(topFrom), PPoint(L, B),
			PColor(topTo), PPoint(x, T + (float)i));
		rows->bottom[i] = LinearGradientColourAt(PPoint(L, T), PColor(bottomFrom), PPoint(L, B),
			PColor(bottomTo), PPoint(x, B - (float)n + (float)i));
	}
}

// The four corners of a mask in the rows' colours.
void PaintCorners(const PBitmap* bitmap, const uint8* mask, int32 n, const CornerRows& rows,
	float L, float T, float R, float B)
{
	const float r = (float)n;
	PaintMask(bitmap, mask, n, n, rows.top, L, T);
	PaintMaskFlipH(bitmap, mask, n, n, rows.top, R - r, T);
	PaintMaskFlipV(bitmap, mask, n, n, rows.bottom, L, B - r);
	PaintMaskFlipHV(bitmap, mask, n, n, rows.bottom, R - r, B - r);
}

void DrawRounded(const PBitmap* bitmap, float L, float T, float R, float B, uint32 edgeStyle,
	uint32 edgeColour, uint32 radius, uint32 face, uint32 faceHSV, int32 shading, bool pressed)
{
	const float r = (float)radius;
	// Three pieces that don't overlap and leave the corner squares free. For a 40 by 20 face at 0,
	// 0 with radius 4, the middle covers rows 4 to 15 at full width, and the bands cover columns 4
	// to 35 above and below it.
	const PRect middle(L, T + r, R, B - r);
	const PRect topBand(L + r, T, R - r, T + r);
	const PRect bottomBand(L + r, B - r, R - r, B);
	if (shading == kFaceFlat) {
		FillRect(bitmap, middle, 1, face);
		FillRect(bitmap, topBand, 1, face);
		FillRect(bitmap, bottomBand, 1, face);
	} else if (IsGloss(shading)) {
		const Shades s = GlossShades(face, faceHSV, shading, pressed);
		// Each half shows only its part of a gradient spanning the whole height: with values 246
		// to 102, the upper half ends near 174.
		const float m = std::floor((T + B) / 2);
		Gradient(bitmap, PRect(L, T + r, R, m), L, T, s.c1, B, s.c2);
		Gradient(bitmap, topBand, L, T, s.c1, B, s.c2);
		Gradient(bitmap, PRect(L, m, R, B - r), L, T, s.c3, B, s.c4);
		Gradient(bitmap, bottomBand, L, T, s.c3, B, s.c4);
	} else {
		uint32 top, bottom;
		OverlayColours(face, shading, &top, &bottom);
		Gradient(bitmap, middle, L, T, top, B, bottom);
		Gradient(bitmap, topBand, L, T, top, B, bottom);
		Gradient(bitmap, bottomBand, L, T, top, B, bottom);
	}

	const uint8* fill = CornerFillMask((int32)radius);
	const int32 n = (int32)radius;
	// Stays unset when there is no fill mask, so each use below depends on fill not being null.
	CornerRows rows;
	if (fill != nullptr)
		ComputeCornerRows(L, T, B, n, face, faceHSV, shading, pressed, &rows);
	// A one pixel corner needs no mask: the face colour at reduced alpha softens it, whatever the
	// shading.
	if (radius == 1) {
		const uint32 soft = ModulateAlpha(face, 80);
		FillRect(bitmap, PRect(L, T, L + 1, T + 1), 1, soft);
		FillRect(bitmap, PRect(R - 1, T, R, T + 1), 1, soft);
		FillRect(bitmap, PRect(R - 1, B - 1, R, B), 1, soft);
		FillRect(bitmap, PRect(L, B - 1, L + 1, B), 1, soft);
	} else if (fill != nullptr)
		PaintCorners(bitmap, fill, n, rows, L, T, R, B);

	if (edgeStyle == 0)
		return;
	// The straight edges stop short of the corners by the radius, which keeps the softened pixels
	// of radius 1 visible. Any style other than 0 gives the same single line here.
	FillRect(bitmap, PRect(L + r, T, R - r, T + 1), 1, edgeColour);
	FillRect(bitmap, PRect(L + r, B - 1, R - r, B), 1, edgeColour);
	FillRect(bitmap, PRect(L, T + r, L + 1, B - r), 1, edgeColour);
	FillRect(bitmap, PRect(R - 1, T + r, R, B - r), 1, edgeColour);
	const uint8* edge = CornerEdgeMask((int32)radius);
	if (radius < 2 || edge == nullptr)
		return;
	// Without an edge colour the arcs take the face's colours beside them.
	if (edgeColour == 0 && fill != nullptr)
		PaintCorners(bitmap, edge, n, rows, L, T, R, B);
	else {
		DrawMaskedCorner(bitmap, edge, n, n, edgeColour, L, T);
		DrawMaskedCornerFlipH(bitmap, edge, n, n, edgeColour, R - r, T);
		DrawMaskedCornerFlipV(bitmap, edge, n, n, edgeColour, L, B - r);
		DrawMaskedCornerFlipHV(bitmap, edge, n, n, edgeColour, R - r, B - r);
	}
}

void DrawSquare(const PBitmap* bitmap, float L, float T, float R, float B, uint32 edgeStyle,
	uint32 edgeColour, uint32 face, uint32 faceHSV, int32 shading)
{
	// Each edge line shrinks the rectangle before the next step, so the body never lies under the
	// edge: a 20 by 20 face with style 2 keeps a 16 by 16 body.
	if (edgeStyle >= 1) {
		FillRect(bitmap, PRect(L, T, R, T + 1), 1, edgeColour);
		FillRect(bitmap, PRect(L, B - 1, R, B), 1, edgeColour);
		FillRect(bitmap, PRect(L, T + 1, L + 1, B - 1), 1, edgeColour);
		FillRect(bitmap, PRect(R - 1, T + 1, R, B - 1), 1, edgeColour);
		L += 1, T += 1, R -= 1, B -= 1;
	}
	if (edgeStyle >= 2) {
		FillRect(bitmap, PRect(L, T, R, T + 1), 1, edgeColour);
		FillRect(bitmap, PRect(L, B - 1, R, B), 1, edgeColour);
		FillRect(bitmap, PRect(L, T + 1, L + 1, B - 1), 1, edgeColour);
		FillRect(bitmap, PRect(R - 1, T + 1, R, B - 1), 1, edgeColour);
		L += 1, T += 1, R -= 1, B -= 1;
	}
	const PRect body(L, T, R, B);
	if (shading == kFaceFlat) {
		FillRect(bitmap, body, 1, face);
	} else if (IsGloss(shading)) {
		// Square faces are never lowered when pressed.
		const Shades s = GlossShades(face, faceHSV, shading, false);
		// Unlike the rounded face, each half runs through its complete gradient, because the end
		// points meet at m.
		const float m = std::floor((T + B) / 2);
		Gradient(bitmap, PRect(L, T, R, m), L, T, s.c1, m, s.c2);
		Gradient(bitmap, PRect(L, m, R, B), L, m, s.c3, B, s.c4);
	} else {
		uint32 top, bottom;
		OverlayColours(face, shading, &top, &bottom);
		Gradient(bitmap, body, L, T, top, B, bottom);
	}
}

}  // namespace

// The pressed flag changes only a rounded gloss face; for other faces the caller shows the state
// through the colours it passes.
void DrawButtonFace(const PBitmap* bitmap, PRect face, uint32 edgeStyle, uint32 edgeColour,
	uint32 radius, uint32 faceColour, uint32 faceHSV, int32 shading, bool pressed)
{
	if (bitmap == nullptr)
		return;
	if (radius > 0)
		DrawRounded(bitmap, face.left, face.top, face.right, face.bottom, edgeStyle, edgeColour,
			radius, faceColour, faceHSV, shading, pressed);
	else
		DrawSquare(bitmap, face.left, face.top, face.right, face.bottom, edgeStyle, edgeColour,
			faceColour, faceHSV, shading);
}
