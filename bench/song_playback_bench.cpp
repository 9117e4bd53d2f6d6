// Sound without a gap, heard from outside: a song of 32 tracks and 100 bars played by the audio
// engine's song player through a dummy JACK server at 64 and at 256 frames, while an editor
// thread edits it at a user's speed (placements added, moved and removed, chords changed, tracks
// muted, each handed over to the player), a drawing thread draws its song view, and one busy
// thread per core loads the machine; in the rounds between, bare FluidSynth (the library, as a
// JACK client of the benchmark's own that plays the song's events in its process callback)
// plays the same song on the same server. A capture client counts the gaps of exact silence in
// what each plays (the song never rests: a pad holds through it), a plain client the cycles the
// machine disturbed, and the engine its underruns (each told apart as one beside such a
// disturbance or one of its own), the windows it held up and the events it dropped. Targets: 0
// of each for the program, printed beside FluidSynth's. MELVANTA_BENCH_SECONDS sets the seconds
// the program plays at each period (600, in rounds of 60 beside as many of FluidSynth's);
// MELVANTA_BENCH_LOAD the busy threads (one per core). --quick: 8 s of each on the tests'
// server only, judged on nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fluidsynth.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <jack/jack.h>

#include "app/songview/SongViewTestSupport.h"
#include "composition/PlayerEvents.h"
#include "platform/PlatThread.h"
#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"

#include "BenchSupport.h"
#include "CompositionBenchSupport.h"
#include "EngineBenchSupport.h"
#include "JackBenchSupport.h"

namespace {

constexpr int32 kTracks = 32;
constexpr int32 kBars = 100;
constexpr int32 kGeneratorTracks = 16;
constexpr float kGain = 0.2f;
// A program for each MIDI channel the tracks use (channel 10, the drums', is left out); the pad
// on channel 16 holds through the song.
constexpr int32 kPrograms[16] = {0, 4, 24, 32, 48, 52, 56, 65, 73, 11, 89, 46, 26, 71, 61, 19};
constexpr uint8 kPadChannel = 16;

int32 SecondsPerPeriod()
{
	const char* text = getenv("MELVANTA_BENCH_SECONDS");
	int32 seconds = text != nullptr ? atoi(text) : 600;
	if (seconds < 4 || seconds > 36000)
		seconds = 600;
	return bench::Pick(seconds, 8);
}

int32 RoundSeconds()
{
	return std::min(bench::Pick(60, 8), SecondsPerPeriod());
}

int32 LoadThreads()
{
	const char* text = getenv("MELVANTA_BENCH_LOAD");
	int32 threads = text != nullptr ? atoi(text) : (int32)sysconf(_SC_NPROCESSORS_ONLN);
	return std::clamp(threads, 0, 256);
}

// The channel (1-16) of track t: 15 of them in turn, never the drums'.
uint8 ChannelOf(int32 t)
{
	uint8 channel = (uint8)(t % 15 + 1);
	return channel >= 10 ? (uint8)(channel + 1) : channel;
}

// #pragma mark - The song

// The chords of the song view's songs (C, Am, F, G a bar each), half the tracks generator
// presets with a variation on every placement and a volume lane, the others a broken chord in
// every bar, and the pad: every track on a channel of the built-in synthesizer.
struct Song {
	Song(const bench::SongParts& parts)
	{
		songviewtest::PinSongViewTestFonts();
		composition = std::make_unique<Composition>();
		composition->SetStructureLock(composition->RenderLocker());
		songviewtest::BuildStructure(composition.get(), kBars);
		for (int32 t = 0; t < kGeneratorTracks; t++)
			(void)bench::AddPlacementTrack(composition.get(), parts, (size_t)t, kBars,
				4 * bench::kBar, 256);
		for (int32 t = kGeneratorTracks; t < kTracks - 1; t++)
			(void)songviewtest::AddTrackWithPhrases(composition.get(), kBars);
		Track* pad = composition->AddTrack(nullptr);
		pad->SetName("Pad");
		for (int32 bar = 0; bar < kBars; bar++)
			(void)songviewtest::PlaceNotes(pad, bar * bench::kBar, bench::kBar,
				{{0, bench::kBar, 48}, {0, bench::kBar, 55}}, "Pad");
		for (int32 t = 0; t < kTracks; t++) {
			Track* track = composition->TrackAt(t);
			track->GetInstrumentRecord()->fKind = kInstrumentKindSoundFont;
			track->SetMidiChannel(t == kTracks - 1 ? kPadChannel : ChannelOf(t));
		}
		(void)composition->PrepareWindows();
		editor.composition = composition.get();
		view = std::make_unique<SongView>();
		songviewtest::PlaceView(view.get(), PRect(0, 0, 1920, 1080));
		view->SetComposition(composition.get());
	}
	~Song()
	{
		view.reset();
		editor.composition = nullptr;
	}

	songviewtest::FakeEditor editor;
	songviewtest::TestHost host;
	std::unique_ptr<Composition> composition;
	std::unique_ptr<SongView> view;
};

// The song's events with their sample times, as bare FluidSynth plays them.
struct TimedEvent {
	uint64 time;
	uint8 status;
	uint8 channel;
	uint8 data1;
	uint8 data2;
};

std::vector<TimedEvent> SongEvents(Composition* composition, uint64* songEnd)
{
	std::vector<TimedEvent> events;
	(void)composition->PrepareWindows(
		[&](Track* track, std::shared_ptr<const PlayerEvents> published) {
			if (published == nullptr || track->IsMuted())
				return;
			const uint8 channel = (uint8)(track->MidiChannel() - 1);
			const EventBuffer& all = published->Events();
			for (int32 i = 0; i < all.CountEvents(); i++) {
				const TrackEvent* event = all.EventAt(i);
				uint8 status = event->fKind == kTrackEventNoteOn
					? (uint8)0x90
					: (event->fKind == kTrackEventNoteOff ? (uint8)0x80 : event->fKind);
				events.push_back({(uint64)composition->TickToTime(event->fTick), status, channel,
					(uint8)event->fKey, (uint8)event->fValue});
			}
		});
	std::stable_sort(events.begin(), events.end(),
		[](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
	*songEnd = (uint64)composition->TickToTime(composition->SongLength());
	return events;
}

// #pragma mark - Bare FluidSynth

// FluidSynth as a plain JACK client: the song's events due in a cycle go to the synthesizer at
// its start, then it renders the cycle into its two ports; the song starts again at its end.
class BareFluidSynth {
public:
	BareFluidSynth() = default;
	BareFluidSynth(const BareFluidSynth&) = delete;
	BareFluidSynth& operator=(const BareFluidSynth&) = delete;
	~BareFluidSynth()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
		if (fSynth != nullptr)
			delete_fluid_synth(fSynth);
		if (fSettings != nullptr)
			delete_fluid_settings(fSettings);
	}

	bool Open(const char* server)
	{
		fSettings = new_fluid_settings();
		fluid_settings_setnum(fSettings, "synth.sample-rate", bench::kJackRate);
		fluid_settings_setnum(fSettings, "synth.gain", kGain);
		fluid_settings_setint(fSettings, "synth.reverb.active", 0);
		fluid_settings_setint(fSettings, "synth.chorus.active", 0);
		fSynth = new_fluid_synth(fSettings);
		if (fSynth == nullptr || fluid_synth_sfload(fSynth, kDefaultGMSoundFont, 1) < 0)
			return false;
		for (int32 c = 0; c < 16; c++)
			fluid_synth_program_change(fSynth, c, kPrograms[c]);
		fClient = bench::OpenStereoClient("BareFluidSynth", server, false, _Process, this, fPorts);
		return fClient != nullptr;
	}

	std::string PortName(int32 i) const { return jack_port_name(fPorts[i]); }

	// Not while it plays: the events of the next round.
	void SetSong(std::vector<TimedEvent> events, uint64 songEnd)
	{
		fEvents = std::move(events);
		fSongEnd = std::max<uint64>(songEnd, 1);
	}
	void Play()
	{
		fCursor = 0;
		fTime = 0;
		fPlaying.store(true);
	}
	void Stop() { fPlaying.store(false); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		BareFluidSynth* self = static_cast<BareFluidSynth*>(argument);
		// As the engine's device thread does: real time where the system grants it, whatever
		// the server gives.
		if (!self->fRealtimeAsked) {
			self->fRealtimeAsked = true;
			(void)PlatEnsureCurrentThreadRealtime();
		}
		float* left = (float*)jack_port_get_buffer(self->fPorts[0], frames);
		float* right = (float*)jack_port_get_buffer(self->fPorts[1], frames);
		if (self->fStopped != !self->fPlaying.load()) {
			self->fStopped = !self->fStopped;
			for (int32 c = 0; c < 16; c++)
				fluid_synth_all_sounds_off(self->fSynth, c);
		}
		if (!self->fStopped) {
			const uint64 end = self->fTime + frames;
			for (; self->fCursor < self->fEvents.size() && self->fEvents[self->fCursor].time < end;
				 self->fCursor++) {
				const TimedEvent& event = self->fEvents[self->fCursor];
				if (event.status == 0x90)
					fluid_synth_noteon(self->fSynth, event.channel, event.data1, event.data2);
				else if (event.status == 0x80)
					fluid_synth_noteoff(self->fSynth, event.channel, event.data1);
				else if (event.status == 0xB0)
					fluid_synth_cc(self->fSynth, event.channel, event.data1, event.data2);
			}
			self->fTime = end;
			if (self->fTime >= self->fSongEnd) {
				self->fTime = 0;
				self->fCursor = 0;
				for (int32 c = 0; c < 16; c++)
					fluid_synth_cc(self->fSynth, c, 123, 0);
			}
		}
		fluid_synth_write_float(self->fSynth, (int)frames, left, 0, 1, right, 0, 1);
		return 0;
	}

	fluid_settings_t* fSettings = nullptr;
	fluid_synth_t* fSynth = nullptr;
	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	std::vector<TimedEvent> fEvents;
	uint64 fSongEnd = 1;
	std::atomic<bool> fPlaying{false};
	// The process thread's.
	bool fRealtimeAsked = false;
	bool fStopped = true;
	size_t fCursor = 0;
	uint64 fTime = 0;
};

// #pragma mark - The capture

// A JACK client with two inputs that counts, while armed, the cycles in which both hold exact
// silence, and the gaps they make (a run of such cycles is one).
class SilenceCapture {
public:
	SilenceCapture() = default;
	SilenceCapture(const SilenceCapture&) = delete;
	SilenceCapture& operator=(const SilenceCapture&) = delete;
	~SilenceCapture()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
	}

	bool Open(const char* server)
	{
		fClient =
			bench::OpenStereoClient("MelvantaBenchSilence", server, true, _Process, this, fPorts);
		return fClient != nullptr;
	}

	// Listens to these two ports only.
	bool Connect(const std::string& left, const std::string& right)
	{
		jack_port_disconnect(fClient, fPorts[0]);
		jack_port_disconnect(fClient, fPorts[1]);
		return jack_connect(fClient, left.c_str(), jack_port_name(fPorts[0])) == 0
			&& jack_connect(fClient, right.c_str(), jack_port_name(fPorts[1])) == 0;
	}

	void Arm(bool armed)
	{
		if (armed) {
			fGaps.store(0);
			fSilentCycles.store(0);
			fCycles.store(0);
			fLoudest.store(0.0f);
		}
		fArmed.store(armed);
	}
	int64 Gaps() const { return fGaps.load(); }
	int64 SilentCycles() const { return fSilentCycles.load(); }
	int64 Cycles() const { return fCycles.load(); }
	float Loudest() const { return fLoudest.load(); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		SilenceCapture* self = static_cast<SilenceCapture*>(argument);
		const float* left = (const float*)jack_port_get_buffer(self->fPorts[0], frames);
		const float* right = (const float*)jack_port_get_buffer(self->fPorts[1], frames);
		bool silent = true;
		float loudest = 0.0f;
		for (jack_nframes_t i = 0; i < frames; i++) {
			silent = silent && left[i] == 0.0f && right[i] == 0.0f;
			loudest = std::max(loudest, std::max(std::fabs(left[i]), std::fabs(right[i])));
		}
		if (self->fArmed.load()) {
			self->fCycles.store(self->fCycles.load() + 1);
			if (loudest > self->fLoudest.load())
				self->fLoudest.store(loudest);
			if (silent) {
				self->fSilentCycles.store(self->fSilentCycles.load() + 1);
				if (!self->fInGap)
					self->fGaps.store(self->fGaps.load() + 1);
			}
		}
		self->fInGap = silent;
		return 0;
	}

	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	std::atomic<bool> fArmed{false};
	std::atomic<int64> fGaps{0};
	std::atomic<int64> fSilentCycles{0};
	std::atomic<int64> fCycles{0};
	std::atomic<float> fLoudest{0.0f};
	bool fInGap = false;
};

// #pragma mark - The user and the machine

// One busy thread per core, at the lowest priority a user's thread has: the machine is loaded,
// the audio threads (real time where granted) and jackd's are not crowded out by it alone.
class MachineLoad {
public:
	explicit MachineLoad(int32 threads)
	{
		for (int32 i = 0; i < threads; i++) {
			fThreads.emplace_back([this] {
				(void)setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 19);
				volatile uint64 spin = 0;
				while (!fStop.load(std::memory_order_relaxed))
					spin = spin + 1;
			});
		}
	}
	~MachineLoad()
	{
		fStop.store(true);
		for (std::thread& thread : fThreads)
			thread.join();
	}
	int32 Count() const { return (int32)fThreads.size(); }

private:
	std::atomic<bool> fStop{false};
	std::vector<std::thread> fThreads;
};

// The editor at a user's speed: every quarter second one edit under the song lock (the tree
// and the track list also under the render lock), then the player is told.
class Editor {
public:
	Editor(Song* song, const bench::SongParts* parts, RTSongRenderer* player) :
		fSong(song),
		fParts(parts),
		fPlayer(player),
		fThread([this] { _Run(); })
	{
	}
	~Editor()
	{
		fStop.store(true);
		fThread.join();
	}
	int64 Edits() const { return fEdits.load(); }

private:
	void _Run()
	{
		std::mt19937 random(54);
		Composition* composition = fSong->composition.get();
		while (!fStop.load()) {
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
			const int32 kind = (int32)(random() % 5);
			Track* track = composition->TrackAt((int32)(random() % (kTracks - 1)));
			const int32 bar = (int32)(random() % (kBars - 8));
			{
				PAutoLocker song(&fSong->editor.songLock);
				switch (kind) {
					case 0: {
						PAutoLocker locker(track->Locker());
						(void)bench::AddPlacement(track, *fParts, (size_t)random(),
							bar * bench::kBar, 2 * bench::kBar);
						track->Invalidate(0, kTrackRangeEnd);
						break;
					}
					case 1:
					case 2: {
						if (track->CountPhrases() == 0)
							break;
						PlacedPhrase* placement =
							track->PhraseAt((int32)(random() % track->CountPhrases()));
						PAutoLocker locker(track->Locker());
						if (kind == 1) {
							placement->SetPosition(bar * bench::kBar);
							track->RequestSortAndValidate(true);
						} else
							(void)track->RemovePhrase(placement, true, true);
						track->Invalidate(0, kTrackRangeEnd);
						break;
					}
					case 3: {
						PAutoLocker structure(composition->RenderLocker());
						StructureUnit* unit = composition->UnitAt(bar * bench::kBar, -1);
						if (unit != nullptr && unit != composition->RootUnit()) {
							unit->fChord =
								songviewtest::ChordOfBar(bar + 1 + (int32)(random() % 3));
							composition->InvalidateRange(bar * bench::kBar,
								(bar + 1) * bench::kBar);
						}
						break;
					}
					default: {
						PAutoLocker structure(composition->RenderLocker());
						track->SetMuted(!track->IsMuted());
						break;
					}
				}
			}
			fPlayer->CompositionChanged();
			fEdits.fetch_add(1);
		}
	}

	Song* fSong;
	const bench::SongParts* fParts;
	RTSongRenderer* fPlayer;
	std::atomic<bool> fStop{false};
	std::atomic<int64> fEdits{0};
	std::thread fThread;
};

// The user interface: the song view follows the song and draws a whole screen 60 times a second,
// scrolling as it goes.
class Drawing {
public:
	explicit Drawing(Song* song) :
		fSong(song),
		fPixels((size_t)1920 * 1080, 0),
		fThread([this] { _Run(); })
	{
	}
	~Drawing()
	{
		fStop.store(true);
		fThread.join();
	}
	int64 Frames() const { return fFrames.load(); }

private:
	void _Run()
	{
		PBitmap target(PRect(0, 0, 1920, 1080), 4, fPixels.data());
		const float page = (float)(1920 - kSongViewHeaderWidth);
		for (int32 frame = 0; !fStop.load(); frame++) {
			auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
			fSong->view->Update();
			fSong->view->ScrollTo(PPoint(page * (float)((frame / 60) % 8), 0));
			fSong->view->DrawView(&target);
			fFrames.fetch_add(1);
			std::this_thread::sleep_until(due);
		}
	}

	Song* fSong;
	std::vector<uint32> fPixels;
	std::atomic<bool> fStop{false};
	std::atomic<int64> fFrames{0};
	std::thread fThread;
};

int32 EngineUnderruns(const void* engine)
{
	return static_cast<const AudioRenderer*>(engine)->Underruns();
}

// #pragma mark - One period

struct Tally {
	int64 underruns = 0;
	int64 beside = 0;
	int64 gaps = 0;
	int64 silentCycles = 0;
	int64 cycles = 0;
	int64 xruns = 0;
	int64 lateCycles = 0;
	float loudest = 0.0f;
	int32 seconds = 0;

	void Take(const SilenceCapture& capture, const bench::CycleWatch& watch)
	{
		gaps += capture.Gaps();
		silentCycles += capture.SilentCycles();
		cycles += capture.Cycles();
		loudest = std::max(loudest, capture.Loudest());
		xruns += watch.Xruns();
		lateCycles += watch.LateCycles();
	}
};

void PlayPeriod(Song* song, const bench::SongParts& parts, const bench::JackServerChoice& server,
	int32 period)
{
	if (!server.IsReady()) {
		printf("Sound without a gap on a dummy JACK server at %d frames: skipped (%s)\n",
			(int)period, server.Reason());
		return;
	}
	bench::JackEngine playing(server.Name(), kGain);
	AudioRenderer& engine = playing.engine;
	if (!playing.open) {
		printf("Sound without a gap at %d frames: the server did not open (%s)\n", (int)period,
			engine.LastError());
		return;
	}
	for (int32 c = 0; c < 16; c++)
		playing.synth.SelectProgram(playing.font, kPrograms[c], 0, c);
	{
		PAutoLocker locker(&song->editor.songLock);
		song->composition->BuildTempoMap();
	}
	RTSongRenderer player(song->composition.get(), false, false, false);
	engine.AddSource(&player);
	const char(&ports)[2][32] = playing.ports;

	BareFluidSynth fluid;
	SilenceCapture capture;
	bench::CycleWatch watch;
	const bool fluidOpen = fluid.Open(server.Name());
	const bool captureOpen = capture.Open(server.Name());
	const bool watching = watch.Open(server.Name(), EngineUnderruns, &engine);
	if (!captureOpen || !watching) {
		printf("Sound without a gap at %d frames: the capture or the watch could not join the "
			   "server\n",
			(int)period);
	}

	Tally program;
	Tally bare;
	int64 held = 0;
	int64 dropped = 0;
	int64 edits = 0;
	int64 frames = 0;
	const int32 loadThreads = LoadThreads();
	{
		MachineLoad load(loadThreads);
		Editor editor(song, &parts, &player);
		Drawing drawing(song);
		const int32 round = RoundSeconds();
		auto play = [&](bool ours, Tally* tally) {
			const bool connected = ours ? capture.Connect(ports[0], ports[1])
										: capture.Connect(fluid.PortName(0), fluid.PortName(1));
			if (ours)
				player.Start(0, 0, -1, true);
			else {
				uint64 end = 0;
				std::vector<TimedEvent> events;
				{
					PAutoLocker locker(&song->editor.songLock);
					events = SongEvents(song->composition.get(), &end);
				}
				fluid.SetSong(std::move(events), end);
				fluid.Play();
			}
			// The start goes past before anything counts.
			PlatSleepMilliseconds(1000);
			engine.ResetStatistics();
			const int32 heldBefore = player.SkippedWindows();
			const int32 droppedBefore = player.DroppedEvents();
			watch.Reset();
			capture.Arm(connected);
			PlatSleepMilliseconds((int64)round * 1000 - 1200);
			capture.Arm(false);
			tally->Take(capture, watch);
			tally->seconds += round;
			if (ours) {
				tally->underruns += engine.Underruns();
				const int32 beside =
					watching ? std::min(watch.GrowthBesideDisturbance(), engine.Underruns()) : 0;
				tally->beside += beside;
				held += player.SkippedWindows() - heldBefore;
				dropped += player.DroppedEvents() - droppedBefore;
				player.RequestStop();
			} else
				fluid.Stop();
			PlatSleepMilliseconds(200);
		};
		while (program.seconds < SecondsPerPeriod()) {
			play(true, &program);
			if (fluidOpen)
				play(false, &bare);
		}
		edits = editor.Edits();
		frames = drawing.Frames();
	}

	printf("Sound without a gap on %s at %d frames (%d Hz): %d tracks x %d bars, %d s of the "
		   "program and %d s of bare FluidSynth in rounds of %d s; %d busy threads, %lld edits "
		   "and %lld drawings of the song view meanwhile\n",
		server.Whose(), (int)engine.BlockFrames(), (int)engine.SampleRate(), kTracks, kBars,
		program.seconds, bare.seconds, RoundSeconds(), loadThreads, (long long)edits,
		(long long)frames);
	printf("  the machine (a plain client beside them): %lld late cycles and %lld missed while "
		   "the program played, %lld and %lld while FluidSynth did\n",
		(long long)program.lateCycles, (long long)program.xruns, (long long)bare.lateCycles,
		(long long)bare.xruns);
	printf("  %-16s %26s %20s %16s %15s\n", "", "underruns (own)", "gaps of silence",
		"windows held up", "events dropped");
	const int64 own = program.underruns - program.beside;
	printf("  %-16s %16lld (%lld own) %12lld (%lld cycles) %16lld %15lld   target 0 each: %s\n",
		"the program", (long long)program.underruns, (long long)own, (long long)program.gaps,
		(long long)program.silentCycles, (long long)held, (long long)dropped,
		bench::Verdict(own == 0 && program.gaps == 0 && held == 0 && dropped == 0
			&& program.loudest > 1e-3f && program.cycles > 0));
	if (fluidOpen)
		printf("  %-16s %26s %12lld (%lld cycles) %16s %15s   (beside it)\n", "bare FluidSynth",
			"-", (long long)bare.gaps, (long long)bare.silentCycles, "-", "-");
	else
		printf("  bare FluidSynth: could not be started (its client or the font)\n");
	if (program.loudest <= 1e-3f)
		printf("  SILENT: the program's song did not sound at the capture\n");
	engine.RemoveSource(&player);
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	if (access(kDefaultGMSoundFont, R_OK) != 0) {
		printf("song_playback_bench: %s is missing (fluid-soundfont-gm)\n", kDefaultGMSoundFont);
		return 0;
	}
	bench::TempFolder folder("song-playback-bench");
	bench::SongParts parts;
	bench::LoadDatabases(folder, &parts);
	{
		Song song(parts);
		bench::JackServerChoice at64(64);
		bench::JackServerChoice at256(256);
		PlayPeriod(&song, parts, at64, 64);
		PlayPeriod(&song, parts, at256, 256);
	}
	DeleteDatabases();
	return 0;
}
