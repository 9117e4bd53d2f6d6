// The instruments the instrument chooser's tests choose from: a General MIDI file, a SoundFont
// built for the test with its instrument file, and the playback tests' own test instrument
// registered with a real plug-in host, all in an instrument database of a private folder.
#pragma once

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "playback/SoundFontImage.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstTestSupport.h"

constexpr const char* kGeneralMidiFile =
	"#Instrument Database\r\n"
	"name=\"Acoustic Piano\"; kind=\"MIDI\"; _program=0; category=\"Piano\"; function=19; \r\n"
	"name=\"Electric Piano 1\"; kind=\"MIDI\"; _program=4; category=\"Piano\"; function=19; \r\n"
	"name=\"Church Organ\"; kind=\"MIDI\"; _program=19; category=\"Organ\"; function=3; \r\n";

// Records of a group with a subgroup: Strings and Strings/Solo.
constexpr const char* kStringsFile =
	"#Instrument Database\r\n"
	"name=\"Ensemble\"; kind=\"MIDI\"; _program=48; category=\"Strings\"; function=2; \r\n"
	"name=\"Solo Violin\"; kind=\"MIDI\"; _program=40; category=\"Strings\"; function=1; "
	"group=Solo; \r\n";

class InstrumentSources {
public:
	// Without editors the test instrument reports none, so that no editor window is made.
	explicit InstrumentSources(bool editors)
	{
		fFolder.WriteFile("GeneralMIDI.mvINST", kGeneralMidiFile);
		fFolder.WriteFile("Strings.mvINST", kStringsFile);
		fInstruments = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		gInstrumentDB = fInstruments.get();
		(void)fInstruments->ImportInstrumentFile((fFolder / "Strings").c_str(), false);

		fSoundFonts = std::make_unique<SoundFontManager>(1.0f, false, false, nullptr, 48000);
		SetSoundFontService(fSoundFonts.get());
		const std::vector<SoundFontPresetEntry> presets = {{"Warm Pad", 0, 0}, {"Deep Bass", 5, 0}};
		std::vector<int16> tone(4800);
		for (size_t i = 0; i < tone.size(); i++)
			tone[i] = (int16)(8000.0 * std::sin(2.0 * M_PI * 440.0 * (double)i / 48000.0));
		std::vector<uint8> image;
		EXPECT_TRUE(BuildSoundFontImage("Fixture", presets.data(), (int32)presets.size(),
			tone.data(), (int32)tone.size(), 48000, &image));
		fFontPath = fFolder / "fixture.sf2";
		std::ofstream(fFontPath, std::ios::binary)
			.write((const char*)image.data(), (std::streamsize)image.size());
		const int32 font = fSoundFonts->LoadFont(fFontPath.c_str());
		EXPECT_GE(font, 0);
		EXPECT_EQ(fSoundFonts->WriteInstrumentFile(font, fFontPath.c_str(), fFolder.Path().c_str()),
			P_OK);
		EXPECT_EQ(fInstruments->ImportInstrumentFile(fFontPath.c_str(), false), 1);

		if (!editors)
			fPlugin->config.flags &= ~kVstFlagHasEditor;
		fHost = std::make_unique<VstHost>(nullptr);
		EXPECT_EQ(fHost->Start(), P_OK);
		EXPECT_TRUE(fHost->AddPlugin(TestInstrumentPath().c_str(), nullptr, nullptr, nullptr));
		EXPECT_EQ(fInstruments->ImportInstrumentFile(TestInstrumentPath().c_str(), false), 1);
	}

	~InstrumentSources()
	{
		fHost.reset();
		SetSoundFontService(nullptr);
		fSoundFonts.reset();
		gInstrumentDB = nullptr;
		fInstruments.reset();
	}

	InstrumentSources(const InstrumentSources&) = delete;
	InstrumentSources& operator=(const InstrumentSources&) = delete;

	InstrumentDB* Instruments() const { return fInstruments.get(); }
	VstHost* Host() const { return fHost.get(); }
	TestPluginControl* Plugin() const { return fPlugin.Get(); }
	// A description copied from the database's record of that name (nothing loaded).
	Instrument Copy(const char* group, const char* name) const
	{
		Instrument copy;
		if (const Instrument* record = fInstruments->FindInstrument(group, name))
			copy = *record;
		return copy;
	}

	static constexpr const char* kPluginGroup = "melvanta_test_instrument.so";
	static constexpr const char* kFontGroup = "fixture.sf2";

private:
	TempFolder fFolder;
	TestPluginHandle fPlugin;
	std::unique_ptr<InstrumentDB> fInstruments;
	std::unique_ptr<SoundFontManager> fSoundFonts;
	std::unique_ptr<VstHost> fHost;
	std::string fFontPath;
};
