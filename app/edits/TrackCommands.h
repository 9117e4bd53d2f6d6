// What the track inspector does to the track list and to one track: adding MIDI and audio
// tracks, removing and moving a track, filling it with the browser's phrase, the master track's
// chords or metronome clicks, setting the magnet of all its phrases; the properties page's mute,
// solo, name, hint, percussion note and colour; the instrument and the channel. Tracks are named
// by their IDs and looked up again under the song lock; a change the song player must hear is
// told to it once the locks are released, and a removed track is deleted only after that.
#pragma once

#include "framework/PTypes.h"

class Instrument;
class VstInstance;

// Window looper thread, no lock held.

// 'AdTr': a track with the instrument (a record of the instrument database, e.g. a dropped one;
// null takes the browser's, else the SoundFont piano when "sf2usercpiano" is on, else the
// default), named "{preset}", with the General MIDI controller set when "setGM" is on, the only
// armed track; its kind follows the record. Records "Track '%s' added". The new track's ID, -1
// for none.
int32 AddMidiTrack(const Instrument* dropped);
// 'AdPc': an audio track named "Audio", the only armed one.
int32 AddAudioTrack();
// 'ReTr': silences the track, takes it out of the song and arms the one below it (else the new
// last one); records "Track '%s' removed" and deletes it once the song player has let go of it.
// The ID of the track armed now, -1 for none; removed receives whether a track went.
int32 RemoveTrack(int32 trackID, bool* removed);
// 'MUTr', 'MDTr': one place towards the top (up) or the bottom; "Track '%s' moved up/down".
bool MoveTrack(int32 trackID, bool up);
// The track's index in the list, -1 when it is not in it; count receives the number of tracks.
int32 TrackIndex(int32 trackID, int32* count);

// 'Fil!': copies of the browser's phrase over [from, to) ("Track filled with phrases").
bool FillTrackWithBrowserPhrase(int32 trackID, int32 from, int32 to);
// 'Fill': the master track's chords ("Track '%s' filled with master track chords").
bool FillTrackWithChords(int32 trackID);
// 'FilM': metronome clicks with the rhythm preview instrument ("Track '%s' filled with
// metronome clicks").
bool FillTrackWithClicks(int32 trackID);
// 'MagA': the magnet mode of the marked entry (0 to 4: off, 1, 2, 128, 129) on every phrase of
// the track ("Magnets set in track '%s'").
bool SetMagnetOfAllPhrases(int32 trackID, int32 entry);

// The properties page. Mute, solo and colour record no version.
// 'TRmu': inverts the mute; a muted track is silenced at once. The new state.
bool ToggleMute(int32 trackID, bool* muted);
// 'TRso': solo on or off; every track muted then is silenced. muted receives the track's mute.
bool ToggleSolo(int32 trackID, bool* muted);
// 'TRna': the name template ("Track renamed to '%s'"); false, nothing changed, for the name the
// track shows now.
bool RenameTrack(int32 trackID, const char* name);
// 'TRpn': the instrument's percussion note 0 to 127 ("Percussion note set to %d").
bool SetPercussionNote(int32 trackID, int32 note);
// 'TRhi': the kind 0 (none), 1 (percussion) or 2 (guitar chords) ("Instrument kind set to '%s'
// in '%s'"). oldKind receives the kind before; rerender whether the song must render again.
bool SetTrackHint(int32 trackID, int32 hint, int32* oldKind, bool* rerender);
// The colour slider: the hue at saturation 40 and value 245, opaque.
bool SetTrackHue(int32 trackID, int32 hue);
uint32 TrackHueColour(int32 hue);
// The hue 0 to 255 of a colour.
int32 TrackColourHue(uint32 colour);

// 'TRIn': the instrument chooser of the page of the track trackID loaded a preset into the
// track's own record (chosen is that record), or a record of the instrument database was chosen
// for it. The channel stored with a plug-in state goes to that same track; the program is sent
// on its channel; its kind follows the record ("Instrument '%s' selected"). False when chosen is
// neither.
bool ChooseInstrument(int32 trackID, const Instrument* chosen);
// 'Chan': 1 to 16 sets the channel by hand, 0 returns it to automatic; the program is sent
// again ("Track channel changed to %d"). False for another value.
bool SetTrackChannel(int32 trackID, int32 channel);
// The loaded plug-in instance of the track's instrument (compared and used on the looper only),
// and the title of its editor: "Track "%s" (%s)" or "Track "%s" (%s Instance %d)".
VstInstance* TrackPluginInstance(int32 trackID, char* title, int32 titleSize);
// 'VSTa': the plug-in's state as a new instrument preset; false with nothing stored when the
// state cannot be had or saved. presetName receives the new record's name.
bool SaveTrackPluginState(int32 trackID, char* presetName, int32 nameSize);
