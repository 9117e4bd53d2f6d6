// A track dragged out of the song view on a real X server (MELVANTA_TEST_DISPLAY), driven by
// XTest: Ctrl and a press on the track's header, a move onto an XDND target that another
// process of the test's own shows, and a release there. The target receives the URI of
// "Melvanta-<name>.mid" in the folder the view writes to, and Python's mido reads the track's
// notes back from that file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/TempFolder.h"
#include "platform/PlatWindow.h"
#include "platform/PlatWindowX11.h"
#include "platform/X11InputLock.h"
#include "platform/XdndTestTarget.h"
#include "support/X11Idle.h"
#include "ui/core/UIDragData.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/X11ScreenSupport.h"

#include "SongViewTestSupport.h"

extern char** environ;

using namespace songviewtest;

namespace {

constexpr const char* kTargetFileVariable = "MELVANTA_XDND_TARGET_FILE";
constexpr int kTargetX = 1300, kTargetY = 300, kTargetSize = 300;

std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The notes Python's mido reads from a MIDI file, in order ("60 64 67"); empty when mido is
// missing or the file does not read.
std::string NotesByMido(const std::string& path, bool* haveMido)
{
	// Debian's Python, which python3-mido installs into, before any other on the path.
	const std::string python =
		access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
	*haveMido = system((python + " -c 'import mido' >/dev/null 2>&1").c_str()) == 0;
	if (!*haveMido)
		return "";
	const std::string command = python
		+ " -c 'import mido, sys; print(\" \".join(str(m.note) for "
		  "t in mido.MidiFile(sys.argv[1]).tracks for m in t if m.type == "
		  "\"note_on\" and m.velocity > 0))' '"
		+ path + "'";
	std::string output;
	if (FILE* pipe = popen(command.c_str(), "r")) {
		char buffer[256];
		while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
			output += buffer;
		(void)pclose(pipe);
	}
	while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
		output.pop_back();
	return output;
}

// Starts this test program again as the target's process; its pid, or -1.
pid_t StartTargetProcess(const std::string& file)
{
	std::vector<std::string> words = {"/proc/self/exe",
		"--gtest_filter=SongViewDragOutX11.DISABLED_TargetOfAnotherProcess",
		"--gtest_also_run_disabled_tests"};
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	std::vector<std::string> environment;
	for (char** e = environ; *e != nullptr; e++)
		environment.emplace_back(*e);
	environment.push_back(std::string(kTargetFileVariable) + "=" + file);
	std::vector<char*> envp;
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	// Its report goes beside the file, not into this test's output.
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	const std::string log = file + ".log";
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t pid = -1;
	const int result =
		posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	return result == 0 ? pid : -1;
}

}  // namespace

// The other process: a target window that writes "ready" once it is shown, then the dropped
// uri-list into the file it was given.
TEST(SongViewDragOutX11, DISABLED_TargetOfAnotherProcess)
{
	const char* file = getenv(kTargetFileVariable);
	if (file == nullptr || TestDisplay() == nullptr)
		GTEST_SKIP() << "run by SongViewDragOutX11 only";
	XdndTestTarget target(TestDisplay(), kTargetX, kTargetY, kTargetSize, kTargetSize);
	ASSERT_TRUE(target.IsValid());
	std::ofstream(std::string(file) + ".ready") << "ready";
	std::string uriList;
	ASSERT_TRUE(target.WaitForDrop(&uriList, 30));
	std::ofstream(file, std::ios::binary) << uriList;
}

TEST(SongViewDragOutX11, ATrackDraggedOutReachesAnotherProgramAsAMidiFile)
{
	if (TestDisplay() == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server to test against";
	PinSongViewTestFonts();
	X11InputLock turn(TestDisplay());
	ASSERT_TRUE(turn.IsHeld());
	PlatWindowSetBackend(kPlatWindowX11, TestDisplay());
	Display* display = XOpenDisplay(TestDisplay());
	ASSERT_NE(display, nullptr);
	ASSERT_TRUE(UseX11DragOut(TestDisplay()));

	TempFolder folder;
	const std::string dropped = folder / "dropped.txt";
	const pid_t child = StartTargetProcess(dropped);
	ASSERT_GT(child, 0);

	FakeEditor editor;
	TestHost host;
	host.dragFolder = folder.Path();
	auto composition = std::make_unique<Composition>();
	composition->SetStructureLock(composition->RenderLocker());
	BuildStructure(composition.get(), 4);
	Track* track = composition->AddTrack(nullptr);
	track->SetName("Bass Line");
	ASSERT_NE(PlaceNotes(track, 0, 1024, {{0, 256, 60}, {256, 256, 64}, {512, 256, 67}}), nullptr);
	editor.composition = composition.get();

	auto* window = new UIWindow(PRect(80, 60, 880, 460), "dragout", "Song view", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), P_OK);
	auto* view = new SongView();
	window->RootElement()->AddChild(view);
	ASSERT_TRUE(window->LockHierarchy());
	PlaceView(view, PRect(0, 0, 800, 400));
	window->UnlockHierarchy();
	view->SetComposition(composition.get());
	window->Show();
	ASSERT_TRUE(WaitUntil([&] { return window->ScreenClientRect().left > 0; }));
	ASSERT_TRUE(WaitUntil([&] { return !ReadAll(dropped + ".ready").empty(); }, 20000));
	void* connection = nullptr;
	unsigned long id = 0;
	ASSERT_TRUE(PlatX11WindowHandles(window->NativeWindow(), &connection, &id));
	// Each input is waited for until the window has taken it in.
	const auto taken = [&] { EXPECT_TRUE(WaitForX11WindowIdle(display, (Window)id)); };
	taken();

	// Ctrl and a press on the track's name, then along to the other program's window.
	const PPoint from = window->ConvertToScreen(PPoint(100, 46));
	const int screen = DefaultScreen(display);
	const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
	XTestFakeKeyEvent(display, control, True, CurrentTime);
	XTestFakeMotionEvent(display, screen, (int)from.x, (int)from.y, CurrentTime);
	taken();
	XTestFakeButtonEvent(display, 1, True, CurrentTime);
	taken();
	const int toX = kTargetX + kTargetSize / 2, toY = kTargetY + kTargetSize / 2;
	for (int i = 1; i <= 20; i++) {
		XTestFakeMotionEvent(display, screen, (int)from.x + (toX - (int)from.x) * i / 20,
			(int)from.y + (toY - (int)from.y) * i / 20, CurrentTime);
		taken();
	}
	XTestFakeButtonEvent(display, 1, False, CurrentTime);
	XTestFakeKeyEvent(display, control, False, CurrentTime);
	XSync(display, False);

	EXPECT_TRUE(WaitUntil([&] { return !ReadAll(dropped).empty(); }, 20000));
	int status = 0;
	if (ReadAll(dropped).empty())
		kill(child, SIGKILL);
	(void)waitpid(child, &status, 0);
	const std::string path = folder / "Melvanta-Bass Line.mid";
	EXPECT_EQ(ReadAll(dropped), FileUriFromPath(path) + "\r\n");
	bool haveMido = false;
	const std::string notes = NotesByMido(path, &haveMido);
	if (haveMido)
		EXPECT_EQ(notes, "60 64 67");
	else
		ADD_FAILURE() << "python3-mido is missing (tools/install-deps.sh installs it)";

	view->SetComposition(nullptr);
	window->Quit();
	SetDragOutBackend(nullptr);
	editor.composition = nullptr;
	XCloseDisplay(display);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
