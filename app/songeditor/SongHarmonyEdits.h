// The harmony of the song structure as the song editor edits it: a chord progression written
// into the measures of a line, a verse or the whole song, the structure rebuilt as a regular
// grid of verses and lines, and the "Reharmonize with" menu of a unit.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Chord;
class ChordProgression;
class Composition;
class PMenu;
class SongView;
class StructureUnit;
struct ChordMatchResult;

// The message buffer of a progression assignment.
constexpr int32 kAssignMessageSize = 128;

// The what code of a "Reharmonize with" entry; its pointer "chordptr" is the entry's chord in
// the candidate record.
constexpr uint32 kReharmonizeWhat = 'Har!';

namespace SongEditor {

// Fills counts[0 .. chordCount - 1] with how many of measureCount measures each chord gets:
// the binary parts of measureCount, the last largest halved or the last two merged until
// there is one part per chord. With fewer measures than chords every count is 1.
void DistributeMeasures(int32* counts, int32 chordCount, int32 measureCount);

// Writes the chords into the line's real measures (references are skipped), repeating or
// dropping chords when the counts differ. message (kAssignMessageSize) receives the shortage
// text, when there is one. Song lock held (the structure lock is taken).
void AssignProgressionToLine(StructureUnit* line, const ChordProgression& progression,
	char* message);
// Each real line of the verse in turn; a line too short for the progression shares it with
// the next real line.
void AssignProgressionToVerse(StructureUnit* verse, const ChordProgression& progression,
	char* message);

// The assignment by names, as the editor window's 'AssP' runs it: the progression of the
// progression database and the first unit of the structure with the unit label (its leading
// '>' removed). Reports to the status line, records the history step; the song view is then
// handed the composition again by the caller. Song lock held. Returns whether it assigned.
bool AssignProgression(Composition* composition, const char* progressionName,
	const char* unitLabel);
// The same with the labels of the marked entries of the editor window's "pprogs" and
// "passignto" menu fields; nothing when the window has neither.
bool AssignProgressionFromWindow();

// Turns the structure into verses of linesPerVerse lines of measuresPerLine measures and lays
// the old fragments over the new grid in their old order. Arguments below 1 change nothing.
// Song lock held (the structure lock is taken).
void RebuildUniformStructure(Composition* composition, int32 measuresPerLine, int32 linesPerVerse);

// Fills the menu with the chords that could replace the unit's chord, read from the edit copies
// (analyseEditCopies, every mode but phrase editing) or the rendered copies. The entries point
// into record, which must outlive the menu. Returns the number of chords that hold every
// sounding pitch class (0: only the disabled "Not possible to reharmonize"). Song lock held.
int32 ReharmonizeMenu(Composition* composition, StructureUnit* unit, bool analyseEditCopies,
	PMenu* menu, ChordMatchResult* record);
// The same for the song view's composition, reading the edit copies in every mode but phrase
// editing.
int32 ReharmonizeMenu(SongView* view, StructureUnit* unit, PMenu* menu, ChordMatchResult* record);
// What a chosen entry does: the unit's notes are frozen, the unit gets the chord and its notes
// become relative to it again. Song lock held.
void ReharmonizeUnit(Composition* composition, StructureUnit* unit, const Chord& chord);

}  // namespace SongEditor
