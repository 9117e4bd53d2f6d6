// The composition document: identity, the track list and its IDs, channel assignment, the
// render cache and the hand-over of plug-in instances.
#include "composition/Composition.h"

#include <gtest/gtest.h>

#include <memory>

#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "tests/music/SoundSourceDoubles.h"

#include "CompositionTestSupport.h"

namespace {

using compositiontest::FakeCompositionHost;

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
	EXPECT_STREQ("Envelope Segments", envelope->fParams[0].fLabel);
	int32 tick = -1;
	float value = 0.0f;
	ASSERT_EQ(0, envelope->GetEnvelopePoint(0, 0, &tick, &value));
	EXPECT_EQ(0, tick);
	EXPECT_FLOAT_EQ(72.0f, value);

	composition.SetName("X");
	EXPECT_STREQ("X", composition.RootUnit()->Name());
	composition.SetFilePath("a\\long\\path.mvCOMP");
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
	compositiontest::AddUnit(compositiontest::AddUnit(compositiontest::AddUnit(
		composition.RootUnit(), "Verse1"), "Line1"), "A", 8 * compositiontest::kBeat);
	composition.InvalidateStructure();
	composition.UpdateStructure();
	EXPECT_EQ(24000, composition.TickToTime(compositiontest::kBeat));
	EXPECT_FLOAT_EQ(120.0f, composition.TempoAt(0));

	composition.SetPlaybackSpeed(2);
	EXPECT_TRUE(composition.IsTempoMapDirty());
	composition.UpdateStructure();
	EXPECT_EQ(12000, composition.TickToTime(compositiontest::kBeat));
	EXPECT_TRUE(composition.IsTimeInTickRange(12000, compositiontest::kBeat,
		2 * compositiontest::kBeat));
	SetAudioSampleRate(kDefaultAudioSampleRate);
}

TEST(CompositionTest, TrackIDsAreNeverReused)
{
	Composition composition;
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(i, composition.AddTrack(nullptr)->ID());
	std::unique_ptr<Track> removed(composition.RemoveTrackByID(1));
	ASSERT_NE(nullptr, removed);
	EXPECT_EQ(nullptr, composition.RemoveTrackByID(1));
	EXPECT_EQ(nullptr, composition.FindTrackByID(1));
	EXPECT_EQ(3, composition.AddTrack(nullptr)->ID());
	EXPECT_STREQ("{preset}", composition.TrackAt(2)->Name());
	EXPECT_EQ(nullptr, composition.TrackAt(3));
	EXPECT_EQ(nullptr, composition.TrackAt(-1));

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
	soundFontTrack->GetInstrumentRecord()->fKind = kInstrumentKindSoundFont;
	soundFontTrack->SetMidiChannel(1);
	EXPECT_EQ(3, composition.FindFreeMidiChannel(kInstrumentKindMIDI, "", nullptr));
	EXPECT_EQ(2, composition.FindFreeMidiChannel(kInstrumentKindSoundFont, "", nullptr));
	EXPECT_EQ(16, composition.FindFreeMidiChannel(kInstrumentKindAudio, "", nullptr));

	for (uint8 channel = 1; channel <= 16; channel++)
		composition.AddTrack(&midi)->SetMidiChannel(channel);
	EXPECT_EQ(16, composition.FindFreeMidiChannel(kInstrumentKindMIDI, "", nullptr));
}

TEST(CompositionTest, FreeMidiChannelOfPluginInstances)
{
	FakeCompositionHost host;
	Composition composition;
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
		record->fVstInstance = shared;
		track->SetMidiChannel(channel);
	}
	EXPECT_EQ(3, composition.FindFreeMidiChannel(kInstrumentKindVST, "Synth.so", shared));
	for (int32 i = 0; i < composition.CountTracks(); i++)
		composition.TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
}

TEST(CompositionTest, RenderCacheAlternatesBetweenTwoBuffers)
{
	Composition empty;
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

TEST(CompositionTest, DetachedInstancesSurviveTheComposition)
{
	soundtest::FakePluginHost plugins;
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
		plugins.TakeLog();
		EXPECT_EQ(3, composition.DetachVstInstances(&detached));
	}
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
	for (int32 i = 0; i < detached.CountItems(); i++)
		delete static_cast<DetachedInstance*>(detached.ItemAt(i));
}

}  // namespace
