// The per-window record of the toolkit's services and the hooks that connect it to the window.
#include "UIToolkitServices.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatWindow.h"
#include "platform/PlatXdndSource.h"

#include "EditBox.h"
#include "UIAlert.h"
#include "UIBackground.h"
#include "UIColor.h"
#include "UIDragCursor.h"
#include "UIDragData.h"
#include "UIElement.h"
#include "UIFilePanel.h"
#include "UIFilePanelWindow.h"
#include "UIHelpTimer.h"
#include "UILayer.h"
#include "UIRoundedBackground.h"
#include "UITheme.h"
#include "UIWindow.h"
#include "UIX11Clipboard.h"

namespace {

// One record holds every service of a window; it lives in the theme's slot.
constexpr int32 kRecordSlot = UI_SLOT_THEME;
constexpr ptime_t kAnimationPeriod = 25000;
constexpr int64 kTipAnimation = 300000;
// The room between the tip's edge and its text, the 2-pixel border included.
constexpr float kTipMarginX = 12;
constexpr float kTipMarginY = 4;
constexpr int32 kHelpRequestCode = 0x6E1F;
// A drag of the program's own passed over the window: its steps wait in the record.
constexpr int32 kDragStepCode = 0x6E20;
constexpr ptime_t kDragPollPeriod = 5000;
constexpr size_t kMaxDragSteps = 256;

enum DragStepKind : int32 {
	kDragEnter,
	kDragOver,
	kDragLeave,
	kDragDrop
};

struct DragStep {
	DragStepKind kind;
	std::unique_ptr<PMessage> message;  // the drag message, for an enter
	PPoint point;                       // client coordinates
};

UIHelpStatusSetter sStatusSetter = nullptr;

// The layer element that shows an open edit box.
class UIEditBoxElement : public UIElement {
public:
	UIEditBoxElement(UIEditBox* box, UIWindow* window) :
		UIElement(box->Frame(), "editbox", UI_FLAG_DRAWS | UI_FLAG_PREFER_FRAME, 1, 4096, 1, 4096,
			0, 0),
		fBox(box),
		fWindowOfBox(window)
	{
	}
	void Draw(PBitmap* target) override { fBox->Draw(target, WindowTheme(fWindowOfBox)); }

private:
	UIEditBox* fBox;
	UIWindow* fWindowOfBox;
};

struct UIWindowRecord : public EditBoxHost, public UIHelpTarget {
	explicit UIWindowRecord(UIWindow* w) : window(w) {}

	// EditBoxHost, from the thread that runs the box.
	bool AttachEditBox(UIEditBox* box) override
	{
		// The window thread paints the box and brings it its keys: a box run on that thread
		// would wait for ever, so it fails at once.
		if (window->NativeWindow() != nullptr && window->NativeWindow()->IsWindowThread())
			return false;
		std::lock_guard<std::mutex> hold(boxLock);
		if (openBox != nullptr || closing || !window->IsRunning())
			return false;
		UIEditBoxElement* element = new UIEditBoxElement(box, window);
		UILayer* layer = window->AddLayer(element, box->Frame().LeftTop(), 1, 0, false, 0, false,
			false, false, false, false);
		if (layer == nullptr) {
			delete element;
			return false;
		}
		window->BeginPendingWork();
		boxLoop = window->BeginModalLoop();
		openBox = box;
		boxLayer = layer;
		return true;
	}
	void DetachEditBox(UIEditBox* box) override
	{
		std::lock_guard<std::mutex> hold(boxLock);
		if (openBox != box)
			return;
		// The window thread may be painting the layer meanwhile, also when the window closes.
		const bool locked = window->LockHierarchyWhileStopping();
		window->RemoveLayer(boxLayer, true);
		if (locked)
			window->UnlockHierarchy();
		openBox = nullptr;
		boxLayer = nullptr;
		// The idle requests that came after the event that ended the box go the window's way:
		// what that end set going comes first, in the looper, when the box ran there.
		std::vector<int32> idleAfterBox;
		box->TakeIdleRequests(&idleAfterBox);
		window->EndModalLoop(boxLoop);
		for (int32 code : idleAfterBox)
			window->PostIdleRequest(code);
		window->EndPendingWork();
	}
	void InvalidateEditBox(UIEditBox*, PRect rect) override
	{
		window->InvalidateRect(rect, UIInvalidate::kDeferred, nullptr);
	}
	PPoint ScreenToHost(PPoint screen) override { return window->ConvertFromScreen(screen); }
	void AnswerIdleRequest(int32 code) override
	{
		// The box's own thread may be the looper: an open box answers for the window.
		if (window->NativeWindow() != nullptr)
			window->NativeWindow()->AnswerIdleRequest(code);
	}

	// UIHelpTarget, from the help timer.
	bool IsActiveTarget() override { return window->IsActive(); }
	void HelpRequested() override
	{
		if (window->NativeWindow() != nullptr)
			window->NativeWindow()->PostUserEvent(kHelpRequestCode);
	}

	UIWindow* window;
	UITheme theme;

	UIAnimationList animations;
	std::mutex animThreadLock;
	std::unique_ptr<PThread> animThread;
	std::atomic<bool> animQuit{false};
	// The animation thread sleeps on it while the list is empty; a new animation and the end
	// signal it.
	PlatRealtimeSignal animWake;

	int32 helpMode = kHelpModeNone;
	int32 helpWords[2] = {0, 0};
	UIElement* statusElement = nullptr;
	std::atomic<bool> helpVisible{false};
	int32 helpCounter = 0;
	std::atomic<UILayer*> tipLayer{nullptr};
	PPoint tipPoint;
	PPoint tipPosition;

	std::mutex boxLock;
	UIEditBox* openBox = nullptr;
	UILayer* boxLayer = nullptr;
	bool closing = false;
	int32 boxLoop = 0;

	// The drag over the window: read and written on the window thread only.
	std::unique_ptr<PMessage> dragMessage;
	bool dragFromOutside = false;  // the message is another program's drag
	std::mutex dragLock;
	std::deque<DragStep> dragSteps;
	std::string draggedOutPath;
};

// Never destroyed: a window thread still ending while the process exits finds them.
std::mutex& sRecordsLock = *new std::mutex();
std::vector<UIWindowRecord*>& sRecords = *new std::vector<UIWindowRecord*>();

UIWindowRecord* RecordOf(const UIWindow* window)
{
	return window != nullptr ? static_cast<UIWindowRecord*>(window->ServiceSlot(kRecordSlot))
							 : nullptr;
}

// #pragma mark - layer animations

struct UILayerAnimation {
	UILayer* layer;  // first: the key that replacement compares
	UIWindow* window;
	UILayerMotion motion;
	bool relayout;
	bool removeAtEnd;
	bool deleteElement;

	static bool Step(void* cookie, int64 elapsed);
	static void Release(void* cookie) { delete static_cast<UILayerAnimation*>(cookie); }
};

bool UILayerAnimation::Step(void* cookie, int64 elapsed)
{
	UILayerAnimation* record = static_cast<UILayerAnimation*>(cookie);
	if (record == nullptr)
		return false;
	UIWindow* window = record->window;
	UILayer* layer = record->layer;
	// A layer that left the window meanwhile is never touched.
	if (layer == nullptr || !window->HasLayer(layer) || layer->element == nullptr) {
		delete record;
		return false;
	}
	UIElement* element = layer->element;
	const UILayerMotion& motion = record->motion;
	PRect dirty = element->Frame();
	// The window's paints read the alpha under the tree lock.
	if (motion.fade && window->LockHierarchy()) {
		layer->alpha = motion.AlphaAt(elapsed);
		layer->alphaChange = motion.alphaTo - motion.alphaFrom;
		window->UnlockHierarchy();
	}
	if (motion.move) {
		const PRect rect = motion.RectAt(elapsed);
		dirty = rect.IsValid() ? (rect | dirty) : dirty;
		if (window->LockHierarchy()) {
			element->MoveTo(rect.LeftTop(), false);
			element->ResizeTo(rect.Width(), rect.Height(), false);
			if (record->relayout)
				element->Layout(rect.Width(), rect.Height(), true);
			window->UnlockHierarchy();
		}
	}
	if (elapsed >= motion.duration) {
		if (record->removeAtEnd) {
			const bool deleteElement = record->deleteElement;
			if (!window->LockHierarchy()) {
				delete record;
				return false;
			}
			if (layer->modal)
				dirty = window->ClientRect();
			// The window's removal drops this animation's entry and releases this record with
			// it: nothing of the record is touched afterwards.
			window->RemoveLayerOf(element, deleteElement);
			window->InvalidateRect(dirty, UIInvalidate::kNow, nullptr);
			window->UnlockHierarchy();
			return false;
		}
		layer->animating = false;
		delete record;
		window->InvalidateRect(dirty, UIInvalidate::kNow, nullptr);
		return false;
	}
	window->InvalidateRect(dirty, UIInvalidate::kNow, nullptr);
	return true;
}

int32 AnimationThreadMain(void* data)
{
	SetThreadName("anim");
	UIWindowRecord* record = static_cast<UIWindowRecord*>(data);
	while (!record->animQuit.load()) {
		if (record->animations.CountItems() == 0) {
			(void)record->animWake.Wait(-1);
			continue;
		}
		SnoozeMicroseconds(kAnimationPeriod);
		if (record->animQuit.load())
			break;
		if (record->window->LockHierarchy()) {
			record->animations.Step(SystemTimeMicroseconds());
			record->window->UnlockHierarchy();
		}
	}
	return 0;
}

void StartAnimationThread(UIWindowRecord* record)
{
	std::lock_guard<std::mutex> hold(record->animThreadLock);
	if (record->animThread != nullptr) {
		record->animWake.Signal();
		return;
	}
	if (record->closing)
		return;
	record->animQuit.store(false);
	record->animThread.reset(new PThread("anim", AnimationThreadMain, 10, record));
	if (record->animThread->InitCheck() != P_OK || record->animThread->Resume() != P_OK)
		record->animThread.reset();
}

void StopAnimationThread(UIWindowRecord* record)
{
	std::lock_guard<std::mutex> hold(record->animThreadLock);
	record->animQuit.store(true);
	record->animWake.Signal();
	if (record->animThread != nullptr) {
		int32 code = 0;
		(void)record->animThread->WaitFor(&code);
		record->animThread.reset();
	}
}

// #pragma mark - help tips

UIElement* Spacer(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, policy, 0);
}

void OpenTip(UIWindowRecord* record, PPoint position, const char* text)
{
	UIWindow* window = record->window;
	UIRoundedBackground* root = new UIRoundedBackground(PRect(0, 0, 170, 200), "root",
		BlendColor(0xFF91CCEA, 0x80FFFFFF), 0xFF91CCEA, true);
	root->SetCornerRadius(6);
	root->SetBorder(0x80FFFFFF, 2);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	// A container's preferred size leaves out the gaps between its children, so the tip sets
	// none and keeps its margins in the spacers: the text gets all the room it measured.
	root->SetSpacing(0);
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	row->SetSpacing(0);
	row->AddChildren(Spacer(kTipMarginX, 1, UI_SIZE_FIXED),
		AlertPartsInUse()->MakeText(text, 0xFF000000), Spacer(kTipMarginX, 1, UI_SIZE_FIXED));
	root->AddChildren(Spacer(1, kTipMarginY, UI_SIZE_FIXED), row,
		Spacer(1, kTipMarginY, UI_SIZE_FIXED));
	if (!window->LockHierarchy()) {
		delete root;
		return;
	}
	root->CalcSizeLimits(true);
	float w = 0, h = 0;
	root->GetPreferredSize(&w, &h);
	root->ResizeTo(w, h, true);
	root->Layout(root->Frame().Width(), root->Frame().Height(), true);
	const PRect client = window->ClientRect();
	const PPoint p = PlaceHelpTip(position, w, h, client.Width(), client.Height());
	UILayer* layer =
		window->AddLayer(root, p, 0, 0, false, window->PageMask(), false, true, true, true, false);
	window->UnlockHierarchy();
	if (layer == nullptr) {
		delete root;
		return;
	}
	record->tipLayer = layer;
	record->tipPosition = p;
	const PRect frame = root->Frame();
	AnimateLayerAt(window, layer, SystemTimeMicroseconds(), kTipAnimation, true, 0, 1, true, true,
		PRect(p.x, p.y, p.x + 8, p.y + 8),
		PRect(p.x, p.y, p.x + frame.Width(), p.y + frame.Height()), false, false, true);
}

void CloseTip(UIWindowRecord* record, bool immediately)
{
	UIWindow* window = record->window;
	UILayer* layer = record->tipLayer.exchange(nullptr);
	if (layer == nullptr || !window->LockHierarchy())
		return;
	if (window->HasLayer(layer)) {
		if (immediately)
			window->RemoveLayer(layer, true);
		else {
			const PPoint p = record->tipPosition;
			const PRect frame = layer->element->Frame();
			AnimateLayer(window, layer, kTipAnimation, true, layer->alpha, 0, true, true,
				PRect(p.x, p.y, p.x + frame.Width(), p.y + frame.Height()),
				PRect(p.x, p.y, p.x + 8, p.y + 8), true, true, true);
		}
	}
	window->UnlockHierarchy();
}

// #pragma mark - window hooks

void WindowCreated(UIWindow* window)
{
	UIWindowRecord* record = new UIWindowRecord(window);
	window->SetServiceSlot(kRecordSlot, record);
	{
		std::lock_guard<std::mutex> hold(sRecordsLock);
		sRecords.push_back(record);
	}
	AddHelpTarget(record);
}

void WindowQuitting(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return;
	RemoveHelpTarget(record);
	{
		std::lock_guard<std::mutex> hold(record->boxLock);
		record->closing = true;
		// The box's thread ends the edit and leaves the window's pending work.
		if (record->openBox != nullptr)
			record->openBox->PostFocusLost();
	}
	StopAnimationThread(record);
}

void WindowDeleting(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return;
	RemoveHelpTarget(record);
	StopAnimationThread(record);
	{
		std::lock_guard<std::mutex> hold(sRecordsLock);
		for (size_t i = 0; i < sRecords.size(); i++) {
			if (sRecords[i] == record) {
				sRecords.erase(sRecords.begin() + (ptrdiff_t)i);
				break;
			}
		}
	}
	window->SetServiceSlot(kRecordSlot, nullptr);
	delete record;
}

uint32 ResolveWindowColor(const UIWindow* window, uint32 code, uint32 reference)
{
	UIWindowRecord* record = RecordOf(window);
	return record != nullptr ? record->theme.Resolve(code, reference) : code;
}

void RemoveLayerAnimations(UIWindow* window, UILayer* layer)
{
	if (UIWindowRecord* record = RecordOf(window))
		record->animations.RemoveAllFor(layer);
}

bool HelpTipShown(UIWindow* window, PPoint* shownAt)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr || !record->helpVisible || record->helpMode != kHelpModeTips
		|| record->tipLayer == nullptr)
		return false;
	if (shownAt != nullptr)
		*shownAt = record->tipPoint;
	return true;
}

void CloseRequestedEditBox(UIWindow*, EditBoxRequest* request)
{
	(void)CloseEditBox(request);
}

PMessage* WindowDragMessage(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	return record != nullptr ? record->dragMessage.get() : nullptr;
}

// Window thread: the drag steps of the program's own drags, in order.
void RunDragSteps(UIWindowRecord* record)
{
	std::deque<DragStep> steps;
	{
		std::lock_guard<std::mutex> hold(record->dragLock);
		steps.swap(record->dragSteps);
	}
	UIWindow* window = record->window;
	for (DragStep& step : steps) {
		const int32 x = (int32)step.point.x;
		const int32 y = (int32)step.point.y;
		switch (step.kind) {
			case kDragEnter:
				record->dragMessage = std::move(step.message);
				record->dragFromOutside = false;
				window->ForgetMousePosition();
				window->DispatchMouseMoved(x, y, kPlatButtonLeft);
				break;
			case kDragOver:
				if (record->dragMessage != nullptr)
					window->DispatchMouseMoved(x, y, kPlatButtonLeft);
				break;
			case kDragLeave:
				if (record->dragMessage == nullptr)
					break;
				record->dragMessage.reset();
				window->DispatchMouseMoved(-1, -1, 0);
				break;
			case kDragDrop:
				if (record->dragMessage != nullptr) {
					record->dragMessage->AddPoint("drop_point", step.point);
					(void)window->PostMessage(record->dragMessage.get());
					record->dragMessage.reset();
					window->ForgetMousePosition();
				}
				break;
		}
	}
}

// Window thread: drags over the window, the program's own and other programs'. True when the
// event is used up here.
bool FilterDragEvent(UIWindowRecord* record, const PlatEvent& event)
{
	UIWindow* window = record->window;
	switch (event.type) {
		case kPlatEventUser:
			if (event.code != kDragStepCode)
				return false;
			RunDragSteps(record);
			return true;
		case kPlatEventDragMoved:
			// Another program's drag: its files once its data has arrived, until then none.
			if (event.active != 0 && record->dragMessage == nullptr) {
				std::vector<std::string> paths;
				const char* line = event.text;
				const char* end = event.text + strnlen(event.text, sizeof(event.text));
				while (line < end && paths.size() < kMaxDroppedFiles) {
					const char* stop = (const char*)memchr(line, '\n', (size_t)(end - line));
					if (stop == nullptr)
						stop = end;
					if (stop > line)
						paths.emplace_back(line, (size_t)(stop - line));
					line = stop + 1;
				}
				auto message = std::make_unique<PMessage>();
				if (paths.empty())
					message->what = kDropUnknownWhat;
				else
					MakeDropFilesMessage(paths, message.get());
				record->dragMessage = std::move(message);
				record->dragFromOutside = true;
				window->ForgetMousePosition();
			}
			window->DispatchMouseMoved(event.x, event.y,
				event.buttons & (kPlatButtonLeft | kPlatButtonRight));
			return true;
		case kPlatEventDragLeft:
			record->dragMessage.reset();
			window->DispatchMouseMoved(-1, -1, 0);
			return true;
		case kPlatEventDrop:
			// The window posts the drop itself.
			record->dragMessage.reset();
			window->ForgetMousePosition();
			return false;
		case kPlatEventMouseMoved:
			// Another program's drag holds the pointer while it lasts: a plain move means that
			// it ended without a word, its program gone, and its files are no longer dragged.
			if (record->dragFromOutside && record->dragMessage != nullptr) {
				record->dragMessage.reset();
				record->dragFromOutside = false;
			}
			return false;
		default:
			return false;
	}
}

// An open edit box takes the keys and the presses inside it; a press elsewhere or the loss of
// the activation accepts the edit, as a native box does when it loses the focus.
bool FilterWindowEvent(UIWindow* window, const PlatEvent& event)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return false;
	if (FilterDragEvent(record, event))
		return true;
	std::lock_guard<std::mutex> hold(record->boxLock);
	UIEditBox* box = record->openBox;
	if (box == nullptr)
		return false;
	switch (event.type) {
		case kPlatEventKeyDown: {
			// The modifiers that came with the key, else the keyboard's state now.
			const uint32 modifiers = event.modifiers
				| (window->NativeWindow() != nullptr ? window->NativeWindow()->ModifierKeys() : 0);
			const int32 key = TranslateVirtualKey(event.key);
			const bool command = (modifiers & (kPlatModControl | kPlatModAlt)) != 0;
			const bool printable =
				event.text[0] != '\0' && (uint8)event.text[0] >= 0x20 && event.text[0] != 0x7F;
			if (printable && !command)
				box->PostText(event.text);
			else
				box->PostKey(key, UIModifiersOf(modifiers));
			return true;
		}
		case kPlatEventKeyUp:
			return true;
		case kPlatEventIdleRequest:
			box->PostIdleRequest(event.code);
			return true;
		case kPlatEventMouseDown:
			if (box->Frame().Contains(PPoint((float)event.x, (float)event.y))) {
				box->PostMouseDown(PPoint((float)event.x, (float)event.y), event.clicks,
					UIModifiersOf(window->NativeWindow() != nullptr
							? window->NativeWindow()->ModifierKeys()
							: 0));
				return true;
			}
			box->PostFocusLost();
			return false;
		case kPlatEventActivated:
			if (event.active == 0)
				box->PostFocusLost();
			return false;
		default:
			return false;
	}
}

// The window's blocking questions as alerts: 0 OK/Cancel, 1 Yes/No, 2 Yes/No/Cancel. Closing
// the window answers Cancel where there is one.
int32 AskQuestion(UIWindow* window, int32 buttons, const char* title, const char* text)
{
	UIAlert* alert;
	int32 cancel = -1;
	switch (buttons) {
		case 0:
			alert = new UIAlert(title, text, kAlertIconWarning | kAlertMayClose, "OK", "Cancel");
			cancel = 1;
			break;
		case 1:
			alert = new UIAlert(title, text, kAlertIconWarning, "Yes", "No");
			break;
		default:
			alert =
				new UIAlert(title, text, kAlertIconWarning | kAlertMayClose, "Yes", "No", "Cancel");
			cancel = 2;
			break;
	}
	const int32 answer = alert->Go(window);
	return answer < 0 ? cancel : answer;
}

// Saving over an existing file asks first; Yes replaces it.
bool AskToReplace(const char* path, UIWindow* parent)
{
	const char* name = strrchr(path, '/');
	std::string text = std::string("\"") + (name != nullptr ? name + 1 : path)
		+ "\" already exists.\nDo you want to replace it?";
	return AskYesNo(parent, "Replace file", text.c_str()) == 0;
}

}  // namespace

// #pragma mark - installation

void InstallToolkitServices()
{
	// Typed text reaches the edit boxes as UTF-8 only in a UTF-8 character locale; the numeric
	// and other categories stay as they are.
	// Called at start-up, before the program starts threads of its own.
	const char* ctype = setlocale(LC_CTYPE, "");  // NOLINT(concurrency-mt-unsafe)
	if (ctype == nullptr || strcmp(ctype, "C") == 0 || strcmp(ctype, "POSIX") == 0)
		(void)setlocale(LC_CTYPE, "C.UTF-8");  // NOLINT(concurrency-mt-unsafe)
	UIWindowServices services = {};
	services.windowCreated = WindowCreated;
	services.windowQuitting = WindowQuitting;
	services.windowDeleting = WindowDeleting;
	services.hideHelpTip = HideHelpTip;
	services.helpTipVisible = HelpTipShown;
	services.showHelpText = ShowHelpText;
	services.closeEditBox = CloseRequestedEditBox;
	services.removeAnimationsFor = RemoveLayerAnimations;
	services.resolveColor = ResolveWindowColor;
	services.dragMessage = WindowDragMessage;
	services.windowEvent = FilterWindowEvent;
	services.ask = AskQuestion;
	UISetWindowServices(services);
	SetFilePanelReplaceQuestion(AskToReplace);
	InstallFilePanelWindows();
	// A new window's root is opaque white and asks for the size the window was made with.
	UISetRootFactory([](PRect frame) -> UIElement* {
		UIBackground* root = new UIBackground(frame, "root", 0xFFFFFFFF, 0);
		root->SetFlags(root->Flags() | UI_FLAG_PREFER_FRAME);
		return root;
	});
	StartHelpTimer();
}

bool UseX11Clipboard(const char* displayName)
{
	// Made once and kept until the process ends: edit boxes may paste at any time.
	static std::mutex sLock;
	static UIX11Clipboard* sClipboard = nullptr;
	std::lock_guard<std::mutex> hold(sLock);
	if (sClipboard == nullptr) {
		UIX11Clipboard* clipboard = new UIX11Clipboard(displayName);
		if (clipboard->InitCheck() != P_OK) {
			delete clipboard;
			return false;
		}
		sClipboard = clipboard;
	}
	SetClipboardBackend(sClipboard);
	return true;
}

EditBoxHost* EditBoxHostOf(UIWindow* window)
{
	return RecordOf(window);
}

bool EditBoxOpenIn(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return false;
	std::lock_guard<std::mutex> hold(record->boxLock);
	return record->openBox != nullptr;
}

// #pragma mark - theme

UITheme* WindowTheme(const UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	return record != nullptr ? &record->theme : nullptr;
}

void SetWindowThemePreset(UIWindow* window, const char* name)
{
	if (UITheme* theme = WindowTheme(window)) {
		// Every paint reads the theme: it changes under "ViewHier".
		UIHierarchyLocker locker(window);
		theme->SetPreset(name);
		window->InvalidateAll();
	}
}

void CopyWindowTheme(UIWindow* window, const UIWindow* from)
{
	UITheme* theme = WindowTheme(window);
	const UITheme* other = WindowTheme(from);
	if (theme != nullptr && other != nullptr) {
		UIHierarchyLocker locker(window);
		theme->CopyFrom(*other);
		window->InvalidateAll();
	}
}

void ReadWindowTheme(UIWindow* window, const PMessage* message)
{
	if (UITheme* theme = WindowTheme(window)) {
		UIHierarchyLocker locker(window);
		theme->Read(message);
	}
}

status_t WriteWindowTheme(const UIWindow* window, PMessage* message)
{
	const UITheme* theme = WindowTheme(window);
	return theme != nullptr ? theme->Write(message) : P_BAD_VALUE;
}

void DeriveWindowThemeColors(UIWindow* window)
{
	if (UITheme* theme = WindowTheme(window))
		theme->DeriveShades();
}

// #pragma mark - animations

UIAnimation* AddWindowAnimationAt(UIWindow* window, UIAnimationStep step, int64 start,
	uint32 duration, void* cookie)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return nullptr;
	UIAnimation* entry = record->animations.Add(step, start, duration, cookie, nullptr);
	if (entry != nullptr)
		StartAnimationThread(record);
	return entry;
}

UIAnimation* AddWindowAnimation(UIWindow* window, UIAnimationStep step, uint32 duration,
	void* cookie)
{
	return AddWindowAnimationAt(window, step, SystemTimeMicroseconds(), duration, cookie);
}

void RemoveWindowAnimation(UIWindow* window, UIAnimation* entry)
{
	if (UIWindowRecord* record = RecordOf(window))
		record->animations.Remove(entry);
}

void AnimateLayerAt(UIWindow* window, UILayer* layer, int64 start, int64 duration, bool fade,
	float alphaFrom, float alphaTo, bool move, bool relayout, PRect rectFrom, PRect rectTo,
	bool removeAtEnd, bool deleteElement, bool easeOut)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr || layer == nullptr)
		return;
	UILayerAnimation* animation = new UILayerAnimation;
	animation->layer = layer;
	animation->window = window;
	animation->motion.duration = duration;
	animation->motion.fade = fade;
	animation->motion.alphaFrom = alphaFrom;
	animation->motion.alphaTo = alphaTo;
	animation->motion.move = move;
	animation->motion.rectFrom = rectFrom;
	animation->motion.rectTo = rectTo;
	animation->motion.easeOut = easeOut;
	animation->relayout = relayout;
	animation->removeAtEnd = removeAtEnd;
	animation->deleteElement = deleteElement;
	{
		// The layer's state is the window thread's to paint: it changes under "ViewHier", as
		// the steps change it.
		UIHierarchyLocker locker(window);
		if (!locker.IsLocked()) {
			delete animation;
			return;
		}
		layer->animating = true;
	}
	// Outside "ViewHier": the steps take it while the list is held. The thread starts outside
	// it too (its end waits for a step that waits for "ViewHier").
	if (record->animations.Add(UILayerAnimation::Step, start, (uint32)duration, animation, layer,
			UILayerAnimation::Release)
		== nullptr) {
		delete animation;
		return;
	}
	StartAnimationThread(record);
}

void AnimateLayer(UIWindow* window, UILayer* layer, int64 duration, bool fade, float alphaFrom,
	float alphaTo, bool move, bool relayout, PRect rectFrom, PRect rectTo, bool removeAtEnd,
	bool deleteElement, bool easeOut)
{
	AnimateLayerAt(window, layer, SystemTimeMicroseconds(), duration, fade, alphaFrom, alphaTo,
		move, relayout, rectFrom, rectTo, removeAtEnd, deleteElement, easeOut);
}

void StepWindowAnimations(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr || !window->LockHierarchy())
		return;
	record->animations.Step(SystemTimeMicroseconds());
	window->UnlockHierarchy();
}

int32 CountWindowAnimations(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	return record != nullptr ? record->animations.CountItems() : 0;
}

// #pragma mark - help

void SetHelpStatusSetter(UIHelpStatusSetter setter)
{
	sStatusSetter = setter;
}

void SetHelpMode(UIWindow* window, int32 mode, int32 word1, int32 word2, UIElement* statusElement)
{
	if (UIWindowRecord* record = RecordOf(window)) {
		record->helpMode = mode;
		record->helpWords[0] = word1;
		record->helpWords[1] = word2;
		record->statusElement = statusElement;
	}
}

void AllowHelp(UIWindow* window, bool allow)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return;
	record->helpCounter += allow ? 1 : -1;
	if (!allow && record->helpCounter < 0)
		HideHelpTip(window, false);
}

void ShowHelpText(UIWindow* window, const char* text, PPoint point)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr || record->helpCounter < 0)
		return;
	if (record->helpMode == kHelpModeStatus && record->statusElement != nullptr
		&& sStatusSetter != nullptr)
		sStatusSetter(record->statusElement, text != nullptr ? text : "");
	const bool open =
		record->helpMode == kHelpModeTips && record->tipLayer == nullptr && !record->helpVisible;
	record->helpVisible = true;
	if (open) {
		record->tipPoint = point;
		OpenTip(record, PPoint(point.x + 16, point.y + 16), text != nullptr ? text : "");
	}
}

void HideHelpTip(UIWindow* window, bool immediately)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr || !record->helpVisible)
		return;
	if (record->helpMode == kHelpModeTips)
		CloseTip(record, immediately);
	record->helpVisible = false;
}

bool IsHelpTipVisible(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	return record != nullptr && record->helpVisible;
}

UIElement* HelpTipElement(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	UILayer* layer = record != nullptr ? record->tipLayer.load() : nullptr;
	if (layer == nullptr || !window->LockHierarchy())
		return nullptr;
	UIElement* element = window->HasLayer(layer) ? layer->element : nullptr;
	window->UnlockHierarchy();
	return element;
}

// #pragma mark - drags

namespace {

std::mutex sDragOutLock;
PlatDragOut* sDragOut = nullptr;

// Under sRecordsLock: the record of the program's shown window whose client area holds the
// screen point.
UIWindowRecord* RecordAt(PPoint screen)
{
	for (UIWindowRecord* record : sRecords) {
		UIWindow* target = record->window;
		if (!target->IsHidden() && target->IsRunning()
			&& target->ScreenClientRect().Contains(screen))
			return record;
	}
	return nullptr;
}

// Under sRecordsLock: whether the record still belongs to a window.
bool IsRecord(const UIWindowRecord* record)
{
	for (const UIWindowRecord* known : sRecords) {
		if (known == record)
			return true;
	}
	return false;
}

// Under sRecordsLock: queues a step to the window's thread.
void PostDragStep(UIWindowRecord* record, DragStepKind kind, const PMessage* message, PPoint screen)
{
	PlatWindow* native = record->window->NativeWindow();
	if (native == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(record->dragLock);
		// A window that stopped taking its steps does not gather them without end.
		if (record->dragSteps.size() >= kMaxDragSteps && kind == kDragOver)
			return;
		DragStep step{kind, nullptr, record->window->ConvertFromScreen(screen)};
		if (message != nullptr)
			step.message = std::make_unique<PMessage>(*message);
		record->dragSteps.push_back(std::move(step));
	}
	native->PostUserEvent(kDragStepCode);
}

}  // namespace

void StartDrag(UIWindow* window, const PMessage* message, const PBitmap* picture, PPoint hotSpot)
{
	if (window == nullptr || message == nullptr)
		return;
	UIWindowRecord* source = RecordOf(window);
	// Only the first file of a file drag travels.
	PMessage carried;
	std::string uriList;
	if (message->what == kDropFilesWhat) {
		const char* file = message->GetString("file", 0);
		if (file == nullptr || file[0] == '\0')
			return;
		uriList = DragOutUriList(message);
		MakeDropFilesMessage(std::vector<std::string>{file}, &carried);
		if (source != nullptr) {
			std::lock_guard<std::mutex> hold(source->dragLock);
			source->draggedOutPath = file;
		}
	} else {
		carried = *message;
	}
	PlatWindow* native = window->NativeWindow();
	std::unique_ptr<PlatCursor> cursor;
	if (picture != nullptr)
		cursor.reset(CreateDragCursor(picture, (int32)hotSpot.x, (int32)hotSpot.y, true, true));
	bool cursorShown = false;

	std::unique_lock<std::mutex> outHold(sDragOutLock, std::defer_lock);
	PlatDragOut* out = nullptr;
	if (!uriList.empty()) {
		outHold.lock();
		if (sDragOut != nullptr && sDragOut->Begin(uriList))
			out = sDragOut;
	}
	// A drag started on the window's own thread would hold back the steps it sends the window
	// until it ends: that window takes them here, as they come, as its thread would.
	const bool ownThread = source != nullptr && native != nullptr && native->IsWindowThread();
	// The pointer is followed until the button is let go.
	UIWindowRecord* over = nullptr;
	bool outside = false;
	bool cancelled = false;
	PPoint last(-1.0e9f, -1.0e9f);
	for (;;) {
		UIMouseButton buttons = UIMouseButton::kNone;
		PPoint point;
		window->GetMouse(&point, &buttons);
		const PPoint screen = window->ConvertToScreen(point);
		const bool released = !UIHolds(buttons, UIMouseButton::kPrimary);
		// Escape calls the drag off: the window under it is left, nothing is dropped.
		if (native != nullptr && native->IsKeyDown(kPlatKeyEscape)) {
			cancelled = true;
			std::lock_guard<std::mutex> hold(sRecordsLock);
			if (over != nullptr && IsRecord(over))
				PostDragStep(over, kDragLeave, nullptr, screen);
			if (ownThread)
				RunDragSteps(source);
			break;
		}
		if (cursor != nullptr && !cursorShown && native != nullptr) {
			native->SetPictureCursor(cursor.get());
			cursorShown = true;
		}
		{
			std::lock_guard<std::mutex> hold(sRecordsLock);
			UIWindowRecord* under = RecordAt(screen);
			if (over != nullptr && !IsRecord(over))
				over = nullptr;
			if (under != over) {
				if (over != nullptr)
					PostDragStep(over, kDragLeave, nullptr, screen);
				if (under != nullptr)
					PostDragStep(under, kDragEnter, &carried, screen);
				over = under;
			} else if (under != nullptr && screen != last) {
				PostDragStep(under, kDragOver, nullptr, screen);
			}
			if (released && under != nullptr)
				PostDragStep(under, kDragDrop, nullptr, screen);
		}
		if (ownThread)
			RunDragSteps(source);
		if (out != nullptr) {
			if (over == nullptr && (screen != last || !outside))
				out->Move((int32)screen.x, (int32)screen.y);
			else if (over != nullptr && outside)
				out->Leave();
			outside = over == nullptr;
		}
		last = screen;
		if (released)
			break;
		(void)SnoozeMicroseconds(kDragPollPeriod);
	}
	if (out != nullptr) {
		if (outside && !cancelled)
			(void)out->Drop();
		else
			out->Cancel();
	}
	if (cursorShown)
		native->SetPictureCursor(nullptr);
}

void SetDragOutBackend(PlatDragOut* backend)
{
	std::lock_guard<std::mutex> hold(sDragOutLock);
	sDragOut = backend;
}

bool UseX11DragOut(const char* displayName)
{
	// Made once and kept until the process ends, as the clipboard is.
	static std::mutex sLock;
	static PlatXdndSource* sSource = nullptr;
	std::lock_guard<std::mutex> hold(sLock);
	if (sSource == nullptr) {
		PlatXdndSource* created = new PlatXdndSource(displayName);
		if (!created->InitCheck()) {
			delete created;
			return false;
		}
		sSource = created;
	}
	SetDragOutBackend(sSource);
	return true;
}

std::string DraggedOutFilePath(UIWindow* window)
{
	UIWindowRecord* record = RecordOf(window);
	if (record == nullptr)
		return std::string();
	std::lock_guard<std::mutex> hold(record->dragLock);
	return record->draggedOutPath;
}
