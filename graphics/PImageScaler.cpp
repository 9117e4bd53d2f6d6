// Image scaling by fixed ratios, free factors or the destination size, with copy and blend kernels.
#include "PImageScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PBitmapDraw.h"
#include "PResample.h"

namespace {

// The stride counts bytes, not pixels, hence the step through uint8. The 64-bit row keeps the
// offset from overflowing on large images.
inline const uint32* RowAt(const uint32* pixels, int32 stride, int64 row)
{
	return (const uint32*)((const uint8*)pixels + row * stride);
}

inline uint32* RowAt(uint32* pixels, int32 stride, int64 row)
{
	return (uint32*)((uint8*)pixels + row * stride);
}

// Per-channel averages, alpha included.
inline uint32 Average2(uint32 a, uint32 b)
{
	// Clearing each byte's low bit first stops it from sliding into the byte below. The last term
	// restores the 1 lost when both values are odd, so the result is the average rounded down.
	return ((a & 0xFEFEFEFE) >> 1) + ((b & 0xFEFEFEFE) >> 1) + (a & b & 0x01010101);
}

// The weights must add up to 4 for the shift to be an average. With wa 1 all four pixels count
// equally; with wa 2 the first counts twice and d is dropped, so 100, 50, 50 gives 300 >> 2 = 75.
inline uint32 Combine(uint32 a, uint32 b, uint32 c, uint32 d, int32 wa)
{
	uint32 result = 0;
	for (int32 shift = 0; shift < 32; shift += 8) {
		const uint32 sum = ((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF)
			+ ((c >> shift) & 0xFF) + (wa == 2 ? 0 : ((d >> shift) & 0xFF));
		result |= (sum >> 2) << shift;
	}
	return result;
}

// Writes or blends one produced pixel.
inline void Store(uint32* out, uint32 value, bool blend)
{
	*out = blend ? KernelBlend(*out, value, value >> 24) : value;
}

inline uint32 Fade(uint32 destination, uint32 source, uint32 opacity)
{
	return KernelBlend(destination, source, opacity);
}

// One destination row of a fixed-ratio kernel from one source row.
void RatioRow(int32 ratio, bool smooth, bool blend, const uint32* in, int32 sourceWidth,
	uint32* out, int32 width)
{
	const int32 last = sourceWidth - 1;
	// Reads past the end repeat the last source pixel, so a group that is only partly there still
	// gives a value.
	auto at = [&](int64 index) { return in[index < last ? index : last]; };
	for (int32 i = 0; i < width; i++) {
		uint32 value;
		switch (ratio) {
			// Even outputs are source pixels and odd ones the average with the right neighbour.
			// The last pixel has no neighbour and is repeated: A, B becomes A, the average, B, B.
			case 200:
				if (!smooth || (i & 1) == 0)
					value = at(i >> 1);
				else
					value = (i >> 1) < last ? Average2(at(i >> 1), at((i >> 1) + 1)) : at(i >> 1);
				break;
			// Four source pixels become three: the first, the average of the middle two, and the
			// fourth. Columns after the last full group of three are sampled without averaging.
			case 75: {
				const int64 group = (int64)(i / 3) * 4;
				const int32 phase = i % 3;
				const bool leftover = i >= (width / 3) * 3;
				if (!smooth || leftover)
					value = at(group + phase);
				else if (phase == 0)
					value = at(group);
				else if (phase == 1)
					value = Average2(at(group + 1), at(group + 2));
				else
					value = at(group + 3);
				break;
			}
			// Three source pixels become two, the middle one shared by both averages. An odd last
			// column has no partner and is sampled directly.
			case 66: {
				const int64 group = (int64)(i / 2) * 3;
				const int32 phase = i & 1;
				const bool leftover = i >= (width / 2) * 2;
				if (!smooth || leftover)
					value = at(group + phase);
				else
					value = Average2(at(group + phase), at(group + phase + 1));
				break;
			}
			case 50:
				value =
					smooth ? Average2(at(2 * (int64)i), at(2 * (int64)i + 1)) : at(2 * (int64)i);
				break;
			// Three pixels become one with the first weighted double, which allows dividing by 4
			// rather than 3.
			case 33: {
				const int64 j = 3 * (int64)i;
				value = smooth ? Combine(at(j), at(j + 1), at(j + 2), 0, 2) : at(j);
				break;
			}
			default: {
				const int64 j = 4 * (int64)i;
				value = smooth ? Combine(at(j), at(j + 1), at(j + 2), at(j + 3), 1) : at(j);
				break;
			}
		}
		Store(out + i, value, blend);
	}
}

// Source row of destination row j for a ratio.
int64 RatioSourceRow(int32 ratio, int32 j)
{
	// Rows are picked, never averaged, so smoothing in the ratio kernels works along the row only.
	// At 75, destination rows 0 to 5 take source rows 0, 1, 2, 4, 5, 6, leaving out every fourth.
	switch (ratio) {
		case 200:
			return j >> 1;
		case 75:
			return (int64)(j / 3) * 4 + j % 3;
		case 66:
			return (int64)(j / 2) * 3 + (j & 1);
		case 50:
			return 2 * (int64)j;
		case 33:
			return 3 * (int64)j;
		default:
			return 4 * (int64)j;
	}
}

// RatioRow and RatioSourceRow treat any ratio they don't know as 25, so ScaleImage must reject
// others first.
bool IsKernelRatio(int32 ratio)
{
	return ratio == 200 || ratio == 75 || ratio == 66 || ratio == 50 || ratio == 33 || ratio == 25;
}

}  // namespace

// Mixes all four channels, alpha included, with weights a and 256 - a; a must not exceed 256. A
// weight of 255 is not quite a copy: 255 over 0 gives 254.
uint32 KernelBlend(uint32 d, uint32 s, uint32 a)
{
	// Two channels per 32-bit word in 16-bit lanes: each lane's sum stays below 65536.
	const uint32 na = 256 - a;
	const uint32 redBlue = ((((s & 0x00FF00FF) * a + (d & 0x00FF00FF) * na)) >> 8) & 0x00FF00FF;
	// Alpha and green are moved down before multiplying, so their products already end in the
	// right bytes and need no shift back.
	const uint32 alphaGreen =
		(((s >> 8) & 0x00FF00FF) * a + ((d >> 8) & 0x00FF00FF) * na) & 0xFF00FF00;
	return alphaGreen | redBlue;
}

void FillWords(uint32* pixels, int32 n, uint32 colour)
{
	for (int32 i = 0; i < n; i++)
		pixels[i] = colour;
}

void BlendColorSpanPacked(uint32* pixels, int32 n, uint32 colour)
{
	const uint32 a = colour >> 24;
	if (a == 0)
		return;
	// An opaque colour is stored directly because KernelBlend at 255 would still let 1/256 of the
	// old pixel through.
	if (a == 255) {
		FillWords(pixels, n, colour);
		return;
	}
	for (int32 i = 0; i < n; i++)
		pixels[i] = KernelBlend(pixels[i], colour, a);
}

void ComputeScaledSize(int32 mode, int32 sourceWidth, int32 sourceHeight, int32* width,
	int32* height, int32 alignment)
{
	int32 w = sourceWidth;
	int32 h = sourceHeight;
	// A wide mode derives the width from the height and ignores the source's own: a height of 1080
	// gives 1920. A negative mode may have these bits set as part of its sign, so only positive
	// ones are tested.
	if (mode > 0 && (mode & kScaleWide16x9) != 0)
		w = (sourceHeight * 16) / 9;
	else if (mode > 0 && (mode & kScaleWide235) != 0)
		w = (int32)((float)sourceHeight * 2.35f);
	// Only the low byte selects the ratio, which lets the wide flags be combined with it. Each
	// result truncates: at 75, a size of 10 becomes 2 + 5 = 7.
	auto scale = [mode](int32 x) {
		switch (mode & 255) {
			case 200:
				return x * 2;
			case 75:
				return (x >> 2) + (x >> 1);
			case 66:
				return (2 * x) / 3;
			case 50:
				return x >> 1;
			case 33:
				return x / 3;
			case 25:
				return x >> 2;
			default:
				return x;
		}
	};
	w = scale(w);
	h = scale(h);
	int32 clear = 0;
	if (alignment == 2)
		clear = 1;
	else if (alignment == 4)
		clear = 3;
	else if (alignment == 8)
		clear = 7;
	// Rounds down to a multiple of the alignment: 103 aligned to 4 becomes 100. Alignments other
	// than 2, 4 and 8 change nothing.
	w &= ~clear;
	h &= ~clear;
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
}

void CopyImageRows(bool blend, int32 opacity, const uint32* source, int32 sourceStride,
	int32 sourceWidth, int32 sourceHeight, uint32* destination, int32 destinationStride,
	int32 destinationWidth, int32 destinationHeight)
{
	if (opacity < 1 || source == nullptr || destination == nullptr)
		return;
	const uint32 o = (uint32)std::min(opacity, 255);
	// Held in 64 bits because the width may be multiplied by the row count below.
	int64 rows = std::min(sourceHeight, destinationHeight);
	int64 width = std::min(sourceWidth, destinationWidth);
	if (rows < 1 || width < 1)
		return;
	// Contiguous blocks of equal layout run as one span.
	if (sourceStride == destinationStride && sourceStride == 4 * sourceWidth
		&& sourceStride == 4 * destinationWidth) {
		width *= rows;
		rows = 1;
	}
	for (int64 y = 0; y < rows; y++) {
		const uint32* in = RowAt(source, sourceStride, y);
		uint32* out = RowAt(destination, destinationStride, y);
		// With full opacity and no blending the pixels are copied unchanged; memmove also allows
		// the two spans to overlap.
		if (!blend && o == 255) {
			memmove(out, in, (size_t)width * 4);
			continue;
		}
		for (int64 i = 0; i < width; i++) {
			const uint32 s = in[i];
			// Opacity scales each pixel's own alpha: 200 at opacity 128 gives 100. Full opacity
			// skips the product, which would turn 200 into 199.
			if (blend)
				out[i] = KernelBlend(out[i], s, o == 255 ? s >> 24 : ((s >> 24) * o) >> 8);
			else
				out[i] = Fade(out[i], s, o);
		}
	}
}

void ScaleImage(int32 mode, int32 quality, bool blend, const uint32* source, int32 sourceStride,
	int32 sourceWidth, int32 sourceHeight, uint32* destination, int32 destinationStride,
	int32 destinationWidth, int32 destinationHeight, float scaleX, float scaleY, int32 opacity)
{
	if (opacity < 1 || source == nullptr || destination == nullptr)
		return;
	if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
		return;
	if (mode == kScaleCopy) {
		CopyImageRows(blend, opacity, source, sourceStride, sourceWidth, sourceHeight, destination,
			destinationStride, destinationWidth, destinationHeight);
		return;
	}
	int32 targetWidth = destinationWidth;
	int32 targetHeight = destinationHeight;
	bool general = false;
	if (mode == kScaleAutomatic) {
		// Halves and quarters are recognised with the same truncation ComputeScaledSize uses, so a
		// width of 101 matches a destination of 50.
		if ((sourceWidth >> 1) == destinationWidth && (sourceHeight >> 1) == destinationHeight)
			mode = kScaleHalf;
		else if ((sourceWidth >> 2) == destinationWidth && (sourceHeight >> 2) == destinationHeight)
			mode = kScaleQuarter;
		else
			general = true;
	} else if (mode == kScaleFree) {
		general = true;
		// Equal factors that match a fixed ratio use its kernel. Thirds are matched by a narrow
		// band because 2/3 and 1/3 have no exact float value. DrawBitmapScaled relies on
		// IsRatioKernelScale naming the same factors.
		if (scaleX == scaleY) {
			general = false;
			if (scaleX == 2.0f)
				mode = kScaleDouble;
			else if (scaleX == 1.0f)
				mode = kScaleCopy;
			else if (scaleX >= 0.666f && scaleX <= 0.667f)
				mode = kScaleTwoThirds;
			else if (scaleX == 0.5f)
				mode = kScaleHalf;
			else if (scaleX >= 0.333f && scaleX <= 0.334f)
				mode = kScaleThird;
			else if (scaleX == 0.25f)
				mode = kScaleQuarter;
			else
				general = true;
		}
		if (general) {
			// The negated test also turns away factors that are not numbers. The cap of 1e9 below
			// keeps the conversion to int32 in range.
			if (!(scaleX > 0) || !(scaleY > 0))
				return;
			targetWidth = (int32)std::min((double)sourceWidth * scaleX, 1e9);
			targetHeight = (int32)std::min((double)sourceHeight * scaleY, 1e9);
		}
	}
	const bool freeFactors = general && mode == kScaleFree;
	if (!general)
		ComputeScaledSize(mode, sourceWidth, sourceHeight, &targetWidth, &targetHeight, 1);
	const int32 width = std::min(targetWidth, destinationWidth);
	const int32 height = std::min(targetHeight, destinationHeight);
	// A tiny factor can truncate the target to 0, so this must come before the divisions by
	// targetWidth and targetHeight.
	if (width < 1 || height < 1)
		return;
	// Source pixels per destination pixel in 16.16: 300 onto 200 gives 98304, or 1.5. The
	// uncropped target size is used, so a smaller destination shows part of the image rather than
	// a squeezed one.
	const int64 stepX = ((int64)sourceWidth << 16) / targetWidth;
	const int64 stepY = ((int64)sourceHeight << 16) / targetHeight;
	const bool wide = mode > 0 && (mode & (kScaleWide16x9 | kScaleWide235)) != 0;
	// The kernels apply one ratio to both axes and take no opacity, so wide modes and translucent
	// drawing go through here. Opacity below 255 forces quality 1, because of the paths below only
	// the bilinear one receives it.
	if (general || wide || quality == 10 || opacity < 255) {
		if (opacity < 255)
			quality = 1;
		// Takes the nearest source pixel at or before each position. The accumulator carries whole
		// rows into row and keeps the fraction: a step of 1.5 reads rows 0, 1, 3, 4.
		if (quality == 0) {
			int64 accumulator = 0;
			int64 row = 0;
			for (int32 j = 0; j < height; j++) {
				const uint32* in =
					RowAt(source, sourceStride, std::min<int64>(row, sourceHeight - 1));
				uint32* out = RowAt(destination, destinationStride, j);
				int64 x = 0;
				for (int32 i = 0; i < width; i++, x += stepX)
					Store(out + i, in[std::min<int64>(x >> 16, sourceWidth - 1)], blend);
				accumulator += stepY;
				row += accumulator >> 16;
				accumulator &= 0xFFFF;
			}
			return;
		}
		if (quality != 1 && destinationWidth < sourceWidth) {
			ScaleAreaAverage(source, sourceStride, sourceWidth, sourceHeight, destination,
				destinationStride, destinationWidth, destinationHeight);
			return;
		}
		// Free factors are passed on as given, since the target size was truncated from them and
		// would give slightly different ones.
		const float factorX = freeFactors ? scaleX : (float)targetWidth / (float)sourceWidth;
		const float factorY = freeFactors ? scaleY : (float)targetHeight / (float)sourceHeight;
		// The low byte carries the opacity, and the replace flag is added when not blending.
		const uint32 flags = (uint32)std::min(opacity, 255) | (blend ? 0 : kScaleReplace);
		ScaleBilinear(source, sourceStride, sourceWidth, sourceHeight, flags, destination,
			destinationStride, destinationWidth, destinationHeight, factorX, factorY);
		return;
	}
	// Reached when free factors of exactly 1 were turned into a plain copy above.
	if (mode == kScaleCopy) {
		CopyImageRows(blend, opacity, source, sourceStride, sourceWidth, sourceHeight, destination,
			destinationStride, destinationWidth, destinationHeight);
		return;
	}
	const int32 ratio = mode & 255;
	if (!IsKernelRatio(ratio))
		return;
	const bool smooth = quality >= 1;
	for (int32 j = 0; j < height; j++) {
		// Rounding in the ratio can point past the last source row, which is then repeated.
		const int64 row = std::min<int64>(RatioSourceRow(ratio, j), sourceHeight - 1);
		// The extra row of an odd height at two thirds always samples.
		const bool rowSmooth = smooth && !(ratio == 66 && (height & 1) != 0 && j == height - 1);
		RatioRow(ratio, rowSmooth, blend, RowAt(source, sourceStride, row), sourceWidth,
			RowAt(destination, destinationStride, j), width);
	}
}

PRect CopyBitmap(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	PBitmapOverlap overlap;
	const PRect drawn = ClipBitmapOverlap(destination, source, rect, &overlap);
	// Without a source pointer there are no common pixels to copy.
	if (overlap.fSource == nullptr)
		return drawn;
	// The strides come from the full bitmap widths while only the overlap is copied, so each row
	// skips what lies outside it.
	CopyImageRows(mode == 1, 255, overlap.fSource, source.Width() * 4, overlap.fWidth,
		overlap.fHeight, overlap.fTarget, destination.Width() * 4, overlap.fWidth, overlap.fHeight);
	return drawn;
}

// Whether free factors make the scaler take one of its ratio kernels rather than bilinear
// interpolation (the choices ScaleImage makes for kScaleFree).
static bool IsRatioKernelScale(float scaleX, float scaleY)
{
	if (scaleX != scaleY)
		return false;
	return scaleX == 2.0f || scaleX == 1.0f || (scaleX >= 0.666f && scaleX <= 0.667f)
		|| scaleX == 0.5f || (scaleX >= 0.333f && scaleX <= 0.334f) || scaleX == 0.25f;
}

PRect DrawBitmapScaled(const PBitmap& destination, const PBitmap& source, PRect rect, int32 mode)
{
	uint32* in;
	const PRect sourceArea = source.ClipRectToPixels(source.Bounds(), &in, nullptr);
	PRect target = rect;
	// Rounds outwards to whole pixels, so a rect from 10.2 to 19.5 covers 10 to 20 and the factors
	// are worked out from that size.
	target.left = std::floor(target.left);
	target.top = std::floor(target.top);
	target.right = std::ceil(target.right);
	target.bottom = std::ceil(target.bottom);
	const int32 targetWidth = target.IntegerWidth();
	const int32 targetHeight = target.IntegerHeight();
	// The limit of 16384 a side also bounds the scratch block allocated for the ratio kernels.
	if (!sourceArea.IsValid() || targetWidth < 1 || targetHeight < 1 || targetWidth > 16384
		|| targetHeight > 16384)
		return PRect();
	const PRect drawn = destination.ClipRectToPixels(target, nullptr, nullptr);
	if (!drawn.IsValid())
		return drawn;
	const int32 sourceWidth = sourceArea.IntegerWidth();
	const int32 sourceHeight = sourceArea.IntegerHeight();
	if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
		DrawBitmap(destination, source, target, mode == 1 ? 1 : 0);
		return drawn;
	}
	const float factorX = (float)targetWidth / sourceWidth;
	const float factorY = (float)targetHeight / sourceHeight;
	if (!IsRatioKernelScale(factorX, factorY)) {
		// Only the part the clip shows is scaled, into a block of its size, then drawn 1:1: a
		// huge rectangle over a small bitmap costs what the bitmap shows.
		const int32 windowX = (int32)(drawn.left - target.left);
		const int32 windowY = (int32)(drawn.top - target.top);
		const int32 windowWidth = drawn.IntegerWidth();
		const int32 windowHeight = drawn.IntegerHeight();
		std::vector<uint32> window((size_t)windowWidth * windowHeight);
		// The window starts without a picture, so pixels are replaced here. Any blending with the
		// destination waits for DrawBitmap, which keeps alpha from being applied twice.
		ScaleBilinearWindow(in, source.Width() * 4, sourceWidth, sourceHeight, 255 | kScaleReplace,
			window.data(), windowWidth * 4, windowX, windowY, windowWidth, windowHeight, factorX,
			factorY);
		const PBitmap block(drawn, 4, window.data());
		DrawBitmap(destination, block, drawn, mode == 1 ? 1 : 0);
		return drawn;
	}
	// Scaled whole into a scratch block, then drawn 1:1 so that the clip applies exactly.
	uint32* scratch = new uint32[(size_t)targetWidth * targetHeight]();
	// Not blended here for the same reason; DrawBitmap applies the mode once the block is
	// complete.
	ScaleImage(kScaleFree, 1, false, in, source.Width() * 4, sourceWidth, sourceHeight, scratch,
		targetWidth * 4, targetWidth, targetHeight, (float)targetWidth / sourceWidth,
		(float)targetHeight / sourceHeight, 255);
	const PBitmap block(target, 4, scratch);
	DrawBitmap(destination, block, target, mode == 1 ? 1 : 0);
	delete[] scratch;
	return drawn;
}

// Steps are in bytes and independent of the element size. With elements of 4, a source step of 16
// and a destination step of 4, the first word of each 16-byte record is gathered into a packed
// array. A count of 0 or less copies nothing.
void CopyStrided(const void* source, int32 sourceStep, void* destination, int32 destinationStep,
	int32 count, int32 elementSize)
{
	if (source == nullptr || destination == nullptr || elementSize < 1)
		return;
	const uint8* in = (const uint8*)source;
	uint8* out = (uint8*)destination;
	for (int32 i = 0; i < count; i++) {
		// An element must not overlap its own destination, as memcpy does not allow it.
		memcpy(out, in, (size_t)elementSize);
		in += sourceStep;
		out += destinationStep;
	}
}
