// The history's writer: the thread that writes the version data files and the index behind the
// edits, in the order the history hands them over; and its read ahead of one data file.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PTypes.h"

class ChunkStream;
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
		// Without data, the version's plain bytes (size of them from the start), scrambled into
		// data as the file is written. The stream is read, never written, until it is let go.
		std::shared_ptr<const ChunkStream> plain;
	};
	std::vector<DataFile> files;
	std::string indexPath;
	bool wholeIndex = false;
	// The entries as index records, the header first.
	std::vector<uint8> records;
	// Memory the history let go of, freed after the write on the thread that performs it.
	std::vector<std::shared_ptr<const void>> released;

	// Gives each file handed over plain its data, scrambled, in spare when it has the room or
	// in a buffer of its own; a file left without one is written plain, as every reader accepts
	// it. Returns spare when no file took it.
	std::unique_ptr<uint8[]> ScramblePlainFiles(std::unique_ptr<uint8[]> spare,
		int32 spareCapacity);
	// Writes it on the calling thread.
	void Perform() const;
};

// Whether a write handed to a history's writer is not yet on disk, asked from a thread other
// than the writer's. Safe to call in a signal handler: a crash handler gives the write a moment
// to end, so that a crash just after an edit keeps the edit.
bool HistoryWritesUnderWayElsewhere();

// One write at a time, in order. Post of a version's files waits until the write before it is
// done, so that a kill loses at most the last version handed over; a write of the index alone
// (an undo's, a redo's) hands over no version and waits only for a free place behind the one
// being written.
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
	// Returns once no write posted holds the data file at path: the file is then whole on disk
	// or was never handed over.
	void WaitForFile(const std::string& path);
	// A data buffer of at least size bytes that a write is done with, and its capacity; null
	// when none is kept. A large song's version then fills memory already mapped instead of
	// faulting in fresh pages at every edit.
	std::unique_ptr<uint8[]> TakeBuffer(int32 size, int32* capacity);
	// Keeps the buffer for the next version, where it is larger than the one kept.
	void GiveBuffer(std::unique_ptr<uint8[]> buffer, int32 capacity);
	// Whether no write posted still holds the stream (the caller's own reference aside), so
	// that it may be written over. The writer lets a write's streams go under its lock.
	// (A template: a conversion to another pointer type would count as a reference of its own.)
	template <typename Stream>
	bool IsDoneWith(const std::shared_ptr<Stream>& stream)
	{
		std::lock_guard<std::mutex> hold(fMutex);
		return stream.use_count() <= 1;
	}

private:
	static int32 _Run(void* self);
	void _Loop();

	std::mutex fMutex;
	std::condition_variable fChanged;
	std::unique_ptr<HistoryWrite> fPending;
	bool fWriting = false;
	// The data files of the write being written.
	std::vector<std::string> fWritingPaths;
	bool fQuit = false;
	// The largest data buffer of the last write, kept for the next version.
	std::unique_ptr<uint8[]> fSpareBuffer;
	int32 fSpareCapacity = 0;
	std::unique_ptr<PThread> fThread;
};

// One version's data file read on a thread of its own, so that a move to the version soon after
// (a revert of the version the History page has selected) finds its bytes read. The bytes are
// handed over plain.
class HistoryReadAhead {
public:
	// Starts the read; it waits first while writer (may be null) still holds the file. The read
	// goes into buffer (may be null) when it has the room, else the buffer is freed by the
	// reading thread.
	HistoryReadAhead(int32 id, std::string path, HistoryWriter* writer,
		std::unique_ptr<uint8[]> buffer = nullptr, int32 capacity = 0);
	// Waits for the read to end.
	~HistoryReadAhead();

	HistoryReadAhead(const HistoryReadAhead&) = delete;
	HistoryReadAhead& operator=(const HistoryReadAhead&) = delete;

	int32 ID() const { return fID; }
	// Waits for the read; true with the plain bytes, their count and the room the buffer has
	// (an eighth more, for the next read into it) when the file was read.
	bool Take(std::unique_ptr<uint8[]>* bytes, int32* size, int32* capacity);

private:
	static int32 _Run(void* self);
	void _Read();
	void _Wait();

	const int32 fID;
	const std::string fPath;
	HistoryWriter* fWriter;
	std::unique_ptr<uint8[]> fBytes;
	int32 fSize = 0;
	int32 fCapacity = 0;
	std::unique_ptr<PThread> fThread;
};
