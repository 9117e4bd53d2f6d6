// The lane commands find their lane again by its track's ID and leave a lane the song no longer
// has alone.
#include "app/edits/ControllerLaneCommands.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "SongEditorTestSupport.h"

using songeditortest::SongEditorFixture;

namespace {

using Points = std::vector<std::pair<int32, float>>;

// Two tracks; the first has a controller lane and an envelope of one parameter, three points each.
struct TwoTracks : SongEditorFixture {
	TwoTracks()
	{
		track = composition->AddTrack(nullptr);
		other = composition->AddTrack(nullptr);
		controller = track->AddControllerLane(7, 0, nullptr, kStatusControlChange, 1);
		controller->ClearPoints();
		controller->fDefinition.fMinimum = 0;
		controller->fDefinition.fMaximum = 127;
		envelope = new Modificator;
		ModificatorParam parameter = {};
		strcpy(parameter.fLabel, "Expression");
		parameter.fMaximum = 127;
		envelope->fCount = 1;
		envelope->SetParamDefinition(0, parameter);
		for (int32 tick = 0; tick <= 1024; tick += 512) {
			(void)controller->AddPoint(tick, 10.0f, 0, 0);
			(void)envelope->AddEnvelopePoint(0, tick, 10.0f);
		}
		track->InsertEnvelope(envelope, -1);
		editor.history.clear();
	}

	Points ControllerPoints() const
	{
		Points points;
		for (int32 i = 0; i < controller->CountPoints(); i++) {
			int32 tick = 0;
			float value = 0;
			(void)controller->GetPoint(i, &tick, &value);
			points.push_back({tick, value});
		}
		return points;
	}

	Points EnvelopePoints() const
	{
		Points points;
		for (int32 i = 0; i < envelope->Envelope(0).fCount; i++) {
			int32 tick = 0;
			float value = 0;
			(void)envelope->GetEnvelopePoint(0, i, &tick, &value);
			points.push_back({tick, value});
		}
		return points;
	}

	Track* track = nullptr;
	Track* other = nullptr;
	MIDIController* controller = nullptr;
	Modificator* envelope = nullptr;
};

}  // namespace

TEST(ControllerLaneCommandsTest, ALaneItsTrackDoesNotHoldIsLeftAloneAndRecordsNothing)
{
	TwoTracks song;
	const Points before = {{0, 10}, {512, 10}, {1024, 10}};
	struct Case {
		const char* name;
		ControllerLaneTarget lane;
	};
	// A track ID the song never had, the other track's ID with the first track's lanes, and an
	// envelope parameter the envelope lacks.
	ControllerLaneTarget unknown;
	unknown.trackID = 99;
	unknown.controller = song.controller;
	ControllerLaneTarget elsewhere;
	elsewhere.trackID = song.other->ID();
	elsewhere.controller = song.controller;
	ControllerLaneTarget unknownEnvelope = unknown;
	unknownEnvelope.controller = nullptr;
	unknownEnvelope.envelope = song.envelope;
	ControllerLaneTarget elsewhereEnvelope = elsewhere;
	elsewhereEnvelope.controller = nullptr;
	elsewhereEnvelope.envelope = song.envelope;
	ControllerLaneTarget noParameter = elsewhereEnvelope;
	noParameter.trackID = song.track->ID();
	noParameter.paramIndex = 1;
	const Case cases[] = {{"unknown track", unknown}, {"other track", elsewhere},
		{"unknown track, envelope", unknownEnvelope}, {"other track, envelope", elsewhereEnvelope},
		{"missing parameter", noParameter}};

	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		const ControllerLaneTarget& lane = test.lane;
		EXPECT_EQ(AddLanePoint(lane, 256, 90.0f), -1);
		int32 hint = 0;
		EXPECT_FALSE(MoveLanePoint(lane, 1, 700, 90.0f, true, false, &hint));
		EXPECT_TRUE(RemoveLanePoint(lane, 1));
		EnvelopeSweep sweep;
		sweep.last = 0;
		EXPECT_FALSE(SweepEnvelope(lane, &sweep, 768, 64, 90.0f));
		EXPECT_EQ(sweep.last, 0);
		ControllerSpan span;
		EXPECT_FALSE(ScaleLaneValues(lane, span, 1.0f, 3.0f));
		EXPECT_FALSE(OffsetLaneValues(lane, span, 0.0f, 50.0f));
		ClampLaneValues(lane, 0, 2048);
		RenderLaneEnvelope(lane, true);
		{
			ControllerToolStep step(lane);
			EXPECT_FALSE(step.IsOpen());
			step.Ramp(0, 90.0f, 1024, 90.0f, true, 64);
		}
		{
			LaneMenuEdit menu(lane);
			menu.RemovePoints(-1);
			menu.RemovePointsBetween(0, 2048);
		}
		EXPECT_EQ(song.ControllerPoints(), before);
		EXPECT_EQ(song.EnvelopePoints(), before);
		EXPECT_EQ(song.envelope->fParams[0].fFlags & kParamChangedByUser, 0u);
		EXPECT_TRUE(song.editor.history.empty());
	}

	// The same lane named rightly is changed: the cases above failed for their names alone.
	ControllerLaneTarget right = elsewhere;
	right.trackID = song.track->ID();
	EXPECT_EQ(AddLanePoint(right, 256, 90.0f), 1);
	EXPECT_EQ(song.ControllerPoints(), (Points{{0, 10}, {256, 90}, {512, 10}, {1024, 10}}));
}

// A velocity point moved along its lane and not written back into its note (a drag given up) is
// back at its note after the lane's next build.
TEST(ControllerLaneCommandsTest, AVelocityPointMovedAlongIsBackAtItsNoteAfterTheNextBuild)
{
	TwoTracks song;
	Phrase phrase;
	phrase.SetLength(1024);
	PhraseEvent note;
	note.fStart = 256;
	note.fLength = 128;
	note.fFlags = kEventAbsoluteForm;
	note.fIndex = 60;
	note.fKey = 60;
	note.fLevelCode = 80;
	phrase.AddEvent(note);
	(void)song.track->AppendPhrase(new PlacedPhrase(&phrase));
	song.track->BuildVelocityLane();
	ControllerLaneTarget lane;
	lane.trackID = song.track->ID();
	lane.controller = song.track->VelocityLane();
	int32 hint = 0;
	ASSERT_TRUE(MoveLanePoint(lane, 0, 512, 80.0f, true, false, &hint));
	song.track->BuildVelocityLane();
	ASSERT_EQ(song.track->VelocityLane()->CountPoints(), 1);
	int32 tick = 0;
	float value = 0.0f;
	ASSERT_EQ(song.track->VelocityLane()->GetPoint(0, &tick, &value), P_OK);
	EXPECT_EQ(tick, 256);
	EXPECT_FLOAT_EQ(value, 80.0f);
}
