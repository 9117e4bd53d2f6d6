// The instrument file written for a plug-in, and the instance, group and preset menus.
#include "playback/VstInstrumentFile.h"

#include <memory>
#include <string>
#include <vector>

#include <string.h>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstInstrumentMenus.h"

#include "VstTestSupport.h"

namespace {

// Checks the instrument file writer by its text and by importing that text again, and the menu
// builders by the items they make. The fixture points the global database at a temporary folder,
// which is where the writer puts its file. A test that wants another plug-in setup changes
// fPlugin's config before it creates an instance. WriteAndReadLines then loads the plug-in, writes
// the file and hands back its lines.
class VstInstrumentFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fInstruments = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		gInstrumentDB = fInstruments.get();
	}

	void TearDown() override
	{
		// The global goes first, so that it does not point at a destroyed database.
		gInstrumentDB = nullptr;
		fInstruments.reset();
	}

	std::vector<std::string> WriteAndReadLines(bool multiChannel)
	{
		VstInstance instance(TestInstrumentPath().c_str(), kVstLoadInstrument | kVstLoadNoEditor);
		EXPECT_EQ(instance.Status(), 0);
		// kPath need not exist: the instance was loaded from the real library, and the path given
		// here only goes into the text and, by its part after the last backslash, into the file's
		// name. The checks are EXPECT because ASSERT needs a function that returns void.
		EXPECT_EQ(WriteVstInstrumentFile(kPath, &instance, multiChannel, nullptr, nullptr), P_OK);
		std::string text = fFolder.ReadFile("melvanta_test_instrument.so.mvINST");
		std::vector<std::string> lines;
		size_t start = 0;
		// start moves past each CR LF, so it ends at the text's size only if the last line is
		// closed too; a tail without CR LF is left out of lines and fails the check below.
		for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
			lines.push_back(text.substr(start, end - start));
		EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
		return lines;
	}

	static constexpr const char* kPath = "\\vst\\x\\melvanta_test_instrument.so";

	TempFolder fFolder;
	TestPluginHandle fPlugin;
	std::unique_ptr<InstrumentDB> fInstruments;
};

}  // namespace

TEST_F(VstInstrumentFileTest, OneLinePerProgramWithPlaceholderNames)
{
	// A name stands between double quotes in the record, so its own quotes come out as
	// apostrophes.
	strcpy(fPlugin->config.programNames[0], "Warm \"Pad\"");
	std::vector<std::string> lines = WriteAndReadLines(false);
	ASSERT_EQ(lines.size(), 7u);
	EXPECT_EQ(lines[0],
		std::string("#Instruments generated from VSTi plugin \"") + kPath + "\" programs:");
	EXPECT_EQ(lines[1], "#format: vstiplugin=\"name.dll\";");
	EXPECT_EQ(lines[2],
		std::string("vstiplugin=\"") + kPath
			+ "\"; create_new_instance=1; preset_selection=0; sort=0; group=0;");
	EXPECT_EQ(lines[3],
		"#format: name=<name>; kind=<MIDI|VSTI|SF2>; _program=<prg>; category=<cat>; function=<fn>; ");
	EXPECT_EQ(lines[4],
		std::string("name=\"Warm 'Pad'\"; _file=\"") + kPath
			+ "\"; kind=VSTI; _program=0; category=\"\"; function=0;");
	// The placeholder counts from zero like _program, so the second program is Preset #1.
	EXPECT_EQ(lines[5],
		std::string("name=\"Preset #1\"; _file=\"") + kPath
			+ "\"; kind=VSTI; _program=1; category=\"\"; function=0;");
	EXPECT_NE(lines[6].find("name=\"Init\";"), std::string::npos);

	// The database reads it back: the plug-in line and three instruments.
	ASSERT_EQ(fInstruments->ImportInstrumentFile(kPath, false), 1);
	EXPECT_STREQ(fInstruments->GetVstiPluginEntry("melvanta_test_instrument.so"), kPath);
	const Instrument* second = fInstruments->GetInstrumentInGroup("melvanta_test_instrument.so", 1);
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(second->fName, "Preset #1");
	EXPECT_EQ(second->fProgram, 1);
}

TEST_F(VstInstrumentFileTest, NamesThatWouldBreakTheRecordAreCleaned)
{
	// A backslash at the end would stand right before the record's closing quote; it becomes a
	// slash.
	strcpy(fPlugin->config.programNames[0], "Pad\\");
	// CR and LF each become a space, hence the two after the a, and the quotes become apostrophes,
	// so the text cannot start a plug-in line of its own. The semicolon may stay, as it is inside
	// the quotes.
	strcpy(fPlugin->config.programNames[1], "a\r\nvstiplugin=\"x\";");
	// Taken as no name at all, so program 2 gets its placeholder.
	strcpy(fPlugin->config.programNames[2], "EMPTY");
	std::vector<std::string> lines = WriteAndReadLines(true);
	ASSERT_EQ(lines.size(), 7u);
	EXPECT_NE(lines[2].find("create_new_instance=0;"), std::string::npos);
	EXPECT_EQ(lines[4].rfind("name=\"Pad/\";", 0), 0u);
	EXPECT_EQ(lines[5].rfind("name=\"a  vstiplugin='x';\";", 0), 0u);
	EXPECT_EQ(lines[6].rfind("name=\"Preset #2\";", 0), 0u);

	VstInstance instance(TestInstrumentPath().c_str(), kVstLoadInstrument | kVstLoadNoEditor);
	// A quote in the path is refused, not replaced: a changed path would name another file.
	EXPECT_EQ(WriteVstInstrumentFile("\\vst\\bad\".so", &instance, false, nullptr, nullptr),
		P_BAD_VALUE);
	gInstrumentDB = nullptr;
	EXPECT_EQ(WriteVstInstrumentFile(kPath, &instance, false, nullptr, nullptr), P_NO_INIT);
}

TEST_F(VstInstrumentFileTest, MidiProgramNamesGiveTheirBanksAndReportProgress)
{
	// Both counts are set before the instance loads. With two MIDI programs and one plain one, the
	// records follow the MIDI names, so two come out.
	fPlugin->config.numPrograms = 1;
	fPlugin->config.midiPrograms = 2;
	VstInstance instance(TestInstrumentPath().c_str(), kVstLoadInstrument | kVstLoadNoEditor);
	ASSERT_TRUE(instance.UsesMidiProgramNames());
	std::vector<std::string> reports;
	auto progress = [](void* cookie, const char* text) {
		static_cast<std::vector<std::string>*>(cookie)->push_back(text);
	};
	ASSERT_EQ(WriteVstInstrumentFile(kPath, &instance, false, progress, &reports), P_OK);
	std::string text = fFolder.ReadFile("melvanta_test_instrument.so.mvINST");
	EXPECT_NE(
		text.find(std::string("name=\"Bass 'Deep'\"; _file=\"") + kPath
			+ "\"; kind=VSTI; _program=10; _midibankmsb=1; _midibanklsb=0; category=\"\"; function=0; \r\n"),
		std::string::npos);
	EXPECT_NE(text.find("name=\"Program #1\";"), std::string::npos);
	ASSERT_EQ(reports.size(), 2u);
	// The number in brackets counts from one and the placeholder from zero, so 2 and #1 mean the
	// same program.
	EXPECT_EQ(reports[1], "melvanta_test_instrument.so (2) Program #1");
}

TEST_F(VstInstrumentFileTest, PresetAndGroupMenus)
{
	fFolder.WriteFile("Drums.mvINST",
		"name=\"Kit\"; kind=SF2; _file=\"Drums.sf2\"; _program=0; \r\n");
	fFolder.WriteFile("Leads.mvINST",
		"name=\"Saw\"; kind=MIDI; _program=81; \r\nname=\"Saw\"; kind=MIDI; _program=82; \r\n");
	ASSERT_EQ(fInstruments->ImportInstrumentFile("Drums", false), 1);
	ASSERT_EQ(fInstruments->ImportInstrumentFile("Leads", false), 1);

	PMenu presets;
	EXPECT_EQ(BuildVSTiPresetMenu(&presets, "Leads", "Saw", true), 0);
	ASSERT_EQ(presets.CountItems(), 4);
	EXPECT_STREQ(presets.ItemAt(0)->Label(), "Add Current VSTi State As New Preset");
	EXPECT_EQ(presets.ItemAt(0)->Message()->what, (uint32)FourCC('V', 'S', 'T', 'a'));
	EXPECT_TRUE(presets.ItemAt(1)->IsSeparator());
	EXPECT_TRUE(presets.ItemAt(2)->IsMarked());
	EXPECT_FALSE(presets.ItemAt(3)->IsMarked());
	EXPECT_STREQ(presets.ItemAt(3)->Message()->GetString("preset"), "Saw");

	PMenu empty;
	// With an unknown group and false as the last argument, one line remains, and it has no
	// message to send.
	BuildVSTiPresetMenu(&empty, "Nothing", nullptr, false);
	ASSERT_EQ(empty.CountItems(), 1);
	EXPECT_STREQ(empty.ItemAt(0)->Label(), "<no instruments found>");
	EXPECT_EQ(empty.ItemAt(0)->Message(), nullptr);

	PMenu groups;
	int cookie = 0;
	BuildInstrumentGroupMenu(&groups, nullptr, &cookie, "Drums");
	// Leads is imported too, but as kind MIDI it gets no entry here.
	ASSERT_EQ(groups.CountItems(), 1);
	EXPECT_STREQ(groups.ItemAt(0)->Label(), "SF2: Drums");
	EXPECT_TRUE(groups.ItemAt(0)->IsMarked());
	void* context = nullptr;
	EXPECT_EQ(groups.ItemAt(0)->Message()->FindPointer("context", &context), P_OK);
	EXPECT_EQ(context, &cookie);
}

TEST_F(VstInstrumentFileTest, InstanceMenuNumbersSharedInstancesOfTheOpenComposition)
{
	fPlugin->config.flags &= ~kVstFlagHasEditor;
	VstHost host(nullptr);
	ASSERT_EQ(host.Start(), P_OK);
	int composition = 0;
	int other = 0;
	VstInstance* first =
		host.CreateInstance(TestInstrumentPath().c_str(), true, &composition, -1, true);
	VstInstance* second =
		host.CreateInstance(TestInstrumentPath().c_str(), true, &composition, -1, true);
	VstInstance* elsewhere =
		host.CreateInstance(TestInstrumentPath().c_str(), true, &other, -1, true);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	ASSERT_NE(elsewhere, nullptr);

	PMenu menu;
	BuildVSTiInstanceMenu(&menu, true, &composition);
	ASSERT_GE(menu.CountItems(), 4);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "Test Instrument Instance 1");
	EXPECT_STREQ(menu.ItemAt(1)->Label(), "Test Instrument Instance 2");
	void* pointer = nullptr;
	// The message holds the instance's bare address, which is good only until the host releases
	// that instance.
	EXPECT_EQ(menu.ItemAt(1)->Message()->FindPointer("vsti", &pointer), P_OK);
	EXPECT_EQ(pointer, second);
	EXPECT_STREQ(menu.ItemAt(2)->Label(), "New Instance Of Test Instrument");
	EXPECT_STREQ(menu.ItemAt(2)->Message()->GetString("dllname"), "melvanta_test_instrument.so");
	EXPECT_TRUE(menu.ItemAt(3)->IsSeparator());

	host.ReleaseInstance(second);
	PMenu single;
	BuildVSTiInstanceMenu(&single, true, &composition);
	ASSERT_GE(single.CountItems(), 3);
	// One instance of this composition is left, so the number goes; the one in the other
	// composition does not count.
	EXPECT_STREQ(single.ItemAt(0)->Label(), "Test Instrument");
	host.ReleaseInstance(first);
	host.ReleaseInstance(elsewhere);
}

TEST_F(VstInstrumentFileTest, ProgramsAreClassifiedWhenAClassifierIsInstalled)
{
	// The classifier outlives this call, so it is taken out again right after the file is written,
	// before any ASSERT can end the test and leave it set for the next one.
	SetVstProgramClassifier(
		[](const char* name, void*, int32* functions, char* category, int32 size, int32* chord) {
			if (strcmp(name, "Init") == 0) {
				snprintf(category, (size_t)size, "Pads");
				*functions = 2;
				*chord = 5;
			}
		});
	std::vector<std::string> lines = WriteAndReadLines(false);
	SetVstProgramClassifier(nullptr);
	ASSERT_EQ(lines.size(), 7u);
	// The chord comes last and only where one was set: the program records of the first test end
	// at function.
	EXPECT_EQ(lines[6],
		std::string("name=\"Init\"; _file=\"") + kPath
			+ "\"; kind=VSTI; _program=2; category=\"Pads\"; function=2; _chord=5");
	// Placeholder names are not classified.
	EXPECT_NE(lines[5].find("category=\"\"; function=0;"), std::string::npos);
}
