// Tests of the host-system layer: paths, clocks, the handle table and mapping views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/PlatFile.h"
#include "platform/PlatObjects.h"
#include "platform/PlatTime.h"

TEST(PlatformPaths, ConvertBetweenProgramAndSystemForm)
{
	EXPECT_EQ(PlatToSystemPath("C:\\a\\b.txt"), "C:/a/b.txt");
	EXPECT_EQ(PlatToSystemPath(nullptr), "");
	char text[] = "/tmp/x/y";
	PlatFromSystemPath(text);
	EXPECT_STREQ(text, "\\tmp\\x\\y");
	EXPECT_FALSE(PlatExecutablePath().empty());
}

TEST(PlatformClock, MonotonicNeverGoesBack)
{
	int64_t before = PlatMonotonicMicroseconds();
	PlatSleepMilliseconds(2);
	int64_t after = PlatMonotonicMicroseconds();
	EXPECT_GE(after - before, 2000);
	EXPECT_GT(PlatWallMicroseconds(), (int64_t)1600000000 * 1000000);
}

TEST(PlatformHandles, SemaphoreHandlesNameOneObject)
{
	PlatHandle semaphore = 0, event = 0;
	ASSERT_TRUE(PlatCreateSemaphore(2, 3, &semaphore, &event));
	auto bySemaphore = PlatLookupSemaphore(semaphore, kPlatSemaphoreHandle);
	auto byEvent = PlatLookupSemaphore(event, kPlatEventHandle);
	ASSERT_TRUE(bySemaphore);
	EXPECT_EQ(bySemaphore, byEvent);
	// A handle looked up as the wrong kind names nothing.
	EXPECT_FALSE(PlatLookupSemaphore(semaphore, kPlatEventHandle));

	EXPECT_FALSE(bySemaphore->Release(2));  // would pass the maximum of 3
	EXPECT_TRUE(bySemaphore->Release(1));
	EXPECT_EQ(bySemaphore->Count(), 3);

	PlatHandle duplicate = PlatDuplicateHandle(semaphore);
	EXPECT_NE(duplicate, 0u);
	EXPECT_TRUE(PlatCloseHandle(semaphore));
	EXPECT_FALSE(PlatCloseHandle(semaphore));
	EXPECT_EQ(PlatLookupSemaphore(duplicate, kPlatSemaphoreHandle), byEvent);

	byEvent->MarkDeleted();
	EXPECT_EQ(bySemaphore->Acquire(-1), PlatSemaphoreObject::kDeleted);
	EXPECT_TRUE(PlatCloseHandle(duplicate));
	EXPECT_TRUE(PlatCloseHandle(event));
}

TEST(PlatformHandles, MappingViewsShareMemory)
{
	PlatHandle handle = PlatCreateMapping(65536);
	ASSERT_NE(handle, 0u);
	auto mapping = PlatLookupMapping(handle);
	ASSERT_TRUE(mapping);
	char* first = (char*)mapping->MapView(nullptr, false, true);
	char* second = (char*)mapping->MapView(nullptr, false, false);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first, second);
	std::strcpy(first + 100, "shared");
	EXPECT_STREQ(second + 100, "shared");
	PlatMappingObject::UnmapView(first, mapping->Size());
	PlatMappingObject::UnmapView(second, mapping->Size());
	EXPECT_TRUE(PlatCloseHandle(handle));
	EXPECT_FALSE(PlatLookupMapping(handle));
}

TEST(PlatformFiles, ReplaceFileIsAllOrNothing)
{
	const std::string folder = testing::TempDir() + "/replace-" + std::to_string(getpid());
	ASSERT_TRUE(PlatMakeDirectory(folder.c_str()));
	const std::string path = folder + "/data";
	auto contents = [](const std::string& file) {
		int fd = -1;
		if (PlatOpenFile(file.c_str(), kPlatRead, kPlatMustExist, &fd) != kPlatOpened)
			return std::string("<none>");
		char buffer[64];
		int64_t read = PlatReadFile(fd, buffer, sizeof(buffer));
		PlatCloseFile(fd);
		return std::string(buffer, read > 0 ? (size_t)read : 0);
	};

	ASSERT_TRUE(PlatReplaceFile(path.c_str(), "first, longer", 13));
	ASSERT_TRUE(PlatReplaceFile(path.c_str(), "second", 6));
	EXPECT_EQ(contents(path), "second");
	ASSERT_TRUE(PlatReplaceFile(path.c_str(), nullptr, 0));
	EXPECT_EQ(contents(path), "");
	EXPECT_EQ(PlatEntryKindOf((path + ".tmp").c_str()), kPlatNoEntry);

	// A folder in the way cannot be replaced: it stays, and no temporary file is left.
	const std::string blocked = folder + "/blocked";
	ASSERT_TRUE(PlatMakeDirectory(blocked.c_str()));
	EXPECT_FALSE(PlatReplaceFile(blocked.c_str(), "x", 1));
	EXPECT_EQ(PlatEntryKindOf(blocked.c_str()), kPlatDirectoryEntry);
	EXPECT_EQ(PlatEntryKindOf((blocked + ".tmp").c_str()), kPlatNoEntry);
	EXPECT_FALSE(PlatReplaceFile((folder + "/missing/file").c_str(), "x", 1));
	EXPECT_FALSE(PlatReplaceFile(path.c_str(), nullptr, 1));
	EXPECT_EQ(contents(path), "");

	PlatRemoveFile(path.c_str());
	PlatRemoveDirectory(blocked.c_str());
	PlatRemoveDirectory(folder.c_str());
}
