// Lists: the tree of rows, visibility, placement inside the view, the selection rules, the drop
// marker, drops and moves.
#include <atomic>
#include <string>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"

#include "ContainersTestSupport.h"

namespace {

// A row of a fixed height that remembers its name.
class Row : public UIListItem {
public:
	// The default height of 16 plus the list's gap of 2 puts rows 18 pixels apart. The coordinates
	// in the mouse and drop tests are worked out from that step.
	Row(const char* name, float height = 16) : UIListItem(nullptr), fHeight(height)
	{
		SetName(name);
	}
	// The size ignores fonts and text, so positions can be computed by hand.
	void CalcPreferredSize() override { SetPreferredSize(10, fHeight); }

private:
	float fHeight;
};

// Notices in the order they arrive, as (code, row index). In these tests 1 follows a double click,
// 2 a row selected, 3 a row deselected, 4 a secondary click, 5 a click on a row already selected,
// 6 an expansion change and 7 a press on the background.
std::vector<std::pair<int32, int32>> sReports;

// A plain function without a context argument of its own, which is why the reports live in a
// variable at file level.
void Record(UIList*, int32 code, int32 index)
{
	sReports.emplace_back(code, index);
}

// A list outside a window, driven by direct calls. Rows have names of one letter, so the state of
// the whole tree can be compared as a short string.
struct ListFixture : testing::Test {
	void SetUp() override { sReports.clear(); }

	Row* Add(const char* name, UIListItem* parent = nullptr, int32 index = -1, float height = 16)
	{
		Row* row = new Row(name, height);
		list.AddItem(row, index, parent);
		return row;
	}
	// Children are part of the same flat sequence, behind their parent: A with children B and C,
	// followed by D, reads "ABCD".
	std::string Order() const
	{
		std::string order;
		for (int32 i = 0; i < list.CountItems(); i++)
			order += list.ItemAt(i)->Name();
		return order;
	}
	std::string Visible() const
	{
		std::string order;
		for (int32 i = 0; i < list.CountItems(); i++) {
			if (list.ItemAt(i)->IsVisible())
				order += list.ItemAt(i)->Name();
		}
		return order;
	}
	std::string Selected() const
	{
		std::string order;
		for (int32 i = 0; i < list.CountItems(); i++) {
			if (list.ItemAt(i)->IsSelected())
				order += list.ItemAt(i)->Name();
		}
		return order;
	}
	// Selects the rows whose name begins with one of the given letters; an empty string leaves
	// nothing selected. The reports are cleared last, so a test sees only the notices of its own
	// next step.
	void Select(const char* names)
	{
		list.DeselectAll();
		for (int32 i = 0; i < list.CountItems(); i++) {
			if (strchr(names, list.ItemAt(i)->Name()[0]) != nullptr)
				list.SelectItemAt(i);
		}
		sReports.clear();
	}

	// The frame starts at y 100, which keeps two coordinate systems apart: row frames count from
	// 100, the content rectangle from 0.
	UIList list{PRect(0, 100, 200, 300), "list", 0, Record};
};

using Reports = std::vector<std::pair<int32, int32>>;

}  // namespace

TEST_F(ListFixture, TreeInsertionOrderAndLevels)
{
	Row* A = Add("A");
	Row* B = Add("B", A);
	Add("C", A);
	Add("D");
	// Without an index a child goes behind the parent's last descendant, so E lands before D
	// although D was added earlier.
	Add("E", A);
	EXPECT_EQ(Order(), "ABCED");
	Row* F = Add("F", B);
	EXPECT_EQ(Order(), "ABFCED");
	EXPECT_EQ(F->Level(), 2);
	EXPECT_EQ(A->ChildCount(), 3);
	EXPECT_EQ(B->ChildCount(), 1);
	// Index 0 under a parent lands behind the first child's whole block: G follows F, the child of
	// B, and not A.
	Add("G", A, 0);
	EXPECT_EQ(Order(), "ABFGCED");
	// A has four children here, so index 5 is past the end and H closes A's block.
	Add("H", A, 5);
	EXPECT_EQ(Order(), "ABFGCEHD");
	Row* D = static_cast<Row*>(list.ItemAt(7));
	Add("I", D);
	EXPECT_EQ(Order(), "ABFGCEHDI");
	// Top rows at an index, and past the end.
	Add("J", nullptr, 0);
	Add("K", nullptr, 99);
	EXPECT_EQ(Order(), "JABFGCEHDIK");
	// A parent that is not in the list: linked, appended.
	Row outsider("X");
	Add("L", &outsider);
	EXPECT_EQ(Order().back(), 'L');
	EXPECT_EQ(outsider.ChildCount(), 1);
	// L is taken out while its parent still exists: outsider dies with this function, the
	// fixture's list only afterwards.
	list.RemoveItem(list.ItemAt(list.CountItems() - 1), false);
}

TEST_F(ListFixture, RemovalWithAndWithoutChildren)
{
	Row* A = Add("A");
	Row* B = Add("B", A);
	Add("C", A);
	Add("D");
	Add("E", A);
	Add("F", B);
	Add("G", A, 0);
	ASSERT_EQ(Order(), "ABFGCED");
	// Removing only A promotes its children without rearranging them. B loses its parent but keeps
	// level 1, and F stays B's child.
	list.RemoveItem(A, false);
	EXPECT_EQ(Order(), "BFGCED");
	EXPECT_EQ(B->ParentItem(), nullptr);
	EXPECT_EQ(B->Level(), 1);
	EXPECT_EQ(list.ItemAt(1)->ParentItem(), B);

	list.RemoveAllItems();
	A = Add("A");
	B = Add("B", A);
	Add("C", A);
	Add("F", B);
	Add("D");
	// With true the whole block of A, B, F and C goes, which leaves D.
	list.RemoveItem(A, true);
	EXPECT_EQ(Order(), "D");
	list.RemoveAllItems();
	EXPECT_EQ(list.CountItems(), 0);
}

TEST_F(ListFixture, ExpansionDrivesVisibilityAndReports)
{
	Row* A = Add("A");
	Row* B = Add("B", A);
	Add("C", A);
	Add("D");
	Add("E", A);
	Add("F", B);
	Add("G", A, 0);
	list.SetItemExpanded(A, false);
	EXPECT_EQ(Visible(), "AD");
	EXPECT_EQ(sReports, (Reports{{6, 0}}));
	// B is collapsed while it is itself hidden. Its state has to survive the opening of A, so F is
	// still missing from the visible rows afterwards.
	list.SetItemExpanded(B, false);
	list.SetItemExpanded(A, true);
	EXPECT_EQ(Visible(), "ABGCED");
	sReports.clear();
	// A is already open and only B, at index 1, is closed, yet the single notice names row 0.
	// CollapseAll, further down, sends no notice.
	list.ExpandAll();
	EXPECT_EQ(sReports, (Reports{{6, 0}}));
	EXPECT_EQ(Visible(), "ABFGCED");
	sReports.clear();
	list.CollapseAll();
	EXPECT_TRUE(sReports.empty());
	EXPECT_EQ(Visible(), "AD");
}

TEST_F(ListFixture, OwnerSelection)
{
	for (const char* n : {"a", "b", "c", "d", "e", "f"})
		Add(n);
	// Row 1 is selected beforehand to show that SelectAll reports only the rows it changes: index
	// 1 is absent from the list.
	list.SelectItemAt(1);
	sReports.clear();
	list.SelectAll();
	EXPECT_EQ(sReports, (Reports{{2, 0}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}));
	sReports.clear();
	// An exception of -1 spares no row, and each of the six deselections is reported. DeselectAll,
	// used below, does the same silently.
	list.DeselectAllExcept(-1);
	EXPECT_EQ(sReports.size(), 6u);
	EXPECT_EQ(list.CurrentSelection(0), -1);
	list.SelectItemAt(2);
	list.SelectItemAt(5);
	// The argument counts through the selected rows from the top; -1 marks the end, so a caller
	// can loop until it appears.
	EXPECT_EQ(list.CurrentSelection(0), 2);
	EXPECT_EQ(list.CurrentSelection(1), 5);
	EXPECT_EQ(list.CurrentSelection(2), -1);
	sReports.clear();
	list.DeselectAll();
	EXPECT_TRUE(sReports.empty());
	// Mode -1 and SetSelectable(false) are two separate ways to refuse selection, and both rows
	// stay unselected.
	list.ItemAt(0)->SetSelectionMode(-1);
	list.ItemAt(1)->SetSelectable(false);
	list.SelectItemAt(0);
	list.SelectItemAt(1);
	EXPECT_EQ(Selected(), "");
	// A value of -1 leaves that spacing alone: only the level indent changes, content stays 12 and
	// the gap 2.
	list.SetRowSpacing(-1, 20, -1);
	float content, level, gap;
	list.GetSpacing(&content, &level, &gap);
	EXPECT_EQ(content, 12);
	EXPECT_EQ(level, 20);
	EXPECT_EQ(gap, 2);
	EXPECT_EQ(list.Spacing(), 2);
}

TEST_F(ListFixture, PlacementStacksRowsAndRoundsTheOffset)
{
	Add("a", nullptr, -1, 16);
	Add("b", nullptr, -1, 16);
	Add("c", nullptr, -1, 20);
	list.Relayout(false);
	EXPECT_EQ(list.ItemAt(0)->Frame(), PRect(0, 100, 200, 116));
	EXPECT_EQ(list.ItemAt(1)->Frame().top, 118);
	// Each top is the previous one plus height and gap: 100 + 16 + 2 = 118, then 118 + 16 + 2 =
	// 136. No gap follows the last row, so the content ends at 36 + 20 = 56.
	EXPECT_EQ(list.ItemAt(2)->Frame().top, 136);
	EXPECT_EQ(list.GetContentRect(nullptr, nullptr), PRect(0, 0, 200, 56));
	// The extra rows make the content 56 + 30 * 22 = 716 high. With only the first three it would
	// fit the view of 200, and there would be nothing to scroll.
	for (int32 i = 0; i < 30; i++)
		Add("x", nullptr, -1, 20);
	list.Relayout(false);
	// Rows are placed on whole pixels: an offset of 30.6 moves them by 31, 30.4 by 30.
	list.ScrollTo(PPoint(0, 30.6f));
	EXPECT_EQ(list.ItemAt(2)->Frame().top, 136 - 31);
	EXPECT_EQ(list.RowFrame(0).top, 100 - 31);
	list.ScrollTo(PPoint(0, 30.4f));
	EXPECT_EQ(list.ItemAt(2)->Frame().top, 136 - 30);
	// A content row at level 2 is indented by 12 + 12 * 2.
	auto* content = new ScrolledElement(PRect(0, 0, 50, 20));
	content->SetPreferredSize(50, 20);
	list.ScrollTo(PPoint(0, 0));
	// The inner call makes a row at level 1 under row 0, and the outer one hangs the content row
	// beneath it, at level 2.
	UIListItem* wrapped = list.AddElement(content, -1,
		list.AddElement(new ScrolledElement(PRect(0, 0, 5, 5)), -1, list.ItemAt(0)));
	EXPECT_EQ(wrapped->Level(), 2);
	list.Relayout(false);
	EXPECT_EQ(list.RowFrame(list.IndexOf(wrapped)).left, 36);
}

TEST_F(ListFixture, CollapseClampsTheScrollOffset)
{
	Row* parent = Add("p", nullptr, -1, 20);
	for (int32 i = 0; i < 40; i++)
		Add("c", parent, -1, 20);
	list.Relayout(false);
	// 41 rows at a step of 22 are 900 high, so the largest offset is 700 and 500 is accepted as it
	// stands.
	list.ScrollTo(PPoint(0, 500));
	EXPECT_EQ(list.ScrollOffset().y, 500);
	// Only one row of 20 remains, which fits the view. The offset has to return to 0 without a
	// separate Relayout, or the list would show empty space.
	list.SetItemExpanded(parent, false);
	EXPECT_EQ(list.ScrollOffset().y, 0);
	EXPECT_EQ(parent->Frame().top, 100);
	list.RemoveAllItems();
	list.Relayout(true);
	// The content height is the sum of all row steps less one gap, so an empty list yields 0 - 2 =
	// -2. Code that reads this height must cope with a negative value.
	EXPECT_EQ(list.GetContentRect(nullptr, nullptr).bottom, -2);
}

TEST_F(ListFixture, ScrollToItemPutsTheRowInTheMiddle)
{
	for (int32 i = 0; i < 40; i++)
		Add("r", nullptr, -1, 18);  // rows every 20 pixels
	list.Relayout(false);
	list.ScrollToItem(list.ItemAt(15));  // 300 below the top
	// Half the view is 100, so the row's top edge is what reaches the middle: 300 - 100 = 200. The
	// content is 798 high, far enough for the offset not to be clamped.
	EXPECT_EQ(list.ScrollOffset().y, 200);
}

TEST_F(ListFixture, ClickRulesPerSelectionMode)
{
	// Rows a..f; a row's mode is set before the click; "toggle" is Ctrl.
	struct Case {
		// Bit 0x80 makes a plain click report the rows it deselects as well: a click on c with a
		// and f selected gives {2, 2} under 0x6, but {3, 0}, {3, 5}, {2, 2} under 0x86. With bit
		// 0x1 a Ctrl click replaces the selection instead of adding to it.
		uint32 flags;
		// Mode 0 follows the usual click rules, 1 replaces the selection even with Ctrl, and 3
		// adds the row even without it. With -1 or 9 the click changes and reports nothing.
		int32 mode;
		const char* before;
		int32 click;
		bool toggle;
		const char* after;
		// Compared in order: deselections come first, the clicked row last. A click on a row that
		// is already selected among others reports the others even without 0x80, then code 5 for
		// itself.
		Reports reports;
	} cases[] = {
		{0x6, 0, "af", 2, false, "c", {{2, 2}}},
		{0x86, 0, "af", 2, false, "c", {{3, 0}, {3, 5}, {2, 2}}},
		{0x6, 0, "af", 2, true, "acf", {{2, 2}}},
		{0x7, 0, "af", 2, true, "c", {{2, 2}}},
		{0x6, 0, "af", 5, true, "a", {{3, 5}}},
		{0x6, 0, "abf", 5, false, "f", {{3, 0}, {3, 1}, {5, 5}}},
		{0x6, 1, "af", 2, true, "c", {{3, 0}, {3, 5}, {2, 2}}},
		{0x6, 3, "af", 2, false, "acf", {{2, 2}}},
		{0x6, -1, "af", 2, false, "af", {}},
		{0x6, 9, "af", 2, false, "af", {}},
	};
	for (const char* n : {"a", "b", "c", "d", "e", "f"})
		Add(n);
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message()
			<< c.flags << " mode " << c.mode << " " << c.before << " click " << c.click);
		list.SetListFlags(c.flags);
		// The clicked row's mode from the previous case would otherwise persist and could make
		// Select skip that row.
		for (int32 i = 0; i < 6; i++)
			list.ItemAt(i)->SetSelectionMode(0);
		Select(c.before);
		list.ItemAt(c.click)->SetSelectionMode(c.mode);
		// The last argument sends the notice at once; with false it is held back, as the Shift
		// test shows.
		list.HandleItemMouseDown(list.ItemAt(c.click), c.toggle, true);
		EXPECT_EQ(Selected(), c.after);
		EXPECT_EQ(sReports, c.reports);
	}
}

TEST_F(ListFixture, SiblingModesKeepOtherParents)
{
	Row* P = Add("P");
	Row* Q = Add("Q");
	Add("a", P);
	Add("b", P);
	Add("c", Q);
	ASSERT_EQ(Order(), "PabQc");
	// Mode 4 confines the replacing to rows with the same parent: a plain click on a drops its
	// sibling b but keeps c, which belongs to Q. With Ctrl b stays too.
	list.ItemAt(1)->SetSelectionMode(4);
	Select("bc");
	list.HandleItemMouseDown(list.ItemAt(1), false, true);
	EXPECT_EQ(Selected(), "ac");
	Select("bc");
	list.HandleItemMouseDown(list.ItemAt(1), true, true);
	EXPECT_EQ(Selected(), "abc");
}

TEST_F(ListFixture, ShiftRangeAndPendingNotice)
{
	for (const char* n : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
		Add(n);
	Select("29");
	// The range starts at the selected row nearest to the target: 9 is two rows from 7 and 2 is
	// five, so 7 to 9 are filled and 2 stays selected.
	list.SelectRangeTo(list.ItemAt(7), true);
	EXPECT_EQ(Selected(), "2789");
	Select("2");
	list.SelectRangeTo(list.ItemAt(7), true);
	EXPECT_EQ(Selected(), "234567");
	Select("");
	// Without a selected row there is no start for a range, and the call does nothing.
	list.SelectRangeTo(list.ItemAt(7), true);
	EXPECT_EQ(Selected(), "");
	Select("37");
	// Rows 3 and 7 are equally far from 5. The upper one wins, which fills 3 to 5 and leaves 7 as
	// it was.
	list.SelectRangeTo(list.ItemAt(5), true);
	EXPECT_EQ(Selected(), "3457");
	// Held back until delivered; delivered twice it repeats.
	Select("");
	list.HandleItemMouseDown(list.ItemAt(4), false, false);
	EXPECT_TRUE(sReports.empty());
	list.DeliverPendingNotice();
	list.DeliverPendingNotice();
	EXPECT_EQ(sReports, (Reports{{2, 4}, {2, 4}}));
}

TEST_F(ListFixture, BackgroundPress)
{
	for (const char* n : {"a", "b", "c"})
		Add(n);
	list.SetListFlags(0x102);
	Select("ac");
	// Three rows end at 100 + 3 * 18 - 2 = 152, so y 290 is inside the list but below its rows.
	// The deselections are reported before the press itself.
	list.MouseDown(UIMouseEvent(PPoint(5, 290), UIMouseButton::kPrimary, 1));
	EXPECT_EQ(Selected(), "");
	EXPECT_EQ(sReports, (Reports{{3, 0}, {3, 2}, {7, 0}}));
}

TEST_F(ListFixture, MoveItemsKeepsBlocksInOrder)
{
	for (const char* n : {"A", "B", "C", "D", "E", "F", "G"})
		Add(n);
	// Row 1 with two children (rows 2 and 3): make them its children by level.
	list.RemoveAllItems();
	Row* A = Add("A");
	Row* B = Add("B");
	Add("b", B);
	Add("c", B);
	Add("D");
	Add("E");
	Add("F");
	ASSERT_EQ(Order(), "ABbcDEF");
	PList rows;
	rows.AddItem(B);
	// The index is read in the order before the move: 6 means in front of F, although B and its
	// two children end up at 3 to 5 once they have left their old place.
	list.MoveItems(&rows, 6, true);
	EXPECT_EQ(Order(), "ADEBbcF");
	list.MoveItems(&rows, 4, true);  // inside its own block: nothing
	EXPECT_EQ(Order(), "ADEBbcF");
	list.MoveItems(&rows, 0, true);
	EXPECT_EQ(Order(), "BbcADEF");
	// An index of -1 stands for the end of the list.
	list.MoveItems(&rows, -1, true);
	EXPECT_EQ(Order(), "ADEFBbc");
	PList two;
	two.AddItem(A);
	two.AddItem(list.ItemAt(2));     // E
	list.MoveItems(&two, 4, false);  // before B: A and E keep their order
	EXPECT_EQ(Order(), "DFAEBbc");
	// Moving a row onto its own place succeeds with 0, while a target inside its own block is
	// refused with -1. Neither changes the order.
	EXPECT_EQ(list.MoveItem(A, list.IndexOf(A), false), 0);
	EXPECT_EQ(list.MoveItem(B, list.IndexOf(B) + 1, true), -1);
	EXPECT_EQ(Order(), "DFAEBbc");
	EXPECT_EQ(list.MoveItem(A, 0, false), 0);
	EXPECT_EQ(Order(), "ADFEBbc");
}

// #pragma mark - drops

namespace {

int32 sDropHookCalls = 0;
int32 sDropHookRows = 0;

void CountDrops(UIList*, PPoint, PList* rows, PMessage*)
{
	sDropHookCalls++;
	sDropHookRows = rows->CountItems();
}

// Builds the message a dragged row would carry. The row travels as a bare pointer, which means
// something only inside the process that made it, so the process id goes along as a stamp; without
// it the list discards the drop.
PMessage RowDrag(UIListItem* row, PPoint drop, bool stamped = true)
{
	PMessage message(kListDragWhat);
	message.AddPointer("itemptr", row);
	message.AddInt32("old_index", 0);
	if (stamped)
		message.AddInt64("source_team", (int64)getpid());
	message.AddPoint("drop_point", drop);
	return message;
}

}  // namespace

TEST_F(ListFixture, MarkerFollowsTheDragAndTheDropReorders)
{
	list.SetListFlags(UI_LIST_DROP_TARGET | UI_LIST_DRAG_ROWS);
	for (const char* n : {"0", "1", "2", "3", "4", "5"})
		Add(n);
	list.Relayout(true);
	PMessage drag = RowDrag(list.ItemAt(1), PPoint());
	// Row 4 spans 172..188: its upper half puts the marker before it, its lower half after.
	list.MouseMoved(PPoint(50, 174), UITransit::kInside, &drag);
	EXPECT_EQ(list.DropIndex(), 4);
	EXPECT_FALSE(list.IsDropAfter());
	list.MouseMoved(PPoint(50, 186), UITransit::kInside, &drag);
	EXPECT_TRUE(list.IsDropAfter());
	// Past the last row: after the last row.
	list.MouseMoved(PPoint(50, 280), UITransit::kInside, &drag);
	EXPECT_EQ(list.DropIndex(), 5);
	EXPECT_TRUE(list.IsDropAfter());
	list.MouseMoved(PPoint(50, 174), UITransit::kInside, &drag);
	list.MouseMoved(PPoint(50, 174), UITransit::kExited, &drag);
	EXPECT_EQ(list.DropIndex(), -1);
	// Leaving the list hides the marker but keeps the last position. The drop that comes after the
	// exit still lands in front of row 4, giving 023145.
	EXPECT_EQ(list.LastDropIndex(), 4);
	PMessage drop = RowDrag(list.ItemAt(1), PPoint(50, 174));
	EXPECT_TRUE(UIList::HandleDrop(&list, &drop));
	EXPECT_EQ(Order(), "023145");
	// Outside the list's frame, or without a drop point: someone else's.
	PMessage outside = RowDrag(list.ItemAt(1), PPoint(500, 174));
	// False leaves the message to other receivers. True means the list has dealt with it, even
	// where it discards the drop without moving a row.
	EXPECT_FALSE(UIList::HandleDrop(&list, &outside));
	PMessage other(FourCC('D', 'R', 'c', 'h'));
	other.AddPoint("drop_point", PPoint(50, 174));
	EXPECT_FALSE(UIList::HandleDrop(&list, &other));
}

TEST_F(ListFixture, DropsOfDeadOrForeignRowsAreDiscarded)
{
	list.SetListFlags(UI_LIST_DROP_TARGET);
	list.SetDropHook(CountDrops);
	for (const char* n : {"0", "1", "2", "3"})
		Add(n);
	list.Relayout(true);
	sDropHookCalls = 0;
	PMessage probe = RowDrag(list.ItemAt(0), PPoint());
	list.MouseMoved(PPoint(50, 102), UITransit::kInside, &probe);
	// A row deleted during the drag.
	UIListItem* doomed = list.ItemAt(3);
	PMessage drop = RowDrag(doomed, PPoint(50, 102));
	// The message still holds the address of the removed row. A pointer from a drop therefore has
	// to be looked up among the living rows before it is dereferenced.
	list.RemoveItem(doomed, false);
	EXPECT_TRUE(UIList::HandleDrop(&list, &drop));
	EXPECT_EQ(Order(), "012");
	// A pointer that never was a row, and a drag without this process's stamp.
	PMessage bogus = RowDrag(reinterpret_cast<UIListItem*>(0x1234), PPoint(50, 102));
	EXPECT_TRUE(UIList::HandleDrop(&list, &bogus));
	PMessage foreign = RowDrag(list.ItemAt(2), PPoint(50, 102), false);
	EXPECT_TRUE(UIList::HandleDrop(&list, &foreign));
	EXPECT_EQ(Order(), "012");
	// Discarded drops must not reach the hook either, and they clear the marker that the probe had
	// set.
	EXPECT_EQ(sDropHookCalls, 0);
	EXPECT_EQ(list.DropIndex(), -1);

	// Rows of another list go to the drop hook; nothing moves between lists.
	UIList other(PRect(300, 0, 400, 100), "other", 0, nullptr);
	other.AddItem(new Row("z"));
	PMessage across = RowDrag(other.ItemAt(0), PPoint(50, 102));
	EXPECT_TRUE(UIList::HandleDrop(&list, &across));
	// The hook is told of one row, while that row stays in its own list: carrying it over is left
	// to the hook.
	EXPECT_EQ(sDropHookCalls, 1);
	EXPECT_EQ(sDropHookRows, 1);
	EXPECT_EQ(other.CountItems(), 1);

	// Files only with 0x40 and 0x8.
	PMessage files(FourCC('_', 'D', 'R', 'P'));
	files.AddString("file", "\\tmp\\x.mid");
	files.AddPoint("drop_point", PPoint(50, 102));
	EXPECT_FALSE(UIList::HandleDrop(&list, &files));
	list.SetListFlags(0x48);
	EXPECT_TRUE(UIList::HandleDrop(&list, &files));
	EXPECT_EQ(sDropHookCalls, 2);
	// For files the hook is called with an empty list of rows.
	EXPECT_EQ(sDropHookRows, 0);
}

TEST(ListInWindow, DropHandlerReachesOnlyLiveAttachedLists)
{
	InstallServicesOnce();
	HeadlessWindow window(PRect(100, 100, 500, 400));
	UIList* list = new UIList(PRect(0, 0, 200, 200), "list", UI_LIST_DROP_TARGET, nullptr);
	PMessage probe;
	{
		// The window thread's part, under its lock; the drops below take it themselves.
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(list);
		list->ResizeTo(200, 200, false);
		for (const char* n : {"a", "b", "c"})
			list->AddItem(new Row(n));
		list->Relayout(true);
		probe = RowDrag(list->ItemAt(0), PPoint());
		list->MouseMoved(PPoint(50, 50), UITransit::kInside, &probe);  // after row 2
	}
	PMessage drop = RowDrag(list->ItemAt(0), PPoint(50, 50));
	PMessage reply;
	// The new order is checked right after this call, so the test relies on the handler having run
	// by the time the post returns.
	ASSERT_EQ(window->PostMessage(&drop, nullptr, &reply), P_OK);
	EXPECT_STREQ(list->ItemAt(2)->Name(), "a");

	// Detached: the window's handler passes it nothing; attached again, it does.
	window->RootElement()->RemoveChild(list);
	PMessage again = RowDrag(list->ItemAt(2), PPoint(50, 40));
	ASSERT_EQ(window->PostMessage(&again, nullptr, &reply), P_OK);
	EXPECT_STREQ(list->ItemAt(2)->Name(), "a");
	{
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(list);
		// The probe still points at the row "a", now at index 2: a move keeps the row object and
		// changes only its position.
		list->MouseMoved(PPoint(50, 2), UITransit::kInside, &probe);  // before row 0
	}
	PMessage back = RowDrag(list->ItemAt(2), PPoint(50, 2));
	ASSERT_EQ(window->PostMessage(&back, nullptr, &reply), P_OK);
	EXPECT_STREQ(list->ItemAt(0)->Name(), "a");

	// Destroyed: later drops reach no freed list.
	window->RootElement()->RemoveChild(list);
	// The list is taken out of the window first and then belongs to the test, which has to delete
	// it.
	delete list;
	PMessage late(kListDragWhat);
	late.AddPoint("drop_point", PPoint(50, 40));
	ASSERT_EQ(window->PostMessage(&late, nullptr, &reply), P_OK);
}

TEST(ListInWindow, HundredThousandRowsShowOnlyTheView)
{
	InstallServicesOnce();
	HeadlessWindow window(PRect(100, 100, 500, 400));
	// The test lays out, scrolls and turns the wheel in the window thread's place.
	UIHierarchyLocker locker(window.Get());
	UIList* list = new UIList(PRect(0, 0, 200, 200), "list", 0, nullptr);
	// The group is 216 wide: 200 for the list and 16 for the vertical bar at its right.
	UIScrollGroup* group =
		new UIScrollGroup(PRect(0, 0, 216, 200), "scroller", 0, 2, list, nullptr);
	window->RootElement()->AddChild(group);
	group->ResizeTo(216, 200, false);
	// Updates are off while the rows are added, so that the list need not be arranged anew for
	// each of the 100000.
	list->SetAutoUpdate(false);
	for (int32 i = 0; i < 100000; i++)
		list->AddItem(new Row("r", 18));
	list->SetAutoUpdate(true);
	group->Layout(216, 200, false);
	EXPECT_EQ(list->GetContentRect(nullptr, nullptr).bottom, 100000 * 20 - 2);
	// A view of 200 holds ten steps of 20; the eleventh row allows for one that is cut at an edge.
	EXPECT_LE(list->CountRowsInView(), 11);
	// Only the rows of the view are in the element tree.
	EXPECT_LE(list->CountChildren(), 11);
	EXPECT_EQ(list->ItemAt(0)->Parent(), list);
	EXPECT_EQ(list->ItemAt(50)->Parent(), nullptr);
	list->ScrollTo(PPoint(0, 1000000));
	EXPECT_LE(list->CountRowsInView(), 11);
	EXPECT_EQ(list->ItemAt(0)->Parent(), nullptr);
	EXPECT_EQ(list->ItemAt(50000)->Parent(), list);
	// 1000000 / 20 = 50000, so exactly this row stands at the top of the view.
	EXPECT_EQ(list->ItemAt(50000)->Frame().top, 0);
	EXPECT_EQ(list->ItemAtPoint(PPoint(10, 5), UIList::kAnyParent), 50000);
	// The wheel over a row reaches the bar.
	list->ItemAt(50000)->MouseWheel(UIMouseEvent(PPoint(10, 5)), -5);
	// The sign is reversed: a wheel amount of -5 raises the offset by 5.
	EXPECT_EQ(list->ScrollOffset().y, 1000005);
}

// #pragma mark - rows under the mouse

namespace {

// Here events pass through a real window and its thread, unlike in ListFixture. The list lies at
// the window's origin, so rows start at y 0, 18, 36, 54, 72 and 90.
struct RowMouseFixture : testing::Test {
	void SetUp() override
	{
		InstallServicesOnce();
		sReports.clear();
		window = std::make_unique<HeadlessWindow>(PRect(100, 100, 500, 400));
		list = new UIList(PRect(0, 0, 200, 200), "list", UI_LIST_DRAG_ROWS | UI_LIST_DROP_TARGET,
			Record);
		(*window)->RootElement()->AddChild(list);
		window->Locked([&] { list->ResizeTo(200, 200, false); });
		for (const char* n : {"0", "1", "2", "3", "4", "5"})
			list->AddItem(new Row(n));
		list->Relayout(true);
	}
	std::string Order() const
	{
		std::string order;
		for (int32 i = 0; i < list->CountItems(); i++)
			order += list->ItemAt(i)->Name();
		return order;
	}
	// The pointer state is set before each event, so code that polls the pointer finds what the
	// event says. Idle comes last because the tests read the reports and the selection straight
	// after a click.
	void Click(int32 x, int32 y, uint32 buttons = 1, int32 clicks = 1)
	{
		window->Native()->SetPointer(x, y, buttons);
		window->Inject(kPlatEventMouseDown, x, y, buttons, clicks);
		window->Native()->SetPointer(x, y, 0);
		window->Inject(kPlatEventMouseUp, x, y);
		window->Idle();
	}
	std::unique_ptr<HeadlessWindow> window;
	// The window's root element holds the list as a child; the fixture itself does not delete it.
	UIList* list = nullptr;
};

}  // namespace

TEST_F(RowMouseFixture, ClicksSelectReportAndToggleTheExpander)
{
	list->SetListFlags(UI_LIST_DROP_TARGET);  // no drags: the notice goes out at once
	Click(50, 20);                            // row 1
	EXPECT_EQ(sReports, (Reports{{2, 1}}));
	EXPECT_TRUE(list->ItemAt(1)->IsSelected());
	sReports.clear();
	Click(50, 20, 2);  // secondary: code 4, the selection stays
	EXPECT_EQ(sReports, (Reports{{4, 1}}));
	sReports.clear();
	Click(50, 20);
	Click(50, 20, 1, 2);
	// Only the last notice is compared, since the clicks before it send notices of their own.
	EXPECT_EQ(sReports.back(), std::make_pair(1, 1));
	// The expander of a row with children toggles it and leaves the selection alone.
	Row* child = new Row("c");
	list->AddItem(child, -1, list->ItemAt(2));
	list->Relayout(true);
	sReports.clear();
	Click(5, 36 + 4);  // row 2 at top 36: the box (2, 2, 9, 9) from the row's left
	EXPECT_FALSE(list->ItemAt(2)->IsExpanded());
	EXPECT_EQ(sReports, (Reports{{6, 2}}));
	EXPECT_TRUE(list->ItemAt(1)->IsSelected());
}

TEST_F(RowMouseFixture, AHeldRowIsDraggedToANewPlace)
{
	// Row 1 (18..34) held until the press becomes a drag (the hold time, however slowly the
	// press thread runs), then let go over the lower half of row 4 (72..88): it moves after row 4.
	static std::atomic<int32> sDrags;
	// A static can be used in the hook without a capture, but it keeps its value between runs of
	// the test and must be reset. It is atomic because the hook runs on a different thread from
	// the one that waits here.
	sDrags = 0;
	list->SetDragMessageHook([](UIList*, UIListItem*, PMessage*) { sDrags++; });
	window->Native()->SetPointer(50, 24, 1);
	window->Inject(kPlatEventMouseDown, 50, 24, 1, 1);
	ASSERT_TRUE(WaitUntil([&] { return sDrags.load() == 1; }));
	window->Native()->SetPointer(50, 86, 0);
	window->Inject(kPlatEventMouseUp, 50, 86);
	window->Idle();
	// The move happens on another thread, so the order is polled first. The comparison after it
	// repeats the check to print the actual order on failure.
	EXPECT_TRUE(WaitUntil([&] { return Order() == "023415"; }));
	EXPECT_EQ(Order(), "023415");
	// A drag that ends where it began counts as a click: the notice is delivered.
	sReports.clear();
	window->Native()->SetPointer(50, 6, 1);
	window->Inject(kPlatEventMouseDown, 50, 6, 1, 1);
	ASSERT_TRUE(WaitUntil([&] { return sDrags.load() == 2; }));
	// The pointer has moved by two pixels and is still over row 0, so the drop changes nothing.
	window->Native()->SetPointer(52, 8, 0);
	window->Inject(kPlatEventMouseUp, 52, 8);
	window->Idle();
	EXPECT_FALSE(sReports.empty());
	// A quick click delivers at once and drags nothing.
	Click(50, 42);
	EXPECT_EQ(Order(), "023415");
}
