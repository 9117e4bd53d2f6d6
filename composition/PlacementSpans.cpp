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
	return {start, KindsOf(placement), (int64)start + placement->GetEffectiveLength(), 0};
}

void PlacementSpans::Rebuild(const PList& placements)
{
	fSpans.clear();
	fSpans.reserve((size_t)placements.CountItems());
	fMembers.clear();
	fMembers.reserve((size_t)placements.CountItems());
	std::fill(std::begin(fCounts), std::end(fCounts), 0);
	for (int32 i = 0; i < placements.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements.ItemAt(i));
		fSpans.push_back(SpanOf(placement));
		fMembers.insert(placement);
		_Count(fSpans.back().fKinds, 1);
	}
	_Accumulate(0);
	fValid = true;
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
	_Count(fSpans[(size_t)index].fKinds, -1);
	fSpans.erase(fSpans.begin() + index);
	_Accumulate(index);
}

bool PlacementSpans::Matches(const PList& placements) const
{
	if (!fValid)
		return false;
	PlacementSpans fresh;
	fresh.Rebuild(placements);
	return fresh.fSpans == fSpans && fresh.fMembers == fMembers && std::equal(std::begin(fCounts), std::end(fCounts),
		std::begin(fresh.fCounts));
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
