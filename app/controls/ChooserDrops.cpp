// Drag hovers passed from a chooser's parts to the chooser.
#include "ChooserDrops.h"

#include "ui/core/UIElement.h"

namespace {

bool PassHover(UIElement*, PPoint point, uint32 transit, PMessage* dragMessage, void* cookie)
{
	UIElement* chooser = static_cast<UIElement*>(cookie);
	if (transit == UI_TRANSIT_EXITED)
		chooser->MouseMoved(point, UI_TRANSIT_EXITED, nullptr);
	else if (dragMessage != nullptr)
		chooser->MouseMoved(point, UI_TRANSIT_ENTERED, dragMessage);
	return false;
}

}  // namespace

void ForwardDragHovers(UIElement* part, UIElement* chooser)
{
	if (part != nullptr && chooser != nullptr)
		part->SetMouseMovedHandler(PassHover, chooser);
}
