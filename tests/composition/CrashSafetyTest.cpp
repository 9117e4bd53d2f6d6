// Saves survive being killed at any moment: a child process saves a composition, its history
// and the settings in a loop and is killed again and again; after every kill the files hold the
// previous or the new state and read back whole.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PPreferenceFile.h"
#include "framework/TempFolder.h"

namespace {

constexpr int32 kKills = 200;
const float kTempi[] = {100.0f, 140.0f};

void BuildSong(Composition* song, float tempo)
{
	StructureUnit* root = song->RootUnit();
	if (root->CountChildren() == 0) {
		StructureUnit* verse = new StructureUnit();
		verse->SetName("Verse1");
		root->AppendChild(verse);
		StructureUnit* line = new StructureUnit();
		line->SetName("Line1");
		line->fLength = 16 * 256;
		verse->AppendChild(line);
		for (int32 i = 0; i < 8; i++)
			song->AddTrack(nullptr);
	}
	root->fTempo = tempo;
	song->InvalidateStructure();
	song->UpdateStructure();
}

// The child: saves the song, stores a version and writes the settings, alternating between two
// states, until it is killed.
[[noreturn]] void SaveForever(const std::string& folder)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	std::string path = folder + "/song.mvCOMP";
	Composition song;
	History history;
	history.SetBaseFolder(folder.c_str());
	history.Open(path.c_str());
	PPreferenceFile settings("settings", folder.c_str(), false);
	for (uint32 round = 0;; round++) {
		float tempo = kTempi[round % 2];
		BuildSong(&song, tempo);
		(void)song.Save(path.c_str());
		(void)history.StoreComposition("edit", &song);
		settings.SetInt32("round", int32(round % 2), true);
		(void)settings.Save();
	}
}

}  // namespace

TEST(CrashSafetyTest, KilledSavesLeaveTheOldOrTheNewFile)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	std::string path = folder.Path() + "/song.mvCOMP";
	{
		// A first state of every file, as the program would have left it.
		Composition song;
		BuildSong(&song, kTempi[0]);
		ASSERT_EQ(P_OK, song.Save(path.c_str()));
		History history;
		history.SetBaseFolder(folder.Path().c_str());
		history.Open(path.c_str());
		ASSERT_EQ(P_OK, history.StoreComposition("first", &song));
		history.Close();
		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		settings.SetInt32("round", 0, true);
		ASSERT_EQ(P_OK, settings.Save());
	}

	std::mt19937 random(12345);
	for (int32 kill = 0; kill < kKills; kill++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0)
			SaveForever(folder.Path());
		usleep(useconds_t(1000 + random() % 20000));
		::kill(child, SIGKILL);
		int status = 0;
		ASSERT_EQ(child, waitpid(child, &status, 0));

		Composition song;
		ASSERT_EQ(P_OK, song.Load(path.c_str())) << "kill " << kill;
		float tempo = song.RootUnit()->fTempo;
		EXPECT_TRUE(tempo == kTempi[0] || tempo == kTempi[1]) << tempo;
		EXPECT_EQ(8, song.CountTracks()) << "kill " << kill;

		PPreferenceFile settings("settings", folder.Path().c_str(), false);
		ASSERT_EQ(P_OK, settings.InitCheck()) << "kill " << kill;
		int32 round = settings.GetInt32("round", -1);
		EXPECT_TRUE(round == 0 || round == 1) << round;

		History history;
		history.SetBaseFolder(folder.Path().c_str());
		history.Open(path.c_str());
		ASSERT_GT(history.CountVersions(), 0) << "kill " << kill;
		Composition version;
		EXPECT_EQ(P_OK, history.GoToVersion(history.CurrentVersionID(), &version))
			<< "kill " << kill;
		history.Close();
	}
	// Temporary files left by a kill are never taken for the real ones, and the real ones stay.
	EXPECT_TRUE(std::filesystem::exists(path));
	EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/settings"));
}

namespace {

// The child: stores a version at every edit and flushes it at once, as the editor does, with the
// files written on the history's own thread, until it is killed.
[[noreturn]] void StoreBehindForever(const std::string& folder)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	std::string path = folder + "/song.mvCOMP";
	Composition song;
	History history;
	history.SetWritesInBackground(true);
	history.SetBaseFolder(folder.c_str());
	history.Open(path.c_str());
	for (uint32 round = 0;; round++) {
		BuildSong(&song, kTempi[round % 2]);
		song.TrackAt(0)->SetHeight(20 + (int32)(round % 50));
		(void)history.StoreComposition("edit", &song, true);
		history.Flush(false);
	}
}

}  // namespace

TEST(CrashSafetyTest, KilledWritesBehindTheEditsLeaveEveryIndexedVersionWhole)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	std::string path = folder.Path() + "/song.mvCOMP";
	std::mt19937 random(54321);
	int32 lastCount = 0;
	for (int32 kill = 0; kill < kKills / 2; kill++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0)
			StoreBehindForever(folder.Path());
		// Until a version has reached the index, each kill comes 10 ms later than the one
		// before, up to 100 ms: on a loaded machine the child may take longer than the kills'
		// span to write its first version.
		const int32 later = lastCount == 0 ? std::min(kill, (int32)10) * 10000 : 0;
		usleep(useconds_t(1000 + random() % 20000 + later));
		::kill(child, SIGKILL);
		int status = 0;
		ASSERT_EQ(child, waitpid(child, &status, 0));

		// Every version the index names reads back as a whole song (those of this run and the
		// last one before it), and none that was there before the run is gone.
		History history;
		history.SetBaseFolder(folder.Path().c_str());
		history.Open(path.c_str());
		EXPECT_GE(history.CountVersions(), lastCount) << "kill " << kill;
		const int32 first = lastCount > 0 ? lastCount - 1 : 0;
		lastCount = history.CountVersions();
		for (int32 n = first; n < history.CountVersions(); n++) {
			int32 id = 0;
			ASSERT_EQ(0,
				history.GetVersionInfo(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
					nullptr, &id, nullptr));
			Composition version;
			EXPECT_EQ(P_OK, history.GoToVersion(id, &version)) << "kill " << kill << " id " << id;
			EXPECT_EQ(8, version.CountTracks()) << "kill " << kill << " id " << id;
		}
		history.Close();
	}
	EXPECT_GT(lastCount, 0);
}
