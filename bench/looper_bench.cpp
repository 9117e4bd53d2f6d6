// Message throughput through a looper beside a minimal bounded mutex-and-condition-variable
// queue that moves the same payload (a heap copy of the message, dispatched to a counting
// handler and deleted), at 1, 4 and 8 posting threads, in one run. Target: the looper within 2x
// of the baseline at every thread count. The two sides take turns, several times over, so that a
// load that comes and goes on the machine falls on both alike; each prints its median rate and
// the spread of its runs, and the ratio of the medians stands beside the target.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PPort.h"

#include "BenchSupport.h"

namespace {

constexpr uint32 kWhat = FourCC('B', 'N', 'C', 'H');
// Messages of one run, shared out over its posters: more where runs are quick, so that each
// lasts long enough to be timed.
int MessagesPerRun(int posters)
{
	return posters == 1 ? 200000 : 48000;
}
// Runs of each side per thread count, after one run of each that warms the allocator and the
// caches and is not counted.
constexpr int kRuns = 11;
constexpr double kTargetRatio = 2.0;
// The baseline holds as many messages as a looper port does (16 ring bytes per message).
constexpr size_t kQueueCapacity = (size_t)P_PORT_RING_SIZE / 16;

PMessage TypicalMessage()
{
	PMessage message(kWhat);
	message.AddInt32("value", 64);
	message.AddBool("state", true);
	message.AddString("name", "Volume");
	return message;
}

// Counts dispatched messages and wakes the timer once the expected number has arrived.
struct Counter {
	std::mutex lock;
	std::condition_variable done;
	int64 seen = 0;
	int64 expected = 0;

	void Count()
	{
		std::lock_guard<std::mutex> locker(lock);
		if (++seen >= expected)
			done.notify_one();
	}

	void WaitFor(int64 total)
	{
		std::unique_lock<std::mutex> locker(lock);
		done.wait(locker, [&] { return seen >= total; });
	}
};

bool CountMessage(void* cookie, PMessage*)
{
	static_cast<Counter*>(cookie)->Count();
	return true;
}

// The baseline: one mutex, two conditions, a bounded deque of message copies.
class BaselineQueue {
public:
	explicit BaselineQueue(Counter* counter) : fCounter(counter), fThread([this] { _Run(); }) {}

	~BaselineQueue()
	{
		{
			std::lock_guard<std::mutex> locker(fLock);
			fQuit = true;
		}
		fNotEmpty.notify_one();
		fThread.join();
		for (PMessage* message : fQueue)
			delete message;
	}

	void Post(const PMessage* message)
	{
		PMessage* copy = new PMessage(*message);
		std::unique_lock<std::mutex> locker(fLock);
		fNotFull.wait(locker, [&] { return fQueue.size() < kQueueCapacity; });
		fQueue.push_back(copy);
		locker.unlock();
		fNotEmpty.notify_one();
	}

private:
	void _Run()
	{
		while (true) {
			std::unique_lock<std::mutex> locker(fLock);
			fNotEmpty.wait(locker, [&] { return fQuit || !fQueue.empty(); });
			if (fQueue.empty())
				return;
			PMessage* message = fQueue.front();
			fQueue.pop_front();
			locker.unlock();
			fNotFull.notify_one();
			(void)CountMessage(fCounter, message);
			delete message;
		}
	}

	Counter* fCounter;
	std::mutex fLock;
	std::condition_variable fNotEmpty;
	std::condition_variable fNotFull;
	std::deque<PMessage*> fQueue;
	bool fQuit = false;
	std::thread fThread;
};

// Messages per second of posting MessagesPerRun messages shared out over `posters` threads until the
// last one was dispatched.
template <typename PostFunction>
double Throughput(int posters, Counter* counter, PostFunction post)
{
	const PMessage message = TypicalMessage();
	const int perPoster = MessagesPerRun(posters) / posters;
	int64 total = 0;
	{
		std::lock_guard<std::mutex> locker(counter->lock);
		total = counter->seen + (int64)perPoster * posters;
		counter->expected = total;
	}
	auto start = std::chrono::steady_clock::now();
	std::vector<std::thread> threads;
	for (int p = 0; p < posters; p++) {
		threads.emplace_back([&] {
			for (int i = 0; i < perPoster; i++)
				post(&message);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	counter->WaitFor(total);
	double seconds =
		std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	return (double)perPoster * posters / seconds;
}

double BaselineRun(int posters)
{
	Counter counter;
	BaselineQueue queue(&counter);
	return Throughput(posters, &counter, [&](const PMessage* message) { queue.Post(message); });
}

double LooperRun(int posters)
{
	Counter counter;
	PLooper looper("bench");
	(void)looper.AddHandler(kWhat, CountMessage, &counter);
	looper.Run();
	double rate = Throughput(posters, &counter,
		[&](const PMessage* message) { (void)looper.PostMessage(message); });
	looper.Quit();
	return rate;
}

// The median and the lowest and highest of a side's runs.
struct Summary {
	double median = 0;
	double low = 0;
	double high = 0;
};

Summary Summarize(std::vector<double> rates)
{
	Summary summary;
	if (rates.empty())
		return summary;
	std::sort(rates.begin(), rates.end());
	size_t middle = rates.size() / 2;
	summary.median =
		rates.size() % 2 != 0 ? rates[middle] : (rates[middle - 1] + rates[middle]) / 2;
	summary.low = rates.front();
	summary.high = rates.back();
	return summary;
}

void PrintSide(const char* name, const Summary& summary)
{
	std::printf("  %-9s median %10.0f msg/s   runs %10.0f .. %10.0f  (spread %3.0f%%)\n", name,
		summary.median, summary.low, summary.high,
		summary.median > 0 ? 100.0 * (summary.high - summary.low) / summary.median : 0.0);
}

}  // namespace

// With an argument "looper" or "baseline" only that side runs (for profiling one of them);
// MELVANTA_BENCH_POSTERS picks one thread count.
int main(int argc, char** argv)
{
	const char* only = argc > 1 ? argv[1] : "";
	const bool runBaseline = std::strcmp(only, "looper") != 0;
	const bool runLooper = std::strcmp(only, "baseline") != 0;
	std::printf("%d runs of each side taking turns, per thread count\n", kRuns);
	bool allMet = true;
	for (int posters : {1, 4, 8}) {
		if (getenv("MELVANTA_BENCH_POSTERS") != nullptr
			&& atoi(getenv("MELVANTA_BENCH_POSTERS")) != posters)
			continue;
		if (runBaseline)
			(void)BaselineRun(posters);
		if (runLooper)
			(void)LooperRun(posters);
		std::vector<double> baselineRates;
		std::vector<double> looperRates;
		for (int run = 0; run < kRuns; run++) {
			// Which side goes first alternates too.
			bool baselineFirst = run % 2 == 0;
			if (runBaseline && baselineFirst)
				baselineRates.push_back(BaselineRun(posters));
			if (runLooper)
				looperRates.push_back(LooperRun(posters));
			if (runBaseline && !baselineFirst)
				baselineRates.push_back(BaselineRun(posters));
		}
		Summary baseline = Summarize(baselineRates);
		Summary looper = Summarize(looperRates);
		std::printf("%d poster%s, %d messages a run\n", posters, posters == 1 ? "" : "s",
			MessagesPerRun(posters));
		PrintSide("baseline", baseline);
		PrintSide("looper", looper);
		if (!runBaseline || !runLooper)
			continue;
		double ratio = looper.median > 0 ? baseline.median / looper.median : 0;
		bool met = looper.median > 0 && ratio <= kTargetRatio;
		allMet = allMet && met;
		std::printf("  looper time / baseline time (ratio of medians) %.2fx, target %.1fx: %s\n",
			ratio, kTargetRatio, met ? "met" : "MISSED");
	}
	std::printf("looper within %.1fx of the baseline at every thread count: %s\n", kTargetRatio,
		allMet ? "yes" : "no");
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	return 0;
}
