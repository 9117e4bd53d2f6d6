// The history's writer thread.
#include "HistoryWriter.h"

#include <utility>

#include "framework/PFile.h"
#include "framework/PThread.h"
#include "music/WholeFile.h"

#include "HistoryEntry.h"

void HistoryWrite::Perform() const
{
	for (const DataFile& file : files)
		(void)SaveWholeFile(file.path.c_str(), file.data.get(), file.size);
	if (indexPath.empty() || records.size() < kHistoryEntrySize)
		return;
	const int32 count = (int32)(records.size() / kHistoryEntrySize);
	if (!wholeIndex) {
		PFile index(indexPath.c_str(), P_FILE_READ_WRITE);
		if (index.InitCheck() == P_OK && index.IsFile()) {
			const int64 fileSize = index.GetSize();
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
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK)
		fThread.reset();
}

HistoryWriter::~HistoryWriter()
{
	if (fThread == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fMutex);
		fQuit = true;
	}
	fChanged.notify_all();
	int32 exitCode = 0;
	(void)fThread->WaitFor(&exitCode);
}

void HistoryWriter::Post(HistoryWrite write)
{
	if (fThread == nullptr) {
		write.Perform();
		return;
	}
	std::unique_lock<std::mutex> hold(fMutex);
	fChanged.wait(hold, [this] { return fPending == nullptr && !fWriting; });
	fPending = std::make_unique<HistoryWrite>(std::move(write));
	hold.unlock();
	fChanged.notify_all();
}

std::unique_ptr<uint8[]> HistoryWriter::TakeBuffer(int32 size, int32* capacity)
{
	std::lock_guard<std::mutex> hold(fMutex);
	if (fSpareBuffer == nullptr || fSpareCapacity < size)
		return nullptr;
	*capacity = fSpareCapacity;
	fSpareCapacity = 0;
	return std::move(fSpareBuffer);
}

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
	std::unique_lock<std::mutex> hold(fMutex);
	for (;;) {
		fChanged.wait(hold, [this] { return fPending != nullptr || fQuit; });
		if (fPending == nullptr)
			return;
		std::unique_ptr<HistoryWrite> write = std::move(fPending);
		fWriting = true;
		hold.unlock();
		write->Perform();
		HistoryWrite::DataFile* largest = nullptr;
		for (HistoryWrite::DataFile& file : write->files) {
			if (file.data != nullptr && (largest == nullptr || file.capacity > largest->capacity))
				largest = &file;
		}
		if (largest != nullptr)
			GiveBuffer(std::move(largest->data), largest->capacity);
		write.reset();
		hold.lock();
		fWriting = false;
		fChanged.notify_all();
	}
}
