// Framework threads over native threads: a start gate stands in for creation suspended.
#include "PThread.h"

#include "platform/PlatMutex.h"
#include "platform/PlatThread.h"
#include "platform/PlatTime.h"

#include "PStringUtils.h"
#include "PSystem.h"

// Runs each thread behind a gate: the constructor starts the native thread at once, and ThreadBody
// applies the name and priority, reports ready, then waits until the gate leaves kClosed. Resume
// and WaitFor open the gate; Kill and the destructor abandon it, so the entry function is skipped.
// The object and its thread share one PThreadState, whose mutex guards gate, flags and exit code,
// and whose single condition carries every change. The framework priority is mapped to a platform
// class before the thread is created.
int32 MapThreadPriority(int32 priority)
{
	if (priority < 6)
		return P_PRIORITY_LOWEST;
	if (priority < 8)
		return P_PRIORITY_BELOW_NORMAL;
	if (priority < 11)
		return P_PRIORITY_NORMAL;
	if (priority < 16)
		return P_PRIORITY_ABOVE_NORMAL;
	if (priority < 111)
		return P_PRIORITY_HIGHEST;
	return P_PRIORITY_TIME_CRITICAL;
}

// Shared by the object and its thread, so that either may go first.
struct PThreadState {
	enum Gate {
		kClosed,
		kOpen,
		kAbandoned
	};

	PlatMutex mutex;
	PlatCondition condition;
	PThreadEntry entry = nullptr;
	void* argument = nullptr;
	// The name the system shows (debuggers, top, /proc): its first 15 characters.
	char name[16] = {};
	int32 priority = P_PRIORITY_NORMAL;  // asked for; after start the one in force
	Gate gate = kClosed;
	// The constructor waits for this, so id and priority are final before a caller can use the
	// object.
	bool ready = false;    // the thread has its id and priority
	bool started = false;  // it has passed the gate into its entry function
	bool ended = false;
	int32 exitCode = 0;
	uint32 id = 0;

	pthread_t thread{};
	// Separate from mutex, so a caller in the middle of a join does not hold up calls that need
	// only the state, such as PlatformPriority.
	PlatMutex joinMutex;
	bool joined = false;  // joined or detached
};

static void* ThreadBody(void* argument)
{
	// The heap-allocated pointer belongs to this thread from here on. Moving it into a local keeps
	// the state alive until the body returns, even if the PThread object is destroyed first.
	std::shared_ptr<PThreadState> state = std::move(*(std::shared_ptr<PThreadState>*)argument);
	delete (std::shared_ptr<PThreadState>*)argument;
	PlatSetCurrentThreadName(state->name);

	// Unprivileged users may not raise priorities; such threads run at normal priority.
	int32 priority = state->priority;
	if (!PlatSetCurrentThreadPriority(priority)) {
		PlatSetCurrentThreadPriority(P_PRIORITY_NORMAL);
		priority = P_PRIORITY_NORMAL;
	}

	state->mutex.Lock();
	state->id = CurrentThreadId();
	state->priority = priority;
	state->ready = true;
	state->condition.Broadcast();
	// The gate is tested again after each wake-up, because the broadcast for ready uses the same
	// condition and a Suspend may have closed the gate again.
	while (state->gate == PThreadState::kClosed)
		state->condition.Wait(state->mutex);
	if (state->gate == PThreadState::kAbandoned) {
		state->ended = true;
		state->exitCode = 1;
		state->condition.Broadcast();
		state->mutex.Unlock();
		return nullptr;
	}
	// Set under the same lock as the gate test, so Suspend and Kill see the thread either still
	// stoppable or already started, with nothing in between.
	state->started = true;
	state->mutex.Unlock();

	int32 exitCode = state->entry(state->argument);

	state->mutex.Lock();
	state->ended = true;
	state->exitCode = exitCode;
	state->condition.Broadcast();
	state->mutex.Unlock();
	return nullptr;
}

PThread::PThread(const char* name, PThreadEntry entry, int32 priority, void* argument) :
	fId(P_BAD_THREAD_ID),
	fProcessId(CurrentProcessId()),
	fStatus(P_BAD_VALUE)
{
	if (name == nullptr || entry == nullptr)
		return;

	fState = std::make_shared<PThreadState>();
	fState->entry = entry;
	fState->argument = argument;
	StrCopy(fState->name, name);
	fState->priority = MapThreadPriority(priority);

	auto* handOver = new std::shared_ptr<PThreadState>(fState);
	if (!PlatThreadCreate(ThreadBody, handOver, &fState->thread)) {
		// ThreadBody did not run, so the hand-over pointer is still owned here.
		delete handOver;
		fState.reset();
		fStatus = P_NO_MORE_THREADS;
		return;
	}

	fState->mutex.Lock();
	while (!fState->ready)
		fState->condition.Wait(fState->mutex);
	fId = fState->id;
	fState->mutex.Unlock();
	fStatus = P_OK;
}

PThread::~PThread()
{
	if (!fState)
		return;
	fState->mutex.Lock();
	// Only a closed gate is abandoned. After Resume the entry function still runs, even if the
	// object goes away before the thread has woken.
	if (fState->gate == PThreadState::kClosed)
		fState->gate = PThreadState::kAbandoned;
	fState->condition.Broadcast();
	fState->mutex.Unlock();

	PlatMutexLocker locker(fState->joinMutex);
	if (!fState->joined) {
		PlatThreadDetach(fState->thread);
		fState->joined = true;
	}
}

int32 PThread::PlatformPriority() const
{
	if (!fState)
		return P_PRIORITY_NORMAL;
	PlatMutexLocker locker(fState->mutex);
	return fState->priority;
}

status_t PThread::Resume()
{
	if (fStatus < 0)
		return P_NO_INIT;
	PlatMutexLocker locker(fState->mutex);
	if (fState->gate != PThreadState::kClosed)
		return P_BAD_THREAD_STATE;
	fState->gate = PThreadState::kOpen;
	fState->condition.Broadcast();
	return P_OK;
}

status_t PThread::Suspend()
{
	if (fStatus < 0)
		return P_NO_INIT;
	PlatMutexLocker locker(fState->mutex);
	// Between Resume and the thread's wake-up the gate is open but started is still false; in that
	// interval closing it still holds the thread back.
	if (fState->started || fState->ended)
		return P_ERROR;
	fState->gate = PThreadState::kClosed;
	return P_OK;
}

status_t PThread::WaitFor(int32* exitCode)
{
	if (fStatus < 0)
		return P_NO_INIT;
	// A thread cannot wait for its own end.
	if (PlatThreadIsCurrent(fState->thread))
		return P_ERROR;

	fState->mutex.Lock();
	// Without this, waiting for a suspended thread would block, since ended is set only after the
	// gate is passed or abandoned.
	if (fState->gate == PThreadState::kClosed) {
		fState->gate = PThreadState::kOpen;
		fState->condition.Broadcast();
	}
	while (!fState->ended)
		fState->condition.Wait(fState->mutex);
	int32 code = fState->exitCode;
	fState->mutex.Unlock();

	{
		PlatMutexLocker locker(fState->joinMutex);
		// A native thread may be joined only once, so later calls skip this and return the kept
		// code.
		if (!fState->joined) {
			PlatThreadJoin(fState->thread);
			fState->joined = true;
		}
	}
	if (exitCode != nullptr)
		*exitCode = code;
	return P_OK;
}

status_t PThread::Kill()
{
	if (fStatus < 0)
		return P_NO_INIT;
	if (fProcessId != CurrentProcessId())
		return P_ERROR;
	PlatMutexLocker locker(fState->mutex);
	if (fState->started && !fState->ended)
		return P_ERROR;
	if (!fState->started && !fState->ended) {
		fState->gate = PThreadState::kAbandoned;
		fState->condition.Broadcast();
	}
	// This negative status makes later Resume, Suspend, WaitFor and Kill calls return P_NO_INIT.
	fStatus = P_DELETED;
	return P_OK;
}
