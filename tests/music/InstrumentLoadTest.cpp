// Tests of instrument sound-source loading against doubles of the plug-in host and the
// SoundFont synthesizer.
#include "music/Instrument.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "music/InstrumentDB.h"
#include "music/WholeFile.h"

#include "RecordTestSupport.h"
#include "SoundSourceDoubles.h"

using recordtest::TempFolder;
using recordtest::WriteBytes;
using soundtest::FakePluginHost;
using soundtest::FakeSoundFonts;

namespace {

// Runs Instrument's load paths and compares the text logs kept by the plug-in host and synthesizer
// doubles with the expected calls, so both which calls happen and their order are checked. The
// fixture registers two plug-in paths and one font folder, and OpenDatabase publishes a database
// built in a temporary folder through gInstrumentDB for the tests that need stored records.
// TakeLog hands over the log and empties it, so each expectation covers just the calls since the
// previous take.
const char* const kPluginFile =
	"vstiplugin=\"C:\\Plugins\\Synth.dll\"; create_new_instance=0; preset_selection=0; "
	"sort=0; group=0; \r\n"
	"name=\"Lead\"; kind=\"VSTICHUNK\"; _chunk=\"Synth-Lead.mvVSTI\"; _chunkchn=3; "
	"_program=0; \r\n"
	"name=\"Pad\"; kind=\"VSTI\"; _program=4; \r\n";

// The bank fields keep their defaults, so loading this source logs a plain "program" call; a test
// that wants a "bank" call sets fBankSelect itself.
Instrument PluginSource(const char* file, int32 program)
{
	Instrument source;
	StrCopy(source.fName, "Plugin");
	source.fKind = kInstrumentKindVST;
	StrCopy(source.fFileName, file);
	source.fProgram = program;
	return source;
}

// fBankSelect stays false here, yet the bank still reaches the synthesizer: program 3 and bank 8
// give "select 100 3 8".
Instrument SoundFontSource(const char* file, int32 program, int32 bank)
{
	Instrument source;
	StrCopy(source.fName, "Font");
	source.fKind = kInstrumentKindSoundFont;
	source.fSourceIndex = 0;
	StrCopy(source.fFileName, file);
	source.fProgram = program;
	source.fBankMSB = bank;
	return source;
}

class InstrumentLoadTest : public testing::Test {
protected:
	void SetUp() override
	{
		fHost.fPaths.push_back("C:\\Plugins\\Synth.dll");
		fHost.fPaths.push_back("C:\\Plugins\\Other.dll");
		fSoundFonts.fFolders.push_back("C:\\Fonts");
	}

	// Runs before the fixture's members are destroyed, so the global pointer is cleared while
	// fDatabase still exists and cannot dangle into the next test.
	void TearDown() override { gInstrumentDB = nullptr; }

	// The instrument database with the plug-in file of Synth.dll and its stored state.
	void OpenDatabase(bool withState)
	{
		WriteBytes(fFolder.File("Synth.dll.mvINST"), kPluginFile);
		// Without this file the Lead record still names Synth-Lead.mvVSTI, which is how the tests
		// get a record whose state is missing.
		if (withState)
			WriteBytes(fFolder.File("Synth-Lead.mvVSTI"), "STATE");
		fDatabase = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		fDatabase->SetFlag(kDBNoAutoSave, true);
		// The path is given without the .mvINST ending of the file written above.
		ASSERT_EQ(1, fDatabase->LoadInstrumentFile(fFolder.File("Synth.dll").c_str(), false));
		gInstrumentDB = fDatabase.get();
		fHost.TakeLog();
	}

	// Members are destroyed in reverse order: the database goes first, then the doubles, and the
	// folder with its files last.
	TempFolder fFolder;
	FakePluginHost fHost;
	FakeSoundFonts fSoundFonts;
	std::unique_ptr<InstrumentDB> fDatabase;
};

}  // namespace

TEST_F(InstrumentLoadTest, NullAndSelfSources)
{
	Instrument instrument;
	Instrument source = SoundFontSource("a.sf2", 3, 0);
	ASSERT_EQ(nullptr, instrument.Load(&source, nullptr, 7));
	EXPECT_EQ(100, instrument.fSoundFontId);
	// Drops the load and select lines, so the empty log expected below proves that none of the
	// following calls reached the synthesizer.
	fSoundFonts.TakeLog();

	// A null source keeps what is loaded and only empties the names.
	EXPECT_EQ(nullptr, instrument.Load(nullptr, nullptr, 7));
	EXPECT_STREQ("", instrument.fName);
	EXPECT_STREQ("", instrument.fFileName);
	EXPECT_EQ(100, instrument.fSoundFontId);
	// Source and target are the same object here; unloading before copying would lose the font, so
	// the call has to leave everything as it is.
	EXPECT_EQ(nullptr, instrument.Load(&instrument, nullptr, 7));
	EXPECT_EQ(nullptr, instrument.LoadSoundFont(&instrument, nullptr, 7));
	EXPECT_EQ("", fSoundFonts.TakeLog());
	EXPECT_EQ(100, instrument.fSoundFontId);
}

TEST_F(InstrumentLoadTest, SamePluginKeepsItsInstance)
{
	uint8 channel = 2;
	Instrument instrument;
	instrument.SetChannelPointer(&channel);
	Instrument first = PluginSource("Synth.dll", 1);
	ASSERT_EQ(nullptr, instrument.Load(&first, this, 5));
	EXPECT_EQ("get Synth.dll 5 owned\nprogram Synth.dll 1\n", fHost.TakeLog());
	VstInstance* instance = instrument.GetVstInstance();
	ASSERT_NE(nullptr, instance);

	// Only program and bank change, on this instrument's channel.
	Instrument second = PluginSource("Synth.dll", 9);
	// With fBankSelect set, program and bank travel in one "bank" call: program 9, bank 1 and 2,
	// and channel 2 written zero-based as "ch 1".
	second.fBankSelect = true;
	second.fBankMSB = 1;
	second.fBankLSB = 2;
	ASSERT_EQ(nullptr, instrument.Load(&second, this, 5));
	EXPECT_EQ("bank Synth.dll 9 1 2 ch 1\n", fHost.TakeLog());
	EXPECT_EQ(instance, instrument.GetVstInstance());
	EXPECT_EQ(&channel, instrument.ChannelPointer());
	EXPECT_EQ(9, instrument.fProgram);
	// Still one use: loading the same plug-in again must not take a second reference, or the later
	// release would leave the instance alive.
	EXPECT_EQ(1, fHost.Uses(instance));

	// Another plug-in: the new instance is asked for before the old one goes.
	Instrument other = PluginSource("Other.dll", 0);
	ASSERT_EQ(nullptr, instrument.Load(&other, this, 5));
	EXPECT_EQ("get Other.dll 5 owned\nrelease Synth.dll\nprogram Other.dll 0\n", fHost.TakeLog());
	EXPECT_EQ(0, fHost.Uses(instance));
	EXPECT_STREQ("Other.dll", instrument.fFileName);
}

// The new instance is requested before anything is given up, so a failed request can return its
// message with the old instance and description untouched.
TEST_F(InstrumentLoadTest, FailingPluginLeavesThePlayingOneAlone)
{
	Instrument instrument;
	Instrument first = PluginSource("Synth.dll", 1);
	ASSERT_EQ(nullptr, instrument.Load(&first, nullptr, 1));
	VstInstance* instance = instrument.GetVstInstance();

	fHost.fFailing.push_back("Broken.dll");
	Instrument broken = PluginSource("Broken.dll", 0);
	EXPECT_STREQ("Cannot load Broken.dll", instrument.Load(&broken, nullptr, 1));
	EXPECT_EQ(instance, instrument.GetVstInstance());
	EXPECT_STREQ("Synth.dll", instrument.fFileName);

	// From a MIDI instrument the description is taken, without an instance.
	Instrument midi;
	EXPECT_STREQ("Cannot load Broken.dll", midi.Load(&broken, nullptr, 1));
	// The kind says VST although no instance exists, so code that needs the plug-in has to test
	// GetVstInstance, not fKind.
	EXPECT_EQ(kInstrumentKindVST, midi.fKind);
	EXPECT_STREQ("Broken.dll", midi.fFileName);
	EXPECT_EQ(nullptr, midi.GetVstInstance());
}

// Negative owner ids without a track select a preview channel, 32 plus the id: -1 gives 31 and -4
// gives 28. The synthesizer is told the zero-based number, 30 and 27.
TEST_F(InstrumentLoadTest, SoundFontPreviewsPlayOnTheLastChannels)
{
	Instrument source = SoundFontSource("Piano.sf2", 3, 8);
	const struct {
		int32 ownerId;
		int32 channel;
	} previews[] = {{-1, 31}, {-2, 30}, {-3, 29}, {-4, 28}};
	for (const auto& preview : previews) {
		Instrument instrument;
		ASSERT_EQ(nullptr, instrument.Load(&source, nullptr, preview.ownerId));
		EXPECT_EQ(preview.channel, instrument.Channel());
		EXPECT_EQ("load 0 Piano.sf2\nselect 100 3 8 ch " + std::to_string(preview.channel - 1)
				+ "\n",
			fSoundFonts.TakeLog());
		instrument.Unload();
		EXPECT_EQ("unload 100\n", fSoundFonts.TakeLog());
	}

	// A track keeps its own channel.
	uint8 channel = 4;
	Instrument track;
	track.SetChannelPointer(&channel);
	// Owner id -3 would mean channel 29 for a preview, but this instrument has its own channel
	// pointer and an owner, so channel 4 stays and is sent as "ch 3".
	ASSERT_EQ(nullptr, track.Load(&source, this, -3));
	EXPECT_EQ("load 0 Piano.sf2\nselect 100 3 8 ch 3\n", fSoundFonts.TakeLog());
	EXPECT_EQ(&channel, track.ChannelPointer());
	EXPECT_EQ(1, fSoundFonts.fUses[100]);
	track.Unload();
	EXPECT_EQ(0, fSoundFonts.fUses[100]);
}

TEST_F(InstrumentLoadTest, SoundFontWithoutChannelOrFont)
{
	// An instrument set to no channel still loads its font and keeps the id; just the select call
	// is left out.
	uint8 none = kInstrumentNoChannel;
	Instrument instrument;
	instrument.SetChannelPointer(&none);
	Instrument source = SoundFontSource("Piano.sf2", 3, 0);
	ASSERT_EQ(nullptr, instrument.Load(&source, this, 1));
	EXPECT_EQ("load 0 Piano.sf2\n", fSoundFonts.TakeLog());
	EXPECT_EQ(100, instrument.fSoundFontId);

	fSoundFonts.fFailing = "Missing.sf2";
	Instrument missing = SoundFontSource("Missing.sf2", 1, 0);
	Instrument silent;
	// Unlike a failing plug-in, a failing font is not reported as an error: Load returns null, and
	// the id of -1 is what shows that nothing will sound.
	ASSERT_EQ(nullptr, silent.Load(&missing, this, 1));
	EXPECT_EQ(-1, silent.fSoundFontId);
	EXPECT_EQ("load 0 Missing.sf2\n", fSoundFonts.TakeLog());
}

TEST_F(InstrumentLoadTest, LoadSoundFontVariant)
{
	Instrument instrument;
	Instrument plugin = PluginSource("Synth.dll", 2);
	ASSERT_EQ(nullptr, instrument.Load(&plugin, nullptr, -1));
	fHost.TakeLog();

	// No preview channel here, and the plug-in it held goes.
	Instrument source = SoundFontSource("Piano.sf2", 5, 0);
	EXPECT_EQ(nullptr, instrument.LoadSoundFont(&source, nullptr, -1));
	EXPECT_EQ("release Synth.dll\n", fHost.TakeLog());
	// Load would have moved owner id -1 to channel 31; this variant stays on the shared default
	// channel 1, sent as "ch 0".
	EXPECT_EQ("load 0 Piano.sf2\nselect 100 5 0 ch 0\n", fSoundFonts.TakeLog());
	EXPECT_EQ(1, instrument.Channel());

	// A plug-in source is copied but never opened.
	EXPECT_EQ(nullptr, instrument.LoadSoundFont(&plugin, nullptr, -1));
	EXPECT_EQ("", fHost.TakeLog());
	EXPECT_EQ(nullptr, instrument.GetVstInstance());
	EXPECT_EQ(nullptr, instrument.LoadSoundFont(nullptr, nullptr, -1));
	EXPECT_STREQ("", instrument.fName);
}

TEST_F(InstrumentLoadTest, StoredPluginStateIsRestored)
{
	OpenDatabase(true);
	uint8 channel = 1;
	Instrument instrument;
	instrument.SetChannelPointer(&channel);
	Instrument* lead = fDatabase->FindInstrument("Synth.dll", "Lead");
	ASSERT_NE(nullptr, lead);

	// A source with a state always gets an instance of its own.
	ASSERT_EQ(nullptr, instrument.Load(lead, this, 8));
	// The log says "create", not the "get" of a source without a state, because restoring a state
	// into a shared instance would change the sound of its other users.
	EXPECT_EQ("create Synth.dll 8 1\nstate Synth.dll STATE\n", fHost.TakeLog());
	// The record's _chunkchn=3 was written through the channel pointer into the test's own
	// variable.
	EXPECT_EQ(3, channel);
	EXPECT_NE(nullptr, instrument.GetVstInstance());
	EXPECT_EQ(lead->fRecord, instrument.fRecord);
}

TEST_F(InstrumentLoadTest, LargeStatesAreRestoredAndFailuresReported)
{
	// Starts without a state file, since the test writes its own versions of it below.
	OpenDatabase(false);
	uint8 channel = 1;
	Instrument instrument;
	instrument.SetChannelPointer(&channel);
	Instrument* lead = fDatabase->FindInstrument("Synth.dll", "Lead");
	ASSERT_NE(nullptr, lead);

	// A state beyond the limit of the small whole files still reaches the plug-in.
	std::string big((size_t)kWholeFileLimit + 1, 's');
	WriteBytes(fFolder.File("Synth-Lead.mvVSTI"), big);
	ASSERT_EQ(nullptr, instrument.Load(lead, this, 8));
	EXPECT_EQ("create Synth.dll 8 1\nstate Synth.dll " + std::to_string(big.size()) + " bytes\n",
		fHost.TakeLog());
	EXPECT_EQ(3, channel);

	// A state the plug-in refuses: the instance stays, in its default state, and the caller
	// is told.
	channel = 1;
	// The channel goes back to 1 first, so the check below can show that a refused state does not
	// apply the stored channel 3.
	fHost.fRefuseState = true;
	WriteBytes(fFolder.File("Synth-Lead.mvVSTI"), "STATE");
	// Here an error message comes with a usable instance, so a non-null result does not mean that
	// nothing was loaded.
	EXPECT_STREQ("Cannot restore the stored state of Synth.dll", instrument.Load(lead, this, 8));
	// On the "create" path the old instance is released before the new one is made, the reverse of
	// the order on the "get" path.
	EXPECT_EQ("release Synth.dll\ncreate Synth.dll 8 1\nstate Synth.dll STATE\n", fHost.TakeLog());
	EXPECT_NE(nullptr, instrument.GetVstInstance());
	EXPECT_EQ(1, channel);

	// A state file named outside the database folder is never read.
	Instrument outside = *lead;
	StrCopy(outside.fChunkFile, "../Synth-Lead.mvVSTI");
	EXPECT_STREQ("Cannot restore the stored state of Synth.dll",
		instrument.Load(&outside, this, 8));
	// The log has no "state" line: the name is rejected before the plug-in sees any data. The load
	// reports this, whereas a state file that is merely absent is no error.
	EXPECT_EQ("release Synth.dll\ncreate Synth.dll 8 1\n", fHost.TakeLog());
	instrument.Unload();
	EXPECT_EQ(0, fHost.LiveUses());
}

TEST_F(InstrumentLoadTest, MissingStateStillLoads)
{
	OpenDatabase(false);
	uint8 channel = 1;
	Instrument instrument;
	instrument.SetChannelPointer(&channel);
	ASSERT_EQ(nullptr, instrument.Load(fDatabase->FindInstrument("Synth.dll", "Lead"), this, 8));
	EXPECT_EQ("create Synth.dll 8 1\n", fHost.TakeLog());
	// The stored channel 3 belongs to the state; with no state restored, the track's channel stays
	// at 1.
	EXPECT_EQ(1, channel);
	EXPECT_NE(nullptr, instrument.GetVstInstance());
}

TEST_F(InstrumentLoadTest, LoadVstPluginByName)
{
	OpenDatabase(false);
	Instrument instrument;
	// Without a source the first record of the plug-in's group is taken.
	ASSERT_EQ(nullptr, instrument.LoadVstPlugin("Synth.dll", nullptr, -2, nullptr));
	EXPECT_STREQ("Lead", instrument.fName);
	EXPECT_EQ("create Synth.dll -2 1\n", fHost.TakeLog());

	Instrument* pad = fDatabase->FindInstrument("Synth.dll", "Pad");
	ASSERT_EQ(nullptr, instrument.LoadVstPlugin("Synth.dll", nullptr, -2, pad));
	// Pad has no state file, yet loading by name still makes a new instance instead of keeping the
	// one of the same plug-in; its program 4 is then selected.
	EXPECT_EQ("release Synth.dll\ncreate Synth.dll -2 1\nprogram Synth.dll 4\n", fHost.TakeLog());

	EXPECT_STREQ("Invalid Instrument Selected",
		instrument.LoadVstPlugin("Unknown.dll", nullptr, -2, nullptr));
	// In contrast to a failed Load, an unknown name leaves nothing behind: the earlier instance is
	// gone and the description is empty.
	EXPECT_EQ(nullptr, instrument.GetVstInstance());
	EXPECT_STREQ("", instrument.fName);

	fHost.fFailing.push_back("Synth.dll");
	EXPECT_STREQ("Cannot load Synth.dll", instrument.LoadVstPlugin("Synth.dll", nullptr, -2, pad));
	EXPECT_EQ(nullptr, instrument.GetVstInstance());
	// A null file name is no error; it returns null and opens nothing.
	EXPECT_EQ(nullptr, instrument.LoadVstPlugin(nullptr, nullptr, -2, pad));
	EXPECT_EQ(0, fHost.LiveUses());
}

TEST_F(InstrumentLoadTest, AttachVstInstance)
{
	OpenDatabase(false);
	// The live instance starts with one use, which stands for its existing holder.
	VstInstance* live = fHost.MakeLiveInstance("C:\\Plugins\\Synth.dll");
	{
		uint8 channel = 6;
		Instrument instrument;
		instrument.SetChannelPointer(&channel);
		ASSERT_EQ(nullptr, instrument.AttachVstInstance(live, this, 3));
		EXPECT_EQ(live, instrument.GetVstInstance());
		EXPECT_STREQ("Lead", instrument.fName);
		EXPECT_EQ(&channel, instrument.ChannelPointer());
		// Attaching adds a use of its own, and the destructor at the end of this block gives back
		// that one alone, so the first holder's instance survives.
		EXPECT_EQ(2, fHost.Uses(live));
	}
	EXPECT_EQ(1, fHost.Uses(live));

	Instrument stranger;
	VstInstance* unknown = fHost.MakeLiveInstance("Unknown.dll");
	EXPECT_STREQ("Invalid Instrument Selected", stranger.AttachVstInstance(unknown, this, 3));
	EXPECT_EQ(nullptr, stranger.GetVstInstance());
	EXPECT_EQ(nullptr, stranger.AttachVstInstance(nullptr, this, 3));
	// A refused attach must not keep a use: the count is still the one from MakeLiveInstance.
	EXPECT_EQ(1, fHost.Uses(unknown));
}

// This preview has no channel pointer of its own, so it points at the default channel shared by
// all such instruments. Writing the stored channel 3 there would move every one of them, so the
// state is restored and the channel left at 1.
TEST_F(InstrumentLoadTest, StoredStateNeverChangesSharedChannels)
{
	OpenDatabase(true);
	Instrument preview;
	ASSERT_EQ(nullptr, preview.Load(fDatabase->FindInstrument("Synth.dll", "Lead"), nullptr, -1));
	EXPECT_EQ("create Synth.dll -1 1\nstate Synth.dll STATE\n", fHost.TakeLog());
	EXPECT_EQ(1, preview.Channel());
	EXPECT_EQ(1, *DefaultInstrumentChannel());
}
