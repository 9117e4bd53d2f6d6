// The real program's start and quit, measured from outside as a user meets them: exec to the
// first painted frame of the main window (cold: a first start into an empty home; warm: a later
// one), exec to the user interface, exec until the default instrument sounds when a MIDI note
// reaches the program, the resident memory once started with the General MIDI SoundFont
// registered, and the close request to the exit. Runs on the test services' X server
// (MELVANTA_TEST_DISPLAY) and JACK server (MELVANTA_TEST_JACK_SERVER); --quick makes one warm
// run instead of five.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "app/AppDriver.h"
#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"

namespace {

constexpr double kFirstFrameTargetMs = 300;
constexpr double kSoundTargetMs = 1500;
constexpr double kMemoryTargetMiB = 200;
constexpr double kCloseTargetMs = 500;
constexpr int32_t kTimeoutMs = 60000;
// A captured sample louder than this is sound.
constexpr float kSilence = 0.0005f;

struct Run {
	double firstFrame = -1;
	double userInterface = -1;
	double sound = -1;
	double memory = -1;
	double jackMemory = 0;
	double close = -1;
};

// The splash's light blue at the window's centre: the first frame the window paints.
bool IsSplash(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return b > 200 && g > 150 && b > r + 40;
}

// The resident memory of the process in MiB, and the part of it that is the JACK server's
// shared segment (mapped by every client of the server, and there once for all of them).
double ResidentMiB(pid_t pid, double* jackShare)
{
	std::ifstream maps("/proc/" + std::to_string(pid) + "/smaps");
	std::string line;
	bool jack = false;
	double total = 0, shared = 0;
	while (std::getline(maps, line)) {
		if (!line.empty() && std::isxdigit((unsigned char)line[0]) && line.find('-') < 17) {
			jack = line.find("/dev/shm/jack") != std::string::npos;
			continue;
		}
		if (line.rfind("Rss:", 0) == 0) {
			const double kib = std::atof(line.c_str() + 4);
			total += kib;
			if (jack)
				shared += kib;
		}
	}
	if (jackShare != nullptr)
		*jackShare = shared / 1024.0;
	return total > 0 ? total / 1024.0 : -1;
}

// The program's output captured on the JACK server: the monotonic time of the first frame
// louder than silence, once armed.
class SoundWatch {
public:
	bool Open(const char* server)
	{
		if (fClient.Open("melvanta-bench-ears", server, Process, nullptr, this) != 0
			|| fClient.RegisterPorts(2, 0) != 0 || fClient.Activate(false) != 0)
			return false;
		return true;
	}
	void Arm() { fHeard.store(-1); }
	double Heard() const { return fHeard.load(); }
	// The program's audio ports, whatever number the server gave its client.
	void ConnectTo()
	{
		for (const char* client : {"Melvanta", "Melvanta-01", "Melvanta-02"}) {
			for (int32_t i = 0; i < 2; i++) {
				const std::string source = std::string(client) + ":out_" + std::to_string(i + 1);
				(void)fClient.Connect(source.c_str(), fClient.InputPortName(i));
			}
		}
	}

private:
	// JACK's process thread.
	static void Process(void* cookie, uint32_t frames)
	{
		SoundWatch* watch = static_cast<SoundWatch*>(cookie);
		if (watch->fHeard.load(std::memory_order_relaxed) >= 0)
			return;
		for (int32_t i = 0; i < 2; i++) {
			const float* input = watch->fClient.InputBuffer(i, frames);
			if (input == nullptr)
				continue;
			for (uint32_t f = 0; f < frames; f++) {
				if (std::fabs(input[f]) > kSilence) {
					watch->fHeard.store(MonotonicMilliseconds());
					return;
				}
			}
		}
	}

	PlatJackClient fClient;
	std::atomic<double> fHeard{-1};
};

// One start: waits for the first frame and the user interface, plays a note at the program's
// MIDI input until it sounds (when JACK is there), reads the memory and closes.
Run StartOnce(AppDriver& driver, SoundWatch* ears, PlatJackMidi* keys)
{
	Run run;
	if (ears != nullptr)
		ears->Arm();
	const double exec = MonotonicMilliseconds();
	if (!driver.Start())
		return run;
	AppWindow window = driver.WaitForWindow("editorwindow", kTimeoutMs);
	if (!window)
		return run;
	while (MonotonicMilliseconds() - exec < kTimeoutMs && driver.IsRunning()) {
		if (IsSplash(driver.PixelAt(window, window.width / 2, window.height / 2))) {
			run.firstFrame = MonotonicMilliseconds() - exec;
			break;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}

	std::unique_ptr<PlatMidiOutput> note;
	while (MonotonicMilliseconds() - exec < kTimeoutMs && driver.IsRunning()) {
		if (run.userInterface < 0 && driver.WindowTitle(window).find("Untitled - ") == 0)
			run.userInterface = MonotonicMilliseconds() - exec;
		if (ears != nullptr && run.sound < 0) {
			ears->ConnectTo();
			if (note == nullptr && keys != nullptr) {
				char name[256];
				for (int32_t i = 0; i < keys->CountOutputs() && note == nullptr; i++) {
					if (keys->OutputName(i, name, sizeof(name))
						&& strstr(name, "Melvanta") != nullptr
						&& strstr(name, "midi_in") != nullptr)
						note.reset(keys->OpenOutput(i));
				}
			}
			if (note != nullptr) {
				(void)note->Send(0x7F3C90);  // middle C, loud
				(void)note->Send(0x003C80);
			}
			if (ears->Heard() >= 0)
				run.sound = ears->Heard() - exec;
		}
		if (run.userInterface >= 0 && (ears == nullptr || run.sound >= 0))
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	note.reset();
	// Settled: the SoundFont loaded, the first frames drawn.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	run.memory = ResidentMiB(driver.Pid(), &run.jackMemory);

	const double request = MonotonicMilliseconds();
	driver.RequestClose(window);
	if (driver.WaitForExit(kTimeoutMs) && driver.ExitStatus() == 0)
		run.close = MonotonicMilliseconds() - request;
	return run;
}

double Median(std::vector<double> values)
{
	values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
		values.end());
	if (values.empty())
		return -1;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

void Print(const char* what, double value, double target, const char* unit, bool lower = true)
{
	if (value < 0) {
		printf("%-58s %10s   target %s %.0f %s\n", what, "n/a", lower ? "<" : ">", target, unit);
		return;
	}
	const bool met = lower ? value < target : value > target;
	printf("%-58s %8.1f %s   target < %.0f %s   %s\n", what, value, unit, target, unit,
		met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
	const bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty()) {
		printf("program_start_bench: skipped: %s\n", missing.c_str());
		return 0;
	}
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	std::unique_ptr<SoundWatch> ears;
	std::unique_ptr<PlatJackMidi> keys;
	if (server != nullptr && server[0] != '\0') {
		ears.reset(new SoundWatch());
		keys.reset(new PlatJackMidi("melvanta-bench-keys", server));
		if (!ears->Open(server) || !keys->IsConnected()) {
			ears.reset();
			keys.reset();
		}
	}
	if (ears == nullptr)
		printf(
			"program_start_bench: no JACK server (MELVANTA_TEST_JACK_SERVER): no sound figure\n");

	// The home of every run: the first start into it is the cold one.
	AppDriver driver(false);
	const Run cold = StartOnce(driver, ears.get(), keys.get());
	std::vector<double> frames, interfaces, sounds, memories, ownMemories, closes;
	const int32_t warmRuns = quick ? 1 : 5;
	for (int32_t i = 0; i < warmRuns; i++) {
		const Run warm = StartOnce(driver, ears.get(), keys.get());
		frames.push_back(warm.firstFrame);
		interfaces.push_back(warm.userInterface);
		sounds.push_back(warm.sound);
		memories.push_back(warm.memory);
		ownMemories.push_back(warm.memory >= 0 ? warm.memory - warm.jackMemory : -1);
		closes.push_back(warm.close);
	}

	printf("program_start_bench (%s; warm figures are medians of %d)\n",
		AppDriver::ProgramPath().c_str(), (int)warmRuns);
	Print("exec to the main window's first painted frame, cold", cold.firstFrame,
		kFirstFrameTargetMs, "ms");
	Print("exec to the main window's first painted frame, warm", Median(frames),
		kFirstFrameTargetMs, "ms");
	printf("%-58s %8.1f ms   (cold %.1f ms)\n", "exec to the pages and the title, warm",
		Median(interfaces), cold.userInterface);
	Print("exec until the default instrument sounds, warm", Median(sounds), kSoundTargetMs, "ms");
	printf("%-58s %8.1f ms\n", "exec until the default instrument sounds, cold", cold.sound);
	printf("%-58s %8.1f MiB  (the JACK server's shared segment included)\n",
		"resident memory, started with the GM SoundFont", Median(memories));
	Print("resident memory of the program's own", Median(ownMemories), kMemoryTargetMiB, "MiB");
	Print("resident memory of the program's own, first start", cold.memory - cold.jackMemory,
		kMemoryTargetMiB, "MiB");
	Print("close request to exit", Median(closes), kCloseTargetMs, "ms");
	return 0;
}
