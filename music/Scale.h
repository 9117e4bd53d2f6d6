// The scale value type: a named set of up to twelve intervals above a root pitch class.
#pragma once

#include "framework/PTypes.h"

class Chord;
class ChunkStream;

constexpr int32 kScaleNameSize = 32;
constexpr int32 kScaleMaxIntervals = 12;
constexpr int32 kScaleDisplaySize = 64;

// Copied whole by assignment; owns no heap memory. The fields are public because the song
// structure, the inspectors and the phrase code read them directly.
class Scale {
public:
	Scale();
	// Copies the name and up to twelve intervals; the names "Major" and "tmp" are reserved
	// and always give the major and the chromatic scale.
	Scale(const char* name, int32 count, const int16* intervals);
	Scale(const Scale& other) = default;
	Scale& operator=(const Scale& other) = default;
	// Releases nothing: a scale is copied byte for byte into messages and structures.
	~Scale() = default;

	// Access
	const char* GetName() const { return fName; }
	void SetName(const char* name);
	int16 GetRoot() const { return fRoot; }
	void SetRoot(int32 root) { fRoot = (int16)root; }
	int32 CountIntervals() const { return fCount; }
	// 0 for an index outside the scale.
	int16 IntervalAt(int32 index) const
	{
		if (index < 0 || index >= fCount || index >= kScaleMaxIntervals)
			return 0;
		return fIntervals[index];
	}
	// Replaces the intervals; at most twelve are taken.
	void SetIntervals(int32 count, const int16* intervals);

	// Tests
	bool IsValid() const;
	bool IsHeptatonic() const { return fCount == 7; }
	bool Equals(const Scale& other) const;
	bool Contains(int32 pitch) const;
	bool ContainsInterval(int32 value) const;
	int32 DegreeOf(int32 pitch) const;
	// Every note of the chord (scale-degree roots resolved through this scale); a chord
	// without notes fits.
	bool ContainsChord(const Chord& chord) const;
	// 0 major, 1 minor, 2 diminished, 3 anything else, from the chord's first three notes.
	int32 GetChordQuality(const Chord& chord) const;

	// Harmony
	// 1 major, 2 minor, 4 diminished, 8 augmented, 0 none (also for a degree outside the scale).
	int32 GetTriadOnDegree(int32 degree) const;
	// One byte per degree into out (room for CountIntervals() bytes): 0 major, 1 minor,
	// 2 diminished, 3 other.
	void TriadQualities(uint8* out) const;
	// 0 major, 1 minor, -1 neither.
	int32 GetTonality() const;
	// The chord that founds the key, from the global chord database.
	void GetTonicChord(Chord* out) const;

	// Pitches and steps
	// The degree used to write pitch relative to the scale; -1 for a scale without intervals.
	// The pitch is root + 60 + interval + offset + 12 * octave.
	int32 NearestNote(int32 pitch, int8* offset, int8* octave) const;
	// 1, with the count of scale steps between the pitches in steps; 0 when requireInScale is
	// set and the target is not in the scale.
	int32 StepsBetween(int32 from, int32 to, int8* steps, bool requireInScale) const;
	// "<root note name> <name>", built in the display buffer.
	const char* GetFullName();

	// Copies the named scale of the global scale database and sets the root; -1 when the
	// database has no such scale (the scale is then left as it was).
	status_t SetByName(const char* name, int32 root);

	// Persistence: the "scal" chunk.
	status_t WriteChunk(ChunkStream* stream) const;
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

	char fName[kScaleNameSize];
	int16 fRoot;
	int32 fCount;
	int16 fIntervals[kScaleMaxIntervals];
	char fDisplayName[kScaleDisplaySize];

private:
	void _ApplyReservedNames();
};
