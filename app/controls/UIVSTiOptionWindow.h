// The "Add VSTi Plugin With Options" window: a small modal window that shows a plug-in the
// editor has just loaded and asks whether it serves several MIDI channels and whether its
// existing instrument file is written again. Only its caller waits for the answer.
#pragma once

#include "framework/PTypes.h"

class PMessage;
class PSemaphore;
class UIElement;
class UIWindow;
struct VstPluginOptions;

// Called with the window once it shows (tests answer it through it).
typedef void (*UIVSTiOptionWindowHook)(UIWindow* window);
void SetVSTiOptionWindowHook(UIVSTiOptionWindowHook hook);

class UIVSTiOptionWindow {
public:
	// The record is borrowed; the window writes the user's choices straight into it.
	explicit UIVSTiOptionWindow(VstPluginOptions* options);
	virtual ~UIVSTiOptionWindow() = default;

	UIVSTiOptionWindow(const UIVSTiOptionWindow&) = delete;
	UIVSTiOptionWindow& operator=(const UIVSTiOptionWindow&) = delete;

	// Shows the window (with the theme of themeSource when given), waits on the calling thread
	// for "OK" (0) or "Cancel" (1), closes the window and deletes this object; -1 when the
	// wait ended without an answer. The object must be made with new and not used afterwards.
	int32 Build(UIWindow* themeSource);

	// The window's own buttons and check boxes, posted to its window and answered by
	// HandleMessage.
	static constexpr uint32 kOkWhat = FourCC('O', 'K', '!', '!');
	static constexpr uint32 kCancelWhat = FourCC('C', 'a', 'n', 'c');
	static constexpr uint32 kMultiChannelWhat = FourCC('1', 'i', 'n', 's');
	static constexpr uint32 kOverwriteWhat = FourCC('o', 'v', 'e', 'r');

	// The window's handlers: every message ('OK!!', 'Canc', the two boxes' '1ins' and 'over',
	// '_ACT') and the close request, which is refused.
	static bool HandleMessage(void* cookie, PMessage* message);
	static bool QuitRequested(void* cookie, PMessage* message);

private:
	// The window's tree: the plug-in's title, the two options and the buttons.
	UIElement* _BuildContent();

	PSemaphore* fSemaphore;
	int32* fResult;
	UIWindow* fWindow;
	VstPluginOptions* fOptions;
};
