// Shortening a text with "..." so that it fits a width in a text object's font.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class PText2;

// Writes into destination (size bytes, always terminated when size > 0) the source shortened
// by whole UTF-8 characters so that it is narrower than maxWidth, with "..." in place of the
// cut: after the kept start, or before the kept end with keepEnd. A source that fits is
// copied. A destination too small for the result keeps fewer characters. Returns 1.
int32 TruncateToWidth(PText2* text, const char* source, char* destination, size_t size,
	int32 maxWidth, bool keepEnd);
