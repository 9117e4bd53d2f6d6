// The two layout passes: the worked examples of rows, and the size limits of rows, columns and
// grids, with their edge cases.
#include "ui/core/UIElement.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct ChildSetup {
	float policy;
	float preferredWidth, preferredHeight;
	float minWidth, maxWidth;
	float minHeight = 1, maxHeight = 4096;
	int32 layoutMode = UI_LAYOUT_NONE;
};

UIElement* MakeChild(const ChildSetup& setup)
{
	// The frame carries the preferred size through the measuring pass.
	auto* child = new UIElement(PRect(0, 0, setup.preferredWidth, setup.preferredHeight), "c",
		UI_FLAG_PREFER_FRAME, setup.minWidth, setup.maxWidth, setup.minHeight, setup.maxHeight,
		setup.policy, 0);
	child->SetPreferredSize(setup.preferredWidth, setup.preferredHeight);
	child->SetLayoutMode(setup.layoutMode);
	return child;
}

std::vector<PRect> LayOutRow(const std::vector<ChildSetup>& children, float width = 300,
	float height = 40)
{
	UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
	row.ResizeTo(width, height, false);
	for (const ChildSetup& setup : children)
		row.AddChild(MakeChild(setup));
	row.Layout(width, height, true);
	std::vector<PRect> frames;
	for (int32 i = 0; i < row.CountChildren(); i++)
		frames.push_back(row.ChildAt(i)->Frame());
	return frames;
}

}  // namespace

TEST(UIElementLayout, RowWorkedExamples)
{
	struct Example {
		const char* name;
		std::vector<ChildSetup> children;
		std::vector<PRect> frames;
	} examples[] = {
		{"proportional with a maximum",
			{{0, 50, 20, 1, 4096}, {0, 100, 20, 1, 80}, {0, 150, 20, 1, 4096}},
			{PRect(0, 0, 51, 40), PRect(59, 0, 139, 40), PRect(147, 0, 300, 40)}},
		{"weights", {{1, 1, 20, 10, 4096}, {1, 1, 20, 10, 4096}, {1, 1, 20, 10, 4096}},
			{PRect(0, 0, 95, 40), PRect(102, 0, 197, 40), PRect(205, 0, 300, 40)}},
		{"fixed and weights", {{-2, 50, 20, 1, 4096}, {1, 10, 20, 10, 4096}, {2, 10, 20, 10, 100}},
			{PRect(0, 0, 50, 20), PRect(58, 0, 142, 40), PRect(150, 0, 250, 40)}},
	};
	for (const Example& example : examples)
		EXPECT_EQ(LayOutRow(example.children), example.frames) << example.name;
}

TEST(UIElementLayout, EdgeCasesOfPlacing)
{
	// A single proportional child takes the whole free space, without spacing.
	EXPECT_EQ(LayOutRow({{0, 10, 20, 1, 4096}}), std::vector<PRect>({PRect(0, 0, 300, 40)}));

	// Smaller than the insets: minimum extents, placed from the insets outwards.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		row.SetInsets(10, 5, 10, 5);
		row.AddChildren(MakeChild({0, 50, 20, 7, 4096}), MakeChild({-2, 30, 20, 1, 4096}));
		row.Layout(12, 8, false);
		EXPECT_EQ(row.ChildAt(0)->Frame(), PRect(10, 5, 17, 6));
		EXPECT_EQ(row.ChildAt(1)->Frame(), PRect(25, 5, 55, 25));
	}

	// A tab stop already passed gets width 0; the next child starts one spacing further on.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		UIElement* first = MakeChild({-2, 60, 20, 1, 4096});
		UIElement* tab = MakeChild({-3, 1, 20, 0, 4096});
		tab->SetSpacing(49);
		UIElement* last = MakeChild({-2, 20, 20, 1, 4096});
		row.AddChildren(first, tab, last);
		row.Layout(300, 40, false);
		EXPECT_EQ(tab->Frame().Width(), 0);
		EXPECT_EQ(tab->Frame().left, 68);
		EXPECT_EQ(last->Frame().left, 76);
	}

	// A tab stop ahead makes the next child start exactly at the stop.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		UIElement* tab = MakeChild({-3, 1, 20, 0, 4096});
		tab->SetSpacing(49);
		UIElement* label = MakeChild({-2, 20, 20, 1, 4096});
		row.AddChildren(tab, label);
		row.Layout(300, 40, false);
		EXPECT_EQ(label->Frame().left, 49);
	}

	// Layout mode 0 or a subclass mode places nothing.
	for (int32 mode : {(int32)UI_LAYOUT_NONE, (int32)100}) {
		UIElement container(mode, "c", 0, 0);
		UIElement* child = MakeChild({0, 10, 10, 1, 4096});
		child->MoveTo(PPoint(3, 4), false);
		container.AddChild(child);
		container.Layout(300, 40, false);
		EXPECT_EQ(child->Frame(), PRect(3, 4, 13, 14)) << mode;
	}

	// A hidden child with the no-space flag keeps its frame and costs no spacing.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		UIElement* hidden = MakeChild({-2, 30, 20, 1, 4096});
		hidden->SetFlags(UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		UIElement* shown = MakeChild({-2, 30, 20, 1, 4096});
		row.AddChildren(hidden, shown);
		hidden->Hide();
		row.Layout(300, 40, false);
		EXPECT_EQ(hidden->Frame(), PRect(0, 0, 30, 20));
		EXPECT_EQ(shown->Frame().left, 0);
	}
}

TEST(UIElementLayout, RowSubtractsChildInsetsButColumnDoesNot)
{
	for (int32 mode : {(int32)UI_LAYOUT_ROW, (int32)UI_LAYOUT_COLUMN}) {
		UIElement container(mode, "c", 0, 0);
		UIElement* child = MakeChild({0, 100, 100, 1, 4096, 1, 4096});
		child->SetInsets(10, 10, 10, 10);
		container.AddChild(child);
		container.Layout(100, 100, false);
		float extent = mode == UI_LAYOUT_ROW ? child->Frame().Width() : child->Frame().Height();
		EXPECT_EQ(extent, mode == UI_LAYOUT_ROW ? 80 : 100) << mode;
	}
}

TEST(UIElementLayout, NestedContainerSeesFlooredFrame)
{
	UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
	UIElement* inner = MakeChild({0, 1, 20, 10, 4096, 1, 4096, UI_LAYOUT_COLUMN});
	UIElement* leaf = MakeChild({0, 5, 5, 1, 4096});
	inner->AddChild(leaf);
	row.AddChildren(MakeChild({0, 1, 20, 10, 4096}), inner, MakeChild({0, 1, 20, 10, 4096}));
	row.Layout(300, 40, false);
	// The column got 94.67: its child spans the floored 94, the column itself ends 95 wide.
	EXPECT_EQ(inner->Frame().Width(), 95);
	EXPECT_EQ(leaf->Frame().Width(), 94);
}

TEST(UIElementSizeLimits, RowWorkedExample)
{
	for (bool smallestHeight : {false, true}) {
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		row.SetInsets(4, 2, 4, 2);
		if (smallestHeight)
			row.SetFlags(UI_FLAG_MAX_HEIGHT_SMALLEST);
		row.AddChildren(MakeChild({-2, 60, 20, 1, 4096}),
			MakeChild({0, 100, 20, 10, 4096, 1, 4096}), MakeChild({1, 20, 20, 20, 4096, 1, 30}));
		row.CalcSizeLimits(true);
		float minWidth, maxWidth, minHeight, maxHeight, w, h;
		row.GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		row.GetPreferredSize(&w, &h);
		EXPECT_EQ(minWidth, 114);
		EXPECT_EQ(maxWidth, 4096);
		EXPECT_EQ(minHeight, 24);
		EXPECT_EQ(maxHeight, smallestHeight ? 24 : 4096);
		EXPECT_EQ(w, 188);
		EXPECT_EQ(h, 24);
	}
}

TEST(UIElementSizeLimits, EdgeCases)
{
	// The preferred width without spacing is raised to the minimum with it.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		for (int32 i = 0; i < 3; i++)
			row.AddChild(MakeChild({0, 50, 20, 50, 4096}));
		row.CalcSizeLimits(true);
		float w;
		row.GetPreferredSize(&w, nullptr);
		EXPECT_EQ(w, 166);
	}
	// Every child hidden without space: the insets, raised to the declared minimum.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		row.SetInsets(3, 0, 3, 0);
		row.SetSizing(8, -1, -1, 500, -4, 0);
		row.SetFlags(UI_FLAG_MAX_HEIGHT_SMALLEST);
		UIElement* child = MakeChild({0, 50, 20, 50, 4096});
		child->SetFlags(UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		row.AddChild(child);
		child->Hide();
		row.CalcSizeLimits(true);
		float minWidth, maxHeight, w;
		row.GetSizing(&minWidth, nullptr, nullptr, &maxHeight, nullptr, nullptr);
		row.GetPreferredSize(&w, nullptr);
		EXPECT_EQ(minWidth, 8);
		EXPECT_EQ(w, 8);
		EXPECT_EQ(maxHeight, 500);
	}
	// A fixed child outside its limits counts with its clamped size.
	{
		UIElement row(UI_LAYOUT_ROW, "row", 0, 0);
		row.AddChild(MakeChild({-2, 300, 20, 10, 100}));
		row.CalcSizeLimits(true);
		float minWidth, maxWidth;
		row.GetSizing(&minWidth, &maxWidth, nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(minWidth, 100);
		EXPECT_EQ(maxWidth, 100);
	}
	// Not recursive: a stretched leaf keeps its frame size; a one pixel wide one is measured.
	{
		UIElement column(UI_LAYOUT_COLUMN, "column", 0, 0);
		UIElement* stretched = MakeChild({0, 10, 10, 5, 4096});
		stretched->ResizeTo(200, 30, false);
		UIElement* thin = MakeChild({0, 10, 10, 5, 4096});
		thin->SetFlags(0);
		thin->ResizeTo(1, 10, false);
		column.AddChildren(stretched, thin);
		column.CalcSizeLimits(false);
		float w, h;
		stretched->GetPreferredSize(&w, &h);
		EXPECT_EQ(w, 200);
		EXPECT_EQ(h, 30);
		thin->GetPreferredSize(&w, &h);
		EXPECT_EQ(w, 5);
		EXPECT_EQ(h, 1);
	}
	// A leaf only measures itself.
	{
		UIElement leaf(PRect(0, 0, 10, 10), "leaf", 0, 30, 20, 1, 4096, 0, 0);
		leaf.CalcSizeLimits(true);
		float minWidth, maxWidth;
		leaf.GetSizing(&minWidth, &maxWidth, nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(minWidth, 30);
		EXPECT_EQ(maxWidth, 20);
	}
}

TEST(UIElementSizeLimits, GridAlignsCellsIntoColumns)
{
	UIElement grid(UI_LAYOUT_GRID, "grid", 0, 0);
	grid.SetSpacing(4);
	UIElement* first = new UIElement(UI_LAYOUT_ROW, "r1", 0, 0);
	first->SetSpacing(6);
	first->AddChildren(MakeChild({0, 40, 10, 30, 4096}), MakeChild({0, 20, 10, 10, 4096}));
	UIElement* second = new UIElement(UI_LAYOUT_ROW, "r2", 0, 0);
	UIElement* wide = MakeChild({0, 70, 10, 15, 4096});
	second->AddChild(wide);
	grid.AddChildren(first, second);
	grid.CalcSizeLimits(true);
	float minWidth, w;
	grid.GetSizing(&minWidth, nullptr, nullptr, nullptr, nullptr, nullptr);
	grid.GetPreferredSize(&w, nullptr);
	EXPECT_EQ(minWidth, 30 + 10 + 6);
	EXPECT_EQ(w, 70 + 20 + 6);
	float cellMin, cellPreferred;
	wide->GetSizing(&cellMin, nullptr, nullptr, nullptr, nullptr, nullptr);
	wide->GetPreferredSize(&cellPreferred, nullptr);
	EXPECT_EQ(cellMin, 30);
	EXPECT_EQ(cellPreferred, 70);
}
