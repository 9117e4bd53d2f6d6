// Version histories: a damaged index and version file in the folder beside a composition. The
// first four bytes give the index's share of the input; the rest is version 1.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "composition/Composition.h"
#include "composition/History.h"

#include "FuzzGenerators.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::InstallGenerators();
	if (size < 4)
		return 0;
	uint32_t split = 0;
	memcpy(&split, data, 4);
	size_t indexSize = split % (size - 3);
	std::error_code ignored;
	std::filesystem::remove_all(fuzz::Folder() + "/song.mvCOMP.history", ignored);
	fuzz::WriteFile("song.mvCOMP.history/index", data + 4, indexSize);
	fuzz::WriteFile("song.mvCOMP.history/1", data + 4 + indexSize, size - 4 - indexSize);

	History history;
	history.SetBaseFolder(fuzz::Folder().c_str());
	history.Open((fuzz::Folder() + "/song.mvCOMP").c_str());
	Composition composition;
	int32 count = history.CountVersions();
	for (int32 n = 0; n < count && n < 8; n++) {
		int32 year, month, day, hour, minute, second, id, branch;
		const char* description = nullptr;
		(void)history.GetVersionInfo(n, &year, &month, &day, &hour, &minute, &second, &description,
			&id, &branch);
	}
	uint8* bytes = nullptr;
	int32 length = 0;
	// The data stays the history's own.
	(void)history.LoadVersionData(1, &bytes, &length);
	(void)history.GoToVersion(history.CurrentVersionID(), &composition);
	(void)history.Undo(&composition);
	history.Close();
	return 0;
}
