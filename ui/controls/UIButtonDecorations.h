// The small state pictures some buttons show instead of a face: a triangle and a round dot.
#pragma once

#include "framework/PTypes.h"

class PDirectRenderer;
class UIButton;

// The four pictures in the order the button takes them: normal, disabled, on, disabled-on.
// Each is a new drawing list anchored to the left-top of its bounds; the caller owns them.
void BuildTriangleDecorations(uint32 normalColour, uint32 onColour, PDirectRenderer* out[4]);
void BuildDotDecorations(uint32 normalColour, uint32 onColour, PDirectRenderer* out[4]);

// Builds the pictures and hands them to the button, which owns them from then on.
UIButton* SetTriangleDecorations(UIButton* button, uint32 normalColour, uint32 onColour);
UIButton* SetDotDecorations(UIButton* button, uint32 normalColour, uint32 onColour);
