// Idle requests: a test that drove the window is told once what its input set going is done, so
// that it waits for that instead of a guessed time. Nothing here runs unless a request comes.
#include "UIWindow.h"

#include "framework/PMessage.h"
#include "framework/PSystem.h"

bool UIWindowOnPressThread();

namespace {

// Rounds through the looper: what a handler posts to its own window goes in behind the
// request, which goes round again behind it.
constexpr int32 kIdleRounds = 3;

// What a modal loop keeps waiting (BeginModalLoop's answer).
constexpr int32 kLoopOnPress = 1;
constexpr int32 kLoopHoldsLooper = 2;

}  // namespace

void UIWindow::PostIdleRequest(int32 code)
{
	if (fNative == nullptr || code <= 0)
		return;
	bool pressRuns;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		pressRuns = fPressThreads > fPressModalLoops;
	}
	UIMouseButton buttons = UIMouseButton::kNone;
	if (pressRuns)
		GetMouse(nullptr, &buttons);
	// A looper in a loop that waits for the user reads nothing more until the loop ends. A press
	// still held keeps the looper's lock until the user lets go: it answers once it has followed
	// the pointer (GetMouse), or the window does when it ends. A loop that begins later answers
	// the request that is on its way to the looper (fIdlePosted).
	bool answerNow;
	bool held = false;
	int32 earlier = 0;
	int32 pressEnds;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		answerNow = fLooperModalLoops > 0 || !IsRunning();
		held = !answerNow && buttons != UIMouseButton::kNone && fPressThreads > fPressModalLoops;
		if (held) {
			earlier = fHeldIdleRequest.exchange(code);
			fHeldIdleReads = fPointerReads.load(std::memory_order_acquire);
		} else if (!answerNow)
			fIdlePosted = code;
		pressEnds = fPressEnds;
	}
	// The press answers the newest only: the one before it was waited for already.
	if (earlier != 0)
		fNative->AnswerIdleRequest(earlier);
	if (held)
		return;
	if (answerNow) {
		fNative->AnswerIdleRequest(code);
		return;
	}
	PMessage message(UI_MSG_IDLE_REQUEST);
	message.AddInt32("code", code);
	message.AddInt32("round", 1);
	message.AddInt32("presses", pressEnds);
	message.SetCallback(_IdleRound, this);
	if (PostMessage(&message) != P_OK)
		fNative->AnswerIdleRequest(code);
}

bool UIWindow::_IdleRound(void* cookie, PMessage* message)
{
	UIWindow* window = static_cast<UIWindow*>(cookie);
	const int32 round = message->GetInt32("round");
	if (round < kIdleRounds) {
		message->ReplaceInt32("round", round + 1);
		if (window->PostMessage(message) == P_OK)
			return true;
	}
	window->_AnswerIdleRequest(message);
	return true;
}

void UIWindow::_AnswerIdleRequest(PMessage* message)
{
	const int32 code = message->GetInt32("code");
	UIMouseButton buttons = UIMouseButton::kNone;
	GetMouse(nullptr, &buttons);
	int32 pressEnds;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		pressEnds = fPressEnds;
	}
	// A press that ended since the request came posted what it posts behind it: once more
	// round, behind that.
	if (pressEnds != message->GetInt32("presses")) {
		message->ReplaceInt32("presses", pressEnds);
		if (PostMessage(message) == P_OK)
			return;
	}
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		if (fIdlePosted == code)
			fIdlePosted = 0;
		// A press that was let go has still to post what it posts; one still held is the
		// user's to end.
		if (buttons == UIMouseButton::kNone && fPressThreads > fPressModalLoops) {
			fIdleDeferred = code;
			return;
		}
	}
	fNative->AnswerIdleRequest(code);
}

void UIWindow::_AnswerHeldIdleRequest(uint32 reads)
{
	int32 code = 0;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		if (reads < fHeldIdleReads + 2)
			return;
		code = fHeldIdleRequest.exchange(0);
	}
	if (code != 0)
		fNative->AnswerIdleRequest(code);
}

int32 UIWindow::BeginModalLoop()
{
	// The looper dispatches nothing while its thread or the holder of its lock waits here.
	const int32 loop = (UIWindowOnPressThread() ? kLoopOnPress : 0)
		| ((ThreadId() != 0 && CurrentThreadId() == ThreadId()) || IsLockedByCurrentThread()
				? kLoopHoldsLooper
				: 0);
	int32 deferred = 0;
	int32 posted = 0;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		if ((loop & kLoopOnPress) != 0) {
			fPressModalLoops++;
			if (fPressThreads <= fPressModalLoops) {
				deferred = fIdleDeferred;
				fIdleDeferred = 0;
			}
		}
		if ((loop & kLoopHoldsLooper) != 0) {
			fLooperModalLoops++;
			posted = fIdlePosted;
			fIdlePosted = 0;
		}
	}
	if (deferred != 0)
		PostIdleRequest(deferred);
	if (posted != 0 && fNative != nullptr)
		fNative->AnswerIdleRequest(posted);
	return loop;
}

void UIWindow::EndModalLoop(int32 loop)
{
	std::lock_guard<std::mutex> lock(fPendingMutex);
	if ((loop & kLoopOnPress) != 0)
		fPressModalLoops--;
	if ((loop & kLoopHoldsLooper) != 0)
		fLooperModalLoops--;
}

void UIWindow::BeginPressThread()
{
	std::lock_guard<std::mutex> lock(fPendingMutex);
	fPressThreads++;
}

void UIWindow::EndPressThread()
{
	int32 deferred = 0;
	int32 held = 0;
	{
		std::lock_guard<std::mutex> lock(fPendingMutex);
		fPressThreads--;
		fPressEnds++;
		if (fPressThreads <= fPressModalLoops) {
			deferred = fIdleDeferred;
			fIdleDeferred = 0;
			held = fHeldIdleRequest.exchange(0);
		}
	}
	// What the press posted is in the looper's queue by now, ahead of the requests.
	if (deferred != 0)
		PostIdleRequest(deferred);
	if (held != 0)
		PostIdleRequest(held);
}
