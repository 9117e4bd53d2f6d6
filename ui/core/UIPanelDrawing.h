// The drawing of the toolkit's panel elements into a bitmap: solid and gradient fills, raised
// edges and size grips, the four border kinds and the rounded body with its corners and outline.
// Colour codes are resolved through the theme of the window drawn into.
#pragma once

#include "framework/PColor.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

#include "UITheme.h"

class PBitmap;

// Fill kinds.
constexpr int32 kFillSolid = 0;
constexpr int32 kFillVertical = 1;    // first colour at the top edge, second at the bottom
constexpr int32 kFillHorizontal = 2;  // first colour at the left edge, second at the right

constexpr uint32 kGripLight = 0xA0FFFFFF;
constexpr uint32 kGripDark = 0xA0000000;

// A solid fill with fillMode (1 blends) or a gradient; every fill is clipped to the bitmap.
void DrawPanelFill(const PBitmap* bitmap, PRect frame, int32 kind, int32 fillMode, ColorCode first,
	ColorCode second, const UITheme* theme);
// Four blended one-pixel edges: light top and left, dark bottom and right.
void DrawRaisedEdges(const PBitmap* bitmap, PRect frame);
// 15 dots on a two-pixel pitch forming a triangle in the bottom-right corner, the nearest dot
// 3 pixels in from the corner; light where row + column is even.
void DrawSizeGripDots(const PBitmap* bitmap, PRect frame);

// Border kinds.
constexpr int32 kBorderBands = 0;
constexpr int32 kBorderRings = 1;
constexpr int32 kBorderRingLists = 2;
constexpr int32 kBorderLineStack = 3;

// The lines of a border of kind 0 to 2 with n rings. Kind 0 uses colours[0] as plain ARGB for
// all four bands; kind 1 takes colours[0..3] as left, top, right, bottom; kind 2 takes the four
// lists (each n entries) as left, top, right, bottom. Kinds 1 and 2 resolve theme codes.
void DrawBorderRings(const PBitmap* bitmap, PRect frame, int32 kind, int32 n, const PColor* colours,
	const PColor* const* lists, const UITheme* theme);
// Kind 3: n parallel one-pixel lines from the top edge (orientation 0) or the left edge (any
// other), keeping startInset and endInset free at their ends; lines[i] is line i's colour.
void DrawLineStack(const PBitmap* bitmap, PRect frame, int32 n, int32 orientation,
	const PColor* lines, float startInset, float endInset, const UITheme* theme);

// Border styles of the rounded body.
constexpr int32 kRoundedNoBorder = 0;
constexpr int32 kRoundedSolidBorder = 1;
constexpr int32 kRoundedBevelBorder = 2;

// out[0] = from and out[count - 1] = to, channels stepped by accumulation.
void MakeColorRamp(uint32* out, int32 count, uint32 from, uint32 to);
// Rounds the four corners by the radius's fill mask (any radius without a mask leaves them
// square).
void CutRoundedCorners(const PBitmap* bitmap, PRect frame, int32 radius);
// The outline of the rounded body in the given style; the border colour is used as stored.
void DrawRoundedBorder(const PBitmap* bitmap, PRect frame, int32 radius, int32 style,
	uint32 colour);
