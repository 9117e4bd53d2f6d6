// Theme files as users share them.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ui/core/UITheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string path = fuzz::WriteFile("theme.mvUI", data, size);
	UITheme theme;
	if (theme.ReadFile(path.c_str()) == P_OK)
		(void)theme.WriteFile((fuzz::Folder() + "/copy.mvUI").c_str());
	return 0;
}
