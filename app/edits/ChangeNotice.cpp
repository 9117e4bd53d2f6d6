// The change events of the edits, collected and published to the views.
#include "ChangeNotice.h"

#include <cstring>

#include "framework/PContext.h"

namespace {

// Merges change events by name and publishes them when the handling of an action ends. Open
// notices form a chain on each thread: the constructor puts a notice at its head and the
// destructor restores the outer one. They must therefore end on the thread that opened them, in
// reverse order.
thread_local ChangeNotice* tCurrentNotice = nullptr;

}  // namespace

void ChangeEvents::Add(const char* event, void* object)
{
	if (event == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (strcmp(fEvents[i].event, event) != 0)
			continue;
		// Once cleared, the object stays null: A, then B, then A again still ends without one.
		if (fEvents[i].object != object)
			fEvents[i].object = nullptr;
		return;
	}
	if (fCount < kCapacity) {
		// Only the pointer to the name is kept, so the string must outlive the collection.
		fEvents[fCount++] = {event, object};
		return;
	}
	// More kinds than the song has: the last one stands for all of them, without an object.
	fEvents[kCapacity - 1] = {event, nullptr};
}

void ChangeEvents::AddAll(const ChangeEvents& other)
{
	for (int32 i = 0; i < other.fCount; i++)
		Add(other.fEvents[i].event, other.fEvents[i].object);
}

void ChangeEvents::PublishLater(Context* publisher) const
{
	if (publisher == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++)
		publisher->PublishEventAsync(fEvents[i].event, nullptr, fEvents[i].object, 0, nullptr,
			true);
}

ChangeNotice::ChangeNotice(Context* publisher, bool includeSelf) :
	fPublisher(publisher),
	fOuter(tCurrentNotice),
	fIncludeSelf(includeSelf)
{
	tCurrentNotice = this;
}

ChangeNotice::~ChangeNotice()
{
	// Unlinked before publishing, so that news told by this thread meanwhile goes to the outer
	// notice and not into the list being walked.
	tCurrentNotice = fOuter;
	if (fPublisher == nullptr)
		return;
	for (int32 i = 0; i < fEvents.Count(); i++) {
		const char* event = fEvents.EventAt(i);
		bool hears = fIncludeSelf;
		for (int32 j = 0; j < fHeardByPublisher.Count() && !hears; j++)
			hears = strcmp(fHeardByPublisher.EventAt(j), event) == 0;
		fPublisher->PublishEvent(event, nullptr, fEvents.ObjectAt(i), 0, nullptr, hears);
	}
}

void ChangeNotice::AlsoHears(const char* event)
{
	fHeardByPublisher.Add(event, nullptr);
}

ChangeNotice* ChangeNotice::Current()
{
	return tCurrentNotice;
}
