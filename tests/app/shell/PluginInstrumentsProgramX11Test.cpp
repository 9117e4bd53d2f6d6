// Plug-in instruments in the real program as a Linux musician has them: amsynth and the dpf
// instruments from Debian in the home's ~/.vst, which the program looks through once its window
// is up. Each instrument is chosen for the song's track from the track panel's instrument menu
// and heard through the test JACK server, each unlike the SoundFont piano; amsynth's editor opens
// from the panel and closes five times while the song plays; a preset chosen for it comes back,
// sounding the same and shown the same, after the song is saved, the program quit and started
// again and the song opened; a control turned in amsynth's own editor comes back with the preset
// when the killed program recovers; the track's row on the Mixer page sets the level heard; and
// each instrument's song exported as a WAV file sounds as it is heard. ZynAddSubFX, where Debian's
// package of it is installed, is heard on a track whose channel was another; LSP's sampler, given
// a sample by a drop on its editor, plays it and exports it as it plays.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/ProgramInspectorPanel.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"
#include "framework/PPreferenceFile.h"
#include "music/RecordFile.h"
#include "platform/XdndTestSource.h"
#include "support/JackCapture.h"

#include "MixerOnScreen.h"
#include "PluginProgramSupport.h"
#include "ProgramCommandRow.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemPlugins = "/usr/lib/vst";
// In the order of their names, as the menus list them after the SoundFonts.
const char* const kInstruments[] = {"amsynth_vst.so", "Kars-vst.so", "Nekobi-vst.so"};
constexpr const char* kEffect = "3BandEQ-vst.so";
// ZynAddSubFX's first part listens on channel 1 alone.
constexpr const char* kZynAddSubFX = "ZynAddSubFX.so";
// The instrument menu over the General MIDI groups and the first start's two SoundFonts: the
// first plug-in's entry is the fifth.
constexpr int32_t kFirstPluginEntry = 4;
// LSP's sampler, as Debian packages it: a small file for each plug-in, which loads the library
// of them all beside it. It plays its sample on one key, A3 until the user chooses another; its
// entry in the instrument menu follows the three instruments above. Its editor takes a sample
// dropped on the sample's field.
constexpr const char* kLspFolder = "/usr/lib/vst/lsp-plugins";
constexpr const char* kLspSampler = "sampler-mono.so";
constexpr const char* kLspLibraryPrefix = "lsp-plugins-vst2-";
constexpr int32_t kLspKey = 57;
constexpr int32_t kLspEntry = kFirstPluginEntry + 3;
constexpr int32_t kLspSampleX = 240, kLspSampleY = 270;
// The command row's WAV export.
constexpr size_t kExportWav = 5;
// The middles of the track panel's Instrument and Preset rows, from its top left. The menus
// are as wide as their choices and the Edit and Save buttons stand after them: each row's
// controls are found on the screen (ControlsInRow).
constexpr int32_t kInstrumentRowY = 179, kPresetRowY = 204;
// The middle of the Volume knob in amsynth's editor, from the editor's top left, and the
// knob's reach around it.
constexpr int32_t kVolumeKnobX = 548, kVolumeKnobY = 45;
constexpr int32_t kKnobRadius = 24;
constexpr int32_t kRate = 48000;
// A take: the song's first bar, eight notes at 120 a minute of half a beat each; the song goes
// on for three bars more, which the editor's showings play through.
constexpr double kTakeSeconds = 2.0;
constexpr int32_t kSongBars = 4;
// An envelope step: 5 ms; two takes are held against each other up to 50 ms apart, as far as
// their first sounds, found by a level, may stand from the notes.
constexpr int32_t kEnvelopeStep = kRate / 200;
constexpr int32_t kEnvelopeWindow = kRate / 20;
constexpr int32_t kEnvelopeLags = 10;
// The most takes of a play held against its export.
constexpr int32_t kTakes = 4;

std::string PicturePathOf(const char* leaf)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + leaf;
}

std::string Listing(const std::string& folder)
{
	std::string names;
	for (const auto& entry : fs::directory_iterator(folder))
		names += "\n  " + entry.path().filename().string();
	return names;
}

// The first instrument of a plug-in's instrument file, as the program wrote it.
std::string PresetOf(const std::string& folder, const char* plugin)
{
	std::ifstream file(folder + "/DB/" + plugin + ".mvINST");
	std::string line;
	while (std::getline(file, line)) {
		if (line.rfind("name=\"", 0) != 0)
			continue;
		const size_t end = line.find('"', 6);
		return end != std::string::npos ? line.substr(6, end - 6) : std::string();
	}
	return std::string();
}

// One take of the song, heard from its first sound on.
struct Take {
	std::vector<float> samples;

	double Rms() const
	{
		double sum = 0;
		for (float s : samples)
			sum += (double)s * s;
		return samples.empty() ? 0.0 : std::sqrt(sum / (double)samples.size());
	}
	// The level over 50 ms, every 5 ms: the notes' course, not the beats of their partials.
	std::vector<double> Envelope() const
	{
		std::vector<double> envelope;
		for (size_t at = 0; at + kEnvelopeWindow <= samples.size(); at += kEnvelopeStep) {
			double sum = 0;
			for (size_t i = at; i < at + kEnvelopeWindow; i++)
				sum += (double)samples[i] * samples[i];
			envelope.push_back(std::sqrt(sum / kEnvelopeWindow));
		}
		return envelope;
	}
	// How fast the sound changes from one frame to the next against its level: a brighter
	// sound's overtones raise it.
	double Brightness() const
	{
		double level = 0, change = 0;
		for (size_t i = 1; i < samples.size(); i++) {
			level += (double)samples[i] * samples[i];
			const double step = (double)samples[i] - samples[i - 1];
			change += step * step;
		}
		return level > 0 ? std::sqrt(change / level) : 0.0;
	}
};

double Correlation(const std::vector<double>& a, const std::vector<double>& b);

// How many pixels of two pictures of one place differ.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
	size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
	for (size_t i = 0; i < a.size() && i < b.size(); i++)
		count += a[i] != b[i] ? 1 : 0;
	return count;
}

// The best correlation of the two envelopes, one shifted against the other.
double EnvelopeCorrelation(const Take& first, const Take& second)
{
	const std::vector<double> a = first.Envelope();
	const std::vector<double> b = second.Envelope();
	double best = -1.0;
	for (int32_t lag = -kEnvelopeLags; lag <= kEnvelopeLags; lag++) {
		const size_t skipA = lag > 0 ? (size_t)lag : 0;
		const size_t skipB = lag < 0 ? (size_t)-lag : 0;
		if (skipA >= a.size() || skipB >= b.size())
			continue;
		best = std::max(best,
			Correlation(std::vector<double>(a.begin() + (long)skipA, a.end()),
				std::vector<double>(b.begin() + (long)skipB, b.end())));
	}
	return best;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
	const size_t n = std::min(a.size(), b.size());
	if (n < 2)
		return 0.0;
	double meanA = 0, meanB = 0;
	for (size_t i = 0; i < n; i++) {
		meanA += a[i];
		meanB += b[i];
	}
	meanA /= (double)n;
	meanB /= (double)n;
	double ab = 0, aa = 0, bb = 0;
	for (size_t i = 0; i < n; i++) {
		ab += (a[i] - meanA) * (b[i] - meanB);
		aa += (a[i] - meanA) * (a[i] - meanA);
		bb += (b[i] - meanB) * (b[i] - meanB);
	}
	return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// A WAV file's format and its first channel, read from its RIFF chunks wherever they stand and
// scaled as the export scales: full scale is 32767.
struct WavSound {
	int32_t format = 0;
	int32_t channels = 0;
	int32_t rate = 0;
	int32_t bits = 0;
	std::vector<float> first;
};

// What keeps the file from being a whole 16-bit PCM WAV file; empty when nothing does.
std::string ReadWav(const std::string& path, WavSound* sound)
{
	std::ifstream in(path, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	auto word = [&](size_t at) {
		return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8;
	};
	auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
	if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
		return "no RIFF WAVE header";
	if (dword(4) != bytes.size() - 8)
		return "the RIFF size is " + std::to_string(dword(4)) + " in a file of "
			+ std::to_string(bytes.size()) + " bytes";
	size_t blockAlign = 0;
	for (size_t at = 12; at + 8 <= bytes.size();) {
		const std::string id = bytes.substr(at, 4);
		const size_t size = dword(at + 4);
		const size_t body = at + 8;
		if (size > bytes.size() - body)
			return "the '" + id + "' chunk runs past the file's end";
		if (id == "fmt ") {
			if (size < 16)
				return "a fmt chunk of " + std::to_string(size) + " bytes";
			sound->format = (int32_t)word(body);
			sound->channels = (int32_t)word(body + 2);
			sound->rate = (int32_t)dword(body + 4);
			blockAlign = word(body + 12);
			sound->bits = (int32_t)word(body + 14);
		} else if (id == "data") {
			if (blockAlign == 0)
				return "no fmt chunk before the data";
			if (sound->format != 1 || sound->bits != 16 || sound->channels < 1
				|| blockAlign != 2 * (size_t)sound->channels)
				return "format " + std::to_string(sound->format) + ", "
					+ std::to_string(sound->channels) + " channels of "
					+ std::to_string(sound->bits) + " bits in blocks of "
					+ std::to_string(blockAlign) + " bytes";
			if (size % blockAlign != 0)
				return "a part frame at the data's end";
			for (size_t frame = body; frame < body + size; frame += blockAlign)
				sound->first.push_back((float)(int16_t)word(frame) / 32767.0f);
			return std::string();
		}
		at = body + size + (size & 1);
	}
	return "no data chunk";
}

class PluginInstrumentsX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		for (const char* plugin : kInstruments) {
			if (!fs::exists(fs::path(kSystemPlugins) / plugin))
				GTEST_SKIP() << kSystemPlugins << "/" << plugin
							 << " is not installed (Debian packages amsynth and dpf-plugins-vst; "
								"tools/install-deps.sh installs them)";
		}
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		// Plug-ins and the libraries their editors load keep memory to the end of the process
		// and leave no frame of ours to tell them by: the program's own leaks are checked by
		// every other program test.
		const char* options = getenv("ASAN_OPTIONS");
		const std::string asan = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
		fDriver->SetEnvironment("ASAN_OPTIONS", asan.c_str());
		const std::string plugins = fDriver->Home() + "/.vst";
		fs::create_directories(plugins);
		for (const char* plugin : kInstruments)
			fs::create_symlink(fs::path(kSystemPlugins) / plugin, fs::path(plugins) / plugin);
		if (fs::exists(fs::path(kSystemPlugins) / kEffect))
			fs::create_symlink(fs::path(kSystemPlugins) / kEffect, fs::path(plugins) / kEffect);
		fPluginFiles = std::distance(fs::directory_iterator(plugins), fs::directory_iterator());
		fCapture.reset(new JackCapture((int64)kRate * 300));
		ASSERT_TRUE(fCapture->Open("MelvantaPluginCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	}

	// ZynAddSubFX put beside the other plug-ins for the next start; false where it is not
	// installed.
	bool LinkZynAddSubFX()
	{
		const fs::path zyn = fs::path(kSystemPlugins) / kZynAddSubFX;
		if (!fs::exists(zyn))
			return false;
		fs::create_symlink(zyn, fs::path(fDriver->Home()) / ".vst" / kZynAddSubFX);
		fPluginFiles++;
		return true;
	}

	// The program started on the song, once its plug-in library is in: the track's panel open
	// (its top left in fLeft, fTop). The track's plug-in, when given, is its file name and the
	// instrument's name.
	// The song's bars and its notes' length in ticks (eight notes a bar) may be given, the
	// track's channel and whether the user chose it, and one key for every note in place of the
	// four from middle C up.
	void StartOnSong(const char* plugin = nullptr, const char* instrument = nullptr,
		int32_t bars = kSongBars, int32_t noteLength = 96, uint8 channel = 1,
		bool channelChosen = true, int32_t key = -1)
	{
		const std::string folder = fDriver->UserFolder();
		fs::create_directories(folder);
		std::vector<SongNote> notes;
		for (int32_t i = 0; i < 8 * bars; i++)
			notes.push_back({i * 128, noteLength, key >= 0 ? key : 60 + (i % 4) * 3});
		WriteSong(folder + "/default.mvCOMP", notes, 1024 * bars, plugin, instrument,
			plugin != nullptr ? kInstrumentKindVST : kInstrumentKindMIDI, channel, channelChosen);
		ASSERT_NO_FATAL_FAILURE(StartAgain());
		ASSERT_NO_FATAL_FAILURE(WaitForLibrary());
		OpenTrackPanel();
	}
	void StartAgain()
	{
		fWindow = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
		ASSERT_TRUE(fWindow) << fDriver->StandardError();
		ASSERT_TRUE(fCapture->ConnectToProgram());
		ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, fWindow, &fCellX, &fCellY, &fPicture));
		ASSERT_TRUE(songviewtest::WaitForGreetingToGo(*fDriver, fWindow, &fPicture));
	}
	void WaitForLibrary()
	{
		const double end = MonotonicMilliseconds() + 60000;
		while (!LibraryRemembered(fDriver->UserFolder(), (size_t)fPluginFiles)) {
			ASSERT_LT(MonotonicMilliseconds(), end) << "the plug-in library was never ready";
			usleep(100000);
		}
	}
	void OpenTrackPanel()
	{
		const ScreenPicture before = fDriver->Capture(fWindow);
		fDriver->Click(fWindow, fCellX - 60, fCellY + kSongViewRulerHeight + 6, 3);
		ScreenPicture panel;
		ASSERT_TRUE(FindNewEditingPanel(*fDriver, fWindow, before, &fLeft, &fTop, &panel));
		// Its right: where its green ends along its title's row, past the title.
		fRight = fLeft + 80;
		while (fRight < panel.width && IsPanelGreen(panel.At(fRight, fTop + 10)))
			fRight++;
	}

	// The panel's controls across its row at y from its top left, in the window's picture.
	std::vector<RowControl> Controls(const ScreenPicture& picture, int32_t y) const
	{
		return ControlsInRow(picture, fLeft, fRight, fTop + y);
	}

	// The entry at index of the menu first in the panel's row at y from its top left; the
	// version the choice recorded.
	std::string Choose(int32_t y, int32_t index)
	{
		const std::string folder = fDriver->UserFolder();
		const size_t versions = ProgramVersions(folder, nullptr, fSongFile).size();
		// The panel is built again after a change of its track: a press that comes meanwhile
		// finds the field it was aimed at gone, and is pressed again, as a user would.
		const ScreenPicture before = fDriver->Capture(fWindow);
		ScreenPicture menu = before;
		bool open = false;
		for (int32_t press = 0; press < 3 && !open; press++) {
			const std::vector<RowControl> controls = Controls(fDriver->Capture(fWindow), y);
			if (controls.empty()) {
				usleep(500000);
				continue;
			}
			fDriver->Click(fWindow, controls[0].Middle(), fTop + y);
			open = fDriver->WaitForPicture(
				fWindow,
				[&](const ScreenPicture& p) {
					return songviewtest::CountMenuPixels(p, before) > 3000;
				},
				10000, &menu);
		}
		EXPECT_TRUE(open) << menu.WritePng(PicturePathOf("program-plugin-menu-failed.png"));

		// From the first entry on, wherever the menu opened its list, and the pointer off it.
		fDriver->MoveTo(fWindow, fWindow.width - 4, fWindow.height - 4);
		usleep(200000);
		fDriver->Key("Home");
		for (int32_t i = 0; i < index; i++)
			fDriver->Key("Down");
		fDriver->Key("Return");
		std::vector<std::string> now;
		const double end = MonotonicMilliseconds() + 10000;
		while ((now = ProgramVersions(folder, nullptr, fSongFile)).size() <= versions
			&& MonotonicMilliseconds() < end)
			usleep(50000);
		return now.size() > versions ? now.back() : std::string();
	}

	// The song's first bar played from its start and heard, then stopped.
	Take Play()
	{
		Take take;
		const int64 pressed = fCapture->Frames();
		fDriver->Key("space");
		if (!WaitFor([&] { return fCapture->FirstSoundAfter(pressed) >= 0; }, 5000))
			return take;
		const int64 first = fCapture->FirstSoundAfter(pressed);
		const int64 frames = (int64)(kTakeSeconds * kRate);
		(void)WaitFor([&] { return fCapture->Frames() > first + frames; }, 10000);
		const float* samples = fCapture->Samples();
		take.samples.assign(samples + first,
			samples + std::min(first + frames, fCapture->Frames()));
		Stop();
		return take;
	}
	// Space stops, Home puts the cursor back at the start; the sound dies away.
	void Stop()
	{
		fDriver->Key("space");
		usleep(300000);
		fDriver->Key("Home");
		usleep(700000);
	}

	// The song's first bar as heard against the song's WAV export, written to path through the
	// command row's button at commands and row: the export holds the take's course at the take's
	// level.
	void ExpectExportSoundsAsPlay(const char* name, const std::string& path,
		const std::vector<int32_t>& commands, int32_t row)
	{
		// A take in which the server missed a cycle lost what the program played in it, which
		// the machine's load can make come late: it is taken again, and the last is judged
		// whatever the server missed.
		Take played;
		int32_t missed = 0;
		for (int32_t takes = 0; takes < kTakes; takes++) {
			const int32_t before = fCapture->Client().Xruns();
			played = Play();
			missed = fCapture->Client().Xruns() - before;
			if (missed == 0)
				break;
		}
		ASSERT_EQ(played.samples.size(), (size_t)(kTakeSeconds * kRate))
			<< "the take was cut short";
		// An instrument whose notes start from fresh noise (Kars) plays the bar otherwise each
		// time: its export can be held only to the level of a play.
		const Take again = Play();
		const double repeat = EnvelopeCorrelation(again, played);
		const bool repeatable = repeat > 0.95;

		fDriver->Click(fWindow, commands[kExportWav], row);
		ASSERT_TRUE(AnswerPanel(*fDriver, path));
		ASSERT_TRUE(WaitForFile(path)) << fDriver->StandardError();
		WavSound sound;
		ASSERT_EQ(ReadWav(path, &sound), "") << path;
		EXPECT_EQ(sound.channels, 2);
		ASSERT_EQ(sound.rate, kRate);
		const auto first = std::find_if(sound.first.begin(), sound.first.end(),
			[](float s) { return std::fabs(s) > JackCapture::kSoundLevel; });
		ASSERT_GE(sound.first.end() - first, (long)played.samples.size())
			<< "the export's sound is shorter than the take";
		Take exported;
		exported.samples.assign(first, first + (long)played.samples.size());
		const double course = EnvelopeCorrelation(exported, played);
		const double decibels = 20.0 * std::log10(exported.Rms() / played.Rms());
		printf("%s: the export's envelope correlation with the play %.4f, its level %+.3f dB "
			   "(%d cycles missed in the take; two plays correlate %.4f)\n",
			name, course, decibels, (int)missed, repeat);
		if (repeatable) {
			EXPECT_GT(course, 0.95) << "the export's course is another";
			EXPECT_LT(std::fabs(decibels), 0.5)
				<< "the export is " << decibels << " dB from the play";
		} else {
			// Two of its plays differ by up to about 2.5 dB; an export at another level than
			// the play (twice as loud is 6 dB) is still told.
			EXPECT_LT(std::fabs(decibels), 4.0)
				<< "the export is " << decibels << " dB from the play";
		}
	}

	// amsynth's editor from the panel's Edit button, once it has drawn its controls.
	void OpenEditor(AppWindow* editor)
	{
		const std::vector<RowControl> row = Controls(fDriver->Capture(fWindow), kInstrumentRowY);
		ASSERT_EQ(row.size(), 2u);
		fDriver->Click(fWindow, row[1].Middle(), fTop + kInstrumentRowY);
		*editor = fDriver->WaitForWindow("vstieditor", 10000);
		ASSERT_TRUE(*editor) << "the editor did not open" << fDriver->StandardError();
		usleep(1000000);
	}
	void CloseEditor(const AppWindow& editor)
	{
		fDriver->RequestClose(editor);
		ASSERT_TRUE(WaitFor([&] { return !fDriver->FindWindow("vstieditor"); }, 10000))
			<< "the editor did not close";
		fDriver->Focus(fWindow);
	}
	// The pixels of amsynth's Volume knob in its editor.
	std::vector<uint32_t> VolumeKnob(const AppWindow& editor)
	{
		const ScreenPicture face = fDriver->Capture(editor);
		std::vector<uint32_t> pixels;
		for (int32_t y = kVolumeKnobY - kKnobRadius; y < kVolumeKnobY + kKnobRadius; y++)
			for (int32_t x = kVolumeKnobX - kKnobRadius; x < kVolumeKnobX + kKnobRadius; x++)
				pixels.push_back(face.At(x, y));
		return pixels;
	}

	bool WaitFor(const std::function<bool()>& test, int32_t timeoutMs)
	{
		const double end = MonotonicMilliseconds() + timeoutMs;
		while (!test()) {
			if (MonotonicMilliseconds() > end)
				return false;
			usleep(10000);
		}
		return true;
	}

	std::unique_ptr<AppDriver> fDriver;
	std::unique_ptr<JackCapture> fCapture;
	AppWindow fWindow;
	ScreenPicture fPicture;
	int32_t fCellX = -1, fCellY = -1;
	int32_t fLeft = 0, fTop = 0, fRight = 0;
	long fPluginFiles = 0;
	// The song's file once it is saved; empty while it is untitled.
	std::string fSongFile;
};

// The picture's pixels inside the rectangle (left, top, right, bottom), in rows.
std::vector<uint32_t> PixelsIn(const ScreenPicture& picture, int32_t left, int32_t top,
	int32_t right, int32_t bottom)
{
	std::vector<uint32_t> pixels;
	for (int32_t y = top; y < bottom; y++)
		for (int32_t x = left; x < right; x++)
			pixels.push_back(picture.At(x, y));
	return pixels;
}

// The sliders' fields on the Mixer page, white above their values and light green below, as
// bands from the top: the rows where one runs for more than 150 pixels (the value's mark and the
// label's text cross it in places), each band's top row and its widest run.
struct SliderField {
	int32_t top;
	int32_t left;
	int32_t right;
};

std::vector<SliderField> SliderFields(const ScreenPicture& picture)
{
	auto field = [](uint32_t c) {
		const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
		return r >= 0xA0 && g >= 0xD0 && b >= 0xA0 && g >= r && g >= b;
	};
	constexpr int32_t kGap = 4;
	constexpr int32_t kFieldHeight = 20;
	std::vector<SliderField> bands;
	bool inBand = false;
	for (int32_t y = 0; y < picture.height; y++) {
		int32_t left = picture.width, right = -1;
		int32_t start = -1, last = -1;
		for (int32_t x = 0; x <= picture.width; x++) {
			const bool on = x < picture.width && field(picture.At(x, y));
			if (on) {
				if (start < 0)
					start = x;
				last = x;
			} else if (start >= 0 && x - last > kGap) {
				if (last - start > 150) {
					left = std::min(left, start);
					right = std::max(right, last + 1);
				}
				start = -1;
			}
		}
		if (right < 0) {
			inBand = false;
			continue;
		}
		// The label's text breaks a field's rows: one within a field's height goes on it.
		if (!inBand && (bands.empty() || y > bands.back().top + kFieldHeight))
			bands.push_back({y, left, right});
		bands.back().left = std::min(bands.back().left, left);
		bands.back().right = std::max(bands.back().right, right);
		inBand = true;
	}
	return bands;
}

}  // namespace

TEST_F(PluginInstrumentsX11, EachInstrumentIsHeardItsEditorOpensAndItsPresetComesBack)
{
	MixerGeometry mixer;
	ASSERT_TRUE(MeasureMixer(&mixer));
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	const Take piano = Play();
	ASSERT_GT(piano.Rms(), 0.003) << "the SoundFont piano sounded nothing";

	Take firstPreset;
	// Each instrument from the menu, heard, and not as the piano: its level's course or its
	// brightness is another.
	for (int32_t i = 0; i < (int32_t)std::size(kInstruments); i++) {
		SCOPED_TRACE(kInstruments[i]);
		const std::string preset = PresetOf(folder, kInstruments[i]);
		ASSERT_FALSE(preset.empty())
			<< "no instrument file for " << kInstruments[i] << " in " << folder << "/DB"
			<< Listing(folder + "/DB") << fDriver->StandardError();
		EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry + i),
			"Instrument '" + preset + "' selected");
		const Take take = Play();
		const double correlation = EnvelopeCorrelation(take, piano);
		const double brightness = take.Brightness() / piano.Brightness();
		EXPECT_GT(take.Rms(), 0.003) << "nothing heard";
		if (i == 0)
			firstPreset = take;
		EXPECT_TRUE(correlation < 0.9 || brightness < 0.8 || brightness > 1.25)
			<< "sounds as the piano: envelope correlation " << correlation << ", brightness x"
			<< brightness;
	}

	// amsynth again, and the fourth preset of its menu.
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
		"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	const std::string chosen = Choose(kPresetRowY, 3);
	ASSERT_EQ(chosen.rfind("Instrument '", 0), 0u) << chosen;
	ASSERT_NE(chosen, "Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	// The take after the one that follows the change: a voice of the old program may still
	// glide or ring into the first.
	ASSERT_GT(Play().Rms(), 0.003);
	const Take before = Play();
	ASSERT_GT(before.Rms(), 0.003);
	// A preset of another sound: its course or its brightness differs from the first one's,
	// so that the same sound after the reopening is this preset's.
	const double course = EnvelopeCorrelation(firstPreset, before);
	const double brighter = before.Brightness() / firstPreset.Brightness();
	ASSERT_TRUE(course < 0.8 || brighter < 0.8 || brighter > 1.25)
		<< "the preset sounds as the first: envelope correlation " << course << ", brightness x"
		<< brighter;
	// The Preset row's menu and Save button as they show the preset, and the Edit button.
	const ScreenPicture shown = fDriver->Capture(fWindow);
	const std::vector<RowControl> presetRow = Controls(shown, kPresetRowY);
	const std::vector<RowControl> instrumentRow = Controls(shown, kInstrumentRowY);
	ASSERT_EQ(presetRow.size(), 2u) << shown.WritePng(PicturePathOf("program-plugin-panel.png"));
	ASSERT_EQ(instrumentRow.size(), 2u)
		<< shown.WritePng(PicturePathOf("program-plugin-panel.png"));
	const int32_t presetLeft = presetRow[0].left - fLeft, presetRight = presetRow[1].right - fLeft;
	const std::vector<uint32_t> presetField = PixelsIn(shown, fLeft + presetLeft,
		fTop + kPresetRowY - 9, fLeft + presetRight, fTop + kPresetRowY + 9);

	// Its editor, from the panel's Edit button, opens and closes five times while the song
	// plays; the program plays on.
	fDriver->Key("space");
	for (int32_t round = 0; round < 5; round++) {
		SCOPED_TRACE(round);
		fDriver->Click(fWindow, instrumentRow[1].Middle(), fTop + kInstrumentRowY);
		const AppWindow editor = fDriver->WaitForWindow("vstieditor", 10000);
		ASSERT_TRUE(editor) << "the editor did not open" << fDriver->StandardError();
		usleep(600000);
		if (round == 4) {
			// The plug-in has drawn its controls: more than a few colours.
			const ScreenPicture face = fDriver->Capture(editor);
			EXPECT_TRUE(face.WritePng(PicturePathOf("program-plugin-editor.png")));
			std::vector<uint32_t> colours(face.pixels);
			std::sort(colours.begin(), colours.end());
			EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 50);
		}
		fDriver->RequestClose(editor);
		ASSERT_TRUE(WaitFor([&] { return !fDriver->FindWindow("vstieditor"); }, 10000))
			<< "the editor did not close";
		ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	}
	Stop();

	// Saved, quit, started again and opened: the same preset shown, the same sound.
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
	fSongFile = folder + "/Plugged.mvCOMP";
	fDriver->Click(fWindow, commands[3], row);
	ASSERT_TRUE(AnswerPanel(*fDriver, fSongFile));
	ASSERT_TRUE(WaitForFile(fSongFile));
	ASSERT_TRUE(fDriver->WaitForTitle(fWindow, "Plugged", 10000));
	fDriver->RequestClose(fWindow);
	ASSERT_TRUE(fDriver->WaitForExit(30000)) << fDriver->StandardError();
	EXPECT_EQ(fDriver->ExitStatus(), 0) << fDriver->StandardError();

	fWindow = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(fWindow) << fDriver->StandardError();
	ASSERT_TRUE(fCapture->ConnectToProgram());
	ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
	fDriver->Click(fWindow, commands[1], row);
	ASSERT_TRUE(AnswerPanel(*fDriver, fSongFile));
	ASSERT_TRUE(fDriver->WaitForTitle(fWindow, "Plugged", 20000))
		<< fDriver->WindowTitle(fWindow)
		<< fDriver->Capture(fWindow).WritePng(PicturePathOf("program-plugin-open-failed.png"))
		<< fDriver->StandardError();
	ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, fWindow, &fCellX, &fCellY, &fPicture));
	ASSERT_NO_FATAL_FAILURE(OpenTrackPanel());
	const ScreenPicture reopened = fDriver->Capture(fWindow);
	EXPECT_TRUE(reopened.WritePng(PicturePathOf("program-plugin-reopened.png")));
	EXPECT_EQ(PixelsIn(reopened, fLeft + presetLeft, fTop + kPresetRowY - 9, fLeft + presetRight,
				  fTop + kPresetRowY + 9),
		presetField)
		<< "the preset shown is another";
	const Take after = Play();
	EXPECT_GT(EnvelopeCorrelation(after, before), 0.95);
	EXPECT_NEAR(after.Brightness(), before.Brightness(), 0.1 * before.Brightness());
	EXPECT_NEAR(after.Rms(), before.Rms(), 0.2 * before.Rms());

	// The Mixer page's row of the track's plug-in: its slider at a tenth is a gain of 0.2.
	fDriver->Click(fWindow, (int32_t)mixer.tab.x, (int32_t)mixer.tab.y);
	ScreenPicture page;
	std::vector<SliderField> fields;
	ASSERT_TRUE(fDriver->WaitForPicture(
		fWindow, [&](const ScreenPicture& p) { return (fields = SliderFields(p)).size() >= 3; },
		10000, &page))
		<< page.WritePng(PicturePathOf("program-plugin-mixer-failed.png"));
	EXPECT_TRUE(page.WritePng(PicturePathOf("program-plugin-mixer.png")));
	// Below the SoundFont's and the master's.
	const int32_t sliderY = fields[2].top + 4;
	const int32_t sliderLeft = fields[2].left;
	const int32_t sliderRight = fields[2].right;
	fDriver->Click(fWindow, sliderLeft + (sliderRight - sliderLeft) / 10, sliderY);
	usleep(500000);

	const Take lowered = Play();
	EXPECT_GT(lowered.Rms(), 0.02 * after.Rms());
	EXPECT_LT(lowered.Rms(), 0.4 * after.Rms()) << "the row's slider left the level";
}

// Each instrument chosen for the song's track, the song played and heard, then exported from the
// command row as a WAV file: from its first sound on, found as the take's is, the file's first
// channel holds the take's course at the take's level.
TEST_F(PluginInstrumentsX11, EachInstrumentsWavExportSoundsAsItsPlay)
{
	// ZynAddSubFX too where it is installed: its entry is the last.
	std::vector<const char*> instruments(std::begin(kInstruments), std::end(kInstruments));
	if (LinkZynAddSubFX())
		instruments.push_back(kZynAddSubFX);
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
	for (int32_t i = 0; i < (int32_t)instruments.size(); i++) {
		SCOPED_TRACE(instruments[i]);
		EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry + i),
			"Instrument '" + PresetOf(folder, instruments[i]) + "' selected");
		// The take after the one that follows the change: a voice of the old instrument may
		// still ring into the first.
		ASSERT_GT(Play().Rms(), 0.003);
		ASSERT_NO_FATAL_FAILURE(ExpectExportSoundsAsPlay(instruments[i],
			folder + "/Export " + std::to_string(i + 1) + ".wav", commands, row));
	}
}

// amsynth's preset chosen from the panel, then its Volume turned down in amsynth's own editor:
// killed and started again, the recovered track plays the preset at the turned level, and the
// editor shows the knob where it was turned.
TEST_F(PluginInstrumentsX11, APluginTrackComesBackWithItsPresetAndItsTurnedControlAfterAKill)
{
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	const Take piano = Play();
	ASSERT_GT(piano.Rms(), 0.003) << "the SoundFont piano sounded nothing";
	// amsynth and its fourth preset, each a version of the untitled song's history.
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
		"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	const std::string chosen = Choose(kPresetRowY, 3);
	ASSERT_EQ(chosen.rfind("Instrument '", 0), 0u) << chosen;
	// The take after the one that follows the change: a voice of the old program may still
	// glide or ring into the first.
	ASSERT_GT(Play().Rms(), 0.003);
	const Take preset = Play();
	ASSERT_GT(preset.Rms(), 0.003);

	// The Volume knob dragged down in the editor, as a hand turns it: the drag is a version.
	AppWindow editor;
	ASSERT_NO_FATAL_FAILURE(OpenEditor(&editor));
	const std::vector<uint32_t> knobAtPreset = VolumeKnob(editor);
	fDriver->DragInForeignWindow(editor, kVolumeKnobX, kVolumeKnobY, kVolumeKnobX,
		kVolumeKnobY + 200, 100);
	std::vector<std::string> versions;
	EXPECT_TRUE(WaitFor(
		[&] {
			versions = ProgramVersions(folder);
			return !versions.empty() && versions.back() == "*VSTi parameter changed";
		},
		5000))
		<< "no version of the turned control; the last: "
		<< (versions.empty() ? std::string() : versions.back());
	EXPECT_EQ(std::count(versions.begin(), versions.end(), "*VSTi parameter changed"), 1)
		<< "the drag is not one version";
	// Closed, and the program's window given the keyboard again by a click on its title.
	ASSERT_NO_FATAL_FAILURE(CloseEditor(editor));
	ASSERT_GT(Play().Rms(), 0.001);
	const Take before = Play();
	ASSERT_GT(before.Rms(), 0.001);
	ASSERT_LT(before.Rms(), 0.4 * preset.Rms()) << "the turned Volume left the level";
	// The knob as the editor shows it when opened again, without the drag's value mark.
	ASSERT_NO_FATAL_FAILURE(OpenEditor(&editor));
	const std::vector<uint32_t> knobTurned = VolumeKnob(editor);
	EXPECT_TRUE(fDriver->Capture(editor).WritePng(PicturePathOf("program-plugin-turned.png")));
	EXPECT_GT(Differing(knobTurned, knobAtPreset), 200u) << "the knob did not turn";
	ASSERT_NO_FATAL_FAILURE(CloseEditor(editor));

	// Killed, and started again: the recovered song's track plays the plug-in's preset again,
	// at the turned level.
	fDriver->Signal(SIGKILL);
	ASSERT_TRUE(fDriver->WaitForExit(20000));
	fWindow = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(fWindow) << fDriver->StandardError();
	ASSERT_TRUE(fCapture->ConnectToProgram());
	ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, fWindow, &fCellX, &fCellY, &fPicture));
	ASSERT_TRUE(songviewtest::WaitForGreetingToGo(*fDriver, fWindow, &fPicture));
	ASSERT_GT(Play().Rms(), 0.001);
	const Take after = Play();
	ASSERT_GT(after.Rms(), 0.001) << "the recovered track sounded nothing";
	const double pianoCourse = EnvelopeCorrelation(after, piano);
	const double brightness = after.Brightness() / piano.Brightness();
	EXPECT_TRUE(pianoCourse < 0.9 || brightness < 0.8 || brightness > 1.25)
		<< "the recovered track sounds as the piano: envelope correlation " << pianoCourse
		<< ", brightness x" << brightness;
	EXPECT_GT(EnvelopeCorrelation(after, before), 0.95);
	EXPECT_NEAR(after.Brightness(), before.Brightness(), 0.1 * before.Brightness());
	// Nearer the turned level than the preset's, by far.
	EXPECT_NEAR(after.Rms(), before.Rms(), 0.25 * before.Rms())
		<< "the recovered track plays at another level than the turned one (the preset's: "
		<< preset.Rms() << ")";
	ASSERT_NO_FATAL_FAILURE(OpenTrackPanel());
	EXPECT_TRUE(fDriver->Capture(fWindow).WritePng(PicturePathOf("program-plugin-recovered.png")));
	ASSERT_NO_FATAL_FAILURE(OpenEditor(&editor));
	// Drawn where it was turned to, give or take a step of its mark: far nearer than the preset.
	const size_t turned = Differing(knobTurned, knobAtPreset);
	EXPECT_LT(Differing(VolumeKnob(editor), knobTurned), turned / 5)
		<< "the editor shows the knob elsewhere (" << turned << " pixels turned)";
	EXPECT_TRUE(
		fDriver->Capture(editor).WritePng(PicturePathOf("program-plugin-recovered-editor.png")));
}

// Killed after amsynth's preset was chosen, and started again with the plug-ins of earlier
// starts forgotten: the recovered track waits for this start's scan to find amsynth, then
// plays the preset again.
TEST_F(PluginInstrumentsX11, APluginFirstFoundByTheScanComesBackToTheRecoveredTrack)
{
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
		"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	const std::string chosen = Choose(kPresetRowY, 3);
	ASSERT_EQ(chosen.rfind("Instrument '", 0), 0u) << chosen;
	ASSERT_GT(Play().Rms(), 0.003);
	const Take before = Play();
	ASSERT_GT(before.Rms(), 0.003);

	fDriver->Signal(SIGKILL);
	ASSERT_TRUE(fDriver->WaitForExit(20000));
	{
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), false);
		const PMessage none;
		settings.SetMessage("vstiplugins", &none, true);
		settings.SetMessage("vstilibrary", &none, true);
		ASSERT_EQ(settings.Save(), P_OK);
	}
	ASSERT_NO_FATAL_FAILURE(StartAgain());
	ASSERT_NO_FATAL_FAILURE(WaitForLibrary());
	ASSERT_GT(Play().Rms(), 0.003);
	const Take after = Play();
	ASSERT_GT(after.Rms(), 0.003) << "the recovered track sounded nothing";
	EXPECT_GT(EnvelopeCorrelation(after, before), 0.95);
	EXPECT_NEAR(after.Brightness(), before.Brightness(), 0.1 * before.Brightness());
	ASSERT_NO_FATAL_FAILURE(OpenTrackPanel());
	EXPECT_TRUE(
		fDriver->Capture(fWindow).WritePng(PicturePathOf("program-plugin-scanned-recovered.png")));
}

// A song whose track names a plug-in no folder holds: once the scan is in, the status line
// names it, once, and a save writes the track's choice as the song stored it.
TEST_F(PluginInstrumentsX11, APluginGoneForGoodIsNamedOnceAndItsTrackKeepsItsChoice)
{
	constexpr const char* kGone = "Vanished-vst.so";
	ASSERT_NO_FATAL_FAILURE(StartOnSong(kGone, "Glass Lead"));
	const std::string folder = fDriver->UserFolder();
	ScreenPicture shown;
	const bool named =
		WaitFor([&] { return fDriver->StandardError().find(kGone) != std::string::npos; }, 10000);
	EXPECT_TRUE(named) << fDriver->StandardError();
	EXPECT_TRUE(fDriver->Capture(fWindow).WritePng(PicturePathOf("program-plugin-gone.png")));
	const std::string log = fDriver->StandardError();
	size_t times = 0;
	for (size_t at = log.find(kGone); at != std::string::npos; at = log.find(kGone, at + 1))
		times++;
	EXPECT_EQ(times, 1u) << log;

	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
	fSongFile = folder + "/Gone.mvCOMP";
	fDriver->Click(fWindow, commands[3], row);
	ASSERT_TRUE(AnswerPanel(*fDriver, fSongFile));
	ASSERT_TRUE(WaitForFile(fSongFile));
	usleep(500000);
	std::ifstream in(fSongFile, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	RecordFile::Scramble(bytes.data(), (int32)bytes.size());
	EXPECT_NE(bytes.find(kGone), std::string::npos) << "the saved track names another plug-in";
	EXPECT_NE(bytes.find("Glass Lead"), std::string::npos);
}

// amsynth's editor opened and closed ten times while the song plays, its instance replaced by
// another instrument's and chosen again between the showings: a timer the closed editor left
// runs no freed data of the old instance, and amsynth is never found failed.
TEST_F(PluginInstrumentsX11, AmsynthsEditorOpensTenTimesAcrossInstrumentChanges)
{
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	fDriver->Key("space");
	for (int32_t round = 0; round < 10; round++) {
		SCOPED_TRACE(round);
		EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
			"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
		const std::vector<RowControl> row = Controls(fDriver->Capture(fWindow), kInstrumentRowY);
		ASSERT_EQ(row.size(), 2u);
		fDriver->Click(fWindow, row[1].Middle(), fTop + kInstrumentRowY);
		const AppWindow editor = fDriver->WaitForWindow("vstieditor", 10000);
		ASSERT_TRUE(editor) << "the editor did not open" << fDriver->StandardError();
		usleep(600000);
		fDriver->RequestClose(editor);
		ASSERT_TRUE(WaitFor([&] { return !fDriver->FindWindow("vstieditor"); }, 10000))
			<< "the editor did not close";
		EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry + 1),
			"Instrument '" + PresetOf(folder, kInstruments[1]) + "' selected");
		ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	}
	Stop();
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
		"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	EXPECT_GT(Play().Rms(), 0.003) << "amsynth is silent";
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	EXPECT_EQ(fDriver->StandardError().find("it is no longer called"), std::string::npos)
		<< fDriver->StandardError();
}

// amsynth's editor opened and closed before an undo and a redo of its choice, then left open
// across another undo: the program runs on with no sanitizer report, the editor still closes,
// and the redo's amsynth opens its editor again.
TEST_F(PluginInstrumentsX11, AmsynthsEditorOutlivesTheUndoAndTheRedoOfItsChoice)
{
	ASSERT_NO_FATAL_FAILURE(StartOnSong());
	const std::string folder = fDriver->UserFolder();
	const std::string chosen = "Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected";
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry), chosen);
	const auto openEditor = [&] {
		const std::vector<RowControl> row = Controls(fDriver->Capture(fWindow), kInstrumentRowY);
		if (row.size() != 2u)
			return AppWindow();
		fDriver->Click(fWindow, row[1].Middle(), fTop + kInstrumentRowY);
		return fDriver->WaitForWindow("vstieditor", 10000);
	};
	const auto current = [&] {
		std::string text;
		(void)ProgramVersions(folder, &text, fSongFile);
		return text;
	};
	const auto expectAlive = [&](const char* step) {
		SCOPED_TRACE(step);
		ASSERT_TRUE(fDriver->WaitForIdle(fWindow));
		ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
		EXPECT_EQ(fDriver->StandardError().find("Sanitizer"), std::string::npos)
			<< fDriver->StandardError();
	};
	const auto editorGone = [&] {
		return WaitFor([&] { return !fDriver->FindWindow("vstieditor"); }, 10000);
	};

	AppWindow editor = openEditor();
	ASSERT_TRUE(editor) << "the editor did not open" << fDriver->StandardError();
	usleep(600000);
	fDriver->RequestClose(editor);
	ASSERT_TRUE(editorGone()) << "the editor did not close";
	fDriver->Key("z");
	EXPECT_TRUE(WaitFor([&] { return !current().empty() && current() != chosen; }, 10000));
	expectAlive("undo");
	fDriver->Key("y");
	EXPECT_TRUE(WaitFor([&] { return current() == chosen; }, 10000));
	expectAlive("redo");

	editor = openEditor();
	ASSERT_TRUE(editor) << "the redo's amsynth opened no editor" << fDriver->StandardError();
	usleep(600000);
	// The editor took the focus: a press on the main window's status line gives it back.
	fDriver->Click(fWindow, fWindow.width / 2, fWindow.height - 8);
	fDriver->Key("z");
	EXPECT_TRUE(WaitFor([&] { return current() != chosen; }, 10000));
	expectAlive("undo with the editor open");
	// The instrument's instance outlives the undo with its editor, which still closes.
	if (fDriver->FindWindow("vstieditor"))
		fDriver->RequestClose(editor);
	EXPECT_TRUE(editorGone()) << "the editor left open across the undo did not close";
	fDriver->Key("y");
	EXPECT_TRUE(WaitFor([&] { return current() == chosen; }, 10000));
	expectAlive("redo after the editor closed");
	editor = openEditor();
	ASSERT_TRUE(editor) << "amsynth opened no editor after the last redo";
	usleep(600000);
	fDriver->RequestClose(editor);
	EXPECT_TRUE(editorGone());
	expectAlive("the last editor closed");
}

// amsynth's editor opened, drawn and closed ten times while a song of notes that follow one
// another without a rest plays on it: what the server hears of the program never stops for
// longer than a period, neither as a run of silence nor as periods it went on without the
// program. (The first opening's toolkit, without a session bus, once forked the program to
// start one, and the audio thread waited out the fork: two to five periods missed at every
// start.) The test's server is not a real-time one, and on a busy machine a cycle it wakes
// late for goes by unheard too, whichever client it waits for: a gap counts as the program's
// when each of three starts shows one (killed and started again, the song comes back).
TEST_F(PluginInstrumentsX11, AmsynthPlaysOnWithoutAGapWhileItsEditorOpensTenTimes)
{
	// A minute of notes, each ending where the next begins.
	ASSERT_NO_FATAL_FAILURE(StartOnSong(nullptr, nullptr, 32, 128));
	const std::string folder = fDriver->UserFolder();
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry),
		"Instrument '" + PresetOf(folder, kInstruments[0]) + "' selected");
	std::string gaps;
	for (int32_t start = 0; start < 3; start++) {
		SCOPED_TRACE("start " + std::to_string(start));
		if (start > 0) {
			fDriver->Signal(SIGKILL);
			ASSERT_TRUE(fDriver->WaitForExit(20000));
			ASSERT_NO_FATAL_FAILURE(StartAgain());
			ASSERT_NO_FATAL_FAILURE(OpenTrackPanel());
		}
		const std::vector<RowControl> row = Controls(fDriver->Capture(fWindow), kInstrumentRowY);
		ASSERT_EQ(row.size(), 2u);
		const int64 pressed = fCapture->Frames();
		fDriver->Key("space");
		ASSERT_TRUE(WaitFor([&] { return fCapture->FirstSoundAfter(pressed) >= 0; }, 10000))
			<< "amsynth sounded nothing";
		// From the first note's third period on: the first sound may start within a period.
		const int64 from = fCapture->FirstSoundAfter(pressed) + 2 * fCapture->PeriodFrames();
		for (int32_t round = 0; round < 10; round++) {
			SCOPED_TRACE(round);
			fDriver->Click(fWindow, row[1].Middle(), fTop + kInstrumentRowY);
			const AppWindow editor = fDriver->WaitForWindow("vstieditor", 10000);
			ASSERT_TRUE(editor) << "the editor did not open" << fDriver->StandardError();
			usleep(600000);
			fDriver->RequestClose(editor);
			ASSERT_TRUE(WaitFor([&] { return !fDriver->FindWindow("vstieditor"); }, 10000))
				<< "the editor did not close";
			ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
		}
		usleep(300000);
		const int64 to = fCapture->Frames();
		Stop();
		EXPECT_EQ(fDriver->StandardError().find("it is no longer called"), std::string::npos)
			<< fDriver->StandardError();
		const int64 period = fCapture->PeriodFrames();
		ASSERT_GT(period, 0);
		int64 silenceAt = -1, skipAt = -1;
		const int64 silence = fCapture->LongestSilence(from, to, &silenceAt);
		const int64 skip = fCapture->LongestSkip(from, to, &skipAt);
		if (silence <= period && skip <= period) {
			// A start taken again is told, with what the earlier ones heard.
			if (!gaps.empty())
				printf("amsynth played on without a gap at start %d, after:%s\n", (int)start,
					gaps.c_str());
			return;
		}
		gaps += "\n  start " + std::to_string(start) + ": the longest silence "
			+ std::to_string(silence) + " frames, the most frames unheard " + std::to_string(skip);
		if (silence > period)
			gaps += ", silent from " + std::to_string(silenceAt - from);
		if (skip > period)
			gaps += ", unheard before " + std::to_string(skipAt - from);
		gaps += " frames into the openings (" + std::to_string(to - from) + " in all, periods of "
			+ std::to_string(period) + ")";
	}
	ADD_FAILURE() << "a gap longer than a period at every start:" << gaps;
}

// ZynAddSubFX as Debian ships it, chosen for a track on channel 2 that the user never chose (the
// channel a song's second track gets), is heard: a track's own plug-in hears its notes on
// channel 1, where the synthesizer's first part listens.
TEST_F(PluginInstrumentsX11, ZynAddSubFXChosenForATrackOnAnotherChannelIsHeard)
{
	if (!LinkZynAddSubFX())
		GTEST_SKIP() << kSystemPlugins << "/" << kZynAddSubFX
					 << " is not installed (Debian package zynaddsubfx-vst; "
						"tools/install-deps.sh installs it)";
	ASSERT_NO_FATAL_FAILURE(StartOnSong(nullptr, nullptr, kSongBars, 96, 2, false));
	const std::string folder = fDriver->UserFolder();
	const std::string preset = PresetOf(folder, kZynAddSubFX);
	ASSERT_FALSE(preset.empty()) << "no instrument file for " << kZynAddSubFX << " in " << folder
								 << "/DB" << Listing(folder + "/DB") << fDriver->StandardError();
	// Its entry follows the other instruments', in the order of the names.
	EXPECT_EQ(Choose(kInstrumentRowY, kFirstPluginEntry + (int32_t)std::size(kInstruments)),
		"Instrument '" + preset + "' selected");
	EXPECT_GT(Play().Rms(), 0.003) << "ZynAddSubFX sounded nothing";
}

// The window under window (itself included) that takes XDND drops: a plug-in's editor marks its
// own window so. 0 when none does.
Window DropTarget(Display* display, Window window)
{
	const Atom aware = XInternAtom(display, "XdndAware", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, aware, 0, 1, False, AnyPropertyType, &type, &format,
			&count, &after, &data)
			== Success
		&& data != nullptr) {
		XFree(data);
		if (count > 0)
			return window;
	}
	Window root = 0, parent = 0, *children = nullptr;
	unsigned int n = 0;
	if (XQueryTree(display, window, &root, &parent, &children, &n) == 0)
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < n && found == 0; i++)
		found = DropTarget(display, children[i]);
	if (children != nullptr)
		XFree(children);
	return found;
}

// LSP's sampler sounds nothing until a sample made with sox is dragged onto its editor, as from a
// file manager; then the track's notes on its key play the sample, and the song's WAV export
// sounds as the play.
TEST_F(PluginInstrumentsX11, LspsSamplerGivenASampleByADropIsHeardAndExportedAsItPlays)
{
	std::string library;
	if (fs::exists(kLspFolder)) {
		for (const auto& entry : fs::directory_iterator(kLspFolder))
			if (entry.path().filename().string().rfind(kLspLibraryPrefix, 0) == 0)
				library = entry.path().filename().string();
	}
	if (library.empty() || !fs::exists(fs::path(kLspFolder) / kLspSampler))
		GTEST_SKIP() << kLspFolder << " holds no sampler (Debian package lsp-plugins-vst; "
					 << "tools/install-deps.sh installs it)";
	for (const std::string& leaf : {std::string(kLspSampler), library})
		fs::create_symlink(fs::path(kLspFolder) / leaf, fs::path(fDriver->Home()) / ".vst" / leaf);
	fPluginFiles += 2;
	const std::string sample = fDriver->Home() + "/Square A.wav";
	ASSERT_EQ(std::system(("sox -n -r 48000 -b 16 '" + sample
				  + "' synth 0.5 square 220 fade 0 0.5 0.4 2>/dev/null")
							  .c_str()),
		0);
	ASSERT_NO_FATAL_FAILURE(StartOnSong(nullptr, nullptr, kSongBars, 96, 1, true, kLspKey));
	const std::string folder = fDriver->UserFolder();
	ASSERT_EQ(Choose(kInstrumentRowY, kLspEntry),
		"Instrument '" + PresetOf(folder, kLspSampler) + "' selected");
	// The song played a while without a sound, then stopped.
	const int64 pressed = fCapture->Frames();
	fDriver->Key("space");
	usleep(2000000);
	EXPECT_LT(fCapture->FirstSoundAfter(pressed), 0)
		<< "the sampler sounded before it had a sample";
	Stop();

	AppWindow editor;
	ASSERT_NO_FATAL_FAILURE(OpenEditor(&editor));
	Display* display = XOpenDisplay(getenv("MELVANTA_TEST_DISPLAY"));
	ASSERT_NE(display, nullptr);
	const Window target = DropTarget(display, (Window)editor.id);
	XCloseDisplay(display);
	ASSERT_NE(target, 0u) << "the sampler's editor takes no drops";
	// A file manager offers the path with its space escaped, as a URI writes it.
	std::string uri = std::filesystem::absolute(sample).string();
	uri.replace(uri.find(' '), 1, "%20");
	XdndTestSource source(getenv("MELVANTA_TEST_DISPLAY"));
	bool accepted = false;
	ASSERT_TRUE(
		source.DragAndDrop(target, kLspSampleX, kLspSampleY, "file://" + uri + "\r\n", &accepted));
	EXPECT_TRUE(accepted);
	// The sample's wave drawn in its field, in red, once the sampler has read it.
	auto wave = [](const ScreenPicture& p) {
		int32_t red = 0;
		for (int32_t y = kLspSampleY - 60; y < kLspSampleY + 60; y++)
			for (int32_t x = kLspSampleX - 200; x < kLspSampleX + 200; x++) {
				const uint32_t colour = p.At(x, y);
				red += (colour >> 16) > 0x50 && (colour >> 16) > 2 * (colour >> 8 & 0xFF) ? 1 : 0;
			}
		return red > 2000;
	};
	ScreenPicture loaded;
	const bool drawn = fDriver->WaitForPicture(editor, wave, 10000, &loaded);
	(void)loaded.WritePng(PicturePathOf("program-plugin-lsp-sample.png"));
	EXPECT_TRUE(drawn) << "the sampler's editor drew no wave of the sample";
	ASSERT_NO_FATAL_FAILURE(CloseEditor(editor));

	// Heard from the first take after the drop on; the export is held against the takes after it.
	ASSERT_GT(Play().Rms(), 0.003) << "the sampler sounded nothing with its sample";
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(*fDriver, fWindow, &commands, &row));
	ASSERT_NO_FATAL_FAILURE(
		ExpectExportSoundsAsPlay(kLspSampler, folder + "/Sampler.wav", commands, row));
}
