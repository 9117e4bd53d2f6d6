// Conversion of absolute keys into relative notes.
#include "RelativeNoteConversion.h"

#include "music/Chord.h"
#include "music/Scale.h"

#include "PhraseEvent.h"
#include "PlacedPhrase.h"

namespace {

// Rewrites an absolute key as a scale note, a chord tone with an offset, or a plain absolute note
// when the mode's scale or chord cannot serve. Chord modes find the nearest voiced tone, write a
// semitone offset first and replace it with scale steps only if the mode and the scale allow.
// ConvertKeyToChordNote skips the search and measures from a tone the caller names.
constexpr uint32 kScaleSemitoneFlags = kEventScaleForm | kEventOffsetSemitones;
constexpr uint32 kChordSemitoneFlags = kEventChordForm | kEventOffsetSemitones;
constexpr uint32 kChordStepFlags = kEventChordForm | kEventOffsetScaleSteps;

int8 ClampToInt8(int32 value)
{
	if (value > 127)
		return 127;
	if (value < -128)
		return -128;
	return (int8)value;
}

void WriteAbsolute(int32 key, uint32* flags, int8* index, int8* offset)
{
	*flags = kEventAbsoluteForm;
	*index = ClampToInt8(key);
	*offset = 0;
}

// Unison, fourths and fifths in either direction; kRelativeChordScaleOrSemitones keeps these in
// semitones, so an offset of 7 stays 7 while an offset of 2 may become scale steps.
bool IsHarmonicInterval(int32 semitones)
{
	return semitones == 0 || semitones == 5 || semitones == -5 || semitones == 7 || semitones == -7;
}

}  // namespace

void ConvertKeyToRelativeNoteEx(int32 mode, int32 key, const Scale* voicingScale,
	const Scale* scale, Chord* chord, uint32* flags, int8* index, int8* offset, int8* octave)
{
	if (mode == kRelativeScaleSemitones) {
		if (scale == nullptr || scale->CountIntervals() < 1) {
			WriteAbsolute(key, flags, index, offset);
			return;
		}
		*index = (int8)scale->NearestNote(key, offset, octave);
		*flags = kScaleSemitoneFlags;
		return;
	}
	// The range test relies on the chord modes having consecutive values between these two.
	if (mode < kRelativeChordSemitones || mode > kRelativeChordScaleSteps || chord == nullptr) {
		WriteAbsolute(key, flags, index, offset);
		return;
	}
	int8 semitones = 0;
	int8 octaves = 0;
	int32 tone = chord->FindNearestVoicedNote(voicingScale, key, &semitones, &octaves);
	if (tone < 0) {
		WriteAbsolute(key, flags, index, offset);
		return;
	}
	*index = (int8)tone;
	*octave = octaves;
	*offset = semitones;
	*flags = kChordSemitoneFlags;
	bool steps = mode == kRelativeChordScaleSteps
		|| (mode == kRelativeChordScaleOrSemitones && !IsHarmonicInterval(semitones));
	// The semitone form is already complete at this point, so each early return leaves a usable
	// note.
	if (!steps || scale == nullptr || !scale->Contains(key))
		return;
	// Steps are counted from the tone in the octave found for the key: pitch 60 with octave 1
	// starts at 72.
	int32 from = chord->VoicedPitches()[tone] + octaves * 12;
	int8 count = 0;
	if (scale->StepsBetween(from, key, &count, true) == 0)
		return;
	*offset = count;
	*flags = kChordStepFlags;
}

void ConvertKeyToRelativeNote(int32 mode, int32 key, const Scale* scale, Chord* chord,
	uint32* flags, int8* index, int8* offset, int8* octave)
{
	ConvertKeyToRelativeNoteEx(mode, key, scale, scale, chord, flags, index, offset, octave);
}

void ConvertKeyToChordNote(int32 key, int32 chordIndex, bool fromTop, const Scale* scale,
	Chord* chord, uint32* flags, int8* index, int8* offset)
{
	if (chord == nullptr) {
		WriteAbsolute(key, flags, index, offset);
		return;
	}
	int32 tone =
		fromTop ? chord->GetPitchFromTop(chordIndex, scale) : chord->GetPitch(chordIndex, scale);
	// The from-top bit stays with the note, so that a negative index keeps counting down from
	// the highest tone whichever unit the offset has.
	uint32 top = fromTop ? (uint32)kEventFromTop : 0;
	*flags = kChordSemitoneFlags | top;
	*index = ClampToInt8(chordIndex);
	*offset = ClampToInt8(key - tone);
	// The semitone offset written above stands unless the scale can express the distance in steps.
	int8 steps = 0;
	if (scale != nullptr && scale->StepsBetween(tone, key, &steps, true) != 0) {
		*offset = steps;
		*flags = kChordStepFlags | top;
	}
}
