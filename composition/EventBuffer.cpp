// The event buffer: ordered insertion with note-offs first at equal stamps, growth by doubling.
#include "EventBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/PlatDebug.h"

namespace {

constexpr uint8 kStatusNoteOff = 0x80;
// Inside a batch, an insertion moving more events than this starts collecting.
constexpr int32 kBatchedMove = 64;
// A frozen buffer of more pieces than this is joined into one: many renders made one from the
// other keep what they share without slowing its reads.
constexpr size_t kMaxPieces = 32;
// The events at the end an insertion looks among before it searches the rest.
constexpr int32 kNearEnd = 16;

bool IsNoteOff(uint8 kind)
{
	return kind == kTrackEventNoteOff || kind == kStatusNoteOff;
}

int32 TickOf(const TrackEvent& event)
{
	return event.fTick;
}

uint64 TimeOf(const TrackEvent& event)
{
	return event.fTime;
}

}  // namespace

EventBuffer::EventBuffer() :
	fBatching(false),
	fStartTime(0),
	fCapacity(0),
	fCount(0),
	fDropped(0),
	fFixedCapacity(false),
	fEvents(nullptr)
{
	fEvents = new (std::nothrow) TrackEvent[kInitialCapacity];
	if (fEvents != nullptr)
		fCapacity = kInitialCapacity;
	ResetNoteTable();
}

EventBuffer::~EventBuffer()
{
	DestroyEvents();
}

void EventBuffer::DestroyEvents()
{
	fPieces.clear();
	fPieceStarts.clear();
	delete[] fEvents;
	fEvents = nullptr;
	fCapacity = 0;
	fCount = 0;
	fFixedCapacity = false;
}

bool EventBuffer::Grow()
{
	if (fFixedCapacity || !_Thaw())
		return false;
	int32 capacity = fCapacity > 0 ? fCapacity * 2 : kInitialCapacity;
	if (capacity <= fCapacity)
		return false;
	// The render thread's buffers have a fixed capacity, made before they are used.
	P_VERIFY_NOT_REAL_TIME();
	TrackEvent* events = new (std::nothrow) TrackEvent[(size_t)capacity];
	if (events == nullptr)
		return false;
	if (fCount > 0)
		memcpy(events, fEvents, sizeof(TrackEvent) * (size_t)fCount);
	delete[] fEvents;
	fEvents = events;
	fCapacity = capacity;
	return true;
}

bool EventBuffer::CopyEventsFrom(const EventBuffer& other)
{
	if (&other == this)
		return true;
	if (other.IsFrozen() && !fFixedCapacity) {
		std::vector<Piece> pieces = other.fPieces;
		_SetPieces(std::move(pieces));
		return true;
	}
	Clear();
	while (fCapacity < other.fCount) {
		if (!Grow())
			return false;
	}
	if (other.fCount > 0)
		other._CopyOut(0, other.fCount, fEvents);
	fCount = other.fCount;
	return true;
}

bool EventBuffer::AppendEventsOf(const EventBuffer& other, int32 first, int32 end)
{
	first = std::max(first, 0);
	end = std::min(end, other.fCount);
	int32 added = end - first;
	if (added <= 0 || &other == this)
		return added <= 0;
	if (!_Thaw())
		return false;
	while (fCapacity - fCount < added) {
		if (!Grow()) {
			fDropped += added;
			return false;
		}
	}
	other._CopyOut(first, end, fEvents + fCount);
	fCount += added;
	return true;
}

bool EventBuffer::ReplaceEventsWith(int32 first, int32 end, const EventBuffer& other)
{
	if (&other == this || !_Thaw())
		return false;
	first = std::clamp(first, 0, fCount);
	end = std::clamp(end, first, fCount);
	int32 added = other.fCount;
	int32 count = fCount - (end - first) + added;
	while (fCapacity < count) {
		if (!Grow()) {
			fDropped += added;
			return false;
		}
	}
	if (end < fCount && first + added != end) {
		memmove(fEvents + first + added, fEvents + end,
			sizeof(TrackEvent) * (size_t)(fCount - end));
	}
	if (added > 0)
		other._CopyOut(0, added, fEvents + first);
	fCount = count;
	return true;
}

int32 EventBuffer::IndexAtTick(int32 tick) const
{
	auto earlier = [](const TrackEvent& event, int32 t) { return event.fTick < t; };
	if (fPieces.empty())
		return (int32)(std::lower_bound(fEvents, fEvents + fCount, tick, earlier) - fEvents);
	// The first piece whose last event is at tick or later holds the answer.
	for (size_t p = 0; p < fPieces.size(); p++) {
		const Piece& piece = fPieces[p];
		const TrackEvent* begin = piece.block->events + piece.first;
		if (begin[piece.count - 1].fTick < tick)
			continue;
		return fPieceStarts[p]
			+ (int32)(std::lower_bound(begin, begin + piece.count, tick, earlier) - begin);
	}
	return fCount;
}

// #pragma mark - Sharing

void EventBuffer::Freeze()
{
	if (!fPieces.empty() || fFixedCapacity || fCount == 0 || fEvents == nullptr)
		return;
	std::shared_ptr<const Block> block(new (std::nothrow) Block(fEvents, fCount));
	if (block == nullptr)
		return;
	fEvents = nullptr;
	fCapacity = 0;
	fPieces.push_back(Piece{std::move(block), 0, fCount});
	fPieceStarts.push_back(0);
}

bool EventBuffer::_ThawPieces()
{
	const int32 capacity = std::max(fCount, kInitialCapacity);
	TrackEvent* events = new (std::nothrow) TrackEvent[(size_t)capacity];
	if (events == nullptr) {
		fDropped += fCount;
		Clear();
		return false;
	}
	_CopyOut(0, fCount, events);
	fPieces.clear();
	fPieceStarts.clear();
	delete[] fEvents;
	fEvents = events;
	fCapacity = capacity;
	return true;
}

const TrackEvent& EventBuffer::_At(int32 index) const
{
	if (fPieces.empty())
		return fEvents[index];
	const size_t p = (size_t)(std::upper_bound(fPieceStarts.begin(), fPieceStarts.end(), index)
						 - fPieceStarts.begin())
		- 1;
	const Piece& piece = fPieces[p];
	return piece.block->events[piece.first + index - fPieceStarts[p]];
}

void EventBuffer::_CopyOut(int32 first, int32 end, TrackEvent* to) const
{
	if (end <= first)
		return;
	if (fPieces.empty()) {
		memcpy(to, fEvents + first, sizeof(TrackEvent) * (size_t)(end - first));
		return;
	}
	for (size_t p = 0; p < fPieces.size() && first < end; p++) {
		const int32 start = fPieceStarts[p];
		const Piece& piece = fPieces[p];
		if (start + piece.count <= first)
			continue;
		const int32 from = first - start;
		const int32 count = std::min(piece.count - from, end - first);
		memcpy(to, piece.block->events + piece.first + from, sizeof(TrackEvent) * (size_t)count);
		to += count;
		first += count;
	}
}

void EventBuffer::_AppendPieces(const EventBuffer& other, int32 first, int32 end,
	std::vector<Piece>* pieces) const
{
	if (end <= first)
		return;
	if (!other.fPieces.empty()) {
		for (size_t p = 0; p < other.fPieces.size(); p++) {
			const int32 start = other.fPieceStarts[p];
			const Piece& piece = other.fPieces[p];
			const int32 from = std::max(first, start);
			const int32 to = std::min(end, start + piece.count);
			if (from < to)
				pieces->push_back(Piece{piece.block, piece.first + from - start, to - from});
		}
		return;
	}
	TrackEvent* events = new (std::nothrow) TrackEvent[(size_t)(end - first)];
	if (events == nullptr)
		return;
	memcpy(events, other.fEvents + first, sizeof(TrackEvent) * (size_t)(end - first));
	std::shared_ptr<const Block> block(new (std::nothrow) Block(events, end - first));
	if (block == nullptr) {
		delete[] events;
		return;
	}
	pieces->push_back(Piece{std::move(block), 0, end - first});
}

void EventBuffer::_SetPieces(std::vector<Piece>&& pieces)
{
	fPieces = std::move(pieces);
	fPieceStarts.resize(fPieces.size());
	fCount = 0;
	for (size_t p = 0; p < fPieces.size(); p++) {
		fPieceStarts[p] = fCount;
		fCount += fPieces[p].count;
	}
	delete[] fEvents;
	fEvents = nullptr;
	fCapacity = 0;
}

bool EventBuffer::SpliceFrom(const EventBuffer& earlier, int32 first, int32 end,
	const EventBuffer& window)
{
	if (fFixedCapacity || &window == this)
		return false;
	first = std::clamp(first, 0, earlier.fCount);
	end = std::clamp(end, first, earlier.fCount);
	const int32 count = first + window.fCount + (earlier.fCount - end);
	std::vector<Piece> pieces;
	pieces.reserve(earlier.fPieces.size() + 3);
	_AppendPieces(earlier, 0, first, &pieces);
	_AppendPieces(window, 0, window.fCount, &pieces);
	_AppendPieces(earlier, end, earlier.fCount, &pieces);
	int32 made = 0;
	for (const Piece& piece : pieces)
		made += piece.count;
	if (made != count)
		return false;
	if (pieces.size() > kMaxPieces) {
		// Joined into one block: the run of pieces copied out once.
		TrackEvent* events = new (std::nothrow) TrackEvent[(size_t)count];
		if (events == nullptr)
			return false;
		TrackEvent* to = events;
		for (const Piece& piece : pieces) {
			memcpy(to, piece.block->events + piece.first, sizeof(TrackEvent) * (size_t)piece.count);
			to += piece.count;
		}
		std::shared_ptr<const Block> block(new (std::nothrow) Block(events, count));
		if (block == nullptr) {
			delete[] events;
			return false;
		}
		pieces.clear();
		pieces.push_back(Piece{std::move(block), 0, count});
	}
	if (count == 0)
		pieces.clear();
	_SetPieces(std::move(pieces));
	return true;
}

bool EventBuffer::SetFixedCapacity(int32 capacity)
{
	if (capacity < 1 || !_Thaw())
		return false;
	if (capacity != fCapacity) {
		// Zeroed: the pages are in memory before a real-time thread first writes them.
		TrackEvent* events = new (std::nothrow) TrackEvent[(size_t)capacity]();
		if (events == nullptr)
			return false;
		if (fCount > capacity)
			fCount = capacity;
		if (fCount > 0)
			memcpy(events, fEvents, sizeof(TrackEvent) * (size_t)fCount);
		delete[] fEvents;
		fEvents = events;
		fCapacity = capacity;
	}
	fFixedCapacity = true;
	return true;
}

template <typename Stamp>
int32 EventBuffer::_InsertionIndex(Stamp stamp, bool noteOff,
	Stamp (*stampOf)(const TrackEvent&)) const
{
	if (fCount == 0 || stamp > stampOf(fEvents[fCount - 1]))
		return fCount;

	// A note-off goes before the events of its stamp, any other event after them. Most events
	// land among the last few, which are searched first.
	const TrackEvent* begin = fEvents;
	const TrackEvent* end = fEvents + fCount;
	const TrackEvent* near = fCount > kNearEnd ? end - kNearEnd : begin;
	const TrackEvent* place;
	if (noteOff) {
		auto earlier = [stampOf](const TrackEvent& event, Stamp s) { return stampOf(event) < s; };
		place = near == begin || stampOf(*near) < stamp
			? std::lower_bound(near, end, stamp, earlier)
			: std::lower_bound(begin, near, stamp, earlier);
	} else {
		auto later = [stampOf](Stamp s, const TrackEvent& event) { return s < stampOf(event); };
		place = near == begin || !(stamp < stampOf(*near))
			? std::upper_bound(near, end, stamp, later)
			: std::upper_bound(begin, near, stamp, later);
	}
	return (int32)(place - begin);
}

TrackEvent* EventBuffer::_OpenSlot(int32 index)
{
	if (!_Thaw())
		return nullptr;
	if (fCount >= fCapacity && !Grow()) {
		fDropped++;
		return nullptr;
	}
	if (index < fCount) {
		memmove(&fEvents[index + 1], &fEvents[index],
			sizeof(TrackEvent) * (size_t)(fCount - index));
	}
	fCount++;
	TrackEvent* event = &fEvents[index];
	memset(event, 0, sizeof(TrackEvent));
	return event;
}

void EventBuffer::AddAtTick(int32 tick, uint8 kind, uint32 value, uint16 key)
{
	// In a batch, events that land near the end go in at once; from the first one that would
	// move many, every event is collected, so that all collected ones are later than all those
	// in the buffer.
	if (!_Thaw())
		return;
	int32 index =
		fBatching && !fBatch.empty() ? -1 : _InsertionIndex<int32>(tick, IsNoteOff(kind), TickOf);
	if (fBatching && (index < 0 || fCount - index > kBatchedMove)) {
		TrackEvent event;
		memset(&event, 0, sizeof(event));
		event.fTick = tick;
		event.fKind = kind;
		event.fValue = value & 0xFF;
		event.fKey = key & 0xFF;
		fBatch.push_back(event);
		return;
	}
	TrackEvent* event = _OpenSlot(index);
	if (event == nullptr)
		return;
	event->fTick = tick;
	event->fKind = kind;
	event->fValue = value & 0xFF;
	event->fKey = key & 0xFF;
}

void EventBuffer::AddAtTime(uint64 time, uint8 kind, uint8 value, uint8 key, uint8 channel)
{
	if (!_Thaw())
		return;
	int32 index = _InsertionIndex<uint64>(time, IsNoteOff(kind), TimeOf);
	TrackEvent* event = _OpenSlot(index);
	if (event == nullptr)
		return;
	event->fTime = time;
	event->fTick = 0;
	event->fKind = kind;
	event->fValue = value;
	event->fKey = key;
	event->fChannel = channel;
}

bool EventBuffer::MergeEarlier(const EventBuffer& earlier)
{
	int32 added = earlier.fCount;
	if (added == 0)
		return true;
	if (&earlier == this || !_Thaw())
		return false;
	while (fCapacity - fCount < added) {
		if (!Grow()) {
			fDropped += added;
			return false;
		}
	}
	// From the back. At one tick, an event added later goes after the earlier ones there,
	// except that a note-off goes before all of them: so a later note-off precedes the earlier
	// events of its tick, and every other later event follows them.
	int32 mine = fCount - 1;
	int32 theirs = added - 1;
	int32 out = fCount + added - 1;
	while (theirs >= 0) {
		const TrackEvent& other = earlier._At(theirs);
		bool mineLast = mine >= 0
			&& (fEvents[mine].fTick > other.fTick
				|| (fEvents[mine].fTick == other.fTick && !IsNoteOff(fEvents[mine].fKind)));
		if (mineLast)
			fEvents[out--] = fEvents[mine--];
		else
			fEvents[out--] = earlier._At(theirs--);
	}
	fCount += added;
	return true;
}

void EventBuffer::BeginBatch()
{
	fBatch.clear();
	fBatching = !fFixedCapacity;
}

void EventBuffer::EndBatch()
{
	if (!fBatching)
		return;
	fBatching = false;
	int32 added = (int32)fBatch.size();
	if (added > 0 && !_Thaw())
		added = 0;
	if (added > 0 && fCapacity - fCount < added) {
		while (fCapacity - fCount < added) {
			if (!Grow()) {
				fDropped += added;
				added = 0;
				break;
			}
		}
	}
	if (added > 0) {
		// The order single adds leave at one tick: the note-offs first, the latest of them
		// first, then the other events in the order they came. One sort key per event says
		// it, and its low 31 bits give back the event's place in the batch.
		constexpr uint64 kRest = 0x80000000u;
		constexpr uint64 kPlace = 0x7FFFFFFFu;
		std::vector<uint64> keys((size_t)added);
		for (int32 i = 0; i < added; i++) {
			const TrackEvent& event = fBatch[(size_t)i];
			uint64 tick = (uint64)((uint32)event.fTick ^ 0x80000000u) << 32;
			keys[(size_t)i] =
				tick | (IsNoteOff(event.fKind) ? kPlace - (uint64)i : kRest | (uint64)i);
		}
		std::sort(keys.begin(), keys.end());
		auto placeOf = [&](uint64 key) {
			return (size_t)((key & kRest) != 0 ? key & kPlace : kPlace - (key & kPlace));
		};
		// From the back: at one tick the batch's note-offs go before the events already there,
		// its other events after them.
		int32 mine = fCount - 1;
		int32 theirs = added - 1;
		int32 out = fCount + added - 1;
		while (theirs >= 0) {
			const TrackEvent& other = fBatch[placeOf(keys[(size_t)theirs])];
			bool mineLast = mine >= 0
				&& (fEvents[mine].fTick > other.fTick
					|| (fEvents[mine].fTick == other.fTick && IsNoteOff(other.fKind)));
			if (mineLast)
				fEvents[out--] = fEvents[mine--];
			else {
				fEvents[out--] = other;
				theirs--;
			}
		}
		fCount += added;
	}
	// A large batch gives its memory back; the buffer itself keeps the events.
	if (fBatch.capacity() > (size_t)kInitialCapacity)
		std::vector<TrackEvent>().swap(fBatch);
	else
		fBatch.clear();
}

void EventBuffer::RemoveAt(int32 index)
{
	if (index < 0 || index >= fCount || !_Thaw())
		return;
	if (index < fCount - 1) {
		memmove(&fEvents[index], &fEvents[index + 1],
			sizeof(TrackEvent) * (size_t)(fCount - index - 1));
	}
	fCount--;
}

void EventBuffer::RemoveFirst(int32 count)
{
	if (count <= 0)
		return;
	if (count >= fCount) {
		Clear();
		return;
	}
	if (!_Thaw())
		return;
	memmove(&fEvents[0], &fEvents[count], sizeof(TrackEvent) * (size_t)(fCount - count));
	fCount -= count;
}

void EventBuffer::TruncateAfter(uint64 time)
{
	if (!_Thaw())
		return;
	while (fCount > 0 && fEvents[fCount - 1].fTime > time)
		fCount--;
}

void EventBuffer::ResetNoteTable()
{
	memset(fNoteTable, 0xFF, sizeof(fNoteTable));
}

TrackEvent* EventBuffer::EventAt(int32 index)
{
	if (index < 0 || index >= fCount || !_Thaw())
		return nullptr;
	return &fEvents[index];
}

const TrackEvent* EventBuffer::EventAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return &_At(index);
}
