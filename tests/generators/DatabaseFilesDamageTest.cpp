// Random bit flips in every database file the program ships and in the settings: a start and a
// close leave the file byte for byte as it was, and so does a change the user then makes unless
// every field the flips left intact is still in the file it rewrote; a file whose reading lost
// a field is kept aside whole, and the start hears of it.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PDamagedFile.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "music/RecordTestSupport.h"
#include "music/ScaleDB.h"
#include "platform/PlatFile.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// One file, and how the program starts on it and closes it: with changed set, the user
// changed something before the close. Each lies alone in a folder of its own, which the
// folder databases read whole.
struct DatabaseFile {
	const char* leaf;
	void (*startAndClose)(const std::string& path, const std::string& folder, bool changed,
		bool* damaged);
};

template <typename DB>
void OpenSingle(const std::string& path, const std::string&, bool changed, bool* damaged)
{
	DB database(path.c_str());
	*damaged = database.HadLoadError();
	if (changed && database.CountRecords() > 0)
		database.SetRecordFileDirty(database.RecordAt(0), true);
}

template <typename DB>
void OpenFolder(const std::string&, const std::string& folder, bool changed, bool* damaged)
{
	DB database(folder.c_str());
	*damaged = database.HadLoadError();
	if (changed && database.CountRecords() > 0)
		database.SetRecordFileDirty(database.RecordAt(0), true);
}

void OpenSettings(const std::string& path, const std::string& folder, bool changed, bool* damaged)
{
	PPreferenceFile settings(path.substr(folder.size() + 1).c_str(), folder.c_str(), false);
	*damaged = settings.InitCheck() == P_DAMAGED;
	if (changed)
		settings.SetInt32("changed", 1, true);
}

const DatabaseFile kFiles[] = {
	{"Chords.mvCHRD", OpenSingle<ChordDB>},
	{"ChordProgressions.mvCHPR", OpenSingle<ChordProgressionDB>},
	{"Scales.mvSCAL", OpenSingle<ScaleDB>},
	{"Phrases.mvPHRS", OpenSingle<PhraseDB>},
	{"GeneralMIDI.mvINST", OpenFolder<InstrumentDB>},
	{"GeneralMIDIPercussion.mvINST", OpenFolder<InstrumentDB>},
	{"GeneralMIDI.mvCTRL", OpenFolder<ArticulationDB>},
	{"settings", OpenSettings},
};

// The settings as the program leaves them: texts, numbers and a nested message.
std::string MadeSettings(const TempFolder& scratch)
{
	{
		PPreferenceFile settings("settings", scratch.Path().c_str(), false);
		settings.SetString("audio device", "system:playback_1", true);
		settings.SetInt32("window width", 1280, true);
		settings.SetInt32("window height", 800, true);
		settings.SetFloat("master volume", 0.75f, true);
		PMessage recent;
		recent.AddString("path", "/home/user/songs/first.mvCOMP");
		recent.AddString("path", "/home/user/songs/second.mvCOMP");
		settings.SetMessage("recent files", &recent, true);
	}
	return ReadBytes(scratch.File("settings"));
}

// A field of a record line: its text and the bytes it covers, the ';' after it included.
struct Field {
	size_t start, end;
	std::string text;
};

struct Line {
	size_t start, end;
	std::string name;
	std::vector<Field> fields;
};

std::vector<Line> Lines(const std::string& text)
{
	std::vector<Line> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		end = end == std::string::npos ? text.size() : end + 1;
		if (text[start] != '#') {
			RecordFile line(text.data() + start, text.data() + end);
			Line read{start, end, "", {}};
			char name[kRecordNameSize];
			if (line.GetString("name", name) == 0)
				read.name = name;
			const char* p = text.data() + start;
			const char* limit = line.GetRecordEnd();
			while (p < limit) {
				while (p < limit && *p == ' ')
					p++;
				const char* next = line.SkipField(p);
				if (next <= p)
					break;
				size_t at = (size_t)(p - text.data());
				read.fields.push_back({at, (size_t)(next - text.data()) + 1, std::string(p, next)});
				p = next < limit ? next + 1 : next;
			}
			lines.push_back(read);
		}
		start = end;
	}
	return lines;
}

bool Hit(const std::set<size_t>& flipped, size_t start, size_t end)
{
	auto next = flipped.lower_bound(start);
	return next != flipped.end() && *next < end;
}

// The fields the flips left whole, by the name of their record: a field is whole when no flip
// fell into it, the line's name or the line ends around it.
std::map<std::string, std::vector<std::string>> IntactFields(const std::string& original,
	const std::set<size_t>& flipped)
{
	std::map<std::string, std::vector<std::string>> intact;
	for (const Line& line : Lines(original)) {
		if (line.name.empty() || Hit(flipped, line.start >= 2 ? line.start - 2 : 0, line.start)
			|| Hit(flipped, line.end - 2, line.end))
			continue;
		bool nameWhole = false;
		for (const Field& field : line.fields) {
			if (field.text.rfind("name=", 0) == 0)
				nameWhole = !Hit(flipped, field.start, field.end);
		}
		if (!nameWhole)
			continue;
		for (const Field& field : line.fields) {
			if (!Hit(flipped, field.start >= 1 ? field.start - 1 : 0, field.end))
				intact[line.name].push_back(field.text);
		}
	}
	return intact;
}

// The text of each record line, by the name of its record.
std::map<std::string, std::string> LinesByRecord(const std::string& text)
{
	std::map<std::string, std::string> lines;
	for (const Line& line : Lines(text))
		lines[line.name] += text.substr(line.start, line.end - line.start);
	return lines;
}

bool Noted(const std::vector<PDamagedFileNote>& notes, const std::string& path)
{
	for (const PDamagedFileNote& note : notes) {
		if (note.path == path)
			return true;
	}
	return false;
}

class DatabaseFilesDamageTest : public testing::Test {
protected:
	void SetUp() override
	{
		InstallGeneratorServices();
		WriteBytes(fScratch.File("Chords.chords"), Shipped("Chords.mvCHRD"));
		fChords = std::make_unique<ChordDB>(fScratch.File("Chords.chords").c_str());
		fChords->SetFlag(kDBNoAutoSave, true);
		gChordDB = fChords.get();
		(void)PTakeDamagedFileNotes();
	}
	void TearDown() override
	{
		gChordDB = nullptr;
		(void)PTakeDamagedFileNotes();
	}

	static std::string Shipped(const char* leaf)
	{
		return ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf);
	}

	TempFolder fScratch;
	std::unique_ptr<ChordDB> fChords;
};

}  // namespace

TEST_F(DatabaseFilesDamageTest, BitFlipsNeverLoseAnIntactFieldAtTheClose)
{
	std::mt19937 random(65);
	for (const DatabaseFile& file : kFiles) {
		SCOPED_TRACE(file.leaf);
		const bool settings = std::string(file.leaf) == "settings";
		const std::string original = settings ? MadeSettings(fScratch) : Shipped(file.leaf);
		ASSERT_FALSE(original.empty());
		const std::string folder = fScratch.File(file.leaf) + ".folder";
		std::filesystem::create_directories(folder);
		const std::string path = folder + "/" + file.leaf;

		// Unharmed, a start and a close leave the file as it was, and so does a change.
		for (bool changed : {false, true}) {
			WriteBytes(path, original);
			bool damaged = true;
			file.startAndClose(path, folder, changed, &damaged);
			EXPECT_FALSE(damaged) << changed;
			if (!settings) {
				EXPECT_EQ(ReadBytes(path), original) << changed;
			}
		}
		EXPECT_TRUE(PTakeDamagedFileNotes().empty());

		for (int32 round = 0; round < 25; round++) {
			SCOPED_TRACE(round);
			std::string text = original;
			std::set<size_t> flipped;
			for (int32 flip = 0; flip < 3; flip++) {
				const size_t at = random() % text.size();
				text[at] = (char)(text[at] ^ (1 << (random() % 8)));
				flipped.insert(at);
			}
			for (bool changed : {false, true}) {
				SCOPED_TRACE(changed ? "changed" : "unchanged");
				std::filesystem::remove_all(folder);
				std::filesystem::create_directories(folder);
				WriteBytes(path, text);
				bool damaged = false;
				file.startAndClose(path, folder, changed, &damaged);
				const bool told = Noted(PTakeDamagedFileNotes(), path);
				const std::string after = ReadBytes(path);
				if (damaged || told) {
					// Kept aside whole, and told.
					EXPECT_TRUE(told);
					bool keptWhole = false;
					for (const auto& entry : std::filesystem::directory_iterator(folder))
						keptWhole = keptWhole
							|| (entry.path() != path && ReadBytes(entry.path().string()) == text);
					EXPECT_TRUE(keptWhole);
					if (!settings) {
						EXPECT_EQ(after, text) << "saved over";
					}
					continue;
				}
				if (!changed) {
					EXPECT_EQ(after, text) << "rewritten unchanged";
					continue;
				}
				if (settings) {
					PMessage before, now;
					ASSERT_EQ(before.Unflatten(text.data(), text.size()), P_OK);
					ASSERT_EQ(now.Unflatten(after.data(), after.size()), P_OK);
					EXPECT_GE(now.CountFields(), before.CountFields());
					continue;
				}
				const auto written = LinesByRecord(after);
				for (const auto& [name, fields] : IntactFields(original, flipped)) {
					auto line = written.find(name);
					ASSERT_NE(line, written.end()) << name;
					for (const std::string& field : fields)
						EXPECT_NE(line->second.find(field), std::string::npos)
							<< name << ": " << field;
				}
			}
		}
	}
}
