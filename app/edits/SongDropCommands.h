// What a drop on the song view does to the song: an instrument on a track's header, a chord on a
// chord section, a progression on a line of the master track or on one of its sections, a phrase
// on a track's lane (added, in place of the placement under it, or filling the lane's range) or
// on the group track, and a variation on a placement. The dragged records were checked against
// their databases by the view; the section, track or placement a drop names is one the view's
// lanes show, used only while the song still holds it.
#pragma once

#include <functional>

#include "framework/PTypes.h"

class Chord;
class ChordProgression;
class Instrument;
class Modificator;
class Phrase;
class PlacedPhrase;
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

// The lane's range [start, end) of the track filled with the phrase ("Track filled with phrase
// '%s' in '%s'"). False when the track is gone or plays audio.
bool FillTrackWithDroppedPhrase(int32 trackID, const Phrase* phrase, int32 start, int32 end,
	UIWindow* window);
// The placement takes the phrase, its repeat group with it, and the song is rendered again
// ("Phrase changed to '%s' in track '%s' @%.2f", named after the lane's track). False when the
// lane's track or the placement is gone, or the placement plays audio.
bool ReplaceDroppedOnPlacement(int32 laneTrackID, const PlacedPhrase* placement,
	const Phrase* phrase, UIWindow* window);
// What a phrase dropped on a lane's free place did.
enum class PhraseDrop : int32 {
	kNothing,  // the track is gone or plays audio
	kNoTrack,  // the group track has no armed track to take it
	kRefused,  // the track took no placement there; the status line says why
	kAdded
};
// The phrase placed on the track at the tick ("Phrase '%s' added to track '%s' @%.2f"); with a
// track ID below 0, on the group track's first armed track. placed, when given, runs under the
// edit once the phrase is placed, while the track is still to be rendered: a lane brought up to
// date then takes the new phrase's key range.
PhraseDrop AddDroppedPhrase(int32 trackID, const Phrase* phrase, int32 tick, UIWindow* window,
	const std::function<void()>& placed = nullptr);
// The variation added to the placement ("Variation '%s' added to phrase in track '%s' @%.2f",
// named after the lane's track). False when the lane's track or the placement is gone, or the
// placement plays audio.
bool AddDroppedVariation(int32 laneTrackID, const PlacedPhrase* placement,
	const Modificator* variation, UIWindow* window);
