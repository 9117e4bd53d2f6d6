<<<<<<< HEAD
// The small face of a preview button: a piano keyboard of two black keys drawn in place of the
// button's own face.
=======
// The small piano-keyboard face of the preview buttons: a 9 x 9 picture of three white and two
// black keys.
>>>>>>> h36b
#pragma once

#include "framework/PTypes.h"

class UIButton;

<<<<<<< HEAD
// Builds the four state pictures (normal, disabled, on, disabled-on) for a 9 x 9 button in the
// two colours and hands them to the button, which owns them from then on.
UIButton* SetKeyboardFace(UIButton* button, uint32 normalColour, uint32 onColour);
=======
// Builds the four state pictures (normal, disabled, on, disabled-on) in the two colours, the
// frame and the black keys, and hands them to the button, which owns them from then on.
UIButton* SetKeyboardDecorations(UIButton* button, uint32 frameColour, uint32 keyColour);
>>>>>>> h36b
