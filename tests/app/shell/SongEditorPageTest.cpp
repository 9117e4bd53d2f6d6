// The song editor on the editor window's "Composition" page: its editing modes from the keys and
// the one version note editing leaves, and the editing settings that come back at the next start.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "app/inspectors/UITimelineInspector.h"
#include "app/songeditor/ModeToolbar.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songeditor/SongEditorWindow.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

namespace {

constexpr int32 kKeyF1 = 4097;

bool WaitFor(const std::function<bool()>& condition)
{
	for (int32 i = 0; i < 500; i++) {
		if (condition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return condition();
}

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
		if (Editor()->LockSong()) {
			count = TheHistory().CountVersions();
			Editor()->UnlockSong();
		}
		return count;
	}

	std::pair<int32, int32> EnvelopeAndGroupModes()
	{
		std::pair<int32, int32> modes(-1, -1);
		if (Editor()->LockSong()) {
			modes.first = Editor()->CurrentComposition()->PhraseEnvelopeMode();
			modes.second = Editor()->CurrentComposition()->GroupTrackMode();
			Editor()->UnlockSong();
		}
		return modes;
	}

	// F1 to F4 as the window hands them on; the mode changes on the song editor's looper.
	bool PressModeKey(int32 mode)
	{
		Editor()->HandleKeyDown(kKeyF1 + mode, 0);
		return WaitFor([&] { return SongEditor()->Toolbar()->EditingMode() == mode; });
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

TEST_F(SongEditorPageTest, ModeKeysSwitchModesAndNoteEditingEndsInOneVersion)
{
	// F3 and F4 show the phrases' envelopes; F4, the tracks' envelopes, ends the group track.
	if (Editor()->LockSong()) {
		Editor()->CurrentComposition()->SetGroupTrackMode(1);
		Editor()->UnlockSong();
	}
	ASSERT_TRUE(PressModeKey(2));
	EXPECT_EQ(EnvelopeAndGroupModes(), std::make_pair(1, 1));
	ASSERT_TRUE(PressModeKey(3));
	EXPECT_EQ(EnvelopeAndGroupModes(), std::make_pair(1, 0));
	ASSERT_TRUE(PressModeKey(0));
	EXPECT_EQ(EnvelopeAndGroupModes().first, 0);

	// Into note editing and out again: one version for the whole session.
	ASSERT_TRUE(PressModeKey(1));
	const int32 versions = CountVersions();
	ASSERT_TRUE(PressModeKey(0));
	EXPECT_EQ(CountVersions(), versions + 1);
	EXPECT_EQ(LastVersionText(), "Note editing finished");
	// Phrase editing again: no further version.
	Editor()->FinishNoteEditing();
	EXPECT_EQ(CountVersions(), versions + 1);

	// The quit ends note editing the same way, once however often it asks.
	ASSERT_TRUE(PressModeKey(1));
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
