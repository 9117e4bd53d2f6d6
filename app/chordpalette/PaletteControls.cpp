// The option controls the palette's three views share.
#include "PaletteControls.h"

#include "framework/PMenu.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "PaletteMessages.h"

namespace {

// Entries of the "Preview:" menu: the four modes, a separator, "Play Root Position".
constexpr int32 kPreviewModeEntries = 4;
// Counts the separator as an entry: the modes are 0 to 3, the separator is 4.
constexpr int32 kPlayRootEntry = 5;

// The index is the preview mode and is also added to kPreviewNoneWhat for the entry's message, so
// the order here, the mode values and the message codes have to agree.
const char* const kPreviewLabels[kPreviewModeEntries] = {"None", "Chord", "Chord+Bass",
	"Active Track"};
// Indexed by color mode. MakeColorField takes the first entries up to its count, so the List view,
// which asks for three, ends at "By Tonality".
const char* const kColorLabels[] = {"None", "By Harmony", "By Tonality", "By Common Notes",
	"By Chord Suggestion"};

// Elements taken out of the palette window by its rebuilds, not yet deleted.
PList sRetired;

// Without a window this reports no button held, and retired elements can then be deleted.
bool AnyButtonHeld()
{
	UIWindow* window = ChordPalette::window.load();
	UIMouseButton buttons = UIMouseButton::kNone;
	if (window != nullptr)
		(void)window->GetMouse(nullptr, &buttons);
	return buttons != UIMouseButton::kNone;
}

}  // namespace

const char* const kPreviewHelp =
	"Preview instrument and other preview options.\nNote: when 'Active Track' is selected, make "
	"sure\nthere is a track selected, otherwise preview will be silent.";
const char* const kColorHelp =
	"Select chord coloring options.\n\u2022 'Shade By Harmony': the darker the chord the more "
	"disharmonic\n\u2022 'Color By Tonality': you can view the tonality at a glance\n   Colors "
	"used:\n   - major: red\n   - minor: blue\n   - diminished: yellow\n   - augmented: cyan\n"
	"   - suspended: green\n";
const char* const kPaletteColorHelp =
	"Select chord coloring options.\n\u2022 'Shade By Harmony': the darker the chord the more "
	"disharmonic\n\u2022 'Color By Tonality': you can view the tonality at a glance\n   Colors "
	"used:\n   - major: red\n   - minor: blue\n   - diminished: yellow\n   - augmented: cyan\n"
	"   - suspended: green\n\u2022 'Color By Common Notes': the more common notes the chords "
	"have\n   the more intensity is used.\n\u2022 'Color By Chord Suggestion': based on the "
	"analysis of\n   thousands of musical pieces the possible next chords\n   are highlighted.";

PMessage CallbackMessage(uint32 what, PMessageCallback callback, void* cookie)
{
	PMessage message(what);
	message.SetCallback(callback, cookie);
	return message;
}

UICheckBox* MakeMidiInBox(bool on, PMessageCallback callback, void* cookie)
{
	PMessage message = CallbackMessage(kMidiInWhat, callback, cookie);
	UICheckBox* box = new UICheckBox(PRect(0, 0, 1, 1), "", "MIDI In", &message);
	box->SetHelpText("Enable chord selection from MIDI Input.");
	box->SetValue(on ? 1 : 0);
	return box;
}

UIMenuField* MakePreviewField(int32 previewMode, int32 playRootPosition, PMessageCallback callback,
	void* cookie)
{
	PMenu* menu = new PMenu();
	for (int32 i = 0; i < kPreviewModeEntries; i++) {
		PMessage message = CallbackMessage(kPreviewNoneWhat + (uint32)i, callback, cookie);
		menu->AddItem((new PMenuItem(kPreviewLabels[i], &message))->SetMarked(previewMode == i));
	}
	menu->AddSeparator();
	PMessage root = CallbackMessage(kPlayRootWhat, callback, cookie);
	menu->AddItem((new PMenuItem("Play Root Position", &root))->SetMarked(playRootPosition > 0));
	UIMenuField* field =
		new UIMenuField(PRect(0, 0, 1, 1), "", "Preview:", "Select", -1, menu, 0, nullptr);
	field->SetHelpText(kPreviewHelp);
	// The field shows the marked entry as its label; if the menu finds none marked, "Select"
	// remains.
	if (PMenuItem* marked = menu->FindMarked())
		field->SetLabel(marked->Label());
	return field;
}

UIMenuField* MakeColorField(int32 colorMode, uint32 firstWhat, int32 count, const char* help,
	PMessageCallback callback, void* cookie)
{
	PMenu* menu = new PMenu();
	for (int32 i = 0; i < count; i++) {
		// Entry i sends firstWhat + i, so the caller needs a run of consecutive message codes, one
		// for each entry shown.
		PMessage message = CallbackMessage(firstWhat + (uint32)i, callback, cookie);
		menu->AddItem((new PMenuItem(kColorLabels[i], &message))->SetMarked(colorMode == i));
	}
	UIMenuField* field = new UIMenuField(PRect(0, 0, 1, 1), "", "Color:", "Select", -1, menu,
		kMenuFieldMarkChosen, nullptr);
	field->SetHelpText(help);
	field->UpdateLabelFromMarked();
	return field;
}

void ShowPreviewMode(UIMenuField* field, int32 previewMode)
{
	if (field == nullptr)
		return;
	PMenu* menu = field->Menu();
	// Touches the four mode entries only, so the mark on "Play Root Position" is kept. A null
	// field, as before a view has made its menu, is accepted.
	for (int32 i = 0; i < kPreviewModeEntries; i++) {
		if (PMenuItem* item = menu->ItemAt(i))
			item->SetMarked(i == previewMode);
	}
	if (PMenuItem* marked = menu->FindMarked())
		field->SetLabel(marked->Label());
}

void ShowPlayRootPosition(UIMenuField* field, bool on)
{
	if (field == nullptr)
		return;
	if (PMenuItem* item = field->Menu()->ItemAt(kPlayRootEntry))
		item->SetMarked(on);
}

UIButton* MakeComplexityButton(bool more, int32 complexity, PMessageCallback callback, void* cookie)
{
	PMessage message = CallbackMessage(more ? kMoreWhat : kLessWhat, callback, cookie);
	UIButton* button = new UIButton(more ? "More" : "Less", &message);
	button->SetHelpText(more ? "Show more complex chords" : "Show less complex chords");
	button->SetSizing(30, 80, -1, -1, UI_SIZE_FIXED, 0);
	// Complexity runs from 0 to 5: at 5 "More" is disabled and at 0 "Less" is.
	button->SetEnabled(more ? complexity < 5 : complexity > 0);
	return button;
}

UIElement* MakeSpacer(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, width, height), "", 0, width, width, height, height, policy,
		0);
}

void SetTextColour(UIButton* button, uint32 colour)
{
	button->SetLabelColors(colour, colour);
}

// A color whose top byte, the alpha, is 0 counts as not given and the text color takes its place.
// SetDarkFace passes 0 for the off state, so its label color is used there, with white for the on
// state.
void SetStateColours(UIButton* button, uint32 text, uint32 off, uint32 on)
{
	button->SetLabelColors((off >> 24) != 0 ? off : text, (on >> 24) != 0 ? on : text);
}

void SetDarkFace(UIButton* button, uint32 label)
{
	button->SetColor(kPaletteDarkFace);
	button->SetOnColor(kPaletteDarkFaceOn);
	SetStateColours(button, label, 0, 0xFFFFFFFF);
}

HierarchyHold::HierarchyHold(UIElement* element) :
	fWindow(element != nullptr ? element->Window() : nullptr)
{
	// The window is kept only if the lock was obtained, so the destructor releases exactly what
	// was taken. A failed lock leaves an object that does nothing.
	if (fWindow != nullptr && !fWindow->LockHierarchy())
		fWindow = nullptr;
}

HierarchyHold::~HierarchyHold()
{
	if (fWindow != nullptr)
		fWindow->UnlockHierarchy();
}

void DeleteRetiredElements(bool force)
{
	// A retired control may still be in the middle of a press, so nothing is deleted while a mouse
	// button is down. Forcing skips this check, which is only right when no retired element can
	// still be in use.
	if (!force && AnyButtonHeld())
		return;
	for (int32 i = 0; i < sRetired.CountItems(); i++)
		delete (UIElement*)sRetired.ItemAt(i);
	sRetired.MakeEmpty();
}

void RetireChild(UIElement* parent, UIElement* child)
{
	if (parent == nullptr || child == nullptr)
		return;
	// Outside a window no mouse event can be passing through the child, so it is deleted at once
	// instead of waiting in the list.
	if (parent->Window() == nullptr) {
		parent->RemoveChild(child);
		delete child;
		return;
	}
	// Runs before the child joins the list, so the child survives this call even with no button
	// held. That matters when its own press handler leads here.
	DeleteRetiredElements(false);
	// Listed only once it has really left its parent; an element still attached would be deleted
	// while the parent holds it.
	if (parent->RemoveChild(child) == 0)
		sRetired.AddItem(child);
}

void RetireChildren(UIElement* parent)
{
	if (parent == nullptr)
		return;
	if (parent->Window() == nullptr) {
		parent->RemoveAllChildren(false);
		return;
	}
	DeleteRetiredElements(false);
	while (parent->CountChildren() > 0) {
		// Takes the last child first, so the others keep their places. A removal that fails ends
		// the loop, which would otherwise meet the same child forever.
		UIElement* child = parent->ChildAt(parent->CountChildren() - 1);
		if (parent->RemoveChild(child) != 0)
			break;
		sRetired.AddItem(child);
	}
}

ViewRebuild::ViewRebuild(UIWindow* window) : fWindow(window), fFailed(false)
{
	if (fWindow == nullptr)
		return;
	if (!fWindow->LockHierarchy()) {
		// Cleared so that Finish does not unlock what was never locked. fFailed tells this case
		// from a null window, which counts as success with nothing to do.
		fWindow = nullptr;
		fFailed = true;
		return;
	}
	// Drawing is held back from here to Finish, so the half-built view does not appear.
	fWindow->EnableUpdates(false, false, true);
}

void ViewRebuild::Finish()
{
	if (fWindow == nullptr)
		return;
	fWindow->EnableUpdates(true, false, true);
	// The layout is done while the hierarchy is still locked, so no other thread can change the
	// tree between the rebuild and the layout.
	fWindow->Relayout(2);
	fWindow->UnlockHierarchy();
	// Makes a second call do nothing, so the lock is released once.
	fWindow = nullptr;
}

UIElement* PrepareViewRoot(UIElement* root, bool create)
{
	if (create || root == nullptr)
		return new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
	// The root itself is kept and only emptied, so it holds its place in the window. When
	// creating, a new root is returned and an old one passed in is left untouched.
	RetireChildren(root);
	return root;
}
