// A level line: the wide anti-aliased line of DrawWideAntialiasedLine between two points on one
// whole-pixel row, drawn as its two end pixels and one rectangle instead of pixel by pixel.
#pragma once

#include "graphics/PBitmap.h"

// Whether the line from (x1, y) to (x2, y) is one DrawLevelLine draws: y a whole number and
// every coordinate finite.
bool IsLevelLine(float x1, float y1, float x2, float y2);

// Leaves the pixels DrawWideAntialiasedLine(bitmap, x1, y, x2, y, colour, width) leaves, for a
// line IsLevelLine accepts.
void DrawLevelLine(const PBitmap* bitmap, float x1, float x2, float y, uint32 colour, int32 width);
