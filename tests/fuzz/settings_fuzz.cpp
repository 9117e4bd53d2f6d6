// The settings file and the language tables: both read whatever a user's folder holds.
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/LanguageTable.h"
#include "framework/PPreferenceFile.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The folders stay from input to input; only what a load leaves there (the damaged file put
	// aside) goes, so that every input meets the same folder.
	static const std::string settings = fuzz::Folder() + "/settings";
	static const std::string languages = fuzz::Folder() + "/languages";
	std::error_code ignored;
	std::filesystem::remove(settings + "/prefs.damaged", ignored);
	fuzz::WriteFile("settings/prefs", data, size);
	{
		PPreferenceFile preferences("prefs", settings.c_str(), false);
		(void)preferences.InitCheck();
		(void)preferences.CurrentMessage()->CountNames(P_ANY_TYPE);
	}
	fuzz::WriteFile("languages/Fuzz (fz).txt", data, size);
	LanguageTable table(languages.c_str());
	if (table.CountLanguages() > 0 && table.LoadLanguage(0) == P_OK) {
		for (int32 number = 0; number < 64; number++)
			(void)table.GetText(number);
	}
	return 0;
}
