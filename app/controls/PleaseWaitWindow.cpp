// The "Please Wait..." window.
#include "PleaseWaitWindow.h"

#include <atomic>
#include <cmath>

#include "framework/PMessage.h"
#include "graphics/PFontManager.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIColor.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// Builds a two-line notice window, places it from its laid-out size and shows it. Open makes the
// object and lets _Build do the work; afterwards both setters go through _Replace, which changes a
// line under the window's hierarchy lock. The text hook hears of the two opening lines and of each
// replacement that got the lock.
constexpr const char* kDefaultText = "Please Wait...";
constexpr float kMinimumWidth = 220;
// The window stands this far above the screen's vertical centre.
constexpr float kAboveCentre = 80;

std::atomic<PleaseWaitTextHook> sTextHook{nullptr};

void TellHook(const PleaseWaitWindow* window, int32 line, const char* text)
{
	// The hook is loaded once into a local, so that clearing it from another thread between the
	// test and the call cannot lead to a call through null.
	if (PleaseWaitTextHook hook = sTextHook.load())
		hook(window, line, text != nullptr ? text : "");
}

}  // namespace

void SetPleaseWaitTextHook(PleaseWaitTextHook hook)
{
	sTextHook.store(hook);
}

PleaseWaitWindow::PleaseWaitWindow() : fWindow(nullptr), fText(nullptr), fSecondText(nullptr)
{
}

// The result is an object even when the window could not be made: fWindow and both lines are then
// null, the setters do nothing and the getters return "".
PleaseWaitWindow* PleaseWaitWindow::Open(const char* title, const char* text,
	const char* secondText, float width, float height, uint32 colour)
{
	PleaseWaitWindow* wait = new PleaseWaitWindow();
	wait->_Build(title, text, secondText, width, height, colour);
	return wait;
}

PleaseWaitWindow::~PleaseWaitWindow()
{
	if (fWindow != nullptr)
		fWindow->Quit();
}

void PleaseWaitWindow::_Build(const char* title, const char* text, const char* secondText,
	float width, float height, uint32 colour)
{
	UIWindow* window = new UIWindow(PRect(100, 100, 100 + width, 100 + height), "",
		title != nullptr ? title : "", 3, 0);
	if (window->InitCheck() != P_OK) {
		delete window;
		return;
	}
	// Stored only after InitCheck has passed, so that the destructor never quits a window deleted
	// above.
	fWindow = window;
	window->AddHandler(P_ANY_WHAT, AnyMessage, this);
	window->AddHandler(P_QUIT_REQUESTED, QuitRequested, this);
	SetWindowThemePreset(window, nullptr);

	UIBackground* root = new UIBackground(PRect(0, 0, width, height), "root",
		BlendColor(colour, 0x80FFFFFF), colour, true);
	root->SetLayoutMode(UI_LAYOUT_ROW);
	root->SetSizing(kMinimumWidth, -1, -1, -1, -4, 0);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	column->SetInsets(20, 10, 20, 10);
	column->SetSpacing(4);

	PFont* bold = PFontManager::Get()->GetFont("systembold", 0, 0, 0);
	fText = new UIString(text != nullptr ? text : kDefaultText, bold, kColorOnReference);
	if (bold != nullptr)
		bold->Release();
	fSecondText = new UIString(secondText != nullptr ? secondText : "", nullptr, kColorOnReference);
	for (UIString* line : {fText, fSecondText}) {
		line->SetSizing(width - 30, width - 30, 10, 30, UI_SIZE_FIXED, 0);
		column->AddChild(line);
	}
	root->AddChild(column);
	window->SetRootElement(root, false, true);

	float w = 0, h = 0;
	if (window->LockHierarchy()) {
		root->CalcSizeLimits(true);
		float minWidth, maxWidth, minHeight, maxHeight;
		root->GetPreferredSize(&w, &h);
		root->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		// The minimum is applied first, so the maximum wins should the two limits conflict.
		w = std::fmin(std::fmax(w, minWidth), maxWidth);
		h = std::fmin(std::fmax(h, minHeight), maxHeight);
		window->UnlockHierarchy();
	}
	const PRect screen = GetScreenFrame();
	// For a screen of 1920 x 1080 and a window of 300 x 100 this gives x = 810 and y = 490 - 80 =
	// 410.
	window->MoveTo(PPoint(std::floor(0.5f * (screen.Width() - w)),
		std::floor(0.5f * (screen.Height() - h)) - kAboveCentre));
	window->Show();
	// Read back from the lines, so the hook gets the default text when the caller passed null.
	TellHook(this, 0, fText->Text());
	TellHook(this, 1, fSecondText->Text());
}

void PleaseWaitWindow::_Replace(UIString* line, const char* text)
{
	if (fWindow == nullptr || line == nullptr || !fWindow->LockHierarchy())
		return;
	line->SetText(text != nullptr ? text : "", true);
	fWindow->UnlockHierarchy();
	// Called after the unlock, so the hook does not run while this method holds the hierarchy
	// lock.
	TellHook(this, line == fText ? 0 : 1, text);
}

void PleaseWaitWindow::SetText(const char* text)
{
	_Replace(fText, text);
}

void PleaseWaitWindow::SetSecondText(const char* text)
{
	_Replace(fSecondText, text);
}

const char* PleaseWaitWindow::Text() const
{
	return fText != nullptr ? fText->Text() : "";
}

const char* PleaseWaitWindow::SecondText() const
{
	return fSecondText != nullptr ? fSecondText->Text() : "";
}

bool PleaseWaitWindow::AnyMessage(void* /*cookie*/, PMessage* /*message*/)
{
	return true;
}

bool PleaseWaitWindow::QuitRequested(void* /*cookie*/, PMessage* /*message*/)
{
	return false;
}
