// The editor's MIDI cases on a started headless editor: ports chosen by name, the recordings
// controls ask for and their time-outs, chords recorded into the structure, the passes of a song
// recording turned into phrases, and a recording played from a JACK MIDI port over a loop.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songview/SongView.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatJackMidi.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIAlert.h"

#include "SoundTestSupport.h"

namespace {

constexpr uint32 kMidiIn = FourCC('M', 'i', 'd', 'I');
constexpr uint32 kMidiOut = FourCC('M', 'i', 'd', 'O');
constexpr uint32 kRecordRequest = FourCC('M', 'R', 'E', 'C');
constexpr uint32 kFragmentRecord = FourCC('F', 'R', 'e', 'c');

// What a requester's callback received.
struct Requester {
	std::mutex lock;
	int32 calls = 0;
	std::vector<uint32> events;

	static void Callback(void* instance, uint32* events, int32 count, int32 /*start*/)
	{
		Requester* self = static_cast<Requester*>(instance);
		std::lock_guard<std::mutex> hold(self->lock);
		self->calls++;
		self->events.assign(events, events + (events != nullptr ? 2 * count : 0));
		delete[] events;
	}
	int32 Calls()
	{
		std::lock_guard<std::mutex> hold(lock);
		return calls;
	}
};

class EditorDevicesTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
		fMidi = EditorWindowTestAccess::Midi(fEditor);
		EditorWindowTestAccess::SetApplicationLooper(fEditor, &fAlerts);
	}
	void TearDown() override
	{
		if (fMidi != nullptr)
			fMidi->EndRecording();
		// The quit asks about the changes the test made: they go.
		PushAlertAnswer(1);
	}

	PMessage Request(Requester* requester, int32 stopSeconds, int32 timeoutSeconds)
	{
		PMessage message(kRecordRequest);
		message.AddPointer("recorder_instance", requester);
		message.AddPointer("recorder_callback", reinterpret_cast<void*>(&Requester::Callback));
		message.AddInt32("auto_start", 0);
		message.AddInt32("stop_seconds", stopSeconds);
		message.AddInt32("timeout_seconds", timeoutSeconds);
		return message;
	}

	PMessage Timeout(int32 device, int32 serial)
	{
		PMessage message(kMidiRecordTimeoutWhat);
		message.AddInt32("lParam", device);
		message.AddInt32("recording", serial);
		return message;
	}

	// Track 0's ID, with the controller set given (-1: none).
	int32 FirstTrack(int32 controllerSet)
	{
		SongLock song(fEditor);
		Track* track = song.Song()->TrackAt(0);
		track->SetControllerSet(controllerSet);
		return track->ID();
	}

	void Finish(const std::vector<uint32>& pairs)
	{
		uint32* copy = new uint32[pairs.size()];
		std::copy(pairs.begin(), pairs.end(), copy);
		RunOnLooper(fEditor->Window(),
			[&] { fEditor->Recording().FinishPass(copy, (int32)(pairs.size() / 2)); });
	}

	MessageCatcher fAlerts;
	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
	MidiDevices* fMidi = nullptr;
};

}  // namespace

TEST_F(EditorDevicesTest, APortThatNoDeviceCarriesIsReportedAndStillStored)
{
	struct Case {
		uint32 what;
		const char* popup;
	} const cases[] = {
		{kMidiIn, "Could not set MIDI Input Device:\nGone Keyboard:out"},
		{kMidiOut, "Could not set MIDI Output Device:\nGone Keyboard:out"},
	};
	for (const Case& c : cases) {
		PMessage select(c.what);
		select.AddString("Name", "Gone Keyboard:out");
		Dispatch(fEditor, select);
		EXPECT_TRUE(HasLayerText(fEditor->Window(), c.popup)) << c.popup;
	}
	EditorPreferences& prefs = EditorWindowTestAccess::Prefs(fEditor);
	EXPECT_STREQ(prefs.midiin, "Gone Keyboard:out");
	EXPECT_STREQ(prefs.midiout, "Gone Keyboard:out");
	// "None" closes the output without a word.
	const size_t shown = LayerTexts(fEditor->Window()).size();
	PMessage none(kMidiOut);
	none.AddString("Name", "None");
	Dispatch(fEditor, none);
	EXPECT_EQ(LayerTexts(fEditor->Window()).size(), shown);
}

TEST_F(EditorDevicesTest, TheHeldChordIsNamedAndAClickedPositionMovesThePlayer)
{
	for (uint32 key : {62u, 66u, 69u})
		fMidi->HandleInput(ShortMessage(0x90, key, 90), -1);
	Dispatch(fEditor, FourCC('M', 'I', 'c', 'b'));
	EXPECT_NE(std::string(fEditor->LiveChordLabel()).find("D"), std::string::npos)
		<< fEditor->LiveChordLabel();
	EXPECT_LE(strlen(fEditor->LiveChordLabel()), 31u);
	ASSERT_NE(fEditor->GetSongView(), nullptr);
	EXPECT_STREQ(fEditor->GetSongView()->LiveChordLabel(), fEditor->LiveChordLabel());
	for (uint32 key : {62u, 66u, 69u})
		fMidi->HandleInput(ShortMessage(0x80, key, 0), -1);

	// A click in the song view moves its cursor and tells the window ('sTim').
	RunOnLooper(fEditor->Window(), [&] { fEditor->MovePlayCursor(2048); });
	PMessage position(FourCC('s', 'T', 'i', 'm'));
	position.AddInt32("position", 2048);
	Dispatch(fEditor, position);
	RTSongRenderer* player = fEditor->SongPlayer();
	EXPECT_FALSE(player->IsPlaying());
	RunOnLooper(fEditor->Window(), [&] { fEditor->StartRecording(); });
	EXPECT_TRUE(player->IsPlaying());
	// The recording plays from the cursor: its first rendered block lies within a beat of it.
	uint64 played = ~(uint64)0;
	ASSERT_TRUE(WaitUntil([&] {
		RenderLocker locker(fEditor->AudioEngine()->RendererLock());
		if (locker.IsLocked())
			played = player->SongSamplePosition();
		return played != ~(uint64)0;
	}));
	{
		SongLock song(fEditor);
		const int32 tick = song.Song()->TimeToTick((int64)played);
		EXPECT_GE(tick, 2048);
		EXPECT_LT(tick, 2048 + 256);
	}
	RunOnLooper(fEditor->Window(), [&] { fEditor->StopRecording(); });
	player->PlayNextOrStop();
}

TEST_F(EditorDevicesTest, ARecordingStartsAtTheRegionOfTheTimelineWithTheSelectionButtonOn)
{
	UITransportInspector* transport = TransportInspector();
	UITimelineInspector* timeline = TimelineInspector();
	ASSERT_NE(transport, nullptr);
	ASSERT_NE(timeline, nullptr);
	// As the user sets them: the cursor elsewhere, a region in the timeline, then the
	// selection-only button.
	RunOnLooper(fEditor->Window(), [&] { fEditor->MovePlayCursor(2048); });
	timeline->SetRegion(true, 512, 1536);
	PMessage press(kTransportPlaySelection);
	press.AddInt32("buttons", 1);
	press.AddInt32("state", 1);
	(void)transport->PostMessage(&press, false);
	ASSERT_TRUE(WaitUntil([&] { return transport->IsSelectionOnly(); }));
	RunOnLooper(fEditor->Window(), [&] { fEditor->StartRecording(); });
	// Played and recorded from the region's start, so that a pass lands where it was played.
	EXPECT_EQ(fEditor->LastPlayStart().start, 512);
	EXPECT_EQ(EditorWindowTestAccess::RecordStartTick(fEditor), 512);
	RunOnLooper(fEditor->Window(), [&] { fEditor->StopRecording(); });
	fEditor->SongPlayer()->PlayNextOrStop();
}

TEST_F(EditorDevicesTest, ARecordRequestEndsByItsOwnTimeoutOnlyAndDeliversOnce)
{
	Requester requester;
	Dispatch(fEditor, Request(&requester, 0, 0));
	ASSERT_TRUE(fMidi->IsRecording());
	fMidi->HandleInput(ShortMessage(0x90, 60, 100), -1);
	fMidi->HandleInput(ShortMessage(0x80, 60, 0), -1);

	// A time-out names its device by id and its recording by serial: another device's, or one
	// of an earlier recording, ends nothing.
	const int32 device = fMidi->DeviceId();
	const int32 serial = fMidi->RecordingSerial();
	Dispatch(fEditor, Timeout(device + 1, serial));
	Dispatch(fEditor, Timeout(device, serial - 1));
	EXPECT_TRUE(fMidi->IsRecording());
	EXPECT_EQ(requester.Calls(), 0);

	Dispatch(fEditor, Timeout(device, serial));
	EXPECT_FALSE(fMidi->IsRecording());
	ASSERT_EQ(requester.Calls(), 1);
	{
		std::lock_guard<std::mutex> hold(requester.lock);
		ASSERT_EQ(requester.events.size(), 4u);
		EXPECT_EQ(requester.events[1], ShortMessage(0x90, 60, 100));
	}
	EXPECT_EQ(EditorWindowTestAccess::RecorderInstance(fEditor), nullptr);
	// Copies of the same time-out queued behind it find no request any more.
	Dispatch(fEditor, Timeout(device, serial));
	EXPECT_EQ(requester.Calls(), 1);

	// A request while one runs ends it ("state" 0 or not), delivering what it holds.
	Dispatch(fEditor, Request(&requester, 0, 0));
	PMessage withdraw(kRecordRequest);
	withdraw.AddInt32("state", 0);
	Dispatch(fEditor, withdraw);
	EXPECT_EQ(requester.Calls(), 2);
	EXPECT_FALSE(fMidi->IsRecording());

	// Without a callback nothing starts and nothing is left waiting.
	PMessage incomplete(kRecordRequest);
	incomplete.AddInt32("state", 1);
	incomplete.AddPointer("recorder_instance", &requester);
	Dispatch(fEditor, incomplete);
	EXPECT_FALSE(fMidi->IsRecording());
	EXPECT_EQ(EditorWindowTestAccess::RecorderInstance(fEditor), nullptr);
}

TEST_F(EditorDevicesTest, AChordPlayedIntoAUnitIsTheKeysHeldAtTheLastPress)
{
	StructureUnit* unit = nullptr;
	{
		SongLock song(fEditor);
		unit = song.Song()->RootUnit()->ChildAt(0)->ChildAt(0)->ChildAt(1);
	}
	PMessage toggle(kFragmentRecord);
	toggle.AddPointer("fragment", unit);
	const auto play = [&](std::initializer_list<int32> held, std::initializer_list<int32> before) {
		Dispatch(fEditor, toggle);
		// The toggle posts its request to the window; it is handled next.
		ASSERT_TRUE(WaitUntil([&] { return fMidi->IsRecording(); }));
		for (int32 key : before) {
			fMidi->HandleInput(ShortMessage(0x90, key, 90), -1);
			fMidi->HandleInput(ShortMessage(0x80, key, 0), -1);
		}
		for (int32 key : held)
			fMidi->HandleInput(ShortMessage(0x90, key, 90), -1);
		for (int32 key : held)
			fMidi->HandleInput(ShortMessage(0x80, key, 0), -1);
		// A second after the last key went up the recording ends.
		ASSERT_TRUE(WaitUntil([&] { return !fMidi->IsRecording(); }, 4000));
		Dispatch(fEditor, FourCC('s', 'y', 'n', 'c'));
	};

	// D minor; the E released before the last press is not part of it.
	play({62, 65, 69}, {64});
	{
		SongLock song(fEditor);
		EXPECT_STREQ(unit->fChord.GetName(), "Minor");
		EXPECT_EQ(unit->fChord.GetRoot(), 2);
		EXPECT_EQ(unit->fRecordMark, 0);
	}
	EXPECT_EQ(LastVersionText(), "Chord recorded in '/Verse 1/Line 1/AB'");

	// More keys than a chord holds are refused with a word; the chord stays.
	Dispatch(fEditor, toggle);
	ASSERT_TRUE(WaitUntil([&] { return fMidi->IsRecording(); }));
	for (int32 key = 30; key < 70; key++)
		fMidi->HandleInput(ShortMessage(0x90, (uint32)key, 90), -1);
	for (int32 key = 30; key < 70; key++)
		fMidi->HandleInput(ShortMessage(0x80, (uint32)key, 0), -1);
	ASSERT_TRUE(WaitUntil([&] { return !fMidi->IsRecording(); }));
	Dispatch(fEditor, FourCC('s', 'y', 'n', 'c'));
	EXPECT_TRUE(
		HasLayerText(fEditor->Window(), "No chord recorded: 40 keys were held, a chord holds 32."));
	{
		SongLock song(fEditor);
		EXPECT_STREQ(unit->fChord.GetName(), "Minor");
		EXPECT_EQ(unit->fRecordMark, 0);
	}

	// A second toggle before anything was played cancels: the unit stops waiting.
	Dispatch(fEditor, toggle);
	ASSERT_TRUE(WaitUntil([&] { return fMidi->IsRecording(); }));
	Dispatch(fEditor, toggle);
	ASSERT_TRUE(WaitUntil([&] { return !fMidi->IsRecording(); }));
	SongLock song(fEditor);
	EXPECT_EQ(unit->fRecordMark, 0);
	EXPECT_STREQ(unit->fChord.GetName(), "Minor");
}

TEST_F(EditorDevicesTest, APassBecomesAPhraseAtThePlayedTicks)
{
	const int32 track = FirstTrack(-1);
	EditorWindowTestAccess::Prefs(fEditor).MRECAddQ = 3;
	EditorWindowTestAccess::SetRecordTarget(fEditor, track, 1024);
	// 500 ms at 120 BPM is one beat; a minute is 30720 ticks, where the rate times the
	// milliseconds (48000 x 60000) no longer fits 32 bits. The second note is never released:
	// it keeps its 128 ticks.
	Finish({500, ShortMessage(0x90, 60, 100), 1000, ShortMessage(0x80, 60, 0), 60000,
		ShortMessage(0x90, 62, 80)});
	{
		SongLock song(fEditor);
		Track* target = song.Song()->FindTrackByID(track);
		ASSERT_EQ(target->CountPhrases(), 1);
		PlacedPhrase* placement = target->PhraseAt(0);
		const Phrase* phrase = placement->GetPhrase();
		ASSERT_EQ(phrase->CountEvents(), 2);
		const int32 shift = placement->GetPosition() - 1024;
		EXPECT_EQ(phrase->GetEvent(0)->fStart + shift, 256);
		EXPECT_EQ(phrase->GetEvent(0)->fLength, 256);
		EXPECT_EQ(phrase->GetEvent(0)->fFlags & 0x4010u, 0x4010u);
		EXPECT_EQ(phrase->GetEvent(1)->fStart + shift, 30720);
		EXPECT_EQ(phrase->GetEvent(1)->fLength, 128);
		EXPECT_STREQ(phrase->Name(), "MIDI");
		EXPECT_EQ(shift % 256, 0);
		// "Quantize" is attached with its first parameter one below the setting.
		ASSERT_EQ(placement->CountVariations(), 1);
		float value = -1;
		int32 tick = -1;
		EXPECT_EQ(placement->GetVariation(0)->GetEnvelopePoint(0, 0, &tick, &value), P_OK);
		EXPECT_EQ(value, 2.0f);
	}
	EXPECT_EQ(LastVersionText(), "MIDI phrases recorded");
	Phrase stored;
	EXPECT_EQ(gPhraseDB->CopyPhraseByName("Recorded in Untitled by Composer Name", &stored), P_OK);
}

TEST_F(EditorDevicesTest, ControllersGoIntoTheTrackLanesOrAreReportedMissing)
{
	const int32 track = FirstTrack(-1);
	{
		SongLock song(fEditor);
		Track* target = song.Song()->FindTrackByID(track);
		target->AddControllerLane(-1, 0, "Pressure", 0xD0, 1);
		target->AddControllerLane(-1, 8192, "Bend", 0xE0, 2);
		MIDIController* volume = target->AddControllerLane(7, 100, "Volume", 0xB0, 1);
		volume->ClearPoints();
		for (int32 tick : {1100, 1200, 1600})
			(void)volume->AddPoint(tick, 50.0f, 0, 0);
	}
	EditorWindowTestAccess::SetRecordTarget(fEditor, track, 0);
	// Ticks 1000 and 1500 at 120 BPM: 1953.125 and 2929.6875 ms.
	Finish({100, ShortMessage(0xD0, 100, 0), 200, ShortMessage(0xE0, 0, 64), 1954,
		ShortMessage(0xB0, 7, 20), 2930, ShortMessage(0xB0, 7, 30), 3000, ShortMessage(0xB0, 11, 5),
		3100, ShortMessage(0xA0, 60, 5)});
	{
		SongLock song(fEditor);
		Track* target = song.Song()->FindTrackByID(track);
		ASSERT_EQ(target->CountControllerLanes(), 3);
		// After the lanes' first points: 100 ms is tick 51, 200 ms tick 102.
		int32 tick = 0;
		float value = 0;
		EXPECT_EQ(target->ControllerLaneAt(0)->GetPoint(1, &tick, &value), P_OK);
		EXPECT_EQ(tick, 51);
		EXPECT_EQ(value, 100.0f);
		EXPECT_EQ(target->ControllerLaneAt(1)->GetPoint(1, &tick, &value), P_OK);
		EXPECT_EQ(tick, 102);
		EXPECT_EQ(value, 8192.0f);
		// The volume lane's old points between the two new ones are gone, the later one stays.
		MIDIController* volume = target->ControllerLaneAt(2);
		std::vector<std::pair<int32, float>> points;
		for (int32 i = 0; volume->GetPoint(i, &tick, &value) == P_OK; i++)
			points.push_back({tick, value});
		const std::vector<std::pair<int32, float>> expected = {{1000, 20.0f}, {1500, 30.0f},
			{1600, 50.0f}};
		EXPECT_EQ(points, expected);
		// A pass of controllers alone is an empty phrase, placed all the same.
		ASSERT_EQ(target->CountPhrases(), 1);
		EXPECT_EQ(target->PhraseAt(0)->GetPhrase()->CountEvents(), 0);
	}
	ASSERT_TRUE(WaitUntil([&] { return fAlerts.Count() == 1; }));
	const PMessage alert = fAlerts.Messages()[0];
	EXPECT_EQ(alert.what, FourCC('A', 'l', 'r', 't'));
	EXPECT_STREQ(alert.GetString("title"), "Errors And Warnings");
	EXPECT_STREQ(alert.GetString("msg"),
		"The recorded stream contains control change messages\nnot found in the track "
		"controller set:\nCtrl 11, Status A0h\n");
}

TEST_F(EditorDevicesTest, APassForATrackRemovedMeanwhileRecordsNothing)
{
	const int32 track = FirstTrack(-1);
	EditorWindowTestAccess::SetRecordTarget(fEditor, track, 0);
	const int32 versions = TheHistory().CountVersions();
	{
		SongLock song(fEditor);
		delete song.Song()->RemoveTrackByID(track);
		fEditor->SongPlayer()->CompositionChanged();
	}
	Finish({500, ShortMessage(0x90, 60, 100), 900, ShortMessage(0x80, 60, 0)});
	EXPECT_EQ(TheHistory().CountVersions(), versions);
}

// The transport's Record button starts the song with the recording; its second press ends the
// recording and the devices' with it while the song plays on, and Stop ends both.
TEST_F(EditorDevicesTest, StoppingTheRecordingStopsTheDevicesRecording)
{
	const auto record = [&](int32 state) {
		PMessage press(FourCC('R', 'E', 'C', 'O'));
		press.AddInt32("state", state);
		Dispatch(fEditor, press);
	};
	record(1);
	EXPECT_TRUE(fEditor->IsRecording());
	EXPECT_TRUE(fMidi->IsRecording());
	EXPECT_TRUE(fEditor->SongPlayer()->IsPlaying());
	record(0);
	EXPECT_FALSE(fEditor->IsRecording());
	EXPECT_FALSE(fMidi->IsRecording());
	EXPECT_TRUE(fEditor->SongPlayer()->IsPlaying());

	record(1);
	ASSERT_TRUE(fEditor->IsRecording());
	Dispatch(fEditor, FourCC('S', 'T', 'O', 'P'));
	EXPECT_FALSE(fEditor->IsRecording());
	EXPECT_FALSE(fMidi->IsRecording());
	EXPECT_TRUE(WaitUntil([&] { return !fEditor->SongPlayer()->IsPlaying(); }));
}

// How far a key played into a JACK port may land from its tick.
#ifdef __SANITIZE_THREAD__
constexpr int32 kKeyTicks = 96;
#else
constexpr int32 kKeyTicks = 24;
#endif

// The real clock and a real JACK MIDI port: a keyboard client of the test's own plays one note in
// each of three passes of a looped bar; each pass becomes a placement at the bar's start.
TEST_F(EditorDevicesTest, LoopPassesPlayedIntoAJackMidiPortBecomeOnePlacementEach)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	const std::string pid = std::to_string(getpid());
	PlatJackMidi* ours = new PlatJackMidi(("melvanta-record-" + pid).c_str(), server);
	ASSERT_TRUE(ours->IsConnected());
	const std::string ourInput = ours->InputPortName();
	fMidi->AddBackend(ours);
	PlatJackMidi keyboard(("melvanta-keys-" + pid).c_str(), server);
	ASSERT_TRUE(keyboard.IsConnected());
	PMessage select(kMidiIn);
	select.AddString("Name", keyboard.OutputPortName().c_str());
	Dispatch(fEditor, select);
	ASSERT_EQ(fMidi->InputId() >= 0, true);
	std::unique_ptr<PlatMidiOutput> keys;
	char name[256];
	for (int32 i = 0; i < keyboard.CountOutputs(); i++) {
		if (keyboard.OutputName(i, name, sizeof(name)) && ourInput == name)
			keys.reset(keyboard.OpenOutput(i));
	}
	ASSERT_NE(keys, nullptr);

	const int32 track = FirstTrack(-1);
	{
		SongLock song(fEditor);
		song.Song()->FindTrackByID(track)->SetInputArmed(true);
	}
	EditorWindowTestAccess::Prefs(fEditor).midiaddtodb = 0;
	// One bar at 120 BPM lasts two seconds; three passes are played. The keys follow the song
	// as the player renders it, so a loaded machine that renders late still plays each key in
	// its own pass.
	fEditor->Recording().SetRange(0, 1024, true);
	RunOnLooper(fEditor->Window(), [&] { fEditor->StartRecording(); });
	int32 pass = 0;
	int32 lastTick = -1;
	// Waits until the song has reached tick in the pass, counting the loop's restarts.
	const auto reach = [&](int32 wanted, int32 tick) {
		return WaitUntil(
			[&] {
				uint64 played = ~(uint64)0;
				{
					RenderLocker locker(fEditor->AudioEngine()->RendererLock());
					if (locker.IsLocked())
						played = fEditor->SongPlayer()->SongSamplePosition();
				}
				if (played == ~(uint64)0)
					return false;
				SongLock song(fEditor);
				const int32 now = song.Song()->TimeToTick((int64)played) % 1024;
				if (now < lastTick)
					pass++;
				lastTick = now;
				return pass > wanted || (pass == wanted && now >= tick);
			},
			10000);
	};
	// Where the song was when each key went down and up: a test thread that wakes late sends
	// late, and the take must hold the key where it was played.
	int32 down[3] = {};
	int32 up[3] = {};
	for (int32 key = 0; key < 3; key++) {
		ASSERT_TRUE(reach(key, 256));
		down[key] = lastTick;
		ASSERT_TRUE(keys->Send(ShortMessage(0x90, (uint32)(60 + key), 100)));
		ASSERT_TRUE(reach(key, 512));
		up[key] = lastTick;
		ASSERT_TRUE(keys->Send(ShortMessage(0x80, (uint32)(60 + key), 0)));
	}
	ASSERT_TRUE(reach(2, 900));
	RunOnLooper(fEditor->Window(), [&] { fEditor->StopRecording(); });
	fEditor->SongPlayer()->PlayNextOrStop();

	SongLock song(fEditor);
	Track* target = song.Song()->FindTrackByID(track);
	ASSERT_EQ(target->CountPhrases(), 3);
	std::vector<int32> played;
	for (int32 i = 0; i < 3; i++) {
		PlacedPhrase* placement = target->PhraseAt(i);
		const Phrase* phrase = placement->GetPhrase();
		ASSERT_EQ(phrase->CountEvents(), 1) << i;
		const int32 key = phrase->GetEvent(0)->fIndex - 60;
		played.push_back(phrase->GetEvent(0)->fIndex);
		ASSERT_TRUE(key >= 0 && key < 3) << i;
		// 500 ms into the pass is a beat in, each key held a beat. The engine's blocks and the
		// port's cycles cost a few milliseconds (under the thread sanitizer, whose player renders
		// late, a few tens).
		EXPECT_GE(down[key], 256) << i;
		EXPECT_NEAR(placement->GetPosition() + phrase->GetEvent(0)->fStart, down[key], kKeyTicks)
			<< i;
		EXPECT_NEAR(phrase->GetEvent(0)->fLength, up[key] - down[key], kKeyTicks) << i;
	}
	// The placements stand at one position: each pass played its own key.
	std::sort(played.begin(), played.end());
	EXPECT_EQ(played, (std::vector<int32>{60, 61, 62}));
}

// Recordings on the real clock, the notes played into the input as they come: a take that plays
// to the end of what plays is placed when the song ends, without another play, and the notes
// played after it are not recorded; Stop places a take at once, and a recording started while
// one runs places the first before it begins.
class RecordingRealClockTest : public EditorDevicesTest {
protected:
	void SetUp() override
	{
		EditorDevicesTest::SetUp();
		fTrack = FirstTrack(-1);
		{
			SongLock song(fEditor);
			song.Song()->FindTrackByID(fTrack)->SetInputArmed(true);
		}
		EditorWindowTestAccess::Prefs(fEditor).midiaddtodb = 0;
	}

	void Start(int32 endTick)
	{
		fEditor->Recording().SetRange(0, endTick, false);
		RunOnLooper(fEditor->Window(), [&] { fEditor->StartRecording(); });
		ASSERT_TRUE(fEditor->IsRecording());
	}
	// A key pressed and released 100 ms later, as the input thread hands them on.
	void Play(uint32 key)
	{
		fMidi->HandleInput(ShortMessage(0x90, key, 100), -1);
		usleep(100000);
		fMidi->HandleInput(ShortMessage(0x80, key, 0), -1);
	}
	// The keys of the track's placements, in placement order.
	std::vector<std::vector<int32>> Takes()
	{
		std::vector<std::vector<int32>> takes;
		SongLock song(fEditor);
		Track* track = song.Song()->FindTrackByID(fTrack);
		for (int32 i = 0; track != nullptr && i < track->CountPhrases(); i++) {
			std::vector<int32> keys;
			const Phrase* phrase = track->PhraseAt(i)->GetPhrase();
			for (int32 e = 0; e < phrase->CountEvents(); e++)
				keys.push_back(phrase->GetEvent(e)->fIndex);
			takes.push_back(keys);
		}
		return takes;
	}

	int32 fTrack = -1;
};

TEST_F(RecordingRealClockTest, ATakeThatPlaysToTheEndIsPlacedThereAndLaterNotesAreNotRecorded)
{
	const int32 versions = TheHistory().CountVersions();
	// Two beats at 120 a minute: a second.
	Start(512);
	usleep(200000);
	Play(60);
	ASSERT_TRUE(WaitUntil([&] { return Takes().size() == 1; }, 10000))
		<< "the take was not placed when the song ended";
	EXPECT_FALSE(fEditor->SongPlayer()->IsPlaying());
	EXPECT_FALSE(fEditor->IsRecording());
	EXPECT_FALSE(fMidi->IsRecording());
	// The version comes with the take, on the window's looper.
	RunOnLooper(fEditor->Window(), [] {});
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
	EXPECT_EQ(LastVersionText(), "MIDI phrases recorded");

	// Played after the end, heard but never recorded: the next play adds nothing.
	Play(62);
	Dispatch(fEditor, FourCC('P', 'L', 'A', 'Y'));
	usleep(300000);
	Dispatch(fEditor, FourCC('S', 'T', 'O', 'P'));
	EXPECT_EQ(Takes(), (std::vector<std::vector<int32>>{{60}}));
}

TEST_F(RecordingRealClockTest, StopPlacesTheTakeAtOnceAndASecondRecordingKeepsTheFirst)
{
	// Long enough never to end by itself here.
	Start(64 * 1024);
	usleep(200000);
	Play(60);
	Dispatch(fEditor, FourCC('S', 'T', 'O', 'P'));
	EXPECT_EQ(Takes(), (std::vector<std::vector<int32>>{{60}}));
	EXPECT_FALSE(fEditor->IsRecording());

	const int32 versions = TheHistory().CountVersions();
	Start(64 * 1024);
	usleep(200000);
	Play(64);
	// A second start while the first runs: the first take is placed, with its version.
	RunOnLooper(fEditor->Window(), [&] { fEditor->StartRecording(); });
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
	usleep(200000);
	Play(67);
	Dispatch(fEditor, FourCC('S', 'T', 'O', 'P'));
	EXPECT_EQ(Takes(), (std::vector<std::vector<int32>>{{60}, {64}, {67}}));
	EXPECT_EQ(TheHistory().CountVersions(), versions + 2);
}

// The end of a play reaches the window after the user may have started a new recording: the
// stop it asks for is that play's, and the new recording goes on.
TEST_F(RecordingRealClockTest, TheStopOfAnEndedPlaysRecordingLeavesANewerRecordingRunning)
{
	SongView* view = fEditor->GetSongView();
	ASSERT_NE(view, nullptr);
	Start(64 * 1024);
	const uint32 current = view->PlaySerial();
	usleep(200000);
	Play(60);
	PMessage stale(kTransportRecord);
	(void)stale.AddInt32("state", 0);
	(void)stale.AddInt32("play", (int32)current - 1);
	Dispatch(fEditor, stale);
	EXPECT_TRUE(fEditor->IsRecording());
	EXPECT_TRUE(Takes().empty());

	PMessage own(kTransportRecord);
	(void)own.AddInt32("state", 0);
	(void)own.AddInt32("play", (int32)current);
	Dispatch(fEditor, own);
	EXPECT_FALSE(fEditor->IsRecording());
	EXPECT_EQ(Takes(), (std::vector<std::vector<int32>>{{60}}));
	Dispatch(fEditor, FourCC('S', 'T', 'O', 'P'));
}
