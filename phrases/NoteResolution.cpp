// Relative-note resolution: chord tones, scale degrees, extended notes, bass, semitones and
// absolute keys, then offsets in semitones, onto the scale or in scale steps.
#include "NoteResolution.h"

#include "framework/PIntegerMath.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "KeyInversion.h"
#include "PhraseEvent.h"

namespace {

// An event with none of these bits is read as a chord form. A new form bit has to join this mask,
// or events carrying only that bit would resolve as chord notes.
constexpr uint32 kAnyFormBits = kEventChordForm | kEventScaleForm | kEventExtendedForm
	| kEventSemitoneForm | kEventBassForm | kEventAbsoluteForm;

// Index i of a list that repeats an octave higher (lower) past its last (first) entry.
int32 ResolveInList(int32 index, const int16* list, int32 count, uint32 eventFlags,
	bool allowBeyond, bool extraOctave, uint32* flags)
{
	// Strictness applies past the top only: a negative index goes on to the wrapping below. The
	// count must be at least 1, since it is the divisor.
	if (index >= count && (eventFlags & kEventStrict) != 0) {
		if (!allowBeyond)
			return kUnresolvedKey;
		*flags |= kEventResolvedBeyond;
		int32 key = FloorDiv(index, count) * 12 + list[FloorMod(index, count)];
		// A chord spanning an octave or more needs the extra 12 to climb past its top. With keys
		// 48, 64, 67, index 3 gives 48 + 12 = 60, still under 67, and the extra octave makes it
		// 72.
		if (extraOctave && list[count - 1] - list[0] >= 12)
			key += 12;
		return key;
	}
	// With keys 60, 64, 67, index -1 means the top key 67 when counted from the top, and 67 - 12 =
	// 55 otherwise. The count is added once, so -4 from the top becomes -1 and also gives 55.
	if (index < 0 && (eventFlags & kEventFromTop) != 0)
		index += count;
	return FloorDiv(index, count) * 12 + list[FloorMod(index, count)];
}

}  // namespace

int32 FindExtendedNotes(const NoteResolutionContext& context, int16* out)
{
	const Scale& scale = *context.fScale;
	int32 count = 0;
	for (int32 k = 0; k < scale.CountIntervals(); k++) {
		int32 note = scale.GetRoot() + scale.IntervalAt(k);
		bool inChord = false;
		// Comparing pitch classes lets a chord key in any octave rule the note out. Root 0 with
		// intervals 0 2 4 5 7 9 11 under chord 60 64 67 leaves 2, 5, 9, 11.
		for (int32 j = 0; j < context.fChordCount && !inChord; j++)
			inChord = KeyPitchClass(context.fChordKeys[j]) == KeyPitchClass(note);
		if (!inChord)
			out[count++] = (int16)note;
	}
	// The list must not be empty, because ResolveInList divides by its count.
	if (count == 0)
		out[count++] = 0;
	return count;
}

int32 KeyPitchClass(int32 key)
{
	return FloorMod(key, 12);
}

bool IsScalePitchClass(const Scale& scale, int32 key)
{
	int32 pitchClass = KeyPitchClass(key);
	for (int32 k = 0; k < scale.CountIntervals(); k++) {
		if (KeyPitchClass(scale.GetRoot() + scale.IntervalAt(k)) == pitchClass)
			return true;
	}
	return false;
}

// The order of the tests decides when several form bits are set: chord, semitone, bass, absolute,
// scale, then extended for what is left. ResolveEventKey repeats this order in its scaleForm test,
// so the two must change together.
int32 ResolveFormKey(const PhraseEvent& event, int32 index, const NoteResolutionContext& context,
	uint32* flags)
{
	uint32 form = event.fFlags;
	if ((form & kEventChordForm) != 0 || (form & kAnyFormBits) == 0) {
		return ResolveInList(index, context.fChordKeys, context.fChordCount, form,
			context.fAllowBeyond, true, flags);
	}
	if ((form & kEventSemitoneForm) != 0)
		return index;
	if ((form & kEventBassForm) != 0)
		return context.fBassKey;
	if ((form & kEventAbsoluteForm) != 0)
		return BoundKey((int64)index + context.fAbsoluteShift);
	if ((form & kEventScaleForm) != 0) {
		const Scale& scale = *context.fDegreeScale;
		if (scale.CountIntervals() < 1)
			return kUnresolvedKey;
		int32 key = ResolveInList(index, scale.fIntervals, scale.CountIntervals(), form,
			context.fAllowBeyond, false, flags);
		// The failure value has to pass through unshifted, or callers comparing with
		// kUnresolvedKey would miss it. Otherwise an interval of 4 on root 2 becomes 4 + 60 + 2 =
		// 66.
		return key == kUnresolvedKey ? key : key + 60 + scale.GetRoot();
	}
	if (context.fExtendedNotes != nullptr) {
		return ResolveInList(index, context.fExtendedNotes, context.fExtendedCount, form,
			context.fAllowBeyond, false, flags);
	}
	int16 extended[kScaleMaxIntervals];
	int32 count = FindExtendedNotes(context, extended);
	return ResolveInList(index, extended, count, form, context.fAllowBeyond, false, flags);
}

int32 BoundKey(int64 key)
{
	if (key > kKeyBound)
		return kKeyBound;
	if (key < -kKeyBound)
		return -kKeyBound;
	return (int32)key;
}

int32 ApplyRelativeOffset(int32 key, const PhraseEvent& event, const Scale& scale)
{
	key = BoundKey(key);
	int32 offset = event.fOffset;
	int32 notes = scale.CountIntervals();
	if ((event.fFlags & kEventOffsetSemitones) != 0)
		return key + offset;
	// Bit p is set for each pitch class p of the scale.
	auto pitchClasses = [&scale, notes]() {
		uint32 mask = 0;
		for (int32 k = 0; k < notes; k++)
			mask |= 1u << KeyPitchClass(scale.GetRoot() + scale.IntervalAt(k));
		return mask;
	};
	if ((event.fFlags & kEventOffsetOntoScale) != 0) {
		key += offset;
		if (notes < 1 || (pitchClasses() >> KeyPitchClass(key) & 1) != 0)
			return key;
		int32 pitchClass = KeyPitchClass(key);
		// 100 stands for no scale note on that side. The key is off the scale here and the scale
		// has notes, so one side at least gets a real distance. For key 61 in C major both are 1,
		// and the result is 62.
		int32 up = 100;
		int32 down = 100;
		for (int32 k = 0; k < notes; k++) {
			int32 candidate = KeyPitchClass(scale.GetRoot() + scale.IntervalAt(k));
			if (candidate > pitchClass && candidate - pitchClass < up)
				up = candidate - pitchClass;
			if (candidate < pitchClass && pitchClass - candidate < down)
				down = pitchClass - candidate;
		}
		// Exactly between two scale notes the key moves up.
		return down < up ? key - down : key + up;
	}
	if ((event.fFlags & kEventOffsetScaleSteps) != 0) {
		if (notes < 1 || offset == 0)
			return key;
		int32 direction = offset > 0 ? 1 : -1;
		int32 steps = offset > 0 ? offset : -offset;
		uint32 mask = pitchClasses();
		for (int32 i = 0; i < steps; i++) {
			key += direction;
			// This ends because a scale with at least one note sets at least one bit of the mask.
			// In C major, two steps up from 64 pass 65 and skip 66 to reach 67.
			while ((mask >> KeyPitchClass(key) & 1) == 0)
				key += direction;
		}
	}
	return key;
}

int32 ResolveEventKey(PhraseEvent* event, Chord* chord, const Scale* scale, bool applyTranspose,
	bool allowBeyond, int32 transposeMode, int32 transposeAmount)
{
	if (event == nullptr || chord == nullptr || scale == nullptr)
		return kUnresolvedKey;
	chord->ComputeVoicing(scale);
	int32 count = chord->CountVoicedPitches();
	// Without a voiced key there is nothing to index, and the chord form would divide by zero.
	if (count < 1)
		return kUnresolvedKey;
	if (applyTranspose)
		TransposeByInversion(transposeMode, transposeAmount, count, chord->fVoiced, false);

	int16 bass = (int16)chord->GetBassPitch(scale);
	if (applyTranspose)
		TransposeByInversion(transposeMode, transposeAmount, 1, &bass, false);

	NoteResolutionContext context;
	context.fChordKeys = chord->fVoiced;
	context.fChordCount = count;
	context.fScale = scale;
	context.fDegreeScale = scale;
	context.fBassKey = bass;
	context.fAbsoluteShift = applyTranspose ? transposeAmount : 0;
	context.fAllowBeyond = allowBeyond;
	context.fExtendedNotes = nullptr;
	context.fExtendedCount = 0;

	int32 index = event->fIndex;
	// True just when ResolveFormKey would take its scale branch. Chord notes get the transposition
	// through the moved keys and absolute notes through the shift, but a scale degree needs its
	// index converted.
	bool scaleForm =
		(event->fFlags
			& (kEventChordForm | kEventSemitoneForm | kEventBassForm | kEventAbsoluteForm))
			== 0
		&& (event->fFlags & kEventScaleForm) != 0;
	if (scaleForm && applyTranspose)
		index = InversionIndexForKey(index, scale, transposeMode, transposeAmount);

	// A mark left by an earlier resolution is dropped first, and the flags are stored before the
	// failure check, so the event reports on this call even when it fails.
	uint32 flags = event->fFlags & ~(uint32)kEventResolvedBeyond;
	int32 key = ResolveFormKey(*event, index, context, &flags);
	event->fFlags = flags;
	if (key == kUnresolvedKey)
		return kUnresolvedKey;
	key = ApplyRelativeOffset(key, *event, *scale);
	return BoundKey((int64)key + event->fOctave * 12);
}

int32 RhythmLevelToVelocity(int8 levelCode)
{
	if (levelCode >= 0)
		return levelCode;
	switch (levelCode) {
		case kAccentStrong:
			return 100;
		case kAccentMedium:
			return 80;
		case kAccentWeak:
			return 60;
		default:
			return 40;
	}
}
