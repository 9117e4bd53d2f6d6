// UTF-8 steps over byte texts: character boundaries, encoding, and copies into fixed buffers that
// never split a character.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// Copies src into dst of size bytes and always terminates (size at least 1); when src does not
// fit it is cut at the last whole character. A null src copies as the empty text. Returns the
// bytes written without the NUL.
size_t CopyTextUtf8(char* dst, const char* src, size_t size);
// The longest prefix of text[0, length) that holds at most limit bytes and ends on a character
// boundary.
size_t Utf8CutLength(const char* text, size_t length, size_t limit);

// The offset of the character boundary before or after offset within text[0, length); a stray
// continuation byte counts as a character of its own.
size_t Utf8PreviousBoundary(const char* text, size_t length, size_t offset);
size_t Utf8NextBoundary(const char* text, size_t length, size_t offset);
// Writes the code point into out (at least 4 bytes); returns the bytes written, 0 for a code
// point that UTF-8 cannot carry (surrogates, above U+10FFFF).
size_t EncodeUtf8(uint32 codePoint, char* out);
// True when text[0, length) is well-formed UTF-8.
bool IsValidUtf8(const char* text, size_t length);
