// One window of the chord controls on a real X server, driven by XTest as a musician would: a
// chord chosen from a submenu of the chord menu, an inversion typed into the formula box, and a
// chord of the chord array put into the progression's button list at an insertion point. The
// window's picture is written as a PNG under the build folder.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "app/controls/UIButtonArray.h"
#include "app/controls/UIButtonList.h"
#include "app/controls/UIButtonList2.h"
#include "app/controls/UIChordArray.h"
#include "app/controls/UIChordController.h"
#include "framework/PMenu.h"
#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "support/PngWriter.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuTracker.h"
#include "ui/controls/UIString.h"
#include "ui/controls/XTestServer.h"

#include "AppControlsTestSupport.h"
#include "KeyboardMarks.h"

using namespace apptest;

namespace {

// Plays one continuous session of mouse and key input against a shown window, then saves its back
// view as a picture. Click positions are computed from element frames and menu layouts, shifted by
// the window's screen origin. Input is handled outside the test's thread, so each step waits for
// its result before the next input goes out. The steps build on each other: the inversion is typed
// for the chord chosen just before, and the array's chord goes to the insertion point selected
// before it. Without a usable display the test is skipped.
constexpr uint32 kChange = FourCC('f', 'r', 'C', 'h');
constexpr uint32 kCellPressed = FourCC('c', 'a', 'P', 'r');


PPoint Centre(PRect r)
{
	// Rounds down to whole pixels: edges 10 and 21 give 15.5, so 15.
	return PPoint(std::floor((r.left + r.right) * 0.5f), std::floor((r.top + r.bottom) * 0.5f));
}

UIString* Heading(const char* text)
{
	return new UIString(text, nullptr, 0xFF303030);
}

// What the progression editor does with a chord picked elsewhere: it goes into the button list
// at its selection. Runs on the window's looper.
struct ProgressionStandIn {
	UIButtonList2* list = nullptr;
	// A deque because adding at its end leaves existing strings where they are. The pointers
	// handed to the list stay valid even if it keeps them; a growing vector would move short
	// strings and break them.
	std::deque<std::string> labels;

	static bool CellPressed(void* cookie, PMessage* message)
	{
		ProgressionStandIn* self = (ProgressionStandIn*)cookie;
		self->labels.emplace_back(message->GetString("label"));
		self->list->SetItems(self->labels.back().c_str(), message->GetPointer("dataptr"));
		return true;
	}
};

}  // namespace

TEST(ChordControlsX11, AMusicianPicksChordsInversionsAndAProgression)
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the chord controls";
	XServer x(name);
	if (x.display == nullptr)
		GTEST_SKIP() << "cannot open display " << name;
	X11InputLock lock(name);
	// Held until the test ends, since all clients of a display share one pointer and another
	// test's moves would spoil the clicks.
	ASSERT_TRUE(lock.IsHeld()) << "another test kept the pointer for a minute";
	PinControlTestFonts();
	SetChordNotation(0);
	UIPopupMenu::SetHeadless(false);
	UIPopupMenu::ClearChoices();
	UIPopupMenu::SetDisplayName(name);
	SetMenuPresenter(nullptr);
	UIControlsInit();
	// Chosen before the window is created, so that the window opens on the X display.
	PlatWindowSetBackend(kPlatWindowX11, name);
	// Declared ahead of the choosers and the array, which take their chords from it.
	ChordDatabase chords;

	UIWindow* window = new UIWindow(PRect(120, 60, 1000, 760), "chords", "Chords", 1, 0x33);
	ASSERT_EQ(window->InitCheck(), 0);
	UIElement* root = window->RootElement();
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetInsets(12, 12, 12, 12);
	root->SetSpacing(10);

	ChordOwner owner;
	owner.chord = StoredChord("Major", 0, 5);
	UIChordController* chooser = new UIChordController(PRect(0, 0, 1, 1), "frchord", 0,
		"Chord:", kChange, FourCC('p', 'r', 'C', 'h'));
	chooser->SetTarget(&owner);
	chooser->SetChord(&owner.chord);

	const Scale d = MajorScale(2);
	UIChordController* row = new UIChordController(PRect(0, 0, 1, 1), "pechord", 0xB,
		"Chord:", FourCC('P', 'E', 'C', 'h'), FourCC('P', 'E', 'C', 'p'));
	row->SetConstrainScale(&d);
	// B minor has the notes 11, 2 and 6, all in D major, so it fits the scale this row is
	// constrained to.
	const Chord bm = StoredChord("Minor", 11);
	row->SetChord(&bm);

	ProgressionStandIn progression;
	progression.list = new UIButtonList2(true, false, 84, 20, nullptr, nullptr, 12);
	progression.list->SetSizing(600, 600, -1, -1, -4, 0);
	// Three items to start with; the insertion further down is recognised by the count reaching
	// four.
	for (const char* label : {"C", "Am", "F"})
		progression.list->InsertItem(label, nullptr);

	UIButtonList* drawn = new UIButtonList(true, false, true, false, 60, 22, nullptr, nullptr, 8);
	for (const char* label : {"Dm7", "G7", "Cmaj7"})
		drawn->AddItem(label, nullptr, 0, false);

	PMessage cellPressed(kCellPressed);
	cellPressed.SetCallback(ProgressionStandIn::CellPressed, &progression);
	UIChordArray* array = new UIChordArray(PRect(0, 0, 1, 1), "chordarray", 0x2 | 0x4, &cellPressed,
		nullptr, 2, 0, 0, 0, 1);
	array->SetScale(&d, true);

	root->AddChildren(Heading("Chord"), chooser, row, Heading("Progression"), progression.list,
		drawn, Heading("Chords in D Major"), array);
	ASSERT_TRUE(x.Show(window));
	// Read only once the window is shown, because a window manager may place it elsewhere than
	// asked. Every later click relies on the window staying there.
	const PPoint origin = window->ConvertToScreen(PPoint(0, 0));
	auto screen = [&](PPoint p) { return PPoint(p.x + origin.x, p.y + origin.y); };

	// The chord menu: hover "Sevenths", then choose "Major 7th" in its submenu.
	UIMenuField* field = chooser->ChordMenuField();
	float bx, by, bw, bh;
	field->MenuArrowRect(&bx, &by, &bw, &bh);
	const PRect fieldFrame = field->Frame();
	// The arrow's rectangle is relative to the field, so the field's corner is added before
	// converting to the screen.
	x.Click(screen(PPoint(fieldFrame.left + bx + 6, fieldFrame.top + by + 6)));
	// Two waits: the toolkit must report this menu as open, and the display must be ready too, or
	// the next pointer move could miss it.
	ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == field->Menu(); }));
	ASSERT_TRUE(WaitForX11MenuOpen(x.display));
	const PPoint menuAt = screen(PPoint(fieldFrame.left + bx, fieldFrame.top + by));
	PMenu* menu = field->Menu();
	const int32 sevenths = menu->IndexOf(menu->FindItem("Sevenths"));
	ASSERT_GE(sevenths, 0);
	std::vector<PRect> items;
	float menuWidth = 0;
	// Uses the tracker's own layout for the item rectangles, which are relative to the menu's
	// corner, so the positions follow the fonts and labels.
	UIMenuTracker::LayOut(menu, &menuWidth, nullptr, &items);
	const PPoint hover(menuAt.x + Centre(items[(size_t)sevenths]).x,
		menuAt.y + Centre(items[(size_t)sevenths]).y);
	x.MoveTo(hover);
	PMenu* submenu = menu->ItemAt(sevenths)->Submenu();
	const int32 major7 = submenu->IndexOf(submenu->FindItem("Major 7th"));
	std::vector<PRect> subItems;
	UIMenuTracker::LayOut(submenu, nullptr, nullptr, &subItems);
	// The submenu overlaps its parent by two pixels and starts one above its item. With the menu
	// at (300, 200), a width of 180 and an item top of 100, its corner is (478, 299).
	const float subLeft = menuAt.x + menuWidth - 2;
	const float subTop = menuAt.y + items[(size_t)sevenths].top - 1;
	// Moves sideways at the item's height first; a straight line to the target could cross other
	// items and switch the submenu.
	x.MoveTo(PPoint(subLeft + 10, hover.y));
	x.Click(PPoint(subLeft + Centre(subItems[(size_t)major7]).x,
		subTop + Centre(subItems[(size_t)major7]).y));
	ASSERT_TRUE(WaitUntil([&] {
		// The null check comes first because strcmp needs a name to read.
		return chooser->Chord() != nullptr && strcmp(chooser->Chord()->GetName(), "Major 7th") == 0;
	}));
	EXPECT_STREQ(field->Label(), "Major 7th");
	// The root stays C from the owner's first chord, so a major seventh marks C, E, G and B.
	EXPECT_EQ(MarkedNotes(chooser->Keyboard()), (std::vector<int32>{0, 4, 7, 11}));

	// The inversion: the formula box takes 1;0;0;0 typed on the keyboard.
	UIMenuField* inversions = chooser->InversionField();
	inversions->MenuArrowRect(&bx, &by, &bw, &bh);
	const PRect inversionFrame = inversions->Frame();
	x.Click(screen(PPoint(inversionFrame.left + bx + 6, inversionFrame.top + by + 6)));
	ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == inversions->Menu(); }));
	ASSERT_TRUE(WaitForX11MenuOpen(x.display));
	PMenu* inversionMenu = inversions->Menu();
	std::vector<PRect> inversionItems;
	UIMenuTracker::LayOut(inversionMenu, nullptr, nullptr, &inversionItems);
	const PPoint inversionMenuAt =
		screen(PPoint(inversionFrame.left + bx, inversionFrame.top + by));
	// The menu's last item is the one that opens the formula box.
	const PRect enter = inversionItems.back();
	x.Click(PPoint(inversionMenuAt.x + Centre(enter).x, inversionMenuAt.y + Centre(enter).y));
	// The edit box is added as a layer by the press's thread, under the hierarchy lock.
	ASSERT_TRUE(WaitUntil([&] {
		// Failing to get the lock counts as not open yet, and the wait tries again.
		if (!window->LockHierarchy())
			return false;
		const bool open = window->CountLayers() > 0;
		window->UnlockHierarchy();
		return open;
	}));
	// Four numbers, as many as the Major 7th has notes; Return then commits them.
	for (KeySym key : {XK_1, XK_semicolon, XK_0, XK_semicolon, XK_0, XK_semicolon, XK_0})
		x.Key(key);
	x.Key(XK_Return);
	ASSERT_TRUE(WaitUntil([&] {
		return inversions->Label() != nullptr && strcmp(inversions->Label(), "1st inv") == 0;
	}));
	EXPECT_TRUE(chooser->Chord()->HasInversion());

	// The progression: the insertion point after "Am", then a chord of the array.
	x.Click(screen(Centre(progression.list->InsertButtonAt(2)->Frame())));
	// The chord goes wherever the list's selection is, so the array must not be clicked before the
	// insertion point is selected.
	ASSERT_TRUE(WaitUntil([&] { return progression.list->IsInsertionSelected(); }));
	const PPoint cell = array->Grid()->CellOrigin(1, 0);
	// Taken from the cell itself, so the check does not depend on which chord the grid shows
	// there.
	const std::string picked = array->Grid()->CellAt(1, 0)->label;
	x.Click(screen(PPoint(cell.x + 20, cell.y + 8)));
	ASSERT_TRUE(WaitUntil([&] { return progression.list->CountItems() == 4; }));
	// Insertion point 2 lies between "Am" and "F": the new chord becomes item 2 and "F" moves to
	// 3.
	EXPECT_EQ(progression.list->ItemLabelAt(2), picked);
	EXPECT_STREQ(progression.list->ItemLabelAt(3), "F");

	// Repaints first, so that the picture shows the final state.
	window->InvalidateAll();
	window->UpdateNow();
	// Held while the bitmap is read, to keep painting out of it; the result is checked after the
	// unlock.
	ASSERT_TRUE(window->LockHierarchy());
	PBitmap* back = window->BackView();
	ASSERT_NE(back, nullptr);
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/app-controls-chords.png";
	const PRect client = window->ClientRect();
	const bool written =
		WritePng(*back, path.c_str(), client.IntegerWidth(), client.IntegerHeight());
	window->UnlockHierarchy();
	EXPECT_TRUE(written) << path;

	window->Quit();
	UIPopupMenu::SetDisplayName(nullptr);
	SetMenuPresenter(nullptr);
	// Restored after the window has quit, so that later tests in this process get headless windows
	// again.
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
