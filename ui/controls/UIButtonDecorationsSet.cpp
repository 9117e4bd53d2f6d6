// Hands the state pictures to a button.
#include "UIButtonDecorations.h"

#include "graphics/PDirectRenderer.h"

#include "UIButton.h"

// Both setters return on a null button before anything is built, so no picture is allocated
// without an owner; otherwise they return the button itself, so the call can sit inside a larger
// expression.
UIButton* SetTriangleDecorations(UIButton* button, uint32 normalColour, uint32 onColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* d[4];
	BuildTriangleDecorations(normalColour, onColour, d);
	button->SetDecorations(d[0], d[1], d[2], d[3]);
	return button;
}

UIButton* SetDotDecorations(UIButton* button, uint32 normalColour, uint32 onColour)
{
	if (button == nullptr)
		return nullptr;
	PDirectRenderer* d[4];
	BuildDotDecorations(normalColour, onColour, d);
	button->SetDecorations(d[0], d[1], d[2], d[3]);
	return button;
}
