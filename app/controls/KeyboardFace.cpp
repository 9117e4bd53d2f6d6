// The preview buttons' keyboard face.
#include "KeyboardFace.h"

#include "graphics/PDirectRenderer.h"
#include "ui/controls/UIButton.h"

namespace {

constexpr uint32 kDisabledGrey = 0xFFB4B4B4;
constexpr uint32 kWhiteKeys = 0xFFFFFFFF;
// The keys of a playing preview: the keyboard's colour of marked keys.
constexpr uint32 kPlayingKeys = 0xFFAACCAA;

void Rect(PDirectRenderer* r, float left, float top, float right, float bottom, uint32 colour)
{
	r->AddRect(left, kAnchorStart, top, kAnchorStart, right, kAnchorStart, bottom, kAnchorStart,
		colour, 0);
}

// Frame, white keys with their two dividers, and two black keys.
PDirectRenderer* Face(uint32 frame, uint32 keys, uint32 white)
{
	PDirectRenderer* r = new PDirectRenderer(PRect());
	Rect(r, 0, 0, 9, 9, frame);
	Rect(r, 1, 1, 8, 8, white);
	Rect(r, 3, 5, 4, 8, frame);
	Rect(r, 5, 5, 6, 8, frame);
	Rect(r, 2, 1, 4, 5, keys);
	Rect(r, 5, 1, 7, 5, keys);
	return r;
}

}  // namespace

UIButton* SetKeyboardDecorations(UIButton* button, uint32 frameColour, uint32 keyColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* normal = Face(frameColour, keyColour, kWhiteKeys);
	PDirectRenderer* disabled = Face(kDisabledGrey, kDisabledGrey, kWhiteKeys);
	PDirectRenderer* on = Face(frameColour, keyColour, kPlayingKeys);
	PDirectRenderer* disabledOn = new PDirectRenderer(*disabled);
	button->SetDecorations(normal, disabled, on, disabledOn);
	return button;
}
