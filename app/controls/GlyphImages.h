// The small glyphs of the browser panels, the inspectors and the chord palette: 16 x 16 images
// with alpha, made once and shared by every button that shows them for the rest of the process.
#pragma once

#include "framework/PTypes.h"

class PBitmap;

enum Glyph : int32 {
	kGlyphOptions = 0,   // a funnel: the view's options field
	kGlyphClose,         // a cross
	kGlyphClosePressed,  // the cross in its pressed colouring
	kGlyphCloseLight,    // the cross for a dark background, and pressed
	kGlyphCloseLightPressed,
	kGlyphMoveLeft,      // an arrow pointing left at a block
	kGlyphMoveRight,     // the mirror image
	kGlyphCouple,        // a double-headed horizontal arrow
	kGlyphCoupleActive,  // the same in its active colouring
	kGlyphPlay,          // a right-pointing triangle (the preview buttons)
	kGlyphProperties,    // the inspectors' page icons, each a normal and a selected image
	kGlyphPropertiesSelected,
	kGlyphActions,
	kGlyphActionsSelected,
	kGlyphHelp,
	kGlyphHelpSelected,
	kGlyphGenerator,  // a wave: the generator page
	kGlyphGeneratorSelected,
	kGlyphVariations,  // two waves: the variations page
	kGlyphVariationsSelected,
	kGlyphMidi,  // a five-pin socket: the MIDI properties page
	kGlyphMidiSelected,
	kGlyphControllers,  // three faders: the MIDI controllers page
	kGlyphControllersSelected,
	kGlyphCount
};

// Any thread; the image lives until the process ends.
const PBitmap* GlyphImage(Glyph glyph);
