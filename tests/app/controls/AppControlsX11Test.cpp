// The window of every application control on a real X server (MELVANTA_TEST_DISPLAY), driven by
// XTest: a slider dragged and turned, the double slider, a key of the keyboard, the base note and
// a scale from the real popup menu, the plug-in chosen as instrument and its editor opened, taps
// on the tempo; the window's picture is written to app-controls.png in the build folder.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "music/ScaleDB.h"
#include "platform/PlatEditorWindow.h"
#include "platform/PlatWindow.h"
#include "playback/VstInstance.h"
#include "support/PngWriter.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIMenuTracker.h"

#include "AppControlsWindow.h"
#include "ControllerTestSupport.h"
#include "InstrumentSources.h"

// Last: Xlib defines names such as Status as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/X11InputLock.h"
#include "ui/controls/XTestServer.h"

// libXext keeps one extension record per process that the leak checker does not always see.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:XextCreateExtension\nleak:XextAddDisplay\n";
}

namespace {

const char* const kScales = "#Scale Database\r\n"
							"name=\"Major\"; notes=0,2,4,5,7,9,11; group=Major and Minor; \r\n"
							"name=\"Minor\"; notes=0,2,3,5,7,8,10; group=Major and Minor; \r\n"
							"name=\"Dorian\"; notes=0,2,3,5,7,9,10; group=Modes; \r\n"
							"name=\"Blues\"; notes=0,3,5,6,7,10; \r\n"
							"name=\"Chromatic\"; notes=0,1,2,3,4,5,6,7,8,9,10,11; \r\n";

std::atomic<ptime_t> sTapClock{0};

// Reads what the window's threads write, under the hierarchy lock they write it under.
template <typename F>
auto Locked(UIWindow* window, F read)
{
	const bool locked = window->LockHierarchy();
	const auto value = read();
	if (locked)
		window->UnlockHierarchy();
	return value;
}

ptime_t TapClock()
{
	return sTapClock.load();
}

}  // namespace

TEST(AppControlsX11, EveryControlTakesRealInputAndThePictureIsWritten)
{
	const char* name = getenv("MELVANTA_TEST_DISPLAY");
	if (name == nullptr || name[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_DISPLAY is not set: no X server for the controls window";
	XServer x(name);
	if (x.display == nullptr)
		GTEST_SKIP() << "cannot open display " << name;
	X11InputLock lock(name);
	ASSERT_TRUE(lock.IsHeld()) << "another test kept the pointer for a minute";

	InstallToolkitServices();
	PinControlTestFonts();
	UIPopupMenu::SetHeadless(false);
	UIPopupMenu::ClearChoices();
	UIPopupMenu::SetDisplayName(name);
	SetMenuPresenter(nullptr);
	UIControlsInit();
	PlatEditorWindow::SetDisplayName(name);
	PlatWindowSetBackend(kPlatWindowX11, name);
	UITempoController::SetTapClock(TapClock);
	{
		TempFolder folder;
		folder.WriteFile("Scales.mvSCAL", kScales);
		ScaleDB scales((folder / "Scales.mvSCAL").c_str());
		scales.SetFlag(kDBNoAutoSave, true);
		gScaleDB = &scales;
		InstrumentSources sources(true);
		Instrument shown = sources.Copy("GeneralMIDI", "Acoustic Piano");

		UIWindow* window =
			new UIWindow(PRect(120, 80, 760, 500), "appcontrols", "Application Controls", 1, 0x33);
		ASSERT_EQ(window->InitCheck(), 0);
		ASSERT_TRUE(x.Show(window));
		AppControlsWindow controls;
		controls.Build(window, &shown);
		window->InvalidateAll();
		x.Settle();
		PostedMessages sliders(window, kAppSliderMoved);
		PostedMessages scaleChoices(window, kAppScaleChosen);
		PostedMessages loads(window, kAppInstrumentLoaded);
		PostedMessages taps(window, kAppTempoSet);
		// Presses that open menus hold the looper lock: the screen position is taken before.
		const PPoint origin = window->ConvertToScreen(PPoint(0, 0));
		auto screen = [&](PPoint p) { return PPoint(p.x + origin.x, p.y + origin.y); };
		auto onBar = [&](UISliderControl* slider, float percent) {
			const PRect f = slider->Frame();
			return screen(PPoint(f.left + 1 + (f.Width() - 2) * percent / 100, f.top + 10));
		};

		// The volume slider, pressed at 25 % and dragged to 75 %: press, drag steps, release.
		x.MoveTo(onBar(controls.volume, 25));
		x.Down(1);
		x.MoveTo(onBar(controls.volume, 75));
		x.Up(1);
		EXPECT_TRUE(WaitUntil([&] {
			return sliders.Count() >= 3
				&& sliders.At(sliders.Count() - 1)->GetInt32("event") == kSliderCommit;
		}));
		EXPECT_NEAR(Locked(window, [&] { return controls.volume->Value(); }), 95, 1);
		EXPECT_EQ(sliders.At(0)->GetInt32("event"), kSliderPress);
		// A wheel notch forward: a sixtieth of the bar.
		auto position = [&] { return Locked(window, [&] { return controls.volume->Position(); }); };
		const float before = position();
		x.Click(onBar(controls.volume, 50), 4);
		EXPECT_TRUE(WaitUntil([&] { return position() > before; }));
		EXPECT_NEAR(position() - before, 1.0f / 60, 1e-4);

		// The double slider's second share pushed so far that the first gives way.
		const PRect second = controls.shares->SecondSlider()->Frame();
		x.Click(screen(PPoint(second.left + 1 + (second.Width() - 2) * 0.7f, second.top + 10)));
		auto shares = [&] {
			return Locked(window, [&] {
				return std::make_pair(controls.shares->Value1(), controls.shares->Value2());
			});
		};
		EXPECT_TRUE(WaitUntil([&] { return shares().first <= 31; }));
		EXPECT_LE(shares().first + shares().second, 100);

		// A key of the editable keyboard: D in the first octave.
		const PRect keys = controls.keyboard->Frame();
		x.Click(
			screen(PPoint(keys.left + 1.5f * controls.keyboard->WhiteKeyWidth(), keys.bottom - 6)));
		EXPECT_TRUE(WaitUntil(
			[&] { return Locked(window, [&] { return controls.keyboard->IsMarked(2); }); }));

		// The base note turned up to D, then "Blues" chosen in the real popup menu.
		UIMenuSelector* base = controls.scale->BaseNoteSelector();
		const PRect baseBox = base->ArrowRect(nullptr);
		x.MoveTo(screen(PPoint(baseBox.left + 6, baseBox.top + 6)));
		x.Click(screen(PPoint(baseBox.left + 6, baseBox.top + 6)), 4);
		x.Click(screen(PPoint(baseBox.left + 6, baseBox.top + 6)), 4);
		EXPECT_TRUE(WaitUntil([&] { return base->IntValue() == 2; }));
		UIMenuField* scaleMenu = controls.scale->ScaleMenu();
		float bx, by, bw, bh;
		scaleMenu->MenuArrowRect(&bx, &by, &bw, &bh);
		const PRect scaleField = scaleMenu->Frame();
		x.Click(screen(PPoint(scaleField.left + bx + 6, scaleField.top + by + 6)));
		ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == scaleMenu->Menu(); }));
		ASSERT_TRUE(WaitForX11MenuOpen(x.display));
		std::vector<PRect> items;
		UIMenuTracker::LayOut(scaleMenu->Menu(), nullptr, nullptr, &items);
		const PPoint menuAt = screen(PPoint(scaleField.left + bx, scaleField.top + by));
		const int32 blues = 0;
		ASSERT_STREQ(scaleMenu->Menu()->ItemAt(blues)->Label(), "Blues");
		x.Click(PPoint(menuAt.x + Centre(items[blues]).x, menuAt.y + Centre(items[blues]).y));
		EXPECT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == nullptr; }));
		EXPECT_TRUE(WaitUntil([&] { return scaleChoices.Count() >= 3; }));
		EXPECT_STREQ(controls.scale->Scale().fName, "Blues");
		EXPECT_EQ(controls.scale->Scale().GetRoot(), 2);
		EXPECT_TRUE(controls.scale->Keyboard()->IsMarked(5));  // D blues: D F G A flat A C

		// The plug-in chosen in the instrument's source menu; its Edit button opens its editor.
		UIMenuField* sourceMenu = controls.instrument->SourceMenu();
		sourceMenu->MenuArrowRect(&bx, &by, &bw, &bh);
		const PRect sourceField = sourceMenu->Frame();
		PMenu* sourceItems = sourceMenu->Menu();
		PRect markedFrame;
		const float offset = sourceItems->FindMarked() != nullptr
			? sourceItems->FindMarked()->Frame(&markedFrame).top
			: 0;
		x.Click(screen(PPoint(sourceField.left + bx + 6, sourceField.top + by + 6)));
		ASSERT_TRUE(WaitUntil([&] { return UIPopupMenu::OpenMenu() == sourceItems; }));
		ASSERT_TRUE(WaitForX11MenuOpen(x.display));
		UIMenuTracker::LayOut(sourceItems, nullptr, nullptr, &items);
		const int32 plugin = sourceItems->CountItems() - 1;
		ASSERT_STREQ(sourceItems->ItemAt(plugin)->Label(), "VSTi: melvanta_test_instrument.so");
		const PPoint sourceAt =
			screen(PPoint(sourceField.left + bx, sourceField.top + by - offset));
		x.Click(PPoint(sourceAt.x + Centre(items[plugin]).x, sourceAt.y + Centre(items[plugin]).y));
		EXPECT_TRUE(WaitUntil([&] { return loads.Count() == 1; }));
		EXPECT_EQ(shown.fKind, kInstrumentKindVST);
		ASSERT_NE(shown.GetVstInstance(), nullptr);
		EXPECT_TRUE(WaitUntil([&] { return !controls.instrument->EditButton()->IsHidden(); }));
		x.Settle();
		x.Click(screen(Centre(controls.instrument->EditButton()->Frame())));
		EXPECT_TRUE(
			WaitUntil([&] { return sources.Host()->IsEditorOpen(shown.GetVstInstance()); }));
		EXPECT_STREQ(shown.GetVstInstance()->EditorTitle(), "VSTi Editor (Test Instrument)");
		sources.Host()->CloseEditor(shown.GetVstInstance());

		// Five taps half a second apart on the tempo's Tap button: 120 beats a minute.
		controls.tempo->SetTempo(90);
		const PPoint tap = screen(Centre(controls.tempo->TapButton()->Frame()));
		sTapClock = 100000000;
		for (int32 i = 0; i < 5; i++) {
			x.Click(tap);
			sTapClock += 500000;
		}
		EXPECT_TRUE(WaitUntil([&] { return taps.Count() == 1; }));
		EXPECT_EQ(controls.tempo->Tempo(), 120);

		// The picture of the window as it stands.
		x.MoveTo(PPoint(origin.x + 630, origin.y + 410));
		window->InvalidateAll();
		window->UpdateNow();
		ASSERT_TRUE(window->LockHierarchy());
		const PRect client = window->ClientRect();
		const std::string path = std::string(MELVANTA_BUILD_DIR) + "/app-controls.png";
		const bool written = window->BackView() != nullptr
			&& WritePng(*window->BackView(), path.c_str(), client.IntegerWidth(),
				client.IntegerHeight());
		window->UnlockHierarchy();
		EXPECT_TRUE(written) << path;

		controls.instrument->SetInstrument(nullptr, nullptr, -1);
		window->Quit();
		gScaleDB = nullptr;
	}
	UITempoController::SetTapClock(nullptr);
	UIPopupMenu::SetDisplayName(nullptr);
	SetMenuPresenter(nullptr);
	PlatEditorWindow::SetDisplayName(nullptr);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
}
