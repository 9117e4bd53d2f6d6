// The small piano-keyboard face of the preview buttons: a 9 x 9 picture of three white and two
// black keys.
#pragma once

#include "framework/PTypes.h"

class UIButton;

// Builds the four state pictures (normal, disabled, on, disabled-on) in the two colours, the
// frame and the black keys, and hands them to the button, which owns them from then on.
UIButton* SetKeyboardDecorations(UIButton* button, uint32 frameColour, uint32 keyColour);
