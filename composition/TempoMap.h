// The tempo map of a composition: the segments of constant tempo and meter that convert between
// ticks and sample times, built from the structure tree.
#pragma once

#include <atomic>

#include "framework/PTypes.h"

#include "TempoSegment.h"
#include "UnitResolver.h"

class PList;
class StructureUnit;

// What building the map reads of the structure tree.
class TempoStructure {
public:
	virtual ~TempoStructure() = default;

	virtual int32 CountChildren(StructureUnit* unit) const = 0;
	virtual StructureUnit* ChildAt(StructureUnit* unit, int32 index) const = 0;
	// Ticks.
	virtual int32 StartTick(StructureUnit* unit) const = 0;
	virtual int32 Length(StructureUnit* unit) const = 0;
	// The first tempo above 0 from the unit up to the root, else 120.0.
	virtual float InheritedTempo(StructureUnit* unit) const = 0;
	// The first beats per bar of at least 1 from the unit up to the root, else 4.
	virtual int32 InheritedBeatsPerBar(StructureUnit* unit) const = 0;
};

// The structure tree itself, as the composition's units hold it.
class StructureUnitTempoReader : public TempoStructure {
public:
	int32 CountChildren(StructureUnit* unit) const override;
	StructureUnit* ChildAt(StructureUnit* unit, int32 index) const override;
	int32 StartTick(StructureUnit* unit) const override;
	int32 Length(StructureUnit* unit) const override;
	float InheritedTempo(StructureUnit* unit) const override;
	int32 InheritedBeatsPerBar(StructureUnit* unit) const override;

	// While a build reads the tree, which does not change under it: units resolve through an
	// index of their parents' children.
	void BeginReading() { fResolver.Begin(); }
	void EndReading() { fResolver.End(); }

private:
	mutable UnitResolver fResolver;
};

// The conversions run on the audio thread, the "timeline" thread and user-interface threads
// without a lock. A rebuild publishes the new segment list in one step and releases the old one
// only once no conversion is still reading it, so readers never see released segments; readers
// themselves never wait or allocate.
class TempoMap {
public:
	// Speed factors of the transport: 1 normal, 2..4 faster, -2..-4 slower.
	static constexpr int32 kNormalSpeed = 1;

	TempoMap();
	~TempoMap();

	TempoMap(const TempoMap&) = delete;
	TempoMap& operator=(const TempoMap&) = delete;

	// Building from the tree below root (null empties the map) at the device sample rate and
	// the playback speed factor. The units below the third level are not visited.
	void Build(const TempoStructure& structure, StructureUnit* root, int32 sampleRate, int32 speed);
	void Build(StructureUnit* root, int32 sampleRate, int32 speed);
	// Fills in the sample fields of a list of TempoSegment pointers in song order; the number
	// of segments.
	static int32 ComputeTempoMapTimes(PList* segments, int32 sampleRate, int32 speed);
	// Takes over a list of new TempoSegments (sample fields filled in) and replaces the map by
	// it; null empties the map.
	void AdoptSegments(PList* segments);
	void MakeEmpty() { AdoptSegments(nullptr); }

	// Conversions. Ticks beyond the song continue with the last tempo, ticks before it with the
	// first; an empty map gives 0.
	int64 TickToTime(int32 tick) const;
	// Uses the tempo truncated to a whole number; times before the map give 0.
	int32 TimeToTick(int64 time);
	// 0.0 and 0 for an empty map.
	float TempoAt(int32 tick) const;
	int32 BeatsPerBarAt(int32 tick) const;
	// TickToTime(firstTick) <= time < TickToTime(endTick).
	bool IsTimeInTickRange(int64 time, int32 firstTick, int32 endTick) const;

	// Queries.
	int32 CountSegments() const;
	// False outside the map.
	bool GetSegment(int32 index, TempoSegment* segment) const;
	// The segment index the last time-to-tick conversion used; -1 when none.
	int32 RememberedSegment() const { return fRemembered.load(std::memory_order_relaxed); }

private:
	class ReadGuard;

	std::atomic<PList*> fSegments;
	// Conversions in progress; a rebuild waits for 0 before it releases the old list.
	mutable std::atomic<int32> fReaders;
	std::atomic<int32> fRemembered;
};
