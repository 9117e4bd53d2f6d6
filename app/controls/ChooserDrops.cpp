// Drag hovers passed from a chooser's parts to the chooser.
#include "ChooserDrops.h"

#include "framework/PMessage.h"
#include "ui/core/UIBackground.h"

#include "ElementLocks.h"

namespace {

bool PassHover(UIElement*, PPoint point, UITransit transit, PMessage* dragMessage, void* cookie)
{
	UIElement* chooser = static_cast<UIElement*>(cookie);
	if (transit == UITransit::kExited)
		chooser->MouseMoved(point, UITransit::kExited, nullptr);
	else if (dragMessage != nullptr)
		chooser->MouseMoved(point, UITransit::kEntered, dragMessage);
	return false;
}

}  // namespace

void ForwardDragHovers(UIElement* part, UIElement* chooser)
{
	if (part != nullptr && chooser != nullptr)
		part->SetMouseMovedHandler(PassHover, chooser);
}

void ShowDropFeedback(UIBackground* chooser, UITransit transit, const PMessage* dragMessage,
	bool acceptsDrops, uint32 ownKind, uint32 ownColour)
{
	HierarchyScope hierarchy(chooser);
	if (transit == UITransit::kExited || dragMessage == nullptr) {
		if (chooser->Color() != kChooserTransparent)
			chooser->SetColor(kChooserTransparent, true);
	} else if (transit == UITransit::kEntered && acceptsDrops) {
		chooser->SetColor(dragMessage->what == ownKind ? ownColour : kDropFeedbackOther, true);
	}
}

void ClearDropFeedback(UIBackground* chooser)
{
	ShowDropFeedback(chooser, UITransit::kExited, nullptr, false, 0, 0);
}
