// The controller-lane editor: mapping, the point under the pointer and the tool drags, driven
// through a scripted pointer.
#include "app/songeditor/ControllerLane.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "phrases/MIDIController.h"
#include "support/Wait.h"

#include "SongEditorTestSupport.h"

using songeditortest::kBar;
using songeditortest::kBeat;
using songeditortest::ScriptedInput;
using songeditortest::SongEditorFixture;

namespace {

// A lane at (150, 100), 132 pixels high: one pixel per value step of 0..127 and, at 32 pixels
// a beat, 8 ticks a pixel; tick 0 lies at x 156.
struct LaneSong : SongEditorFixture {
	// The nine points all hold 10 and lie 256 ticks apart, so index i is tick 256 * i: ValueAt(4)
	// reads tick 1024. Tests that add or replace points shift this numbering.
	LaneSong()
	{
		track = composition->AddTrack(nullptr);
		controller = track->AddControllerLane(7, 0, nullptr, kStatusControlChange, 1);
		controller->ClearPoints();
		for (int32 tick = 0; tick <= 2048; tick += 256)
			(void)controller->AddPoint(tick, 10.0f, 0, 0);
		controller->fDefinition.fMinimum = 0;
		controller->fDefinition.fMaximum = 127;
		view->SetComposition(composition.get());
		lane.kind = kLaneController;
		lane.track = track;
		lane.controller = controller;
		lane.startTick = 0;
		lane.lengthTicks = 4096;
		lane.x = 150;
		lane.y = 100;
		lane.width = 6 + 512;
		lane.height = 132;
		// Cleared last, so that a test can compare the whole history with what its own drag
		// recorded.
		editor.history.clear();
	}

	// X and Y repeat the lane's mapping by hand, so the tests do not lean on the editor's own
	// functions. They hold for this lane alone: height 132 and range 0..127 put value 127 at y 103
	// and value 0 at y 230, which leaves 3 pixels above and 2 below. Tick 256 gives 156 + 32 =
	// 188.
	static float X(int32 tick) { return 156.0f + (float)tick / 8.0f; }
	static float Y(float value) { return 230.0f - value; }

	float ValueAt(int32 index) const
	{
		// Both start at 0, so an index for which GetPoint writes nothing reads as value 0.
		int32 tick = 0;
		float value = 0;
		(void)controller->GetPoint(index, &tick, &value);
		return value;
	}

	Track* track = nullptr;
	MIDIController* controller = nullptr;
	SongViewLane lane;
};

using Step = ScriptedInput::Step;

}  // namespace

TEST(ControllerLaneTest, TicksAndValuesMapToTheLaneAndBack)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	float x = 0;
	float y = 0;
	float fraction = 0;
	editor.EventToPoint(song.lane, 0, 127.0f, &x, &y, &fraction);
	EXPECT_EQ(x, 156.0f);
	EXPECT_EQ(y, 103.0f);
	editor.EventToPoint(song.lane, 256, 0.0f, &x, &y, nullptr);
	EXPECT_EQ(x, 188.0f);
	EXPECT_EQ(y, 230.0f);
	// The exact height would be 229.5: y comes back as the whole pixel 229 and the remaining half
	// in the fraction. The calls here also show that each output may be null.
	editor.EventToPoint(song.lane, 0, 0.5f, nullptr, &y, &fraction);
	EXPECT_EQ(y, 229.0f);
	EXPECT_FLOAT_EQ(fraction, 0.5f);

	int32 tick = 0;
	float value = 0;
	// A tenth of a pixel left of tick 0 is -0.8 ticks, which is cut towards zero and not down to
	// -1.
	editor.PointToEvent(song.lane, 155.9f, 103.0f, &tick, &value);
	EXPECT_EQ(tick, 0);
	EXPECT_FLOAT_EQ(value, 127.0f);
	// 32 pixels left of tick 0 gives -32 * 8 = -256: ticks before the lane's start are not clamped
	// here, so a caller has to expect negative ones.
	editor.PointToEvent(song.lane, 124.0f, 230.0f, &tick, &value);
	EXPECT_EQ(tick, -256);
	EXPECT_FLOAT_EQ(value, 0.0f);
}

TEST(ControllerLaneTest, AnEmptyRangeOrAFlatLaneDividesByNothing)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	// With minimum and maximum equal, turning a value into a height would divide 0 by 0. The value
	// then lies on the bottom line, and each height maps back to 64.
	song.controller->fDefinition.fMinimum = 64;
	song.controller->fDefinition.fMaximum = 64;
	float y = 0;
	editor.EventToPoint(song.lane, 0, 64.0f, nullptr, &y, nullptr);
	EXPECT_EQ(y, 230.0f);
	float value = 0;
	editor.PointToEvent(song.lane, 200.0f, 150.0f, nullptr, &value);
	EXPECT_EQ(value, 64.0f);

	SongViewLane flat = song.lane;
	// The margins of 3 and 2 pixels use up the whole height of 5, so no pixel is left for values.
	// The range is a real one again, 64..127, and the height 103 is the lane's top plus 3, while
	// the way back yields the minimum, 64.
	flat.height = 5;
	song.controller->fDefinition.fMaximum = 127;
	editor.EventToPoint(flat, 0, 100.0f, nullptr, &y, nullptr);
	EXPECT_EQ(y, 103.0f);
	editor.PointToEvent(flat, 200.0f, 101.0f, nullptr, &value);
	EXPECT_EQ(value, 64.0f);

	// A drawing drag on the empty range keeps every value inside it.
	song.controller->fDefinition.fMaximum = 64;
	// The points start at 10, outside the range 64..64, and the stroke runs over two different
	// heights; still each of them must end at exactly 64.
	editor.SetEditMode(kLaneModeLineSet);
	ScriptedInput input({{PPoint(LaneSong::X(0), 120), 1, 0},
		{PPoint(LaneSong::X(2048), 110), 1, 0}, {PPoint(LaneSong::X(2048), 110), 0, 0}});
	// DragTool runs the whole drag before it returns, reading the pointer from the script, so the
	// ScriptedInput has to exist first. A step is the position, the buttons and the modifier keys;
	// the step without a button ends the drag.
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), 120));
	for (int32 i = 0; i < song.controller->CountPoints(); i++)
		EXPECT_EQ(song.ValueAt(i), 64.0f) << i;
}

TEST(ControllerLaneTest, NearestPointLooksOnlyAsFarAsTheFirstPointRightOfThePointer)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	song.controller->ClearPoints();
	// 2 pixels left of x 200, then 3 and 4 pixels right.
	(void)song.controller->AddPoint(8 * 42, 0.0f, 0, 0);
	(void)song.controller->AddPoint(8 * 47, 127.0f, 0, 0);
	(void)song.controller->AddPoint(8 * 48, 127.0f, 0, 0);
	// The points lie at x 198, 203 and 204. The nearest is 2 pixels away and is reported as 4, so
	// the distance is a square and has to be compared with squared limits. The values 0 and 127, a
	// full lane apart in height, play no part in it.
	LanePointHit hit = editor.FindNearestPoint(song.lane, 200.0f, 20.0f);
	EXPECT_EQ(hit.index, 0);
	EXPECT_FLOAT_EQ(hit.distance, 4.0f);

	SongViewLane later = song.lane;
	// All three points, at ticks 336, 376 and 384, lie before the start tick 1000, and the index
	// is then -1; callers must test for it before they use the hit.
	later.startTick = 1000;
	EXPECT_EQ(editor.FindNearestPoint(later, 200.0f, 20.0f).index, -1);
}

TEST(ControllerLaneTest, LineToolSetsTheValuesBetweenItsEndsAndRecordsOneStep)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeLineSet);
	// From value 0 at tick 0 to value 128 (clamped to the top, 127) at tick 2048.
	ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(0)), 1, 0},
		{PPoint(LaneSong::X(1024), LaneSong::Y(64)), 1, 0},
		{PPoint(LaneSong::X(2048), LaneSong::Y(127)), 1, 0},
		{PPoint(LaneSong::X(2048), LaneSong::Y(127)), 0, 0}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(0)));
	ASSERT_EQ(song.controller->CountPoints(), 9);
	// Tick 1024 must end at 127 * 4 / 8 = 63.5. The move in between passed there at 64, so the
	// tight tolerance also shows that the final line, and not an earlier one, set the value.
	for (int32 i = 0; i <= 8; i++)
		EXPECT_NEAR(song.ValueAt(i), 127.0f * (float)i / 8.0f, 0.01f) << i;
	EXPECT_EQ(song.editor.history, std::vector<std::string>{"Controller edited (Line Tool)"});
	// The release clears the overlay's flags but leaves its text, which is why the last value
	// shown can still be read.
	EXPECT_EQ(song.view->Overlay().flags, 0);
	EXPECT_STREQ(song.view->Overlay().text, "127");
}

TEST(ControllerLaneTest, ReplaceToolsFillTheGridAndFreehandFollowsTheStroke)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeLineReplace);
	editor.SetSnapTicks(64);
	ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(50)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(50)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(50)), 0, 0}});
	// The nine grid points take the place of the old ones at 0, 256 and 512, so the total is 9 + 6
	// and not 9 + 9. Both ends of the line belong to the replaced range.
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(50)));
	// Ticks 0, 64, ..., 512 on the grid, then the old points from 768.
	ASSERT_EQ(song.controller->CountPoints(), 9 + 6);
	for (int32 i = 0; i < 9; i++) {
		int32 tick = 0;
		float value = 0;
		(void)song.controller->GetPoint(i, &tick, &value);
		EXPECT_EQ(tick, i * 64);
		EXPECT_FLOAT_EQ(value, 50.0f);
	}

	LaneSong freehand;
	ControllerLane drawer(freehand.view.get());
	drawer.SetEditMode(kLaneModeFreehandSet);
	ScriptedInput stroke({{PPoint(LaneSong::X(0), LaneSong::Y(20)), 1, 0},
		{PPoint(LaneSong::X(1024), LaneSong::Y(20)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(90)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(90)), 0, 0}});
	drawer.DragTool(freehand.lane, PPoint(LaneSong::X(0), LaneSong::Y(20)));
	EXPECT_FLOAT_EQ(freehand.ValueAt(0), 20.0f);
	EXPECT_FLOAT_EQ(freehand.ValueAt(2), 90.0f);
	// Index 3 is tick 768, halfway back from 1024 at value 20 to 512 at value 90, hence 55. The
	// way back overwrites what the way out drew there, while the turning point at 1024 keeps its
	// 20.
	EXPECT_NEAR(freehand.ValueAt(3), 55.0f, 0.01f);
	EXPECT_FLOAT_EQ(freehand.ValueAt(4), 20.0f);
	// The stroke turned: the preview restarts at the turn.
	EXPECT_EQ(freehand.view->Overlay().pointCount, 2);
	EXPECT_EQ(freehand.editor.history, std::vector<std::string>{"Controller edited (Freehand)"});
}

TEST(ControllerLaneTest, VelocityLaneWritesTheNotesBackAtTheRelease)
{
	LaneSong song;
	PlacedPhrase* placement = songviewtest::PlaceNotes(song.track, 0, kBar,
		{{0, 256, 60}, {256, 256, 64}, {512, 256, 67}});
	ASSERT_NE(placement, nullptr);
	SongEditorFixture::SelectNotes(placement, {});
	// The lane's points come from the notes, so the notes have to be placed before it is built.
	// The range is set to 0..127 afterwards because X and Y count on it.
	song.track->BuildVelocityLane();
	MIDIController* velocity = song.track->VelocityLane();
	ASSERT_NE(velocity, nullptr);
	velocity->fDefinition.fMinimum = 0;
	velocity->fDefinition.fMaximum = 127;
	// The drag works on the controller named in the lane record, so this alone turns it from the
	// volume lane to the velocities.
	song.lane.controller = velocity;
	ControllerLane editor(song.view.get());
	// Replace adds no point to a lane of fixed events.
	editor.SetEditMode(kLaneModeLineReplace);
	ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(40)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(40)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(40)), 0, 0}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(40)));
	EXPECT_EQ(velocity->CountPoints(), 3);
	// The notes themselves are read here, not the lane's points, to show that the values reached
	// the phrase. The note at 512 lies right at the end of the line and is included.
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(placement->GetPhrase()->GetEvent(i)->fLevelCode, 40) << i;
	EXPECT_EQ(song.editor.history, std::vector<std::string>{"Controller edited (Line Tool)"});
}

TEST(ControllerLaneTest, ShiftDragSelectsWithFadesWhereTheKeyWasLetGoAndPressedAgain)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeLineSet);
	const float y = LaneSong::Y(60);
	// The third number of a step is the modifier: 1 is Shift. It is up from 512 and down again
	// from 1536, which become the inner bounds, while the press at 256 and the release at 2048 are
	// the outer ones. The step at 768, with the key still up, moves no bound.
	ScriptedInput input({{PPoint(LaneSong::X(256), y), 1, 1}, {PPoint(LaneSong::X(512), y), 1, 0},
		{PPoint(LaneSong::X(768), y), 1, 0}, {PPoint(LaneSong::X(1536), y), 1, 1},
		{PPoint(LaneSong::X(2048), y), 1, 1}, {PPoint(LaneSong::X(2048), y), 0, 0}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(256), y));
	// This refers to the view's own selection, so the checks after the second drag see the new
	// bounds without fetching it again.
	const ControllerRangeSelection& selection = song.view->ControllerRange();
	EXPECT_EQ(selection.lane, song.controller);
	EXPECT_EQ(selection.anchorTick, 256);
	EXPECT_EQ(selection.innerStart, 512);
	EXPECT_EQ(selection.innerEnd, 1536);
	EXPECT_EQ(selection.endTick, 2048);
	// The pointer stayed at value 60, yet the selection spans the full range: a Shift drag picks
	// ticks only, unlike the Alt drag, which also takes a band of values.
	EXPECT_EQ(selection.valueA, 0.0f);
	EXPECT_EQ(selection.valueB, 127.0f);
	// A selection changes no point and records nothing.
	EXPECT_FLOAT_EQ(song.ValueAt(1), 10.0f);
	EXPECT_TRUE(song.editor.history.empty());

	// Shift held throughout: no fade zones.
	ScriptedInput held({{PPoint(LaneSong::X(256), y), 1, 1}, {PPoint(LaneSong::X(1024), y), 1, 1},
		{PPoint(LaneSong::X(1024), y), 0, 1}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(256), y));
	// Without fades the inner bounds coincide with the outer ones, 256 and 1024.
	EXPECT_EQ(selection.innerStart, 256);
	EXPECT_EQ(selection.innerEnd, 1024);
}

TEST(ControllerLaneTest, ScaleAndOffsetFollowThePointerHeightAndClampAtTheRelease)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeScaleSelection);
	// Base line at y 230; a press 40 above it, moved up by half that: factor 1.5.
	ScriptedInput scale({{PPoint(300, 190), 1, 0}, {PPoint(300, 150), 1, 0},
		{PPoint(300, 170), 1, 0}, {PPoint(300, 170), 0, 0}});
	// The move to y 150 gives 80 / 40 = 2, the last one 60 / 40 = 1.5. The result is 15 because
	// each move starts from the values held at the press; scaling the doubled 20 again would give
	// 30.
	editor.DragTool(song.lane, PPoint(300, 190));
	for (int32 i = 0; i < song.controller->CountPoints(); i++)
		EXPECT_NEAR(song.ValueAt(i), 15.0f, 0.001f) << i;
	EXPECT_STREQ(song.view->Overlay().text, "*1.500");
	EXPECT_EQ(song.editor.history, std::vector<std::string>{"Controller edited (Scale Selection)"});

	// Offset: up 128 pixels and back down to 100 above the press adds 100; clamped at 127.
	(void)song.controller->AddPoint(3000, 120.0f, 0, 0);
	editor.SetEditMode(kLaneModeOffsetSelection);
	ScriptedInput offset({{PPoint(300, 229), 1, 0}, {PPoint(300, 101), 1, 0},
		{PPoint(300, 129), 1, 0}, {PPoint(300, 129), 0, 0}});
	editor.DragTool(song.lane, PPoint(300, 229));
	// 100 pixels add 127 * 100 / 128 = 99.22, so 15 becomes 114.22 and the label shows 99. On the
	// way the offset reached 127 and the value 142; clamping it there and then coming down 28
	// pixels would have left about 99.
	EXPECT_NEAR(song.ValueAt(0), 15.0f + 127.0f * 100.0f / 128.0f, 0.01f);
	// This is the point added with 120, which would reach 219 and stops at the maximum.
	EXPECT_EQ(song.ValueAt(song.controller->CountPoints() - 1), 127.0f);
	EXPECT_STREQ(song.view->Overlay().text, "+99");
}

TEST(ControllerLaneTest, ExponentialAndCurveToolsRiseFromThePressTowardsThePointer)
{
	// Halfway along: 2^-1 / 3.9375 of the rise for the exponential, half of it for the curve.
	struct Case {
		int32 mode;
		const char* history;
		// The value expected at index 4, tick 1024, the middle of the drag. For the exponential,
		// 126 * 0.5 / 3.9375 = 16.
		float halfway;
	};
	for (const Case& c :
		{Case{kLaneModeExponentialSet, "Controller edited (Exponential Tool)", 126.0f / 7.875f},
			Case{kLaneModeCurveSet, "Controller edited (Curve Tool)", 63.0f}}) {
		// Each case needs a fresh song, since a drag changes the points and adds to the history.
		LaneSong song;
		ControllerLane editor(song.view.get());
		editor.SetEditMode(c.mode);
		ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(0)), 1, 0},
			{PPoint(LaneSong::X(2048), LaneSong::Y(126)), 1, 0},
			{PPoint(LaneSong::X(2048), LaneSong::Y(126)), 0, 0}});
		editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(0)));
		EXPECT_EQ(song.editor.history, std::vector<std::string>{c.history});
		EXPECT_EQ(song.view->Overlay().pointCount, 128);
		// Index 8 stays out of this loop: it keeps its old 10, while index 7 has already risen
		// above that.
		for (int32 i = 1; i < 8; i++)
			EXPECT_GE(song.ValueAt(i), song.ValueAt(i - 1)) << c.history << " " << i;
		EXPECT_NEAR(song.ValueAt(4), c.halfway, 0.5f) << c.history;
		// The last sample lies 127/128 of the way: the point at the pointer keeps its value.
		EXPECT_FLOAT_EQ(song.ValueAt(8), 10.0f) << c.history;
	}
}

TEST(ControllerLaneTest, AltDragSelectsAValueBandFromThePressToTheRelease)
{
	LaneSong song;
	ControllerLane editor(song.view.get());
	ScriptedInput input({{PPoint(LaneSong::X(256), LaneSong::Y(20)), 1, 4},
		{PPoint(LaneSong::X(1024), LaneSong::Y(90)), 1, 4},
		{PPoint(LaneSong::X(1024), LaneSong::Y(90)), 0, 4}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(256), LaneSong::Y(20)));
	const ControllerRangeSelection& selection = song.view->ControllerRange();
	EXPECT_EQ(selection.lane, song.controller);
	// The modifier 4 is Alt. The heights of the press and the release become the two bounds of the
	// band.
	EXPECT_FLOAT_EQ(selection.valueA, 20.0f);
	EXPECT_FLOAT_EQ(selection.valueB, 90.0f);
	EXPECT_EQ(selection.endTick, 1024);
	EXPECT_TRUE(song.editor.history.empty());

	// Scaling the band doubles only the points inside it, about its lower bound.
	(void)song.controller->AddPoint(640, 50.0f, 0, 0);
	editor.SetEditMode(kLaneModeScaleSelection);
	ScriptedInput scale(
		{{PPoint(300, 190), 1, 0}, {PPoint(300, 150), 1, 0}, {PPoint(300, 150), 0, 0}});
	// The selection made by the first drag is still in the view and limits this one. The factor is
	// 80 / 40 = 2, and the point at 50 lies 30 above the bound 20, so it goes to 80.
	editor.DragTool(song.lane, PPoint(300, 190));
	// The added point lies between the ticks 512 and 768 and shifts the later indices, so it is
	// looked up by its tick.
	const int32 banded = song.controller->IndexOfPointAt(640);
	ASSERT_GE(banded, 0);
	EXPECT_NEAR(song.ValueAt(banded), 20.0f + 2.0f * 30.0f, 0.01f);
	// Tick 256 is within the selected ticks, but its value 10 lies below the band.
	EXPECT_FLOAT_EQ(song.ValueAt(1), 10.0f);
}

namespace {

// The control changes (file tick, controller, value) of the file's track chunks, in order.
struct ControlChange {
	// Counted from the start of the track chunk in the file's own division, not in the song's 256
	// ticks a beat.
	int32 tick;
	int32 controller;
	int32 value;
};

// Returns an empty list and leaves division unwritten if the file is shorter than its 14-byte
// header or does not start with MThd, so the caller must set division first. The changes come
// chunk by chunk and are therefore not sorted by tick across tracks.
std::vector<ControlChange> ReadControlChanges(const std::string& path, int32* division)
{
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8> file((std::istreambuf_iterator<char>(in)),
		std::istreambuf_iterator<char>());
	std::vector<ControlChange> changes;
	if (file.size() < 14 || memcmp(file.data(), "MThd", 4) != 0)
		return changes;
	*division = (file[12] << 8) | file[13];
	size_t at = 14;
	while (at + 8 <= file.size() && memcmp(&file[at], "MTrk", 4) == 0) {
		const size_t length = ((size_t)file[at + 4] << 24) | ((size_t)file[at + 5] << 16)
			| ((size_t)file[at + 6] << 8) | file[at + 7];
		size_t p = at + 8;
		// The stated length is cut to the file's size, so a chunk that is too short ends the loop
		// instead of being read past its end.
		const size_t end = std::min(file.size(), p + length);
		int32 tick = 0;
		// Kept across events for running status: an event that starts with a byte below 0x80
		// reuses the previous status.
		uint8 status = 0;
		while (p < end) {
			int32 delta = 0;
			// Delta times hold seven bits a byte, with the high bit set on all but the last: 0x83
			// 0x60 is 3 * 128 + 96 = 480.
			while (p < end && (file[p] & 0x80) != 0)
				delta = (delta << 7) | (file[p++] & 0x7F);
			if (p >= end)
				break;
			delta = (delta << 7) | file[p++];
			tick += delta;
			if (p < end && (file[p] & 0x80) != 0)
				status = file[p++];
			// Meta and system exclusive events carry their own length and are skipped whole; a
			// meta event has one type byte before that length.
			if (status == 0xFF || status == 0xF0 || status == 0xF7) {
				if (status == 0xFF)
					p++;
				int32 size = 0;
				while (p < end && (file[p] & 0x80) != 0)
					size = (size << 7) | (file[p++] & 0x7F);
				size = (size << 7) | (p < end ? file[p++] : 0);
				p += (size_t)size;
				continue;
			}
			const int32 kind = status & 0xF0;
			// Program change and channel pressure have a single data byte; taking two would put
			// the reader out of step for the rest of the chunk.
			const int32 bytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
			if (kind == 0xB0 && p + 1 < end)
				changes.push_back({tick, file[p], file[p + 1]});
			p += (size_t)bytes;
		}
		at += 8 + length;
	}
	return changes;
}

}  // namespace

TEST(ControllerLaneTest, TheExportedFileHoldsTheDrawnValuesAtTheirTicks)
{
	LaneSong song;
	// A lane shown in the song view follows its points rather than one constant value.
	song.controller->fDefinition.fFlags &= ~(uint32)kParamConstant;
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeLineReplace);
	editor.SetSnapTicks(256);
	// From 0 at tick 0 up to 120 at tick 1024: a point a beat at 0, 30, 60, 90 and 120.
	ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(0)), 1, 0},
		{PPoint(LaneSong::X(1024), LaneSong::Y(120)), 1, 0},
		{PPoint(LaneSong::X(1024), LaneSong::Y(120)), 0, 0}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(0)));

	TempFolder folder;
	const std::string path = folder / "drawn.mid";
	ASSERT_EQ(song.composition->ExportMidi(path.c_str()), P_OK);
	// Stays 0 if the file cannot be read, which the check below turns into a failure before the
	// beats are compared.
	int32 division = 0;
	const std::vector<ControlChange> changes = ReadControlChanges(path, &division);
	ASSERT_GT(division, 0);
	for (int32 beat = 0; beat <= 4; beat++) {
		// Beat 3 is tick 768 in the song but 3 * division in the file, and must carry 90 there.
		const int32 tick = beat * division;
		bool found = false;
		for (const ControlChange& change : changes) {
			if (change.tick == tick && change.controller == 7) {
				EXPECT_EQ(change.value, beat * 30) << "beat " << beat;
				found = true;
				break;
			}
		}
		EXPECT_TRUE(found) << "no volume change at beat " << beat;
	}
}

TEST(ControllerLaneTest, VelocityWriteBackWaitsForTheTrackLock)
{
	LaneSong song;
	PlacedPhrase* placement =
		songviewtest::PlaceNotes(song.track, 0, kBar, {{0, 256, 60}, {256, 256, 64}});
	ASSERT_NE(placement, nullptr);
	SongEditorFixture::SelectNotes(placement, {});
	song.track->BuildVelocityLane();
	MIDIController* velocity = song.track->VelocityLane();
	velocity->fDefinition.fMinimum = 0;
	velocity->fDefinition.fMaximum = 127;
	song.lane.controller = velocity;

	// A render holds the track while the release comes: the notes change only after it.
	std::atomic<bool> locked{false};
	// -1 is no level, so it would show that the thread never took its reading.
	std::atomic<int32> seenWhileLocked{-1};
	std::thread render([&] {
		song.track->Lock();
		locked = true;
		// Until the release waits for the track.
		(void)WaitUntil([&] { return song.track->Locker()->CountWaiters() > 0; });
		seenWhileLocked = placement->GetPhrase()->GetEvent(0)->fLevelCode;
		song.track->Unlock();
	});
	// The drag may start only once the other thread owns the track; otherwise it could finish
	// first and there would be no waiter to observe.
	while (!locked)
		std::this_thread::yield();
	ControllerLane editor(song.view.get());
	editor.SetEditMode(kLaneModeLineSet);
	ScriptedInput input({{PPoint(LaneSong::X(0), LaneSong::Y(40)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(40)), 1, 0},
		{PPoint(LaneSong::X(512), LaneSong::Y(40)), 0, 0}});
	editor.DragTool(song.lane, PPoint(LaneSong::X(0), LaneSong::Y(40)));
	render.join();
	// 100 is the level the notes were placed with: while the release was waiting, nothing had been
	// written yet. The join before this makes sure the reading has been taken.
	EXPECT_EQ(seenWhileLocked.load(), 100);
	EXPECT_EQ(placement->GetPhrase()->GetEvent(0)->fLevelCode, 40);
}
