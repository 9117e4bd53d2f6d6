// The palette window as the rest of the program meets it: the open and retarget requests, the
// view switch with the options handed between the views, closing, and the deliveries of a chosen
// chord to a section of the song (under the song lock, with a history version), to the phrase
// editor and to the progression editor.
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

class PaletteWindowTest : public PaletteTest {
protected:
	// An option message of the List and Scale Degrees views, as their controls post it.
	void PostViewOption(uint32 what)
	{
		PMessage message(what);
		message.SetCallback(ChordPalette::OnViewOptionMessage, &ChordPalette::state);
		(void)Window()->PostMessage(&message);
		Idle();
	}
	void PostPaletteOption(uint32 what)
	{
		PMessage message(what);
		message.SetCallback(ChordPaletteContext::OnPaletteMessage, Context());
		(void)Window()->PostMessage(&message);
		Idle();
	}
	UIElement* Element(const char* name) { return Window()->FindElement(name); }
	std::string SectionChord(const char* name)
	{
		std::string text;
		editor->Edit([&](Composition*) {
			Chord chord = editor->Section(name)->fChord;
			text = chord.GetNoteCount() > 0
				? chord.GetDisplayName(kNotationProgression, nullptr, true, false)
				: "";
		});
		return text;
	}
};

// Counts the "FragmentDataChanged" publications it hears.
class FragmentWatcher {
public:
	explicit FragmentWatcher(Context* root) : fContext(root, "watcher", false)
	{
		fContext.SubscribeEvent(
			"FragmentDataChanged",
			[](void* cookie, ::Context*, void*, int32, PMessage*) {
				((FragmentWatcher*)cookie)->heard++;
			},
			this);
	}
	std::atomic<int32> heard{0};

private:
	::Context fContext;
};

}  // namespace

TEST_F(PaletteWindowTest, TheFirstShowBuildsTheWindowInTheListViewAndARetargetAloneDoesNot)
{
	OpenChordPalette(kPaletteTargetPhraseEditor, PPoint(-1, -1), nullptr, nullptr, nullptr,
		kPhraseEditorChordWhat, nullptr, nullptr);
	EXPECT_EQ(Window(), nullptr);

	PaletteSettings().viewMode.store(kPaletteViewPalette);
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	ASSERT_NE(Window(), nullptr);
	EXPECT_EQ(PaletteSettings().viewMode.load(), kPaletteViewList);
	EXPECT_NE(State().listRoot, nullptr);
	EXPECT_TRUE(Window()->HasElement(State().listRoot));
	EXPECT_STREQ(State().title, "Phrase Editor");
	EXPECT_FALSE(Window()->IsHidden());
	EXPECT_TRUE(State().paletteOpen.load());
	EXPECT_EQ(static_cast<UIButton*>(Element("mode0"))->Value(), 1);

	// Closed and retargeted without showing: the content follows, the window stays hidden.
	UIWindow* window = Window();
	CloseChordPalette();
	EXPECT_FALSE(State().paletteOpen.load());
	Open(kPaletteTargetProgression, nullptr, nullptr, nullptr, PPoint(500, 500));
	EXPECT_EQ(Window(), window);
	EXPECT_TRUE(Window()->IsHidden());
	EXPECT_STREQ(State().title, "Progression Editor");
	EXPECT_STREQ(State().titleLabel->Text(), "Progression Editor");
	EXPECT_STREQ(Window()->Title(), "Progression Editor") << "the window list's name follows";
	EXPECT_EQ(Context()->ViewData().shown.load(), 0);

	// Reopened: the same window, and the close button and the window's own close only hide.
	Open(kPaletteShow | kPaletteTargetProgression);
	EXPECT_EQ(Window(), window);
	EXPECT_FALSE(Window()->IsHidden());
	{
		// The close button: its cross, light on the palette's dark face, takes the press.
		UIHierarchyLocker locker(Window());
		UIElement* header = State().titleLabel->Parent();
		auto* close = dynamic_cast<UIButton*>(header->ChildAt(0));
		ASSERT_NE(close, nullptr);
		const PRect frame = close->Frame();
		EXPECT_EQ(Window()->FindElementAt(PPoint((frame.left + frame.right) / 2,
											  (frame.top + frame.bottom) / 2),
					  false, true),
			close);
	}
	Post(kClosePaletteWhat);
	EXPECT_TRUE(WaitUntil([&] { return Window()->IsHidden(); }));
	EXPECT_FALSE(State().paletteOpen.load());
	EXPECT_EQ(Window(), window);
	EXPECT_TRUE(Window()->IsRunning());
}

// The start makes the window ahead on the editor's looper; the palette stays unbuilt until the
// first show takes that window, with the theme the editor has by then.
TEST_F(PaletteWindowTest, AWindowMadeAheadIsTakenByTheFirstShowAsAFreshOneWouldBe)
{
	UIWindow* editorWindow = editor->Window();
	RequestChordPaletteWindow(editorWindow);
	ASSERT_TRUE(RunOnLooper(editorWindow, [] { PrepareChordPaletteWindow(); }));
	EXPECT_EQ(Window(), nullptr);
	EXPECT_EQ(State().titleLabel, nullptr);
	OpenChordPalette(kPaletteTargetPhraseEditor, PPoint(-1, -1), nullptr, nullptr, nullptr,
		kPhraseEditorChordWhat, nullptr, nullptr);
	EXPECT_EQ(Window(), nullptr) << "a retarget alone built the palette";

	// A theme chosen after the window was made.
	const uint32 before = editorWindow->ResolveColor(kColorBase, 0);
	for (const char* preset : UITheme::kPresetNames) {
		SetWindowThemePreset(editorWindow, preset);
		if (editorWindow->ResolveColor(kColorBase, 0) != before)
			break;
	}
	const uint32 base = editorWindow->ResolveColor(kColorBase, 0);
	ASSERT_NE(base, before);

	PaletteSettings().viewMode.store(kPaletteViewPalette);
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	ASSERT_NE(Window(), nullptr);
	EXPECT_FALSE(Window()->IsHidden());
	EXPECT_EQ(PaletteSettings().viewMode.load(), kPaletteViewList);
	EXPECT_TRUE(Window()->HasElement(State().listRoot));
	ASSERT_NE(State().titleLabel, nullptr);
	EXPECT_TRUE(Window()->HasElement(State().titleLabel));
	EXPECT_STREQ(State().titleLabel->Text(), "Phrase Editor");
	EXPECT_STREQ(Window()->Title(), "Phrase Editor");
	EXPECT_EQ(static_cast<UIButton*>(Element("mode0"))->Value(), 1);
	EXPECT_EQ(Window()->ResolveColor(kColorBase, 0), base);

	// A request after the build makes nothing: the palette keeps its window.
	UIWindow* window = Window();
	RequestChordPaletteWindow(editorWindow);
	ASSERT_TRUE(RunOnLooper(editorWindow, [] { PrepareChordPaletteWindow(); }));
	CloseChordPalette();
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	EXPECT_EQ(Window(), window);
}

// The first request with a point places the window there; later ones move it only with the
// setting on.
TEST_F(PaletteWindowTest, ARequestMovesTheWindowToTheCallersPointFirstAndThenOnlyWithTheSettingOn)
{
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, nullptr, nullptr, PPoint(300, 200));
	EXPECT_TRUE(
		WaitUntil([&] { return Window()->ScreenClientRect().LeftTop() == PPoint(300, 200); }));
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, nullptr, nullptr, PPoint(340, 240));
	EXPECT_EQ(Window()->ScreenClientRect().LeftTop(), PPoint(300, 200));
	PaletteSettings().moveToCaller.store(1);
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, nullptr, nullptr, PPoint(340, 240));
	EXPECT_TRUE(
		WaitUntil([&] { return Window()->ScreenClientRect().LeftTop() == PPoint(340, 240); }));
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, nullptr, nullptr, PPoint(-1, 50));
	EXPECT_EQ(Window()->ScreenClientRect().LeftTop(), PPoint(340, 240));
}

TEST_F(PaletteWindowTest, AWindowReachingPastTheScreenMovesBackButNeverBelowZero)
{
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	const PRect client = Window()->ScreenClientRect();
	const PRect screen = GetScreenFrame();
	Window()->MoveTo(PPoint(screen.right - client.Width() + 40, 10));
	ASSERT_TRUE(WaitUntil([&] { return Window()->ScreenClientRect().right > screen.right; }));
	ChordPalette::KeepOnScreen(Window());
	EXPECT_TRUE(WaitUntil(
		[&] { return Window()->ScreenClientRect().left == screen.right - client.Width(); }));
	EXPECT_EQ(Window()->ScreenClientRect().top, 10);

	Window()->MoveTo(PPoint(-200, screen.bottom - 10));
	ASSERT_TRUE(WaitUntil([&] { return Window()->ScreenClientRect().top == screen.bottom - 10; }));
	ChordPalette::KeepOnScreen(Window());
	EXPECT_TRUE(WaitUntil([&] {
		return Window()->ScreenClientRect().top == std::max(0.0f, screen.bottom - client.Height());
	}));
}

TEST_F(PaletteWindowTest, SwitchingViewsHandsTheOptionsOverThroughTheSettings)
{
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	PostViewOption(kPreviewNoneWhat + kChordPreviewActiveTrack);
	Click(Element("mode2"));
	ASSERT_EQ(Context()->ViewData().shown.load(), 1);
	EXPECT_EQ(Context()->ViewData().previewMode, kChordPreviewActiveTrack);
	EXPECT_EQ(static_cast<UIButton*>(Element("mode2"))->Value(), 1);
	EXPECT_EQ(static_cast<UIButton*>(Element("mode0"))->Value(), 0);

	PostPaletteOption(kPreviewNoneWhat + kChordPreviewChord);
	PostPaletteOption(kColorNoneWhat + kPaletteColorSuggestion);
	Click(Element("mode0"));
	EXPECT_EQ(static_cast<UIButton*>(Element("mode2"))->Value(), 0);
	EXPECT_EQ(State().previewMode.load(), kChordPreviewChord);
	EXPECT_EQ(State().colorMode, 2) << "the List view colours up to By Tonality";
	EXPECT_EQ(PaletteSettings().colorMode.load(), kPaletteColorSuggestion);

	// From the Scale Degrees view nothing is handed to the Palette view.
	Click(Element("mode3"));
	PostViewOption(kPreviewNoneWhat + kChordPreviewNone);
	Click(Element("mode2"));
	EXPECT_EQ(Context()->ViewData().previewMode, kChordPreviewChord);
}

TEST_F(PaletteWindowTest, TheProgressionEditorsScaleIsKeptWhenAnotherTargetTakesOver)
{
	const Scale d = NamedScale("Major", 2);
	const Scale e = NamedScale("Minor", 4);
	Open(kPaletteShow | kPaletteTargetProgression, nullptr, &d);
	EXPECT_EQ(State().currentScale.GetRoot(), 2);
	Open(kPaletteShow | kPaletteTargetProgression, nullptr, &e);
	EXPECT_FALSE(State().savedScale.IsValid()) << "a progression target after another keeps none";
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, &d);
	EXPECT_TRUE(State().savedScale.Equals(e));
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("A"));
	Open(kPaletteShow | kPaletteTargetProgression);
	EXPECT_TRUE(State().currentScale.Equals(e)) << "the scale current when mode 3 was left";
}

TEST_F(PaletteWindowTest, ThePhraseEditorGetsCopiesOfTheChosenChordAndOfItsRelease)
{
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	UIElement* notes = Element("Notes");
	ASSERT_NE(notes, nullptr);
	Click(Button("D", notes));
	PostedMessages& deliveries = editor->Deliveries(false);
	ASSERT_TRUE(WaitUntil([&] { return deliveries.Count() == 2; }));
	Chord delivered;
	ASSERT_TRUE(FindDeliveredChord(deliveries.At(0), &delivered));
	EXPECT_STREQ(delivered.GetName(), "Major") << "the default C major triad, on D";
	EXPECT_EQ(delivered.GetRoot(), 2);
	EXPECT_FALSE(IsDeliveredRelease(deliveries.At(0)));
	EXPECT_TRUE(IsDeliveredRelease(deliveries.At(1)));
	EXPECT_FALSE(FindDeliveredChord(deliveries.At(1), &delivered));

	// The target's chord stays with the palette: a view switch shows the chord chosen last.
	Click(ChordButton("Minor"));
	ASSERT_TRUE(WaitUntil([&] { return deliveries.Count() == 4; }));
	Post(kShowScaleDegreesWhat);
	Post(kShowListWhat);
	EXPECT_STREQ(State().currentChord->GetName(), "Minor");
	EXPECT_EQ(State().currentChord->GetRoot(), 2);
	EXPECT_EQ(editor->Deliveries(true).Count(), 0);
	EXPECT_TRUE(editor->History().empty());
}

TEST_F(PaletteWindowTest, ASectionWithoutAChordOfItsOwnChangesTheChordItInherits)
{
	FragmentWatcher watcher(editor->RootContext());
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("C"));
	EXPECT_STREQ(State().title, "Chord At 3.1") << "the third bar";
	EXPECT_STREQ(Window()->Title(), "Chord At 3.1");
	EXPECT_STREQ(State().currentChord->GetName(), "Major");
	EXPECT_EQ(State().currentChord->GetRoot(), 5) << "the line's F";

	Click(ChordButton("Major 7th"));
	EXPECT_EQ(SectionChord("Line1"), "Fmaj7");
	EXPECT_EQ(SectionChord("C"), "");
	EXPECT_EQ(editor->History(), (std::vector<std::string>{"Chord changed to 'F Major 7th'"}));
	EXPECT_TRUE(WaitUntil([&] { return watcher.heard.load() == 1; }));
	EXPECT_EQ(editor->Deliveries(false).Count() + editor->Deliveries(true).Count(), 0)
		<< "neither the chord nor its release is posted for a section";
}

TEST_F(PaletteWindowTest, TheSectionsChordIsWrittenOnlyUnderTheSongLock)
{
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("A"));
	UIElement* sus = ChordButton("Suspended 4th");
	ASSERT_NE(sus, nullptr);
	const PRect f = sus->Frame();
	ASSERT_TRUE(editor->SongLock()->Lock());
	Inject(kPlatEventMouseDown, (int32)f.left + 4, (int32)f.top + 4, 1, false);
	// The press waits for the song lock, and writes nothing meanwhile.
	ASSERT_TRUE(WaitUntil([&] { return editor->SongLock()->CountWaiters() > 0; }));
	Chord held;
	held.CopyFrom(editor->Section("A")->fChord);
	EXPECT_STREQ(held.GetName(), "Major") << "the song lock is held elsewhere";
	EXPECT_TRUE(editor->History().empty());
	editor->SongLock()->Unlock();
	Inject(kPlatEventMouseUp, (int32)f.left + 4, (int32)f.top + 4, 0);
	Idle();
	EXPECT_EQ(SectionChord("A"), "Csus4");
	EXPECT_EQ(editor->History().size(), 1u);
}

TEST_F(PaletteWindowTest, ASectionThatIsGoneIsNeverWritten)
{
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("B"));
	editor->Edit([&](Composition* song) { song->RemoveUnit(editor->Section("B")); });
	Click(ChordButton("Suspended 4th"));
	EXPECT_TRUE(editor->History().empty());
	EXPECT_EQ(SectionChord("A"), "C");
	EXPECT_EQ(SectionChord("Line1"), "F");

	// A new composition: the old section's address means nothing in it.
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("A"));
	editor->ReplaceComposition();
	Click(ChordButton("Suspended 4th"));
	EXPECT_TRUE(editor->History().empty());
	EXPECT_EQ(SectionChord("A"), "C");
}
