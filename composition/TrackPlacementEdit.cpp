// Reshaping the placements of a track: splitting and gluing, keeping placements on their lines
// across structure edits, the conversion to relative notes, structure chords taken from a
// placement, and the range edits that run under the track lock.
#include "Track.h"

#include "framework/PLocker.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"
#include "phrases/ChordMatch.h"
#include "phrases/NoteResolution.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/RelativeNoteConversion.h"
#include "phrases/TickGrid.h"

#include "RecordedPhraseTiming.h"
#include "SongStructure.h"
#include "StructureUnit.h"
#include "TrackOwner.h"

namespace {

// Moves, cuts, joins and rewrites the placements of one track. Splitting copies a placement and
// clips each copy to its side of the cut. Gluing copies the events of several into one new
// placement, then removes the sources. Structure edits work as a pair: AnchorPhrasesToLines stores
// each placement's line and offset before the edit, and RepositionAnchoredPhrases turns them back
// into positions after it. ExtractChordsFromPhrase runs that pair over every track of the owner,
// then has ConvertPhraseToRelative relate the notes to the new chords. The range edits work on
// start positions alone, between Lock and Unlock.
constexpr int32 kLargestGluePosition = 1000000;

// Sets a custom length without the validation the placement would ask its track for, which
// must not run while the caller walks the list.
void SetCustomLengthQuietly(PlacedPhrase* placement, int32 length)
{
	PlacementTrack* track = placement->GetTrack();
	placement->SetTrack(nullptr);
	placement->SetCustomLength(length);
	placement->SetTrack(track);
}

// Gives the source, the edit copy and the rendered copy the length, clearing a custom one.
void SetAllLengths(PlacedPhrase* placement, int32 length)
{
	placement->SetLength(length);
	SetCustomLengthQuietly(placement, length);
	placement->GetRendered()->SetLength(length);
}

}  // namespace

// #pragma mark - Split and glue

PlacedPhrase* Track::SplitPhrase(PlacedPhrase* placement, int32 tick)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (placement == nullptr || !HasPhrase(placement))
		return nullptr;
	int32 position = placement->GetPosition();
	int32 length = placement->GetLength();
	if (tick <= position || tick >= position + length)
		return nullptr;

	// Detached before the copy below is made, so both parts start from the detached placement.
	if (placement->GetPhrase()->IsGenerator())
		placement->DetachGenerator();
	int32 split = tick - position;
	// A scaled placement shows its events stretched, so the tick is mapped back to phrase time.
	// With length 1920 shown over 3840, a cut 960 after the start falls at 960 * 1920 / 3840 =
	// 480. The double keeps the product from overflowing int32.
	if (placement->GetResizeMode() == kResizeScale) {
		int32 effective = placement->GetEffectiveLength();
		if (effective > 0)
			split = (int32)((double)(tick - position) * length / effective);
	}
	// Scaling can push the cut out of the phrase although the tick passed the first test: length
	// 100 shown over 300 turns offset 1 into 0, and length 300 shown over 100 turns offset 150
	// into 450.
	if (split < 1 || split >= length)
		return nullptr;

	// Copied before the first part is clipped, since the second part needs the events behind the
	// cut.
	PlacedPhrase* second = new PlacedPhrase(*placement);

	(void)placement->GetPhrase()->ClipToLength(split, false);
	SetAllLengths(placement, split);

	Phrase* events = second->GetPhrase();
	// Start times count from the placement's start. With a cut at 480, an event at 600 moves to
	// 120 and one at 400 to -80, ahead of the new start.
	for (int32 i = 0; i < events->CountEvents(); i++)
		events->GetEvent(i)->fStart -= split;
	// A note that began in the first part stays there.
	(void)events->ClipToLength(length - split, true);
	SetAllLengths(second, length - split);

	// A result of 0 means the track did not take the placement, so it still belongs to this
	// method.
	if (AddPhrase(second, tick) == 0) {
		delete second;
		return nullptr;
	}
	InvalidateAll();
	return second;
}

// Returns 1 if at least one placement was split and 0 otherwise, not the number of splits.
int32 Track::SplitPhrasesAt(int32 tick)
{
	PlacementsChanging changing(this);
	_WillChange();
	// Collected first, because SplitPhrase adds placements to the list this loop walks.
	PList candidates;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		// Strict on both sides: a placement that starts or ends exactly at the tick has nothing to
		// cut.
		if (placement->GetPosition() < tick
			&& tick < placement->GetPosition() + placement->GetEffectiveLength()) {
			candidates.AddItem(placement);
		}
	}
	int32 split = 0;
	for (int32 i = 0; i < candidates.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(candidates.ItemAt(i));
		if (HasPhrase(placement) && SplitPhrase(placement, tick) != nullptr)
			split++;
	}
	if (split > 0)
		InvalidateAll();
	return split > 0 ? 1 : 0;
}

void Track::GluePhrases(const PList* placements)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (placements == nullptr || placements->CountItems() < 2)
		return;
	// A placement listed twice would have its events copied twice, so duplicates and nulls are
	// dropped before counting. Fewer than two distinct members leave the track's placements
	// untouched.
	PList members;
	for (int32 i = 0; i < placements->CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements->ItemAt(i));
		if (placement != nullptr && !members.HasItem(placement))
			members.AddItem(placement);
	}
	if (members.CountItems() < 2)
		return;

	PlacedPhrase* glued = new PlacedPhrase();
	int32 start = kLargestGluePosition;
	int32 end = 0;
	// The glued span runs from the earliest start to the latest end, gaps included. Members at 960
	// (length 480) and 1920 (length 960) give start 960 and length 1920.
	for (int32 i = 0; i < members.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(members.ItemAt(i));
		if (placement->GetPosition() < start)
			start = placement->GetPosition();
		if (placement->GetPosition() + placement->GetLength() > end)
			end = placement->GetPosition() + placement->GetLength();
		placement->DetachGenerator();
	}
	glued->SetPosition(start);
	glued->SetLength(end > start ? end - start : 0);

	int32 mode = kRelativeChordScaleOrSemitones;
	bool anyAbsolute = false;
	Phrase* target = glued->GetPhrase();
	for (int32 i = 0; i < members.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(members.ItemAt(i));
		// Has to be asked before ConvertToAbsolute makes the notes absolute. The last member
		// without absolute events decides the mode, and a single member with them keeps the whole
		// result absolute.
		if (!placement->GetPhrase()->HasAbsoluteEvents())
			mode = placement->GetRelativeMode();
		else
			anyAbsolute = true;
		placement->ConvertToAbsolute();
		const Phrase* source = placement->GetPhrase();
		// Moves event times from the member's start to the glued start: a member at 1920 glued
		// from 960 adds 960 to each.
		int32 shift = placement->GetPosition() - start;
		for (int32 e = 0; e < source->CountEvents(); e++) {
			PhraseEvent event = *source->GetEvent(e);
			event.fStart += shift;
			(void)target->InsertEvent(event, false);
		}
	}

	// The sources go only after all their events are copied. A member that is not in this track is
	// not removed.
	for (int32 i = 0; i < members.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(members.ItemAt(i));
		if (HasPhrase(placement))
			(void)RemovePhrase(placement, true, true);
	}

	target->SetName("Glued");
	if (AddPhrase(glued, start) == 0) {
		delete glued;
		return;
	}
	glued->SetRelativeMode(mode);
	if (!anyAbsolute)
		ConvertPhraseToRelative(mode, glued);
	InvalidateAll();
}

// #pragma mark - Anchoring to lines

void Track::AnchorPhrasesToLines()
{
	PlacementsChanging changing(this);
	_WillChange();
	if (fOwner == nullptr)
		return;
	SongStructure* structure = fOwner->Structure();
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		StructureUnit* line = structure->UnitAtNoUpdate(placement->GetPosition(), kUnitDepthLine);
		if (line != nullptr) {
			placement->SetAnchor(line, placement->GetPosition() - line->fStart);
			fMayHoldAnchors = true;
		} else {
			// Clears an anchor left by an earlier edit, which would otherwise move the placement
			// at the next repositioning.
			placement->SetAnchor(nullptr, 0);
		}
	}
}

// Needs the anchors set before the structure edit. A placement 480 into a line that now starts at
// 7680 goes to 8160, whatever its position was.
void Track::RepositionAnchoredPhrases()
{
	PlacementsChanging changing(this);
	if (fOwner == nullptr)
		return;
	SongStructure* structure = fOwner->Structure();
	// A line the edit deleted is known by its absence from the tree; its placements stay where
	// they are.
	PList lines;
	structure->RootUnit()->CollectUnits(&lines, kUnitDepthLine, kUnitDepthLine, true);

	// Removal waits until the walk is over, since taking items out of fPhrases would shift the
	// indices.
	PList doomed;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		StructureUnit* line = placement->GetAnchorLine();
		if (line == nullptr)
			continue;
		// Only the pointer is compared here. The line's fields may be read only once it is known
		// to be in the tree.
		if (!lines.HasItem(line)) {
			placement->SetAnchor(nullptr, 0);
			continue;
		}
		int32 position = line->fStart + placement->GetAnchorOffset();
		int32 lineEnd = line->fStart + line->fLength;
		placement->SetPosition(position);
		// Applies to lines that became shorter. In a line of 1920 ticks, offset 2000 removes the
		// placement, while offset 1440 with length 960 keeps it, cut to 480.
		if (position >= lineEnd)
			doomed.AddItem(placement);
		else if (position + placement->GetEffectiveLength() > lineEnd)
			SetCustomLengthQuietly(placement, lineEnd - position);
	}
	for (int32 i = 0; i < doomed.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(doomed.ItemAt(i));
		if (HasPhrase(placement))
			(void)RemovePhrase(placement, true, false);
	}
	fPhrasesUnsorted = 1;
	structure->InvalidateStructure();
	structure->InvalidateLayout();
}

// #pragma mark - Relative notes and chords

void Track::ConvertPhraseToRelative(int32 mode, PlacedPhrase* placement)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (placement == nullptr || fOwner == nullptr || placement->GetPhrase()->IsGenerator())
		return;
	SongStructure* structure = fOwner->Structure();
	placement->MarkAnticipations();
	Phrase* phrase = placement->GetPhrase();
	StructureUnit* unit = nullptr;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		int32 gridTime = placement->GetPosition() + event->GridPosition();
		if (unit == nullptr || gridTime < unit->fStart
			|| gridTime >= unit->fStart + unit->fLength) {
			unit = structure->UnitAt(placement->GetPosition() + event->fStart);
			if (unit == nullptr)
				continue;
			// Without a chord nothing can be related to; what is converted stays so.
			if (unit->InheritedChord() == nullptr)
				return;
		}
		Chord chord = *unit->InheritedChord();
		const Scale* scale = unit->InheritedScale();
		// Works in two steps: the event is first resolved to a key under the current chord, scale
		// and transposition, and that key is then expressed in the wanted mode. An event without a
		// resolvable key keeps its old form.
		int32 key = ResolveEventKey(event, &chord, scale, true, false,
			placement->GetTransposeMode(), placement->GetTranspose());
		if (key == kUnresolvedKey)
			continue;
		event->fKey = (int16)key;
		event->fCachedKey = (int16)key;
		// ResolveEventKey was handed a writable chord, so the conversion starts from a fresh copy.
		chord = *unit->InheritedChord();
		ConvertKeyToRelativeNote(mode, key, scale, &chord, &event->fFlags, &event->fIndex,
			&event->fOffset, &event->fOctave);
		// Set after the conversion, which is itself given the flags to write.
		event->fFlags |= kEventCachedKey;
	}
	// The transposition already went into the resolved keys; left in place, it would be applied a
	// second time.
	placement->SetTranspose(0, kTransposePhrase);
}

void Track::ExtractChordsFromPhrase(int32 mode, PlacedPhrase* placement, bool mergeEqual,
	int16 bassLimit)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (placement == nullptr || fOwner == nullptr)
		return;
	SongStructure* structure = fOwner->Structure();
	StructureUnit* unit = structure->UnitAtClamped(placement->GetPosition());
	if (unit == nullptr)
		return;
	int32 beatsPerBar = unit->InheritedBeatsPerBar();
	// Also keeps the modulo below from dividing by zero.
	if (beatsPerBar < 1)
		beatsPerBar = kDefaultUnitBeatsPerBar;
	int32 beatInBar = (placement->GetPosition() / kUnitTicksPerBeat) % beatsPerBar;

	PList chords;
	placement->FitNotesToChords(beatsPerBar, beatInBar, gChordDB, &chords, mergeEqual, bassLimit);

	// Every track is anchored, not just this one, because inserted fragments can move lines under
	// all of them. This has to happen before the first insertion.
	for (int32 i = 0; i < fOwner->CountTracks(); i++) {
		if (fOwner->TrackAt(i) != nullptr)
			fOwner->TrackAt(i)->AnchorPhrasesToLines();
	}

	// Fitted chords count their starts and lengths in beats, so they are laid out from the beat in
	// which the placement starts.
	int32 base = SnapTickDown(placement->GetPosition(), kUnitTicksPerBeat);
	// The fragments change the tree that renders walk.
	PAutoLocker structureLocker(structure->StructureLock());
	for (int32 i = 0; i < chords.CountItems(); i++) {
		FittedChord* fitted = static_cast<FittedChord*>(chords.ItemAt(i));
		StructureUnit* fragment = new StructureUnit;
		fragment->fChord = fitted->fChord;
		fragment->fTempo = -1.0f;
		fragment->fBeatsPerBar = -1;
		fragment->fLength = fitted->fLength * kUnitTicksPerBeat;
		fragment->fOwner = structure;
		// Each insertion reads the layout that the previous one changed.
		structure->UpdateStructure();
		(void)structure->InsertFragmentAt(base + fitted->fStart * kUnitTicksPerBeat, fragment);
		// The fitted chords in the list are owned here, and each is freed once its values are in a
		// fragment.
		delete fitted;
	}

	structure->InvalidateStructure();
	for (int32 i = 0; i < fOwner->CountTracks(); i++) {
		if (fOwner->TrackAt(i) != nullptr)
			fOwner->TrackAt(i)->RepositionAnchoredPhrases();
	}
	// Comes last, so the notes are related to the chords just inserted, at the placement's final
	// position.
	ConvertPhraseToRelative(mode, placement);
}

// #pragma mark - Range edits

void Track::ShiftPhrasesAfter(int32 tick, int32 delta)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (!Lock())
		return;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		// A placement that starts before the tick stays, even if it reaches past it.
		if (placement->GetPosition() >= tick)
			placement->SetPosition(placement->GetPosition() + delta);
	}
	InvalidateAll();
	Unlock();
}

void Track::DeleteTimeRange(int32 from, int32 length)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (!Lock())
		return;
	int32 end = from + length;
	// RemovePhrase changes fPhrases, so the walk uses a copy and checks that each placement is
	// still in the track before reading it.
	PList snapshot(fPhrases);
	for (int32 i = 0; i < snapshot.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(snapshot.ItemAt(i));
		if (!HasPhrase(placement))
			continue;
		int32 position = placement->GetPosition();
		// Only the start counts. Deleting 500 ticks from 1000 removes a placement at 1200, moves
		// one at 1500 to 1000 and leaves one at 900 whole, even if it reaches into the range.
		if (position >= from && position < end) {
			// Nothing refers to the removed placement any more.
			delete RemovePhrase(placement, false, false);
		}
	}
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (placement->GetPosition() >= end)
			placement->SetPosition(placement->GetPosition() - length);
	}
	RequestSortAndValidate(true);
	InvalidateAll();
	Unlock();
}

void Track::DuplicateRangeAsGhosts(int32 from, int32 length)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (!Lock())
		return;
	int32 end = from + length;
	// The copy keeps new ghosts out of the walk. Duplicating 0 to 100 puts the ghost of a
	// placement at 20 on 120; visited in turn, it would be pushed on to 220.
	PList snapshot(fPhrases);
	for (int32 i = 0; i < snapshot.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(snapshot.ItemAt(i));
		int32 position = placement->GetPosition();
		if (position >= from && position < end) {
			PlacedPhrase* ghost = new PlacedPhrase(*placement);
			(void)ghost->SetLinkedOriginal(placement, kLinkGhost);
			ghost->SetPosition(position + length);
			AppendPhrase(ghost);
		} else if (position >= end)
			placement->SetPosition(position + length);
	}
	RequestSortAndValidate(true);
	InvalidateAll();
	Unlock();
}

void Track::SwapAdjacentRanges(int32 a, int32 aLength, int32 b, int32 bLength)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (!Lock())
		return;
	// Puts the earlier range in a, each length travelling with its start, because the moves below
	// send a later and b earlier.
	if (a > b) {
		int32 start = a;
		int32 length = aLength;
		a = b;
		aLength = bLength;
		b = start;
		bLength = length;
	}
	// Each range moves by the other's length. With a = 0 (length 100) and b = 100 (length 50), a
	// placement at 20 goes to 70 and one at 120 to 20. Ranges that touch fill the same 150 ticks
	// afterwards.
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		int32 position = placement->GetPosition();
		if (position >= a && position < a + aLength)
			placement->SetPosition(position + bLength);
		else if (position >= b && position < b + bLength)
			placement->SetPosition(position - aLength);
	}
	RequestSortAndValidate(true);
	InvalidateAll();
	Unlock();
}

// #pragma mark - Recorded phrases

void AdjustPhraseTiming(PlacedPhrase* placement, bool convertTempo, bool alignToBeats)
{
	if (placement == nullptr)
		return;
	// When both steps are asked for, the alignment works on the timing the tempo conversion left.
	if (convertTempo)
		placement->DetectAndConvertTempo();
	if (alignToBeats)
		placement->AlignToBeats();
}
