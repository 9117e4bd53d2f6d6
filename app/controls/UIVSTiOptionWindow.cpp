// The "Add VSTi Plugin With Options" window.
#include "UIVSTiOptionWindow.h"

#include <atomic>
#include <cmath>

#include "framework/PMessage.h"
#include "framework/PSemaphore.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Asks a modal question: the calling thread waits in Build while the window's own thread handles
// the messages. Build makes the window, the semaphore and the content, shows the window and
// blocks. HandleMessage writes the check boxes straight into the borrowed options, and the answer
// through fResult before it releases the semaphore. Build then quits the window, frees the
// semaphore and the object and returns the answer. Since both threads use the same fields, these
// are set before the handlers are added and freed only after the window has quit.
constexpr const char* kTitle = "Add VSTi Plugin With Options";

std::atomic<UIVSTiOptionWindowHook> sHook{nullptr};

// An empty spacer whose lower and upper height limits are the same, so the column cannot stretch
// it.
UIElement* Gap(float height)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, height, height, UI_SIZE_FIXED, 0);
}

}  // namespace

void SetVSTiOptionWindowHook(UIVSTiOptionWindowHook hook)
{
	sHook.store(hook);
}

UIVSTiOptionWindow::UIVSTiOptionWindow(VstPluginOptions* options) :
	fSemaphore(nullptr),
	fResult(nullptr),
	fWindow(nullptr),
	fOptions(options)
{
}

int32 UIVSTiOptionWindow::Build(UIWindow* themeSource)
{
	UIWindow* window = new UIWindow(PRect(100, 100, 200, 200), "", kTitle, 1, 0);
	// A failed start also ends the object, so the caller must not touch it after any return of
	// Build, -1 included.
	if (window->InitCheck() != P_OK || fOptions == nullptr) {
		delete window;
		delete this;
		return -1;
	}
	// What the handlers read is set before they are added; it stays till the looper has ended.
	int32 result = -1;
	// Points at a local of this call. That holds because Build does not return before Quit has
	// stopped the handlers that write through it.
	fResult = &result;
	// Starts at zero, so the wait blocks until an answer. One given early, from the hook for
	// instance, stays counted and the wait then ends at once.
	fSemaphore = new PSemaphore("alrtsem", 0);
	fWindow = window;
	window->AddHandler(P_ANY_WHAT, HandleMessage, this);
	window->AddHandler(P_QUIT_REQUESTED, QuitRequested, this);
	if (themeSource != nullptr)
		CopyWindowTheme(window, themeSource);

	// A plug-in without presets most likely serves every MIDI channel from one instance.
	fOptions->multiChannel =
		fOptions->instance != nullptr && fOptions->instance->CountPrograms() < 2;
	// Both choices are preset whatever the record held before, and ahead of _BuildContent, which
	// reads them for the boxes. With an instance, 0 or 1 programs tick the MIDI channel box and 2
	// leave it clear; without an instance it is clear.
	fOptions->overwrite = true;

	UIElement* root = _BuildContent();
	window->SetRootElement(root, false, true);

	float w = 0, h = 0;
	{
		// The window's own thread may already paint the tree.
		UIHierarchyLocker locker(window);
		root->CalcSizeLimits(true);
		root->GetPreferredSize(&w, &h);
	}
	const PRect screen = GetScreenFrame();
	// Centred by the preferred size of the content, not the window's frame: on a screen 1920 wide,
	// a width of 420 puts the left edge at 750.
	window->MoveTo(
		PPoint(std::floor(0.5f * (screen.Width() - w)), std::floor(0.5f * (screen.Height() - h))));
	window->Show();
	window->Activate();
	if (UIVSTiOptionWindowHook hook = sHook.load())
		hook(window);

	// Only an answer ends the wait; a deleted semaphore ends it without one.
	status_t waited;
	// A timeout only repeats the wait. Any other status leaves the loop, and result, still -1 when
	// no button was pressed, tells the caller which case it was.
	do
		waited = fSemaphore->Acquire(P_INFINITE_TIMEOUT);
	while (waited == P_TIMED_OUT);

	window->Quit();
	// The window's looper has ended: nothing releases the semaphore any more.
	delete fSemaphore;
	// No member may be used from here on; result is a local and outlives the object.
	delete this;
	return result;
}

UIElement* UIVSTiOptionWindow::_BuildContent()
{
	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "root", kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSpacing(0);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_PROPORTIONAL, 0);
	column->SetSpacing(10);
	UIString* description =
		new UIString(fOptions->title != nullptr ? fOptions->title : "", nullptr, kColorOnReference);
	UICheckBox* multiChannel =
		new UICheckBox("Plugin handles multiple MIDI channels", kMultiChannelWhat);
	multiChannel->SetValue(fOptions->multiChannel ? 1 : 0);
	multiChannel->SetHelpText(
		"When a plugin does not expose presets, it is highly probable\nthat it handles several "
		"MIDI channels. In this case the plugin\nis loaded only once rather than for each track.");
	UICheckBox* overwrite =
		new UICheckBox("Overwrite existing instrument file (.mvINST)", kOverwriteWhat);
	overwrite->SetValue(fOptions->overwrite ? 1 : 0);
	overwrite->SetHelpText("If checked, an instrument file with the presets\nwill always be "
						   "created in the /DB directory\nand the old instrument file is "
						   "overwritten.");
	UIElement* buttons = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
	// Takes up the spare width to the left of the buttons, up to its limit of 600.
	UIElement* filler =
		new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 600, 1, 1, UI_SIZE_PROPORTIONAL, 0);
	UIButton* cancel = new UIButton("Cancel", kCancelWhat);
	UIButton* ok = new UIButton("OK", kOkWhat);
	for (UIButton* button : {cancel, ok})
		button->SetSizing(64, 256, 1, 100, UI_SIZE_FIXED, 0);
	buttons->AddChildren(filler, cancel, ok);
	column->AddChildren(description, Gap(1), multiChannel, overwrite, Gap(10), buttons);
	root->AddChild(column);
	root->SetInsets(20, 20, 20, 20);
	return root;
}

bool UIVSTiOptionWindow::HandleMessage(void* cookie, PMessage* message)
{
	UIVSTiOptionWindow* self = static_cast<UIVSTiOptionWindow*>(cookie);
	if (self == nullptr || self->fWindow == nullptr)
		return true;
	switch (message->what) {
		case kOkWhat:
		case kCancelWhat:
			// One answer: a second press before the window closes changes nothing.
			if (*self->fResult == -1) {
				*self->fResult = message->what == kOkWhat ? 0 : 1;
				// Released only after the result is written, since the waiting thread reads it as
				// soon as it wakes.
				self->fSemaphore->Release(1);
			}
			break;
		case kMultiChannelWhat:
			// Goes into the caller's record at once and is not taken back by "Cancel", so the
			// caller has to go by the result of Build.
			self->fOptions->multiChannel = message->GetInt32("state") != 0;
			break;
		case kOverwriteWhat:
			self->fOptions->overwrite = message->GetInt32("state") != 0;
			break;
		case UI_MSG_ACTIVATED: {
			// It cannot be left behind the editor window.
			bool active = false;
			// A message without the "active" field is treated like a deactivation.
			if (message->FindBool("active", &active) != P_OK || !active)
				self->fWindow->Activate();
			break;
		}
		default:
			break;
	}
	return true;
}

bool UIVSTiOptionWindow::QuitRequested(void* /*cookie*/, PMessage* /*message*/)
{
	// Only "OK" and "Cancel" release the semaphore, so the window has to stay until one of them is
	// pressed.
	return false;
}
