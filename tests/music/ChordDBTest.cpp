// Tests of the chord database: loading and saving the record file, lookups, recognition from
// played notes, chords made from notes and the listings.
#include "music/ChordDB.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "ChordTestSupport.h"

using chordtest::ChordDatabaseTest;
using chordtest::kSmallChordFile;

namespace {

// Copies the inversion pattern into a vector so that it can be compared by value with a list of
// bytes. The length comes from the pattern itself: 7 bytes in the three-note case below, 8 when a
// fourth note is doubled.
std::vector<uint8> Bytes(const uint8* pattern)
{
	return std::vector<uint8>(pattern, pattern + Chord::GetPatternLength(pattern));
}

// Runs the voicing and copies out the pitches. The count is read after ComputeVoicing, so it
// belongs to the voicing just made; with doubled notes it is larger than GetNoteCount.
std::vector<int16> Voicing(Chord& chord)
{
	const int16* voiced = chord.ComputeVoicing(nullptr);
	return std::vector<int16>(voiced, voiced + chord.CountVoicedPitches());
}

// Frees the chords that a listing put into the list, which belong to the caller. The cast gives
// delete the type it needs to run the destructor.
void DeleteChords(PList* list)
{
	for (int32 i = 0; i < list->CountItems(); i++)
		delete (Chord*)list->ItemAt(i);
	// The list still holds the freed pointers at this point; emptying it lets the next listing
	// start from zero items.
	list->MakeEmpty();
}

}  // namespace

// #pragma mark - The record file

TEST_F(ChordDatabaseTest, LoadsTheShippedChords)
{
	ChordDB* database = Load();
	// A lower bound, so chords can be added to the shipped file without touching this test.
	ASSERT_GE(database->CountChords(), 30);
	Chord* major = database->ChordAt(0);
	ASSERT_NE(major, nullptr);
	EXPECT_STREQ(major->GetName(), "Major");
	// The leading comma makes the first alias empty, so a bare root letter is the symbol of a
	// major chord.
	EXPECT_STREQ(major->GetShortNames(), ",M,Maj");
	EXPECT_EQ(major->GetNoteCount(), 3);
	EXPECT_STREQ(database->RecordAt(0)->fGroupPath, "Triads");
	// Tags are kept as text, trailing zero included, and not as numbers.
	EXPECT_STREQ(database->RecordAt(0)->fTags->GetValue("_harmony"), "0.650");
	// An index equal to the count gives null, which callers may use as the end of the list.
	EXPECT_EQ(database->ChordAt(database->CountChords()), nullptr);

	// Every shipped chord is found again through each of its aliases.
	for (int32 i = 0; i < database->CountChords(); i++) {
		Chord* chord = database->ChordAt(i);
		EXPECT_GE(chord->GetNoteCount(), 2) << chord->GetName();
		EXPECT_EQ(chord->IntervalAt(0), 0) << chord->GetName();
		// The loop has no bound of its own: GetSymbol ends it by returning null after the last
		// alias.
		for (int32 alias = 0;; alias++) {
			const char* symbol = chord->GetSymbol(false, alias);
			if (symbol == nullptr)
				break;
			std::string text = symbol;
			Chord parsed;
			parsed.ParseSymbol(text.c_str());
			// If two records with different names shared an alias, the symbol would parse to one
			// name for both and one of them would fail here.
			EXPECT_STREQ(parsed.GetName(), chord->GetName()) << text;
		}
	}
}

TEST_F(ChordDatabaseTest, ParsesRecordsAndDropsIncompleteOnes)
{
	ChordDB* database =
		Load("#Chord Database\r\n"
			 "name=\"Open\"; shortname=\"o\"; kind=1; notes=40,45,50; mood=dark; \r\n"
			 "name=\"No Alias\"; notes=0,4; \r\n"
			 "shortname=\"x\"; notes=0,4; \r\n"
			 "name=\"Fifth\"; shortname=\"5\"; notes=0,7; \r\n");
	// The second record has no short name and the third no name, so both are dropped. The
	// survivors close up: "Fifth", fourth in the file, is at index 1.
	ASSERT_EQ(database->CountChords(), 2);
	Chord* open = database->ChordAt(0);
	EXPECT_STREQ(open->GetName(), "Open");
	EXPECT_EQ(open->GetKind(), kGuitarChord);
	// The guitar chord keeps its notes as written: the third stays 50 and is neither folded into
	// an octave nor made relative to 40.
	EXPECT_EQ(open->IntervalAt(2), 50);
	EXPECT_STREQ(database->RecordAt(0)->fName, "Open");
	// A key the chord itself has no field for is kept as a tag, so that saving can write it back.
	EXPECT_STREQ(database->RecordAt(0)->fTags->GetValue("mood"), "dark");
	// A record without a kind counts as a keyboard chord.
	EXPECT_EQ(database->ChordAt(1)->GetKind(), kKeyboardChord);
}

TEST_F(ChordDatabaseTest, FileWithLinesThatDidNotParseIsNeverSavedOver)
{
	// Each character is followed by a zero byte. std::string carries these zeros along, where a C
	// string would end at the first one.
	std::string utf16;
	for (char c : std::string("name=\"Open\"; shortname=\"o\"; notes=0,4,7; \r\n")) {
		utf16 += c;
		utf16 += '\0';
	}
	const std::string cases[] = {
		// One record line lacks what a chord needs: it would vanish at the next save.
		"name=\"Open\"; shortname=\"o\"; notes=0,4,7; \r\n"
		"shortname=\"x\"; notes=0,4; \r\n",
		// Nothing parses (another encoding): only the built-in chords would be written.
		"\xff\xfe" + utf16,
	};
	for (const std::string& text : cases) {
		fPath = fFolder.File("Chords.mvCHRD");
		recordtest::WriteBytes(fPath, text);
		// The database is opened by hand, so that each case runs on exactly these bytes at a known
		// path.
		fDatabase = std::make_unique<ChordDB>(fPath.c_str());
		gChordDB = fDatabase.get();
		ChordDB* database = gChordDB;
		// Marked as modified, so the refusal below cannot come from there being nothing to save.
		database->SetModified(true);
		EXPECT_EQ(database->Save(), -1);
		// The database is destroyed before the file is compared, so a write during destruction
		// would show up as well.
		fDatabase.reset();
		gChordDB = nullptr;
		EXPECT_EQ(recordtest::ReadBytes(fPath), text);
	}
}

TEST_F(ChordDatabaseTest, SavesWhatItLoaded)
{
	ChordDB* database =
		Load("#Chord Database\r\n"
			 "name=\"Open\"; shortname=\"o\"; kind=1; notes=40,45,50; mood=dark; \r\n"
			 "name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n");
	ASSERT_EQ(database->Save(), 0);
	std::string text = recordtest::ReadBytes(fPath);
	// Searching backwards from position 0 can match only at the very start, so this checks that
	// the file begins with the header.
	EXPECT_EQ(text.rfind("#Chord Database\r\n#format: name=<name>; shortname=<short name>; ", 0),
		0u);
	EXPECT_NE(text.find("name=\"Open\"; shortname=\"o\"; kind=1; notes=40,45,50; mood=dark; \r\n"),
		std::string::npos);
	EXPECT_NE(text.find("name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"),
		std::string::npos);
	// Neither record had a harmony tag, and saving must not add one.
	EXPECT_EQ(text.find("harmony"), std::string::npos);

	// Cleared first, because the assignment below destroys the database that the global pointer
	// refers to. The new database reads the file before the old one goes away.
	gChordDB = nullptr;
	fDatabase = std::make_unique<ChordDB>(fPath.c_str());
	ASSERT_EQ(fDatabase->CountChords(), 2);
	EXPECT_EQ(fDatabase->ChordAt(0)->GetKind(), kGuitarChord);
	EXPECT_STREQ(fDatabase->RecordAt(1)->fGroupPath, "Triads");
}

TEST_F(ChordDatabaseTest, KeepsTextBytesAsTheyAre)
{
	// The name holds a valid UTF-8 pair, the alias a lone byte 0xE9 that is not valid UTF-8. Both
	// must survive loading and saving, which rules out any conversion of the text.
	ChordDB* database = Load("name=\"Dur \xC3\xA9\"; shortname=\",\xE9\"; notes=0,4,7; \r\n");
	ASSERT_EQ(database->CountChords(), 1);
	EXPECT_STREQ(database->ChordAt(0)->GetName(), "Dur \xC3\xA9");
	ASSERT_EQ(database->Save(), 0);
	EXPECT_NE(recordtest::ReadBytes(fPath).find("name=\"Dur \xC3\xA9\"; shortname=\",\xE9\";"),
		std::string::npos);
}

// #pragma mark - Lookups

TEST_F(ChordDatabaseTest, GetChordByNameIgnoresCase)
{
	ChordDB* database = Load(kSmallChordFile);
	Chord out;
	ASSERT_EQ(database->GetChordByName("major", &out), 0);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.IntervalAt(1), 4);
	Chord untouched;
	// The name is a marker: a failed lookup has to leave the caller's chord as it was.
	untouched.SetName("keep");
	EXPECT_EQ(database->GetChordByName("Lydian", &untouched), -1);
	EXPECT_STREQ(untouched.GetName(), "keep");
}

TEST_F(ChordDatabaseTest, RecognisesTheExactShape)
{
	ChordDB* database = Load(kSmallChordFile);
	// The lowest note gives root and octave: 60 % 12 = 0 and 60 / 12 = 5. The distances from it,
	// 0, 4 and 7, have to equal a stored shape.
	const uint8 notes[3] = {60, 64, 67};
	Chord out;
	ASSERT_EQ(database->FindChordByNotes(notes, 3, &out, false), 0);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 0);
	EXPECT_EQ(out.GetOctave(), 5);
	EXPECT_FALSE(out.HasInversion());

	// The same from A: 57 % 12 = 9, 57 / 12 = 4, distances 0, 3 and 7. The chord filled by the
	// first search is reused, so root and octave must both be replaced.
	const uint8 minor[3] = {57, 60, 64};
	ASSERT_EQ(database->FindChordByNotes(minor, 3, &out, false), 0);
	EXPECT_STREQ(out.GetName(), "Minor");
	EXPECT_EQ(out.GetRoot(), 9);
	EXPECT_EQ(out.GetOctave(), 4);
}

TEST_F(ChordDatabaseTest, RecognisesInversionsByPitchClass)
{
	ChordDB* database = Load(kSmallChordFile);
	// E, G and C. Counted from the lowest note the distances are 0, 3 and 8, which is no stored
	// shape, so the exact search fails and leaves the chord alone.
	const uint8 inverted[3] = {52, 55, 60};
	Chord out;
	out.SetName("keep");
	EXPECT_EQ(database->FindChordByNotes(inverted, 3, &out, false), -1);
	EXPECT_STREQ(out.GetName(), "keep");

	// With inversions allowed the pitch classes 4, 7 and 0 are matched as a set, which makes it C
	// major.
	ASSERT_EQ(database->FindChordByNotes(inverted, 3, &out, true), 0);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 0);
	// On octave 4 the root position would be 48, 52, 55. Two of the played notes are already there
	// and the voicing lifts only the root, to 60.
	EXPECT_EQ(out.GetOctave(), 4);
	EXPECT_EQ(Bytes(out.GetInversionPattern()), (std::vector<uint8>{1, 1, 1, 0, 1, 0, 0}));
	EXPECT_EQ(Voicing(out), (std::vector<int16>{52, 55, 60}));

	// A doubled root: the mean offset -1/4 rounds to 0, so the octave stays.
	const uint8 doubled[4] = {48, 60, 64, 67};
	ASSERT_EQ(database->FindChordByNotes(doubled, 4, &out, true), 0);
	EXPECT_EQ(Bytes(out.GetInversionPattern()), (std::vector<uint8>{2, 0xFF, 0, 1, 0, 1, 0, 0}));
	EXPECT_EQ(out.GetOctave(), 5);
	// The chord has three notes but sounds four pitches: the extra root at 48 lies below the root
	// position 60, 64, 67.
	EXPECT_EQ(Voicing(out), (std::vector<int16>{48, 60, 64, 67}));

	// Second inversion of D minor spread wide: the voicing gives the played notes back.
	const uint8 spread[4] = {45, 62, 65, 77};
	// The pitch classes are 9, 2, 5 and 5; without the doubled F they are D, F and A.
	ASSERT_EQ(database->FindChordByNotes(spread, 4, &out, true), 0);
	EXPECT_STREQ(out.GetName(), "Minor");
	EXPECT_EQ(out.GetRoot(), 2);
	EXPECT_EQ(Voicing(out), (std::vector<int16>{45, 62, 65, 77}));

	// Three neighbouring semitones match neither stored chord in any rotation.
	const uint8 cluster[3] = {60, 61, 62};
	EXPECT_EQ(database->FindChordByNotes(cluster, 3, &out, true), -1);
	// A count of 1 passes in only the first note, and a single note is not recognised as a chord.
	EXPECT_EQ(database->FindChordByNotes(inverted, 1, &out, true), -1);
}

TEST_F(ChordDatabaseTest, FindsChordsByMask)
{
	ChordDB* database = Load(kSmallChordFile);
	Chord out;
	// The mask runs downwards: pitch class p sits at bit 11 - p. 0x890 has bits 11, 7 and 4 set,
	// which are the pitch classes 0, 4 and 7.
	ASSERT_EQ(database->FindChordByMask(0x890, &out), 0);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 0);
	// D, F sharp, A.
	ASSERT_EQ(database->FindChordByMask(0x224, &out), 0);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 2);
	// B, D, F sharp (bits 0, 9 and 5) wraps past C.
	ASSERT_EQ(database->FindChordByMask(0x221, &out), 0);
	EXPECT_STREQ(out.GetName(), "Minor");
	EXPECT_EQ(out.GetRoot(), 11);
	// Bits 11 and 10 are C and C sharp, which make no stored chord.
	EXPECT_EQ(database->FindChordByMask(0xC00, &out), -1);
}

// #pragma mark - Chords from notes

TEST_F(ChordDatabaseTest, NamesUnknownChordsByTheNamingConvention)
{
	ChordDB* database = Load(kSmallChordFile);
	// 3 is the convention of a freshly loaded database, before anything sets it.
	EXPECT_EQ(database->GetNamingConvention(), 3);
	// The distances are 0, 3, 6 and 10, a shape the small file does not hold, so a name has to be
	// made up.
	const uint8 notes[4] = {60, 63, 66, 70};
	struct {
		int32 convention;
		// Convention 3 lists the distances without the leading 0, 2 the note names, 1 the note
		// names with octaves, and 0 a fixed text. The printed octave is one below GetOctave: note
		// 60 is C4 here, though 60 / 12 = 5.
		const char* name;
	} cases[] = {{3, "+3+6+10"}, {2, "CD#F#A#"}, {1, "C4D#4F#4A#4"}, {0, "New Chord"}};
	for (const auto& c : cases) {
		SetChordNamingConvention(database, c.convention);
		Chord out;
		database->FindOrCreateChordFromNotes(notes, 4, &out, false, false, true);
		EXPECT_STREQ(out.GetName(), c.name);
		EXPECT_STREQ(out.GetShortNames(), c.convention == 0 ? "new" : c.name);
		EXPECT_EQ(out.GetNoteCount(), 4);
		EXPECT_EQ(out.IntervalAt(3), 10);
		EXPECT_EQ(out.GetOctave(), kChordNoOctave);
	}
	// The four calls named a chord without storing it.
	EXPECT_EQ(database->CountChords(), 2);

	SetChordNamingConvention(database, 2);
	// The notation is set without naming a database, unlike the convention. With 1 the same notes
	// are spelled with flats.
	SetChordNotation(1);
	Chord flat;
	database->FindOrCreateChordFromNotes(notes, 4, &flat, false, false, true);
	EXPECT_STREQ(flat.GetName(), "CEbGbBb");

	// No notes at all give a chord named "-" that is not stored either.
	Chord none;
	database->FindOrCreateChordFromNotes(notes, 0, &none, true, false, true);
	EXPECT_STREQ(none.GetName(), "-");
	EXPECT_EQ(none.GetNoteCount(), 0);
	EXPECT_EQ(database->CountChords(), 2);
}

TEST_F(ChordDatabaseTest, NumbersNewChordsAndStoresThem)
{
	ChordDB* database = Load(kSmallChordFile);
	// Convention 0 gives a fixed name, so a second new chord needs a number to stay distinct.
	SetChordNamingConvention(database, 0);
	const uint8 first[3] = {62, 63, 64};
	Chord out;
	database->FindOrCreateChordFromNotes(first, 3, &out, true, true, false);
	EXPECT_STREQ(out.GetName(), "New Chord");
	// The chord stands on its first note and sounds the notes it was made from.
	EXPECT_EQ(out.GetRoot(), 2);
	EXPECT_EQ(out.IntervalAt(0), 0);
	EXPECT_EQ(out.IntervalAt(2), 2);
	EXPECT_EQ(out.GetOctave(), 5);
	EXPECT_EQ(out.GetPitch(0), 62);
	EXPECT_EQ(out.GetPitch(2), 64);
	// The new chord is appended after the two loaded ones, hence index 2 below.
	ASSERT_EQ(database->CountChords(), 3);
	DBRecord* record = database->RecordAt(2);
	EXPECT_STREQ(record->fName, "New Chord");
	EXPECT_STREQ(record->fGroupPath, "User Defined");
	// The record holds the bare shape: the octave 5 seen in the result does not go into the
	// database.
	EXPECT_FALSE(((Chord*)record->fPayload)->HasOctave());
	EXPECT_TRUE(database->IsModified());

	// Distances 0, 1 and 3 differ from the 0, 1 and 2 stored above, so this is another new chord.
	// "New Chord" is taken, and both name and alias get the number 1.
	const uint8 second[3] = {50, 51, 53};
	database->FindOrCreateChordFromNotes(second, 3, &out, true, false, false);
	EXPECT_STREQ(out.GetName(), "New Chord 1");
	EXPECT_STREQ(out.GetShortNames(), "new1");

	// Recognised now: the stored shape comes back on the same notes, without its octave.
	Chord again;
	database->FindOrCreateChordFromNotes(second, 3, &again, true, false, false);
	EXPECT_STREQ(again.GetName(), "New Chord 1");
	EXPECT_EQ(again.GetRoot(), 2);
	EXPECT_FALSE(again.HasOctave());
	// On octave 4 and root 2 the third note is 48 + 2 + 3 = 53, the highest one played.
	again.SetOctave(4);
	EXPECT_EQ(again.GetPitch(2), 53);
	// Two loaded and two created: the recognised chord was not added again.
	EXPECT_EQ(database->CountChords(), 4);
}

TEST_F(ChordDatabaseTest, CreatesFromKeysAndChords)
{
	ChordDB* database = Load(kSmallChordFile);
	// One flag per note number. The keys set are 67, 71 and 74, so the root is 67 % 12 = 7 and the
	// octave 67 / 12 = 5.
	uint8 keys[128] = {0};
	keys[67] = 1;
	keys[71] = 1;
	keys[74] = 1;
	Chord out;
	database->FindOrCreateChordFromKeys(keys, &out, false, true, false);
	EXPECT_STREQ(out.GetName(), "Major");
	EXPECT_EQ(out.GetRoot(), 7);
	EXPECT_EQ(out.GetOctave(), 5);

	Chord minor;
	ASSERT_EQ(database->GetChordByName("Minor", &minor), 0);
	database->FindOrCreateChord(minor, &out, false, false, false);
	EXPECT_STREQ(out.GetName(), "Minor");
	EXPECT_FALSE(out.HasOctave());

	// A chord without notes is refused, and null tells the caller that there is no record.
	EXPECT_EQ(database->AddChord(Chord(), nullptr), nullptr);
	Chord unnamed;
	// Takes just the first two intervals, 0 and 3, and sets no name. AddChord then supplies "New
	// Chord", although this test does not choose convention 0.
	unnamed.SetIntervals(2, minor.Intervals());
	DBRecord* record = database->AddChord(unnamed, nullptr);
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->fName, "New Chord");
	// A null group is stored as an empty path, so readers of the record need no null check.
	EXPECT_STREQ(record->fGroupPath, "");
}

// #pragma mark - Listings

TEST_F(ChordDatabaseTest, ListsChordsOnARootAndInAScale)
{
	ChordDB* database = Load(kSmallChordFile);
	Scale cMajor("Major", 0, nullptr);
	PList list;
	// D minor is D, F and A, all in C major; D major needs F sharp and is left out.
	database->ListChordsOnRoot(&cMajor, 2, &list);
	ASSERT_EQ(list.CountItems(), 1);
	EXPECT_STREQ(((Chord*)list.ItemAt(0))->GetName(), "Minor");
	EXPECT_EQ(((Chord*)list.ItemAt(0))->GetRoot(), 2);
	DeleteChords(&list);

	// Without a scale nothing is filtered, so both chords are listed on D.
	database->ListChordsOnRoot(nullptr, 2, &list);
	EXPECT_EQ(list.CountItems(), 2);
	DeleteChords(&list);

	database->ListChordsInScale(&cMajor, &list);
	// C, F, G major and D, E, A minor.
	ASSERT_EQ(list.CountItems(), 6);
	EXPECT_EQ(((Chord*)list.ItemAt(0))->GetRoot(), 0);
	// The listing goes chord by chord and then root by root: three major chords come first, so
	// index 3 is the first minor one, on D.
	EXPECT_EQ(((Chord*)list.ItemAt(3))->GetRoot(), 2);
	DeleteChords(&list);

	// The listings work on copies: the records stay on the root the file gave them.
	database->ListChordsWithTopNote(&cMajor, 69, &list);
	DeleteChords(&list);
	for (int32 i = 0; i < database->CountChords(); i++)
		EXPECT_EQ(database->ChordAt(i)->GetRoot(), 0) << database->ChordAt(i)->GetName();
}

TEST_F(ChordDatabaseTest, ListsChordsUnderATopNote)
{
	ChordDB* database = Load(kSmallChordFile);
	PList list;
	// The top note is the fifth of both shapes, so the root lies at 72 - 7 = 65, which is F in
	// octave 5.
	database->ListChordsWithTopNote(nullptr, 72, &list);
	ASSERT_EQ(list.CountItems(), 2);
	Chord* chord = (Chord*)list.ItemAt(0);
	EXPECT_EQ(chord->GetRoot(), 5);
	EXPECT_EQ(chord->GetOctave(), 5);
	EXPECT_EQ(chord->GetPitch(2), 72);
	DeleteChords(&list);

	// A top note given as a pitch class: E on top of A major and A minor.
	database->ListChordsWithTopNote(nullptr, 4, &list);
	ASSERT_EQ(list.CountItems(), 2);
	EXPECT_EQ(((Chord*)list.ItemAt(1))->GetRoot(), 9);
	// Only the pitch class is compared, since a top note of 4 does not say which octave is meant.
	EXPECT_EQ(((Chord*)list.ItemAt(1))->GetPitch(2) % 12, 4);
	DeleteChords(&list);
}
