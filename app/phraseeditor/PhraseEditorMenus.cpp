// The right-button menus of the note modes: the hints of the song lanes, the accent edits of
// their percussion lanes, and the note commands of the phrase editor (align, interval, convert,
// remove, select, quantize).
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "generators/TimingVariations.h"
#include "generators/VariationRegistry.h"
#include "phrases/Modificator.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorGesture.h"
#include "PhraseEditorPanel.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {

// Builds and runs the right-button menus, and in percussion lanes turns the press into an accent
// step instead of a menu. Commands are recognised by their index in the menu, so the hint list,
// the command string and the enum have to agree. Note edits are made on a phrase's edit copy; lane
// edits are then committed, while the phrase editor redraws and notifies its window. Quantizing
// takes a detour through the rendered notes and copies the result back.
constexpr const char* kHints[] = {
	"HINTS:",
	"Double click or Ctrl-click: Draw Notes",
	"Ctrl-Alt-click: Draw 6 Chord Notes",
	"Alt-drag: Duplicate Selected Notes",
	"Double click inside note: Divide Or Join Notes",
};
constexpr const char* kEditorCommands =
	"Align To Beats|Detect And Adjust Interval|Convert Selection To Relative Form|Remove "
	"Selection|-|Select All Notes|Deselect All Notes";
// The position in this list is the value handed to the quantize processor: Half Beat is 1 and
// Triplets is 6. Reordering the items would change what they do.
constexpr const char* kQuantizeGrids =
	"Beat|Half Beat|Quarter Beat|Eighth Beat|Sixteenth Beat|Duplets|Triplets|Eighth Note "
	"Triplets|Quadruplets|Quintuplets 5:3|Quintuplets 5:4|Septuplets 7:4|Septuplets 7:6";
// Five hints and one separator come before the commands. Adding or removing a hint changes this
// number.
constexpr int32 kFirstCommand = 6;

enum EditorCommand {
	kAlignToBeats = 0,
	kDetectInterval = 1,
	kConvertToRelative = 2,
	kRemoveSelection = 3,
	// Index 4 is taken by the separator in kEditorCommands.
	kSelectAll = 5,
	kDeselectAll = 6,
};

void AddHints(PMenu* menu)
{
	for (const char* hint : kHints) {
		PMenuItem* item = new PMenuItem(hint, nullptr);
		item->SetEnabled(false);
		menu->AddItem(item);
	}
}

// Null when the menu closes without a choice.
PMenuItem* OpenAt(PMenu* menu, UIWindow* window, PPoint point)
{
	const PPoint where = window != nullptr ? window->ConvertToScreen(point) : point;
	return menu->Go(where, window);
}

}  // namespace

// Audio lanes do nothing and lanes with note rows get the hints. In a single-row lane a press away
// from a note draws one, and a press on an accent note lowers its level code by one until the note
// is removed.
void PhraseEditorElement::LaneNoteMenu(const UIMouseEvent& press)
{
	const PPoint point = press.position;
	if (TrackAt(0) != nullptr && TrackAt(0)->Kind() == kTrackKindAudio)
		return;
	if (!_IsSingleRow()) {
		PMenu menu;
		AddHints(&menu);
		(void)OpenAt(&menu, TargetWindow(), point);
		return;
	}

	// A percussion lane: the press steps accents instead.
	PlacedPhrase* placement = nullptr;
	int32 index = -1;
	int32 tick = 0;
	if (!FindNoteStartNear(point, &placement, &index, &tick)) {
		DrawNotes(XToSnappedTick(point.x, SnapTicks(), false), _FirstTrackNote(), true,
			fFocusPhrase == nullptr, false, false, PPoint(0, 0));
		_RecordNoteEdit(kNoteEditCreated);
		return;
	}
	if (index < 0)
		return;
	Phrase* copy = placement->GetEditCopy();
	PhraseEvent* event = copy->GetEvent(index);
	Track* track = TrackOfPlacement(placement);
	// Only notes with a negative level code are stepped; others stay as they are and the lane is
	// just redrawn.
	if (event != nullptr && event->fLevelCode < 0) {
		event->fLevelCode = (int8)(event->fLevelCode - 1);
		if (event->fLevelCode < kAccentWeak) {
			copy->RemoveEvent(index);
			// A phrase that has lost its last note leaves its track as well. It is taken out under
			// the track's lock and deleted after the unlock.
			if (copy->CountEvents() == 0 && track != nullptr) {
				if (track->Lock()) {
					PlacedPhrase* removed = track->RemovePhrase(placement, false, true);
					track->Unlock();
					if (removed != nullptr) {
						// Both focus pointers are cleared before the delete, or they would point
						// at a freed phrase.
						if (fFocusPhrase == removed)
							fFocusPhrase = nullptr;
						if (fSavedFocusPhrase == removed)
							fSavedFocusPhrase = nullptr;
						delete removed;
					}
					// Keeps the commit below from using the deleted phrase.
					placement = nullptr;
				}
			} else
				placement->FitToEditedNotes(false);
		} else if (_PreviewAllowed(kPreviewClicked)) {
			// The preview plays a copy, so setting the lane's key does not alter the stored note.
			PhraseEvent sounded = *event;
			sounded.fKey = _FirstTrackNote();
			_PreviewNoteOf(placement, sounded, 0, kPreviewStop);
		}
		if (placement != nullptr) {
			PList edited;
			edited.AddItem(placement);
			_CommitPhrases(edited, false);
		}
		PublishNoteSelection();
		(void)UpdateFocusPhrase();
	}
	RedrawNow();
}

// Index -1 tells the window that there is no single selected note. Nothing is sent while
// fNoteSelectionWhat is 0.
void PhraseEditorElement::_SendEditorNoteIndex(int32 index)
{
	UIWindow* window = TargetWindow();
	if (fNoteSelectionWhat == 0 || window == nullptr)
		return;
	PMessage message(fNoteSelectionWhat);
	message.AddInt32("note_ix", index);
	(void)window->PostMessage(&message, 0, 0);
}

void PhraseEditorElement::EditorNoteMenu(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	PMenu menu;
	AddHints(&menu);
	menu.AddSeparator();
	menu.AddItems(kEditorCommands);
	PMenu quantize(kQuantizeGrids);
	menu.AddSubmenu("Quantize To", &quantize);
	if (CollectSelectedNotes(nullptr, nullptr, 0) == 0) {
		menu.ItemAt(kFirstCommand + kConvertToRelative)->SetEnabled(false);
		menu.ItemAt(kFirstCommand + kRemoveSelection)->SetEnabled(false);
	}
	UIWindow* window = TargetWindow();
	PMenuItem* chosen = OpenAt(&menu, window, point);
	// Align, detect and quantize work on the first phrase alone, while convert and remove go
	// through the shown phrases.
	PlacedPhrase* edited = PhraseAt(0);
	if (chosen == nullptr || edited == nullptr)
		return;

	// Items of the submenu have indices of their own, so the owning menu must be checked before
	// the command switch.
	if (chosen->Menu() == &quantize) {
		Modificator processor;
		(void)DefineQuantize(&processor);
		processor.SetParamConstant(0, (float)quantize.IndexOf(chosen));
		// ApplyQuantize works on the rendered notes, so the edit copy is written there first and
		// read back afterwards. Without the first copy the user's latest edits would be
		// overwritten.
		edited->CopyEditToRendered();
		(void)ApplyQuantize(&processor, edited, nullptr, nullptr);
		edited->CopyRenderedToEdit();
		Invalidate();
		PostNotifyMessage();
		return;
	}
	switch (menu.IndexOf(chosen) - kFirstCommand) {
		case kAlignToBeats:
		case kDetectInterval:
			if (menu.IndexOf(chosen) - kFirstCommand == kAlignToBeats)
				edited->AlignEditToBeats();
			else
				edited->DetectAndConvertTempoOfEdit();
			if (window != nullptr)
				(void)window->PostWhat(kPEExtendedWhat);
			PostNotifyMessage();
			break;
		case kConvertToRelative:
			ConvertSelectionToRelative();
			// Converted notes stay selected, so the index is read after the conversion.
			_SendEditorNoteIndex(edited->GetEditCopy()->GetSingleSelectedEvent());
			Invalidate();
			PostNotifyMessage();
			break;
		case kRemoveSelection:
			RemoveSelectedNotes();
			_SendEditorNoteIndex(-1);
			Invalidate();
			PostNotifyMessage();
			break;
		// The two selection commands change no notes and send no PostNotifyMessage, unlike the
		// commands above.
		case kSelectAll:
			SelectAllNotes();
			_SendEditorNoteIndex(-1);
			Invalidate();
			break;
		case kDeselectAll:
			(void)DeselectAllNotes();
			_SendEditorNoteIndex(-1);
			Invalidate();
			break;
		default:
			break;
	}
}
