// The progression editor page in the editor window: chords from the palette into its boxes, a box
// removed, the progression added to the database and named after its chords, a progression loaded
// from the browser, a box sounded while held, and the whole progression previewed on a player of
// the page's own.
#include "app/chordpalette/ProgressionEditor.h"

#include "app/controls/UIButtonList2.h"
#include "music/ChordProgression.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UITextControl.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

std::vector<std::string> gSelected;

class ProgressionEditorTest : public PaletteTest {
protected:
	void SetUp() override
	{
		PaletteTest::SetUp();
		page = new ProgressionEditorContext(editor->RootContext());
		UIWindow* window = editor->Window();
		// The page is the editor window's whole content, as its tab shows it.
		RunOnEditor([&] {
			window->SetRootElement(page->BuildWindow(editor->CurrentComposition()), false, true);
			(void)window->AddHandler(kProgressionChordWhat, Deliver, nullptr);
		});
		window->Show();
		LayOutEditor();
		gSelected.clear();
		SetProgressionSelectHook([](const char* name, const char* group) {
			gSelected.push_back(std::string(name) + "|" + group);
		});
	}
	void TearDown() override
	{
		SetProgressionSelectHook(nullptr);
		DestroyChordPalette();
		// The page's elements go with the editor window.
		delete page;
		PaletteTest::TearDown();
	}
	// What the editor window's handler does with the palette's deliveries; the recorder of the
	// test editor sees them afterwards.
	static bool Deliver(void*, PMessage* message)
	{
		(void)ProgressionEditorContext::HandlePaletteDelivery(message);
		return false;
	}
	template <typename F>
	void RunOnEditor(F function)
	{
		ASSERT_TRUE(RunOnLooper(editor->Window(), function));
	}
	void LayOutEditor()
	{
		RunOnEditor([&] { editor->Window()->Relayout(2); });
		editor->IdleWindow();
	}
	PlatWindowHeadless* EditorNative()
	{
		return static_cast<PlatWindowHeadless*>(editor->Window()->NativeWindow());
	}
	void ClickInEditor(const UIElement* element, uint32 buttons = 1)
	{
		ASSERT_NE(element, nullptr);
		const PRect f = element->Frame();
		PlatEvent event;
		event.x = (int32)((f.left + f.right) / 2);
		event.y = (int32)((f.top + f.bottom) / 2);
		event.clicks = 1;
		event.buttons = buttons;
		event.type = kPlatEventMouseDown;
		EditorNative()->Inject(event);
		EditorNative()->WaitUntilIdle();
		event.type = kPlatEventMouseUp;
		event.buttons = 0;
		EditorNative()->Inject(event);
		EditorNative()->WaitUntilIdle();
		editor->IdleWindow();
		LayOutEditor();
	}
	// A message for the page's handler, as its controls and the browser send it.
	void Send(uint32 what, const char* pointerName = nullptr, const void* pointer = nullptr)
	{
		RunOnEditor([&] {
			PMessage message(what);
			if (pointerName != nullptr)
				message.AddPointer(pointerName, pointer);
			(void)ProgressionEditorContext::HandleMessage(page, &message);
		});
		LayOutEditor();
	}
	void PlaceFromPalette(const Chord& chord)
	{
		PMessage message(kProgressionChordWhat);
		AddChordField(&message, "chord", chord);
		(void)editor->Window()->PostMessage(&message);
		PMessage release(kProgressionChordWhat);
		release.AddInt32("mouseup", 1);
		(void)editor->Window()->PostMessage(&release);
		LayOutEditor();
	}
	std::vector<std::string> BoxLabels()
	{
		std::vector<std::string> labels;
		for (int32 i = 0; i < page->ChordBoxes()->CountItems(); i++)
			labels.emplace_back(page->ChordBoxes()->ItemLabelAt(i));
		return labels;
	}

	ProgressionEditorContext* page = nullptr;
};

}  // namespace

TEST_F(ProgressionEditorTest, PaletteChordsGoToTheMarkedGapInTheOrderChosen)
{
	EXPECT_STREQ(page->NameField()->Text(), "{list of chords}");
	EXPECT_STREQ(page->GroupField()->Text(), "");
	EXPECT_EQ(page->ChordBoxes()->CountItems(), 0);
	EXPECT_NE(page->ChordBoxes()->InsertButtonAt(0), nullptr);
	EXPECT_FALSE(page->ApplyButton()->IsEnabled());

	// Nothing marked: a chord changes no box.
	PlaceFromPalette(Named("Major", 0, 5));
	EXPECT_EQ(page->ChordBoxes()->CountItems(), 0);
	EXPECT_EQ(page->CountPooledChords(), 1);

	// The page opens the palette on itself, and the chords chosen there fill the marked gap.
	ClickInEditor(Button("Open Chord Palette...", editor->Window()->RootElement()));
	Idle();
	ASSERT_NE(Window(), nullptr);
	EXPECT_STREQ(State().title, "Progression Editor");
	EXPECT_FALSE(Window()->IsHidden());
	ClickInEditor(page->ChordBoxes()->InsertButtonAt(0));
	ASSERT_TRUE(page->ChordBoxes()->IsInsertionSelected());
	Click(Button("A", Window()->FindElement("Notes")));
	Click(ChordButton("Minor"));
	Click(Button("F", Window()->FindElement("Notes")));
	Click(ChordButton("Major"));
	LayOutEditor();
	// The palette's chords carry an octave, which the box names show (middle C is C4).
	EXPECT_EQ(BoxLabels(), (std::vector<std::string>{"A4", "A4m", "F4m", "F4"}));

	// A box selected and a chord delivered: that box takes it.
	ClickInEditor(page->ChordBoxes()->ItemButtonAt(1));
	PlaceFromPalette(Named("Diminished", 11));
	EXPECT_EQ(BoxLabels(), (std::vector<std::string>{"A4", "Bdim", "F4m", "F4"}));
	EXPECT_STREQ(page->ScratchChord().GetName(), "Diminished") << "the palette edits it next time";

	// "Remove Chord" takes a box away; its chord stays in the pool until the page is reset.
	const int32 pooled = page->CountPooledChords();
	UIPopupMenu::QueueChoice("Remove Chord");
	ClickInEditor(page->ChordBoxes()->ItemButtonAt(0), 2);
	EXPECT_EQ(BoxLabels(), (std::vector<std::string>{"Bdim", "F4m", "F4"}));
	EXPECT_EQ(page->CountPooledChords(), pooled);
	Send(FourCC('P', 'R', 'r', 'e'));
	EXPECT_EQ(page->ChordBoxes()->CountItems(), 0);
	EXPECT_EQ(page->CountPooledChords(), 0);
	EXPECT_STREQ(page->NameField()->Text(), "{list of chords}");
}

TEST_F(ProgressionEditorTest, AddedProgressionsAreNamedAfterTheirChordsAndSelectedInTheBrowser)
{
	ClickInEditor(page->ChordBoxes()->InsertButtonAt(0));
	for (const Chord& chord : {Named("Major", 0), Named("Minor", 9), Named("Dominant 7th", 7)})
		PlaceFromPalette(chord);
	ASSERT_EQ(BoxLabels(), (std::vector<std::string>{"C", "Am", "G7"}));
	page->GroupField()->SetText("Sketches/Pop");
	const int32 before = gChordProgressionDB->CountProgressions();
	::Context browser(editor->RootContext(), "ProgressionDB", false);
	Send(FourCC('P', 'R', 'd', 'b'));
	Send(FourCC('P', 'R', 'd', 'b'));
	ASSERT_EQ(gChordProgressionDB->CountProgressions(), before + 2);
	for (int32 i = before; i < before + 2; i++) {
		const DBRecord* record = gChordProgressionDB->RecordAt(i);
		EXPECT_STREQ(record->fName, "C - Am - G7");
		EXPECT_STREQ(record->fGroupPath, "Sketches/Pop");
		EXPECT_EQ(gChordProgressionDB->ProgressionAt(i)->CountChords(), 3);
	}
	EXPECT_EQ(gSelected, (std::vector<std::string>(2, "C - Am - G7|Sketches/Pop")));

	page->NameField()->SetText("My {list of chords}");
	Send(FourCC('P', 'R', 'd', 'b'));
	EXPECT_STREQ(gChordProgressionDB->RecordAt(before + 2)->fName, "My {list of chords}");

	// Loaded back from the browser: its name, its group path and one box per chord.
	ChordProgression* stored = gChordProgressionDB->ProgressionAt(before);
	Send(FourCC('P', 'R', 'u', 'p'), "progression", stored);
	EXPECT_STREQ(page->NameField()->Text(), "C - Am - G7");
	EXPECT_STREQ(page->GroupField()->Text(), "Sketches/Pop");
	EXPECT_EQ(BoxLabels(), (std::vector<std::string>{"C", "Am", "G7"}));
	ChordProgression loose;
	loose.SetName("Nowhere Stored");
	loose.AddChord(Named("Major", 2));
	Send(FourCC('P', 'R', 'u', 'p'), "progression", &loose);
	EXPECT_STREQ(page->GroupField()->Text(), "");
	Send(FourCC('P', 'R', 'u', 'p'));
	EXPECT_EQ(page->ChordBoxes()->CountItems(), 0) << "without a progression, as a reset";
}

TEST_F(ProgressionEditorTest, ABoxSoundsWhileHeldWithThePalettesPreviewSettings)
{
	ClickInEditor(page->ChordBoxes()->InsertButtonAt(0));
	PlaceFromPalette(Named("Major", 7, 5));
	ChordPalette::state.previewMode.store(kChordPreviewChord);
	ChordPalette::state.playRootPosition = 1;
	previews.Take();
	ClickInEditor(page->ChordBoxes()->ItemButtonAt(0));
	EXPECT_EQ(previews.Keys(&editor->fChordInstrument), (std::vector<int32>{67, 71, 74}));
	const std::vector<PreviewEvent> events = previews.Events();
	ASSERT_FALSE(events.empty());
	EXPECT_EQ(events.back().kind, 's') << "the release silences it";
	ChordPalette::state.previewMode.store(0);
	ChordPalette::state.playRootPosition = 0;
}

TEST_F(ProgressionEditorTest, ThePreviewPlaysOnAPlayerOfThePagesOwnAtTwoBeatsPerChord)
{
	AudioRenderer engine;
	ChordPalette::state.previewMode.store(kChordPreviewChord);
	Send(FourCC('P', 'r', 'e', 'v'));
	EXPECT_EQ(engine.FindSource(page), nullptr) << "no boxes: nothing plays";
	EXPECT_EQ(page->PreviewButton()->Value(), 0);

	// Another preview occupies the place after the song player; the page never takes it over.
	Composition* foreign = Composition::CreateChordPreview(Named("Major", 0, 5), nullptr);
	RTSongRenderer* other = new RTSongRenderer(foreign, true, true, true);
	other->Start(0, 0, -1, false);
	RTSongRenderer song(nullptr, false, false, false);
	engine.AddSource(&song, (uintptr_t)0);
	engine.AddSource(other, (uintptr_t)1);

	ClickInEditor(page->ChordBoxes()->InsertButtonAt(0));
	for (const Chord& chord : {Named("Major", 0), Named("Minor", 9), Named("Major", 5)})
		PlaceFromPalette(chord);
	ClickInEditor(page->PreviewButton());
	RTSongRenderer* own = dynamic_cast<RTSongRenderer*>(engine.FindSource(page));
	ASSERT_NE(own, nullptr);
	EXPECT_NE(own, other);
	EXPECT_EQ(other->GetComposition(), foreign);
	EXPECT_EQ(engine.CountSources(), 3);
	EXPECT_TRUE(own->IsPlaying());
	Composition* preview = own->GetComposition();
	ASSERT_NE(preview, nullptr);
	StructureUnit* root = preview->RootUnit();
	EXPECT_EQ(root->InheritedTempo(), 120.0f);
	ASSERT_EQ(root->CountChildren(), 3);
	for (int32 i = 0; i < 3; i++) {
		EXPECT_EQ(root->ChildAt(i)->fStart, i * 512);
		EXPECT_EQ(root->ChildAt(i)->fLength, 512);
	}
	EXPECT_EQ(root->ChildAt(1)->fChord.GetRoot(), 9);
	EXPECT_EQ(page->PreviewButton()->Value(), 1);

	// Pressed again: the page's own player stops and the button comes up.
	ClickInEditor(page->PreviewButton());
	EXPECT_FALSE(own->IsPlaying());
	EXPECT_TRUE(WaitUntil([&] {
		editor->IdleWindow();
		return page->PreviewButton()->Value() == 0;
	}));
	EXPECT_TRUE(other->IsPlaying()) << "the other preview plays on";
	ChordPalette::state.previewMode.store(0);
	// Without a device no block is rendered and no finished player reaped: the test deletes them.
	engine.ClearSources();
	delete own;
	delete other;
}
