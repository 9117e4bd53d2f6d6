// UTF-8 steps over byte texts.
#include "UIUtf8.h"

#include <cstring>

namespace {

bool IsContinuation(char c)
{
	return ((uint8)c & 0xC0) == 0x80;
}

// Length a lead byte announces; 1 for bytes that cannot lead.
size_t SequenceLength(uint8 lead)
{
	if (lead < 0x80)
		return 1;
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

}  // namespace

size_t Utf8CutLength(const char* text, size_t length, size_t limit)
{
	if (text == nullptr)
		return 0;
	if (length <= limit)
		return length;
	size_t cut = limit;
	// Step back over the continuation bytes of the character the limit falls into; a lead byte
	// whose sequence would not fit goes too.
	while (cut > 0 && IsContinuation(text[cut]))
		cut--;
	return cut;
}

size_t CopyTextUtf8(char* dst, const char* src, size_t size)
{
	if (dst == nullptr || size == 0)
		return 0;
	size_t length = 0;
	if (src != nullptr) {
		const size_t full = strnlen(src, size);
		length = Utf8CutLength(src, full, size - 1);
		memmove(dst, src, length);
	}
	dst[length] = '\0';
	return length;
}

size_t Utf8PreviousBoundary(const char* text, size_t length, size_t offset)
{
	if (text == nullptr || offset == 0)
		return 0;
	if (offset > length)
		return length;
	size_t at = offset - 1;
	size_t stepped = 0;
	while (at > 0 && IsContinuation(text[at]) && stepped < 3) {
		at--;
		stepped++;
	}
	// Only a lead byte whose sequence reaches the offset makes one character with the bytes
	// stepped over; otherwise the last byte stands alone.
	if (at + SequenceLength((uint8)text[at]) != offset)
		return offset - 1;
	return at;
}

size_t Utf8NextBoundary(const char* text, size_t length, size_t offset)
{
	if (text == nullptr || offset >= length)
		return length;
	const size_t want = SequenceLength((uint8)text[offset]);
	size_t at = offset + 1;
	while (at < length && at < offset + want && IsContinuation(text[at]))
		at++;
	return at;
}

size_t EncodeUtf8(uint32 codePoint, char* out)
{
	if (codePoint < 0x80) {
		out[0] = (char)codePoint;
		return 1;
	}
	if (codePoint < 0x800) {
		out[0] = (char)(0xC0 | (codePoint >> 6));
		out[1] = (char)(0x80 | (codePoint & 0x3F));
		return 2;
	}
	if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
		return 0;
	if (codePoint < 0x10000) {
		out[0] = (char)(0xE0 | (codePoint >> 12));
		out[1] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
		out[2] = (char)(0x80 | (codePoint & 0x3F));
		return 3;
	}
	if (codePoint <= 0x10FFFF) {
		out[0] = (char)(0xF0 | (codePoint >> 18));
		out[1] = (char)(0x80 | ((codePoint >> 12) & 0x3F));
		out[2] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
		out[3] = (char)(0x80 | (codePoint & 0x3F));
		return 4;
	}
	return 0;
}

bool IsValidUtf8(const char* text, size_t length)
{
	if (text == nullptr)
		return length == 0;
	size_t at = 0;
	while (at < length) {
		const uint8 lead = (uint8)text[at];
		const size_t want = SequenceLength(lead);
		if (want == 1) {
			if (lead >= 0x80)
				return false;
			at++;
			continue;
		}
		if (at + want > length)
			return false;
		for (size_t i = 1; i < want; i++) {
			if (!IsContinuation(text[at + i]))
				return false;
		}
		const uint8 second = (uint8)text[at + 1];
		// Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
		if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)
			|| (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
			return false;
		at += want;
	}
	return true;
}
