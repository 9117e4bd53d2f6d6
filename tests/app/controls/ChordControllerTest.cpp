// The chord controller in a headless window: its controls by option, the messages each choice
// posts to the owner, constrain-to-scale, drop feedback and the search for the owning controller.
#include <thread>

#include <gtest/gtest.h>

#include "app/controls/UIChordController.h"
#include "app/controls/UIKeyboard.h"
#include "framework/PMenu.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIToolkitServices.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kChange = FourCC('f', 'r', 'C', 'h');
constexpr uint32 kPreview = FourCC('p', 'r', 'C', 'h');

class ChordControllerTest : public ControlWindowTest {
protected:
	UIChordController* Build(uint32 options, PRect frame = PRect(10, 10, 400, 200))
	{
		UIChordController* controller =
			new UIChordController(frame, "frchord", options, "Chord:", kChange, kPreview);
		Locked([&] {
			window->RootElement()->AddChild(controller);
			controller->MoveTo(frame.LeftTop(), false);
		});
		LayOut(controller);
		window.Idle();
		return controller;
	}
	void Show(UIChordController* controller, const Chord* chord)
	{
		Locked([&] { controller->SetChord(chord); });
	}

	ChordOwner owner;
};

// Every element below the controller.
void CollectNames(UIElement* element, std::vector<std::string>* names)
{
	for (int32 i = 0; i < element->CountChildren(); i++) {
		names->push_back(element->ChildAt(i)->Name());
		CollectNames(element->ChildAt(i), names);
	}
}

}  // namespace

TEST_F(ChordControllerTest, BuildsItsControlsByOption)
{
	// Options 0: a column with the keyboard, and the chord menu starts with the constrain entry.
	UIChordController* column = Build(0);
	EXPECT_EQ(column->LayoutMode(), UI_LAYOUT_COLUMN);
	EXPECT_FALSE(column->IsConstrained());
	ASSERT_NE(column->Keyboard(), nullptr);
	EXPECT_EQ(column->ChildAt(column->CountChildren() - 1), column->Keyboard());
	const std::vector<std::string> menu = MenuLabels(column->ChordMenuField()->Menu());
	ASSERT_GE(menu.size(), 4u);
	EXPECT_EQ(menu[0], "Constrain To Scale \" None\"");
	EXPECT_EQ(menu[1], "---");
	// The chords outside any group first, then one submenu per group.
	EXPECT_EQ(menu[2], "Open Tenth");
	EXPECT_EQ(menu[3], "Wide");
	EXPECT_EQ(menu[4], "Triads");
	EXPECT_EQ(menu[5], "Triads>Major");
	std::vector<std::string> names;
	CollectNames(column, &names);
	EXPECT_EQ(std::count(names.begin(), names.end(), "UICC"), (long)names.size());

	// Options 0xB: one row, no keyboard, always constrained and no constrain entry.
	UIChordController* row = Build(0xB, PRect(10, 250, 600, 300));
	EXPECT_EQ(row->LayoutMode(), UI_LAYOUT_ROW);
	EXPECT_TRUE(row->IsConstrained());
	EXPECT_EQ(row->Keyboard(), nullptr);
	ASSERT_EQ(row->CountChildren(), 5);
	for (int32 spacer : {1, 3}) {
		const PRect f = row->ChildAt(spacer)->Frame();
		EXPECT_EQ(f.Width(), 4) << spacer;
		EXPECT_EQ(f.Height(), 1) << spacer;
	}
	EXPECT_STREQ(row->ChordMenuField()->Menu()->ItemAt(0)->Label(), "Open Tenth");
	// The controls stand side by side in the row.
	EXPECT_LT(row->ChordMenuField()->Frame().right, row->BassSelector()->Frame().left);
	EXPECT_LT(row->BassSelector()->Frame().right, row->InversionField()->Frame().left);
}

TEST_F(ChordControllerTest, EveryChoiceReachesTheOwnerWithItsValue)
{
	UIChordController* controller = Build(0);
	controller->SetTarget(&owner);
	owner.answer = false;
	struct Case {
		UIButton* control;
		const char* path;
		const char* field;
		int32 value;
	};
	const Case cases[] = {
		{controller->RootSelector(), "D", "note", 2},
		{controller->RootSelector(), "IV", "note", -4},
		{controller->OctaveSelector(), "4", "octave", 4},
		{controller->OctaveSelector(), "Octave Not Specified", "octave", -100},
		{controller->BassSelector(), "E", "bass", 4},
		{controller->BassSelector(), "Root", "bass", -1},
	};
	int32 expected = 0;
	for (const Case& c : cases) {
		Choose(c.control, c.path);
		ASSERT_TRUE(WaitUntil([&] { return owner.Count() == expected + 1; })) << c.path;
		std::unique_ptr<PMessage> message = owner.Take(expected++);
		EXPECT_EQ(message->what, kChange);
		EXPECT_EQ(message->GetPointer("chordcontroller"), controller);
		EXPECT_EQ(message->GetInt32(c.field), c.value) << c.path;
	}

	// A chord entry carries the record; the constrain entry the state to switch to.
	Choose(controller->ChordMenuField(), "Sevenths>Dominant 7th");
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == expected + 1; }));
	std::unique_ptr<PMessage> chosen = owner.Take(expected++);
	EXPECT_STREQ(chosen->GetString("name"), "Dominant 7th");
	EXPECT_EQ(chosen->GetPointer("object"), gChordDB->ChordAt(5));
	Choose(controller->ChordMenuField(), "Constrain To Scale \" None\"");
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == expected + 1; }));
	EXPECT_TRUE(owner.Take(expected++)->GetBool("constrain"));

	// The preview button posts its own code.
	Click(Centre(controller->PreviewButton()));
	EXPECT_TRUE(WaitUntil([&] { return owner.Count() == expected + 1; }));
	EXPECT_EQ(owner.Take(expected)->what, kPreview);
}

TEST_F(ChordControllerTest, ConstrainToScaleFollowsTheOptions)
{
	const Scale d = MajorScale(2);
	UIChordController* plain = Build(0);
	plain->SetConstrainScale(&d);
	PMenuItem* entry = plain->ChordMenuField()->Menu()->ItemAt(0);
	EXPECT_STREQ(entry->Label(), "Constrain To Scale \"D Major\"");
	EXPECT_TRUE(entry->Message()->GetBool("constrain"));
	plain->ToggleAbsoluteChords(true);
	EXPECT_TRUE(plain->IsConstrained());
	EXPECT_TRUE(entry->IsMarked());
	// The entry then offers to switch the constraint off again; without a scale it keeps what
	// it said.
	const Scale e = MajorScale(4);
	plain->SetConstrainScale(&e);
	EXPECT_FALSE(entry->Message()->GetBool("constrain"));
	plain->SetConstrainScale(nullptr);
	EXPECT_STREQ(entry->Label(), "Constrain To Scale \"E Major\"");

	UIChordController* fixed = Build(0x4 | 0x1, PRect(10, 220, 400, 300));
	fixed->ToggleAbsoluteChords(false);
	EXPECT_TRUE(fixed->IsConstrained());
	UIChordController* offering = Build(0x8 | 0x1, PRect(10, 320, 400, 400));
	EXPECT_TRUE(offering->IsConstrained());
	offering->ToggleAbsoluteChords(false);
	EXPECT_FALSE(offering->IsConstrained());
	// Without a constrain entry no chord entry is marked by the switch.
	EXPECT_EQ(offering->ChordMenuField()->Menu()->FindMarked(), nullptr);
}

TEST_F(ChordControllerTest, TheResolvedChordHasAnOctaveTheOwnChordDoesNot)
{
	UIChordController* controller = Build(0x1);
	EXPECT_EQ(controller->ResolvedChord(), nullptr);
	const Chord e = StoredChord("Minor", 4);
	Show(controller, &e);
	Chord* resolved = controller->ResolvedChord();
	ASSERT_NE(resolved, nullptr);
	EXPECT_EQ(resolved->GetOctave(), 5);
	EXPECT_EQ(controller->Chord()->GetOctave(), kChordNoOctave);
	const Chord high = StoredChord("Minor", 4, 6);
	Show(controller, &high);
	EXPECT_EQ(controller->ResolvedChord(), controller->Chord());
	Show(controller, nullptr);
	EXPECT_EQ(controller->Chord(), nullptr);
	EXPECT_EQ(controller->ResolvedChord(), nullptr);
}

TEST_F(ChordControllerTest, ADragShowsWhetherAChordWouldBeTaken)
{
	UIChordController* controller = Build(0);
	// The "Chord" caption lies on the controller's own background.
	UIElement* caption = controller->ChildAt(0)->ChildAt(0)->ChildAt(0);
	const PPoint over = Centre(caption);
	HeadlessWindow source(PRect(900, 100, 1000, 200));
	// The window thread sets the colour under the hierarchy lock.
	const auto colour = [&] {
		UIHierarchyLocker hierarchy(window.Get());
		return controller->Color();
	};
	const auto drag = [&](uint32 what, uint32 expected) {
		PMessage message(what);
		source.Native()->SetPointer(10, 10, 1);
		std::thread dragging([&] { StartDrag(source.Get(), &message, nullptr, PPoint()); });
		// The pointer comes over the caption (window (100, 100)), moves on inside, then leaves.
		const int32 x = (int32)over.x + 100 - 900, y = (int32)over.y + 100 - 100;
		source.Native()->SetPointer(x, y, 1);
		EXPECT_TRUE(WaitUntil([&] {
			window.Idle();
			return colour() == expected;
		})) << std::hex
			<< what;
		source.Native()->SetPointer(x + 1, y, 1);
		window.Idle();
		EXPECT_EQ(colour(), expected);
		source.Native()->SetPointer(-500, -500, 1);
		EXPECT_TRUE(WaitUntil([&] {
			window.Idle();
			return colour() == 0x00FFFFFFu;
		}));
		source.Native()->SetPointer(-500, -500, 0);
		dragging.join();
	};
	drag(FourCC('D', 'R', 'c', 'h'), 0xFF99BBDD);
	drag(FourCC('D', 'R', 's', 'c'), 0xFFDDBBBB);

	// A new chord clears the feedback; while the first child is disabled a drag shows nothing.
	// Changed from the test's thread: held from painting until the end.
	UIHierarchyLocker locker(window.Get());
	controller->SetColor(0xFF99BBDD, false);
	const Chord c = StoredChord("Major", 0);
	controller->SetChord(&c);
	EXPECT_EQ(controller->Color(), 0x00FFFFFFu);
	PMessage chord(FourCC('D', 'R', 'c', 'h'));
	controller->ChildAt(0)->SetEnabled(false);
	controller->MouseMoved(over, UITransit::kEntered, &chord);
	EXPECT_EQ(controller->Color(), 0x00FFFFFFu);
	controller->ChildAt(0)->SetEnabled(true);
	controller->MouseMoved(over, UITransit::kInside, nullptr);
	EXPECT_EQ(controller->Color(), 0x00FFFFFFu);
}

TEST_F(ChordControllerTest, FindsTheControllerFromAnyOfItsElements)
{
	UIChordController* controller = Build(0);
	UIElement* bassCaption = controller->BassSelector()->Parent()->Parent()->ChildAt(0);
	ASSERT_STREQ(static_cast<UIString*>(bassCaption)->Text(), "Bass");
	UIChordController* found = nullptr;
	EXPECT_TRUE(FindOwningChordController(bassCaption, &found));
	EXPECT_EQ(found, controller);
	found = nullptr;
	EXPECT_TRUE(FindOwningChordController(controller, &found));
	EXPECT_EQ(found, controller);
	EXPECT_TRUE(FindOwningChordController(controller->Keyboard(), &found));

	// An element whose first child is not the controller's, and one named like it that is not.
	UIElement unrelated(UI_LAYOUT_ROW, "panel", 0, 0);
	unrelated.AddChild(new UIElement(UI_LAYOUT_ROW, "other", 0, 0));
	EXPECT_FALSE(FindOwningChordController(&unrelated, &found));
	UIElement impostor(UI_LAYOUT_ROW, "panel", 0, 0);
	UIElement* inner = new UIElement(UI_LAYOUT_ROW, "UICC", 0, 0);
	impostor.AddChild(inner);
	EXPECT_FALSE(FindOwningChordController(inner, &found));
	EXPECT_FALSE(FindOwningChordController(nullptr, &found));
}
