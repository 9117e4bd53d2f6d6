// Small SoundFont (SF2) files built in memory: the metronome's click font, and fixtures.
#pragma once

#include <vector>

#include "framework/PTypes.h"

struct SoundFontPresetEntry {
	const char* fName;  // at most 20 bytes are stored
	int32 fProgram;
	int32 fBank;
};

// A SoundFont whose presets all play the one mono sample (16-bit, at the rate) unlooped; false
// when the counts are out of range.
bool BuildSoundFontImage(const char* fontName, const SoundFontPresetEntry* presets, int32 count,
	const int16* sample, int32 frames, int32 sampleRate, std::vector<uint8>* image);

// The metronome's click: presets "Click" (program 0) and "Accent Click" (program 1) of bank 0,
// a short decaying tone at 48000 Hz.
bool BuildClickSoundFont(std::vector<uint8>* image);
// Writes the click font to the path (the program's form) unless a file is there already.
[[nodiscard]] status_t EnsureClickSoundFont(const char* path);

constexpr const char* kClickSoundFontName = "MVClick.sf2";
