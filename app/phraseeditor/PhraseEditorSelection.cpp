// The piano roll's selection: the marks of the shown placements and the selected flags of their
// notes, and the note-selection message that tells the host which single note is selected.
#include <cstdlib>
#include <cstring>

#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"
#include "PhraseLaneHost.h"

namespace {

// A placement's selected flag is its mark.
bool IsSelected(const PlacedPhrase* placement)
{
	return placement->GetMark() != 0;
}

void SetSelected(PlacedPhrase* placement, bool on)
{
	placement->SetMark(on ? 1 : 0);
}

}  // namespace

bool PhraseEditorElement::_UsesEditCopy() const
{
	return fEditMode == kPEModePhraseEditor || fEditMode == kPEModeSongNotes;
}

// Picks the copy whose note flags count as the selection in the current mode. SelectNote and
// CollectSelectedNotes both go through it, so what one sets the other finds.
Phrase* PhraseEditorElement::_SelectionCopy(PlacedPhrase* placement) const
{
	return _UsesEditCopy() ? placement->GetEditCopy() : placement->GetPhrase();
}

// #pragma mark - Phrases

bool PhraseEditorElement::DeselectAllPhrases(Track* track)
{
	bool changed = false;
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track* owner) {
		// The track filter applies only to placements that come with a track; the element's own
		// ones arrive with a null owner and pass it.
		if (track != nullptr && owner != nullptr && owner != track)
			return;
		changed = changed || IsSelected(placement);
		SetSelected(placement, false);
	});
	return changed;
}

// Adds to the selection without clearing earlier marks; a null name matches every phrase the track
// filter lets through.
void PhraseEditorElement::SelectPhrases(Track* track, const char* name)
{
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track* owner) {
		if (track != nullptr && owner != nullptr && owner != track)
			return;
		if (name == nullptr || strcmp(placement->GetPhrase()->Name(), name) == 0)
			SetSelected(placement, true);
	});
}

void PhraseEditorElement::SelectPhrasesInRange(Track* track, int32 from, int32 to)
{
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track* owner) {
		if (track != nullptr && owner != nullptr && owner != track)
			return;
		const int32 position = placement->GetPosition();
		bool inside = from <= position && position < to;
		// A repeat is also taken when its source starts in the range: for 0 to 1024, a repeat at
		// 2048 of a phrase at 0 is selected. The range includes from and excludes to.
		const PlacedPhrase* source = owner != nullptr ? placement->RepeatSource() : nullptr;
		if (!inside && source != nullptr)
			inside = from <= source->GetPosition() && source->GetPosition() < to;
		if (inside)
			SetSelected(placement, true);
	});
}

PlacedPhrase* PhraseEditorElement::FindNearestSelectedPhrase(PlacedPhrase* reference)
{
	if (reference == nullptr)
		return nullptr;
	// 64-bit values keep position plus length from overflowing.
	const int64 position = reference->GetPosition();
	const int64 end = position + reference->GetEffectiveLength();
	PlacedPhrase* nearest = nullptr;
	int64 best = 0;
	auto consider = [&](PlacedPhrase* candidate) {
		if (!IsSelected(candidate))
			return;
		const int64 start = candidate->GetPosition();
		// The gap runs from the candidate's end to the reference's start, or from the reference's
		// end to the candidate's start. For a reference spanning 1000 to 1500, a candidate
		// spanning 200 to 500 is 500 away and one starting at 1600 is 100 away, so the later one
		// wins. Overlaps give negative gaps, hence the absolute value.
		const int64 gap =
			start <= position ? position - (start + candidate->GetEffectiveLength()) : start - end;
		// The strict comparison keeps the first candidate found on a tie.
		if (nearest == nullptr || std::llabs(gap) < best) {
			nearest = candidate;
			best = std::llabs(gap);
		}
	};
	// A song lane has one track: the first one's phrases are searched.
	if (CountTracks() > 0) {
		Track* track = TrackAt(0);
		for (int32 i = 0; i < track->CountPhrases(); i++)
			consider(track->PhraseAt(i));
	} else {
		for (int32 i = 0; i < CountPhrases(); i++)
			consider(PhraseAt(i));
	}
	return nearest;
}

// Appends to the list without emptying it. Repeats and ghosts are left out unless their flag asks
// for them.
void PhraseEditorElement::CollectSelectedPhrases(PList* list, bool repeats, bool ghosts)
{
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track*) {
		if (!IsSelected(placement))
			return;
		if (placement->RepeatSource() != nullptr && !repeats)
			return;
		if (placement->GhostOriginal() != nullptr && !ghosts)
			return;
		list->AddItem(placement);
	});
}

// #pragma mark - Notes

bool PhraseEditorElement::DeselectAllNotes()
{
	return DeselectNotesExcept(nullptr);
}

// Clears phrase marks as well as note flags, in all three copies of a placement. With a null track
// nothing is exempt.
bool PhraseEditorElement::DeselectNotesExcept(Track* track)
{
	bool changed = false;
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track* owner) {
		if (track != nullptr && owner == track)
			return;
		if (IsSelected(placement)) {
			changed = true;
			SetSelected(placement, false);
		}
		// Each copy is cleared: || would skip the later ones. The edit copy's track hears of
		// it only where it held a selection: handed out to change, every copy of the song
		// would be looked at again by the next commit.
		changed = placement->GetRendered()->ClearSelection() || changed;
		changed = placement->GetPhrase()->ClearSelection() || changed;
		changed = placement->ClearEditSelection() || changed;
	});
	return changed;
}

void PhraseEditorElement::SelectAllNotes()
{
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track*) {
		SetSelected(placement, true);
		placement->GetRendered()->SelectAll();
		placement->GetPhrase()->SelectAll();
		placement->GetEditCopy()->SelectAll();
	});
}

// Adds one note to the selection; the others keep their flags, and an index without an event
// changes nothing.
void PhraseEditorElement::SelectNote(PlacedPhrase* placement, int32 index)
{
	if (placement == nullptr)
		return;
	if (PhraseEvent* note = _SelectionCopy(placement)->GetEvent(index))
		note->fFlags |= kEventSelected;
}

int32 PhraseEditorElement::CollectSelectedNotes(int32* indexes, PlacedPhrase** placements,
	int32 maximum)
{
	// Without both arrays the call only counts and ignores maximum, so a caller can size its
	// arrays first and call again to fill them.
	const bool counting = indexes == nullptr || placements == nullptr;
	int32 count = 0;
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track* owner) {
		// In tracks, repeats and ghosts are skipped, so their notes are not reported beside those
		// of other placements.
		if (owner != nullptr
			&& (placement->RepeatSource() != nullptr || placement->GhostOriginal() != nullptr)) {
			return;
		}
		const Phrase* copy = _SelectionCopy(placement);
		for (int32 i = 0; i < copy->CountEvents(); i++) {
			if ((copy->Events()[i].fFlags & kEventSelected) == 0)
				continue;
			if (counting) {
				count++;
				continue;
			}
			// This leaves only the current visit; later placements stop at their first selected
			// note in the same way, so count never passes maximum.
			if (count >= maximum)
				return;
			indexes[count] = i;
			placements[count] = placement;
			count++;
		}
	});
	return count;
}

// Sends index and placement for a single selected note, and null with -1 for none. With several
// the index is -2 when tracks are shown, else -1. It reads the edit copies whatever the mode.
void PhraseEditorElement::PublishNoteSelection()
{
	const bool trackMode = CountTracks() > 0;
	PlacedPhrase* found = nullptr;
	int32 index = -1;
	int32 total = 0;
	bool stopped = false;
	ForEachShownPhrase(*this, [&](PlacedPhrase* placement, Track*) {
		if (stopped)
			return;
		const Phrase* copy = placement->GetEditCopy();
		// Without this test, a later placement with nothing selected would still see a total of 1
		// and overwrite the note already found. With counts 1, 0 the first placement must stand.
		const bool noneYet = total == 0;
		total += copy->CountSelected();
		if (total > 1) {
			index = trackMode ? -2 : -1;
			stopped = true;
		} else if (total == 1 && noneYet) {
			index = copy->GetSingleSelectedEvent();
			found = placement;
		}
	});
	// A message code of 0 means that no host asked for this notice.
	if (fNoteSelectionWhat == 0)
		return;
	PMessage message(fNoteSelectionWhat);
	message.AddPointer("phrase", found);
	message.AddInt32("note_ix", index);
	message.AddPointer("editor", this);
	// A lane host takes precedence; the window gets the message only when there is none.
	if (fLaneHost != nullptr)
		fLaneHost->PostToSongEditor(message);
	else if (UIWindow* window = Window())
		(void)window->PostMessage(&message);
}

// Reports a given note without looking at the selection flags. The form with the editor goes to
// the lane host alone and is dropped without one; the other goes to the target window.
void PhraseEditorElement::_SendNoteSelection(PlacedPhrase* placement, int32 index, bool withEditor)
{
	if (fNoteSelectionWhat == 0)
		return;
	PMessage message(fNoteSelectionWhat);
	message.AddPointer("phrase", placement);
	message.AddInt32("note_ix", index);
	if (withEditor) {
		// The lanes' form: to the song editor at once.
		message.AddPointer("editor", this);
		if (fLaneHost != nullptr)
			fLaneHost->PostToSongEditor(message);
		return;
	}
	if (UIWindow* window = TargetWindow())
		(void)window->PostMessage(&message, 0, 0);
}
