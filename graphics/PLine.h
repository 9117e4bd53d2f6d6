// One-pixel lines between float points: clipping in floating point, stepping in 22.10 fixed point.
#pragma once

#include "PBitmap.h"

// Cuts the segment to clip (edges included); false when no part of it is visible.
bool ClipLine(PRect clip, PPoint& first, PPoint& second);
// Mode 0 writes the colour, mode 1 blends it (also when opaque), any other mode draws nothing.
// Both end pixels are drawn; nothing is drawn outside the bitmap's frame and valid bounds.
void DrawLine(const PBitmap& destination, PRect clip, PPoint start, PPoint end, int32 mode,
	uint32 colour);
