// Filling the value formats that owners and parameter files give the controls: a format is used
// only when its conversions take exactly the kind of argument the control passes.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// What the conversions of a format take.
enum {
	kFormatNoConversion = 0,  // plain text (a "%%" is a percent sign)
	kFormatFloat = 1,         // every conversion is one of f, F, e, E, g, G, a, A
	kFormatNoteName = 2,      // every conversion is an s, filled with MIDI note names
	kFormatUnusable = -1      // anything else: mixed, integer, pointer or %n conversions
};

// The kind of the format's conversions and their number (out, may be null).
int32 ClassifyValueFormat(const char* format, int32* conversions);

// The format filled with up to two values: as doubles for floating conversions, as the sharp
// MIDI note names of the values' low seven bits for %s. A format with more conversions than
// values, or one that is unusable, gives its own text unfilled. Returns out.
char* FormatValues(char* out, size_t outSize, const char* format, int32 count, double first,
	double second = 0);

// "C-1" for note 0 to "G9" for note 127, with sharps; the value truncated toward zero and
// reduced to its low seven bits.
const char* SharpNoteName(double value, char* out, size_t outSize);
