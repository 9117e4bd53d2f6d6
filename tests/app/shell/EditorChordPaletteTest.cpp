// The chord palette and the progression editor in the started editor, inside the test process:
// a fragment's chord card opens the palette on that fragment and a choice there changes the song
// with a history version; the progression editor's page and the phrase editor's take the
// palette's chords; the palette follows the pages; its settings are read bounded and written back
// at the quit, which ends it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/ChordPaletteSettings.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/chordpalette/ProgressionEditor.h"
#include "app/controls/UIChordController.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "framework/LooperTestSupport.h"
#include "music/ChordDB.h"
#include "platform/PlatWindowHeadless.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/UIButton.h"

#include "PreviewPlayers.h"
#include "ShellTestSupport.h"

namespace {

UIWindow* Palette()
{
	return ChordPalette::window.load();
}

// The window's thread and looper have handled everything sent to them so far.
void Settle(UIWindow* window)
{
	PlatWindowHeadless* native = dynamic_cast<PlatWindowHeadless*>(window->NativeWindow());
	for (int32 i = 0; i < 2; i++) {
		if (native != nullptr)
			native->WaitUntilIdle();
		PMessage reply;
		(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	}
}

// A click at the element's centre, the point taken before the press may rebuild the element.
void Click(UIWindow* window, const UIElement* element)
{
	ASSERT_NE(element, nullptr);
	const PRect f = element->Frame();
	ASSERT_TRUE(ClickWindowAt(window, PPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2)));
	Settle(window);
}

UIButton* LabelledButton(UIElement* under, const char* label)
{
	for (int32 i = 0; under != nullptr && i < under->CountChildren(); i++) {
		UIElement* child = under->ChildAt(i);
		UIButton* button = dynamic_cast<UIButton*>(child);
		if (button != nullptr && button->Label() != nullptr && strcmp(button->Label(), label) == 0)
			return button;
		if (UIButton* inner = LabelledButton(child, label))
			return inner;
	}
	return nullptr;
}

class EditorChordPaletteTest : public testing::Test {
protected:
	// The palette may still be open: the quit ends it. A changed song is not saved.
	void TearDown() override
	{
		if (fProgram.Editor() == nullptr)
			return;
		PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
		EXPECT_EQ(Palette(), nullptr);
	}

	EditorWindow* Editor() { return fProgram.Editor(); }
	// The default song's fragments: "AA" to "AD" in "Verse 1", "Line 1"; C, F, G and C major.
	StructureUnit* Fragment(int32 index)
	{
		return Editor()->CurrentComposition()->RootUnit()->ChildAt(0)->ChildAt(0)->ChildAt(index);
	}
	Chord FragmentChord(int32 index)
	{
		Chord chord;
		if (LockSongForTest(Editor())) {
			chord.CopyFrom(Fragment(index)->fChord);
			UnlockSongForTest(Editor());
		}
		return chord;
	}
	// The editor window's handler answers the message before the call returns.
	void PostToEditor(PMessage* message)
	{
		PMessage reply;
		ASSERT_EQ(Editor()->Window()->PostMessage(message, nullptr, &reply), P_OK);
	}
	// The palette's title as its looper last set it.
	bool WaitForPaletteTitle(const char* title)
	{
		return WaitUntil([&] {
			bool same = false;
			UIWindow* palette = Palette();
			return palette != nullptr && RunOnLooper(palette, [&] {
				same = strcmp(ChordPalette::state.title, title) == 0;
			}) && same;
		});
	}
	// The history's versions, read under the song lock as the editor changes them.
	int32 CountVersions()
	{
		int32 count = -1;
		if (LockSongForTest(Editor())) {
			count = TheHistory().CountVersions();
			UnlockSongForTest(Editor());
		}
		return count;
	}
	// The chords the progression editor's page keeps, read on the editor window's looper.
	int32 CountPooledChords(ProgressionEditorContext* page)
	{
		int32 count = -1;
		(void)RunOnLooper(Editor()->Window(), [&] { count = page->CountPooledChords(); });
		return count;
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(EditorChordPaletteTest, AChordCardOpensThePaletteOnItsFragmentWhoseChoiceChangesTheSong)
{
	ASSERT_TRUE(fProgram.Start());
	UIWindow* window = Editor()->Window();
	UIElement* cards = window->FindElement("chords");
	ASSERT_NE(cards, nullptr);
	ASSERT_EQ(cards->CountChildren(), 4);
	EXPECT_EQ(Palette(), nullptr) << "built on the first request";

	// The second card, "AB" in the second bar: its start in the Timeline's beats.
	Click(window, cards->ChildAt(1));
	ASSERT_TRUE(WaitForPaletteTitle("Chord At 5.00"));
	Settle(Palette());
	EXPECT_FALSE(Palette()->IsHidden());
	EXPECT_STREQ(Palette()->Title(), "Chord At 5.00");
	EXPECT_EQ(ChordPalette::state.targetMode, kPaletteTargetSection);
	EXPECT_EQ(ChordPalette::state.currentChord->GetRoot(), 5);

	// G from the base notes: the fragment's chord changes under the song lock, with a version.
	const int32 versions = CountVersions();
	Click(Palette(), LabelledButton(Palette()->FindElement("Notes"), "G"));
	ASSERT_TRUE(WaitUntil([&] { return CountVersions() == versions + 1; }));
	EXPECT_EQ(LastVersionText(), "Chord changed to 'G Major'");
	const Chord chord = FragmentChord(1);
	EXPECT_STREQ(chord.GetName(), "Major");
	EXPECT_EQ(chord.GetRoot(), 7);
	EXPECT_EQ(FragmentChord(2).GetRoot(), 7) << "the next fragment keeps its own G";
	EXPECT_EQ(FragmentChord(0).GetRoot(), 0);
}

TEST_F(EditorChordPaletteTest, ARequestWhosePathLeavesTheSongOpensNothing)
{
	ASSERT_TRUE(fProgram.Start());
	const std::vector<std::vector<int32>> paths = {{}, {0, 0, 4}, {0, 1}, {-1}, {0, 0, 0, 0}};
	for (const std::vector<int32>& path : paths) {
		PMessage request(kOpenSectionPaletteWhat);
		for (int32 index : path)
			request.AddInt32("unitpath", index);
		PostToEditor(&request);
		EXPECT_EQ(Palette(), nullptr) << path.size();
	}

	// The last fragment by its path, as the song view names it.
	PMessage request(kOpenSectionPaletteWhat);
	ASSERT_TRUE(LockSongForTest(Editor()));
	AddSectionPath(&request, Fragment(3));
	UnlockSongForTest(Editor());
	PostToEditor(&request);
	EXPECT_TRUE(WaitForPaletteTitle("Chord At 13.00"));
}

TEST_F(EditorChordPaletteTest,
	TheProgressionEditorsPageTakesThePalettesChordsAndThePaletteFollowsThePages)
{
	ASSERT_TRUE(fProgram.Start());
	ProgressionEditorContext* page = Editor()->ProgressionEditor();
	ASSERT_NE(page, nullptr);
	EXPECT_EQ(Context::FindByName("progressioneditor"), page);
	EXPECT_EQ(page->Parent(), Editor()->RootContext());
	UITabGroup* tabs = Editor()->MainTabGroup();
	UIElement* content = tabs->TabAt(kPageProgressionEditor)->content;
	ASSERT_NE(content, nullptr);
	EXPECT_NE(content->FindChild("proot"), nullptr);

	// A page change before the palette was ever shown builds nothing.
	tabs->SelectTab(kPageProgressionEditor);
	Settle(Editor()->Window());
	EXPECT_EQ(Palette(), nullptr);

	// Open on a section, then the progression editor's page: the palette serves that page.
	tabs->SelectTab(kPageComposition);
	Click(Editor()->Window(), Editor()->Window()->FindElement("chords")->ChildAt(0));
	ASSERT_TRUE(WaitForPaletteTitle("Chord At 1.00"));
	tabs->SelectTab(kPageProgressionEditor);
	ASSERT_TRUE(WaitForPaletteTitle("Progression Editor"));
	Settle(Palette());
	EXPECT_FALSE(Palette()->IsHidden()) << "an open palette stays open";
	const int32 versions = CountVersions();
	UIElement* row = Palette()->FindElement("chordgrp");
	ASSERT_NE(row, nullptr);
	Click(Palette(), row->FindChild("Minor"));
	ASSERT_TRUE(WaitUntil([&] { return CountPooledChords(page) == 1; }));
	Settle(Editor()->Window());
	EXPECT_STREQ(page->ScratchChord().GetName(), "Minor");
	EXPECT_EQ(CountPooledChords(page), 1) << "the release adds nothing";
	EXPECT_EQ(CountVersions(), versions) << "the song is not touched";
	EXPECT_EQ(FragmentChord(0).GetRoot(), 0);
	EXPECT_STREQ(FragmentChord(0).GetName(), "Major");
	EXPECT_TRUE(fProgram.WritePicture(
		std::string(MELVANTA_BUILD_DIR) + "/chord-palette-progression-page.png"));

	// A page without use for it closes the palette; it stays built.
	tabs->SelectTab(kPageMixer);
	ASSERT_TRUE(WaitUntil([] { return Palette()->IsHidden(); }));
	EXPECT_FALSE(ChordPalette::state.paletteOpen.load());
}

TEST_F(EditorChordPaletteTest, ThePalettesSettingsAreReadBoundedAndWrittenBackAtTheQuit)
{
	ASSERT_TRUE(fProgram.SetUp());
	PPreferenceFile* settings = App::Settings();
	settings->SetInt32("chdp_preview", 3, true);
	settings->SetInt32("chdp_maxc", 0, true);
	settings->SetInt32("basslowestnote", 300, true);
	settings->SetInt32("mupal", 1, true);
	ASSERT_TRUE(fProgram.Start());
	ChordPaletteSettings& palette = PaletteSettings();
	EXPECT_EQ(palette.previewMode.load(), 3);
	EXPECT_EQ(palette.maxColumns.load(), 10) << "the layout divides by it";
	EXPECT_EQ(palette.maxRows.load(), 5);
	EXPECT_EQ(palette.bassLowestNote.load(), 36);
	EXPECT_EQ(palette.moveToCaller.load(), 1);
	EXPECT_EQ(Editor()->Prefs().chdp_maxc, 10);

	// What the palette changes in its views is what the quit writes.
	palette.previewMode.store(1);
	palette.maxRows.store(3);
	ASSERT_TRUE(fProgram.Quit());
	PPreferenceFile written("settings", fProgram.Path("SettingsV2").c_str(), false);
	EXPECT_EQ(written.GetInt32("chdp_preview", -1), 1);
	EXPECT_EQ(written.GetInt32("chdp_maxr", -1), 3);
	EXPECT_EQ(written.GetInt32("chdp_maxc", -1), 10);
	EXPECT_EQ(written.GetInt32("basslowestnote", -1), 36);
	EXPECT_EQ(written.GetInt32("mupal", -1), 1);
	palette.Reset();
}

TEST_F(EditorChordPaletteTest, ThePhraseEditorsButtonOpensThePaletteWhoseChordsReachThePage)
{
	ASSERT_TRUE(fProgram.Start());
	PhraseEditorPanel* panel = Editor()->PhraseEditor();
	ASSERT_NE(panel, nullptr);
	UITabGroup* tabs = Editor()->MainTabGroup();
	Chord sixth;
	ASSERT_EQ(gChordDB->GetChordByName("Major", &sixth), P_OK);
	sixth.SetRoot(9);
	(void)RunOnLooper(Editor()->Window(), [&] {
		panel->ChordController()->SetChord(&sixth);
		panel->SetPreviewOnChordSelection(false);
	});

	// The page's tab only retargets: a palette never shown stays unbuilt.
	tabs->SelectTab(kPagePhraseEditor);
	Settle(Editor()->Window());
	EXPECT_EQ(Palette(), nullptr);

	// "Open Chord Palette..." opens it for the page with the page's chord.
	PMessage open(kPEOpenPaletteWhat);
	PostToEditor(&open);
	ASSERT_TRUE(WaitForPaletteTitle("Phrase Editor"));
	Settle(Palette());
	EXPECT_FALSE(Palette()->IsHidden());
	EXPECT_EQ(ChordPalette::state.targetMode, kPaletteTargetPhraseEditor);
	EXPECT_EQ(ChordPalette::state.targetWhat, kPEPaletteChordWhat);
	ASSERT_TRUE(ChordPalette::state.hasTargetChord);
	EXPECT_EQ(ChordPalette::state.targetChord.GetRoot(), 9);

	// A choice there becomes the page's chord on the same root, and the song is not touched.
	const int32 versions = CountVersions();
	UIElement* row = Palette()->FindElement("chordgrp");
	ASSERT_NE(row, nullptr);
	Click(Palette(), row->FindChild("Minor"));
	ASSERT_TRUE(WaitUntil([&] {
		std::string name;
		(void)RunOnLooper(Editor()->Window(), [&] {
			const Chord* chord = panel->ChordController()->Chord();
			name = chord != nullptr ? chord->GetName() : "";
		});
		return name == "Minor";
	}));
	Settle(Editor()->Window());
	(void)RunOnLooper(Editor()->Window(), [&] {
		EXPECT_EQ(panel->ChordController()->Chord()->GetRoot(), 9);
		EXPECT_FALSE(Editor()->PhrasePreviews()->IsPlaying(panel->ChordPaletteButton()))
			<< "no preview while the switch is off";
	});
	EXPECT_EQ(CountVersions(), versions);

	// Away and back: the page retargets the hidden palette without showing it.
	tabs->SelectTab(kPageMixer);
	ASSERT_TRUE(WaitUntil([] { return Palette()->IsHidden(); }));
	tabs->SelectTab(kPagePhraseEditor);
	Settle(Editor()->Window());
	Settle(Palette());
	EXPECT_TRUE(Palette()->IsHidden());
	EXPECT_EQ(ChordPalette::state.targetMode, kPaletteTargetPhraseEditor);
}
