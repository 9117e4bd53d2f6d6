// What a drop on the song view does to the song's harmony and instruments: an instrument on a
// track's header, a chord on a chord section, a progression on a line of the master track or on
// one of its sections. The dragged records were checked against their databases by the view; the
// section a drop names is one the view's lanes show, used only while the song still holds it.
#pragma once

#include "framework/PTypes.h"

class Chord;
class ChordProgression;
class Instrument;
class StructureUnit;
class UIWindow;

// Window looper thread, its looper lock held. Each edit takes the window's hierarchy lock first
// (window may be null); a caller whose lanes show what the change replaces holds it too until
// they are built again.

// The instrument becomes the track's, the track the only armed one ("Track instrument changed to
// '%s'"). False when the track is gone.
bool DropInstrumentOnTrack(int32 trackID, const Instrument* instrument, UIWindow* window);
// The chord on the section (its real one, for a reference), keeping the section's root ("Chord
// set to '%s' in '%s'"). The section changed, compared or published only; null when nothing
// changed.
StructureUnit* DropChordOnSection(const StructureUnit* section, const Chord* chord,
	UIWindow* window);
// The progression laid over the line that starts at the tick, two chords a bar ("Progression '%s'
// assigned to line"). False when no line starts there or the song could not be edited.
bool DropProgressionOnLineAt(int32 lineStart, const ChordProgression* progression,
	UIWindow* window);
// The progression laid over the line of the section, two chords a bar, when the section is a
// fragment ("Progression set to '%s' in '%s'"); the line's range is rendered again either way.
// False when the section is gone, has no line or the song could not be edited.
bool DropProgressionOnSection(const StructureUnit* section, const ChordProgression* progression,
	UIWindow* window);
