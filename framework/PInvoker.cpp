// The invoker: a template message, the looper that receives it and the object that handles it.
#include "PInvoker.h"

#include "PLooper.h"
#include "PMessage.h"

// Keeps its own copy of a message and posts it, or one passed to Invoke, to a looper together with
// a handler object. The constructors and SetMessage fill that copy, while SetTarget only borrows
// its two pointers, which must stay valid until replaced or no longer used.
PInvoker::PInvoker(const PMessage* message) :
	fMessage(message != nullptr ? new PMessage(*message) : nullptr),
	fTarget(nullptr),
	fHandler(nullptr)
{
}

PInvoker::PInvoker(uint32 what) :
	fMessage(what != 0 ? new PMessage(what) : nullptr),
	fTarget(nullptr),
	fHandler(nullptr)
{
}

PInvoker::PInvoker(int32 what) : PInvoker((uint32)what)
{
}

// Defaulted here, where PMessage is complete, as unique_ptr requires for deletion.
PInvoker::~PInvoker() = default;

status_t PInvoker::Archive(PMessage* archive) const
{
	if (archive != nullptr && fMessage != nullptr)
		archive->AddMessage("msg", fMessage.get());
	return P_OK;
}

status_t PInvoker::Unarchive(const PMessage* archive)
{
	if (archive == nullptr)
		return P_OK;
	PMessage held;
	// An archive without "msg" leaves the held message unchanged.
	if (archive->FindMessage("msg", &held) == P_OK)
		(void)SetMessage(&held);
	return P_OK;
}

status_t PInvoker::SetMessage(const PMessage* message)
{
	if (message == nullptr) {
		fMessage.reset();
		return P_OK;
	}
	// Assigning in place keeps pointers obtained from Message() valid.
	if (fMessage != nullptr)
		*fMessage = *message;
	else
		fMessage.reset(new PMessage(*message));
	return P_OK;
}

PInvoker* PInvoker::SetTarget(PLooper* looper, PHandler* handler)
{
	fTarget = looper;
	fHandler = handler;
	return this;
}

status_t PInvoker::Invoke(PMessage* message)
{
	PMessage* posted = message != nullptr ? message : fMessage.get();
	// Tested before the target, so having nothing to send is P_OK even without a looper.
	if (posted == nullptr)
		return P_OK;
	if (fTarget == nullptr)
		return P_NO_INIT;
	return fTarget->PostMessageTo(posted, fHandler);
}
