// The Palette view's handlers: its controls' messages, the scale selectors' menu and the cells'
// release.
#include <cstring>
#include <string>

#include "framework/PMenu.h"
#include "framework/PSystem.h"
#include "music/ChordDB.h"
#include "music/Database.h"
#include "music/NoteNames.h"
#include "music/ScaleDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteContext.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {

// Carries out what the user does in the Palette view. OnPaletteMessage receives the controls'
// messages, changes the view data and then either rebuilds the view or, for a chosen chord,
// refreshes the highlights. Scales and notes are two ways of selecting that share selectionMode,
// which tells the highlight code which of them counts. Presses on a scale selector with the
// secondary button open a menu that edits the scale in place, and the release of a chord cell ends
// its preview.
constexpr UIModifier kShiftOrControl = UIModifier::kShift | UIModifier::kControl;
constexpr int32 kHighestComplexity = 5;

// The submenu of that name among the menu's entries, made when missing.
PMenu* SubmenuNamed(PMenu* menu, const char* name)
{
	// Only entries that have a submenu match, so a plain record of the same name is not mistaken
	// for a group.
	for (int32 i = 0; i < menu->CountItems(); i++) {
		PMenuItem* item = menu->ItemAt(i);
		if (item->Submenu() != nullptr && strcmp(item->Label(), name) == 0)
			return item->Submenu();
	}
	PMenu* submenu = new PMenu();
	menu->AddSubmenu(name, submenu);
	return submenu;
}

// One entry per record of the database, in submenus by group path ('/' nests), each carrying
// what; "<no items found>" for an empty database.
void FillRecordMenu(PMenu* menu, const Database* database, uint32 what)
{
	const int32 count = database != nullptr ? database->CountRecords() : 0;
	for (int32 i = 0; i < count; i++) {
		const DBRecord* record = database->RecordAt(i);
		PMenu* place = menu;
		const char* path = record->fGroupPath;
		// Descends one menu level per path part: "A/B" takes "A", steps over the slash, then takes
		// "B". Empty parts, as from a leading or doubled slash, add no level, and an empty path
		// puts the record straight into menu.
		while (*path != '\0') {
			const char* end = strchr(path, '/');
			const size_t length = end != nullptr ? (size_t)(end - path) : strlen(path);
			if (length > 0)
				place = SubmenuNamed(place, std::string(path, length).c_str());
			path += length + (end != nullptr ? 1 : 0);
		}
		// The record's name becomes the label, which _RunScaleMenu later uses to look the scale up
		// again.
		place->AddItem(new PMenuItem(record->fName, what));
	}
	if (count == 0)
		menu->AddItem((new PMenuItem("<no items found>", nullptr))->SetEnabled(false));
}

UIModifier Modifiers(const PMessage* message)
{
	UIModifier modifiers = UIModifier::kNone;
	// The modifiers recorded in the message come first, since the keys may have changed by the
	// time it is handled; the current keyboard state is only the fallback.
	if (UIFindModifiersField(message, &modifiers) == P_OK)
		return modifiers;
	return UIModifiersOf(GetModifierKeys());
}

}  // namespace

bool ChordPaletteContext::OnPaletteMessage(void* cookie, PMessage* message)
{
	ChordPaletteContext* self = (ChordPaletteContext*)cookie;
	// A message left for a context that is gone is dropped.
	if (self == nullptr || self != ChordPalette::context.load())
		return true;
	PaletteViewData& data = self->fData;
	const uint32 what = message->what;
	const bool together = UIHoldsAny(Modifiers(message), kShiftOrControl);
	switch (what) {
		case kScaleSelectorWhat:
			// The selector's message carries its value after the click as "state".
			self->_SelectScale(message->GetInt32("index"), message->GetInt32("state") != 0,
				together);
			(void)self->BuildPaletteView(false);
			break;
		case kDegreeNoteWhat:
			self->_SelectNote(message->GetInt32("note"), message->GetInt32("state"), together);
			(void)self->BuildPaletteView(false);
			break;
		case kListChordWhat:
		case kOverflowChordWhat: {
			Chord chord;
			uint8 keys[128];
			// A message may carry the chord itself or only a set of keys, from which the chord
			// database finds or makes one. With neither, nothing happens.
			if (FindChordField(message, "chord", &chord))
				self->_ChooseChord(chord, message, what == kOverflowChordWhat);
			else if (FindKeysField(message, "keys", keys) && gChordDB != nullptr) {
				gChordDB->FindOrCreateChordFromKeys(keys, &chord, false, true, true);
				self->_ChooseChord(chord, message, false);
			}
			break;
		}
		case kLessWhat:
			// Together with the upper limit under kMoreWhat this keeps complexity within 0 to 5,
			// even if a message arrives while its button should be disabled.
			if (data.complexity >= 1)
				data.complexity--;
			(void)self->BuildPaletteView(false);
			break;
		case kMoreWhat:
			data.complexity = std::min(data.complexity + 1, kHighestComplexity);
			(void)self->BuildPaletteView(false);
			break;
		case kMaxColumnsWhat:
			// At least one column, and likewise one row below, whatever count arrives.
			data.maxColumns = std::max(1, (int32)message->GetInt32("cnt"));
			(void)self->BuildPaletteView(false);
			break;
		case kMaxRowsWhat:
			data.maxRows = std::max(1, (int32)message->GetInt32("cnt"));
			(void)self->BuildPaletteView(false);
			break;
		case kPlayRootWhat: {
			// Reduces the value to its lowest bit and flips it, so the result is 0 or 1.
			data.playRootPosition = (data.playRootPosition & 1) ^ 1;
			HierarchyHold hold(data.previewField);
			ShowPlayRootPosition(data.previewField, data.playRootPosition != 0);
			break;
		}
		case kMidiInWhat:
			if (message->GetInt32("state") != 0) {
				data.midiIn.store(1);
				data.midiHighMark.store(0);
			} else
				data.midiIn.store(0);
			break;
		case kStopPreviewWhat:
			StopChordPreview(data.previewMode);
			break;
		default:
			// The what codes of each group are consecutive and their offset is the mode's value,
			// so their order must match the mode constants: five colour modes, four preview modes.
			if (what >= kColorNoneWhat && what <= kColorNoneWhat + 4) {
				data.colorMode = (int32)(what - kColorNoneWhat);
				(void)self->BuildPaletteView(false);
			} else if (what >= kPreviewNoneWhat && what <= kPreviewNoneWhat + 3) {
				data.previewMode = (int32)(what - kPreviewNoneWhat);
				HierarchyHold hold(data.previewField);
				ShowPreviewMode(data.previewField, data.previewMode);
			}
			break;
	}
	return true;
}

// Without a modifier the other scales are dropped first. With 0 and 1 selected, a plain click that
// switches 0 off therefore leaves nothing selected, while with Shift or Control 1 stays. An
// invalid scale cannot become selected, and with no scale left the mode falls back to none.
void ChordPaletteContext::_SelectScale(int32 index, bool on, bool together)
{
	if (index < 0 || index >= kPaletteScaleCount)
		return;
	if (!together) {
		for (bool& selected : fData.selectedScales)
			selected = false;
	}
	if (fData.scales[index].IsValid())
		fData.selectedScales[index] = on;
	bool any = false;
	for (bool selected : fData.selectedScales)
		any = any || selected;
	fData.selectionMode = any ? kPaletteSelectScales : kPaletteSelectNone;
}

void ChordPaletteContext::_SelectNote(int32 note, int32 state, bool together)
{
	// Brings negative notes into 0 to 11 as well: -1 becomes 11.
	const int32 p = ((note % 12) + 12) % 12;
	for (bool& selected : fData.selectedNotes)
		selected = false;
	PaletteNode* top = fData.topNode;
	// The selection starts from what the header buttons show, not from the old selectedNotes. A
	// click with Shift or Control thus extends notes that were lit by a scale or a chord.
	for (int32 b = 0; top != nullptr && b < top->children.CountItems(); b++) {
		PaletteNode* band = (PaletteNode*)top->children.ItemAt(b);
		PaletteNode* header = (PaletteNode*)band->children.ItemAt(0);
		if (header != nullptr && header->button != nullptr && header->button->Value() > 0)
			fData.selectedNotes[header->pitch % 12] = true;
	}
	// The message's state has the last word on the clicked note, over the button value just read.
	fData.selectedNotes[p] = state != 0;
	bool any = false;
	for (bool selected : fData.selectedNotes)
		any = any || selected;
	if (!any) {
		fData.selectionMode = kPaletteSelectNone;
		return;
	}
	// A plain click keeps only the clicked note, even when it was just switched off among others:
	// with 0, 4 and 7 lit, clicking 4 leaves 4 alone. With a modifier 0 and 7 would remain. Had 4
	// been the only one, the selection would already have ended above.
	if (!together) {
		for (bool& selected : fData.selectedNotes)
			selected = false;
		fData.selectedNotes[p] = true;
	}
	fData.selectionMode = kPaletteSelectNotes;
}

void ChordPaletteContext::_ChooseChord(const Chord& chord, PMessage* message, bool fromOverflow)
{
	Chord* current = fData.currentChord;
	if (current == nullptr)
		return;
	const int32 flags =
		fData.previewMode | (fData.playRootPosition == 0 ? ChordPreviewFoldHigh : 0);
	// Plays whatever current points to at the time of the call, so for a new chord it has to run
	// after SetCurrentChord.
	auto preview = [&] {
		if (fData.previewMode <= 0)
			return;
		PlayChordPreview(flags, current, &fData.scales[0]);
		// A chord from an overflow field has no release: it rings for the ring-on time.
		if (fromOverflow)
			PreviewCounter::ArmStop(fData.previewMode);
	};
	// A chord with the same notes is only played again: history, selection mode and delivery stay
	// untouched. The refresh is still needed, because the click has toggled the cell's button.
	if (chord.HasSameNotes(*current)) {
		preview();
		RefreshPaletteHighlights();
		return;
	}
	// Overwrites the chord that current points to, so the preview and the delivery below both use
	// the new one.
	SetCurrentChord(chord);
	// Only a primary click turns the selection to the chord; otherwise the selected scales or
	// notes stay in force.
	if (UIMouseEventOf(message).IsPrimary())
		fData.selectionMode = kPaletteSelectChord;
	preview();
	RefreshPaletteHighlights();
	ChordPalette::DeliverChord(current);
}

// Counterpart of the preview started by a press on a cell. The release is delivered whether or not
// a preview mode is on.
bool ChordPaletteContext::OnChordCellRelease(UIElement*, const UIMouseEvent&, void* cookie)
{
	const PaletteViewData* data = (const PaletteViewData*)cookie;
	ChordPalette::DeliverMouseUp();
	PreviewCounter::Release(data->previewMode, SystemTimeMicroseconds());
	return true;
}

bool ChordPaletteContext::OnScaleSelectorPress(UIButton* button, const UIMouseEvent& event)
{
	// Other buttons get false. A secondary press counts as handled even when no menu can be
	// opened.
	if (!event.IsSecondary())
		return false;
	// The selector button must carry the context as its user data and the scale's number as
	// "index" in its message.
	ChordPaletteContext* self = (ChordPaletteContext*)button->UserData();
	if (self == nullptr || self != ChordPalette::context.load() || button->Message() == nullptr)
		return true;
	self->_RunScaleMenu(button, button->Message()->GetInt32("index"));
	return true;
}

// Returns whether an entry that changes the scale was chosen; in that case the view has been
// rebuilt.
bool ChordPaletteContext::_RunScaleMenu(UIButton* button, int32 index)
{
	if (index < 0 || index >= kPaletteScaleCount)
		return false;
	// A reference into the view data, so the assignments below change the palette's own scale.
	Scale& scale = fData.scales[index];
	PMenu* menu = new PMenu();
	PMenu* notes = new PMenu();
	for (int32 p = 0; p < 12; p++) {
		PMessage message(kMenuNoteWhat);
		message.AddInt32("note", p);
		char name[kNoteNameSize];
		notes->AddItem((new PMenuItem(FormatNoteName(p, name), &message))
						   ->SetMarked(p == scale.GetRoot() % 12));
	}
	menu->AddSubmenu("Base Note", notes);
	PMenu* scales = new PMenu();
	FillRecordMenu(scales, gScaleDB, kMenuScaleWhat);
	menu->AddSubmenu("Select Scale", scales);
	// The separator appears only when at least one of the three entries below follows it.
	if (fData.previousScale != nullptr || fData.nextScale != nullptr || index > 0)
		menu->AddSeparator();
	if (fData.previousScale != nullptr)
		menu->AddItem((new PMenuItem("Select Previous Scale", kMenuPreviousWhat))
						  ->SetEnabled(fData.previousScale->IsValid()));
	if (fData.nextScale != nullptr)
		menu->AddItem((new PMenuItem("Select Next Scale", kMenuNextWhat))
						  ->SetEnabled(fData.nextScale->IsValid()));
	if (index > 0)
		menu->AddItem(new PMenuItem("Clear Selection", kMenuClearWhat));

	UIWindow* window = button->Window();
	const PRect frame = button->Frame();
	const PPoint where =
		window != nullptr ? window->ConvertToScreen(frame.LeftTop()) : frame.LeftTop();
	PMenuItem* chosen = menu->Go(where, window);
	bool rebuild = true;
	const PMessage* choice = chosen != nullptr ? chosen->Message() : nullptr;
	// No choice, or an entry without a message, becomes 0 and ends in the default case, which
	// leaves everything as it was.
	switch (choice != nullptr ? choice->what : 0) {
		case kMenuNoteWhat:
			scale.SetRoot(choice->GetInt32("note"));
			break;
		case kMenuScaleWhat: {
			// The base note is kept across a change of scale: it is saved before the lookup writes
			// to scale and put back afterwards.
			const int32 root = scale.GetRoot();
			if (gScaleDB != nullptr)
				(void)gScaleDB->GetScaleByName(chosen->Label(), &scale);
			scale.SetRoot(root);
			break;
		}
		case kMenuPreviousWhat:
		case kMenuNextWhat:
			// Neither pointer needs a test here, because its entry is added only when the pointer
			// is set.
			scale = choice->what == kMenuNextWhat ? *fData.nextScale : *fData.previousScale;
			for (int32 k = 0; k < kPaletteScaleCount; k++)
				fData.selectedScales[k] = k == index;
			break;
		// Offered only for index above 0, so the first scale cannot be emptied from this menu.
		case kMenuClearWhat:
			scale = Scale();
			for (bool& selected : fData.selectedScales)
				selected = false;
			fData.selectionMode = kPaletteSelectNone;
			break;
		default:
			rebuild = false;
			break;
	}
	// chosen and choice belong to the menu, so it may go only after the switch has read them.
	DeleteChordMenu(menu);
	if (rebuild)
		(void)BuildPaletteView(false);
	return rebuild;
}
