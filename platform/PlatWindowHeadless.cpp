// The headless native window: injected events, a screen buffer and a wait-until-idle.
#include "PlatWindowHeadless.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include <pthread.h>

namespace {

// Runs a window without a display: a thread takes requests from a queue and calls the window
// procedure, while other threads queue work, inject input and read the state back. One mutex
// guards the queue, the geometry, the input state and both pixel frames, and one condition
// variable signals every change that a waiter looks for. The mutex is released around each call of
// the procedure, so that the procedure can call the window's methods. Open starts the thread,
// Start lets it take requests, and Close stops it and drops those still queued. Drawing goes to
// the back buffer and shows up in the screen frame once CopyToScreen has run.
std::atomic<bool> sFailNextOpen(false);

}  // namespace

// One thing for the window thread: an event for the procedure, or work of the backend itself.
struct PlatWindowHeadless::Request {
	PlatEvent event;
	std::function<void()> work;
	bool paint = false;
	// An idle request's answer, given after the pending paint: its number.
	int32_t idleAnswer = 0;
};

PlatWindowHeadless::PlatWindowHeadless() = default;

PlatWindowHeadless::~PlatWindowHeadless()
{
	Close();
}

void PlatWindowHeadless::FailNextOpen()
{
	// One flag for the whole process: the next Open of any headless window uses it up and fails.
	sFailNextOpen.store(true);
}

int32_t PlatWindowHeadless::Open(const PlatWindowSetup& setup, PlatWindowProc* proc,
	const char* threadName)
{
	// The exchange comes first, so the flag is cleared even when proc is null.
	if (sFailNextOpen.exchange(false) || proc == nullptr)
		return -1;
	std::unique_lock<std::mutex> lock(fMutex);
	fProc = proc;
	fX = setup.x;
	fY = setup.y;
	fWidth = std::max(0, setup.width);
	fHeight = std::max(0, setup.height);
	snprintf(fTitle, sizeof(fTitle), "%s", setup.title != nullptr ? setup.title : "");
	snprintf(fThreadName, sizeof(fThreadName), "%s", threadName != nullptr ? threadName : "window");
	fStop = false;
	fEnded = false;
	// The lock is still held here, so the new thread cannot get past its first lock before
	// fThreadId is set, and IsWindowThread is right in the first event.
	fThread = std::thread([this] { _Thread(); });
	fThreadId = fThread.get_id();
	// Registering takes the window list's mutex, which other threads hold while they call into
	// windows that take fMutex. Keeping fMutex here would reverse that order and could deadlock.
	lock.unlock();
	PlatWindowRegister(this);
	return 0;
}

void PlatWindowHeadless::Start()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fStarted = true;
	fCondition.notify_all();
}

void PlatWindowHeadless::Close()
{
	// Leaves the list before the thread stops and before fMutex is taken. Closing again does no
	// harm: the list no longer holds the window and a joined thread is not joinable.
	PlatWindowUnregister(this);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fStop = true;
		fCondition.notify_all();
	}
	// A thread cannot join itself; the loop ends once the current request returns.
	if (IsWindowThread())
		return;
	if (fThread.joinable())
		fThread.join();
}

bool PlatWindowHeadless::IsWindowThread() const
{
	return std::this_thread::get_id() == fThreadId;
}

void PlatWindowHeadless::_Thread()
{
	pthread_setname_np(pthread_self(), fThreadName);
	std::unique_lock<std::mutex> lock(fMutex);
	for (;;) {
		// Requests queued before Start wait here. A stop needs no Start and goes ahead of whatever
		// is queued.
		fCondition.wait(lock, [this] { return fStop || (fStarted && !fQueue.empty()); });
		if (fStop)
			break;
		std::unique_ptr<Request> request = std::move(fQueue.front());
		fQueue.pop_front();
		// The request has left the queue but is not finished; without this flag WaitUntilIdle
		// would take the empty queue for idle.
		fBusy = true;
		// A request is one kind of thing, tested in this order: a paint, an idle answer, work, and
		// otherwise its event.
		if (request->paint) {
			_PaintPending(lock);
		} else if (request->idleAnswer != 0) {
			// While paints are held the answer is given without painting, and the area stays
			// pending.
			if (!fPaintsHeld)
				_PaintPending(lock);
			// Answers can come out of order: after 7, a late 5 leaves 7 standing.
			fIdleAnswered = std::max(fIdleAnswered, request->idleAnswer);
		} else if (request->work) {
			// Work locks fMutex itself where it needs to, and the mutex is not recursive.
			lock.unlock();
			request->work();
			lock.lock();
		} else {
			lock.unlock();
			_Deliver(request->event);
			lock.lock();
		}
		fBusy = false;
		fCondition.notify_all();
	}
	fQueue.clear();
	// From here on _Queue drops requests, and the waits in PaintNow and WaitUntilIdle give up
	// instead of lasting forever.
	fEnded = true;
	fBusy = false;
	fCondition.notify_all();
}

void PlatWindowHeadless::_Deliver(const PlatEvent& event)
{
	if (fProc != nullptr)
		fProc->WindowEvent(event);
}

// Called with the lock held on the window thread; releases it around the procedure.
void PlatWindowHeadless::_PaintPending(std::unique_lock<std::mutex>& lock)
{
	// Cleared before the procedure runs, so an invalidation made while painting queues a new
	// paint; with the flag still set, its area would wait with no request to paint it.
	fPaintQueued = false;
	// A paint request can find its area already taken by PaintNow or an idle answer; it then sends
	// no event and is not counted.
	if (fUpdate.IsEmpty())
		return;
	auto event = std::make_unique<PlatEvent>();
	(void)fUpdate.TakePaint(event.get());
	fPaints++;
	lock.unlock();
	_Deliver(*event);
	lock.lock();
}

void PlatWindowHeadless::_Queue(std::unique_ptr<Request> request)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Requests made before Start are accepted and wait; after the thread has ended nobody would
	// run them.
	if (fEnded)
		return;
	fQueue.push_back(std::move(request));
	fCondition.notify_all();
}

uint32_t* PlatWindowHeadless::AllocateBackBuffer(int32_t width, int32_t height, int32_t* stride)
{
	if (width <= 0 || height <= 0)
		return nullptr;
	std::lock_guard<std::mutex> lock(fMutex);
	const size_t pixels = (size_t)width * (size_t)height;
	constexpr size_t kPageWords = 4096 / 4;
	// Makes the screen frame start half a page off the back buffer, so a pixel and its copy never
	// share a page offset. For 100 x 10 pixels the gap is 1536 - 1000 = 536 words, and the screen
	// starts at word 1536, one and a half pages in.
	const size_t gap = (kPageWords / 2 + kPageWords - pixels % kPageWords) % kPageWords;
	// One allocation holds the back buffer, the gap and the screen frame, all zero at first.
	std::vector<uint32_t> frames(2 * pixels + gap, 0);
	uint32_t* screen = frames.data() + pixels + gap;
	// The screen keeps what the old and new sizes have in common, while the back buffer starts
	// blank. The strides differ: growing from 100 to 120 wide, row 1 moves from word 100 to word
	// 120. This must precede the swap, as fScreen points into the old frames.
	for (int32_t y = 0; y < std::min(height, fBackHeight); y++) {
		std::copy_n(fScreen + (size_t)y * fBackWidth, std::min(width, fBackWidth),
			screen + (size_t)y * width);
	}
	// Swapping vectors keeps their storage in place, so the screen pointer stays valid. The old
	// frames are freed on return, and pointers handed out earlier die with them.
	fFrames.swap(frames);
	fBack = fFrames.data();
	fScreen = screen;
	fBackWidth = width;
	fBackHeight = height;
	if (stride != nullptr)
		*stride = width * 4;
	return fBack;
}

void PlatWindowHeadless::CopyToScreen(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	std::lock_guard<std::mutex> lock(fMutex);
	left = std::max(left, 0);
	top = std::max(top, 0);
	// The client area and the buffer change size separately, so a copy stays within the smaller of
	// the two.
	right = std::min({right, fBackWidth, fWidth});
	bottom = std::min({bottom, fBackHeight, fHeight});
	if (right <= left || bottom <= top)
		return;
	for (int32_t y = top; y < bottom; y++) {
		size_t row = (size_t)y * fBackWidth;
		memcpy(fScreen + row + left, fBack + row + left, (size_t)(right - left) * 4);
	}
}

void PlatWindowHeadless::InvalidateNative(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (right <= left || bottom <= top || fEnded)
		return;
	fUpdate.Include(left, top, right, bottom);
	// Rectangles share one queued paint, whose area keeps growing until the thread takes it. While
	// paints are held the area grows without a request, and HoldPaints(false) queues it.
	if (!fPaintQueued && !fPaintsHeld) {
		fPaintQueued = true;
		auto request = std::make_unique<Request>();
		request->paint = true;
		fQueue.push_back(std::move(request));
		fCondition.notify_all();
	}
}

void PlatWindowHeadless::PaintNow()
{
	std::unique_lock<std::mutex> lock(fMutex);
	if (IsWindowThread()) {
		// When called from within a paint event, the area being painted has already been taken, so
		// only what was invalidated since is painted.
		_PaintPending(lock);
		return;
	}
	// Before Start the thread takes no requests, so waiting for one would block the caller.
	if (fEnded || !fStarted)
		return;
	bool done = false;
	auto request = std::make_unique<Request>();
	// done lives on the caller's stack, which is why the caller stays until the work has run or
	// the thread has ended and dropped it.
	request->work = [this, &done] {
		std::unique_lock<std::mutex> inner(fMutex);
		_PaintPending(inner);
		done = true;
		fCondition.notify_all();
	};
	// Goes ahead of queued input, so the caller waits for the request in progress and not for the
	// whole queue. It paints even while paints are held.
	fQueue.push_front(std::move(request));
	fCondition.notify_all();
	fCondition.wait(lock, [this, &done] { return done || fEnded; });
}

void PlatWindowHeadless::Show(bool activate)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Showing, hiding and activating change the flags at once on the calling thread and send no
	// event; hiding leaves the active flag as it was.
	fVisible = true;
	if (activate)
		fActive = true;
}

void PlatWindowHeadless::Hide()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fVisible = false;
}

bool PlatWindowHeadless::IsVisible() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fVisible;
}

bool PlatWindowHeadless::IsActive() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fActive;
}

bool PlatWindowHeadless::IsMinimized() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fMinimized;
}

void PlatWindowHeadless::Activate()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fActive = true;
}

void PlatWindowHeadless::Restore()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fMinimized = false;
}

void PlatWindowHeadless::MoveClientTo(int32_t x, int32_t y)
{
	auto request = std::make_unique<Request>();
	request->work = [this, x, y] {
		{
			std::lock_guard<std::mutex> lock(fMutex);
			// A move to the present position sends no event, unlike a resize to the present size.
			if (fX == x && fY == y)
				return;
			fX = x;
			fY = y;
		}
		PlatEvent event;
		event.type = kPlatEventMoved;
		event.x = x;
		event.y = y;
		_Deliver(event);
	};
	_Queue(std::move(request));
}

void PlatWindowHeadless::ResizeClientTo(int32_t width, int32_t height)
{
	auto request = std::make_unique<Request>();
	request->work = [this, width, height] {
		{
			std::lock_guard<std::mutex> lock(fMutex);
			// Negative sizes become 0, here and in the event. The size limits are not applied;
			// they bind InjectUserResize alone.
			fWidth = std::max(0, width);
			fHeight = std::max(0, height);
		}
		PlatEvent event;
		event.type = kPlatEventResized;
		event.width = std::max(0, width);
		event.height = std::max(0, height);
		_Deliver(event);
	};
	_Queue(std::move(request));
}

void PlatWindowHeadless::InjectUserResize(int32_t width, int32_t height)
{
	auto request = std::make_unique<Request>();
	request->work = [this, width, height] {
		int32_t w, h;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			// Permissions and limits are read when the request runs, so changes made while it was
			// queued count. A side the user may not change keeps its size.
			w = fUserWidth ? width : fWidth;
			h = fUserHeight ? height : fHeight;
			// A limit of 0 or less means none. With limits 200 and 800, a width of 50 becomes 200
			// and 1000 becomes 800; the maximum is applied last and wins over a larger minimum.
			if (fMinWidth > 0)
				w = std::max(w, fMinWidth);
			if (fMaxWidth > 0)
				w = std::min(w, fMaxWidth);
			if (fMinHeight > 0)
				h = std::max(h, fMinHeight);
			if (fMaxHeight > 0)
				h = std::min(h, fMaxHeight);
			fWidth = w;
			fHeight = h;
		}
		PlatEvent event;
		event.type = kPlatEventResized;
		event.width = w;
		event.height = h;
		_Deliver(event);
	};
	_Queue(std::move(request));
}

void PlatWindowHeadless::InjectUserMove(int32_t x, int32_t y)
{
	auto request = std::make_unique<Request>();
	request->work = [this, x, y] {
		{
			std::lock_guard<std::mutex> lock(fMutex);
			// A refused move is dropped without an event.
			if (!fUserMove)
				return;
			fX = x;
			fY = y;
		}
		PlatEvent event;
		event.type = kPlatEventMoved;
		event.x = x;
		event.y = y;
		_Deliver(event);
	};
	_Queue(std::move(request));
}

bool PlatWindowHeadless::GetClientGeometry(int32_t* x, int32_t* y, int32_t* width,
	int32_t* height) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// The last geometry is still stored after the thread has ended, but there is no window left
	// for it to describe.
	if (fEnded)
		return false;
	if (x != nullptr)
		*x = fX;
	if (y != nullptr)
		*y = fY;
	if (width != nullptr)
		*width = fWidth;
	if (height != nullptr)
		*height = fHeight;
	return true;
}

void PlatWindowHeadless::SetTitle(const char* title)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// A title too long for fTitle is cut and still ends in NUL.
	snprintf(fTitle, sizeof(fTitle), "%s", title != nullptr ? title : "");
}

void PlatWindowHeadless::GetTitle(char* buffer, size_t size) const
{
	if (buffer == nullptr || size == 0)
		return;
	std::lock_guard<std::mutex> lock(fMutex);
	snprintf(buffer, size, "%s", fTitle);
}

void PlatWindowHeadless::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
	int32_t maxHeight)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Stored only: a window already outside the new limits keeps its size.
	fMinWidth = minWidth;
	fMinHeight = minHeight;
	fMaxWidth = maxWidth;
	fMaxHeight = maxHeight;
}

void PlatWindowHeadless::GetSizeLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth,
	int32_t* maxHeight) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	*minWidth = fMinWidth;
	*minHeight = fMinHeight;
	*maxWidth = fMaxWidth;
	*maxHeight = fMaxHeight;
}

void PlatWindowHeadless::SetUserChanges(bool move, bool width, bool height)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fUserMove = move;
	fUserWidth = width;
	fUserHeight = height;
}

void PlatWindowHeadless::GetPointer(int32_t* clientX, int32_t* clientY, uint32_t* buttons) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Counts the reads, even from this const method, so that PointerQueries can tell how often a
	// loop polled the pointer.
	fPointerQueries++;
	if (clientX != nullptr)
		*clientX = fPointerX;
	if (clientY != nullptr)
		*clientY = fPointerY;
	if (buttons != nullptr)
		*buttons = fButtons;
}

uint32_t PlatWindowHeadless::ModifierKeys() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fModifiers;
}

// Nothing is recorded here; PlatCurrentCursorShape holds the shape. It is called with the window
// list's mutex held, so it must not call back into those functions.
void PlatWindowHeadless::SetCursorShape(int32_t)
{
}

bool PlatWindowHeadless::IsKeyDown(int32_t key) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	// One key at a time can be held, and 0 stands for none. Injected key events do not change it;
	// SetKeyDown does.
	return key != 0 && key == fKeyDown;
}

void PlatWindowHeadless::SetKeyDown(int32_t key)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fKeyDown = key;
}

void PlatWindowHeadless::SetPictureCursor(const PlatCursor* cursor)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fPictureCursor = cursor;
}

const PlatCursor* PlatWindowHeadless::ShownPictureCursor() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fPictureCursor;
}

void PlatWindowHeadless::PostUserEvent(int32_t code)
{
	auto request = std::make_unique<Request>();
	request->event.type = kPlatEventUser;
	request->event.code = code;
	_Queue(std::move(request));
}

void PlatWindowHeadless::AnswerIdleRequest(int32_t code)
{
	auto request = std::make_unique<Request>();
	// 0 cannot be answered: the thread reads it as no idle answer and would deliver a blank event
	// instead.
	request->idleAnswer = code;
	_Queue(std::move(request));
}

int32_t PlatWindowHeadless::AnsweredIdleRequest() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fIdleAnswered;
}

void PlatWindowHeadless::Inject(const PlatEvent& event)
{
	auto request = std::make_unique<Request>();
	request->event = event;
	{
		// The pointer state changes now, not when the event is delivered, so a procedure still
		// busy with an earlier event already reads the new position. The block ends before _Queue,
		// which takes the same mutex.
		std::lock_guard<std::mutex> lock(fMutex);
		switch (event.type) {
			case kPlatEventMouseDown:
			case kPlatEventMouseMoved:
				fPointerX = event.x;
				fPointerY = event.y;
				fButtons = event.buttons;
				break;
			case kPlatEventMouseUp:
				fPointerX = event.x;
				fPointerY = event.y;
				// A release clears all buttons, whatever the event carries.
				fButtons = 0;
				break;
			case kPlatEventWheel:
				// Wheel events carry screen coordinates: with the client area at x = 100, a wheel
				// at 150 puts the pointer at 50.
				fPointerX = event.x - fX;
				fPointerY = event.y - fY;
				break;
			case kPlatEventActivated:
				fActive = event.active != 0;
				break;
			default:
				break;
		}
	}
	_Queue(std::move(request));
}

void PlatWindowHeadless::SetPointer(int32_t clientX, int32_t clientY, uint32_t buttons)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fPointerX = clientX;
	fPointerY = clientY;
	fButtons = buttons;
}

int32_t PlatWindowHeadless::PointerQueries() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fPointerQueries;
}

void PlatWindowHeadless::SetModifierKeys(uint32_t modifiers)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fModifiers = modifiers;
}

void PlatWindowHeadless::HoldPaints(bool hold)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fPaintsHeld = hold;
	// Releasing queues a single paint for everything gathered meanwhile, unless one is already
	// queued. A paint queued before the hold began still runs.
	if (!hold && !fPaintQueued && !fUpdate.IsEmpty() && !fEnded) {
		fPaintQueued = true;
		auto request = std::make_unique<Request>();
		request->paint = true;
		fQueue.push_back(std::move(request));
		fCondition.notify_all();
	}
}

void PlatWindowHeadless::WaitUntilIdle()
{
	std::unique_lock<std::mutex> lock(fMutex);
	// An area kept back by HoldPaints has no request and so counts as idle. Not for the window
	// thread: inside a request fBusy is set, and it would wait for itself.
	fCondition.wait(lock, [this] { return fEnded || (fStarted && fQueue.empty() && !fBusy); });
}

uint32_t PlatWindowHeadless::ScreenPixel(int32_t x, int32_t y) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (x < 0 || y < 0 || x >= fBackWidth || y >= fBackHeight)
		return 0;
	// Reads the screen frame, so pixels drawn but not yet copied do not show.
	return fScreen[(size_t)y * fBackWidth + x];
}

int32_t PlatWindowHeadless::PaintCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fPaints;
}
