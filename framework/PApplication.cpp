// The application object: the one application looper, which also runs the main thread's loop.
#include "PApplication.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "PMessage.h"
#include "PStringUtils.h"
#include "PSystem.h"

PApplication* gApplication = nullptr;

// The main thread's queue: work from other threads and the quit signal that ends the loop.
struct PMainLoop {
	struct Work {
		PMainThreadWork function;
		void* cookie;
	};

	std::mutex lock;
	std::condition_variable wake;
	std::deque<Work> queue;
	bool quit = false;
	bool ended = false;
};

bool IgnoreMessage(void*, PMessage*)
{
	return false;
}

// The application passes 1 as its owner, which means none.
static PLooper* const kNoOwner = reinterpret_cast<PLooper*>(1);

PApplication::PApplication(const char* signature) :
	PLooper(signature, kNoOwner, P_LOOPER_PRIORITY),
	fMainThreadId(0),
	fMainLoop(new PMainLoop)
{
	fProgramPath[0] = '\0';
	fDirectory[0] = '\0';
	fSignature[0] = '\0';
	gApplication = this;
	AddHandler(P_ANY_WHAT, IgnoreMessage, this);
}

PApplication::~PApplication()
{
	// The handler that quit the application may still be finishing on the looper thread.
	StopThread();
	if (gApplication == this)
		gApplication = nullptr;
}

void PApplication::Quit()
{
	PLooper::Quit();
	QuitMainLoop();
}

int32 PApplication::Run()
{
	PLooper::Run();
	fMainThreadId = CurrentThreadId();

	PMainLoop& loop = *fMainLoop;
	std::unique_lock<std::mutex> locker(loop.lock);
	while (true) {
		while (!loop.queue.empty()) {
			PMainLoop::Work work = loop.queue.front();
			loop.queue.pop_front();
			locker.unlock();
			work.function(work.cookie);
			locker.lock();
		}
		if (loop.quit)
			break;
		loop.wake.wait(locker);
	}
	loop.ended = true;
	return 0;
}

void PApplication::SetProgramPath(const char* path)
{
	StrCopy(fProgramPath, path);
	StrCopy(fDirectory, fProgramPath);
	char* cut = strrchr(fDirectory, '/');
	if (cut == nullptr)
		cut = strrchr(fDirectory, '\\');
	if (cut != nullptr)
		*cut = '\0';
}

status_t PApplication::RunOnMainThread(PMainThreadWork work, void* cookie)
{
	if (work == nullptr)
		return P_BAD_VALUE;
	PMainLoop& loop = *fMainLoop;
	{
		std::lock_guard<std::mutex> locker(loop.lock);
		if (loop.quit || loop.ended)
			return P_ERROR;
		loop.queue.push_back({work, cookie});
	}
	loop.wake.notify_one();
	return P_OK;
}

void PApplication::QuitMainLoop()
{
	PMainLoop& loop = *fMainLoop;
	{
		std::lock_guard<std::mutex> locker(loop.lock);
		loop.quit = true;
	}
	loop.wake.notify_all();
}

int32 PApplication::XorWords(uint32* words, uint32 value, int32 count)
{
	if (words == nullptr || count <= 0)
		return 0;
	for (int32 i = 0; i < count; i++)
		words[i] ^= value;
	return count;
}
