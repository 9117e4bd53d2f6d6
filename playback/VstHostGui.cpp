// The plug-in GUI thread that constructs and deletes every instance and owns the editor windows,
// the editor threads that show editors and give them idle time, and the idle timer.
#include "VstHost.h"

#include <stdio.h>
#include <string.h>

#include "framework/PSemaphore.h"
#include "framework/PStringUtils.h"
#include "framework/PThread.h"
#include "platform/PlatEditorWindow.h"
#include "platform/PlatTime.h"
#include "playback/VstHostServices.h"
#include "playback/VstInstance.h"

namespace {

// Requests of the GUI thread.
enum : int32 {
	kRequestCloseEditor = 1008,
	kRequestCreate = 1009,
	kRequestDelete = 1010,
	kRequestQuit = 1022,
	kRequestOpenEditor = 1023,
};

constexpr int64_t kReadyTimeoutMicroseconds = 5000000;
// How often the GUI thread looks at the editor windows' events between requests.
constexpr int64_t kEventPumpMicroseconds = 10000;
constexpr ptime_t kIdleTickMicroseconds = 100000;
constexpr ptime_t kEditorWaitMicroseconds = 250000;

thread_local bool tOnGuiThread = false;

}  // namespace

// Made on the heap by the requester. One nobody waits for is the GUI thread's to delete; one
// waited for is the requester's once it is finished, or the GUI thread's once the requester gave
// up on it (the flags are under the queue lock).
struct VstHost::Request {
	int32 what;
	char path[kVstScanPathLength + 1];
	uint32 loadFlags;
	VstInstance* instance;
	bool waited;
	bool served;
	bool finished;
	bool abandoned;

	Request(int32 request, const char* libraryPath, uint32 flags, VstInstance* target) :
		what(request),
		path{},
		loadFlags(flags),
		instance(target),
		waited(false),
		served(false),
		finished(false),
		abandoned(false)
	{
		if (libraryPath != nullptr)
			StrCopy(path, libraryPath, sizeof(path));
	}
};

struct VstHost::EditorThread {
	VstHost* host;
	VstInstance* instance;
	std::unique_ptr<PThread> thread;
	PSemaphore ticks;
	std::atomic<bool> tickPending;
	std::atomic<bool> stop;

	EditorThread(VstHost* owner, VstInstance* editorInstance) :
		host(owner),
		instance(editorInstance),
		ticks("vst editor ticks", 0),
		tickPending(false),
		stop(false)
	{
	}
};

status_t VstHost::Start()
{
	if (fGuiThread != nullptr)
		return fGuiRunning.load() ? P_OK : P_ERROR;
	fGuiThread = std::make_unique<PThread>("VstGui", _GuiThreadMain, 10, this);
	if (fGuiThread->InitCheck() != P_OK || fGuiThread->Resume() != P_OK)
		return P_ERROR;
	// Requests go out only once the thread takes them.
	{
		PlatMutexLocker locker(fQueueLock);
		int64_t deadline = PlatMonotonicMicroseconds() + kReadyTimeoutMicroseconds;
		while (!fGuiRunning.load()) {
			if (!fQueueCondition.WaitUntil(fQueueLock, deadline))
				break;
		}
	}
	if (!fGuiRunning.load())
		return P_ERROR;
	fQuit = false;
	fTimerThread = std::make_unique<PThread>("VSTITimer", _TimerThread, 10, this);
	if (fTimerThread->InitCheck() == P_OK)
		(void)fTimerThread->Resume();

	if (Existing() == nullptr)
		_SetExisting(this);
	fPluginService = std::make_unique<VstPluginHostService>(this);
	fCompositionService = std::make_unique<VstCompositionHost>(this);
	SetPluginHostService(fPluginService.get());
	SetCompositionPluginHost(fCompositionService.get());
	return P_OK;
}

void VstHost::StopGuiThread()
{
	fQuit = true;
	if (fTimerThread != nullptr) {
		int32 code = 0;
		(void)fTimerThread->WaitFor(&code);
		fTimerThread.reset();
	}
	if (fGuiThread == nullptr)
		return;
	(void)_Post(new Request(kRequestQuit, nullptr, 0, nullptr), false, nullptr);
	if (!tOnGuiThread) {
		int32 code = 0;
		(void)fGuiThread->WaitFor(&code);
		fGuiThread.reset();
		// Nothing ticks or shows editors any more: their threads end too.
		for (;;) {
			VstInstance* instance = nullptr;
			{
				PAutoLocker locker(&fEditorListLock);
				EditorThread* editor = static_cast<EditorThread*>(fEditorThreads.ItemAt(0));
				if (editor != nullptr)
					instance = editor->instance;
			}
			if (instance == nullptr)
				break;
			_StopEditorThread(instance);
		}
	}
}

bool VstHost::_IsGuiThread() const
{
	return tOnGuiThread;
}

// Takes the request over and queues it; with wait, returns once it was served, or false when the
// GUI thread did not serve it within the request timeout (it is then left to the GUI thread, and
// until that thread serves something again, requests that would wait fail at once). False also
// when the GUI thread is not there to serve it. With a created instance, its result.
bool VstHost::_Post(Request* request, bool wait, VstInstance** created)
{
	if (tOnGuiThread) {
		// The GUI thread would wait for itself: it serves its own request at once.
		_Serve(request);
		bool served = request->served;
		if (created != nullptr)
			*created = request->instance;
		delete request;
		return served;
	}
	int64_t deadline = PlatMonotonicMicroseconds() + (int64_t)fRequestTimeoutMs.load() * 1000;
	PlatMutexLocker locker(fQueueLock);
	if (!fGuiRunning.load() || (wait && fGuiStuck)) {
		delete request;
		return false;
	}
	request->waited = wait;
	fQueue.AddItem(request);
	fQueueCondition.Broadcast();
	if (!wait)
		return true;
	while (!request->finished) {
		if (!fDoneCondition.WaitUntil(fQueueLock, deadline) && !request->finished) {
			request->abandoned = true;
			fGuiStuck = true;
			return false;
		}
	}
	bool served = request->served;
	if (created != nullptr)
		*created = request->instance;
	delete request;
	return served;
}

// GUI thread: the request is done with (served or not). A waiting requester is told; otherwise
// the request, and an instance made for a requester that gave up, go here.
void VstHost::_Finish(Request* request)
{
	{
		PlatMutexLocker locker(fQueueLock);
		fGuiStuck = false;
		if (request->waited && !request->abandoned) {
			request->finished = true;
			fDoneCondition.Broadcast();
			return;
		}
	}
	if (request->what == kRequestCreate && request->instance != nullptr) {
		_CloseEditorWindow(request->instance);
		PAutoLocker dispatch(&fGuiDispatchLock);
		delete request->instance;
	}
	delete request;
}

int32 VstHost::_GuiThreadMain(void* host)
{
	static_cast<VstHost*>(host)->_GuiLoop();
	return 0;
}

void VstHost::_GuiLoop()
{
	tOnGuiThread = true;
	{
		PlatMutexLocker locker(fQueueLock);
		fGuiRunning = true;
		fQueueCondition.Broadcast();
	}
	bool quit = false;
	while (!quit) {
		PList requests;
		{
			PlatMutexLocker locker(fQueueLock);
			if (fQueue.IsEmpty()) {
				fQueueCondition.WaitUntil(fQueueLock,
					PlatMonotonicMicroseconds() + kEventPumpMicroseconds);
			}
			requests.Swap(fQueue);
		}
		for (int32 i = 0; i < requests.CountItems(); i++) {
			Request* request = static_cast<Request*>(requests.ItemAt(i));
			// Left unserved after a quit: their requesters are told at once. A request its
			// requester gave up on before it came up is not served, but for a deletion.
			bool abandoned = false;
			{
				PlatMutexLocker locker(fQueueLock);
				abandoned = request->abandoned;
			}
			if (request->what == kRequestQuit)
				quit = true;
			else if (!quit && (!abandoned || request->what == kRequestDelete))
				_Serve(request);
			_Finish(request);
		}
		if (!quit)
			_PumpEditorEvents();
	}
	PList left;
	{
		PlatMutexLocker locker(fQueueLock);
		fGuiRunning = false;
		left.Swap(fQueue);
	}
	for (int32 i = 0; i < left.CountItems(); i++)
		_Finish(static_cast<Request*>(left.ItemAt(i)));
	fprintf(stderr, "GUI event loop exited.\n");
}

void VstHost::_Serve(Request* request)
{
	switch (request->what) {
		case kRequestCreate: {
			VstInstance* instance = nullptr;
			{
				PAutoLocker dispatch(&fGuiDispatchLock);
				instance = new VstInstance(request->path, request->loadFlags);
			}
			if (instance->HasEditorWindow())
				fEditorInstances.AddItem(instance);
			request->instance = instance;
			request->served = true;
			break;
		}
		case kRequestDelete: {
			VstInstance* instance = request->instance;
			if (instance != nullptr) {
				_CloseEditorWindow(instance);
				PAutoLocker dispatch(&fGuiDispatchLock);
				delete instance;
			}
			request->served = true;
			break;
		}
		case kRequestCloseEditor:
			if (request->instance != nullptr)
				_CloseEditorWindow(request->instance);
			request->served = true;
			break;
		case kRequestOpenEditor:
			if (request->instance != nullptr)
				_StartEditorThread(request->instance);
			request->served = true;
			break;
		default:
			break;
	}
}

// GUI thread: takes the editor out of the open lists, ends its thread, closes the plug-in's
// editor and destroys the window.
void VstHost::_CloseEditorWindow(VstInstance* instance)
{
	PlatEditorWindow* window = instance->EditorWindow();
	if (window == nullptr)
		return;
	{
		PAutoLocker locker(&fEditorListLock);
		int32 index = fOpenWindows.IndexOf(window);
		if (index >= 0) {
			fOpenWindows.RemoveItemAt(index);
			fOpenEditors.RemoveItemAt(index);
		}
	}
	_StopEditorThread(instance);
	{
		PAutoLocker dispatch(&fGuiDispatchLock);
		instance->Dispatch(kVstEffEditClose);
	}
	window->Hide();
	instance->fEditorWindow = nullptr;
	fEditorInstances.RemoveItem(instance);
	delete window;
}

// GUI thread: the user closed the window. It is hidden, not destroyed; the plug-in's editor stays
// open inside it.
void VstHost::_HandleCloseRequest(VstInstance* instance)
{
	PlatEditorWindow* window = instance->EditorWindow();
	bool wasOpen = false;
	{
		PAutoLocker locker(&fEditorListLock);
		int32 index = fOpenWindows.IndexOf(window);
		if (index >= 0) {
			fOpenWindows.RemoveItemAt(index);
			fOpenEditors.RemoveItemAt(index);
			wasOpen = true;
		}
	}
	if (!wasOpen)
		return;
	window->Hide();
	instance->NotifyListeners('VstC', false);
}

void VstHost::_PumpEditorEvents()
{
	for (int32 i = 0; i < fEditorInstances.CountItems(); i++) {
		VstInstance* instance = static_cast<VstInstance*>(fEditorInstances.ItemAt(i));
		PlatEditorWindow* window = instance->EditorWindow();
		if (window == nullptr)
			continue;
		bool closed = false;
		{
			PAutoLocker dispatch(&fGuiDispatchLock);
			if (!dispatch.IsLocked())
				continue;
			if (window->ProcessEvents()) {
				_HandleCloseRequest(instance);
				closed = true;
			}
		}
		// Outside the dispatch lock: the editor thread may be waiting for it.
		if (closed)
			_StopEditorThread(instance);
	}
}

// GUI thread.
void VstHost::_StartEditorThread(VstInstance* instance)
{
	if (instance->EditorWindow() == nullptr)
		return;
	EditorThread* running = nullptr;
	{
		PAutoLocker locker(&fEditorListLock);
		for (int32 i = 0; i < fEditorThreads.CountItems(); i++) {
			EditorThread* editor = static_cast<EditorThread*>(fEditorThreads.ItemAt(i));
			if (editor->instance == instance)
				running = editor;
		}
	}
	if (running != nullptr && !running->stop.load()) {
		// Asked twice before the first showing took effect.
		instance->EditorWindow()->Raise();
		instance->EditorWindow()->SetTitle(instance->EditorTitle());
		return;
	}
	_StopEditorThread(instance);
	EditorThread* editor = new EditorThread(this, instance);
	editor->thread = std::make_unique<PThread>("VstEditor", _EditorThreadMain, 10, editor);
	if (editor->thread->InitCheck() != P_OK) {
		delete editor;
		return;
	}
	{
		PAutoLocker locker(&fEditorListLock);
		fEditorThreads.AddItem(editor);
	}
	(void)editor->thread->Resume();
}

// GUI thread: ends the editor thread of the instance, if any, and waits for it.
void VstHost::_StopEditorThread(VstInstance* instance)
{
	EditorThread* editor = nullptr;
	{
		PAutoLocker locker(&fEditorListLock);
		for (int32 i = 0; i < fEditorThreads.CountItems(); i++) {
			EditorThread* candidate = static_cast<EditorThread*>(fEditorThreads.ItemAt(i));
			if (candidate->instance == instance) {
				editor = candidate;
				fEditorThreads.RemoveItemAt(i);
				break;
			}
		}
	}
	if (editor == nullptr)
		return;
	editor->stop = true;
	editor->ticks.Release();
	int32 code = 0;
	(void)editor->thread->WaitFor(&code);
	delete editor;
}

int32 VstHost::_EditorThreadMain(void* argument)
{
	EditorThread* editor = static_cast<EditorThread*>(argument);
	VstHost* host = editor->host;
	VstInstance* instance = editor->instance;
	PlatEditorWindow* window = instance->EditorWindow();
	{
		PAutoLocker dispatch(&host->fGuiDispatchLock);
		window->Raise();
		window->SetTitle(instance->EditorTitle());
	}
	{
		PAutoLocker locker(&host->fEditorListLock);
		if (!host->fOpenWindows.HasItem(window)) {
			host->fOpenEditors.AddItem(instance);
			host->fOpenWindows.AddItem(window);
		}
	}
	while (!editor->stop.load()) {
		status_t result = editor->ticks.Acquire(kEditorWaitMicroseconds);
		if (editor->stop.load())
			break;
		if (result != P_OK)
			continue;
		editor->tickPending = false;
		PAutoLocker dispatch(&host->fGuiDispatchLock);
		if (dispatch.IsLocked())
			instance->Dispatch(kVstEffEditIdle);
	}
	return 0;
}

int32 VstHost::_TimerThread(void* argument)
{
	VstHost* host = static_cast<VstHost*>(argument);
	while (!host->fQuit.load()) {
		PlatSleepMilliseconds(kIdleTickMicroseconds / 1000);
		PAutoLocker locker(&host->fEditorListLock);
		if (!locker.IsLocked())
			continue;
		for (int32 i = 0; i < host->fEditorThreads.CountItems(); i++) {
			EditorThread* editor = static_cast<EditorThread*>(host->fEditorThreads.ItemAt(i));
			if (!host->fOpenEditors.HasItem(editor->instance))
				continue;
			if (!editor->tickPending.exchange(true))
				editor->ticks.Release();
		}
	}
	return 0;
}

VstInstance* VstHost::CreateOnGuiThread(const char* path, uint32 loadFlags)
{
	if (path == nullptr || strlen(path) > (size_t)kVstScanPathLength)
		return nullptr;
	VstInstance* instance = nullptr;
	if (!_Post(new Request(kRequestCreate, path, loadFlags, nullptr), true, &instance))
		return nullptr;
	return instance;
}

void VstHost::DeleteOnGuiThread(VstInstance* instance)
{
	if (instance == nullptr)
		return;
	// While the GUI thread is held up the deletion waits in its queue, and nobody waits for it.
	bool stuck = false;
	{
		PlatMutexLocker locker(fQueueLock);
		stuck = fGuiStuck;
	}
	(void)_Post(new Request(kRequestDelete, nullptr, 0, instance), !stuck, nullptr);
}

int32 VstHost::OpenEditor(VstInstance* instance)
{
	if (instance == nullptr || !instance->HasEditor() || !instance->HasEditorWindow())
		return -1;
	{
		PAutoLocker locker(&fEditorListLock);
		if (locker.IsLocked() && fOpenEditors.HasItem(instance)) {
			PlatEditorWindow* window = instance->EditorWindow();
			if (window != nullptr) {
				window->Raise();
				window->SetTitle(instance->EditorTitle());
			}
			return 0;
		}
	}
	return _Post(new Request(kRequestOpenEditor, nullptr, 0, instance), false, nullptr) ? 0 : -1;
}

void VstHost::CloseEditor(VstInstance* instance)
{
	if (instance == nullptr || !instance->HasEditorWindow())
		return;
	{
		PAutoLocker locker(&fEditorListLock);
		int32 index = fOpenEditors.IndexOf(instance);
		if (index >= 0) {
			fOpenEditors.RemoveItemAt(index);
			fOpenWindows.RemoveItemAt(index);
		}
	}
	(void)_Post(new Request(kRequestCloseEditor, nullptr, 0, instance), true, nullptr);
}

void VstHost::SetMainWindowHandle(uintptr_t window)
{
	PlatEditorWindow::SetOwnerWindow(window);
}

bool VstHost::IsEditorOpen(VstInstance* instance)
{
	PAutoLocker locker(&fEditorListLock);
	return locker.IsLocked() && fOpenEditors.HasItem(instance);
}

void VstHost::ResizeEditor(VstInstance* instance, int32 width, int32 height)
{
	PlatEditorWindow* window = instance != nullptr ? instance->EditorWindow() : nullptr;
	if (window == nullptr)
		return;
	int32 clientWidth = 0;
	int32 clientHeight = 0;
	int32 outerWidth = 0;
	int32 outerHeight = 0;
	if (!window->GetClientSize(&clientWidth, &clientHeight)
		|| !window->GetOuterSize(&outerWidth, &outerHeight))
		return;
	window->ResizeClient(width, height);
}
