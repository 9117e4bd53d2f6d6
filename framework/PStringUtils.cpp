// ASCII case-insensitive comparisons and the always-terminating copy helpers.
#include "PStringUtils.h"

#include <cstring>

namespace {

// a-z fold to A-Z; every other byte counts as a signed 8-bit number, so bytes above 127 sort
// before the ASCII letters.
inline int32 FoldChar(char c)
{
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 'A';
	return (int32)(int8)c;
}

}  // namespace

int32 CompareNoCase(const char* a, const char* b)
{
	return CompareNoCaseN(a, b, INT32_MAX);
}

int32 CompareNoCaseN(const char* a, const char* b, int32 n)
{
	if (n <= 0 || a == b)
		return 0;
	// A null text sorts like the empty one.
	if (a == nullptr)
		a = "";
	if (b == nullptr)
		b = "";
	for (int32 i = 0; i < n; i++) {
		int32 ca = FoldChar(a[i]);
		int32 cb = FoldChar(b[i]);
		if (ca != cb) {
			// The NUL of a shorter text is 0, which sorts before letters but not before the
			// negative bytes; a prefix still sorts first.
			if (ca == 0)
				return -1;
			if (cb == 0)
				return 1;
			return ca < cb ? -1 : 1;
		}
		if (ca == 0)
			return 0;
	}
	return 0;
}

size_t StrCopy(char* dst, const char* src, size_t dstSize)
{
	if (dst == nullptr || dstSize == 0)
		return 0;
	size_t length = 0;
	if (src != nullptr) {
		while (length + 1 < dstSize && src[length] != '\0')
			length++;
		// memmove, since callers sometimes shift a text within its own array.
		memmove(dst, src, length);
	}
	dst[length] = '\0';
	return length;
}

size_t StrAppend(char* dst, const char* src, size_t dstSize)
{
	if (dst == nullptr || dstSize == 0)
		return 0;
	size_t start = strnlen(dst, dstSize);
	if (start >= dstSize) {
		// No terminator inside the array: terminate it where it ends.
		dst[dstSize - 1] = '\0';
		return dstSize - 1;
	}
	return start + StrCopy(dst + start, src, dstSize - start);
}
