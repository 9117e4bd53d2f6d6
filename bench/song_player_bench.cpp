// The song player and FluidSynth rendering a 16-channel, 100-bar General MIDI song to memory,
// beside the fluidsynth command line rendering the same song's MIDI export with the same
// SoundFont (fluidsynth -F), both measured in this run: once on one core, once with FluidSynth's
// own worker threads. Target: at most 1.0x on one core; faster than fluidsynth -F with threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

extern char** environ;

namespace {

constexpr int32 kRate = 44100;
constexpr int32 kBars = 100;
constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;
constexpr int32 kBlockFrames = 480;
constexpr int32 kChannels = 16;

typedef std::chrono::steady_clock Clock;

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
	fragment->fLength = kBars * kBar;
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
		for (int32 bar = 0; bar < kBars; bar++)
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


Result RenderWithPlayer(Composition* song, int32 cores)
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
	// The song, its stop block and two seconds of release, as fluidsynth -F plays on until
	// the voices end.
	uint64 tail = 0;
	while (player.IsPlaying() || tail < (uint64)kRate * 2) {
		if (!player.IsPlaying())
			tail += kBlockFrames;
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


int main()
{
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
	if (threads < 2)
		threads = 2;
	double songSeconds = (double)song->TickToTime(kBars * kBar) / kRate;
	printf("song: %d channels, %d bars, %.1f s at %d Hz, blocks of %d frames\n", kChannels, kBars,
		songSeconds, kRate, kBlockFrames);

	// Each side is measured twice, alternating, and its better time counts: the machine is
	// shared, and the load changes between runs.
	double oneCore = 0.0;
	for (int32 cores : {1, threads}) {
		double commandLine = -1.0;
		Result player{1e30, 1e30, 0.0};
		for (int32 round = 0; round < 2; round++) {
			double line = RenderWithCommandLine(midiPath, wavePath, cores);
			if (line > 0 && (commandLine < 0 || line < commandLine))
				commandLine = line;
			Result result = RenderWithPlayer(song.get(), cores);
			if (result.total < player.total)
				player = result;
		}
		if (cores == 1)
			oneCore = player.total;
		printf("%d core%s: song player + FluidSynth %.3f s (render %.3f s, %.0fx real time, peak "
			   "%.2f); fluidsynth -F %.3f s; ratio %.2fx (target %s)\n",
			cores, cores > 1 ? "s" : "", player.total, player.render, songSeconds / player.render,
			player.peak, commandLine, commandLine > 0 ? player.total / commandLine : 0.0,
			cores == 1 ? "<= 1.0x" : "< 1.0x");
		if (cores > 1 && commandLine > 0) {
			printf("song player on one core against fluidsynth -F on %d threads: %.2fx "
				   "(target < 1.0x)\n",
				cores, oneCore / commandLine);
		}
	}
	printf("the song player alone (windows rendered, events queued, nothing synthesized): %.3f s\n",
		PlayerAlone(song.get()));
	std::filesystem::remove_all(folder);
	return 0;
}
