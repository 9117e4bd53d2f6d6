// Opening web pages and mail drafts with the desktop's handler, never through a shell.
#include "UIURLOpen.h"

#include <atomic>
#include <cstring>

#include <strings.h>

#include "platform/PlatProcess.h"

namespace {

// Longest address accepted, in bytes without the terminator: 65536 pass, 65537 do not.
constexpr size_t kLongestURL = 64 * 1024;

// The opener gets the standard descriptors only, and is reaped when it ends.
int32 SpawnDetached(const char* const* argv)
{
	return PlatSpawnDetached(argv) == 0 ? 0 : -1;
}

std::atomic<URLLauncher> sLauncher{nullptr};

bool StartsWith(const char* text, const char* prefix)
{
	return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Unreserved characters pass; everything else is written as %XX.
void AppendEncoded(std::string* out, const char* text, const char* alsoAllowed)
{
	static const char kHex[] = "0123456789ABCDEF";
	for (const unsigned char* p = (const unsigned char*)(text != nullptr ? text : ""); *p != 0;
		 p++) {
		const unsigned char c = *p;
		// Works byte by byte, so a character of several bytes becomes several escapes: "é" in
		// UTF-8 gives %C3%A9, and "a b&" gives a%20b%26.
		const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
			|| (c >= '0' && c <= '9') || strchr("-._~", c) != nullptr
			|| (alsoAllowed != nullptr && strchr(alsoAllowed, c) != nullptr);
		if (plain && c != 0) {
			*out += (char)c;
			continue;
		}
		*out += '%';
		*out += kHex[c >> 4];
		*out += kHex[c & 15];
	}
}

}  // namespace

bool IsOpenableURL(const char* url)
{
	// Looks at most one byte past the limit, so an overlong text is refused without being read to
	// its end.
	if (url == nullptr || strnlen(url, kLongestURL + 1) > kLongestURL)
		return false;
	if (!StartsWith(url, "http://") && !StartsWith(url, "https://") && !StartsWith(url, "mailto:"))
		return false;
	for (const unsigned char* p = (const unsigned char*)url; *p != 0; p++) {
		// Compared as unsigned bytes: UTF-8 bytes from 0x80 up pass, where a signed char would
		// make them negative and refuse them.
		if (*p <= ' ' || *p == 0x7F)
			return false;
	}
	return true;
}

std::string BuildMailURL(const char* address, const char* subject, const char* body)
{
	std::string text = "mailto:";
	// A '?' or '&' in the address is escaped too, so it cannot begin a header field of its own.
	AppendEncoded(&text, address, "@+");
	text += "?subject=";
	AppendEncoded(&text, subject, nullptr);
	text += "&body=";
	AppendEncoded(&text, body, nullptr);
	if (text.size() > kMailTextLimit) {
		// With the limit of 2020, a '%' at index 2018 or 2019 has lost digits and is cut off with
		// them; one at 2017 keeps both and stays.
		size_t cut = kMailTextLimit;
		// Never leave half an escape at the end.
		for (size_t back = 1; back <= 2 && back <= cut; back++) {
			if (text[cut - back] == '%') {
				cut -= back;
				break;
			}
		}
		text.resize(cut);
	}
	return text;
}

void SetURLLauncher(URLLauncher launcher)
{
	sLauncher.store(launcher);
}

int32 OpenURL(const char* url)
{
	if (!IsOpenableURL(url))
		return -1;
	// The address is a single argument, and its checked scheme keeps it from starting with '-' and
	// being taken for an option.
	const char* argv[] = {"xdg-open", url, nullptr};
	// Loaded once, so the test and the call see the same pointer even if another thread replaces
	// the launcher between them.
	URLLauncher launcher = sLauncher.load();
	return launcher != nullptr ? launcher(argv) : SpawnDetached(argv);
}

int32 SendMail(const char* address, const char* subject, const char* body)
{
	if (address == nullptr || address[0] == '\0')
		return -1;
	const std::string text = BuildMailURL(address, subject, body);
	return OpenURL(text.c_str());
}
