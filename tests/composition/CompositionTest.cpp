// The composition document: identity, the track list and its IDs, channel assignment, the
// render cache and the hand-over of plug-in instances.
#include "composition/Composition.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "composition/CompositionServices.h"
#include "composition/EventBuffer.h"
#include "composition/PlayerEvents.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/ChunkStream.h"
#include "music/Instrument.h"
#include "phrases/MIDIController.h"
#include "tests/music/SoundSourceDoubles.h"

#include "CompositionTestSupport.h"
#include "PlacementTestSupport.h"

namespace {

using compositiontest::FakeCompositionHost;

// Tests that need another kind of track mostly add one from this record and then change the kind
// in the track's own record.
Instrument MidiInstrument(int32 kind = kInstrumentKindMIDI)
{
	Instrument instrument;
	snprintf(instrument.fName, sizeof(instrument.fName), "Piano");
	instrument.fKind = kind;
	instrument.fProgram = 5;
	return instrument;
}

TEST(CompositionTest, StartsWithTheDefaults)
{
	Composition composition;
	EXPECT_STREQ("Composition", composition.Name());
	EXPECT_STREQ("Composer Name", composition.Composer());
	EXPECT_EQ(nullptr, composition.FilePath());
	EXPECT_STREQ("Composition", composition.RootUnit()->Name());
	EXPECT_EQ(composition.RootUnit()->Owner(), &composition);
	EXPECT_EQ(0, composition.CountTracks());
	EXPECT_EQ(1, composition.PlaybackSpeed());
	EXPECT_TRUE(composition.IncludesPluginStates());
	EXPECT_EQ(2, composition.NoteShading());
	EXPECT_EQ(2, composition.ChordNotes());
	EXPECT_EQ(2, composition.PhraseShading());
	EXPECT_EQ(2, composition.NoteColouring());
	EXPECT_EQ(1, composition.PhraseNames());
	EXPECT_EQ(0, composition.ShowNoteParameters());
	EXPECT_EQ(0, composition.GroupTrackOverwrite());
	const Modificator* envelope = composition.GlobalPhraseEnvelope();
	EXPECT_STREQ("Global Phrase Envelope", envelope->GetName());
	EXPECT_EQ(1, envelope->fCount);
	EXPECT_STREQ("Envelope Segments", envelope->GetParam(0).fLabel);
	// The start values differ from the expected ones, so 0 and 72 can only have come from the
	// call.
	int32 tick = -1;
	float value = 0.0f;
	ASSERT_EQ(0, envelope->GetEnvelopePoint(0, 0, &tick, &value));
	EXPECT_EQ(0, tick);
	EXPECT_FLOAT_EQ(72.0f, value);

	composition.SetName("X");
	EXPECT_STREQ("X", composition.RootUnit()->Name());
	composition.SetFilePath("a\\long\\path.mvCOMP");
	// A second path replaces the longer one before it, and null removes the path altogether.
	composition.SetFilePath("b.mvCOMP");
	EXPECT_STREQ("b.mvCOMP", composition.FilePath());
	composition.SetFilePath(nullptr);
	EXPECT_EQ(nullptr, composition.FilePath());
}

TEST(CompositionTest, TempoMapFollowsTheSampleRateAndSpeed)
{
	SetAudioSampleRate(48000);
	Composition composition;
	composition.RootUnit()->fTempo = 120.0f;
	compositiontest::AddUnit(compositiontest::AddUnit(compositiontest::AddUnit(composition
																				   .RootUnit(),
														  "Verse1"),
								 "Line1"),
		"A", 8 * compositiontest::kBeat);
	composition.InvalidateStructure();
	composition.UpdateStructure();
	// At tempo 120 a beat lasts half a second, which is 24000 frames at 48000 per second. Double
	// speed halves that to 12000.
	EXPECT_EQ(24000, composition.TickToTime(compositiontest::kBeat));
	EXPECT_FLOAT_EQ(120.0f, composition.TempoAt(0));

	// The speed change only marks the tempo map dirty; the new times are read after the structure
	// update below.
	composition.SetPlaybackSpeed(2);
	EXPECT_TRUE(composition.IsTempoMapDirty());
	composition.UpdateStructure();
	EXPECT_EQ(12000, composition.TickToTime(compositiontest::kBeat));
	// Frame 12000 is the very first of the second beat, so this also checks that the start of a
	// range belongs to it.
	EXPECT_TRUE(
		composition.IsTimeInTickRange(12000, compositiontest::kBeat, 2 * compositiontest::kBeat));
	// The sample rate is not part of the composition, so it is put back for the tests that run
	// after this one.
	SetAudioSampleRate(kDefaultAudioSampleRate);
}

TEST(CompositionTest, TrackIDsAreNeverReused)
{
	Composition composition;
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(i, composition.AddTrack(nullptr)->ID());
	// Removing a track hands its ownership to the caller, hence the smart pointer.
	std::unique_ptr<Track> removed(composition.RemoveTrackByID(1));
	ASSERT_NE(nullptr, removed);
	EXPECT_EQ(nullptr, composition.RemoveTrackByID(1));
	EXPECT_EQ(nullptr, composition.FindTrackByID(1));
	// ID 1 is free again but stays unused: the next ID is one above the highest given so far.
	// Positions do close up, so the new track with ID 3 sits at index 2.
	EXPECT_EQ(3, composition.AddTrack(nullptr)->ID());
	EXPECT_STREQ("{preset}", composition.TrackAt(2)->Name());
	EXPECT_EQ(nullptr, composition.TrackAt(3));
	EXPECT_EQ(nullptr, composition.TrackAt(-1));

	// A track that arrives with an ID keeps it, and the counter moves past it. After 7, the track
	// with -1 gets 8 and the audio track 9.
	Track* stored = new Track(7, nullptr, nullptr, false);
	ASSERT_EQ(0, composition.AppendTrack(stored));
	EXPECT_EQ(7, stored->ID());
	EXPECT_EQ(&composition, stored->Composition());
	Track* fresh = new Track(-1, nullptr, nullptr, false);
	ASSERT_EQ(0, composition.AppendTrack(fresh));
	EXPECT_EQ(8, fresh->ID());

	Track* audio = composition.AddAudioTrack();
	EXPECT_STREQ("Audio", audio->Name());
	EXPECT_EQ(3, audio->Kind());
	EXPECT_EQ(kInstrumentKindAudio, audio->GetInstrument()->fKind);
	EXPECT_EQ(9, audio->ID());
}

TEST(CompositionTest, ArmingFlagsAreFoundAndCleared)
{
	Composition composition;
	for (int32 i = 0; i < 4; i++)
		composition.AddTrack(nullptr);
	composition.TrackAt(1)->SetInputArmedFlag(true);
	composition.TrackAt(3)->SetInputArmedFlag(true);
	// The index counts armed tracks only: 0 is the track at position 1, and 1 is the one at
	// position 3.
	EXPECT_EQ(composition.TrackAt(1), composition.ArmedTrackAt(0));
	EXPECT_EQ(composition.TrackAt(3), composition.ArmedTrackAt(1));
	EXPECT_EQ(nullptr, composition.ArmedTrackAt(2));
	composition.ClearArmedFlags();
	EXPECT_EQ(nullptr, composition.ArmedTrackAt(0));
	composition.TrackAt(2)->SetInGroupTrack(true);
	EXPECT_EQ(1, composition.CountGroupedTracks());
}

TEST(CompositionTest, FreeMidiChannelSkipsChannelsOfTheSameKind)
{
	Composition composition;
	Instrument midi = MidiInstrument();
	for (uint8 channel : {1, 2, 4})
		composition.AddTrack(&midi)->SetMidiChannel(channel);
	Track* soundFontTrack = composition.AddTrack(&midi);
	// The kind is changed in the track's own record, so this track takes up channel 1 among the
	// SoundFont tracks but not among the MIDI ones.
	soundFontTrack->GetInstrumentRecord()->fKind = kInstrumentKindSoundFont;
	soundFontTrack->SetMidiChannel(1);
	// Of the MIDI channels 1, 2 and 4 are taken, which leaves 3 as the lowest free one. For
	// SoundFont only 1 is taken, so 2 is next. An audio track gets 16 although no other track of
	// its kind exists.
	EXPECT_EQ(3, composition.FindFreeMidiChannel(kInstrumentKindMIDI, "", nullptr));
	EXPECT_EQ(2, composition.FindFreeMidiChannel(kInstrumentKindSoundFont, "", nullptr));
	EXPECT_EQ(16, composition.FindFreeMidiChannel(kInstrumentKindAudio, "", nullptr));

	// With all sixteen channels taken there is no free one to return, and the answer falls back to
	// 16.
	for (uint8 channel = 1; channel <= 16; channel++)
		composition.AddTrack(&midi)->SetMidiChannel(channel);
	EXPECT_EQ(16, composition.FindFreeMidiChannel(kInstrumentKindMIDI, "", nullptr));
}

TEST(CompositionTest, FreeMidiChannelOfPluginInstances)
{
	FakeCompositionHost host;
	Composition composition;
	// The last argument ties this instance to track 0, while -1 below marks one that several
	// tracks can share.
	VstInstance* single = host.AddInstance("Synth.so", &composition, 0);
	VstInstance* shared = host.AddInstance("Synth.so", &composition, -1);
	EXPECT_EQ(1, composition.FindFreeMidiChannel(kInstrumentKindVST, "Synth.so", single));
	EXPECT_EQ(1, composition.FindFreeMidiChannel(kInstrumentKindVST, "Other.so", shared));

	Instrument plugin = MidiInstrument();
	for (uint8 channel : {1, 2}) {
		Track* track = composition.AddTrack(&plugin);
		Instrument* record = track->GetInstrumentRecord();
		record->fKind = kInstrumentKindVST;
		snprintf(record->fFileName, sizeof(record->fFileName), "Synth.so");
		// Only the record's kind, file name and instance tie a track to the shared plug-in, so all
		// three are set before channels 1 and 2 count as taken in it.
		record->fVstInstance = shared;
		track->SetMidiChannel(channel);
	}
	EXPECT_EQ(3, composition.FindFreeMidiChannel(kInstrumentKindVST, "Synth.so", shared));
	// The instances come from the fake host, so the tracks drop their pointers before the
	// composition is destroyed.
	for (int32 i = 0; i < composition.CountTracks(); i++)
		composition.TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
}

TEST(CompositionTest, RenderCacheAlternatesBetweenTwoBuffers)
{
	Composition empty;
	// The result is the number of events written, but 1 means that the range was already at hand
	// and nothing was rendered. An empty song therefore gives 0 first and 1 after that.
	EXPECT_EQ(0, empty.RenderAll(0, 1000));
	EXPECT_EQ(1, empty.RenderAll(0, 1000));

	Composition composition;
	compositiontest::BuildSong(&composition);
	composition.AddTrack(nullptr);
	composition.AddTrack(nullptr);
	int32 first = composition.RenderAll(0, 1000);
	EXPECT_NE(1, first);
	int32 index = composition.RenderBufferIndex();
	EXPECT_EQ(1, composition.RenderAll(0, 1000));
	EXPECT_EQ(index, composition.RenderBufferIndex());

	// A second range goes into the other buffer and leaves the first intact. Returning to the
	// first range then only switches the index back.
	composition.RenderAll(1000, 2000);
	EXPECT_NE(index, composition.RenderBufferIndex());
	EXPECT_EQ(1, composition.RenderAll(0, 1000));
	EXPECT_EQ(index, composition.RenderBufferIndex());

	// An invalidated track renders even a cached range.
	composition.TrackAt(1)->Invalidate(0, 10);
	composition.RenderAll(0, 1000);
	EXPECT_NE(index, composition.RenderBufferIndex());
	EXPECT_FALSE(composition.TrackAt(1)->IsDirty());
}

// After an edit only the edited track renders again; the others keep the events they had. Each
// step is compared with a twin song whose tracks all render every time.
TEST(CompositionTest, CleanTracksKeepTheEventsARenderWouldWrite)
{
	using compositiontest::kBeat;
	// Both songs are built alike and get the same edits. The first goes through the composition's
	// render, which may keep old events; the twin's tracks are rendered directly and serve as the
	// reference.
	Composition songs[2];
	for (Composition& song : songs) {
		compositiontest::BuildSong(&song);
		for (int32 t = 0; t < 4; t++) {
			Track* track = song.AddTrack(nullptr);
			track->SetMidiChannel((uint8)(t + 1));
			for (int32 bar = 0; bar < 4; bar++) {
				// On track 3 a note sounds past the rendered range's end: every render after the
				// first begins with it sounding, which writes a note-off before it starts again.
				int32 last = t == 3 && bar == 2 ? 3 * kBeat : kBeat;
				PlacedPhrase* placement = placementtest::MakePlacement("notes", 4 * kBeat,
					{{0, kBeat}, {t * 64 + kBeat, last}});
				ASSERT_NE(0, track->AddPhrase(placement, bar * 4 * kBeat));
			}
		}
		// The lane gives one track controller events as well, so keeping events is checked for
		// more than notes. Both points, at beats 2 and 9, lie inside the rendered range.
		MIDIController* lane = song.TrackAt(2)->AddControllerLane(7, 100, "Volume", 0xB0, 3);
		lane->AddPoint(2 * kBeat, 0.25f, 0, 0);
		lane->AddPoint(9 * kBeat, 0.75f, 0, 0);
		// Nothing stays dirty beyond the range.
		(void)song.RenderAll(0, kSongEndTick);
	}
	// The long note on the last track starts 192 ticks after beat 9 and lasts three beats, so an
	// end at beat 11 cuts it off while it sounds.
	const int32 to = 11 * kBeat;
	Composition& song = songs[0];
	Composition& twin = songs[1];
	EventBuffer expected[4];
	// Renders both songs over the same range and compares them event by event. The fatal assertion
	// on the counts leaves only this lambda, not the test, but it does keep the loop below from
	// reading past the shorter buffer.
	auto check = [&](const char* step) {
		SCOPED_TRACE(step);
		(void)song.RenderAll(0, to);
		for (int32 t = 0; t < 4; t++) {
			twin.TrackAt(t)->Render(0, to, &expected[t]);
			const EventBuffer* got = song.TrackAt(t)->CurrentEventBuffer();
			ASSERT_EQ(expected[t].CountEvents(), got->CountEvents()) << "track " << t;
			for (int32 e = 0; e < got->CountEvents(); e++) {
				const TrackEvent* a = got->EventAt(e);
				const TrackEvent* b = expected[t].EventAt(e);
				EXPECT_TRUE(a->fTick == b->fTick && a->fKind == b->fKind && a->fKey == b->fKey
					&& a->fValue == b->fValue)
					<< "track " << t << " event " << e;
			}
			// The lowest key is a by-product of rendering, so a track that skips the render must
			// still report the right one.
			EXPECT_EQ(twin.TrackAt(t)->LowestRenderedKey(), song.TrackAt(t)->LowestRenderedKey());
		}
	};
	check("cold");
	// The edits hit tracks 0, 1 and 0 again, so tracks 2 and 3 stay clean throughout and track 1
	// is clean in two of the three rounds.
	for (int32 edit = 0; edit < 3; edit++) {
		for (Composition* each : {&song, &twin})
			each->TrackAt(edit % 2)->Invalidate(0, 4 * kBeat);
		check("edit");
	}
	// The clean tracks keep their events, the one with a note still sounding too once it has
	// rendered again from that note sounding; another range is not at hand.
	int32 index = song.RenderBufferIndex();
	// These calls ask the tracks directly, because equal events alone would not show whether a
	// track was rendered again or kept what it had.
	EXPECT_TRUE(song.TrackAt(2)->ReuseOutput(0, to, index));
	EXPECT_TRUE(song.TrackAt(3)->ReuseOutput(0, to, index));
	EXPECT_FALSE(song.TrackAt(2)->ReuseOutput(0, to - 1, index));

	// A lane added to a clean track is heard at the next render, as is a placement taken away.
	for (Composition* each : {&song, &twin}) {
		// Neither track 1 nor track 2 is invalidated by hand here, so each has to notice the
		// change of its own lists. Track 0 is invalidated as in the other rounds.
		each->TrackAt(1)->AddControllerLane(10, 64, "Pan", 0xB0, 3);
		each->TrackAt(2)->RemovePhrasesInRange(0, 4 * kBeat);
		each->TrackAt(0)->Invalidate(0, 4 * kBeat);
	}
	check("lists changed");
	// One more round with only track 0 edited: the tracks changed before must now keep the new
	// events, not those from before the change.
	for (Composition* each : {&song, &twin})
		each->TrackAt(0)->Invalidate(0, 4 * kBeat);
	check("after the change");
}

// A placement that joins a clean track with a note still sounding from a render elsewhere ends
// it in the track's next render, as a render of the whole track does, though the track found
// nothing sounding before it joined.
TEST(CompositionTest, APlacementJoiningWithANoteSoundingEndsItInTheNextRender)
{
	using compositiontest::kBeat;
	// The range starts at beat 8, while the joining placement will cover beats 0 to 4. None of its
	// own notes fall inside, so all it can add is the end of the note left sounding.
	const int32 from = 8 * kBeat;
	const int32 to = 20 * kBeat;
	Composition songs[2];
	PlacedPhrase* joining[2];
	for (int32 k = 0; k < 2; k++) {
		compositiontest::BuildSong(&songs[k]);
		Track* track = songs[k].AddTrack(nullptr);
		for (int32 tick = from; tick < to; tick += 4 * kBeat) {
			ASSERT_NE(0,
				track->AddPhrase(placementtest::MakePlacement("notes", 4 * kBeat, {{0, kBeat}}),
					tick));
		}
		(void)songs[k].RenderAll(0, kSongEndTick);
		joining[k] = placementtest::MakePlacement("long", 4 * kBeat, {{0, 2 * kBeat}});
		// The notes are copied into the rendered phrase by hand, because the placement is on no
		// track yet and is about to be rendered on its own.
		joining[k]->GetRendered()->CopyFrom(*joining[k]->GetPhrase());
		EventBuffer elsewhere;
		// The note lasts two beats and this render stops after one, so its end is not written and
		// the placement remembers it as sounding.
		joining[k]->RenderMidi(0, kBeat, &elsewhere);
		ASSERT_TRUE(joining[k]->HasSoundingNotes());
	}
	// Each track looks for sounding notes, finds none, and takes the placement in.
	for (int32 k = 0; k < 2; k++) {
		(void)songs[k].RenderAll(from, to);
		// Adding comes after the render above on purpose. By then the track has looked for
		// sounding notes and found none, and that answer must not outlive the arrival of this
		// placement.
		ASSERT_NE(0, songs[k].TrackAt(0)->AddPhrase(joining[k], 0));
	}
	(void)songs[0].RenderAll(from, to);
	EventBuffer expected;
	// The twin's track is rendered directly, without the composition deciding what can be kept,
	// and so gives the events to expect.
	songs[1].TrackAt(0)->Render(from, to, &expected);
	EXPECT_EQ(compositiontest::EventsOf(expected),
		compositiontest::EventsOf(*songs[0].TrackAt(0)->CurrentEventBuffer()));
}

TEST(CompositionTest, RendersFromTwoThreadsAreSerialised)
{
	using compositiontest::kBeat;
	Composition composition;
	compositiontest::BuildSong(&composition);
	for (int32 t = 0; t < 3; t++) {
		Track* track = composition.AddTrack(nullptr);
		track->SetMidiChannel((uint8)(t + 1));
		for (int32 bar = 0; bar < 6; bar++) {
			PlacedPhrase* placement =
				placementtest::MakePlacement("notes", 4 * kBeat, {{0, kBeat}, {2 * kBeat, kBeat}});
			ASSERT_NE(0, track->AddPhrase(placement, bar * 4 * kBeat));
		}
	}
	// Nothing stays dirty once the whole song has been rendered.
	(void)composition.RenderAll(0, kSongEndTick);
	// Each thread cycles through ranges of its own, so nearly every call renders.
	const std::vector<std::pair<int32, int32>> ranges[2] = {
		{{0, 8 * kBeat}, {8 * kBeat, 16 * kBeat}, {0, 24 * kBeat}},
		{{4 * kBeat, 12 * kBeat}, {12 * kBeat, 24 * kBeat}, {2 * kBeat, 20 * kBeat}},
	};
	std::vector<int32> expected[2];
	for (int32 t = 0; t < 2; t++) {
		for (const std::pair<int32, int32>& range : ranges[t]) {
			// The counts are taken on one thread first. Each must be above 1, because a result of
			// 1 would look the same as a cached range.
			expected[t].push_back(composition.RenderAll(range.first, range.second));
			ASSERT_GT(expected[t].back(), 1);
		}
	}

	// Both threads add to these counters, so they are atomic; they are checked after the joins.
	std::atomic<int32> wrongCounts{0};
	std::atomic<int32> renders{0};
	auto render = [&](int32 t) {
		for (int32 i = 0; i < 60; i++) {
			size_t r = (size_t)i % ranges[t].size();
			int32 events = composition.RenderAll(ranges[t][r].first, ranges[t][r].second);
			// A cached range says nothing about the count, so only real renders are compared. A
			// count that differs would mean that one thread's render ran into the other's.
			if (events != 1) {
				renders++;
				if (events != expected[t][r])
					wrongCounts++;
			}
		}
	};
	std::thread first(render, 0);
	std::thread second(render, 1);
	first.join();
	second.join();
	// Without at least one real render the check for wrong counts would pass on nothing.
	EXPECT_GT(renders.load(), 0);
	EXPECT_EQ(0, wrongCounts.load());

	// The index and the recorded ranges still agree: a range just rendered is cached.
	int32 events = composition.RenderAll(0, 24 * kBeat);
	// Which ranges the threads left behind depends on timing, so this first call may be cached or
	// not. The second one has to be.
	EXPECT_TRUE(events == 1 || events == expected[0][2]);
	EXPECT_EQ(1, composition.RenderAll(0, 24 * kBeat));
}

TEST(CompositionTest, PreparingHandsEveryTrackWithItsEventsOverInTrackOrder)
{
	using compositiontest::kBeat;
	Composition composition;
	compositiontest::BuildSong(&composition);
	for (int32 t = 0; t < 2; t++) {
		Track* track = composition.AddTrack(nullptr);
		track->SetMidiChannel((uint8)(t + 1));
		for (int32 bar = 0; bar < 4; bar++) {
			PlacedPhrase* placement =
				placementtest::MakePlacement("notes", 4 * kBeat, {{0, kBeat}, {2 * kBeat, kBeat}});
			ASSERT_NE(0, track->AddPhrase(placement, bar * 4 * kBeat));
		}
	}
	std::vector<std::pair<Track*, std::shared_ptr<const PlayerEvents>>> handed;
	// Keeps each track and its events in the order of the calls, which is compared with the track
	// list afterwards.
	auto collect = [&](Track* track, std::shared_ptr<const PlayerEvents> events) {
		// Under the render lock: no edit of the track list meets the walk.
		bool taken = true;
		// The try runs on a thread of its own, because the question is whether another thread is
		// kept out during the callback. If it does get the lock it gives it back at once, so a
		// failed check does not leave the lock held. The join makes the result readable here.
		std::thread([&] {
			taken = composition.RenderLocker()->TryLock();
			if (taken)
				composition.RenderLocker()->Unlock();
		}).join();
		EXPECT_FALSE(taken);
		handed.emplace_back(track, std::move(events));
	};
	EXPECT_EQ(2, composition.PrepareWindows(collect));
	ASSERT_EQ(handed.size(), 2u);
	for (int32 t = 0; t < 2; t++) {
		EXPECT_EQ(handed[t].first, composition.TrackAt(t));
		ASSERT_NE(handed[t].second, nullptr);
		EXPECT_EQ(handed[t].second->TrackID(), composition.TrackAt(t)->ID());
		EXPECT_GT(handed[t].second->Events().CountEvents(), 0);
		EXPECT_FALSE(composition.TrackAt(t)->IsDirty());
	}
	// Nothing changed since: the same events again.
	std::vector<std::pair<Track*, std::shared_ptr<const PlayerEvents>>> first = handed;
	handed.clear();
	EXPECT_EQ(2, composition.PrepareWindows(collect));
	ASSERT_EQ(handed.size(), 2u);
	// Pointers are compared, not contents: an unchanged track hands over the very same object.
	EXPECT_EQ(handed[0].second, first[0].second);
	EXPECT_EQ(handed[1].second, first[1].second);
}

TEST(CompositionTest, StructureEditsWaitForTheRenderLock)
{
	using compositiontest::kBeat;
	Composition composition;
	// From here on the structure is guarded by the render lock, and code that edits the tree
	// directly has to hold it, as the block below does.
	composition.SetStructureLock(composition.RenderLocker());
	{
		PAutoLocker locker(composition.RenderLocker());
		compositiontest::BuildSong(&composition);
	}
	Track* track = composition.AddTrack(nullptr);
	for (int32 bar = 0; bar < 4; bar++) {
		ASSERT_NE(0,
			track->AddPhrase(placementtest::MakePlacement("notes", 4 * kBeat, {{0, kBeat}}),
				bar * 4 * kBeat));
	}

	// The document's own changes of the tree take the lock themselves.
	composition.SetPlaybackSpeed(2);
	ChunkStream stream;
	ASSERT_EQ(0, composition.WriteChunks(&stream));
	Composition copy;
	copy.SetStructureLock(copy.RenderLocker());
	// The reader works on the bytes written so far, from the start of the buffer up to the
	// stream's position, so the first stream has to stay alive while it reads.
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(0, copy.ReadChunks(&reader));
	// More than one event shows that the notes came through the store and load, and that the
	// copy's own render really ran.
	EXPECT_GT(copy.RenderAll(0, 16 * kBeat), 1);

	// An editor grows the song and stores it while another thread renders it.
	int32 songLength = composition.SongLength();
	std::atomic<bool> done{false};
	std::thread player([&] {
		// The loop runs until the editor is done, but at least twenty times, so that renders take
		// place even if the edits finish first. The start moves over four beats, so the calls do
		// not all ask for one range.
		for (int32 i = 0; !done.load() || i < 20; i++)
			(void)composition.RenderAll((i % 4) * kBeat, 16 * kBeat);
	});
	for (int32 i = 0; i < 20; i++) {
		{
			// Adding the units and updating the structure form one step under the lock, so a
			// render sees the tree either before or after it. The scope ends before the song is
			// stored, and this thread then holds no lock.
			PAutoLocker locker(composition.RenderLocker());
			std::string name = "Added" + std::to_string(i);
			compositiontest::
				AddUnit(compositiontest::AddUnit(compositiontest::AddUnit(composition.RootUnit(),
													 name.c_str()),
							"Line1"),
					"A", 4 * kBeat);
			composition.InvalidateStructure();
			composition.UpdateStructure();
		}
		ChunkStream version;
		EXPECT_EQ(0, composition.WriteChunks(&version));
	}
	done = true;
	player.join();
	// The song begins with three units below the root and gets one more in each of the twenty
	// rounds. Each adds four beats to the length.
	EXPECT_EQ(23, composition.RootUnit()->CountChildren());
	EXPECT_EQ(songLength + 20 * 4 * kBeat, composition.SongLength());
}

TEST(CompositionTest, SharedInstancesAreDescribedOncePerInstance)
{
	FakeCompositionHost host;
	Composition composition;
	// This instance is shared by several tracks, while the next one is tied to a single track by
	// its ID.
	VstInstance* shared = host.AddInstance("Synth.so", &composition, -1);
	VstInstance* single = host.AddInstance("Keys.so", &composition, 4);
	Instrument plugin = MidiInstrument();
	struct {
		const char* name;
		VstInstance* instance;
		int32 kind;
	} tracks[] = {
		{"A", shared, kInstrumentKindVST},
		{"B", single, kInstrumentKindVST},
		{"C", shared, kInstrumentKindVST},
		{"D", shared, kInstrumentKindVST},
		{"E", shared, kInstrumentKindVST},
		{"F", single, kInstrumentKindMIDI},
		{"G", nullptr, kInstrumentKindVST},
	};
	// A, C, D and E use the shared instance and B the other one. F holds an instance but is not a
	// plug-in track, and G is one without an instance, so neither may be counted.
	for (const auto& entry : tracks) {
		Track* track = composition.AddTrack(&plugin);
		track->SetName(entry.name);
		track->GetInstrumentRecord()->fKind = entry.kind;
		track->GetInstrumentRecord()->fVstInstance = entry.instance;
	}

	PList list;
	composition.DescribeSharedInstances(&list);
	ASSERT_EQ(2, list.CountItems());
	const SharedInstanceInfo* first = static_cast<SharedInstanceInfo*>(list.ItemAt(0));
	EXPECT_STREQ("Synth.so", first->fFileName);
	// The text names the first three users only. The fourth, E, is left out of it but is still in
	// the count of 4.
	EXPECT_STREQ("Synth.so (existing instance used in 'A', 'C', 'D'", first->fText);
	EXPECT_EQ(shared, first->fInstance);
	EXPECT_EQ(4, first->fCount);
	const SharedInstanceInfo* second = static_cast<SharedInstanceInfo*>(list.ItemAt(1));
	EXPECT_STREQ("Keys.so (existing instance used in 'B'", second->fText);
	EXPECT_EQ(1, second->fCount);
	// The list holds plain pointers, so the caller deletes the descriptions.
	for (int32 i = 0; i < list.CountItems(); i++)
		delete static_cast<SharedInstanceInfo*>(list.ItemAt(i));
	for (int32 i = 0; i < composition.CountTracks(); i++)
		composition.TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
}

TEST(CompositionTest, DetachedInstancesSurviveTheComposition)
{
	soundtest::FakePluginHost plugins;
	// The instances are made outside the block below, so they can outlive the composition that
	// uses them.
	VstInstance* kept = plugins.MakeLiveInstance("kept.so");
	VstInstance* other = plugins.MakeLiveInstance("other.so");
	PList detached;
	{
		Composition composition;
		Instrument plugin = MidiInstrument();
		for (VstInstance* instance : {kept, other}) {
			Track* track = composition.AddTrack(&plugin);
			track->GetInstrumentRecord()->fKind = kInstrumentKindVST;
			track->GetInstrumentRecord()->fVstInstance = instance;
		}
		composition.AddTrack(nullptr);
		// Empties the log, so whatever appears later comes from the detaching and the destruction
		// that follows it.
		plugins.TakeLog();
		// The result is 3 for three tracks, though only two of them hold an instance and the list
		// receives just those two.
		EXPECT_EQ(3, composition.DetachVstInstances(&detached));
	}
	// The composition is gone by now. An empty log shows that its destruction released neither
	// instance.
	EXPECT_EQ("", plugins.TakeLog());
	ASSERT_EQ(2, detached.CountItems());
	const DetachedInstance* first = static_cast<DetachedInstance*>(detached.ItemAt(0));
	EXPECT_EQ(0, first->fTrackID);
	EXPECT_EQ(kept, first->fInstance);

	// A new track took the first one over; only the other is released.
	delete static_cast<DetachedInstance*>(detached.RemoveItemAt(0));
	ReleaseDetachedInstances(&detached);
	EXPECT_EQ("release other.so\n", plugins.TakeLog());
	EXPECT_EQ(1, plugins.Uses(kept));
	EXPECT_EQ(0, plugins.Uses(other));
	// Frees whatever records are still on the list; the plug-in instances were dealt with above.
	for (int32 i = 0; i < detached.CountItems(); i++)
		delete static_cast<DetachedInstance*>(detached.ItemAt(i));
}

}  // namespace

TEST(CompositionTest, MelodicGeneralMidiTracksNeverGetThePercussionChannel)
{
	Composition composition;
	Instrument piano = MidiInstrument();
	// The percussion flag is set or cleared explicitly in both records, so the test does not
	// depend on its default.
	piano.fFunctions &= ~(uint32)kInstrumentPercussion;
	Instrument drums = MidiInstrument();
	drums.fFunctions |= kInstrumentPercussion;
	// Twelve tracks are enough to reach the critical case: once nine channels are in use, the
	// tenth track has to step over channel 10, which General MIDI reserves for percussion.
	for (int32 i = 0; i < 12; i++) {
		Track* track = composition.AddTrack(&piano);
		EXPECT_NE(10, track->MidiChannel()) << i;
	}
	EXPECT_EQ(10, composition.AddTrack(&drums)->MidiChannel());
	EXPECT_NE(10, composition.FindFreeMidiChannel(kInstrumentKindMIDI, "", nullptr));
}

TEST(CompositionTest, AnEditInvalidatesEveryCachedRangeItTouches)
{
	Composition composition;
	compositiontest::BuildSong(&composition);
	composition.AddTrack(nullptr);
	// The song and a preview range, rendered in turn: both are cached.
	composition.RenderAll(0, 2048);
	composition.RenderAll(0, 1024);
	EXPECT_EQ(1, composition.RenderAll(0, 2048));
	EXPECT_EQ(1, composition.RenderAll(0, 1024));

	// An edit inside both; rendering one of them must not leave the other served stale.
	composition.TrackAt(0)->Invalidate(0, 512);
	EXPECT_NE(1, composition.RenderAll(0, 2048));
	// The render just before has already made the track clean, so the dirty state no longer tells
	// that this range is old. The edit must have been noted for each cached range.
	EXPECT_NE(1, composition.RenderAll(0, 1024));
	EXPECT_EQ(1, composition.RenderAll(0, 2048));
	EXPECT_EQ(1, composition.RenderAll(0, 1024));

	// An edit outside the other cached range leaves it cached.
	composition.TrackAt(0)->Invalidate(1500, 1600);
	EXPECT_NE(1, composition.RenderAll(0, 2048));
	EXPECT_EQ(1, composition.RenderAll(0, 1024));

	// Preparing the player's windows regenerates what an edit made dirty; the ranges the edit
	// touched are still rendered again afterwards, with the edit in them.
	int32 before = composition.TrackAt(0)->CurrentEventBuffer()->CountEvents();
	// One note from tick 256 + 0 to 384 lies inside both ranges and adds two events, its start and
	// its end.
	PlacedPhrase* placement = placementtest::MakePlacement("added", 256, {{0, 128}});
	ASSERT_NE(0, composition.TrackAt(0)->AddPhrase(placement, 256));
	EXPECT_EQ(1, composition.PrepareWindows());
	EXPECT_FALSE(composition.TrackAt(0)->IsDirty());
	// Preparing has cleared the dirty state without refilling the cached ranges. A result of 1
	// here would mean that the old events were served without the new note.
	EXPECT_NE(1, composition.RenderAll(0, 1024));
	EXPECT_EQ(before + 2, composition.TrackAt(0)->CurrentEventBuffer()->CountEvents());
}

TEST(CompositionTest, ATrackRenderedOutsideRenderAllLeavesNoRangeServedWrong)
{
	Composition composition;
	compositiontest::BuildSong(&composition);
	composition.AddTrack(nullptr);
	composition.RenderAll(0, 2048);
	// After this call the current buffer holds ticks 0 to 1024, which is the range counted below.
	composition.RenderAll(0, 1024);
	Track* track = composition.TrackAt(0);
	const int32 before = track->CurrentEventBuffer()->CountEvents();
	// An edit, then the track alone rendered over the whole song into its current buffer, as
	// an export does: that buffer no longer holds the preview range, nor the other one the
	// song as it is now.
	PlacedPhrase* placement = placementtest::MakePlacement("added", 256, {{0, 128}});
	ASSERT_NE(0, track->AddPhrase(placement, 256));
	// This bypasses the composition's cache: it overwrites the current buffer with another range
	// and leaves the track clean, so a clean track is no proof that the buffers still match their
	// recorded ranges.
	track->Render(0, kSongEndTick, track->CurrentEventBuffer());
	EXPECT_FALSE(track->IsDirty());
	EXPECT_NE(1, composition.RenderAll(0, 1024));
	// The buffer is back to the short range, with the two events of the added note. If the whole
	// song were still in it, the count could differ.
	EXPECT_EQ(before + 2, track->CurrentEventBuffer()->CountEvents());
	EXPECT_NE(1, composition.RenderAll(0, 2048));
	// The longer range was rendered into the other buffer, so the shorter one is still at hand and
	// both are up to date again.
	EXPECT_EQ(1, composition.RenderAll(0, 1024));
}
