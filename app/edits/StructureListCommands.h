// What the structure inspector does to the song: the records dropped on a row (a scale, a chord
// progression, a phrase) and the row buttons that add a verse or line before or after one and
// delete one, moving the phrases with the structure.
#pragma once

#include "framework/PTypes.h"

class ChordProgression;
class Phrase;
class Scale;
class StructureUnit;

// Window looper thread, no lock held. The dragged records come from a drag message: each is
// taken only when it is a record of its database.

// The unit (a reference's target in its place) takes the scale's name and intervals, keeping
// its own root when it had a valid scale. Records "Scale changed to %s @%.2f". False when the
// unit or the scale is not found.
bool DropScaleOnUnit(StructureUnit* unit, const Scale* scale);
// Lays the progression over the unit: over every verse of the composition, over the lines of a
// verse, or over a line's own length. Records "Progression '%s' assigned to composition", "...
// to verse" or "... to line".
bool DropProgressionOnUnit(StructureUnit* unit, const ChordProgression* progression);

enum UnitFillResult : int32 {
	kUnitFilled = 0,
	kUnitFillNoTrack = 1,     // "Select a track first to fill with the phrase!"
	kUnitFillAudioTrack = 2,  // nothing, silently
	kUnitFillNotFilled = 3,   // a chord section, a unit or phrase that is gone
};
// Copies of the phrase over the unit's span on the track of that ID (the editor's selected
// track). Records "Composition filled with phrase '%s' in '%s'" (or "Verse", "Line").
UnitFillResult FillUnitWithPhrase(StructureUnit* unit, const Phrase* phrase, int32 trackID);

// A copy of the verse or line (of what a reference repeats) named "New Verse" or "New Line"
// after (or before) it; the phrases from its end (or its start) on move later by its length.
// Records "Verse/Line added". The new unit, null when nothing was added.
StructureUnit* AddUnitBeside(StructureUnit* unit, bool after);
// Removes the phrases that start inside the unit, pulls the later ones in by its length and
// takes it (and the references to it beside it) out of the structure. Records "Verse/Line
// removed". False when the song lock could not be taken; a unit no longer in the structure is
// not deleted, but the version is recorded.
bool DeleteUnit(StructureUnit* unit);
