// What the choosers share for drags that hover over them: the parts inside a chooser pass the
// drag's hover on to it, so that the feedback shows wherever the drag is over the chooser.
#pragma once

#include "framework/PTypes.h"

class PMessage;
class UIBackground;
class UIElement;
enum class UITransit : int32;

// Drop feedback colours: the chooser's own kind, any other kind, and none.
constexpr uint32 kDropFeedbackInstrument = 0xFFBBBBBB;
constexpr uint32 kDropFeedbackScale = 0xFF99BBDD;
constexpr uint32 kDropFeedbackOther = 0xFFDDBBBB;
constexpr uint32 kChooserTransparent = 0x00FFFFFF;

// Installs a move handler on part that hands the chooser every move that carries a drag (as an
// entry) and every exit; the part still handles its moves itself.
void ForwardDragHovers(UIElement* part, UIElement* chooser);

// A chooser's MouseMoved: a drag entering a chooser that takes drops lights it in its own
// colour when the drag carries its kind, else in the colour of other kinds; an exit, or a move
// without a drag (after a drop that was not taken), makes it transparent again. Takes the
// window's hierarchy lock: drags hand their moves over on the dragging thread.
void ShowDropFeedback(UIBackground* chooser, UITransit transit, const PMessage* dragMessage,
	bool acceptsDrops, uint32 ownKind, uint32 ownColour);
// Makes the chooser transparent again (a drop it did not take); any thread.
void ClearDropFeedback(UIBackground* chooser);
