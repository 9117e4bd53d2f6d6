// The settings file: current, persistent and snapshot messages and their one-file image.
#include "PPreferenceFile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/PlatFile.h"
#include "platform/PlatUserFolder.h"

#include "PDamagedFile.h"
#include "PFile.h"

namespace {

// Where the file lies when no folder was given, below the per-user data folder.
constexpr const char* kDefaultFolderLeaf = "settings";

std::unique_ptr<char[]> CopyText(const char* text)
{
	if (text == nullptr)
		return nullptr;
	size_t length = strlen(text);
	std::unique_ptr<char[]> copy(new char[length + 1]);
	memcpy(copy.get(), text, length + 1);
	return copy;
}

// Nested messages compare by their images; other values by size and bytes.
bool SameValue(uint32 type, const void* a, uint32 sizeA, const void* b, uint32 sizeB)
{
	if (type != P_MESSAGE_TYPE)
		return sizeA == sizeB && memcmp(a, b, sizeA) == 0;
	const PMessage* first = static_cast<const PMessage*>(a);
	const PMessage* second = static_cast<const PMessage*>(b);
	size_t size = first->FlattenedSize();
	if (size != second->FlattenedSize())
		return false;
	std::unique_ptr<uint8[]> imageA(new (std::nothrow) uint8[size]);
	std::unique_ptr<uint8[]> imageB(new (std::nothrow) uint8[size]);
	if (!imageA || !imageB)
		return false;
	if (first->Flatten(imageA.get(), size) != P_OK || second->Flatten(imageB.get(), size) != P_OK)
		return false;
	return memcmp(imageA.get(), imageB.get(), size) == 0;
}

}  // namespace

PPreferenceFile::PPreferenceFile(const char* name, const char* folder, bool createFolder) :
	fCurrent(P_PREFERENCES_WHAT),
	fPersistent(P_PREFERENCES_WHAT)
{
	fName = CopyText(name);
	fFolder = CopyText(folder);
	if (fFolder)
		PathToSlashes(fFolder.get());

	if (fName) {
		std::string path;
		if (fFolder) {
			path = fFolder.get();
		} else {
			path = PlatUserDataFolder();
			if (!path.empty())
				path += "/";
			path += kDefaultFolderLeaf;
		}
		const char* firstSlash = strpbrk(fName.get(), "\\/");
		path += "/";
		path += firstSlash != nullptr ? firstSlash + 1 : fName.get();
		fPath = CopyText(path.c_str());
		PathToSlashes(fPath.get());
	}

	if (fFolder && createFolder)
		_CreateFolder();
	(void)Load();
}

PPreferenceFile::~PPreferenceFile()
{
	if (fName) {
		// Values set without persist after the last save are not written.
		fCurrent = fPersistent;
		(void)Save();
	}
}

void PPreferenceFile::_CreateFolder()
{
	const std::string folder(fFolder.get());
	{
		PFile existing(folder.c_str(), P_FILE_READ);
		if (existing.InitCheck() == P_OK && existing.IsDirectory())
			return;
	}
	// Each prefix ending before a '/' after the first character, then the whole folder.
	for (size_t end = 1; end <= folder.size(); end++) {
		if (end < folder.size() && folder[end] != '/')
			continue;
		std::string prefix = folder.substr(0, end);
		PFile entry(prefix.c_str(), P_FILE_READ);
		if (entry.InitCheck() == P_OK && entry.IsDirectory())
			continue;
		size_t cut = prefix.rfind('/');
		std::string parent = cut == std::string::npos ? std::string(".")
			: cut == 0                                ? std::string("/")
													  : prefix.substr(0, cut);
		std::string leaf = cut == std::string::npos ? prefix : prefix.substr(cut + 1);
		if (leaf.empty())
			continue;
		PFile parentEntry(parent.c_str(), P_FILE_READ);
		(void)parentEntry.CreateDirectoryIn(leaf.c_str(), nullptr);
	}
}

// #pragma mark - the file

status_t PPreferenceFile::Load()
{
	if (!fPath)
		return P_ERROR;
	const std::string systemPath = PlatToSystemPath(fPath.get());
	// A save killed before it was done left its new file beside the settings.
	(void)PlatRemoveStaleReplacements(systemPath.c_str());
	void* buffer = nullptr;
	int64 size = 0;
	{
		PFile file(fPath.get(), P_FILE_READ_WRITE);
		if (file.InitCheck() != P_OK) {
			// Nothing there yet is no failure, unless it is because a damaged file was moved
			// aside; something there that could not be opened is.
			bool absent = PlatLinkKindOf(systemPath.c_str()) == kPlatNoEntry;
			fMayReplace = absent;
			if (!absent)
				fLoadStatus = file.InitCheck();
			else
				fLoadStatus = fDamagedPath ? P_DAMAGED : P_OK;
			return file.InitCheck();
		}
		if (file.IsFile() && file.GetSize() == 0) {
			fCurrent.MakeEmpty();
			fPersistent = fCurrent;
			fMayReplace = true;
			fLoadStatus = P_OK;
			return P_OK;
		}
		status_t status = file.ReadAll(&buffer, &size);
		if (status != P_OK) {
			fMayReplace = false;
			fLoadStatus = status;
			return status;
		}
	}
	status_t status = fCurrent.Unflatten(buffer, (size_t)size);
	// What reads as settings but does not write back as the same bytes lost or changed some of
	// them on the way in (a flipped length, a value cut short): the values read stay, and the
	// file as it was is kept beside it before the next save goes over it.
	const bool repaired = status == P_OK && !_WritesBackAs(buffer, (size_t)size);
	free(buffer);
	fMayReplace = true;
	if (repaired) {
		std::string kept;
		if (PKeepDamagedFile(fPath.get(), false, &kept) != P_OK)
			kept.clear();
		PNoteDamagedFile(fPath.get(), kept.c_str());
	}
	if (status != P_OK) {
		// The next save would replace it: keep what the user had for inspection, and tell
		// where. A file that cannot be moved stays where it is, and is not saved over.
		std::string kept;
		fMayReplace = PKeepDamagedFile(fPath.get(), true, &kept) == P_OK;
		fDamagedPath = CopyText(fMayReplace ? kept.c_str() : fPath.get());
		PNoteDamagedFile(fPath.get(), fMayReplace ? kept.c_str() : nullptr);
		status = P_DAMAGED;
	}
	fLoadStatus = status;
	fPersistent = fCurrent;
	return status;
}

bool PPreferenceFile::_WritesBackAs(const void* bytes, size_t size) const
{
	if (fCurrent.FlattenedSize() != size)
		return false;
	std::unique_ptr<uint8[]> image(new (std::nothrow) uint8[size]);
	return image && fCurrent.Flatten(image.get(), size) == P_OK
		&& memcmp(image.get(), bytes, size) == 0;
}

status_t PPreferenceFile::Save()
{
	if (!fPath)
		return P_ERROR;
	size_t size = fCurrent.FlattenedSize();
	std::unique_ptr<uint8[]> image(new (std::nothrow) uint8[size]);
	if (!image || size > (size_t)INT32_MAX || fCurrent.Flatten(image.get(), size) != P_OK)
		return P_ERROR;

	const std::string path(fPath.get());
	if (!fMayReplace && PlatLinkKindOf(PlatToSystemPath(path.c_str()).c_str()) != kPlatNoEntry)
		return P_ERROR;
	{
		// Replacing the file by renaming must not pass over a file that refuses writing.
		PFile target(path.c_str(), P_FILE_WRITE);
		if (target.InitCheck() != P_OK
			&& PlatLinkKindOf(PlatToSystemPath(path.c_str()).c_str()) != kPlatNoEntry)
			return P_ERROR;
	}
	// The new image goes to a temporary file that replaces the old one only once complete; a
	// folder of that name, for instance, leaves the old entry as it was.
	if (!PlatReplaceFile(PlatToSystemPath(path.c_str()).c_str(), image.get(), size))
		return P_ERROR;
	fMayReplace = true;
	fPersistent = fCurrent;
	return P_OK;
}

void PPreferenceFile::Commit()
{
	fPersistent = fCurrent;
}

void PPreferenceFile::ValueChanged(const char*)
{
}

// #pragma mark - values

void PPreferenceFile::_Set(const char* name, uint32 type, const void* data, size_t size,
	bool persist)
{
	if (name == nullptr)
		return;
	// The value may lie in one of the values about to be removed: take it aside first.
	std::unique_ptr<uint8[]> aside;
	std::unique_ptr<PMessage> message;
	if (type == P_MESSAGE_TYPE) {
		message.reset(new PMessage(*static_cast<const PMessage*>(data)));
		data = message.get();
	} else if (size > 0) {
		aside.reset(new uint8[size]);
		memcpy(aside.get(), data, size);
		data = aside.get();
	}
	(void)fCurrent.RemoveName(name);
	if (persist)
		(void)fPersistent.RemoveName(name);
	if (type == P_MESSAGE_TYPE) {
		fCurrent.AddMessage(name, message.get());
		if (persist)
			fPersistent.AddMessage(name, message.get());
		return;
	}
	fCurrent.AddData(name, type, data, size);
	if (persist)
		fPersistent.AddData(name, type, data, size);
}

void PPreferenceFile::SetString(const char* name, const char* text, bool persist)
{
	if (text == nullptr)
		text = "";
	_Set(name, P_STRING_TYPE, text, strlen(text) + 1, persist);
}

void PPreferenceFile::SetInt32(const char* name, int32 value, bool persist)
{
	_Set(name, P_INT32_TYPE, &value, sizeof(value), persist);
}

void PPreferenceFile::SetInt64(const char* name, int64 value, bool persist)
{
	_Set(name, P_INT64_TYPE, &value, sizeof(value), persist);
}

void PPreferenceFile::SetFloat(const char* name, float value, bool persist)
{
	_Set(name, P_FLOAT_TYPE, &value, sizeof(value), persist);
}

void PPreferenceFile::SetMessage(const char* name, const PMessage* message, bool persist)
{
	if (message == nullptr)
		return;
	_Set(name, P_MESSAGE_TYPE, message, 0, persist);
}

void PPreferenceFile::SetData(const char* name, const void* data, size_t size, bool persist)
{
	if (data == nullptr && size > 0)
		return;
	_Set(name, P_RAW_TYPE, data, size, persist);
}

const char* PPreferenceFile::GetString(const char* name, const char* defaultText)
{
	const char* text = nullptr;
	if (fCurrent.FindString(name, &text) == P_OK)
		return text;
	if (defaultText != nullptr)
		SetString(name, defaultText, true);
	return defaultText;
}

int32 PPreferenceFile::GetInt32(const char* name, int32 defaultValue)
{
	int32 value = 0;
	if (fCurrent.FindInt32(name, &value) == P_OK)
		return value;
	SetInt32(name, defaultValue, true);
	return defaultValue;
}

int64 PPreferenceFile::GetInt64(const char* name, int64 defaultValue)
{
	int64 value = 0;
	if (fCurrent.FindInt64(name, &value) == P_OK)
		return value;
	SetInt64(name, defaultValue, true);
	return defaultValue;
}

float PPreferenceFile::GetFloat(const char* name, float defaultValue)
{
	float value = 0;
	if (fCurrent.FindFloat(name, &value) == P_OK)
		return value;
	SetFloat(name, defaultValue, true);
	return defaultValue;
}

status_t PPreferenceFile::FindMessage(const char* name, PMessage* message) const
{
	if (message == nullptr)
		return P_BAD_VALUE;
	return fCurrent.FindMessage(name, message) == P_OK ? P_OK : P_ERROR;
}

status_t PPreferenceFile::FindData(const char* name, const void** data, size_t* size) const
{
	return fCurrent.FindData(name, P_RAW_TYPE, data, size) == P_OK ? P_OK : P_ERROR;
}

void PPreferenceFile::Assign(const PMessage* message)
{
	if (message == nullptr)
		return;
	PMessage copy(*message);
	fCurrent = copy;
	fPersistent = copy;
}

// #pragma mark - snapshots

void PPreferenceFile::TakeSnapshot()
{
	fSnapshot = fCurrent;
}

void PPreferenceFile::RevertToSnapshot()
{
	NotifyChanges();
	fCurrent = fSnapshot;
}

void PPreferenceFile::RevertToSnapshotAndSave()
{
	NotifyChanges();
	fCurrent = fSnapshot;
	fPersistent = fSnapshot;
	(void)Save();
}

void PPreferenceFile::NotifyChanges()
{
	const char* name = nullptr;
	uint32 type = 0;
	for (int32 i = 0; fCurrent.GetInfo(P_ANY_TYPE, i, &name, &type, nullptr) == P_OK; i++) {
		// ValueChanged may change the messages; the name is read before it runs.
		char nameCopy[PMessageField::kNameSize];
		strncpy(nameCopy, name, sizeof(nameCopy) - 1);
		nameCopy[sizeof(nameCopy) - 1] = '\0';
		const void* value = nullptr;
		uint32 size = 0;
		for (int32 index = 0; fCurrent.FindData(nameCopy, type, &value, &size, index) == P_OK;
			 index++) {
			const void* old = nullptr;
			uint32 oldSize = 0;
			if (fSnapshot.FindData(nameCopy, type, &old, &oldSize, index) != P_OK)
				continue;
			if (!SameValue(type, value, size, old, oldSize))
				ValueChanged(nameCopy);
		}
	}
}

void PPreferenceFile::SetFileType(const char* type)
{
	fFileType = CopyText(type);
}

char* BackslashesToUnderscores(const char* source, char* destination)
{
	if (destination == nullptr)
		return nullptr;
	if (source != nullptr && source != destination)
		memmove(destination, source, strlen(source) + 1);
	for (char* c = destination; *c != '\0'; c++) {
		if (*c == '\\')
			*c = '_';
	}
	return destination;
}
