// A value box with up and down arrows: arrows with auto-repeat, the wheel, menus and typing.
#include "UIMenuSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "graphics/PBitmapDraw.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIUtf8.h"
#include "ui/core/UIWindow.h"

#include "UIPopupMenu.h"

namespace {

// Lets a user change a value with the arrows, the wheel, a popup menu or typed text, and then
// tells the owner. The value, its range and its items live in fModel, and the label is rebuilt
// from it when the value changes. In the plain-menu kind fMenu holds the entries instead, and
// SelectMenuIndex sets the label. A press runs on its own thread, so it takes a lock before it
// changes what the window draws, and fGuard lets the destructor wait for a press blocked in a menu
// or edit box.
constexpr ptime_t kCallbackDelay = 100000;
constexpr ptime_t kWheelPause = 50000;
constexpr ptime_t kPollInterval = 10000;
constexpr size_t kEditBufferSize = 4096;

constexpr uint32 kSpinHighlight = 0xFF57E4FF;
constexpr uint32 kSpinEdge = 0x8E000000;
constexpr uint32 kSpinFill = 0x26000000;

void Span(const PBitmap* b, float left, float top, float right, float bottom, uint32 colour)
{
	// A rectangle with no width draws nothing, which _DrawOverState relies on for the one-pixel
	// tip of the up arrow.
	FillRect(b, PRect(left, top, right, bottom), 1, colour);
}

}  // namespace

// The selector takes ownership of the menu passed in, or makes an empty one, so fMenu is never
// null. A caller must not keep the pointer for long: RebuildMenu deletes this menu and puts
// another in its place.
UIMenuSelector::UIMenuSelector(const char* name, const char* shortName, PMenu* menu, uint32 flags,
	MenuSelectorCallback callback, int32 /*unused*/) :
	UIFieldButton(PRect(0, 0, 1, 1), nullptr, name, nullptr),
	fShownMenuIndex(0),
	fMenuLabelsPrefixed(false),
	fChangeMessage(nullptr),
	fMenu(menu != nullptr ? menu : new PMenu()),
	fFlags(flags),
	fMenuStale(true),
	fCallback(callback),
	fEditRequest(nullptr),
	fEditOpen(false)
{
	UIPopupMenu::Install();
	SetStyle((flags & kSelectorStretch) != 0 ? (uint32)kButtonStretchBox : 0u);
	SetAlignment(kAlignValueSelector);
	// Presses run on a thread of their own: the in-place edit box waits for keys that the
	// window thread delivers.
	SetFlags((Flags() & ~0x40000u) | 0x80000 | UI_FLAG_PRESS_THREAD);
	CopyTextUtf8(fName, name, kNameSize);
	CopyTextUtf8(fShortName, shortName, kNameSize);
	CalcPreferredSize();
}

UIMenuSelector::~UIMenuSelector()
{
	// The mark must be set before the wait, so that a press woken by the lambda already finds it
	// and leaves.
	fGuard.MarkDestroyed();
	// The press handler may still be waiting in the edit box or a menu; it leaves without
	// touching the selector once it sees the mark.
	fGuard.WaitIdle(
		[](void* cookie) {
			// Ends whichever wait the press is in: the edit box if one is open, and the menu in
			// either case.
			UIMenuSelector* self = (UIMenuSelector*)cookie;
			if (self->fEditOpen)
				CloseEditBox(self->fEditRequest);
			self->fMenu->Close();
		},
		this);
	// The menu can go only after the wait, since a press inside fMenu->Go would still be using it.
	delete fMenu;
	delete fChangeMessage;
}

void UIMenuSelector::SetIntRange(int32 minimum, int32 maximum, int32 step, bool showSign)
{
	fModel.SetIntRange(minimum, maximum, step, showSign);
	// A value in a range can be typed, so setting one turns on editing by double-click, whatever
	// flags the constructor was given.
	fFlags |= kSelectorEditOnDoubleClick;
	fMenuStale = true;
	_UpdateLabel();
}

void UIMenuSelector::SetFloatRange(float minimum, float maximum, float step, const char* format,
	bool snap)
{
	fModel.SetFloatRange(minimum, maximum, step, format, snap);
	fFlags |= kSelectorEditOnDoubleClick;
	fMenuStale = true;
	_UpdateLabel();
}

void UIMenuSelector::SetNameAndLabel(const char* name, const char* shortName)
{
	CopyTextUtf8(fName, name, kNameSize);
	CopyTextUtf8(fShortName, shortName != nullptr ? shortName : name, kNameSize);
	// In the plain-menu kind the model has no value to show, so the label is put together here
	// from the short name and the entry last shown.
	if (fModel.Kind() == kSelectorPlainMenu) {
		PMenuItem* item = fMenu->ItemAt(fShownMenuIndex);
		char label[2 * kNameSize + 8];
		snprintf(label, sizeof(label), "%s: %s", fShortName, item != nullptr ? item->Label() : "");
		SetLabel(label);
	} else
		_UpdateLabel();
}

status_t UIMenuSelector::SetMessage(const PMessage* message)
{
	delete fChangeMessage;
	// The selector keeps a copy of its own, so the caller remains the owner of the message passed
	// in.
	fChangeMessage = message != nullptr ? new PMessage(*message) : nullptr;
	return 0;
}

MenuSelectorCallback UIMenuSelector::GetCallback(MenuSelectorCallback* out) const
{
	if (out != nullptr)
		*out = fCallback;
	return fCallback;
}

UIMenuSelector* UIMenuSelector::SetLabel(const char* text)
{
	UIButton::SetLabel(text, true);
	return this;
}

// Covers the whole value box, not just the arrows. MenuArrowRect gives an offset from the frame's
// corner, which is added to the frame here. Presses and wheel turns are tested against this
// rectangle, and menus are placed by it.
PRect UIMenuSelector::ArrowRect(PRect* out) const
{
	float x, y, w, h;
	MenuArrowRect(&x, &y, &w, &h);
	const PRect f = Frame();
	const PRect r(f.left + x, f.top + y, f.left + x + w, f.top + y + h);
	if (out != nullptr)
		*out = r;
	return r;
}

void UIMenuSelector::_UpdateLabel()
{
	// A plain menu's label is set by SelectMenuIndex; going on here would overwrite it with text
	// from the unused model.
	if (fModel.Kind() == kSelectorPlainMenu)
		return;
	char label[2 * kNameSize + 64];
	fModel.GetLabel(fName, label, sizeof(label));
	SetLabel(label);
}

// #pragma mark - Items and values

void UIMenuSelector::AddItem(const char* label, int32 value, const char* shortLabel)
{
	fModel.AddItem(label, value, shortLabel);
	// Adding an item leaves the label and the open menu alone. The menu is rebuilt once, at the
	// next RebuildMenu, however many items were added before it.
	fMenuStale = true;
}

void UIMenuSelector::AddIntItem(const char* label, int32 value)
{
	fModel.AddIntItem(label, value);
	fMenuStale = true;
}

void UIMenuSelector::AddFloatItem(const char* label, float value)
{
	fModel.AddFloatItem(label, value);
	fMenuStale = true;
}

void UIMenuSelector::AddFloatItemKeepKind(const char* label, float value)
{
	fModel.AddFloatItemKeepKind(label, value);
	fMenuStale = true;
}

void UIMenuSelector::ClearItems()
{
	fModel.ClearItems();
	fMenuStale = true;
}

void UIMenuSelector::AddMidiNoteItems(int32 from, int32 to, int32 /*unused*/, bool flats)
{
	fModel.AddMidiNoteItems(from, to, flats);
	// These items run in ascending order, which StepUp and StepDown pass on to the model before
	// they step.
	fFlags |= kSelectorAscending;
	fMenuStale = true;
}

void UIMenuSelector::AddNoteNameItems(bool flats)
{
	fModel.AddNoteNameItems(flats);
	fFlags |= kSelectorAscending;
	fMenuStale = true;
}

void UIMenuSelector::AddScaleDegreeItems()
{
	fModel.AddScaleDegreeItems();
	fFlags |= kSelectorAscending;
	fMenuStale = true;
}

void UIMenuSelector::AddRomanNumeralItems()
{
	fModel.AddRomanNumeralItems();
	fFlags |= kSelectorAscending;
	fMenuStale = true;
}

void UIMenuSelector::SetIntValue(int32 value)
{
	UI_VERIFY_MAY_CHANGE(this);
	fModel.SetIntValue(value);
	_UpdateLabel();
}

void UIMenuSelector::SetFloatValue(float value)
{
	UI_VERIFY_MAY_CHANGE(this);
	fModel.SetFloatValue(value);
	_UpdateLabel();
}

void UIMenuSelector::SelectItemByIntValue(int32 value)
{
	// With no items there is nothing to select, so the value and the label stay as they were.
	if (fModel.CountItems() == 0)
		return;
	fModel.SelectItemByIntValue(value);
	_UpdateLabel();
}

void UIMenuSelector::SelectItemByFloatValue(float value)
{
	if (fModel.CountItems() == 0)
		return;
	fModel.SelectItemByFloatValue(value);
	_UpdateLabel();
}

bool UIMenuSelector::StepUp()
{
	// The flag is handed over before each step because the methods that add notes, degrees or
	// numerals can set it at any time.
	fModel.SetItemsAscend((fFlags & kSelectorAscending) != 0);
	const bool changed = fModel.StepUp();
	_UpdateLabel();
	return changed;
}

bool UIMenuSelector::StepDown()
{
	fModel.SetItemsAscend((fFlags & kSelectorAscending) != 0);
	const bool changed = fModel.StepDown();
	_UpdateLabel();
	return changed;
}

// Makes fMenu match the model, with one menu entry for each model item, separators included. That
// keeps menu and model indices equal, which _ValueMenu and ChooseValueIndex depend on. If the
// items have not changed, only the mark moves to the selected item. Otherwise the old menu is
// deleted, and pointers to it or its items become invalid.
void UIMenuSelector::RebuildMenu()
{
	if (!fMenuStale) {
		PMenuItem* marked = fMenu->FindMarked();
		if (marked != nullptr)
			marked->SetMarked(false);
		if (fModel.SelectedItem() >= 0 && fMenu->ItemAt(fModel.SelectedItem()) != nullptr)
			fMenu->ItemAt(fModel.SelectedItem())->SetMarked(true);
		return;
	}
	delete fMenu;
	fMenu = new PMenu();
	for (int32 i = 0; i < fModel.CountItems(); i++) {
		const char* label = fModel.ItemAt(i)->label;
		// A label of just "-" becomes a separator. A label that starts with "-" becomes a disabled
		// entry without the dash, so "-Major" shows as a greyed "Major" heading.
		if (strcmp(label, "-") == 0) {
			fMenu->AddSeparator();
			continue;
		}
		PMenuItem* item = new PMenuItem(label[0] == '-' ? label + 1 : label, nullptr, 0, kMenuAlt);
		if (label[0] == '-')
			item->SetEnabled(false);
		else if (i == fModel.SelectedItem())
			item->SetMarked(true);
		fMenu->AddItem(item);
	}
	fMenuStale = false;
}

void UIMenuSelector::SelectMenuIndex(int32 index)
{
	// The window thread may be drawing the label meanwhile; a press changes it on its thread.
	UIHierarchyLocker locker(Window());
	PMenuItem* item = fMenu->ItemAt(index);
	// The index is stored even when there is no such entry; the label and the mark then stay
	// unchanged.
	fShownMenuIndex = index;
	if (item == nullptr)
		return;
	const char* text = item->Label();
	// _PlainMenu may have put "name:" in front of the entry's label. It is cut off here, so that
	// the short name takes its place and does not stand beside it.
	const size_t nameLength = strlen(fName);
	if (nameLength > 0 && strncmp(text, fName, nameLength) == 0 && text[nameLength] == ':')
		text += nameLength + 1;
	char label[2 * kNameSize + 256];
	snprintf(label, sizeof(label), "%s: %s", fShortName, text);
	SetLabel(label);
	PMenuItem* marked = fMenu->FindMarked();
	if (marked != nullptr)
		marked->SetMarked(false);
	item->SetMarked(true);
}

// Tells the owner in one of two ways: a callback, if set, takes precedence and the message is not
// posted. The message also needs a window to go through. Only the callback is delayed, by
// kCallbackDelay, which is 100 ms.
void UIMenuSelector::Notify(bool delayed)
{
	if (fCallback != nullptr) {
		if (delayed)
			SnoozeMicroseconds(kCallbackDelay);
		fCallback(this, 0);
		return;
	}
	if (fChangeMessage != nullptr && Window() != nullptr)
		(void)Window()->PostMessageTo(fChangeMessage, UIElement::Target());
}

// #pragma mark - Input

void UIMenuSelector::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	const PRect box = ArrowRect(nullptr);
	// The right and bottom edges lie outside the box, as they do in MouseWheel.
	if (!(point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom))
		return;
	CancelHelpHover();
	if (event.IsPrimary()) {
		// The arrows are tested before the double-click, so two quick clicks on an arrow step
		// twice and do not open the edit box. With the box's right edge at 100, the zone is every
		// x above 80 and below 100.
		if ((fFlags & kSelectorArrowZone) != 0 && point.x > box.right - kArrowZoneWidth) {
			_RepeatArrows(point, box.top, box.Height());
			return;
		}
		if (event.IsDoubleClick()) {
			if ((fFlags & kSelectorEditOnDoubleClick) != 0)
				_OpenEditBox();
			return;
		}
		if ((fFlags & kSelectorLeftOnlyArrows) != 0)
			return;
		// A plain click moves to the next entry and wraps at the end: with three entries, index 2
		// leads to 3 and so to 0.
		if ((fFlags & kSelectorLeftOpensMenu) == 0) {
			int32 index = fShownMenuIndex + 1;
			if (index >= fMenu->CountItems())
				index = 0;
			SelectMenuIndex(index);
			PMenuItem* item = fMenu->ItemAt(index);
			if (fCallback != nullptr) {
				SnoozeMicroseconds(kCallbackDelay);
				fCallback(this, index);
			} else if (item != nullptr && item->Message() != nullptr)
				(void)window->PostMessageTo(item->Message(), UIElement::Target());
			return;
		}
		// A range opens the value menu on a primary press only if it has items as well; the item
		// kinds open it in any case.
		if (fModel.Kind() == kSelectorIntItems || fModel.Kind() == kSelectorFloatItems
			|| fModel.CountItems() > 0)
			_ValueMenu();
		return;
	}
	if ((fFlags & kSelectorNoOtherButtons) != 0)
		return;
	if (fModel.Kind() == kSelectorIntItems || fModel.Kind() == kSelectorFloatItems)
		_ValueMenu();
	else
		_PlainMenu();
}

// Steps at once and then again for as long as a button is held, faster each time. The owner hears
// of it once, after the release, and only if the value differs from the one at the start.
void UIMenuSelector::_RepeatArrows(PPoint point, float top, float height)
{
	UIWindow* window = Window();
	const double before = fModel.ValueKey();
	const bool up = point.y < top + std::floor(height * 0.5f);
	// Counted in polls of 10 ms. The second step comes after about 400 ms, the third after 200 ms,
	// then 190 ms and so on, down to 50 ms between steps.
	int32 d = 40;
	bool first = true;
	for (;;) {
		{
			// The window thread may be drawing the arrows and the value meanwhile.
			UIHierarchyLocker locker(window);
			SetHighlightedSpinArrow(up ? 1 : 2);
			if (up)
				StepUp();
			else
				StepDown();
		}
		InvalidateRect(Frame(), UIInvalidate::kNow, true);
		bool held = true;
		for (int32 waited = 0; waited < d; waited++) {
			PPoint mouse;
			UIMouseButton pressed = UIMouseButton::kNone;
			window->GetMouse(&mouse, &pressed);
			// The button is polled, so a release ends the wait within about one poll and no
			// further step follows.
			if (pressed == UIMouseButton::kNone) {
				held = false;
				break;
			}
			SnoozeMicroseconds(kPollInterval);
		}
		if (!held)
			break;
		if (first)
			d = 20;
		else if (d > 5)
			d--;
		first = false;
	}
	if (fModel.ValueKey() != before)
		Notify(false);
	{
		UIHierarchyLocker locker(window);
		SetHighlightedSpinArrow(0);
	}
	Invalidate(false);
}

// Runs the edit box over the value box and takes over the typed text. The window is unlocked while
// the box waits for keys, so the selector may be deleted meanwhile, and members may be used again
// only after the check that follows.
void UIMenuSelector::_OpenEditBox()
{
	UIWindow* window = Window();
	PRect grown = Frame();
	grown.InsetBy(-1, -1);
	InvalidateRect(grown, UIInvalidate::kDeferred);
	char* buffer = new char[kEditBufferSize];
	buffer[0] = '\0';
	PRect box = Frame();
	box.InsetBy(2, 2);
	EditBoxRequest* request = new EditBoxRequest(box, buffer, kEditBoxFieldCapacity,
		kEditBoxFieldFlags, nullptr, nullptr, this);
	request->SetHost(EditBoxHostOf(window));
	fEditRequest = request;
	fEditOpen = true;
	// A shared copy of the guard's state outlives the selector, so the check after the wait does
	// not have to read fGuard.
	std::shared_ptr<UIControlGuard::State> life = fGuard.Shared();
	int32 result;
	{
		UIControlGuard::Busy busy(life);
		window->Unlock();
		result = OpenEditBox(request);
	}
	// Taken again (before the mouse dispatch lets go of it) outside the busy mark: a deletion
	// under way, which holds the lock while it waits for the mark to go, finishes first, and the
	// lock then tells for sure whether the selector is still there.
	if (!window->Lock() || UIControlGuard::IsDestroyed(life)) {
		// Only locals are touched on this path, as the members may be gone.
		delete[] buffer;
		return;
	}
	// An empty text or a result other than 0 leaves the value alone and tells the owner nothing.
	if (result == 0 && buffer[0] != '\0') {
		if (fModel.SetValueFromText(buffer))
			_UpdateLabel();
		Notify(false);
	}
	delete[] buffer;
	fEditOpen = false;
	fEditRequest = nullptr;
	InvalidateRect(grown, UIInvalidate::kDeferred);
	window->UpdateNow();
}

// Places the menu so that its marked entry lies over the value box. With the box at screen y 200
// and the entry 54 down the menu, the menu opens at 146; with the box at 30 the result of -24 is
// raised to 1.
PPoint UIMenuSelector::_MenuPoint(PMenuItem* marked)
{
	float offset = 0;
	if (marked != nullptr && fMenu->Supermenu() == nullptr) {
		PRect frame;
		offset = marked->Frame(&frame).top;
	}
	const PRect box = ArrowRect(nullptr);
	PPoint where = Window()->ConvertToScreen(PPoint(box.left, box.top));
	where.y -= offset;
	if (where.y < 1)
		where.y = 1;
	return where;
}

void UIMenuSelector::_ValueMenu()
{
	RebuildMenu();
	const PPoint where = _MenuPoint(fMenu->ItemAt(fModel.SelectedItem()));
	UIWindow* window = Window();
	PMenuItem* chosen;
	{
		UIControlGuard::Busy busy(fGuard.Shared());
		chosen = fMenu->Go(where, window);
		// The selector may have been deleted while the menu was open, so this test comes before
		// any member is used.
		if (busy.Destroyed())
			return;
	}
	if (chosen != nullptr)
		ChooseValueIndex(fMenu->IndexOf(chosen));
}

void UIMenuSelector::ChooseValueIndex(int32 index)
{
	{
		// The window thread may be drawing the value meanwhile; a menu chooses it on the
		// press's thread.
		UIHierarchyLocker locker(Window());
		const UISelectorModel::Item* item = fModel.ItemAt(index);
		if (item == nullptr)
			return;
		fModel.SetSelectedItem(index);
		// The item's value is taken as it stands, without the range's clamp.
		if (fModel.Kind() == kSelectorIntRange || fModel.Kind() == kSelectorFloatRange) {
			char label[2 * kNameSize + 64];
			fModel.GetLabel(fName, label, sizeof(label));
			SetLabel(label);
		} else
			_UpdateLabel();
	}
	// Called after the lock's block has ended, because it sleeps and then runs the owner's
	// callback.
	Notify(true);
}

void UIMenuSelector::_PlainMenu()
{
	PMenuItem* marked = fMenu->FindMarked();
	const PPoint where = _MenuPoint(marked);
	// The names are added once for the life of the selector. Without the flag, "Key: C" would
	// become "Key: Key: C" at the second opening.
	if (!fMenuLabelsPrefixed) {
		for (int32 i = 0; i < fMenu->CountItems(); i++) {
			PMenuItem* item = fMenu->ItemAt(i);
			char label[2 * kNameSize + 256];
			snprintf(label, sizeof(label), "%s: %s", fName, item->Label());
			item->SetLabel(label);
		}
		fMenuLabelsPrefixed = true;
	}
	UIWindow* window = Window();
	PMenuItem* chosen;
	{
		UIControlGuard::Busy busy(fGuard.Shared());
		chosen = fMenu->Go(where, window);
		if (busy.Destroyed())
			return;
	}
	if (chosen == nullptr)
		return;
	for (int32 i = 0; i < fMenu->CountItems(); i++)
		fMenu->ItemAt(i)->SetMarked(false);
	chosen->SetMarked(true);
	const int32 index = fMenu->IndexOf(chosen);
	SelectMenuIndex(index);
	// A plain menu reports the entry's index to the callback, or else posts the entry's own
	// message; fChangeMessage is not used here.
	if (fCallback != nullptr) {
		SnoozeMicroseconds(kCallbackDelay);
		fCallback(this, index);
	} else if (chosen->Message() != nullptr)
		(void)window->PostMessageTo(chosen->Message(), UIElement::Target());
}

void UIMenuSelector::MouseWheel(const UIMouseEvent& event, float delta)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	const PRect box = ArrowRect(nullptr);
	if (!(point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom))
		return;
	CancelHelpHover();
	if (delta != 0) {
		{
			// Under the hierarchy lock, as a press changes the value on its own thread.
			UIHierarchyLocker locker(window);
			SetHighlightedSpinArrow(delta > 0 ? 1 : 2);
		}
		// Drawn at once, so that the lit arrow is visible during the pause below.
		InvalidateRect(Frame(), UIInvalidate::kNow, true);
		UIHierarchyLocker locker(window);
		if (delta > 0)
			StepUp();
		else
			StepDown();
	}
	Notify(false);
	// Keeps the arrow lit for 50 ms before it is cleared, since a wheel turn has no release to
	// wait for.
	SnoozeMicroseconds(kWheelPause);
	{
		UIHierarchyLocker locker(window);
		SetHighlightedSpinArrow(0);
	}
	Invalidate(false);
}

void UIMenuSelector::MouseUp(const UIMouseEvent& /*event*/)
{
	if (HighlightedSpinArrow() != 0) {
		SetHighlightedSpinArrow(0);
		Invalidate(false);
	}
}

// The up and down arrows at the box's right, the highlighted one lit. Eight rows
// per arrow where the box has room, fewer in a shorter box, so that both stay inside the face's
// edges; the tips keep their column.
void UIMenuSelector::_DrawOverState(const PBitmap* target, const DrawLayout& layout) const
{
	const PRect B = layout.box;
	// Each arrow gets half the height left after three pixels, so a box 12 high gives 4 rows and
	// one 19 high or more gives 8.
	const int32 rows = std::clamp((int32)std::floor((B.Height() - 3) * 0.5f), 1, 8);
	// Fewer rows start further right, which holds the tip in one column: 8 rows start at right -
	// 19 and move 7 in, 4 rows start at right - 15 and move 3 in, and both end at right - 12.
	const float x0 = B.right - 19 + (float)(8 - rows);
	const float y0 = B.top + std::floor(B.Height() * 0.5f) - 1;
	const float widest = (float)(2 * rows - 1);
	float x = x0, y = y0, w = widest;
	// The width is odd and shrinks by 2, from 15 to 1 for 8 rows, so the last row is a single
	// pixel.
	while (w > 0) {
		Span(target, x, y, x + 1, y + 1, kSpinEdge);
		Span(target, x + 1, y, x + w, y + 1, fSpinArrow == 1 ? kSpinHighlight : kSpinFill);
		w -= 2, x += 1, y -= 1;
	}
	// Starting two rows below the up arrow's base leaves one empty row between the arrows.
	x = x0, y = y0 + 2, w = widest;
	while (w > 0) {
		Span(target, x, y, x + w - 1, y + 1, fSpinArrow == 2 ? kSpinHighlight : kSpinFill);
		Span(target, x + w - 1, y, x + w, y + 1, 0xFFFFFFFF);
		w -= 2, x += 1, y += 1;
	}
}
