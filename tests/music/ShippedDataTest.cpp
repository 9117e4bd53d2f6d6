// Tests of the shipped databases: every scale, progression, instrument and controller set of
// data/DB reads as meant (copies are read, so that saving never touches the tree).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/ArticulationDB.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/GuitarChordDB.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"

#include "RecordTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// The copy keeps its leaf name, because some databases are opened by folder and not by file path.
// A source that cannot be read gives an empty copy and no error here; the count checks in the
// tests bring that to light.
std::string CopyShipped(const TempFolder& folder, const char* leaf)
{
	std::string path = folder.File(leaf);
	WriteBytes(path, ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/" + leaf));
	return path;
}

}  // namespace

TEST(ShippedDataTest, ScalesAreAscendingFromTheRoot)
{
	// Declared before the database, the folder is destroyed after it, so the copied file is still
	// there when the database's destructor runs.
	TempFolder folder;
	ScaleDB database(CopyShipped(folder, "Scales.mvSCAL").c_str());
	// Without this lower bound, an empty database would skip the loop and pass its checks.
	ASSERT_GT(database.CountScales(), 40);
	for (int32 i = 0; i < database.CountScales(); i++) {
		const Scale* scale = database.ScaleAt(i);
		ASSERT_GE(scale->CountIntervals(), 5) << scale->GetName();
		// A first interval of 0, a strict rise and the limit of 12 together keep the intervals
		// within 0 to 11 without duplicates: 0, 2, 4, 7, 9 passes, while 0, 2, 2, 7, 9 fails.
		EXPECT_EQ(0, scale->IntervalAt(0)) << scale->GetName();
		for (int32 n = 1; n < scale->CountIntervals(); n++) {
			EXPECT_LT(scale->IntervalAt(n - 1), scale->IntervalAt(n)) << scale->GetName();
			EXPECT_LT(scale->IntervalAt(n), 12) << scale->GetName();
		}
	}
	Scale scale;
	ASSERT_EQ(P_OK, database.GetScaleByName("Major", &scale));
	EXPECT_EQ(0, scale.GetTonality());
	ASSERT_EQ(P_OK, database.GetScaleByName("Minor", &scale));
	EXPECT_EQ(1, scale.GetTonality());
	// "None" gives the twelve semitones of the chromatic scale, not an empty scale.
	ASSERT_EQ(P_OK, database.GetScaleByName("None", &scale));
	EXPECT_EQ(12, scale.CountIntervals());
	database.SetFlag(kDBNoAutoSave, true);
}

TEST(ShippedDataTest, ProgressionsUseKnownChords)
{
	TempFolder folder;
	ChordDB chords(CopyShipped(folder, "Chords.mvCHRD").c_str());
	chords.SetFlag(kDBNoAutoSave, true);
	// The global is set before the progression database opens and cleared only after the inner
	// block has destroyed it, so the chord database is available during its whole life.
	gChordDB = &chords;
	{
		ChordProgressionDB database(CopyShipped(folder, "ChordProgressions.mvCHPR").c_str());
		database.SetFlag(kDBNoAutoSave, true);
		ScaleDB scales(CopyShipped(folder, "Scales.mvSCAL").c_str());
		scales.SetFlag(kDBNoAutoSave, true);
		ASSERT_GE(database.CountProgressions(), 100);
		// Group names are gathered over the whole loop and compared afterwards. A set holds a name
		// once however many progressions share it, so the count below is 0 or 1.
		std::set<std::string> groups;
		for (int32 i = 0; i < database.CountProgressions(); i++) {
			const ChordProgression* progression = database.ProgressionAt(i);
			ASSERT_GT(progression->CountChords(), 1) << progression->GetName();
			// Every progression names the scale its numerals are degrees of.
			const char* scaleName = database.RecordAt(i)->fTags->GetValue("scale");
			Scale scale;
			ASSERT_NE(nullptr, scaleName) << progression->GetName();
			ASSERT_EQ(P_OK, scales.GetScaleByName(scaleName, &scale)) << scaleName;
			for (int32 c = 0; c < progression->CountChords(); c++) {
				const Chord* chord = progression->ChordAt(c);
				EXPECT_GE(chord->GetNoteCount(), 2) << progression->GetName() << " " << c;
				EXPECT_TRUE(chord->IsScaleDegree()) << progression->GetName() << " " << c;
				// For a scale-degree chord the root is an index into the scale, not a pitch class.
				// A seven-note scale therefore allows roots 0 to 6.
				EXPECT_LT(chord->GetRoot(), scale.CountIntervals()) << progression->GetName();
			}
			EXPECT_NE(nullptr, database.RecordAt(i)->fTags->GetValue("complexity"));
			groups.insert(database.RecordAt(i)->fTags->GetValue("group"));
		}
		for (const char* group : {"Pop", "Rock", "Blues", "Jazz Standards", "Jazz Turnarounds",
				 "Modal Vamps", "Minor Key", "Cadences", "Classical Sequences"})
			EXPECT_EQ(1u, groups.count(group)) << group;
		ChordProgression blues;
		ASSERT_EQ(P_OK, database.GetProgressionByName("twelve bar blues", &blues));
		EXPECT_EQ(12, blues.CountChords());
		ChordProgression andalusian;
		ASSERT_EQ(P_OK, database.GetProgressionByName("Andalusian", &andalusian));
		// Degrees count from 0, so these are the first, seventh, sixth and fifth. Counted in A
		// minor they are A, G, F and E.
		const int32 degrees[] = {0, 6, 5, 4};
		for (int32 c = 0; c < 4; c++)
			EXPECT_EQ(degrees[c], andalusian.ChordAt(c)->GetRoot());
		EXPECT_STREQ("Minor", andalusian.ChordAt(0)->GetName());
		EXPECT_STREQ("Major", andalusian.ChordAt(1)->GetName());
	}
	// The global points at a local object, so it is cleared before that object goes out of scope.
	gChordDB = nullptr;
}

TEST(ShippedDataTest, GeneralMIDIInstrumentsAndControllers)
{
	TempFolder folder;
	CopyShipped(folder, "GeneralMIDI.mvINST");
	CopyShipped(folder, "GeneralMIDIPercussion.mvINST");
	CopyShipped(folder, "GeneralMIDI.mvCTRL");
	// This database is given the folder, not a file, so the instrument files must be copied in
	// before it is constructed.
	InstrumentDB instruments(folder.Path().c_str());
	for (int32 program = 0; program < 128; program++) {
		const Instrument* instrument = instruments.FindGMInstrument(program);
		ASSERT_NE(nullptr, instrument);
		// Comparing the number as well as the pointer catches an entry that was found under the
		// wrong program.
		EXPECT_EQ(program, instrument->fProgram);
		EXPECT_NE(0, instrument->fFunctions) << instrument->fName;
	}
	// General MIDI assigns percussion sounds to the keys 35 to 81, both included.
	for (int32 note = 35; note <= 81; note++) {
		const Instrument* instrument = instruments.FindGMPercussion(note);
		ASSERT_NE(nullptr, instrument);
		EXPECT_EQ(note, instrument->fNote);
		// The value must be the percussion function and nothing else, while a melodic instrument
		// above may have any function but 0.
		EXPECT_EQ(kInstrumentPercussion, instrument->fFunctions) << instrument->fName;
	}
	// The names of the General MIDI sound set, but for the piano the program looks up by name.
	const std::pair<int32, const char*> programs[] = {{0, "Acoustic Piano"},
		{1, "Bright Acoustic Piano"}, {7, "Clavi"}, {24, "Acoustic Guitar (nylon)"},
		{31, "Guitar harmonics"}, {50, "SynthStrings 1"}, {87, "Lead 8 (bass + lead)"},
		{109, "Bag pipe"}, {127, "Gunshot"}};
	// Programs count from 0 here, while the General MIDI list counts from 1: program 24 is number
	// 25 there. The percussion numbers further down are the MIDI keys themselves and need no
	// shift.
	for (const auto& [program, name] : programs)
		EXPECT_STREQ(name, instruments.FindGMInstrument(program)->fName);
	const std::pair<int32, const char*> keys[] = {{35, "Acoustic Bass Drum"}, {36, "Bass Drum 1"},
		{42, "Closed Hi Hat"}, {48, "Hi-Mid Tom"}, {58, "Vibraslap"}, {60, "Hi Bongo"},
		{76, "Hi Wood Block"}, {81, "Open Triangle"}};
	for (const auto& [note, name] : keys)
		EXPECT_STREQ(name, instruments.FindGMPercussion(note)->fName);

	ArticulationDB controllers(folder.Path().c_str());
	// -1 means that no such set was found.
	EXPECT_NE(-1, controllers.FindGeneralMIDISet());
	EXPECT_EQ(8, controllers.CountRecords());
}

TEST(ShippedDataTest, ChordQualitiesAndTheirGuitarTable)
{
	TempFolder folder;
	ChordDB chords(CopyShipped(folder, "Chords.mvCHRD").c_str());
	chords.SetFlag(kDBNoAutoSave, true);
	EXPECT_GE(chords.CountChords(), 60);
	gChordDB = &chords;
	// The intervals are semitones above the chord's root, and extensions are not folded into the
	// octave. In C13#11 the ninth is 14, the sharp eleventh 18 and the thirteenth 21. G7alt has no
	// 7, since its plain fifth gives way to 18 and 20.
	struct Symbol {
		const char* text;
		std::vector<int16> intervals;
	};
	const Symbol symbols[] = {
		{"C13#11", {0, 4, 7, 10, 14, 18, 21}},
		{"G7alt", {0, 4, 10, 13, 15, 18, 20}},
		{"F#m7b5", {0, 3, 6, 10}},
		{"Bbmaj9", {0, 4, 7, 11, 14}},
		{"Dsus2", {0, 2, 7}},
		{"E7#9", {0, 4, 7, 10, 15}},
		{"A69", {0, 4, 7, 9, 14}},
		{"Ebm11", {0, 3, 7, 10, 14, 17}},
		{"D7b9b13", {0, 4, 7, 10, 13, 20}},
		{"Cmaj7#11", {0, 4, 7, 11, 18}},
		{"G5", {0, 7}},
	};
	for (const Symbol& symbol : symbols) {
		Chord chord;
		chord.ParseSymbol(symbol.text);
		// The note count bounds the copy. Comparing whole vectors makes a missing or additional
		// note fail as well as a wrong one.
		std::vector<int16> intervals(chord.Intervals(), chord.Intervals() + chord.GetNoteCount());
		EXPECT_EQ(symbol.intervals, intervals) << symbol.text;
	}

	// The build makes the guitar table from this chord file.
	GuitarChordDB guitar(MELVANTA_BUILD_DIR "/data/DB/GuitarChords.mvDAT");
	// The table is opened in place in the build folder, so it must have been built before this
	// test runs. The lookups below make sense only once it has loaded.
	ASSERT_EQ(P_OK, guitar.InitCheck());
	EXPECT_GT(guitar.CountEntries(), 1500);
	for (const char* symbol :
		{"C", "Am7", "F#m7b5", "Bb7#9", "Dsus2", "E7b9", "D/F#", "Gmaj7#11"}) {
		Chord chord;
		// Only the status is checked: each symbol, including one with a separate bass note, must
		// have an entry in the table.
		EXPECT_EQ(P_OK, guitar.GetChord(symbol, &chord)) << symbol;
	}
	gChordDB = nullptr;
}
