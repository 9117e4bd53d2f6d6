// The real program's edits, measured from outside as a user meets them: from the key or the press
// to the window's change on the screen, or to the first sound at a JACK capture client, with a
// song of 32 tracks x 100 bars and one of 32 tracks x 1,000 bars opened at the start. A track
// added (the first edit after the start, and a later one), a placement pasted and deleted, the
// delete undone and redone, a placement dragged a bar, a revert on the History page, a note
// dragged a semitone in a lane, Space to the first sound at 256 frames (the test services' server)
// and at 64 (a dummy server of its own), and the chord palette's first opening. An action a user
// repeats is taken several times in a start and its median printed: one figure of a few
// milliseconds says as much of the moment (a capture's timing, where in a period a press fell)
// as of the program. Each figure beside its target, one frame (sound: two
// periods), at both sizes, and the 1,000-bar figure beside 1.5 times the 100-bar one. Runs on
// the test services' X server (MELVANTA_TEST_DISPLAY) and JACK server
// (MELVANTA_TEST_JACK_SERVER).
// Full mode: three runs in a row, each printed with the machine's load. --quick: one run on the
// 100-bar song at 256 frames, judged on nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/shell/ChordCardsOnScreen.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"
#include "framework/PPreferenceFile.h"
#include "support/SketchSong.h"

#include "BenchSupport.h"
#include "JackBenchSupport.h"

namespace {

constexpr double kFrameTargetMs = 16;
constexpr double kSoundTargetPeriods = 2;
constexpr double kGrowthTarget = 1.5;
constexpr int32_t kSongTracks = 32;
constexpr const char* kSongName = "Long Song";
// The waits of a start and of an edit: a song of 1,000 bars on a loaded machine takes its time.
constexpr int32_t kStartTimeoutMs = 120000;
constexpr int32_t kChangeTimeoutMs = 5000;
// The history's versions are written behind the edits: a check of them waits longer, and a
// quick pass not as long.
int32_t HistoryTimeoutMs()
{
	return bench::Pick(20000, 8000);
}
// The screen holds still this long before an input: what changes after it is the input's.
constexpr int32_t kStillMs = 400;
// The times a repeated action is taken in a start (the first add and the palette's first
// opening are taken once, a revert too), and the later adds': the History page's list shows
// about twenty versions, and the revert presses the cut's row, which must stay in view. A quick
// pass takes each once, well within its minute.
int32_t Repeats()
{
	return bench::Pick(5, 1);
}
int32_t LaterAdds()
{
	return bench::Pick(3, 1);
}
// A drag's press held still before the pointer moves.
constexpr int32_t kHoldMs = 500;
// A bar at the song view's first zoom (a beat is 32 pixels), the song's placements of four
// bars, and the first track's placements 18 pixels into its lane of 40.
constexpr int32_t kBarWidth = 128;
constexpr int32_t kPlacementWidth = 4 * kBarWidth;
constexpr int32_t kLaneY = 18;
constexpr int32_t kLaneHeight = 40;
// The second track's lane, as tall as a user dragged it in the saved song: in note editing its
// notes are boxes a press takes. A placement's first two notes stand seven semitones apart, the
// second the higher.
constexpr int32_t kTallTrack = 1;
constexpr int32_t kTallLaneHeight = 160;
constexpr int32_t kFirstNotesApart = 7;
// The song view's lanes end this far above the window's bottom, over its scroll bar and the
// status line.
constexpr int32_t kBelowLanes = 40;
// The main window's places the benchmark presses (its first size, 800 x 600): the tabs of the
// Composition and History pages, and on the History page its version rows (the oldest at the
// top), its list and the Revert button.
constexpr int32_t kTabY = 8;
constexpr int32_t kCompositionTabX = 45, kHistoryTabX = 487;
constexpr int32_t kVersionX = 240, kFirstVersionY = 51, kVersionRowHeight = 23;
constexpr ScreenArea kVersionList{24, 40, 760, 480};
constexpr int32_t kRevertX = 255, kRevertY = 520;
// The "No" of the question whether to save the song, in its window.
constexpr int32_t kNoX = 169, kNoY = 70;
// The palette's window painted: its texts' near-white pixels, fewer than its title and labels.
constexpr int32_t kPaintedPalette = 400;

// What a run measures, in the order it prints them.
enum Action {
	kFirstAdd,
	kLaterAdd,
	kPaste,
	kDelete,
	kUndo,
	kRedo,
	kMove,
	kRevert,
	kNoteStep,
	kNoteRelease,
	kNoteLeave,
	kSound256,
	kSound64,
	kPalette,
	kActionCount
};

struct ActionInfo {
	const char* what;
	bool sound;
	// Taken more than once, its median printed.
	bool repeated;
};

const ActionInfo kActions[kActionCount] = {
	{"add a track (A), the first edit after the start", false, false},
	{"add a track (A), a later one", false, true},
	{"paste a placement (C on one, a press on the ruler, V)", false, true},
	{"delete the pasted placement (a press on it, then Delete)", false, true},
	{"undo the delete (Z)", false, true},
	{"redo the delete (Y)", false, true},
	{"move a placement a bar along (drag; from the release)", false, true},
	{"revert to the cut's version (History page, Revert)", false, false},
	{"a note drag step in a lane (a semitone up, in note editing)", false, true},
	{"the note drag's release, which records it (then P; to P's change)", false, true},
	{"note editing left (F1), which records its edits as one", false, true},
	{"Space to the first sound, 256 frames", true, true},
	{"Space to the first sound, 64 frames", true, true},
	{"the chord palette's first opening (press on the card)", false, false},
};

// One run's figures in milliseconds (each repeated action's median), -1 where the action did
// not reach the screen or the ears, any of its times; the reason beside each that did not.
struct Run {
	double ms[kActionCount];
	std::string why[kActionCount];
	std::vector<double> taken[kActionCount];
	std::string load;
	Run()
	{
		for (double& value : ms)
			value = -1;
	}
	// One time of the action: its figure, or -1 with the reason.
	void Take(Action action, double figure, const std::string& reason)
	{
		if (figure < 0) {
			if (why[action].empty())
				why[action] = reason;
		} else
			taken[action].push_back(figure);
	}
	// The figures the times gave: the median of each, none where one failed.
	void Settle()
	{
		for (int32_t a = 0; a < kActionCount; a++) {
			std::vector<double>& figures = taken[a];
			if (!why[a].empty() || figures.empty())
				continue;
			std::sort(figures.begin(), figures.end());
			ms[a] = figures[figures.size() / 2];
		}
	}
};

std::string LoadAverage()
{
	std::ifstream file("/proc/loadavg");
	std::string a, b, c;
	file >> a >> b >> c;
	return a + " " + b + " " + c;
}

// The song of beats, written into the folder, and the settings that open it at the next start
// in the home's program folder: its path, empty when either could not be written. Each run has
// a file of its own, and so a history of its own beside it.
std::string PrepareSong(const std::string& folder, const std::string& programFolder, int32_t bars,
	int32_t run)
{
	const std::string path = folder + "/" + kSongName + " " + std::to_string(bars) + " "
		+ std::to_string(run) + ".mvCOMP";
	if (SaveBeatSong(path.c_str(), kSongName, kSongTracks, bars, {},
			{{kTallTrack, kTallLaneHeight}})
		!= P_OK)
		return std::string();
	PPreferenceFile settings("settings", (programFolder + "/SettingsV2").c_str(), true);
	settings.SetInt32("open_last", 1, true);
	settings.SetString("lastsession", path.c_str(), true);
	return settings.Save() == P_OK ? path : std::string();
}

// Polls the window's picture as fast as it can be read, from the input's time on, until the
// area differs from before: the milliseconds from the input to the capture that showed it
// (which ended at most one capture after the change), -1 when nothing changed in time.
double UntilChange(AppDriver& driver, const AppWindow& window, const ScreenPicture& before,
	const ScreenArea& area, double inputAt)
{
	for (;;) {
		const ScreenPicture now = driver.Capture(window);
		const double seen = MonotonicMilliseconds();
		if (now.width == before.width && now.height == before.height && !area.Same(before, now))
			return seen - inputAt;
		if (seen - inputAt > kChangeTimeoutMs || now.width == 0)
			return -1;
	}
}

ScreenArea Whole(const ScreenPicture& picture)
{
	return ScreenArea{0, 0, picture.width, picture.height};
}

// The window's picture once it has held still for a moment; an empty picture when it does not.
ScreenPicture Still(AppDriver& driver, const AppWindow& window)
{
	ScreenPicture shown = driver.Capture(window);
	ScreenPicture last;
	if (!driver.WaitForStill(window, Whole(shown), kStillMs, kChangeTimeoutMs, &last))
		return ScreenPicture();
	return last;
}

// A key's figure: from the key's events at the X server to the window's change, in the area
// when one is given.
double TimedKey(AppDriver& driver, const AppWindow& window, const char* key, std::string* why,
	const ScreenArea* area = nullptr)
{
	const ScreenPicture before = Still(driver, window);
	if (before.width == 0) {
		*why = "the window did not hold still before the key";
		return -1;
	}
	driver.Key(key, false, false, false);
	const double ms = UntilChange(driver, window, before, area != nullptr ? *area : Whole(before),
		driver.InputAt());
	if (ms < 0)
		*why = "the window did not change in time";
	return ms;
}

// Presses and lets go of the first button through XTest on a connection of its own, so that the
// release can be timed alone; the driver holds the X server's input turn all along.
class Buttons {
public:
	explicit Buttons(const char* display) : fDisplay(XOpenDisplay(display)) {}
	~Buttons()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
	}
	Buttons(const Buttons&) = delete;
	Buttons& operator=(const Buttons&) = delete;

	bool IsOpen() const { return fDisplay != nullptr; }
	void Button(bool down)
	{
		XTestFakeButtonEvent(fDisplay, 1, down ? True : False, 0);
		XSync(fDisplay, False);
	}
	void MoveTo(int32_t x, int32_t y)
	{
		XTestFakeMotionEvent(fDisplay, -1, x, y, 0);
		XSync(fDisplay, False);
	}

private:
	Display* fDisplay;
};

// A placement dragged by `by` pixels along its lane: pressed at fromX, held still for a moment,
// moved in steps. The moved placement is on the screen before the release, which ends the edit
// with nothing more to show; so P (the preview switched off, which the song editor's field
// shows) follows the release at once, and the figure runs from the release to the window's
// change by the P, which the window takes once the edit's end is done. A second P switches the
// preview on again.
double TimedMove(AppDriver& driver, const AppWindow& window, int32_t fromX, int32_t by,
	int32_t laneY, std::string* why)
{
	Buttons buttons(getenv("MELVANTA_TEST_DISPLAY"));
	if (!buttons.IsOpen()) {
		*why = "no connection of its own to the X server";
		return -1;
	}
	const AppWindow now = driver.Refresh(window);
	driver.MoveTo(window, fromX, laneY);
	buttons.Button(true);
	(void)driver.WaitForIdle(window);
	std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
	constexpr int32_t kSteps = 8;
	for (int32_t i = 1; i <= kSteps; i++) {
		buttons.MoveTo(now.x + fromX + by * i / kSteps, now.y + laneY);
		(void)driver.WaitForIdle(window);
	}
	const ScreenPicture before = Still(driver, window);
	if (before.width == 0) {
		buttons.Button(false);
		*why = "the window did not hold still before the release";
		return -1;
	}
	buttons.Button(false);
	const double released = MonotonicMilliseconds();
	driver.Key("p", false, false, false);
	const double ms = UntilChange(driver, window, before, Whole(before), released);
	driver.Key("p");
	if (ms < 0)
		*why = "neither the release nor the P after it changed the screen";
	return ms;
}

// A revert on the History page: the row of the version at index pressed, then Revert; the
// figure runs from the Revert's release to the version list's change (the current version
// marked anew), the button's own painting left out. Back on the Composition page after it.
double TimedRevert(AppDriver& driver, const AppWindow& window, int32_t index, std::string* why)
{
	driver.Click(window, kHistoryTabX, kTabY);
	driver.Click(window, kVersionX, kFirstVersionY + index * kVersionRowHeight);
	const ScreenPicture before = Still(driver, window);
	double ms = -1;
	if (before.width == 0)
		*why = "the History page did not hold still before the press";
	else {
		driver.Click(window, kRevertX, kRevertY, 1, false);
		ms = UntilChange(driver, window, before, kVersionList, driver.InputAt());
		if (ms < 0)
			*why = "the version list did not change in time";
	}
	driver.WaitOutDoubleClick();
	driver.Click(window, kCompositionTabX, kTabY);
	return ms;
}

// Note editing (F2), then the first note in the area pressed, held still, and moved a
// semitone's row up in one motion (the first two notes stand apart semitones apart): the step's
// figure runs from the motion to the lane's change. The note let go where it went, and P (the
// preview's switch) pressed at once: the release's figure runs to P's change, which shows once
// the release and the version it records are done. Then note editing left (F1), which records
// the edits as one version: its figure runs to the window's change.
struct NoteFigures {
	double step = -1;
	double release = -1;
	double leave = -1;
	std::string whyStep, whyRelease, whyLeave;
};

NoteFigures TimedNoteStep(AppDriver& driver, const AppWindow& window, const ScreenArea& lane,
	int32_t apart)
{
	NoteFigures figures;
	Buttons buttons(getenv("MELVANTA_TEST_DISPLAY"));
	if (!buttons.IsOpen()) {
		figures.whyStep = figures.whyRelease = figures.whyLeave =
			"no connection of its own to the X server";
		return figures;
	}
	driver.Key("F2");
	std::vector<songviewtest::NoteBox> notes;
	ScreenPicture shown;
	if (!driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				notes = songviewtest::FindNoteBoxes(p, lane.left, lane.top, lane.right, lane.bottom,
					10);
				return notes.size() >= 2 && notes[0].top > notes[1].top;
			},
			kChangeTimeoutMs, &shown)) {
		figures.whyStep = figures.whyRelease = figures.whyLeave =
			"note editing showed no notes in the tall lane";
		driver.Key("F1");
		return figures;
	}
	const int32_t row = (notes[0].top - notes[1].top) / apart;
	const int32_t x = notes[0].left + 4, y = notes[0].top + 2;
	const AppWindow now = driver.Refresh(window);
	driver.MoveTo(window, x, y);
	buttons.Button(true);
	(void)driver.WaitForIdle(window);
	std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
	const ScreenPicture before = Still(driver, window);
	if (before.width == 0)
		figures.whyStep = "the window did not hold still before the step";
	else {
		buttons.MoveTo(now.x + x, now.y + y - row);
		const double moved = MonotonicMilliseconds();
		figures.step = UntilChange(driver, window, before, lane, moved);
		if (figures.step < 0)
			figures.whyStep = "the lane did not change in time";
	}
	const ScreenPicture held = Still(driver, window);
	buttons.Button(false);
	const double released = MonotonicMilliseconds();
	if (held.width == 0)
		figures.whyRelease = "the window did not hold still before the release";
	else {
		driver.Key("p", false, false, false);
		figures.release = UntilChange(driver, window, held, Whole(held), released);
		driver.Key("p");
		if (figures.release < 0)
			figures.whyRelease = "neither the release nor the P after it changed the screen";
	}
	(void)driver.WaitForIdle(window);
	driver.WaitOutDoubleClick();
	figures.leave = TimedKey(driver, window, "F1", &figures.whyLeave);
	if (figures.leave < 0)
		driver.Key("F1");
	return figures;
}

// The capture client connected to the program's outputs, whatever number the server gave its
// client; null when it cannot be.
std::unique_ptr<bench::OnsetCapture> Ears(const char* server)
{
	const double end = MonotonicMilliseconds() + 20000;
	while (MonotonicMilliseconds() < end) {
		for (const char* client : {"Melvanta", "Melvanta-01", "Melvanta-02"}) {
			auto ears = std::make_unique<bench::OnsetCapture>();
			const std::string name(client);
			if (ears->Open(server, (name + ":out_1").c_str(), (name + ":out_2").c_str()))
				return ears;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return nullptr;
}

// Space to the first sound at the capture client, at a server of the period given; the song
// stopped again after it.
double TimedSound(AppDriver& driver, const AppWindow& window, const char* server, int32_t period,
	std::string* why)
{
	std::unique_ptr<bench::OnsetCapture> ears = Ears(server);
	if (ears == nullptr) {
		*why = "no capture client at the program's outputs";
		return -1;
	}
	// From the song's start, where its notes begin: a start inside notes already sounding is
	// first heard at the next note, up to a beat later.
	driver.Focus(window);
	driver.Key("Home");
	// The view shows the start before the key, as a user sees it before pressing.
	(void)driver.WaitForIdle(window);
	(void)Still(driver, window);
	// The program is silent before the key.
	const double quietEnd = MonotonicMilliseconds() + 10000;
	while (ears->QuietCycles() < 20 && MonotonicMilliseconds() < quietEnd)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// The press falls anywhere in a period, as a user's does, rather than where the waits
	// before it end.
	static std::minstd_rand sChoices(20260104);
	const double periodUs = 1e6 * period / bench::kJackRate;
	std::this_thread::sleep_for(std::chrono::microseconds(
		(int64_t)(std::uniform_real_distribution<double>(0, periodUs)(sChoices))));
	ears->Arm();
	driver.Key("space", false, false, false);
	const double pressed = driver.InputAt();
	const double end = pressed + kChangeTimeoutMs;
	while (ears->Onset() < 0 && MonotonicMilliseconds() < end)
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	const int64_t onset = ears->Onset();
	driver.Key("space");
	if (onset < 0) {
		*why = "nothing sounded in time";
		return -1;
	}
	return (double)onset / 1000.0 - pressed;
}

// The near-white pixels of a picture: the palette's texts, once it is painted.
int32_t LightPixels(const ScreenPicture& picture)
{
	int32_t count = 0;
	for (int32_t y = 0; y < picture.height; y++)
		for (int32_t x = 0; x < picture.width; x++)
			count += IsLightFace(picture.At(x, y)) ? 1 : 0;
	return count;
}

// A press on the song's chord card to the palette's window painted (its texts shown).
double TimedPalette(AppDriver& driver, const AppWindow& window, std::string* why)
{
	const ScreenPicture page = Still(driver, window);
	const std::vector<PixelRun> cards =
		FirstRowOfRuns(page, 1, 40, [](uint32_t p) { return p == kCardColour; });
	if (cards.empty()) {
		*why = "no chord card on the screen";
		return -1;
	}
	driver.Click(window, cards[0].Centre(), cards[0].y + kCardHeight / 2 - 4, 1, false);
	const double pressed = driver.InputAt();
	const double end = pressed + kChangeTimeoutMs;
	AppWindow palette;
	while (!palette && MonotonicMilliseconds() < end)
		palette = driver.FindWindow("chordpalette");
	while (palette && MonotonicMilliseconds() < end) {
		const ScreenPicture shown = driver.Capture(palette);
		const double seen = MonotonicMilliseconds();
		if (LightPixels(shown) > kPaintedPalette) {
			driver.Key("Escape");
			return seen - pressed;
		}
	}
	*why = palette ? "the palette's window stayed unpainted" : "no palette window in time";
	return -1;
}

// The song's history as it stands: its versions' names and the current one's.
struct Versions {
	std::vector<std::string> names;
	std::string current;
	bool operator==(const Versions&) const = default;
};

Versions ReadVersions(AppDriver& driver, const std::string& song)
{
	Versions versions;
	versions.names = ProgramVersions(driver.UserFolder(), &versions.current, song);
	return versions;
}

// Waits until the history holds what test finds in it; false when it does not in time.
bool WaitForHistory(AppDriver& driver, const std::string& song,
	const std::function<bool(const Versions&)>& test)
{
	const double end = MonotonicMilliseconds() + HistoryTimeoutMs();
	while (MonotonicMilliseconds() < end) {
		if (test(ReadVersions(driver, song)))
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

// Ends the program as a user does: the window closed, and the question whether to save the
// changed song answered No. A program ended otherwise would recover its song at the next start
// in place of the one the settings open. The end of one that does not go is forced.
void EndProgram(AppDriver& driver, const AppWindow& window)
{
	if (window) {
		driver.RequestClose(window);
		const double end = MonotonicMilliseconds() + kChangeTimeoutMs;
		while (driver.IsRunning() && MonotonicMilliseconds() < end) {
			const AppWindow question = driver.FindWindow("alert");
			if (question && driver.WaitForIdle(question)) {
				driver.Click(question, kNoX, kNoY);
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		(void)driver.WaitForExit(kStartTimeoutMs);
	}
	if (driver.IsRunning()) {
		driver.Signal(SIGKILL);
		(void)driver.WaitForExit(20000);
	}
}

bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size()
		&& text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One start of the program on the song: every action in turn, each checked in the song's history
// (a figure whose edit the history does not show is dropped), then the end of the program.
// sound64 names a server at 64 frames for a second start that measures Space alone, or is null.
Run RunOnce(AppDriver& driver, const std::string& song, const char* server, const char* sound64)
{
	Run run;
	run.load = LoadAverage();
	const std::string title = std::string(kSongName) + " - ";
	driver.SetEnvironment("JACK_DEFAULT_SERVER", nullptr);
	AppWindow window = driver.StartEditor({}, title, kStartTimeoutMs);
	int32_t cellX = -1, cellY = -1;
	// The song's history beside it is made when the program opens it: without it the program
	// showed another song of that name.
	const bool opened = std::filesystem::exists(song + ".history");
	if (!window || !opened || !FindFirstSongCell(driver, window, &cellX, &cellY)) {
		for (std::string& why : run.why)
			why = opened ? "the program did not show the song" : "the program opened another song";
		EndProgram(driver, window);
		return run;
	}
	const int32_t laneY = cellY + kSongViewRulerHeight + kLaneY;
	// The opened song's history may hold no version yet.
	Versions last = ReadVersions(driver, song);
	// A new version whose name ends so, the current one.
	// The version the song is at, as the edits so far have moved it.
	int32_t at = (int32_t)last.names.size() - 1;
	// A time of the action whose edit the history shows as a new version of that name; the
	// figure is dropped where it does not.
	auto recorded = [&](Action action, double ms, const std::string& why, const char* name) {
		const size_t count = last.names.size();
		if (ms >= 0 && !WaitForHistory(driver, song, [&](const Versions& v) {
				last = v;
				return v.names.size() > count && EndsWith(v.names.back(), name);
			})) {
			run.Take(action, -1,
				std::string("no version '") + name + "' came (the last: '"
					+ (last.names.empty() ? std::string() : last.names.back()) + "')");
		} else
			run.Take(action, ms, why);
		at = (int32_t)last.names.size() - 1;
	};
	// A time of the action that moved the current version to the one before or after it.
	auto stepped = [&](Action action, double ms, const std::string& why, int32_t step) {
		const int32_t index = at + step;
		if (ms >= 0 && !WaitForHistory(driver, song, [&](const Versions& v) {
				last = v;
				return index >= 0 && index < (int32_t)v.names.size()
					&& v.current == v.names[(size_t)index];
			})) {
			run.Take(action, -1,
				step < 0 ? "the history went back no step" : "the history went on no step");
		} else
			run.Take(action, ms, why);
		at = index;
	};
	std::string why;
	auto key = [&](const char* name, const ScreenArea* area = nullptr) {
		why.clear();
		return TimedKey(driver, window, name, &why, area);
	};

	recorded(kFirstAdd, key("a"), why, "' added");
	for (int32_t i = 0; i < LaterAdds(); i++)
		recorded(kLaterAdd, key("a"), why, "' added");

	// The first track's first placement cut (X): its bars are free for the pastes and the
	// moves, which stay in the view's first screen (a paste past it would scroll the view to
	// its end).
	const int32_t first = cellX + kBarWidth;
	const int32_t second = cellX + kPlacementWidth + kBarWidth / 4;
	driver.Click(window, first, laneY);
	driver.Key("x");
	{
		const size_t count = last.names.size();
		(void)WaitForHistory(driver, song, [&](const Versions& v) {
			last = v;
			return v.names.size() > count;
		});
		at = (int32_t)last.names.size() - 1;
	}
	const int32_t cut = at;
	// The edits of placements show in the first track's lane.
	const ScreenArea lane{cellX, laneY - kLaneY, window.width - 20, laneY - kLaneY + kLaneHeight};
	// The second placement copied, and pasted where the first was, then deleted, each time.
	// Delete takes the placements of the editor's selection list, which the paste fills and a
	// press in a lane leaves as it is: the placement a press and Delete delete is the one just
	// pasted.
	driver.WaitOutDoubleClick();
	driver.Click(window, second, laneY);
	driver.Key("c");
	for (int32_t i = 0; i < Repeats(); i++) {
		driver.WaitOutDoubleClick();
		driver.Click(window, cellX + 2, cellY - kSongViewRulerHeight / 2);
		recorded(kPaste, key("v", &lane), why, "Phrases pasted");
		driver.WaitOutDoubleClick();
		driver.Click(window, first, laneY);
		recorded(kDelete, key("Delete", &lane), why, "Phrases deleted");
	}
	// The last delete undone and redone, each time.
	for (int32_t i = 0; i < Repeats(); i++) {
		stepped(kUndo, key("z", &lane), why, -1);
		stepped(kRedo, key("y", &lane), why, 1);
	}
	// The song as the cut left it, before the pastes.
	why.clear();
	const double revert = TimedRevert(driver, window, cut, &why);
	if (revert >= 0 && !WaitForHistory(driver, song, [&](const Versions& v) {
			last = v;
			return cut >= 0 && cut < (int32_t)v.names.size()
				&& v.names[(size_t)cut] == "Phrases cut" && v.current == v.names[(size_t)cut];
		}))
		run.Take(kRevert, -1, "the cut's version did not become the current one");
	else
		run.Take(kRevert, revert, why);

	// The second placement a bar back, into the first's free bars, and on again, ending a bar
	// back.
	for (int32_t i = 0; i < Repeats(); i++) {
		driver.WaitOutDoubleClick();
		const bool back = i % 2 == 0;
		why.clear();
		const double ms = TimedMove(driver, window, back ? second : second - kBarWidth,
			back ? -kBarWidth : kBarWidth, laneY, &why);
		recorded(kMove, ms, why, "Phrases moved");
	}
	for (int32_t i = 0; i < Repeats(); i++) {
		why.clear();
		if (server == nullptr)
			run.Take(kSound256, -1, "no JACK server (MELVANTA_TEST_JACK_SERVER)");
		else
			run.Take(kSound256, TimedSound(driver, window, server, 256, &why), why);
	}
	why.clear();
	const double palette = TimedPalette(driver, window, &why);
	run.Take(kPalette, palette, why);
	// Note editing last, in the tall lane under the first track's lanes: leaving it stores a
	// version, which the history writes behind the figures before it. Each step takes the
	// first note a semitone nearer the second.
	for (int32_t i = 0; i < Repeats(); i++) {
		const NoteFigures figures = TimedNoteStep(driver, window,
			ScreenArea{cellX, lane.bottom, lane.right, window.height - kBelowLanes},
			kFirstNotesApart - i);
		run.Take(kNoteStep, figures.step, figures.whyStep);
		run.Take(kNoteRelease, figures.release, figures.whyRelease);
		recorded(kNoteLeave, figures.leave, figures.whyLeave, "Note editing finished");
	}
	EndProgram(driver, window);

	if (sound64 == nullptr) {
		run.Settle();
		return run;
	}
	driver.SetEnvironment("JACK_DEFAULT_SERVER", sound64);
	window = driver.StartEditor({}, title, kStartTimeoutMs);
	for (int32_t i = 0; i < Repeats(); i++) {
		why.clear();
		if (window)
			run.Take(kSound64, TimedSound(driver, window, sound64, 64, &why), why);
		else
			run.Take(kSound64, -1, "the program did not start on the server at 64 frames");
	}
	EndProgram(driver, window);
	driver.SetEnvironment("JACK_DEFAULT_SERVER", nullptr);
	run.Settle();
	return run;
}

double TargetMs(Action action, int32_t period)
{
	return kActions[action].sound ? kSoundTargetPeriods * period * 1000.0 / bench::kJackRate
								  : kFrameTargetMs;
}

void Print(const Run& run, Action action, int32_t bars, const Run* smaller)
{
	char what[120];
	snprintf(what, sizeof(what), "%s, %d bars", kActions[action].what, (int)bars);
	const int32_t period = action == kSound64 ? 64 : 256;
	const double target = TargetMs(action, period);
	const double ms = run.ms[action];
	if (ms < 0) {
		printf("  %-72s %9s   target <= %.1f ms   (%s)\n", what, "n/a", target,
			run.why[action].c_str());
		return;
	}
	printf("  %-72s %7.1f ms   target <= %.1f ms   %s", what, ms, target,
		bench::Verdict(ms <= target));
	if (kActions[action].sound)
		printf("   (%.1f periods)", ms * bench::kJackRate / 1000.0 / period);
	if (smaller != nullptr && smaller->ms[action] > 0)
		printf("   x%.2f of 100 bars, target <= x%.1f   %s", ms / smaller->ms[action],
			kGrowthTarget, bench::Verdict(ms <= kGrowthTarget * smaller->ms[action]));
	// The spread of the times behind a median.
	const std::vector<double>& taken = run.taken[action];
	if (kActions[action].repeated && taken.size() > 1)
		printf("   (%d times, %.1f-%.1f)", (int)taken.size(), taken.front(), taken.back());
	printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty()) {
		printf("program_edit_bench: skipped: %s\n", missing.c_str());
		return 0;
	}
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server != nullptr && server[0] == '\0')
		server = nullptr;
	if (server == nullptr)
		printf("program_edit_bench: no JACK server (MELVANTA_TEST_JACK_SERVER): no figure of "
			   "sound\n");
	// The server at 64 frames is the benchmark's own, in full mode.
	std::unique_ptr<bench::JackServerChoice> small;
	if (server != nullptr)
		small = std::make_unique<bench::JackServerChoice>(64);
	const char* sound64 = small != nullptr && small->IsReady() ? small->Name() : nullptr;
	const std::string why64 = small == nullptr ? "no JACK server"
		: small->IsReady()                     ? ""
											   : small->Reason();

	AppDriver driver;
	if (!driver.HasInputTurn()) {
		printf("program_edit_bench: the X server's input turn could not be had\n");
		return 1;
	}
	// A first start makes the program's folder and the instruments it keeps there; every run
	// after it is a warm one.
	{
		const AppWindow first = driver.StartEditor({}, "Untitled - ", kStartTimeoutMs);
		EndProgram(driver, first);
	}
	const bench::TempFolder songs("program-edit");
	const std::vector<int32_t> sizes =
		bench::QuickPass() ? std::vector<int32_t>{100} : std::vector<int32_t>{100, 1000};
	const int32_t runs = bench::Pick(3, 1);

	printf("program_edit_bench (%s; %d tracks; from the input to the window's change, or to the "
		   "first sound at a JACK capture client; an action taken several times shows the "
		   "median, then its times and their spread)\n",
		AppDriver::ProgramPath().c_str(), (int)kSongTracks);
	for (int32_t r = 0; r < runs; r++) {
		std::map<int32_t, Run> bySize;
		for (int32_t bars : sizes) {
			const std::string song = PrepareSong(songs.Path(), driver.UserFolder(), bars, r + 1);
			if (song.empty()) {
				printf("the song of %d bars could not be written\n", (int)bars);
				continue;
			}
			bySize[bars] = RunOnce(driver, song, server, sound64);
		}
		printf("run %d of %d (load average at its start: %s)\n", (int)r + 1, (int)runs,
			bySize.empty() ? LoadAverage().c_str() : bySize.begin()->second.load.c_str());
		for (auto& [bars, run] : bySize) {
			if (sound64 == nullptr && run.why[kSound64].empty())
				run.why[kSound64] = why64;
			if (bars != 100)
				printf("  (load average at the %d-bar start: %s)\n", (int)bars, run.load.c_str());
			for (int32_t a = 0; a < kActionCount; a++) {
				const auto smaller = bySize.find(100);
				Print(run, (Action)a, bars,
					bars != 100 && smaller != bySize.end() ? &smaller->second : nullptr);
			}
		}
		// A run takes minutes: each is shown when it ends.
		fflush(stdout);
	}
	printf("load average at the end: %s\n", LoadAverage().c_str());
	return 0;
}
