// A floating layer of a window: an element subtree above the tree, drawn into a buffer of its
// own and blended over the tree with an opacity.
#pragma once

#include "framework/PTypes.h"
#include "graphics/PBitmap.h"

class UIElement;

// Anchor bits of UIWindow::AddLayer: the position names the right or the bottom edge.
enum : uint32 {
	UI_LAYER_ANCHOR_RIGHT = 1,
	UI_LAYER_ANCHOR_BOTTOM = 8
};

// over laid on under at alpha (0 to 255), every colour channel alike; opaque.
inline uint32 UIBlendOpaque(uint32 over, uint32 under, uint32 alpha)
{
	uint32 out = 0xFF000000;
	for (int32 shift = 0; shift < 24; shift += 8) {
		const uint32 o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
		out |= ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
	}
	return out;
}

// Owned by the window's layer list; guarded by the window's hierarchy lock.
struct UILayer {
	UIElement* element = nullptr;
	float alpha = 1;
	// Target alpha minus start alpha of the last fade; negative while fading out.
	float alphaChange = 0;
	PBitmap buffer;
	uint32* bufferPixels = nullptr;  // owned
	int32 bufferCapacity = 0;        // pixels
	// A floating panel's blurred backdrop, kept between frames.
	uint32* backdropPixels = nullptr;  // owned
	int32 backdropCapacity = 0;        // pixels
	bool backdropReady = false;        // rendered with the buffer, the buffer's size
	uint32 pageMask = 0;
	bool modal = false;
	bool clickThrough = false;
	bool animating = false;
	bool movable = false;
	bool resizable = false;
	bool dismissOnOutsidePress = false;
};
