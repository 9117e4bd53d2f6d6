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
		(int64)start + placement->GetEffectiveLength(), 0};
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
	for (int32 i = 0; i < placements.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements.ItemAt(i));
		fSpans.push_back(SpanOf(placement));
		fMembers.insert(placement);
		_Count(fSpans.back().fKinds, 1);
	}
	_Accumulate(0);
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
	_Count(span.fKinds, 1);
	_Accumulate(index);
	fKeysBuilt = false;
}

void PlacementSpans::Remove(int32 index, const PlacedPhrase* placement)
{
	if (!fValid)
		return;
	fMembers.erase(placement);
	fRendered.erase(std::remove(fRendered.begin(), fRendered.end(), placement), fRendered.end());
	_Count(fSpans[(size_t)index].fKinds, -1);
	fSpans.erase(fSpans.begin() + index);
	_Accumulate(index);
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
		span.fLowestKey = now.fLowestKey;
		span.fHighestKey = now.fHighestKey;
		span.fRenderedLowest = now.fRenderedLowest;
		span.fRenderedHighest = now.fRenderedHighest;
		span.fOutputFrom = now.fOutputFrom;
		span.fOutputTo = now.fOutputTo;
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
		_Count(span.fKinds, -1);
		_Count(now.fKinds, 1);
		span.fEnd = now.fEnd;
		span.fKinds = now.fKinds;
		if (changedFrom < 0)
			changedFrom = i;
	}
	if (changedFrom < 0)
		return false;
	_Accumulate(changedFrom);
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
	const int32 first = FirstReachingPast((int64)from - 1);
	const int32 last = FirstStartingAfter((int64)to - 1);
	// Those starting before from may end before it; every later one ends at or after it.
	const int32 inside = std::max(first, std::min(last, FirstStartingAfter((int64)from - 1)));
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
	const int32 inside = std::max(first, std::min(last, FirstStartingAfter(from)));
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
		&& std::equal(std::begin(fCounts), std::end(fCounts), std::begin(fresh.fCounts));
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

void PlacementSpans::_Count(uint8 kinds, int32 delta)
{
	for (int32 bit = 0; bit < 4; bit++) {
		if ((kinds & (1 << bit)) != 0)
			fCounts[bit] += delta;
	}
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

void PlacementSpans::_Accumulate(int32 index)
{
	int64 latest = index > 0 ? fSpans[(size_t)index - 1].fLatestEnd : INT64_MIN;
	for (size_t i = (size_t)index; i < fSpans.size(); i++) {
		latest = std::max(latest, fSpans[i].fEnd);
		fSpans[i].fLatestEnd = latest;
	}
}
