// The what codes of the messages that pass between the editor's parts: sent in one folder and
// handled in another (the song view to the inspectors, the browsers and palette to the editor
// window), each defined once here so that sender and receiver cannot drift apart.
#pragma once

#include "framework/PTypes.h"

// Tracks: to the track inspector (the song view's menus and drops, the editor's keys).
constexpr uint32 kAddMidiTrack = FourCC('A', 'd', 'T', 'r');
constexpr uint32 kAddAudioTrack = FourCC('A', 'd', 'P', 'c');

// A progression dropped on the timeline's selected region, to the editor window
// ("chordprogression", "from", "to").
constexpr uint32 kProgressionOnRegion = FourCC('G', 'e', 'P', '2');

// Transport: a click on the timeline sets where playback starts ("position"), to the editor
// window; the song view's cursor tells the transport inspector the player stopped ("newpos").
constexpr uint32 kSetPlayStart = FourCC('s', 'T', 'i', 'm');
constexpr uint32 kTransportEnded = FourCC('S', 't', 'o', '0');

// Previews, to the editor window: a chord or scale of an inspector's page, a scale of the
// chord palette or of a chord array, and a preview that ended (pointer "button": its button is
// released).
constexpr uint32 kStructureChordPreview = FourCC('p', 'r', 'C', 'h');
constexpr uint32 kStructureScalePreview = FourCC('p', 'r', 'S', 'c');
constexpr uint32 kChordPaletteScalePreview = FourCC('C', 'A', 'S', 'p');
constexpr uint32 kPreviewFinished = FourCC('P', 'v', 'E', 'n');
// A preview of the preview players ended by itself (int32 "slot"), to whoever started it.
constexpr uint32 kPreviewEnded = FourCC('P', 'r', 'v', 'E');

// Composition files, posted by the composition inspector, the overview and the keys to the
// editor window.
constexpr uint32 kNewComposition = FourCC('N', 'e', 'w', '!');
constexpr uint32 kOpenComposition = FourCC('O', 'p', 'e', 'n');  // "file" (optional)
constexpr uint32 kSaveComposition = FourCC('S', 'a', 'v', 'e');
constexpr uint32 kSaveCompositionAs = FourCC('S', 'a', 'v', 'A');
constexpr uint32 kExportMidi = FourCC('M', 'i', 'E', 'x');
constexpr uint32 kImportMidi = FourCC('M', 'i', 'I', 'm');
constexpr uint32 kExportWav = FourCC('W', 'a', 'E', 'x');
constexpr uint32 kExportAiff = FourCC('A', 'i', 'E', 'x');

// The song view's insert of the browser's phrase at the pointer, to the phrase inspector (also
// its key).
constexpr uint32 kInsertBrowserPhrase = FourCC('A', 'd', 'X', '!');

// The song editor's browser buttons, to the editor window: the browser each opens.
constexpr uint32 kOpenScaleBrowser = FourCC('d', 'b', '!', 'S');
constexpr uint32 kOpenChordBrowser = FourCC('d', 'b', '!', 'C');
constexpr uint32 kOpenProgressionBrowser = FourCC('d', 'b', '!', 'p');
constexpr uint32 kOpenPhraseBrowser = FourCC('d', 'b', '!', 'P');
constexpr uint32 kOpenVariationBrowser = FourCC('d', 'b', '!', 'V');
constexpr uint32 kOpenInstrumentBrowser = FourCC('d', 'b', '!', 'I');

// A recent MIDI file the composition inspector opens in the MIDI import, to the MIDI import's
// context (string "path").
constexpr uint32 kMidiImportOpenRecent = FourCC('O', 'p', 'R', 'e');

// The message the phrase selection's event kPhraseSelectionChanged carries (pointer "editor":
// the phrase editor element whose selection changed), published by the editor window's
// inspector host and by the song editor.
constexpr uint32 kPhraseSelectionData = FourCC('d', 'a', 't', 'a');
