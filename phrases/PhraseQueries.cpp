// Queries over a phrase's events: grid positions, shortest and longest notes and intervals,
// first and last note, keys, selection.
#include "Phrase.h"

#include <algorithm>

namespace {

// Answers questions about a phrase's events by walking the array, handing back indexes, counts or
// keys. The list queries append to the caller's list without emptying it, and through AddIndexItem
// they store indexes; EventPointersAtGridIndex instead gives pointers into the array. Grid
// counting and the interval search compare neighbours, so they depend on the order of the events,
// while the others look at each event by itself.
constexpr int32 kShortestStart = 10000000;
constexpr int32 kKeyCount = 128;

bool IsPlayable(int32 key)
{
	return key >= 0 && key < kKeyCount;
}

}  // namespace

// Counts runs of neighbours with an equal position, so positions 0, 0, 48 give 2, but 0, 48, 0
// give 3.
int32 Phrase::CountGridPositions() const
{
	int32 count = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if (i == 0 || fEvents[i].GridPosition() != fEvents[i - 1].GridPosition())
			count++;
	}
	return count;
}

void Phrase::EventsAtGridIndex(PList* list, int32 n) const
{
	if (fEventCount < 1)
		return;
	// Negative numbers count from the back: -1 becomes 0, the last position, and -2 becomes 1.
	// Adding before negating keeps even the lowest int32 from overflowing.
	int32 wanted = n >= 0 ? n : -(n + 1);
	int32 seen = -1;
	int32 position = 0;
	bool found = false;
	for (int32 step = 0; step < fEventCount; step++) {
		int32 i = n >= 0 ? step : fEventCount - 1 - step;
		int32 previous = n >= 0 ? i - 1 : i + 1;
		if (step == 0 || fEvents[i].GridPosition() != fEvents[previous].GridPosition())
			seen++;
		if (seen == wanted) {
			position = fEvents[i].GridPosition();
			found = true;
			break;
		}
	}
	if (!found)
		return;
	// Walks the whole array again, so events sharing the position are found even when they are not
	// neighbours.
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].GridPosition() == position)
			AddIndexItem(list, i);
	}
}

void Phrase::EventPointersAtGridIndex(PList* list, int32 n)
{
	// The caller can change the events, selection included, through the pointers. They hold only
	// as long as the array stays where it is.
	_EventsMayChange();
	PList indexes;
	EventsAtGridIndex(&indexes, n);
	for (int32 i = 0; i < indexes.CountItems(); i++)
		list->AddItem(&fEvents[IndexItemAt(indexes, i)]);
}

bool Phrase::HasGridPositionIn(int32 from, int32 to) const
{
	for (int32 i = 0; i < fEventCount; i++) {
		int32 position = fEvents[i].GridPosition();
		// The range includes from but not to.
		if (position >= from && position < to)
			return true;
	}
	return false;
}

// The first of several equal ones wins. An empty phrase also gives 0, so the caller has to check
// the count. An open-ended length of -1 counts as shorter than any real one.
int32 Phrase::IndexOfShortestEvent() const
{
	int32 shortest = kShortestStart;
	int32 index = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fLength < shortest) {
			shortest = fEvents[i].fLength;
			index = i;
		}
	}
	return index;
}

int32 Phrase::IndexOfLongestEvent() const
{
	int32 longest = 0;
	int32 index = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fLength > longest) {
			longest = fEvents[i].fLength;
			index = i;
		}
	}
	return index;
}

void Phrase::FindShortestEvents(PList* list) const
{
	int32 shortest = kShortestStart;
	for (int32 i = 0; i < fEventCount; i++)
		shortest = std::min(shortest, fEvents[i].fLength);
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fLength == shortest)
			AddIndexItem(list, i);
	}
}

// The search starts at 0, so a phrase with only open-ended notes of length -1 adds nothing.
void Phrase::FindLongestEvents(PList* list) const
{
	int32 longest = 0;
	for (int32 i = 0; i < fEventCount; i++)
		longest = std::max(longest, fEvents[i].fLength);
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fLength == longest)
			AddIndexItem(list, i);
	}
}

// An interval runs from one onset to the next, and from the last onset to length. Onsets 10, 40
// and 100 with length 120 give the gap 10 and the intervals 60 and 20: the shortest is the gap,
// listed as -1, the longest is index 1. Notes of a chord have intervals of 0 between them.
void Phrase::_FindExtremeIntervals(PList* list, int32 length, bool shortest) const
{
	if (fEventCount < 1)
		return;
	// The gap before a first note that starts after 0 stands for event 0's own interval.
	bool hasGap = fEvents[0].fStart > 0;
	auto intervalOf = [&](int32 i) {
		int32 next = i + 1 < fEventCount ? fEvents[i + 1].fStart : length;
		return next - fEvents[i].fStart;
	};
	int32 best = shortest ? kShortestStart : 0;
	auto better = [&](int32 value) { return shortest ? value < best : value > best; };
	if (hasGap && better(fEvents[0].fStart))
		best = fEvents[0].fStart;
	// With a gap, event 0 is left out here and in the listing below, since the gap already stands
	// for it.
	for (int32 i = hasGap ? 1 : 0; i < fEventCount; i++) {
		if (better(intervalOf(i)))
			best = intervalOf(i);
	}
	if (hasGap && fEvents[0].fStart == best)
		AddIndexItem(list, -1);
	for (int32 i = hasGap ? 1 : 0; i < fEventCount; i++) {
		if (intervalOf(i) == best)
			AddIndexItem(list, i);
	}
}

// The unnamed middle argument has no effect.
void Phrase::FindShortestIntervals(PList* list, int32, int32 length) const
{
	_FindExtremeIntervals(list, length, true);
}

void Phrase::FindLongestIntervals(PList* list, int32, int32 length) const
{
	_FindExtremeIntervals(list, length, false);
}

void Phrase::FindEventsStartingAt(PList* list, int32 tick) const
{
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fStart == tick)
			AddIndexItem(list, i);
	}
}

void Phrase::FindEventsEndingAt(PList* list, int32 tick) const
{
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].End() == tick)
			AddIndexItem(list, i);
	}
}

// Gives -1 twice for an empty phrase, so the results need a check before they are used as indexes.
// The last event is the one that ends latest, not the one that starts latest; ties keep the lower
// index.
void Phrase::FindFirstAndLastEvent(int32* first, int32* last) const
{
	*first = -1;
	*last = -1;
	for (int32 i = 0; i < fEventCount; i++) {
		if (*first < 0 || fEvents[i].fStart < fEvents[*first].fStart)
			*first = i;
		if (*last < 0 || fEvents[i].End() > fEvents[*last].End())
			*last = i;
	}
}

// A result of 0 means either key 0 or no playable note at all.
int32 Phrase::GetHighestKey() const
{
	int32 highest = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if (IsPlayable(fEvents[i].fKey) && fEvents[i].fKey > highest)
			highest = fEvents[i].fKey;
	}
	return highest;
}

int32 Phrase::GetHighestKeyInRange(int32 from, int32 length) const
{
	int32 highest = 0;
	// Summed in 64 bits, as from plus length may exceed an int32.
	int64 end = (int64)from + length;
	for (int32 i = 0; i < fEventCount; i++) {
		const PhraseEvent& event = fEvents[i];
		// Only the onset counts: a note begun before from is passed over even if it still sounds.
		if (event.fStart >= from && event.fStart < end && IsPlayable(event.fKey)
			&& event.fKey > highest)
			highest = event.fKey;
	}
	return highest;
}

// Marking keys first gives each used key once, in ascending order.
void Phrase::CollectUsedKeys(PList* list) const
{
	bool used[kKeyCount] = {};
	for (int32 i = 0; i < fEventCount; i++) {
		if (IsPlayable(fEvents[i].fKey))
			used[fEvents[i].fKey] = true;
	}
	for (int32 key = 0; key < kKeyCount; key++) {
		if (used[key])
			AddIndexItem(list, key);
	}
}

int32 Phrase::FindEqualEvent(const PhraseEvent& event) const
{
	// Selecting or resolving a note sets these bits without making it a different note. Level and
	// key are not compared either.
	const uint32 ignored = kEventSelected | kEventResolvedBeyond;
	for (int32 i = 0; i < fEventCount; i++) {
		const PhraseEvent& other = fEvents[i];
		if (other.fStart == event.fStart && other.fLength == event.fLength
			&& other.fIndex == event.fIndex && other.fOffset == event.fOffset
			&& other.fOctave == event.fOctave
			&& (other.fFlags & ~ignored) == (event.fFlags & ~ignored))
			return i;
	}
	return -1;
}

// A generator phrase answers false whatever its events hold.
bool Phrase::HasAbsoluteEvents() const
{
	if (IsGenerator())
		return false;
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventAbsoluteForm) != 0)
			return true;
	}
	return false;
}

bool Phrase::HasResolvedKeys() const
{
	if (IsGenerator())
		return false;
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventCachedKey) != 0)
			return true;
	}
	return false;
}

// Gives -1 both when nothing is selected and when more than one event is.
int32 Phrase::GetSingleSelectedEvent() const
{
	int32 selected = -1;
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventSelected) != 0) {
			if (selected >= 0)
				return -1;
			selected = i;
		}
	}
	return selected;
}

int32 Phrase::CountSelected() const
{
	int32 count = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if ((fEvents[i].fFlags & kEventSelected) != 0)
			count++;
	}
	return count;
}
