// The composition file: the scrambled "Mlva" chunk tree, plain and version 1 files, the
// plug-in states, and damaged files that must be refused without harm.
#include "composition/Composition.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PFile.h"
#include "generators/GeneratorServices.h"
#include "generators/VariationRegistry.h"
#include "music/ChunkStream.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/RecordFile.h"
#include "phrases/MIDIController.h"
#include "phrases/PlacedPhrase.h"

#include "CompositionTestSupport.h"
#include "PlacementTestSupport.h"

namespace {

using compositiontest::FakeCompositionHost;
using compositiontest::kBeat;
using compositiontest::ReadFile;
using compositiontest::WriteFile;

// One instrument on a line, as key=value pairs ended by semicolons. SetUp puts it into the test
// folder for the instrument database to load.
const char* const kInstrumentFile = "name=\"Acoustic Piano\"; kind=\"MIDI\"; _program=0; \r\n"
									"name=\"Strings\"; kind=\"MIDI\"; _program=48; \r\n";

class CompositionFileTest : public compositiontest::FolderTest {
protected:
	// Tracks read their variations and instruments back through the databases.
	void SetUp() override
	{
		// The folder has to exist first, because both databases are given its path. Auto-save is
		// switched off before anything is registered or loaded, and the instrument file is written
		// before InitAndLoad reads it. The globals are set once their database is filled.
		FolderTest::SetUp();
		InstallGeneratorServices();
		fVariations = std::make_unique<ModificatorDB>(fFolder.string().c_str());
		fVariations->SetFlag(kDBNoAutoSave, true);
		RegisterBuiltinVariations(fVariations.get());
		gModificatorDB = fVariations.get();
		WriteFile(fFolder / "GeneralMIDI.mvINST", kInstrumentFile);
		fInstruments = std::make_unique<InstrumentDB>(fFolder.string().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		gInstrumentDB = fInstruments.get();
	}

	void TearDown() override
	{
		// The globals just borrow the databases, so they are cleared before the databases are
		// destroyed, and the folder goes last.
		gInstrumentDB = nullptr;
		gModificatorDB = nullptr;
		fInstruments.reset();
		fVariations.reset();
		FolderTest::TearDown();
	}

	std::unique_ptr<ModificatorDB> fVariations;
	std::unique_ptr<InstrumentDB> fInstruments;

	// A song with structure, references, tracks with phrases, envelopes and lanes.
	void BuildRichComposition(Composition* composition)
	{
		// Several settings are moved off the defaults that a version 1 file shows, such as note
		// shading 3 instead of 2, so that a setting lost in the file does not go unnoticed.
		composition->SetName("Song of Tests");
		composition->SetComposer("Someone");
		compositiontest::BuildSong(composition);
		composition->SetNoteShading(3);
		composition->SetChordNotes(0);
		composition->SetPhraseShading(1);
		composition->SetPhraseNames(0);
		composition->SetNoteColouring(1);
		composition->SetGroupTrackOverwrite(1);
		composition->SetShowNoteParameters(1);
		composition->GlobalPhraseEnvelope()->AddEnvelopePoint(0, 4 * kBeat, 40.0f);

		Track* first = composition->AddTrack(nullptr);
		first->SetName("Lead");
		first->SetMidiChannel(3);
		first->SetMuted(true);
		// A failed ASSERT returns from this helper and not from the test that called it, which
		// then goes on with a partly built song.
		ASSERT_NE(nullptr, placementtest::Place(first, "riff", 2 * kBeat, 0));
		ASSERT_NE(nullptr, placementtest::Place(first, "tail", 2 * kBeat, 8 * kBeat));
		first->EnvelopeAt(0)->AddEnvelopePoint(0, 2 * kBeat, 0.5f);
		MIDIController* lane = first->AddControllerLane(7, 100, nullptr, 0xB0, 2);
		ASSERT_NE(nullptr, lane);
		lane->AddPoint(kBeat, 64.0f, 0, 0);

		// Adding and removing a track uses up ID 1, so the song has tracks 0 and 2 and the next ID
		// is 3. Removal hands the track back to its caller, and the unique_ptr deletes it when the
		// helper returns.
		std::unique_ptr<Track> dropped(composition->AddTrack(nullptr));
		composition->RemoveTrackByID(dropped->ID());
		Track* second = composition->AddTrack(nullptr);
		second->SetName("Bass");
		ASSERT_NE(nullptr, placementtest::Place(second, "low", 4 * kBeat, 4 * kBeat));
	}

	// The chunk tree of the composition with the save time blanked out.
	static std::string Serialised(Composition* composition)
	{
		ChunkStream stream;
		EXPECT_EQ(0, composition->WriteChunks(&stream));
		std::string bytes((const char*)stream.Buffer(), (size_t)stream.Position());
		// The time stamp follows the chunk size, the tag and the version, 4 bytes each, and the
		// two zero-terminated strings. It is six 32-bit numbers, 24 bytes, which are blanked
		// because two writes can fall into different seconds.
		size_t time = 12 + strlen(composition->Name()) + 1 + strlen(composition->Composer()) + 1;
		if (bytes.size() >= time + 24)
			bytes.replace(time, 24, 24, '\0');
		return bytes;
	}

	// A whole file built from the given header fields and nested chunks.
	static std::string OuterChunk(int32 version, const char* name, bool viewSettings,
		const std::string& nested)
	{
		ChunkStream stream;
		stream.BeginChunk("Mlva", nullptr, 0);
		stream.WriteInt32(version);
		stream.WriteString(name);
		stream.WriteString("Composer");
		// The first six numbers are the save time; the last is the next track ID, which the
		// version 1 test finds again as 5.
		for (int32 value : {2025, 5, 6, 7, 8, 9, 5})
			stream.WriteInt32(value);
		// The nine view settings exist from version 2 on; a version 1 header ends before them.
		if (viewSettings) {
			for (int32 value : {0, 1, 0, 0, 0, 1, 1, 0, 0})
				stream.WriteInt32(value);
		}
		stream.EndChunk(-1);
		std::string bytes((const char*)stream.Buffer(), (size_t)stream.Position());
		// The nested chunks are added behind the closed chunk, so the size in the first 4 bytes is
		// set again to cover the whole file. A size that did not match could get the file refused
		// for the wrong reason.
		bytes += nested;
		uint32 size = (uint32)bytes.size();
		memcpy(&bytes[0], &size, 4);
		return bytes;
	}

	// Gives the bytes of a structure tree chunk: the root, the named child, "Line1" below it and
	// "A" of four beats at the bottom. The bytes are copied into the string while the stream still
	// exists.
	static std::string FragChunk(const char* child)
	{
		Composition source;
		compositiontest::AddUnit(compositiontest::AddUnit(compositiontest::AddUnit(source
																					   .RootUnit(),
															  child),
									 "Line1"),
			"A", 4 * kBeat);
		ChunkStream stream;
		(void)source.RootUnit()->WriteChunk(&stream);
		return std::string((const char*)stream.Buffer(), (size_t)stream.Position());
	}
};

TEST_F(CompositionFileTest, SavedSongLoadsBackEqual)
{
	Composition original;
	BuildRichComposition(&original);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	// Saving to a given path does not make it the composition's own path. Load does that, and a
	// Save without an argument then writes to it.
	EXPECT_EQ(nullptr, original.FilePath());

	std::string file = ReadFile(path);
	ASSERT_GE(file.size(), 8u);
	// The saved file is padded to a multiple of 4 and scrambled. The high bit of byte 4 is set in
	// this form; in the plain form that byte is 'M', 0x4D, with the bit clear.
	EXPECT_EQ(0u, file.size() % 4);
	EXPECT_NE(0, file[4] & 0x80);
	std::string plain = file;
	// Scrambling is its own inverse, so the same call gives the plain bytes back. They start with
	// the length of the whole file, followed by the tag.
	RecordFile::Scramble(&plain[0], (int32)plain.size());
	EXPECT_EQ("Mlva", plain.substr(4, 4));
	uint32 size = 0;
	memcpy(&size, plain.data(), 4);
	EXPECT_EQ(plain.size(), size);

	Composition loaded;
	ASSERT_EQ(0, loaded.Load(path.c_str()));
	EXPECT_STREQ(path.c_str(), loaded.FilePath());
	EXPECT_STREQ("Song of Tests", loaded.Name());
	EXPECT_STREQ("Someone", loaded.Composer());
	EXPECT_STREQ("Song of Tests", loaded.RootUnit()->Name());
	ASSERT_EQ(2, loaded.CountTracks());
	// The gap left by the removed track survives: IDs come from the file and are not numbered
	// anew.
	EXPECT_EQ(0, loaded.TrackAt(0)->ID());
	EXPECT_EQ(2, loaded.TrackAt(1)->ID());
	EXPECT_EQ(3, loaded.NextTrackID());
	EXPECT_STREQ("Lead", loaded.TrackAt(0)->Name());
	EXPECT_EQ(original.TrackAt(0)->CountPhrases(), loaded.TrackAt(0)->CountPhrases());
	EXPECT_EQ(1, loaded.TrackAt(0)->CountControllerLanes());
	EXPECT_EQ(original.TrackAt(1)->CountPhrases(), loaded.TrackAt(1)->CountPhrases());
	EXPECT_EQ(3, loaded.NoteShading());
	EXPECT_EQ(1, loaded.ShowNoteParameters());
	EXPECT_EQ(1, loaded.GroupTrackOverwrite());
	EXPECT_EQ(3, loaded.RootUnit()->CountChildren());
	EXPECT_STREQ("/Verse1", loaded.RootUnit()->ChildAt(2)->Name());
	EXPECT_EQ(original.SongLength(), loaded.SongLength());
	// One point was added to each of these envelopes and 2 are counted, since an envelope starts
	// out with a point of its own.
	EXPECT_EQ(2, loaded.GlobalPhraseEnvelope()->Envelope(0).fCount);
	EXPECT_EQ(2, loaded.TrackAt(0)->EnvelopeAt(0)->Envelope(0).fCount);
	// Apart from the seeds, which are fixed once read back, the bytes come back the same; a
	// second round trip changes nothing at all.
	std::string once = Serialised(&original);
	std::string twice = Serialised(&loaded);
	EXPECT_EQ(once.size(), twice.size());
	ASSERT_EQ(0, loaded.Save());
	Composition reloaded;
	ASSERT_EQ(0, reloaded.Load(path.c_str()));
	EXPECT_EQ(twice, Serialised(&reloaded));

	// The same bytes unscrambled load the same.
	std::string plainPath = PathOf("Plain.mvCOMP");
	WriteFile(plainPath, plain);
	Composition fromPlain;
	ASSERT_EQ(0, fromPlain.Load(plainPath.c_str()));
	EXPECT_EQ(twice, Serialised(&fromPlain));
}

TEST_F(CompositionFileTest, MetronomeTrackIsNotSaved)
{
	Composition composition;
	compositiontest::BuildSong(&composition);
	composition.AddTrack(nullptr);
	// The composition takes over the track created here. It counts in the track list like the
	// other one and is left out just when the chunks are written.
	ASSERT_EQ(0, composition.AppendTrack(new Track(kMetronomeTrackID, nullptr, nullptr, false)));
	EXPECT_EQ(kMetronomeTrackID, composition.TrackAt(1)->ID());
	ChunkStream stream;
	ASSERT_EQ(0, composition.WriteChunks(&stream));
	Composition loaded;
	// The reader works on the bytes of the first stream, which stays alive until the reading is
	// over.
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(0, loaded.ReadChunks(&reader));
	ASSERT_EQ(1, loaded.CountTracks());
	EXPECT_EQ(0, loaded.TrackAt(0)->ID());
}

TEST_F(CompositionFileTest, VersionOneFileKeepsTheDefaultViewSettings)
{
	std::string path = PathOf("Old.mvCOMP");
	WriteFile(path, OuterChunk(1, "Old Song", false, FragChunk("Intro")));
	Composition composition;
	// An extra point set before the load shows whether loading touches the envelope: with its
	// starting point there are 2, and 2 must remain.
	composition.GlobalPhraseEnvelope()->AddEnvelopePoint(0, 100, 1.0f);
	ASSERT_EQ(0, composition.Load(path.c_str()));
	EXPECT_STREQ("Old Song", composition.Name());
	EXPECT_EQ(5, composition.NextTrackID());
	EXPECT_EQ(2, composition.NoteShading());
	EXPECT_EQ(1, composition.PhraseNames());
	EXPECT_EQ(0, composition.GroupTrackOverwrite());
	EXPECT_EQ(0, composition.CountTracks());
	EXPECT_STREQ("Intro", composition.RootUnit()->ChildAt(0)->Name());
	// The envelope was not in the file and stays as it was.
	EXPECT_EQ(2, composition.GlobalPhraseEnvelope()->Envelope(0).fCount);

	// The same object now loads a version 2 header, whose values replace the defaults: note
	// shading goes from 2 to 0 and group track overwrite from 0 to 1.
	WriteFile(path, OuterChunk(2, "New Song", true, FragChunk("Intro")));
	ASSERT_EQ(0, composition.Load(path.c_str()));
	EXPECT_EQ(0, composition.NoteShading());
	EXPECT_EQ(1, composition.ChordNotes());
	EXPECT_EQ(1, composition.GroupTrackOverwrite());
	EXPECT_EQ(1, composition.ShowNoteParameters());
}

TEST_F(CompositionFileTest, LongNamesAreCutTo127Characters)
{
	std::string path = PathOf("Long.mvCOMP");
	std::string name(200, 'n');
	WriteFile(path, OuterChunk(2, name.c_str(), true, FragChunk("Verse1")));
	Composition composition;
	ASSERT_EQ(0, composition.Load(path.c_str()));
	EXPECT_EQ(std::string(127, 'n'), composition.Name());
	// The reader has to step over all 200 characters in the file and not just the 127 it keeps, or
	// the composer would start in the middle of the name.
	EXPECT_STREQ("Composer", composition.Composer());
}

TEST_F(CompositionFileTest, RefusedFilesAreReported)
{
	Composition composition;
	composition.SetName("Kept");
	composition.AddTrack(nullptr);

	// A load that fails leaves the composition without a path.
	EXPECT_EQ(-1, composition.Load(PathOf("Missing.mvCOMP").c_str()));
	EXPECT_EQ(nullptr, composition.FilePath());

	std::string path = PathOf("Wrong.mvCOMP");
	// The explicit length is needed because the literal contains zero bytes. The size field says
	// 16, which is the true length, so the wrong tag is what gets the file refused, before the
	// name or the tracks are touched.
	WriteFile(path, std::string("\x10\0\0\0RIFFxxxxxxxx", 16));
	EXPECT_EQ(-1, composition.Load(path.c_str()));
	// A save must never write this composition over the file that was refused.
	EXPECT_EQ(nullptr, composition.FilePath());
	EXPECT_STREQ("Kept", composition.Name());
	EXPECT_EQ(1, composition.CountTracks());

	// A version above 2 is refused, and so are a header without a structure tree and an empty
	// file.
	WriteFile(path, OuterChunk(3, "Future", true, FragChunk("Verse1")));
	EXPECT_EQ(-1, composition.Load(path.c_str()));
	WriteFile(path, OuterChunk(2, "No tree", true, ""));
	EXPECT_EQ(-1, composition.Load(path.c_str()));
	WriteFile(path, "");
	EXPECT_EQ(-1, composition.Load(path.c_str()));

	Composition untitled;
	// Without a path from an earlier load there is nowhere to save to, and missing folders are not
	// created.
	EXPECT_EQ(-1, untitled.Save());
	EXPECT_EQ(-1, untitled.Save(PathOf("no-such-folder/Song.mvCOMP").c_str()));
}

TEST_F(CompositionFileTest, DamagedFilesNeverCrashOrOverwrite)
{
	Composition original;
	BuildRichComposition(&original);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	std::string good = ReadFile(path);
	std::string plain = good;
	RecordFile::Scramble(&plain[0], (int32)plain.size());

	std::string damagedPath = PathOf("Damaged.mvCOMP");
	// Cutting at every third byte puts the end inside numbers, strings and chunk headers alike.
	// The status is ignored on purpose: what counts is that the load returns.
	for (size_t cut = 0; cut < plain.size(); cut += 3) {
		WriteFile(damagedPath, plain.substr(0, cut));
		Composition composition;
		(void)composition.Load(damagedPath.c_str());
	}
	// A fixed seed gives the same damage in each run, so a crash can be repeated.
	uint32 seed = 12345;
	for (int32 round = 0; round < 200; round++) {
		std::string bytes = plain;
		for (int32 flip = 0; flip < 4; flip++) {
			seed = seed * 1103515245u + 12345u;
			// The first 8 bytes, size and tag, are spared so that the damage gets past the outer
			// check and reaches the nested chunks. The shift drops the lowest bits, which repeat
			// after short periods in a generator of this kind.
			size_t at = 8 + (seed >> 8) % (bytes.size() - 8);
			bytes[at] = (char)(seed >> 3);
		}
		WriteFile(damagedPath, bytes);
		Composition composition;
		(void)composition.Load(damagedPath.c_str());
	}
	EXPECT_EQ(good, ReadFile(path));
	EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(CompositionFileTest, FileCutShortIsRefused)
{
	Composition original;
	BuildRichComposition(&original);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	std::string whole = ReadFile(path);
	ASSERT_GT(original.CountTracks(), 1);

	// Its size says more than is there: loading half the tracks would let a save lose the rest.
	for (size_t keep : {whole.size() - 1, whole.size() - 40, whole.size() / 2}) {
		WriteFile(path, whole.substr(0, keep));
		Composition loaded;
		EXPECT_NE(P_OK, loaded.Load(path.c_str())) << keep;
		EXPECT_EQ(nullptr, loaded.FilePath()) << keep;
	}
	WriteFile(path, whole);
	Composition loaded;
	EXPECT_EQ(P_OK, loaded.Load(path.c_str()));
	EXPECT_EQ(original.CountTracks(), loaded.CountTracks());
}

TEST_F(CompositionFileTest, FileTooLargeToReadIsNeverSavedOver)
{
	Composition original;
	BuildRichComposition(&original);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	Composition composition;
	ASSERT_EQ(P_OK, composition.Load(path.c_str()));
	ASSERT_NE(nullptr, composition.FilePath());

	// Larger than any whole-file read (sparse, so it takes no room): the load is refused before
	// reading a byte, and the composition forgets the name of the file it had before too.
	std::string large = PathOf("Large.mvCOMP");
	// The copy begins with a good file and is then stretched, so its length is the reason for the
	// refusal and not its content.
	std::filesystem::copy_file(path, large);
	std::filesystem::resize_file(large, (uintmax_t)P_READ_ALL_LIMIT + 1);
	EXPECT_EQ(P_ERROR, composition.Load(large.c_str()));
	EXPECT_EQ(nullptr, composition.FilePath());
	// With the path forgotten, a plain Save has no target, and the unchanged length of the large
	// file shows that nothing was written over it.
	EXPECT_EQ(P_ERROR, composition.Save());
	EXPECT_EQ((uintmax_t)P_READ_ALL_LIMIT + 1, std::filesystem::file_size(large));
}

TEST_F(CompositionFileTest, ReferenceToAUnitItLiesInIsRefused)
{
	Composition original;
	BuildRichComposition(&original);
	StructureUnit* verse = original.RootUnit()->ChildAt(0);
	ASSERT_NE(nullptr, verse);
	// The reference is placed inside the unit it names, so following it would lead back to itself
	// without end. Saving does not object; the check is made on loading. The parent takes over the
	// new unit.
	StructureUnit* reference = new StructureUnit;
	reference->SetName("/.Verse1");
	verse->AppendChild(reference);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	Composition loaded;
	EXPECT_NE(P_OK, loaded.Load(path.c_str()));
}

TEST_F(CompositionFileTest, DamagedFilesLoadAndRenderWithinBounds)
{
	Composition original;
	BuildRichComposition(&original);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, original.Save(path.c_str()));
	std::string plain = ReadFile(path);
	RecordFile::Scramble(&plain[0], (int32)plain.size());

	// Damaged copies: every value read from them is bounded before it drives the layout or a
	// render, so each one loads or is refused, and renders, without undefined behaviour.
	std::string damagedPath = PathOf("Damaged.mvCOMP");
	uint32 seed = 2024;
	for (int32 round = 0; round < 2000; round++) {
		std::string bytes = plain;
		for (int32 flip = 0; flip < 3; flip++) {
			seed = seed * 1103515245u + 12345u;
			size_t at = 8 + (seed >> 8) % (bytes.size() - 8);
			// A second step of the generator keeps the new value independent of the position
			// chosen just before.
			seed = seed * 1103515245u + 12345u;
			// As the top byte of a 32-bit number these give very large or negative values: 0x40
			// makes it at least 1073741824, and 0x80 makes it negative. About half of the changes
			// use one of them, the rest a byte from the generator.
			const char extremes[] = {'\x7F', '\x80', '\xFF', '\x00', '\x40'};
			bytes[at] = (seed & 0x100) != 0 ? extremes[(seed >> 9) % 5] : (char)(seed >> 16);
		}
		WriteFile(damagedPath, bytes);
		Composition composition;
		// Only a composition that loaded is rendered, over a fixed range of 16 beats, so a damaged
		// song length does not decide how long the test runs.
		if (composition.Load(damagedPath.c_str()) == P_OK)
			(void)composition.RenderAll(0, 16 * kBeat);
	}
}

TEST_F(CompositionFileTest, FragmentOnlyFileLoadsEmpty)
{
	std::string path = PathOf("Bare.mvCOMP");
	WriteFile(path, OuterChunk(2, "Bare", true, FragChunk("Verse1")));
	Composition composition;
	// The track added here has to be gone after the load, since the file holds none.
	composition.AddTrack(nullptr);
	ASSERT_EQ(0, composition.Load(path.c_str()));
	EXPECT_EQ(0, composition.CountTracks());
	int32 tick = -1;
	float value = 0.0f;
	// Without an envelope in the file the first point keeps its starting value of 72.
	ASSERT_EQ(0, composition.GlobalPhraseEnvelope()->GetEnvelopePoint(0, 0, &tick, &value));
	EXPECT_FLOAT_EQ(72.0f, value);

	// Anything else after the tree ends the reading with success.
	std::string other =
		OuterChunk(2, "Other", true, FragChunk("Verse1") + std::string("\x0c\0\0\0junkxxxx", 12));
	WriteFile(path, other);
	ASSERT_EQ(0, composition.Load(path.c_str()));
	EXPECT_STREQ("Other", composition.Name());
}

TEST_F(CompositionFileTest, PluginStatesAreWrittenAndRestored)
{
	FakeCompositionHost host;
	Composition original;
	compositiontest::BuildSong(&original);
	VstInstance* synth = host.AddInstance("Synth.so", &original, -1, "synth state", 0.5f);
	host.AddInstance("Pad.so", &original, 2, "pad", 0.25f);
	// An instance without this composition as its owner must neither be written nor receive a
	// handle.
	host.AddInstance("Elsewhere.so", nullptr, 0, "not ours");

	// The request to leave the plug-in states out holds for one write: WriteChunks turns them on
	// again, so the second stream contains them without any further call.
	original.ClearIncludePluginStates();
	ChunkStream without;
	ASSERT_EQ(0, original.WriteChunks(&without));
	EXPECT_TRUE(original.IncludesPluginStates());
	ChunkStream with;
	ASSERT_EQ(0, original.WriteChunks(&with));
	EXPECT_GT(with.Position(), without.Position());
	std::string bytes((const char*)with.Buffer(), (size_t)with.Position());
	EXPECT_EQ(std::string::npos,
		std::string((const char*)without.Buffer(), (size_t)without.Position()).find("vsti"));
	EXPECT_NE(std::string::npos, bytes.find("synth state"));
	EXPECT_EQ(std::string::npos, bytes.find("not ours"));

	Composition loaded;
	ChunkStream reader(with.Buffer(), with.Position());
	ASSERT_EQ(0, loaded.ReadChunks(&reader));
	EXPECT_EQ((std::vector<std::string>{"Synth.so", "Pad.so"}), host.created);
	// The three instances from above remain and two are created for the loaded composition, which
	// puts the first new one at index 3.
	ASSERT_EQ(5, host.Count());
	const Composition* owner = nullptr;
	int32 userID = 0;
	VstInstance* restored = host.GetInstanceAt(3, &owner, &userID);
	EXPECT_EQ(&loaded, owner);
	EXPECT_EQ(-1, userID);
	EXPECT_EQ("synth state", host.Info(restored).state);
	EXPECT_FLOAT_EQ(0.5f, host.Info(restored).gain);
	// Handles are numbers of the write, not addresses: the composition's instances in order.
	EXPECT_EQ(1, original.InstanceFileHandle(synth));
	EXPECT_EQ(1, host.Info(restored).handle);
	EXPECT_EQ(2, host.Info(host.GetInstanceAt(4, nullptr, nullptr)).handle);
	// Index 2 is the instance that belongs to nobody here. It gets handle 0, as a null instance
	// does, so 0 means "no instance" and real handles start at 1.
	EXPECT_EQ(0, original.InstanceFileHandle(host.GetInstanceAt(2, nullptr, nullptr)));
	EXPECT_EQ(0, original.InstanceFileHandle(nullptr));
	EXPECT_EQ(1, loaded.InstanceFileHandle(restored));
	// The tracks are attached to their instances in one call for the whole read, not once for each
	// plug-in.
	EXPECT_EQ(1, host.attachCalls);

	// A plug-in that cannot be created is skipped.
	host.fFailing.push_back("Pad.so");
	Composition again;
	ChunkStream second(with.Buffer(), with.Position());
	ASSERT_EQ(0, again.ReadChunks(&second));
	// From 5 instances the host goes to 6: "Synth.so" is created, "Pad.so" is not, and the read
	// still reports success.
	EXPECT_EQ(6, host.Count());
}

TEST_F(CompositionFileTest, TracksSharingAnInstanceGetTheOneNewInstance)
{
	FakeCompositionHost host;
	Composition original;
	compositiontest::BuildSong(&original);
	// Placed first so that the shared instance is second in the host's list. Its handle must still
	// be 1, because just the composition's own instances are counted.
	host.AddInstance("Elsewhere.so", nullptr, 0);
	VstInstance* shared = host.AddInstance("Synth.so", &original, -1, "shared state");
	for (int32 i = 0; i < 2; i++) {
		Instrument* record = original.AddTrack(nullptr)->GetInstrumentRecord();
		record->fKind = kInstrumentKindVST;
		record->fVstInstance = shared;
	}
	ChunkStream stream;
	ASSERT_EQ(0, original.WriteChunks(&stream));
	std::string bytes((const char*)stream.Buffer(), (size_t)stream.Position());
	size_t first = bytes.find("vsti");
	ASSERT_NE(std::string::npos, first);
	// Two tracks use the instance, but its state is written once. On loading, one new instance
	// joins the two already there, which makes 3.
	EXPECT_EQ(std::string::npos, bytes.find("vsti", first + 4));

	Composition loaded;
	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(0, loaded.ReadChunks(&reader));
	ASSERT_EQ(2, loaded.CountTracks());
	ASSERT_EQ(3, host.Count());
	EXPECT_EQ(1, host.Info(host.GetInstanceAt(2, nullptr, nullptr)).handle);
	EXPECT_EQ(2, host.attachedTracks[2]);
	// The test put these pointers into the records by hand and takes them out again before the
	// composition is destroyed.
	for (int32 i = 0; i < original.CountTracks(); i++)
		original.TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
}

TEST_F(CompositionFileTest, PluginChunksNameBareFileNamesOnly)
{
	// A name with a slash, a backslash or two dots in a row is not used to create a plug-in, nor
	// is an empty one. The handle is passed on as it stands, even when it is negative as a signed
	// number, as 0x8e41f2a0 is.
	struct Case {
		const char* name;
		int32 handle;
		bool created;
	} cases[] = {
		{"Synth.so", 7, true},
		// Files written before handles were numbered per write carry address-like ones.
		{"Old.so", (int32)0x8e41f2a0u, true},
		{"../Escape.so", 1, false},
		{"plugins/Synth.so", 1, false},
		{"/usr/lib/Synth.so", 1, false},
		{"C:\\Plugins\\Synth.dll", 1, false},
		{"Synth..so", 1, false},
		{"", 1, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// A new host for each case lets the counts start at zero.
		FakeCompositionHost host;
		Composition composition;
		ChunkStream vsti;
		// The version 2 layout is version, handle, user ID, name and gain, followed by the state
		// in a "stat" chunk. The tree comes first in the file, then the envelope, then this chunk.
		vsti.WriteInt32(2);
		vsti.WriteInt32(c.handle);
		vsti.WriteInt32(-1);
		vsti.WriteString(c.name);
		vsti.WriteFloat(0.5f);
		vsti.BeginChunk("stat", "state", 5);
		ChunkStream nested;
		(void)Modificator(*composition.GlobalPhraseEnvelope()).WriteChunk(&nested);
		nested.AppendChunk("vsti", vsti);
		std::string file = OuterChunk(2, "Plug-ins", true,
			FragChunk("Verse1")
				+ std::string((const char*)nested.Buffer(), (size_t)nested.Position()));

		ChunkStream reader(file.data(), (int32)file.size());
		// A refused name skips the plug-in and does not fail the read, so the song itself still
		// loads.
		ASSERT_EQ(0, composition.ReadChunks(&reader));
		EXPECT_EQ(c.created ? 1u : 0u, host.created.size());
		if (c.created) {
			ASSERT_EQ(1, host.Count());
			EXPECT_EQ(c.handle, host.Info(host.GetInstanceAt(0, nullptr, nullptr)).handle);
			EXPECT_EQ("state", host.Info(host.GetInstanceAt(0, nullptr, nullptr)).state);
		}
	}
}

TEST_F(CompositionFileTest, FailedSaveLeavesTheOldFileWhole)
{
	Composition composition;
	BuildRichComposition(&composition);
	std::string path = PathOf("Song.mvCOMP");
	ASSERT_EQ(0, composition.Save(path.c_str()));
	composition.SetName("Changed");

	// The target cannot be replaced: nothing is left behind.
	std::string folder = PathOf("Folder.mvCOMP");
	// A folder that is not empty cannot be replaced by a file, so the save fails at its last step,
	// after the new content has been prepared. The scan below looks for a temporary file left over
	// from that.
	std::filesystem::create_directories(folder + "/inside");
	EXPECT_EQ(-1, composition.Save(folder.c_str()));
	EXPECT_TRUE(std::filesystem::is_directory(folder));
	for (const auto& entry :
		std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
		EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

	// The failed attempt does not stand in the way of the next save, which brings the changed name
	// into the old file.
	ASSERT_EQ(0, composition.Save(path.c_str()));
	Composition loaded;
	ASSERT_EQ(0, loaded.Load(path.c_str()));
	EXPECT_STREQ("Changed", loaded.Name());
	EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(CompositionFileTest, VersionOnePluginChunkRestoresTheTracksInstance)
{
	FakeCompositionHost host;
	Composition composition;
	ChunkStream vsti;
	// Version 1 has one number where version 2 has a handle and a user ID. It is the user ID of
	// the instance that the state belongs to.
	vsti.WriteInt32(1);
	vsti.WriteInt32(4);
	vsti.WriteString("Synth.so");
	vsti.WriteFloat(0.75f);
	vsti.BeginChunk("stat", "old state", 9);
	ChunkStream nested;
	nested.AppendChunk("vsti", vsti);
	Modificator envelope(*composition.GlobalPhraseEnvelope());
	ChunkStream ctrl;
	(void)envelope.WriteChunk(&ctrl);
	std::string tail((const char*)ctrl.Buffer(), (size_t)ctrl.Position());
	tail += std::string((const char*)nested.Buffer(), (size_t)nested.Position());
	std::string file = OuterChunk(2, "Old plug-ins", true, FragChunk("Verse1") + tail);

	// Both instances have the plug-in's name, so the ID alone decides which gets the state: 4 does
	// and 3 stays as it is. No instance is created, because the matching one exists already.
	VstInstance* other = host.AddInstance("Synth.so", &composition, 3, "three");
	VstInstance* track = host.AddInstance("Synth.so", &composition, 4, "four");
	ChunkStream reader(file.data(), (int32)file.size());
	ASSERT_EQ(0, composition.ReadChunks(&reader));
	EXPECT_TRUE(host.created.empty());
	EXPECT_EQ("three", host.Info(other).state);
	EXPECT_EQ("old state", host.Info(track).state);
	EXPECT_FLOAT_EQ(0.75f, host.Info(track).gain);
	EXPECT_TRUE(host.Info(track).restored);
}

TEST_F(CompositionFileTest, HistoryUndoAndRedoThroughCompositions)
{
	History history;
	history.Open(nullptr);
	Composition editor;
	compositiontest::BuildSong(&editor);
	editor.SetName("First");
	ASSERT_EQ(0, history.StoreComposition("Project created", &editor));
	editor.SetName("Second");
	editor.AddTrack(nullptr);
	ASSERT_EQ(0, history.StoreComposition("Track added", &editor));

	Composition undone;
	ASSERT_EQ(0, history.Undo(&undone));
	EXPECT_STREQ("First", undone.Name());
	EXPECT_EQ(0, undone.CountTracks());
	Composition redone;
	ASSERT_EQ(0, history.Redo(&redone));
	EXPECT_STREQ("Second", redone.Name());
	EXPECT_EQ(1, redone.CountTracks());
	Composition jumped;
	ASSERT_EQ(0, history.GoToVersion(1, &jumped));
	EXPECT_STREQ("First", jumped.Name());
	// Version 1 is the oldest, so there is nothing left to undo.
	EXPECT_EQ(-1, history.Undo(&jumped));

	// AddVersion stores bytes without looking at them, so broken content shows up when the version
	// is read. The new version gets ID 3 although version 1 was current, and 3 is still the
	// current version after the failed read.
	ASSERT_EQ(0, history.AddVersion("Broken", "not a composition", 17));
	Composition broken;
	EXPECT_EQ(-1, history.GoToVersion(3, &broken));
	EXPECT_EQ(3, history.CurrentVersionID());
}

// The edit path stores only a composition that differs from the current version, also when
// that version was read back (undo) or lies in its file already.
TEST_F(CompositionFileTest, AStoreOfAnUnchangedCompositionAddsNoVersion)
{
	History history;
	history.Open(nullptr);
	Composition editor;
	compositiontest::BuildSong(&editor);
	ASSERT_EQ(0, history.StoreComposition("Project created", &editor));
	// Starting from true shows that the false really comes from the call. The third argument asks
	// to skip the store when nothing has changed; a skipped store still returns 0.
	bool stored = true;
	ASSERT_EQ(0, history.StoreComposition("Nothing", &editor, true, &stored));
	EXPECT_FALSE(stored);
	EXPECT_EQ(1, history.CountVersions());
	EXPECT_TRUE(history.MatchesCurrentVersion(&editor));

	editor.SetName("Renamed");
	EXPECT_FALSE(history.MatchesCurrentVersion(&editor));
	ASSERT_EQ(0, history.StoreComposition("Renamed", &editor, true, &stored));
	EXPECT_TRUE(stored);
	EXPECT_EQ(2, history.CountVersions());

	// Read back, the version is as the composition that reads it: nothing to store again.
	Composition undone;
	ASSERT_EQ(0, history.Undo(&undone));
	ASSERT_EQ(0, history.StoreComposition("Nothing", &undone, true, &stored));
	EXPECT_FALSE(stored);
	EXPECT_EQ(2, history.CountVersions());

	// A version written at another time differs in its time stamp only, which is no change.
	ChunkStream stream;
	ASSERT_EQ(0, undone.WriteChunks(&stream));
	std::vector<uint8> earlier((const uint8*)stream.Buffer(),
		(const uint8*)stream.Buffer() + stream.Position());
	// The same position as in Serialised: 12 bytes of size, tag and version, then the two strings
	// with their zeros.
	const size_t stamp = 12 + strlen(undone.Name()) + 1 + strlen(undone.Composer()) + 1;
	ASSERT_GT(earlier.size(), stamp + 24);
	// One byte in the first and one in the last of the six time fields are changed; an XOR with a
	// nonzero value cannot leave a byte as it was. Adding the result as a version makes it the one
	// that the next store compares with.
	earlier[stamp] ^= 0x55;
	earlier[stamp + 20] ^= 0x11;
	ASSERT_EQ(0, history.AddVersion("Written earlier", earlier.data(), (int32)earlier.size()));
	ASSERT_EQ(0, history.StoreComposition("Nothing", &undone, true, &stored));
	EXPECT_FALSE(stored);
}

TEST_F(CompositionFileTest, RecoveryLoadsTheNewestVersion)
{
	std::string settings = PathOf("SettingsV2");
	std::filesystem::create_directories(settings);
	std::string path = PathOf("Song.mvCOMP");
	{
		Composition editor;
		compositiontest::BuildSong(&editor);
		editor.SetName("Saved");
		ASSERT_EQ(0, editor.Save(path.c_str()));
		// Leaving the block destroys the history without a Close, and that must not count as a
		// proper end: the session record has to survive for the next object to find.
		History history;
		history.SetBaseFolder(settings.c_str());
		history.Open(path.c_str());
		editor.SetName("Edited after saving");
		ASSERT_EQ(0, history.StoreComposition("Name changed", &editor));
		// The process ends without closing the history.
	}
	History history;
	history.SetBaseFolder(settings.c_str());
	const char* last = history.ReadLastSession();
	ASSERT_NE(nullptr, last);
	EXPECT_STREQ(path.c_str(), last);
	Composition recovered;
	// The song file itself holds the state of the last save. Opening the history under the same
	// path brings back the stored versions, and the newest of them contains the later edit.
	ASSERT_EQ(0, recovered.Load(last));
	EXPECT_STREQ("Saved", recovered.Name());
	history.Open(recovered.FilePath());
	ASSERT_EQ(0, history.GoToVersion(history.LastVersionID(), &recovered));
	EXPECT_STREQ("Edited after saving", recovered.Name());
	// Close marks the session as properly ended, so there is nothing left to recover.
	history.Close();
	EXPECT_EQ(nullptr, history.ReadLastSession());
}

TEST_F(CompositionFileTest, DiagnosticsListTheRenderedEvents)
{
	Composition composition;
	compositiontest::BuildSong(&composition);
	Track* track = composition.AddTrack(nullptr);
	// Channel 2 appears as 1 in the status bytes and in the text, since MIDI counts channels from
	// 0 on the wire.
	track->SetMidiChannel(2);
	PlacedPhrase* placement =
		placementtest::MakePlacement("notes", 4 * kBeat, {{0, kBeat}, {2 * kBeat, kBeat}});
	ASSERT_NE(0, track->AddPhrase(placement, 0));
	composition.AddTrack(nullptr)->SetMuted(true);

	uint8* stream = nullptr;
	int32 length = 0;
	ASSERT_EQ(0, composition.RenderToMidiByteStream(&stream, &length));
	ASSERT_NE(nullptr, stream);
	int32 events = track->CurrentEventBuffer()->CountEvents();
	ASSERT_GT(events, 0);
	// Records have 8 bytes, and two of them come before the events, which therefore start at byte
	// 16.
	ASSERT_EQ((2 + events) * 8, length);
	// A record is a 4-byte delta, the number of MIDI bytes and up to three of those. A program
	// change has 2 bytes and a note 3; 0xC1 is a program change on the second channel.
	const uint8 programChange[8] = {0, 0, 0, 0, 2, 0xC1, 0, 0};
	EXPECT_EQ(0, memcmp(programChange, stream, 8));
	// One record per event of the unmuted track, in tick order, deltas at 96 ticks per beat.
	const EventBuffer* buffer = track->CurrentEventBuffer();
	int32 previous = 0;
	for (int32 i = 0; i < events; i++) {
		const TrackEvent* event = buffer->EventAt(i);
		const uint8* record = stream + 16 + i * 8;
		uint32 delta = ((uint32)record[0] << 24) | ((uint32)record[1] << 16)
			| ((uint32)record[2] << 8) | record[3];
		// A distance of 256 ticks becomes 256 * 96 / 256 = 96, and fractions are dropped, so 100
		// ticks become 37. The delta itself is stored high byte first.
		EXPECT_EQ((uint32)(((event->fTick - previous) * 96) >> 8), delta);
		// Kinds 0 and 1 stand for note on and note off; any other kind is already the MIDI status.
		// The channel is then merged in, so a note on becomes 0x91.
		uint8 status = event->fKind == 0 ? 0x90 : event->fKind == 1 ? 0x80 : event->fKind;
		EXPECT_EQ(3, record[4]);
		EXPECT_EQ((uint8)(status | 1), record[5]);
		EXPECT_EQ((uint8)event->fKey, record[6]);
		EXPECT_EQ((uint8)event->fValue, record[7]);
		previous = event->fTick;
	}

	std::string path = PathOf("events.txt");
	ASSERT_EQ(0, composition.DumpEventsAsText(path.c_str()));
	std::string text = ReadFile(path);
	EXPECT_EQ(0u, text.find("Track 0: midi_channel=1  length="));
	EXPECT_NE(std::string::npos, text.find("0: PRGCHG  ch1  data[0]=0\n"));
	size_t lines = 0;
	for (char c : text)
		lines += c == '\n';
	EXPECT_EQ((size_t)(2 + events + 2), lines);
	EXPECT_EQ(-1, composition.DumpEventsAsText(PathOf("missing/events.txt").c_str()));
}

}  // namespace
