// Text helpers used everywhere: ASCII case-insensitive comparisons and the always-terminating copy.
#pragma once

#include <cstddef>

#include "PTypes.h"

// Compares two NUL-terminated texts with a-z folded to A-Z and every other byte taken as a
// signed 8-bit number; -1 when a sorts first, 1 when b does, 0 when equal. A prefix sorts first.
int32 CompareNoCase(const char* a, const char* b);
// The same over at most n characters; 0 for n of 0 or less.
int32 CompareNoCaseN(const char* a, const char* b, int32 n);

// Copies src into dst of dstSize bytes, cutting it when needed; dst always ends with a NUL
// (when dstSize is at least 1). A null src copies as the empty text. Returns the number of
// characters written, without the NUL.
size_t StrCopy(char* dst, const char* src, size_t dstSize);

// Appends src to the text in dst, with the same cutting and terminating rule as StrCopy.
// Returns the length of the resulting text.
size_t StrAppend(char* dst, const char* src, size_t dstSize);

template <size_t N>
inline size_t StrCopy(char (&dst)[N], const char* src)
{
	return StrCopy(dst, src, N);
}

template <size_t N>
inline size_t StrAppend(char (&dst)[N], const char* src)
{
	return StrAppend(dst, src, N);
}
