// The end of a bass line: one or two lead-in notes that approach the first note of the phrase
// placed after it on the track, which the generator context carries ('Xnot', 'Xflg').
#pragma once

#include "framework/PTypes.h"

class Phrase;

// Values of the bass generator's "connect" parameter.
enum {
	kBassConnectNone = 1,
	kBassConnectOneNote = 2,
	kBassConnectTwoNotes = 3,
};

// Values of its "connectdir" parameter; any other value approaches at random.
enum {
	kBassConnectConverge = 1,
	kBassConnectOpposite = 2,
	kBassConnectMixed = 3,
};

// Ticks each lead-in note lasts.
constexpr int32 kBassLeadInLength = 128;

// Replaces the last half beat (one note) or beat (two notes) of the phrase, length ticks long,
// by lead-in notes. notes is the resolved "notes" value (5 leads in on chord notes, any other on
// the bass). Does nothing without 'Xflg' in the context or for connect of kBassConnectNone and
// below. "Mixed/Random" draws once from Random.
void ConnectBassToNextPhrase(Phrase* phrase, int32 notes, int32 connect, int32 direction,
	int32 length, const uint32* tags, const uint32* values);
