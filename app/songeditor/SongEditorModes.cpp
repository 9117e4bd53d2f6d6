// The editing modes: the menu the ENV button opens, the change of mode and the mode's icon and
// the group track's button on the toolbar.
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEditorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/inspectors/ToolbarIcons.h"
#include "app/songview/SongView.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "graphics/PFontManager.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIWindow.h"

#include "ModeToolbar.h"
#include "SongEditorContext.h"
#include "SongEditorFonts.h"

namespace {

// The menu is kMenuWidth wide and one kEntryHeight per mode high: four entries of 34 make it 300
// by 136.
constexpr float kEntryHeight = 34;
constexpr float kMenuWidth = 300;
// The modes offered in the menu, one fewer than kSongEditorModeIcons: the fifth icon has no entry
// here.
constexpr int32 kModeCount = 4;
// The menu is built with this name and looked up by it to close it or to steer it by keys, so no
// other element in the window's layers may bear it.
constexpr const char* kMenuName = "editing moded";
// The bar at the left edge of the current mode's entry.
constexpr float kMarkWidth = 4;
constexpr uint32 kMarkColour = 0xFFE0A020;
constexpr int32 kKeyEnter = 10;
constexpr int32 kKeyReturn = 13;
constexpr int32 kKeyUp = 30;
constexpr int32 kKeyDown = 31;

// Closes the open mode menu; false when none is open. Found by its name, since the window
// closes the menu by itself at a press outside it or at Escape.
bool CloseModeMenu(UIWindow* window)
{
	// The lock spans both the search and the removal, so the menu found is still there when its
	// layer goes. A lock that can't be had also gives false.
	UIHierarchyLocker locker(window);
	if (!locker.IsLocked())
		return false;
	UIElement* menu = window->FindElementInLayers(kMenuName);
	if (menu == nullptr)
		return false;
	window->RemoveLayerOf(menu, true);
	return true;
}

// The label and second text form the button's two lines. The key is only drawn at the entry's
// right edge; nothing here binds it.
struct ModeEntry {
	const char* label;
	const char* second;
	const char* key;
	const char* help;
};

// An entry's index is the mode number its button sends and the index of its icon, so the order
// can't change on its own.
const ModeEntry kModes[kModeCount] = {
	{"Phrase Editing Mode", "Work with phrases", "F1",
		"Add, move, resize, transpose, copy phrases...\nThis is the mode that you'll use the "
		"most."},
	{"Note Editing Mode", "Add, remove and modify phrase notes", "F2",
		"In note editing mode variations are removed temporarily\nfrom the phrases and the "
		"original unresized phrase is shown.\nNotes edited in a generated phrase will turn it to "
		"an ordinary\nphrase without the generator properties."},
	{"Global Phrase Envelope Editing Mode", "Edit the global phrase envelope", "F3",
		"Phrases may follow an envelope\nwhen their magnet option is set appropriately.\nBy "
		"default tracks use the global phrase\nenvelope, but they can also override it.\nThe "
		"global phrase envelope is always\ndrawn with black color."},
	{"Phrase Envelope Editing Mode", "Edit the envelope for each track", "F4",
		"Phrases may follow an envelope\nwhen their magnet option is set appropriately.\nBy "
		"default tracks use the global phrase\nenvelope, but they can also override it.\nThe "
		"global phrase envelope is always\ndrawn with black color, track envelopes are\ndrawn "
		"with the track color.\nOnce edited, you can return to use the global\nenvelope by "
		"clicking with the right mouse\nbutton and selecting the option offered."},
};

}  // namespace

// Modes 0 to 3 take consecutive icons, so mode 2 gets kIconPhraseMode + 2; index 4 takes
// kIconFifthMode.
void SongEditorContext::_MakeModeIcons()
{
	for (int32 mode = 0; mode < kSongEditorModeIcons; mode++) {
		const int32 icon = mode < kModeCount ? kIconPhraseMode + mode : kIconFifthMode;
		fModeIcons[mode] = const_cast<PBitmap*>(ToolbarIconBitmap(icon));
	}
}

// Null for a mode out of range, on which ShowModeIcon relies to leave the button as it is.
const PBitmap* SongEditorContext::ModeIcon(int32 mode) const
{
	return mode >= 0 && mode < kSongEditorModeIcons ? fModeIcons[mode] : nullptr;
}

// Builds the menu afresh at each opening, with one button per mode whose message carries the
// mode's number to this context.
void SongEditorContext::ShowModeMenu()
{
	UIButton* anchor = fControls.modeButton;
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	if (anchor == nullptr || window == nullptr)
		return;
	// A second press on the button closes the menu it opened.
	if (CloseModeMenu(window)) {
		fModeMenuLayer = nullptr;
		return;
	}
	UIBackground* menu = new UIBackground(PRect(0, 0, kMenuWidth, kModeCount * kEntryHeight),
		kMenuName, 0xFF808080, 0);
	PMessage choice(kSongEditorModeChange);
	choice.SetHandlerObject(this);
	const int32 current = fSongView->EditMode();
	for (int32 mode = 0; mode < kModeCount; mode++) {
		const ModeEntry& entry = kModes[mode];
		(void)choice.ReplaceInt32("mode", mode);
		// Mode 2, for example, spans 68 to 102.
		const float top = kEntryHeight * (float)mode;
		UIButton* button =
			new UIButton(PRect(0, top, kMenuWidth, top + kEntryHeight), "", entry.label, &choice);
		button->SetStyle(button->Style() | kButtonHover | kButtonTwoLines);
		button->SetSecondText(entry.second);
		button->SetShowSecondText(true);
		button->SetAlignment(kAlignImageBeforeText | kAlignTextLeft);
		button->SetImages(ModeIcon(mode), ModeIcon(mode), nullptr);
		button->SetFonts(SongEditorFonts::ButtonLabel(), SongEditorFonts::ButtonSecondText());
		button->SetHelpText(entry.help);
		// The children's rectangles include top as the button's own does: they are given in the
		// menu's coordinates, not from the button's corner.
		UIString* key =
			new UIString(PRect(kMenuWidth - 16, top + 18, kMenuWidth, top + kEntryHeight), nullptr,
				entry.key, nullptr, 0xDEAA00);
		button->AddChild(key);
		// The current mode is marked, and the keys start from it.
		if (mode == current) {
			// The bar is a child of its own, apart from the button's value, so it stays on the
			// current mode while the arrows move the highlight.
			button->AddChild(new UIBackground(PRect(0, top + 4, kMarkWidth, top + kEntryHeight - 4),
				nullptr, kMarkColour, 0));
			(void)button->SetValue(1);
		}
		menu->AddChild(button);
	}
	// The menu hangs from the button's lower left corner.
	const PRect frame = anchor->Frame();
	// Held until a mode is chosen: a press outside every layer, or Escape, closes the menu and
	// deletes it.
	fModeMenuLayer = window->AddLayer(menu, PPoint(frame.left, frame.bottom), 1.0f, 0, false,
		window->PageMask(), true, false, false, false, true);
	// Without a layer nothing has taken the menu over, so it is deleted here.
	if (fModeMenuLayer == nullptr)
		delete menu;
	window->InvalidateAll();
}

// The highlight is kept nowhere but in the entries' values: the arrows rewrite them, and Return
// and Enter read them to find the button to press.
bool SongEditorContext::HandleModeMenuKey(int32 key)
{
	const bool arrow = key == kKeyUp || key == kKeyDown;
	if (!arrow && key != kKeyReturn && key != kKeyEnter)
		return false;
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	if (window == nullptr)
		return false;
	UIButton* chosen = nullptr;
	{
		UIHierarchyLocker locker(window);
		if (!locker.IsLocked())
			return false;
		UIElement* menu = window->FindElementInLayers(kMenuName);
		// The keys work only if the menu's direct children are exactly the mode buttons, in mode
		// order. A separator or heading added to the menu would make this return false.
		if (menu == nullptr || menu->CountChildren() != kModeCount)
			return false;
		UIButton* entries[kModeCount] = {};
		int32 highlighted = -1;
		for (int32 mode = 0; mode < kModeCount; mode++) {
			entries[mode] = dynamic_cast<UIButton*>(menu->ChildAt(mode));
			if (entries[mode] == nullptr)
				return false;
			// The first entry with a non-zero value counts as the highlighted one.
			if (entries[mode]->Value() != 0 && highlighted < 0)
				highlighted = mode;
		}
		if (arrow) {
			// From the highlighted entry (the current mode's when the pointer took it away),
			// round the menu's ends.
			const int32 from = highlighted >= 0 ? highlighted : fSongView->EditMode();
			// Up adds 3 instead of subtracting 1, which keeps the remainder from going negative:
			// from 0 it gives 3, and Down from 3 gives 0.
			const int32 step = key == kKeyUp ? kModeCount - 1 : 1;
			const int32 next = ((from < 0 ? 0 : from) + step) % kModeCount;
			// Every entry is set, so just one stays highlighted.
			for (int32 mode = 0; mode < kModeCount; mode++)
				(void)entries[mode]->SetValue(mode == next ? 1 : 0);
			return true;
		}
		// With nothing highlighted the key is still used up, and the menu stays open.
		if (highlighted < 0)
			return true;
		chosen = entries[highlighted];
	}
	// Pressed after the block has ended, so this function no longer holds the hierarchy lock when
	// the button acts.
	chosen->PressFromKeys();
	return true;
}

// Closes the menu first, then sets the mode and rebuilds the toolbar for it. The mode isn't
// checked for its range here.
void SongEditorContext::ChangeMode(int32 mode)
{
	UIWindow* window = fSongView != nullptr ? fSongView->Window() : nullptr;
	// The window may have closed the menu itself already.
	if (window != nullptr)
		(void)CloseModeMenu(window);
	fModeMenuLayer = nullptr;
	// The notice lives until the function returns, so it spans both the change of mode and the
	// toolbar's rebuilding.
	ChangeNotice notice(Root(), true);
	(void)SetPhraseEnvelopeModeOfEditingMode(mode);
	fToolbar->Build(mode);
}

// Changes only the toolbar button's picture, not the mode; without a button or an icon it does
// nothing.
void SongEditorContext::ShowModeIcon(int32 mode)
{
	UIButton* button = fControls.modeButton;
	const PBitmap* icon = ModeIcon(mode);
	if (button == nullptr || icon == nullptr)
		return;
	UIHierarchyLocker locker(button->Window());
	button->SetImages(icon, icon, nullptr);
	button->Invalidate(false);
}

void SongEditorContext::EnableGroupButton(bool enable)
{
	UIButton* button = fControls.groupButton;
	if (button == nullptr)
		return;
	UIHierarchyLocker locker(button->Window());
	// A disabled button is also switched off, so it can't stay shown as pressed; enabling it
	// leaves its value alone.
	if (!enable)
		button->SetValue(0);
	button->SetEnabled(enable);
	button->Invalidate(false);
}
