// Message dispatch throughput through a looper: posts from one or several threads to a looper
// whose handler counts them, timed until the last one has been dispatched.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/PLooper.h"
#include "framework/PMessage.h"

namespace {

constexpr uint32 kWhat = FourCC('B', 'N', 'C', 'H');
constexpr int kBatch = 2000;

// Counts dispatched messages and wakes the poster once the expected number has arrived.
struct Counter {
	std::mutex lock;
	std::condition_variable done;
	int64 seen = 0;
	int64 expected = 0;

	void WaitFor(int64 total)
	{
		std::unique_lock<std::mutex> locker(lock);
		done.wait(locker, [&] { return seen >= total; });
	}
};

bool CountMessage(void* cookie, PMessage*)
{
	Counter* counter = static_cast<Counter*>(cookie);
	std::lock_guard<std::mutex> locker(counter->lock);
	if (++counter->seen >= counter->expected)
		counter->done.notify_one();
	return true;
}

PMessage TypicalMessage()
{
	PMessage message(kWhat);
	message.AddInt32("value", 64);
	message.AddBool("state", true);
	message.AddString("name", "Volume");
	return message;
}

void BM_LooperDispatch(benchmark::State& state)
{
	const int posters = (int)state.range(0);
	Counter counter;
	PLooper looper("bench");
	looper.AddHandler(kWhat, CountMessage, &counter);
	looper.Run();
	const PMessage message = TypicalMessage();
	int64 total = 0;

	for (auto _ : state) {
		total += (int64)kBatch * posters;
		{
			std::lock_guard<std::mutex> locker(counter.lock);
			counter.expected = total;
		}
		if (posters == 1) {
			for (int i = 0; i < kBatch; i++)
				benchmark::DoNotOptimize(looper.PostMessage(&message));
		} else {
			std::vector<std::thread> threads;
			for (int p = 0; p < posters; p++) {
				threads.emplace_back([&] {
					for (int i = 0; i < kBatch; i++)
						benchmark::DoNotOptimize(looper.PostMessage(&message));
				});
			}
			for (std::thread& thread : threads)
				thread.join();
		}
		counter.WaitFor(total);
	}
	looper.Quit();
	state.SetItemsProcessed(total);
}

void BM_PostOnly(benchmark::State& state)
{
	// Posting cost alone: the copy and the record, into a looper that is not running yet
	// (its port is emptied again each round).
	const PMessage message = TypicalMessage();
	for (auto _ : state) {
		state.PauseTiming();
		PLooper* looper = new PLooper("idle");
		state.ResumeTiming();
		for (int i = 0; i < kBatch; i++)
			benchmark::DoNotOptimize(looper->PostMessage(&message));
		state.PauseTiming();
		delete looper;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_LooperDispatch)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_PostOnly);

BENCHMARK_MAIN();
