// The pictures of the song editor's toolbar: the transport buttons, the metronome, the browser,
// file, structure, group and editing-mode buttons and the two help buttons. Each is drawn once,
// smoothed, into a 32-bit picture with alpha, and kept for the process's lifetime.
#pragma once

#include "framework/PTypes.h"

class PBitmap;

enum ToolbarIcon : int32 {
	// 19 x 19
	kIconStop = 0,
	kIconStopActive,
	kIconPlay,
	kIconPlayActive,
	kIconRecord,
	kIconRecordActive,
	kIconRecordDisabled,
	// 30 x 15
	kIconPlaySelection,
	kIconPlaySelectionDisabled,
	kIconLoop,
	kIconLoopActive,
	// 30 x 30
	kIconMetronome,
	kIconScales,
	kIconChords,
	kIconProgressions,
	kIconPhrases,
	kIconVariations,
	kIconInstruments,
	// 32 x 32
	kIconFile,
	kIconStructure,
	kIconGroup,
	kIconGroupActive,
	kIconPhraseMode,
	kIconNoteMode,
	kIconGlobalEnvelopeMode,
	kIconTrackEnvelopeMode,
	// 30 x 29
	kIconFifthMode,
	// 32 x 16
	kIconMouseHelp,
	kIconKeyboardHelp,
	kToolbarIconCount
};

// Made on the first call, any thread; null for a number outside the table.
const PBitmap* ToolbarIconBitmap(int32 icon);
