// The modal alert window: its element tree, the wait for an answer and the two handlers.
#include "UIAlert.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PSemaphore.h"

#include "UIBackground.h"
#include "UICursor.h"
#include "UIElement.h"
#include "UIInputEvent.h"
#include "UIRasterGraphics.h"
#include "UIToolkitServices.h"
#include "UIWindow.h"

namespace {

// Asks a question in a window of its own and holds the calling thread until it is answered. Go
// builds the element tree, shows the window and waits on a semaphore, while key, button and close
// messages reach the two static handlers. Those lead to _Answer, which stores the result and
// releases the semaphore; Go then ends the window and deletes the alert. The parts, the scripted
// answers and the shown hook are shared by the whole process and guarded by one lock.
constexpr uint32 kButtonFace = 0xFFB4B4B4;
constexpr int32 kKeyEnter = 10;
constexpr int32 kKeyReturn = 13;
constexpr int32 kKeyEscape = 27;
constexpr int32 kKeyTab = 9;
constexpr int32 kKeySpace = 32;
constexpr int32 kKeyLeft = 28;
constexpr int32 kKeyRight = 29;
constexpr int32 kKeyUp = 30;
constexpr int32 kKeyArrowDown = 31;
// Control and Alt: a key held with them is a command, not a button's letter.
constexpr UIModifier kCommandModifiers = UIModifier::kControl | UIModifier::kAlt;

std::mutex sAlertLock;
UIAlertParts* sParts = nullptr;
std::deque<int32> sAnswers;
UIAlertShownHook sShownHook = nullptr;

// The alert owns copies, so the caller's strings need not outlive the constructor. Null stays
// null, because a null label means that there is no such button, while an empty one still makes a
// button.
char* CopyOrNull(const char* text)
{
	if (text == nullptr)
		return nullptr;
	const size_t length = strlen(text);
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

// A fixed spacer of the margins and gaps.
UIElement* Spacer(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, policy, 0);
}

}  // namespace

UIAlertParts* CoreAlertParts();

// Looked up afresh by each user, so parts installed while an alert is open already serve its next
// focus change.
UIAlertParts* AlertPartsInUse()
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	return sParts != nullptr ? sParts : CoreAlertParts();
}

// Keeps the pointer without taking ownership: the parts must outlive their use. Null brings back
// the core's own.
void SetAlertParts(UIAlertParts* parts)
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	sParts = parts;
}

void PushAlertAnswer(int32 answer)
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	sAnswers.push_back(answer);
}

void ClearAlertAnswers()
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	sAnswers.clear();
}

void SetAlertShownHook(UIAlertShownHook hook)
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	sShownHook = hook;
}

UIAlert::UIAlert(const char* title, const char* text, uint32 flags, const char* button1,
	const char* button2, const char* button3, const char* button4, const char* button5) :
	fTitle(CopyOrNull(title)),
	fText(CopyOrNull(text)),
	fFlags(flags)
{
	const char* labels[kMaxButtons] = {button1, button2, button3, button4, button5};
	for (int32 i = 0; i < kMaxButtons; i++)
		fLabels[i] = CopyOrNull(labels[i]);
	// Finds the highest labelled button and the first one labelled "Cancel" in any case. Without
	// such a label, "Yes" and "No" give last = 1, so Escape presses "No" unless the alert may
	// close.
	int32 last = 0;
	for (int32 i = 0; i < kMaxButtons; i++) {
		if (fLabels[i] != nullptr)
			last = i;
		if (fLabels[i] != nullptr && strcasecmp(fLabels[i], "Cancel") == 0 && fCancel < 0)
			fCancel = i;
	}
	if (fCancel < 0 && (flags & kAlertMayClose) == 0)
		fCancel = last;
	// Each button's first letter or digit that no button before it took.
	bool taken[256] = {};
	for (int32 i = 0; i < kMaxButtons; i++) {
		fMnemonics[i] = -1;
		for (int32 at = 0; fLabels[i] != nullptr && fLabels[i][at] != '\0'; at++) {
			// The cast keeps bytes above 0x7F from reaching toupper as negative values; the test
			// below then skips them, so a mnemonic is never part of a multi-byte character. "Save"
			// takes S at byte 0, and a following "Skip" gets K at byte 1.
			const uint8 c = (uint8)toupper((uint8)fLabels[i][at]);
			if (c < 0x80 && isalnum(c) && !taken[c]) {
				taken[c] = true;
				fMnemonics[i] = at;
				break;
			}
		}
	}
}

int32 UIAlert::Mnemonic(int32 index) const
{
	return index >= 0 && index < kMaxButtons ? fMnemonics[index] : -1;
}

UIAlert::~UIAlert()
{
	delete[] fTitle;
	delete[] fText;
	for (char* label : fLabels)
		delete[] label;
}

// Reads the default and cancel indices to give out the roles, so SetDefaultButton and
// SetCancelButton only count before Go.
UIElement* UIAlert::_BuildTree()
{
	UIAlertParts* parts = AlertPartsInUse();

	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "root", kColorBase, 0);
	root->SetLayoutMode(1);
	root->SetSpacing(0);
	root->AddChild(Spacer(16, 1, 0), -1, true);
	const uint32* icon = AlertIconPixels(fFlags);
	if (icon != nullptr) {
		root->AddChild(new UIRasterGraphics(PRect(0, 0, 32, 48), "", icon, kAlertIconSize,
						   kAlertIconSize, true, PPoint(0, 16), PRect(), -1, -1, false, 0),
			-1, true);
		root->AddChild(Spacer(8, 1, 0), -1, true);
	}
	UIElement* column = new UIElement(2, nullptr, 0, 0);
	column->SetSpacing(0);
	root->AddChild(column, -1, true);
	root->AddChild(Spacer(16, 1, 0), -1, true);

	column->AddChild(Spacer(1, 16, -2), -1, true);
	column->AddChild(parts->MakeText(fText != nullptr ? fText : "", kColorOnReference), -1, true);
	column->AddChild(Spacer(1, 16, -2), -1, true);

	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->SetSizing(10, 3000, 10, 3000, -2, 1);
	row->SetSpacing(8);
	float widest = 0, highest = 0;
	UIElement* buttons[kMaxButtons] = {};
	for (int32 i = 0; i < kMaxButtons; i++) {
		// Button 0 is built even without a label, so there is at least one button to answer with.
		// _Exists follows the same rule.
		if (i > 0 && fLabels[i] == nullptr)
			continue;
		// The index travels in the message code, and MessageHandler subtracts the base again:
		// button 2 posts the base plus 2 and answers 2.
		PMessage message(kAlertFirstButtonWhat + (uint32)i);
		const UIAlertButtonRole role = i == fDefault ? kAlertButtonDefault
			: i == fCancel                           ? kAlertButtonCancel
													 : kAlertButtonPlain;
		UIElement* button =
			parts->MakeButton(fLabels[i], &message, kButtonFace, role, fMnemonics[i]);
		button->SetSizing(10, 300, 10, 300, -2, 0);
		row->AddChild(button, -1, true);
		button->CalcPreferredSize();
		float w = 0, h = 0;
		button->GetPreferredSize(&w, &h);
		widest = w > widest ? w : widest;
		highest = h > highest ? h : highest;
		buttons[i] = button;
		fButtons[i] = button;
	}
	fFocus = _Exists(fDefault) ? fDefault : 0;
	parts->SetButtonFocus(fButtons[fFocus], true);
	// Needs a second pass, since the widest and highest are known only after every button has been
	// measured.
	if ((fFlags & kAlertSameSizeButtons) != 0) {
		float width = 0, height = 0;
		AlertButtonSize(widest, highest, &width, &height);
		for (UIElement* button : buttons) {
			if (button != nullptr)
				button->SetSizing(width, width, height, height, -2, 0);
		}
	}
	column->AddChild(row, -1, true);
	column->AddChild(Spacer(1, 16, -2), -1, true);
	return root;
}

// The alert must come from new: both ways out delete it, and the caller must not touch it
// afterwards.
int32 UIAlert::Go(UIWindow* parent)
{
	UIWindow* window = new UIWindow(PRect(100, 100, 200, 200), "alert", fTitle, 1, 0);
	if (window->InitCheck() != P_OK) {
		delete window;
		delete this;
		return -1;
	}
	window->AddHandler(P_ANY_WHAT, MessageHandler, this);
	window->AddHandler(P_QUIT_REQUESTED, QuitRequestHandler, this);
	if (parent != nullptr)
		CopyWindowTheme(window, parent);
	UIElement* root = _BuildTree();
	window->SetRootElement(root, 0, 1);

	// Stays -1 if the wait ends with an error instead of an answer.
	int32 result = -1;
	fResult = &result;
	fSemaphore = new PSemaphore("alrtsem", 0);

	float w = 0, h = 0;
	{
		// The alert's window thread may already paint the tree.
		UIHierarchyLocker locker(window);
		root->CalcSizeLimits(true);
		root->GetPreferredSize(&w, &h);
	}
	const PRect screen = GetScreenFrame();
	// Rounded down to whole pixels: a width of 401 on a screen 1920 wide gives 759.5, so the
	// window goes to 759.
	window->MoveTo(
		PPoint(std::floor((screen.Width() - w) * 0.5f), std::floor((screen.Height() - h) * 0.5f)));
	fWindow = window;
	// Keeps the parent's previous modal window, which is put back once this alert is answered, so
	// alerts can nest.
	UIWindow* outer = parent != nullptr ? parent->SetModalWindow(window) : nullptr;
	window->Show();
	window->Activate();

	// Hook and answer are taken under the lock but used after it is released, so the hook may
	// itself call PushAlertAnswer. An answer it pushes goes to a later alert, as this one has
	// already taken its own.
	UIAlertShownHook hook;
	bool scripted = false;
	int32 answer = -1;
	{
		std::lock_guard<std::mutex> hold(sAlertLock);
		hook = sShownHook;
		if (!sAnswers.empty()) {
			scripted = true;
			answer = sAnswers.front();
			sAnswers.pop_front();
		}
	}
	if (hook != nullptr)
		hook(window);
	// Goes through the window's messages as a real press or close does. An answer outside 0 to 4
	// therefore ends only an alert with kAlertMayClose; QuitRequestHandler refuses it otherwise
	// and the wait goes on.
	if (scripted) {
		if (answer >= 0 && answer < kMaxButtons)
			(void)window->PostWhat(kAlertFirstButtonWhat + (uint32)answer);
		else
			(void)window->PostWhat(P_QUIT_REQUESTED);
	}
	// No time limit: only an answer ends the wait.
	status_t waited;
	{
		UIModalLoop waiting(parent);
		do
			waited = fSemaphore->Acquire(P_INFINITE_TIMEOUT);
		while (waited == P_TIMED_OUT);
	}

	// From here on MessageHandler ignores what still arrives.
	fWindow = nullptr;
	if (parent != nullptr)
		(void)parent->SetModalWindow(outer);
	// Must come before the deletes below, because the window's handlers hold this alert as their
	// cookie.
	window->Quit();
	// The window's looper has ended: nothing releases the semaphore any more.
	delete fSemaphore;
	delete this;
	return result;
}

void UIAlert::_Answer(int32 answer)
{
	// The first answer holds: a second key or click before the window closes changes nothing.
	if (fAnswered)
		return;
	fAnswered = true;
	*fResult = answer;
	// Released only after the result is written, as Go may read it as soon as it wakes.
	fSemaphore->Release(1);
}

bool UIAlert::_Exists(int32 index) const
{
	return index == 0 || (index > 0 && index < kMaxButtons && fLabels[index] != nullptr);
}

void UIAlert::_MoveFocus(int32 step)
{
	// Adding kMaxButtons keeps the remainder from going negative. With two buttons and the focus
	// on 0, a step of -1 tries 4, 3 and 2, which do not exist, and stops at 1. The loop ends
	// because button 0 always exists.
	int32 next = fFocus;
	do
		next = (next + step + kMaxButtons) % kMaxButtons;
	while (!_Exists(next));
	if (next == fFocus)
		return;
	UIAlertParts* parts = AlertPartsInUse();
	UIHierarchyLocker locker(fWindow.load());
	parts->SetButtonFocus(fButtons[fFocus], false);
	parts->SetButtonFocus(fButtons[next], true);
	fFocus = next;
}

bool UIAlert::_KeyDown(const UIKeyEvent& event)
{
	const int32 key = event.key;
	auto exists = [this](int32 index) { return _Exists(index); };
	// Presses the button with the focus, which is the default button only until the focus moves.
	if (key == kKeyReturn || key == kKeyEnter || key == kKeySpace) {
		if (!exists(fFocus))
			return false;
		_Answer(fFocus);
		return true;
	}
	if (key == kKeyTab && !event.HoldsAny(kCommandModifiers)) {
		_MoveFocus(event.Shift() ? -1 : 1);
		return true;
	}
	if (key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyArrowDown) {
		_MoveFocus(key == kKeyLeft || key == kKeyUp ? -1 : 1);
		return true;
	}
	if (key == kKeyEscape) {
		// An index of -1 does not exist, so it falls to the next case, where Escape counts as a
		// close if the flag allows one.
		if (exists(fCancel))
			_Answer(fCancel);
		else if (fCancel < 0 && (fFlags & kAlertMayClose) != 0)
			_Answer(-1);
		else
			return false;
		return true;
	}
	// Mnemonics are ASCII letters and digits, so other keys cannot match one.
	if (event.HoldsAny(kCommandModifiers) || key <= 0 || key >= 0x80)
		return false;
	for (int32 i = 0; i < kMaxButtons; i++) {
		if (exists(i) && fMnemonics[i] >= 0 && fLabels[i] != nullptr
			&& toupper((uint8)fLabels[i][fMnemonics[i]]) == toupper(key)) {
			_Answer(i);
			return true;
		}
	}
	return false;
}

bool UIAlert::MessageHandler(void* cookie, PMessage* message)
{
	UIAlert* alert = (UIAlert*)cookie;
	UIWindow* window = alert->fWindow.load();
	// Null until Go has set up the result and the semaphore, and again after the wait; _Answer
	// must not run outside that span.
	if (window == nullptr)
		return true;
	if (message->what >= kAlertFirstButtonWhat
		&& message->what < kAlertFirstButtonWhat + kMaxButtons) {
		alert->_Answer((int32)(message->what - kAlertFirstButtonWhat));
		return true;
	}
	if (message->what == UI_MSG_KEY_DOWN) {
		(void)alert->_KeyDown(UIKeyEventOf(message));
		return true;
	}
	bool active = false;
	// A message that lacks the "active" field counts as a loss of activation. The alert then
	// brings itself back to the front.
	if (message->what == UI_MSG_ACTIVATED
		&& (message->FindBool("active", &active) != P_OK || !active))
		window->Activate();
	return true;
}

bool UIAlert::QuitRequestHandler(void* cookie, PMessage*)
{
	UIAlert* alert = (UIAlert*)cookie;
	if ((alert->fFlags & kAlertMayClose) == 0)
		return false;
	alert->_Answer(-1);
	// Go closes the window itself once it wakes: a window that quit on its own here could be
	// gone before Go asks it to quit.
	return false;
}
