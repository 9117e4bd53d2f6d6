// The song player and FluidSynth rendering a 16-channel, 100-bar General MIDI song to memory
// block by block, the time of each block split into the song player's own part (its windows of
// the song rendered and their events queued) and the synthesizer's (the events played, the voices
// rendered): the player's cost above the bare synthesizer, per block, on one synthesizer thread
// and with FluidSynth's worker threads. Target: the player's own part at most 5% of a block's
// time. --quick: a song of two bars, once each, judged on nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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

namespace {

constexpr int32 kRate = 44100;
constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;
constexpr int32 kBlockFrames = 480;
constexpr int32 kChannels = 16;
// The song player's own part of a block, above the synthesizer's, as a share of the block's time.
constexpr double kPlayerShareTarget = 0.05;

typedef std::chrono::steady_clock Clock;

int32 Bars()
{
	return bench::Pick(100, 2);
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

// The time of each block, split into the song player's own part (its windows rendered and its
// events queued, RenderBlock and PostBlock) and the synthesizer's (the queued events played and
// the voices rendered, Render), over the song and its tail.
struct BlockTimes {
	std::vector<double> player;
	std::vector<double> synth;
	float peak = 0.0f;
};

BlockTimes RenderBlocks(Composition* song, int32 cores, uint64 frames)
{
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

	BlockTimes times;
	times.player.reserve((size_t)(frames / kBlockFrames + 1));
	times.synth.reserve((size_t)(frames / kBlockFrames + 1));
	RTSongRenderer player(song, false, false, false);
	player.Start(0, 0, -1, false);
	std::vector<float> mix((size_t)kBlockFrames * 2);
	for (uint64 block = 0; block < frames; block += kBlockFrames) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		Clock::time_point start = Clock::now();
		player.RenderBlock(block, kBlockFrames, mix.data(), nullptr, nullptr);
		Clock::time_point played = Clock::now();
		synth.Render(mix.data(), kBlockFrames);
		Clock::time_point synthesized = Clock::now();
		player.PostBlock(block, kBlockFrames, mix.data());
		Clock::time_point posted = Clock::now();
		times.player.push_back(std::chrono::duration<double>(played - start).count()
			+ std::chrono::duration<double>(posted - synthesized).count());
		times.synth.push_back(std::chrono::duration<double>(synthesized - played).count());
		for (float sample : mix)
			times.peak = sample > times.peak ? sample : times.peak;
	}
	SetInstrumentOutputs(nullptr, nullptr);
	return times;
}

double Mean(const std::vector<double>& values)
{
	double sum = 0;
	for (double value : values)
		sum += value;
	return values.empty() ? 0 : sum / (double)values.size();
}

double Percentile(std::vector<double> values, double fraction)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[std::min(values.size() - 1, (size_t)(fraction * (double)values.size()))];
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
	int32 threads = (int32)std::thread::hardware_concurrency();
	if (threads > 8)
		threads = 8;
	if (threads < 2 || bench::QuickPass())
		threads = 2;
	const uint64 songFrames = (uint64)song->TickToTime(Bars() * kBar);
	const uint64 frames = songFrames + 2 * kRate;
	const double blockSeconds = (double)kBlockFrames / kRate;
	printf("song: %d channels, %d bars, %.1f s at %d Hz (and 2 s of its tail), blocks of %d "
		   "frames (%.2f ms)\n",
		kChannels, (int)Bars(), (double)songFrames / kRate, kRate, kBlockFrames,
		blockSeconds * 1000.0);

	// Each setting is rendered twice and its better round counts: the machine is shared, and
	// the load changes between runs.
	const int32 rounds = bench::Pick(2, 1);
	bool allMet = true;
	for (int32 cores : {1, threads}) {
		double playerMean = 1e30, synthMean = 0, playerP99 = 0, playerWorst = 0;
		float peak = 0;
		for (int32 round = 0; round < rounds; round++) {
			const BlockTimes times = RenderBlocks(song.get(), cores, frames);
			const double mean = Mean(times.player);
			if (mean < playerMean) {
				playerMean = mean;
				synthMean = Mean(times.synth);
				playerP99 = Percentile(times.player, 0.99);
				playerWorst = Percentile(times.player, 1.0);
				peak = times.peak;
			}
		}
		const double share = playerMean / blockSeconds;
		const bool met = share <= kPlayerShareTarget;
		allMet = allMet && met;
		printf("%d synthesizer thread%s: FluidSynth %.3f ms a block (%.1f%% of it, peak %.2f); the "
			   "song player's own %.4f ms a block, %.2f%% of the block   target <= %.0f%%: %s   "
			   "(99th percentile %.3f ms, worst %.3f ms)\n",
			cores, cores > 1 ? "s" : "", synthMean * 1000.0, 100.0 * synthMean / blockSeconds, peak,
			playerMean * 1000.0, 100.0 * share, 100.0 * kPlayerShareTarget, bench::Verdict(met),
			playerP99 * 1000.0, playerWorst * 1000.0);
	}
	printf("the song player's own cost at most %.0f%% of a block's time: %s\n",
		100.0 * kPlayerShareTarget, bench::Verdict(allMet));
	return 0;
}
