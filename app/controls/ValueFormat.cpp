// Checked filling of value formats.
#include "ValueFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"

namespace {

const char* const kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#",
	"B"};

// The conversion character of the conversion that begins after the '%' at p, and where the scan
// stopped; 0 for a format that ends inside it.
char ConversionAt(const char* p, const char** end)
{
	while (*p != '\0' && strchr("-+ #0", *p) != nullptr)
		p++;
	while (*p >= '0' && *p <= '9')
		p++;
	if (*p == '.') {
		p++;
		while (*p >= '0' && *p <= '9')
			p++;
	}
	// "%lf" takes a double as "%f" does.
	if (*p == 'l' && p[1] != '\0' && strchr("fFeEgGaA", p[1]) != nullptr)
		p++;
	*end = p;
	return *p;
}

}  // namespace

int32 ClassifyValueFormat(const char* format, int32* conversions)
{
	int32 count = 0;
	int32 kind = kFormatNoConversion;
	for (const char* p = format != nullptr ? format : ""; *p != '\0'; p++) {
		if (*p != '%')
			continue;
		if (p[1] == '%') {
			p++;
			continue;
		}
		const char* end = nullptr;
		const char c = ConversionAt(p + 1, &end);
		int32 thisKind = kFormatUnusable;
		if (c != '\0' && strchr("fFeEgGaA", c) != nullptr)
			thisKind = kFormatFloat;
		else if (c == 's')
			thisKind = kFormatNoteName;
		if (thisKind == kFormatUnusable || (kind != kFormatNoConversion && kind != thisKind)) {
			kind = kFormatUnusable;
			break;
		}
		kind = thisKind;
		count++;
		p = end;
	}
	if (conversions != nullptr)
		*conversions = kind == kFormatUnusable ? 0 : count;
	return kind;
}

const char* SharpNoteName(double value, char* out, size_t outSize)
{
	// Truncated toward zero, then the low seven bits, so that -1 names note 127.
	const int32 note = (int32)(int64)std::trunc(std::isfinite(value) ? value : 0) & 0x7F;
	snprintf(out, outSize, "%s%d", kSharpNames[note % 12], (int)(note / 12 - 1));
	return out;
}

char* FormatValues(char* out, size_t outSize, const char* format, int32 count, double first,
	double second)
{
	if (out == nullptr || outSize == 0)
		return out;
	if (format == nullptr)
		format = "";
	int32 conversions = 0;
	const int32 kind = ClassifyValueFormat(format, &conversions);
	if (kind == kFormatUnusable || conversions > count) {
		StrCopy(out, format, outSize);
		return out;
	}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
	if (kind == kFormatNoteName) {
		char a[8], b[8];
		snprintf(out, outSize, format, SharpNoteName(first, a, sizeof(a)),
			SharpNoteName(second, b, sizeof(b)));
	} else
		snprintf(out, outSize, format, first, second);
#pragma GCC diagnostic pop
	return out;
}
