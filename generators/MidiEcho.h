// "MIDI Echo": every note repeated at a fixed delay, each repetition softer or louder, every
// other one optionally swung, the phrase lengthened by the echo tail. Its define function is
// declared with the variation registry.
#pragma once

#include <vector>

#include "framework/PTypes.h"
#include "phrases/PhraseEvent.h"

class Modificator;
class Phrase;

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

// Inserts the echoes into the phrase as Phrase::InsertEventMerging would, one after another in
// their order (each echo's length is updated the same way), in n log n time when the phrase is
// in start order and no two of its equal notes overlap, as rendered phrases are.
void InsertEchoEvents(Phrase* phrase, std::vector<PhraseEvent>* echoes, int32 minimumLength);
