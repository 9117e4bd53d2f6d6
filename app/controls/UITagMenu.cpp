// The tag menu: its tags, the menu built from them and the entries' actions.
#include "UITagMenu.h"

#include <cstdlib>
#include <cstring>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "ElementLocks.h"

namespace {

// qsort passes pointers to the list's slots, hence the double indirection. Tags that differ only
// in case compare equal, and their order among themselves is not fixed.
int CompareTags(const void* a, const void* b)
{
	return CompareNoCase(*(const char* const*)a, *(const char* const*)b);
}

}  // namespace

UITagMenu::UITagMenu(const char* name, const char* caption, uint32 options, float maximumWidth,
	float labelWidth) :
	UIMenuField(PRect(0, 0, 1, 1), name, caption, "Select", labelWidth, new PMenu(),
		kMenuFieldListLeading | kMenuFieldCountLeading, MenuSelected),
	fOptions(options),
	fLabelWidth(labelWidth),
	fText(nullptr),
	fTextCapacity(0),
	fEditRequest(nullptr)
{
	SetSizing(10, maximumWidth, 10, 50, UI_SIZE_FIXED, 0);
	// MenuSelected is static and finds its way back to the menu through this pointer.
	SetUserData(this);
	// The press may open the edit box, which needs the window thread to bring it its keys.
	SetFlags(Flags() | UI_FLAG_PRESS_THREAD);
}

UITagMenu::~UITagMenu()
{
	// The order matters. The mark tells _AddFromEditBox, once it has the window lock again, to
	// leave the object alone; the wait closes an open edit box so that its call can return; only
	// then are the tags and the text freed.
	fGuard.MarkDestroyed();
	fGuard.WaitIdle(
		[](void* cookie) {
			EditBoxRequest* request = static_cast<UITagMenu*>(cookie)->fEditRequest.load();
			if (request != nullptr)
				(void)CloseEditBox(request);
		},
		this);
	ClearTags();
	free(fText);
}

// #pragma mark - Tags

void UITagMenu::AddTag(const char* text)
{
	if (text == nullptr)
		return;
	const char* equals = strchr(text, '=');
	for (int32 i = 0; i < fTags.CountItems(); i++) {
		char* tag = static_cast<char*>(fTags.ItemAt(i));
		if (strcmp(tag, text) == 0)
			return;
		if (equals == nullptr)
			continue;
		// For "Genre=Rock" the key length is 5. "Genre=Jazz" is replaced, while "Genre" and
		// "Genres=All" stay, because their character at 5 is not '='.
		const size_t key = (size_t)(equals - text);
		if (strncmp(tag, text, key) != 0 || tag[key] != '=')
			continue;
		// The same key with a value: in place when the old text is long enough.
		if (strlen(tag) >= strlen(text))
			memcpy(tag, text, strlen(text) + 1);
		else {
			// The new text takes the same slot, so the order of the tags stays. Pointers got from
			// TagAt for this tag are no longer valid.
			free(tag);
			fTags.Items()[i] = strdup(text);
		}
		return;
	}
	// The list owns its strings as malloc memory: whatever takes one out has to free it.
	fTags.AddItem(strdup(text));
}

void UITagMenu::AddTagFromAttributes(const AttributeList* attributes)
{
	if (attributes == nullptr)
		return;
	for (int32 i = 0; i < attributes->CountItems(); i++) {
		const AttributeItem* item = attributes->ItemAt(i);
		char tag[kTagTextSize * 2];
		// An attribute without a value becomes a bare key, with no '='.
		if (item->Value() != nullptr && item->Value()[0] != '\0')
			snprintf(tag, sizeof(tag), "%s=%s", item->Key(), item->Value());
		else
			StrCopy(tag, item->Key());
		AddTag(tag);
	}
}

const char* UITagMenu::TagAt(int32 index) const
{
	return static_cast<const char*>(fTags.ItemAt(index));
}

void UITagMenu::ClearTags()
{
	// The list holds bare pointers, so the strings are freed before it is emptied.
	for (int32 i = 0; i < fTags.CountItems(); i++)
		free(fTags.ItemAt(i));
	fTags.MakeEmpty();
}

const char* UITagMenu::TagsAsText()
{
	// Four bytes for each tag cover its "; ", and the 16 cover the terminator: tags of 5 and 3
	// characters ask for 32 bytes and use 13.
	size_t needed = 16;
	for (int32 i = 0; i < fTags.CountItems(); i++)
		needed += strlen(TagAt(i)) + 4;
	// The buffer is kept between calls and grows when needed, so a returned text is good only
	// until the next call. The last tag is followed by "; " too.
	if (fText == nullptr || (size_t)fTextCapacity < needed) {
		free(fText);
		fText = static_cast<char*>(malloc(needed));
		fTextCapacity = fText != nullptr ? (int32)needed : 0;
		if (fText == nullptr)
			return "";
	}
	fText[0] = '\0';
	for (int32 i = 0; i < fTags.CountItems(); i++) {
		StrAppend(fText, TagAt(i), (size_t)fTextCapacity);
		StrAppend(fText, "; ", (size_t)fTextCapacity);
	}
	return fText;
}

// #pragma mark - Menu

void UITagMenu::RebuildMenu(int32 markedIndex)
{
	HierarchyScope hierarchy(this);
	PMenu* menu = Menu();
	menu->RemoveAllItems();
	// Sorts the tag list itself, not just the menu, so indexes held from before may point to other
	// tags.
	if ((fOptions & kTagMenuSorted) != 0 && fTags.CountItems() > 1)
		qsort(fTags.Items(), (size_t)fTags.CountItems(), sizeof(void*), CompareTags);
	// The tags come first in the menu, so an item's position is also its index in fTags.
	// MenuSelected relies on this when it removes or marks a tag.
	for (int32 i = 0; i < fTags.CountItems(); i++) {
		PMessage message(kTagMenuTag);
		message.AddString("name", TagAt(i));
		PMenuItem* item = new PMenuItem(TagAt(i), &message);
		item->SetMarked(i == markedIndex);
		menu->AddItem(item);
	}
	menu->AddSeparator();
	menu->AddItem(new PMenuItem("Add...", kTagMenuAdd));
	// Remove works on the marked tag, so without one the entry is shown disabled.
	if (markedIndex >= 0 && markedIndex < fTags.CountItems()) {
		char label[kTagTextSize + 16];
		snprintf(label, sizeof(label), "Remove '%s'", TagAt(markedIndex));
		menu->AddItem(new PMenuItem(label, kTagMenuRemove));
	} else {
		PMenuItem* remove = new PMenuItem("Remove", kTagMenuRemove);
		remove->SetEnabled(false);
		menu->AddItem(remove);
	}
	UpdateLabelFromMarked();
}

void UITagMenu::SelectTag(const char* text)
{
	// The comparison is exact, case included. A null or unknown text leaves the menu and its mark
	// as they are.
	for (int32 i = 0; text != nullptr && i < fTags.CountItems(); i++) {
		if (strcmp(TagAt(i), text) == 0) {
			RebuildMenu(i);
			return;
		}
	}
}

void UITagMenu::MenuSelected(UIMenuField* field, PMenuItem* chosen)
{
	UITagMenu* self = static_cast<UITagMenu*>(field->UserData());
	if (self == nullptr || chosen == nullptr || chosen->Message() == nullptr)
		return;
	PMenu* menu = self->Menu();
	switch (chosen->Message()->what) {
		case kTagMenuAdd:
			self->SetLabel("Add...");
			self->_AddFromEditBox();
			break;
		case kTagMenuRemove: {
			PMenuItem* marked = menu->FindMarked();
			const int32 index = marked != nullptr ? menu->IndexOf(marked) : -1;
			// Without a marked item, or with one that is not a tag, there is nothing to remove.
			if (index < 0 || index >= self->fTags.CountItems())
				break;
			free(self->fTags.RemoveItemAt(index));
			self->RebuildMenu(-1);
			break;
		}
		default: {
			// The position has to be read first: RebuildMenu empties the menu, and the chosen item
			// must not be used after that.
			const int32 index = menu->IndexOf(chosen);
			menu->ClearMarks();
			chosen->SetMarked(true);
			self->RebuildMenu(index);
			break;
		}
	}
}

void UITagMenu::_AddFromEditBox()
{
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	// The edit box works on this stack buffer, which therefore has to last until OpenEditBox
	// returns.
	char buffer[kTagTextSize];
	StrCopy(buffer, "Tag=Value");
	const PRect field = Frame();
	const float left = field.left + (fLabelWidth > 0 ? fLabelWidth : 0);
	EditBoxRequest* request =
		new EditBoxRequest(PRect(left, field.top, left + kEditWidth, field.bottom), buffer,
			(int32)sizeof(buffer), kEditBoxRenameFlags, nullptr, nullptr, this);
	request->SetHost(EditBoxHostOf(window));
	// Stored while the lock is still held, so that a destructor running during the edit finds the
	// box to close.
	fEditRequest.store(request);
	window->SetOpenEditBox(request);
	// A shared hold on the guard's state: it can still be asked after the menu itself is gone.
	const std::shared_ptr<UIControlGuard::State> life = fGuard.Shared();
	int32 result;
	{
		UIControlGuard::Busy busy(life);
		// The lock is given up while the box is open, so other threads can use the window, and
		// even delete this menu, meanwhile.
		window->Unlock();
		result = OpenEditBox(request);
		// Still alive: a destructor waits for the mark.
		fEditRequest.store(nullptr);
	}
	// Taken again (before the mouse dispatch lets go of it) outside the busy mark: a deletion
	// under way, which holds the lock while it waits for the mark to go, finishes first, and the
	// lock then tells for sure whether the menu is still there.
	if (!window->Lock() || UIControlGuard::IsDestroyed(life))
		return;
	// Another edit box may have been registered while the lock was free; only this one's entry is
	// cleared.
	if (window->OpenEditBox() == request)
		window->SetOpenEditBox(nullptr);
	// Any result other than 0, or an emptied text, adds nothing.
	if (result == 0 && buffer[0] != '\0') {
		AddTag(buffer);
		// Looked up by its text, because AddTag may have replaced an earlier tag instead of
		// appending; this also rebuilds the menu with the new tag in it.
		SelectTag(buffer);
	}
}
