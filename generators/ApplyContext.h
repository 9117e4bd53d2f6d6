// The generator context: the musical situation of one placement (meter, tempo, position, chord,
// scale, end marks) flattened into two parallel arrays of four-character tags and 32-bit values,
// which a track builds and every apply function may read.
#pragma once

#include "framework/PTypes.h"

class Chord;
class PlacedPhrase;
class Scale;

// Entries including the terminating 0 tag.
constexpr int32 kApplyContextCapacity = 64;

// An indexed tag is its base code plus the index: 'Ch00' + 2 = 'Ch02', index 10 gives 'Ch0:'.
constexpr uint32 ContextTag(uint32 base, int32 index)
{
	return base + (uint32)index;
}

// The two arrays of a context. Writers never go past the capacity: an entry that would take the
// last slot is dropped, so that the terminator always remains.
struct ApplyContext {
	ApplyContext() { Clear(); }

	void Clear();
	// The entries before the terminator.
	int32 CountEntries() const;
	// Appends an entry before the terminator; false (nothing written) when the context is full.
	bool Add(uint32 tag, int32 value);
	// Appends base + k for k = 0 .. count - 1; returns the number written.
	int32 AddIndexed(uint32 base, int32 count, const int32* values);

	uint32 fTags[kApplyContextCapacity];
	uint32 fValues[kApplyContextCapacity];
};

// What the track knows about the placement it builds a context for. Units and chords are
// resolved by the caller through the structure's inheritance.
struct GeneratorContextSource {
	int32 fBeatsPerBar = 0;
	float fTempo = 0.0f;
	int32 fPosition = 0;
	int32 fLength = 0;
	// The unit's chord and scale; null when the unit has none. The chord is voiced for the
	// guitar when fGuitarTrack is set.
	Chord* fChord = nullptr;
	const Scale* fScale = nullptr;
	int32 fUnitStart = 0;
	int32 fUnitLength = 0;
	// The chord of the end unit when that unit differs from the placement's and has one.
	Chord* fEndChord = nullptr;
	const Scale* fEndScale = nullptr;
	bool fGuitarTrack = false;
	// Its transposition moves the 'Ct' and 'CT' pitches (never on guitar-chord tracks); null
	// leaves them equal to the plain ones.
	const PlacedPhrase* fPlacement = nullptr;
	// The placement ends where its line ends, the line where its verse ends, the verse where
	// the song ends.
	bool fLineEnd = false;
	bool fVerseEnd = false;
	bool fSongEnd = false;
};

// Rebuilds the context from the source in the fixed entry order; entries that do not fit are
// dropped. Guitar voicing is looked up here when the source asks for it.
void BuildGeneratorContext(ApplyContext* context, const GeneratorContextSource& source);
// Appends the first note of the following placement ('Xnot', 'Xflg', 'Xidx', 'Xofs') when its
// key is above 0 and all four entries fit; true when they were written.
bool AddFollowingNote(ApplyContext* context, int32 key, uint32 flags, int32 index, int32 offset);

// Accessors. They walk from index 0 to the terminator; a null tags array reads as empty.
bool HasContextTag(const uint32* tags, uint32 tag);
// The value of the first occurrence; 0 when absent.
int32 GetContextInt(const uint32* tags, const uint32* values, uint32 tag);
float GetContextFloat(const uint32* tags, const uint32* values, uint32 tag);
// Values are 32 bits wide, so only handles that fit in them survive the round trip.
void* GetContextPointer(const uint32* tags, const uint32* values, uint32 tag);

// -1, 0 or 1 for two signed 16-bit keys given by pointer, in the runtime's qsort form.
int CompareInt16Keys(const void* a, const void* b);
