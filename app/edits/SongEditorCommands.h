// What the song editor's editing modes do to the song: the envelopes a mode hands the tracks,
// and the one version a session of note editing leaves.
#pragma once

#include "framework/PTypes.h"

// Window looper thread, no lock held.

// The editing mode (0 to 3) is the editor's; the envelopes it hands the tracks are the global
// one's in modes 2 and 3, the phrases' own otherwise. The program's own setting for playback:
// no version, no changed mark. False without a song.
bool SetPhraseEnvelopeModeOfEditingMode(int32 mode);
// The group track overwrites the tracks of its selection (on) or not: the editor's setting, kept
// with the song as a setting for playback is. False without a song.
bool SetGroupTrackOverwriting(bool on);
// The note edits' temporary versions go; one version, "Note editing finished", stands for all of
// them when they changed the song at all.
void FinishNoteEditingVersions();
