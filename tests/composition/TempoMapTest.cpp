// Tests of the tempo map: segments built from the structure tree, sample lengths with the
// playback speed, both conversions with the remembered segment, and rebuilds under readers.
#include "composition/TempoMap.h"

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "composition/StructureUnit.h"
#include "framework/PList.h"

namespace {

// A structure tree of plain nodes; the map only sees them as unit pointers.
struct FakeUnit {
	// Ticks count from the start of the song, not from the parent: the fragment in the build test
	// sits at 1024 and the unit below it at 1536. A tempo or beatsPerBar of 0 means the unit has
	// none of its own and takes the nearest ancestor's.
	int32 start = 0;
	int32 length = 0;
	float tempo = 0.0f;
	int32 beatsPerBar = 0;
	FakeUnit* parent = nullptr;
	std::vector<FakeUnit*> children;
};

FakeUnit* Real(StructureUnit* unit)
{
	return reinterpret_cast<FakeUnit*>(unit);
}

// The cast only round-trips through Real(). The result must never be dereferenced as a
// StructureUnit, so these handles go only to the Build() that takes a TempoStructure, whose
// callbacks turn them back.
StructureUnit* Handle(FakeUnit* unit)
{
	return reinterpret_cast<StructureUnit*>(unit);
}

class FakeStructure : public TempoStructure {
public:
	FakeUnit* Root() { return &fUnits.front(); }

	// The returned pointer stays valid for the life of the tree, because children and parent links
	// hold plain addresses of the stored units. Children keep the order in which they are added. A
	// null parent gives a root.
	FakeUnit* Add(FakeUnit* parent, int32 start, int32 length, float tempo = 0.0f,
		int32 beatsPerBar = 0)
	{
		fUnits.push_back(FakeUnit{start, length, tempo, beatsPerBar, parent, {}});
		FakeUnit* unit = &fUnits.back();
		if (parent != nullptr)
			parent->children.push_back(unit);
		return unit;
	}

	int32 CountChildren(StructureUnit* unit) const override
	{
		return (int32)Real(unit)->children.size();
	}
	StructureUnit* ChildAt(StructureUnit* unit, int32 index) const override
	{
		return Handle(Real(unit)->children[(size_t)index]);
	}
	int32 StartTick(StructureUnit* unit) const override { return Real(unit)->start; }
	int32 Length(StructureUnit* unit) const override { return Real(unit)->length; }
	float InheritedTempo(StructureUnit* unit) const override
	{
		// The unit itself is asked first, then its ancestors up to the root; the nearest tempo
		// above 0 wins. With a root at 100 and a fragment at 140, a unit below the fragment gets
		// 140 and a sibling of the fragment gets 100.
		for (FakeUnit* u = Real(unit); u != nullptr; u = u->parent) {
			if (u->tempo > 0.0f)
				return u->tempo;
		}
		return 120.0f;
	}
	int32 InheritedBeatsPerBar(StructureUnit* unit) const override
	{
		for (FakeUnit* u = Real(unit); u != nullptr; u = u->parent) {
			if (u->beatsPerBar >= 1)
				return u->beatsPerBar;
		}
		return 4;
	}

private:
	// A deque keeps the units where they are as more are added.
	std::deque<FakeUnit> fUnits;
};

struct SegmentRow {
	int32 start;
	int32 length;
	float tempo;
	int32 beatsPerBar;
};

// Gives the map a finished segment list without going through a structure tree. Rows must be in
// tick order, as sample start times are summed from one segment to the next.
void SetSegments(TempoMap* map, const std::vector<SegmentRow>& rows, int32 rate, int32 speed = 1)
{
	PList* segments = new PList;
	for (const SegmentRow& row : rows) {
		TempoSegment* segment = new TempoSegment();
		segment->fStartTick = row.start;
		segment->fLength = row.length;
		segment->fTempo = row.tempo;
		segment->fBeatsPerBar = row.beatsPerBar;
		segments->AddItem(segment);
	}
	// The sample fields are filled before the list is handed over, since another thread may
	// convert with the list as soon as the map has it. After AdoptSegments() nothing here touches
	// or deletes the list.
	TempoMap::ComputeTempoMapTimes(segments, rate, speed);
	map->AdoptSegments(segments);
}

TempoSegment SegmentOf(const TempoMap& map, int32 index)
{
	// Zeroed first, so a failed lookup gives the caller defined values to compare. EXPECT is used
	// because ASSERT needs a function returning void.
	TempoSegment segment{};
	EXPECT_TRUE(map.GetSegment(index, &segment)) << "segment " << index;
	return segment;
}

struct ConversionCase {
	int32 rate;
	float tempo;
	int32 speed;
	int32 tick;
	int64 time;
	int32 tickBack;
};

TEST(TempoMapTest, ConvertsTicksAndTimesWithRateTempoAndSpeed)
{
	// A beat is 256 ticks, so at 120 one beat lasts half a second, 24000 samples at 48000. A
	// positive speed divides the sample count, a negative one multiplies it: 2 gives 12000, -2
	// gives 48000. For 92.5 the way there is 48000 * 60 / 92.5 = 31135, and the way back 31135 *
	// 92 * 256 / (60 * 48000) = 254.6, cut to 254.
	const ConversionCase cases[] = {
		{48000, 120.0f, 1, 256, 24000, 256},
		{48000, 120.0f, 1, 1024, 96000, 1024},
		{44100, 120.0f, 1, 256, 22050, 256},
		// The time-to-tick direction counts the tempo as the whole number 92.
		{48000, 92.5f, 1, 256, 31135, 254},
		{48000, 120.0f, 2, 256, 12000, 256},
		{48000, 120.0f, -2, 256, 48000, 256},
		{48000, 120.0f, 3, 256, 8000, 256},
		{48000, 120.0f, -4, 256, 96000, 256},
	};
	for (const ConversionCase& c : cases) {
		TempoMap map;
		SetSegments(&map, {{0, 4096, c.tempo, 4}}, c.rate, c.speed);
		EXPECT_EQ(c.time, map.TickToTime(c.tick)) << c.rate << " " << c.tempo << " " << c.speed;
		EXPECT_EQ(c.tickBack, map.TimeToTick(c.time)) << c.rate << " " << c.tempo;
	}

	TempoMap map;
	SetSegments(&map, {{0, 4096, 120.0f, 4}}, 48000, 3);
	// Speed 3 lowers the stored rate to 48000 / 3 = 16000. The 4096 ticks are 16 beats or 8
	// seconds, hence 8 * 16000 = 128000 samples.
	EXPECT_EQ(16000, SegmentOf(map, 0).fSamplesPerSecond);
	EXPECT_EQ(128000, SegmentOf(map, 0).fSampleLength);
}

TEST(TempoMapTest, SampleFieldsTileTheSegments)
{
	PList segments;
	// The 99s are junk that the computation must overwrite. The segments are locals, so this list
	// is never given to a map to own.
	TempoSegment a{0, 0, 1024, 120.0f, 4, nullptr, 99, 99};
	TempoSegment b{0, 1024, 768, 90.0f, 3, nullptr, 99, 99};
	segments.AddItem(&a);
	segments.AddItem(&b);
	EXPECT_EQ(2, TempoMap::ComputeTempoMapTimes(&segments, 48000, 1));
	EXPECT_EQ(48000, a.fSamplesPerSecond);
	EXPECT_EQ(0, a.fStartTime);
	EXPECT_EQ(96000, a.fSampleLength);
	EXPECT_EQ(96000, b.fStartTime);
	// 768 ticks are 3 beats, which at 90 last 2 seconds, as long as the 4 beats at 120 before
	// them.
	EXPECT_EQ(96000, b.fSampleLength);
	EXPECT_EQ(0, TempoMap::ComputeTempoMapTimes(nullptr, 48000, 1));
}

TEST(TempoMapTest, BuildsSegmentsFromTheFirstThreeLevels)
{
	FakeStructure tree;
	FakeUnit* root = tree.Add(nullptr, 0, 8192, 100.0f, 4);
	// Same tempo and meter as the root: no segment.
	FakeUnit* verse1 = tree.Add(root, 0, 4096);
	FakeUnit* line1 = tree.Add(verse1, 0, 2048);
	tree.Add(line1, 0, 1024);
	// A fragment with its own tempo starts a segment; a unit below it does not.
	FakeUnit* fragment = tree.Add(line1, 1024, 1024, 140.0f);
	tree.Add(fragment, 1536, 512, 60.0f);
	// The next line goes back to the inherited tempo.
	tree.Add(verse1, 2048, 2048);
	// A verse in another meter.
	FakeUnit* verse2 = tree.Add(root, 4096, 4096, 0.0f, 3);
	tree.Add(verse2, 4096, 4096);

	TempoMap map;
	map.Build(tree, Handle(root), 48000, 1);
	ASSERT_EQ(4, map.CountSegments());
	// A segment runs to the start of the next one, not to the end of its unit: the root is 8192
	// long but its segment ends at 1024, where the fragment begins. Only the last one reaches the
	// end of the song.
	const SegmentRow expected[] = {{0, 1024, 100.0f, 4}, {1024, 1024, 140.0f, 4},
		{2048, 2048, 100.0f, 4}, {4096, 4096, 100.0f, 3}};
	StructureUnit* units[] = {Handle(root), Handle(fragment), Handle(verse1->children[1]),
		Handle(verse2)};
	// Running sum of the sample lengths: each segment has to start exactly where the one before it
	// ends, with no gap or overlap.
	int64 time = 0;
	for (int32 i = 0; i < 4; i++) {
		TempoSegment segment = SegmentOf(map, i);
		EXPECT_EQ(expected[i].start, segment.fStartTick) << i;
		EXPECT_EQ(expected[i].length, segment.fLength) << i;
		EXPECT_EQ(expected[i].tempo, segment.fTempo) << i;
		EXPECT_EQ(expected[i].beatsPerBar, segment.fBeatsPerBar) << i;
		EXPECT_EQ(units[i], segment.fUnit) << i;
		EXPECT_EQ(time, segment.fStartTime) << i;
		time += segment.fSampleLength;
	}
	EXPECT_EQ(140.0f, map.TempoAt(1500));
	EXPECT_EQ(3, map.BeatsPerBarAt(5000));
}

TEST(TempoMapTest, LaterUnitAtTheSameTickReplacesTheEarlierSegment)
{
	FakeStructure tree;
	FakeUnit* root = tree.Add(nullptr, 0, 4096, 120.0f, 4);
	// Starts at tick 0 like the root but at 90, so keeping both would leave a root segment of
	// length 0. The line below inherits 90 and adds nothing.
	FakeUnit* verse = tree.Add(root, 0, 4096, 90.0f);
	tree.Add(verse, 0, 4096);

	TempoMap map;
	map.Build(tree, Handle(root), 48000, 1);
	ASSERT_EQ(1, map.CountSegments());
	TempoSegment segment = SegmentOf(map, 0);
	EXPECT_EQ(Handle(verse), segment.fUnit);
	EXPECT_EQ(90.0f, segment.fTempo);
	EXPECT_EQ(0, segment.fStartTick);
	EXPECT_EQ(4096, segment.fLength);

	// A null root empties the map, dropping the segment of the build before.
	map.Build(tree, nullptr, 48000, 1);
	EXPECT_EQ(0, map.CountSegments());
}

TEST(TempoMapTest, ExtrapolatesBeyondBothEnds)
{
	TempoMap map;
	SetSegments(&map, {{0, 1024, 120.0f, 4}, {1024, 1024, 60.0f, 4}}, 48000);
	// The second segment: 1024 ticks at 60 last 192000 samples.
	EXPECT_EQ(96000 + 96000, map.TickToTime(1536));
	// Tick 2560 is 512 ticks past the end. The last tempo of 60 carries on, so those 2 beats add
	// another 96000 samples.
	EXPECT_EQ(96000 + 192000 + 96000, map.TickToTime(2048 + 512));
	EXPECT_EQ(-24000, map.TickToTime(-256));
	EXPECT_EQ(60.0f, map.TempoAt(100000));
	EXPECT_EQ(120.0f, map.TempoAt(-5));

	// The two directions differ before the start: ticks extrapolate to negative times, but a
	// negative time gives tick 0 and leaves the remembered segment alone.
	EXPECT_EQ(0, map.TimeToTick(-1));
	EXPECT_EQ(-1, map.RememberedSegment());
	// Beyond the end: from the last segment's start with its tempo.
	EXPECT_EQ(1024 + 1536, map.TimeToTick(96000 + 288000));
	EXPECT_EQ(1, map.RememberedSegment());

	TempoMap shifted;
	SetSegments(&shifted, {{512, 1024, 120.0f, 4}}, 48000);
	// Time 0 belongs to the first segment's start, tick 512 here, so tick 256 lies one beat before
	// it.
	EXPECT_EQ(-24000, shifted.TickToTime(256));
}

TEST(TempoMapTest, RemembersTheSegmentOfTheLastConversion)
{
	TempoMap map;
	SetSegments(&map, {{0, 1024, 120.0f, 4}, {1024, 1024, 60.0f, 4}, {2048, 1024, 120.0f, 4}},
		48000);
	// Segment times: [0, 96000), [96000, 288000), [288000, 384000).
	EXPECT_EQ(-1, map.RememberedSegment());
	EXPECT_EQ(512, map.TimeToTick(48000));
	EXPECT_EQ(0, map.RememberedSegment());
	// Playing forward into the next segment.
	EXPECT_EQ(1024 + 512, map.TimeToTick(192000));
	EXPECT_EQ(1, map.RememberedSegment());
	// Jumping two segments ahead searches on from the next one.
	map.TimeToTick(50000);
	EXPECT_EQ(2048 + 256, map.TimeToTick(312000));
	EXPECT_EQ(2, map.RememberedSegment());
	// Back one segment, then back to the start.
	EXPECT_EQ(1024, map.TimeToTick(96000));
	EXPECT_EQ(1, map.RememberedSegment());
	EXPECT_EQ(0, map.TimeToTick(0));
	EXPECT_EQ(0, map.RememberedSegment());

	// The index outlives a rebuild and is checked on its next use.
	map.TimeToTick(312000);
	SetSegments(&map, {{0, 4096, 120.0f, 4}}, 48000);
	// Index 2 no longer exists in the new list of one segment. It may stay stale until the next
	// conversion, which must check it against the new count before using it.
	EXPECT_EQ(2, map.RememberedSegment());
	EXPECT_EQ(256, map.TimeToTick(24000));
	EXPECT_EQ(0, map.RememberedSegment());
}

TEST(TempoMapTest, EmptyMapGivesZeros)
{
	TempoMap map;
	EXPECT_EQ(0, map.TickToTime(1000));
	EXPECT_EQ(0, map.TimeToTick(1000));
	EXPECT_EQ(0.0f, map.TempoAt(0));
	EXPECT_EQ(0, map.BeatsPerBarAt(0));
	EXPECT_FALSE(map.IsTimeInTickRange(0, 0, 0));
	TempoSegment segment;
	EXPECT_FALSE(map.GetSegment(0, &segment));
}

TEST(TempoMapTest, TimeInTickRangeIsHalfOpen)
{
	TempoMap map;
	SetSegments(&map, {{0, 4096, 120.0f, 4}}, 48000);
	EXPECT_TRUE(map.IsTimeInTickRange(24000, 256, 512));
	EXPECT_TRUE(map.IsTimeInTickRange(47999, 256, 512));
	EXPECT_FALSE(map.IsTimeInTickRange(48000, 256, 512));
	EXPECT_FALSE(map.IsTimeInTickRange(23999, 256, 512));
	// The range becomes [-24000, 0) in samples. Converting the time to a tick instead would fail
	// here, since TimeToTick() gives 0 for -1.
	EXPECT_TRUE(map.IsTimeInTickRange(-1, -256, 0));
}

TEST(TempoMapTest, BuildsFromStructureUnits)
{
	// The same build through real units rather than the fake tree. The first verse sets neither
	// tempo nor meter and so adds no segment; the second changes only the meter and still gets 100
	// from the root.
	std::unique_ptr<StructureUnit> root(new StructureUnit);
	root->SetName("Song");
	root->fLength = 4096;
	root->fTempo = 100.0f;
	StructureUnit* verse1 = new StructureUnit;
	verse1->SetName("Verse1");
	verse1->fStart = 0;
	verse1->fLength = 2048;
	root->AppendChild(verse1);
	StructureUnit* verse2 = new StructureUnit;
	verse2->SetName("Verse2");
	verse2->fStart = 2048;
	verse2->fLength = 2048;
	verse2->fBeatsPerBar = 3;
	root->AppendChild(verse2);

	TempoMap map;
	map.Build(root.get(), 48000, 1);
	ASSERT_EQ(2, map.CountSegments());
	EXPECT_EQ(root.get(), SegmentOf(map, 0).fUnit);
	EXPECT_EQ(2048, SegmentOf(map, 0).fLength);
	EXPECT_EQ(verse2, SegmentOf(map, 1).fUnit);
	EXPECT_EQ(100.0f, SegmentOf(map, 1).fTempo);
	EXPECT_EQ(3, SegmentOf(map, 1).fBeatsPerBar);
}

TEST(TempoMapTest, RebuildsWhileAnotherThreadConverts)
{
	TempoMap map;
	SetSegments(&map, {{0, 4096, 120.0f, 4}}, 48000);
	std::atomic<bool> stop(false);
	std::atomic<int32> wrong(0);
	// Tick 256 lies in the first segment of each list at tempo 120, so only the speed matters:
	// 24000 samples at speed 1, 12000 at speed 2. Time 24000 gives 256 or 512 likewise. Each
	// result is judged alone, because a rebuild may fall between the two calls.
	std::thread reader([&]() {
		while (!stop.load()) {
			int64 time = map.TickToTime(256);
			if (time != 24000 && time != 12000)
				wrong++;
			int32 tick = map.TimeToTick(24000);
			if (tick != 256 && tick != 512)
				wrong++;
		}
	});
	for (int32 i = 0; i < 300; i++)
		SetSegments(&map, {{0, 2048, 120.0f, 4}, {2048, 2048, 60.0f, 4}}, 48000,
			i % 2 == 0 ? 2 : 1);
	// The reader loops until it sees the flag, so this must come before join(), and join() before
	// the map and the counters go out of scope.
	stop = true;
	reader.join();
	EXPECT_EQ(0, wrong.load());
}

}  // namespace
