// The song view's drawing, probed pixel by pixel in a canvas: the fixed rows and their headers,
// the ruler's ticks, labels and end marker, the track headers by theme, the cursor, the
// envelope and controller lanes, the group track's list, and what is never drawn through.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "phrases/Modificator.h"
#include "ui/core/UIColor.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

constexpr uint32 kSeparator = 0xFF808080;
constexpr uint32 kGreyHeader = 0xFFB5B5B5;
constexpr uint32 kRulerPastEnd = 0xFFE6E6E6;

// Whether a label's ink lies in the rectangle: a pixel much darker than the white row.
bool HasInk(const Canvas& canvas, int32 left, int32 top, int32 right, int32 bottom)
{
	for (int32 y = top; y < bottom; y++) {
		for (int32 x = left; x < right; x++) {
			if ((canvas.At(x, y) & 0xFF) < 0x90)
				return true;
		}
	}
	return false;
}

// Whether the label in the rectangle ends in "...": the columns of its last 7 pixels of ink hold
// only the three dots, ink no taller than 3 rows, low in a label that stands 5 rows taller.
bool EndsInDots(const Canvas& canvas, int32 left, int32 top, int32 right, int32 bottom)
{
	auto ink = [&](int32 x, int32 y) { return (canvas.At(x, y) & 0xFF) < 0x90; };
	int32 last = -1, labelTop = bottom;
	for (int32 x = left; x < right; x++) {
		for (int32 y = top; y < bottom; y++) {
			if (ink(x, y)) {
				last = x;
				labelTop = std::min(labelTop, y);
			}
		}
	}
	if (last < left + 7)
		return false;
	int32 dotsTop = bottom, dotsBottom = top;
	for (int32 x = last - 6; x <= last; x++) {
		for (int32 y = top; y < bottom; y++) {
			if (ink(x, y)) {
				dotsTop = std::min(dotsTop, y);
				dotsBottom = std::max(dotsBottom, y);
			}
		}
	}
	return dotsBottom - dotsTop < 3 && dotsTop - labelTop >= 5;
}

// An envelope of one parameter shown as a lane, from minimum 0 to maximum 100.
Modificator* AddShownEnvelope(Track* track, std::initializer_list<std::pair<int32, float>> points,
	uint32 style = 0)
{
	Modificator* envelope = new Modificator;
	ModificatorParam parameter = {};
	strcpy(parameter.fLabel, "Expression");
	parameter.fMinimum = 0;
	parameter.fMaximum = 100;
	parameter.fStyle = style;
	parameter.fLaneHeight = 40;
	envelope->fCount = 1;
	envelope->SetParamDefinition(0, parameter);
	envelope->fParams[0].fFlags |= kParamRecordArmed;
	envelope->fParams[0].fLaneHeight = 40;
	for (const auto& point : points)
		(void)envelope->AddEnvelopePoint(0, point.first, point.second);
	track->InsertEnvelope(envelope, -1);
	return envelope;
}

}  // namespace

TEST(SongViewDrawTest, TheFixedRowsHaveTheirHeadersAndTheRulerItsTicks)
{
	SongFixture song(4, PRect(0, 0, 700, 200));
	song.Show();
	song.view->SetTimelinePosition(-1, false, false);
	Canvas canvas(700, 200, kUntouched);
	const PRect bounds = canvas.bitmap.Bounds();
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(canvas.bitmap.Bounds(), bounds);

	// Timeline header: black top line, white cell, grey right edge; master-track header: grey,
	// black lines top and bottom, then the white margin with its grey top line.
	EXPECT_EQ(canvas.At(120, 0), 0xFF000000u);
	EXPECT_EQ(canvas.At(120, 10), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(149, 10), 0xFF888888u);
	EXPECT_EQ(canvas.At(120, 21), kGreyHeader);
	EXPECT_EQ(canvas.At(120, 20), 0xFF000000u);
	EXPECT_EQ(canvas.At(120, 39), 0xFF000000u);
	EXPECT_EQ(canvas.At(152, 20), kSeparator);
	EXPECT_EQ(canvas.At(152, 30), 0xFFFFFFFFu);
	EXPECT_TRUE(HasInk(canvas, 3, 3, 60, 17));

	// Ticks: black on every fourth beat, grey on the others, at rows 16 to 19.
	for (int32 beat = 0; beat < 16; beat++) {
		const int32 x = 156 + beat * 32;
		EXPECT_EQ(canvas.At(x, 17), beat % 4 == 0 ? 0xFF000000u : 0xFF666666u) << beat;
		EXPECT_EQ(canvas.At(x + 16, 17), 0xFFFFFFFFu) << beat;
	}
	// The end marker right of the lanes: a full black line, the tab closing in a point.
	const int32 end = 150 + 16 * 32 + 6;
	EXPECT_EQ(canvas.At(end, 10), 0xFF000000u);
	EXPECT_EQ(canvas.At(end + 1, 0), 0xFF000000u);
	EXPECT_EQ(canvas.At(end + 1, 10), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(end + 3, 1), 0xFF000000u);
	EXPECT_EQ(canvas.At(end + 3, 0), 0xFF7F7F7Fu);
	EXPECT_EQ(canvas.At(end + 5, 10), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(end + 6, 10), 0xFF000000u);
	EXPECT_EQ(canvas.At(end + 6, 3), 0xFF7F7F7Fu);
	// Past it the ruler runs on to the view's edge.
	EXPECT_EQ(canvas.At(end + 7, 10), kRulerPastEnd);
	// Below the lanes the background, darker in the header column.
	EXPECT_EQ(canvas.At(300, 100), 0xFF7F7F7Fu);
	EXPECT_EQ(canvas.At(60, 100), BlendColor(0xFF7F7F7F, 0x10000000));
}

// A view wider than the song shows every lane running on to its right edge, the ruler counting
// on in grey, and keeps the lanes, the content and the end marker where the song ends.
#ifndef NDEBUG
// The steps DrawView runs under the song lock read the composition: one run without it stops a
// debug build, whichever lane it draws.
TEST(SongViewDrawDeathTest, ADrawingStepWithoutTheSongLockStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	SongFixture song(4, PRect(0, 0, 700, 200));
	song.Show();
	Canvas canvas(700, 200, kUntouched);
	for (int32 index : {0, 1}) {
		SCOPED_TRACE(index);
		SongViewLane* lane = song.view->LaneRecordAt(index);
		ASSERT_NE(lane, nullptr);
		EXPECT_DEATH(index == 0 ? song.view->DrawRuler(&canvas.bitmap, lane, 0, 0, 0, 0)
								: song.view->DrawChordCells(&canvas.bitmap, lane, 0, 0, 0, 0),
			"check failed: MayReadSong\\(\\)");
	}
}
#endif

TEST(SongViewDrawTest, LanesRunPastTheSongsEndToTheViewsRightEdge)
{
	SongFixture song(4, PRect(0, 0, 1000, 200));
	AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	song.view->SetTimelinePosition(-1, false, false);
	const int32 end = 150 + 16 * 32 + 6;
	ASSERT_EQ(song.view->ContentWidth(), end);
	Canvas canvas(1100, 200, kUntouched);
	song.view->DrawView(&canvas.bitmap);

	auto beatX = [](int32 beat) { return 156 + beat * 32; };
	// The marker stays at the end; the end's number beside it, then the grey beats on.
	EXPECT_EQ(canvas.At(end, 10), 0xFF000000u);
	EXPECT_TRUE(HasInk(canvas, end + 8, 2, end + 24, 15)) << "the end's number";
	EXPECT_TRUE(HasInk(canvas, beatX(20), 2, beatX(20) + 14, 15));
	EXPECT_EQ(canvas.At(beatX(24), 17), 0xFF8C8C8Cu);
	EXPECT_EQ(canvas.At(beatX(25), 17), 0xFFA8A8A8u);
	EXPECT_EQ(canvas.At(beatX(25) + 16, 17), kRulerPastEnd);
	// The master track without cells, the track's lane with its bar and beat lines and its
	// separator, up to the view's edge and no further.
	EXPECT_EQ(canvas.At(990, 30), 0xFFC6C6C6u);
	EXPECT_EQ(canvas.At(990, 60), 0xFFE6E6E6u);
	EXPECT_EQ(canvas.At(beatX(24), 60), 0xFFC4C4C4u);
	EXPECT_EQ(canvas.At(beatX(26), 60), 0xFFD9D9D9u);
	EXPECT_EQ(canvas.At(990, 79), kSeparator);
	EXPECT_EQ(canvas.At(990, 150), 0xFF7F7F7Fu);
	EXPECT_EQ(canvas.At(1050, 60), kUntouched);

	// Made wider, it draws to its new edge; what the song holds stays as it was.
	PlaceView(song.view.get(), PRect(0, 0, 1100, 200));
	Canvas wider(1100, 200, kUntouched);
	song.view->DrawView(&wider.bitmap);
	EXPECT_EQ(wider.At(1090, 30), 0xFFC6C6C6u);
	EXPECT_EQ(wider.At(1090, 60), 0xFFE6E6E6u);
	EXPECT_EQ(wider.At(1090, 79), kSeparator);
	EXPECT_EQ(song.view->ContentWidth(), end);
	EXPECT_EQ(song.view->LaneRecordAt(2)->width, 16 * 32 + 6);
	EXPECT_EQ(song.view->LaneAt(990, 60), nullptr);
}

TEST(SongViewDrawTest, TheMasterTrackShowsItsSwitchesCellsAndTheRegion)
{
	SongFixture song(8, PRect(0, 0, 1200, 100));
	StructureUnit* root = song.composition->RootUnit();
	StructureUnit* line = root->ChildAt(0)->ChildAt(0);
	line->ChildAt(1)->fSelected = 1;
	line->ChildAt(2)->fSelected = 1;
	line->ChildAt(2)->fRecordMark = 1;
	line->ChildAt(3)->fChord = Chord();
	song.Show();
	song.view->SetTimelinePosition(-1, false, false);
	Canvas plain(1200, 100, kUntouched);
	song.view->DrawView(&plain.bitmap);
	// A selected cell takes the selected shade unless it is being recorded into.
	const int32 cell = 156 + 128;
	EXPECT_EQ(plain.At(cell + 100, 36), SongViewServices::kDefaultSelectedCellColour);
	EXPECT_EQ(plain.At(cell + 128 + 100, 36), 0xFFFF8080u);
	EXPECT_EQ(plain.At(cell + 256 + 100, 36), SongViewServices::kDefaultFragmentColour);
	// "<unassigned>" for the fragment without a chord; chord names in the others.
	EXPECT_TRUE(HasInk(plain, cell + 384 + 4, 22, cell + 384 + 60, 38));
	EXPECT_TRUE(HasInk(plain, 160, 22, 175, 38));
	// The switches: the plain keyboard, the grey magnet.
	const uint32 keys = plain.At(1 + 8, 20 + 2 + 13);
	const uint32 magnet = plain.At(18 + 4, 20 + 2 + 5);

	// The chord override on, voice leading on, a region from bar 2 to 3.
	song.host.inputNotes = true;
	song.view->SetLiveChordLabel("(Hold Down A Chord) and a good deal more text");
	EXPECT_EQ(strlen(song.view->LiveChordLabel()), 31u);
	root->fVoiceLeadingMode = 1;
	song.host.regionSet = true;
	song.host.regionStart = kBar;
	song.host.regionEnd = 3 * kBar;
	Canvas live(1200, 100, kUntouched);
	song.view->DrawView(&live.bitmap);
	EXPECT_NE(live.At(1 + 8, 20 + 2 + 13), keys);
	EXPECT_NE(live.At(18 + 4, 20 + 2 + 5), magnet);
	EXPECT_EQ(live.At(156 + 128 + 16, 12), 0xFFCCCCFFu);
	EXPECT_EQ(live.At(156 + 3 * 128 + 16, 12), 0xFFFFFFFFu);
	EXPECT_EQ(live.At(156 + 16, 12), 0xFFFFFFFFu);
	root->fVoiceLeadingMode = 0;
}

TEST(SongViewDrawTest, RulerLabelsThinOutWithTheBeatWidth)
{
	struct Case {
		int32 beatWidth;
		int32 format;
		int32 beat;
		bool labelled;
	} cases[] = {
		{32, 0, 1, true},
		{20, 0, 97, true},
		{20, 0, 99, true},
		{20, 0, 100, false},
		{20, 0, 101, true},
		{12, 0, 3, false},
		{12, 0, 4, true},
		{6, 0, 2, false},
		{6, 0, 4, true},
		{10, 2, 2, false},
		{10, 2, 4, true},
		{20, 2, 1, false},
		{20, 2, 2, true},
		{30, 2, 3, true},
	};
	SongFixture song(32, PRect(0, 0, 600, 60));
	song.Show();
	for (const Case& c : cases) {
		song.view->SetBeatWidth(c.beatWidth, true);
		song.host.primaryFormat = c.format;
		// The beat's x put near 200 within the canvas.
		const int32 scroll = std::max(0, c.beat * c.beatWidth + 156 - 200);
		song.view->ScrollTo(PPoint((float)scroll, 0));
		ASSERT_EQ(song.view->ScrollOffset().x, (float)scroll);
		const int32 x = 156 + c.beat * c.beatWidth - scroll;
		Canvas canvas(600, 60, kUntouched);
		song.view->DrawView(&canvas.bitmap);
		// A label starts at its beat: ink right of the beat's x, none just left of it (where a
		// wide label of the beat before would run on).
		const bool starts =
			HasInk(canvas, x + 1, 2, x + 4, 13) && !HasInk(canvas, x - 1, 2, x + 1, 13);
		EXPECT_EQ(starts, c.labelled)
			<< "width " << c.beatWidth << " format " << c.format << " beat " << c.beat;
	}
}

TEST(SongViewDrawTest, TrackHeadersFollowTheHeaderThemeAndTheArmedTrack)
{
	SongFixture song(4, PRect(0, 0, 500, 200));
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetColour(0xFF3080C0);
	song.Show();
	struct Case {
		int32 theme;
		bool armed;
		uint32 header;
		uint32 strip;
	} cases[] = {
		{0, false, 0xFF3080C0, 0xFF3080C0},
		{0, true, 0xFF2A70A8, 0xFF2A70A8},
		{1, false, kGreyHeader, SaturateColor(0xFF3080C0, 40)},
		{1, true, 0xFF989898, SaturateColor(0xFF3080C0, 80)},
		{2, false, kGreyHeader, kGreyHeader},
	};
	for (const Case& c : cases) {
		song.editor.Set("trkhdr_theme", c.theme);
		track->SetInputArmedFlag(c.armed);
		Canvas canvas(500, 200, kUntouched);
		song.view->DrawView(&canvas.bitmap);
		// The lane spans rows 40 to 79; the icons stand in the first 16 rows of the header.
		EXPECT_EQ(canvas.At(100, 70), c.header) << c.theme << c.armed;
		EXPECT_EQ(canvas.At(3, 70), c.strip) << c.theme << c.armed;
		EXPECT_EQ(canvas.At(60, 79), kSeparator);
		EXPECT_EQ(canvas.At(300, 79), kSeparator);
	}
	// The mute and solo buttons are drawn from x = 7 and x = 24 of the first row.
	Canvas canvas(500, 200, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	EXPECT_NE(canvas.At(7, 48), canvas.At(5, 48));
	EXPECT_NE(canvas.At(30, 48), kGreyHeader);
}

TEST(SongViewDrawTest, TheCursorIsALineThroughTheLanesUnderATwelveRowHead)
{
	SongFixture song(4, PRect(0, 0, 800, 200));
	AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	song.view->SetTimelinePosition(-1, false, false);
	Canvas hidden(800, 200, kUntouched);
	song.view->DrawView(&hidden.bitmap);
	song.view->SetTimelinePosition(128, false, false);
	Canvas shown(800, 200, kUntouched);
	song.view->DrawView(&shown.bitmap);

	const int32 x = 156 + 16;
	const int32 y = 20;
	for (int32 row = 0; row < 60; row++)
		EXPECT_EQ(shown.At(x, y + row), 0xFF888888u) << row;
	EXPECT_EQ(shown.At(x, y + 60), hidden.At(x, y + 60));
	// The head: widening by a pixel each side for six rows, dark edges, lighter inside, the
	// top row dark without its corners.
	for (int32 row = 0; row < 12; row++) {
		const int32 half = std::min(row + 1, 6);
		const int32 py = y - 1 - row;
		for (int32 px = x - 8; px <= x + 8; px++) {
			const uint32 under = hidden.At(px, py);
			uint32 expected = under;
			if (row < 11 && (px == x - half || px == x + half))
				expected = BlendColor(under, 0x60000000);
			else if (row < 11 && px > x - half && px < x + half)
				expected = BlendColor(under, 0x60888888);
			else if (row == 11 && px > x - half && px < x + half)
				expected = BlendColor(under, 0x60000000);
			EXPECT_EQ(shown.At(px, py), expected) << "row " << row << " x " << px - x;
		}
	}

	// It shows up to 64 ticks past the song's end, and never in the header column.
	song.view->SetTimelinePosition(4 * kBar + 64, false, false);
	Canvas past(800, 200, kUntouched);
	song.view->DrawView(&past.bitmap);
	EXPECT_EQ(past.At(156 + 4 * 128 + 8, 50), 0xFF888888u);
	song.view->SetTimelinePosition(4 * kBar + 65, false, false);
	Canvas gone(800, 200, kUntouched);
	song.view->DrawView(&gone.bitmap);
	EXPECT_NE(gone.At(156 + 4 * 128 + 8, 50), 0xFF888888u);
	song.view->SetTimelinePosition(256, false, false);
	song.view->ScrollTo(PPoint(60, 0));
	Canvas scrolled(800, 200, kUntouched);
	song.view->DrawView(&scrolled.bitmap);
	EXPECT_NE(scrolled.At(156 + 32 - 60, 50), 0xFF888888u);
}

TEST(SongViewDrawTest, EnvelopeLanesShadeUnderTheirCurveAndMarkTheirPoints)
{
	SongFixture song(4, PRect(0, 0, 500, 200));
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	Modificator* envelope = AddShownEnvelope(track, {{0, 100.0f}, {2 * kBar, 100.0f}});
	song.Show();
	ASSERT_EQ(song.view->LaneRecordAt(3)->kind, kLaneEnvelope);
	Canvas high(500, 200, kUntouched);
	song.view->DrawView(&high.bitmap);
	envelope->ClearEnvelope(0);
	(void)envelope->AddEnvelopePoint(0, 0, 0.0f);
	Canvas low(500, 200, kUntouched);
	song.view->DrawView(&low.bitmap);

	// The lane spans rows 80 to 119. At the maximum the shade starts 3 rows below its top
	// (the row above it lightly shaded); at the minimum it is the bottom two rows.
	const int32 x = 300;
	EXPECT_EQ(high.At(x, 81), low.At(x, 81));
	EXPECT_EQ(high.At(x, 82), BlendColor(low.At(x, 82), 0x40000000));
	EXPECT_EQ(high.At(x, 83), BlendColor(low.At(x, 83), 0x40000000));
	EXPECT_EQ(high.At(x, 110), BlendColor(low.At(x, 110), 0x40000000));
	EXPECT_EQ(low.At(x, 118), high.At(x, 118));
	EXPECT_EQ(low.At(x, 117), high.At(x, 117));
	EXPECT_EQ(high.At(x, 116), BlendColor(low.At(x, 116), 0x40000000));
	// The marker of the point at two bars: 4 x 4 black around (156 + 256, 83).
	for (int32 dy = -2; dy < 2; dy++) {
		for (int32 dx = -2; dx < 2; dx++)
			EXPECT_EQ(high.At(156 + 256 + dx, 83 + dy), 0xFF000000u) << dx << "," << dy;
	}
	EXPECT_NE(high.At(156 + 256 + 2, 83), 0xFF000000u);
	// The label in the header.
	EXPECT_TRUE(HasInk(high, 11, 81, 80, 95));
	// A parameter whose lane takes no edits shows its curve without markers.
	(void)envelope->AddEnvelopePoint(0, 2 * kBar, 0.0f);
	Canvas marked(500, 200, kUntouched);
	song.view->DrawView(&marked.bitmap);
	EXPECT_EQ(marked.At(156 + 256, 117), 0xFF000000u);
	envelope->EditParamDefinition(0)->fStyle |= kParamStyleNoLaneEdits;
	Canvas unmarked(500, 200, kUntouched);
	song.view->DrawView(&unmarked.bitmap);
	EXPECT_NE(unmarked.At(156 + 256, 117), 0xFF000000u);
}

TEST(SongViewDrawTest, ControllerLanesDrawABarPerPointAndTheRangeSelection)
{
	SongFixture song(4, PRect(0, 0, 500, 200));
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	MIDIController* lane = AddShownController(track, 7, 0);
	(void)lane->AddPoint(kBeat, 127, 0, 0);
	(void)lane->AddPoint(3 * kBeat, 0, 0, 0);
	song.Show();
	Canvas plain(500, 200, kUntouched);
	song.view->DrawView(&plain.bitmap);

	// Rows 80 to 119: the value 127 reaches row 83, 0 only the bottom row 118.
	const int32 x = 156 + 32;
	EXPECT_EQ(plain.At(x - 2, 83), 0xFF808080u);
	EXPECT_EQ(plain.At(x - 2, 119), 0xFF808080u);
	EXPECT_EQ(plain.At(x, 83), 0xFF808080u);
	EXPECT_EQ(plain.At(x + 1, 100), 0xFF404040u);
	EXPECT_EQ(plain.At(x - 1, 119), 0xFF404040u);
	EXPECT_NE(plain.At(x, 82), 0xFF808080u);
	EXPECT_NE(plain.At(x + 2, 100), 0xFF404040u);
	EXPECT_EQ(plain.At(156 + 96, 118), 0xFF808080u);

	// A selection from beat 4 to 8 with soft ends over the full value range.
	ControllerRangeSelection& range = song.view->ControllerRange();
	range.lane = lane;
	range.anchorTick = 4 * kBeat;
	range.innerStart = 5 * kBeat;
	range.innerEnd = 7 * kBeat;
	range.endTick = 8 * kBeat;
	range.valueA = 127;
	range.valueB = 0;
	Canvas selected(500, 200, kUntouched);
	song.view->DrawView(&selected.bitmap);
	const int32 row = 100;
	EXPECT_EQ(selected.At(156 + 5 * 32 + 10, row),
		BlendColor(plain.At(156 + 5 * 32 + 10, row), 0x30000000));
	EXPECT_EQ(selected.At(156 + 4 * 32, row), plain.At(156 + 4 * 32, row));
	EXPECT_NE(selected.At(156 + 4 * 32 + 24, row), plain.At(156 + 4 * 32 + 24, row));
	EXPECT_EQ(selected.At(156 + 8 * 32 + 4, row), plain.At(156 + 8 * 32 + 4, row));
	// Another lane's selection is not drawn.
	range.lane = nullptr;
	Canvas cleared(500, 200, kUntouched);
	song.view->DrawView(&cleared.bitmap);
	EXPECT_EQ(cleared.pixels, plain.pixels);
}

TEST(SongViewDrawTest, TheGroupListOverflowsAndTracksItSkipsShiftNoRow)
{
	SongFixture song(4, PRect(0, 0, 500, 400));
	for (int32 i = 0; i < 13; i++)
		AddTrackWithPhrases(song.composition.get(), 4, 0, 4);
	// The metronome's track after them: it takes no row and the overflow row does not count it.
	Track* metronome = song.composition->AddTrack(nullptr);
	metronome->SetID(kMetronomeTrackID);
	song.composition->SetGroupTrackMode(1);
	song.Show();
	Canvas canvas(500, 400, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	GroupTrackList& list = song.view->GroupList();
	// Thirteen tracks fill the 13 rows of a 256-pixel lane: no overflow row.
	EXPECT_EQ(list.rowsDrawn, 13);
	EXPECT_EQ(list.hasMore, 0);
	EXPECT_EQ(list.top, 40 + 16);
	EXPECT_EQ(list.rowHeight, 18);
	for (int32 row = 0; row < 13; row++)
		EXPECT_EQ(list.rowTracks[row], row) << row;

	// Two more tracks after the metronome: the 13th row stands for the last three.
	AddTrackWithPhrases(song.composition.get(), 4, 0, 4);
	AddTrackWithPhrases(song.composition.get(), 4, 0, 4);
	song.view->Rebuild();
	song.view->GroupList().lastLaneHeight = 0;
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(list.rowsDrawn, 13);
	EXPECT_EQ(list.hasMore, 1);
	EXPECT_EQ(list.rowTracks[12], -1);
	EXPECT_EQ(list.rowTracks[11], 11);
	EXPECT_EQ(list.pickedTrack, 11);
	EXPECT_TRUE(HasInk(canvas, 10, 56 + 12 * 18 + 2, 140, 56 + 13 * 18 - 3));
	// A track picked from the overflow shows in the row above it; a picked track that is gone
	// shows the row's own track.
	list.pickedTrack = 14;
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(list.rowTracks[11], 14);
	list.pickedTrack = 13;
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(list.rowTracks[11], 11);
	list.pickedTrack = 40;
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(list.rowTracks[11], 11);
}

// A name cut for want of room ends in "...": the group track's title before the overwrite switch,
// a grouped track's name at its row's end, a placement's label at the song's end.
TEST(SongViewDrawTest, CutNamesInTheGroupTrackAndAtTheSongsEndEndInDots)
{
	SongFixture song(4, PRect(0, 0, 800, 300));
	Track* track = AddTrackWithPhrases(song.composition.get(), 3);
	track->SetName("Yamaha Grand Piano of the Concert Hall");
	PlacedPhrase* placement = PlaceNotes(track, 3 * kBar, 2 * kBar, {{0, 256, 60}},
		"A phrase that runs far past the end of the song");
	ASSERT_NE(placement, nullptr);
	song.composition->SetPhraseNames(1);
	song.composition->SetGroupTrackMode(1);
	song.Show();
	Canvas canvas(800, 300, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	const GroupTrackList& list = song.view->GroupList();
	ASSERT_GE(list.rowsDrawn, 1);
	EXPECT_TRUE(EndsInDots(canvas, 20, 41, 90, 55)) << "the title";
	EXPECT_TRUE(EndsInDots(canvas, 60, list.top + 1, 150, list.top + list.rowHeight - 1))
		<< "the row";
	// The song's end at 156 + 16 beats of 32 pixels; the label over the last bar's box, in the
	// row above its first note.
	const int32 end = 156 + 16 * 32;
	EXPECT_TRUE(EndsInDots(canvas, 156 + 12 * 32 + 20, 136, end, 152)) << "the placement's label";
	EXPECT_FALSE(HasInk(canvas, end + 1, 56, 800, 250));
}

TEST(SongViewDrawTest, NothingIsDrawnThroughATrackOrACompositionThatIsGone)
{
	SongFixture song(4, PRect(0, 0, 500, 200));
	AddTrackWithPhrases(song.composition.get(), 4);
	Track* second = AddTrackWithPhrases(song.composition.get(), 4);
	AddShownController(second, 7, 4);
	song.Show();
	// The second track deleted by an edit that has not rebuilt the view yet.
	{
		PAutoLocker locker(&song.editor.songLock);
		delete song.composition->RemoveTrackByID(second->ID());
	}
	Canvas canvas(500, 200, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	EXPECT_EQ(canvas.At(100, 100), kGreyHeader);
	EXPECT_EQ(canvas.At(100, 119), kSeparator);
	EXPECT_EQ(canvas.At(300, 100), kUntouched);
	EXPECT_EQ(canvas.At(300, 130), kUntouched);

	// A composition the editor has let go of: only the background is drawn.
	Composition other;
	song.editor.composition = &other;
	Canvas replaced(500, 200, kUntouched);
	song.view->DrawView(&replaced.bitmap);
	EXPECT_EQ(replaced.At(100, 10), kUntouched);
	EXPECT_EQ(replaced.At(300, 60), kUntouched);
	song.editor.composition = song.composition.get();
}

TEST(SongViewDrawTest, AViewWithoutLanesFillsItsBackground)
{
	FakeEditor editor;
	SongView view;
	PlaceView(&view, PRect(0, 0, 400, 100));
	Canvas canvas(400, 100, kUntouched);
	view.DrawView(&canvas.bitmap);
	EXPECT_EQ(canvas.At(300, 50), 0xFF7F7F7Fu);
	EXPECT_EQ(canvas.At(60, 50), BlendColor(0xFF7F7F7F, 0x10000000));
	EXPECT_EQ(SongView::HeaderColour(), BlendColor(0xFF7F7F7F, 0x10000000));
}

TEST(SongViewDrawTest, TheOverlayNeedsTwoPointsOrAText)
{
	SongFixture song(4, PRect(0, 0, 500, 200));
	song.Show();
	Canvas plain(500, 200, kUntouched);
	song.view->DrawView(&plain.bitmap);
	SongViewOverlay& overlay = song.view->Overlay();
	overlay.flags = 3;
	overlay.pointCount = 1;
	overlay.points[0] = PPoint(200, 100);
	overlay.lineColor = 0xFFFF9600;
	Canvas one(500, 200, kUntouched);
	song.view->DrawView(&one.bitmap);
	EXPECT_EQ(one.pixels, plain.pixels);
	overlay.pointCount = 2;
	overlay.points[1] = PPoint(300, 100);
	strcpy(overlay.text, "+12");
	overlay.textPosition = PPoint(320, 90);
	overlay.textColor = 0xFF888888;
	Canvas drawn(500, 200, kUntouched);
	song.view->DrawView(&drawn.bitmap);
	EXPECT_EQ(drawn.At(250, 100) & 0xFFFFFF, 0xFF9600u);
	EXPECT_TRUE(HasInk(drawn, 320, 90, 345, 105) || drawn.At(325, 97) != plain.At(325, 97));
}
