// The editor window's "History" page: the versions of the open composition as a list, flat or
// as a tree of branches, and the buttons of the history commands (the window carries them out).
#pragma once

#include "framework/PTypes.h"

class EditorWindow;
class UIButton;
class UIElement;
class UIList;
class UITabGroup;

// Made with the window and deleted with it; the window's tree owns the page's elements.
// Window looper thread.
class EditorHistoryPage {
public:
	explicit EditorHistoryPage(EditorWindow& editor);

	EditorHistoryPage(const EditorHistoryPage&) = delete;
	EditorHistoryPage& operator=(const EditorHistoryPage&) = delete;

	UIElement* Build();
	// The list again from the history, and the buttons' states; takes the song lock.
	void Refresh();
	// The page is the main tab group's selected one.
	bool IsShown() const;
	// The version of the selected row, or -1.
	int32 SelectedVersion() const;
	// The version ID the selected row names, or -1, read from the list alone (the history may
	// no longer hold it). Under the window's hierarchy lock.
	int32 SelectedRowVersion() const;
	UIList* List() const { return fList; }
	// "Show Only Latest Versions": only the ends of branches.
	bool LatestOnly() const { return fLatestOnly; }
	void SetLatestOnly(bool on) { fLatestOnly = on; }
	// The page's buttons: Undo, Redo, Revert, Rename, Remove, Remove All Earlier Versions,
	// Remove All Later Versions; null for another index or before Build.
	UIButton* Button(int32 index) const;

	// The main tab group's activation hook and the list's selection hook.
	static void OnTabActivation(UITabGroup* group, int32 index, uint32 code);
	static void OnSelection(UIList* list, int32 code, int32 index);

	static constexpr int32 kButtonCount = 7;

private:
	void _UpdateButtons(int32 selected);

	EditorWindow& fEditor;
	UIList* fList = nullptr;
	UIButton* fButtons[kButtonCount] = {};
	bool fLatestOnly = false;
};
