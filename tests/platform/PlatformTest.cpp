// Tests of the host-system layer: paths, clocks, the handle table and mapping views.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "platform/PlatFile.h"
#include "platform/PlatLibrary.h"
#include "platform/PlatObjects.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"

TEST(PlatformPaths, StoredBackslashesBecomeSlashes)
{
	EXPECT_EQ(PlatToSystemPath("DB\\Sounds\\b.sf2"), "DB/Sounds/b.sf2");
	EXPECT_EQ(PlatToSystemPath("/home/composer/x"), "/home/composer/x");
	EXPECT_EQ(PlatToSystemPath(nullptr), "");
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

static std::vector<std::string> NamesIn(const std::string& folder)
{
	std::vector<std::string> names;
	PlatDirectory listing;
	std::string name;
	bool isDirectory = false;
	if (listing.Open(folder.c_str())) {
		while (listing.Next(&name, &isDirectory)) {
			if (name != "." && name != "..")
				names.push_back(name);
		}
	}
	std::sort(names.begin(), names.end());
	return names;
}

TEST(PlatformFiles, ReplaceFileNeverWritesThroughALinkAndKeepsPermissions)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	const std::string path = folder / "data";
	folder.WriteFile("victim", "keep me");
	folder.WriteFile("data", "old");
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	// A link planted where a fixed temporary name would be must not be followed.
	ASSERT_TRUE(PlatMakeSymbolicLink((folder / "victim").c_str(), (path + ".tmp").c_str()));

	ASSERT_TRUE(PlatReplaceFile(path.c_str(), "new", 3));
	EXPECT_EQ(folder.ReadFile("data"), "new");
	EXPECT_EQ(folder.ReadFile("victim"), "keep me");
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
	EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"data", "data.tmp", "victim"}));
}

TEST(PlatformFiles, ReplaceFileWritesThroughALinkAndRefusesOneThatNamesNoFile)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	folder.WriteFile("real", "old");
	ASSERT_EQ(chmod((folder / "real").c_str(), 0640), 0);
	// A relative link, and a link to that link: both lead to the file, which is replaced while
	// the links stay as they are.
	ASSERT_TRUE(PlatMakeSymbolicLink("real", (folder / "link").c_str()));
	ASSERT_TRUE(PlatMakeSymbolicLink((folder / "link").c_str(), (folder / "chain").c_str()));
	ASSERT_TRUE(PlatReplaceFile((folder / "link").c_str(), "new", 3));
	ASSERT_TRUE(PlatReplaceFile((folder / "chain").c_str(), "newer", 5));
	EXPECT_EQ(folder.ReadFile("real"), "newer");
	EXPECT_EQ(PlatLinkKindOf((folder / "link").c_str()), kPlatLinkEntry);
	EXPECT_EQ(PlatLinkKindOf((folder / "chain").c_str()), kPlatLinkEntry);
	struct stat info;
	ASSERT_EQ(stat((folder / "real").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);

	// A link to nothing, in a loop or to a folder is refused and stays; it is no missing file
	// for a reader either.
	ASSERT_TRUE(PlatMakeSymbolicLink("nothing", (folder / "dangling").c_str()));
	ASSERT_TRUE(PlatMakeSymbolicLink("loop2", (folder / "loop1").c_str()));
	ASSERT_TRUE(PlatMakeSymbolicLink("loop1", (folder / "loop2").c_str()));
	ASSERT_TRUE(PlatMakeDirectory((folder / "folder").c_str()));
	ASSERT_TRUE(PlatMakeSymbolicLink("folder", (folder / "tofolder").c_str()));
	for (const char* leaf : {"dangling", "loop1", "tofolder"}) {
		const std::string path = folder / leaf;
		EXPECT_FALSE(PlatReplaceFile(path.c_str(), "x", 1)) << leaf;
		PlatReplacement replacement;
		EXPECT_FALSE(PlatBeginReplacement(path.c_str(), &replacement)) << leaf;
		EXPECT_EQ(PlatLinkKindOf(path.c_str()), kPlatLinkEntry) << leaf;
		int fd = -1;
		EXPECT_NE(PlatOpenFile(path.c_str(), kPlatRead, kPlatMustExist, &fd), kPlatNotFound)
			<< leaf;
		PlatCloseFile(fd);
	}
	EXPECT_EQ(NamesIn(folder.Path()),
		(std::vector<std::string>{"chain", "dangling", "folder", "link", "loop1", "loop2", "real",
			"tofolder"}));
}

TEST(PlatformFiles, ReplacementWrittenInStepsLeavesNothingBehind)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	const std::string path = folder / "sound";
	folder.WriteFile("sound", "old");

	PlatReplacement kept;
	ASSERT_TRUE(PlatBeginReplacement(path.c_str(), &kept));
	EXPECT_EQ(PlatWriteFile(kept.fd, "fresh", 5), 5);
	EXPECT_EQ(folder.ReadFile("sound"), "old");
	EXPECT_TRUE(PlatCommitReplacement(&kept));
	EXPECT_EQ(folder.ReadFile("sound"), "fresh");

	PlatReplacement dropped;
	ASSERT_TRUE(PlatBeginReplacement(path.c_str(), &dropped));
	EXPECT_EQ(PlatWriteFile(dropped.fd, "x", 1), 1);
	PlatAbandonReplacement(&dropped);
	EXPECT_EQ(folder.ReadFile("sound"), "fresh");
	EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"sound"}));
}

TEST(PlatformFiles, StaleNewFilesGoButThoseOfALiveWriterStay)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	const std::string path = folder / "Song.mvCOMP";
	folder.WriteFile("Song.mvCOMP", "old");
	// A writer of this process, or another, still at work.
	PlatReplacement live;
	ASSERT_TRUE(PlatBeginReplacement(path.c_str(), &live));
	// What a killed save leaves: its writer, and so its lock, is gone.
	folder.WriteFile("Song.mvCOMP.9abcdef0.tmp", "half");
	ASSERT_TRUE(PlatIsReplacementName(live.temporary.substr(folder.Path().size() + 1).c_str()));
	// Not ours: other files' new files, other spellings, a link of our pattern.
	folder.WriteFile("Other.mvCOMP.9abcdef0.tmp", "x");
	folder.WriteFile("Song.mvCOMP.9ABCDEF0.tmp", "x");
	folder.WriteFile("Song.mvCOMP.9abcdef.tmp", "x");
	ASSERT_EQ(symlink(path.c_str(), (folder / "Song.mvCOMP.00000000.tmp").c_str()), 0);

	EXPECT_EQ(PlatRemoveStaleReplacements(path.c_str()), 1);
	EXPECT_FALSE(folder.Exists("Song.mvCOMP.9abcdef0.tmp"));
	EXPECT_EQ(PlatWriteFile(live.fd, "new", 3), 3);
	EXPECT_TRUE(PlatCommitReplacement(&live));
	EXPECT_EQ(folder.ReadFile("Song.mvCOMP"), "new");
	EXPECT_EQ(NamesIn(folder.Path()),
		(std::vector<std::string>{"Other.mvCOMP.9abcdef0.tmp", "Song.mvCOMP",
			"Song.mvCOMP.00000000.tmp", "Song.mvCOMP.9ABCDEF0.tmp", "Song.mvCOMP.9abcdef.tmp"}));
}

TEST(PlatformFiles, TheFirstWriteIntoAFolderTakesWhatKilledWritersLeftThereOnly)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	// An export and a save killed in an earlier run, of other files than the one written now.
	folder.WriteFile("Ballad.wav.0123abcd.tmp", "half a sound");
	folder.WriteFile("Ballad.mid.89abcdef.tmp", "half a file");
	folder.WriteFile("Notes.txt", "the user's");
	// Another process's writer, alive and holding its new file.
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	const std::string held = folder / "Tune.mvCOMP.76543210.tmp";
	const pid_t writer = fork();
	ASSERT_GE(writer, 0);
	if (writer == 0) {
		int fd = open(held.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
		(void)flock(fd, LOCK_SH);
		(void)!write(ready[1], "r", 1);
		pause();
		_exit(0);
	}
	char byte = 0;
	ASSERT_EQ(read(ready[0], &byte, 1), 1);

	EXPECT_TRUE(PlatReplaceFile((folder / "Song.mvCOMP").c_str(), "song", 4));
	EXPECT_EQ(NamesIn(folder.Path()),
		(std::vector<std::string>{"Notes.txt", "Song.mvCOMP", "Tune.mvCOMP.76543210.tmp"}));
	kill(writer, SIGKILL);
	(void)waitpid(writer, nullptr, 0);
	close(ready[0]);
	close(ready[1]);
	// A folder is swept once a run, at its first write: what a writer that ended since left
	// goes at the next start.
	EXPECT_EQ(PlatRemoveStaleReplacementsOnce(folder.Path().c_str()), 0);
	EXPECT_TRUE(folder.Exists("Tune.mvCOMP.76543210.tmp"));
}

TEST(PlatformFiles, OnlyRegularFilesOpenForReading)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	const std::string fifo = folder / "pipe";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	auto opening = std::async(std::launch::async, [&] {
		int fd = -1;
		PlatOpenResult result = PlatOpenFile(fifo.c_str(), kPlatRead, kPlatMustExist, &fd);
		PlatCloseFile(fd);
		return result;
	});
	if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		// Release the blocked open so that the test ends.
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
		opening.wait();
		close(writer);
		FAIL() << "opening a pipe for reading blocked";
	}
	EXPECT_EQ(opening.get(), kPlatRefused);
	// A plug-in named by a pipe is not handed to the loader, which would wait on it.
	auto loading = std::async(std::launch::async, [&] { return PlatLibraryOpen(fifo.c_str()); });
	if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
		loading.wait();
		close(writer);
		FAIL() << "loading a pipe as a library blocked";
	}
	EXPECT_EQ(loading.get(), nullptr);
	int fd = -1;
	EXPECT_EQ(PlatOpenFile("/dev/null", kPlatRead, kPlatMustExist, &fd), kPlatRefused);
	EXPECT_EQ(fd, -1);
}

// A fresh process (the death test runs this test anew in a child) whose environment names a
// display, as a desktop terminal's does: without a choice of its own it opens no X window.
TEST(PlatformWindowsDeathTest, WithoutAChoiceWindowsAreHeadlessWhateverDisplayNames)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			setenv("DISPLAY", ":0", 1);
			std::string display;
			const bool x11 =
				PlatWindowCurrentBackend() != kPlatWindowHeadless || PlatWindowX11Display(&display);
			_exit(x11 ? 1 : 0);
		},
		testing::ExitedWithCode(0), "");
}
