// The program's cursor shapes and the screen size.
#include "UICursor.h"

#include <atomic>

#include "platform/PlatWindow.h"

namespace {

// Cursors are kept as handles, shape + 1, so that 0 can mean nothing remembered. SetCursorShape
// stores the handle it replaces, and RestoreCursor shows that shape again without clearing it.
std::atomic<UICursorHandle> sRemembered(0);

}  // namespace

UICursorHandle SetCursorShape(int32 shape)
{
	if (shape < 0 || shape >= kPlatCursorShapes)
		return shape;
	// Read before the switch: with the arrow (0) showing this is 1, which RestoreCursor turns back
	// into 0.
	UICursorHandle previous = PlatCurrentCursorShape() + 1;
	PlatSetCursorShape(shape);
	sRemembered.store(previous);
	return previous;
}

UICursorHandle RestoreCursor()
{
	UICursorHandle previous = PlatCurrentCursorShape() + 1;
	UICursorHandle remembered = sRemembered.load();
	PlatSetCursorShape(remembered > 0 ? remembered - 1 : UI_CURSOR_ARROW);
	return previous;
}

int32 CurrentCursorShape()
{
	return PlatCurrentCursorShape();
}

PRect GetScreenFrame()
{
	int32_t width = 0;
	int32_t height = 0;
	PlatScreenSize(&width, &height);
	return PRect(0, 0, (float)width, (float)height);
}
