// JACK for the benchmarks that play through it: the dummy server they play on (the tests' one,
// or one of their own at the period they need), a client that captures what the engine plays
// with the frame time of each sample, and a plain client that watches the server's cycles beside
// the engine, so that the machine's disturbances can be told from the engine's own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <time.h>
#include <unistd.h>

#include <jack/jack.h>

#include "tests/playback/DummyJackServer.h"

#include "BenchSupport.h"

namespace bench {

constexpr int32_t kJackRate = 48000;

inline int64_t MonotonicMicroseconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// The server a benchmark plays on at a period: the tests' server (MELVANTA_TEST_JACK_SERVER)
// when it runs at that period; else, outside a quick pass, a dummy server of its own. Empty,
// with the reason, when neither can be had. The engine keeps one JACK client for the process
// and closes it only to join another server: a benchmark keeps its servers until it ends.
class JackServerChoice {
public:
	explicit JackServerChoice(int32_t period)
	{
		const char* named = getenv("MELVANTA_TEST_JACK_SERVER");
		const bool haveNamed = named != nullptr && named[0] != '\0';
		if (haveNamed && JackServerPeriod(named) == period) {
			fName = named;
			return;
		}
		if (QuickPass()) {
			fReason = haveNamed ? "the server MELVANTA_TEST_JACK_SERVER names does not run at "
								  "this period"
								: "MELVANTA_TEST_JACK_SERVER is unset";
			return;
		}
		const std::string own =
			"melvanta-bench-" + std::to_string(getpid()) + "-" + std::to_string(period);
		if (!fOwn.Start(own, period)) {
			fReason = "no dummy JACK server could be started (is jackd installed?)";
			return;
		}
		fName = fOwn.Name();
		fStarted = true;
	}

	bool IsReady() const { return !fName.empty(); }
	const char* Name() const { return fName.c_str(); }
	const char* Reason() const { return fReason.c_str(); }
	// "own" for a server started here, "the tests'" for the named one.
	const char* Whose() const
	{
		return fStarted ? "a dummy server of its own" : "the tests' server";
	}

private:
	DummyJackServer fOwn;
	std::string fName;
	std::string fReason;
	bool fStarted = false;
};

// A client of the server with two audio ports (inputs or outputs) named in_1/in_2 or
// out_1/out_2, its process callback set and the client active; null, with nothing left open,
// when any step fails.
inline jack_client_t* OpenStereoClient(const char* name, const char* server, bool inputs,
	JackProcessCallback process, void* argument, jack_port_t** ports)
{
	jack_status_t status;
	jack_client_t* client = jack_client_open(name,
		(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
	if (client == nullptr)
		return nullptr;
	const unsigned long flags = inputs ? JackPortIsInput : JackPortIsOutput;
	ports[0] =
		jack_port_register(client, inputs ? "in_1" : "out_1", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
	ports[1] =
		jack_port_register(client, inputs ? "in_2" : "out_2", JACK_DEFAULT_AUDIO_TYPE, flags, 0);
	if (ports[0] == nullptr || ports[1] == nullptr
		|| jack_set_process_callback(client, process, argument) != 0
		|| jack_activate(client) != 0) {
		jack_client_close(client);
		return nullptr;
	}
	return client;
}

// A JACK client with two inputs that keeps, once armed, the time of the first sample above a
// threshold: when what the engine plays starts to sound. A sample's time is the monotonic clock
// at the start of the capture's cycle plus its place in the buffer: the buffer a cycle hands
// over plays from then on. (The server's frame clock read on another thread runs periods ahead
// or behind on a busy machine at small periods; the cycle's own start does not.)
class OnsetCapture {
public:
	OnsetCapture() = default;
	OnsetCapture(const OnsetCapture&) = delete;
	OnsetCapture& operator=(const OnsetCapture&) = delete;
	~OnsetCapture()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
	}

	// Connects to the server and to the engine's two output ports.
	bool Open(const char* server, const char* left, const char* right)
	{
		fClient = OpenStereoClient("MelvantaBenchCapture", server, true, _Process, this, fPorts);
		if (fClient == nullptr)
			return false;
		return jack_connect(fClient, left, jack_port_name(fPorts[0])) == 0
			&& jack_connect(fClient, right, jack_port_name(fPorts[1])) == 0;
	}

	// Cycles in which everything captured stayed at or below the threshold, in a row.
	int64_t QuietCycles() const { return fQuietCycles.load(); }
	// Forgets the last onset and waits for the next.
	void Arm()
	{
		fOnset.store(-1);
		fArmed.store(true);
	}
	// The onset on the monotonic clock (microseconds), -1 while none came.
	int64_t Onset() const { return fOnset.load(); }
	// The loudest sample since the last call.
	float TakeLoudest() { return fLoudest.exchange(0.0f); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		OnsetCapture* self = static_cast<OnsetCapture*>(argument);
		const int64_t start = MonotonicMicroseconds();
		const float* left = (const float*)jack_port_get_buffer(self->fPorts[0], frames);
		const float* right = (const float*)jack_port_get_buffer(self->fPorts[1], frames);
		int64_t first = -1;
		float loudest = 0.0f;
		for (jack_nframes_t i = 0; i < frames; i++) {
			const float level = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
			loudest = std::fmax(loudest, level);
			if (first < 0 && level > kThreshold)
				first = (int64_t)i;
		}
		if (loudest > self->fLoudest.load())
			self->fLoudest.store(loudest);
		self->fQuietCycles.store(first < 0 ? self->fQuietCycles.load() + 1 : 0);
		// The client is known here only once armed: the first cycles run before the open has
		// returned it.
		if (first >= 0 && self->fArmed.load()) {
			self->fArmed.store(false);
			const int64_t rate = jack_get_sample_rate(self->fClient);
			self->fOnset.store(start + first * 1000000 / std::max<int64_t>(rate, 1));
		}
		return 0;
	}

	static constexpr float kThreshold = 1e-4f;
	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	std::atomic<bool> fArmed{false};
	std::atomic<int64_t> fOnset{-1};
	std::atomic<int64_t> fQuietCycles{0};
	std::atomic<float> fLoudest{0.0f};
};

// A plain JACK client beside the engine on the same server: two outputs of silence to the sound
// card, and nothing else but a look at the clock each cycle. A cycle that begins more than half
// a period late, or one the server reports as missed, is the machine's disturbance, which every
// client of the server suffers alike. Each time the counter it is given grows (the engine's
// underruns), it tells whether a disturbance came within three cycles of it.
class CycleWatch {
public:
	CycleWatch() = default;
	CycleWatch(const CycleWatch&) = delete;
	CycleWatch& operator=(const CycleWatch&) = delete;
	~CycleWatch()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
	}

	// The counter is read every cycle on the process thread: it must only load an atomic.
	typedef int32_t (*CounterFunc)(const void* cookie);

	bool Open(const char* server, CounterFunc counter, const void* cookie)
	{
		fCounter = counter;
		fCookie = cookie;
		jack_status_t status;
		fClient = jack_client_open("MelvantaBenchWatch",
			(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
		if (fClient == nullptr)
			return false;
		fPeriodUs =
			(int64_t)jack_get_buffer_size(fClient) * 1000000 / jack_get_sample_rate(fClient);
		for (int32_t i = 0; i < 2; i++) {
			fPorts[i] = jack_port_register(fClient, i == 0 ? "out_1" : "out_2",
				JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
			if (fPorts[i] == nullptr)
				return false;
		}
		if (jack_set_process_callback(fClient, _Process, this) != 0
			|| jack_set_xrun_callback(fClient, _Xrun, this) != 0 || jack_activate(fClient) != 0)
			return false;
		const char** playback =
			jack_get_ports(fClient, nullptr, nullptr, JackPortIsPhysical | JackPortIsInput);
		for (int32_t i = 0; playback != nullptr && i < 2 && playback[i] != nullptr; i++)
			(void)jack_connect(fClient, jack_port_name(fPorts[i]), playback[i]);
		if (playback != nullptr)
			jack_free(playback);
		return true;
	}

	// From here on, counting starts again.
	void Reset() { fResetRequested.store(true); }

	int64_t Cycles() const { return fCycles.load(); }
	int64_t LateCycles() const { return fLate.load(); }
	int32_t Xruns() const { return fXruns.load(); }
	// The counter's growth since Reset, and the part of it within three cycles of a disturbance.
	int32_t CounterGrowth() const { return fGrowth.load(); }
	int32_t GrowthBesideDisturbance() const { return fGrowthDisturbed.load(); }
	// Of the growth not beside a disturbance: the fewest cycles since the last one (-1 when
	// none grew so).
	int64_t NearestDisturbanceOfTheRest() const { return fNearestOfRest.load(); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		CycleWatch* self = static_cast<CycleWatch*>(argument);
		for (int32_t i = 0; i < 2; i++) {
			float* out = (float*)jack_port_get_buffer(self->fPorts[i], frames);
			for (jack_nframes_t f = 0; f < frames; f++)
				out[f] = 0.0f;
		}
		const int64_t now = MonotonicMicroseconds();
		const int32_t counter = self->fCounter != nullptr ? self->fCounter(self->fCookie) : 0;
		const int32_t xruns = self->fXruns.load();
		if (self->fResetRequested.exchange(false)) {
			self->fCycles.store(0);
			self->fLate.store(0);
			self->fNearestOfRest.store(-1);
			self->fGrowth.store(0);
			self->fGrowthDisturbed.store(0);
			self->fLastCounter = counter;
			self->fLastXruns = xruns;
			self->fLastTime = now;
			self->fLastDisturbance = -1000;
			return 0;
		}
		const int64_t cycle = self->fCycles.load() + 1;
		self->fCycles.store(cycle);
		bool disturbed = xruns != self->fLastXruns;
		if (self->fLastTime > 0 && now - self->fLastTime > self->fPeriodUs * 3 / 2) {
			self->fLate.store(self->fLate.load() + 1);
			disturbed = true;
		}
		if (disturbed)
			self->fLastDisturbance = cycle;
		if (counter > self->fLastCounter) {
			const int32_t grown = counter - self->fLastCounter;
			self->fGrowth.store(self->fGrowth.load() + grown);
			if (cycle - self->fLastDisturbance <= 3)
				self->fGrowthDisturbed.store(self->fGrowthDisturbed.load() + grown);
			else {
				self->fPendingGrowth += grown;
				const int64_t since = cycle - self->fLastDisturbance;
				if (self->fNearestOfRest.load() < 0 || since < self->fNearestOfRest.load())
					self->fNearestOfRest.store(since);
			}
			self->fPendingCycle = cycle;
		} else if (self->fPendingGrowth > 0 && disturbed && cycle - self->fPendingCycle <= 3) {
			// A disturbance that showed here only after the engine had felt it.
			self->fGrowthDisturbed.store(self->fGrowthDisturbed.load() + self->fPendingGrowth);
			self->fPendingGrowth = 0;
		}
		if (cycle - self->fPendingCycle > 3)
			self->fPendingGrowth = 0;
		self->fLastCounter = counter;
		self->fLastXruns = xruns;
		self->fLastTime = now;
		return 0;
	}

	static int _Xrun(void* argument)
	{
		CycleWatch* self = static_cast<CycleWatch*>(argument);
		self->fXruns.store(self->fXruns.load() + 1);
		return 0;
	}

	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	CounterFunc fCounter = nullptr;
	const void* fCookie = nullptr;
	int64_t fPeriodUs = 0;
	std::atomic<bool> fResetRequested{true};
	std::atomic<int64_t> fCycles{0};
	std::atomic<int64_t> fLate{0};
	std::atomic<int32_t> fXruns{0};
	std::atomic<int32_t> fGrowth{0};
	std::atomic<int32_t> fGrowthDisturbed{0};
	std::atomic<int64_t> fNearestOfRest{-1};
	// Process thread only.
	int32_t fLastCounter = 0;
	int32_t fLastXruns = 0;
	int64_t fLastTime = 0;
	int64_t fLastDisturbance = -1000;
	int32_t fPendingGrowth = 0;
	int64_t fPendingCycle = 0;
};

}  // namespace bench
