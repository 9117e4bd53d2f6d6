// Reharmonising a structure unit over the harmonic tracks of its composition.
#include "Reharmonize.h"

#include <memory>

#include "ChordMatch.h"
#include "PlacedPhrase.h"
#include "PlacementServices.h"

namespace {

// Walks the placements of the non-audio, non-percussion tracks that reach a structure unit, either
// to collect their keys or to swap the chord beneath them. Both entry points share
// ForEachPlacementInUnit and check the unit for null before calling it. Detection only reads the
// phrases, while conversion changes the placements and the unit's chord in a fixed order.
bool IsHarmonicTrack(const HarmonyUnit& unit, int32 track)
{
	int32 kind = unit.TrackKind(track);
	return kind != kTrackKindAudio && kind != kTrackKindPercussion;
}

// Calls visit for every placement of the harmonic tracks that reaches the unit, in track order.
template <typename Visit>
void ForEachPlacementInUnit(HarmonyUnit* unit, Visit visit)
{
	// Ticks are widened to 64 bits so that adding a length cannot overflow.
	int64 start = unit->UnitStart();
	int64 end = start + unit->UnitLength();
	for (int32 track = 0; track < unit->CountTracks(); track++) {
		if (!IsHarmonicTrack(*unit, track))
			continue;
		for (int32 i = 0; i < unit->CountPlacements(track); i++) {
			PlacedPhrase* placement = unit->PlacementAt(track, i);
			if (placement == nullptr)
				continue;
			// Stopping here relies on placements being ordered by position; an unsorted track
			// would lose later ones that do reach the unit.
			if (placement->GetPosition() >= end)
				break;
			if ((int64)placement->GetPosition() + placement->GetEffectiveLength() >= start)
				visit(track, placement);
		}
	}
}

}  // namespace

int32 DetectChordFromUsedKeys(HarmonyUnit* unit, bool useEditCopies, int16 bassLimit,
	const ChordDB* database, ChordMatchResult* result)
{
	std::unique_ptr<ChordMatchResult> own;
	if (result == nullptr) {
		own = std::make_unique<ChordMatchResult>();
		result = own.get();
	}
	// Cleared before the unit is checked, so a null unit still leaves the caller an empty result.
	result->ClearCounts();
	if (unit == nullptr)
		return 0;
	int32 keys[kKeyTableSize] = {};
	int64 start = unit->UnitStart();
	int64 end = start + unit->UnitLength();
	ForEachPlacementInUnit(unit, [&](int32, PlacedPhrase* placement) {
		const Phrase* phrase = useEditCopies ? placement->GetEditCopy() : placement->GetRendered();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			const PhraseEvent* event = phrase->GetEvent(i);
			int64 tick = (int64)placement->GetPosition() + event->fStart;
			// The table holds flags and not counts, so a key played ten times weighs the same as
			// one played once.
			if (tick >= start && tick < end && event->fKey >= 0 && event->fKey < kKeyTableSize)
				keys[event->fKey] = 1;
		}
	});
	return FindChordCandidates(keys, kChordMatchListMode, bassLimit, database, result);
}

void ConvertRangeToAbsolute(HarmonyUnit* unit, int32, const Chord& chord)
{
	if (unit == nullptr)
		return;
	// Freezing has to finish on all these placements before the chord changes, because the
	// relative notes are then rebuilt from the absolute keys.
	ForEachPlacementInUnit(unit,
		[](int32, PlacedPhrase* placement) { placement->ConvertToAbsolute(); });
	unit->SetUnitChord(chord);
	ForEachPlacementInUnit(unit, [unit](int32 track, PlacedPhrase* placement) {
		unit->ConvertPhraseToRelative(track, placement->GetRelativeMode(), placement);
	});
	for (int32 track = 0; track < unit->CountTracks(); track++)
		unit->InvalidateTrack(track);
}
