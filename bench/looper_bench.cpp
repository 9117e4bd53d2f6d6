// Message throughput through a looper beside two minimal mutex-and-condition-variable queues
// that move the same payload (a heap copy of the message, dispatched to a counting handler and
// deleted), at 1, 4 and 8 posting threads, in one run: a bounded queue as large as a looper's
// port, which wakes a waiting poster on every pop, and a plain unbounded one, which never makes a
// poster wait. Target: the looper within 2x of each baseline at every thread count. The sides
// take turns, several times over, so that a load that comes and goes on the machine falls on all
// alike; each prints its median rate and the spread of its runs, and the ratio of the medians
// stands beside the target. --quick: one short run of each side, judged on nothing.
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
	return bench::Pick(posters == 1 ? 200000 : 48000, 8000);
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

// A baseline: one mutex and a deque of message copies. Bounded (a capacity above 0), a poster
// waits for room and every pop wakes one; unbounded, the deque grows as far as the posters run
// ahead and only the dispatching thread is ever woken.
class MutexQueue {
public:
	MutexQueue(Counter* counter, size_t capacity) :
		fCounter(counter),
		fCapacity(capacity),
		fThread([this] { _Run(); })
	{
	}

	~MutexQueue()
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
		if (fCapacity > 0)
			fNotFull.wait(locker, [&] { return fQueue.size() < fCapacity; });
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
			if (fCapacity > 0)
				fNotFull.notify_one();
			(void)CountMessage(fCounter, message);
			delete message;
		}
	}

	Counter* fCounter;
	const size_t fCapacity;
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

double QueueRun(int posters, size_t capacity)
{
	Counter counter;
	MutexQueue queue(&counter, capacity);
	return Throughput(posters, &counter, [&](const PMessage* message) { queue.Post(message); });
}

double BaselineRun(int posters)
{
	return QueueRun(posters, kQueueCapacity);
}

double UnboundedRun(int posters)
{
	return QueueRun(posters, 0);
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
	std::printf("  %-10s median %10.0f msg/s   runs %10.0f .. %10.0f  (spread %3.0f%%)\n", name,
		summary.median, summary.low, summary.high,
		summary.median > 0 ? 100.0 * (summary.high - summary.low) / summary.median : 0.0);
}

}  // namespace

// Which sides run: all, or with an argument "looper", "baseline" or "unbounded" only that one
// (for profiling it); MELVANTA_BENCH_POSTERS picks one thread count.
int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	const char* only = argc > 1 ? argv[1] : "";
	const bool all = only[0] == '\0';
	const bool runBaseline = all || std::strcmp(only, "baseline") == 0;
	const bool runUnbounded = all || std::strcmp(only, "unbounded") == 0;
	const bool runLooper = all || std::strcmp(only, "looper") == 0;
	const int runs = bench::Pick(kRuns, 1);
	std::printf("%d run%s of each side taking turns, per thread count\n", runs,
		runs == 1 ? "" : "s");
	bool allMet = true;
	for (int posters : {1, 4, 8}) {
		if (getenv("MELVANTA_BENCH_POSTERS") != nullptr
			&& atoi(getenv("MELVANTA_BENCH_POSTERS")) != posters)
			continue;
		if (!bench::QuickPass()) {
			if (runBaseline)
				(void)BaselineRun(posters);
			if (runUnbounded)
				(void)UnboundedRun(posters);
			if (runLooper)
				(void)LooperRun(posters);
		}
		std::vector<double> baselineRates;
		std::vector<double> unboundedRates;
		std::vector<double> looperRates;
		for (int run = 0; run < runs; run++) {
			// Which side goes first turns too.
			for (int turn = 0; turn < 3; turn++) {
				switch ((run + turn) % 3) {
					case 0:
						if (runBaseline)
							baselineRates.push_back(BaselineRun(posters));
						break;
					case 1:
						if (runUnbounded)
							unboundedRates.push_back(UnboundedRun(posters));
						break;
					default:
						if (runLooper)
							looperRates.push_back(LooperRun(posters));
						break;
				}
			}
		}
		Summary baseline = Summarize(baselineRates);
		Summary unbounded = Summarize(unboundedRates);
		Summary looper = Summarize(looperRates);
		std::printf("%d poster%s, %d messages a run\n", posters, posters == 1 ? "" : "s",
			MessagesPerRun(posters));
		if (runBaseline)
			PrintSide("bounded", baseline);
		if (runUnbounded)
			PrintSide("unbounded", unbounded);
		if (runLooper)
			PrintSide("looper", looper);
		if (!all)
			continue;
		for (const Summary* side : {&baseline, &unbounded}) {
			double ratio = looper.median > 0 ? side->median / looper.median : 0;
			bool met = looper.median > 0 && ratio <= kTargetRatio;
			allMet = allMet && met;
			std::printf("  looper time / %s baseline time (ratio of medians) %.2fx, target "
						"%.1fx: %s\n",
				side == &baseline ? "bounded" : "unbounded", ratio, kTargetRatio,
				bench::Verdict(met));
		}
	}
	if (all)
		std::printf("looper within %.1fx of both baselines at every thread count: %s\n",
			kTargetRatio, bench::Verdict(allMet));
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	return 0;
}
