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
	return {start, KindsOf(placement), placement->GetLowestKey(), placement->GetHighestKey(),
		placement->OutputFrom(), placement->OutputTo(),
		(int64)start + placement->GetEffectiveLength(), 0};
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
}

void PlacementSpans::Remove(int32 index, const PlacedPhrase* placement)
{
	if (!fValid)
		return;
	fMembers.erase(placement);
	fRendered.erase(placement);
	_Count(fSpans[(size_t)index].fKinds, -1);
	fSpans.erase(fSpans.begin() + index);
	_Accumulate(index);
}

void PlacementSpans::MarkRendered(const PlacedPhrase* placement)
{
	if (fValid && Holds(placement))
		fRendered.insert(placement);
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
		span.fLowestKey = placement->GetLowestKey();
		span.fHighestKey = placement->GetHighestKey();
		span.fOutputFrom = placement->OutputFrom();
		span.fOutputTo = placement->OutputTo();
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

void PlacementSpans::ExtendKeyRange(int32 from, int32 to, int16* lowest, int16* highest) const
{
	int32 last = FirstStartingAfter((int64)to - 1);
	for (int32 i = FirstReachingPast((int64)from - 1); i < last; i++) {
		const Span& span = fSpans[(size_t)i];
		// A placement that resolved no key leaves the range as it is.
		if (span.fEnd < from || span.fLowestKey > span.fHighestKey)
			continue;
		if (*lowest == kNoKeyRecorded || span.fLowestKey < *lowest)
			*lowest = span.fLowestKey;
		if (*highest == kNoKeyRecorded || span.fHighestKey > *highest)
			*highest = span.fHighestKey;
	}
}

bool PlacementSpans::Matches(const PList& placements) const
{
	if (!fValid || !fRendered.empty())
		return false;
	PlacementSpans fresh;
	fresh.Rebuild(placements);
	return fresh.fSpans == fSpans && fresh.fMembers == fMembers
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

void PlacementSpans::_Accumulate(int32 index)
{
	int64 latest = index > 0 ? fSpans[(size_t)index - 1].fLatestEnd : INT64_MIN;
	for (size_t i = (size_t)index; i < fSpans.size(); i++) {
		latest = std::max(latest, fSpans[i].fEnd);
		fSpans[i].fLatestEnd = latest;
	}
}
