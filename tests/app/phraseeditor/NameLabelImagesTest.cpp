// The kept label images leave exactly the pixels the text object's drawing leaves: over a
// patterned background, for both kinds of font, at whole and fractional positions, partly
// outside the bitmap and under a narrowed clip, when made and when found again.
#include "NameLabelImages.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"

#include "PhraseEditorTestSupport.h"

namespace {

constexpr int32 kSize = 96;

struct LabelCanvas {
	LabelCanvas()
	{
		for (int32 i = 0; i < kSize * kSize; i++)
			pixels[(size_t)i] = 0xFF000000 | (uint32)(i * 2654435761u >> 8);
	}
	std::vector<uint32> pixels = std::vector<uint32>((size_t)kSize * kSize);
	PBitmap bitmap{PRect(0, 0, kSize, kSize), 4, pixels.data()};
};

std::unique_ptr<PText2> MakeLabel(const char* font, int32 flags)
{
	PFont* made = PFontManager::Get()->GetFont(font, flags, 8.0f, 0);
	if (made == nullptr)
		return nullptr;
	auto text = std::make_unique<PText2>("", made, 0xFF000000);
	made->Release();
	return text;
}

}  // namespace

TEST(NameLabelImagesTest, BlendsWhatTheTextObjectDraws)
{
	PinPhraseEditorTestFonts();
	struct Case {
		const char* text;
		uint32 colour;
		PPoint where;
		PRect clip;
	};
	const Case cases[] = {
		{"Riff", 0xFF606060, PPoint(10, 12), PRect(0, 0, kSize, kSize)},
		{"Riff", 0xFF000000, PPoint(10.7f, 12.4f), PRect(0, 0, kSize, kSize)},
		{"Track 1:Bass line", 0xFF606060, PPoint(-9.5f, -4.0f), PRect(0, 0, kSize, kSize)},
		{"Riff", 0xFF606060, PPoint(80, 90), PRect(0, 0, kSize, kSize)},
		{"Wide label cut", 0xFF000000, PPoint(4, 30), PRect(0, 0, 41, kSize)},
		{"Half transparent", 0x80204080, PPoint(2, 50), PRect(8, 52, 70, kSize)},
		{"", 0xFF000000, PPoint(2, 50), PRect(0, 0, kSize, kSize)},
		{"Two\nlines", 0xFF000000, PPoint(2, 60), PRect(0, 0, kSize, kSize)},
	};
	struct Font {
		const char* name;
		int32 flags;
	};
	for (const Font& font : {Font{"systemnonaa", kFontGreyscale}, Font{"system", 0}}) {
		auto text = MakeLabel(font.name, font.flags);
		ASSERT_NE(text, nullptr);
		NameLabelImages images;
		LabelCanvas expected, drawn;
		// Each case twice, so that the second drawing blends the kept image.
		for (int32 round = 0; round < 2; round++) {
			for (const Case& c : cases) {
				text->SetText(c.text);
				text->SetColor(c.colour);
				expected.bitmap.SetBounds(c.clip);
				(void)text->Draw(&expected.bitmap, c.where);
				drawn.bitmap.SetBounds(c.clip);
				images.Draw(&drawn.bitmap, text.get(), c.where);
				ASSERT_EQ(drawn.pixels, expected.pixels)
					<< font.name << " \"" << c.text << "\" round " << round;
			}
		}
	}
}

TEST(NameLabelImagesTest, KeepsDrawingRightPastTheKeptCount)
{
	PinPhraseEditorTestFonts();
	auto text = MakeLabel("systemnonaa", kFontGreyscale);
	ASSERT_NE(text, nullptr);
	NameLabelImages images;
	LabelCanvas expected, drawn;
	// More labels than are kept, then the first ones again: evicted images are made anew.
	for (int32 round = 0; round < 2; round++) {
		for (int32 i = 0; i < NameLabelImages::kKept + 4; i++) {
			const std::string label = "Phrase " + std::to_string(i);
			text->SetText(label.c_str());
			const PPoint where((float)(i % 5) * 17, (float)(i % 7) * 12);
			(void)text->Draw(&expected.bitmap, where);
			images.Draw(&drawn.bitmap, text.get(), where);
		}
	}
	EXPECT_EQ(drawn.pixels, expected.pixels);
}
