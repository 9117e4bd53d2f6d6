// The cursor a drag shows: a translucent picture of the dragged thing with rounded corners and
// the arrow pointer at the hot spot.
#pragma once

#include "framework/PTypes.h"

class PBitmap;
class PlatCursor;

constexpr int32 kDragArrowWidth = 17;
constexpr int32 kDragArrowHeight = 23;

// A cursor of the window backend made from the picture (a native cursor on X11, the picture
// alone headless): round corners cut the radius-3 corners, the alpha becomes about three
// quarters, and draw arrow puts the opaque arrow pointer with its tip at the hot spot. Null for
// a missing, empty or oversized picture. The caller deletes it.
PlatCursor* CreateDragCursor(const PBitmap* picture, int32 hotX, int32 hotY, bool drawArrow,
	bool roundCorners);
// The built-in arrow pointer, kDragArrowWidth x kDragArrowHeight pixels with alpha.
const PBitmap& DragArrowPicture();
