// Message ports: a ring of (code, data) records in a shared area, written by any number of
// threads and read by one, guarded by the "reader", "writer" and "locker" semaphores.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "PTypes.h"

class PArea;
class PSemaphore;

// The area of a port and the fixed header at its start.
constexpr int32 P_PORT_AREA_SIZE = 0x14000;
constexpr int32 P_PORT_HEADER_SIZE = 128;
constexpr int32 P_PORT_RING_SIZE = P_PORT_AREA_SIZE - P_PORT_HEADER_SIZE;
// Bytes of the port name kept in the header (no NUL when it fills them).
constexpr int32 P_PORT_NAME_SIZE = 32;
// Every record starts with its data size and code.
constexpr int32 P_PORT_RECORD_HEAD = 8;
// The largest data a record may carry.
constexpr int32 P_PORT_MAX_DATA = P_PORT_RING_SIZE - P_PORT_RECORD_HEAD;

// The header at the start of a port's area. Besides the read and write offsets it counts the
// ring's used bytes, so that a ring filled to the last byte (both offsets equal) is not taken
// for an empty one.
struct PPortHeader {
	uint32 reader[3];  // semaphore ids: process id, semaphore handle, event handle
	uint32 writer[3];
	uint32 locker[3];
	uint32 areaSize;
	uint32 readOffset;  // from the start of the area
	uint32 writeOffset;
	int32 waitingWriters;
	char name[P_PORT_NAME_SIZE];
	uint32 usedBytes;
	// Records taken so far (wrapping): how a waiting writer tells a reader at work from one
	// that stopped.
	uint32 readCount;
	uint8 reserved[36];
};

class PPort {
public:
	// Creates a port; -1 when its area or a semaphore cannot be made.
	explicit PPort(const char* name);
	// Opens an existing port by its id (a second view of its area and its semaphores).
	explicit PPort(int64 id);
	// Frees the parts; only Close deletes the port for its other users.
	~PPort();

	PPort(const PPort&) = delete;
	PPort& operator=(const PPort&) = delete;

	// P_DELETED once the port was closed through any of its objects.
	status_t InitCheck();
	int64 Id() const;
	// The name as the header holds it.
	void GetName(char* buffer, size_t size) const;

	// Deletes the semaphores (waking every waiter) and the area. Returns 0.
	status_t Close();

	// The data size of the next record without taking it; -1 on time-out or failure.
	int32 NextMessageSize(ptime_t timeout);
	// Takes the next record: 0, -1 (failure, a record larger than the buffer, which stays), or
	// P_TIMED_OUT.
	status_t Read(uint32* code, void* buffer, size_t bufferSize, size_t* dataSize, ptime_t timeout);
	// Appends a record, waiting for room: 0, -1 (failure, or data that can never fit), or
	// P_TIMED_OUT.
	status_t Write(uint32 code, const void* data, size_t dataSize, ptime_t timeout);

	// The mapped header, for inspection; null when the port failed.
	const PPortHeader* Header() const { return fHeader; }

private:
	void _Forget();
	status_t _Fail();

	std::unique_ptr<PArea> fArea;
	PPortHeader* fHeader;
	std::unique_ptr<PSemaphore> fReader;
	std::unique_ptr<PSemaphore> fWriter;
	std::unique_ptr<PSemaphore> fLocker;
	// Every thread that uses the port may record its deletion here.
	std::atomic<status_t> fStatus;
	// Close keeps the parts (other threads may still be inside them) until destruction.
	bool fClosed;
};
