// The controls of the parameter panels that messages and parameters point at (a list row's
// "slidercontrol", a parameter's bound control, the rhythm preview's "reditor"): a receiver asks
// here before it touches one, since a rebuild may have deleted it after the message was posted.
#pragma once

#include "framework/PTypes.h"

class Modificator;

enum PanelControlKind : int32 {
	kPanelSlider = 1,
	kPanelFunctionDisplay = 2,
	kPanelRhythmEditor = 3,
};

// Any thread. A control is registered while it lives: by the panel that built it or by its own
// constructor, and unregistered before it is deleted. Each registration gets a serial of its
// own, which messages carry beside the pointer: a control made later at a freed one's address
// is not taken for it.
int32 RegisterPanelControl(const void* control, int32 kind);
void UnregisterPanelControl(const void* control);
// Whether the pointer names a live control of that kind (registered with that serial, when one
// is given).
bool IsPanelControl(const void* control, int32 kind, int32 serial = 0);
int32 PanelControlSerial(const void* control);

// Repaints the function displays that show the parameters of a variation (its kind 7
// parameters' bound controls), skipping those a rebuild has deleted. Window looper thread.
void RedrawFunctionDisplays(Modificator* variation);
