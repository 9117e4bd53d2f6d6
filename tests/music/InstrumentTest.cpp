// Tests of the instrument description: defaults, function names, the release of its sound
// source and the file-name helpers.
#include "music/Instrument.h"

#include <gtest/gtest.h>

#include "SoundSourceDoubles.h"

using soundtest::FakePluginHost;
using soundtest::FakeSoundFonts;

// Checks the Instrument description on its own, without a database: its defaults, the function
// name table, the release of its sound source and the file-name helpers. The release tests set the
// kind and the instance or font id directly instead of loading, then read the doubles' logs to see
// what Unload and the destructor give back.
TEST(InstrumentTest, Defaults)
{
	Instrument instrument;
	EXPECT_STREQ("", instrument.fName);
	EXPECT_EQ(nullptr, instrument.fRecord);
	EXPECT_EQ(-1, instrument.fProgram);
	EXPECT_EQ(-1, instrument.fBankMSB);
	EXPECT_EQ(-1, instrument.fBankLSB);
	EXPECT_EQ(-1, instrument.fNote);
	EXPECT_EQ(kInstrumentKindMIDI, instrument.fKind);
	EXPECT_EQ(-1, instrument.fSourceIndex);
	EXPECT_EQ(0, instrument.fChunkChannel);
	EXPECT_EQ(-1, instrument.fSoundFontId);
	EXPECT_FALSE(instrument.fBankSelect);
	EXPECT_EQ(DefaultInstrumentChannel(), instrument.ChannelPointer());
	EXPECT_EQ(1, instrument.Channel());
	EXPECT_EQ(nullptr, instrument.GetVstInstance());

	uint8 own = 5;
	instrument.SetChannelPointer(&own);
	EXPECT_EQ(5, instrument.Channel());
	// A null pointer does not leave the instrument without a channel; it returns to the shared
	// default, 1.
	instrument.SetChannelPointer(nullptr);
	EXPECT_EQ(1, instrument.Channel());
}

TEST(InstrumentTest, FunctionNames)
{
	const char* const names[] = {"Solo", "Harmony", "Bass", "Percussion", "Arpeggiated",
		"Sound FX"};
	for (int32 i = 0; i < 6; i++) {
		int32 bit = 0;
		EXPECT_STREQ(names[i], InstrumentFunctionName(i, &bit));
		// Each index stands for one bit, so functions can be combined in a mask: index 2, Bass,
		// gives 4 and index 5 gives 32.
		EXPECT_EQ(1 << i, bit);
	}
	// A marker value, to show that an index outside 0 to 5 leaves the output untouched.
	int32 bit = 77;
	EXPECT_EQ(nullptr, InstrumentFunctionName(6, &bit));
	EXPECT_EQ(nullptr, InstrumentFunctionName(-1, &bit));
	EXPECT_EQ(77, bit);
	EXPECT_STREQ("Bass", InstrumentFunctionName(2, nullptr));
}

TEST(InstrumentTest, UnloadReleasesOnce)
{
	FakePluginHost host;
	FakeSoundFonts soundFonts;

	Instrument plugin;
	plugin.fKind = kInstrumentKindVST;
	plugin.fVstInstance = host.MakeLiveInstance("Synth.dll");
	EXPECT_EQ(plugin.fVstInstance, plugin.GetVstInstance());
	plugin.Unload();
	// The first call clears the pointer, so this one finds nothing to release; a second release
	// would take a use held by someone else.
	plugin.Unload();
	EXPECT_EQ("release Synth.dll\n", host.TakeLog());
	EXPECT_EQ(nullptr, plugin.fVstInstance);

	Instrument font;
	font.fKind = kInstrumentKindSoundFont;
	font.fSoundFontId = 3;
	font.Unload();
	font.Unload();
	EXPECT_EQ("unload 3\n", soundFonts.TakeLog());
	EXPECT_EQ(-1, font.fSoundFontId);

	// The destructor unloads too; a MIDI instrument releases nothing.
	{
		Instrument scoped;
		scoped.fKind = kInstrumentKindSoundFont;
		scoped.fSoundFontId = 4;
		Instrument midi;
		// The kind decides what is released: this id is ignored because the instrument is still a
		// MIDI one, so no "unload 5" appears.
		midi.fSoundFontId = 5;
	}
	EXPECT_EQ("unload 4\n", soundFonts.TakeLog());
	EXPECT_EQ(0, host.LiveUses());
}

// No double exists here, so there is no synthesizer to call; the id must be forgotten all the
// same.
TEST(InstrumentTest, UnloadWithoutServicesForgetsTheSource)
{
	Instrument font;
	font.fKind = kInstrumentKindSoundFont;
	font.fSoundFontId = 2;
	font.Unload();
	EXPECT_EQ(-1, font.fSoundFontId);
}

TEST(InstrumentTest, FileNameParts)
{
	EXPECT_STREQ("c.sf2", GetFileNamePart("C:\\a/b\\c.sf2"));
	EXPECT_STREQ("b.sf2", GetFileNamePart("a/b.sf2"));
	// Either separator counts: a path stored by an older version may hold '\\'.
	EXPECT_STREQ("c.sf2", GetFileNamePart("C:\\a\\b/c.sf2"));
	EXPECT_STREQ("b.sf2", GetFileNamePart("b.sf2"));
	// Without a separator this variant returns null, where GetFileNamePart returns the whole text.
	EXPECT_EQ(nullptr, GetFileNamePartOrNull("b.sf2"));
	EXPECT_STREQ("c.sf2", GetFileNamePartOrNull("a\\c.sf2"));
	// A trailing separator leaves an empty name, not null.
	EXPECT_STREQ("", GetFileNamePart("folder\\"));
}
