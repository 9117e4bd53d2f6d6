// The instrument browser panel: its editor, the display of the selected presets and the user's
// categories.
#include "UIInstrumentDBLayer.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/controls/LiveControls.h"
#include "app/controls/UITagMenu.h"
#include "app/edits/SongEvents.h"
#include "framework/PMenu.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"

// Builds the preset editor below the instrument list and keeps it in step with the selection. A
// select message runs through _Selected to _ShowSelection, which publishes the selection and then
// fills the fields from one record, merges several, or empties and disables the editor. Picks in
// the menus do not write to a record here; that waits for the "Change" message. The category menu
// is built from the settings message stored under this key, so an added or removed category is
// written there first and the menu is rebuilt from it.
const char* const kUserCategoriesKey = "usercategories";

namespace {

constexpr float kMenuLabelWidth = 75;
constexpr int32 kTagTextLimit = 2048;
// Measured from the field's left edge: a field whose left is 10 gets an edit box from 114 to 246.
constexpr float kCategoryBoxOffset = 104;
constexpr float kCategoryBoxWidth = 132;

// Used only when the settings hold no category list, so an edit here does not reach users who
// already have one. Instruments are matched to these names as text.
const char* const kDefaultCategories[] = {"Piano", "Chromatic Percussion", "Organ", "Guitar",
	"Bass", "Strings", "Ensemble", "Brass", "Reed", "Pipe", "Synth Lead", "Synth Pad",
	"Synth Effects", "Ethnic", "Percussive", "Sound Effects"};

// The space after each hex escape also ends it. Without it the B and A of BASS would be read as
// further hex digits.
const char* const kFunctionHelp =
	"Select the possible functions of the instrument - the roles that it can play in the "
	"composition.\n\xE2\x80\xA2 SOLO: monophonic, fast attack, high or middle density - any solo "
	"instruments or vocals, e.g. leads, vocals, distorted guitars\n\xE2\x80\xA2 HARMONY: "
	"polyphonic, slow or fast attack, usually low density - instruments performing harmonies "
	"e.g. pads, strings, strummed guitar\n\xE2\x80\xA2 BASS: monophonic, fast attack, in the "
	"lower registers\n\xE2\x80\xA2 PERCUSSION: monophonic, one-shot sound, fast "
	"decay\n\xE2\x80\xA2 ARPEGGIATED: fast attack, fast decay, usually "
	"monophonic\n\xE2\x80\xA2 EFFECT: sound effect - not a musical instrument";

PPreferenceFile* Settings()
{
	return Editor() != nullptr ? Editor()->Settings() : nullptr;
}

Instrument* InstrumentOf(const DBRecord* record)
{
	// The payload is an untyped pointer, so this cast holds only for records of the instrument
	// database.
	return record != nullptr ? static_cast<Instrument*>(record->fPayload) : nullptr;
}

UIMenuField* MakeMenuField(const char* name, const char* caption, PMenu* menu, uint32 flags,
	MenuFieldCallback callback, float maxWidth, const char* help)
{
	UIMenuField* field = new UIMenuField(PRect(0, 0, 1, 1), name, caption, "Select",
		kMenuLabelWidth, menu, flags, callback);
	field->SetSizing(10, maxWidth, 10, 50, UI_SIZE_FIXED, 0);
	field->UpdateLabelFromMarked();
	field->SetHelpText(help);
	// Disabled until a record is selected; _EnableEditor then switches it on with the rest of the
	// editor.
	field->SetEnabled(false);
	return field;
}

void MarkIndex(UIMenuField* field, int32 index)
{
	// Old marks go first, so an index without an item, such as the -1 passed for mixed chord
	// types, leaves the menu unmarked.
	field->Menu()->ClearMarks();
	if (PMenuItem* item = field->Menu()->ItemAt(index))
		item->SetMarked(true);
	field->UpdateLabelFromMarked();
}

void MarkLabel(UIMenuField* field, const char* label)
{
	// A null label, or a category that the menu does not list, leaves nothing marked. The
	// instrument's own category text is not altered by this.
	field->Menu()->ClearMarks();
	if (PMenuItem* item = label != nullptr ? field->Menu()->FindItem(label) : nullptr)
		item->SetMarked(true);
	field->UpdateLabelFromMarked();
}

}  // namespace

PMessage UIInstrumentDBLayer::UserCategories(PPreferenceFile* settings)
{
	PMessage categories;
	// A stored list is returned even when it is empty, so a user who removed every category does
	// not get the defaults back.
	if (settings != nullptr && settings->FindMessage(kUserCategoriesKey, &categories) == P_OK)
		return categories;
	// The defaults start from an empty message, whatever the failed lookup left in it. Without
	// settings they are still returned, just not stored.
	categories.MakeEmpty();
	for (const char* name : kDefaultCategories)
		categories.AddString("name", name);
	if (settings != nullptr)
		settings->SetMessage(kUserCategoriesKey, &categories, true);
	return categories;
}

UIInstrumentDBLayer::UIInstrumentDBLayer(Context* parent, const char* name) :
	UIEditorDBLayer(parent, name,
		{"Instruments", gInstrumentDB, "instrDB", "instrumentdbeditor", kInstrumentAdd,
			kInstrumentEdit, kInstrumentSelect, nullptr, kInstrumentSelected,
			BuildInstrumentDragMessage, nullptr}),
	fFunctions(nullptr),
	fChordType(nullptr),
	fCategory(nullptr),
	fTags(nullptr),
	fChange(nullptr)
{
	const float width = (float)PanelWidth();
	fName = MakePanelField(this, "instname", "Name:", 0, 180, width,
		"Preset name.\nThis must be different from any other\npreset names in the same group.");
	fGroup = MakePanelField(this, "instgroup", "Group:", 0, 180, width, "Preset group (optional)");
	fName->SetEnabled(false);
	fGroup->SetEnabled(false);

	_MakeMenuFields(width);
	fTags = new UITagMenu("tag_menu", "Tags:", kTagMenuSorted, width, kMenuLabelWidth);
	fTags->SetHelpText(
		"Freely assignable user-defined tags\nthat can be used to filter, select or\nsearch for "
		"an instrument.\nOptional but strongly recommended.");
	fTags->SetEnabled(false);
	// The qualified call sets the target kept by UIElement itself, the one CategoryFieldPicked
	// reads back to find its panel.
	for (UIMenuField* field : {fFunctions, fChordType, fCategory, static_cast<UIMenuField*>(fTags)})
		field->UIElement::SetTarget(this);
	// The base constructor has already added the toggle and the separator, so these follow them in
	// the column in the order listed.
	for (UIElement* element : {static_cast<UIElement*>(fName), static_cast<UIElement*>(fGroup),
			 static_cast<UIElement*>(fFunctions), static_cast<UIElement*>(fChordType),
			 static_cast<UIElement*>(fCategory), static_cast<UIElement*>(fTags)})
		AddEditorElement(element);

	_AddEditorButtons();
	// Added straight to the column and not through AddEditorElement, so the spacer stays when
	// "Less..." hides the editor.
	ViewPanel()->AddChild(MakeSpacer(1, 10));
}

void UIInstrumentDBLayer::_MakeMenuFields(float width)
{
	PMenu* functions = new PMenu();
	int32 bit = 0;
	// The loop ends at the first index without a name. _ShowSelection later takes item i for bit 1
	// << i, so the items must stay in bit order.
	for (int32 i = 0; const char* function = InstrumentFunctionName(i, &bit); i++) {
		PMessage message = PanelMessage(kInstrumentFunction);
		message.AddInt32("function", bit);
		functions->AddItem(new PMenuItem(function, &message));
	}
	fFunctions = MakeMenuField("function_menu", "Function(s):", functions,
		kMenuFieldToggleMark | kMenuFieldListMarked, FunctionFieldPicked, width, kFunctionHelp);
	PMenu* chordTypes = new PMenu();
	chordTypes->AddItem(new PMenuItem("Keyboard Chords", nullptr));
	chordTypes->AddItem(new PMenuItem("Acoustic Guitar Chords", nullptr));
	fChordType = MakeMenuField("chord_type_menu", "Chord Type:", chordTypes,
		kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, ChordTypeFieldPicked, width,
		"Select the kind of chords to use for polyphonic instruments.\nAt the moment keyboard "
		"and acoustic guitar chords can be selected.\nThe application always uses the right "
		"chord type based on this setting.");
	fCategory = MakeMenuField("category_menu", "Category:", new PMenu(), kMenuFieldListMarked,
		CategoryFieldPicked, width,
		"Freely assignable user-defined categories\nthat can be used to select an "
		"instrument.\n(e.g. in the Idea Tool). Optional.");
	// "Add..." runs the name's edit box inside the field's press: on a press thread of its own,
	// so that the window thread goes on painting and delivering the keys the box needs.
	fCategory->SetFlags(fCategory->Flags() | UI_FLAG_PRESS_THREAD);
	// fCategory must exist by now, since its menu is filled here. A null name marks nothing, so
	// the first item is marked afterwards to give the field a label.
	_RebuildCategories(nullptr);
	if (PMenuItem* first = fCategory->Menu()->ItemAt(0))
		first->SetMarked(true);
	fCategory->UpdateLabelFromMarked();
}

void UIInstrumentDBLayer::_AddEditorButtons()
{
	PMessage remove = PanelMessage(kInstrumentRemove);
	remove.AddPointer("context", fView);
	fRemove = new UIButton(PRect(0, 0, -1, -1), "removeinst", "Remove", &remove);
	fRemove->SetSizing(82, 82, 19, 19, UI_SIZE_FIXED, 1);
	fRemove->SetEnabled(false);
	fRemove->SetHelpText("Remove preset from the instrument database.");
	fChange = MakePanelButton(this, "addchangeinst", "Change", kInstrumentChange, 82, 82, 19, 19, 1,
		"Update instrument record in the database.\nNote: your edits will be lost if you don't "
		"update!",
		false);
	fPreview =
		MakePanelButton(this, "previewinst", "Preview", kInstrumentPreview, 82, 82, 19, 19, 0,
			"Preview the instrument using the currently selected\nchord or in the absence of "
			"selection, the chord at the\ntimelime position.",
			false);
	fPreview->SetStyle(kButtonToggle);
	fPlayer.SetButton(fPreview, this);
	// The row counts as one editor element, so both buttons hide and show with it, while
	// _EnableEditor still reaches each of them.
	AddEditorElement(MakeRow(fRemove, fChange));
	AddEditorElement(fPreview);
}

bool UIInstrumentDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kInstrumentSelect:
			_Selected(message);
			return false;
		// These three need no work here and do not go on to the base class. For a function pick,
		// the label is refreshed by FunctionFieldPicked.
		case kInstrumentAdd:
		case kInstrumentEdit:
		case kInstrumentFunction:
			return false;
		case kInstrumentRemove:
			_Remove();
			return false;
		case kInstrumentPreview:
			return _Preview();
		case kInstrumentChange: {
			// A second selected record decides the case: two or more go to _ChangeSeveral, exactly
			// one goes to _ChangeOne, and with none nothing happens.
			DBRecord* first = SelectedRecord(View(), 0);
			if (SelectedRecord(View(), 1) != nullptr)
				_ChangeSeveral();
			else if (first != nullptr)
				_ChangeOne(first);
			return false;
		}
		default:
			return UIEditorDBLayer::MessageReceived(message);
	}
}

// #pragma mark - the editor

void UIInstrumentDBLayer::_EnableEditor(bool enabled)
{
	// _ShowSelection calls this with the same lock already held, so the locker has to allow
	// nesting on one thread.
	UIHierarchyLocker locker(Window());
	for (UIElement* element : {static_cast<UIElement*>(fName), static_cast<UIElement*>(fGroup),
			 static_cast<UIElement*>(fFunctions), static_cast<UIElement*>(fChordType),
			 static_cast<UIElement*>(fCategory), static_cast<UIElement*>(fChange),
			 static_cast<UIElement*>(fRemove), static_cast<UIElement*>(fPreview),
			 static_cast<UIElement*>(fTags)})
		element->SetEnabled(enabled);
}

void UIInstrumentDBLayer::_ShowTags(DBRecord* const* records, int32 count)
{
	fTags->ClearTags();
	char text[kTagTextLimit];
	for (int32 i = 0; i < count; i++) {
		const DBRecord* record = records[i];
		if (record->fTags == nullptr)
			continue;
		// Emptied for each record, so that a Format that writes nothing cannot leave the previous
		// record's tags in the buffer.
		text[0] = '\0';
		(void)record->fTags->Format(text, (int32)sizeof(text));
		// The typed keys are taken out of a copy made by way of text, so the record keeps its own.
		// Without a database the copy is shown with them.
		AttributeList scratch;
		scratch.Parse(text);
		if (gInstrumentDB != nullptr)
			gInstrumentDB->RemoveTypedKeys(&scratch);
		fTags->AddTagFromAttributes(&scratch);
	}
	fTags->RebuildMenu(-1);
}

void UIInstrumentDBLayer::_Selected(const PMessage* message)
{
	const std::vector<DBRecord*> selected = SelectedRecords(View());
	// The record named in the message counts only while fewer than two are selected; null then
	// means that there is nothing to show.
	DBRecord* named = static_cast<DBRecord*>(message->GetPointer("record"));
	_ShowSelection(selected, named);
	if (Editor() != nullptr)
		Editor()->FillPreviewInstrumentMenu();
}

void UIInstrumentDBLayer::_ShowSelection(const std::vector<DBRecord*>& selected, DBRecord* named)
{
	UIHierarchyLocker locker(Window());
	if (selected.size() >= 2) {
		_EnableEditor(true);
		fName->SetText("*");
		Instrument* first = InstrumentOf(selected[0]);
		PublishSelection(first, 2);
		// Each flag holds until a record differs from the first. Records without an instrument are
		// compared by group only. If the first has no instrument, the category and chord type
		// flags stay true with nothing compared, hence the null checks further down.
		bool sameGroup = true;
		bool sameCategory = true;
		bool sameChordType = true;
		int32 functions = 0;
		const std::string firstGroup = selected[0]->fGroupPath;
		for (DBRecord* record : selected) {
			const Instrument* instrument = InstrumentOf(record);
			sameGroup = sameGroup && firstGroup == record->fGroupPath;
			if (instrument == nullptr || first == nullptr)
				continue;
			// Functions are merged, not compared: presets with the values 1 and 4 give 5, which
			// marks items 0 and 2 below.
			functions |= instrument->fFunctions;
			sameCategory = sameCategory && strcmp(instrument->fCategory, first->fCategory) == 0;
			sameChordType = sameChordType && instrument->fChordType == first->fChordType;
		}
		char group[kGroupPathSize];
		RecordGroupTag(selected[0], group, sizeof(group));
		// A shared group is shown as its text, and groups that differ as "*", like the name above.
		fGroup->SetText(sameGroup ? group : "*");
		fFunctions->Menu()->ClearMarks();
		for (int32 i = 0; i < kInstrumentFunctionCount; i++) {
			if (PMenuItem* item = fFunctions->Menu()->ItemAt(i))
				item->SetMarked((functions & (1 << i)) != 0);
		}
		fFunctions->UpdateLabelFromMarked();
		MarkLabel(fCategory, sameCategory && first != nullptr ? first->fCategory : nullptr);
		MarkIndex(fChordType, sameChordType && first != nullptr ? first->fChordType : -1);
		_ShowTags(selected.data(), (int32)selected.size());
	} else if (named == nullptr) {
		// Only the two text fields are emptied. The menus and tags keep what they last showed,
		// disabled.
		PublishSelection(nullptr, 0);
		fName->SetText("");
		fGroup->SetText("");
		_EnableEditor(false);
	} else {
		Instrument* instrument = InstrumentOf(named);
		PublishSelection(instrument, 1);
		_EnableEditor(true);
		// A record without an instrument still shows its own name, with no function, category or
		// chord type marked.
		fName->SetText(instrument != nullptr ? instrument->fName : named->fName);
		char group[kGroupPathSize];
		RecordGroupTag(named, group, sizeof(group));
		fGroup->SetText(group);
		fFunctions->Menu()->ClearMarks();
		for (int32 i = 0; i < kInstrumentFunctionCount; i++) {
			if (PMenuItem* item = fFunctions->Menu()->ItemAt(i))
				item->SetMarked(instrument != nullptr && (instrument->fFunctions & (1 << i)) != 0);
		}
		fFunctions->UpdateLabelFromMarked();
		MarkLabel(fCategory, instrument != nullptr ? instrument->fCategory : nullptr);
		MarkIndex(fChordType, instrument != nullptr ? instrument->fChordType : -1);
		_ShowTags(&named, 1);
	}
}

// #pragma mark - the menu fields

void UIInstrumentDBLayer::FunctionFieldPicked(UIMenuField* field, PMenuItem*)
{
	if (field != nullptr)
		field->UpdateLabelFromMarked();
}

// Nothing is left to do on a pick: the field is made with the flags that mark the chosen item and
// take the label from it.
void UIInstrumentDBLayer::ChordTypeFieldPicked(UIMenuField*, PMenuItem*)
{
}

void UIInstrumentDBLayer::CategoryFieldPicked(UIMenuField* field, PMenuItem* item)
{
	// A static callback has no panel of its own, so it goes by the field's target. A target of
	// another class gives null and the pick is ignored.
	auto* panel =
		field != nullptr ? dynamic_cast<UIInstrumentDBLayer*>(field->UIElement::Target()) : nullptr;
	if (panel != nullptr && IsLiveControl(panel) && item != nullptr)
		panel->_CategoryPicked(item);
}

void UIInstrumentDBLayer::_RebuildCategories(const char* marked)
{
	PMenu* menu = fCategory->Menu();
	// Item pointers taken from this menu before the call must not be used after it;
	// _CategoryPicked looks its items up again.
	menu->RemoveAllItems();
	const PMessage categories = UserCategories(Settings());
	const char* name = nullptr;
	// Each category item carries its name in its message, where "Remove" reads it back. The two
	// commands at the end carry no name, so they cannot be taken for a category.
	for (int32 i = 0; categories.FindString("name", &name, i) == P_OK; i++) {
		PMessage message(kCategoryPick);
		message.AddString("name", name);
		PMenuItem* item = new PMenuItem(name, &message);
		if (marked != nullptr && strcmp(marked, name) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}
	menu->AddSeparator();
	menu->AddItem(new PMenuItem("Add...", kCategoryAdd));
	menu->AddItem(new PMenuItem("Remove", kCategoryRemove));
}

void UIInstrumentDBLayer::_CategoryPicked(PMenuItem* item)
{
	const uint32 what = item->Message() != nullptr ? item->Message()->what : 0;
	PMenu* menu = fCategory->Menu();
	if (what == kCategoryAdd) {
		fCategory->SetLabel("Add...");
		// Holds the suggested name and receives the typed one; 127 bytes fit before the
		// terminator.
		char text[128] = "New Category";
		const PRect field = fCategory->Frame();
		const PRect box(field.left + kCategoryBoxOffset, field.top,
			field.left + kCategoryBoxOffset + kCategoryBoxWidth, field.bottom);
		// The panel can be deleted while the box is open, so its members are left alone until
		// IsLiveControl has confirmed it. A nonzero result or an empty text adds no category.
		if (RunViewEditBox(fCategory->Window(), box, text, (int32)sizeof(text)) != 0
			|| text[0] == '\0' || !IsLiveControl(this))
			return;
		PPreferenceFile* settings = Settings();
		// Read only after the box has closed, so that changes made to the list in the meantime are
		// kept.
		PMessage categories = UserCategories(settings);
		categories.AddString("name", text);
		if (settings != nullptr)
			settings->SetMessage(kUserCategoriesKey, &categories, true);
		// Taken after the box has closed, not around it: the window must go on painting while the
		// user types.
		UIHierarchyLocker locker(fCategory->Window());
		_RebuildCategories(text);
		PMenuItem* marked = menu->FindMarked();
		fCategory->SetLabel(marked != nullptr ? marked->Label() : "Select");
		return;
	}
	if (what == kCategoryRemove) {
		// "Remove" applies to the marked category, not to the item picked. With no mark, or a
		// marked separator, there is no name and nothing is removed.
		PMenuItem* marked = menu->FindMarked();
		const char* name = marked != nullptr && marked->Message() != nullptr
			? marked->Message()->GetString("name")
			: nullptr;
		if (name == nullptr)
			return;
		// A copy, so that the comparison below does not depend on the menu item that owns the
		// text.
		const std::string removed = name;
		PPreferenceFile* settings = Settings();
		PMessage categories = UserCategories(settings);
		const char* entry = nullptr;
		for (int32 i = 0; categories.FindString("name", &entry, i) == P_OK; i++) {
			if (removed == entry) {
				(void)categories.RemoveData("name", P_STRING_TYPE, i);
				// Stops at the first match: the indexes after it have shifted, and entry may point
				// at removed data. Of two equal names one stays.
				break;
			}
		}
		if (settings != nullptr)
			settings->SetMessage(kUserCategoriesKey, &categories, true);
		UIHierarchyLocker locker(fCategory->Window());
		_RebuildCategories(nullptr);
		// The first remaining category becomes the marked one. Once the last is gone, item 0 is
		// the separator and the field reads "Select".
		if (PMenuItem* first = menu->ItemAt(0)) {
			first->SetMarked(true);
			fCategory->SetLabel(first->IsSeparator() ? "Select" : first->Label());
		}
		return;
	}
	// An ordinary category: the old mark is cleared first, so that FindMarked, which "Remove"
	// relies on, finds the new choice.
	UIHierarchyLocker locker(fCategory->Window());
	if (PMenuItem* marked = menu->FindMarked())
		marked->SetMarked(false);
	item->SetMarked(true);
	fCategory->SetLabel(item->Label());
}
