// Bilinear and area-average resampling in 16.16 and 24.8 fixed point, every channel alike.
#include "PResample.h"

#include <algorithm>
#include <cmath>

namespace {

inline const uint32* RowAt(const uint32* pixels, int32 stride, int32 row)
{
	return (const uint32*)((const uint8*)pixels + (int64)row * stride);
}

inline uint32* RowAt(uint32* pixels, int32 stride, int32 row)
{
	return (uint32*)((uint8*)pixels + (int64)row * stride);
}

// p + floor((q - p) x weight / 32768) per channel, weight a 15-bit fraction.
inline uint32 Lerp(uint32 p, uint32 q, int32 weight)
{
	uint32 result = 0;
	for (int32 shift = 0; shift < 32; shift += 8) {
		const int32 a = (int32)((p >> shift) & 0xFF);
		const int32 b = (int32)((q >> shift) & 0xFF);
		const int32 c = a + (((b - a) * weight) >> 15);
		result |= (uint32)c << shift;
	}
	return result;
}

// (q x a + d x (256 - a)) >> 8 per channel, alpha included.
inline uint32 Mix(uint32 q, uint32 d, uint32 a)
{
	uint32 result = 0;
	for (int32 shift = 0; shift < 32; shift += 8) {
		const uint32 c = (((q >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (256 - a)) >> 8;
		result |= c << shift;
	}
	return result;
}

}  // namespace

void ScaleBilinear(const uint32* source, int32 sourceStride, int32 sourceWidth, int32 sourceHeight,
	uint32 flags, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight, float factorX, float factorY)
{
	ScaleBilinearWindow(source, sourceStride, sourceWidth, sourceHeight, flags, destination,
		destinationStride, 0, 0, destinationWidth, destinationHeight, factorX, factorY);
}

void ScaleBilinearWindow(const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32 flags, uint32* destination, int32 destinationStride, int32 windowX,
	int32 windowY, int32 destinationWidth, int32 destinationHeight, float factorX, float factorY)
{
	const uint32 opacity = flags & 0xFF;
	if (opacity == 0 || source == nullptr || destination == nullptr)
		return;
	if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1
		|| windowX < 0 || windowY < 0)
		return;
	if (!(factorX > 0) || !(factorY > 0))
		return;
	const double rawStepX = 65536.0 / factorX;
	const double rawStepY = 65536.0 / factorY;
	const int64 stepX = (int64)std::min(rawStepX, 2147483647.0);
	const int64 stepY = (int64)std::min(rawStepY, 2147483647.0);
	const bool replace = (flags & kScaleReplace) != 0;
	// The window's first sample lies where the whole image's walk would have brought it.
	int64 y = stepY * windowY;
	for (int32 j = 0; j < destinationHeight; j++, y += stepY) {
		const int32 upper = (int32)std::min<int64>(y >> 16, sourceHeight - 1);
		const int32 lower = std::min(upper + 1, sourceHeight - 1);
		const int32 fy = (int32)(y & 0xFFFF);
		const uint32* upperRow = RowAt(source, sourceStride, upper);
		const uint32* lowerRow = RowAt(source, sourceStride, lower);
		uint32* out = RowAt(destination, destinationStride, j);
		int64 x = stepX * windowX;
		for (int32 i = 0; i < destinationWidth; i++, x += stepX) {
			const int32 left = (int32)std::min<int64>(x >> 16, sourceWidth - 1);
			const int32 right = std::min(left + 1, sourceWidth - 1);
			const int32 w = (int32)(x & 0xFFFF) >> 1;
			uint32 q = Lerp(upperRow[left], upperRow[right], w);
			if (fy != 0)
				q = Lerp(q, Lerp(lowerRow[left], lowerRow[right], w), fy >> 1);
			if (replace)
				out[i] = opacity == 255 ? q : Mix(q, out[i], opacity);
			else {
				const uint32 a = opacity == 255 ? q >> 24 : ((q >> 24) * opacity) >> 8;
				out[i] = Mix(q, out[i], a);
			}
		}
	}
}

namespace {

struct Piece {
	int32 index;
	int32 coverage;
	int32 kind;  // 0 first, 1 whole, 2 partial last
};

// Weight of one piece: the covered area halved, less 1, except for whole pixels.
int32 PieceWeight(const Piece& row, const Piece& column)
{
	if (row.kind == 1 && column.kind == 1)
		return 32768;
	if (row.kind == 1)
		return 128 * column.coverage - 1;
	if (column.kind == 1)
		return 128 * row.coverage - 1;
	// The last row meeting the first column halves the row's coverage; the other corner pieces
	// halve the column's.
	if (row.kind == 2 && column.kind == 0)
		return (row.coverage >> 1) * column.coverage - 1;
	return (column.coverage >> 1) * row.coverage - 1;
}

// Splits one footprint of `extent` 1/256 units starting at index with `first` coverage into
// pieces; returns how many and where the next footprint starts.
int32 SplitFootprint(int32 index, int32 first, int32 extent, int32 limit, Piece* pieces,
	int32 maxPieces, int32* nextIndex, int32* nextFirst)
{
	int32 count = 0;
	// A footprint smaller than what is left of the first pixel stays inside it.
	if (extent <= first) {
		pieces[count++] = {std::min(index, limit), extent, 0};
		if (extent == first) {
			*nextIndex = index + 1;
			*nextFirst = 256;
		} else {
			*nextIndex = index;
			*nextFirst = first - extent;
		}
		return count;
	}
	pieces[count++] = {std::min(index, limit), first, 0};
	int32 rest = extent - first;
	int32 at = index + 1;
	while (rest > 255 && count < maxPieces - 1) {
		pieces[count++] = {std::min(at, limit), 256, 1};
		rest -= 256;
		at++;
	}
	if (rest > 0) {
		pieces[count++] = {std::min(at, limit), rest, 2};
		*nextIndex = at;
		*nextFirst = 256 - rest;
	} else {
		*nextIndex = at;
		*nextFirst = 256;
	}
	return count;
}

}  // namespace

void ScaleAreaAverage(const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight)
{
	if (source == nullptr || destination == nullptr)
		return;
	if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
		return;
	if (sourceWidth > 0xFFFFFF || sourceHeight > 0xFFFFFF)
		return;
	int32 xs = (sourceWidth << 8) / destinationWidth;
	const int32 ys = (sourceHeight << 8) / destinationHeight;
	if (xs < 1 || ys < 1)
		return;
	const int32 area = ((xs >> 4) * (ys >> 4)) >> 8;
	int64 n;
	int32 band;
	if (area < 257) {
		n = ((int64)(1 << 30) / ((int64)ys * xs)) * 16;
		band = ys;
	} else {
		// Sums of larger footprints would overflow 32 bits: only the first 256 x 256 pixels count.
		n = 1024;
		xs = std::min(xs, 65536);
		band = std::min((1 << 24) / xs, 65536);
	}
	int32 shift = 0;
	while (n > 32767) {
		n >>= 1;
		shift++;
	}
	// The largest footprint is 256 pieces plus the two partial edges each way.
	constexpr int32 kMaxPieces = 260;
	Piece rows[kMaxPieces];
	Piece columns[kMaxPieces];
	int32 sourceRow = 0;
	int32 rowFraction = 0;
	for (int32 j = 0; j < destinationHeight; j++) {
		int32 unusedIndex, unusedFirst;
		const int32 rowCount = SplitFootprint(sourceRow, 256 - rowFraction, band, sourceHeight - 1,
			rows, kMaxPieces, &unusedIndex, &unusedFirst);
		uint32* out = RowAt(destination, destinationStride, j);
		int32 column = 0;
		int32 columnFirst = 256;
		for (int32 i = 0; i < destinationWidth; i++) {
			const int32 columnCount = SplitFootprint(column, columnFirst, xs, sourceWidth - 1,
				columns, kMaxPieces, &column, &columnFirst);
			int64 sums[4] = {0, 0, 0, 0};
			for (int32 r = 0; r < rowCount; r++) {
				const uint32* in = RowAt(source, sourceStride, rows[r].index);
				for (int32 c = 0; c < columnCount; c++) {
					const int64 weight = PieceWeight(rows[r], columns[c]);
					const uint32 p = in[columns[c].index];
					for (int32 k = 0; k < 4; k++)
						sums[k] += weight * ((p >> (k * 8)) & 0xFF);
				}
			}
			uint32 result = 0;
			for (int32 k = 0; k < 4; k++) {
				int64 value = ((((sums[k] << shift) >> 1) >> 16) * n) >> 16;
				value = std::clamp<int64>(value, 0, 255);
				result |= (uint32)value << (k * 8);
			}
			out[i] = result;
		}
		const int32 advance = ys + rowFraction;
		sourceRow += advance >> 8;
		rowFraction = advance & 255;
	}
}
