// A phrase: a named list of note events over a length in ticks, optionally made by a generator
// Modificator (with a rhythm generator before it) or sounding audio samples instead of events.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/PList.h"
#include "framework/PTypes.h"

#include "PhraseEvent.h"

class ChunkStream;
class Modificator;

constexpr int32 kPhraseNameSize = 128;
constexpr int32 kPhraseGroupSize = 256;
constexpr int32 kPhraseRhythmNameSize = 64;
constexpr int32 kPhraseAudioFileNameSize = 1024;
constexpr int32 kPhraseInlineEvents = 20;
// Heap event arrays grow by this many slots beyond each need.
constexpr int32 kPhraseEventGrowStep = 80;
// No song is longer: phrase lengths and event times (ticks) read from files stay within it.
constexpr int32 kMaxPhraseTicks = 0x7FFFFF;
// No phrase holds more events: a placement sounds no more (its table of sounding notes), and
// readers, generators and edits stop there, whatever a file or a generator's parameters ask.
constexpr int32 kMaxPhraseEvents = 0xFFFF;

// Ticks from a file, held between lowest and the longest song: the rule every reader of phrase
// lengths and event times applies.
inline int32 BoundedPhraseTicks(int32 ticks, int32 lowest)
{
	return ticks < lowest ? lowest : (ticks > kMaxPhraseTicks ? kMaxPhraseTicks : ticks);
}

// Phrase flags
enum {
	kPhraseHasRhythmGenerator = 0x40,
	kPhraseRhythmGenerator = 0x80,
	kPhraseGenerator = 0x100,
	kPhraseRegenerate = 0x200,
	kPhraseFixedOutput = 0x800,
	kPhraseAlwaysRegenerate = 0x1000,
	kPhraseNeedsNextChord = 0x2000,
	kPhraseSecondPass = 0x4000,
	kPhraseMorpher = 0x8000,
	kPhraseMorphOption = 0x10000,
	kPhraseAudio = 0x20000,
	kPhraseLine = 0x40000,
	kPhraseFreehandLine = 0x80000,
};

// Index lists are PLists whose items are the integers themselves.
inline void AddIndexItem(PList* list, int32 index)
{
	list->AddItem(reinterpret_cast<void*>((intptr_t)index));
}

inline int32 IndexItemAt(const PList& list, int32 position)
{
	return (int32) reinterpret_cast<intptr_t>(list.ItemAt(position));
}

// No lock of its own: the owner serialises access (a track's placements under its lock).
class Phrase {
public:
	Phrase();
	~Phrase();

	Phrase(const Phrase&) = delete;
	Phrase& operator=(const Phrase&) = delete;

	// Copying. The explanation is never copied; without copyGenerators the copy has none.
	Phrase& Assign(const Phrase& source, bool copyGenerators);
	Phrase& CopyFrom(const Phrase& source) { return Assign(source, true); }
	// True when CopyFrom(source) would change nothing this phrase stores or plays: neither
	// holds a generator, an explanation or an audio overview, and every field and every event
	// is the same, but for what resolution and the editors keep in an event as they work
	// (fHarmonyClass, fEditorMarks, fEditorWords) and for whether each phrase knows that none
	// of its events is selected. False whenever that cannot be told.
	bool HoldsCopyOf(const Phrase& source) const;

	// Fields
	// Ticks; 0 for a phrase that fits any length.
	int32 Length() const { return fLength; }
	void SetLength(int32 ticks) { fLength = ticks; }
	const char* Name() const { return fName; }
	void SetName(const char* name);
	const char* Group() const { return fGroup; }
	void SetGroup(const char* group);
	// The help text of a database phrase, or null.
	const char* Explanation() const { return fExplanation; }
	void SetExplanation(const char* text);
	const char* RhythmGeneratorName() const { return fRhythmGeneratorName; }
	void SetRhythmGeneratorName(const char* name);
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags) { fFlags = flags; }
	void AddFlags(uint32 flags) { fFlags |= flags; }
	void ClearFlags(uint32 flags) { fFlags &= ~flags; }
	bool IsGenerator() const { return (fFlags & kPhraseGenerator) != 0; }
	bool IsAudio() const { return (fFlags & kPhraseAudio) != 0; }
	// The number of parameters the phrase requires; 0 matches any.
	int32 RequiredParamCount() const { return fRequiredParamCount; }
	void SetRequiredParamCount(int32 count) { fRequiredParamCount = count; }

	// Generators; ownership stays with the phrase.
	Modificator* GetGenerator() const { return fGenerator; }
	Modificator* GetRhythmGenerator() const { return fRhythmGenerator; }
	// The phrase takes ownership and deletes the one it had; null removes it.
	void AdoptGenerator(Modificator* generator);
	void AdoptRhythmGenerator(Modificator* generator);

	// Audio
	const char* AudioFileName() const { return fAudioFileName; }
	void SetAudioFileName(const char* path);
	const float* Samples() const { return fSamples.get(); }
	// The samples themselves, shared by every copy of the phrase and never changed: a reader
	// that keeps them (the song player) keeps them alive past the phrase.
	std::shared_ptr<const float[]> SharedSamples() const { return fSamples; }
	const float* Overview() const { return fOverview; }
	int32 Channels() const { return fChannels; }
	int32 Frames() const { return fFrames; }
	int32 OverviewCount() const { return fOverviewCount; }
	// The tempo at which the audio's length in ticks was last computed.
	float AudioTempo() const { return fAudioTempo; }
	// Loads the audio file named by the phrase for the tempo: P_NOT_FOUND when it cannot be
	// opened, P_DAMAGED when it does not read as a WAV or AIFF file, P_BAD_VALUE for a sample
	// format other than 16- or 24-bit PCM of one or two channels, -1 when it cannot be used
	// otherwise (no memory, no conversion to the output rate).
	status_t LoadAudioFile(float tempo);
	// Names the audio file (null: none) and loads it.
	status_t LoadAudio(const char* path, float tempo);
	// Makes the phrase an audio phrase named "audio" over a copy of interleaved stereo frames at
	// the output rate, its length taken at tempo 120; -1 for frames without a buffer or when
	// no memory is left (the phrase is then unchanged).
	status_t SetAudioBuffer(const float* samples, int32 frames);
	// Adds the samples from frame position on into out (interleaved stereo), the gain moving
	// from startGain to endGain over the frames added. For the audio thread: no allocation.
	void RenderAudio(int64 position, float* out, int32 frames, float startGain,
		float endGain) const;
	// The same over samples of channels (1 or 2) values per frame, sampleFrames long.
	static void MixSamples(const float* samples, int32 channels, int32 sampleFrames, int64 position,
		float* out, int32 frames, float startGain, float endGain);
	// Replaces the overview by the peaks of the first channel, one per block of rate / 128
	// frames; samples hold Channels() values per frame.
	void ComputeWaveOverview(const float* samples, int32 frames, int32 rate);

	// Events. Pointers stay valid until the next operation that adds events.
	int32 CountEvents() const { return fEventCount; }
	PhraseEvent* Events();
	const PhraseEvent* Events() const { return fEvents; }
	// Null when index is negative or not below the count.
	PhraseEvent* GetEvent(int32 index);
	const PhraseEvent* GetEvent(int32 index) const;
	// Removes every event and keeps the storage.
	void MakeEmpty();
	// Heap slots in use, 0 while the inline array holds the events.
	int32 EventCapacity() const { return fCapacity; }
	bool UsesInlineEvents() const { return fEvents == fInlineEvents; }

	// Room for count more events, as far as kMaxPhraseEvents allows.
	void ReserveEvents(int32 count);
	// Whether another event fits (below kMaxPhraseEvents); the adding calls below drop an
	// event that does not.
	bool HasRoomForEvent() const { return fEventCount < kMaxPhraseEvents; }
	// Appends a copy after the last event, whatever its start.
	void AddEvent(const PhraseEvent& event);
	// The first event starting at tick, or -1.
	int32 IndexOfStart(int32 tick) const;
	// Inserts a copy after every event starting at or before it; returns its index, or -1 when
	// the phrase is full.
	int32 InsertEvent(const PhraseEvent& event, bool trimPrevious);
	// Inserts a copy, cutting an equal note that sounds at its start and cutting the new one at
	// the next equal note; may shorten *event. -1 when the sounding note would become shorter
	// than minimumLength or the phrase is full (nothing changes).
	int32 InsertEventMerging(PhraseEvent* event, int32 minimumLength);
	void RemoveEvent(int32 index);
	void RemoveEventsAt(int32 tick);
	// Removes the events at the ascending indexes of the list.
	void RemoveEvents(const PList& indexes);
	void ShiftEventsFrom(int32 index, int32 delta);
	// Sorts the events when they are out of start order; true when it sorted.
	bool SortEvents();

	// Queries over the events
	int32 CountGridPositions() const;
	// Adds the indexes of the events at the n-th distinct grid position (negative n counts back
	// from the last event).
	void EventsAtGridIndex(PList* list, int32 n) const;
	void EventPointersAtGridIndex(PList* list, int32 n);
	bool HasGridPositionIn(int32 from, int32 to) const;
	int32 IndexOfShortestEvent() const;
	int32 IndexOfLongestEvent() const;
	void FindShortestEvents(PList* list) const;
	void FindLongestEvents(PList* list) const;
	// Onset intervals; the gap before a first note that starts after 0 is reported as -1.
	void FindShortestIntervals(PList* list, int32 ignored, int32 length) const;
	void FindLongestIntervals(PList* list, int32 ignored, int32 length) const;
	void FindEventsStartingAt(PList* list, int32 tick) const;
	void FindEventsEndingAt(PList* list, int32 tick) const;
	// The earliest-starting and the latest-ending event; both -1 for an empty phrase.
	void FindFirstAndLastEvent(int32* first, int32* last) const;
	// The highest key in 0..127; 0 when none.
	int32 GetHighestKey() const;
	int32 GetHighestKeyInRange(int32 from, int32 length) const;
	void CollectUsedKeys(PList* list) const;
	int32 FindEqualEvent(const PhraseEvent& event) const;
	bool HasAbsoluteEvents() const;
	bool HasResolvedKeys() const;
	// The only selected event, or -1.
	int32 GetSingleSelectedEvent() const;
	int32 CountSelected() const;

	// Flag and mark resets
	// Unselects every event; true when one was selected. A phrase known to have no selected
	// event (ClearSelection or NoteWhetherSelected found none, and nothing since could have
	// selected one) is not looked through again.
	bool ClearSelection();
	// Whether any event is selected, looked through without changing anything; when none is,
	// the phrase remembers it for ClearSelection.
	bool NoteWhetherSelected();
	void SelectAll();
	void SelectEvent(int32 index);
	void ClearGeneratedFlags();
	void ClearCachedKeys();
	void ResetLevels();
	void ResetConnectionMarks();
	void ResetEventMarks(bool second);

	// Edits
	void RemoveUnplayableEvents();
	// Cuts the events to [0, length); a length below 1 means the phrase's. True when any event
	// changed or went.
	bool ClipToLength(int32 length, bool removeEarly);
	// One 64-tick chord-root note per distinct onset.
	void ReduceToRhythm();
	// A generator phrase keeps its last notes and becomes an ordinary phrase.
	void RemoveGenerators();
	// Moves and cuts the phrase to whole beats; returns the shift.
	int32 TrimToBeats();
	void DuplicateSelected();
	void SplitEvent(int32 index, int32 tick);
	// Joins with the nearest same-key neighbour; returns the joined event's index, -1 when no
	// event qualifies.
	int32 JoinEvent(int32 index, bool backward);
	void RotateEvents(int32 delta, int32 length);
	void RepeatToLength(int32 period, int32 length);
	void RemoveDuplicateNotes();

	// Persistence: the "pdef" chunk. Writing turns stored accent codes 1..3 into -1..-3.
	status_t WriteChunk(ChunkStream* stream);
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

private:
	// Anything that may put a selected event in (a pointer to the events handed out, events
	// copied in, a selection) forgets that none is selected.
	void _EventsMayChange();
	void _Reset();
	void _ReleaseAudio();
	void _InsertAt(int32 index, const PhraseEvent& event);
	void _ReadEvents(ChunkStream* stream, int32 version, int32 payloadEnd);
	status_t _ReadGenerator(ChunkStream* stream, int32 payloadEnd);
	void _ReadRhythmGenerator(ChunkStream* stream);
	void _ReadAudio(ChunkStream* stream);
	void _FindExtremeIntervals(PList* list, int32 length, bool shortest) const;

	int32 fLength;
	char fName[kPhraseNameSize];
	char fGroup[kPhraseGroupSize];
	char* fExplanation;
	char fRhythmGeneratorName[kPhraseRhythmNameSize];
	uint32 fFlags;
	char fAudioFileName[kPhraseAudioFileNameSize];
	std::shared_ptr<const float[]> fSamples;
	float* fOverview;
	int32 fChannels;
	int32 fFrames;
	int32 fOverviewCount;
	float fAudioTempo;
	int32 fEventCount;
	PhraseEvent fInlineEvents[kPhraseInlineEvents];
	PhraseEvent* fEvents;
	// Known that no event is selected (false: not known). Atomic, as a render on another thread
	// may hand out the events of a placement's rendered copy while the window's thread clears a
	// selection.
	std::atomic<bool> fNoneSelected{true};
	int32 fCapacity;
	int32 fRequiredParamCount;
	Modificator* fGenerator;
	Modificator* fRhythmGenerator;
};
