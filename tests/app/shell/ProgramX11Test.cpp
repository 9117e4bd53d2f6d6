// The real program under the test X server, driven from outside as a user meets it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "support/Wait.h"

namespace {

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + name;
}

bool Exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// The splash's light blue, as the window shows it at the splash's centre.
bool IsSplashBlue(uint32_t pixel)
{
	const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
	return b > 200 && g > 150 && r < 200 && b > r + 40;
}

// Whether this process, and so the program it starts, may schedule a thread in real time as
// the program's audio thread asks: a thread of its own tries (the capability, the limit and any
// real-time budget of the machine's groups all have their say).
bool MayScheduleRealTime()
{
	bool granted = false;
	std::thread([&granted] {
		sched_param parameters = {};
		parameters.sched_priority = sched_get_priority_min(SCHED_FIFO);
		granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
	}).join();
	return granted;
}

// The real program on the test X server, with the server's input turn held.
class ProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(false);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
	}

	std::unique_ptr<AppDriver> fDriver;
};

}  // namespace

TEST_F(ProgramX11, FirstStartShowsSplashPagesAndWelcomeAndQuitsInOrder)
{
	AppDriver& driver = *fDriver;
	ASSERT_TRUE(driver.Start());
	AppWindow window = driver.WaitForWindow("editorwindow", 20000);
	ASSERT_TRUE(window) << driver.StandardError();

	ScreenPicture splash;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[](const ScreenPicture& p) { return IsSplashBlue(p.At(p.width / 2, p.height / 2)); }, 20000,
		&splash));
	EXPECT_TRUE(splash.WritePng(PicturePath("program-splash.png")));

	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta 2.2", 30000))
		<< driver.WindowTitle(window) << driver.StandardError();
	ScreenPicture main;
	// The welcome fades in over a second, then holds still.
	const ScreenArea middle{window.width / 4, window.height * 2 / 5, window.width * 3 / 4,
		window.height * 3 / 5};
	EXPECT_TRUE(driver.WaitForStill(window, middle, 300, 10000, &main));
	EXPECT_TRUE(main.WritePng(PicturePath("program-welcome.png")));

	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	const std::string folder = driver.UserFolder();
	EXPECT_TRUE(Exists(folder + "/DB/Chords.mvCHRD"));
	EXPECT_TRUE(Exists(folder + "/SettingsV2/settings"));
	EXPECT_FALSE(Exists(folder + "/SettingsV2/LastSession.txt"));
	EXPECT_FALSE(Exists(folder + "/Recovered.mvCOMP"));
}

namespace {

// The page's text fields are its only long white bars: the centre of the n-th from the top.
bool FindField(const ScreenPicture& picture, int32_t n, int32_t* x, int32_t* y)
{
	int32_t found = 0;
	bool inside = false;
	for (int32_t row = 0; row < picture.height; row++) {
		int32_t run = 0, best = 0, end = 0;
		for (int32_t column = 0; column < picture.width; column++) {
			run = picture.At(column, row) == 0xFFFFFF ? run + 1 : 0;
			if (run > best) {
				best = run;
				end = column;
			}
		}
		const bool bar = best >= 150;
		if (bar && !inside) {
			if (found++ == n) {
				*x = end - best / 2;
				*y = row + 8;
				return true;
			}
		}
		inside = bar;
	}
	return false;
}

// Types a new title into the page's title field and waits until the window is named after it.
bool Rename(AppDriver& driver, const AppWindow& window, const std::string& title)
{
	int32_t x = 0, y = 0;
	ScreenPicture picture;
	// Once the start's notice has faded from the page: both fields show pure white again.
	auto ready = [&](const ScreenPicture& p) {
		int32_t composerX = 0, composerY = 0;
		return FindField(p, 1, &composerX, &composerY) && FindField(p, 0, &x, &y);
	};
	if (!driver.WaitForPicture(window, ready, 15000, &picture))
		return false;
	driver.Click(window, x, y);
	driver.Type(title);
	driver.Key("Return");
	const bool renamed = driver.WaitForTitle(window, title + " - Melvanta", 10000);
	if (!renamed)
		driver.Capture(window).WritePng(PicturePath("program-rename-failed.png"));
	return renamed;
}

// The start after a crash: the crash message comes first, its OK button 16 pixels in from the
// alert's lower right corner; then the editor window with the title.
AppWindow StartAfterCrash(AppDriver& driver, const std::vector<std::string>& arguments,
	const std::string& title)
{
	if (!driver.Start(arguments))
		return AppWindow();
	AppWindow alert = driver.WaitForWindow("alert", 20000);
	EXPECT_TRUE(alert) << "no crash message" << driver.StandardError();
	if (!alert)
		return AppWindow();
	driver.WaitForPicture(
		alert, [](const ScreenPicture&) { return false; }, 500);
	alert = driver.Refresh(alert);
	driver.Click(alert, alert.width - 36, alert.height - 26);
	AppWindow window = driver.WaitForWindow("editorwindow", 20000);
	if (!window || !driver.WaitForTitle(window, title, 30000))
		return AppWindow();
	return window;
}

}  // namespace

TEST_F(ProgramX11, AnAudioThreadRefusedRealTimePriorityIsToldOnTheStatusLine)
{
	AppDriver& driver = *fDriver;
	// The status line's error text is red, as light as reads on the line's grey; its
	// information text is a grey.
	auto redPixels = [](const ScreenPicture& picture) {
		int32_t count = 0;
		for (int32_t y = std::max(0, picture.height - 40); y < picture.height; y++) {
			for (int32_t x = 0; x < picture.width; x++) {
				const uint32_t pixel = picture.At(x, y);
				const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
				count += r > 150 && r - g > 30 && r - b > 30 ? 1 : 0;
			}
		}
		return count;
	};
	const char* const refused = "refused real-time priority to the audio thread";
	for (bool allowed : {false, true}) {
		SCOPED_TRACE(allowed ? "a user with the right to it" : "a user without it");
		// A user with the right is one only where this process has it: the half without it
		// has been judged by then.
		if (allowed && !MayScheduleRealTime())
			GTEST_SKIP() << "this user may not schedule in real time (neither CAP_SYS_NICE nor "
							"an RLIMIT_RTPRIO above 0): the program with the right to it is "
							"judged only where the tests have it; the program without it was "
							"judged";
		// Without the right to real-time scheduling: no capability to raise it, no limit above
		// 0; the program keeps the process the launchers exec into.
		if (!allowed
			&& (access("/usr/bin/prlimit", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0))
			GTEST_SKIP() << "prlimit and setpriv (util-linux) are needed";
		driver.SetLauncher(allowed
				? std::vector<std::string>{}
				: std::vector<std::string>{"/usr/bin/prlimit", "--rtprio=0:0", "/usr/bin/setpriv",
					"--inh-caps=-sys_nice", "--bounding-set=-sys_nice"});
		const size_t errorsBefore = driver.StandardError().size();
		AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
		ASSERT_TRUE(window) << driver.StandardError();
		ScreenPicture status;
		const bool told = driver.WaitForPicture(
			window, [&](const ScreenPicture& picture) { return redPixels(picture) > 30; },
			allowed ? 3000 : 15000, &status);
		const std::string errors = driver.StandardError().substr(errorsBefore);
		EXPECT_EQ(errors.find(refused) == std::string::npos, allowed) << errors;
		if (!allowed) {
			EXPECT_TRUE(status.WritePng(PicturePath("program-no-realtime.png")));
			EXPECT_TRUE(told) << "the status line shows no error";
		} else if (AppDriver::MissingServices(true).empty()
			&& access("/usr/share/sounds/sf2/FluidR3_GM.sf2", R_OK) == 0) {
			// With JACK and the General MIDI font the line has nothing else to warn of.
			EXPECT_FALSE(told) << "the status line shows an error with the right to real time";
		}
		driver.RequestClose(window);
		ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	}
}

TEST_F(ProgramX11, CrashedWorkComesBackAtTheNextStartTenTimesInARow)
{
	AppDriver& driver = *fDriver;
	std::string expected = "Untitled";
	for (int32_t crash = 1; crash <= 10; crash++) {
		ASSERT_TRUE(driver.Start()) << crash;
		if (crash > 1) {
			// The last run's crash is told before its work comes back.
			AppWindow alert = driver.WaitForWindow("alert", 20000);
			ASSERT_TRUE(alert) << crash << driver.StandardError();
			ScreenPicture message;
			driver.WaitForPicture(
				alert, [](const ScreenPicture&) { return false; }, 500, &message);
			if (crash == 2) {
				EXPECT_TRUE(message.WritePng(PicturePath("program-crash-message.png")));
			}
			alert = driver.Refresh(alert);
			driver.Click(alert, alert.width - 36, alert.height - 26);
		}
		AppWindow window = driver.WaitForWindow("editorwindow", 20000);
		ASSERT_TRUE(window) << crash << driver.StandardError();
		if (crash == 2) {
			// The splash tells of the recovery for two seconds (the terminal hears it too).
			ScreenPicture recovering;
			EXPECT_TRUE(driver.WaitForPicture(
				window,
				[&](const ScreenPicture&) {
					return driver.StandardError().find("melvanta: Recovery successful!")
						!= std::string::npos;
				},
				30000));
			(void)driver.WaitForIdle(window);
			recovering = driver.Capture(window);
			EXPECT_TRUE(IsSplashBlue(recovering.At(recovering.width / 2, recovering.height / 2)));
			EXPECT_TRUE(recovering.WritePng(PicturePath("program-recovery-splash.png")));
		}
		// Each start brings back the title the last crash interrupted.
		ASSERT_TRUE(driver.WaitForTitle(window, expected + " - Melvanta", 30000))
			<< crash << ": " << driver.WindowTitle(window) << driver.StandardError();
		expected = "Song " + std::to_string(crash);
		ASSERT_TRUE(Rename(driver, window, expected))
			<< crash << ": " << driver.WindowTitle(window);
		driver.Signal(SIGSEGV);
		ASSERT_TRUE(driver.WaitForExit(20000));
		EXPECT_EQ(driver.ExitSignal(), SIGSEGV) << crash;
	}
	const std::string log = driver.StandardError();
	EXPECT_NE(log.find("We are sorry but Melvanta crashed."), std::string::npos) << log;
	const size_t told =
		log.find("melvanta: Melvanta ended with a segmentation fault (SIGSEGV) on ");
	EXPECT_NE(told, std::string::npos) << log;
	EXPECT_GT(log.find("melvanta: Recovery successful!", told), told) << log;

	AppWindow window = StartAfterCrash(driver, {}, "Song 10 - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	// The recovered work is not in any file the user chose: the quit asks about it.
	driver.RequestClose(window);
	EXPECT_TRUE(driver.WaitForWindow("alert", 10000));
	driver.Signal(SIGKILL);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_TRUE(Exists(driver.UserFolder() + "/Recovered.mvCOMP"));
}

TEST_F(ProgramX11, NoRecoveryArgumentOpensANewCompositionAndKeepsTheCrashedOne)
{
	AppDriver& driver = *fDriver;
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(Rename(driver, window, "Kept"));
	driver.Signal(SIGSEGV);
	ASSERT_TRUE(driver.WaitForExit(20000));

	window = StartAfterCrash(driver, {"--no-recovery"}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0);
	// The crashed session's file stays for the user; the clean session left nothing behind.
	EXPECT_TRUE(Exists(driver.UserFolder() + "/Recovered.mvCOMP"));
	EXPECT_FALSE(Exists(driver.UserFolder() + "/Recovered 2.mvCOMP"));
	EXPECT_FALSE(Exists(driver.UserFolder() + "/SettingsV2/LastSession.txt"));

	// Ctrl held at the start skips the recovery the same way.
	window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(Rename(driver, window, "Kept Too"));
	driver.Signal(SIGSEGV);
	ASSERT_TRUE(driver.WaitForExit(20000));
	driver.HoldControl();
	window = StartAfterCrash(driver, {}, "Untitled - Melvanta");
	driver.ReleaseControl();
	ASSERT_TRUE(window) << driver.WindowTitle(window) << driver.StandardError();
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000));
	EXPECT_EQ(driver.ExitStatus(), 0);
	EXPECT_TRUE(Exists(driver.UserFolder() + "/Recovered 2.mvCOMP"));
	EXPECT_FALSE(Exists(driver.UserFolder() + "/Recovered 3.mvCOMP"));
}

TEST_F(ProgramX11, MissingDataTreeShowsWhereItLookedAndEndsWithStatus255)
{
	AppDriver& driver = *fDriver;
	const std::string nowhere = driver.Home() + "/no-data-here";
	driver.SetEnvironment("MELVANTA_DATA", nowhere.c_str());
	ASSERT_TRUE(driver.Start());
	AppWindow alert = driver.WaitForWindow("alert", 20000);
	ASSERT_TRUE(alert) << driver.StandardError();
	(void)driver.WaitForIdle(alert);
	const ScreenPicture picture = driver.Capture(alert);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-db-missing.png")));
	EXPECT_FALSE(driver.FindWindow("editorwindow"));
	EXPECT_NE(driver.StandardError().find(nowhere), std::string::npos) << driver.StandardError();
	// The one button, OK, stands 16 pixels in from the alert's lower right corner.
	alert = driver.Refresh(alert);
	driver.Click(alert, alert.width - 36, alert.height - 26);
	ASSERT_TRUE(driver.WaitForExit(10000));
	EXPECT_EQ(driver.ExitStatus(), 255);
	// Nothing was written: not even the user's folder was made.
	EXPECT_FALSE(Exists(driver.UserFolder()));
}

namespace {

std::string ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ProgramX11, ADamagedDatabaseIsNamedWithItsCopyAndNeverSavedOver)
{
	AppDriver& driver = *fDriver;
	// The user's scales with one byte set to 0 half-way down; the start completes the rest of
	// the folder from the shipped tree and leaves this file as it is.
	const std::string database = driver.UserFolder() + "/DB/Scales.mvSCAL";
	std::filesystem::create_directories(driver.UserFolder() + "/DB");
	std::string damaged = ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Scales.mvSCAL");
	ASSERT_GT(damaged.size(), 1000u);
	damaged[damaged.size() / 2] = '\0';
	std::ofstream(database, std::ios::binary) << damaged;

	ASSERT_TRUE(driver.Start());
	AppWindow alert = driver.WaitForWindow("alert", 30000);
	ASSERT_TRUE(alert) << driver.StandardError();
	(void)driver.WaitForIdle(alert);
	const ScreenPicture picture = driver.Capture(alert);
	EXPECT_TRUE(picture.WritePng(PicturePath("program-damaged-database.png")));
	const std::string copy = database + ".damaged";
	EXPECT_NE(driver.StandardError().find(
				  "damaged file " + database + ": a copy of it is kept at " + copy),
		std::string::npos)
		<< driver.StandardError();
	EXPECT_EQ(ReadBytes(copy), damaged);

	alert = driver.Refresh(alert);
	driver.Click(alert, alert.width - 36, alert.height - 26);
	AppWindow window = driver.WaitForWindow("editorwindow", 10000);
	ASSERT_TRUE(window);
	ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta", 30000))
		<< driver.WindowTitle(window);
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();
	EXPECT_EQ(ReadBytes(database), damaged) << "saved over at the quit";
	EXPECT_EQ(ReadBytes(copy), damaged);
}

TEST_F(ProgramX11, TheDamagedFilesAndCrashBoxesCloseByTheWindowsCloseButton)
{
	AppDriver& driver = *fDriver;
	const std::string database = driver.UserFolder() + "/DB/Scales.mvSCAL";
	std::filesystem::create_directories(driver.UserFolder() + "/DB");
	const std::string whole =
		ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Scales.mvSCAL");
	std::string damaged = whole;
	damaged[damaged.size() / 2] = '\0';
	std::ofstream(database, std::ios::binary) << damaged;

	// The damaged file is told at the first start, the crash of that run at the second (the
	// file mended meanwhile, so that the second start tells nothing else).
	for (const char* box : {"damaged files", "crash"}) {
		SCOPED_TRACE(box);
		ASSERT_TRUE(driver.Start());
		AppWindow alert = driver.WaitForWindow("alert", 30000);
		ASSERT_TRUE(alert) << driver.StandardError();
		(void)driver.WaitForIdle(alert);
		driver.RequestClose(alert);
		EXPECT_TRUE(WaitUntil([&] { return driver.WindowGone(alert); }, 10000))
			<< "the box stays after its close button";
		AppWindow window = driver.WaitForWindow("editorwindow", 20000);
		ASSERT_TRUE(window) << driver.StandardError();
		ASSERT_TRUE(driver.WaitForTitle(window, "Untitled - Melvanta", 30000))
			<< driver.WindowTitle(window);
		EXPECT_FALSE(driver.FindWindow("alert"));
		driver.Signal(SIGSEGV);
		ASSERT_TRUE(driver.WaitForExit(20000));
		std::ofstream(database, std::ios::binary | std::ios::trunc) << whole;
	}
}

TEST_F(ProgramX11, TheStartRemovesWhatAKilledSaveOrExportLeftInTheFoldersItWritesInto)
{
	AppDriver& driver = *fDriver;
	std::filesystem::create_directories(driver.UserFolder());
	// The new files of a WAV export, a MIDI export and a Save As, each killed before it was
	// done: their writer is gone, and with it the lock it held on them.
	const std::vector<std::string> left = {"Ballad.wav.0123abcd.tmp", "Ballad.mid.89abcdef.tmp",
		"Ballad.mvCOMP.fedcba98.tmp"};
	for (const std::string& leaf : left)
		std::ofstream(driver.UserFolder() + "/" + leaf, std::ios::binary) << "half written";
	std::ofstream(driver.UserFolder() + "/Notes.txt") << "the user's";

	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	for (const std::string& leaf : left)
		EXPECT_FALSE(std::filesystem::exists(driver.UserFolder() + "/" + leaf)) << leaf;
	EXPECT_TRUE(std::filesystem::exists(driver.UserFolder() + "/Notes.txt"));
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
}

TEST(ProgramWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne)
{
	if (AppDriver::ProgramPath().empty())
		GTEST_SKIP() << "no program binary";
	for (const char* display : {static_cast<const char*>(nullptr), ":97531"}) {
		AppDriver driver(false);
		driver.SetEnvironment("DISPLAY", display);
		ASSERT_TRUE(driver.Start());
		ASSERT_TRUE(driver.WaitForExit(10000));
		EXPECT_EQ(driver.ExitStatus(), 1);
		const std::string log = driver.StandardError();
		EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
		EXPECT_NE(log.find("melvanta:"), std::string::npos) << log;
		EXPECT_FALSE(Exists(driver.UserFolder()));
	}
}
