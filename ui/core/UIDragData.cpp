// Drag payloads: message images, file URIs and the drop messages built from them.
#include "UIDragData.h"

#include <cstring>

#include <strings.h>

#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "platform/PlatFile.h"
#include "platform/PlatUriList.h"

namespace {

// Turns messages and file paths into the bytes of a drag and back. EncodeDragMessage puts three
// words ahead of the flattened message, and DecodeDragMessage checks each of them before it
// unflattens anything. MakeDropMessage is the receiving end: it tries the decoder or the URI list,
// depending on the type, and falls back to the unknown code.
constexpr size_t kHeaderSize = 12;

// Copied bytewise, so out needs no alignment. The host's byte order is enough, as the decoder
// takes only images of the same process.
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

}  // namespace

bool EncodeDragMessage(const PMessage* message, std::vector<uint8>* image)
{
	if (message == nullptr || image == nullptr)
		return false;
	const size_t size = message->FlattenedSize();
	if (size == 0 || size > kMaxDragImageBytes)
		return false;
	image->assign(kHeaderSize + size, 0);
	PutWord(image->data(), kDragImageMagic);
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
	// Emptied before any check, so that every refusal below leaves an empty message.
	message->MakeEmpty();
	message->what = 0;
	if (image == nullptr || size < kHeaderSize || size > kHeaderSize + kMaxDragImageBytes)
		return false;
	const uint8* bytes = (const uint8*)image;
	if (GetWord(bytes) != kDragImageMagic || GetWord(bytes + 4) != CurrentProcessId())
		return false;
	const size_t flattened = GetWord(bytes + 8);
	// The stored size must match what follows the header: an image of 112 bytes has to say 100, so
	// a cut or padded one is refused.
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
	return PlatFileUriFromPath(systemPath);
}

std::vector<std::string> PathsFromUriList(const char* text, size_t length)
{
	return PlatPathsFromUriList(text, length);
}

void MakeDropFilesMessage(const std::vector<std::string>& systemPaths, PMessage* message)
{
	if (message == nullptr)
		return;
	message->MakeEmpty();
	message->what = kDropFilesWhat;
	for (const std::string& path : systemPaths)
		message->AddString("file", path.c_str());
}

void MakeDropMessage(const std::string& type, const void* data, size_t size, PMessage* message)
{
	if (message == nullptr)
		return;
	// A message image that fails to decode falls through to the unknown code at the end, as does a
	// URI list without a usable path.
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
	// A uri-list ends each line with CR LF, even a single one.
	return FileUriFromPath(PlatToSystemPath(file)) + "\r\n";
}
