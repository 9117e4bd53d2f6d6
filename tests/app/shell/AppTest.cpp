// Tests of the application start: the whole program run from the entry to its exit status.
#include "App.h"

#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PApplication.h"
#include "framework/PEntry.h"
#include "framework/PMessage.h"
#include "ui/core/UIInit.h"

namespace {

// Takes the program through complete starts with RunProgram and checks the exit status, then calls
// App's message handler and folder lookup directly. RunProgram leaves no application behind, so
// RunAndRecord serves as the run hook and copies the directory and signature into these globals
// while the object still exists. The fixture gives each full start its own user folder through
// MELVANTA_HOME.
std::string gDirectorySeen;
std::string gSignatureSeen;

int32 RunAndRecord(PApplication* app)
{
	int32 result = App::Run(app);
	// Read after App::Run returns, so a directory set during the run is seen too.
	gDirectorySeen = app->Directory();
	gSignatureSeen = app->Signature();
	return result;
}

int32 FailingInit()
{
	return 1;
}

// Points the per-user folder at a fresh folder for one test.
class AppTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/melvanta-app-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		setenv("MELVANTA_HOME", fFolder.c_str(), 1);
	}

	void TearDown() override
	{
		unsetenv("MELVANTA_HOME");
		rmdir(fFolder.c_str());
	}

	std::string fFolder;
};

}  // namespace

TEST_F(AppTest, ProgramStartsHandlesItsArgumentsAndQuitsWithStatusZero)
{
	const char* argv[] = {"melvanta", "song.mvCOMP"};
	PEntryHooks hooks = {UIInit, RunAndRecord};
	EXPECT_EQ(RunProgram(2, argv, hooks), 0);
	EXPECT_EQ(gApplication, nullptr);
	EXPECT_EQ(gSignatureSeen, kAppSignature);
	// The per-user folder exists, so it became the application folder.
	EXPECT_EQ(gDirectorySeen, fFolder);

	// A second start in the same process, without a file argument. It uses App::Run itself, so the
	// globals keep the first run's values.
	const char* alone[] = {"melvanta"};
	PEntryHooks plain = {UIInit, App::Run};
	EXPECT_EQ(RunProgram(1, alone, plain), 0);
}

TEST_F(AppTest, MissingUserFolderKeepsTheProgramFolder)
{
	// Replaces the value from SetUp with a path inside the fresh folder that was never created.
	setenv("MELVANTA_HOME", (fFolder + "/absent").c_str(), 1);
	const char* argv[] = {"melvanta"};
	PEntryHooks hooks = {UIInit, RunAndRecord};
	EXPECT_EQ(RunProgram(1, argv, hooks), 0);
	// Only part of the path is compared, because what precedes it depends on where the build
	// folder lies.
	EXPECT_NE(gDirectorySeen.find("/tests/app/shell"), std::string::npos) << gDirectorySeen;
}

TEST_F(AppTest, FailingStartUpHookEndsWithStartUpFailure)
{
	const char* argv[] = {"melvanta"};
	PEntryHooks hooks = {FailingInit, App::Run};
	// The hook's 1 is not passed on as the exit status; P_STARTUP_FAILED is returned in its place.
	EXPECT_EQ(RunProgram(1, argv, hooks), P_STARTUP_FAILED);
	EXPECT_EQ(gApplication, nullptr);
}

TEST(AppHandlerTest, AcceptsArgumentsAndLeavesOtherMessages)
{
	PApplication app("application/x-vnd-test");
	PMessage arguments(P_ARGV_RECEIVED);
	arguments.AddString("argv", "melvanta");
	EXPECT_TRUE(App::MessageReceived(&app, &arguments));
	PMessage other(FourCC('O', 'T', 'H', 'R'));
	EXPECT_FALSE(App::MessageReceived(&app, &other));
}

TEST(AppHandlerTest, UserFolderFollowsTheEnvironment)
{
	char path[1024];
	setenv("MELVANTA_HOME", "/data/m", 1);
	App::GetUserFolder(path, sizeof(path));
	EXPECT_STREQ(path, "/data/m");
	// Unset before the next lookup so that it cannot decide that answer. MELVANTA_HOME is taken as
	// it stands, while XDG_DATA_HOME gains /Melvanta and HOME gains /.local/share/Melvanta.
	unsetenv("MELVANTA_HOME");
	setenv("XDG_DATA_HOME", "/xdg", 1);
	App::GetUserFolder(path, sizeof(path));
	EXPECT_STREQ(path, "/xdg/Melvanta");
	unsetenv("XDG_DATA_HOME");
	setenv("HOME", "/home/u", 1);
	App::GetUserFolder(path, sizeof(path));
	EXPECT_STREQ(path, "/home/u/.local/share/Melvanta");
}
