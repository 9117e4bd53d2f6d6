// Phrase event construction and note identity.
#include "PhraseEvent.h"

#include <new>
#include <type_traits>

// Builds events in raw storage, decides whether two denote the same note, and gives them their
// sort order.
static_assert(std::is_trivially_copyable_v<PhraseEvent>, "events are moved as raw bytes");

void PhraseEvent::ConstructArray(PhraseEvent* events, int32 count)
{
	for (int32 i = 0; i < count; i++)
		new (&events[i]) PhraseEvent();
}

// The first form found in this event, tested as chord, bass, then absolute, decides what is
// compared.
bool PhraseEvent::IsSameNote(const PhraseEvent& other) const
{
	if ((fFlags & kEventChordForm) != 0) {
		if ((other.fFlags & kEventChordForm) == 0 || other.fIndex != fIndex
			|| other.fOffset != fOffset)
			return false;
		// A zero offset is the same note in any unit.
		return fOffset == 0
			|| (fFlags & kEventOffsetUnitMask) == (other.fFlags & kEventOffsetUnitMask);
	}
	if ((fFlags & kEventBassForm) != 0)
		return (other.fFlags & kEventBassForm) != 0;
	if ((fFlags & kEventAbsoluteForm) != 0)
		return (other.fFlags & kEventAbsoluteForm) != 0 && other.fIndex == fIndex;
	return false;
}

// Zero does not mean identical: length, level and flags are not looked at.
int32 ComparePhraseEvents(const PhraseEvent& a, const PhraseEvent& b)
{
	if (a.fStart != b.fStart)
		return a.fStart < b.fStart ? -1 : 1;
	if (a.fIndex != b.fIndex)
		return a.fIndex < b.fIndex ? -1 : 1;
	if (a.fOffset != b.fOffset)
		return a.fOffset < b.fOffset ? -1 : 1;
	if (a.fOctave != b.fOctave)
		return a.fOctave < b.fOctave ? -1 : 1;
	return 0;
}
