// The audio output's changes on the application looper: the settings pages' requests (output
// API, device, channel pair, sample rate, buffer length) and the driver's notices, which the
// editor window forwards so that a device is never changed on a driver's thread.
#include "App.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIWindow.h"

#include "EditorWindow.h"

namespace {

// The driver path (JACK, stored by older settings as "ASIO").
bool IsDriverApi(const char* name)
{
	return strstr(name, "ASIO") != nullptr || strcmp(name, kDriverApiName) == 0;
}

// The wave path (ALSA), which takes a fixed buffer length.
bool IsWaveApi(const char* name)
{
	return strstr(name, "MME") != nullptr || strstr(name, "DirectSound") != nullptr
		|| strcmp(name, kWaveApiName) == 0;
}

// How often a gone JACK server is looked for.
constexpr auto kServerProbeInterval = std::chrono::milliseconds(250);

// While the JACK server is gone, a thread of its own asks the application looper, which opens
// devices, to look for it again at every interval. Nothing else runs on it.
class ServerWatch {
public:
	void Start()
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fThread.joinable())
			return;
		fRunning = true;
		fThread = std::thread([this] { _Run(); });
	}
	// Not from the watch's own thread.
	void Stop()
	{
		{
			std::lock_guard<std::mutex> hold(fLock);
			fRunning = false;
		}
		fWake.notify_all();
		if (fThread.joinable())
			fThread.join();
	}

private:
	void _Run()
	{
		std::unique_lock<std::mutex> hold(fLock);
		while (fRunning) {
			if (fWake.wait_for(hold, kServerProbeInterval, [this] { return !fRunning; }))
				break;
			if (gApplication != nullptr)
				(void)gApplication->PostWhat(kAudioServerProbe);
		}
	}

	std::mutex fLock;
	std::condition_variable fWake;
	std::thread fThread;
	bool fRunning = false;
};

ServerWatch& TheServerWatch()
{
	// Never destroyed: the quit stops it first.
	static ServerWatch* sWatch = new ServerWatch();
	return *sWatch;
}

void Reopen(EditorWindow* editor, bool tellFailure)
{
	EditorPreferences& prefs = editor->Prefs();
	AudioRenderer* engine = editor->AudioEngine();
	if (engine->OpenDevice(prefs.hostapi, prefs.audiodevice, prefs.samplerate, prefs.millisecs,
			prefs.asiochannel, true)
			!= P_OK
		&& tellFailure) {
		char text[512];
		snprintf(text, sizeof(text), AudioRenderer::kDeviceErrorFormat, prefs.audiodevice);
		UIAlert* alert = new UIAlert("Audio Error", text, kAlertIconWarning, "OK");
		(void)alert->Go(editor->Window());
	}
}

}  // namespace

bool App::HandleAudioMessage(PMessage* message)
{
	switch (message->what) {
		case kAudioChannelRequest:
		case kAudioDeviceRequest:
		case kAudioApiRequest:
		case kAudioPanelRequest:
		case kAudioResetNotice:
		case kAudioBufferSizeNotice:
		case kAudioSampleRateNotice:
		case kSampleRateRequest:
		case kBufferLengthRequest:
		case kAudioServerProbe:
			break;
		default:
			return false;
	}
	EditorWindow* editor = EditorWindow::Instance();
	if (editor == nullptr || editor->AudioEngine() == nullptr)
		return true;
	EditorPreferences& prefs = editor->Prefs();
	AudioRenderer* engine = editor->AudioEngine();
	const char* name = message->GetString("Name");
	switch (message->what) {
		case kAudioChannelRequest:
			prefs.asiochannel = message->GetInt32("channel");
			Reopen(editor, true);
			break;
		case kAudioDeviceRequest:
			if (name == nullptr || strcmp(name, prefs.audiodevice) == 0)
				return true;
			StrCopy(prefs.audiodevice, name, sizeof(prefs.audiodevice));
			if (IsDriverApi(prefs.hostapi))
				prefs.samplerate = prefs.millisecs = 0;
			Reopen(editor, true);
			break;
		case kAudioApiRequest:
			if (name == nullptr || strcmp(name, prefs.hostapi) == 0)
				return true;
			StrCopy(prefs.hostapi, name, sizeof(prefs.hostapi));
			prefs.audiodevice[0] = '\0';
			if (IsWaveApi(name))
				prefs.millisecs = 30;
			if (IsDriverApi(name) && (GetModifierKeys() & kPlatModControl) == 0)
				prefs.samplerate = prefs.millisecs = 0;
			Reopen(editor, true);
			break;
		case kAudioPanelRequest:
			(void)engine->OpenControlPanel();
			break;
		case kAudioResetNotice:
		case kAudioBufferSizeNotice:
		case kAudioSampleRateNotice: {
			const bool onJack = !engine->IsNotAsio();
			engine->ResetAsio(0, 0);
			prefs.samplerate = prefs.millisecs = 0;
			// The server went away: the sound comes back when it does.
			if (onJack && engine->IsNotAsio())
				TheServerWatch().Start();
			break;
		}
		case kAudioServerProbe:
			if (!engine->IsNotAsio()) {
				TheServerWatch().Stop();
				return true;
			}
			if (!engine->RefreshDrivers()
				|| engine->OpenDevice(kDriverApiName, prefs.audiodevice, prefs.samplerate,
					   prefs.millisecs, prefs.asiochannel, true)
					!= P_OK)
				return true;
			TheServerWatch().Stop();
			// The MIDI ports come back on the sound's new client, with their connections.
			(void)MidiDevices::Get()->RejoinJack();
			break;
		case kSampleRateRequest:
		case kBufferLengthRequest:
			if (message->what == kSampleRateRequest)
				prefs.samplerate = message->GetInt32("rate");
			else
				prefs.millisecs = message->GetInt32("fpb");
			if (engine->IsNotAsio())
				Reopen(editor, false);
			else
				engine->ResetAsio(prefs.samplerate, prefs.millisecs);
			break;
	}
	// Every change above may have moved the engine's rate.
	editor->FollowEngineSampleRate();
	editor->UpdateSoundStatus();
	return true;
}

void App::StopServerWatch()
{
	TheServerWatch().Stop();
}
