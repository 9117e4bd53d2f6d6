// The bits a native window reports for the mouse buttons and the modifier keys: the one place
// their values are written down, which the toolkit's typed input events are made of.
#pragma once

#include <cstdint>

// Keyboard state bits of PlatWindow::ModifierKeys.
enum : uint32_t {
	kPlatModShift = 1,
	kPlatModControl = 2,
	kPlatModAlt = 4,
	kPlatModSuper = 8,
	kPlatModCapsLock = 16,
	kPlatModScrollLock = 32,
	kPlatModNumLock = 64,
	kPlatModLeftShift = 128,
	kPlatModRightShift = 256,
	kPlatModLeftControl = 512,
	kPlatModRightControl = 1024,
	kPlatModLeftAlt = 2048,
	kPlatModRightAlt = 4096,
	kPlatModLeftSuper = 8192,
	kPlatModRightSuper = 16384,
};

// Mouse button bits: 1 left, 2 right, 4 middle.
enum : uint32_t {
	kPlatButtonLeft = 1,
	kPlatButtonRight = 2,
	kPlatButtonMiddle = 4
};
