// Tests of message ports, shared areas and semaphores: the ring, waiting, deletion and ids.
#include "framework/PPort.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PArea.h"
#include "framework/PSemaphore.h"
#include "framework/PSystem.h"
#include "support/Wait.h"

namespace {

constexpr uint32 kCode = FourCC('T', 'E', 'S', 'T');

// Multiplying by 7 steps through all 256 byte values before repeating, and patterns with different
// seeds differ at every index. Seed 1 gives 1, 8, 15 and so on, seed 2 gives 2, 9, 16, so a record
// mixed up with another or shifted by a few bytes compares unequal.
std::vector<uint8> Pattern(size_t size, uint8 seed)
{
	std::vector<uint8> data(size);
	for (size_t i = 0; i < size; i++)
		data[i] = (uint8)(seed + i * 7);
	return data;
}

// The port's count of waiting writers, read under the port's own "locker" as its users do.
int32 WaitingWriters(PPort& port)
{
	const PPortHeader* header = port.Header();
	// Attaches a second object to the semaphore whose three id words lie in the port's header, so
	// the count is read while no user of the lock can change it. A failed acquire returns -1,
	// which differs from 0 and so also ends a loop that waits for a writer to appear.
	PSemaphore locker(header->locker[0], header->locker[1], header->locker[2]);
	if (locker.Acquire(P_INFINITE_TIMEOUT) != P_OK)
		return -1;
	int32 waiting = header->waitingWriters;
	(void)locker.Release(1);
	return waiting;
}

int64 ForeignId(int64 id)
{
	// Ids carry the process id in the upper 32 bits. Adding 1 there while keeping the lower half
	// turns 0x0000000700000010 into 0x0000000800000010: a well-formed id that belongs to another
	// process. The widening to 64 bits must come before the shift.
	return (int64)((uint64)(CurrentProcessId() + 1) << 32 | ((uint64)id & 0xFFFFFFFFu));
}

}  // namespace

// #pragma mark - semaphores

TEST(PSemaphoreTest, BadArgumentsAndCounts)
{
	// A failed constructor leaves an object that can still be called: InitCheck keeps the reason,
	// while each operation answers P_NO_INIT.
	PSemaphore noName(nullptr, 1);
	EXPECT_EQ(noName.InitCheck(), P_BAD_VALUE);
	EXPECT_EQ(noName.Acquire(0), P_NO_INIT);
	EXPECT_EQ(noName.Release(1), P_NO_INIT);
	EXPECT_EQ(noName.Delete(), P_NO_INIT);
	EXPECT_EQ(PSemaphore("negative", -1).InitCheck(), P_BAD_VALUE);

	PSemaphore semaphore("count", 2);
	ASSERT_EQ(semaphore.InitCheck(), P_OK);
	EXPECT_EQ(semaphore.Acquire(P_INFINITE_TIMEOUT), P_OK);
	// The second of the two initial counts is taken here, so every acquire that follows finds
	// zero.
	EXPECT_EQ(semaphore.Acquire(0), P_OK);
	// -1, 0 and anything below a millisecond mean no wait at all.
	EXPECT_EQ(semaphore.Acquire(0), P_TIMED_OUT);
	EXPECT_EQ(semaphore.Acquire(999), P_TIMED_OUT);
	EXPECT_EQ(semaphore.Acquire(-1), P_TIMED_OUT);
	EXPECT_EQ(semaphore.Release(0), P_BAD_VALUE);
	// The count stands at 0, so releasing the maximum just fits. One more would exceed it and is
	// refused, until the acquire below makes room for exactly one.
	EXPECT_EQ(semaphore.Release(P_SEMAPHORE_MAX_COUNT), P_OK);
	EXPECT_EQ(semaphore.Release(1), P_ERROR);
	EXPECT_EQ(semaphore.Acquire(0), P_OK);
	EXPECT_EQ(semaphore.Release(1), P_OK);
}

TEST(PSemaphoreTest, DeleteWakesEveryWaiterAndIsSeenThroughEveryObject)
{
	PSemaphore semaphore("shared", 0);
	PSemaphoreId id = semaphore.Id();
	EXPECT_EQ(id.processId, CurrentProcessId());
	uint32 words[3];
	semaphore.GetId(words);
	EXPECT_EQ(words[1], id.semaphore);

	constexpr int kWaiters = 4;
	// The vector is filled completely before the first thread starts, because the threads reach
	// into it by reference and growing it would move its elements.
	std::vector<std::unique_ptr<PSemaphore>> attached;
	for (int i = 0; i < kWaiters; i++) {
		attached.emplace_back(new PSemaphore(id.processId, id.semaphore, id.event));
		ASSERT_EQ(attached.back()->InitCheck(), P_OK);
	}
	std::atomic<int> deleted{0};
	std::vector<std::thread> waiters;
	for (int i = 0; i < kWaiters; i++) {
		// The index is captured by value: the loop goes on changing its own variable while the
		// threads run.
		waiters.emplace_back([&, i] {
			// A waiter that arrives after the deletion sees it as well.
			if (attached[i]->Acquire(P_INFINITE_TIMEOUT) == P_DELETED)
				deleted++;
		});
	}
	// Nothing makes sure that the waiters are already asleep here. The test holds either way,
	// since early and late waiters both get P_DELETED.
	EXPECT_EQ(semaphore.Delete(), P_OK);
	for (std::thread& waiter : waiters)
		waiter.join();
	EXPECT_EQ(deleted, kWaiters);
	EXPECT_EQ(semaphore.InitCheck(), P_DELETED);
	// The object that performed the deletion answers P_NO_INIT from now on. The attached ones
	// reported P_DELETED from the Acquire that met the deletion, and answer P_NO_INIT afterwards.
	EXPECT_EQ(semaphore.Acquire(0), P_NO_INIT);
	EXPECT_EQ(attached[0]->InitCheck(), P_DELETED);
	EXPECT_EQ(attached[0]->Release(1), P_NO_INIT);
	// The handles are gone: nothing attaches any more.
	EXPECT_NE(PSemaphore(id.processId, id.semaphore, id.event).InitCheck(), P_OK);
}

TEST(PSemaphoreTest, AWaiterMayDestroyTheSemaphoreAsSoonAsItIsWoken)
{
	// The releasing thread is still inside Release when the waiter it woke destroys the
	// semaphore; the address sanitizer sees any touch of the freed object.
	for (int round = 0; round < 300; round++) {
		// A plain pointer, because ownership passes to the waiter thread, which deletes the object
		// right after its Acquire.
		auto* semaphore = new PSemaphore("request", 0);
		std::atomic<bool> waiting{false};
		std::thread waiter([&] {
			waiting = true;
			EXPECT_EQ(semaphore->Acquire(P_INFINITE_TIMEOUT), P_OK);
			delete semaphore;
		});
		// The flag says that the thread runs, not that it has reached Acquire. If Release comes
		// first, its count stays in the semaphore and the later Acquire takes it.
		while (!waiting)
			std::this_thread::yield();
		// Some rounds find the waiter asleep, others still spinning.
		if (round % 2 != 0)
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		// Once this call has released the count the object may be gone, so nothing after it may
		// use the pointer.
		EXPECT_EQ(semaphore->Release(1), P_OK);
		waiter.join();
	}
}

TEST(PSemaphoreTest, OtherProcessesSemaphoresAreRefused)
{
	PSemaphore semaphore("local", 1);
	PSemaphoreId id = semaphore.Id();
	EXPECT_EQ(PSemaphore(id.processId + 1, id.semaphore, id.event).InitCheck(), P_ERROR);
	// The two handles must name one semaphore.
	PSemaphore other("other", 1);
	EXPECT_EQ(PSemaphore(id.processId, id.semaphore, other.Id().event).InitCheck(), P_ERROR);
}

// #pragma mark - areas

TEST(PAreaTest, SizesAddressesAndProtections)
{
	void* address = nullptr;
	PArea one("one", &address, P_ANY_ADDRESS, 1, P_READ_WRITE_AREA);
	ASSERT_EQ(one.InitCheck(), P_OK);
	// Sizes are rounded up to whole multiples of 65536 bytes: 1 becomes 65536, and 65537 further
	// down becomes 131072.
	EXPECT_EQ(one.Size(), 65536);
	EXPECT_EQ(address, one.Address());
	EXPECT_EQ((uint32)((uint64)one.Id() >> 32), CurrentProcessId());

	EXPECT_EQ(PArea("zero", nullptr, P_ANY_ADDRESS, 0, P_READ_WRITE_AREA).InitCheck(), P_BAD_VALUE);
	EXPECT_EQ(PArea(nullptr, nullptr, P_ANY_ADDRESS, 1, P_READ_WRITE_AREA).InitCheck(),
		P_BAD_VALUE);
	EXPECT_EQ(PArea("area", nullptr, 2, 1, P_READ_WRITE_AREA).InitCheck(), P_BAD_VALUE);
	EXPECT_EQ(PArea("protection", nullptr, P_ANY_ADDRESS, 1, 3).InitCheck(), P_BAD_VALUE);
	// 0x12340 is no multiple of 4096 (0x340 is left over), so no page can start there. An exact
	// address is refused in that case instead of being moved to a nearby boundary.
	void* odd = reinterpret_cast<void*>(0x12340);
	EXPECT_EQ(PArea("odd", &odd, P_EXACT_ADDRESS, 1, P_READ_WRITE_AREA).InitCheck(), P_BAD_VALUE);
	EXPECT_EQ(PArea("none", nullptr, P_EXACT_ADDRESS, 1, P_READ_WRITE_AREA).InitCheck(),
		P_BAD_VALUE);
	EXPECT_EQ(PArea("big", nullptr, P_ANY_ADDRESS, 65537, P_READ_WRITE_AREA).Size(), 131072);
}

TEST(PAreaTest, ViewsByIdShareTheMemoryInThisProcessOnly)
{
	PArea area("shared", nullptr, P_ANY_ADDRESS, 100, P_READ_WRITE_AREA);
	ASSERT_EQ(area.InitCheck(), P_OK);
	// Six bytes include the terminating zero, which the string comparisons through the other views
	// depend on.
	memcpy(area.Address(), "hello", 6);

	void* address = nullptr;
	PArea reader(area.Id(), "view", &address, P_ANY_ADDRESS, P_READ_AREA);
	ASSERT_EQ(reader.InitCheck(), P_OK);
	// Opening by id maps the same memory a second time at another address, so pointers into one
	// view mean nothing in terms of another; offsets must be used between them.
	EXPECT_NE(reader.Address(), area.Address());
	EXPECT_EQ(address, reader.Address());
	EXPECT_STREQ(static_cast<const char*>(reader.Address()), "hello");
	PArea writer(area.Id());
	ASSERT_EQ(writer.InitCheck(), P_OK);
	memcpy(writer.Address(), "world", 6);
	EXPECT_STREQ(static_cast<const char*>(area.Address()), "world");

	EXPECT_EQ(PArea(ForeignId(area.Id())).InitCheck(), P_ERROR);
	EXPECT_EQ(PArea((int64)0).InitCheck(), P_BAD_VALUE);

	EXPECT_EQ(area.Delete(), P_OK);
	EXPECT_EQ(area.InitCheck(), P_DELETED);
	// Deletion does not reset the id to 0: the attempt below to open it gives P_ERROR, whereas an
	// id of 0 gives P_BAD_VALUE.
	EXPECT_EQ(area.Delete(), P_NO_INIT);
	// The id no longer opens; views mapped before stay usable.
	EXPECT_EQ(PArea(area.Id()).InitCheck(), P_ERROR);
	EXPECT_STREQ(static_cast<const char*>(writer.Address()), "world");
}

// #pragma mark - ports

TEST(PPortTest, RecordsComeBackInOrderWithTheirCodes)
{
	PPort port("a port name that is longer than thirty-two bytes");
	ASSERT_EQ(port.InitCheck(), P_OK);
	char name[64];
	port.GetName(name, sizeof(name));
	// The port keeps the first 32 characters. The buffer has 64 bytes, so the cut is made by the
	// port and not by the size passed to GetName.
	EXPECT_STREQ(name, "a port name that is longer than ");
	const PPortHeader* header = port.Header();
	EXPECT_EQ(header->areaSize, (uint32)P_PORT_AREA_SIZE);
	// The ring begins at offset 128, behind the header, and the offsets in the header count from
	// the start of the area.
	EXPECT_EQ(header->readOffset, 128u);

	ASSERT_EQ(port.Write(kCode, "abc", 3, P_INFINITE_TIMEOUT), P_OK);
	ASSERT_EQ(port.Write(kCode + 1, nullptr, 0, P_INFINITE_TIMEOUT), P_OK);
	// 3 data bytes take 16 bytes of ring, an empty record 8.
	EXPECT_EQ(header->writeOffset, 128u + 16u + 8u);
	// Asked twice because looking at the size must not consume the record.
	EXPECT_EQ(port.NextMessageSize(0), 3);
	EXPECT_EQ(port.NextMessageSize(0), 3);

	uint32 code = 0;
	// Zero filled, so that the three bytes read without a terminator still compare as a string.
	char data[8] = {};
	size_t size = 0;
	ASSERT_EQ(port.Read(&code, data, sizeof(data), &size, 0), P_OK);
	EXPECT_EQ(code, kCode);
	EXPECT_EQ(size, 3u);
	EXPECT_STREQ(data, "abc");
	ASSERT_EQ(port.Read(&code, data, sizeof(data), &size, 0), P_OK);
	EXPECT_EQ(code, kCode + 1);
	EXPECT_EQ(size, 0u);
	// An emptied ring starts over at its beginning.
	EXPECT_EQ(header->readOffset, 128u);
	EXPECT_EQ(header->writeOffset, 128u);
	EXPECT_EQ(port.Read(&code, data, sizeof(data), &size, 0), P_TIMED_OUT);
	EXPECT_EQ(port.Read(&code, data, sizeof(data), &size, 999), P_TIMED_OUT);
	// On an empty port this gives P_ERROR where Read gives P_TIMED_OUT. Neither result marks the
	// port itself as failed.
	EXPECT_EQ(port.NextMessageSize(0), P_ERROR);
	EXPECT_EQ(port.InitCheck(), P_OK);
}

TEST(PPortTest, AnEmptyPortHolds5112PointerRecords)
{
	PPort port("full");
	uint64 pointer = 0;
	int written = 0;
	while (port.Write(kCode, &pointer, 4, 0) == P_OK)
		written++;
	// Each record takes an 8-byte head and 4 data bytes padded to 8, which is 16 bytes. 5112 of
	// them fill 81792 bytes, after which not even an empty record of 8 bytes fits.
	EXPECT_EQ(written, 5112);
	EXPECT_EQ(port.Write(kCode, nullptr, 0, 0), P_TIMED_OUT);
	// Every record is still there.
	uint32 code = 0;
	uint8 data[4];
	size_t size = 0;
	int read = 0;
	while (port.Read(&code, data, sizeof(data), &size, 0) == P_OK)
		read++;
	EXPECT_EQ(read, 5112);
}

TEST(PPortTest, RecordsWrapAroundTheEndOfTheArea)
{
	PPort port("wrap");
	const PPortHeader* header = port.Header();
	std::vector<uint8> first = Pattern(40000, 1);
	std::vector<uint8> second = Pattern(40000, 2);
	std::vector<uint8> third = Pattern(10000, 3);
	std::vector<uint8> buffer(40000);
	uint32 code = 0;
	size_t size = 0;
	ASSERT_EQ(port.Write(kCode, first.data(), first.size(), 0), P_OK);
	ASSERT_EQ(port.Write(kCode, second.data(), second.size(), 0), P_OK);
	// Reading the first record frees the front of the ring for the third. The second has to stay
	// unread, because an emptied ring would start over at offset 128 and nothing would wrap.
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, 0), P_OK);
	EXPECT_EQ(buffer, first);
	// The third record's head lies before the end; its data continues at offset 128.
	uint32 headOffset = header->writeOffset;
	ASSERT_EQ(headOffset, 128u + 2 * 40008u);
	// The head lies at 80144 and the ring ends at 81920. After the 8-byte head 1768 data bytes fit
	// before the end and the other 8232 go to the front, leaving the write offset at 8360, below
	// the read offset of 40136.
	ASSERT_EQ(port.Write(kCode, third.data(), third.size(), 0), P_OK);
	EXPECT_LT(header->writeOffset, header->readOffset);
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, 0), P_OK);
	EXPECT_EQ(buffer, second);
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, 0), P_OK);
	// The buffer is larger than this record and still holds bytes of the second one, so the size
	// is checked first and then just the record's own length is compared.
	ASSERT_EQ(size, third.size());
	EXPECT_TRUE(std::equal(third.begin(), third.end(), buffer.begin()));
}

TEST(PPortTest, RecordsLargerThanTheBufferOrTheRingAreRefused)
{
	PPort port("sizes");
	std::vector<uint8> data = Pattern(100, 9);
	ASSERT_EQ(port.Write(kCode, data.data(), data.size(), 0), P_OK);
	uint8 small[10];
	uint32 code = 0;
	size_t size = 0;
	EXPECT_EQ(port.Read(&code, small, sizeof(small), &size, 0), P_ERROR);
	// The record stayed.
	std::vector<uint8> buffer(100);
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, 0), P_OK);
	EXPECT_EQ(buffer, data);

	std::vector<uint8> huge(P_PORT_MAX_DATA + 1);
	// A record that can never fit is refused with P_ERROR, not P_TIMED_OUT, so a caller can tell
	// it from a ring that is full for the moment. A null pointer is refused too unless the size is
	// 0.
	EXPECT_EQ(port.Write(kCode, huge.data(), huge.size(), 0), P_ERROR);
	EXPECT_EQ(port.Write(kCode, nullptr, 4, 0), P_ERROR);
	EXPECT_EQ(port.InitCheck(), P_OK);
}

TEST(PPortTest, AWriterWaitingForRoomIsWokenByTheNextRead)
{
	PPort port("room");
	std::vector<uint8> big = Pattern(P_PORT_MAX_DATA, 4);
	ASSERT_EQ(port.Write(kCode, big.data(), big.size(), 0), P_OK);
	// The writer may arrive before or after the first read; the results are the same. The second
	// read has no time limit and waits for the late record, so the join comes after it.
	std::thread writer([&] {
		PPort other(port.Id());
		EXPECT_EQ(other.Write(kCode + 1, "late", 4, P_INFINITE_TIMEOUT), P_OK);
	});
	std::vector<uint8> buffer(big.size());
	uint32 code = 0;
	size_t size = 0;
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, P_INFINITE_TIMEOUT), P_OK);
	EXPECT_EQ(code, kCode);
	ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, P_INFINITE_TIMEOUT), P_OK);
	EXPECT_EQ(code, kCode + 1);
	EXPECT_EQ(size, 4u);
	writer.join();
}

TEST(PPortTest, AReadThatMakesRoomLetsTheWaitingWriterInThoughNoMoreIsRead)
{
	PPort port("one more");
	// Full of small records (16 ring bytes each): one read frees room for one more, far from a
	// quarter of the ring.
	const int32 records = P_PORT_RING_SIZE / 16;
	// Exactly fills the ring: 5112 records of 16 bytes. The next write of 4 bytes therefore has to
	// wait.
	for (int32 i = 0; i < records; i++)
		ASSERT_EQ(port.Write(kCode, "fill", 4, 0), P_OK);
	std::atomic<bool> written{false};
	std::thread writer([&] {
		PPort other(port.Id());
		EXPECT_EQ(other.Write(kCode + 1, "late", 4, P_INFINITE_TIMEOUT), P_OK);
		written.store(true);
	});
	// The read must not happen before the writer is counted as waiting. Otherwise the writer would
	// simply find room and the wake-up would not be tested.
	while (WaitingWriters(port) == 0)
		std::this_thread::yield();
	char buffer[8];
	ASSERT_EQ(port.Read(nullptr, buffer, sizeof(buffer), nullptr, P_INFINITE_TIMEOUT), P_OK);
	// The reader now waits for the writer's record before it reads on.
	EXPECT_TRUE(WaitUntil([&] { return written.load(); }));
	// Without this the join would block for good if the wake-up never came. Draining half of the
	// records gives the writer far more room than it needs.
	if (!written.load()) {
		// Free the writer so that the test ends.
		for (int32 i = 0; i < records / 2; i++)
			(void)port.Read(nullptr, buffer, sizeof(buffer), nullptr, 0);
	}
	writer.join();
	EXPECT_EQ(WaitingWriters(port), 0);
	uint32 code = 0;
	int32 read = 0;
	while (port.Read(&code, buffer, sizeof(buffer), nullptr, 0) == P_OK)
		read++;
	// One record was read and one written, so the total is unchanged, and the late one comes out
	// last because the order is kept.
	EXPECT_EQ(read, records);
	EXPECT_EQ(code, kCode + 1);
}

TEST(PPortTest, AWriterThatTimesOutLeavesNoWaiterBehind)
{
	PPort port("timeout");
	while (port.Write(kCode, "fill", 4, 0) == P_OK) {
	}
	EXPECT_EQ(port.Write(kCode, "late", 4, 0), P_TIMED_OUT);
	// Timeouts are in microseconds, so this write really waits, for 3 milliseconds, unlike the one
	// above. Both paths must leave the count of waiting writers at 0.
	EXPECT_EQ(port.Write(kCode, "late", 4, 3000), P_TIMED_OUT);
	EXPECT_EQ(WaitingWriters(port), 0);
}

TEST(PPortTest, ManyWritersUnderContentionLoseNothingAndKeepTheirOrder)
{
	PPort port("contention");
	constexpr int kWriters = 6;
	constexpr uint32 kRecords = 3000;
	std::vector<std::thread> writers;
	for (int w = 0; w < kWriters; w++) {
		writers.emplace_back([&, w] {
			PPort mine(port.Id());
			ASSERT_EQ(mine.InitCheck(), P_OK);
			// Records of varying size, so that the ring wraps at every kind of offset.
			std::vector<uint8> record(300);
			for (uint32 i = 0; i < kRecords; i++) {
				memcpy(record.data(), &i, sizeof(i));
				// Sizes run from 4 to 293 bytes and stay within the 300-byte buffers. For i = 10
				// and w = 2 this is 4 + 372 % 290 = 86.
				size_t size = sizeof(i) + (i * 37 + (uint32)w) % 290;
				ASSERT_EQ(mine.Write(kCode + (uint32)w, record.data(), size, P_INFINITE_TIMEOUT),
					P_OK);
			}
		});
	}
	std::vector<uint32> next(kWriters, 0);
	std::vector<uint8> buffer(300);
	for (uint32 n = 0; n < kWriters * kRecords; n++) {
		uint32 code = 0;
		size_t size = 0;
		ASSERT_EQ(port.Read(&code, buffer.data(), buffer.size(), &size, P_INFINITE_TIMEOUT), P_OK);
		// The code tells which writer a record came from; as a signed number, a code below the
		// base shows up as negative.
		int w = (int)(code - kCode);
		ASSERT_GE(w, 0);
		ASSERT_LT(w, kWriters);
		uint32 index = 0;
		memcpy(&index, buffer.data(), sizeof(index));
		// Records of different writers may interleave freely, but each writer's own indices must
		// arrive without a gap or repeat. The size is recomputed from the index to catch a wrong
		// length.
		ASSERT_EQ(index, next[w]);
		ASSERT_EQ(size, sizeof(index) + (index * 37 + (uint32)w) % 290);
		next[w]++;
	}
	for (std::thread& writer : writers)
		writer.join();
	EXPECT_EQ(port.Read(nullptr, buffer.data(), buffer.size(), nullptr, 0), P_TIMED_OUT);
}

TEST(PPortTest, CloseWakesTheReaderAndEndsEveryOperation)
{
	PPort* port = new PPort("closing");
	std::atomic<status_t> readResult{P_OK};
	// Attached before the thread starts, so closing the port cannot get ahead of the attachment.
	// The read itself may begin before or after the close and gives P_ERROR in both cases.
	PPort reader(port->Id());
	ASSERT_EQ(reader.InitCheck(), P_OK);
	std::thread thread([&] {
		uint8 buffer[16];
		readResult = reader.Read(nullptr, buffer, sizeof(buffer), nullptr, P_INFINITE_TIMEOUT);
	});
	// Saved now because Id() returns 0 once the port is closed.
	int64 id = port->Id();
	EXPECT_EQ(port->Close(), P_OK);
	thread.join();
	EXPECT_EQ(readResult, P_ERROR);
	EXPECT_EQ(reader.InitCheck(), P_DELETED);
	EXPECT_EQ(reader.Write(kCode, "x", 1, 0), P_ERROR);
	EXPECT_EQ(port->InitCheck(), P_DELETED);
	EXPECT_EQ(port->Write(kCode, "x", 1, 0), P_ERROR);
	EXPECT_EQ(port->NextMessageSize(0), P_ERROR);
	EXPECT_EQ(port->Id(), 0);
	delete port;
	// The id no longer opens even though the reader object is still alive.
	EXPECT_NE(PPort(id).InitCheck(), P_OK);
}

TEST(PPortTest, PortsOfOtherProcessesAreRefused)
{
	PPort port("local");
	EXPECT_EQ(PPort(ForeignId(port.Id())).InitCheck(), P_ERROR);
	// A zero id gives P_ERROR for a port, but P_BAD_VALUE for an area.
	EXPECT_EQ(PPort((int64)0).InitCheck(), P_ERROR);
	PArea plain("plain", nullptr, P_ANY_ADDRESS, 1, P_READ_WRITE_AREA);
	// An area that is no port's does not open as one.
	EXPECT_EQ(PPort(plain.Id()).InitCheck(), P_ERROR);
}
