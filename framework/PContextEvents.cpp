// Named events of contexts: registration, subscriptions, matching, publication, and the shared
// context looper that carries asynchronous publications and messages.
#include "PContextEvents.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "PContext.h"
#include "PLocker.h"
#include "PLooper.h"
#include "PMessage.h"
#include "PStringUtils.h"

namespace {

constexpr const char* kSharedLooperName = "ContextLooper";

// Guards making the shared looper against quitting it.
std::mutex& SharedLooperLock()
{
	static std::mutex* sLock = new std::mutex;
	return *sLock;
}
bool sSharedLooperQuit = false;

// A context a publication found and still owes a post (or, with no message, a context kept for
// the publication it sends), counted in the context's deliveries.
struct Delivery {
	Context* target;
	std::unique_ptr<PMessage> message;
};

// The publications in progress on this thread, innermost first: a context deleted on this
// thread during one of them (by a subscriber) drops what they owe it rather than waiting.
struct Publication {
	std::vector<Delivery> deliveries;
	Publication* outer = nullptr;
};
thread_local Publication* tPublications = nullptr;

// Whether text begins with the first length characters of prefix.
bool BeginsWith(const char* text, const char* prefix, size_t length)
{
	return strncmp(text, prefix, length) == 0 && strlen(prefix) >= length;
}

}  // namespace

// #pragma mark - registered events

const char* Context::RegisterEvent(const char* name)
{
	if (name == nullptr)
		return nullptr;
	PAutoLocker locker(_GlobalLock());
	for (int32 i = 0; i < fRegisteredEvents.CountItems(); i++) {
		const char* entry = static_cast<const char*>(fRegisteredEvents.ItemAt(i));
		if (strcmp(entry, name) == 0)
			return entry;
	}
	size_t size = strlen(name) + 1;
	char* entry = new char[size];
	memcpy(entry, name, size);
	fRegisteredEvents.AddItem(entry);
	return entry;
}

void Context::UnregisterEvent(const char* name)
{
	if (name == nullptr)
		return;
	PAutoLocker locker(_GlobalLock());
	for (int32 i = 0; i < fRegisteredEvents.CountItems(); i++) {
		char* entry = static_cast<char*>(fRegisteredEvents.ItemAt(i));
		if (strcmp(entry, name) == 0) {
			fRegisteredEvents.RemoveItemAt(i);
			delete[] entry;
			return;
		}
	}
}

bool Context::GetRegisteredEventName(int32 index, char* name, size_t size) const
{
	PAutoLocker locker(_GlobalLock());
	const char* entry = static_cast<const char*>(fRegisteredEvents.ItemAt(index));
	if (entry == nullptr)
		return false;
	if (name != nullptr)
		StrCopy(name, entry, size);
	return true;
}

// #pragma mark - subscriptions

void Context::SubscribeEvent(const char* pattern, ContextEventFunc function, void* cookie)
{
	if (pattern == nullptr)
		return;
	ContextSubscription* subscription = new ContextSubscription;
	StrCopy(subscription->pattern, pattern);
	subscription->function = function;
	subscription->cookie = cookie;
	// Publications on other threads read the list.
	PAutoLocker locker(_GlobalLock());
	fSubscriptions.AddItem(subscription);
}

void Context::UnsubscribeEvent(const char* pattern)
{
	if (pattern == nullptr)
		return;
	PAutoLocker locker(_GlobalLock());
	for (int32 i = 0; i < fSubscriptions.CountItems(); i++) {
		ContextSubscription* subscription =
			static_cast<ContextSubscription*>(fSubscriptions.ItemAt(i));
		if (strcmp(subscription->pattern, pattern) == 0) {
			fSubscriptions.RemoveItemAt(i);
			delete subscription;
			return;
		}
	}
}

bool Context::GetSubscriptionName(int32 index, char* name, size_t size) const
{
	PAutoLocker locker(_GlobalLock());
	const ContextSubscription* subscription =
		static_cast<const ContextSubscription*>(fSubscriptions.ItemAt(index));
	if (subscription == nullptr)
		return false;
	if (name != nullptr)
		StrCopy(name, subscription->pattern, size);
	return true;
}

// #pragma mark - matching

bool Context::MatchSubscription(const char* key, ContextEventFunc* function, void** cookie,
	char* matchedName) const
{
	if (key == nullptr)
		return false;
	// The event part follows the last ':'; a sub-event follows the last '/' of the event part
	// (of the whole key when it has no event part).
	const char* colon = strrchr(key, ':');
	const char* event = colon != nullptr ? colon + 1 : nullptr;
	const char* slash = strrchr(event != nullptr ? event : key, '/');

	PAutoLocker locker(_GlobalLock());
	const ContextSubscription* found = nullptr;
	const char* matched = nullptr;

	for (int32 i = 0; i < fSubscriptions.CountItems() && found == nullptr; i++) {
		const ContextSubscription* subscription =
			static_cast<const ContextSubscription*>(fSubscriptions.ItemAt(i));
		if (strcmp(subscription->pattern, key) == 0) {
			found = subscription;
			matched = key;
		} else if (event != nullptr && strcmp(subscription->pattern, event) == 0) {
			found = subscription;
			matched = event;
		}
	}

	for (int32 i = 0; i < fSubscriptions.CountItems() && found == nullptr; i++) {
		const ContextSubscription* subscription =
			static_cast<const ContextSubscription*>(fSubscriptions.ItemAt(i));
		const char* pattern = subscription->pattern;
		if (slash == nullptr) {
			// A sub-event subscription takes its main event.
			const char* patternSlash = strchr(pattern, '/');
			if (patternSlash == nullptr)
				continue;
			size_t length = (size_t)(patternSlash - pattern);
			if (BeginsWith(key, pattern, length)) {
				found = subscription;
				matched = key;
			} else if (event != nullptr && BeginsWith(event, pattern, length)) {
				found = subscription;
				matched = event;
			}
		} else {
			// A sub-event reaches the subscriptions of its main event.
			if (BeginsWith(pattern, key, (size_t)(slash - key))) {
				found = subscription;
				matched = key;
			} else if (event != nullptr && BeginsWith(pattern, event, (size_t)(slash - event))) {
				found = subscription;
				matched = pattern;
			}
		}
	}

	if (found == nullptr)
		return false;
	if (function != nullptr)
		*function = found->function;
	if (cookie != nullptr)
		*cookie = found->cookie;
	if (matchedName != nullptr)
		StrCopy(matchedName, matched, P_EVENT_KEY_SIZE);
	return true;
}

// #pragma mark - publication

void Context::PublishEvent(const char* event, const char* objectName, void* object, int32 state,
	PMessage* data, bool includeSelf)
{
	if (event == nullptr)
		return;
	char key[P_EVENT_KEY_SIZE];
	if (objectName != nullptr)
		snprintf(key, sizeof(key), "%s:%s:%s", fName, objectName, event);
	else
		snprintf(key, sizeof(key), "%s:%s", fName, event);

	// A post to a looper may wait for room in its port: those posts are made after the lock is
	// let go, each target kept from being torn down by its count of deliveries.
	Publication publication;
	publication.outer = tPublications;
	tPublications = &publication;
	std::vector<Delivery>& deliveries = publication.deliveries;
	{
		PAutoLocker locker(_GlobalLock());
		if (!locker.IsLocked()) {
			tPublications = publication.outer;
			return;
		}

		// Subscribers may make or delete contexts: the count is read again every time.
		PList* registry = _Registry();
		for (int32 i = 0; i < registry->CountItems(); i++) {
			Context* context = static_cast<Context*>(registry->ItemAt(i));
			if (context == this && !includeSelf)
				continue;
			ContextEventFunc function = nullptr;
			void* cookie = nullptr;
			char matched[P_EVENT_KEY_SIZE];
			if (!context->MatchSubscription(key, &function, &cookie, matched))
				continue;
			if (function != nullptr) {
				function(cookie, this, object, state, data);
				continue;
			}
			auto message = std::make_unique<PMessage>(P_CONTEXT_EVENT);
			message->AddString("name", matched);
			if (objectName != nullptr)
				message->AddString("objname", objectName);
			message->AddPointer("context", this);
			message->AddPointer("cookie", cookie);
			message->AddPointer("object", object);
			message->AddInt32("state", state);
			if (data != nullptr)
				message->AddMessage("data", data);
			if (context->fLooper == nullptr) {
				// Handled at once on this thread, as the walk goes.
				(void)context->PostMessage(message.get(), false);
				continue;
			}
			context->fDeliveries.fetch_add(1, std::memory_order_acq_rel);
			deliveries.push_back(Delivery{context, std::move(message)});
		}
	}
	// No subscriber runs on this thread from here on.
	tPublications = publication.outer;
	for (Delivery& delivery : deliveries) {
		if (delivery.target == nullptr)
			continue;
		(void)delivery.target->fLooper->PostMessage(delivery.message.get());
		delivery.target->fDeliveries.fetch_sub(1, std::memory_order_acq_rel);
	}
}

void Context::_ForgetDeliveriesOnThisThread(Context* context)
{
	for (Publication* publication = tPublications; publication != nullptr;
		 publication = publication->outer) {
		for (Delivery& delivery : publication->deliveries) {
			if (delivery.target == context) {
				delivery.target = nullptr;
				context->fDeliveries.fetch_sub(1, std::memory_order_acq_rel);
			}
		}
	}
}

void Context::PublishEventAsync(const char* event, const char* objectName, void* object,
	int32 state, const PMessage* data, bool includeSelf)
{
	PLooper* looper = _SharedLooper(true);
	if (looper == nullptr || looper->IsQuitting())
		return;
	PMessage message(P_CONTEXT_EVENT);
	message.AddPointer("sending_context", this);
	if (event != nullptr)
		message.AddString("name", event);
	if (objectName != nullptr)
		message.AddString("objname", objectName);
	message.AddPointer("ptr", object);
	message.AddInt32("state", state);
	if (data != nullptr)
		message.AddMessage("data", data);
	if (includeSelf)
		message.AddPointer("self", this);
	(void)looper->PostMessage(&message);
}

// #pragma mark - messages

bool Context::PostMessage(PMessage* message, bool async)
{
	if (message == nullptr)
		return false;
	if (fLooper != nullptr)
		return fLooper->PostMessage(message) == P_OK;
	if (!async)
		return MessageReceived(message);

	PLooper* looper = _SharedLooper(true);
	message->ReplacePointer("sending_context", this);
	// A message posted again keeps the what code it was first posted with.
	int32 originalWhat = 0;
	if (message->what != P_CONTEXT_MESSAGE
		|| message->FindInt32("original_what", &originalWhat) != P_OK) {
		message->ReplaceInt32("original_what", (int32)message->what);
		message->what = P_CONTEXT_MESSAGE;
	}
	if (looper != nullptr && !looper->IsQuitting())
		(void)looper->PostMessage(message);
	return false;
}

bool Context::PostWhat(uint32 what, bool async)
{
	PMessage message(what);
	return PostMessage(&message, async);
}

// #pragma mark - the shared context looper

PLooper* Context::_SharedLooper(bool create)
{
	static std::atomic<PLooper*> sLooper{nullptr};
	PLooper* looper = sLooper.load(std::memory_order_acquire);
	if (looper != nullptr || !create)
		return looper;
	std::lock_guard<std::mutex> locker(SharedLooperLock());
	// Once quit, even before it was first needed, it is never made again.
	if (sSharedLooperQuit)
		return nullptr;
	looper = sLooper.load(std::memory_order_acquire);
	if (looper == nullptr) {
		// Quit at shut-down and never deleted: late posts must find it.
		looper = new PLooper(kSharedLooperName, nullptr, P_LOOPER_PRIORITY);
		(void)looper->AddHandler(P_ANY_WHAT, _SharedLooperHandler, nullptr);
		(void)looper->Run();
		sLooper.store(looper, std::memory_order_release);
	}
	return looper;
}

void Context::QuitContextLooper()
{
	{
		std::lock_guard<std::mutex> locker(SharedLooperLock());
		sSharedLooperQuit = true;
	}
	PLooper* looper = _SharedLooper(false);
	if (looper != nullptr)
		looper->Quit();
}

void Context::WaitForSharedDispatch()
{
	// Each dispatch holds the looper's lock: taking it waits for the one in progress.
	PLooper* looper = _SharedLooper(false);
	if (looper != nullptr && looper->Lock())
		looper->Unlock();
}

bool Context::_SharedLooperHandler(void*, PMessage* message)
{
	Context* sender = nullptr;
	if (message->FindPointer("sending_context", &sender) != P_OK || sender == nullptr)
		return true;

	if (message->what == P_CONTEXT_EVENT) {
		const char* event = nullptr;
		const char* objectName = nullptr;
		void* object = nullptr;
		int32 state = 0;
		void* self = nullptr;
		(void)message->FindString("name", &event);
		(void)message->FindString("objname", &objectName);
		(void)message->FindPointer("ptr", &object);
		(void)message->FindInt32("state", &state);
		bool includeSelf = message->FindPointer("self", &self) == P_OK && self != nullptr;
		PMessage data;
		bool hasData = message->FindMessage("data", &data) == P_OK;

		// The sender, found registered, is kept from being torn down until its publication is
		// done; the publication itself must run without the lock held.
		Publication hold;
		{
			PAutoLocker locker(_GlobalLock());
			if (!locker.IsLocked() || !_IsRegistered(sender))
				return true;
			sender->fDeliveries.fetch_add(1, std::memory_order_acq_rel);
			hold.deliveries.push_back(Delivery{sender, nullptr});
		}
		hold.outer = tPublications;
		tPublications = &hold;
		sender->PublishEvent(event, objectName, object, state, hasData ? &data : nullptr,
			includeSelf);
		tPublications = hold.outer;
		// A subscriber may have deleted the sender meanwhile; it dropped the hold then.
		if (hold.deliveries[0].target != nullptr)
			sender->fDeliveries.fetch_sub(1, std::memory_order_acq_rel);
		return true;
	}

	if (message->what == P_CONTEXT_MESSAGE) {
		int32 originalWhat = 0;
		if (message->FindInt32("original_what", &originalWhat) != P_OK)
			return true;
		bool alive = false;
		{
			PAutoLocker locker(_GlobalLock());
			alive = locker.IsLocked() && _IsRegistered(sender);
		}
		// A context deleted while its message waited gets nothing.
		if (alive) {
			message->what = (uint32)originalWhat;
			(void)sender->MessageReceived(message);
		}
	}
	return true;
}
