// What the edits of one user action changed, told to the views once that action is handled.
#pragma once

#include "framework/PTypes.h"

class Context;

// The change events one or more edits told (SongEdit::Tell): each event name once, with the
// object the edits named; two edits naming different objects for one event leave it without
// one, which the views read as "more than one".
class ChangeEvents {
public:
	void Add(const char* event, void* object);
	void AddAll(const ChangeEvents& other);
	bool IsEmpty() const { return fCount == 0; }
	int32 Count() const { return fCount; }
	const char* EventAt(int32 index) const { return fEvents[index].event; }
	void* ObjectAt(int32 index) const { return fEvents[index].object; }
	// Publishes each from the publisher on the shared context looper's thread, in the order
	// first told, the publisher hearing them too: for an edit no view handles, which may have
	// ended under a lock a publication must not be made in.
	void PublishLater(Context* publisher) const;
	void Clear() { fCount = 0; }

private:
	struct Told {
		const char* event;
		void* object;
	};
	// One slot for each change event of the song's header, and room to spare.
	static constexpr int32 kCapacity = 12;
	Told fEvents[kCapacity] = {};
	int32 fCount = 0;
};

// Opened by a view around its handling of one action: the edits that end on this thread while
// it is open tell it what they changed, and it publishes that from the view's context when it
// ends, after the view has brought itself up to date. includeSelf false keeps the view from
// hearing its own news; a null publisher lets the news go unpublished. Notices nest: the
// innermost takes the news. An edit that ends with no notice open publishes its news itself,
// from the root context on the shared context looper's thread.
class ChangeNotice {
public:
	ChangeNotice(Context* publisher, bool includeSelf);
	~ChangeNotice();

	ChangeNotice(const ChangeNotice&) = delete;
	ChangeNotice& operator=(const ChangeNotice&) = delete;

	void Take(const ChangeEvents& events) { fEvents.AddAll(events); }
	// News of a change no edit told: one a lane made and posted, for the views to hear with
	// the rest.
	void Tell(const char* event, void* object = nullptr) { fEvents.Add(event, object); }
	// The publisher hears this event of its news, whatever includeSelf says of the rest.
	void AlsoHears(const char* event);
	// What it holds so far.
	const ChangeEvents& Events() const { return fEvents; }

	// The innermost notice open on the calling thread, null for none.
	static ChangeNotice* Current();

private:
	Context* fPublisher;
	ChangeNotice* fOuter;
	ChangeEvents fEvents;
	// The events the publisher hears although includeSelf is false.
	ChangeEvents fHeardByPublisher;
	bool fIncludeSelf;
};
