// The button grid: clicks that hit cells and none of the gaps or hidden cells, selection of
// enabled cells, the posted fields, column backgrounds and cell drawing, the preferred size and
// a table that grows.
#include <gtest/gtest.h>

#include "app/controls/UIButtonArray.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kPress = FourCC('c', 'e', 'l', 'l');
constexpr uint32 kRelease = FourCC('r', 'e', 'l', 's');
constexpr int32 kLeft = 10;
constexpr int32 kTop = 10;

class ButtonArrayTest : public ControlWindowTest {
protected:
	void SetUp() override
	{
		ControlWindowTest::SetUp();
		PMessage press(kPress);
		PMessage release(kRelease);
		grid = new UIButtonArray(62, 16, kButtonArrayColumnHeaders | kButtonArrayColumnBackgrounds,
			&press, &release, 4, 4);
		for (const char* label : {"C", "C#", "D"})
			grid->AddColumnLabel(label);
		grid->SetGridSize(4, 3);
		grid->SetCell(0, 0, "Cmaj", &data[0], 0, true, 9);
		grid->SetCell(1, 0, "C#m", &data[1], 0xFF336699, true, 9);
		grid->SetCell(2, 0, "Ddim", &data[2], 0, false, 9);
		grid->SetCell(0, 1, "Cm", &data[3], 0, true, 9);
		grid->SetCell(3, 2, "Hidden", &data[4], 0, true, 9);
		grid->SetCellShown(3, 2, false);
		grid->CalcPreferredSize();
		float w = 0, h = 0;
		grid->GetPreferredSize(&w, &h);
		Attach(grid, PRect(kLeft, kTop, kLeft + w, kTop + h));
	}
	// The middle of a cell, in window coordinates.
	PPoint CellCentre(int32 column, int32 row) const
	{
		const PPoint origin = grid->CellOrigin(column, row);
		return PPoint(origin.x + 31, origin.y + 8);
	}

	UIButtonArray* grid = nullptr;
	PostedMessages presses{window.Get(), kPress};
	PostedMessages releases{window.Get(), kRelease};
	int data[5] = {};
};

}  // namespace

TEST_F(ButtonArrayTest, OnlyShownCellsAreHitNotTheGapsBetweenThem)
{
	struct Case {
		PPoint point;
		const char* label;  // null: nothing posted
	};
	const PPoint first = grid->CellOrigin(0, 0);
	const Case cases[] = {
		{CellCentre(0, 0), "Cmaj"},
		{PPoint(first.x + 61, first.y + 15), "Cmaj"},
		// The gap right of the first column and the one below the first row.
		{PPoint(first.x + 63, first.y + 8), nullptr},
		{PPoint(first.x + 31, first.y + 17), nullptr},
		{CellCentre(3, 2), nullptr},
		{CellCentre(3, 1), nullptr},
		// Above the grid, in the header band.
		{PPoint(first.x + 31, first.y - 5), nullptr},
	};
	int32 posted = 0;
	for (const Case& test : cases) {
		Click(test.point);
		ASSERT_TRUE(WaitUntil([&] { return releases.Count() > 0; }));
		window.Idle();
		if (test.label == nullptr) {
			EXPECT_EQ(presses.Count(), posted) << test.point.x << "," << test.point.y;
			continue;
		}
		ASSERT_EQ(presses.Count(), posted + 1) << test.label;
		EXPECT_STREQ(presses.At(posted++)->GetString("label"), test.label);
	}
	// Every release is posted, wherever the mouse is.
	EXPECT_EQ(releases.Count(), (int32)(sizeof(cases) / sizeof(cases[0])));
}

TEST_F(ButtonArrayTest, EnabledCellsTakeTheSelectionDisabledOnesOnlyReport)
{
	Click(CellCentre(1, 0));
	Click(CellCentre(1, 0));
	Click(CellCentre(2, 0));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 3; }));
	EXPECT_EQ(presses.At(0)->GetPointer("dataptr"), &data[1]);
	EXPECT_TRUE(presses.At(1)->GetBool("enabled"));
	EXPECT_TRUE(grid->CellAt(1, 0)->selected);
	EXPECT_EQ(presses.At(2)->GetPointer("dataptr"), &data[2]);
	EXPECT_FALSE(presses.At(2)->GetBool("enabled"));
	EXPECT_FALSE(grid->CellAt(2, 0)->selected);
	EXPECT_TRUE(grid->CellAt(1, 0)->selected);
	Click(CellCentre(0, 1));
	EXPECT_FALSE(grid->CellAt(1, 0)->selected);
	EXPECT_TRUE(grid->CellAt(0, 1)->selected);
	// Filling the selected cell again clears its selection.
	Locked([&] { grid->SetCell(0, 1, "Cm7", &data[3], 0, true, 9); });
	EXPECT_FALSE(grid->CellAt(0, 1)->selected);
}

TEST_F(ButtonArrayTest, ColumnsAndCellsAreDrawnByLabelAndState)
{
	constexpr uint32 kBack = 0xFF123456;
	TestCanvas canvas(400, 120, kBack);
	// The grid's labels lay themselves out as they draw, as the window thread draws them.
	Locked([&] {
		grid->CellAt(0, 1)->selected = true;
		grid->Draw(&canvas.bitmap);
	});
	const auto at = [&](PPoint p, int32 dx, int32 dy) {
		return canvas.At((int32)p.x + dx, (int32)p.y + dy);
	};
	// Behind the columns, in the gap below the first row: white, grey for a sharp, nothing
	// where there is no label.
	EXPECT_EQ(at(grid->CellOrigin(0, 0), 10, 17), 0xFFFFFFFFu);
	EXPECT_EQ(at(grid->CellOrigin(1, 0), 10, 17), 0xFF666666u);
	EXPECT_EQ(at(grid->CellOrigin(3, 0), 10, 17), kBack);
	// The background reaches half the gap beside a column.
	EXPECT_EQ(at(grid->CellOrigin(1, 0), -2, 17), 0xFF666666u);
	EXPECT_EQ(at(grid->CellOrigin(1, 0), -3, 17), kBack);

	// Cell fills: the default colour, the cell's own, grey when disabled, black when selected.
	EXPECT_EQ(at(grid->CellOrigin(0, 0), 3, 2), 0xFFEEEEEEu);
	EXPECT_EQ(at(grid->CellOrigin(1, 0), 3, 2), 0xFF336699u);
	EXPECT_EQ(at(grid->CellOrigin(2, 0), 3, 2), 0xFFBBBBBBu);
	EXPECT_EQ(at(grid->CellOrigin(0, 1), 3, 2), 0xFF000000u);
	// A hidden cell is not drawn.
	EXPECT_EQ(at(grid->CellOrigin(3, 2), 3, 2), kBack);
	// The edges darken what lies beneath; the corners stay open.
	EXPECT_EQ(at(grid->CellOrigin(0, 0), 0, 0), 0xFFFFFFFFu);
	EXPECT_LT(at(grid->CellOrigin(0, 0), 0, 5) & 0xFF, 0xFFu);
	EXPECT_GT(at(grid->CellOrigin(0, 0), 0, 5) & 0xFF, 0xA0u);

	// A label wider than its cell is centred and runs over both edges.
	TestCanvas wide(400, 120, kBack);
	Locked([&] {
		grid->SetCell(0, 2, "A very long chord name indeed", &data[0], 0, true, 9);
		grid->Draw(&wide.bitmap);
	});
	const PPoint cell = grid->CellOrigin(0, 2);
	bool leftOfCell = false, rightOfCell = false;
	for (int32 y = (int32)cell.y; y < (int32)cell.y + 16; y++) {
		leftOfCell = leftOfCell || wide.At((int32)cell.x - 2, y) != 0xFFFFFFFFu;
		rightOfCell = rightOfCell || wide.At((int32)cell.x + 64, y) != 0xFF666666u;
	}
	EXPECT_TRUE(leftOfCell);
	EXPECT_TRUE(rightOfCell);
}

TEST_F(ButtonArrayTest, ThePreferredSizeCountsTheLastFilledCellAndTheTableGrows)
{
	UIButtonArray empty(62, 16, kButtonArrayColumnHeaders, nullptr, nullptr, 4, 4);
	empty.SetGridSize(3, 3);
	empty.SetCell(0, 0, "C", nullptr, 0, true, 9);
	empty.CalcPreferredSize();
	float w = 0, h = 0;
	empty.GetPreferredSize(&w, &h);
	// Room for two columns and two rows from the start, and the header band.
	EXPECT_EQ(w, 2 * 66);
	EXPECT_EQ(h, 2 * 20 + 22);
	float minWidth = 0, minHeight = 0;
	empty.GetSizing(&minWidth, nullptr, &minHeight, nullptr, nullptr, nullptr);
	EXPECT_EQ(minWidth, w);
	EXPECT_EQ(minHeight, h);

	empty.SetGridSize(5, 6);
	ASSERT_NE(empty.CellAt(0, 0), nullptr);
	EXPECT_STREQ(empty.CellAt(0, 0)->label, "C");
	EXPECT_TRUE(empty.CellAt(0, 0)->shown);
	EXPECT_FALSE(empty.CellAt(4, 5)->shown);
	EXPECT_EQ(empty.CellAt(5, 0), nullptr);
	empty.SetGridSize(1, 1);
	EXPECT_STREQ(empty.CellAt(0, 0)->label, "C");

	// Without a table, the first cell makes one of labels by labels.
	UIButtonArray labelled(62, 16, 0, nullptr, nullptr, 4, 4);
	labelled.AddColumnLabel("C");
	labelled.AddColumnLabel("D");
	labelled.AddRowLabel("1");
	labelled.SetCell(1, 0, "Dm", nullptr, 0, true, 9);
	EXPECT_EQ(labelled.Columns(), 2);
	EXPECT_EQ(labelled.Rows(), 1);
	labelled.SetCell(2, 0, "E", nullptr, 0, true, 9);
	EXPECT_EQ(labelled.CellAt(2, 0), nullptr);
}
