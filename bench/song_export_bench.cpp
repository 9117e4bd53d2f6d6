// The editor's file commands on a long song: its render to a WAV file (the offline path of the
// song player and the synthesizer a live play uses) against fluidsynth's own render (`fluidsynth
// -F`) of the same song's MIDI export with the same SoundFont, and the editor's Save and Open of
// that song. The editor runs in this process on the headless window backend with its audio
// output disabled, as the shell's tests start it. Each figure beside its target; the best of the
// rounds counts. --quick: a small song, one round, judged on nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/SoundFile.h"
#include "framework/PApplication.h"
#include "framework/PPreferenceFile.h"
#include "graphics/PNativeFont.h"
#include "platform/PlatWindow.h"
#include "playback/AudioRenderer.h"
#include "playback/PlaybackSetup.h"
#include "support/SketchSong.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIInit.h"

#include "App.h"
#include "BenchSupport.h"
#include "EditorWindow.h"

namespace {

constexpr double kRenderRatioTarget = 1.1;
constexpr double kFileTargetMs = 50.0;
constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;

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

// A song at 120 beats a minute: every track on a channel of its own (the drum channel left out,
// channels shared past fifteen tracks) with a placement of four bars every four bars, a note on
// every beat, and on every other track on every half beat, over two octaves and a half.
void WriteSong(const std::string& path)
{
	Composition song;
	OutlineSketchSong(&song, "Long Song", Bars() * kBar);
	for (int32 t = 0; t < Tracks(); t++) {
		Track* track = song.AddTrack(nullptr);
		const int32 channel = t % 15;
		track->SetMidiChannel(channel < 9 ? channel + 1 : channel + 2);
		const int32 step = t % 2 == 0 ? kBeat : kBeat / 2;
		for (int32 bar = 0; bar < Bars(); bar += 4) {
			std::vector<SketchNote> notes;
			for (int32 tick = 0, n = 0; tick < 4 * kBar; tick += step, n++)
				notes.push_back({tick, step * 3 / 4, 48 + (t * 5 + bar + n * 7) % 30});
			(void)PlaceSketchNotes(track, bar * kBar, 4 * kBar, notes, 0.6f, 80);
		}
	}
	if (song.Save(path.c_str()) != P_OK)
		std::fprintf(stderr, "the song could not be written to %s\n", path.c_str());
}

// The length of a WAV file in seconds; 0 when it cannot be read.
double WavSeconds(const std::string& path)
{
	SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
	if (file.InitCheck() != P_OK || file.Format() == nullptr || file.Format()->sampleRate == 0
		|| file.Format()->channels != 2 || file.Format()->bitsPerSample != 16)
		return 0;
	std::vector<int16> block(2 * 8192);
	int64 frames = 0;
	int64 count = 8192;
	while (file.ReadFrames(block.data(), &count) == P_OK && count > 0) {
		frames += count;
		count = 8192;
	}
	return (double)frames / file.Format()->sampleRate;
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
	// fluidsynth at the editor's rate and with its synthesizer's settings: reverb on, chorus off.
	const std::string ours = folder.File("ours.wav");
	const std::string theirs = folder.File("fluidsynth.wav");
	const std::string command = "fluidsynth -ni -q -R 1 -C 0 -T wav -O s16 -r "
		+ std::to_string(rate) + " -F '" + theirs + "' '" + soundFont + "' '" + midi
		+ "' >/dev/null 2>&1";
	double render = 1e30, fluid = 1e30;
	for (int32 round = 0; round < Rounds(); round++) {
		double start = bench::Seconds();
		if (editor->RenderToSoundFile(ours.c_str(), true) != P_OK) {
			std::fprintf(stderr, "the render to a sound file failed\n");
			return 1;
		}
		render = std::min(render, bench::Seconds() - start);
		start = bench::Seconds();
		if (std::system(command.c_str()) != 0) {
			std::fprintf(stderr, "fluidsynth failed: %s\n", command.c_str());
			return 1;
		}
		fluid = std::min(fluid, bench::Seconds() - start);
	}

	std::printf("song of %d tracks x %d bars, %d Hz, %s\n", Tracks(), Bars(), rate,
		soundFont.c_str());
	std::printf("render to WAV: %.3f s (%.1f s of sound) | fluidsynth -F of the MIDI export: "
				"%.3f s (%.1f s of sound) | ratio %.2fx   target <= %.1fx: %s\n",
		render, WavSeconds(ours), fluid, WavSeconds(theirs), render / fluid, kRenderRatioTarget,
		bench::Verdict(render / fluid <= kRenderRatioTarget));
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
