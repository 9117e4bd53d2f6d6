// The song player's windows against the editor: the events it sends are those of a whole-song
// render, an editor holding the composition changes nothing of what plays, an edit is heard
// once the editor side has handed it over, a note sounding across the hand-over ends once, and
// tracks removed, and plug-in instruments changed, while the player renders never reach it
// deleted.
#include "playback/RTSongRenderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "composition/EventBuffer.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "playback/AudioRenderer.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "EngineTestSupport.h"
#include "SongTestSupport.h"
#include "VstTestSupport.h"

using namespace songtest;

namespace {

class RTSongRendererWindowTest : public OutputsFixture {
protected:
	void Run(RTSongRenderer* player, uint64 from, uint64 to, int32 frames)
	{
		std::vector<float> mix((size_t)frames * 2);
		for (uint64 block = from; block < to; block += (uint64)frames) {
			player->RenderBlock(block, frames, mix.data(), nullptr, nullptr);
			player->PostBlock(block, frames, mix.data());
		}
	}

	// Every note-on the synthesizer got is followed by a note-off of its key and channel.
	static void ExpectNoHangingNote(const std::vector<QueuedEvent>& events)
	{
		int32 sounding[16][128] = {};
		for (const QueuedEvent& event : events) {
			if (event.status == 0x90)
				sounding[event.channel & 15][event.data1 & 127]++;
			else if (event.status == 0x80 && sounding[event.channel & 15][event.data1 & 127] > 0)
				sounding[event.channel & 15][event.data1 & 127]--;
			else if (event.status == 0xB0 && event.data1 == 123) {
				for (int32& count : sounding[event.channel & 15])
					count = 0;
			}
		}
		for (int32 channel = 0; channel < 16; channel++) {
			for (int32 key = 0; key < 128; key++)
				EXPECT_EQ(sounding[channel][key], 0) << "channel " << channel << " key " << key;
		}
	}

	// Holds the song's render lock (or one track's lock) on a thread of its own, as the editor
	// does while it re-renders (or regenerates the track), until Release.
	class EditorHold {
	public:
		explicit EditorHold(Composition* song) : EditorHold(song->RenderLocker()) {}
		explicit EditorHold(PLocker* lock) :
			fThread([this, lock] {
				bool locked = lock->Lock();
				fHeld.store(locked);
				while (!fRelease.load())
					std::this_thread::yield();
				if (locked)
					lock->Unlock();
				fHeld.store(false);
			})
		{
			while (!fHeld.load())
				std::this_thread::yield();
		}
		~EditorHold() { Release(); }
		bool IsHeld() const { return fHeld.load(); }
		void Release()
		{
			fRelease.store(true);
			if (fThread.joinable())
				fThread.join();
		}

	private:
		std::atomic<bool> fHeld{false};
		std::atomic<bool> fRelease{false};
		std::thread fThread;
	};
};

}  // namespace


TEST_F(RTSongRendererWindowTest, SendsTheEventsOfAWholeSongRenderForEveryBlockSize)
{
	struct Case {
		int32 frames;
	};
	// The last spans three windows (as a 16384-frame block does at 200 beats per minute).
	for (Case c : {Case{64}, Case{480}, Case{512}, Case{1000}, Case{50000}}) {
		SCOPED_TRACE(c.frames);
		synth.events.clear();
		std::unique_ptr<Composition> song = MakeSong(8);
		// Notes across window ends, one note long past its placement's end (its note-off falls
		// two windows after the placement) and two tracks on other channels.
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1,
			{{0, 64, 60}, {192, 128, 62}, {255, 2, 64}, {256, 300, 65}, {300, 600, 67}}, 2 * kBeat);
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2,
			{{0, 1024, 48}, {1024, 512, 50}, {1600, 10, 52}}, 8 * kBeat);
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 3, {{700, 100, 72}, {768, 1, 74}},
			4 * kBeat);

		// What the whole song renders to, at the times the player gives them.
		std::vector<QueuedEvent> expected;
		(void)song->RenderAll(0, 8 * kBeat);
		for (int32 t = 0; t < song->CountTracks(); t++) {
			EventBuffer* buffer = song->TrackAt(t)->CurrentEventBuffer();
			for (int32 i = 0; i < buffer->CountEvents(); i++) {
				const TrackEvent* event = buffer->EventAt(i);
				uint8 status =
					event->fKind == kTrackEventNoteOn || event->fKind == 0x90 ? 0x90 : 0x80;
				expected.push_back({(uint64)song->TickToTime(event->fTick), status, (uint8)t,
					(uint8)event->fKey, 0});
			}
		}

		RTSongRenderer player(song.get(), false, false, true);
		player.Start(0, 0, -1, false);
		Run(&player, 0, 8 * kFramesPerBeat, c.frames);

		std::vector<QueuedEvent> sent;
		for (QueuedEvent event : synth.events) {
			if (event.status == 0x90 || event.status == 0x80) {
				event.data2 = 0;
				sent.push_back(event);
			}
		}
		auto byTime = [](const QueuedEvent& a, const QueuedEvent& b) {
			if (a.time != b.time)
				return a.time < b.time;
			if (a.channel != b.channel)
				return a.channel < b.channel;
			if (a.status != b.status)
				return a.status < b.status;
			return a.data1 < b.data1;
		};
		std::sort(expected.begin(), expected.end(), byTime);
		std::sort(sent.begin(), sent.end(), byTime);
		EXPECT_EQ(sent, expected);
		EXPECT_EQ(player.SkippedWindows(), 0);
		EXPECT_EQ(player.DroppedEvents(), 0);
		ExpectNoHangingNote(synth.events);
	}
}


TEST_F(RTSongRendererWindowTest, AnEditorHoldingTheSongOrATrackNeitherSilencesNorDelaysABlock)
{
	auto build = [](std::unique_ptr<Composition>* song) -> Track* {
		*song = MakeSong(16);
		std::vector<Note> notes;
		for (int32 tick = 0; tick < 16 * kBeat; tick += 32)
			notes.push_back({tick, 80, 48 + (tick / 32) % 24});
		Track* first = AddNoteTrack(song->get(), kInstrumentKindSoundFont, 1, notes, 16 * kBeat);
		AddNoteTrack(song->get(), kInstrumentKindSoundFont, 2, {{300, 600, 70}}, 16 * kBeat);
		return first;
	};
	// As the player plays it undisturbed.
	std::unique_ptr<Composition> song;
	(void)build(&song);
	{
		RTSongRenderer player(song.get(), false, false, true);
		player.Start(0, 0, -1, false);
		Run(&player, 0, 16 * kFramesPerBeat, 480);
	}
	const std::vector<QueuedEvent> undisturbed = synth.events;
	ASSERT_GT(undisturbed.size(), 250u);

	for (bool wholeSong : {true, false}) {
		SCOPED_TRACE(wholeSong ? "the song's render lock" : "a track's lock");
		synth.events.clear();
		Track* held = build(&song);
		RTSongRenderer player(song.get(), false, false, true);
		player.Start(0, 0, -1, false);
		Run(&player, 0, 2 * kFramesPerBeat, 480);
		{
			// The blocks return while the editor holds on (a waiting block never would).
			EditorHold editor(wholeSong ? song->RenderLocker() : held->Locker());
			Run(&player, 2 * kFramesPerBeat, 10 * kFramesPerBeat, 480);
			EXPECT_TRUE(editor.IsHeld());
		}
		Run(&player, 10 * kFramesPerBeat, 16 * kFramesPerBeat, 480);
		EXPECT_EQ(synth.events, undisturbed);
		EXPECT_EQ(player.SkippedWindows(), 0);
		EXPECT_EQ(player.DroppedEvents(), 0);
	}
}


TEST_F(RTSongRendererWindowTest, ANoteHeldAcrossAHandOverEndsExactlyOnce)
{
	// Key 60 sounds from tick 100 to 900; the editor changes the track while it sounds, at tick
	// 281, and the player hears the change from the next block on.
	constexpr uint64 kChange = 26400;
	auto at = [](int32 tick) { return (uint64)tick * kFramesPerBeat / kBeat; };
	struct Case {
		const char* edit;
		std::vector<std::pair<uint8, uint64>> heard;  // key 60's note-ons and -offs
	};
	const Case cases[] = {
		{"another note beside it", {{0x90, at(100)}, {0x80, at(900)}}},
		{"its placement removed", {{0x90, at(100)}, {0x80, kChange}}},
		{"made longer", {{0x90, at(100)}, {0x80, at(1500)}}},
		{"made shorter", {{0x90, at(100)}, {0x80, at(400)}}},
		{"moved later", {{0x90, at(100)}, {0x80, kChange}, {0x90, at(600)}, {0x80, at(1400)}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.edit);
		synth.events.clear();
		std::unique_ptr<Composition> song = MakeSong(16);
		Track* track =
			AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{100, 800, 60}}, 4 * kBeat);
		RTSongRenderer player(song.get(), false, false, true);
		player.Start(0, 0, -1, false);
		Run(&player, 0, kChange, 480);

		PlacedPhrase* placement = track->PhraseAt(0);
		const std::string edit = c.edit;
		if (edit == "another note beside it")
			AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{2048, 64, 62}}, kBeat);
		else if (edit == "its placement removed")
			(void)track->RemovePhrase(placement, true, true);
		else if (edit == "made longer" || edit == "made shorter")
			placement->GetPhrase()->Events()[0].fLength = edit == "made longer" ? 1400 : 300;
		else
			placement->SetPosition(500);
		track->InvalidateAll();
		player.CompositionChanged();
		Run(&player, kChange, 16 * kFramesPerBeat, 480);

		std::vector<std::pair<uint8, uint64>> heard;
		for (const QueuedEvent& event : synth.events) {
			if ((event.status == 0x90 || event.status == 0x80) && event.data1 == 60)
				heard.emplace_back(event.status, event.time);
		}
		EXPECT_EQ(heard, c.heard);
		ExpectNoHangingNote(synth.events);
	}
}


TEST_F(RTSongRendererWindowTest, AnEditorSwappingTheEventsEveryMillisecondDropsAndDoublesNothing)
{
	// Notes on four keys one after the other, and a held note on another track. The editor
	// moves a placement at the song's far end back and forth and hands the track over anew
	// every millisecond, while the render thread plays the start at about four times real
	// speed: every window of that track is a hand-over, and what plays must be what plays
	// undisturbed.
	auto build = [](std::unique_ptr<Composition>* song) -> Track* {
		*song = MakeSong(64);
		std::vector<Note> notes;
		for (int32 tick = 0; tick < 32 * kBeat; tick += 64)
			notes.push_back({tick, 200, 60 + (tick / 64) % 4});
		Track* track = AddNoteTrack(song->get(), kInstrumentKindSoundFont, 1, notes, 32 * kBeat);
		Phrase far;
		far.SetName("Far");
		far.SetLength(kBeat);
		PhraseEvent event;
		event.fStart = 0;
		event.fLength = 64;
		event.fKey = 90;
		event.fIndex = 90;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		event.fLevelCode = 127;
		far.AddEvent(event);
		EXPECT_NE(track->AddPhrase(new PlacedPhrase(&far), 60 * kBeat), 0);
		AddNoteTrack(song->get(), kInstrumentKindSoundFont, 2, {{0, 32 * kBeat, 40}}, 32 * kBeat);
		return track;
	};
	std::unique_ptr<Composition> song;
	Track* track = build(&song);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);

	std::atomic<bool> playing{true};
	std::atomic<int64> blocks{0};
	std::thread renderer([&] {
		std::vector<float> mix(128 * 2);
		for (uint64 block = 0; playing.load() && block < 24 * kFramesPerBeat; block += 128) {
			player.RenderBlock(block, 128, mix.data(), nullptr, nullptr);
			player.PostBlock(block, 128, mix.data());
			blocks.fetch_add(1);
			// 128 frames are 2.7 ms of sound.
			std::this_thread::sleep_for(std::chrono::microseconds(600));
		}
	});
	// At least 1.5 s of swapping, and on a loaded machine as long as it takes for enough swaps
	// and blocks to meet (bounded, so that a stuck renderer still ends the test).
	int32 swaps = 0;
	const auto start = std::chrono::steady_clock::now();
	auto enough = [&] {
		const auto spent = std::chrono::steady_clock::now() - start;
		if (spent >= std::chrono::seconds(60))
			return true;
		return spent >= std::chrono::milliseconds(1500) && swaps > 300 && blocks.load() > 500;
	};
	for (; !enough(); swaps++) {
		{
			PAutoLocker renderLocker(song->RenderLocker());
			PlacedPhrase* placement = track->PhraseAt(track->CountPhrases() - 1);
			placement->SetPosition(swaps % 2 == 0 ? 61 * kBeat : 60 * kBeat);
			track->Invalidate(60 * kBeat, 62 * kBeat);
		}
		player.CompositionChanged();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	playing.store(false);
	renderer.join();
	const std::vector<QueuedEvent> heard = synth.events;
	EXPECT_GT(blocks.load(), 500);
	EXPECT_GT(swaps, 300);

	// The same blocks undisturbed.
	synth.events.clear();
	std::unique_ptr<Composition> reference;
	(void)build(&reference);
	RTSongRenderer undisturbed(reference.get(), false, false, true);
	undisturbed.Start(0, 0, -1, false);
	Run(&undisturbed, 0, (uint64)blocks.load() * 128, 128);
	// At least the four notes a beat that start within the blocks played sounded.
	const uint64 startedNotes = (uint64)blocks.load() * 128 * 4 / kFramesPerBeat;
	EXPECT_GE(synth.Of(0x90).size(), startedNotes);
	EXPECT_EQ(heard, synth.events);
	EXPECT_EQ(player.DroppedEvents(), 0);
}


TEST_F(RTSongRendererWindowTest, AnEditDuringPlaybackIsHeardOnceTheEditorSidePreparedIt)
{
	std::unique_ptr<Composition> song = MakeSong(16);
	Track* track = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	Run(&player, 0, kFramesPerBeat / 2, 480);

	// The editor adds a placement with notes at ticks 1024 and 2048.
	Phrase phrase;
	phrase.SetName("Added");
	phrase.SetLength(2 * kBeat + 1024);
	for (int32 start : {0, 1024}) {
		PhraseEvent event;
		event.fStart = start;
		event.fLength = 64;
		event.fKey = 70;
		event.fIndex = 70;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		event.fLevelCode = 127;
		phrase.AddEvent(event);
	}
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	ASSERT_NE(track->AddPhrase(placement, 4 * kBeat), 0);
	// Until the editor side regenerates, the dirty placement stays out of the windows.
	Run(&player, kFramesPerBeat / 2, 6 * kFramesPerBeat, 480);
	EXPECT_EQ(synth.Of(0x90, 70).size(), 0u);
	EXPECT_FALSE(player.NeedsCompositionChanged());

	player.CompositionChanged();
	Run(&player, 6 * kFramesPerBeat, 10 * kFramesPerBeat, 480);
	std::vector<QueuedEvent> ons = synth.Of(0x90, 70);
	ASSERT_EQ(ons.size(), 1u);
	EXPECT_EQ(ons[0].time, 8 * kFramesPerBeat);
	ExpectNoHangingNote(synth.events);
}


TEST_F(RTSongRendererWindowTest, AChordReachedAtTheEndOfARunIsAppliedOffTheRenderThread)
{
	for (bool owned : {true, false}) {
		SCOPED_TRACE(owned ? "a preview player, prepared by the engine" : "the editor's player");
		synth.events.clear();
		std::unique_ptr<Composition> song = MakeSong(2);
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 2 * kBeat);
		Composition* played = owned ? song.release() : song.get();
		AudioRenderer engine;
		RTSongRenderer* player = new RTSongRenderer(played, owned, false, true);
		Chord chord;
		chord.SetName("Dm");
		player->QueueChordChange(chord);
		player->Start(0, 0, -1, false);
		engine.AddSource(player);
		std::vector<float> out(480 * 2);
		for (int32 block = 0; block < 102; block++)
			EXPECT_EQ(engine.RenderOffline(out.data(), 480), P_OK);
		// The run ended at 48000: the song plays again from its start with the next block, as it
		// was, and the chord waits for the editor's side.
		std::vector<QueuedEvent> ons = synth.Of(0x90);
		EXPECT_EQ(ons.size(), 2u);
		EXPECT_EQ(ons.back().time, 48480u);
		if (owned) {
			// The engine's helper thread prepares a player that owns its composition.
			EXPECT_TRUE(WaitUntil([&] { return !player->NeedsCompositionChanged(); }));
		} else {
			EXPECT_TRUE(player->NeedsCompositionChanged());
			EXPECT_STRNE(played->RootUnit()->fChord.GetName(), "Dm");
			player->CompositionChanged();
		}
		EXPECT_FALSE(player->NeedsCompositionChanged());
		EXPECT_STREQ(played->RootUnit()->fChord.GetName(), "Dm");
		// The run goes on over the hand-over; its note ends once.
		for (int32 block = 0; block < 30; block++)
			EXPECT_EQ(engine.RenderOffline(out.data(), 480), P_OK);
		engine.RemoveSource(player);
		delete player;
		ExpectNoHangingNote(synth.events);
	}
}


TEST_F(RTSongRendererWindowTest, TracksAddedOrRemovedInAWindowPlayThroughTheirOwnInstruments)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	Track* removed = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{128, 64, 60}}, kBeat);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{128, 64, 72}}, kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	// Within the first window, before its notes, the first track goes, then a track comes.
	Run(&player, 0, 4800, 480);
	std::unique_ptr<Track> gone(song->RemoveTrackByID(removed->ID()));
	ASSERT_NE(gone, nullptr);
	Run(&player, 4800, 9600, 480);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 3, {{192, 32, 80}}, kBeat);
	player.CompositionChanged();
	Run(&player, 9600, 2 * kFramesPerBeat, 480);

	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 2u);
	EXPECT_EQ(ons[0].data1, 72);
	EXPECT_EQ(ons[0].channel, 1);
	EXPECT_EQ(ons[0].time, kFramesPerBeat / 2);
	EXPECT_EQ(ons[1].data1, 80);
	EXPECT_EQ(ons[1].channel, 2);
	EXPECT_EQ(ons[1].time, 3 * kFramesPerBeat / 4);
	ExpectNoHangingNote(synth.events);
}


TEST_F(RTSongRendererWindowTest, AnEditorRemovingTracksWhilePlayingNeverReachesTheRenderThread)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	// A track that stays, one whose mute the editor toggles, and an audio track (mixed in the
	// post step); the editor adds and removes a fourth over and over.
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 4 * kBeat);
	Track* toggled =
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{128, 64, 62}}, 4 * kBeat);
	int32 toggledId = toggled->ID();
	(void)song->AddAudioTrack();
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, true);
	Run(&player, 0, 1280, 128);
	ASSERT_EQ(synth.Of(0x90, 60).size(), 1u);

	std::atomic<bool> editing{true};
	std::atomic<int64> blocks{0};
	std::thread renderer([&] {
		std::vector<float> mix(128 * 2);
		for (uint64 block = 1280; editing.load(); block += 128) {
			player.RenderBlock(block, 128, mix.data(), nullptr, nullptr);
			player.PostBlock(block, 128, mix.data());
			blocks.fetch_add(1);
		}
	});
	// The editor's protocol: change under the render lock, CompositionChanged, then delete.
	for (int32 edit = 0; edit < 3000; edit++) {
		Track* added;
		{
			PAutoLocker renderLocker(song->RenderLocker());
			added = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 3, {{0, 32, 70}}, kBeat);
			song->FindTrackByID(toggledId)->SetMuted(edit % 2 == 0);
		}
		player.CompositionChanged();
		std::unique_ptr<Track> removed(song->RemoveTrackByID(added->ID()));
		ASSERT_NE(removed, nullptr);
		player.CompositionChanged();
	}
	editing.store(false);
	renderer.join();

	EXPECT_GT(blocks.load(), 0);
	// Nothing but the tracks' own notes reached the synthesizer, each on its own channel.
	for (const QueuedEvent& event : synth.Of(0x90)) {
		int32 expected = event.data1 == 60 ? 0 : event.data1 == 62 ? 1 : 2;
		EXPECT_EQ(event.channel, expected) << event;
	}
}


TEST_F(RTSongRendererWindowTest,
	AnEditorChangingAPlayingTracksPluginNeverLeavesTheRenderThreadAFreedOne)
{
	const char* const names[] = {"melvanta_test_instrument", "melvanta_test_instrument_main"};
	TestPluginHandle first(TestPluginPath(names[0]));
	TestPluginHandle second(TestPluginPath(names[1]));
	ASSERT_TRUE(first.Get() != nullptr && second.Get() != nullptr);
	PMessage settings(FourCC('v', 's', 't', 'i'));
	Instrument plugins[2];
	for (int32 i = 0; i < 2; i++) {
		settings.AddString("path", TestPluginPath(names[i]).c_str());
		settings.AddString("name", names[i]);
		settings.AddString("info", "");
		plugins[i].fKind = kInstrumentKindVST;
		StrCopy(plugins[i].fFileName, (std::string(names[i]) + ".so").c_str());
	}
	VstHost host(&settings);
	host.SetEditorsEnabled(false);
	ASSERT_EQ(host.Start(), P_OK);

	// A note every eight ticks: nearly every block sends the plug-in something.
	std::vector<Note> notes;
	for (int32 tick = 0; tick < 4 * kBeat; tick += 8)
		notes.push_back({tick, 4, 48 + (tick / 8) % 24});
	std::unique_ptr<Composition> song = MakeSong(4);
	Track* track = AddNoteTrack(song.get(), kInstrumentKindMIDI, 1, notes, 4 * kBeat);
	track->SetInstrument(&plugins[0]);
	ASSERT_NE(track->GetInstrument()->GetVstInstance(), nullptr);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, true);

	std::atomic<bool> editing{true};
	std::atomic<int64> blocks{0};
	std::thread renderer([&] {
		std::vector<float> mix(256 * 2);
		for (uint64 block = 0; editing.load(); block += 256) {
			player.RenderBlock(block, 256, mix.data(), nullptr, nullptr);
			player.PostBlock(block, 256, mix.data());
			blocks.fetch_add(1);
		}
	});
	// What the instrument chooser does: load the other plug-in into the track, then
	// CompositionChanged. The instance replaced may still be in the block being rendered.
	for (int32 edit = 1; edit <= 150; edit++) {
		track->SetInstrument(&plugins[edit % 2]);
		ASSERT_NE(track->GetInstrument()->GetVstInstance(), nullptr);
		const int64 before = blocks.load();
		while (blocks.load() < before + 2)
			std::this_thread::yield();
		player.CompositionChanged();
	}
	// A few blocks with the last one.
	const int64 changed = blocks.load();
	while (blocks.load() < changed + 4)
		std::this_thread::yield();
	editing.store(false);
	renderer.join();

	// Every replaced instance went once the player had let go of it; the one playing got events.
	EXPECT_EQ(host.CountInstances(), 1);
	EXPECT_EQ(first.CountCalls(kVstEffOpen) + second.CountCalls(kVstEffOpen), 151);
	EXPECT_EQ(first.CountCalls(kVstEffClose) + second.CountCalls(kVstEffClose), 150);
	EXPECT_GT(track->GetInstrument()->GetVstInstance()->BlockList()->CountEvents(), 0);
}
