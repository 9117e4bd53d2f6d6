// The song editor's note and lane edits as the program wires them: the note groups of the mode
// toolbar changing the current note of the song, the Delete key deleting the selected notes in
// note editing, presses on a controller lane reaching the lane editor, its menu choosing a tool
// that then draws, and a velocity-lane drag the toolbar's accent follows. Each edit leaves its
// version text. The pointer of the tracking loops is scripted.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/MouseTracking.h"
#include "app/songeditor/ModeToolbar.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewTestSupport.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "phrases/MIDIController.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "support/SketchSong.h"
#include "support/Wait.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIEditText.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"
#include "SoundTestSupport.h"

namespace {

constexpr int32 kKeyF1 = 4097;
constexpr int32 kLaneNumber = 7;

// The held button of a press at one window point, moved to a second and let go there.
class PressAndRelease : public TrackingInput {
public:
	PressAndRelease(PPoint from, PPoint to) : fFrom(from), fTo(to) { SetTrackingInput(this); }
	~PressAndRelease() override { SetTrackingInput(nullptr); }

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		*point = fStep < 3 ? fFrom : fTo;
		*buttons = fStep < 6 ? UIMouseButton::kPrimary : UIMouseButton::kNone;
	}
	UIModifier ModifierKeys() override { return UIModifier::kNone; }
	void Pause(UIWindow*, int32) override { fStep++; }

private:
	PPoint fFrom;
	PPoint fTo;
	int32 fStep = 0;
};

// The text of the editor's last version.
std::string LastVersionOf(EditorWindow* editor)
{
	std::string text;
	if (LockSongForTest(editor)) {
		text = LastVersionText();
		UnlockSongForTest(editor);
	}
	return text;
}

class SongNoteEditingTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The song the program opens at its start: eight bars, one track of phrases with a
		// volume lane shown below it.
		ASSERT_TRUE(fProgram.SetUp());
		{
			songviewtest::FakeEditor writer;
			Composition song;
			songviewtest::BuildStructure(&song, 8);
			Track* track = songviewtest::AddTrackWithPhrases(&song, 8);
			track->SetHeight(60);
			(void)songviewtest::AddShownController(track, kLaneNumber, 2);
			ASSERT_EQ(song.Save(fProgram.Path("default.mvCOMP").c_str()), P_OK);
		}
		ASSERT_TRUE(fProgram.Start());
		ASSERT_NE(SongEditor(), nullptr);
		ASSERT_TRUE(WaitUntil([&] { return View()->CountLaneEditors() > 0; }));
	}

	void TearDown() override
	{
		UIPopupMenu::ClearChoices();
		if (Editor() != nullptr && Editor()->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	EditorWindow* Editor() const { return fProgram.Editor(); }
	SongEditorContext* SongEditor() const { return Editor()->SongEditor(); }
	SongView* View() const { return Editor()->GetSongView(); }
	ModeToolbar* Toolbar() const { return SongEditor()->Toolbar(); }

	std::string LastVersion() { return LastVersionOf(Editor()); }

	// The first placement of the first track with the notes given selected in its edit copy.
	PlacedPhrase* SelectNotes(std::initializer_list<int32> notes)
	{
		PlacedPhrase* placement = nullptr;
		if (LockSongForTest(Editor())) {
			placement = Editor()->CurrentComposition()->TrackAt(0)->PhraseAt(0);
			for (int32 index : notes)
				placement->GetEditCopy()->GetEvent(index)->fFlags |= kEventSelected;
			// The selection is stored with the song: the track writes the placement anew.
			placement->StoredChanged();
			UnlockSongForTest(Editor());
		}
		return placement;
	}

	// A choice in one of the note groups' selectors as the user makes it.
	void Choose(UIMenuSelector* selector, void (*callback)(UIMenuSelector*, int32), int32 value)
	{
		UIHierarchyLocker locker(Editor()->Window());
		selector->SetIntValue(value);
		callback(selector, 0);
	}

	// The note's flags, index and octave in the edit copy and in the committed source.
	struct NoteFields {
		uint32 kinds;
		int32 index;
		int32 octave;
		int32 sourceOctave;
	};
	NoteFields Fields(PlacedPhrase* placement, int32 note)
	{
		NoteFields fields = {};
		if (LockSongForTest(Editor())) {
			const PhraseEvent* edited = placement->GetEditCopy()->GetEvent(note);
			fields.kinds = edited->fFlags
				& (kEventChordForm | kEventScaleForm | kEventBassForm | kEventAbsoluteForm);
			fields.index = edited->fIndex;
			fields.octave = edited->fOctave;
			fields.sourceOctave = placement->GetPhrase()->GetEvent(note)->fOctave;
			UnlockSongForTest(Editor());
		}
		return fields;
	}

	// The window point of the first lane record of the kind, at the tick and half its height.
	bool LanePoint(int32 kind, int32 tick, PPoint* point, SongViewLane* record)
	{
		UIHierarchyLocker locker(Editor()->Window());
		for (int32 i = 0; i < View()->CountLanes(); i++) {
			const SongViewLane* lane = View()->LaneRecordAt(i);
			if (lane == nullptr || lane->kind != kind)
				continue;
			const PRect frame = View()->Frame();
			const PPoint scroll = View()->ScrollOffset();
			const float x =
				6.0f + (float)(tick - lane->startTick) * (float)View()->BeatWidth() / 256.0f;
			*point = PPoint(frame.left + (float)lane->x + x - std::floor(scroll.x + 0.499f),
				frame.top + (float)lane->y + (float)lane->height / 2
					- std::floor(scroll.y + 0.499f));
			*record = *lane;
			return true;
		}
		return false;
	}

	void Press(PPoint point, UIMouseButton buttons, int32 clicks = 1)
	{
		UIHierarchyLocker locker(Editor()->Window());
		View()->MouseDown(UIMouseEvent(point, buttons, clicks, UIModifier::kNone));
	}

	// The volume lane's points as (tick, value) pairs.
	std::vector<std::pair<int32, int32>> LanePoints()
	{
		std::vector<std::pair<int32, int32>> points;
		if (LockSongForTest(Editor())) {
			MIDIController* lane = Editor()->CurrentComposition()->TrackAt(0)->ControllerLaneAt(0);
			for (int32 i = 0; lane != nullptr && i < lane->CountPoints(); i++) {
				int32 tick = 0;
				float value = 0;
				if (lane->GetPoint(i, &tick, &value) == P_OK)
					points.emplace_back(tick, (int32)std::lround(value));
			}
			UnlockSongForTest(Editor());
		}
		return points;
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(SongNoteEditingTest, NoteGroupsChangeTheCurrentNoteAndDeleteRemovesTheSelection)
{
	Editor()->HandleKeyDown(UIKeyEvent(kKeyF1 + 1, UIModifier::kNone));
	ASSERT_TRUE(WaitUntil([&] { return Toolbar()->EditingMode() == 1; }));
	PlacedPhrase* placement = SelectNotes({0});
	ASSERT_NE(placement, nullptr);
	{
		// The lane editor's report of one selected note.
		UIHierarchyLocker locker(Editor()->Window());
		Toolbar()->Update(View()->LaneEditorAt(0), placement, 0);
	}
	UIMenuSelector* kind = Toolbar()->NoteKindSelector();
	UIMenuSelector* index = Toolbar()->NoteIndexSelector();
	ASSERT_NE(kind, nullptr);

	// Scale from absolute: index 0, shown as the first numeral; the version of the change.
	Choose(kind, ModeToolbar::OnNoteKindChanged, 1);
	NoteFields fields = Fields(placement, 0);
	EXPECT_EQ(fields.kinds, kEventScaleForm);
	EXPECT_EQ(fields.index, 0);
	EXPECT_EQ(LastVersion(), "Notes changed");
	{
		UIHierarchyLocker locker(Editor()->Window());
		EXPECT_EQ(index->IntValue(), 0);
		// The numerals "I" to "XII" in place of the range -32 to 32.
		EXPECT_EQ(index->IndexOfIntValue(11), 11);
		EXPECT_LT(index->IndexOfIntValue(-1), 0);
		EXPECT_TRUE(index->IsEnabled());
	}
	// Bass: the index and the offsets disabled, the octave not.
	Choose(kind, ModeToolbar::OnNoteKindChanged, 2);
	EXPECT_EQ(Fields(placement, 0).kinds, kEventBassForm);
	{
		UIHierarchyLocker locker(Editor()->Window());
		EXPECT_FALSE(index->IsEnabled());
		EXPECT_FALSE(Toolbar()->NoteOffsetSelector()->IsEnabled());
		EXPECT_FALSE(Toolbar()->OffsetUnitSelector()->IsEnabled());
		EXPECT_TRUE(Toolbar()->OctaveSelector()->IsEnabled());
	}
	// The octave reaches the committed phrase too.
	Choose(Toolbar()->OctaveSelector(), ModeToolbar::OnNoteOctaveChanged, 2);
	fields = Fields(placement, 0);
	EXPECT_EQ(fields.octave, 2);
	EXPECT_EQ(fields.sourceOctave, 2);

	// Delete with two notes selected: both go, the toolbar shows none.
	int32 before = 0;
	if (LockSongForTest(Editor())) {
		before = placement->GetEditCopy()->CountEvents();
		UnlockSongForTest(Editor());
	}
	(void)SelectNotes({0, 1});
	Editor()->HandleKeyDown(UIKeyEvent(kKeyDelete, UIModifier::kNone));
	EXPECT_EQ(LastVersion(), "Notes deleted");
	EXPECT_EQ(Toolbar()->CurrentPlacement(), nullptr);
	if (LockSongForTest(Editor())) {
		EXPECT_EQ(placement->GetEditCopy()->CountEvents(), before - 2);
		EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 0);
		UnlockSongForTest(Editor());
	}
}

TEST_F(SongNoteEditingTest, ControllerLanePressesReachTheLaneEditorAndItsMenu)
{
	PPoint point;
	SongViewLane lane;
	ASSERT_TRUE(LanePoint(kLaneController, 2 * songviewtest::kBar, &point, &lane));
	const std::vector<std::pair<int32, int32>> before = LanePoints();
	ASSERT_EQ(before.size(), 2u);
	// Another thread reads the lane under the song lock all along, as the player and the
	// history do: a change of the points outside an edit races with it (the thread sanitizer
	// tells).
	std::atomic<bool> reading{true};
	std::thread reader([&] {
		while (reading.load())
			(void)LanePoints();
	});
	struct StopReading {
		std::atomic<bool>& flag;
		std::thread& thread;
		~StopReading()
		{
			flag.store(false);
			thread.join();
		}
	} stop{reading, reader};

	// A press and release on empty space of the lane adds a point there.
	{
		PressAndRelease input(point, point);
		Press(point, UIMouseButton::kPrimary);
	}
	EXPECT_EQ(LanePoints().size(), 3u);
	EXPECT_EQ(LastVersion(), "Controller edited");

	// A right press opens the lane's menu; its line tool then draws a rising ramp of points on
	// the snap grid over the drag.
	UIPopupMenu::QueueChoice("Line Tool Replace Mode");
	Press(point, UIMouseButton::kSecondary);
	EXPECT_EQ(UIPopupMenu::CountQueuedChoices(), 0);
	const PPoint end(point.x + (float)View()->BeatWidth() * 4, point.y - (float)lane.height / 4);
	{
		PressAndRelease input(point, end);
		Press(point, UIMouseButton::kPrimary);
	}
	EXPECT_EQ(LastVersion(), "Controller edited (Line Tool)");
	std::vector<std::pair<int32, int32>> ramp;
	for (const auto& p : LanePoints()) {
		if (p.first >= 2 * songviewtest::kBar)
			ramp.push_back(p);
	}
	ASSERT_GE(ramp.size(), 3u);
	for (size_t i = 1; i < ramp.size(); i++) {
		EXPECT_GT(ramp[i].first, ramp[i - 1].first);
		EXPECT_GE(ramp[i].second, ramp[i - 1].second);
	}
	EXPECT_GT(ramp.back().second, ramp.front().second);

	// The offset tool with no range selected raises every point of the lane by the drag.
	const std::vector<std::pair<int32, int32>> drawn = LanePoints();
	UIPopupMenu::QueueChoice("Offset Selection");
	Press(point, UIMouseButton::kSecondary);
	{
		PressAndRelease input(point, PPoint(point.x, point.y - (float)lane.height / 8));
		Press(point, UIMouseButton::kPrimary);
	}
	const std::vector<std::pair<int32, int32>> raised = LanePoints();
	ASSERT_EQ(raised.size(), drawn.size());
	for (size_t i = 0; i < raised.size(); i++) {
		EXPECT_EQ(raised[i].first, drawn[i].first);
		EXPECT_GE(raised[i].second, drawn[i].second);
	}
	EXPECT_GT(raised.front().second, drawn.front().second);
	EXPECT_EQ(LastVersion(), "Controller edited (Offset Selection)");

	// A double click on a point removes it.
	const size_t count = raised.size();
	UIPopupMenu::QueueChoice("Create And Adjust Events Mode");
	Press(point, UIMouseButton::kSecondary);
	{
		PressAndRelease input(point, point);
		Press(point, UIMouseButton::kPrimary, 2);
	}
	EXPECT_EQ(LanePoints().size(), count - 1);
	EXPECT_EQ(LastVersion(), "Controller edited");
}

TEST_F(SongNoteEditingTest, AVelocityLaneDragShowsTheCurrentNotesNewAccent)
{
	// The track's velocity lane shown; in note editing it is the first lane below the track.
	ASSERT_TRUE(EditSong(nullptr, [](Composition* song) {
		MIDIController* velocity = song->TrackAt(0)->VelocityLane();
		velocity->fDefinition.fFlags |= kParamRecordArmed;
		velocity->fDefinition.fLaneHeight = 60;
	}));
	Editor()->HandleKeyDown(UIKeyEvent(kKeyF1 + 1, UIModifier::kNone));
	ASSERT_TRUE(WaitUntil([&] { return Toolbar()->EditingMode() == 1; }));
	PlacedPhrase* placement = SelectNotes({0});
	ASSERT_NE(placement, nullptr);
	int32 tick = 0;
	int32 accent = 0;
	const MIDIController* velocity = nullptr;
	if (LockSongForTest(Editor())) {
		tick = placement->GetPosition() + placement->GetEditCopy()->GetEvent(0)->fStart;
		accent = placement->GetEditCopy()->GetEvent(0)->fLevelCode;
		velocity = Editor()->CurrentComposition()->TrackAt(0)->VelocityLane();
		UnlockSongForTest(Editor());
	}
	{
		UIHierarchyLocker locker(Editor()->Window());
		Toolbar()->Update(View()->LaneEditorAt(0), placement, 0);
		EXPECT_EQ(Toolbar()->AccentSelector()->IntValue(), accent);
	}
	PPoint point;
	SongViewLane lane;
	ASSERT_TRUE(WaitUntil([&] {
		return LanePoint(kLaneController, tick, &point, &lane) && lane.controller == velocity;
	}));

	// The note's point dragged to the lane's top: the note is loud, and the toolbar says so.
	const PPoint top(point.x, point.y - (float)lane.height / 2 + 2);
	{
		PressAndRelease input(point, top);
		Press(point, UIMouseButton::kPrimary);
	}
	int32 loud = 0;
	if (LockSongForTest(Editor())) {
		loud = placement->GetEditCopy()->GetEvent(0)->fLevelCode;
		UnlockSongForTest(Editor());
	}
	EXPECT_GT(loud, accent);
	UIHierarchyLocker locker(Editor()->Window());
	EXPECT_EQ(Toolbar()->AccentSelector()->IntValue(), loud);
}

namespace {

// A song of beats, saved as a script writes it: its edit copies were never built.
class BeatSongNoteEditingTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.SetUp());
		ASSERT_EQ(SaveBeatSong(fProgram.Path("default.mvCOMP").c_str(), "Beats", 3, 8), P_OK);
		ASSERT_TRUE(fProgram.Start());
		ASSERT_NE(Editor()->SongEditor(), nullptr);
	}

	void TearDown() override
	{
		// Note editing left records the copies it built: the song is changed.
		if (Editor() != nullptr && Editor()->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	EditorWindow* Editor() const { return fProgram.Editor(); }

	// A key pressed, handled on the window's looper as the window's keys are.
	void Key(int32 key)
	{
		RunOnLooper(Editor()->Window(),
			[&] { Editor()->HandleKeyDown(UIKeyEvent(key, UIModifier::kNone)); });
	}

	std::string LastVersion() { return LastVersionOf(Editor()); }

	// Whether every track of the song keeps current bytes, with the serials they were kept at.
	bool TracksKeepCurrentBytes(std::vector<uint64>* serials)
	{
		serials->clear();
		if (!LockSongForTest(Editor()))
			return false;
		bool current = true;
		Composition* song = Editor()->CurrentComposition();
		for (int32 t = 0; t < song->CountTracks(); t++) {
			const Track* track = song->TrackAt(t);
			if (track->ID() == kMetronomeTrackID)
				continue;
			current = current && track->HoldsCurrentImage();
			serials->push_back(track->ImageSerial());
		}
		UnlockSongForTest(Editor());
		return current;
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(BeatSongNoteEditingTest, EnteringNoteEditingMakesEveryTracksBytesAnewBehindThePicture)
{
	// The opening made every track's bytes ready for the first version.
	std::vector<uint64> before;
	ASSERT_TRUE(WaitUntil([&] { return TracksKeepCurrentBytes(&before); }));
	ASSERT_EQ(before.size(), 3u);
	const std::string version = LastVersion();

	// The copies built as note editing begins are stored with their placements, and differ from
	// those saved: every track's bytes change, and are made anew on the looper without an
	// edit's end asking for them.
	Key(kKeyF1 + 1);
	ASSERT_TRUE(WaitUntil([&] { return Editor()->SongEditor()->Toolbar()->EditingMode() == 1; }));
	std::vector<uint64> after;
	EXPECT_TRUE(WaitUntil([&] { return TracksKeepCurrentBytes(&after); }));
	ASSERT_EQ(after.size(), before.size());
	for (size_t t = 0; t < after.size(); t++)
		EXPECT_NE(after[t], before[t]) << "track " << t;
	EXPECT_EQ(LastVersion(), version);
	Key(kKeyF1);
	ASSERT_TRUE(WaitUntil([&] { return Editor()->SongEditor()->Toolbar()->EditingMode() == 0; }));

	// Again: the copies are built as they were, the tracks keep their bytes, and what the
	// stores write into is made ready all the same, behind every track.
	ASSERT_TRUE(TracksKeepCurrentBytes(&before));
	Key(kKeyF1 + 1);
	ASSERT_TRUE(WaitUntil([&] { return Editor()->SongEditor()->Toolbar()->EditingMode() == 1; }));
	for (int32 i = 0; i < 8; i++)
		RunOnLooper(Editor()->Window(), [] {});
	EXPECT_TRUE(TracksKeepCurrentBytes(&after));
	EXPECT_EQ(after, before);
	Key(kKeyF1);
	EXPECT_TRUE(WaitUntil([&] { return Editor()->SongEditor()->Toolbar()->EditingMode() == 0; }));
}
