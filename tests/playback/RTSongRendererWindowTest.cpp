// The song player's windows against the editor: the events it sends are those of a whole-song
// render, a block while the editor holds the composition sends nothing and does not wait, the
// next free block sends the note-offs that fell in the skipped windows, and an edit is heard
// once the editor side has prepared it; tracks removed, and plug-in instruments changed, while
// the player renders never reach it deleted.
#include "playback/RTSongRenderer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "composition/EventBuffer.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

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


TEST_F(RTSongRendererWindowTest, ABlockWhileTheEditorHoldsTheSongIsSilentAndTheNextCatchesUp)
{
	std::unique_ptr<Composition> song = MakeSong(16);
	// On at 192, off at 320 (in the window the editor holds up); a note starting at 330, also
	// held up; one at 1024 after the editor let go.
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1,
		{{192, 128, 60}, {330, 20, 62}, {1024, 64, 64}}, 16 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	// Up to the block before the one that reaches into the second window.
	uint64 held = kFramesPerBeat - 480;
	Run(&player, 0, held, 480);
	ASSERT_EQ(synth.Of(0x90).size(), 1u);

	size_t before = synth.events.size();
	// 30 blocks, to about tick 404: the blocks return while the editor still holds the song (a
	// waiting block would never return), and send nothing.
	uint64 resumed = held + 30 * 480;
	{
		EditorHold editor(song.get());
		Run(&player, held, resumed, 480);
		EXPECT_TRUE(editor.IsHeld());
		EXPECT_EQ(synth.events.size(), before);
		// One window held up, however many blocks tried it.
		EXPECT_EQ(player.SkippedWindows(), 1);
	}
	Run(&player, resumed, 6 * kFramesPerBeat, 480);

	// The note-off of the held-up window goes out at the first free block; the note that should
	// have started meanwhile does not start late; the later note plays in time.
	std::vector<QueuedEvent> offs = synth.Of(0x80);
	ASSERT_GE(offs.size(), 1u);
	EXPECT_EQ(offs[0], (QueuedEvent{resumed, 0x80, 0, 60, offs[0].data2}));
	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 2u);
	EXPECT_EQ(ons[1].data1, 64);
	EXPECT_EQ(ons[1].time, 4 * kFramesPerBeat);
	ExpectNoHangingNote(synth.events);
	EXPECT_TRUE(synth.Of(0xB0, 123).empty());
}


TEST_F(RTSongRendererWindowTest, ATrackTheEditorHoldsMissesAWindowWhileTheOthersPlayOn)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	Track* held = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1,
		{{192, 128, 60}, {300, 20, 62}}, 8 * kBeat);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{300, 20, 70}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	uint64 before = kFramesPerBeat - 480;
	Run(&player, 0, before, 480);
	{
		// The block that reaches into the second window renders it while the first track is
		// held: that track's window stays empty, the other's plays.
		EditorHold editor(held->Locker());
		Run(&player, before, kFramesPerBeat * 3 / 2, 480);
		EXPECT_TRUE(editor.IsHeld());
	}
	Run(&player, kFramesPerBeat * 3 / 2, 4 * kFramesPerBeat, 480);
	EXPECT_EQ(player.SkippedWindows(), 0);
	std::vector<QueuedEvent> other = synth.Of(0x90, 70);
	ASSERT_EQ(other.size(), 1u);
	EXPECT_EQ(other[0].time, kFramesPerBeat * 300 / 256);
	// The held track's note-off comes with its next window; the note it missed never starts.
	EXPECT_TRUE(synth.Of(0x90, 62).empty());
	std::vector<QueuedEvent> offs = synth.Of(0x80, 60);
	ASSERT_EQ(offs.size(), 1u);
	EXPECT_EQ(offs[0].time, 2 * kFramesPerBeat);
	ExpectNoHangingNote(synth.events);
}


TEST_F(RTSongRendererWindowTest, AnEditorHoldingTheSongForLongSilencesWhatMaySound)
{
	std::unique_ptr<Composition> song = MakeSong(32);
	// A long note whose note-off (tick 3000) lies far past the windows the editor holds up.
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 4, {{0, 300, 60}, {100, 3000, 62}},
		32 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	Run(&player, 0, kFramesPerBeat / 2, 480);
	{
		EditorHold editor(song.get());
		Run(&player, kFramesPerBeat / 2, 8 * kFramesPerBeat, 480);
	}
	Run(&player, 8 * kFramesPerBeat, 16 * kFramesPerBeat, 480);
	// Once the first held-up window (tick 256) lies more than the catch-up reach behind the
	// window due (tick 1536), the notes are silenced, once, while the editor still holds on.
	std::vector<QueuedEvent> silenced = synth.Of(0xB0, 123);
	ASSERT_EQ(silenced.size(), 1u);
	EXPECT_EQ(silenced[0], (QueuedEvent{6 * kFramesPerBeat, 0xB0, 3, 123, 0}));
	ExpectNoHangingNote(synth.events);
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


TEST_F(RTSongRendererWindowTest, AChordAppliedAtTheEndOfARunIsPreparedBeforeTheTrackPlaysAgain)
{
	for (bool owned : {true, false}) {
		SCOPED_TRACE(owned ? "a preview player" : "the editor's player");
		synth.events.clear();
		std::unique_ptr<Composition> song = MakeSong(2);
		AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 2 * kBeat);
		Composition* played = owned ? song.release() : song.get();
		RTSongRenderer player(played, owned, false, true);
		Chord chord;
		chord.SetName("Dm");
		player.QueueChordChange(chord);
		player.Start(0, 0, -1, false);
		Run(&player, 0, 48000 + 480, 480);
		EXPECT_STREQ(played->RootUnit()->fChord.GetName(), "Dm");
		if (!owned) {
			// The editor's player leaves the regeneration to the editor side.
			EXPECT_TRUE(player.NeedsCompositionChanged());
			player.CompositionChanged();
		}
		Run(&player, 48480, 48480 + 24000, 480);
		EXPECT_FALSE(player.NeedsCompositionChanged());
		std::vector<QueuedEvent> ons = synth.Of(0x90);
		ASSERT_EQ(ons.size(), 2u);
		EXPECT_EQ(ons[1].time, 48480u);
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
	PMessage settings('vsti');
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
	editing.store(false);
	renderer.join();

	// Every replaced instance went once the player had let go of it; the one playing got events.
	EXPECT_EQ(host.CountInstances(), 1);
	EXPECT_EQ(first.CountCalls(kVstEffOpen) + second.CountCalls(kVstEffOpen), 151);
	EXPECT_EQ(first.CountCalls(kVstEffClose) + second.CountCalls(kVstEffClose), 150);
	EXPECT_GT(track->GetInstrument()->GetVstInstance()->BlockList()->CountEvents(), 0);
}
