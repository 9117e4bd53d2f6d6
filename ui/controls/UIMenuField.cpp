// A button that opens a popup menu and shows the chosen entry, or a summary of the marked ones.
#include "UIMenuField.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIUtf8.h"
#include "ui/core/UIWindow.h"

#include "UIPopupMenu.h"

namespace {

// Runs the owned popup menu on a press and applies the chosen entry. MouseDown places the menu and
// waits in Go; the entry returned goes to Choose, which updates marks, then the label, and last
// posts the entry's message or calls the callback. The guard links a waiting press with the
// destructor, because the field can be destroyed while its menu is open.
constexpr ptime_t kCallbackDelay = 100000;

// Three Latin-1 signs are shown as two-byte UTF-8: a 0xC2 goes before each that lacks one.
std::string ReencodeSigns(const char* label)
{
	std::string out;
	for (size_t i = 0; label[i] != '\0'; i++) {
		const unsigned char c = (unsigned char)label[i];
		// A sign already preceded by 0xC2 passes unchanged, so pairs are not doubled: A9 becomes
		// C2 A9, and C2 A9 stays.
		if ((c == 0xAE || c == 0xB2 || c == 0xA9)
			&& (i == 0 || (unsigned char)label[i - 1] != 0xC2))
			out += (char)0xC2;
		out += (char)c;
	}
	return out;
}

}  // namespace

UIMenuField::UIMenuField(PRect frame, const char* name, const char* secondText, const char* label,
	float width, PMenu* menu, uint32 flags, MenuFieldCallback callback) :
	UIFieldButton(frame, name, label, nullptr),
	fMenu(menu != nullptr ? menu : new PMenu()),
	fFlags(flags),
	fCallback(callback)
{
	UIPopupMenu::Install();
	SetStyle((flags & kMenuFieldStretch) != 0 ? kButtonShowSecondText | kButtonStretchBox
											  : kButtonShowSecondText);
	SetAlignment(kAlignMenuField);
	UIButton::SetSecondText(secondText);
	SetFlags(Flags() | 0x1000 | 0x2000);
	SetFixedWidth(width);
	// Either of the two low bits is enough to start with the marked entry's label; with no mark
	// the label passed in stays.
	if (menu != nullptr && (flags & 3) != 0) {
		PMenuItem* marked = fMenu->FindMarked();
		if (marked != nullptr)
			UIButton::SetLabel(marked->Label(), true);
	}
	CalcPreferredSize();
}

UIMenuField::~UIMenuField()
{
	// Set before the wait, so that the press sees it as soon as Go returns.
	fGuard.MarkDestroyed();
	// The menu stays until the press that opened it has let go of it.
	fGuard.WaitIdle([](void* cookie) { ((UIMenuField*)cookie)->fMenu->Close(); }, this);
	delete fMenu;
}

UIMenuField* UIMenuField::SetLabel(const char* text)
{
	UIButton::SetLabel(text, true);
	return this;
}

MenuFieldCallback UIMenuField::GetCallback(MenuFieldCallback* out) const
{
	if (out != nullptr)
		*out = fCallback;
	return fCallback;
}

void UIMenuField::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	CancelHelpHover();
	const PRect f = Frame();
	float x, y, w, h;
	MenuArrowRect(&x, &y, &w, &h);
	if ((fFlags & kMenuFieldWholeFieldOpens) == 0) {
		if (!(point.x >= f.left + x && point.x < f.left + x + w && point.y >= f.top + y
				&& point.y < f.top + y + h))
			return;
	}
	float offset = 0;
	// With both low bits set the menu is raised by the marked entry's top, which puts that entry
	// level with the arrow: an arrow at 300 and an entry top of 40 open the menu at 260.
	if ((fFlags & 3) == 3 && fMenu->Supermenu() == nullptr) {
		PMenuItem* marked = fMenu->FindMarked();
		if (marked != nullptr) {
			PRect frame;
			offset = marked->Frame(&frame).top;
		}
	}
	PPoint where = window->ConvertToScreen(PPoint(f.left + x, f.top + y));
	where.y -= offset;
	if (where.y < 1)
		where.y = 1;

	PMenuItem* chosen = nullptr;
	{
		UIControlGuard::Busy busy(fGuard.Shared());
		AllowHelp(window, false);
		chosen = fMenu->Go(where, window);
		// The field may be going away by now, so the choice is dropped; busy reads the shared
		// state, which outlives the field.
		if (busy.Destroyed())
			return;
		AllowHelp(window, true);
	}
	if (chosen != nullptr)
		Choose(chosen);
}

void UIMenuField::Choose(PMenuItem* item)
{
	if (item == nullptr)
		return;
	// Toggling comes first: if kMenuFieldMarkChosen is set too, the entry ends up marked whatever
	// it was before.
	if ((fFlags & kMenuFieldToggleMark) != 0)
		item->SetMarked(!item->IsMarked());
	if ((fFlags & kMenuFieldMarkChosen) != 0) {
		for (int32 i = 0; fMenu->ItemAt(i) != nullptr; i++)
			fMenu->ItemAt(i)->SetMarked(false);
		item->SetMarked(true);
	}
	// Clears marks in the entry's own menu only, and passes over entries that open a submenu.
	if ((fFlags & kMenuFieldRadioInSubmenu) != 0 && item->Menu() != nullptr) {
		PMenu* own = item->Menu();
		for (int32 i = 0; i < own->CountItems(); i++) {
			if (own->ItemAt(i)->Submenu() == nullptr)
				own->ItemAt(i)->SetMarked(false);
		}
		item->SetMarked(true);
	}
	if ((fFlags & 3) == 3)
		SetLabel(item->Label());
	// Must follow the mark changes above, since the new label is read from the marks.
	if ((fFlags & kMenuFieldListMarked) != 0)
		UpdateLabelFromMarked();

	PMessage* own = Message();
	if (own != nullptr && own->Callback() == nullptr)
		own->SetHandlerObject(UIElement::Target());
	// The entry's message is posted only when no callback is set. Without a window nothing is
	// posted, and the choice still ends here.
	if (item->Message() != nullptr && fCallback == nullptr) {
		if (Window() != nullptr)
			(void)Window()->PostMessageTo(item->Message(), UIElement::Target());
		return;
	}
	if (fCallback != nullptr) {
		SnoozeMicroseconds(kCallbackDelay);
		fCallback(this, item);
	}
}

void UIMenuField::UpdateLabelFromMarked()
{
	// Later cases override earlier ones, so the leading list wins over the marked list. With none
	// of these flags the current label is set again.
	std::string label = UIButton::Label() != nullptr ? UIButton::Label() : "";
	if ((fFlags & 3) != 0) {
		PMenuItem* marked = fMenu->FindMarked();
		label = marked != nullptr ? ReencodeSigns(marked->Label()) : "Select";
	}
	if ((fFlags & kMenuFieldListMarked) != 0) {
		std::string list;
		for (int32 i = 0; i < fMenu->CountItems(); i++) {
			PMenuItem* item = fMenu->ItemAt(i);
			if (item->Submenu() != nullptr || item->IsSeparator() || !item->IsMarked())
				continue;
			if (!list.empty())
				list += ", ";
			list += ReencodeSigns(item->Label());
		}
		if (list.size() > kListLabelSize - 1)
			list.resize(Utf8CutLength(list.c_str(), list.size(), kListLabelSize - 1));
		label = list.empty() ? "Select" : list;
	}
	if ((fFlags & kMenuFieldListLeading) != 0) {
		int32 n = 0;
		// Counts entries up to the first whose label starts with a dash: Red, Blue, -, Green give
		// n = 2 and, with counting on, "(2) Red, Blue".
		while (n < fMenu->CountItems() && fMenu->ItemAt(n)->Label()[0] != '-')
			n++;
		std::string list;
		if ((fFlags & kMenuFieldCountLeading) != 0) {
			if (n > 0) {
				char count[32];
				snprintf(count, sizeof(count), "(%d) ", (int)n);
				list = count;
			} else
				list = "<none>";
		}
		for (int32 i = 0; i < n; i++) {
			if (i > 0)
				list += ", ";
			list += fMenu->ItemAt(i)->Label();
			// Stops after the entry that takes the text past 200 bytes, count included; the number
			// in front still covers all n entries.
			if (list.size() > 200)
				break;
		}
		if (list.size() > kListLabelSize - 1)
			list.resize(Utf8CutLength(list.c_str(), list.size(), kListLabelSize - 1));
		label = list;
	}
	UIButton::SetLabel(label.c_str(), true);
	Invalidate(false);
}
