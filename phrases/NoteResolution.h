// Turning relative notes into MIDI keys under a chord and a scale, and the velocities that
// rhythm level codes stand for.
#pragma once

#include "framework/PTypes.h"

class Chord;
class Scale;
struct PhraseEvent;

// The key of one event under the chord and scale; kUnresolvedKey (-1000) when it cannot be
// resolved. Sets or clears kEventResolvedBeyond of the event. The chord is voiced for the scale
// and, with applyTranspose, moved by inversion in place.
int32 ResolveEventKey(PhraseEvent* event, Chord* chord, const Scale* scale, bool applyTranspose,
	bool allowBeyond, int32 transposeMode, int32 transposeAmount);

// The velocity of a level code: a velocity as it is, -1 strong 100, -2 medium 80, -3 weak 60,
// any other negative code 40.
int32 RhythmLevelToVelocity(int8 levelCode);

// Building blocks shared with the placement's resolver

// What a relative note is resolved against. The scale form reads degreeScale, everything else
// scale; the keys are the voiced chord keys, as transposed.
struct NoteResolutionContext {
	const int16* fChordKeys;
	int32 fChordCount;
	const Scale* fScale;
	const Scale* fDegreeScale;
	int32 fBassKey;
	// Added to the index of an absolute note.
	int32 fAbsoluteShift;
	bool fAllowBeyond;
	// The extended notes, or null to have them worked out for each note that needs them.
	const int16* fExtendedNotes;
	int32 fExtendedCount;
};

// The scale notes (root + interval, without octave) whose pitch class no chord key has; a
// single 0 when there are none. out has room for kScaleMaxIntervals entries.
int32 FindExtendedNotes(const NoteResolutionContext& context, int16* out);

// The key of the event's form for the index (before its offset and octave), or
// kUnresolvedKey. May set kEventResolvedBeyond in *flags.
int32 ResolveFormKey(const PhraseEvent& event, int32 index, const NoteResolutionContext& context,
	uint32* flags);
// Keys, offsets and transpositions read from a file can be anything: a key and what is added
// to it are bounded to this, far beyond any note yet far from the ends of int32, so that every
// further step stays defined.
constexpr int32 kKeyBound = 1 << 24;
int32 BoundKey(int64 key);
// Applies the event's offset, in the unit its flags select, to a key (bounded first).
int32 ApplyRelativeOffset(int32 key, const PhraseEvent& event, const Scale& scale);
// Whether the key's pitch class is that of a note of the scale.
bool IsScalePitchClass(const Scale& scale, int32 key);
// Pitch class 0..11 of any key, also of negative ones.
int32 KeyPitchClass(int32 key);
