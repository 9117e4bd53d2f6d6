// The "trak" chunk: round trip of the header and sub-chunks, older versions, audio tracks and
// damaged input.
#include "composition/Track.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "generators/GeneratorServices.h"
#include "generators/VariationRegistry.h"
#include "music/ArticulationDB.h"
#include "music/ChunkStream.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/RecordTestSupport.h"
#include "music/SoundSourceServices.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "platform/PlatFile.h"

#include "TrackTestSupport.h"

using namespace tracktest;

namespace {

// The order matters: the piano comes first in its group and is what the tests expect when an
// instrument cannot be found.
const char* const kInstrumentFile = "name=\"Acoustic Piano\"; kind=\"MIDI\"; _program=0; \r\n"
									"name=\"Strings\"; kind=\"MIDI\"; _program=48; \r\n";

// Each test gets its own folder and databases, reached by the track code through the global
// pointers set here. Members are destroyed in reverse order, so the owner goes first and the
// folder last, after the databases that were opened on it.
class TrackChunkTest : public testing::Test {
protected:
	void SetUp() override
	{
		InstallGeneratorServices();
		fVariations = std::make_unique<ModificatorDB>(fFolder.Path().c_str());
		fVariations->SetFlag(kDBNoAutoSave, true);
		RegisterBuiltinVariations(fVariations.get());
		gModificatorDB = fVariations.get();

		// The instrument file has to be on disk before InitAndLoad() below reads the folder.
		recordtest::WriteBytes(fFolder.File("GeneralMIDI.mvINST"), kInstrumentFile);
		fInstruments = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		gInstrumentDB = fInstruments.get();

		BuildSong(&fOwner.fStructure, {ChordOfKeys({60, 64, 67})}, 16 * kBeat);
	}

	// Runs before the fixture's members are destroyed, so the globals never point at a deleted
	// database.
	void TearDown() override
	{
		gInstrumentDB = nullptr;
		gModificatorDB = nullptr;
	}

	const Instrument* Strings() const
	{
		return fInstruments->FindInstrument("GeneralMIDI", "Strings");
	}

	// A track read back from the bytes the stream holds.
	std::unique_ptr<Track> ReadBack(const ChunkStream& stream, status_t* result)
	{
		// Starts with ID -1 and no instrument, so the ID and instrument a test sees afterwards
		// were set by reading the chunk.
		std::unique_ptr<Track> track(new Track(-1, nullptr, &fOwner, false));
		// The position of a stream that has just been written is also its size in bytes, which
		// bounds the reader.
		ChunkStream reader(stream.Buffer(), stream.Position());
		*result = track->ReadChunk(&reader);
		return track;
	}

	recordtest::TempFolder fFolder;
	std::unique_ptr<ModificatorDB> fVariations;
	std::unique_ptr<InstrumentDB> fInstruments;
	FakeOwner fOwner;
};

// The first part of a hand-made header up to the instrument name.
void WriteHeaderStart(ChunkStream* stream, int32 version, int32 channel, const char* group,
	const char* name)
{
	// Order is the format here. The 12 becomes the track's ID, which the detached instance tests
	// rely on, and colour 0x123456 reads back as 0xFF123456. Version 1 ends after the two
	// instrument strings; for version 2 the caller adds the instrument kind and one more number.
	stream->WriteInt32(version);
	stream->WriteInt32(12);
	stream->WriteInt32(channel);
	stream->WriteInt32(40);
	stream->WriteInt32(0x123456);
	stream->WriteInt32(0);
	stream->WriteInt32(kTrackKindNone);
	stream->WriteString("Old");
	stream->WriteString(group);
	stream->WriteString(name);
}

}  // namespace

TEST_F(TrackChunkTest, TrackRoundTripsWithItsOptionsAndSubChunks)
{
	ASSERT_NE(nullptr, Strings());
	Track track(7, Strings(), &fOwner, false);
	track.SetMidiChannel(3);
	track.SetHeight(60);
	// The alpha of 0x80 is there to be lost: the colour reads back opaque, as 0xFFABCDEF.
	track.SetColour(0x80ABCDEF);
	track.SetMuted(true);
	track.SetNoteColouring(kNoteColouringByChord);
	track.SetInGroupTrack(true);
	track.SetNoteShading(kNoteShadingOutOfScale);
	track.SetPhraseShading(kPhraseShadingSelected);
	track.SetPhraseNames(0);
	track.SetChordNotesShown(false);
	track.SetShowNoteParameters(true);
	track.SetShowPhraseEnvelope(false);
	track.SetKind(kTrackKindGuitarChords);
	track.SetName("{preset} lead");
	track.SetControllerSet(2);
	track.SetControllerGroup(1);
	track.SetArticulation(3, 4);
	// The velocity lane exists without being added and is not counted among the controller lanes,
	// so the count after reading is 1 although two lanes were changed.
	track.VelocityLane()->fDefinition.fLaneHeight = 33;
	track.GetInstrumentRecord()->fNote = 38;

	PlacedPhrase* first = track.AppendPhrase(NewPlacement(0, kBeat, {ChordNote(0, 128, 0)}));
	PlacedPhrase* ghost = track.AppendPhrase(NewPlacement(4 * kBeat, kBeat, {}));
	// The link must be rebuilt inside the track that is read: its second phrase has to point at
	// its own first phrase, not at one of the track that was written.
	ASSERT_TRUE(ghost->SetLinkedOriginal(first, kLinkGhost));
	// A new track with this instrument already has one envelope, Expression, and the point below
	// is added to that one.
	ASSERT_EQ(1, track.CountEnvelopes());
	// Clears one flag of this parameter and keeps the others. The cast comes before the complement
	// so that the mask has the full 32 bits.
	track.EnvelopeAt(0)->fParams[1].fFlags &= ~(uint32)kParamConstant;
	track.EnvelopeAt(0)->AddEnvelopePoint(1, 512, 77.0f);
	MIDIController* lane = track.AddControllerLane(11, 90, nullptr, 0, 0);
	lane->AddPoint(256, 40.0f, 0, 0);
	track.SetHasOwnPhraseEnvelope(true);
	track.PhraseEnvelope()->AddEnvelopePoint(0, 1024, 5.0f);

	ChunkStream stream;
	ASSERT_EQ(P_OK, track.WriteChunk(&stream));
	status_t result;
	std::unique_ptr<Track> read = ReadBack(stream, &result);
	ASSERT_EQ(P_OK, result);

	EXPECT_EQ(7, read->ID());
	EXPECT_EQ(3, read->MidiChannel());
	EXPECT_TRUE(read->IsChannelAssigned());
	EXPECT_EQ(60, read->Height());
	EXPECT_EQ(0xFFABCDEFu, read->Colour());
	EXPECT_TRUE(read->IsMuted());
	EXPECT_EQ(kNoteColouringByChord, read->NoteColouring());
	EXPECT_TRUE(read->IsInGroupTrack());
	EXPECT_EQ(kNoteShadingScaleNotes, read->NoteShading());
	EXPECT_EQ(kPhraseShadingSelected, read->PhraseShading());
	EXPECT_EQ(0, read->PhraseNames());
	EXPECT_FALSE(read->ChordNotesShown());
	EXPECT_TRUE(read->ChordNotesEditable());
	EXPECT_TRUE(read->ShowNoteParameters());
	EXPECT_FALSE(read->ShowPhraseEnvelope());
	EXPECT_EQ(kTrackKindGuitarChords, read->Kind());
	EXPECT_STREQ("{preset} lead", read->Name());
	EXPECT_STREQ("Strings", read->GetInstrument()->fName);
	EXPECT_EQ(48, read->GetInstrument()->fProgram);
	// The track's channel is also carried into its own instrument record.
	EXPECT_EQ(3, read->GetInstrument()->Channel());
	EXPECT_EQ(38, read->GetInstrument()->fNote);
	EXPECT_EQ(2, read->ControllerSetIndex());
	EXPECT_EQ(1, read->ControllerGroupIndex());
	EXPECT_EQ(3, read->ArticulationIndex());
	EXPECT_EQ(4, read->LastSentArticulation());
	EXPECT_EQ(33, read->VelocityLane()->fDefinition.fLaneHeight);
	// Loading counts as a change: a track that has just been read reports itself dirty.
	EXPECT_TRUE(read->IsDirty());

	ASSERT_EQ(2, read->CountPhrases());
	EXPECT_EQ(read->PhraseAt(0), read->PhraseAt(1)->GetLinkedOriginal());
	EXPECT_EQ(read.get(), read->PhraseAt(0)->GetTrack());
	ASSERT_EQ(1, read->CountEnvelopes());
	EXPECT_STREQ("Expression", read->EnvelopeAt(0)->GetName());
	EXPECT_FLOAT_EQ(77.0f, read->EnvelopeAt(0)->GetParamValue(1, 512));
	ASSERT_EQ(1, read->CountControllerLanes());
	EXPECT_EQ(11, read->ControllerLaneAt(0)->GetControllerNumber());
	EXPECT_TRUE(read->HasOwnPhraseEnvelope());
	EXPECT_FLOAT_EQ(5.0f, read->PhraseEnvelope()->GetParamValue(0, 1024));

	// From then on the bytes stay the same (the stored note shading 3 came back as 2).
	ChunkStream again;
	// The second and third writes are compared, not the first, because the first read still
	// changes values.
	ASSERT_EQ(P_OK, read->WriteChunk(&again));
	std::unique_ptr<Track> third = ReadBack(again, &result);
	ASSERT_EQ(P_OK, result);
	ChunkStream last;
	ASSERT_EQ(P_OK, third->WriteChunk(&last));
	// Equal sizes are asserted first, so that the loop below cannot run past the shorter buffer.
	ASSERT_EQ(again.Position(), last.Position());
	// Holds the offset of the first byte that differs, so a failure reports one position instead
	// of one line per byte. It stays -1 when the buffers match.
	int32 differs = -1;
	for (int32 i = 0; i < again.Position() && differs < 0; i++) {
		if (again.Buffer()[i] != last.Buffer()[i])
			differs = i;
	}
	EXPECT_EQ(-1, differs);
}

TEST_F(TrackChunkTest, LanesReadBackTakeTheNamesTheirControllerSetGivesThem)
{
	// Bend has the number 200 in the set, while the lane added for it below has number 255 and
	// status 224. It must still read back as Bend, so the number alone cannot be what finds the
	// entry.
	recordtest::WriteBytes(fFolder.File("Winds.mvCTRL"),
		"controllerset=\"Winds\"; \r\n"
		"controller={name=\"Breath\"; num=2; default=0; },{name=\"Bend\"; num=200; status=224; "
		"numbytes=3; default=8192; }; \r\n");
	ArticulationDB articulations(fFolder.Path().c_str());
	articulations.SetFlag(kDBNoAutoSave, true);
	gArticulationDB = &articulations;
	// A track refers to its controller set by the hash of the set's name, not by a position in the
	// database.
	const int32 set = (int32)PMessage::HashName("Winds");
	Track track(7, Strings(), &fOwner, false);
	track.SetControllerSet(set);
	// As the Add menu adds them, by the set's names; one lane of no entry keeps its preset name.
	(void)track.AddControllerLane(2, 0, "Breath", 255, 1);
	(void)track.AddControllerLane(255, 8192, "Bend", 224, 3);
	(void)track.AddControllerLane(7, 100, nullptr, 255, 1);
	// Copied while the first track is at hand and compared later, so the test does not depend on
	// the preset's wording.
	const std::string volume = track.ControllerLaneAt(2)->GetName();

	ChunkStream stream;
	ASSERT_EQ(P_OK, track.WriteChunk(&stream));
	status_t result;
	std::unique_ptr<Track> read = ReadBack(stream, &result);
	// Cleared ahead of the asserts below: a failed ASSERT returns at once, and the local database
	// is destroyed with the function.
	gArticulationDB = nullptr;
	ASSERT_EQ(P_OK, result);
	ASSERT_EQ(3, read->CountControllerLanes());
	EXPECT_STREQ("Breath", read->ControllerLaneAt(0)->GetName());
	EXPECT_STREQ("Bend", read->ControllerLaneAt(1)->GetName());
	EXPECT_EQ(volume, read->ControllerLaneAt(2)->GetName());
}

TEST_F(TrackChunkTest, VersionOneChunkFindsItsInstrumentAndKeepsItsChannel)
{
	// Differs from the stored channel 5 on purpose. A reader that asked the owner for a free
	// channel would end up with 9.
	fOwner.fFreeChannel = 9;
	ChunkStream stream;
	// EndChunk() needs the position where its chunk began. In a fresh stream that is 0, which
	// other tests pass directly.
	int32 start = stream.Position();
	stream.BeginChunk("trak", nullptr, 0);
	WriteHeaderStart(&stream, 1, 5, "GeneralMIDI", "Strings");
	stream.EndChunk(start);

	status_t result;
	std::unique_ptr<Track> read = ReadBack(stream, &result);
	ASSERT_EQ(P_OK, result);
	EXPECT_EQ(12, read->ID());
	EXPECT_EQ(5, read->MidiChannel());
	EXPECT_STREQ("Strings", read->GetInstrument()->fName);
	EXPECT_EQ(0xFF123456u, read->Colour());
	// A track that stored no envelope has none.
	EXPECT_EQ(0, read->CountEnvelopes());
}

TEST_F(TrackChunkTest, MissingInstrumentFallsBackToItsGroupThenTheDefault)
{
	// No group has a Harp. With GeneralMIDI the group is found and its first instrument is taken;
	// with Gone even the group is missing and the default is used. Both end at the piano, and the
	// stored channel 4 is kept.
	for (const char* group : {"GeneralMIDI", "Gone"}) {
		ChunkStream stream;
		int32 start = stream.Position();
		stream.BeginChunk("trak", nullptr, 0);
		WriteHeaderStart(&stream, 2, 4, group, "Harp");
		stream.WriteInt32(kInstrumentKindMIDI);
		stream.WriteInt32(0);
		stream.EndChunk(start);
		status_t result;
		std::unique_ptr<Track> read = ReadBack(stream, &result);
		ASSERT_EQ(P_OK, result);
		EXPECT_STREQ("Acoustic Piano", read->GetInstrument()->fName) << group;
		EXPECT_EQ(4, read->MidiChannel());
	}
}

TEST_F(TrackChunkTest, AudioTrackWritesItsShortHeader)
{
	Instrument audio;
	audio.fKind = kInstrumentKindAudio;
	StrCopy(audio.fName, "Audio");
	Track track(2, &audio, &fOwner, false);
	track.SetKind(kTrackKindAudio);
	track.SetName("Vocals");
	track.SetControllerSet(5);
	track.AppendPhrase(NewPlacement(0, kBeat, {}));

	ChunkStream stream;
	ASSERT_EQ(P_OK, track.WriteChunk(&stream));
	ChunkStream reader(stream.Buffer(), stream.Position());
	char tag[4];
	int32 size;
	ASSERT_NE(nullptr, reader.OpenChunk(tag, &size));
	// Steps over the seven numbers ahead of the names, the same ones WriteHeaderStart() writes
	// from the version to the track kind.
	for (int32 i = 0; i < 7; i++)
		reader.ReadInt32();
	char text[128];
	reader.ReadString(text);
	EXPECT_STREQ("Vocals", text);
	reader.ReadString(text);
	// An audio track stores the fixed group name File in the place where other tracks have their
	// instrument's group.
	EXPECT_STREQ("File", text);
	reader.ReadString(text);
	EXPECT_STREQ("Audio", text);
	EXPECT_EQ(3, reader.ReadInt32());
	EXPECT_EQ(0, reader.ReadInt32());
	char next[4];
	// Peeking leaves the position alone. A placement directly after the two numbers shows that the
	// header ends there, which is why controller set 5 is not stored and reads back as 0.
	ASSERT_NE(nullptr, reader.PeekChunk(next, &size));
	EXPECT_TRUE(ChunkStream::SameTag(next, "phrs"));

	status_t result;
	std::unique_ptr<Track> read = ReadBack(stream, &result);
	ASSERT_EQ(P_OK, result);
	EXPECT_EQ(kTrackKindAudio, read->Kind());
	EXPECT_EQ(0, read->ControllerSetIndex());
	EXPECT_EQ(1, read->CountPhrases());
	ASSERT_EQ(1, read->CountEnvelopes());
	EXPECT_STREQ("Audio Gain", read->EnvelopeAt(0)->GetName());
}

TEST_F(TrackChunkTest, UnknownVariationIsSteppedOverAndLaterOnesRead)
{
	Track track(1, Strings(), &fOwner, false);
	Modificator* unknown = new Modificator();
	unknown->SetName("No Such Variation");
	// Inserted ahead of Expression, so the reader has to get past the whole unknown sub-chunk
	// before it finds the envelope it knows. The controller lane checks the same for what follows
	// the envelopes.
	track.InsertEnvelope(unknown, 0);
	track.AddControllerLane(1, 0, nullptr, 0, 0);

	ChunkStream stream;
	ASSERT_EQ(P_OK, track.WriteChunk(&stream));
	status_t result;
	std::unique_ptr<Track> read = ReadBack(stream, &result);
	ASSERT_EQ(P_OK, result);
	ASSERT_EQ(1, read->CountEnvelopes());
	EXPECT_STREQ("Expression", read->EnvelopeAt(0)->GetName());
	EXPECT_EQ(1, read->CountControllerLanes());
}

TEST_F(TrackChunkTest, DamagedChunksAreRefused)
{
	status_t result;
	{
		ChunkStream stream;
		// One letter off the real tag, with an otherwise well-formed chunk, so only the tag can be
		// the reason for refusal.
		stream.BeginChunk("trek", nullptr, 0);
		stream.WriteInt32(4);
		// The chunk began at the very start of this new stream, hence 0.
		stream.EndChunk(0);
		ReadBack(stream, &result);
		EXPECT_EQ(P_ERROR, result);
	}
	// Values on both sides of the versions that other tests read successfully, which are 1, 2 and
	// 4.
	for (int32 version : {0, 5}) {
		ChunkStream stream;
		stream.BeginChunk("trak", nullptr, 0);
		WriteHeaderStart(&stream, version, 1, "GeneralMIDI", "Strings");
		stream.EndChunk(0);
		ReadBack(stream, &result);
		EXPECT_EQ(P_ERROR, result) << version;
	}
	{
		// With no bytes at all there is not even a chunk header, which is an error, unlike the
		// header cut short further down.
		ChunkStream empty;
		ReadBack(empty, &result);
		EXPECT_EQ(P_ERROR, result);
	}
	{
		// A placement of an unknown version fails the whole track.
		ChunkStream stream;
		stream.BeginChunk("trak", nullptr, 0);
		WriteHeaderStart(&stream, 2, 1, "GeneralMIDI", "Strings");
		stream.WriteInt32(kInstrumentKindMIDI);
		stream.WriteInt32(0);
		// The inner chunk does not start at 0, so its position is kept. It has to be closed before
		// the outer one, whose size includes it.
		int32 placement = stream.Position();
		stream.BeginChunk("phrs", nullptr, 0);
		stream.WriteInt32(999);
		stream.EndChunk(placement);
		stream.EndChunk(0);
		ReadBack(stream, &result);
		EXPECT_EQ(P_ERROR, result);
	}
	{
		// A truncated header reads as zeros and the track still loads.
		ChunkStream stream;
		stream.BeginChunk("trak", nullptr, 0);
		// Only the version and the ID are present. The rest of the header reads as zeros, the
		// instrument lookup falls through to the default, and the result is still P_OK.
		stream.WriteInt32(4);
		stream.WriteInt32(3);
		stream.EndChunk(0);
		std::unique_ptr<Track> read = ReadBack(stream, &result);
		EXPECT_EQ(P_OK, result);
		EXPECT_EQ(3, read->ID());
		EXPECT_STREQ("Acoustic Piano", read->GetInstrument()->fName);
	}
}

namespace {

// Records the instances given back.
class ReleasingHost : public PluginHostService {
public:
	// Never supplies an instance, so one that reaches a track can only come from its list of
	// detached instances.
	VstInstance* GetInstance(const char*, bool, const void*, int32) override { return nullptr; }
	VstInstance* CreateInstance(const char*, bool, const void*, int32, int32) override
	{
		return nullptr;
	}
	// Only notes the pointer. The tests pass addresses of plain bytes, so there is nothing to
	// destroy.
	void ReleaseInstance(VstInstance* instance) override { fReleased.push_back(instance); }
	void AddRef(VstInstance*) override {}
	int32 FindPlugin(const char*) override { return -1; }
	const char* PluginPathAt(int32) override { return nullptr; }
	const char* InstanceFileName(VstInstance*) override { return ""; }
	void SetProgram(VstInstance*, int32) override {}
	void SendBankProgram(VstInstance*, int32, int32, int32, int32) override {}
	status_t SetState(VstInstance*, const void*, size_t) override { return P_OK; }

	std::vector<VstInstance*> fReleased;
};

}  // namespace

TEST_F(TrackChunkTest, DetachedInstanceOfAnotherTrackStaysAndAnUnusableOneIsReleased)
{
	ReleasingHost host;
	SetPluginHostService(&host);
	// Two bytes whose addresses serve as distinct instances. They are compared and passed on but
	// never dereferenced.
	char slots[2];
	VstInstance* mine = reinterpret_cast<VstInstance*>(&slots[0]);
	VstInstance* other = reinterpret_cast<VstInstance*>(&slots[1]);

	for (const char* group : {"GeneralMIDI", "Gone"}) {
		host.fReleased.clear();
		ChunkStream stream;
		stream.BeginChunk("trak", nullptr, 0);
		WriteHeaderStart(&stream, 2, 6, group, "Strings");
		stream.WriteInt32(kInstrumentKindMIDI);
		stream.WriteInt32(0);
		stream.EndChunk(0);

		PList detached;
		// The foreign entry comes first, so a track that simply took the first item instead of
		// matching the ID 12 from its header would be caught.
		detached.AddItem(new DetachedInstance{99, other, -1});
		detached.AddItem(new DetachedInstance{12, mine, -1});
		std::unique_ptr<Track> track(new Track(-1, nullptr, &fOwner, false));
		// Has to be set before ReadChunk(), which looks for the track's entry while it reads. It
		// is reset afterwards because the list is a local.
		track->SetDetachedInstances(&detached);
		ChunkStream reader(stream.Buffer(), stream.Position());
		EXPECT_EQ(P_OK, track->ReadChunk(&reader));
		track->SetDetachedInstances(nullptr);

		// The entry of track 12 was taken; a MIDI record has no use for a plug-in instance.
		ASSERT_EQ(1, detached.CountItems());
		EXPECT_EQ(99, static_cast<DetachedInstance*>(detached.ItemAt(0))->fTrackID);
		// Exactly one release, whether the instrument is found in GeneralMIDI or replaced because
		// the group is gone.
		ASSERT_EQ(1u, host.fReleased.size()) << group;
		EXPECT_EQ(mine, host.fReleased[0]);
		EXPECT_EQ(nullptr, track->GetInstrument()->fVstInstance);
		EXPECT_EQ(6, track->MidiChannel());
		// Only the entry left in the list is deleted here. The one for track 12 was removed by the
		// read and is no longer the test's to free.
		delete static_cast<DetachedInstance*>(detached.ItemAt(0));
	}
	SetPluginHostService(nullptr);
}

TEST_F(TrackChunkTest, PluginInstanceIsNamedByTheNumberOfTheWriteNotItsAddress)
{
	// Opaque stand-ins: the track only compares and hands on these pointers.
	alignas(8) static char sInstances[2][8];
	VstInstance* other = reinterpret_cast<VstInstance*>(sInstances[0]);
	VstInstance* shared = reinterpret_cast<VstInstance*>(sInstances[1]);
	// The number is the place in this list counted from 1: other gets 1 and shared gets 2. That
	// leaves 0 free to mean no instance.
	fOwner.fFileInstances = {other, shared};

	std::vector<int32> handles;
	// The null needs its cast so that all the items have one type and the list can be deduced.
	for (VstInstance* instance : {shared, shared, other, (VstInstance*)nullptr}) {
		Track* track = fOwner.AddTrack(Strings());
		// The record comes from a MIDI instrument, so it is turned into a plug-in one before it is
		// given an instance.
		track->GetInstrumentRecord()->fKind = kInstrumentKindVST;
		track->GetInstrumentRecord()->fVstInstance = instance;
		ChunkStream stream;
		ASSERT_EQ(P_OK, track->WriteChunk(&stream));
		// Taken back once the chunk is written. The owner's track lives on, and its pointer leads
		// to plain bytes rather than a plug-in.
		track->GetInstrumentRecord()->fVstInstance = nullptr;

		status_t result;
		std::unique_ptr<Track> read = ReadBack(stream, &result);
		ASSERT_EQ(P_OK, result);
		handles.push_back(read->StoredInstanceHandle());
	}
	// Tracks sharing an instance carry the same number; no instance gives 0.
	EXPECT_EQ((std::vector<int32>{2, 2, 1, 0}), handles);
}

namespace {

// Records the states the plug-ins are given.
class StateHost : public ReleasingHost {
public:
	status_t SetState(VstInstance*, const void* data, size_t size) override
	{
		// Copies the bytes by size, since the data belongs to the caller and need not end in a
		// zero.
		fStates.emplace_back((const char*)data, size);
		return P_OK;
	}

	std::vector<std::string> fStates;
};

}  // namespace

TEST_F(TrackChunkTest, AStateFileNamedOutsideTheInstrumentFolderIsNeverRead)
{
	// The instrument file names state files for a track's plug-in instance: one of its own
	// folder, and others that lead out of it.
	const std::string folder = fFolder.File("Instruments");
	ASSERT_TRUE(PlatMakeDirectory(folder.c_str()));
	const std::string outside = fFolder.File("Outside.mvVSTI");
	// The outside file really exists with known content, so an empty list of states means that it
	// was not read, not that it was missing.
	recordtest::WriteBytes(outside, "outside");
	recordtest::WriteBytes(folder + "/Inside.mvVSTI", "inside");
	// A null state means SetState() must not be called. The names try a parent path with either
	// slash, an absolute path, and a bare pair of dots.
	const struct {
		const char* name;
		std::string chunk;
		const char* state;
	} cases[] = {
		{"Inside", "Inside.mvVSTI", "inside"},
		{"Parent", "../Outside.mvVSTI", nullptr},
		{"Stored", "..\\Outside.mvVSTI", nullptr},
		{"Absolute", outside, nullptr},
		{"Dots", "..", nullptr},
	};
	std::string records;
	for (const auto& c : cases)
		records += std::string("name=\"") + c.name + "\"; kind=\"VSTICHUNK\"; _file=\"Synth.dll\"; "
			+ "_chunk=\"" + c.chunk + "\"; \r\n";
	recordtest::WriteBytes(folder + "/GeneralMIDI.mvINST", records);
	// A database of its own on the subfolder, which takes the fixture's place in the global until
	// the end of the test.
	InstrumentDB instruments(folder.c_str());
	instruments.SetFlag(kDBNoAutoSave, true);
	instruments.InitAndLoad();
	gInstrumentDB = &instruments;
	StateHost host;
	SetPluginHostService(&host);
	alignas(8) static char sInstance[8];

	for (const auto& c : cases) {
		// Checks that the record was loaded. Otherwise the cases that expect no state would pass
		// merely because the instrument was missing.
		ASSERT_NE(nullptr, instruments.FindInstrument("GeneralMIDI", c.name)) << c.name;
		ChunkStream stream;
		stream.BeginChunk("trak", nullptr, 0);
		WriteHeaderStart(&stream, 2, 1, "GeneralMIDI", c.name);
		stream.WriteInt32(kInstrumentKindVST);
		stream.WriteInt32(1);
		stream.EndChunk(0);
		PList detached;
		// The test host creates no instances, so this entry gives track 12 the plug-in instance
		// that a state could be sent to.
		detached.AddItem(new DetachedInstance{12, reinterpret_cast<VstInstance*>(sInstance), -1});
		std::unique_ptr<Track> track(new Track(-1, nullptr, &fOwner, false));
		track->SetDetachedInstances(&detached);
		ChunkStream reader(stream.Buffer(), stream.Position());
		// Emptied for each case, so a state from the case before cannot be counted again.
		host.fStates.clear();
		EXPECT_EQ(P_OK, track->ReadChunk(&reader)) << c.name;
		track->SetDetachedInstances(nullptr);
		// For Inside the list must hold exactly one state, which also rules out sending it twice.
		// For the other cases it must be empty, while the read itself still succeeds.
		EXPECT_EQ(c.state != nullptr ? std::vector<std::string>{c.state}
									 : std::vector<std::string>{},
			host.fStates)
			<< c.name;
		// Must happen before the track is destroyed at the end of this pass, because the pointer
		// leads to a static byte array and not to a real instance.
		track->GetInstrumentRecord()->fVstInstance = nullptr;
	}
	SetPluginHostService(nullptr);
	// Puts the fixture's database back before the local one is destroyed, so the global stays
	// valid until TearDown().
	gInstrumentDB = fInstruments.get();
}
