// The looper: a message loop with its own thread, message port, lock and handler list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/PlatMutex.h"

#include "PList.h"
#include "PTypes.h"

class PCopyStore;
class PHandler;
class PLocker;
class PMessage;
class PPort;
class PThread;
struct PLooperRun;

// A looper handler: called as function(cookie, message); true when it accepted the message.
typedef bool (*PLooperHandlerFunc)(void* cookie, PMessage* message);

// One entry of a looper's handler list.
struct PLooperHandler {
	uint32 what;  // '****' matches every what code
	void* cookie;
	PLooperHandlerFunc function;
};

// What code that matches every message in the handler list.
constexpr uint32 P_ANY_WHAT = FourCC('*', '*', '*', '*');
// Quit request: a bool "quit" decides, else the newest '_QRQ' handler.
constexpr uint32 P_QUIT_REQUESTED = FourCC('_', 'Q', 'R', 'Q');
// Sent to an owner looper by RequestQuit.
constexpr uint32 P_OWNER_QUIT = FourCC('P', 'Q', 'U', 'I');

// Record codes on a looper's port.
constexpr uint32 P_RECORD_POINTER = FourCC('M', 'S', 'G', 'P');    // a posted copy and its serial
constexpr uint32 P_RECORD_FLAT = FourCC('M', 'S', 'G', 'G');       // a flattened message
constexpr uint32 P_RECORD_AREA_MSG = FourCC('M', 'S', 'G', 'A');   // area id, answer port id
constexpr uint32 P_RECORD_AREA_DONE = FourCC('A', 'R', 'E', 'A');  // area id, once read
constexpr uint32 P_RECORD_DEST_URL = FourCC('R', 'U', 'R', 'L');   // text for the next message
constexpr uint32 P_RECORD_QUIT = FourCC('X', 'X', 'X', '!');       // ends the looper thread

// The framework priority of every looper thread of the program.
constexpr int32 P_LOOPER_PRIORITY = 10;
// Longest looper name kept, without the NUL.
constexpr int32 P_LOOPER_NAME_LENGTH = 31;

// A value of BuildTypedMessage's name/value pairs. The prefix of the pair's name says how it is
// read: an integer, a bool, a pointer, or the address of a text or of a float.
class PTypedValue {
public:
	PTypedValue() : fBits(0) {}
	PTypedValue(std::nullptr_t) : fBits(0) {}
	template <typename T>
	PTypedValue(T* pointer) : fBits(reinterpret_cast<uintptr_t>(pointer))
	{
	}
	template <typename T>
	PTypedValue(T value) requires(std::is_integral_v<T> || std::is_enum_v<T>) :
		fBits(static_cast<uintptr_t>(static_cast<intptr_t>(value)))
	{
	}

	uintptr_t Bits() const { return fBits; }
	const void* Pointer() const { return reinterpret_cast<const void*>(fBits); }

private:
	uintptr_t fBits;
};

class PLooper {
public:
	// A null or 1 owner means none; every looper of the program has none.
	PLooper(const char* name, PLooper* owner = nullptr, int32 priority = P_LOOPER_PRIORITY);
	// Name and priority from the archive ("name", "priority").
	explicit PLooper(const PMessage* archive);
	// Quits the thread first when that was not done and waits for it (unless called on it);
	// records still in the port are dropped, their messages deleted. Deleting the looper from
	// one of its own handlers is safe: the thread finishes that dispatch and ends.
	virtual ~PLooper();

	PLooper(const PLooper&) = delete;
	PLooper& operator=(const PLooper&) = delete;

	// Virtual operations.
	virtual status_t Archive(PMessage* archive) const;
	virtual status_t Unarchive(const PMessage* archive);
	// Ends the looper thread; waits for it unless called on it. It ends whatever the port holds
	// and whoever holds the lock: records left behind are dropped (a poster waiting for an answer
	// is told), posters waiting for room return, and later posts fail with -1.
	virtual void Quit();
	// Asks the owner looper, or else the application, to quit this looper.
	virtual void RequestQuit();
	// Starts the thread: its id, or -1 when already running.
	virtual int32 Run();
	// The looper lock, held during every dispatch; false once quitting. Unlock releases a hold
	// the calling thread took, also when the looper quit in between; otherwise it does nothing.
	virtual bool Lock();
	virtual void Unlock();
	virtual bool IsLocked();
	// Routes one message: '_QRQ', its callback, its handler object, or the handler list.
	virtual void DispatchMessage(PMessage* message, bool flag);

	// Identity and state.
	const char* Name() const { return fName; }
	void SetName(const char* name);
	uint32 ThreadId() const { return fThreadId; }
	int32 Priority() const { return fPriority; }
	// The id of the looper's port, 0 when it failed.
	int64 PortId() const;
	bool IsRunning() const { return fRunning; }
	bool IsQuitting() const { return fQuitting.load(std::memory_order_acquire); }
	void SetUserData(void* data) { fUserData = data; }
	void* UserData() const { return fUserData; }
	PLooper* Owner() const { return fOwner; }
	// Memory of dispatched copies kept for later posts; for inspection.
	int32 CopyStoreSize() const;

	// Handlers, asked newest first. Any thread may add or remove one while the looper thread
	// dispatches: the list has a lock of its own, held only while entries are read or changed,
	// never while a handler runs (so that a handler may change the list, and no other lock is
	// taken under it). A dispatch asks the handlers listed at its start that are still listed
	// when their turn comes; one removed on another thread may still be in its last call.
	status_t AddHandler(uint32 what, PLooperHandlerFunc function, void* cookie);
	status_t RemoveHandler(uint32 what);
	int32 CountHandlers() const;
	// The entry itself, for the looper's owner while no other thread changes the list.
	const PLooperHandler* HandlerAt(int32 index) const;

	// Posting, from any thread; the looper queues and later deletes a deep copy. With a reply
	// message the call waits until the looper has dispatched the copy and answers with it as
	// the handlers left it (or -1 when it was never dispatched); asking for a reply on the
	// looper's own thread would wait forever and fails at once with -1.
	status_t PostMessage(const PMessage* message, const void* unused = nullptr,
		PMessage* reply = nullptr);
	status_t PostWhat(uint32 what, const void* unused = nullptr, PMessage* reply = nullptr);
	// Names the handler object in the message unless it names one or a callback already.
	status_t PostMessageTo(PMessage* message, PHandler* handler);
	status_t PostWhatTo(uint32 what, PHandler* handler);
	// Builds a message from up to seven name/value pairs (see BuildTypedMessage) and posts it.
	status_t PostTypedMessage(uint32 what, const char* name1 = nullptr, PTypedValue value1 = {},
		const char* name2 = nullptr, PTypedValue value2 = {}, const char* name3 = nullptr,
		PTypedValue value3 = {}, const char* name4 = nullptr, PTypedValue value4 = {},
		const char* name5 = nullptr, PTypedValue value5 = {}, const char* name6 = nullptr,
		PTypedValue value6 = {}, const char* name7 = nullptr, PTypedValue value7 = {});
	status_t PostTypedMessageWithCallback(uint32 what, bool (*callback)(void*, PMessage*),
		void* cookie, const char* name1 = nullptr, PTypedValue value1 = {},
		const char* name2 = nullptr, PTypedValue value2 = {}, const char* name3 = nullptr,
		PTypedValue value3 = {}, const char* name4 = nullptr, PTypedValue value4 = {},
		const char* name5 = nullptr, PTypedValue value5 = {}, const char* name6 = nullptr,
		PTypedValue value6 = {}, const char* name7 = nullptr, PTypedValue value7 = {});

	// Sets the what code, then adds one field per pair until the first null name. The name's
	// prefix picks the type and is removed: "s:" text address, "b:" bool, "p:" pointer, "f:"
	// address of a float, "i:" or "i32:" int32, "i16:" int16, "i8:" int8; a pair with any other
	// prefix adds nothing.
	static void BuildTypedMessage(PMessage* message, uint32 what, const char* name1 = nullptr,
		PTypedValue value1 = {}, const char* name2 = nullptr, PTypedValue value2 = {},
		const char* name3 = nullptr, PTypedValue value3 = {}, const char* name4 = nullptr,
		PTypedValue value4 = {}, const char* name5 = nullptr, PTypedValue value5 = {},
		const char* name6 = nullptr, PTypedValue value6 = {}, const char* name7 = nullptr,
		PTypedValue value7 = {});

	// The answer of the newest '_QRQ' handler to a fresh '_QRQ' message; true without one.
	bool QuitRequested();

protected:
	// Quits the thread when it still runs and waits for it to end. Derived destructors call it
	// first so that the thread never dispatches into a half-destroyed object.
	void StopThread();
	// The looper lock itself, for derived loopers whose other threads must still release a hold
	// they took before quitting began (Unlock does nothing once quitting).
	PLocker* LooperLock() const { return fLock.get(); }

private:
	friend struct PLooperRun;

	void _Init(const char* name, const char* lockName, PLooper* owner, int32 priority);
	static int32 _LooperThread(void* looper);
	status_t _PostCopy(PMessage* copy, uint64 serial);
	void _DropPending();
	// Drops what the port holds until no poster that started before the quit is still writing.
	void _DrainAfterQuit();
	// The dispatch's hold of the lock; gives up once the looper quits.
	bool _LockForDispatch();
	// Copies of the handlers for what (at most capacity of them), newest first, read under the
	// list's lock; answers how many there are.
	int32 _MatchingHandlers(uint32 what, PLooperHandler* entries, int32 capacity) const;
	// True while the list holds an entry of the same what, function and cookie.
	bool _IsListed(const PLooperHandler& entry) const;
	// Handlers for one message that a dispatch copies without allocating.
	static constexpr int32 kNearHandlers = 16;

	char fName[P_LOOPER_NAME_LENGTH + 1];
	std::unique_ptr<PPort> fPort;
	std::unique_ptr<PLocker> fLock;
	std::unique_ptr<PThread> fThread;
	// Memory of dispatched copies for the next posts; lives until the thread has ended.
	std::unique_ptr<PCopyStore> fCopies;
	uint32 fThreadId;
	std::atomic<bool> fQuitting;
	// Posts between their look at the quitting flag and the end of their write. On a cache line
	// of its own: every post changes it, and the looper thread reads the fields around it for
	// every message.
	struct alignas(64) PostingCount {
		std::atomic<int32> count{0};
	};
	PostingCount fPosting;
	bool fRunning;
	int32 fPriority;
	void* fUserData;
	PLooper* fOwner;
	// Guards fHandlers; a leaf lock, taken under any other.
	mutable PlatMutex fHandlersLock;
	PList fHandlers;
	// The running thread's own state; touched only on the looper thread.
	PLooperRun* fRun;
};
