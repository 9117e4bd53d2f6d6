// Exporting a composition: one file track per composition track after the conductor track,
// muted tracks left empty, the percussion channel without a program change, and the export of
// one track.
#include "composition/Composition.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/MidiExport.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/TempFolder.h"
#include "music/Instrument.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "PlacementTestSupport.h"

namespace {

typedef std::vector<uint8> Bytes;


Bytes ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bodies of the file's track chunks.
std::vector<Bytes> TrackBodies(const Bytes& file)
{
	std::vector<Bytes> bodies;
	size_t at = 14;
	while (at + 8 <= file.size() && memcmp(&file[at], "MTrk", 4) == 0) {
		size_t length = ((size_t)file[at + 4] << 24) | ((size_t)file[at + 5] << 16)
			| ((size_t)file[at + 6] << 8) | file[at + 7];
		if (at + 8 + length > file.size())
			break;
		bodies.emplace_back(file.begin() + (long)at + 8, file.begin() + (long)(at + 8 + length));
		at += 8 + length;
	}
	return bodies;
}

Bytes NameEvent(const char* name)
{
	Bytes bytes = {0x00, 0xFF, 0x03, (uint8)strlen(name)};
	bytes.reserve(bytes.size() + strlen(name));
	bytes.insert(bytes.end(), name, name + strlen(name));
	return bytes;
}

class CompositionExportTest : public testing::Test {
protected:
	// Every test writes in a folder of its own, removed with what is in it when the test ends.
	std::string TempPath(const char* leaf) const { return fFolder / leaf; }

	TempFolder fFolder;

	void SetUp() override
	{
		composition.SetName("Song");
		StructureUnit* root = composition.RootUnit();
		root->fTempo = 90.7f;
		root->fBeatsPerBar = 3;
		placementtest::AddVerse(root, "Verse1", {{768, 768}});
		composition.UpdateStructure();

		Instrument piano;
		strcpy(piano.fName, "Piano");
		piano.fProgram = 5;
		for (int32 i = 0; i < 3; i++) {
			Track* track = composition.AddTrack(&piano);
			track->SetName(i == 2 ? "Drums" : "Keys");
			track->SetMidiChannel(i == 2 ? 10 : (uint8)(i + 1));
			PlacedPhrase* placement = placementtest::MakePlacement("Note", 768, {{0, 100}});
			ASSERT_NE(0, track->AddPhrase(placement, 256));
		}
	}

	Composition composition;
};

}  // namespace

TEST_F(CompositionExportTest, WritesEveryTrackAfterTheConductor)
{
	composition.TrackAt(1)->SetMuted(true);
	std::string path = TempPath("song.mid");
	ASSERT_EQ(P_OK, composition.ExportMidi(path.c_str()));

	Bytes file = ReadBytes(path);
	ASSERT_GE(file.size(), 14u);
	EXPECT_EQ((Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 96}),
		Bytes(file.begin(), file.begin() + 14));
	std::vector<Bytes> bodies = TrackBodies(file);
	ASSERT_EQ(4u, bodies.size());

	Bytes conductor = NameEvent("Song");
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x02, 31});
	const char* text = "Composition created in Melvanta";
	conductor.insert(conductor.end(), text, text + strlen(text));
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x58, 4, 3, 2, 24, 8});
	conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 3, 0x0A, 0x2C, 0x2A});
	conductor.insert(conductor.end(), {0x01, 0xFF, 0x2F, 0x00});
	EXPECT_EQ(conductor, bodies[0]);

	// The note at tick 256 lands at 96 and ends 100 ticks later, at 133.
	Bytes keys = NameEvent(composition.TrackAt(0)->DisplayName());
	keys.insert(keys.end(), {0x00, 0xC0, 5});
	ASSERT_GE(bodies[1].size(), keys.size() + 12);
	EXPECT_EQ(keys, Bytes(bodies[1].begin(), bodies[1].begin() + (long)keys.size()));
	Bytes notes(bodies[1].begin() + (long)keys.size(), bodies[1].end());
	ASSERT_EQ(12u, notes.size());
	EXPECT_EQ(96, notes[0]);
	EXPECT_EQ(0x90, notes[1]);
	EXPECT_EQ(37, notes[4]);
	EXPECT_EQ(0x80, notes[5]);
	EXPECT_EQ(notes[2], notes[6]);
	EXPECT_EQ((Bytes{0x00, 0xFF, 0x2F, 0x00}), Bytes(notes.end() - 4, notes.end()));

	EXPECT_EQ((Bytes{0x00, 0xFF, 0x2F, 0x00}), bodies[2]);

	Bytes drums = NameEvent(composition.TrackAt(2)->DisplayName());
	ASSERT_GT(bodies[3].size(), drums.size() + 1);
	EXPECT_EQ(drums, Bytes(bodies[3].begin(), bodies[3].begin() + (long)drums.size()));
	EXPECT_EQ(96, bodies[3][drums.size()]);
	EXPECT_EQ(0x99, bodies[3][drums.size() + 1]);
}

// Playback adds the metronome's track to the composition; the file leaves it out, also when
// tracks were added after it: one file track per track of the song after the conductor.
TEST_F(CompositionExportTest, TheMetronomesTrackIsNoTrackOfTheFile)
{
	Track* metronome = new Track(kMetronomeTrackID, nullptr, &composition, false);
	ASSERT_EQ(composition.AppendTrack(metronome), P_OK);
	metronome->SetID(kMetronomeTrackID);
	metronome->SetHidden(true);
	Track* after = composition.AddTrack(nullptr);
	after->SetName("After");
	ASSERT_EQ(composition.CountTracks(), 5);
	std::string path = TempPath("played.mid");
	ASSERT_EQ(P_OK, composition.ExportMidi(path.c_str()));
	Bytes file = ReadBytes(path);
	ASSERT_GE(file.size(), 14u);
	EXPECT_EQ(file[11], 5);
	std::vector<Bytes> bodies = TrackBodies(file);
	ASSERT_EQ(5u, bodies.size());
	const Bytes name = NameEvent("After");
	ASSERT_GE(bodies[4].size(), name.size());
	EXPECT_EQ(name, Bytes(bodies[4].begin(), bodies[4].begin() + (long)name.size()));
}

TEST_F(CompositionExportTest, OneTrackIsWrittenAlsoWhenMuted)
{
	composition.TrackAt(1)->SetMuted(true);
	std::string path = TempPath("track.mid");
	ASSERT_EQ(P_OK, composition.ExportMidiTrack(path.c_str(), 1));
	std::vector<Bytes> bodies = TrackBodies(ReadBytes(path));
	ASSERT_EQ(2u, bodies.size());
	Bytes head = NameEvent(composition.TrackAt(1)->DisplayName());
	head.insert(head.end(), {0x00, 0xC1, 5, 96, 0x91});
	ASSERT_GT(bodies[1].size(), head.size());
	EXPECT_EQ(head, Bytes(bodies[1].begin(), bodies[1].begin() + (long)head.size()));

	EXPECT_EQ(P_ERROR, composition.ExportMidiTrack(path.c_str(), 7));
	EXPECT_EQ(P_ERROR, composition.ExportMidi((TempPath("missing") + "/x.mid").c_str()));
}

TEST_F(CompositionExportTest, LoudNotesAndScaledLanesExportAsDataBytes)
{
	Track* track = composition.TrackAt(0);
	// Without the track's "Expression" the note keeps the level of its phrase.
	std::unique_ptr<Modificator> expression(track->EnvelopeAt(0));
	track->RemoveEnvelope(expression.get());
	track->PhraseAt(0)->GetPhrase()->Events()[0].fLevel = 2.0f;
	track->InvalidateAll();
	MIDIController* volume = track->AddControllerLane(7, 100, "Volume", 0, 0);
	volume->fDefinition.fFlags |= kParamConstant;
	volume->ScaleValues(4.0f, -1, -1, -1, -1);
	ASSERT_GT(volume->ValueAt(0), 127.0f);

	std::string path = TempPath("loud.mid");
	ASSERT_EQ(P_OK, composition.ExportMidiTrack(path.c_str(), 0));
	std::vector<Bytes> bodies = TrackBodies(ReadBytes(path));
	ASSERT_EQ(2u, bodies.size());
	Bytes head = NameEvent(track->DisplayName());
	head.insert(head.end(), {0x00, 0xC0, 5});
	// The constant lane at the start, then the note at the second beat at full velocity.
	head.insert(head.end(), {0x00, 0xB0, 7, 127, 96, 0x90, 60, 127});
	ASSERT_GT(bodies[1].size(), head.size());
	EXPECT_EQ(head, Bytes(bodies[1].begin(), bodies[1].begin() + (long)head.size()));
}

namespace {

struct MetaEvent {
	uint32 time;
	uint8 type;
	Bytes data;

	bool operator==(const MetaEvent& other) const
	{
		return time == other.time && type == other.type && data == other.data;
	}
};

// The meta events of a track body with their absolute times.
std::vector<MetaEvent> MetaEventsOf(const Bytes& body)
{
	std::vector<MetaEvent> events;
	uint32 time = 0;
	size_t at = 0;
	auto varLen = [&]() {
		uint32 value = 0;
		while (at < body.size()) {
			uint8 byte = body[at++];
			value = (value << 7) | (byte & 0x7F);
			if ((byte & 0x80) == 0)
				break;
		}
		return value;
	};
	while (at < body.size()) {
		time += varLen();
		if (at + 2 > body.size() || body[at] != 0xFF)
			break;
		uint8 type = body[at + 1];
		at += 2;
		uint32 length = varLen();
		if (at + length > body.size())
			break;
		events.push_back(
			{time, type, Bytes(body.begin() + (long)at, body.begin() + (long)(at + length))});
		at += length;
	}
	return events;
}

}  // namespace

TEST_F(CompositionExportTest, EveryTempoAndMeterChangeIsWrittenAtItsTick)
{
	StructureUnit* verse2 = placementtest::AddVerse(composition.RootUnit(), "Verse2", {{1024}});
	verse2->fTempo = 140.0f;
	verse2->fBeatsPerBar = 4;
	composition.InvalidateStructure();
	composition.UpdateStructure();
	ASSERT_EQ(1536, verse2->fStart);
	std::string path = TempPath("tempi.mid");
	ASSERT_EQ(P_OK, composition.ExportMidi(path.c_str()));
	std::vector<Bytes> bodies = TrackBodies(ReadBytes(path));
	ASSERT_FALSE(bodies.empty());

	std::vector<MetaEvent> timing;
	for (const MetaEvent& event : MetaEventsOf(bodies[0])) {
		if (event.type == 0x51 || event.type == 0x58)
			timing.push_back(event);
	}
	// 60000000 / 90 and / 140 microseconds per quarter; 1536 ticks are 576 in the file.
	std::vector<MetaEvent> expected = {
		{0, 0x58, {3, 2, 24, 8}},
		{0, 0x51, {0x0A, 0x2C, 0x2A}},
		{576, 0x58, {4, 2, 24, 8}},
		{576, 0x51, {0x06, 0x8A, 0x1B}},
	};
	EXPECT_EQ(expected, timing);
}

// A track given a SoundFont's drum kit ("Standard", program 0 of the percussion bank) plays it
// on its own synthesizer channel; the file has it on the percussion channel, without a program
// change, so that a General MIDI player plays drums. As a General MIDI player reads the file
// (Python's mido): each file track's programs and the channels of its notes.
TEST_F(CompositionExportTest, ASoundFontKitIsWrittenOnThePercussionChannelWithoutAProgram)
{
	Track* kit = composition.TrackAt(1);
	Instrument* record = kit->GetInstrumentRecord();
	strcpy(record->fName, "Standard");
	record->fKind = kInstrumentKindSoundFont;
	record->fProgram = 0;
	record->fBankMSB = kInstrumentPercussionBank;
	kit->SetMidiChannel(4);
	// A melodic preset of the same SoundFont keeps the track's channel and its program.
	Track* strings = composition.TrackAt(0);
	Instrument* melodic = strings->GetInstrumentRecord();
	melodic->fKind = kInstrumentKindSoundFont;
	melodic->fProgram = 48;
	melodic->fBankMSB = 0;
	strings->SetMidiChannel(2);
	const std::string path = TempPath("kit.mid");
	ASSERT_EQ(P_OK, composition.ExportMidi(path.c_str()));

	const std::string script =
		"import mido, sys\n"
		"for track in mido.MidiFile(sys.argv[1]).tracks[1:]:\n"
		"    programs = [m.program for m in track if m.type == 'program_change']\n"
		"    channels = sorted({m.channel for m in track if m.type == 'note_on'})\n"
		"    print(programs, channels)\n";
	const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "'";
	FILE* pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string read;
	char chunk[256];
	while (fgets(chunk, sizeof(chunk), pipe) != nullptr)
		read += chunk;
	ASSERT_EQ(pclose(pipe), 0) << read;
	EXPECT_EQ(read, "[48] [1]\n[] [9]\n[] [9]\n");
}
