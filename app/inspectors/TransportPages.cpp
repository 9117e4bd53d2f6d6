// The transport panel's pages: the playback speed, the MIDI recording options and the panic
// action, and the options' messages.
#include "app/edits/EditorServices.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "UITransportInspector.h"

namespace {

// Builds the transport inspector's options and actions pages and handles the messages of the MIDI
// recording options. Those options live in the editor's integer settings: BuildOptionsPage reads
// them to set up its controls, and _HandleOptions sends each change to a setter that stores it and
// then brings the built controls in line. The two sides share the control pointers the page leaves
// in members, and a setter that finds them null stores the value and stops there. The speed and
// panic messages are not among those _HandleOptions takes.
constexpr const char* kConvertKey = "MRECConvert2Par";
constexpr const char* kMappingKey = "MRECAlgo";
constexpr const char* kReplaceKey = "MRECreplmtc";
constexpr ColorCode kTextColour = 0xDEAA00;
constexpr int32 kMappingCount = 4;

const char* const kMappingTexts[kMappingCount] = {
	"Scale Notes [+semitones]",
	"Chord Notes [+semitones]",
	"Chord Notes [+Scale Steps but use semitones for harmonic intervals]",
	"Chord Notes [+Scale Steps]",
};
// Short forms shown on the closed menu field. They must keep the order of kMappingTexts, since one
// index, the stored setting, selects from both tables.
const char* const kMappingLabels[kMappingCount] = {"Scale+semitones", "Chord+semitones",
	"Chord+Scale/semi", "Chord+Scale Steps"};

const char* const kMappingHelp =
	"Set note conversion options.\nThere are 4 choices:\n\u2022 Scale Notes [+semitones]: notes "
	"will be relative to scale notes.\n   If necessary a semitone offset is applied for "
	"out-of-scale notes.\n   Keyboard shortcut: '1'\n\u2022 Chord Notes [+semitones]: notes will "
	"be relative to chord notes.\n   If necessary a semitone offset is applied for non-chord "
	"notes\n   Keyboard shortcut: '2'\n\u2022 Chord Notes [+Scale Steps but use semitones for "
	"harmonic intervals]:\n   notes will be expressed in chord notes+scale steps.\n   For "
	"harmonic intervals (perfect 4th, perfect 5th, octave) semitone offset is used.\n   "
	"Keyboard shortcut: '3'\n\u2022 Chord Notes [+Scale Steps]: notes will be expressed in chord "
	"notes+scale steps.\n   If necessary a semitone offset is applied for out-of-scale "
	"notes.\n   Keyboard shortcut: '4'";

// With no editor there are no settings to read, so the caller's fallback stands in and the page
// can still be built.
int32 Setting(const char* key, int32 fallback)
{
	return Editor() != nullptr ? Editor()->IntSetting(key, fallback) : fallback;
}

// Without an editor the value is dropped silently; the caller gets no sign of it.
void StoreSetting(const char* key, int32 value)
{
	if (Editor() != nullptr)
		Editor()->SetIntSetting(key, value);
}

UIString* Label(const char* text)
{
	UIString* label = new UIString(text, nullptr, kTextColour);
	label->SetSizing(1, 1024, 1, 1024, UI_SIZE_FIXED, 0.5f);
	return label;
}

// A row of a 10-pixel indent and the control.
UIElement* Indented(UIElement* control)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	UIElement* indent = new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 10, 10, 1, 1, 0, 0);
	row->AddChildren(indent, control);
	return row;
}

}  // namespace

// Doubles as the range check for mapping values: 3 gives "Chord+Scale Steps", while 4 or -1 gives
// null, which _SetMapping takes as a refusal.
const char* RecordingMappingLabel(int32 value)
{
	return value >= 0 && value < kMappingCount ? kMappingLabels[value] : nullptr;
}

// Reads every recording option once, at build time. Later changes to the settings reach these
// controls only through _SetMapping and _SetConvert.
UIElement* UITransportInspector::BuildOptionsPage()
{
	UIElement* page = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);

	UIElement* speedRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	UIMenuSelector* speed = new UIMenuSelector("", "", nullptr, 0xA, nullptr);
	PMessage speedMessage(kTransportSpeed);
	speedMessage.AddPointer("menuselector", speed);
	// A negative factor is a divisor and a positive one a multiplier, so that whole numbers cover
	// both directions: -4 is a quarter of the speed, 2 is double, and 1 is normal.
	const struct {
		const char* label;
		int32 factor;
	} speeds[] = {{"1/4", -4}, {"1/3", -3}, {"1/2", -2}, {"1x", 1}, {"2x", 2}, {"3x", 3},
		{"4x", 4}};
	for (const auto& entry : speeds)
		speed->AddItem(entry.label, entry.factor);
	// "1x" whatever the composition plays at; no message yet, so that building posts nothing.
	speed->SetIntValue(1);
	(void)speed->SetMessage(&speedMessage);
	speed->SetSizing(84, 300, 10, 50, UI_SIZE_FIXED, 0);
	speed->SetUserData(this);
	speed->SetHelpText("Playback speed setting");
	speedRow->AddChildren(Label("Playback Speed:"), speed);

	const int32 convert = Setting(kConvertKey, 0);
	UICheckBox* convertBox = new UICheckBox("Convert Notes To Relative Form", kConvertRecording);
	convertBox->SetValue(convert != 0 ? 1 : 0);
	convertBox->SetHelpText(
		"Detect chords in the recording and\noptionally replace master track chords.\nConvert "
		"the notes to scale or chord relative\nform using the mapping algorithm below.");
	convertBox->SetFlags(convertBox->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);

	UIMenuField* mapping =
		new UIMenuField(PRect(0, 0, 0, 0), "RecMode", "Mapping:", "", -1, nullptr, 0, nullptr);
	// With nothing stored the third mapping, index 2, is marked and its label "Chord+Scale/semi"
	// is shown.
	const int32 algorithm = Setting(kMappingKey, 2);
	for (int32 i = 0; i < kMappingCount; i++) {
		// Each item carries its own table index as "value", the number that _SetMapping later
		// checks, stores and uses to move the mark.
		PMessage chosen(kMappingChosen);
		chosen.AddInt32("value", i);
		PMenuItem* item = new PMenuItem(kMappingTexts[i], &chosen);
		item->SetMarked(i == algorithm);
		mapping->Menu()->AddItem(item);
	}
	// A stored mapping outside the table shows none.
	const char* label = RecordingMappingLabel(algorithm);
	mapping->SetLabel(label != nullptr ? label : "");
	mapping->SetSizing(140, 200, 10, 50, UI_SIZE_FIXED, 0);
	mapping->SetHelpText(kMappingHelp);

	UICheckBox* replace = new UICheckBox("Replace Master Track Chords", kReplaceChords);
	replace->SetValue(Setting(kReplaceKey, 0) != 0 ? 1 : 0);
	replace->SetHelpText(
		"Master track chords will be replaced\nby chords detected in the phrase\nUse with "
		"caution.");
	replace->SetFlags(replace->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	// Mapping and chord replacement matter only while recordings are converted, so both start
	// disabled when the option is off. _SetConvert repeats the same test when the box is clicked.
	mapping->SetEnabled(convert > 0);
	replace->SetEnabled(convert > 0);

	UIElement* filler = new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 1, 1, UI_SIZE_FIXED, 0);
	page->AddChildren(speedRow, Label("MIDI Record Options:"), Indented(convertBox),
		Indented(mapping), Indented(replace), filler);
	// From here on the setters can reach the controls. The members do not follow a later
	// replacement of the page by themselves, so a rebuild has to pass through these assignments.
	fSpeedSelector = speed;
	fMappingField = mapping;
	fReplaceBox = replace;
	return page;
}

UIElement* UITransportInspector::BuildActionsPage()
{
	UIElement* page = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	UIButton* panic = CreateActionButton("Panic! All Sounds Off!  (Esc)", kTransportPanic, 180);
	panic->SetHelpText(
		"Stops playback (if running) and turns off all active notes.\nThis is the same as "
		"pressing STOP with the right mouse button.\nKeyboard shortcut: 'Esc' key ");
	panic->SetFlags(panic->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	page->AddChild(panic);
	return page;
}

// True means the message was one of the three options and is finished; false leaves it to the
// caller.
bool UITransportInspector::_HandleOptions(PMessage* message)
{
	switch (message->what) {
		case kMappingChosen:
			_SetMapping(message->GetInt32("value"));
			return true;
		case kReplaceChords:
			// No other control depends on this option, so storing it is enough.
			StoreSetting(kReplaceKey, message->GetInt32("state"));
			return true;
		case kConvertRecording:
			_SetConvert(message->GetInt32("state"));
			return true;
		default:
			return false;
	}
}

// Tests the value before storing it, so a number outside 0 .. 3 changes neither the setting nor
// the menu.
void UITransportInspector::_SetMapping(int32 value)
{
	if (RecordingMappingLabel(value) == nullptr)
		return;
	StoreSetting(kMappingKey, value);
	if (fMappingField == nullptr)
		return;
	// The lock is held until the function returns, so the marks and the label change as one step
	// for whoever else takes this window's hierarchy lock.
	UIHierarchyLocker locker(fMappingField->Window());
	PMenu* menu = fMappingField->Menu();
	// Marks one item and clears the others. Comparing the position with the value works because
	// the items were added in table order.
	for (int32 i = 0; i < menu->CountItems(); i++)
		menu->ItemAt(i)->SetMarked(i == value);
	fMappingField->SetLabel(RecordingMappingLabel(value));
}

// Stores the state first, so the choice is kept even when the page has not been built and there is
// nothing to enable.
void UITransportInspector::_SetConvert(int32 state)
{
	StoreSetting(kConvertKey, state);
	if (fMappingField == nullptr || fReplaceBox == nullptr)
		return;
	UIHierarchyLocker locker(fMappingField->Window());
	fMappingField->SetEnabled(state > 0);
	fReplaceBox->SetEnabled(state > 0);
	// Asks for both controls to be redrawn, so that the changed enabled state becomes visible.
	fMappingField->Invalidate(false);
	fReplaceBox->Invalidate(false);
}
