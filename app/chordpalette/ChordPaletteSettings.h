// The settings of the chord palette: which view it shows, the option values handed between its
// views, the Palette view's layout maxima, and the lowest key of a bass preview note.
#pragma once

#include <atomic>

#include "framework/PTypes.h"

class PPreferenceFile;

// The views by their stored number ("CPmode").
enum : int32 {
	kPaletteViewList = 0,
	kPaletteViewPalette = 1,
	kPaletteViewScaleDegrees = 2
};

// Read and written by the palette on its window's looper thread and the editor's; read by the
// MIDI listeners on the MIDI input thread: every value is an atomic of its own.
struct ChordPaletteSettings {
	std::atomic<int32> viewMode{kPaletteViewList};  // "CPmode"
	std::atomic<int32> midiIn{1};                   // "chdp_midiin"
	std::atomic<int32> previewMode{2};              // "chdp_preview"
	std::atomic<int32> colorMode{2};                // "chdp_color"
	std::atomic<int32> playRootPosition{0};         // "chdp_proot"
	std::atomic<int32> maxColumns{10};              // "chdp_maxc"
	std::atomic<int32> maxRows{5};                  // "chdp_maxr"
	std::atomic<int32> moveToCaller{0};             // "mupal"
	std::atomic<int32> enableHelp{1};               // "enable_help"
	std::atomic<int32> bassLowestNote{36};          // "basslowestnote"

	// Every value back to its default.
	void Reset();
};

ChordPaletteSettings& PaletteSettings();

// The editor reads the keys at start-up and writes them at quit. A layout maximum below 1 (the
// layout divides by it) reads as the default, and a bass note outside 0..127 as 36.
void LoadChordPaletteSettings(PPreferenceFile* settings);
void SaveChordPaletteSettings(PPreferenceFile* settings);
