// One window with one of each control, as the picture and the X server test build it (and the
// window benchmark, many times over).
#pragma once

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/UIAudioPeakView.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIButtonDecorations.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/controls/UIURLString.h"
#include "ui/core/UIWindow.h"

constexpr uint32 kControlsPressed = FourCC('p', 'r', 's', 'd');
constexpr uint32 kControlsTyped = FourCC('t', 'y', 'p', 'd');

struct ControlsWindow {
	UIButton* button = nullptr;
	UIButton* toggle = nullptr;
	UICheckBox* check = nullptr;
	UIMenuField* field = nullptr;
	UIMenuSelector* selector = nullptr;
	UITextControl* text = nullptr;
	UIString* label = nullptr;
	UIURLString* link = nullptr;
	UIAudioPeakView* meter = nullptr;
	UIButton* triangle = nullptr;
	PMenu* submenu = nullptr;

	// Where Build puts the controls: on the window's root unless another parent is given, their
	// frames moved by the origin.
	UIElement* parent = nullptr;
	PPoint origin;

	template <typename T>
	T* Place(UIWindow* window, T* element, PRect frame)
	{
		(parent != nullptr ? parent : window->RootElement())->AddChild(element);
		element->MoveTo(PPoint(frame.left + origin.x, frame.top + origin.y), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		return element;
	}

	// Under the window's hierarchy lock: the window thread may paint meanwhile.
	void Build(UIWindow* window)
	{
		if (!window->LockHierarchy())
			return;
		PMessage pressed(kControlsPressed);
		button = Place(window, new UIButton(PRect(), "button", "Press me", &pressed),
			PRect(10, 10, 110, 34));
		toggle = Place(window, new UIButton("Toggle", (uint32)0), PRect(120, 10, 200, 34));
		toggle->SetStyle(kButtonToggle)->SetValue(1);
		check = Place(window, new UICheckBox("Loop", (uint32)0), PRect(210, 14, 290, 34));
		check->SetValue(1);
		triangle = Place(window, new UIButton("", (uint32)0), PRect(262, 18, 271, 27));
		SetTriangleDecorations(triangle, 0xFF808080, 0xFF000000);

		PMenu* menu = new PMenu();
		menu->AddItem(new PMenuItem("Major", nullptr));
		menu->AddItem(new PMenuItem("Minor", nullptr, 'M', kMenuCtrl));
		submenu = new PMenu("Dorian|Lydian|-Locrian");
		menu->AddSubmenu("Modes", submenu);
		field = Place(window,
			new UIMenuField(PRect(), "field", "Scale:", "Select", -1, menu, 3, nullptr),
			PRect(10, 44, 250, 68));

		selector = Place(window, new UIMenuSelector("Velocity", "", nullptr, 0xA, nullptr),
			PRect(10, 78, 250, 102));
		selector->SetIntRange(0, 127, 1, false);
		selector->SetIntValue(100);

		PMessage typed(kControlsTyped);
		text = Place(window,
			new UITextControl(PRect(10, 112, 250, 134), "text", "Name", -1, 0x4E3, &typed),
			PRect(10, 112, 250, 134));
		// Descenders show whether the line fits the field.
		text->SetText("Typing jgpq");
		label = Place(window, new UIString("A text label", nullptr, 0xFF000000),
			PRect(10, 146, 200, 160));
		link = Place(window,
			new UIURLString(PRect(), "", "https://example.org", nullptr, 0xFF000000, 0xC3000),
			PRect(10, 168, 200, 182));
		meter = Place(window, new UIAudioPeakView(PRect(), "", 250, 40), PRect(10, 190, 260, 230));
		meter->SetLevels(0.7f, 0.35f);
		window->UnlockHierarchy();
	}

	// Not owned by the field: the submenu stays with its maker.
	void Release() { delete submenu; }
};
