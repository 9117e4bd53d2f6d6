// The test's own X server and window manager.
#include "TestDesktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/Wait.h"

// Starts a private X server, then a window manager on it, and points the environment variable
// MELVANTA_TEST_DISPLAY at the new display until the object is destroyed. The constructor works in
// strict order: programs found, server started, display number read from a pipe, manager started
// and polled until it answers. A step that fails leaves its reason in fMissing, after stopping
// whatever was already running. The variable changes only after the last step, so the destructor
// restores it only for a desktop that came up.
extern char** environ;

namespace {

constexpr const char* kServer = "Xvfb";
constexpr const char* kManager = "openbox";

// Walks PATH entry by entry, skipping empty ones: "/usr/bin:/bin" is cut at index 8, then the
// search resumes at 9 and takes the rest.
bool OnPath(const char* program)
{
	const char* path = getenv("PATH");
	std::string folders = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= folders.size()) {
		const size_t end = folders.find(':', start);
		const std::string folder =
			folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
			return true;
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return false;
}

// Starts a program with this process's environment, where an entry of extra replaces the inherited
// one of the same name. Returns -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& extra)
{
	std::vector<std::string> environment;
	for (char** entry = environ; *entry != nullptr; entry++) {
		const std::string text = *entry;
		const std::string name = text.substr(0, text.find('='));
		bool replaced = false;
		// The "=" is part of the comparison, so "DISPLAY=:12" displaces "DISPLAY=:0" but not a
		// variable whose name merely begins with DISPLAY.
		for (const std::string& other : extra)
			replaced = replaced || other.compare(0, name.size() + 1, name + "=") == 0;
		if (!replaced)
			environment.push_back(text);
	}
	environment.insert(environment.end(), extra.begin(), extra.end());
	std::vector<char*> envp;
	// Pointers are taken only once the vector is complete, as a later push_back could move the
	// strings.
	for (std::string& text : environment)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	std::vector<std::string> copy = words;
	std::vector<char*> argv;
	for (std::string& word : copy)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t pid = -1;
	const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	return result == 0 ? pid : -1;
}

void StopProcess(pid_t pid)
{
	// kill() treats 0 and -1 as groups of processes, so an unset pid must never reach it.
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	// WNOHANG lets the wait poll, and the successful call also reaps the child. After two seconds
	// SIGKILL follows, which cannot be ignored, so the blocking wait ends.
	if (WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 2000))
		return;
	kill(pid, SIGKILL);
	(void)waitpid(pid, nullptr, 0);
}

// The manager is up once it names its check window on the root window.
bool ManagerRuns(const std::string& name)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return false;
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	Atom type = 0;
	int format = 0;
	unsigned long items = 0, after = 0;
	unsigned char* data = nullptr;
	// A missing property still returns Success, with no items, hence the second condition.
	const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
						   XA_WINDOW, &type, &format, &items, &after, &data)
			== Success
		&& items == 1;
	if (data != nullptr)
		XFree(data);
	XCloseDisplay(display);
	return found;
}

}  // namespace

const char* TestDesktop::WindowManager()
{
	return kManager;
}

TestDesktop::TestDesktop(int width, int height) : fWidth(width), fHeight(height)
{
	if (!OnPath(kServer) || !OnPath(kManager)) {
		fMissing = std::string(kServer) + " and " + kManager
			+ " are needed for a desktop of the test's own (tools/install-deps.sh)";
		return;
	}
	// The server writes its display number into the pipe once it takes connections.
	int fds[2];
	if (pipe(fds) != 0) {
		fMissing = "no pipe for the X server's display number";
		return;
	}
	const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addclose(&actions, fds[0]);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	// With -displayfd the server picks a free number itself. -noreset keeps it from resetting when
	// its last client leaves, as a ManagerRuns probe may be.
	std::vector<std::string> words = {kServer, "-displayfd", std::to_string(fds[1]), "-screen", "0",
		size, "-nolisten", "tcp", "-noreset"};
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	const int spawned = posix_spawnp(&fServer, kServer, &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	// With the parent's write end closed, a server that dies gives end of file here instead of
	// silence until the deadline.
	close(fds[1]);
	if (spawned != 0) {
		close(fds[0]);
		fServer = -1;
		fMissing = "Xvfb could not be started";
		return;
	}
	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (std::chrono::steady_clock::now() < deadline) {
		struct pollfd fd = {fds[0], POLLIN, 0};
		// Short polls let the loop recheck the deadline.
		if (poll(&fd, 1, 100) <= 0)
			continue;
		char buffer[32];
		const ssize_t got = read(fds[0], buffer, sizeof(buffer));
		if (got <= 0)
			break;
		number.append(buffer, (size_t)got);
		if (number.find('\n') != std::string::npos)
			break;
	}
	close(fds[0]);
	while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
		number.pop_back();
	if (number.empty()) {
		_Stop();
		fMissing = "Xvfb did not tell its display";
		return;
	}
	fDisplay = ":" + number;
	fManager = Spawn({kManager, "--sm-disable"}, {"DISPLAY=" + fDisplay});
	// The manager gets what remains of the same 20 seconds: if the server took 3, it has 17.
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		deadline - std::chrono::steady_clock::now());
	if (fManager <= 0
		|| !WaitUntil([&] { return ManagerRuns(fDisplay); },
			(int32_t)std::max<int64_t>(left.count(), 0))) {
		_Stop();
		fMissing = std::string("the window manager ") + kManager + " did not start";
		return;
	}
	const char* saved = getenv("MELVANTA_TEST_DISPLAY");
	// Tells a variable that was unset from one that was empty, so the destructor can restore
	// either.
	fHadDisplay = saved != nullptr;
	fSavedDisplay = saved != nullptr ? saved : "";
	setenv("MELVANTA_TEST_DISPLAY", fDisplay.c_str(), 1);
}

TestDesktop::~TestDesktop()
{
	if (!fDisplay.empty() && fMissing.empty()) {
		if (fHadDisplay)
			setenv("MELVANTA_TEST_DISPLAY", fSavedDisplay.c_str(), 1);
		else
			unsetenv("MELVANTA_TEST_DISPLAY");
	}
	_Stop();
}

void TestDesktop::_Stop()
{
	// The manager goes first, being a client of the server. Resetting both pids makes a second
	// call harmless, as when the destructor follows a failed constructor step.
	StopProcess(fManager);
	fManager = -1;
	StopProcess(fServer);
	fServer = -1;
}
