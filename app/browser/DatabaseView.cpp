// The view record, its settings and their archive, the building of the view's elements, the tag
// menus and the captions of the options field.
#include "DatabaseView.h"

#include <cstdio>
#include <cstring>

#include "app/controls/GlyphImages.h"
#include "app/controls/LiveControls.h"
#include "framework/PContext.h"
#include "framework/PLooper.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "graphics/PFontManager.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIWindow.h"

namespace {

// Label of the one entry a tag menu gets when it would otherwise be empty. That entry carries no
// message, so it stands for no tag.
constexpr const char* kNoItems = "<no items found>";
constexpr uint32 kBorderColour = 0x80282828;
constexpr uint32 kTransparentWhite = 0x00FFFFFF;

// Empty and "None" both mean that no key is chosen: the constructor leaves the keys empty, while
// picking the first entry of the group or sort menu stores the label "None" itself. The comparison
// is case-sensitive, so a tag spelled "none" counts as a real key. The text must not be null.
bool IsSet(const char* text)
{
	return text[0] != '\0' && strcmp(text, "None") != 0;
}

// The archive keys in the order ArchiveViewSettings writes them.
void ArchiveInto(const DatabaseView* view, PMessage* message)
{
	if (view == nullptr || message == nullptr)
		return;
	// UnarchiveViewSettings reads these same keys. A key changed on one side only is not reported
	// as an error: the setting just keeps its default when the view is restored.
	message->AddString("grp", view->groupKey);
	message->AddString("srt", view->sortKey);
	message->AddString("flt", view->filterText);
	message->AddString("tag", view->filterTag);
	message->AddString("pre", view->prefixTag);
	message->AddString("suf", view->suffixTag);
	message->AddInt32("fil", view->filterMode);
	message->AddInt32("prs", view->prefixStyle);
	message->AddInt32("sus", view->suffixStyle);
}

// Leaves out untouched when the key is missing, so the caller's earlier value survives. The buffer
// must hold kViewTextSize bytes, since that is the limit handed to StrCopy.
void CopyFound(const PMessage* message, const char* key, char* out)
{
	const char* text = nullptr;
	if (message->FindString(key, &text) == P_OK && text != nullptr)
		StrCopy(out, text, kViewTextSize);
}

// The copy brings along the callback and the "context" pointer of view->command and changes only
// the code. Both must therefore be set before the first menu entry or button is built;
// CreateDatabaseView and AddOptionsField see to that order.
PMessage CommandOf(const DatabaseView* view, uint32 what)
{
	PMessage message(view->command);
	message.what = what;
	return message;
}

// Each size is passed as both minimum and maximum, so the layout has no range to choose from:
// Spacer(8, 1, 0) asks for 8 by 1, whatever the 1 by 1 rectangle says.
UIElement* Spacer(float width, float height, float policy)
{
	return new UIElement(PRect(0, 0, 1, 1), "", 0, width, width, height, height, policy, 0);
}

// The callers pass a temporary message, so it lasts only for this call and the button works from
// its own copy. Edit and Remove are created disabled because the list is still empty at that
// moment; Add needs no selected row and starts enabled.
UIButton* RecordButton(const char* name, const char* label, const PMessage& message, bool enabled)
{
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), name, label, &message);
	button->SetSizing(10, 200, 10, 20, UI_SIZE_FIXED, 0);
	button->SetEnabled(enabled);
	return button;
}

// Every submenu has to be made here: a parent menu does not delete its submenus, and the view's
// destructor frees exactly those recorded in view->submenus.
PMenu* NewSubmenu(DatabaseView* view)
{
	PMenu* menu = new PMenu();
	view->submenus.AddItem(menu);
	return menu;
}

// The index of a label is the value sent as "style" and later stored in prefixStyle or
// suffixStyle, so reordering the labels changes the meaning of saved settings. With the default
// style 1 the second entry is marked, "(Prefix) Item" or "Item (Suffix)". A value outside 0 to 2
// marks none.
void AddStyleEntries(DatabaseView* view, PMenu* menu, uint32 code, const char* const labels[3],
	int32 marked)
{
	for (int32 style = 0; style < 3; style++) {
		PMessage message = CommandOf(view, code);
		message.AddInt32("style", style);
		PMenuItem* item = new PMenuItem(labels[style], &message);
		item->SetMarked(style == marked);
		menu->AddItem(item);
	}
}

// Adds Filter, Group, Sort and Display in this order. UpdateViewCaptions finds the first three by
// their positions 0, 1 and 2, so a new entry in front of them would receive the wrong caption.
void BuildOptionsMenu(DatabaseView* view, PMenu* menu)
{
	Database* database = view->database;

	view->filterMenu = NewSubmenu(view);
	PMessage none = CommandOf(view, kViewFilterNone);
	view->filterMenu->AddItem(new PMenuItem("None", &none));
	struct FilterEntry {
		const char* label;
		uint32 code;
		bool withAny;
		bool withName;
	};
	// The rows follow the numbering of the filter modes, with "None" already in place as entry 0.
	// Mode 3, kFilterTagEquals, is thus entry 3, "Tag=<value>:", and the filter mode can serve
	// directly as an index below. "Any" is offered only where the mere presence of a tag is
	// tested, and "name" only where a value is compared.
	const FilterEntry filters[] = {
		{"Has Tag:", kViewFilterHasTag, true, false},
		{"Has No Tag:", kViewFilterHasNoTag, true, false},
		{"Tag=<value>:", kViewFilterEquals, false, true},
		{"Tag!=<value>:", kViewFilterDiffers, false, true},
	};
	for (const FilterEntry& entry : filters) {
		PMenu* submenu = NewSubmenu(view);
		// No key is given to mark, so each of these submenus starts with its first entry marked.
		BuildDatabaseTagMenu(database, view, submenu, entry.code, nullptr, false, entry.withAny,
			entry.withName, false);
		view->filterMenu->AddSubmenu(entry.label, submenu);
	}
	// The entry of the filter mode is marked; marking a submenu's entry marks its entries.
	if (PMenuItem* item = view->filterMenu->ItemAt(view->filterMode))
		item->SetMarked(true);
	menu->AddSubmenu("Filter", view->filterMenu);

	view->groupMenu = NewSubmenu(view);
	// Grouping offers "None" and "Any" but leaves out "name"; sorting, further down, does the
	// reverse with "Any" and "name". Both mark the view's current key.
	BuildDatabaseTagMenu(database, view, view->groupMenu, kViewGroupBy, view->groupKey, true, true,
		false, false);
	view->groupMenu->AddSeparator();
	PMessage collapse = CommandOf(view, kViewCollapseAll);
	PMessage expand = CommandOf(view, kViewExpandAll);
	view->groupMenu->AddItem(new PMenuItem("Collapse All", &collapse));
	view->groupMenu->AddItem(new PMenuItem("Expand All", &expand));
	menu->AddSubmenu("Group", view->groupMenu);

	view->sortMenu = NewSubmenu(view);
	BuildDatabaseTagMenu(database, view, view->sortMenu, kViewSortBy, view->sortKey, true, false,
		true, false);
	menu->AddSubmenu("Sort", view->sortMenu);

	view->displayMenu = NewSubmenu(view);
	static const char* const kPrefixStyles[3] = {"Prefix - Item", "(Prefix) Item", "[Prefix] Item"};
	static const char* const kSuffixStyles[3] = {"Item - Suffix", "Item (Suffix)", "Item [Suffix]"};
	PMenu* prefixTag = NewSubmenu(view);
	// The last argument lets "file" be chosen as a prefix or suffix although it need not be among
	// the database's tag names.
	BuildDatabaseTagMenu(database, view, prefixTag, kViewPrefixTag, view->prefixTag, true, false,
		false, true);
	PMenu* prefixStyle = NewSubmenu(view);
	AddStyleEntries(view, prefixStyle, kViewPrefixStyle, kPrefixStyles, view->prefixStyle);
	PMenu* suffixTag = NewSubmenu(view);
	BuildDatabaseTagMenu(database, view, suffixTag, kViewSuffixTag, view->suffixTag, true, false,
		false, true);
	PMenu* suffixStyle = NewSubmenu(view);
	AddStyleEntries(view, suffixStyle, kViewSuffixStyle, kSuffixStyles, view->suffixStyle);
	view->displayMenu->AddSubmenu("Prefix Tag:", prefixTag);
	view->displayMenu->AddSubmenu("Prefix Style:", prefixStyle);
	view->displayMenu->AddSubmenu("Suffix Tag:", suffixTag);
	view->displayMenu->AddSubmenu("Suffix Style:", suffixStyle);
	menu->AddSubmenu("Display", view->displayMenu);
}

// Puts the options field where the browser panel's header row holds its placeholder (the
// row's third child), with the placeholder's sizing; without such a row the field heads the
// view's panel.
void PlaceOptionsField(DatabaseView* view, UIElement* container)
{
	UIElement* header = container->ChildAt(0);
	UIElement* placeholder =
		header != nullptr && header != view->panel ? header->ChildAt(2) : nullptr;
	if (placeholder == nullptr) {
		view->panel->AddChild(view->optionsField, 0);
		return;
	}
	float minWidth, maxWidth, minHeight, maxHeight, policy, weight;
	// Read before the placeholder is removed and deleted, because the field takes over these
	// limits and so fills the same room in the row.
	placeholder->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, &policy, &weight);
	(void)header->RemoveChild(placeholder);
	// Index 2 is the place just vacated, so the row's other children keep their order. The removed
	// placeholder no longer belongs to the row and is deleted here.
	header->AddChild(view->optionsField, 2);
	view->optionsField->SetSizing(minWidth, maxWidth, minHeight, maxHeight, policy, weight);
	delete placeholder;
}

// The filter's part of the caption: empty for modes without one.
void FilterCaption(int32 mode, const char* filter, char* out, size_t size)
{
	switch (mode) {
		case kFilterHasTag:
			snprintf(out, size, "Has '%s'", filter);
			break;
		case kFilterHasNoTag:
			snprintf(out, size, "Has No '%s'", filter);
			break;
		case kFilterTagEquals:
		case kFilterTagDiffers: {
			// The text has the form tag=value and is split at its last '='. In mode 3 "artist=Foo"
			// becomes artist='Foo', in mode 4 artist!='Foo'. A text with two signs, "a=b=c", gives
			// a=b='c'. The precision in the format copies just the characters before the sign.
			const char* equals = strrchr(filter, '=');
			const char* relation = mode == kFilterTagEquals ? "='" : "!='";
			if (equals == nullptr)
				StrCopy(out, filter, size);
			else
				snprintf(out, size, "%.*s%s%s'", (int)(equals - filter), filter, relation,
					equals + 1);
			break;
		}
		default:
			// ViewCaption tests the first character to decide whether a separator is needed, so
			// the buffer has to be emptied here and not left as it was.
			out[0] = '\0';
			break;
	}
}

}  // namespace

// #pragma mark - the record

DatabaseView::DatabaseView() :
	window(nullptr),
	database(nullptr),
	flags(0),
	container(nullptr),
	panel(nullptr),
	optionsField(nullptr),
	filterMenu(nullptr),
	groupMenu(nullptr),
	sortMenu(nullptr),
	displayMenu(nullptr),
	filterTextControl(nullptr),
	scroller(nullptr),
	recordList(nullptr),
	tagCheckBox(nullptr),
	tagList(nullptr),
	tagScroller(nullptr),
	owner(nullptr),
	editWhat(0),
	selectWhat(0),
	rowAddedHook(nullptr),
	filterMode(kFilterNone),
	prefixStyle(1),
	suffixStyle(1),
	width(0),
	font(nullptr),
	boldFont(nullptr)
{
	// Empty texts count as unset, so a new view has no filter, group or sort. CreateDatabaseView
	// then lays the caller's keys over this, and the saved settings over those.
	sortKey[0] = groupKey[0] = filterText[0] = filterTag[0] = '\0';
	prefixTag[0] = suffixTag[0] = '\0';
}

// Frees only what the view owns: its submenus and the rows held back by a filter. The list, the
// buttons and the options field belong to the element tree and must not be deleted here as well.
DatabaseView::~DatabaseView()
{
	for (int32 i = 0; i < submenus.CountItems(); i++) {
		PMenu* menu = (PMenu*)submenus.ItemAt(i);
		// The entries go first: none of them may point at a submenu that is gone.
		menu->RemoveAllItems();
	}
	for (int32 i = 0; i < submenus.CountItems(); i++)
		delete (PMenu*)submenus.ItemAt(i);
	for (UIListItem* row : heldRows)
		delete row;
}

// The list's present window wins, because a panel can be shown in another window than the one the
// view was created for. Before the list exists, or while it stands in no window, the creation
// window is used. The result is null when that one is null too, so callers have to check it.
UIWindow* ViewWindow(const DatabaseView* view)
{
	if (view == nullptr)
		return nullptr;
	UIWindow* shown = view->recordList != nullptr ? view->recordList->Window() : nullptr;
	return shown != nullptr ? shown : view->window;
}

void DatabaseView::RefillRecords(Database*)
{
	// The database tells its views on the thread that changed it: the list is changed only
	// under its window's looper lock (re-entrant, so the window's own threads pass at once),
	// also while its panel is closed, since the window thread may be opening it.
	UIWindow* shown = ViewWindow(this);
	// If the looper cannot be locked, this refill is dropped, not queued. With no window at all
	// there is nothing to lock and the list is filled directly.
	if (shown != nullptr && !shown->Lock())
		return;
	FillRecordList(this);
	// Releases the window found before the fill. Asking ViewWindow again could name a different
	// one if the list had changed windows, and the lock would then stay held.
	if (shown != nullptr)
		shown->Unlock();
}

// #pragma mark - settings

void ArchiveViewSettings(const DatabaseView* view, PMessage* message)
{
	ArchiveInto(view, message);
}

// Writes the same nine values as ArchiveViewSettings, through the same helper, so messages from
// either can be read back by UnarchiveViewSettings.
void SaveViewSettings(const DatabaseView* view, PMessage* message)
{
	ArchiveInto(view, message);
}

void UnarchiveViewSettings(DatabaseView* view, const PMessage* message)
{
	// A null message is an ordinary case: CreateDatabaseView passes its savedSettings on
	// unchecked, and a view without any keeps the values it has.
	if (view == nullptr || message == nullptr)
		return;
	CopyFound(message, "grp", view->groupKey);
	CopyFound(message, "srt", view->sortKey);
	CopyFound(message, "flt", view->filterText);
	CopyFound(message, "tag", view->filterTag);
	CopyFound(message, "pre", view->prefixTag);
	CopyFound(message, "suf", view->suffixTag);
	// Shared by the three lookups below. It is stored only after P_OK, so an absent key cannot
	// pass on the number read for the one before.
	int32 value = 0;
	if (message->FindInt32("fil", &value) == P_OK)
		view->filterMode = value;
	if (message->FindInt32("prs", &value) == P_OK)
		view->prefixStyle = value;
	if (message->FindInt32("sus", &value) == P_OK)
		view->suffixStyle = value;
}

// A text that is too long is refused whole, not cut: with kViewTextSize at 256, 254 characters are
// accepted and 255 are ignored. Only the key changes; refilling the list and renewing the captions
// is left to the caller.
void SetViewSortKey(DatabaseView* view, const char* text)
{
	if (view == nullptr || text == nullptr || strlen(text) >= (size_t)kViewTextSize - 1)
		return;
	StrCopy(view->sortKey, text);
}

// The record list carries the view as its user data too, so it can be passed as well as the
// container. The pointer is looked up among the live controls before it is used. That matters for
// the list, whose user data DestroyDatabaseView does not clear.
DatabaseView* ViewOfElement(const UIElement* element)
{
	if (element == nullptr)
		return nullptr;
	DatabaseView* view = static_cast<DatabaseView*>(element->UserData());
	return view != nullptr && IsLiveControl(view) ? view : nullptr;
}

// #pragma mark - building

namespace {

// The options menu's field, unless the flags ask for none.
void AddOptionsField(DatabaseView* view, UIElement* container, uint32 viewFlags)
{
	if ((viewFlags & kViewNoOptions) == 0) {
		view->optionsField = new UIMenuField(PRect(0, 0, 32, 20), "dbview", nullptr, "Select", -1,
			nullptr, kMenuFieldRadioInSubmenu, nullptr);
		view->optionsField->SetHelpText("Select group/sort/filter/display options.");
		view->optionsField->SetAlignment(kAlignImageLeftArrow);
		const PBitmap* icon = GlyphImage(kGlyphOptions);
		view->optionsField->SetImages(icon, icon, icon);
		// It keeps the placeholder's size whatever its caption: the caption is its label, which
		// would otherwise widen it (0x40000, 0x80000).
		view->optionsField->SetFlags(
			view->optionsField->Flags() & ~(uint32)(0x2000 | 0x40000 | 0x80000));
		// Must precede BuildOptionsMenu, whose entries copy view->command: an entry made earlier
		// would not name its view. The other branch adds the same pointer for the buttons, which
		// are built later in either case.
		view->command.AddPointer("context", view);
		BuildOptionsMenu(view, view->optionsField->Menu());
		PlaceOptionsField(view, container);
	} else
		view->command.AddPointer("context", view);
}

// The list of records in its scroller.
void AddRecordList(DatabaseView* view, float width, uint32 viewFlags)
{
	uint32 listFlags = UI_LIST_BACKGROUND_DESELECTS | UI_LIST_DRAG_ROWS | UI_LIST_DRAG_SELECTION;
	if ((viewFlags & kViewSingleSelection) != 0)
		listFlags |= UI_LIST_SINGLE_SELECTION;
	if ((viewFlags & kViewReportDeselected) != 0)
		listFlags |= UI_LIST_REPORT_DESELECTED;
	view->recordList =
		new UIList(PRect(0, 0, width, 100), "dbeditor_list", listFlags, RecordListCallback);
	view->recordList->SetSizing(80, 784, 80, 1540, UI_SIZE_PROPORTIONAL, 0);
	view->recordList->SetDragMessageHook(RecordDragHook);
	// The list's callbacks receive the list and not the view; this is the link from one to the
	// other.
	view->recordList->SetUserData(view);
	UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(kBorderColour),
		PColor(kBorderColour), PColor(kTransparentWhite), PColor(kBorderColour));
	view->scroller =
		new UIScrollGroup(PRect(0, 0, 1, 1), "scroller", 0, 2, view->recordList, border);
	if (UIScrollbar* bar = view->scroller->ScrollBar(true)) {
		bar->SetSteps(23, 0, 0);
		bar->SetStyle(0);
	}
	view->panel->AddChild(view->scroller);
}

// The buttons under the list the flags ask for: edit, add and remove, the tags check box, and
// the dialog's cancel and select.
void AddViewButtons(DatabaseView* view, uint32 viewFlags, uint32 addWhat, float width)
{
	if ((viewFlags & (kViewAddButton | kViewRemoveButton | kViewEditButton)) != 0) {
		UIElement* buttons = new UIElement(UI_LAYOUT_ROW, "recordlistbuttons", 0, 0);
		if ((viewFlags & kViewEditButton) != 0)
			buttons->AddChild(
				RecordButton("receditbt", "Edit", CommandOf(view, kViewEditRecord), false));
		// Add carries the code the caller chose. Unless that is one of the view's own commands,
		// DatabaseViewHandler returns false for a live view and the message goes on to the
		// element's target.
		if ((viewFlags & kViewAddButton) != 0)
			buttons->AddChild(RecordButton("recaddbt", "Add", CommandOf(view, addWhat), true));
		if ((viewFlags & kViewRemoveButton) != 0)
			buttons->AddChild(
				RecordButton("recremovebt", "Remove", CommandOf(view, kViewRemoveRecords), false));
		view->panel->AddChild(buttons);
	}
	if ((viewFlags & kViewTagCheckBox) != 0) {
		// kViewTagButtons combines the three tag flags, so any one of them is enough for the
		// editing label. With none the panel only shows tags.
		const char* label = (viewFlags & kViewTagButtons) != 0 ? "Edit Tags..." : "Show Tags...";
		PMessage message = CommandOf(view, kViewEditTags);
		view->tagCheckBox = new UICheckBox(PRect(0, 0, width, 16), "edittagscb", label, &message);
		view->tagCheckBox->SetSizing(10, width, 10, 32, 1, 0);
		// Unchecked agrees with tagList being null: the tag panel is built when the box is first
		// checked.
		view->tagCheckBox->SetValue(0);
		view->panel->AddChild(view->tagCheckBox);
	}
	if ((viewFlags & kViewDialogRow) != 0) {
		UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
		// These two are built from a bare code and not from view->command, so they carry neither
		// the view's callback nor its context.
		UIButton* cancel = new UIButton("Cancel", "Cancel", kViewDialogCancel);
		UIButton* select = new UIButton("Select", "Select", kViewDialogSelect);
		cancel->SetSizing(10, 200, 10, 50, UI_SIZE_FIXED, 0);
		select->SetSizing(10, 200, 10, 50, UI_SIZE_FIXED, 0);
		// The filler may grow to 4096 wide and takes up the spare room, which pushes both buttons
		// to the right end of the row.
		row->AddChildren(new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 4096, 1, 1, 0, 0), cancel,
			select);
		view->panel->AddChild(row);
		view->panel->AddChild(Spacer(1, 10, UI_SIZE_FIXED));
	}
}

}  // namespace

DatabaseView* CreateDatabaseView(Database* database, uint32 viewFlags, UIWindow* window,
	UIElement* container, Context* owner, float width, uint32 addWhat, uint32 editWhat,
	uint32 selectWhat, const char* groupKey, const char* sortKey, RecordRowHook rowAddedHook,
	const PMessage* savedSettings)
{
	// Both are needed from the start. The window, the owner, the keys, the hook and the saved
	// settings may each be null.
	if (database == nullptr || container == nullptr)
		return nullptr;
	container->SetLayoutMode(UI_LAYOUT_COLUMN);
	DatabaseView* view = new DatabaseView();
	view->window = window;
	view->database = database;
	view->flags = viewFlags;
	view->container = container;
	view->owner = owner;
	view->width = width;
	view->editWhat = editWhat;
	view->selectWhat = selectWhat;
	view->rowAddedHook = rowAddedHook;
	// The caller's keys are only defaults: the saved settings are read afterwards and replace them
	// wherever they contain the key.
	StrCopy(view->sortKey, sortKey != nullptr ? sortKey : "");
	StrCopy(view->groupKey, groupKey != nullptr ? groupKey : "");
	UnarchiveViewSettings(view, savedSettings);
	PFontManager* fonts = PFontManager::Get();
	view->font = fonts->GetFont("system", 0, 0, 0);
	view->boldFont = fonts->GetFont("systembold", 0, 0, 0);
	// Registered before any control is built, because DatabaseViewHandler drops commands whose
	// view is not among the live controls.
	RegisterLiveControl(view);
	container->SetUserData(view);

	// Normally the panel is a new column inside a row, with 8 units of space on either side. With
	// kViewContainerIsPanel the container itself takes that part, including the name "panel", and
	// no margins are added.
	if ((viewFlags & kViewContainerIsPanel) == 0) {
		UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
		view->panel = new UIElement(UI_LAYOUT_COLUMN, "panel", UI_SIZE_PROPORTIONAL, 0.5f);
		row->AddChildren(Spacer(8, 1, 0), view->panel, Spacer(8, 1, 0));
		container->AddChild(row);
	} else {
		container->SetName("panel");
		view->panel = container;
	}

	view->command.what = 0;
	// Set before the first control is made, since each command message is a copy of this one and
	// later changes would not reach it.
	view->command.SetCallback(DatabaseViewHandler, window);
	AddOptionsField(view, container, viewFlags);
	UpdateViewCaptions(view);

	AddRecordList(view, width, viewFlags);
	AddViewButtons(view, viewFlags, addWhat, width);

	// Filled first and registered last, so the database cannot call RefillRecords on a view whose
	// list does not exist yet.
	FillRecordList(view);
	database->AddView(view);
	return view;
}

void DestroyDatabaseView(DatabaseView* view)
{
	if (view == nullptr)
		return;
	// Comes first, so commands still queued for this view are recognised as stale and dropped. The
	// view then leaves the database, which would otherwise go on refreshing a deleted record.
	UnregisterLiveControl(view);
	if (view->database != nullptr)
		view->database->RemoveView(view);
	// Cleared only while it still names this view: another view may have been built into the same
	// container since.
	if (view->container != nullptr && view->container->UserData() == view)
		view->container->SetUserData(nullptr);
	delete view;
}

// #pragma mark - tag menus

void BuildDatabaseTagMenu(const Database* database, DatabaseView* view, PMenu* menu, uint32 code,
	const char* marked, bool withNone, bool withAny, bool withName, bool withFile)
{
	if (database == nullptr || menu == nullptr)
		return;
	// The pattern for all entries. Without a view it has no callback and no context, just the
	// code.
	PMessage message(code);
	if (view != nullptr) {
		message.SetCallback(DatabaseViewHandler, view->window);
		message.AddPointer("context", view);
	}
	bool anyMarked = false;
	// Each entry gets its own copy of the pattern, so it carries its own "name" alone. With code 0
	// the entries have no message. The mark is set on an exact, case-sensitive match.
	auto add = [&](const char* text) {
		PMenuItem* item;
		if (code != 0) {
			PMessage entry(message);
			entry.AddString("name", text);
			item = new PMenuItem(text, &entry);
		} else
			item = new PMenuItem(text, nullptr);
		if (marked != nullptr && strcmp(marked, text) == 0) {
			item->SetMarked(true);
			anyMarked = true;
		}
		menu->AddItem(item);
	};
	if (withNone) {
		add("None");
		menu->AddSeparator();
	}
	if (withAny) {
		add("Any");
		menu->AddSeparator();
	}
	const bool offerGroup = (database->GetFlags() & kBrowserOfferGroup) != 0;
	// Starting as done switches the insertion of "file" off when it was not asked for.
	bool fileDone = !withFile;
	bool groupSeen = false;
	for (int32 i = 0; i < database->CountTagNames(); i++) {
		const char* name = database->TagNameAt(i);
		if (name == nullptr)
			continue;
		if (!withName && CompareNoCase(name, "name") == 0)
			continue;
		// "file" and "group" go in front of the first tag name that sorts after them. With both
		// wanted, the names album, genre, title give album, file, genre, group, title. This relies
		// on the database listing its names in strcmp order.
		if (!fileDone && strcmp(name, "file") > 0) {
			add("file");
			fileDone = true;
		}
		if (offerGroup && !groupSeen && strcmp(name, "group") > 0) {
			add("group");
			groupSeen = true;
		}
		// Keeps a single group entry whatever its spelling. A tag "Group" sorts before "group", so
		// it is added itself and the built-in entry is not. Once either is in the menu, further
		// spellings are skipped.
		if (CompareNoCase(name, "group") == 0) {
			if (groupSeen)
				continue;
			groupSeen = true;
		}
		add(name);
	}
	if (menu->CountItems() == 0)
		menu->AddItem(new PMenuItem(kNoItems, nullptr));
	// An empty key, or one the menu does not contain, falls back to the first entry, which is
	// "None" wherever that is offered.
	if (!anyMarked && menu->ItemAt(0) != nullptr)
		menu->ItemAt(0)->SetMarked(true);
}

// #pragma mark - captions

void ViewCaption(const DatabaseView* view, char* text, size_t size)
{
	// Written first, because it overwrites the buffer while the other parts are appended. Filter
	// "genre" in mode 1 with group key "artist" and no sort key gives: Has 'genre', Group by
	// 'artist'.
	FilterCaption(view->filterMode, view->filterText, text, size);
	// Roomy enough for one key with its words: at most 255 characters plus the 11 of "Group by"
	// with its space and quotes.
	char part[kViewTextSize * 2];
	if (IsSet(view->groupKey)) {
		if (text[0] != '\0')
			StrAppend(text, ", ", size);
		snprintf(part, sizeof(part), "Group by '%s'", view->groupKey);
		StrAppend(text, part, size);
	}
	if (IsSet(view->sortKey)) {
		if (text[0] != '\0')
			StrAppend(text, ", ", size);
		snprintf(part, sizeof(part), "Sort by '%s'", view->sortKey);
		StrAppend(text, part, size);
	}
	if (text[0] == '\0')
		StrCopy(text, "Select Sort/Group/Filter Options...", size);
}

void UpdateViewCaptions(DatabaseView* view)
{
	// A view made with kViewNoOptions has no field, hence no captions to renew.
	if (view == nullptr || view->optionsField == nullptr)
		return;
	PMenu* menu = view->optionsField->Menu();
	char label[kViewTextSize * 3];
	// Positions 0, 1 and 2 are Filter, Group and Sort as BuildOptionsMenu added them. Display, at
	// 3, keeps its fixed label.
	if (PMenuItem* filter = menu->ItemAt(0)) {
		if (view->filterMode <= kFilterNone)
			filter->SetLabel("Filter: None");
		else {
			char text[kViewTextSize * 2];
			FilterCaption(view->filterMode, view->filterText, text, sizeof(text));
			snprintf(label, sizeof(label), "Filter: %s", text);
			filter->SetLabel(label);
		}
	}
	if (PMenuItem* group = menu->ItemAt(1)) {
		if (IsSet(view->groupKey)) {
			snprintf(label, sizeof(label), "Group by '%s'", view->groupKey);
			group->SetLabel(label);
		} else
			group->SetLabel("Group: None");
	}
	if (PMenuItem* sort = menu->ItemAt(2)) {
		if (IsSet(view->sortKey)) {
			snprintf(label, sizeof(label), "Sort by '%s'", view->sortKey);
			sort->SetLabel(label);
		} else
			sort->SetLabel("Sort: None");
	}
	ViewCaption(view, label, sizeof(label));
	view->optionsField->SetLabel(label);
}
