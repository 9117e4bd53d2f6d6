// Pixel checks of the piano roll's layers: measuring, fitting, grid lines, row, scale and chord
// shading, the rubber band, the border and the order and passes of the phrases.
#include <gtest/gtest.h>

#include "composition/Track.h"

#include "PhraseEditorTestSupport.h"

namespace {

// Draws piano-roll elements into small canvases and compares single pixels, row numbers or sizes
// with the expected values. A test builds an element with its options, sets range, zoom and
// overlays, then calls Draw; a null bitmap measures and fits without painting. Canvases start
// filled with kUntouched, so a pixel the element skipped can be told from one it painted white.
// Chords, scales, tracks and phrases are handed over by address and declared before the Draw that
// reads them.
constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kShade = 0xFFF0F0F0;

Chord MakeChord(std::initializer_list<int16> notes)
{
	Chord chord;
	std::vector<int16> list(notes);
	chord.Set("chord", (int32)list.size(), list.data(), 0, -1, false);
	return chord;
}

// The top of note n's row with rows of rowHeight from note bottom up in a frame 160 high.
float RowTop(int32 note, int32 bottom, float rowHeight)
{
	// The + 1 turns a row's bottom edge into its top: with bottom note 60 and rows of 10, note 60
	// starts at y 150 and note 62 at 130, so adding 5 lands mid-row.
	return 160 - (note - bottom + 1) * rowHeight;
}

}  // namespace

TEST(PhraseEditorDrawTest, MeasuringAloneDrawsNothing)
{
	// 100 ticks are less than one beat of 256, yet the width is a whole beat of 32 pixels. The
	// height is 12 notes (60 to 71) of 10 pixels, taken from the note range because the set height
	// is 0.
	auto element = MakeElement(0, kPEModeDisplay);
	element->SetHeight(0);
	element->SetNoteRange(71, 60);
	element->SetMinVisibleNotes(1);
	element->SetTimeRange(0, 100);
	element->Draw(nullptr);
	EXPECT_EQ(element->ContentWidth(), 32.0f);
	EXPECT_EQ(element->ContentHeight(), 120.0f);

	auto bordered = MakeElement(kPEBorder, kPEModeDisplay);
	// A set height of 100 loses two pixels to the border lines, leaving 98, while the content
	// width stays at 4 beats of 32 pixels.
	bordered->SetHeight(100);
	bordered->Draw(nullptr);
	EXPECT_EQ(bordered->ContentWidth(), 128.0f);
	EXPECT_EQ(bordered->ContentHeight(), 98.0f);
}

TEST(PhraseEditorDrawTest, FitsOnlyWhenTheFrameChanges)
{
	auto element = MakeElement(kPEFitWidth, kPEModeDisplay);
	element->Draw(nullptr);
	EXPECT_EQ(element->BeatWidth(), 50);
	// Eight beats now share the 200 pixels, but the fit depends on the remembered frame, so the
	// beat width stays at 200 / 4 = 50 until ResetFittedFrame forgets it and the next Draw gives
	// 200 / 8 = 25.
	element->SetTimeRange(0, 2048);
	element->Draw(nullptr);
	EXPECT_EQ(element->BeatWidth(), 50);
	element->ResetFittedFrame();
	element->Draw(nullptr);
	EXPECT_EQ(element->BeatWidth(), 25);
	// Narrower than the beats shown: one pixel a beat, never 0.
	PlaceElement(element.get(), PRect(0, 0, 3, 160));
	element->Draw(nullptr);
	EXPECT_EQ(element->BeatWidth(), 1);
	// With one pixel a beat, x 2 is two beats, or 512 ticks. A beat width of 0 would leave this
	// conversion nothing to divide by.
	EXPECT_EQ(element->XToSnappedTick(2, 0, false), 512);

	auto fitted = MakeElement(kPEFitHeight, kPEModeDisplay, PRect(0, 0, 200, 120));
	// 12 notes in a frame 120 high give rows of 10 pixels.
	fitted->SetNoteRange(71, 60);
	fitted->Draw(nullptr);
	EXPECT_EQ(fitted->Zoom(), 10.0f);
}

TEST(PhraseEditorDrawTest, GridLinesByStepAndBeatWidth)
{
	// A line's offset is its tick times the beat width over 256, with the fraction dropped: grid
	// 64 at width 30 steps by 7.5 pixels and hits 7, 15 and 22. Grid 170 is two thirds of a beat,
	// so its pattern repeats after two beats: at width 5 there are lines at 0, 3, 6 and 10, and
	// beat 1 at x 5 stays white. Beat lines darken as beats widen, and whole-beat lines that show
	// at width 7 are gone at 6.
	const struct {
		int32 grid, beatWidth;
		std::vector<std::pair<int32, uint32>> pixels;  // x offset, colour
	} cases[] = {
		{256, 6, {{0, kWhite}, {6, kWhite}}},
		{256, 7, {{0, 0xFFE2E2E2}, {7, 0xFFE2E2E2}, {3, kWhite}}},
		{256, 12, {{12, 0xFFCCCCCC}, {6, kWhite}}},
		{170, 5,
			{{0, 0xFFEAEAEA}, {3, 0xFFFAFAFA}, {6, 0xFFFAFAFA}, {5, kWhite}, {10, 0xFFEAEAEA}}},
		{85, 12, {{12, 0xFFCCCCCC}, {16, 0xFFDCDCDC}, {20, 0xFFDCDCDC}, {18, kWhite}}},
		{64, 30,
			{{0, 0xFFBBBBBB}, {15, 0xFFDDDDDD}, {7, 0xFFDDDDDD}, {22, 0xFFDDDDDD}, {3, kWhite},
				{30, 0xFFBBBBBB}}},
		{16, 120,
			{{60, 0xFFDDDDDD}, {30, 0xFFDDDDDD}, {15, 0xFFDDDDDD}, {7, 0xFFDDDDDD},
				{22, 0xFFDDDDDD}, {112, 0xFFDDDDDD}, {10, kWhite}}},
		{256, 2, {{0, kWhite}}},
	};
	for (const auto& c : cases) {
		auto element = MakeElement(kPEGridLines, kPEModeDisplay, PRect(0, 0, 500, 160));
		element->SetGridTicks(c.grid);
		element->SetBeatWidth(c.beatWidth);
		Canvas canvas(500, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		for (const auto& [x, colour] : c.pixels)
			EXPECT_EQ(canvas.At(x, 80), colour)
				<< "grid " << c.grid << " width " << c.beatWidth << " at " << x;
	}
}

TEST(PhraseEditorDrawTest, BlackKeyRowsAndWhiteKeySeparators)
{
	auto element = MakeElement(kPEShadeBlackKeys | kPEWhiteKeySeparators, kPEModeDisplay);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	// C# is note 61, whose row covers y 140 to 149; C below it covers 150 to 159.
	EXPECT_EQ(canvas.At(50, 145), kShade);  // C#
	EXPECT_EQ(canvas.At(0, 145), kWhite);   // the shading leaves the first column
	EXPECT_EQ(canvas.At(50, 155), kWhite);  // C
	EXPECT_EQ(canvas.At(50, 150), kWhite);  // no line under a black key
	// E's row starts at y 110, so the separator takes that row's top pixel and y 111 is white
	// again.
	EXPECT_EQ(canvas.At(50, 110), kShade);  // between E and F
	EXPECT_EQ(canvas.At(50, 111), kWhite);
	EXPECT_EQ(canvas.At(150, 145), kUntouched);  // right of the content (4 beats of 32)

	// Below 4 pixels a row neither is shaded nor has separators.
	auto dense = MakeElement(kPEShadeBlackKeys | kPEWhiteKeySeparators, kPEModeDisplay);
	dense->SetZoom(3);
	Canvas small(200, 160, kUntouched);
	dense->Draw(&small.bitmap);
	EXPECT_EQ(small.Count(kShade), 0);
}

TEST(PhraseEditorDrawTest, ScaleShadingReplacesTheBlackKeys)
{
	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	const Scale scale("Major", 7, major);
	// Style 1 shades the scale's own notes and style 2 the notes outside it. D (62) is in C major
	// and C# (61) is not, so exactly one of the two rows is shaded. Under style 1 the black key C#
	// stays white although black-key shading is on.
	for (int32 style : {1, 2}) {
		auto element = MakeElement(kPEShadeBlackKeys, kPEModeDisplay);
		element->AddScaleOverlay(0, 1024, &scale);
		element->SetShadeScaleNotes(style);
		Canvas canvas(200, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		const uint32 inScale = style == 1 ? kShade : kWhite;
		const uint32 outside = style == 2 ? kShade : kWhite;
		EXPECT_EQ(canvas.At(50, (int32)RowTop(62, 60, 10) + 5), inScale) << style;
		EXPECT_EQ(canvas.At(50, (int32)RowTop(61, 60, 10) + 5), outside) << style;
		// A cell leaves the row's top and bottom pixel.
		EXPECT_EQ(canvas.At(50, (int32)RowTop(62, 60, 10)), kWhite) << style;
		EXPECT_EQ(canvas.At(50, (int32)RowTop(62, 60, 10) + 9), kWhite) << style;
	}
	// Three pixels still shade by the scale; two do not.
	for (float zoom : {3.0f, 2.0f}) {
		auto element = MakeElement(kPEShadeBlackKeys, kPEModeDisplay);
		element->SetZoom(zoom);
		element->AddScaleOverlay(0, 1024, &scale);
		element->SetShadeScaleNotes(1);
		Canvas canvas(200, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		// At two pixels a row the count must be 0, so the element does not fall back to shading
		// the black keys either.
		EXPECT_EQ(canvas.Count(kShade) > 0, zoom == 3.0f) << zoom;
	}
}

TEST(PhraseEditorDrawTest, ChordShadingColoursTheChordsRows)
{
	auto element = MakeElement(0, kPEModeDisplay);
	element->SetZoom(4);
	// 40 notes of 4 pixels fill the frame's 160 pixels, which brings the octaves below and above
	// the chord into view.
	element->SetNoteRange(87, 48);
	const Chord triad = MakeChord({0, 4, 7});
	// The 5 puts the chord in the octave that starts at note 60 (5 * 12). Its tones there get the
	// stronger colours, and the same tones in other octaves get paler ones.
	element->AddChordOverlay(0, 1024, &triad, 5);
	element->SetShadeChordNotes(1);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	const struct {
		int32 note;
		uint32 colour;
	} rows[] = {{60, 0xFFC0E0F8}, {48, 0xFFE9F0FF}, {72, 0xFFE9F0FF}, {64, 0xFFD0E8D0},
		{67, 0xFFD0E8D0}, {52, 0xFFE0F0E0}, {55, 0xFFE0F0E0}, {76, 0xFFE0F0E0}, {79, 0xFFE0F0E0},
		{62, kWhite}};
	for (const auto& row : rows)
		EXPECT_EQ(canvas.At(50, (int32)RowTop(row.note, 48, 4) + 2), row.colour) << row.note;
}

TEST(PhraseEditorDrawTest, OverlaySpansChangeAtWholeBeats)
{
	auto element = MakeElement(0, kPEModeDisplay);
	const Chord first = MakeChord({0, 4, 7});
	const Chord second = MakeChord({2, 5, 9});
	// The first span ends at beat 3.5; both move their boundary to the start of beat 3.
	element->AddChordOverlay(0, 896, &first, 5);
	element->AddChordOverlay(896, 1152, &second, 5);
	element->SetShadeChordNotes(1);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	// E belongs to the first chord and not the second, F the other way round, so the two rows must
	// swap colour at the boundary. Beat 3 starts 3 * 32 = 96 pixels in, and the added 1 skips the
	// grid's first column.
	const int32 e = (int32)RowTop(64, 60, 10) + 5;
	EXPECT_EQ(canvas.At(1 + 95, e), 0xFFD0E8D0);
	EXPECT_EQ(canvas.At(1 + 96, e), kWhite);
	const int32 f = (int32)RowTop(65, 60, 10) + 5;
	EXPECT_EQ(canvas.At(1 + 95, f), kWhite);
	EXPECT_EQ(canvas.At(1 + 96, f), 0xFFD0E8D0);
}

TEST(PhraseEditorDrawTest, RubberBandIsNormalisedAndBlended)
{
	auto element = MakeElement(0, kPEModeDisplay);
	// The corners come in reversed, as from a drag up and to the left. The band covers x 20 to 99
	// and y 30 to 79: its left and top edges belong to it, its right and bottom edges do not.
	element->SetRubberBand(100, 80, 20, 30);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(50, 50), 0xFFCACACAu);
	EXPECT_EQ(canvas.At(20, 30), 0xFFCACACAu);
	EXPECT_EQ(canvas.At(100, 50), kWhite);
	EXPECT_EQ(canvas.At(50, 80), kWhite);
	element->ClearRubberBand();
	Canvas none(200, 160, kUntouched);
	element->Draw(&none.bitmap);
	EXPECT_EQ(none.At(50, 50), kWhite);
}

TEST(PhraseEditorDrawTest, BorderAndBackgroundCoverTheGridOnly)
{
	auto element = MakeElement(kPEBorder, kPEModeDisplay);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(50, 0), 0xFF808080u);
	EXPECT_EQ(canvas.At(0, 50), 0xFF808080u);
	// Where the edges meet, the left one wins the bottom left corner and the right one wins the
	// top right corner.
	EXPECT_EQ(canvas.At(0, 159), 0xFF808080u);
	EXPECT_EQ(canvas.At(50, 159), 0xFFAAAAAAu);
	EXPECT_EQ(canvas.At(129, 50), 0xFFAAAAAAu);
	EXPECT_EQ(canvas.At(129, 0), 0xFFAAAAAAu);
	EXPECT_EQ(canvas.At(128, 50), kWhite);
	EXPECT_EQ(canvas.At(130, 50), kUntouched);

	// Bounds outside the grid: the background is clipped and the bounds come back unchanged.
	Canvas clipped(200, 160, kUntouched);
	clipped.bitmap.SetBounds(PRect(150, 0, 200, 160));
	element->Draw(&clipped.bitmap);
	EXPECT_EQ(clipped.bitmap.Bounds(), PRect(150, 0, 200, 160));
	// The framed grid ends at x 129 and the bounds begin at 150, so no pixel of the canvas may
	// change.
	EXPECT_EQ(clipped.Count(kUntouched), 200 * 160);
}

TEST(PhraseEditorDrawTest, SameStartIndexCarriesAcrossTracks)
{
	Track first(1, nullptr, nullptr, false);
	Track second(2, nullptr, nullptr, false);
	// Placements with the same start take rows 0, 1, 2 in the order they were added, and a new
	// start begins at 0 again. The count does not restart with a track: d ends the first track at
	// tick 512, and e opens the second at 512 with row 1.
	PlacedPhrase* a = first.AppendPhrase(MakePlacement(0, 256, {{0, 64, 62}}).release());
	PlacedPhrase* b = first.AppendPhrase(MakePlacement(0, 256, {{0, 64, 62}}).release());
	PlacedPhrase* c = first.AppendPhrase(MakePlacement(0, 256, {{0, 64, 62}}).release());
	PlacedPhrase* d = first.AppendPhrase(MakePlacement(512, 256, {{0, 64, 62}}).release());
	PlacedPhrase* e = second.AppendPhrase(MakePlacement(512, 256, {{0, 64, 62}}).release());
	PlacedPhrase* f = second.AppendPhrase(MakePlacement(768, 256, {{0, 64, 62}}).release());
	auto element = MakeElement(kPEOptionsSongLane, kPEModeSongPhrases);
	element->AddTrack(&first);
	element->AddTrack(&second);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	EXPECT_EQ(a->GetEditorRow(), 0);
	EXPECT_EQ(b->GetEditorRow(), 1);
	EXPECT_EQ(c->GetEditorRow(), 2);
	EXPECT_EQ(d->GetEditorRow(), 0);
	EXPECT_EQ(e->GetEditorRow(), 1);
	EXPECT_EQ(f->GetEditorRow(), 0);
	// The passes leave the box option set and the box-pass option clear.
	EXPECT_NE(element->Options() & kPEPhraseBoxes, 0u);
	EXPECT_EQ(element->Options() & kPEBoxPass, 0u);

	// A track whose display option is 2 shows none of its phrases.
	first.SetDisplayOption(2);
	second.SetDisplayOption(2);
	Canvas hidden(200, 160, kUntouched);
	element->Draw(&hidden.bitmap);
	// Counts pixels that are neither background, row shading, the two grid line greys nor
	// untouched, which leaves those of phrases. The grey 0xBBBBBB is compared without its alpha,
	// and the leftmost seven columns are left out.
	int32 drawn = 0;
	for (int32 y = 0; y < 160; y++)
		for (int32 x = 7; x < 200; x++)
			drawn += hidden.At(x, y) != kWhite && hidden.At(x, y) != kShade
				&& (hidden.At(x, y) & 0xFFFFFF) != 0xBBBBBB && hidden.At(x, y) != 0xFFDDDDDD
				&& hidden.At(x, y) != kUntouched;
	EXPECT_EQ(drawn, 0);
}

TEST(PhraseEditorDrawTest, SelectedPhrasesLieOnTopUnlessLanesAreShown)
{
	for (int32 lanes : {kOverlapLanesOff, kOverlapLanesStacked}) {
		// Both phrases hold the same note at the same place, and the selected one is added first,
		// so plain order would cover it. Without lanes it is lifted to the top; with stacked lanes
		// the later, plain one covers it.
		auto selected = MakePlacement(0, 1024, {{256, 256, 65}});
		auto plain = MakePlacement(0, 1024, {{256, 256, 65}});
		selected->SetMark(1);
		auto element = MakeElement(0, kPEModeSongPhrases);
		element->SetColoringMode(1);
		element->SetOverlapLaneMode(lanes);
		element->AddPhrase(selected.get());
		element->AddPhrase(plain.get());
		Canvas canvas(200, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		// A highlighted note of the harmony colouring has its class colour as the outline; a
		// plain one is outlined black.
		const uint32 top = canvas.At(40, (int32)RowTop(65, 60, 10));
		EXPECT_EQ(top, lanes == kOverlapLanesOff ? 0xFFF1AD63u : 0xFF000000u) << lanes;
	}
}
