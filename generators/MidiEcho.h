// "MIDI Echo": every note repeated at a fixed delay, each repetition softer or louder, every
// other one optionally swung, the phrase lengthened by the echo tail. Its define function is
// declared with the variation registry.
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Parameter indexes.
enum {
	kEchoDelayParam = 0,
	kEchoSliderDelayParam = 1,
	kEchoRepetitionsParam = 2,
	kEchoDecayParam = 3,
	kEchoSwingParam = 4,
};

// The "delay" item that takes the delay from the slider.
constexpr int32 kEchoDelayFromSlider = 12;

// The delay in ticks of a "delay" item other than kEchoDelayFromSlider; 0 outside the table.
int32 EchoDelayOfItem(int32 item);

// A placement, or a track's list of placements when the variation's list flag is set; the
// context is not used.
int32 ApplyMidiEcho(Modificator* self, void* target, const uint32* tags, const uint32* values);
