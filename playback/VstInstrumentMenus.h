// The popup menus through which the user picks live plug-in instances, instrument groups and
// presets.
#pragma once

#include "framework/PMessage.h"
#include "framework/PTypes.h"

class PMenu;

// With instances: for each plug-in with live, shareable instances of the open composition, one
// item per instance ('Ins!'), then "New Instance Of %s" ('New!') and a separator. Then one item
// per instrument group ('TRIn'). The number of groups.
int32 BuildVSTiInstanceMenu(PMenu* menu, bool withInstances, const void* openComposition);
// The SoundFont groups only, the selected one marked; items carry the callback and the cookie.
int32 BuildInstrumentGroupMenu(PMenu* menu, PMessageCallback callback, void* cookie,
	const char* selected);
// The group's instruments ('TRPr'), the first of the current preset's name marked; with the add
// item first "Add Current VSTi State As New Preset" ('VSTa') and a separator. 0.
int32 BuildVSTiPresetMenu(PMenu* menu, const char* group, const char* currentPreset,
	bool withAddItem);
