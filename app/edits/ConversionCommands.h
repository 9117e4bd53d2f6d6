// The phrase inspector's commands that change selected placements where they lie: the
// automatic transposition of a run of phrases into a line, beat alignment, tempo detection,
// conversion between absolute and relative notes, the variations baked in, division at a
// position, gluing and storing in the phrase database. The keys 0 to 4 act on the song's
// selection, the page's buttons on the selection of the lane the panel was opened from.
#pragma once

#include "framework/PTypes.h"

#include "InspectorModel.h"

class PlacedPhrase;

// Window looper thread, no lock held. Each records its version ("Phrases autotransposed",
// "Phrases aligned to beats", "Tempo detected and converted", "Phrases converted to relative",
// "Phrases converted to absolute", "Phrases rendered with variations", "Phrases cut",
// "Phrases joined") also when nothing was selected.

// The order of placements: position, then effective length; -1, 0 or 1.
int32 ComparePlacedPhrases(PlacedPhrase* a, PlacedPhrase* b);

// 'Auto': the selection sorted by that order; with three or more, each one between the first and
// the last is transposed so that its highest note approaches the line from the first's highest
// note to the last's, by position.
void AutoTransposeSelection();
// 'Alig', 'Dete' on the lane's selection.
void AlignLaneSelection(const LaneTracks& lane);
void DetectLaneSelectionTempo(const LaneTracks& lane);
// 'Key1' to 'Key4' (mapping 0 to 3) on the song's selection: generators are made ordinary
// first, notes frozen to absolute keys, then made relative in the mapping.
void ConvertSelectionToRelative(int32 mapping);
// 'Conv' on the lane's selection with the page's mapping; with replaceChords the chords found in
// each phrase replace the master track's there.
void ConvertLaneSelectionToRelative(const LaneTracks& lane, int32 mapping, bool replaceChords);
// 'Key0' on the song's selection, 'Rest' and 'Abso' on the lane's: absolute notes (a note
// converted before gets its former key back).
void ConvertSelectionToAbsolute();
void ConvertLaneSelectionToAbsolute(const LaneTracks& lane);
// 'Rndr': each of the lane's selected placements becomes its rendered notes.
void RenderLaneSelection(const LaneTracks& lane);
// 'Cut!': each of the lane's selected placements that holds the tick strictly inside is split
// there.
void DivideLaneSelectionAt(const LaneTracks& lane, int32 tick);
// 'Join': the lane's selected placements of each track glued into one.
void GlueLaneSelection(const LaneTracks& lane);
// 'Save': each of the lane's selected placements stored in the phrase database. No version.
void SaveLaneSelectionToBrowser(const LaneTracks& lane);
