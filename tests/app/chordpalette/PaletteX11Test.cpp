// The chord palette on a real X server: a musician picks a section's chord in the List view with
// the mouse (XTest), then looks at the Scale Degrees and Palette views and at the progression
// editor page. Each picture is written under the build folder as chord-palette-*.png.
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/chordpalette/ProgressionEditor.h"
#include "app/controls/UIButtonList2.h"
#include "platform/PlatWindow.h"
#include "platform/X11InputLock.h"
#include "support/PngWriter.h"
#include "ui/controls/XTestServer.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

bool WritePicture(UIWindow* window, const char* name)
{
	window->InvalidateAll();
	window->UpdateNow();
	if (!window->LockHierarchy())
		return false;
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/" + name;
	const PRect client = window->ClientRect();
	const bool written =
		WritePng(*window->BackView(), path.c_str(), client.IntegerWidth(), client.IntegerHeight());
	window->UnlockHierarchy();
	return written;
}

// The screen centre of the element find names, looked up on the window's looper, where the views
// are rebuilt; false when there is no such element.
template <typename Find>
bool ScreenCentre(UIWindow* window, Find find, PPoint* centre)
{
	bool found = false;
	(void)RunOnLooper(window, [&] {
		if (const UIElement* element = find()) {
			const PRect f = element->Frame();
			*centre = window->ConvertToScreen(
				PPoint(std::floor((f.left + f.right) / 2), std::floor((f.top + f.bottom) / 2)));
			found = true;
		}
	});
	return found;
}

// Asks on the window's looper.
template <typename Question>
bool Ask(UIWindow* window, Question question)
{
	bool answer = false;
	(void)RunOnLooper(window, [&] { answer = question(); });
	return answer;
}

}  // namespace

TEST_F(PaletteTest, X11AMusicianPicksASectionsChordAndLooksAtEveryView)
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the chord palette";
	XServer x(name);
	if (x.display == nullptr)
		GTEST_SKIP() << "cannot open display " << name;
	X11InputLock lock(name);
	ASSERT_TRUE(lock.IsHeld()) << "another test kept the pointer for a minute";
	UIPopupMenu::SetHeadless(false);
	UIPopupMenu::SetDisplayName(name);
	PlatWindowSetBackend(kPlatWindowX11, name);

	// The List view on the song's third section, with its suggestions; a click on a chord type.
	PaletteSettings().moveToCaller.store(1);
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("C"), nullptr, nullptr,
		PPoint(60, 40));
	ASSERT_NE(Window(), nullptr);
	ASSERT_EQ(Window()->InitCheck(), 0);
	UIWindow* window = Window();
	ASSERT_TRUE(x.WaitShown(window));
	EXPECT_TRUE(Ask(window, [&] { return strcmp(State().title, "Chord At 3.1") == 0; }));
	PPoint centre;
	ASSERT_TRUE(ScreenCentre(
		window, [&] { return ChordButton("Major 7th"); }, &centre));
	x.Click(centre);
	ASSERT_TRUE(WaitUntil([&] { return editor->History().size() == 1; }));
	EXPECT_EQ(editor->History()[0], "Chord changed to 'F Major 7th'");
	const PRect screen = GetScreenFrame();
	const PRect client = Window()->ScreenClientRect();
	EXPECT_LE(client.right, screen.right);
	EXPECT_LE(client.bottom, screen.bottom);
	EXPECT_TRUE(WritePicture(window, "chord-palette-list.png"));

	// The Scale Degrees view two levels up, and the Palette view by its header button.
	ASSERT_TRUE(ScreenCentre(
		window, [&] { return window->FindElement("mode3"); }, &centre));
	x.Click(centre);
	ASSERT_TRUE(WaitUntil([&] {
		return Ask(window, [&] {
			return State().degreesRoot != nullptr && window->HasElement(State().degreesRoot);
		});
	}));
	for (int32 i = 1; i <= 2; i++) {
		ASSERT_TRUE(ScreenCentre(
			window, [&] { return Button("More", State().degreesRoot); }, &centre));
		x.Click(centre);
		ASSERT_TRUE(
			WaitUntil([&] { return Ask(window, [&] { return State().complexity == i; }); }));
		x.Settle();
	}
	EXPECT_TRUE(WritePicture(window, "chord-palette-scale-degrees.png"));

	ASSERT_TRUE(ScreenCentre(
		window, [&] { return window->FindElement("mode2"); }, &centre));
	x.Click(centre);
	ASSERT_TRUE(WaitUntil([&] { return Context()->ViewData().shown.load() == 1; }));
	x.Settle();
	// A left click on D minor: the scales and degrees that hold it show pressed.
	ASSERT_TRUE(ScreenCentre(
		window,
		[&]() -> const UIElement* {
			for (int32 i = 0; i < Context()->ViewData().nodes.CountItems(); i++) {
				PaletteNode* node = (PaletteNode*)Context()->ViewData().nodes.ItemAt(i);
				if (node->kind > 0 && node->chord.GetRoot() == 2
					&& strcmp(node->chord.GetName(), "Minor") == 0)
					return node->button;
			}
			return nullptr;
		},
		&centre));
	x.Click(centre);
	ASSERT_TRUE(WaitUntil([&] { return editor->History().size() == 2; }));
	x.Settle();
	EXPECT_TRUE(
		Ask(window, [&] { return Context()->ViewData().selectionMode == kPaletteSelectChord; }));
	EXPECT_LE(window->ScreenClientRect().right, screen.right);
	EXPECT_LE(window->ScreenClientRect().bottom, screen.bottom);
	EXPECT_TRUE(WritePicture(window, "chord-palette-palette.png"));

	// The progression editor page in a window of its own, holding three chords.
	ProgressionEditorContext page(editor->RootContext());
	UIWindow* pageWindow =
		new UIWindow(PRect(80, 500, 900, 760), "progression", "Progression Editor", 1, 0x33);
	ASSERT_EQ(pageWindow->InitCheck(), 0);
	pageWindow->SetRootElement(page.BuildWindow(nullptr), false, true);
	ASSERT_TRUE(x.Show(pageWindow));
	ASSERT_TRUE(ScreenCentre(
		pageWindow, [&] { return page.ChordBoxes()->InsertButtonAt(0); }, &centre));
	x.Click(centre);
	ASSERT_TRUE(WaitUntil(
		[&] { return Ask(pageWindow, [&] { return page.ChordBoxes()->IsInsertionSelected(); }); }));
	for (const Chord& chord : {Named("Major", 0, 5), Named("Minor", 9, 5), Named("Major", 5, 5),
			 Named("Dominant 7th", 7, 5)}) {
		PMessage message(FourCC('P', 'r', 'v', 'c'));
		AddChordField(&message, "chord", chord);
		message.SetCallback(ProgressionEditorContext::HandleMessage, &page);
		PMessage reply;
		ASSERT_EQ(pageWindow->PostMessage(&message, nullptr, &reply), P_OK);
	}
	ASSERT_EQ(page.ChordBoxes()->CountItems(), 4);
	ASSERT_TRUE(RunOnLooper(pageWindow, [&] { pageWindow->Relayout(1); }));
	EXPECT_TRUE(WritePicture(pageWindow, "chord-palette-progression-editor.png"));
	pageWindow->Quit();

	DestroyChordPalette();
	UIPopupMenu::SetDisplayName(nullptr);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
