// Tests of the image scaler's mode choice, fixed-ratio kernels, row copier and the two resamplers.
#include <vector>

#include <gtest/gtest.h>

#include "PImageScaler.h"
#include "PResample.h"

namespace {

// A block of grey pixels whose four channels all hold the given levels.
std::vector<uint32> Levels(std::initializer_list<int> levels)
{
	std::vector<uint32> pixels;
	for (int v : levels)
		pixels.push_back((uint32)v * 0x01010101u);
	return pixels;
}

// The row repeated four times, so that every ratio keeps at least one destination row.
std::vector<uint32> FourRows(std::initializer_list<int> levels)
{
	std::vector<uint32> row = Levels(levels);
	std::vector<uint32> pixels;
	for (int i = 0; i < 4; i++)
		pixels.insert(pixels.end(), row.begin(), row.end());
	return pixels;
}

// The multiplication copies v into all four bytes, so 200 becomes 0xC8C8C8C8. Alpha follows the
// level too: Grey(0) is fully transparent, which matters wherever a copy looks at alpha. v must
// stay within 0 to 255, or the bytes carry into each other.
uint32 Grey(int v)
{
	return (uint32)v * 0x01010101u;
}

// Pixels whose value is their index: source pixel (x, y) of a w-wide block is y x w + x.
std::vector<uint32> Indexed(int32 w, int32 h)
{
	// Alpha is forced to 255, so the index has to fit in the low 24 bits. A wrong pixel in a
	// failed test then names the source position it came from.
	std::vector<uint32> pixels((size_t)w * h);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = 0xFF000000u | (uint32)i;
	return pixels;
}

}  // namespace

TEST(ScaledSizeTest, RatiosAlignmentAndWideModes)
{
	int32 w = 0, h = 0;
	// 101 x 0.75 = 75.75 and 10 x 0.75 = 7.5 are both cut, not rounded. With an alignment of 4 the
	// results drop further to multiples of 4: 75 to 72 and 7 to 4.
	ComputeScaledSize(75, 101, 10, &w, &h, 1);
	EXPECT_EQ(w, 75);
	EXPECT_EQ(h, 7);
	ComputeScaledSize(75, 101, 10, &w, &h, 4);
	EXPECT_EQ(w, 72);
	EXPECT_EQ(h, 4);
	// The alignment of 3 passed below does not touch these ratios, as 202, 50 and 25 show. Mode 66
	// means two thirds and not 66 percent: 101 x 2 / 3 = 67.33 gives 67, where 0.66 would give 66.
	const struct {
		int32 mode, w, h;
	} cases[] = {{200, 202, 20}, {66, 67, 6}, {50, 50, 5}, {33, 33, 3}, {25, 25, 2},
		{100, 101, 10}};
	for (const auto& c : cases) {
		ComputeScaledSize(c.mode, 101, 10, &w, &h, 3);
		EXPECT_EQ(w, c.w) << c.mode;
		EXPECT_EQ(h, c.h) << c.mode;
	}
	// The wide modes derive the width from the height and ignore the source width, here 0: 90 x 16
	// / 9 = 160, then half of it. The low part of the mode still holds the percentage.
	ComputeScaledSize(kScaleWide16x9 | 50, 0, 90, &w, &h, 1);
	EXPECT_EQ(w, 80);
	EXPECT_EQ(h, 45);
	// The single-precision 2.35 lies just below 2.35.
	ComputeScaledSize(kScaleWide235 | 100, 0, 100, &w, nullptr, 1);
	EXPECT_EQ(w, 234);
}

TEST(KernelBlendTest, OpaqueDoesNotReproduceTheSource)
{
	// The blend divides by 256 with a shift, so weight 255 gives (255 x 255) >> 8 = 254. Code that
	// needs an exact copy must therefore not go through the blend.
	EXPECT_EQ(KernelBlend(0xFF000000, 0xFFFFFFFF, 255), 0xFFFEFEFEu);
	uint32 d = 0xFF000000;
	const uint32 s = 0xFFFFFFFF;
	// Even without alpha blending, an opacity below 255 mixes with the target: (255 x 128) >> 8 =
	// 127.
	CopyImageRows(false, 128, &s, 4, 1, 1, &d, 4, 1, 1);
	EXPECT_EQ(d, 0xFF7F7F7Fu);
	uint32 e = 0x12345678;
	BlendColorSpanPacked(&e, 1, 0x00FFFFFF);
	EXPECT_EQ(e, 0x12345678u);
	BlendColorSpanPacked(&e, 1, 0x80FF0000);
	EXPECT_EQ(e, KernelBlend(0x12345678, 0x80FF0000, 128));
}

TEST(CopyImageRowsTest, CopiesTheCommonSizeOnly)
{
	const std::vector<uint32> source = Indexed(3, 3);
	std::vector<uint32> target(4 * 2, 0);
	// The strides are in bytes: 12 for three pixels, 16 for four. The common size is 3 x 2, so
	// column 3 of the target keeps its zeros and the second row starts at target[4].
	CopyImageRows(false, 255, source.data(), 12, 3, 3, target.data(), 16, 4, 2);
	EXPECT_EQ(target[0], 0xFF000000u);
	EXPECT_EQ(target[2], 0xFF000002u);
	EXPECT_EQ(target[3], 0u);
	EXPECT_EQ(target[4], 0xFF000003u);
	CopyImageRows(false, 0, source.data(), 12, 3, 3, target.data(), 16, 4, 2);
	EXPECT_EQ(target[3], 0u);
	// Blending with opacity: a = (alpha x opacity) >> 8.
	uint32 d = 0xFF000000;
	const uint32 s = 0xFFFFFFFF;
	CopyImageRows(true, 128, &s, 4, 1, 1, &d, 4, 1, 1);
	// The combined weight is (255 x 128) >> 8 = 127, one less than the 128 used when the source
	// alpha is ignored.
	EXPECT_EQ(d, KernelBlend(0xFF000000, 0xFFFFFFFF, 127));
}

TEST(CopyBitmapTest, ReplacesTransparentPixelsToo)
{
	uint32 source[4] = {0x00000000, 0xFF111111, 0x80FFFFFF, 0xFF222222};
	uint32 target[4] = {0xFF999999, 0xFF999999, 0xFF000000, 0xFF999999};
	const PBitmap from(PRect(0, 0, 2, 2), 4, source);
	const PBitmap to(PRect(0, 0, 2, 2), 4, target);
	// Mode 0 stores each source word as it is, alpha included, so a transparent pixel erases what
	// was there. Mode 1 below uses the source alpha as weight and leaves the target under alpha 0
	// alone.
	CopyBitmap(to, from, PRect(0, 0, 2, 2), 0);
	EXPECT_EQ(target[0], 0u);
	EXPECT_EQ(target[1], 0xFF111111u);
	uint32 again[4] = {0xFF999999, 0xFF999999, 0xFF000000, 0xFF999999};
	const PBitmap to2(PRect(0, 0, 2, 2), 4, again);
	CopyBitmap(to2, from, PRect(0, 0, 2, 2), 1);
	EXPECT_EQ(again[0], 0xFF999999u);
	EXPECT_EQ(again[2], KernelBlend(0xFF000000, 0x80FFFFFF, 0x80));
}

TEST(ScaleImageTest, AutomaticHalfWithAreaAverageAtQuality10)
{
	// 100 x 60 of level 200 into 50 x 30: ratio 50, but quality 10 takes the general path
	// and the area average, whose less-1 weights lose a level.
	std::vector<uint32> source(100 * 60, Grey(200));
	std::vector<uint32> ratio(50 * 30, 0), general(50 * 30, 0);
	ScaleImage(kScaleAutomatic, 1, false, source.data(), 400, 100, 60, ratio.data(), 200, 50, 30, 1,
		1, 255);
	ScaleImage(kScaleAutomatic, 10, false, source.data(), 400, 100, 60, general.data(), 200, 50, 30,
		1, 1, 255);
	EXPECT_EQ(ratio[0], Grey(200));
	EXPECT_EQ(general[0], Grey(199));
}

TEST(ScaleImageTest, AutomaticEnlargingIsBilinear)
{
	const std::vector<uint32> source = Levels({0, 100});
	std::vector<uint32> target(4, 0);
	ScaleImage(kScaleAutomatic, 1, false, source.data(), 8, 2, 1, target.data(), 16, 4, 1, 1, 1,
		255);
	// The source step is half a pixel, so the samples fall at 0, 0.5, 1 and 1.5. The last one has
	// no right neighbour and repeats the edge pixel instead of reading past the row.
	EXPECT_EQ(target[0], Grey(0));
	EXPECT_EQ(target[1], Grey(50));
	EXPECT_EQ(target[2], Grey(100));
	EXPECT_EQ(target[3], Grey(100));
}

TEST(ScaleImageTest, FreeFactorOneCopiesExactly)
{
	const std::vector<uint32> source = Indexed(3, 2);
	// Neither quality may resample at factor 1. The fill value 7 equals no source pixel, so an
	// unwritten pixel would show.
	for (int32 quality : {0, 1}) {
		std::vector<uint32> target(6, 7);
		ScaleImage(kScaleFree, quality, false, source.data(), 12, 3, 2, target.data(), 12, 3, 2,
			1.0f, 1.0f, 255);
		EXPECT_EQ(target, source);
	}
}

TEST(ScaleImageTest, HalfSamplesAndSmooths)
{
	const std::vector<uint32> source = Indexed(4, 4);
	std::vector<uint32> target(4, 0);
	ScaleImage(50, 0, false, source.data(), 16, 4, 4, target.data(), 8, 2, 2, 1, 1, 255);
	// Sampling keeps the top left pixel of each 2 x 2 block: indices 0 and 2, then 8 and 10 from
	// source row 2.
	EXPECT_EQ(target[0], 0xFF000000u);
	EXPECT_EQ(target[1], 0xFF000002u);
	EXPECT_EQ(target[2], 0xFF000008u);
	EXPECT_EQ(target[3], 0xFF00000Au);
	const std::vector<uint32> row = FourRows({10, 21, 100, 200});
	std::vector<uint32> half(2, 0);
	ScaleImage(50, 1, false, row.data(), 16, 4, 4, half.data(), 8, 2, 1, 1, 1, 255);
	// Smoothing averages the pair and cuts the half: (10 + 21) >> 1 = 15. The four equal rows keep
	// any vertical averaging out of the result.
	EXPECT_EQ(half[0], Grey(15));
	EXPECT_EQ(half[1], Grey(150));
}

TEST(ScaleImageTest, ThreeQuartersPicksThreeOfFour)
{
	const std::vector<uint32> source = Indexed(12, 4);
	std::vector<uint32> target(8, 0);
	ScaleImage(75, 0, false, source.data(), 48, 12, 4, target.data(), 32, 8, 1, 1, 1, 255);
	// The fourth pixel of every group is dropped, hence no 3 and no 7. The width of 8 ends inside
	// the third group.
	const uint32 expected[8] = {0, 1, 2, 4, 5, 6, 8, 9};
	for (int32 i = 0; i < 8; i++)
		EXPECT_EQ(target[i], 0xFF000000u | expected[i]) << i;
	// Smoothing: s0, (s1 + s2) >> 1, s3; the leftover pixels of w mod 3 come unaveraged.
	const std::vector<uint32> row = FourRows({10, 20, 31, 40, 50, 60, 70, 80});
	std::vector<uint32> smooth(5, 0);
	ScaleImage(75, 1, false, row.data(), 32, 8, 4, smooth.data(), 20, 5, 1, 1, 1, 255);
	// The first group gives 10, (20 + 31) >> 1 = 25 and 40. The width 5 leaves two pixels over,
	// which are plain samples: 60 and not (60 + 70) >> 1 = 65.
	const int levels[5] = {10, 25, 40, 50, 60};
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ(smooth[i], Grey(levels[i])) << i;
}

TEST(ScaleImageTest, OtherRatioKernels)
{
	const std::vector<uint32> row = Levels({0, 100});
	std::vector<uint32> doubled(4 * 2, 0);
	ScaleImage(200, 1, false, row.data(), 8, 2, 1, doubled.data(), 16, 4, 2, 1, 1, 255);
	// The value between the two pixels is their average, and the last pixel is doubled because
	// nothing follows it. The single source row fills both target rows.
	const int levels[4] = {0, 50, 100, 100};
	for (int32 i = 0; i < 4; i++) {
		EXPECT_EQ(doubled[i], Grey(levels[i])) << i;
		EXPECT_EQ(doubled[4 + i], Grey(levels[i])) << i;
	}
	const std::vector<uint32> six = FourRows({10, 20, 30, 40, 50, 60});
	// Two destination rows: an odd count would draw its last row with the sampling kernel.
	std::vector<uint32> out(4 * 2, 0);
	ScaleImage(66, 1, false, six.data(), 24, 6, 4, out.data(), 16, 4, 2, 1, 1, 255);
	// Two thirds turns three pixels into two by averaging neighbours, the middle one being used
	// twice: (10 + 20) >> 1 and (20 + 30) >> 1.
	EXPECT_EQ(out[0], Grey(15));
	EXPECT_EQ(out[1], Grey(25));
	EXPECT_EQ(out[2], Grey(45));
	EXPECT_EQ(out[3], Grey(55));
	ScaleImage(33, 1, false, six.data(), 24, 6, 4, out.data(), 16, 2, 1, 1, 1, 255);
	// One third weights the first pixel double so that the sum can be divided by a shift: 70 >> 2
	// = 17, where the plain mean would be 20.
	EXPECT_EQ(out[0], Grey((2 * 10 + 20 + 30) >> 2));
	EXPECT_EQ(out[1], Grey((2 * 40 + 50 + 60) >> 2));
	const std::vector<uint32> eight = FourRows({1, 2, 3, 4, 10, 20, 30, 41});
	ScaleImage(25, 1, false, eight.data(), 32, 8, 4, out.data(), 16, 2, 1, 1, 1, 255);
	// A quarter averages four pixels and cuts the rest: 10 >> 2 = 2 and 101 >> 2 = 25.
	EXPECT_EQ(out[0], Grey(2));
	EXPECT_EQ(out[1], Grey(25));
}

TEST(ScaleImageTest, TwoThirdsOddHeightSamplesItsLastRow)
{
	// Three source rows of (10, 20, 30) become rows 0 and 1 smoothed, then row 3 sampled.
	std::vector<uint32> source;
	for (int y = 0; y < 6; y++)
		for (int v : {10, 20, 30})
			source.push_back(Grey(v + y));
	std::vector<uint32> target(2 * 3, 0);
	ScaleImage(66, 1, false, source.data(), 12, 3, 6, target.data(), 8, 2, 3, 1, 1, 255);
	EXPECT_EQ(target[0], Grey(15));
	EXPECT_EQ(target[2], Grey(16));
	// Adding y to the levels marks the source row. 13 and 23 are the first two pixels of row 3
	// untouched; smoothing would have given 18 and 28.
	EXPECT_EQ(target[4], Grey(13));
	EXPECT_EQ(target[5], Grey(23));
}

TEST(ScaleImageTest, BlendingKernelsAndOpacity)
{
	const std::vector<uint32> source(4 * 2, 0x80FFFFFF);
	std::vector<uint32> target(2, 0xFF000000);
	ScaleImage(50, 0, true, source.data(), 16, 4, 2, target.data(), 8, 2, 1, 1, 1, 255);
	// The weight is the source alpha 0x80 = 128, as the opacity is full.
	EXPECT_EQ(target[0], KernelBlend(0xFF000000, 0x80FFFFFF, 128));
	std::vector<uint32> faint(2, 0xFF000000);
	// Opacity 0 has to leave the target alone even when alpha blending is off.
	ScaleImage(50, 0, false, source.data(), 16, 4, 1, faint.data(), 8, 2, 1, 1, 1, 0);
	EXPECT_EQ(faint[0], 0xFF000000u);
}

TEST(ScaleImageTest, NothingOutsideTheDestinationBlock)
{
	const std::vector<uint32> source = Indexed(9, 9);
	// The ratio kernels derive their output from the source, so the destination size has to limit
	// them: at 200 the 9 x 9 source would fill 18 x 18 pixels, far over the guard columns 3 and 4
	// and the guard row 2.
	for (int32 mode : {200, 75, 66, 50, 33, 25, -1, -2}) {
		// Destination 3 x 2 inside a 5-wide buffer with a guard row.
		std::vector<uint32> buffer(5 * 3, 0xDEADBEEF);
		ScaleImage(mode, 1, false, source.data(), 36, 9, 9, buffer.data(), 20, 3, 2, 1.7f, 0.3f,
			255);
		for (int32 y = 0; y < 3; y++)
			for (int32 x = 0; x < 5; x++)
				if (y == 2 || x >= 3) {
					EXPECT_EQ(buffer[(size_t)y * 5 + x], 0xDEADBEEFu)
						<< mode << " " << x << "," << y;
				}
	}
}

TEST(ScaleImageTest, QualityZeroGeneralPathSamplesNearest)
{
	const std::vector<uint32> source = Indexed(3, 1);
	std::vector<uint32> target(7, 0);
	ScaleImage(kScaleFree, 0, false, source.data(), 12, 3, 1, target.data(), 28, 7, 1, 2.5f, 1.0f,
		255);
	// Target width trunc(3 x 2.5) = 7, step x = (3 << 16) / 7.
	const uint32 expected[7] = {0, 0, 0, 1, 1, 2, 2};
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(target[i], 0xFF000000u | expected[i]) << i;
}

TEST(BilinearTest, InterpolatesInFixedPoint)
{
	const std::vector<uint32> row = Levels({0, 100});
	std::vector<uint32> target(4, 0);
	ScaleBilinear(row.data(), 8, 2, 1, 255 | kScaleReplace, target.data(), 16, 4, 1, 2.0f, 2.0f);
	EXPECT_EQ(target[1], Grey(50));
	EXPECT_EQ(target[3], Grey(100));

	// 2 x 2 to 3 x 3 at 1.5: the middle pixel averages all four at (2/3, 2/3).
	const std::vector<uint32> square = Levels({0, 90, 90, 180});
	std::vector<uint32> big(9, 0);
	ScaleBilinear(square.data(), 8, 2, 2, 255 | kScaleReplace, big.data(), 12, 3, 3, 1.5f, 1.5f);
	EXPECT_EQ(big[0], Grey(0));
	// step 43690: w = 21845, h0 = floor(90 x 21845 / 32768) = 59, h1 = 90 + 59 = 149,
	// pixel = 59 + floor(90 x 21845 / 32768) = 118.
	EXPECT_EQ(big[4], Grey(118));

	// At factor 1 the neighbours get weight 0, so the source comes back bit for bit and without
	// the loss of the blend formula.
	std::vector<uint32> same(4, 0);
	ScaleBilinear(square.data(), 8, 2, 2, 255 | kScaleReplace, same.data(), 8, 2, 2, 1.0f, 1.0f);
	EXPECT_EQ(same, square);
}

TEST(BilinearTest, OpacityAndBlendFlags)
{
	const uint32 s = 0x80FFFFFF;
	uint32 d = 0xFF000000;
	// The low part of this argument is the opacity, and kScaleReplace is a flag combined with it.
	// Opacity 0 draws nothing.
	ScaleBilinear(&s, 4, 1, 1, 0, &d, 4, 1, 1, 1, 1);
	EXPECT_EQ(d, 0xFF000000u);
	ScaleBilinear(&s, 4, 1, 1, 255, &d, 4, 1, 1, 1, 1);
	// Full opacity uses the alpha unchanged: (0x80 x 255) >> 8 would be 127 and give a darker
	// pixel.
	EXPECT_EQ(d, KernelBlend(0xFF000000, s, 0x80));
	d = 0xFF000000;
	ScaleBilinear(&s, 4, 1, 1, 128, &d, 4, 1, 1, 1, 1);
	// Alpha and opacity multiply here: (0x80 x 128) >> 8 = 0x40. With kScaleReplace below, the
	// alpha is left out and the weight is the opacity alone.
	EXPECT_EQ(d, KernelBlend(0xFF000000, s, 0x40));
	d = 0xFF000000;
	ScaleBilinear(&s, 4, 1, 1, 128 | kScaleReplace, &d, 4, 1, 1, 1, 1);
	EXPECT_EQ(d, KernelBlend(0xFF000000, s, 128));
}

TEST(AreaAverageTest, UniformImagesLoseAFraction)
{
	std::vector<uint32> white(8 * 8, Grey(255));
	std::vector<uint32> small(16, 0);
	ScaleAreaAverage(white.data(), 32, 8, 8, small.data(), 16, 4, 4);
	for (uint32 p : small)
		EXPECT_EQ(p, Grey(254));
	// Ten pixels into three gives a footprint of 3.33, so border pixels count in part. The weights
	// still sum to slightly less than 1, and 128 becomes 127.
	std::vector<uint32> mid(10 * 10, Grey(128));
	std::vector<uint32> three(9, 0);
	ScaleAreaAverage(mid.data(), 40, 10, 10, three.data(), 12, 3, 3);
	for (uint32 p : three)
		EXPECT_EQ(p, Grey(127));
}

TEST(AreaAverageTest, PartialColumns)
{
	const std::vector<uint32> row = Levels({0, 100, 200, 40});
	std::vector<uint32> two(2, 0);
	ScaleAreaAverage(row.data(), 16, 4, 1, two.data(), 8, 2, 1);
	// The exact means are 50 and 120; the fractions lost by the weights bring each down one level.
	EXPECT_EQ(two[0], Grey(49));
	EXPECT_EQ(two[1], Grey(119));
}

TEST(AreaAverageTest, LargeFootprintUsesTheFirst256Pixels)
{
	std::vector<uint32> row(300, Grey(0));
	for (int i = 256; i < 300; i++)
		row[i] = Grey(255);
	uint32 one = 0x12345678;
	// All 300 pixels fall into one target pixel, but those from index 256 on are left out, so the
	// bright tail does not show.
	ScaleAreaAverage(row.data(), 1200, 300, 1, &one, 4, 1, 1);
	EXPECT_EQ(one, 0u);
	for (int i = 0; i < 256; i++)
		row[i] = Grey(100);
	ScaleAreaAverage(row.data(), 1200, 300, 1, &one, 4, 1, 1);
	// The weights are scaled to the 256 pixels used. Dividing by 300 would give about 85, and
	// counting the tail about 122.
	EXPECT_LE(one & 0xFF, 100u);
	EXPECT_GE(one & 0xFF, 98u);
}

TEST(AreaAverageTest, TallerDestinationStaysInsideTheSource)
{
	const std::vector<uint32> source = Levels({50, 150});
	std::vector<uint32> target(1 * 4, 0);
	// Four target rows share one source row, so each has to read row 0 again; stepping down would
	// leave the vector. The mean is 100, less the usual loss.
	ScaleAreaAverage(source.data(), 8, 2, 1, target.data(), 4, 1, 4);
	for (uint32 p : target) {
		EXPECT_LE(p & 0xFF, 100u);
		EXPECT_GE(p & 0xFF, 90u);
	}
}

TEST(DrawBitmapScaledTest, StretchesIntoTheRectWithinTheBounds)
{
	const std::vector<uint32> source = Levels({0, 100});
	const PBitmap from(PRect(0, 0, 2, 1), 4, (void*)source.data());
	std::vector<uint32> pixels(6 * 2, 0xFF000000);
	PBitmap to(PRect(0, 0, 6, 2), 4, pixels.data());
	// The bounds are one column narrower than the buffer, which makes column 5 a guard.
	to.SetBounds(PRect(0, 0, 5, 2));
	const PRect drawn = DrawBitmapScaled(to, from, PRect(1, 0, 5, 2), 0);
	EXPECT_EQ(drawn, PRect(1, 0, 5, 2));
	// Level 0 has alpha 0 and is skipped by the copy; the bilinear steps give 50 and 100.
	EXPECT_EQ(pixels[1], 0xFF000000u);
	// The target is four pixels wide from x = 1, so columns 1 to 4 take levels 0, 50, 100 and 100.
	EXPECT_EQ(pixels[2], Grey(50));
	EXPECT_EQ(pixels[3], Grey(100));
	EXPECT_EQ(pixels[6 + 4], Grey(100));
	EXPECT_EQ(pixels[5], 0xFF000000u);
	// A target rectangle wholly outside the bitmap draws nothing and returns an invalid rectangle.
	EXPECT_FALSE(DrawBitmapScaled(&to, &from, PRect(10, 10, 12, 12), 1).IsValid());
}

TEST(CopyStridedTest, StepsEachSideByItsOwnStep)
{
	const uint32 image[6] = {1, 2, 3, 4, 5, 6};
	uint32 column[2] = {};
	// Steps are in bytes: 12 bytes skip three words, so the copy walks down column 1 of a 3 x 2
	// image and packs it tightly.
	CopyStrided(image + 1, 12, column, 4, 2, 4);
	EXPECT_EQ(column[0], 2u);
	EXPECT_EQ(column[1], 5u);
	const uint8 bytes[4] = {9, 8, 7, 6};
	uint8 out[8] = {};
	CopyStrided(bytes, 1, out, 2, 4, 1);
	EXPECT_EQ(out[6], 6);
	uint32 words[3] = {};
	FillWords(words, 3, 0xABCDEF01);
	EXPECT_EQ(words[2], 0xABCDEF01u);
}

TEST(DrawBitmapScaledTest, OnlyWhatTheClipShowsIsScaled)
{
	std::vector<uint32> source(7 * 5);
	// The multiplier varies all three colour channels from pixel to pixel. The largest product, 34
	// x 0x0703F1, still fits in 24 bits and leaves alpha at 255.
	for (size_t i = 0; i < source.size(); i++)
		source[i] = 0xFF000000u | (uint32)(i * 0x0703F1u);
	const PBitmap from(PRect(0, 0, 7, 5), 4, (void*)source.data());

	// The whole stretch, and a small destination that sees a window of it.
	std::vector<uint32> whole(500 * 500, 0);
	const PBitmap wholeTarget(PRect(0, 0, 500, 500), 4, whole.data());
	DrawBitmapScaled(wholeTarget, from, PRect(0, 0, 500, 500), 0);
	std::vector<uint32> window(40 * 30, 0);
	const PBitmap windowTarget(PRect(0, 0, 40, 30), 4, window.data());
	// The rectangle is again 500 x 500, shifted by (-200, -150), so window pixel (0, 0) must equal
	// whole pixel (200, 150). Clipping may only move the starting position; a step recomputed from
	// the visible part would give other pixels.
	EXPECT_EQ(DrawBitmapScaled(windowTarget, from, PRect(-200, -150, 300, 350), 0),
		PRect(0, 0, 40, 30));
	for (int32 y = 0; y < 30; y++) {
		for (int32 x = 0; x < 40; x++)
			ASSERT_EQ(window[(size_t)y * 40 + x], whole[(size_t)(y + 150) * 500 + x + 200])
				<< x << "," << y;
	}

	// A huge rectangle over a small bitmap costs what the bitmap shows, not the rectangle.
	std::vector<uint32> small(100 * 100, 0);
	const PBitmap smallTarget(PRect(0, 0, 100, 100), 4, small.data());
	// Scaled in full, this would be 256 million pixels, or about 1 GB at four bytes each, for
	// 10000 visible ones.
	EXPECT_EQ(DrawBitmapScaled(smallTarget, from, PRect(0, 0, 16000, 16000), 0),
		PRect(0, 0, 100, 100));
	EXPECT_EQ(small[0], source[0]);
	// The buffer began as zeros, so an alpha of 255 in the last pixel shows that the clipped area
	// was filled to its far corner.
	EXPECT_EQ(small[99 * 100 + 99] >> 24, 0xFFu);
}
