// The generator context a track builds for one of its placements, and the chord and scale it
// finds under a tick.
#include "Track.h"

#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"

#include "SongStructure.h"
#include "StructureUnit.h"
#include "TrackOwner.h"

namespace {

// Ticks by which BuildContextForPlacement looks up the end unit ahead of the placement's end. A
// placement at 1024 of length 1024 ends at 2048 but is looked up at 1920, still under its last
// notes and not where the following unit may begin.
constexpr int32 kEndUnitLead = 128;

// Exact to the tick. A null unit ends nowhere, so a track without an owner reports no song end.
bool EndsWith(int32 end, const StructureUnit* unit)
{
	return unit != nullptr && end == unit->fStart + unit->fLength;
}

}  // namespace

// Gathers a source on the stack and has the global function of the same name fill fContext from
// it. The pointers handed back belong to fContext, so the next build on this track may change what
// they show. Without a placement the source keeps its defaults.
void Track::BuildGeneratorContext(const uint32** tags, const uint32** values, StructureUnit* unit,
	StructureUnit* endUnit, PlacedPhrase* placement)
{
	GeneratorContextSource source;
	// The source points at these copies, so they are declared outside the branches and live until
	// the global function has read them.
	Chord chord;
	Chord endChord;
	Scale scale;
	Scale endScale;
	if (unit != nullptr && placement != nullptr) {
		StructureUnit* resolved = fUnitResolver.Resolve(unit);
		source.fBeatsPerBar = StructureUnit::InheritedBeatsPerBarFrom(resolved);
		source.fTempo = StructureUnit::InheritedTempoFrom(resolved);
		source.fPosition = placement->GetPosition();
		source.fLength = placement->GetEffectiveLength();
		// Place and length come from the unit under the placement, while tempo, chord and scale
		// come from the resolved one, which may lie elsewhere in the song.
		source.fUnitStart = unit->fStart;
		source.fUnitLength = unit->fLength;
		const Chord* inherited = StructureUnit::InheritedChordFrom(resolved);
		if (inherited != nullptr && inherited->Exists()) {
			chord = *inherited;
			source.fChord = &chord;
		}
		const Scale* inheritedScale = StructureUnit::InheritedScaleFrom(resolved);
		if (inheritedScale != nullptr) {
			scale = *inheritedScale;
			source.fScale = &scale;
		}
		// An end chord is given only when the placement ends in another unit, and the end scale
		// only along with an end chord.
		if (endUnit != nullptr && endUnit != unit) {
			StructureUnit* endResolved = fUnitResolver.Resolve(endUnit);
			const Chord* end = StructureUnit::InheritedChordFrom(endResolved);
			if (end != nullptr && end->Exists()) {
				endChord = *end;
				source.fEndChord = &endChord;
				const Scale* endInherited = StructureUnit::InheritedScaleFrom(endResolved);
				if (endInherited != nullptr) {
					endScale = *endInherited;
					source.fEndScale = &endScale;
				}
			}
		}
		source.fGuitarTrack = fKind == kTrackKindGuitarChords;
		source.fPlacement = placement;

		// The three flags nest. With an end at 8192, a line over 4096..8192 and a verse over
		// 0..8192 set the first two; a root ending at 16384 leaves fSongEnd false.
		int32 end = source.fPosition + source.fLength;
		StructureUnit* line = unit->fParent;
		if (line != nullptr && line->fDepth == 2 && EndsWith(end, line)) {
			source.fLineEnd = true;
			StructureUnit* verse = line->fParent;
			if (verse != nullptr && EndsWith(end, verse)) {
				source.fVerseEnd = true;
				StructureUnit* root = fOwner != nullptr ? fOwner->Structure()->RootUnit() : nullptr;
				source.fSongEnd = EndsWith(end, root);
			}
		}
	} else if (placement != nullptr) {
		source.fBeatsPerBar = 4;
		source.fTempo = 120.0f;
		source.fPosition = placement->GetPosition();
		source.fLength = placement->GetEffectiveLength();
	}
	::BuildGeneratorContext(&fContext, source);
	if (tags != nullptr)
		*tags = fContext.fTags;
	if (values != nullptr)
		*values = fContext.fValues;
}

void Track::BuildContextForPlacement(PlacedPhrase* placement, const uint32** tags,
	const uint32** values)
{
	StructureUnit* unit = nullptr;
	StructureUnit* endUnit = nullptr;
	if (fOwner != nullptr && placement != nullptr) {
		SongStructure* structure = fOwner->Structure();
		int32 position = placement->GetPosition();
		// A placement starting before the song takes the unit at 0. A null unit is allowed: the
		// build then uses fixed tempo and beats.
		unit = structure->UnitAt(position < 0 ? 0 : position);
		endUnit = structure->UnitAt(position + placement->GetEffectiveLength() - kEndUnitLead);
	}
	BuildGeneratorContext(tags, values, unit, endUnit, placement);
}

// Gives both chord and scale or neither: on false the outputs are untouched. Unlike ChordAt and
// ScaleAt it has no fallback.
bool Track::ChordAndScaleAt(int32 tick, Chord* chord, Scale* scale)
{
	if (fOwner == nullptr)
		return false;
	StructureUnit* unit = fOwner->Structure()->UnitAt(tick < 0 ? 0 : tick);
	if (unit == nullptr)
		return false;
	StructureUnit* resolved = fUnitResolver.Resolve(unit);
	const Chord* inherited = StructureUnit::InheritedChordFrom(resolved);
	const Scale* inheritedScale = StructureUnit::InheritedScaleFrom(resolved);
	if (inherited == nullptr || !inherited->Exists() || inheritedScale == nullptr)
		return false;
	if (chord != nullptr)
		*chord = *inherited;
	if (scale != nullptr)
		*scale = *inheritedScale;
	return true;
}
