// Grouping events by length and picking random candidate subsets.
#include "NoteGrouping.h"

#include "RhythmEvents.h"

namespace {

// Heavier than any pair of a run.
constexpr int64 kNoPairWeight = 0x40000000;

bool IsExcluded(int32 name, int32 excludedCount, const int32* excluded)
{
	for (int32 i = 0; i < excludedCount; i++) {
		if (excluded[i] == name)
			return true;
	}
	return false;
}

// The first event after the group that starts at first, or count.
int32 NextGroupStart(int32 count, const int32* labels, int32 first)
{
	int32 next = first + 1;
	while (next < count && labels[next] == labels[first])
		next++;
	return next;
}

// Lowers every label above the pair's lower group, so that its upper group joins it.
void MergePair(int32 count, int32* labels, int32 pair)
{
	int32 lower = labels[pair];
	for (int32 i = 0; i < count; i++) {
		if (labels[i] > lower)
			labels[i]--;
	}
}

int64 TotalLengthOfLabels(int32 count, const int32* lengths, const int32* labels, int32 from,
	int32 to)
{
	int64 total = 0;
	for (int32 i = 0; i < count; i++) {
		if (labels[i] >= from && labels[i] <= to)
			total += lengths[i];
	}
	return total;
}

// Of the three lightest pairs, the one to merge on a merge before the last.
int32 ChoosePair(int32 count, const int32* lengths, const int32* labels)
{
	int32 excluded[2] = {-1, -1};
	int32 p0 = FindLightestGroupPair(count, lengths, labels, 0, excluded);
	excluded[0] = p0;
	int32 p1 = FindLightestGroupPair(count, lengths, labels, 1, excluded);
	excluded[1] = p1;
	int32 p2 = FindLightestGroupPair(count, lengths, labels, 2, excluded);

	if (p0 >= 0 && p1 >= 0 && p2 >= 0) {
		// Merging the middle pair of a chain of three would leave its neighbours to grow into
		// one long group; one of the outer pairs goes first.
		int32 l0 = labels[p0];
		int32 l1 = labels[p1];
		int32 l2 = labels[p2];
		int32 lowest = l0 < l1 ? (l0 < l2 ? l0 : l2) : (l1 < l2 ? l1 : l2);
		int32 highest = l0 > l1 ? (l0 > l2 ? l0 : l2) : (l1 > l2 ? l1 : l2);
		bool distinct = l0 != l1 && l0 != l2 && l1 != l2;
		if (distinct && highest - lowest == 2) {
			int32 middle = lowest + 1;
			return l0 != middle ? p0 : p1;
		}
	}
	if (p1 < 0)
		return p0;
	if (p0 - p1 == 1 || p1 - p0 == 1) {
		// Two overlapping pairs around a single event: which neighbour the event joins.
		int32 lo = p0 < p1 ? p0 : p1;
		int32 hi = p0 < p1 ? p1 : p0;
		int32 value = labels[lo];
		bool upperReachesEnd = true;
		for (int32 i = hi; i < count; i++) {
			if (labels[i] > labels[hi] + 1) {
				upperReachesEnd = false;
				break;
			}
		}
		if (upperReachesEnd)
			return p1;
		if (lo == 0)
			return p0;
		int64 above = TotalLengthOfLabels(count, lengths, labels, value, value + 3);
		int64 below = TotalLengthOfLabels(count, lengths, labels, value - 1, value + 2);
		return below < above ? p1 : p0;
	}
	return p0;
}

}  // namespace

int32 FindLightestGroupPair(int32 count, const int32* lengths, const int32* labels,
	int32 excludedCount, const int32* excluded)
{
	if (count < 2 || lengths == nullptr || labels == nullptr)
		return -1;
	int32 best = -1;
	int64 bestWeight = kNoPairWeight;
	for (int32 lower = 0; lower < count;) {
		int32 upper = NextGroupStart(count, labels, lower);
		if (upper >= count)
			break;
		if (!IsExcluded(lower, excludedCount, excluded)) {
			int32 end = NextGroupStart(count, labels, upper);
			int64 weight = 0;
			for (int32 i = lower; i < end; i++)
				weight += lengths[i];
			if (weight < bestWeight) {
				bestWeight = weight;
				best = lower;
			}
		}
		lower = upper;
	}
	return best;
}

void GroupEventsByLength(int32 count, const int32* lengths, int32 groups, int32* labels)
{
	if (labels == nullptr || count < 1)
		return;
	if (count > kMaxSpreadEvents)
		count = kMaxSpreadEvents;
	for (int32 i = 0; i < count; i++)
		labels[i] = groups < 1 ? 0 : i;
	if (lengths == nullptr || groups < 1 || groups >= count)
		return;

	int32 merges = count - groups;
	for (int32 merge = 0; merge < merges; merge++) {
		int32 pair;
		if (merge == merges - 1)
			pair = FindLightestGroupPair(count, lengths, labels, 0, nullptr);
		else
			pair = ChoosePair(count, lengths, labels);
		if (pair < 0)
			break;
		MergePair(count, labels, pair);
	}
}

void PickRandomNoteSubset(int32 keep, int32 total, int32* positions)
{
	if (positions == nullptr || keep < 1)
		return;
	if (keep > kMaxSpreadEvents)
		keep = kMaxSpreadEvents;
	if (keep >= total || total > kMaxSpreadEvents) {
		for (int32 i = 0; i < keep; i++)
			positions[i] = i;
		return;
	}

	int32 list[kMaxSpreadEvents];
	for (int32 i = 0; i < total; i++)
		list[i] = i;
	for (int32 size = total; size > keep; size--) {
		// The first entry, the lowest candidate, always stays.
		int32 place = 1 + ScaleIndex(size - 1, DrawFraction());
		for (int32 i = place; i < size - 1; i++)
			list[i] = list[i + 1];
	}
	for (int32 i = 0; i < keep; i++)
		// Entries 0..total-1 of the list are set above.
		// NOLINTNEXTLINE(clang-analyzer-core.uninitialized.Assign)
		positions[i] = list[i];
}
