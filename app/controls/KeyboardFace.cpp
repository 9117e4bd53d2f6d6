// The small face of a preview button: a piano keyboard of two black keys.
#include "KeyboardFace.h"

#include "graphics/PDirectRenderer.h"
#include "ui/controls/UIButton.h"

namespace {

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
	return r;
}

}  // namespace

UIButton* SetKeyboardFace(UIButton* button, uint32 normalColour, uint32 onColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* disabled = Keyboard(kDisabledColour);
	button->SetDecorations(Keyboard(normalColour), disabled, Keyboard(onColour),
		new PDirectRenderer(*disabled));
	return button;
}
