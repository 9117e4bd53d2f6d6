// The installed playback services of the composition.
#include "CompositionServices.h"

#include <atomic>

namespace {

// Atomic, so threads can read the pointer without a lock; this does not keep the host alive.
std::atomic<CompositionPluginHost*> sPluginHost{nullptr};
std::atomic<int32> sSampleRate{kDefaultAudioSampleRate};

}  // namespace

void SetCompositionPluginHost(CompositionPluginHost* host)
{
	sPluginHost.store(host);
}

CompositionPluginHost* GetCompositionPluginHost()
{
	return sPluginHost.load();
}

void SetAudioSampleRate(int32 rate)
{
	// A rate of 0 or less becomes 44100, so readers always get a positive one.
	sSampleRate.store(rate > 0 ? rate : kDefaultAudioSampleRate);
}

int32 AudioSampleRate()
{
	return sSampleRate.load();
}
