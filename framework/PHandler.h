// The base of every object a message can name as its handler object.
#pragma once

class PMessage;

// A looper that dispatches a message naming a handler object passes the message to the object's
// MessageReceived (and to nothing else); contexts and user-interface targets derive from this.
class PHandler {
public:
	virtual ~PHandler() = default;

	// Runs on the dispatching looper's thread with its lock held; true when the message was handled.
	virtual bool MessageReceived(PMessage* message) = 0;
};
