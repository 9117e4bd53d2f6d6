// The context tree: construction and teardown, the state message, the registry and the dump.
#include "PContext.h"

#include <cstring>
#include <thread>

#include "PContextSharedData.h"
#include "PLocker.h"
#include "PLooper.h"
#include "PMessage.h"
#include "PStringUtils.h"

namespace {

// Text buffer of one dump line.
constexpr size_t kDumpLineSize = 2048;
// Blanks per indent level of a dump.
constexpr int32 kDumpIndentWidth = 4;
// Bounds the prefix buffer in Dump, which holds 64 * 4 blanks and the NUL.
constexpr int32 kMaxDumpIndent = 64;

void DumpItem(FILE* stream, const char* prefix, const char* text)
{
	char line[kDumpLineSize];
	snprintf(line, sizeof(line), "%s    %s\n", prefix, text);
	fputs(line, stream);
}

void DumpCount(FILE* stream, const char* label, const char* prefix, int32 count)
{
	char line[kDumpLineSize];
	if (count > 0)
		snprintf(line, sizeof(line), "%s  %s: %d\n", prefix, label, (int)count);
	else
		snprintf(line, sizeof(line), "%s  %s: NONE\n", prefix, label);
	fputs(line, stream);
}

}  // namespace

// #pragma mark - process-wide registry

PLocker* Context::_GlobalLock()
{
	// Never destroyed: looper threads may still publish while the process exits.
	static PLocker* sLock = new PLocker(nullptr);
	return sLock;
}

PList* Context::_Registry()
{
	// Like the lock, the list is made on first use and never deleted. Callers hold the global lock
	// while they use it.
	static PList* sRegistry = new PList;
	return sRegistry;
}

// Looks up the pointer value without reading through it, so the shared looper's handler can ask
// about a sender that may be gone.
bool Context::_IsRegistered(const Context* context)
{
	return _Registry()->HasItem(context);
}

Context* Context::FindByName(const char* name)
{
	if (name == nullptr)
		return nullptr;
	// The lock covers only the search; keeping the returned context alive is up to the caller.
	PAutoLocker locker(_GlobalLock());
	if (!locker.IsLocked())
		return nullptr;
	PList* registry = _Registry();
	for (int32 i = 0; i < registry->CountItems(); i++) {
		Context* context = static_cast<Context*>(registry->ItemAt(i));
		if (strcmp(context->fName, name) == 0)
			return context;
	}
	return nullptr;
}

// #pragma mark - construction

Context::Context(Context* parent, const char* name, bool ownLooper) :
	fState(nullptr),
	fOwnsState(true),
	fParent(parent),
	fHandler(nullptr)
{
	StrCopy(fName, name);

	// The catch-all handler is added before Run, so the loop starts with it in place.
	if (ownLooper) {
		fLooper.reset(new PLooper(fName, nullptr, P_LOOPER_PRIORITY));
		(void)fLooper->AddHandler(P_ANY_WHAT, _LooperHandler, this);
		(void)fLooper->Run();
	}

	if (fParent != nullptr) {
		fParent->AddChild(this);
		Context* provider = _StateProvider();
		if (provider != nullptr) {
			// The copy is this context's own. The lookup result is ignored because a name with
			// nothing stored yet is normal; without any provider fState stays null until a getter
			// or setter needs it.
			fState = new PMessage;
			(void)provider->fState->FindMessage(fName, fState);
		}
	}

	// Registration comes last, so lookups and publications find the context only after its name,
	// parent and state are set.
	PAutoLocker locker(_GlobalLock());
	if (locker.IsLocked())
		_Registry()->AddItem(this);
}

Context::~Context()
{
	// The looper goes first, so that it never dispatches into a context being torn down.
	if (fLooper != nullptr)
		fLooper->Quit();

	{
		PAutoLocker locker(_GlobalLock());
		if (locker.IsLocked())
			_Registry()->RemoveItem(this);
	}
	// Nobody finds this context any more; those who found it before finish first, except the
	// publications of this very thread (a subscriber deleting it), which simply leave it out.
	_ForgetDeliveriesOnThisThread(this);
	// The count can no longer rise, since publications add to it only for registered contexts and
	// under the global lock. The acquire load pairs with their release when they count down.
	while (fDeliveries.load(std::memory_order_acquire) > 0)
		std::this_thread::yield();

	// Children go while this state still exists, because each may store its own into it.
	DeleteChildren();

	if (fParent != nullptr) {
		// Must come before fParent is cleared: the search for a provider starts there.
		_StoreState();
		fParent->RemoveChild(this);
		fParent = nullptr;
	}

	// Quit above only ended the loop. The object had to stay until the deliveries were done, as
	// they post through fLooper.
	fLooper.reset();

	// Items outlive nothing: their makers delete them, possibly after this context.
	for (int32 i = 0; i < fSharedData.CountItems(); i++)
		static_cast<ContextSharedData*>(fSharedData.ItemAt(i))->_Detach();
	fSharedData.MakeEmpty();

	{
		// Publications on other threads read these lists under the same lock. The names came from
		// new char[] in RegisterEvent, hence delete[].
		PAutoLocker locker(_GlobalLock());
		for (int32 i = 0; i < fRegisteredEvents.CountItems(); i++)
			delete[] static_cast<char*>(fRegisteredEvents.ItemAt(i));
		fRegisteredEvents.MakeEmpty();
		for (int32 i = 0; i < fSubscriptions.CountItems(); i++)
			delete static_cast<ContextSubscription*>(fSubscriptions.ItemAt(i));
		fSubscriptions.MakeEmpty();
	}

	_ReleaseState();
}

bool Context::_LooperHandler(void* cookie, PMessage* message)
{
	// The cookie is the context given to AddHandler; the virtual call lets a subclass override
	// take the message.
	return static_cast<Context*>(cookie)->MessageReceived(message);
}

bool Context::MessageReceived(PMessage* message)
{
	if (fHandler == nullptr)
		return false;
	return fHandler(this, message);
}

// #pragma mark - the tree

void Context::AddChild(Context* child)
{
	// Only the list changes here; a child's fParent is set by its own constructor.
	if (child != nullptr)
		fChildren.AddItem(child);
}

void Context::RemoveChild(Context* child)
{
	fChildren.RemoveItem(child);
}

void Context::DeleteChildren()
{
	// Index 0 is taken each time because the list shrinks. Grandchildren go before the child's
	// destructor starts, and the child leaves the list before it is deleted.
	while (!fChildren.IsEmpty()) {
		Context* child = static_cast<Context*>(fChildren.ItemAt(0));
		child->DeleteChildren();
		fChildren.RemoveItemAt(0);
		delete child;
	}
}

bool Context::FindChild(const char* name, Context** context) const
{
	if (name == nullptr)
		return false;
	// Depth wins over order: if the first child holds a nested "x" and the second child is itself
	// "x", the nested one is found. On failure *context is untouched.
	for (int32 i = 0; i < fChildren.CountItems(); i++) {
		Context* child = ChildAt(i);
		if (strcmp(child->fName, name) == 0) {
			if (context != nullptr)
				*context = child;
			return true;
		}
		if (child->FindChild(name, context))
			return true;
	}
	return false;
}

Context* Context::FindChildByName(const char* name) const
{
	Context* found = nullptr;
	return FindChild(name, &found) ? found : nullptr;
}

Context* Context::Root()
{
	Context* context = this;
	while (context->fParent != nullptr)
		context = context->fParent;
	return context;
}

// #pragma mark - state

Context* Context::_StateProvider() const
{
	// Starts at the parent, so a context is never its own provider. Levels without state are
	// skipped: a grandparent with state serves when the parent has none.
	for (Context* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->fState != nullptr)
			return ancestor;
	}
	return nullptr;
}

void Context::_StoreState()
{
	if (fState == nullptr)
		return;
	Context* provider = _StateProvider();
	if (provider != nullptr)
		provider->fState->ReplaceMessage(fName, fState);
}

void Context::_EnsureState()
{
	if (fState == nullptr) {
		fState = new PMessage;
		fOwnsState = true;
	}
}

// A borrowed message is only let go, not deleted. Ownership returns to true for the next message
// _EnsureState makes.
void Context::_ReleaseState()
{
	if (fOwnsState)
		delete fState;
	fState = nullptr;
	fOwnsState = true;
}

PMessage* Context::StateMessage()
{
	_EnsureState();
	return fState;
}

void Context::SetStateMessage(PMessage* state)
{
	// Without this test, passing the owned message back in would delete it and then keep the dead
	// pointer.
	if (state == fState)
		return;
	_ReleaseState();
	// The given message must outlive its use here, since children and the destructor still work
	// with it. Null leaves no state until one is needed.
	if (state != nullptr) {
		fState = state;
		fOwnsState = false;
	}
}

void Context::SetString(const char* name, const char* text)
{
	// Removing the name first keeps a single value under it; a name that was not there is no
	// error.
	_EnsureState();
	(void)fState->RemoveName(name);
	fState->AddString(name, text);
}

void Context::SetInt32(const char* name, int32 value)
{
	_EnsureState();
	(void)fState->RemoveName(name);
	fState->AddInt32(name, value);
}

void Context::SetFloat(const char* name, float value)
{
	_EnsureState();
	(void)fState->RemoveName(name);
	fState->AddFloat(name, value);
}

const char* Context::GetString(const char* name, const char* defaultText)
{
	_EnsureState();
	const char* text = nullptr;
	if (fState->FindString(name, &text) == P_OK)
		return text;
	if (defaultText != nullptr)
		SetString(name, defaultText);
	// On a miss the caller's own pointer comes back, not the stored copy.
	return defaultText;
}

// Reading can write: after any failed lookup the default replaces what the name held, and goes to
// the provider with the rest of the state at teardown.
int32 Context::GetInt32(const char* name, int32 defaultValue)
{
	_EnsureState();
	int32 value = 0;
	if (fState->FindInt32(name, &value) == P_OK)
		return value;
	SetInt32(name, defaultValue);
	return defaultValue;
}

float Context::GetFloat(const char* name, float defaultValue)
{
	_EnsureState();
	float value = 0;
	if (fState->FindFloat(name, &value) == P_OK)
		return value;
	SetFloat(name, defaultValue);
	return defaultValue;
}

// #pragma mark - dump

void Context::Dump(int32 indent, FILE* stream) const
{
	if (stream == nullptr)
		return;
	char prefix[kDumpIndentWidth * kMaxDumpIndent + 1];
	// Clamped so the blanks fit prefix: -1 gives 0, 3 gives 12, and 100 gives 256 with the NUL in
	// the last byte.
	int32 blanks = (indent < 0                       ? 0
						   : indent > kMaxDumpIndent ? kMaxDumpIndent
													 : indent)
		* kDumpIndentWidth;
	memset(prefix, ' ', (size_t)blanks);
	prefix[blanks] = '\0';

	char line[kDumpLineSize];
	snprintf(line, sizeof(line), "%sContext(name=\"%s\"  is_looper=%s) ptr=%p\n", prefix, fName,
		fLooper != nullptr ? "true" : "false", static_cast<const void*>(this));
	fputs(line, stream);

	DumpCount(stream, "events registered", prefix, fRegisteredEvents.CountItems());
	for (int32 i = 0; i < fRegisteredEvents.CountItems(); i++)
		DumpItem(stream, prefix, static_cast<const char*>(fRegisteredEvents.ItemAt(i)));

	DumpCount(stream, "events subscribed", prefix, fSubscriptions.CountItems());
	for (int32 i = 0; i < fSubscriptions.CountItems(); i++) {
		DumpItem(stream, prefix,
			static_cast<const ContextSubscription*>(fSubscriptions.ItemAt(i))->pattern);
	}

	DumpCount(stream, "shared data", prefix, fSharedData.CountItems());
	for (int32 i = 0; i < fSharedData.CountItems(); i++) {
		DumpItem(stream, prefix,
			static_cast<const ContextSharedData*>(fSharedData.ItemAt(i))->Name());
	}

	for (int32 i = 0; i < fChildren.CountItems(); i++)
		ChildAt(i)->Dump(indent + 1, stream);
}

void Context::DumpAll(FILE* stream)
{
	PAutoLocker locker(_GlobalLock());
	if (!locker.IsLocked())
		return;
	PList* registry = _Registry();
	// Children are registered too, so each one appears here at indent 0 and again beneath its
	// ancestors.
	for (int32 i = 0; i < registry->CountItems(); i++)
		static_cast<Context*>(registry->ItemAt(i))->Dump(0, stream);
}
