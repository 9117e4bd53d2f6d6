// What the phrase inspector's generator page does with a generator phrase placed in the song: a
// working copy of it, resolved against the harmony in force, generated again as its parameters
// change, given another rhythm generator, and applied back to the selection, saved as a preset
// or played; and every selected generator generated anew. The working copy belongs to the page
// and to no track: it never points into the song.
#pragma once

#include <memory>

#include "framework/PTypes.h"

class PlacedPhrase;

// Window looper thread, no lock held; each takes the song lock.

// A copy of the placement (one of the song's) at position 0, generated once without a context,
// belonging to no track; null when the placement is gone.
std::unique_ptr<PlacedPhrase> MakeWorkingCopy(const PlacedPhrase* placement);
// Resolves the working copy from 0 to its length against the chord of the unit under the
// placement (or under the cursor at generatorPosition: the placement's own while the cursor is
// in it or at its end) and the scale under the cursor, else under the placement.
void ResolveWorkingCopy(PlacedPhrase* working, const PlacedPhrase* placement,
	int32 generatorPosition);
// The working copy generated again, its random choices kept with keepSeeds or drawn anew, in the
// generator context of the first selected placement's track at that placement, resolved against
// the harmony at it. A caller that shows it holds its window's hierarchy lock.
void RegenerateWorkingCopy(PlacedPhrase* working, bool keepSeeds);
// 'rhyt': the working copy's rhythm generator becomes a copy of the rhythm generator of that
// name (without case), or the hand-made "Manual Editing" rhythm of its current notes. True when
// it changed (the caller then generates it again, seeds kept).
bool ChooseWorkingRhythm(PlacedPhrase* working, const char* name);

// A change the generator page's rows made to the working copy, recorded under the text: the
// working copy is the page's, so a version is stored only when the song differs from the last one.
void RecordWorkingCopyStep(const char* text);

// 'ReGp': every selected generator phrase generates again with new random choices; records
// "Selected phrase generators regenerated".
void RegenerateSelectedGenerators();
// 'AplP' and 'ApP2': the working copy's length, generator parameters (their seeds fixed) and
// rhythm generator go into the first selected placement, which generates again; records
// "Generator copied to phrase @%.2f" or "Generator parameters applied @%.2f". lengthBeats
// receives the placement's length in whole beats. False without a selection.
bool ApplyWorkingCopy(const PlacedPhrase* working, bool parametersOnly, int32* lengthBeats);
// 'SavP': a record named name in the phrase database holding a copy of the working copy's phrase
// with its seeds fixed, in the group "Generator Presets/<generator>". No version.
bool SaveWorkingCopyAsPreset(const PlacedPhrase* working, const char* name);

enum PreviewResult : int32 {
	kPreviewPlaying = 0,
	kPreviewNoInstrument = 1,  // "Current instrument not found. Please select a track."
	kPreviewNothing = 2,
};
// 'PrVP': the working copy's notes played once with the reference placement's track instrument
// (the first selected placement) in the harmony of its unit, by a player of its own that the
// audio engine owns and frees.
PreviewResult PreviewWorkingCopy(PlacedPhrase* working, int32 generatorPosition);
