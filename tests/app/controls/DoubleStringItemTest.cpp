// The two-text list row: its size with a column or a second line, where it draws both texts,
// and a row outside the list's visible part.
#include <cmath>

#include <gtest/gtest.h>

#include "app/controls/UIDoubleStringItem.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/containers/UIList.h"

#include "ControllerTestSupport.h"

namespace {

float LineHeight()
{
	PFont* font = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0, d = 0, l = 0;
	font->GetHeight(&a, &d, &l);
	font->Release();
	return (float)(a - d + l);
}

// Whether any pixel of the area differs from the fill.
bool Inked(const TestCanvas& canvas, int32 left, int32 top, int32 right, int32 bottom, uint32 fill)
{
	for (int32 y = top; y < bottom; y++)
		for (int32 x = left; x < right; x++)
			if (canvas.At(x, y) != fill)
				return true;
	return false;
}

}  // namespace

TEST(DoubleStringItem, AColumnKeepsOneLineAndColumnZeroAddsASecond)
{
	PinControlTestFonts();
	const float E = LineHeight();
	UIDoubleStringItem column("Weight", "0.50", 300);
	UIDoubleStringItem lines("Synth", "Vendor  (3 presets)", 0);
	int32 w = 0, h = 0;
	PText2 probe("Weight", nullptr, 0xFF000000);
	probe.GetRotatedSize(&w, &h);
	column.CalcPreferredSize();
	float width, height;
	column.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, (float)w);
	EXPECT_EQ(height, h + 1 + std::floor(0.4f * E));
	EXPECT_EQ(column.FirstLineOffset(), 1 + std::floor(0.2f * E));

	lines.CalcPreferredSize();
	lines.GetPreferredSize(&width, &height);
	const float first = h + 1 + std::floor(0.4f * E);
	EXPECT_EQ(lines.SecondLineOffset(), first - 2);
	EXPECT_EQ(height, first + h);
	// The row's size follows its preferred size exactly.
	float minHeight, maxHeight;
	lines.GetSizing(nullptr, nullptr, &minHeight, &maxHeight, nullptr, nullptr);
	EXPECT_EQ(minHeight, height);
	EXPECT_EQ(maxHeight, height);
}

TEST_F(ControllerTest, TwoTextRowsDrawBesideOrBelowAndOnlyInsideTheList)
{
	UIList* list = new UIList(PRect(0, 0, 500, 100), "list", 0, nullptr);
	Window()->RootElement()->AddChild(list);
	{
		UIHierarchyLocker locker(Window());
		list->ResizeTo(500, 100, false);
	}
	UIDoubleStringItem* column = new UIDoubleStringItem("Weight", "0.50", 300);
	UIDoubleStringItem* lines = new UIDoubleStringItem("Synth", "Vendor", 0);
	list->AddItem(column);
	list->AddItem(lines);
	ASSERT_TRUE(Window()->LockHierarchy());
	list->Relayout(true);
	Window()->UnlockHierarchy();

	// The rows are drawn as the window draws them, under its hierarchy lock.
	ASSERT_TRUE(Window()->LockHierarchy());
	float contentIndent = 0, levelIndent = 0;
	list->GetSpacing(&contentIndent, &levelIndent, nullptr);
	const int32 x = (int32)contentIndent;
	const PRect c = column->Frame();
	TestCanvas canvas(600, 200, 0xFFFFFFFF);
	column->Draw(&canvas.bitmap);
	const int32 top = (int32)c.top, bottom = (int32)c.bottom;
	EXPECT_TRUE(Inked(canvas, x, top, x + 60, bottom, 0xFFFFFFFF));
	EXPECT_FALSE(Inked(canvas, x + 80, top, x + 300, bottom, 0xFFFFFFFF));
	EXPECT_TRUE(Inked(canvas, x + 300, top, x + 360, bottom, 0xFFFFFFFF));

	const PRect l = lines->Frame();
	TestCanvas second(600, 200, 0xFFFFFFFF);
	lines->Draw(&second.bitmap);
	const int32 middle = (int32)(l.top + lines->SecondLineOffset());
	EXPECT_TRUE(Inked(second, x, (int32)l.top, x + 60, middle, 0xFFFFFFFF));
	EXPECT_TRUE(Inked(second, x, middle, x + 60, (int32)l.bottom, 0xFFFFFFFF));
	EXPECT_FALSE(Inked(second, x + 80, (int32)l.top, 590, (int32)l.bottom, 0xFFFFFFFF));

	// Below the list's visible part, a row draws nothing at all.
	list->ResizeTo(500, c.Height(), false);
	TestCanvas gone(600, 200, 0xFFFFFFFF);
	lines->Draw(&gone.bitmap);
	Window()->UnlockHierarchy();
	EXPECT_FALSE(Inked(gone, 0, 0, 600, 200, 0xFFFFFFFF));
}
