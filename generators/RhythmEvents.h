// The working record of one rhythm position and the staged random decisions that the rhythm and
// note generators take over an array of them: placing events, stress levels, repetitions,
// polyphony, note lengths and note choice. Every draw comes from the program's Random; the
// number and order of the draws of each stage decide what a stored seed reproduces.
#pragma once

#include <vector>

#include "framework/PTypes.h"

class Phrase;

constexpr int32 kRhythmSlotMaxNotes = 128;
// Callers allocate this many zeroed slots beyond the count.
constexpr int32 kRhythmSlotSpare = 16;

// Polyphony values of a slot.
constexpr int32 kSlotUndecided = 0;
constexpr int32 kSlotMonophonic = 1;
constexpr int32 kSlotFullChord = 100;

// Repetition links of a slot.
constexpr int32 kSlotOwnNotes = 0;
constexpr int32 kSlotRepeatsPrevious = -1;
constexpr int32 kSlotRepeatsSecondPrevious = -2;

// The weight that takes a slot out of the current choice.
constexpr float kSlotExcluded = -1.0f;

// Note flag words the stages write.
constexpr uint32 kChordNoteFlags = 0x941;
constexpr uint32 kScaleNoteFlags = 0x841;
constexpr uint32 kBassNoteFlags = 0x890;
constexpr uint32 kTopChordNoteFlags = 0xA41;

// Selection hint bits of ChooseNotes.
enum {
	kHintBassNote = 0x1,
	kHintTopNote = 0x2,
	kHintBelowTopNote = 0x4,
	kHintAboveTopNote = 0x8,
};

// Grid hint bits of PlaceRhythmSlots.
enum {
	kHintHalfBeats = 0x1,
	kHintQuarterBeats = 0x2,
	kHintEighthBeats = 0x4,
	kHintFirstSlot = 0x100,
};

struct RhythmSlot {
	// Ticks within the phrase.
	int32 fStart;
	// kSlotOwnNotes, kSlotRepeatsPrevious or kSlotRepeatsSecondPrevious.
	int32 fLink;
	int32 fPolyphony;
	// -1 strong, -2 medium, -3 weak.
	int32 fLevel;
	// Ticks.
	int32 fLength;
	float fWeight;
	int32 fNoteCount;
	int32 fNoteFlags[kRhythmSlotMaxNotes];
	// Chord- or scale-relative; -1 is the highest chord note.
	int32 fNoteIndexes[kRhythmSlotMaxNotes];
	int32 fNoteOffsets[kRhythmSlotMaxNotes];
};

// Numbers from fractions
// One draw of the program's Random as a fraction in [0, 1).
float DrawFraction();
// 0 below 0, n - 1 above 0.99, else x * n truncated.
int32 ScaleIndex(int32 n, float x);
// x * n + 0.5 truncated.
int32 RoundFraction(int32 n, float x);

// Array operations (count slots at slots)
void SortSlotsByStart(int32 count, RhythmSlot* slots);
bool SameNotes(const RhythmSlot& a, const RhythmSlot& b);
void RandomizeSlotWeights(int32 count, RhythmSlot* slots);
// The first slot of the largest weight above kSlotExcluded; -1 when none.
int32 IndexOfLargestWeight(int32 count, const RhythmSlot* slots);
// The index of the first value larger than every value before it and than -1.0 (on equal values
// the lowest index wins); -1 when count is 0 or no value exceeds -1.0.
int32 IndexOfLargestValue(int32 count, const float* values);
// The indexes of the values above floor, largest first and the lower index first among equal
// ones: the order in which picking the largest value again and again (IndexOfLargestValue,
// each pick taken out of the choice) takes them, found in one sort.
void OrderByLargestValue(int32 count, const float* values, float floor, std::vector<int32>* order);
// 1000.0 for k below 1, else the k-th largest distinct weight above kSlotExcluded, or
// kSlotExcluded when there are fewer.
float NthLargestWeight(int32 count, const RhythmSlot* slots, int32 k);
int32 CountUnlinkedSlots(int32 count, const RhythmSlot* slots);
// In a sorted array: the slot starting at tick; -1 when none.
int32 FindSlotByStart(int32 count, const RhythmSlot* slots, int32 tick);
// In a sorted array: the slots whose start is a multiple of grid.
int32 CountSlotsOnGrid(int32 count, const RhythmSlot* slots, int32 grid);

// Stages
// Places up to count positions on a grid over length ticks chosen from the density and the
// grid hints, in a meter of beatsPerBar; returns the number placed, sorted by start.
int32 PlaceRhythmSlots(int32 count, RhythmSlot* slots, int32 length, uint32 hints,
	int32 beatsPerBar);
// Mode 1 all strong, 2 strong on beats, 3 strong, medium on half beats, weak elsewhere.
void AssignStressLevels(int32 count, RhythmSlot* slots, int32 length, int32 mode);
void MarkRepetitions(int32 count, RhythmSlot* slots, int32 length, float repeatLastShare,
	float repeatNextToLastShare);
// chordNotes is the number of chord notes available.
void AssignPolyphony(int32 count, RhythmSlot* slots, int32 length, float fullShare,
	float monophonicShare, uint32 partialMask, int32 chordNotes);
// Mode 0 to the next start, 1 the shortest such distance (at most 1024), m >= 2 256 >> (m - 2).
void SetSlotLengths(int32 count, RhythmSlot* slots, int32 length, int32 mode);
void ChooseNotes(int32 count, RhythmSlot* slots, int32 length, float chordShare,
	uint32 selectionHints, int32 chordNotes);

// Every event lasts until the next event's start, the last one until length; returns the event
// count (an empty phrase is left as it is).
int32 SetEventLengthsToNext(Phrase* phrase, int32 length);
