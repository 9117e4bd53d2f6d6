// The installed instrument outputs.
#include "InstrumentOutputs.h"

#include <atomic>

#include "MidiDevices.h"
#include "SoundFontManager.h"

namespace {

// Holds two replaceable output pointers that are never deleted here; while one is null, its
// getters fall back to SoundFontManager or MidiDevices, so installing null restores the default.
std::atomic<SynthEventSink*> sSynth{nullptr};
std::atomic<MidiDevices*> sMidi{nullptr};

}  // namespace


void SetInstrumentOutputs(SynthEventSink* synth, MidiDevices* midi)
{
	sSynth.store(synth);
	sMidi.store(midi);
}


SynthEventSink* SynthOutput()
{
	SynthEventSink* synth = sSynth.load();
	return synth != nullptr ? synth : SoundFontManager::Instance();
}


MidiDevices* MidiOutput()
{
	MidiDevices* midi = sMidi.load();
	return midi != nullptr ? midi : MidiDevices::Get();
}


// Differs from MidiOutput only in its fallback, Made instead of Get.
MidiDevices* MidiOutputIfMade()
{
	MidiDevices* midi = sMidi.load();
	return midi != nullptr ? midi : MidiDevices::Made();
}
