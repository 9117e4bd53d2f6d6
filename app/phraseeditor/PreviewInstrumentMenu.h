// The menu of the instruments a preview can play on: every track's instrument of the open
// composition, then the chord preview and the scale preview instruments.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Composition;
class Instrument;
class PMenu;
class PMessage;

// Each entry's message carries "instr" (the Instrument) and "instr_index" (the track's index,
// -1 the chord preview, -2 the scale preview).
constexpr int32 kPreviewChoiceChord = -1;
constexpr int32 kPreviewChoiceScale = -2;

// Writes prefix, the kind's tag ("[MIDI] ", "[VSTi] " and the plug-in file, "[SF2] " and the
// SoundFont file) and the instrument's name into label (cut to size), and puts the instrument
// and index into message.
void AddPreviewInstrumentItem(const Instrument* instrument, const char* prefix, char* label,
	size_t size, PMessage* message, int32 index);

// Appends the entries (the menu is not emptied first) for the composition's tracks (audio tracks
// have none) and the two preview instruments; an entry without an instrument name is disabled
// and says why. The caller holds "songlock" when the composition is the open one. Returns the
// composition's track count.
int32 BuildPreviewInstrumentMenuFrom(PMenu* menu, uint32 what, Composition* composition,
	const Instrument* chordPreview, const Instrument* scalePreview);
// The same for the open composition and the editor's preview instruments; takes "songlock".
int32 BuildPreviewInstrumentMenu(PMenu* menu, uint32 what);
