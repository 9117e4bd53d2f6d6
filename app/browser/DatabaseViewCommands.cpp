// The commands of a browser view's menus, buttons and check box: sort, group, filter, prefix
// and suffix settings, removal and editing of records, expanding and collapsing, and the tag
// panel through which the tags of the selected records are edited.
#include "DatabaseView.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/controls/LiveControls.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// AddTagRow gives this text to the selected records and to the tag list, then searches the list
// for it, so all three uses have to share one constant.
constexpr const char* kNewTag = "Tag=Value";
// How much of the options field, measured from its right edge, the box for a filter value covers.
constexpr float kFilterBoxWidth = 64;

// Lays the tree the element stands in out again at its own size: the panel's layer, or the
// window's root.
void RelayoutTopOf(UIElement* element)
{
	UIElement* top = element;
	while (top->Parent() != nullptr)
		top = top->Parent();
	// The limits are worked out again before the layout, because the callers have just added or
	// removed children. The top element keeps its present size and only its contents are
	// rearranged.
	top->CalcSizeLimits(true);
	top->Layout(top->Frame().Width(), top->Frame().Height(), true);
}

// The marked entry wins over the message's "name", and an empty text is the last resort. A view
// without an options menu has null menus and so depends on "name". The result points into the menu
// item or the message, so callers copy it at once.
const char* MarkedLabel(const PMenu* menu, const PMessage* message)
{
	const PMenuItem* marked = menu != nullptr ? menu->FindMarked() : nullptr;
	if (marked != nullptr)
		return marked->Label();
	const char* name = message->GetString("name");
	return name != nullptr ? name : "";
}

// Entry 0 of the filter menu is "None". Its mark is set here by hand whenever a filter is chosen
// or cleared; a view without options has no such menu.
void SetFilterEntryZeroMarked(DatabaseView* view, bool marked)
{
	if (view->filterMenu != nullptr && view->filterMenu->ItemAt(0) != nullptr)
		view->filterMenu->ItemAt(0)->SetMarked(marked);
}

// Prefix and suffix changes pass false, since neither appears in the captions.
void Refill(DatabaseView* view, bool captions)
{
	if (captions)
		UpdateViewCaptions(view);
	FillRecordList(view);
}

UIButton* TagButton(DatabaseView* view, const char* name, const char* label, uint32 what)
{
	PMessage message(view->command);
	message.what = what;
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), name, label, &message);
	button->SetSizing(10, 300, 10, 20, UI_SIZE_FIXED, 0);
	return button;
}

// Call this only while tagList is null, as ShowTagPanelAsChecked does; a second call would add
// another panel. The elements are built and laid out under the hierarchy lock with window updates
// off, so no half-built state is drawn. The tags are filled in after that lock is released.
void ShowTagPanel(DatabaseView* view)
{
	UIWindow* window = view->recordList->Window();
	UIElement* panel = view->panel;
	{
		UIHierarchyLocker locker(window);
		if (window != nullptr)
			window->EnableUpdates(false, false, false);
		UIList* list = new UIList(PRect(0, 0, 100, 100), "tag_list",
			UI_LIST_SINGLE_SELECTION | UI_LIST_BACKGROUND_DESELECTS, TagListCallback);
		// Used as both minimum and maximum, so the width is fixed: a view 300 wide gets a list of
		// 280.
		const float width = view->width - 20;
		list->SetSizing(width, width, 120, 540, UI_SIZE_FIXED, 0);
		list->SetUserData(view);
		UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(0x80282828),
			PColor(0x80282828), PColor(0x00FFFFFF), PColor(0x80282828));
		UIScrollGroup* scroller =
			new UIScrollGroup(PRect(0, 0, 1, 1), "taglistscroller", 0, 2, list, border);
		if (UIScrollbar* bar = scroller->ScrollBar(true)) {
			bar->SetSteps(23, 0, 0);
			bar->SetStyle(0);
		}
		scroller->SetSizing(width, width, 120, 540, UI_SIZE_FIXED, 0);
		// The panel opens directly below the check box: if that is child 2, the scroller becomes
		// child 3 and the buttons child 4. Without a check box among the children both go to the
		// top.
		int32 at = 0;
		for (int32 i = 0; i < panel->CountChildren(); i++) {
			if (panel->ChildAt(i) == view->tagCheckBox)
				at = i + 1;
		}
		panel->AddChild(scroller, at);
		if ((view->flags & kViewTagButtons) != 0) {
			UIElement* row = new UIElement(UI_LAYOUT_ROW, "taglistbuttons", 0, 0);
			if ((view->flags & kViewTagEdit) != 0)
				row->AddChild(TagButton(view, "tageditbt", "Edit", kViewTagEditCommand));
			if ((view->flags & kViewTagAdd) != 0)
				row->AddChild(TagButton(view, "tagaddbt", "Add", kViewTagAddCommand));
			if ((view->flags & kViewTagRemove) != 0)
				row->AddChild(TagButton(view, "tagremovebt", "Remove", kViewTagRemoveCommand));
			panel->AddChild(row, at + 1);
		}
		// A non-null tagList is what the other functions here take to mean that the tag panel is
		// open.
		view->tagList = list;
		view->tagScroller = scroller;
		RelayoutTopOf(panel);
		if (window != nullptr)
			window->EnableUpdates(true, false, true);
	}
	UpdateTagArea(view);
}

void HideTagPanel(DatabaseView* view)
{
	UIWindow* window = view->recordList->Window();
	UIHierarchyLocker locker(window);
	// These names must match the ones ShowTagPanel gives. The button row exists only if a tag flag
	// asked for it, so a missing element is simply passed over.
	for (const char* name : {"taglistscroller", "taglistbuttons"}) {
		UIElement* element = view->panel->FindChild(name);
		if (element == nullptr || element->Parent() == nullptr)
			continue;
		(void)element->Parent()->RemoveChild(element);
		delete element;
	}
	// The list went with its scroller. A pointer left here would keep ShowTagPanelAsChecked from
	// building a new panel and lead the other tag functions to a deleted list.
	view->tagList = nullptr;
	view->tagScroller = nullptr;
	RelayoutTopOf(view->panel);
}

void EditTagRow(DatabaseView* view)
{
	UIList* tags = view->tagList;
	const int32 index = tags != nullptr ? tags->CurrentSelection(0) : -1;
	UIStringItem* row = index >= 0 ? dynamic_cast<UIStringItem*>(tags->ItemAt(index)) : nullptr;
	UIWindow* window = tags != nullptr ? tags->Window() : nullptr;
	if (row == nullptr || window == nullptr)
		return;
	// Copied, because the row may be gone by the time the edit box closes, and the old text is
	// still needed then to find the tag on the records.
	const std::string old = row->Text();
	char text[kEditBoxRenameCapacity + 1];
	StrCopy(text, old.c_str());
	const int32 result = RunViewEditBox(window, tags->RowFrame(index), text, (int32)sizeof(text));
	// The liveness test has to come first: the lock was given up while the box ran, so the view
	// may have been destroyed. A cancelled, emptied or unchanged text leaves the records alone.
	if (!IsLiveControl(view) || result != 0 || text[0] == '\0' || old == text)
		return;
	ReplaceTagOnSelected(view, old.c_str(), text);
	// The row is found again: the tag list may have been refilled while the box was open.
	if (view->tagList != nullptr) {
		UIHierarchyLocker locker(window);
		auto* again = dynamic_cast<UIStringItem*>(view->tagList->ItemAt(index));
		if (again != nullptr && old == again->Text())
			again->SetText(text);
	}
}

// The records get the placeholder tag even if no tag list is open. With one open, the row is
// added, selected, scrolled to and reported to TagListCallback, ready to be edited.
void AddTagRow(DatabaseView* view)
{
	AddTagToSelected(view, kNewTag);
	UIList* tags = view->tagList;
	if (tags == nullptr)
		return;
	UIHierarchyLocker locker(tags->Window());
	tags->AddString(kNewTag);
	for (int32 i = 0; i < tags->CountItems(); i++) {
		UIListItem* row = tags->ItemAt(i);
		// Rows before the match lose their selection on the way, as the list is meant to have one
		// selected row. The search ends at the first row with the placeholder text.
		if (row->IsSelected())
			row->Deselect();
		auto* text = dynamic_cast<UIStringItem*>(row);
		if (text != nullptr && strcmp(text->Text(), kNewTag) == 0) {
			row->Select();
			tags->ScrollToItem(row);
			TagListCallback(tags, UI_LIST_ACTIVATED, i);
			break;
		}
	}
}

void RemoveTagRows(DatabaseView* view)
{
	UIList* tags = view->tagList;
	if (tags == nullptr)
		return;
	UIHierarchyLocker locker(tags->Window());
	for (int32 i = 0; i < tags->CountItems(); i++) {
		auto* row = dynamic_cast<UIStringItem*>(tags->ItemAt(i));
		if (row == nullptr || !row->IsSelected())
			continue;
		// The key is the text before the first '=' (the whole text without one).
		char key[kAttributeKeySize];
		char value[kViewTextSize];
		// The key is copied out before the row is removed. The value is not used, but the split
		// needs somewhere to put it.
		SplitKeyValue(row->Text(), key, value);
		RemoveTagFromSelected(view, key);
		tags->RemoveItem(row, false);
		// The following rows move up by one, so the same index is looked at again. With rows 2 and
		// 3 selected, removing 2 turns the old 3 into the new 2, which would otherwise be skipped.
		i--;
	}
}

void AskFilterValue(DatabaseView* view, const char* name, bool differs)
{
	StrCopy(view->filterText,
		(std::string(name) + (differs ? "!=<enter value>" : "=<enter value>")).c_str());
	// Equals is used for both cases while the value is typed, because the temporary text already
	// contains the "!". FilterCaption splits "artist!=<enter value>" at the '=' and shows
	// artist!='<enter value>'; the differs mode would show a second "!".
	view->filterMode = kFilterTagEquals;
	// The caption shows the filter alone while the value is typed.
	const char sort = view->sortKey[0];
	const char group = view->groupKey[0];
	// Clearing the first character is enough to make a key count as unset. The rest of the text
	// stays in the buffer, so putting that character back restores the whole key.
	view->sortKey[0] = '\0';
	view->groupKey[0] = '\0';
	UpdateViewCaptions(view);
	view->sortKey[0] = sort;
	view->groupKey[0] = group;
	// A copy of its own, so that the tag does not depend on the message while the edit box runs.
	const std::string tag = name;
	// Stays empty if the options field is not in a window. The filter is then set with an empty
	// value and no box is opened.
	char typed[kEditBoxRenameCapacity + 1] = "";
	if (view->optionsField != nullptr && view->optionsField->Window() != nullptr) {
		UIWindow* window = view->optionsField->Window();
		view->optionsField->Invalidate(false);
		PRect frame = view->optionsField->Frame();
		frame.left = frame.right - kFilterBoxWidth;
		// A cancelled box leaves the value empty.
		if (RunViewEditBox(window, frame, typed, (int32)sizeof(typed)) != 0)
			typed[0] = '\0';
		// The lock was released while the box was open, so the view may no longer exist.
		if (!IsLiveControl(view))
			return;
	}
	// The stored text has a plain '=' in both cases and the mode alone carries the negation: tag
	// "artist" with "Foo" typed is stored as "artist=Foo", with mode 3 for equal and 4 for
	// different.
	StrCopy(view->filterText, (tag + "=" + typed).c_str());
	view->filterMode = differs ? kFilterTagDiffers : kFilterTagEquals;
	SetFilterEntryZeroMarked(view, false);
	// Kept apart from the filter text so that FilterByTypedValue can put a new value behind the
	// same tag.
	StrCopy(view->filterTag, tag.c_str());
	Refill(view, true);
}

// Only the first selected row is sent. The message has the code the view was created with and goes
// to the owner, which does the editing; without a row or an owner nothing is posted.
void PostEditRequest(DatabaseView* view)
{
	const int32 index = view->recordList->CurrentSelection(0);
	UIListItem* row = view->recordList->ItemAt(index);
	if (row == nullptr || view->owner == nullptr)
		return;
	PMessage message(view->editWhat);
	message.AddPointer("record", row->Data());
	(void)view->owner->PostMessage(&message, false);
}

// Whether a message is one of the view's own commands, not one for the element's target.
bool IsViewCommand(uint32 what)
{
	// Has to stay in step with the switch in DatabaseViewHandler: a code missing here is turned
	// away before it reaches its case there.
	switch (what) {
		case kViewTagEditCommand:
		case kViewTagAddCommand:
		case kViewTagRemoveCommand:
		case kViewSortBy:
		case kViewPrefixTag:
		case kViewSuffixTag:
		case kViewPrefixStyle:
		case kViewSuffixStyle:
		case kViewFilterNone:
		case kViewFilterHasTag:
		case kViewFilterHasNoTag:
		case kViewFilterEquals:
		case kViewFilterDiffers:
		case kViewFilterText:
		case kViewGroupBy:
		case kViewEditTags:
		case kViewRemoveRecords:
		case kViewEditRecord:
		case kViewRenameGroup:
		case kViewCollapseAll:
		case kViewExpandAll:
			return true;
		default:
			return false;
	}
}

// The key the records are sorted by, or the tag and the style of what their labels show
// before and after the name.
void SetSortingOrLabels(DatabaseView* view, PMessage* message, const char* tag)
{
	switch (message->what) {
		case kViewSortBy:
			// The label is stored as it stands, "None" included; the captions treat that the same
			// as an empty key.
			StrCopy(view->sortKey, MarkedLabel(view->sortMenu, message));
			Refill(view, true);
			return;
		case kViewPrefixTag:
			StrCopy(view->prefixTag, tag);
			break;
		case kViewSuffixTag:
			StrCopy(view->suffixTag, tag);
			break;
		case kViewPrefixStyle:
			view->prefixStyle = message->GetInt32("style");
			break;
		case kViewSuffixStyle:
			view->suffixStyle = message->GetInt32("style");
			break;
		default:
			return;
	}
	Refill(view, false);
}

// No filter, or the records that have (or have not) the tag.
void FilterByTag(DatabaseView* view, uint32 what, const char* tag)
{
	// Tested before the mode is overwritten below, since the old mode tells whether the text
	// control for a value was in use.
	if ((view->filterMode == kFilterTagEquals || view->filterMode == kFilterTagDiffers)
		&& view->filterTextControl != nullptr)
		view->filterTextControl->Hide();
	if (what == kViewFilterNone) {
		view->filterText[0] = '\0';
		view->filterMode = kFilterNone;
		SetFilterEntryZeroMarked(view, true);
	} else {
		// Here the filter text is the tag name alone, without '=' or value, which is the form
		// FilterCaption quotes for these two modes.
		StrCopy(view->filterText, tag);
		view->filterMode = what == kViewFilterHasTag ? kFilterHasTag : kFilterHasNoTag;
		SetFilterEntryZeroMarked(view, false);
	}
	Refill(view, true);
}

// The value typed for the filter's tag, once Enter is pressed.
void FilterByTypedValue(DatabaseView* view, PMessage* message)
{
	if (!message->GetBool("enterpressed") || view->filterTextControl == nullptr)
		return;
	// Only the value is replaced. Whether it must match or differ stays as filterMode has it.
	const std::string text = std::string(view->filterTag) + "=" + view->filterTextControl->Text();
	StrCopy(view->filterText, text.c_str());
	Refill(view, false);
}

void GroupBy(DatabaseView* view, PMessage* message)
{
	StrCopy(view->groupKey, MarkedLabel(view->groupMenu, message));
	Refill(view, true);
	// Collapsing has to follow the refill, which makes the group rows. Under "None" there are no
	// groups to collapse.
	if (strcmp(view->groupKey, "None") != 0) {
		UIHierarchyLocker locker(view->recordList->Window());
		view->recordList->CollapseAll();
	}
}

// The tag panel follows its check box.
void ShowTagPanelAsChecked(DatabaseView* view)
{
	// Check box and tagList are compared, so a repeated message neither builds a second panel nor
	// removes one twice. A view without the check box is treated as unchecked.
	if (view->tagCheckBox != nullptr && view->tagCheckBox->Value() != 0) {
		if (view->tagList == nullptr)
			ShowTagPanel(view);
	} else if (view->tagList != nullptr)
		HideTagPanel(view);
}

// Collapses or expands every group; the group menu then marks no key.
void CollapseOrExpandAll(DatabaseView* view, bool collapse)
{
	UIHierarchyLocker locker(view->recordList->Window());
	if (collapse)
		view->recordList->CollapseAll();
	else
		view->recordList->ExpandAll();
	// Only the mark goes; groupKey is unchanged and the list stays grouped. Views without an
	// options menu have no group menu.
	if (view->groupMenu != nullptr) {
		if (PMenuItem* marked = view->groupMenu->FindMarked())
			marked->SetMarked(false);
	}
}

}  // namespace

// Since the lock is given up in between, anything the caller holds may have changed on return;
// callers check their view with IsLiveControl before touching it, as EditTagRow and AskFilterValue
// do.
int32 RunViewEditBox(UIWindow* window, PRect rect, char* buffer, int32 capacity)
{
	if (window == nullptr || buffer == nullptr || capacity < 1)
		return -1;
	// The smaller of the caller's buffer and the edit box's own limit plus its terminator, so
	// neither is overrun.
	const int32 size =
		capacity < kEditBoxRenameCapacity + 1 ? capacity : kEditBoxRenameCapacity + 1;
	EditBoxRequest* request =
		new EditBoxRequest(rect, buffer, size, kEditBoxRenameFlags, nullptr, nullptr, nullptr);
	request->SetHost(EditBoxHostOf(window));
	window->SetOpenEditBox(request);
	// The window's looper goes on while the box runs its own loop on this thread; the lock is
	// taken again before the caller's dispatch lets go of it.
	window->Unlock();
	const int32 result = OpenEditBox(request);
	(void)window->Lock();
	// Cleared only if the window still names this request, so that a box opened in the meantime
	// keeps its entry. The request is just compared here, not followed.
	if (window->OpenEditBox() == request)
		window->SetOpenEditBox(nullptr);
	return result;
}

bool DatabaseViewHandler(void*, PMessage* message)
{
	if (message == nullptr)
		return false;
	DatabaseView* view = static_cast<DatabaseView*>(message->GetPointer("context"));
	if (!IsViewCommand(message->what)) {
		// Not a command: the message goes on to the element's target. Its view gone, it is
		// dropped.
		return view != nullptr && !IsLiveControl(view);
	}
	// A command without a "context" cannot be assigned to any view and is reported as not handled.
	if (view == nullptr)
		return false;
	// A message queued before its view was destroyed.
	if (!IsLiveControl(view))
		return true;
	// Turned into an empty text once, so the functions below can copy it without a null test. The
	// group rename reads "key" instead and passes it on as found, possibly null.
	const char* name = message->GetString("name");
	if (name == nullptr)
		name = "";
	switch (message->what) {
		case kViewTagEditCommand:
			EditTagRow(view);
			break;
		case kViewTagAddCommand:
			AddTagRow(view);
			break;
		case kViewTagRemoveCommand:
			RemoveTagRows(view);
			break;
		case kViewSortBy:
		case kViewPrefixTag:
		case kViewSuffixTag:
		case kViewPrefixStyle:
		case kViewSuffixStyle:
			SetSortingOrLabels(view, message, name);
			break;
		case kViewFilterNone:
		case kViewFilterHasTag:
		case kViewFilterHasNoTag:
			FilterByTag(view, message->what, name);
			break;
		case kViewFilterEquals:
		case kViewFilterDiffers:
			AskFilterValue(view, name, message->what == kViewFilterDiffers);
			break;
		case kViewFilterText:
			FilterByTypedValue(view, message);
			break;
		case kViewGroupBy:
			GroupBy(view, message);
			break;
		case kViewEditTags:
			ShowTagPanelAsChecked(view);
			break;
		case kViewRemoveRecords:
			RemoveSelectedRecords(view);
			// Checked again before the view is used, as the removal runs code beyond this handler.
			// An open tag list is then notified, because the selection it described has changed.
			if (IsLiveControl(view) && view->tagList != nullptr)
				TagListCallback(view->tagList, UI_LIST_ACTIVATED, 0);
			break;
		case kViewEditRecord:
			PostEditRequest(view);
			break;
		case kViewRenameGroup:
			RenameGroupOfKey(view, message->GetString("key"));
			break;
		case kViewCollapseAll:
		case kViewExpandAll:
			CollapseOrExpandAll(view, message->what == kViewCollapseAll);
			break;
		default:
			break;
	}
	return true;
}
