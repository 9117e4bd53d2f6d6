// The tempo map: building the segments from the structure tree, their sample lengths, and the
// conversions between ticks and sample times.
#include "TempoMap.h"

#include <thread>

#include "framework/PList.h"

#include "StructureUnit.h"

namespace {

const TempoSegment* SegmentAt(const PList* segments, int32 index)
{
	return static_cast<const TempoSegment*>(segments->ItemAt(index));
}

// Samples of a stretch of ticks: one tick lasts rate * 15 / (64 * tempo) samples (60 seconds
// per minute over 256 ticks per beat). The product is formed as a 64-bit integer and taken as
// an unsigned value.
double SamplesForTicks(int32 rate, int64 ticks, float tempo)
{
	// Written as a negation so that a tempo that is not a number also gives 0, along with zero and
	// negative ones.
	if (!(tempo > 0.0f))
		return 0.0;
	// Dividing 60 by 256 gives 15 / 64. At rate 44100 and tempo 120, one beat of 256 ticks gives
	// 44100 * 15 * 256 / (64 * 120) = 22050 samples, half a second.
	uint64 product = (uint64)((int64)rate * 15 * ticks);
	return (double)product / (64.0 * (double)tempo);
}

// A higher speed means fewer samples per tick: 44100 becomes 22050 at speed 2 and 88200 at speed
// -2. The values -1, 0 and 1 leave the rate unchanged.
int32 SpeedAdjustedRate(int32 sampleRate, int32 speed)
{
	if (speed > 1)
		return sampleRate / speed;
	if (speed < 0)
		return sampleRate * -speed;
	return sampleRate;
}

int64 EndTick(const TempoSegment& segment)
{
	// The end is exclusive, and the sum is formed in 64 bits so that a late start plus a long
	// length cannot overflow.
	return (int64)segment.fStartTick + segment.fLength;
}

int64 EndTime(const TempoSegment& segment)
{
	return segment.fStartTime + segment.fSampleLength;
}

// The tick of a time at or after the segment's start, with the tempo as a whole number.
int32 TickInSegment(const TempoSegment& segment, int64 time)
{
	uint64 divisor = (uint64)((int64)segment.fSamplesPerSecond * 60);
	if (divisor == 0)
		return segment.fStartTick;
	uint64 wholeTempo = (uint64)(int64)segment.fTempo;
	// Dividing last keeps the precision: 22050 samples into a segment at rate 44100 and tempo 120
	// give 22050 * 256 * 120 / 2646000 = 256 ticks. A time before the segment would wrap around in
	// the unsigned difference.
	uint64 ticks = (uint64)(time - segment.fStartTime) * 256 * wholeTempo / divisor;
	return (int32)((int64)segment.fStartTick + (int64)ticks);
}

// The segment holding the tick; the first before the map, the last after it.
const TempoSegment* SegmentForTick(const PList* segments, int32 tick)
{
	int32 count = segments->CountItems();
	for (int32 i = 0; i < count; i++) {
		const TempoSegment* segment = SegmentAt(segments, i);
		if (segment->fStartTick <= tick && tick < EndTick(*segment))
			return segment;
	}
	const TempoSegment* first = SegmentAt(segments, 0);
	if (tick < first->fStartTick)
		return first;
	return SegmentAt(segments, count - 1);
}

void DeleteSegments(PList* segments)
{
	if (segments == nullptr)
		return;
	for (int32 i = 0; i < segments->CountItems(); i++)
		delete static_cast<TempoSegment*>(segments->ItemAt(i));
	delete segments;
}

TempoSegment* NewSegment(const TempoStructure& structure, StructureUnit* unit, int32 startTick)
{
	TempoSegment* segment = new TempoSegment();
	segment->fStartTick = startTick;
	// Provisional: Build replaces the length once it knows where the next segment starts.
	segment->fLength = structure.Length(unit);
	segment->fTempo = structure.InheritedTempo(unit);
	segment->fBeatsPerBar = structure.InheritedBeatsPerBar(unit);
	segment->fUnit = unit;
	return segment;
}

// Appends a segment for the unit when its tempo or meter differs from the last segment's.
void VisitUnit(const TempoStructure& structure, StructureUnit* unit, PList* segments)
{
	// The comparison is with the last segment in the list, not with the parent. After a line with
	// its own tempo, the next line at the verse's tempo therefore gets a segment that switches
	// back. The list must already hold one segment.
	const TempoSegment* last = SegmentAt(segments, segments->CountItems() - 1);
	float tempo = structure.InheritedTempo(unit);
	int32 beatsPerBar = structure.InheritedBeatsPerBar(unit);
	if (tempo == last->fTempo && beatsPerBar == last->fBeatsPerBar)
		return;
	segments->AddItem(NewSegment(structure, unit, structure.StartTick(unit)));
}

}  // namespace

// Keeps a rebuild from releasing the segment list while a conversion reads it.
class TempoMap::ReadGuard {
public:
	explicit ReadGuard(const TempoMap& map) : fMap(map)
	{
		// The count has to rise before the list is loaded. A rebuild that then finds no readers
		// knows that any later reader will load the new list; in the reverse order it could delete
		// a list just picked up here.
		fMap.fReaders.fetch_add(1);
		fList = fMap.fSegments.load();
	}

	~ReadGuard() { fMap.fReaders.fetch_sub(1); }

	ReadGuard(const ReadGuard&) = delete;
	ReadGuard& operator=(const ReadGuard&) = delete;

	// Null or a list of at least one segment.
	const PList* List() const
	{
		return fList != nullptr && fList->CountItems() > 0 ? fList : nullptr;
	}

private:
	const TempoMap& fMap;
	const PList* fList;
};

int32 StructureUnitTempoReader::CountChildren(StructureUnit* unit) const
{
	return unit->CountChildren();
}

StructureUnit* StructureUnitTempoReader::ChildAt(StructureUnit* unit, int32 index) const
{
	return unit->ChildAt(index);
}

int32 StructureUnitTempoReader::StartTick(StructureUnit* unit) const
{
	return unit->fStart;
}

int32 StructureUnitTempoReader::Length(StructureUnit* unit) const
{
	return unit->fLength;
}

float StructureUnitTempoReader::InheritedTempo(StructureUnit* unit) const
{
	return StructureUnit::InheritedTempoFrom(fResolver.Resolve(unit));
}

int32 StructureUnitTempoReader::InheritedBeatsPerBar(StructureUnit* unit) const
{
	return StructureUnit::InheritedBeatsPerBarFrom(fResolver.Resolve(unit));
}

TempoMap::TempoMap() : fSegments(nullptr), fReaders(0), fRemembered(-1)
{
}

TempoMap::~TempoMap()
{
	// This does not wait for readers, so no conversion may be running when the map is destroyed.
	DeleteSegments(fSegments.exchange(nullptr));
}

void TempoMap::Build(const TempoStructure& structure, StructureUnit* root, int32 sampleRate,
	int32 speed)
{
	if (root == nullptr) {
		MakeEmpty();
		return;
	}

	PList* segments = new PList;
	// The root's segment at tick 0 makes the list non-empty, as VisitUnit and the passes below
	// require.
	segments->AddItem(NewSegment(structure, root, 0));
	for (int32 i = 0; i < structure.CountChildren(root); i++) {
		StructureUnit* section = structure.ChildAt(root, i);
		VisitUnit(structure, section, segments);
		for (int32 j = 0; j < structure.CountChildren(section); j++) {
			StructureUnit* line = structure.ChildAt(section, j);
			VisitUnit(structure, line, segments);
			for (int32 k = 0; k < structure.CountChildren(line); k++)
				VisitUnit(structure, structure.ChildAt(line, k), segments);
		}
	}

	// The unit visited later (the deeper or following one) wins a shared start tick.
	int32 index = 0;
	while (index < segments->CountItems() - 1) {
		TempoSegment* segment = static_cast<TempoSegment*>(segments->ItemAt(index));
		const TempoSegment* next = SegmentAt(segments, index + 1);
		if (segment->fStartTick == next->fStartTick) {
			// The index stays put, since the following segment moves into the freed place. If the
			// root and the first verse both start at tick 0, the root's segment goes and the
			// verse's tempo holds from the beginning.
			delete static_cast<TempoSegment*>(segments->RemoveItemAt(index));
			continue;
		}
		segment->fLength = next->fStartTick - segment->fStartTick;
		index++;
	}
	TempoSegment* last = static_cast<TempoSegment*>(segments->ItemAt(segments->CountItems() - 1));
	// The last segment has no successor and runs to the end of the song.
	last->fLength = structure.Length(root) - last->fStartTick;

	// The times are finished before the list is published, because readers may use it as soon as
	// it is adopted.
	ComputeTempoMapTimes(segments, sampleRate, speed);
	AdoptSegments(segments);
}

void TempoMap::Build(StructureUnit* root, int32 sampleRate, int32 speed)
{
	StructureUnitTempoReader reader;
	reader.BeginReading();
	Build(reader, root, sampleRate, speed);
	reader.EndReading();
}

int32 TempoMap::ComputeTempoMapTimes(PList* segments, int32 sampleRate, int32 speed)
{
	if (segments == nullptr)
		return 0;
	int32 rate = SpeedAdjustedRate(sampleRate, speed);
	int64 total = 0;
	int32 count = segments->CountItems();
	for (int32 i = 0; i < count; i++) {
		TempoSegment* segment = static_cast<TempoSegment*>(segments->ItemAt(i));
		segment->fSamplesPerSecond = rate;
		segment->fStartTime = total;
		// A negative length counts as 0, since SamplesForTicks would turn a negative product into
		// a huge unsigned one.
		int32 length = segment->fLength > 0 ? segment->fLength : 0;
		segment->fSampleLength = (int64)SamplesForTicks(rate, length, segment->fTempo);
		// Adding up the truncated sample lengths makes each segment start exactly where the one
		// before it ends, which TimeToTick relies on.
		total += segment->fSampleLength;
	}
	return count;
}

void TempoMap::AdoptSegments(PList* segments)
{
	// The new list is swapped in first, then the old one is deleted once the reader count has been
	// seen at zero. A thread that holds a ReadGuard must not call this, as it would wait for
	// itself forever.
	PList* old = fSegments.exchange(segments);
	while (fReaders.load() != 0)
		std::this_thread::yield();
	DeleteSegments(old);
}

int64 TempoMap::TickToTime(int32 tick) const
{
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	if (segments == nullptr)
		return 0;

	int32 count = segments->CountItems();
	for (int32 i = 0; i < count; i++) {
		const TempoSegment& segment = *SegmentAt(segments, i);
		if (segment.fStartTick <= tick && tick < EndTick(segment)) {
			// With 1024 ticks at tempo 120 followed by tempo 60, at rate 44100, tick 1280 gives
			// 88200 + 44100 = 132300.
			return (int64)((double)segment.fStartTime
				+ SamplesForTicks(segment.fSamplesPerSecond, (int64)tick - segment.fStartTick,
					segment.fTempo));
		}
	}

	const TempoSegment& first = *SegmentAt(segments, 0);
	// Ticks outside the map are extrapolated: before it with the first segment's tempo, giving
	// times below its start, and past the end with the last one's.
	if (tick < first.fStartTick) {
		return (int64)((double)first.fStartTime
			- SamplesForTicks(first.fSamplesPerSecond, (int64)first.fStartTick - tick,
				first.fTempo));
	}
	const TempoSegment& last = *SegmentAt(segments, count - 1);
	return (int64)((double)last.fStartTime + (double)last.fSampleLength
		+ SamplesForTicks(last.fSamplesPerSecond, (int64)tick - EndTick(last), last.fTempo));
}

int32 TempoMap::TimeToTick(int64 time)
{
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	if (segments == nullptr)
		return 0;

	int32 count = segments->CountItems();
	int32 found = -1;
	int32 searchFrom = 0;
	// The remembered index is only a hint that speeds up steadily advancing times. It may stem
	// from an older list or be stored out of range by the steps below, so it is checked against
	// the count and the times on each use; relaxed ordering is enough for that.
	int32 remembered = fRemembered.load(std::memory_order_relaxed);
	if (remembered >= 0 && remembered < count) {
		const TempoSegment& segment = *SegmentAt(segments, remembered);
		if (time < segment.fStartTime) {
			int32 previous = remembered - 1;
			fRemembered.store(previous, std::memory_order_relaxed);
			if (previous >= 0 && time >= SegmentAt(segments, previous)->fStartTime)
				found = previous;
		} else if (time < EndTime(segment)) {
			found = remembered;
		} else {
			int32 next = remembered + 1;
			fRemembered.store(next, std::memory_order_relaxed);
			// Only the end needs testing, because the time is already known to be at or past the
			// start of the next segment.
			if (next < count && time < EndTime(*SegmentAt(segments, next)))
				found = next;
			else
				searchFrom = next;
		}
	}

	if (found < 0) {
		for (int32 i = searchFrom; i < count; i++) {
			const TempoSegment& segment = *SegmentAt(segments, i);
			if (segment.fStartTime <= time && time < EndTime(segment)) {
				found = i;
				fRemembered.store(i, std::memory_order_relaxed);
				break;
			}
		}
	}
	if (found >= 0)
		return TickInSegment(*SegmentAt(segments, found), time);

	const TempoSegment& last = *SegmentAt(segments, count - 1);
	// The segments adjoin from time 0 on, so a time not found yet before the last end lies before
	// the song: it gives tick 0 and the hint is dropped.
	if (time < EndTime(last)) {
		fRemembered.store(-1, std::memory_order_relaxed);
		return 0;
	}
	fRemembered.store(count - 1, std::memory_order_relaxed);
	// Times past the end continue at the last segment's tempo.
	return TickInSegment(last, time);
}

float TempoMap::TempoAt(int32 tick) const
{
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	if (segments == nullptr)
		return 0.0f;
	return SegmentForTick(segments, tick)->fTempo;
}

int32 TempoMap::BeatsPerBarAt(int32 tick) const
{
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	if (segments == nullptr)
		return 0;
	return SegmentForTick(segments, tick)->fBeatsPerBar;
}

bool TempoMap::IsTimeInTickRange(int64 time, int32 firstTick, int32 endTick) const
{
	// The end is exclusive, so a time on the border of two adjoining ranges belongs to the later
	// one. An empty map turns both ticks into 0 and gives false.
	return TickToTime(firstTick) <= time && time < TickToTime(endTick);
}

int32 TempoMap::CountSegments() const
{
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	return segments != nullptr ? segments->CountItems() : 0;
}

bool TempoMap::GetSegment(int32 index, TempoSegment* segment) const
{
	if (segment == nullptr)
		return false;
	// The caller receives a copy because the segment itself may be deleted by a rebuild once the
	// guard is gone. The index is checked against the list held here, as the count may have
	// changed since CountSegments; on failure the output is left untouched.
	ReadGuard guard(*this);
	const PList* segments = guard.List();
	if (segments == nullptr || index < 0 || index >= segments->CountItems())
		return false;
	*segment = *SegmentAt(segments, index);
	return true;
}
