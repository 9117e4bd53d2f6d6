// The plain records of the piano roll: a chord or scale span shaded behind the notes, and a group
// of notes of equal key that overlap in time in different phrases.
#pragma once

#include "framework/PTypes.h"

struct PhraseEvent;

constexpr int32 kOverlayMaxPitches = 16;
constexpr int32 kPitchClasses = 12;

// One chord or scale span: start <= tick < start + length. A chord record holds the chord's
// absolute pitches (the first 16 of a larger chord), a mark per pitch class (1 a chord tone, 2
// one that also lies more than an octave above the lowest pitch), its bass and lowest pitch (-1
// without a chord). A scale record holds the scale's pitch classes, a mark per pitch class (1 in
// the scale) and its root as bass (-1 without a scale); lowest is not used.
struct PhraseOverlay {
	int32 fStart = 0;
	int32 fLength = 0;
	int32 fCount = 0;
	int16 fPitches[kOverlayMaxPitches] = {};
	uint8 fMarks[kPitchClasses] = {};
	int16 fBass = -1;
	int16 fLowest = -1;

	bool Covers(int32 tick) const { return fStart <= tick && tick - fStart < fLength; }
};

// Notes of different phrases that sound the same key at the same time, made and dropped within
// one overlap analysis. At most kMaxMembers notes; a note is a member once.
class OverlapGroup {
public:
	static constexpr int32 kSlots = 32;
	static constexpr int32 kMaxMembers = 31;

	// start is the note's absolute start tick (its phrase's position plus its own start).
	void AddNote(PhraseEvent* note, int32 start);
	int32 CountNotes() const { return fCount; }
	PhraseEvent* NoteAt(int32 index) const { return fNotes[index]; }
	int32 StartAt(int32 index) const { return fStarts[index]; }

private:
	int32 fCount = 0;
	PhraseEvent* fNotes[kSlots] = {};
	int32 fStarts[kSlots] = {};
};
