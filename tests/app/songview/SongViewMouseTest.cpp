// The song view's presses, drags and menus, driven headless with a scripted pointer: the header
// buttons, the chord sections' selection, split, glue and boundary drag, the timeline's end and range, the
// phrase drags and resizes, and the view-options menu.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/PlacedPhrase.h"
#include "ui/core/UIWindow.h"

#include "SongViewInteractionSupport.h"

using namespace songviewtest;

namespace {

constexpr float kTrackY = 60;  // the middle of the first track lane (40 .. 80)

int32 CountFragments(Composition* composition)
{
	PList units;
	composition->RootUnit()->CollectUnits(&units, 3, 3, false, nullptr);
	return units.CountItems();
}

// Every cell of the master track names a unit of the song's tree.
bool CellsAreInTree(SongView* view, Composition* composition)
{
	SongViewLane* master = view->LaneRecordAt(1);
	for (int32 i = 0; i < master->cellCount; i++) {
		if (composition->RootUnit()->FindDescendant(master->cells[i].unit) == nullptr)
			return false;
	}
	return true;
}

std::string Tip(const SongView* view)
{
	return view->HelpText() != nullptr ? view->HelpText() : "";
}

PlacedPhrase* OnlyPlacement(Track* track)
{
	return track->CountPhrases() == 1 ? track->PhraseAt(0) : nullptr;
}

}  // namespace

TEST(SongViewMouseTest, HeaderButtonsMuteSoloAndSelectTracksWithTheirVersions)
{
	SongFixture song(4);
	Track* first = AddTrackWithPhrases(song.composition.get(), 4);
	Track* second = AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	SongView* view = song.view.get();
	ScriptedInput input;

	view->MouseDown(UIMouseEvent(PPoint(10, 43), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_TRUE(first->IsMuted());
	view->MouseDown(UIMouseEvent(PPoint(10, 43), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_FALSE(first->IsMuted());
	view->MouseDown(UIMouseEvent(PPoint(27, 83), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_TRUE(second->IsSolo());
	EXPECT_TRUE(first->IsMuted());
	view->MouseDown(UIMouseEvent(PPoint(27, 83), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_FALSE(second->IsSolo());
	EXPECT_FALSE(first->IsMuted());
	EXPECT_EQ(song.editor.history,
		(std::vector<std::string>{"Track 'Track 1' muted", "Track 'Track 1' unmuted",
			"Track 'Track 2' solo set", "Track 'Track 2' solo unset"}));

	// The name field selects (arms) the track alone; below the lanes nothing stays armed.
	view->MouseDown(UIMouseEvent(PPoint(100, 45), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_TRUE(first->IsInputArmed());
	view->MouseDown(UIMouseEvent(PPoint(100, 85), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_TRUE(second->IsInputArmed());
	EXPECT_FALSE(first->IsInputArmed());
	view->MouseDown(UIMouseEvent(PPoint(100, 300), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	EXPECT_FALSE(second->IsInputArmed());
	EXPECT_EQ(song.editor.history.size(), 4u);
}

TEST(SongViewMouseTest, ADoubleClickSplitsASectionAndOnABoundaryGluesItBack)
{
	SongFixture song(8);
	song.Show();
	SongView* view = song.view.get();
	Composition* composition = song.composition.get();
	ScriptedInput input;
	const float y = 30;  // the master track

	// Inside the first bar, at its second beat pair: split there.
	view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 512), y), UIMouseButton::kPrimary, 2,
		UIModifier::kNone));
	EXPECT_EQ(CountFragments(composition), 9);
	StructureUnit* first = composition->UnitAt(0, 3);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->fLength, 512);
	EXPECT_TRUE(CellsAreInTree(view, composition));

	// On the boundary after the second half: the earlier one survives, the next one goes.
	view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 1024), y), UIMouseButton::kPrimary, 2,
		UIModifier::kNone));
	EXPECT_EQ(CountFragments(composition), 8);
	StructureUnit* survivor = composition->UnitAt(512, 3);
	ASSERT_NE(survivor, nullptr);
	EXPECT_EQ(survivor->fStart, 512);
	EXPECT_EQ(survivor->fLength, 512 + 1024);
	EXPECT_TRUE(CellsAreInTree(view, composition));
	EXPECT_EQ(view->HoveredCell(), nullptr);

	// The song's first boundary glues nothing.
	view->MouseDown(
		UIMouseEvent(PPoint(XOfTick(*view, 0), y), UIMouseButton::kPrimary, 2, UIModifier::kNone));
	EXPECT_EQ(CountFragments(composition), 8);
	EXPECT_EQ(song.editor.history,
		(std::vector<std::string>{"Chord section split", "Chord sections glued"}));
}

// A press on a section selects it alone; with Control it switches the section's selection, and
// with Shift it selects the sections from the nearest selected one to it as well.
TEST(SongViewMouseTest, APressOnASectionSelectsItControlSwitchesItAndShiftExtends)
{
	SongFixture song(8);
	song.Show();
	SongView* view = song.view.get();
	Composition* composition = song.composition.get();
	const float y = 30;  // the master track
	auto press = [&](int32 section, UIModifier modifiers) {
		ScriptedInput input;
		input.modifiers = modifiers;
		view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, section * 1024 + 600), y),
			UIMouseButton::kPrimary, 1, modifiers));
	};
	auto selected = [&] {
		std::vector<int32> sections;
		for (int32 i = 0; i < 8; i++)
			if (composition->UnitAt(i * 1024, 3)->fSelected != 0)
				sections.push_back(i);
		return sections;
	};
	const struct {
		int32 section;
		UIModifier modifiers;
		std::vector<int32> selected;
	} presses[] = {
		{1, UIModifier::kNone, {1}},
		{3, UIModifier::kControl, {1, 3}},
		{5, UIModifier::kShift, {1, 3, 4, 5}},
		{3, UIModifier::kControl, {1, 4, 5}},
		{0, UIModifier::kShift, {0, 1, 4, 5}},
		{6, UIModifier::kNone, {6}},
	};
	for (const auto& step : presses) {
		press(step.section, step.modifiers);
		EXPECT_EQ(selected(), step.selected) << "after the press on section " << step.section;
	}
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(SongViewMouseTest, DraggingASectionBoundaryKeepsOneBeatOnEachSide)
{
	SongFixture song(4);
	song.Show();
	SongView* view = song.view.get();
	Composition* composition = song.composition.get();
	ScriptedInput input;
	const float y = 30;
	StructureUnit* a = composition->UnitAt(0, 3);
	StructureUnit* b = composition->UnitAt(1024, 3);
	// From the first section's right edge half a bar on, then past the second's end: the
	// boundary stays where it still left the second section a beat.
	input.Drag({PPoint(XOfTick(*view, 1022), y), PPoint(XOfTick(*view, 1536), y),
		PPoint(XOfTick(*view, 4000), y)});
	view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 1022), y), UIMouseButton::kPrimary, 1,
		UIModifier::kNone));
	EXPECT_EQ(a->fLength, 1536);
	EXPECT_EQ(b->fStart, 1536);
	EXPECT_EQ(b->fLength, 512);
	EXPECT_EQ(song.editor.history, (std::vector<std::string>{"Fragment resized at 0.00"}));
	EXPECT_TRUE(CellsAreInTree(view, composition));
}

TEST(SongViewMouseTest, TheSongsEndDragAddsBeatsAndNeverEmptiesTheSong)
{
	SongFixture song(2);
	AddTrackWithPhrases(song.composition.get(), 2);
	song.Show();
	SongView* view = song.view.get();
	Composition* composition = song.composition.get();
	const float y = 10;
	{
		ScriptedInput input;
		const float end = XOfTick(*view, 2048);
		input.Drag({PPoint(end, y), PPoint(end, y), PPoint(XOfTick(*view, 2048 + 4 * 256), y)});
		view->MouseDown(
			UIMouseEvent(PPoint(end, y), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	}
	EXPECT_EQ(composition->RootUnit()->fLength, 3072);
	EXPECT_EQ(song.editor.history, (std::vector<std::string>{"4 beats added to timeline"}));
	{
		// Dragged far left of the song's start: one beat is left, and the shortening is a
		// version of its own, as undoable as the lengthening.
		ScriptedInput input;
		const float end = XOfTick(*view, 3072);
		input.Drag({PPoint(end, y), PPoint(end, y), PPoint(end - 2000, y)});
		view->MouseDown(
			UIMouseEvent(PPoint(end, y), UIMouseButton::kPrimary, 1, UIModifier::kNone));
	}
	EXPECT_EQ(composition->RootUnit()->fLength, 256);
	EXPECT_GE(composition->RootUnit()->fStart, 0);
	EXPECT_EQ(song.editor.history,
		(std::vector<std::string>{"4 beats added to timeline", "11 beats removed from timeline"}));
	Track* track = composition->TrackAt(0);
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		EXPECT_LT(track->PhraseAt(i)->GetPosition(), 256);
	}
}

TEST(SongViewMouseTest, ARangeDragSelectsTheSectionsUnderItAndAClickClearsIt)
{
	SongFixture song(4);
	song.Show();
	SongView* view = song.view.get();
	Composition* composition = song.composition.get();
	const float y = 10;
	bool active = false;
	int32 start = 0, end = 0;
	{
		ScriptedInput input;
		input.Drag({PPoint(XOfTick(*view, 1300), y), PPoint(XOfTick(*view, 2300), y)});
		view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 1300), y), UIMouseButton::kPrimary, 1,
			UIModifier::kNone));
	}
	song.host.GetTimelineRange(&active, &start, &end);
	EXPECT_TRUE(active);
	EXPECT_EQ(start, 1280);
	EXPECT_EQ(end, 2304);
	EXPECT_EQ(composition->UnitAt(0, 3)->fSelected, 0);
	EXPECT_EQ(composition->UnitAt(1024, 3)->fSelected, 1);
	EXPECT_EQ(composition->UnitAt(2048, 3)->fSelected, 1);
	EXPECT_EQ(composition->UnitAt(3072, 3)->fSelected, 0);
	{
		ScriptedInput input;
		view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 3500), y), UIMouseButton::kPrimary, 1,
			UIModifier::kNone));
	}
	song.host.GetTimelineRange(&active, &start, &end);
	EXPECT_FALSE(active);
	EXPECT_EQ(view->TimelinePosition(), 3520);
}

TEST(SongViewMouseTest, APhraseDragMovesCopiesGhostsOrPutsBack)
{
	struct Case {
		const char* name;
		UIModifier modifiers;
		float releaseY;  // kTrackY: in the lane; 300: below every lane
		int32 placements;
		int32 movedTo;  // the selected placement's position after the drag
		bool ghost;     // the moved placement is a ghost of the one left behind
	} cases[] = {
		{"move", UIModifier::kNone, kTrackY, 1, 512, false},
		{"copy", UIModifier::kAlt, kTrackY, 2, 512, false},
		{"ghost", UIModifier::kShift | UIModifier::kAlt, kTrackY, 2, 512, true},
		{"back", UIModifier::kNone, 300, 1, 0, false},
		{"copy back", UIModifier::kAlt, 300, 1, 0, false},
	};
	for (const Case& c : cases) {
		SongFixture song(4);
		Track* track = song.composition->AddTrack(nullptr);
		track->SetName("Lead");
		ASSERT_NE(PlaceNotes(track, 0, 1024, {{0, 256, 60}, {512, 256, 64}}), nullptr);
		song.Show();
		SongView* view = song.view.get();
		ScriptedInput input;
		input.modifiers = c.modifiers;
		const PPoint press(XOfTick(*view, 100), kTrackY);
		HoldAt(input, press);
		input.Drag({PPoint(XOfTick(*view, 350), kTrackY), PPoint(XOfTick(*view, 612), kTrackY),
			PPoint(XOfTick(*view, 612), c.releaseY)});
		view->MouseDown(UIMouseEvent(press, UIMouseButton::kPrimary, 1, c.modifiers));
		ASSERT_EQ(track->CountPhrases(), c.placements) << c.name;
		PlacedPhrase* moved = nullptr;
		PlacedPhrase* other = nullptr;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			(track->PhraseAt(i)->GetMark() != 0 ? moved : other) = track->PhraseAt(i);
		}
		// A copy released outside the lanes leaves only the copy made at the press.
		if (moved == nullptr && c.placements == 1)
			std::swap(moved, other);
		ASSERT_NE(moved, nullptr) << c.name;
		EXPECT_EQ(moved->GetPosition(), c.movedTo) << c.name;
		if (other != nullptr) {
			EXPECT_EQ(other->GetPosition(), 0) << c.name;
		}
		EXPECT_EQ(other != nullptr && moved->GhostOriginal() == other, c.ghost) << c.name;
		EXPECT_EQ(song.editor.history, (std::vector<std::string>{"Phrases moved"})) << c.name;
	}
}

// The drags that take placements off their tracks: the other move mode places the selection
// again within its lane, and a drag into another track's lane makes the phrase anew there. Each
// is one version, and nothing is left on the track the phrase left.
TEST(SongViewMouseTest, APhraseDragPlacesAgainOrMovesIntoAnotherTrack)
{
	struct Case {
		const char* name;
		int32 moveMode;
		bool intoSecond;  // released in the second track's lane
	} cases[] = {
		{"placed again", 1, false},
		{"into another track", 0, true},
		{"into another track, placed again", 1, true},
	};
	for (const Case& c : cases) {
		SongFixture song(4);
		song.editor.Set("move_mode", c.moveMode);
		Track* first = song.composition->AddTrack(nullptr);
		first->SetName("Lead");
		Track* second = song.composition->AddTrack(nullptr);
		second->SetName("Bass");
		ASSERT_NE(PlaceNotes(first, 0, 1024, {{0, 256, 60}, {512, 256, 64}}), nullptr);
		song.Show();
		SongView* view = song.view.get();
		float secondY = -1;
		for (int32 i = 0; i < view->CountLanes(); i++) {
			const SongViewLane* lane = view->LaneRecordAt(i);
			if (lane->kind == kLaneTrack && lane->track == second)
				secondY = (float)(lane->y + lane->height / 2);
		}
		ASSERT_GT(secondY, kTrackY) << c.name;
		const float releaseY = c.intoSecond ? secondY : kTrackY;
		ScriptedInput input;
		const PPoint press(XOfTick(*view, 100), kTrackY);
		HoldAt(input, press);
		input.Drag({PPoint(XOfTick(*view, 350), kTrackY), PPoint(XOfTick(*view, 612), kTrackY),
			PPoint(XOfTick(*view, 612), releaseY), PPoint(XOfTick(*view, 612), releaseY)});
		view->MouseDown(UIMouseEvent(press, UIMouseButton::kPrimary, 1, UIModifier::kNone));
		Track* home = c.intoSecond ? second : first;
		Track* left = c.intoSecond ? first : second;
		EXPECT_EQ(left->CountPhrases(), 0) << c.name;
		PlacedPhrase* moved = OnlyPlacement(home);
		ASSERT_NE(moved, nullptr) << c.name;
		EXPECT_EQ(moved->GetPosition(), 512) << c.name;
		EXPECT_NE(moved->GetMark(), 0) << c.name;
		EXPECT_EQ(song.editor.history, (std::vector<std::string>{"Phrases moved"})) << c.name;
	}
}

TEST(SongViewMouseTest, APressReleasedBeforeTheHoldStartsNoDrag)
{
	SongFixture song(4);
	Track* track = song.composition->AddTrack(nullptr);
	ASSERT_NE(PlaceNotes(track, 0, 1024, {{0, 256, 60}}), nullptr);
	song.Show();
	SongView* view = song.view.get();
	ScriptedInput input;
	for (int32 i = 0; i < 30; i++)
		input.steps.push_back({PPoint(XOfTick(*view, 100), kTrackY), 1, nullptr});
	view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, 100), kTrackY), UIMouseButton::kPrimary, 1,
		UIModifier::kNone));
	EXPECT_EQ(OnlyPlacement(track)->GetPosition(), 0);
	EXPECT_TRUE(song.editor.history.empty());
	EXPECT_EQ(OnlyPlacement(track)->GetMark(), 1);
}

// A double click on a placement hands it to the phrase editor with its track and the deepest
// section at its start; a percussion track's placements are not opened there, and the song
// keeps no version of either.
TEST(SongViewMouseTest, ADoubleClickOpensAPlacementInThePhraseEditorWithItsSection)
{
	struct OpenedHost : TestHost {
		void EditPhrase(PlacedPhrase* placement, Track* track, StructureUnit* unit) override
		{
			opened++;
			openedPlacement = placement;
			openedTrack = track;
			openedUnit = unit;
		}
		int32 opened = 0;
		PlacedPhrase* openedPlacement = nullptr;
		Track* openedTrack = nullptr;
		StructureUnit* openedUnit = nullptr;
	};
	for (const bool percussion : {false, true}) {
		SongFixture song(4);
		OpenedHost host;
		Track* track = song.composition->AddTrack(nullptr);
		track->SetName("Lead");
		if (percussion)
			track->SetKind(kTrackKindPercussion);
		PlacedPhrase* placement = PlaceNotes(track, kBar, kBar, {{0, 256, 60}, {512, 256, 64}});
		ASSERT_NE(placement, nullptr);
		song.Show();
		SongView* view = song.view.get();
		view->MouseDown(UIMouseEvent(PPoint(XOfTick(*view, kBar + 100), kTrackY),
			UIMouseButton::kPrimary, 2, UIModifier::kNone));
		EXPECT_TRUE(song.editor.history.empty()) << percussion;
		if (percussion) {
			EXPECT_EQ(host.opened, 0);
			continue;
		}
		ASSERT_EQ(host.opened, 1);
		EXPECT_EQ(host.openedPlacement, placement);
		EXPECT_EQ(host.openedTrack, track);
		ASSERT_NE(host.openedUnit, nullptr);
		EXPECT_EQ(host.openedUnit, song.composition->UnitAt(kBar, -1));
		EXPECT_EQ(host.openedUnit->fStart, kBar);
	}
}

TEST(SongViewMouseTest, AResizeSnapsTheChangeToTheSongGrid)
{
	struct Case {
		float pixels;
		int32 length;
	} cases[] = {{1, 1024}, {17, 1024 + 128}, {-17, 1024 - 128}, {-5000, 64}};
	for (const Case& c : cases) {
		SongFixture song(4);
		Track* track = song.composition->AddTrack(nullptr);
		PlacedPhrase* placement = PlaceNotes(track, 0, 1024, {{0, 256, 60}});
		ASSERT_NE(placement, nullptr);
		placement->SetMark(1);
		song.Show();
		SongView* view = song.view.get();
		ScriptedInput input;
		const float startX = XOfTick(*view, 1000);
		HoldAt(input, PPoint(startX, kTrackY));
		input.Drag({PPoint(startX + c.pixels, kTrackY)});
		view->ResizePhrases(view->LaneRecordAt(2), PPoint(startX, kTrackY));
		EXPECT_EQ(placement->GetEffectiveLength(), c.length) << c.pixels;
		EXPECT_EQ(song.editor.history, (std::vector<std::string>{"Phrase resized @0.00"}));
	}
}

TEST(SongViewMouseTest, TheViewOptionsMenuShowsAndSetsATracksOrTheGroupsOptions)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	SongView* view = song.view.get();
	PickingMenus menus;
	track->SetChordNotesShown(false);
	track->SetChordNotesEditable(true);
	menus.pick = "Shade Black Piano Keys";
	EXPECT_TRUE(view->ShowViewOptionsMenu(7, 73, track));
	EXPECT_EQ(track->NoteShading(), 1);
	EXPECT_EQ(std::count(menus.shown.begin(), menus.shown.end(), "---"), 5);
	EXPECT_EQ(menus.shown.size(), 22u);
	EXPECT_EQ(menus.shown.back(), "Show Phrase Envelope");
	EXPECT_NE(std::find(menus.checked.begin(), menus.checked.end(), "Hide Chord Notes"),
		menus.checked.end());
	EXPECT_EQ(std::find(menus.checked.begin(), menus.checked.end(), "Show&Edit Chord Notes"),
		menus.checked.end());

	// The group track's menu has no phrase envelope; its note parameters toggle as a number.
	song.composition->SetShowNoteParameters(2);
	menus.pick = "Show Note Parameters (Original, Not Transposed)";
	EXPECT_TRUE(view->ShowViewOptionsMenu(1, 17, nullptr));
	EXPECT_EQ(menus.shown.size(), 21u);
	EXPECT_EQ(song.composition->ShowNoteParameters(), 0);
	menus.pick = "";
	EXPECT_FALSE(view->ShowViewOptionsMenu(1, 17, nullptr));
}

TEST(SongViewMouseTest, TipsTellTheSectionsHarmonyAndTheHeaderButtons)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetMuted(true);
	song.Show();
	SongView* view = song.view.get();
	view->PrepareHelpText(PPoint(XOfTick(*view, 100), 30));
	const std::string section = Tip(view);
	EXPECT_NE(section.find("\nScale: "), std::string::npos);
	EXPECT_NE(section.find("\n120.00 BPM"), std::string::npos);
	view->PrepareHelpText(PPoint(10, 43));
	EXPECT_EQ(Tip(view), "Track is muted.\nClick to unmute.");
	view->PrepareHelpText(PPoint(XOfTick(*view, 100), 10));
	EXPECT_EQ(Tip(view), "");
}

// A drag whose steps repaint only what moved shows what a full draw of the view shows: a
// placement moved along the lane, and one moved 6 beats and up so that the lane's keys stand
// elsewhere after it.
TEST(SongViewMouseTest, ADragRepaintsWhatAFullDrawOfTheViewShows)
{
	struct Case {
		const char* name;
		bool lowest;
		float rise;
		int32 position;
	};
	for (const Case& c : {Case{"along the lane", false, 0, kBar + 704},
			 Case{"the lane's lowest keys raised", true, 3, 3 * kBar + 6 * kBeat}}) {
		SCOPED_TRACE(c.name);
		PinSongViewTestFonts();
		FakeEditor editor;
		TestHost host;
		auto composition = std::make_unique<Composition>();
		composition->SetStructureLock(composition->RenderLocker());
		BuildStructure(composition.get(), 8);
		AddTrackWithPhrases(composition.get(), 8);
		Track* track = AddTrackWithPhrases(composition.get(), 8, 0, c.lowest ? 2 : 1);
		editor.composition = composition.get();
		PlacedPhrase* grabbed = track->PhraseAt(1);
		if (c.lowest) {
			// Rows tall enough for a drag across keys.
			track->SetHeight(200);
			grabbed = PlaceNotes(track, 3 * kBar, kBar, {{0, 512, 36}, {512, 512, 43}}, "Low");
		}
		ASSERT_NE(grabbed, nullptr);
		grabbed->SetMark(1);

		auto* window = new UIWindow(PRect(0, 0, 640, 360), "songdrag", "Drag", 1, 0x33);
		ASSERT_EQ(window->InitCheck(), P_OK);
		auto* view = new SongView();
		window->RootElement()->AddChild(view);
		ASSERT_TRUE(window->LockHierarchy());
		PlaceView(view, PRect(0, 0, 640, 360));
		window->UnlockHierarchy();
		view->SetComposition(composition.get());
		window->Show();
		window->InvalidateRect(view->Frame(), UIInvalidate::kNow, view);

		SongViewLane* lane = view->LaneRecordAt(3);
		ASSERT_EQ(lane->track, track);
		const int16 bottom = lane->editor->BottomNote();
		const float row = std::floor(lane->editor->Zoom());
		const PRect box = lane->editor->PhraseRect(grabbed);
		const PPoint press(XOfTick(*view, grabbed->GetPosition() + 300),
			c.lowest ? box.bottom - row : (float)(lane->y + 20));
		const float beats = c.lowest ? 6 : 90.0f / 32;
		{
			ScriptedInput input;
			input.Drag({press, PPoint(press.x + 20, press.y),
				PPoint(press.x + beats * 16, press.y - c.rise * row / 2),
				PPoint(press.x + beats * 32, press.y - c.rise * row)});
			ASSERT_TRUE(window->Lock());
			view->DragPhrases(lane, press);
			window->Unlock();
		}
		EXPECT_EQ(grabbed->GetPosition(), c.position);
		if (c.lowest) {
			EXPECT_EQ(grabbed->GetTranspose(), 3);
			EXPECT_NE(view->LaneRecordAt(3)->editor->BottomNote(), bottom);
		}
		ASSERT_TRUE(window->LockHierarchy());
		const PBitmap* back = window->BackView();
		const size_t size = (size_t)back->Width() * 360;
		std::vector<uint32> dragged(back->Pixels(), back->Pixels() + size);
		window->UnlockHierarchy();
		// Everything drawn again from the model.
		window->InvalidateRect(view->Frame(), UIInvalidate::kNow, nullptr);
		ASSERT_TRUE(window->LockHierarchy());
		int32 differences = 0;
		for (size_t i = 0; i < size; i++)
			differences += (int32)(back->Pixels()[i] != dragged[i]);
		window->UnlockHierarchy();
		EXPECT_EQ(differences, 0);
		view->SetComposition(nullptr);
		window->Quit();
		editor.composition = nullptr;
	}
}
