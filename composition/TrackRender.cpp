// Rendering a track: regenerating the placements an edit made dirty, resolving their notes unit
// by unit against the structure, applying the track variations and writing the note and
// controller events of a tick range.
#include "Track.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/MIDIController.h"
#include "phrases/NoteResolution.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"
#include "phrases/TrackMagnet.h"
#include "platform/PlatDebug.h"

#include "PlayerEvents.h"
#include "SongStructure.h"
#include "StructureUnit.h"
#include "TempoMap.h"
#include "TrackOwner.h"

namespace {

constexpr int32 kEndUnitLead = 128;
constexpr int32 kNextNoteDefaultKey = 60;
constexpr uint16 kNoBass = 0xFFFF;

void SetDefaultChord(Chord* chord)
{
	static const int16 kMajorTriad[3] = {0, 4, 7};
	chord->Set("Major", 3, kMajorTriad, 0, (int32)(int16)kNoBass);
	chord->fRoot = 0;
}

// The highest key of a placement's rendered notes; the default key without any.
int32 TopRenderedKey(const PlacedPhrase* placement)
{
	if (placement == nullptr || placement->GetRendered()->CountEvents() == 0)
		return kNextNoteDefaultKey;
	return placement->GetRendered()->GetHighestKey();
}

int32 UnitEnd(const StructureUnit* unit)
{
	return unit->fStart + unit->fLength;
}

// The windows of a placement's steady run of units, each resolving only its own events. An
// event keeps the start it had when the run began until a window takes it from the kept pass;
// it then has the kept pass's start, which lies in the window that took it. So the events a
// window resolves are found in two start orders: those not yet taken by the start they began
// with, those taken by the kept pass's start, and, in both, those that start before the song.
struct SteadyWindows {
	// rendered as the run begins; byStart orders the kept pass's events (fresh) by start.
	void Begin(const Phrase& rendered, const std::vector<int32>& byStart, const PhraseEvent* fresh,
		int32 position)
	{
		int32 count = rendered.CountEvents();
		fStarts.resize((size_t)count);
		fByStart.resize((size_t)count);
		for (int32 i = 0; i < count; i++) {
			fStarts[(size_t)i] = rendered.Events()[i].fStart;
			fByStart[(size_t)i] = i;
		}
		// Usually already in start order.
		auto earlier = [this](int32 a, int32 b) { return fStarts[(size_t)a] < fStarts[(size_t)b]; };
		if (!std::is_sorted(fByStart.begin(), fByStart.end(), earlier))
			std::stable_sort(fByStart.begin(), fByStart.end(), earlier);
		fTaken.assign((size_t)count, 0);
		fStamp.assign((size_t)count, 0);
		int64 songStart = -(int64)position;
		fBeforeSong = 0;
		while (fBeforeSong < fByStart.size() && fStarts[fByStart[fBeforeSong]] < songStart)
			fBeforeSong++;
		fTakenBeforeSong = 0;
		while (fTakenBeforeSong < byStart.size()
			&& fresh[byStart[fTakenBeforeSong]].fStart < songStart)
			fTakenBeforeSong++;
	}

	void Take(int32 index)
	{
		if (index < 0 || (size_t)index >= fTaken.size())
			return;
		fTaken[(size_t)index] = 1;
		fTakenNow.push_back(index);
	}

	// The events ResolveNotes(from, length) would resolve now, ascending.
	const std::vector<int32>& EventsOfWindow(const PlacedPhrase& placement, int32 from,
		int32 length, const std::vector<int32>& byStart)
	{
		fSelected.clear();
		fWindow++;
		const PhraseEvent* events = placement.GetRendered()->Events();
		int32 count = placement.GetRendered()->CountEvents();
		auto consider = [&](int32 i) {
			if (i < 0 || i >= count || (size_t)i >= fStamp.size() || fStamp[(size_t)i] == fWindow)
				return;
			if (!placement.ResolvesInWindow(events[i], from, length))
				return;
			fStamp[(size_t)i] = fWindow;
			fSelected.push_back(i);
		};
		for (int32 i : fTakenNow)
			consider(i);
		auto first = std::lower_bound(fByStart.begin(), fByStart.end(), from,
			[this](int32 i, int32 tick) { return fStarts[(size_t)i] < tick; });
		int64 end = (int64)from + length;
		for (auto at = first; at != fByStart.end() && fStarts[(size_t)*at] < end; ++at) {
			if (fTaken[(size_t)*at] == 0)
				consider(*at);
		}
		for (size_t k = 0; k < fBeforeSong; k++) {
			if (fTaken[(size_t)fByStart[k]] == 0)
				consider(fByStart[k]);
		}
		for (size_t k = 0; k < fTakenBeforeSong && k < byStart.size(); k++) {
			int32 i = byStart[k];
			if (i >= 0 && (size_t)i < fTaken.size() && fTaken[(size_t)i] != 0)
				consider(i);
		}
		std::sort(fSelected.begin(), fSelected.end());
		return fSelected;
	}

	// Starts as the run began, and the event indexes in that start order.
	std::vector<int32> fStarts;
	std::vector<int32> fByStart;
	std::vector<uint8> fTaken;
	std::vector<int32> fTakenNow;
	std::vector<int32> fStamp;
	std::vector<int32> fSelected;
	int32 fWindow = 0;
	// How many of each order start before the song.
	size_t fBeforeSong = 0;
	size_t fTakenBeforeSong = 0;
};

// The shortcut of a placement's unit loop (see Track::_UnitLoop): what the first pass left and,
// once the second pass left the same, the kept pass's events in start order and the windows of
// the steady run of units they serve.
struct UnitPassShortcut {
	// Keeps what the first pass left: its events (into firstPass) and the placement's state.
	void KeepFirstPass(const PlacedPhrase& placement, const Phrase& rendered, Phrase* firstPass)
	{
		firstPass->CopyFrom(rendered);
		fPassShift = placement.GetVariationTranspose();
		fPassRandom = GetRandomSeed();
		fPassCustomLength = placement.GetCustomLength();
	}

	// Whether the second pass gave what the first gave and left the placement as the first left
	// it: the same events as the first pass and as before it (previous), the same shift, random
	// state and custom length, and the key range it had before (lowBefore, highBefore). The
	// steady run then begins after the window ending at stepTo.
	void CheckSecondPass(const PlacedPhrase& placement, const Phrase& rendered,
		const Phrase& firstPass, const Phrase& previous, int16 lowBefore, int16 highBefore,
		int32 stepTo)
	{
		fSteady = rendered.CountEvents() == firstPass.CountEvents()
			&& rendered.CountEvents() == previous.CountEvents()
			&& rendered.Length() == firstPass.Length()
			&& (rendered.CountEvents() == 0
				|| memcmp(rendered.Events(), firstPass.Events(),
					   sizeof(PhraseEvent) * (size_t)rendered.CountEvents())
					== 0)
			&& placement.GetVariationTranspose() == fPassShift && GetRandomSeed() == fPassRandom
			&& placement.GetCustomLength() == fPassCustomLength
			&& placement.GetLowestKey() == lowBefore && placement.GetHighestKey() == highBefore;
		if (!fSteady)
			return;
		fByStart.resize((size_t)firstPass.CountEvents());
		for (int32 i = 0; i < firstPass.CountEvents(); i++)
			fByStart[(size_t)i] = i;
		const PhraseEvent* fresh = firstPass.Events();
		auto earlier = [fresh](int32 a, int32 b) { return fresh[a].fStart < fresh[b].fStart; };
		if (!std::is_sorted(fByStart.begin(), fByStart.end(), earlier))
			std::stable_sort(fByStart.begin(), fByStart.end(), earlier);
		fNextInOrder = 0;
		fLastWindowTo = stepTo;
	}

	// A unit of the steady run, [stepFrom, stepTo) of the placement at [position, end): takes
	// the kept pass's events that start there, then resolves the events of the unit's window.
	void ResolveSteadyUnit(PlacedPhrase* placement, const Phrase& firstPass,
		const StructureUnit* unit, int32 position, int32 end, int32 stepFrom, int32 stepTo,
		const Chord& chord, Scale* scale)
	{
		Phrase* rendered = placement->GetRendered();
		int32 count = firstPass.CountEvents();
		const PhraseEvent* fresh = firstPass.Events();
		if (fWindows.fByStart.empty() && rendered->CountEvents() > 0)
			fWindows.Begin(*rendered, fByStart, fresh, position);
		fWindows.fTakenNow.clear();
		while (fNextInOrder < fByStart.size() && fresh[fByStart[fNextInOrder]].fStart < stepFrom)
			fNextInOrder++;
		while (fNextInOrder < fByStart.size() && fresh[fByStart[fNextInOrder]].fStart < stepTo) {
			int32 i = fByStart[fNextInOrder++];
			if (i < count && i < rendered->CountEvents()) {
				rendered->Events()[i] = fresh[i];
				fWindows.Take(i);
			}
		}
		fLastWindowTo = stepTo;
		int32 windowStart = std::max(position, unit->fStart);
		int32 windowEnd = std::min(end, UnitEnd(unit));
		Chord resolveChord(chord);
		const std::vector<int32>& selected = fWindows.EventsOfWindow(*placement,
			windowStart - position, windowEnd - windowStart, fByStart);
		placement->ResolveEventsAt(selected.data(), (int32)selected.size(), &resolveChord, scale,
			true, false, false);
	}

	bool fSteady = false;
	// The kept pass's event indexes in start order, and the next one a window takes.
	std::vector<int32> fByStart;
	size_t fNextInOrder = 0;
	int32 fLastWindowTo = INT32_MIN;
	SteadyWindows fWindows;
	// The placement's shift, random state and custom length after the first pass.
	int32 fPassShift = 0;
	uint32 fPassRandom = 0;
	int32 fPassCustomLength = 0;
};

// The events of a fresh pass (rendered) in the window [windowFrom, windowTo) join what the last
// pass left (kept), whose events outside it stay as they were resolved; rendered then holds the
// whole.
void TakeWindowOfPass(Phrase* rendered, Phrase* kept, int32 windowFrom, int32 windowTo)
{
	int32 count = rendered->CountEvents();
	int32 keptCount = kept->CountEvents();
	kept->ReserveEvents(count);
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent& event = rendered->Events()[i];
		bool inWindow = event.fStart >= windowFrom && event.fStart < windowTo;
		if (i >= keptCount)
			kept->AddEvent(event);
		else if (inWindow)
			kept->Events()[i] = event;
	}
	while (kept->CountEvents() > count)
		kept->RemoveEvent(kept->CountEvents() - 1);
	rendered->CopyFrom(*kept);
}

// Whether a render of [from, to) writes the placement's notes: it starts before the range ends,
// and ends in it or still sounds (a note longer than its placement gets its note-off later).
bool RendersInRange(PlacedPhrase* placement, int32 from, int32 to)
{
	int32 position = placement->GetPosition();
	if (position >= to)
		return false;
	return position + placement->GetEffectiveLength() >= from || placement->HasSoundingNotes();
}

// The span of the placement's rendered copy becomes the one it noted.
void NoteOutputSpan(PlacedPhrase* placement)
{
	int32 from = 0;
	int32 to = 0;
	placement->GetEventSpan(&from, &to);
	placement->SetOutputSpan(from, to);
}

}  // namespace

bool Track::sUnitPassShortcut = true;

// #pragma mark - Helpers

bool Track::_IsAffected(PlacedPhrase* placement, int32 length) const
{
	int32 start = placement->GetPosition();
	int32 end = start + length;
	if (fDirtyFrom >= start && fDirtyFrom < end)
		return true;
	if (fDirtyTo >= start && fDirtyTo < end)
		return true;
	return fDirtyFrom <= start && fDirtyTo >= end;
}

bool Track::_IsEditCopyStale(PlacedPhrase* placement, int32 length) const
{
	if (fEditCopiesFrom > fEditCopiesTo)
		return false;
	const int32 start = placement->GetPosition();
	const int32 end = start + length;
	if (fEditCopiesFrom >= start && fEditCopiesFrom < end)
		return true;
	if (fEditCopiesTo >= start && fEditCopiesTo < end)
		return true;
	return fEditCopiesFrom <= start && fEditCopiesTo >= end;
}

void Track::_WidenEditCopyRange(int32 from, int32 to)
{
	if (fEditCopiesFrom > fEditCopiesTo) {
		fEditCopiesFrom = from;
		fEditCopiesTo = to;
		return;
	}
	fEditCopiesFrom = std::min(fEditCopiesFrom, from);
	fEditCopiesTo = std::max(fEditCopiesTo, to);
}

void Track::_ChooseChord(StructureUnit* unit, const Chord* liveChord, Chord* chord, Scale* scale)
{
	StructureUnit* resolved = unit != nullptr ? fUnitResolver.Resolve(unit) : nullptr;
	const Scale* inheritedScale =
		unit != nullptr ? StructureUnit::InheritedScaleFrom(resolved) : nullptr;
	bool hasScale = inheritedScale != nullptr;
	if (hasScale)
		*scale = *inheritedScale;
	else
		*scale = Scale();

	Chord base;
	const Chord* inherited =
		unit != nullptr ? StructureUnit::InheritedChordFrom(resolved) : nullptr;
	if (liveChord != nullptr)
		base = *liveChord;
	else if (inherited != nullptr && inherited->Exists())
		base = *inherited;
	else
		SetDefaultChord(&base);

	*chord = base;
	if (fKind == kTrackKindGuitarChords && hasScale) {
		Chord voiced;
		if (base.LookUpGuitarChord(scale, &voiced) == P_OK)
			*chord = voiced;
	}
}

void Track::_ApplyTrackEnvelopes(PlacedPhrase* placement, const uint32* tags, const uint32* values)
{
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++) {
		Modificator* envelope = EnvelopeAt(i);
		if ((envelope->fFlags & kModificatorTrackWide) != 0)
			continue;
		envelope->fFlags &= ~(uint32)kModificatorTargetIsList;
		envelope->Apply(placement, tags, values);
	}
}

void Track::_WidenKeyRangeOver(int32 from, int32 to, const PList* regenerated)
{
	// The regenerated placements told their keys to the spans as they went.
	const PlacementSpans* spans = _Spans();
	if (spans != nullptr && regenerated == nullptr) {
		spans->ExtendKeyRange(from, to, &fLowestKey, &fHighestKey);
		return;
	}
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		int32 length = placement->GetEffectiveLength();
		if (placement->GetPosition() >= to)
			break;
		if (placement->GetPosition() + length < from)
			continue;
		if (regenerated == nullptr || !_IsAffected(placement, length)
			|| regenerated->HasItem(placement))
			_WidenKeyRange(placement);
	}
}

void Track::_WidenKeyRange(PlacedPhrase* placement)
{
	// A placement that resolved no key leaves the track's range as it is.
	if (placement->GetLowestKey() > placement->GetHighestKey())
		return;
	placement->ExtendKeyRange(&fLowestKey, &fHighestKey);
}

bool Track::_FindNextNote(int32 index, PlacedPhrase* placement, const Chord* liveChord, int32* key,
	uint32* flags, int32* noteIndex, int32* offset, bool regenerate)
{
	*key = 0;
	*flags = 0;
	*noteIndex = 0;
	*offset = 0;
	if (fOwner == nullptr)
		return false;
	int32 end = placement->GetPosition() + placement->GetEffectiveLength();
	PlacedPhrase* next = nullptr;
	for (int32 i = index + 1; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* candidate = PhraseAt(i);
		if (candidate->GetPosition() >= end) {
			next = candidate;
			break;
		}
	}
	if (next == nullptr)
		return false;

	if (!regenerate) {
		const Phrase* rendered = next->GetRendered();
		if (rendered->CountEvents() == 0)
			return false;
		const PhraseEvent& first = rendered->Events()[0];
		*key = first.fKey;
		*flags = first.fFlags;
		*noteIndex = first.fIndex;
		*offset = first.fOffset;
		return true;
	}

	StructureUnit* unit = fOwner->Structure()->UnitAt(next->GetPosition());
	if (unit == nullptr)
		return false;
	Chord chord;
	Scale scale;
	_ChooseChord(unit, liveChord, &chord, &scale);

	// The next placement is generated on a copy: left half rendered it would sound so whenever
	// no later pass of this render regenerates it. What the generation leaves for good (the
	// generated source, the seeds drawn on first use) it keeps, as if generated itself.
	PlacedPhrase trial(*next);
	(void)trial.SetLinkedOriginal(next->GetLinkedOriginal(), next->GetLinkKind());
	BuildGeneratorContext(nullptr, nullptr, unit, nullptr, next);
	ApplyContext context = fContext;
	trial.Generate(context.fTags, context.fValues);
	trial.ApplyVariations(context.fTags, context.fValues);
	trial.ApplyCustomLength();
	next->KeepGenerationOf(trial);

	Phrase* rendered = trial.GetRendered();
	if (rendered->CountEvents() > 0) {
		PhraseEvent first = rendered->Events()[0];
		Chord voiced(chord);
		int32 resolved = ResolveEventKey(&first, &voiced, &scale, fKind != kTrackKindGuitarChords,
			false, trial.GetTransposeMode(), trial.GetTranspose());
		*key = resolved;
	} else
		*key = kNextNoteDefaultKey;

	_ApplyTrackEnvelopes(&trial, context.fTags, context.fValues);
	int32 nextStart = trial.GetPosition();
	int32 nextEnd = nextStart + trial.GetEffectiveLength();
	int32 windowStart = std::max(nextStart, unit->fStart);
	int32 windowEnd = std::min(nextEnd, UnitEnd(unit));
	if (windowEnd > windowStart) {
		Chord resolveChord(chord);
		trial.ResolveNotes(windowStart - nextStart, windowEnd - windowStart, &resolveChord, &scale,
			true, false, false);
	}
	if (rendered->CountEvents() > 0) {
		const PhraseEvent& first = rendered->Events()[0];
		*flags = first.fFlags;
		*noteIndex = first.fIndex;
		*offset = first.fOffset;
	}
	return true;
}

void Track::_UnitLoop(PlacedPhrase* placement, StructureUnit* unit, const Chord* liveChord,
	const uint32* tags, const uint32* values, bool resetShift, const std::vector<int32>* amounts)
{
	int32 position = placement->GetPosition();
	int32 length = placement->GetEffectiveLength();
	int32 end = position + length;
	Phrase& saved = fUnitSaved;
	saved.CopyFrom(*placement->GetRendered());
	placement->ApplyVariations(tags, values);
	placement->ApplyCustomLength();

	Chord chord;
	Scale scale;
	_ChooseChord(unit, liveChord, &chord, &scale);

	// Every unit re-runs the variations over the whole phrase and takes the events of its own
	// window from that pass. When the second pass gives what the first gave and leaves the
	// placement as the first left it (same events, variation shift, key range, custom length
	// and random state), the passes no longer change anything: the later units take their
	// window's events from the kept pass, found in start order, which keeps the whole render
	// linear in the placement's length.
	bool shortcut = sUnitPassShortcut && resetShift && amounts == nullptr;
	Phrase& firstPass = fUnitFirstPass;
	UnitPassShortcut passes;

	int32 t = position;
	int32 unitIndex = 0;
	while (t < end && unit != nullptr) {
		Phrase* rendered = placement->GetRendered();
		int32 stepFrom = unit->fStart - position;
		int32 stepTo = UnitEnd(unit) - position;
		if (passes.fSteady && stepFrom >= passes.fLastWindowTo) {
			passes.ResolveSteadyUnit(placement, firstPass, unit, position, end, stepFrom, stepTo,
				chord, &scale);
		} else {
			passes.fSteady = false;
			int16 lowBefore = placement->GetLowestKey();
			int16 highBefore = placement->GetHighestKey();
			_RunUnitPass(placement, saved, tags, values, resetShift);
			if (shortcut && unitIndex == 0)
				passes.KeepFirstPass(*placement, *rendered, &firstPass);
			else if (shortcut && unitIndex == 1) {
				passes.CheckSecondPass(*placement, *rendered, firstPass, fScratch, lowBefore,
					highBefore, stepTo);
			}

			// Events of this unit's window come from the fresh pass; earlier windows keep what
			// they were resolved to.
			TakeWindowOfPass(rendered, &fScratch, unit->fStart - position,
				UnitEnd(unit) - position);

			int32 windowStart = std::max(position, unit->fStart);
			int32 windowEnd = std::min(end, UnitEnd(unit));
			Chord resolveChord(chord);
			if (amounts != nullptr && unitIndex < (int32)amounts->size())
				placement->SetTranspose((*amounts)[unitIndex], kTransposePhrase);
			placement->ResolveNotes(windowStart - position, windowEnd - windowStart, &resolveChord,
				&scale, true, false, false);
		}
		unitIndex++;

		t = UnitEnd(unit);
		if (t >= end)
			break;
		unit = fOwner->Structure()->UnitAt(t);
		if (unit == nullptr)
			break;
		_ChooseChord(unit, liveChord, &chord, &scale);
	}
}

void Track::_RunUnitPass(PlacedPhrase* placement, const Phrase& saved, const uint32* tags,
	const uint32* values, bool resetShift)
{
	Phrase* rendered = placement->GetRendered();
	fScratch.CopyFrom(*rendered);
	rendered->CopyFrom(saved);
	if (resetShift)
		placement->SetVariationTranspose(0);
	placement->ApplyVariations(tags, values);
	placement->ApplyCustomLength();
	_ApplyTrackEnvelopes(placement, tags, values);
}

// #pragma mark - Render

void Track::Render(int32 from, int32 to, EventBuffer* buffer, bool flag)
{
	(void)flag;
	if (fKind == kTrackKindAudio)
		return;
	if (!Lock())
		return;
	fUnitResolver.Begin();

	// Whether this render may be reused for the buffer (see ReuseOutput).
	int32 held = buffer == &fBuffers[0] ? 0 : (buffer == &fBuffers[1] ? 1 : -1);
	uint64 notesBefore = buffer != nullptr ? _RenderNotesState() : 0;
	int32 droppedBefore = buffer != nullptr ? buffer->DroppedEvents() : 0;
	// Which buffer's render of the range this one can be made from (see _SpliceOutput).
	int32 spliceSource = _SpliceSource(from, to, held, notesBefore);
	if (held >= 0)
		fHeld[held].fValid = false;
	if (fOwner != nullptr)
		fOwner->TrackRenderStarting(this, held);

	// A buffer its render is made from in place keeps its events until then.
	if (buffer != nullptr && spliceSource != held)
		buffer->Clear();
	fLowestKey = kNoKeyRecorded;
	fHighestKey = kNoKeyRecorded;
	if (fPhrasesUnsorted) {
		SortPhrases();
		fPhrasesUnsorted = 0;
	}

	Chord live;
	const Chord* liveChord = nullptr;
	if (fOwner != nullptr && fOwner->IsLiveChordInput()) {
		fOwner->Structure()->GetLiveChord(&live);
		if (live.GetNoteCount() > 0)
			liveChord = &live;
	}

	if (fDirty && to >= fDirtyFrom && from < fDirtyTo)
		_RegenerateDirty(from, to, liveChord);
	if (buffer != nullptr) {
		// Regeneration may have forgotten what the other buffer held (what the buffer itself
		// held is then all stale).
		if (spliceSource >= 0 && (spliceSource == held || fHeld[spliceSource].fValid))
			_SpliceOutput(from, to, buffer, spliceSource);
		else {
			buffer->Clear();
			_RenderOutput(from, to, buffer);
		}
	}

	if (buffer != nullptr)
		buffer->RenderFinished();
	if (held >= 0 && !fDirty && buffer->DroppedEvents() == droppedBefore
		&& _RenderNotesState() == notesBefore) {
		fHeld[held] = {from, to, notesBefore, true, 0, 0};
	}
	fUnitResolver.End();
	Unlock();
}

int32 Track::_SpliceSource(int32 from, int32 to, int32 held, uint64 notesBefore) const
{
	// The buffer's own render where it holds one, else the other's.
	int32 spliceSource = -1;
	if (held >= 0 && notesBefore == 0) {
		for (int32 source : {held, 1 - held}) {
			const HeldOutput& output = fHeld[source];
			if (spliceSource < 0 && output.fValid && output.fFrom == from && output.fTo == to
				&& output.fNotes == 0)
				spliceSource = source;
		}
	}
	return spliceSource;
}

void Track::_RegenerateDirty(int32 from, int32 to, const Chord* liveChord)
{
	PList regenerated;
	fDeferred.MakeEmpty();
	TrackMagnet magnet(&fPhrases, EffectivePhraseEnvelope());
	// Without placements that reach past their neighbours, only those across the dirty
	// ticks are regenerated, and the spans give the keys of the others.
	const PlacementSpans* spans = _Spans();
	bool spanned = spans != nullptr && spans->CountOfKind(PlacementSpans::kReaching) == 0;
	int32 first = 0;
	int32 last = fPhrases.CountItems();
	bool unplaced = false;
	if (spanned) {
		first = spans->FirstReachingPast(std::max<int64>(from, fDirtyFrom) - 1);
		last = spans->FirstStartingAfter(std::min<int64>((int64)to - 1, fDirtyTo));
	}
	for (int32 i = first; i < last; i++) {
		PlacedPhrase* placement = PhraseAt(i);
		int32 position = placement->GetPosition();
		int32 length = placement->GetEffectiveLength();
		if (position >= to)
			break;
		if (position + length < from)
			continue;
		if (!_IsAffected(placement, length)) {
			if (!spanned)
				_WidenKeyRange(placement);
			continue;
		}
		// What it rendered until now leaves the buffers.
		_WidenStale(placement->OutputFrom(), placement->OutputTo());
		uint32 phraseFlags = placement->GetPhrase()->Flags();
		if ((phraseFlags & kPhraseSecondPass) != 0) {
			fDeferred.AddItem(placement);
			continue;
		}
		if (!_RegeneratePlacement(i, placement, position, length, phraseFlags, liveChord,
				&magnet)) {
			// Outside the song: left out of the key range.
			unplaced = true;
			continue;
		}
		if (!spanned)
			_WidenKeyRange(placement);
		regenerated.AddItem(placement);
	}

	for (int32 i = 0; i < fDeferred.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(fDeferred.ItemAt(i));
		_RenderDeferred(placement, liveChord);
		regenerated.AddItem(placement);
	}
	// A generation may have given a placement another length.
	for (int32 i = 0; i < regenerated.CountItems(); i++) {
		int32 position = static_cast<PlacedPhrase*>(regenerated.ItemAt(i))->GetPosition();
		if (fSpans.RefreshRange(fPhrases, position, position))
			fPlacementsChecked = 0;
	}
	if (spanned)
		_WidenKeyRangeOver(from, to, unplaced ? &regenerated : nullptr);

	_ApplyTrackWideEnvelopes(regenerated);
	// The player renders these on its real-time thread: their tables of sounding notes
	// are sized here, on the editor's.
	for (int32 i = 0; i < regenerated.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(regenerated.ItemAt(i));
		placement->ReserveSoundingSlots(kSoundingForPlayer);
		NoteOutputSpan(placement);
		_WidenStale(placement->OutputFrom(), placement->OutputTo());
	}
	_UpdateDirtyRange(from, to);
}

bool Track::_RegeneratePlacement(int32 index, PlacedPhrase* placement, int32 position, int32 length,
	uint32 phraseFlags, const Chord* liveChord, TrackMagnet* magnet)
{
	SongStructure* structure = fOwner != nullptr ? fOwner->Structure() : nullptr;
	StructureUnit* unit = structure != nullptr ? structure->UnitAt(position) : nullptr;
	if (unit == nullptr && position < 0 && structure != nullptr)
		unit = structure->UnitAt(0);
	if (unit == nullptr)
		return false;
	StructureUnit* endUnit = structure->UnitAt(position + length - kEndUnitLead);
	Chord chord;
	Scale scale;
	_ChooseChord(unit, liveChord, &chord, &scale);

	int32 nextKey = 0;
	uint32 nextFlags = 0;
	int32 nextIndex = 0;
	int32 nextOffset = 0;
	if ((phraseFlags & kPhraseGenerator) != 0 && (phraseFlags & kPhraseNeedsNextChord) != 0) {
		_FindNextNote(index, placement, liveChord, &nextKey, &nextFlags, &nextIndex, &nextOffset,
			true);
	}
	BuildGeneratorContext(nullptr, nullptr, unit, endUnit, placement);
	if (nextKey > 0)
		AddFollowingNote(&fContext, nextKey, nextFlags, nextIndex, nextOffset);
	// Generators may rebuild the track's context for trial renders; keep this one.
	ApplyContext context = fContext;

	placement->Generate(context.fTags, context.fValues);
	placement->SetVariationTranspose(0);
	if (placement->GetMagnetMode() >= 1)
		magnet->ApplyMagnet(placement);

	placement->ResetKeyRange();
	Chord whole(chord);
	placement->ResolveNotes(0, length, &whole, &scale, true, false, false);
	_UnitLoop(placement, unit, liveChord, context.fTags, context.fValues, true, nullptr);
	placement->SetVariationTranspose(0);
	return true;
}

bool Track::ReuseOutput(int32 from, int32 to, int32 index)
{
	if (fKind == kTrackKindAudio || fDirty || fPhrasesUnsorted)
		return false;
	if (!Lock())
		return false;
	index &= 1;
	// A render now starts from what the last one left sounding.
	uint64 notes = _RenderNotesState();
	auto holds = [from, to, notes](const HeldOutput& output) {
		return output.fValid && output.fFrom == from && output.fTo == to && output.fNotes == notes
			&& output.fStaleFrom >= output.fStaleTo;
	};
	bool reused = holds(fHeld[index]);
	if (!reused) {
		reused = holds(fHeld[1 - index]) && fBuffers[index].CopyEventsFrom(fBuffers[1 - index]);
		fHeld[index] = {from, to, notes, reused, 0, 0};
	}
	if (reused) {
		// As a render of a clean track leaves it.
		fLowestKey = kNoKeyRecorded;
		fHighestKey = kNoKeyRecorded;
	}
	Unlock();
	return reused;
}

uint64 Track::_RenderNotesState()
{
	// Read before the look: notes left sounding while it runs count as a change.
	uint64 serial = PlacedPhrase::SoundingSerial();
	bool sounding = false;
	if (fSilent && fSilentAt == serial) {
		P_VERIFY(_DigestRenderNotes(&sounding) == 0 && !sounding);
		return 0;
	}
	uint64 state = _DigestRenderNotes(&sounding);
	fSilent = !sounding;
	fSilentAt = serial;
	return state;
}

uint64 Track::_DigestRenderNotes(bool* sounding) const
{
	uint64 state = 0;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		uint64 digest = PhraseAt(i)->SoundingNotesDigest(kSoundingForRender);
		// Which placement the notes sound in counts too.
		if (digest != 0) {
			state += (digest ^ ((uint64)i * 0xD6E8FEB86659FD93ull)) * 0x9E3779B97F4A7C15ull | 1;
			*sounding = true;
		}
	}
	return state;
}

void Track::_ForgetOutput()
{
	MarkContentChanged();
	for (HeldOutput& output : fHeld) {
		output.fValid = false;
		output.fStaleFrom = INT32_MIN;
		output.fStaleTo = INT32_MAX;
	}
}

void Track::_WidenStale(int32 from, int32 to)
{
	if (from >= to)
		return;
	for (HeldOutput& output : fHeld) {
		if (output.fStaleFrom >= output.fStaleTo) {
			output.fStaleFrom = from;
			output.fStaleTo = to;
			continue;
		}
		output.fStaleFrom = std::min(output.fStaleFrom, from);
		output.fStaleTo = std::max(output.fStaleTo, to);
	}
}

void Track::_SpliceOutput(int32 from, int32 to, EventBuffer* buffer, int32 source)
{
	const HeldOutput& held = fHeld[source];
	EventBuffer& previous = fBuffers[source];
	bool inPlace = buffer == &previous;
	int32 windowFrom = std::max(held.fStaleFrom, from);
	int32 windowTo = std::min(held.fStaleTo, to);
	if (held.fStaleFrom >= held.fStaleTo || windowFrom >= windowTo) {
		// A frozen render is shared, not copied.
		if (!inPlace && !buffer->CopyEventsFrom(previous))
			buffer->Clear();
		return;
	}

	// The window as a render of the whole range writes it: the lanes merged in before the
	// notes, the placements in list order, each with the notes it has sounding where the window
	// begins (the render up to there, its events left out) and ending with those it has where
	// the range ends.
	fLaneEvents.Clear();
	_RenderLanesOfWindow(from, to, windowFrom, windowTo, &fLaneEvents);
	fWindowEvents.Clear();
	fWindowEvents.BeginBatch();
	// The spans tell which placements' events lie in the window without a look at each: none
	// outside the indices they give.
	const PlacementSpans* spans = _Spans();
	int32 firstPlacement = spans != nullptr ? spans->FirstOutputPast(windowFrom) : 0;
	int32 endPlacement =
		spans != nullptr ? spans->FirstOutputFrom(windowTo) : fPhrases.CountItems();
	for (int32 i = firstPlacement; i < endPlacement; i++) {
		if (spans != nullptr
			&& (spans->OutputFromAt(i) >= spans->OutputToAt(i) || spans->OutputToAt(i) <= windowFrom
				|| spans->OutputFromAt(i) >= windowTo))
			continue;
		PlacedPhrase* placement = PhraseAt(i);
		if (!RendersInRange(placement, from, to) || placement->OutputFrom() >= placement->OutputTo()
			|| placement->OutputTo() <= windowFrom || placement->OutputFrom() >= windowTo)
			continue;
		placement->RenderMidiWindow(from, to, windowFrom, windowTo, &fWindowEvents);
	}
	fWindowEvents.EndBatch();
	(void)fWindowEvents.MergeEarlier(fLaneEvents);

	int32 first = previous.IndexAtTick(windowFrom);
	int32 last = previous.IndexAtTick(windowTo);
	// The events before and after the window are shared with the earlier render, wherever the
	// window lies: the splice costs what the window holds.
	if (buffer->SpliceFrom(previous, first, last, fWindowEvents)) {
	} else if (inPlace)
		(void)buffer->ReplaceEventsWith(first, last, fWindowEvents);
	else {
		buffer->Clear();
		(void)buffer->AppendEventsOf(previous, 0, first);
		(void)buffer->AppendEventsOf(fWindowEvents, 0, fWindowEvents.CountEvents());
		(void)buffer->AppendEventsOf(previous, last, previous.CountEvents());
	}
}

void Track::_RenderDeferred(PlacedPhrase* placement, const Chord* liveChord)
{
	if (fOwner == nullptr)
		return;
	SongStructure* structure = fOwner->Structure();
	int32 position = placement->GetPosition();
	int32 length = placement->GetEffectiveLength();
	int32 end = position + length;
	StructureUnit* unit = structure->UnitAt(position);
	if (unit == nullptr) {
		if (position >= 0)
			return;
		unit = structure->UnitAt(0);
		if (unit == nullptr)
			return;
	}
	StructureUnit* endUnit = structure->UnitAt(end - kEndUnitLead);
	BuildGeneratorContext(nullptr, nullptr, unit, endUnit, placement);
	ApplyContext context = fContext;
	placement->Generate(context.fTags, context.fValues);

	// The placements it morphs between: the one that ends where it starts and the one that
	// starts where it ends.
	PlacedPhrase* sourceA = nullptr;
	PlacedPhrase* sourceB = nullptr;
	const Phrase* phrase = placement->GetPhrase();
	if (placement->GetLinkedOriginal() == nullptr && phrase->IsGenerator()) {
		int32 index = fPhrases.IndexOf(placement);
		for (int32 i = 0; i < index && sourceA == nullptr; i++) {
			PlacedPhrase* earlier = PhraseAt(i);
			if (earlier->RepeatSource() == nullptr
				&& earlier->GetPosition() + earlier->GetEffectiveLength() == position) {
				sourceA = earlier;
			}
		}
		for (int32 i = index + 1; i < fPhrases.CountItems() && sourceB == nullptr; i++) {
			PlacedPhrase* later = PhraseAt(i);
			if (later->GetPosition() == end)
				sourceB = later;
		}
	}
	bool morphing = (phrase->Flags() & kPhraseMorphOption) != 0 && sourceA != nullptr
		&& fKind != kTrackKindGuitarChords;

	std::vector<int32> amounts;
	int32 savedAmount = placement->GetTranspose();
	int32 savedMode = placement->GetTransposeMode();
	if (morphing) {
		float keyA = (float)TopRenderedKey(sourceA);
		float keyB = (float)TopRenderedKey(sourceB);
		int32 positionA = sourceA->GetPosition();
		int32 positionB = sourceB != nullptr ? sourceB->GetPosition() : positionA;
		for (StructureUnit* at = unit; at != nullptr;) {
			int32 windowStart = std::max(position, at->fStart);
			int32 windowEnd = std::min(end, UnitEnd(at));
			int32 amount = sourceA->GetTranspose();
			if (sourceB != nullptr && positionB != positionA) {
				float ratio = (float)(at->fStart - positionA) / (float)(positionB - positionA);
				float target = keyA + ratio * (keyB - keyA);
				amount = placement->AutoTransposeBelowKey(windowStart - position,
					windowEnd - windowStart, target, kTransposePhrase);
			}
			amounts.push_back(amount);
			if (UnitEnd(at) >= end)
				break;
			at = structure->UnitAt(UnitEnd(at));
		}
		// Every window is resolved again below, over the keys the trials left.
		placement->SetTranspose(savedAmount, savedMode);
	}

	placement->ResetKeyRange();
	_UnitLoop(placement, unit, liveChord, context.fTags, context.fValues, false,
		morphing ? &amounts : nullptr);
	if (morphing)
		placement->SetTranspose(savedAmount, savedMode);
	_WidenKeyRange(placement);
}

void Track::_ApplyTrackWideEnvelopes(const PList& regenerated)
{
	bool any = false;
	for (int32 i = 0; i < fEnvelopes.CountItems() && !any; i++)
		any = (EnvelopeAt(i)->fFlags & kModificatorTrackWide) != 0;
	if (!any) {
		fBeforeTrackWide.clear();
		return;
	}

	// Forget placements that left the track.
	for (auto it = fBeforeTrackWide.begin(); it != fBeforeTrackWide.end();) {
		if (!fPhrases.HasItem(it->first))
			it = fBeforeTrackWide.erase(it);
		else
			++it;
	}
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		auto found = fBeforeTrackWide.find(placement);
		if (found == fBeforeTrackWide.end() || regenerated.HasItem(placement)) {
			std::unique_ptr<Phrase> base(new Phrase());
			base->CopyFrom(*placement->GetRendered());
			fBeforeTrackWide[placement] = std::move(base);
		} else
			placement->GetRendered()->CopyFrom(*found->second);
	}

	for (int32 i = 0; i < fEnvelopes.CountItems(); i++) {
		Modificator* envelope = EnvelopeAt(i);
		if ((envelope->fFlags & kModificatorTrackWide) == 0)
			continue;
		envelope->fFlags |= kModificatorTargetIsList;
		envelope->Apply(&fPhrases, nullptr, nullptr);
		if ((envelope->fFlags & kModificatorTransposeValid) != 0) {
			if (fLowestKey != kNoKeyRecorded)
				fLowestKey = (int16)(fLowestKey + envelope->fTransposeAmount);
			if (fHighestKey != kNoKeyRecorded)
				fHighestKey = (int16)(fHighestKey + envelope->fTransposeAmount);
		}
	}
	// Any placement's notes may have changed with the whole list's.
	for (int32 i = 0; i < fPhrases.CountItems(); i++)
		NoteOutputSpan(PhraseAt(i));
	_ForgetOutput();
}

void Track::_UpdateDirtyRange(int32 from, int32 to)
{
	// What a generator draws is stored with the placements; each placement generated was
	// told of it (PlacedPhrase::Generate).
	_MarkContentKeepingPlacements();
	if (from <= fDirtyFrom && to >= fDirtyTo) {
		fDirty = 0;
		return;
	}
	if (to < fDirtyFrom || from >= fDirtyTo)
		return;
	if (from <= fDirtyFrom && to <= fDirtyTo)
		fDirtyFrom = to;
	else if (to >= fDirtyTo && from > fDirtyFrom)
		fDirtyTo = from;
}

void Track::_RenderOutput(int32 from, int32 to, EventBuffer* buffer)
{
	// The lane events are merged in after the notes, in the order they would have had if
	// written first: inserting every note in front of a dense lane's later events would move
	// them all at each note.
	bool merge = buffer->CountEvents() == 0;
	fLaneEvents.Clear();
	RenderControllerLanes(from, to, merge ? &fLaneEvents : buffer);
	// Placements add their notes out of order (a note-off lands behind the notes that start
	// while it sounds): collected and sorted once.
	buffer->BeginBatch();
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (!RendersInRange(placement, from, to))
			continue;
		placement->RenderMidi(from, to, buffer);
		NoteOutputSpan(placement);
	}
	buffer->EndBatch();
	if (merge)
		(void)buffer->MergeEarlier(fLaneEvents);
	// The track's own renders are shared by the renders made from them.
	if (buffer == &fBuffers[0] || buffer == &fBuffers[1])
		buffer->Freeze();
}

// #pragma mark - Editing copies

void Track::GeneratePhrases(int32 from, int32 to)
{
	if (fKind == kTrackKindAudio)
		return;
	if (!Lock())
		return;
	fUnitResolver.Begin();
	fLowestKey = kNoKeyRecorded;
	fHighestKey = kNoKeyRecorded;
	if (fPhrasesUnsorted) {
		SortPhrases();
		fPhrasesUnsorted = 0;
	}

	SongStructure* structure = fOwner != nullptr ? fOwner->Structure() : nullptr;
	bool storedChanged = false;
	for (int32 i = 0; i < fPhrases.CountItems() && structure != nullptr; i++) {
		PlacedPhrase* placement = PhraseAt(i);
		int32 position = placement->GetPosition();
		int32 length = placement->GetLength();
		if (position >= to)
			break;
		if (position + length < from)
			continue;
		if (!_IsEditCopyStale(placement, length)) {
			_WidenKeyRange(placement);
			continue;
		}
		StructureUnit* unit = structure->UnitAt(position);
		if (unit == nullptr) {
			if (position >= 0)
				continue;
			unit = structure->UnitAt(0);
			if (unit == nullptr)
				continue;
		}
		StructureUnit* endUnit =
			structure->UnitAt(position + placement->GetEffectiveLength() - kEndUnitLead);

		int32 nextKey = 0;
		uint32 nextFlags = 0;
		int32 nextIndex = 0;
		int32 nextOffset = 0;
		uint32 phraseFlags = placement->GetPhrase()->Flags();
		if ((phraseFlags & kPhraseGenerator) != 0 && (phraseFlags & kPhraseNeedsNextChord) != 0) {
			_FindNextNote(i, placement, nullptr, &nextKey, &nextFlags, &nextIndex, &nextOffset,
				false);
		}
		BuildGeneratorContext(nullptr, nullptr, unit, endUnit, placement);
		if (nextKey > 0)
			AddFollowingNote(&fContext, nextKey, nextFlags, nextIndex, nextOffset);
		ApplyContext context = fContext;
		// The edit copy is stored with the placement: built as it was (the song's first build
		// after its opening, mostly), it leaves the placement's stored bytes as they are.
		const uint64 storedAt = placement->StoreSerial();
		const bool onlyEditCopy = placement->BuildsOnlyEditCopy();
		if (onlyEditCopy && placement->GetLinkedOriginal() == nullptr)
			fEditCopyBefore.Assign(*std::as_const(*placement).GetEditCopy(), false);
		fBuildingEditCopy.store(placement, std::memory_order_relaxed);
		placement->ResetKeyRange();
		placement->BuildEditCopy(context.fTags, context.fValues);

		int32 end = position + length;
		int32 t = position;
		while (t < end && unit != nullptr) {
			Chord chord;
			Scale scale;
			_ChooseChord(unit, nullptr, &chord, &scale);
			int32 windowStart = std::max(position, unit->fStart);
			int32 windowEnd = std::min(end, UnitEnd(unit));
			placement->ResolveNotes(windowStart - position, windowEnd - windowStart, &chord, &scale,
				true, true, true);
			t = UnitEnd(unit);
			if (t >= end)
				break;
			unit = structure->UnitAt(t);
		}
		fBuildingEditCopy.store(nullptr, std::memory_order_relaxed);
		fEditCopiesSerial.fetch_add(1, std::memory_order_acq_rel);
		_WidenKeyRange(placement);
		// A copy's chunk holds no edit copy.
		if (onlyEditCopy
			&& (placement->GetLinkedOriginal() != nullptr
				|| std::as_const(*placement).GetEditCopy()->HoldsCopyOf(fEditCopyBefore)))
			placement->RestoreStoreSerial(storedAt);
		else {
			placement->MarkStoreChanged();
			storedChanged = true;
		}
	}
	if (storedChanged)
		_MarkContentKeepingPlacements();
	// Built for good unless a render is still to regenerate some of them (and the notices of
	// the placements built, given meanwhile, are their own). A placement that ends before the
	// song's start is never built, from 0 on or from before.
	if (!fDirty && structure != nullptr && (from <= fEditCopiesFrom || from <= 0)
		&& to >= fEditCopiesTo) {
		fEditCopiesFrom = 1;
		fEditCopiesTo = 0;
	}
	// Generating may have given the placements it went over other lengths.
	if (fSpans.RefreshRange(fPhrases, from, to))
		fPlacementsChecked = 0;
	fUnitResolver.End();
	Unlock();
}

// #pragma mark - Controller lanes and audio

void Track::RenderControllerLanes(int32 from, int32 to, EventBuffer* buffer)
{
	if (buffer == nullptr)
		return;
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		const MIDIController* lane = ControllerLaneAt(i);
		uint8 kind;
		uint8 value;
		uint8 key;
		if (lane->IsConstant()) {
			lane->GetMessageBytes(lane->ValueAt(from), &kind, &value, &key);
			buffer->AddAtTick(from, kind, value, key);
			continue;
		}
		for (int32 p = 0; p < lane->CountPoints(); p++) {
			int32 tick;
			float pointValue;
			if (lane->GetPoint(p, &tick, &pointValue) != P_OK || tick >= to)
				break;
			if (tick < from)
				continue;
			lane->GetMessageBytes(pointValue, &kind, &value, &key);
			buffer->AddAtTick(tick, kind, value, key);
		}
	}
}

void Track::_RenderLanesOfWindow(int32 from, int32 to, int32 windowFrom, int32 windowTo,
	EventBuffer* buffer)
{
	// What RenderControllerLanes(from, to) writes in the window: a constant lane's one event
	// belongs to the window only where the range begins.
	int32 low = std::max(from, windowFrom);
	int32 high = std::min(to, windowTo);
	_RenderLanePoints(low, high, from >= windowFrom && from < windowTo, from, buffer);
}

void Track::_RenderLanePoints(int32 from, int32 to, bool withConstant, int32 constantTick,
	EventBuffer* buffer)
{
	// As RenderControllerLanes, from the first point of the window on: lane points are kept
	// in tick order.
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		const MIDIController* lane = ControllerLaneAt(i);
		uint8 kind;
		uint8 value;
		uint8 key;
		if (lane->IsConstant()) {
			if (withConstant) {
				lane->GetMessageBytes(lane->ValueAt(constantTick), &kind, &value, &key);
				buffer->AddAtTick(constantTick, kind, value, key);
			}
			continue;
		}
		int32 low = 0;
		int32 high = lane->CountPoints();
		while (low < high) {
			int32 middle = low + (high - low) / 2;
			int32 tick;
			float pointValue;
			if (lane->GetPoint(middle, &tick, &pointValue) == P_OK && tick < from)
				low = middle + 1;
			else
				high = middle;
		}
		for (int32 p = low; p < lane->CountPoints(); p++) {
			int32 tick;
			float pointValue;
			if (lane->GetPoint(p, &tick, &pointValue) != P_OK || tick >= to)
				break;
			if (tick < from)
				continue;
			lane->GetMessageBytes(pointValue, &kind, &value, &key);
			buffer->AddAtTick(tick, kind, value, key);
		}
	}
}

void Track::MixAudio(uint64 time, float* buffer, int32 frames)
{
	if (buffer == nullptr || frames <= 0 || fOwner == nullptr)
		return;
	std::shared_ptr<const PlayerEvents> events = PublishPlayerEvents();
	if (events != nullptr)
		events->MixAudio(fOwner->GetTempoMap(), time, buffer, frames);
}
