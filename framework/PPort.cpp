// Message ports: the record ring in a shared area and its three semaphores.
#include "PPort.h"

#include <cstddef>
#include <cstring>

#include "platform/PlatTime.h"

#include "PArea.h"
#include "PSemaphore.h"
#include "PSystem.h"

static_assert(sizeof(PPortHeader) == P_PORT_HEADER_SIZE);
static_assert(offsetof(PPortHeader, areaSize) == 36);
static_assert(offsetof(PPortHeader, readOffset) == 40);
static_assert(offsetof(PPortHeader, waitingWriters) == 48);
static_assert(offsetof(PPortHeader, name) == 52);
static_assert(offsetof(PPortHeader, usedBytes) == 84);
static_assert(offsetof(PPortHeader, readCount) == 88);

// How long a writer waiting for room waits before it looks again by itself.
constexpr ptime_t kWriterLookAgainMicroseconds = 1000;

static uint32 RecordSize(uint32 dataSize)
{
	return (dataSize + P_PORT_RECORD_HEAD + 7) & ~7u;
}

PPort::PPort(const char* name) : fHeader(nullptr), fStatus(P_ERROR), fClosed(false)
{
	fArea = std::make_unique<PArea>(name != nullptr ? name : "", nullptr, P_ANY_ADDRESS,
		P_PORT_AREA_SIZE, P_READ_WRITE_AREA);
	if (fArea->InitCheck() != P_OK) {
		_Forget();
		return;
	}
	fReader = std::make_unique<PSemaphore>("reader", 0);
	fWriter = std::make_unique<PSemaphore>("writer", 0);
	fLocker = std::make_unique<PSemaphore>("locker", 1);
	if (fReader->InitCheck() != P_OK || fWriter->InitCheck() != P_OK
		|| fLocker->InitCheck() != P_OK) {
		_Forget();
		return;
	}

	fHeader = (PPortHeader*)fArea->Address();
	std::memset(fHeader, 0, sizeof(PPortHeader));
	fHeader->areaSize = P_PORT_AREA_SIZE;
	// The header keeps up to the field's full width; the rest stays zero from the memset.
	if (name != nullptr)
		std::memcpy(fHeader->name, name, strnlen(name, P_PORT_NAME_SIZE));
	fHeader->readOffset = P_PORT_HEADER_SIZE;
	fHeader->writeOffset = P_PORT_HEADER_SIZE;
	fReader->GetId(fHeader->reader);
	fWriter->GetId(fHeader->writer);
	fLocker->GetId(fHeader->locker);
	fHeader->waitingWriters = 0;
	fHeader->usedBytes = 0;
	fStatus = P_OK;
}

PPort::PPort(int64 id) : fHeader(nullptr), fStatus(P_ERROR), fClosed(false)
{
	fArea = std::make_unique<PArea>(id);
	if (fArea->InitCheck() != P_OK || fArea->Address() == nullptr
		|| fArea->Size() < P_PORT_AREA_SIZE) {
		_Forget();
		return;
	}
	PPortHeader* header = (PPortHeader*)fArea->Address();
	fReader = std::make_unique<PSemaphore>(header->reader[0], header->reader[1], header->reader[2]);
	fWriter = std::make_unique<PSemaphore>(header->writer[0], header->writer[1], header->writer[2]);
	fLocker = std::make_unique<PSemaphore>(header->locker[0], header->locker[1], header->locker[2]);
	if (fReader->InitCheck() != P_OK || fWriter->InitCheck() != P_OK || fLocker->InitCheck() != P_OK
		|| header->areaSize != P_PORT_AREA_SIZE) {
		_Forget();
		return;
	}
	fHeader = header;
	fStatus = P_OK;
}

PPort::~PPort()
{
	_Forget();
}

void PPort::_Forget()
{
	fHeader = nullptr;
	fReader.reset();
	fWriter.reset();
	fLocker.reset();
	fArea.reset();
}

status_t PPort::_Fail()
{
	fStatus = P_DELETED;
	return P_ERROR;
}

status_t PPort::InitCheck()
{
	if (fHeader != nullptr && fLocker && fLocker->InitCheck() == P_DELETED)
		fStatus = P_DELETED;
	return fStatus;
}

int64 PPort::Id() const
{
	if (!fArea || fClosed)
		return 0;
	return fArea->Id();
}

void PPort::GetName(char* buffer, size_t size) const
{
	if (buffer == nullptr || size == 0)
		return;
	buffer[0] = '\0';
	if (fHeader == nullptr)
		return;
	size_t length = strnlen(fHeader->name, P_PORT_NAME_SIZE);
	if (length > size - 1)
		length = size - 1;
	std::memcpy(buffer, fHeader->name, length);
	buffer[length] = '\0';
}

status_t PPort::Close()
{
	fStatus = P_DELETED;
	if (fHeader == nullptr || fClosed)
		return P_OK;
	fClosed = true;
	if (fHeader->reader[0] != CurrentProcessId())
		return P_OK;
	// Holding "locker" lets a reader or writer that is inside the ring finish first. The parts
	// stay allocated and mapped until destruction: threads woken by the deletion still hold them.
	bool locked = fLocker->Acquire(P_INFINITE_TIMEOUT) == P_OK;
	fReader->Delete();
	fWriter->Delete();
	fLocker->Delete();
	(void)locked;
	fArea->CloseHandle();
	return P_OK;
}

int32 PPort::NextMessageSize(ptime_t timeout)
{
	if (fStatus != P_OK)
		return P_ERROR;
	status_t result = fReader->Acquire(timeout);
	if (result == P_TIMED_OUT)
		return P_ERROR;
	if (result != P_OK)
		return _Fail();
	// Only the reading thread moves the read offset, and a counted record is complete.
	uint32 offset = fHeader->readOffset;
	if (offset >= fHeader->areaSize)
		offset = P_PORT_HEADER_SIZE;
	uint32 size;
	std::memcpy(&size, (const uint8*)fHeader + offset, sizeof(size));
	(void)fReader->Release(1);
	return (int32)size;
}

status_t PPort::Read(uint32* code, void* buffer, size_t bufferSize, size_t* dataSize,
	ptime_t timeout)
{
	if (fStatus != P_OK)
		return P_ERROR;
	status_t result = fReader->Acquire(timeout);
	if (result == P_TIMED_OUT)
		return P_TIMED_OUT;
	if (result != P_OK)
		return _Fail();
	if (fLocker->Acquire(P_INFINITE_TIMEOUT) != P_OK)
		return _Fail();

	PPortHeader* header = fHeader;
	uint8* base = (uint8*)header;
	const uint32 areaSize = header->areaSize;
	if (header->readOffset >= areaSize)
		header->readOffset = P_PORT_HEADER_SIZE;
	uint32 offset = header->readOffset;
	uint32 size, recordCode;
	std::memcpy(&size, base + offset, 4);
	std::memcpy(&recordCode, base + offset + 4, 4);

	// A head that does not fit the used bytes means a damaged ring: take nothing.
	if (header->usedBytes < P_PORT_RECORD_HEAD || size > (uint32)P_PORT_MAX_DATA
		|| RecordSize(size) > header->usedBytes) {
		(void)fReader->Release(1);
		(void)fLocker->Release(1);
		return P_ERROR;
	}
	// Too large for the caller: the record stays, and so does its count.
	if (size > bufferSize || (buffer == nullptr && size > 0)) {
		(void)fReader->Release(1);
		(void)fLocker->Release(1);
		return P_ERROR;
	}

	uint32 dataStart = offset + P_PORT_RECORD_HEAD;
	uint32 first = areaSize - dataStart < size ? areaSize - dataStart : size;
	if (first > 0)
		std::memcpy(buffer, base + dataStart, first);
	if (size > first)
		std::memcpy((uint8*)buffer + first, base + P_PORT_HEADER_SIZE, size - first);

	offset += RecordSize(size);
	if (offset >= areaSize)
		offset -= P_PORT_RING_SIZE;
	header->readOffset = offset;
	header->usedBytes -= RecordSize(size);
	header->readCount++;
	// An emptied ring starts over at its beginning.
	if (header->usedBytes == 0) {
		header->readOffset = P_PORT_HEADER_SIZE;
		header->writeOffset = P_PORT_HEADER_SIZE;
	}

	if (code != nullptr)
		*code = recordCode;
	if (dataSize != nullptr)
		*dataSize = size;

	// A waiting writer is woken once a quarter of the ring is free (or all of it), and only one:
	// a writer that finds room left over after its own record wakes the next one (see Write).
	// Waking every writer at every record would have all but one take the lock only to wait
	// again, and a writer woken for every single record would trade places with the reader at
	// every message. A writer whose record fits sooner is let in by itself once the reader has
	// read nothing for a millisecond or two (see Write).
	if (header->waitingWriters > 0
		&& (header->usedBytes == 0
			|| (uint32)P_PORT_RING_SIZE - header->usedBytes >= (uint32)P_PORT_RING_SIZE / 4)) {
		header->waitingWriters--;
		(void)fWriter->Release(1);
	}
	(void)fLocker->Release(1);
	return P_OK;
}

status_t PPort::Write(uint32 code, const void* data, size_t dataSize, ptime_t timeout)
{
	if (fStatus != P_OK)
		return P_ERROR;
	// A record larger than the whole ring would wait for room forever.
	if (dataSize > (size_t)P_PORT_MAX_DATA || (data == nullptr && dataSize > 0))
		return P_ERROR;
	const uint32 size = (uint32)dataSize;
	const uint32 recordSize = RecordSize(size);
	const bool forever = timeout == P_INFINITE_TIMEOUT;
	const int64 deadline = forever ? 0 : PlatMonotonicMicroseconds() + (timeout > 0 ? timeout : 0);

	status_t result = fLocker->Acquire(timeout);
	if (result == P_TIMED_OUT)
		return P_TIMED_OUT;
	if (result != P_OK)
		return _Fail();
	// Back from a wait that ran out rather than from a wake, and the reads counted at the look
	// before it.
	bool lookedAgain = false;
	uint32 seenReads = 0;
	while (true) {
		PPortHeader* header = fHeader;
		const uint32 areaSize = header->areaSize;
		if (header->writeOffset >= areaSize)
			header->writeOffset = P_PORT_HEADER_SIZE;
		// A writer that looks again by itself takes the room only when the reader read nothing
		// since its last look: a reader at work lets writers in itself once a quarter of the ring
		// is free, while one that stopped may be waiting for this very record.
		bool room = (uint32)P_PORT_RING_SIZE - header->usedBytes >= recordSize;
		if (room && (!lookedAgain || header->readCount == seenReads)) {
			uint8* base = (uint8*)header;
			uint32 offset = header->writeOffset;
			std::memcpy(base + offset, &size, 4);
			std::memcpy(base + offset + 4, &code, 4);
			uint32 dataStart = offset + P_PORT_RECORD_HEAD;
			uint32 first = areaSize - dataStart < size ? areaSize - dataStart : size;
			if (first > 0)
				std::memcpy(base + dataStart, data, first);
			if (size > first)
				std::memcpy(base + P_PORT_HEADER_SIZE, (const uint8*)data + first, size - first);
			offset += recordSize;
			if (offset >= areaSize)
				offset -= P_PORT_RING_SIZE;
			header->writeOffset = offset;
			header->usedBytes += recordSize;
			if (header->waitingWriters > 0
				&& (uint32)P_PORT_RING_SIZE - header->usedBytes >= RecordSize(0)) {
				header->waitingWriters--;
				(void)fWriter->Release(1);
			}
			(void)fReader->Release(1);
			(void)fLocker->Release(1);
			return P_OK;
		}

		ptime_t wait = kWriterLookAgainMicroseconds;
		if (!forever) {
			ptime_t left = deadline - PlatMonotonicMicroseconds();
			if (left <= 0) {
				(void)fLocker->Release(1);
				return P_TIMED_OUT;
			}
			// The semaphore waits in whole milliseconds: the last wait may end a little late.
			if (left < wait)
				wait = left < 1000 ? 1000 : left;
		}
		// Wait until the reader lets a writer in (see Read), and look again each time the wait
		// runs out.
		seenReads = header->readCount;
		header->waitingWriters++;
		(void)fLocker->Release(1);
		result = fWriter->Acquire(wait);
		if (result != P_OK && result != P_TIMED_OUT)
			return _Fail();
		if (fLocker->Acquire(P_INFINITE_TIMEOUT) != P_OK)
			return _Fail();
		// Not let in: this writer waits no more, unless a wake came for it meanwhile.
		lookedAgain = result == P_TIMED_OUT && fWriter->Acquire(0) != P_OK;
		if (lookedAgain && fHeader->waitingWriters > 0)
			fHeader->waitingWriters--;
	}
}
