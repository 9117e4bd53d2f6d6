// Text rows and image rows: sizes, placement of the texts, colours against what lies under the
// row, help tips, drag images.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PNativeFont.h"
#include "graphics/PText2.h"
#include "ui/containers/UIImageItem.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"

#include "ContainersTestSupport.h"

namespace {

// Both face names resolve to one DejaVu file, so text sizes do not depend on what the machine has
// installed under those names. The tests call this before they create a row.
void PinFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// The descent is subtracted, so it is expected as a negative number: an ascent of 12, a descent of
// -3 and a leading of 1 would give 16.
float LineHeight()
{
	PFont* font = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0, d = 0, l = 0;
	font->GetHeight(&a, &d, &l);
	font->Release();
	return (float)(a - d + l);
}

}  // namespace

TEST(TextRow, SizesAndColumnPlacement)
{
	PinFonts();
	UIStringItem row("Name");
	int32 tw = 0, th = 0;
	row.TextObject()->GetRotatedSize(&tw, &th);
	const float L = LineHeight();
	row.CalcPreferredSize();
	float w, h;
	row.GetPreferredSize(&w, &h);
	EXPECT_EQ(w, tw);
	// With a line height of 16 the paddings come to floor(6.4) = 6 for the row and floor(3.2) = 3
	// above the text: the row is th + 7 high and its text starts at 4.
	EXPECT_EQ(h, th + 1 + std::floor(0.4f * L));
	EXPECT_EQ(row.TextTop(), 1 + std::floor(0.2f * L));
	// A negative width reserves that many pixels beside the name, here 96 whatever the date
	// measures. A width of 0, below, puts the column text on a second line instead, and the two
	// heights add up.
	row.SetColumnText(-96, "2026-12-19", nullptr);
	row.CalcPreferredSize();
	row.GetPreferredSize(&w, &h);
	EXPECT_EQ(w, tw + 96);
	row.SetColumnText(0, "second line", nullptr);
	row.CalcPreferredSize();
	row.GetPreferredSize(&w, &h);
	int32 cw = 0, ch = 0;
	row.ColumnTextObject()->GetRotatedSize(&cw, &ch);
	EXPECT_EQ(h, th + 1 + std::floor(0.4f * L) + ch + 1 + std::floor(0.4f * L));
	EXPECT_EQ(row.ColumnTop(), th + 1 + std::floor(0.4f * L) + 1 + std::floor(0.2f * L));
	EXPECT_EQ(row.Frame(), PRect(0, 0, 1, 1));  // no size flag: the row keeps its size
}

TEST(TextRow, DrawsOnlyInsideTheListAndReadsOnTheBackground)
{
	PinFonts();
	InstallServicesOnce();
	HeadlessWindow window(PRect(100, 100, 500, 400));
	// The test draws the row itself: the window thread must not paint meanwhile.
	UIHierarchyLocker locker(window.Get());
	UIList* list = new UIList(PRect(0, 0, 200, 100), "list", 0, nullptr);
	window->RootElement()->AddChild(list);
	list->ResizeTo(200, 100, false);
	UIListItem* row = list->AddString("A fairly long name that does not fit the list at all");
	list->Relayout(true);
	// Bounds are put back after drawing; the text on a light background is black.
	Canvas canvas(300, 200, 0xFFFFFFFF);
	canvas.bitmap.SetBounds(PRect(0, 0, 300, 200));
	row->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.bitmap.Bounds(), PRect(0, 0, 300, 200));
	bool black = false;
	// The packed colour is compared as one number, so a red part below 0x40 is enough to count as
	// dark.
	for (int32 y = 0; y < 20; y++)
		for (int32 x = 12; x < 60; x++)
			black = black || (canvas.At(x, y) & 0xFFFFFF) < 0x404040;
	EXPECT_TRUE(black);
	for (int32 y = 0; y < 200; y++)
		ASSERT_EQ(canvas.At(250, y), 0xFFFFFFFFu);  // nothing beyond the list
	// The help tip exists only while the text is cut off: the long name gives one, "Short" takes
	// it away again.
	row->PrepareHelpText(PPoint());
	EXPECT_NE(row->HelpText(), nullptr);
	static_cast<UIStringItem*>(row)->SetText("Short");
	row->PrepareHelpText(PPoint());
	EXPECT_EQ(row->HelpText(), nullptr);
}

TEST(ImageRow, PlacementSizeAndDragImage)
{
	PinFonts();
	uint32* pixels = static_cast<uint32*>(malloc(30 * 40 * 4));
	for (int32 i = 0; i < 30 * 40; i++)
		pixels[i] = 0xFF00FF00;
	PBitmap* image = new PBitmap(PRect(0, 0, 30, 40), 4, pixels);
	UIList list(PRect(0, 0, 200, 300), "list", 0, nullptr);
	UIImageItem* row = new UIImageItem("Picture", image, true, 0.5f);
	list.AddItem(row);
	list.Relayout(true);
	float w, h;
	row->GetPreferredSize(&w, &h);
	EXPECT_EQ(h, 42);  // the image's height + 2
	EXPECT_EQ(row->ImageRect(), PRect(12, 1, 42, 41));
	PBitmap drag;
	bool owns = true;
	PPoint hot;
	// A grip inside the image keeps its place: 20 - 12 and 11 - 1 give (8, 10). The bitmap borrows
	// the row's pixels, hence owns is false. A grip beside the image, at x 150 below, falls back
	// to the image's centre.
	EXPECT_TRUE(row->MakeDragImage(&drag, &owns, &hot, PPoint(20, 11)));
	EXPECT_FALSE(owns);
	EXPECT_EQ(drag.Pixels(), pixels);
	EXPECT_EQ(hot, PPoint(8, 10));
	EXPECT_TRUE(row->MakeDragImage(&drag, &owns, &hot, PPoint(150, 11)));
	EXPECT_EQ(hot, PPoint(15, 20));
	Canvas canvas(200, 300);
	row->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(20, 20), 0xFF00FF00u);
	// Not adopted: the row keeps a copy and the caller's image survives the row.
	PBitmap mine(PRect(0, 0, 2, 2), 4, pixels);
	UIImageItem other("x", nullptr, false, 0);
	other.SetImage(&mine, false, 0);
	EXPECT_NE(other.Image(nullptr, nullptr)->Pixels(), pixels);
	// The test frees the row's copy itself, pixels first because they are reached through the
	// bitmap; the row is then given no image, so it stops pointing at deleted memory.
	free(other.Image(nullptr, nullptr)->Pixels());
	delete other.Image(nullptr, nullptr);
	other.SetImage(nullptr, false, 0);
	UIImageItem plain("no image", nullptr, false, 0);
	EXPECT_FALSE(plain.MakeDragImage(&drag, &owns, &hot, PPoint()));
}
