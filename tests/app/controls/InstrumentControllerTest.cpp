// The instrument chooser in a headless window over General MIDI, SoundFont and plug-in
// instruments: the source and preset menus, loading a group's first preset, presets, the failure
// that falls back to the default instrument, the plug-in's program notices and the handlers that
// outlive one of several controllers.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UIInstrumentController.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "playback/VstInstance.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"

#include "ControllerTestSupport.h"
#include "InstrumentSources.h"

namespace {

// Code of the message a controller posts after a load. Only AddController passes it; the
// controllers that tests build themselves get a null message, so they add nothing to the counts
// taken with PostedMessages.
constexpr uint32 kLoaded = FourCC('P', 'I', 'c', 'h');

// The titles of the alerts shown.
std::mutex sAlertLock;
// Appended to and read under sAlertLock. A test clears it before provoking an alert, so the titles
// compared belong to that one load.
std::vector<std::string> sAlertTitles;

void SeeAlert(UIWindow* window)
{
	std::lock_guard<std::mutex> hold(sAlertLock);
	sAlertTitles.push_back(window->Title());
}

}  // namespace

// A controller works on the caller's Instrument through a pointer, so after a choice the tests
// read the outcome straight from shown instead of asking the controller.
class InstrumentControllerTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		// The sources must exist before the next line, which looks the piano up in their database.
		// With false the test plug-in reports no editor.
		sources = std::make_unique<InstrumentSources>(false);
		shown = sources->Copy("GeneralMIDI", "Acoustic Piano");
	}
	void TearDown() override
	{
		ControllerTest::TearDown();
		// TearDown also runs after a failed ASSERT, so the hook is cleared here and not at the end
		// of the test that sets it.
		SetAlertShownHook(nullptr);
	}

	// The number -2 goes to both the constructor and SetInstrument. It decides the channel: the
	// tests see -2 give channel 30 and -3 give channel 29.
	UIInstrumentController* AddController(uint32 flags, PPoint where = PPoint(20, 20))
	{
		PMessage message(kLoaded);
		UIInstrumentController* controller =
			AttachLaidOut(new UIInstrumentController(PRect(), "scale_preview", "Instrument:", flags,
							  nullptr, -2, &message),
				where);
		controller->SetInstrument(&shown, nullptr, -2);
		Headless().Idle();
		return controller;
	}
	// The label is the whole menu text with its kind in front, such as "SF2: fixture.sf2", not the
	// bare group name.
	void ChooseSource(UIInstrumentController* controller, const char* label)
	{
		Choose(InValueBox(controller->SourceMenu()), label);
	}
	void ChoosePreset(UIInstrumentController* controller, const char* label)
	{
		Choose(InValueBox(controller->PresetMenu()), label);
	}

	// Declared first, destroyed last: the shown instrument gives its sound source back first.
	std::unique_ptr<InstrumentSources> sources;
	Instrument shown;
};

TEST_F(InstrumentControllerTest, SourcesOfEveryKindAndTheShownInstrumentsPresets)
{
	UIInstrumentController* controller = AddController(1);
	// In an outline a star marks the chosen entry. The subgroup Strings/Solo gets no entry of its
	// own; its records are reached through Strings.
	EXPECT_EQ(Outline(controller->SourceMenu()->Menu()),
		"MIDI: GeneralMIDI*, MIDI: Strings, SF2: fixture.sf2, VSTi: melvanta_test_instrument.so");
	EXPECT_STREQ(controller->SourceMenu()->Label(), "MIDI: GeneralMIDI");
	EXPECT_EQ(Outline(controller->PresetMenu()->Menu()),
		"Acoustic Piano*, Electric Piano 1, Church Organ");
	EXPECT_STREQ(controller->PresetMenu()->Label(), "Acoustic Piano");
	EXPECT_TRUE(controller->IsEditHidden());
	EXPECT_TRUE(controller->IsSaveHidden());
	// The controls inside both rows share this name, whatever name the controller itself was given
	// (here scale_preview).
	for (int32 row = 0; row < 2; row++) {
		for (int32 i = 0; i < controller->ChildAt(row)->CountChildren(); i++)
			EXPECT_STREQ(controller->ChildAt(row)->ChildAt(i)->Name(), "UIIC");
	}
	UIInstrumentController* found = nullptr;
	EXPECT_TRUE(FindOwningInstrumentController(controller->PresetMenu(), &found));
	EXPECT_EQ(found, controller);
}

TEST_F(InstrumentControllerTest, ASoundFontGroupLoadsItsFirstPresetOnThePreviewChannel)
{
	UIInstrumentController* controller = AddController(1);
	// Listening starts once the controller is set up, so the count of 1 below stands for the
	// source choice alone.
	PostedMessages posted(Window(), kLoaded);
	ChooseSource(controller, "SF2: fixture.sf2");
	EXPECT_EQ(shown.fKind, kInstrumentKindSoundFont);
	// No preset was chosen: picking the source by itself loads the group's first preset.
	EXPECT_STREQ(shown.fName, "Warm Pad");
	EXPECT_GE(shown.fSoundFontId, 0);
	EXPECT_EQ(shown.Channel(), 30);  // the scale preview's channel
	EXPECT_STREQ(controller->SourceMenu()->Label(), "SF2: fixture.sf2");
	EXPECT_EQ(Outline(controller->PresetMenu()->Menu()), "Warm Pad*, Deep Bass");
	// The message arrives through the window's queue, hence the wait. It is an ASSERT because
	// At(0) is read next.
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_EQ(posted.At(0)->GetPointer("instrument"), &shown);
	EXPECT_STREQ(posted.At(0)->GetString("group"), "fixture.sf2");
	EXPECT_STREQ(posted.At(0)->GetString("preset"), "Warm Pad");

	ChoosePreset(controller, "Deep Bass");
	EXPECT_STREQ(shown.fName, "Deep Bass");
	// Program 5 comes from the fixture font's list, {"Deep Bass", 5, 0}; Warm Pad has 0, so the
	// program shows that the preset really changed.
	EXPECT_EQ(shown.fProgram, 5);
	EXPECT_EQ(Outline(controller->PresetMenu()->Menu()), "Warm Pad, Deep Bass*");
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 2; }));
	EXPECT_STREQ(posted.At(1)->GetString("preset"), "Deep Bass");
}

TEST_F(InstrumentControllerTest, APluginGroupLoadsAnInstanceAndOffersItsStateOnlyWhenAsked)
{
	// The state flag puts the "Add Current" entry and a separator ahead of the presets. The
	// preview controller further down passes only 1 and lists the presets alone.
	UIInstrumentController* track = AddController(kInstrumentControllerStateEntry | 1);
	ChooseSource(track, "VSTi: melvanta_test_instrument.so");
	EXPECT_EQ(shown.fKind, kInstrumentKindVST);
	VstInstance* instance = shown.GetVstInstance();
	ASSERT_NE(instance, nullptr);
	EXPECT_TRUE(sources->Host()->HasInstance(instance));
	// The presets stand in program order: Warm Pad is 0, Preset #1 is 1, Init is 2. Index 2 in the
	// LoadPreset call below therefore means Init.
	EXPECT_EQ(Outline(track->PresetMenu()->Menu()),
		"Add Current VSTi State As New Preset, -, Warm Pad*, Preset #1, Init");
	// This plug-in has no editor here: no Edit button; a loaded plug-in can be saved.
	EXPECT_TRUE(track->IsEditHidden());
	EXPECT_FALSE(track->IsSaveHidden());
	EXPECT_FALSE(track->SaveButton()->IsHidden());

	// The state entry re-marks the shown preset and goes to the owner.
	PostedMessages state(Window(), kInstrumentStateCode);
	ChoosePreset(track, "Add Current VSTi State As New Preset");
	ASSERT_TRUE(WaitUntil([&] { return state.Count() == 1; }));
	EXPECT_EQ(Outline(track->PresetMenu()->Menu()),
		"Add Current VSTi State As New Preset, -, Warm Pad*, Preset #1, Init");

	Instrument other = sources->Copy("GeneralMIDI", "Church Organ");
	UIInstrumentController* preview =
		AttachLaidOut(new UIInstrumentController(PRect(), "chord_preview", "Instrument:", 1,
						  nullptr, -1, nullptr),
			PPoint(20, 120));
	preview->SetInstrument(&other, nullptr, -1);
	preview->LoadPreset(
		sources->Instruments()->GetInstrumentInGroup(InstrumentSources::kPluginGroup, 2));
	EXPECT_STREQ(other.fName, "Init");
	EXPECT_EQ(Outline(preview->PresetMenu()->Menu()), "Warm Pad, Preset #1, Init*");
	// The controller stays in the window until TearDown, but other ends with this test body, so
	// the controller has to let go of it first.
	preview->SetInstrument(nullptr, nullptr, -1);
}

TEST_F(InstrumentControllerTest, APluginThatCannotLoadLeavesTheDefaultAndStillPosts)
{
	UIInstrumentController* controller = AddController(1);
	// Starts from a SoundFont preset, because the fallback is Acoustic Piano, the very instrument
	// shown begins with; otherwise a load that changed nothing would pass too.
	controller->LoadPreset(sources->Instruments()->FindInstrument("fixture.sf2", "Deep Bass"));
	PostedMessages posted(Window(), kLoaded);
	SetAlertShownHook(SeeAlert);
	sAlertTitles.clear();
	// Queued before the load, since LoadPreset brings up the alert while it runs.
	PushAlertAnswer(0);
	// The plug-in's file is gone since it was registered.
	Instrument broken = sources->Copy(InstrumentSources::kPluginGroup, "Init");
	// Changes only the copy; the database record keeps its file name.
	StrCopy(broken.fFileName, "no_such_plugin.so");
	controller->LoadPreset(&broken);
	{
		std::lock_guard<std::mutex> hold(sAlertLock);
		EXPECT_EQ(sAlertTitles, (std::vector<std::string>{"VSTi plug-in could not be loaded"}));
	}
	EXPECT_STREQ(shown.fName, "Acoustic Piano");
	EXPECT_EQ(shown.fKind, kInstrumentKindMIDI);
	EXPECT_EQ(shown.GetVstInstance(), nullptr);
	EXPECT_STREQ(controller->SourceMenu()->Label(), "MIDI: GeneralMIDI");
	// One message for the whole failed load, naming the instrument that ended up in place, not the
	// one asked for.
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_STREQ(posted.At(0)->GetString("preset"), "Acoustic Piano");
	EXPECT_STREQ(posted.At(0)->GetString("group"), "GeneralMIDI");
}

TEST_F(InstrumentControllerTest, AGroupWithASubgroupIsFoundByItsTopGroup)
{
	UIInstrumentController* controller = AddController(1);
	Instrument violin = sources->Copy("Strings", "Solo Violin");
	// Precondition: the path has two parts, so the source can only be found by the first,
	// "Strings".
	ASSERT_STREQ(violin.fRecord->fGroupPath, "Strings/Solo");
	controller->SetInstrument(&violin, nullptr, -2);
	EXPECT_STREQ(controller->SourceMenu()->Label(), "MIDI: Strings");
	EXPECT_EQ(Outline(controller->PresetMenu()->Menu()), "Ensemble, Solo Violin*");
	ChoosePreset(controller, "Ensemble");
	EXPECT_STREQ(violin.fName, "Ensemble");
	// Ensemble has program 48 in kStringsFile, Solo Violin 40.
	EXPECT_EQ(violin.fProgram, 48);
	controller->SetInstrument(&shown, nullptr, -2);
}

TEST_F(InstrumentControllerTest, ProgramNoticesRenameOnlyTheirOwnControllersInstrument)
{
	UIInstrumentController* first = AddController(1);
	Instrument second = sources->Copy("GeneralMIDI", "Acoustic Piano");
	UIInstrumentController* other = AttachLaidOut(new UIInstrumentController(PRect(), "bass",
													  "Instrument:", 1, nullptr, -4, nullptr),
		PPoint(20, 120));
	other->SetInstrument(&second, nullptr, -4);
	ChooseSource(first, "VSTi: melvanta_test_instrument.so");
	ChooseSource(other, "VSTi: melvanta_test_instrument.so");
	VstInstance* instance = shown.GetVstInstance();
	VstInstance* otherInstance = second.GetVstInstance();
	ASSERT_NE(instance, nullptr);
	ASSERT_NE(otherInstance, nullptr);
	// Both controllers loaded the same plug-in file, yet each has an instance of its own. The
	// notices below tell them apart by that.
	ASSERT_NE(instance, otherInstance);

	// The user picks "Init" in the plug-in's own window.
	sources->Plugin()->currentProgram = 2;
	// A notice carries an instance and, as its cookie, the controller it is meant for; a rename
	// needs the two to belong together. It is posted with a reply, and the names are checked right
	// after each call without waiting.
	auto notice = [&](VstInstance* vsti, void* cookie) {
		PMessage program(kVstProgramChangedNotice);
		program.AddPointer("vsti", vsti);
		program.AddPointer("cookie", cookie);
		PMessage reply;
		(void)Window()->PostMessage(&program, nullptr, &reply);
	};
	notice(instance, other);  // names the other controller, which plays another instance
	EXPECT_STREQ(shown.fName, "Warm Pad");
	EXPECT_STREQ(second.fName, "Warm Pad");
	notice(instance, first);
	EXPECT_STREQ(shown.fName, "Init");
	EXPECT_EQ(Outline(first->PresetMenu()->Menu()), "Warm Pad, Preset #1, Init*");

	// One controller goes; notices and Edit requests naming it are taken without effect, and
	// the other's handlers still work.
	ASSERT_TRUE(Window()->Lock());
	// Taken out of the tree before the delete, under the window's lock, so that neither the tree
	// nor a running handler still holds the controller.
	Window()->RootElement()->RemoveChild(first);
	delete first;
	Window()->Unlock();
	// From here first is only an address to compare. The handlers must find that no living
	// controller has it, without following it.
	notice(instance, first);
	PMessage edit(kInstrumentEditCode);
	edit.AddPointer("source", first);
	PMessage reply;
	(void)Window()->PostMessage(&edit, nullptr, &reply);
	notice(otherInstance, other);
	EXPECT_STREQ(second.fName, "Init");
	other->SetInstrument(nullptr, nullptr, -4);
}

TEST_F(InstrumentControllerTest, WithoutASaveButtonAndDisabled)
{
	UIInstrumentController* controller = AddController(kInstrumentControllerNoSaveButton | 1);
	// With this flag the button is not made at all, rather than hidden, so code using SaveButton()
	// must expect null.
	EXPECT_EQ(controller->SaveButton(), nullptr);
	EXPECT_EQ(controller->ChildAt(1)->CountChildren(), 2);
	// Elsewhere loading a plug-in brings the save button into view; here the load has to succeed
	// without one.
	ChooseSource(controller, "VSTi: melvanta_test_instrument.so");
	EXPECT_NE(shown.GetVstInstance(), nullptr);
	controller->SetEnabled(false);
	EXPECT_FALSE(controller->SourceMenu()->IsEnabled());
	EXPECT_FALSE(controller->PresetMenu()->IsEnabled());
	EXPECT_FALSE(controller->EditButton()->IsEnabled());
	EXPECT_FALSE(controller->AcceptsDrops());
	// Disabling reaches the menus, the Edit button and drops, while the controller's own IsEnabled
	// stays true and does not tell the state.
	EXPECT_TRUE(controller->IsEnabled());
}

TEST_F(InstrumentControllerTest, AnAdoptedPresetIsTheControllersOwnAndGoesWithIt)
{
	UIInstrumentController* controller =
		AttachLaidOut(new UIInstrumentController(PRect(), "rhythm_preview", "Instrument:", 1,
						  nullptr, -3, nullptr),
			PPoint(20, 20));
	EXPECT_EQ(controller->Instrument(), nullptr);
	// SetInstrument was never called, so there is no caller's instrument to load into. AdoptPreset
	// gives the controller one that it owns.
	controller->AdoptPreset(sources->Instruments()->FindInstrument("fixture.sf2", "Deep Bass"));
	ASSERT_NE(controller->Instrument(), nullptr);
	EXPECT_TRUE(controller->OwnsInstrument());
	EXPECT_STREQ(controller->Instrument()->fName, "Deep Bass");
	EXPECT_GE(controller->Instrument()->fSoundFontId, 0);
	EXPECT_EQ(controller->Instrument()->Channel(), 29);  // the rhythm preview's channel
	EXPECT_STREQ(controller->PresetMenu()->Label(), "Deep Bass");
	// The controller's end unloads and frees it (the leak checker sees to the rest).
	ASSERT_TRUE(Window()->Lock());
	Window()->RootElement()->RemoveChild(controller);
	delete controller;
	Window()->Unlock();
}
