// Drags from another window over the instrument and scale choosers: the hover colours over the
// choosers and over their parts, and the drops the editor window hands them, with the history
// step of an instrument and the checks on what a drag carries.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/controls/ChooserDrops.h"
#include "app/controls/DragCodes.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "music/ScaleDB.h"
#include "ui/controls/UIMenuField.h"

#include "ControllerTestSupport.h"
#include "InstrumentSources.h"

namespace {

// Runs real drags between two windows and checks the chooser colours at each pointer position,
// then what the drop changed. SetUp attaches both choosers to the target window and installs
// DropRouter there, so a released drag arrives as a message that Route offers to the chooser under
// the drop point. Drag plays one pointer path and returns after the router has counted one more
// drop, so a test can then read the router, the shown instrument and the history. The router's
// results and the history each sit behind their own mutex, and colours are read under the window's
// hierarchy lock.
constexpr uint32 kScaleChosen = FourCC('f', 'r', 'S', 'c');

class RecordingEditor : public StubEditorServices {
public:
	PLocker* SongLock() override { return &fSongLock; }
	// A song for the drop's edit to be one of.
	Composition* CurrentComposition() override { return &fComposition; }
	bool AddHistory(const char* text) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fHistory.push_back(text);
		return true;
	}
	void ShowErrorPopup(const char*) override {}
	void ShowStatusPopup(const char*) override {}
	// Returns a copy, so the caller compares it without holding the lock while another thread may
	// add to the list.
	std::vector<std::string> History()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fHistory;
	}

private:
	PLocker fSongLock{"songlock"};
	Composition fComposition;
	std::mutex fLock;
	std::vector<std::string> fHistory;
};

// What the editor window does with a drop outside the song view: the element under the drop
// point hands it to its chooser.
struct DropRouter {
	UIWindow* window = nullptr;
	std::mutex lock;
	// One entry per drop message, refused ones included, so Count rises whatever the outcome.
	std::vector<bool> taken;

	static bool Route(void* cookie, PMessage* message)
	{
		DropRouter* router = static_cast<DropRouter*>(cookie);
		PPoint point;
		(void)message->FindPoint("drop_point", &point);
		UIElement* element = router->window->FindElementAt(point, false, false);
		// The scale chooser is asked only when the instrument chooser did not take the drop.
		const bool taken =
			DropInstrumentOnController(element, message) || DropScaleOnController(element, message);
		// Recorded after the choosers have handled the drop: a waiter that sees the count rise can
		// rely on their answer being final.
		std::lock_guard<std::mutex> hold(router->lock);
		router->taken.push_back(taken);
		return true;
	}
	static bool Install(void* cookie, PMessage*)
	{
		DropRouter* router = static_cast<DropRouter*>(cookie);
		(void)router->window->AddHandler(kDragInstrument, Route, router);
		(void)router->window->AddHandler(kDragScale, Route, router);
		return true;
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> hold(lock);
		return taken.size();
	}
	bool Last()
	{
		std::lock_guard<std::mutex> hold(lock);
		// False also stands for no drop yet; Drag waits for the count first, so after it false
		// means refused.
		return !taken.empty() && taken.back();
	}
};

}  // namespace

class ChooserDropTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		sources = std::make_unique<InstrumentSources>(false);
		// Order matters: "Minor" is the second record, which the scale test fetches as index 1.
		fFolder.WriteFile("Scales.mvSCAL",
			"name=\"Major\"; notes=0,2,4,5,7,9,11; \r\nname=\"Minor\"; notes=0,2,3,5,7,8,10; \r\n");
		scales = std::make_unique<ScaleDB>((fFolder / "Scales.mvSCAL").c_str());
		scales->SetFlag(kDBNoAutoSave, true);
		gScaleDB = scales.get();
		SetEditorServices(&editor);

		// The chooser works on this very object through the pointer passed to SetInstrument, so
		// the tests read a drop's result from shown.
		shown = sources->Copy("GeneralMIDI", "Acoustic Piano");
		instrument = AttachLaidOut(new UIInstrumentController(PRect(), "TRinst", "Instrument:", 1,
									   nullptr, -1, nullptr),
			PPoint(20, 20));
		instrument->SetInstrument(&shown, nullptr, -1);
		scale = AttachLaidOut(new UIScaleController(PRect(), "frscale", "Scale", 0, kScaleChosen, 0,
								  nullptr, nullptr),
			PPoint(20, 160));
		router.window = Window();
		PMessage install(FourCC('i', 'n', 's', 't'));
		install.SetCallback(DropRouter::Install, &router);
		PMessage reply;
		(void)Window()->PostMessage(&install, nullptr, &reply);
		source = std::make_unique<HeadlessWindow>(PRect(800, 100, 1000, 300));
	}
	// The globals are cleared after the base TearDown, so that whatever it takes down can still
	// reach them. They point at members of the fixture and must not outlive it.
	void TearDown() override
	{
		source.reset();
		ControllerTest::TearDown();
		SetEditorServices(nullptr);
		gScaleDB = nullptr;
	}

	// The drag's pointer in the source window's terms for a point of the target window.
	PPoint FromSource(PPoint target)
	{
		// Going through screen coordinates keeps this right wherever the windows stand. With the
		// source's origin at (800, 100), a target point at screen (150, 140) becomes (-650, 40);
		// negative values are normal here.
		const PPoint screen = Window()->ConvertToScreen(target);
		const PPoint origin = source->Get()->ConvertToScreen(PPoint(0, 0));
		return PPoint(screen.x - origin.x, screen.y - origin.y);
	}
	// Entry i of colours and chooser belongs to path[i], so the three lists need equal lengths,
	// and path must not be empty because the drop happens at its last point.
	void Drag(const PMessage& message, const std::vector<PPoint>& path,
		const std::vector<uint32>& colours, const std::vector<UIBackground*>& chooser)
	{
		source->Native()->SetPointer(20, 20, 1);
		// StartDrag gets its own thread because it runs until the button is released, and this
		// thread must move the pointer meanwhile. The message is captured by reference, which
		// holds because the thread is joined before Drag returns.
		std::thread drag([&] { StartDrag(source->Get(), &message, nullptr, PPoint()); });
		for (size_t i = 0; i < path.size(); i++) {
			const PPoint p = FromSource(path[i]);
			source->Native()->SetPointer((int32)p.x, (int32)p.y, 1);
			// Waiting at each point ensures the hover is handled before the pointer moves on. It
			// must stay an EXPECT: an ASSERT would leave the function with the thread still
			// joinable, which ends the process.
			EXPECT_TRUE(WaitUntil([&] { return ColorOf(chooser[i]) == colours[i]; }, 3000))
				<< "step " << i << ": " << std::hex << ColorOf(chooser[i]);
		}
		const PPoint last = FromSource(path.back());
		// Read before the release; a fast drop could otherwise already be in the count, and the
		// wait for one more would time out.
		const size_t drops = router.Count();
		source->Native()->SetPointer((int32)last.x, (int32)last.y, 0);
		drag.join();
		EXPECT_TRUE(WaitUntil([&] { return router.Count() == drops + 1; }, 3000));
		Headless().Idle();
	}
	// Read under the hierarchy lock: the drag's thread sets it.
	uint32 ColorOf(UIBackground* chooser)
	{
		const bool locked = Window()->LockHierarchy();
		const uint32 colour = chooser->Color();
		if (locked)
			Window()->UnlockHierarchy();
		return colour;
	}
	PPoint OnInstrumentLabel() const { return Centre(instrument->ChildAt(0)->ChildAt(0)->Frame()); }

	std::unique_ptr<InstrumentSources> sources;
	TempFolder fFolder;
	std::unique_ptr<ScaleDB> scales;
	RecordingEditor editor;
	DropRouter router;
	Instrument shown;
	UIInstrumentController* instrument = nullptr;
	UIScaleController* scale = nullptr;
	std::unique_ptr<HeadlessWindow> source;
};

TEST_F(ChooserDropTest, AnInstrumentDragLightsItsChooserAndItsDropIsLoadedAndRecorded)
{
	const Instrument* organ = sources->Instruments()->FindInstrument("GeneralMIDI", "Church Organ");
	ASSERT_NE(organ, nullptr);
	PMessage drag(kDragInstrument);
	drag.AddPointer("instrument", organ);
	const PPoint onPresets = InValueBox(instrument->PresetMenu());
	const PPoint onScale = InValueBox(scale->ScaleMenu());
	// The path crosses the scale chooser, which shows the colour for a drag it does not take, and
	// ends on the instrument chooser so that the drop lands there.
	Drag(drag, {OnInstrumentLabel(), onScale, onPresets},
		{kDropFeedbackInstrument, kDropFeedbackOther, kDropFeedbackInstrument},
		{instrument, scale, instrument});
	EXPECT_TRUE(router.Last());
	EXPECT_STREQ(shown.fName, "Church Organ");
	EXPECT_STREQ(instrument->PresetMenu()->Label(), "Church Organ");
	EXPECT_EQ(instrument->Color(), kChooserTransparent);  // the refresh clears the feedback
	EXPECT_EQ(scale->Color(), kChooserTransparent);       // left behind
	// Exactly one entry: passing over the choosers records nothing, only the drop does.
	EXPECT_EQ(editor.History(), (std::vector<std::string>{"Instrument 'Church Organ' selected"}));
}

TEST_F(ChooserDropTest, AScaleDropShowsTheScaleWithoutTellingTheOwner)
{
	PostedMessages posted(Window(), kScaleChosen);
	const Scale* minor = gScaleDB->ScaleAt(1);
	PMessage drag(kDragScale);
	drag.AddPointer("scale", minor);
	Drag(drag, {OnInstrumentLabel(), InValueBox(scale->BaseNoteSelector())},
		{kDropFeedbackOther, kDropFeedbackScale}, {instrument, scale});
	EXPECT_TRUE(router.Last());
	EXPECT_STREQ(scale->Scale().fName, "Minor");
	EXPECT_STREQ(scale->ScaleMenu()->Label(), "Minor");
	EXPECT_EQ(scale->Color(), kChooserTransparent);
	// A message that must not come cannot be waited for, so the window's pending work is finished
	// before the count is checked.
	Headless().Idle();
	EXPECT_EQ(posted.Count(), 0);
	EXPECT_TRUE(editor.History().empty());
}

TEST_F(ChooserDropTest, DisabledChoosersAndForeignPointersTakeNoDrop)
{
	// A pointer that is not one of the database's instruments is not followed.
	Instrument stray = sources->Copy("GeneralMIDI", "Electric Piano 1");
	PMessage foreign(kDragInstrument);
	foreign.AddPointer("instrument", &stray);
	// The chooser lights up although the drop will be refused: hovering goes by the kind of drag,
	// and the pointer it carries matters only at the drop.
	Drag(foreign, {OnInstrumentLabel()}, {kDropFeedbackInstrument}, {instrument});
	EXPECT_FALSE(router.Last());
	EXPECT_STREQ(shown.fName, "Acoustic Piano");
	EXPECT_EQ(instrument->Color(), kChooserTransparent);  // a refused drop clears the feedback

	instrument->SetEnabled(false);
	PMessage organ(kDragInstrument);
	organ.AddPointer("instrument",
		sources->Instruments()->FindInstrument("GeneralMIDI", "Church Organ"));
	Drag(organ, {OnInstrumentLabel()}, {kChooserTransparent}, {instrument});
	EXPECT_FALSE(router.Last());
	EXPECT_EQ(instrument->Color(), kChooserTransparent);  // it never lit up
	EXPECT_STREQ(shown.fName, "Acoustic Piano");
	// Covers both drags, since nothing empties the history between them.
	EXPECT_TRUE(editor.History().empty());
}
