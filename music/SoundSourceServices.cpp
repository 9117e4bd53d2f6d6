// The installed plug-in host and SoundFont synthesizer.
#include "SoundSourceServices.h"

namespace {

PluginHostService* sPluginHost = nullptr;
SoundFontService* sSoundFonts = nullptr;

}  // namespace

void SetPluginHostService(PluginHostService* host)
{
	sPluginHost = host;
}

PluginHostService* GetPluginHostService()
{
	return sPluginHost;
}

void SetSoundFontService(SoundFontService* manager)
{
	sSoundFonts = manager;
}

SoundFontService* GetSoundFontService()
{
	return sSoundFonts;
}
