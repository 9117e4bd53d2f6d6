// The small picture of a phrase's notes that a drag out of the phrase browser carries: a
// temporary piano roll around a placed copy of the phrase, resolved against C major and C 7,
// drawn once into a bitmap of its own.
#pragma once

#include "framework/PTypes.h"

class PBitmap;
class Phrase;

// The generator whose phrases are shown as two chords with its picture over them.
extern const char* const kPhraseMorpherName;

// Any thread that may draw (it uses the fonts). The bitmap has the piano roll's drawn size for
// width x height (each 1 to kLargestPhrasePreview), 4 bytes a pixel, transparent where nothing is
// drawn. The caller owns the bitmap and its pixels, which were allocated with malloc (a list's
// drag preview takes them over as they are); DeletePhrasePreviewImage frees both. Null for a
// null phrase or a size outside the limits.
constexpr int32 kLargestPhrasePreview = 1024;
PBitmap* CreatePhrasePreviewImage(const Phrase* phrase, int32 width, int32 height);
void DeletePhrasePreviewImage(PBitmap* image);
