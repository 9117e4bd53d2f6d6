// Counting semaphores over the process's handle table.
#include "PSemaphore.h"

#include "platform/PlatObjects.h"

#include "PSystem.h"

PSemaphore::PSemaphore(const char* name, int32 initialCount) :
	fProcessId(CurrentProcessId()),
	fSemaphore(0),
	fEvent(0),
	fStatus(P_BAD_VALUE),
	fOwnsHandles(false)
{
	if (name == nullptr || initialCount < 0)
		return;
	PlatHandle semaphore = 0, event = 0;
	if (!PlatCreateSemaphore(initialCount, P_SEMAPHORE_MAX_COUNT, &semaphore, &event)) {
		fStatus = P_ERROR;
		return;
	}
	fObject = PlatLookupSemaphore(semaphore, kPlatSemaphoreHandle);
	fSemaphore = semaphore;
	fEvent = event;
	fOwnsHandles = true;
	fStatus = P_OK;
}

PSemaphore::PSemaphore(uint32 processId, uint32 semaphoreHandle, uint32 eventHandle) :
	fProcessId(CurrentProcessId()),
	fSemaphore(0),
	fEvent(0),
	fStatus(P_ERROR),
	fOwnsHandles(false)
{
	// Semaphores are shared only inside this process.
	if (processId != fProcessId)
		return;
	std::shared_ptr<PlatSemaphoreObject> bySemaphore =
		PlatLookupSemaphore(semaphoreHandle, kPlatSemaphoreHandle);
	std::shared_ptr<PlatSemaphoreObject> byEvent =
		PlatLookupSemaphore(eventHandle, kPlatEventHandle);
	if (!bySemaphore || bySemaphore != byEvent)
		return;
	fObject = std::move(bySemaphore);
	fSemaphore = semaphoreHandle;
	fEvent = eventHandle;
	fStatus = P_OK;
}

PSemaphore::~PSemaphore()
{
	if (fOwnsHandles && fStatus != P_DELETED) {
		PlatCloseHandle(fSemaphore);
		PlatCloseHandle(fEvent);
	}
}

status_t PSemaphore::InitCheck()
{
	if (fObject && fObject->IsDeleted())
		fStatus = P_DELETED;
	return fStatus;
}

void PSemaphore::GetId(uint32 id[3]) const
{
	id[0] = fProcessId;
	id[1] = fSemaphore;
	id[2] = fEvent;
}

status_t PSemaphore::Acquire(ptime_t timeout)
{
	if (fStatus < 0)
		return P_NO_INIT;
	if (!fObject || fSemaphore == 0) {
		fStatus = P_BAD_SEM;
		return P_BAD_SEM;
	}
	int64 milliseconds = TimeoutMilliseconds(timeout);
	switch (fObject->Acquire(milliseconds < 0 ? -1 : milliseconds * 1000)) {
		case PlatSemaphoreObject::kAcquired:
			return P_OK;
		case PlatSemaphoreObject::kTimedOut:
			return P_TIMED_OUT;
		case PlatSemaphoreObject::kDeleted:
			fStatus = P_DELETED;
			return P_DELETED;
	}
	return P_ERROR;
}

status_t PSemaphore::Release(int32 count)
{
	if (fStatus < 0)
		return P_NO_INIT;
	if (!fObject || fSemaphore == 0) {
		fStatus = P_BAD_SEM;
		return P_BAD_SEM;
	}
	if (count < 1)
		return P_BAD_VALUE;
	// The waiter this wakes may destroy this semaphore as soon as it wakes: nothing of it is
	// read after the release, and the object itself outlives a release under way.
	PlatSemaphoreObject* object = fObject.get();
	return object->Release(count) ? P_OK : P_ERROR;
}

status_t PSemaphore::Delete()
{
	if (fStatus < 0)
		return P_NO_INIT;
	if (!fObject || fSemaphore == 0 || fEvent == 0) {
		fStatus = P_BAD_SEM;
		return P_BAD_SEM;
	}
	fObject->MarkDeleted();
	PlatCloseHandle(fSemaphore);
	PlatCloseHandle(fEvent);
	fStatus = P_DELETED;
	return P_OK;
}
