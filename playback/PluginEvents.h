// The plug-in instance's two event lists as the song player and the live dispatch reach them:
// the block list (the events of the block being rendered) and the timed list (events at
// absolute device times, under the instance's event lock). By default the instance's own lists;
// tests install a service of their own.
#pragma once

#include "framework/PTypes.h"

class EventBuffer;
class PLocker;
class VstInstance;

class PluginEventService {
public:
	virtual ~PluginEventService() = default;

	// Render thread, within a block (the list is the render thread's alone).
	virtual EventBuffer* BlockList(VstInstance* instance) = 0;
	// Guarded by EventLock.
	virtual EventBuffer* TimedList(VstInstance* instance) = 0;
	virtual PLocker* EventLock(VstInstance* instance) = 0;
};

// Null restores the instances' own lists.
void SetPluginEventService(PluginEventService* service);
PluginEventService* GetPluginEventService();
