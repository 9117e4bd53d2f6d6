// Preparing a placement just recorded from MIDI input before the editor puts it on a track.
#pragma once

class PlacedPhrase;

// Estimates and converts the recorded tempo, then aligns the notes to the beat grid, as asked.
void AdjustPhraseTiming(PlacedPhrase* placement, bool convertTempo, bool alignToBeats);
