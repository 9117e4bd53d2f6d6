// The what codes of the records dragged out of the browsers, which the song view, the editor
// window, the inspectors and the choosers take as drops. Each drag carries the record
// ("record") and its payload under the field of its kind; the browser panels build them
// (app/browser/BrowserDrags.h).
#pragma once

#include "framework/PTypes.h"

constexpr uint32 kDragChord = FourCC('D', 'R', 'c', 'h');        // "chord"
constexpr uint32 kDragScale = FourCC('D', 'R', 's', 'c');        // "scale"
constexpr uint32 kDragInstrument = FourCC('D', 'R', 'i', 'n');   // "instrument"
constexpr uint32 kDragProgression = FourCC('D', 'R', 'p', 'r');  // "chordprogression"
constexpr uint32 kDragPhrase = FourCC('D', 'R', 'p', 'h');       // "phrase"
constexpr uint32 kDragVariation = FourCC('D', 'R', 'm', 'o');    // "modificator"
