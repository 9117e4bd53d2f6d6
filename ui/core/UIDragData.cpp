// Drag payloads: message images, file URIs and the drop messages built from them.
#include "UIDragData.h"

#include <cstring>
#include <strings.h>

#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "platform/PlatFile.h"

namespace {

constexpr uint32 kImageMagic = FourCC('M', 'v', 'D', 'g');
constexpr size_t kHeaderSize = 12;

void PutWord(uint8* out, uint32 value)
{
	memcpy(out, &value, 4);
}

uint32 GetWord(const uint8* in)
{
	uint32 value;
	memcpy(&value, in, 4);
	return value;
}

int32 HexValue(char c)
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
			if (i + 2 >= rest.size())
				return false;
			const int32 high = HexValue(rest[i + 1]);
			const int32 low = HexValue(rest[i + 2]);
			if (high < 0 || low < 0)
				return false;
			c = (char)(high * 16 + low);
			i += 2;
		}
		if (c == '\0')
			return false;
		path->push_back(c);
		if (path->size() > kMaxDroppedPathBytes)
			return false;
	}
	return true;
}

} // namespace

bool EncodeDragMessage(const PMessage* message, std::vector<uint8>* image)
{
	if (message == nullptr || image == nullptr)
		return false;
	const size_t size = message->FlattenedSize();
	if (size == 0 || size > kMaxDragImageBytes)
		return false;
	image->assign(kHeaderSize + size, 0);
	PutWord(image->data(), kImageMagic);
	PutWord(image->data() + 4, CurrentProcessId());
	PutWord(image->data() + 8, (uint32)size);
	if (message->Flatten(image->data() + kHeaderSize, size) != P_OK) {
		image->clear();
		return false;
	}
	return true;
}

bool DecodeDragMessage(const void* image, size_t size, PMessage* message)
{
	if (message == nullptr)
		return false;
	message->MakeEmpty();
	message->what = 0;
	if (image == nullptr || size < kHeaderSize || size > kHeaderSize + kMaxDragImageBytes)
		return false;
	const uint8* bytes = (const uint8*)image;
	if (GetWord(bytes) != kImageMagic || GetWord(bytes + 4) != CurrentProcessId())
		return false;
	const size_t flattened = GetWord(bytes + 8);
	if (flattened != size - kHeaderSize)
		return false;
	if (message->Unflatten(bytes + kHeaderSize, flattened) != P_OK) {
		message->MakeEmpty();
		message->what = 0;
		return false;
	}
	return true;
}

std::string FileUriFromPath(const std::string& systemPath)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (const char c : systemPath) {
		const uint8 b = (uint8)c;
		const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '/'
			|| b == '-' || b == '_' || b == '.' || b == '~';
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

std::vector<std::string> PathsFromUriList(const char* text, size_t length)
{
	std::vector<std::string> paths;
	if (text == nullptr)
		return paths;
	size_t at = 0;
	while (at < length && paths.size() < kMaxDroppedFiles) {
		size_t end = at;
		while (end < length && text[end] != '\n' && text[end] != '\r' && text[end] != '\0')
			end++;
		std::string line(text + at, end - at);
		at = end + 1;
		while (!line.empty() && line.back() == ' ')
			line.pop_back();
		if (line.empty() || line[0] == '#' || line.size() > kMaxDroppedPathBytes * 3 + 32)
			continue;
		std::string path;
		if (PathFromUri(line, &path))
			paths.push_back(path);
	}
	return paths;
}

void MakeDropFilesMessage(const std::vector<std::string>& systemPaths, PMessage* message)
{
	if (message == nullptr)
		return;
	message->MakeEmpty();
	message->what = kDropFilesWhat;
	for (const std::string& path : systemPaths) {
		std::string programPath = path;
		for (char& c : programPath) {
			if (c == '/')
				c = '\\';
		}
		message->AddString("file", programPath.c_str());
	}
}

void MakeDropMessage(const std::string& type, const void* data, size_t size, PMessage* message)
{
	if (message == nullptr)
		return;
	if (type == kDragMessageType && DecodeDragMessage(data, size, message))
		return;
	if (type == kDragUriListType) {
		const std::vector<std::string> paths = PathsFromUriList((const char*)data, size);
		if (!paths.empty()) {
			MakeDropFilesMessage(paths, message);
			return;
		}
	}
	message->MakeEmpty();
	message->what = kDropUnknownWhat;
}

std::string DragOutUriList(const PMessage* message)
{
	const char* file = message != nullptr ? message->GetString("file", 0) : nullptr;
	if (file == nullptr || file[0] == '\0')
		return std::string();
	return FileUriFromPath(PlatToSystemPath(file)) + "\r\n";
}
