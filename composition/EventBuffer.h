// A growable, time-ordered array of rendered events: a track's render target (stamped in ticks)
// or a plug-in instance's timed event list (stamped in sample times). A track's rendered buffer
// can be frozen into pieces that later renders share: a render made from an earlier one then
// costs what its edit changed, not the length of the song.
#pragma once

#include <memory>
#include <vector>

#include "framework/PTypes.h"
#include "phrases/PlacementServices.h"
#include "phrases/TrackEvent.h"

class EventBuffer : public NoteEventSink {
public:
	static constexpr int32 kInitialCapacity = 256;
	// One byte per key and channel half; nothing reads it, the player only resets it.
	static constexpr int32 kNoteTableSize = 512;

	EventBuffer();
	~EventBuffer() override;

	EventBuffer(const EventBuffer&) = delete;
	EventBuffer& operator=(const EventBuffer&) = delete;

	// Inserting. At equal stamps an event goes after the ones already there, except that a
	// note-off (kind 1 or status 0x80) goes before all of them. Only the low byte of value and
	// key is stored. An event is dropped when the array cannot grow.
	void AddAtTick(int32 tick, uint8 kind, uint32 value, uint16 key) override;
	void AddAtTime(uint64 time, uint8 kind, uint8 value, uint8 key, uint8 channel);
	// Takes in the events of earlier (stamped in ticks) in one pass, in the order they would
	// have if each had been added with AddAtTick before any event of this buffer. False (the
	// buffer unchanged) when the array cannot grow.
	bool MergeEarlier(const EventBuffer& earlier);
	// A run of AddAtTick calls in any order, ending in the order the single adds would have
	// made. Between the two calls events go in at once while they land near the end; from the
	// first that would move many later events they are collected, and EndBatch sorts them and
	// merges them in with one pass. Nothing may read the buffer in between. A buffer of fixed
	// capacity (filled on the render thread) adds one by one as before.
	void BeginBatch();
	void EndBatch();

	// Makes the events a copy of other's events; false, with the buffer emptied, when the array
	// cannot grow to hold them.
	bool CopyEventsFrom(const EventBuffer& other);
	// Appends other's events [first, end) as they are, after the last event: the caller keeps
	// the order. False, with nothing appended, when the array cannot grow to hold them.
	bool AppendEventsOf(const EventBuffer& other, int32 first, int32 end);
	// Replaces the events [first, end) by other's, as they are; false, with the buffer as it
	// was, when the array cannot grow to hold them.
	bool ReplaceEventsWith(int32 first, int32 end, const EventBuffer& other);
	// In a buffer stamped in ticks: the index of the first event at tick or later.
	int32 IndexAtTick(int32 tick) const;

	// Sharing (a track's buffers, on the thread that renders them). Freeze makes the events
	// immutable, to be shared by the buffers made from them; a change of a frozen buffer copies
	// its events first (Events and the writing calls; EventAt on a const buffer does not).
	void Freeze();
	bool IsFrozen() const { return !fPieces.empty(); }
	// A render made from earlier's: its events [0, first) and [end, count) as earlier holds them,
	// shared when earlier is frozen (copied otherwise), and window's events between them. earlier
	// may be this buffer. The result is frozen. False, the buffer unchanged, when no memory is
	// left.
	bool SpliceFrom(const EventBuffer& earlier, int32 first, int32 end, const EventBuffer& window);
	// How many pieces a frozen buffer is made of (tests).
	int32 CountPieces() const { return (int32)fPieces.size(); }

	// Removing. An index outside the buffer is ignored.
	void RemoveAt(int32 index);
	// Removes the first count events with one move (a plug-in's drained events).
	void RemoveFirst(int32 count);
	// Drops events from the end while their sample time is later than time.
	void TruncateAfter(uint64 time);
	// The storage stays for the next render (a frozen buffer lets go of its pieces).
	void Clear()
	{
		if (!fPieces.empty()) {
			fPieces.clear();
			fPieceStarts.clear();
		}
		fCount = 0;
	}
	// Frees the array; the next insertion allocates a new one (a fixed capacity is released).
	void DestroyEvents();
	// Doubles the capacity; false when no memory is left or the capacity is fixed (the events
	// stay as they were). A growth on a thread with the real-time mark stops a debug build.
	bool Grow();
	// Any thread but a real-time one: gives the buffer room for capacity events and fixes it
	// there, so that filling it never allocates (the song player's window buffers, filled on the
	// render thread). What does not fit then is dropped and counted. False when no memory is
	// left (the buffer is unchanged).
	[[nodiscard]] bool SetFixedCapacity(int32 capacity);
	bool HasFixedCapacity() const { return fFixedCapacity; }
	// Events dropped because the buffer was full, since the last reset.
	int32 DroppedEvents() const { return fDropped; }
	void ResetDroppedEvents() { fDropped = 0; }
	// Called by the track on the buffer it has just rendered.
	void RenderFinished() {}

	// The sample time of the audio block a plug-in's list belongs to.
	void SetStartTime(uint64 time) { fStartTime = time; }
	uint64 StartTime() const { return fStartTime; }

	void ResetNoteTable();
	const uint8* NoteTable() const { return fNoteTable; }

	// Access. The song player writes the sample times and rewrites the note kinds in place in its
	// own window buffers; a track's buffers are only read once rendered, as a later render of a
	// clean track may keep them.
	int32 CountEvents() const { return fCount; }
	int32 Capacity() const { return fCapacity; }
	// Null outside the buffer.
	TrackEvent* EventAt(int32 index);
	const TrackEvent* EventAt(int32 index) const;
	TrackEvent* Events()
	{
		_Thaw();
		return fEvents;
	}

private:
	// Index after the last event whose stamp is not later, or before the run of events at the
	// same stamp for a note-off.
	template <typename Stamp>
	int32 _InsertionIndex(Stamp stamp, bool noteOff, Stamp (*stampOf)(const TrackEvent&)) const;
	TrackEvent* _OpenSlot(int32 index);

	// A frozen run of events, shared by the buffers made from it.
	struct Block {
		explicit Block(TrackEvent* taken, int32 taking) : events(taken), count(taking) {}
		~Block() { delete[] events; }
		Block(const Block&) = delete;
		Block& operator=(const Block&) = delete;
		TrackEvent* events;
		int32 count;
	};
	struct Piece {
		std::shared_ptr<const Block> block;
		int32 first;
		int32 count;
	};
	// A frozen buffer's pieces, in order; fPieceStarts[i] is the index of piece i's first event.
	// Empty while the buffer holds its events in fEvents.
	std::vector<Piece> fPieces;
	std::vector<int32> fPieceStarts;
	// Makes the events the buffer's own again (a copy of its pieces); false when no memory is
	// left (the buffer is then empty). An unfrozen buffer (the player's, on the render thread)
	// only looks.
	bool _Thaw() { return fPieces.empty() || _ThawPieces(); }
	bool _ThawPieces();
	const TrackEvent& _At(int32 index) const;
	// Copies the events [first, end) out, through the pieces or the array.
	void _CopyOut(int32 first, int32 end, TrackEvent* to) const;
	// Appends other's events [first, end) as pieces: shared when other is frozen.
	void _AppendPieces(const EventBuffer& other, int32 first, int32 end,
		std::vector<Piece>* pieces) const;
	void _SetPieces(std::vector<Piece>&& pieces);

	// The events of a batch, in the order they came.
	std::vector<TrackEvent> fBatch;
	bool fBatching;
	uint64 fStartTime;
	int32 fCapacity;
	int32 fCount;
	int32 fDropped;
	bool fFixedCapacity;
	TrackEvent* fEvents;
	uint8 fNoteTable[kNoteTableSize];
};
