// Expressing a played MIDI key as a relative note (chord tone, scale degree, offsets) for the
// relative-note modes of a placement.
#pragma once

#include "framework/PTypes.h"

class Chord;
class Scale;

// The relative-note fields of a key for a mode (kRelativeScaleSemitones ..
// kRelativeChordScaleSteps). Without the scale or chord a mode needs, the key is written as an
// absolute note (flags kEventAbsoluteForm, index the key, offset 0; the octave is not written).
void ConvertKeyToRelativeNote(int32 mode, int32 key, const Scale* scale, Chord* chord,
	uint32* flags, int8* index, int8* offset, int8* octave);
// The same with two scales: the chord is voiced with voicingScale; nearest notes, scale
// membership and steps use scale.
void ConvertKeyToRelativeNoteEx(int32 mode, int32 key, const Scale* voicingScale,
	const Scale* scale, Chord* chord, uint32* flags, int8* index, int8* offset, int8* octave);
// The key relative to one given chord tone (counted from the top with fromTop), in scale steps
// when the scale has the key, else in semitones.
void ConvertKeyToChordNote(int32 key, int32 chordIndex, bool fromTop, const Scale* scale,
	Chord* chord, uint32* flags, int8* index, int8* offset);
