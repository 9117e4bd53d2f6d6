// The generator page of three generators in windows on a real X server (MELVANTA_TEST_DISPLAY):
// each page's picture goes to generator-panel-<name>.png in the build folder, the screen shows
// what the page drew, and a slider dragged with XTest reaches the inspector and its generator.
#include "app/inspectors/GeneratorPanels.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "app/controls/UISliderControl.h"
#include "app/inspectors/GeneratorRowMessages.h"
#include "app/inspectors/ParameterLists.h"
#include "app/inspectors/ParameterRows.h"
#include "app/inspectors/RetiredRows.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Track.h"
#include "generators/VariationRegistry.h"
#include "platform/PlatWindow.h"
#include "platform/PlatWindowX11.h"
#include "support/PngWriter.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIWindow.h"

#include "InspectorTestSupport.h"

// Last: Xlib defines names such as Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/X11InputLock.h"
#include "ui/controls/XTestServer.h"

// libXext keeps one extension record per process that the leak checker does not always see.
extern "C" const char* __lsan_default_suppressions()
{
	// The leak checker finds this hook by its C name at run time; each "leak:" line drops reports
	// whose stack contains a matching function name.
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}

using namespace inspectortest;

namespace {

constexpr float kPageWidth = 300;

// Client pixels that differ between the screen and the back bitmap; -1 without a capture.
int32 ScreenDifferences(Display* display, UIWindow* window, PRect area)
{
	void* handle = nullptr;
	unsigned long id = 0;
	(void)PlatX11WindowHandles(window->NativeWindow(), &handle, &id);
	// The rectangle is in the window's own coordinates, and X answers with an error if the window
	// is not viewable or the rectangle leaves it. The three page windows therefore stand side by
	// side: 40 to 360, 380 to 700 and 720 to 1040.
	XImage* capture = XGetImage(display, (Window)id, (int)area.left, (int)area.top,
		(unsigned)area.IntegerWidth(), (unsigned)area.IntegerHeight(), AllPlanes, ZPixmap);
	if (capture == nullptr)
		return -1;
	int32 differences = 0;
	if (window->LockHierarchy()) {
		for (int32 y = 0; y < area.IntegerHeight(); y++) {
			for (int32 x = 0; x < area.IntegerWidth(); x++) {
				const uint32 drawn = window->BackView()->GetPixel(area.left + x, area.top + y);
				// The mask keeps the 24 colour bits, so a top byte that differs between the two
				// pixel formats does not count as a difference.
				differences += (XGetPixel(capture, x, y) & 0xFFFFFF) != (drawn & 0xFFFFFF) ? 1 : 0;
			}
		}
		window->UnlockHierarchy();
	}
	XDestroyImage(capture);
	return differences;
}

// A generator page as the phrase inspector shows it: the generator's name over the rhythm
// generator's panel and, but on a percussion track, the generator's panel, on the base colour.
struct GeneratorPage {
	GeneratorPage(XServer& x, const char* title, PlacedPhrase* placement, PHandler* inspector,
		float left, bool percussion = false)
	{
		// The extra 20 pixels leave a margin of 10 on both sides of the page, which is moved to
		// (10, 10) below.
		window = new UIWindow(PRect(left, 60, left + kPageWidth + 20, 620), "generatorpage", title,
			1, 0x33);
		EXPECT_EQ(window->InitCheck(), 0);
		page = new UIBackground(PRect(0, 0, kPageWidth, 500), "page", kColorBase, 0);
		page->SetLayoutMode(UI_LAYOUT_COLUMN);
		page->SetSpacing(6);
		page->SetInsets(10, 10, 10, 10);
		page->SetTarget(inspector);
		page->AddChild(new UIString(title, nullptr, kColorOnReference));
		BuildRhythmGeneratorParameterPanel(page, placement, nullptr, nullptr);
		if (!percussion)
			BuildGeneratorParameterPanel(page, placement, nullptr, nullptr);
		EXPECT_TRUE(x.Show(window));
		// The window is already showing and has a looper thread of its own, so the page is
		// attached and laid out under the hierarchy lock.
		EXPECT_TRUE(window->LockHierarchy());
		window->RootElement()->AddChild(page);
		page->MoveTo(PPoint(10, 10), false);
		// The height of 500 given above is provisional. The size limits are computed first, then
		// the preferred height is asked for and applied, while the width stays at kPageWidth
		// whatever the content prefers.
		page->CalcSizeLimits(true);
		float w = 0, h = 0;
		page->GetPreferredSize(&w, &h);
		page->ResizeTo(kPageWidth, h, false);
		page->Layout(kPageWidth, h, true);
		window->UnlockHierarchy();
		window->InvalidateAll();
		window->UpdateNow();
		EXPECT_TRUE(x.Idle(window));
	}
	~GeneratorPage() { window->Quit(); }

	// The page's part of the window as generator-panel-<name>.png.
	bool Write(const char* name)
	{
		window->InvalidateAll();
		window->UpdateNow();
		if (!window->LockHierarchy())
			return false;
		const PRect client = window->ClientRect();
		const std::string path =
			std::string(MELVANTA_BUILD_DIR) + "/generator-panel-" + name + ".png";
		// Cuts the picture 10 pixels below the page, but never beyond the client area: a page
		// ending at 410 gives 420 rows, and one ending at 600 in a client 560 high gives 560.
		const int32 height = std::min(client.IntegerHeight(), (int32)page->Frame().bottom + 10);
		const bool written = window->BackView() != nullptr
			&& WritePng(*window->BackView(), path.c_str(), client.IntegerWidth(), height);
		window->UnlockHierarchy();
		return written;
	}

	UIWindow* window;
	UIBackground* page;
};

}  // namespace

TEST(GeneratorPanelsX11, ThreeGeneratorPagesOnScreenTakeRealInput)
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the generator pages";
	XServer x(name);
	if (x.display == nullptr)
		GTEST_SKIP() << "cannot open display " << name;
	// Declared after the server connection, so it is released before that closes. There is one
	// pointer per display, and another test moving it would spoil the drag.
	X11InputLock lock(name);
	ASSERT_TRUE(lock.IsHeld()) << "another test kept the pointer for a minute";
	PlatWindowSetBackend(kPlatWindowX11, name);
	{
		// This block ends before the backend is switched back, so the pages, generators and editor
		// are gone by then.
		TestEditor editor;
		Generators generators;
		auto generic = generators.Placement("Generic Generator");
		auto line = generators.Placement("Line");
		auto schillinger = generators.RhythmPlacement("Schillinger's Interference");
		PhraseEditorElement preview(kPEOptionsInspectorNotes, kPEModeDisplay);
		preview.AddPhrase(generic.get());
		TestInspector inspector;
		inspector.handler = [&](PMessage* message) {
			(void)HandleGeneratorRowMessage(message, &preview);
		};

		// The pages come after the placements, the preview and the inspector, so they are
		// destroyed first and their rows do not outlive what they refer to.
		GeneratorPage genericPage(x, "Generic Generator", generic.get(), &inspector, 40);
		GeneratorPage linePage(x, "Line", line.get(), &inspector, 380);
		GeneratorPage schillingerPage(x, "Schillinger's Interference", schillinger.get(),
			&inspector, 720, true);
		x.Watch(genericPage.window);

		// The rhythm's "Density" (0 to 1) dragged from a quarter to three quarters.
		UIElement* row = genericPage.page->ChildAt(2);
		// Child 0 is the title, so child 2 is the second element the rhythm panel added. The cast
		// stops the test if that place no longer holds a slider.
		auto* density = dynamic_cast<UISliderControl*>(row);
		ASSERT_NE(density, nullptr);
		const PPoint origin = genericPage.window->ConvertToScreen(PPoint(0, 0));
		const PRect bar = density->Frame();
		auto on = [&](float fraction) {
			// Leaves out one pixel at either end of the bar: with a width of 280, a quarter lies
			// at 1 + 278 * 0.25 = 70.5 from its left edge.
			return PPoint(origin.x + bar.left + 1 + (bar.Width() - 2) * fraction,
				origin.y + bar.top + 10);
		};
		x.MoveTo(on(0.25f));
		x.Down(1);
		x.MoveTo(on(0.5f));
		x.MoveTo(on(0.75f));
		x.Up(1);
		// The messages arrive on the window's looper thread, so the value may be read only once
		// the last one is the commit.
		EXPECT_TRUE(WaitUntil([&] {
			return inspector.Count() >= 2
				&& inspector.At(inspector.Count() - 1)->GetInt32("event") == kSliderCommit;
		}));
		// The pointer lands on whole pixels, hence a tolerance instead of an exact 0.75.
		EXPECT_NEAR(ParameterPointValue(generic->GetPhrase()->GetRhythmGenerator(), 1, 0), 0.75f,
			0.02f);
		// Takes the pointer off the slider before the pages are redrawn, compared and written.
		x.MoveTo(PPoint(origin.x + kPageWidth + 10, origin.y + 530));

		for (GeneratorPage* page : {&genericPage, &linePage, &schillingerPage}) {
			page->window->InvalidateAll();
			page->window->UpdateNow();
		}
		int32 differences = -1;
		// The server shows the drawing some time after UpdateNow, so the capture is repeated until
		// it matches. A failed capture gives -1 and is tried again too.
		EXPECT_TRUE(WaitUntil([&] {
			differences = ScreenDifferences(x.display, linePage.window, PRect(10, 10, 310, 300));
			return differences == 0;
		})) << differences
			<< " pixels of the screen differ from the window's bitmap";
		EXPECT_TRUE(genericPage.Write("generic-generator"));
		EXPECT_TRUE(linePage.Write("line"));
		EXPECT_TRUE(schillingerPage.Write("schillingers-interference"));

		// A track's variations with their toggles, as generator-panel-variations.png.
		Track* track = editor.composition->AddTrack(nullptr);
		track->InsertEnvelope(DefineVelocityGenerator(new Modificator), -1);
		// This window covers most of the generic page, which does no harm now: the screen
		// comparison is over, and the pictures come from back bitmaps.
		UIWindow* window =
			new UIWindow(PRect(40, 60, 340, 760), "variations", "Track Variations", 1, 0x33);
		ASSERT_TRUE(x.Show(window));
		auto* list = new UIList(PRect(0, 0, 290, 690), "variations", 0, nullptr);
		list->SetTarget(&inspector);
		// The list is filled under the looper lock, as when a row's message rebuilds it; attaching
		// it to the window takes the hierarchy lock instead.
		ASSERT_TRUE(window->Lock());
		FillTrackVariationList(list, track);
		window->Unlock();
		ASSERT_TRUE(window->LockHierarchy());
		window->RootElement()->AddChild(list);
		// A margin of 5 around 290 by 690 gives the 300 by 700 pixels written below.
		list->MoveTo(PPoint(5, 5), false);
		list->ResizeTo(290, 690, false);
		list->Relayout(true);
		window->UnlockHierarchy();
		window->InvalidateAll();
		window->UpdateNow();
		ASSERT_TRUE(window->LockHierarchy());
		const std::string path =
			std::string(MELVANTA_BUILD_DIR) + "/generator-panel-variations.png";
		EXPECT_TRUE(WritePng(*window->BackView(), path.c_str(), 300, 700)) << path;
		window->UnlockHierarchy();
		// Quit while the editor still exists, because its destructor deletes the composition with
		// the track this list shows.
		window->Quit();
	}
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
