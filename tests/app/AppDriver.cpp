// The driver of the real program.
#include "AppDriver.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

// Before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/X11InputLock.h"
#include "support/Wait.h"
#include "support/X11Idle.h"

extern char** environ;

#ifndef MELVANTA_PROGRAM
#define MELVANTA_PROGRAM ""
#endif

namespace {

// An unset and an empty variable count alike as no display, so callers need to test only for null.
const char* TestDisplay()
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	return name != nullptr && name[0] != '\0' ? name : nullptr;
}

const char* TestJackServer()
{
	const char* name = getenv("MELVANTA_TEST_JACK_SERVER");
	return name != nullptr && name[0] != '\0' ? name : nullptr;
}

void Pause(int32_t milliseconds)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// An image's pixels as 0xFFRRGGBB. The server's usual layout (32 bits a pixel, red, green and
// blue in the low three bytes, in this machine's byte order) is read row by row; any other
// through XGetPixel, which is several times slower: a capture is what a timed wait for the
// screen's change polls.
void CopyPixels(XImage& image, ScreenPicture* picture)
{
	// Both comparisons agree when server and machine have the same byte order, be it low byte
	// first on both or high byte first on both.
	const bool hostOrder =
		(image.byte_order == LSBFirst) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
	const bool direct = image.bits_per_pixel == 32 && hostOrder && image.red_mask == 0xFF0000
		&& image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
	const size_t width = (size_t)picture->width;
	for (int32_t y = 0; y < picture->height; y++) {
		uint32_t* out = picture->pixels.data() + (size_t)y * width;
		if (direct) {
			// Rows start bytes_per_line apart, which may be more than width times four when the
			// server pads them.
			const char* row = image.data + (size_t)y * (size_t)image.bytes_per_line;
			// The top byte of a copied pixel carries no colour and may hold anything. It is set to
			// FF below, so that two captures of the same colours compare equal.
			memcpy(out, row, width * sizeof(uint32_t));
			for (size_t x = 0; x < width; x++)
				out[x] = 0xFF000000 | (out[x] & 0xFFFFFF);
		} else {
			for (int32_t x = 0; x < picture->width; x++)
				out[x] = 0xFF000000 | ((uint32_t)XGetPixel(&image, x, y) & 0xFFFFFF);
		}
	}
}

// Errors of a window that went away while it was asked about are expected, not fatal.
int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

}  // namespace

// Taken from the steady clock, so a change of the system time cannot stretch or cut short a wait.
// Only differences between two readings mean anything.
double MonotonicMilliseconds()
{
	using namespace std::chrono;
	return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// libpng reports failure by a long jump: everything the jump must not lose lives outside this
// function or is made before the jump point.
bool WritePngRows(FILE* file, const uint32_t* pixels, png_uint_32 width, png_uint_32 height,
	png_bytep row)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	// Both a failed info struct and any later libpng error end up here: the jump returns to setjmp
	// with a nonzero value. Neither png nor info is changed after this point, so both are still
	// valid for the cleanup.
	if (info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (png_uint_32 y = 0; y < height; y++) {
		for (png_uint_32 x = 0; x < width; x++) {
			const uint32_t p = pixels[(size_t)y * width + x];
			// The picture's 0xFFRRGGBB becomes three bytes in red, green, blue order: 0xFF336699
			// gives 33, 66, 99. The top byte is dropped.
			row[x * 3 + 0] = (png_byte)(p >> 16);
			row[x * 3 + 1] = (png_byte)(p >> 8);
			row[x * 3 + 2] = (png_byte)p;
		}
		png_write_row(png, row);
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

}  // namespace

bool ScreenPicture::WritePng(const std::string& path) const
{
	// The row loop reads width times height pixels without further checks, so a picture with fewer
	// is refused before the file is created.
	if (width < 1 || height < 1 || pixels.size() < (size_t)width * (size_t)height)
		return false;
	FILE* file = fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	// The row buffer belongs to this function because a long jump out of libpng would skip the
	// destructor of a vector made in WritePngRows.
	std::vector<png_byte> row((size_t)width * 3);
	const bool written =
		WritePngRows(file, pixels.data(), (png_uint_32)width, (png_uint_32)height, row.data());
	// The file is closed first, whether or not the rows were written. Closing also flushes the
	// last buffered bytes, so a full disk may show only here. A failed write leaves the partial
	// file behind.
	return fclose(file) == 0 && written;
}

std::string AppDriver::ProgramPath()
{
	return MELVANTA_PROGRAM;
}

// Names the first thing that is missing, or returns an empty string when the program can be
// driven. The JACK server is asked for only when the test needs one.
std::string AppDriver::MissingServices(bool jack)
{
	if (TestDisplay() == nullptr)
		return "MELVANTA_TEST_DISPLAY is not set: no X server to start the program on";
	Display* display = XOpenDisplay(TestDisplay());
	if (display == nullptr)
		return std::string("the X server ") + TestDisplay() + " cannot be opened";
	int event = 0, error = 0, major = 0, minor = 0;
	// The driver fakes its pointer and key input through XTest, so a server without it is of no
	// use.
	const bool xtest = XTestQueryExtension(display, &event, &error, &major, &minor);
	XCloseDisplay(display);
	if (!xtest)
		return "the X server has no XTest extension";
	if (jack && TestJackServer() == nullptr)
		return "MELVANTA_TEST_JACK_SERVER is not set: no JACK server for the program";
	if (ProgramPath().empty() || access(ProgramPath().c_str(), X_OK) != 0)
		return "the program binary " + ProgramPath() + " is missing";
	return std::string();
}

AppDriver::AppDriver(bool input)
{
	const char* temporary = getenv("TMPDIR");
	std::string pattern =
		std::string(temporary != nullptr ? temporary : "/tmp") + "/melvanta-app-XXXXXX";
	// mkdtemp writes the chosen name over the six X's, so it needs a writable, terminated buffer.
	// When it fails fHome stays empty, Start refuses to run and the destructor removes nothing.
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	if (mkdtemp(buffer.data()) != nullptr)
		fHome = buffer.data();
	if (TestDisplay() != nullptr) {
		// The handler is set for the whole process, not for this one connection.
		XSetErrorHandler(IgnoreErrors);
		fDisplay = XOpenDisplay(TestDisplay());
		fSharedUsable = fDisplay != nullptr && XShmQueryExtension(fDisplay);
		if (input)
			fInput.reset(new X11InputLock(TestDisplay()));
	}
}

AppDriver::~AppDriver()
{
	// A faked key press stays down on the server until it is released, so Control is let go while
	// the connection and the input turn are still held.
	if (fControlHeld)
		ReleaseControl();
	// The program has to be dead before its home is removed, or it could go on writing there. The
	// wait also collects the exited child.
	if (fPid > 0 && IsRunning()) {
		kill(fPid, SIGKILL);
		(void)WaitForExit(10000);
	}
	// Reads the log in the private home, so it comes after the program's end and before the home
	// is removed.
	_ExpectNoRaceReport();
	fInput.reset();
	// The shared image detaches itself through fDisplay, so it must go before the connection is
	// closed.
	fShared.reset();
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
	if (!fHome.empty()) {
		std::error_code ignored;
		std::filesystem::remove_all(fHome, ignored);
	}
}

bool AppDriver::HasInputTurn() const
{
	return fInput != nullptr && fInput->IsHeld();
}

// Takes effect at the next Start. A later value for a name replaces the earlier one; null keeps
// the name out of the inherited environment. A name both unset and set gets its set value, as
// Start adds those last.
void AppDriver::SetEnvironment(const std::string& name, const char* value)
{
	for (auto it = fSet.begin(); it != fSet.end();) {
		if (it->first == name)
			it = fSet.erase(it);
		else
			++it;
	}
	if (value != nullptr)
		fSet.emplace_back(name, value);
	else
		fUnset.push_back(name);
}

// A race the thread sanitizer found in the program ends it (halt_on_error) with the report on
// its standard error, where the test would otherwise see only a program that stopped answering.
void AppDriver::_ExpectNoRaceReport() const
{
	const std::string text = StandardError();
	const size_t report = text.find("WARNING: ThreadSanitizer");
	if (report == std::string::npos)
		return;
	const size_t end = text.find("SUMMARY: ThreadSanitizer", report);
	ADD_FAILURE() << "the program's thread sanitizer reported:\n"
				  << text.substr(report, end == std::string::npos ? 8000 : end - report + 200);
}

bool AppDriver::Start(const std::vector<std::string>& arguments)
{
	if (fHome.empty() || ProgramPath().empty())
		return false;
	// The last start's standard error is written over.
	_ExpectNoRaceReport();
	// Built in two steps: the inherited variables minus the dropped, unset and replaced names,
	// then the driver's own. Names are compared whole, so dropping "HOME" leaves "HOMEPAGE" alone.
	std::vector<std::string> environment;
	// The user's own folders never reach the program: it sees only its private home.
	const std::vector<std::string> dropped = {"HOME", "DISPLAY", "MELVANTA_HOME", "XDG_DATA_HOME",
		"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "JACK_DEFAULT_SERVER", "MELVANTA_DATA", "VST_PATH",
		"LXVST_PATH"};
	for (char** entry = environ; *entry != nullptr; entry++) {
		const std::string text = *entry;
		const std::string name = text.substr(0, text.find('='));
		bool drop = false;
		for (const std::string& other : dropped)
			drop = drop || name == other;
		for (const std::string& other : fUnset)
			drop = drop || name == other;
		for (const auto& pair : fSet)
			drop = drop || name == pair.first;
		if (!drop)
			environment.push_back(text);
	}
	environment.push_back("HOME=" + fHome);
	bool noDisplay = false;
	for (const std::string& name : fUnset)
		noDisplay = noDisplay || name == "DISPLAY";
	bool ownDisplay = false;
	for (const auto& pair : fSet)
		ownDisplay = ownDisplay || pair.first == "DISPLAY";
	// A test that unsets DISPLAY gets a program without any, and one that sets it gets its own;
	// only otherwise is the test server's filled in.
	if (!noDisplay && !ownDisplay && TestDisplay() != nullptr)
		environment.push_back(std::string("DISPLAY=") + TestDisplay());
	// A test that names a server of its own (one it stops and starts) gets that one.
	bool ownServer = false;
	// Three cases follow: the test's own server, the one the test run provides, or a name that no
	// server is meant to have. In the first and last, JACK is also told not to start a server by
	// itself.
	for (const auto& pair : fSet)
		ownServer = ownServer || pair.first == "JACK_DEFAULT_SERVER";
	if (ownServer)
		environment.push_back("JACK_NO_START_SERVER=1");
	else if (TestJackServer() != nullptr)
		environment.push_back(std::string("JACK_DEFAULT_SERVER=") + TestJackServer());
	else {
		// Never the machine's own server, and never one started for the program.
		environment.push_back("JACK_DEFAULT_SERVER=melvanta-test-no-server");
		environment.push_back("JACK_NO_START_SERVER=1");
	}
	// The plug-ins are the home's own (none) unless the test names a folder.
	bool ownPlugins = false;
	for (const auto& pair : fSet)
		ownPlugins = ownPlugins || pair.first == "VST_PATH";
	if (!ownPlugins)
		environment.push_back("VST_PATH=" + fHome + "/.vst");
	for (const auto& pair : fSet)
		environment.push_back(pair.first + "=" + pair.second);

	// The pointers lead into the strings of environment, which must not be added to or changed
	// from here until the spawn. The same holds for words and argv below.
	std::vector<char*> envp;
	for (std::string& text : environment)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	std::string program = ProgramPath();
	std::vector<std::string> words = fLauncher;
	words.push_back(program);
	words.insert(words.end(), arguments.begin(), arguments.end());
	// posix_spawn does not search PATH, so the first word, of the launcher if there is one and
	// else the program, must be a path.
	const std::string first = words.front();
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);

	const std::string log = fHome + "/stderr.log";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
		O_WRONLY | O_CREAT | O_APPEND, 0600);
	// The actions run in order: standard output is opened on the log first, then standard error
	// becomes a copy of it. Both share one open file, so their lines stay in the order written.
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t pid = -1;
	const int result =
		posix_spawn(&pid, first.c_str(), &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	// posix_spawn returns the error number itself. On failure fPid and the last exit status stay
	// as they were.
	if (result != 0)
		return false;
	fPid = pid;
	fExitStatus = -1;
	fExitSignal = 0;
	return true;
}

// Asks without blocking, and also collects the child once it has ended. That can happen only once,
// so the exit status and signal are stored here for later callers.
bool AppDriver::IsRunning()
{
	if (fPid <= 0)
		return false;
	int status = 0;
	const pid_t done = waitpid(fPid, &status, WNOHANG);
	if (done == 0)
		return true;
	// An exit with code 3 stores status 3 and signal 0; a kill by SIGKILL stores status -1 and
	// signal 9. When waitpid fails, neither is touched.
	if (done == fPid) {
		fExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		fExitSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	}
	// Once the child is collected the system may give its number to another process, so it must
	// not be signalled or looked up any more.
	fPid = -1;
	return false;
}

// True at once when no program was started or it has already been collected. The timeout is
// stretched by kWaitScale, as in the driver's other timed waits.
bool AppDriver::WaitForExit(int32_t timeoutMs)
{
	const double end = MonotonicMilliseconds() + (double)timeoutMs * kWaitScale;
	while (IsRunning()) {
		if (MonotonicMilliseconds() > end)
			return false;
		Pause(5);
	}
	return true;
}

void AppDriver::Signal(int signal)
{
	// The check matters: after an exit fPid is -1, and kill with -1 would signal every process the
	// user may signal.
	if (fPid > 0)
		kill(fPid, signal);
}

// Reads the whole log from the start on each call, and returns an empty string when there is no
// log yet. The program's standard output is in it too.
std::string AppDriver::StandardError() const
{
	std::ifstream file(fHome + "/stderr.log");
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// #pragma mark - windows

namespace {

// The windows below window that carry the process ID, searched down to depth levels: a window
// manager puts each top-level window into a frame of its own.
void CollectProcessWindows(Display* display, Window window, pid_t pid, int32_t depth,
	std::vector<unsigned long>* found)
{
	Window root = 0, parent = 0, *children = nullptr;
	unsigned int count = 0;
	// A window can vanish between being listed and being asked about; its branch is then left out.
	if (!XQueryTree(display, window, &root, &parent, &children, &count))
		return;
	const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
	for (unsigned int i = 0; i < count; i++) {
		Atom type = 0;
		int format = 0;
		unsigned long items = 0, after = 0;
		unsigned char* data = nullptr;
		// Xlib hands out 32-bit property items as unsigned longs, eight bytes each on 64-bit
		// systems, hence the cast to long and not to a 32-bit type.
		const bool ours = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False,
							  XA_CARDINAL, &type, &format, &items, &after, &data)
				== Success
			&& data != nullptr && items == 1 && format == 32
			&& (pid_t)(*(unsigned long*)data) == pid;
		if (data != nullptr)
			XFree(data);
		// The search does not go below a window that matched, so child windows of a program window
		// are not listed beside it.
		if (ours)
			found->push_back(children[i]);
		else if (depth > 1)
			CollectProcessWindows(display, children[i], pid, depth - 1, found);
	}
	if (children != nullptr)
		XFree(children);
}

}  // namespace

// Asks the server afresh on each call. Once IsRunning has noticed the program's end the list is
// empty.
std::vector<unsigned long> AppDriver::_ProgramWindows()
{
	std::vector<unsigned long> found;
	if (fDisplay == nullptr || fPid <= 0)
		return found;
	CollectProcessWindows(fDisplay, DefaultRootWindow(fDisplay), fPid, 3, &found);
	return found;
}

// Compares only as many characters as name has, so "editor" also finds "editorwindow". Windows
// that are not viewable, their own or a parent's mapping missing, are passed over; the first match
// in the server's order wins.
AppWindow AppDriver::FindWindow(const char* name)
{
	for (unsigned long id : _ProgramWindows()) {
		XClassHint hint;
		if (!XGetClassHint(fDisplay, id, &hint))
			continue;
		const bool match =
			hint.res_name != nullptr && strncmp(hint.res_name, name, strlen(name)) == 0;
		// Both strings belong to the caller and are freed before the match is acted on, so that no
		// way out leaks them.
		if (hint.res_name != nullptr)
			XFree(hint.res_name);
		if (hint.res_class != nullptr)
			XFree(hint.res_class);
		XWindowAttributes attributes;
		if (match && XGetWindowAttributes(fDisplay, id, &attributes)
			&& attributes.map_state == IsViewable) {
			AppWindow window;
			window.id = id;
			return Refresh(window);
		}
	}
	return AppWindow();
}

// Each of the two waits gets the full timeout, so the call may take twice timeoutMs. When a wait
// fails the program is left running, for the test to look at or the destructor to end.
AppWindow AppDriver::StartEditor(const std::vector<std::string>& arguments,
	const std::string& title, int32_t timeoutMs)
{
	if (!Start(arguments))
		return AppWindow();
	AppWindow window = WaitForWindow("editorwindow", timeoutMs);
	if (!window || !WaitForTitle(window, title, timeoutMs))
		return AppWindow();
	return window;
}

AppWindow AppDriver::WaitForWindow(const char* name, int32_t timeoutMs)
{
	const double end = MonotonicMilliseconds() + (double)timeoutMs * kWaitScale;
	for (;;) {
		AppWindow window = FindWindow(name);
		// The window is looked for at least once, even with a timeout of 0. A program that ended
		// gives an empty window at once instead of using up the time.
		if (window || MonotonicMilliseconds() > end || !IsRunning())
			return window;
		Pause(5);
	}
}

// A window that is only hidden still exists and is not gone. After the program's end has been
// noticed any window counts as gone.
bool AppDriver::WindowGone(const AppWindow& window)
{
	for (unsigned long id : _ProgramWindows()) {
		if (id == window.id)
			return false;
	}
	return true;
}

AppWindow AppDriver::Refresh(const AppWindow& window)
{
	AppWindow result = window;
	XWindowAttributes attributes;
	Window child = 0;
	if (fDisplay == nullptr || !XGetWindowAttributes(fDisplay, window.id, &attributes))
		return AppWindow();
	int x = 0, y = 0;
	// The attributes give a position relative to the parent, which may be a window manager's
	// frame. Translating the window's own corner to the root gives the screen position that faked
	// motion and captures need.
	XTranslateCoordinates(fDisplay, window.id, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
	result.x = x;
	result.y = y;
	result.width = attributes.width;
	result.height = attributes.height;
	return result;
}

std::string AppDriver::WindowTitle(const AppWindow& window)
{
	if (fDisplay == nullptr)
		return std::string();
	const Atom name = XInternAtom(fDisplay, "_NET_WM_NAME", False);
	const Atom utf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	Atom type = 0;
	int format = 0;
	unsigned long items = 0, after = 0;
	unsigned char* data = nullptr;
	std::string title;
	// The length is counted in units of four bytes, so up to 4096 bytes of title are read. For
	// this 8-bit text the item count is the number of bytes.
	if (XGetWindowProperty(fDisplay, window.id, name, 0, 1024, False, utf8, &type, &format, &items,
			&after, &data)
			== Success
		&& data != nullptr)
		title.assign((const char*)data, items);
	if (data != nullptr)
		XFree(data);
	return title;
}

// Looks for part anywhere in the title, so a marker before or after it does no harm. The program's
// end is not noticed here: the title then reads as empty and the wait runs to its timeout.
bool AppDriver::WaitForTitle(const AppWindow& window, const std::string& part, int32_t timeoutMs)
{
	const double end = MonotonicMilliseconds() + (double)timeoutMs * kWaitScale;
	while (WindowTitle(window).find(part) == std::string::npos) {
		if (MonotonicMilliseconds() > end)
			return false;
		Pause(10);
	}
	return true;
}

// #pragma mark - input

void AppDriver::_Flush()
{
	XFlush(fDisplay);
	// Returns only after the server has handled the requests sent so far. Without this a wait
	// could begin, and find the program idle, before the input had even reached the server.
	XSync(fDisplay, False);
}

// A timeout is recorded as a test failure here, besides being returned, so callers may ignore the
// result. With an empty window only the menu is waited for.
bool AppDriver::WaitForIdle(const AppWindow& window, int32_t timeoutMs)
{
	if (fDisplay == nullptr)
		return false;
	_Flush();
	// A menu first: what it chose reaches its window once it is done.
	testing::AssertionResult idle = WaitForX11MenuIdle(fDisplay, timeoutMs);
	if (idle && window)
		idle = WaitForX11WindowIdle(fDisplay, window.id, timeoutMs, true);
	EXPECT_TRUE(idle) << "the program did not take in the input (window \""
					  << (window ? WindowTitle(window) : std::string()) << "\")";
	return idle;
}

bool AppDriver::WaitForMenu(int32_t timeoutMs)
{
	if (fDisplay == nullptr)
		return false;
	_Flush();
	testing::AssertionResult open = WaitForX11MenuOpen(fDisplay, timeoutMs);
	EXPECT_TRUE(open);
	return open;
}

// Used after keys, where the caller names no window and the one that receives them has to be
// worked out.
void AppDriver::_Settle()
{
	// Keys go to the window with the focus, else to the one under the pointer.
	Window focus = None;
	int revert = 0;
	XGetInputFocus(fDisplay, &focus, &revert);
	AppWindow target;
	for (unsigned long id : _ProgramWindows()) {
		if (id == focus)
			target.id = id;
	}
	if (!target) {
		Window root = 0, child = 0;
		int rootX = 0, rootY = 0, x = 0, y = 0;
		unsigned int mask = 0;
		// The child reported is the one directly below the root, so it matches a program window
		// only when no frame lies around it.
		if (XQueryPointer(fDisplay, DefaultRootWindow(fDisplay), &root, &child, &rootX, &rootY, &x,
				&y, &mask))
			target.id = child;
		bool ours = false;
		for (unsigned long id : _ProgramWindows())
			ours = ours || id == target.id;
		// Another program's window cannot be waited for in this way, so only the menu wait
		// remains.
		if (!ours)
			target.id = 0;
	}
	(void)WaitForIdle(target);
}

void AppDriver::MoveTo(const AppWindow& window, int32_t x, int32_t y)
{
	if (fDisplay == nullptr)
		return;
	// The window may have moved since the caller found it, so its place on the screen is read
	// again before x and y are added.
	const AppWindow now = Refresh(window);
	// From a step away, so that the window sees a move even when the pointer is there already.
	XTestFakeMotionEvent(fDisplay, -1, now.x + x - 1, now.y + y - 1, 0);
	XTestFakeMotionEvent(fDisplay, -1, now.x + x, now.y + y, 0);
	(void)WaitForIdle(window);
}

// Moves, gives the focus, then presses and releases. Without settle it returns once the server has
// the release, so that the caller can time or watch what follows.
void AppDriver::Click(const AppWindow& window, int32_t x, int32_t y, uint32_t button, bool settle)
{
	MoveTo(window, x, y);
	// The test server runs no window manager: the driver gives the clicked window the keyboard,
	// as a click-to-focus manager would.
	XSetInputFocus(fDisplay, window.id, RevertToPointerRoot, CurrentTime);
	XTestFakeButtonEvent(fDisplay, button, True, 0);
	_Flush();
	// Taken between press and release, so a test can measure from the moment the press reached the
	// server; fInputAt marks the end of the whole click.
	fPressAt = MonotonicMilliseconds();
	// The release follows at once: a press that opens a menu finds the pointer free for the
	// menu's grab.
	XTestFakeButtonEvent(fDisplay, button, False, 0);
	_Flush();
	fInputAt = MonotonicMilliseconds();
	if (settle)
		(void)WaitForIdle(window);
}

void AppDriver::RightClick(const AppWindow& window, int32_t x, int32_t y)
{
	Click(window, x, y, 3);
}

void AppDriver::Wheel(const AppWindow& window, int32_t x, int32_t y, int32_t steps)
{
	MoveTo(window, x, y);
	if (fDisplay == nullptr)
		return;
	// X reports the wheel as buttons: 4 is a step up, 5 a step down. Positive steps therefore
	// scroll down, and 0 steps only move the pointer.
	const uint32_t button = steps > 0 ? 5 : 4;
	for (int32_t i = 0; i < std::abs(steps); i++) {
		XTestFakeButtonEvent(fDisplay, button, True, 0);
		XTestFakeButtonEvent(fDisplay, button, False, 0);
		(void)WaitForIdle(window);
	}
	fInputAt = MonotonicMilliseconds();
}

void AppDriver::Drag(const AppWindow& window, int32_t fromX, int32_t fromY, int32_t toX,
	int32_t toY, int32_t holdMs, const std::vector<const char*>& heldKeys)
{
	MoveTo(window, fromX, fromY);
	if (fDisplay == nullptr)
		return;
	XSetInputFocus(fDisplay, window.id, RevertToPointerRoot, CurrentTime);
	for (const char* key : heldKeys)
		XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XStringToKeysym(key)), True, 0);
	(void)WaitForIdle(window);
	XTestFakeButtonEvent(fDisplay, 1, True, 0);
	(void)WaitForIdle(window);
	// The hold is the user's: how long the press stays still before the move.
	Pause(holdMs);
	// Read once, after the hold, and used for the whole path: should the window itself move with
	// the drag, the pointer still follows a straight line on the screen.
	const AppWindow now = Refresh(window);
	constexpr int32_t kSteps = 8;
	for (int32_t i = 1; i <= kSteps; i++) {
		// Multiplying before dividing makes the last step land exactly on the target. From 10 to
		// 30 the steps are 12, 15, 17, 20, 22, 25, 27 and 30.
		XTestFakeMotionEvent(fDisplay, -1, now.x + fromX + (toX - fromX) * i / kSteps,
			now.y + fromY + (toY - fromY) * i / kSteps, 0);
		(void)WaitForIdle(window);
	}
	XTestFakeButtonEvent(fDisplay, 1, False, 0);
	(void)WaitForIdle(window);
	// Released in reverse order and only after the button, so the program still sees the keys held
	// when the drop arrives.
	for (auto key = heldKeys.rbegin(); key != heldKeys.rend(); ++key)
		XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XStringToKeysym(*key)), False, 0);
	(void)WaitForIdle(window);
}

// Paces itself by time alone and never asks whether the window is idle, for windows that cannot
// answer that. It pauses eleven times: after the approach, the press, each of the eight moves and
// the release. With a stepMs of 20 that is at least 220 ms.
void AppDriver::DragInForeignWindow(const AppWindow& window, int32_t fromX, int32_t fromY,
	int32_t toX, int32_t toY, int32_t stepMs)
{
	if (fDisplay == nullptr)
		return;
	const AppWindow now = Refresh(window);
	XTestFakeMotionEvent(fDisplay, -1, now.x + fromX - 1, now.y + fromY - 1, 0);
	XTestFakeMotionEvent(fDisplay, -1, now.x + fromX, now.y + fromY, 0);
	// As a click-to-focus manager gives the pressed window the keyboard.
	XSetInputFocus(fDisplay, window.id, RevertToPointerRoot, CurrentTime);
	_Flush();
	Pause(stepMs);
	XTestFakeButtonEvent(fDisplay, 1, True, 0);
	_Flush();
	Pause(stepMs);
	constexpr int32_t kSteps = 8;
	for (int32_t i = 1; i <= kSteps; i++) {
		XTestFakeMotionEvent(fDisplay, -1, now.x + fromX + (toX - fromX) * i / kSteps,
			now.y + fromY + (toY - fromY) * i / kSteps, 0);
		_Flush();
		Pause(stepMs);
	}
	XTestFakeButtonEvent(fDisplay, 1, False, 0);
	_Flush();
	Pause(stepMs);
}

// A plain sleep, not stretched by kWaitScale. Call it between two clicks that must not be taken as
// a pair.
void AppDriver::WaitOutDoubleClick()
{
	Pause(450);
}

// The modifiers go down before the key and come up after it, in reverse order, so the key is both
// pressed and released under them. keyName is an X keysym name such as "Return" or "a".
void AppDriver::Key(const char* keyName, bool control, bool shift, bool settle)
{
	if (fDisplay == nullptr)
		return;
	const KeyCode code = XKeysymToKeycode(fDisplay, XStringToKeysym(keyName));
	const KeyCode controlCode = XKeysymToKeycode(fDisplay, XK_Control_L);
	const KeyCode shiftCode = XKeysymToKeycode(fDisplay, XK_Shift_L);
	if (control)
		XTestFakeKeyEvent(fDisplay, controlCode, True, 0);
	if (shift)
		XTestFakeKeyEvent(fDisplay, shiftCode, True, 0);
	XTestFakeKeyEvent(fDisplay, code, True, 0);
	XTestFakeKeyEvent(fDisplay, code, False, 0);
	if (shift)
		XTestFakeKeyEvent(fDisplay, shiftCode, False, 0);
	if (control)
		XTestFakeKeyEvent(fDisplay, controlCode, False, 0);
	_Flush();
	fInputAt = MonotonicMilliseconds();
	if (settle)
		_Settle();
}

// Sends one key after another, each taken in before the next. "A_b" becomes Shift with A, Shift
// with minus, then b. Letters and digits are their own keysym names and need no entry in the
// table.
void AppDriver::Type(const std::string& text)
{
	// The characters of paths and names by their key names; '_' is Shift and the minus key.
	struct Named {
		char c;
		const char* name;
		bool shift;
	};
	static const Named kNamed[] = {{' ', "space", false}, {'/', "slash", false},
		{'.', "period", false}, {'-', "minus", false}, {'_', "minus", true},
		{'\'', "apostrophe", false}};
	for (char c : text) {
		const Named* named = nullptr;
		for (const Named& entry : kNamed) {
			if (entry.c == c)
				named = &entry;
		}
		char name[2] = {c, '\0'};
		if (named != nullptr)
			Key(named->name, false, named->shift);
		else
			Key(name, false, c >= 'A' && c <= 'Z');
	}
}

void AppDriver::HoldControl()
{
	if (fDisplay == nullptr)
		return;
	XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XK_Control_L), True, 0);
	_Flush();
	// Remembered so that the destructor can release the key when a test ends early.
	fControlHeld = true;
}

void AppDriver::ReleaseControl()
{
	if (fDisplay == nullptr)
		return;
	XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XK_Control_L), False, 0);
	_Flush();
	fControlHeld = false;
}

void AppDriver::Focus(const AppWindow& window)
{
	if (fDisplay == nullptr)
		return;
	// Captures read the screen and not the window's own contents, so a covered window has to come
	// to the front to be seen.
	XRaiseWindow(fDisplay, window.id);
	XSetInputFocus(fDisplay, window.id, RevertToPointerRoot, CurrentTime);
	(void)WaitForIdle(window);
}

namespace {

// A client message of the type about the window, sent to the target (the window or the root).
void SendClientMessage(Display* display, Window window, const char* type,
	std::initializer_list<long> data, Window target, long mask)
{
	XEvent event;
	// Data items the caller does not give are sent as zero.
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, type, False);
	event.xclient.format = 32;
	int i = 0;
	for (long value : data) {
		// A client message of format 32 has room for five items; further ones are left out. Xlib
		// takes them as longs whatever their size.
		if (i < 5)
			event.xclient.data.l[i++] = value;
	}
	XSendEvent(display, target, False, mask, &event);
}

}  // namespace

// Asks the program to close the window, as a window manager's close button does, and does not
// wait. The program may answer with a question first, so follow it with a wait for the expected
// outcome.
void AppDriver::RequestClose(const AppWindow& window)
{
	if (fDisplay == nullptr)
		return;
	// With an empty event mask the server delivers the message to the client that created the
	// window, whatever events it has selected.
	SendClientMessage(fDisplay, window.id, "WM_PROTOCOLS",
		{(long)XInternAtom(fDisplay, "WM_DELETE_WINDOW", False), CurrentTime}, window.id,
		NoEventMask);
	_Flush();
}

void AppDriver::Maximise(const AppWindow& window)
{
	// The message goes to the root window, where a window manager listens for such requests; it is
	// the manager that changes the window, not this call.
	if (fDisplay == nullptr)
		return;
	// Add both states, asked for by an application.
	SendClientMessage(fDisplay, window.id, "_NET_WM_STATE",
		{1, (long)XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
			(long)XInternAtom(fDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False), 1},
		DefaultRootWindow(fDisplay), SubstructureRedirectMask | SubstructureNotifyMask);
	_Flush();
}

// #pragma mark - the screen

ScreenPicture AppDriver::Capture(const AppWindow& window)
{
	ScreenPicture picture;
	if (fDisplay == nullptr)
		return picture;
	const AppWindow now = Refresh(window);
	if (now.width < 1 || now.height < 1)
		return picture;
	picture.width = now.width;
	picture.height = now.height;
	// Sized before either way of reading, since CopyPixels writes straight into it.
	picture.pixels.resize((size_t)now.width * (size_t)now.height);
	if (_CaptureShared(now, &picture))
		return picture;
	XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), now.x, now.y,
		(unsigned)now.width, (unsigned)now.height, AllPlanes, ZPixmap);
	if (image == nullptr)
		return ScreenPicture();
	CopyPixels(*image, &picture);
	XDestroyImage(image);
	return picture;
}

// Owns one shared memory segment and the image laid over it. The destructor copes with a
// half-built one, so _CaptureShared may give up at any step.
struct AppDriver::SharedImage {
	_XDisplay* display = nullptr;
	XImage* image = nullptr;
	XShmSegmentInfo segment{};
	bool attached = false;

	~SharedImage()
	{
		if (attached) {
			// The server lets go first, and the sync makes sure it has done so before the memory
			// is unmapped here.
			XShmDetach(display, &segment);
			XSync(display, False);
		}
		if (segment.shmaddr != nullptr && segment.shmaddr != (char*)-1)
			shmdt(segment.shmaddr);
		if (image != nullptr) {
			// The image's data is the mapping just released and not memory of its own, so the
			// pointer is cleared before the image is destroyed.
			image->data = nullptr;
			XDestroyImage(image);
		}
	}
};

// The window's area read through the server's shared memory, which spares the copy through the
// connection; false when it cannot be (the captures then go through XGetImage).
bool AppDriver::_CaptureShared(const AppWindow& window, ScreenPicture* picture)
{
	if (!fSharedUsable)
		return false;
	// The segment is kept from capture to capture and made anew only when the size differs, so
	// polling one window sets it up once. Alternating between windows of different sizes sets it
	// up each time.
	if (fShared == nullptr || fShared->image->width != window.width
		|| fShared->image->height != window.height) {
		fShared.reset();
		auto shared = std::make_unique<SharedImage>();
		shared->display = fDisplay;
		const int screen = DefaultScreen(fDisplay);
		shared->image = XShmCreateImage(fDisplay, DefaultVisual(fDisplay, screen),
			(unsigned)DefaultDepth(fDisplay, screen), ZPixmap, nullptr, &shared->segment,
			(unsigned)window.width, (unsigned)window.height);
		if (shared->image == nullptr) {
			// A failure to set up is taken as lasting: this driver does not try shared memory
			// again. A failed read further down affects only that one capture.
			fSharedUsable = false;
			return false;
		}
		shared->segment.shmid = shmget(IPC_PRIVATE,
			(size_t)shared->image->bytes_per_line * (size_t)window.height, IPC_CREAT | 0600);
		if (shared->segment.shmid < 0) {
			fSharedUsable = false;
			return false;
		}
		// The segment record and the image must hold the same address: the one is what gets
		// attached and unmapped, the other is where CopyPixels reads.
		shared->segment.shmaddr = shared->image->data =
			(char*)shmat(shared->segment.shmid, nullptr, 0);
		shared->segment.readOnly = False;
		shared->attached =
			shared->segment.shmaddr != (char*)-1 && XShmAttach(fDisplay, &shared->segment);
		// Makes the server carry out the attach before the segment is marked for removal.
		XSync(fDisplay, False);
		// Removed once both sides have let go of it, however the test ends.
		shmctl(shared->segment.shmid, IPC_RMID, nullptr);
		if (!shared->attached) {
			fSharedUsable = false;
			return false;
		}
		fShared = std::move(shared);
	}
	// A window partly off the screen cannot be read so; XGetImage says why.
	if (!XShmGetImage(fDisplay, DefaultRootWindow(fDisplay), fShared->image, window.x, window.y,
			AllPlanes))
		return false;
	CopyPixels(*fShared->image, picture);
	return true;
}

ScreenPicture AppDriver::CaptureScreen()
{
	AppWindow screen;
	if (fDisplay == nullptr)
		return ScreenPicture();
	// The root window is treated like any other: its position is 0, 0 and its size that of the
	// screen.
	screen.id = DefaultRootWindow(fDisplay);
	return Capture(screen);
}

// Uses the position stored in window without reading it again, so call Refresh first if the window
// may have moved. The result has no FF in its top byte, unlike the pixels of a ScreenPicture, and
// 0 stands for black as well as for a failed read.
uint32_t AppDriver::PixelAt(const AppWindow& window, int32_t x, int32_t y)
{
	if (fDisplay == nullptr)
		return 0;
	XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), window.x + x, window.y + y, 1,
		1, AllPlanes, ZPixmap);
	if (image == nullptr)
		return 0;
	const uint32_t pixel = (uint32_t)XGetPixel(image, 0, 0) & 0xFFFFFF;
	XDestroyImage(image);
	return pixel;
}

bool AppDriver::WaitForPicture(const AppWindow& window,
	const std::function<bool(const ScreenPicture&)>& test, int32_t timeoutMs, ScreenPicture* last)
{
	const double end = MonotonicMilliseconds() + (double)timeoutMs * kWaitScale;
	for (;;) {
		ScreenPicture picture = Capture(window);
		// The test never gets an empty picture; a failed capture just counts as not passed yet.
		const bool passed = picture.width > 0 && test(picture);
		if (passed || MonotonicMilliseconds() > end) {
			// Filled on a timeout too, so that a failing test can save or examine what was on the
			// screen at the end.
			if (last != nullptr)
				*last = std::move(picture);
			return passed;
		}
		Pause(10);
	}
}

// Right and bottom are not part of the area: left 10 and right 12 compare columns 10 and 11. An
// empty area is the same in any two pictures.
bool ScreenArea::Same(const ScreenPicture& a, const ScreenPicture& b) const
{
	for (int32_t y = top; y < bottom; y++)
		for (int32_t x = left; x < right; x++) {
			if (a.At(x, y) != b.At(x, y))
				return false;
		}
	return true;
}

// Compares each capture with from, not with the one before, so a change that is undone between two
// captures goes unnoticed.
bool AppDriver::WaitForChange(const AppWindow& window, const ScreenArea& area,
	const ScreenPicture& from, int32_t timeoutMs, ScreenPicture* last)
{
	return WaitForPicture(
		window, [&](const ScreenPicture& p) { return !area.Same(from, p); }, timeoutMs, last);
}

// Each difference makes the new picture the reference and starts the hold again: with a holdMs of
// 100 and a last change seen at 40 ms, it passes at 140 ms at the earliest. The hold is not
// stretched by kWaitScale, the timeout is, and the timeout must leave room for the hold.
bool AppDriver::WaitForStill(const AppWindow& window, const ScreenArea& area, int32_t holdMs,
	int32_t timeoutMs, ScreenPicture* last)
{
	ScreenPicture shown = Capture(window);
	double since = MonotonicMilliseconds();
	return WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			if (!area.Same(shown, p)) {
				shown = p;
				since = MonotonicMilliseconds();
				return false;
			}
			return MonotonicMilliseconds() - since >= holdMs;
		},
		timeoutMs, last);
}
