// The plug-in instance's two event lists as the song player and the live dispatch reach them:
// the block list (the events of the block being rendered) and the timed list (events at
// absolute device times, under the instance's event lock). The plug-in host installs the
// service; without one, plug-in instruments receive nothing.
#pragma once

#include "framework/PTypes.h"

class EventBuffer;
class PLocker;
class VstInstance;

class PluginEventService {
public:
	virtual ~PluginEventService() = default;

	// Render thread, renderer lock held.
	virtual EventBuffer* BlockList(VstInstance* instance) = 0;
	// Guarded by EventLock.
	virtual EventBuffer* TimedList(VstInstance* instance) = 0;
	virtual PLocker* EventLock(VstInstance* instance) = 0;
};

void SetPluginEventService(PluginEventService* service);
PluginEventService* GetPluginEventService();
