// Playback in the real program as a user hears it: Space plays the composition through the test
// services' JACK server, a JACK client of the test's own records what the program sends out, and
// the notes it finds there must sound at the times the program's own render of the composition
// (its WAV export) puts them; Space again stops: no note starts after the stop, the note that
// sounds then ends, and the output dies away. A song of twenty presets opened at the start (its
// sounds read only once the window shows its pages) plays a note of each.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "app/AppDriver.h"
#include "audio/SoundFile.h"
#include "framework/PPreferenceFile.h"
#include "music/Instrument.h"
#include "playback/SoundFontManager.h"

#include "ProgramCommandRow.h"

namespace {

constexpr int32_t kBeatTicks = 256;
// 120 beats a minute.
constexpr double kBeatSeconds = 0.5;
// An organ of the General MIDI SoundFont holds a note at full level until its note-off: a note
// the stop forgets keeps sounding, where a piano's would fade by itself.
constexpr int32_t kOrganProgram = 16;
// Where Space stops the song: a quarter of a beat into the long note at beat 16, which would
// otherwise sound on for another 3.4 s; short notes follow at beats 18 and 20, a long one at 24.
constexpr double kStopBeat = 16.25;
// After the stop: within this the output must fall below -60 dB full scale, and the recording
// goes on this long, past the note at beat 24 the stopped song must not play.
constexpr double kDecaySeconds = 2.0;
constexpr double kAfterStopSeconds = 4.5;
// An onset heard live may stand this far from where the render puts it: two periods of the
// test server (256 frames at 48 kHz) and the analysis's 5 ms step.
constexpr double kOnsetTolerance = 0.015;
constexpr int32_t kTakes = 3;

// Eight half-beat notes, one on every beat, then long notes of seven beats every eight beats,
// and two short ones over the second.
std::vector<SongNote> PlaybackSong()
{
	std::vector<SongNote> notes;
	for (int32_t beat = 0; beat < 8; beat++)
		notes.push_back({beat * kBeatTicks, kBeatTicks / 2, 60 + beat});
	for (int32_t beat : {8, 16, 24})
		notes.push_back({beat * kBeatTicks, 7 * kBeatTicks, 55 + beat / 4});
	for (int32_t beat : {18, 20})
		notes.push_back({beat * kBeatTicks, kBeatTicks / 2, 72});
	return notes;
}

// The organ's name in the instrument file the program wrote for the SoundFont at its first
// start; empty when there is none.
std::string OrganName(const std::string& folder, const char* soundFont)
{
	std::ifstream file(folder + "/DB/" + GetFileNamePart(soundFont) + ".mvINST");
	const std::string program = "_program=" + std::to_string(kOrganProgram) + "; _bank=0;";
	std::string line;
	while (std::getline(file, line)) {
		const size_t name = line.find("name=\"");
		if (line.find(program) == std::string::npos || name != 0)
			continue;
		const size_t end = line.find('"', name + 6);
		return end != std::string::npos ? line.substr(name + 6, end - name - 6) : std::string();
	}
	return std::string();
}

// A JACK client that records the mono mix of the two ports it is connected to, from its
// activation on, into a buffer sized before it starts.
class PlaybackCapture {
public:
	PlaybackCapture() : fSamples((size_t)(120 * 48000)) {}
	~PlaybackCapture()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
	}

	PlaybackCapture(const PlaybackCapture&) = delete;
	PlaybackCapture& operator=(const PlaybackCapture&) = delete;

	// Connects to the server and waits for the program's two audio outputs; empty, or why not.
	std::string Open(const char* server)
	{
		jack_status_t status;
		fClient = jack_client_open("MelvantaTestCapture",
			(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
		if (fClient == nullptr)
			return std::string("no JACK client on ") + server;
		fRate = (int32_t)jack_get_sample_rate(fClient);
		for (int32_t i = 0; i < 2; i++) {
			fPorts[i] = jack_port_register(fClient, i == 0 ? "in_1" : "in_2",
				JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
			if (fPorts[i] == nullptr)
				return "the capture's ports could not be registered";
		}
		if (jack_set_process_callback(fClient, _Process, this) != 0
			|| jack_set_xrun_callback(fClient, _Xrun, this) != 0 || jack_activate(fClient) != 0)
			return "the capture could not be activated";
		const bool connected = WaitUntil(
			[&] {
				const char** outputs = jack_get_ports(fClient, "^Melvanta[^:]*:out_",
					JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
				int32_t count = 0;
				while (outputs != nullptr && outputs[count] != nullptr)
					count++;
				const bool both = count >= 2
					&& jack_connect(fClient, outputs[0], jack_port_name(fPorts[0])) == 0
					&& jack_connect(fClient, outputs[1], jack_port_name(fPorts[1])) == 0;
				if (outputs != nullptr)
					jack_free(outputs);
				return both;
			},
			20000);
		return connected ? std::string()
						 : "the program's audio outputs did not appear on the JACK server";
	}

	int32_t Rate() const { return fRate; }
	int64_t Frames() const { return fCount.load(std::memory_order_acquire); }
	int32_t Xruns() const { return fXruns.load(); }
	// Frames of one period of the server: what one missed cycle can hold a client's output back.
	int32_t Period() const
	{
		return fClient != nullptr ? (int32_t)jack_get_buffer_size(fClient) : 0;
	}
	// The server's missed cycles from the frame from up to the frame to of the recording; once
	// it is finished.
	int32_t XrunsBetween(int64_t from, int64_t to) const
	{
		const int32_t count = std::min(fXruns.load(), kMaxXrunFrames);
		int32_t between = 0;
		for (int32_t i = 0; i < count; i++) {
			const int64_t at = (int64_t)(jack_nframes_t)(fXrunFrames[(size_t)i].load() - fOrigin);
			between += at >= from && at < to ? 1 : 0;
		}
		return between;
	}
	bool WaitForFrames(int64_t frames, int32_t timeoutMs) const
	{
		return WaitUntil([&] { return Frames() >= frames; }, timeoutMs);
	}
	// Ends the recording; what was recorded, one sample per frame.
	std::vector<float> Finish()
	{
		jack_deactivate(fClient);
		fSamples.resize((size_t)Frames());
		return fSamples;
	}
	// The recording so far (the process thread only appends past it).
	const float* Samples() const { return fSamples.data(); }

private:
	// JACK's process thread. Each cycle's samples go where the server's frame clock puts them:
	// a cycle the client missed on a busy machine leaves silence in its place rather than
	// moving what follows.
	static int _Process(jack_nframes_t frames, void* argument)
	{
		PlaybackCapture* self = static_cast<PlaybackCapture*>(argument);
		const jack_nframes_t now = jack_last_frame_time(self->fClient);
		if (!self->fStarted) {
			self->fOrigin = now;
			self->fStarted = true;
		}
		const int64_t at = (int64_t)(jack_nframes_t)(now - self->fOrigin);
		const float* left = (const float*)jack_port_get_buffer(self->fPorts[0], frames);
		const float* right = (const float*)jack_port_get_buffer(self->fPorts[1], frames);
		if (at + (int64_t)frames > (int64_t)self->fSamples.size())
			return 0;
		for (jack_nframes_t i = 0; i < frames; i++)
			self->fSamples[(size_t)at + i] = 0.5f * (left[i] + right[i]);
		self->fCount.store(at + (int64_t)frames, std::memory_order_release);
		return 0;
	}
	static int _Xrun(void* argument)
	{
		PlaybackCapture* self = static_cast<PlaybackCapture*>(argument);
		// The server's frame clock; made relative to the recording's first frame once it ended.
		const int32_t index = self->fXruns.load();
		if (index < kMaxXrunFrames)
			self->fXrunFrames[(size_t)index].store(jack_frame_time(self->fClient));
		self->fXruns.fetch_add(1);
		return 0;
	}

	static constexpr int32_t kMaxXrunFrames = 4096;

	jack_client_t* fClient = nullptr;
	jack_port_t* fPorts[2] = {nullptr, nullptr};
	int32_t fRate = 48000;
	bool fStarted = false;
	jack_nframes_t fOrigin = 0;
	std::vector<float> fSamples;
	std::atomic<int64_t> fCount{0};
	std::atomic<int32_t> fXruns{0};
	std::array<std::atomic<jack_nframes_t>, kMaxXrunFrames> fXrunFrames{};
};

// The level (RMS) of the 20 ms from each 5 ms step on: longer than a period of the lowest note,
// so that a steady note has a steady level.
std::vector<double> Levels(const float* samples, int64_t count, int32_t rate)
{
	const int64_t step = rate / 200;
	const int64_t window = rate / 50;
	std::vector<double> levels;
	for (int64_t start = 0; start + window <= count; start += step) {
		double sum = 0;
		for (int64_t i = start; i < start + window; i++)
			sum += (double)samples[i] * samples[i];
		levels.push_back(std::sqrt(sum / (double)window));
	}
	return levels;
}

// Where notes start, in seconds: a step that rises to at least a tenth of the loudest and to four
// times the quietest of the 40 ms before it, 100 ms or more after the onset before. Notes that
// start over a louder one are not told apart.
std::vector<double> Onsets(const std::vector<double>& levels)
{
	const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
	std::vector<double> onsets;
	int64_t last = -1000;
	for (int64_t i = 0; i < (int64_t)levels.size(); i++) {
		// Silence before the first step: a render that sounds at once starts with a note.
		const double before = i == 0
			? 0
			: *std::min_element(levels.begin() + std::max<int64_t>(0, i - 8), levels.begin() + i);
		if (levels[(size_t)i] >= 0.1 * loudest && levels[(size_t)i] >= 4 * before
			&& i - last >= 20) {
			onsets.push_back((double)i * 0.005);
			last = i;
		}
	}
	return onsets;
}

// The program's WAV export, one sample per frame; empty when it cannot be read.
std::vector<float> ReadRender(const std::string& path, int32_t* rate)
{
	std::vector<float> mono;
	SoundFile file(path.c_str(), kSoundFileTypeWav, kSoundFileRead);
	if (file.InitCheck() != P_OK || file.Format() == nullptr || file.Format()->channels != 2
		|| file.Format()->bitsPerSample != 16)
		return mono;
	*rate = (int32_t)file.Format()->sampleRate;
	std::vector<int16_t> block(2 * 4096);
	int64 count = 4096;
	while (file.ReadFrames(block.data(), &count) == P_OK && count > 0) {
		for (int64 i = 0; i < count; i++)
			mono.push_back((float)(block[(size_t)(2 * i)] + block[(size_t)(2 * i + 1)]) / 65536.0f);
		count = 4096;
	}
	return mono;
}

std::string Describe(const std::vector<double>& times)
{
	std::ostringstream text;
	for (double time : times)
		text << " " << time;
	return text.str();
}

// One take: Space, the song heard up to beat 16.25, Space again, and the 4.5 s after it.
struct Take {
	// Onsets before the stop, in seconds from the first, each with the most that the server's
	// missed cycles since the first can have held it back; those after it, in seconds from the
	// take's start.
	std::vector<double> played;
	std::vector<double> heldBack;
	std::vector<double> late;
	double stopTime = 0;
	// The level at the stop against the loudest, and the loudest from 2 s after the stop on.
	double stopLevel = 0;
	double loudest = 0;
	double loudestAfter = 0;
	int32_t xruns = 0;
};

void PlayAndStop(AppDriver& driver, const AppWindow& window, Take* take)
{
	PlaybackCapture capture;
	const std::string refused = capture.Open(getenv("MELVANTA_TEST_JACK_SERVER"));
	ASSERT_EQ(refused, "");
	const int32_t rate = capture.Rate();
	const int64_t step = rate / 200;

	// Space plays: the first note comes out within a few seconds.
	driver.MoveTo(window, window.width / 2, 110);
	// The server's cycles settle after the connections (0.3 s of them); the take's missed
	// cycles are counted from here.
	ASSERT_TRUE(capture.WaitForFrames(capture.Frames() + rate * 3 / 10, 10000));
	const int32_t xrunsBefore = capture.Xruns();
	const int64_t pressed = capture.Frames();
	driver.Key("space");
	int64_t first = -1;
	(void)WaitUntil([&] {
		const std::vector<double> levels =
			Levels(capture.Samples() + pressed, capture.Frames() - pressed, rate);
		for (size_t i = 0; i < levels.size(); i++) {
			if (levels[i] > 1e-3) {
				first = pressed + (int64_t)i * step;
				return true;
			}
		}
		return false;
	});
	ASSERT_GE(first, 0) << "Space played nothing on the JACK server";

	// Space again, a quarter beat into the long note at beat 16.
	const int64_t stopAt = first + (int64_t)(kStopBeat * kBeatSeconds * rate);
	ASSERT_TRUE(capture.WaitForFrames(stopAt, 20000));
	const int64_t stopped = capture.Frames();
	driver.Key("space");
	ASSERT_TRUE(capture.WaitForFrames(stopped + (int64_t)(kAfterStopSeconds * rate), 20000));
	const std::vector<float> heard = capture.Finish();
	take->xruns = capture.Xruns() - xrunsBefore;
	const std::vector<double> levels = Levels(heard.data(), (int64_t)heard.size(), rate);
	take->stopTime = (double)stopped / rate;
	// A missed cycle only ever delays what the program plays, by one period at most: a note
	// due before the stop may come after it by that much, never earlier than due.
	const std::vector<double> onsets = Onsets(levels);
	ASSERT_FALSE(onsets.empty());
	const int64_t firstOnset = (int64_t)(onsets.front() * rate);
	for (double time : onsets) {
		const double held = (double)capture.XrunsBetween(firstOnset, (int64_t)(time * rate))
			* capture.Period() / rate;
		if (time - held < take->stopTime) {
			take->played.push_back(time - onsets.front());
			take->heldBack.push_back(held);
		} else
			take->late.push_back(time);
	}
	take->loudest = *std::max_element(levels.begin(), levels.end());
	const size_t stopStep = (size_t)(stopped / step);
	take->stopLevel = levels[std::min(stopStep, levels.size() - 1)];
	for (size_t i = stopStep + (size_t)(kDecaySeconds * 200); i < levels.size(); i++)
		take->loudestAfter = std::max(take->loudestAfter, levels[i]);
}

// What is wrong with the times of the take's notes against the render's; empty when nothing.
std::string TimingFaults(const Take& take, const std::vector<double>& due)
{
	std::ostringstream faults;
	if (take.played.size() != due.size())
		faults << "heard" << Describe(take.played) << "\nrendered" << Describe(due) << "\n";
	for (size_t i = 0; i < due.size() && i < take.played.size(); i++) {
		const double off = take.played[i] - due[i];
		if (off < -kOnsetTolerance || off > kOnsetTolerance + take.heldBack[i])
			faults << "note " << i << " at " << take.played[i] << " s, rendered at " << due[i]
				   << " s (missed cycles may hold it back " << take.heldBack[i] << " s)\n";
	}
	if (!take.late.empty())
		faults << "notes started after the stop (" << take.stopTime << " s) at"
			   << Describe(take.late) << "\n";
	return faults.str();
}

// Why the program's playback cannot be heard here; empty when it can.
std::string WhyNotPlayed()
{
	const std::string missing = AppDriver::MissingServices(true);
	if (!missing.empty())
		return missing;
	if (!std::filesystem::is_regular_file(kDefaultGMSoundFont))
		return std::string("no General MIDI SoundFont at ") + kDefaultGMSoundFont
			+ " (tools/install-deps.sh)";
	return std::string();
}

// The program's first start into the driver's empty home.
AppWindow StartFirstTime(AppDriver& driver)
{
	std::filesystem::create_directories(driver.UserFolder());
	return driver.StartEditor({}, "Untitled - Melvanta 2.2");
}

}  // namespace

TEST(ProgramPlaybackX11, SpacePlaysTheNotesThroughJackAtTheirTimesAndStopsThemAll)
{
	if (const std::string why = WhyNotPlayed(); !why.empty())
		GTEST_SKIP() << why;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	AppWindow window = StartFirstTime(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	std::vector<int32_t> commands;
	int32_t row = 0;
	ASSERT_TRUE(FindCommands(driver, window, &commands, &row));

	// The song, on the organ of the instruments the program made of the SoundFont, is what
	// New starts from.
	const std::string organ = OrganName(driver.UserFolder(), kDefaultGMSoundFont);
	ASSERT_NE(organ, "") << "no organ in the program's instruments of " << kDefaultGMSoundFont;
	WriteSong(folder + "/default.mvCOMP", PlaybackSong(), 32 * kBeatTicks,
		GetFileNamePart(kDefaultGMSoundFont), organ.c_str());
	// New shows the song's 32 beats in the song view.
	const ScreenPicture beforeNew = driver.Capture(window);
	driver.Click(window, commands[0], row);
	ASSERT_TRUE(driver.WaitForChange(window,
		ScreenArea{0, window.height / 2, window.width, window.height - 40}, beforeNew, 10000));

	// The composition's own render, by the program's WAV export.
	const std::string renderPath = folder + "/render.wav";
	driver.Click(window, commands[5], row);
	ASSERT_TRUE(AnswerPanel(driver, renderPath));
	ASSERT_TRUE(WaitForFile(renderPath));
	int32_t renderRate = 0;
	const std::vector<float> render = ReadRender(renderPath, &renderRate);
	ASSERT_GT(renderRate, 0) << renderPath;
	std::vector<double> expected =
		Onsets(Levels(render.data(), (int64_t)render.size(), renderRate));
	ASSERT_FALSE(expected.empty()) << "the render is silent";
	const double renderStart = expected.front();
	// The render's notes before the stop are the song's: the short ones on the first eight
	// beats, then the long ones on beats 8 and 16.
	std::vector<double> due;
	for (double time : expected) {
		if (time - renderStart < kStopBeat * kBeatSeconds)
			due.push_back(time - renderStart);
	}
	const std::vector<double> beats = {0, 1, 2, 3, 4, 5, 6, 7, 8, 16};
	ASSERT_EQ(due.size(), beats.size()) << Describe(expected);
	for (size_t i = 0; i < beats.size(); i++)
		EXPECT_NEAR(due[i], beats[i] * kBeatSeconds, kOnsetTolerance) << "rendered note " << i;

	// The notes before the stop must sound at the render's times from the first, never earlier
	// and later only by what the server's missed cycles since the first explain; none after the
	// stop. A take in which the server missed cycles and that misses the times is taken again,
	// and the last take's faults fail the test whatever the server missed.
	std::string faults;
	bool judged = false;
	for (int32_t takes = 0; takes < kTakes && !judged; takes++) {
		if (takes > 0)
			driver.Key("Home");
		Take take;
		PlayAndStop(driver, window, &take);
		if (HasFatalFailure())
			return;
		// Every take is judged for the stop: the note that sounded at the stop ends, and
		// 2 s later everything is below -60 dB full scale.
		EXPECT_GT(take.stopLevel, 0.1 * take.loudest)
			<< "the long note was not sounding at the stop (take " << takes + 1 << ")";
		EXPECT_LT(take.loudestAfter, 1e-3) << "the output 2 s after the stop is at "
										   << 20 * std::log10(std::max(take.loudestAfter, 1e-12))
										   << " dB (take " << takes + 1 << ")";
		faults = TimingFaults(take, due);
		judged = faults.empty() || take.xruns == 0;
		if (!faults.empty())
			faults += "\n(take " + std::to_string(takes + 1) + ", " + std::to_string(take.xruns)
				+ " missed server cycles)";
	}
	EXPECT_EQ(faults, "");

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
}

namespace {

// Twenty General MIDI programs whose notes start at once (pianos, mallets, organs, guitars,
// basses, plucked strings, leads): a note of each is heard where it begins.
constexpr int32_t kTwentyPrograms[20] = {0, 2, 4, 6, 8, 9, 11, 13, 16, 19, 24, 26, 27, 32, 33, 45,
	46, 47, 80, 81};
// A note every two beats, a quarter of a beat long.
constexpr int32_t kPresetNoteSpacing = 2 * kBeatTicks;

// The instruments the program made of the SoundFont at its first start, by program of bank 0.
std::map<int32_t, std::string> SoundFontPresets(const std::string& folder, const char* soundFont)
{
	std::map<int32_t, std::string> presets;
	std::ifstream file(folder + "/DB/" + GetFileNamePart(soundFont) + ".mvINST");
	std::string line;
	while (std::getline(file, line)) {
		const size_t program = line.find("_program=");
		if (line.rfind("name=\"", 0) != 0 || program == std::string::npos
			|| line.find("_bank=0;") == std::string::npos)
			continue;
		const size_t end = line.find('"', 6);
		if (end != std::string::npos)
			presets[std::atoi(line.c_str() + program + 9)] = line.substr(6, end - 6);
	}
	return presets;
}

}  // namespace

TEST(ProgramPlaybackX11, ASongOpenedAtTheStartPlaysEachOfItsTwentyPresets)
{
#ifdef __SANITIZE_THREAD__
	GTEST_SKIP() << "under the thread sanitizer the synthesizer renders slower than real time: "
					"each preset's note in its place is judged in the other builds";
#endif
	if (const std::string why = WhyNotPlayed(); !why.empty())
		GTEST_SKIP() << why;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	// The first start makes the instruments of the SoundFont.
	AppWindow window = StartFirstTime(driver);
	ASSERT_TRUE(window) << driver.StandardError();
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000));
	const std::map<int32_t, std::string> presets = SoundFontPresets(folder, kDefaultGMSoundFont);

	// Twenty tracks, each on a preset of its own (sixteen channels: the last four share theirs
	// with the first four), and one note of each in turn; the song opens at the next start.
	Composition song;
	OutlineSketchSong(&song, "Twenty Presets", 20 * kPresetNoteSpacing + 4 * kBeatTicks);
	// The tracks' descriptions point at their records until the song is written.
	std::vector<std::unique_ptr<DBRecord>> records;
	for (int32_t t = 0; t < 20; t++) {
		const auto preset = presets.find(kTwentyPrograms[t]);
		ASSERT_NE(preset, presets.end()) << "no preset of program " << kTwentyPrograms[t];
		records.push_back(std::make_unique<DBRecord>());
		StrCopy(records.back()->fGroupPath, GetFileNamePart(kDefaultGMSoundFont));
		Instrument instrument;
		StrCopy(instrument.fName, preset->second.c_str());
		instrument.fRecord = records.back().get();
		instrument.fKind = kInstrumentKindMIDI;
		Track* track = song.AddTrack(&instrument);
		track->SetMidiChannel((uint8)(t % 16 + 1));
		ASSERT_TRUE(PlaceSketchNotes(track, t * kPresetNoteSpacing, kPresetNoteSpacing,
			{{0, kBeatTicks / 4, 60}}, 1.0f, 110));
	}
	const std::string path = folder + "/Twenty Presets.mvCOMP";
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
	{
		PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), false);
		settings.SetInt32("open_last", 1, true);
		settings.SetString("lastsession", path.c_str(), true);
		ASSERT_EQ(settings.Save(), P_OK);
	}

	window = driver.StartEditor({}, "Twenty Presets - Melvanta 2.2");
	ASSERT_TRUE(window) << driver.StandardError();
	PlaybackCapture capture;
	ASSERT_EQ(capture.Open(getenv("MELVANTA_TEST_JACK_SERVER")), "");
	const int32_t rate = capture.Rate();
	driver.MoveTo(window, window.width / 2, 110);
	usleep(300000);
	const int64_t pressed = capture.Frames();
	driver.Key("space");
	const double seconds = 20 * kPresetNoteSpacing / (double)kBeatTicks * kBeatSeconds + 1.0;
	ASSERT_TRUE(capture.WaitForFrames(pressed + (int64_t)((seconds + 4.0) * rate), 60000));
	const std::vector<float> heard = capture.Finish();
	const std::vector<double> levels =
		Levels(heard.data() + pressed, (int64_t)heard.size() - pressed, rate);
	size_t first = 0;
	while (first < levels.size() && levels[first] < 1e-3)
		first++;
	ASSERT_LT(first, levels.size()) << "Space played nothing on the JACK server";

	// Each note near where it is due after the first (the server's missed cycles may hold one
	// back a little): it sounds, and it is a note of its own, rising well above what the notes
	// before it left sounding.
	const int32_t spacing = (int32_t)(kPresetNoteSpacing / (double)kBeatTicks * kBeatSeconds * 200);
	for (int32_t t = 1; t < 20; t++) {
		const int32_t due = (int32_t)first + t * spacing;
		ASSERT_LT(due + 40, (int32_t)levels.size());
		double loudest = 0, rise = 0;
		for (int32_t i = due - 10; i < due + 30; i++) {
			double before = 0;
			for (int32_t k = i - 6; k < i; k++)
				before = std::max(before, levels[(size_t)k]);
			loudest = std::max(loudest, levels[(size_t)i + 4]);
			rise = std::max(rise, levels[(size_t)i + 4] / (before + 1e-6));
		}
		EXPECT_GT(loudest, 1e-3) << "track " << t + 1 << " (program " << kTwentyPrograms[t]
								 << ") was silent";
		EXPECT_GT(rise, 2.0) << "track " << t + 1 << " (program " << kTwentyPrograms[t]
							 << ") did not start a note of its own";
	}

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
}
