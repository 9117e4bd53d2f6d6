// The crash handler's note: written by a process that faults, read and removed by the next start,
// which tells what happened in the crash message of the state the program was in.
#include "CrashGuard.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "composition/HistoryWriter.h"
#include "framework/TempFolder.h"
#include "platform/PlatFaultGuard.h"
#include "tests/playback/plugin/TestPluginControl.h"

namespace {

// A child that installs the handler for the folder and faults; its exit signal.
int CrashChild(const std::string& folder, bool editorOpen, int signal)
{
	const pid_t child = fork();
	if (child == 0) {
		InstallCrashHandler(folder.c_str());
		SetCrashEditorOpen(editorOpen);
		raise(signal);
		_exit(0);
	}
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) != child)
		return -1;
	return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void Nothing(void*)
{
}

}  // namespace

// The plug-ins' fault guard, put in place after the crash handler, hands it a fault outside a
// guarded call as the kernel would: the process ends of the fault, with its note, instead of
// running the handler again and again.
TEST(CrashNote, AFaultOutsideAGuardedCallEndsTheProcessWithItsNote)
{
	TempFolder folder;
	const std::string told = folder.Path() + "/stderr.txt";
	const pid_t child = fork();
	if (child == 0) {
		const int output = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (output < 0 || dup2(output, STDERR_FILENO) < 0)
			_exit(1);
		InstallCrashHandler(folder.Path().c_str());
		SetCrashEditorOpen(true);
		(void)PlatRunGuarded(Nothing, nullptr);
		raise(SIGSEGV);
		_exit(0);
	}
	ASSERT_GT(child, 0);
	int status = 0;
	pid_t ended = 0;
	for (int i = 0; i < 1000 && ended == 0; i++) {
		ended = waitpid(child, &status, WNOHANG);
		if (ended == 0)
			usleep(10000);
	}
	if (ended == 0) {
		kill(child, SIGKILL);
		(void)waitpid(child, &status, 0);
		FAIL() << "the faulting process still ran after 10 s";
	}
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGSEGV);
	CrashNote read;
	ASSERT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_EQ(read.signal, SIGSEGV);
	// The handler ran once: one message.
	std::ifstream file(told);
	const std::string text((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	size_t messages = 0;
	for (size_t at = text.find("Melvanta crashed."); at != std::string::npos;
		 at = text.find("Melvanta crashed.", at + 1))
		messages++;
	EXPECT_EQ(messages, 1u) << text.substr(0, 400);
}

TEST(CrashNote, TheNextStartReadsWhatTheCrashLeftOnceAndTellsIt)
{
	TempFolder folder;
	const std::string note = folder.Path() + "/" + kCrashNoteName;
	CrashNote read;
	EXPECT_FALSE(TakeCrashNote(folder.Path().c_str(), &read));

	ASSERT_EQ(CrashChild(folder.Path(), true, SIGSEGV), SIGSEGV);
	ASSERT_TRUE(std::filesystem::exists(note));
	ASSERT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_EQ(read.signal, SIGSEGV);
	EXPECT_TRUE(read.editorOpen);
	EXPECT_GT(read.seconds, 0);
	// Told once: the note is gone.
	EXPECT_FALSE(std::filesystem::exists(note));
	EXPECT_FALSE(TakeCrashNote(folder.Path().c_str(), &read));
	const std::string message = CrashNoteMessage(read, folder.Path().c_str());
	EXPECT_EQ(message.rfind("Melvanta ended with a segmentation fault (SIGSEGV) on ", 0), 0u)
		<< message;
	EXPECT_NE(message.find("\n\nWe are sorry but Melvanta crashed.\nThe composition will be "
						   "recovered next time you start the application."),
		std::string::npos)
		<< message;

	// Before the editor window the other message, naming the settings folder.
	ASSERT_EQ(CrashChild(folder.Path(), false, SIGABRT), SIGABRT);
	ASSERT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_FALSE(read.editorOpen);
	const std::string early = CrashNoteMessage(read, folder.Path().c_str());
	EXPECT_NE(early.find("an abort (SIGABRT)"), std::string::npos) << early;
	EXPECT_NE(early.find("crashed before opening\nthe editor window."), std::string::npos);
	EXPECT_NE(early.find(folder.Path() + "/SettingsV2"), std::string::npos) << early;

	// A note that is not one is removed and tells nothing.
	std::ofstream(note) << "melvanta crash\nsignal 99999\neditor 1\ntime 1\n";
	EXPECT_FALSE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_FALSE(std::filesystem::exists(note));
}

namespace {

// A child that loads the test instrument, faults inside its code outside any guard (as a
// plug-in's own thread would) and ends of it; its exit signal.
int PluginCrashChild(const std::string& folder)
{
	const pid_t child = fork();
	if (child == 0) {
		InstallCrashHandler(folder.c_str());
		SetCrashEditorOpen(true);
		void* library = dlopen(MELVANTA_TEST_PLUGIN_DIR "/melvanta_test_instrument.so", RTLD_NOW);
		auto control = library != nullptr
			? reinterpret_cast<TestPluginControlProc>(dlsym(library, "TestPluginResetControl"))
			: nullptr;
		auto entry = library != nullptr
			? reinterpret_cast<VstEntryProc>(dlsym(library, "VSTPluginMain"))
			: nullptr;
		if (control == nullptr || entry == nullptr)
			_exit(2);
		PlatNoteForeignCode(reinterpret_cast<const void*>(entry), "melvanta_test_instrument.so");
		control()->config.faultCall = kTestFaultSetParameter;
		AEffect* effect = entry(nullptr);
		effect->setParameter(effect, 0, 0.5f);
		_exit(0);
	}
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) != child)
		return -1;
	return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void FaultInGuardedCall(void*)
{
	raise(SIGSEGV);
}

}  // namespace

// The next start names the plug-in that took the program down: the one whose code faulted, or,
// for a fault in the program's own code, the one that had failed before it.
TEST(CrashNote, ThePluginThatTookTheProgramDownIsNamed)
{
	TempFolder folder;
	ASSERT_EQ(PluginCrashChild(folder.Path()), SIGSEGV);
	CrashNote read;
	ASSERT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_EQ(read.plugin, "melvanta_test_instrument.so");
	EXPECT_FALSE(read.pluginFailedBefore);
	const std::string message = CrashNoteMessage(read, folder.Path().c_str());
	EXPECT_EQ(message.rfind("Melvanta ended with a segmentation fault (SIGSEGV) in the plug-in "
							"\"melvanta_test_instrument.so\" on ",
				  0),
		0u)
		<< message;

	const pid_t child = fork();
	if (child == 0) {
		InstallCrashHandler(folder.Path().c_str());
		(void)PlatRunGuardedWithin(FaultInGuardedCall, nullptr, 0, "Crash In Process");
		raise(SIGSEGV);
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status));
	ASSERT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
	EXPECT_EQ(read.plugin, "Crash In Process");
	EXPECT_TRUE(read.pluginFailedBefore);
	EXPECT_NE(CrashNoteMessage(read, folder.Path().c_str())
				  .find(" after the plug-in \"Crash In Process\" had failed on "),
		std::string::npos);
}

// A crash just after an edit keeps the edit: the version its history's writer was writing is on
// disk whole when the process has ended of the crash.
TEST(CrashNote, ACrashWaitsForTheVersionTheHistoryIsWriting)
{
	TempFolder folder;
	const std::string version = folder.Path() + "/2";
	// Large enough that its write is still under way when the crash comes.
	constexpr int32 kSize = 64 << 20;
	const pid_t child = fork();
	if (child == 0) {
		InstallCrashHandler(folder.Path().c_str());
		SetCrashEditorOpen(true);
		HistoryWriter writer;
		HistoryWrite write;
		std::unique_ptr<uint8[]> data(new uint8[kSize]);
		memset(data.get(), 'v', kSize);
		write.files.push_back({version, std::move(data), kSize, kSize, nullptr});
		writer.Post(std::move(write));
		raise(SIGSEGV);
		_exit(0);
	}
	ASSERT_GT(child, 0);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGSEGV);
	std::error_code error;
	EXPECT_EQ(std::filesystem::file_size(version, error), (uintmax_t)kSize) << error.message();
	CrashNote read;
	EXPECT_TRUE(TakeCrashNote(folder.Path().c_str(), &read));
}
