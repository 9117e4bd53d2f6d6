// The popup menu item model: entries, display texts, item strings, marks and lookups.
#include "PMenu.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PMessage.h"

namespace {

// Command ids are never reused, so 0 never names an item.
int32 sNextCommandId = 1;

// A null text becomes an empty string, so labels can go to strcmp and std::string without a null
// check. The memory comes from strdup and must be released with free, not delete.
char* CopyText(const char* text)
{
	return strdup(text != nullptr ? text : "");
}

// Atomic because menus may be closed from threads other than the one that installed the presenter.
// It guards the pointer only, not the lifetime of the presenter behind it.
std::atomic<PMenuPresenter*> sPresenter{nullptr};

// Modifiers given to items that have no shortcut.
constexpr uint32 kNoShortcutModifiers = kMenuAlt;

}  // namespace

void SetMenuPresenter(PMenuPresenter* presenter)
{
	sPresenter.store(presenter);
}

PMenuPresenter* MenuPresenter()
{
	return sPresenter.load();
}

void CloseMenusOf(const PLooper* window)
{
	// Loaded once into a local, so the null test and the call use the same pointer even if
	// SetMenuPresenter runs in between.
	PMenuPresenter* presenter = MenuPresenter();
	if (presenter != nullptr)
		presenter->CloseMenusOf(window);
}

// #pragma mark - PMenuItem

PMenuItem::PMenuItem(const char* label, const PMessage* message, char shortcut, uint32 modifiers) :
	fLabel(CopyText(label)),
	fDisplayText(nullptr),
	fShortcut(shortcut),
	fModifiers(modifiers),
	fSubmenu(nullptr),
	fMenu(nullptr),
	fMessage(message != nullptr ? new PMessage(*message) : nullptr),
	fEnabled(true),
	fMarked(false),
	fSeparator(false),
	fCommandId(sNextCommandId++)
{
	_BuildDisplayText(true);
}

PMenuItem::PMenuItem(const char* label, uint32 what, char shortcut, uint32 modifiers) :
	PMenuItem(label, (const PMessage*)nullptr, shortcut, modifiers)
{
	if (what != 0)
		fMessage = new PMessage(what);
}

PMenuItem::PMenuItem(const char* label, std::nullptr_t, char shortcut, uint32 modifiers) :
	PMenuItem(label, (const PMessage*)nullptr, shortcut, modifiers)
{
}

PMenuItem::PMenuItem(const char* label, PMenu* submenu) :
	PMenuItem(label, (const PMessage*)nullptr, 0, 0)
{
	fSubmenu = submenu;
	// The delegated constructor has already built a text with ampersands doubled; this pass
	// replaces it, so "A&B" ends as "A&B" and not "A&&B".
	_BuildDisplayText(false);
}

PMenuItem::~PMenuItem()
{
	delete fMessage;
	free(fLabel);
	free(fDisplayText);
}

// Frees the previous text, so fDisplayText must be null or a strdup result on entry. Label "Save"
// with shortcut 'S' and kMenuShift | kMenuCtrl gives "Save", a TAB and "Ctrl-Shift-S": the order
// of the names is fixed here.
void PMenuItem::_BuildDisplayText(bool doubleAmpersands)
{
	std::string text(fLabel);
	// Modifiers show only beside a shortcut, so the kMenuAlt that AddItems gives its items adds no
	// text.
	if (fShortcut != 0) {
		text += '\t';
		if ((fModifiers & kMenuCtrl) != 0)
			text += "Ctrl-";
		if ((fModifiers & kMenuAlt) != 0)
			text += "Alt-";
		if ((fModifiers & kMenuShift) != 0)
			text += "Shift-";
		if ((fModifiers & kMenuOption) != 0)
			text += "Option-";
		if (fShortcut == ' ')
			text += "Space";
		else if (fShortcut == '\r')
			text += "Enter";
		else
			text += fShortcut;
	}
	// Doubling comes after the shortcut is appended, so a shortcut of '&' is doubled along with
	// the label.
	if (doubleAmpersands) {
		std::string doubled;
		for (char c : text) {
			doubled += c;
			if (c == '&')
				doubled += '&';
		}
		text = doubled;
	}
	free(fDisplayText);
	fDisplayText = strdup(text.c_str());
}

PMenuItem* PMenuItem::SetLabel(const char* label)
{
	// Copied before the old label is freed, so the item's own Label() may be passed in.
	char* copy = CopyText(label);
	free(fLabel);
	fLabel = copy;
	_BuildDisplayText(false);
	return this;
}

PMenuItem* PMenuItem::SetEnabled(bool on)
{
	fEnabled = on;
	return this;
}

PMenuItem* PMenuItem::SetMarked(bool on)
{
	// An entry in a menu that opens a submenu passes its mark on to the submenu's entries.
	if (fSubmenu != nullptr && fMenu != nullptr) {
		// This entry's own fMarked stays as it was. Nested submenu entries pass the mark further
		// down in the same way.
		for (int32 i = 0; i < fSubmenu->CountItems(); i++)
			fSubmenu->ItemAt(i)->SetMarked(on);
		return this;
	}
	fMarked = on;
	return this;
}

PMenuItem* PMenuItem::SetMessage(const PMessage* message)
{
	// Copied before the delete, so the item's own Message() is a valid argument.
	PMessage* copy = message != nullptr ? new PMessage(*message) : nullptr;
	delete fMessage;
	fMessage = copy;
	return this;
}

PRect PMenuItem::Frame(PRect* out) const
{
	PRect frame(0, 0, 0, 0);
	PMenuPresenter* presenter = MenuPresenter();
	PRect laidOut;
	if (fMenu != nullptr && presenter != nullptr && presenter->ItemFrame(fMenu, this, &laidOut))
		frame = laidOut;
	if (out != nullptr)
		*out = frame;
	return frame;
}

// #pragma mark - PMenu

PMenu::PMenu(const char* items) : fSupermenu(nullptr)
{
	if (items != nullptr)
		AddItems(items);
}

PMenu::~PMenu()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete ItemAt(i);
	fItems.MakeEmpty();
}

PMenuItem* PMenu::Go(PPoint where, PLooper* window)
{
	PMenuPresenter* presenter = MenuPresenter();
	if (presenter == nullptr)
		return nullptr;
	// Truncation is toward zero: 10.7 becomes 10 and -3.5 becomes -3.
	const PPoint whole(std::trunc(where.x), std::trunc(where.y));
	// A separator or an entry that opens a submenu also ends as null, since FindCommand passes
	// over both.
	PMenuItem* chosen = presenter->Track(this, whole, window);
	if (chosen == nullptr)
		return nullptr;
	// Only what this menu reaches counts: a presenter's stray answer is no choice.
	return FindCommand(chosen->CommandId()) == chosen ? chosen : nullptr;
}

void PMenu::Close() const
{
	PMenuPresenter* presenter = MenuPresenter();
	if (presenter != nullptr)
		presenter->Close(this);
}

PMenu* PMenu::AddItem(PMenuItem* item, int32 index)
{
	if (item == nullptr)
		return this;
	if (index < 0)
		fItems.AddItem(item);
	else
		fItems.AddItemAt(item, index);
	// A separator keeps a null menu, so its Frame is the zero rectangle. fSeparator must therefore
	// be set before the item is added.
	item->fMenu = item->fSeparator ? nullptr : this;
	return this;
}

PMenu* PMenu::AddSubmenu(const char* label, PMenu* submenu)
{
	PMenuItem* item = new PMenuItem(label, submenu);
	if (submenu != nullptr)
		submenu->fSupermenu = this;
	return AddItem(item);
}

// "Open|-Paste|-|Quit" adds Open, a disabled Paste, a separator and Quit. Empty parts count too:
// "A||B" adds three items, the middle one with an empty label.
PMenu* PMenu::AddItems(const char* items)
{
	if (items == nullptr)
		return this;
	const char* part = items;
	for (;;) {
		const char* end = strchr(part, '|');
		std::string text = end != nullptr ? std::string(part, end) : std::string(part);
		if (text == "-")
			AddSeparator();
		else if (!text.empty() && text[0] == '-') {
			PMenuItem* item = new PMenuItem(text.c_str() + 1, nullptr, 0, kNoShortcutModifiers);
			item->SetEnabled(false);
			AddItem(item);
		} else
			AddItem(new PMenuItem(text.c_str(), nullptr, 0, kNoShortcutModifiers));
		if (end == nullptr)
			break;
		part = end + 1;
	}
	return this;
}

PMenu* PMenu::AddSeparator()
{
	PMenuItem* item = new PMenuItem("---", nullptr, 0, kNoShortcutModifiers);
	item->fSeparator = true;
	return AddItem(item);
}

PMenuItem* PMenu::RemoveItem(PMenuItem* item)
{
	if (item == nullptr || !fItems.RemoveItem(item))
		return nullptr;
	// With no menu, Frame gives the zero rectangle, and SetMarked on a submenu entry marks the
	// entry itself.
	item->fMenu = nullptr;
	return item;
}

PMenuItem* PMenu::RemoveItemAt(int32 index)
{
	return RemoveItem(ItemAt(index));
}

void PMenu::RemoveAllItems()
{
	while (CountItems() > 0)
		delete RemoveItemAt(0);
}

void PMenu::ClearMarks()
{
	for (int32 i = 0; i < CountItems(); i++)
		ItemAt(i)->SetMarked(false);
}

// Clears and marks in one pass; a null label only clears. Each call has its own found, so with
// firstOnly a label present in both a menu and its submenu is marked once in each.
void PMenu::_Mark(const char* label, bool firstOnly)
{
	bool found = false;
	for (int32 i = 0; i < CountItems(); i++) {
		PMenuItem* item = ItemAt(i);
		item->SetMarked(false);
		if (item->Submenu() != nullptr) {
			item->Submenu()->_Mark(label, firstOnly);
			continue;
		}
		if (label != nullptr && strcmp(item->Label(), label) == 0 && !(firstOnly && found)) {
			item->SetMarked(true);
			found = true;
		}
	}
}

void PMenu::MarkItemsByLabel(const char* label)
{
	_Mark(label, false);
}

void PMenu::MarkFirstByLabel(const char* label)
{
	_Mark(label, true);
}

PMenuItem* PMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (int32 i = 0; i < CountItems(); i++) {
		if (strcmp(ItemAt(i)->Label(), label) == 0)
			return ItemAt(i);
	}
	return nullptr;
}

PMenuItem* PMenu::FindMarked() const
{
	return FindMarkedFrom(0);
}

// Searches depth first in display order. The index applies to this menu alone; submenus are
// searched from their start. An index past the end gives null.
PMenuItem* PMenu::FindMarkedFrom(int32 index) const
{
	for (int32 i = index < 0 ? 0 : index; i < CountItems(); i++) {
		PMenuItem* item = ItemAt(i);
		if (item == nullptr)
			continue;
		if (item->Submenu() != nullptr) {
			PMenuItem* marked = item->Submenu()->FindMarked();
			if (marked != nullptr && marked->IsMarked())
				return marked;
			continue;
		}
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

PMenuItem* PMenu::FindCommand(int32 commandId) const
{
	return _FindCommand(commandId, 0);
}

PMenuItem* PMenu::_FindCommand(int32 commandId, int32 depth) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		PMenuItem* item = ItemAt(i);
		if (item->Submenu() != nullptr) {
			// Depth 0 is the menu asked, so menus at depths 0, 1 and 2 are searched and anything
			// deeper is skipped.
			if (depth < 2) {
				PMenuItem* found = item->Submenu()->_FindCommand(commandId, depth + 1);
				if (found != nullptr)
					return found;
			}
			continue;
		}
		if (!item->IsSeparator() && item->CommandId() == commandId)
			return item;
	}
	return nullptr;
}
