// The editor's file commands on a long song: its render to a WAV file (the offline path of the
// song player and the synthesizer a live play uses) against fluidsynth's own render (`fluidsynth
// -F`) of the same song's MIDI export with the same SoundFont, and the editor's Save and Open of
// that song. Like with like: neither side counts loading the SoundFont (the editor's is loaded at
// its start; fluidsynth's start and load, timed on a song of one note, are taken off its time),
// and both render on one synthesizer thread, then both on four (ours: four synthesizers side
// by side, the export's own way of using the cores; fluidsynth's: its own worker threads). That
// the two renders sound alike is told by how their loudness, 10 ms at a time, correlates. The
// editor runs in this process on the headless window backend with its audio output disabled, as
// the shell's tests start it. Each figure beside its target; the best of the rounds counts.
// --quick: a small song, one round, judged on nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundFile.h"
#include "framework/PApplication.h"
#include "framework/PPreferenceFile.h"
#include "graphics/PNativeFont.h"
#include "platform/PlatWindow.h"
#include "playback/AudioRenderer.h"
#include "playback/PlaybackSetup.h"
#include "playback/SoundFontManager.h"
#include "support/SketchSong.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIInit.h"

#include "App.h"
#include "BenchSupport.h"
#include "EditorWindow.h"

namespace {

constexpr double kRenderRatioTarget = 0.9;
constexpr int32 kWorkerCores = 4;
// The renders' loudness, a value every 10 ms, correlates at least this well at the lag (up to
// kMaxLagMs either way: fluidsynth's player starts on its own clock) where it does best.
constexpr double kLoudnessCorrelationTarget = 0.9;
constexpr int32 kLoudnessWindowMs = 10;
constexpr int32 kMaxLagMs = 200;
constexpr double kFileTargetMs = 50.0;

int32 Tracks()
{
	return bench::Pick(32, 4);
}

int32 Bars()
{
	return bench::Pick(100, 8);
}

int32 Rounds()
{
	return bench::Pick(3, 1);
}

// The song at 120 beats a minute.
void WriteSong(const std::string& path)
{
	if (SaveBeatSong(path.c_str(), "Long Song", Tracks(), Bars()) != P_OK)
		std::fprintf(stderr, "the song could not be written to %s\n", path.c_str());
}

// A 16-bit stereo WAV file's length in seconds and its loudness (the root mean square of both
// channels) in windows of kLoudnessWindowMs; a length of 0 when it cannot be read.
struct WavSound {
	double seconds = 0;
	std::vector<double> loudness;
};

WavSound ReadWav(const std::string& path)
{
	WavSound sound;
	SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
	if (file.InitCheck() != P_OK || file.Format() == nullptr || file.Format()->sampleRate == 0
		|| file.Format()->channels != 2 || file.Format()->bitsPerSample != 16)
		return sound;
	const int64 window = std::max<int64>(file.Format()->sampleRate * kLoudnessWindowMs / 1000, 1);
	std::vector<int16> block(2 * 8192);
	int64 frames = 0;
	int64 count = 8192;
	double sum = 0;
	int64 inWindow = 0;
	while (file.ReadFrames(block.data(), &count) == P_OK && count > 0) {
		for (int64 i = 0; i < count; i++) {
			const double left = block[(size_t)(2 * i)] / 32768.0;
			const double right = block[(size_t)(2 * i + 1)] / 32768.0;
			sum += (left * left + right * right) / 2;
			if (++inWindow == window) {
				sound.loudness.push_back(std::sqrt(sum / (double)window));
				sum = 0;
				inWindow = 0;
			}
		}
		frames += count;
		count = 8192;
	}
	sound.seconds = (double)frames / file.Format()->sampleRate;
	return sound;
}

// The best correlation of the two loudness curves over the lags up to kMaxLagMs either way (the
// windows both cover), and the lag in milliseconds where it was found (b later is positive).
double LoudnessCorrelation(const std::vector<double>& a, const std::vector<double>& b, int32* lagMs)
{
	double best = -1;
	*lagMs = 0;
	const int32 maxLag = kMaxLagMs / kLoudnessWindowMs;
	for (int32 lag = -maxLag; lag <= maxLag; lag++) {
		// The windows i of a with i + lag inside b.
		const int64 from = std::max(0, -lag);
		const int64 to = std::min<int64>((int64)a.size(), (int64)b.size() - lag);
		if (to <= from + 1)
			continue;
		const double n = (double)(to - from);
		double meanA = 0, meanB = 0;
		for (int64 i = from; i < to; i++) {
			meanA += a[(size_t)i];
			meanB += b[(size_t)(i + lag)];
		}
		meanA /= n;
		meanB /= n;
		double ab = 0, aa = 0, bb = 0;
		for (int64 i = from; i < to; i++) {
			const double x = a[(size_t)i] - meanA;
			const double y = b[(size_t)(i + lag)] - meanB;
			ab += x * y;
			aa += x * x;
			bb += y * y;
		}
		const double correlation = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
		if (correlation > best) {
			best = correlation;
			*lagMs = lag * kLoudnessWindowMs;
		}
	}
	return best;
}

// The editor started as the program starts it, over a user folder of its own.
bool StartEditor(const bench::TempFolder& folder, PApplication** app)
{
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	setenv("JACK_NO_START_SERVER", "1", 1);
	setenv("JACK_DEFAULT_SERVER", "melvanta-bench-no-server", 1);
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	(void)UIInit();
	(void)UIControlsInit();
	setenv("MELVANTA_HOME", folder.File("Melvanta").c_str(), 1);
	setenv("MELVANTA_DATA", (std::string(MELVANTA_BUILD_DIR) + "/data").c_str(), 1);
	// No plug-in library scan beside the measured export.
	setenv("VST_PATH", folder.File("vst").c_str(), 1);
	// The file panels' first folder, which the start clears of what killed saves left.
	std::filesystem::create_directories(folder.File("Documents"));
	setenv("XDG_DOCUMENTS_DIR", folder.File("Documents").c_str(), 1);
	SetFilePanelRunner(nullptr);
	*app = new PApplication(kAppSignature);
	(*app)->SetProgramPath(folder.File("bin/melvanta").c_str());
	if (App::SetupDirectories(*app) != P_OK)
		return false;
	App::Settings()->SetString("hostapi", "Audio Disabled", true);
	App::LoadDatabases();
	EditorWindow* editor = EditorWindow::Instance();
	return editor != nullptr && editor->Start(true) == P_OK;
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	const std::string soundFont = FindDefaultSoundFont();
	if (soundFont.empty() || std::system("command -v fluidsynth >/dev/null 2>&1") != 0) {
		std::printf("song export: no General MIDI SoundFont or no fluidsynth "
					"(tools/install-deps.sh); nothing measured\n");
		return 0;
	}
	bench::TempFolder folder("song-export-bench");
	PApplication* app = nullptr;
	if (!StartEditor(folder, &app)) {
		std::fprintf(stderr, "the editor did not start\n");
		return 1;
	}
	EditorWindow* editor = EditorWindow::Instance();
	const int32 rate = editor->AudioEngine()->SampleRate();
	const std::string song = folder.File("long.mvCOMP");
	WriteSong(song);

	// Open of the song, then Save of the opened song to its file; the first Open also stores
	// the file's first version in its history.
	double open = 1e30, save = 1e30;
	for (int32 round = 0; round < Rounds() + 1; round++) {
		double start = bench::Seconds();
		editor->OpenCompositionCommand(song.c_str());
		if (round > 0)
			open = std::min(open, (bench::Seconds() - start) * 1000);
		start = bench::Seconds();
		editor->SaveCommand();
		save = std::min(save, (bench::Seconds() - start) * 1000);
	}

	const std::string midi = folder.File("long.mid");
	status_t exported = P_ERROR;
	if (editor->LockSong()) {
		exported = editor->CurrentComposition()->ExportMidi(midi.c_str());
		editor->UnlockSong();
	}
	if (exported != P_OK) {
		std::fprintf(stderr, "the MIDI export failed\n");
		return 1;
	}
	// A song of one note: what fluidsynth's start and SoundFont load cost.
	const std::string note = folder.File("note.mid");
	{
		Composition one;
		OutlineSketchSong(&one, "One Note", 256);
		(void)PlaceSketchNotes(one.AddTrack(nullptr), 0, 256, {{0, 64, 60}});
		if (one.ExportMidi(note.c_str()) != P_OK) {
			std::fprintf(stderr, "the one-note MIDI export failed\n");
			return 1;
		}
	}
	// fluidsynth at the editor's rate and with its synthesizer's settings: reverb on, chorus off.
	const std::string ours = folder.File("ours.wav");
	const std::string theirs = folder.File("fluidsynth.wav");
	const std::string noteSound = folder.File("note.wav");
	auto fluidsynth = [&](const std::string& input, const std::string& output, int32 cores) {
		const std::string command = "fluidsynth -ni -q -R 1 -C 0 -T wav -O s16 -r "
			+ std::to_string(rate) + " -o synth.cpu-cores=" + std::to_string(cores) + " -F '"
			+ output + "' '" + soundFont + "' '" + input + "' >/dev/null 2>&1";
		const double start = bench::Seconds();
		if (std::system(command.c_str()) != 0) {
			std::fprintf(stderr, "fluidsynth failed: %s\n", command.c_str());
			return -1.0;
		}
		return bench::Seconds() - start;
	};
	SoundFontManager* synth = SoundFontManager::Instance();
	std::printf("song of %d tracks x %d bars, %d Hz, %s; %u cores here\n", Tracks(), Bars(), rate,
		soundFont.c_str(), std::thread::hardware_concurrency());
	const int32 exportSynths = synth->ExportSynths();
	for (int32 cores : {1, kWorkerCores}) {
		// Ours: that many synthesizers side by side; fluidsynth's: that many cores of its own.
		synth->SetExportSynths(cores);
		double render = 1e30, fluid = 1e30, fixed = 1e30;
		for (int32 round = 0; round < Rounds(); round++) {
			double start = bench::Seconds();
			if (editor->RenderToSoundFile(ours.c_str(), true) != P_OK) {
				std::fprintf(stderr, "the render to a sound file failed\n");
				return 1;
			}
			render = std::min(render, bench::Seconds() - start);
			const double whole = fluidsynth(midi, theirs, cores);
			const double startAndLoad = fluidsynth(note, noteSound, cores);
			if (whole < 0 || startAndLoad < 0)
				return 1;
			fluid = std::min(fluid, whole);
			fixed = std::min(fixed, startAndLoad);
		}
		const double theirsAlone = std::max(fluid - fixed, 1e-6);
		const double ratio = render / theirsAlone;
		const WavSound oursSound = ReadWav(ours);
		const WavSound theirsSound = ReadWav(theirs);
		std::printf("%d synthesizer thread%s on both sides: render to WAV %.3f s (%.1f s of sound) "
					"| fluidsynth -F of the MIDI export %.3f s less its start and SoundFont load "
					"%.3f s = %.3f s (%.1f s of sound) | ratio %.2fx   target <= %.1fx: %s\n",
			cores, cores > 1 ? "s" : "", render, oursSound.seconds, fluid, fixed, theirsAlone,
			theirsSound.seconds, ratio, kRenderRatioTarget,
			bench::Verdict(ratio <= kRenderRatioTarget));
		int32 lag = 0;
		const double correlation =
			LoudnessCorrelation(oursSound.loudness, theirsSound.loudness, &lag);
		std::printf("  the two renders' loudness every %d ms: correlation %.3f (fluidsynth's %d ms "
					"later)   target >= %.2f: %s\n",
			kLoudnessWindowMs, correlation, lag, kLoudnessCorrelationTarget,
			bench::Verdict(correlation >= kLoudnessCorrelationTarget));
	}
	synth->SetExportSynths(exportSynths);
	std::printf("Save: %.1f ms   target < %.0f ms: %s\n", save, kFileTargetMs,
		bench::Verdict(save < kFileTargetMs));
	std::printf("Open: %.1f ms   target < %.0f ms: %s\n", open, kFileTargetMs,
		bench::Verdict(open < kFileTargetMs));

	if (!App::ConfirmSaveOnQuit()) {
		PushAlertAnswer(1);
		(void)App::ConfirmSaveOnQuit();
	}
	delete app;
	return 0;
}
