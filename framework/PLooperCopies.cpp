// The registry of posted message copies and the looper's store of copy memory.
#include "PLooperCopies.h"

#include <cstdint>
#include <new>

#include "PMessage.h"

// #pragma mark - the registry

namespace {

// The first table of a shard; it doubles whenever it would be more than half full.
constexpr uint32 kFirstCapacity = 64;

}  // namespace

PPostedCopies::~PPostedCopies()
{
	for (Shard& shard : fShards)
		delete[] shard.slots;
}

PPostedCopies& PPostedCopies::Registry()
{
	static PPostedCopies* sRegistry = new PPostedCopies;
	return *sRegistry;
}

size_t PPostedCopies::_Hash(const PMessage* message)
{
	// Heap blocks are 16-byte aligned; the multiplication spreads the rest over the high bits.
	uint64 bits = (uint64) reinterpret_cast<uintptr_t>(message) >> 4;
	return (size_t)((bits * 0x9E3779B97F4A7C15ull) >> 32);
}

PPostedCopies::Shard& PPostedCopies::_ShardOf(const PMessage* message)
{
	return fShards[_Hash(message) % kShards];
}

bool PPostedCopies::_Grow(Shard& shard)
{
	uint32 capacity = shard.capacity == 0 ? kFirstCapacity : shard.capacity * 2;
	Entry* slots = new (std::nothrow) Entry[capacity]();
	if (slots == nullptr)
		return false;
	for (uint32 i = 0; i < shard.capacity; i++) {
		const Entry& entry = shard.slots[i];
		if (entry.message == nullptr)
			continue;
		uint32 slot = (uint32)(_Hash(entry.message) / kShards) & (capacity - 1);
		while (slots[slot].message != nullptr)
			slot = (slot + 1) & (capacity - 1);
		slots[slot] = entry;
	}
	delete[] shard.slots;
	shard.slots = slots;
	shard.capacity = capacity;
	return true;
}

bool PPostedCopies::Add(PMessage* message, uint64 serial)
{
	if (message == nullptr)
		return false;
	Shard& shard = _ShardOf(message);
	std::lock_guard<std::mutex> locker(shard.lock);
	if ((shard.count + 1) * 2 > shard.capacity && !_Grow(shard))
		return false;
	const uint32 mask = shard.capacity - 1;
	uint32 slot = (uint32)(_Hash(message) / kShards) & mask;
	while (shard.slots[slot].message != nullptr) {
		// A copy is posted once until it is taken; a second add changes nothing.
		if (shard.slots[slot].message == message)
			return true;
		slot = (slot + 1) & mask;
	}
	shard.slots[slot] = {message, serial};
	shard.count++;
	return true;
}

bool PPostedCopies::Take(PMessage* message, uint64 serial)
{
	if (message == nullptr)
		return false;
	Shard& shard = _ShardOf(message);
	std::lock_guard<std::mutex> locker(shard.lock);
	if (shard.count == 0)
		return false;
	const uint32 mask = shard.capacity - 1;
	uint32 slot = (uint32)(_Hash(message) / kShards) & mask;
	while (shard.slots[slot].message != message) {
		if (shard.slots[slot].message == nullptr)
			return false;
		slot = (slot + 1) & mask;
	}
	if (shard.slots[slot].serial != serial)
		return false;
	// Close the gap: later entries of the probe run move back, so that every lookup still
	// reaches its entry before a free slot.
	uint32 gap = slot;
	uint32 next = (gap + 1) & mask;
	while (shard.slots[next].message != nullptr) {
		uint32 home = (uint32)(_Hash(shard.slots[next].message) / kShards) & mask;
		// The entry at next may fill the gap unless its home lies in (gap, next].
		bool homeBetween =
			gap <= next ? (home > gap && home <= next) : (home > gap || home <= next);
		if (!homeBetween) {
			shard.slots[gap] = shard.slots[next];
			gap = next;
		}
		next = (next + 1) & mask;
	}
	shard.slots[gap] = {nullptr, 0};
	shard.count--;
	return true;
}

// #pragma mark - the store

PCopyStore::PCopyStore() : fStored(0), fCount(0), fCapacity(kKept), fBlocks(fFirst)
{
}

PCopyStore::~PCopyStore()
{
	for (int32 i = 0; i < fCount; i++)
		::operator delete(fBlocks[i]);
	if (fBlocks != fFirst)
		delete[] fBlocks;
}

PMessage* PCopyStore::Copy(const PMessage& message)
{
	void* block = nullptr;
	if (fStored.load(std::memory_order_relaxed) > 0 && fLock.try_lock()) {
		if (fCount > 0) {
			block = fBlocks[--fCount];
			fStored.store(fCount, std::memory_order_relaxed);
		}
		fLock.unlock();
	}
	if (block == nullptr)
		return new PMessage(message);
	// The block was allocated for a PMessage, as new allocates one, so delete frees it alike.
	return new (block) PMessage(message);
}

void PCopyStore::Recycle(PMessage* message)
{
	if (message == nullptr)
		return;
	// The values go first, outside the lock; the memory then waits for a later copy.
	message->~PMessage();
	void* block = message;
	{
		std::lock_guard<std::mutex> locker(fLock);
		if (fCount == fCapacity && fBlocks == fFirst) {
			// Posters run ahead: the list grows once to its limit (or the block is freed when
			// there is no memory for it).
			void** larger = new (std::nothrow) void*[kLimit];
			if (larger != nullptr) {
				for (int32 i = 0; i < fCount; i++)
					larger[i] = fFirst[i];
				fBlocks = larger;
				fCapacity = kLimit;
			}
		}
		if (fCount < fCapacity) {
			fBlocks[fCount++] = block;
			block = nullptr;
			fStored.store(fCount, std::memory_order_relaxed);
		}
	}
	if (block != nullptr)
		::operator delete(block);
}

void PCopyStore::Trim()
{
	std::lock_guard<std::mutex> locker(fLock);
	while (fCount > kKept)
		::operator delete(fBlocks[--fCount]);
	if (fBlocks != fFirst) {
		for (int32 i = 0; i < fCount; i++)
			fFirst[i] = fBlocks[i];
		delete[] fBlocks;
		fBlocks = fFirst;
		fCapacity = kKept;
	}
	fStored.store(fCount, std::memory_order_relaxed);
}
