// The in-place edit box: requests, the modal edit loop on the caller's thread, and the box that
// its host window draws and feeds with keys.
#include "EditBox.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "framework/PList.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"

#include "UIClipboard.h"
#include "UITheme.h"
#include "UIUtf8.h"

namespace {

// Keys and texts queued beyond this are dropped: a host cannot flood the edit loop.
constexpr size_t kMaxQueuedEvents = 1024;
// Space left and right of the text. Draw and _OffsetAt must use the same value, or a press would
// land beside the character it points at.
constexpr float kTextInset = 3;
constexpr uint32 kBoxBackground = 0xFFFFFFFF;
constexpr uint32 kBoxText = 0xFF000000;
constexpr uint32 kBoxBorder = 0xFF808080;

// The open requests. CloseEditBox finds its request here under the lock, so a request that
// OpenEditBox has already released is never touched.
std::mutex sOpenLock;
PList sOpenRequests;
std::atomic<int32> sNextBoxId{1};

// Held only while the pointer is read or changed, not while the host is called.
std::mutex sActiveHostLock;
EditBoxHost* sActiveHost = nullptr;

EditBoxHost* ActiveHost()
{
	std::lock_guard<std::mutex> hold(sActiveHostLock);
	return sActiveHost;
}

}  // namespace

void SetActiveEditBoxHost(EditBoxHost* host)
{
	std::lock_guard<std::mutex> hold(sActiveHostLock);
	sActiveHost = host;
}

void ClearActiveEditBoxHost(EditBoxHost* host)
{
	std::lock_guard<std::mutex> hold(sActiveHostLock);
	// A host that goes away late does not clear the one that has replaced it.
	if (sActiveHost == host)
		sActiveHost = nullptr;
}

// #pragma mark - EditBoxRequest

EditBoxRequest::EditBoxRequest(PRect rect, char* buffer, int32 capacity, uint32 flags,
	EditBoxCallback enterCallback, EditBoxCallback changeCallback, void* cookie) :
	fBuffer(buffer),
	fCapacity(capacity),
	fRect(rect),
	fEnterCallback(enterCallback),
	fChangeCallback(changeCallback),
	fFlags(flags),
	fCookie(cookie)
{
}

EditBoxRequest::~EditBoxRequest()
{
	// Also covers a request deleted without being opened. The mutex is not recursive, so a request
	// must not be deleted with sOpenLock held; OpenEditBox deletes it outside its locked blocks.
	std::lock_guard<std::mutex> hold(sOpenLock);
	sOpenRequests.RemoveItem(this);
}

void EditBoxRequest::_CopyBack(const std::string& text)
{
	if (fBuffer == nullptr || fCapacity < 1)
		return;
	// One byte is kept for the terminator: a capacity of 8 leaves 7 bytes for text.
	const size_t length = Utf8CutLength(text.data(), text.size(), (size_t)fCapacity - 1);
	memcpy(fBuffer, text.data(), length);
	fBuffer[length] = '\0';
}

// #pragma mark - open and close

int32 OpenEditBox(EditBoxRequest* request)
{
	if (request == nullptr)
		return -1;
	// From here on the request belongs to this function, which deletes it on each way out, so the
	// caller must not use it afterwards. The result stays -1 until Enter, lost focus or
	// CloseEditBox sets it to 0.
	request->fResult = -1;
	request->fCancelled = false;

	// A request with its own host gives its rectangle in that host's coordinates. Otherwise it is
	// taken as screen coordinates and converted for the active host, with position and size cut to
	// whole numbers: a left of 10.7 becomes 10 and a width of 99.6 becomes 99.
	EditBoxHost* host = request->fHost;
	PRect frame = request->fRect;
	if (host == nullptr) {
		host = ActiveHost();
		if (host != nullptr) {
			const PPoint leftTop =
				host->ScreenToHost(PPoint((float)(int32)frame.left, (float)(int32)frame.top));
			frame = PRect(leftTop.x, leftTop.y, leftTop.x + (float)(int32)frame.Width(),
				leftTop.y + (float)(int32)frame.Height());
		}
	}
	// Nothing could ever end the edit without a host that shows the box: fail at once.
	if (host == nullptr || !frame.IsValid()) {
		delete request;
		return -1;
	}

	UIEditBox* box = new UIEditBox(request, frame, sNextBoxId.fetch_add(1));
	box->fHost = host;
	// Filled before the box is registered or attached, while no other thread can reach it, so
	// fLock is not needed.
	box->fText.SetText(
		request->fBuffer != nullptr && request->fCapacity > 0 ? request->fBuffer : "");
	if ((request->fFlags & kEditBoxSelectOnOpen) != 0)
		box->fText.SelectAll();
	// Registered before the host shows it, so that a close asked for as soon as the box can be
	// seen is never lost; a close before the loop runs waits in the box's queue.
	{
		std::lock_guard<std::mutex> hold(sOpenLock);
		request->fBox = box;
		sOpenRequests.AddItem(request);
	}
	if (!host->AttachEditBox(box)) {
		{
			// Unregistered before the box is deleted: a CloseEditBox on another thread either
			// posts to a living box or no longer finds the request.
			std::lock_guard<std::mutex> hold(sOpenLock);
			sOpenRequests.RemoveItem(request);
			request->fBox = nullptr;
		}
		delete box;
		delete request;
		return -1;
	}
	box->_Invalidate();
	// Blocks the calling thread until an event ends the edit. Keys, presses and drawing have to
	// come from other threads, apart from what the callbacks post.
	box->_Run();

	{
		// The order of the teardown matters: first no close can find the box, then the host lets
		// go of it, and only then is it deleted.
		std::lock_guard<std::mutex> hold(sOpenLock);
		sOpenRequests.RemoveItem(request);
		request->fBox = nullptr;
	}
	host->DetachEditBox(box);
	host->InvalidateEditBox(box, box->fFrame);
	delete box;

	// Read before the request is deleted. Escape wins over a close asked for at the same time: the
	// outcome is -1 even if CloseEditBox has set the result to 0.
	const int32 outcome = request->fCancelled ? -1 : request->fResult.load();
	delete request;
	return outcome;
}

bool CloseEditBox(EditBoxRequest* request)
{
	std::lock_guard<std::mutex> hold(sOpenLock);
	// The pointer is looked up in the list before it is followed, since the request may already be
	// deleted.
	if (request == nullptr || !sOpenRequests.HasItem(request) || request->fBox == nullptr)
		return false;
	// Set here because the close event itself leaves the result alone. _Post takes fLock while
	// sOpenLock is held, so code holding fLock must not take sOpenLock, or the two could deadlock.
	request->fResult = 0;
	UIEditBox::Event event;
	event.kind = UIEditBox::kEventClose;
	request->fBox.load()->_Post(std::move(event));
	return true;
}

// #pragma mark - UIEditBox

UIEditBox::UIEditBox(EditBoxRequest* request, PRect frame, int32 id) :
	fRequest(request),
	fFrame(frame),
	fFlags(request->fFlags),
	fId(id)
{
}

void UIEditBox::_Post(Event event)
{
	std::lock_guard<std::mutex> hold(fLock);
	// A close always gets through; it must end the loop.
	if (fEvents.size() >= kMaxQueuedEvents && event.kind != kEventClose)
		return;
	fEvents.push_back(std::move(event));
	// Woken under the lock: once the box's thread sees the event it may end the box, so the
	// poster must be done with it by then.
	fWake.notify_one();
}

void UIEditBox::PostKey(int32 key, UIModifier modifiers)
{
	Event event;
	event.kind = kEventKey;
	event.key = key;
	event.modifiers = modifiers;
	_Post(std::move(event));
}

void UIEditBox::PostText(const char* utf8)
{
	// An empty text queues nothing and so causes no change callback.
	if (utf8 == nullptr || utf8[0] == '\0')
		return;
	Event event;
	event.kind = kEventText;
	event.text.assign(utf8, strnlen(utf8, UIEditText::kMaxBytes));
	_Post(std::move(event));
}

void UIEditBox::PostMouseDown(PPoint where, int32 clicks, UIModifier modifiers)
{
	Event event;
	event.kind = kEventMouseDown;
	event.where = where;
	event.clicks = clicks;
	event.modifiers = modifiers;
	_Post(std::move(event));
}

void UIEditBox::PostFocusLost()
{
	Event event;
	event.kind = kEventFocusLost;
	_Post(std::move(event));
}

void UIEditBox::PostIdleRequest(int32 code)
{
	Event event;
	event.kind = kEventIdle;
	// The code travels in the key field; _Handle and TakeIdleRequests read it from there.
	event.key = code;
	_Post(std::move(event));
}

void UIEditBox::TakeIdleRequests(std::vector<int32>* codes)
{
	// Takes out the waiting idle requests in the order they were posted and leaves the other
	// events in theirs. The loop in _Run no longer sees those taken.
	std::lock_guard<std::mutex> hold(fLock);
	for (auto event = fEvents.begin(); event != fEvents.end();) {
		if (event->kind == kEventIdle) {
			codes->push_back(event->key);
			event = fEvents.erase(event);
		} else
			++event;
	}
}

std::string UIEditBox::Text()
{
	// Returns a copy made under the lock, because the box's thread may change the text right
	// after.
	std::lock_guard<std::mutex> hold(fLock);
	return fText.Text();
}

void UIEditBox::_Invalidate()
{
	fHost->InvalidateEditBox(this, fFrame);
}

void UIEditBox::_Run()
{
	for (;;) {
		Event event;
		{
			std::unique_lock<std::mutex> hold(fLock);
			// The condition covers events queued before the wait began, such as an early close, as
			// well as wakeups without an event.
			fWake.wait(hold, [this] { return !fEvents.empty(); });
			event = std::move(fEvents.front());
			fEvents.pop_front();
		}
		// Handled with the lock released by the block above, because _Handle takes fLock itself.
		if (!_Handle(event))
			return;
	}
}

bool UIEditBox::_Handle(const Event& event)
{
	EditBoxRequest* request = fRequest;
	// Guards the text against Draw and Text(). It is released before the host or a callback is
	// called: a callback that asks for Text() would otherwise wait for its own thread. Returning
	// false ends the edit.
	std::unique_lock<std::mutex> hold(fLock);
	switch (event.kind) {
		case kEventClose:
			request->_CopyBack(fText.Text());
			return false;
		case kEventFocusLost:
			// Losing the focus keeps the typed text and counts as success, like a close.
			request->_CopyBack(fText.Text());
			request->fResult = 0;
			return false;
		case kEventMouseDown: {
			const size_t offset = _OffsetAt(event.where.x);
			// Two or more clicks select the whole text, wherever they land.
			if (event.clicks >= 2)
				fText.SelectAll();
			else
				fText.SetCaret(offset, UIHolds(event.modifiers, UIModifier::kShift));
			hold.unlock();
			_Invalidate();
			return true;
		}
		case kEventText: {
			const bool changed = fText.Insert(event.text.c_str());
			// The buffer is brought up to date before the callback runs, so the callback can read
			// the new text there. The callback runs for each text event, while the redraw depends
			// on what Insert reports.
			request->_CopyBack(fText.Text());
			hold.unlock();
			if (changed)
				_Invalidate();
			if (request->fChangeCallback != nullptr)
				request->fChangeCallback(request, request->fCookie);
			return true;
		}
		case kEventIdle:
			hold.unlock();
			fHost->AnswerIdleRequest(event.key);
			return true;
		case kEventKey:
			break;
	}

	// Only a single-line box ends by Enter or Escape. In others both keys go to HandleKey, and the
	// edit lasts until a close or the loss of focus.
	const bool singleLine = (fFlags & kEditBoxSingleLine) != 0;
	if (singleLine && event.key == kKeyEnter) {
		if ((fFlags & kEditBoxSelectOnEnter) != 0)
			fText.SelectAll();
		// Copied before the callback, which can then read the final text from the request's
		// buffer. The box is still open and attached while the callback runs.
		request->_CopyBack(fText.Text());
		hold.unlock();
		_Invalidate();
		if (request->fEnterCallback != nullptr)
			request->fEnterCallback(request, request->fCookie);
		request->fResult = 0;
		return false;
	}
	if (singleLine && event.key == kKeyEscape) {
		// The buffer holds the typed text after Escape too; only the result of -1 tells the caller
		// that the edit was cancelled.
		request->_CopyBack(fText.Text());
		request->fCancelled = true;
		return false;
	}

	bool edited = false;
	// HandleKey only reports copy, cut and paste; the clipboard work is done here.
	switch (fText.HandleKey(event.key, event.modifiers)) {
		case UIEditText::kKeyIgnored:
			return true;
		case UIEditText::kKeyMoved:
			break;
		case UIEditText::kKeyEdited:
			edited = true;
			break;
		case UIEditText::kKeyCopy:
			SetClipboardText(fText.SelectedText());
			break;
		case UIEditText::kKeyCut:
			// The selection has to be copied before it is deleted.
			SetClipboardText(fText.SelectedText());
			fText.DeleteSelection();
			edited = true;
			break;
		case UIEditText::kKeyPaste: {
			// The clipboard may call into the desktop: not under the box's lock.
			hold.unlock();
			const std::string pasted = ClipboardText();
			// Only this thread edits the text while the loop runs, so text and caret are unchanged
			// after the gap without the lock.
			hold.lock();
			edited = fText.Insert(pasted.c_str());
			break;
		}
	}
	// Caret moves and copying redraw the box but neither touch the buffer nor call back.
	if (edited)
		request->_CopyBack(fText.Text());
	hold.unlock();
	_Invalidate();
	if (edited && request->fChangeCallback != nullptr)
		request->fChangeCallback(request, request->fCookie);
	return true;
}

// Turns a window x into a byte offset at a character boundary; the caller holds fLock. The nearer
// edge of a character wins: if the text is 10 wide after one character and 18 after two, a target
// of 4 gives the start, 6 gives the end of the first (5 <= 6 < 14), and 14 the end of the second.
size_t UIEditBox::_OffsetAt(float x)
{
	PFontManager* fonts = PFontManager::Get();
	PFont* font = fonts->GetFont("system", 0, 0, 0);
	const std::string& text = fText.Text();
	// Undoes the shift that Draw applies: with the frame at 100 and a scroll of 20, an x of 143 is
	// 143 - 100 - 3 + 20 = 60 into the text.
	const float target = x - fFrame.left - kTextInset + fScroll;
	size_t best = 0;
	if (font != nullptr && target > 0) {
		int32 previousWidth = 0;
		size_t offset = 0;
		while (offset < text.size()) {
			const size_t next = Utf8NextBoundary(text.data(), text.size(), offset);
			int32 width = 0, height = 0;
			// Measures from the start of the text each time, as Draw does for the caret, so both
			// agree on where a character ends.
			fonts->GetStringWidth(text.data(), (int32)next, font, &width, &height);
			if (target < (previousWidth + width) * 0.5f)
				break;
			best = next;
			previousWidth = width;
			offset = next;
		}
	}
	if (font != nullptr)
		font->Release();
	return best;
}

void UIEditBox::Draw(const PBitmap* bitmap, const UITheme* theme)
{
	if (bitmap == nullptr)
		return;
	// The narrowed bounds go on a copy, so the caller's bitmap keeps its own.
	PBitmap clipped = *bitmap;
	const PRect bounds = bitmap->Bounds() & fFrame;
	if (!bounds.IsValid())
		return;
	clipped.SetBounds(bounds);

	// Held to the end of the drawing, so an edit on the box's thread cannot change the text
	// between measuring and drawing. It also guards fScroll, which is changed here and read by
	// _OffsetAt.
	std::lock_guard<std::mutex> hold(fLock);
	FillRect(clipped, fFrame, 0, kBoxBackground);
	PFontManager* fonts = PFontManager::Get();
	PFont* font = fonts->GetFont("system", 0, 0, 0);
	if (font == nullptr)
		return;
	const std::string& text = fText.Text();
	auto widthOf = [&](size_t bytes) {
		int32 width = 0, height = 0;
		if (bytes > 0)
			fonts->GetStringWidth(text.data(), (int32)bytes, font, &width, &height);
		return width;
	};
	int32 ascent = 0, descent = 0, leading = 0;
	font->GetHeight(&ascent, &descent, &leading);
	const float lineHeight = (float)(ascent - descent);
	const float inner = fFrame.Width() - 2 * kTextInset;
	// Keep the caret in view.
	const float caretX = (float)widthOf(fText.Caret());
	// The scroll is kept between drawings and moves only when the caret would leave the view. In a
	// frame 100 wide, inner is 94: a caret at 120 scrolls to 26, one at 50 leaves that alone, and
	// one at 10 scrolls back to 10.
	if (caretX - fScroll > inner)
		fScroll = caretX - inner;
	if (caretX < fScroll)
		fScroll = caretX;
	const float left = fFrame.left + kTextInset - fScroll;
	// Centres the line on a whole pixel: a line of 15 in a frame of 20 starts 2 below the top, not
	// 2.5.
	const float top = std::floor(fFrame.top + (fFrame.Height() - lineHeight) * 0.5f);

	// Drawn before the text, which would otherwise be covered. The colour is forced opaque
	// whatever alpha the theme gives.
	if (fText.HasSelection()) {
		const uint32 selection =
			theme != nullptr ? theme->Resolve(kColorListSelection, 0) : 0xFF9DB8E8;
		FillRect(clipped,
			PRect(left + (float)widthOf(fText.SelectionStart()), top,
				left + (float)widthOf(fText.SelectionEnd()), top + lineHeight),
			0, selection | 0xFF000000);
	}
	// If the surface cannot be locked, the text is left out but caret and border are still drawn.
	if (!text.empty() && fonts->LockSurface()) {
		int32 width = 0, height = 0;
		fonts->GetStringWidth(text.data(), (int32)text.size(), font, &width, &height);
		fonts->DrawText(text.data(), (int32)text.size(), font, width, height, kBoxText, &clipped,
			(int32)left, (int32)top);
		fonts->UnlockSurface();
	}
	FillRect(clipped, PRect(left + caretX, top, left + caretX + 1, top + lineHeight), 0, kBoxText);
	// Drawn last because a scrolled text is clipped to the frame and not to the inset, so it can
	// run under the border.
	if ((fFlags & kEditBoxBorder) != 0) {
		const PRect f = fFrame;
		FillRect(clipped, PRect(f.left, f.top, f.right, f.top + 1), 0, kBoxBorder);
		FillRect(clipped, PRect(f.left, f.bottom - 1, f.right, f.bottom), 0, kBoxBorder);
		FillRect(clipped, PRect(f.left, f.top, f.left + 1, f.bottom), 0, kBoxBorder);
		FillRect(clipped, PRect(f.right - 1, f.top, f.right, f.bottom), 0, kBoxBorder);
	}
	font->Release();
}
