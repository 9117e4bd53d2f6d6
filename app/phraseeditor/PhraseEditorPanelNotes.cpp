// The phrase editor's note rows: the kind, index, octave, offset, offset unit, accent and index
// options of the one selected note, shown and enabled while a note is selected.
#include "PhraseEditorPanel.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "music/NoteNames.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"

namespace {

// Holds the window's looper lock for one update, or says why the update cannot wait for it.
class NoteRowsLock {
public:
	explicit NoteRowsLock(UIWindow* window) : fWindow(window) {}
	~NoteRowsLock()
	{
		if (fLocked)
			fWindow->Unlock();
	}
	NoteRowsLock(const NoteRowsLock&) = delete;
	NoteRowsLock& operator=(const NoteRowsLock&) = delete;

	// 1 locked (or no window: nothing to lock), 0 the window is gone, -1 busy for a thread
	// that must not wait: it holds "ViewHier" or the song lock, which the looper's own
	// handlers take after the looper lock.
	int32 Take()
	{
		if (fWindow == nullptr)
			return 1;
		const bool mayWait = fWindow->IsLockedByCurrentThread()
			|| !(fWindow->IsHierarchyLockedByCurrentThread() || HoldsSongLock());
		fLocked = mayWait ? fWindow->Lock() : fWindow->TryLock();
		if (fLocked)
			return 1;
		return mayWait || !fWindow->IsRunning() ? 0 : -1;
	}

private:
	UIWindow* fWindow;
	bool fLocked = false;
};

}  // namespace

void PhraseEditorPanel::UpdateNoteMappingSelectors(int32 index)
{
	if (fElement == nullptr)
		return;
	UIWindow* window = _Window();
	NoteRowsLock lock(window);
	const int32 taken = lock.Take();
	if (taken == 0)
		return;
	if (taken < 0) {
		// The looper shows the note once it is free, through the piano roll's own notice.
		PMessage message(kPENoteSelectedWhat);
		message.AddInt32("note_ix", index);
		(void)window->PostMessage(&message);
		return;
	}
	UIHierarchyLocker hierarchy(window);
	const PhraseEvent* note = fEditedPhrase != nullptr && index >= 0
		? fEditedPhrase->GetEditCopy()->GetEvent(index)
		: nullptr;
	// An index that names no note of the phrase clears the rows like -1.
	fSelectedNoteIndex = note != nullptr ? index : -1;
	if (note == nullptr) {
		_ClearNoteRows();
		return;
	}
	_ShowNote(*note);
}

void PhraseEditorPanel::RefreshNoteMappingSelectors()
{
	if (fEditedPhrase == nullptr)
		return;
	if (fSelectedNoteIndex >= 0)
		UpdateNoteMappingSelectors(fSelectedNoteIndex);
	UIHierarchyLocker hierarchy(_Window());
	_SetLengthSelector(fEditedPhrase->GetLength());
}

void PhraseEditorPanel::_ClearNoteRows()
{
	for (UIMenuSelector* row : {fNoteKindSelector, fNoteIndexSelector, fNoteOffsetSelector,
			 fOctaveSelector, fOffsetUnitSelector, fAccentSelector}) {
		if (row == nullptr)
			continue;
		row->SetIntValue(0);
		row->SetEnabled(false);
	}
	if (fIndexOptionsField != nullptr) {
		fIndexOptionsField->SetLabel("-/-");
		fIndexOptionsField->SetEnabled(false);
	}
}

void PhraseEditorPanel::_ShowNote(const PhraseEvent& note)
{
	const uint32 flags = note.fFlags;
	const bool absolute = (flags & kEventAbsoluteForm) != 0;
	for (UIElement* row : {(UIElement*)fNoteKindSelector, (UIElement*)fNoteIndexSelector,
			 (UIElement*)fNoteOffsetSelector, (UIElement*)fOctaveSelector,
			 (UIElement*)fOffsetUnitSelector, (UIElement*)fIndexOptionsField,
			 (UIElement*)fAccentSelector})
		row->SetEnabled(true);

	fNoteKindSelector->SetIntValue(EventNoteKind(flags));
	fNoteIndexSelector->SetEnabled((flags & kEventBassForm) == 0);
	if (absolute) {
		fNoteIndexSelector->AddMidiNoteItems(0, 127, 1, GetChordNotation() != 0);
		fNoteIndexSelector->SetIntValue(note.fIndex);
	} else if ((flags & kEventScaleForm) != 0 && note.fIndex >= 0 && note.fIndex <= 11) {
		fNoteIndexSelector->ClearItems();
		fNoteIndexSelector->AddRomanNumeralItems();
		fNoteIndexSelector->SetIntValue(note.fIndex);
	} else {
		fNoteIndexSelector->SetIntRange(-32, 32, 1, false);
		fNoteIndexSelector->SetIntValue(note.fIndex);
	}

	fOctaveSelector->SetIntValue(note.fOctave);
	fNoteOffsetSelector->SetIntValue(note.fOffset);
	fOffsetUnitSelector->SetIntValue(EventOffsetUnit(flags));
	for (UIMenuSelector* row : {fOctaveSelector, fNoteOffsetSelector, fOffsetUnitSelector})
		row->SetEnabled(!absolute);
	fAccentSelector->SetIntValue(note.fLevelCode);

	const bool ignore = (flags & kEventStrict) != 0;
	const bool fromTop = (flags & kEventFromTop) != 0;
	const char label[4] = {ignore ? 'I' : 'C', '/', fromTop ? 'O' : 'T', '\0'};
	fIndexOptionsField->SetLabel(label);
	PMenu* menu = fIndexOptionsField->Menu();
	for (int32 i = 0; i < 2; i++) {
		if (PMenuItem* marked = menu->FindMarked())
			marked->SetMarked(false);
	}
	menu->ItemAt(fromTop ? 3 : 4)->SetMarked(true);
	menu->ItemAt(ignore ? 0 : 1)->SetMarked(true);
	fIndexOptionsField->SetEnabled(!absolute);

	_SetLengthSelector(fEditedPhrase->GetLength());
}
