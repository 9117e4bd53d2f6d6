// Tests of the controller and articulation database: sets, controllers, groups, key switches,
// saving per file and the controller-set menu.
#include "music/ArticulationDB.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"

#include "RecordTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

const char* const kStrings =
	"# Controller and articulation definitions\r\n"
	"controllerset=\"Strings\"; \r\n"
	"controller={name=\"Volume\"; num=7; default=100; },{name=\"Bend\"; num=200; status=224; "
	"numbytes=3; default=8192; },{name=\"Pressure\"; status=208; },{name=\"Nothing\"; }; \r\n"
	"group=\"Bowing\"; articulation=\"Legato\"; keyswitch=C2; \r\n"
	"group=\"Bowing\"; articulation=\"Spiccato\"; keyswitch=36; ctrl=1; ctrlval=64; \r\n"
	"group=\"Mutes\"; articulation=\"Con sordino\"; ctrl=20; \r\n"
	"group=\"Bowing\"; articulation=\"Tremolo\"; keyswitch=D#2; \r\n";

// Shares no name with kStrings, so anything that leaks from one set into the other's file shows up
// in a search.
const char* const kBrass = "controllerset=\"Brass\"; \r\n"
						   "controller={name=\"Breath\"; num=2; default=0; }; \r\n"
						   "group=\"Tone\"; articulation=\"Open\"; keyswitch=C1; \r\n";

class ArticulationDBTest : public testing::Test {
protected:
	// Opens the database on the test's folder. The definitions must be written first, since the
	// tests query the object straight after construction without a separate load.
	std::unique_ptr<ArticulationDB> Open()
	{
		return std::make_unique<ArticulationDB>(fFolder.Path().c_str());
	}

	TempFolder fFolder;
};

}  // namespace

TEST_F(ArticulationDBTest, SetsControllersAndArticulations)
{
	WriteBytes(fFolder.File("Strings.mvCTRL"), kStrings);
	std::unique_ptr<ArticulationDB> database = Open();

	const char* name = nullptr;
	int32 setId = 0;
	// The lookups go by index and return 1 for a hit and 0 past the end. The id is the hash of the
	// name, so it stays the same across reloads.
	ASSERT_EQ(1, database->GetControllerSet(0, &name, &setId));
	EXPECT_STREQ("Strings", name);
	EXPECT_EQ((int32)PMessage::HashName("Strings"), setId);
	EXPECT_EQ(0, database->GetControllerSet(1, &name, &setId));

	int32 number = 0;
	int32 value = 0;
	int32 status = 0;
	int32 bytes = 0;
	ASSERT_EQ(1, database->GetController(0, setId, &name, &number, &value, &status, &bytes));
	EXPECT_STREQ("Volume", name);
	EXPECT_EQ(7, number);
	EXPECT_EQ(100, value);
	// 255 stands for an absent value: Volume has no status, and Bend below has no usable number.
	EXPECT_EQ(255, status);
	// A number outside 0..127 falls back to the status byte.
	ASSERT_EQ(1, database->GetController(1, setId, &name, &number, &value, &status, &bytes));
	EXPECT_EQ(255, number);
	EXPECT_EQ(224, status);
	EXPECT_EQ(3, bytes);
	EXPECT_EQ(8192, value);
	ASSERT_EQ(1, database->GetController(2, setId, &name, &number, &value, &status, &bytes));
	EXPECT_STREQ("Pressure", name);
	// Pressure gives neither numbytes nor default, so 1 and 0 are filled in.
	EXPECT_EQ(1, bytes);
	EXPECT_EQ(0, value);
	// An entry with neither number nor status is left out.
	EXPECT_EQ(0, database->GetController(3, setId, &name, &number, &value, &status, &bytes));
	EXPECT_EQ(0, database->GetController(0, setId + 1, &name, &number, &value, &status, &bytes));

	// The groups as the records meet them: Bowing, Mutes, Bowing again.
	int32 groupId = 0;
	// A group is listed again whenever the record before belongs to another one. Both Bowing
	// entries hash to the same id, and GetArticulation with that id finds all three of its
	// articulations, across the Mutes record.
	const char* expected[] = {"Bowing", "Mutes", "Bowing"};
	for (int32 i = 0; i < 3; i++) {
		ASSERT_EQ(1, database->GetArticulationGroup(i, setId, &name, &groupId));
		EXPECT_STREQ(expected[i], name);
	}
	EXPECT_EQ(0, database->GetArticulationGroup(3, setId, &name, &groupId));

	int32 bowing = (int32)PMessage::HashName("Bowing");
	int32 id = 0;
	uint32 word = 0;
	ASSERT_EQ(1, database->GetArticulation(0, setId, bowing, &name, &id, &word));
	EXPECT_STREQ("Legato", name);
	EXPECT_EQ((int32)PMessage::HashName("Legato"), id);
	// The top byte is the key, 0x24 = 36 for C2. The low two bytes are the controller and its
	// value, 0xFF when absent; Spiccato below ends in 0x0140 for controller 1 with value 64.
	EXPECT_EQ(0x24FFFFFFu, word);
	// A note name and a number give the same key.
	ASSERT_EQ(1, database->GetArticulation(1, setId, bowing, &name, &id, &word));
	EXPECT_EQ(0x24FF0140u, word);
	ASSERT_EQ(1, database->GetArticulation(2, setId, bowing, &name, &id, &word));
	EXPECT_STREQ("Tremolo", name);
	// D#2 lies three semitones above C2: 36 + 3 = 39.
	EXPECT_EQ(39u, word >> 24);
	EXPECT_EQ(0, database->GetArticulation(3, setId, bowing, &name, &id, &word));

	// A controller without its value changes nothing.
	ASSERT_EQ(1,
		database->GetArticulation(0, setId, (int32)PMessage::HashName("Mutes"), &name, &id, &word));
	EXPECT_EQ(kNoArticulationSwitch, word);
}

TEST_F(ArticulationDBTest, GeneralMIDISetInAnyCase)
{
	// One file may define several sets. The search ignores case, but the id returned is the hash
	// of the name as the file spells it.
	WriteBytes(fFolder.File("A.mvCTRL"),
		"controllerset=\"Other\"; \r\ncontrollerset=\"generalmidi\"; \r\n");
	std::unique_ptr<ArticulationDB> database = Open();
	EXPECT_EQ((int32)PMessage::HashName("generalmidi"), database->FindGeneralMIDISet());

	TempFolder empty;
	ArticulationDB none(empty.Path().c_str());
	EXPECT_EQ(-1, none.FindGeneralMIDISet());
}

TEST_F(ArticulationDBTest, ShippedGeneralMIDISet)
{
	// The shipped file is copied into the temporary folder, so it is the only one loaded and the
	// database never works on the source tree.
	WriteBytes(fFolder.File("GeneralMIDI.mvCTRL"),
		ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/GeneralMIDI.mvCTRL"));
	std::unique_ptr<ArticulationDB> database = Open();
	int32 set = database->FindGeneralMIDISet();
	ASSERT_NE(-1, set);
	const char* name = nullptr;
	int32 number = 0;
	int32 value = 0;
	int32 status = 0;
	int32 bytes = 0;
	int32 count = 0;
	bool pitchBend = false;
	while (database->GetController(count, set, &name, &number, &value, &status, &bytes) != 0) {
		// In MIDI, status 224 is pitch bend, with two data bytes and 8192 as its centre. Entries
		// are looked up until the first miss, so the test does not depend on their order.
		pitchBend = pitchBend || (status == 224 && bytes == 2 && value == 8192);
		count++;
	}
	EXPECT_GT(count, 30);
	EXPECT_TRUE(pitchBend);
	EXPECT_GT(database->CountRecords(), 0);
}

TEST_F(ArticulationDBTest, IncompleteLineStopsItsFile)
{
	// The third line has a group but no articulation. Reading stops there, so the complete line
	// after it is lost as well, while the one before it stays.
	WriteBytes(fFolder.File("A.mvCTRL"),
		"controllerset=\"A\"; \r\n"
		"group=\"G\"; articulation=\"One\"; \r\n"
		"group=\"G\"; \r\n"
		"group=\"G\"; articulation=\"Lost\"; \r\n");
	std::unique_ptr<ArticulationDB> database = Open();
	ASSERT_EQ(1, database->CountRecords());
	EXPECT_STREQ("One", database->RecordAt(0)->fName);
}

TEST_F(ArticulationDBTest, EachFileKeepsItsOwnSetWhenSaved)
{
	WriteBytes(fFolder.File("Brass.mvCTRL"), kBrass);
	WriteBytes(fFolder.File("Strings.mvCTRL"), kStrings);
	std::unique_ptr<ArticulationDB> database = Open();
	ASSERT_EQ(2, database->CountControllerSets());
	ASSERT_EQ(5, database->CountRecords());

	// Files are marked through their records, so going over all five marks both files before Save.
	for (int32 i = 0; i < database->CountRecords(); i++)
		database->SetRecordFileDirty(database->RecordAt(i), true);
	ASSERT_EQ(P_OK, database->Save());

	std::string brass = ReadBytes(fFolder.File("Brass.mvCTRL"));
	std::string strings = ReadBytes(fFolder.File("Strings.mvCTRL"));
	// Position 0 means the file begins with the heading, which kBrass itself does not have. The
	// key switch, read without quotes, is written with them.
	EXPECT_EQ(0u,
		brass.find(
			"# Controller and articulation definitions\r\n"
			"controllerset=\"Brass\"; \r\ncontroller={name=\"Breath\"; num=2; default=0; }; \r\n"
			"group=\"Tone\"; articulation=\"Open\"; keyswitch=\"C1\"; \r\n"));
	EXPECT_EQ(std::string::npos, brass.find("Volume"));
	EXPECT_NE(std::string::npos, strings.find("controllerset=\"Strings\"; \r\n"));
	// The number 200 was dropped on reading, so only the status is written.
	EXPECT_NE(std::string::npos,
		strings.find("{name=\"Bend\"; status=224; numbytes=3; default=8192; }"));
	EXPECT_EQ(std::string::npos, strings.find("Breath"));
	// The key given as 36 comes back as a note name, because only the key itself is stored.
	EXPECT_NE(std::string::npos,
		strings.find(
			"group=\"Bowing\"; articulation=\"Spiccato\"; keyswitch=\"C2\"; ctrl=1; ctrlval=64; "));
	// A controller without a value was never kept, so ctrl=20 is gone from the saved line.
	EXPECT_NE(std::string::npos,
		strings.find("group=\"Mutes\"; articulation=\"Con sordino\"; \r\n"));

	// What was written reads back the same.
	database.reset();
	database = Open();
	EXPECT_EQ(5, database->CountRecords());
	EXPECT_EQ(2, database->CountControllerSets());
	const char* name = nullptr;
	int32 number = 0;
	int32 value = 0;
	int32 status = 0;
	int32 bytes = 0;
	int32 stringsId = (int32)PMessage::HashName("Strings");
	ASSERT_EQ(1, database->GetController(1, stringsId, &name, &number, &value, &status, &bytes));
	EXPECT_EQ(224, status);
	EXPECT_EQ(0, database->GetController(3, stringsId, &name, &number, &value, &status, &bytes));
}

TEST_F(ArticulationDBTest, ControllerSetMenu)
{
	WriteBytes(fFolder.File("Brass.mvCTRL"), kBrass);
	std::unique_ptr<ArticulationDB> database = Open();
	int32 brass = (int32)PMessage::HashName("Brass");

	PMenu menu("Old|Items");
	// Building replaces the items already there: two old ones go, and "None" plus one set remain.
	// Each item's message carries the set id under "controllerset", with 0 for "None".
	database->BuildControllerSetMenu(&menu, FourCC('c', 't', 'r', 'l'), brass);
	ASSERT_EQ(2, menu.CountItems());
	EXPECT_STREQ("None", menu.ItemAt(0)->Label());
	EXPECT_FALSE(menu.ItemAt(0)->IsMarked());
	EXPECT_STREQ("Brass", menu.ItemAt(1)->Label());
	EXPECT_TRUE(menu.ItemAt(1)->IsMarked());
	int32 id = 0;
	ASSERT_NE(nullptr, menu.ItemAt(1)->Message());
	EXPECT_EQ((uint32)FourCC('c', 't', 'r', 'l'), menu.ItemAt(1)->Message()->what);
	ASSERT_EQ(P_OK, menu.ItemAt(1)->Message()->FindInt32("controllerset", &id));
	EXPECT_EQ(brass, id);
	ASSERT_EQ(P_OK, menu.ItemAt(0)->Message()->FindInt32("controllerset", &id));
	EXPECT_EQ(0, id);

	// No set, or one that does not exist: "None" is marked.
	for (int32 current : {-1, 0, 12345}) {
		// The same menu is rebuilt each time, so marks from an earlier round must not survive.
		database->BuildControllerSetMenu(&menu, FourCC('c', 't', 'r', 'l'), current);
		EXPECT_TRUE(menu.ItemAt(0)->IsMarked()) << current;
		EXPECT_FALSE(menu.ItemAt(1)->IsMarked()) << current;
	}

	TempFolder empty;
	ArticulationDB none(empty.Path().c_str());
	// With no sets, a disabled "None found" takes the mark, even though the id passed in is a real
	// hash.
	none.BuildControllerSetMenu(&menu, FourCC('c', 't', 'r', 'l'), brass);
	ASSERT_EQ(2, menu.CountItems());
	EXPECT_STREQ("None found", menu.ItemAt(1)->Label());
	EXPECT_TRUE(menu.ItemAt(1)->IsMarked());
	EXPECT_FALSE(menu.ItemAt(1)->IsEnabled());
}
