// The spans of a track's placements: kept in step with the list by the track's edits and
// rebuilt from it after a change they cannot follow.
#include "PlacementSpans.h"

#include <algorithm>

#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TrackMagnet.h"

uint8 PlacementSpans::KindsOf(PlacedPhrase* placement)
{
	uint32 flags = placement->GetPhrase()->Flags();
	int32 magnet = placement->GetMagnetMode();
	uint8 kinds = 0;
	if (placement->GetLinkedOriginal() != nullptr)
		kinds |= kLinked;
	if ((flags & kPhraseGenerator) != 0 && (flags & kPhraseNeedsNextChord) != 0)
		kinds |= kFollower;
	if (magnet == kMagnetMinimizeDistance || magnet == kMagnetAverageHeight
		|| (flags & kPhraseSecondPass) != 0)
		kinds |= kReaching;
	if ((flags & kPhraseMorpher) != 0)
		kinds |= kMorpher;
	return kinds;
}

PlacementSpans::Span PlacementSpans::SpanOf(PlacedPhrase* placement)
{
	int32 start = placement->GetPosition();
	int16 renderedLowest = kNoKeyRecorded;
	int16 renderedHighest = kNoKeyRecorded;
	placement->ExtendKeyRangeOf(*placement->GetRendered(), &renderedLowest, &renderedHighest);
	return {start, KindsOf(placement), placement->GetLowestKey(), placement->GetHighestKey(),
		renderedLowest, renderedHighest, placement->OutputFrom(), placement->OutputTo(),
		(int64)start + placement->GetEffectiveLength(), 0, 0, 0};
}

PlacementSpans::Keys PlacementSpans::Keys::Of(const Span& span)
{
	Keys keys;
	// A pass that resolved no key leaves a range as it is.
	if (span.fLowestKey <= span.fHighestKey) {
		keys.fPassLowest = span.fLowestKey;
		keys.fPassHighest = span.fHighestKey;
		keys.fUnrecorded =
			span.fLowestKey == kNoKeyRecorded || span.fHighestKey == kNoKeyRecorded ? 1 : 0;
	}
	keys.fRenderedLowest = span.fRenderedLowest;
	keys.fRenderedHighest = span.fRenderedHighest;
	return keys;
}

void PlacementSpans::Keys::Merge(const Keys& other)
{
	fPassLowest = std::min(fPassLowest, other.fPassLowest);
	fPassHighest = std::max(fPassHighest, other.fPassHighest);
	fRenderedLowest = std::min(fRenderedLowest, other.fRenderedLowest);
	fRenderedHighest = std::max(fRenderedHighest, other.fRenderedHighest);
	fUnrecorded += other.fUnrecorded;
}

void PlacementSpans::Rebuild(const PList& placements)
{
	fSpans.clear();
	fSpans.reserve((size_t)placements.CountItems());
	fMembers.clear();
	fMembers.reserve((size_t)placements.CountItems());
	fRendered.clear();
	std::fill(std::begin(fCounts), std::end(fCounts), 0);
	fLowestKeys.clear();
	fHighestKeys.clear();
	fBackward = 0;
	for (int32 i = 0; i < placements.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements.ItemAt(i));
		fSpans.push_back(SpanOf(placement));
		fMembers.insert(placement);
		_Tally(fSpans.back(), 1);
	}
	_Aggregate(0, CountItems() - 1);
	fKeysBuilt = false;
	// A placement moved without the list sorted again: searches by position would miss.
	fValid = std::is_sorted(fSpans.begin(), fSpans.end(),
		[](const Span& a, const Span& b) { return a.fStart < b.fStart; });
}

void PlacementSpans::Insert(int32 index, PlacedPhrase* placement)
{
	if (!fValid)
		return;
	Span span = SpanOf(placement);
	fSpans.insert(fSpans.begin() + index, span);
	fMembers.insert(placement);
	_Tally(span, 1);
	_Aggregate(index, index);
	fKeysBuilt = false;
}

void PlacementSpans::Remove(int32 index, const PlacedPhrase* placement)
{
	if (!fValid)
		return;
	fMembers.erase(placement);
	fRendered.erase(std::remove(fRendered.begin(), fRendered.end(), placement), fRendered.end());
	_Tally(fSpans[(size_t)index], -1);
	fSpans.erase(fSpans.begin() + index);
	_Aggregate(index, index - 1);
	fKeysBuilt = false;
}

void PlacementSpans::MarkRendered(const PlacedPhrase* placement)
{
	// A pass marks a placement once for each unit it resolves: once is enough.
	if (fValid && (fRendered.empty() || fRendered.back() != placement) && Holds(placement))
		fRendered.push_back(placement);
}

void PlacementSpans::Refresh(const PList& placements)
{
	if (!fValid || fRendered.empty())
		return;
	for (const PlacedPhrase* placement : fRendered) {
		// Moving would have forgotten the spans: it is where it was put.
		int32 index = IndexOf(placements, placement, placement->GetPosition());
		if (index < 0) {
			Forget();
			return;
		}
		Span& span = fSpans[(size_t)index];
		const Span now = SpanOf(static_cast<PlacedPhrase*>(placements.ItemAt(index)));
		_Tally(span, -1);
		span.fLowestKey = now.fLowestKey;
		span.fHighestKey = now.fHighestKey;
		span.fRenderedLowest = now.fRenderedLowest;
		span.fRenderedHighest = now.fRenderedHighest;
		span.fOutputFrom = now.fOutputFrom;
		span.fOutputTo = now.fOutputTo;
		_Tally(span, 1);
		_Aggregate(index, index);
		_UpdateKeys(index);
	}
	fRendered.clear();
}

bool PlacementSpans::RefreshRange(const PList& placements, int32 from, int32 to)
{
	if (!fValid)
		return false;
	int32 last = FirstStartingAfter(to);
	int32 changedFrom = -1;
	int32 changedTo = -1;
	for (int32 i = FirstReachingPast((int64)from - 1); i < last; i++) {
		Span& span = fSpans[(size_t)i];
		if (span.fEnd < from)
			continue;
		Span now = SpanOf(static_cast<PlacedPhrase*>(placements.ItemAt(i)));
		if (now.fStart != span.fStart) {
			Forget();
			return true;
		}
		// A new length may take notes into the rendered copy's window or out of it.
		if (now.fRenderedLowest != span.fRenderedLowest
			|| now.fRenderedHighest != span.fRenderedHighest) {
			span.fRenderedLowest = now.fRenderedLowest;
			span.fRenderedHighest = now.fRenderedHighest;
			_UpdateKeys(i);
		}
		if (now.fEnd == span.fEnd && now.fKinds == span.fKinds)
			continue;
		_Tally(span, -1);
		span.fEnd = now.fEnd;
		span.fKinds = now.fKinds;
		_Tally(span, 1);
		if (changedFrom < 0)
			changedFrom = i;
		changedTo = i;
	}
	if (changedFrom < 0)
		return false;
	_Aggregate(changedFrom, changedTo);
	return true;
}

void PlacementSpans::_MergePassKeys(const Span& span, int16* lowest, int16* highest) const
{
	// A placement that resolved no key leaves the range as it is.
	if (span.fLowestKey > span.fHighestKey)
		return;
	if (*lowest == kNoKeyRecorded || span.fLowestKey < *lowest)
		*lowest = span.fLowestKey;
	if (*highest == kNoKeyRecorded || span.fHighestKey > *highest)
		*highest = span.fHighestKey;
}

void PlacementSpans::ExtendKeyRange(int32 from, int32 to, int16* lowest, int16* highest) const
{
	// Every span lies across the range: the lowest and highest keys of them all, unless one
	// holds the value that means no key, which the walk below takes as it comes.
	if (!fSpans.empty() && fBackward == 0 && from <= fSpans.front().fStart
		&& fSpans.back().fStart < to && fLowestKeys.count(kNoKeyRecorded) == 0
		&& fHighestKeys.count(kNoKeyRecorded) == 0) {
		if (fLowestKeys.empty())
			return;
		int16 low = fLowestKeys.begin()->first;
		int16 high = fHighestKeys.rbegin()->first;
		if (*lowest == kNoKeyRecorded || low < *lowest)
			*lowest = low;
		if (*highest == kNoKeyRecorded || high > *highest)
			*highest = high;
		return;
	}
	const int32 first = FirstReachingPast((int64)from - 1);
	const int32 last = FirstStartingAfter((int64)to - 1);
	const int32 inside = _FirstSureToReach(first, last, (int64)from - 1);
	for (int32 i = first; i < inside; i++) {
		if (fSpans[(size_t)i].fEnd >= from)
			_MergePassKeys(fSpans[(size_t)i], lowest, highest);
	}
	const Keys keys = _KeysOver(inside, last);
	// A key that reads as kNoKeyRecorded makes the next merge start again: one at a time then.
	if (keys.fUnrecorded > 0) {
		for (int32 i = inside; i < last; i++)
			_MergePassKeys(fSpans[(size_t)i], lowest, highest);
		return;
	}
	if (keys.fPassLowest > keys.fPassHighest)
		return;
	if (*lowest == kNoKeyRecorded || keys.fPassLowest < *lowest)
		*lowest = keys.fPassLowest;
	if (*highest == kNoKeyRecorded || keys.fPassHighest > *highest)
		*highest = keys.fPassHighest;
}

void PlacementSpans::ExtendRenderedKeyRange(int32 from, int32 to, int16* lowest,
	int16* highest) const
{
	// A rendered copy's range lies within the keys a pass records, or is the empty range: no
	// merge ever meets kNoKeyRecorded after its first, so merging the run's extremes is the same.
	const int32 first = FirstReachingPast(from);
	const int32 last = FirstStartingAfter((int64)to - 1);
	const int32 inside = _FirstSureToReach(first, last, from);
	Keys keys;
	for (int32 i = first; i < inside; i++) {
		if (fSpans[(size_t)i].fEnd > from)
			keys.Merge(Keys::Of(fSpans[(size_t)i]));
	}
	keys.Merge(_KeysOver(inside, last));
	// No placement there; one whose copy holds no key merges the empty range.
	if (keys.fRenderedLowest == INT16_MAX)
		return;
	if (*lowest == kNoKeyRecorded || keys.fRenderedLowest < *lowest)
		*lowest = keys.fRenderedLowest;
	if (*highest == kNoKeyRecorded || keys.fRenderedHighest > *highest)
		*highest = keys.fRenderedHighest;
}

bool PlacementSpans::Matches(const PList& placements) const
{
	if (!fValid || !fRendered.empty())
		return false;
	PlacementSpans fresh;
	fresh.Rebuild(placements);
	// The tree kept through single changes equals one made from the spans.
	if (!fKeysBuilt)
		_BuildKeys();
	fresh._BuildKeys();
	return fresh.fSpans == fSpans && fresh.fMembers == fMembers && fresh.fKeys == fKeys
		&& std::equal(std::begin(fCounts), std::end(fCounts), std::begin(fresh.fCounts))
		&& fresh.fLowestKeys == fLowestKeys && fresh.fHighestKeys == fHighestKeys
		&& fresh.fBackward == fBackward;
}

int32 PlacementSpans::CountOfKind(uint8 kind) const
{
	int32 count = 0;
	for (int32 bit = 0; bit < 4; bit++) {
		if ((kind & (1 << bit)) != 0)
			count += fCounts[bit];
	}
	return count;
}

int32 PlacementSpans::IndexOf(const PList& placements, const PlacedPhrase* placement,
	int32 position) const
{
	auto first = std::lower_bound(fSpans.begin(), fSpans.end(), position,
		[](const Span& span, int32 tick) { return span.fStart < tick; });
	for (auto it = first; it != fSpans.end() && it->fStart == position; ++it) {
		int32 index = (int32)(it - fSpans.begin());
		if (placements.ItemAt(index) == placement)
			return index;
	}
	return -1;
}

int32 PlacementSpans::FirstReachingPast(int64 tick) const
{
	auto found = std::upper_bound(fSpans.begin(), fSpans.end(), tick,
		[](int64 value, const Span& span) { return value < span.fLatestEnd; });
	return (int32)(found - fSpans.begin());
}

int32 PlacementSpans::FirstStartingAfter(int64 tick) const
{
	auto found = std::upper_bound(fSpans.begin(), fSpans.end(), tick,
		[](int64 value, const Span& span) { return value < span.fStart; });
	return (int32)(found - fSpans.begin());
}

int32 PlacementSpans::FirstOutputPast(int32 tick) const
{
	auto found = std::upper_bound(fSpans.begin(), fSpans.end(), tick,
		[](int32 value, const Span& span) { return value < span.fOutputReach; });
	return (int32)(found - fSpans.begin());
}

int32 PlacementSpans::FirstOutputFrom(int32 tick) const
{
	auto found = std::lower_bound(fSpans.begin(), fSpans.end(), tick,
		[](const Span& span, int32 value) { return span.fOutputFloor < value; });
	return (int32)(found - fSpans.begin());
}

int32 PlacementSpans::_FirstSureToReach(int32 first, int32 last, int64 tick) const
{
	// Those starting at or before tick may end at or before it; every later one that ends where
	// it starts or after ends past it. One that ends before it starts may not: each one then.
	if (fBackward > 0)
		return last;
	return std::max(first, std::min(last, FirstStartingAfter(tick)));
}

void PlacementSpans::_BuildKeys() const
{
	fKeysBuilt = true;
	const size_t count = fSpans.size();
	fKeys.assign(2 * count, Keys());
	for (size_t i = 0; i < count; i++)
		fKeys[count + i] = Keys::Of(fSpans[i]);
	for (size_t i = count - 1; i > 0 && i < count; i--) {
		fKeys[i] = fKeys[2 * i];
		fKeys[i].Merge(fKeys[2 * i + 1]);
	}
}

void PlacementSpans::_UpdateKeys(int32 index)
{
	if (!fKeysBuilt)
		return;
	const size_t count = fSpans.size();
	size_t node = count + (size_t)index;
	fKeys[node] = Keys::Of(fSpans[(size_t)index]);
	for (node /= 2; node > 0; node /= 2) {
		fKeys[node] = fKeys[2 * node];
		fKeys[node].Merge(fKeys[2 * node + 1]);
	}
}

PlacementSpans::Keys PlacementSpans::_KeysOver(int32 first, int32 last) const
{
	if (!fKeysBuilt)
		_BuildKeys();
	Keys keys;
	const size_t count = fSpans.size();
	for (size_t low = count + (size_t)std::max(first, 0), high = count + (size_t)last; low < high;
		 low /= 2, high /= 2) {
		if ((low & 1) != 0)
			keys.Merge(fKeys[low++]);
		if ((high & 1) != 0)
			keys.Merge(fKeys[--high]);
	}
	return keys;
}


namespace {

void CountKey(std::map<int16, int32>* keys, int16 key, int32 delta)
{
	auto found = keys->try_emplace(key, 0).first;
	found->second += delta;
	if (found->second == 0)
		keys->erase(found);
}

}  // namespace

void PlacementSpans::_Tally(const Span& span, int32 delta)
{
	for (int32 bit = 0; bit < 4; bit++) {
		if ((span.fKinds & (1 << bit)) != 0)
			fCounts[bit] += delta;
	}
	if (span.fLowestKey <= span.fHighestKey) {
		CountKey(&fLowestKeys, span.fLowestKey, delta);
		CountKey(&fHighestKeys, span.fHighestKey, delta);
	}
	if (span.fEnd < span.fStart)
		fBackward += delta;
}

void PlacementSpans::_Aggregate(int32 first, int32 last)
{
	// Past the changed spans, a span whose running values stay as they were leaves those after
	// it (before it, going back) as they were too.
	const int32 count = CountItems();
	for (int32 i = std::max(first, 0); i < count; i++) {
		Span& span = fSpans[(size_t)i];
		int64 latest = i > 0 ? fSpans[(size_t)i - 1].fLatestEnd : INT64_MIN;
		int32 reach = i > 0 ? fSpans[(size_t)i - 1].fOutputReach : INT32_MIN;
		latest = std::max(latest, span.fEnd);
		// A placement that wrote nothing reaches nowhere.
		if (span.fOutputFrom < span.fOutputTo)
			reach = std::max(reach, span.fOutputTo);
		if (i > last && latest == span.fLatestEnd && reach == span.fOutputReach)
			break;
		span.fLatestEnd = latest;
		span.fOutputReach = reach;
	}
	for (int32 i = std::min(last, count - 1); i >= 0; i--) {
		Span& span = fSpans[(size_t)i];
		int32 floor = i + 1 < count ? fSpans[(size_t)i + 1].fOutputFloor : INT32_MAX;
		if (span.fOutputFrom < span.fOutputTo)
			floor = std::min(floor, span.fOutputFrom);
		if (i < first && floor == span.fOutputFloor)
			break;
		span.fOutputFloor = floor;
	}
}
