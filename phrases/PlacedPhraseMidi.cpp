// Placed phrases: writing the rendered notes as note-on and note-off events, window by window,
// with the table of notes that are still sounding.
#include "PlacedPhrase.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "PlacementServices.h"

namespace {

constexpr uint32 kFreeSlot = 0xFFFFFFFF;
constexpr uint32 kSlotIndexMask = 0xFFFF;
// A table of more slots than this is indexed by event and grows by half instead of by a step.
constexpr int32 kIndexedSlots = 64;
constexpr uint8 kNoteOn = 144;
constexpr uint8 kNoteOff = 128;
constexpr float kQuietestLevel = 0.01f;

std::atomic<uint64> sSoundingSerial{0};

// Takes the events of a render that only moves a placement's table of sounding notes on.
class DiscardingSink : public NoteEventSink {
public:
	void AddAtTick(int32, uint8, uint32, uint16) override {}
};

// A data byte from a level; levels above 1.0 or damaged ones never leave 0..127.
int32 VelocityOf(float level)
{
	if (!(level > 0.0f))
		return 0;
	float velocity = 127.0f * level;
	return velocity >= 127.0f ? 127 : (int32)velocity;
}

int32 NoteOnVelocity(float level)
{
	if (!(level >= kQuietestLevel))
		return 1;
	int32 velocity = VelocityOf(level);
	return velocity < 1 ? 1 : velocity;
}

// A note of no length still ends after it began, so its note-off follows its note-on.
int64 NoteEnd(int64 start, const PhraseEvent& event)
{
	return start + (event.fLength >= 1 ? event.fLength : 1);
}

// A well-spread, never zero 64-bit value of x.
uint64 MixBits(uint64 x)
{
	x += 0x9E3779B97F4A7C15ull;
	x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
	x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
	return (x ^ (x >> 31)) | 1;
}

}  // namespace

int32 PlacedPhrase::GetSoundingKey(int32 eventIndex, int32 table) const
{
	if (eventIndex < 0 || eventIndex > kMaxSoundingEventIndex)
		return -1;
	table &= 1;
	const uint32* slots = fSoundingSlots[table].get();
	// A table is indexed exactly while it holds more than kIndexedSlots slots.
	if (fSoundingCount[table] > kIndexedSlots) {
		int32 position = fSoundingPositions[table][(size_t)eventIndex];
		return position < 0 ? -1 : (int32)(slots[position] >> 16);
	}
	for (int32 i = 0; i < fSoundingCount[table]; i++) {
		uint32 slot = slots[i];
		if ((slot & kSlotIndexMask) == (uint32)eventIndex)
			return (int32)(slot >> 16);
	}
	return -1;
}

void PlacedPhrase::SetSoundingKey(int32 eventIndex, int16 key, int32 table)
{
	_SetSoundingKey(eventIndex, key, table);
	_CountSounding(table & 1);
}

uint64 PlacedPhrase::SoundingSerial()
{
	return sSoundingSerial.load(std::memory_order_relaxed);
}

void PlacedPhrase::_SetSoundingKey(int32 eventIndex, int16 key, int32 table)
{
	if (eventIndex < 0 || eventIndex > kMaxSoundingEventIndex)
		return;
	table &= 1;
	uint32* slots = fSoundingSlots[table].get();
	int32 slotCount = fSoundingCount[table];
	uint32 entry = (uint32)eventIndex | ((uint32)(uint16)key << 16);
	std::vector<int32>& positions = fSoundingPositions[table];
	std::vector<int32>& free = fFreeSoundingSlots[table];
	int32 firstFree = -1;
	bool indexed = slotCount > kIndexedSlots;
	if (indexed) {
		int32 position = positions[(size_t)eventIndex];
		if (position >= 0) {
			if (key >= 0)
				slots[position] = entry;
			else {
				slots[position] = kFreeSlot;
				positions[(size_t)eventIndex] = -1;
				free.push_back(position);
				fSoundingLive[table]--;
			}
			return;
		}
		if (key < 0)
			return;
		if (!free.empty()) {
			firstFree = free.back();
			free.pop_back();
		}
	} else {
		for (int32 i = 0; i < slotCount; i++) {
			uint32 slot = slots[i];
			if ((slot & kSlotIndexMask) == (uint32)eventIndex) {
				slots[i] = key >= 0 ? entry : kFreeSlot;
				if (key < 0)
					fSoundingLive[table]--;
				return;
			}
			if (firstFree < 0 && slot == kFreeSlot)
				firstFree = i;
		}
		if (key < 0)
			return;
	}
	if (firstFree < 0) {
		// Full: the first of the new slots takes the note.
		const int32 grown =
			slotCount + std::max(kSoundingSlotsStep, slotCount > kIndexedSlots ? slotCount / 2 : 0);
		_GrowSoundingTable(table, grown);
		slots = fSoundingSlots[table].get();
		if (fSoundingCount[table] > kIndexedSlots) {
			firstFree = free.back();
			free.pop_back();
		} else
			firstFree = slotCount;
		indexed = fSoundingCount[table] > kIndexedSlots;
	}
	fSoundingLive[table]++;
	slots[firstFree] = entry;
	if (indexed)
		positions[(size_t)eventIndex] = firstFree;
}

void PlacedPhrase::_GrowSoundingTable(int32 table, int32 count)
{
	const int32 slotCount = fSoundingCount[table];
	if (count <= slotCount)
		return;
	std::unique_ptr<uint32[]> grown = std::make_unique<uint32[]>((size_t)count);
	if (slotCount > 0)
		memcpy(grown.get(), fSoundingSlots[table].get(), (size_t)slotCount * sizeof(uint32));
	for (int32 i = slotCount; i < count; i++)
		grown[i] = kFreeSlot;
	fSoundingSlots[table] = std::move(grown);
	fSoundingCount[table] = count;
	if (count <= kIndexedSlots)
		return;
	// Index the table once it is large: every slot, then the free ones, the lowest last, so
	// that it is taken first.
	const uint32* slots = fSoundingSlots[table].get();
	std::vector<int32>& positions = fSoundingPositions[table];
	std::vector<int32>& free = fFreeSoundingSlots[table];
	free.reserve((size_t)count);
	if (slotCount <= kIndexedSlots) {
		positions.assign((size_t)kMaxSoundingEventIndex + 1, -1);
		free.clear();
		for (int32 i = 0; i < slotCount; i++) {
			if (slots[i] != kFreeSlot)
				positions[(size_t)(slots[i] & kSlotIndexMask)] = i;
			else
				free.push_back(i);
		}
	}
	for (int32 i = count - 1; i >= slotCount; i--)
		free.push_back(i);
}

void PlacedPhrase::ForgetSoundingNotes(int32 table)
{
	table &= 1;
	if (fSoundingLive[table] == 0)
		return;
	const uint32* slots = fSoundingSlots[table].get();
	for (int32 slot = 0; slot < fSoundingCount[table]; slot++) {
		if (slots[slot] != kFreeSlot)
			_SetSoundingKey((int32)(slots[slot] & kSlotIndexMask), -1, table);
	}
}

void PlacedPhrase::ReserveSoundingSlots(int32 table)
{
	table &= 1;
	int32 count = fRendered.CountEvents();
	if (count > kMaxSoundingEventIndex + 1)
		count = kMaxSoundingEventIndex + 1;
	// The most notes that sound at one tick, a note's end tick included, and one more: a
	// render takes a note in before it lets an ending one go.
	std::vector<std::pair<int64, int32>> edges;
	edges.reserve((size_t)count * 2);
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent& event = *std::as_const(fRendered).GetEvent(i);
		if (event.fKey < 0 || event.fKey > 127)
			continue;
		edges.emplace_back(event.fStart, 0);
		edges.emplace_back(NoteEnd(event.fStart, event), 1);
	}
	std::sort(edges.begin(), edges.end());
	int32 sounding = 0;
	int32 most = 0;
	for (const auto& edge : edges) {
		sounding += edge.second == 0 ? 1 : -1;
		most = std::max(most, sounding);
	}
	_GrowSoundingTable(table, most + 1);
}

void PlacedPhrase::RenderMidi(int32 from, int32 to, NoteEventSink* buffer, int32 table)
{
	if (buffer == nullptr)
		return;
	table &= 1;
	_RenderMidi(from, to, buffer, table);
	_CountSounding(table);
}

void PlacedPhrase::RenderMidiWindow(int32 from, int32 to, int32 windowFrom, int32 windowTo,
	NoteEventSink* buffer)
{
	if (buffer == nullptr)
		return;
	DiscardingSink discarded;
	if (from < windowFrom)
		_RenderMidi(from, windowFrom, &discarded, kSoundingForRender);
	_RenderMidi(windowFrom, windowTo, buffer, kSoundingForRender);
	if (windowTo < to)
		_RenderMidi(windowTo, to, &discarded, kSoundingForRender);
	_CountSounding(kSoundingForRender);
}

void PlacedPhrase::_CountSounding(int32 table)
{
	// The song player's table is the real-time thread's, which counts nothing.
	if (table == kSoundingForRender && fSoundingLive[table] > 0)
		sSoundingSerial.fetch_add(1, std::memory_order_relaxed);
}

void PlacedPhrase::_RenderMidi(int32 from, int32 to, NoteEventSink* buffer, int32 table)
{
	int32 count = fRendered.CountEvents();
	if (count > kMaxSoundingEventIndex + 1)
		count = kMaxSoundingEventIndex + 1;

	// Notes that ended before this window still owe their note-off, with the key their
	// note-on used (the event may have resolved to another key since, or be gone when the
	// rendered copy was rebuilt shorter). Only the events between the lowest and highest
	// recorded index can be sounding.
	int32 first = kMaxSoundingEventIndex + 1;
	int32 last = -1;
	const uint32* slots = fSoundingSlots[table].get();
	for (int32 slot = 0; slot < fSoundingCount[table]; slot++) {
		if (slots[slot] == kFreeSlot)
			continue;
		int32 index = (int32)(slots[slot] & kSlotIndexMask);
		if (index < first)
			first = index;
		if (index > last)
			last = index;
	}
	for (int32 i = first; i <= last; i++) {
		int32 recorded = GetSoundingKey(i, table);
		if (recorded < 0)
			continue;
		const PhraseEvent* event = i < count ? fRendered.GetEvent(i) : nullptr;
		if (event != nullptr && NoteEnd((int64)fPosition + event->fStart, *event) >= from)
			continue;
		uint32 velocity = event != nullptr ? (uint32)VelocityOf(event->fLevel) : 0;
		buffer->AddAtTick(from, kNoteOff, velocity, (uint16)recorded);
		_SetSoundingKey(i, -1, table);
	}

	// Variations (strumming, swing, humanising) leave the copy out of start order: every event
	// is looked at, not only those up to the first past the window.
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent& event = *std::as_const(fRendered).GetEvent(i);
		int64 start = (int64)fPosition + event.fStart;
		if (start >= to)
			continue;
		bool playable = event.fKey >= 0 && event.fKey <= 127;
		if (playable && start >= from) {
			// The event was moved and is starting again while its earlier note sounds.
			int32 previous = GetSoundingKey(i, table);
			if (previous >= 0 && previous <= 127)
				buffer->AddAtTick((int32)start, kNoteOff, 0, (uint16)previous);
			buffer->AddAtTick((int32)start, kNoteOn, (uint32)NoteOnVelocity(event.fLevel),
				(uint16)event.fKey);
			_SetSoundingKey(i, event.fKey, table);
		}
		int64 end = NoteEnd(start, event);
		if (end < from || end >= to)
			continue;
		int32 recorded = GetSoundingKey(i, table);
		if (recorded >= 0 && recorded <= 127) {
			buffer->AddAtTick((int32)end, kNoteOff, (uint32)VelocityOf(event.fLevel),
				(uint16)recorded);
			_SetSoundingKey(i, -1, table);
		}
	}
}

void PlacedPhrase::GetEventSpan(int32* from, int32* to) const
{
	int32 count = fRendered.CountEvents();
	if (count > kMaxSoundingEventIndex + 1)
		count = kMaxSoundingEventIndex + 1;
	int64 low = INT64_MAX;
	int64 high = INT64_MIN;
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent& event = *std::as_const(fRendered).GetEvent(i);
		int64 start = (int64)fPosition + event.fStart;
		low = std::min(low, start);
		high = std::max(high, NoteEnd(start, event) + 1);
	}
	if (low > high) {
		*from = *to = fPosition;
		return;
	}
	*from = (int32)std::clamp<int64>(low, INT32_MIN, INT32_MAX);
	*to = (int32)std::clamp<int64>(high, INT32_MIN, INT32_MAX);
}

uint64 PlacedPhrase::SoundingNotesDigest(int32 table) const
{
	table &= 1;
	if (fSoundingLive[table] == 0)
		return 0;
	const uint32* slots = fSoundingSlots[table].get();
	uint64 digest = 0;
	for (int32 i = 0; i < fSoundingCount[table]; i++) {
		if (slots[i] != kFreeSlot)
			digest += MixBits(slots[i]);
	}
	return digest;
}

bool PlacedPhrase::HasSoundingNotes(int32 table) const
{
	return fSoundingLive[table & 1] > 0;
}
