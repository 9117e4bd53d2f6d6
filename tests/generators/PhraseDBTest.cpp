// Tests of the phrase database: the generator registry, reading and writing records, adding and
// replacing phrases, lookups and menus.
#include "generators/PhraseDB.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "generators/GeneratorServices.h"
#include "generators/PseudoGenerators.h"
#include "music/AttributeList.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"

#include "GeneratorTestSupport.h"

using generatortest::RhythmListScope;
using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Runs a phrase database in a temporary folder: its constructor registers generators, Load feeds
// it record text from a separate input file, and results are checked through lookups, the saved
// text or a second database reading that text. Registered rhythm generators live in a list of
// their own and in the global gRhythmGenerators, not among the records. The fixture's five other
// generators are records, so counts start at 5 and the first loaded record has index 5. The last
// test uses the built-in rows in place of the fixture's.
const char* const kRhythmNames[] = {"Schillinger's Interference", "Subdivision", "Polyrhythm",
	"Triplet Rhythm", "Generic Rhythm", "Probabilistic Rhythm", "Simple Intervals",
	"Toggle Intervals"};
// The order matters: records and menu items are compared with this list index by index, and the
// menu test expects the mark on index 2, "Bass Generator".
const char* const kGeneratorNames[] = {"Chord Generator", "Generic Generator", "Bass Generator",
	"Fingerpicking Generator", "Line"};

class PhraseDBTest : public testing::Test {
protected:
	void SetUp() override
	{
		InstallGeneratorServices();
		// The database's own file does not exist: it is where Save writes.
		fRows = generatortest::StandInRows();
		fDatabase = std::make_unique<PhraseDB>(fFolder.File("Phrases.mvPHRS").c_str(), fRows.data(),
			(int32)fRows.size());
	}

	// Runs while the database still exists, since the fixture's members are destroyed only after
	// TearDown. Tests that need the file written call Save themselves.
	void TearDown() override { fDatabase->SetFlag(kDBNoAutoSave, true); }

	// Loads records text (header lines included when wanted) into the database.
	void Load(const std::string& text)
	{
		std::string path = fFolder.File("input.mvPHRS");
		WriteBytes(path, text);
		// A failed assertion here ends only Load, and the calling test goes on. Loading adds to
		// the records already present and does not clear them.
		ASSERT_EQ(fDatabase->LoadFile(path.c_str()), P_OK);
	}

	// Returns null when no record has the name, and letter case is ignored. The phrase stays the
	// record's payload, so the pointer must not be used after that payload is replaced or deleted.
	Phrase* Find(const char* name)
	{
		DBRecord* record = fDatabase->FindRecordByName(name);
		return record != nullptr ? (Phrase*)record->fPayload : nullptr;
	}

	// Reads the database's own file after saving, which is the same text a new database on that
	// path would load.
	std::string SaveText()
	{
		EXPECT_EQ(fDatabase->Save(), P_OK);
		return ReadBytes(fFolder.File("Phrases.mvPHRS"));
	}

	// The name must belong to an existing record, because the lookup result goes straight to
	// GetRecordName.
	std::string DisplayName(const char* name)
	{
		char text[256];
		fDatabase->GetRecordName(fDatabase->FindRecordByName(name), text, sizeof(text));
		return text;
	}

	// Members are destroyed in reverse order: the database goes first, then the rows, the rhythm
	// list scope and last the folder that holds its file.
	TempFolder fFolder;
	RhythmListScope fRhythmList;
	std::vector<GeneratorRow> fRows;
	std::unique_ptr<PhraseDB> fDatabase;
};

}  // namespace

TEST_F(PhraseDBTest, RegistryHoldsTheGeneratorsInOrder)
{
	ASSERT_EQ(fDatabase->CountRhythmGenerators(), 8);
	ASSERT_EQ(gRhythmGenerators->CountItems(), 8);
	for (int32 i = 0; i < 8; i++) {
		EXPECT_STREQ(fDatabase->RhythmGeneratorAt(i)->Name(), kRhythmNames[i]);
		// The global list holds the same phrase objects as the database, not copies, while a
		// lookup by name among the records does not find them.
		EXPECT_EQ(gRhythmGenerators->ItemAt(i), fDatabase->RhythmGeneratorAt(i));
		EXPECT_EQ(fDatabase->FindRecordByName(kRhythmNames[i]), nullptr);
	}
	EXPECT_EQ(fDatabase->RhythmGeneratorAt(0)->Flags(), 0x880u);
	EXPECT_EQ(fDatabase->RhythmGeneratorAt(1)->Flags(), 0x80u);

	ASSERT_EQ(fDatabase->CountRecords(), 5);
	for (int32 i = 0; i < 5; i++) {
		const DBRecord* record = fDatabase->RecordAt(i);
		EXPECT_STREQ(record->fName, kGeneratorNames[i]);
		EXPECT_STREQ(record->fGroupPath, "Generators");
		EXPECT_TRUE(record->fBuiltIn);
		const Phrase* phrase = (const Phrase*)record->fPayload;
		EXPECT_EQ(phrase->CountEvents(), 0);
		EXPECT_EQ(phrase->RequiredParamCount(), 0);
		ASSERT_NE(phrase->GetGenerator(), nullptr);
		EXPECT_NE(phrase->Explanation(), nullptr);
	}
	const Phrase* chord = Find("Chord Generator");
	EXPECT_EQ(chord->Length(), 1024);
	EXPECT_EQ(chord->Flags(), 0x1B40u);
	ASSERT_NE(chord->GetRhythmGenerator(), nullptr);
	EXPECT_STREQ(chord->GetRhythmGenerator()->GetName(), "Simple Intervals");
	EXPECT_STREQ(Find("Generic Generator")->GetRhythmGenerator()->GetName(),
		"Probabilistic Rhythm");
	EXPECT_STREQ(Find("Bass Generator")->GetRhythmGenerator()->GetName(), "Probabilistic Rhythm");
	EXPECT_EQ(Find("Bass Generator")->Flags(), 0x3340u);
	EXPECT_EQ(Find("Fingerpicking Generator")->GetRhythmGenerator(), nullptr);

	const Phrase* line = Find("Line");
	EXPECT_EQ(line->Flags(), 0x40B00u);
	EXPECT_EQ(line->Length(), 1024);
	EXPECT_EQ(line->GetRhythmGenerator(), nullptr);
	const Modificator* drawn = line->GetGenerator();
	// The count is asserted first because the next checks read both points of the drawn curve.
	ASSERT_EQ(drawn->Envelope(0).fCount, 2);
	EXPECT_EQ(drawn->Envelope(0).fPoints[0].fValue, 60.0f);
	EXPECT_EQ(drawn->Envelope(0).fPoints[1].fTick, 512);
	EXPECT_EQ(drawn->Envelope(0).fPoints[1].fValue, 72.0f);

	// The registry is rebuilt at every start, never written.
	std::string text = SaveText();
	// Built-in records are left out of the saved text, but the header line is still there.
	EXPECT_EQ(text.find("Chord Generator"), std::string::npos);
	EXPECT_NE(text.find("#Phrase Database"), std::string::npos);
}

TEST_F(PhraseDBTest, AnUnknownRhythmGeneratorNameFallsBackToTheFirst)
{
	GeneratorRow row = fRows[8];
	row.fName = "Odd Generator";
	row.fRhythmGenerator = "No Such Rhythm";
	// The fallback belongs to registration. A record read from a file that names an unknown rhythm
	// generator is dropped instead, as "Lost Rhythm" shows further down.
	RegisterGeneratorRows(fDatabase.get(), &row, 1);
	ASSERT_NE(Find("Odd Generator"), nullptr);
	EXPECT_STREQ(Find("Odd Generator")->GetRhythmGenerator()->GetName(),
		"Schillinger's Interference");
}

TEST_F(PhraseDBTest, NotePhraseRecords)
{
	// Keys are read with or without a leading underscore. The lines cover full lists, a phrase
	// with length 0, a missing name, lists that are too short and numbers that are too large.
	Load("#Phrase Database\r\n"
		 "name=\"Riff\"; length=1024; params=0; startbeat=0,256,512; notelength=128,128,256; "
		 "noteindex=0,1,2; noteoffset=0,-12,3; level=1,2,3; group=Motifs; \r\n"
		 "name=\"Free\"; length=0; _startbeat=0; _notelength=64; _noteflags=32786; "
		 "explanation=\"Two\\nlines\"; \r\n"
		 "length=512; startbeat=0; \r\n"
		 "name=\"Short Lists\"; length=512; startbeat=0,128; noteindex=200; \r\n"
		 "name=\"Endless\"; length=2147483647; startbeat=-2147483647,0; "
		 "notelength=2147483647,-5; \r\n");
	// Nine records: the five registered generators and the four named lines. The line without a
	// name adds nothing.
	EXPECT_EQ(fDatabase->CountRecords(), 6 + 3);

	const Phrase* riff = Find("Riff");
	ASSERT_NE(riff, nullptr);
	ASSERT_EQ(riff->CountEvents(), 3);
	// Positive levels are negated on reading, so level=3 becomes code -3 while fLevel stays at
	// 1.0. Save writes the negative codes, and those are read back unchanged.
	const int8 levels[] = {-1, -2, -3};
	for (int32 i = 0; i < 3; i++) {
		const PhraseEvent* event = riff->GetEvent(i);
		EXPECT_EQ(event->fLevelCode, levels[i]);
		EXPECT_EQ(event->fFlags, 0x11u);
		EXPECT_EQ(event->fLevel, 1.0f);
		EXPECT_EQ(event->fGridOffset, 0);
	}
	EXPECT_EQ(riff->GetEvent(1)->fOffset, -12);
	EXPECT_EQ(riff->GetEvent(2)->fLength, 256);
	EXPECT_STREQ(riff->Group(), "Motifs");

	const Phrase* free = Find("free");
	ASSERT_NE(free, nullptr);
	// 32786 is 0x8012. The 0x8000 bit is dropped on reading, which leaves 0x12.
	EXPECT_EQ(free->GetEvent(0)->fFlags, 0x12u);
	// The file holds a backslash followed by n, which becomes a carriage return in memory.
	EXPECT_STREQ(free->Explanation(), "Two\rlines");
	EXPECT_STREQ(free->Group(), "User");
	EXPECT_STREQ(fDatabase->FindRecordByName("Free")->fGroupPath, "User");

	// Hand-edited lists shorter than the start list, and values beyond a byte.
	const Phrase* shortLists = Find("Short Lists");
	ASSERT_EQ(shortLists->CountEvents(), 2);
	// 200 does not fit a signed byte and is held at 127, where a plain cast would wrap to -56. The
	// second note has no index in the file and gets 0, and its missing length gets a positive
	// default.
	EXPECT_EQ(shortLists->GetEvent(0)->fIndex, 127);
	EXPECT_EQ(shortLists->GetEvent(1)->fIndex, 0);
	EXPECT_GT(shortLists->GetEvent(1)->fLength, 0);

	// Lengths and times beyond the longest song are held to it, as in a song's file.
	const Phrase* endless = Find("Endless");
	ASSERT_EQ(endless->CountEvents(), 2);
	EXPECT_EQ(endless->Length(), kMaxPhraseTicks);
	EXPECT_EQ(endless->GetEvent(0)->fStart, -kMaxPhraseTicks);
	EXPECT_EQ(endless->GetEvent(0)->fLength, kMaxPhraseTicks);
	// A negative length is not kept as written: -5 becomes -1.
	EXPECT_EQ(endless->GetEvent(1)->fLength, -1);

	// The suffix is the length in beats of 256 ticks, so 1024 gives 4 beats. Length 0 shows as
	// "any", and a generator gets no suffix.
	EXPECT_EQ(DisplayName("Riff"), "Riff [4 beats]");
	EXPECT_EQ(DisplayName("Free"), "Free [any]");
	EXPECT_EQ(DisplayName("Bass Generator"), "Bass Generator");
}

TEST_F(PhraseDBTest, WritingNotePhrasesAndReadingThemBack)
{
	Load("name=\"Riff\"; length=1024; startbeat=0,256; notelength=128,128; noteindex=0,1; "
		 "noteoffset=0,-12; level=1,3; color=red; \r\n");
	// The saved text also has what the input left out, such as the group and the parameter count.
	// The color attribute, which has no matching phrase field in these checks, must survive as
	// well.
	std::string text = SaveText();
	EXPECT_NE(text.find("_level=-1,-3; "), std::string::npos) << text;
	EXPECT_NE(text.find("group=User; "), std::string::npos) << text;
	EXPECT_NE(text.find("color=red; "), std::string::npos) << text;
	EXPECT_NE(text.find("_params=0; "), std::string::npos) << text;

	// No rows are passed, so this database has no generators of its own. Plain note phrases do not
	// need them to be read back.
	PhraseDB reloaded(fFolder.File("Phrases.mvPHRS").c_str(), nullptr, 0);
	reloaded.SetFlag(kDBNoAutoSave, true);
	DBRecord* record = reloaded.FindRecordByName("Riff");
	ASSERT_NE(record, nullptr);
	const Phrase* riff = (const Phrase*)record->fPayload;
	ASSERT_EQ(riff->CountEvents(), 2);
	EXPECT_EQ(riff->GetEvent(1)->fLevelCode, -3);
	EXPECT_EQ(riff->GetEvent(1)->fOffset, -12);
	EXPECT_EQ(riff->GetEvent(1)->fLength, 128);
	EXPECT_STREQ(record->fTags->GetValue("color"), "red");
}

TEST_F(PhraseDBTest, StoredFlagsOfOldSamplesAreRepaired)
{
	Load("name=\"Sample10\"; length=512; startbeat=0,256; noteoffset=-12,0; "
		 "noteflags=18,18; \r\n"
		 "name=\"Sample9\"; length=512; startbeat=0,256; noteoffset=-12,0; noteflags=18,18; \r\n");
	// 18 is 0x12. The repair goes by the record's name: the same two events become 0x11 here but
	// stay 0x12 under "Sample9".
	EXPECT_EQ(Find("Sample10")->GetEvent(0)->fFlags, 0x11u);
	EXPECT_EQ(Find("Sample10")->GetEvent(1)->fFlags, 0x11u);
	// Too few events for its repair.
	EXPECT_EQ(Find("Sample9")->GetEvent(0)->fFlags, 0x12u);
}

TEST_F(PhraseDBTest, GeneratorRecordsCopyTheRegisteredGenerator)
{
	// The ctrl, val and seed lists run in parallel and are matched to parameters by name. "bogus"
	// matches none, so its value 5 and seed 22 are skipped together and "amount" still gets 0.25
	// and -5.
	Load("name=\"Walking\"; length=2048; generator=\"Bass Generator\"; flags=13120; "
		 "ctrl=\"interval\",\"bogus\",\"amount\",\"depth\"; val=9,5,0.25,nan; seed=11,22,-5,44; "
		 "cflags=0,0,0,0; rgenerator=\"Polyrhythm\"; rctrl=\"amount\"; rval=0.75; rseed=99; "
		 "group=\"Saved/Generator Presets\"; \r\n"
		 "name=\"Manual\"; generator=\"Chord Generator\"; rgenerator=\"Manual Editing\"; \r\n"
		 "name=\"Hand\"; generator=\"Fingerpicking Generator\"; rgenerator=\"Manual Editing\"; \r\n"
		 "name=\"Lost\"; generator=\"No Such Generator\"; \r\n"
		 "name=\"Lost Rhythm\"; generator=\"Bass Generator\"; rgenerator=\"No Such Rhythm\"; \r\n"
		 "generator=\"Bass Generator\"; \r\n");
	// Only "Walking", "Manual" and "Hand" are added. An unknown generator, an unknown rhythm
	// generator or a missing name each drops the whole record.
	EXPECT_EQ(fDatabase->CountRecords(), 5 + 3);
	EXPECT_EQ(Find("Lost"), nullptr);
	EXPECT_EQ(Find("Lost Rhythm"), nullptr);

	const Phrase* walking = Find("Walking");
	ASSERT_NE(walking, nullptr);
	EXPECT_EQ(walking->Length(), 2048);
	// 13120 is 0x3340, the registered generator's own flags. Loading adds kPhraseRegenerate on
	// top.
	EXPECT_EQ(walking->Flags(), 13120u | kPhraseRegenerate);
	EXPECT_STREQ(walking->Group(), "Saved/Generator Presets");
	const Modificator* generator = walking->GetGenerator();
	ASSERT_NE(generator, nullptr);
	EXPECT_STREQ(generator->GetName(), "Bass Generator");
	// Stored values are kept within their definitions.
	EXPECT_EQ(generator->GetParamValue(0, 0), 2.0f);
	EXPECT_EQ(generator->GetParamValue(1, 0), 0.25f);
	// The stored nan for "depth" reads as 0, and the 9 for "interval" above is held to 2.
	EXPECT_EQ(generator->GetParamValue(2, 0), 0.0f);
	EXPECT_EQ(generator->fParams[0].fSeed, 11u);
	// Seeds are unsigned, so -5 wraps to 4294967291.
	EXPECT_EQ(generator->fParams[1].fSeed, (uint32)-5);
	EXPECT_EQ(generator->fParams[2].fSeed, 44u);
	for (int32 i = 0; i < 3; i++)
		EXPECT_NE(generator->fParams[i].fFlags & kParamSeedFixed, 0u) << i;
	const Modificator* rhythm = walking->GetRhythmGenerator();
	ASSERT_NE(rhythm, nullptr);
	EXPECT_STREQ(rhythm->GetName(), "Polyrhythm");
	EXPECT_EQ(rhythm->GetParamValue(1, 0), 0.75f);
	EXPECT_EQ(rhythm->fParams[1].fSeed, 99u);
	// The registered phrase itself is untouched.
	EXPECT_EQ(Find("Bass Generator")->GetGenerator()->GetParamValue(1, 0), 0.5f);

	const Phrase* manual = Find("Manual");
	EXPECT_STREQ(manual->GetRhythmGenerator()->GetName(), kManualEditingGeneratorName);
	// The record has no flags of its own, so those of the registered "Chord Generator" apply, plus
	// kPhraseRegenerate.
	EXPECT_EQ(manual->Flags(), 0x1B40u | kPhraseRegenerate);
	const Phrase* hand = Find("Hand");
	// The registered "Fingerpicking Generator" has no rhythm generator, yet naming "Manual
	// Editing" in the record gives this phrase one. That name is accepted although it is not among
	// the eight registered rhythm generators.
	ASSERT_NE(hand->GetRhythmGenerator(), nullptr);
	EXPECT_STREQ(hand->GetRhythmGenerator()->GetName(), kManualEditingGeneratorName);
}

TEST_F(PhraseDBTest, GeneratorRecordsRoundTrip)
{
	Load("name=\"Walking\"; generator=\"Bass Generator\"; ctrl=\"interval\",\"amount\"; "
		 "val=1,0.125; seed=11,22; group=Presets; \r\n");
	std::string text = SaveText();
	EXPECT_NE(text.find("_generator=\"Bass Generator\"; "), std::string::npos) << text;
	// All three parameters are written, though the input named two.
	EXPECT_NE(text.find("_numctrl=3; "), std::string::npos) << text;
	EXPECT_NE(text.find("_ctrl=\"interval\",\"amount\",\"depth\"; "), std::string::npos) << text;
	// Values are written with three decimals, enough for 0.125 to come back exactly. "depth" was
	// not in the input and carries the 1.000 copied from the registered generator.
	EXPECT_NE(text.find("_val=1.000,0.125,1.000; "), std::string::npos) << text;
	EXPECT_NE(text.find("_rgenerator=\"Probabilistic Rhythm\"; "), std::string::npos) << text;
	// A generator phrase is saved as its settings, without note lists. Reading it back therefore
	// needs a database with the same generators registered, which is why the rows are passed
	// again.
	EXPECT_EQ(text.find("_startbeat"), std::string::npos) << text;

	// Read by a database that knows the same generators.
	std::unique_ptr<PhraseDB> reloaded =
		std::make_unique<PhraseDB>(fFolder.File("Phrases.mvPHRS").c_str(), fRows.data(),
			(int32)fRows.size());
	reloaded->SetFlag(kDBNoAutoSave, true);
	DBRecord* record = reloaded->FindRecordByName("Walking");
	ASSERT_NE(record, nullptr);
	const Phrase* walking = (const Phrase*)record->fPayload;
	EXPECT_EQ(walking->GetGenerator()->GetParamValue(0, 0), 1.0f);
	EXPECT_EQ(walking->GetGenerator()->GetParamValue(1, 0), 0.125f);
	EXPECT_EQ(walking->GetGenerator()->fParams[1].fSeed, 22u);
	EXPECT_STREQ(walking->GetRhythmGenerator()->GetName(), "Probabilistic Rhythm");
	EXPECT_STREQ(record->fGroupPath, "Presets");
}

TEST_F(PhraseDBTest, AddingAndReplacingPhrases)
{
	Phrase* riff = new Phrase;
	riff->SetName("Riff");
	riff->SetLength(1024);
	// The database takes the phrase over, and the record's payload is this very object. Without a
	// group, both the record and the phrase are filed under "User".
	fDatabase->AddPhrase(riff, nullptr);
	DBRecord* record = fDatabase->FindRecordByName("Riff");
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->fGroupPath, "User");
	EXPECT_STREQ(riff->Group(), "User");
	EXPECT_FALSE(record->fBuiltIn);
	EXPECT_TRUE(fDatabase->IsModified());

	// The same name in another letter case reuses the record, and the change is saved.
	fDatabase->SetModified(false);
	Phrase* again = new Phrase;
	again->SetName("RIFF");
	// The existing record stays, so the count is still 6 and the earlier record pointer remains
	// good. Its payload and group change, and riff must not be used from here on.
	fDatabase->AddPhrase(again, "Saved");
	EXPECT_TRUE(fDatabase->IsModified());
	EXPECT_EQ(fDatabase->CountRecords(), 6);
	EXPECT_EQ(record->fPayload, again);
	EXPECT_STREQ(record->fGroupPath, "Saved");
	EXPECT_STREQ(again->Group(), "Saved");

	Phrase* preset = new Phrase;
	preset->SetName("Preset");
	preset->SetFlags(kPhraseGenerator);
	// With no group given, the generator flag files the phrase under "Generators" and marks it
	// built-in, like a registered one.
	fDatabase->AddPhrase(preset, nullptr);
	EXPECT_STREQ(fDatabase->FindRecordByName("Preset")->fGroupPath, "Generators");
	EXPECT_TRUE(fDatabase->FindRecordByName("Preset")->fBuiltIn);
	// A preset filed under a group of its own is the user's.
	Phrase* named = new Phrase;
	named->SetName("Named Preset");
	named->SetFlags(kPhraseGenerator);
	fDatabase->AddPhrase(named, "Saved/Generator Presets");
	EXPECT_FALSE(fDatabase->FindRecordByName("Named Preset")->fBuiltIn);
	Phrase* rhythm = new Phrase;
	rhythm->SetName("Groove");
	rhythm->SetFlags(kPhraseRhythmGenerator);
	fDatabase->AddPhrase(rhythm, nullptr);
	EXPECT_STREQ(fDatabase->FindRecordByName("Groove")->fGroupPath, "Rhythm Generators");

	// The test keeps this phrase itself, because ReplacePhrase returns false when no record has
	// the given name and does not take it over.
	std::unique_ptr<Phrase> stray(new Phrase);
	stray->SetName("Stray");
	EXPECT_FALSE(fDatabase->ReplacePhrase(stray.get(), nullptr, "Nothing"));
	Phrase* renamed = new Phrase;
	renamed->SetName("Riff Two");
	// "riff" finds the record now named "RIFF", which then takes the new phrase's name. The old
	// name is gone from lookups.
	EXPECT_TRUE(fDatabase->ReplacePhrase(renamed, "Mine", "riff"));
	EXPECT_EQ(fDatabase->FindRecordByName("RIFF"), nullptr);
	record = fDatabase->FindRecordByName("Riff Two");
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fPayload, renamed);
	EXPECT_STREQ(renamed->Group(), "Mine");
	// The five generators plus "Riff Two", "Preset", "Named Preset" and "Groove": replacing a
	// phrase adds no record.
	EXPECT_EQ(fDatabase->CountRecords(), 9);
}

TEST_F(PhraseDBTest, LookupsByNameAndFlags)
{
	Load("name=\"Any\"; length=0; params=2; startbeat=0; \r\n"
		 "name=\"Bar\"; length=1024; startbeat=0; \r\n"
		 "name=\"Two Bars\"; length=2048; params=1; startbeat=0; \r\n");
	Phrase copy;
	EXPECT_EQ(fDatabase->CopyPhraseByName("two bars", &copy), P_OK);
	EXPECT_STREQ(copy.Name(), "Two Bars");
	EXPECT_EQ(copy.Length(), 2048);
	copy.SetName("kept");
	// A failed copy leaves the target untouched, so "kept" is still its name.
	EXPECT_EQ(fDatabase->CopyPhraseByName("missing", &copy), P_ERROR);
	EXPECT_STREQ(copy.Name(), "kept");
	EXPECT_EQ(fDatabase->PhraseAt(5), Find("Any"));
	EXPECT_EQ(fDatabase->PhraseAt(100), nullptr);

	PList list;
	// The first two arguments are the wanted flags and the mask they are compared under, so 0 with
	// kPhraseGenerator leaves out the five generators. Then come the number of parameters on offer
	// and the longest length allowed.
	EXPECT_EQ(fDatabase->FindPhrasesByFlags(0, kPhraseGenerator, 1, 1024, &list), P_OK);
	// "Any" needs two parameters, "Two Bars" is too long.
	ASSERT_EQ(list.CountItems(), 1);
	EXPECT_EQ(list.ItemAt(0), Find("Bar"));
	list.MakeEmpty();
	// Zeros lift both limits: "Any" with its two parameters and "Two Bars" with its 2048 ticks are
	// now in the result.
	EXPECT_EQ(fDatabase->FindPhrasesByFlags(0, kPhraseGenerator, 0, 0, &list), P_OK);
	EXPECT_EQ(list.CountItems(), 3);
	list.MakeEmpty();
	// Finding nothing is reported as P_ERROR.
	EXPECT_EQ(fDatabase->FindPhrasesByFlags(kPhraseAudio, kPhraseAudio, 0, 0, &list), P_ERROR);
}

TEST_F(PhraseDBTest, GeneratorMenus)
{
	PMenu menu;
	// This item has to be gone after the build, since building a menu replaces what it held.
	menu.AddItem(new PMenuItem("stale", nullptr));
	BuildGeneratorMenu(&menu, "Bass Generator", nullptr, nullptr);
	ASSERT_EQ(menu.CountItems(), 5);
	for (int32 i = 0; i < 5; i++) {
		PMenuItem* item = menu.ItemAt(i);
		EXPECT_STREQ(item->Label(), kGeneratorNames[i]);
		ASSERT_NE(item->Message(), nullptr);
		EXPECT_EQ(item->Message()->what, (uint32)FourCC('G', 'e', 'n', 'e'));
		const char* name = nullptr;
		ASSERT_EQ(item->Message()->FindString("name", &name), P_OK);
		EXPECT_STREQ(name, kGeneratorNames[i]);
		EXPECT_EQ(item->IsMarked(), i == 2);
	}

	int32 target = 0;
	BuildRhythmGeneratorMenu(&menu, "Polyrhythm", "phrase", &target, nullptr, nullptr);
	// "Manual Editing" and a separator come before the eight generators, so generator i sits at
	// item i + 2 and the marked "Polyrhythm" is item 4.
	ASSERT_EQ(menu.CountItems(), 10);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "Manual Editing");
	EXPECT_TRUE(menu.ItemAt(1)->IsSeparator());
	for (int32 i = 0; i < 8; i++) {
		PMenuItem* item = menu.ItemAt(i + 2);
		EXPECT_STREQ(item->Label(), kRhythmNames[i]);
		EXPECT_EQ(item->Message()->what, (uint32)FourCC('R', 'G', 'e', 'n'));
		void* pointer = nullptr;
		ASSERT_EQ(item->Message()->FindPointer("phrase", &pointer), P_OK);
		// The pointer travels in each message under the field name the caller chose, here
		// "phrase".
		EXPECT_EQ(pointer, &target);
		EXPECT_EQ(item->IsMarked(), i == 2);
	}
	const char* name = nullptr;
	ASSERT_EQ(menu.ItemAt(0)->Message()->FindString("name", &name), P_OK);
	EXPECT_STREQ(name, "Manual Editing");
}

TEST_F(PhraseDBTest, PresetsNameTheirGeneratorByItsOwnName)
{
	// The registered "Line" phrase's generator goes by another name.
	Phrase* line = Find("Line");
	// Only the generator is renamed; the registered phrase is still called "Line". The two names
	// now differ, so the saved text shows which of them is used.
	line->GetGenerator()->SetName("LineGen");
	Phrase* preset = new Phrase;
	preset->CopyFrom(*line);
	preset->SetName("Rising Line");
	fDatabase->AddPhrase(preset, "Saved/Generator Presets");
	std::string text = SaveText();
	EXPECT_NE(text.find("_generator=\"LineGen\"; "), std::string::npos) << text;

	DBRecord* saved = fDatabase->FindRecordByName("Rising Line");
	// Taking a record out of the database frees neither the record nor its phrase. The payload is
	// deleted first because that call still needs the record. With the preset gone, the load below
	// has to build it anew.
	fDatabase->RemoveRecord(saved);
	fDatabase->DeletePayload(saved);
	delete saved;
	Load(text);
	const Phrase* read = Find("Rising Line");
	ASSERT_NE(read, nullptr);
	// "LineGen" is not the name of a record, so reading must have matched it against the
	// registered phrases' generators.
	EXPECT_STREQ(read->GetGenerator()->GetName(), "LineGen");
	EXPECT_EQ(read->Flags(), 0x40B00u | kPhraseRegenerate);
}

TEST(PhraseDBBuiltinTest, EveryBuiltGeneratorIsRegisteredInOrder)
{
	TempFolder folder;
	// Declared before the database so that it outlives it, as in the fixture.
	RhythmListScope list;
	InstallGeneratorServices();
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);
	int32 rhythm = 0;
	int32 record = 0;
	for (int32 i = 0; i < CountGeneratorRows(); i++) {
		const GeneratorRow* row = GeneratorRowAt(i);
		// Rows without a define function are not registered and must not advance either counter,
		// or later rows would be compared with the wrong phrase.
		if (row->fDefine == nullptr)
			continue;
		const Phrase* phrase;
		if (row->fRhythm) {
			// Rhythm rows and the others land in separate lists, so each kind keeps its own
			// running index while the rows are walked in order.
			phrase = database.RhythmGeneratorAt(rhythm++);
			EXPECT_EQ(gRhythmGenerators->ItemAt(rhythm - 1), phrase);
		} else {
			ASSERT_LT(record, database.CountRecords());
			EXPECT_TRUE(database.RecordAt(record)->fBuiltIn);
			phrase = database.PhraseAt(record++);
		}
		ASSERT_NE(phrase, nullptr) << row->fName;
		EXPECT_STREQ(phrase->Name(), row->fName);
		EXPECT_EQ(phrase->Flags(), row->fFlags) << row->fName;
		EXPECT_EQ(phrase->Length(), row->fLength) << row->fName;
		ASSERT_NE(phrase->GetGenerator(), nullptr) << row->fName;
		EXPECT_NE(phrase->GetGenerator()->fApply, nullptr) << row->fName;
		// A rhythm generator is expected only where the row names one and at least one is
		// registered, as an unknown name falls back to the first in the list.
		bool rhythmExpected = !row->fRhythm && row->fRhythmGenerator != nullptr
			&& database.CountRhythmGenerators() > 0;
		if (rhythmExpected) {
			EXPECT_NE(phrase->GetRhythmGenerator(), nullptr) << row->fName;
		}
	}
	// Equal totals show that nothing was registered beyond the rows walked above.
	EXPECT_EQ(database.CountRhythmGenerators(), rhythm);
	EXPECT_EQ(database.CountRecords(), record);
	EXPECT_EQ(database.CountRhythmGenerators(), gRhythmGenerators->CountItems());
}
