// The settings file and the language tables: both read whatever a user's folder holds.
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/LanguageTable.h"
#include "framework/PPreferenceFile.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::error_code ignored;
	std::filesystem::remove_all(fuzz::Folder() + "/settings", ignored);
	fuzz::WriteFile("settings/prefs", data, size);
	{
		PPreferenceFile preferences("prefs", (fuzz::Folder() + "/settings").c_str(), false);
		(void)preferences.InitCheck();
		(void)preferences.CurrentMessage()->CountNames(P_ANY_TYPE);
	}
	std::filesystem::remove_all(fuzz::Folder() + "/languages", ignored);
	fuzz::WriteFile("languages/Fuzz (fz).txt", data, size);
	LanguageTable table((fuzz::Folder() + "/languages").c_str());
	if (table.CountLanguages() > 0 && table.LoadLanguage(0) == P_OK) {
		for (int32 number = 0; number < 64; number++)
			(void)table.GetText(number);
	}
	return 0;
}
