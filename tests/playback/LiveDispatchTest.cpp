// Live dispatch and previews: velocities, lengths at the tempo, articulation, phrase previews,
// stopping, and MIDI input reaching a plug-in's timed list.
#include <vector>

#include <gtest/gtest.h>

#include "composition/EventBuffer.h"
#include "framework/PLocker.h"
#include "playback/AudioRenderer.h"
#include "playback/PluginEvents.h"

#include "SongTestSupport.h"

using namespace songtest;

namespace {

// Each of the four bytes is 255, and a byte of 128 or more means none, so neither a key switch nor
// a controller is sent.
constexpr uint32 kNoArticulation = 0xFFFFFFFF;

// Plug-in lists of one fake instance.
class FakePluginEvents : public PluginEventService {
public:
	// The instance is ignored: whichever plug-in is asked for, the same lists and lock come back,
	// so a test reads them straight from the members.
	EventBuffer* BlockList(VstInstance*) override { return &block; }
	EventBuffer* TimedList(VstInstance*) override { return &timed; }
	PLocker* EventLock(VstInstance*) override { return &lock; }

	EventBuffer block;
	EventBuffer timed;
	PLocker lock;
};

// Two instruments share one engine: what goes to the SoundFont one is read back from synth, what
// goes to the VST one from plugins.timed.
class LiveDispatchTest : public OutputsFixture {
protected:
	void SetUp() override
	{
		OutputsFixture::SetUp();
		SetPluginEventService(&plugins);
		synthInstrument.fKind = kInstrumentKindSoundFont;
		vstInstrument.fKind = kInstrumentKindVST;
		// Only the address of the char is used, as a non-null instance; there is no VstInstance
		// behind it, so nothing may read through it.
		vstInstrument.fVstInstance = reinterpret_cast<VstInstance*>(&fakeInstance);
	}
	void TearDown() override
	{
		// Cleared while the fixture is still whole, so vstInstrument is not destroyed holding a
		// pointer to something that is no instance.
		vstInstrument.fVstInstance = nullptr;
		SetPluginEventService(nullptr);
		OutputsFixture::TearDown();
	}

	AudioRenderer engine;
	FakePluginEvents plugins;
	Instrument synthInstrument;
	Instrument vstInstrument;
	char fakeInstance = 0;
};

}  // namespace


TEST_F(LiveDispatchTest, PreviewNoteVelocityAndLengthAtTheTempo)
{
	// At 120 beats per minute and 48000 Hz a beat lasts 24000 frames; the clock reads 0.
	struct Case {
		float tempo;
		int32 velocity;
		uint8 sent;
		uint64 end;
	};
	// The length is 256 ticks, one beat: 48000 * 60 / 120 = 24000 frames, and 48000 at tempo 60.
	// Velocity 0 is sent as 64, and 200 is held to 127.
	const Case cases[] = {
		{120.0f, 0, 64, 24000},
		{120.0f, 200, 127, 24000},
		{60.0f, 90, 90, 48000},
		// An empty tempo map answers 0: the preview plays at 120.
		{0.0f, 90, 90, 24000},
	};
	for (const Case& test : cases) {
		synth.events.clear();
		engine.PreviewNote(test.tempo, &synthInstrument, 4, 0, 256, 60, test.velocity,
			kNoArticulation);
		ASSERT_EQ(synth.events.size(), 2u);
		// Channels are counted from 1 in the call and from 0 in the event, so 4 arrives as 3.
		EXPECT_EQ(synth.events[0], (QueuedEvent{0, 0x90, 3, 60, test.sent}));
		EXPECT_EQ(synth.events[1], (QueuedEvent{test.end, 0x80, 3, 60, 0}));
	}
}


TEST_F(LiveDispatchTest, ArticulationSendsKeySwitchAndControllerFirst)
{
	// Key switch 24, controller 1 with value 70, at the start tick (half a beat later).
	engine.PreviewNote(120.0f, &synthInstrument, 1, 128, 256, 60, 100,
		(24u << 24) | (1u << 8) | 70);
	// All three start events share frame 12000, so their order in the list is what puts the switch
	// and the controller ahead of the note. The end is tick 128 + 256 = 384, one and a half beats:
	// 36000.
	EXPECT_EQ(synth.events,
		(std::vector<QueuedEvent>{{12000, 0x90, 0, 24, 100}, {12000, 0xB0, 0, 1, 70},
			{12000, 0x90, 0, 60, 100}, {36000, 0x80, 0, 60, 0}}));
	synth.events.clear();
	// 128 or more in a byte means none.
	engine.PreviewNote(120.0f, &synthInstrument, 1, 0, 256, 60, 100, (200u << 24) | (128u << 8));
	EXPECT_EQ(synth.events.size(), 2u);
}


TEST_F(LiveDispatchTest, PhrasePreviewSkipsNegativeKeysAndKeepsTiming)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	Track* track =
		AddNoteTrack(song.get(), kInstrumentKindMIDI, 2, {{0, 128, 60}, {256, 128, 62}}, 4 * kBeat);
	// Rendering comes first because the silent event below is added to the rendered phrase, not to
	// its source.
	song->RenderAll(0, 4 * kBeat);
	PlacedPhrase* placement = track->PhraseAt(0);
	ASSERT_NE(placement, nullptr);
	ASSERT_EQ(placement->GetRendered()->CountEvents(), 2);
	PhraseEvent silent;
	silent.fStart = 64;
	silent.fLength = 64;
	silent.fKey = -1;
	placement->GetRendered()->AddEvent(silent);
	engine.PreviewPhraseOnTrack(track, placement, false);
	std::vector<QueuedEvent> entries = Scheduled();
	// Two notes give four entries. The event with key -1 would have stood at ticks 64 to 128,
	// frames 6000 to 12000; it adds nothing and shifts nothing, so the second note still starts at
	// tick 256, frame 24000.
	ASSERT_EQ(entries.size(), 4u);
	EXPECT_EQ(entries[0].time, 0u);
	EXPECT_EQ(entries[0].channel, 1);
	EXPECT_EQ(entries[1].time, 12000u);
	EXPECT_EQ(entries[2].time, 24000u);
	EXPECT_EQ(entries[2].data1, 62);
	EXPECT_EQ(entries[3].time, 36000u);
}


TEST_F(LiveDispatchTest, StoppingDropsTheQueuedNoteOffsButSendsController123)
{
	std::unique_ptr<Composition> song = MakeSong(4);
	Track* track = AddNoteTrack(song.get(), kInstrumentKindMIDI, 1, {}, 4 * kBeat);
	engine.PreviewTrackNote(track, 0, 4 * kBeat, 60, 100, kNoArticulation);
	ASSERT_EQ(Scheduled().size(), 2u);
	engine.StopInstrumentNotes(track->GetInstrumentRecord(), 1);
	std::vector<QueuedEvent> entries = Scheduled();
	// Still two, but not the same two: the note-on stays, the note-off waiting at the note's end
	// is gone, and controller 123 at time 0 takes its place.
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].status, 0x90);
	EXPECT_EQ(entries[1], (QueuedEvent{0, 0xB0, 0, 123, 0}));

	engine.StopInstrumentNotes(&synthInstrument, 5);
	EXPECT_EQ(synth.events.back(), (QueuedEvent{0, 0xB0, 4, 123, 0}));
	EXPECT_EQ(synth.drops, (std::vector<uint64>{0}));

	engine.PreviewNote(120.0f, &vstInstrument, 2, 0, 512, 61, 90, kNoArticulation);
	ASSERT_EQ(plugins.timed.CountEvents(), 2);
	engine.StopPreviewNotes(&vstInstrument, 2);
	// The plug-in's list goes the same way: one of the two queued events is dropped and controller
	// 123 is added, which leaves the count at 2.
	ASSERT_EQ(plugins.timed.CountEvents(), 2);
	EXPECT_EQ(plugins.timed.EventAt(1)->fKind, 0xB0);
	EXPECT_EQ(plugins.timed.EventAt(1)->fKey, 123);
	EXPECT_EQ(plugins.timed.EventAt(1)->fChannel, 1);
}


TEST_F(LiveDispatchTest, AllSoundOffReachesEveryChannel)
{
	std::unique_ptr<Composition> song = MakeSong(1);
	engine.AllSoundOff(song.get());
	// 16 channels times two controllers, 123 and 120, make 32 messages, and the synth and the MIDI
	// output each get the full set.
	EXPECT_EQ(synth.immediate.size(), 32u);
	std::vector<QueuedEvent> entries = Scheduled();
	ASSERT_EQ(entries.size(), 32u);
	EXPECT_EQ(entries[0], (QueuedEvent{0, 0xB0, 0, 123, 0}));
	EXPECT_EQ(entries[31], (QueuedEvent{0, 0xB0, 15, 120, 0}));
}


TEST_F(LiveDispatchTest, MidiInputBendReachesAPluginAsTwoDataBytes)
{
	loopback = new PlatMidiLoopback({"In", "Out"});
	MidiDevices devices(false);
	devices.AddBackend(loopback);
	ASSERT_EQ(devices.OpenIn(0), P_OK);
	std::unique_ptr<Composition> song = MakeSong(1);
	Track* track = AddNoteTrack(song.get(), kInstrumentKindSoundFont, 6, {}, kBeat);
	Instrument* target = track->GetInstrumentRecord();
	// The track is made with a SoundFont instrument and its record is then turned into a
	// plug-in's, so the input is routed to the fake lists.
	target->fKind = kInstrumentKindVST;
	target->fVstInstance = reinterpret_cast<VstInstance*>(&fakeInstance);
	SetMidiInputTarget(track, nullptr, nullptr);
	// Status 0xE0 in the low byte, then data bytes 0 and 64: the bend's centre, 64 * 128 = 8192.
	// The two bytes stay apart, in fKey and fValue.
	loopback->Inject(0xE0 | (0 << 8) | (64 << 16));
	// The target is set through a free function and outlasts this test's locals, so it is cleared
	// before the song that owns the track is destroyed.
	SetMidiInputTarget(nullptr, nullptr, nullptr);
	target->fVstInstance = nullptr;
	ASSERT_EQ(plugins.timed.CountEvents(), 1);
	const TrackEvent* bend = plugins.timed.EventAt(0);
	EXPECT_EQ(bend->fKind, 0xE0);
	EXPECT_EQ(bend->fKey, 0);
	EXPECT_EQ(bend->fValue, 64u);
	// The message came in on channel 0; the event carries the channel of the target track, 6
	// counted from 1.
	EXPECT_EQ(bend->fChannel, 5);
	EXPECT_EQ(bend->fTime, 0u);
}
