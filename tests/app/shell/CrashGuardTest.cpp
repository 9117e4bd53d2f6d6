// The crash handler's note: written by a process that faults, read and removed by the next start,
// which tells what happened in the crash message of the state the program was in.
#include "CrashGuard.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"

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

}  // namespace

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
