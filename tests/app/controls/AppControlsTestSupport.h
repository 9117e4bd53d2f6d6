// What the application control tests share: a small chord database of their own, a stand-in
// piano keyboard and scale chooser installed through the controls' hooks, an owner panel that
// answers a chord controller's messages, and a headless window with scripted menus.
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

#include "app/controls/ControlHooks.h"
#include "app/controls/UIChordController.h"
#include "framework/PHandler.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "graphics/PBitmapDraw.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "music/Scale.h"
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

template <typename F>
bool WaitUntil(F condition, int32 milliseconds = 3000)
{
	for (int32 i = 0; i < milliseconds / 5; i++) {
		if (condition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return condition();
}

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

// A keyboard picture that keeps what it is told, for the controls that show one.
class TestKeyboard : public UIElement {
public:
	TestKeyboard(int32 lowestNote, int32 highestNote, int32 height) :
		UIElement(PRect(0, 0, 20, 20), "UIKeyboard", 0x48, 64, 1024, 20, 200, UI_SIZE_FIXED, 0),
		lowest(lowestNote),
		highest(highestNote)
	{
		SetKeyHeight(height);
	}

	void SetKeyHeight(int32 height)
	{
		keyHeight = height;
		CalcPreferredSize();
		float width = 0;
		GetPreferredSize(&width, nullptr);
		ResizeTo(width, (float)height, true);
	}
	void CalcPreferredSize() override
	{
		const int32 octaves = highest / 12 - lowest / 12 + 1;
		SetPreferredSize((float)(7 * (keyHeight / 4) * octaves), (float)keyHeight);
		float maxWidth, maxHeight;
		GetDeclaredSizing(nullptr, &maxWidth, nullptr, &maxHeight);
		SetEffectiveSizing(64, maxWidth, (float)keyHeight, maxHeight);
	}
	void Draw(PBitmap* target) override
	{
		static const int32 kWhite[7] = {0, 2, 4, 5, 7, 9, 11};
		static const int32 kBlack[5][2] = {{1, 1}, {3, 2}, {6, 4}, {8, 5}, {10, 6}};
		const PRect f = Frame();
		const int32 w = keyHeight / 4;
		for (int32 octave = lowest / 12; octave <= highest / 12; octave++) {
			const float x0 = f.left + (float)(7 * w * (octave - lowest / 12));
			for (int32 i = 0; i < 7; i++) {
				const int32 note = octave * 12 + kWhite[i];
				const float x = x0 + (float)(i * w);
				FillRect(target, PRect(x, f.top, x + (float)w, f.top + (float)keyHeight), 0,
					KeyColour(note, 0xFFFFFFFF, 0xFFAACCAA, 0xFF448888));
				FillRect(target, PRect(x, f.top, x + 1, f.top + (float)keyHeight), 0, 0xFFAAAAAA);
			}
			for (const auto& black : kBlack) {
				const int32 note = octave * 12 + black[0];
				const float centre = x0 + (float)(black[1] * w);
				const float half = (float)((3 * w / 4) / 2);
				FillRect(target,
					PRect(centre - half, f.top, centre + half, f.top + (float)(keyHeight * 2 / 3)),
					0, KeyColour(note, 0xFF000000, 0xFF448844, 0xFF224444));
			}
		}
	}
	uint32 KeyColour(int32 note, uint32 plain, uint32 marked, uint32 lit) const
	{
		if (note == root || note == highlight)
			return lit;
		return note >= 0 && note < 128 && marks[note] ? marked : plain;
	}
	std::vector<int32> Marked() const
	{
		std::vector<int32> notes;
		for (int32 i = 0; i < 128; i++) {
			if (marks[i])
				notes.push_back(i);
		}
		return notes;
	}

	int32 lowest;
	int32 highest;
	int32 keyHeight = 0;
	bool marks[128] = {};
	int32 highlight = -1;
	int32 root = -1;
};

inline TestKeyboard* AsKeyboard(UIElement* element)
{
	return static_cast<TestKeyboard*>(element);
}

inline void InstallTestKeyboard()
{
	static const KeyboardHooks hooks = {
		[](int32 lowest, int32 highest, int32 height) -> UIElement* {
			return new TestKeyboard(lowest, highest, height);
		},
		[](UIElement* k, int32 height) { AsKeyboard(k)->SetKeyHeight(height); },
		[](UIElement* k, int32 lowest, int32 highest) {
			AsKeyboard(k)->lowest = lowest;
			AsKeyboard(k)->highest = highest;
			AsKeyboard(k)->SetKeyHeight(AsKeyboard(k)->keyHeight);
		},
		[](UIElement* k) {
			std::fill(std::begin(AsKeyboard(k)->marks), std::end(AsKeyboard(k)->marks), false);
		},
		[](UIElement* k, int32 note, bool on) { AsKeyboard(k)->marks[note] = on; },
		[](UIElement* k, int32 note, bool on) { AsKeyboard(k)->highlight = on ? note : -1; },
		[](UIElement* k, int32 note, bool on) { AsKeyboard(k)->root = on ? note : -1; },
	};
	SetKeyboardHooks(&hooks);
}

// A scale chooser that shows the scale's name and posts its choice message when given one.
class TestScaleController : public UIElement {
public:
	TestScaleController(uint32 what, PMessageCallback callback, void* cookie) :
		UIElement(PRect(0, 0, 120, 20), "cascale", 0x48, 120, 120, 20, 20, UI_SIZE_FIXED, 0),
		message(what)
	{
		message.AddPointer("scalecontroller", this);
		message.SetCallback(callback, cookie);
	}
	// What picking a scale from the menu does.
	void Choose(const Scale& chosen)
	{
		scale = chosen;
		if (Window() != nullptr)
			(void)Window()->PostMessage(&message);
	}

	Scale scale;
	PMessage message;
};

inline void InstallTestScaleController()
{
	static const ScaleControllerHooks hooks = {
		[](PRect, const char*, const char*, uint32, uint32 what, uint32, PMessageCallback callback,
			void* cookie) -> UIElement* { return new TestScaleController(what, callback, cookie); },
		[](UIElement* c, const Scale* s) {
			static_cast<TestScaleController*>(c)->scale = s != nullptr ? *s : Scale();
		},
		[](UIElement* c) -> const Scale* { return &static_cast<TestScaleController*>(c)->scale; },
	};
	SetScaleControllerHooks(&hooks);
}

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
		InstallTestKeyboard();
	}
	void TearDown() override
	{
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(false);
	}

	template <typename T>
	T* Attach(T* element, PRect frame)
	{
		window->RootElement()->AddChild(element);
		element->MoveTo(frame.LeftTop(), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		element->Layout(frame.Width(), frame.Height(), false);
		return element;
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
