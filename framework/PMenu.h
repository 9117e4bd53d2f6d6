// The item model of popup menus: entries with labels, shortcuts, messages, marks and submenus.
#pragma once

#include <cstddef>

#include "PList.h"
#include "PPoint.h"
#include "PRect.h"
#include "PTypes.h"

class PLooper;
class PMenu;
class PMessage;
class PMenuItem;

// The user-interface layer shows menus: it installs one presenter at start-up. Without one a
// menu cannot open, and Go returns null.
class PMenuPresenter {
public:
	virtual ~PMenuPresenter() = default;
	// Shows the menu with its left-top at the screen point, owned by window (a window's looper,
	// or null for the active window), until it closes; the chosen plain item or null.
	virtual PMenuItem* Track(PMenu* menu, PPoint where, PLooper* window) = 0;
	// The item's rectangle as the menu lays it out, relative to the menu's first item; false
	// when the presenter cannot tell.
	virtual bool ItemFrame(const PMenu* menu, const PMenuItem* item, PRect* frame) = 0;
	// From any thread: closes the menu without a choice when it is open.
	virtual void Close(const PMenu* /*menu*/) {}
	// From any thread: closes without a choice the open menus that window owns, and those
	// opened without an owner.
	virtual void CloseMenusOf(const PLooper* /*window*/) {}
};

// Installs the presenter (null removes it); the previous one stays with its owner.
void SetMenuPresenter(PMenuPresenter* presenter);
PMenuPresenter* MenuPresenter();
// A window that is asked to close or quit ends its open menus first: its looper takes no
// message while a press holds it in a menu.
void CloseMenusOf(const PLooper* window);

// Modifier bits of a shortcut.
constexpr uint32 kMenuShift = 1;
constexpr uint32 kMenuCtrl = 2;
constexpr uint32 kMenuAlt = 4;
constexpr uint32 kMenuOption = 8;

// One entry; owned by the menu it is added to.
class PMenuItem {
public:
	// The message is copied (none for null); a shortcut of 0 gives none.
	PMenuItem(const char* label, const PMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// The same with a new message of that what code (none for 0).
	PMenuItem(const char* label, uint32 what, char shortcut = 0, uint32 modifiers = 0);
	// A null message: an entry without one.
	PMenuItem(const char* label, std::nullptr_t, char shortcut = 0, uint32 modifiers = 0);
	// An entry that opens submenu, which it does not own.
	PMenuItem(const char* label, PMenu* submenu);
	~PMenuItem();

	PMenuItem(const PMenuItem&) = delete;
	PMenuItem& operator=(const PMenuItem&) = delete;

	const char* Label() const { return fLabel; }
	// The label with the shortcut text after a TAB.
	const char* DisplayText() const { return fDisplayText; }
	PMenuItem* SetLabel(const char* label);
	bool IsEnabled() const { return fEnabled; }
	PMenuItem* SetEnabled(bool on);
	bool IsMarked() const { return fMarked; }
	// On an entry that opens a submenu, marks every entry of the submenu instead.
	PMenuItem* SetMarked(bool on);
	PMessage* Message() const { return fMessage; }
	PMenuItem* SetMessage(const PMessage* message);
	PMenu* Submenu() const { return fSubmenu; }
	PMenu* Menu() const { return fMenu; }
	char Shortcut() const { return fShortcut; }
	uint32 Modifiers() const { return fModifiers; }
	int32 CommandId() const { return fCommandId; }
	bool IsSeparator() const { return fSeparator; }
	// The item's rectangle relative to the first item of its menu, (0, 0, 0, 0) when the item is
	// in no menu or the menu cannot be laid out. Returns out.
	PRect Frame(PRect* out) const;

private:
	friend class PMenu;

	void _BuildDisplayText(bool doubleAmpersands);

	char* fLabel;
	char* fDisplayText;
	char fShortcut;
	uint32 fModifiers;
	PMenu* fSubmenu;
	PMenu* fMenu;
	PMessage* fMessage;
	bool fEnabled;
	bool fMarked;
	bool fSeparator;
	int32 fCommandId;
};

// A popup menu's entries in display order; separators are "---" placeholder items.
class PMenu {
public:
	// With an item string, adds its items (AddItems).
	explicit PMenu(const char* items = nullptr);
	// Deletes every item; submenus stay with whoever made them.
	~PMenu();

	PMenu(const PMenu&) = delete;
	PMenu& operator=(const PMenu&) = delete;

	// Opens the menu modally at a screen point (truncated to whole pixels) and returns the chosen
	// plain item of this menu or of two levels of its submenus, or null when the menu was
	// cancelled. Posts nothing and changes no marks.
	PMenuItem* Go(PPoint where, PLooper* window = nullptr);
	// From any thread: closes the menu when it is open; Go then returns null.
	void Close() const;

	// Building. A negative index appends; the menu owns the item.
	PMenu* AddItem(PMenuItem* item, int32 index = -1);
	PMenu* AddSubmenu(const char* label, PMenu* submenu);
	// Parts separated by '|': "-" a separator, "-x" a disabled item x, anything else an item.
	PMenu* AddItems(const char* items);
	PMenu* AddSeparator();
	// The removed item passes to the caller; null when it is not in the menu.
	PMenuItem* RemoveItem(PMenuItem* item);
	PMenuItem* RemoveItemAt(int32 index);
	void RemoveAllItems();

	// Marks
	void ClearMarks();
	void MarkItemsByLabel(const char* label);
	void MarkFirstByLabel(const char* label);

	// Finding
	PMenuItem* FindItem(const char* label) const;
	PMenuItem* FindMarked() const;
	PMenuItem* FindMarkedFrom(int32 index) const;
	PMenuItem* ItemAt(int32 index) const { return (PMenuItem*)fItems.ItemAt(index); }
	PMenuItem* ItemAtIndex(int32 index) const { return ItemAt(index); }
	int32 IndexOf(const PMenuItem* item) const { return fItems.IndexOf(item); }
	int32 CountItems() const { return fItems.CountItems(); }
	PMenu* Supermenu() const { return fSupermenu; }
	// The plain item with that command id, in this menu and two levels of submenus.
	PMenuItem* FindCommand(int32 commandId) const;

private:
	void _Mark(const char* label, bool firstOnly);
	PMenuItem* _FindCommand(int32 commandId, int32 depth) const;

	PList fItems;
	PMenu* fSupermenu;
};
