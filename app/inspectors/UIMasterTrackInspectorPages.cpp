// Building and filling the structure-unit panel's two pages, and their controls' messages.
#include "UIMasterTrackInspector.h"

#include <cstdio>
#include <cstring>

#include "app/controls/EditorCodes.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/controls/UITempoController.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/MasterTrackCommands.h"
#include "app/edits/SongEvents.h"
#include "app/edits/StructureCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/ChordMatch.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr uint32 kLabelColour = 0x00DEAA00;
// Indexed by the naming value 0 to 3, in the same order as the menu entries in _BuildUnitPage.
// These shorter texts go on the closed menu field.
const char* const kNamingLabels[] = {"Absolute Chords", "Scale Degree", "Traditional Notation",
	"Harmonic Function Notation"};

// Makes the tick box that stands before a control whose value can come from a higher level. It
// starts unticked and disabled, and _ShowUnitValues sets both states once a unit is known. A null
// help text leaves the box without one.
UICheckBox* OverrideBox(uint32 what, const char* help)
{
	auto* box = new UICheckBox("", what);
	box->SetValue(0);
	box->SetEnabled(false);
	if (help != nullptr)
		box->SetHelpText(help);
	// The flag is or-ed into the existing ones so that those set by the constructor survive. A
	// hidden box then leaves no gap before its control.
	box->SetFlags(box->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	return box;
}

UIElement* Row(UIElement* a, UIElement* b, UIElement* c = nullptr)
{
	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->AddChildren(a, b, c);
	row->SetFlags(row->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	return row;
}

// A hidden row hides its children too, adding to their hide counts: a field hidden by itself
// is one whose count exceeds its row's, shown or not.
void ShowIf(UIElement* element, bool shown)
{
	if (element == nullptr)
		return;
	const UIElement* parent = element->Parent();
	// Example: in a row hidden once, a child hidden only through the row has count 1, and 1 > 1 is
	// false, so it is not hidden by itself. A child that was also hidden on its own has count 2
	// and is. Acting only on a difference keeps repeated calls with the same value from piling up
	// hide counts, which one later Show could not undo.
	const bool hidden = element->HideCount() > (parent != nullptr ? parent->HideCount() : 0);
	if (shown && hidden)
		element->Show();
	else if (!shown && !hidden)
		element->Hide();
}

}  // namespace

// Creates the controls in a neutral, mostly disabled state; ShowUnit fills them later. The codes
// given to the controls here are the ones _HandleProperty switches on, except that the length
// selector calls OnLengthChanged directly.
void UIMasterTrackInspector::_BuildUnitPage()
{
	fProperties = new UIElement(2, nullptr, 0, 0);
	fMultiple = new UIString("Multiple selection!", nullptr, kLabelColour);
	fMultiple->SetFlags(fMultiple->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	PMessage name(kMasterTrackRenameUnit);
	fNameField = new UITextControl(PRect(0, 0, 300, 0), "SSname", "Name:", 70, 0, &name);
	fNameField->SetEnabled(false);
	fNameField->SetHelpText("Name of this structural unit");
	fNameField->SetFlags(fNameField->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	PMessage composer(kMasterTrackSetComposer);
	fComposerField =
		new UITextControl(PRect(0, 0, 300, 0), "SongComposer", "Composer:", 70, 0, &composer);
	fComposerField->SetHelpText("Name of composer");
	fComposerField->SetFlags(fComposerField->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	fNamingField = new UIMenuField(PRect(0, 0, 0, 0), "chordnaming", "Chord Naming:", "Select", -1,
		nullptr, 0, nullptr);
	const char* entries[] = {"Absolute Chords", "Relative Chords - Scale Degree",
		"Relative Chords - Traditional Notation", "Relative Chords - Harmonic Function Notation"};
	// The index is also the naming value sent in the message, so the order of entries is part of
	// the contract with _SetChordNaming and with the marking in _ShowUnitLayout.
	for (int32 i = 0; i < 4; i++) {
		PMessage message(kMasterTrackSetChordNaming);
		message.AddInt32("naming", i);
		fNamingField->Menu()->AddItem(new PMenuItem(entries[i], &message));
	}
	fNamingField->SetHelpText("Select chord naming scheme.\nNOTE: Selecting a menu item will "
							  "convert the chords in the composition!");
	fNamingField->SetFlags(fNamingField->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	fLengthLabel = new UIString("Length:", nullptr, kLabelColour);
	fLengthLabel->SetName("SSlengthstr");
	fLength = new UIMenuSelector("", "", nullptr, 0, &UIMasterTrackInspector::OnLengthChanged);
	fLength->SetName("SSlength");
	fLength->SetIntRange(0, 1000, 1, false);
	fLength->SetIntValue(1);
	fLength->SetSizing(60, 60, 10, 50, -2, 0);
	fLength->SetHelpText("Set length in beats.\nThe change is applied immediately.");
	fLength->SetEnabled(false);
	fLengthLabel->SetEnabled(false);
	fLengthRow = Row(fLengthLabel, fLength);
	fChordBox =
		OverrideBox(kMasterTrackOverrideChord, "Check to override higher level chord setting.");
	fChord = new UIChordController(PRect(0, 0, 0, 0), "frchord", 0, "Chord:", kMasterTrackSetChord,
		kStructureChordPreview);
	fChord->SetMenuWidth(170);
	fChord->SetHelpText("Select the chord for this structural unit.");
	fChord->SetEnabled(false);
	fChordRow = Row(fChordBox, fChord);
	fScaleBox =
		OverrideBox(kMasterTrackOverrideScale, "Check to override higher level scale setting.");
	fScale = new UIScaleController(PRect(0, 0, 0, 0), "frscale", "Scale:", 0, kMasterTrackSetScale,
		kStructureScalePreview, nullptr, nullptr);
	fScale->SetHelpText("Select the scale for this structural unit.");
	fScale->SetEnabled(false);
	fHarmonize = new UICheckBox("Harmonize Chords to Match Scale", kMasterTrackHarmonizeOption);
	fHarmonize->SetEnabled(false);
	fHarmonize->SetHelpText("Check to reharmonize chords when the scale changes.");
	fTempoBox = OverrideBox(kMasterTrackOverrideTempo, nullptr);
	// Hidden on its own before it joins a row, so its count is already 1 above a visible row's 0.
	// ShowIf recognises that and can show it for a unit that is not the root.
	fTempoBox->Hide();
	fTempo = new UITempoController(PRect(0, 0, 0, 0), "SSbpm", "Tempo (BPM):", kMasterTrackSetTempo,
		nullptr, nullptr);
	fTempoRow = Row(fTempoBox, fTempo);
	fBeatsBox = OverrideBox(kMasterTrackOverrideSignature,
		"Check to override higher level time signature setting.");
	fBeatsBox->Hide();
	fBeats = new UIMenuField(PRect(0, 0, 0, 0), "SSsig", "Beats Per Measure:", "Select", -1,
		nullptr, 3, nullptr);
	// Ten entries, 2 to 11, so an entry's index is its beats minus 2. _ShowUnitValues relies on
	// that to find the one to mark.
	for (int32 beats = 2; beats <= 11; beats++) {
		char label[8];
		snprintf(label, sizeof(label), "%d", beats);
		PMessage message(kMasterTrackSetSignature);
		message.AddInt32("sig", beats);
		fBeats->Menu()->AddItem(new PMenuItem(label, &message));
	}
	fBeats->SetHelpText("Time signature numerator (e.g. 3 for 3/4).");
	fBeats->SetEnabled(false);
	fBeatsRow = Row(fBeatsBox, fBeats);
	// The scale and harmonize rows are not kept in members because they are not hidden as a whole
	// here. The empty 20 wide element indents the harmonize box beneath the scale it belongs to.
	fProperties->AddChildren(fMultiple, fNameField, fComposerField, fNamingField, fLengthRow,
		fChordRow, Row(fScaleBox, fScale),
		Row(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 20, 20, 1, 1, 0, 0), fHarmonize),
		fTempoRow, fBeatsRow);
}

// Refreshes both pages. The unit passed in is only a first choice: when exactly one section is
// selected, that section replaces it. Passing null keeps the unit shown before and reads its
// values again.
void UIMasterTrackInspector::ShowUnit(StructureUnit* unit)
{
	UIWindow* window = panel.Window();
	// Held until the method returns, because everything below changes elements of the window.
	// Without a window there is nothing to lock and the refresh goes on; with a window that cannot
	// be locked, nothing is changed.
	UIHierarchyLocker hierarchy(window);
	if (window != nullptr && !hierarchy.IsLocked())
		return;
	// The pointer may outlive its unit, so it is kept only if the song, read under the lock, still
	// contains it. Otherwise fUnit stays as it was. The lock ends with this block, before the
	// values are read.
	if (unit != nullptr) {
		SongRead read;
		if (read.IsLocked() && IsLiveUnit(read.Song(), unit))
			fUnit = unit;
	}
	// With several sections selected the notice appears, but fUnit is left alone: the properties
	// below it still describe one unit, while the actions page works from the selection.
	if (fSelectedCount > 1) {
		char text[96];
		snprintf(text, sizeof(text), "Multiple (%d) chord sections selected!", fSelectedCount);
		fMultiple->SetText(text);
		ShowIf(fMultiple, true);
	} else {
		ShowIf(fMultiple, false);
		if (fSelectedCount == 1 && fFirstSelected != nullptr)
			fUnit = fFirstSelected;
	}
	Scale scale;
	Chord chord;
	// Reads the unit into locals in one go. The flags hasScale and hasChord tell whether scale and
	// chord were filled, so each is handed on as null when its flag is false.
	const UnitValues values = ReadUnitValues(fUnit, &scale, &chord);
	if (!values.live)
		_ShowNoUnit();
	else {
		_ShowUnitLayout(values);
		_ShowUnitValues(values, scale, chord);
	}
	// Needed on both paths, since the actions depend on the selection and not on whether fUnit is
	// live.
	_RebuildActionsPage();
}

// Forgets the unit, so later control messages cannot act on one that has gone, and resets the
// controls. Only the tempo and beats rows are hidden; the other rows keep the visibility that the
// last unit gave them and are just disabled.
void UIMasterTrackInspector::_ShowNoUnit()
{
	fUnit = nullptr;
	fNameField->SetText("");
	fComposerField->SetText("");
	fLength->SetIntValue(1);
	fChord->SetChord(nullptr);
	fScale->SetScale(nullptr);
	fTempo->SetLabel("Unset");
	fBeats->Menu()->ClearMarks();
	fBeats->SetLabel("Not Set");
	ShowIf(fTempoRow, false);
	ShowIf(fBeatsRow, false);
	// The casts give the list a single element type, without which the loop could not deduce one
	// from the different control classes.
	for (UIElement* element : {(UIElement*)fNameField, (UIElement*)fComposerField,
			 (UIElement*)fNamingField, (UIElement*)fLength, (UIElement*)fChordBox,
			 (UIElement*)fChord, (UIElement*)fScaleBox, (UIElement*)fScale, (UIElement*)fHarmonize,
			 (UIElement*)fTempoBox, (UIElement*)fTempo, (UIElement*)fBeatsBox, (UIElement*)fBeats})
		element->SetEnabled(false);
	for (UICheckBox* box : {fTempoBox, fScaleBox, fChordBox, fBeatsBox})
		box->SetValue(0);
}

// Decides from the unit's place in the structure which rows appear: composer, chord naming, tempo
// and beats for the root, length and chord for a fragment. It runs before _ShowUnitValues, which
// then fills the controls and settles the enabling of the chord, scale, tempo and beats.
void UIMasterTrackInspector::_ShowUnitLayout(const UnitValues& values)
{
	const bool root = values.isRoot;
	ShowIf(fComposerField, root);
	fComposerField->SetEnabled(root);
	fNameField->SetLabel(root ? "Title:" : "Name:");
	ShowIf(fNamingField, root);
	fNamingField->SetEnabled(root);
	if (root) {
		const int32 naming = values.chordNaming;
		fNamingField->Menu()->ClearMarks();
		// A naming of 2 marks item 2 and shows label 2. An unexpected 7 falls back to item 0 but
		// passes false to SetMarked, so no item is marked, and the field shows the last label.
		if (PMenuItem* item = fNamingField->Menu()->ItemAt(naming >= 0 && naming < 4 ? naming : 0))
			item->SetMarked(naming >= 0 && naming < 4);
		fNamingField->SetLabel(kNamingLabels[naming >= 0 && naming <= 2 ? naming : 3]);
	}
	// The root has no higher level to override, so its boxes disappear. The chord box needs no
	// entry here, because its whole row is hidden unless the unit is a fragment.
	for (UICheckBox* box : {fScaleBox, fTempoBox, fBeatsBox})
		ShowIf(box, !root);
	const bool section = values.depth == kUnitDepthFragment;
	ShowIf(fNameField, values.depth <= kUnitDepthLine);
	// The name is locked in just one case: the unit is not real and its parent is a reference.
	fNameField->SetEnabled(values.isReal || values.parentIsReference == false);
	ShowIf(fLengthRow, section);
	fLength->SetEnabled(values.isReal && section);
	fLengthLabel->SetEnabled(values.isReal && section);
	ShowIf(fChordRow, section);
	ShowIf(fTempoRow, root);
	ShowIf(fBeatsRow, root);
}

// Keeps two questions apart: whether a value applies to the unit, and whether the unit owns it. A
// unit with hasScale true but hasOwnScale false shows the scale in a disabled control beside an
// unticked box. The root's exceptions come last because they overwrite states set further up.
void UIMasterTrackInspector::_ShowUnitValues(const UnitValues& values, const Scale& scale,
	const Chord& chord)
{
	const bool root = values.isRoot;
	fNameField->SetText(values.name);
	fComposerField->SetText(values.composer);
	fLength->SetIntValue(values.lengthBeats);
	fScale->SetScale(values.hasScale ? &scale : nullptr);
	fScaleBox->SetValue(values.hasOwnScale ? 1 : 0);
	fScaleBox->SetEnabled(values.isReal && !root);
	fScale->SetEnabled(values.hasOwnScale);
	fHarmonize->SetEnabled(values.hasOwnScale);
	fChord->SetConstrainScale(values.hasScale ? &scale : nullptr);
	fChord->SetChord(values.hasChord ? &chord : nullptr);
	fChordBox->SetValue(values.hasOwnChord ? 1 : 0);
	fChordBox->SetEnabled(values.isReal);
	fChord->SetEnabled(values.isReal && values.hasOwnChord);
	// Zero or less means that no tempo is known, so a text takes the place of a number.
	if (values.tempo > 0)
		fTempo->SetTempo(values.tempo);
	else
		fTempo->SetLabel("Unset");
	fTempoBox->SetValue(values.hasOwnTempo ? 1 : 0);
	fTempo->SetEnabled(values.hasOwnTempo || root);
	fBeats->Menu()->ClearMarks();
	// Four beats mark item 2. Values outside 2 to 11 have no entry and must not reach ItemAt; they
	// leave the menu without a mark. The label is taken from the mark afterwards, so the marks
	// have to be settled first.
	if (values.beatsPerBar >= 2 && values.beatsPerBar <= 11)
		fBeats->Menu()->ItemAt(values.beatsPerBar - 2)->SetMarked(true);
	fBeatsBox->SetValue(values.hasOwnBeats ? 1 : 0);
	fBeats->SetEnabled(values.hasOwnBeats || root);
	fBeats->UpdateLabelFromMarked();
	// The root's settings count as its own whatever the flags say: the boxes are ticked but
	// locked, and scale and harmonize become usable. Tempo and beats were already enabled for the
	// root above.
	if (root) {
		for (UICheckBox* box : {fScaleBox, fBeatsBox, fTempoBox}) {
			box->SetValue(1);
			box->SetEnabled(false);
		}
		fScale->SetEnabled(true);
		fHarmonize->SetEnabled(true);
	}
}

// Throws the page away and builds it for the current selection: one section offers reharmonizing,
// two or more offer saving a progression, and any selection offers the timeline region. With
// nothing selected the page stays empty.
void UIMasterTrackInspector::_RebuildActionsPage()
{
	// Child 0 is taken each time because removal moves the next one into its place. Each child
	// leaves the parent before it is deleted, so the page does not keep a pointer to a dead
	// element.
	while (fActions->CountChildren() > 0) {
		UIElement* child = fActions->ChildAt(0);
		(void)fActions->RemoveChild(child);
		delete child;
	}
	// Has to come before the CreateActionButton calls below, so that it concerns the buttons just
	// deleted and not the new ones.
	ClearActionButtons();
	if (fSelectedCount == 1) {
		// The menu's messages point to chords inside fCandidates, so that object must live as long
		// as the menu. The chords are matched to fFirstSelected, which ShowUnit has also put into
		// fUnit, the unit that OnReharmonizeChosen changes.
		auto* field = new UIMenuField(PRect(0, 0, 0, 0), "PHRfraclen", "Reharmonize with", "Select",
			-1, nullptr, 0, &UIMasterTrackInspector::OnReharmonizeChosen);
		field->SetSizing(10, 300, 10, 50, -2, 0);
		field->SetHelpText("After analysing the notes, alternate chords are offered\nwhich match "
						   "the notes in this master track unit.");
		(void)FillReharmonizeMenu(field->Menu(), fFirstSelected, fCandidates.get(),
			Inspectors()->InNoteMode());
		fActions->AddChild(field);
	} else if (fSelectedCount >= 2) {
		UIButton* save = CreateActionButton("Save Selected Chords As Progression",
			kMasterTrackSaveProgression, 240);
		save->SetHelpText("Saves the selected chords as a chord progression.");
		fActions->AddChild(save);
		auto* open = new UICheckBox("Open Progressions Browser", kMasterTrackOpenBrowserOption);
		// The boxes are new on each rebuild, so their ticks are restored from the members;
		// otherwise a change of selection would lose the user's choice.
		open->SetValue(fOpenBrowser ? 1 : 0);
		open->SetHelpText("Check to open the progression browser\nwhen the progression is saved.");
		auto* remove = new UICheckBox("Remove Repeated Chords", kMasterTrackRemoveRepeatedOption);
		remove->SetValue(fRemoveRepeated ? 1 : 0);
		remove->SetHelpText("Check to remove repeated chords, for example C - C - G is saved as C "
							"- G.");
		fActions->AddChild(
			Row(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 20, 20, 1, 1, 0, 0), open));
		fActions->AddChild(
			Row(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 20, 20, 1, 1, 0, 0), remove));
	}
	// Not an else branch: these buttons follow the reharmonize menu or the progression controls,
	// whichever was added above.
	if (fSelectedCount >= 1) {
		UIButton* region = CreateActionButton("Set As Timeline Region", kMasterTrackSetRegion, 240);
		region->SetHelpText("Automatically adjust the timeline region selection\nto match the "
							"selected chord sections.");
		UIButton* play = CreateActionButton("Set As Timeline Region and Start Playback",
			kMasterTrackSetRegionAndPlay, 240);
		play->SetHelpText("Automatically adjust the timeline region selection\nto match the "
						  "selected chord sections and starts playback.");
		fActions->AddChildren(region, play, AddCloseAfterSelectionOption());
	}
}

// A plain callback without an object, so the inspector is recovered from the selector's target. A
// target of another type makes the cast null and the change is ignored.
void UIMasterTrackInspector::OnLengthChanged(UIMenuSelector* selector, int32)
{
	auto* inspector = dynamic_cast<UIMasterTrackInspector*>(selector->UIElement::Target());
	if (inspector == nullptr)
		return;
	ChangeNotice notice(inspector, false);
	// Only a refusal puts the selector back, to 1; any other result leaves the number the user
	// chose.
	if (SetUnitLengthBeats(inspector->fUnit, selector->IntValue()) == kUnitLengthRefused)
		selector->SetIntValue(1);
}

void UIMasterTrackInspector::OnReharmonizeChosen(UIMenuField* field, PMenuItem* item)
{
	auto* inspector = dynamic_cast<UIMasterTrackInspector*>(field->UIElement::Target());
	const PMessage* message = item != nullptr ? item->Message() : nullptr;
	if (inspector == nullptr || message == nullptr || message->what != kReharmonizeChosenCode)
		return;
	ChangeNotice notice(inspector, false);
	// So far this is only an address taken from a message. It is compared below and not
	// dereferenced until a match has been found.
	const Chord* chosen = static_cast<const Chord*>(message->GetPointer("chordptr"));
	// The pointer must be one of our own candidates; any other is ignored.
	const ChordMatchResult* candidates = inspector->fCandidates.get();
	bool known = false;
	for (int32 i = 0; i < kChordMatchListSize && !known; i++)
		known = chosen == &candidates->fListA[i] || chosen == &candidates->fListB[i];
	// The order of the conditions matters: *chosen is read only when known is true. The panel
	// closes only after the unit has really been changed.
	if (!known || !ReharmonizeUnit(inspector->fUnit, *chosen))
		return;
	inspector->CloseIfOptionSet();
}

// The result tells whether the code belongs to this page, not whether an edit succeeded: a refused
// edit still returns true. False leaves the message to the caller.
bool UIMasterTrackInspector::_HandleProperty(PMessage* message)
{
	bool state = message->GetInt32("state") != 0;
	// The page is up to date already; only the other views need the event.
	ChangeNotice notice(this, false);
	switch (message->what) {
		case kMasterTrackSetChordNaming:
			_SetChordNaming(message);
			return true;
		case kMasterTrackRenameUnit:
			// Only Enter commits the text. Other messages from the field count as handled but
			// leave the unit's name alone.
			if (message->GetBool("enterpressed"))
				(void)RenameUnit(fUnit, fNameField->Text());
			return true;
		case kMasterTrackSetComposer:
			if (message->GetBool("enterpressed"))
				SetComposerName(fComposerField->Text());
			return true;
		case kMasterTrackSetChord:
			_ChangeChord(message);
			return true;
		case kMasterTrackSetScale:
			_ChangeScale(message);
			return true;
		case kMasterTrackOverrideScale:
		case kMasterTrackOverrideChord:
		case kMasterTrackOverrideSignature:
		case kMasterTrackOverrideTempo:
			_SetOverride(message->what, state);
			return true;
		case kMasterTrackSetTempo: {
			auto* controller =
				static_cast<UITempoController*>(message->GetPointer("tempocontroller"));
			// The pointer from the message is used only if it is this page's own tempo control, so
			// a message carrying a different one changes nothing.
			if (controller == fTempo)
				(void)SetUnitTempo(fUnit, controller->Tempo());
			return true;
		}
		case kMasterTrackSetSignature: {
			const int32 beats = message->GetInt32("sig");
			// Wider than the menu's 2 to 11. A value such as 0 or 65 is dropped, though the
			// message still counts as handled.
			if (beats >= 1 && beats <= 64)
				(void)SetUnitSignature(fUnit, beats);
			return true;
		}
		default:
			return false;
	}
}

void UIMasterTrackInspector::_SetChordNaming(PMessage* message)
{
	// This page redraws along with the other views, so its chord names change too.
	ChangeNotice notice(this, true);
	char report[512];
	bool failed = false;
	int32 naming = 0;
	// A message without a naming means 0, absolute chords. A number outside 0 to 3 is ignored
	// instead of being replaced.
	if (message->FindInt32("naming", &naming) != P_OK)
		naming = 0;
	if (naming < 0 || naming > 3)
		return;
	// The buffer starts uninitialised, so it is read only after SetChordNaming has returned true.
	// An empty report shows no popup, and failed chooses between the error and the status form.
	if (SetChordNaming(naming, report, sizeof(report), &failed) && report[0] != '\0'
		&& Editor() != nullptr) {
		if (failed)
			Editor()->ShowErrorPopup(report);
		else
			Editor()->ShowStatusPopup(report);
	}
}

void UIMasterTrackInspector::_ChangeChord(PMessage* message)
{
	auto* controller = static_cast<UIChordController*>(message->GetPointer("chordcontroller"));
	// A controller other than fChord is treated as absent: the edit then gets the message and a
	// null chord, and no menu is rebuilt.
	if (controller != fChord)
		controller = nullptr;
	bool constrain = false;
	// The constrain switch is applied before the chord is read from the controller below. A
	// message without it leaves the mode as it is.
	if (controller != nullptr && message->FindBool("constrain", &constrain) == P_OK)
		controller->ToggleAbsoluteChords(constrain);
	if (!ChangeUnitChord(fUnit, message, controller != nullptr ? controller->Chord() : nullptr))
		return;
	if (controller != nullptr) {
		// Reads the chord back from the unit, so the rebuilt menu follows what is stored now, not
		// what was asked for.
		Chord chord;
		if (ReadUnitValues(fUnit, nullptr, &chord).live)
			controller->BuildChordMenu(&chord);
	}
}

void UIMasterTrackInspector::_ChangeScale(PMessage* message)
{
	auto* controller = static_cast<UIScaleController*>(message->GetPointer("scalecontroller"));
	if (controller != fScale)
		controller = nullptr;
	// The harmonize box is read at the moment of the change; ticking it alone edits nothing here.
	// Once the scale has changed, the chord control is tied to the scale now in force, so that its
	// choices follow.
	if (ChangeUnitScale(fUnit, controller != nullptr ? &controller->Scale() : nullptr,
			fHarmonize->Value() != 0)) {
		Scale scale;
		if (ReadUnitValues(fUnit, &scale, nullptr).hasScale)
			fChord->SetConstrainScale(&scale);
	}
}

// Makes the edit first and adjusts the controls only if it succeeded. The last branch can assume
// tempo because _HandleProperty passes only the four override codes.
void UIMasterTrackInspector::_SetOverride(uint32 what, bool state)
{
	bool done = false;
	if (what == kMasterTrackOverrideScale)
		done = SetScaleOverride(fUnit, state);
	else if (what == kMasterTrackOverrideChord)
		done = SetChordOverride(fUnit, state);
	else if (what == kMasterTrackOverrideSignature)
		done = SetSignatureOverride(fUnit, state);
	else
		done = SetTempoOverride(fUnit, state);
	if (!done)
		return;
	Scale scale;
	Chord chord;
	// Switching an override changes which value applies. After clearing the scale box, for
	// instance, the unit may take a scale from a higher level, which is then shown in a disabled
	// control; if there is none, the control gets null.
	const UnitValues values = ReadUnitValues(fUnit, &scale, &chord);
	if (what == kMasterTrackOverrideScale) {
		fScale->SetScale(values.hasScale ? &scale : nullptr);
		fScale->SetEnabled(state);
		fHarmonize->SetEnabled(state);
	} else if (what == kMasterTrackOverrideChord) {
		fChord->SetChord(values.hasChord ? &chord : nullptr);
		fChord->SetEnabled(state);
	} else if (what == kMasterTrackOverrideSignature)
		fBeats->SetEnabled(state);
	else {
		fTempo->SetEnabled(state);
		fTempo->SetTempo(values.tempo);
	}
}
