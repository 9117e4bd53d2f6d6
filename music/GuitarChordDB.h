// The fixed table of guitar fingerings for six strings in standard tuning, read whole from
// "DB/GuitarChords.mvDAT" and never written.
#pragma once

#include "framework/PTypes.h"

class Chord;

constexpr int32 kGuitarStrings = 6;
// Open-string MIDI pitches from the lowest string: E, A, D, G, B, E.
constexpr int16 kGuitarOpenStrings[kGuitarStrings] = {40, 45, 50, 55, 59, 64};

// The file is a plain run of entries without header or count: a NUL-terminated chord symbol
// (such as Am7 or D/F#) and six signed fret bytes, lowest string first, negative for a string
// that is not played. Entries are ordered by the first letter of their symbol, A to G. A file
// whose first byte has bit 7 set is scrambled and is descrambled whole after reading.
class GuitarChordDB {
public:
	// A file that cannot be read leaves the table empty.
	explicit GuitarChordDB(const char* path);
	~GuitarChordDB();

	GuitarChordDB(const GuitarChordDB&) = delete;
	GuitarChordDB& operator=(const GuitarChordDB&) = delete;

	// 0, or -1 when there is no table.
	status_t InitCheck() const { return fSize > 0 ? 0 : -1; }
	int32 CountEntries() const;

	// Fills out as a guitar chord (kind 1, no bass, octave 5, one absolute pitch per played
	// string, short names = the symbol); name and root are left. -1 when not found.
	[[nodiscard]] status_t GetChord(const char* symbol, Chord* out) const;
	// The same for the entry at that index, counted from the start of the table.
	[[nodiscard]] status_t GetChordAt(int32 index, Chord* out) const;

private:
	// The offset of the entry after the one at offset, or -1 when the entry is cut off.
	int32 _NextEntry(int32 offset) const;
	void _FillChord(int32 offset, Chord* out) const;

	uint8* fTable;
	int32 fSize;
	// Section starts of the letters A to G.
	int32 fSections[7];
};

extern GuitarChordDB* gGuitarChordDB;
