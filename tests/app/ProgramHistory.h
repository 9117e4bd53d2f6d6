// What the tests of the real program read of its song beside it: the versions of the untitled
// song's history in the program's folder and the song its current version holds, and the song
// view's first master-track cell on the screen, which places the view.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDriver.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"

// Opens the history of the song saved at songPath, with a base folder of its own at scratch,
// runs work on it and removes that folder again. The program goes on writing its history
// meanwhile, and a history writes its index when it closes and clears stale files when it
// opens: the reader opens a copy of the index in scratch, beside links to the data files, so
// that nothing it does reaches the program's files. (A reader between the program's record and
// the header naming it current would otherwise write the older current version back.)
template <typename Work>
void ReadSongHistory(const std::string& songPath, const std::string& scratch, Work work)
{
	namespace fs = std::filesystem;
	fs::create_directories(scratch);
	const std::string copy = (fs::path(scratch) / fs::path(songPath).filename()).string();
	const fs::path from = songPath + ".history", to = copy + ".history";
	std::error_code error;
	if (fs::is_directory(from, error)) {
		fs::create_directories(to, error);
		// The index first: the data files it names were written before it.
		fs::copy_file(from / "index", to / "index", error);
		for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
			const fs::path name = entry.path().filename();
			if (name == "index" || !entry.is_regular_file(error))
				continue;
			// The program replaces a file by renaming a new one over it: a link keeps the file it
			// named whole.
			fs::create_hard_link(entry.path(), to / name, error);
			if (error)
				fs::copy_file(entry.path(), to / name, error);
		}
	}
	{
		History history;
		history.SetBaseFolder(scratch.c_str());
		history.Open(copy.c_str());
		work(history);
		history.Close();
	}
	fs::remove_all(scratch, error);
}

// The same for the history of the program's untitled song in its folder.
template <typename Work>
void ReadProgramHistory(const std::string& folder, Work work)
{
	ReadSongHistory(folder + "/Recovered.mvCOMP", folder + "/history-reader", work);
}

// The versions' names in order; the current one's in *current when given.
inline std::vector<std::string> VersionNames(History& history, std::string* current)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < history.CountVersions(); i++) {
		const char* name = nullptr;
		int32 id = -1;
		(void)history.GetVersionInfo(i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name,
			&id, nullptr);
		names.push_back(name != nullptr ? name : "");
		if (current != nullptr && id == history.CurrentVersionID())
			*current = names.back();
	}
	return names;
}

// The versions' names of the untitled song's history, or of the song at path.
inline std::vector<std::string> ProgramVersions(const std::string& folder,
	std::string* current = nullptr, const std::string& path = "")
{
	std::vector<std::string> names;
	const auto read = [&](History& history) { names = VersionNames(history, current); };
	if (path.empty())
		ReadProgramHistory(folder, read);
	else
		ReadSongHistory(path, folder + "/history-reader", read);
	return names;
}

// The song as the history's current version holds it.
inline bool ReadHistoryCurrentVersion(History& history, Composition* composition)
{
	uint8* data = nullptr;
	int32 size = 0;
	if (history.LoadVersionData(history.CurrentVersionID(), &data, &size) != 0 || size <= 4)
		return false;
	std::vector<uint8> copy(data, data + size);
	if ((copy[4] & 0x80) != 0)
		RecordFile::Scramble(copy.data(), size);
	ChunkStream stream(copy.data(), size);
	return composition->ReadChunks(&stream) == P_OK;
}

inline bool ReadCurrentProgramVersion(const std::string& folder, Composition* composition)
{
	bool read = false;
	ReadProgramHistory(folder,
		[&](History& history) { read = ReadHistoryCurrentVersion(history, composition); });
	return read;
}

// The top-left corner of the master track's first cell, in the default fragment colour.
inline bool FindFirstSongCell(AppDriver& driver, const AppWindow& window, int32* cellX,
	int32* cellY, ScreenPicture* picture = nullptr)
{
	constexpr uint32 kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;
	*cellX = -1;
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			for (int32 y = 0; y < p.height && *cellX < 0; y++)
				for (int32 x = 0; x < p.width && *cellX < 0; x++)
					if (p.At(x, y) == kFragment && p.At(x + 100, y) == kFragment
						&& p.At(x, y + 10) == kFragment) {
						*cellX = x;
						*cellY = y;
					}
			return *cellX >= 0;
		},
		20000, picture);
}
