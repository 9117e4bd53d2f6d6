// The picture a phrase drag carries: its size for the browser's 64 x 32, the time range of empty
// and short phrases, chord tones resolved against C 7, and the Phrase Morpher's two chords under
// its mark. The pictures are written as phrase-preview*.png under the build folder.
#include "app/phraseeditor/PhrasePreviewImage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/PBitmap.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "support/PngWriter.h"

#include "PhraseEditorTestSupport.h"

namespace {

struct Image {
	explicit Image(const Phrase& phrase, int32 width = 64, int32 height = 32) :
		bitmap(CreatePhrasePreviewImage(&phrase, width, height))
	{
	}
	~Image() { DeletePhrasePreviewImage(bitmap); }
	Image(const Image&) = delete;
	Image& operator=(const Image&) = delete;

	std::vector<uint32> Pixels() const
	{
		return std::vector<uint32>(bitmap->Pixels(),
			bitmap->Pixels() + (size_t)bitmap->Width() * bitmap->Height());
	}
	// The columns and rows where the two pictures differ.
	PRect DifferenceFrom(const Image& other) const
	{
		PRect box(1e9f, 1e9f, -1, -1);
		for (int32 y = 0; y < bitmap->Height(); y++) {
			for (int32 x = 0; x < bitmap->Width(); x++) {
				const size_t i = (size_t)y * bitmap->Width() + x;
				if (bitmap->Pixels()[i] != other.bitmap->Pixels()[i]) {
					box.left = std::min(box.left, (float)x);
					box.top = std::min(box.top, (float)y);
					box.right = std::max(box.right, (float)x + 1);
					box.bottom = std::max(box.bottom, (float)y + 1);
				}
			}
		}
		return box;
	}

	PBitmap* bitmap;
};

void AddNote(Phrase* phrase, int32 start, int32 length, uint32 flags, int8 index)
{
	PhraseEvent note;
	note.fStart = start;
	note.fLength = length;
	note.fFlags = flags;
	note.fIndex = index;
	note.fKey = index;
	note.fLevel = 1.0f;
	note.fLevelCode = kAccentStrong;
	phrase->AddEvent(note);
}

Phrase* Empty(Phrase* phrase, int32 length)
{
	phrase->SetLength(length);
	return phrase;
}

}  // namespace

TEST(PhrasePreviewImage, TheBrowsersRequestGivesAPictureOfThatSize)
{
	PinPhraseEditorTestFonts();
	Phrase melody;
	melody.SetLength(1024);
	for (int32 i = 0; i < 8; i++)
		AddNote(&melody, i * 128, 128, kEventAbsoluteForm, (int8)(60 + (i * 5) % 12));
	Image image(melody);
	ASSERT_NE(image.bitmap, nullptr);
	EXPECT_EQ(image.bitmap->Width(), 64);
	EXPECT_EQ(image.bitmap->Height(), 32);
	Phrase empty;
	Image blank(*Empty(&empty, 1024));
	EXPECT_NE(image.Pixels(), blank.Pixels());

	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/phrase-preview.png";
	EXPECT_TRUE(WritePng(*image.bitmap, path.c_str())) << path;

	EXPECT_EQ(CreatePhrasePreviewImage(nullptr, 64, 32), nullptr);
	EXPECT_EQ(CreatePhrasePreviewImage(&melody, 0, 32), nullptr);
	EXPECT_EQ(CreatePhrasePreviewImage(&melody, 64, 100000), nullptr);
}

TEST(PhrasePreviewImage, EmptyAndShortPhrasesAreShownOverWholeBeats)
{
	PinPhraseEditorTestFonts();
	Phrase zero, bar, shorter, longer;
	Image none(*Empty(&zero, 0));
	Image whole(*Empty(&bar, 1024));
	Image cut(*Empty(&shorter, 1000));
	Image two(*Empty(&longer, 2048));
	ASSERT_NE(none.bitmap, nullptr);
	// Length 0 is shown as a bar, 1000 ticks over whole beats: the same grid as 1024.
	EXPECT_EQ(none.Pixels(), whole.Pixels());
	EXPECT_EQ(cut.Pixels(), whole.Pixels());
	EXPECT_NE(two.Pixels(), whole.Pixels());
}

TEST(PhrasePreviewImage, ChordTonesResolveAgainstCSeven)
{
	PinPhraseEditorTestFonts();
	// The fourth chord tone is the seventh, B flat: where the absolute B flat is drawn.
	Phrase seventh, flat, root;
	for (Phrase* phrase : {&seventh, &flat, &root})
		phrase->SetLength(1024);
	AddNote(&seventh, 256, 256, kEventChordForm, 3);
	AddNote(&flat, 256, 256, kEventAbsoluteForm, 70);
	AddNote(&root, 256, 256, kEventAbsoluteForm, 60);
	// A second note fixes the note range of all three.
	for (Phrase* phrase : {&seventh, &flat, &root}) {
		AddNote(phrase, 0, 64, kEventAbsoluteForm, 58);
		AddNote(phrase, 0, 64, kEventAbsoluteForm, 74);
	}
	Phrase empty;
	empty.SetLength(1024);
	AddNote(&empty, 0, 64, kEventAbsoluteForm, 58);
	AddNote(&empty, 0, 64, kEventAbsoluteForm, 74);
	Image base(empty, 128, 64), a(seventh, 128, 64), b(flat, 128, 64), c(root, 128, 64);
	const PRect chordTone = a.DifferenceFrom(base);
	const PRect absolute = b.DifferenceFrom(base);
	ASSERT_TRUE(chordTone.IsValid());
	EXPECT_EQ(chordTone.top, absolute.top);
	EXPECT_EQ(chordTone.bottom, absolute.bottom);
	EXPECT_NE(chordTone.top, c.DifferenceFrom(base).top);
}

TEST(PhrasePreviewImage, APhraseMorpherShowsTwoChordsUnderItsMark)
{
	PinPhraseEditorTestFonts();
	Phrase morpher;
	morpher.SetName(kPhraseMorpherName);
	morpher.SetLength(2048);
	morpher.AdoptGenerator(new Modificator);
	morpher.SetFlags(kPhraseGenerator);
	Phrase plain;
	plain.SetName(kPhraseMorpherName);
	plain.SetLength(1024);
	Image shown(morpher, 128, 64), ordinary(plain, 128, 64);
	ASSERT_NE(shown.bitmap, nullptr);
	ASSERT_EQ(shown.bitmap->Width(), ordinary.bitmap->Width());
	// The substitute bar: chords at its start and in its last half beat; the mark in the middle.
	const int32 w = shown.bitmap->Width(), h = shown.bitmap->Height();
	auto differs = [&](int32 x0, int32 x1, int32 y0, int32 y1) {
		for (int32 y = y0; y < y1; y++)
			for (int32 x = x0; x < x1; x++)
				if (shown.bitmap->GetPixel((float)x, (float)y)
					!= ordinary.bitmap->GetPixel((float)x, (float)y))
					return true;
		return false;
	};
	EXPECT_TRUE(differs(0, w / 8, 0, h));
	EXPECT_TRUE(differs(w * 7 / 8, w, 0, h));
	EXPECT_TRUE(differs(w / 2 - 4, w / 2 + 4, h / 2 - 4, h / 2 + 4));
	// Between them, away from the mark, nothing of the substitute.
	EXPECT_FALSE(differs(w / 8 + 1, w / 2 - 17, 0, h));
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/phrase-preview-morpher.png";
	EXPECT_TRUE(WritePng(*shown.bitmap, path.c_str())) << path;
}
