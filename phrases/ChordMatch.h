// Matching a set of sounding keys against every chord of the chord database on every root.
#pragma once

#include "framework/PTypes.h"
#include "music/Chord.h"

class ChordDB;

// Chords kept per list of a result.
constexpr int32 kChordMatchListSize = 32;
// Candidates collected per list while scanning the database.
constexpr int32 kChordCandidateLimit = 128;
// The best score that list mode reports.
constexpr int32 kChordListModeScore = 13;
// Failures and score sum of a partition buffer that holds none yet.
constexpr int32 kNoPartitionScore = 0x7FFF;
// Parts of one partition of a stretch into beats.
constexpr int32 kChordPartitionParts = 12;
// Keys of a key table (one int32 flag per MIDI key).
constexpr int32 kKeyTableSize = 128;

// Mode flags of FindChordCandidates.
enum {
	kChordMatchListMode = 0x1,
};

// The analysis of one stretch. The counts are zeroed by every analysis; start and length
// belong to the caller, failures and score sum to the partition search.
struct ChordMatchResult {
	ChordMatchResult();

	void ClearCounts();

	// Beats.
	int32 fStart;
	int32 fLength;
	// Distinct pitch classes, a split-off bass not counted.
	int32 fPitchClassCount;
	int32 fBestCount;
	// Best mode: the lowest extra-note count; list mode: kChordListModeScore; 0 when list A
	// is empty.
	int32 fBestScore;
	// Chords containing every played pitch class.
	int32 fCandidateTotal;
	int32 fFailures;
	int32 fScoreSum;
	int32 fListBCount;
	// Chords containing every played pitch class, with the number of their notes not played.
	Chord fListA[kChordMatchListSize];
	int32 fListAExtra[kChordMatchListSize];
	// Chords all of whose notes were played, with the number of played pitch classes outside
	// them (1 to 3).
	Chord fListB[kChordMatchListSize];
	int32 fListBOutside[kChordMatchListSize];
};

// A chord found in a placement, with its start and length in beats counted from the beat at or
// before the placement's position.
struct FittedChord {
	Chord fChord;
	int32 fStart;
	int32 fLength;
};

// keys holds kKeyTableSize flags (non-zero = the key sounds). The lowest key becomes the bass of
// every candidate when it lies below bassLimit and its pitch class sounds nowhere else. Returns
// the number of distinct pitch classes, which are written ascending to the front of keys.
// Safe to run on several threads at once over a database that nobody changes meanwhile.
int32 FindChordCandidates(int32* keys, uint32 modeFlags, int16 bassLimit, const ChordDB* database,
	ChordMatchResult* result);
