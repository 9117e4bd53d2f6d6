// Wiring of the instruments into the audio engine, and the default SoundFonts.
#include "PlaybackSetup.h"

#include "platform/PlatFile.h"
#include "platform/PlatUserFolder.h"

#include "AudioRenderer.h"
#include "MidiDevices.h"
#include "SoundFontImage.h"
#include "SoundFontManager.h"

namespace {

// Ties the synthesizer and MIDI devices to one engine, unties them again, and picks SoundFont
// files on disk. Attach and detach replace a null argument by the same process-wide object, so a
// caller that passes its own must pass them to both. The lookups share one subfolder of the user's
// data folder and answer failure with an empty string.
constexpr const char* kSoundFontFolder = "Soundfonts";
constexpr const char* kDebianDefaultGM = "/usr/share/sounds/sf2/default-GM.sf2";

}  // namespace


status_t AttachInstrumentsToEngine(AudioRenderer* engine, MidiDevices* midi,
	SoundFontManager* synth)
{
	if (engine == nullptr)
		return P_BAD_VALUE;
	if (midi == nullptr)
		midi = MidiDevices::Get();
	if (synth == nullptr)
		synth = SoundFontManager::Instance();
	if (midi->Scheduler() != nullptr)
		midi->Scheduler()->SetClockSource(engine->DeviceClockSource());
	midi->SetDeviceFrameSource(engine);
	// Matched before the synthesizer joins the engine; a failed change does not stop the attach.
	if (synth->SampleRate() != engine->SampleRate())
		(void)synth->SetSampleRate(engine->SampleRate());
	// After P_ERROR the clock and frame sources set above stay in place until a detach clears
	// them.
	return engine->AddBlockProcessor(synth, kAudioStageSynthesizer) == P_OK ? P_OK : P_ERROR;
}


void DetachInstrumentsFromEngine(AudioRenderer* engine, MidiDevices* midi, SoundFontManager* synth)
{
	if (engine == nullptr)
		return;
	if (midi == nullptr)
		midi = MidiDevices::Get();
	if (synth == nullptr)
		synth = SoundFontManager::Instance();
	engine->RemoveBlockProcessor(synth);
	if (midi->Scheduler() != nullptr)
		midi->Scheduler()->SetClockSource(nullptr);
	midi->SetDeviceFrameSource(nullptr);
}


std::string FindDefaultSoundFont()
{
	std::string user = PlatUserDataFolder();
	if (!user.empty()) {
		// List order is preference, and a user's font wins over an installed one.
		for (const char* leaf : {"FluidR3_GM.sf2", "default-GM.sf2"}) {
			std::string path = user + "/" + kSoundFontFolder + "/" + leaf;
			if (PlatEntryKindOf(path.c_str()) == kPlatFileEntry)
				return path;
		}
	}
	for (const char* path : {kDefaultGMSoundFont, kDebianDefaultGM}) {
		if (PlatEntryKindOf(path) == kPlatFileEntry)
			return path;
	}
	return std::string();
}


std::string EnsureUserClickSoundFont()
{
	std::string user = PlatUserDataFolder();
	if (user.empty())
		return std::string();
	std::string folder = user + "/" + kSoundFontFolder;
	// Parent first, then subfolder; each is made only when it is not a directory yet.
	if (PlatEntryKindOf(user.c_str()) != kPlatDirectoryEntry && !PlatMakeDirectory(user.c_str()))
		return std::string();
	if (PlatEntryKindOf(folder.c_str()) != kPlatDirectoryEntry
		&& !PlatMakeDirectory(folder.c_str()))
		return std::string();
	std::string path = folder + "/" + kClickSoundFontName;
	return EnsureClickSoundFont(path.c_str()) == P_OK ? path : std::string();
}
