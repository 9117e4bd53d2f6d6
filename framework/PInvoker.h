// The invoker: a template message, the looper that receives it and the object that handles it.
#pragma once

#include <memory>

#include "PTypes.h"

class PHandler;
class PLooper;
class PMessage;

// The second base of every control that sends something: the control adds its state to the
// held message, invokes, and removes the state again, so that the held message stays a template.
class PInvoker {
public:
	// Holds a deep copy of the message, or none for null.
	explicit PInvoker(const PMessage* message = nullptr);
	// Holds a new empty message with that what code, or none for 0.
	explicit PInvoker(uint32 what);
	explicit PInvoker(int32 what);
	virtual ~PInvoker();

	PInvoker(const PInvoker&) = delete;
	PInvoker& operator=(const PInvoker&) = delete;

	// Adds a copy of the held message as the nested field "msg".
	virtual status_t Archive(PMessage* archive) const;
	// Installs a copy of the archive's nested "msg" through SetMessage.
	virtual status_t Unarchive(const PMessage* archive);
	// Null drops the held message; otherwise the held message becomes a deep copy.
	virtual status_t SetMessage(const PMessage* message);
	// Neither is owned.
	virtual PInvoker* SetTarget(PLooper* looper, PHandler* handler = nullptr);

	// The held message (null when none); callers may add and remove fields on it.
	PMessage* Message() const { return fMessage.get(); }
	PLooper* Target() const { return fTarget; }
	PHandler* HandlerObject() const { return fHandler; }

	// Posts the given message, else the held one, to the target addressed to the handler
	// object; the looper queues a copy. Nothing happens without either message; without a
	// target the result is P_NO_INIT.
	status_t Invoke(PMessage* message = nullptr);

private:
	std::unique_ptr<PMessage> fMessage;
	PLooper* fTarget;
	PHandler* fHandler;
};
