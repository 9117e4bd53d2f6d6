// The song player and FluidSynth rendering a 16-channel, 100-bar General MIDI song to memory,
// beside the fluidsynth command line rendering the same song's MIDI export with the same
// SoundFont (fluidsynth -F), both measured in this run and compared like with like: one core
// against one core, then FluidSynth's worker threads on both sides. Both render the same number
// of frames: the player goes on past the song's end for as long as the command line's file
// lasts. Target: at most 1.0x on one core; faster than fluidsynth -F with threads. --quick: a
// song of two bars on one core and two threads, once each, judged on nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"

#include "BenchSupport.h"

extern char** environ;

namespace {

constexpr int32 kRate = 44100;
constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;
constexpr int32 kBlockFrames = 480;
constexpr int32 kChannels = 16;

typedef std::chrono::steady_clock Clock;

int32 Bars()
{
	return bench::Pick(100, 2);
}

double Seconds(Clock::time_point from)
{
	return std::chrono::duration<double>(Clock::now() - from).count();
}

// General MIDI programs for channels 1-16 (10 is percussion).
const int32 kPrograms[kChannels] = {0, 33, 48, 24, 4, 56, 73, 11, 40, 0, 19, 65, 89, 46, 61, 81};

// One bar of notes for the channel: chords, bass, arpeggios and a drum pattern by turns.
void AddBarNotes(Phrase* phrase, int32 channel)
{
	auto note = [&](int32 start, int32 length, int32 key, float level) {
		PhraseEvent event;
		event.fStart = start;
		event.fLength = length;
		event.fKey = (int16)key;
		event.fIndex = (int16)key;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = level;
		event.fLevelCode = 127;
		phrase->AddEvent(event);
	};
	if (channel == 9) {
		for (int32 step = 0; step < 8; step++) {
			note(step * 128, 64, 42, 0.6f);
			if (step % 4 == 0)
				note(step * 128, 64, 36, 0.9f);
			if (step % 4 == 2)
				note(step * 128, 64, 38, 0.8f);
		}
		return;
	}
	int32 base = 48 + (channel * 5) % 24;
	switch (channel % 4) {
		case 0:
			for (int32 beat = 0; beat < 4; beat++)
				for (int32 interval : {0, 4, 7})
					note(beat * kBeat, kBeat - 16, base + interval, 0.7f);
			break;
		case 1:
			for (int32 beat = 0; beat < 4; beat++)
				note(beat * kBeat, kBeat / 2, base - 12 + (beat % 2) * 7, 0.8f);
			break;
		case 2:
			for (int32 step = 0; step < 8; step++)
				note(step * 128, 120, base + (step * 3) % 12, 0.7f);
			break;
		default:
			note(0, 2 * kBar / 2, base, 0.6f);
			note(0, 2 * kBar / 2, base + 7, 0.6f);
			break;
	}
}

std::unique_ptr<Composition> MakeSong()
{
	SetAudioSampleRate(kRate);
	std::unique_ptr<Composition> song(new Composition);
	StructureUnit* root = song->RootUnit();
	root->fTempo = 120.0f;
	root->fBeatsPerBar = 4;
	StructureUnit* verse = new StructureUnit;
	verse->SetName("Verse1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit;
	line->SetName("Line1");
	verse->AppendChild(line);
	StructureUnit* fragment = new StructureUnit;
	fragment->SetName("A");
	fragment->fLength = Bars() * kBar;
	line->AppendChild(fragment);
	song->InvalidateStructure();
	song->UpdateStructure();
	song->BuildTempoMap();

	for (int32 channel = 0; channel < kChannels; channel++) {
		Instrument instrument;
		instrument.fKind = kInstrumentKindSoundFont;
		instrument.fProgram = kPrograms[channel];
		Track* track = song->AddTrack(&instrument);
		track->SetMidiChannel((uint8)(channel + 1));
		Phrase phrase;
		phrase.SetName("Bar");
		phrase.SetLength(kBar);
		AddBarNotes(&phrase, channel);
		for (int32 bar = 0; bar < Bars(); bar++)
			track->AddPhrase(new PlacedPhrase(&phrase), bar * kBar);
	}
	return song;
}

struct Result {
	double total;   // font loading included
	double render;  // the song alone
	double peak;
};

// The song player alone, its events queued but not synthesized: its share of the time.
double PlayerAlone(Composition* song)
{
	SoundFontManager synth(0.2f, false, false, nullptr, kRate, 1);
	MidiDevices midi(false);
	SetInstrumentOutputs(&synth, &midi);
	Clock::time_point start = Clock::now();
	RTSongRenderer player(song, false, false, false);
	player.Start(0, 0, -1, false);
	std::vector<float> mix((size_t)kBlockFrames * 2);
	uint64 block = 0;
	while (player.IsPlaying()) {
		player.RenderBlock(block, kBlockFrames, mix.data(), nullptr, nullptr);
		synth.ClearEventQueue();
		player.PostBlock(block, kBlockFrames, mix.data());
		block += kBlockFrames;
	}
	double seconds = Seconds(start);
	SetInstrumentOutputs(nullptr, nullptr);
	return seconds;
}


// Renders frames frames: the song, then its release for as long as that lasts.
Result RenderWithPlayer(Composition* song, int32 cores, uint64 frames)
{
	Clock::time_point start = Clock::now();
	SoundFontManager synth(0.2f, false, false, nullptr, kRate, cores);
	int32 font = synth.LoadFont(kDefaultGMSoundFont);
	if (font < 0) {
		fprintf(stderr, "cannot load %s\n", kDefaultGMSoundFont);
		exit(1);
	}
	for (int32 channel = 0; channel < kChannels; channel++)
		synth.SelectProgram(font, kPrograms[channel], channel == 9 ? 128 : 0, channel);
	MidiDevices midi(false);
	SetInstrumentOutputs(&synth, &midi);

	Clock::time_point renderStart = Clock::now();
	RTSongRenderer player(song, false, false, false);
	player.Start(0, 0, -1, false);
	std::vector<float> mix((size_t)kBlockFrames * 2);
	uint64 block = 0;
	float peak = 0.0f;
	while (block < frames) {
		player.RenderBlock(block, kBlockFrames, mix.data(), nullptr, nullptr);
		synth.Render(mix.data(), kBlockFrames);
		player.PostBlock(block, kBlockFrames, mix.data());
		for (float sample : mix)
			peak = sample > peak ? sample : peak;
		block += kBlockFrames;
	}
	double render = Seconds(renderStart);
	SetInstrumentOutputs(nullptr, nullptr);
	return Result{Seconds(start), render, peak};
}

// Frames of sound in a WAV file, 0 when it cannot be read.
uint64 WaveFrames(const std::string& path)
{
	FILE* file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return 0;
	unsigned char header[12];
	uint64 frames = 0;
	uint32 frameBytes = 0;
	if (fread(header, 1, 12, file) == 12 && memcmp(header, "RIFF", 4) == 0
		&& memcmp(header + 8, "WAVE", 4) == 0) {
		unsigned char chunk[8];
		while (fread(chunk, 1, 8, file) == 8) {
			const uint32 size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | (uint32)chunk[7] << 24;
			if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
				unsigned char format[16];
				if (fread(format, 1, 16, file) != 16)
					break;
				frameBytes = (uint32)(format[12] | format[13] << 8);
				if (fseek(file, (long)size - 16 + (size & 1), SEEK_CUR) != 0)
					break;
			} else if (memcmp(chunk, "data", 4) == 0) {
				frames = frameBytes > 0 ? size / frameBytes : 0;
				break;
			} else if (fseek(file, (long)size + (size & 1), SEEK_CUR) != 0) {
				break;
			}
		}
	}
	fclose(file);
	return frames;
}

double RenderWithCommandLine(const std::string& midiPath, const std::string& wavePath, int32 cores)
{
	std::string rate = std::to_string(kRate);
	std::string coreSetting = "synth.cpu-cores=" + std::to_string(cores);
	std::vector<std::string> arguments = {"fluidsynth", "-q", "-n", "-i", "-R", "0", "-C", "0",
		"-g", "0.2", "-r", rate, "-o", coreSetting, "-F", wavePath, kDefaultGMSoundFont, midiPath};
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);
	Clock::time_point start = Clock::now();
	pid_t child = 0;
	if (posix_spawnp(&child, "fluidsynth", nullptr, nullptr, argv.data(), environ) != 0) {
		fprintf(stderr, "fluidsynth could not be started\n");
		return -1.0;
	}
	int status = 0;
	waitpid(child, &status, 0);
	double seconds = Seconds(start);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

}  // namespace


int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	if (access(kDefaultGMSoundFont, R_OK) != 0) {
		printf("song_player_bench: %s is missing (fluid-soundfont-gm)\n", kDefaultGMSoundFont);
		return 0;
	}
	std::unique_ptr<Composition> song = MakeSong();
	char folderPattern[] = "/tmp/melvanta-bench-XXXXXX";
	if (mkdtemp(folderPattern) == nullptr)
		return 1;
	std::string folder = folderPattern;
	std::string midiPath = folder + "/song.mid";
	std::string wavePath = folder + "/song.wav";
	if (song->ExportMidi(midiPath.c_str()) != P_OK) {
		fprintf(stderr, "the MIDI export failed\n");
		return 1;
	}
	int32 threads = (int32)std::thread::hardware_concurrency();
	if (threads > 8)
		threads = 8;
	if (threads < 2 || bench::QuickPass())
		threads = 2;
	const uint64 songFrames = (uint64)song->TickToTime(Bars() * kBar);
	const double songSeconds = (double)songFrames / kRate;
	printf("song: %d channels, %d bars, %.1f s at %d Hz, blocks of %d frames\n", kChannels,
		(int)Bars(), songSeconds, kRate, kBlockFrames);

	// Each side is measured twice, alternating, and its better time counts: the machine is
	// shared, and the load changes between runs. The command line goes first, so that its file
	// gives the player the length to render.
	const int32 rounds = bench::Pick(2, 1);
	bool allMet = true;
	for (int32 cores : {1, threads}) {
		double commandLine = -1.0;
		uint64 lineFrames = 0;
		Result player{1e30, 1e30, 0.0};
		uint64 frames = songFrames + 2 * kRate;
		for (int32 round = 0; round < rounds; round++) {
			double line = RenderWithCommandLine(midiPath, wavePath, cores);
			if (line > 0) {
				lineFrames = WaveFrames(wavePath);
				if (lineFrames > 0)
					frames = lineFrames;
				if (commandLine < 0 || line < commandLine)
					commandLine = line;
			}
			Result result = RenderWithPlayer(song.get(), cores, frames);
			if (result.total < player.total)
				player = result;
		}
		const double ratio = commandLine > 0 ? player.total / commandLine : 0.0;
		const bool met = commandLine > 0 && (cores == 1 ? ratio <= 1.0 : ratio < 1.0);
		allMet = allMet && met;
		printf("%d core%s on both sides, %.1f s of sound each (song + %.1f s of tail): song player "
			   "+ FluidSynth %.3f s (render %.3f s, %.0fx real time, peak %.2f); fluidsynth -F "
			   "%.3f s; ratio %.2fx   target %s: %s\n",
			cores, cores > 1 ? "s" : "", (double)frames / kRate,
			(double)(frames > songFrames ? frames - songFrames : 0) / kRate, player.total,
			player.render, (double)frames / kRate / player.render, player.peak, commandLine, ratio,
			cores == 1 ? "<= 1.0x" : "< 1.0x",
			commandLine > 0 ? bench::Verdict(met) : "not measured (fluidsynth -F failed)");
	}
	printf("the song player and FluidSynth at most as slow as fluidsynth -F on one core and "
		   "faster with threads: %s\n",
		bench::Verdict(allMet));
	printf("the song player alone (windows rendered, events queued, nothing synthesized; its share "
		   "of the time above): %.3f s\n",
		PlayerAlone(song.get()));
	std::filesystem::remove_all(folder);
	return 0;
}
