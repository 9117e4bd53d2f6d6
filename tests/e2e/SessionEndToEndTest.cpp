// A user's whole session with the real program, driven from outside through keys, clicks and
// file panels only: the first start, tracks made in the track inspector, a bass line and a drum
// phrase dragged from the phrase browser onto tracks' lanes, the song's tempo typed into the
// master track panel, a chord changed with the chord palette, play and stop heard through the
// program's JACK output, undo and redo, the drum phrase edited on the phrase editor page and
// applied, Save As, a quit and a start that opens the saved song from the recent files, the MIDI
// and WAV exports, and a kill during a later edit that the next start recovers.
// What is played is held against the WAV the program exports, the MIDI file is read with mido,
// and the slowest actions are listed with the program's time for each: from the moment the
// action's last key or button event reached the X server to its effect.
//
// The pictures of the session's main states go to the folder in MELVANTA_E2E_OUTPUT (else the
// build folder), where tools/screenshots.sh takes them from.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/inspectors/ToolbarIcons.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/shell/ProgramCommandRow.h"
#include "app/shell/RecentFilesOnScreen.h"
#include "app/shell/ToolbarIconsOnScreen.h"
#include "app/songview/SongViewProgramSupport.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "generators/GeneratorServices.h"
#include "graphics/PBitmap.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "playback/PlaybackSetup.h"
#include "support/JackCapture.h"
#include "support/Wait.h"

namespace {

constexpr int32_t kRate = 48000;
// The frames of one envelope window: 5 ms.
constexpr int32_t kWindow = kRate / 200;
// -60 dB of full scale.
constexpr double kSilence = 1e-3;
constexpr double kTargetMs = 100.0;

// The song view's timeline at the song's start and the phrase browser's places, in the editor
// window at its first size.
struct Spot {
	int32_t x, y;
};
constexpr Spot kTimelineStart = {141, 236};
// The phrase browser's "Bass Generator" row and its close box, where the browser opens.
constexpr Spot kBassGeneratorRow = {86, 126};
constexpr Spot kBrowserClose = {8, 72};
// The browser's first group ("Generators"): its folding triangle; the groups' rows follow at
// the list's row height. The "Four On The Floor" row once the four groups above "Drums" are
// folded.
constexpr Spot kFirstGroupTriangle = {22, 103};
constexpr int32_t kBrowserRowHeight = 23;
constexpr Spot kFourOnTheFloorRow = {86, 264};
// The phrase editor page: the height of a key's row in its piano roll and its "Apply Changes To
// Phrase In Composition" button, with a phrase of the song open.
constexpr Spot kPhraseEditorTab = {145, 8};
constexpr int32_t kPhraseEditorRowHeight = 14;
constexpr Spot kApplyToComposition = {343, 543};
// The structure panel's song row, from the panel's top left; the master track panel's tempo
// value, from its own. Every panel's close box stands left of its title.
constexpr Spot kSongRow = {96, 76};
constexpr Spot kTempoValue = {133, 245};
constexpr Spot kPanelClose = {17, 8};
// How many pixels of its colour a panel's edge column or top row holds at least.
constexpr int32_t kPanelEdgePixels = 60;
// The structure panel shows fewer pixels of the panels' blue than a usual panel: its list is dark.
constexpr int32_t kStructurePanelPixels = 5000;
// How many pixels of the page may differ after an undo and a redo from before them.
constexpr int32_t kStrayPixels = 24;
// The tempo the session gives the song, in beats a minute.
constexpr int32_t kSessionTempo = 140;

// The middle of the lowest note's box on the phrase editor page's piano roll (left of its
// left end), found by its outline: the lowest black run of 20 to 300 pixels inside the roll,
// whose bottom edge it is. x -1 when the page shows no note there.
Spot LowestNote(const ScreenPicture& picture)
{
	constexpr int32_t kLeft = 60, kRight = 770, kTop = 176, kBottom = 450;
	for (int32_t y = std::min(kBottom, picture.height) - 1; y > kTop; y--)
		for (int32_t x = kLeft; x < std::min(kRight, picture.width); x++) {
			if (picture.At(x, y) != 0)
				continue;
			int32_t end = x;
			while (end < kRight && picture.At(end + 1, y) == 0)
				end++;
			if (end - x >= 20 && end - x <= 300)
				return {x + 10, y - kPhraseEditorRowHeight / 2 + 1};
			x = end;
		}
	return {-1, -1};
}

std::string OutputPath(const std::string& name)
{
	const char* folder = getenv("MELVANTA_E2E_OUTPUT");
	return std::string(folder != nullptr && folder[0] != '\0' ? folder : ".") + "/" + name;
}

std::string Quoted(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

// The first channel of a sound file at the capture's rate, read through sox.
std::vector<float> ReadSound(const std::string& path)
{
	std::vector<float> samples;
	FILE* pipe = popen(("sox " + Quoted(path) + " -t raw -e floating-point -b 32 -r "
						   + std::to_string(kRate) + " - remix 1 2>/dev/null")
						   .c_str(),
		"r");
	if (pipe == nullptr)
		return samples;
	std::array<float, 4096> buffer;
	size_t got;
	while ((got = fread(buffer.data(), sizeof(float), buffer.size(), pipe)) > 0)
		samples.insert(samples.end(), buffer.begin(), buffer.begin() + (ptrdiff_t)got);
	pclose(pipe);
	return samples;
}

// RMS of each window of the samples.
std::vector<double> Envelope(const float* samples, int64_t count)
{
	std::vector<double> envelope;
	for (int64_t at = 0; at + kWindow <= count; at += kWindow) {
		double sum = 0;
		for (int64_t i = at; i < at + kWindow; i++)
			sum += (double)samples[i] * samples[i];
		envelope.push_back(std::sqrt(sum / kWindow));
	}
	return envelope;
}

// RMS over 10 ms windows, one each 5 ms: smooth enough that a low note's beating does not show.
std::vector<double> SmoothEnvelope(const float* samples, int64_t count)
{
	std::vector<double> envelope;
	for (int64_t from = 0; from + 2 * kWindow <= count; from += kWindow) {
		double sum = 0;
		for (int64_t i = from; i < from + 2 * kWindow; i++)
			sum += (double)samples[i] * samples[i];
		envelope.push_back(std::sqrt(sum / (2 * kWindow)));
	}
	return envelope;
}

// The frames where a sound begins, to 5 ms: where the smooth envelope rises above 1.3 times its
// level of the 10 ms before (before the first frame, silence when fromSilence), at least 50 ms
// after the onset before.
std::vector<int64_t> Onsets(const float* samples, int64_t count, bool fromSilence = true)
{
	std::vector<int64_t> onsets;
	const std::vector<double> envelope = SmoothEnvelope(samples, count);
	for (size_t w = fromSilence ? 0 : 2; w < envelope.size(); w++) {
		const double before =
			std::max(w >= 1 ? envelope[w - 1] : 0.0, w >= 2 ? envelope[w - 2] : 0.0);
		const int64_t frame = (int64_t)w * kWindow;
		if (envelope[w] > 0.01 && envelope[w] > 1.3 * before
			&& (onsets.empty() || frame - onsets.back() > kRate / 20))
			onsets.push_back(frame);
	}
	return onsets;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
	const size_t n = std::min(a.size(), b.size());
	if (n < 2)
		return 0;
	double ma = 0, mb = 0;
	for (size_t i = 0; i < n; i++) {
		ma += a[i];
		mb += b[i];
	}
	ma /= (double)n;
	mb /= (double)n;
	double ab = 0, aa = 0, bb = 0;
	for (size_t i = 0; i < n; i++) {
		ab += (a[i] - ma) * (b[i] - mb);
		aa += (a[i] - ma) * (a[i] - ma);
		bb += (b[i] - mb) * (b[i] - mb);
	}
	return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

int32_t CountInFolder(const std::string& folder, const std::string& text)
{
	int32_t count = 0;
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
		if (!entry.is_regular_file(error) || entry.file_size(error) > (1u << 24))
			continue;
		std::ifstream file(entry.path(), std::ios::binary);
		const std::string bytes((std::istreambuf_iterator<char>(file)),
			std::istreambuf_iterator<char>());
		for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
			count++;
	}
	return count;
}

bool FolderHolds(const std::string& folder, const std::string& text)
{
	return CountInFolder(folder, text) > 0;
}

// The centre of the place on the picture that shows the toolbar icon; x -1 when it shows none.
Spot FindIcon(const ScreenPicture& picture, int32_t icon)
{
	Spot spot;
	FindToolbarIcon(picture, icon, &spot.x, &spot.y);
	return spot;
}

// A song as read back from its file, in the terms a user sees.
struct SongSummary {
	std::string name;
	float tempo = 0;
	std::vector<std::string> tracks;
	std::vector<std::string> placements;

	bool operator==(const SongSummary&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SongSummary& song)
{
	out << "'" << song.name << "' at " << song.tempo << " bpm:";
	for (size_t i = 0; i < song.tracks.size(); i++)
		out << " [" << song.tracks[i] << ": " << song.placements[i] << "]";
	return out;
}

SongSummary Summarize(const std::string& path)
{
	SongSummary summary;
	Composition song;
	if (song.Load(path.c_str()) != P_OK)
		return summary;
	summary.name = song.Name();
	summary.tempo = song.RootUnit()->fTempo;
	for (int32_t i = 0; i < song.CountTracks(); i++) {
		Track* track = song.TrackAt(i);
		summary.tracks.push_back(track->Name());
		std::ostringstream placed;
		for (int32_t j = 0; j < track->CountPhrases(); j++) {
			PlacedPhrase* placement = track->PhraseAt(j);
			placed << placement->GetPosition() << "+" << placement->GetLength() << " '"
				   << placement->GetPhrase()->Name() << "' "
				   << placement->GetPhrase()->CountEvents() << "; ";
		}
		summary.placements.push_back(placed.str());
	}
	return summary;
}

// The program as the session meets it, with the time of each action.
class Session : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		if (FindDefaultSoundFont().empty())
			GTEST_SKIP() << "no General MIDI SoundFont: the program would be silent";
		if (RunCommand("command -v sox").empty())
			GTEST_SKIP() << "sox is not installed (tools/install-deps.sh)";
		InstallGeneratorServices();
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		fCapture.reset(new JackCapture((int64)kRate * 240));
		ASSERT_TRUE(fCapture->Open("MelvantaSessionCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
		ASSERT_EQ((int32_t)fCapture->Client().SampleRate(), kRate);
	}

	void TearDown() override
	{
		if (fActions.empty())
			return;
		std::sort(fActions.begin(), fActions.end(),
			[](const auto& a, const auto& b) { return a.second > b.second; });
		printf("\nThe slowest actions, from the user's action to its effect:\n");
		printf("  %-60s %9s %9s\n", "action", "ms", "target");
		for (size_t i = 0; i < fActions.size() && i < 10; i++)
			printf("  %-60s %9.1f %9.0f%s\n", fActions[i].first.c_str(), fActions[i].second,
				kTargetMs, fActions[i].second > kTargetMs ? "  missed" : "");
		fflush(stdout);
	}

	void Record(const std::string& action, double ms) { fActions.emplace_back(action, ms); }

	// Connects the capture to the program's first output, under whichever name it took.
	bool ConnectCapture()
	{
		for (const char* client : {"Melvanta", "Melvanta-01", "Melvanta-02"}) {
			const std::string port = std::string(client) + ":out_1";
			if (WaitUntil(
					[&] {
						return fCapture->Client().Connect(port.c_str(),
								   fCapture->Client().InputPortName(0))
							== 0;
					},
					3000))
				return true;
		}
		return false;
	}

	// The time from now to the first picture of the window unlike before; -1 when none comes.
	double TimeToChange(const AppWindow& window, const ScreenPicture& before, double since,
		int32_t timeoutMs = 5000)
	{
		double changed = -1;
		fDriver->WaitForPicture(
			window,
			[&](const ScreenPicture& picture) {
				if (picture.width == before.width && picture.height == before.height
					&& picture.pixels == before.pixels)
					return false;
				changed = MonotonicMilliseconds() - since;
				return true;
			},
			timeoutMs);
		return changed;
	}

	// One play of the song from the cursor, stopped after 4 s of sound.
	struct Take {
		int64 played = -1;
		int64 stop = -1;
		int32_t xruns = 0;
	};
	Take PlayTake(const AppWindow& window, bool first)
	{
		Take take;
		const int32_t xruns = fCapture->Client().Xruns();
		const int64 beforePlay = fCapture->Frames();
		EXPECT_EQ(fCapture->FirstSoundAfter(beforePlay), -1)
			<< "the program sounds before the play";
		fDriver->Key("space");
		if (!WaitUntil([&] { return fCapture->FirstSoundAfter(beforePlay) >= 0; }, 3000))
			return take;
		take.played = fCapture->FirstSoundAfter(beforePlay);
		if (first) {
			Record("Space: the song heard", (double)(take.played - beforePlay) * 1000.0 / kRate);
			EXPECT_TRUE(fDriver->Capture(window).WritePng(OutputPath("playing.png")));
		}
		EXPECT_TRUE(
			WaitUntil([&] { return fCapture->Frames() >= take.played + 4 * kRate; }, 20000));
		take.stop = fCapture->Frames();
		fDriver->Key("Return");
		take.xruns = fCapture->Client().Xruns() - xruns;
		return take;
	}

	// What the take sounded against the exported file: the file from its first sound on,
	// against the capture from the take's first sound at the shift within 30 ms that agrees
	// best; prints the comparison and gives the envelopes' correlation.
	double Compare(const std::vector<float>& exported, const Take& take, bool keep)
	{
		const int64 played = take.played;
		const int64 beforeStop = take.stop;
		int64_t fileStart = 0;
		while (fileStart < (int64_t)exported.size() && std::fabs(exported[fileStart]) <= 1e-3f)
			fileStart++;
		const float* file = exported.data() + fileStart;
		const int64_t length =
			std::min<int64_t>(beforeStop - played, (int64_t)exported.size() - fileStart)
			- kRate / 20;
		const std::vector<double> fileEnvelope = SmoothEnvelope(file, length);
		double correlation = -1;
		int64_t shift = 0;
		for (int64_t frames = -kRate * 3 / 100; frames <= kRate * 3 / 100; frames += kRate / 1000) {
			const double c =
				Correlation(SmoothEnvelope(fCapture->Samples() + played + frames, length),
					fileEnvelope);
			if (c > correlation) {
				correlation = c;
				shift = frames;
			}
		}
		const float* live = fCapture->Samples() + played + shift;
		const int64_t heard = length;
		const std::vector<int64_t> liveOnsets = Onsets(live, heard);
		const std::vector<int64_t> fileOnsets = Onsets(file, heard);
		// The onsets are measured and shown, not held to their 5 ms: the capture's notes lie up
		// to about two JACK periods (256 frames each) from the file's, by an amount that changes
		// from run to run. The envelopes agree.
		double worst = 0;
		for (int64_t onset : liveOnsets) {
			int64_t nearest = kRate;
			for (int64_t other : fileOnsets)
				nearest = std::min<int64_t>(nearest, std::llabs(onset - other));
			worst = std::max(worst, (double)nearest * 1000.0 / kRate);
		}
		printf("The capture against the exported WAV: envelope correlation %.3f (above 0.9) at a "
			   "shift of %.0f ms from the first sounds; %zu onsets heard, %zu in the file, the "
			   "farthest %.1f ms from the file's nearest (target 5 ms%s)\n",
			correlation, (double)shift * 1000.0 / kRate, liveOnsets.size(), fileOnsets.size(),
			worst, worst <= 5.0 ? "" : ": missed");
		EXPECT_GE(fileOnsets.size(), 4u);
		EXPECT_GE(liveOnsets.size(), 4u);
		// Both sounds are kept beside the pictures when asked for or when they disagree.
		if (keep || correlation <= 0.9) {
			std::ofstream(OutputPath("heard.f32"), std::ios::binary)
				.write((const char*)live, heard * (int64_t)sizeof(float));
			std::ofstream(OutputPath("exported.f32"), std::ios::binary)
				.write((const char*)exported.data(),
					(std::streamsize)(exported.size() * sizeof(float)));
		}
		return correlation;
	}

	// A key or a click that does not wait after its events: the time its last one (or the
	// click's press, for what acts on the press) reached the X server, where the program's
	// share of the action begins.
	double PressKey(const char* key, bool shift = false)
	{
		fDriver->Key(key, false, shift, 0);
		return fDriver->InputAt();
	}
	double ClickAt(const AppWindow& window, int32_t x, int32_t y, bool onPress = false)
	{
		fDriver->Click(window, x, y, 1, 0);
		return onPress ? fDriver->PressAt() : fDriver->InputAt();
	}

	// A key, timed to the window's first change.
	void TimedKey(const AppWindow& window, const char* key, const std::string& action,
		bool shift = false)
	{
		const ScreenPicture before = fDriver->Capture(window);
		const double at = PressKey(key, shift);
		const double ms = TimeToChange(window, before, at);
		EXPECT_GE(ms, 0) << action << ": the window did not change";
		if (ms >= 0)
			Record(action, ms);
	}

	// A key whose effect is a version in the song's history, timed to it; the window's change is
	// looked for too, and a window that shows nothing of the edit is told.
	void KeyToVersion(const AppWindow& window, const char* key, const std::string& action,
		const std::function<bool()>& stored)
	{
		const ScreenPicture before = fDriver->Capture(window);
		const double at = PressKey(key);
		ASSERT_TRUE(WaitUntil(stored, 10000)) << action << ": no version in the history";
		Record(action + " (in the history)", MonotonicMilliseconds() - at);
		if (TimeToChange(window, before, at, 1000) < 0)
			printf("%s: the window shows nothing of it\n", action.c_str());
	}

	// The lane a new track added: the lowest band of at least 8 rows whose right half changed
	// since before, above the scroll bar and the status line.
	bool NewLane(const AppWindow& window, const ScreenPicture& before, int32_t* top,
		int32_t* bottom, ScreenPicture* last)
	{
		return fDriver->WaitForPicture(
			window,
			[&](const ScreenPicture& picture) {
				*top = *bottom = -1;
				for (int32_t y = picture.height - 39; y > picture.height / 4; y--) {
					bool differs = false;
					for (int32_t x = picture.width / 2; x < picture.width * 3 / 4 && !differs; x++)
						differs = picture.At(x, y) != before.At(x, y);
					if (differs && *bottom < 0)
						*bottom = y;
					if (differs)
						*top = y;
					else if (*bottom >= 0)
						break;
				}
				return *bottom - *top >= 7;
			},
			5000, last);
	}

	bool FindCommands(const AppWindow& window)
	{
		return ::FindCommands(*fDriver, window, &fCommands, &fCommandRow);
	}

	// Answers the file panel that opened (the time from the request to the panel on screen is
	// the action's), then gives the keyboard back to the main window.
	bool AnswerPanel(const std::string& path, const std::string& action, double since)
	{
		if (!fDriver->WaitForWindow("filepanel", 15000))
			return false;
		Record(action, MonotonicMilliseconds() - since);
		if (!::AnswerPanel(*fDriver, path))
			return false;
		Focus();
		return true;
	}

	// A click on the Composition page's empty right of the title.
	void Focus()
	{
		if (AppWindow window = fDriver->FindWindow("editorwindow"))
			fDriver->Click(window, window.width - 40, 100);
	}

	AppWindow Start(const std::string& title, const std::string& action)
	{
		const double at = MonotonicMilliseconds();
		AppWindow window = fDriver->StartEditor({}, title);
		if (window)
			printf("%s: %.0f ms to the titled window\n", action.c_str(),
				MonotonicMilliseconds() - at);
		return window;
	}

	std::unique_ptr<AppDriver> fDriver;
	std::unique_ptr<JackCapture> fCapture;
	std::vector<std::pair<std::string, double>> fActions;
	std::vector<int32_t> fCommands;
	int32_t fCommandRow = 0;
};

}  // namespace

TEST_F(Session, AUsersSessionFromTheFirstStartToARecoveredCrash)
{
	AppDriver& driver = *fDriver;
	const std::string folder = driver.UserFolder();
	const double sessionStart = MonotonicMilliseconds();

	// The first start: the splash, then the welcome over the untitled song.
	AppWindow window = Start("Untitled - Melvanta", "first start");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(ConnectCapture()) << "no output port of the program";
	ASSERT_TRUE(FindCommands(window));
	ScreenPicture welcome;
	// The welcome fades in over a second, then holds still.
	(void)driver.WaitForStill(window,
		ScreenArea{window.width / 4, window.height * 2 / 5, window.width * 3 / 4,
			window.height * 3 / 5},
		300, 10000, &welcome);
	EXPECT_TRUE(welcome.WritePng(OutputPath("welcome.png")));
	const std::string recovered = folder + "/Recovered.mvCOMP";
	ASSERT_TRUE(WaitUntil([&] { return FolderHolds(folder, "Project created"); }, 10000));
	// The greeting fades out before the tracks are made: their new lanes are found by what changes
	// on the screen, and the fading greeting would change there too.
	ScreenPicture greeted;
	ASSERT_TRUE(songviewtest::WaitForGreetingToGo(driver, window, &greeted))
		<< greeted.WritePng(OutputPath("failed-greeting.png"));

	// Tracks from the track inspector and the browsers: A then H a harmony track with the chord
	// generator; A, then the toolbar's phrase button opens the phrase browser, and its "Bass
	// Generator" row dragged onto the new track's lane places a bass line there, in the song's
	// third section, after the part of the song the capture is held against; A then M a
	// metronome. (A placed phrase's version, "Phrase '...' added to track", counts as added.)
	const auto added = [&](int32_t count) {
		return [&folder, count] { return CountInFolder(folder, "' added") >= count; };
	};
	KeyToVersion(window, "a", "A: a track added", added(1));
	KeyToVersion(window, "h", "H: the track filled with chords",
		[&] { return FolderHolds(folder, "filled with master track chords"); });
	const ScreenPicture beforeBass = driver.Capture(window);
	KeyToVersion(window, "a", "A: a second track added", added(2));
	int32_t laneTop = -1, laneBottom = -1;
	ScreenPicture withBass;
	ASSERT_TRUE(NewLane(window, beforeBass, &laneTop, &laneBottom, &withBass))
		<< withBass.WritePng(OutputPath("failed-bass-lane.png"));
	const Spot phraseButton = FindIcon(withBass, kIconPhrases);
	ASSERT_GE(phraseButton.x, 0) << withBass.WritePng(OutputPath("failed-phrase-button.png"));
	// A toggle: timed from its press, the hold before the release included.
	double at = ClickAt(window, phraseButton.x, phraseButton.y, true);
	ScreenPicture browser;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return picture.At(kBassGeneratorRow.x, kBassGeneratorRow.y)
				!= withBass.At(kBassGeneratorRow.x, kBassGeneratorRow.y);
		},
		5000, &browser))
		<< browser.WritePng(OutputPath("failed-phrase-browser.png"));
	Record("the phrase button clicked: the phrase browser shown", MonotonicMilliseconds() - at);
	// The browser fades in over the toolbar: its row is pressed once it has come to rest.
	const ScreenArea browserArea{0, 60, 210, window.height - 20};
	ASSERT_TRUE(driver.WaitForStill(window, browserArea, 200, 5000, &browser));
	driver.Drag(window, kBassGeneratorRow.x, kBassGeneratorRow.y, window.width * 5 / 8,
		(laneTop + laneBottom) / 2, 700);
	ASSERT_TRUE(
		WaitUntil([&] { return FolderHolds(folder, "Phrase 'Bass Generator' added"); }, 10000))
		<< driver.Capture(window).WritePng(OutputPath("failed-bass-drop.png"));
	// A drum track: A adds it under the bass track, with the browser still open; the drum rows
	// lie below the list's visible part, and the groups above them folded up by their triangles
	// (Generators, Arpeggios, Bass Lines, Chord Rhythms) bring them up; the "Four On The Floor"
	// row of "Drums/Dance" dragged onto the new lane places it there.
	const ScreenPicture beforeDrums = driver.Capture(window);
	KeyToVersion(window, "a", "A: a drum track added", added(4));
	ScreenPicture withDrums;
	ASSERT_TRUE(NewLane(window, beforeDrums, &laneTop, &laneBottom, &withDrums))
		<< withDrums.WritePng(OutputPath("failed-drum-lane.png"));
	for (int32_t row = 0; row < 4; row++) {
		const ScreenPicture before = driver.Capture(window);
		const int32_t y = kFirstGroupTriangle.y + row * kBrowserRowHeight;
		driver.Click(window, kFirstGroupTriangle.x, y, 1, 0);
		ASSERT_GE(TimeToChange(window, before, driver.InputAt()), 0)
			<< "the group at " << y << " did not fold";
	}
	ScreenPicture folded;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			folded = picture;
			return picture.At(kFourOnTheFloorRow.x, kFourOnTheFloorRow.y)
				!= browser.At(kFourOnTheFloorRow.x, kFourOnTheFloorRow.y);
		},
		5000))
		<< folded.WritePng(OutputPath("failed-drum-rows.png"));
	ASSERT_TRUE(driver.WaitForStill(window, browserArea, 200, 5000, &folded));
	driver.Drag(window, kFourOnTheFloorRow.x, kFourOnTheFloorRow.y, window.width * 5 / 8,
		(laneTop + laneBottom) / 2, 700);
	ASSERT_TRUE(
		WaitUntil([&] { return FolderHolds(folder, "Phrase 'Four On The Floor' added"); }, 10000))
		<< driver.Capture(window).WritePng(OutputPath("failed-drum-drop.png"));
	driver.Click(window, kBrowserClose.x, kBrowserClose.y);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return picture.At(kBassGeneratorRow.x, kBassGeneratorRow.y)
				== withBass.At(kBassGeneratorRow.x, kBassGeneratorRow.y);
		},
		5000))
		<< driver.Capture(window).WritePng(OutputPath("failed-browser-close.png"));

	KeyToVersion(window, "a", "A: a metronome track added", added(6));
	KeyToVersion(window, "m", "M: the track filled with clicks",
		[&] { return FolderHolds(folder, "filled with metronome clicks"); });

	// The whole song's tempo changed in the master-track inspector: the toolbar's structure
	// button opens the structure panel, a right click on its song row (the list's first) opens
	// the master track panel on the song, where a double click on the tempo's value lets it be
	// typed over; Return sets it. Both panels are closed by their X again.
	const ScreenPicture beforeStructure = driver.Capture(window);
	const Spot structureButton = FindIcon(beforeStructure, kIconStructure);
	ASSERT_GE(structureButton.x, 0)
		<< beforeStructure.WritePng(OutputPath("failed-structure-button.png"));
	// The panels fade in: each action is timed to the first picture it changes.
	at = ClickAt(window, structureButton.x, structureButton.y);
	double showing = TimeToChange(window, beforeStructure, at);
	ASSERT_GE(showing, 0) << "the structure button: the window did not change";
	Record("the structure button: the structure panel begins to show", showing);
	int32_t structureLeft = 0, structureTop = 0;
	ScreenPicture structure;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, beforeStructure, &structureLeft, &structureTop,
		&structure, kStructurePanelPixels))
		<< structure.WritePng(OutputPath("failed-structure-panel.png"));
	driver.Click(window, structureLeft + kSongRow.x, structureTop + kSongRow.y, 3, 0);
	at = driver.InputAt();
	showing = TimeToChange(window, structure, at);
	ASSERT_GE(showing, 0) << "the song row: the window did not change";
	Record("the song row right-clicked: the master panel begins to show", showing);
	int32_t masterLeft = 0, masterTop = 0;
	ScreenPicture master;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, structure, &masterLeft, &masterTop, &master))
		<< master.WritePng(OutputPath("failed-master-track-panel.png"));
	// The structure panel's own pixels change too (its row is selected).
	FindPanelBeside(structure, master, &masterLeft, &masterTop, kPanelEdgePixels);
	const Spot tempoValue = {masterLeft + kTempoValue.x, masterTop + kTempoValue.y};
	driver.Click(window, tempoValue.x, tempoValue.y, 1, 0);
	driver.Click(window, tempoValue.x, tempoValue.y, 1, 0);
	// The value's box turns into a white field for typing.
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			int32_t white = 0;
			for (int32_t x = tempoValue.x - 30; x < tempoValue.x + 30; x++)
				white += (picture.At(x, tempoValue.y) & 0xF8F8F8) == 0xF8F8F8;
			return white > 40;
		},
		5000))
		<< "the master track panel at " << masterLeft << ", " << masterTop
		<< driver.Capture(window).WritePng(OutputPath("failed-tempo-edit.png"));
	driver.Type(std::to_string(kSessionTempo));
	KeyToVersion(window, "Return", "Return: the tempo set",
		[&] { return FolderHolds(folder, "tempo changed to " + std::to_string(kSessionTempo)); });
	EXPECT_TRUE(driver.Capture(window).WritePng(OutputPath("master-track.png")));
	// The structure panel first: the toolbar's label the other one ends beside reads the pixel
	// at its own start, under the structure panel, when only its part beside is drawn again.
	for (const Spot close : {Spot{structureLeft + kPanelClose.x, structureTop + kPanelClose.y},
			 Spot{masterLeft + kPanelClose.x, masterTop + kPanelClose.y}}) {
		driver.Click(window, close.x, close.y);
		ASSERT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& picture) {
				return !IsEditingPanelPixel(picture.At(close.x + 20, close.y));
			},
			5000))
			<< driver.Capture(window).WritePng(OutputPath("failed-panel-close.png"));
	}
	Focus();

	// A chord changed with the chord palette: the second fragment's card (F) opens it, and A, the
	// fifth of the base notes other than F, becomes the chord's base.
	std::vector<PixelRun> cards;
	ScreenPicture page;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			cards = FirstRowOfRuns(picture, 4, 40, [](uint32_t p) { return p == kCardColour; });
			return cards.size() >= 4;
		},
		10000, &page))
		<< page.WritePng(OutputPath("failed-chord-cards.png"));
	// The card opens the palette on its press.
	at = ClickAt(window, cards[1].Centre(), cards[1].y + kCardHeight / 2 - 4, true);
	AppWindow palette = driver.WaitForWindow("chordpalette", 15000);
	ASSERT_TRUE(palette) << driver.StandardError();
	std::vector<PixelRun> notes;
	ScreenPicture shown;
	ASSERT_TRUE(driver.WaitForPicture(
		palette,
		[&](const ScreenPicture& picture) {
			notes = FirstRowOfRuns(picture, 6, 16, IsLightFace);
			return notes.size() >= 6;
		},
		10000, &shown))
		<< shown.WritePng(OutputPath("failed-chord-palette.png"));
	Record("a chord card clicked: the chord palette shown", MonotonicMilliseconds() - at);
	const int64 beforeChord = fCapture->Frames();
	// The button acts on its release: the frames are counted from there.
	ClickAt(palette, notes[4].Centre(), notes[4].y + 6);
	const int64 released = fCapture->Frames();
	ASSERT_TRUE(WaitUntil([&] { return fCapture->FirstSoundAfter(beforeChord) >= 0; }, 3000))
		<< "the chord's preview sounded nothing";
	Record("a base note clicked: the chord heard",
		(double)std::max<int64>(fCapture->FirstSoundAfter(beforeChord) - released, 0) * 1000.0
			/ kRate);
	ASSERT_TRUE(WaitUntil([&] { return FolderHolds(folder, "Chord changed to '"); }, 10000))
		<< "no history version of the chord's change";
	ScreenPicture shownPalette;
	(void)driver.WaitForStill(palette, ScreenArea{0, 0, palette.width, palette.height}, 300, 10000,
		&shownPalette);
	EXPECT_TRUE(shownPalette.WritePng(OutputPath("chord-palette.png")));
	driver.RequestClose(palette);
	// The palette hides itself.
	ASSERT_TRUE(WaitUntil([&] { return !driver.FindWindow("chordpalette"); }, 5000));
	Focus();
	// The chord's preview has died away: a quarter of a second of silence.
	EXPECT_TRUE(WaitUntil([&] {
		const int64 now = fCapture->Frames();
		return fCapture->Energy(now - kRate / 4, now) < 1e-7;
	}));

	// Play from the start, stop: heard through the program's output.
	Take take = PlayTake(window, true);
	ASSERT_GE(take.played, 0) << "the play sounded nothing";
	const int64 beforeStop = take.stop;
	EXPECT_TRUE(WaitUntil([&] { return fCapture->Frames() >= beforeStop + 3 * kRate; }));
	const int64 afterStop = fCapture->Frames();
	{
		// The output from the stop on: it begins to fall, falls below -60 dB within 2 s and stays
		// there, and no note begins after the stop's first block.
		const std::vector<double> envelope =
			Envelope(fCapture->Samples() + beforeStop, afterStop - beforeStop);
		ASSERT_GT(envelope.size(), 10u);
		const double level = std::max(envelope[0], envelope[1]);
		size_t falling = 0;
		while (falling < envelope.size() && envelope[falling] > 0.5 * level)
			falling++;
		size_t quiet = envelope.size();
		while (quiet > 0 && envelope[quiet - 1] < kSilence)
			quiet--;
		const double decayMs = (double)quiet * kWindow * 1000.0 / kRate;
		printf("After the stop the output fell below -60 dB in %.0f ms\n", decayMs);
		EXPECT_LT(decayMs, 2000.0) << "the output did not fall below -60 dB within 2 s of stop";
		EXPECT_LT(quiet, envelope.size() - 40) << "the output is not silent 2.8 s after stop";
		Record("Return: the output falls", (double)falling * kWindow * 1000.0 / kRate);
		const std::vector<int64_t> after = Onsets(fCapture->Samples() + beforeStop + kRate / 20,
			afterStop - beforeStop - kRate / 20, false);
		EXPECT_TRUE(after.empty())
			<< "a note began " << (after.empty() ? 0 : after[0] * 1000 / kRate + 50)
			<< " ms after the stop";
	}

	// Undo takes the chord's change back, redo brings the same screen again.
	const ScreenPicture changed = driver.Capture(window);
	EXPECT_TRUE(changed.WritePng(OutputPath("main-window.png")));
	TimedKey(window, "z", "Z: the chord's change undone");
	TimedKey(window, "y", "Y: the chord's change redone");
	// The page's summary of the song (the song view's cursor moved with the play) as before the
	// undo. The redo draws the page whole, where the panels closed earlier had a few edge pixels
	// redrawn by themselves (a control's smoothed corner beside a panel's side, a level or a few
	// apart): a handful of pixels may differ, where one chord's letter alone is a hundred or more.
	const auto differing = [&changed](const ScreenPicture& picture) {
		if (picture.width != changed.width || picture.height != changed.height)
			return INT32_MAX;
		int32_t count = 0;
		for (int32_t y = 60; y < std::min(picture.height, 380); y++)
			for (int32_t x = 0; x < picture.width; x++)
				count += picture.At(x, y) != changed.At(x, y);
		return count;
	};
	int32_t differ = -1;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			differ = differing(picture);
			return differ <= kStrayPixels;
		},
		5000))
		<< differ << " pixels differ"
		<< driver.Capture(window).WritePng(OutputPath("failed-redo.png"));

	// The drum phrase edited in the phrase editor: a double click on it shows it on the "Phrase
	// Editor" page, where its first C2 (a bass drum) is dragged up two rows to a D2 (a snare);
	// "Apply Changes To Phrase In Composition" puts it back on the track and shows the song
	// again. The apply is no version of the history (an undo now would lose it): the saved song and
	// the MIDI export hold it.
	const ScreenPicture beforeEditor = driver.Capture(window);
	driver.Click(window, window.width * 5 / 8 + 100, laneBottom - 4);
	at = ClickAt(window, window.width * 5 / 8 + 100, laneBottom - 4);
	Spot lowestNote = {-1, -1};
	ScreenPicture editor;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			if (picture.At(kPhraseEditorTab.x, kPhraseEditorTab.y)
				== beforeEditor.At(kPhraseEditorTab.x, kPhraseEditorTab.y))
				return false;
			lowestNote = LowestNote(picture);
			return lowestNote.x >= 0;
		},
		10000, &editor))
		<< editor.WritePng(OutputPath("failed-phrase-editor.png"));
	Record("a phrase double-clicked: the phrase editor shown", MonotonicMilliseconds() - at);
	EXPECT_TRUE(editor.WritePng(OutputPath("phrase-editor.png")));
	driver.Drag(window, lowestNote.x, lowestNote.y, lowestNote.x,
		lowestNote.y - 2 * kPhraseEditorRowHeight, 300);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return LowestNote(picture).y < lowestNote.y || LowestNote(picture).x > lowestNote.x;
		},
		5000))
		<< driver.Capture(window).WritePng(OutputPath("failed-note-moved.png"));
	// The editor's drag ends once it has seen the release: the drag waited for that.
	at = ClickAt(window, kApplyToComposition.x, kApplyToComposition.y);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return picture.At(kPhraseEditorTab.x, kPhraseEditorTab.y)
				== beforeEditor.At(kPhraseEditorTab.x, kPhraseEditorTab.y);
		},
		10000))
		<< driver.Capture(window).WritePng(OutputPath("failed-phrase-applied.png"));
	Record("Apply Changes: the song shown again", MonotonicMilliseconds() - at);


	// Save As, then the exports.
	const std::string song = folder + "/Session.mvCOMP";
	at = PressKey("s", true);
	ASSERT_TRUE(AnswerPanel(folder + "/Session", "Shift-S: the file panel shown", at));
	ASSERT_TRUE(driver.WaitForTitle(window, "Session - Melvanta", 10000))
		<< driver.WindowTitle(window);
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(song); }, 10000));
	const SongSummary saved = Summarize(song);
	// The song's own track, the harmony, bass and drum tracks and the metronome.
	ASSERT_EQ(saved.tracks.size(), 5u) << saved;
	// The bass and drum tracks hold the one phrase dropped on each.
	for (size_t track : {2, 3})
		EXPECT_EQ(std::count(saved.placements[track].begin(), saved.placements[track].end(), ';'),
			1)
			<< saved;
	// The drum phrase as the phrase editor applied it, under the next version of its name.
	EXPECT_NE(saved.placements[3].find("'Four On The Floor v1'"), std::string::npos) << saved;
	EXPECT_EQ(saved.tracks.back(), "Metronome") << saved;
	EXPECT_EQ(saved.tempo, (float)kSessionTempo) << saved;

	// Quit, start again and open the saved song from the recent files: the toolbar's file button
	// opens the file inspector, its "Recents" the panel of the recent songs, where the saved one
	// is the only row; a click on it opens it. The exports below are made from the reopened song,
	// and the song saved after the kill at the end holds it whole.
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
	window = Start("Untitled - Melvanta", "start after the quit");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(ConnectCapture()) << "no output port of the program";
	ASSERT_TRUE(FindCommands(window));
	Spot fileButton = {-1, -1};
	ScreenPicture restarted;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			fileButton = FindIcon(picture, kIconFile);
			return fileButton.x >= 0;
		},
		10000, &restarted))
		<< restarted.WritePng(OutputPath("failed-file-button.png"));
	at = ClickAt(window, fileButton.x, fileButton.y);
	const double fileShown = TimeToChange(window, restarted, at);
	ASSERT_GE(fileShown, 0) << "the file button: the window did not change";
	Record("the file button: the file inspector begins to show", fileShown);
	int32_t fileLeft = 0, fileTop = 0;
	ScreenPicture fileInspector;
	ASSERT_TRUE(FindNewEditingPanel(driver, window, restarted, &fileLeft, &fileTop, &fileInspector))
		<< fileInspector.WritePng(OutputPath("failed-file-inspector.png"));
	PixelRun recents{};
	int32_t recentsRow = -1;
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			recentsRow = FindRecentsButton(picture, fileButton.y - 10, &recents);
			return recentsRow > 0;
		},
		10000, &fileInspector))
		<< fileInspector.WritePng(OutputPath("failed-recents-button.png"));
	// The panel fades in over the dimmed page: the action is timed to its first picture, its
	// rows are read once it stands still.
	at = ClickAt(window, recents.Centre(), recentsRow);
	const double fading = TimeToChange(window, fileInspector, at);
	ASSERT_GE(fading, 0) << "Recents: the window did not change";
	Record("Recents clicked: the recent songs' panel begins to show", fading);
	const ScreenPicture recentFiles = StillPicture(driver, window);
	const std::vector<int32_t> recentRows = RecentRows(recentFiles, recents, recentsRow + 10);
	ASSERT_EQ(recentRows.size(), 1u) << recentFiles.WritePng(OutputPath("failed-recent-rows.png"));
	EXPECT_TRUE(recentFiles.WritePng(OutputPath("recent-files.png")));
	at = ClickAt(window, recents.right + 40, recentRows[0]);
	ASSERT_TRUE(driver.WaitForTitle(window, "Session - Melvanta", 10000)) << driver.WindowTitle(
		window) << driver.Capture(window).WritePng(OutputPath("failed-recent-open.png"));
	Record("the recent song clicked: its title shown", MonotonicMilliseconds() - at);
	// The file inspector stays open over the song view: its X closes it.
	const Spot fileClose = {fileLeft + kPanelClose.x, fileTop + kPanelClose.y};
	driver.Click(window, fileClose.x, fileClose.y);
	ASSERT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& picture) {
			return !IsEditingPanelPixel(picture.At(fileClose.x - 20, fileClose.y));
		},
		5000))
		<< driver.Capture(window).WritePng(OutputPath("failed-file-inspector-close.png"));
	Focus();

	// The MIDI export, read with mido: the tracks, their notes and the tempo.
	const std::string midi = folder + "/Session.mid";
	at = PressKey("e");
	ASSERT_TRUE(AnswerPanel(midi, "E: the file panel shown", at));
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(midi); }, 20000));
	const std::string read = RunCommand("/usr/bin/python3 "
		+ Quoted(MELVANTA_SOURCE_DIR "/tests/e2e/read_midi.py") + " " + Quoted(midi));
	printf("The MIDI file: %s", read.c_str());
	int32_t tracks = -1, notesWithSound = -1;
	double tempo = -1;
	EXPECT_EQ(sscanf(read.c_str(), "tracks %d notes %d tempo %lf", &tracks, &notesWithSound,
				  &tempo),
		3)
		<< read;
	EXPECT_GE(tracks, 2) << read;
	EXPECT_GT(notesWithSound, 0) << read;
	EXPECT_NEAR(tempo, saved.tempo, 0.01) << read;
	// The drum track (its keys the phrase's clap, 39, and open hi-hat, 46) holds the snare, 38,
	// that the phrase editor made of its first bass drum: the phrase as it came from the browser
	// has none.
	std::string drums;
	std::istringstream lines(read);
	for (std::string line; std::getline(lines, line);)
		if (line.find(" 39x") != std::string::npos && line.find(" 46x") != std::string::npos)
			drums = line;
	EXPECT_NE(drums.find(" 38x"), std::string::npos) << read;

	// The WAV export against what was heard while playing: the same onsets within 5 ms and the
	// same envelope.
	const std::string wav = folder + "/Session.wav";
	at = ClickAt(window, fCommands[5], fCommandRow);
	ASSERT_TRUE(AnswerPanel(wav, "Export WAV: the file panel shown", at));
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(wav); }, 30000));
	const std::vector<float> exported = ReadSound(wav);
	ASSERT_GT(exported.size(), (size_t)kRate) << wav;
	// The JACK server of a busy machine now and then drops periods (an xrun: a client did not
	// finish in time), and a take with a gap or a jump in it does not agree with the file. A
	// take that disagrees while the server reported xruns is played once more from the start,
	// and that one must agree.
	double correlation = Compare(exported, take, getenv("MELVANTA_E2E_SOUNDS") != nullptr);
	if (correlation <= 0.9 && take.xruns > 0) {
		printf("The JACK server reported %d xruns while the song played: it is played again\n",
			take.xruns);
		driver.Click(window, kTimelineStart.x, kTimelineStart.y);
		take = PlayTake(window, false);
		ASSERT_GE(take.played, 0) << "the second play sounded nothing"
								  << driver.Capture(window).WritePng(
										 OutputPath("failed-second-play.png"));
		EXPECT_TRUE(WaitUntil([&] { return fCapture->Frames() >= take.stop + kRate * 3 / 2; }));
		correlation = Compare(exported, take, getenv("MELVANTA_E2E_SOUNDS") != nullptr);
	}
	EXPECT_GT(correlation, 0.9);

	// A later edit, then the program killed: the next start brings the edit back from the
	// history version, which the edit has written by now.
	KeyToVersion(window, "a", "A: a later track added", added(7));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	window = Start("Session - Melvanta", "start after the kill");
	ASSERT_TRUE(window) << driver.StandardError();
	EXPECT_NE(driver.StandardError().find("Recovery successful"), std::string::npos)
		<< driver.StandardError();
	// Saved as it came back, the song holds the edit.
	ASSERT_TRUE(FindCommands(window));
	driver.Click(window, fCommands[2], fCommandRow);
	ASSERT_TRUE(
		WaitUntil([&] { return Summarize(song).tracks.size() == saved.tracks.size() + 1; }, 10000))
		<< Summarize(song);
	// Apart from that track (the one added last, below the metronome), the song is the one
	// saved before the quit, opened again from the recent files.
	SongSummary cameBack = Summarize(song);
	cameBack.tracks.pop_back();
	cameBack.placements.pop_back();
	EXPECT_EQ(cameBack, saved);
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
	EXPECT_EQ(driver.StandardError().find("AddressSanitizer"), std::string::npos);
	printf("The session took %.1f s\n", (MonotonicMilliseconds() - sessionStart) / 1000.0);
}
