// Edits of a phrase's events: flag and mark resets, clipping, rhythm reduction, generator
// removal, beat trimming, and splitting, joining and duplicating single notes.
#include "Phrase.h"

#include "platform/PlatDebug.h"

#include "Modificator.h"
#include "TickGrid.h"

namespace {

// Edits a phrase's event array in place, mostly by one walk over the events. Edits that select or
// insert events call _EventsMayChange first, so that a remembered fNoneSelected cannot make
// ClearSelection skip events that are selected. Loops that remove an event keep their index,
// because the next event then takes the freed slot. ReduceToRhythm and RepeatToLength rely on
// events lying in start order, which RotateEvents restores by sorting.
constexpr int32 kKeyCount = 128;
constexpr int32 kRhythmNoteLength = 64;
constexpr uint32 kRhythmNoteFlags = kEventChordForm | kEventOffsetSemitones;
// The form bits that two doubled notes share.
constexpr uint32 kDuplicateFormMask = 0x3FF;
constexpr uint32 kGeneratorPhraseFlags = kPhraseHasRhythmGenerator | kPhraseGenerator
	| kPhraseSecondPass | kPhraseMorpher | kPhraseLine | kPhraseFreehandLine;

// The resolved key, level and length play no part. Selected (0x400) and generated (0x800) lie
// above the mask, so a selected note still matches an unselected one.
bool SameRelativeNote(const PhraseEvent& a, const PhraseEvent& b)
{
	return a.fIndex == b.fIndex && a.fOffset == b.fOffset && a.fOctave == b.fOctave
		&& (a.fFlags & kDuplicateFormMask) == (b.fFlags & kDuplicateFormMask);
}

}  // namespace

// #pragma mark - Flag and mark resets

bool Phrase::ClearSelection()
{
	// Once a sweep has found nothing selected, later calls cost no walk until an edit withdraws
	// that knowledge.
	if (fNoneSelected.load(std::memory_order_relaxed)) {
#ifndef NDEBUG
		// A debug build checks that whatever could select an event forgot the knowledge.
		for (int32 i = 0; i < fEventCount; i++)
			P_VERIFY((fEvents[i].fFlags & kEventSelected) == 0);
#endif
		return false;
	}
	bool hadSelection = false;
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventSelected) != 0) {
			hadSelection = true;
			fEvents[i].fFlags &= ~(uint32)kEventSelected;
		}
	}
	fNoneSelected.store(true, std::memory_order_relaxed);
	return hadSelection;
}

// Changes no event, but a full walk without a hit is remembered, so the next ClearSelection can
// return at once.
bool Phrase::NoteWhetherSelected()
{
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventSelected) != 0)
			return true;
	}
	fNoneSelected.store(true, std::memory_order_relaxed);
	return false;
}

void Phrase::SelectAll()
{
	// Without this, a later ClearSelection could return early and leave the bits set below.
	_EventsMayChange();
	for (int32 i = 0; i < fEventCount; i++)
		fEvents[i].fFlags |= kEventSelected;
}

void Phrase::SelectEvent(int32 index)
{
	_EventsMayChange();
	if (index >= 0 && index < fEventCount)
		fEvents[index].fFlags |= kEventSelected;
}

void Phrase::ClearGeneratedFlags()
{
	for (int32 i = 0; i < fEventCount; i++)
		fEvents[i].fFlags &= ~(uint32)kEventGenerated;
}

// Only the valid bit goes; the number in fCachedKey stays but no longer counts.
void Phrase::ClearCachedKeys()
{
	for (int32 i = 0; i < fEventCount; i++)
		fEvents[i].fFlags &= ~(uint32)kEventCachedKey;
}

void Phrase::ResetLevels()
{
	for (int32 i = 0; i < fEventCount; i++)
		fEvents[i].fLevel = 1.0f;
}

// Puts back the unset values, -1 for the link and 0 for the connection words. A generator phrase
// keeps its own.
void Phrase::ResetConnectionMarks()
{
	if (IsGenerator())
		return;
	for (int32 i = 0; i < fEventCount; i++) {
		fEvents[i].fLinkWord = -1;
		for (int32 j = 0; j < kEventConnectionWords; j++)
			fEvents[i].fConnectionWords[j] = 0;
	}
}

// Clears one of the two marks, chosen by second, but the first editor word in either case.
void Phrase::ResetEventMarks(bool second)
{
	for (int32 i = 0; i < fEventCount; i++) {
		fEvents[i].fEditorMarks[second ? 1 : 0] = 0;
		fEvents[i].fEditorWords[0] = nullptr;
	}
}

// #pragma mark - Whole-phrase edits

void Phrase::RemoveUnplayableEvents()
{
	for (int32 i = 0; i < fEventCount;) {
		if (fEvents[i].fKey < 0 || fEvents[i].fKey >= kKeyCount)
			RemoveEvent(i);
		else
			i++;
	}
}

// Returns whether an event was cut or removed. A length below 1 stands for the phrase's own
// length.
bool Phrase::ClipToLength(int32 length, bool removeEarly)
{
	_EventsMayChange();
	if (length < 1)
		length = fLength;
	bool changed = false;
	for (int32 i = 0; i < fEventCount;) {
		PhraseEvent& event = fEvents[i];
		if (event.fStart < 0) {
			changed = true;
			if (removeEarly) {
				RemoveEvent(i);
				continue;
			}
			// Must come before fStart is zeroed, since End() adds both fields: start -10 with
			// length 30 ends at 20, so the note becomes start 0, length 20.
			event.fLength = event.End();
			event.fStart = 0;
			// The note ended at or before tick 0, so nothing of it is left.
			if (event.fLength < 1) {
				RemoveEvent(i);
				continue;
			}
		} else if (event.End() > length) {
			changed = true;
			if (event.fStart >= length) {
				RemoveEvent(i);
				continue;
			}
			event.fLength = length - event.fStart;
		}
		i++;
	}
	return changed;
}

void Phrase::ReduceToRhythm()
{
	_EventsMayChange();
	for (int32 i = 0; i < fEventCount;) {
		// Only the previous event is compared, so notes of a chord must be neighbours. The first
		// of them survives and stands for the whole onset.
		if (i > 0 && fEvents[i].fStart == fEvents[i - 1].fStart) {
			RemoveEvent(i);
			continue;
		}
		PhraseEvent& event = fEvents[i];
		event.fLength = kRhythmNoteLength;
		event.fIndex = 0;
		event.fOffset = 0;
		event.fOctave = 0;
		// Assigned, not merged: selection, generated and cached-key bits are dropped along with
		// the old form.
		event.fFlags = kRhythmNoteFlags;
		i++;
	}
}

// Turns a generator phrase into a plain one that keeps its present events; other phrases are left
// alone.
void Phrase::RemoveGenerators()
{
	_EventsMayChange();
	if (!IsGenerator())
		return;
	fFlags &= ~kGeneratorPhraseFlags;
	AdoptGenerator(nullptr);
	AdoptRhythmGenerator(nullptr);
	ClearGeneratedFlags();
}

// Returns the old tick that has become tick 0, or 0 for an empty phrase. The start is snapped down
// and the end up, so the new length is whole beats and no note is cut.
int32 Phrase::TrimToBeats()
{
	_EventsMayChange();
	if (fEventCount < 1)
		return 0;
	int32 first;
	int32 last;
	FindFirstAndLastEvent(&first, &last);
	int32 start = SnapTickDown(fEvents[first].fStart, kTicksPerBeat);
	int32 end = SnapTickUp(fEvents[last].End(), kTicksPerBeat);
	fLength = end - start;
	ShiftEventsFrom(0, -start);
	return start;
}

// #pragma mark - Single-note edits

void Phrase::DuplicateSelected()
{
	_EventsMayChange();
	for (int32 i = 0; i < fEventCount && HasRoomForEvent(); i++) {
		if ((fEvents[i].fFlags & kEventSelected) == 0)
			continue;
		// Taken by value because ReserveEvents may move the array, which would leave a reference
		// dangling.
		PhraseEvent copy = fEvents[i];
		ReserveEvents(1);
		_InsertAt(i + 1, copy);
		// The selection passes to the copy, so a following edit acts on the new notes.
		fEvents[i].fFlags &= ~(uint32)kEventSelected;
		// Steps over the copy, which is still selected and would otherwise be duplicated in turn
		// until no room is left.
		i++;
	}
}

void Phrase::SplitEvent(int32 index, int32 tick)
{
	_EventsMayChange();
	if (index < 0 || index >= fEventCount || !HasRoomForEvent())
		return;
	PhraseEvent copy = fEvents[index];
	ReserveEvents(1);
	_InsertAt(index + 1, copy);
	// These references are taken only after the insertion, when the array has its final place.
	// Splitting a note of 0 to 100 at tick 40 leaves lengths 40 and 60; the second part keeps the
	// selection.
	PhraseEvent& first = fEvents[index];
	PhraseEvent& second = fEvents[index + 1];
	int32 end = copy.End();
	first.fFlags &= ~(uint32)kEventSelected;
	first.fLength = tick - first.fStart;
	second.fStart = tick;
	second.fLength = end - tick;
}

// Merges the event with the nearest one of the same key and returns its index afterwards, or -1 if
// there is no partner. Backward looks at lower indexes for notes ending at most a beat before this
// one; forward takes any later index that starts at or after its end.
int32 Phrase::JoinEvent(int32 index, bool backward)
{
	_EventsMayChange();
	if (index < 0 || index >= fEventCount)
		return -1;
	const PhraseEvent& event = fEvents[index];
	int32 chosen = -1;
	int32 chosenGap = 0;
	int32 from = backward ? 0 : index + 1;
	int32 to = backward ? index : fEventCount;
	for (int32 j = from; j < to; j++) {
		const PhraseEvent& other = fEvents[j];
		if (other.fKey != event.fKey)
			continue;
		int32 gap;
		if (backward) {
			if (other.End() < event.fStart - kTicksPerBeat || other.End() > event.fStart)
				continue;
			gap = event.fStart - other.End();
		} else
			gap = other.fStart - event.End();
		if (gap < 0)
			continue;
		// With equal gaps the lower index wins.
		if (chosen < 0 || gap < chosenGap) {
			chosen = j;
			chosenGap = gap;
		}
	}
	if (chosen < 0)
		return -1;
	PhraseEvent& joined = fEvents[index];
	const PhraseEvent& partner = fEvents[chosen];
	if (backward) {
		// The end is read before the start moves, since End() depends on both.
		int32 end = joined.End();
		joined.fStart = partner.fStart;
		joined.fLength = end - joined.fStart;
	} else
		joined.fLength = partner.End() - joined.fStart;
	RemoveEvent(chosen);
	// Removing a partner that lies before the event moves the event down by one.
	return chosen < index ? index - 1 : index;
}

void Phrase::RotateEvents(int32 delta, int32 length)
{
	_EventsMayChange();
	if (delta == 0 || length < 1)
		return;
	for (int32 i = 0; i < fEventCount; i++) {
		int32 start = fEvents[i].fStart + delta;
		if (start >= length)
			start %= length;
		else if (start < 0)
			start = (int32)(((int64)length * 8 + start) % length);
		fEvents[i].fStart = start;
	}
	// Wrapping moves late events to the front, or early ones to the back.
	SortEvents();
}

void Phrase::RepeatToLength(int32 period, int32 length)
{
	_EventsMayChange();
	if (period < 1)
		return;
	if (length < period) {
		for (int32 i = 0; i < fEventCount;) {
			PhraseEvent& event = fEvents[i];
			if (event.fStart >= length) {
				RemoveEvent(i);
				continue;
			}
			if (event.End() > length)
				event.fLength = length - event.fStart;
			i++;
		}
		return;
	}
	// Fixed before the loop, so that copies are not copied again.
	int32 originals = fEventCount;
	// Period 100 and length 250 repeat a note at 40 with length 20 at 140 and at 240, where it is
	// cut to 10. The 64-bit shift cannot overflow near the end.
	for (int64 shift = period; shift < length; shift += period) {
		for (int32 i = 0; i < originals; i++) {
			PhraseEvent copy = fEvents[i];
			int64 start = copy.fStart + shift;
			// Ends the whole repetition, which holds when the events are in start order and lie
			// within one period.
			if (start >= length)
				return;
			copy.fStart = (int32)start;
			if (copy.End() > length)
				copy.fLength = length - copy.fStart;
			AddEvent(copy);
		}
	}
}

void Phrase::RemoveDuplicateNotes()
{
	for (int32 i = 0; i < fEventCount; i++) {
		for (int32 j = i + 1; j < fEventCount;) {
			PhraseEvent& a = fEvents[i];
			PhraseEvent& b = fEvents[j];
			if (!SameRelativeNote(a, b)) {
				j++;
				continue;
			}
			// Of two equal notes with one onset the shorter stays; with equal lengths, the one at
			// the higher index.
			if (a.fStart == b.fStart) {
				if (a.fLength >= b.fLength) {
					// The earlier one goes: compare its successor against the rest again.
					RemoveEvent(i);
					j = i + 1;
				} else
					RemoveEvent(j);
				continue;
			}
			PhraseEvent& earlier = a.fStart < b.fStart ? a : b;
			const PhraseEvent& later = a.fStart < b.fStart ? b : a;
			// Overlapping equal notes are cut to touch: 0 to 100 followed by one at 60 leaves the
			// first with length 60.
			if (earlier.End() > later.fStart)
				earlier.fLength = later.fStart - earlier.fStart;
			j++;
		}
	}
}
