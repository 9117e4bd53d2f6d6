// The installed inspector host and the harmless one.
#include "InspectorHost.h"

#include <atomic>

#include "music/Instrument.h"
#include "playback/MidiDevices.h"
#include "playback/SoundFontManager.h"

namespace {

// Keeps the one installed host in an atomic pointer and hands it out through Inspectors(), with a
// plain InspectorHost standing in while none is set, so callers need no null test.
InspectorHost sQuietHost;
std::atomic<InspectorHost*> sHost{nullptr};

}  // namespace

void InspectorHost::SendProgram(const Instrument* instrument, int32 channel)
{
	// Channels count from 1 here and from 0 in both calls below: channel 10 is sent as 9.
	if (instrument == nullptr || channel < 1 || channel > 16)
		return;
	if (instrument->fKind == kInstrumentKindMIDI)
		MidiDevices::Get()->SendProgramChange(channel - 1, instrument->fProgram);
	else if (instrument->fKind == kInstrumentKindSoundFont && instrument->fSoundFontId >= 0)
		SoundFontManager::Instance()->SelectProgram(instrument->fSoundFontId,
			instrument->fProgram, instrument->fBankMSB, channel - 1);
}

InspectorHost* Inspectors()
{
	InspectorHost* host = sHost.load(std::memory_order_acquire);
	return host != nullptr ? host : &sQuietHost;
}

void SetInspectorHost(InspectorHost* host)
{
	// Pairs with the acquire load above: a thread that sees the pointer also sees the host's
	// setup.
	sHost.store(host, std::memory_order_release);
}
