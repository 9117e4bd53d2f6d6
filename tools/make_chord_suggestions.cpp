// Writes the built-in table of next-chord suggestions (tools/ChordSuggestionTable.inc): weighted
// four-chord sequences in every key, taken from the shipped progression database (each read over
// the scale its "scale" tag names and looped, as progressions are played) and from harmony
// rules (diatonic functions in major and minor, secondary dominants, common borrowed chords).
//
//     make_chord_suggestions <data/DB folder> <output file>
//
// The chords are read and resolved by the program's own chord code, so the table holds exactly
// the pitch-class sets the program computes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/ChordSuggestions.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"

namespace {

// How often a sequence counts: a progression a user knows weighs most, a rule of harmony less.
constexpr uint32 kProgressionWeight = 12;
constexpr uint32 kDiatonicWeight = 6;
constexpr uint32 kSecondaryDominantWeight = 3;
constexpr uint32 kBorrowedWeight = 2;

const int16 kMajor[] = {0, 2, 4, 5, 7, 9, 11};

// A chord of a rule: its root in semitones above the key's tonic and its quality's record name.
struct RuleChord {
	int32 fRoot;
	const char* fQuality;
};

struct Rule {
	uint32 fWeight;
	RuleChord fChords[4];
};

// Functional harmony in major (tonic 0) and in minor (tonic 0, natural and harmonic forms).
const Rule kRules[] = {
	// Major: tonic, subdominant and dominant functions.
	{kDiatonicWeight, {{0, "Major"}, {5, "Major"}, {7, "Major"}, {0, "Major"}}},
	{kDiatonicWeight, {{0, "Major"}, {2, "Minor"}, {7, "Major"}, {0, "Major"}}},
	{kDiatonicWeight, {{0, "Major"}, {9, "Minor"}, {2, "Minor"}, {7, "Major"}}},
	{kDiatonicWeight, {{9, "Minor"}, {2, "Minor"}, {7, "Major"}, {0, "Major"}}},
	{kDiatonicWeight, {{4, "Minor"}, {9, "Minor"}, {2, "Minor"}, {7, "Major"}}},
	{kDiatonicWeight, {{0, "Major"}, {4, "Minor"}, {5, "Major"}, {7, "Major"}}},
	{kDiatonicWeight, {{5, "Major"}, {7, "Major"}, {9, "Minor"}, {5, "Major"}}},
	{kDiatonicWeight, {{0, "Major"}, {5, "Major"}, {2, "Minor"}, {7, "Major"}}},
	{kDiatonicWeight, {{2, "Minor"}, {7, "Major"}, {0, "Major"}, {5, "Major"}}},
	{kDiatonicWeight, {{5, "Major"}, {11, "Diminished"}, {4, "Minor"}, {9, "Minor"}}},
	{kDiatonicWeight, {{0, "Major"}, {7, "Major"}, {5, "Major"}, {0, "Major"}}},
	{kDiatonicWeight, {{2, "Minor 7th"}, {7, "Dominant 7th"}, {0, "Major 7th"}, {9, "Minor 7th"}}},
	{kDiatonicWeight, {{0, "Major 7th"}, {5, "Major 7th"}, {2, "Minor 7th"}, {7, "Dominant 7th"}}},
	{kDiatonicWeight, {{4, "Minor 7th"}, {9, "Minor 7th"}, {2, "Minor 7th"}, {7, "Dominant 7th"}}},
	{kDiatonicWeight, {{7, "Suspended 4th"}, {7, "Major"}, {0, "Major"}, {5, "Major"}}},
	// Minor: tonic, subdominant, and the raised dominant of the harmonic form.
	{kDiatonicWeight, {{0, "Minor"}, {5, "Minor"}, {7, "Major"}, {0, "Minor"}}},
	{kDiatonicWeight, {{0, "Minor"}, {8, "Major"}, {3, "Major"}, {10, "Major"}}},
	{kDiatonicWeight, {{0, "Minor"}, {10, "Major"}, {8, "Major"}, {7, "Major"}}},
	{kDiatonicWeight, {{0, "Minor"}, {2, "Diminished"}, {7, "Major"}, {0, "Minor"}}},
	{kDiatonicWeight, {{0, "Minor"}, {5, "Minor"}, {10, "Major"}, {3, "Major"}}},
	{kDiatonicWeight, {{8, "Major"}, {10, "Major"}, {0, "Minor"}, {5, "Minor"}}},
	{kDiatonicWeight,
		{{2, "Half Diminished"}, {7, "Dominant 7th"}, {0, "Minor 7th"}, {5, "Minor 7th"}}},
	// Secondary dominants: each resolves to the chord it is the dominant of.
	{kSecondaryDominantWeight, {{0, "Major"}, {9, "Dominant 7th"}, {2, "Minor"}, {7, "Major"}}},
	{kSecondaryDominantWeight, {{0, "Major"}, {4, "Dominant 7th"}, {9, "Minor"}, {5, "Major"}}},
	{kSecondaryDominantWeight, {{0, "Major"}, {0, "Dominant 7th"}, {5, "Major"}, {7, "Major"}}},
	{kSecondaryDominantWeight, {{0, "Major"}, {2, "Dominant 7th"}, {7, "Major"}, {0, "Major"}}},
	{kSecondaryDominantWeight,
		{{5, "Major"}, {2, "Dominant 7th"}, {7, "Dominant 7th"}, {0, "Major"}}},
	{kSecondaryDominantWeight, {{0, "Major"}, {11, "Dominant 7th"}, {4, "Minor"}, {9, "Minor"}}},
	{kSecondaryDominantWeight, {{0, "Minor"}, {0, "Dominant 7th"}, {5, "Minor"}, {7, "Major"}}},
	// Borrowed from the parallel minor in a major key.
	{kBorrowedWeight, {{0, "Major"}, {10, "Major"}, {5, "Major"}, {0, "Major"}}},
	{kBorrowedWeight, {{0, "Major"}, {8, "Major"}, {10, "Major"}, {0, "Major"}}},
	{kBorrowedWeight, {{0, "Major"}, {5, "Major"}, {5, "Minor"}, {0, "Major"}}},
	{kBorrowedWeight, {{0, "Major"}, {3, "Major"}, {5, "Major"}, {0, "Major"}}},
	{kBorrowedWeight, {{5, "Minor"}, {10, "Dominant 7th"}, {0, "Major"}, {5, "Major"}}},
	// Picardy third: the minor key's borrowed major tonic.
	{kBorrowedWeight, {{5, "Minor"}, {7, "Major"}, {0, "Major"}, {5, "Minor"}}},
};

struct Step {
	uint16 fMask;
	uint8 fRoot;
	uint8 fBass;
};

bool operator<(const Step& a, const Step& b)
{
	return std::tie(a.fMask, a.fRoot, a.fBass) < std::tie(b.fMask, b.fRoot, b.fBass);
}

typedef std::vector<Step> Sequence;

// The scale a progression is written over, as its "scale" tag names it; major without one.
void ScaleFor(const ScaleDB& scales, const char* name, int32 tonic, Scale* scale)
{
	if (name == nullptr || scales.GetScaleByName(name, scale) != P_OK)
		*scale = Scale("Progression Scale", 7, kMajor);
	scale->SetRoot(tonic);
}

bool StepOf(Chord chord, const Scale* scale, Step* step)
{
	chord.MakeAbsolute(scale);
	if (chord.GetNoteCount() == 0)
		return false;
	step->fMask = uint16(chord.GetPitchClassMask() & 0xFFF);
	step->fRoot = uint8(((chord.GetRoot() % 12) + 12) % 12);
	step->fBass = chord.HasBass() ? uint8(chord.GetBassClass() % 12) : step->fRoot;
	return step->fMask != 0;
}

void AddWindows(const Sequence& chords, uint32 weight, std::map<std::vector<Step>, uint32>* table)
{
	size_t n = chords.size();
	if (n < 2)
		return;
	// A progression is played round and round: its windows wrap.
	for (size_t start = 0; start < n; start++) {
		std::vector<Step> window;
		for (size_t k = 0; k < 4; k++)
			window.push_back(chords[(start + k) % n]);
		(*table)[window] += weight;
	}
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: make_chord_suggestions <data/DB folder> <output file>\n");
		return 2;
	}
	std::string folder = argv[1];
	ChordDB chords((folder + "/Chords.mvCHRD").c_str());
	chords.SetFlag(kDBNoAutoSave, true);
	gChordDB = &chords;
	ChordProgressionDB progressions((folder + "/ChordProgressions.mvCHPR").c_str());
	progressions.SetFlag(kDBNoAutoSave, true);
	ScaleDB scales((folder + "/Scales.mvSCAL").c_str());
	scales.SetFlag(kDBNoAutoSave, true);
	if (chords.CountChords() == 0 || progressions.CountProgressions() == 0) {
		fprintf(stderr, "make_chord_suggestions: no chords or progressions in %s\n", argv[1]);
		gChordDB = nullptr;
		return 1;
	}

	std::map<std::vector<Step>, uint32> table;
	for (int32 p = 0; p < progressions.CountProgressions(); p++) {
		const ChordProgression* progression = progressions.ProgressionAt(p);
		DBRecord* record = progressions.RecordAt(p);
		const char* scaleName =
			record->fTags != nullptr ? record->fTags->GetValue("scale") : nullptr;
		for (int32 tonic = 0; tonic < 12; tonic++) {
			Scale scale;
			ScaleFor(scales, scaleName, tonic, &scale);
			Sequence sequence;
			for (int32 c = 0; c < progression->CountChords(); c++) {
				Step step;
				if (StepOf(*progression->ChordAt(c), &scale, &step))
					sequence.push_back(step);
			}
			AddWindows(sequence, kProgressionWeight, &table);
		}
	}
	for (const Rule& rule : kRules) {
		for (int32 tonic = 0; tonic < 12; tonic++) {
			std::vector<Step> window;
			for (const RuleChord& ruleChord : rule.fChords) {
				Chord chord;
				if (chords.GetChordByName(ruleChord.fQuality, &chord) != P_OK) {
					fprintf(stderr, "make_chord_suggestions: no chord \"%s\"\n",
						ruleChord.fQuality);
					gChordDB = nullptr;
					return 1;
				}
				chord.SetRoot((tonic + ruleChord.fRoot) % 12);
				Step step;
				if (!StepOf(chord, nullptr, &step)) {
					gChordDB = nullptr;
					return 1;
				}
				window.push_back(step);
			}
			table[window] += rule.fWeight;
		}
	}

	// Strongest sequences first, so that a short list of suggestions holds the common ones; ties
	// in the order of their chords, so that the file is the same at every run.
	std::vector<std::pair<std::vector<Step>, uint32>> rows(table.begin(), table.end());
	std::stable_sort(rows.begin(), rows.end(),
		[](const auto& a, const auto& b) { return a.second > b.second; });

	std::string text = "// Generated by tools/make_chord_suggestions from data/DB; do not edit.\n"
					   "// weight, chord 1..4 pitch-class masks, root 2..4, bass 2..4\n";
	for (const auto& row : rows) {
		char line[160];
		const std::vector<Step>& s = row.first;
		snprintf(line, sizeof(line),
			"{%u, {0x%03X, 0x%03X, 0x%03X, 0x%03X}, {%u, %u, %u}, {%u, %u, %u}},\n", row.second,
			s[0].fMask, s[1].fMask, s[2].fMask, s[3].fMask, s[1].fRoot, s[2].fRoot, s[3].fRoot,
			s[1].fBass, s[2].fBass, s[3].fBass);
		text += line;
	}
	gChordDB = nullptr;
	FILE* file = fopen(argv[2], "wb");
	if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size()
		|| fclose(file) != 0) {
		fprintf(stderr, "make_chord_suggestions: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
