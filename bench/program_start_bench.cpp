// The real program's start and its idle, measured from outside as a user meets them: exec to the
// usable window (the main window up with its pages painted and its title set), cold (a first
// start into an empty home) and warm, with an empty song and with a song of 32 tracks x 100 bars
// opened at the start; the program's own resident memory 5 s after that (its RSS less the JACK
// server's shared segment, which every client of the server maps); exec until the default
// instrument sounds when a MIDI note reaches the program; the processor time the idle program
// takes over 60 s with a JACK server, thread by thread; and the close request to the exit. Runs
// on the test services' X server (MELVANTA_TEST_DISPLAY) and JACK server
// (MELVANTA_TEST_JACK_SERVER). --quick: one warm start of each and 5 s of idle, judged on nothing.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include "app/AppDriver.h"
#include "framework/PPreferenceFile.h"
#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"
#include "support/SketchSong.h"

#include "BenchSupport.h"

namespace {

constexpr double kUsableTargetMs = 250;
// The usable window ahead of the desktop's other music programs (the fastest took 130 ms).
constexpr double kUsableAheadTargetMs = 120;
constexpr double kIdleMemoryTargetMiB = 70;
constexpr double kSongMemoryTargetMiB = 110;
constexpr double kSoundTargetMs = 1500;
constexpr double kIdleCpuTargetPercent = 1.0;
constexpr double kCloseTargetMs = 500;
constexpr int32_t kTimeoutMs = 60000;
constexpr int32_t kSongTracks = 32;
constexpr int32_t kSongBars = 100;
constexpr const char* kSongName = "Long Song";
constexpr const char* kSoundFontLeaf = "FluidR3_GM.sf2";
// The memory is read this long after the window became usable: the start's second half (the
// sounds) is done, and nothing the user does has happened.
constexpr int32_t kSettleMs = 5000;
// A captured sample louder than this is sound.
constexpr float kSilence = 0.0005f;

struct Run {
	double firstFrame = -1;
	double usable = -1;
	double sound = -1;
	double memory = -1;
	double jackMemory = 0;
	double close = -1;
	double OwnMemory() const { return memory >= 0 ? memory - jackMemory : -1; }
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

// Each thread's processor time so far (user and system, in clock ticks), by thread id, with its
// name.
std::map<std::string, std::pair<std::string, long>> ThreadTimes(pid_t pid)
{
	std::map<std::string, std::pair<std::string, long>> times;
	const std::string folder = "/proc/" + std::to_string(pid) + "/task";
	DIR* tasks = opendir(folder.c_str());
	if (tasks == nullptr)
		return times;
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream file(folder + "/" + entry->d_name + "/stat");
		std::string stat;
		std::getline(file, stat);
		const size_t open = stat.find('('), close = stat.rfind(')');
		if (open == std::string::npos || close == std::string::npos)
			continue;
		std::istringstream fields(stat.substr(close + 2));
		std::string field;
		long user = 0, system = 0;
		for (int32_t i = 0; i < 13 && fields >> field; i++) {
			if (i == 11)
				user = std::atol(field.c_str());
			else if (i == 12)
				system = std::atol(field.c_str());
		}
		times[entry->d_name] = {stat.substr(open + 1, close - open - 1), user + system};
	}
	closedir(tasks);
	return times;
}

// The program's output captured on the JACK server: the monotonic time of the first frame
// louder than silence, once armed.
class SoundWatch {
public:
	bool Open(const char* server)
	{
		return fClient.Open("melvanta-bench-ears", server, Process, nullptr, this) == 0
			&& fClient.RegisterPorts(2, 0) == 0 && fClient.Activate(false) == 0;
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

// The program's MIDI input on the JACK server, once it is there.
std::unique_ptr<PlatMidiOutput> OpenProgramInput(PlatJackMidi* keys)
{
	char name[256];
	for (int32_t i = 0; keys != nullptr && i < keys->CountOutputs(); i++) {
		if (keys->OutputName(i, name, sizeof(name)) && strstr(name, "Melvanta") != nullptr
			&& strstr(name, "midi_in") != nullptr)
			return std::unique_ptr<PlatMidiOutput>(keys->OpenOutput(i));
	}
	return nullptr;
}

// One start: the first frame, the usable window (the title begins with titled and the tab row
// no longer shows what the first frame showed there), then, when JACK is there, a note at the
// program's MIDI input until it sounds; the memory kSettleMs after the window became usable.
// The program still runs when it returns.
Run StartOnce(AppDriver& driver, const std::string& titled, SoundWatch* ears, PlatJackMidi* keys,
	AppWindow* started)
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
	*started = window;
	// The tab row's first page label, as the first frame shows it.
	const int32_t tabX = 20, tabY = 6;
	uint32_t before = 0;
	while (MonotonicMilliseconds() - exec < kTimeoutMs && driver.IsRunning()) {
		if (IsSplash(driver.PixelAt(window, window.width / 2, window.height / 2))) {
			run.firstFrame = MonotonicMilliseconds() - exec;
			before = driver.PixelAt(window, tabX, tabY);
			break;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	while (MonotonicMilliseconds() - exec < kTimeoutMs && driver.IsRunning()) {
		if (driver.WindowTitle(window).find(titled) == 0
			&& driver.PixelAt(window, tabX, tabY) != before) {
			run.usable = MonotonicMilliseconds() - exec;
			break;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(500));
	}

	std::unique_ptr<PlatMidiOutput> note;
	while (ears != nullptr && run.sound < 0 && MonotonicMilliseconds() - exec < kTimeoutMs
		&& driver.IsRunning()) {
		ears->ConnectTo();
		if (note == nullptr)
			note = OpenProgramInput(keys);
		if (note != nullptr) {
			(void)note->Send(0x7F3C90);  // middle C, loud
			(void)note->Send(0x003C80);
		}
		if (ears->Heard() >= 0)
			run.sound = ears->Heard() - exec;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	note.reset();
	if (run.usable >= 0) {
		const double settled = exec + run.usable + kSettleMs;
		while (MonotonicMilliseconds() < settled)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	run.memory = ResidentMiB(driver.Pid(), &run.jackMemory);
	return run;
}

// The close request to the exit; -1 when it did not end with status 0.
double Close(AppDriver& driver, const AppWindow& window)
{
	const double request = MonotonicMilliseconds();
	driver.RequestClose(window);
	if (driver.WaitForExit(kTimeoutMs) && driver.ExitStatus() == 0)
		return MonotonicMilliseconds() - request;
	return -1;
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

void Print(const char* what, double value, double target, const char* unit, bool judged = true)
{
	if (value < 0) {
		printf("%-60s %10s   target <= %.0f %s\n", what, "n/a", target, unit);
		return;
	}
	if (!judged) {
		printf("%-60s %8.1f %s   (target <= %.0f %s applies warm)\n", what, value, unit, target,
			unit);
		return;
	}
	printf("%-60s %8.1f %s   target <= %.0f %s   %s\n", what, value, unit, target, unit,
		bench::Verdict(value <= target));
}

// The instruments the program made of the General MIDI SoundFont at its first start: group and
// name of the presets of bank 0, in program order.
std::vector<std::pair<std::string, std::string>> SoundFontInstruments(const std::string& folder)
{
	std::vector<std::pair<std::string, std::string>> instruments;
	std::ifstream file(folder + "/DB/" + kSoundFontLeaf + ".mvINST");
	std::string line;
	while (std::getline(file, line)) {
		const size_t name = line.find("name=\"");
		if (name != 0 || line.find("_bank=0;") == std::string::npos)
			continue;
		const size_t end = line.find('"', 6);
		if (end != std::string::npos)
			instruments.emplace_back(kSoundFontLeaf, line.substr(6, end - 6));
	}
	return instruments;
}

// The long song, written into the user's folder and opened at the next starts: its path, empty
// when it could not be written.
std::string PrepareSong(const std::string& folder)
{
	const std::vector<std::pair<std::string, std::string>> all = SoundFontInstruments(folder);
	// A preset every fourth program: as many presets as the song has tracks.
	std::vector<std::pair<std::string, std::string>> chosen;
	for (size_t i = 0; i < all.size() && (int32_t)chosen.size() < kSongTracks; i += 4)
		chosen.push_back(all[i]);
	const std::string path = folder + "/" + kSongName + ".mvCOMP";
	if (SaveBeatSong(path.c_str(), kSongName, kSongTracks, kSongBars, chosen) != P_OK)
		return std::string();
	PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), false);
	settings.SetInt32("open_last", 1, true);
	settings.SetString("lastsession", path.c_str(), true);
	return settings.Save() == P_OK ? path : std::string();
}

// The processor time the program takes over seconds of idle, in percent of one core, with the
// threads that took any.
double IdleCpu(pid_t pid, double seconds, std::vector<std::pair<std::string, double>>* threads)
{
	const long ticks = sysconf(_SC_CLK_TCK);
	const auto before = ThreadTimes(pid);
	const double start = MonotonicMilliseconds();
	std::this_thread::sleep_for(std::chrono::milliseconds((int64_t)(seconds * 1000)));
	const auto after = ThreadTimes(pid);
	const double elapsed = (MonotonicMilliseconds() - start) / 1000.0;
	std::map<std::string, long> byName;
	long total = 0;
	for (const auto& [id, thread] : after) {
		const auto old = before.find(id);
		const long used = thread.second - (old != before.end() ? old->second.second : 0);
		byName[thread.first] += used;
		total += used;
	}
	for (const auto& [name, used] : byName) {
		if (used > 0)
			threads->emplace_back(name, 100.0 * (double)used / (double)ticks / elapsed);
	}
	std::sort(threads->begin(), threads->end(),
		[](const auto& a, const auto& b) { return a.second > b.second; });
	return 100.0 * (double)total / (double)ticks / elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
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
		printf("program_start_bench: no JACK server (MELVANTA_TEST_JACK_SERVER): no sound or "
			   "idle figure with a server\n");

	// The home of every run: the first start into it is the cold one.
	AppDriver driver(false);
	const std::string untitled = "Untitled - ";
	AppWindow window;
	const Run cold = StartOnce(driver, untitled, ears.get(), keys.get(), &window);
	const double coldClose = Close(driver, window);

	const int32_t warmRuns = bench::QuickPass() ? 1 : 5;
	const double idleSeconds = bench::QuickPass() ? 5 : 60;
	std::vector<double> frames, usables, sounds, memories, closes;
	double idleCpu = -1;
	std::vector<std::pair<std::string, double>> idleThreads;
	for (int32_t i = 0; i < warmRuns; i++) {
		const Run warm = StartOnce(driver, untitled, ears.get(), keys.get(), &window);
		frames.push_back(warm.firstFrame);
		usables.push_back(warm.usable);
		sounds.push_back(warm.sound);
		memories.push_back(warm.OwnMemory());
		// The idle of the last start, with the song empty and nothing playing.
		if (i == warmRuns - 1 && warm.usable >= 0 && ears != nullptr)
			idleCpu = IdleCpu(driver.Pid(), idleSeconds, &idleThreads);
		closes.push_back(Close(driver, window));
	}

	// The long song, opened at the start.
	const std::string song = PrepareSong(driver.UserFolder());
	std::vector<double> songUsables, songMemories;
	for (int32_t i = 0; !song.empty() && i < warmRuns; i++) {
		const Run run =
			StartOnce(driver, std::string(kSongName) + " - ", nullptr, nullptr, &window);
		songUsables.push_back(run.usable);
		songMemories.push_back(run.OwnMemory());
		(void)Close(driver, window);
	}

	printf("program_start_bench (%s; warm figures are medians of %d)\n",
		AppDriver::ProgramPath().c_str(), (int)warmRuns);
	printf("%-60s %8.1f ms   (warm %.1f ms; the splash, not judged)\n",
		"exec to the first painted frame, cold", cold.firstFrame, Median(frames));
	Print("exec to the usable window (pages and title), cold", cold.usable, kUsableTargetMs, "ms",
		false);
	Print("exec to the usable window (pages and title), warm", Median(usables), kUsableTargetMs,
		"ms");
	Print("  the same, ahead of the other music programs", Median(usables), kUsableAheadTargetMs,
		"ms");
	Print("own resident memory 5 s after, first start", cold.OwnMemory(), kIdleMemoryTargetMiB,
		"MiB", false);
	Print("own resident memory 5 s after, idle", Median(memories), kIdleMemoryTargetMiB, "MiB");
	if (song.empty())
		printf("the song of %d tracks x %d bars could not be written: no figures of it\n",
			(int)kSongTracks, (int)kSongBars);
	else {
		char what[96];
		snprintf(what, sizeof(what), "exec to the usable window, %d x %d song, warm",
			(int)kSongTracks, (int)kSongBars);
		Print(what, Median(songUsables), kUsableTargetMs, "ms");
		Print("  the same, ahead of the other music programs", Median(songUsables),
			kUsableAheadTargetMs, "ms");
		snprintf(what, sizeof(what), "own resident memory 5 s after, %d x %d song",
			(int)kSongTracks, (int)kSongBars);
		Print(what, Median(songMemories), kSongMemoryTargetMiB, "MiB");
	}
	Print("exec until the default instrument sounds, warm", Median(sounds), kSoundTargetMs, "ms");
	Print("exec until the default instrument sounds, cold", cold.sound, kSoundTargetMs, "ms",
		false);
	if (ears != nullptr) {
		char what[96];
		snprintf(what, sizeof(what), "idle processor time over %.0f s with JACK (%% of a core)",
			idleSeconds);
		if (idleCpu < 0)
			printf("%-60s %10s\n", what, "n/a");
		else
			printf("%-60s %8.2f %%    target < %.0f %%   %s\n", what, idleCpu,
				kIdleCpuTargetPercent, bench::Verdict(idleCpu < kIdleCpuTargetPercent));
		for (const auto& [name, percent] : idleThreads)
			printf("    thread %-20s %6.2f %%\n", name.c_str(), percent);
	}
	Print("close request to exit, warm", Median(closes), kCloseTargetMs, "ms");
	Print("close request to exit, cold", coldClose, kCloseTargetMs, "ms", false);
	return 0;
}
