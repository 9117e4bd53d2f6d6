// Tests of chord texts: aliases, symbols, symbol parsing and the display names in every notation.
#include "music/Chord.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "music/Scale.h"

#include "ChordTestSupport.h"

using chordtest::ChordDatabaseTest;

namespace {

// Hands back the chord by value after parsing. ParseSymbol returns nothing that is checked here,
// so a symbol it cannot read shows only in the chord itself, as a note count of 0.
Chord Parsed(const char* symbol)
{
	Chord chord;
	chord.ParseSymbol(symbol);
	return chord;
}

// An empty interval list passes a count of 0, and the tests then count on a major scale: over root
// 0, degree 4 reads as G. Other scales must give their semitone steps from the root.
Scale MakeScale(const char* name, std::initializer_list<int16> intervals, int32 root = 0)
{
	Scale scale(name, (int32)intervals.size(), intervals.begin());
	scale.SetRoot(root);
	return scale;
}

// Builds a chord whose root is a zero-based scale degree, so 4 means V. The root and the flag are
// written after Set because Set resets both; the other order would leave a normal chord on root 0.
Chord DegreeChord(const char* name, const char* aliases, std::initializer_list<int16> notes,
	int32 degree)
{
	Chord chord;
	chord.Set(name, (int32)notes.size(), notes.begin(), kKeyboardChord, kChordNoBass);
	chord.SetShortNames(aliases);
	chord.fRoot = (int16)degree;
	chord.fScaleDegree = 1;
	return chord;
}

}  // namespace

// #pragma mark - Aliases and symbols

TEST(ChordSymbolTest, HasShortNameComparesEachAlias)
{
	// A list that starts with a comma has an empty first alias, so "" matches. Matching takes the
	// whole alias and respects case: "Ma" is only part of "Maj", and "maj" differs from it.
	Chord chord;
	chord.SetShortNames(",M,Maj");
	EXPECT_TRUE(chord.HasShortName(""));
	EXPECT_TRUE(chord.HasShortName("M"));
	EXPECT_TRUE(chord.HasShortName("Maj"));
	EXPECT_FALSE(chord.HasShortName("maj"));
	EXPECT_FALSE(chord.HasShortName("Ma"));

	// Blanks after a comma are skipped; the first alias is taken as it stands.
	chord.SetShortNames(" m, min");
	EXPECT_TRUE(chord.HasShortName("min"));
	EXPECT_TRUE(chord.HasShortName(" m"));
	EXPECT_FALSE(chord.HasShortName("m"));
	// Unlike ",M,Maj", this list has no empty entry, so the empty text must not match.
	EXPECT_FALSE(chord.HasShortName(""));
}

// The first argument of GetSymbol switches the bass on, the second picks the alias by position.
// Root 9 is A and bass 0 is C, so alias 1 of "m,min" gives "Amin/C".
TEST(ChordSymbolTest, SymbolUsesTheAliasAndTheBass)
{
	const int16 minor[3] = {0, 3, 7};
	Chord chord;
	chord.Set("Minor", 3, minor, kKeyboardChord, kChordNoBass);
	chord.SetShortNames("m,min");
	chord.SetRoot(9);
	chord.SetBass(0);
	EXPECT_STREQ(chord.GetSymbol(true, 0), "Am/C");
	EXPECT_STREQ(chord.GetSymbol(true, 1), "Amin/C");
	// An index past the last alias gives a null pointer rather than an empty text, so a caller can
	// step through the aliases until it gets null.
	EXPECT_EQ(chord.GetSymbol(true, 2), nullptr);
	EXPECT_STREQ(chord.GetSymbol(false, 0), "Am");
	EXPECT_STREQ(chord.GetFirstShortName(), "m");

	chord.SetRoot(10);
	chord.SetBass(1);
	EXPECT_STREQ(chord.GetSymbol(true, 0), "A#m/C#");
	// The notation setting is global, not part of the chord: the same root 10 and bass 1 turn from
	// A# and C# into Bb and Db.
	SetChordNotation(1);
	EXPECT_STREQ(chord.GetSymbol(true, 0), "Bbm/Db");
	// Put back to sharps, because other tests in the same process expect names such as "C#" and
	// "/D#".
	SetChordNotation(0);

	// Without notes the alias index is not applied: 5 lies far past the two aliases, yet the first
	// one comes back, with no root letter before it.
	Chord empty;
	empty.SetShortNames("first,second");
	EXPECT_STREQ(empty.GetSymbol(true, 5), "first");
}

// #pragma mark - Parsing

TEST_F(ChordDatabaseTest, ParsesLetterSymbols)
{
	Load();
	// A bass of -1 stands for none. The rows also fix where reading stops: a semicolon or a blank
	// ends the symbol, "m7" without a letter takes root 0, and the unreadable bass in "G7/x" is
	// dropped while the chord stays.
	struct {
		const char* symbol;
		const char* name;
		int32 root;
		int32 bass;
	} cases[] = {
		{"  Am7", "Minor 7th", 9, -1},
		{"F#m/C#", "Minor", 6, 1},
		{"Bb", "Major", 10, -1},
		{"C", "Major", 0, -1},
		{"D/F#", "Major", 2, 6},
		{"Ebmaj7;", "Major 7th", 3, -1},
		{"Gsus4 and more", "Suspended 4th", 7, -1},
		{"m7", "Minor 7th", 0, -1},
		{"G7/x", "Dominant 7th", 7, -1},
		// Folded into the octave: C flat is B, B sharp is C.
		{"Cbm", "Minor", 11, -1},
		{"B#", "Major", 0, -1},
		{"A/Cb", "Major", 9, 11},
	};
	for (const auto& c : cases) {
		Chord chord = Parsed(c.symbol);
		EXPECT_STREQ(chord.GetName(), c.name) << c.symbol;
		EXPECT_EQ(chord.GetRoot(), c.root) << c.symbol;
		EXPECT_EQ(chord.GetBass(), c.bass) << c.symbol;
		EXPECT_FALSE(chord.IsScaleDegree()) << c.symbol;
		EXPECT_EQ(chord.GetKind(), kKeyboardChord) << c.symbol;
	}
	// Folding B sharp from 12 to 0 must not leave an octave behind; the symbol named none.
	EXPECT_EQ(Parsed("B#").GetOctave(), kChordNoOctave);
}

TEST_F(ChordDatabaseTest, CGetsRootZeroWhateverTheWorkingRoot)
{
	ChordDB* database = Load();
	// Leaves a root of 5 on a database entry. The parser has to write root 0 itself for C; if it
	// kept a root found in the database, the chord could come out as F.
	database->ChordAt(0)->SetRoot(5);
	Chord chord = Parsed("C");
	EXPECT_EQ(chord.GetRoot(), 0);
	EXPECT_STREQ(chord.GetName(), "Major");
}

// Numerals become zero-based degrees, for the bass too: in "IV/iii" the root is 3 and the bass 2.
// Case decides between Major and Minor, and the lower-case rows stay "Minor" even with a suffix,
// as in "vi7". Numerals run on past seven: "XII" is degree 11.
TEST_F(ChordDatabaseTest, ParsesRomanNumerals)
{
	Load();
	struct {
		const char* symbol;
		const char* name;
		int32 degree;
		int32 bass;
	} cases[] = {
		{"vi", "Minor", 5, -1},
		{"vi7", "Minor", 5, -1},
		{"V/V", "Major", 4, 4},
		{"IV/iii", "Major", 3, 2},
		{"V7", "Dominant 7th", 4, -1},
		{"VII", "Major", 6, -1},
		{"viim7b5", "Minor", 6, -1},
		{"iii", "Minor", 2, -1},
		{"XII", "Major", 11, -1},
		{"ix", "Minor", 8, -1},
		{"Imaj7", "Major 7th", 0, -1},
	};
	for (const auto& c : cases) {
		Chord chord = Parsed(c.symbol);
		EXPECT_STREQ(chord.GetName(), c.name) << c.symbol;
		EXPECT_TRUE(chord.IsScaleDegree()) << c.symbol;
		EXPECT_EQ(chord.GetRoot(), c.degree) << c.symbol;
		EXPECT_EQ(chord.GetBass(), c.bass) << c.symbol;
	}
}

TEST_F(ChordDatabaseTest, UnknownSymbolsGiveNoNotes)
{
	Load();
	// "Cxyz" and "IVxyz" begin with a readable root, but an unknown quality voids the whole chord.
	// A bare "7" fails as well, although "m7" is accepted without a letter.
	const char* const kSymbols[] = {"-5", "+", "7", "Cxyz", "IVxyz", " \t+3"};
	for (const char* symbol : kSymbols) {
		Chord chord = Parsed(symbol);
		EXPECT_EQ(chord.GetNoteCount(), 0) << symbol;
		EXPECT_FALSE(chord.HasBass());
	}
	std::string longSymbol = "C" + std::string(200, 'x');
	EXPECT_EQ(Parsed(longSymbol.c_str()).GetNoteCount(), 0);
}

// A plain TEST, so the database fixture does not run. "Am" has a readable root and still yields no
// notes, because the notes of a quality come from the database. The result depends on no database
// being left over from another test.
TEST(ChordSymbolTest, ParsingWithoutADatabaseGivesNoNotes)
{
	EXPECT_EQ(Parsed("Am").GetNoteCount(), 0);
}

// #pragma mark - Display names

TEST(ChordSymbolTest, DisplayNameOfANormalChord)
{
	const int16 minor[3] = {0, 3, 7};
	Chord chord;
	chord.Set("Minor", 3, minor, kKeyboardChord, kChordNoBass);
	chord.SetShortNames("m7,min7");
	chord.SetRoot(9);
	// Receives the place in the returned text where the root ends, so a caller can treat the root
	// and the rest differently: "Am7" splits into "A" and "m7".
	char* rootEnd = nullptr;
	EXPECT_STREQ(chord.GetDisplayName(15, nullptr, true, true, &rootEnd), "Am7");
	EXPECT_STREQ(rootEnd, "m7");

	// Octaves are stored counting from 0 at pitch 0, and printed one lower: octave 5 with root 9
	// is pitch 69 and reads A4.
	chord.SetOctave(5);
	chord.SetBass(4);
	chord.SetInversion(1);
	EXPECT_STREQ(chord.GetDisplayName(0, nullptr, true, true), "A4m7/E [1st inv]");
	EXPECT_STREQ(chord.GetDisplayName(3, nullptr, false, false), "Am7 [1st inv]");
	EXPECT_STREQ(chord.GetLongDisplayName(15, nullptr), "A4 Minor/E [1st inv]");

	chord.ClearOctave();
	chord.ClearInversion();
	chord.SetRoot(0);
	chord.SetBass(7);
	EXPECT_STREQ(chord.GetLongDisplayName(0, nullptr), "C Minor/G");

	// With no notes there is nothing to put a root before, so both forms fall back to the bare
	// name.
	Chord empty;
	empty.SetName("Nothing");
	EXPECT_STREQ(empty.GetDisplayName(15, nullptr, true, true), "Nothing");
	EXPECT_STREQ(empty.GetLongDisplayName(15, nullptr), "Nothing");
}

TEST(ChordSymbolTest, DisplayNameOfADegreeInEveryNotation)
{
	Scale cMajor = MakeScale("Major", {});
	Chord chord = DegreeChord("Dominant 7th", "7,dom7", {0, 4, 7, 10}, 4);
	EXPECT_STREQ(chord.GetDisplayName(15, &cMajor, true, true), "V7");
	EXPECT_STREQ(chord.GetDisplayName(1, nullptr, true, true), "V7");
	// Notation 0 resolves the degree through the scale, degree 4 of C major being G, and the
	// parentheses mark it as a degree chord. Notation 3 gives the function, D for the dominant,
	// not the note D.
	EXPECT_STREQ(chord.GetDisplayName(0, &cMajor, true, true), "(G 7)");
	EXPECT_STREQ(chord.GetDisplayName(3, &cMajor, true, true), "D7");
	EXPECT_STREQ(chord.GetDisplayName(2, &cMajor, true, true), "V7");

	chord.SetOctave(5);
	chord.SetBass(1);
	EXPECT_STREQ(chord.GetDisplayName(0, &cMajor, true, true), "(G4 7/D)");
	// Reads as V, octave 4, alias "7", bass II. Notation 15 shows the octave by itself here, while
	// notation 2 needs kNotationWithOctave for it.
	EXPECT_STREQ(chord.GetDisplayName(15, &cMajor, true, true), "V47/II");
	EXPECT_STREQ(chord.GetDisplayName(2, &cMajor, true, true), "V7/II");
	EXPECT_STREQ(chord.GetDisplayName(2 | kNotationWithOctave, &cMajor, true, true), "V47/II");
	EXPECT_STREQ(chord.GetDisplayName(15, &cMajor, false, false), "V7");
}

TEST(ChordSymbolTest, CasedNumeralsAndStatusBits)
{
	Scale cMajor = MakeScale("Major", {});
	Chord minor = DegreeChord("Minor", "m", {0, 3, 7}, 1);
	EXPECT_STREQ(minor.GetDisplayName(2, &cMajor, false, false), "iim");
	EXPECT_EQ(minor.GetStatus() & (kChordStatusOutsideScale | kChordStatusNotHeptatonic), 0);

	Chord major = DegreeChord("Major", "", {0, 4, 7}, 1);
	EXPECT_STREQ(major.GetDisplayName(2, &cMajor, false, false), "II");
	EXPECT_NE(major.GetStatus() & kChordStatusOutsideScale, 0);
	EXPECT_STREQ(major.GetDisplayName(2, &cMajor, false, false), "II");
	// The bits follow every call.
	Scale dMajor = MakeScale("Major", {}, 2);
	// Degree 0 of D major gives D, F# and A, the same notes that lay outside C major as degree 1.
	// The bit set by the earlier calls must therefore go again.
	major.fRoot = 0;
	major.GetDisplayName(2, &dMajor, false, false);
	EXPECT_EQ(major.GetStatus() & kChordStatusOutsideScale, 0);

	Chord dim = DegreeChord("Diminished", "dim", {0, 3, 6}, 6);
	EXPECT_STREQ(dim.GetDisplayName(2, &cMajor, false, false), "viidim");

	Scale pentatonic = MakeScale("Pentatonic", {0, 2, 4, 7, 9});
	major.GetDisplayName(2, &pentatonic, false, false);
	EXPECT_NE(major.GetStatus() & kChordStatusNotHeptatonic, 0);
}

TEST(ChordSymbolTest, FunctionSymbols)
{
	Scale cMajor = MakeScale("Major", {});
	Scale aMinor = MakeScale("Minor", {0, 2, 3, 5, 7, 8, 10}, 9);
	Scale wholeTone = MakeScale("Whole Tone", {0, 2, 4, 6, 8, 10});
	Chord minor = DegreeChord("Minor", "m", {0, 3, 7}, 1);
	EXPECT_STREQ(minor.GetDisplayName(3, &cMajor, false, false), "Spm");
	EXPECT_EQ(minor.GetStatus() & kChordStatusNoTonality, 0);
	EXPECT_STREQ(minor.GetDisplayName(3, &aMinor, false, false), "sPm");
	minor.fRoot = 2;
	EXPECT_STREQ(minor.GetDisplayName(3, &cMajor, false, false), "Dp/Tkpm");
	// A six-note scale is neither major nor minor. The text is the same as in C major, and only
	// the status bits tell the caller that the function was not founded on a tonality.
	EXPECT_STREQ(minor.GetDisplayName(3, &wholeTone, false, false), "Dp/Tkpm");
	EXPECT_NE(minor.GetStatus() & kChordStatusNoTonality, 0);
	EXPECT_NE(minor.GetStatus() & kChordStatusNotHeptatonic, 0);
	minor.GetDisplayName(3, &cMajor, false, false);
	EXPECT_EQ(minor.GetStatus() & kChordStatusNoTonality, 0);
}

TEST(ChordSymbolTest, LongDisplayNames)
{
	Scale cMajor = MakeScale("Major", {});
	Chord minor = DegreeChord("Minor", "m", {0, 3, 7}, 1);
	minor.SetInversion(1);
	// The inversion belongs inside the parentheses.
	EXPECT_STREQ(minor.GetLongDisplayName(0, &cMajor), "(D Minor [1st inv])");
	minor.ClearInversion();
	EXPECT_STREQ(minor.GetLongDisplayName(2, &cMajor), "ii Minor");
	EXPECT_STREQ(minor.GetLongDisplayName(3, &cMajor), "Sp Minor");
	EXPECT_STREQ(minor.GetLongDisplayName(15, nullptr), "II Minor");

	minor.SetOctave(5);
	minor.SetBass(4);
	EXPECT_STREQ(minor.GetLongDisplayName(0, &cMajor), "(D4 Minor/G)");
	// The long form leaves the octave out unless the flag asks for it, even in notation 15, whose
	// short form prints it unasked.
	EXPECT_STREQ(minor.GetLongDisplayName(15, &cMajor), "II Minor/V");
	EXPECT_STREQ(minor.GetLongDisplayName(15 | kNotationWithOctave, &cMajor), "II4 Minor/V");
	EXPECT_STREQ(minor.GetLongDisplayName(2 | kNotationWithOctave, &cMajor), "ii4 Minor/V");
}

TEST(ChordSymbolTest, LongTextsAreCutToTheBuffer)
{
	Chord chord;
	const int16 notes[2] = {0, 7};
	chord.Set(std::string(40, 'n').c_str(), 2, notes, kKeyboardChord, kChordNoBass);
	chord.SetShortNames(std::string(63, 'a').c_str());
	chord.SetBass(3);
	chord.SetInversion(1);
	// Root, alias, bass and inversion ask for 1 + 63 + 3 + 10 = 77 characters. The length must
	// stop one short of the buffer size to leave room for the terminating zero.
	EXPECT_EQ(strlen(chord.GetDisplayName(0, nullptr, true, true)), (size_t)kChordTextSize - 1);
	// The name field keeps 31 characters: "C " + name + "/D#" + " [1st inv]".
	EXPECT_EQ(strlen(chord.GetLongDisplayName(15, nullptr)), 2u + 31 + 3 + 10);
	EXPECT_EQ(strlen(chord.GetSymbol(true, 0)), (size_t)kChordTextSize - 1);

	// A cut falls before a character of several bytes, never inside it.
	std::string aliases;
	for (int32 i = 0; i < 31; i++)
		aliases += "\xC3\xA9";
	chord.SetShortNames(aliases.c_str());
	chord.SetRoot(1);
	std::string symbol = chord.GetSymbol(false, 0);
	// The aliases hold 31 characters of two bytes. After "C#" thirty of them fit, 62 bytes in all;
	// the next would reach 64 bytes, so it is left out whole instead of being split.
	EXPECT_EQ(symbol, "C#" + aliases.substr(0, 60));
}
