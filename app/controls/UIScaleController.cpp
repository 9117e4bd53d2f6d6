// The scale chooser: its parts, the choices made in them, the database listener and drops.
#include "UIScaleController.h"

#include <cstring>

#include "app/controls/DragCodes.h"
#include "framework/PMenu.h"
#include "music/NoteNames.h"
#include "music/ScaleDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

#include "ChooserDrops.h"
#include "ElementLocks.h"
#include "KeyboardFace.h"
#include "RecordMenu.h"
#include "UIKeyboard.h"

namespace {

// Lets the user pick a scale and its base note, and keeps the result in fScale. Choices in the
// menu or the note selector reach static callbacks, which find the controller through the part's
// user data, change fScale, refresh the keyboard and then post a message to the part's target.
// SetScale and drops go the other way: they put a given scale into the parts. A listener on the
// scale database refills the menu when the database changes. Keyboard and preview button are
// optional, so their pointers may be null.
constexpr const char* kPartName = "UISC";

UIElement* Row(float spacing)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, kPartName, 0, 0);
	row->SetSpacing(spacing);
	return row;
}

}  // namespace

UIScaleController::UIScaleController(PRect frame, const char* name, const char*, uint32 flags,
	uint32 what, uint32 previewWhat, PMessageCallback callback, void* cookie) :
	UIBackground(frame, name, 0, 1),
	fFlags(flags),
	fWhat(what),
	fPreviewWhat(previewWhat),
	fCallback(callback),
	fCookie(cookie),
	fTemplate(what),
	fBaseNote(nullptr),
	fScaleMenu(nullptr),
	fKeyboard(nullptr),
	fPreviewButton(nullptr),
	fDatabase(gScaleDB)
{
	// An empty name stands for "no scale set"; SetScale tests for it.
	fScale.fName[0] = '\0';
	fTemplate.AddPointer("scalecontroller", this);
	if (callback != nullptr)
		fTemplate.SetCallback(callback, cookie);
	SetColor(kChooserTransparent, false);
	SetFlags(Flags() | UI_FLAG_MOUSE_MOVED);
	SetLayoutMode(UI_LAYOUT_COLUMN);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	SetSpacing(0);

	// The static callbacks get the part and not the controller, so without the user data set below
	// they return without doing anything.
	fBaseNote = new UIMenuSelector("", "", nullptr, 0x8A, BaseNoteChanged);
	fBaseNote->SetName(kPartName);
	fBaseNote->SetSizing(50, 50, 10, 50, UI_SIZE_FIXED, 0);
	fBaseNote->SetUserData(this);
	fBaseNote->AddNoteNameItems(GetChordNotation() != 0);
	fBaseNote->SetHelpText("Base note of the scale.");
	fBaseNote->SetIntValue(0);

	fScaleMenu =
		new UIMenuField(PRect(), kPartName, nullptr, "Select", -1, nullptr, 3, ScaleMenuSelected);
	fScaleMenu->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	fScaleMenu->SetUserData(this);
	fScaleMenu->SetHelpText("Select a scale from the menu");
	// The template is complete at this point, with its pointer and callback, before it is handed
	// to the menu builder.
	_BuildScaleMenu(nullptr);
	fScaleMenu->UpdateLabelFromMarked();

	UIElement* chooserRow = Row(2);
	chooserRow->AddChildren(fBaseNote, fScaleMenu);
	// The compact form leaves out caption, preview button and keyboard, whatever the no-keyboard
	// flag says.
	if ((flags & kScaleControllerCompact) != 0)
		AddChild(chooserRow);
	else {
		UIElement* captionRow = Row(8);
		UIString* caption = new UIString("Scale", 0xFF787878, 1, 0x80FFFFFF, nullptr, 0xC3000);
		caption->SetName(kPartName);
		PMessage preview(previewWhat);
		preview.AddPointer("scalecontroller", this);
		fPreviewButton = new UIButton(PRect(0, 0, 9, 9), kPartName, "", &preview);
		SetKeyboardDecorations(fPreviewButton, 0xFF808080, 0xFF000000);
		fPreviewButton->SetStyle(kButtonToggle);
		fPreviewButton->SetSizing(9, 9, 9, 9, UI_SIZE_FIXED, 0.5f);
		fPreviewButton->SetHelpText("Preview scale using the scale preview instrument");
		captionRow->AddChildren(caption, fPreviewButton);
		UIElement* spacer =
			new UIElement(PRect(0, 0, 1, 1), kPartName, 0, 1, 1, 6, 6, UI_SIZE_FIXED, 0);
		AddChildren(captionRow, chooserRow, spacer);
		if ((flags & kScaleControllerNoKeyboard) == 0) {
			// One octave, 0 to 11, so that a pitch class is also its note number; at height 48 it
			// is 84 pixels wide. It isn't editable, so clicks leave the marks alone.
			fKeyboard = new UIKeyboard(0, 11, 48, false);
			fKeyboard->SetName(kPartName);
			AddChild(fKeyboard);
		}
		ForwardDragHovers(fPreviewButton, this);
	}
	ForwardDragHovers(fBaseNote, this);
	ForwardDragHovers(fScaleMenu, this);
	// Comes last because RebuildScaleMenu uses fScaleMenu without testing it.
	if (fDatabase != nullptr)
		fDatabase->AddListener(this, RebuildScaleMenu);
}

// Leaves the database it joined, through fDatabase and not the global, before taking the menu
// apart: a rebuild must not reach a controller that is going away.
UIScaleController::~UIScaleController()
{
	if (fDatabase != nullptr)
		fDatabase->RemoveListener(this);
	// The field deletes its menu but not the group submenus in it.
	ClearRecordMenu(fScaleMenu->Menu());
}

void UIScaleController::_BuildScaleMenu(const char* marked)
{
	BuildRecordMenu(fDatabase, fScaleMenu->Menu(), fWhat, marked, kRecordMenuUngroupedFirst,
		&fTemplate);
}

// The highlight is set after the marks and carries the root of the scale; the keyboard's own root
// note is not used. Callers change fScale first, as everything shown is read from it.
void UIScaleController::_RefreshKeyboard()
{
	if (fKeyboard == nullptr)
		return;
	fKeyboard->ClearMarks();
	for (int32 pitchClass = 0; pitchClass < 12; pitchClass++) {
		if (fScale.Contains(pitchClass))
			fKeyboard->SetMarked(pitchClass, true);
	}
	fKeyboard->SetHighlightNote(fScale.GetRoot(), true);
}

// A part that is not in a window posts nothing.
void UIScaleController::_Post(UIElement* from, PMessage* message)
{
	if (UIWindow* window = from->Window())
		(void)window->PostMessageTo(message, from->Target());
}

bool UIScaleController::AcceptsDrops() const
{
	return fScaleMenu->IsEnabled();
}

// The enabled state is kept in the parts, and AcceptsDrops reads it back from the scale menu.
void UIScaleController::SetEnabled(bool enabled)
{
	HierarchyScope hierarchy(this);
	fScaleMenu->SetEnabled(enabled);
	fBaseNote->SetEnabled(enabled);
	if (fKeyboard != nullptr)
		fKeyboard->SetEnabled(enabled);
	if (fPreviewButton != nullptr)
		fPreviewButton->SetEnabled(enabled);
}

// #pragma mark - Showing a scale

void UIScaleController::SetScale(const ::Scale* scale)
{
	HierarchyScope hierarchy(this);
	if (scale != nullptr) {
		fScale = *scale;
		// The new name goes into the copy, before the menu looks for an entry of that label; the
		// caller's scale is untouched.
		if (strcmp(fScale.fName, "None") == 0)
			fScale.SetName("Chromatic");
	} else
		fScale.fName[0] = '\0';
	const bool named = fScale.fName[0] != '\0';
	PMenu* menu = fScaleMenu->Menu();
	if (named) {
		menu->MarkItemsByLabel(fScale.fName);
		fScaleMenu->UpdateLabelFromMarked();
	} else {
		menu->ClearMarks();
		fScaleMenu->SetLabel("Not Set!");
	}
	const int32 root = fScale.GetRoot();
	// A root outside 0 to 11, or no scale at all, shows base note 0; fScale keeps its own root.
	fBaseNote->SetIntValue(named && root >= 0 && root < 12 ? root : 0);
	if (fKeyboard != nullptr) {
		fKeyboard->ClearMarks();
		if (named) {
			_RefreshKeyboard();
			fScaleMenu->UpdateLabelFromMarked();
		}
	}
	// Puts back the colour set at construction, so an accepted drop needs no ClearDropFeedback.
	SetColor(kChooserTransparent, true);
}

// Menu and base note selector go on showing the earlier choice, but the next RebuildScaleMenu uses
// the name stored here.
void UIScaleController::SetScaleQuiet(const ::Scale& scale)
{
	HierarchyScope hierarchy(this);
	fScale = scale;
	_RefreshKeyboard();
}

// #pragma mark - Choices

void UIScaleController::ScaleMenuSelected(UIMenuField* field, PMenuItem* entry)
{
	UIScaleController* self = static_cast<UIScaleController*>(field->UserData());
	const char* name = entry != nullptr && entry->Message() != nullptr
		? entry->Message()->GetString("name")
		: nullptr;
	if (self == nullptr || name == nullptr)
		return;
	HierarchyScope hierarchy(self);
	// The user picks a kind of scale and keeps the base note: with root 7, choosing "Major" gives
	// Major on root 7, whatever root the database record has. So the root is read before fScale is
	// replaced.
	const int32 root = self->fScale.GetRoot();
	::Scale chosen;
	if (gScaleDB != nullptr)
		(void)gScaleDB->GetScaleByName(name, &chosen);
	chosen.SetRoot(root);
	self->fScale = chosen;
	self->_RefreshKeyboard();
	// Posted last, so that a receiver reading Scale() finds the new choice.
	self->_Post(field, entry->Message());
}

void UIScaleController::BaseNoteChanged(UIMenuSelector* selector, int32)
{
	UIScaleController* self = static_cast<UIScaleController*>(selector->UserData());
	if (self == nullptr)
		return;
	HierarchyScope hierarchy(self);
	self->fScale.SetRoot(selector->IntValue());
	self->_RefreshKeyboard();
	// Uses the same code as the scale menu's template; the "note" field tells the receiver that
	// the base note changed.
	PMessage message(self->fWhat);
	message.AddPointer("scalecontroller", self);
	message.AddInt32("note", selector->IntValue());
	if (self->fCallback != nullptr)
		message.SetCallback(self->fCallback, self->fCookie);
	self->_Post(selector, &message);
}

void UIScaleController::NoteMenuSelected(UIMenuField* field, PMenuItem* entry)
{
	UIScaleController* self = static_cast<UIScaleController*>(field->UserData());
	int32 note = 0;
	// An entry without a "note" changes nothing and posts nothing.
	if (self == nullptr || entry == nullptr || entry->Message() == nullptr
		|| entry->Message()->FindInt32("note", &note) != P_OK)
		return;
	HierarchyScope hierarchy(self);
	self->fScale.SetRoot(note);
	self->_RefreshKeyboard();
	self->_Post(field, entry->Message());
}

void UIScaleController::RebuildScaleMenu(Database*, void* cookie)
{
	UIScaleController* self = static_cast<UIScaleController*>(cookie);
	// Runs on the thread that changes the database, hence both scopes, the looper's before the
	// hierarchy's.
	LooperScope looper(self);
	HierarchyScope hierarchy(self);
	PMenu* menu = self->fScaleMenu->Menu();
	ClearRecordMenu(menu);
	self->_BuildScaleMenu(self->fScale.fName);
	// When the current name is no longer in the menu, or none is set, "Major" is marked instead.
	// This changes the mark and the label, not fScale.
	if (menu->FindMarked() == nullptr)
		menu->MarkItemsByLabel("Major");
	self->fScaleMenu->UpdateLabelFromMarked();
}

// #pragma mark - Drops

void UIScaleController::MouseMoved(PPoint, UITransit transit, PMessage* dragMessage)
{
	ShowDropFeedback(this, transit, dragMessage, AcceptsDrops(), kDragScale, kDropFeedbackScale);
}

// Works from the controller itself or from a part at any depth. It relies on names: the
// controller's own name must differ from kPartName, or the climb passes it, and its first child
// must carry that name, as both kinds of row do. A null out just asks the question.
bool FindOwningScaleController(UIElement* element, UIScaleController** out)
{
	if (element == nullptr)
		return false;
	while (element != nullptr && strcmp(element->Name(), kPartName) == 0)
		element = element->Parent();
	if (element == nullptr || element->ChildAt(0) == nullptr
		|| strcmp(element->ChildAt(0)->Name(), kPartName) != 0)
		return false;
	UIScaleController* controller = dynamic_cast<UIScaleController*>(element);
	if (controller == nullptr)
		return false;
	if (out != nullptr)
		*out = controller;
	return true;
}

bool DropScaleOnController(UIElement* element, const PMessage* drop)
{
	UIScaleController* controller = nullptr;
	if (drop == nullptr || drop->what != kDragScale
		|| !FindOwningScaleController(element, &controller))
		return false;
	// The pointer came with a drag: only a scale of the database is taken.
	const ::Scale* scale = static_cast<const ::Scale*>(drop->GetPointer("scale"));
	// The record lookup comes before SetScale, which copies from the pointer; a pointer that
	// belongs to no record is refused.
	if (!controller->AcceptsDrops() || scale == nullptr || gScaleDB == nullptr
		|| gScaleDB->FindRecordByPayload(scale) == nullptr) {
		ClearDropFeedback(controller);
		return false;
	}
	controller->SetScale(scale);
	return true;
}
