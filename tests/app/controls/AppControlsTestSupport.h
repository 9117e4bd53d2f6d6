// What the application control tests share: a small chord database of their own, an owner panel
// that answers a chord controller's messages, and a headless window with scripted menus.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UIChordController.h"
#include "framework/PHandler.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "support/Wait.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UITestSupport.h"

namespace apptest {

// Eight qualities in two groups and two wide chords outside any group, in this order.
const char* const kChordFile =
	"#Chord Database\r\n"
	"name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n"
	"name=\"Diminished\"; shortname=\"dim\"; notes=0,3,6; group=Triads; \r\n"
	"name=\"Augmented\"; shortname=\"aug\"; notes=0,4,8; group=Triads; \r\n"
	"name=\"Suspended 4th\"; shortname=\"sus4\"; notes=0,5,7; group=Triads; \r\n"
	"name=\"Dominant 7th\"; shortname=\"7\"; notes=0,4,7,10; group=Sevenths; \r\n"
	"name=\"Major 7th\"; shortname=\"maj7\"; notes=0,4,7,11; group=Sevenths; \r\n"
	"name=\"Minor 7th\"; shortname=\"m7\"; notes=0,3,7,10; group=Sevenths; \r\n"
	"name=\"Open Tenth\"; shortname=\"10\"; notes=0,7,16; \r\n"
	"name=\"Wide\"; shortname=\"w\"; notes=0,19,40; \r\n";

// The stored chord of that name on a root, with an octave when given.
inline Chord StoredChord(const char* name, int32 root, int32 octave = kChordNoOctave)
{
	Chord chord;
	EXPECT_EQ(gChordDB->GetChordByName(name, &chord), P_OK) << name;
	chord.SetRoot(root);
	chord.SetOctave(octave);
	return chord;
}

inline Scale MajorScale(int32 root)
{
	Scale scale("Major", 0, nullptr);
	scale.SetRoot(root);
	return scale;
}

// Two scales, for the scale choosers.
const char* const kScaleFile = "#Scale Database\r\n"
							   "name=\"Major\"; notes=0,2,4,5,7,9,11; \r\n"
							   "name=\"Minor\"; notes=0,2,3,5,7,8,10; \r\n";

// A scale database of the test's own in a fresh folder, installed as the global one; made before
// the scale choosers that listen to it and gone after them.
class ScaleDatabase {
public:
	ScaleDatabase()
	{
		folder.WriteFile("Scales.mvSCAL", kScaleFile);
		database = std::make_unique<ScaleDB>((folder / "Scales.mvSCAL").c_str());
		database->SetFlag(kDBNoAutoSave, true);
		gScaleDB = database.get();
	}
	~ScaleDatabase()
	{
		gScaleDB = nullptr;
		database.reset();
	}

	TempFolder folder;
	std::unique_ptr<ScaleDB> database;
};

// A chord database of the test's own in a fresh folder, installed as the global one.
class ChordDatabase {
public:
	explicit ChordDatabase(const char* text = kChordFile)
	{
		folder.WriteFile("Chords.mvCHRD", text);
		database = std::make_unique<ChordDB>((folder / "Chords.mvCHRD").c_str());
		database->SetNamingConvention(kChordNamingNewChord);
		gChordDB = database.get();
	}
	~ChordDatabase()
	{
		gChordDB = nullptr;
		database.reset();
	}

	TempFolder folder;
	std::unique_ptr<ChordDB> database;
};

// The panel that owns a chord controller, as an inspector does: it applies each change to its
// own chord and answers with a refresh. Runs on the window's looper thread.
class ChordOwner : public PHandler {
public:
	bool MessageReceived(PMessage* message) override
	{
		std::lock_guard<std::mutex> hold(lock);
		received.emplace_back(new PMessage(*message));
		UIChordController* controller = nullptr;
		if (!answer || message->FindPointer("chordcontroller", &controller) != P_OK)
			return true;
		int32 value = 0;
		const char* name = nullptr;
		bool flag = false;
		if (message->FindInt32("inversion", &value) == P_OK) {
			if (value >= 0)
				chord.SetInversion(value);
			else if (const char* formula = message->GetString("inversionstr"))
				chord.ParseInversion(formula);
		} else if (message->FindInt32("note", &value) == P_OK)
			chord.SetRoot(value);
		else if (message->FindString("name", &name) == P_OK) {
			Chord named;
			if (gChordDB->GetChordByName(name, &named) == P_OK) {
				named.SetRoot(chord.GetRoot());
				named.SetOctave(chord.GetOctave());
				chord = named;
			}
		} else if (message->FindBool("constrain", &flag) == P_OK)
			controller->ToggleAbsoluteChords(flag);
		controller->BuildChordMenu(&chord);
		return true;
	}
	int32 Count()
	{
		std::lock_guard<std::mutex> hold(lock);
		return (int32)received.size();
	}
	std::unique_ptr<PMessage> Take(int32 index)
	{
		std::lock_guard<std::mutex> hold(lock);
		return std::make_unique<PMessage>(*received[(size_t)index]);
	}

	std::mutex lock;
	std::vector<std::unique_ptr<PMessage>> received;
	bool answer = true;
	Chord chord;
};

// A headless window with scripted menus and pinned fonts, over a fresh chord database.
class ControlWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		PinControlTestFonts();
		SetChordNotation(0);
		SetMenuPresenter(nullptr);
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(true);
	}
	void TearDown() override
	{
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(false);
	}

	template <typename T>
	T* Attach(T* element, PRect frame)
	{
		// The window thread paints the tree under the hierarchy lock.
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(element);
		element->MoveTo(frame.LeftTop(), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		element->Layout(frame.Width(), frame.Height(), false);
		return element;
	}
	// Runs a change to a placed element from the test's thread under the window's lock: the
	// window thread lays the tree out and paints it under that lock, and layers come and go
	// under it.
	template <typename F>
	auto Locked(F&& work) -> decltype(work())
	{
		UIHierarchyLocker locker(window.Get());
		return work();
	}
	int32 CountLayers()
	{
		return Locked([&] { return window->CountLayers(); });
	}
	// Lays a compound control out in the frame it was placed at.
	void LayOut(UIElement* element)
	{
		ASSERT_TRUE(window->LockHierarchy());
		element->CalcSizeLimits(true);
		float w = 0, h = 0;
		element->GetPreferredSize(&w, &h);
		element->ResizeTo(w, h, false);
		element->Layout(w, h, true);
		window->UnlockHierarchy();
	}
	PPoint Centre(const UIElement* element) const
	{
		const PRect f = element->Frame();
		return PPoint(std::floor((f.left + f.right) / 2), std::floor((f.top + f.bottom) / 2));
	}
	void Click(PPoint p, uint32 buttons = 1)
	{
		window.Press((int32)p.x, (int32)p.y, buttons);
		window.Release((int32)p.x, (int32)p.y);
		window.Idle();
	}
	// A press into the value box of a menu field or selector, with a scripted menu choice; waits
	// for the press's own thread when the control has one.
	void Choose(UIButton* control, const char* path)
	{
		UIPopupMenu::QueueChoice(path);
		float x, y, w, h;
		control->MenuArrowRect(&x, &y, &w, &h);
		const PRect f = control->Frame();
		Click(PPoint(f.left + x + 4, f.top + y + 4));
		EXPECT_TRUE(WaitUntil([] { return UIPopupMenu::CountQueuedChoices() == 0; })) << path;
		// The choice reaches its handler after the control's own short delay, on the press's
		// thread for the controls that have one.
		EXPECT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; })) << path;
		window.Idle();
	}

	// Made before the window and gone after it: the controls listen to it until they go.
	ChordDatabase chords;
	HeadlessWindow window{PRect(100, 100, 760, 520)};
};

// Takes an element out of its window and deletes it on the window's looper, as its owner panel
// would; returns once it is gone.
inline void DeleteOnLooper(UIWindow* window, UIElement* element)
{
	PMessage remove(FourCC('g', 'o', 'n', 'e'));
	remove.SetCallback(
		[](void* cookie, PMessage*) {
			UIElement* gone = (UIElement*)cookie;
			gone->Parent()->RemoveChild(gone);
			delete gone;
			return true;
		},
		element);
	PMessage reply;
	ASSERT_EQ(window->PostMessage(&remove, nullptr, &reply), P_OK);
}

// The labels of a menu's entries, submenus as "label>" followed by their own entries.
inline std::vector<std::string> MenuLabels(const PMenu* menu)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		const PMenuItem* item = menu->ItemAt(i);
		std::string label = item->Label();
		if (item->IsMarked())
			label += " *";
		labels.push_back(label);
		if (item->Submenu() != nullptr) {
			for (const std::string& inner : MenuLabels(item->Submenu()))
				labels.push_back(std::string(item->Label()) + ">" + inner);
		}
	}
	return labels;
}

}  // namespace apptest
