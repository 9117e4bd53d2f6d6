// The version history: the entry table, its index and data files, navigation along branches and
// the edits of the tree.
#include "History.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

#include "framework/PDamagedFile.h"
#include "framework/PFile.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "music/WholeFile.h"
#include "platform/PlatFile.h"

#include "HistoryWriter.h"
#include "VersionStream.h"

namespace {

constexpr int32 kInitialCapacity = 129;
// IDs at or above this are never taken for the next version on a branch.
constexpr int32 kLargestVersionID = 10000000;
// A header whose next ID has reached this hands out no more: only a damaged index gets there,
// and counting on would wrap into IDs that are not versions.
constexpr int32 kNoMoreVersionIDs = INT32_MAX;
constexpr const char* kLastSessionName = "LastSession.txt";
constexpr const char* kIndexName = "index";
constexpr const char* kHistorySuffix = ".history";

void CopyText(char* out, size_t outSize, const char* text)
{
	if (outSize == 0)
		return;
	if (text == nullptr)
		text = "";
	snprintf(out, outSize, "%s", text);
}

// out = first + second, cut to fit.
void Concatenate(char* out, size_t outSize, const char* first, const char* second)
{
	size_t used = 0;
	for (const char* part : {first, second}) {
		size_t length = strlen(part);
		if (used + length >= outSize)
			length = outSize - 1 - used;
		memcpy(out + used, part, length);
		used += length;
	}
	out[used] = '\0';
}

void JoinPath(char* out, size_t outSize, const char* folder, const char* leaf)
{
	char withSeparator[kHistoryPathSize];
	Concatenate(withSeparator, sizeof(withSeparator), folder, "/");
	Concatenate(out, outSize, withSeparator, leaf);
}

}  // namespace

History& TheHistory()
{
	static History sHistory;
	return sHistory;
}

History::History() :
	fRememberedVersion(-1),
	fFirstTemporaryID(0),
	fCapacity(0),
	fCount(0),
	fSlots(nullptr),
	fMemoryOnly(false),
	fSavedMemoryOnly(false),
	fReadBufferCapacity(0),
	fReadBuffer(nullptr),
	fLastFlushTime(0),
	fEnabled(true),
	fRepointPending(false),
	fTimeSource(nullptr),
	fLastStoreSize(0),
	fLastStreamID(0)
{
	fBaseFolder[0] = '\0';
	fLastSessionPath[0] = '\0';
	fCompositionPath[0] = '\0';
	fHistoryFolder[0] = '\0';
	fIndexPath[0] = '\0';
}

History::~History()
{
	fReadAhead.reset();
	fWriter.reset();
	_FreeSlots();
	delete[] fReadBuffer;
}

// #pragma mark - Opening and closing

void History::SetBaseFolder(const char* folder)
{
	CopyText(fBaseFolder, sizeof(fBaseFolder), folder);
}

const char* History::ReadLastSession()
{
	if (!fEnabled || fBaseFolder[0] == '\0')
		return nullptr;
	char path[kHistoryPathSize];
	JoinPath(path, sizeof(path), fBaseFolder, kLastSessionName);
	(void)PlatRemoveStaleReplacements(PlatToSystemPath(path).c_str());
	PFile file(path, P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return nullptr;
	int32 length = file.Read(fLastSessionPath, kHistoryPathSize - 1);
	if (length < 0)
		return nullptr;
	fLastSessionPath[length] = '\0';
	return fLastSessionPath;
}

void History::Open(const char* compositionPath)
{
	WaitForWrites();
	if (!fEnabled)
		return;
	if (fCompositionPath[0] != '\0')
		Close();
	fRememberedVersion = -1;

	if (compositionPath == nullptr) {
		_Reset(kInitialCapacity);
		fCompositionPath[0] = '\0';
		fHistoryFolder[0] = '\0';
		fIndexPath[0] = '\0';
		fMemoryOnly = true;
		fRepointPending = true;
		return;
	}

	fMemoryOnly = false;
	fRepointPending = false;
	CopyText(fCompositionPath, sizeof(fCompositionPath), compositionPath);
	Concatenate(fHistoryFolder, sizeof(fHistoryFolder), fCompositionPath, kHistorySuffix);
	JoinPath(fIndexPath, sizeof(fIndexPath), fHistoryFolder, kIndexName);
	// The folder is the history's own: a write killed before its end left only its new file.
	(void)PlatRemoveStaleReplacementsIn(PlatToSystemPath(fHistoryFolder).c_str(),
		[](const std::string&) { return true; });

	if (WholeFileExists(fIndexPath))
		_ReadIndex();
	else {
		_Reset(kInitialCapacity);
		_CreateHistoryFolder();
		_WriteWholeIndex();
	}
	_WriteLastSession();
}

void History::Reopen(const char* path)
{
	if (!fEnabled)
		return;
	if (!fRepointPending) {
		Open(path);
		return;
	}
	if (path == nullptr)
		return;
	fRepointPending = false;
	SetPath(path);
}

void History::SetPath(const char* path)
{
	WaitForWrites();
	if (!fEnabled || !fMemoryOnly || path == nullptr || fCount < 1)
		return;
	CopyText(fCompositionPath, sizeof(fCompositionPath), path);
	Concatenate(fHistoryFolder, sizeof(fHistoryFolder), fCompositionPath, kHistorySuffix);
	JoinPath(fIndexPath, sizeof(fIndexPath), fHistoryFolder, kIndexName);
	_CreateHistoryFolder();
	{
		PFile folder(fHistoryFolder, P_FILE_READ);
		if (folder.InitCheck() == P_OK && folder.IsDirectory())
			(void)folder.RemoveContents(nullptr);
	}
	fMemoryOnly = false;
	fRepointPending = false;
	Flush(true);
	_WriteLastSession();
}

void History::Close()
{
	if (!fEnabled)
		return;
	// Versions stored since the last flush would be lost; temporary ones are dropped first, so
	// that only what the history holds for good reaches the disk.
	if (fRememberedVersion >= 0)
		EndTemporaryVersions();
	Flush(false);
	WaitForWrites();
	fCompositionPath[0] = '\0';
	fHistoryFolder[0] = '\0';
	fIndexPath[0] = '\0';
	fPostedIndexPath.clear();
	fPostedRecords.clear();
	_FreeSlots();
	fMemoryOnly = false;
	fRepointPending = false;
	fRememberedVersion = -1;
	_RemoveLastSession();
}

// #pragma mark - Adding versions

status_t History::AddVersion(const char* description, const void* data, int32 size)
{
	return _AddVersion(description, data, size, nullptr);
}

status_t History::AddBranchVersion(int32 parentID, const char* description, const void* data,
	int32 size)
{
	return _AddBranchVersion(parentID, description, data, size, nullptr);
}

status_t History::_AddVersion(const char* description, const void* data, int32 size,
	std::unique_ptr<uint8[]>* owned, int32 capacity)
{
	if (!fEnabled || fCount < 1 || data == nullptr || size <= 0)
		return -1;
	if (fCount >= fCapacity && !_Grow())
		return -1;

	int32 current = fSlots[0].entry.id;
	if (current > 0 && NextOnBranch(current) >= 0)
		return _AddBranchVersion(current, description, data, size, owned, capacity);
	if (!_HasNextID())
		return -1;

	HistoryTime now;
	_Now(&now);
	int32 nowSeconds = _SecondsOfDay(now);
	if (description == nullptr)
		description = "";

	// Parameter drags store many "*..." versions a second: the latest one replaces its
	// predecessor. Only the current version is replaced, never one that temporary versions
	// must give back, and only when the clock has not gone backwards since.
	Slot& last = fSlots[fCount - 1];
	if (fCount > 1 && description[0] == '*' && last.entry.description[0] == '*'
		&& strncmp(last.entry.description, description, kDescriptionLength) == 0
		&& last.entry.id == current
		&& (fRememberedVersion < 0 || last.entry.id >= fFirstTemporaryID)) {
		HistoryTime then = {last.entry.year, last.entry.month, last.entry.day, last.entry.hour,
			last.entry.minute, last.entry.second};
		int32 elapsed = nowSeconds - _SecondsOfDay(then);
		if (elapsed >= 0 && elapsed < kCoalesceSeconds) {
			if (!_SetSlotData(&last, data, size, owned, capacity))
				return -1;
			last.entry.year = now.year;
			last.entry.month = now.month;
			last.entry.day = now.day;
			last.entry.hour = now.hour;
			last.entry.minute = now.minute;
			last.entry.second = now.second;
			return 0;
		}
	}

	Slot& slot = fSlots[fCount];
	memset(&slot, 0, sizeof(slot));
	if (!_SetSlotData(&slot, data, size, owned, capacity))
		return -1;
	const Slot* previous = _SlotOf(current);
	slot.entry.id = fSlots[0].entry.branch++;
	slot.entry.branch = previous != nullptr ? previous->entry.branch : 0;
	_SetDescription(&slot.entry, description);
	slot.entry.year = now.year;
	slot.entry.month = now.month;
	slot.entry.day = now.day;
	slot.entry.hour = now.hour;
	slot.entry.minute = now.minute;
	slot.entry.second = now.second;
	fSlots[0].entry.id = slot.entry.id;
	fCount++;

	if (!fMemoryOnly
		&& (nowSeconds < fLastFlushTime || nowSeconds >= fLastFlushTime + kFlushSeconds)) {
		Flush(false);
		fLastFlushTime = nowSeconds;
	}
	return 0;
}

status_t History::_AddBranchVersion(int32 parentID, const char* description, const void* data,
	int32 size, std::unique_ptr<uint8[]>* owned, int32 capacity)
{
	if (!fEnabled || fCount < 1 || data == nullptr || size <= 0 || !_HasNextID())
		return -1;
	int32 id = fSlots[0].entry.branch++;
	if (_SlotOf(parentID) == nullptr)
		return -1;
	if (fCount >= fCapacity && !_Grow())
		return -1;

	HistoryTime now;
	_Now(&now);
	Slot& slot = fSlots[fCount];
	memset(&slot, 0, sizeof(slot));
	// Held until the flush below writes it, as any other version's.
	if (!_SetSlotData(&slot, data, size, owned, capacity))
		return -1;
	slot.entry.id = id;
	slot.entry.branch = parentID;
	slot.entry.flags = kHistoryFirstOfBranch;
	_SetDescription(&slot.entry, description);
	slot.entry.year = now.year;
	slot.entry.month = now.month;
	slot.entry.day = now.day;
	slot.entry.hour = now.hour;
	slot.entry.minute = now.minute;
	slot.entry.second = now.second;
	fSlots[0].entry.id = id;
	fCount++;

	// Writes the versions still held in memory, the branch's among them, then appends the
	// records in table order, so the index never lists the branch before the versions added
	// ahead of it.
	if (!fMemoryOnly)
		Flush(false);
	return 0;
}

void History::Flush(bool rewriteWholeIndex)
{
	if (!fEnabled || fMemoryOnly || fCount < 1)
		return;
	// A file holds a version's bytes whole.
	_ExpandDeltas();
	if (fWriter != nullptr) {
		_PostFlush(rewriteWholeIndex);
		return;
	}
	for (int32 i = 1; i < fCount; i++) {
		Slot& slot = fSlots[i];
		if (slot.data == nullptr || slot.entry.size <= 0)
			continue;
		_WriteDataFile(slot.entry.id, slot.data, slot.entry.size);
		delete[] slot.data;
		slot.data = nullptr;
		slot.entry.size = 0;
		slot.entry.dataReference = 0;
	}
	if (rewriteWholeIndex)
		_WriteWholeIndex();
	else
		_AppendIndex();
}

void History::_PostFlush(bool rewriteWholeIndex)
{
	HistoryWrite write;
	for (int32 i = 1; i < fCount; i++) {
		Slot& slot = fSlots[i];
		const bool plain = i == fPlainSlot && fPlainToPost != nullptr;
		if (slot.entry.size <= 0 || (slot.data == nullptr && !plain))
			continue;
		// The data goes to the writer as it is, without a copy, and so do the plain bytes of
		// the version a store hands over.
		std::unique_ptr<uint8[]> data(slot.data);
		if (fHistoryFolder[0] != '\0') {
			char path[kHistoryPathSize];
			_DataPath(slot.entry.id, path, sizeof(path));
			write.files.push_back({path, std::move(data), slot.entry.size, slot.capacity,
				plain ? fPlainToPost : nullptr});
		}
		slot.data = nullptr;
		slot.capacity = 0;
		slot.entry.size = 0;
		slot.entry.dataReference = 0;
	}
	if (fIndexPath[0] != '\0') {
		write.indexPath = fIndexPath;
		write.wholeIndex = rewriteWholeIndex;
		write.records.resize((size_t)fCount * kHistoryEntrySize);
		for (int32 i = 0; i < fCount; i++)
			fSlots[i].entry.Encode(write.records.data() + (size_t)i * kHistoryEntrySize);
	}
	// A store flushes on its own now and then, and the editor flushes after it: the second
	// would only wait for the first to be written.
	if (write.files.empty() && !rewriteWholeIndex && write.indexPath == fPostedIndexPath
		&& write.records == fPostedRecords)
		return;
	fPostedIndexPath = write.indexPath;
	fPostedRecords = write.records;
	write.released = std::move(fReleased);
	fReleased.clear();
	fWriter->Post(std::move(write));
}

std::unique_ptr<uint8[]> History::_DataBuffer(int32 size, int32* capacity)
{
	std::unique_ptr<uint8[]> buffer;
	if (fWriter != nullptr)
		buffer = fWriter->TakeBuffer(size, capacity);
	if (buffer != nullptr)
		return buffer;
	*capacity = _RoomFor(size);
	buffer.reset(new (std::nothrow) uint8[*capacity]);
	return buffer;
}

void History::SetWritesInBackground(bool on)
{
	if (on == (fWriter != nullptr))
		return;
	fReadAhead.reset();
	if (!on) {
		fWriter.reset();
		return;
	}
	fWriter = std::make_unique<HistoryWriter>();
	if (!fWriter->IsRunning())
		fWriter.reset();
}

void History::WaitForWrites() const
{
	if (fWriter != nullptr)
		fWriter->Wait();
}

// #pragma mark - Moving between versions

status_t History::StepBack(uint8** data, int32* size)
{
	if (!fEnabled)
		return -1;
	return _Move(PreviousOnBranch(-1), data, size);
}

status_t History::StepForward(uint8** data, int32* size)
{
	if (!fEnabled)
		return -1;
	return _Move(NextOnBranch(-1), data, size);
}

status_t History::SelectVersion(int32 id, uint8** data, int32* size)
{
	return _Move(id, data, size);
}

status_t History::LoadVersionData(int32 id, uint8** data, int32* size)
{
	if (data == nullptr || size == nullptr)
		return -1;
	*data = nullptr;
	*size = 0;
	if (!fEnabled || id < 1)
		return -1;
	// What it answers may be the read buffer, which its reader may change (a move unscrambles
	// it in place).
	fReadBufferVersion = 0;
	Slot* slot = _SlotOf(id);
	if (slot == nullptr)
		return -1;
	if (slot->deltaSize > 0) {
		// A temporary version's delta: the bytes kept from its store, else made whole into
		// the buffer versions are read into.
		if (const ChunkStream* kept = _KeptVersion(id); kept != nullptr && kept->Position() > 0) {
			*data = const_cast<uint8*>(kept->Buffer());
			*size = kept->Position();
			return 0;
		}
		const int32 length = slot->entry.size;
		if (fReadBufferCapacity < length) {
			uint8* buffer = new (std::nothrow) uint8[(size_t)length + 4096];
			if (buffer == nullptr)
				return -1;
			delete[] fReadBuffer;
			fReadBuffer = buffer;
			fReadBufferCapacity = length + 4096;
		}
		if (!_ExpandDelta(*slot, fReadBuffer))
			return -1;
		*data = fReadBuffer;
		*size = length;
		return 0;
	}
	if (slot->data != nullptr && slot->entry.size > 0) {
		*data = slot->data;
		*size = slot->entry.size;
		return 0;
	}
	// The bytes as stored, kept from the store: the readers only read plain bytes.
	if (const ChunkStream* kept = _KeptVersion(id); kept != nullptr && kept->Position() > 0) {
		*data = const_cast<uint8*>(kept->Buffer());
		*size = kept->Position();
		return 0;
	}

	if (fReadAhead != nullptr) {
		const std::unique_ptr<HistoryReadAhead> ahead = std::move(fReadAhead);
		std::unique_ptr<uint8[]> bytes;
		int32 length = 0;
		int32 capacity = 0;
		if (ahead->ID() == id && ahead->Take(&bytes, &length, &capacity)) {
			// The bytes' buffer becomes the one versions are read into, and the one it
			// replaces the next read-ahead's.
			if (fRetiredReadBuffer == nullptr) {
				fRetiredReadBuffer.reset(fReadBuffer);
				fRetiredReadCapacity = fReadBufferCapacity;
			} else
				delete[] fReadBuffer;
			fReadBuffer = bytes.release();
			fReadBufferCapacity = capacity;
			*data = fReadBuffer;
			*size = length;
			return 0;
		}
	}

	char path[kHistoryPathSize];
	_DataPath(id, path, sizeof(path));
	// Only a file still in the writer's hands is waited for: an undo just after an edit reads
	// the version before it while the edit's own is being written.
	if (fWriter != nullptr)
		fWriter->WaitForFile(path);
	PFile file(path, P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return -1;
	int64 fileSize = file.GetSize();
	if (fileSize <= 0 || fileSize > P_READ_ALL_LIMIT)
		return -1;
	if (fReadBufferCapacity < fileSize) {
		int32 capacity = (int32)fileSize + 4096;
		uint8* buffer = new (std::nothrow) uint8[capacity];
		if (buffer == nullptr)
			return -1;
		delete[] fReadBuffer;
		fReadBuffer = buffer;
		fReadBufferCapacity = capacity;
	}
	int32 length = file.Read(fReadBuffer, (int32)fileSize);
	if (length <= 0)
		return -1;
	*data = fReadBuffer;
	*size = length;
	return 0;
}

void History::ReadAhead(int32 id)
{
	if (fReadAhead != nullptr && fReadAhead->ID() == id)
		return;
	fReadAhead.reset();
	if (!fEnabled || id < 1 || id == CurrentVersionID() || fHistoryFolder[0] == '\0')
		return;
	const Slot* slot = _SlotOf(id);
	if (slot == nullptr || (slot->data != nullptr && slot->entry.size > 0)
		|| _KeptVersion(id) != nullptr)
		return;
	char path[kHistoryPathSize];
	_DataPath(id, path, sizeof(path));
	fReadAhead = std::make_unique<HistoryReadAhead>(id, path, fWriter.get(),
		std::move(fRetiredReadBuffer), fRetiredReadCapacity);
	fRetiredReadCapacity = 0;
}

status_t History::_Move(int32 id, uint8** data, int32* size)
{
	uint8* versionData = nullptr;
	int32 versionSize = 0;
	if (!fEnabled || id < 1 || LoadVersionData(id, &versionData, &versionSize) != 0)
		return -1;
	fSlots[0].entry.id = id;
	_KeepCurrentStream(id);
	if (data != nullptr)
		*data = versionData;
	if (size != nullptr)
		*size = versionSize;
	return 0;
}

// #pragma mark - Querying

int32 History::CountVersions() const
{
	if (!fEnabled || fCount < 1)
		return 0;
	return fCount - 1;
}

status_t History::GetVersionInfo(int32 n, int32* year, int32* month, int32* day, int32* hour,
	int32* minute, int32* second, const char** description, int32* id, int32* branch) const
{
	if (!fEnabled || n < 0 || n > fCount - 2)
		return -1;
	const HistoryEntry& entry = fSlots[n + 1].entry;
	if (year != nullptr)
		*year = entry.year;
	if (month != nullptr)
		*month = entry.month;
	if (day != nullptr)
		*day = entry.day;
	if (hour != nullptr)
		*hour = entry.hour;
	if (minute != nullptr)
		*minute = entry.minute;
	if (second != nullptr)
		*second = entry.second;
	if (description != nullptr)
		*description = entry.description;
	if (id != nullptr)
		*id = entry.id;
	if (branch != nullptr)
		*branch = entry.branch;
	return 0;
}

int32 History::CurrentVersionID() const
{
	if (!fEnabled || fCount < 1)
		return -1;
	return fSlots[0].entry.id;
}

int32 History::LastVersionID() const
{
	if (!fEnabled || fCount < 1 || fSlots[0].entry.branch < 1)
		return -1;
	return fSlots[0].entry.branch - 1;
}

int32 History::IndexOfVersion(int32 id) const
{
	for (int32 i = 1; i < fCount; i++) {
		if (fSlots[i].entry.id == id)
			return i;
	}
	return -1;
}

void History::GetLocalTimeBytes(uint8* year, uint8* month, uint8* day, uint8* hour, uint8* minute,
	uint8* second) const
{
	HistoryTime now;
	_Now(&now);
	if (year != nullptr)
		*year = now.year;
	if (month != nullptr)
		*month = now.month;
	if (day != nullptr)
		*day = now.day;
	if (hour != nullptr)
		*hour = now.hour;
	if (minute != nullptr)
		*minute = now.minute;
	if (second != nullptr)
		*second = now.second;
}

int32 History::NextOnBranch(int32 id) const
{
	if (!fEnabled || fCount < 1)
		return -1;
	if (id == -1)
		id = fSlots[0].entry.id;
	int32 index = IndexOfVersion(id);
	if (index < 0)
		return -1;
	int32 branch = fSlots[index].entry.branch;
	int32 best = -1;
	for (int32 i = index + 1; i < fCount; i++) {
		const HistoryEntry& entry = fSlots[i].entry;
		if (entry.id > id && entry.id < kLargestVersionID && entry.branch == branch
			&& (best < 0 || entry.id < best))
			best = entry.id;
	}
	return best;
}

int32 History::PreviousOnBranch(int32 id) const
{
	if (!fEnabled || fCount < 1)
		return -1;
	if (id == -1)
		id = fSlots[0].entry.id;
	int32 index = IndexOfVersion(id);
	if (index < 0)
		return -1;
	const HistoryEntry& version = fSlots[index].entry;
	if ((version.flags & kHistoryFirstOfBranch) != 0) {
		// The fork may have been removed with the earlier versions: then nothing precedes.
		return IndexOfVersion(version.branch) >= 0 ? version.branch : -1;
	}
	int32 best = -1;
	for (int32 i = 1; i < index; i++) {
		const HistoryEntry& entry = fSlots[i].entry;
		if (entry.id < id && entry.branch == version.branch && entry.id > best)
			best = entry.id;
	}
	return best;
}

bool History::IsAncestor(int32 id, int32 candidate) const
{
	// Each step goes to a smaller ID, so the walk ends; the bound guards damaged tables.
	for (int32 steps = 0; steps <= fCount; steps++) {
		if (id == candidate)
			return true;
		id = PreviousOnBranch(id);
		if (id < 1)
			return false;
	}
	return false;
}

// #pragma mark - Editing the tree

void History::RenameVersion(int32 id, const char* description)
{
	if (!fEnabled || description == nullptr)
		return;
	Slot* slot = _SlotOf(id);
	if (slot == nullptr)
		return;
	_SetDescription(&slot->entry, description);
	Flush(true);
}

void History::DeleteVersion(int32 id)
{
	if (!fEnabled || fCount < 1 || id == fSlots[0].entry.id)
		return;
	int32 index = IndexOfVersion(id);
	if (index < 0)
		return;
	// Branches that forked from the version fork from what preceded it from now on, so that
	// undo still leads from them into the rest of the tree.
	const int32 predecessor = PreviousOnBranch(id);
	for (int32 i = 1; i < fCount; i++) {
		HistoryEntry& entry = fSlots[i].entry;
		entry.flags &= (uint8)~kHistoryMarked;
		if (i != index && entry.branch == id)
			entry.branch = predecessor > 0 ? predecessor : 0;
	}
	fSlots[index].entry.flags |= kHistoryMarked;
	_RemoveMarked();
	Flush(true);
}

void History::DeleteVersionTree(int32 id)
{
	if (!fEnabled)
		return;
	int32 index = IndexOfVersion(id);
	if (index < 0)
		return;
	for (int32 i = 1; i < fCount; i++)
		fSlots[i].entry.flags &= (uint8)~kHistoryMarked;
	_Mark(index);
	const Slot* current = _SlotOf(fSlots[0].entry.id);
	if (current != nullptr && (current->entry.flags & kHistoryMarked) != 0)
		fSlots[0].entry.id = id;
	_RemoveMarked();
	Flush(true);
}

void History::DiscardVersionsAfter(int32 lastKept, int32 current)
{
	if (!fEnabled || fCount < 1)
		return;
	// Versions are numbered in the order they were made and a branch only forks from an older
	// one: what is kept stays linked.
	bool any = false;
	for (int32 i = 1; i < fCount; i++) {
		HistoryEntry& entry = fSlots[i].entry;
		const bool newer = entry.id > lastKept;
		if (newer)
			entry.flags |= kHistoryMarked;
		else
			entry.flags &= (uint8)~kHistoryMarked;
		any = any || newer;
	}
	if (any)
		_RemoveMarked();
	if (current > 0 && IndexOfVersion(current) >= 0)
		fSlots[0].entry.id = current;
	else if (IndexOfVersion(fSlots[0].entry.id) < 0)
		fSlots[0].entry.id = fCount > 1 ? fSlots[fCount - 1].entry.id : 0;
	Flush(true);
}

status_t History::KeepOnlyDescendants(int32 id)
{
	if (!fEnabled || fCount < 1)
		return -1;
	if (!IsAncestor(fSlots[0].entry.id, id))
		return -1;
	for (int32 i = 1; i < fCount; i++)
		fSlots[i].entry.flags &= (uint8)~kHistoryMarked;
	for (int32 i = 1; i < fCount; i++) {
		if (!IsAncestor(fSlots[i].entry.id, id))
			fSlots[i].entry.flags |= kHistoryMarked;
	}
	_RemoveMarked();
	Flush(true);
	return 0;
}

void History::_Mark(int32 index)
{
	int32 id = fSlots[index].entry.id;
	int32 branch = fSlots[index].entry.branch;
	for (int32 i = index + 1; i < fCount; i++) {
		HistoryEntry& entry = fSlots[i].entry;
		if (entry.id <= id)
			continue;
		if (entry.branch == branch) {
			entry.flags |= kHistoryMarked;
			continue;
		}
		if ((entry.flags & kHistoryFirstOfBranch) == 0)
			continue;
		const int32 fork = IndexOfVersion(entry.branch);
		if (fork >= 0 && (fSlots[fork].entry.flags & kHistoryMarked) != 0) {
			_Mark(i);
			entry.flags |= kHistoryMarked;
		}
	}
}

void History::_RemoveMarked()
{
	int32 kept = 1;
	for (int32 i = 1; i < fCount; i++) {
		Slot& slot = fSlots[i];
		if ((slot.entry.flags & kHistoryMarked) != 0) {
			if (!fMemoryOnly)
				_RemoveDataFile(slot.entry.id);
			delete[] slot.data;
			slot.data = nullptr;
			continue;
		}
		if (kept != i)
			fSlots[kept] = slot;
		kept++;
	}
	for (int32 i = kept; i < fCount; i++)
		memset(&fSlots[i], 0, sizeof(Slot));
	fCount = kept;
}

// #pragma mark - Temporary versions

void History::BeginTemporaryVersions()
{
	if (!fEnabled || fCount < 1 || fRememberedVersion >= 0)
		return;
	fRememberedVersion = fSlots[0].entry.id;
	fFirstTemporaryID = fSlots[0].entry.branch;
	fSavedMemoryOnly = fMemoryOnly;
	fMemoryOnly = true;
	fRememberedStream.reset();
	fDeltaBase.reset();
	fDeltaBaseMaking.reset();
	if (fLastStream != nullptr && !fLastStream->placeOnly && fLastStreamID == fRememberedVersion) {
		fRememberedStream = fLastStream;
		fRememberedStreamExact = fLastStreamExact;
	}
}

void History::EndTemporaryVersions()
{
	if (!fEnabled || fRememberedVersion < 0)
		return;
	// Exactly the versions added meanwhile go; those that were there before stay, also when
	// the temporary ones started a branch in the middle of one.
	for (int32 i = 1; i < fCount; i++) {
		HistoryEntry& entry = fSlots[i].entry;
		if (entry.id >= fFirstTemporaryID)
			entry.flags |= kHistoryMarked;
		else
			entry.flags &= (uint8)~kHistoryMarked;
	}
	const Slot* current = _SlotOf(fSlots[0].entry.id);
	if (current == nullptr || (current->entry.flags & kHistoryMarked) != 0)
		fSlots[0].entry.id = fRememberedVersion;
	_RemoveMarked();
	// None is left; were one, it would lose the stream its delta takes from.
	_ExpandDeltas();
	// A large song's base is unmapped on the writer's thread, not in the way of the picture
	// that leaving note editing changes.
	// (One at most waits: a song held in memory alone may post no write for a while.)
	if (fWriter != nullptr && fDeltaBase != nullptr) {
		fReleased.clear();
		fReleased.push_back(std::move(fDeltaBase));
	}
	fDeltaBase.reset();
	fDeltaBaseMaking.reset();
	// Back at the version they began from, the history holds its bytes as the last stream
	// again; the last temporary version's stream is the next store's to write over.
	if (fRememberedStream != nullptr && CurrentVersionID() == fRememberedVersion) {
		if (fLastStream != fRememberedStream) {
			// The stream the temporary stores took turns with beside the last one is the
			// next temporary versions' third.
			if (fSpareStream != nullptr && fSpareStream != fRememberedStream)
				fThirdStream = std::move(fSpareStream);
			fSpareStream = std::move(fLastStream);
			fSpareStreamID = 0;
			fLastStream = std::move(fRememberedStream);
		}
		fLastStreamID = fRememberedVersion;
		fLastStreamExact = fRememberedStreamExact;
	}
	fRememberedStream.reset();
	fMemoryOnly = fSavedMemoryOnly;
	fRememberedVersion = -1;
}

// #pragma mark - Private

void History::_Reset(int32 capacity)
{
	_FreeSlots();
	fSlots = new (std::nothrow) Slot[capacity];
	if (fSlots == nullptr)
		return;
	memset(fSlots, 0, sizeof(Slot) * (size_t)capacity);
	fCapacity = capacity;
	fCount = 1;
	fSlots[0].entry.branch = 1;
}

void History::_FreeSlots()
{
	// Another history's IDs may be the same.
	fReadAhead.reset();
	fReadBufferVersion = 0;
	fRememberedStream.reset();
	fLastStream.reset();
	fSpareStream.reset();
	fThirdStream.reset();
	fDeltaBase.reset();
	fDeltaBaseMaking.reset();
	fReleased.clear();
	fLastStreamID = 0;
	fLastStreamExact = false;
	fSpareStreamID = 0;
	for (int32 i = 0; i < fCount; i++)
		delete[] fSlots[i].data;
	delete[] fSlots;
	fSlots = nullptr;
	fCapacity = 0;
	fCount = 0;
}

bool History::_HasNextID() const
{
	int32 next = fSlots[0].entry.branch;
	return next >= 1 && next < kNoMoreVersionIDs;
}

bool History::_Grow()
{
	int32 capacity =
		(int32)std::min<int64>((int64)fCount + std::max(fCount / 2, kGrowStep), INT32_MAX);
	Slot* slots = new (std::nothrow) Slot[capacity];
	if (slots == nullptr)
		return false;
	memset(slots, 0, sizeof(Slot) * (size_t)capacity);
	slots[0].entry.branch = 1;
	if (fSlots != nullptr)
		memcpy(slots, fSlots, sizeof(Slot) * (size_t)fCount);
	delete[] fSlots;
	fSlots = slots;
	fCapacity = capacity;
	return true;
}

History::Slot* History::_SlotOf(int32 id)
{
	int32 index = IndexOfVersion(id);
	return index >= 0 ? &fSlots[index] : nullptr;
}

const History::Slot* History::_SlotOf(int32 id) const
{
	int32 index = IndexOfVersion(id);
	return index >= 0 ? &fSlots[index] : nullptr;
}

void History::_Now(HistoryTime* now) const
{
	if (fTimeSource != nullptr) {
		fTimeSource(now);
		return;
	}
	time_t seconds = time(nullptr);
	struct tm local;
	if (localtime_r(&seconds, &local) == nullptr)
		memset(&local, 0, sizeof(local));
	now->year = (uint8)local.tm_year;
	now->month = (uint8)(local.tm_mon + 1);
	now->day = (uint8)local.tm_mday;
	now->hour = (uint8)local.tm_hour;
	now->minute = (uint8)local.tm_min;
	now->second = (uint8)local.tm_sec;
}

int32 History::_SecondsOfDay(const HistoryTime& time)
{
	return time.hour * 3600 + time.minute * 60 + time.second;
}

void History::_SetDescription(HistoryEntry* entry, const char* description)
{
	memset(entry->description, 0, sizeof(entry->description));
	if (description != nullptr)
		strncpy(entry->description, description, kDescriptionLength);
}

bool History::_SetSlotData(Slot* slot, const void* data, int32 size,
	std::unique_ptr<uint8[]>* owned, int32 capacity)
{
	uint8* copy = nullptr;
	if (fPlainToPost != nullptr && data == fPlainToPost->Buffer()) {
		// Handed to the writer plain by the flush that follows: the slot holds no copy.
		capacity = 0;
		fPlainSlot = (int32)(slot - fSlots);
	} else if (owned != nullptr && owned->get() == data) {
		copy = owned->release();
		capacity = capacity >= size ? capacity : size;
	} else {
		copy = new (std::nothrow) uint8[size];
		if (copy == nullptr)
			return false;
		memcpy(copy, data, (size_t)size);
		capacity = size;
	}
	// A stream kept of the version's bytes before, or read ahead, no longer holds them; nor
	// does the read buffer.
	if (fReadAhead != nullptr && slot->entry.id != 0 && slot->entry.id == fReadAhead->ID())
		fReadAhead.reset();
	if (slot->entry.id != 0 && slot->entry.id == fReadBufferVersion)
		fReadBufferVersion = 0;
	if (slot->entry.id != 0 && slot->entry.id == fLastStreamID) {
		fLastStreamID = 0;
		fLastStreamExact = false;
	}
	if (slot->entry.id != 0 && slot->entry.id == fSpareStreamID)
		fSpareStreamID = 0;
	delete[] slot->data;
	slot->data = copy;
	slot->capacity = capacity;
	slot->deltaSize = 0;
	slot->fromDeltaBase = false;
	slot->entry.size = size;
	slot->entry.dataReference = (uint32)(uintptr_t)(copy != nullptr ? copy : data);
	return true;
}

void History::_DataPath(int32 id, char* out, size_t outSize) const
{
	// A path that does not fit is left empty rather than cut to another file's name.
	int written = snprintf(out, outSize, "%s/%d", fHistoryFolder, (int)id);
	if (written < 0 || (size_t)written >= outSize)
		out[0] = '\0';
}

void History::_WriteDataFile(int32 id, const void* data, int32 size) const
{
	if (fReadAhead != nullptr && fReadAhead->ID() == id)
		fReadAhead.reset();
	if (fHistoryFolder[0] == '\0')
		return;
	char path[kHistoryPathSize];
	_DataPath(id, path, sizeof(path));
	(void)SaveWholeFile(path, data, size);
}

void History::_RemoveDataFile(int32 id) const
{
	if (fReadAhead != nullptr && fReadAhead->ID() == id)
		fReadAhead.reset();
	if (fHistoryFolder[0] == '\0')
		return;
	char path[kHistoryPathSize];
	_DataPath(id, path, sizeof(path));
	// Only a file still in the writer's hands is waited for: an undo just after an edit reads
	// the version before it while the edit's own is being written.
	if (fWriter != nullptr)
		fWriter->WaitForFile(path);
	PFile file(path, P_FILE_READ);
	if (file.InitCheck() == P_OK && file.IsFile())
		(void)file.Remove();
}

void History::_WriteLastSession() const
{
	if (fBaseFolder[0] == '\0')
		return;
	char path[kHistoryPathSize];
	JoinPath(path, sizeof(path), fBaseFolder, kLastSessionName);
	(void)SaveWholeFile(path, fCompositionPath, (int32)strlen(fCompositionPath) + 1);
}

void History::_RemoveLastSession() const
{
	if (fBaseFolder[0] == '\0')
		return;
	char path[kHistoryPathSize];
	JoinPath(path, sizeof(path), fBaseFolder, kLastSessionName);
	PFile file(path, P_FILE_READ);
	if (file.InitCheck() == P_OK && file.IsFile())
		(void)file.Remove();
}

void History::_CreateHistoryFolder() const
{
	if (fHistoryFolder[0] == '\0')
		return;
	char parent[kHistoryPathSize];
	CopyText(parent, sizeof(parent), fHistoryFolder);
	char* cut = strrchr(parent, '\\');
	char* slash = strrchr(parent, '/');
	if (slash != nullptr && (cut == nullptr || slash > cut))
		cut = slash;
	const char* leaf = fHistoryFolder;
	if (cut != nullptr) {
		leaf = fHistoryFolder + (cut - parent) + 1;
		if (cut == parent)
			cut[1] = '\0';
		else
			*cut = '\0';
	} else
		CopyText(parent, sizeof(parent), ".");
	PFile folder(parent, P_FILE_READ);
	if (folder.InitCheck() == P_OK && folder.IsDirectory())
		(void)folder.CreateDirectoryIn(leaf, nullptr);
}

void History::_ReadIndex()
{
	void* buffer = nullptr;
	int64 size = 0;
	{
		PFile file(fIndexPath, P_FILE_READ);
		if (file.InitCheck() != P_OK || file.ReadAll(&buffer, &size) != P_OK)
			buffer = nullptr;
	}
	std::unique_ptr<uint8, void (*)(void*)> owned((uint8*)buffer, free);
	int32 records = buffer != nullptr ? (int32)(size / kHistoryEntrySize) : 0;
	if (records < 1) {
		// An index without even its header record: start over rather than lose the folder.
		_KeepDamagedIndex();
		_Reset(kInitialCapacity);
		_WriteWholeIndex();
		return;
	}
	_Reset(records + kGrowStep);
	if (fSlots == nullptr)
		return;
	int32 largest = 0;
	for (int32 i = 0; i < records; i++) {
		fSlots[i].entry.Decode(owned.get() + (size_t)i * kHistoryEntrySize);
		fSlots[i].entry.size = 0;
		fSlots[i].entry.dataReference = 0;
		fSlots[i].entry.flags &= (uint8)~kHistoryMarked;
		if (i > 0 && fSlots[i].entry.id > largest)
			largest = fSlots[i].entry.id;
	}
	fCount = records;
	// A damaged header must not hand out an ID whose data file exists; the repaired index
	// replaces the damaged one, a torn last record included.
	bool repaired = size % kHistoryEntrySize != 0;
	if (fSlots[0].entry.branch <= largest) {
		fSlots[0].entry.branch = largest < kNoMoreVersionIDs ? largest + 1 : kNoMoreVersionIDs;
		repaired = true;
	}
	// A header that names a version no record holds (the program ended before the record
	// reached the file) goes back to the newest recorded version.
	if (records > 1 && IndexOfVersion(fSlots[0].entry.id) < 0) {
		fSlots[0].entry.id = fSlots[records - 1].entry.id;
		repaired = true;
	}
	if (repaired) {
		_KeepDamagedIndex();
		_WriteWholeIndex();
	}
}

// A repaired index replaces the damaged one: the damaged one is kept beside it first, once for
// each damage (the same bytes are kept once), and the user hears of it.
void History::_KeepDamagedIndex() const
{
	if (PlatLinkKindOf(PlatToSystemPath(fIndexPath).c_str()) == kPlatNoEntry)
		return;
	// One that cannot be read is moved aside whole: the new index must not go over it.
	std::string kept;
	if (PKeepDamagedFile(fIndexPath, false, &kept) != P_OK
		&& PKeepDamagedFile(fIndexPath, true, &kept) != P_OK)
		kept.clear();
	PNoteDamagedFile(fIndexPath, kept.c_str());
}

void History::_WriteWholeIndex() const
{
	if (fIndexPath[0] == '\0' || fCount < 1)
		return;
	size_t length = (size_t)fCount * kHistoryEntrySize;
	std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[length]);
	if (!bytes)
		return;
	for (int32 i = 0; i < fCount; i++)
		fSlots[i].entry.Encode(bytes.get() + (size_t)i * kHistoryEntrySize);
	(void)SaveWholeFile(fIndexPath, bytes.get(), (int32)length);
}

void History::_AppendIndex() const
{
	if (fIndexPath[0] == '\0' || fCount < 1)
		return;
	PFile file(fIndexPath, P_FILE_READ_WRITE);
	if (file.InitCheck() != P_OK || !file.IsFile()) {
		_WriteWholeIndex();
		return;
	}
	int64 fileSize = file.GetSize();
	int32 stored = fileSize > 0 ? (int32)(fileSize / kHistoryEntrySize) : 0;
	uint8 record[kHistoryEntrySize];
	// The new records first, the header naming the current version last, so that a header on
	// disk never names a version whose record is not there yet.
	for (int32 i = stored < 1 ? 1 : stored; i < fCount; i++) {
		fSlots[i].entry.Encode(record);
		(void)file.WriteAt((int64)i * kHistoryEntrySize, record, kHistoryEntrySize);
	}
	fSlots[0].entry.Encode(record);
	(void)file.WriteAt(0, record, stored < 1 ? kHistoryEntrySize : 8);
}
