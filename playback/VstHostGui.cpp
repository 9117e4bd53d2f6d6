// The plug-in GUI thread that constructs and deletes every instance and owns the editor windows,
// the editor threads that show editors and give them idle time, and the idle timer.
#include "VstHost.h"

#include <atomic>
#include <memory>

#include <stdio.h>
#include <string.h>

#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PSemaphore.h"
#include "framework/PStringUtils.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatEditorWindow.h"
#include "platform/PlatFaultGuard.h"
#include "platform/PlatMutex.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"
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
	Gui* gui;
	VstInstance* instance;
	std::unique_ptr<PThread> thread;
	PSemaphore ticks;
	std::atomic<bool> tickPending;
	std::atomic<bool> stop;

	EditorThread(Gui* owner, VstInstance* editorInstance) :
		gui(owner),
		instance(editorInstance),
		ticks("vst editor ticks", 0),
		tickPending(false),
		stop(false)
	{
	}
};

// What the GUI thread works with. The host and the GUI thread share it, so that a GUI thread a
// plug-in holds up past the host's end still has it when the plug-in returns; the editor threads
// and the timer use it while the GUI thread (or the host) waits for them.
struct VstHost::Gui {
	// The request queue; requesters wait on the done condition, and so does a host that waits
	// for the loop to end.
	PlatMutex queueLock;
	PlatCondition queueCondition;
	PlatCondition doneCondition;
	PList queue;
	// A waited request was given up on, and the GUI thread has served nothing since; under the
	// queue lock.
	bool stuck = false;
	// The loop has ended and its thread touches nothing more; under the queue lock.
	bool ended = false;
	std::atomic<int32> requestTimeoutMs{kVstGuiRequestTimeoutMs};
	std::atomic<bool> running{false};
	std::atomic<bool> quitTimer{false};
	// The timer sleeps on it while no editor is open; an editor that opens and the stop signal
	// it.
	PlatRealtimeSignal timerWake;
	// A GUI thread was started on this state; host thread only.
	bool started = false;
	// The host the timer thread tells of failed plug-ins; it ends the timer before it goes.
	VstHost* host = nullptr;

	// Serialises editor calls from the GUI and editor threads.
	PLocker dispatchLock;
	// The open editors and their windows, side by side, and the editor threads by instance.
	PLocker editorListLock;
	PList openEditors;
	PList openWindows;
	PList editorThreads;
	// Instances with an editor window, for the event pump; GUI thread only.
	PList editorInstances;

	void Loop();
	void Serve(Request* request);
	bool Post(Request* request, bool wait, VstInstance** created);
	void Finish(Request* request);
	void CloseEditorWindow(VstInstance* instance);
	void HandleCloseRequest(VstInstance* instance);
	void PumpEditorEvents();
	void StartEditorThread(VstInstance* instance);
	void StopEditorThread(VstInstance* instance);
};

std::shared_ptr<VstHost::Gui> VstHost::_MakeGui()
{
	return std::make_shared<Gui>();
}

status_t VstHost::Start()
{
	if (fGuiThread != nullptr)
		return fGui->running.load() ? P_OK : P_ERROR;
	// After a stop (the thread may have been left running on it), a new thread starts afresh.
	if (fGui->started) {
		int32 timeout = fGui->requestTimeoutMs.load();
		fGui = _MakeGui();
		fGui->requestTimeoutMs = timeout;
	}
	fGui->started = true;
	// Bounded plug-in calls need the watchdog; it starts here, never on the render thread.
	PlatStartGuardWatchdog();
	// The thread takes its own share of the state.
	auto* handOver = new std::shared_ptr<Gui>(fGui);
	fGuiThread = std::make_unique<PThread>("VstGui", _GuiThreadMain, 10, handOver);
	if (fGuiThread->InitCheck() != P_OK || fGuiThread->Resume() != P_OK) {
		fGuiThread.reset();
		delete handOver;
		return P_ERROR;
	}
	// Requests go out only once the thread takes them.
	{
		PlatMutexLocker locker(fGui->queueLock);
		int64_t deadline = PlatMonotonicMicroseconds() + kReadyTimeoutMicroseconds;
		while (!fGui->running.load()) {
			if (!fGui->queueCondition.WaitUntil(fGui->queueLock, deadline))
				break;
		}
	}
	if (!fGui->running.load())
		return P_ERROR;
	fGui->quitTimer = false;
	fGui->host = this;
	fTimerThread = std::make_unique<PThread>("VSTITimer", _TimerThread, 10, fGui.get());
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
	fGui->quitTimer = true;
	fGui->timerWake.Signal();
	if (fTimerThread != nullptr) {
		int32 code = 0;
		(void)fTimerThread->WaitFor(&code);
		fTimerThread.reset();
	}
	if (fGuiThread == nullptr)
		return;
	(void)fGui->Post(new Request(kRequestQuit, nullptr, 0, nullptr), false, nullptr);
	if (tOnGuiThread)
		return;
	bool ended = false;
	{
		PlatMutexLocker locker(fGui->queueLock);
		// A thread already known to be held up is not waited for again.
		int64_t deadline = PlatMonotonicMicroseconds()
			+ (fGui->stuck ? 0 : (int64_t)fGui->requestTimeoutMs.load() * 1000);
		while (!fGui->ended) {
			if (!fGui->doneCondition.WaitUntil(fGui->queueLock, deadline))
				break;
		}
		ended = fGui->ended;
	}
	if (ended) {
		int32 code = 0;
		(void)fGuiThread->WaitFor(&code);
	} else {
		// Later requests fail at once, as after the end of the loop.
		{
			PlatMutexLocker locker(fGui->queueLock);
			fGui->running = false;
		}
		fprintf(stderr,
			"The plug-in GUI thread did not end: a plug-in call has not returned. The thread is "
			"left running with its plug-ins.\n");
	}
	// Detaches a thread that was left.
	fGuiThread.reset();
}

void VstHost::SetRequestTimeout(int32 milliseconds)
{
	fGui->requestTimeoutMs.store(milliseconds);
}

bool VstHost::IsGuiThreadRunning() const
{
	return fGui->running.load();
}

// Takes the request over and queues it; with wait, returns once it was served, or false when the
// GUI thread did not serve it within the request timeout (it is then left to the GUI thread, and
// until that thread serves something again, requests that would wait fail at once). False also
// when the GUI thread is not there to serve it. With a created instance, its result.
bool VstHost::Gui::Post(Request* request, bool wait, VstInstance** created)
{
	if (tOnGuiThread) {
		// The GUI thread would wait for itself: it serves its own request at once.
		Serve(request);
		bool served = request->served;
		if (created != nullptr)
			*created = request->instance;
		delete request;
		return served;
	}
	int64_t deadline = PlatMonotonicMicroseconds() + (int64_t)requestTimeoutMs.load() * 1000;
	PlatMutexLocker locker(queueLock);
	if (!running.load() || (wait && stuck)) {
		delete request;
		return false;
	}
	request->waited = wait;
	queue.AddItem(request);
	queueCondition.Broadcast();
	if (!wait)
		return true;
	while (!request->finished) {
		if (!doneCondition.WaitUntil(queueLock, deadline) && !request->finished) {
			request->abandoned = true;
			stuck = true;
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
void VstHost::Gui::Finish(Request* request)
{
	{
		PlatMutexLocker locker(queueLock);
		stuck = false;
		if (request->waited && !request->abandoned) {
			request->finished = true;
			doneCondition.Broadcast();
			return;
		}
	}
	if (request->what == kRequestCreate && request->instance != nullptr) {
		CloseEditorWindow(request->instance);
		PAutoLocker dispatch(&dispatchLock);
		delete request->instance;
	}
	delete request;
}

int32 VstHost::_GuiThreadMain(void* handOver)
{
	std::shared_ptr<Gui> gui(std::move(*static_cast<std::shared_ptr<Gui>*>(handOver)));
	delete static_cast<std::shared_ptr<Gui>*>(handOver);
	gui->Loop();
	return 0;
}

void VstHost::Gui::Loop()
{
	tOnGuiThread = true;
	{
		PlatMutexLocker locker(queueLock);
		running = true;
		queueCondition.Broadcast();
	}
	bool quit = false;
	while (!quit) {
		PList requests;
		{
			PlatMutexLocker locker(queueLock);
			// Without editor windows to pump the thread waits for its next request alone.
			if (queue.IsEmpty() && editorInstances.IsEmpty())
				queueCondition.Wait(queueLock);
			else if (queue.IsEmpty())
				queueCondition.WaitUntil(queueLock,
					PlatMonotonicMicroseconds() + kEventPumpMicroseconds);
			requests.Swap(queue);
		}
		for (int32 i = 0; i < requests.CountItems(); i++) {
			Request* request = static_cast<Request*>(requests.ItemAt(i));
			// Left unserved after a quit: their requesters are told at once. A request its
			// requester gave up on before it came up is not served, but for a deletion.
			bool abandoned = false;
			{
				PlatMutexLocker locker(queueLock);
				abandoned = request->abandoned;
			}
			if (request->what == kRequestQuit)
				quit = true;
			else if (!quit && (!abandoned || request->what == kRequestDelete)) {
				Serve(request);
				// A plug-in's toolkit puts an X error handler of its own in place for the whole
				// process (when its editor opens, and again later), which ends the process on
				// any error it did not expect, the program's own windows' included: the
				// program's comes back before the requester goes on.
				(void)PlatKeepXErrorHandler();
			}
			Finish(request);
		}
		if (!quit) {
			PumpEditorEvents();
			(void)PlatKeepXErrorHandler();
		}
	}
	PList left;
	{
		PlatMutexLocker locker(queueLock);
		running = false;
		left.Swap(queue);
	}
	for (int32 i = 0; i < left.CountItems(); i++)
		Finish(static_cast<Request*>(left.ItemAt(i)));
	// Nothing ticks or shows editors any more: their threads end too.
	for (;;) {
		VstInstance* instance = nullptr;
		{
			PAutoLocker locker(&editorListLock);
			EditorThread* editor = static_cast<EditorThread*>(editorThreads.ItemAt(0));
			if (editor != nullptr)
				instance = editor->instance;
		}
		if (instance == nullptr)
			break;
		StopEditorThread(instance);
	}
	fprintf(stderr, "GUI event loop exited.\n");
	PlatMutexLocker locker(queueLock);
	ended = true;
	doneCondition.Broadcast();
}

void VstHost::Gui::Serve(Request* request)
{
	switch (request->what) {
		case kRequestCreate: {
			VstInstance* instance = nullptr;
			{
				PAutoLocker dispatch(&dispatchLock);
				instance = new VstInstance(request->path, request->loadFlags);
			}
			if (instance->HasEditorWindow())
				editorInstances.AddItem(instance);
			request->instance = instance;
			request->served = true;
			break;
		}
		case kRequestDelete: {
			VstInstance* instance = request->instance;
			if (instance != nullptr) {
				CloseEditorWindow(instance);
				PAutoLocker dispatch(&dispatchLock);
				delete instance;
			}
			request->served = true;
			break;
		}
		case kRequestCloseEditor:
			if (request->instance != nullptr)
				CloseEditorWindow(request->instance);
			request->served = true;
			break;
		case kRequestOpenEditor:
			if (request->instance != nullptr)
				StartEditorThread(request->instance);
			request->served = true;
			break;
		default:
			break;
	}
}

// GUI thread: takes the editor out of the open lists, ends its thread, closes the plug-in's
// editor and destroys the window.
void VstHost::Gui::CloseEditorWindow(VstInstance* instance)
{
	PlatEditorWindow* window = instance->EditorWindow();
	if (window == nullptr)
		return;
	{
		PAutoLocker locker(&editorListLock);
		int32 index = openWindows.IndexOf(window);
		if (index >= 0) {
			openWindows.RemoveItemAt(index);
			openEditors.RemoveItemAt(index);
		}
	}
	StopEditorThread(instance);
	if (instance->fPluginEditorOpen) {
		PAutoLocker dispatch(&dispatchLock);
		instance->Dispatch(kVstEffEditClose);
		instance->fPluginEditorOpen = false;
	}
	window->Hide();
	instance->fEditorWindow = nullptr;
	editorInstances.RemoveItem(instance);
	delete window;
}

// GUI thread: the user closed the window. It is hidden, not destroyed; the plug-in's editor stays
// open inside it.
void VstHost::Gui::HandleCloseRequest(VstInstance* instance)
{
	PlatEditorWindow* window = instance->EditorWindow();
	bool wasOpen = false;
	{
		PAutoLocker locker(&editorListLock);
		int32 index = openWindows.IndexOf(window);
		if (index >= 0) {
			openWindows.RemoveItemAt(index);
			openEditors.RemoveItemAt(index);
			wasOpen = true;
		}
	}
	if (!wasOpen)
		return;
	window->Hide();
	instance->NotifyListeners(kVstEditorClosedNotice, false);
}

void VstHost::Gui::PumpEditorEvents()
{
	for (int32 i = 0; i < editorInstances.CountItems(); i++) {
		VstInstance* instance = static_cast<VstInstance*>(editorInstances.ItemAt(i));
		PlatEditorWindow* window = instance->EditorWindow();
		if (window == nullptr)
			continue;
		bool closed = false;
		{
			PAutoLocker dispatch(&dispatchLock);
			if (!dispatch.IsLocked())
				continue;
			if (window->ProcessEvents()) {
				HandleCloseRequest(instance);
				closed = true;
			}
		}
		// Outside the dispatch lock: the editor thread may be waiting for it.
		if (closed)
			StopEditorThread(instance);
	}
}

// GUI thread.
void VstHost::Gui::StartEditorThread(VstInstance* instance)
{
	if (instance->EditorWindow() == nullptr)
		return;
	EditorThread* shown = nullptr;
	{
		PAutoLocker locker(&editorListLock);
		for (int32 i = 0; i < editorThreads.CountItems(); i++) {
			EditorThread* editor = static_cast<EditorThread*>(editorThreads.ItemAt(i));
			if (editor->instance == instance)
				shown = editor;
		}
	}
	if (shown != nullptr && !shown->stop.load()) {
		// Asked twice before the first showing took effect.
		instance->EditorWindow()->Raise();
		instance->EditorWindow()->SetTitle(instance->EditorTitle());
		return;
	}
	StopEditorThread(instance);
	{
		PAutoLocker dispatch(&dispatchLock);
		instance->_OpenPluginEditor();
	}
	EditorThread* editor = new EditorThread(this, instance);
	editor->thread = std::make_unique<PThread>("VstEditor", _EditorThreadMain, 10, editor);
	if (editor->thread->InitCheck() != P_OK) {
		delete editor;
		return;
	}
	{
		PAutoLocker locker(&editorListLock);
		editorThreads.AddItem(editor);
	}
	(void)editor->thread->Resume();
}

// GUI thread: ends the editor thread of the instance, if any, and waits for it.
void VstHost::Gui::StopEditorThread(VstInstance* instance)
{
	EditorThread* editor = nullptr;
	{
		PAutoLocker locker(&editorListLock);
		for (int32 i = 0; i < editorThreads.CountItems(); i++) {
			EditorThread* candidate = static_cast<EditorThread*>(editorThreads.ItemAt(i));
			if (candidate->instance == instance) {
				editor = candidate;
				editorThreads.RemoveItemAt(i);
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
	Gui* gui = editor->gui;
	VstInstance* instance = editor->instance;
	PlatEditorWindow* window = instance->EditorWindow();
	{
		PAutoLocker dispatch(&gui->dispatchLock);
		window->Raise();
		window->SetTitle(instance->EditorTitle());
	}
	{
		PAutoLocker locker(&gui->editorListLock);
		if (!gui->openWindows.HasItem(window)) {
			gui->openEditors.AddItem(instance);
			gui->openWindows.AddItem(window);
		}
		gui->timerWake.Signal();
	}
	while (!editor->stop.load()) {
		status_t result = editor->ticks.Acquire(kEditorWaitMicroseconds);
		if (editor->stop.load())
			break;
		if (result != P_OK)
			continue;
		editor->tickPending = false;
		PAutoLocker dispatch(&gui->dispatchLock);
		if (dispatch.IsLocked()) {
			instance->Dispatch(kVstEffEditIdle);
			(void)PlatKeepXErrorHandler();
		}
	}
	return 0;
}

int32 VstHost::_TimerThread(void* argument)
{
	Gui* gui = static_cast<Gui*>(argument);
	while (!gui->quitTimer.load()) {
		bool open = true;
		{
			PAutoLocker locker(&gui->editorListLock);
			open = !locker.IsLocked() || !gui->openEditors.IsEmpty();
		}
		if (gui->host != nullptr) {
			gui->host->_ReportFailures();
			gui->host->_ReportParameterChanges();
		}
		if (!open) {
			(void)gui->timerWake.Wait(kVstFailureLookMicroseconds);
			continue;
		}
		PlatSleepMilliseconds(kIdleTickMicroseconds / 1000);
		PAutoLocker locker(&gui->editorListLock);
		if (!locker.IsLocked())
			continue;
		for (int32 i = 0; i < gui->editorThreads.CountItems(); i++) {
			EditorThread* editor = static_cast<EditorThread*>(gui->editorThreads.ItemAt(i));
			if (!gui->openEditors.HasItem(editor->instance))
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
	if (!fGui->Post(new Request(kRequestCreate, path, loadFlags, nullptr), true, &instance))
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
		PlatMutexLocker locker(fGui->queueLock);
		stuck = fGui->stuck;
	}
	(void)fGui->Post(new Request(kRequestDelete, nullptr, 0, instance), !stuck, nullptr);
}

int32 VstHost::OpenEditor(VstInstance* instance)
{
	if (instance == nullptr || !instance->HasEditor() || !instance->HasEditorWindow())
		return -1;
	{
		PAutoLocker locker(&fGui->editorListLock);
		if (locker.IsLocked() && fGui->openEditors.HasItem(instance)) {
			PlatEditorWindow* window = instance->EditorWindow();
			if (window != nullptr) {
				window->Raise();
				window->SetTitle(instance->EditorTitle());
			}
			return 0;
		}
	}
	bool queued = fGui->Post(new Request(kRequestOpenEditor, nullptr, 0, instance), false, nullptr);
	return queued ? 0 : -1;
}

void VstHost::CloseEditor(VstInstance* instance)
{
	if (instance == nullptr || !instance->HasEditorWindow())
		return;
	{
		PAutoLocker locker(&fGui->editorListLock);
		int32 index = fGui->openEditors.IndexOf(instance);
		if (index >= 0) {
			fGui->openEditors.RemoveItemAt(index);
			fGui->openWindows.RemoveItemAt(index);
		}
	}
	(void)fGui->Post(new Request(kRequestCloseEditor, nullptr, 0, instance), true, nullptr);
}

void VstHost::SetMainWindowHandle(uintptr_t window)
{
	PlatEditorWindow::SetOwnerWindow(window);
}

bool VstHost::IsEditorOpen(VstInstance* instance)
{
	PAutoLocker locker(&fGui->editorListLock);
	return locker.IsLocked() && fGui->openEditors.HasItem(instance);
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
