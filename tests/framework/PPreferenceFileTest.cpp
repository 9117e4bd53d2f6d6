// Tests of the settings file: what reaches the disk, folder creation, damaged files and snapshots.
#include "framework/PPreferenceFile.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PFile.h"
#include "framework/PMessage.h"
#include "platform/PlatFile.h"

#include "TempFolder.h"

namespace {

// Reads the settings file back as a message; false when it does not read as one.
bool ReadStored(const TempFolder& folder, const std::string& leaf, PMessage* stored)
{
	// A missing file and an empty one are not told apart here; both count as nothing stored.
	std::string image = folder.ReadFile(leaf);
	if (image.empty())
		return false;
	return stored->Unflatten(image.data(), image.size()) == P_OK;
}

// Collects the names passed to the ValueChanged hook, in call order and without removing repeats.
// Calls made while the base class is being constructed or destroyed would not arrive here, as C++
// does not dispatch to the derived class then.
class RecordingPreferences : public PPreferenceFile {
public:
	using PPreferenceFile::PPreferenceFile;

	void ValueChanged(const char* name) override { fChanged.push_back(name); }

	std::vector<std::string> fChanged;
};

typedef std::vector<std::string> Names;

}  // namespace

TEST(PPreferenceFileTest, OnlyPersistentValuesReachTheFile)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	{
		// The inner block matters: the destructor writes the persistent values, so the file can be
		// examined only after the block ends. The last constructor argument asks for missing
		// folders to be created.
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		EXPECT_EQ(settings.CurrentMessage()->what, P_PREFERENCES_WHAT);
		// The last argument decides whether the value is also persistent. A value set with false
		// is visible to getters but does not reach the file by itself.
		settings.SetInt32("session", 1, false);
		settings.SetInt32("kept", 2, true);
		// A missing value returns its default and stores it persistently.
		EXPECT_EQ(settings.GetInt32("volume", 7), 7);
		EXPECT_STREQ(settings.GetString("skin", "dark"), "dark");
		// A null default is handed back without storing anything, so the name must be absent from
		// the file below.
		EXPECT_EQ(settings.GetString("none", nullptr), nullptr);
		EXPECT_EQ(settings.GetInt32("session", 9), 1);
	}
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.what, P_PREFERENCES_WHAT);
	EXPECT_EQ(stored.GetInt32("kept"), 2);
	EXPECT_EQ(stored.GetInt32("volume"), 7);
	EXPECT_STREQ(stored.GetString("skin"), "dark");
	EXPECT_EQ(stored.GetNameInfo("session", nullptr, nullptr), P_ERROR);
	EXPECT_EQ(stored.GetNameInfo("none", nullptr, nullptr), P_ERROR);
	// No temporary file may remain beside the settings after a successful save.
	EXPECT_FALSE(folder.Exists("settings.tmp"));

	// The next run finds what was stored.
	PPreferenceFile again("settings", folder.Path().c_str(), false);
	// The defaults here differ from the stored values, so a getter that failed to find them would
	// show.
	EXPECT_EQ(again.GetInt32("volume", 0), 7);
	EXPECT_STREQ(again.GetString("skin", "light"), "dark");
	EXPECT_EQ(again.PersistentMessage()->GetInt32("kept"), 2);
}

TEST(PPreferenceFileTest, SaveAndCommitMakeCurrentValuesPersistent)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("before", 1, false);
		// Save first makes all current values persistent, including those set with false, and then
		// writes them.
		ASSERT_EQ(settings.Save(), P_OK);
		settings.SetInt32("after", 2, false);
		settings.SetInt32("committed", 3, false);
		// Commit copies every current value, not just the latest. It comes before the last setter,
		// whose value is therefore lost when the destructor writes.
		settings.Commit();
		settings.SetInt32("last", 4, false);
	}
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.GetInt32("before"), 1);
	EXPECT_EQ(stored.GetInt32("committed"), 3);
	EXPECT_EQ(stored.GetInt32("after"), 2);  // committed along with "committed"
	EXPECT_EQ(stored.GetNameInfo("last", nullptr, nullptr), P_ERROR);
}

TEST(PPreferenceFileTest, SettersReplaceEveryValueOfTheName)
{
	TempFolder folder;
	PPreferenceFile settings("settings", folder.Path().c_str(), false);
	settings.SetInt32("mode", 5, true);
	settings.SetString("mode", "loop", true);
	const PMessage* current = settings.CurrentMessage();
	uint32 type = 0;
	int32 count = 0;
	ASSERT_EQ(current->GetNameInfo("mode", &type, &count), P_OK);
	EXPECT_EQ(type, P_STRING_TYPE);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(current->CountFields(), 1);
	EXPECT_EQ(settings.PersistentMessage()->CountFields(), 1);

	// A value of another type under the name counts as missing for a typed getter.
	EXPECT_EQ(settings.GetInt64("mode", 11), 11);
	EXPECT_EQ(current->CountFields(), 1);
	EXPECT_EQ(current->GetNameInfo("mode", &type, nullptr), P_OK);
	EXPECT_EQ(type, P_INT64_TYPE);

	// Setting a name from its own stored text is safe.
	settings.SetString("path", "C:\\songs", true);
	// The argument points to the very text being replaced, so the setter must not drop the old
	// value before it has copied the new one.
	settings.SetString("path", settings.GetString("path", nullptr), true);
	EXPECT_STREQ(settings.GetString("path", nullptr), "C:\\songs");
}

TEST(PPreferenceFileTest, MessagesDataAndFloatsRoundTripThroughTheFile)
{
	TempFolder folder;
	// Zero bytes in the middle show that the data is kept by its length and not cut like a string.
	const uint8 bytes[5] = {1, 0, 2, 0, 3};
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		PMessage window(FourCC('W', 'i', 'n', 'd'));
		window.AddRect("frame", PRect(1, 2, 300, 400));
		settings.SetMessage("win", &window, true);
		settings.SetData("state", bytes, sizeof(bytes), true);
		// 0.5 is exact in binary floating point, which lets the reading back be compared with
		// plain equality.
		settings.SetFloat("gain", 0.5f, true);
		// The number needs 33 bits, so a path that squeezed it through 32 bits would change it.
		settings.SetInt64("stamp", 0x123456789LL, true);
	}
	PPreferenceFile settings("settings", folder.Path().c_str(), false);
	PMessage window;
	ASSERT_EQ(settings.FindMessage("win", &window), P_OK);
	EXPECT_EQ(window.what, FourCC('W', 'i', 'n', 'd'));
	EXPECT_EQ(window.GetRect("frame").right, 300);
	const void* data = nullptr;
	size_t size = 0;
	ASSERT_EQ(settings.FindData("state", &data, &size), P_OK);
	ASSERT_EQ(size, sizeof(bytes));
	EXPECT_EQ(memcmp(data, bytes, size), 0);
	EXPECT_EQ(settings.GetFloat("gain", 0), 0.5f);
	EXPECT_EQ(settings.GetInt64("stamp", 0), 0x123456789LL);
	EXPECT_EQ(settings.FindMessage("absent", &window), P_ERROR);
	EXPECT_EQ(settings.FindData("absent", &data, &size), P_ERROR);
}

TEST(PPreferenceFileTest, NameAfterABackslashNamesTheFile)
{
	TempFolder folder;
	{
		// What precedes the backslash in the name is dropped; it neither becomes part of the file
		// name nor a folder.
		PPreferenceFile settings("a\\b", folder.Path().c_str(), false);
		settings.SetInt32("x", 1, true);
		EXPECT_EQ(std::string(settings.Path()), folder.Path() + "/b");
	}
	EXPECT_TRUE(folder.Exists("b"));
	EXPECT_FALSE(folder.Exists("a"));
}

TEST(PPreferenceFileTest, CreatesMissingFoldersOneByOne)
{
	TempFolder folder;
	// Written in the program's form: the folder arrives with '\' separators.
	std::string nested = folder.Path() + "\\q\\r";
	{
		PPreferenceFile settings("settings", nested.c_str(), true);
		// Checked before any value is set: the constructor itself creates the folders, not the
		// first save.
		EXPECT_TRUE(std::filesystem::is_directory(folder / "q"));
		EXPECT_TRUE(std::filesystem::is_directory(folder / "q/r"));
		settings.SetInt32("x", 1, true);
	}
	EXPECT_TRUE(folder.Exists("q/r/settings"));

	// Without the flag a missing folder stays missing and nothing is written.
	{
		PPreferenceFile settings("settings", (folder / "absent").c_str(), false);
		settings.SetInt32("x", 1, true);
		// Save reports the failure, while the destructor at the end of the block has no way to;
		// neither creates the folder.
		EXPECT_EQ(settings.Save(), P_ERROR);
	}
	EXPECT_FALSE(folder.Exists("absent"));
}

TEST(PPreferenceFileTest, MissingAndDamagedFilesReadAsEmptyAndLoseNothing)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		EXPECT_TRUE(settings.CurrentMessage()->IsEmpty());
		EXPECT_EQ(settings.InitCheck(), P_OK);
		// A missing file is a normal first run: InitCheck stays P_OK although Load says
		// P_NOT_FOUND.
		EXPECT_EQ(settings.Load(), P_NOT_FOUND);
	}

	const std::string damaged = "not a settings image";
	folder.WriteFile("settings", damaged);
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		// The program learns that what the user had could not be read, and where it was kept,
		// also after loading again finds no file in its place.
		EXPECT_EQ(settings.InitCheck(), P_DAMAGED);
		ASSERT_NE(settings.DamagedPath(), nullptr);
		EXPECT_EQ(std::string(settings.DamagedPath()), std::string(settings.Path()) + ".damaged");
		// The constructor has already moved the damaged file aside, so loading again finds nothing
		// at the path. That must not wipe out the record of the damage.
		EXPECT_EQ(settings.Load(), P_NOT_FOUND);
		EXPECT_EQ(settings.InitCheck(), P_DAMAGED);
		EXPECT_TRUE(settings.CurrentMessage()->IsEmpty());
		EXPECT_EQ(settings.CurrentMessage()->what, P_PREFERENCES_WHAT);
		// The getter stores its default persistently, which gives the destructor something to
		// write as the new file.
		EXPECT_EQ(settings.GetInt32("volume", 3), 3);
	}
	// The damaged file was kept aside; a good one took its place.
	EXPECT_EQ(folder.ReadFile("settings.damaged"), damaged);
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.GetInt32("volume"), 3);

	// An empty file and a folder in the file's place give nothing either; neither is damaged.
	folder.WriteFile("empty", "");
	PPreferenceFile empty("empty", folder.Path().c_str(), false);
	EXPECT_TRUE(empty.CurrentMessage()->IsEmpty());
	EXPECT_EQ(empty.InitCheck(), P_OK);
	EXPECT_EQ(empty.DamagedPath(), nullptr);
	std::filesystem::create_directory(folder / "dir");
	PPreferenceFile directory("dir", folder.Path().c_str(), false);
	EXPECT_TRUE(directory.CurrentMessage()->IsEmpty());
	// The save must fail without removing or replacing the folder that occupies the path.
	EXPECT_EQ(directory.Save(), P_ERROR);
	EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
}

TEST(PPreferenceFileTest, SavedThroughALinkToTheFileItNames)
{
	TempFolder folder;
	{
		PPreferenceFile settings("real", folder.Path().c_str(), false);
		settings.SetInt32("volume", 1, true);
	}
	// The link's target is relative and is resolved from the folder that holds the link.
	ASSERT_TRUE(PlatMakeSymbolicLink("real", (folder / "settings").c_str()));
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		EXPECT_EQ(settings.InitCheck(), P_OK);
		EXPECT_EQ(settings.GetInt32("volume", 0), 1);
		settings.SetInt32("volume", 2, true);
	}
	// A save that put a new file at the link's own path would turn the link into a regular file
	// and leave the real one at its old value of 1.
	EXPECT_EQ(PlatLinkKindOf((folder / "settings").c_str()), kPlatLinkEntry);
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "real", &stored));
	EXPECT_EQ(stored.GetInt32("volume"), 2);
}

TEST(PPreferenceFileTest, FailedSaveLeavesTheOldFileAndPersistentValues)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("volume", 1, true);
	}
	const std::string before = folder.ReadFile("settings");
	{
		// Constructed before the holder opens the file, so loading works and it is the save alone
		// that fails.
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		// Another writer holds the file: the save must not pass over it.
		PFile holder((folder / "settings").c_str(), P_FILE_READ_WRITE);
		ASSERT_EQ(holder.InitCheck(), P_OK);
		settings.SetInt32("volume", 2, false);
		EXPECT_EQ(settings.Save(), P_ERROR);
		// A failed save must not make the current value persistent. The holder, declared later, is
		// destroyed first, so the destructor of the settings finds the file free; the content
		// stays the same because the persistent value is still 1.
		EXPECT_EQ(settings.PersistentMessage()->GetInt32("volume"), 1);
	}
	EXPECT_EQ(folder.ReadFile("settings"), before);
}

TEST(PPreferenceFileTest, ReadOnlyFileIsNeitherReadNorReplaced)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("volume", 1, true);
	}
	const std::string before = folder.ReadFile("settings");
	std::filesystem::permissions(folder / "settings", std::filesystem::perms::owner_read);
	// Some accounts, such as root, may write in spite of the permission bits. The test could prove
	// nothing there and is skipped.
	if (access((folder / "settings").c_str(), W_OK) == 0)
		GTEST_SKIP() << "running with rights that ignore file permissions";
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("volume", 2, true);
		EXPECT_EQ(settings.Save(), P_ERROR);
	}
	EXPECT_EQ(folder.ReadFile("settings"), before);
}

TEST(PPreferenceFileTest, AssignReplacesBothMessages)
{
	TempFolder folder;
	PPreferenceFile settings("settings", folder.Path().c_str(), false);
	settings.SetInt32("old", 1, true);
	PMessage replacement(FourCC('N', 'e', 'w', ' '));
	replacement.AddInt32("new", 2);
	// The message code is taken over along with the fields, and both the current and the
	// persistent message change.
	settings.Assign(&replacement);
	EXPECT_EQ(settings.CurrentMessage()->what, FourCC('N', 'e', 'w', ' '));
	EXPECT_EQ(settings.PersistentMessage()->GetInt32("new"), 2);
	EXPECT_EQ(settings.CurrentMessage()->GetNameInfo("old", nullptr, nullptr), P_ERROR);
}

TEST(PPreferenceFileTest, SnapshotsReportChangedValuesAndRevert)
{
	TempFolder folder;
	RecordingPreferences settings("settings", folder.Path().c_str(), false);
	PMessage nested(1);
	nested.AddInt32("a", 1);
	settings.SetInt32("same", 1, true);
	settings.SetInt32("changed", 1, true);
	settings.SetString("text", "abc", true);
	settings.SetMessage("nested", &nested, true);
	// Until a snapshot is taken, its message has the code 0 and not that of the settings.
	EXPECT_EQ(settings.SnapshotMessage()->what, 0u);
	settings.TakeSnapshot();

	settings.SetInt32("changed", 2, false);
	// The new text has the same length as the old one, and the nested message differs in just one
	// inner value, so comparing sizes would miss both changes.
	settings.SetString("text", "abd", false);
	nested.ReplaceInt32("a", 2);
	settings.SetMessage("nested", &nested, false);
	settings.SetInt32("added", 1, false);  // on one side only: not reported
	settings.NotifyChanges();
	EXPECT_EQ(settings.fChanged, (Names{"changed", "text", "nested"}));

	settings.fChanged.clear();
	// Reverting reports the values that differ between the current message and the snapshot, then
	// a second notification finds nothing left to report. The name added since the snapshot
	// disappears without being reported.
	settings.RevertToSnapshot();
	EXPECT_EQ(settings.fChanged, (Names{"changed", "text", "nested"}));
	EXPECT_EQ(settings.GetInt32("changed", 0), 1);
	EXPECT_EQ(settings.CurrentMessage()->GetNameInfo("added", nullptr, nullptr), P_ERROR);
	settings.fChanged.clear();
	settings.NotifyChanges();
	EXPECT_TRUE(settings.fChanged.empty());
}

TEST(PPreferenceFileTest, RevertToSnapshotAndSaveWritesTheSnapshot)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("volume", 1, true);
		settings.TakeSnapshot();
		settings.SetInt32("volume", 2, true);
		ASSERT_EQ(settings.Save(), P_OK);
		settings.RevertToSnapshotAndSave();
		EXPECT_EQ(settings.PersistentMessage()->GetInt32("volume"), 1);
		PMessage stored;
		// Read while the object still exists, to show that the call itself wrote the file. The
		// check after the block shows that the destructor does not bring the 2 back.
		ASSERT_TRUE(ReadStored(folder, "settings", &stored));
		EXPECT_EQ(stored.GetInt32("volume"), 1);
	}
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.GetInt32("volume"), 1);
}

TEST(PPreferenceFileTest, BackslashesToUnderscores)
{
	char buffer[32];
	EXPECT_STREQ(BackslashesToUnderscores("a\\b\\c", buffer), "a_b_c");
	strcpy(buffer, "x\\y");
	// Source and destination may be the same buffer, since each character is replaced by one
	// character. The comparison is of pointers: the function returns its destination.
	EXPECT_EQ(BackslashesToUnderscores(buffer, buffer), buffer);
	EXPECT_STREQ(buffer, "x_y");
}

TEST(PPreferenceFileTest, WithoutAFolderTheFileLiesInTheUserSettingsFolder)
{
	TempFolder folder;
	std::filesystem::create_directory(folder / "settings");
	// Must be set before the object is constructed and stay until its destructor has written. The
	// variable belongs to the whole process, so it is removed afterwards to leave other tests
	// unaffected.
	setenv("MELVANTA_HOME", folder.Path().c_str(), 1);
	{
		PPreferenceFile settings("prefs", nullptr, false);
		settings.SetInt32("x", 1, true);
	}
	unsetenv("MELVANTA_HOME");
	EXPECT_TRUE(folder.Exists("settings/prefs"));
}

TEST(PPreferenceFileTest, FileThatCouldNotBeReadIsNeverSavedOver)
{
	TempFolder folder;
	{
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("volume", 1, true);
	}
	const std::string before = folder.ReadFile("settings");
	{
		// Another opener holds the file while it is read, then lets it go before the save.
		auto holder = std::make_unique<PFile>((folder / "settings").c_str(), P_FILE_READ_WRITE);
		ASSERT_EQ(holder->InitCheck(), P_OK);
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		EXPECT_NE(settings.InitCheck(), P_OK);
		EXPECT_TRUE(settings.CurrentMessage()->IsEmpty());
		// Held by pointer so that the file can be let go while the settings object lives on.
		holder.reset();
		settings.SetInt32("other", 2, true);
		// The file is free now, yet saving is still refused: the object never saw the old content
		// and would replace the volume with nothing but its own value. A successful Load lifts the
		// refusal.
		EXPECT_EQ(settings.Save(), P_ERROR);
		// Once read, it may be saved.
		EXPECT_EQ(settings.Load(), P_OK);
		EXPECT_EQ(settings.InitCheck(), P_OK);
		EXPECT_EQ(settings.GetInt32("volume", 0), 1);
	}
	PMessage stored;
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.GetInt32("volume"), 1);
	{
		auto holder = std::make_unique<PFile>((folder / "settings").c_str(), P_FILE_READ_WRITE);
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		holder.reset();
		// The same case without a Load in between, left to the destructor. It must refuse as well,
		// so the file keeps 1 and not 5.
		settings.SetInt32("volume", 5, true);
	}
	ASSERT_TRUE(ReadStored(folder, "settings", &stored));
	EXPECT_EQ(stored.GetInt32("volume"), 1);
}
