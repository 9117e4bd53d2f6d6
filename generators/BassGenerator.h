// The "Bass Generator": turns the rhythm events of a generator phrase into a bass line of notes
// written relative to the harmony (the chord's bass, chord notes, or scale steps above the bass),
// following a movement over the phrase, optionally led into the next phrase, and moved down by
// whole octaves. Its define function is declared with the registry (GeneratorRegistry.h).
#pragma once

#include "framework/PTypes.h"

class Modificator;

// Parameter indexes.
enum {
	kBassParamNotes = 0,
	kBassParamGlobalMove = 1,
	kBassParamNoteMove = 2,
	kBassParamConnect = 3,
	kBassParamConnectDirection = 4,
	kBassParamTranspose = 5,
	kBassParamCount = 6,
};

// Values of "gmove" (0 chooses at random).
enum {
	kBassMoveUp = 1,
	kBassMoveDown = 2,
	kBassMoveUpDown = 3,
	kBassMoveDownUp = 4,
	kBassMoveRandom = 5,
};

// Values of "lmove".
enum {
	kBassNoteMoveNone = 1,
	kBassNoteMoveAlternating = 2,
};

// The candidates hold at most this many notes.
constexpr int32 kBassMaxCandidates = 128;

// One note a bass event can get.
struct BassCandidate {
	uint32 fFlags;
	int8 fIndex;
	int8 fOffset;
};

// Fills the candidates for a resolved "notes" value, lowest first, with the chord's and the
// scale's note counts ('ChdN', 'SclN' of the context; 0 or less means 4 and 7); returns their
// number (at least 1, at most kBassMaxCandidates).
int32 BuildBassCandidates(int32 notes, int32 chordNotes, int32 scaleNotes,
	BassCandidate* candidates);

// The apply function: target is one PlacedPhrase; tags and values are a generator context or
// null.
int32 ApplyBassGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values);
