// The application's side of the services the lower layers declare.
#include "ShellServices.h"

#include "composition/Track.h"
#include "framework/PApplication.h"
#include "generators/GeneratorServices.h"
#include "phrases/PhraseServices.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/VstInstance.h"

#include "App.h"

namespace {

// A track's warning becomes an alert on the application looper, whichever thread found it.
class ShellTrackServices : public TrackServices {
public:
	// Null texts become empty strings, so the request has both fields. Without an application the
	// warning is dropped.
	void ShowWarning(const char* title, const char* text) override
	{
		if (gApplication == nullptr)
			return;
		(void)gApplication->PostTypedMessage(kAlertRequest, "s:title",
			title != nullptr ? title : "", "s:msg", text != nullptr ? text : "");
	}
	void SetMidiInputTarget(Track* track, Instrument* instrument) override
	{
		::SetMidiInputTarget(track, nullptr, instrument);
	}
	int32 CountPrograms(VstInstance* instance) override
	{
		// A track without an instance counts as having one program, not none.
		return instance != nullptr ? instance->CountPrograms() : 1;
	}
	const char* InstanceName(VstInstance* instance) override
	{
		return instance != nullptr ? instance->Name() : "";
	}
};

// Looks the engine up at each call instead of keeping it, so phrases get the rate of the engine
// there is now, or the default rate while there is none.
class ShellPhraseAudio : public PhraseAudioService {
public:
	int32 OutputSampleRate() override
	{
		AudioRenderer* engine = AudioRenderer::Engine();
		return engine != nullptr ? engine->SampleRate() : AudioRenderer::kDefaultSampleRate;
	}
};

// Both objects are static because the services are handed their addresses and use them after
// InstallShellServices has returned.
ShellTrackServices sTrackServices;
ShellPhraseAudio sPhraseAudio;

}  // namespace

void InstallShellServices()
{
	InstallGeneratorServices();
	SetTrackServices(&sTrackServices);
	SetPhraseAudioService(&sPhraseAudio);
}
