// Drag hovers passed from a chooser's parts to the chooser.
#include "ChooserDrops.h"

#include "framework/PMessage.h"
#include "ui/core/UIBackground.h"

#include "ElementLocks.h"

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

void ShowDropFeedback(UIBackground* chooser, uint32 transit, const PMessage* dragMessage,
	bool acceptsDrops, uint32 ownKind, uint32 ownColour)
{
	HierarchyScope hierarchy(chooser);
	if (transit == UI_TRANSIT_EXITED || dragMessage == nullptr) {
		if (chooser->Color() != kChooserTransparent)
			chooser->SetColor(kChooserTransparent, true);
	} else if (transit == UI_TRANSIT_ENTERED && acceptsDrops) {
		chooser->SetColor(dragMessage->what == ownKind ? ownColour : kDropFeedbackOther, true);
	}
}

void ClearDropFeedback(UIBackground* chooser)
{
	ShowDropFeedback(chooser, UI_TRANSIT_EXITED, nullptr, false, 0, 0);
}
