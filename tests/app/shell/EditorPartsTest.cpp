// The editor window's smaller parts: its placement, the browser panel stacks, the history
// texts and the pop-ups, on a started editor in the test process.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/History.h"
#include "platform/PlatFile.h"
#include "ui/core/UIElement.h"
#include "ui/core/UILayer.h"

#include "ShellTestSupport.h"

namespace {

// A panel whose layer is its element itself.
class FakePanel : public EditorPanel {
public:
	explicit FakePanel(float width) :
		fElement(PRect(0, 0, width, 100), "panel", 0, 1, 4096, 1, 4096, 0, 0)
	{
	}
	UIElement* PanelElement() override { return &fElement; }
	void MoveToSide(PPoint point) override { fElement.MoveTo(point, false); }
	void ResizeHeight(float height) override
	{
		fElement.ResizeTo(fElement.Frame().Width(), height, false);
	}
	float X() const { return fElement.Frame().left; }
	float Height() const { return fElement.Frame().Height(); }

private:
	UIElement fElement;
};

}  // namespace

TEST(EditorPlacement, TheWindowIsCentredOrClampedToTheScreen)
{
	struct Case {
		int32 screenWidth, screenHeight;
		bool stored;
		PRect frame;
		PRect expected;
	};
	const Case cases[] = {
		{1920, 1080, false, PRect(), PRect(560, 240, 1360, 840)},
		// A small screen: never closer than 8 and 30 to the edges, shrunk to fit.
		{700, 500, false, PRect(), PRect(8, 30, 700, 500)},
		{1920, 1080, true, PRect(0, 0, 3000, 3000), PRect(8, 30, 1920, 992)},
	};
	for (const Case& test : cases) {
		PlatWindowSetHeadlessScreen(test.screenWidth, test.screenHeight);
		HeadlessProgram program;
		ASSERT_TRUE(program.SetUp());
		if (test.stored)
			App::Settings()->CurrentMessage()->AddRect("win", test.frame);
		ASSERT_TRUE(program.Start());
		const PRect frame = program.Editor()->Window()->ScreenClientRect();
		EXPECT_EQ(frame.left, test.expected.left) << test.screenWidth;
		EXPECT_EQ(frame.top, test.expected.top) << test.screenWidth;
		EXPECT_EQ(frame.Width(), test.expected.Width()) << test.screenWidth;
		EXPECT_EQ(frame.Height(), test.expected.Height()) << test.screenWidth;
		EXPECT_TRUE(program.Quit());
	}
	PlatWindowSetHeadlessScreen(1920, 1080);
}

class EditorPartsTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fProgram.Start()); }
	void TearDown() override { EXPECT_TRUE(fProgram.Quit()); }

	PRect Client() { return fProgram.Editor()->Window()->ClientRect(); }

	HeadlessProgram fProgram;
};

TEST_F(EditorPartsTest, PanelsStackFromEitherEdgeAndCloseTheirGaps)
{
	EditorWindow* editor = fProgram.Editor();
	FakePanel a(200), b(250), c(300);
	PPoint at;
	float height = 0;
	for (FakePanel* panel : {&a, &b, &c}) {
		editor->BeginBrowserPanelAnimation(panel, true, &at, &height);
		panel->MoveToSide(at);
		EXPECT_EQ(at.y, 64);
		// Down to the status line, which stays in sight below.
		EXPECT_EQ(height, Client().Height() - 64 - 20);
	}
	EXPECT_EQ(a.X(), 0);
	EXPECT_EQ(b.X(), 200);
	EXPECT_EQ(c.X(), 450);

	// The third to the front of the left side.
	editor->OpenBrowserPanel(&c, true);
	EXPECT_EQ(c.X(), 0);
	EXPECT_EQ(a.X(), 300);
	EXPECT_EQ(b.X(), 500);

	// Closing closes the gap at once; the last one moves nothing; one in no stack is ignored.
	editor->CloseBrowserPanel(&a);
	EXPECT_EQ(b.X(), 300);
	editor->CloseBrowserPanel(&b);
	EXPECT_EQ(c.X(), 0);
	FakePanel stray(100);
	stray.MoveToSide(PPoint(33, 64));
	editor->CloseBrowserPanel(&stray);
	EXPECT_EQ(stray.X(), 33);
	EXPECT_EQ(editor->BrowserPanels().Count(true), 1);

	// The right side grows from the right edge; moving a panel across lays both sides out.
	FakePanel d(300), e(200);
	editor->BeginBrowserPanelAnimation(&d, false, &at, nullptr);
	EXPECT_EQ(at.x, Client().Width() - 300);
	d.MoveToSide(at);
	editor->BeginBrowserPanelAnimation(&e, false, &at, nullptr);
	EXPECT_EQ(at.x, Client().Width() - 500);
	e.MoveToSide(at);
	editor->OpenBrowserPanel(&c, false);
	EXPECT_EQ(editor->BrowserPanels().Count(true), 0);
	ASSERT_EQ(editor->BrowserPanels().Count(false), 3);
	EXPECT_EQ(editor->BrowserPanels().At(false, 2), &c);
	EXPECT_EQ(c.X(), Client().Width() - 800);
	EXPECT_EQ(c.Height(), Client().Height() - 64 - 20);
	for (FakePanel* panel : {&c, &d, &e})
		editor->CloseBrowserPanel(panel);
}

TEST_F(EditorPartsTest, HistoryTextsAndEveryVersionReachesTheDiskBehindItsEdit)
{
	EditorWindow* editor = fProgram.Editor();
	// Each case changes the composer, so that there is something to keep.
	struct Case {
		void (*record)(SongEdit*);
		const char* expected;
	};
	const Case cases[] = {
		{[](SongEdit* e) { e->RecordFormat("Fragment resized at %.2f", HistoryBeats(384)); },
			"Fragment resized at 1.50"},
		{[](SongEdit* e) { e->RecordFormat("Moved to %.2f", HistoryBeats(-256)); },
			"Moved to -1.00"},
		{[](SongEdit* e) {
			 e->RecordFormat("Phrase '%s' added to track '%s' @%.2f", "Riff", "Bass",
				 HistoryBeats(1152));
		 },
			"Phrase 'Riff' added to track 'Bass' @4.50"},
		{[](SongEdit* e) { e->RecordFormat("Fragment length set to %d", 8); },
			"Fragment length set to 8"},
	};
	int32 n = 0;
	int32 before = -1;
	const auto fileOf = [&](int32 id) {
		return std::string(editor->RecoveryPath()) + ".history\\" + std::to_string(id);
	};
	for (const Case& test : cases) {
		{
			SongEdit edit;
			ASSERT_TRUE(edit.IsOpen());
			edit.Song()->SetComposer(std::to_string(n++).c_str());
			test.record(&edit);
		}
		EXPECT_EQ(LastVersionText(), test.expected);
		// The version before is on disk once the edit has ended, the edit's own once the
		// history's writer is through: a crash loses at most the last version.
		if (before >= 0) {
			EXPECT_TRUE(std::filesystem::exists(PlatToSystemPath(fileOf(before).c_str())))
				<< fileOf(before);
		}
		const int32 id = TheHistory().CurrentVersionID();
		TheHistory().WaitForWrites();
		EXPECT_TRUE(std::filesystem::exists(PlatToSystemPath(fileOf(id).c_str()))) << fileOf(id);
		before = id;
	}
	// An edit that changed nothing records nothing, whatever it was told.
	const int32 versions = TheHistory().CountVersions();
	{
		SongEdit edit;
		edit.Song()->SetComposer("3");
		edit.Record("Composer set to '3'");
	}
	EXPECT_EQ(TheHistory().CountVersions(), versions);
	// Versions past the saved one make the quit ask; No drops them.
	EXPECT_TRUE(editor->HasUnsavedChanges());
	PushAlertAnswer(1);
}

TEST_F(EditorPartsTest, PopupsAreCentredOnWholePixelsAndStartTransparent)
{
	EditorWindow* editor = fProgram.Editor();
	UIWindow* window = editor->Window();
	const int32 before = window->CountLayers();
	editor->ShowErrorPopup("abc");
	ASSERT_EQ(window->CountLayers(), before + 1);
	ASSERT_TRUE(window->LockHierarchy());
	UILayer* layer = window->LayerAt(before);
	const PRect frame = layer->element->Frame();
	const PRect client = window->ClientRect();
	// The fade's thread sets it under the lock.
	const float alpha = layer->alpha;
	window->UnlockHierarchy();
	EXPECT_EQ(frame.left, std::floor((client.Width() - frame.Width()) * 0.5f));
	EXPECT_EQ(frame.top, std::floor((client.Height() - frame.Height()) * 0.5f));
	EXPECT_LE(alpha, 0.8f);
	// The text between two ten-pixel spacers, ten above and below.
	EXPECT_GT(frame.Width(), 20);
	EXPECT_GT(frame.Height(), 20);
}
