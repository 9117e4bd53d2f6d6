// The small pictures every piano roll shares: the accent marks of the single-row view and the
// magnet button of the song lanes. Made once, by the first element, and kept for the program.
#pragma once

#include "framework/PTypes.h"

class PBitmap;

// 16 x 16 diamonds with a black outline.
enum AccentMark : int32 {
	kAccentMarkWeak = 0,      // white
	kAccentMarkMedium = 1,    // light grey
	kAccentMarkStrong = 2,    // dark grey
	kAccentMarkSelected = 3,  // solid black
	kAccentMarkCount = 4,
};

// 18 x 18 horseshoe magnets.
enum MagnetIcon : int32 {
	kMagnetIconOff = 0,      // grey, lying
	kMagnetIconLying = 1,    // red and blue, lying: magnet modes 1 and 2
	kMagnetIconUpright = 2,  // red and blue, upright: the envelope-following modes
	kMagnetIconCount = 3,
};

constexpr int32 kAccentMarkSize = 16;
constexpr int32 kMagnetIconSize = 18;

// Makes both groups when they do not exist yet; any thread, once.
void MakePhraseEditorImages();
// 32-bit pictures with alpha; null before MakePhraseEditorImages or for an index outside.
const PBitmap* AccentMarkImage(int32 mark);
const PBitmap* MagnetImage(int32 icon);
