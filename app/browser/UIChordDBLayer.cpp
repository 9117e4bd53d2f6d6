// The chord browser panel.
#include "UIChordDBLayer.h"

#include <cstdio>
#include <vector>

#include "app/controls/UIKeyboard.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"


// Builds the chord editor below the database view and moves chords between the records and the
// controls. Selecting a record fills the fields and marks its intervals on the keyboard; preview
// and add/change go the other way, reading the marked keys back as intervals. The keyboard and the
// text fields are thus the only copy of an edit until Add/Change stores it. Messages not handled
// here fall through to the base layer.
UIChordDBLayer::UIChordDBLayer(Context* parent, const char* name) :
	UIEditorDBLayer(parent, name,
		{"Chords", gChordDB, "chordDB", "chorddbeditor", kChordAdd, kChordEdit, kChordSelect,
			nullptr, kChordSelected, BuildChordDragMessage, BuildChordDragPreview}),
	fKeyboard(nullptr),
	fShortNames(nullptr)
{
	const float width = (float)PanelWidth();
	fName = MakePanelField(this, "chdname", "Name:", 0, 160, width,
		"Chord long name.\nThis must be different from any other\nchord names in the same group.");
	fShortNames = MakePanelField(this, "chdshortname", "Short:", 0, 160, width,
		"Chord abbreviations separated by comma.");
	fGroup = MakePanelField(this, "chdgroup", "Group:", kChordGroupEntered, 160, width,
		"Chord group (optional)");
	AddEditorElement(fName);
	AddEditorElement(fShortNames);
	AddEditorElement(fGroup);

	fPreview = MakePlayButton(this, "previewbutton", kChordPreview,
		"Preview chord using the chord preview instrument.");
	fPlayer.SetButton(fPreview, this);
	// Two octaves are drawn; a click toggles notes 0 to 23.
	fKeyboard = new UIKeyboard(0, 12, 48, true);
	fKeyboard->SetName("chordkb");
	AddEditorElement(MakeRow(fPreview, fKeyboard));

	fRemove =
		MakeRemoveRecordsButton(this, fView, "removechord", "Remove a chord from the database.");
	UIButton* change = MakePanelButton(this, "addchangechord", "Add/Change", kChordAddChange, 82,
		82, 19, 19, 1,
		"Update chord in the database\nor add a new one. Make sure to\nspecify abbreviations to be "
		"used\nfor new chords.",
		true);
	AddEditorElement(MakeRow(fRemove, change));
	ViewPanel()->AddChild(MakeSpacer(1, 10));
}

bool UIChordDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	// Only the group field's message and a preview click that stops the sound return true here;
	// selecting and storing return false even when they did their work, so the result is no sign
	// of success.
	switch (message->what) {
		case kChordGroupEntered:
			return true;
		case kChordPreview:
			return _Preview();
		case kChordAddChange:
			_AddOrChange();
			return false;
		case kChordSelect:
			_Selected(message);
			return false;
		default:
			return UIEditorDBLayer::MessageReceived(message);
	}
}

// A missing record, or one without a payload, is a valid selection: the interval list stays empty,
// null goes on as chord and name, and the abbreviations are cleared. A chord with intervals 0, 4
// and 7 hands {0, 4, 7} to the keyboard.
void UIChordDBLayer::_Selected(const PMessage* message)
{
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	Chord* chord = record != nullptr ? static_cast<Chord*>(record->fPayload) : nullptr;
	std::vector<int16> intervals;
	if (chord != nullptr) {
		for (int32 i = 0; i < chord->GetNoteCount(); i++)
			intervals.push_back(chord->IntervalAt(i));
	}
	ShowKeyboardRecord(record, chord, chord != nullptr ? chord->GetName() : nullptr, fKeyboard,
		intervals);
	fShortNames->SetText(chord != nullptr ? chord->GetShortNames() : "");
}

bool UIChordDBLayer::_Preview()
{
	// The button works as a toggle: a click while the preview sounds only stops it, and the keys
	// are not read.
	if (fPlayer.StopIfPlaying())
		return true;
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	Chord chord;
	chord.Set("tmp", (int32)keys.size(), keys.data(), kKeyboardChord, kChordNoBass);
	chord.SetShortNames("tmp");
	chord.SetIntervals((int32)keys.size(), keys.data());
	chord.SetOctaveEnabled(false);
	// With no key marked there is nothing to play, so the button is released by hand and no player
	// starts.
	if (keys.empty()) {
		ReleaseButton(fPreview);
		return false;
	}
	Instrument* instrument = PreviewInstrumentOrTell(kChordPreviewIndex,
		"Chord Preview Instrument not found!\nCheck the Settings/Preview tab.");
	if (instrument == nullptr)
		return false;
	(void)fPlayer.Start(Composition::CreateChordPreview(chord, instrument));
	return false;
}

void UIChordDBLayer::_AddOrChange()
{
	// The name is the key of the lookup below, so an empty one stores nothing. Empty abbreviations
	// or an empty group are accepted.
	if (gChordDB == nullptr || fName->Text() == nullptr || fName->Text()[0] == '\0')
		return;
	char name[kChordNameSize];
	StrCopy(name, fName->Text());
	char shortNames[kChordShortNamesSize];
	StrCopy(shortNames, fShortNames->Text() != nullptr ? fShortNames->Text() : "");
	char group[kGroupPathSize];
	StrCopy(group, fGroup->Text() != nullptr ? fGroup->Text() : "");
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	// The lookup goes by name alone: a known name changes that record even when another group was
	// typed, and the typed group is then passed on with the change.
	DBRecord* record = gChordDB->FindRecordByName(name);
	if (record == nullptr) {
		Chord* chord = new Chord();
		chord->SetName(name);
		chord->SetShortNames(shortNames);
		chord->SetKind(kKeyboardChord);
		chord->SetOctaveEnabled(false);
		chord->SetIntervals((int32)keys.size(), keys.data());
		MarkKeys(fKeyboard, chord->GetNoteCount(), keys.data());
		// Must run before the consonance is read for the tag below. The tag keeps three decimals,
		// so 0.5 is stored as "0.500".
		chord->ComputeHarmony();
		// The new chord becomes the record's payload and is not freed here.
		DBRecord* added = AddEditorRecord(gChordDB, chord->GetName(), chord, group);
		char harmony[32];
		snprintf(harmony, sizeof(harmony), "%.3f", chord->GetConsonance());
		added->fTags->Set("_harmony", harmony);
		return;
	}
	Chord* chord = static_cast<Chord*>(record->fPayload);
	if (chord == nullptr)
		return;
	// Name, kind, octave, bass and consonance stay as they were stored.
	const float consonance = chord->fConsonance;
	// The stored chord is edited in place, so whoever holds this record's payload sees the new
	// intervals. The consonance is put back after SetIntervals, so the stored value outlasts
	// whatever that call does to it.
	chord->SetShortNames(shortNames);
	chord->SetIntervals((int32)keys.size(), keys.data());
	chord->fConsonance = consonance;
	MarkKeys(fKeyboard, (int32)keys.size(), keys.data());
	StoreChangedRecord(gChordDB, record, group);
}
