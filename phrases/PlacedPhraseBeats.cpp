// Placed phrases: fitting played notes to the beat grid, detecting the played tempo and marking
// anticipated notes.
#include "PlacedPhrase.h"

#include <algorithm>
#include <vector>

#include "framework/PIntegerMath.h"

#include "TickGrid.h"

namespace {

constexpr float kNoEventsCost = 10000000.0f;
constexpr int32 kFirstShift = -127;
constexpr int32 kLastShift = 128;
constexpr int32 kHalfBeat = 128;

constexpr int32 kMaxOnsets = 16;
// A later event is an onset only when it begins more than this after the event before it.
constexpr int32 kOnsetGap = 64;
// An interval joins a cluster whose mean lies less than this away.
constexpr int32 kClusterWidth = 32;
constexpr int32 kLongestBeat = 512;
constexpr int32 kShortestBeat = 128;

// Notes this close before a beat (exclusive) belong to it.
constexpr int32 kAnticipationStart = 208;

float AlignmentCost(const Phrase& phrase, int32 shift)
{
	int32 count = phrase.CountEvents();
	if (count < 1)
		return kNoEventsCost;
	int64 sum = 0;
	for (int32 i = 0; i < count; i++) {
		// The low eight bits, so that negative sums wrap like positive ones.
		int32 distance = (int32)((uint32)(phrase.GetEvent(i)->fStart + shift) & 0xFF);
		if (distance > kHalfBeat)
			distance = kTicksPerBeat - distance;
		sum += (int64)distance * distance;
	}
	return (float)sum / (float)count;
}

int32 BestShift(const Phrase& phrase)
{
	int32 best = 0x7FFFFFFF;
	int32 bestShift = 0;
	for (int32 shift = kFirstShift; shift <= kLastShift; shift++) {
		int32 cost = (int32)AlignmentCost(phrase, shift);
		if (cost < best) {
			best = cost;
			bestShift = shift;
		}
	}
	return bestShift;
}

void ShiftStarts(Phrase* phrase, int32 shift)
{
	int32 count = phrase->CountEvents();
	if (count < 1)
		return;
	int32 smallest = 0x7FFFFFFF;
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		event->fStart += shift;
		if (event->fStart < smallest)
			smallest = event->fStart;
	}
	int32 correction = 0;
	if (smallest < 0)
		correction = kTicksPerBeat;
	else if (smallest >= kTicksPerBeat)
		correction = -kTicksPerBeat;
	if (correction == 0)
		return;
	for (int32 i = 0; i < count; i++)
		phrase->GetEvent(i)->fStart += correction;
}

struct IntervalCluster {
	int32 fSum;
	int32 fCount;
};

// The beat length the player used, or 0 when no interval repeats.
int32 DetectBeatLength(const Phrase& phrase)
{
	int32 count = phrase.CountEvents();
	if (count < 1)
		return 0;
	// Onsets are found in start order, whatever order the events are in.
	std::vector<int32> starts((size_t)count);
	for (int32 i = 0; i < count; i++)
		starts[(size_t)i] = phrase.GetEvent(i)->fStart;
	std::sort(starts.begin(), starts.end());
	int64 onsets[kMaxOnsets];
	int32 onsetCount = 0;
	onsets[onsetCount++] = starts[0];
	for (int32 i = 1; i < count && onsetCount < kMaxOnsets; i++) {
		int32 start = starts[(size_t)i];
		if ((int64)start - starts[(size_t)i - 1] > kOnsetGap)
			onsets[onsetCount++] = start;
	}

	IntervalCluster clusters[kMaxOnsets];
	int32 clusterCount = 0;
	for (int32 i = 1; i < onsetCount; i++) {
		// Longer intervals than a bar of the longest beat say nothing of the tempo.
		int64 gap = onsets[i] - onsets[i - 1];
		if (gap > 64 * kLongestBeat)
			continue;
		int32 interval = (int32)gap;
		int32 joined = -1;
		for (int32 c = 0; c < clusterCount && joined < 0; c++) {
			int32 mean = clusters[c].fSum / clusters[c].fCount;
			if (mean - kClusterWidth < interval && interval < mean + kClusterWidth)
				joined = c;
		}
		if (joined < 0) {
			joined = clusterCount++;
			clusters[joined] = {0, 0};
		}
		clusters[joined].fSum += interval;
		clusters[joined].fCount++;
	}

	int32 chosen = -1;
	for (int32 c = 0; c < clusterCount; c++) {
		if (chosen < 0 || clusters[c].fCount > clusters[chosen].fCount)
			chosen = c;
	}
	if (chosen < 0 || clusters[chosen].fCount < 2)
		return 0;
	int32 beat = clusters[chosen].fSum / clusters[chosen].fCount;
	if (beat < 1)
		return 0;
	while (beat > kLongestBeat)
		beat /= 2;
	while (beat < kShortestBeat)
		beat *= 2;
	return beat;
}

// Rescales the copy to 256 ticks per beat; false when no beat length was found.
bool ConvertTempo(Phrase* phrase)
{
	int32 beat = DetectBeatLength(*phrase);
	if (beat <= 0)
		return false;
	// The factor is held in single precision and the products are taken in double: 256 / 200
	// lies just below 1.28, so 100 ticks become 127.
	const float factor = (float)kTicksPerBeat / (float)beat;
	auto scaled = [factor](int32 ticks) { return (int32)((double)ticks * (double)factor); };
	// The earliest note stays where it is; the others follow it.
	int32 first = phrase->GetEvent(0)->fStart;
	for (int32 i = 1; i < phrase->CountEvents(); i++)
		first = std::min(first, phrase->GetEvent(i)->fStart);
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		event->fStart = first + scaled(event->fStart - first);
		// An open-ended note stays open: its placement closes it.
		if (event->fLength != -1)
			event->fLength = scaled(event->fLength);
		event->fGridOffset = scaled(event->fGridOffset);
	}
	return true;
}

}  // namespace

float PlacedPhrase::BeatAlignmentCost(int32 shift) const
{
	return AlignmentCost(fSource, shift);
}

float PlacedPhrase::EditBeatAlignmentCost(int32 shift) const
{
	return AlignmentCost(fEdit, shift);
}

void PlacedPhrase::ShiftToBeats(int32 shift)
{
	ShiftStarts(&fSource, shift);
}

void PlacedPhrase::ShiftEditToBeats(int32 shift)
{
	_EditCopyTouched();
	ShiftStarts(&fEdit, shift);
}

void PlacedPhrase::AlignToBeats()
{
	ShiftToBeats(BestShift(fSource));
}

void PlacedPhrase::AlignEditToBeats()
{
	ShiftEditToBeats(BestShift(fEdit));
}

void PlacedPhrase::DetectAndConvertTempo()
{
	if (!ConvertTempo(&fSource))
		return;
	fPosition += fSource.TrimToBeats();
	SetLength(fSource.Length());
}

void PlacedPhrase::DetectAndConvertTempoOfEdit()
{
	_EditCopyTouched();
	if (!ConvertTempo(&fEdit))
		return;
	fPosition += fEdit.TrimToBeats();
	SetLength(fEdit.Length());
}

void PlacedPhrase::MarkAnticipations()
{
	int32 offset = FloorMod(fPosition, kTicksPerBeat);
	for (int32 i = 0; i < fSource.CountEvents(); i++) {
		PhraseEvent* event = fSource.GetEvent(i);
		int32 songTick = event->fStart + offset;
		if (FloorMod(songTick, kTicksPerBeat) <= kAnticipationStart)
			continue;
		int32 nextBeat = songTick - FloorMod(songTick, kTicksPerBeat) + kTicksPerBeat;
		event->fGridOffset = songTick - nextBeat;
	}
}
