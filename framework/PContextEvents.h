// Named events between contexts: the subscription record, the subscriber function and the
// what codes of event delivery and of a context's asynchronous messages.
#pragma once

#include <cstddef>

#include "PTypes.h"

class Context;
class PMessage;

// Called as function(cookie, publishing context, object, state, data or null) on the
// publishing thread, with the global context lock held.
typedef void (
	*ContextEventFunc)(void* cookie, Context* publisher, void* object, int32 state, PMessage* data);

// An event delivered as a message to a subscriber without a function, and an asynchronous
// publication on its way to the shared context looper.
constexpr uint32 P_CONTEXT_EVENT = FourCC('E', 'v', 'n', 't');
// A context's own message posted through the shared context looper.
constexpr uint32 P_CONTEXT_MESSAGE = FourCC('M', 's', 's', 'g');

// Longest pattern a subscription keeps, the NUL included.
constexpr size_t P_SUBSCRIPTION_PATTERN_SIZE = 64;
// Longest event key ("context:event" or "context:object:event"), the NUL included.
constexpr size_t P_EVENT_KEY_SIZE = 512;

// One subscription of a context, in the order the context made them.
struct ContextSubscription {
	char pattern[P_SUBSCRIPTION_PATTERN_SIZE];
	ContextEventFunc function;  // null: the event arrives as a P_CONTEXT_EVENT message
	void* cookie;
};
