// The program's cursor shapes, the remembered cursor and the primary screen's size.
#pragma once

#include "framework/PRect.h"
#include "framework/PTypes.h"

// Cursor shapes: 0 arrow, 1 west-east, 2 north-south, 3 size-all, 4 pencil, 5 wait, 6 open hand.
enum : int32 {
	UI_CURSOR_ARROW = 0,
	UI_CURSOR_SIZE_WE = 1,
	UI_CURSOR_SIZE_NS = 2,
	UI_CURSOR_SIZE_ALL = 3,
	UI_CURSOR_PENCIL = 4,
	UI_CURSOR_WAIT = 5,
	UI_CURSOR_HAND = 6,
};

// A cursor as the functions below hand it out: the shape + 1, 0 for none.
typedef int32 UICursorHandle;

// Any thread, no lock. Shapes 0 to 6: shows the shape in every window, remembers the cursor
// that was showing and returns it; any other value changes nothing and comes back as given.
UICursorHandle SetCursorShape(int32 shape);
// Shows the remembered cursor (the arrow when none is); returns the cursor showing before.
UICursorHandle RestoreCursor();
// The shape showing now.
int32 CurrentCursorShape();
// (0, 0, width, height) of the primary screen.
PRect GetScreenFrame();
