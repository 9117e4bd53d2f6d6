// Fault guard: a per-thread jump target and one signal handler that returns to it, chaining to
// the previous handler for faults outside a guarded call. Bounded calls take a watch slot; the
// watchdog thread interrupts the thread of a slot past its deadline with a signal of its own,
// whose handler returns to the slot's jump target.
#include "PlatFaultGuard.h"

#include <atomic>

#include <link.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <ucontext.h>

namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);
// The jump value of an interrupted call; a fault jumps with its signal number.
constexpr int kJumpTimedOut = -1;
// Bounded calls running at one time, over all threads; a call that finds no free slot runs
// without a bound.
constexpr int kWatchSlots = 64;
// How often the watchdog looks while bounded calls are being made, and while none are.
constexpr long kWatchTickNanoseconds = 2000000;
constexpr long kIdleTickNanoseconds = 50000000;
// Ticks without a bounded call before the watchdog slows down.
constexpr int kTicksBeforeIdle = 250;

enum SlotState : int {
	kSlotFree = 0,
	kSlotArmed,
	// The watchdog is signalling the slot's thread; the owner waits for kSlotFired before
	// letting the slot go, so that the thread is never signalled after it may have ended.
	kSlotFiring,
	kSlotFired,
};

struct WatchSlot {
	std::atomic<int> state{kSlotFree};
	std::atomic<int64_t> deadline{0};
	pthread_t thread{};
	sigjmp_buf* target = nullptr;
};

WatchSlot sSlots[kWatchSlots];
std::atomic<bool> sCallsMade{false};
// Copied in by the failing thread; a crash handler reads it as it stands.
constexpr size_t kLabelSize = 128;
char sLastFailedText[kLabelSize];
std::atomic<bool> sAnyFailed{false};

// Code segments of the noted libraries; entries are filled before the count covers them.
constexpr int kMostCodeRanges = 256;
struct CodeRange {
	uintptr_t start;
	uintptr_t end;
	char label[kLabelSize];
};
CodeRange sCodeRanges[kMostCodeRanges];
std::atomic<int> sCodeRangeCount{0};
pthread_mutex_t sCodeRangeLock = PTHREAD_MUTEX_INITIALIZER;
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

thread_local sigjmp_buf* tJumpTarget = nullptr;
thread_local WatchSlot* tSlot = nullptr;
thread_local const char* tLabel = nullptr;
// The thread's signal mask as its first guarded call found it: a call that is jumped out of
// gets it back (saving it at every call would cost a system call each time; the mask of a
// thread that calls plug-ins does not change).
thread_local sigset_t tMask;
thread_local bool tMaskKnown = false;
struct sigaction sPrevious[kSignalCount];
pthread_once_t sInstallOnce = PTHREAD_ONCE_INIT;
pthread_once_t sWatchdogOnce = PTHREAD_ONCE_INIT;
int sInterruptSignal = 0;

int64_t _NowMicroseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void _FaultHandler(int signal, siginfo_t* info, void* context)
{
	if (tJumpTarget != nullptr) {
		sigjmp_buf* target = tJumpTarget;
		tJumpTarget = nullptr;
		siglongjmp(*target, signal);
	}
	for (int i = 0; i < kSignalCount; i++) {
		if (kGuardedSignals[i] != signal)
			continue;
		const struct sigaction& previous = sPrevious[i];
		// The kernel would have put back the default before running a one-shot handler; called
		// from here it must be done here, or a handler that raises the signal again to end the
		// process (a crash handler's) comes back here for ever.
		if ((previous.sa_flags & SA_RESETHAND) != 0) {
			struct sigaction reset;
			memset(&reset, 0, sizeof(reset));
			reset.sa_handler = SIG_DFL;
			sigaction(signal, &reset, nullptr);
		}
		if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
			previous.sa_sigaction(signal, info, context);
			return;
		}
		if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN
			&& previous.sa_handler != nullptr) {
			previous.sa_handler(signal);
			return;
		}
	}
	// No one else handles it: die of the signal as the process would have.
	struct sigaction fallback;
	memset(&fallback, 0, sizeof(fallback));
	fallback.sa_handler = SIG_DFL;
	sigaction(signal, &fallback, nullptr);
	raise(signal);
}

// The watchdog's signal: returns to the jump target of the thread's timed-out call; a signal
// that comes after the call ended (its slot is no longer the thread's) does nothing.
void _InterruptHandler(int signal)
{
	(void)signal;
	WatchSlot* slot = tSlot;
	if (slot == nullptr || slot->target == nullptr)
		return;
	const int state = slot->state.load();
	if (state != kSlotFiring && state != kSlotFired)
		return;
	sigjmp_buf* target = slot->target;
	slot->target = nullptr;
	tJumpTarget = nullptr;
	siglongjmp(*target, kJumpTimedOut);
}

void _Install()
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_sigaction = _FaultHandler;
	action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	for (int i = 0; i < kSignalCount; i++)
		sigaction(kGuardedSignals[i], &action, &sPrevious[i]);

	// One of the real-time signals no library here uses (the C library keeps those below
	// SIGRTMIN for itself).
	sInterruptSignal = SIGRTMIN + 5;
	struct sigaction interrupt;
	memset(&interrupt, 0, sizeof(interrupt));
	interrupt.sa_handler = _InterruptHandler;
	interrupt.sa_flags = SA_NODEFER | SA_ONSTACK;
	sigemptyset(&interrupt.sa_mask);
	sigaction(sInterruptSignal, &interrupt, nullptr);
}

void* _WatchdogMain(void*)
{
	sigset_t all;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, nullptr);
	int quietTicks = 0;
	while (true) {
		const bool busy = sCallsMade.exchange(false);
		quietTicks = busy ? 0 : quietTicks + 1;
		struct timespec tick = {0,
			quietTicks > kTicksBeforeIdle ? kIdleTickNanoseconds : kWatchTickNanoseconds};
		nanosleep(&tick, nullptr);
		const int64_t now = _NowMicroseconds();
		for (WatchSlot& slot : sSlots) {
			if (slot.state.load(std::memory_order_acquire) != kSlotArmed)
				continue;
			const int64_t deadline = slot.deadline.load(std::memory_order_acquire);
			if (deadline == 0 || now < deadline)
				continue;
			int armed = kSlotArmed;
			if (!slot.state.compare_exchange_strong(armed, kSlotFiring))
				continue;
			// The call seen may have ended and another have taken the slot since: only a call
			// still past its deadline is interrupted.
			const int64_t current = slot.deadline.load(std::memory_order_acquire);
			if (current == 0 || now < current) {
				slot.state.store(kSlotArmed);
				continue;
			}
			pthread_kill(slot.thread, sInterruptSignal);
			slot.state.store(kSlotFired);
		}
	}
	return nullptr;
}

void _StartWatchdog()
{
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t thread;
	if (pthread_create(&thread, &attributes, _WatchdogMain, nullptr) == 0)
		pthread_setname_np(thread, "FaultWatchdog");
	pthread_attr_destroy(&attributes);
}

__attribute__((noinline)) WatchSlot* _ClaimSlot()
{
	for (WatchSlot& slot : sSlots) {
		int free = kSlotFree;
		if (slot.state.load(std::memory_order_relaxed) == kSlotFree
			&& slot.state.compare_exchange_strong(free, kSlotArmed))
			return &slot;
	}
	return nullptr;
}

// True when the watchdog had fired at the slot.
__attribute__((noinline)) bool _ReleaseSlot(WatchSlot* slot)
{
	if (slot == nullptr)
		return false;
	slot->deadline.store(0, std::memory_order_release);
	for (;;) {
		int state = kSlotArmed;
		if (slot->state.compare_exchange_strong(state, kSlotFree))
			return false;
		if (state == kSlotFired) {
			slot->target = nullptr;
			slot->state.store(kSlotFree);
			return true;
		}
		// The watchdog is looking at the slot: its signal is on its way, or it lets go.
		struct timespec pause = {0, 10000};
		nanosleep(&pause, nullptr);
	}
}

void _NoteFailure(const char* label)
{
	if (label == nullptr)
		return;
	strncpy(sLastFailedText, label, kLabelSize - 1);
	sLastFailedText[kLabelSize - 1] = '\0';
	sAnyFailed.store(true);
}

struct FindModule {
	uintptr_t address;
	const char* label;
	bool found;
};

int _NoteModuleIfItHolds(struct dl_phdr_info* info, size_t, void* argument)
{
	FindModule* find = static_cast<FindModule*>(argument);
	bool holds = false;
	for (int i = 0; i < info->dlpi_phnum && !holds; i++) {
		const ElfW(Phdr)& header = info->dlpi_phdr[i];
		const uintptr_t start = info->dlpi_addr + header.p_vaddr;
		holds = header.p_type == PT_LOAD && find->address >= start
			&& find->address < start + header.p_memsz;
	}
	if (!holds)
		return 0;
	find->found = true;
	for (int i = 0; i < info->dlpi_phnum; i++) {
		const ElfW(Phdr)& header = info->dlpi_phdr[i];
		if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
			continue;
		const uintptr_t start = info->dlpi_addr + header.p_vaddr;
		const int count = sCodeRangeCount.load();
		bool known = false;
		for (int r = 0; r < count && !known; r++)
			known = sCodeRanges[r].start == start;
		if (known || count >= kMostCodeRanges)
			continue;
		CodeRange& range = sCodeRanges[count];
		range.start = start;
		range.end = start + header.p_memsz;
		strncpy(range.label, find->label, kLabelSize - 1);
		range.label[kLabelSize - 1] = '\0';
		sCodeRangeCount.store(count + 1, std::memory_order_release);
	}
	return 1;
}

struct ThreadState {
	sigjmp_buf* target;
	WatchSlot* slot;
	const char* label;
};

}  // namespace

bool PlatRunGuarded(void (*body)(void* argument), void* argument)
{
	return PlatRunGuardedWithin(body, argument, 0, tLabel) == kPlatGuardReturned;
}

PlatGuardOutcome PlatRunGuardedWithin(void (*body)(void* argument), void* argument,
	int64_t boundMicroseconds, const char* label)
{
	pthread_once(&sInstallOnce, _Install);
	const ThreadState outer = {tJumpTarget, tSlot, tLabel};
	sigjmp_buf target;
	if (boundMicroseconds > 0)
		PlatStartGuardWatchdog();
	WatchSlot* const slot = boundMicroseconds > 0 ? _ClaimSlot() : nullptr;
	if (slot != nullptr) {
		slot->thread = pthread_self();
		slot->target = &target;
		slot->deadline.store(_NowMicroseconds() + boundMicroseconds, std::memory_order_release);
		sCallsMade.store(true, std::memory_order_relaxed);
	}
	if (!tMaskKnown) {
		pthread_sigmask(SIG_SETMASK, nullptr, &tMask);
		tMaskKnown = true;
	}
	const int jumped = sigsetjmp(target, 0);
	if (jumped != 0) {
		pthread_sigmask(SIG_SETMASK, &tMask, nullptr);
		tJumpTarget = outer.target;
		tSlot = outer.slot;
		tLabel = outer.label;
		const bool fired = _ReleaseSlot(slot);
		_NoteFailure(label);
		if (fired || jumped == kJumpTimedOut)
			return kPlatGuardTimedOut;
		return jumped == SIGABRT ? kPlatGuardAborted : kPlatGuardFaulted;
	}
	tJumpTarget = &target;
	// An unbounded call inside a bounded one stays under the outer bound.
	if (slot != nullptr)
		tSlot = slot;
	tLabel = label;
	body(argument);
	tJumpTarget = outer.target;
	tSlot = outer.slot;
	tLabel = outer.label;
	if (_ReleaseSlot(slot)) {
		_NoteFailure(label);
		return kPlatGuardTimedOut;
	}
	return kPlatGuardReturned;
}

void PlatStartGuardWatchdog()
{
	pthread_once(&sInstallOnce, _Install);
	pthread_once(&sWatchdogOnce, _StartWatchdog);
}

const char* PlatGuardedCallLabel()
{
	return tLabel;
}

const char* PlatLastFailedCallLabel()
{
	return sAnyFailed.load() ? sLastFailedText : nullptr;
}

void PlatNoteForeignCode(const void* addressInLibrary, const char* label)
{
	if (addressInLibrary == nullptr || label == nullptr)
		return;
	FindModule find = {reinterpret_cast<uintptr_t>(addressInLibrary), label, false};
	pthread_mutex_lock(&sCodeRangeLock);
	dl_iterate_phdr(_NoteModuleIfItHolds, &find);
	pthread_mutex_unlock(&sCodeRangeLock);
}

const char* PlatForeignCodeAt(uintptr_t address)
{
	const int count = sCodeRangeCount.load(std::memory_order_acquire);
	for (int i = 0; i < count; i++) {
		if (address >= sCodeRanges[i].start && address < sCodeRanges[i].end)
			return sCodeRanges[i].label;
	}
	return nullptr;
}

uintptr_t PlatFaultAddress(const void* context)
{
	if (context == nullptr)
		return 0;
	const ucontext_t* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
	return (uintptr_t)user->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
	return (uintptr_t)user->uc_mcontext.pc;
#else
	(void)user;
	return 0;
#endif
}
