// The installed plug-in host and SoundFont synthesizer.
#include "SoundSourceServices.h"

#include <atomic>

namespace {

// Installed on the thread that starts the host or the synthesizer, read by the threads that
// load instruments.
std::atomic<PluginHostService*> sPluginHost{nullptr};
std::atomic<SoundFontService*> sSoundFonts{nullptr};

}  // namespace

void SetPluginHostService(PluginHostService* host)
{
	sPluginHost.store(host, std::memory_order_release);
}

PluginHostService* GetPluginHostService()
{
	return sPluginHost.load(std::memory_order_acquire);
}

void SetSoundFontService(SoundFontService* manager)
{
	sSoundFonts.store(manager, std::memory_order_release);
}

SoundFontService* GetSoundFontService()
{
	return sSoundFonts.load(std::memory_order_acquire);
}
