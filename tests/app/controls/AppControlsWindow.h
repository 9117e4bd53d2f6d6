// One window holding every application control, as the X server test drives it and pictures
// it. Each group of controls has one function that places its controls in the window's columns;
// Build calls them all.
#pragma once

#include <algorithm>

#include "app/controls/UIDoubleStringItem.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIKeyboard.h"
#include "app/controls/UIScaleController.h"
#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "app/controls/UITagMenu.h"
#include "app/controls/UITempoController.h"
#include "framework/PMessage.h"
#include "ui/containers/UIList.h"
#include "ui/core/UIWindow.h"

constexpr uint32 kAppSliderMoved = FourCC('a', 's', 'l', 'd');
constexpr uint32 kAppScaleChosen = FourCC('a', 's', 'c', 'l');
constexpr uint32 kAppInstrumentLoaded = FourCC('a', 'i', 'n', 's');
constexpr uint32 kAppTempoSet = FourCC('a', 't', 'm', 'p');

// Places elements one below the other from a left-top corner, each at its preferred size, under
// the window's hierarchy lock (the window paints meanwhile).
class ControlColumn {
	struct HierarchyHold {
		explicit HierarchyHold(UIWindow* window) : fWindow(window), fLocked(window->LockHierarchy())
		{
		}
		~HierarchyHold()
		{
			if (fLocked)
				fWindow->UnlockHierarchy();
		}
		UIWindow* fWindow;
		bool fLocked;
	};

public:
	ControlColumn(UIWindow* window, float left, float top) :
		fWindow(window),
		fLeft(left),
		fNext(top)
	{
	}

	template <typename T>
	T* Add(T* element, float gap = 10)
	{
		HierarchyHold hold(fWindow);
		fWindow->RootElement()->AddChild(element);
		element->MoveTo(PPoint(fLeft, fNext), false);
		float width = 0, height = 0;
		element->GetPreferredSize(&width, &height);
		height = std::max(height, element->Frame().Height());
		fNext += height + gap;
		return element;
	}
	// An element placed at the given size rather than its preferred one.
	template <typename T>
	T* AddSized(T* element, float width, float height, float gap = 10)
	{
		HierarchyHold hold(fWindow);
		fWindow->RootElement()->AddChild(element);
		element->MoveTo(PPoint(fLeft, fNext), false);
		element->ResizeTo(width, height, false);
		fNext += height + gap;
		return element;
	}
	float Bottom() const { return fNext; }

private:
	UIWindow* fWindow;
	float fLeft;
	float fNext;
};

struct AppControlsWindow {
	static constexpr float kLeftColumn = 12;
	static constexpr float kRightColumn = 300;

	// The sliders, the keyboard, the choosers, the tag menu, the tempo field and two-text rows.
	UISliderControl* volume = nullptr;
	UISliderControl* range = nullptr;
	UISliderControl* hue = nullptr;
	UISlider3Control* shares = nullptr;
	UIKeyboard* keyboard = nullptr;
	UITempoController* tempo = nullptr;
	UITagMenu* tags = nullptr;
	UIList* rows = nullptr;
	UIScaleController* scale = nullptr;
	UIScaleController* compactScale = nullptr;
	UIInstrumentController* instrument = nullptr;

	// The window (shown) needs the scale and instrument databases; shown is the instrument the
	// chooser shows, kept by the caller.
	void Build(UIWindow* window, Instrument* shown)
	{
		ControlColumn left(window, kLeftColumn, 12);
		ControlColumn right(window, kRightColumn, 12);
		AddSliderAndChooserControls(left, right, shown);
	}

	void AddSliderAndChooserControls(ControlColumn& left, ControlColumn& right, Instrument* shown)
	{
		PMessage moved(kAppSliderMoved);
		volume = left.Add(new UISliderControl(PRect(0, 0, 262, 20), "volume", "Volume", "%.0f", 0,
			127, "0", " ", "127", &moved));
		volume->SetValue(100, 3);
		range = left.Add(new UISliderControl(PRect(0, 0, 262, 20), "range", "Notes", "%s", 0, 127,
			nullptr, nullptr, nullptr, &moved));
		range->SetRangeMode(true);
		range->SetRangeValues(48, 72);
		hue = left.Add(new UISliderControl(PRect(0, 0, 262, 20), "hue", "Hue", "%.0f", 0, 255,
			nullptr, nullptr, nullptr, &moved));
		hue->SetBarStyle(kSliderBarHue, 64, 206);
		hue->SetValue(160, 3);
		shares = left.Add(new UISlider3Control(PRect(0, 0, 262, 42), "uisc3", false, "Hits: %.0f%%",
			"", "Rests: %.0f%%", "Ties: %.0f%%", 0, 100, &moved));
		shares->SetValue1(60);
		shares->SetValue2(25);
		keyboard = left.Add(new UIKeyboard(0, 23, 40, true));
		keyboard->SetMarked(0, true);
		keyboard->SetMarked(4, true);
		keyboard->SetMarked(7, true);
		keyboard->SetRootNote(0, true);
		keyboard->Invalidate(false);
		tempo = left.Add(new UITempoController(PRect(), "SSbpm", "Tempo (BPM):", kAppTempoSet,
			nullptr, nullptr));
		tags = left.Add(new UITagMenu("tag_menu", "Tags:", kTagMenuSorted, 260, 40));
		tags->AddTag("mood=calm");
		tags->AddTag("live");
		tags->RebuildMenu(-1);
		rows = left.AddSized(new UIList(PRect(0, 0, 262, 60), "rows", 0, nullptr), 262, 60);
		rows->AddItem(new UIDoubleStringItem("Swing", "0.50", 160));
		rows->AddItem(new UIDoubleStringItem("Test Instrument", "Melvanta Tests  (3 presets)", 0));
		if (rows->Window() != nullptr && rows->Window()->LockHierarchy()) {
			rows->Relayout(true);
			rows->Window()->UnlockHierarchy();
		}

		scale = right.Add(new UIScaleController(PRect(), "frscale", "Scale", 0, kAppScaleChosen,
							  FourCC('p', 'r', 'S', 'c'), nullptr, nullptr),
			14);
		PMessage loaded(kAppInstrumentLoaded);
		instrument =
			right.Add(new UIInstrumentController(PRect(), "TRinst",
						  "Instrument:", kInstrumentControllerStateEntry | 1, nullptr, -1, &loaded),
				14);
		instrument->SetInstrument(shown, nullptr, -1);
		compactScale = right.Add(new UIScaleController(PRect(), "cwscale", "Scale",
			kScaleControllerCompact | kScaleControllerNoKeyboard, kAppScaleChosen,
			FourCC('C', 'A', 'S', 'p'), nullptr, nullptr));
	}
};
