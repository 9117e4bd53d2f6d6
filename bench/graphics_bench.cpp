// Speed of the drawing primitives: rectangle fills, 1:1 and scaled blits, bitmap blends,
// image scaling, blur and text drawing, in pixels per second.
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "PBitmapDraw.h"
#include "PBlitter.h"
#include "PBoxBlur.h"
#include "PFontManager.h"
#include "PGradient.h"
#include "PImageScaler.h"
#include "PNativeFont.h"
#include "PText2.h"

namespace {

// A full surface is 1024 * 768 = 786,432 pixels, or 3 MiB at four bytes a pixel.
constexpr int32 kWidth = 1024;
constexpr int32 kHeight = 768;

// Pixel memory together with a bitmap built over it, so a benchmark can pass either the raw
// pointer or the bitmap. The vector must keep its size after construction, because resizing could
// move the memory away from under the bitmap.
struct Surface {
	Surface(int32 w, int32 h, uint32 fill) :
		pixels((size_t)w * h, fill),
		bitmap(PRect(0, 0, (float)w, (float)h), 4, pixels.data())
	{
	}

	// Must stay declared before bitmap: members are initialised in order of declaration, and
	// bitmap's initialiser takes pixels.data().
	std::vector<uint32> pixels;
	PBitmap bitmap;
};

// Turns the pixels of one round into totals for the whole run, as the library expects. Callers
// pass the pixels written to the destination, not those read from a source.
void Pixels(benchmark::State& state, int64 perIteration)
{
	state.SetItemsProcessed(state.iterations() * perIteration);
	state.SetBytesProcessed(state.iterations() * perIteration * 4);
}

void BM_FillRectOpaque(benchmark::State& state)
{
	Surface s(kWidth, kHeight, 0);
	for (auto _ : state) {
		FillRect(s.bitmap, PRect(0, 0, kWidth, kHeight), 0, 0xFF336699);
		// Makes the compiler treat the pixels as read by someone, so the writes can't be dropped
		// as unused. The other drawing loops need it for the same reason.
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_FillRectOpaque);

void BM_FillRectBlended(benchmark::State& state)
{
	// The surface is not reset between rounds, so from the second round on the half-transparent
	// colour is blended over the result of the round before.
	Surface s(kWidth, kHeight, 0xFF000000);
	for (auto _ : state) {
		FillRect(s.bitmap, PRect(0, 0, kWidth, kHeight), 1, 0x80336699);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_FillRectBlended);

void BM_BlitCopy(benchmark::State& state)
{
	Surface from(kWidth, kHeight, 0xFF102030), to(kWidth, kHeight, 0);
	for (auto _ : state) {
		// Row strides are in bytes, sizes in pixels: 1024 pixels make a stride of 4,096.
		Blit(false, from.pixels.data(), kWidth * 4, kWidth, kHeight, to.pixels.data(), kWidth * 4,
			kWidth, kHeight, 255);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_BlitCopy);

void BM_BlitBlend(benchmark::State& state)
{
	Surface from(kWidth, kHeight, 0x80102030), to(kWidth, kHeight, 0xFF000000);
	// Takes 255 and 128 from the Arg calls below, on top of the source's own alpha of 0x80.
	const int32 opacity = (int32)state.range(0);
	for (auto _ : state) {
		Blit(true, from.pixels.data(), kWidth * 4, kWidth, kHeight, to.pixels.data(), kWidth * 4,
			kWidth, kHeight, opacity);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_BlitBlend)->Arg(255)->Arg(128);

void BM_BlitScaled(benchmark::State& state)
{
	Surface from(kWidth / 2, kHeight / 2, 0x80102030), to(kWidth, kHeight, 0xFF000000);
	for (auto _ : state) {
		// The source is 512 pixels wide, so its stride is 512 * 4 = 2,048 bytes, written as kWidth
		// * 2. Each source pixel covers 2 x 2 destination pixels, and the latter are counted.
		Blit(false, from.pixels.data(), kWidth * 2, kWidth / 2, kHeight / 2, to.pixels.data(),
			kWidth * 4, kWidth, kHeight, 255);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_BlitScaled);

void BM_DrawBitmapSourceAlpha(benchmark::State& state)
{
	Surface from(kWidth, kHeight, 0x80102030), to(kWidth, kHeight, 0xFF000000);
	for (auto _ : state) {
		DrawBitmap(to.bitmap, from.bitmap, PRect(0, 0, kWidth, kHeight), 1);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_DrawBitmapSourceAlpha);

void BM_DrawBitmapTiled(benchmark::State& state)
{
	// The tile fits 32 times across and 24 times down, so no tile is cut at an edge.
	Surface tile(32, 32, 0xFF808080), to(kWidth, kHeight, 0);
	for (auto _ : state) {
		DrawBitmapTiled(to.bitmap, tile.bitmap, PRect(0, 0, kWidth, kHeight), 0);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_DrawBitmapTiled);

void BM_GreyOutRect(benchmark::State& state)
{
	Surface s(kWidth, kHeight, 0xFF336699);
	for (auto _ : state) {
		GreyOutRect(s.bitmap, PRect(0, 0, kWidth, kHeight), 128);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_GreyOutRect);

void BM_LinearGradient(benchmark::State& state)
{
	Surface s(kWidth, kHeight, 0);
	for (auto _ : state) {
		// Both points have x = 0, so the colour runs straight down from black to white.
		FillLinearGradient(s.bitmap, PRect(0, 0, kWidth, kHeight), PPoint(0, 0),
			PColor(0xFF000000u), PPoint(0, kHeight), PColor(0xFFFFFFFFu));
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)kWidth * kHeight);
}
BENCHMARK(BM_LinearGradient);

void BM_ScaleImage(benchmark::State& state)
{
	const int32 mode = (int32)state.range(0);
	const int32 quality = (int32)state.range(1);
	Surface from(kWidth, kHeight, 0xFF102030), to(kWidth, kHeight, 0);
	// The target is 512 x 384. The two 0.5f ratios in the call repeat this halving and must change
	// with it. The rate counts the 196,608 pixels written, a quarter of those in the source.
	const int32 w = kWidth / 2, h = kHeight / 2;
	for (auto _ : state) {
		ScaleImage(mode, quality, false, from.pixels.data(), kWidth * 4, kWidth, kHeight,
			to.pixels.data(), kWidth * 4, w, h, 0.5f, 0.5f, 255);
		benchmark::ClobberMemory();
	}
	Pixels(state, (int64)w * h);
}
// Half by the ratio kernels (sample, smooth), then the area average and bilinear paths.
BENCHMARK(BM_ScaleImage)->Args({50, 0})->Args({50, 1})->Args({-1, 10})->Args({-2, 1});

void BM_BlurRect(benchmark::State& state)
{
	Surface s(512, 512, 0x80102030);
	for (auto _ : state) {
		// Blurs in place, so each round works on the output of the one before.
		BlurRect(s.bitmap, PRect(0, 0, 512, 512), 4);
		benchmark::ClobberMemory();
	}
	Pixels(state, 512 * 512);
}
BENCHMARK(BM_BlurRect);

PFont* BenchFont()
{
	// The face file has to be set before the first GetFont. The static fetches the font once, and
	// both text benchmarks then share it.
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	static PFont* sFont = PFontManager::Get()->GetFont("system", 0, 0, 0);
	return sFont;
}

void BM_TextDraw(benchmark::State& state)
{
	Surface s(800, 100, 0xFFFFFFFF);
	PText2 text("The quick brown fox jumps over the lazy dog 0123456789", BenchFont(), 0xFF000000);
	int32 w = 0, h = 0;
	// Measured ahead of the loop for the block_pixels counter. Items here are whole draws, not
	// pixels.
	text.GetPreferredSize(&w, &h);
	for (auto _ : state) {
		text.Draw(&s.bitmap, PPoint(4, 4));
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["block_pixels"] = (double)w * h;
}
BENCHMARK(BM_TextDraw);

void BM_TextMeasure(benchmark::State& state)
{
	// Fetched outside the loop, so the font lookup is not timed.
	PFont* font = BenchFont();
	for (auto _ : state) {
		// A new text object in every round, so no size kept from an earlier round can answer.
		// Construction is thus part of the time. The line break makes it measure two lines.
		PText2 text("Verse1\nChorus", font, 0xFF000000);
		int32 w = 0, h = 0;
		text.GetPreferredSize(&w, &h);
		benchmark::DoNotOptimize(w + h);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextMeasure);

}  // namespace

int main(int argc, char** argv)
{
	// The BENCHMARK lines register themselves before main starts, so nothing is left to set up
	// here.
	return bench::RunBenchmarks(argc, argv);
}
