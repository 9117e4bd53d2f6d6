// The structure inspector: its list page, the refill, the list and row callbacks and the drops.
#include "UIStructureInspector.h"

#include <cstring>

#include "app/controls/DragCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongEvents.h"
#include "app/edits/StructureListCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PColor.h"
#include "framework/PContextEvents.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "UIStructureListItem.h"

namespace {

// Builds the structure page and keeps a tree of rows that matches the units of the open song.
// Context events reach MessageReceived, which refills the list through FillStructureList and
// _AddUnitRows; a popup button goes through OnRowCommand to _RowCommand, which edits the song and
// leaves the refill to the event that follows. Rows hold bare unit pointers, so they are built
// under SongRead and looked up again before a late command uses them. The display formats are kept
// both in fields and in the context's state, because the rows read the state when they draw.
constexpr uint32 kLabelColour = 0x00DEAA00;
// The order gives the format numbers 0 to 6, the range that the constructor and
// OnStartFormatChosen accept. The length menu puts "Hide" in front, so its indexes run one higher.
const char* const kFormats = "Beats|Measures.Beats|Time|SMPTE 24 fps|SMPTE 25 fps|SMPTE 29.97 "
							 "fps|SMPTE 30 fps";

// Keeps the header's name label in step with the rows: Draw indents names by 36 for the two beat
// formats and by 70 for the others, a difference of 34, the same as between 49 and 83.
float SpacerFor(int32 format)
{
	return format > 1 ? 83.0f : 49.0f;
}

// Gives null for a null row as well as for a row of another type, since dynamic_cast passes null
// through, so callers can hand in the result of a lookup unchecked.
StructureUnit* UnitOfRow(UIListItem* row)
{
	auto* item = dynamic_cast<UIStructureListItem*>(row);
	return item != nullptr ? item->Unit() : nullptr;
}

// The row travels as the callback's cookie, so OnRowCommand gets back a bare pointer and has to
// find it in the list before using it.
UIButton* RowButton(const char* label, uint32 what, UIListItem* row, const char* help)
{
	PMessage message(what);
	message.SetCallback(&UIStructureInspector::OnRowCommand, row);
	auto* button = new UIButton(label, &message);
	button->SetAlignment(0x94);
	button->SetSizing(20, 20, 20, 20, -2, 0.5f);
	button->SetHelpText(help);
	return button;
}

}  // namespace

UIStructureInspector::UIStructureInspector(Context* parent) :
	UIInspector(parent, "Structure", 1),
	fList(nullptr),
	fHeaderSpacer(nullptr),
	fShown(nullptr),
	fPositionFormat(GetInt32(kPositionModeState, 0)),
	fLengthFormat(GetInt32(kLengthModeState, 0)),
	fReselectRow(nullptr),
	fReselectUnit(nullptr)
{
	// A stored number outside the menu falls back to 0. This must come before _BuildStructurePage,
	// which marks the menu items by these fields.
	if (fPositionFormat < 0 || fPositionFormat > 6)
		fPositionFormat = 0;
	// -1 is a valid value here, the hidden length: -1 is kept, while -2 or 7 becomes 0.
	if (fLengthFormat < -1 || fLengthFormat > 6)
		fLengthFormat = 0;
	SetTitle("Structure");
	AddPropertiesPage(_BuildStructurePage());
	AddHelpPage("Edit composition structure.\nRight-click to set scale, tempo and "
				"signature.\nDoubleclicking on a unit will open the unit in the editor.");
	for (const char* event :
		{kActiveViewChanged, kFragmentDataChanged, kSongStructureChanged, kTrackContentsChanged})
		RegisterEvent(event);
	// These arrive in MessageReceived as P_CONTEXT_EVENT. An open panel refills its list for them;
	// a closed one reacts to kSongChanged alone.
	for (const char* event :
		{kFragmentDataChanged, kFragmentSelectionChanged, kSongStructureChanged, kSongChanged})
		SubscribeEvent(event, nullptr, nullptr);
}

UIStructureInspector::~UIStructureInspector()
{
	SetInt32(kPositionModeState, fPositionFormat);
	SetInt32(kLengthModeState, fLengthFormat);
}

UIElement* UIStructureInspector::_BuildStructurePage()
{
	UIElement* page = new UIElement(2, nullptr, 0, 0);
	page->SetSpacing(1.0f);
	auto* start = new UIMenuField(PRect(0, 0, 0, 0), "start", nullptr, "Start", -1, nullptr, 1,
		&UIStructureInspector::OnStartFormatChosen);
	start->Menu()->AddItems(kFormats);
	if (PMenuItem* item = start->Menu()->ItemAt(fPositionFormat))
		item->SetMarked(true);
	start->SetSizing(10, 300, 16, 16, -2, 1.0f);
	start->SetHelpText("Set position display mode.\nThere are several timecode formats to choose "
					   "from.");
	// Held in a field because OnStartFormatChosen changes its spacing when the column of start
	// times gets wider or narrower.
	fHeaderSpacer = new UIElement(0, nullptr, 0, 0);
	fHeaderSpacer->SetSpacing(SpacerFor(fPositionFormat));
	fHeaderSpacer->SetSizing(1, 4096, 1, 4096, -3, 0);
	auto* length = new UIMenuField(PRect(0, 0, 0, 0), "length", nullptr, "(Length)", -1, nullptr, 1,
		&UIStructureInspector::OnLengthFormatChosen);
	length->Menu()->AddItems("Hide");
	length->Menu()->AddItems(kFormats);
	// Shifted by one for "Hide": format -1 marks item 0, format 0 marks item 1 and format 6 marks
	// item 7.
	if (PMenuItem* item = length->Menu()->ItemAt(fLengthFormat + 1))
		item->SetMarked(true);
	length->SetSizing(10, 300, 16, 16, -2, 1.0f);
	length->SetHelpText("Display length (optional).\nThere are several timecode formats to "
						"choose from.");
	UIElement* header = new UIElement(1, nullptr, 0, 0);
	auto* name = new UIString("Name ", nullptr, kLabelColour);
	name->SetSizing(-1, -1, -1, -1, -2, 1.0f);
	header->AddChildren(start, fHeaderSpacer, name, length);
	header->SetSpacing(2.0f);
	header->SetSizing(1, 4096, 1, 4096, -2, 0);
	page->AddChild(header);
	fList = new UIList(PRect(0, 0, 240, 100), "dbeditor_list", 0x21f,
		&UIStructureInspector::OnListEvent);
	fList->SetSizing(100, 400, 100, 800, 0, 0);
	fList->SetItemHooks(&UIStructureInspector::ShowRowPopup, &UIStructureInspector::HideRowPopup);
	const PColor edge(40, 40, 40, 128);
	auto* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, edge, edge, PColor(0, 0, 0, 0), edge);
	auto* scroller = new UIScrollGroup(PRect(0, 0, 1, 1), "scroller", 0, 2, fList, border);
	if (UIScrollbar* bar = scroller->ScrollBar(true)) {
		bar->SetSteps(23, 0, 0);
		bar->SetStyle(0);
	}
	page->AddChild(scroller);
	return page;
}

// Deletes the old rows and builds new ones, keeping the scroll offset and restoring a selection.
// The pointer is compared with the open song before it is followed, so one that names a replaced
// song leaves an empty list and a null fShown. Passing null clears the list.
void UIStructureInspector::FillStructureList(Composition* composition)
{
	UIWindow* window = fList->Window();
	UIHierarchyLocker hierarchy(window);
	if (window != nullptr)
		window->EnableUpdates(false, false, true);
	fList->SetAutoUpdate(false);
	// Taken while the old rows still exist and put back after Relayout, so a refill does not send
	// the user back to the top.
	const PPoint scroll = fList->ScrollOffset();
	while (fList->CountItems() > 0)
		fList->RemoveItem(fList->ItemAt(0), true);
	// Cleared so that a row is reselected only if _AddUnitRows meets fReselectUnit during this
	// fill.
	fReselectRow = nullptr;
	UIListItem* firstSelected = nullptr;
	{
		SongRead read;
		// The rows below depend on both halves of this test: the lock is held and the pointer is
		// the open song. If the lock was not obtained, the list stays empty.
		fShown = read.IsLocked() && composition == read.Song() ? composition : nullptr;
		StructureUnit* root = fShown != nullptr ? fShown->RootUnit() : nullptr;
		if (root != nullptr) {
			auto* row = new UIStructureListItem(root);
			fList->AddItem(row);
			if (root->fSelected != 0) {
				row->Select();
				firstSelected = row;
			}
			_AddUnitRows(root, row);
		}
	}
	fList->Relayout(true);
	// With the root unselected, takes the first selected row in list order.
	for (int32 i = 0; firstSelected == nullptr && i < fList->CountItems(); i++) {
		if (fList->ItemAt(i)->IsSelected())
			firstSelected = fList->ItemAt(i);
	}
	// A requested unit wins over the selection stored in the units. The request is dropped once
	// its row was found; one whose unit got no row stays for a later fill.
	if (fReselectRow != nullptr) {
		fList->HandleItemMouseDown(fReselectRow, false, false);
		fReselectRow = nullptr;
		fReselectUnit = nullptr;
	} else if (firstSelected != nullptr)
		fList->HandleItemMouseDown(firstSelected, false, false);
	fList->ScrollTo(scroll);
	fList->SetAutoUpdate(true);
	if (window != nullptr)
		window->EnableUpdates(true, false, true);
}

// Walks depth first and adds a parent before its children, so parentRow is already in the list. It
// reads the unit tree, so the caller must hold the song lock, as FillStructureList does.
void UIStructureInspector::_AddUnitRows(StructureUnit* unit, UIListItem* parentRow)
{
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* child = unit->ChildAt(i);
		// Units at fragment depth or deeper get no row, and their children are not visited either.
		if (child->fDepth >= kUnitDepthFragment)
			continue;
		auto* row = new UIStructureListItem(child);
		fList->AddItem(row, -1, parentRow);
		if (child->fSelected != 0)
			row->Select();
		// The pointer is compared, not followed, so it may name a unit that no longer exists.
		if (child == fReselectUnit)
			fReselectRow = row;
		_AddUnitRows(child, row);
	}
}

void UIStructureInspector::OnStartFormatChosen(UIMenuField* field, PMenuItem* item)
{
	auto* inspector = dynamic_cast<UIStructureInspector*>(field->UIElement::Target());
	const int32 index = field->Menu()->IndexOf(item);
	if (inspector == nullptr || index < 0 || index > 6)
		return;
	// Rows take the format from the context's state, not from this field, so both are written
	// before the list is invalidated; with the field alone they would go on drawing the old
	// format.
	inspector->fPositionFormat = index;
	inspector->SetInt32(kPositionModeState, index);
	inspector->fList->Invalidate();
	UIElement* spacer = inspector->fHeaderSpacer;
	UIHierarchyLocker hierarchy(spacer->Window());
	// Going from format 1 to 2 widens the spacer from 49 to 83. The header is then measured and
	// laid out again, or the name label would stay where the old column ended.
	spacer->SetSpacing(SpacerFor(index));
	if (UIElement* header = spacer->Parent()) {
		header->CalcSizeLimits(true);
		float width = 0, height = 0;
		header->GetPreferredSize(&width, &height);
		header->Layout(width, height, true);
	}
}

void UIStructureInspector::OnLengthFormatChosen(UIMenuField* field, PMenuItem* item)
{
	auto* inspector = dynamic_cast<UIStructureInspector*>(field->UIElement::Target());
	const int32 index = field->Menu()->IndexOf(item);
	if (inspector == nullptr || index < 0 || index > 7)
		return;
	// Item 0, "Hide", is stored as -1, and item 3, "Time", as format 2. The header needs no new
	// layout, since a row writes the length behind its name in the same text.
	inspector->fLengthFormat = index - 1;
	inspector->SetInt32(kLengthModeState, index - 1);
	inspector->fList->Invalidate();
}

void UIStructureInspector::OnListEvent(UIList* list, int32 code, int32 index)
{
	auto* inspector = dynamic_cast<UIStructureInspector*>(list->UIElement::Target());
	StructureUnit* unit = inspector != nullptr ? UnitOfRow(list->ItemAt(index)) : nullptr;
	// Also ends here when the list's target is not this inspector or the index has no structure
	// row.
	if (unit == nullptr)
		return;
	switch (code) {
		case 1:
			// The list is redrawn because Draw gives the active unit's name its own colour.
			inspector->PublishEvent(kActiveViewChanged, nullptr, unit, 0, nullptr, false);
			list->Invalidate();
			break;
		case 2:
		case 4: {
			{
				// A row can outlast its unit, so the unit is checked against the open song before
				// it is written to. The block ends the lock before the master track inspector is
				// looked up and messaged.
				SongRead read;
				if (!read.IsLocked() || !IsLiveUnit(read.Song(), unit))
					return;
				// Clearing from the root first leaves this unit as the selected one, whatever was
				// selected before.
				read.Song()->RootUnit()->ClearSelection();
				unit->fSelected = 1;
			}
			auto* master = dynamic_cast<UIInspector*>(Context::FindByName("MasterTrack"));
			// Code 2 goes on only if the master track inspector is already open; code 4 sends the
			// open message to a closed one too.
			if (master == nullptr || (code == 2 && !master->panel.IsOpen()))
				return;
			const PRect frame = inspector->panel.Frame();
			PMessage open(kInspectorOpen);
			open.AddPoint("pos", PPoint(frame.right, frame.top));
			open.AddPointer("fragment", unit);
			open.AddPointer("window", list->Window());
			(void)master->PostMessage(&open, false);
			break;
		}
		default:
			break;
	}
}

void* UIStructureInspector::ShowRowPopup(UIList* list, UIListItem* row)
{
	StructureUnit* unit = UnitOfRow(row);
	UIWindow* window = list->Window();
	// The root has no parent, so nothing can be added beside it and it gets no bar.
	if (unit == nullptr || unit->fParent == nullptr || window == nullptr)
		return nullptr;
	auto* bar = new UIBackground(PRect(0, 0, 64, 64), "root", 1, 0);
	bar->SetLayoutMode(1);
	bar->SetSpacing(0);
	bar->SetTarget(list->UIElement::Target());
	UIElement* column = new UIElement(2, nullptr, 0, 0);
	column->SetSpacing(0);
	column->AddChildren(RowButton("+", kAddStructureUnitBefore, row, "Add Before"),
		RowButton("+", kAddStructureUnitAfter, row, "Add After"));
	bar->AddChild(column);
	// An only child gets no delete button, so the bar cannot empty its parent.
	if (unit->fParent->CountChildren() >= 2)
		bar->AddChild(RowButton("X", kDeleteStructureUnit, row, "Delete item"));
	// The bar takes its final size first, because its width and height enter the position below.
	bar->CalcSizeLimits(true);
	float width = 0, height = 0;
	bar->GetPreferredSize(&width, &height);
	bar->ResizeTo(width, height, false);
	bar->Layout(width, height, false);
	const PRect frame = row->Frame();
	// Places the bar 2 in from the row's right edge and centred on its height. A row with right
	// 240, top 46 and height 23 and a bar of 42 by 40 give x = 196 and y = 46 + 11 - 20 = 37.
	PPoint at(frame.right - width - 2,
		frame.top + (float)(int32)(frame.Height() * 0.5f) - (float)(int32)(height * 0.5f));
	if (at.x < 0)
		at.x = 0;
	// A bar taller than its row would begin above zero on a row at the top: 0 + 11 - 20 = -9
	// becomes 0.
	if (at.y < 0)
		at.y = 0;
	return window->AddLayer(bar, at, 1.0f, 0, false, window->PageMask(), false, false, false, false,
		false);
}

// The bar is cast to UILayer, so ShowRowPopup has to return a layer or null. It is removed only
// while the window still has it, as it may have gone by another way.
void UIStructureInspector::HideRowPopup(UIList* list, void* bar)
{
	UIWindow* window = list->Window();
	if (bar != nullptr && window != nullptr && window->HasLayer(static_cast<UILayer*>(bar)))
		window->RemoveLayer(static_cast<UILayer*>(bar), true);
}

// Returns true for the three row commands even when the row is gone and nothing is done, and false
// for a null message or a different command.
bool UIStructureInspector::OnRowCommand(void* cookie, PMessage* message)
{
	auto* row = static_cast<UIListItem*>(cookie);
	if (message == nullptr
		|| (message->what != kAddStructureUnitAfter && message->what != kAddStructureUnitBefore
			&& message->what != kDeleteStructureUnit))
		return false;
	// The row is the bar's cookie: it is used only while one of the inspector's lists holds it.
	auto* inspector = dynamic_cast<UIStructureInspector*>(Context::FindByName("Structure"));
	if (inspector == nullptr || inspector->fList->IndexOf(row) < 0)
		return true;
	(void)inspector->_RowCommand(row, message->what);
	return true;
}

bool UIStructureInspector::_RowCommand(UIListItem* row, uint32 what)
{
	// The list is filled again when it hears of its own change.
	ChangeNotice notice(this, true);
	// Read before the row is removed, because the deletion below needs the unit after the row has
	// gone.
	StructureUnit* unit = UnitOfRow(row);
	if (what == kDeleteStructureUnit) {
		// The index is kept because after the removal it names the row that moved up. Among
		// childless rows 0 to 5, deleting row 4 picks the old row 5, and deleting row 5 picks row
		// 4, now the last.
		const int32 index = fList->IndexOf(row);
		fList->RemoveItem(row, true);
		UIListItem* next = fList->ItemAt(index);
		if (next == nullptr && fList->CountItems() > 0)
			next = fList->ItemAt(fList->CountItems() - 1);
		StructureUnit* nextUnit = UnitOfRow(next);
		if (!DeleteUnit(unit))
			return false;
		// Set once the deletion has succeeded; the next FillStructureList selects this unit's row.
		fReselectUnit = nextUnit;
		return true;
	}
	return AddUnitBeside(unit, what == kAddStructureUnitAfter) != nullptr;
}

// Succeeds for a point inside the list that hits a structure row. The first return leaves *unit
// unwritten, so callers start it at null and use it only after a true result.
bool UIStructureInspector::_DropTarget(const PMessage* message, StructureUnit** unit)
{
	PPoint point;
	if (message->FindPoint("drop_point", &point) != P_OK || !fList->Frame().Contains(point))
		return false;
	const int32 index = fList->ItemAtPoint(point, UIList::kAnyParent);
	*unit = index >= 0 ? UnitOfRow(fList->ItemAt(index)) : nullptr;
	return *unit != nullptr;
}

bool UIStructureInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	StructureUnit* unit = nullptr;
	switch (message->what) {
		case P_CONTEXT_EVENT: {
			const char* name = message->GetString("name");
			if (name == nullptr)
				return false;
			if (!panel.IsOpen()) {
				// A closed panel's rows name units of the song it showed last: another song
				// leaves it none; the next opening fills it from that one.
				if (strcmp(name, kSongChanged) == 0) {
					fReselectUnit = nullptr;
					FillStructureList(nullptr);
				}
				return false;
			}
			if (strcmp(name, kSongChanged) == 0) {
				auto* object = static_cast<Composition*>(message->GetPointer("object"));
				SongRead read;
				// An event that carries no object falls back to the open song, provided the lock
				// was obtained.
				fShown = object != nullptr ? object : (read.IsLocked() ? read.Song() : nullptr);
			} else if (fShown == nullptr)
				return false;
			// An object sent with this event is taken as the unit to select after the refill.
			if (strcmp(name, kSongStructureChanged) == 0
				&& message->GetPointer("object") != nullptr)
				fReselectUnit = static_cast<const StructureUnit*>(message->GetPointer("object"));
			FillStructureList(fShown);
			return false;
		}
		case kDragScale: {
			ChangeNotice notice(this, false);
			// A unit's scale is part of its annotation, and a row is sized with that text, so an
			// accepted drop rebuilds the rows instead of just redrawing them.
			if (_DropTarget(message, &unit)
				&& DropScaleOnUnit(unit, static_cast<const Scale*>(message->GetPointer("scale"))))
				FillStructureList(fShown);
			return true;
		}
		case kDragProgression: {
			ChangeNotice notice(this, false);
			if (_DropTarget(message, &unit))
				(void)DropProgressionOnUnit(unit,
					static_cast<const ChordProgression*>(message->GetPointer("chordprogression")));
			return true;
		}
		case kDragPhrase:
			if (_DropTarget(message, &unit)) {
				ChangeNotice notice(this, false);
				const UnitFillResult result = FillUnitWithPhrase(unit,
					static_cast<const Phrase*>(message->GetPointer("phrase")),
					Inspectors()->SelectedTrackID());
				// A missing track is the one failure the user is told about; other failures change
				// nothing here.
				if (result == kUnitFillNoTrack && Editor() != nullptr)
					Editor()->ShowErrorPopup("Select a track first to fill with the phrase!");
				if (result == kUnitFilled)
					Inspectors()->DeselectAllNotes();
			}
			return true;
		// Consumed without effect, so the base class does not get these drops.
		case kDragChord:
		case kDragInstrument:
		case kDragVariation:
			return true;
		default:
			return UIInspector::MessageReceived(message);
	}
}
