// The manual rhythm editor: its three parts, the copy it edits (at key 64, reduced to the rhythm,
// whole beats), the snap from "rgrid" and its selector, the undo steps of drawn rhythms, and the
// preview that plays once and goes with its editor, also when a 'prRh' outlives it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspectors/GeneratorPanels.h"
#include "app/inspectors/GeneratorRowMessages.h"
#include "app/inspectors/RetiredRows.h"
#include "app/inspectors/RhythmEditorPanel.h"
#include "generators/PseudoGenerators.h"
#include "phrases/PhraseEvent.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"

#include "InspectorTestSupport.h"

using namespace inspectortest;

namespace {

// A generator phrase of 3.5 beats whose rhythm is drawn by hand: a chord on beat 1, notes on
// the next two beats, each on another chord tone; placed at bar 5.
std::unique_ptr<PlacedPhrase> HandDrawn()
{
	Phrase phrase;
	phrase.SetName("Hand drawn");
	phrase.SetLength(896);
	phrase.AdoptGenerator(new Modificator);
	auto* rhythm = new Modificator;
	DefineManualEditing(rhythm);
	phrase.AdoptRhythmGenerator(rhythm);
	phrase.SetFlags(kPhraseGenerator | kPhraseHasRhythmGenerator);
	const int32 starts[] = {0, 0, 256, 512};
	for (int8 i = 0; i < 4; i++) {
		PhraseEvent note;
		note.fStart = starts[i];
		note.fLength = 100;
		note.fFlags = kEventChordForm;
		note.fIndex = i;
		note.fLevelCode = kAccentMedium;
		note.fLevel = 1.0f;
		phrase.AddEvent(note);
	}
	auto placement = std::make_unique<PlacedPhrase>(&phrase);
	placement->SetPosition(4096);
	return placement;
}

class RhythmEditorTest : public testing::Test {
protected:
	// The editor's three parts, built into the page.
	void Build(int32 snapSetting)
	{
		editor.settings.SetInt32("rgrid", snapSetting, true);
		BuildRhythmGeneratorParameterPanel(&page, placement.get(), nullptr, nullptr);
		ASSERT_EQ(page.CountChildren(), 3);
		snapLine = page.ChildAt(0);
		rhythm = dynamic_cast<UIRhythmEditor*>(page.ChildAt(1));
		button = dynamic_cast<UIButton*>(page.ChildAt(2));
		ASSERT_NE(rhythm, nullptr);
		ASSERT_NE(button, nullptr);
		ASSERT_EQ(snapLine->CountChildren(), 2);
		selector = dynamic_cast<UIMenuSelector*>(snapLine->ChildAt(1));
		ASSERT_NE(selector, nullptr);
	}

	TestEditor editor;
	std::unique_ptr<PlacedPhrase> placement = HandDrawn();
	UIElement page{UI_LAYOUT_COLUMN, "page", 0, 0};
	UIElement* snapLine = nullptr;
	UIRhythmEditor* rhythm = nullptr;
	UIButton* button = nullptr;
	UIMenuSelector* selector = nullptr;
};

}  // namespace

TEST_F(RhythmEditorTest, ShowsTheRhythmOfACopyAtKey64OverWholeBeats)
{
	Build(3);
	EXPECT_STREQ(static_cast<UIString*>(snapLine->ChildAt(0))->Text(), "Snap&Grid: ");
	EXPECT_STREQ(rhythm->Name(), "rhythm_editing");
	EXPECT_EQ(rhythm->Options(), (uint32)kPEOptionsRhythmEditor);
	EXPECT_EQ(rhythm->GetEditMode(), kPEModeRhythm);
	EXPECT_STREQ(button->Name(), "previewr");
	EXPECT_STREQ(button->Label(), "Preview Rhythm");
	EXPECT_EQ(button->Message()->what, kPreviewRhythmWhat);
	EXPECT_EQ(button->Message()->GetPointer("reditor"), rhythm);

	// 3.5 beats shown over 4.
	EXPECT_EQ(rhythm->StartTick(), 0);
	EXPECT_EQ(rhythm->EndTick(), 1024);
	// "rgrid" 3: eighths.
	EXPECT_EQ(rhythm->SnapTicks(), 32);
	EXPECT_EQ(rhythm->GridTicks(), 32);
	EXPECT_EQ(selector->IntValue(), 3);

	// The copy: at 0, an ordinary phrase, one 64-tick chord-root note per start, all at key 64
	// whatever chord the song has, and not the placement itself.
	PlacedPhrase* copy = rhythm->PhraseAt(0);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, placement.get());
	EXPECT_EQ(copy->GetPosition(), 0);
	EXPECT_EQ(copy->GetPhrase()->GetGenerator(), nullptr);
	const Phrase* source = copy->GetPhrase();
	ASSERT_EQ(source->CountEvents(), 3);
	for (int32 i = 0; i < source->CountEvents(); i++) {
		EXPECT_EQ(source->GetEvent(i)->fLength, 64);
		EXPECT_EQ(source->GetEvent(i)->fIndex, 0);
	}
	const Phrase* shown = copy->GetRendered();
	ASSERT_EQ(shown->CountEvents(), 3);
	for (int32 i = 0; i < shown->CountEvents(); i++)
		EXPECT_EQ(shown->GetEvent(i)->fKey, UIRhythmEditor::kRhythmKey) << i;
	// The placement the inspector works on keeps its notes.
	EXPECT_EQ(placement->GetPhrase()->CountEvents(), 4);
}

TEST_F(RhythmEditorTest, TheSnapSelectorStoresRgridAndSetsTheEditorsSteps)
{
	Build(2);
	EXPECT_EQ(rhythm->SnapTicks(), 64);
	selector->SetIntValue(0);
	SelectRhythmEditorSnap(selector, 0);
	EXPECT_EQ(rhythm->SnapTicks(), 256);
	EXPECT_EQ(rhythm->GridTicks(), 256);
	EXPECT_EQ(editor.settings.GetInt32("rgrid", -1), 0);

	// A setting no selector item has is read as the default, a quarter beat.
	UIElement other(UI_LAYOUT_COLUMN, "page", 0, 0);
	editor.settings.SetInt32("rgrid", 40, true);
	BuildRhythmGeneratorParameterPanel(&other, placement.get(), nullptr, nullptr);
	EXPECT_EQ(static_cast<PhraseEditorElement*>(other.ChildAt(1))->SnapTicks(), 64);

	// The selector outliving its editor (taken down first by a rebuild) touches nothing.
	UIElement* editorElement = page.ChildAt(1);
	(void)page.RemoveChild(editorElement);
	delete editorElement;
	SelectRhythmEditorSnap(selector, 0);
	EXPECT_EQ(editor.settings.GetInt32("rgrid", -1), 0);
}

TEST_F(RhythmEditorTest, DrawnRhythmsWithinTwoSecondsLeaveOneUndoStep)
{
	Build(2);
	PhraseEditorElement preview(kPEOptionsInspectorNotes, kPEModeDisplay);
	preview.AddPhrase(placement.get());
	PMessage drawn(kRhythmChangedWhat);
	drawn.AddPointer("phrase", rhythm->PhraseAt(0));
	EXPECT_TRUE(HandleGeneratorRowMessage(&drawn, &preview));
	TestEditor::SetSeconds(1);
	EXPECT_TRUE(HandleGeneratorRowMessage(&drawn, &preview));
	EXPECT_EQ(editor.Texts(), std::vector<std::string>(2, "*Phrase rhythm changed"));
	EXPECT_EQ(editor.Versions(), std::vector<std::string>{"*Phrase rhythm changed"});
	EXPECT_EQ(editor.Regenerations(), (std::vector<bool>{true, true}));
}

TEST_F(RhythmEditorTest, ThePreviewPlaysOnceAndGoesWithItsEditor)
{
	Build(2);
	PMessage nobody(kPreviewRhythmWhat);
	EXPECT_FALSE(PlayRhythmPreview(&nobody));
	// No engine, nothing to play on.
	EXPECT_FALSE(PlayRhythmPreview(button->Message()));

	AudioRenderer engine;
	const int32 sources = engine.CountSources();
	ASSERT_TRUE(PlayRhythmPreview(button->Message()));
	RTSongRenderer* first = rhythm->PreviewPlayer();
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first->IsPlaying());
	EXPECT_EQ(engine.CountSources(), sources + 1);
	// The rendered copy as a plain phrase as long as the placement.
	EXPECT_EQ(rhythm->PhraseAt(0)->GetRendered()->Flags(), 0u);
	// A second preview replaces the first.
	ASSERT_TRUE(PlayRhythmPreview(button->Message()));
	EXPECT_EQ(engine.CountSources(), sources + 1);

	// The page rebuilt: the editor goes and its player with it; a 'prRh' still queued for it
	// finds it gone.
	PMessage late(*button->Message());
	UIElement* editorElement = page.ChildAt(1);
	RetireElement(editorElement);
	EXPECT_EQ(engine.CountSources(), sources);
	EXPECT_FALSE(PlayRhythmPreview(&late));
	EXPECT_EQ(engine.CountSources(), sources);
}
