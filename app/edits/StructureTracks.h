// Tracks whose content is made from the song structure: the master track's chords played by the
// chord generator, and metronome clicks on every beat of every line. The track inspector's fill
// commands and the metronome that playback starts use them.
#pragma once

#include <functional>

#include "framework/PTypes.h"

class Composition;
class Instrument;
class Track;

// The key a click sounds unless told another, and the length of each click in ticks.
constexpr int16 kMetronomeKey = 48;
constexpr int32 kClickTicks = 64;

namespace SongEditor {

// Each empties the track first (the whole song), unless a metronome's clicks are already as they
// would be filled, and records no history: the caller does. They take "renderlock" and the
// track's "tracklock" for the change, so that a playing song never renders a half-filled track;
// the caller holds "songlock".

// The phrase database's "Chord Generator" placed on every real leaf unit and held for the unit's
// whole length; with linkCopies every placement after the first is linked to the first as a ghost.
void AddChordGeneratorTrack(Composition* composition, Track* track, bool linkCopies);
// A click phrase on every real line: one note of key 48 per whole beat, the bar's downbeat
// strong and the other beats weak; the track becomes the percussion track "Metronome" and takes
// a copy of the instrument when one is given.
void AddMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument);
// The same on the given keys (their low byte), and the track's "Expression" envelope sounds the
// strong and the weak clicks at the given note-on velocities (0 to 127). Clicks kept are kept
// with their render: a play start prepares the track each time.
void AddAccentedMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument,
	int16 strongKey, int16 weakKey, int32 strongVelocity, int32 weakVelocity);

// The value of an "Expression" accent parameter (a percentage of full velocity) that gives a
// note of full level the note-on velocity.
float AccentPercentOfVelocity(int32 velocity);
// Writes the strong (parameter 1) or the weak (parameter 3) accent of the track's first envelope
// when that is its "Expression"; false when it is not.
bool SetClickVelocity(Track* track, bool strong, int32 velocity);

}  // namespace SongEditor

// The metronome's hidden track while the song plays: its mute, and the velocity of its strong or
// weak clicks. The track is the program's, for playback only: these record no version and leave
// the song unmarked. Window looper thread, no lock held. False when the song has no metronome
// track (and, for the velocity, when the track's first envelope is not its "Expression").
bool SetMetronomeTrackMuted(bool muted);
bool SetMetronomeClickVelocity(bool strong, int32 velocity);
// The metronome switched on while the song plays: prepare fills and unmutes the hidden track of
// the song it is given (and returns it, or null), in an edit that records no version; what it
// filled generates under the song lock and the player is told. False without a track.
bool PrepareMetronomeWhilePlaying(const std::function<Track*(Composition*)>& prepare);
