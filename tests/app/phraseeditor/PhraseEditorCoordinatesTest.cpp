// The piano roll's coordinates: tick and note mappings, beat width, zoom steps and rounding,
// scrolling, the note range that follows the phrases, snapping and the preferred size.
#include <gtest/gtest.h>

#include "PhraseEditorTestSupport.h"

TEST(PhraseEditorCoordinatesTest, BeatWidthIsLimitedWhereItIsSet)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	const struct {
		int32 maximum, width, expected;
	} cases[] = {{1024, 0, 1}, {1024, -7, 1}, {1024, 5000, 1024}, {200, 500, 200}, {0, 40, 1}};
	for (const auto& c : cases) {
		element.SetMaxBeatWidth(c.maximum);
		element.SetBeatWidth(c.width);
		EXPECT_EQ(element.BeatWidth(), c.expected) << c.width << " under " << c.maximum;
	}
	element.SetMaxBeatWidth(1024);
	// A range of 100 ticks counts as one beat.
	element.SetTimeRange(0, 100);
	element.SetWidth(100);
	EXPECT_EQ(element.BeatWidth(), 100);
	element.SetTimeRange(0, 2048);
	element.SetWidth(3);
	EXPECT_EQ(element.BeatWidth(), 1);
}

TEST(PhraseEditorCoordinatesTest, ZoomRoundsToStepsAndZoomStepsClamp)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetMaxZoom(16);
	const struct {
		float zoom, expected;
	} rounding[] = {{0.3f, 0.25f}, {0.1f, 0.2f}, {0.0f, 0.2f}, {0.6f, 0.5f}, {7.9f, 7.0f},
		{40.0f, 16.0f}};
	for (const auto& c : rounding) {
		element.SetZoom(c.zoom);
		EXPECT_EQ(element.Zoom(), c.expected) << c.zoom;
	}
	const struct {
		float from;
		int32 steps;
		float expected;
	} steps[] = {{0.25f, 1, 3.0f}, {0.25f, 5, 4.0f}, {3.0f, -1, 3.0f}, {6.0f, -2, 4.0f},
		{15.0f, 4, 16.0f}};
	for (const auto& c : steps) {
		PhraseEditorElement fresh(kPEOptionsSongLane, kPEModeSongPhrases);
		fresh.SetMaxZoom(16);
		fresh.SetZoom(c.from);
		fresh.ZoomSteps(c.steps);
		EXPECT_EQ(fresh.Zoom(), c.expected) << c.from << " by " << c.steps;
	}
	// The single-row view keeps its 18 pixels.
	PhraseEditorElement rhythm(kPEOptionsRhythmEditor, kPEModeRhythm);
	rhythm.SetZoom(5);
	EXPECT_EQ(rhythm.Zoom(), 18.0f);
}

TEST(PhraseEditorCoordinatesTest, ZoomChoosesTheShownRows)
{
	// Centred rows: 12 rows of 10 pixels in 150 leave 15 spare pixels: one row below and one
	// above, 5 pixels of offset.
	PhraseEditorElement centred(kPECentreRows, kPEModeDisplay);
	centred.SetMinVisibleNotes(1);
	centred.SetNoteRange(71, 60);
	centred.SetHeight(150);
	centred.SetZoom(10);
	EXPECT_EQ(centred.BottomNote(), 59);
	EXPECT_EQ(centred.TopNote(), 72);
	EXPECT_EQ(centred.YOffset(), 5);
	// Without centring the extra rows that fit go half below the content.
	PhraseEditorElement plain(0, kPEModeDisplay);
	plain.SetMinVisibleNotes(1);
	plain.SetNoteRange(71, 60);
	plain.SetHeight(200);
	plain.SetZoom(10);
	EXPECT_EQ(plain.BottomNote(), 56);
	EXPECT_EQ(plain.TopNote(), 71);
	// An inverted content range divides by no row count.
	plain.SetNoteRange(50, 60);
	plain.SetZoom(10);
	EXPECT_EQ(plain.Zoom(), 10.0f);
}

TEST(PhraseEditorCoordinatesTest, TicksAndNotesMapToPixelsAndBack)
{
	auto element = MakeElement(kPEOptionsSongLane, kPEModeSongPhrases, PRect(100, 50, 400, 210));
	element->SetTimeRange(512, 4096);
	// Grid left: frame left plus the 6-pixel indent.
	EXPECT_EQ(element->GridLeft(), 106.0f);
	EXPECT_EQ(element->TickToX(512), 106.0f);
	EXPECT_EQ(element->TickToX(512 + 256), 138.0f);
	EXPECT_EQ(element->TickToX(512 + 100), 118.0f);  // 100 x 32 / 256 = 12.5, down
	EXPECT_EQ(element->TickToX(512 - 1), 105.0f);    // the shift rounds down below 0 too
	EXPECT_EQ(element->NoteToY(60), 210.0f);
	EXPECT_EQ(element->NoteToY(61.5f), 195.0f);
	EXPECT_EQ(element->YToNote(205, true), 60);
	EXPECT_EQ(element->YToNote(199, true), 61);
	EXPECT_EQ(element->YToNote(40, true), -1);
	// A little below the lowest row truncates towards zero, to the bottom note.
	EXPECT_EQ(element->YToNote(214, false), 60);
	EXPECT_EQ(element->YToNoteF(195, false), 61.5f);
	EXPECT_EQ(element->YToNoteWith(190, false, 30, 5, 0), 34);

	// Left of the grid: the start, whatever the snap; at or past the end: the end less a step.
	EXPECT_EQ(element->XToSnappedTick(90, 64, false), 512);
	EXPECT_EQ(element->XToSnappedTick(138, 0, false), 768);
	EXPECT_EQ(element->XToSnappedTick(145, 64, false), 832);  // tick 824: nearest 64
	EXPECT_EQ(element->XToSnappedTick(145, 64, true), 768);
	EXPECT_EQ(element->XToSnappedTick(100000, 64, false), 4096 - 64);
	EXPECT_EQ(element->XToSnappedTick(1e30f, 1, false), 4095);
}

TEST(PhraseEditorCoordinatesTest, NoteRangeFollowsThePhrasesInTheTimeRange)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetTimeRange(0, 1024);
	element.SetHeight(120);
	element.SetMinVisibleNotes(12);
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 48);
	EXPECT_EQ(element.ContentTopNote(), 72);

	// The keys of the shown copy's notes, clamped to the rows there are; a phrase without notes
	// shows the octave above middle C.
	const struct {
		int16 low, high;
		int16 bottom, top;
	} cases[] = {{-20, 80, -12, 80}, {30, 150, 30, 140}, {0, 0, 60, 72}};
	for (const auto& c : cases) {
		PhraseEditorElement lane(kPEOptionsSongLane, kPEModeSongPhrases);
		lane.SetTimeRange(0, 1024);
		lane.SetMinVisibleNotes(1);
		auto placement = c.low == c.high
			? MakePlacement(0, 1024, {})
			: MakePlacement(0, 1024, {{0, 256, c.low}, {256, 256, c.high}});
		lane.AddPhrase(placement.get());
		lane.UpdateNoteRange();
		EXPECT_EQ(lane.ContentBottomNote(), c.bottom) << c.low << ".." << c.high;
		EXPECT_EQ(lane.ContentTopNote(), c.top) << c.low << ".." << c.high;
	}

	// The last pass over a placement may have been over its other copy (the edit copy's keys
	// resolved beyond the chord after a render): the rows follow the copy the lane draws.
	{
		auto placement = MakePlacement(0, 1024, {{0, 256, 60}, {256, 256, 67}});
		placement->GetEditCopy()->Events()[1].fKey = 79;
		placement->SetKeyRange(60, 79);
		for (const int32 mode : {kPEModeSongPhrases, kPEModeSongNotes}) {
			PhraseEditorElement lane(kPEOptionsSongLane, mode);
			lane.SetTimeRange(0, 1024);
			lane.SetMinVisibleNotes(1);
			lane.SetNoteRangeMargin(0);
			lane.AddPhrase(placement.get());
			lane.UpdateNoteRange();
			EXPECT_EQ(lane.ContentTopNote(), mode == kPEModeSongNotes ? 79 : 67) << mode;
		}
	}

	// A phrase outside the time range does not count; the margin and the fewest rows widen.
	auto inside = MakePlacement(0, 512, {{0, 256, 64}, {256, 256, 66}});
	auto outside = MakePlacement(2048, 512, {{0, 256, 20}});
	element.SetNoteRangeMargin(2);
	element.AddPhrase(inside.get());
	element.AddPhrase(outside.get());
	element.UpdateNoteRange();
	// 62 to 68 with the margin, widened a row each way until 12 apart.
	EXPECT_EQ(element.ContentBottomNote(), 59);
	EXPECT_EQ(element.ContentTopNote(), 71);
}

TEST(PhraseEditorCoordinatesTest, ScrollingKeepsTheUsersBottomNoteAndZoom)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetTimeRange(0, 1024);
	element.SetHeight(120);
	element.SetMaxZoom(16);
	element.UpdateNoteRange();
	const float zoom = element.Zoom();
	element.ScrollNotes(-100);
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 0);
	EXPECT_EQ(element.YOffset(), 0);
	EXPECT_EQ(element.Zoom(), zoom);
	element.ScrollNotes(500);
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 96);
	// Pixels: whole rows scroll the notes, the rest moves the offset.
	element.ScrollNotes(-46);
	element.ScrollPixels(2.5f * zoom);
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 53);
	EXPECT_EQ(element.YOffset(), (int32)zoom - (int32)(0.5f * zoom));
	element.ScrollPixels(NAN);
	EXPECT_EQ(element.ContentBottomNote(), 53);
}

TEST(PhraseEditorCoordinatesTest, PreferredSizeAndSteps)
{
	PhraseEditorElement rhythm(kPEOptionsRhythmEditor, kPEModeRhythm);
	rhythm.SetNoteRange(100, 20);
	rhythm.SetTimeRange(0, 1024);
	rhythm.SetBeatWidth(30);
	rhythm.SetSnapTicks(64);
	rhythm.CalcPreferredSize();
	float width, height;
	rhythm.GetPreferredSize(&width, &height);
	EXPECT_EQ(height, 18.0f);
	EXPECT_EQ(width, 126.0f);  // 4 beats of 30 and the indent
	EXPECT_EQ(rhythm.SnapTicks(), 64);

	PhraseEditorElement notes(0, kPEModeDisplay);
	notes.SetZoom(5);
	notes.SetNoteRange(71, 60);
	notes.SetWidth(300);
	notes.CalcPreferredSize();
	notes.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 300.0f);
	EXPECT_EQ(height, 60.0f);
	// Without an editor the settings give their defaults.
	notes.SetSnapTicks(-1);
	notes.SetGridTicks(0);
	EXPECT_EQ(notes.SnapTicks(), 64);
	EXPECT_EQ(notes.GridTicks(), 64);
}
