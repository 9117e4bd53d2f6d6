// The chord array: paging through the columns, columns that close up without chords, the view
// options, the constraint to a scale from its check box and its scale chooser, and a click that
// hands the owner a chord.
#include <gtest/gtest.h>

#include "app/controls/UIButtonArray.h"
#include "app/controls/UIChordArray.h"
#include "app/controls/UIScaleController.h"
#include "framework/PMenu.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kPress = FourCC('c', 'h', 'o', 'o');
constexpr uint32 kRelease = FourCC('l', 'e', 't', 'g');

// Twenty-three qualities: every column holds all of them when nothing constrains it.
std::string ManyChords()
{
	std::string text = "#Chord Database\r\n";
	for (int32 i = 1; i <= 23; i++) {
		char line[128];
		snprintf(line, sizeof(line), "name=\"Q%02d\"; shortname=\"q%02d\"; notes=0,4,%d; \r\n",
			(int)i, (int)i, (int)(6 + i % 5));
		text += line;
	}
	return text;
}

// The scale database outlives the window, whose scale chooser listens to it.
struct WithScales {
	ScaleDatabase scales;
};

class ChordArrayTest : public WithScales, public ControlWindowTest {
protected:
	UIChordArray* Build(uint32 options, int32 showAllNotes = 0, int32 perPage = 0)
	{
		PMessage press(kPress);
		PMessage release(kRelease);
		UIChordArray* array = new UIChordArray(PRect(10, 10, 700, 400), "chordarray", options,
			&press, &release, 0, 0, showAllNotes, perPage, 1);
		Locked([&] { window->RootElement()->AddChild(array); });
		LayOut(array);
		window.Idle();
		return array;
	}
	std::string CellName(UIChordArray* array, int32 column, int32 row)
	{
		const ButtonCell* cell = array->Grid()->CellAt(column, row);
		if (cell == nullptr || !cell->shown)
			return "";
		return ((const Chord*)cell->data)->GetName();
	}
	std::vector<std::string> ColumnLabels(UIChordArray* array)
	{
		std::vector<std::string> labels;
		for (int32 i = 0; i < array->Grid()->CountColumnLabels(); i++)
			labels.push_back(array->Grid()->ColumnLabelAt(i));
		return labels;
	}

	PostedMessages presses{window.Get(), kPress};
};

}  // namespace

TEST_F(ChordArrayTest, PagesTurnTogetherForEveryColumn)
{
	ChordDatabase many(ManyChords().c_str());
	UIChordArray* array = Build(0);
	EXPECT_EQ(array->PageSize(), 10);
	EXPECT_EQ(array->LargestColumn(), 23);
	EXPECT_EQ(array->Grid()->Rows(), 10);
	EXPECT_FALSE(array->PreviousButton()->IsEnabled());
	struct Page {
		int32 offset;
		bool previous;
		bool next;
		const char* first;
	};
	const Page pages[] = {{10, true, true, "Q11"}, {20, true, false, "Q21"}};
	for (const Page& page : pages) {
		Click(Centre(array->NextButton()));
		EXPECT_EQ(array->PageOffset(), page.offset);
		EXPECT_EQ(array->PreviousButton()->IsEnabled(), page.previous) << page.offset;
		EXPECT_EQ(array->NextButton()->IsEnabled(), page.next) << page.offset;
		EXPECT_EQ(CellName(array, 0, 0), page.first);
		EXPECT_EQ(CellName(array, 11, 0), page.first);
	}
	// The last page runs out after three chords.
	EXPECT_EQ(CellName(array, 5, 2), "Q23");
	EXPECT_EQ(CellName(array, 5, 3), "");
	Click(Centre(array->PreviousButton()));
	EXPECT_EQ(array->PageOffset(), 10);
}

TEST_F(ChordArrayTest, ColumnsWithoutChordsCloseUpUnderTheirLabels)
{
	const Scale c = MajorScale(0);
	UIChordArray* array = Build(0x2);
	Locked([&] { array->SetScale(&c, true); });
	EXPECT_STREQ(array->ConstraintLabel()->Text(), "Constrain To Scale: 'C Major'");
	EXPECT_EQ(ColumnLabels(array), (std::vector<std::string>{"C", "D", "E", "F", "G", "A", "B"}));
	// Column 6 is B now, holding its one fitting chord.
	EXPECT_EQ(CellName(array, 6, 0), "Diminished");
	EXPECT_EQ(CellName(array, 1, 0), "Minor");
	// Colouring 0 leaves every cell the grid's default.
	EXPECT_EQ(array->Grid()->CellAt(0, 0)->colour, 0xFFEEEEEEu);

	UIChordArray* all = Build(0x2, 1);
	Locked([&] { all->SetScale(&c, true); });
	EXPECT_EQ(all->Grid()->CountColumnLabels(), 12);
	EXPECT_EQ(CellName(all, 1, 0), "");
	EXPECT_EQ(CellName(all, 2, 0), "Minor");
	EXPECT_EQ(CellName(all, 11, 0), "Diminished");
	Locked([&] { all->SetScale(nullptr, false); });
	EXPECT_STREQ(all->ConstraintLabel()->Text(), "Constrain To Scale: <no scale set>");
}

TEST_F(ChordArrayTest, TheViewOptionsReshapeTheGridFromTheFirstPage)
{
	ChordDatabase many(ManyChords().c_str());
	UIChordArray* array = Build(0x4);
	Click(Centre(array->NextButton()));
	ASSERT_EQ(array->PageOffset(), 10);
	Choose(array->OptionsField(), "Show Max. 20 Chords");
	EXPECT_EQ(array->PageOffset(), 0);
	EXPECT_EQ(array->PageSize(), 20);
	EXPECT_EQ(array->Grid()->Rows(), 20);
	PMenu* menu = array->OptionsField()->Menu();
	EXPECT_TRUE(menu->ItemAt(11)->IsMarked());
	EXPECT_FALSE(menu->ItemAt(9)->IsMarked());

	// Colouring keeps the page; cells take the chord's own colour.
	Click(Centre(array->NextButton()));
	Choose(array->OptionsField(), "Color By Tonality");
	EXPECT_EQ(array->PageOffset(), 20);
	EXPECT_EQ(array->Coloring(), 2);
	const ButtonCell* cell = array->Grid()->CellAt(0, 0);
	EXPECT_EQ(cell->colour, ((const Chord*)cell->data)->GetColor());
	EXPECT_TRUE(menu->ItemAt(2)->IsMarked());
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
}

TEST_F(ChordArrayTest, TheConstraintComesFromTheCheckBoxAndTheScaleChooser)
{
	UIChordArray* array = Build(0x1 | 0x8, 1);
	UIScaleController* chooser = array->ScaleController();
	ASSERT_NE(chooser, nullptr);
	EXPECT_EQ(chooser->Keyboard(), nullptr);
	EXPECT_EQ(CellName(array, 1, 0), "Major");

	// A scale chosen while the constraint is off changes nothing.
	Choose(chooser->ScaleMenu(), "Major");
	EXPECT_STREQ(chooser->Scale().fName, "Major");
	EXPECT_EQ(CellName(array, 1, 0), "Major");

	// The check box switches the constraint on, with the chooser's scale.
	Click(Centre(array->ConstrainCheckBox()));
	EXPECT_TRUE(array->IsConstrained());
	EXPECT_EQ(CellName(array, 1, 0), "");
	EXPECT_EQ(CellName(array, 2, 0), "Minor");
	// C sharp major: its base note chosen from the chooser's note selector.
	Choose(chooser->BaseNoteSelector(), "C#");
	EXPECT_EQ(chooser->Scale().GetRoot(), 1);
	EXPECT_EQ(CellName(array, 1, 0), "Major");
	// The owner's scale shows in the chooser.
	Scale minor;
	ASSERT_EQ(gScaleDB->GetScaleByName("Minor", &minor), P_OK);
	minor.SetRoot(9);
	Locked([&] { array->SetScale(&minor, true); });
	EXPECT_STREQ(chooser->ScaleMenu()->Label(), "Minor");
	EXPECT_EQ(CellName(array, 0, 0), "Major");
	EXPECT_EQ(CellName(array, 9, 0), "Minor");
	Click(Centre(array->ConstrainCheckBox()));
	EXPECT_FALSE(array->IsConstrained());
	EXPECT_EQ(CellName(array, 2, 0), "Major");
}

TEST_F(ChordArrayTest, AClickedCellHandsTheOwnerItsChord)
{
	UIChordArray* array = Build(0);
	const PPoint cell = array->Grid()->CellOrigin(7, 1);
	Click(PPoint(cell.x + 10, cell.y + 8));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; }));
	const Chord* chord = (const Chord*)presses.At(0)->GetPointer("dataptr");
	ASSERT_NE(chord, nullptr);
	EXPECT_STREQ(chord->GetName(), "Minor");
	EXPECT_EQ(chord->GetRoot(), 7);
	EXPECT_STREQ(presses.At(0)->GetString("label"), "Gm");
	// The stored chords keep their roots.
	EXPECT_EQ(gChordDB->ChordAt(1)->GetRoot(), 0);
}

TEST_F(ChordArrayTest, APageTurnLeftForADeletedArrayIsDropped)
{
	ChordDatabase many(ManyChords().c_str());
	UIChordArray* gone = Build(0);
	PMessage next(*gone->NextButton()->Message());
	Locked([&] {
		window->RootElement()->RemoveChild(gone);
		delete gone;
	});
	// A new array may stand where the old one stood; the old one's message is not for it.
	UIChordArray* array = Build(0);
	PMessage reply;
	ASSERT_EQ(window->PostMessage(&next, nullptr, &reply), P_OK);
	window.Idle();
	EXPECT_EQ(array->PageOffset(), 0);
	Click(Centre(array->NextButton()));
	EXPECT_EQ(array->PageOffset(), 10);
}
