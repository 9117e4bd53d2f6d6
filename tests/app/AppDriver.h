// Drives the real program from outside, the way a user meets it: starts the program binary with
// HOME pointing at an empty folder of its own (and VST_PATH at the home's empty ".vst", unless
// the test names plug-in folders), on the test services' X server and JACK server,
// finds its windows by name, types and clicks through XTest, captures the screen and writes it
// as PNG, closes the window as a window manager would, crashes it with a signal, and stops it.
// Every app test that starts the program uses this driver. Its waits' deadlines are kWaitScale
// times longer under the thread sanitizer (support/Wait.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct _XDisplay;
class X11InputLock;

// A captured picture: 0xAARRGGBB pixels, rows top first.
struct ScreenPicture {
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint32_t> pixels;

	uint32_t At(int32_t x, int32_t y) const
	{
		return x >= 0 && y >= 0 && x < width && y < height
			? pixels[(size_t)y * (size_t)width + (size_t)x] & 0xFFFFFF
			: 0;
	}
	bool WritePng(const std::string& path) const;
};

// A rectangle of a window's picture: left and top in it, right and bottom past it.
struct ScreenArea {
	int32_t left = 0, top = 0, right = 0, bottom = 0;
	// Whether two pictures show the same pixels in the area.
	bool Same(const ScreenPicture& a, const ScreenPicture& b) const;
};

// A top-level window of the program: its X id and its place on the screen.
struct AppWindow {
	unsigned long id = 0;
	int32_t x = 0, y = 0, width = 0, height = 0;
	explicit operator bool() const { return id != 0; }
};

class AppDriver {
public:
	// Why the real program cannot be driven here (no X server given in MELVANTA_TEST_DISPLAY,
	// no JACK server in MELVANTA_TEST_JACK_SERVER when jack is asked for, no program binary);
	// empty when it can.
	static std::string MissingServices(bool jack);

	// A private home folder (mkdtemp), removed with everything in it by the destructor. With
	// input the driver takes the X server's input turn (X11InputLock) for its life.
	explicit AppDriver(bool input = true);
	// Stops a program still running (SIGKILL), then removes the home folder.
	~AppDriver();

	AppDriver(const AppDriver&) = delete;
	AppDriver& operator=(const AppDriver&) = delete;

	bool HasInputTurn() const;
	const std::string& Home() const { return fHome; }
	// The program's folder under the home: ~/.local/share/Melvanta.
	std::string UserFolder() const { return fHome + "/.local/share/Melvanta"; }
	// Extra environment for the next start (a null value removes the variable).
	void SetEnvironment(const std::string& name, const char* value);
	// Programs (absolute paths with their arguments) that the next starts go through, each
	// executing the next in its own process (prlimit, setpriv): the program keeps the process
	// started, with what they set. Empty starts the program itself.
	void SetLauncher(const std::vector<std::string>& launcher) { fLauncher = launcher; }

	// Starts the program binary with the arguments; false when it could not be started. Its
	// standard error goes to a file in the home folder (StandardError).
	bool Start(const std::vector<std::string>& arguments = {});
	pid_t Pid() const { return fPid; }
	bool IsRunning();
	// Waits for the program to end; false when it still runs after timeoutMs.
	bool WaitForExit(int32_t timeoutMs);
	// After WaitForExit: the exit status (-1 when it ended by a signal) and the signal (0 when
	// it exited).
	int32_t ExitStatus() const { return fExitStatus; }
	int32_t ExitSignal() const { return fExitSignal; }
	void Signal(int signal);
	std::string StandardError() const;

	// Starts the program and waits until its editor window is up and titled with title (its
	// composition's name, for one); a null window when that does not happen in time.
	AppWindow StartEditor(const std::vector<std::string>& arguments, const std::string& title,
		int32_t timeoutMs = 30000);

	// Windows of the program, found by the name the program gives them (the WM_CLASS instance
	// name begins with it: "editorwindow", "alert"). A null window when none appears in time.
	AppWindow WaitForWindow(const char* name, int32_t timeoutMs);
	AppWindow FindWindow(const char* name);
	bool WindowGone(const AppWindow& window);
	std::string WindowTitle(const AppWindow& window);
	bool WaitForTitle(const AppWindow& window, const std::string& part, int32_t timeoutMs);
	// The window's place as the X server has it now.
	AppWindow Refresh(const AppWindow& window);

	// Waits until the program has handled the input so far and painted it: its open popup menu,
	// then the window (see UIWindow::PostIdleRequest; a window that went meanwhile has nothing
	// left to do). A failed wait is a test failure and returns false.
	bool WaitForIdle(const AppWindow& window, int32_t timeoutMs = 10000);
	// Waits until a popup menu of the program is on the screen and takes the keys and the
	// pointer (its grab is taken once it reads them); false, a test failure, when none does.
	bool WaitForMenu(int32_t timeoutMs = 10000);

	// Input, in window coordinates. Each action returns once the program has taken it in
	// (WaitForIdle); a timed click or key asks for no such wait and measures from InputAt().
	void MoveTo(const AppWindow& window, int32_t x, int32_t y);
	// A click of the X button given (1 the left, 3 the right).
	void Click(const AppWindow& window, int32_t x, int32_t y, uint32_t button = 1,
		bool settle = true);
	// Click with the right button.
	void RightClick(const AppWindow& window, int32_t x, int32_t y);
	// The mouse wheel turned over (x, y) by steps notches: down (X button 5) for a positive
	// count, up (button 4) for a negative one.
	void Wheel(const AppWindow& window, int32_t x, int32_t y, int32_t steps);
	// Presses at (fromX, fromY), holds still for holdMs, moves to (toX, toY) in small steps and
	// lets go there, with the keys named (X names: "Alt_L", "Shift_L") held all along.
	void Drag(const AppWindow& window, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
		int32_t holdMs, const std::vector<const char*>& heldKeys = {});
	// Drag in a window whose events the program's toolkit does not serve (a plug-in's own
	// editor), which answers no idle request: each step of the hand, the press and the release
	// are stepMs apart instead.
	void DragInForeignWindow(const AppWindow& window, int32_t fromX, int32_t fromY, int32_t toX,
		int32_t toY, int32_t stepMs);
	// A key by its X name ("Return", "a", "F5"), with Control and Shift held as asked; it goes
	// to the window with the focus (else the one under the pointer), which is waited for.
	void Key(const char* keyName, bool control = false, bool shift = false, bool settle = true);
	// Lets the program's double-click time (400 ms, by the X server's clock) pass, so that the
	// next press near the last is one of its own: a pause by the clock the program counts.
	void WaitOutDoubleClick();
	// When the last click's release or key's events had reached the X server
	// (MonotonicMilliseconds): where the user's action is done and the program's part begins.
	double InputAt() const { return fInputAt; }
	// When the last click's press had reached it, for what acts on the press.
	double PressAt() const { return fPressAt; }
	void Type(const std::string& text);
	// Holds Control until the next ReleaseControl (for a start with Ctrl held).
	void HoldControl();
	void ReleaseControl();
	// Gives the window the keyboard, as a click on its title would.
	void Focus(const AppWindow& window);
	// What a window manager sends when the user clicks the close box.
	void RequestClose(const AppWindow& window);
	// What a window manager's maximise button asks of it (the window manager does the rest).
	void Maximise(const AppWindow& window);

	// The screen over the window's area.
	ScreenPicture Capture(const AppWindow& window);
	// The whole screen, with every window on it.
	ScreenPicture CaptureScreen();
	// One pixel of it (0xRRGGBB), cheap enough to poll.
	uint32_t PixelAt(const AppWindow& window, int32_t x, int32_t y);
	// Captures until test(picture) holds; the last picture is kept in *last when given.
	bool WaitForPicture(const AppWindow& window,
		const std::function<bool(const ScreenPicture&)>& test, int32_t timeoutMs,
		ScreenPicture* last = nullptr);
	// Captures until the area shows something else than it does in from.
	bool WaitForChange(const AppWindow& window, const ScreenArea& area, const ScreenPicture& from,
		int32_t timeoutMs, ScreenPicture* last = nullptr);
	// Captures until the area has shown the same for holdMs (a clock that stopped, a fade that
	// ended): the watch is what is tested.
	bool WaitForStill(const AppWindow& window, const ScreenArea& area, int32_t holdMs,
		int32_t timeoutMs, ScreenPicture* last = nullptr);

	// The program binary the driver starts.
	static std::string ProgramPath();

private:
	void _ExpectNoRaceReport() const;
	std::vector<unsigned long> _ProgramWindows();
	void _Flush();
	void _Settle();

	// A shared-memory image the captures are read into, as large as the last one.
	struct SharedImage;
	bool _CaptureShared(const AppWindow& window, ScreenPicture* picture);

	std::string fHome;
	std::vector<std::string> fLauncher;
	_XDisplay* fDisplay = nullptr;
	std::unique_ptr<SharedImage> fShared;
	bool fSharedUsable = false;
	std::unique_ptr<X11InputLock> fInput;
	std::vector<std::pair<std::string, std::string>> fSet;
	std::vector<std::string> fUnset;
	pid_t fPid = -1;
	int32_t fExitStatus = -1;
	int32_t fExitSignal = 0;
	bool fControlHeld = false;
	double fInputAt = 0;
	double fPressAt = 0;
};

// Elapsed milliseconds on the monotonic clock.
double MonotonicMilliseconds();
