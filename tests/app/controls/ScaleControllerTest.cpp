// The scale chooser in a headless window over a scale database of its own: the record menu nested
// by group, choices from the menu and the base note, SetScale, the database listener, the
// compact form.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/RecordMenu.h"
#include "app/controls/UIKeyboard.h"
#include "app/controls/UIScaleController.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/TempFolder.h"
#include "music/ScaleDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"

#include "ControllerTestSupport.h"

namespace {

// Builds scale choosers and record menus over a five-scale database written to a temporary folder,
// and compares menu outlines, marked keys and posted messages with fixed expectations. The fixture
// points gScaleDB at that database for the length of a test, so a controller made through
// AddController() lists these scales. Messages from choices and wheel turns arrive some time
// later, so the tests wait for a count before they read one. The last test calls the menu builder
// directly, with no window.
constexpr uint32 kChosen = FourCC('f', 'r', 'S', 'c');
constexpr uint32 kPreview = FourCC('p', 'r', 'S', 'c');

// The scale database keeps its file's order.
const char* const kScales = "#Scale Database\r\n"
							"name=\"Major\"; notes=0,2,4,5,7,9,11; group=Major and Minor; \r\n"
							"name=\"Minor\"; notes=0,2,3,5,7,8,10; group=Major and Minor; \r\n"
							"name=\"Dorian\"; notes=0,2,3,5,7,9,10; group=Modes/Church; \r\n"
							"name=\"Chromatic\"; notes=0,1,2,3,4,5,6,7,8,9,10,11; \r\n"
							"name=\"Blues\"; notes=0,3,5,6,7,10; \r\n";

}  // namespace

class ScaleControllerTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		// The file must be on disk before the ScaleDB is constructed from its path, and gScaleDB
		// must be set before a test adds a controller.
		fFolder.WriteFile("Scales.mvSCAL", kScales);
		fScales = std::make_unique<ScaleDB>((fFolder / "Scales.mvSCAL").c_str());
		fScales->SetFlag(kDBNoAutoSave, true);
		gScaleDB = fScales.get();
	}
	void TearDown() override
	{
		// The base class is torn down while gScaleDB still points at a live database, since a
		// controller goes on following that database after its construction. The pointer is then
		// cleared before its target is destroyed.
		ControllerTest::TearDown();
		gScaleDB = nullptr;
		fScales.reset();
	}

	UIScaleController* AddController(uint32 flags)
	{
		return AttachLaidOut(new UIScaleController(PRect(), "frscale", "Scale", flags, kChosen,
								 kPreview, nullptr, nullptr),
			PPoint(20, 20));
	}

	TempFolder fFolder;
	std::unique_ptr<ScaleDB> fScales;
};

TEST_F(ScaleControllerTest, TheMenuListsUngroupedScalesThenNestedGroups)
{
	UIScaleController* controller = AddController(0);
	const PMenu* menu = controller->ScaleMenu()->Menu();
	// A group name is split at its slash: Dorian's "Modes/Church" gives Church inside Modes.
	// Groups and records keep the file's order, but the two ungrouped scales move to the front,
	// which puts Major and Minor at index 2.
	EXPECT_EQ(Outline(menu),
		"Chromatic, Blues, Major and Minor [Major, Minor], Modes [Church [Dorian]]");
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Select");
	const PMessage* entry = menu->ItemAt(2)->Submenu()->ItemAt(1)->Message();
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->what, kChosen);
	EXPECT_STREQ(entry->GetString("name"), "Minor");
	const DBRecord* record = static_cast<const DBRecord*>(entry->GetPointer("record"));
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(entry->GetPointer("object"), record->fPayload);
	EXPECT_EQ(entry->GetPointer("scalecontroller"), controller);

	// Every part is named for the editor window's drop search.
	for (int32 i = 0; i < controller->CountChildren(); i++)
		EXPECT_STREQ(controller->ChildAt(i)->Name(), "UISC");
	EXPECT_STREQ(controller->Keyboard()->Name(), "UISC");
	UIScaleController* found = nullptr;
	EXPECT_TRUE(FindOwningScaleController(controller->Keyboard(), &found));
	EXPECT_EQ(found, controller);
}

TEST_F(ScaleControllerTest, AChosenScaleKeepsTheBaseNote)
{
	UIScaleController* controller = AddController(0);
	PostedMessages posted(Window(), kChosen);
	Wheel(InValueBox(controller->BaseNoteSelector()), 1);
	Wheel(InValueBox(controller->BaseNoteSelector()), 1);
	ASSERT_EQ(controller->BaseNoteSelector()->IntValue(), 2);
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 2; }));
	EXPECT_EQ(posted.At(1)->GetInt32("note"), 2);
	EXPECT_EQ(posted.At(1)->GetPointer("scalecontroller"), controller);

	Choose(InValueBox(controller->ScaleMenu()), "Major and Minor>Minor");
	EXPECT_STREQ(controller->Scale().fName, "Minor");
	EXPECT_EQ(controller->Scale().GetRoot(), 2);
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Minor");
	// D minor: D E F G A B flat C.
	EXPECT_EQ(MarkedNotes(controller->Keyboard()), (std::vector<int32>{0, 2, 4, 5, 7, 9, 10}));
	EXPECT_EQ(controller->Keyboard()->HighlightNote(), 2);
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 3; }));
	EXPECT_STREQ(posted.At(2)->GetString("name"), "Minor");
}

TEST_F(ScaleControllerTest, SetScaleShowsWithoutPosting)
{
	UIScaleController* controller = AddController(0);
	PostedMessages posted(Window(), kChosen);
	// A scale without notes is not shown as it is: the controller falls back to Chromatic, under
	// that name.
	Scale none("None", 0, nullptr);
	controller->SetScale(&none);
	EXPECT_STREQ(controller->Scale().fName, "Chromatic");
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Chromatic");

	Scale dorian;
	ASSERT_EQ(fScales->GetScaleByName("Dorian", &dorian), P_OK);
	dorian.SetRoot(9);
	controller->SetScale(&dorian);
	EXPECT_EQ(controller->BaseNoteSelector()->IntValue(), 9);
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Dorian");
	// Dorian raised by 9 is 9, 11, 12, 14, 16, 18, 19; taken modulo 12 and sorted, that is the
	// list here.
	EXPECT_EQ(MarkedNotes(controller->Keyboard()), (std::vector<int32>{0, 2, 4, 6, 7, 9, 11}));

	// Null is a state of its own, unlike the scale without notes: no item is marked, no key is
	// marked and the base note drops from 9 to 0.
	controller->SetScale(nullptr);
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Not Set!");
	EXPECT_EQ(controller->BaseNoteSelector()->IntValue(), 0);
	EXPECT_TRUE(MarkedNotes(controller->Keyboard()).empty());
	EXPECT_EQ(controller->ScaleMenu()->Menu()->FindMarked(), nullptr);
	// Nothing is expected, so there is no count to wait for; the window has to go idle first or a
	// late message would be missed.
	Headless().Idle();
	EXPECT_EQ(posted.Count(), 0);
}

TEST_F(ScaleControllerTest, ADatabaseChangeRebuildsTheMenuAndFallsBackToMajor)
{
	UIScaleController* controller = AddController(0);
	Scale minor;
	ASSERT_EQ(fScales->GetScaleByName("Minor", &minor), P_OK);
	controller->SetScale(&minor);

	Scale lydian("Lydian", 7, std::vector<int16>{0, 2, 4, 6, 7, 9, 11}.data());
	ASSERT_NE(fScales->AddScale(lydian, "Modes"), nullptr);
	// The asterisk in the outlines is the marked entry. Lydian's group is plain Modes, so it
	// stands beside the Church submenu and not in it, and Minor keeps its mark through the
	// rebuild.
	EXPECT_EQ(Outline(controller->ScaleMenu()->Menu()),
		"Chromatic, Blues, Major and Minor [Major, Minor*], Modes [Church [Dorian], Lydian]");

	DBRecord* record = fScales->FindRecordByName("Minor");
	ASSERT_NE(record, nullptr);
	// RemoveRecord() only takes the record out of the database; the test frees what is left, the
	// payload first because DeletePayload() needs the record.
	fScales->RemoveRecord(record);
	fScales->DeletePayload(record);
	delete record;
	EXPECT_EQ(Outline(controller->ScaleMenu()->Menu()),
		"Chromatic, Blues, Major and Minor [Major*], Modes [Church [Dorian], Lydian]");
	EXPECT_STREQ(controller->ScaleMenu()->Label(), "Major");
}

TEST_F(ScaleControllerTest, TheCompactFormHasOneRowAndThePreviewTogglePosts)
{
	UIScaleController* compact =
		AddController(kScaleControllerCompact | kScaleControllerNoKeyboard);
	EXPECT_EQ(compact->CountChildren(), 1);
	EXPECT_EQ(compact->Keyboard(), nullptr);
	EXPECT_EQ(compact->PreviewButton(), nullptr);
	compact->SetEnabled(false);
	EXPECT_FALSE(compact->ScaleMenu()->IsEnabled());
	EXPECT_FALSE(compact->BaseNoteSelector()->IsEnabled());
	EXPECT_FALSE(compact->AcceptsDrops());

	UIScaleController* full =
		AttachLaidOut(new UIScaleController(PRect(), "pescale", "Scale", kScaleControllerNoKeyboard,
						  kChosen, kPreview, nullptr, nullptr),
			PPoint(300, 20));
	EXPECT_EQ(full->Keyboard(), nullptr);
	ASSERT_NE(full->PreviewButton(), nullptr);
	PostedMessages posted(Window(), kPreview);
	Click(Centre(full->PreviewButton()->Frame()));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_EQ(posted.At(0)->GetPointer("scalecontroller"), full);
	EXPECT_EQ(full->PreviewButton()->Value(), 1);
}

TEST(RecordMenu, ModesPlaceTheUngroupedRecordsAndAnEmptyDatabase)
{
	TempFolder folder;
	folder.WriteFile("Scales.mvSCAL", kScales);
	ScaleDB scales((folder / "Scales.mvSCAL").c_str());
	scales.SetFlag(kDBNoAutoSave, true);
	const struct {
		int32 mode;
		const char* outline;
	} cases[] = {
		{kRecordMenuFlat, "Major, Minor*, Dorian, Chromatic, Blues"},
		{kRecordMenuGroupsFirst,
			"Major and Minor [Major, Minor*], Modes [Church [Dorian]], Chromatic, Blues"},
		{kRecordMenuGroupsOnly, "Major and Minor [Major, Minor*], Modes [Church [Dorian]]"},
	};
	// The modes differ in where Chromatic and Blues go: in file order, after the groups, or left
	// out. "Minor" is passed as the current name and gets the mark in each case.
	for (const auto& test : cases) {
		PMenu menu;
		BuildRecordMenu(&scales, &menu, 'x', "Minor", test.mode, nullptr);
		EXPECT_EQ(Outline(&menu), test.outline) << test.mode;
		ClearRecordMenu(&menu);
		EXPECT_EQ(menu.CountItems(), 0);
	}
	folder.WriteFile("Empty.mvSCAL", "#Scale Database\r\n");
	ScaleDB empty((folder / "Empty.mvSCAL").c_str());
	empty.SetFlag(kDBNoAutoSave, true);
	PMenu flat;
	// With no records, flat mode puts in a placeholder entry, while the grouped mode below leaves
	// the menu with no items at all, so a caller cannot count on finding one.
	BuildRecordMenu(&empty, &flat, 'x', nullptr, kRecordMenuFlat, nullptr);
	EXPECT_EQ(Outline(&flat), "<no items found>");
	PMenu grouped;
	BuildRecordMenu(&empty, &grouped, 'x', nullptr, kRecordMenuUngroupedFirst, nullptr);
	EXPECT_EQ(grouped.CountItems(), 0);
}
