// The in-place edit box: a one-line editor that an element opens over the spot where its text is
// shown, runs modally on the calling thread and reads back from. The request describes one edit;
// the window that shows the box implements EditBoxHost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

#include "UIEditText.h"

class EditBoxRequest;
class PBitmap;
class UIEditBox;
class UITheme;

// Called on the thread that runs OpenEditBox.
typedef void (*EditBoxCallback)(EditBoxRequest* request, void* cookie);

// Request flags.
constexpr uint32 kEditBoxSingleLine = 0x1;      // Enter accepts, Escape cancels
constexpr uint32 kEditBoxSelectOnEnter = 0x10;  // select the whole text before closing on Enter
constexpr uint32 kEditBoxBorder = 0x40;         // thin border around the box
constexpr uint32 kEditBoxSelectOnOpen = 0x200;  // open with the whole text selected
// What the program passes: renaming boxes and the text controls.
constexpr uint32 kEditBoxRenameFlags = 0x641;
constexpr int32 kEditBoxRenameCapacity = 0x7F;
constexpr uint32 kEditBoxFieldFlags = 0x603;
constexpr int32 kEditBoxFieldCapacity = 0xFFF;

// The window side of an open box. The host shows the box over its content, sends it the keys,
// typed text and presses it receives while the box is attached, and tells it when it loses the
// focus. Calls come from the thread that runs OpenEditBox.
class EditBoxHost {
public:
	virtual ~EditBoxHost() = default;
	// False when the host cannot show a box now (it is closing); the edit then fails at once.
	virtual bool AttachEditBox(UIEditBox* box) = 0;
	// After this returns the host no longer calls or draws the box.
	virtual void DetachEditBox(UIEditBox* box) = 0;
	// A deferred repaint of the box's rect, in host coordinates.
	virtual void InvalidateEditBox(UIEditBox* box, PRect rect) = 0;
	// Screen to host coordinates, for requests whose rect is on the screen.
	virtual PPoint ScreenToHost(PPoint screen) = 0;
	// An idle request that reached the box (see UIWindow::PostIdleRequest), once the box has
	// handled what came before it. Those the box ended before are the host's to take with
	// TakeIdleRequests in DetachEditBox.
	virtual void AnswerIdleRequest(int32 code) { (void)code; }
};

// The host that takes requests made without one (the program's active window); null for none.
// A host that goes away clears itself.
void SetActiveEditBoxHost(EditBoxHost* host);
void ClearActiveEditBoxHost(EditBoxHost* host);

class EditBoxRequest {
public:
	// rect is in screen coordinates unless a host is set; buffer holds capacity bytes, its text is
	// the initial text and receives the edited text (capacity - 1 bytes at most, cut at a whole
	// character, always terminated).
	EditBoxRequest(PRect rect, char* buffer, int32 capacity, uint32 flags,
		EditBoxCallback enterCallback, EditBoxCallback changeCallback, void* cookie);
	~EditBoxRequest();

	EditBoxRequest(const EditBoxRequest&) = delete;
	EditBoxRequest& operator=(const EditBoxRequest&) = delete;

	// Opens the box in this host with rect in the host's own coordinates (an element's window
	// and its frame).
	void SetHost(EditBoxHost* host) { fHost = host; }
	EditBoxHost* Host() const { return fHost; }

	char* Buffer() const { return fBuffer; }
	int32 Capacity() const { return fCapacity; }
	PRect Rect() const { return fRect; }
	uint32 Flags() const { return fFlags; }
	void* Cookie() const { return fCookie; }
	// -1 until something accepts the edit.
	int32 Result() const { return fResult.load(); }
	// The open box, null before OpenEditBox and after it ends; from any thread (the box is
	// whole before it is set here).
	UIEditBox* Box() const { return fBox.load(std::memory_order_acquire); }

private:
	friend int32 OpenEditBox(EditBoxRequest* request);
	friend bool CloseEditBox(EditBoxRequest* request);
	friend class UIEditBox;

	void _CopyBack(const std::string& text);

	char* fBuffer;
	int32 fCapacity;
	PRect fRect;
	// Written by the box's thread and by a close from the window's thread.
	std::atomic<int32> fResult{-1};
	bool fCancelled = false;
	// Set and cleared under the open requests' lock, read by Box without it.
	std::atomic<UIEditBox*> fBox{nullptr};
	EditBoxCallback fEnterCallback;
	EditBoxCallback fChangeCallback;
	uint32 fFlags;
	void* fCookie;
	EditBoxHost* fHost = nullptr;
};

// Runs the edit to its end on the calling thread: 0 accepted, -1 cancelled or failed. Takes the
// request and deletes it before returning. Without a host that takes the box it returns -1 at
// once.
int32 OpenEditBox(EditBoxRequest* request);
// From any thread while the box is open: accepts the edit and closes the box. False when the
// request has no open box.
bool CloseEditBox(EditBoxRequest* request);

// One open box: its text, its place in the host, and the events the host hands it. The host's
// calls are queued and handled on the thread that runs OpenEditBox.
class UIEditBox {
public:
	// Host coordinates.
	PRect Frame() const { return fFrame; }
	uint32 Flags() const { return fFlags; }
	int32 Id() const { return fId; }

	// From the host's thread.
	void PostKey(int32 key, UIModifier modifiers);
	void PostText(const char* utf8);
	// A press inside the box (host coordinates); a press outside is the host's to answer,
	// normally with CloseEditBox.
	void PostMouseDown(PPoint where, int32 clicks, UIModifier modifiers);
	void PostFocusLost();
	// An idle request, answered through the host in its turn.
	void PostIdleRequest(int32 code);
	// The idle requests still queued (the box ended before them), taken out.
	void TakeIdleRequests(std::vector<int32>* codes);

	// Draws the box into the host's bitmap, under the host's drawing lock.
	void Draw(const PBitmap* bitmap, const UITheme* theme);

	// A snapshot of the model, for tests and the host.
	std::string Text();

private:
	friend int32 OpenEditBox(EditBoxRequest* request);
	friend bool CloseEditBox(EditBoxRequest* request);

	enum EventKind {
		kEventKey,
		kEventText,
		kEventMouseDown,
		kEventFocusLost,
		kEventIdle,
		kEventClose
	};
	struct Event {
		EventKind kind;
		int32 key = 0;
		UIModifier modifiers = UIModifier::kNone;
		std::string text;
		PPoint where;
		int32 clicks = 0;
	};

	UIEditBox(EditBoxRequest* request, PRect frame, int32 id);

	void _Post(Event event);
	// Runs until the box closes; on the OpenEditBox thread.
	void _Run();
	// False once the box is to close.
	bool _Handle(const Event& event);
	size_t _OffsetAt(float x);
	void _Invalidate();

	EditBoxRequest* fRequest;
	EditBoxHost* fHost = nullptr;
	PRect fFrame;
	uint32 fFlags;
	int32 fId;

	std::mutex fLock;
	std::condition_variable fWake;
	std::deque<Event> fEvents;
	bool fClosing = false;
	UIEditText fText;
	float fScroll = 0;
};
