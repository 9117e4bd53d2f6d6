// The song editor on the editor window's "Composition" page: its editing modes from the keys and
// the one version note editing leaves, the editing settings that come back at the next start, and
// the group track's arming of the tracks a click selects phrases in.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "app/inspectors/UITimelineInspector.h"
#include "app/panels/UIInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songeditor/ModeToolbar.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songeditor/SongEditorWindow.h"
#include "app/songeditor/ToolbarRows.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/LooperTestSupport.h"
#include "support/Wait.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

namespace {

constexpr int32 kKeyF1 = 4097;

class SongEditorPageTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		ASSERT_NE(SongEditor(), nullptr);
	}

	void TearDown() override
	{
		if (Editor() != nullptr && Editor()->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	EditorWindow* Editor() const { return fProgram.Editor(); }
	SongEditorContext* SongEditor() const
	{
		return Editor() != nullptr ? Editor()->SongEditor() : nullptr;
	}

	int32 CountVersions()
	{
		int32 count = -1;
		if (LockSongForTest(Editor())) {
			count = TheHistory().CountVersions();
			UnlockSongForTest(Editor());
		}
		return count;
	}

	std::pair<int32, int32> EnvelopeAndGroupModes()
	{
		std::pair<int32, int32> modes(-1, -1);
		if (LockSongForTest(Editor())) {
			modes.first = Editor()->CurrentComposition()->PhraseEnvelopeMode();
			modes.second = Editor()->CurrentComposition()->GroupTrackMode();
			UnlockSongForTest(Editor());
		}
		return modes;
	}

	// F1 to F4 as the window hands them on, on its looper; the mode changes on the song
	// editor's looper.
	bool PressModeKey(int32 mode)
	{
		if (!RunOnLooper(Editor()->Window(),
				[&] { Editor()->HandleKeyDown(UIKeyEvent(kKeyF1 + mode, UIModifier::kNone)); }))
			return false;
		return WaitUntil([&] { return SongEditor()->Toolbar()->EditingMode() == mode; });
	}

	// The shown elements of the page that pass the window's left or right edge, by name.
	std::string OutsideTheWindow(UIElement* element, float width)
	{
		std::string outside;
		if (element->IsHidden())
			return outside;
		const PRect frame = element->Frame();
		if (frame.left < 0 || frame.right > width)
			outside += std::string(element->Name() != nullptr ? element->Name() : "-") + " ";
		for (int32 i = 0; i < element->CountChildren(); i++)
			outside += OutsideTheWindow(element->ChildAt(i), width);
		return outside;
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(SongEditorPageTest, ThePageHoldsBothToolbarRowsAndTheSongView)
{
	UIWindow* window = Editor()->Window();
	UIHierarchyLocker locker(window);
	for (const char* name : {"title", "composer", "songeditortop", "emodebutton", "scrollg"})
		EXPECT_NE(window->FindElement(name), nullptr) << name;
	EXPECT_EQ(Editor()->GetSongView(), SongEditor()->SongView());
	const SongEditorControls& controls = SongEditor()->Controls();
	EXPECT_NE(controls.snapSelector, nullptr);
	EXPECT_NE(controls.gridSelector, nullptr);
	EXPECT_NE(controls.timeDisplays[0], nullptr);
	EXPECT_NE(controls.timeDisplays[1], nullptr);
}

TEST_F(SongEditorPageTest, ThePageFitsTheWindowAndItsToolbarsWrapWhereTheyMust)
{
	UIWindow* window = Editor()->Window();
	const SongEditorControls& controls = SongEditor()->Controls();
	WrappingRow* modeRow = static_cast<WrappingRow*>(controls.modeButton->Parent());
	UIElement* scroll = nullptr;
	UIElement* page = nullptr;
	// At the first window's size and at a larger one: nothing of the page outside the window,
	// the song view from the left edge to the right one and down to the page's bottom.
	for (const auto& size : {std::make_pair(800, 600), std::make_pair(1280, 800)}) {
		SCOPED_TRACE(size.first);
		// What the window does when the system resizes it.
		window->ClientResized(size.first, size.second, true);
		// Phrase editing's toolbar in one line, note editing's in two at 800 pixels.
		for (int32 mode : {0, 1, 0}) {
			ASSERT_TRUE(PressModeKey(mode));
			UIHierarchyLocker locker(window);
			page = window->FindElement("Composition");
			scroll = window->FindElement("scrollg");
			ASSERT_NE(page, nullptr);
			ASSERT_NE(scroll, nullptr);
			EXPECT_EQ(OutsideTheWindow(page, (float)size.first), "") << mode;
			EXPECT_EQ(scroll->Frame().left, 0);
			EXPECT_EQ(scroll->Frame().right, (float)size.first);
			EXPECT_EQ(scroll->Frame().bottom, page->Frame().bottom);
			EXPECT_EQ(scroll->Frame().top, modeRow->Frame().bottom);
			EXPECT_EQ(modeRow->CountLines(), mode == 1 && size.first == 800 ? 2 : 1) << mode;
			// The first row's displays and buttons in one line, beside each other.
			const PRect first = controls.browsers[kBrowserScales]->Frame();
			const PRect display = controls.timeDisplays[1]->Frame();
			EXPECT_LT(display.top, first.bottom);
			EXPECT_GT(display.left, first.right);
			// The strip's fields and the toolbars begin at the same indent.
			EXPECT_EQ(window->FindElement("title")->Frame().left, first.left);
			EXPECT_EQ(controls.fileButton->Frame().left, first.left);
		}
	}
	// A window narrower than the first toolbar row (about as narrow as the other pages allow):
	// the row wraps, the page still fits.
	window->ClientResized(700, 600, true);
	UIHierarchyLocker locker(window);
	EXPECT_EQ(OutsideTheWindow(page, 700), "");
	EXPECT_GT(controls.timeDisplays[1]->Frame().top,
		controls.browsers[kBrowserScales]->Frame().bottom);
	EXPECT_EQ(scroll->Frame().right, 700);
}

TEST_F(SongEditorPageTest, ModeKeysSwitchModesAndNoteEditingEndsInOneVersion)
{
	// F3 and F4 show the phrases' envelopes; F4, the tracks' envelopes, ends the group track.
	if (LockSongForTest(Editor())) {
		Editor()->CurrentComposition()->SetGroupTrackMode(1);
		UnlockSongForTest(Editor());
	}
	ASSERT_TRUE(PressModeKey(2));
	EXPECT_EQ(EnvelopeAndGroupModes(), std::make_pair(1, 1));
	ASSERT_TRUE(PressModeKey(3));
	EXPECT_EQ(EnvelopeAndGroupModes(), std::make_pair(1, 0));
	ASSERT_TRUE(PressModeKey(0));
	EXPECT_EQ(EnvelopeAndGroupModes().first, 0);

	// Into note editing and out again without a change: nothing to keep.
	ASSERT_TRUE(PressModeKey(1));
	const int32 versions = CountVersions();
	ASSERT_TRUE(PressModeKey(0));
	EXPECT_EQ(CountVersions(), versions);
	// With changes: one version for the whole session, whose steps go.
	auto change = [](const char* composer) {
		return EditSong("Notes changed",
			[&](Composition* composition) { composition->SetComposer(composer); });
	};
	ASSERT_TRUE(PressModeKey(1));
	ASSERT_TRUE(change("A"));
	ASSERT_TRUE(change("B"));
	ASSERT_TRUE(PressModeKey(0));
	EXPECT_EQ(CountVersions(), versions + 1);
	EXPECT_EQ(LastVersionText(), "Note editing finished");
	// Phrase editing again: no further version.
	Editor()->FinishNoteEditing();
	EXPECT_EQ(CountVersions(), versions + 1);

	// The quit ends note editing the same way, once however often it asks.
	ASSERT_TRUE(PressModeKey(1));
	ASSERT_TRUE(change("C"));
	Editor()->FinishNoteEditing();
	Editor()->FinishNoteEditing();
	EXPECT_EQ(CountVersions(), versions + 2);
	EXPECT_EQ(LastVersionText(), "Note editing finished");
	EXPECT_EQ(SongEditor()->Toolbar()->EditingMode(), 0);
}

TEST_F(SongEditorPageTest, SnapGridAndTimeFormatsComeBackAtTheNextStart)
{
	{
		UIHierarchyLocker locker(Editor()->Window());
		const SongEditorControls& controls = SongEditor()->Controls();
		// A choice in each selector as the user makes it: the value, then the selector's call.
		controls.snapSelector->SetIntValue(32);
		SongEditor::OnSnapChanged(controls.snapSelector, 0);
		controls.gridSelector->SetIntValue(128);
		SongEditor::OnGridChanged(controls.gridSelector, 0);
	}
	ASSERT_NE(TimelineInspector(), nullptr);
	TimelineInspector()->SetPrimaryFormat(3);
	TimelineInspector()->SetSecondaryFormat(10);

	ASSERT_TRUE(fProgram.Quit());
	ASSERT_TRUE(fProgram.Start());
	ASSERT_NE(SongEditor(), nullptr);
	{
		UIHierarchyLocker locker(Editor()->Window());
		const SongEditorControls& controls = SongEditor()->Controls();
		EXPECT_EQ(controls.snapSelector->IntValue(), 32);
		EXPECT_EQ(controls.gridSelector->IntValue(), 128);
	}
	ASSERT_NE(TimelineInspector(), nullptr);
	EXPECT_EQ(TimelineInspector()->PrimaryFormat(), 3);
	EXPECT_EQ(TimelineInspector()->SecondaryFormat(), 10);
}

TEST_F(SongEditorPageTest, TheFileAndStructureButtonsOpenTheirPanels)
{
	// What the toolbar's FIL and STR buttons send; each opens its inspector's panel beside it.
	auto* composition = dynamic_cast<UIInspector*>(Context::FindByName("Composition"));
	auto* structure = dynamic_cast<UIInspector*>(Context::FindByName("Structure"));
	ASSERT_NE(composition, nullptr);
	ASSERT_NE(structure, nullptr);
	EXPECT_FALSE(composition->panel.IsOpen());
	EXPECT_FALSE(structure->panel.IsOpen());
	// On the window's thread, as the buttons' messages arrive.
	PMessage file(kSongEditorFile);
	file.AddInt32("modifiers", 0);
	RunOnLooper(Editor()->Window(), [&] { (void)SongEditor()->PostMessage(&file, false); });
	EXPECT_TRUE(WaitUntil([&] { return composition->panel.IsOpen(); }));
	PMessage list(kSongEditorStructure);
	RunOnLooper(Editor()->Window(), [&] { (void)SongEditor()->PostMessage(&list, false); });
	EXPECT_TRUE(WaitUntil([&] { return structure->panel.IsOpen(); }));
}

TEST_F(SongEditorPageTest, AClickedPhraseArmsItsTrackWhileTheGroupTrackOverwrites)
{
	// Two tracks with a riff each, the second armed; the group track on, overwriting.
	PlacedPhrase* riffs[2] = {nullptr, nullptr};
	ASSERT_TRUE(RunOnLooper(Editor()->Window(), [&] {
		ASSERT_TRUE(EditSong("Prepared", [&](Composition* song) {
			if (song->CountTracks() < 2)
				(void)song->AddTrack(nullptr);
			for (int32 t = 0; t < 2; t++) {
				auto riff = FourNoteRiff();
				if (song->TrackAt(t)->AddPhrase(riff.get(), 0) != 0)
					riffs[t] = riff.release();
				song->TrackAt(t)->SetInputArmedFlag(t == 1);
			}
			song->SetGroupTrackMode(1);
			song->SetGroupTrackOverwrite(1);
		}));
	}));
	ASSERT_NE(riffs[0], nullptr);
	ASSERT_NE(riffs[1], nullptr);
	auto armed = [&] {
		std::pair<bool, bool> flags(false, false);
		if (LockSongForTest(Editor())) {
			Composition* song = Editor()->CurrentComposition();
			flags = {song->TrackAt(0)->IsInputArmed(), song->TrackAt(1)->IsInputArmed()};
			UnlockSongForTest(Editor());
		}
		return flags;
	};
	ASSERT_EQ(armed(), std::make_pair(false, true));

	// The first riff where the song view draws it, and a click on it as the window's input
	// makes it.
	SongView* view = SongEditor()->SongView();
	ASSERT_NE(view, nullptr);
	PRect box;
	bool shown = false;
	ASSERT_TRUE(RunOnLooper(Editor()->Window(), [&] {
		UIHierarchyLocker hierarchy(Editor()->Window());
		for (int32 i = 0; i < view->CountLanes(); i++) {
			SongViewLane* lane = view->LaneRecordAt(i);
			if (lane->editor != nullptr && lane->track != nullptr
				&& lane->track->HasPhrase(riffs[0])) {
				box = lane->editor->PhraseRect(riffs[0]);
				shown = box.Width() > 0 && box.Height() > 0;
			}
		}
	}));
	ASSERT_TRUE(shown);
	ASSERT_TRUE(ClickWindowAt(Editor()->Window(),
		PPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2)));

	// The selection arms the clicked riff's track only.
	EXPECT_TRUE(WaitUntil([&] { return armed() == std::make_pair(true, false); }));
	EXPECT_NE(riffs[0]->GetMark(), 0);
}
