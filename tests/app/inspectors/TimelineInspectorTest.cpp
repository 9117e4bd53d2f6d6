// The timeline inspector: the formats from its state and back, the format fields' callbacks
// that every panel shares, the positions and region typed into its page, and the structure
// commands of its actions page.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/inspectors/TimeFormats.h"
#include "framework/PMenu.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"

#include "TransportTestSupport.h"

namespace {

using namespace transporttest;

int32 sRefreshes = 0;
void CountRefresh(int32)
{
	sRefreshes++;
}

// Runs the work on the window's looper and waits for it, as a press on the panel runs there: the
// refreshes the inspector posts to that looper then never meet a command halfway.
void OnLooper(TransportFixture& song, const std::function<void()>& work)
{
	PMessage message(FourCC('t', 'e', 's', 't'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			(*static_cast<const std::function<void()>*>(cookie))();
			return true;
		},
		(void*)&work);
	PMessage reply;
	ASSERT_EQ(song.window.Get()->PostMessage(&message, nullptr, &reply), P_OK);
}

void Open(TransportFixture& song)
{
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", PPoint(20, 20));
	open.AddPointer("window", song.window.Get());
	OnLooper(song, [&] { (void)song.timeline->PostMessage(&open, false); });
	ASSERT_TRUE(song.timeline->panel.IsOpen());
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

// The labels of the page's buttons, in page order (rows included), and the help of the first
// button whose label begins with prefix.
std::vector<std::string> ButtonLabels(UIElement* element)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < element->CountChildren(); i++) {
		UIElement* child = element->ChildAt(i);
		if (auto* button = dynamic_cast<UIButton*>(child);
			button != nullptr && dynamic_cast<UIMenuSelector*>(child) == nullptr)
			labels.emplace_back(button->Label());
		for (const std::string& inner : ButtonLabels(child))
			labels.push_back(inner);
	}
	return labels;
}

void Send(TransportFixture& song, uint32 what)
{
	PMessage message(what);
	OnLooper(song, [&] { (void)song.timeline->PostMessage(&message, false); });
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
	UIMenuField* primary = FormatFieldOf(song.timeline->PropertiesPage(), 0);
	UIMenuField* secondary = FormatFieldOf(song.timeline->PropertiesPage(), 1);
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
			field = FormatFieldOf(song.timeline->PropertiesPage(), which);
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

TEST(TimelineInspectorTest, TheActionsPageOffersTheRegionCommandsOnlyForAUsableRegion)
{
	TransportFixture song;
	song.timeline->SetPrimaryFormat(kTimeMeasuresBeatsTicks);
	song.view->SetTimelinePosition(kBar + kBeat, false, true);
	song.timeline->SetRegion(true, kBar, kBar);
	Open(song);
	{
		UIHierarchyLocker locker(song.window.Get());
		EXPECT_EQ(ButtonLabels(song.timeline->ActionsPage()),
			(std::vector<std::string>{"Insert One Beat At 2.2.000", "Insert One Measure At 2.2.000",
				"Insert", "Divide Phrases At 2.2.000", "Close Inspector After Selection"}));
	}
	// A region of four beats, as the song view's timeline makes it: the rebuild its event
	// brings shows the region's two commands.
	song.timeline->SetRegion(true, kBar, 2 * kBar);
	song.root.PublishEvent(kTimelineRangeChanged, nullptr, nullptr, 0, nullptr, false);
	song.window.Idle();
	UIHierarchyLocker locker(song.window.Get());
	UIElement* page = song.timeline->ActionsPage();
	const std::vector<std::string> labels = ButtonLabels(page);
	ASSERT_GE(labels.size(), 2u);
	EXPECT_EQ(labels[0], "Remove Region");
	EXPECT_EQ(labels[1], "Divide Phrases At Region Boundaries");
	auto* remove = dynamic_cast<UIButton*>(page->ChildAt(0));
	ASSERT_NE(remove, nullptr);
	EXPECT_NE(std::string(remove->HelpText()).find("shorter by 4 beats"), std::string::npos)
		<< remove->HelpText();
	// "Insert", its beat count and the position it inserts at, in one row.
	UIElement* row = page->ChildAt(4);
	ASSERT_EQ(row->CountChildren(), 3);
	EXPECT_NE(dynamic_cast<UIMenuSelector*>(row->ChildAt(1)), nullptr);
	auto* at = dynamic_cast<UIString*>(row->ChildAt(2));
	ASSERT_NE(at, nullptr);
	EXPECT_STREQ(at->Text(), "Beat(s) At 2.2.000");
}

TEST(TimelineInspectorTest, TheStructureCommandsChangeTheSongAtTheCursorAndTheRegion)
{
	TransportFixture song;
	StructureUnit* root = song.editor.composition->RootUnit();
	StructureUnit* line = root->ChildAt(0)->ChildAt(0);
	EventCounter* structure = new EventCounter(&song.root, "SongStructureChanged");
	Open(song);

	// One beat at the start of the second bar lengthens the first bar; the cursor follows.
	song.view->SetTimelinePosition(kBar, false, true);
	Send(song, kTimelineInsertBeat);
	EXPECT_EQ(line->ChildAt(0)->fLength, kBar + kBeat);
	EXPECT_EQ(song.view->TimelinePosition(), kBar + kBeat);
	EXPECT_EQ(song.editor.Texts().back(), "One beat added to timeline");
	EXPECT_EQ(structure->count.load(), 1);

	// A measure of a line in 3/4 is three beats.
	{
		PAutoLocker render(song.editor.composition->RenderLocker());
		line->fBeatsPerBar = 3;
	}
	song.view->SetTimelinePosition(line->ChildAt(2)->fStart + kBeat, false, true);
	Send(song, kTimelineInsertMeasure);
	EXPECT_EQ(line->ChildAt(2)->fLength, kBar + 3 * kBeat);
	EXPECT_EQ(song.editor.Texts().back(), "One measure (3 beats) added to timeline");

	// "Insert" inserts the selector's count; after the song's end nothing covers the cursor.
	{
		UIHierarchyLocker locker(song.window.Get());
		auto* beats =
			dynamic_cast<UIMenuSelector*>(song.timeline->ActionsPage()->ChildAt(2)->ChildAt(1));
		ASSERT_NE(beats, nullptr);
		beats->SetIntValue(2);
	}
	song.view->SetTimelinePosition(kBeat, false, true);
	Send(song, kTimelineInsertBeats);
	EXPECT_EQ(line->ChildAt(0)->fLength, kBar + 3 * kBeat);
	EXPECT_EQ(song.view->TimelinePosition(), 3 * kBeat);
	EXPECT_EQ(song.editor.Texts().back(), "2 beats added to timeline");
	const size_t versions = song.editor.Texts().size();
	song.view->SetTimelinePosition(root->fLength + kBar, false, true);
	Send(song, kTimelineInsertBeats);
	EXPECT_EQ(song.editor.Texts().size(), versions);
	// The count outlives the page's rebuilds.
	song.window.Idle();
	EXPECT_EQ(song.timeline->InsertBeatsCount(), 2);

	// Removing the region shortens the song by it, puts the cursor back inside and switches the
	// region off, its ticks kept.
	const int32 length = root->fLength;
	const int32 start = line->ChildAt(4)->fStart;
	song.timeline->SetRegion(true, start, start + kBar);
	song.view->SetTimelinePosition(length, false, true);
	const int32 told = structure->count.load();
	Send(song, kTimelineRemoveRegion);
	EXPECT_EQ(root->fLength, length - kBar);
	EXPECT_EQ(song.view->TimelinePosition(), song.editor.composition->SongEnd());
	EXPECT_FALSE(song.timeline->IsRegionEnabled());
	EXPECT_EQ(song.timeline->RegionStart(), start);
	EXPECT_EQ(song.timeline->RegionEnd(), start + kBar);
	EXPECT_EQ(song.editor.Texts().back(), "Timeline range removed (destructive)");
	EXPECT_EQ(structure->count.load(), told + 1);

	// The divisions record theirs; with the option on, an action closes the panel.
	Send(song, kTimelineDivide);
	EXPECT_EQ(song.editor.Texts().back(), "Phrase(s) divided");
	song.root.SetInt32("operations_close_inspector", 1);
	Send(song, kTimelineDivideAtRegion);
	EXPECT_EQ(song.editor.Texts().back(), "Phrase(s) divided at timeline range");
	EXPECT_FALSE(song.timeline->panel.IsOpen());
}

}  // namespace
