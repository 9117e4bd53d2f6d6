// Tab groups (tabs, selection callbacks, wrap layout, hit test by alpha) and collapsible views.
#include <string>

#include <gtest/gtest.h>

#include "graphics/PDirectRenderer.h"
#include "graphics/PNativeFont.h"
#include "ui/containers/UICollapsableView.h"
#include "ui/containers/UITabGroup.h"

#include "ContainersTestSupport.h"

namespace {

void PinFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Arial", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

std::string sEvents;

void OnSelect(UITabGroup*, int32 index)
{
	sEvents += "sel" + std::to_string(index) + " ";
}

void OnActivate(UITabGroup*, int32 index, uint32 code)
{
	sEvents.append(code == kTabSelected ? "S" : "D").append(std::to_string(index)).append(" ");
}

struct TabFixture : testing::Test {
	void SetUp() override
	{
		PinFonts();
		InstallServicesOnce();
		sEvents.clear();
		window = std::make_unique<HeadlessWindow>(PRect(100, 100, 600, 400));
		group = new UITabGroup(PRect(0, 0, 400, 200), "tabgroup2", UI_TABS_WRAP);
		group->SetSelectionCallback(OnSelect);
		for (const char* name : {"Song", "Mixer", "Phrases", "Chords"}) {
			pages.push_back(new ScrolledElement(PRect(0, 0, 10, 10)));
			pages.back()->SetName(name);
			group->AddTab(std::string(name) == "Mixer" ? nullptr : name, pages.back(), -1,
				OnActivate);
		}
		{
			UIHierarchyLocker locker(window->Get());
			(*window)->RootElement()->AddChild(group);
			group->ResizeTo(400, 200, false);
			group->Layout(400, 200, false);
		}
		// The window thread lays the tree out again after these changes: let it finish first,
		// so that it never lays the group out again in the middle of a test.
		window->Idle();
	}
	std::unique_ptr<HeadlessWindow> window;
	UITabGroup* group = nullptr;
	std::vector<UIElement*> pages;
};

}  // namespace

TEST_F(TabFixture, LabelsPagesAndWrapLayout)
{
	EXPECT_EQ(group->IndexOfTab("Mixer"), 1);  // the page's name stood in for the label
	EXPECT_EQ(group->IndexOfTab("Nothing"), -1);
	EXPECT_EQ(group->IndexOfContent("Chords"), 3);
	EXPECT_EQ(group->RowCount(), 1);
	EXPECT_GT(group->TabHeight(), 4);
	EXPECT_FALSE(pages[0]->IsHidden());
	EXPECT_TRUE(pages[1]->IsHidden());
	EXPECT_TRUE(pages[3]->IsHidden());
	const float bar = group->TabHeight();
	EXPECT_EQ(pages[2]->Frame(), PRect(0, bar, 400, 200));
	// Consecutive tabs overlap by the slant.
	TabRecord* first = group->TabAt(0);
	TabRecord* second = group->TabAt(1);
	EXPECT_EQ(second->renderer->Bounds().left,
		first->renderer->Bounds().Width() - UITabGroup::kSlant);
	// Too narrow for one tab: every tab opens a row, the first one too.
	group->LayoutTabs(PRect(0, 0, 20, 200));
	EXPECT_EQ(group->RowCount(), 5);
	EXPECT_EQ(group->TabAt(0)->renderer->Bounds().top, bar);
	// Wide enough for two tabs per row.
	const float two = first->renderer->Bounds().Width() + second->renderer->Bounds().Width();
	group->LayoutTabs(PRect(0, 0, two + 5, 200));
	EXPECT_GE(group->RowCount(), 2);
	EXPECT_EQ(group->TabAt(1)->renderer->Bounds().top, 0);
	group->Layout(400, 200, false);
	EXPECT_EQ(group->RowCount(), 1);
	EXPECT_TRUE(sEvents.empty());
}

TEST_F(TabFixture, SelectionTellsTabsInOrderThenTheGroup)
{
	group->SelectTab(2);
	EXPECT_EQ(sEvents, "D0 S2 sel2 ");  // in tab order, the group last
	EXPECT_TRUE(pages[0]->IsHidden());
	EXPECT_FALSE(pages[2]->IsHidden());
	sEvents.clear();
	group->SelectTab(2);
	EXPECT_TRUE(sEvents.empty());
	group->SelectTab(1);
	EXPECT_EQ(sEvents, "S1 D2 sel1 ");
	sEvents.clear();
	group->SelectTab(-1);
	EXPECT_EQ(sEvents, "D1 sel-1 ");
	for (UIElement* page : pages)
		EXPECT_TRUE(page->IsHidden());
}

TEST_F(TabFixture, ClicksHitTabsByTheirAlpha)
{
	Canvas canvas(500, 300);
	// Drawing belongs under the hierarchy lock: the window paints on its own thread.
	ASSERT_TRUE((*window)->LockHierarchy());
	group->Draw(&canvas.bitmap);
	(*window)->UnlockHierarchy();
	const PRect second = group->TabAt(1)->renderer->Bounds();
	const float midY = second.top + second.Height() / 2;
	EXPECT_EQ(group->TabAtPoint(PPoint(second.left + second.Width() / 2, midY)), 1);
	// The transparent top-left corner of the first tab belongs to nobody.
	EXPECT_EQ(group->TabAtPoint(PPoint(1, 0)), -1);
	EXPECT_EQ(group->TabAtPoint(PPoint(200, 150)), -1);  // the page area
	window->Press((int32)(second.left + second.Width() / 2), (int32)midY);
	window->Release((int32)(second.left + second.Width() / 2), (int32)midY);
	EXPECT_EQ(group->SelectedIndex(), 1);
	EXPECT_EQ(sEvents, "D0 S1 sel1 ");
	// The selected tab's image lies over the line under the bar.
	PRect selected = group->TabAt(1)->renderer->Bounds();
	Canvas after(500, 300);
	ASSERT_TRUE((*window)->LockHierarchy());
	group->Draw(&after.bitmap);
	(*window)->UnlockHierarchy();
	EXPECT_NE(after.At((int32)(selected.left + selected.Width() / 2), (int32)selected.bottom - 1),
		0u);
}

TEST_F(TabFixture, RemovingTheSelectedFirstTabSelectsTheNext)
{
	UIHierarchyLocker locker(window->Get());
	group->RemoveTab(0);
	EXPECT_EQ(group->CountTabs(), 3);
	EXPECT_EQ(group->SelectedIndex(), 0);
	EXPECT_STREQ(group->TabAt(0)->label, "Mixer");
	EXPECT_FALSE(pages[1]->IsHidden());
	delete pages[0];
}

// #pragma mark - collapsible view

TEST(CollapsableView, TriangleTogglesAndSizeFollows)
{
	PinFonts();
	InstallServicesOnce();
	HeadlessWindow window(PRect(100, 100, 500, 400));
	UIElement* holder = new UIElement(UI_LAYOUT_COLUMN, "holder", 0, 0);
	auto* view = new UICollapsableView("cv", true, "Settings", nullptr, 0xFF000000, 0);
	auto* child = new ScrolledElement(PRect(0, 0, 100, 40));
	child->SetPreferredSize(100, 40);
	view->AddChild(child);
	holder->AddChild(view);
	window->RootElement()->AddChild(holder);
	window.Idle();  // the window thread's own layout first, as in the tab tests
	float pw, ph;
	{
		UIHierarchyLocker locker(window.Get());
		holder->ResizeTo(300, 300, false);
		view->MoveTo(PPoint(0, 0), false);
		child->ResizeTo(100, 40, false);
		view->CalcSizeLimits(false);
		view->GetPreferredSize(&pw, &ph);
		EXPECT_EQ(pw, 100 + 23);
		EXPECT_EQ(ph, 40 + view->TitleHeight() + view->Spacing());
		EXPECT_EQ(child->Frame().LeftTop(), PPoint(23, view->TitleHeight() + view->Spacing()));
	}

	// A click on the title does nothing; one in the corner square collapses.
	window.Press(40, 3);
	window.Release(40, 3);
	EXPECT_TRUE(view->IsExpanded());
	const PPoint corner = view->Frame().LeftTop();
	window.Press((int32)corner.x + 5, (int32)corner.y + 5);
	window.Release((int32)corner.x + 5, (int32)corner.y + 5);
	EXPECT_FALSE(view->IsExpanded());
	EXPECT_TRUE(child->IsHidden());
	{
		UIHierarchyLocker locker(window.Get());
		view->CalcSizeLimits(false);
		view->GetPreferredSize(&pw, &ph);
		EXPECT_EQ(pw, 23 + view->TitleWidth());
		EXPECT_EQ(ph, view->TitleHeight());
		view->SetExpanded(true);
		EXPECT_FALSE(child->IsHidden());
	}

	// A view built collapsed hides its children at its first size computation.
	UICollapsableView closed("closed", false, "T", nullptr, 0xFF000000, 0);
	auto* inner = new ScrolledElement(PRect(0, 0, 10, 10));
	closed.AddChild(inner);
	EXPECT_FALSE(inner->IsHidden());
	closed.CalcSizeLimits(true);
	EXPECT_TRUE(inner->IsHidden());

	// Drawing: the expanded triangle's black outline row and a disabled title colour.
	Canvas canvas(300, 300);
	ASSERT_TRUE(window->LockHierarchy());
	view->SetBackgroundColor(0xFFFFFFFF);
	view->Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At((int32)corner.x + 1, (int32)corner.y + 4), 0xFF000000u);
	EXPECT_EQ(canvas.At((int32)corner.x + 5, (int32)corner.y + 6), 0xFFAABBFFu);
	view->SetEnabled(false);
	view->Draw(&canvas.bitmap);
	EXPECT_EQ(view->TitleColor(), 0xFF808080u);
	window->UnlockHierarchy();
}
