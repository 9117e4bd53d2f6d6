// Tests of the guitar chord table: reading plain and scrambled files, the letter sections, the
// lookups, the guitar form of a chord and the shipped table.
#include "music/GuitarChordDB.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/RecordFile.h"
#include "music/Scale.h"

#include "ChordTestSupport.h"

using chordtest::ChordDatabaseTest;

namespace {

// The frets run from the lowest string to the highest; -1 is a string that is not played and 0 an
// open one.
struct Entry {
	const char* symbol;
	int8 frets[6];
};

// An entry is the symbol, a zero byte and six signed fret bytes, with no count or separator around
// it. "Am" takes 2 + 1 + 6 = 9 bytes, so a reader finds the next entry just by stepping over this
// one.
std::string TableBytes(std::initializer_list<Entry> entries)
{
	std::string bytes;
	for (const Entry& entry : entries) {
		bytes += entry.symbol;
		bytes += '\0';
		bytes.append((const char*)entry.frets, 6);
	}
	return bytes;
}

// The entries are grouped by first letter in rising order, which the letter sections rest on.
// Tests also depend on the positions: G is index 5, and H7 is the last entry, the one that gets
// cut off.
const std::initializer_list<Entry> kEntries = {
	{"Am", {-1, 0, 2, 2, 1, 0}},
	{"A", {-1, 0, 2, 2, 2, 0}},
	{"C", {-1, 3, 2, 0, 1, 0}},
	{"C/E", {0, 3, 2, 0, 1, 0}},
	{"Em", {0, 2, 2, 0, 0, 0}},
	{"G", {3, 2, 0, 0, 0, 3}},
	{"H7", {-1, 2, 1, 2, 0, 2}},
};

// For a guitar chord these values are absolute pitches, not distances from the root.
std::vector<int16> Notes(const Chord& chord)
{
	return std::vector<int16>(chord.Intervals(), chord.Intervals() + chord.GetNoteCount());
}

class GuitarTableTest : public ChordDatabaseTest {
protected:
	void TearDown() override
	{
		// The global pointer is cleared before the table it points to is deleted, and the base
		// class cleans up last.
		gGuitarChordDB = nullptr;
		fTable.reset();
		ChordDatabaseTest::TearDown();
	}

	// The fixture owns the table and the global only refers to it. Another call overwrites the
	// same file and deletes the former table, so a test must take the new pointer.
	GuitarChordDB* LoadTable(const std::string& bytes)
	{
		std::string path = fFolder.File("GuitarChords.mvDAT");
		recordtest::WriteBytes(path, bytes);
		fTable = std::make_unique<GuitarChordDB>(path.c_str());
		gGuitarChordDB = fTable.get();
		return gGuitarChordDB;
	}

	std::unique_ptr<GuitarChordDB> fTable;
};

}  // namespace

TEST_F(GuitarTableTest, LooksUpFingerings)
{
	GuitarChordDB* table = LoadTable(TableBytes(kEntries));
	ASSERT_EQ(table->InitCheck(), 0);
	EXPECT_EQ(table->CountEntries(), 7);

	Chord chord;
	chord.SetName("kept");
	chord.SetRoot(9);
	ASSERT_EQ(table->GetChord("Am", &chord), 0);
	// The open strings are 40, 45, 50, 55, 59 and 64. The frets -1, 0, 2, 2, 1, 0 drop the first
	// string and give 45, 50 + 2, 55 + 2, 59 + 1 and 64.
	EXPECT_EQ(Notes(chord), (std::vector<int16>{45, 52, 57, 60, 64}));
	EXPECT_EQ(chord.GetKind(), kGuitarChord);
	EXPECT_EQ(chord.GetOctave(), 5);
	EXPECT_FALSE(chord.HasBass());
	EXPECT_STREQ(chord.GetShortNames(), "Am");
	// The lookup replaces the notes, kind, octave and short name but leaves the name and the root
	// set above.
	EXPECT_STREQ(chord.GetName(), "kept");
	EXPECT_EQ(chord.GetRoot(), 9);
	// The pitches equal the stored values: neither root 9 nor octave 5 is added to a guitar chord.
	const int16* pitches = chord.ComputePitches();
	EXPECT_EQ(pitches[4], 64);

	for (const char* symbol : {"A", "C", "C/E", "Em", "G", "H7"})
		EXPECT_EQ(table->GetChord(symbol, &chord), 0) << symbol;
	// Symbols must match exactly, including case: "am" does not find "Am". The empty string and a
	// symbol without a leading letter fail in the same way.
	for (const char* symbol : {"am", "Bb", "D", "", "7"})
		EXPECT_EQ(table->GetChord(symbol, &chord), -1) << symbol;

	ASSERT_EQ(table->GetChordAt(5, &chord), 0);
	EXPECT_STREQ(chord.GetShortNames(), "G");
	EXPECT_EQ(chord.GetNoteCount(), 6);
	EXPECT_EQ(table->GetChordAt(7, &chord), -1);
	EXPECT_EQ(table->GetChordAt(-1, &chord), -1);
}

TEST_F(GuitarTableTest, ReadsScrambledTables)
{
	std::string bytes = TableBytes(kEntries);
	RecordFile::Scramble(bytes.data(), (int32)bytes.size());
	// A plain table begins with an ASCII letter, whose top bit is clear. The check makes sure the
	// scrambled one differs in that bit, so the load really goes through the scrambled form.
	ASSERT_NE((uint8)bytes[0] & 0x80, 0);
	GuitarChordDB* table = LoadTable(bytes);
	Chord chord;
	ASSERT_EQ(table->GetChord("C/E", &chord), 0);
	EXPECT_EQ(Notes(chord), (std::vector<int16>{40, 48, 52, 55, 60, 64}));
}

TEST_F(GuitarTableTest, MissingSectionsAndDamagedTables)
{
	// No B and no D to F: the letters after a missing one are still found.
	GuitarChordDB* table = LoadTable(TableBytes(
		{{"A", {-1, 0, 2, 2, 2, 0}}, {"C", {-1, 3, 2, 0, 1, 0}}, {"G", {3, 2, 0, 0, 0, 3}}}));
	Chord chord;
	EXPECT_EQ(table->GetChord("C", &chord), 0);
	EXPECT_EQ(table->GetChord("G", &chord), 0);
	// E lies in the gap between the sections of C and G, so the search has to fail instead of
	// running on into G.
	EXPECT_EQ(table->GetChord("E", &chord), -1);

	// A last entry cut off inside its frets is not used.
	std::string bytes = TableBytes(kEntries);
	// This removes three of the six fret bytes of H7. The count drops from seven to six and the
	// entries before it stay usable.
	bytes.resize(bytes.size() - 3);
	table = LoadTable(bytes);
	EXPECT_EQ(table->CountEntries(), 6);
	EXPECT_EQ(table->GetChord("H7", &chord), -1);
	EXPECT_EQ(table->GetChord("G", &chord), 0);

	table = LoadTable("");
	EXPECT_EQ(table->InitCheck(), -1);
	EXPECT_EQ(table->GetChord("A", &chord), -1);

	// This table is a local object, so the fixture's table and the global pointer are not touched.
	GuitarChordDB missing(fFolder.File("absent.mvDAT").c_str());
	EXPECT_EQ(missing.InitCheck(), -1);
	EXPECT_EQ(missing.GetChord("A", &chord), -1);
	EXPECT_EQ(missing.CountEntries(), 0);
}

TEST_F(GuitarTableTest, GuitarFormOfAChord)
{
	// Both databases are needed: the guitar table for the fingerings, and the chord database for
	// the keyboard chord used as a fallback.
	Load();
	LoadTable(TableBytes(kEntries));

	// Degree 5 of C major with the alias m is A minor.
	Scale cMajor("Major", 0, nullptr);
	Chord degree;
	degree.ParseSymbol("vi");
	Chord guitar;
	ASSERT_EQ(degree.LookUpGuitarChord(&cMajor, &guitar), 0);
	EXPECT_STREQ(guitar.GetShortNames(), "Am");
	// The result went into the second chord, so the source is still a scale degree and not a fixed
	// A minor.
	EXPECT_TRUE(degree.IsScaleDegree());

	// With the bass the slash symbol comes first; without it in the table the plain one.
	Chord withBass;
	withBass.ParseSymbol("C/E");
	ASSERT_EQ(withBass.LookUpGuitarChord(nullptr, &guitar), 0);
	EXPECT_STREQ(guitar.GetShortNames(), "C/E");
	withBass.ParseSymbol("G/B");
	ASSERT_EQ(withBass.LookUpGuitarChord(nullptr, &guitar), 0);
	EXPECT_STREQ(guitar.GetShortNames(), "G");

	// A chord the table lacks falls back to the keyboard chord in octave 5, in place too.
	Chord seventh;
	seventh.ParseSymbol("Dm7");
	// The result -1 means that no fingering was found, not that the output is unset: the target
	// still receives the keyboard chord.
	EXPECT_EQ(seventh.LookUpGuitarChord(nullptr, &guitar), -1);
	EXPECT_STREQ(guitar.GetName(), "Minor 7th");
	EXPECT_EQ(guitar.GetKind(), kKeyboardChord);
	EXPECT_EQ(guitar.GetOctave(), 5);
	EXPECT_EQ(seventh.LookUpGuitarChord(nullptr), -1);
	EXPECT_EQ(seventh.GetOctave(), 5);

	Chord inPlace;
	inPlace.ParseSymbol("Em");
	// Without a target chord the result replaces the chord itself, here turning the parsed Em into
	// its six-string form.
	ASSERT_EQ(inPlace.LookUpGuitarChord(nullptr), 0);
	EXPECT_EQ(inPlace.GetKind(), kGuitarChord);
	EXPECT_EQ(inPlace.GetNoteCount(), 6);

	gGuitarChordDB = nullptr;
	EXPECT_EQ(inPlace.LookUpGuitarChord(nullptr, &guitar), -1);
}

TEST_F(GuitarTableTest, ShippedTableFingersEveryShippedChord)
{
	ChordDB* database = Load();
	GuitarChordDB table(chordtest::ShippedGuitarFile().c_str());
	ASSERT_EQ(table.InitCheck(), 0);
	for (int32 notation = 0; notation < 2; notation++) {
		SetChordNotation(notation);
		for (int32 index = 0; index < database->CountChords(); index++) {
			// The root is changed on a copy, so the database's own chord stays as loaded.
			Chord chord(*database->ChordAt(index));
			for (int32 root = 0; root < 12; root++) {
				chord.SetRoot(root);
				std::string symbol = chord.GetSymbol(false, 0);
				Chord guitar;
				ASSERT_EQ(table.GetChord(symbol.c_str(), &guitar), 0) << symbol;
				// Every string sounds a chord tone, the lowest the root.
				EXPECT_EQ(guitar.IntervalAt(0) % 12, root) << symbol;
				for (int32 i = 0; i < guitar.GetNoteCount(); i++) {
					// Taking the root off leaves distances that can span several octaves. For Am,
					// pitch 52 - 9 = 43 is three octaves and 7 semitones, the fifth, so the lookup
					// has to accept intervals beyond one octave.
					EXPECT_GE(chord.FindIntervalIndex(guitar.IntervalAt(i) - root), 0) << symbol;
				}
			}
		}
	}
}
