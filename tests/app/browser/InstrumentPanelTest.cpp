// The instrument browser: the user's categories and their persistence, one or several presets
// shown in the editor, "Change" for one and for several, and "Remove".
#include "music/Instrument.h"

#include <string>
#include <vector>

#include "app/controls/UITagMenu.h"
#include "framework/PMenu.h"
#include "music/AttributeList.h"
#include "music/InstrumentDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"

#include "PanelTestSupport.h"
#include "UIInstrumentDBLayer.h"

namespace {

using Strings = std::vector<std::string>;

// Compares names exactly, case included, and returns the first match, so of two presets with one
// name only the earlier is found. An unknown name gives nullptr, which the removal test uses as
// proof that a record is gone.
DBRecord* Preset(const char* name)
{
	for (int32 i = 0; i < gInstrumentDB->CountRecords(); i++) {
		if (strcmp(gInstrumentDB->RecordAt(i)->fName, name) == 0)
			return gInstrumentDB->RecordAt(i);
	}
	return nullptr;
}

// The payload is untyped and the cast unchecked: it holds only because the records of
// gInstrumentDB carry an Instrument.
Instrument* InstrumentOf(const char* name)
{
	DBRecord* record = Preset(name);
	return record != nullptr ? static_cast<Instrument*>(record->fPayload) : nullptr;
}

// Clicks the presets as a user does: the first alone, the others added with Control.
void SelectPresets(UIWindow* window, UIInstrumentDBLayer* panel, const Strings& names)
{
	UIList* list = panel->BrowserView()->recordList;
	for (size_t n = 0; n < names.size(); n++) {
		DBRecord* record = Preset(names[n].c_str());
		// A failed ASSERT leaves only this helper, not the test that called it, so the checks
		// after the call still run with an incomplete selection.
		ASSERT_NE(record, nullptr) << names[n];
		for (int32 i = 0; i < list->CountItems(); i++) {
			if (list->ItemAt(i)->Data() == record) {
				ASSERT_TRUE(window->Lock());
				// The second argument stands for Control: false for the first name, which replaces
				// an earlier selection, and true for the later ones, which extend it.
				list->HandleItemMouseDown(list->ItemAt(i), n > 0, true);
				window->Unlock();
			}
		}
	}
}

// Keeps menu order and repeats, so two marked items with the same label give two entries.
Strings MarkedLabels(const PMenu* menu)
{
	Strings labels;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		if (menu->ItemAt(i)->IsMarked())
			labels.push_back(menu->ItemAt(i)->Label());
	}
	return labels;
}

// Stops at the first separator, so commands such as "Add..." and "Remove" stay out of the counts.
Strings Categories(const PMenu* menu)
{
	Strings labels;
	for (int32 i = 0; i < menu->CountItems() && !menu->ItemAt(i)->IsSeparator(); i++)
		labels.push_back(menu->ItemAt(i)->Label());
	return labels;
}

}  // namespace

TEST_F(PanelTest, AFirstStartOffersTheGeneralMidiFamiliesAndAddedCategoriesLastARestart)
{
	auto* instruments = Panel<UIInstrumentDBLayer>("InstrumentDB");
	PMenu* menu = instruments->CategoryField()->Menu();
	Strings categories = Categories(menu);
	// General MIDI sorts its 128 programs into 16 families of 8.
	ASSERT_EQ(categories.size(), 16u);
	EXPECT_EQ(categories.front(), "Piano");
	EXPECT_EQ(categories.back(), "Sound Effects");
	EXPECT_EQ(MarkedLabels(menu), (Strings{"Piano"}));
	PMessage stored;
	// The list is already in the settings before the user has changed anything.
	ASSERT_EQ(fSettings->FindMessage(kUserCategoriesKey, &stored), P_OK);

	// "Add..." twice with the offered name lists it twice, both marked. The box opens over the
	// field: the panel is open with its editor shown.
	Toggle("InstrumentDB", UIMouseButton::kPrimary);
	FinishAnimations();
	PMessage more(kBrowserMore);
	more.AddInt32("state", 1);
	Send(instruments, more);
	for (int32 i = 0; i < 2; i++) {
		OnLooper([&] {
			UIInstrumentDBLayer::CategoryFieldPicked(instruments->CategoryField(),
				menu->FindItem("Add..."));
		});
		TypeIntoEditBox(Headless(), "", true, 1);
		Sync();
	}
	categories = Categories(menu);
	ASSERT_EQ(categories.size(), 18u);
	// The families fill indexes 0 to 15, so added categories start at 16.
	EXPECT_EQ(categories[16], "New Category");
	EXPECT_EQ(categories[17], "New Category");
	EXPECT_EQ(MarkedLabels(menu), (Strings{"New Category", "New Category"}));
	// "Remove" takes the first of them only.
	OnLooper([&] {
		// Both added categories are marked here, yet only one goes: 18 entries become 17, and the
		// other "New Category" stays last.
		UIInstrumentDBLayer::CategoryFieldPicked(instruments->CategoryField(),
			menu->FindItem("Remove"));
	});
	Sync();
	EXPECT_EQ(Categories(menu).size(), 17u);
	EXPECT_EQ(Categories(menu).back(), "New Category");

	// Kept through the settings file to the next start.
	DeletePanels();
	// The order matters: the panels go first, then the settings are written, because the next
	// assignment destroys the preference object they were using.
	ASSERT_EQ(fSettings->Save(), P_OK);
	fSettings =
		std::make_unique<PPreferenceFile>("settings", fDatabases->Folder().Path().c_str(), false);
	// The editor holds a plain pointer to the settings. It must point to the new object before
	// CreatePanels builds panels that read their categories through it.
	fEditor->fSettings = fSettings.get();
	CreatePanels();
	// The panel and menu pointers from before DeletePanels are dead, so both are fetched again.
	instruments = Panel<UIInstrumentDBLayer>("InstrumentDB");
	EXPECT_EQ(Categories(instruments->CategoryField()->Menu()).size(), 17u);
	EXPECT_EQ(Categories(instruments->CategoryField()->Menu()).back(), "New Category");
}

TEST_F(PanelTest, SeveralPresetsShowWhatTheyShareAndAChangeGivesItToEveryOne)
{
	auto* instruments = Panel<UIInstrumentDBLayer>("InstrumentDB");
	EXPECT_FALSE(instruments->ChangeButton()->IsEnabled());
	// Set before the selection, since selecting is what fills the editor. Acoustic Bass has chord
	// type 0, so the two now differ.
	InstrumentOf("Alto Sax")->fChordType = 1;
	SelectPresets(Window(), instruments, {"Acoustic Bass", "Alto Sax"});
	// An asterisk stands for values that differ. The group field has none because both presets are
	// in the same group.
	EXPECT_STREQ(instruments->NameField()->Text(), "*");
	EXPECT_STREQ(instruments->GroupField()->Text(), "");
	EXPECT_EQ(MarkedLabels(instruments->FunctionField()->Menu()), (Strings{"Solo", "Bass"}));
	// Categories and chord types that differ show nothing marked.
	EXPECT_TRUE(MarkedLabels(instruments->CategoryField()->Menu()).empty());
	EXPECT_TRUE(MarkedLabels(instruments->ChordTypeField()->Menu()).empty());
	EXPECT_TRUE(instruments->ChangeButton()->IsEnabled());

	// Copied into strings because "Change" may write to the instrument's own text; a kept pointer
	// would then be compared with itself.
	const std::string bassCategory = InstrumentOf("Acoustic Bass")->fCategory;
	const std::string saxCategory = InstrumentOf("Alto Sax")->fCategory;
	ASSERT_NE(bassCategory, saxCategory);
	Send(instruments, kInstrumentChange);
	for (const char* name : {"Acoustic Bass", "Alto Sax"}) {
		// The marked functions are stored as bits, and both presets receive the whole set: 1 | 4 =
		// 5.
		EXPECT_EQ(InstrumentOf(name)->fFunctions, 1 | 4) << name;
		EXPECT_TRUE(gInstrumentDB->IsFileDirty(Preset(name)->fFileIndex)) << name;
	}
	// A menu without a mark means "leave as it is", so each preset keeps its own category and
	// chord type instead of getting a common default.
	EXPECT_EQ(InstrumentOf("Acoustic Bass")->fCategory, bassCategory);
	EXPECT_EQ(InstrumentOf("Alto Sax")->fCategory, saxCategory);
	EXPECT_EQ(InstrumentOf("Acoustic Bass")->fChordType, 0);
	EXPECT_EQ(InstrumentOf("Alto Sax")->fChordType, 1);
	// Both stay selected and the editor shows them again.
	EXPECT_EQ(SelectedRecords(instruments->View()).size(), 2u);
	EXPECT_STREQ(instruments->NameField()->Text(), "*");

	// A picked category and chord type go to all of them.
	ASSERT_TRUE(Window()->Lock());
	instruments->CategoryField()->Menu()->ClearMarks();
	instruments->CategoryField()->Menu()->FindItem("Guitar")->SetMarked(true);
	// The item's position is the stored value: item 0 turns the chord type of Alto Sax from 1 into
	// 0, while Acoustic Bass already has 0.
	instruments->ChordTypeField()->Menu()->ItemAt(0)->SetMarked(true);
	Window()->Unlock();
	Send(instruments, kInstrumentChange);
	for (const char* name : {"Acoustic Bass", "Alto Sax"}) {
		EXPECT_STREQ(InstrumentOf(name)->fCategory, "Guitar") << name;
		EXPECT_EQ(InstrumentOf(name)->fChordType, 0) << name;
		// The category must reach the record's tags as well as the instrument.
		EXPECT_NE(Preset(name)->fTags->GetValue("category"), nullptr) << name;
	}

	// Presets of two files: their groups differ.
	SelectPresets(Window(), instruments, {"Acoustic Bass", "Acoustic Bass Drum"});
	EXPECT_STREQ(instruments->GroupField()->Text(), "*");
}

TEST_F(PanelTest, RenamingOnePresetRenamesItsInstrumentAndRemovingClearsTheEditor)
{
	auto* instruments = Panel<UIInstrumentDBLayer>("InstrumentDB");
	SelectPresets(Window(), instruments, {"Alto Sax"});
	EXPECT_STREQ(instruments->NameField()->Text(), "Alto Sax");
	ASSERT_TRUE(Window()->Lock());
	instruments->NameField()->SetText("Alto Sax Soft");
	Window()->Unlock();
	Send(instruments, kInstrumentChange);
	// The new text has to arrive in the record's name, the instrument's name and the "name" tag,
	// and the row must stay selected. Each is checked on its own because they are separate copies.
	DBRecord* renamed = Preset("Alto Sax Soft");
	ASSERT_NE(renamed, nullptr);
	EXPECT_STREQ(static_cast<Instrument*>(renamed->fPayload)->fName, "Alto Sax Soft");
	EXPECT_EQ(SelectedRecord(instruments->View(), 0), renamed);
	EXPECT_STREQ(renamed->fTags->GetValue("name"), "Alto Sax Soft");

	const int32 count = gInstrumentDB->CountRecords();
	Send(instruments, kInstrumentRemove);
	EXPECT_EQ(gInstrumentDB->CountRecords(), count - 1);
	// Looked up by name, as the pointer in "renamed" must not be used once its record has been
	// removed.
	EXPECT_EQ(Preset("Alto Sax Soft"), nullptr);
	EXPECT_FALSE(instruments->RemoveButton()->IsEnabled());
	EXPECT_FALSE(instruments->NameField()->IsEnabled());
	// Nothing selected: "Change" does nothing.
	Send(instruments, kInstrumentChange);
	EXPECT_EQ(gInstrumentDB->CountRecords(), count - 1);
}
