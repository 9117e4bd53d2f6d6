// A headless window for the application controls' tests, with injected clicks, drags and wheel
// turns, and the toolkit services the controls rely on.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/ControlsWindow.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UITestSupport.h"
#include "ui/core/UIToolkitServices.h"

#include "KeyboardMarks.h"

// Menus chosen by script, alerts answered by script, the test fonts.
class ControllerTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Once: windows of earlier tests may still be reading the services while they end.
		static const bool sInstalled = [] {
			InstallToolkitServices();
			UIControlsInit();
			return true;
		}();
		(void)sInstalled;
		PinControlTestFonts();
		SetMenuPresenter(nullptr);
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(true);
		ClearAlertAnswers();
		fWindow = std::make_unique<HeadlessWindow>(PRect(100, 100, 700, 500));
	}
	void TearDown() override
	{
		fWindow.reset();
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(false);
		ClearAlertAnswers();
	}

	UIWindow* Window() const { return fWindow->Get(); }
	HeadlessWindow& Headless() const { return *fWindow; }

	// Runs a change to a placed element from the test's thread under the hierarchy lock, which
	// the window thread holds while it lays the tree out and paints it.
	template <typename F>
	auto Locked(F&& work) -> decltype(work())
	{
		UIHierarchyLocker locker(Window());
		return work();
	}
	// Added under the root and placed at frame (under the hierarchy lock, as painting holds it).
	template <typename T>
	T* Attach(T* element, PRect frame)
	{
		EXPECT_TRUE(Window()->LockHierarchy());
		Window()->RootElement()->AddChild(element);
		element->MoveTo(frame.LeftTop(), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		Window()->UnlockHierarchy();
		return element;
	}
	// Added under the root at its preferred size and laid out, its left-top at point.
	template <typename T>
	T* AttachLaidOut(T* element, PPoint point)
	{
		EXPECT_TRUE(Window()->LockHierarchy());
		Window()->RootElement()->AddChild(element);
		element->MoveTo(point, false);
		Window()->UnlockHierarchy();
		Headless().Idle();
		return element;
	}

	// Press and release queued together: a control that tracks the press sees the button up.
	void Click(PPoint p, uint32 buttons = 1, int32 clicks = 1)
	{
		fWindow->Inject(kPlatEventMouseDown, (int32)p.x, (int32)p.y, buttons, clicks);
		fWindow->Inject(kPlatEventMouseUp, (int32)p.x, (int32)p.y);
		fWindow->Idle();
		// Presses of some controls run on threads of their own.
		EXPECT_TRUE(WaitUntil([&] { return Window()->CountPendingWork() == 0; }));
		fWindow->Idle();
	}
	// A press that a control tracks while the test moves the pointer; Release ends it.
	void Press(PPoint p, uint32 buttons = 1)
	{
		fWindow->Native()->SetPointer((int32)p.x, (int32)p.y, buttons);
		fWindow->Inject(kPlatEventMouseDown, (int32)p.x, (int32)p.y, buttons, 1);
	}
	void Hold(PPoint p, uint32 buttons = 1)
	{
		fWindow->Native()->SetPointer((int32)p.x, (int32)p.y, buttons);
	}
	void Release(PPoint p)
	{
		fWindow->Native()->SetPointer((int32)p.x, (int32)p.y, 0);
		fWindow->Inject(kPlatEventMouseUp, (int32)p.x, (int32)p.y);
		fWindow->Idle();
		// Presses of some controls run on threads of their own.
		EXPECT_TRUE(WaitUntil([&] { return Window()->CountPendingWork() == 0; }));
		fWindow->Idle();
	}
	// Notches of the wheel (forward positive) over a client point.
	void Wheel(PPoint p, int32 notches, uint32 modifiers = 0)
	{
		const PPoint screen = Window()->ConvertToScreen(p);
		PlatEvent event;
		event.type = kPlatEventWheel;
		event.x = (int32)screen.x;
		event.y = (int32)screen.y;
		event.delta = 120 * notches;
		event.modifiers = modifiers;
		fWindow->Native()->Inject(event);
		fWindow->Idle();
	}
	// Chooses the entry (submenus separated by '>') in the menu the click at p opens.
	void Choose(PPoint p, const char* path)
	{
		UIPopupMenu::QueueChoice(path);
		Click(p);
	}

	std::unique_ptr<HeadlessWindow> fWindow;
};

// A point inside the value box of a menu field or selector.
inline PPoint InValueBox(UIButton* button)
{
	float x, y, w, h;
	button->MenuArrowRect(&x, &y, &w, &h);
	const PRect f = button->Frame();
	return PPoint(f.left + x + 4, f.top + y + 4);
}

// The labels of a menu in order: separators as "-", marked entries starred, submenus in brackets.
inline std::string Outline(const PMenu* menu)
{
	std::string text;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		const PMenuItem* item = menu->ItemAt(i);
		text += text.empty() ? "" : ", ";
		text += item->IsSeparator() ? "-" : item->Label();
		if (item->Submenu() != nullptr)
			text += " [" + Outline(item->Submenu()) + "]";
		else if (item->IsMarked())
			text += "*";
	}
	return text;
}

inline PPoint Centre(PRect r)
{
	return PPoint(std::floor((r.left + r.right) * 0.5f), std::floor((r.top + r.bottom) * 0.5f));
}
