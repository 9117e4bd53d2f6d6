// The lane editor's presses: grabbing, creating and removing points, the freehand envelope and
// the lane's context menu.
#include "app/songeditor/ControllerLane.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"

#include "SongEditorTestSupport.h"

using songeditortest::kBar;
using songeditortest::ScriptedInput;
using songeditortest::SongEditorFixture;

namespace {

using History = std::vector<std::string>;

// Lanes at (150, 100), 132 pixels high (one pixel per step of 0..127), 8 ticks a pixel: tick 0
// at x 156, value v at y 230 - v.
struct PressSong : SongEditorFixture {
	PressSong()
	{
		track = composition->AddTrack(nullptr);
		controller = track->AddControllerLane(7, 0, nullptr, kStatusControlChange, 1);
		controller->ClearPoints();
		(void)controller->AddPoint(0, 10.0f, 0, 0);
		(void)controller->AddPoint(512, 10.0f, 0, 0);
		(void)controller->AddPoint(1024, 10.0f, 0, 0);
		controller->fDefinition.fMinimum = 0;
		controller->fDefinition.fMaximum = 127;

		envelope = new Modificator;
		ModificatorParam parameter = {};
		strcpy(parameter.fLabel, "Expression");
		parameter.fMinimum = 0;
		parameter.fMaximum = 127;
		envelope->fCount = 1;
		envelope->SetParamDefinition(0, parameter);
		(void)envelope->AddEnvelopePoint(0, 0, 10.0f);
		(void)envelope->AddEnvelopePoint(0, 512, 10.0f);
		track->InsertEnvelope(envelope, -1);
		view->SetComposition(composition.get());

		lane = Lane(kLaneController);
		envelopeLane = Lane(kLaneEnvelope);
		editor.history.clear();
	}

	SongViewLane Lane(int32 kind) const
	{
		SongViewLane made;
		made.kind = kind;
		made.track = track;
		made.controller = kind == kLaneController ? controller : nullptr;
		made.envelope = kind == kLaneEnvelope ? envelope : nullptr;
		made.paramIndex = 0;
		made.lengthTicks = 4096;
		made.x = 150;
		made.y = 100;
		made.width = 6 + 512;
		made.height = 132;
		return made;
	}

	static PPoint At(int32 tick, float value)
	{
		return PPoint(156.0f + (float)tick / 8.0f, 230.0f - value);
	}

	std::vector<std::pair<int32, float>> Points(const SongViewLane& of) const
	{
		std::vector<std::pair<int32, float>> points;
		for (int32 i = 0; i < CountLanePoints(of); i++) {
			int32 tick = 0;
			float value = 0;
			(void)GetLanePoint(of, i, &tick, &value);
			points.push_back({tick, value});
		}
		return points;
	}

	Track* track = nullptr;
	MIDIController* controller = nullptr;
	Modificator* envelope = nullptr;
	SongViewLane lane;
	SongViewLane envelopeLane;
};

using Step = ScriptedInput::Step;
using Points = std::vector<std::pair<int32, float>>;

}  // namespace

TEST(ControllerLaneMouseTest, AGrabbedControllerPointMovesInValueAndOnlyWithCtrlInTick)
{
	PressSong song;
	ControllerLane editor(song.view.get());
	// Grab the point at 512 from 2 pixels off; drag it right and to value 60.
	const PPoint press = PressSong::At(512 + 16, 10);
	{
		ScriptedInput input({{press, 1, 0}, {press, 1, 0}, {PressSong::At(800, 60), 1, 0},
			{PressSong::At(800, 60), 0, 0}});
		editor.MouseDown(song.lane, press, 1);
	}
	EXPECT_EQ(song.Points(song.lane), (Points{{0, 10}, {512, 60}, {1024, 10}}));
	EXPECT_EQ(song.editor.history, History{"Controller edited"});
	EXPECT_EQ(song.view->Overlay().flags, 0);

	// With Ctrl the tick follows, stopped at the next point; above the lane gives the maximum.
	{
		ScriptedInput input({{press, 1, 2u}, {press, 1, 0},
			{PPoint(PressSong::At(2000, 0).x, 20), 1, 0}, {PressSong::At(2000, 0), 0, 0}});
		editor.MouseDown(song.lane, PressSong::At(512, 60), 1);
	}
	EXPECT_EQ(song.Points(song.lane), (Points{{0, 10}, {1024, 127}, {1024, 10}}));

	// The first point never changes its tick.
	{
		ScriptedInput input({{PressSong::At(0, 0), 1, 2u}, {PressSong::At(0, 0), 1, 0},
			{PressSong::At(300, 300), 1, 0}, {PressSong::At(300, 300), 0, 0}});
		editor.MouseDown(song.lane, PressSong::At(0, 0), 1);
	}
	EXPECT_EQ(song.Points(song.lane)[0], (std::pair<int32, float>{0, 127}));
}

TEST(ControllerLaneMouseTest, APressOnEmptySpaceCreatesAGridPointAndADoubleClickRemovesIt)
{
	PressSong song;
	ControllerLane editor(song.view.get());
	// 10 ticks right of grid tick 192, far from any point.
	const PPoint press = PressSong::At(202, 50);
	{
		ScriptedInput input({{press, 1, 0}, {press, 0, 0}});
		editor.MouseDown(song.lane, press, 1);
	}
	EXPECT_EQ(song.Points(song.lane), (Points{{0, 10}, {192, 50}, {512, 10}, {1024, 10}}));
	{
		ScriptedInput input({{press, 1, 0}, {press, 0, 0}});
		editor.MouseDown(song.lane, press, 2);
	}
	EXPECT_EQ(song.Points(song.lane), (Points{{0, 10}, {512, 10}, {1024, 10}}));
	// A click in the lane's top pixels creates a point at the maximum, not above it.
	{
		ScriptedInput input({{PPoint(PressSong::At(1800, 0).x, 101), 1, 0},
			{PPoint(PressSong::At(1800, 0).x, 101), 0, 0}});
		editor.MouseDown(song.lane, PPoint(PressSong::At(1800, 0).x, 101), 1);
	}
	EXPECT_EQ(song.Points(song.lane).back(), (std::pair<int32, float>{1792, 127}));
	song.controller->RemovePoint(3);
	song.editor.history.pop_back();
	// The first point stays.
	{
		ScriptedInput input({{PressSong::At(0, 10), 1, 0}, {PressSong::At(0, 10), 0, 0}});
		editor.MouseDown(song.lane, PressSong::At(0, 10), 2);
	}
	EXPECT_EQ(song.Points(song.lane).size(), 3u);
	EXPECT_EQ(song.editor.history, History(3, "Controller edited"));

	// A read-only lane ignores the press altogether.
	song.controller->fDefinition.fStyle |= kParamStyleNoLaneEdits;
	{
		ScriptedInput input({{press, 1, 0}, {press, 0, 0}});
		editor.MouseDown(song.lane, press, 1);
	}
	EXPECT_EQ(song.Points(song.lane).size(), 3u);
	EXPECT_EQ(song.editor.history.size(), 3u);
}

TEST(ControllerLaneMouseTest, VelocityLaneChordNotesShareTheirValue)
{
	PressSong song;
	PlacedPhrase* chord =
		songviewtest::PlaceNotes(song.track, 0, kBar, {{0, 256, 60}, {0, 256, 64}, {512, 256, 67}});
	ASSERT_NE(chord, nullptr);
	SongEditorFixture::SelectNotes(chord, {});
	song.track->BuildVelocityLane();
	MIDIController* velocity = song.track->VelocityLane();
	velocity->fDefinition.fMinimum = 0;
	velocity->fDefinition.fMaximum = 127;
	song.lane.controller = velocity;
	ControllerLane editor(song.view.get());
	const PPoint press = PressSong::At(0, 100);
	ScriptedInput input(
		{{press, 1, 0}, {press, 1, 0}, {PressSong::At(0, 30), 1, 0}, {PressSong::At(0, 30), 0, 0}});
	editor.MouseDown(song.lane, press, 1);
	// Both notes of the chord take the value; the third keeps its own; nothing is created.
	EXPECT_EQ(chord->GetPhrase()->GetEvent(0)->fLevelCode, 30);
	EXPECT_EQ(chord->GetPhrase()->GetEvent(1)->fLevelCode, 30);
	EXPECT_EQ(chord->GetPhrase()->GetEvent(2)->fLevelCode, 100);
	EXPECT_EQ(velocity->CountPoints(), 3);
}

TEST(ControllerLaneMouseTest, EnvelopePointsAreGrabbedUnchangedAndDrawnFreehandOnTheSnapGrid)
{
	PressSong song;
	ControllerLane editor(song.view.get());
	// Grabbed within 5 pixels and released at once: unchanged, marked as edited.
	const PPoint near = PressSong::At(512 + 16, 12);
	{
		ScriptedInput input({{near, 1, 0}, {near, 0, 0}});
		editor.MouseDown(song.envelopeLane, near, 1);
	}
	EXPECT_EQ(song.Points(song.envelopeLane), (Points{{0, 10}, {512, 10}}));
	EXPECT_EQ(song.editor.history, History{"Controller edited"});

	// Ctrl-press: freehand at snap 64 from tick 10 to 70 and 200.
	song.editor.Set("snap", 64);
	song.editor.history.clear();
	(void)song.envelope->AddEnvelopePoint(0, 30, 5.0f);
	(void)song.envelope->AddEnvelopePoint(0, 100, 5.0f);
	{
		ScriptedInput input({{PressSong::At(10, 40), 1, 2u}, {PressSong::At(70, 41), 1, 2u},
			{PressSong::At(200, 42), 1, 0}, {PressSong::At(200, 42), 0, 0}});
		editor.MouseDown(song.envelopeLane, PressSong::At(10, 40), 1);
	}
	EXPECT_EQ(song.Points(song.envelopeLane),
		(Points{{0, 10}, {10, 40}, {64, 41}, {192, 42}, {512, 10}}));
	EXPECT_NE(song.envelope->fParams[0].fFlags & kParamChangedByUser, 0u);
	// The freehand drawing records nothing of its own.
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(ControllerLaneMouseTest, ContextMenuOffersWhatTheLaneAllowsAndActsOnTheChoice)
{
	PressSong song;
	ControllerLane editor(song.view.get());
	auto labels = [](PMenu* menu) {
		std::vector<std::string> out;
		for (int32 i = 0; i < menu->CountItems(); i++)
			out.push_back(menu->ItemAt(i)->IsSeparator() ? "-" : menu->ItemAt(i)->Label());
		delete menu;
		return out;
	};

	// An envelope lane: the remove entries alone, the point one only within 5 pixels.
	EXPECT_EQ(labels(editor.BuildContextMenu(song.envelopeLane, PressSong::At(512 + 32, 10))),
		(std::vector<std::string>{"Remove Point  [double-click]", "Remove All Envelope Points"}));
	EXPECT_EQ(labels(editor.BuildContextMenu(song.envelopeLane, PressSong::At(512 + 48, 10))),
		(std::vector<std::string>{"Remove All Envelope Points"}));

	// The velocity lane: no Replace tool, no remove entry, no trailing separator.
	song.track->BuildVelocityLane();
	SongViewLane velocity = song.lane;
	velocity.controller = song.track->VelocityLane();
	const std::vector<std::string> fixed = labels(editor.BuildContextMenu(velocity, PPoint()));
	EXPECT_EQ(fixed.front(), "Adjust Events Mode");
	EXPECT_EQ(fixed.size(), 7u + 1 + 4 + 1 + 1);
	EXPECT_EQ(fixed.back(), "Snap&&Quantize: 1/4 Beat");

	// Choices: the grid, Select All and the removal it then offers.
	PMessage sixteenth(FourCC('q', 'u', 'a', 'n'));
	sixteenth.AddInt32("q", 16);
	editor.ApplyContextChoice(song.lane, PPoint(), &sixteenth);
	EXPECT_EQ(editor.SnapTicks(), 16);
	PMessage all(FourCC('s', 'e', 'a', 'l'));
	editor.ApplyContextChoice(song.lane, PPoint(), &all);
	EXPECT_EQ(song.view->ControllerRange().lane, song.controller);
	const std::vector<std::string> selected = labels(editor.BuildContextMenu(song.lane, PPoint()));
	EXPECT_EQ(selected.back(), "Remove Controller Events In Selection");
	EXPECT_NE(std::find(selected.begin(), selected.end(), "Snap&&Quantize: 1/16 Beat"),
		selected.end());
	PMessage removeAll(FourCC('R', 'e', 'm', 'A'));
	editor.ApplyContextChoice(song.lane, PPoint(), &removeAll);
	EXPECT_EQ(song.Points(song.lane), (Points{{0, 10}}));

	song.controller->fDefinition.fStyle |= kParamStyleNoLaneEdits;
	EXPECT_EQ(labels(editor.BuildContextMenu(song.lane, PPoint())),
		(std::vector<std::string>{"Editing is not possible"}));
}
