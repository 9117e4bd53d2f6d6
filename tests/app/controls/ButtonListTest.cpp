// The drawn button list: box sizes by item count, insertion points armed and filled in order,
// presses on items in its three modes, the "Remove Chord" menu and a label cut at its box.
#include <gtest/gtest.h>

#include "app/controls/UIButtonList.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kPress = FourCC('i', 't', 'e', 'm');
constexpr uint32 kRelease = FourCC('u', 'p', 'u', 'p');
constexpr int32 kWidth = 60;
constexpr int32 kHeight = 24;
constexpr int32 kGap = 14;

class ButtonListTest : public ControlWindowTest {
protected:
	UIButtonList* Build(bool insertionPoints, bool mouse, bool selectable, int32 items)
	{
		PMessage press(kPress);
		PMessage release(kRelease);
		UIButtonList* list = new UIButtonList(insertionPoints, false, mouse, selectable, kWidth,
			kHeight, &press, &release, kGap);
		for (int32 i = 0; i < items; i++)
			list->AddItem(kLabels[i % 4], &data[i % 4], 0, i == 3);
		Attach(list, PRect(10, 10, 700, 10 + kHeight));
		return list;
	}
	// Where item i or insertion point i begins, with the base sizes.
	float ItemLeft(int32 i, bool insertionPoints) const
	{
		return insertionPoints ? 10 + (float)(i * (12 + kGap + kWidth + kGap) + 12 + kGap)
							   : 10 + (float)(i * (kWidth + kGap));
	}
	float PointLeft(int32 i) const { return 10 + (float)(i * (12 + kGap + kWidth + kGap)); }
	// A press in the middle of insertion box i.
	void PressPoint(int32 i) { Click(PPoint(PointLeft(i) + 6, 10 + 12)); }

	static constexpr const char* kLabels[4] = {"C", "F", "G", "Am"};
	int data[4] = {};
	PostedMessages presses{window.Get(), kPress};
	PostedMessages releases{window.Get(), kRelease};
};

}  // namespace

TEST_F(ButtonListTest, BoxesGetNarrowerAsItemsAreAdded)
{
	struct Case {
		int32 items;
		int32 width;
		int32 gap;
	};
	const Case cases[] = {{8, 60, 14}, {9, 56, 10}, {12, 45, 5}, {15, 35, 4}, {16, 24, 0}};
	for (const Case& test : cases) {
		UIButtonList list(false, false, true, false, kWidth, kHeight, nullptr, nullptr, kGap);
		for (int32 i = 0; i < test.items; i++)
			list.AddItem("C", nullptr, 0, false);
		TestCanvas canvas(1400, 40, 0xFFFFFFFF);
		list.Draw(&canvas.bitmap);
		EXPECT_EQ(list.ItemWidth(), test.width) << test.items;
		EXPECT_EQ(list.Gap(), test.gap) << test.items;
		list.CalcPreferredSize();
		float w = 0, h = 0;
		list.GetPreferredSize(&w, &h);
		EXPECT_EQ(w, test.items * (test.width + test.gap)) << test.items;
		EXPECT_EQ(h, kHeight);
	}
	// With 16 items the boxes touch: the second box's left edge follows the first's right one.
	UIButtonList crowded(false, false, true, false, kWidth, kHeight, nullptr, nullptr, kGap);
	for (int32 i = 0; i < 16; i++)
		crowded.AddItem("", nullptr, 0xFF00AA00, false);
	TestCanvas canvas(500, 40, 0xFFFFFFFF);
	crowded.Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(12, 10), 0xFFEEEEEEu);
	EXPECT_NE(canvas.At(23, 10), 0xFFFFFFFFu);
	EXPECT_NE(canvas.At(24, 10), 0xFFFFFFFFu);
}

TEST_F(ButtonListTest, AnArmedInsertionPointTakesItemsInOrder)
{
	UIButtonList* list = Build(true, true, false, 2);
	// Without an armed point or a current item nothing is put anywhere.
	Locked([&] { list->InsertItem("X", nullptr, 0, false); });
	EXPECT_EQ(list->CountItems(), 2);

	PressPoint(1);
	EXPECT_TRUE(list->InsertMode());
	EXPECT_EQ(list->CurrentIndex(), 1);
	PressPoint(1);
	EXPECT_FALSE(list->InsertMode());
	EXPECT_EQ(list->CurrentIndex(), -1);
	PressPoint(2);
	EXPECT_EQ(list->CurrentIndex(), 2);
	Locked([&] {
		for (const char* label : {"Dm", "Em", "E7"})
			list->InsertItem(label, nullptr, 0, false);
	});
	ASSERT_EQ(list->CountItems(), 5);
	std::vector<std::string> labels;
	for (int32 i = 0; i < list->CountItems(); i++)
		labels.push_back(list->ItemLabel(i));
	EXPECT_EQ(labels, (std::vector<std::string>{"C", "F", "Dm", "Em", "E7"}));
	EXPECT_TRUE(list->InsertMode());
	EXPECT_EQ(list->CurrentIndex(), 5);
	EXPECT_EQ(list->ItemData(5), nullptr);
	// A press beside an insertion box, above it, hits nothing.
	Click(PPoint(PointLeft(0) + 6, 10 + 2));
	EXPECT_EQ(list->CurrentIndex(), 5);
	EXPECT_EQ(presses.Count(), 0);
}

TEST_F(ButtonListTest, PressesMakeItemsCurrentAndTheMenuRemovesThem)
{
	UIButtonList* list = Build(true, true, false, 3);
	// A press below the label, still inside the element, hits the item.
	Click(PPoint(ItemLeft(1, true) + 30, 10 + kHeight - 2));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; }));
	EXPECT_EQ(list->CurrentIndex(), 1);
	EXPECT_EQ(presses.At(0)->GetPointer("dataptr"), &data[1]);
	EXPECT_STREQ(presses.At(0)->GetString("label"), "F");
	// Pressed again it stops being current; releases are posted every time.
	Click(PPoint(ItemLeft(1, true) + 30, 20));
	EXPECT_EQ(list->CurrentIndex(), -1);
	EXPECT_TRUE(WaitUntil([&] { return releases.Count() == 2; }));

	// A right press in a gap, while an item is current, opens the menu.
	Click(PPoint(ItemLeft(2, true) + 30, 20));
	UIPopupMenu::QueueChoice("Remove Chord");
	const PPoint gap(ItemLeft(0, true) + kWidth + 4, 20);
	window.Press((int32)gap.x, (int32)gap.y, 2);
	window.Release((int32)gap.x, (int32)gap.y);
	window.Idle();
	EXPECT_EQ(UIPopupMenu::CountQueuedChoices(), 0);
	ASSERT_EQ(list->CountItems(), 2);
	EXPECT_STREQ(list->ItemLabel(1), "F");
	EXPECT_EQ(list->CurrentIndex(), -1);
}

TEST_F(ButtonListTest, SelectionModeReportsCurrentItemModeDoesNot)
{
	UIButtonList* selecting = Build(false, true, true, 4);
	Click(PPoint(ItemLeft(3, false) + 10, 20));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 1; }));
	EXPECT_FALSE(presses.At(0)->GetBool("enabled"));
	EXPECT_TRUE(selecting->ItemAt(3)->selected);
	Click(PPoint(ItemLeft(0, false) + 10, 20));
	ASSERT_TRUE(WaitUntil([&] { return presses.Count() == 2; }));
	EXPECT_TRUE(presses.At(1)->GetBool("enabled"));
	EXPECT_FALSE(selecting->ItemAt(3)->selected);
	// In the gap nothing is hit.
	Click(PPoint(ItemLeft(0, false) + kWidth + 2, 20));
	EXPECT_TRUE(selecting->ItemAt(0)->selected);
	window->RootElement()->RemoveChild(selecting);
	delete selecting;

	UIButtonList* current = Build(false, true, false, 2);
	Click(PPoint(ItemLeft(1, false) + 10, 20));
	EXPECT_EQ(current->CurrentIndex(), 1);
	Click(PPoint(ItemLeft(1, false) + 10, 20));
	EXPECT_EQ(current->CurrentIndex(), -1);
	window->RootElement()->RemoveChild(current);
	delete current;

	// With the mouse flag off nothing reacts, not even the release.
	const int32 before = releases.Count();
	UIButtonList* deaf = Build(true, false, false, 2);
	Click(PPoint(ItemLeft(0, true) + 10, 20));
	EXPECT_EQ(deaf->CurrentIndex(), -1);
	EXPECT_EQ(presses.Count(), 2);
	EXPECT_EQ(releases.Count(), before);
}

TEST_F(ButtonListTest, ALongLabelStartsInsideItsBoxAndStopsAtItsEdge)
{
	UIButtonList list(false, false, true, false, kWidth, kHeight, nullptr, nullptr, kGap);
	list.AddItem("MMMMMMMMMMMMMMMMMMMM", nullptr, 0, false);
	TestCanvas canvas(200, 40, 0xFFFFFFFF);
	list.Draw(&canvas.bitmap);
	bool inside = false;
	for (int32 y = 1; y < kHeight - 1; y++) {
		inside = inside || (canvas.At(2, y) & 0xFF) < 0x80;
		// Past the box only the background: no text spills into the gap.
		EXPECT_EQ(canvas.At(kWidth + 1, y), 0xFFFFFFFFu) << y;
	}
	EXPECT_TRUE(inside);
}
