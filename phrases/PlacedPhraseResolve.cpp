// Placed phrases: resolving the relative notes of the rendered or edit copy into keys.
#include "PlacedPhrase.h"

#include <algorithm>

#include "music/Chord.h"
#include "music/Instrument.h"
#include "music/Scale.h"

#include "KeyInversion.h"
#include "NoteResolution.h"
#include "PlacementServices.h"

namespace {

// Turns the relative form of events into concrete keys against one chord and scale, and stores
// each key in its event. ResolveNotes picks events by tick window and ResolveEventsAt by index;
// both go through _ResolveSelected, which voices and transposes the chord first, builds one shared
// context, then walks the events and widens the placement's lowest and highest key.
// ExtendKeyRangeOf reads keys already stored, so it depends on an earlier resolve, while
// ResolveEventKeyInContext looks up the chord and scale under a single event itself.
constexpr int32 kDefaultDrumKey = 60;
// Keys outside this range are resolved but do not widen the key range.
constexpr int32 kLowestRangeKey = -64;
constexpr int32 kRangeKeyLimit = 192;

int16 ClampToInt16(int32 key)
{
	if (key > 32767)
		return 32767;
	if (key < -32768)
		return -32768;
	return (int16)key;
}

uint8 HarmonyClassOf(int32 key, const int16* chordKeys, int32 chordCount, const Scale& scale)
{
	// Only pitch classes are compared, so octaves do not matter: with chord keys 60, 64 and 67,
	// key 76 shares the class of 64 and is a chord tone. The chord is tried before the scale,
	// since a key can belong to both.
	int32 pitchClass = KeyPitchClass(key);
	for (int32 i = 0; i < chordCount; i++) {
		if (KeyPitchClass(chordKeys[i]) == pitchClass)
			return kHarmonyChordTone;
	}
	return IsScalePitchClass(scale, key) ? kHarmonyScaleNote : kHarmonyNeither;
}

// Whether the event lies in the window, or starts before the song and sounds into it.
bool InWindow(const PhraseEvent& event, int64 from, int64 end, int64 position)
{
	if (event.fStart >= from && event.fStart < end)
		return true;
	// With position -480, start 0 and length 600, the event sounds from -480 to 120 and is taken
	// whatever window was asked for.
	int64 songStart = position + event.fStart;
	return songStart < 0 && songStart + event.fLength > 0;
}

}  // namespace

bool PlacedPhrase::_IsDrumPlacement() const
{
	if (fTrack == nullptr)
		return false;
	if (fTrack->Kind() == kTrackKindPercussion)
		return true;
	// An instrument with the percussion bit makes this a drum placement on a track of another kind
	// too.
	const Instrument* instrument = fTrack->GetInstrument();
	return instrument != nullptr && (instrument->fFunctions & kInstrumentPercussion) != 0;
}

bool PlacedPhrase::ResolvesInWindow(const PhraseEvent& event, int32 from, int32 length) const
{
	return InWindow(event, from, (int64)from + length, fPosition);
}

void PlacedPhrase::ResolveNotes(int32 from, int32 length, Chord* chord, const Scale* scale,
	bool applyTranspose, bool allowBeyond, bool useEditCopy)
{
	_ResolveSelected(from, length, nullptr, 0, chord, scale, applyTranspose, allowBeyond,
		useEditCopy);
}

void PlacedPhrase::ResolveEventsAt(const int32* indexes, int32 count, Chord* chord,
	const Scale* scale, bool applyTranspose, bool allowBeyond, bool useEditCopy)
{
	if (indexes == nullptr)
		return;
	_ResolveSelected(0, 0, indexes, count, chord, scale, applyTranspose, allowBeyond, useEditCopy);
}

void PlacedPhrase::_ResolveSelected(int32 from, int32 length, const int32* indexes, int32 count,
	Chord* chord, const Scale* scale, bool applyTranspose, bool allowBeyond, bool useEditCopy)
{
	if (chord == nullptr || scale == nullptr)
		return;
	// Voicing has to come first: the pitches counted and read below are those of the caller's own
	// chord after this call.
	chord->ComputeVoicing(scale);
	int32 chordCount = chord->CountVoicedPitches();
	if (chordCount < 1)
		return;

	// Inversion works on the intervals of this copy, so the caller's scale keeps its own.
	Scale degrees(*scale);
	int16 bass = (int16)chord->GetBassPitch(scale);
	if (applyTranspose) {
		ApplyTranspose(chordCount, chord->fVoiced);
		ApplyInversionToKeys(fTransposeMode, fTransposeAmount, degrees.fCount, degrees.fIntervals);
		ApplyTranspose(1, &bass);
	}

	bool drums = _IsDrumPlacement();
	int32 drumKey = kDefaultDrumKey;
	if (drums) {
		const Instrument* instrument = fTrack->GetInstrument();
		if (instrument != nullptr && instrument->fNote >= 1)
			drumKey = instrument->fNote;
	}

	NoteResolutionContext context;
	context.fChordKeys = chord->fVoiced;
	context.fChordCount = chordCount;
	context.fScale = scale;
	context.fDegreeScale = &degrees;
	context.fBassKey = bass;
	// SetTranspose moves the pitch line of a generated line itself, so a shift here would move its
	// notes twice.
	context.fAbsoluteShift = _IsLinePhrase() ? 0 : fTransposeAmount;
	context.fAllowBeyond = allowBeyond;
	int16 extended[kScaleMaxIntervals];
	// FindExtendedNotes receives the context while this is still null; the array it fills is
	// attached afterwards.
	context.fExtendedNotes = nullptr;
	context.fExtendedCount = FindExtendedNotes(context, extended);
	context.fExtendedNotes = extended;

	if (useEditCopy)
		_EditCopyTouched();
	Phrase* phrase = useEditCopy ? &fEdit : &fRendered;
	int64 end = (int64)from + length;
	int32 steps = indexes != nullptr ? count : phrase->CountEvents();
	for (int32 step = 0; step < steps; step++) {
		int32 i = indexes != nullptr ? indexes[step] : step;
		if (i < 0 || i >= phrase->CountEvents())
			continue;
		PhraseEvent* event = phrase->Events() + i;
		if (indexes == nullptr && !InWindow(*event, from, end, fPosition))
			continue;
		event->fFlags &= ~(uint32)kEventResolvedBeyond;
		int32 key;
		if (drums) {
			key = drumKey;
			event->fHarmonyClass = kHarmonyNeither;
		} else {
			uint32 flags = event->fFlags;
			key = ResolveFormKey(*event, event->fIndex, context, &flags);
			event->fFlags = flags;
			// An unresolved event keeps its earlier harmony class and leaves the key range alone.
			if (key == kUnresolvedKey) {
				event->fKey = kUnresolvedKey;
				continue;
			}
			key = ApplyRelativeOffset(key, *event, *scale);
			// The sum is taken in 64 bits before BoundKey returns it to 32; key 64 with octave -1
			// and variation transpose 2 comes to 54.
			key = BoundKey((int64)key + event->fOctave * 12 + fVariationTranspose);
			event->fHarmonyClass = HarmonyClassOf(key, chord->fVoiced, chordCount, *scale);
		}
		event->fKey = ClampToInt16(key);
		if (key >= kLowestRangeKey && key < kRangeKeyLimit) {
			if (key < fLowestKey)
				fLowestKey = (int16)key;
			if (key > fHighestKey)
				fHighestKey = (int16)key;
		}
	}
	_Rendered();
}

void PlacedPhrase::ExtendKeyRangeOf(const Phrase& copy, int16* lowest, int16* highest)
{
	int16 copyLowest = kEmptyRangeLowest;
	int16 copyHighest = kEmptyRangeHighest;
	const int32 length = GetEffectiveLength();
	for (int32 i = 0; i < copy.CountEvents(); i++) {
		const PhraseEvent& event = copy.Events()[i];
		if (!InWindow(event, 0, length, fPosition) || event.fKey < kLowestRangeKey
			|| event.fKey >= kRangeKeyLimit)
			continue;
		copyLowest = std::min(copyLowest, event.fKey);
		copyHighest = std::max(copyHighest, event.fKey);
	}
	// With nothing recorded yet, the copy's extreme is taken without comparing.
	if (*lowest == kNoKeyRecorded || copyLowest < *lowest)
		*lowest = copyLowest;
	if (*highest == kNoKeyRecorded || copyHighest > *highest)
		*highest = copyHighest;
}

int16 PlacedPhrase::ResolveEventKeyInContext(PhraseEvent* event, bool allowBeyond)
{
	if (event == nullptr)
		return 0;
	// Absolute events need neither track nor chord: index 60 with amount 5 gives 65, or 60 when
	// transposing is off.
	if ((event->fFlags & kEventAbsoluteForm) != 0)
		return (int16)(fTransposeMode != kTransposeOff ? (int64)event->fIndex + fTransposeAmount
													   : event->fIndex);
	if (fTrack == nullptr)
		return 0;
	Chord chord;
	Scale scale;
	if (!fTrack->ChordAndScaleAt(fPosition + event->fStart, &chord, &scale))
		return 0;
	Chord voiced(chord);
	bool guitar = fTrack->Kind() == kTrackKindGuitarChords;
	if (guitar)
		(void)chord.LookUpGuitarChord(&scale, &voiced);
	else
		voiced.SetDefaultOctave();
	return ClampToInt16(ResolveEventKey(event, &voiced, &scale, !guitar, allowBeyond,
		fTransposeMode, fTransposeAmount));
}
