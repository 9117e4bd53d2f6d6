// The scale and chord browsers: the editor that "More..." shows, a selection filling it, keys
// clicked on its keyboard, "Add/Change" for new and existing records, the previews and the drag
// pictures.
#include <string>
#include <vector>

#include "app/controls/UIKeyboard.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UITextControl.h"

#include "BrowserPanelParts.h"
#include "PanelTestSupport.h"
#include "UIChordDBLayer.h"
#include "UIScaleDBLayer.h"

namespace {

using Keys = std::vector<int16>;

void Select(UIWindow* window, DatabaseView* view, const DBRecord* record)
{
	UIList* list = view->recordList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (list->ItemAt(i)->Data() == record) {
			ASSERT_TRUE(window->Lock());
			list->HandleItemMouseDown(list->ItemAt(i), false, true);
			window->Unlock();
			return;
		}
	}
	ADD_FAILURE() << "no row of " << record->fName;
}

DBRecord* Named(Database* database, const char* name)
{
	for (int32 i = 0; i < database->CountRecords(); i++) {
		if (strcmp(database->RecordAt(i)->fName, name) == 0)
			return database->RecordAt(i);
	}
	return nullptr;
}

void SetField(UIWindow* window, UITextControl* field, const char* text)
{
	ASSERT_TRUE(window->Lock());
	field->SetText(text);
	window->Unlock();
}

void MarkOnly(UIWindow* window, UIKeyboard* keyboard, const Keys& keys)
{
	ASSERT_TRUE(window->Lock());
	MarkKeys(keyboard, (int32)keys.size(), keys.data());
	window->Unlock();
}

}  // namespace

TEST_F(PanelTest, TheScaleEditorShowsTheSelectionAndTakesKeysClickedOnItsKeyboard)
{
	auto* scales = Panel<UIScaleDBLayer>("ScaleDB");
	Toggle("ScaleDB", UIMouseButton::kPrimary);
	FinishAnimations();
	EXPECT_TRUE(scales->Keyboard()->IsHidden());
	const float collapsed = scales->BrowserView()->scroller->Frame().Height();

	PMessage more(kBrowserMore);
	more.AddInt32("state", 1);
	Send(scales, more);
	EXPECT_FALSE(scales->Keyboard()->IsHidden());
	EXPECT_STREQ(scales->MoreButton()->Label(), "Less...");
	EXPECT_LT(scales->BrowserView()->scroller->Frame().Height(), collapsed);

	DBRecord* dorian = Named(gScaleDB, "Dorian");
	ASSERT_NE(dorian, nullptr);
	Select(Window(), scales->BrowserView(), dorian);
	EXPECT_STREQ(scales->NameField()->Text(), "Dorian");
	EXPECT_STREQ(scales->GroupField()->Text(), "Modes");
	EXPECT_EQ(MarkedKeys(scales->Keyboard()), (Keys{0, 2, 3, 5, 7, 9, 10}));
	EXPECT_TRUE(scales->RemoveButton()->IsEnabled());

	// A click on a key toggles its mark: the white key of E (4) lies in the third white key.
	Headless().Idle();
	const PRect keys = scales->Keyboard()->Frame();
	const float white = (float)scales->Keyboard()->WhiteKeyWidth();
	Click(PPoint(keys.left + 2.5f * white, keys.bottom - 4));
	EXPECT_EQ(MarkedKeys(scales->Keyboard()), (Keys{0, 2, 3, 4, 5, 7, 9, 10}));

	// "Less..." gives the list its height back; the spacer and the toggle remain.
	more.ReplaceInt32("state", 0);
	Send(scales, more);
	EXPECT_TRUE(scales->Keyboard()->IsHidden());
	EXPECT_EQ(scales->BrowserView()->scroller->Frame().Height(), collapsed);
	EXPECT_FALSE(scales->MoreButton()->IsHidden());

	// A selection that ends clears the editor.
	Send(scales, kScaleSelect);
	EXPECT_STREQ(scales->NameField()->Text(), "");
	EXPECT_TRUE(MarkedKeys(scales->Keyboard()).empty());
	EXPECT_FALSE(scales->RemoveButton()->IsEnabled());
}

TEST_F(PanelTest, AddChangeStoresANewScaleOrUpdatesTheOneOfThatNameInAnyGroup)
{
	auto* scales = Panel<UIScaleDBLayer>("ScaleDB");
	const int32 count = gScaleDB->CountRecords();
	// An empty name does nothing.
	Send(scales, kScaleAddChange);
	EXPECT_EQ(gScaleDB->CountRecords(), count);

	SetField(Window(), scales->NameField(), "Six Steps");
	SetField(Window(), scales->GroupField(), "Symmetric");
	MarkOnly(Window(), scales->Keyboard(), {0, 2, 4, 6, 8, 10});
	Send(scales, kScaleAddChange);
	ASSERT_EQ(gScaleDB->CountRecords(), count + 1);
	DBRecord* added = Named(gScaleDB, "Six Steps");
	ASSERT_NE(added, nullptr);
	EXPECT_STREQ(added->fGroupPath, "Symmetric");
	const Scale* scale = static_cast<const Scale*>(added->fPayload);
	EXPECT_EQ(scale->CountIntervals(), 6);
	EXPECT_EQ(SelectedRecord(scales->View(), 0), added);

	// The same name in other case changes that scale's notes; the stored name stays.
	SetField(Window(), scales->NameField(), "SIX STEPS");
	MarkOnly(Window(), scales->Keyboard(), {0, 2, 4});
	Send(scales, kScaleAddChange);
	EXPECT_EQ(gScaleDB->CountRecords(), count + 1);
	EXPECT_STREQ(added->fName, "Six Steps");
	EXPECT_EQ(scale->CountIntervals(), 3);
	EXPECT_TRUE(gScaleDB->IsModified());
	// Moved to another group, it is selected there.
	SetField(Window(), scales->GroupField(), "Moved");
	Send(scales, kScaleAddChange);
	EXPECT_STREQ(added->fGroupPath, "Moved");
	EXPECT_EQ(SelectedRecord(scales->View(), 0), added);

	// No key marked: a scale without notes, and a preview of silence that ends.
	StartEngine();
	MarkOnly(Window(), scales->Keyboard(), {});
	Send(scales, kScalePreview);
	EXPECT_TRUE(WaitUntil([&] {
		Sync();
		return !scales->PreviewPlayer().IsPlaying();
	}));
	fEditor->fPreviews[1].fName[0] = '\0';
	Send(scales, kScalePreview);
	EXPECT_EQ(fEditor->fErrors.size(), 1u);
}

TEST_F(PanelTest, NewChordsGetTheirHarmonyAndChangedOnesKeepItAndTheirHiddenIntervals)
{
	auto* chords = Panel<UIChordDBLayer>("ChordDB");
	SetField(Window(), chords->NameField(), "Quartal");
	SetField(Window(), chords->ShortNamesField(), "q4,quart");
	MarkOnly(Window(), chords->Keyboard(), {2, 7, 12});
	Send(chords, kChordAddChange);
	DBRecord* added = Named(gChordDB, "Quartal");
	ASSERT_NE(added, nullptr);
	Chord* chord = static_cast<Chord*>(added->fPayload);
	// Entered above C the intervals stay as they are.
	ASSERT_EQ(chord->GetNoteCount(), 3);
	EXPECT_EQ(chord->IntervalAt(0), 2);
	EXPECT_STREQ(chord->GetShortNames(), "q4,quart");
	char harmony[32] = "";
	ASSERT_EQ(added->fTags->GetString("_harmony", harmony), 1);
	char expected[32];
	snprintf(expected, sizeof(expected), "%.3f", chord->GetConsonance());
	EXPECT_STREQ(harmony, expected);
	EXPECT_EQ(strlen(strchr(harmony, '.') + 1), 3u);

	// An interval above the keyboard's 24 notes comes back with the visible ones.
	chord->SetIntervals(4, std::vector<int16>{2, 7, 12, 26}.data());
	const float consonance = chord->GetConsonance();
	Select(Window(), chords->BrowserView(), added);
	EXPECT_EQ(MarkedKeys(chords->Keyboard()), (std::vector<int16>{2, 7, 12, 26}));
	ASSERT_TRUE(Window()->Lock());
	chords->Keyboard()->SetMarked(4, true);
	Window()->Unlock();
	Send(chords, kChordAddChange);
	EXPECT_EQ(chord->GetNoteCount(), 5);
	EXPECT_EQ(chord->IntervalAt(4), 26);
	EXPECT_FLOAT_EQ(chord->GetConsonance(), consonance);
	EXPECT_STREQ(harmony, expected);

	// A preview without a marked key releases its toggle at once.
	StartEngine();
	MarkOnly(Window(), chords->Keyboard(), {});
	ASSERT_TRUE(Window()->Lock());
	chords->PreviewButton()->SetValue(1);
	Window()->Unlock();
	Send(chords, kChordPreview);
	EXPECT_EQ(chords->PreviewButton()->Value(), 0);
	EXPECT_FALSE(chords->PreviewPlayer().IsPlaying());
}

TEST_F(PanelTest, DragPicturesShowTheScaleShiftedByItsRootAndTheChordFittedToItsSpan)
{
	DBRecord record;
	Scale scale("Lydian", 7, std::vector<int16>{0, 2, 4, 6, 7, 9, 11}.data());
	scale.SetRoot(2);
	record.fPayload = &scale;
	UIStringItem row("Lydian");
	row.SetData(&record);
	PBitmap image;
	bool owns = false;
	PPoint hotSpot;
	BuildScaleDragPreview(nullptr, &row, &image, &owns, &hotSpot, PPoint(0, 0));
	ASSERT_NE(image.Pixels(), nullptr);
	EXPECT_EQ(image.Width(), 84);
	EXPECT_EQ(image.Height(), 48);
	EXPECT_TRUE(owns);
	EXPECT_EQ(hotSpot.x, 4);
	free(image.Pixels());

	struct Case {
		std::vector<int16> intervals;
		int32 keyHeight;
	};
	const Case cases[] = {{{0, 4, 7}, 48}, {{0, 12, 24, 36}, 48}, {{3, 15, 27, 39, 51, 58}, 24}};
	for (const Case& c : cases) {
		Chord chord;
		chord.SetIntervals((int32)c.intervals.size(), c.intervals.data());
		record.fPayload = &chord;
		BuildChordDragPreview(nullptr, &row, &image, &owns, &hotSpot, PPoint(0, 0));
		ASSERT_NE(image.Pixels(), nullptr);
		EXPECT_EQ(image.Height(), c.keyHeight) << c.intervals.size();
		free(image.Pixels());
	}
	// Without a record there is no picture.
	UIStringItem group("Group");
	image = PBitmap();
	BuildChordDragPreview(nullptr, &group, &image, &owns, &hotSpot, PPoint(0, 0));
	EXPECT_EQ(image.Pixels(), nullptr);
	record.fPayload = nullptr;
}
