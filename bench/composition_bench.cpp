// Tempo-map conversions as the song player makes them (one per audio block, playing forward
// across segments) and event-buffer insertion in render order and out of order.
#include <benchmark/benchmark.h>

#include "composition/EventBuffer.h"
#include "composition/TempoMap.h"
#include "framework/PList.h"

namespace {

constexpr int32 kSegments = 16;
constexpr int32 kSegmentTicks = 4096;
constexpr int32 kBlockFrames = 256;
constexpr int32 kEvents = 10000;

void FillMap(TempoMap* map)
{
	PList* segments = new PList;
	for (int32 i = 0; i < kSegments; i++) {
		TempoSegment* segment = new TempoSegment();
		segment->fStartTick = i * kSegmentTicks;
		segment->fLength = kSegmentTicks;
		segment->fTempo = i % 2 == 0 ? 120.0f : 92.5f;
		segment->fBeatsPerBar = 4;
		segments->AddItem(segment);
	}
	TempoMap::ComputeTempoMapTimes(segments, 48000, 1);
	map->AdoptSegments(segments);
}

void BM_TimeToTickPlayingForward(benchmark::State& state)
{
	TempoMap map;
	FillMap(&map);
	int64 end = map.TickToTime(kSegments * kSegmentTicks);
	int64 time = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.TimeToTick(time));
		time += kBlockFrames;
		if (time >= end)
			time = 0;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeToTickPlayingForward);

void BM_TickToTime(benchmark::State& state)
{
	TempoMap map;
	FillMap(&map);
	int32 tick = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.TickToTime(tick));
		tick = (tick + 97) % (kSegments * kSegmentTicks);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickToTime);

void BM_EventBufferRenderOrder(benchmark::State& state)
{
	EventBuffer buffer;
	for (auto _ : state) {
		buffer.Clear();
		for (int32 i = 0; i < kEvents; i++) {
			buffer.AddAtTick(i * 64, kTrackEventNoteOn, 100, 60);
			buffer.AddAtTick(i * 64 + 64, kTrackEventNoteOff, 0, 60);
		}
		benchmark::DoNotOptimize(buffer.CountEvents());
	}
	state.SetItemsProcessed(state.iterations() * 2 * kEvents);
}
BENCHMARK(BM_EventBufferRenderOrder);

void BM_EventBufferOutOfOrder(benchmark::State& state)
{
	EventBuffer buffer;
	for (auto _ : state) {
		buffer.Clear();
		for (int32 i = 0; i < 1000; i++)
			buffer.AddAtTick((i * 7919) % 100000, 0xB0, 64, 7);
		benchmark::DoNotOptimize(buffer.CountEvents());
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EventBufferOutOfOrder);

}  // namespace

BENCHMARK_MAIN();
