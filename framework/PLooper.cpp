// The looper: a message loop with its own thread, message port, lock and handler list.
#include "PLooper.h"

#include <cstring>
#include <deque>
#include <vector>

#include "PApplication.h"
#include "PArea.h"
#include "PHandler.h"
#include "PLocker.h"
#include "PLooperCopies.h"
#include "PMessage.h"
#include "PPort.h"
#include "PStringUtils.h"
#include "PSystem.h"
#include "PThread.h"

namespace {

// Posted messages travel through the port as their address and the serial of their post.
struct PointerRecord {
	PMessage* message;
	uint64 serial;
};
constexpr size_t kPointerRecordSize = sizeof(PointerRecord);

// The receive buffer grows in steps of this many bytes.
constexpr size_t kBufferStep = 4096;
// A flattened answer larger than this cannot pass a port ring in one record.
constexpr size_t kMaxAnswerSize = 0x10000;
// How long the looper thread sleeps at most while its own posts wait for room in its port.
constexpr ptime_t kOverflowPoll = 1000;
// How long a looper waits idle before it gives back the copy memory kept beyond the usual.
constexpr ptime_t kIdleBeforeTrim = 200000;
// The destination text of 'RURL' records, the NUL included.
constexpr size_t kDestinationSize = 256;

PPostedCopies& Posted()
{
	return PPostedCopies::Registry();
}

// The posted copy a pointer record names, taken from the registry; null for a record of another
// size, or one that names no copy posted with its serial and not taken yet.
PMessage* TakePosted(const uint8* data, size_t size)
{
	if (size != kPointerRecordSize)
		return nullptr;
	PointerRecord record;
	memcpy(&record, data, sizeof(record));
	return Posted().Take(record.message, record.serial) ? record.message : nullptr;
}

// The process id half of a port or area id: only this process's objects are accepted.
bool IsOwnId(int64 id)
{
	return id != 0 && (uint32)((uint64)id >> 32) == CurrentProcessId();
}

// The answer to a message that asked for one: the message as its handlers left it, or 'XXX!'
// when it was never dispatched.
void AnswerReply(PMessage* message, bool dispatched)
{
	int64 portId = 0;
	if (message->FindInt64("__replyport", &portId) != P_OK || !IsOwnId(portId))
		return;
	PPort port(portId);
	if (port.InitCheck() != P_OK)
		return;
	if (dispatched) {
		message->RemoveName("__replyport");
		size_t size = message->FlattenedSize();
		if (size <= kMaxAnswerSize) {
			std::unique_ptr<uint8[]> image(new uint8[size]);
			if (message->Flatten(image.get(), size) == P_OK
				&& port.Write(P_RECORD_FLAT, image.get(), size, P_INFINITE_TIMEOUT) == P_OK)
				return;
		}
	}
	uint8 quit = 0;
	(void)port.Write(P_RECORD_QUIT, &quit, 1, P_INFINITE_TIMEOUT);
}

// A message that will not be dispatched: its poster learns so when it waits for an answer.
void Discard(PMessage* message)
{
	AnswerReply(message, false);
	delete message;
}

size_t RoundUpToStep(size_t size)
{
	return (size + kBufferStep - 1) / kBufferStep * kBufferStep;
}

}  // namespace

// What the looper thread keeps for itself while it runs.
struct PLooperRun {
	// Set when the looper was destroyed by one of its own handlers: the thread finishes that
	// dispatch without touching the looper again.
	bool deleted = false;
	// Handed over by such a destructor, since the dispatch still holds the lock and runs on the
	// thread.
	std::unique_ptr<PLocker> lock;
	std::unique_ptr<PThread> thread;
	// The looper's own posts that found its port full, in posting order.
	std::deque<PointerRecord> overflow;

	~PLooperRun()
	{
		for (const PointerRecord& record : overflow) {
			if (Posted().Take(record.message, record.serial))
				Discard(record.message);
		}
	}
};

// #pragma mark - construction

PLooper::PLooper(const char* name, PLooper* owner, int32 priority) :
	fThreadId(0),
	fQuitting(false),
	fRunning(false),
	fPriority(priority),
	fUserData(nullptr),
	fOwner(nullptr),
	fRun(nullptr)
{
	_Init(name, nullptr, owner, priority);
}

PLooper::PLooper(const PMessage* archive) :
	fThreadId(0),
	fQuitting(false),
	fRunning(false),
	fPriority(P_LOOPER_PRIORITY),
	fUserData(nullptr),
	fOwner(nullptr),
	fRun(nullptr)
{
	fName[0] = '\0';
	int32 priority = P_LOOPER_PRIORITY;
	const char* name = nullptr;
	if (archive != nullptr) {
		if (archive->FindInt32("priority", &priority) != P_OK || priority < 0)
			priority = P_LOOPER_PRIORITY;
		if (archive->FindString("name", &name) != P_OK)
			name = nullptr;
	}
	_Init(name, "ull", nullptr, priority);
}

void PLooper::SetName(const char* name)
{
	const char* base = name;
	if (base == nullptr) {
		StrCopy(fName, "noname l");
		return;
	}
	const char* slash = strrchr(base, '/');
	if (slash != nullptr)
		base = slash + 1;
	size_t length = strlen(base);
	if (length > (size_t)P_LOOPER_NAME_LENGTH)
		base += length - P_LOOPER_NAME_LENGTH;
	if (strcmp(base, fName) != 0)
		StrCopy(fName, base);
}

void PLooper::_Init(const char* name, const char* lockName, PLooper* owner, int32 priority)
{
	fName[0] = '\0';
	SetName(name);
	fCopies.reset(new PCopyStore);
	char lockText[P_LOOPER_NAME_LENGTH + 8];
	if (lockName != nullptr)
		StrCopy(lockText, lockName);
	else if (name == nullptr)
		StrCopy(lockText, "noname l lock");
	else
		StrCopy(lockText, fName);
	fLock.reset(new PLocker(lockText));

	fPriority = priority;
	fThread.reset(new PThread(fName, _LooperThread, priority, this));
	if (fThread->InitCheck() == P_OK)
		fThreadId = fThread->Id();

	fPort.reset(new PPort(fName));
	if (fPort->InitCheck() != P_OK)
		fPort.reset();

	fOwner = owner == reinterpret_cast<PLooper*>(1) ? nullptr : owner;
}

PLooper::~PLooper()
{
	bool onOwnThread = fThreadId != 0 && CurrentThreadId() == fThreadId && fRun != nullptr;
	if (onOwnThread) {
		// Destroyed by one of its own handlers: the dispatch in progress still holds the lock
		// and runs on the thread, so both go to the thread, which ends after that dispatch.
		fQuitting.store(true, std::memory_order_release);
		fRun->deleted = true;
		fRun->lock = std::move(fLock);
		fRun->thread = std::move(fThread);
		fRun = nullptr;
	} else {
		StopThread();
	}

	_DropPending();
	if (fPort != nullptr) {
		(void)fPort->Close();
		fPort.reset();
	}
	fThread.reset();
	fLock.reset();
	PlatMutexLocker locker(fHandlersLock);
	for (int32 i = 0; i < fHandlers.CountItems(); i++)
		delete static_cast<PLooperHandler*>(fHandlers.ItemAt(i));
	fHandlers.MakeEmpty();
}

void PLooper::StopThread()
{
	if (fThread == nullptr || CurrentThreadId() == fThreadId)
		return;
	fQuitting.store(true, std::memory_order_seq_cst);
	if (fLock != nullptr)
		fLock->WakeWaiters();
	if (!fRunning) {
		// Never started: the thread ends without running its body.
		fThread.reset();
		_DrainAfterQuit();
		return;
	}
	if (fPort != nullptr) {
		// The record only wakes a thread that waits on an empty port. A port too full to take it
		// holds records that the thread reads without waiting, and it then sees the flag.
		uint8 quit = 0;
		(void)fPort->Write(P_RECORD_QUIT, &quit, 1, 0);
	}
	(void)fThread->WaitFor(nullptr);
	fThread.reset();
	_DrainAfterQuit();
}

void PLooper::_DrainAfterQuit()
{
	if (fPort == nullptr)
		return;
	// Posts that looked at the flag before it was set may still be waiting for room; taking the
	// records gives it to them. Posts that look later fail at once.
	while (true) {
		_DropPending();
		if (fPosting.count.load(std::memory_order_seq_cst) == 0)
			break;
		SnoozeMicroseconds(200);
	}
	_DropPending();
}

void PLooper::_DropPending()
{
	if (fPort == nullptr)
		return;
	size_t bufferSize = 0;
	std::unique_ptr<uint8[]> buffer;
	while (true) {
		int32 size = fPort->NextMessageSize(0);
		if (size < 0)
			break;
		if ((size_t)size > bufferSize) {
			bufferSize = RoundUpToStep((size_t)size);
			buffer.reset(new uint8[bufferSize]);
		}
		uint32 code = 0;
		size_t dataSize = 0;
		if (fPort->Read(&code, buffer.get(), bufferSize, &dataSize, 0) != P_OK)
			break;
		PMessage* message = code == P_RECORD_POINTER ? TakePosted(buffer.get(), dataSize) : nullptr;
		if (message != nullptr)
			Discard(message);
	}
}

// #pragma mark - archiving

status_t PLooper::Archive(PMessage* archive) const
{
	if (archive == nullptr)
		return P_BAD_VALUE;
	archive->AddString("name", fName);
	archive->AddInt32("priority", fPriority);
	return P_OK;
}

status_t PLooper::Unarchive(const PMessage* archive)
{
	if (archive == nullptr)
		return P_BAD_VALUE;
	const char* name = nullptr;
	if (archive->FindString("name", &name) == P_OK)
		StrCopy(fName, name);
	int32 priority = 0;
	if (archive->FindInt32("priority", &priority) == P_OK)
		fPriority = priority;
	return P_OK;
}

// #pragma mark - running and quitting

int64 PLooper::PortId() const
{
	return fPort != nullptr ? fPort->Id() : 0;
}

int32 PLooper::CopyStoreSize() const
{
	return fCopies->CountStored();
}

int32 PLooper::Run()
{
	if (fRunning)
		return -1;
	if (fThread == nullptr)
		return P_NO_INIT;
	fRunning = true;
	// Once resumed the thread may delete the looper (a handler can), so nothing of it is
	// read after the resume.
	int32 id = (int32)fThreadId;
	(void)fThread->Resume();
	return id;
}

void PLooper::Quit()
{
	bool onOwnThread = CurrentThreadId() == fThreadId;
	fQuitting.store(true, std::memory_order_seq_cst);
	// A dispatch waiting for the lock that another thread holds gives up.
	if (fLock != nullptr)
		fLock->WakeWaiters();
	if (onOwnThread) {
		// The thread checks the flag after this dispatch; writing to a full port from here
		// would wait for ourselves.
		if (fPort != nullptr) {
			uint8 quit = 0;
			(void)fPort->Write(P_RECORD_QUIT, &quit, 1, 0);
		}
	} else {
		StopThread();
	}
	// Safe on the looper's own thread too: the destructor then leaves the rest of the dispatch
	// to the thread.
	if (fOwner != nullptr)
		delete this;
}

void PLooper::RequestQuit()
{
	if (fOwner != nullptr) {
		(void)fOwner->PostTypedMessage(P_OWNER_QUIT, "p:l", this, "b:force", false);
		return;
	}
	if (gApplication != nullptr)
		(void)gApplication->PostWhat(P_QUIT_REQUESTED);
}

bool PLooper::Lock()
{
	if (IsQuitting() || fLock == nullptr)
		return false;
	return fLock->Lock();
}

void PLooper::Unlock()
{
	// A thread that took the lock before the quit still gives it back: otherwise a dispatch or
	// a later holder would wait for it forever. The lock ignores threads that hold nothing.
	if (fLock == nullptr)
		return;
	fLock->Unlock();
}

bool PLooper::_LockForDispatch()
{
	if (IsQuitting() || fLock == nullptr)
		return false;
	return fLock->LockUnless(fQuitting);
}

bool PLooper::IsLocked()
{
	return fLock != nullptr && fLock->IsLocked();
}

bool PLooper::QuitRequested()
{
	PLooperHandler entry{};
	{
		PlatMutexLocker locker(fHandlersLock);
		for (int32 i = 0; i < fHandlers.CountItems(); i++) {
			const PLooperHandler* item = static_cast<const PLooperHandler*>(fHandlers.ItemAt(i));
			if (item->what == P_QUIT_REQUESTED && item->function != nullptr) {
				entry = *item;
				break;
			}
		}
	}
	if (entry.function == nullptr)
		return true;
	PMessage request(P_QUIT_REQUESTED);
	return entry.function(entry.cookie, &request);
}

// #pragma mark - handlers

status_t PLooper::AddHandler(uint32 what, PLooperHandlerFunc function, void* cookie)
{
	PlatMutexLocker locker(fHandlersLock);
	for (int32 i = 0; i < fHandlers.CountItems(); i++) {
		PLooperHandler* entry = static_cast<PLooperHandler*>(fHandlers.ItemAt(i));
		if (entry->what == what && entry->function == function && entry->cookie == cookie)
			return P_OK;
	}
	fHandlers.AddItemAt(new PLooperHandler{what, cookie, function}, 0);
	return P_OK;
}

status_t PLooper::RemoveHandler(uint32 what)
{
	PlatMutexLocker locker(fHandlersLock);
	for (int32 i = 0; i < fHandlers.CountItems(); i++) {
		PLooperHandler* entry = static_cast<PLooperHandler*>(fHandlers.ItemAt(i));
		if (entry->what == what) {
			fHandlers.RemoveItemAt(i);
			delete entry;
			return P_OK;
		}
	}
	return P_ERROR;
}

int32 PLooper::CountHandlers() const
{
	PlatMutexLocker locker(fHandlersLock);
	return fHandlers.CountItems();
}

const PLooperHandler* PLooper::HandlerAt(int32 index) const
{
	PlatMutexLocker locker(fHandlersLock);
	return static_cast<const PLooperHandler*>(fHandlers.ItemAt(index));
}

int32 PLooper::_MatchingHandlers(uint32 what, PLooperHandler* entries, int32 capacity) const
{
	PlatMutexLocker locker(fHandlersLock);
	int32 count = 0;
	for (int32 i = 0; i < fHandlers.CountItems(); i++) {
		const PLooperHandler* item = static_cast<const PLooperHandler*>(fHandlers.ItemAt(i));
		if ((item->what != what && item->what != P_ANY_WHAT) || item->function == nullptr)
			continue;
		if (count < capacity)
			entries[count] = *item;
		count++;
	}
	return count;
}

bool PLooper::_IsListed(const PLooperHandler& entry) const
{
	PlatMutexLocker locker(fHandlersLock);
	for (int32 i = 0; i < fHandlers.CountItems(); i++) {
		const PLooperHandler* item = static_cast<const PLooperHandler*>(fHandlers.ItemAt(i));
		if (item->what == entry.what && item->function == entry.function
			&& item->cookie == entry.cookie)
			return true;
	}
	return false;
}

// #pragma mark - dispatch

void PLooper::DispatchMessage(PMessage* message, bool)
{
	if (message == nullptr)
		return;
	if (message->what == P_QUIT_REQUESTED) {
		bool quit = false;
		if (message->FindBool("quit", &quit) == P_OK) {
			if (quit)
				Quit();
		} else if (QuitRequested()) {
			Quit();
		}
		return;
	}

	PMessageCallback callback = message->Callback();
	if (callback != nullptr && callback(message->Cookie(), message))
		return;

	PHandler* handler = message->HandlerObject();
	if (handler != nullptr) {
		handler->MessageReceived(message);
		return;
	}

	// The handlers for this message as the list holds them now, newest first; each is asked
	// only while it is still listed, since a handler, or another thread, may add or remove
	// entries meanwhile. One added meanwhile waits for the next message.
	PLooperHandler near[kNearHandlers];
	std::vector<PLooperHandler> far;
	PLooperHandler* entries = near;
	int32 count = _MatchingHandlers(message->what, near, kNearHandlers);
	while (count > (int32)(entries == near ? kNearHandlers : far.size())) {
		far.resize((size_t)count);
		entries = far.data();
		count = _MatchingHandlers(message->what, entries, count);
	}
	for (int32 i = 0; i < count; i++) {
		if (_IsListed(entries[i]) && entries[i].function(entries[i].cookie, message))
			return;
	}
}

// #pragma mark - posting

status_t PLooper::PostMessage(const PMessage* message, const void*, PMessage* reply)
{
	if (message == nullptr)
		return P_BAD_VALUE;
	if (fPort == nullptr)
		return P_ERROR;
	bool onOwnThread = CurrentThreadId() == fThreadId;
	if (reply != nullptr && onOwnThread)
		return P_ERROR;

	PMessage* copy = fCopies->Copy(*message);
	std::unique_ptr<PPort> replyPort;
	if (reply != nullptr) {
		replyPort.reset(new PPort(""));
		if (replyPort->InitCheck() != P_OK) {
			delete copy;
			return P_ERROR;
		}
		copy->ReplaceInt64("__replyport", replyPort->Id());
	}

	const uint64 serial = Posted().NextSerial();
	if (!Posted().Add(copy, serial)) {
		delete copy;
		if (replyPort != nullptr)
			(void)replyPort->Close();
		return P_ERROR;
	}
	// Counted before the flag is read: a quit that finds no post counted knows that every later
	// post sees the flag (see _DrainAfterQuit).
	fPosting.count.fetch_add(1, std::memory_order_seq_cst);
	status_t status = IsQuitting() ? P_ERROR : _PostCopy(copy, serial);
	fPosting.count.fetch_sub(1, std::memory_order_seq_cst);
	if (status != P_OK) {
		if (Posted().Take(copy, serial))
			delete copy;
		if (replyPort != nullptr)
			(void)replyPort->Close();
		return status;
	}
	if (reply == nullptr)
		return P_OK;

	status_t result = P_ERROR;
	int32 size = replyPort->NextMessageSize(P_INFINITE_TIMEOUT);
	if (size >= 0) {
		size_t bufferSize = RoundUpToStep((size_t)size + 1);
		std::unique_ptr<uint8[]> buffer(new uint8[bufferSize]);
		uint32 code = 0;
		size_t dataSize = 0;
		if (replyPort->Read(&code, buffer.get(), bufferSize, &dataSize, P_INFINITE_TIMEOUT)
			== P_OK) {
			if (code == P_RECORD_FLAT) {
				result = reply->Unflatten(buffer.get(), dataSize);
			} else if (code == P_RECORD_POINTER) {
				PMessage* answer = TakePosted(buffer.get(), dataSize);
				if (answer != nullptr) {
					*reply = *answer;
					delete answer;
					result = P_OK;
				}
			}
		}
	}
	(void)replyPort->Close();
	return result;
}

status_t PLooper::_PostCopy(PMessage* copy, uint64 serial)
{
	const PointerRecord record = {copy, serial};
	if (CurrentThreadId() != fThreadId || fRun == nullptr)
		return fPort->Write(P_RECORD_POINTER, &record, kPointerRecordSize, P_INFINITE_TIMEOUT);

	// On the looper's own thread nobody else would empty a full port: posts that find no room
	// wait in the thread's own queue, behind the ones already waiting there.
	PLooperRun* run = fRun;
	if (run->overflow.empty()) {
		status_t status = fPort->Write(P_RECORD_POINTER, &record, kPointerRecordSize, 0);
		if (status != P_TIMED_OUT)
			return status;
	}
	run->overflow.push_back(record);
	return P_OK;
}

status_t PLooper::PostWhat(uint32 what, const void* unused, PMessage* reply)
{
	PMessage message(what);
	return PostMessage(&message, unused, reply);
}

status_t PLooper::PostMessageTo(PMessage* message, PHandler* handler)
{
	if (message == nullptr)
		return P_BAD_VALUE;
	if (handler != nullptr && message->HandlerObject() == nullptr && message->Callback() == nullptr)
		message->SetHandlerObject(handler);
	return PostMessage(message);
}

status_t PLooper::PostWhatTo(uint32 what, PHandler* handler)
{
	PMessage message(what);
	if (handler != nullptr)
		message.SetHandlerObject(handler);
	return PostMessage(&message);
}

status_t PLooper::PostTypedMessage(uint32 what, const char* name1, PTypedValue value1,
	const char* name2, PTypedValue value2, const char* name3, PTypedValue value3, const char* name4,
	PTypedValue value4, const char* name5, PTypedValue value5, const char* name6,
	PTypedValue value6, const char* name7, PTypedValue value7)
{
	PMessage message;
	BuildTypedMessage(&message, what, name1, value1, name2, value2, name3, value3, name4, value4,
		name5, value5, name6, value6, name7, value7);
	return PostMessage(&message);
}

status_t PLooper::PostTypedMessageWithCallback(uint32 what, bool (*callback)(void*, PMessage*),
	void* cookie, const char* name1, PTypedValue value1, const char* name2, PTypedValue value2,
	const char* name3, PTypedValue value3, const char* name4, PTypedValue value4, const char* name5,
	PTypedValue value5, const char* name6, PTypedValue value6, const char* name7,
	PTypedValue value7)
{
	PMessage message;
	BuildTypedMessage(&message, what, name1, value1, name2, value2, name3, value3, name4, value4,
		name5, value5, name6, value6, name7, value7);
	message.SetCallback(callback, cookie);
	return PostMessage(&message);
}

// Adds one typed pair; false for a prefix that names no type.
static void AddTypedPair(PMessage* message, const char* name, PTypedValue value)
{
	struct Prefix {
		const char* text;
		char kind;
	};
	static const Prefix kPrefixes[] = {
		{"s:", 's'},
		{"b:", 'b'},
		{"p:", 'p'},
		{"f:", 'f'},
		{"i:", 'l'},
		{"i32:", 'l'},
		{"i16:", 'h'},
		{"i8:", 'c'},
	};
	for (const Prefix& prefix : kPrefixes) {
		size_t length = strlen(prefix.text);
		if (strncmp(name, prefix.text, length) != 0)
			continue;
		const char* field = name + length;
		switch (prefix.kind) {
			case 's':
				message->AddString(field, static_cast<const char*>(value.Pointer()));
				break;
			case 'b':
				message->AddBool(field, value.Bits() != 0);
				break;
			case 'p':
				message->AddPointer(field, value.Pointer());
				break;
			case 'f': {
				float number = 0;
				if (value.Pointer() != nullptr)
					memcpy(&number, value.Pointer(), sizeof(number));
				message->AddFloat(field, number);
				break;
			}
			case 'l':
				message->AddInt32(field, (int32)(uint32)value.Bits());
				break;
			case 'h':
				message->AddInt16(field, (int16)(uint16)value.Bits());
				break;
			case 'c':
				message->AddInt8(field, (int8)(uint8)value.Bits());
				break;
		}
		return;
	}
}

void PLooper::BuildTypedMessage(PMessage* message, uint32 what, const char* name1,
	PTypedValue value1, const char* name2, PTypedValue value2, const char* name3,
	PTypedValue value3, const char* name4, PTypedValue value4, const char* name5,
	PTypedValue value5, const char* name6, PTypedValue value6, const char* name7,
	PTypedValue value7)
{
	if (message == nullptr)
		return;
	message->what = what;
	const char* names[] = {name1, name2, name3, name4, name5, name6, name7};
	const PTypedValue values[] = {value1, value2, value3, value4, value5, value6, value7};
	for (int32 i = 0; i < 7 && names[i] != nullptr; i++)
		AddTypedPair(message, names[i], values[i]);
}

// #pragma mark - the looper thread

namespace {

// Reads one flattened message of an 'MSGA' record from a shared area of this process, and tells
// the answer port of this process that the area was read. Null when nothing can be read.
PMessage* ReadAreaMessage(const uint8* data, size_t size)
{
	if (size != 2 * sizeof(int64))
		return nullptr;
	int64 areaId = 0;
	int64 answerId = 0;
	memcpy(&areaId, data, sizeof(areaId));
	memcpy(&answerId, data + sizeof(areaId), sizeof(answerId));
	if (!IsOwnId(areaId) || !IsOwnId(answerId))
		return nullptr;

	void* address = nullptr;
	PArea area(areaId, "tmp message", &address, 0, 1);
	if (area.InitCheck() != P_OK || area.Address() == nullptr)
		return nullptr;
	PMessage* message = new PMessage;
	if (message->Unflatten(area.Address(), area.Size()) != P_OK) {
		delete message;
		message = nullptr;
	}
	PPort answer(answerId);
	if (answer.InitCheck() == P_OK)
		(void)answer.Write(P_RECORD_AREA_DONE, &areaId, sizeof(areaId), P_INFINITE_TIMEOUT);
	(void)area.Delete();
	return message;
}

}  // namespace

int32 PLooper::_LooperThread(void* argument)
{
	PLooper* looper = static_cast<PLooper*>(argument);
	if (looper->IsQuitting() || looper->fPort == nullptr)
		return 0;

	PPort port(looper->fPort->Id());
	if (port.InitCheck() != P_OK)
		return 0;

	PLooperRun run;
	looper->fRun = &run;
	size_t bufferSize = kBufferStep;
	std::unique_ptr<uint8[]> buffer(new uint8[bufferSize]);
	char destination[kDestinationSize];
	bool destinationPending = false;

	while (!looper->IsQuitting()) {
		// Own posts that found the port full go in one per record taken, into the room that
		// record left. Trying more would fail against a full port, and each failed try leaves
		// a count behind that later writers spin through.
		if (!run.overflow.empty()) {
			const PointerRecord next = run.overflow.front();
			if (looper->fPort->Write(P_RECORD_POINTER, &next, kPointerRecordSize, 0) == P_OK)
				run.overflow.pop_front();
		}
		ptime_t wait = P_INFINITE_TIMEOUT;
		if (!run.overflow.empty())
			wait = kOverflowPoll;
		else if (looper->fCopies->CanTrim())
			wait = kIdleBeforeTrim;
		uint32 code = 0;
		size_t dataSize = 0;
		status_t status = port.Read(&code, buffer.get(), bufferSize, &dataSize, wait);
		if (status == P_TIMED_OUT) {
			// Idle after a backlog: the memory kept for it goes back.
			if (wait == kIdleBeforeTrim)
				looper->fCopies->Trim();
			continue;
		}
		if (status != P_OK) {
			if (port.InitCheck() != P_OK)
				break;
			// Most records fit the buffer, so it is sized only when one does not.
			int32 size = port.NextMessageSize(wait);
			if (size < 0) {
				if (port.InitCheck() != P_OK)
					break;
				continue;
			}
			if ((size_t)size + 1 > bufferSize) {
				bufferSize = RoundUpToStep((size_t)size + 1);
				buffer.reset(new uint8[bufferSize]);
			}
			if (port.Read(&code, buffer.get(), bufferSize, &dataSize, P_INFINITE_TIMEOUT) != P_OK) {
				if (port.InitCheck() != P_OK)
					break;
				continue;
			}
		}
		if (looper->IsQuitting() || code == P_RECORD_QUIT)
			break;

		PMessage* message = nullptr;
		bool fromBytes = false;
		switch (code) {
			case P_RECORD_DEST_URL: {
				size_t length = strnlen(reinterpret_cast<const char*>(buffer.get()), dataSize);
				if (length >= kDestinationSize)
					length = kDestinationSize - 1;
				memcpy(destination, buffer.get(), length);
				destination[length] = '\0';
				destinationPending = true;
				break;
			}
			case P_RECORD_AREA_MSG:
				message = ReadAreaMessage(buffer.get(), dataSize);
				fromBytes = true;
				break;
			case P_RECORD_FLAT:
				message = new PMessage;
				if (message->Unflatten(buffer.get(), dataSize) != P_OK) {
					delete message;
					message = nullptr;
				}
				fromBytes = true;
				break;
			case P_RECORD_POINTER:
				message = TakePosted(buffer.get(), dataSize);
				break;
			default:
				break;
		}
		if (message == nullptr)
			continue;

		if (fromBytes && destinationPending) {
			message->AddString("__desturl", destination);
			destinationPending = false;
		}
		if (!looper->_LockForDispatch()) {
			Discard(message);
			continue;
		}
		looper->DispatchMessage(message, true);
		AnswerReply(message, true);
		if (run.deleted) {
			// The looper was destroyed by the handler; only what it handed over is left.
			delete message;
			run.lock->Unlock();
			return 0;
		}
		looper->fCopies->Recycle(message);
		if (looper->IsQuitting()) {
			// Unlock does nothing once quitting; the dispatch's own hold must still end.
			looper->fLock->Unlock();
			break;
		}
		looper->Unlock();
	}
	looper->fRun = nullptr;
	// Quit from a handler: nobody else may read the port, and posters may wait for its room.
	if (looper->IsQuitting())
		looper->_DrainAfterQuit();
	return 0;
}
