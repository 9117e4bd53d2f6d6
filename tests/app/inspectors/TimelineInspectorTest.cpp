// The timeline inspector: the formats from its state and back, the format fields' callbacks
// that every panel shares, and the positions and region typed into its page.
#include <string>

#include <gtest/gtest.h>

#include "app/inspectors/TimeFormats.h"
#include "framework/PMenu.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"

#include "TransportTestSupport.h"

namespace {

using namespace transporttest;

int32 sRefreshes = 0;
void CountRefresh(int32)
{
	sRefreshes++;
}

void Open(TransportFixture& song)
{
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", PPoint(20, 20));
	open.AddPointer("window", song.window.Get());
	(void)song.timeline->PostMessage(&open, false);
	ASSERT_TRUE(song.timeline->Panel().IsOpen());
}

// Types the text into the field and presses Enter, as the field posts it.
void Type(TransportFixture& song, UITextControl* field, uint32 what, const char* text,
	bool enter = true)
{
	{
		UIHierarchyLocker locker(song.window.Get());
		field->SetText(text);
	}
	PMessage typed(what);
	if (enter)
		typed.AddBool("enterpressed", true);
	(void)song.timeline->PostMessage(&typed, false);
}

UIMenuField* FormatFieldOf(UIElement* page, int32 which)
{
	int32 seen = 0;
	for (int32 i = 0; i < page->CountChildren(); i++) {
		UIMenuField* field = dynamic_cast<UIMenuField*>(page->ChildAt(i));
		if (field != nullptr && seen++ == which)
			return field;
	}
	return nullptr;
}

TEST(TimelineInspectorTest, TheFormatsComeFromTheStateAndAreMarkedOnThePage)
{
	TransportFixture song;
	EXPECT_EQ(song.timeline->PrimaryFormat(), 0);
	EXPECT_EQ(song.timeline->SecondaryFormat(), 8);
	delete song.timeline;
	PMessage stored;
	ASSERT_EQ(song.state.FindMessage("Timeline", &stored), P_OK);
	stored.ReplaceInt32("primarytime", 3);
	stored.ReplaceInt32("secondarytime", 9);
	song.state.ReplaceMessage("Timeline", &stored);
	song.timeline = new UITimelineInspector(&song.root);
	Open(song);
	UIHierarchyLocker locker(song.window.Get());
	UIMenuField* primary = FormatFieldOf(song.timeline->Panel().Page(), 0);
	UIMenuField* secondary = FormatFieldOf(song.timeline->Panel().Page(), 1);
	ASSERT_NE(primary, nullptr);
	ASSERT_NE(secondary, nullptr);
	EXPECT_STREQ(primary->Menu()->FindMarked()->Label(), "Measures.Beats.ticks");
	EXPECT_STREQ(secondary->Menu()->FindMarked()->Label(), "SMPTE 24 fps");
	EXPECT_EQ(primary->Menu()->CountItems(), 5);
	EXPECT_EQ(secondary->Menu()->CountItems(), 8);
}

TEST(TimelineInspectorTest, ChoosingAFormatShowsItEverywhereAndTellsThePosition)
{
	TransportFixture song;
	EventCounter* moved = new EventCounter(&song.root, kTimelinePositionChanged);
	SetTimeDisplaysRefresh(CountRefresh);
	sRefreshes = 0;
	song.view->SetTimelinePosition(5 * kBeat, false, true);
	const int32 published = moved->count.load();
	Open(song);
	// A choice in the page's own field: the page is built anew after the choice, not under it.
	auto choose = [&](int32 which, int32 index) {
		UIMenuField* field = nullptr;
		{
			UIHierarchyLocker locker(song.window.Get());
			field = FormatFieldOf(song.timeline->Panel().Page(), which);
		}
		ASSERT_NE(field, nullptr);
		field->Choose(field->Menu()->ItemAt(index));
		song.window.Idle();
	};
	choose(0, 1);
	EXPECT_EQ(song.timeline->PrimaryFormat(), kTimeBeatsTicks);
	EXPECT_EQ(sRefreshes, 1);
	EXPECT_EQ(moved->count.load(), published + 1);
	EXPECT_EQ(moved->state.load(), 5 * kBeat);
	// The same format again still refreshes and tells.
	choose(0, 1);
	EXPECT_EQ(sRefreshes, 2);
	EXPECT_EQ(moved->count.load(), published + 2);
	// The sixth entry of the secondary field is "SMPTE 25 fps", format 10.
	choose(1, 5);
	EXPECT_EQ(song.timeline->SecondaryFormat(), kTimeSmpte25Fps);
	// The page, refreshed after the event, shows the position in the new formats.
	UIHierarchyLocker locker(song.window.Get());
	EXPECT_STREQ(song.timeline->PrimaryTimeField()->Text(), "6.000");
	EXPECT_STREQ(song.timeline->SecondaryTimeField()->Text(), "00:00:02:12");
	SetTimeDisplaysRefresh(nullptr);
}

TEST(TimelineInspectorTest, TypedPositionsMoveTheCursorAndTypedRegionsSwitchOffInsideOut)
{
	TransportFixture song;
	song.Show(song.transport->BuildTransportButtons(), PPoint(10, 10));
	EventCounter* ranges = new EventCounter(&song.root, kTimelineRangeChanged);
	song.timeline->SetPrimaryFormat(kTimeMeasuresBeatsTicks);
	song.timeline->SetRegion(true, 0, 2 * kBar);
	Open(song);

	// Two seconds at 120 beats per minute, typed in the secondary format.
	Type(song, song.timeline->SecondaryTimeField(), FourCC('T', 'i', 'm', '2'), "00:00:02.000");
	EXPECT_EQ(song.view->TimelinePosition(), 4 * kBeat);
	Type(song, song.timeline->PrimaryTimeField(), FourCC('T', 'i', 'm', '1'), "3.2.000");
	EXPECT_EQ(song.view->TimelinePosition(), 2 * kBar + kBeat);
	// Without Enter nothing happens.
	Type(song, song.timeline->PrimaryTimeField(), FourCC('T', 'i', 'm', '1'), "1.1.000", false);
	EXPECT_EQ(song.view->TimelinePosition(), 2 * kBar + kBeat);

	const int32 before = ranges->count.load();
	Type(song, song.timeline->RegionStartField(), FourCC('R', 'a', 'n', '1'), "5.1.000");
	EXPECT_EQ(song.timeline->RegionStart(), 4 * kBar);
	EXPECT_FALSE(song.timeline->IsRegionEnabled());
	EXPECT_EQ(ranges->count.load(), before + 1);
	// The transport heard it: PLAYSEL goes off with the region.
	EXPECT_FALSE(song.transport->ButtonAt(UITransportInspector::kPlaySelectionButton)->IsEnabled());

	Type(song, song.timeline->RegionStopField(), FourCC('R', 'a', 'n', '2'), "7.1.000");
	EXPECT_EQ(song.timeline->RegionEnd(), 6 * kBar);
	PMessage enable(FourCC('E', 'n', 'R', 'a'));
	enable.AddInt32("state", 1);
	(void)song.timeline->PostMessage(&enable, false);
	EXPECT_TRUE(song.timeline->IsRegionUsable());
	EXPECT_TRUE(song.transport->ButtonAt(UITransportInspector::kPlaySelectionButton)->IsEnabled());
}

}  // namespace
