// Shows popup menus: our own override-redirect windows on X11 that grab the pointer and the
// keyboard until the menu closes, or, without a display, a script of choices for headless runs.
#pragma once

#include "framework/PMenu.h"

class UIPopupMenu : public PMenuPresenter {
public:
	// Installs the one presenter of the process, once; every control that opens menus calls it.
	static void Install();
	static UIPopupMenu* Get();

	PMenuItem* Track(PMenu* menu, PPoint where, PLooper* window) override;
	bool ItemFrame(const PMenu* menu, const PMenuItem* item, PRect* frame) override;
	void Close(const PMenu* menu) override;
	void CloseMenusOf(const PLooper* window) override;

	// Headless choices, used one per opened menu while any are queued: labels separated by '>'
	// walk into submenus by hovering and choose the last one by a release over it; "" or an
	// unknown label cancels. Each run goes through the same navigation as a real menu.
	static void QueueChoice(const char* path);
	static void ClearChoices();
	static int32 CountQueuedChoices();
	// Without a queued choice and without a display the menu is cancelled at once.
	// The display the popups open on; null (the default): the display of the X11 window
	// backend (PlatWindowSetBackend), none when windows are headless.
	static void SetDisplayName(const char* name);
	// Headless: no popup window is ever opened (menus without a queued choice cancel).
	static void SetHeadless(bool headless);

	// The menu being shown, null when none (for tests and for windows that answer presses).
	static const PMenu* OpenMenu();

private:
	PMenuItem* _RunScript(PMenu* menu, PPoint where, const char* path);
	PMenuItem* _RunX11(PMenu* menu, PPoint where, PLooper* window);
};

// Starts the controls layer: installs the menu presenter and the setter that shows help texts
// in a window's status label. Returns 0.
int32 UIControlsInit();
