// The heap copies that loopers post by address: the process's registry of copies not yet taken,
// and each looper's store of dispatched copies whose memory its next posts reuse.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "PTypes.h"

class PMessage;

// Every message copy posted by address and not yet taken by its looper, with the serial of its
// post. A pointer record is honoured only for an address found here with the record's serial,
// so that no record can make a looper dispatch or delete memory this process never posted, and
// a stale or foreign record naming the address of a later copy (copies reuse the memory of
// dispatched ones) cannot dispatch that copy ahead of the records written before its own. The
// set is split by address over several locks, so that posters and loopers on many threads
// rarely meet on one, and each part is an open table of addresses, so that a post and its take
// allocate nothing once the table has grown.
class PPostedCopies {
public:
	PPostedCopies() = default;
	~PPostedCopies();

	PPostedCopies(const PPostedCopies&) = delete;
	PPostedCopies& operator=(const PPostedCopies&) = delete;

	// False when the table could not grow for want of memory (the copy is then not posted).
	[[nodiscard]] bool Add(PMessage* message, uint64 serial);
	// True (and forgotten) when the message was posted with that serial and not taken yet; a
	// record of another serial leaves it posted.
	[[nodiscard]] bool Take(PMessage* message, uint64 serial);

	// A serial no post of the process had before.
	uint64 NextSerial() { return fNextSerial.fetch_add(1, std::memory_order_relaxed); }

	// The process's registry. Never destroyed: loopers may still post while the process exits.
	static PPostedCopies& Registry();

private:
	static constexpr size_t kShards = 64;

	struct Entry {
		PMessage* message;
		uint64 serial;
	};

	struct alignas(64) Shard {
		std::mutex lock;
		// Open addressing with linear probing; a null message marks a free slot. The capacity
		// is a power of two, and the table holds at most half as many addresses.
		Entry* slots = nullptr;
		uint32 capacity = 0;
		uint32 count = 0;
	};

	static size_t _Hash(const PMessage* message);
	Shard& _ShardOf(const PMessage* message);
	static bool _Grow(Shard& shard);

	Shard fShards[kShards];
	std::atomic<uint64> fNextSerial{1};
};

// A looper's store of the memory of copies it has dispatched: a post builds its copy in one of
// them instead of asking the allocator, whose locks the posting thread (which allocates) and the
// looper thread (which frees) would otherwise meet on for every message. While posters run ahead
// of their looper the store grows to the copies in flight (at most a port's worth), so that a
// backlog, once worked off, is posted again without the allocator; the looper gives the memory
// beyond the first few dozen back once it has been idle for a while (Trim). A poster never waits
// for the store: when another thread holds it, the copy is allocated as usual.
class PCopyStore {
public:
	PCopyStore();
	// Frees the stored memory.
	~PCopyStore();

	PCopyStore(const PCopyStore&) = delete;
	PCopyStore& operator=(const PCopyStore&) = delete;

	// A heap copy of message, which delete frees like any other.
	PMessage* Copy(const PMessage& message);
	// Destroys a heap message (made by new or by Copy) and keeps its memory for a later copy,
	// or frees it when the store is full.
	void Recycle(PMessage* message);
	// True when the store keeps more than it keeps for good.
	bool CanTrim() const { return fStored.load(std::memory_order_relaxed) > kKept; }
	// Frees what the store holds beyond what it keeps for good.
	void Trim();

	// Memory kept right now; for inspection.
	int32 CountStored() const { return fStored.load(std::memory_order_relaxed); }

	// Kept for good: enough for the copies in flight between a looper that keeps up and its
	// posters. Each copy is a few kilobytes.
	static constexpr int32 kKept = 64;
	// The most kept at all: the records a port holds, and some posts under way.
	static constexpr int32 kLimit = 5120 + 64;

private:
	// The lock and the counts share one cache line, which a post and a recycle touch anyway.
	alignas(64) std::mutex fLock;
	// fCount, for looks without the lock.
	std::atomic<int32> fStored;
	int32 fCount;
	int32 fCapacity;
	// fFirst, or a list of kLimit entries while the store holds more than kKept.
	void** fBlocks;
	void* fFirst[kKept];
};
