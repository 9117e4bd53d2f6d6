// Ready-made instances of the variations that tracks start with and that other parts create
// directly. Each returns a new, defined Modificator that the caller owns.
#pragma once

class Modificator;

// The first track variation of every track that is not an audio track.
Modificator* NewExpression();
// The first track variation of every audio track.
Modificator* NewAudioGain();
Modificator* NewStaccatoLegato();
Modificator* NewTranspose();
Modificator* NewStrumming();
Modificator* NewSwing();
