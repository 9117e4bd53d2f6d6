// How an invalidation of a window's rectangle reaches the screen, for UIWindow::InvalidateRect and
// UIElement::InvalidateRect.
#pragma once

#include "framework/PTypes.h"

enum class UIInvalidate : int32 {
	kDeferred,  // joined to the dirty region, composited and copied at the window's next update
	kNow,       // composited and copied to the screen at once
	kCopyOnly,  // the back buffer's pixels copied to the screen as they are, nothing composited
};
