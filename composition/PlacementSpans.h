// The spans of a track's placements in list order: where each starts and ends, the latest end
// up to each one, the keys its last pass resolved and those its rendered copy holds, the ticks
// its events last took, and how many placements of the kinds whose edits reach past their
// neighbours the list holds, so that an edit, the render after it and the views of the track
// look at the placements they touch and not at the track.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "framework/PList.h"
#include "framework/PTypes.h"

class PlacedPhrase;

class PlacementSpans {
public:
	// What makes a placement's edits or its render reach beyond its neighbours.
	enum {
		kLinked = 1 << 0,    // a repeat or ghost copy of another placement
		kFollower = 1 << 1,  // a generator that asks for the first note after it
		kReaching = 1 << 2,  // a magnet over its neighbours' notes, or a second-pass phrase
		kMorpher = 1 << 3,   // a phrase morphing from the one before it
	};

	// The kinds of one placement as it is now.
	static uint8 KindsOf(PlacedPhrase* placement);

	// From the list; valid afterwards when the list is in order of position.
	void Rebuild(const PList& placements);
	// Forgets every span: a change the spans cannot follow was made to the list.
	void Forget() { fValid = false; }
	bool IsValid() const { return fValid; }

	// After the list took placement at index.
	void Insert(int32 index, PlacedPhrase* placement);
	// After the list gave up the placement it held at index.
	void Remove(int32 index, const PlacedPhrase* placement);
	// The placement rendered anew (its keys or its events' ticks changed); its span follows at
	// the next Refresh.
	void MarkRendered(const PlacedPhrase* placement);
	// Takes in what the placements marked rendered hold now.
	void Refresh(const PList& placements);
	// Takes in what the placements whose spans lie across [from, to] are now, after an edit of
	// their phrases; forgets every span when one of them moved. True when a length or a kind
	// changed.
	bool RefreshRange(const PList& placements, int32 from, int32 to);

	// True when the spans are valid and equal spans rebuilt from the list.
	bool Matches(const PList& placements) const;

	int32 CountItems() const { return (int32)fSpans.size(); }
	// Whether the list holds the placement; it may have been deleted (only its address is used).
	bool Holds(const PlacedPhrase* placement) const { return fMembers.count(placement) != 0; }
	int32 StartAt(int32 index) const { return fSpans[(size_t)index].fStart; }
	int64 EndAt(int32 index) const { return fSpans[(size_t)index].fEnd; }
	uint8 KindsAt(int32 index) const { return fSpans[(size_t)index].fKinds; }
	int32 OutputFromAt(int32 index) const { return fSpans[(size_t)index].fOutputFrom; }
	int32 OutputToAt(int32 index) const { return fSpans[(size_t)index].fOutputTo; }
	// Merges the keys of every placement that starts before to and ends at or after from into
	// the range, as PlacedPhrase::ExtendKeyRange does one at a time (kNoKeyRecorded: no key yet).
	// A range over every placement takes the track's keys at once.
	void ExtendKeyRange(int32 from, int32 to, int16* lowest, int16* highest) const;
	// Merges the keys the rendered copies of the placements across [from, to) hold into the
	// range, as PlacedPhrase::ExtendKeyRangeOf does one at a time.
	void ExtendRenderedKeyRange(int32 from, int32 to, int16* lowest, int16* highest) const;
	int32 CountOfKind(uint8 kind) const;

	// The placement's index in the list the spans were made from, -1 when it is not there.
	int32 IndexOf(const PList& placements, const PlacedPhrase* placement, int32 position) const;
	// The first index whose placement, or one before it, ends after tick: no placement before
	// it reaches past tick.
	int32 FirstReachingPast(int64 tick) const;
	// The first index whose placement starts after tick.
	int32 FirstStartingAfter(int64 tick) const;
	// The first index whose placement, or one before it, wrote an event ending after tick: no
	// placement before it wrote any there.
	int32 FirstOutputPast(int32 tick) const;
	// The first index from which on every placement wrote its events at or after tick (or none).
	int32 FirstOutputFrom(int32 tick) const;

private:
	struct Span {
		int32 fStart;
		uint8 fKinds;
		int16 fLowestKey;
		int16 fHighestKey;
		// What PlacedPhrase::ExtendKeyRangeOf gives for the rendered copy alone.
		int16 fRenderedLowest;
		int16 fRenderedHighest;
		int32 fOutputFrom;
		int32 fOutputTo;
		int64 fEnd;
		// Up to this span: the latest end, and the latest tick its events reach.
		int64 fLatestEnd;
		int32 fOutputReach;
		// From this span on: the earliest tick their events start at.
		int32 fOutputFloor;
		bool operator==(const Span& other) const = default;
	};

	// The keys of a run of spans: the lowest and highest of the last passes (of those that
	// resolved a key) and of the rendered copies, and how many of the run's passes gave a key
	// that reads as kNoKeyRecorded, which a merge one at a time treats apart.
	struct Keys {
		int16 fPassLowest = INT16_MAX;
		int16 fPassHighest = INT16_MIN;
		int16 fRenderedLowest = INT16_MAX;
		int16 fRenderedHighest = INT16_MIN;
		int32 fUnrecorded = 0;

		static Keys Of(const Span& span);
		void Merge(const Keys& other);
		bool operator==(const Keys& other) const = default;
	};

	static Span SpanOf(PlacedPhrase* placement);
	// Counts the span's kinds, keys and direction in (delta 1) or out (delta -1).
	void _Tally(const Span& span, int32 delta);
	// The spans first to last (none when last < first) changed, or one was taken out before
	// first: the running latest and earliest ticks around them follow, as far as they change.
	void _Aggregate(int32 first, int32 last);
	// The tree of keys over the spans: made anew at the first search after a change of the
	// list, one leaf and its parents after a change of one span.
	void _BuildKeys() const;
	void _UpdateKeys(int32 index);
	// The keys of the spans in [first, last).
	Keys _KeysOver(int32 first, int32 last) const;
	// Of the spans [first, last), the first from which on every one ends after tick, for the
	// tree to take at once; last when a span ending before its start may lie among them.
	int32 _FirstSureToReach(int32 first, int32 last, int64 tick) const;
	void _MergePassKeys(const Span& span, int16* lowest, int16* highest) const;

	std::vector<Span> fSpans;
	// Leaves at [count, 2 count), each parent over its two children.
	mutable std::vector<Keys> fKeys;
	mutable bool fKeysBuilt = false;
	std::unordered_set<const PlacedPhrase*> fMembers;
	// Marked since the last Refresh, in the order marked; a placement may be there twice.
	std::vector<const PlacedPhrase*> fRendered;
	int32 fCounts[4] = {0, 0, 0, 0};
	// How many spans hold each lowest and each highest key, of those that hold keys.
	std::map<int16, int32> fLowestKeys;
	std::map<int16, int32> fHighestKeys;
	// How many spans end before they start.
	int32 fBackward = 0;
	bool fValid = false;
};
