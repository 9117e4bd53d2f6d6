// Rebuilding a track's whole content from the song structure: the phrase database's "Chord
// Generator" over every leaf section, so that the track plays the master track's chords, or a
// click phrase over every line with an accent on the first beat of each bar. Neither records
// history nor publishes an event: the track inspector does that after it.
#pragma once

class Composition;
class Instrument;
class Track;

// The song lock and the composition's render lock are held; each takes the track's lock while
// it changes the placements.

// Every placement of the track goes; a copy of "Chord Generator" (an empty phrase when the
// database has none) is placed at the start of every real leaf section, sustained to the
// section's length. With linkCopies every copy after the first is a ghost of the first.
void AddChordGeneratorTrack(Composition* composition, Track* track, bool linkCopies);
// Every placement of the track goes; each real line gets a click phrase as long as the line with
// one 64-tick note on key 48 per whole beat, strong on the first beat of each bar of the line's
// beats per bar, weak on the others, scaled when resized. The track becomes the percussion track
// "Metronome" and takes a copy of the instrument when one is given.
void AddMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument);
