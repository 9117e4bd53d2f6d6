// The chord preview player: the notes each preview mode sends and to which instruments, the
// fold of high notes, the bass placement, and the timed stop of the "PreviewCounter" thread.
#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

// GoogleTest builds the three members before SetUp runs, so the settings are reset with the editor
// already in place. They go away in reverse order, the editor first and the databases last.
class ChordPreviewTest : public testing::Test {
protected:
	void SetUp() override { PaletteSettings().Reset(); }

	ShippedDatabases databases;
	PreviewRecorder previews;
	TestEditor editor;
};

// Takes raw intervals instead of a database name, so a test can choose its top note freely. No
// root is set; the callers count on interval 0 landing on the octave's C, key 60 in octave 5.
Chord ChordOfIntervals(std::initializer_list<int16> intervals, int32 octave)
{
	Chord chord;
	std::vector<int16> notes(intervals);
	chord.Set("Test", (int32)notes.size(), notes.data(), kKeyboardChord, kChordNoBass);
	chord.SetOctave(octave);
	return chord;
}

}  // namespace

TEST_F(ChordPreviewTest, ChordModeSilencesThenSoundsEachNoteFoldingHighNotesOnce)
{
	// In octave 5 the intervals give 60, 64, 67, 71 and 80. The fold leaves 67 alone and takes 12
	// from the last two, giving 59 and 68. The 80 shows that it happens once, since a second fold
	// would give 56.
	const Chord chord = ChordOfIntervals({0, 4, 7, 11, 20}, 5);
	PlayChordPreview(kChordPreviewChord | ChordPreviewFoldHigh, &chord, nullptr);
	std::vector<PreviewEvent> events = previews.Take();
	// One silence and five notes. This has to be an ASSERT because the lines below index into the
	// vector.
	ASSERT_EQ(events.size(), 6u);
	EXPECT_EQ(events[0].kind, 's');
	EXPECT_EQ(events[0].instrument, &editor.fChordInstrument);
	EXPECT_EQ(events[0].channel, 1);
	std::vector<int32> keys;
	for (size_t i = 1; i < events.size(); i++) {
		EXPECT_EQ(events[i].velocity, kChordPreviewVelocity);
		keys.push_back(events[i].key);
	}
	EXPECT_EQ(keys, (std::vector<int32>{60, 64, 67, 59, 68}));

	// Without the flag the same chord keeps 71 and 80. Keys sees only this preview because the
	// Take above emptied the recorder.
	PlayChordPreview(kChordPreviewChord, &chord, nullptr);
	EXPECT_EQ(previews.Keys(), (std::vector<int32>{60, 64, 67, 71, 80}));
}

TEST_F(ChordPreviewTest, BassNoteGoesToTheLowestKeyOfItsClassAtOrAboveTheSetting)
{
	struct Case {
		int32 lowest;
		int32 bassClass;
		int32 key;
	};
	// The key is the setting plus the distance up to the bass class, modulo 12. From 40, which is
	// class 4, class 2 is 10 steps up, so 50 and not 38; class 10 gives 46, and class 4 gives 40
	// itself.
	for (const Case& c : {Case{36, 4, 40}, Case{40, 2, 50}, Case{40, 10, 46}, Case{40, 4, 40}}) {
		PaletteSettings().bassLowestNote.store(c.lowest);
		Chord chord = Named("Major", 0, 5);
		chord.SetBass(c.bassClass);
		// Events leaves the record in place, so the previous case's notes must be dropped here or
		// the bass count would grow with each case.
		previews.Take();
		PlayChordPreview(kChordPreviewChordAndBass | ChordPreviewFoldHigh, &chord, nullptr);
		const std::vector<PreviewEvent> events = previews.Events();
		std::vector<PreviewEvent> bass;
		for (const PreviewEvent& event : events) {
			if (event.instrument == &editor.fBassInstrument)
				bass.push_back(event);
		}
		// The bass instrument gets its own silence and then a single note, whatever the chord
		// instrument receives.
		ASSERT_EQ(bass.size(), 2u) << c.lowest << " " << c.bassClass;
		EXPECT_EQ(bass[0].kind, 's');
		EXPECT_EQ(bass[1].key, c.key) << c.lowest << " " << c.bassClass;
		EXPECT_EQ(bass[1].velocity, kBassPreviewVelocity);
		EXPECT_EQ(bass[1].channel, 2);
	}
}

TEST_F(ChordPreviewTest, StopSilencesTheInstrumentsOfItsModeOnly)
{
	// The fold bit must not disturb the choice of instruments: this still counts as plain chord
	// mode.
	StopChordPreview(kChordPreviewChord | ChordPreviewFoldHigh);
	EXPECT_EQ(previews.CountSilences(&editor.fChordInstrument), 1);
	EXPECT_EQ(previews.CountSilences(&editor.fBassInstrument), 0);
	StopChordPreview(kChordPreviewChordAndBass);
	EXPECT_EQ(previews.CountSilences(&editor.fBassInstrument), 1);
	StopChordPreview(kChordPreviewNone);
	// Nothing is taken in between, so the counts add up: one silence from the first stop, two from
	// the second and none from the last.
	EXPECT_EQ(previews.Events().size(), 3u);
}

TEST_F(ChordPreviewTest, ActiveTrackSoundsOnEveryArmedUnmutedTrack)
{
	std::vector<Track*> tracks;
	editor.Edit([&](Composition* song) {
		for (int32 i = 0; i < 4; i++) {
			Instrument instrument;
			Track* track = song->AddTrack(&instrument);
			track->SetMidiChannel((uint8)(3 + i));
			tracks.push_back(track);
		}
		// Tracks 0 and 1 are armed, track 2 is armed but muted and track 3 is not armed. Their
		// channels are 3 to 6, so the channel of a note tells which track it came from.
		tracks[0]->SetInputArmedFlag(true);
		tracks[1]->SetInputArmedFlag(true);
		tracks[2]->SetInputArmedFlag(true);
		tracks[2]->SetMuted(true);
	});
	const Chord chord = Named("Minor", 9, 4);
	PlayChordPreview(kChordPreviewActiveTrack, &chord, nullptr);
	std::vector<int32> channels;
	for (const PreviewEvent& event : previews.Events()) {
		if (event.kind == 'n')
			channels.push_back(event.channel);
	}
	// Three notes for each of the two sounding tracks, one track after the other.
	EXPECT_EQ(channels, (std::vector<int32>{3, 3, 3, 4, 4, 4}));
	EXPECT_EQ(previews.Keys(tracks[0]->GetInstrumentRecord()), (std::vector<int32>{57, 60, 64}));
	// In this mode the palette's own chord instrument stays silent.
	EXPECT_EQ(previews.Keys(&editor.fChordInstrument), std::vector<int32>{});
}

TEST_F(ChordPreviewTest, PreviewFlagsAddTheFoldWhenRootPositionIsOff)
{
	ChordPalette::state.previewMode.store(2);
	ChordPalette::state.playRootPosition = 0;
	// Mode 2 in the low bits, with the fold flag 0x8000 on top.
	EXPECT_EQ(ChordPalette::PreviewFlags(), 0x8002);
	ChordPalette::state.playRootPosition = 1;
	EXPECT_EQ(ChordPalette::PreviewFlags(), 2);
	// The state is static and outlives the test, so both values are put back for the tests that
	// follow.
	ChordPalette::state.previewMode.store(0);
	ChordPalette::state.playRootPosition = 0;
}

// The release rule at chosen times: within 0.3 s the chord rings until 3 s after its start,
// later the release stops it at once; a new chord cancels a pending stop.
TEST_F(ChordPreviewTest, ReleaseRingsOnAfterAShortClickAndStopsAfterALongHold)
{
	const Chord chord = Named("Major", 0, 5);
	PlayChordPreview(kChordPreviewChord, &chord, nullptr);
	const int64 start = PreviewCounter::startTime.load();
	EXPECT_EQ(PreviewCounter::stopTime.load(), 0);
	previews.Take();

	// The thread is not started here; times are passed in by hand, so nothing has to sleep. A
	// release after 0.2 s only schedules the stop, counted from the chord's start and not from the
	// release.
	PreviewCounter::Release(kChordPreviewChord, start + 200000);
	EXPECT_EQ(PreviewCounter::stopTime.load(), start + kPreviewRingOnTime);
	EXPECT_EQ(PreviewCounter::stopMode.load(), kChordPreviewChord);
	// The stop is due strictly after its time: at the exact microsecond Poll does nothing, one
	// later it silences and sets stopTime back to 0, which means no stop is pending.
	EXPECT_FALSE(PreviewCounter::Poll(start + kPreviewRingOnTime));
	EXPECT_TRUE(previews.Events().empty());
	EXPECT_TRUE(PreviewCounter::Poll(start + kPreviewRingOnTime + 1));
	EXPECT_EQ(previews.CountSilences(&editor.fChordInstrument), 1);
	EXPECT_EQ(PreviewCounter::stopTime.load(), 0);
	EXPECT_FALSE(PreviewCounter::Poll(start + 2 * kPreviewRingOnTime));

	PlayChordPreview(kChordPreviewChord, &chord, nullptr);
	PreviewCounter::Release(kChordPreviewChord, PreviewCounter::startTime.load() + 100000);
	// The release after 0.1 s left a stop pending. It would cut off this second chord if playing
	// did not clear it.
	PlayChordPreview(kChordPreviewChord, &chord, nullptr);
	EXPECT_EQ(PreviewCounter::stopTime.load(), 0);

	previews.Take();
	// After 1 s the release silences at once, without waiting for a Poll, and leaves no stop
	// pending.
	PreviewCounter::Release(kChordPreviewChord, PreviewCounter::startTime.load() + 1000000);
	EXPECT_EQ(previews.CountSilences(&editor.fChordInstrument), 1);
	EXPECT_EQ(PreviewCounter::stopTime.load(), 0);
}

// The thread itself: reference-counted, and its stop falls between 3.0 s and a poll later.
TEST_F(ChordPreviewTest, CounterThreadStopsAShortClickThreeSecondsAfterItsStart)
{
	PreviewCounter::Start();
	PreviewCounter::Start();
	// Two starts and one stop leave one user, so the thread must still run. The Stop at the end of
	// the test drops the last one.
	PreviewCounter::Stop();
	ASSERT_TRUE(PreviewCounter::IsRunning());

	const Chord chord = Named("Major", 0, 5);
	PlayChordPreview(kChordPreviewChord, &chord, nullptr);
	const int64 start = PreviewCounter::startTime.load();
	PreviewCounter::Release(kChordPreviewChord, SystemTimeMicroseconds());
	// The first silence comes from PlayChordPreview itself, so the timed stop is the second. The
	// 6000 ms only bound the wait.
	ASSERT_TRUE(WaitUntil([&] { return previews.CountSilences() >= 2; }, 6000));
	const std::vector<PreviewEvent> events = previews.Events();
	const int64 stoppedAt = events.back().time;
	EXPECT_EQ(events.back().kind, 's');
	EXPECT_GE(stoppedAt - start, kPreviewRingOnTime);
	// One poll period late at most, and some slack for a loaded machine.
	EXPECT_LT(stoppedAt - start, kPreviewRingOnTime + 5 * kPreviewPollPeriod);

	PreviewCounter::Stop();
	EXPECT_FALSE(PreviewCounter::IsRunning());
}
