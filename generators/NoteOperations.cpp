// "Remove Note", "Double Note", "Join Notes", "Swap Chord Notes" and "Permute Chord Notes".
#include "NoteOperations.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"

#include "ApplyContext.h"
#include "GeneratorSupport.h"
#include "NoteSelection.h"
#include "ParamDefinition.h"
#include "VariationRegistry.h"

namespace {

constexpr int32 kSelectionParam = 0;
constexpr int32 kSelectionValueParam = 1;

constexpr int32 kDefaultChordNotes = 3;
// Chord-note indexes that "Permute Chord Notes" maps.
constexpr int32 kPermutedIndexes = 12;
constexpr uint32 kRandomMask = 0x7FFF;
constexpr float kRandomDivisor = 32767.0f;

// The top of the chord in a pair of "Swap Chord Notes".
constexpr int32 kTopChordNote = -1;

struct ChordNotePair {
	int32 fFirst;
	int32 fSecond;
};

const ChordNotePair kSwapPairs[] = {
	{0, 1},
	{0, 2},
	{0, kTopChordNote},
	{1, 2},
	{1, kTopChordNote},
	{2, kTopChordNote},
};

constexpr int32 kSwapPairCount = (int32)(sizeof(kSwapPairs) / sizeof(kSwapPairs[0]));

const char* const kSelectionLabel =
	"Selection|All|Note At Index:|Event At Index:|Before Time:|After Time:|Even Beats|"
	"Odd Beats|Random Note|Random Time|Shortest Note|Longest Note|All Shortest Notes|"
	"All Longest Notes|Notes On Whole Beats|Notes Between Beats";

const char* const kSwapLabel =
	"Selection|First-Second|First-Third|First-Last|Second-Third|Second-Last|Third-Last";

bool IsList(const Modificator* self)
{
	return (self->fFlags & kModificatorTargetIsList) != 0;
}

// The two parameters of "Remove Note" and "Double Note".
void DefineSelectionParams(Modificator* modificator)
{
	ParamSetup selection = {"selection", kSelectionLabel, kParamKindMenu, 0.0f, 14.0f, 1.0f, "%.0f",
		kParamPublishTrackChange | kParamChoiceWithSlider | kParamConstant, kParamStyleSetConstant,
		"Note selection\nThere are several ways\nnotes can be selected."};
	ParamSetup parameter = {"parameter", "Parameter", kParamKindSlider, 0.0f, 32.0f, 0.0f, "%.0f",
		kParamPublishTrackChange | kParamConstant, kParamStyleSetConstant,
		"Index or time depending on the\nnote selection condition.", {"0", "", "32"}};
	int32 first = DefineParam(modificator, selection);
	int32 second = DefineParam(modificator, parameter);
	// These two have no envelope lane of their own under the track.
	if (first >= 0)
		modificator->fParams[first].fLaneHeight = 0;
	if (second >= 0)
		modificator->fParams[second].fLaneHeight = 0;
}

void BeginVariation(Modificator* modificator, const char* name, const char* description,
	uint32 flags, ModificatorApplyFunc apply)
{
	BeginDefinition(modificator, name, apply);
	modificator->SetDescription(description);
	modificator->fFlags = flags;
}

int32 ChordNoteCount(const uint32* tags, const uint32* values)
{
	if (!HasContextTag(tags, FourCC('C', 'h', 'd', 'N')))
		return kDefaultChordNotes;
	int32 count = GetContextInt(tags, values, FourCC('C', 'h', 'd', 'N'));
	return count > 0 ? count : kDefaultChordNotes;
}

// Selects the notes of one placement by the variation's two parameters, read at its position.
int32 SelectByParams(Modificator* self, PlacedPhrase* placement, PList* indexes)
{
	indexes->MakeEmpty();
	int32 position = placement->GetPosition();
	int32 kind = GetParamInt(self, kSelectionParam, position);
	int32 parameter = GetParamInt(self, kSelectionValueParam, position);
	return SelectNotesByCriterion(placement, kind, parameter, indexes, IsList(self));
}

// Calls act(rendered phrase, selected indexes) for every placement of the target in which the
// variation's parameters select at least one note.
template <typename Act>
void ForEachSelection(Modificator* self, void* target, Act act)
{
	PList placements;
	CollectTargetPlacements(self, target, &placements);
	PList indexes;
	for (int32 p = 0; p < placements.CountItems(); p++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements.ItemAt(p);
		if (SelectByParams(self, placement, &indexes) > 0)
			act(placement->GetRendered(), indexes);
	}
}

void DoubleSelectedNotes(Phrase* phrase, const PList& selected)
{
	std::vector<int32> indexes;
	indexes.reserve((size_t)selected.CountItems());
	for (int32 i = 0; i < selected.CountItems(); i++)
		indexes.push_back(IndexItemAt(selected, i));
	// From the last to the first, so that most insertions leave the earlier indexes alone;
	// the remaining ones follow any insertion in front of them.
	for (size_t k = indexes.size(); k-- > 0 && phrase->HasRoomForEvent();) {
		PhraseEvent* event = phrase->GetEvent(indexes[k]);
		if (event == nullptr)
			continue;
		PhraseEvent copy = *event;
		copy.fLength = event->fLength >> 1;
		copy.fStart = event->fStart + copy.fLength;
		event->fLength >>= 1;
		int32 place = phrase->InsertEvent(copy, false);
		for (size_t m = 0; m < k; m++) {
			if (indexes[m] >= place)
				indexes[m]++;
		}
	}
}

int32 ClampTicks(int64 ticks)
{
	return (int32)std::clamp<int64>(ticks, INT32_MIN, INT32_MAX);
}

int64 EndOf(const PhraseEvent& event)
{
	return (int64)event.fStart + event.fLength;
}

// Chains of notes that each start where the one before ends, with the same relative note.
// Each note, in order, takes in the next later note that starts where it now ends, looking on
// from the last one it took; the notes taken in are removed. The candidates are found by
// relative note and start instead of by walking the rest of the phrase for every note.
void JoinPlacementNotes(Phrase* phrase)
{
	int32 count = phrase->CountEvents();
	if (count < 2)
		return;
	typedef std::tuple<int32, int32, uint32, int32> NoteAt;  // index, offset, flags, start
	// Every note by relative note and start, then by index, in one sorted array; a note taken
	// in is skipped from then on through the next slot still free (with shortened paths).
	std::vector<std::pair<NoteAt, int32>> slots((size_t)count);
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		slots[(size_t)i] = {NoteAt(event->fIndex, event->fOffset, event->fFlags, event->fStart), i};
	}
	std::sort(slots.begin(), slots.end());
	std::vector<int32> nextFree((size_t)count + 1);
	for (int32 k = 0; k <= count; k++)
		nextFree[(size_t)k] = k;
	auto freeFrom = [&nextFree](int32 k) {
		int32 root = k;
		while (nextFree[(size_t)root] != root)
			root = nextFree[(size_t)root];
		while (nextFree[(size_t)k] != root) {
			int32 next = nextFree[(size_t)k];
			nextFree[(size_t)k] = root;
			k = next;
		}
		return root;
	};
	std::vector<bool> removed((size_t)count, false);
	for (int32 i = 0; i < count; i++) {
		if (removed[(size_t)i])
			continue;
		PhraseEvent* first = phrase->GetEvent(i);
		int32 from = i;
		while (true) {
			int64 end = EndOf(*first);
			if (end < INT32_MIN || end > INT32_MAX)
				break;
			// The first free slot of the same note starting at the end, later than from.
			std::pair<NoteAt, int32> after(NoteAt(first->fIndex, first->fOffset, first->fFlags,
											   (int32)end),
				from);
			auto place = std::upper_bound(slots.begin(), slots.end(), after);
			int32 k = freeFrom((int32)(place - slots.begin()));
			if (k >= count || slots[(size_t)k].first != after.first)
				break;
			int32 j = slots[(size_t)k].second;
			nextFree[(size_t)k] = k + 1;
			const PhraseEvent* taken = phrase->GetEvent(j);
			first->fLength = ClampTicks((int64)taken->fStart - first->fStart + taken->fLength);
			removed[(size_t)j] = true;
			from = j;
		}
	}
	int32 kept = 0;
	for (int32 i = 0; i < count; i++) {
		if (!removed[(size_t)i])
			*phrase->GetEvent(kept++) = *phrase->GetEvent(i);
	}
	while (phrase->CountEvents() > kept)
		phrase->RemoveEvent(phrase->CountEvents() - 1);
}

// The rendered notes of one placement for joining across a track: the notes of each key in
// event order, with the least start over every span of that order, so that the next note of a
// key after a place in it that starts no later than a tick is found by search. Notes taken
// into others leave it; the phrase keeps them until the join is over.
class JoinIndex {
public:
	explicit JoinIndex(Phrase* phrase) : fPhrase(phrase)
	{
		int32 count = phrase->CountEvents();
		const PhraseEvent* events = phrase->Events();
		fOrder.resize((size_t)count);
		for (int32 i = 0; i < count; i++)
			fOrder[(size_t)i] = i;
		std::stable_sort(fOrder.begin(), fOrder.end(),
			[events](int32 a, int32 b) { return events[a].fKey < events[b].fKey; });
		fPlace.resize((size_t)count);
		for (int32 k = 0; k < count; k++)
			fPlace[(size_t)fOrder[(size_t)k]] = k;
		fRunEnd.resize((size_t)count);
		for (int32 k = count - 1; k >= 0; k--) {
			bool last = k == count - 1
				|| events[fOrder[(size_t)k]].fKey != events[fOrder[(size_t)k + 1]].fKey;
			fRunEnd[(size_t)k] = last ? k + 1 : fRunEnd[(size_t)k + 1];
		}
		fTaken.assign((size_t)count, 0);
		fSize = 1;
		while (fSize < count)
			fSize <<= 1;
		fLeast.assign(2 * (size_t)fSize, kGone);
		for (int32 k = 0; k < count; k++)
			fLeast[(size_t)fSize + (size_t)k] = events[fOrder[(size_t)k]].fStart;
		for (int32 node = fSize - 1; node >= 1; node--)
			fLeast[(size_t)node] = std::min(fLeast[2 * (size_t)node], fLeast[2 * (size_t)node + 1]);
	}

	Phrase* GetPhrase() const { return fPhrase; }
	bool IsTaken(int32 index) const { return fTaken[(size_t)index] != 0; }
	// The place of an event in the key order, and the end of the run of its key there.
	int32 PlaceOf(int32 index) const { return fPlace[(size_t)index]; }
	int32 EndOfRunAt(int32 place) const { return fRunEnd[(size_t)place]; }
	// The run of a key in the key order.
	int32 EndOfKey(int16 key) const
	{
		const PhraseEvent* events = fPhrase->Events();
		return (int32)(std::upper_bound(fOrder.begin(), fOrder.end(), key,
						   [events](int16 k, int32 i) { return k < events[i].fKey; })
			- fOrder.begin());
	}
	int32 StartOfKey(int16 key) const
	{
		const PhraseEvent* events = fPhrase->Events();
		return (int32)(std::lower_bound(fOrder.begin(), fOrder.end(), key,
						   [events](int32 i, int16 k) { return events[i].fKey < k; })
			- fOrder.begin());
	}

	// The first place in [from, to) whose note is not taken and starts no later than latest;
	// -1 when none is.
	int32 FirstStartingBy(int32 from, int32 to, int64 latest) const
	{
		if (from >= to)
			return -1;
		// Most often the next note of the key is the one.
		if (fLeast[(size_t)fSize + (size_t)from] <= latest)
			return from;
		return _First(1, 0, fSize, from, to, latest);
	}
	int32 EventAt(int32 place) const { return fOrder[(size_t)place]; }

	void Take(int32 place)
	{
		fTaken[(size_t)fOrder[(size_t)place]] = 1;
		size_t node = (size_t)fSize + (size_t)place;
		fLeast[node] = kGone;
		for (node >>= 1; node >= 1; node >>= 1)
			fLeast[node] = std::min(fLeast[2 * node], fLeast[2 * node + 1]);
	}

	// Closes the phrase up over the notes taken, keeping the order of the others.
	void RemoveTaken()
	{
		int32 count = fPhrase->CountEvents();
		PhraseEvent* events = fPhrase->Events();
		int32 kept = 0;
		for (int32 i = 0; i < count; i++) {
			if (fTaken[(size_t)i] != 0)
				continue;
			if (kept != i)
				memmove((void*)&events[kept], &events[i], sizeof(PhraseEvent));
			kept++;
		}
		while (fPhrase->CountEvents() > kept)
			fPhrase->RemoveEvent(fPhrase->CountEvents() - 1);
	}

private:
	static constexpr int64 kGone = INT64_MAX;

	int32 _First(int32 node, int32 low, int32 high, int32 from, int32 to, int64 latest) const
	{
		if (high <= from || to <= low || fLeast[(size_t)node] > latest)
			return -1;
		if (high - low == 1)
			return low;
		int32 middle = low + (high - low) / 2;
		int32 found = _First(2 * node, low, middle, from, to, latest);
		if (found >= 0)
			return found;
		return _First(2 * node + 1, middle, high, from, to, latest);
	}

	Phrase* fPhrase;
	// Event indexes by key, then by index; each event's place in that order.
	std::vector<int32> fOrder;
	std::vector<int32> fPlace;
	// For each place, the end of the run of its key.
	std::vector<int32> fRunEnd;
	std::vector<uint8> fTaken;
	int32 fSize = 1;
	// A tree of least starts over the places; taken notes count as never starting.
	std::vector<int64> fLeast;
};

// Joins resolved notes of the same key that overlap or touch, also across placements. Each note,
// in list and event order, takes in the later notes of its key in its own placement, in event
// order, that start by its end as it grows; then, placement by following placement while they
// start by its end, their notes of its key, in event order, that start by it. The notes are
// found by search in each placement's key order instead of by walking the rest of the track for
// every note.
void JoinTrackNotes(const PList& placements)
{
	int32 count = placements.CountItems();
	std::vector<std::unique_ptr<JoinIndex>> indexes;
	std::unordered_map<const PlacedPhrase*, JoinIndex*> indexOf;
	auto indexFor = [&](PlacedPhrase* placement) {
		auto found = indexOf.find(placement);
		if (found != indexOf.end())
			return found->second;
		indexes.push_back(std::make_unique<JoinIndex>(placement->GetRendered()));
		indexOf[placement] = indexes.back().get();
		return indexes.back().get();
	};

	for (int32 p = 0; p < count; p++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements.ItemAt(p);
		if (placement == nullptr)
			continue;
		JoinIndex* own = indexFor(placement);
		PhraseEvent* events = own->GetPhrase()->Events();
		int32 eventCount = own->GetPhrase()->CountEvents();
		int64 position = placement->GetPosition();
		for (int32 i = 0; i < eventCount; i++) {
			if (own->IsTaken(i))
				continue;
			PhraseEvent* first = &events[i];
			int32 keyEnd = own->EndOfRunAt(own->PlaceOf(i));
			for (int32 from = own->PlaceOf(i) + 1;;) {
				int32 place = own->FirstStartingBy(from, keyEnd, EndOf(*first));
				if (place < 0)
					break;
				const PhraseEvent* next = &events[own->EventAt(place)];
				if (EndOf(*next) > EndOf(*first))
					first->fLength =
						ClampTicks((int64)next->fStart - first->fStart + next->fLength);
				own->Take(place);
				from = place + 1;
			}

			int64 firstStart = first->fStart + position;
			int64 end = firstStart + first->fLength;
			for (int32 q = p + 1; q < count; q++) {
				PlacedPhrase* following = (PlacedPhrase*)placements.ItemAt(q);
				if (following == placement || following == nullptr)
					continue;
				int64 followingPosition = following->GetPosition();
				if (followingPosition > end)
					break;
				JoinIndex* other = indexFor(following);
				const PhraseEvent* otherEvents = other->GetPhrase()->Events();
				int32 to = other->EndOfKey(first->fKey);
				for (int32 from = other->StartOfKey(first->fKey);;) {
					int32 place = other->FirstStartingBy(from, to, end - followingPosition);
					if (place < 0)
						break;
					const PhraseEvent* note = &otherEvents[other->EventAt(place)];
					int64 start = note->fStart + followingPosition;
					if (start + note->fLength >= end)
						first->fLength = ClampTicks(start - firstStart + note->fLength);
					other->Take(place);
					end = firstStart + first->fLength;
					from = place + 1;
				}
			}
		}
	}
	for (std::unique_ptr<JoinIndex>& index : indexes)
		index->RemoveTaken();
}

void SwapChordNotes(Phrase* phrase, int32 chordNotes, const ChordNotePair& pair)
{
	bool secondIsTop = pair.fSecond == kTopChordNote;
	for (int32 e = 0; e < phrase->CountEvents(); e++) {
		PhraseEvent* event = phrase->GetEvent(e);
		uint32 flags = event->fFlags;
		bool fromBottom = (flags & kEventChordForm) != 0 && (flags & kEventFromTop) == 0;
		if (fromBottom && event->fIndex == pair.fFirst) {
			if (secondIsTop) {
				event->fIndex = -1;
				event->fFlags |= kEventFromTop;
			} else {
				event->fIndex = (int8)pair.fSecond;
			}
		} else if (!secondIsTop) {
			if (fromBottom && event->fIndex == pair.fSecond)
				event->fIndex = (int8)pair.fFirst;
		} else if ((flags & kEventChordForm) != 0) {
			bool top = event->fIndex == chordNotes - 1
				|| (event->fIndex == -1 && (flags & kEventFromTop) != 0);
			if (top) {
				event->fIndex = (int8)pair.fFirst;
				event->fFlags &= ~(uint32)kEventFromTop;
			}
		}
	}
}

void PermuteChordNotes(Phrase* phrase, int32 chordNotes)
{
	int32 notes = std::min(chordNotes, kPermutedIndexes);
	int8 map[kPermutedIndexes];
	for (int32 i = 0; i < kPermutedIndexes; i++)
		map[i] = (int8)i;
	for (int32 i = 0; i < notes; i++) {
		float r = (float)(Random() & kRandomMask);
		int32 j = (int32)(r / kRandomDivisor * (float)notes);
		if (j >= notes)
			j = notes - 1;
		if (j != i)
			std::swap(map[i], map[j]);
	}
	bool identity = true;
	for (int32 i = 0; i < kPermutedIndexes; i++) {
		if (map[i] != i)
			identity = false;
	}
	if (identity)
		std::swap(map[0], map[1]);

	for (int32 e = 0; e < phrase->CountEvents(); e++) {
		PhraseEvent* event = phrase->GetEvent(e);
		if ((event->fFlags & kEventChordForm) == 0 || (event->fFlags & kEventFromTop) != 0)
			continue;
		if (event->fIndex >= 0 && event->fIndex < kPermutedIndexes)
			event->fIndex = map[event->fIndex];
	}
}

}  // namespace

// #pragma mark - Definitions

Modificator* DefineRemoveNote(Modificator* modificator)
{
	BeginVariation(modificator, "Remove Note",
		"Removes note(s) from the phrase. Specify the\nselection criteria and parameter (note "
		"index or time).",
		kModificatorTrackWide, ApplyRemoveNote);
	DefineSelectionParams(modificator);
	return modificator;
}

Modificator* DefineDoubleNote(Modificator* modificator)
{
	BeginVariation(modificator, "Double Note",
		"Makes two notes of one. Specify the\nselection kind and parameter (note index or time).",
		kModificatorTrackWide, ApplyDoubleNote);
	DefineSelectionParams(modificator);
	return modificator;
}

Modificator* DefineJoinNotes(Modificator* modificator)
{
	BeginVariation(modificator, "Join Notes",
		"Join notes in the phrase.\nNotes must have the same pitch.", kModificatorTrackWide,
		ApplyJoinNotes);
	return modificator;
}

Modificator* DefineSwapChordNotes(Modificator* modificator)
{
	BeginVariation(modificator, "Swap Chord Notes",
		"Swaps two chord notes. Specify the\nselection kind. 'First' is the lowest note\nof the "
		"chord, 'Last' is the highest one.",
		0, ApplySwapChordNotes);
	ParamSetup selection = {"selection", kSwapLabel, kParamKindMenu, 0.0f, 5.0f, 0.0f, "%.0f",
		kParamPublishTrackChange | kParamConstant, kParamStyleSetConstant,
		"Select the two chord notes to be swapped."};
	int32 index = DefineParam(modificator, selection);
	if (index >= 0)
		modificator->fParams[index].fLaneHeight = 0;
	return modificator;
}

Modificator* DefinePermuteChordNotes(Modificator* modificator)
{
	BeginVariation(modificator, "Permute Chord Notes",
		"Randomly swaps chord notes.\nOnly chord relative notes are affected,\nscale relative or "
		"absolute notes are untouched.",
		0, ApplyPermuteChordNotes);
	return modificator;
}

// #pragma mark - Apply functions

int32 ApplyRemoveNote(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	if (self != nullptr) {
		ForEachSelection(self, target,
			[](Phrase* phrase, const PList& indexes) { phrase->RemoveEvents(indexes); });
	}
	return 0;
}

int32 ApplyDoubleNote(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	if (self != nullptr)
		ForEachSelection(self, target, DoubleSelectedNotes);
	return 0;
}

int32 ApplyJoinNotes(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	if (self == nullptr)
		return 0;
	PList placements;
	CollectTargetPlacements(self, target, &placements);
	if (IsList(self)) {
		JoinTrackNotes(placements);
		return 0;
	}
	for (int32 p = 0; p < placements.CountItems(); p++)
		JoinPlacementNotes(((PlacedPhrase*)placements.ItemAt(p))->GetRendered());
	return 0;
}

int32 ApplySwapChordNotes(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	if (self == nullptr)
		return 0;
	PList placements;
	CollectTargetPlacements(self, target, &placements);
	int32 chordNotes = ChordNoteCount(tags, values);
	for (int32 p = 0; p < placements.CountItems(); p++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements.ItemAt(p);
		int32 item = GetParamInt(self, kSelectionParam, placement->GetPosition());
		const ChordNotePair& pair =
			item >= 0 && item < kSwapPairCount ? kSwapPairs[item] : kSwapPairs[0];
		SwapChordNotes(placement->GetRendered(), chordNotes, pair);
	}
	return 0;
}

int32 ApplyPermuteChordNotes(Modificator* self, void* target, const uint32* tags,
	const uint32* values)
{
	if (self == nullptr)
		return 0;
	PList placements;
	CollectTargetPlacements(self, target, &placements);
	int32 chordNotes = ChordNoteCount(tags, values);
	for (int32 p = 0; p < placements.CountItems(); p++)
		PermuteChordNotes(((PlacedPhrase*)placements.ItemAt(p))->GetRendered(), chordNotes);
	return 0;
}
