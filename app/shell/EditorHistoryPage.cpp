// The "History" page: the versions of the open composition as a list, flat or as a tree of
// branches, with the buttons of the history commands, which the window's handler carries out.
#include "EditorHistoryPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "composition/History.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/containers/UIStringItem.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorWindow.h"

namespace {

// Theme colour codes of the page and of the rows that end a branch.
constexpr uint32 kPageColour = 0xDEF000;
constexpr uint32 kBranchEndColour = 0xDC8E87;
constexpr float kNameColumn = 120.0f;
// Between a version's time and its name.
constexpr float kColumnGap = 10.0f;

// Where the names stand: at kNameColumn, or further right when the rows' font draws the time
// wider (the widest digits, and the current version's mark).
float NameColumn()
{
	// A width the font call leaves at 0 or below 110 still gives 120, while a drawn width of 131
	// gives 141. The names therefore line up in one column and never run into the time.
	PText2 widest("8888-88-88 88:88:88 >", nullptr, 0xFF000000);
	int32 width = 0;
	widest.GetPreferredSize(&width, nullptr);
	return std::max(kNameColumn, (float)width + kColumnGap);
}

// These values index kButtons, fButtons and the enabled table of _UpdateButtons alike. Undo and
// Redo must stay 0 and 1, since Refresh sets them in its own loop, and the order must keep the two
// button rows contiguous: the first four, then the last three.
enum HistoryButtonIndex : int32 {
	kUndoButton = 0,
	kRedoButton,
	kRevertButton,
	kRenameButton,
	kRemoveButton,
	kRemoveEarlierButton,
	kRemoveLaterButton,
	kHistoryButtonCount
};
// The header sizes fButtons without seeing this enum, so a button added in one place only stops
// the build here.
static_assert(kHistoryButtonCount == EditorHistoryPage::kButtonCount);

struct ButtonKind {
	const char* label;
	uint32 what;
	const char* help;
};

// Entries stand in the order of HistoryButtonIndex; ButtonRow picks them by position, so a swapped
// entry would give a button another's command.
const ButtonKind kButtons[kHistoryButtonCount] = {
	{"Undo <Z>", kHistoryUndo,
		"This will undo your last change which\nmeans a step back in the history tree."},
	{"Redo <Y>", kHistoryRedo,
		"This will redo your last change which\nmeans a step forward in the history tree."},
	{"Revert", kHistoryRevert,
		"Revert to the selected time.\nIf you go back to a point of time and make\na "
		"modification that will automatically create\na new branch in the tree."},
	{"Rename", kHistoryRename, "Rename the selected revision to a more suitable description."},
	{"Remove", kHistoryRemove,
		"Remove the selected revision from the tree.\nThis will remove any files associated with "
		"that revision."},
	{"Remove All Earlier Versions", kHistoryRemoveEarlier,
		"If you do not need older versions,\nyou can free some space by removing the\nfiles "
		"associated with those old versions."},
	{"Remove All Later Versions", kHistoryRemoveLater,
		"You can remove newer versions than the selected one.\nThe current revision should be "
		"before the selection."},
};

constexpr const char* kLatestOnlyHelp =
	"Show only the end of branches in the history.\nIf you go back to a point of time and make "
	"a\nmodification that will automatically create\nanew branch in the tree. The end of "
	"the\nbranches are the latest versions.";

UIElement* Spacer(float width, float height)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, UI_SIZE_FIXED,
		0);
}

void SizeControl(UIElement* control)
{
	control->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
}

// Takes the whole button array, not a part of it: i runs from first, so a row begun at
// kRemoveButton fills slots 4 to 6.
UIElement* ButtonRow(UIButton** buttons, int32 first, int32 count)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_FIXED, 0);
	row->SetSpacing(6);
	for (int32 i = first; i < first + count; i++) {
		const ButtonKind& given = kButtons[i];
		UIButton* button = new UIButton(given.label, given.what);
		button->SetHelpText(given.help);
		SizeControl(button);
		// Nothing is selected in a new page, so every button starts disabled until Refresh and
		// _UpdateButtons find a version it can act on.
		button->SetEnabled(false);
		buttons[i] = button;
		row->AddChild(button);
	}
	return row;
}

// The version's name as the page shows it: without the mark of a continuous change.
const char* ShownName(const char* name)
{
	if (name == nullptr)
		return "";
	// Strips one leading mark at most and returns a pointer into the given string, so the result
	// lives only as long as name does.
	return name[0] == '*' ? name + 1 : name;
}

constexpr float kHistoryListMinHeight = 160;

}  // namespace

EditorHistoryPage::EditorHistoryPage(EditorWindow& editor) : fEditor(editor)
{
}

// Has to run before the page can show anything: it fills fList and fButtons, and until then
// Refresh returns early and the selection reads as -1. The list stays empty until the first
// Refresh.
UIElement* EditorHistoryPage::Build()
{
	UIBackground* page = new UIBackground(PRect(0, 0, 1, 1), "proot", kPageColour, 0);
	page->SetLayoutMode(UI_LAYOUT_ROW);
	page->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_PROPORTIONAL, 0);
	column->SetSpacing(6);

	fList = new UIList(PRect(0, 0, 260, 440), "historylist",
		UI_LIST_SINGLE_SELECTION | UI_LIST_BACKGROUND_DESELECTS, OnSelection);
	// Taller where there is room; as low as a few versions where the screen is small, so that
	// the page fits an 800 x 600 screen with the window's frame.
	fList->SetSizing(260, 2260, kHistoryListMinHeight, 2440, 0, 0);
	const PColor grey(40, 40, 40, 128);
	UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, grey, grey, ColorTransparent, grey);
	UIScrollGroup* scroller =
		new UIScrollGroup(PRect(0, 0, 276, 440), "vstscroller", 0, 2, fList, border);
	scroller->ScrollBar(true)->SetSteps(23, 0, 0);
	scroller->ScrollBar(true)->SetStyle(0);
	scroller->SetSizing(260, 2260, kHistoryListMinHeight, 2440, UI_SIZE_PROPORTIONAL, 0);

	UICheckBox* latest = new UICheckBox("Show Only Latest Versions", kHistoryLatestOnly);
	latest->SetHelpText(kLatestOnlyHelp);
	SizeControl(latest);
	// A newly built page starts with the full tree, whatever the flag held before.
	fLatestOnly = false;

	column->AddChildren(Spacer(1, 16), scroller, latest, ButtonRow(fButtons, kUndoButton, 4),
		ButtonRow(fButtons, kRemoveButton, 3), Spacer(1, 20));
	page->AddChildren(Spacer(16, 1), column, Spacer(16, 1));
	return page;
}

UIButton* EditorHistoryPage::Button(int32 index) const
{
	return index >= 0 && index < kHistoryButtonCount ? fButtons[index] : nullptr;
}

int32 EditorHistoryPage::SelectedVersion() const
{
	const int32 id = SelectedRowVersion();
	// A row can outlive its version when the history changes before the next Refresh, so the ID
	// counts only while the history still holds it.
	return id >= 0 && TheHistory().IndexOfVersion(id) >= 0 ? id : -1;
}

int32 EditorHistoryPage::SelectedRowVersion() const
{
	if (fList == nullptr)
		return -1;
	UIListItem* row = fList->ItemAt(fList->CurrentSelection(0));
	return row != nullptr ? (int32)(intptr_t)row->Data() : -1;
}

// Rebuilds all the rows instead of patching them, carrying the selection over by version ID
// because the old row objects go away.
void EditorHistoryPage::Refresh()
{
	UIWindow* window = fEditor.Window();
	if (window == nullptr || fList == nullptr)
		return;
	// Read before the rows are removed; afterwards the list could no longer tell which version was
	// selected.
	const int32 selected = SelectedVersion();
	History& history = TheHistory();
	UIListItem* currentRow = nullptr;
	int32 current = -1;
	if (!window->LockHierarchy())
		return;
	window->EnableUpdates(false, false, false);
	fList->SetAutoUpdate(false);
	// The count is read afresh each round, so it does not matter how many rows one removal takes
	// out of the tree.
	while (fList->CountItems() > 0)
		fList->RemoveItem(fList->ItemAt(0), true);
	// The song lock is taken inside the hierarchy lock; the window's tree lock comes first
	// throughout the editor. If the song cannot be locked the list stays empty, but the steps
	// below still turn updates on again and release the hierarchy.
	if (fEditor.LockSong()) {
		current = history.CurrentVersionID();
		PFont* bold = PFontManager::Get()->GetFont("systembold", 1, 0, 0);
		const float column = NameColumn();
		const int32 count = history.CountVersions();
		for (int32 n = 0; n < count; n++) {
			int32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, id = 0;
			int32 parent = 0;
			const char* name = nullptr;
			if (history.GetVersionInfo(n, &year, &month, &day, &hour, &minute, &second, &name, &id,
					&parent)
				!= P_OK)
				continue;
			// No later version on the branch marks its end. These rows get their own colour, and
			// they alone remain when only the latest versions are shown.
			const bool branchEnd = history.NextOnBranch(id) < 0;
			if (fLatestOnly && !branchEnd)
				continue;
			char text[64];
			// The year counts from 1900, so 124 prints as 2024; the month is printed as the
			// history gives it.
			snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d%s", (int)(year + 1900),
				(int)month, (int)day, (int)hour, (int)minute, (int)second,
				id == current ? " >" : "");
			UIStringItem* row = new UIStringItem(text);
			row->SetColumnText(column, ShownName(name), id == current ? bold : nullptr);
			// The ID itself is stored in the pointer, so there is nothing to free;
			// SelectedRowVersion casts it back.
			row->SetData((void*)(intptr_t)id);
			if (branchEnd)
				row->SetTextColors(kBranchEndColour, kBranchEndColour);
			UIListItem* under = nullptr;
			// Parent 0 means a version without one. The search sees only rows already added, so a
			// version whose parent has no row yet stands at the top level.
			if (!fLatestOnly && parent != 0) {
				for (int32 i = 0; i < fList->CountItems() && under == nullptr; i++) {
					UIListItem* candidate = fList->ItemAt(i);
					if ((int32)(intptr_t)candidate->Data() == parent)
						under = candidate;
				}
			}
			fList->AddItem(row, -1, under);
			if (id == current)
				currentRow = row;
			// A selected version that the filter hides matches no row, and the selection is then
			// lost.
			if (id == selected)
				fList->SelectItemAt(fList->IndexOf(row));
		}
		if (bold != nullptr)
			bold->Release();
		fEditor.UnlockSong();
	}
	fList->SetAutoUpdate(true);
	if (currentRow != nullptr)
		fList->ScrollToItem(currentRow);
	// Undo and Redo ask from -1 rather than from the selected row, so selecting another version
	// does not change them.
	for (int32 i = 0; i < 2; i++) {
		if (fButtons[i] == nullptr)
			continue;
		const int32 step = i == 0 ? history.PreviousOnBranch(-1) : history.NextOnBranch(-1);
		fButtons[i]->SetEnabled(step >= 0);
	}
	window->EnableUpdates(true, false, true);
	window->UnlockHierarchy();
	// Called after the unlock because it takes the hierarchy lock itself, and with the selection
	// read again, since the rebuild may have dropped it.
	_UpdateButtons(SelectedVersion());
}

void EditorHistoryPage::_UpdateButtons(int32 selected)
{
	History& history = TheHistory();
	const bool has = selected >= 0;
	// The two leading false values are only placeholders, as the loop below starts at Revert. With
	// versions 3, 5, 8 on one branch and 8 current, selecting 5 enables all five buttons;
	// selecting 8 leaves Remove and Remove All Later Versions disabled.
	const bool enabled[kHistoryButtonCount] = {false, false, has, has,
		has && selected != history.CurrentVersionID(),
		has && history.PreviousOnBranch(selected) >= 0, has && history.NextOnBranch(selected) >= 0};
	UIWindow* window = fEditor.Window();
	if (window == nullptr || !window->LockHierarchy())
		return;
	for (int32 i = kRevertButton; i < kHistoryButtonCount; i++) {
		if (fButtons[i] != nullptr)
			fButtons[i]->SetEnabled(enabled[i]);
	}
	window->UnlockHierarchy();
}

bool EditorHistoryPage::IsShown() const
{
	return fEditor.TabShown(kPageHistory);
}

void EditorHistoryPage::OnTabActivation(UITabGroup* group, int32 /*index*/, uint32 code)
{
	// The hook is static and gets no page, so it goes through the window instance; other tab
	// groups and other codes are ignored.
	EditorWindow* editor = EditorWindow::Instance();
	if (editor != nullptr && group == editor->MainTabGroup() && code == kTabSelected)
		editor->HistoryPage().Refresh();
}

void EditorHistoryPage::OnSelection(UIList* list, int32 code, int32 /*index*/)
{
	EditorWindow* editor = EditorWindow::Instance();
	if (editor == nullptr || list != editor->HistoryPage().fList)
		return;
	EditorHistoryPage& page = editor->HistoryPage();
	// Done before the early return, so that clearing the selection also disables the buttons.
	page._UpdateButtons(page.SelectedVersion());
	if (editor->Window() == nullptr || page.SelectedVersion() < 0)
		return;
	// Posted instead of called, so the hook returns to the list before the command runs. The
	// message carries no version ID.
	if (code == UI_LIST_ACTIVATED)
		(void)editor->Window()->PostWhat(kHistoryRevert);
	else if (code == UI_LIST_SELECTED)
		(void)editor->Window()->PostWhat(kHistoryReadAhead);
}
