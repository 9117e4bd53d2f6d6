// The keyboard strip with its note names, and the phrase envelope curve with its markers.
#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/Track.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "phrases/Modificator.h"
#include "ui/core/UIColor.h"

#include "PhraseEditorTestSupport.h"

namespace {

constexpr uint32 kWhite = 0xFFFFFFFF;

// A keyboard element 32 pixels wide at the left, rows of zoom pixels from note bottom up.
std::unique_ptr<PhraseEditorElement> Keyboard(float zoom, int16 bottom, float maximum = 32)
{
	auto element = MakeElement(kPEKeyboard, kPEModeDisplay);
	element->SetKeyboardWidth(maximum);
	element->SetZoom(zoom);
	element->SetNoteRange((int16)(bottom + 40), bottom);
	return element;
}

int32 RowTop(int32 note, int32 bottom, float zoom)
{
	return (int32)(160 - (note - bottom + 1) * zoom);
}

bool RowIsPlain(const Canvas& canvas, int32 top, int32 height, int32 left, int32 right,
	uint32 colour)
{
	for (int32 y = top; y < top + height - 1; y++)
		for (int32 x = left; x < right; x++)
			if (canvas.At(x, y) != colour)
				return false;
	return true;
}

}  // namespace

TEST(PhraseEditorKeyboardTest, KeysNeedThreePixelsAndNamesFive)
{
	auto flat = Keyboard(2, 60);
	Canvas none(200, 160, kUntouched);
	flat->Draw(&none.bitmap);
	EXPECT_EQ(flat->KeyboardDrawnWidth(), 0.0f);
	EXPECT_EQ(none.Count(0xFF111111), 0);

	auto small = Keyboard(3, 60);
	Canvas canvas(200, 160, kUntouched);
	small->Draw(&canvas.bitmap);
	EXPECT_EQ(small->KeyboardDrawnWidth(), 18.0f);
	// C# (61): two rows of key, one bottom line, from x 14 to the grid at 32.
	const int32 top = RowTop(61, 60, 3);
	EXPECT_EQ(canvas.At(14, top), 0xFF111111u);
	EXPECT_EQ(canvas.At(31, top + 1), 0xFF111111u);
	EXPECT_EQ(canvas.At(20, top + 2), 0xFF999999u);
	EXPECT_EQ(canvas.At(13, top), kWhite);
	EXPECT_EQ(canvas.At(20, RowTop(60, 60, 3) + 2), 0xFFBBBBBBu);
	// Too small for names: every C key is plain.
	EXPECT_TRUE(RowIsPlain(canvas, RowTop(72, 60, 3), 3, 14, 32, kWhite));
}

TEST(PhraseEditorKeyboardTest, NamesSitRightAlignedInTheirKeys)
{
	PinPhraseEditorTestFonts();
	auto element = Keyboard(12, 48);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	// Limited to the maximum width, not 6 x 12.
	EXPECT_EQ(element->KeyboardDrawnWidth(), 32.0f);
	EXPECT_EQ(canvas.At(0, RowTop(49, 48, 12) + 3), 0xFF111111u);
	// Only C keys carry names; the name's measured block lies at the key's right edge.
	PFont* font = PFontManager::Get()->GetFont("system", 0, 8.0f, 0);
	ASSERT_NE(font, nullptr);
	PText2 measure("C4", font, 0xFF000000);
	font->Release();
	int32 tw = 0, th = 0;
	measure.GetPreferredSize(&tw, &th);
	const int32 top = RowTop(60, 48, 12);
	const int32 textTop = top + (int32)std::floor((12 - 1 - th) * 0.5f + 0.5f);
	int32 inked = 0;
	for (int32 y = top; y < top + 11; y++) {
		for (int32 x = 0; x < 32; x++) {
			if (canvas.At(x, y) == kWhite)
				continue;
			inked++;
			EXPECT_GE(x, 32 - tw - 1) << x << "," << y;
			EXPECT_LT(x, 31) << x << "," << y;
			EXPECT_GE(y, textTop) << x << "," << y;
			EXPECT_LT(y, textTop + th) << x << "," << y;
		}
	}
	EXPECT_GT(inked, 4);
	EXPECT_TRUE(RowIsPlain(canvas, RowTop(50, 48, 12), 12, 0, 32, kWhite));

	// With every name shown black keys carry white letters.
	element->SetShowAllKeyboardNotes(1);
	Canvas all(200, 160, kUntouched);
	element->Draw(&all.bitmap);
	EXPECT_FALSE(RowIsPlain(all, RowTop(50, 48, 12), 12, 0, 32, kWhite));
	const int32 sharp = RowTop(49, 48, 12);
	int32 light = 0;
	for (int32 y = sharp; y < sharp + 11; y++)
		for (int32 x = 0; x < 32; x++)
			light += (all.At(x, y) & 0xFF) > 0x80 ? 1 : 0;
	EXPECT_GT(light, 2);
}

TEST(PhraseEditorKeyboardTest, KeysOutsideTheMidiRangeAreReddish)
{
	auto element = Keyboard(5, -12);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(2, RowTop(-3, -12, 5) + 1), 0xFFFFAAAAu);  // A-2, below note 0
	EXPECT_EQ(canvas.At(2, RowTop(-2, -12, 5) + 1), 0xFF884444u);
	EXPECT_EQ(canvas.At(2, RowTop(2, -12, 5) + 1), kWhite);
	// Row 5 names in the smallest tier still appear on the C below the range.
	EXPECT_FALSE(RowIsPlain(canvas, RowTop(-12, -12, 5), 5, 2, 32, 0xFFFFAAAA));
}

namespace {

struct EnvelopeLane {
	Composition composition;
	Track* track = nullptr;
	std::unique_ptr<PhraseEditorElement> element;

	EnvelopeLane(int32 mode, float zoom)
	{
		track = new Track(-1, nullptr, &composition, false);
		EXPECT_EQ(composition.AppendTrack(track), 0);
		element = MakeElement(kPEOptionsSongLane & ~kPEGridLines, mode, PRect(0, 0, 300, 160));
		element->SetZoom(zoom);
		element->SetNoteRange(100, 40);
		element->AddTrack(track);
	}

	Modificator* Envelope()
	{
		return element->GetEditMode() == kPEModeGlobalEnvelope ? composition.GlobalPhraseEnvelope()
															   : track->PhraseEnvelope();
	}
};

// How many pixels of the column are the colour.
int32 CountInColumn(const Canvas& canvas, int32 x, uint32 colour)
{
	int32 n = 0;
	for (int32 y = 0; y < 160; y++)
		n += canvas.At(x, y) == colour ? 1 : 0;
	return n;
}

}  // namespace

TEST(PhraseEditorEnvelopeTest, LinesGrowWithTheRows)
{
	const struct {
		float zoom;
		int32 width;
	} cases[] = {{3, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}, {14, 5}};
	for (const auto& c : cases) {
		EnvelopeLane lane(kPEModeGlobalEnvelope, c.zoom);
		Modificator* envelope = lane.Envelope();
		envelope->ClearEnvelope(0);
		(void)envelope->AddEnvelopePoint(0, 0, 50);
		Canvas canvas(300, 160, kUntouched);
		lane.element->Draw(&canvas.bitmap);
		EXPECT_EQ(CountInColumn(canvas, 100, 0xFF000000), c.width) << c.zoom;
	}
}

TEST(PhraseEditorEnvelopeTest, MarkersOnEveryPointASegmentLeaves)
{
	EnvelopeLane lane(kPEModeGlobalEnvelope, 3);
	Modificator* envelope = lane.Envelope();
	envelope->ClearEnvelope(0);
	(void)envelope->AddEnvelopePoint(0, 0, 50);
	(void)envelope->AddEnvelopePoint(0, 512, 60);
	(void)envelope->AddEnvelopePoint(0, 1024, 50);
	Canvas canvas(300, 160, kUntouched);
	lane.element->Draw(&canvas.bitmap);
	// Discs of radius 5 in the markers' blue: at ticks 0 and 512, none at the end point.
	auto marked = [&](int32 tick, float value) {
		float x, y;
		lane.element->EnvelopePointToXY(tick, value, &x, &y, nullptr);
		int32 blue = 0;
		for (int32 dy = -4; dy <= 4; dy++)
			for (int32 dx = -4; dx <= 4; dx++)
				blue += (canvas.At((int32)x + dx, (int32)y + dy) & 0xFF) > 0xC0
						&& (canvas.At((int32)x + dx, (int32)y + dy) >> 16 & 0xFF) < 0x60
					? 1
					: 0;
		return blue;
	};
	EXPECT_GT(marked(0, 50), 10);
	EXPECT_GT(marked(512, 60), 10);
	EXPECT_EQ(marked(1024, 50), 0);
}

TEST(PhraseEditorEnvelopeTest, ClosingSegmentEndsAtTheRightEdge)
{
	EnvelopeLane lane(kPEModeTrackEnvelope, 10);
	Modificator* envelope = lane.Envelope();
	envelope->ClearEnvelope(0);
	(void)envelope->AddEnvelopePoint(0, 0, 42);
	(void)envelope->AddEnvelopePoint(0, 512, 44);
	(void)envelope->AddEnvelopePoint(0, 2048, 48);
	Canvas canvas(300, 160, kUntouched);
	lane.element->Draw(&canvas.bitmap);
	// The right end: the grid left 6 plus four beats of 32; nothing is drawn past it.
	const int32 right = 6 + 128;
	for (int32 y = 0; y < 160; y++)
		for (int32 x = right + 1; x < 300; x++)
			ASSERT_EQ(canvas.At(x, y), kUntouched) << x << "," << y;
	// It ends at the value the envelope has at the end tick, its core opaque.
	float x, y;
	lane.element->EnvelopePointToXY(1024, envelope->GetParamValue(0, 1024), &x, &y, nullptr);
	EXPECT_EQ(canvas.At(right - 1, (int32)y + 1), 0xFF000000u);

	// A track of its own envelope draws its line in its colour at full saturation.
	lane.track->SetColour(0xFF8090A0);
	lane.track->SetHasOwnPhraseEnvelope(true);
	Canvas own(300, 160, kUntouched);
	lane.element->Draw(&own.bitmap);
	EXPECT_EQ(own.At(right - 1, (int32)y + 1), SetSaturation(0xFF8090A0, 255));
}

TEST(PhraseEditorEnvelopeTest, BehindTheNotesOnlyWhenAskedAndNeverForAudio)
{
	EnvelopeLane lane(kPEModeSongPhrases, 3);
	Modificator* envelope = lane.composition.GlobalPhraseEnvelope();
	envelope->ClearEnvelope(0);
	(void)envelope->AddEnvelopePoint(0, 0, 50);
	float x, y;
	lane.element->EnvelopePointToXY(0, 50, &x, &y, nullptr);
	Canvas hidden(300, 160, kUntouched);
	lane.element->Draw(&hidden.bitmap);
	EXPECT_EQ(hidden.At(100, (int32)y), kWhite);
	lane.element->SetShowEnvelope(true);
	Canvas shown(300, 160, kUntouched);
	lane.element->Draw(&shown.bitmap);
	EXPECT_EQ(shown.At(100, (int32)y), 0xFFCCCCCCu);
	// The curve lies on the note scale: a parameter whose range is empty draws the same.
	ModificatorParam* parameter = envelope->EditParamDefinition(0);
	ASSERT_NE(parameter, nullptr);
	parameter->fMinimum = parameter->fMaximum = 50;
	Canvas empty(300, 160, kUntouched);
	lane.element->Draw(&empty.bitmap);
	EXPECT_EQ(empty.pixels, shown.pixels);
	lane.track->SetKind(kTrackKindAudio);
	Canvas audio(300, 160, kUntouched);
	lane.element->Draw(&audio.bitmap);
	EXPECT_EQ(audio.At(100, (int32)y), kWhite);
}
