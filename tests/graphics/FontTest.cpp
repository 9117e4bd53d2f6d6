// Tests of the font table: logical fonts, sharing, metrics, extents and text drawn by coverage.
#include <ft2build.h>

#include <gtest/gtest.h>

#include "PFontManager.h"
#include "PPixelSpans.h"
#include FT_FREETYPE_H

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CanvasTestSupport.h"
#include "FontTestSupport.h"

namespace {

// The tests share one font manager, so each test has to release the fonts it gets. The faces are
// pinned again before each test because a test may change the face table.
class FontTest : public testing::Test {
protected:
	void SetUp() override
	{
		PinTestFonts();
		fManager = PFontManager::Get();
	}

	int32 Width(const char* text, int32 length, PFont* font)
	{
		// Starting from -1 makes a measurement that was never written stand out from an empty
		// width of 0.
		int32 w = -1, h = -1;
		fManager->GetStringWidth(text, length, font, &w, &h);
		return w;
	}

	// Draws under the surface lock, as every caller does.
	void Draw(const char* text, PFont* font, uint32 colour, const PBitmap& target, int32 x, int32 y)
	{
		// DrawText is given the size of the block to draw, so the text is measured first with the
		// same font and length.
		int32 w = 0, h = 0;
		fManager->GetStringWidth(text, (int32)strlen(text), font, &w, &h);
		// A failed ASSERT leaves only this helper, not the calling test, and skips both the
		// drawing and the unlock.
		ASSERT_TRUE(fManager->LockSurface());
		fManager->DrawText(text, (int32)strlen(text), font, w, h, colour, &target, x, y);
		fManager->UnlockSurface();
	}

	PFontManager* fManager = nullptr;
};

}  // namespace

TEST_F(FontTest, LogicalSizesAtNinetySixDotsPerInch)
{
	PFont* standard = fManager->GetFont("system", 0, 0, 0);
	PFont* ten = fManager->GetFont("system", 0, 10, 0);
	PFont* named = fManager->GetFont("Tahoma", 0, 0.5f, 0);
	ASSERT_NE(standard, nullptr);
	ASSERT_NE(ten, nullptr);
	ASSERT_NE(named, nullptr);
	EXPECT_EQ(standard->PixelHeight(), 12);
	// 10 points at 96 dots per inch are 10 x 96 / 72 = 13.3 pixels, rounded to 13. In tenths of a
	// point, the formula below gives MulDiv(100, 96, 72) = 133 and (133 + 5) / 10 = 13; for 0.5
	// points it gives (7 + 5) / 10 = 1.
	EXPECT_EQ(ten->PixelHeight(), 13);
	// A face name below 1 point takes the computed height: (MulDiv(5, 96, 72) + 5) / 10.
	EXPECT_EQ(named->PixelHeight(), 1);
	EXPECT_EQ(fManager->IsLegacyOS(), 0);
	standard->Release();
	ten->Release();
	named->Release();
}

TEST_F(FontTest, EqualRequestsShareOneFont)
{
	PFont* a = fManager->GetFont("systemfixed", 2, 9, 0);
	PFont* b = fManager->GetFont("systemfixed", 2, 9, 0);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a, b);
	// Each GetFont call counts as one reference, even when it returns an existing font, and needs
	// its own Release. The angle is part of the match, so the request with 90 yields a different
	// font.
	EXPECT_EQ(a->References(), 2);
	EXPECT_STREQ(a->Name(), "systemfixed");
	EXPECT_EQ(a->Flags(), 2);
	EXPECT_EQ(a->Size(), 9.0f);
	PFont* other = fManager->GetFont("systemfixed", 2, 9, 90);
	EXPECT_NE(other, a);
	other->Release();
	a->Release();
	b->Release();
	PFont* c = fManager->GetFont("systemfixed", 2, 9, 0);
	// Both earlier references are gone, so the count starts again at 1 instead of carrying on from
	// 2.
	EXPECT_EQ(c->References(), 1);
	c->Release();
}

TEST_F(FontTest, NonAntialiasedFontStoresTheGreyFlag)
{
	PFont* first = fManager->GetFont("systemnonaa", 0, 0, 0);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->Flags(), kFontGreyscale);
	PFont* again = fManager->GetFont("systemnonaa", 0, 0, 0);
	// The font is stored with the grey flag although the request had none. A repeated request with
	// flags 0 therefore does not match the stored entry and creates another font, while a request
	// naming the flag finds the first one.
	EXPECT_NE(again, first);
	PFont* found = fManager->GetFont("systemnonaa", kFontGreyscale, 0, 0);
	EXPECT_EQ(found, first);
	PFont* bold = fManager->GetFont("systembold", 0, 0, 0);
	EXPECT_EQ(bold->Flags(), 0);
	first->Release();
	again->Release();
	found->Release();
	bold->Release();
}

TEST_F(FontTest, LongNamesAreCut)
{
	const char* name = "A font name that runs well beyond thirty-one characters";
	PFont* font = fManager->GetFont(name, 0, 8, 0);
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(strlen(font->Name()), 31u);
	// The full name still finds the font stored under its first 31 characters. This call takes a
	// second reference, which is why there are two releases below.
	EXPECT_EQ(fManager->GetFont(name, 0, 8, 0), font);
	font->Release();
	font->Release();
}

TEST_F(FontTest, MetricsAreCachedWithALeadingOfAtLeastTwo)
{
	PFont* font = fManager->GetFont("system", 0, 10, 0);
	int32 ascent = 0, descent = 0, leading = 0;
	font->GetHeight(&ascent, &descent, &leading);
	// DejaVu Sans at 13 pixels: its Windows ascent and descent, no line gap.
	EXPECT_EQ(ascent, 12);
	// The descent is negative. Ascent minus descent is 12 + 3 = 15, the height that the list test
	// in DirectRendererTest measures for text in this font.
	EXPECT_EQ(descent, -3);
	EXPECT_EQ(leading, 2);
	// Callers may pass null for the values they do not need.
	font->GetHeight(nullptr, nullptr, nullptr);
	font->Release();
}

TEST_F(FontTest, StringWidthMeasuresDecodedGlyphsAsDrawingDoes)
{
	PFont* font = fManager->GetFont("system", 0, 0, 0);
	// Accented letters of this face advance as far as their plain ones: one glyph each, not
	// one per byte.
	EXPECT_EQ(Width("Caf\xC3\xA9 na\xC3\xAFve", 12, font), Width("Cafe naive", 10, font));
	const char* text = "ab\xC2\xA9";
	// A length of 0 measures up to the terminator.
	EXPECT_EQ(Width(text, 4, font), Width(text, 0, font));
	EXPECT_EQ(Width(text, 2, font), Width("ab", 2, font));
	EXPECT_GT(Width(text, 4, font), Width("ab", 2, font));
	EXPECT_GT(Width("ab", 2, font), Width("a", 1, font));
	int32 h = 0;
	fManager->GetStringWidth("x", 1, font, nullptr, &h);
	EXPECT_EQ(h, 14);
	font->Release();
}

TEST_F(FontTest, ClearTypeModeCoverageIsTheGreenChannel)
{
	PFont* font = fManager->GetFont("system", 0, 10, 0);
	Canvas canvas(60, 20, 0xFF000000);
	Draw("Hg", font, 0xFFFFFFFF, canvas.bitmap, 3, 2);
	// Measuring after drawing leaves the surface as it is, so it still holds the words of the last
	// text drawn.
	int32 w = 0, h = 0;
	fManager->GetStringWidth("Hg", 2, font, &w, &h);
	const uint32* surface = fManager->SurfacePixels();
	bool sawFull = false, sawPartial = false;
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 60; x++) {
			const uint32 drawn = canvas.pixels[(size_t)y * 60 + x];
			const bool inBlock = x >= 3 && x < 3 + w && y >= 2 && y < 2 + h;
			if (!inBlock) {
				EXPECT_EQ(drawn, 0xFF000000u) << x << "," << y;
				continue;
			}
			// The text block starts at the surface's first word whatever its position on the
			// target, and rows are kSurfaceWidth words apart. Canvas pixel (5, 4) therefore
			// corresponds to surface column 2, row 2.
			const uint32 word = surface[(size_t)(y - 2) * PFontManager::kSurfaceWidth + (x - 3)];
			// Each word of the block carries the text colour in its low 24 bits, even where
			// nothing is covered. The coverage is in the top byte, and blending the word over the
			// target gives the drawn pixel.
			EXPECT_EQ(word & 0xFFFFFF, 0xFFFFFFu);
			EXPECT_EQ(drawn, BlendSourceAlpha(0xFF000000, word)) << x << "," << y;
			sawFull |= (word >> 24) == 255;
			sawPartial |= (word >> 24) > 0 && (word >> 24) < 255;
		}
	}
	// Seeing both full and partial coverage proves that the glyphs are smoothed; plain on-or-off
	// pixels would pass the comparisons above.
	EXPECT_TRUE(sawFull);
	EXPECT_TRUE(sawPartial);
	font->Release();
}

TEST_F(FontTest, TranslucentColourLimitsTheCoverage)
{
	PFont* font = fManager->GetFont("system", 0, 10, 0);
	Canvas canvas(40, 20, 0xFF000000);
	Draw("H", font, 0x80FF0000, canvas.bitmap, 0, 0);
	int32 w = 0, h = 0;
	fManager->GetStringWidth("H", 1, font, &w, &h);
	const uint32* surface = fManager->SurfacePixels();
	uint32 highest = 0;
	for (int32 y = 0; y < h; y++)
		for (int32 x = 0; x < w; x++) {
			const uint32 word = surface[(size_t)y * PFontManager::kSurfaceWidth + x];
			highest = std::max(highest, word >> 24);
			EXPECT_EQ(word & 0xFFFFFF, 0xFF0000u);
		}
	// The colour's alpha caps the coverage: a fully covered pixel gets 0x80 instead of 255, and
	// partly covered ones stay below that.
	EXPECT_EQ(highest, 0x80u);
	font->Release();
}

TEST_F(FontTest, GreyModeCoverageIsTheInvertedBlueChannel)
{
	PFont* grey = fManager->GetFont("systemnonaa", kFontGreyscale, 10, 0);
	PFont* clear = fManager->GetFont("Tahoma", 0, 10, 0);
	ASSERT_NE(grey, nullptr);
	ASSERT_NE(clear, nullptr);
	Canvas a(40, 20, 0xFF000000), b(40, 20, 0xFF000000);
	Draw("Ag", grey, 0xFF00FF00, a.bitmap, 1, 1);
	Draw("Ag", clear, 0xFF00FF00, b.bitmap, 1, 1);
	// Both modes rasterise the same face; only the way coverage is carried differs.
	EXPECT_EQ(a.pixels, b.pixels);
	// Two blank canvases would also be equal, so the comparison means something only if text was
	// really drawn.
	bool drew = false;
	for (uint32 p : a.pixels)
		drew |= p != 0xFF000000;
	EXPECT_TRUE(drew);
	grey->Release();
	clear->Release();
}

TEST_F(FontTest, BlocksOutsideTheValidBoundsTouchNothing)
{
	PFont* font = fManager->GetFont("system", 0, 10, 0);
	Canvas canvas(40, 40, 0xFF000000);
	Draw("Mark", font, 0xFFFFFFFF, canvas.bitmap, 0, 0);
	// Keeps the start of the surface as "Mark" left it. If it is unchanged after the two draws
	// below, those calls returned before rasterising their text.
	std::vector<uint32> surface(fManager->SurfacePixels(), fManager->SurfacePixels() + 64);
	const std::vector<uint32> before = canvas.pixels;
	// Narrows the drawable area without touching the pixels. Both blocks below end above row 20,
	// where the valid bounds now begin.
	canvas.bitmap.SetBounds(PRect(20, 20, 40, 40));
	Draw("Other", font, 0xFFFFFFFF, canvas.bitmap, -60, 0);
	Draw("Other", font, 0xFFFFFFFF, canvas.bitmap, 0, -30);
	EXPECT_EQ(canvas.pixels, before);
	EXPECT_EQ(std::vector<uint32>(fManager->SurfacePixels(), fManager->SurfacePixels() + 64),
		surface);
	font->Release();
}

TEST_F(FontTest, RotatedTextRunsUpwards)
{
	PFont* font = fManager->GetFont("system", 0, 10, 90);
	ASSERT_NE(font, nullptr);
	int32 w = 0, h = 0;
	// The measured size is that of the unrotated text, even though the font is turned by 90
	// degrees.
	fManager->GetStringWidth("III", 3, font, &w, &h);
	// The four spare columns and rows leave room for pixels beyond the block to be seen and
	// reported by the checks below.
	Canvas canvas(h + 4, w + 4, 0xFF000000);
	// The Draw helper is not used here because it passes the measured width and height on
	// unexchanged.
	ASSERT_TRUE(fManager->LockSurface());
	// The drawn block of a quarter turn is the measured block with its sides exchanged.
	fManager->DrawText("III", 3, font, h, w, 0xFFFFFFFF, &canvas.bitmap, 0, 0);
	fManager->UnlockSurface();
	int32 lit = 0;
	for (int32 y = 0; y < w + 4; y++)
		for (int32 x = 0; x < h + 4; x++) {
			if (canvas.pixels[(size_t)y * (h + 4) + x] != 0xFF000000) {
				lit++;
				EXPECT_LT(x, h);
				EXPECT_LT(y, w);
			}
		}
	// Without a lit pixel the checks in the loop would never run.
	EXPECT_GT(lit, 0);
	font->Release();
}

namespace {

// The hook is a plain function without a context argument, so what it receives is kept in these
// file-level strings.
std::string sFatalMessage;
std::string sFatalTitle;

void RecordFatal(const char* message, const char* title)
{
	sFatalMessage = message;
	sFatalTitle = title;
}

}  // namespace

TEST_F(FontTest, FallbacksAndTheFatalError)
{
	// Points the name at a file that cannot be loaded. The request still succeeds with another
	// face, yet the font keeps the name that was asked for.
	PNativeFont::SetFaceFile("Unloadable", "/nonexistent/face.ttf");
	PFont* fallback = fManager->GetFont("Unloadable", 0, 9, 0);
	ASSERT_NE(fallback, nullptr);
	EXPECT_STREQ(fallback->Name(), "Unloadable");
	// Has to come before the second request: equal requests share a live font, so one still held
	// here could be returned instead of a new load being tried.
	fallback->Release();

	// Disables the faces that would otherwise step in, so that the request has nothing left to
	// fall back on.
	for (const char* face : {"Arial", "Sans", "DejaVu Sans"})
		PNativeFont::SetFaceFile(face, "/nonexistent/face.ttf");
	fManager->SetFatalErrorHook(RecordFatal);
	// The hook returns normally and GetFont then gives null. The checks from here on are EXPECT,
	// not ASSERT, so that a failure still reaches the clean-up below.
	EXPECT_EQ(fManager->GetFont("Unloadable", 0, 9, 0), nullptr);
	EXPECT_EQ(sFatalTitle, "Fatal error");
	EXPECT_EQ(sFatalMessage,
		"Serious error: font 'Unloadable' not found.\nEven the system font cannot be requested.\n"
		"Program will probably crash.\nPlease contact us about this problem.");
	// The hook and the face table are shared with the tests that follow, so both are put back
	// before leaving.
	fManager->SetFatalErrorHook(nullptr);
	PNativeFont::SetFaceFile("Sans", nullptr);
	PNativeFont::SetFaceFile("DejaVu Sans", nullptr);
	PNativeFont::SetFaceFile("Unloadable", nullptr);
	PinTestFonts();
}

TEST_F(FontTest, CoverageIsTheRasterisersGreyLevel)
{
	FT_Library library = nullptr;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	FT_Face face = nullptr;
	ASSERT_EQ(FT_New_Face(library, kDejaVuSansFile, 0, &face), 0);
	// 13 pixels is the height of the 10 point system font used below, so both sides rasterise the
	// glyph at the same size.
	ASSERT_EQ(FT_Set_Pixel_Sizes(face, 13, 13), 0);
	ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL), 0);
	ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
	const FT_Bitmap& glyph = face->glyph->bitmap;

	PFont* font = fManager->GetFont("system", 0, 10, 0);
	int32 ascent = 0;
	font->GetHeight(&ascent, nullptr, nullptr);
	Canvas canvas(20, 20, 0xFF000000);
	Draw("H", font, 0xFFFFFFFF, canvas.bitmap, 0, 0);
	const uint32* surface = fManager->SurfacePixels();
	int32 compared = 0;
	for (int32 gy = 0; gy < (int32)glyph.rows; gy++) {
		for (int32 gx = 0; gx < (int32)glyph.width; gx++) {
			const int32 x = face->glyph->bitmap_left + gx;
			// FreeType gives the glyph's top as a height above the baseline, and the baseline lies
			// ascent rows below the top of the block. With an ascent of 12, a bitmap_top of 10
			// would put the first glyph row on surface row 2.
			const int32 y = ascent - face->glyph->bitmap_top + gy;
			// Rows are pitch bytes apart, which can be more than the glyph's width.
			const uint32 coverage = glyph.buffer[gy * glyph.pitch + gx];
			EXPECT_EQ(surface[(size_t)y * PFontManager::kSurfaceWidth + x] >> 24, coverage)
				<< gx << "," << gy;
			compared++;
		}
	}
	// Guards against an empty glyph, for which the loops would compare nothing and the test would
	// still pass.
	EXPECT_GT(compared, 20);
	font->Release();
	// The glyph bitmap belongs to the face, and the face to the library, so they are released in
	// this order once the comparison is done.
	FT_Done_Face(face);
	FT_Done_FreeType(library);
}

TEST_F(FontTest, TextDrawnFromSeveralThreadsWithoutTheirLockComesOutWhole)
{
	PFont* font = fManager->GetFont("system", 0, 0, 0);
	const char* texts[2] = {"Melvanta \xC3\xA9t\xC3\xA9", "IIIIIIIIIIII"};
	struct Job {
		int32 w = 0;
		int32 h = 0;
		std::vector<uint32> reference;
	} jobs[2];
	// The reference images are drawn one after the other before a thread starts, so they cannot be
	// affected by concurrent drawing.
	for (int32 t = 0; t < 2; t++) {
		fManager->GetStringWidth(texts[t], (int32)strlen(texts[t]), font, &jobs[t].w, &jobs[t].h);
		Canvas canvas(jobs[t].w, jobs[t].h, 0xFFFFFFFF);
		fManager->DrawText(texts[t], (int32)strlen(texts[t]), font, jobs[t].w, jobs[t].h,
			0xFF000000, &canvas.bitmap, 0, 0);
		jobs[t].reference = canvas.pixels;
	}
	std::atomic<int32> mismatches{0};
	// Neither thread calls LockSurface, although both draw through the one shared surface, so
	// DrawText itself has to keep the calls apart. If they mixed, glyphs of one text would appear
	// in the other's canvas. Each round has its own canvas, and the font and jobs are only read.
	auto draw = [&](int32 t) {
		for (int32 round = 0; round < 200; round++) {
			Canvas canvas(jobs[t].w, jobs[t].h, 0xFFFFFFFF);
			fManager->DrawText(texts[t], (int32)strlen(texts[t]), font, jobs[t].w, jobs[t].h,
				0xFF000000, &canvas.bitmap, 0, 0);
			if (canvas.pixels != jobs[t].reference)
				mismatches++;
		}
	};
	std::thread first(draw, 0);
	std::thread second(draw, 1);
	// Both threads must end before the result is read and the font released, since they use the
	// font and this function's locals by reference.
	first.join();
	second.join();
	EXPECT_EQ(mismatches.load(), 0);
	font->Release();
}
