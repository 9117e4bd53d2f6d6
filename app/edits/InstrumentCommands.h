// What the instrument chooser loads into the instrument it shows: a preset of the instrument
// database, a new instance of a plug-in file or a live instance, and a preset dropped on it. A
// track's instrument is found again under the song lock; a load into an instrument of the song
// is an edit, whose version the command that asked names (the track page's "Instrument '%s'
// selected"), and a drop names its own.
#pragma once

#include "framework/PTypes.h"

class Instrument;
class VstInstance;

// Where a load goes: the instrument of the open song's track with the ID, or, for no track
// (-1), the caller's own instrument (a preview's, the metronome's), which is the song's when
// ownerComposition is set. A track's instrument is loaded for the song and the track's ID.
struct InstrumentTarget {
	int32 trackID = -1;
	Instrument* own = nullptr;
	const void* ownerComposition = nullptr;
	int32 ownerSlot = -1;
};

// Window thread, no lock held. Each is false, and changes nothing, when the target is gone (its
// track was removed or the song replaced). Otherwise error receives the load's error, null when
// it loaded; a failed load leaves the default instrument, as a description, in place of what it
// left loaded.
bool LoadInstrumentPreset(const InstrumentTarget& target, const Instrument* preset,
	const char** error);
// A new instance of the plug-in file (instance null) or the live instance given.
bool LoadInstrumentPlugin(const InstrumentTarget& target, const char* fileName,
	VstInstance* instance, const char** error);
// A preset of the instrument database dropped on the chooser: the load and the version
// "Instrument '%s' selected", one edit.
bool DropInstrumentPreset(const InstrumentTarget& target, const Instrument* preset,
	const char** error);
