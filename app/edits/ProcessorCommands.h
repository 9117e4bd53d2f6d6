// What the processor lists of the track and phrase inspectors do to a track's controller set,
// its controller lanes and its variations, and to the variations of a placed phrase: add one
// from the Add menu, move or remove the selected one. A lane or variation named by a list row is
// compared with its owner's list before it is used; a lane or track variation a command takes out
// lives on until the next such command (the views its event rebuilds may hold it until then).
#pragma once

#include "framework/PTypes.h"

class MIDIController;
class Modificator;
class PlacedPhrase;
class Track;

// Window looper thread, no lock held; each takes the song lock and the owning track's lock.

// A track always has a variation: its first, made when it has none (the track lists do so before
// they show a track). The program's own addition, made again whenever it is missing: no version,
// no mark. The track is one the caller read from the open song.
void EnsureFirstTrackVariation(Track* track);

// 'TCSe': the controller set (0 none); every placement of the track loses its articulations.
// Records "Controller set changed".
bool SetTrackControllerSet(int32 trackID, int32 set);

// What the Add menu's 'MidC' entry carries.
struct ControllerEntry {
	const char* name;
	int32 number;  // 0 to 127, else a lane of another message type
	int32 defaultValue;
	int32 status;
	int32 byteCount;
};
// 'MidC' toggles: a lane of the entry's name present removes the first lane of the entry's
// controller number (or of its status for another message type), else a lane is added at the
// end. Records "MIDI Controller removed" or "MIDI Controller added"; added receives the new lane
// (null after a removal), compared only.
bool ToggleControllerLane(int32 trackID, const ControllerEntry& entry,
	const MIDIController** added);
// 'MUTC', 'MDTC', 'ReTC': the lane must be one of the track's ("Controller moved up", "Controller
// moved down", "Controller removed").
bool MoveControllerLane(int32 trackID, const MIDIController* lane, bool up);
bool RemoveControllerLane(int32 trackID, const MIDIController* lane);

// 'TCon' on the track: a copy of the variation database's variation of that name (compared
// without case) after the variation given (compared with the track's; appended when it is none
// of them). Records "Track variation '%s' added"; added receives the copy, compared only.
bool AddTrackVariation(int32 trackID, const char* name, const Modificator* after,
	const Modificator** added);
// 'MUTV', 'MDTV', 'ReTV' on the track ("Controller moved up", ... "Controller removed").
bool MoveTrackVariation(int32 trackID, const Modificator* variation, bool up);
bool RemoveTrackVariation(int32 trackID, const Modificator* variation);

// The same for the variations attached to a placement of the song ("Phrase variation '%s'
// added", "Variation moved up", "Variation moved down", "Variation removed").
bool AddPhraseVariation(const PlacedPhrase* placement, const char* name, const Modificator* after);
bool MovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation, bool up);
bool RemovePhraseVariation(const PlacedPhrase* placement, const Modificator* variation);

// The Variations browser's row pressed (attach) or released: a copy of the variation at the end
// of every selected placement, or every variation of its name taken off them. The row records no
// version (the quit asks). The number of selected placements.
int32 AttachVariationToSelection(const Modificator* variation, bool attach);
// Every variation taken off every selected placement ("Variations removed from selected
// phrases").
void ClearVariationsOfSelection();
