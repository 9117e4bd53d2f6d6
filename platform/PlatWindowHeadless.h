// The headless native window: a window thread fed with injected events, a "screen" buffer that
// receives the copies from the back buffer, and a wait until the thread has nothing left to do.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatWindow.h"

class PlatWindowHeadless : public PlatWindow {
public:
	PlatWindowHeadless();
	~PlatWindowHeadless() override;

	int32_t Open(const PlatWindowSetup& setup, PlatWindowProc* proc,
		const char* threadName) override;
	void Start() override;
	void Close() override;
	bool IsWindowThread() const override;

	uint32_t* AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride) override;
	void CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
	void InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
	void PaintNow() override;

	void Show(bool activate) override;
	void Hide() override;
	bool IsVisible() const override;
	bool IsActive() const override;
	bool IsMinimized() const override;
	void Activate() override;
	void Restore() override;
	void MoveClientTo(int32_t x, int32_t y) override;
	void ResizeClientTo(int32_t width, int32_t height) override;
	bool GetClientGeometry(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const override;
	void SetTitle(const char* title) override;
	void GetTitle(char* buffer, size_t size) const override;
	void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
		int32_t maxHeight) override;
	void SetUserChanges(bool move, bool width, bool height) override;

	void GetPointer(int32_t* clientX, int32_t* clientY, uint32_t* buttons) const override;
	uint32_t ModifierKeys() const override;
	bool IsKeyDown(int32_t key) const override;
	void SetCursorShape(int32_t shape) override;
	void SetPictureCursor(const PlatCursor* cursor) override;
	void PostUserEvent(int32_t code) override;
	void AnswerIdleRequest(int32_t code) override;

	// For tests. Queues an event as the system would deliver it; mouse events also move the
	// pointer and set its buttons (a release clears them), key events set no modifiers.
	void Inject(const PlatEvent& event);
	// The user drags the window's edge or caption: the size or position changes only as far as
	// the window lets the user change it, then the matching event is delivered.
	void InjectUserResize(int32_t width, int32_t height);
	void InjectUserMove(int32_t x, int32_t y);
	void SetPointer(int32_t clientX, int32_t clientY, uint32_t buttons);
	// How many times GetPointer was asked: loops that follow a held button look at the pointer
	// on a clock of their own, which tests follow through this count.
	int32_t PointerQueries() const;
	void SetModifierKeys(uint32_t modifiers);
	// The key IsKeyDown reports as held, 0 for none.
	void SetKeyDown(int32_t key);
	// While held, the native update area only grows; releasing queues one paint for all of it.
	void HoldPaints(bool hold);
	// Returns once the window thread has no event left and is not handling one.
	void WaitUntilIdle();
	// The number of the last idle request answered, 0 before the first.
	int32_t AnsweredIdleRequest() const;
	// The screen's pixel at a client point (0 outside).
	uint32_t ScreenPixel(int32_t x, int32_t y) const;
	int32_t PaintCount() const;
	void GetSizeLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth,
		int32_t* maxHeight) const;
	// The picture cursor showing, null while the shape cursor is.
	const PlatCursor* ShownPictureCursor() const;

	// The next Open fails as a display that refuses the window would.
	static void FailNextOpen();

private:
	struct Request;
	void _Thread();
	void _Queue(std::unique_ptr<Request> request);
	void _Deliver(const PlatEvent& event);
	void _PaintPending(std::unique_lock<std::mutex>& lock);

	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	std::deque<std::unique_ptr<Request>> fQueue;
	std::thread fThread;
	std::thread::id fThreadId;
	PlatWindowProc* fProc = nullptr;
	char fThreadName[16] = {};
	bool fStarted = false;
	bool fStop = false;
	bool fBusy = false;
	bool fEnded = true;
	bool fPaintQueued = false;
	bool fPaintsHeld = false;
	PlatUpdateArea fUpdate;
	int32_t fPaintsDone = 0;
	int32_t fPaints = 0;
	int32_t fIdleAnswered = 0;

	int32_t fX = 0, fY = 0, fWidth = 0, fHeight = 0;
	bool fVisible = false;
	bool fActive = false;
	bool fMinimized = false;
	bool fUserMove = true, fUserWidth = true, fUserHeight = true;
	int32_t fMinWidth = -1, fMinHeight = -1, fMaxWidth = -1, fMaxHeight = -1;
	char fTitle[1024] = {};
	int32_t fPointerX = 0, fPointerY = 0;
	uint32_t fButtons = 0;
	mutable int32_t fPointerQueries = 0;
	uint32_t fModifiers = 0;
	int32_t fKeyDown = 0;
	const PlatCursor* fPictureCursor = nullptr;

	// The back buffer and the screen in one block, the screen half a page off the back buffer's
	// alignment: a copy whose stores land a few bytes past its loads modulo 4 KiB (as two
	// neighbouring heap blocks do) runs several times slower.
	std::vector<uint32_t> fFrames;
	uint32_t* fBack = nullptr;
	uint32_t* fScreen = nullptr;
	int32_t fBackWidth = 0, fBackHeight = 0;
};
