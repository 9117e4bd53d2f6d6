// The inspector base: pages and their tab buttons, action buttons, the option "Close Inspector
// After Selection" and the panel's messages.
#include "UIInspector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/controls/EditorCodes.h"
#include "app/controls/GlyphImages.h"
#include "app/controls/LiveControls.h"
#include "app/controls/MidiRecording.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

namespace {

// These settings live on the root context, so inspectors under one root share them. The
// constructor reads the first six once and keeps copies, while the close option is read afresh at
// each use.
constexpr const char* kColourKey = "panelcolorhsv";
constexpr const char* kTransparencyKey = "paneltransparency";
constexpr const char* kInTimeKey = "panelinanimation";
constexpr const char* kOutTimeKey = "paneloutanimation";
constexpr const char* kActiveButtonKey = "active_button";
constexpr const char* kMinimizeKey = "button_minimize_level";
constexpr const char* kCloseOptionKey = "operations_close_inspector";
// The two alignments an action button changes between as the close option goes on and off. Its
// images stay set in both.
constexpr uint32 kWithCloseIcon = 0x135;
constexpr uint32 kLabelOnly = 0x121;

const char* TabHelp(int32 kind)
{
	switch (kind) {
		case kPageHelp:
			return "Show object help";
		case kPageProperties:
			return "Show object properties";
		case kPageActions:
			return "Show object actions";
		case kPageGenerator:
			return "Show generator properties";
		case kPageVariations:
			return "Show variations";
		case kPageMidiProperties:
			return "Show MIDI properties";
		case kPageMidiControllers:
			return "Show MIDI controllers";
		default:
			return nullptr;
	}
}

// The built-in icons of a page kind, normal and selected; none for a kind without.
bool KindIcons(int32 kind, const PBitmap** icon, const PBitmap** selected)
{
	Glyph normal;
	switch (kind) {
		case kPageHelp:
			normal = kGlyphHelp;
			break;
		case kPageProperties:
			normal = kGlyphProperties;
			break;
		case kPageActions:
			normal = kGlyphActions;
			break;
		case kPageGenerator:
			normal = kGlyphGenerator;
			break;
		case kPageVariations:
			normal = kGlyphVariations;
			break;
		case kPageMidiProperties:
			normal = kGlyphMidi;
			break;
		case kPageMidiControllers:
			normal = kGlyphControllers;
			break;
		default:
			// The caller's pointers stay as they were, so in AddPage a null icon remains null and
			// the tab joins those that show their label.
			return false;
	}
	// Each glyph's selected image follows it.
	*icon = GlyphImage(normal);
	*selected = GlyphImage((Glyph)(normal + 1));
	return true;
}

}  // namespace

UIInspector::UIInspector(Context* parent, const char* name, int32 option) :
	Context(parent, name, false),
	fDefaultKind(kPageProperties),
	fCurrentPage(0),
	fMinimizeLevel(0),
	fTitle(nullptr),
	fPanelColour(0),
	fTransparency(0.9f),
	fInTime(400000),
	fOutTime(200000),
	fOption(option),
	fWholeWindow(false),
	fKeepsClear(true)
{
	// From here on _Deliver accepts this address; a message arriving for an unregistered one is
	// dropped.
	RegisterLiveControl(this);
	Context* root = Root();
	// The setting holds packed HSV while the member holds RGB, so the default passes through the
	// conversion too.
	fPanelColour = PackedHSVToRGB((uint32)root->GetInt32(kColourKey, (int32)0xFF555BC9));
	fTransparency = root->GetFloat(kTransparencyKey, 0.9f);
	fInTime = root->GetInt32(kInTimeKey, 400000);
	fOutTime = root->GetInt32(kOutTimeKey, 200000);
	fDefaultKind = root->GetInt32(kActiveButtonKey, kPageProperties);
	fMinimizeLevel = root->GetInt32(kMinimizeKey, 0);
	panel.SetOwner(this);
}

UIInspector::~UIInspector()
{
	// This comes before any teardown: a message still queued for this inspector then fails the
	// check in _Deliver instead of reaching a half-destroyed object.
	UnregisterLiveControl(this);
	Root()->SetInt32(kMinimizeKey, fMinimizeLevel);
	// The pages and tabs outside the panel's tree are this inspector's to delete; the shown page
	// and the tabs go with the panel's tree.
	PList loose;
	// The parents are asked before the teardown, because elements in the panel's tree may no
	// longer exist after it.
	for (const PList* list : {&fPageContents, &fTabButtons}) {
		for (int32 i = 0; i < list->CountItems(); i++) {
			UIElement* element = (UIElement*)list->ItemAt(i);
			// An element added under two labels is in the list twice; the HasItem test keeps it
			// from being deleted twice.
			if (element->Parent() == nullptr && !loose.HasItem(element))
				loose.AddItem(element);
		}
	}
	// The panel goes first, storing the kind shown first.
	panel.Teardown();
	for (int32 i = 0; i < loose.CountItems(); i++)
		delete (UIElement*)loose.ItemAt(i);
	free(fTitle);
}

// The cookie is the plain address InspectorMessage stored, which may have outlived its inspector,
// so it is looked up among the live controls before it is used. The result is true even for a
// dropped message.
bool UIInspector::_Deliver(void* cookie, PMessage* message)
{
	if (cookie != nullptr && IsLiveControl(cookie))
		(void)static_cast<UIInspector*>(cookie)->MessageReceived(message);
	return true;
}

PMessage UIInspector::InspectorMessage(uint32 what)
{
	PMessage message(what);
	message.SetCallback(_Deliver, this);
	return message;
}

const PBitmap* UIInspector::CloseIcon(bool active)
{
	return GlyphImage(active ? kGlyphClosePressed : kGlyphClose);
}

// Returns false for a null message; the inspector's own codes return true, and whatever else
// arrives gets the answer of the base context.
bool UIInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kInspectorClose:
			panel.Close();
			return true;
		case kInspectorSelectPage: {
			// The old page is read before fCurrentPage changes, since SwitchPage needs both the
			// page to leave and the page to show.
			const int32 old = fCurrentPage;
			int32 index = 0;
			(void)message->FindInt32("index", &index);
			fCurrentPage = index;
			panel.SwitchPage(old, index);
			return true;
		}
		// The new state goes to the root first, where later buttons and CloseIfOptionSet find it.
		// Buttons already made here took their alignment at creation, so they are changed and
		// redrawn one by one.
		case kInspectorCloseOption: {
			int32 state = 0;
			(void)message->FindInt32("state", &state);
			Root()->SetInt32(kCloseOptionKey, state);
			for (int32 i = 0; i < fActionButtons.CountItems(); i++) {
				UIButton* button = ActionButtonAt(i);
				button->SetAlignment(state != 0 ? kWithCloseIcon : kLabelOnly);
				button->Invalidate(false);
			}
			return true;
		}
		case kMidiRecordRequestWhat:
		case kStructureChordPreview:
		case kStructureScalePreview: {
			// A chord or scale controller's record or preview button on a page: the window's
			// own handlers (the editor's) run the recordings and play the previews, not the
			// inspector it is addressed to.
			PMessage request(*message);
			// Both forms of address are cleared on the copy; left in place they would lead the
			// request back to the inspector. With no window the request is dropped, yet still
			// counts as handled.
			request.SetHandlerObject(nullptr);
			request.SetCallback(nullptr, nullptr);
			if (UIWindow* window = panel.Window())
				(void)window->PostMessage(&request);
			return true;
		}
		default:
			return Context::MessageReceived(message);
	}
}

// Keeps its own copy, so the caller's string may go afterwards. Null removes the title, and a
// pointer got from Title() ends with the next call.
void UIInspector::SetTitle(const char* title)
{
	free(fTitle);
	fTitle = title != nullptr ? strdup(title) : nullptr;
}

// Label and content are independent: without a label only a page is added, without content only a
// tab.
void UIInspector::AddPage(const char* label, int32 kind, const PBitmap* icon,
	const PBitmap* selectedIcon, UIElement* content)
{
	if (label != nullptr) {
		PMessage message = InspectorMessage(kInspectorSelectPage);
		// Taken before the tab joins the list, so the first tab gets 0, the second 1. The same
		// number fits the page list as long as every earlier page came with both a label and
		// content.
		message.AddInt32("index", fTabButtons.CountItems());
		// PageKindAt reads the kind back from this message; it is stored nowhere else in the
		// inspector.
		message.AddInt32("kind", kind);
		UIButton* tab = new UIButton(PRect(0, 0, 30, 30), "select", label, &message);
		tab->SetColor(0xFFFFFFFF);
		tab->SetLabelColors(0xFF33C1FF, 0xFF33C1FF);
		tab->SetStyle(kButtonToggle);
		// A page given no icon shows its kind's; a tab with neither shows its label.
		if (icon == nullptr && !KindIcons(kind, &icon, &selectedIcon))
			fLabelTabs.AddItem(tab);
		// The icon may be the caller's or the one KindIcons just filled in. A caller's icon
		// without a selected image serves for both states.
		if (icon != nullptr)
			tab->SetImages(icon, selectedIcon != nullptr ? selectedIcon : icon, nullptr);
		// The preferred size is worked out after the images are set, so that the width read back
		// below takes them into account.
		tab->CalcPreferredSize();
		float minWidth = 10;
		tab->GetSizing(&minWidth, nullptr, nullptr, nullptr, nullptr, nullptr);
		tab->SetSizing(10, minWidth, 22, 22, UI_SIZE_FIXED, 0.5f);
		if (const char* help = TabHelp(kind))
			tab->SetHelpText(help);
		fTabButtons.AddItem(tab);
	}
	if (content != nullptr) {
		content->SetTarget(this);
		fPageContents.AddItem(content);
	}
}

int32 UIInspector::PageKindAt(int32 index) const
{
	// An index without a tab gives -1, as does a message that holds no kind.
	const UIButton* tab = TabAt(index);
	const PMessage* message = tab != nullptr ? tab->Message() : nullptr;
	int32 kind = -1;
	if (message != nullptr)
		(void)message->FindInt32("kind", &kind);
	return kind;
}

void UIInspector::LeaveWindow()
{
	panel.LeaveWindow();
	// Pages not being shown lie outside the panel's tree, so leaving the window through the panel
	// does not reach them. Going through both lists keeps them from holding on to a window that is
	// about to go.
	for (const PList* list : {&fPageContents, &fTabButtons}) {
		for (int32 i = 0; i < list->CountItems(); i++)
			SetWindowRecursive((UIElement*)list->ItemAt(i), nullptr);
	}
}

void UIInspector::AddPropertiesPage(UIElement* content)
{
	AddPage("Properties", kPageProperties, nullptr, nullptr, content);
}

void UIInspector::AddActionsPage(UIElement* content)
{
	if (content != nullptr)
		content->SetSpacing(1);
	AddPage("Actions", kPageActions, nullptr, nullptr, content);
}

void UIInspector::AddHelpPage(const char* text)
{
	// Null text still makes a page, with an empty string on it.
	UIString* help = new UIString(text != nullptr ? text : "", nullptr, 0x00DEAA00);
	AddPage("Help", kPageHelp, nullptr, nullptr, help);
}

// Makes the button and lists it, but does not place it; that is left to the caller. Its press
// comes back through _Deliver as a message with the code given here.
UIButton* UIInspector::CreateActionButton(const char* label, uint32 what, float width)
{
	const PMessage message = InspectorMessage(what);
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), label, label, &message);
	button->SetStyle(button->Style() | kButtonHover);
	button->SetSizing(width, width, 10, 20, UI_SIZE_FIXED, 0);
	// The images are set whatever the option says, so that switching it later takes only a new
	// alignment.
	button->SetImages(CloseIcon(false), CloseIcon(true), nullptr);
	button->SetAlignment(Root()->GetInt32(kCloseOptionKey, 0) > 0 ? kWithCloseIcon : kLabelOnly);
	// As wide as asked, so that a page's buttons line up, unless the label needs more.
	button->CalcPreferredSize();
	float needed = width;
	button->GetSizing(&needed, nullptr, nullptr, nullptr, nullptr, nullptr);
	// Asked for 100 with a label needing 130, the button becomes 130 wide; with one needing 80 it
	// stays at 100.
	const float shown = std::max(width, needed);
	button->SetFlags(button->Flags() & ~(uint32)0x40000);
	button->SetSizing(shown, shown, 10, 20, UI_SIZE_FIXED, 0);
	// Being listed here is what lets a change of the close option reach the button.
	fActionButtons.AddItem(button);
	return button;
}

// The box starts from the stored setting, and a click posts the code that MessageReceived answers
// by storing the new state.
UICheckBox* UIInspector::AddCloseAfterSelectionOption()
{
	const PMessage message = InspectorMessage(kInspectorCloseOption);
	UICheckBox* box =
		new UICheckBox(PRect(0, 0, -1, -1), "", "Close Inspector After Selection", &message);
	box->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	box->SetValue(Root()->GetInt32(kCloseOptionKey, 0) != 0 ? 1 : 0);
	box->SetHelpText("You have the option to close the inspector after executing an operation.");
	return box;
}

// Reads the setting at the moment of the call, so a change made in another inspector under the
// same root counts as well.
void UIInspector::CloseIfOptionSet()
{
	if (Root()->GetInt32(kCloseOptionKey, 0) > 0)
		panel.Close();
}

void UIInspector::StorePageFrame(PRect frame, int32 index)
{
	// The range is checked after this substitution, because the current page may itself lie past
	// the last frame kept. Such a frame is dropped silently.
	if (index < 0)
		index = fCurrentPage;
	if (index >= 0 && index < kInspectorPageFrames)
		fPageFrames[index] = frame;
}

PRect UIInspector::PageFrame(int32 index) const
{
	// Unlike in StorePageFrame, a negative index does not mean the current page here; it gives an
	// empty default rect.
	if (index < 0 || index >= kInspectorPageFrames)
		return PRect();
	return fPageFrames[index];
}
