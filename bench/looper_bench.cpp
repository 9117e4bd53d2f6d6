// Message throughput through a looper beside a minimal bounded mutex-and-condition-variable
// queue that moves the same payload (a heap copy of the message, dispatched to a counting
// handler and deleted), at 1, 4 and 8 posting threads, in one run. Target: the looper within 2x
// of the baseline at every thread count.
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
constexpr int kPerPoster = 40000;
constexpr int kRounds = 5;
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

// Messages per second of posting kPerPoster messages from each of `posters` threads until the
// last one was dispatched.
template <typename PostFunction>
double Throughput(int posters, Counter* counter, PostFunction post)
{
	const PMessage message = TypicalMessage();
	int64 total = 0;
	{
		std::lock_guard<std::mutex> locker(counter->lock);
		total = counter->seen + (int64)kPerPoster * posters;
		counter->expected = total;
	}
	auto start = std::chrono::steady_clock::now();
	std::vector<std::thread> threads;
	for (int p = 0; p < posters; p++) {
		threads.emplace_back([&] {
			for (int i = 0; i < kPerPoster; i++)
				post(&message);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	counter->WaitFor(total);
	double seconds =
		std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	return (double)kPerPoster * posters / seconds;
}

}  // namespace

// With an argument "looper" or "baseline" only that side runs (for profiling one of them).
int main(int argc, char** argv)
{
	const char* only = argc > 1 ? argv[1] : "";
	std::printf("%-8s %16s %16s %8s %8s  %s\n", "posters", "baseline msg/s", "looper msg/s",
		"ratio", "target", "result");
	bool allMet = true;
	for (int posters : {1, 4, 8}) {
		if (getenv("MELVANTA_BENCH_POSTERS") != nullptr
			&& atoi(getenv("MELVANTA_BENCH_POSTERS")) != posters)
			continue;
		// The two sides take turns, so that a load on the machine falls on both alike; the
		// best round of each counts.
		Counter baselineCounter;
		Counter looperCounter;
		double baseline = 0;
		double looperRate = 0;
		for (int round = 0; round < kRounds; round++) {
			if (std::strcmp(only, "looper") != 0) {
				BaselineQueue queue(&baselineCounter);
				baseline = std::max(baseline,
					Throughput(posters, &baselineCounter,
						[&](const PMessage* message) { queue.Post(message); }));
			}
			if (std::strcmp(only, "baseline") != 0) {
				PLooper looper("bench");
				(void)looper.AddHandler(kWhat, CountMessage, &looperCounter);
				looper.Run();
				looperRate = std::max(looperRate,
					Throughput(posters, &looperCounter,
						[&](const PMessage* message) { (void)looper.PostMessage(message); }));
				looper.Quit();
			}
		}
		double ratio = baseline / looperRate;
		bool met = ratio <= kTargetRatio;
		allMet = allMet && met;
		std::printf("%-8d %16.0f %16.0f %7.2fx %7.1fx  %s\n", posters, baseline, looperRate, ratio,
			kTargetRatio, met ? "met" : "MISSED");
	}
	std::printf("looper within %.1fx of the baseline at every thread count: %s\n", kTargetRatio,
		allMet ? "yes" : "no");
	std::printf("peak memory %.1f MiB\n", bench::PeakMemoryMiB());
	return 0;
}
