// "Remove Note", "Double Note", "Join Notes", "Swap Chord Notes" and "Permute Chord Notes".
#include "NoteOperations.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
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
	if (!HasContextTag(tags, 'ChdN'))
		return kDefaultChordNotes;
	int32 count = GetContextInt(tags, values, 'ChdN');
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
	for (size_t k = indexes.size(); k-- > 0;) {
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
	std::map<NoteAt, std::set<int32>> positions;
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		positions[NoteAt(event->fIndex, event->fOffset, event->fFlags, event->fStart)].insert(i);
	}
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
			auto found =
				positions.find(NoteAt(first->fIndex, first->fOffset, first->fFlags, (int32)end));
			if (found == positions.end())
				break;
			auto next = found->second.upper_bound(from);
			if (next == found->second.end())
				break;
			int32 j = *next;
			found->second.erase(next);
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

// Joins resolved notes of the same key that overlap or touch, also across placements.
void JoinTrackNotes(const PList& placements)
{
	int32 count = placements.CountItems();
	for (int32 p = 0; p < count; p++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements.ItemAt(p);
		Phrase* phrase = placement->GetRendered();
		int64 position = placement->GetPosition();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			for (int32 j = i + 1; j < phrase->CountEvents();) {
				PhraseEvent* first = phrase->GetEvent(i);
				const PhraseEvent* next = phrase->GetEvent(j);
				if (next->fStart > EndOf(*first) || next->fKey != first->fKey) {
					j++;
					continue;
				}
				if (EndOf(*next) > EndOf(*first))
					first->fLength =
						ClampTicks((int64)next->fStart - first->fStart + next->fLength);
				phrase->RemoveEvent(j);
			}

			PhraseEvent* first = phrase->GetEvent(i);
			int64 firstStart = first->fStart + position;
			int64 end = firstStart + first->fLength;
			for (int32 q = p + 1; q < count; q++) {
				PlacedPhrase* following = (PlacedPhrase*)placements.ItemAt(q);
				if (following == placement)
					continue;
				int64 followingPosition = following->GetPosition();
				if (followingPosition > end)
					break;
				Phrase* other = following->GetRendered();
				for (int32 f = 0; f < other->CountEvents();) {
					const PhraseEvent* note = other->GetEvent(f);
					int64 start = note->fStart + followingPosition;
					if (start > end || note->fKey != first->fKey) {
						f++;
						continue;
					}
					if (start + note->fLength >= end)
						first->fLength = ClampTicks(start - firstStart + note->fLength);
					other->RemoveEvent(f);
					end = firstStart + first->fLength;
				}
			}
		}
	}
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
