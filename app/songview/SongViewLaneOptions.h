// How the song view sets its lane editors' display options: the note shading and phrase shading
// of a track (or of the group track) as option bits of the piano roll, the piano-roll mode of
// each of the song editor's modes, and the bounds every lane height keeps to.
#pragma once

#include "framework/PTypes.h"

class PhraseEditorElement;

// Shading 0 none, 1 black keys, 2 scale notes, 3 out-of-scale notes; other values change nothing.
void ApplyLaneNoteShading(PhraseEditorElement* editor, int32 shading);
// 0 no boxes under phrases, 1 under selected phrases, 2 under all.
void ApplyLanePhraseShading(PhraseEditorElement* editor, int32 mode);
// The song editor's modes 0 to 3 give the piano-roll modes 1, 4, 5 and 6; any other 0.
int32 LaneEditorMode(int32 songMode);

// Lane heights come from files: each lane keeps to 1 .. 4096 pixels.
constexpr int32 kMinLaneHeight = 1;
constexpr int32 kMaxLaneHeight = 4096;
int32 BoundedLaneHeight(int32 height);
