// The scale browser panel.
#include "UIScaleDBLayer.h"

#include <vector>

#include "app/controls/UIKeyboard.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"


// Lists the scales and edits them on a keyboard whose marked keys are the notes. The base class
// sets up the view and its messages from the values passed to it, and this constructor then adds
// the editor's fields, keyboard and buttons below. Selecting a record fills the editor; Preview
// and Add/Change work from the marked keys instead of the selected record. The keyboard is
// therefore the shared state between the handlers.
UIScaleDBLayer::UIScaleDBLayer(Context* parent, const char* name) :
	UIEditorDBLayer(parent, name,
		{"Scales", gScaleDB, "scaleDB", "scaledbeditor", kScaleAdd, kScaleEdit, kScaleSelect,
			"name", kScaleSelected, BuildScaleDragMessage, BuildScaleDragPreview}),
	fKeyboard(nullptr)
{
	const float width = (float)PanelWidth();
	fName = MakePanelField(this, "sclname", "Name:", 0, 180, width,
		"Scale name.\nThis must be different from any other\nscale names in the same group.");
	fGroup = MakePanelField(this, "sclgroup", "Group:", kScaleGroupEntered, 180, width,
		"Scale group (optional)");
	AddEditorElement(fName);
	AddEditorElement(fGroup);

	fPreview = MakePlayButton(this, "previewscale", kScalePreview,
		"Preview the scale using the scale preview instrument.");
	fPlayer.SetButton(fPreview, this);
	fKeyboard = new UIKeyboard(0, 11, 48, true);
	fKeyboard->SetName("scalekb");
	AddEditorElement(MakeRow(fPreview, fKeyboard));

	// Takes fView, so it depends on the base constructor having run first.
	fRemove =
		MakeRemoveRecordsButton(this, fView, "removescale", "Remove the scale from the database.");
	UIButton* change = MakePanelButton(this, "addchangescale", "Add/Change", kScaleAddChange, 82,
		82, 19, 19, 1, "Update the scale in the database\nor add a new scale.", true);
	AddEditorElement(MakeRow(fRemove, change));
	ViewPanel()->AddChild(MakeSpacer(1, 10));
}

bool UIScaleDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		// Pressing Enter in the group field stores nothing by itself; the text is read when
		// Add/Change is pressed.
		case kScaleGroupEntered:
			return true;
		case kScalePreview:
			return _Preview();
		case kScaleAddChange:
			_AddOrChange();
			return false;
		case kScaleSelect:
			_Selected(message);
			return false;
		default:
			return UIEditorDBLayer::MessageReceived(message);
	}
}

void UIScaleDBLayer::_Selected(const PMessage* message)
{
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	Scale* scale = record != nullptr ? static_cast<Scale*>(record->fPayload) : nullptr;
	// Without a scale the list stays empty and the name null, and the editor is still updated with
	// them, so it doesn't go on showing the previous scale.
	std::vector<int16> notes;
	if (scale != nullptr) {
		for (int32 i = 0; i < scale->CountIntervals(); i++)
			notes.push_back(scale->IntervalAt(i));
	}
	ShowKeyboardRecord(record, scale, scale != nullptr ? scale->GetName() : nullptr, fKeyboard,
		notes);
}

// Plays what the keyboard shows, so changes can be heard before they are stored.
bool UIScaleDBLayer::_Preview()
{
	if (fPlayer.StopIfPlaying())
		return true;
	Instrument* instrument = PreviewInstrumentOrTell(kScalePreviewIndex,
		"Scale Preview Instrument not found!\nCheck the Settings/Preview tab.");
	if (instrument == nullptr)
		return false;
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	// A temporary scale with one interval per marked key: three marked keys make a scale of three
	// notes. It never enters the database.
	Scale scale("", (int32)keys.size(), keys.data());
	scale.SetRoot(0);
	(void)fPlayer.Start(Composition::CreateScaleRunPreview(scale, instrument));
	return false;
}

void UIScaleDBLayer::_AddOrChange()
{
	// An empty name ends the action before anything is read or changed.
	if (gScaleDB == nullptr || fName->Text() == nullptr || fName->Text()[0] == '\0')
		return;
	char name[kScaleNameSize];
	StrCopy(name, fName->Text());
	char group[kGroupPathSize];
	StrCopy(group, fGroup->Text() != nullptr ? fGroup->Text() : "");
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	// The name decides between adding and changing. Select "Dorian", type "Dorian 2" and press the
	// button, and unless that name exists a second scale is added; the first one is not renamed.
	DBRecord* record = gScaleDB->FindRecordByName(name);
	if (record == nullptr) {
		Scale* scale = new Scale(name, (int32)keys.size(), keys.data());
		// The root is set to 0, as in the preview, so that a new scale sounds the way it was heard
		// there.
		scale->SetRoot(0);
		MarkKeys(fKeyboard, scale->CountIntervals(), keys.data());
		(void)AddEditorRecord(gScaleDB, scale->GetName(), scale, group);
		return;
	}
	Scale* scale = static_cast<Scale*>(record->fPayload);
	if (scale == nullptr)
		return;
	// The stored name and root stay; the notes are the marked keys.
	scale->SetIntervals((int32)keys.size(), keys.data());
	MarkKeys(fKeyboard, (int32)keys.size(), keys.data());
	// Called last, when the scale already holds its new notes; the group from the field goes along
	// with it.
	StoreChangedRecord(gScaleDB, record, group);
}
