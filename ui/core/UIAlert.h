// The toolkit's modal question box: a small window with an optional icon, a text and one to five
// buttons; Go blocks until a button is pressed and answers its index, or -1 for an allowed close.
#pragma once

#include <atomic>

#include "framework/PTypes.h"

#include "UIAlertIcons.h"

class PMessage;
class PSemaphore;
class UIKeyEvent;
class UIElement;
class UIWindow;

// What a question box's button answers to besides a click: the default button to Return and
// keypad Enter, the cancel button to Escape. Each is drawn so that the user sees it.
enum UIAlertButtonRole : uint32 {
	kAlertButtonPlain = 0,
	kAlertButtonDefault = 1,
	kAlertButtonCancel = 2,
};

// The text label and the buttons of alerts. The controls install theirs; until then the core's
// own plain ones are used.
class UIAlertParts {
public:
	virtual ~UIAlertParts() = default;
	// A text label in the default font with the colour code.
	virtual UIElement* MakeText(const char* text, uint32 colourCode) = 0;
	// A push button that posts a copy of message to its window when pressed, with its preferred
	// size computed from the label, drawn for its role; the label's byte at mnemonic (-1: none)
	// is underlined as the letter that presses it.
	virtual UIElement* MakeButton(const char* label, const PMessage* message, uint32 faceColour,
		UIAlertButtonRole role, int32 mnemonic) = 0;
	// Shows whether the button has the keyboard focus (Return and Space press it).
	virtual void SetButtonFocus(UIElement* button, bool focused) = 0;
};
void SetAlertParts(UIAlertParts* parts);
// The installed parts, or the core's own.
UIAlertParts* AlertPartsInUse();

// Scripted answers, taken in order by the next alerts: each alert still opens, then the answer
// presses that button (-1 closes the window). Used by headless runs and the tests.
void PushAlertAnswer(int32 answer);
void ClearAlertAnswers();
// Called with every alert window once it is shown (tests look at it); null for none.
typedef void (*UIAlertShownHook)(UIWindow* window);
void SetAlertShownHook(UIAlertShownHook hook);

// Each button posts, to the alert's own window, this code plus its index; the window's handler
// answers that index.
constexpr uint32 kAlertFirstButtonWhat = FourCC('m', 's', 'g', '1');

class UIAlert {
public:
	static constexpr int32 kMaxButtons = 5;

	UIAlert(const char* title, const char* text, uint32 flags, const char* button1,
		const char* button2 = nullptr, const char* button3 = nullptr, const char* button4 = nullptr,
		const char* button5 = nullptr);
	virtual ~UIAlert();

	UIAlert(const UIAlert&) = delete;
	UIAlert& operator=(const UIAlert&) = delete;

	// Shows the alert, waits for the answer, deletes the alert and returns the answer: 0 to 4
	// for the button pressed, -1 for a close that flag 0x20 allows, -1 when no window opens.
	// The parent takes no input meanwhile: a press in it raises the alert, its keys come here.
	// The focus starts on the default button; Tab and the arrow keys move it between the
	// buttons; Return, keypad Enter and Space press the button with the focus, Escape the cancel
	// button, and a button's underlined letter that button.
	int32 Go(UIWindow* parent);

	// The default button is the first; the cancel button is the one labelled "Cancel", else the
	// window's close where flag 0x20 allows it (-1), else the last button.
	void SetDefaultButton(int32 index) { fDefault = index; }
	void SetCancelButton(int32 index) { fCancel = index; }
	int32 DefaultButton() const { return fDefault; }
	int32 CancelButton() const { return fCancel; }
	// The byte of the button's label that presses it, -1 for none: each button's first letter
	// or digit that no button before it took.
	int32 Mnemonic(int32 index) const;

	static bool MessageHandler(void* alert, PMessage* message);
	static bool QuitRequestHandler(void* alert, PMessage* message);

private:
	UIElement* _BuildTree();
	void _Answer(int32 answer);
	bool _KeyDown(const UIKeyEvent& event);
	bool _Exists(int32 index) const;
	// Moves the focus by step buttons, round the row.
	void _MoveFocus(int32 step);

	char* fTitle;
	char* fText;
	char* fLabels[kMaxButtons];
	uint32 fFlags;
	int32 fDefault = 0;
	int32 fCancel = -1;
	int32 fMnemonics[kMaxButtons];
	// The button with the keyboard focus, and the buttons (the alert window's elements).
	int32 fFocus = 0;
	UIElement* fButtons[kMaxButtons] = {};
	bool fAnswered = false;
	PSemaphore* fSemaphore = nullptr;
	int32* fResult = nullptr;
	// Set once the answer's semaphore and result are in place; read by the window thread's handler.
	std::atomic<UIWindow*> fWindow = nullptr;
};
