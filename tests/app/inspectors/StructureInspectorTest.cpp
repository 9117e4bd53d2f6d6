// The structure and master track inspectors as their rows, buttons and events reach them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspectors/UIMasterTrackInspector.h"
#include "app/inspectors/UIStructureInspector.h"
#include "app/inspectors/UIStructureListItem.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;

// A row of another type, or one without a unit, gives "?", so it shows up as a difference in the
// comparison instead of a null access.
std::vector<std::string> RowNames(UIList* list)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < list->CountItems(); i++) {
		auto* row = dynamic_cast<UIStructureListItem*>(list->ItemAt(i));
		names.push_back(row != nullptr && row->Unit() != nullptr ? row->Unit()->Name() : "?");
	}
	return names;
}

// The tests send the inspectors the messages and callbacks of their rows and menus, then check the
// song, the host and the history. Each verse is 8 bars long: Verse1 covers bars 0 to 8 and Verse2
// bars 8 to 16.
class StructureInspectorTest : public commandtest::CommandTest {
protected:
	void SetUp() override
	{
		CommandTest::SetUp();
		(void)fRoot.StateMessage();
		fVerse1 = AddVerse("Verse1", {{4 * kBar}, {4 * kBar}});
		fVerse2 = AddVerse("Verse2", {{4 * kBar}, {4 * kBar}});
		fStructure = new UIStructureInspector(&fRoot);
		fMaster = new UIMasterTrackInspector(&fRoot);
	}
	void TearDown() override
	{
		// A test that deletes an inspector must store its replacement in the same field, or it
		// would be deleted twice here.
		delete fMaster;
		delete fStructure;
	}

	// Both inspectors keep their settings in this context's state. As a member it outlives them,
	// since TearDown deletes them first.
	Context fRoot{nullptr, "app", false};
	UIStructureInspector* fStructure = nullptr;
	UIMasterTrackInspector* fMaster = nullptr;
	StructureUnit* fVerse1 = nullptr;
	StructureUnit* fVerse2 = nullptr;
};

TEST_F(StructureInspectorTest, TwoVersesOfTwoLinesGiveSevenRows)
{
	// The list stops at the lines: one row for the composition and three for each verse, none for
	// the sections.
	fStructure->FillStructureList(Song());
	EXPECT_EQ(RowNames(fStructure->List()),
		(std::vector<std::string>{"Composition", "Verse1", "Line1", "Line2", "Verse2", "Line1",
			"Line2"}));
	// A composition the editor does not have open shows nothing.
	Composition other;
	fStructure->FillStructureList(&other);
	// The list was full a moment ago, so an empty one shows that the foreign composition clears
	// it.
	EXPECT_EQ(fStructure->List()->CountItems(), 0);
}

TEST_F(StructureInspectorTest, RowButtonsAddAndDeleteVersesWithTheirPhrases)
{
	Track* track = AddTrack();
	Place(track, 0, kBar);
	Place(track, 8 * kBar, kBar);
	fStructure->FillStructureList(Song());
	PMessage after(FourCC('A', 'd', 'd', 'A'));
	// Item 1 is the row of Verse1, below the composition's own row.
	ASSERT_TRUE(UIStructureInspector::OnRowCommand(fStructure->List()->ItemAt(1), &after));
	// The list is filled again before its rows are used, because the structure has changed. The
	// new verse follows Verse1 and its two lines, at index 4.
	fStructure->FillStructureList(Song());
	EXPECT_EQ(RowNames(fStructure->List())[4], "New Verse");
	// The new verse is as long as Verse1, so the phrase at bar 8 moves on by 8 bars.
	EXPECT_EQ(track->PhraseAt(1)->GetPosition(), 16 * kBar);
	EXPECT_EQ(LastVersion(), "Verse/Line added");

	PMessage before(FourCC('A', 'd', 'd', 'B'));
	ASSERT_TRUE(UIStructureInspector::OnRowCommand(fStructure->List()->ItemAt(1), &before));
	fStructure->FillStructureList(Song());
	EXPECT_EQ(track->PhraseAt(0)->GetPosition(), 8 * kBar);
	EXPECT_EQ(track->PhraseAt(1)->GetPosition(), 24 * kBar);

	// A row that the list no longer holds is left alone.
	UIStructureListItem stray(fVerse1);
	PMessage remove(FourCC('D', 'e', 'l', 'e'));
	const size_t versions = Versions().size();
	// The stray row names a verse the song still holds; it is ignored because the list does not
	// hold the row. The message still counts as handled.
	EXPECT_TRUE(UIStructureInspector::OnRowCommand(&stray, &remove));
	EXPECT_EQ(Versions().size(), versions);
	ASSERT_TRUE(UIStructureInspector::OnRowCommand(fStructure->List()->ItemAt(1), &remove));
	EXPECT_EQ(LastVersion(), "Verse/Line removed");
	// Two verses at first, two added and one removed.
	EXPECT_EQ(Root()->CountChildren(), 3);
}

TEST_F(StructureInspectorTest, FormatMenusStoreTheirChoices)
{
	UIMenuField start(PRect(0, 0, 0, 0), "start", nullptr, "Start", -1, nullptr, 1,
		&UIStructureInspector::OnStartFormatChosen);
	start.Menu()->AddItems("Beats|Measures.Beats|Time");
	// The menu callbacks are static and receive only the field and the chosen item; the field's
	// target ties them to this inspector.
	start.UIElement::SetTarget(fStructure);
	UIStructureInspector::OnStartFormatChosen(&start, start.Menu()->ItemAt(2));
	EXPECT_EQ(fStructure->PositionFormat(), 2);
	// The spacer in the header follows the chosen format, so it is checked again after each
	// change.
	EXPECT_FLOAT_EQ(fStructure->HeaderSpacer()->Spacing(), 83.0f);
	UIStructureInspector::OnStartFormatChosen(&start, start.Menu()->ItemAt(1));
	EXPECT_FLOAT_EQ(fStructure->HeaderSpacer()->Spacing(), 49.0f);
	UIStructureInspector::OnLengthFormatChosen(&start, start.Menu()->ItemAt(0));
	// The first length item is stored as -1, not as its index.
	EXPECT_EQ(fStructure->LengthFormat(), -1);
	// The formats come back with the context's state.
	delete fStructure;
	// The replacement is built on the same context, which is the only link to the choices made in
	// the old inspector.
	fStructure = new UIStructureInspector(&fRoot);
	EXPECT_EQ(fStructure->PositionFormat(), 1);
	EXPECT_EQ(fStructure->LengthFormat(), -1);
}

TEST_F(StructureInspectorTest, MasterTrackShowsTheUnitItWasOpenedOn)
{
	StructureUnit* section = fVerse2->ChildAt(0)->ChildAt(0);
	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPointer("fragment", section);
	fMaster->MessageReceived(&open);
	EXPECT_EQ(fMaster->CurrentUnit(), section);
	// Opening a unit also selects it.
	EXPECT_EQ(fMaster->CountSelectedUnits(), 1);

	// Root: "Title:" and the composer; a section: the chord row, no name field.
	PMessage rootOpen(FourCC('o', 'p', 'e', 'n'));
	rootOpen.AddPointer("fragment", Root());
	Root()->fSelected = 1;
	fMaster->MessageReceived(&rootOpen);
	fMaster->ShowUnit(Root());

	// 'TimR' with sections selected sets the region from the first to the end of the last.
	fVerse1->ChildAt(1)->ChildAt(0)->fSelected = 1;
	// Bars 4 to 8 and 8 to 12 give the region below. The root is selected as well, but does not
	// widen it to the whole song.
	section->fSelected = 1;
	PMessage region(FourCC('T', 'i', 'm', 'R'));
	fMaster->MessageReceived(&region);
	EXPECT_EQ(host.regionStart, 4 * kBar);
	EXPECT_EQ(host.regionEnd, 12 * kBar);
	PMessage play(FourCC('T', 'i', 'm', 'P'));
	fMaster->MessageReceived(&play);
	EXPECT_EQ(host.playbacks, 1);
	EXPECT_TRUE(host.selectionOnly);

	// A unit that leaves the song stops being current at the next event.
	{
		PAutoLocker song(&editor.songLock);
		PAutoLocker render(Song()->RenderLocker());
		// Removing a unit is done under both the song lock and the render lock, taken in that
		// order.
		Song()->RemoveUnit(fVerse2);
	}
	// The message still carries the pointer to the removed section, so the inspector must find out
	// whether the song holds that unit before showing it.
	fMaster->MessageReceived(&open);
	EXPECT_NE(fMaster->CurrentUnit(), section);

	// The two flags live in the context's state.
	PMessage remove(FourCC('r', 'e', 'm', '!'));
	remove.AddInt32("state", 1);
	fMaster->MessageReceived(&remove);
	delete fMaster;
	fMaster = new UIMasterTrackInspector(&fRoot);
	EXPECT_TRUE(fMaster->RemovesRepeated());
	// Only the first flag was switched on; the other one keeps its initial state.
	EXPECT_FALSE(fMaster->OpensBrowser());
}

// The tempo and beats rows show on the song's own unit only, there without their override boxes,
// whichever units were shown before (a box shown for a section stays hidden in its hidden row).
TEST_F(StructureInspectorTest, TheSongsTempoAndBeatsRowsNeverShowTheirOverrideBoxes)
{
	UIElement* tempo = fMaster->PropertiesPage()->FindChild("SSbpm");
	UIElement* beats = fMaster->PropertiesPage()->FindChild("SSsig");
	ASSERT_NE(tempo, nullptr);
	ASSERT_NE(beats, nullptr);
	StructureUnit* line = fVerse1->ChildAt(0);
	// Each unit is shown just before the root, so that a box left visible by a section or a line
	// would be caught.
	for (StructureUnit* before :
		{Root(), line->ChildAt(0), line, fVerse2->ChildAt(1)->ChildAt(0)}) {
		fMaster->ShowUnit(before);
		fMaster->ShowUnit(Root());
		for (UIElement* control : {tempo, beats}) {
			SCOPED_TRACE(std::string(control->Name()) + " after " + before->Name());
			// The override box is the first child of the row the control sits in; the check that
			// follows makes sure that it is not the control itself.
			UIElement* box = control->Parent()->ChildAt(0);
			ASSERT_NE(box, control);
			EXPECT_FALSE(control->IsHidden());
			EXPECT_TRUE(box->IsHidden());
		}
	}
	fMaster->ShowUnit(line);
	EXPECT_TRUE(tempo->IsHidden());
	EXPECT_TRUE(beats->IsHidden());
}

TEST_F(StructureInspectorTest, ChordNamingAndChordChoiceGoThroughTheInspector)
{
	StructureUnit* section = fVerse1->ChildAt(0)->ChildAt(0);
	{
		PAutoLocker render(Song()->RenderLocker());
		// The lookup writes straight into the section's chord, hence the render lock around it.
		ASSERT_EQ(gChordDB->GetChordByName("Major", &section->fChord), P_OK);
		section->fSelected = 1;
	}
	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPointer("fragment", section);
	fMaster->MessageReceived(&open);
	PMessage chord(FourCC('f', 'r', 'C', 'h'));
	chord.AddString("name", "Minor");
	fMaster->MessageReceived(&chord);
	EXPECT_STREQ(section->fChord.GetName(), "Minor");
	// Only the chord type was sent, so the root C stays.
	EXPECT_EQ(LastVersion(), "Chord changed to C Minor @0.00");
	const int32 naming = Root()->fChordNaming;
	PMessage bad(FourCC('C', 'h', 'r', 'd'));
	// 9 is not one of the namings, so the message must leave the root's setting as it was.
	bad.AddInt32("naming", 9);
	fMaster->MessageReceived(&bad);
	EXPECT_EQ(Root()->fChordNaming, naming);
}

}  // namespace
