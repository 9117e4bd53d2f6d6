<<<<<<< HEAD
// The small face of a preview button: a piano keyboard of two black keys.
=======
// The preview buttons' keyboard face.
>>>>>>> h36b
#include "KeyboardFace.h"

#include "graphics/PDirectRenderer.h"
#include "ui/controls/UIButton.h"

namespace {

<<<<<<< HEAD
constexpr uint32 kDisabledColour = 0xFFB4B4B4;
constexpr float kSize = 9;

void Column(PDirectRenderer* r, float x, float fromRow, float toRow, uint32 colour)
{
	r->AddVerticalLine(x, kAnchorStart, fromRow, kAnchorStart, toRow, kAnchorStart, colour, 0);
}

void Row(PDirectRenderer* r, float fromColumn, float toColumn, float y, uint32 colour)
{
	r->AddHorizontalLine(fromColumn, kAnchorStart, y, kAnchorStart, toColumn, kAnchorStart, colour,
		0);
}

// An outline with a key divider in its lower half and two black keys hanging from the top edge.
PDirectRenderer* Keyboard(uint32 colour)
{
	PDirectRenderer* r = new PDirectRenderer(PRect());
	Row(r, 0, kSize, 0, colour);
	Row(r, 0, kSize, kSize - 1, colour);
	Column(r, 0, 1, kSize - 1, colour);
	Column(r, kSize - 1, 1, kSize - 1, colour);
	Column(r, 4, 5, kSize - 1, colour);
	for (float x : {2.0f, 5.0f}) {
		Column(r, x, 1, 5, colour);
		Column(r, x + 1, 1, 5, colour);
	}
=======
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
>>>>>>> h36b
	return r;
}

}  // namespace

<<<<<<< HEAD
UIButton* SetKeyboardFace(UIButton* button, uint32 normalColour, uint32 onColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* disabled = Keyboard(kDisabledColour);
	button->SetDecorations(Keyboard(normalColour), disabled, Keyboard(onColour),
		new PDirectRenderer(*disabled));
=======
UIButton* SetKeyboardDecorations(UIButton* button, uint32 frameColour, uint32 keyColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* normal = Face(frameColour, keyColour, kWhiteKeys);
	PDirectRenderer* disabled = Face(kDisabledGrey, kDisabledGrey, kWhiteKeys);
	PDirectRenderer* on = Face(frameColour, keyColour, kPlayingKeys);
	PDirectRenderer* disabledOn = new PDirectRenderer(*disabled);
	button->SetDecorations(normal, disabled, on, disabledOn);
>>>>>>> h36b
	return button;
}
