// The history's writer: the thread that writes the version data files and the index behind the
// edits, in the order the history hands them over.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PTypes.h"

class PThread;

// What one flush of the history writes: the data files of the versions it held in memory, then
// the index, whole or appended to. The files first, so that the index never names a version
// whose file is not there yet.
struct HistoryWrite {
	struct DataFile {
		std::string path;
		std::unique_ptr<uint8[]> data;
		int32 size = 0;
		// The bytes data holds room for (at least size).
		int32 capacity = 0;
	};
	std::vector<DataFile> files;
	std::string indexPath;
	bool wholeIndex = false;
	// The entries as index records, the header first.
	std::vector<uint8> records;

	// Writes it on the calling thread.
	void Perform() const;
};

// One write at a time: Post waits until the one before it is written, so that a kill loses at
// most the last version handed over.
class HistoryWriter {
public:
	HistoryWriter();
	// Writes what was posted, then ends the thread.
	~HistoryWriter();

	HistoryWriter(const HistoryWriter&) = delete;
	HistoryWriter& operator=(const HistoryWriter&) = delete;

	// False when the thread could not be made: the history then writes on its own thread.
	bool IsRunning() const { return fThread != nullptr; }
	void Post(HistoryWrite write);
	// Returns once everything posted is written.
	void Wait();
	// A data buffer of at least size bytes that a write is done with, and its capacity; null
	// when none is kept. A large song's version then fills memory already mapped instead of
	// faulting in fresh pages at every edit.
	std::unique_ptr<uint8[]> TakeBuffer(int32 size, int32* capacity);
	// Keeps the buffer for the next version, where it is larger than the one kept.
	void GiveBuffer(std::unique_ptr<uint8[]> buffer, int32 capacity);

private:
	static int32 _Run(void* self);
	void _Loop();

	std::mutex fMutex;
	std::condition_variable fChanged;
	std::unique_ptr<HistoryWrite> fPending;
	bool fWriting = false;
	bool fQuit = false;
	// The largest data buffer of the last write, kept for the next version.
	std::unique_ptr<uint8[]> fSpareBuffer;
	int32 fSpareCapacity = 0;
	std::unique_ptr<PThread> fThread;
};
