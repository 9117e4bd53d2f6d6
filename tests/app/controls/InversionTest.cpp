// The chord controller's inversion menu: the entries a chord's note count offers, what a choice
// reports, the formula typed into the edit box, and a controller deleted while its box is open.
#include <gtest/gtest.h>

#include "app/controls/UIChordController.h"
#include "framework/PMenu.h"
#include "platform/PlatWindow.h"
#include "ui/controls/UIMenuField.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kChange = FourCC('f', 'r', 'C', 'h');
constexpr const char* kEnterFormula = "Enter Formula [t1;t2;t3...]";

class InversionTest : public ControlWindowTest {
protected:
	void SetUp() override
	{
		ControlWindowTest::SetUp();
		owner.answer = false;
		controller = new UIChordController(PRect(10, 10, 400, 200), "frchord", 0x1,
			"Chord:", kChange, FourCC('p', 'r', 'C', 'h'));
		Locked([&] { window->RootElement()->AddChild(controller); });
		LayOut(controller);
		controller->SetTarget(&owner);
	}
	void Show(const Chord& chord)
	{
		// The looper's lock keeps its handlers out, the hierarchy lock the window thread's
		// layout and painting.
		ASSERT_TRUE(window->Lock());
		Locked([&] { controller->SetChord(&chord); });
		window->Unlock();
	}
	void Key(int32 key, const char* text = nullptr)
	{
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = key;
		if (text != nullptr)
			snprintf(event.text, sizeof(event.text), "%s", text);
		window.Native()->Inject(event);
		window.Native()->WaitUntilIdle();
	}
	// Chooses the formula entry and waits until its edit box shows.
	void OpenFormulaBox()
	{
		UIPopupMenu::QueueChoice(kEnterFormula);
		float x, y, w, h;
		UIMenuField* field = controller->InversionField();
		field->MenuArrowRect(&x, &y, &w, &h);
		const PRect f = field->Frame();
		Click(PPoint(f.left + x + 4, f.top + y + 4));
		ASSERT_TRUE(WaitUntil([&] { return CountLayers() > 0; }));
	}
	void WaitForBoxToClose()
	{
		EXPECT_TRUE(WaitUntil([&] { return CountLayers() == 0; }));
		// The press that opened the box has ended, and what it posted has been handled.
		EXPECT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; }));
		window.Idle();
	}

	ChordOwner owner;
	UIChordController* controller = nullptr;
};

Chord WithNotes(const char* name, int32 count, const char* inversion)
{
	int16 notes[16];
	for (int32 i = 0; i < count; i++)
		notes[i] = (int16)(i * 3);
	Chord chord;
	chord.Set(name, count, notes, kKeyboardChord, kChordNoBass);
	if (inversion != nullptr)
		chord.ParseInversion(inversion);
	return chord;
}

}  // namespace

TEST_F(InversionTest, TheMenuOffersWhatTheChordsNoteCountAllows)
{
	struct Case {
		Chord chord;
		std::vector<std::string> entries;
		const char* label;
	};
	const Case cases[] = {
		{WithNotes("Three", 3, nullptr),
			{"None *", "First [1;0;0]", "Second [1;1;0]", "Middle Note Transposed Down [0;-1;0]",
				"Middle Note Transposed Up [0;1;0]", "---", kEnterFormula},
			"None"},
		{WithNotes("Four", 4, "0;-1;1;0"),
			{"None", "First [1;0;0;0]", "Second [1;1;0;0]", "Third [1;1;1;0]",
				"Middle Notes Transposed Down/Up [0;-1;1;0] *",
				"Middle Notes Transposed Up/Down [0;+1;-1;0]", "---", kEnterFormula},
			"0;-1;1;0"},
		{WithNotes("Six", 6, "1;0;0;0;0;0"),
			{"None", "First [1;0;0;0;0;0] *", "Second [1;1;0;0;0;0]", "Third [1;1;1;0;0;0]",
				"Fourth [1;1;1;1;0;0]", "Fifth [1;1;1;1;1;0]", "---", kEnterFormula},
			"First [1;0;0;0;0;0]"},
		// A common inversion has a short text of its own, shown as an entry of its own.
		{WithNotes("Triad", 3, "1;0;0"),
			{"None", "First [1;0;0]", "Second [1;1;0]", "Middle Note Transposed Down [0;-1;0]",
				"Middle Note Transposed Up [0;1;0]", "1st inv *", "---", kEnterFormula},
			"1st inv"},
		{WithNotes("Ten", 10, nullptr),
			{"None *", "Error", "Error", "Error", "Error", "Error", "Error", "---", kEnterFormula},
			"None"},
	};
	for (const Case& test : cases) {
		Show(test.chord);
		EXPECT_EQ(MenuLabels(controller->InversionField()->Menu()), test.entries)
			<< test.chord.GetName();
		EXPECT_STREQ(controller->InversionField()->Label(), test.label) << test.chord.GetName();
	}
}

TEST_F(InversionTest, AChoiceReportsItsInversionAndFormula)
{
	Show(WithNotes("Three", 3, nullptr));
	Choose(controller->InversionField(), "Second [1;1;0]");
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == 1; }));
	std::unique_ptr<PMessage> numbered = owner.Take(0);
	EXPECT_EQ(numbered->what, kChange);
	EXPECT_EQ(numbered->GetInt32("inversion"), 2);
	EXPECT_EQ(numbered->GetString("inversionstr"), nullptr);
	EXPECT_STREQ(controller->InversionField()->Label(), "Second [1;1;0]");

	Choose(controller->InversionField(), "Middle Note Transposed Up [0;1;0]");
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == 2; }));
	std::unique_ptr<PMessage> voicing = owner.Take(1);
	EXPECT_EQ(voicing->GetInt32("inversion"), -1);
	EXPECT_STREQ(voicing->GetString("inversionstr"), "0;1;0");
}

TEST_F(InversionTest, AFormulaTypedIntoTheBoxIsReportedOnEnterOnly)
{
	Show(WithNotes("Three", 3, nullptr));
	// The box starts with one 0 per note, selected: Enter takes it as it is.
	OpenFormulaBox();
	Key(kPlatKeyReturn);
	WaitForBoxToClose();
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == 1; }));
	EXPECT_STREQ(owner.Take(0)->GetString("inversionstr"), "0;0;0");

	// Typing replaces the selected text.
	OpenFormulaBox();
	for (const char* c : {"0", ";", "0", ";", "1"})
		Key(c[0], c);
	Key(kPlatKeyReturn);
	WaitForBoxToClose();
	ASSERT_TRUE(WaitUntil([&] { return owner.Count() == 2; }));
	std::unique_ptr<PMessage> typed = owner.Take(1);
	EXPECT_EQ(typed->GetInt32("inversion"), -1);
	EXPECT_STREQ(typed->GetString("inversionstr"), "0;0;1");

	// Escape, and a box emptied and confirmed, report nothing.
	OpenFormulaBox();
	Key('7', "7");
	Key(kPlatKeyEscape);
	WaitForBoxToClose();
	OpenFormulaBox();
	Key(kPlatKeyBack);
	Key(kPlatKeyReturn);
	WaitForBoxToClose();
	EXPECT_EQ(owner.Count(), 2);
}

TEST_F(InversionTest, AControllerDeletedWhileItsBoxIsOpenIsNotTouchedAgain)
{
	Show(WithNotes("Three", 3, nullptr));
	OpenFormulaBox();
	// The owner's panel goes away on the window's looper while the box is open.
	DeleteOnLooper(window.Get(), controller);
	controller = nullptr;
	WaitForBoxToClose();
	EXPECT_EQ(owner.Count(), 0);
	// The window goes on: a click elsewhere is still handled.
	Click(PPoint(600, 400));
	EXPECT_EQ(CountLayers(), 0);
}
