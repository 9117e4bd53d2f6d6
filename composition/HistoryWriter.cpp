// The history's writer thread, and the thread of a read ahead.
#include "HistoryWriter.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "framework/PFile.h"
#include "framework/PThread.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "music/WholeFile.h"
#include "platform/PlatTime.h"

#include "HistoryEntry.h"

namespace {

// Read by a crash handler on any thread: lock-free, so that it may.
std::atomic<int32> sWritesUnderWay{0};
// Stored by _Loop as the writer thread starts, 0 until then; one slot serves the whole process.
std::atomic<uint32> sWriterThread{0};
static_assert(std::atomic<int32>::is_always_lock_free);
static_assert(std::atomic<uint32>::is_always_lock_free);

}  // namespace

// The count rises in Post and falls once _Loop has finished the write, so it covers a write still
// waiting as well as the one being written. On the writer thread itself the answer is false, since
// waiting there would hold up the very write waited for.
bool HistoryWritesUnderWayElsewhere()
{
	return sWritesUnderWay.load() > 0 && sWriterThread.load() != PlatCurrentThreadId();
}

std::unique_ptr<uint8[]> HistoryWrite::ScramblePlainFiles(std::unique_ptr<uint8[]> spare,
	int32 spareCapacity)
{
	// Spare goes to the first file it is large enough for; later files get buffers of their own.
	for (DataFile& file : files) {
		// Skips a file that already has data, and one whose stream holds fewer bytes than size.
		if (file.data != nullptr || file.plain == nullptr || file.size <= 0
			|| file.plain->Position() < file.size)
			continue;
		if (spare != nullptr && spareCapacity >= file.size) {
			// With a spare of 1000 bytes and a file of 800, capacity becomes 1000 and only the
			// first 800 bytes are filled.
			file.data = std::move(spare);
			file.capacity = spareCapacity;
			spare = nullptr;
		} else {
			file.data.reset(new (std::nothrow) uint8[file.size]);
			file.capacity = file.data != nullptr ? file.size : 0;
		}
		if (file.data != nullptr)
			RecordFile::ScrambleCopy(file.data.get(), file.plain->Buffer(), file.size);
	}
	return spare;
}

void HistoryWrite::Perform() const
{
	for (const DataFile& file : files) {
		const uint8* bytes = file.data.get();
		// Reached when ScramblePlainFiles found no memory: the plain bytes are written instead.
		if (bytes == nullptr && file.plain != nullptr && file.plain->Position() >= file.size)
			bytes = file.plain->Buffer();
		if (bytes != nullptr)
			(void)SaveWholeFile(file.path.c_str(), bytes, file.size);
	}
	// Without a whole header record there is no index to write.
	if (indexPath.empty() || records.size() < kHistoryEntrySize)
		return;
	// 264 bytes give 3: the header and two versions.
	const int32 count = (int32)(records.size() / kHistoryEntrySize);
	// Appending leaves the records already stored untouched, so a change to one of them needs
	// wholeIndex. A missing or unusable index falls through to the whole save.
	if (!wholeIndex) {
		PFile index(indexPath.c_str(), P_FILE_READ_WRITE);
		if (index.InitCheck() == P_OK && index.IsFile()) {
			const int64 fileSize = index.GetSize();
			// A partial record at the end is not counted: 200 bytes give 2, and record 2 is
			// written over the remainder at offset 176. With nothing stored the full header is
			// written, otherwise just its first 8 bytes, id and branch.
			const int32 stored = fileSize > 0 ? (int32)(fileSize / kHistoryEntrySize) : 0;
			// The new records first, the header naming the current version last, so that a
			// header on disk never names a version whose record is not there yet.
			for (int32 i = stored < 1 ? 1 : stored; i < count; i++) {
				(void)index.WriteAt((int64)i * kHistoryEntrySize,
					records.data() + (size_t)i * kHistoryEntrySize, kHistoryEntrySize);
			}
			(void)index.WriteAt(0, records.data(), stored < 1 ? kHistoryEntrySize : 8);
			return;
		}
	}
	(void)SaveWholeFile(indexPath.c_str(), records.data(), (int32)records.size());
}

HistoryWriter::HistoryWriter()
{
	fThread = std::make_unique<PThread>("HistoryWriter", &HistoryWriter::_Run, 10, this);
	// Without a thread fThread stays null, which makes Post write at once and the waits return
	// immediately.
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK)
		fThread.reset();
}

HistoryWriter::~HistoryWriter()
{
	if (fThread == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fMutex);
		// Set under the lock, so that _Loop cannot test its condition, miss the change and then
		// sleep through the notification.
		fQuit = true;
	}
	fChanged.notify_all();
	int32 exitCode = 0;
	(void)fThread->WaitFor(&exitCode);
}

void HistoryWriter::Post(HistoryWrite write)
{
	if (fThread == nullptr) {
		(void)write.ScramblePlainFiles(nullptr, 0);
		write.Perform();
		return;
	}
	std::unique_lock<std::mutex> hold(fMutex);
	// A write of the index alone hands over no version: it may wait behind the one being
	// written, which an undo just after an edit would otherwise wait for.
	const bool indexOnly = write.files.empty();
	// fPending has room for one write. One with files also waits for fWriting to clear; one of the
	// index alone needs just the empty place.
	fChanged.wait(hold,
		[this, indexOnly] { return fPending == nullptr && (indexOnly || !fWriting); });
	fPending = std::make_unique<HistoryWrite>(std::move(write));
	// Counted before the lock is let go, so _Loop cannot take the write and lower the count first.
	sWritesUnderWay.fetch_add(1);
	hold.unlock();
	fChanged.notify_all();
}

void HistoryWriter::WaitForFile(const std::string& path)
{
	if (fThread == nullptr)
		return;
	std::unique_lock<std::mutex> hold(fMutex);
	// A path is in fWritingPaths or in fPending until its write ends; _Loop moves it from one to
	// the other under a single hold of the lock, so it is not missed in between.
	fChanged.wait(hold, [&] {
		for (const std::string& held : fWritingPaths) {
			if (held == path)
				return false;
		}
		if (fPending != nullptr) {
			for (const HistoryWrite::DataFile& file : fPending->files) {
				if (file.path == path)
					return false;
			}
		}
		return true;
	});
}

std::unique_ptr<uint8[]> HistoryWriter::TakeBuffer(int32 size, int32* capacity)
{
	std::lock_guard<std::mutex> hold(fMutex);
	if (fSpareBuffer == nullptr || fSpareCapacity < size)
		return nullptr;
	*capacity = fSpareCapacity;
	// Zeroed with the buffer gone, so that GiveBuffer accepts the next one whatever its size.
	fSpareCapacity = 0;
	return std::move(fSpareBuffer);
}

// Takes fMutex itself, so _Loop calls it only while it has the lock released.
void HistoryWriter::GiveBuffer(std::unique_ptr<uint8[]> buffer, int32 capacity)
{
	std::lock_guard<std::mutex> hold(fMutex);
	if (buffer == nullptr || capacity <= fSpareCapacity)
		return;
	fSpareBuffer = std::move(buffer);
	fSpareCapacity = capacity;
}

void HistoryWriter::Wait()
{
	if (fThread == nullptr)
		return;
	std::unique_lock<std::mutex> hold(fMutex);
	fChanged.wait(hold, [this] { return fPending == nullptr && !fWriting; });
}

int32 HistoryWriter::_Run(void* self)
{
	static_cast<HistoryWriter*>(self)->_Loop();
	return 0;
}

void HistoryWriter::_Loop()
{
	sWriterThread.store(PlatCurrentThreadId());
	std::unique_lock<std::mutex> hold(fMutex);
	for (;;) {
		fChanged.wait(hold, [this] { return fPending != nullptr || fQuit; });
		// A pending write is taken even after fQuit is set; the loop ends only once the place is
		// empty.
		if (fPending == nullptr)
			return;
		// Emptying the place, setting fWriting and listing the paths happen under one hold, so
		// Wait and WaitForFile see no moment at which the write seems finished.
		std::unique_ptr<HistoryWrite> write = std::move(fPending);
		fWriting = true;
		for (const HistoryWrite::DataFile& file : write->files)
			fWritingPaths.push_back(file.path);
		// Taken out under the lock because scrambling runs without it, while TakeBuffer may be
		// called.
		std::unique_ptr<uint8[]> spare = std::move(fSpareBuffer);
		int32 spareCapacity = fSpareCapacity;
		fSpareCapacity = 0;
		hold.unlock();
		// A write of the index alone may now take the free place.
		fChanged.notify_all();
		if (std::unique_ptr<uint8[]> unused =
				write->ScramblePlainFiles(std::move(spare), spareCapacity))
			GiveBuffer(std::move(unused), spareCapacity);
		write->Perform();
		// Of buffers of 40, 100 and 60 bytes the one of 100 is offered as the spare; the others
		// are freed with the write.
		HistoryWrite::DataFile* largest = nullptr;
		for (HistoryWrite::DataFile& file : write->files) {
			if (file.data != nullptr && (largest == nullptr || file.capacity > largest->capacity))
				largest = &file;
		}
		if (largest != nullptr)
			GiveBuffer(std::move(largest->data), largest->capacity);
		// Outside the lock: unmapping a large stream takes milliseconds.
		write->released.clear();
		hold.lock();
		// The plain streams go under the lock, where IsDoneWith asks for them.
		write.reset();
		fWriting = false;
		fWritingPaths.clear();
		sWritesUnderWay.fetch_sub(1);
		fChanged.notify_all();
	}
}

// #pragma mark - HistoryReadAhead

HistoryReadAhead::HistoryReadAhead(int32 id, std::string path, HistoryWriter* writer,
	std::unique_ptr<uint8[]> buffer, int32 capacity) :
	fID(id),
	fPath(std::move(path)),
	fWriter(writer),
	fBytes(std::move(buffer)),
	fCapacity(fBytes != nullptr ? capacity : 0)
{
	fThread = std::make_unique<PThread>("HistoryReader", &HistoryReadAhead::_Run, 10, this);
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK)
		fThread.reset();
}

HistoryReadAhead::~HistoryReadAhead()
{
	// The reading thread uses this object's members, so it must have ended before they go.
	_Wait();
}

bool HistoryReadAhead::Take(std::unique_ptr<uint8[]>* bytes, int32* size, int32* capacity)
{
	_Wait();
	// fSize decides: when the file could not be opened, fBytes may still be the unused buffer
	// passed in. A second Take finds both cleared and returns false.
	if (fBytes == nullptr || fSize <= 0)
		return false;
	*bytes = std::move(fBytes);
	*size = fSize;
	*capacity = fCapacity;
	fSize = 0;
	return true;
}

void HistoryReadAhead::_Wait()
{
	if (fThread == nullptr)
		return;
	int32 exitCode = 0;
	(void)fThread->WaitFor(&exitCode);
	// Makes a later call, such as the destructor's after Take, return at once.
	fThread.reset();
}

int32 HistoryReadAhead::_Run(void* self)
{
	static_cast<HistoryReadAhead*>(self)->_Read();
	return 0;
}

void HistoryReadAhead::_Read()
{
	if (fWriter != nullptr)
		fWriter->WaitForFile(fPath);
	PFile file(fPath.c_str(), P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return;
	const int64 fileSize = file.GetSize();
	if (fileSize <= 0 || fileSize > P_READ_ALL_LIMIT)
		return;
	const int32 size = (int32)fileSize;
	// Held locally until the read succeeds, so a failure from here on leaves fBytes null and fSize
	// 0.
	std::unique_ptr<uint8[]> bytes = std::move(fBytes);
	int32 capacity = fCapacity;
	fCapacity = 0;
	if (bytes == nullptr || capacity < size) {
		// Frees the small buffer before allocating, so that both are not held together.
		bytes.reset();
		// 800 bytes get room for 900; where the extra eighth would overflow int32, the exact size
		// is used.
		capacity = size <= INT32_MAX - size / 8 ? size + size / 8 : size;
		bytes.reset(new (std::nothrow) uint8[(size_t)capacity]);
	}
	if (bytes == nullptr || file.Read(bytes.get(), size) != size)
		return;
	// As a move reads a version: scrambled bytes are made plain in place.
	if (size > 4 && (bytes[4] & 0x80) != 0)
		RecordFile::Scramble(bytes.get(), size);
	fBytes = std::move(bytes);
	fSize = size;
	fCapacity = capacity;
}
