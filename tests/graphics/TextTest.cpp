// Tests of text objects: splitting at line breaks, layout from the font's metrics, drawing by lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "PFontManager.h"
#include "PText2.h"

namespace {

class TextTest : public testing::Test {
protected:
	void SetUp() override
	{
		PinTestFonts();
		// "system" at 10 points: DejaVu Sans at 13 pixels, ascent 12, descent 3, leading 2.
		fFont = PFontManager::Get()->GetFont("system", 0, 10, 0);
		ASSERT_NE(fFont, nullptr);
	}

	void TearDown() override { fFont->Release(); }

	int32 Width(const char* text)
	{
		PText2 t(text, fFont, 0);
		int32 w = 0;
		t.GetPreferredSize(&w, nullptr);
		return w;
	}

	// Draws white on opaque black and returns the whole 80 x 80 buffer, so comparing two results
	// also catches stray pixels. The bitmap is only a view of the local vector.
	std::vector<uint32> Render(const char* text, PPoint where, PFont* font = nullptr)
	{
		std::vector<uint32> pixels(80 * 80, 0xFF000000);
		const PBitmap bitmap(PRect(0, 0, 80, 80), 4, pixels.data());
		PText2 t(text, font != nullptr ? font : fFont, 0xFFFFFFFF);
		t.Draw(&bitmap, where, 1);
		return pixels;
	}

	PFont* fFont = nullptr;
};

}  // namespace

TEST_F(TextTest, LineBreaksAndBlankLines)
{
	// A run of break characters after text ends just one line, so "a\r\n\r\nb" has no blank line
	// in between. A break at the start does make an empty first line, and one at the end adds
	// none.
	const struct {
		const char* text;
		int32 lines;
	} cases[] = {
		{"a\nb", 2},
		{"a\r\n\r\nb", 2},
		{"a\n", 1},
		{"", 1},
		{"\nabc", 2},
		{"a\n\rb\r\nc", 3},
	};
	for (const auto& c : cases) {
		PText2 t(c.text, fFont, 0);
		EXPECT_EQ(t.CountLines(), c.lines) << c.text;
	}
	int32 w = -1, h = -1;
	PText2 empty(nullptr, fFont, 0);
	empty.GetPreferredSize(&w, &h);
	EXPECT_EQ(w, 0);
	EXPECT_EQ(h, 15);
	EXPECT_STREQ(empty.Text(), "");
}

TEST_F(TextTest, SizeFromPitchWithoutTheLastLeading)
{
	PText2 three("ab\ncdef\ng", fFont, 0);
	int32 w = 0, h = 0;
	three.GetPreferredSize(&w, &h);
	EXPECT_EQ(h, 3 * 17 - 2);
	EXPECT_EQ(w, Width("cdef"));
	PText2 both("a\nb", fFont, 0);
	both.GetPreferredSize(&w, &h);
	EXPECT_EQ(w, std::max(Width("a"), Width("b")));
	EXPECT_EQ(h, 32);
}

TEST_F(TextTest, LinesAreDrawnOnePitchApart)
{
	// The position is truncated to (5, 3), so the three lines must match single texts drawn at y =
	// 3, 20 and 37.
	const std::vector<uint32> together = Render("Ab\nCd\nEf", PPoint(5.7f, 3.9f));
	std::vector<uint32> apart(80 * 80, 0xFF000000);
	const PBitmap bitmap(PRect(0, 0, 80, 80), 4, apart.data());
	const char* lines[3] = {"Ab", "Cd", "Ef"};
	for (int32 i = 0; i < 3; i++) {
		PText2 t(lines[i], fFont, 0xFFFFFFFF);
		t.Draw(&bitmap, PPoint(5, (float)(3 + 17 * i)));
	}
	EXPECT_EQ(together, apart);
	// Without this, two blank buffers would pass as equal.
	EXPECT_NE(together, std::vector<uint32>(80 * 80, 0xFF000000));
}

TEST_F(TextTest, LeadingBreakDrawsTheTextOnePitchLower)
{
	EXPECT_EQ(Render("\nabc", PPoint(0, 0)), Render("abc", PPoint(0, 17)));
}

TEST_F(TextTest, ColourKeepsTheLayoutTextAndFontDropIt)
{
	PText2 t("abc", fFont, 0xFF000000);
	int32 w = 0, h = 0;
	t.GetPreferredSize(&w, &h);
	t.SetColor(0xFF123456);
	EXPECT_EQ(t.Color(), 0xFF123456u);
	int32 w2 = 0;
	t.GetPreferredSize(&w2, nullptr);
	EXPECT_EQ(w2, w);
	t.SetText("abcabc");
	t.GetPreferredSize(&w2, nullptr);
	EXPECT_GT(w2, w);
	// The argument is the object's own buffer, so SetText must not destroy it before it has been
	// read.
	t.SetText(t.Text());
	EXPECT_STREQ(t.Text(), "abcabc");
	PFont* big = PFontManager::Get()->GetFont("system", 0, 20, 0);
	t.SetFont(big);
	// The text holds its own reference, so the caller may release the font right after handing it
	// over.
	big->Release();
	int32 h2 = 0;
	t.GetPreferredSize(nullptr, &h2);
	EXPECT_GT(h2, h);
	EXPECT_EQ(t.Font(), big);
}

TEST_F(TextTest, RotatedFontsExchangeTheSize)
{
	PFont* turned = PFontManager::Get()->GetFont("system", 0, 10, 90);
	PText2 t("abc", turned, 0);
	turned->Release();
	int32 w = 0, h = 0, rw = 0, rh = 0;
	t.GetPreferredSize(&w, &h);
	t.GetRotatedSize(&rw, &rh);
	EXPECT_EQ(t.Angle(), 90);
	EXPECT_EQ(w, Width("abc"));
	EXPECT_EQ(h, 15);
	EXPECT_EQ(rw, h);
	EXPECT_EQ(rh, w);
}

TEST_F(TextTest, DefaultFonts)
{
	// The two defaults differ: a null font in the constructor gives size 0 with a pixel height of
	// 12, while SetFont(nullptr) gives the 10 point font, the same shared object as fFont.
	PText2 t("x", nullptr, 0);
	ASSERT_NE(t.Font(), nullptr);
	EXPECT_STREQ(t.Font()->Name(), "system");
	EXPECT_EQ(t.Font()->Size(), 0.0f);
	EXPECT_EQ(t.Font()->PixelHeight(), 12);
	t.SetFont(nullptr);
	EXPECT_EQ(t.Font()->Size(), 10.0f);
	EXPECT_EQ(t.Font(), fFont);
	EXPECT_EQ(t.Reserved(), -1);
}

TEST_F(TextTest, CopiesShareTheFontAndOwnTheirText)
{
	std::string longText(300, 'w');
	PText2* original = new PText2(longText.c_str(), fFont, 0xFF010203);
	// Read after the original has taken its reference, so the copy accounts for exactly one more.
	const int32 references = fFont->References();
	PText2 copy(*original);
	EXPECT_EQ(fFont->References(), references + 1);
	delete original;
	EXPECT_EQ(copy.Text(), longText);
	EXPECT_EQ(copy.Color(), 0xFF010203u);
	copy.SetText("short");
	EXPECT_STREQ(copy.Text(), "short");
}

TEST_F(TextTest, MoreThanTwentyLinesKeepsTheFirstTwenty)
{
	std::string text;
	for (int i = 0; i < 30; i++)
		text += "line\n";
	PText2 t(text.c_str(), fFont, 0xFFFFFFFF);
	EXPECT_EQ(t.CountLines(), PText2::kMaxLines);
	int32 h = 0;
	t.GetPreferredSize(nullptr, &h);
	EXPECT_EQ(h, 20 * 17 - 2);
	std::vector<uint32> pixels(40 * 400, 0);
	// The kept lines need 338 rows and fit the 400. No pixels are compared; drawing only has to
	// cope with text beyond the last kept line.
	const PBitmap bitmap(PRect(0, 0, 40, 400), 4, pixels.data());
	t.Draw(&bitmap, PPoint(0, 0));
}
