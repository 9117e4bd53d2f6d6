// The audio engine on a JACK server as the program plays through it, for the benchmarks that
// listen to it from outside: the built-in synthesizer with the General MIDI font is the engine's
// stage and the instruments' output before the device opens, and goes again at the end.
#pragma once

#include <cstdlib>

#include "composition/CompositionServices.h"
#include "playback/AudioRenderer.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/SoundFontManager.h"

#include "JackBenchSupport.h"

namespace bench {

struct JackEngine {
	JackEngine(const char* server, float gain) : synth(gain, false, false, nullptr, kJackRate)
	{
		setenv("JACK_DEFAULT_SERVER", server, 1);
		engine.InitAsio(nullptr);
		font = synth.LoadFont(kDefaultGMSoundFont);
		SetInstrumentOutputs(&synth, &midi);
		(void)engine.AddBlockProcessor(&synth, kAudioStageSynthesizer);
		open = engine.OpenDevice("JACK", server, 0, 0, 0, true) == P_OK;
		if (!open)
			return;
		const int32 rate = engine.SampleRate();
		SetAudioSampleRate(rate);
		if (rate != kJackRate)
			(void)synth.SetSampleRate(rate);
		engine.DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)ports[0]);
		engine.DriverHost()->Command(kAsioOutputChannelName, 1, (intptr_t)ports[1]);
	}
	~JackEngine()
	{
		engine.CloseDevice();
		engine.ClearSources();
		engine.RemoveBlockProcessor(&synth);
		SetInstrumentOutputs(nullptr, nullptr);
	}

	JackEngine(const JackEngine&) = delete;
	JackEngine& operator=(const JackEngine&) = delete;

	AudioRenderer engine;
	SoundFontManager synth;
	MidiDevices midi{false};
	int32 font = -1;
	bool open = false;
	// The engine's two output ports, by their JACK names.
	char ports[2][32] = {};
};

}  // namespace bench
