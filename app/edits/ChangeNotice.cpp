// The change events of the edits, collected and published to the views.
#include "ChangeNotice.h"

#include <cstring>

#include "framework/PContext.h"

namespace {

thread_local ChangeNotice* tCurrentNotice = nullptr;

}  // namespace

void ChangeEvents::Add(const char* event, void* object)
{
	if (event == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (strcmp(fEvents[i].event, event) != 0)
			continue;
		if (fEvents[i].object != object)
			fEvents[i].object = nullptr;
		return;
	}
	if (fCount < kCapacity) {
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

void ChangeEvents::Publish(Context* publisher, bool includeSelf)
{
	// Taken first: a subscriber that edits tells a notice of its own.
	const ChangeEvents events = *this;
	Clear();
	if (publisher == nullptr)
		return;
	for (int32 i = 0; i < events.fCount; i++)
		publisher->PublishEvent(events.fEvents[i].event, nullptr, events.fEvents[i].object, 0,
			nullptr, includeSelf);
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
	tCurrentNotice = fOuter;
	fEvents.Publish(fPublisher, fIncludeSelf);
}

ChangeNotice* ChangeNotice::Current()
{
	return tCurrentNotice;
}
