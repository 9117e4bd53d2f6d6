// The phrase editor page's selectors and menus, and the refresh of the edited phrase after every
// change of its harmony, its notes' parameters or its length.
#include "PhraseEditorPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "framework/PMenu.h"
#include "music/NoteNames.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/RelativeNoteConversion.h"
#include "phrases/TickGrid.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PreviewInstrumentMenu.h"

namespace {

constexpr int32 kOverlayReach = 81920;
// Indexed by the note mapping mode, 0 to 3; OnNoteMappingChosen refuses other values before it
// reads a label.
const char* const kNoteMappingChosenLabels[4] = {"Scale+semi", "Chord+semi", "Chord+Scl/semi",
	"Chord+Scale"};

// The view-options menu's entries by index.
enum : int32 {
	// These positions must match the order of the menu's items. Positions 5, 11 and 18 belong to
	// no range, and OnViewOptionChosen returns without a change for them.
	kFirstBeatWidth = 0,
	kLastBeatWidth = 4,
	kFirstNoteHeight = 6,
	kLastNoteHeight = 10,
	kShowParameters = 12,
	kShadeScaleNotes = 17,
	kRemoveFirstBeat = 19,
	kInsertFirstBeat = 20,
};

// The index-options menu's entries.
enum : int32 {
	// _ShowNote marks the same entries with the numbers written out, so a change of the order has
	// to be made there too.
	kIgnoreOutOfRange = 0,
	kCycleOutOfRange = 1,
	kOffsetFromTop = 3,
	kTransposeBelow = 4,
};

// Treats the entries first to last, both included, as one radio group. Marks outside the range
// stay, which lets one menu hold several groups.
void MarkOnly(PMenu* menu, int32 first, int32 last, int32 index)
{
	for (int32 i = first; i <= last; i++) {
		if (PMenuItem* item = menu->ItemAt(i))
			item->SetMarked(i == index);
	}
}

bool IsMarked(const PMenu* menu, int32 index)
{
	const PMenuItem* item = menu->ItemAt(index);
	return item != nullptr && item->IsMarked();
}

}  // namespace

// #pragma mark - the harmony

const Scale& PhraseEditorPanel::EditingScale() const
{
	// The method returns a reference, so the empty scale used without a controller has to outlive
	// the call.
	static const Scale kNone;
	return fScaleController != nullptr ? fScaleController->Scale() : kNone;
}

// Returns false and leaves the chord untouched when none is set. The resolved argument picks
// between the controller's two chords, but has no influence while guitar chords are on, since both
// cases then use the looked-up chord.
bool PhraseEditorPanel::ResolutionChord(Chord* chord, bool resolved)
{
	if (fChordController == nullptr || fChordController->Chord() == nullptr)
		return false;
	if (fUseGuitarChords != 0) {
		// The lookup works on local copies, which keeps the controllers' chord and scale as they
		// are.
		Chord source(*fChordController->Chord());
		Scale scale(EditingScale());
		(void)source.LookUpGuitarChord(&scale, chord);
		return true;
	}
	*chord = resolved ? *fChordController->ResolvedChord() : *fChordController->Chord();
	return true;
}

void PhraseEditorPanel::SetUseGuitarChords(bool on)
{
	// Only the flag changes here; the notes follow at the next RefreshEditedPhrase or
	// RebuildEditor.
	fUseGuitarChords = on ? 1 : 0;
}

void PhraseEditorPanel::RefreshEditedPhrase()
{
	// Every change to the notes or their harmony ends here. The edit copy is committed into the
	// phrase, the phrase is generated and resolved against the current chord and scale, and the
	// piano roll is redrawn. Resolving before the commit would work from the notes as they were
	// before the edit.
	if (fEditedPhrase == nullptr || fElement == nullptr)
		return;
	{
		UIHierarchyLocker locker(_Window());
		fEditedPhrase->ResetKeyRange();
		(void)fEditedPhrase->CommitEditedNotes(true);
		fEditedPhrase->Generate(nullptr, nullptr);
		// The window covers the loaded phrase and whatever the edits made of its length.
		const int32 length = std::max(fSourcePhrase.Length(), fEditedPhrase->GetLength());
		Chord resolved;
		const bool haveChord = ResolutionChord(&resolved, true);
		fEditedPhrase->ResolveNotes(0, length, haveChord ? &resolved : nullptr, &EditingScale(),
			false, true, true);
		Chord shown;
		const bool haveShown = ResolutionChord(&shown, false);
		_SetElementHarmony(haveShown ? &shown : nullptr, EditingScale());
		fElement->UpdateNoteRange();
		fElement->Invalidate();
	}
	// Pushed last, so that the undo state holds the finished edit. Each refresh adds one state and
	// drops the states that could have been redone.
	PushUndoAfterCommit();
}

// #pragma mark - the tool row

void PhraseEditorPanel::OnSnapChosen(UIMenuSelector* selector, int32)
{
	PhraseEditorPanel* panel = _Of(selector);
	if (panel == nullptr)
		return;
	panel->fSettings.snapTicks = selector->IntValue();
	UIHierarchyLocker locker(panel->_Window());
	panel->fElement->SetSnapTicks(panel->fSettings.snapTicks);
}

void PhraseEditorPanel::OnGridChosen(UIMenuSelector* selector, int32)
{
	PhraseEditorPanel* panel = _Of(selector);
	if (panel == nullptr)
		return;
	panel->fSettings.gridTicks = selector->IntValue();
	UIHierarchyLocker locker(panel->_Window());
	panel->fElement->SetGridTicks(panel->fSettings.gridTicks);
	panel->fElement->Invalidate();
}

void PhraseEditorPanel::OnLengthChosen(UIMenuSelector* selector, int32)
{
	PhraseEditorPanel* panel = _Of(selector);
	if (panel == nullptr || panel->fEditedPhrase == nullptr)
		return;
	UIHierarchyLocker locker(panel->_Window());
	// The selector counts beats while the piano roll takes ticks.
	panel->fElement->SetPhraseLength(selector->IntValue() * kTicksPerBeat);
}

void PhraseEditorPanel::OnNoteMappingChosen(UIMenuField* field, PMenuItem* item)
{
	PhraseEditorPanel* panel = _Of(field);
	if (panel == nullptr || item == nullptr || item->Message() == nullptr)
		return;
	int32 mode = 0;
	(void)item->Message()->FindInt32("value", &mode);
	// The mode also indexes the four labels below, so anything outside 0 to 3 is ignored.
	if (mode < 0 || mode > 3)
		return;
	panel->fSettings.noteMappingMode = mode;
	{
		UIHierarchyLocker locker(panel->_Window());
		// The piano roll's first phrase is the edited phrase, which RebuildEditor adds to an
		// emptied roll. Its mode has to be set before the loop, which reads it back through
		// GetRelativeMode.
		PlacedPhrase* shown = panel->fElement->PhraseAt(0);
		if (shown != nullptr)
			shown->SetRelativeMode(mode);
		field->Menu()->ClearMarks();
		item->SetMarked(true);
		field->SetLabel(kNoteMappingChosenLabels[mode]);
		if (panel->fEditedPhrase != nullptr) {
			Phrase* copy = panel->fEditedPhrase->GetEditCopy();
			Scale scale(panel->fElement->GetScale());
			Chord chord(panel->fElement->GetChord());
			// Only selected notes are converted. The conversion starts from the note's key, so the
			// index, offset and octave are rewritten to describe that key in the new mode.
			for (int32 i = 0; i < copy->CountEvents(); i++) {
				PhraseEvent& note = copy->Events()[i];
				if ((note.fFlags & kEventSelected) == 0)
					continue;
				uint32 flags = 0;
				int8 index = 0, offset = 0, octave = 0;
				ConvertKeyToRelativeNote(panel->fEditedPhrase->GetRelativeMode(), note.fKey, &scale,
					&chord, &flags, &index, &offset, &octave);
				// Only the form bits are exchanged; the note's other flags survive, and the
				// selection is set again in case the mask covers it.
				note.fFlags =
					(note.fFlags & ~kEventFormMask) | (flags & kEventFormMask) | kEventSelected;
				note.fIndex = index;
				note.fOffset = offset;
				note.fOctave = octave;
			}
		}
	}
	panel->RefreshEditedPhrase();
}

// Handles three sorts of entry: two radio groups for beat width and note height, six on/off
// options, and two commands that edit the phrase itself. For the options the settings, the piano
// roll and the menu mark change together.
void PhraseEditorPanel::OnViewOptionChosen(UIMenuField* field, PMenuItem* item)
{
	PhraseEditorPanel* panel = _Of(field);
	if (panel == nullptr || item == nullptr)
		return;
	PMenu* menu = field->Menu();
	const int32 index = menu->IndexOf(item);
	PhraseEditorElement* element = panel->fElement;
	PhraseEditorSettings& settings = panel->fSettings;
	if (index == kRemoveFirstBeat || index == kInsertFirstBeat) {
		// Removal is refused when no more than one beat is left, which would leave the phrase
		// without length.
		if (index == kRemoveFirstBeat && element->EndTick() <= kTicksPerBeat)
			return;
		panel->_InsertOrRemoveFirstBeat(index == kInsertFirstBeat);
	} else {
		UIHierarchyLocker locker(panel->_Window());
		if (index >= kFirstBeatWidth && index <= kLastBeatWidth) {
			MarkOnly(menu, kFirstBeatWidth, kLastBeatWidth, index);
			settings.beatWidthOption = index;
			element->SetMaxBeatWidth(PhraseEditorMaxBeatWidth(index));
		} else if (index >= kFirstNoteHeight && index <= kLastNoteHeight) {
			MarkOnly(menu, kFirstNoteHeight, kLastNoteHeight, index);
			// Stored relative to its group: menu entry 8 gives option 2.
			settings.noteHeightOption = index - kFirstNoteHeight;
			element->SetMaxZoom(PhraseEditorMaxRowHeight(settings.noteHeightOption));
		} else if (index >= kShowParameters && index <= kShadeScaleNotes) {
			// The order must match menu entries 12 to 17 and the cases of the switch below. Entry
			// 14, for example, gives 2, which is colorNotes here and SetColoringMode there.
			int32* fields[6] = {&settings.showNoteParameters, &settings.autoExtendPhrase,
				&settings.colorNotes, &settings.showAllKeyboardNotes, &settings.shadeChordNotes,
				&settings.shadeScaleNotes};
			// Any value other than 0 counts as on and turns to 0, while 0 turns to 1, so the
			// setting is 0 or 1 after a toggle.
			int32* toggled = fields[index - kShowParameters];
			*toggled = 1 - (*toggled != 0 ? 1 : 0);
			switch (index - kShowParameters) {
				case 0:
					element->SetShowParameters(*toggled != 0);
					break;
				case 1:
					element->SetAutoExtendPhrase(*toggled);
					break;
				case 2:
					element->SetColoringMode(*toggled);
					break;
				case 3:
					element->SetShowAllKeyboardNotes(*toggled);
					break;
				case 4:
					element->SetShadeChordNotes(*toggled);
					break;
				default:
					element->SetShadeScaleNotes(*toggled);
					break;
			}
			item->SetMarked(*toggled != 0);
		} else
			return;
	}
	UIHierarchyLocker locker(panel->_Window());
	// The fitted frame depends on what may just have changed, such as beat width, row height or
	// phrase length, so it is reset for every option handled.
	element->ResetFittedFrame();
	element->Invalidate();
}

void PhraseEditorPanel::_InsertOrRemoveFirstBeat(bool insert)
{
	PlacedPhrase* shown = fElement->PhraseAt(0);
	if (shown == nullptr)
		return;
	{
		UIHierarchyLocker locker(_Window());
		const int32 delta = insert ? kTicksPerBeat : -kTicksPerBeat;
		// The new end is worked out from the old one before anything moves: a four-beat phrase
		// ends at five beats after an insertion and at three after a removal.
		const int32 end = fElement->EndTick() + delta;
		// The notes are edited in the edit copy, which the refresh commits into the source: both
		// move, or the commit would undo the move.
		shown->GetPhrase()->ShiftEventsFrom(0, delta);
		shown->GetEditCopy()->ShiftEventsFrom(0, delta);
		fElement->SetPhraseLength(end);
		fLengthSelector->SetIntValue(end >> 8);
	}
	RefreshEditedPhrase();
}

// #pragma mark - the note rows

PhraseEvent* PhraseEditorPanel::_SelectedEvent()
{
	// Returns a pointer into the edit copy, not a copy of the note. Callers write through it and
	// then call RefreshEditedPhrase, which commits the change.
	if (fEditedPhrase == nullptr || fSelectedNoteIndex < 0)
		return nullptr;
	return fEditedPhrase->GetEditCopy()->GetEvent(fSelectedNoteIndex);
}

void PhraseEditorPanel::OnNoteKindChosen(UIMenuSelector* selector, int32)
{
	PhraseEditorPanel* panel = _Of(selector);
	PhraseEvent* note = panel != nullptr ? panel->_SelectedEvent() : nullptr;
	if (note == nullptr)
		return;
	const int32 kind = selector->IntValue();
	bool absolute = false;
	{
		UIHierarchyLocker locker(panel->_Window());
		// Read before the form bits are cleared, because the cases below need to know what the old
		// index meant.
		const bool wasAbsolute = (note->fFlags & kEventAbsoluteForm) != 0;
		for (UIElement* row : {(UIElement*)panel->fNoteIndexSelector,
				 (UIElement*)panel->fNoteOffsetSelector, (UIElement*)panel->fOctaveSelector,
				 (UIElement*)panel->fOffsetUnitSelector, (UIElement*)panel->fIndexOptionsField})
			row->SetEnabled(kind != 2);
		// A note has one form at a time, so all four bits are cleared before the chosen one is
		// set.
		note->fFlags &=
			~(uint32)(kEventAbsoluteForm | kEventBassForm | kEventScaleForm | kEventChordForm);
		UIMenuSelector* indexRow = panel->fNoteIndexSelector;
		switch (kind) {
			case 3:
				note->fFlags |= kEventAbsoluteForm;
				// In the absolute form the index is the key itself, and no offset applies to it.
				note->fIndex = (int8)(uint8)(note->fKey & 0xFF);
				note->fOffset = 0;
				indexRow->AddMidiNoteItems(0, 127, 1, GetChordNotation() != 0);
				indexRow->SetIntValue(note->fKey);
				break;
			case 0:
				note->fFlags |= kEventChordForm;
				// An absolute note's index is a key number such as 60, which makes no sense as a
				// chord index and is reset. An index that was already relative is kept; the scale
				// case does the same.
				if (wasAbsolute)
					note->fIndex = 0;
				indexRow->SetIntRange(-32, 32, 1, false);
				indexRow->SetIntValue(note->fIndex);
				break;
			case 1:
				note->fFlags |= kEventScaleForm;
				if (wasAbsolute)
					note->fIndex = 0;
				indexRow->ClearItems();
				indexRow->AddRomanNumeralItems();
				indexRow->SetIntValue(note->fIndex);
				break;
			default:
				note->fFlags |= kEventBassForm;
				note->fIndex = 0;
				indexRow->SetIntRange(-32, 32, 1, false);
				indexRow->SetIntValue(0);
				break;
		}
		absolute = (note->fFlags & kEventAbsoluteForm) != 0;
	}
	// This runs outside the block above because UpdateNoteMappingSelectors takes the window's
	// looper lock. A thread holding the hierarchy lock but not the looper lock may not wait for
	// it, and the update might then only be posted. It also disables the rows an absolute note
	// does not use.
	if (absolute)
		panel->UpdateNoteMappingSelectors(panel->fSelectedNoteIndex);
	panel->RefreshEditedPhrase();
}

// Shared by the index, octave, offset and accent rows, which differ only in the field they write.
// The index row's values, at most -32 to 32 or 0 to 127, fit the int8.
void PhraseEditorPanel::_StoreInSelectedNote(UIMenuSelector* selector, int8 PhraseEvent::*field)
{
	PhraseEditorPanel* panel = _Of(selector);
	PhraseEvent* note = panel != nullptr ? panel->_SelectedEvent() : nullptr;
	if (note == nullptr)
		return;
	note->*field = (int8)selector->IntValue();
	panel->RefreshEditedPhrase();
}

void PhraseEditorPanel::OnNoteIndexChosen(UIMenuSelector* selector, int32)
{
	_StoreInSelectedNote(selector, &PhraseEvent::fIndex);
}

void PhraseEditorPanel::OnOctaveChosen(UIMenuSelector* selector, int32)
{
	_StoreInSelectedNote(selector, &PhraseEvent::fOctave);
}

void PhraseEditorPanel::OnNoteOffsetChosen(UIMenuSelector* selector, int32)
{
	_StoreInSelectedNote(selector, &PhraseEvent::fOffset);
}

void PhraseEditorPanel::OnAccentChosen(UIMenuSelector* selector, int32)
{
	_StoreInSelectedNote(selector, &PhraseEvent::fLevelCode);
}

void PhraseEditorPanel::OnOffsetUnitChosen(UIMenuSelector* selector, int32)
{
	PhraseEditorPanel* panel = _Of(selector);
	PhraseEvent* note = panel != nullptr ? panel->_SelectedEvent() : nullptr;
	if (note == nullptr)
		return;
	// The old unit is cleared first, so the note ends with one unit: scale steps for 0, semitones
	// for any other value.
	note->fFlags &= ~kEventOffsetUnitMask;
	note->fFlags |=
		selector->IntValue() == 0 ? (uint32)kEventOffsetScaleSteps : (uint32)kEventOffsetSemitones;
	panel->RefreshEditedPhrase();
}

void PhraseEditorPanel::OnIndexOptionChosen(UIMenuField* field, PMenuItem* item)
{
	PhraseEditorPanel* panel = _Of(field);
	PhraseEvent* note = panel != nullptr ? panel->_SelectedEvent() : nullptr;
	if (note == nullptr || item == nullptr)
		return;
	PMenu* menu = field->Menu();
	const int32 index = menu->IndexOf(item);
	// The menu holds two separate pairs, and a choice changes one of them. Both marks are read
	// first, since the label and the flags need the other pair's state too: with "ignore" marked,
	// choosing the offset from the top gives "I/O".
	bool ignore = IsMarked(menu, kIgnoreOutOfRange);
	bool fromTop = IsMarked(menu, kOffsetFromTop);
	switch (index) {
		case kIgnoreOutOfRange:
		case kCycleOutOfRange:
			ignore = index == kIgnoreOutOfRange;
			MarkOnly(menu, kIgnoreOutOfRange, kCycleOutOfRange, index);
			break;
		case kOffsetFromTop:
		case kTransposeBelow:
			fromTop = index == kOffsetFromTop;
			MarkOnly(menu, kOffsetFromTop, kTransposeBelow, index);
			break;
		default:
			return;
	}
	char label[4] = {ignore ? 'I' : 'C', '/', fromTop ? 'O' : 'T', '\0'};
	{
		UIHierarchyLocker locker(panel->_Window());
		field->SetLabel(label);
		note->fFlags = (note->fFlags & ~(uint32)(kEventStrict | kEventFromTop))
			| (ignore ? (uint32)kEventStrict : 0u) | (fromTop ? (uint32)kEventFromTop : 0u);
	}
	panel->RefreshEditedPhrase();
}

// #pragma mark - the preview row

void PhraseEditorPanel::OnPreviewRepeatChosen(UIMenuField* field, PMenuItem* item)
{
	PhraseEditorPanel* panel = _Of(field);
	const int32 index = item != nullptr ? field->Menu()->IndexOf(item) : -1;
	// The eight entries stand for 1 to 8 repeats, so entry 0 stores 1.
	if (panel != nullptr && index >= 0 && index < 8)
		panel->fSettings.previewRepeatCount = index + 1;
}

void PhraseEditorPanel::OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item)
{
	PhraseEditorPanel* panel = _Of(field);
	int32 index = 0;
	if (panel != nullptr && item != nullptr && item->Message() != nullptr
		&& item->Message()->FindInt32("instr_index", &index) == P_OK)
		panel->fPreviewInstrumentIndex = index;
}

void PhraseEditorPanel::FillPreviewInstrumentMenu()
{
	if (fInstrumentField == nullptr)
		return;
	UIHierarchyLocker locker(_Window());
	PMenu* menu = fInstrumentField->Menu();
	menu->RemoveAllItems();
	const int32 tracks = BuildPreviewInstrumentMenu(menu, 0);
	const int32 count = menu->CountItems();
	// A choice the song no longer offers falls back to the last track, or to -1 without tracks:
	// with three tracks, a stored 5 becomes 2. Values from -3 to -1 are kept.
	if (fPreviewInstrumentIndex >= tracks || fPreviewInstrumentIndex < -3)
		fPreviewInstrumentIndex = tracks > 0 ? tracks - 1 : -1;
	PMenuItem* marked = nullptr;
	// The menu's last two entries stand for -1 and -2. The others are searched by the number in
	// their message, because their position need not equal it.
	if (fPreviewInstrumentIndex == -1)
		marked = menu->ItemAt(count - 2);
	else if (fPreviewInstrumentIndex == -2)
		marked = menu->ItemAt(count - 1);
	else {
		for (int32 i = 0; i < count - 2 && marked == nullptr; i++) {
			PMenuItem* item = menu->ItemAt(i);
			int32 index = -1;
			if (item->Message() != nullptr
				&& item->Message()->FindInt32("instr_index", &index) == P_OK
				&& index == fPreviewInstrumentIndex)
				marked = item;
		}
	}
	if (marked != nullptr)
		marked->SetMarked(true);
	float width = 0, height = 0;
	// Measured before the label changes, so that the window is laid out again only if the field's
	// size differs afterwards.
	fInstrumentField->GetPreferredSize(&width, &height);
	fInstrumentField->UpdateLabelFromMarked();
	// The field takes its new label's width at the window's size; a label as wide as the last
	// lays nothing out anew (an undo refills the menu without changing the choice).
	fInstrumentField->CalcPreferredSize();
	float newWidth = 0, newHeight = 0;
	fInstrumentField->GetPreferredSize(&newWidth, &newHeight);
	if (UIWindow* window = _Window();
		window != nullptr && (newWidth != width || newHeight != height))
		window->Relayout(1);
}

// #pragma mark - the piano roll's notices

bool PhraseEditorPanel::OnElementChanged(void* cookie, PMessage* message)
{
	PhraseEditorPanel* panel = static_cast<PhraseEditorPanel*>(cookie);
	// Only the change notice commits the edit and adds an undo state; other messages pass without
	// effect.
	if (panel != nullptr && message != nullptr && message->what == kPEElementChangedWhat)
		panel->PushUndoAfterCommit();
	return true;
}

void PhraseEditorPanel::OnElementRefresh(PhraseEditorElement*, void* cookie)
{
	if (PhraseEditorPanel* panel = static_cast<PhraseEditorPanel*>(cookie))
		panel->RefreshNoteMappingSelectors();
}

// #pragma mark - chord lists

int CompareChordsByScore(const void* first, const void* second)
{
	// The sorted array holds pointers to chords, so each argument is a pointer to such a pointer.
	const Chord* a = *static_cast<const Chord* const*>(first);
	const Chord* b = *static_cast<const Chord* const*>(second);
	const float va = a->GetConsonance();
	const float vb = b->GetConsonance();
	if (va == vb)
		return strcmp(a->GetName(), b->GetName());
	// The higher consonance comes first: 0.9 against 0.5 returns -1. Equal values are ordered by
	// name, which keeps the result the same from one sort to the next.
	return vb > va ? 1 : -1;
}
