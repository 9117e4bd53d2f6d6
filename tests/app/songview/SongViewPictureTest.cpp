// Pictures of the song view written as PNG files under the build folder (song-view*.png) for
// people to look at: a song of several tracks with chords, phrases, a controller lane, an
// envelope lane, the timeline region and the cursor; the same song in the group track; and the
// track headers in the track colours with an armed track.
#include <string>

#include <gtest/gtest.h>

#include "phrases/Modificator.h"
#include "support/PngWriter.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

void Write(const Canvas& canvas, const char* name)
{
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/" + name + ".png";
	EXPECT_TRUE(WritePng(canvas.bitmap, path.c_str())) << path;
}

// Piano chords, a bass line, drums, a lead; volume on the piano, expression on the lead.
void BuildArrangement(Composition* composition, int32 bars)
{
	Track* piano = AddTrackWithPhrases(composition, bars);
	piano->SetName("Piano");
	piano->SetHeight(96);
	Track* bass = composition->AddTrack(nullptr);
	bass->SetName("Bass");
	bass->SetColour(0xFF93C47D);
	bass->SetHeight(64);
	for (int32 bar = 0; bar < bars; bar++) {
		const int32 root = 36 + ChordOfBar(bar).GetRoot();
		(void)PlaceNotes(bass, bar * kBar, kBar,
			{{0, 384, root}, {384, 128, root}, {512, 256, root + 7}, {768, 256, root + 12}},
			"Walk");
	}
	Track* drums = composition->AddTrack(nullptr);
	drums->SetName("Drums");
	drums->SetColour(0xFFE06666);
	drums->SetKind(kTrackKindPercussion);
	for (int32 bar = 0; bar < bars; bar += 2)
		(void)PlaceNotes(drums, bar * kBar, 2 * kBar,
			{{0, 64, 36}, {512, 64, 38}, {1024, 64, 36}, {1536, 64, 38}}, "Beat");
	Track* lead = composition->AddTrack(nullptr);
	lead->SetName("Lead");
	lead->SetColour(0xFFF6B26B);
	lead->SetHeight(72);
	for (int32 bar = 1; bar < bars; bar += 2) {
		const int32 root = 72 + ChordOfBar(bar).GetRoot() % 12;
		(void)PlaceNotes(lead, bar * kBar, kBar,
			{{0, 256, root}, {256, 128, root + 2}, {384, 128, root + 4}, {512, 512, root + 7}},
			"Tune");
	}
	MIDIController* volume = AddShownController(piano, 7, 0);
	volume->SetController(7, 100, "Volume");
	volume->fDefinition.fFlags &= ~(uint32)(kParamConstant | kParamHidden);
	volume->ClearPoints();
	for (int32 beat = 0; beat < bars * 4; beat++)
		(void)volume->AddPoint(beat * kBeat, 60.0f + 50.0f * (float)((beat * 7) % 10) / 10.0f, 0,
			0);
	volume->fDefinition.fFlags |= kParamRecordArmed;
	volume->fDefinition.fLaneHeight = 36;

	Modificator* envelope = new Modificator;
	ModificatorParam parameter = {};
	strcpy(parameter.fLabel, "Expression");
	parameter.fMinimum = 0;
	parameter.fMaximum = 127;
	parameter.fLaneHeight = 40;
	envelope->fCount = 1;
	envelope->SetParamDefinition(0, parameter);
	envelope->fParams[0].fFlags |= kParamRecordArmed;
	envelope->fParams[0].fLaneHeight = 40;
	for (int32 bar = 0; bar <= bars; bar += 2) {
		(void)envelope->AddEnvelopePoint(0, bar * kBar, 30.0f);
		(void)envelope->AddEnvelopePoint(0, bar * kBar + 1024 + 512, 115.0f);
	}
	lead->InsertEnvelope(envelope, -1);
	lead->SetInputArmedFlag(true);
}

}  // namespace

TEST(SongViewPictureTest, ASongOfSeveralTracksWithChordsPhrasesAndLanes)
{
	SongFixture song(16, PRect(0, 0, 1100, 480));
	BuildArrangement(song.composition.get(), 16);
	song.composition->RootUnit()->ChildAt(0)->ChildAt(1)->ChildAt(2)->fSelected = 1;
	song.host.regionSet = true;
	song.host.regionStart = 4 * kBar;
	song.host.regionEnd = 6 * kBar;
	song.Show();
	song.view->SetTimelinePosition(5 * kBar + 512, false, false);
	SongViewLane* master = song.view->LaneRecordAt(1);
	song.view->SetHoveredCell(&master->cells[3]);
	Canvas canvas(1100, 480, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	Write(canvas, "song-view");

	// Every lane was drawn: no pixel of the view is left as it was.
	EXPECT_EQ(canvas.Count(kUntouched), 0);
	// The chord cells carry their chords: ink in the first cell's left part.
	bool ink = false;
	for (int32 x = 160; x < 190 && !ink; x++) {
		for (int32 y = 22; y < 38 && !ink; y++)
			ink = (canvas.At(x, y) & 0xFF) < 0x60;
	}
	EXPECT_TRUE(ink);
}

TEST(SongViewPictureTest, TheSameSongInTheGroupTrack)
{
	SongFixture song(16, PRect(0, 0, 1100, 340));
	BuildArrangement(song.composition.get(), 16);
	song.composition->SetGroupTrackMode(1);
	song.composition->SetGroupTrackOverwrite(1);
	song.Show();
	song.view->SetTimelinePosition(3 * kBar, false, false);
	Canvas canvas(1100, 340, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	Write(canvas, "song-view-group");
	EXPECT_EQ(song.view->GroupList().rowsDrawn, 4);
}

TEST(SongViewPictureTest, HeadersInTheTrackColoursScrolledIntoTheSong)
{
	SongFixture song(16, PRect(0, 0, 800, 420));
	BuildArrangement(song.composition.get(), 16);
	song.editor.Set("trkhdr_theme", 0);
	song.Show();
	song.view->SetBeatWidth(48, true);
	song.view->ScrollTo(PPoint(900, 0));
	song.view->SetTimelinePosition(7 * kBar, false, false);
	Canvas canvas(800, 420, kUntouched);
	song.view->DrawView(&canvas.bitmap);
	Write(canvas, "song-view-scrolled");
	EXPECT_EQ(canvas.At(100, 50), song.composition->TrackAt(0)->Colour());
}
