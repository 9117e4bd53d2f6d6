// Wiring of the instruments into the audio engine: the MIDI scheduler reads the engine's device
// clock and the built-in synthesizer renders as the engine's synthesizer stage. And where the
// default General MIDI SoundFont and the metronome's click font are found.
#pragma once

#include <string>

#include "framework/PTypes.h"

class AudioRenderer;
class MidiDevices;
class SoundFontManager;

// The process's MIDI devices and synthesizer unless others are given. P_ERROR when the engine
// refuses the synthesizer.
[[nodiscard]] status_t AttachInstrumentsToEngine(AudioRenderer* engine, MidiDevices* midi = nullptr,
	SoundFontManager* synth = nullptr);
void DetachInstrumentsFromEngine(AudioRenderer* engine, MidiDevices* midi = nullptr,
	SoundFontManager* synth = nullptr);

// The General MIDI SoundFont to play with, in the system's form: "Soundfonts/FluidR3_GM.sf2" or
// "Soundfonts/default-GM.sf2" in the user's data folder, else Debian's installed font; empty
// when none is a regular file.
std::string FindDefaultSoundFont();
// "Soundfonts/MVClick.sf2" in the user's data folder, written there when missing; empty when
// it cannot be written.
std::string EnsureUserClickSoundFont();
