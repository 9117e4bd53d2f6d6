// The context tree: named view controllers with a state message that outlives them, an optional
// looper, named events and shared values, all entered in one process-wide registry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "PContextEvents.h"
#include "PHandler.h"
#include "PList.h"
#include "PTypes.h"

class ContextSharedData;
class PLocker;
class PLooper;
class PMessage;

// Called as function(context, message) by the base MessageReceived; true when handled. It has the
// shape of a message callback, so that it can serve as one with the context as cookie.
typedef bool (*ContextHandlerFunc)(void* context, PMessage* message);

class Context : public PHandler {
public:
	// Longest context name kept, the NUL included.
	static constexpr size_t kNameSize = 32;

	// Joins the parent's children and takes a copy of the state stored under this name in the
	// nearest ancestor that has state; then joins the registry. With ownLooper a looper of the
	// same name is started whose every message goes to MessageReceived.
	Context(Context* parent, const char* name, bool ownLooper);
	// Leaves the registry, deletes the children (each storing its state into this one), stores
	// this state into the nearest ancestor that has state and leaves the parent.
	~Context() override;

	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;

	// Calls the installed handler function; false when there is none.
	bool MessageReceived(PMessage* message) override;
	void SetHandler(ContextHandlerFunc function) { fHandler = function; }
	ContextHandlerFunc HandlerFunction() const { return fHandler; }

	const char* Name() const { return fName; }
	Context* Parent() const { return fParent; }
	// Null unless the context was made with a looper of its own.
	PLooper* Looper() const { return fLooper.get(); }

	// The tree. Not locked: it belongs to the thread of the context's window.
	void AddChild(Context* child);
	void RemoveChild(Context* child);
	int32 CountChildren() const { return fChildren.CountItems(); }
	Context* ChildAt(int32 index) const { return static_cast<Context*>(fChildren.ItemAt(index)); }
	// Deletes every child, depth first, each one's children before it.
	void DeleteChildren();
	// Depth first: a child's name, then that child's descendants, then the next child.
	bool FindChild(const char* name, Context** context) const;
	Context* FindChildByName(const char* name) const;
	Context* Root();

	// The state message. The getters and setters create it when there is none; a getter stores
	// its default when the name is missing (a null text default is returned unstored).
	void SetString(const char* name, const char* text);
	void SetInt32(const char* name, int32 value);
	void SetFloat(const char* name, float value);
	const char* GetString(const char* name, const char* defaultText);
	int32 GetInt32(const char* name, int32 defaultValue);
	float GetFloat(const char* name, float defaultValue);
	bool HasState() const { return fState != nullptr; }
	// The state message, created when there is none.
	PMessage* StateMessage();
	// Works on the given message as the state from now on without owning it (the root's state
	// lives in the settings file); the previous own state is deleted.
	void SetStateMessage(PMessage* state);

	// The registry: the first live context of that name, or null.
	static Context* FindByName(const char* name);

	// Events. Registering is bookkeeping only: any context may publish any name.
	const char* RegisterEvent(const char* name);
	void UnregisterEvent(const char* name);
	bool GetRegisteredEventName(int32 index, char* name, size_t size) const;
	// Patterns longer than P_SUBSCRIPTION_PATTERN_SIZE - 1 characters are cut.
	void SubscribeEvent(const char* pattern, ContextEventFunc function, void* cookie);
	void UnsubscribeEvent(const char* pattern);
	bool GetSubscriptionName(int32 index, char* name, size_t size) const;
	// Exact matches first, then the prefix rules; matchedName (of P_EVENT_KEY_SIZE bytes) may
	// be null, as may the other out pointers.
	bool MatchSubscription(const char* key, ContextEventFunc* function, void** cookie,
		char* matchedName) const;
	// Tells every registered context with a matching subscription, once each, on this thread.
	// Subscriber functions get data itself; 'Evnt' messages carry a copy.
	void PublishEvent(const char* event, const char* objectName, void* object, int32 state,
		PMessage* data, bool includeSelf);
	// The same later, on the shared context looper's thread; returns at once. A publisher deleted
	// before then publishes nothing.
	void PublishEventAsync(const char* event, const char* objectName, void* object, int32 state,
		const PMessage* data, bool includeSelf);
	// Own looper: posted there, true. Otherwise, asynchronous: the message itself becomes a
	// P_CONTEXT_MESSAGE and is posted to the shared context looper, false (a context deleted
	// before it is dispatched never gets it). Otherwise the result of MessageReceived, called at
	// once.
	bool PostMessage(PMessage* message, bool async);
	bool PostWhat(uint32 what, bool async);
	// Ends the shared context looper for good; later asynchronous posts are dropped.
	static void QuitContextLooper();
	// Returns once the shared context looper's dispatch in progress, if any, has ended (at once
	// without one). A change that its handlers must see from their next dispatch on is made
	// before this is called.
	static void WaitForSharedDispatch();

	// Shared values (ContextSharedData), in the order they were bound.
	ContextSharedData* FindSharedData(const char* name) const;
	bool GetSharedDataName(int32 index, char* name, size_t size) const;

	// Diagnostics: a description of this context and, indented, of its children.
	void Dump(int32 indent, FILE* stream = stderr) const;
	// Dump of every registered context, under the global context lock.
	static void DumpAll(FILE* stream = stderr);

private:
	friend class ContextSharedData;

	// Kept up by the items themselves as they are bound and destroyed.
	void _AddSharedData(ContextSharedData* item);
	void _RemoveSharedData(ContextSharedData* item);

	static bool _LooperHandler(void* cookie, PMessage* message);
	Context* _StateProvider() const;
	void _StoreState();
	void _EnsureState();
	void _ReleaseState();
	// The registry and the recursive lock that guards it and every publication; both live
	// until the process ends.
	static PLocker* _GlobalLock();
	static PList* _Registry();
	// Whether the context is still registered; the caller holds the global lock.
	static bool _IsRegistered(const Context* context);
	static PLooper* _SharedLooper(bool create);
	static bool _SharedLooperHandler(void* cookie, PMessage* message);
	// Drops what publications in progress on the calling thread owe the context.
	static void _ForgetDeliveriesOnThisThread(Context* context);

	PMessage* fState;
	bool fOwnsState;
	PList fSharedData;
	PList fRegisteredEvents;
	PList fSubscriptions;
	Context* fParent;
	char fName[kNameSize];
	std::unique_ptr<PLooper> fLooper;
	PList fChildren;
	ContextHandlerFunc fHandler;
	// Publications that found this context under the global lock and post to it (or publish for
	// it) after letting the lock go; teardown waits for them.
	std::atomic<int32> fDeliveries{0};
};
