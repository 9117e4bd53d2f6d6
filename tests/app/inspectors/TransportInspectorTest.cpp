// The transport: its buttons and their enabled states, the commands behind them, the panel a
// right click opens, the end of playback with its locks, the switches and the speed applied to a
// playing song player, and the recording options.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "app/inspectors/UITransportInspector.h"
#include "composition/CompositionServices.h"
#include "composition/Track.h"
#include "framework/PMenu.h"
#include "graphics/CanvasTestSupport.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UILayer.h"

#include "TransportTestSupport.h"

namespace {

using namespace transporttest;

class TransportTest : public testing::Test {
protected:
	void SetUp() override
	{
		row = song.transport->BuildTransportButtons();
		song.Show(row, PPoint(10, 10));
	}

	UIButton* Button(int32 index) { return song.transport->ButtonAt(index); }
	bool Enabled(int32 index)
	{
		UIHierarchyLocker locker(song.window.Get());
		return Button(index)->IsEnabled();
	}
	int32 Value(int32 index)
	{
		UIHierarchyLocker locker(song.window.Get());
		return Button(index)->Value();
	}
	void Send(uint32 what, int32 buttons = 1, int32 state = 0)
	{
		PMessage message(what);
		message.AddInt32("buttons", buttons);
		message.AddInt32("state", state);
		(void)song.transport->PostMessage(&message, false);
	}
	void SetRegion(bool enabled, int32 start, int32 end)
	{
		song.timeline->SetRegion(enabled, start, end);
		song.timeline->PublishRangeChanged();
	}

	TransportFixture song;
	UIElement* row = nullptr;
};

TEST_F(TransportTest, TheButtonsFollowTheRegionAndTheTrackSelection)
{
	const char* labels[] = {"STOP", "PLAY", "REC", "PLAYSEL", "LOOP"};
	for (int32 i = 0; i < 5; i++) {
		EXPECT_STREQ(Button(i)->Label(), labels[i]);
		EXPECT_EQ(Value(i), 0);
	}
	// Right after the start: nothing to record into, no region to play.
	EXPECT_FALSE(Enabled(UITransportInspector::kRecordButton));
	EXPECT_FALSE(Enabled(UITransportInspector::kPlaySelectionButton));
	EXPECT_TRUE(Enabled(UITransportInspector::kPlayButton));
	// PLAYSEL's picture, drawn as it stands: how many of its pixels are the blue of an active
	// picture, and how many are dark ink.
	auto picture = [&](int32* blue, int32* dark) {
		UIHierarchyLocker locker(song.window.Get());
		UIButton* button = Button(UITransportInspector::kPlaySelectionButton);
		const PRect frame = button->Frame();
		Canvas canvas((int32)frame.Width(), (int32)frame.Height(), 0xFF808080, frame.LeftTop());
		button->Draw(&canvas.bitmap);
		*blue = *dark = 0;
		for (uint32 pixel : canvas.pixels) {
			const int32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
			*blue += b > r + 80 && b > g + 40 ? 1 : 0;
			*dark += r < 0x50 && g < 0x50 && b < 0x60 ? 1 : 0;
		}
	};
	// Disabled, it looks off and greyed: no active blue, no dark ink.
	int32 blue = 0, dark = 0;
	picture(&blue, &dark);
	EXPECT_EQ(blue, 0);
	EXPECT_EQ(dark, 0);

	SetRegion(true, 0, 2 * kBar);
	EXPECT_TRUE(Enabled(UITransportInspector::kPlaySelectionButton));
	// Usable, the picture is drawn in dark ink.
	picture(&blue, &dark);
	EXPECT_EQ(blue, 0);
	EXPECT_GT(dark, 20);
	Send(kTransportPlaySelection, 1, 1);
	EXPECT_TRUE(song.transport->IsSelectionOnly());
	// A region inside out is no region: PLAYSEL goes off and the switch with it.
	SetRegion(true, 2 * kBar, kBar);
	EXPECT_FALSE(Enabled(UITransportInspector::kPlaySelectionButton));
	EXPECT_FALSE(song.transport->IsSelectionOnly());
	EXPECT_EQ(Value(UITransportInspector::kPlaySelectionButton), 0);

	// Loop on, selection only refused without a usable region.
	song.transport->UpdateTransportButtons(true, true);
	EXPECT_TRUE(song.transport->IsLoopOn());
	EXPECT_FALSE(song.transport->IsSelectionOnly());
	EXPECT_EQ(Value(UITransportInspector::kLoopButton), 1);
	EXPECT_EQ(Value(UITransportInspector::kPlaySelectionButton), 0);

	Track* track = song.editor.composition->AddTrack(nullptr);
	song.root.PublishEvent("TrackSelectionChanged", nullptr, track, 0, nullptr, false);
	EXPECT_TRUE(Enabled(UITransportInspector::kRecordButton));
	song.root.PublishEvent("TrackSelectionChanged", nullptr, nullptr, 0, nullptr, false);
	EXPECT_FALSE(Enabled(UITransportInspector::kRecordButton));
}

TEST_F(TransportTest, PlayStopAndPanicRunTheEditorsTransportAndTellTheProgram)
{
	EventCounter* started = new EventCounter(&song.root, "PlaybackStarted");
	EventCounter* stopped = new EventCounter(&song.root, "PlaybackStopped");
	Send(kTransportPlay);
	EXPECT_EQ(song.editor.starts.load(), 1);
	EXPECT_EQ(started->count.load(), 1);

	// A left press on STOP only stops.
	Send(kTransportStop, 1);
	EXPECT_EQ(song.editor.stops.load(), 1);
	EXPECT_EQ(stopped->count.load(), 1);
	EXPECT_TRUE(song.editor.Popups().empty());
	// The right button and Esc silence everything too.
	Send(kTransportStop, 2);
	Send(kTransportPanic, 0);
	EXPECT_EQ(song.editor.stops.load(), 3);
	EXPECT_EQ(song.editor.Popups(),
		(std::vector<std::string>{"Panic! All sounds muted.", "Panic! All sounds muted."}));
	EXPECT_EQ(stopped->count.load(), 3);

	// A right press on PLAY, PLAYSEL, LOOP or REC opens the panel below PLAY and changes
	// neither playback nor a switch.
	for (uint32 what :
		{kTransportPlay, kTransportPlaySelection, kTransportLoop, kTransportRecord}) {
		song.transport->panel.Close();
		Send(what, 2, 1);
		ASSERT_TRUE(song.transport->panel.IsOpen());
	}
	EXPECT_EQ(song.editor.starts.load(), 1);
	EXPECT_EQ(song.editor.recordings.load(), 0);
	EXPECT_FALSE(song.transport->IsLoopOn());
	EXPECT_FALSE(song.transport->IsSelectionOnly());
	UIHierarchyLocker locker(song.window.Get());
	const PRect play = Button(UITransportInspector::kPlayButton)->Frame();
	const PRect panel = song.window->LayerAt(song.window->CountLayers() - 1)->element->Frame();
	EXPECT_EQ(panel.left, play.left);
	EXPECT_EQ(panel.top, play.bottom);
}

TEST_F(TransportTest, PressedButtonsPostTheirCommands)
{
	song.Press(Button(UITransportInspector::kPlayButton), 1);
	EXPECT_EQ(song.editor.starts.load(), 1);
	song.Press(Button(UITransportInspector::kStopButton), 2);
	EXPECT_EQ(song.editor.stops.load(), 1);
	EXPECT_EQ(song.editor.Popups().size(), 1u);
	song.Press(Button(UITransportInspector::kLoopButton), 1);
	EXPECT_TRUE(song.transport->IsLoopOn());
}

TEST_F(TransportTest, TheEndOfPlaybackMovesTheCursorAndEndsTheRecording)
{
	song.editor.recording = true;
	song.transport->SetPlayButtonValue(1);
	song.transport->SetRecordButtonValue(1);
	PMessage ended(kTransportEnded);
	ended.AddInt32("newpos", 3 * kBar);
	(void)song.transport->PostMessage(&ended, true);
	ASSERT_TRUE(WaitUntil([&] { return song.editor.recordingsStopped.load() == 1; }));
	EXPECT_EQ(song.view->TimelinePosition(), 3 * kBar);
	EXPECT_EQ(Value(UITransportInspector::kPlayButton), 0);
	EXPECT_EQ(Value(UITransportInspector::kRecordButton), 0);

	// Without a position the cursor stays; the buttons are reset all the same.
	song.transport->SetPlayButtonValue(1);
	PMessage bare(kTransportEnded);
	(void)song.transport->PostMessage(&bare, false);
	EXPECT_EQ(song.view->TimelinePosition(), 3 * kBar);
	EXPECT_EQ(Value(UITransportInspector::kPlayButton), 0);
}

TEST_F(TransportTest, TheEndOfPlaybackTakesTheHierarchyBeforeTheViewsLock)
{
	// A thread that holds the hierarchy and then takes the view's lock, as the play cursor's
	// does: taken in the other order, the two would wait for each other for ever.
	std::atomic<bool> holding{false};
	std::atomic<bool> done{false};
	std::thread cursor([&] {
		ASSERT_TRUE(song.window->LockHierarchy());
		holding = true;
		// Long enough for the end of playback to reach its locks meanwhile.
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		ASSERT_TRUE(song.view->ViewLock()->Lock());
		song.view->ViewLock()->Unlock();
		song.window->UnlockHierarchy();
		done = true;
	});
	ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
	PMessage ended(kTransportEnded);
	ended.AddInt32("newpos", 2 * kBar);
	(void)song.transport->PostMessage(&ended, true);
	const bool finished =
		WaitUntil([&] { return done.load() && song.view->TimelinePosition() == 2 * kBar; }, 10000);
	if (!finished) {
		ADD_FAILURE() << "the end of playback and the cursor's thread wait for each other";
		std::abort();
	}
	cursor.join();
	// The handler resets the buttons after it moves the cursor: a later message on the same
	// looper shows it has returned before the buttons go with the fixture.
	PMessage loop(kTransportLoop);
	loop.AddInt32("buttons", 1);
	loop.AddInt32("state", 1);
	(void)song.transport->PostMessage(&loop, true);
	ASSERT_TRUE(WaitUntil([&] { return song.transport->IsLoopOn(); }));
}

// A song player on an engine rendered offline: what the switches and the speed do to it.
class PlayingTransportTest : public TransportTest {
protected:
	void SetUp() override
	{
		TransportTest::SetUp();
		// The tempo map counts samples at the engine's rate.
		SetAudioSampleRate(engine.SampleRate());
		{
			Composition* composition = song.editor.composition;
			PAutoLocker structure(composition->RenderLocker());
			composition->InvalidateTempoMap();
			composition->UpdateStructure();
		}
		player = new RTSongRenderer(song.editor.composition, false, false, true);
		engine.AddSource(player);
		song.editor.engine = &engine;
		song.editor.onStart = [this] { player->Start(0, 0, -1, song.transport->IsLoopOn()); };
		Send(kTransportPlay);
	}
	void TearDown() override
	{
		engine.ClearSources();
		delete player;
		song.editor.engine = nullptr;
		SetAudioSampleRate(kDefaultAudioSampleRate);
	}
	// Renders the seconds of sound and reads the player's tick.
	int32 Play(double seconds)
	{
		const int32 block = engine.BlockFrames();
		std::vector<float> mix((size_t)block * 2);
		const int64 frames = (int64)(seconds * engine.SampleRate());
		for (int64 done = 0; done < frames; done += block)
			EXPECT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
		RenderLocker locker(engine.RendererLock());
		player->UpdateCurrentTick();
		return player->CurrentTick();
	}

	AudioRenderer engine;
	RTSongRenderer* player = nullptr;
};

TEST_F(PlayingTransportTest, TheSwitchesNarrowAndLoopThePlayingRange)
{
	ASSERT_TRUE(player->IsPlaying());
	SetRegion(true, kBar, 3 * kBar);
	Send(kTransportPlaySelection, 1, 1);
	EXPECT_EQ(player->EndTick(), 3 * kBar);
	Send(kTransportPlaySelection, 1, 0);
	EXPECT_EQ(player->EndTick(), -1);
	// With no usable region the switch plays the whole song.
	SetRegion(false, kBar, 3 * kBar);
	Send(kTransportPlaySelection, 1, 1);
	EXPECT_EQ(player->EndTick(), -1);
}

TEST_F(PlayingTransportTest, ASpeedChangeKeepsTheMusicalPositionAndPlaysFaster)
{
	// Two seconds at 120 beats per minute: four beats.
	const int32 before = Play(2.0);
	EXPECT_NEAR(before, 4 * kBeat, 64);
	song.transport->panel.Close();
	Send(kTransportPlay, 2);
	UIMenuSelector* speed = song.transport->SpeedSelector();
	ASSERT_NE(speed, nullptr);
	EXPECT_EQ(speed->IntValue(), 1);
	{
		UIHierarchyLocker locker(song.window.Get());
		speed->SetIntValue(2);
	}
	PMessage changed(kTransportSpeed);
	changed.AddPointer("menuselector", speed);
	(void)song.transport->PostMessage(&changed, false);
	EXPECT_EQ(song.editor.composition->PlaybackSpeed(), 2);
	// One more second at twice the speed: four beats on from where it was (a player left at
	// its sample position would jump ahead to the eighth beat first).
	const int32 after = Play(1.0);
	EXPECT_NEAR(after - before, 4 * kBeat, 64);
	// A pointer that is not the page's selector changes nothing.
	PMessage forged(kTransportSpeed);
	forged.AddPointer("menuselector", (void*)&changed);
	(void)song.transport->PostMessage(&forged, false);
	EXPECT_EQ(song.editor.composition->PlaybackSpeed(), 2);
}

TEST_F(TransportTest, TheRecordingOptionsShowAndStoreTheirSettings)
{
	song.editor.SetIntSetting("MRECConvert2Par", 0);
	song.editor.SetIntSetting("MRECAlgo", 3);
	// The page is built with the inspector: one made after the settings shows them.
	delete song.transport;
	song.transport = new UITransportInspector(&song.root);
	song.Show(song.transport->BuildTransportButtons(), PPoint(10, 60));
	Send(kTransportPlay, 2);
	UIMenuField* mapping = song.transport->MappingField();
	UICheckBox* replace = song.transport->ReplaceChordsBox();
	ASSERT_NE(mapping, nullptr);
	ASSERT_NE(replace, nullptr);
	{
		UIHierarchyLocker locker(song.window.Get());
		EXPECT_STREQ(mapping->Label(), "Chord+Scale Steps");
		EXPECT_TRUE(mapping->Menu()->ItemAt(3)->IsMarked());
		EXPECT_FALSE(mapping->IsEnabled());
		EXPECT_FALSE(replace->IsEnabled());
	}
	PMessage convert(FourCC('c', 'o', '2', 'r'));
	convert.AddInt32("state", 1);
	(void)song.transport->PostMessage(&convert, false);
	PMessage algorithm(FourCC('A', 'l', 'g', 'o'));
	algorithm.AddInt32("value", 1);
	(void)song.transport->PostMessage(&algorithm, false);
	EXPECT_EQ(song.editor.IntSetting("MRECConvert2Par", -1), 1);
	EXPECT_EQ(song.editor.IntSetting("MRECAlgo", -1), 1);
	UIHierarchyLocker locker(song.window.Get());
	EXPECT_TRUE(mapping->IsEnabled());
	EXPECT_TRUE(replace->IsEnabled());
	EXPECT_STREQ(mapping->Label(), "Chord+semitones");
	EXPECT_TRUE(mapping->Menu()->ItemAt(1)->IsMarked());
	EXPECT_FALSE(mapping->Menu()->ItemAt(3)->IsMarked());
}

}  // namespace
