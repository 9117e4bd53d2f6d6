// Tests of the instrument database: the record format with plug-in lines, the typed keys, the
// finders, the instrument files of SoundFonts and plug-ins, and stored plug-in states.
#include "music/InstrumentDB.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "music/AttributeList.h"
#include "music/Instrument.h"
#include "music/RecordFile.h"

#include "RecordTestSupport.h"
#include "SoundSourceDoubles.h"

using recordtest::Exists;
using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;
using soundtest::FakePluginHost;
using soundtest::FakeSoundFonts;

namespace {

// The fixture's folder and the two doubles outlive the database, since a test holds that in a
// local pointer. Whatever closing the database does therefore still finds them in place.
class InstrumentDBTest : public testing::Test {
protected:
	// With this path known to the host, records that merely name "Synth.dll" can be resolved to a
	// full path and to source index 0.
	void SetUp() override { fHost.fPaths.push_back("C:\\Plugins\\Synth.dll"); }

	// Copies the shipped files into the temporary folder, so that a save in a test cannot alter
	// them. It must run before Open(), because these files are read when the database is
	// constructed.
	void CopyGeneralMIDI()
	{
		for (const char* leaf : {"GeneralMIDI.mvINST", "GeneralMIDIPercussion.mvINST"}) {
			WriteBytes(fFolder.File(leaf),
				ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf));
		}
	}

	std::unique_ptr<InstrumentDB> Open()
	{
		return std::make_unique<InstrumentDB>(fFolder.Path().c_str());
	}

	// Loads an instrument file of the folder the way a registered source does.
	void LoadSource(InstrumentDB* database, const char* leaf, const char* text)
	{
		// The database expects the path of the sound source, not of the instrument file, so the
		// last extension is cut: "Synth.dll.mvINST" is loaded as "Synth.dll". An ASSERT in this
		// helper leaves just the helper, and the calling test goes on.
		WriteBytes(fFolder.File(leaf), text);
		std::string source = fFolder.File(leaf);
		source.resize(source.size() - strlen(".mvINST"));
		ASSERT_EQ(1, database->LoadInstrumentFile(source.c_str(), false));
	}

	TempFolder fFolder;
	FakePluginHost fHost;
	FakeSoundFonts fSoundFonts;
};

// Notes the record count at the moment of the call, which shows whether the records were already
// gone when the view was told to refill.
class RefillCounter : public DatabaseBrowserView {
public:
	void RefillRecords(Database* database) override
	{
		fRefills++;
		fLastCount = database->CountRecords();
	}

	int32 fRefills = 0;
	int32 fLastCount = -1;
};

}  // namespace

TEST_F(InstrumentDBTest, GeneralMIDIFinders)
{
	CopyGeneralMIDI();
	WriteBytes(fFolder.File("Other.sf2.mvINST"), "name=\"X\"; kind=\"MIDI\"; \r\n");
	std::unique_ptr<InstrumentDB> database = Open();
	// Only the two General MIDI files are read at start.
	EXPECT_EQ(128 + 47, database->CountRecords());
	EXPECT_EQ(2, database->CountFiles());

	EXPECT_STREQ("Violin", database->FindGMInstrument(40)->fName);
	// Program 200 is outside 0 to 127 and falls back to the first instrument instead of null.
	EXPECT_STREQ("Acoustic Piano", database->FindGMInstrument(200)->fName);
	EXPECT_STREQ("Bass Drum 1", database->FindGMPercussion(36)->fName);
	// An unknown note falls back to Side Stick, not to the first percussion record, which is
	// Acoustic Bass Drum. The search for a percussion kit ends at the same record.
	EXPECT_STREQ("Side Stick", database->FindGMPercussion(10)->fName);
	EXPECT_STREQ("Acoustic Piano", database->GetDefaultInstrument()->fName);
	EXPECT_STREQ("Piano", database->GetDefaultInstrument()->fCategory);
	EXPECT_EQ(19, database->GetDefaultInstrument()->fFunctions);

	// "GeneralMIDI" is not a prefix group of "GeneralMIDIPercussion".
	EXPECT_EQ(128, database->CountRecordsInGroup("GeneralMIDI", true));
	EXPECT_STREQ("Gunshot", database->GetInstrumentInGroup("GeneralMIDI", 127)->fName);
	EXPECT_EQ(nullptr, database->GetInstrumentInGroup("GeneralMIDI", 128));
	// Names are compared within the given group, so a percussion name finds nothing among the
	// melodic instruments. A null name, as in the next check, takes the first record of the group.
	EXPECT_EQ(nullptr, database->FindInstrument("GeneralMIDI", "Bass Drum"));
	EXPECT_STREQ("Acoustic Bass Drum",
		database->FindInstrument("GeneralMIDIPercussion", nullptr)->fName);
	EXPECT_STREQ("Side Stick", database->FindPercussionKit("GeneralMIDI")->fName);
	// An unknown program gives the group's first record. A null group, as below, does not restrict
	// the search.
	EXPECT_STREQ("Acoustic Piano", database->FindByProgram(999, "GeneralMIDI")->fName);
	EXPECT_STREQ("Bright Acoustic Piano", database->FindByProgram(1, nullptr)->fName);

	const Instrument* violin = database->FindGMInstrument(40);
	EXPECT_EQ(database->RecordAt(40), violin->fRecord);
	EXPECT_STREQ("GeneralMIDI", violin->fRecord->fGroupPath);

	Instrument copy;
	database->CopyDefaultInstrument(&copy);
	EXPECT_STREQ("Acoustic Piano", copy.fName);
	// The copy still points to the database's record, so that pointer is good for no longer than
	// the record itself.
	EXPECT_EQ(database->RecordAt(0), copy.fRecord);
	database->SetFlag(kDBNoAutoSave, true);
}

TEST_F(InstrumentDBTest, EmptyDatabaseFinders)
{
	std::unique_ptr<InstrumentDB> database = Open();
	EXPECT_EQ(0, database->CountRecords());
	EXPECT_EQ(nullptr, database->GetDefaultInstrument());
	EXPECT_EQ(nullptr, database->FindGMInstrument(0));
	EXPECT_EQ(nullptr, database->FindSoundFontGroup());
	Instrument copy;
	// An empty database has no default to copy, and the target must then keep what it held. The
	// preset name makes an overwrite visible.
	StrCopy(copy.fName, "Kept");
	database->CopyDefaultInstrument(&copy);
	EXPECT_STREQ("Kept", copy.fName);
}

TEST_F(InstrumentDBTest, RecordKeysAndTheirTags)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Keys.mvINST",
		"name=\"Odd\"; kind=\"MIDI\"; category=-1; function=-5; \r\n"
		"name=\"Bare\"; \r\n"
		"name=\"Banked\"; kind=\"Strange\"; _program=7; _midibankmsb=3; _midibanklsb=4; _bank=9; "
		"chord=1; _note=42; \r\n"
		"kind=\"MIDI\"; \r\n"
		"name=\"Never\"; \r\n");
	// The line without a name ends the file.
	ASSERT_EQ(3, database->CountRecords());

	const DBRecord* odd = database->RecordAt(0);
	const Instrument* instrument = (const Instrument*)odd->fPayload;
	// Negative values are normalised while reading: category -1 becomes an empty text and function
	// -5 becomes 0. The tags are rewritten to match, so they agree with the typed fields.
	EXPECT_STREQ("", instrument->fCategory);
	EXPECT_EQ(0, instrument->fFunctions);
	EXPECT_STREQ("", odd->fTags->GetValue("category"));
	EXPECT_STREQ("0", odd->fTags->GetValue("function"));
	EXPECT_STREQ("Keys", odd->fGroupPath);

	const DBRecord* bare = database->RecordAt(1);
	// A missing category leaves no tag, while a missing function still gets the tag "0".
	EXPECT_EQ(nullptr, bare->fTags->GetValue("category"));
	EXPECT_STREQ("0", bare->fTags->GetValue("function"));
	instrument = (const Instrument*)bare->fPayload;
	EXPECT_EQ(kInstrumentKindMIDI, instrument->fKind);
	EXPECT_EQ(0, instrument->fProgram);
	// Without keys the note is -1 and the chunk channel 1, so neither can be taken for
	// zero-initialised.
	EXPECT_EQ(-1, instrument->fNote);
	EXPECT_EQ(1, instrument->fChunkChannel);

	instrument = (const Instrument*)database->RecordAt(2)->fPayload;
	// An unknown kind is read as MIDI.
	EXPECT_EQ(kInstrumentKindMIDI, instrument->fKind);
	EXPECT_EQ(7, instrument->fProgram);
	// Here _bank=9 replaces the 3 from _midibankmsb, while the low byte 4 stays.
	EXPECT_EQ(9, instrument->fBankMSB);
	EXPECT_EQ(4, instrument->fBankLSB);
	EXPECT_TRUE(instrument->fBankSelect);
	EXPECT_EQ(1, instrument->fChordType);
	EXPECT_EQ(42, instrument->fNote);
	EXPECT_EQ(nullptr, database->FindInstrument("Keys", "Never"));
}

TEST_F(InstrumentDBTest, PluginLinesAndPluginRecordsRoundTrip)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Synth.dll.mvINST",
		"vstiplugin=\"C:\\Plugins\\Synth.dll\"; create_new_instance=1; preset_selection=0; "
		"sort=0; group=0; \r\n"
		"vstiplugin=\"D:\\Other\\SYNTH.DLL\"; create_new_instance=0; \r\n"
		"name=\"Banks\"; kind=\"VSTI\"; _program=2; _midibankmsb=5; _midibanklsb=6; "
		"_polyphony=8; mood=dark; \r\n"
		"name=\"State\"; kind=\"VSTICHUNK\"; _chunk=\"Synth-State.mvVSTI\"; _chunkchn=4; "
		"_program=3; \r\n"
		"name=\"Midi\"; kind=\"MIDI\"; _midibankmsb=1; _midibanklsb=2; \r\n");
	// The two plug-in lines name the same file in different case and folders and count as one
	// plug-in. The first line wins, as its path and its create_new_instance=1 show below.
	ASSERT_EQ(3, database->CountRecords());
	ASSERT_EQ(1, database->CountVstiPlugins());
	EXPECT_STREQ("C:\\Plugins\\Synth.dll", database->GetVstiPluginEntry("synth.DLL"));
	const RecordFile* line = database->GetVstiPluginLine("Synth.dll");
	ASSERT_NE(nullptr, line);
	int32 createNew = 0;
	ASSERT_EQ(P_OK, line->GetInt("create_new_instance", &createNew));
	EXPECT_EQ(1, createNew);
	EXPECT_EQ(nullptr, database->GetVstiPluginEntry("Other.dll"));

	const Instrument* banks = database->FindInstrument("Synth.dll", "Banks");
	ASSERT_NE(nullptr, banks);
	// The record has no _file key, so its source comes from the name of the instrument file it was
	// read from.
	EXPECT_STREQ("Synth.dll", banks->fFileName);
	EXPECT_EQ(0, banks->fSourceIndex);
	const Instrument* state = database->FindInstrument("Synth.dll", "State");
	EXPECT_STREQ("Synth-State.mvVSTI", state->fChunkFile);
	EXPECT_EQ(4, state->fChunkChannel);

	// Loading does not mark the file as changed, so the flag is set by hand to make Save() write
	// it.
	database->SetRecordFileDirty(database->RecordAt(0), true);
	ASSERT_EQ(P_OK, database->Save());
	std::string text = ReadBytes(fFolder.File("Synth.dll.mvINST"));
	// Position 0 fixes the order: two comment lines, then the plug-in line, ahead of the records.
	EXPECT_EQ(0u,
		text.find("#Instrument Database\r\n#format: _name=<name>; "
				  "kind=<MIDI|VSTI|SF2>; _program=<prg>; category=<cat>; function=<fn>;\r\n"
				  "vstiplugin=\"C:\\Plugins\\Synth.dll\"; create_new_instance=1; "));
	// The first and the last match being the same proves that the second plug-in line was not
	// written back.
	EXPECT_EQ(text.find("vstiplugin="), text.rfind("vstiplugin="));
	// The key _polyphony is dropped on the way through, while the free tag mood survives.
	EXPECT_EQ(std::string::npos, text.find("_polyphony"));
	EXPECT_NE(std::string::npos, text.find("mood=dark; "));
	EXPECT_NE(std::string::npos,
		text.find("kind=\"VSTICHUNK\"; _chunk=\"Synth-State.mvVSTI\"; "
				  "_chunkchn=4; "));

	// The first database is closed before the second opens the same folder. The saved text is then
	// loaded again to show that the VSTI banks survive a round trip.
	database.reset();
	database = Open();
	LoadSource(database.get(), "Synth.dll.mvINST", text.c_str());
	banks = database->FindInstrument("Synth.dll", "Banks");
	ASSERT_NE(nullptr, banks);
	EXPECT_EQ(5, banks->fBankMSB);
	EXPECT_EQ(6, banks->fBankLSB);
	EXPECT_TRUE(banks->fBankSelect);
	EXPECT_EQ(2, banks->fProgram);
	// A MIDI record keeps its banks only until its file is saved.
	const Instrument* midi = database->FindInstrument("Synth.dll", "Midi");
	EXPECT_EQ(-1, midi->fBankMSB);
	EXPECT_FALSE(midi->fBankSelect);
	EXPECT_EQ(1, database->CountVstiPlugins());
}

TEST_F(InstrumentDBTest, TypedKeysAsTags)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Synth.dll.mvINST",
		"name=\"Banks\"; kind=\"VSTI\"; _program=2; _midibankmsb=5; _midibanklsb=6; "
		"category=Lead; function=1; _wave=3; mood=dark; \r\n");
	DBRecord* record = database->RecordAt(0);
	database->RemoveTypedKeys(record->fTags);
	// The typed keys go, including _wave, and the free tag is what remains.
	EXPECT_EQ(1, record->fTags->CountItems());
	EXPECT_STREQ("dark", record->fTags->GetValue("mood"));

	// The tags have just been stripped, so the values written here come from the instrument in the
	// payload. That is why _file appears with the full path although the line had none.
	database->StoreTypedKeys(record);
	AttributeList* tags = record->fTags;
	EXPECT_STREQ("Banks", tags->GetValue("name"));
	EXPECT_STREQ("C:\\Plugins\\Synth.dll", tags->GetValue("_file"));
	EXPECT_STREQ("VSTI", tags->GetValue("kind"));
	EXPECT_STREQ("2", tags->GetValue("_program"));
	EXPECT_STREQ("5", tags->GetValue("_midibankmsb"));
	EXPECT_STREQ("6", tags->GetValue("_midibanklsb"));
	EXPECT_STREQ("Lead", tags->GetValue("category"));
	EXPECT_STREQ("1", tags->GetValue("function"));
	// A chord of 0 is stored too, but _bank is not, as the banks go out as two separate keys.
	// There is no _chunk because the record has no stored state.
	EXPECT_STREQ("0", tags->GetValue("_chord"));
	EXPECT_EQ(nullptr, tags->GetValue("_bank"));
	EXPECT_EQ(nullptr, tags->GetValue("_chunk"));
	database->SetFlag(kDBNoAutoSave, true);
}

TEST_F(InstrumentDBTest, SoundFontRecords)
{
	std::unique_ptr<InstrumentDB> database = Open();
	std::string text;
	// Makes 127 presets in bank 0 except for the last, number 126, in bank 128. With Kit below
	// that gives 128 usable records.
	for (int32 i = 0; i < 127; i++) {
		text += "name=\"Preset " + std::to_string(i)
			+ "\"; kind=\"SF2\"; _file=\"Full.sf2\"; "
			  "_program="
			+ std::to_string(i) + "; _bank=" + (i == 126 ? "128" : "0") + "; \r\n";
	}
	text += "name=\"No file\"; kind=\"SF2\"; \r\n";
	text += "name=\"Kit\"; kind=\"SF2\"; _file=\"E:\\Fonts\\Full.sf2\"; _bank=128; \r\n";
	LoadSource(database.get(), "Full.sf2.mvINST", text.c_str());
	// The record without a file is skipped.
	ASSERT_EQ(128, database->CountRecords());

	// A bare file name lies in the folder of the instrument file.
	const Instrument* first = database->GetInstrumentInGroup("Full.sf2", 0);
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(kInstrumentKindSoundFont, first->fKind);
	EXPECT_STREQ("Full.sf2", first->fFileName);
	// 128 records lead to two folders, so a font is not looked up anew for each record that uses
	// it.
	ASSERT_EQ(2u, fSoundFonts.fFolders.size());
	EXPECT_EQ(fFolder.Path(), fSoundFonts.fFolders[0]);
	EXPECT_EQ(0, first->fSourceIndex);
	EXPECT_EQ("E:\\Fonts", fSoundFonts.fFolders[1]);

	EXPECT_STREQ("Full.sf2", database->FindSoundFontGroup());
	// Preset 126 and Kit both use bank 128, and the earlier record is taken.
	EXPECT_STREQ("Preset 126", database->FindPercussionKit("Full.sf2")->fName);

	// Removing the SoundFont takes its records and leaves its file alone.
	std::string path = fFolder.Path() + "/Full.sf2";
	RefillCounter view;
	database->AddView(&view);
	// The match is on the whole path: Kit has the same file name but lies in another folder, so
	// its record stays.
	database->RemoveSoundFontFile(path.c_str());
	EXPECT_EQ(1, database->CountRecords());
	EXPECT_STREQ("Kit", database->RecordAt(0)->fName);
	EXPECT_FALSE(database->IsFileDirty(0));
	// One remaining SoundFont record is not enough to be reported as a group, although the 128
	// records before the removal were.
	EXPECT_EQ(nullptr, database->FindSoundFontGroup());
	// Removing 127 records leads to a single refill, and by then the count is already 1.
	EXPECT_EQ(1, view.fRefills);
	EXPECT_EQ(1, view.fLastCount);
	// The view is a local object that is destroyed before the database, so it has to be taken off
	// the list first.
	database->RemoveView(&view);
}

TEST_F(InstrumentDBTest, PercussionKitNeedsTheFirstLowBank)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Kits.mvINST",
		"name=\"High\"; kind=\"MIDI\"; _midibankmsb=128; _midibanklsb=1; \r\n"
		"name=\"Low\"; kind=\"MIDI\"; _midibankmsb=128; \r\n"
		"name=\"Zero\"; kind=\"MIDI\"; _midibankmsb=128; _midibanklsb=0; \r\n");
	// High comes first but has the low bank 1 and is passed over. Low has no low bank at all,
	// which counts as a match, and it stands before Zero.
	EXPECT_STREQ("Low", database->FindPercussionKit("Kits")->fName);
	database->SetFlag(kDBNoAutoSave, true);
}

TEST_F(InstrumentDBTest, RemoveInstrumentsOfSourceKeepsFilesClean)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Synth.dll.mvINST",
		"name=\"A\"; kind=\"VSTI\"; mood=dark; \r\nname=\"B\"; kind=\"VSTI\"; \r\n"
		"name=\"C\"; \r\n");
	// Clears the flag after loading, so the check below sees just what the removal does.
	database->SetModified(false);
	int32 calls = 0;
	// A lambda that captures nothing can be passed as a plain callback. The counter's address
	// serves as the owner and comes back as the second argument.
	database->AddListener(&calls, [](Database*, void* owner) { (*(int32*)owner)++; });
	RefillCounter view;
	database->AddView(&view);
	// The name matches regardless of case. A and B go as VSTI records; C has no kind, is therefore
	// MIDI, and stays although it was read from the same file.
	database->RemoveInstrumentsOfSource("SYNTH.dll");
	EXPECT_EQ(1, database->CountRecords());
	EXPECT_STREQ("C", database->RecordAt(0)->fName);
	EXPECT_FALSE(database->IsFileDirty(0));
	EXPECT_FALSE(database->IsModified());
	// Listeners hear of the removal and the views no longer list the deleted records.
	EXPECT_LT(0, calls);
	// Two records are removed but the view is refilled once, after both are gone.
	EXPECT_EQ(1, view.fRefills);
	EXPECT_EQ(1, view.fLastCount);
	// The tag names outlive the records that brought them.
	bool found = false;
	for (int32 i = 0; i < database->CountTagNames(); i++)
		found = found || strcmp(database->TagNameAt(i), "mood") == 0;
	EXPECT_TRUE(found);
	database->RemoveView(&view);
}

TEST_F(InstrumentDBTest, InstrumentFilesBesideTheSourceOrInTheFolder)
{
	std::unique_ptr<InstrumentDB> database = Open();
	TempFolder other;
	std::string beside = other.File("Beside.sf2");
	WriteBytes(beside + ".mvINST", "name=\"Beside\"; \r\n");
	WriteBytes(fFolder.File("Folder.sf2.mvINST"), "name=\"Folder\"; \r\n");

	EXPECT_TRUE(database->InstrumentFileExists(beside.c_str()));
	// The folder C:\Somewhere plays no part in this match: the file name alone is looked up in the
	// database folder.
	EXPECT_TRUE(database->InstrumentFileExists("C:\\Somewhere\\Folder.sf2"));
	EXPECT_FALSE(database->InstrumentFileExists("C:\\Somewhere\\Missing.sf2"));

	EXPECT_EQ(1, database->ImportInstrumentFile(beside.c_str(), true));
	EXPECT_EQ(1, database->LoadInstrumentFile("C:\\Somewhere\\Folder.sf2", false));
	// The result counts files, not records: a missing file gives 0, and LoadSource() gets 1 even
	// for a file with 128 records.
	EXPECT_EQ(0, database->LoadInstrumentFile("C:\\Somewhere\\Missing.sf2", false));
	ASSERT_EQ(2, database->CountRecords());
	EXPECT_STREQ("Beside.sf2", database->RecordAt(0)->fGroupPath);
	EXPECT_STREQ("Folder.sf2", database->RecordAt(1)->fGroupPath);
	database->SetFlag(kDBNoAutoSave, true);
}

TEST_F(InstrumentDBTest, StoredPluginStatesBecomeRecords)
{
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "Synth.dll.mvINST",
		"vstiplugin=\"C:\\Plugins\\Synth.dll\"; create_new_instance=0; \r\n"
		"name=\"Factory\"; kind=\"VSTI\"; _program=1; \r\n");

	// The arguments after the plug-in are the state's bytes, their length, the display name and
	// the channel. The second call repeats the name on purpose, and the number goes before the "
	// (VSTi)" ending. The state file is named after the finished name, so the two states do not
	// overwrite each other.
	DBRecord* first = database->AddVstiInstrument("Synth.dll", "ONE", 3, "Lead", 2);
	DBRecord* second = database->AddVstiInstrument("Synth.dll", "TWO", 3, "Lead", 5);
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, second);
	EXPECT_STREQ("Lead (VSTi)", first->fName);
	EXPECT_STREQ("Lead 2 (VSTi)", second->fName);
	EXPECT_STREQ("Synth.dll", second->fGroupPath);
	EXPECT_EQ("ONE", ReadBytes(fFolder.File("Synth-Lead (VSTi).mvVSTI")));
	EXPECT_EQ("TWO", ReadBytes(fFolder.File("Synth-Lead 2 (VSTi).mvVSTI")));

	const Instrument* instrument = (const Instrument*)second->fPayload;
	EXPECT_EQ(kInstrumentKindVST, instrument->fKind);
	// An added record starts at note 60 and bank 0, unlike one read from a line without these
	// keys, whose note is -1.
	EXPECT_EQ(60, instrument->fNote);
	EXPECT_EQ(0, instrument->fProgram);
	EXPECT_EQ(0, instrument->fBankMSB);
	EXPECT_EQ(0, instrument->fSourceIndex);
	EXPECT_EQ(5, instrument->fChunkChannel);
	EXPECT_STREQ("Synth-Lead 2 (VSTi).mvVSTI", instrument->fChunkFile);

	// The next save writes them into the plug-in's own file, after its plug-in line.
	ASSERT_EQ(P_OK, database->Save());
	std::string text = ReadBytes(fFolder.File("Synth.dll.mvINST"));
	size_t pluginLine = text.find("vstiplugin=");
	// The kind is written as VSTICHUNK although the payload holds the plain plug-in kind. The
	// stored state file is what sets such a record apart from Factory.
	size_t record =
		text.find("name=\"Lead 2 (VSTi)\"; _file=\"C:\\Plugins\\Synth.dll\"; "
				  "kind=\"VSTICHUNK\"; _chunk=\"Synth-Lead 2 (VSTi).mvVSTI\"; _chunkchn=5; ");
	ASSERT_NE(std::string::npos, pluginLine);
	ASSERT_NE(std::string::npos, record);
	EXPECT_LT(pluginLine, record);

	// Characters a file name cannot hold are replaced; nothing written gives no record.
	DBRecord* odd = database->AddVstiInstrument("Synth.dll", "X", 1, "A|B?", 1);
	ASSERT_NE(nullptr, odd);
	EXPECT_TRUE(Exists(fFolder.File("Synth-A_B_ (VSTi).mvVSTI")));
	// A state of zero bytes is refused, so the count below stays at 4: Factory, the two Leads and
	// the one with replaced characters.
	EXPECT_EQ(nullptr, database->AddVstiInstrument("Synth.dll", "", 0, "Empty", 1));
	EXPECT_EQ(4, database->CountRecords());

	// Names holding separators, drive colons, control characters or a leading dot stay plain
	// files inside the database folder.
	const struct {
		const char* plugin;
		const char* name;
		const char* file;
	} names[] = {
		{"Synth.dll", "..\\../Out", "Synth-.._.._Out (VSTi).mvVSTI"},
		{"Synth.dll", "C:Tab\there", "Synth-C_Tab_here (VSTi).mvVSTI"},
		{".Synth.dll", "Hidden", "_Synth-Hidden (VSTi).mvVSTI"},
		{"../Synth.dll", "Up", "_._Synth-Up (VSTi).mvVSTI"},
	};
	// Separators, colons and control characters turn into underscores, and so does a dot at the
	// very start. In "../Synth.dll" the first dot and the slash are replaced but the second dot
	// stays, giving "_._Synth". The dots of "..\../Out" survive because they follow "Synth-" and
	// no longer lead the name.
	for (const auto& c : names) {
		DBRecord* escape = database->AddVstiInstrument(c.plugin, "E", 1, c.name, 1);
		ASSERT_NE(nullptr, escape) << c.name;
		EXPECT_STREQ(c.file, ((const Instrument*)escape->fPayload)->fChunkFile);
		EXPECT_TRUE(Exists(fFolder.File(c.file))) << c.file;
	}
}

TEST_F(InstrumentDBTest, StatesOfAPluginWithoutFileGetOne)
{
	// Neither the first file nor one whose name merely ends the same takes the record.
	CopyGeneralMIDI();
	// Read before the database opens, so that the last checks can prove the save left this file
	// unchanged byte for byte.
	std::string generalMIDI = ReadBytes(fFolder.File("GeneralMIDI.mvINST"));
	std::unique_ptr<InstrumentDB> database = Open();
	LoadSource(database.get(), "MyNew.dll.mvINST", "name=\"Other\"; kind=\"VSTI\"; \r\n");
	DBRecord* record = database->AddVstiInstrument("New.dll", "S", 1, "Pad", 1);
	ASSERT_NE(nullptr, record);
	EXPECT_STREQ("New.dll", record->fGroupPath);
	// A new instrument file is registered for the plug-in at once, under the plug-in's name. It is
	// filled by the save that follows.
	EXPECT_STREQ("New.dll.mvINST", GetFileNamePart(database->FileAt(record->fFileIndex)));
	ASSERT_EQ(P_OK, database->Save());
	std::string text = ReadBytes(fFolder.File("New.dll.mvINST"));
	EXPECT_NE(std::string::npos, text.find("name=\"Pad (VSTi)\"; "));
	EXPECT_EQ("S", ReadBytes(fFolder.File("New-Pad (VSTi).mvVSTI")));
	EXPECT_EQ(generalMIDI, ReadBytes(fFolder.File("GeneralMIDI.mvINST")));
	EXPECT_EQ(std::string::npos, ReadBytes(fFolder.File("MyNew.dll.mvINST")).find("Pad"));
}

TEST_F(InstrumentDBTest, LongDisplayNamesStillNumberUp)
{
	std::unique_ptr<InstrumentDB> database = Open();
	// Eighty characters are more than a name can hold, so both calls start from a text that has to
	// be cut.
	std::string longName(80, 'x');
	DBRecord* first = database->AddVstiInstrument("Long.dll", "A", 1, longName.c_str(), 1);
	DBRecord* second = database->AddVstiInstrument("Long.dll", "B", 1, longName.c_str(), 1);
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, second);
	EXPECT_EQ((size_t)kInstrumentNameSize - 1, strlen(first->fName));
	EXPECT_STRNE(first->fName, second->fName);
	// The base name is shortened to make room for the ending. Cutting the finished text instead
	// would drop the number and leave two equal names, and with them one shared state file.
	EXPECT_NE(nullptr, strstr(second->fName, " 2 (VSTi)"));
	database->SetFlag(kDBNoAutoSave, true);
}
