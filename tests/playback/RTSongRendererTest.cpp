// The song player over a real composition, driven block by block as the engine would: events at
// their sample times across window ends, loops, locate, stop, queue-next, chord changes and the
// stop ramp.
#include "playback/RTSongRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "playback/AudioRenderer.h"
#include "playback/ClockedDevice.h"

#include "EngineTestSupport.h"
#include "SongTestSupport.h"

using namespace songtest;

namespace {

constexpr uint64 kOrigin = 100000;

class RTSongRendererTest : public OutputsFixture {
protected:
	// Blocks of frames frames from the origin until the engine time reaches end.
	void Run(RTSongRenderer* player, uint64 from, uint64 to, int32 frames)
	{
		std::vector<float> mix((size_t)frames * 2);
		for (uint64 block = from; block < to; block += (uint64)frames) {
			player->RenderBlock(block, frames, mix.data(), nullptr, nullptr);
			player->PostBlock(block, frames, mix.data());
		}
	}
};

}  // namespace


TEST_F(RTSongRendererTest, SendsEachNoteOnceAtItsSampleTimeAcrossWindowEnds)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	// Notes on beats 0, 0.5, 1 (the window end) and 2.25.
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 3,
		{{0, 64, 60}, {128, 64, 62}, {256, 64, 64}, {576, 64, 65}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	// 512-frame blocks: the block at 23552 straddles the first window end (24000).
	Run(&player, kOrigin, kOrigin + 4 * kFramesPerBeat, 512);

	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 4u);
	EXPECT_EQ(ons[0], (QueuedEvent{kOrigin, 0x90, 2, 60, 0}));
	EXPECT_EQ(ons[1].time, kOrigin + kFramesPerBeat / 2);
	EXPECT_EQ(ons[2].time, kOrigin + kFramesPerBeat);
	EXPECT_EQ(ons[3].time, kOrigin + kFramesPerBeat * 9 / 4);
	std::vector<QueuedEvent> offs = synth.Of(0x80);
	ASSERT_EQ(offs.size(), 4u);
	EXPECT_EQ(offs[2].time, kOrigin + kFramesPerBeat * 5 / 4);
	EXPECT_EQ(offs[2].data1, 64);
	// A start sends no all-notes-off; the queue was lined up with the first block.
	EXPECT_TRUE(synth.Of(0xB0, 123).empty());
	EXPECT_EQ(synth.bases, (std::vector<uint64>{kOrigin}));
}


TEST_F(RTSongRendererTest, MidiTracksAreScheduledAtEngineTimeAndLeaveAtTheDeviceClock)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	AddNoteTrack(song.get(), kInstrumentKindMIDI, 1, {{256, 128, 67}}, 4 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	Run(&player, kOrigin, kOrigin + 2 * kFramesPerBeat, 480);
	std::vector<QueuedEvent> entries = Scheduled();
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0], (QueuedEvent{kOrigin + kFramesPerBeat, 0x90, 0, 67, 0}));
	EXPECT_EQ(entries[1].time, kOrigin + kFramesPerBeat * 3 / 2);

	clock = kOrigin + kFramesPerBeat - 1;
	midi.Scheduler()->Dispatch();
	EXPECT_TRUE(loopback->Sent().empty());
	clock = kOrigin + kFramesPerBeat;
	midi.Scheduler()->Dispatch();
	std::vector<uint32> sent = loopback->Sent();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0] & 0xFFFF, 0x4390u);
}


TEST_F(RTSongRendererTest, LoopRestartSendsController123AndContinuesInTheSameBlock)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 4 * kBeat);
	Track* muted = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 5, {{0, 64, 50}}, 4 * kBeat);
	muted->SetMuted(true);
	RTSongRenderer player(song.get(), false, false, true);
	int32 restarts = 0;
	player.SetCallbacks([](int32, float, void* count) { (*(int32*)count)++; }, nullptr, &restarts);
	player.Start(0, 0, 2 * kBeat, true);
	EXPECT_EQ(restarts, 1);
	// 48000 frames is the end sample: the block at 48000 restarts.
	Run(&player, 0, 48000 + 480, 480);

	std::vector<QueuedEvent> offs = synth.Of(0xB0, 123);
	ASSERT_EQ(offs.size(), 2u);
	EXPECT_EQ(offs[0], (QueuedEvent{48000, 0xB0, 0, 123, 0}));
	// The muted track is silenced too: it may have been muted while its note sounded.
	EXPECT_EQ(offs[1], (QueuedEvent{48000, 0xB0, 4, 123, 0}));
	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 2u);
	EXPECT_EQ(ons[0].time, 0u);
	EXPECT_EQ(ons[1].time, 48000u);
	EXPECT_EQ(restarts, 2);
	EXPECT_TRUE(player.IsPlaying());
}


TEST_F(RTSongRendererTest, LocateRestartsWithAllNotesOffAtTheNewTick)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{0, 64, 60}, {1024, 64, 72}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	Run(&player, kOrigin, kOrigin + 4800, 480);
	player.Locate(1024);
	Run(&player, kOrigin + 4800, kOrigin + 9600, 480);
	EXPECT_EQ(synth.Of(0xB0, 123), (std::vector<QueuedEvent>{{kOrigin + 4800, 0xB0, 1, 123, 0}}));
	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 2u);
	EXPECT_EQ(ons[1], (QueuedEvent{kOrigin + 4800, 0x90, 1, 72, 0}));
}


TEST_F(RTSongRendererTest, StopSilencesEveryInstrumentAndFlushesTheScheduler)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 2, {{0, 1024, 60}}, 8 * kBeat);
	AddNoteTrack(song.get(), kInstrumentKindMIDI, 7, {{0, 128, 60}, {256, 128, 62}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, true, true);
	bool ended = false;
	player.SetCallbacks(
		nullptr, [](void* flag) { *(bool*)flag = true; }, &ended);
	player.Start(0, 0, -1, false);
	clock = kOrigin;
	Run(&player, kOrigin, kOrigin + 24000, 480);
	midi.Scheduler()->Dispatch();
	player.PlayNextOrStop();
	EXPECT_TRUE(ended);
	EXPECT_FALSE(player.IsPlaying());
	Run(&player, kOrigin + 24000, kOrigin + 24480, 480);
	EXPECT_TRUE(player.IsFinished());

	EXPECT_EQ(synth.Of(0xB0, 123), (std::vector<QueuedEvent>{{kOrigin + 24000, 0xB0, 1, 123, 0}}));
	// The MIDI notes ahead are dropped; the all-notes-off, scheduled before the flush, goes out.
	midi.Scheduler()->Dispatch();
	EXPECT_EQ(midi.Scheduler()->CountPending(), 0);
	// The pedal is released first, so that nothing is held past the stop.
	std::vector<uint32> sent = loopback->Sent();
	ASSERT_EQ(sent.size(), 3u);
	EXPECT_EQ(sent[0] & 0xFFFF, 0x3C96u);
	EXPECT_EQ(sent[1], 0x40B6u);
	EXPECT_EQ(sent[2], 0x7BB6u);
}


TEST_F(RTSongRendererTest, QueueNextReplacesTheWaitingCompositionAndSilencesTheOldOne)
{
	static int32 sDeleted;
	sDeleted = 0;
	class CountedComposition : public Composition {
	public:
		~CountedComposition() override { sDeleted++; }
	};
	std::unique_ptr<Composition> first = MakeSong(2);
	AddNoteTrack(first.get(), kInstrumentKindSoundFont, 9, {{0, 64, 60}}, 2 * kBeat);
	RTSongRenderer player(first.get(), false, false, true);
	Composition* dropped = new CountedComposition;
	std::unique_ptr<Composition> second = MakeSong(2);
	AddNoteTrack(second.get(), kInstrumentKindSoundFont, 1, {{0, 64, 70}}, 2 * kBeat);
	player.QueueNext(dropped);
	player.QueueNext(second.get());
	EXPECT_EQ(sDeleted, 1);

	player.Start(0, 0, -1, false);
	Run(&player, 0, 48000 + 960, 480);
	EXPECT_EQ(player.GetComposition(), second.get());
	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 2u);
	EXPECT_EQ(ons[1], (QueuedEvent{48480, 0x90, 0, 70, 0}));
	// Channel 9 of the first song got its all-notes-off before the second began.
	std::vector<QueuedEvent> offs = synth.Of(0xB0, 123);
	ASSERT_GE(offs.size(), 1u);
	EXPECT_EQ(offs[0].channel, 8);
	EXPECT_TRUE(player.IsPlaying());
}


TEST_F(RTSongRendererTest, PendingChordChangesApplyOnePerEndOfRange)
{
	std::unique_ptr<Composition> song = MakeSong(2);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 2 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	Chord first;
	first.SetName("Dm");
	Chord second;
	second.SetName("G7");
	player.QueueChordChange(first);
	player.QueueChordChange(second);
	player.Start(0, 0, -1, false);
	Run(&player, 0, 48000 + 480, 480);
	// The render thread only marks the chord; the editor's side applies it.
	ASSERT_TRUE(player.NeedsCompositionChanged());
	player.CompositionChanged();
	EXPECT_STREQ(song->RootUnit()->fChord.GetName(), "Dm");
	Run(&player, 48480, 48480 + 48000 + 480, 480);
	ASSERT_TRUE(player.NeedsCompositionChanged());
	player.CompositionChanged();
	EXPECT_STREQ(song->RootUnit()->fChord.GetName(), "G7");
	EXPECT_TRUE(player.IsPlaying());
	Run(&player, 97440, 97440 + 48000 + 960, 480);
	EXPECT_FALSE(player.IsPlaying());
	EXPECT_FALSE(player.NeedsCompositionChanged());
}


TEST_F(RTSongRendererTest, StopRampFadesOnlyTheFramesOfAShortBlock)
{
	std::unique_ptr<Composition> song = MakeSong(2);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	std::vector<float> mix(64 * 2, 0.0f);
	player.RenderBlock(0, 64, mix.data(), nullptr, nullptr);
	// No audio tracks: the ramp is zero and the block stays silent.
	player.PostBlock(0, 64, mix.data());
	player.RequestStop();
	std::vector<float> shortBlock(16 * 2, 0.5f);
	player.RenderBlock(64, 16, shortBlock.data(), nullptr, nullptr);
	player.PostBlock(64, 16, shortBlock.data());
	for (float sample : shortBlock)
		EXPECT_FLOAT_EQ(sample, 0.5f);
	EXPECT_FALSE(player.IsPlaying());
}


TEST_F(RTSongRendererTest, ARenderFromAnotherThreadDoesNotConfuseTheCachedTimes)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1,
		{{0, 64, 60}, {128, 64, 61}, {192, 64, 62}, {320, 64, 63}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	player.Start(0, 0, -1, false);
	Run(&player, 0, 9600, 480);
	// An export renders elsewhere in the song; the current buffers switch under the player.
	song->RenderAll(4 * kBeat, 8 * kBeat);
	Run(&player, 9600, 2 * kFramesPerBeat, 480);
	std::vector<QueuedEvent> ons = synth.Of(0x90);
	ASSERT_EQ(ons.size(), 4u);
	EXPECT_EQ(ons[1].time, kFramesPerBeat / 2);
	EXPECT_EQ(ons[2].time, kFramesPerBeat * 3 / 4);
	EXPECT_EQ(ons[3].time, kFramesPerBeat * 5 / 4);
	EXPECT_EQ(synth.Of(0x80).size(), 4u);
}


namespace {

// The player in a real engine whose device the test steps; a source mixed before the player can
// hold the render thread inside a block.
class SteppedEngineSongPlayer : public OutputsFixture {
protected:
	class GateSource : public AudioSource {
	public:
		void RenderBlock(uint64, int32, float*, float*, float*) override
		{
			if (!fClosed.load())
				return;
			fInside.store(true);
			while (fClosed.load())
				std::this_thread::yield();
		}
		void PostBlock(uint64, int32, float*) override {}
		std::atomic<bool> fClosed{false};
		std::atomic<bool> fInside{false};
	};

	void SetUp() override
	{
		OutputsFixture::SetUp();
		ASSERT_EQ(fDevice.Start(48000, fEngine.BlockFrames(), AudioRenderer::ClockedDeviceFill,
					  &fEngine, false),
			P_OK);
	}

	void Step()
	{
		fDevice.Step();
		fSteps++;
	}

	AudioRenderer fEngine;
	ClockedDevice fDevice;
	int64 fSteps = 0;
};

}  // namespace


// A start asked for while the render thread is inside a block begins in that very block when
// the player's turn in it is still to come: the block after the one under way, which is all the
// asking thread can know, is then a block late. The player tells the block it began in.
TEST_F(SteppedEngineSongPlayer, AStartKnowsTheBlockItsRunBeganIn)
{
	std::unique_ptr<Composition> song = MakeSong(8);
	AddNoteTrack(song.get(), kInstrumentKindSoundFont, 1, {{0, 64, 60}}, 8 * kBeat);
	RTSongRenderer player(song.get(), false, false, true);
	GateSource gate;
	fEngine.AddSource(&gate, 1);
	fEngine.AddSource(&player, 2);
	for (int32 i = 0; i < 3; i++)
		Step();
	ASSERT_TRUE(WaitForRenderer(fEngine, fSteps - 1));

	// The render thread held inside its next block, the player's turn in it still to come.
	gate.fClosed.store(true);
	Step();
	ASSERT_TRUE(WaitUntil([&] { return gate.fInside.load(); }));
	const uint64 under = fEngine.LastBlockStart();
	EXPECT_EQ(fEngine.UpcomingBlockStart(), under + (uint64)fEngine.BlockFrames());
	player.Start(0, 0, -1, false);
	const uint32 first = player.StartSerial();
	uint64 origin = 0;
	EXPECT_FALSE(player.RunOriginOf(first, &origin)) << "the run has not begun";
	gate.fClosed.store(false);
	ASSERT_TRUE(WaitForRenderer(fEngine, fSteps - 1));
	ASSERT_TRUE(WaitUntil([&] { return player.RunOriginOf(first, &origin); }));
	EXPECT_EQ(origin, under);

	// A relocation is a start of its own, begun at the next block; the first start's block is
	// then no longer told.
	player.Locate(1024);
	const uint32 second = player.StartSerial();
	EXPECT_NE(second, first);
	EXPECT_TRUE(player.RunOriginOf(first, &origin)) << "told until the relocation began";
	const uint64 next = fEngine.UpcomingBlockStart();
	Step();
	ASSERT_TRUE(WaitForRenderer(fEngine, fSteps - 1));
	ASSERT_TRUE(WaitUntil([&] { return player.RunOriginOf(second, &origin); }));
	EXPECT_EQ(origin, next);
	EXPECT_FALSE(player.RunOriginOf(first, &origin));
	EXPECT_FALSE(player.RunOriginOf(0, &origin));

	player.RequestStop();
	Step();
	ASSERT_TRUE(WaitForRenderer(fEngine, fSteps - 1));
	fEngine.RemoveSource(&player);
	fEngine.RemoveSource(&gate);
}
