// What the master track inspector does with the selected units of the song structure: the
// timeline region they span, the chords they hold saved as a progression, and reharmonisation:
// the chords that fit what sounds in a unit, and one of them made its chord while its phrases
// keep their pitches.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Chord;
class PMenu;
class StructureUnit;
struct ChordMatchResult;

// The entries of the reharmonize menu carry this code with the pointer "chordptr".
constexpr uint32 kReharmonizeChosenCode = FourCC('H', 'a', 'r', '!');

// The span of the selection, read under the song lock: from the first selected chord section to
// the end of the last (sections true); without one, the span of the first selected unit of any
// depth (sections false). False when nothing is selected.
bool SelectionRegion(int32* start, int32* end, bool* sections);

// The selected units of the depths from lowest to highest in tree order, references left out,
// compared only after the call.
int32 CountSelectedUnits(int32 lowestDepth, int32 highestDepth);

// Appends the inherited chords of the selected units (depths 0 to 6, tree order) to a new
// progression named after them and adds it to the progression database under "New"; with
// removeRepeated a chord with the same notes as the one before it is left out. Returns the
// progression's name in name (empty when there is no database). No history: the song does not
// change.
bool SaveSelectedChordsAsProgression(bool removeRepeated, char* name, size_t nameSize);

// Fills menu with the chords that could replace the unit's chord, from the keys sounding in it
// on every track but the audio and percussion ones (their edit copies with useEditCopies): a
// disabled title, the chords that hold every sounding pitch class, a separator and the chords
// all of whose notes sound; or the single disabled "Not possible to reharmonize". The entries
// point into result, which must outlive the menu. Returns the count of the first list.
int32 FillReharmonizeMenu(PMenu* menu, StructureUnit* unit, ChordMatchResult* result,
	bool useEditCopies);
// The chord becomes the unit's chord and every phrase sounding in the unit keeps its pitches,
// now expressed against it. Records "Reharmonizing with %s" before the change (the version
// holds the song as it was). False when the unit is gone.
bool ReharmonizeUnit(StructureUnit* unit, const Chord& chord);
