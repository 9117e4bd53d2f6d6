// The per-user data folder from the environment.
#include "PlatUserFolder.h"

#include <cstdlib>

static const char* NonEmptyVariable(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string PlatUserDataFolder()
{
	if (const char* home = NonEmptyVariable("MELVANTA_HOME"))
		return home;
	if (const char* data = NonEmptyVariable("XDG_DATA_HOME"))
		return std::string(data) + "/Melvanta";
	if (const char* user = NonEmptyVariable("HOME"))
		return std::string(user) + "/.local/share/Melvanta";
	return std::string();
}
