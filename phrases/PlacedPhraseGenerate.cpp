// Placed phrases: generation of the rendered copy, the edit copy and taking edits back.
#include "PlacedPhrase.h"

#include "Modificator.h"
#include "PlacementServices.h"
#include "TickGrid.h"

namespace {

const char* const kEditedName = "Edited";
constexpr uint32 kLinePhraseFlags = kPhraseLine | kPhraseFreehandLine;

void SetAllLevels(Phrase* phrase, float level)
{
	for (int32 i = 0; i < phrase->CountEvents(); i++)
		phrase->GetEvent(i)->fLevel = level;
}

// Open-ended events end where the earliest later event starts, or at the phrase length.
void CloseOpenEvents(Phrase* phrase)
{
	int32 count = phrase->CountEvents();
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		if (event->fLength != -1)
			continue;
		int32 end = phrase->Length();
		for (int32 j = i + 1; j < count; j++) {
			int32 start = phrase->GetEvent(j)->fStart;
			if (start < end)
				end = start;
		}
		event->fLength = end - event->fStart;
	}
}

bool SameNotes(const Phrase& a, const Phrase& b)
{
	if (a.Length() != b.Length() || a.CountEvents() != b.CountEvents())
		return false;
	for (int32 i = 0; i < a.CountEvents(); i++) {
		const PhraseEvent* x = a.GetEvent(i);
		const PhraseEvent* y = b.GetEvent(i);
		if (x->fStart != y->fStart || x->fLength != y->fLength || x->fLevelCode != y->fLevelCode
			|| x->fIndex != y->fIndex || x->fOffset != y->fOffset || x->fOctave != y->fOctave
			|| (x->fFlags & kEventFormMask) != (y->fFlags & kEventFormMask))
			return false;
	}
	return true;
}

// Whatever a generator wrote (a group across the phrase end, a hand-edited rhythm longer than
// its placement), its events start inside the phrase, end by its end and last at least a tick.
void KeepEventsInside(Phrase* phrase, int32 length)
{
	if (length < 1)
		return;
	for (int32 i = 0; i < phrase->CountEvents();) {
		PhraseEvent* event = phrase->GetEvent(i);
		if (event->fStart < 0 || event->fStart >= length) {
			phrase->RemoveEvent(i);
			continue;
		}
		if (event->fLength < 1)
			event->fLength = 1;
		if ((int64)event->fStart + event->fLength > length)
			event->fLength = length - event->fStart;
		i++;
	}
}

}  // namespace

bool PlacedPhrase::_IsLinePhrase() const
{
	return (fSource.Flags() & kLinePhraseFlags) != 0;
}

// The original has not been rendered yet in this pass when it lies ahead of this placement.
void PlacedPhrase::_ApplyGenerators(const uint32* tags, const uint32* values)
{
	Modificator* rhythm = fSource.GetRhythmGenerator();
	if (rhythm != nullptr) {
		rhythm->Apply(this, tags, values);
		KeepEventsInside(&fSource, GetLength());
	}
	Modificator* generator = fSource.GetGenerator();
	PlacementGeneratorService* service = GetPlacementGeneratorService();
	if (fTrack != nullptr && fTrack->Kind() == kTrackKindPercussion) {
		if (service != nullptr)
			service->ApplyDummyGenerator(generator, this);
	} else
		generator->Apply(this, tags, values);
	KeepEventsInside(&fSource, GetLength());
}

void PlacedPhrase::_RunGenerators(const uint32* tags, const uint32* values)
{
	if (fSource.GetGenerator() == nullptr)
		return;
	if (tags != nullptr && values != nullptr)
		_ApplyGenerators(tags, values);
	else if (fTrack != nullptr) {
		const uint32* trackTags = nullptr;
		const uint32* trackValues = nullptr;
		fTrack->BuildContextForPlacement(this, &trackTags, &trackValues);
		_ApplyGenerators(trackTags, trackValues);
	} else
		_ApplyGenerators(nullptr, nullptr);
	fSource.ClearFlags(kPhraseRegenerate);
}

void PlacedPhrase::Generate(const uint32* tags, const uint32* values)
{
	// What a generator draws is stored: the serial changes once the notes are drawn, whichever
	// way the generation ends.
	struct MarkAtEnd {
		const PlacedPhrase* placement;
		~MarkAtEnd() { placement->MarkStoreChanged(); }
	} marked{this};
	ResetKeyRange();
	if (fLink != nullptr) {
		// An original further on is not rendered yet in this pass: the notes it renders from
		// are its source. It is only read, so that a render which does not reach it leaves its
		// rendered notes as they are.
		const Phrase& original = fLink->fPosition > fPosition ? fLink->fSource : fLink->fRendered;
		if (!_IsLinePhrase()) {
			fSource.CopyFrom(original);
			fRendered.CopyFrom(original);
			SetAllLevels(&fSource, 1.0f);
			SetAllLevels(&fRendered, 1.0f);
			return;
		}
		// A line moves with its own transposition, so it is generated here from the original.
		fSource.CopyFrom(fLink->fSource);
		fSource.AddFlags(kPhraseRegenerate);
	}
	if (fSource.IsGenerator()
		&& (fSource.Flags() & (kPhraseRegenerate | kPhraseAlwaysRegenerate)) != 0) {
		// Without its generator the phrase keeps what it rendered last.
		if (fSource.GetGenerator() == nullptr)
			return;
		_RunGenerators(tags, values);
	}
	fRendered.Assign(fSource, false);
}

void PlacedPhrase::KeepGenerationOf(const PlacedPhrase& trial)
{
	if (&trial == this)
		return;
	fSource.CopyFrom(trial.fSource);
	for (int32 i = 0; i < CountVariations() && i < trial.CountVariations(); i++)
		GetVariation(i)->KeepSeedsDrawnBy(*trial.GetVariation(i));
	fCustomLength = trial.fCustomLength;
}

void PlacedPhrase::BuildEditCopy(const uint32* tags, const uint32* values)
{
	ResetKeyRange();
	if (fLink != nullptr) {
		fEdit.CopyFrom(fLink->fPosition >= fPosition ? fLink->fSource : fLink->fRendered);
		return;
	}
	if (!fSource.IsGenerator()) {
		fEdit.Assign(fSource, false);
		CloseOpenEvents(&fEdit);
		fEdit.RemoveGenerators();
		return;
	}
	if ((fSource.Flags() & (kPhraseRegenerate | kPhraseAlwaysRegenerate)) != 0)
		_RunGenerators(tags, values);
	fEdit.Assign(fSource, false);
	fEdit.RemoveGenerators();
}

bool PlacedPhrase::BuildsOnlyEditCopy() const
{
	return fLink != nullptr || !fSource.IsGenerator()
		|| (fSource.Flags() & (kPhraseRegenerate | kPhraseAlwaysRegenerate)) == 0;
}

void PlacedPhrase::ResetEditCopy()
{
	_EditCopyTouched();
	fEdit.CopyFrom(fSource.IsGenerator() ? fRendered : fSource);
}

void PlacedPhrase::CopyEditToRendered()
{
	fRendered.CopyFrom(fEdit);
}

void PlacedPhrase::CopyRenderedToEdit()
{
	_EditCopyTouched();
	fEdit.CopyFrom(fRendered);
}

bool PlacedPhrase::CommitEditedNotes(bool keepPosition)
{
	if (!fSource.IsGenerator()) {
		FitToEditedNotes(keepPosition);
		fSource.CopyFrom(fEdit);
		fSource.RemoveGenerators();
		return false;
	}
	if (SameNotes(fRendered, fEdit))
		return false;
	fSource.CopyFrom(fEdit);
	fSource.RemoveGenerators();
	fSource.SetName(kEditedName);
	fEdit.SetName(kEditedName);
	return true;
}

bool PlacedPhrase::HasUncommittedEdits() const
{
	if (fSource.IsGenerator())
		return !SameNotes(fRendered, fEdit);
	// As FitToEditedNotes(true) measures the notes, then the copy of the edit copy whole.
	int32 first;
	int32 last;
	fEdit.FindFirstAndLastEvent(&first, &last);
	if (first >= 0 && last >= 0) {
		const int32 down = SnapTickDown(fEdit.GetEvent(first)->fStart, kTicksPerBeat);
		const int32 length = SnapTickUp(fEdit.GetEvent(last)->End() - down, kTicksPerBeat);
		if (length > fEdit.Length() || fLength != fEdit.Length())
			return true;
	}
	// A copy's notes are its original's, given it anew at each of its generations, and never
	// stored with it.
	if (fLink != nullptr)
		return false;
	return fEdit.IsGenerator() || !fSource.HoldsCopyOf(fEdit);
}

void PlacedPhrase::FitToEditedNotes(bool keepPosition)
{
	int32 first;
	int32 last;
	fEdit.FindFirstAndLastEvent(&first, &last);
	if (first < 0 || last < 0)
		return;
	int32 down = SnapTickDown(fEdit.GetEvent(first)->fStart, kTicksPerBeat);
	int32 length = SnapTickUp(fEdit.GetEvent(last)->End() - down, kTicksPerBeat);
	if (!keepPosition) {
		fEdit.ShiftEventsFrom(0, -down);
		fEdit.SetLength(length);
		fLength = length;
		fPosition += down;
		_Changed();
		return;
	}
	if (length > fEdit.Length())
		fEdit.SetLength(length);
	fLength = fEdit.Length();
	_Changed();
}

void PlacedPhrase::DetachGenerator()
{
	if (fSource.IsGenerator() && (fSource.Flags() & kPhraseSecondPass) != 0) {
		// A second-pass phrase is made from other placements: its rendered notes are kept.
		fSource.CopyFrom(fRendered);
		fSource.ClearFlags(kPhraseSecondPass | kPhraseMorpher);
	}
	fSource.RemoveGenerators();
}

void PlacedPhrase::PrepareRender(const uint32* tags, const uint32* values, PlacementMagnet* magnet)
{
	Generate(tags, values);
	fVariationTranspose = 0;
	if (magnet != nullptr && fMagnetMode != 0)
		magnet->ApplyMagnet(this);
	ApplyVariations(tags, values);
	ApplyCustomLength();
}
