// Placed phrases: cutting the source notes to the placement, freezing them to absolute keys and
// turning the rendered result into the placement's own phrase.
#include "PlacedPhrase.h"

#include "music/Chord.h"
#include "music/Scale.h"

#include "PlacementServices.h"

namespace {

const char* const kRenderedName = "Rendered";
constexpr uint32 kAbsoluteNoteFlags = kEventAbsoluteForm | kEventOffsetSemitones;
constexpr uint32 kRenderedDropFlags = kPhraseGenerator | kPhraseHasRhythmGenerator
	| kPhraseSecondPass | kPhraseMorpher | kPhraseLine | kPhraseFreehandLine;
constexpr int32 kLowestKey = 0;
constexpr int32 kHighestKey = 127;

bool IsPlayableKey(int32 key)
{
	return key >= kLowestKey && key <= kHighestKey;
}

void MakeAbsolute(PhraseEvent* event, int32 key)
{
	event->fFlags = kAbsoluteNoteFlags;
	event->fIndex = (int8)key;
	event->fKey = (int16)key;
	event->fOffset = 0;
	event->fOctave = 0;
}

// Whether the track knows the chord and scale under a tick of the placement. Without them the
// context resolution answers 0, which is no key of the note.
bool HasHarmonyAt(PlacedPhrase* placement, int32 tick)
{
	PlacementTrack* track = placement->GetTrack();
	if (track == nullptr)
		return false;
	Chord chord;
	Scale scale;
	return track->ChordAndScaleAt((int32)((int64)placement->GetPosition() + tick), &chord, &scale);
}

}  // namespace

bool PlacedPhrase::ClipToLength()
{
	if (fSource.IsGenerator() || fSource.CountEvents() == 0)
		return false;
	int64 length = GetLength();
	bool changed = false;
	for (int32 i = 0; i < fSource.CountEvents();) {
		PhraseEvent* event = fSource.GetEvent(i);
		if (event->fStart < 0) {
			int64 remaining = (int64)event->fLength + event->fStart;
			event->fStart = 0;
			changed = true;
			if (remaining <= 0) {
				fSource.RemoveEvent(i);
				continue;
			}
			event->fLength = (int32)remaining;
		}
		if ((int64)event->fStart + event->fLength > length) {
			changed = true;
			if (event->fStart < length)
				event->fLength = (int32)(length - event->fStart);
			else {
				fSource.RemoveEvent(i);
				continue;
			}
		}
		i++;
	}
	return changed;
}

// A note whose chord or scale is unknown where it lies keeps its relative form: the context
// resolution has no key for it, and removing it would lose it.
void PlacedPhrase::ConvertToAbsolute()
{
	for (int32 i = 0; i < fSource.CountEvents();) {
		PhraseEvent* event = fSource.GetEvent(i);
		if ((event->fFlags & kEventCachedKey) != 0) {
			if (IsPlayableKey(event->fCachedKey)) {
				MakeAbsolute(event, event->fCachedKey);
				i++;
			} else
				fSource.RemoveEvent(i);
			continue;
		}
		if ((event->fFlags & kEventAbsoluteForm) == 0 && !HasHarmonyAt(this, event->fStart)) {
			i++;
			continue;
		}
		int32 key = ResolveEventKeyInContext(event, false);
		if (IsPlayableKey(key)) {
			MakeAbsolute(event, key);
			i++;
		} else
			fSource.RemoveEvent(i);
	}
	fTransposeAmount = 0;
}

void PlacedPhrase::MakeRendered()
{
	// The rendered copy carries no generators; taking none keeps the result ordinary anyway.
	fSource.Assign(fRendered, false);
	fSource.ClearFlags(kRenderedDropFlags);
	fSource.SetName(kRenderedName);
	for (int32 i = 0; i < fSource.CountEvents();) {
		PhraseEvent* event = fSource.GetEvent(i);
		if (!IsPlayableKey(event->fKey)) {
			fSource.RemoveEvent(i);
			continue;
		}
		event->fFlags &= ~(uint32)(kEventCachedKey | kEventGenerated);
		event->fLevel = 1.0f;
		i++;
	}
	ClearVariations();
}
