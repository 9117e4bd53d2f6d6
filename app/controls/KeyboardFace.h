// The small face of a preview button: a piano keyboard of two black keys drawn in place of the
// button's own face.
#pragma once

#include "framework/PTypes.h"

class UIButton;

// Builds the four state pictures (normal, disabled, on, disabled-on) for a 9 x 9 button in the
// two colours and hands them to the button, which owns them from then on.
UIButton* SetKeyboardFace(UIButton* button, uint32 normalColour, uint32 onColour);
