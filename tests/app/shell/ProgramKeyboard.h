// A MIDI keyboard of the test's own for the real program: a JACK MIDI client made before the
// program starts, stored as the program's MIDI input so that the program opens it, and its
// output to the program's input port once the program has made that port.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PPreferenceFile.h"
#include "platform/PlatJackMidi.h"

#include "SoundTestSupport.h"

// The settings of a first start that has been seen already, with the keyboard as MIDI input,
// written into the program's folder.
inline void WriteKeyboardSettings(const std::string& folder, const PlatJackMidi& keyboard)
{
	PPreferenceFile settings("settings", (folder + "/SettingsV2").c_str(), true);
	settings.SetString("midiin", keyboard.OutputPortName().c_str(), true);
	settings.SetInt32("firsttime", 0, true);
	settings.SetInt32("firsttimeV2", 0, true);
	settings.SetString("lastver", "2.2", true);
	ASSERT_EQ(settings.Save(), P_OK);
}

// The keyboard's output to the program's MIDI input port; null when the port does not come in
// time.
inline std::unique_ptr<PlatMidiOutput> OpenProgramInput(PlatJackMidi& keyboard)
{
	std::unique_ptr<PlatMidiOutput> keys;
	char name[256];
	(void)WaitUntil(
		[&] {
			for (int32 i = 0; keys == nullptr && i < keyboard.CountOutputs(); i++) {
				if (keyboard.OutputName(i, name, sizeof(name))
					&& std::string(name).find("midi_in") != std::string::npos
					&& std::string(name).rfind("Melvanta", 0) == 0)
					keys.reset(keyboard.OpenOutput(i));
			}
			return keys != nullptr;
		},
		10000);
	return keys;
}
