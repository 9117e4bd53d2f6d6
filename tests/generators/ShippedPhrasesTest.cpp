// The shipped phrase database "DB\Phrases.mvPHRS" loads completely, its records are browsable
// and playable, and saving writes them back unchanged. A copy is read, so that the tree is never
// written.
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Phrase.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Reads the file as bytes, so its \r\n line ends are kept.
std::string ShippedText()
{
	return ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS");
}

// The lines that hold records: neither empty nor comments.
int32 CountRecordLines(const std::string& text)
{
	std::istringstream lines(text);
	std::string line;
	int32 count = 0;
	while (std::getline(lines, line)) {
		// getline removes only the \n. Without this step an empty line would still hold \r and be
		// counted as a record.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (!line.empty() && line[0] != '#')
			count++;
	}
	return count;
}

// Compares the counts first, because the loop uses the count of a to index b. Names are not
// compared, and two phrases without events are equal when their lengths are.
bool SameEvents(const Phrase& a, const Phrase& b)
{
	if (a.CountEvents() != b.CountEvents() || a.Length() != b.Length())
		return false;
	for (int32 i = 0; i < a.CountEvents(); i++) {
		const PhraseEvent* x = a.GetEvent(i);
		const PhraseEvent* y = b.GetEvent(i);
		if (x->fStart != y->fStart || x->fLength != y->fLength || x->fIndex != y->fIndex
			|| x->fOffset != y->fOffset || x->fFlags != y->fFlags || x->fLevelCode != y->fLevelCode)
			return false;
	}
	return true;
}

}  // namespace

TEST(ShippedPhrasesTest, EveryRecordLoadsAndPlays)
{
	TempFolder folder;
	std::string text = ShippedText();
	ASSERT_FALSE(text.empty());
	// rfind with position 0 can match only at the start, so this tests for a prefix.
	EXPECT_EQ(text.rfind("#Phrase Database\r\n#format: name=<name>;", 0), 0u);
	WriteBytes(folder.File("Phrases.mvPHRS"), text);
	InstallGeneratorServices();
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);

	// No record is dropped: every generator a preset names is registered. The registry's own
	// records are not in the file.
	int32 fromFile = 0;
	for (int32 i = 0; i < database.CountRecords(); i++)
		fromFile += database.RecordAt(i)->fBuiltIn ? 0 : 1;
	// A record that names an unknown generator would be missing here and make the count smaller
	// than the number of lines.
	ASSERT_EQ(fromFile, CountRecordLines(text));
	EXPECT_GE(fromFile, 100);

	std::map<std::string, int32> topGroups;
	std::set<std::string> names;
	for (int32 i = 0; i < database.CountRecords(); i++) {
		const DBRecord* record = database.RecordAt(i);
		if (record->fBuiltIn)
			continue;
		const Phrase* phrase = database.PhraseAt(i);
		ASSERT_NE(phrase, nullptr);
		std::string name = phrase->Name();
		// insert reports false in second when the name is already there, so each name may occur
		// once in the file.
		EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
		topGroups[database.GetTopGroup(record)]++;
		EXPECT_STRNE(record->fGroupPath, "User") << name;
		EXPECT_GE(phrase->Length(), 0) << name;
		// Lengths are whole beats of 256 ticks; 0 passes as well.
		EXPECT_EQ(phrase->Length() % 256, 0) << name;
		// A generator preset makes its events when it is applied, so the checks of stored events
		// below are skipped.
		if (phrase->IsGenerator()) {
			EXPECT_NE(phrase->GetGenerator(), nullptr) << name;
			EXPECT_NE(phrase->Flags() & kPhraseRegenerate, 0u) << name;
			continue;
		}
		ASSERT_GT(phrase->CountEvents(), 0) << name;

		// True for records in a subgroup of Drums, as the slash is part of the prefix.
		bool drums = std::string(record->fGroupPath).rfind("Drums/", 0) == 0;
		for (int32 e = 0; e < phrase->CountEvents(); e++) {
			const PhraseEvent* event = phrase->GetEvent(e);
			if (e > 0) {
				// Equal starts are allowed, since the notes of a chord begin together.
				EXPECT_GE(event->fStart, phrase->GetEvent(e - 1)->fStart) << name;
			}
			EXPECT_GE(event->fStart, 0) << name;
			// A length of 0 sets no end to compare the starts with.
			if (phrase->Length() > 0) {
				EXPECT_LT(event->fStart, phrase->Length()) << name;
			}
			EXPECT_GT(event->fLength, 0) << name;
			EXPECT_TRUE(event->fLevelCode >= -3 && event->fLevelCode <= -1) << name;
			if (drums) {
				// General MIDI percussion keys.
				EXPECT_EQ(event->fFlags, 0x4010u) << name;
				EXPECT_GE(event->fIndex, 35) << name;
				EXPECT_LE(event->fIndex, 81) << name;
			} else {
				EXPECT_TRUE(event->fFlags == 0x11u || event->fFlags == 0x12u) << name;
			}
		}
	}
	// Must come before the lookups below, because operator[] adds a missing group and would raise
	// the size. A group added that way counts 0 and fails its own check.
	EXPECT_GE(topGroups.size(), 6u);
	EXPECT_GE(topGroups["Drums"], 20);
	EXPECT_GE(topGroups["Motifs"], 10);
	EXPECT_GE(topGroups["Bass Lines"], 10);
}

TEST(ShippedPhrasesTest, SavingWritesTheRecordsBackUnchanged)
{
	TempFolder folder;
	WriteBytes(folder.File("Phrases.mvPHRS"), ShippedText());
	InstallGeneratorServices();
	PhraseDB original(folder.File("Phrases.mvPHRS").c_str());
	original.SetFlag(kDBNoAutoSave, true);
	WriteBytes(folder.File("Copy.mvPHRS"), ShippedText());
	{
		PhraseDB copy(folder.File("Copy.mvPHRS").c_str());
		// Nothing was changed, so the database must be marked modified to be written. The flag
		// against saving is left off, and the end of this block destroys the database and saves
		// the file before it is opened again.
		copy.SetModified(true);
	}
	PhraseDB reloaded(folder.File("Copy.mvPHRS").c_str());
	reloaded.SetFlag(kDBNoAutoSave, true);
	// The loop uses one index for both databases, so the counts must agree first.
	ASSERT_EQ(reloaded.CountRecords(), original.CountRecords());
	for (int32 i = 0; i < original.CountRecords(); i++) {
		EXPECT_STREQ(reloaded.RecordAt(i)->fName, original.RecordAt(i)->fName);
		EXPECT_STREQ(reloaded.RecordAt(i)->fGroupPath, original.RecordAt(i)->fGroupPath);
		// Compares the events in memory, which also covers records whose lines may be spelled
		// differently after saving.
		EXPECT_TRUE(SameEvents(*reloaded.PhraseAt(i), *original.PhraseAt(i)))
			<< original.RecordAt(i)->fName;
	}
	// Note phrases are stored in the writer's own spelling and order: saving gives back their
	// lines unchanged.
	std::string saved = ReadBytes(folder.File("Copy.mvPHRS"));
	std::istringstream lines(ShippedText());
	std::string line;
	while (std::getline(lines, line)) {
		// Picks out the note phrases. Other records may come back in another spelling and are
		// covered by the loop above.
		if (line.find("_startbeat=") != std::string::npos) {
			// The \r left by getline is part of the search, so the line end must match too. The
			// position of the line in the file is not checked.
			EXPECT_NE(saved.find(line), std::string::npos) << line;
		}
	}
	EXPECT_EQ(saved.rfind("#Phrase Database\r\n", 0), 0u);
}
