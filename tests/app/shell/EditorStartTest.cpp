// The editor's start and quit inside the test process.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"

TEST(EditorStart, FirstStartSeedsTheFolderShowsThePagesAndQuitsCleanly)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EXPECT_TRUE(program.WritePicture(std::string(MELVANTA_BUILD_DIR) + "/editor-headless.png"));
	EXPECT_TRUE(program.Quit());
}

