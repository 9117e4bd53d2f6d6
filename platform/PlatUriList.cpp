// File URI lists read and written with bounds.
#include "PlatUriList.h"

#include <cstring>

#include <strings.h>

namespace {

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
	const size_t n = strlen(prefix);
	return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The path of one file URI; false when it is not a local file.
bool PathFromUri(const std::string& uri, std::string* path)
{
	if (!StartsWithNoCase(uri, "file:"))
		return false;
	std::string rest = uri.substr(5);
	if (rest.compare(0, 2, "//") == 0) {
		// Searching from 2 skips the leading slashes. For "//localhost/tmp/a" the slash is at 11,
		// the host is "localhost" and "/tmp/a" remains; "///tmp/a" gives an empty host.
		const size_t slash = rest.find('/', 2);
		if (slash == std::string::npos)
			return false;
		const std::string host = rest.substr(2, slash - 2);
		if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0)
			return false;
		rest = rest.substr(slash);
	}
	if (rest.empty() || rest[0] != '/')
		return false;
	path->clear();
	for (size_t i = 0; i < rest.size(); i++) {
		char c = rest[i];
		if (c == '%') {
			// Both digits must lie inside the text, so a trailing "%4" rejects the whole URI.
			if (i + 2 >= rest.size())
				return false;
			const int high = HexValue(rest[i + 1]);
			const int low = HexValue(rest[i + 2]);
			if (high < 0 || low < 0)
				return false;
			// "%20" gives 2 * 16 + 0 = 32, a space.
			c = (char)(high * 16 + low);
			i += 2;
		}
		// Tested after decoding so that "%00" is caught too; a zero byte would end the path early
		// in C calls.
		if (c == '\0')
			return false;
		path->push_back(c);
		if (path->size() > kPlatMaxUriListPathBytes)
			return false;
	}
	return true;
}

}  // namespace

std::string PlatFileUriFromPath(const std::string& systemPath)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (const char c : systemPath) {
		// Unsigned, because a negative char would index outside kHex below. The byte C3 becomes
		// "%C3".
		const unsigned char b = (unsigned char)c;
		const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')
			|| (b >= '0' && b <= '9') || b == '/' || b == '-' || b == '_' || b == '.' || b == '~';
		if (plain)
			uri.push_back(c);
		else {
			uri.push_back('%');
			uri.push_back(kHex[b >> 4]);
			uri.push_back(kHex[b & 15]);
		}
	}
	return uri;
}

std::vector<std::string> PlatPathsFromUriList(const char* text, size_t length)
{
	std::vector<std::string> paths;
	if (text == nullptr)
		return paths;
	size_t at = 0;
	// The file limit counts accepted paths, not lines read.
	while (at < length && paths.size() < kPlatMaxUriListFiles) {
		size_t end = at;
		// CR LF ends two lines, the second empty and skipped below.
		while (end < length && text[end] != '\n' && text[end] != '\r' && text[end] != '\0')
			end++;
		std::string line(text + at, end - at);
		at = end + 1;
		while (!line.empty() && line.back() == ' ')
			line.pop_back();
		// An escaped path byte takes three characters, hence the factor.
		if (line.empty() || line[0] == '#' || line.size() > kPlatMaxUriListPathBytes * 3 + 32)
			continue;
		std::string path;
		// An entry that is no local file is dropped without losing the others.
		if (PathFromUri(line, &path))
			paths.push_back(path);
	}
	return paths;
}
