// The expression editor window: its tree, its handlers and the caller's wait.
#include "ExpressionEditorWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/controls/UIDoubleStringItem.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PSemaphore.h"
#include "framework/PStringUtils.h"
#include "graphics/PFontManager.h"
#include "music/ExpressionList.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIWindow.h"

namespace {

// Runs a window that edits an expression list in place, while the calling thread waits until the
// window is asked to close. The caller's stack holds the shared state; the window's handlers reach
// it through their cookie, change the list and then rebuild the rows from it. Rows, menu entries
// and list items keep the same order, so an index in one serves for the other. Closing releases a
// semaphore, after which the caller ends the window and the state can go.
constexpr uint32 kFieldStyle = 0x4E3;
constexpr float kValueColumn = 300;
// The position in this array is the mode's number: AddModeField marks entry i when the list's mode
// is i, and the handler stores the chosen index as the mode. Reordering the texts would change
// what a choice sets.
const char* const kModes[] = {"Select One Randomly", "Select One Randomly (Even Distribution)",
	"Select Top To Bottom", "Select Top To Bottom To Top"};

// Set only for a modal editor, and while it is set no further editor opens, modal or not.
std::atomic<bool> sOpen{false};
// The window opened last, or null once an editor was asked to quit.
std::atomic<UIWindow*> sWindow{nullptr};

// Lives on the stack of ExpressionEditorWindow, so it must outlast the window's thread. Only one
// of choice and value is set, depending on whether the list takes typed entries; the other stays
// null.
struct EditorState {
	ExpressionList* list = nullptr;
	UIWindow* window = nullptr;
	bool modal = false;
	UIList* values = nullptr;
	UIScrollGroup* scroller = nullptr;
	UIMenuField* mode = nullptr;
	UIMenuField* choice = nullptr;
	UITextControl* value = nullptr;
	UITextControl* weight = nullptr;
	PSemaphore* done = nullptr;
};

// The two modes that go through the list in order use no weights; the other modes count as
// weighted.
bool Ordered(int32 mode)
{
	return mode == kSelectTopToBottom || mode == kSelectTopToBottomToTop;
}

// Minimum and maximum are equal in both directions, which gives a spacer of fixed extent.
UIElement* Gap(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, 1, 1), "", 0, width, width, height, height, policy, 0);
}

UIButton* Button(const char* label, uint32 what, float minHeight, float maxHeight)
{
	UIButton* button = new UIButton(label, label, what);
	button->SetSizing(10, 300, minHeight, maxHeight, UI_SIZE_FIXED, 0);
	return button;
}

// The rows of the value list: every item's text and, in the weighted modes, its weight.
void Refresh(EditorState* state)
{
	UIHierarchyLocker locker(state->window);
	// Updates stay off while the rows are replaced, so the half-built list is not drawn. Every
	// path through this method reaches the call that turns them on again.
	state->window->EnableUpdates(false, false, false);
	state->values->RemoveAllItems();
	const bool weighted = !Ordered(state->list->Mode());
	char text[kNestedDescriptionSize];
	char weight[16];
	// One row for each item in list order. Add and Remove use the row index as the item index, so
	// rows must not be sorted or left out here.
	for (int32 i = 0; i < state->list->CountItems(); i++) {
		const ExpressionItem* item = state->list->ItemAt(i);
		item->Text(text);
		snprintf(weight, sizeof(weight), "%d", item->fWeight);
		state->values->AddItem(new UIDoubleStringItem(text, weighted ? weight : "", kValueColumn));
	}
	// The field is shown or hidden only when its state has to change. It keeps its text while
	// hidden, and Add still reads the weight from it.
	if (weighted && state->weight->IsHidden())
		state->weight->Show();
	else if (!weighted && !state->weight->IsHidden())
		state->weight->Hide();
	state->window->EnableUpdates(true, false, true);
}

// Inserts a copy of the choice (all its fields) with the weight before index.
void InsertChoice(ExpressionList* list, const ExpressionItem* choice, int32 weight, int32 at)
{
	// The order of weight and text differs between these insert calls, so a new kind needs its
	// arguments checked against its own method. A kind without a case inserts nothing.
	switch (choice->fKind) {
		case kExpressionInt:
			list->InsertInt(choice->fIntValue, weight, choice->fText, at);
			break;
		case kExpressionFloat:
			list->InsertFloat(choice->fFloatValue, weight, choice->fText, at);
			break;
		case kExpressionObject:
			list->InsertObject(choice->fObject, choice->fText, weight, at);
			break;
		case kExpressionLabelledInt:
			list->InsertLabelledInt(choice->fIntValue, choice->fText, weight, at);
			break;
		case kExpressionText:
			list->InsertText(choice->fText, weight, at);
			break;
		case kExpressionList:
			// The cast holds only for this kind, whose object is itself an expression list.
			list->InsertList(static_cast<ExpressionList*>(choice->fObject), weight, choice->fText,
				at);
			break;
		default:
			break;
	}
}

void Add(EditorState* state)
{
	ExpressionList* list = state->list;
	int32 at = state->values->CurrentSelection(0);
	// The new value goes right after the selected row. With four rows, selecting row 1 gives
	// position 2; selecting row 3, or nothing, gives -1, as there is no row to insert before.
	at = at < 0 || at + 1 >= state->values->CountItems() ? -1 : at + 1;
	// Text that is no number reads as 0, so "abc", "0" and "-5" all end up as weight 1.
	const int32 weight = std::max(1, (int32)strtol(state->weight->Text(), nullptr, 10));
	if (list->fFreeEntry) {
		const char* typed = state->value->Text() != nullptr ? state->value->Text() : "";
		if (list->fIntegerEntry) {
			const long value = strtol(typed, nullptr, 10);
			// Clamped as a long before the cast, so a number too big for int32 meets the bound
			// instead of wrapping. With bounds 0 and 127, "200" gives 127 and "abc" gives 0. The
			// inner max keeps the upper bound from falling below the lower one, which std::clamp
			// requires.
			const int32 clamped = (int32)std::clamp<long>(value, list->fIntMinimum,
				std::max(list->fIntMinimum, list->fIntMaximum));
			list->InsertInt(clamped, weight, list->fEntryFormat, at);
		} else {
			float value = strtof(typed, nullptr);
			// Written as a negated comparison so that a typed "nan" also lands on the minimum; a
			// plain less-than would let it through.
			if (!(value >= list->fFloatMinimum))
				value = list->fFloatMinimum;
			if (value > list->fFloatMaximum)
				value = list->fFloatMaximum;
			list->InsertFloat(value, weight, list->fEntryFormat, at);
		}
	} else {
		PMenu* menu = state->choice != nullptr ? state->choice->Menu() : nullptr;
		PMenuItem* marked = menu != nullptr ? menu->FindMarked() : nullptr;
		// AddRow fills the menu in the order of the list's choices, so the entry's index finds the
		// choice. Without a marked entry nothing is added.
		const ExpressionItem* choice =
			marked != nullptr ? list->ChoiceAt(menu->IndexOf(marked)) : nullptr;
		if (choice == nullptr)
			return;
		InsertChoice(list, choice, weight, at);
	}
	Refresh(state);
}

// Runs in the window's thread for its messages. Each change goes to the list first and the rows
// are then rebuilt from it, so the window shows what the list really holds.
bool Handle(void* cookie, PMessage* message)
{
	EditorState* state = static_cast<EditorState*>(cookie);
	switch (message->what) {
		// Done takes the same way out as closing the window, so the clean-up stays in
		// QuitRequested alone.
		case kExpressionDone:
			(void)state->window->PostWhat(P_QUIT_REQUESTED);
			break;
		case kExpressionRefresh:
			Refresh(state);
			break;
		case kExpressionModeChosen: {
			// The chosen mode is the list's from now on.
			PMenuItem* marked = state->mode->Menu()->FindMarked();
			if (marked != nullptr)
				state->list->SetMode(state->mode->Menu()->IndexOf(marked));
			Refresh(state);
			break;
		}
		case kExpressionAdd:
			Add(state);
			break;
		case kExpressionRemove: {
			const int32 index = state->values->CurrentSelection(0);
			// With no row selected, or if the list refuses the removal, the rows stay as they are.
			if (index >= 0 && state->list->RemoveItemAt(index))
				Refresh(state);
			break;
		}
		case kExpressionRemoveAll:
			// Takes the first item out until the list reports that there is none left.
			while (state->list->RemoveItemAt(0)) {
			}
			Refresh(state);
			break;
		default:
			break;
	}
	return true;
}

bool QuitRequested(void* cookie, PMessage*)
{
	EditorState* state = static_cast<EditorState*>(cookie);
	// A non-modal editor did not set the flag, so it must not clear one that belongs to a modal
	// editor.
	if (state->modal)
		sOpen.store(false);
	sWindow.store(nullptr);
	// Last: the caller wakes, ends the window and lets go of the state. The window does not
	// quit on its own: its thread would still be ending while the caller's state is gone.
	PSemaphore* done = state->done;
	(void)done->Release(1);
	return false;
}

// The field choosing the expression's mode.
void AddModeField(EditorState* state)
{
	ExpressionList* list = state->list;
	state->mode = new UIMenuField(PRect(0, 0, 1, 1), "sel", "Expression:", "Select", -1, nullptr,
		kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, nullptr);
	state->mode->SetSizing(10, 400, 10, 50, UI_SIZE_FIXED, 0);
	state->mode->SetUserData(state->window);
	for (int32 i = 0; i < 4; i++) {
		PMenuItem* item = new PMenuItem(kModes[i], kExpressionModeChosen);
		item->SetMarked(i == list->Mode());
		state->mode->Menu()->AddItem(item);
	}
	// Needs the entries in place, as the label is taken from the marked one.
	state->mode->UpdateLabelFromMarked();
}

// The list of values with their weights, in its scroller.
void AddValueList(EditorState* state)
{
	state->values = new UIList(PRect(0, 0, 360, 120), "tag_list",
		UI_LIST_SINGLE_SELECTION | UI_LIST_BACKGROUND_DESELECTS, nullptr);
	state->values->SetSizing(360, 360, 120, 540, UI_SIZE_FIXED, 0);
	UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(0x80282828),
		PColor(0x80282828), PColor(0x00FFFFFF), PColor(0x80282828));
	state->scroller = new UIScrollGroup(PRect(0, 0, 1, 1), "scroller", 0, 2, state->values, border);
	if (UIScrollbar* bar = state->scroller->ScrollBar(true)) {
		bar->SetSteps(23, 0, 0);
		bar->SetStyle(0);
	}
}

// The row that adds a value: typed in (with its bounds on the button) or chosen from the
// list's choices, with its weight where the mode has weights.
UIElement* AddRow(EditorState* state)
{
	ExpressionList* list = state->list;
	// Room for both bounds and the fixed characters around them: "Add [", "..", "]:" and the final
	// zero take 10 of the 16 extra.
	char label[kExpressionTextSize * 2 + 16] = "Add:";
	if (list->fFreeEntry) {
		// The bounds printed as items of the list print their values (a format that does not
		// fit the value is not used).
		ExpressionItem bound = {};
		bound.fKind = list->fIntegerEntry ? kExpressionInt : kExpressionFloat;
		StrCopy(bound.fText, list->fEntryFormat);
		char low[kExpressionTextSize], high[kExpressionTextSize];
		// Both the integer and the float field are filled, and the kind set above decides which
		// one is printed. For integer bounds 0 and 127 with a plain number format the button reads
		// "Add [0..127]:".
		bound.fIntValue = list->fIntMinimum;
		bound.fFloatValue = list->fFloatMinimum;
		bound.Text(low);
		bound.fIntValue = list->fIntMaximum;
		bound.fFloatValue = list->fFloatMaximum;
		bound.Text(high);
		snprintf(label, sizeof(label), "Add [%s..%s]:", low, high);
	}
	UIElement* addRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	UIButton* add = Button(label, kExpressionAdd, 24, 24);
	addRow->AddChild(add);
	if (list->fFreeEntry) {
		state->value = new UITextControl(PRect(0, 0, 100, 0), "tagaddvalue", "", 0, kFieldStyle,
			(const PMessage*)nullptr);
		state->value->SetText("");
		state->value->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
		addRow->AddChild(state->value);
	} else {
		state->choice = new UIMenuField(PRect(0, 0, 1, 1), "tagaddmenu", "", "Select", -1, nullptr,
			kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, nullptr);
		state->choice->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
		state->choice->SetUserData(state->window);
		char text[kNestedDescriptionSize];
		for (int32 i = 0; i < list->CountChoices(); i++) {
			PMenuItem* item = new PMenuItem(list->ChoiceAt(i)->Text(text), kExpressionChoice);
			// The first choice starts out marked, so Add has something to insert before the user
			// opens the menu.
			item->SetMarked(i == 0);
			state->choice->Menu()->AddItem(item);
		}
		state->choice->UpdateLabelFromMarked();
		addRow->AddChild(state->choice);
	}
	state->weight = new UITextControl(PRect(0, 0, 100, 0), "weightvalue", "Weight:", 48,
		kFieldStyle, (const PMessage*)nullptr);
	state->weight->SetText("1");
	state->weight->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	// With this flag the row closes up when an ordered mode hides the field.
	state->weight->SetFlags(state->weight->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	addRow->AddChild(state->weight);
	// Sets the state for the first layout; from then on Refresh follows the mode.
	if (Ordered(list->Mode()))
		state->weight->Hide();
	return addRow;
}

UIElement* BuildTree(EditorState* state)
{
	UIBackground* root = new UIBackground(PRect(0, 0, 400, 200), "proot", kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_ROW);
	root->SetSpacing(10);
	root->SetSizing(400, 4096, 100, 4096, 1, 0.5f);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	column->SetSpacing(10);

	// This call and the ones for the value list and the add row store their controls in the state.
	// They have to run before the column is put together, which takes the mode field and the
	// scroller from there.
	AddModeField(state);

	PFont* small = PFontManager::Get()->GetFont("system", 0, 7.5f, 0);
	UIString* header =
		new UIString("  VALUE                                        WEIGHT", small, 0xDEAA00);
	header->SetSizing(10, 300, 10, 30, UI_SIZE_FIXED, 0);

	AddValueList(state);

	UIElement* removeRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	removeRow->AddChildren(Button("Remove", kExpressionRemove, 10, 20),
		Button("Remove All", kExpressionRemoveAll, 10, 20));

	UIElement* addRow = AddRow(state);

	UIElement* doneRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	doneRow->AddChildren(new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 500, 1, 1, 0, 0),
		Button("Done", kExpressionDone, 10, 50));

	// The order of the arguments is the order from top to bottom.
	column->AddChildren(Gap(1, 10, UI_SIZE_FIXED), state->mode, header, state->scroller, removeRow,
		addRow, doneRow, Gap(1, 16, UI_SIZE_FIXED));
	root->AddChildren(Gap(10, 1, 0), column, Gap(10, 1, 0));
	return root;
}

}  // namespace

UIWindow* OpenExpressionEditor()
{
	return sWindow.load();
}

void ExpressionEditorWindow(ExpressionList* list, float x, float y, UIWindow* caller, bool modal)
{
	(void)caller;
	// Returns at once without a window, so the caller cannot tell a refused editor from one that
	// was closed.
	if (list == nullptr || sOpen.load())
		return;
	EditorState state;
	state.list = list;
	state.modal = modal;
	// Starts at 0, so the wait below blocks until QuitRequested releases it.
	PSemaphore done("expr", 0);
	state.done = &done;
	if (modal)
		sOpen.store(true);
	UIWindow* window = new UIWindow(PRect(x, y, x + 200, y + 200), "expeditorwindow",
		"Expression Editor", 3, UI_WINDOW_RESIZE_WIDTH | UI_WINDOW_RESIZE_HEIGHT);
	// The window was never shown, so it is deleted directly. The modal flag must be taken back as
	// well, or no editor could open again.
	if (window->InitCheck() != P_OK) {
		delete window;
		if (modal)
			sOpen.store(false);
		return;
	}
	state.window = window;
	// The handlers are in place before the window is shown, so the first refresh already finds
	// them.
	window->AddHandler(P_ANY_WHAT, Handle, &state);
	window->AddHandler(P_QUIT_REQUESTED, QuitRequested, &state);
	window->SetUserData(&state);
	// Not running yet: the tree is the window's alone until it is shown, which sizes the
	// window to it; the list is filled once the looper runs.
	window->SetRootElement(BuildTree(&state), false, true);
	(void)window->PostWhat(kExpressionRefresh);
	sWindow.store(window);
	// From here on the window's thread works on the state and the list, while this thread only
	// waits. That holds for a non-modal editor too: modal decides about further editors, not about
	// the wait.
	window->Show();
	// Until the window is asked to quit; its last handler releases the wait. Then the window
	// ends here, its looper gone before the state it used is.
	(void)done.Acquire(0xFFFFFFFF);
	window->Quit();
}
