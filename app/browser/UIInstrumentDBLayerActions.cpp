// The instrument panel's actions: "Change" writes the editor into the selected presets,
// "Remove" takes them out of the database, "Preview" plays the first one on the chord at the
// timeline position.
#include "UIInstrumentDBLayer.h"

#include <cstring>
#include <vector>

#include "app/controls/UITagMenu.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "BrowserPanelParts.h"
#include "DatabaseView.h"

namespace {

// Applies the editor's fields to database presets, deletes presets and plays one. A change reads
// the controls through ReadEditor, writes the values into both the DBRecord and the Instrument in
// its payload, and marks the record's file dirty. Views are refreshed and listeners told once per
// change, after the last record is written, and only then is the selection set again by name and
// group. Removal ends by posting the panel a selection message without a record, while the preview
// copies what it needs from the song under a read lock and starts playing after the lock is gone.
constexpr int32 kStructureDepth = 3;

// What the editor's fields hold, read once for every record a change writes.
struct EditorValues {
	int32 functions = 0;
	int32 chordType = -1;
	// Not copied here, unlike the tags: use it before the category menu can change. Null means no
	// category is marked, and the preset then keeps its own.
	const char* category = nullptr;
	std::string tags;
};

// The function menu allows several marks, so their "function" values are OR-ed: marked items
// holding 1 and 4 give 5. The chord type is the marked item's position in its menu, or -1 when
// none is marked.
EditorValues ReadEditor(UIMenuField* functions, UIMenuField* chordType, UIMenuField* category,
	UITagMenu* tags)
{
	EditorValues values;
	PMenu* menu = functions->Menu();
	for (int32 i = 0; i < menu->CountItems(); i++) {
		const PMenuItem* item = menu->ItemAtIndex(i);
		if (item->IsMarked() && item->Message() != nullptr)
			values.functions |= item->Message()->GetInt32("function");
	}
	const PMenuItem* marked = chordType->Menu()->FindMarked();
	values.chordType = marked != nullptr ? chordType->Menu()->IndexOf(marked) : -1;
	marked = category->Menu()->FindMarked();
	values.category = marked != nullptr && marked->Message() != nullptr
		? marked->Message()->GetString("name")
		: nullptr;
	values.tags = tags->TagsAsText();
	return values;
}

void WriteTags(DBRecord* record, const std::string& tags)
{
	// A record may come without an attribute list, so one is made before parsing. The typed keys
	// are stored after Parse, so that they go in on top of the new tags.
	if (record->fTags == nullptr)
		record->fTags = new AttributeList;
	record->fTags->Parse(tags.c_str());
	if (gInstrumentDB != nullptr)
		gInstrumentDB->StoreTypedKeys(record);
}

}  // namespace

void UIInstrumentDBLayer::_ChangeRecord(DBRecord* record, bool several)
{
	Instrument* instrument = static_cast<Instrument*>(record->fPayload);
	if (instrument == nullptr || gInstrumentDB == nullptr)
		return;
	const EditorValues values = ReadEditor(fFunctions, fChordType, fCategory, fTags);
	const char* group = fGroup->Text() != nullptr ? fGroup->Text() : "";
	// With several presets, an asterisk in the group field keeps each record's own group and only
	// its path is updated. For a single preset the text is taken as it stands, asterisk included.
	if (!several || strchr(group, '*') == nullptr)
		(void)SetRecordGroup(gInstrumentDB, record, group);
	else
		gInstrumentDB->UpdateGroupPath(record);
	if (values.functions != instrument->fFunctions)
		instrument->fFunctions = values.functions;
	// For several presets -1 means "leave each one's chord type alone"; for a single preset -1 is
	// written like any other value.
	if ((!several || values.chordType >= 0) && values.chordType != instrument->fChordType)
		instrument->fChordType = values.chordType;
	if (values.category != nullptr && strcmp(values.category, instrument->fCategory) != 0)
		StrCopy(instrument->fCategory, values.category);
	WriteTags(record, values.tags);
	gInstrumentDB->SetRecordFileDirty(record, true);
}

void UIInstrumentDBLayer::_ChangeOne(DBRecord* record)
{
	const char* name = fName->Text();
	if (name == nullptr || name[0] == '\0' || gInstrumentDB == nullptr)
		return;
	Instrument* instrument = static_cast<Instrument*>(record->fPayload);
	// The record and its instrument each hold the name, so both are written together. This comes
	// before the final selection, which looks the record up by the new name and group.
	if (instrument != nullptr && strcmp(name, record->fName) != 0) {
		StrCopy(instrument->fName, name);
		StrCopy(record->fName, name);
	}
	_ChangeRecord(record, false);
	gInstrumentDB->RefreshViews();
	gInstrumentDB->NotifyListeners();
	(void)SelectRecordByName(View(), record->fName, record->fGroupPath, false);
}

void UIInstrumentDBLayer::_ChangeSeveral()
{
	const char* name = fName->Text();
	// The name is never written to the presets here, yet an empty field still cancels the whole
	// change.
	if (name == nullptr || name[0] == '\0' || gInstrumentDB == nullptr)
		return;
	const std::vector<DBRecord*> records = SelectedRecords(View());
	if (records.empty())
		return;
	for (DBRecord* record : records)
		_ChangeRecord(record, true);
	gInstrumentDB->RefreshViews();
	gInstrumentDB->NotifyListeners();
	DBRecord* first = records[0];
	(void)SelectRecordByName(View(), first->fName, first->fGroupPath, false);
	for (size_t i = 1; i < records.size(); i++)
		(void)AddRecordToSelection(View(), records[i]->fName, records[i]->fGroupPath, false);
	// The editor shows what the presets hold now.
	PMessage selected(kInstrumentSelect);
	selected.AddPointer("record", first);
	(void)PostMessage(&selected, false);
}

void UIInstrumentDBLayer::_Remove()
{
	if (gInstrumentDB == nullptr)
		return;
	// The list is taken before the removal. Afterwards only its emptiness is tested, as the
	// records have been handed over to be retired.
	const std::vector<DBRecord*> records = SelectedRecords(View());
	RemoveAndRetire(gInstrumentDB, records);
	if (records.empty())
		return;
	gInstrumentDB->RefreshViews();
	{
		UIHierarchyLocker locker(Window());
		fRemove->SetEnabled(false);
	}
	// Nothing is selected any more: the editor says so.
	PMessage nothing(kInstrumentSelect);
	(void)PostMessage(&nothing, false);
}

bool UIInstrumentDBLayer::_Preview()
{
	// The button is a toggle: a press during playback only stops it and starts nothing new.
	if (fPlayer.StopIfPlaying())
		return true;
	const DBRecord* record = SelectedRecord(View(), 0);
	const Instrument* instrument =
		record != nullptr ? static_cast<const Instrument*>(record->fPayload) : nullptr;
	EditorServices* editor = Editor();
	if (instrument == nullptr || editor == nullptr) {
		ReleaseButton(fPreview);
		return false;
	}
	Composition* preview = nullptr;
	{
		// The chord belongs to the song, so finding it and building the preview from it share one
		// lock. With no song, or no unit at the timeline position, the chord stays null.
		SongRead read;
		const Chord* chord = nullptr;
		Composition* composition = read.Song();
		if (composition != nullptr) {
			if (StructureUnit* unit = composition->UnitAt(editor->TimelineTick(), kStructureDepth))
				chord = unit->InheritedChord();
		}
		preview = Composition::CreateInstrumentPreview(instrument, chord);
	}
	(void)fPlayer.Start(preview);
	return false;
}
