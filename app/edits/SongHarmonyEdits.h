// The harmony of the song structure as the song editor edits it: a chord progression written
// into the measures of a line, a verse or the whole song, and the structure rebuilt as a
// regular grid of verses and lines.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class ChordProgression;
class Composition;
class StructureUnit;

// The message buffer of a progression assignment.
constexpr int32 kAssignMessageSize = 128;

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
// handed the composition again by the caller. Within the caller's edit (SongEdit), or one of
// its own. Returns whether it assigned.
bool AssignProgression(Composition* composition, const char* progressionName,
	const char* unitLabel);
// The same with the labels of the marked entries of the editor window's "pprogs" and
// "passignto" menu fields; nothing when the window has neither.
bool AssignProgressionFromWindow();

// Turns the structure into verses of linesPerVerse lines of measuresPerLine measures and lays
// the old fragments over the new grid in their old order, and records the history step
// "Structure rebuilt". Arguments below 1 change nothing. Within the caller's edit, or one of its
// own (the structure lock is taken).
void RebuildUniformStructure(Composition* composition, int32 measuresPerLine, int32 linesPerVerse);

}  // namespace SongEditor
