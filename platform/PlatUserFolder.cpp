// The per-user data folder and the documents folder from the environment.
#include "PlatUserFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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

namespace {

bool IsFolder(const std::string& path)
{
	struct stat info;
	return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents", its value
// quoted, "$HOME" standing for the home at its start; empty without one.
std::string DocumentsFromUserDirs(const std::string& file, const std::string& home)
{
	FILE* in = fopen(file.c_str(), "r");
	if (in == nullptr)
		return std::string();
	constexpr const char* kKey = "XDG_DOCUMENTS_DIR=\"";
	char line[4096];
	std::string found;
	// A line longer than the buffer is read in pieces; only a piece at a line's start counts.
	bool atStart = true;
	while (fgets(line, sizeof(line), in) != nullptr) {
		const bool whole = strchr(line, '\n') != nullptr;
		const char* at = line;
		while (atStart && (*at == ' ' || *at == '\t'))
			at++;
		if (atStart && strncmp(at, kKey, strlen(kKey)) == 0) {
			std::string value(at + strlen(kKey));
			const size_t end = value.find('"');
			if (end != std::string::npos) {
				value.resize(end);
				if (value.compare(0, 5, "$HOME") == 0)
					value.replace(0, 5, home);
				if (!value.empty() && value[0] == '/')
					found = value;
			}
		}
		atStart = whole;
	}
	fclose(in);
	return found;
}

}  // namespace

std::string PlatUserDocumentsFolder()
{
	const char* user = NonEmptyVariable("HOME");
	std::string home = user != nullptr ? user : "";
	if (const char* documents = NonEmptyVariable("XDG_DOCUMENTS_DIR")) {
		if (IsFolder(documents))
			return documents;
	}
	std::string config;
	if (const char* folder = NonEmptyVariable("XDG_CONFIG_HOME"))
		config = folder;
	else if (!home.empty())
		config = home + "/.config";
	if (!config.empty()) {
		std::string documents = DocumentsFromUserDirs(config + "/user-dirs.dirs", home);
		if (IsFolder(documents))
			return documents;
	}
	return home;
}
