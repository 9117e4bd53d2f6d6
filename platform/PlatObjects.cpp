// The process's handle table of semaphores, their deleted events and memory mappings.
#include "PlatObjects.h"

#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

#include "PlatTime.h"

PlatSemaphoreObject::PlatSemaphoreObject(int32_t initialCount, int32_t maxCount) :
	fCount(initialCount),
	fReleasing(0),
	fMaxCount(maxCount),
	fWaiters(0),
	fDeleted(false)
{
}

namespace {

// How often a thread that finds no count looks again before it sleeps: a count released by a
// thread that runs right now is taken without a sleep and a wake-up.
constexpr int kSpinTries = 64;

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#elif defined(__aarch64__)
	asm volatile("yield");
#endif
}

}  // namespace

PlatSemaphoreObject::~PlatSemaphoreObject()
{
	// A release counts itself before it adds its count, and a waiter can only be gone with that
	// count; so a release that woke the thread that now destroys the object is counted here
	// until it has finished with the object.
	while (fReleasing.load(std::memory_order_acquire) != 0)
		PlatSleepMilliseconds(0);
}

bool PlatSemaphoreObject::_TryTake()
{
	int32_t count = fCount.load(std::memory_order_seq_cst);
	while (count > 0) {
		if (fCount.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
			return true;
	}
	return false;
}

PlatSemaphoreObject::WaitResult PlatSemaphoreObject::Acquire(int64_t timeoutMicroseconds)
{
	if (fDeleted.load(std::memory_order_acquire))
		return kDeleted;
	if (_TryTake())
		return kAcquired;
	if (timeoutMicroseconds == 0)
		return kTimedOut;
	for (int i = 0; i < kSpinTries; i++) {
		SpinPause();
		if (fDeleted.load(std::memory_order_acquire))
			return kDeleted;
		if (_TryTake())
			return kAcquired;
	}

	int64_t deadline =
		timeoutMicroseconds > 0 ? PlatMonotonicMicroseconds() + timeoutMicroseconds : 0;
	PlatMutexLocker locker(fMutex);
	// Counted before the last look at the count: a release either sees this waiter and wakes it
	// under the mutex, or comes before the look and is seen by it.
	fWaiters.fetch_add(1, std::memory_order_seq_cst);
	WaitResult result = kAcquired;
	while (true) {
		if (fDeleted.load(std::memory_order_acquire)) {
			result = kDeleted;
			break;
		}
		if (_TryTake())
			break;
		if (timeoutMicroseconds < 0) {
			fCondition.Wait(fMutex);
		} else if (!fCondition.WaitUntil(fMutex, deadline)) {
			// The deadline passed; a count or deletion that came with it still wins.
			if (fDeleted.load(std::memory_order_acquire))
				result = kDeleted;
			else if (!_TryTake())
				result = kTimedOut;
			break;
		}
	}
	fWaiters.fetch_sub(1, std::memory_order_seq_cst);
	return result;
}

bool PlatSemaphoreObject::Release(int32_t count)
{
	fReleasing.fetch_add(1, std::memory_order_seq_cst);
	int32_t current = fCount.load(std::memory_order_relaxed);
	do {
		if (count > fMaxCount - current) {
			fReleasing.fetch_sub(1, std::memory_order_release);
			return false;
		}
	} while (!fCount.compare_exchange_weak(current, current + count, std::memory_order_seq_cst));
	if (fWaiters.load(std::memory_order_seq_cst) > 0) {
		PlatMutexLocker locker(fMutex);
		if (count == 1)
			fCondition.Signal();
		else
			fCondition.Broadcast();
	}
	// The last touch of the object: it may be destroyed from here on.
	fReleasing.fetch_sub(1, std::memory_order_release);
	return true;
}

void PlatSemaphoreObject::MarkDeleted()
{
	PlatMutexLocker locker(fMutex);
	fDeleted.store(true, std::memory_order_release);
	fCondition.Broadcast();
}

bool PlatSemaphoreObject::IsDeleted()
{
	return fDeleted.load(std::memory_order_acquire);
}

int32_t PlatSemaphoreObject::Count()
{
	return fCount.load(std::memory_order_acquire);
}

std::shared_ptr<PlatMappingObject> PlatMappingObject::Create(size_t size)
{
	if (size == 0)
		return nullptr;
	int fd = memfd_create("melvanta-area", MFD_CLOEXEC);
	if (fd < 0)
		return nullptr;
	if (ftruncate(fd, (off_t)size) != 0) {
		close(fd);
		return nullptr;
	}
	return std::shared_ptr<PlatMappingObject>(new PlatMappingObject(fd, size));
}

PlatMappingObject::~PlatMappingObject()
{
	close(fFd);
}

void* PlatMappingObject::MapView(void* address, bool exact, bool writable)
{
	int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
	int flags = MAP_SHARED;
	if (exact)
		flags |= MAP_FIXED_NOREPLACE;
	void* view = mmap(exact ? address : nullptr, fSize, protection, flags, fFd, 0);
	if (view == MAP_FAILED)
		return nullptr;
	// Kernels that do not know the flag take the address as a hint only.
	if (exact && view != address) {
		munmap(view, fSize);
		return nullptr;
	}
	return view;
}

void PlatMappingObject::UnmapView(void* address, size_t size)
{
	if (address != nullptr)
		munmap(address, size);
}

namespace {

struct HandleEntry {
	PlatHandleKind kind;
	std::shared_ptr<PlatSemaphoreObject> semaphore;
	std::shared_ptr<PlatMappingObject> mapping;
};

struct HandleTable {
	PlatMutex mutex;
	std::unordered_map<PlatHandle, HandleEntry> entries;
	PlatHandle next = 1;

	// Called with the mutex held; 0 when every handle value is taken.
	PlatHandle Add(const HandleEntry& entry)
	{
		for (uint32_t tries = 0; tries < 0xFFFFFFFFu; tries++) {
			PlatHandle handle = next++;
			if (next == 0)
				next = 1;
			if (handle != 0 && entries.find(handle) == entries.end()) {
				entries.emplace(handle, entry);
				return handle;
			}
		}
		return 0;
	}

	// Called with the mutex held; null when the handle is not one of that kind.
	const HandleEntry* Find(PlatHandle handle, PlatHandleKind kind) const
	{
		auto found = entries.find(handle);
		if (found == entries.end() || found->second.kind != kind)
			return nullptr;
		return &found->second;
	}
};

// Never destroyed: threads may still close handles while the process exits.
HandleTable& Table()
{
	static HandleTable* table = new HandleTable;
	return *table;
}

}  // namespace

bool PlatCreateSemaphore(int32_t initialCount, int32_t maxCount, PlatHandle* semaphore,
	PlatHandle* deletedEvent)
{
	auto object = std::make_shared<PlatSemaphoreObject>(initialCount, maxCount);
	HandleTable& table = Table();
	PlatMutexLocker locker(table.mutex);
	PlatHandle semaphoreHandle = table.Add({kPlatSemaphoreHandle, object, nullptr});
	if (semaphoreHandle == 0)
		return false;
	PlatHandle eventHandle = table.Add({kPlatEventHandle, object, nullptr});
	if (eventHandle == 0) {
		table.entries.erase(semaphoreHandle);
		return false;
	}
	*semaphore = semaphoreHandle;
	*deletedEvent = eventHandle;
	return true;
}

std::shared_ptr<PlatSemaphoreObject> PlatLookupSemaphore(PlatHandle handle, PlatHandleKind kind)
{
	HandleTable& table = Table();
	PlatMutexLocker locker(table.mutex);
	const HandleEntry* entry = table.Find(handle, kind);
	return entry != nullptr ? entry->semaphore : nullptr;
}

PlatHandle PlatCreateMapping(size_t size)
{
	std::shared_ptr<PlatMappingObject> mapping = PlatMappingObject::Create(size);
	if (!mapping)
		return 0;
	HandleTable& table = Table();
	PlatMutexLocker locker(table.mutex);
	return table.Add({kPlatMappingHandle, nullptr, mapping});
}

std::shared_ptr<PlatMappingObject> PlatLookupMapping(PlatHandle handle)
{
	HandleTable& table = Table();
	PlatMutexLocker locker(table.mutex);
	const HandleEntry* entry = table.Find(handle, kPlatMappingHandle);
	return entry != nullptr ? entry->mapping : nullptr;
}

PlatHandle PlatDuplicateHandle(PlatHandle handle)
{
	HandleTable& table = Table();
	PlatMutexLocker locker(table.mutex);
	auto found = table.entries.find(handle);
	if (found == table.entries.end())
		return 0;
	HandleEntry copy = found->second;
	return table.Add(copy);
}

bool PlatCloseHandle(PlatHandle handle)
{
	// The object may be freed here; do that outside the table's lock.
	HandleEntry closed;
	{
		HandleTable& table = Table();
		PlatMutexLocker locker(table.mutex);
		auto found = table.entries.find(handle);
		if (found == table.entries.end())
			return false;
		closed = std::move(found->second);
		table.entries.erase(found);
	}
	return true;
}
