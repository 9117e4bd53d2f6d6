// Putting placements on a track and taking them off: repeat copies in every occurrence of a
// repeated section, ghost copies kept alive when their source goes, fills, lookups by tick and
// the placement validation with its report.
#include "Track.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "framework/PApplication.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TrackMagnet.h"

#include "PlacementReport.h"
#include "SongStructure.h"
#include "StructureUnit.h"
#include "TrackOwner.h"

namespace {

constexpr uint32 kAlertWhat = FourCC('A', 'l', 'r', 't');
constexpr int32 kReportSize = 512;

enum {
	kReasonNoMorphSource = 1,
	kReasonTwoMorphers = 2,
};

bool IsMorpher(const PlacedPhrase* placement)
{
	return (placement->GetPhrase()->Flags() & kPhraseMorpher) != 0;
}

int32 EndOf(PlacedPhrase* placement)
{
	return placement->GetPosition() + placement->GetEffectiveLength();
}

StructureUnit* UnitAtOrFirst(SongStructure* structure, int32 tick)
{
	StructureUnit* unit = structure->UnitAt(tick);
	if (unit == nullptr && tick < 0)
		unit = structure->UnitAt(0);
	return unit;
}

// The placement a chain of repeat links ends at: the source of the placement's repeat group.
// Links never close a cycle; the walk is bounded all the same.
PlacedPhrase* RepeatGroupSource(PlacedPhrase* placement)
{
	PlacedPhrase* source = placement;
	for (int32 guard = 0; guard < (1 << 20) && source->RepeatSource() != nullptr; guard++)
		source = source->RepeatSource();
	return source;
}

// Every placement on the track still linked to one that goes: relinked with the same kind to
// heir, or unlinked when there is none (or the link would close a cycle).
void RelinkFrom(Track* track, PlacedPhrase* gone, PlacedPhrase* heir, bool repeatsOnly)
{
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		if (placement->GetLinkedOriginal() != gone)
			continue;
		if (repeatsOnly && placement->RepeatSource() == nullptr)
			continue;
		uint8 kind = placement->GetLinkKind();
		if (heir == nullptr || heir == placement || !placement->SetLinkedOriginal(heir, kind))
			(void)placement->SetLinkedOriginal(nullptr, kind);
	}
}

int32 BarLength(SongStructure* structure)
{
	int32 beats = structure->RootUnit()->InheritedBeatsPerBar();
	if (beats < 1)
		beats = kDefaultUnitBeatsPerBar;
	return beats * kUnitTicksPerBeat;
}

}  // namespace

// #pragma mark - Adding and removing

int32 Track::AddPhrase(PlacedPhrase* placement, int32 tick)
{
	if (placement == nullptr || fOwner == nullptr || HasPhrase(placement))
		return 0;
	// The placements already there keep their stored bytes: a whole validation, which may
	// change them, says so itself.
	_WillChangePlacementList();
	SongStructure* structure = fOwner->Structure();
	StructureUnit* unit = structure->UnitAt(tick);
	if (unit == nullptr) {
		if (tick >= 0)
			return 0;
		unit = structure->UnitAt(0);
		if (unit == nullptr)
			return 0;
		tick = unit->fStart;
	}

	if (placement->GetLength() == 0) {
		if (IsMorpher(placement)) {
			// A morpher fills the gap after the placement it morphs from.
			int32 count = fPhrases.CountItems();
			int32 k = 0;
			while (k < count && EndOf(PhraseAt(k)) <= tick)
				k++;
			if (k == 0)
				return 0;
			tick = EndOf(PhraseAt(k - 1));
			for (int32 i = k; i < count; i++) {
				if (PhraseAt(i)->GetPosition() > tick) {
					placement->SetLength(PhraseAt(i)->GetPosition() - tick);
					break;
				}
			}
			StructureUnit* moved = structure->UnitAt(tick);
			if (moved != nullptr)
				unit = moved;
		} else
			placement->SetLength(BarLength(structure));
	}

	if (!unit->IsReal()) {
		StructureUnit* target = unit->Resolve();
		if (target != nullptr) {
			tick = target->fStart + (tick - unit->fStart);
			unit = target;
		}
	}

	PList occurrences;
	structure->CollectOccurrences(unit, &occurrences);
	if (occurrences.CountItems() == 0)
		occurrences.AddItem(unit);
	int32 offset = tick - unit->fStart;
	uint8 selected = placement->GetMark();
	PList added;
	for (int32 i = 0; i < occurrences.CountItems(); i++) {
		StructureUnit* occurrence = static_cast<StructureUnit*>(occurrences.ItemAt(i));
		PlacedPhrase* copy = placement;
		if (i == 0) {
			if (placement->GhostOriginal() == nullptr)
				(void)placement->SetLinkedOriginal(nullptr, kLinkGhost);
		} else {
			copy = new PlacedPhrase(*placement);
			(void)copy->SetLinkedOriginal(placement, kLinkRepeat);
		}
		int32 position = occurrence->fStart + offset;
		copy->SetPosition(position);
		// Placed for the structure as it is: a later repositioning leaves it where it is.
		copy->SetAnchor(nullptr, position);
		copy->SetMark(selected);
		if (!occurrence->IsReal())
			copy->ClearVariations();
		_InsertPlacement(copy);
		added.AddItem(copy);
	}

	// In place already, unless the list waited for sorting before. A list valid before needs
	// only what was added checked.
	if (_NeedsWholeValidation(&added))
		(void)ValidatePlacements();
	_InvalidateAround(added);
	return 1;
}

PlacedPhrase* Track::CollectRepeatGroup(PlacedPhrase* placement, PList* output) const
{
	if (placement == nullptr || !HasPhrase(placement))
		return nullptr;
	const PlacementSpans* spans = _Spans();
	if (spans != nullptr && spans->CountOfKind(PlacementSpans::kLinked) == 0) {
		// No copies on the track: the group is the placement.
		if (output != nullptr)
			output->AddItem(placement);
		return placement;
	}
	// Repeats of repeats belong to the same group.
	PlacedPhrase* source = RepeatGroupSource(placement);
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* member = PhraseAt(i);
		if ((member == source || RepeatGroupSource(member) == source) && output != nullptr)
			output->AddItem(member);
	}
	return source;
}

PlacedPhrase* Track::RemovePhrase(PlacedPhrase* placement, bool deletePlacement, bool revalidate)
{
	if (placement == nullptr || !HasPhrase(placement))
		return nullptr;
	// Without copies on the track nothing is relinked, and the spans follow the removal: the
	// placements that stay keep their stored bytes.
	const PlacementSpans* spans = _Spans();
	bool unlinked = spans != nullptr && spans->CountOfKind(PlacementSpans::kLinked) == 0;
	if (unlinked)
		_WillChangePlacementList();
	else
		_WillChange();
	std::optional<PlacementsChanging> relinking;
	if (!unlinked)
		relinking.emplace(this);

	// What the render depends on is measured while the placements are still there.
	PList leaving;
	if (placement->RepeatSource() != nullptr)
		leaving.AddItem(placement);
	else
		CollectRepeatGroup(placement, &leaving);
	int32 dirtyFrom = 0;
	int32 dirtyTo = 0;
	bool local = _DirtyRangeAround(leaving, &dirtyFrom, &dirtyTo);
	// Copies linked to what leaves change with it, wherever they lie: beyond what a range holds.
	for (int32 i = 0; i < fPhrases.CountItems() && local && !unlinked; i++) {
		PlacedPhrase* original = PhraseAt(i)->GetLinkedOriginal();
		local = original == nullptr || !leaving.HasItem(original);
	}
	// Their events leave the buffers with them.
	for (int32 i = 0; i < leaving.CountItems(); i++) {
		const PlacedPhrase* member = static_cast<const PlacedPhrase*>(leaving.ItemAt(i));
		_WidenStale(member->OutputFrom(), member->OutputTo());
	}

	PlacedPhrase* result = placement;
	if (unlinked)
		_RemovePlacementAt(_IndexOfPhrase(placement));
	else if (placement->RepeatSource() != nullptr) {
		fPhrases.RemoveItem(placement);
		// Its own repeats now repeat what it repeated.
		RelinkFrom(this, placement, placement->RepeatSource(), true);
	} else {
		PList group;
		CollectRepeatGroup(placement, &group);
		result = nullptr;
		for (int32 i = 0; i < group.CountItems(); i++) {
			PlacedPhrase* member = static_cast<PlacedPhrase*>(group.ItemAt(i));
			fPhrases.RemoveItem(member);
			if (result == nullptr && member->RepeatSource() == nullptr)
				result = member;
		}
		if (result == nullptr)
			result = placement;
		for (int32 i = 0; i < group.CountItems(); i++) {
			PlacedPhrase* member = static_cast<PlacedPhrase*>(group.ItemAt(i));
			if (member == result)
				continue;
			// A ghost of a copy that goes follows the group's source.
			RelinkFrom(this, member, result, false);
			delete member;
		}
	}

	// The first remaining ghost inherits the notes; the others follow it.
	PlacedPhrase* heir = nullptr;
	for (int32 i = 0; i < fPhrases.CountItems() && !unlinked; i++) {
		PlacedPhrase* ghost = PhraseAt(i);
		if (ghost->GhostOriginal() != result)
			continue;
		if (heir == nullptr) {
			heir = ghost;
			heir->GetPhrase()->Assign(*result->GetPhrase(), true);
			(void)heir->SetLinkedOriginal(nullptr, kLinkGhost);
		} else
			(void)ghost->SetLinkedOriginal(heir, kLinkGhost);
	}
	// Whatever still names it keeps its own notes.
	if (!unlinked)
		RelinkFrom(this, result, nullptr, false);
	result->SetTrack(nullptr);

	if (deletePlacement) {
		delete result;
		result = nullptr;
	}
	relinking.reset();
	if (revalidate && (!unlinked || _NeedsWholeValidation(nullptr)))
		RequestSortAndValidate(true);
	if (local)
		_InvalidateRange(dirtyFrom, dirtyTo);
	else
		InvalidateAll();
	return result;
}

void Track::ApplyPlacementPatch(PlacementPatch* patch)
{
	if (patch == nullptr || patch->fAt < 0 || patch->fCount < 0
		|| patch->fAt > fPhrases.CountItems() - patch->fCount)
		return;
	_WillChange();
	// What the render of the leaving placements reached is measured while they are there.
	PList leaving;
	for (int32 i = 0; i < patch->fCount; i++)
		leaving.AddItem(PhraseAt(patch->fAt + i));
	int32 dirtyFrom = 0;
	int32 dirtyTo = 0;
	const bool local = patch->fCount == 0 || _DirtyRangeAround(leaving, &dirtyFrom, &dirtyTo);
	for (int32 i = 0; i < leaving.CountItems(); i++) {
		const PlacedPhrase* member = static_cast<const PlacedPhrase*>(leaving.ItemAt(i));
		_WidenStale(member->OutputFrom(), member->OutputTo());
	}
	PList arriving;
	{
		PlacementsChanging changing(this);
		for (int32 i = 0; i < patch->fCount; i++) {
			PlacedPhrase* placement = PhraseAt(patch->fAt);
			(void)fPhrases.RemoveItemAt(patch->fAt);
			fBeforeTrackWide.erase(placement);
			placement->SetTrack(nullptr);
			delete placement;
		}
		int32 at = patch->fAt;
		for (std::unique_ptr<PlacedPhrase>& incoming : patch->fIncoming) {
			PlacedPhrase* placement = incoming.release();
			fBeforeTrackWide.erase(placement);
			placement->SetTrack(this);
			(void)fPhrases.AddItemAt(placement, at++);
			arriving.AddItem(placement);
		}
		patch->fIncoming.clear();
	}
	// As a read of the whole track ends, but for the render of what stayed.
	RequestSortAndValidate(true);
	if (!local)
		InvalidateAll();
	else if (patch->fCount > 0)
		_InvalidateRange(dirtyFrom, dirtyTo);
	_InvalidateAround(arriving);
}

void Track::RemovePhrasesInRange(int32 from, int32 to)
{
	PlacementsChanging changing(this);
	_WillChange();
	_ForgetOutput();
	auto inRange = [from, to](PlacedPhrase* placement) {
		int32 position = placement->GetPosition();
		int32 end = EndOf(placement);
		return (position >= from && position < to) || (end > from && end <= to);
	};

	// Copies first, so that no link outlives the placement it names.
	for (int32 i = 0; i < fPhrases.CountItems();) {
		PlacedPhrase* placement = PhraseAt(i);
		PlacedPhrase* root = placement->RootOriginal();
		if (placement->RepeatSource() != nullptr && root != nullptr && inRange(root)) {
			fPhrases.RemoveItemAt(i);
			RelinkFrom(this, placement, placement->GetLinkedOriginal(), false);
			delete placement;
		} else
			i++;
	}
	for (int32 i = 0; i < fPhrases.CountItems();) {
		PlacedPhrase* placement = PhraseAt(i);
		PlacedPhrase* source = placement->GhostOriginal();
		if (source != nullptr && inRange(source)) {
			fPhrases.RemoveItemAt(i);
			RelinkFrom(this, placement, source, false);
			delete placement;
		} else
			i++;
	}
	PList doomed;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		if (inRange(PhraseAt(i)))
			doomed.AddItem(PhraseAt(i));
	}
	for (int32 i = 0; i < doomed.CountItems(); i++) {
		PlacedPhrase* placement = static_cast<PlacedPhrase*>(doomed.ItemAt(i));
		if (HasPhrase(placement))
			(void)RemovePhrase(placement, true, false);
	}

	RequestSortAndValidate(true);
	InvalidateAll();
}

void Track::FillWithPhrase(const Phrase* phrase, int32 from, int32 to, bool selected)
{
	_WillChange();
	if (phrase == nullptr || fOwner == nullptr || from >= to)
		return;
	int32 step = phrase->Length();
	if (step < 1)
		step = BarLength(fOwner->Structure());
	for (int32 tick = from; tick < to; tick += step) {
		bool present = false;
		for (int32 i = 0; i < fPhrases.CountItems() && !present; i++) {
			PlacedPhrase* placement = PhraseAt(i);
			present = placement->GetPosition() == tick
				&& strcmp(placement->GetPhrase()->Name(), phrase->Name()) == 0;
		}
		if (present)
			continue;
		PlacedPhrase* placement = new PlacedPhrase(phrase);
		placement->SetMark(selected ? 1 : 0);
		if (AddPhrase(placement, tick) == 0)
			delete placement;
	}
}

void Track::UpdateRepeatCopies()
{
	PlacementsChanging changing(this);
	if (fOwner == nullptr)
		return;
	SongStructure* structure = fOwner->Structure();
	bool added = false;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (placement->RepeatSource() != nullptr)
			continue;
		StructureUnit* unit = UnitAtOrFirst(structure, placement->GetPosition());
		if (unit == nullptr)
			break;
		PList occurrences;
		structure->CollectOccurrences(unit, &occurrences);
		int32 offset = placement->GetPosition() - unit->fStart;
		for (int32 o = 0; o < occurrences.CountItems(); o++) {
			int32 position = static_cast<StructureUnit*>(occurrences.ItemAt(o))->fStart + offset;
			bool present = false;
			for (int32 j = 0; j < fPhrases.CountItems() && !present; j++) {
				PlacedPhrase* other = PhraseAt(j);
				present = other->GetPosition() == position
					&& (other == placement || other->RepeatSource() == placement);
			}
			if (present)
				continue;
			PlacedPhrase* copy = new PlacedPhrase(*placement);
			(void)copy->SetLinkedOriginal(placement, kLinkRepeat);
			copy->SetPosition(position);
			copy->SetAnchor(nullptr, placement->GetPosition());
			copy->SetMark(placement->GetMark());
			AppendPhrase(copy);
			added = true;
		}
	}
	if (added) {
		RequestSortAndValidate(true);
		InvalidateAll();
	}
}

status_t Track::ReplaceGroupPhrase(PlacedPhrase* placement, const Phrase* phrase)
{
	PlacementsChanging changing(this);
	_WillChange();
	if (placement == nullptr || phrase == nullptr)
		return P_ERROR;
	PlacedPhrase* head = placement->GetLinkedOriginal();
	if (head == nullptr)
		head = placement;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* member = PhraseAt(i);
		if (member == head || member->RootOriginal() == head) {
			member->SetPhrase(*phrase);
			InvalidateAll();
		}
	}
	if (!HasPhrase(head) && head == placement) {
		head->SetPhrase(*phrase);
		InvalidateAll();
	}
	return ValidatePlacements();
}

// #pragma mark - What a change of the list makes dirty

bool Track::_DirtyRangeAround(const PList& placements, int32* from, int32* to) const
{
	int32 changedCount = placements.CountItems();
	const PlacementSpans* spans = _Spans();
	if (spans == nullptr || changedCount == 0)
		return false;
	// A magnet that follows the phrase before it, and a phrase morphing between two others,
	// depend on their neighbours beyond what one range holds.
	if (spans->CountOfKind(PlacementSpans::kReaching) > 0)
		return false;
	// Only placements on the track are looked at (validation may have taken one away).
	int64 low = INT64_MAX;
	int64 high = INT64_MIN;
	for (int32 k = 0; k < changedCount; k++) {
		const PlacedPhrase* changed = static_cast<const PlacedPhrase*>(placements.ItemAt(k));
		int32 index = HasPhrase(changed) ? _IndexOfPhrase(changed) : -1;
		if (index < 0)
			return false;
		low = std::min<int64>(low, spans->StartAt(index));
		high = std::max<int64>(high, spans->EndAt(index));
	}
	// A placement that asks for the first note of the phrase after it depends on a changed one
	// when that is its next phrase: it ends at or before the changed one's start, after the
	// start of every placement between the two. In list order (by position) that is the
	// placement just before the changed one, and any earlier one that ends after that one
	// starts: none before the first that reaches past that start.
	int64 earliest = low;
	for (int32 k = 0; k < changedCount && spans->CountOfKind(PlacementSpans::kFollower) > 0; k++) {
		int32 index = _IndexOfPhrase(static_cast<const PlacedPhrase*>(placements.ItemAt(k)));
		int32 start = spans->StartAt(index);
		int32 justBefore = index > 0 ? spans->StartAt(index - 1) : INT32_MIN;
		int32 first = index > 0 ? std::min(index - 1, spans->FirstReachingPast(justBefore)) : 0;
		for (int32 i = first; i < index; i++) {
			if ((spans->KindsAt(i) & PlacementSpans::kFollower) == 0)
				continue;
			int64 end = spans->EndAt(i);
			if (end <= start && (i == index - 1 || end > justBefore))
				earliest = std::min<int64>(earliest, spans->StartAt(i));
		}
	}
	// A placement is affected when the dirty end lies inside it: the range ends inside the last
	// one, not where the next begins.
	if (high > low)
		high--;
	*from = (int32)std::clamp<int64>(earliest, INT32_MIN, INT32_MAX);
	*to = (int32)std::clamp<int64>(high, INT32_MIN, INT32_MAX);
	return true;
}

void Track::_InvalidateAround(const PList& placements)
{
	// Validation may have removed some of them again (and invalidated for that).
	PList remaining;
	for (int32 i = 0; i < placements.CountItems(); i++) {
		if (HasPhrase(static_cast<const PlacedPhrase*>(placements.ItemAt(i))))
			remaining.AddItem(placements.ItemAt(i));
	}
	if (remaining.CountItems() == 0)
		return;
	int32 from = 0;
	int32 to = 0;
	if (_DirtyRangeAround(remaining, &from, &to))
		_InvalidateRange(from, to);
	else
		InvalidateAll();
}

bool Track::_NeedsWholeValidation(const PList* added) const
{
	const PlacementSpans* spans = _Spans();
	if (spans == nullptr || !fPlacementsChecked
		|| spans->CountOfKind(PlacementSpans::kLinked | PlacementSpans::kMorpher) > 0)
		return true;
	int32 songLength = fOwner != nullptr ? fOwner->Structure()->SongLength() : -1;
	if (songLength != fCheckedSongLength)
		return true;
	for (int32 i = 0; added != nullptr && i < added->CountItems(); i++) {
		const PlacedPhrase* placement = static_cast<const PlacedPhrase*>(added->ItemAt(i));
		if (songLength >= 0 && placement->GetPosition() > songLength)
			return true;
	}
	return false;
}

// #pragma mark - Queries

int32 Track::ClearPhraseMarks()
{
	int32 count = 0;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		if (PhraseAt(i)->GetMark() != 0) {
			count++;
			PhraseAt(i)->SetMark(0);
		}
	}
	return count;
}

PlacedPhrase* Track::PhraseAtTick(int32 tick)
{
	if (const PlacementSpans* spans = _Spans()) {
		int32 last = spans->FirstStartingAfter(tick);
		for (int32 i = spans->FirstReachingPast(tick); i < last; i++) {
			if (spans->EndAt(i) > tick)
				return PhraseAt(i);
		}
		return nullptr;
	}
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (placement->GetPosition() <= tick && tick < EndOf(placement))
			return placement;
	}
	return nullptr;
}

void Track::SyncLinkedLengths(PlacedPhrase* placement)
{
	PlacementsChanging changing(this);
	if (placement == nullptr)
		return;
	int32 length = placement->GetEffectiveLength();
	PList linked;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		if (PhraseAt(i)->GetLinkedOriginal() == placement)
			linked.AddItem(PhraseAt(i));
	}
	for (int32 i = 0; i < linked.CountItems(); i++) {
		PlacedPhrase* copy = static_cast<PlacedPhrase*>(linked.ItemAt(i));
		// Each length change would revalidate the list that is being walked.
		copy->SetTrack(nullptr);
		copy->SetCustomLength(length);
		copy->SetTrack(this);
	}
	InvalidateAll();
}

const Scale* Track::ScaleAt(int32 tick, bool noFallback)
{
	Scale* scale = nullptr;
	if (fOwner != nullptr) {
		StructureUnit* unit = fOwner->Structure()->UnitAtClamped(tick);
		if (unit != nullptr)
			scale = unit->InheritedScale();
	}
	if (scale != nullptr || noFallback)
		return scale;
	static const int16 kChromatic[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
	static const Scale sChromatic("None", 12, kChromatic);
	return &sChromatic;
}

const Chord* Track::ChordAt(int32 tick, bool noFallback)
{
	Chord* chord = nullptr;
	if (fOwner != nullptr) {
		StructureUnit* unit = fOwner->Structure()->UnitAtClamped(tick);
		if (unit != nullptr)
			chord = unit->InheritedChord();
	}
	if (chord != nullptr || noFallback)
		return chord;
	static const Chord sMajor = [] {
		Chord major;
		major.SetFromNoteList("Major", 0, 4, 7);
		return major;
	}();
	return &sMajor;
}

// #pragma mark - Validation

status_t Track::ValidatePlacements()
{
	if (fPhrasesUnsorted) {
		SortPhrases();
		fPhrasesUnsorted = 0;
	}
	// Links, lengths and phrases may all have changed.
	_PlacementsChanged();

	// The list's order does not change in this loop: each placement's index is looked up once,
	// in a table made when the first ghost needs it.
	std::unordered_map<const PlacedPhrase*, int32> indexes;
	bool indexed = false;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* ghost = PhraseAt(i);
		if (ghost->GhostOriginal() == nullptr)
			continue;
		if (!indexed) {
			indexes.reserve((size_t)fPhrases.CountItems());
			for (int32 k = fPhrases.CountItems() - 1; k >= 0; k--)
				indexes[PhraseAt(k)] = k;
			indexed = true;
		}
		PlacedPhrase* root = ghost->RootOriginal();
		auto found = root != nullptr ? indexes.find(root) : indexes.end();
		int32 rootIndex = found != indexes.end() ? found->second : -1;
		if (root == nullptr || rootIndex < 0) {
			// Its source left the track: it keeps playing its own notes.
			(void)ghost->SetLinkedOriginal(nullptr, kLinkGhost);
			continue;
		}
		(void)ghost->SetLinkedOriginal(root, kLinkGhost);
		if (rootIndex > i) {
			// The ghost moved before its source: the earlier one owns the notes.
			ghost->GetPhrase()->Assign(*root->GetPhrase(), true);
			(void)ghost->SetLinkedOriginal(nullptr, kLinkGhost);
			(void)root->SetLinkedOriginal(ghost, kLinkGhost);
			fPhrasesUnsorted = 1;
			_PlacementsChanged();
			InvalidateAll();
		}
	}

	int32 songLength = fOwner != nullptr ? fOwner->Structure()->SongLength() : -1;
	int32 removed = 0;
	bool reasons[3] = {false, false, false};
	// The list as it was, walked whatever the removals take out of it: the track's own list
	// until the first removal, a copy of it taken just before that.
	PList snapshot;
	bool copied = false;
	int32 snapshotCount = fPhrases.CountItems();
	// What is still on the track once a removal (which may take others with it) was made; until
	// then every placement of the snapshot is.
	std::unordered_set<const PlacedPhrase*> present;
	auto beforeRemoval = [&]() {
		if (!copied) {
			snapshot = fPhrases;
			copied = true;
		}
	};
	auto refresh = [&]() {
		present.clear();
		for (int32 i = 0; i < fPhrases.CountItems(); i++)
			present.insert(PhraseAt(i));
	};
	for (int32 s = 0; s < snapshotCount; s++) {
		PlacedPhrase* placement =
			static_cast<PlacedPhrase*>(copied ? snapshot.ItemAt(s) : fPhrases.ItemAt(s));
		if (copied && present.count(placement) == 0)
			continue;
		if (songLength >= 0 && placement->GetPosition() > songLength) {
			beforeRemoval();
			(void)RemovePhrase(placement, true, false);
			refresh();
			continue;
		}
		if (placement->RepeatSource() != nullptr || !IsMorpher(placement))
			continue;
		int32 index = fPhrases.IndexOf(placement);
		PlacedPhrase* from = nullptr;
		for (int32 i = 0; i < index && from == nullptr; i++) {
			PlacedPhrase* earlier = PhraseAt(i);
			if (earlier->RepeatSource() == nullptr && EndOf(earlier) == placement->GetPosition()) {
				from = earlier;
			}
		}
		int32 reason = 0;
		if (from == nullptr)
			reason = kReasonNoMorphSource;
		else if (IsMorpher(from))
			reason = kReasonTwoMorphers;
		if (reason != 0) {
			reasons[reason] = true;
			removed++;
			beforeRemoval();
			(void)RemovePhrase(placement, true, false);
			refresh();
		}
	}

	// Checked as they now are; the spans follow the edits that check what they change.
	_PlacementsChanged();
	if (!fPhrasesUnsorted && fChangingPlacements == 0) {
		fSpans.Rebuild(fPhrases);
		fPlacementsChecked = 1;
		fCheckedSongLength = songLength;
	}
	if (removed == 0)
		return P_OK;
	char report[kReportSize];
	FormatPlacementRemovalReport(removed, reasons[kReasonNoMorphSource],
		reasons[kReasonTwoMorphers], report, sizeof(report));
	if (gApplication == nullptr)
		return P_ERROR;
	return gApplication->PostTypedMessage(kAlertWhat, "s:msg", report);
}
