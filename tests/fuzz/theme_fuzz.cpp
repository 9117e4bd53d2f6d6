// Theme files as users share them.
#include <cstdint>
#include <string>

#include "framework/PMessage.h"
#include "ui/core/UITheme.h"

#include "FuzzSupport.h"

// Loads the input as a theme file and, if that succeeds, writes the resulting theme into a message
// again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string path = fuzz::WriteFile("theme.mvUI", data, size);
	UITheme theme;
	if (theme.ReadFile(path.c_str()) == P_OK) {
		PMessage message;
		(void)theme.Write(&message);
	}
	return 0;
}
