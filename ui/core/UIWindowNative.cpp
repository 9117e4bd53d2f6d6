// The window's native side: creating the native window and its thread, the back bitmap,
// running, showing, the title, quitting and destruction.
#include "UIWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"

#include "UICursor.h"
#include "UIElement.h"
#include "UIFilePanel.h"
#include "UILayer.h"

UIElement* UIWindowMakeRoot(PRect frame);
bool UIWindowOnPressThread();

namespace {

std::atomic<int32> sWindowClassCounter(0);
std::atomic<PlatWindow*> sMainNativeWindow(nullptr);

// The smallest back bitmap a window gets without UI_WINDOW_EXACT_BACK_BITMAP, and the margin
// every back bitmap keeps beyond the size asked for.
constexpr int32 kMinimumBackWidth = 1920;
constexpr int32 kMinimumBackHeight = 1408;
constexpr int32 kBackMargin = 128;

}  // namespace

void UIWindow::_CreateNativeWindow(PRect frame, const char* name, const char* title)
{
	char className[64];
	int32 counter = sWindowClassCounter.fetch_add(1);
	if (name != nullptr && name[0] != '\0')
		snprintf(className, sizeof(className), "%s_%ld", name, (long)counter);
	else
		snprintf(className, sizeof(className), "Window_%ld", (long)counter);

	PlatWindowSetup setup;
	setup.x = (int32)frame.left;
	setup.y = (int32)frame.top;
	setup.width = std::max(1, (int32)frame.right - (int32)frame.left);
	setup.height = std::max(1, (int32)frame.bottom - (int32)frame.top);
	setup.title = title != nullptr ? title : "";
	setup.className = className;
	const bool toolPopup = (fFlags & UI_WINDOW_TOOL_POPUP) != 0;
	setup.popup = toolPopup || fLook == 3;
	setup.decorated = !setup.popup;
	setup.toolWindow = fLook == 3 || fLook == 5;
	setup.noTaskbar = toolPopup || fLook == 3 || fLook == 5;
	setup.resizable = (fFlags & (UI_WINDOW_RESIZE_WIDTH | UI_WINDOW_RESIZE_HEIGHT)) != 0;
	setup.mainWindow = (fFlags & UI_WINDOW_MAIN) != 0;
	setup.parent = toolPopup ? nullptr : sMainNativeWindow.load();

	fNative.reset(PlatWindowCreate());
	if (fNative == nullptr || fNative->Open(setup, this, "window creator") != 0) {
		// The display refused the window: the thread has ended, and the window stays inert.
		fInitStatus = P_ERROR;
		fRunningFlag.store(false);
		fNative.reset();
		return;
	}
	fNative->SetUserChanges((fFlags & UI_WINDOW_MOVABLE) != 0,
		(fFlags & UI_WINDOW_RESIZE_WIDTH) != 0, (fFlags & UI_WINDOW_RESIZE_HEIGHT) != 0);
	fClientWidth.store(setup.width);
	fClientHeight.store(setup.height);
	CreateBackBuffer(setup.width, setup.height);
	if (fPixels == nullptr) {
		fInitStatus = P_ERROR;
		fRunningFlag.store(false);
		fNative->Close();
		fNative.reset();
		return;
	}
	fInitStatus = P_OK;

	EnableUpdates(false, false, true);
	UIElement* root = UIWindowMakeRoot(ClientRect());
	root->SetName("root");
	SetRootElement(root, false, true);
	EnableUpdates(true, false, true);

	(void)AddHandler(UI_MSG_CALC_LIMITS, _CalcHandler, this);

	fScreenWidth = 0;
	fScreenHeight = 0;
	PRect stored;
	if (fSettings != nullptr && Name() != nullptr && Name()[0] != '\0'
		&& fSettings->PersistentMessage()->FindRect(Name(), &stored) == P_OK && stored.IsValid()) {
		// A frame stored on another screen comes back inside this one.
		PRect screen = GetScreenFrame();
		float width = std::min(stored.Width(), screen.Width());
		float height = std::min(stored.Height(), screen.Height());
		float left = std::clamp(stored.left, screen.left, screen.right - width);
		float top = std::clamp(stored.top, screen.top, screen.bottom - height);
		stored = PRect(left, top, left + width, top + height);
		MoveTo(stored.LeftTop());
		ResizeTo(stored.Width(), stored.Height());
		SetScreenFrame(stored);
	}

	fCompositeNeeded = true;
	fDirtyRect = PRect();
	fFrame = frame;
	fNative->Start();
	if (fFlags & UI_WINDOW_MAIN)
		sMainNativeWindow.store(fNative.get());
}

void UIWindow::CreateBackBuffer(int32 width, int32 height)
{
	if (fNative == nullptr)
		return;
	if (width <= fAllocatedWidth && height <= fAllocatedHeight)
		return;
	// No composite or copy may use the old pixels while they are replaced.
	PAutoLocker locker(&fHierarchyLock);
	if (!(fFlags & UI_WINDOW_EXACT_BACK_BITMAP)) {
		width = std::max(width, kMinimumBackWidth);
		height = std::max(height, kMinimumBackHeight);
	}
	int32 allocatedWidth = std::max(width, fAllocatedWidth) + kBackMargin;
	int32 allocatedHeight = std::max(height, fAllocatedHeight) + kBackMargin;
	if (width <= fAllocatedWidth)
		allocatedWidth = fAllocatedWidth;
	if (height <= fAllocatedHeight)
		allocatedHeight = fAllocatedHeight;
	int32 stride = 0;
	uint32* pixels = fNative->AllocateBackBuffer(allocatedWidth, allocatedHeight, &stride);
	if (pixels == nullptr) {
		fprintf(stderr,
			"Window bitmap allocation failed.\nProgram will quit.\n"
			"Please contact us about this problem.\n");
		if (fPixels == nullptr)
			return;
		exit(-1);  // NOLINT(concurrency-mt-unsafe): no memory for the window; the program ends
	}
	fPixels = pixels;
	fAllocatedWidth = allocatedWidth;
	fAllocatedHeight = allocatedHeight;
	fBackStride = stride;
	fByteSize = allocatedWidth * allocatedHeight * 4;
	fBackView =
		std::make_unique<PBitmap>(PRect(0, 0, (float)allocatedWidth, (float)allocatedHeight), 4,
			pixels);
}

void UIWindow::GetBackBufferSize(int32* width, int32* height) const
{
	if (width != nullptr)
		*width = fAllocatedWidth;
	if (height != nullptr)
		*height = fAllocatedHeight;
}

status_t UIWindow::PixelsAt(PRect rect, uint32** pixel, int32* stride, bool skip)
{
	if (skip || fPixels == nullptr) {
		*pixel = nullptr;
		*stride = 0;
		return 0;
	}
	*pixel = fPixels + (int32)rect.top * fAllocatedWidth + (int32)rect.left;
	*stride = fAllocatedWidth * 4;
	return 0;
}

void UIWindow::PixelRange(uint8** begin, uint8** end)
{
	uint8* first = reinterpret_cast<uint8*>(fPixels);
	if (begin != nullptr)
		*begin = first;
	if (end != nullptr)
		*end = first != nullptr ? first + (size_t)fAllocatedHeight * fAllocatedWidth * 4 : nullptr;
}

// #pragma mark - running and showing

int32 UIWindow::Run()
{
	if (fLooperStarted || fInitStatus != P_OK)
		return 0;
	fLooperStarted = true;
	if (fRoot != nullptr && LockHierarchy()) {
		fRoot->CalcSizeLimits(true);
		float w, h, minWidth, maxWidth, minHeight, maxHeight;
		fRoot->GetPreferredSize(&w, &h);
		if (fScreenWidth > 0) {
			w = fScreenWidth;
			h = fScreenHeight;
			fScreenWidth = -1;
			MoveTo(fScreenPosition);
		}
		fRoot->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		w = std::min(std::max(w, minWidth), maxWidth);
		h = std::min(std::max(h, minHeight), maxHeight);
		fRoot->ResizeTo(w, h, true);
		SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
		_FitClientTo(w, h);
		fRoot->Layout(w, h, true);
		UnlockHierarchy();
	}
	return PLooper::Run();
}

void UIWindow::Show()
{
	(void)Run();
	if (fNative != nullptr)
		fNative->Show(!(fFlags & UI_WINDOW_TOOL_POPUP));
}

void UIWindow::Hide()
{
	if (fNative != nullptr)
		fNative->Hide();
}

void UIWindow::Activate()
{
	if (fNative != nullptr)
		fNative->Activate();
}

void UIWindow::Restore()
{
	if (fNative != nullptr)
		fNative->Restore();
}

bool UIWindow::IsHidden() const
{
	return fNative == nullptr || !fNative->IsVisible();
}

bool UIWindow::IsMinimized() const
{
	return fNative != nullptr && fNative->IsMinimized();
}

bool UIWindow::IsActive() const
{
	return fNative != nullptr && fNative->IsActive();
}

const char* UIWindow::Title()
{
	if (fNative != nullptr)
		fNative->GetTitle(fTitle, sizeof(fTitle));
	return fTitle;
}

void UIWindow::SetTitle(const char* title)
{
	if (fNative != nullptr)
		fNative->SetTitle(title);
}

// #pragma mark - pending work

void UIWindow::BeginPendingWork()
{
	std::lock_guard<std::mutex> lock(fPendingMutex);
	fPendingWork++;
}

void UIWindow::EndPendingWork()
{
	std::lock_guard<std::mutex> lock(fPendingMutex);
	fPendingWork--;
	fPendingCondition.notify_all();
}

int32 UIWindow::CountPendingWork()
{
	std::lock_guard<std::mutex> lock(fPendingMutex);
	return fPendingWork;
}

// #pragma mark - quitting

// Finishes a quit that began on one of the window's own threads.
struct UIWindowCloser {
	static int32 Main(void* argument)
	{
		SetThreadName("window closer");
		UIWindow* window = static_cast<UIWindow*>(argument);
		window->_StopThreads(true);
		delete window;
		return 0;
	}
};

// Ends the window thread, waits for the pending work, then ends the looper thread (unless
// called on it). The window thread goes first, so that no new press starts; the press threads
// end before the looper, whose thread may be waiting for the lock one of them holds.
void UIWindow::_StopThreads(bool waitForLooper)
{
	fRunningFlag.store(false);
	// A press in a menu is pending work, and on the window thread it keeps that thread too.
	CloseMenusOf(this);
	CloseFilePanelsOf(this);
	if (fNative != nullptr)
		fNative->Close();
	{
		std::unique_lock<std::mutex> lock(fPendingMutex);
		fPendingCondition.wait(lock, [this] { return fPendingWork <= 0; });
	}
	if (waitForLooper)
		StopThread();
}

void UIWindow::Quit()
{
	if (fQuitStarted.exchange(true))
		return;
	if (UIGetWindowServices().windowQuitting != nullptr)
		UIGetWindowServices().windowQuitting(this);
	fRunningFlag.store(false);
	const bool onLooper = IsRunning() && CurrentThreadId() == ThreadId();
	const bool onWindowThread = fNative != nullptr && fNative->IsWindowThread();
	// A press thread holds the looper lock and is pending work itself: it cannot wait either.
	if (onLooper || onWindowThread || UIWindowOnPressThread()) {
		if (onLooper)
			PLooper::Quit();
		PThread closer("window closer", UIWindowCloser::Main, P_LOOPER_PRIORITY, this);
		if (closer.InitCheck() == P_OK && closer.Resume() == P_OK)
			return;
		// Without a thread of its own the window cannot wait for itself: it is left running down.
		return;
	}
	_StopThreads(false);
	PLooper::Quit();
	delete this;
}

UIWindow::~UIWindow()
{
	if (UIGetWindowServices().windowDeleting != nullptr)
		UIGetWindowServices().windowDeleting(this);
	_StopThreads(true);

	delete fRoot;
	fRoot = nullptr;
	for (int32 i = 0; i < fLayers.CountItems(); i++) {
		UILayer* layer = static_cast<UILayer*>(fLayers.ItemAt(i));
		delete layer->element;
		delete[] layer->bufferPixels;
		delete[] layer->backdropPixels;
		delete layer;
	}
	fLayers.MakeEmpty();
	for (int32 i = 0; i < fDownObservers.CountItems(); i++)
		static_cast<UIElement*>(fDownObservers.ItemAt(i))->fObservedWindow = nullptr;
	for (int32 i = 0; i < fMovedObservers.CountItems(); i++)
		static_cast<UIElement*>(fMovedObservers.ItemAt(i))->fObservedWindow = nullptr;
	PlatWindow* expected = fNative.get();
	sMainNativeWindow.compare_exchange_strong(expected, nullptr);
	fBackView.reset();
	fNative.reset();
}
