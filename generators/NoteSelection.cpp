// The note selection criteria.
#include "NoteSelection.h"

#include "framework/PList.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"

#include "RhythmEvents.h"

namespace {

// A beat is 256 ticks, so the low eight bits of a time are its offset within the beat, and bit
// 0x100 tells odd beats from even ones.
constexpr int32 kTicksPerBeat = 256;
constexpr uint32 kWithinBeatMask = 0xFF;
constexpr uint32 kBeatParityBit = 0x100;
constexpr uint32 kRandomMask = 0x7FFF;
// The random kinds scale their draw by this, so the largest draw reads as 1.0.
constexpr float kRandomDivisor = 32767.0f;

// Both ends of the range 0.0 to 1.0 can be drawn. Multiplying by a count and truncating would
// therefore give an index one past the end for the largest draw; callers go through ScaleIndex
// instead.
float DrawSelectionFraction()
{
	return (float)(Random() & kRandomMask) / kRandomDivisor;
}

// Ticks 0 and 512 pass, 256 is an odd beat and 300 is on no beat. The narrowing keeps the low
// bits, so negative times work too: -512 is even and -256 is odd.
bool OnEvenBeat(int64 time)
{
	uint32 bits = (uint32)time;
	return (bits & kWithinBeatMask) == 0 && (bits & kBeatParityBit) == 0;
}

bool OnOddBeat(int64 time)
{
	uint32 bits = (uint32)time;
	return (bits & kWithinBeatMask) == 0 && (bits & kBeatParityBit) != 0;
}

// The first event of the smallest (or greatest) length.
int32 IndexOfExtremeLength(const Phrase* phrase, bool shortest)
{
	// Starting at event 0 requires a phrase with at least one event. The strict comparisons keep
	// the earlier event on a tie: lengths 128, 64, 64 give index 1 for the shortest.
	int32 best = 0;
	for (int32 i = 1; i < phrase->CountEvents(); i++) {
		int32 length = phrase->GetEvent(i)->fLength;
		int32 bestLength = phrase->GetEvent(best)->fLength;
		if (shortest ? length < bestLength : length > bestLength)
			best = i;
	}
	return best;
}

int32 AddAllOfExtremeLength(const Phrase* phrase, bool shortest, PList* indexes)
{
	// The first pass finds the extreme length, the second collects each event that has it. Lengths
	// 64, 128, 64 add indexes 0 and 2 for the shortest.
	int32 wanted = phrase->GetEvent(IndexOfExtremeLength(phrase, shortest))->fLength;
	int32 added = 0;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		if (phrase->GetEvent(i)->fLength == wanted) {
			AddIndexItem(indexes, i);
			added++;
		}
	}
	return added;
}

}  // namespace

int32 SelectNotesByCriterion(PlacedPhrase* placement, int32 kind, int32 parameter, PList* indexes,
	bool trackMode)
{
	if (placement == nullptr || indexes == nullptr)
		return 0;
	const Phrase* phrase = placement->GetRendered();
	int32 count = phrase->CountEvents();
	// The length kinds read event 0 and the random kinds scale by the count, so an empty phrase
	// has to leave here.
	if (count < 1)
		return 0;
	int64 offset = trackMode ? placement->GetPosition() : 0;
	// Widened before multiplying, because a large beat number times 256 does not fit an int32.
	int64 time = (int64)parameter * kTicksPerBeat;
	// The list may already hold indexes from the caller; the result counts only what this call
	// appends.
	int32 before = indexes->CountItems();

	switch (kind) {
		case kSelectAll:
			for (int32 i = 0; i < count; i++)
				AddIndexItem(indexes, i);
			break;
		case kSelectNoteAtIndex:
			// Negative parameters count from the end: with 5 events, -1 is index 4, -5 is index 0
			// and -6 chooses nothing.
			if (parameter >= 0 && parameter < count)
				AddIndexItem(indexes, parameter);
			else if (parameter < 0 && count + (int64)parameter >= 0)
				AddIndexItem(indexes, count + parameter);
			break;
		case kSelectEventAtIndex:
			phrase->EventsAtGridIndex(indexes, parameter);
			break;
		case kSelectBeforeTime:
		case kSelectAfterTime:
			for (int32 i = 0; i < count; i++) {
				int64 start = phrase->GetEvent(i)->fStart;
				// Both comparisons are strict, so a note starting exactly at the given time is
				// chosen by neither kind. Parameter 2 compares with tick 512.
				if (kind == kSelectBeforeTime ? start < time : start > time)
					AddIndexItem(indexes, i);
			}
			break;
		case kSelectEvenBeats:
			// The played time, not the grid time: a note moved off its beat is not on it.
			for (int32 i = 0; i < count; i++) {
				if (OnEvenBeat(phrase->GetEvent(i)->fStart + offset))
					AddIndexItem(indexes, i);
			}
			break;
		case kSelectOddBeats:
			for (int32 i = 0; i < count; i++) {
				if (OnOddBeat((int64)phrase->GetEvent(i)->GridPosition() + offset))
					AddIndexItem(indexes, i);
			}
			break;
		case kSelectRandomNote:
			AddIndexItem(indexes, ScaleIndex(count, DrawSelectionFraction()));
			break;
		case kSelectRandomTime: {
			int32 positions = phrase->CountGridPositions();
			phrase->EventsAtGridIndex(indexes, ScaleIndex(positions, DrawSelectionFraction()));
			break;
		}
		case kSelectShortestNote:
		case kSelectLongestNote:
			AddIndexItem(indexes, IndexOfExtremeLength(phrase, kind == kSelectShortestNote));
			break;
		case kSelectAllShortestNotes:
		case kSelectAllLongestNotes:
			AddAllOfExtremeLength(phrase, kind == kSelectAllShortestNotes, indexes);
			break;
		case kSelectOnWholeBeats:
		case kSelectBetweenBeats:
			for (int32 i = 0; i < count; i++) {
				bool onBeat = phrase->GetEvent(i)->GridPosition() % kTicksPerBeat == 0;
				// Comparing the two truth values lets one loop serve both kinds, which together
				// cover each event exactly once.
				if (onBeat == (kind == kSelectOnWholeBeats))
					AddIndexItem(indexes, i);
			}
			break;
		default:
			break;
	}
	return indexes->CountItems() - before;
}
