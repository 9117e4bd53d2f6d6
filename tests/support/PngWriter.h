// Writes a 32-bit bitmap as an RGBA PNG file, for the pictures of windows and controls that tests
// write for people to look at.
#pragma once

#include "graphics/PBitmap.h"

// True when the whole file was written. The picture is the bitmap's top-left width x height
// pixels (the whole bitmap for 0).
bool WritePng(const PBitmap& bitmap, const char* path, int32 width = 0, int32 height = 0);
