// A chord progression: a name and an owned, ordered list of chord copies.
#pragma once

#include "framework/PList.h"
#include "framework/PTypes.h"

class Chord;
class ChunkStream;

constexpr int32 kProgressionNameSize = 256;
// A stored "cprg" chunk never holds more chords than this.
constexpr int32 kProgressionMaxChunkChords = 256;

class ChordProgression {
public:
	ChordProgression();
	ChordProgression(const ChordProgression& other);
	ChordProgression& operator=(const ChordProgression& other);
	~ChordProgression();

	// Replaces the chords by copies of the other's and takes its name; a null other only
	// empties this progression.
	void CopyFrom(const ChordProgression* other);
	// Deletes every chord and empties the list; pointers from ChordAt die with it.
	void ClearList();

	const char* GetName() const { return fName; }
	void SetName(const char* name);
	int32 CountChords() const { return fChords.CountItems(); }
	// The progression's own chord; null out of range.
	Chord* ChordAt(int32 index) const;
	// Appends a copy of the chord.
	void AddChord(const Chord& chord);
	void RemoveChordAt(int32 index);
	// Appends copies of the chords before index to first and of the rest to second. A
	// negative index means half the chords; 0 counts as 1; fewer than two chords go to both.
	void SplitAt(ChordProgression* first, ChordProgression* second, int32 index) const;
	// The chords' display names joined by " - ", cut to size; empty without chords.
	void FormatChordNames(char* out, size_t size) const;

	// Persistence: the "cprg" chunk.
	status_t WriteChunk(ChunkStream* stream) const;
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

	char fName[kProgressionNameSize];

private:
	PList fChords;
};
