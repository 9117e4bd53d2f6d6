// The chord chooser: its controls and their layout, its state, the root, bass and octave
// selectors, drop feedback and destruction.
#include "UIChordController.h"

#include <cstdio>
#include <cstring>

#include "app/controls/DragCodes.h"
#include "app/edits/EditorServices.h"
#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "music/Scale.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIButtonDecorations.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIWindow.h"

#include "KeyboardFace.h"
#include "UIKeyboard.h"

namespace {

// The name of the controller's inner elements, by which FindOwningChordController climbs out of
// them. An inner element with another name would stop the climb too early, and a controller with
// this name would not stop it at all.
constexpr const char* kInnerName = "UICC";
constexpr uint32 kTransparent = 0x00FFFFFF;
constexpr uint32 kChordDragColour = 0xFF99BBDD;
constexpr uint32 kOtherDragColour = 0xFFDDBBBB;
constexpr uint32 kCaptionColour = 0xFF787878;
constexpr uint32 kCaptionOutline = 0x80FFFFFF;
constexpr uint32 kCaptionFlags = 0xC3000;
constexpr uint32 kSelectorFlags = 0x8A;
constexpr uint32 kOctaveSelectorFlags = 0x18A;
constexpr int32 kKeyboardHighestNote = 35;
constexpr int32 kKeyboardKeyHeight = 48;
// Serves as "no value", for instance for an unspecified octave, where -1 could not since it is a
// real octave in that list.
constexpr int32 kNoValue = -100;

UIString* Caption(const char* text)
{
	UIString* caption =
		new UIString(text, kCaptionColour, kStringShadow, kCaptionOutline, nullptr, kCaptionFlags);
	caption->SetName(kInnerName);
	return caption;
}

UIElement* Group(int32 mode, float spacing)
{
	UIElement* group = new UIElement(mode, kInnerName, UI_SIZE_PROPORTIONAL, 0);
	// A negative spacing leaves the element's own default in place, as the header row does; 0 is a
	// real value and is set.
	if (spacing >= 0)
		group->SetSpacing(spacing);
	return group;
}

UIElement* Spacer(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, width, height), kInnerName, 0, width, width, height, height,
		policy, 0);
}

// The callbacks are static functions, so the owner is stored as user data for them to find the
// controller again. The same width is given as minimum and maximum, which keeps the selector from
// stretching.
UIMenuSelector* Selector(UIChordController* owner, uint32 flags, MenuSelectorCallback callback,
	float width, const char* help)
{
	UIMenuSelector* selector = new UIMenuSelector("", "", nullptr, flags, callback);
	selector->SetName(kInnerName);
	selector->SetSizing(width, width, 10, 50, UI_SIZE_FIXED, 0);
	selector->SetUserData(owner);
	selector->SetHelpText(help);
	return selector;
}

UIButton* SmallToggle(const PMessage* message, float weight, const char* help)
{
	UIButton* button = new UIButton(PRect(0, 0, 9, 9), kInnerName, "", message, nullptr);
	button->SetStyle(kButtonToggle);
	button->SetSizing(9, 9, 9, 9, UI_SIZE_FIXED, weight);
	button->SetHelpText(help);
	return button;
}

}  // namespace

UIChordController::UIChordController(PRect frame, const char* name, uint32 options,
	const char* /*caption*/, uint32 changeCode, uint32 previewCode) :
	UIBackground(frame, name, kTransparent, 1),
	fConstrained(false),
	fOptions(options),
	fShownRoot(kNoValue),
	fChord(nullptr),
	fScale(nullptr),
	fChangeCode(changeCode),
	fPreviewCode(previewCode),
	fChordMenu(nullptr),
	fBassSelector(nullptr),
	fOctaveSelector(nullptr),
	fRootSelector(nullptr),
	fInversionField(nullptr),
	fKeyboard(nullptr),
	fPreviewButton(nullptr),
	fRecordButton(nullptr),
	fEditRequest(nullptr),
	fEditing(false),
	fDestroyed(false),
	fDatabase(gChordDB)
{
	SetFlags(Flags() | UI_FLAG_MOUSE_MOVED);
	SetColor(kTransparent, true);
	// SetSizing replaces all values at once, so the last one is read first and handed back
	// unchanged.
	float cross = 0;
	GetSizing(nullptr, nullptr, nullptr, nullptr, nullptr, &cross);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, cross);
	// Both low option bits must be set for the single row: options 3 gives a row, options 1 or 2
	// alone a column. _BuildTree makes the same test and has to agree.
	SetLayoutMode((options & 3) == 3 ? UI_LAYOUT_ROW : UI_LAYOUT_COLUMN);
	_BuildControls();
	_BuildTree();
	// Registered last, so that a change in the database finds all the controls made. The pointer
	// is kept in fDatabase, and the destructor thus unregisters from the same database even if the
	// global one has been replaced.
	if (fDatabase != nullptr)
		fDatabase->AddListener(this, OnChordDatabaseChanged);
}

UIChordController::~UIChordController()
{
	// The order of the teardown matters: mark the controller as destroyed, wait for running
	// handlers, cut the ties to the database and the recorder, and free the menus and data last.
	// Freed earlier, they could still be in use by a handler or a notification.
	fDestroyed = true;
	fGuard.MarkDestroyed();
	// The formula box may be open with the window unlocked; its handler leaves without touching
	// the controller once the box has closed.
	fGuard.WaitIdle(
		[](void* cookie) {
			// A handler may be sitting in the open formula box, and the wait could not end before
			// the box does; closing it from here lets the handler return.
			UIChordController* self = (UIChordController*)cookie;
			if (self->fEditing && self->fEditRequest != nullptr)
				(void)CloseEditBox(self->fEditRequest);
		},
		this);
	if (fDatabase != nullptr)
		fDatabase->RemoveListener(this);
	// The record button's message gives out this controller's address and a callback as plain
	// pointers, so the recorder must drop them before the memory goes.
	if (EditorServices* editor = Editor())
		editor->ForgetMidiRecorder(this);

	// The chord menu's submenus belong to the controller: the field goes first, waiting for its
	// menu to close if it is open, so that no open menu still shows a submenu when it is freed.
	PList submenus;
	// The submenus are collected while the menu still exists; once the field is deleted there is
	// no menu left to ask for them.
	PMenu* menu = fChordMenu->Menu();
	for (int32 i = 0; i < menu->CountItems(); i++) {
		if (menu->ItemAt(i)->Submenu() != nullptr)
			submenus.AddItem(menu->ItemAt(i)->Submenu());
	}
	if (fChordMenu->Parent() != nullptr)
		(void)fChordMenu->Parent()->RemoveChild(fChordMenu);
	delete fChordMenu;
	for (int32 i = 0; i < submenus.CountItems(); i++)
		DeleteChordMenu((PMenu*)submenus.ItemAt(i));

	// Both are copies made by SetChord and SetConstrainScale and belong to the controller; either
	// may be null.
	delete fChord;
	delete fScale;
}

void UIChordController::_BuildControls()
{
	_BuildChordMenu();
	_BuildNoteSelectors();
	fInversionField =
		new UIMenuField(PRect(), kInnerName, nullptr, "Select", -1, nullptr, 0, OnInversionChosen);
	// The formula box runs inside the field's press: on a press thread of its own, so that the
	// window thread goes on delivering the keys the box needs.
	fInversionField->SetFlags(fInversionField->Flags() | UI_FLAG_PRESS_THREAD);
	fInversionField->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	fInversionField->SetUserData(this);
	fInversionField->SetHelpText(
		"Inversion of the chord.\nInversion is specified with a formula that contains octave "
		"offsets for the\nchord notes separated by semicolons.\nE.g. C4 Major [1;1;0] means that "
		"C4 and E4 is transposed up by an octave,\nso the chord consists of G4,C5,E5 (second "
		"inversion traditionally).\nNote that for a chord note several transpositions can be "
		"specified separated\nby a comma. E.g. C4 Major [-1,0;0,+1;0] means the C3,C4,E4,G4,E5 "
		"notes. ");
	_RebuildInversionMenu();

	// With the no-keyboard option fKeyboard stays null, so code that walks the controls has to
	// test for it, as SetEnabled does.
	if ((fOptions & kChordControllerNoKeyboard) == 0) {
		fKeyboard = new UIKeyboard(0, kKeyboardHighestNote, kKeyboardKeyHeight, false);
		fKeyboard->SetName(kInnerName);
	}
	_BuildRecordAndPreviewButtons();
}

void UIChordController::_BuildChordMenu()
{
	fChordMenu =
		new UIMenuField(PRect(), kInnerName, nullptr, "Select", -1, nullptr, 0, OnChordMenuChosen);
	fChordMenu->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	fChordMenu->SetUserData(this);

	// The chord menu's first content: the constrain entry unless the constraint is fixed, then
	// every stored chord.
	PMessage entry(fChangeCode);
	entry.AddPointer("chordcontroller", this);
	// The constrain entry exists only if neither option is set, and is then item 0 of the menu.
	// SetConstrainScale and ToggleAbsoluteChords rely on that position, so nothing may be put in
	// front of it.
	if ((fOptions & (kChordControllerAlwaysConstrained | kChordControllerOfferUnfit)) == 0) {
		entry.AddBool("constrain", true);
		char label[kChordNameSize + kScaleNameSize + 32];
		snprintf(label, sizeof(label), "Constrain To Scale \"%s %s\"", "", "None");
		fChordMenu->Menu()->AddItem(new PMenuItem(label, &entry));
		fChordMenu->Menu()->AddSeparator();
		fConstrained = false;
	} else
		fConstrained = true;
	FillChordMenu(nullptr);
	fChordMenu->UpdateLabelFromMarked();
}

void UIChordController::_BuildNoteSelectors()
{
	const bool flats = GetChordNotation() != 0;
	fRootSelector = Selector(this, kSelectorFlags, OnRootChosen, 50,
		"Root note of the chord.\nRoman numerals mean scale degrees.");
	fRootSelector->AddItem("-Absolute Notes:", kNoValue);
	fRootSelector->AddNoteNameItems(flats);
	fRootSelector->AddItem("-Relative Notes:", -101);
	fRootSelector->AddScaleDegreeItems();
	fRootSelector->SetIntValue(0);

	fOctaveSelector = Selector(this, kOctaveSelectorFlags, OnOctaveChosen, 46, "Optional octave");
	fOctaveSelector->AddItem("Octave Not Specified", kNoValue, "-");
	fOctaveSelector->AddItem("-", -200);
	// The space keeps this label from beginning with a dash, as the separator above and the
	// headings of the root list do.
	fOctaveSelector->AddItem(" -1", -1);
	for (int32 octave = 0; octave <= 9; octave++) {
		char label[4];
		snprintf(label, sizeof(label), "%d", (int)octave);
		fOctaveSelector->AddItem(label, octave);
	}
	fOctaveSelector->SetIntValue(0);

	fBassSelector = Selector(this, kSelectorFlags, OnBassChosen, 60,
		"Bass note of the chord.\nRoman numerals mean scale degrees.");
	// Here -1 means that the bass follows the root, and kNoValue belongs to the separator. In the
	// octave list it is the reverse: -1 is an octave and kNoValue the absence of one.
	fBassSelector->AddItem("Root", -1);
	fBassSelector->AddItem("-", kNoValue);
	fBassSelector->AddNoteNameItems(flats);
	fBassSelector->SetIntValue(0);
}

void UIChordController::_BuildRecordAndPreviewButtons()
{
	// The recorder reports by calling OnChordRecorded with this controller, both passed as
	// pointers in the message. The destructor therefore has to make the editor forget the
	// controller.
	PMessage record(kMidiRecordRequestWhat);
	record.AddPointer("recorder_instance", this);
	record.AddPointer("recorder_callback", reinterpret_cast<void*>(&OnChordRecorded));
	record.AddInt32("auto_start", 1);
	record.AddInt32("stop_seconds", 1);
	fRecordButton = SmallToggle(&record, 0.7f, "Record chord from MIDI input");
	SetDotDecorations(fRecordButton, 0xFFC46464, 0xFFF41414);

	PMessage preview(fPreviewCode);
	preview.AddPointer("chordcontroller", this);
	fPreviewButton =
		SmallToggle(&preview, 0.5f, "Preview chord using the chord preview instrument");
	SetKeyboardDecorations(fPreviewButton, 0xFF808080, 0xFF000000);
}

void UIChordController::_BuildTree()
{
	SetSpacing(0);
	UIElement* header = Group(UI_LAYOUT_ROW, -1);
	header->AddChildren(Caption("Chord"), fPreviewButton, fRecordButton);
	UIElement* selectors = Group(UI_LAYOUT_ROW, 2);
	selectors->AddChildren(fRootSelector, fOctaveSelector, fChordMenu);
	UIElement* chordColumn = Group(UI_LAYOUT_COLUMN, 0);
	chordColumn->AddChildren(header, selectors);

	UIElement* bassRow = Group(UI_LAYOUT_ROW, 2);
	bassRow->AddChild(fBassSelector);
	UIElement* bassColumn = Group(UI_LAYOUT_COLUMN, 0);
	bassColumn->AddChildren(Caption("Bass"), bassRow);

	UIElement* inversionColumn = Group(UI_LAYOUT_COLUMN, 0);
	inversionColumn->AddChildren(Caption("Inversion"), fInversionField);

	// In both arrangements the chord column is the first child and carries the inner name.
	// MouseMoved asks that child whether the controller is enabled, and FindOwningChordController
	// recognises a controller by its name, so it has to stay first.
	if ((fOptions & 3) == 3) {
		AddChildren(chordColumn, Spacer(4, 1, UI_SIZE_PROPORTIONAL), bassColumn,
			Spacer(4, 1, UI_SIZE_PROPORTIONAL), inversionColumn);
		return;
	}
	UIElement* lower = Group(UI_LAYOUT_ROW, 2);
	lower->AddChildren(bassColumn, inversionColumn);
	AddChildren(chordColumn, lower, Spacer(1, 6, UI_SIZE_FIXED), fKeyboard);
}

// #pragma mark - State

void UIChordController::SetChord(const ::Chord* chord)
{
	// The controller draws its chord and its colour on the window thread.
	UIHierarchyLocker hierarchy(Window());
	// Null drops the chord, a foreign chord is copied, and the caller keeps its own. Passing the
	// controller's own chord skips the copy but still rebuilds the menu, which serves after a
	// change made in place.
	if (chord == nullptr) {
		delete fChord;
		fChord = nullptr;
	} else if (chord != fChord) {
		if (fChord != nullptr)
			*fChord = *chord;
		else {
			fChord = new ::Chord();
			fChord->CopyFrom(*chord);
		}
	}
	BuildChordMenu(fChord);
	// Also takes away a drag colour that MouseMoved may have left.
	SetColor(kTransparent, true);
}

void UIChordController::SetConstrainScale(const Scale* scale)
{
	delete fScale;
	fScale = scale != nullptr ? new Scale(*scale) : nullptr;
	_ForgetReports();
	if (fScale == nullptr)
		return;
	if ((fOptions & (kChordControllerAlwaysConstrained | kChordControllerOfferUnfit)) == 0) {
		// The same option test as in _BuildChordMenu; under the other options item 0 is not the
		// constrain entry and must not be relabelled.
		PMenuItem* entry = fChordMenu->Menu()->ItemAt(0);
		if (entry != nullptr) {
			char note[kNoteNameSize];
			FormatNoteName(fScale->GetRoot(), note);
			char label[kNoteNameSize + kScaleNameSize + 32];
			snprintf(label, sizeof(label), "Constrain To Scale \"%s %s\"", note, fScale->GetName());
			entry->SetLabel(label);
			PMessage message(fChangeCode);
			message.AddPointer("chordcontroller", this);
			// The message carries the state that choosing the entry asks for, the opposite of the
			// present one: while unconstrained it says true.
			message.AddBool("constrain", !fConstrained);
			entry->SetMessage(&message);
		}
	}
	// An unconstrained list does not depend on the scale, so it is left as it is.
	if (fConstrained)
		BuildChordMenu(fChord);
}

// Flips the present state and ignores the argument, so two calls cancel each other out. A
// controller that is always constrained stays so.
void UIChordController::ToggleAbsoluteChords(bool /*constrain*/)
{
	if ((fOptions & kChordControllerAlwaysConstrained) != 0)
		return;
	fConstrained = !fConstrained;
	_ForgetReports();
	// With this option the menu has no constrain entry, and the mark would land on whatever item
	// comes first.
	if ((fOptions & kChordControllerOfferUnfit) == 0) {
		if (PMenuItem* entry = fChordMenu->Menu()->ItemAt(0))
			entry->SetMarked(fConstrained);
	}
	BuildChordMenu(fChord);
}

::Chord* UIChordController::ResolvedChord()
{
	// Gives null without a chord, the chord itself if it has an octave, and otherwise a copy with
	// the default octave, so that the chosen chord stays without one. The result belongs to the
	// controller, and the next call may overwrite the copy.
	if (fChord == nullptr)
		return nullptr;
	if (fChord->HasOctave())
		return fChord;
	fResolvedChord = *fChord;
	fResolvedChord.SetDefaultOctave();
	return &fResolvedChord;
}

void UIChordController::SetMenuWidth(float width)
{
	fChordMenu->SetSizing(10, width, 10, 50, UI_SIZE_FIXED, 0);
}

void UIChordController::SetEnabled(bool enabled)
{
	UIElement* controls[] = {fChordMenu, fRootSelector, fOctaveSelector, fKeyboard, fPreviewButton,
		fRecordButton, fBassSelector, fInversionField};
	for (UIElement* control : controls) {
		if (control != nullptr)
			control->SetEnabled(enabled);
	}
}

// #pragma mark - Messages

void UIChordController::_PostChange(PMessage* message, UIElement* from)
{
	// Without a window there is no looper to post to, and the change goes unreported. The handler
	// is the target of the control that was used, not that of the controller.
	UIWindow* window = Window();
	if (window == nullptr || message == nullptr)
		return;
	(void)window->PostMessageTo(message, from->Target());
}

// Reports the choice without changing the chord here; the receiver finds the controller by the
// pointer and the kind of change by the field's name, "note", "bass" or "octave".
void UIChordController::_PostSelectorValue(UIMenuSelector* selector, const char* field)
{
	PMessage message(fChangeCode);
	message.AddPointer("chordcontroller", this);
	message.AddInt32(field, selector->IntValue());
	_PostChange(&message, selector);
}

void UIChordController::OnRootChosen(UIMenuSelector* selector, int32 /*index*/)
{
	if (auto* self = (UIChordController*)selector->UserData())
		self->_PostSelectorValue(selector, "note");
}

void UIChordController::OnBassChosen(UIMenuSelector* selector, int32 /*index*/)
{
	if (auto* self = (UIChordController*)selector->UserData())
		self->_PostSelectorValue(selector, "bass");
}

void UIChordController::OnOctaveChosen(UIMenuSelector* selector, int32 /*index*/)
{
	if (auto* self = (UIChordController*)selector->UserData())
		self->_PostSelectorValue(selector, "octave");
}

// #pragma mark - Drops

void UIChordController::MouseMoved(PPoint /*point*/, UITransit transit, PMessage* dragMessage)
{
	// A paint that another thread holding the hierarchy lock makes reads the colour.
	UIHierarchyLocker hierarchy(Window());
	if (transit == UITransit::kExited) {
		SetColor(kTransparent, true);
		return;
	}
	// Entering and moving within look alike: a drag shows what a drop would do.
	UIElement* first = ChildAt(0);
	// A plain mouse move or a disabled controller leaves the colour as it is; leaving the area is
	// handled above and clears it in either case.
	if (dragMessage == nullptr || first == nullptr || !first->IsEnabled())
		return;
	SetColor(dragMessage->what == kDragChord ? kChordDragColour : kOtherDragColour, true);
}

// Accepts the controller itself or an element inside it. On failure the output is left untouched,
// and it may be null if the answer alone is wanted.
bool FindOwningChordController(UIElement* element, UIChordController** out)
{
	if (element == nullptr)
		return false;
	UIElement* candidate = element;
	// Climbs to the topmost element with the inner name and takes its parent. In the column
	// arrangement the bass selector leads through its row, the bass column and the lower row to
	// the controller, whose different name ends the loop. An inner element not yet in a controller
	// ends with null.
	if (strcmp(element->Name(), kInnerName) == 0) {
		while (
			candidate->Parent() != nullptr && strcmp(candidate->Parent()->Name(), kInnerName) == 0)
			candidate = candidate->Parent();
		candidate = candidate->Parent();
		if (candidate == nullptr)
			return false;
	}
	UIElement* first = candidate->ChildAt(0);
	if (first == nullptr || strcmp(first->Name(), kInnerName) != 0)
		return false;
	// The names alone prove nothing about the type, so the cast has the last word.
	UIChordController* controller = dynamic_cast<UIChordController*>(candidate);
	if (controller == nullptr)
		return false;
	if (out != nullptr)
		*out = controller;
	return true;
}

// A comparison in the style of qsort for an array of chord pointers: the arguments point to the
// array's elements, hence the double indirection. The lower first interval comes first, 3 before
// 4, and equal ones go by name. No element may be null.
int CompareChords(const void* first, const void* second)
{
	const ::Chord* a = *(const ::Chord* const*)first;
	const ::Chord* b = *(const ::Chord* const*)second;
	const int16 x = a->IntervalAt(0);
	const int16 y = b->IntervalAt(0);
	if (x != y)
		return x < y ? -1 : 1;
	return strcmp(a->GetName(), b->GetName());
}
