// Writes the seed inputs of the fuzz targets with the program's own writers:
//
//     make_fuzz_seeds <folder>
//
// makes <folder>/<target>/ for every target and fills it with files as the program writes them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/SoundFile.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "generators/VariationRegistry.h"
#include "graphics/PBlitter.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChunkStream.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UITheme.h"

namespace {

// Builds valid songs, messages, sounds, images and settings in memory, has the program's classes
// write them, and stores each result as a seed in its target's folder. The entry point empties the
// output folder, puts the chord and phrase databases behind their globals and only then builds
// songs, which parse chord symbols and copy presets. What has to be written to a path goes to a
// scratch folder first and is copied from there. Seeds for targets that choose a reader by the
// first byte begin with that byte, so the numbers here must match the switches there.
typedef std::vector<uint8> Bytes;

// Set once by main before the first Write; each seed path is built from it.
std::string sFolder;

// A file that can't be opened yields an empty vector, the same as an empty file, so callers can't
// tell the two apart.
Bytes ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the target's folder on demand, so a new target needs no other setup. Opening the stream
// truncates: a second write under the same leaf replaces the first seed.
void Write(const std::string& target, const std::string& leaf, const void* data, size_t size)
{
	std::filesystem::create_directories(sFolder + "/" + target);
	std::ofstream out(sFolder + "/" + target + "/" + leaf, std::ios::binary);
	out.write(static_cast<const char*>(data), std::streamsize(size));
}

void Write(const std::string& target, const std::string& leaf, const Bytes& bytes)
{
	Write(target, leaf, bytes.data(), bytes.size());
}

void CopyFile(const std::string& target, const std::string& from, const std::string& leaf)
{
	Write(target, leaf, ReadAll(from));
}

// Puts the selector byte in front of what the stream has written so far. Position() is the count
// of written bytes here: a stream of 20 bytes gives a seed of 21, and the target hands its reader
// the 20 behind the first.
Bytes StreamBytes(const ChunkStream& stream, uint8 selector)
{
	Bytes bytes{selector};
	bytes.reserve(1 + stream.Position());
	bytes.insert(bytes.end(), stream.Buffer(), stream.Buffer() + stream.Position());
	return bytes;
}

// A message image written as a machine of the other byte order writes it.
Bytes SwappedMessage()
{
	Bytes bytes;
	// Swaps before copying, so the bytes land reversed from the host's own order. On a
	// little-endian machine 42 would be stored as 2A 00 00 00 and comes out as 00 00 00 2A.
	auto word = [&](uint32 value) {
		value = __builtin_bswap32(value);
		uint8 raw[4];
		memcpy(raw, &value, 4);
		bytes.insert(bytes.end(), raw, raw + 4);
	};
	word(P_MESSAGE_MAGIC);
	word(0);
	word(FourCC('S', 'W', 'A', 'P'));
	word(4);
	word(P_INT32_TYPE);
	word(8);
	// The five letters are followed by three zero bytes that fill the array. The name is appended
	// as it stands, because text has no byte order to swap.
	const char name[8] = "count";
	bytes.insert(bytes.end(), name, name + 8);
	word(42);
	word(0);
	return bytes;
}

// Mixes value types, a name with two values, a nested message and raw data in one image. The eight
// bytes of "big" all differ, so a wrong byte order can't go unnoticed, and the raw data is five
// bytes long, which is no multiple of four.
PMessage RichMessage()
{
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddString("label", "inner");
	inner.AddInt64("big", 0x0102030405060708LL);
	PMessage message(FourCC('R', 'I', 'C', 'H'));
	message.AddInt32("count", 3);
	message.AddInt32("count", -7);
	message.AddFloat("gain", 0.5f);
	message.AddString("path", "C:\\Songs\\Song.mvCOMP");
	message.AddBool("flag", true);
	message.AddMessage("inner", &inner);
	const uint8 raw[] = {1, 2, 3, 4, 5};
	message.AddData("raw", P_RAW_TYPE, raw, sizeof(raw));
	return message;
}

// Eight events start 128 ticks apart and last 120, so each ends 8 ticks before the next; the last
// runs from 896 to 1016, inside the length of 1024. The caller owns the phrase.
Phrase* NotePhrase()
{
	Phrase* phrase = new Phrase();
	phrase->SetName("Seed");
	phrase->SetLength(1024);
	for (int32 i = 0; i < 8; i++) {
		PhraseEvent event;
		event.fStart = i * 128;
		event.fLength = 120;
		event.fFlags = i % 2 == 0 ? 0x11u : 0x12u;
		event.fIndex = int8(i % 4);
		event.fLevelCode = -1;
		phrase->AddEvent(event);
	}
	return phrase;
}

// A song of two verses with lines and fragments, a track of note phrases and generator presets
// with a variation and a controller lane.
Composition* MakeSong()
{
	Composition* song = new Composition();
	StructureUnit* root = song->RootUnit();
	root->fTempo = 110.0f;
	root->fBeatsPerBar = 4;
	for (int32 v = 0; v < 2; v++) {
		StructureUnit* verse = new StructureUnit();
		verse->SetName(v == 0 ? "Verse1" : "Verse2");
		root->AppendChild(verse);
		StructureUnit* line = new StructureUnit();
		line->SetName("Line1");
		verse->AppendChild(line);
		// Two fragments of 1024 ticks make a line of 2048, so the two verses together span 4096
		// ticks, the range the controller lane below covers.
		for (int32 f = 0; f < 2; f++) {
			StructureUnit* fragment = new StructureUnit();
			fragment->SetName(f == 0 ? "A" : "B");
			fragment->fLength = 4 * 256;
			fragment->fChord.ParseSymbol(f == 0 ? "C" : "Am7");
			line->AppendChild(fragment);
		}
	}
	StructureUnit* repeat = new StructureUnit();
	repeat->SetName("/Verse1");
	root->AppendChild(repeat);
	// Runs once the tree is complete, before a track is added; units appended later would need
	// both calls again.
	song->InvalidateStructure();
	song->UpdateStructure();

	Track* track = song->AddTrack(nullptr);
	Phrase* notes = NotePhrase();
	track->AddPhrase(new PlacedPhrase(notes), 0);
	// The placement lives on in the track after this delete, so it must not depend on the phrase
	// it was made from.
	delete notes;
	if (gPhraseDB != nullptr) {
		int32 placed = 0;
		// Counts the presets placed, not the records looked at, so skipped records leave no gap:
		// the presets start at 1024, 2048 and 3072, behind the note phrase that fills the first
		// 1024 ticks.
		for (int32 i = 0; i < gPhraseDB->CountRecords() && placed < 3; i++) {
			const Phrase* preset = gPhraseDB->PhraseAt(i);
			if (preset == nullptr || !preset->IsGenerator())
				continue;
			track->AddPhrase(new PlacedPhrase(preset), 1024 * (1 + placed));
			placed++;
		}
	}
	MIDIController* lane = track->AddControllerLane(7, 100, "Volume", 0xB0, 3);
	// Sixteen points, from tick 0 with value 0 to tick 3840 with value 60, rising by 4 each time.
	for (int32 tick = 0; tick < 4096; tick += 256)
		(void)lane->AddPoint(tick, float(tick / 64), 0, 0);
	return song;
}

// A song of one line as long as a song can be.
Composition* MakeLongestStructure()
{
	Composition* song = new Composition();
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse1");
	song->RootUnit()->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line1");
	// The line carries the length itself and has no fragments, unlike the lines of MakeSong.
	line->fLength = kMaxPlacementTicks;
	verse->AppendChild(line);
	song->InvalidateStructure();
	song->UpdateStructure();
	return song;
}

// A song of one track of generator presets, each placement as long as a song can be: the
// largest amount of work and memory a placement can ask of the generators.
Composition* MakeLongSong()
{
	Composition* song = MakeLongestStructure();
	Track* track = song->AddTrack(nullptr);
	// Without presets the song keeps its empty track and is still a usable seed.
	if (gPhraseDB == nullptr)
		return song;
	const char* const presets[] = {"Sixteenth Chord Sparkle", "Generic Rhythm Bass",
		"Eighth Note Chord Stabs", "Root Pulse"};
	// A name the database doesn't have is skipped, so renaming a shipped preset makes this seed
	// smaller without an error.
	for (const char* name : presets) {
		Phrase preset;
		if (gPhraseDB->CopyPhraseByName(name, &preset) != P_OK)
			continue;
		PlacedPhrase* placement = new PlacedPhrase(&preset);
		// The length is set before the placement joins the track, so AddPhrase sees the full
		// length. When it returns 0 the track hasn't taken the placement, and it has to be deleted
		// here.
		placement->SetLength(kMaxPlacementTicks);
		if (track->AddPhrase(placement, 0) == 0)
			delete placement;
	}
	return song;
}

// A song of one note phrase placed as long as a song can be, under a "Velocity Generator"
// whose curve has yet to be drawn: the longest curve a variation draws.
Composition* MakeLongVariationSong()
{
	Composition* song = MakeLongestStructure();
	Track* track = song->AddTrack(nullptr);
	Phrase* notes = NotePhrase();
	PlacedPhrase* placement = new PlacedPhrase(notes);
	delete notes;
	placement->SetLength(kMaxPlacementTicks);
	// The variation is only defined and attached. Nothing renders the song before it is written,
	// so drawing the curve is left to whoever reads the seed.
	Modificator velocity;
	DefineVelocityGenerator(&velocity);
	(void)placement->AddVariation(velocity, 0);
	if (track->AddPhrase(placement, 0) == 0)
		delete placement;
	return song;
}

// Takes the song over and deletes it, so a caller must not use the pointer afterwards.
void WriteSong(Composition* song, const std::string& leaf)
{
	ChunkStream stream;
	(void)song->WriteChunks(&stream);
	Write("composition", leaf, stream.Buffer(), size_t(stream.Position()));
	delete song;
}

// One song serves the composition, MIDI, history and chunk seeds, so the order matters: the
// composition and MIDI seeds are written before the tempo changes for the second version, and the
// song is deleted only after its tracks have been taken apart into chunks.
void ComposeSeeds(const std::string& scratch)
{
	WriteSong(MakeLongSong(), "long.chunks");
	WriteSong(MakeLongVariationSong(), "long-variation.chunks");

	Composition* song = MakeSong();
	ChunkStream stream;
	(void)song->WriteChunks(&stream);
	Write("composition", "song.chunks", stream.Buffer(), size_t(stream.Position()));
	std::string path = scratch + "/song.mvCOMP";
	if (song->Save(path.c_str()) == P_OK)
		CopyFile("composition", path, "song.mvCOMP");
	std::string midi = scratch + "/song.mid";
	if (song->ExportMidi(midi.c_str()) == P_OK)
		CopyFile("midi_file", midi, "song.mid");

	// A history of three versions: the index and the first version, as the target splits them.
	History history;
	// The history belongs to the composition at this path and keeps its files in the folder named
	// after it with ".history" added, where they are read back below.
	history.SetBaseFolder(scratch.c_str());
	history.Open(path.c_str());
	(void)history.StoreComposition("first", song);
	song->RootUnit()->fTempo = 130.0f;
	(void)history.StoreComposition("second", song);
	// The files are read only after the history is closed.
	history.Close();
	Bytes index = ReadAll(path + ".history/index");
	Bytes version = ReadAll(path + ".history/1");
	// The target takes this number modulo the input size minus 3. With an index of 100 bytes and a
	// version of 400 the seed has 504, and 100 % 501 is 100, so the split arrives unchanged. It is
	// stored in the host's byte order, as the target reads it.
	uint32 split = uint32(index.size());
	Bytes seed(4);
	memcpy(seed.data(), &split, 4);
	seed.insert(seed.end(), index.begin(), index.end());
	seed.insert(seed.end(), version.begin(), version.end());
	Write("history", "history", seed);

	// The chunks a composition is made of, behind the byte that chooses their reader.
	Track* track = song->TrackAt(0);
	// The index in the leaf keeps the seeds of one kind from overwriting each other. A placement
	// gives two seeds, its phrase and itself, and a third if the phrase has a generator.
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		ChunkStream phrase;
		(void)placement->GetPhrase()->WriteChunk(&phrase);
		Write("chunks", "pdef" + std::to_string(i), StreamBytes(phrase, 0));
		ChunkStream placed;
		(void)placement->WriteChunk(&placed);
		Write("chunks", "phrs" + std::to_string(i), StreamBytes(placed, 1));
		if (placement->GetPhrase()->GetGenerator() != nullptr) {
			ChunkStream generator;
			(void)placement->GetPhrase()->GetGenerator()->WriteChunk(&generator);
			Write("chunks", "ctrl" + std::to_string(i), StreamBytes(generator, 2));
		}
	}
	for (int32 i = 0; i < track->CountControllerLanes(); i++) {
		ChunkStream lane;
		(void)track->ControllerLaneAt(i)->WriteChunk(&lane);
		Write("chunks", "mctr" + std::to_string(i), StreamBytes(lane, 3));
	}
	// A sharp root, an altered fifth and a separate bass note, so that more than a plain triad
	// gets written.
	Chord chord;
	chord.ParseSymbol("F#m7b5/C");
	ChunkStream chordStream;
	(void)chord.WriteChunk(&chordStream);
	Write("chunks", "chrd", StreamBytes(chordStream, 4));
	delete song;
}

void SoundSeeds(const std::string& scratch)
{
	// 256 stereo frames, left and right interleaved. The left ramp climbs to 255 * 97 = 24735 and
	// the right one falls to -15555, both within 16 bits.
	int16 samples[2 * 256];
	for (int32 i = 0; i < 256; i++) {
		samples[2 * i] = int16(i * 97);
		samples[2 * i + 1] = int16(-i * 61);
	}
	const struct {
		int32 type;
		const char* leaf;
	} kinds[] = {{kSoundFileTypeWav, "seed.wav"}, {kSoundFileTypeAiff, "seed.aiff"}};
	for (const auto& kind : kinds) {
		std::string path = scratch + "/" + kind.leaf;
		{
			// The inner block ends the file object's life before the copy, so the copy sees the
			// finished file. If a step fails, continue leaves the block and skips the copy, and
			// this kind gets no seed.
			SoundFile file(path.c_str(), kind.type, kSoundFileCreate);
			SoundFormat format;
			format.format = kSampleFormatPCM;
			format.channels = 2;
			format.bitsPerSample = 16;
			format.sampleRate = 44100;
			if (file.InitCheck() != 0 || file.SetFormat(format) != 0
				|| file.WriteFrames(samples, 256) != 0)
				continue;
			(void)file.SetInfo(FourCC('I', 'N', 'A', 'M'), "Seed");
		}
		CopyFile("sound_file", path, kind.leaf);
	}
}

void OtherSeeds(const std::string& scratch)
{
	PMessage message = RichMessage();
	// The buffer is sized from the message itself; it must not change between the two calls.
	Bytes image(message.FlattenedSize());
	if (message.Flatten(image.data(), image.size()) == P_OK)
		Write("message", "native", image);
	Write("message", "swapped", SwappedMessage());

	// Behind the byte that chooses the database that reads them.
	const std::pair<uint8, const char*> records[] = {{0, "Chords.mvCHRD"},
		{1, "ChordProgressions.mvCHPR"}, {2, "Scales.mvSCAL"}, {3, "Phrases.mvPHRS"},
		{4, "GeneralMIDI.mvINST"}};
	// The selectors follow the order of the cases in the records target: 1 reads chord
	// progressions, 3 phrases.
	for (const auto& [selector, leaf] : records) {
		Bytes bytes{selector};
		Bytes file = ReadAll(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf);
		bytes.insert(bytes.end(), file.begin(), file.end());
		Write("records", leaf, bytes);
	}

	const char* symbols[] = {"C", "Am7", "F#m7b5/C", "Bb13#11", "G7alt", "IIm7", "V/V", "Ebmaj9",
		"Dsus2", "E7#9", "A69", "Cm(maj7)"};
	for (int32 i = 0; i < int32(sizeof(symbols) / sizeof(symbols[0])); i++)
		Write("chord_symbol", "symbol" + std::to_string(i), symbols[i], strlen(symbols[i]));

	uint32 pixels[4 * 3];
	// Each pixel is an opaque grey of its own: the factor adds 0x15 to all three colours, and the
	// last, 11 * 0x15 = 0xE7, still fits its byte.
	for (int32 i = 0; i < 12; i++)
		pixels[i] = 0xFF000000u | uint32(i * 0x151515);
	for (int32 bits : {24, 32}) {
		std::string path = scratch + "/image" + std::to_string(bits) + ".bmp";
		bool written = bits == 24 ? WriteBMP24(path.c_str(), 4, 3, pixels)
								  : WriteBMP32(path.c_str(), 4, 3, pixels);
		if (written)
			CopyFile("bmp", path, "image" + std::to_string(bits) + ".bmp");
	}

	{
		// Saved and destroyed within this block, before the file is copied.
		PPreferenceFile preferences("prefs", scratch.c_str(), false);
		preferences.SetString("lastsession", "C:\\Songs\\Song.mvCOMP", true);
		preferences.SetInt32("samplerate", 48000, true);
		preferences.SetFloat("gain", 0.8f, true);
		PMessage fonts(FourCC('s', 'f', 'n', 't'));
		fonts.AddString("path", "Soundfonts\\GM.sf2");
		preferences.SetMessage("soundfonts", &fonts, true);
		(void)preferences.Save();
	}
	CopyFile("settings", scratch + "/prefs", "prefs");
	// Mixes both line endings, a comment line, a jump in the numbers and escaped quotes. It shares
	// a folder with the preferences because the settings target feeds each input to both readers.
	const char language[] = "1 \"Eins\"\n2 \"Zwei\"\r\n# comment\n10 \"Zehn \\\"quoted\\\"\"\n";
	Write("settings", "language", language, strlen(language));

	UITheme theme;
	std::string themePath = scratch + "/theme.mvUI";
	if (theme.WriteFile(themePath.c_str()) == P_OK)
		CopyFile("theme", themePath, "default.mvUI");
	// With an error code given, a missing themes folder makes the loop run zero times instead of
	// throwing.
	std::error_code error;
	for (const auto& entry :
		std::filesystem::directory_iterator(std::string(MELVANTA_SOURCE_DIR) + "/data/Themes",
			error)) {
		if (entry.is_regular_file())
			CopyFile("theme", entry.path().string(), entry.path().filename().string());
	}

	Bytes drag;
	if (EncodeDragMessage(&message, &drag))
		Write("drag", "message", drag);
	// Has a comment line, an escaped space, an empty host and a named one, with the CRLF endings
	// of a URI list.
	const char uris[] =
		"# dropped\r\nfile:///home/user/Song%20One.mid\r\nfile://localhost/home/composer/a.wav\r\n";
	Write("drag", "uris", uris, strlen(uris));
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
		return 2;
	}
	// The folder is deleted with all it holds before new seeds are written, so that none of an
	// earlier run remain; it must not be a folder that keeps anything else.
	sFolder = argv[1];
	std::error_code ignored;
	std::filesystem::remove_all(sFolder, ignored);
	std::filesystem::create_directories(sFolder);
	std::string scratch = sFolder + "/.scratch";
	std::filesystem::create_directories(scratch);

	InstallGeneratorServices();
	std::string chordsPath = std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Chords.mvCHRD";
	// Read straight from the source tree, so the flag that stops automatic saving has to be set
	// before anything uses the database.
	ChordDB chords(chordsPath.c_str());
	chords.SetFlag(kDBNoAutoSave, true);
	gChordDB = &chords;
	// The presets are read from a copy, so that nothing writes into the source tree.
	std::string phrasesCopy = scratch + "/Phrases.mvPHRS";
	std::filesystem::copy_file(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS",
		phrasesCopy, ignored);
	{
		PhraseDB phrases(phrasesCopy.c_str());
		phrases.SetFlag(kDBNoAutoSave, true);
		// The global must not outlive the local database it points to, so the old value is put
		// back before the block ends.
		PhraseDB* previous = gPhraseDB;
		gPhraseDB = &phrases;
		ComposeSeeds(scratch);
		gPhraseDB = previous;
	}
	SoundSeeds(scratch);
	OtherSeeds(scratch);
	gChordDB = nullptr;
	// The scratch folder lies inside the output folder and has to go, or it would stay among the
	// target folders.
	std::filesystem::remove_all(scratch, ignored);
	printf("seeds written to %s\n", sFolder.c_str());
	return 0;
}
