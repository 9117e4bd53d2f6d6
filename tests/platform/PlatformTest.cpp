// Tests of the host-system layer: paths, clocks, the handle table and mapping views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
