// What the choosers share for drags that hover over them: the parts inside a chooser pass the
// drag's hover on to it, so that the feedback shows wherever the drag is over the chooser.
#pragma once

#include "framework/PTypes.h"

class UIElement;

// Drop feedback colours: the chooser's own kind, any other kind, and none.
constexpr uint32 kDropFeedbackInstrument = 0xFFBBBBBB;
constexpr uint32 kDropFeedbackScale = 0xFF99BBDD;
constexpr uint32 kDropFeedbackOther = 0xFFDDBBBB;
constexpr uint32 kChooserTransparent = 0x00FFFFFF;

// Installs a move handler on part that hands the chooser every move that carries a drag (as an
// entry) and every exit; the part still handles its moves itself.
void ForwardDragHovers(UIElement* part, UIElement* chooser);
