// The phrase inspector as keys, lanes and events reach it: its clipboard keys, the pages it
// builds for a selection and the generator page's working copy.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspectors/UIPhraseInspector.h"
#include "app/inspectors/UITrackInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/ScaleDB.h"
#include "phrases/Modificator.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"

#include "CommandTestSupport.h"
#include "SliderDrag.h"

namespace {

using commandtest::kBar;
using commandtest::kBeat;

// Walks depth first and puts each element before its children, starting with the given one, which
// must not be null.
void Collect(UIElement* element, std::vector<UIElement*>* out)
{
	out->push_back(element);
	for (int32 i = 0; i < element->CountChildren(); i++)
		Collect(element->ChildAt(i), out);
}

// Returns the first match in Collect's order, searching nested containers and the root too. Null
// means that no element has the name, which the tests also use to check that a control is absent.
UIElement* Named(UIElement* root, const char* name)
{
	std::vector<UIElement*> all;
	Collect(root, &all);
	for (UIElement* element : all) {
		if (element->Name() != nullptr && strcmp(element->Name(), name) == 0)
			return element;
	}
	return nullptr;
}

// The labels of a page's action buttons, in order.
std::vector<std::string> ButtonLabels(UIElement* page)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < page->CountChildren(); i++) {
		auto* button = dynamic_cast<UIButton*>(page->ChildAt(i));
		// A check box is also a UIButton, so the first cast accepts it; the second test keeps it
		// out of the labels. Only direct children of the page are looked at.
		if (button != nullptr && dynamic_cast<UICheckBox*>(button) == nullptr)
			labels.push_back(button->Label());
	}
	return labels;
}

// Puts a real inspector on top of a song with one verse and one track. Keys go in through Send,
// messages with data through MessageReceived, and pages are brought up to date by RefreshPages.
class PhraseInspectorTest : public commandtest::CommandTest {
protected:
	void SetUp() override
	{
		CommandTest::SetUp();
		AddVerse("Verse1", {{4 * kBar, 4 * kBar}});
		{
			PAutoLocker render(Song()->RenderLocker());
			ASSERT_EQ(gScaleDB->GetScaleByName("Major", &Root()->fScale), P_OK);
			ASSERT_EQ(gChordDB->GetChordByName("Major", &Root()->fChord), P_OK);
		}
		fTrack = AddTrack();
		fInspector = new UIPhraseInspector(&fRoot);
	}
	// gtest also calls TearDown after a failed ASSERT in SetUp; the pointer is still null then and
	// the delete does nothing. The inspector goes before fRoot, the context it was built on,
	// because members are destroyed later.
	void TearDown() override { delete fInspector; }

	// Delivers a bare code without data, as a key does.
	bool Send(uint32 what) { return fInspector->PostWhat(what, false); }

	Context fRoot{nullptr, "app", false};
	UIPhraseInspector* fInspector = nullptr;
	Track* fTrack = nullptr;
};

TEST_F(PhraseInspectorTest, CopyAndPasteKeysWorkWithThePanelNeverOpened)
{
	Place(fTrack, kBar, kBar, {{0, kBeat, 60}})->SetMark(1);
	Place(fTrack, 2 * kBar, kBar, {{0, kBeat, 62}})->SetMark(1);
	// The paste key takes its position from the host's timeline, not from the copied phrases.
	host.timeline = 4 * kBar;
	EXPECT_TRUE(Send(FourCC('c', 'o', 'p', 'y')));
	EXPECT_EQ(fInspector->Clipboard().CountItems(), 2);
	EXPECT_TRUE(Send(FourCC('p', 'a', 's', 't')));
	ASSERT_EQ(fTrack->CountPhrases(), 4);
	EXPECT_EQ(fTrack->PhraseAt(2)->GetPosition(), 4 * kBar);
	EXPECT_EQ(fTrack->PhraseAt(3)->GetPosition(), 5 * kBar);
	// After the paste the timeline stands at the end of the block, 4096 + 2048 = 6144, so pressing
	// the key again would continue from there.
	EXPECT_EQ(host.timeline, 6 * kBar);
	EXPECT_EQ(host.broadcasts, 1);
	EXPECT_EQ(host.deselections, 1);

	// B without a track inspector target nor an armed track: nothing is pasted.
	EXPECT_TRUE(Send(FourCC('p', 'a', 's', 'p')));
	EXPECT_EQ(fTrack->CountPhrases(), 4);
	UITrackInspector tracks(&fRoot);
	// Arming the track supplies the target that was lacking, and the two clipboard items bring the
	// count from 4 to 6.
	fTrack->SetInputArmed(true);
	host.timeline = 0;
	EXPECT_TRUE(Send(FourCC('p', 'a', 's', 'p')));
	EXPECT_EQ(fTrack->CountPhrases(), 6);

	// X takes the selection (the pasted copies) off the track.
	EXPECT_TRUE(Send(FourCC('c', 'u', 't', ' ')));
	// A paste selects only its copies, so the cut takes those two and leaves the four older
	// phrases.
	EXPECT_EQ(fTrack->CountPhrases(), 4);
	EXPECT_EQ(LastVersion(), "Phrases cut");
}

TEST_F(PhraseInspectorTest, KeysConvertTheSelectionWithTheirOwnMapping)
{
	PlacedPhrase* placement = Place(fTrack, 0, kBar, {{0, kBeat, 64}});
	placement->SetMark(1);
	PMessage algo(FourCC('A', 'l', 'g', 'o'));
	// Mapping 0 is chosen on purpose, to differ from the mapping that the next key uses.
	algo.AddInt32("value", 0);
	fInspector->MessageReceived(&algo);
	EXPECT_EQ(fInspector->RelativeMapping(), 0);
	(void)Send(FourCC('K', 'e', 'y', '2'));
	// The key converts with mode 1 while the chosen mapping stays 0: a key neither reads nor
	// changes the setting of the page.
	EXPECT_EQ(placement->GetRelativeMode(), 1);
	EXPECT_EQ(fInspector->RelativeMapping(), 0);
	(void)Send(FourCC('K', 'e', 'y', '0'));
	EXPECT_TRUE(placement->GetPhrase()->HasAbsoluteEvents());
	// An unknown value is ignored and the previous mapping stays.
	algo.ReplaceInt32("value", 7);
	fInspector->MessageReceived(&algo);
	EXPECT_EQ(fInspector->RelativeMapping(), 0);
}

TEST_F(PhraseInspectorTest, ThePropertiesPageShowsLengthsInBeatsAndEighths)
{
	PlacedPhrase* placement = Place(fTrack, 0, 896, {{0, kBeat, 60}}, "Bass1");
	placement->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	UIElement* page = fInspector->PropertiesPage();
	auto* info = dynamic_cast<UIString*>(page->ChildAt(0));
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->Text(), "Phrase \"Bass1\" selected at 0.00.\n");
	auto* beats = dynamic_cast<UIMenuSelector*>(Named(page, "PHRlen"));
	auto* eighths = dynamic_cast<UIMenuField*>(Named(page, "PHRfraclen"));
	ASSERT_NE(beats, nullptr);
	ASSERT_NE(eighths, nullptr);
	// 896 ticks are split over two controls: 896 / 256 gives 3 whole beats, and the remaining 128
	// are the half beat.
	EXPECT_EQ(beats->IntValue(), 3);
	EXPECT_STREQ(eighths->Label(), "+Half Beat");
	// Choosing "+1/8 Beat" through the field's own callback gives 800 ticks.
	eighths->Choose(eighths->Menu()->ItemAt(1));
	// Item 1 of the menu stands for one eighth of 32 ticks, and the whole beats are kept: 768 + 32
	// = 800.
	EXPECT_EQ(placement->GetLength(), 800);

	// Nameless and shorter than a beat.
	placement->GetPhrase()->SetName("");
	(void)placement->SetLength(200);
	fInspector->RefreshPages(0, nullptr);
	info = dynamic_cast<UIString*>(fInspector->PropertiesPage()->ChildAt(0));
	// An empty name drops the quoted part of the text, and a length under 256 ticks adds the
	// second line.
	EXPECT_STREQ(info->Text(), "Phrase selected at 0.00.\nLength: <1 Beat ?");
	beats = dynamic_cast<UIMenuSelector*>(Named(fInspector->PropertiesPage(), "PHRlen"));
	// 200 ticks hold no whole beat, yet the selector shows 1, the smallest length that the command
	// accepts.
	EXPECT_EQ(beats->IntValue(), 1);

	// Two phrases on one track: no name field, no length rows.
	Place(fTrack, kBar, kBar, {{0, kBeat, 62}})->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	info = dynamic_cast<UIString*>(fInspector->PropertiesPage()->ChildAt(0));
	EXPECT_STREQ(info->Text(), "Multiple phrases selected");
	// Name and length belong to a single phrase, so their controls are left out for two. The
	// resize mode can be set for all selected phrases at once and stays.
	EXPECT_EQ(Named(fInspector->PropertiesPage(), "PHname"), nullptr);
	EXPECT_EQ(Named(fInspector->PropertiesPage(), "PHRlen"), nullptr);
	EXPECT_NE(Named(fInspector->PropertiesPage(), "resizemode"), nullptr);
}

TEST_F(PhraseInspectorTest, TheActionsPageOffersWhatFitsTheSituation)
{
	// An empty place of an ordinary lane, nothing selected, an empty clipboard.
	PhraseEditorElement lane(kPEOptionsSongLane, kPEModeSongPhrases);
	// The lane given to RefreshPages decides the current track, whose name then appears in the
	// labels.
	lane.AddTrack(fTrack);
	fInspector->RefreshPages(0, &lane);
	EXPECT_EQ(fInspector->CurrentTrackID(), fTrack->ID());
	const std::string name = fTrack->DisplayName();
	// Compares the whole list, so an extra button or another order fails too. With nothing
	// selected and an empty clipboard there is no paste, glue or conversion button.
	EXPECT_EQ(ButtonLabels(fInspector->ActionsPage()),
		(std::vector<std::string>{"Insert 'Chord Generator' At 0.00", "Fill With 'Chord Generator'",
			"Remove All Phrases In '" + name + "'", "Select All Phrases In '" + name + "'"}));

	// Two absolute phrases selected: glue, no save, no autotranspose; the conversion rows.
	Place(fTrack, 0, kBar, {{0, kBeat, 60}})->SetMark(1);
	Place(fTrack, kBar, kBar, {{0, kBeat, 62}})->SetMark(1);
	// Tick 512 is beat 2.00 and lies inside the first phrase only, so the page offers to divide
	// that one.
	fInspector->RefreshPages(kBar / 2, nullptr);
	const std::vector<std::string> labels = ButtonLabels(fInspector->ActionsPage());
	// Searches the labels captured above; a later refresh of the page wouldn't show up here.
	auto has = [&](const std::string& label) {
		return std::find(labels.begin(), labels.end(), label) != labels.end();
	};
	EXPECT_TRUE(has("Glue Selected Phrases"));
	EXPECT_TRUE(has("Convert To Relative Form"));
	EXPECT_TRUE(has("Divide 'Notes' At 2.00"));
	EXPECT_FALSE(has("AutoTranspose"));
	EXPECT_FALSE(has("Render Phrase With Variations"));
	EXPECT_TRUE(has("Remove 2 Selected Phrases"));
	ASSERT_NE(Named(fInspector->ActionsPage(), "RecMode"), nullptr);
	PMessage algo(FourCC('A', 'l', 'g', 'o'));
	algo.AddInt32("value", 0);
	fInspector->MessageReceived(&algo);
	// The field is looked up again after the message, and its label already follows the new
	// mapping without a call to RefreshPages.
	EXPECT_STREQ(static_cast<UIMenuField*>(Named(fInspector->ActionsPage(), "RecMode"))->Label(),
		"Scale+semitones");
}

TEST_F(PhraseInspectorTest, TheGeneratorPageKeepsItsWorkingCopyForTheSamePlacement)
{
	Phrase bass;
	ASSERT_EQ(gPhraseDB->CopyPhraseByName("Bass Generator", &bass), P_OK);
	auto* placed = new PlacedPhrase(&bass);
	ASSERT_NE(fTrack->AddPhrase(placed, kBar), 0);
	placed->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	ASSERT_NE(fInspector->Preview(), nullptr);
	const PlacedPhrase* working = fInspector->WorkingCopy();
	ASSERT_NE(working, nullptr);
	// The preview plays the working copy itself, not another copy of it, so an edit of the
	// generator shows in both.
	EXPECT_EQ(fInspector->Preview()->PhraseAt(0), working);
	EXPECT_NE(Named(fInspector->GeneratorPage(), "applyp"), nullptr);
	EXPECT_NE(Named(fInspector->GeneratorPage(), "previewm"), nullptr);
	fInspector->RefreshPages(0, nullptr);
	// Refreshing for the same placement must keep the same object; a new one would lose the
	// parameter changes not yet applied.
	EXPECT_EQ(fInspector->WorkingCopy(), working);

	// A plain phrase selected instead: the page says so and the preview is gone.
	placed->SetMark(0);
	Place(fTrack, 0, kBar, {{0, kBeat, 60}})->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	EXPECT_EQ(fInspector->Preview(), nullptr);
	auto* label = dynamic_cast<UIString*>(fInspector->GeneratorPage()->ChildAt(0));
	ASSERT_NE(label, nullptr);
	EXPECT_STREQ(label->Text(),
		"Selected phrase is not a generator.\nSelect a phrase generator to edit its properties.");

	// Regenerate all: the step is recorded without a generator too.
	(void)Send(FourCC('R', 'e', 'G', 'p'));
	EXPECT_EQ(LastVersion(), "Selected phrase generators regenerated");
}

TEST_F(PhraseInspectorTest, ASliderDragIsOneVersionAndApplyingGivesThePreviewsNotes)
{
	Phrase bass;
	ASSERT_EQ(gPhraseDB->CopyPhraseByName("Generic Generator", &bass), P_OK);
	auto* placed = new PlacedPhrase(&bass);
	ASSERT_NE(fTrack->AddPhrase(placed, kBar), 0);
	placed->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	ASSERT_NE(fInspector->Preview(), nullptr);
	const inspectortest::SliderDrag drag(fInspector->WorkingCopy()->GetPhrase()->GetGenerator());
	// A negative index would mean that the generator has no parameter fit for the drag.
	ASSERT_GE(drag.index, 0);
	// A second's drag: pressed, moved every 20 ms, released; the clock moves with it.
	const size_t before = Versions().size();
	// Sends 51 messages, steps 0 to 50. The division is on integers, so the clock stays at 0 up to
	// step 49 and reaches 1 only with the last.
	for (int32 step = 0; step <= 50; step++) {
		PMessage move = drag.Step(step, 50);
		inspectortest::TestEditor::SetSeconds(step / 50);
		fInspector->MessageReceived(&move);
	}
	std::vector<std::string> versions = Versions();
	// All the moves of a drag share one version, so a single undo step covers the whole gesture.
	ASSERT_EQ(versions.size(), before + 1);
	EXPECT_EQ(versions.back(), "*Phrase generator parameter changed");

	// Until now the drag has changed the working copy; this message carries it to the placed
	// phrase.
	PMessage apply(FourCC('A', 'p', 'l', 'P'));
	fInspector->MessageReceived(&apply);
	{
		// The song's notes are compared in rendered form, so the applied generator has to be
		// rendered first.
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	std::vector<int32> preview, song;
	const Phrase* working = fInspector->Preview()->PhraseAt(0)->GetRendered();
	for (int32 i = 0; i < working->CountEvents(); i++)
		preview.push_back(working->GetEvent(i)->fKey);
	for (int32 i = 0; i < placed->GetRendered()->CountEvents(); i++)
		song.push_back(placed->GetRendered()->GetEvent(i)->fKey);
	// Two empty lists would be equal as well, so the preview must hold at least one note for the
	// comparison to mean something.
	EXPECT_FALSE(preview.empty());
	EXPECT_EQ(song, preview);
}

TEST_F(PhraseInspectorTest, TheVariationsPageShowsTheFirstPhrasesVariations)
{
	fInspector->RefreshPages(0, nullptr);
	UIList* list = fInspector->VariationsPanel().list;
	// With nothing selected the list still holds one row, and there is no variation to remove.
	ASSERT_EQ(list->CountItems(), 1);
	EXPECT_FALSE(fInspector->VariationsPanel().remove->IsEnabled());

	PlacedPhrase* placement = Place(fTrack, 0, kBar, {{0, kBeat, 60}});
	placement->SetMark(1);
	fInspector->RefreshPages(0, nullptr);
	// The variation is chosen by the name in the message, and the same name appears in the version
	// text.
	PMessage add(FourCC('T', 'C', 'o', 'n'));
	add.AddString("name", "Swing");
	fInspector->MessageReceived(&add);
	EXPECT_EQ(placement->CountVariations(), 1);
	EXPECT_EQ(LastVersion(), "Phrase variation 'Swing' added");
	fInspector->RefreshVariationsList();
	// The list pointer was taken before the phrase existed, so a refresh must refill the same
	// UIList and not replace it.
	EXPECT_GT(list->CountItems(), 0);
	// The Add menu offers no audio or track-only variation.
	PMenu* menu = fInspector->VariationsPanel().add->Menu();
	for (int32 i = 0; i < menu->CountItems(); i++) {
		EXPECT_STRNE(menu->ItemAt(i)->Label(), "Audio Gain");
		EXPECT_STRNE(menu->ItemAt(i)->Label(), "Limit Note Range");
	}
}

}  // namespace
