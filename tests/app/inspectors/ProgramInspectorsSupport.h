// What the real program's tests of its editing panels share: the history beside the untitled song read
// back, the start on the song of three one-bar sections, the harmony track of A then H, and the
// song view found on the screen.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AppDriver.h"
#include "app/ProgramInspectorPanel.h"
#include "app/songview/SongViewProgramSupport.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "support/Wait.h"

struct Stored {
	std::vector<std::string> versions;
	std::unique_ptr<Composition> newest;
};

// The versions of the history beside the composition, and the newest one read back.
inline Stored ReadHistory(const std::string& folder, const std::string& composition)
{
	Stored stored;
	const std::string reader = folder + "/history-reader";
	std::filesystem::create_directories(reader);
	History history;
	history.SetBaseFolder(reader.c_str());
	history.Open(composition.c_str());
	for (int32_t i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			nullptr, nullptr);
		stored.versions.push_back(name != nullptr ? name : "");
	}
	stored.newest = std::make_unique<Composition>();
	if (history.GoToVersion(history.LastVersionID(), stored.newest.get()) != P_OK)
		stored.newest.reset();
	history.Close();
	std::filesystem::remove_all(reader);
	return stored;
}

inline bool Ends(const std::vector<std::string>& versions, const std::string& ending)
{
	return !versions.empty() && versions.back().size() >= ending.size()
		&& versions.back().compare(versions.back().size() - ending.size(), ending.size(), ending)
		== 0;
}

// Waits until the newest version's text ends so.
inline Stored WaitForVersion(const std::string& folder, const std::string& composition,
	const std::string& ending)
{
	Stored stored;
	(void)WaitUntil(
		[&] {
			stored = ReadHistory(folder, composition);
			return Ends(stored.versions, ending);
		},
		15000);
	return stored;
}

// The program started on the song of WriteThreeSectionSong as its default, once its history
// holds the new song's first version; a null window when that does not happen.
inline AppWindow StartOnSong(AppDriver& driver, int32_t sectionTicks = 1024)
{
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	WriteThreeSectionSong(folder + "/default.mvCOMP", sectionTicks);
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta 2.2");
	if (window
		&& !Ends(WaitForVersion(folder, folder + "/Recovered.mvCOMP", "Project created").versions,
			"Project created"))
		return AppWindow();
	return window;
}

// A then H: a track, then the chord generator on every leaf section of it; false when either
// version does not come.
inline bool AddHarmonyTrack(AppDriver& driver, const std::string& folder, const std::string& song)
{
	driver.Key("a");
	if (!Ends(WaitForVersion(folder, song, "' added").versions, "' added"))
		return false;
	driver.Key("h");
	return Ends(WaitForVersion(folder, song, "filled with master track chords").versions,
		"filled with master track chords");
}

// The song view's master track found on the screen once the first start's greeting has gone
// from over it.
inline bool FindSongView(AppDriver& driver, const AppWindow& window, int32_t* cellX, int32_t* cellY)
{
	ScreenPicture picture;
	return songviewtest::FindFirstCell(driver, window, cellX, cellY, &picture)
		&& songviewtest::WaitForGreetingToGo(driver, window, &picture);
}
