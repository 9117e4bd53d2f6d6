// The editable button list: its items and buttons, the selection of items and insertion points,
// the item menu, and the arrangement of the buttons in wrapping rows.
#include "UIButtonList2.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIWindow.h"

#include "LiveControls.h"

namespace {

constexpr uint32 kElementFlags = 0x48;
constexpr uint32 kLabelColour = 0xFF328728;
constexpr uint32 kInsertFace = 0xFFE2EEDD;
constexpr float kLargestButton = 100;
constexpr float kPreferredFreeWidth = 600;

}  // namespace

// One entry of the list with the buttons that show it. insertButton stands in front of itemButton
// and is null in lists without insert buttons. The label and data pointers are kept as given and
// not freed here. The selected flag is separate from the list's fSelected index.
struct UIButtonList2::Item {
	UIButton* itemButton;
	UIButton* insertButton;
	const char* label;
	void* data;
	bool selected;
};

namespace {

// Every button of every list gets a number of its own, carried in its message: a button made at
// the address of one deleted before is still told apart from it.
std::atomic<int32> sNextSerial{1};

// Numbers are handed out from 1, so the 0 for a missing button or message does not match a freshly
// numbered one. The button is dereferenced, so callers pass it only after finding it among the
// list's own.
int32 SerialOf(const UIButton* button)
{
	return button != nullptr && button->Message() != nullptr ? button->Message()->GetInt32("serial")
															 : 0;
}

}  // namespace

UIButtonList2::UIButtonList2(bool insertButtons, bool highlightFromItemFlags, int32 itemWidth,
	int32 itemHeight, const PMessage* pressMessage, const PMessage* releaseMessage, int32 spacing) :
	UIElement(PRect(0, 0, 1, 1), "buttonlist", kElementFlags, 1, 4096, 1, 4096,
		UI_SIZE_PROPORTIONAL, 0),
	fItemWidth(itemWidth),
	fItemHeight(itemHeight),
	fSpacing(spacing),
	fDeclaredItemWidth(itemWidth),
	fDeclaredItemHeight(itemHeight),
	fDeclaredSpacing(spacing),
	fSelected(-1),
	fPressMessage(pressMessage != nullptr ? new PMessage(*pressMessage) : nullptr),
	fReleaseMessage(releaseMessage != nullptr ? new PMessage(*releaseMessage) : nullptr),
	fInsertionSelected(false),
	fInsertButtons(insertButtons),
	fHighlightFromItemFlags(highlightFromItemFlags),
	fTrailingInsertButton(nullptr)
{
	// Makes the list known to IsLiveControl, which HandleButtonMessage asks before it touches the
	// cookie. This comes before the first button with that callback is made.
	RegisterLiveControl(this);
	UIPopupMenu::Install();
	SetLayoutMode(kButtonListLayout);
	// The trailing button selects the position after the last item. With no items yet that is
	// index 0, so an empty list can already take an insertion.
	if (fInsertButtons) {
		fTrailingInsertButton = _MakeInsertButton(0, 0, 0);
		AddChild(fTrailingInsertButton, -1, true);
	}
}

UIButtonList2::~UIButtonList2()
{
	// Unregistering comes first, so that a button message handled from here on is dropped instead
	// of reaching items that are being deleted.
	UnregisterLiveControl(this);
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete _ItemAt(i);
	delete fPressMessage;
	delete fReleaseMessage;
}

// #pragma mark - Buttons

void UIButtonList2::_ResetSizes()
{
	fItemWidth = fDeclaredItemWidth;
	fItemHeight = fDeclaredItemHeight;
	fSpacing = fDeclaredSpacing;
}

// Clicks come back through the message callback to HandleButtonMessage, while ItemMouseDown sees
// the raw press first for the menu. The position given is provisional until Arrange moves the
// button.
UIButton* UIButtonList2::_MakeItemButton(Item* item, int32 index, float x, float y)
{
	PMessage message(kItemWhat);
	UIButton* button = new UIButton(PRect(x, y, x + (float)fItemWidth, y + (float)fItemHeight),
		"button", item->label, &message, ItemMouseDown);
	// The fields go into the button's own message rather than the local one, since the button's
	// address is not known before it has been constructed. Address and serial together identify
	// the sender later.
	button->Message()->AddPointer("button", button);
	button->Message()->AddInt32("serial", sNextSerial.fetch_add(1));
	button->Message()->SetCallback(HandleButtonMessage, this);
	button->SetSizing((float)fItemWidth, kLargestButton, (float)fItemHeight, kLargestButton,
		UI_SIZE_FIXED, 0.5f);
	// Item buttons report both press and release; HandleButtonMessage tells them apart by the
	// "mousedown" field.
	button->SetStyle(kButtonToggle | kButtonInvokeBoth);
	button->SetLabelColors(kLabelColour, kLabelColour);
	// ItemMouseDown gets the list back from this pointer, so it must stay the list and not an
	// index.
	button->SetUserData(this);
	button->SetUserIndex(index);
	return button;
}

UIButton* UIButtonList2::_MakeInsertButton(int32 index, float x, float y)
{
	// Centres the smaller button on the height of an item row; Arrange uses the same offset.
	const float offset = (float)((fItemHeight - kInsertButtonSize) >> 1);
	PMessage message(kInsertWhat);
	UIButton* button =
		new UIButton(PRect(x, y + offset, x + kInsertButtonSize, y + offset + kInsertButtonSize),
			"insert", "+", &message, nullptr);
	button->Message()->AddPointer("button", button);
	button->Message()->AddInt32("serial", sNextSerial.fetch_add(1));
	button->Message()->SetCallback(HandleButtonMessage, this);
	button->SetSizing(kInsertButtonSize, kInsertButtonSize, kInsertButtonSize, kInsertButtonSize,
		UI_SIZE_FIXED, 0.5f);
	button->SetStyle(kButtonToggle);
	button->SetLabelColors(kLabelColour, kLabelColour);
	// A light face: the green "+" stands out on it, where it would vanish on a dark page.
	button->SetColor(kInsertFace);
	// Here the user data is the index, not the list as on item buttons. That is why no mouse hook
	// is passed to the constructor: ItemMouseDown would take the number for a list pointer.
	button->SetUserData((void*)(intptr_t)index);
	button->SetUserIndex(index);
	return button;
}

// Makes the item's buttons and adds them as children, all at the frame's corner. Arrange gives
// them their places and renumbers the buttons behind them.
void UIButtonList2::_AddButtons(Item* item, int32 index)
{
	const PRect frame = Frame();
	if (fInsertButtons) {
		item->insertButton = _MakeInsertButton(index, frame.left, frame.top);
		AddChild(item->insertButton);
		item->insertButton->ResizeTo(kInsertButtonSize, kInsertButtonSize, false);
	}
	item->itemButton = _MakeItemButton(item, index, frame.left, frame.top);
	AddChild(item->itemButton, -1, true);
	item->itemButton->ResizeTo((float)fItemWidth, (float)fItemHeight, false);
}

// The serial is read from our own button and only after the addresses match, so a stale pointer
// from a queued message is never followed. Returns -1 for a button that is not ours or has been
// replaced.
int32 UIButtonList2::_IndexOfItemButton(const UIButton* button, int32 serial) const
{
	for (int32 i = 0; button != nullptr && i < fItems.CountItems(); i++) {
		const UIButton* own = _ItemAt(i)->itemButton;
		if (own == button && SerialOf(own) == serial)
			return i;
	}
	return -1;
}

int32 UIButtonList2::_IndexOfInsertButton(const UIButton* button, int32 serial) const
{
	if (button == nullptr)
		return -1;
	// The trailing button's index is the current item count rather than a stored number, so it
	// stays right as items come and go.
	if (button == fTrailingInsertButton && SerialOf(button) == serial)
		return fItems.CountItems();
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		const UIButton* own = _ItemAt(i)->insertButton;
		if (own == button && SerialOf(own) == serial)
			return i;
	}
	return -1;
}

UIButton* UIButtonList2::ItemButtonAt(int32 index) const
{
	Item* item = _ItemAt(index);
	return item != nullptr ? item->itemButton : nullptr;
}

UIButton* UIButtonList2::InsertButtonAt(int32 index) const
{
	// This one index past the items gives the trailing button, or null in a list without insert
	// buttons.
	if (index == fItems.CountItems())
		return fTrailingInsertButton;
	Item* item = _ItemAt(index);
	return item != nullptr ? item->insertButton : nullptr;
}

// #pragma mark - Items

void UIButtonList2::InsertItem(const char* label, void* data)
{
	UIHierarchyLocker locker(Window());
	Item* item = new Item{nullptr, nullptr, label, data, false};
	fItems.AddItem(item);
	_AddButtons(item, fItems.CountItems() - 1);
}

void UIButtonList2::SetItems(const char* label, void* data)
{
	UIHierarchyLocker locker(Window());
	if (fSelected < 0)
		return;
	// With an insertion point selected a new item is made there; with an item selected that item
	// is overwritten; with nothing selected the call has already returned.
	if (fInsertButtons && fInsertionSelected) {
		const int32 index = fSelected < CountItems() ? fSelected : CountItems();
		Item* item = new Item{nullptr, nullptr, label, data, false};
		fItems.AddItemAt(item, index);
		// Selects the point behind the new item, so that repeated calls insert in order. With 3
		// items and point 1 selected, the item goes in at 1 and point 2 is selected; the next one
		// then goes in at 2.
		fSelected = index + 1;
		_AddButtons(item, index);
		Invalidate(false);
		return;
	}
	if (fInsertionSelected)
		return;
	SetItemAt(fSelected, label, data);
	Invalidate(false);
}

void UIButtonList2::RemoveSelectedItem()
{
	UIHierarchyLocker locker(Window());
	// For an insertion point fSelected is a position between items, so it must not be used to
	// remove one.
	if (fSelected < 0 || fInsertionSelected)
		return;
	Item* item = (Item*)fItems.RemoveItemAt(fSelected);
	if (item == nullptr)
		return;
	// The buttons are taken out of the children first and deleted here when RemoveChild returns 0.
	// insertButton may be null.
	for (UIButton* button : {item->itemButton, item->insertButton}) {
		if (button != nullptr && RemoveChild(button, true) == 0)
			delete button;
	}
	delete item;
	fSelected = -1;
	fInsertionSelected = false;
	// The items behind the removed one have moved down by one; Arrange gives their buttons the new
	// indices and places.
	Arrange();
	Invalidate(false);
}

void UIButtonList2::RemoveAllItems()
{
	UIHierarchyLocker locker(Window());
	// Frees the entries but not their buttons, which are still children at this point; _Rebuild
	// takes those out.
	for (int32 i = 0; i < fItems.CountItems(); i++)
		delete _ItemAt(i);
	fItems.MakeEmpty();
	fSelected = -1;
	fInsertionSelected = false;
	_Rebuild();
	Invalidate(false);
}

// Replaces all child buttons with new ones made from fItems. The new buttons have new serials, so
// a message still queued from an old one no longer matches. Updates are switched off meanwhile, so
// the half-built row is not shown.
void UIButtonList2::_Rebuild()
{
	_ResetSizes();
	UIWindow* window = Window();
	if (window != nullptr)
		window->EnableUpdates(false, false, false);
	// Cleared before the children go, so that the member does not keep pointing at a removed
	// button, also when no new one is made below.
	fTrailingInsertButton = nullptr;
	RemoveAllChildren(false);
	for (int32 i = 0; i < fItems.CountItems(); i++)
		_AddButtons(_ItemAt(i), i);
	if (fInsertButtons) {
		fTrailingInsertButton = _MakeInsertButton(fItems.CountItems(), Frame().left, Frame().top);
		AddChild(fTrailingInsertButton, -1, true);
	}
	if (window != nullptr)
		window->EnableUpdates(true, true, true);
}

void* UIButtonList2::ItemDataAt(int32 index) const
{
	Item* item = _ItemAt(index);
	return item != nullptr ? item->data : nullptr;
}

const char* UIButtonList2::ItemLabelAt(int32 index) const
{
	Item* item = _ItemAt(index);
	return item != nullptr ? item->label : nullptr;
}

bool UIButtonList2::IsItemFlagged(int32 index) const
{
	Item* item = _ItemAt(index);
	return item != nullptr && item->selected;
}

void UIButtonList2::SetItemAt(int32 index, const char* label, void* data)
{
	UIHierarchyLocker locker(Window());
	Item* item = _ItemAt(index);
	if (item == nullptr)
		return;
	item->label = label;
	item->data = data;
	// The flag belonged to the old content. With fHighlightFromItemFlags set, the Arrange below
	// therefore turns this button's highlight off, while fSelected is unchanged.
	item->selected = false;
	item->itemButton->SetLabel(label, true);
	Arrange();
}

// Clears the items' own flags and leaves fSelected alone.
void UIButtonList2::ClearItemFlags()
{
	for (int32 i = 0; i < fItems.CountItems(); i++)
		_ItemAt(i)->selected = false;
	Invalidate(false);
}

// #pragma mark - Selection

void UIButtonList2::_ClearSelection()
{
	fSelected = -1;
	fInsertionSelected = false;
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		Item* item = _ItemAt(i);
		item->selected = false;
		item->itemButton->SetValue(0);
		if (item->insertButton != nullptr)
			item->insertButton->SetValue(0);
	}
	if (fTrailingInsertButton != nullptr)
		fTrailingInsertButton->SetValue(0);
}

void UIButtonList2::_SelectInsertion(int32 index)
{
	// Everything else is switched off, but the insert button at index is left as it is: it is a
	// toggle and carries the value from its own press.
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		Item* item = _ItemAt(i);
		item->selected = false;
		item->itemButton->SetValue(0);
		if (item->insertButton != nullptr && i != index)
			item->insertButton->SetValue(0);
	}
	if (fTrailingInsertButton != nullptr && index != fItems.CountItems())
		fTrailingInsertButton->SetValue(0);
	fSelected = index;
	fInsertionSelected = true;
	Invalidate(false);
}

// Keeps the three records of the selection in step: the item's flag, the button's value and
// fSelected. At most one item or one insertion point is left on.
void UIButtonList2::_SelectItem(int32 index)
{
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		Item* item = _ItemAt(i);
		item->selected = i == index;
		item->itemButton->SetValue(i == index ? 1 : 0);
		if (item->insertButton != nullptr)
			item->insertButton->SetValue(0);
	}
	if (fTrailingInsertButton != nullptr)
		fTrailingInsertButton->SetValue(0);
	fSelected = index;
	fInsertionSelected = false;
	Invalidate(false);
}

void UIButtonList2::_Post(PMessage* message)
{
	UIWindow* window = Window();
	if (window != nullptr && message != nullptr)
		(void)window->PostMessageTo(message, UIElement::Target());
}

bool UIButtonList2::HandleButtonMessage(void* cookie, PMessage* message)
{
	// A message queued before its list or its button was deleted is dropped: the cookie is asked
	// for first, and the button is only compared, by address and number, never followed, until
	// it is found among ours.
	UIButtonList2* self = (UIButtonList2*)cookie;
	// Returns before any member is read, since a deleted list may be behind the cookie.
	if (!IsLiveControl(self))
		return true;
	// The buttons' states change under the hierarchy lock, which the window thread paints under.
	UIHierarchyLocker locker(self->Window());
	UIButton* button = nullptr;
	(void)message->FindPointer("button", &button);
	const int32 serial = message->GetInt32("serial");
	// Insert buttons work as a toggle over the list: a press on the selected point clears the
	// selection, a press on another moves it there. No message goes to the owner for either.
	if (message->what == kInsertWhat) {
		const int32 index = self->_IndexOfInsertButton(button, serial);
		if (index < 0)
			return true;
		if (self->fInsertionSelected && self->fSelected == index)
			self->_ClearSelection();
		else
			self->_SelectInsertion(index);
		return true;
	}
	if (message->what != kItemWhat)
		return true;
	// The release half of an item click. It is passed on without looking up the button, so it is
	// posted even if that item has been removed since the press.
	if (!message->GetBool("mousedown")) {
		self->_Post(self->fReleaseMessage);
		return true;
	}
	const int32 index = self->_IndexOfItemButton(button, serial);
	Item* item = self->_ItemAt(index);
	if (item == nullptr)
		return true;
	// A second press on a selected item clears the selection and posts no press message, though
	// the release that follows is still posted.
	if (item->selected) {
		self->_ClearSelection();
		return true;
	}
	self->_SelectItem(index);
	if (self->fPressMessage != nullptr) {
		self->fPressMessage->ReplacePointer("dataptr", item->data);
		self->fPressMessage->ReplaceString("label", item->label != nullptr ? item->label : "");
		self->_Post(self->fPressMessage);
	}
	return true;
}

// Handles the secondary press alone; a primary press returns false here and is dealt with in
// HandleButtonMessage. The index is looked up afresh instead of taken from the button's user
// index, which may be out of date until the next Arrange.
bool UIButtonList2::ItemMouseDown(UIButton* button, const UIMouseEvent& event)
{
	const PPoint point = event.position;
	if (!event.IsSecondary())
		return false;
	UIButtonList2* self = (UIButtonList2*)button->UserData();
	const int32 index = self != nullptr ? self->_IndexOfItemButton(button, SerialOf(button)) : -1;
	UIWindow* window = button->Window();
	if (index < 0 || window == nullptr)
		return true;
	PMenu menu;
	menu.AddItem(new PMenuItem("Remove Chord", kRemoveItemWhat));
	const PRect client = window->ScreenClientRect();
	// The press holds the window's looper lock while the menu is open: the list stays.
	PMenuItem* chosen = menu.Go(PPoint(point.x + client.left, point.y + client.top), window);
	// RemoveSelectedItem works on fSelected, so the pressed item must be made the selected one
	// first. If the menu is dismissed the item stays selected, and no press message is posted.
	self->fSelected = index;
	self->fInsertionSelected = false;
	if (chosen != nullptr)
		self->RemoveSelectedItem();
	else {
		self->Arrange();
		self->Invalidate(false);
	}
	return true;
}

// #pragma mark - Layout

void UIButtonList2::Arrange()
{
	UIWindow* window = Window();
	const bool locked = window != nullptr && window->LockHierarchy();
	_ResetSizes();
	const PRect frame = Frame();
	const float offset = (float)((fItemHeight - kInsertButtonSize) >> 1);
	// The furthest x at which another insert button, gap and item still fit. For a frame from 0 to
	// 400, items 60 wide, spacing 4 and insert buttons of 12 it is 324: a fifth pair starts at 320
	// and ends at 396, then x is 400 and the row wraps.
	const float rowEnd = frame.right - kInsertButtonSize - (float)fSpacing - (float)fItemWidth;
	float x = frame.left;
	float y = frame.top;
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		Item* item = _ItemAt(i);
		if (item->insertButton != nullptr) {
			// Indices shift when items are inserted or removed, so both copies of the index are
			// written again each time.
			item->insertButton->SetUserData((void*)(intptr_t)i);
			item->insertButton->SetUserIndex(i);
			item->insertButton->SetValue(fInsertionSelected && fSelected == i ? 1 : 0);
			item->insertButton->MoveTo(PPoint(x, y + offset), true);
			x += kInsertButtonSize + (float)fSpacing;
		}
		item->itemButton->SetUserData(this);
		item->itemButton->SetUserIndex(i);
		// The highlight follows either the items' own flags or the single fSelected index, as
		// chosen in the constructor.
		const bool on =
			fHighlightFromItemFlags ? item->selected : !fInsertionSelected && fSelected == i;
		item->itemButton->SetValue(on ? 1 : 0);
		item->itemButton->MoveTo(PPoint(x, y), true);
		x += (float)(fItemWidth + fSpacing);
		if (x > rowEnd) {
			x = frame.left;
			y += (float)(fItemHeight + fSpacing);
		}
	}
	// Takes the next free place, which is the start of a new row when the last item has just
	// filled one.
	if (fTrailingInsertButton != nullptr) {
		const int32 count = fItems.CountItems();
		fTrailingInsertButton->SetUserData((void*)(intptr_t)count);
		fTrailingInsertButton->SetUserIndex(count);
		fTrailingInsertButton->SetValue(fInsertionSelected && fSelected == count ? 1 : 0);
		fTrailingInsertButton->MoveTo(PPoint(x, y + offset), true);
	}
	// Unlocks only if the lock was obtained above; without a window there is none to give back.
	if (locked)
		window->UnlockHierarchy();
}

// The size arguments are not used, as Arrange reads the frame itself. In another layout mode the
// buttons are left where they are.
void UIButtonList2::Layout(float /*width*/, float /*height*/, bool invalidate)
{
	if (LayoutMode() != kButtonListLayout)
		return;
	Arrange();
	if (invalidate)
		Invalidate(false);
}

void UIButtonList2::CalcSizeLimits(bool recursive)
{
	_ResetSizes();
	const PRect frame = Frame();
	// Rows are counted at the width the list will have: never less than its declared minimum,
	// which a list not laid out yet (one pixel wide) would otherwise count as one item a row.
	float declaredMinimum = 0;
	GetDeclaredSizing(&declaredMinimum, nullptr, nullptr, nullptr);
	const float right = std::max(frame.right, frame.left + declaredMinimum);
	// Must stay the same wrapping rule as in Arrange; if the two differed, the height worked out
	// here would not fit the rows laid out there.
	const float rowEnd = right - kInsertButtonSize - (float)fSpacing - (float)fItemWidth;
	float x = frame.left;
	float y = frame.top;
	for (int32 i = 0; i < fItems.CountItems(); i++) {
		if (fInsertButtons)
			x += kInsertButtonSize + (float)fSpacing;
		x += (float)(fSpacing + fItemWidth);
		if (x > rowEnd) {
			x = frame.left;
			y += (float)(fSpacing + fItemHeight);
		}
	}
	// Adds the row still open after the loop, so an empty list is one row high. When the last item
	// has just filled a row, this is the row for the trailing insert button. With items 40 high
	// and spacing 4, one full row gives 44 + 44 = 88.
	y += (float)(fSpacing + fItemHeight);
	const float height = y - frame.top;
	if (LayoutMode() != kButtonListLayout)
		return;
	float minWidth, maxWidth, minHeight, maxHeight;
	GetSizing(&minWidth, &maxWidth, nullptr, nullptr, nullptr, nullptr);
	// The wrapped rows need exactly this height, so minimum and maximum are the same before the
	// declared limits are applied.
	minHeight = maxHeight = height;
	// A recursive pass asks for a fixed width rather than the present one, so the preference does
	// not depend on how wide the list happens to be.
	float preferredWidth = recursive ? kPreferredFreeWidth : frame.Width();
	float preferredHeight = height;
	ClampToDeclaredSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, &preferredWidth,
		&preferredHeight);
	SetEffectiveLimits(minWidth, maxWidth, minHeight, maxHeight);
	SetPreferredSize(preferredWidth, preferredHeight);
}

void UIButtonList2::Draw(PBitmap* /*target*/)
{
}
