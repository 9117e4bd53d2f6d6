// Parsing chord symbols (Cm7, F#/A#, IV, vi, V/V): the quality is looked up among the aliases of
// the global chord database.
#include "Chord.h"

#include <cstring>

#include "music/ChordDB.h"

namespace {

struct Numeral {
	const char* text;
	int32 value;
	bool lower;
};

// Longer numerals before their prefixes, so that the first match is the whole numeral.
const Numeral kNumerals[] = {
	{"iii", 3, true},
	{"III", 3, false},
	{"xii", 12, true},
	{"XII", 12, false},
	{"viii", 8, true},
	{"VIII", 8, false},
	{"vii", 7, true},
	{"VII", 7, false},
	{"xi", 11, true},
	{"XI", 11, false},
	{"vi", 6, true},
	{"VI", 6, false},
	{"iv", 4, true},
	{"IV", 4, false},
	{"ix", 9, true},
	{"IX", 9, false},
	{"ii", 2, true},
	{"II", 2, false},
	{"i", 1, true},
	{"I", 1, false},
	{"x", 10, true},
	{"X", 10, false},
	{"v", 5, true},
	{"V", 5, false},
};

const Numeral* MatchNumeral(const char* text)
{
	for (const Numeral& numeral : kNumerals) {
		size_t length = strlen(numeral.text);
		if (strncmp(text, numeral.text, length) == 0)
			return &numeral;
	}
	return nullptr;
}

bool EndsQuality(char c)
{
	return c == '\0' || c == ' ' || c == ';' || c == '/' || c == '&' || c == '\r' || c == '\n'
		|| c == '\t';
}

// The pitch class of an upper-case note letter with an optional 'b' or '#' at text, folded into
// 0..11 (Cb is B, B# is C); -1 when text does not start with a note letter.
int32 ParseNoteLetter(const char** text)
{
	static const int32 kLetterClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
	const char* p = *text;
	if (*p < 'A' || *p > 'G')
		return -1;
	int32 pitchClass = kLetterClass[*p - 'A'];
	p++;
	if (*p == 'b') {
		pitchClass--;
		p++;
	} else if (*p == '#') {
		pitchClass++;
		p++;
	}
	*text = p;
	return (pitchClass + 12) % 12;
}

// Copies the quality that starts at text into out; returns where it ends.
const char* ReadQuality(const char* text, char* out, size_t outSize, bool* tooLong)
{
	const char* end = text;
	while (!EndsQuality(*end))
		end++;
	size_t length = (size_t)(end - text);
	*tooLong = length >= outSize;
	if (*tooLong)
		length = outSize - 1;
	memcpy(out, text, length);
	out[length] = '\0';
	return end;
}

// The first chord of the global chord database with the alias, or null.
const Chord* FindChordWithAlias(const char* alias)
{
	if (gChordDB == nullptr)
		return nullptr;
	for (int32 i = 0; i < gChordDB->CountChords(); i++) {
		const Chord* chord = gChordDB->ChordAt(i);
		if (chord != nullptr && chord->HasShortName(alias))
			return chord;
	}
	return nullptr;
}

}  // namespace

void Chord::ParseSymbol(const char* text)
{
	if (text == nullptr)
		text = "";
	while (*text != '\0' && (uint8)*text < 33)
		text++;

	fNoteCount = 0;
	fBass = kChordNoBass;

	char quality[kChordShortNamesSize];
	bool tooLong = false;
	char first = *text;
	if (first == '-' || first == '+' || (first >= '0' && first <= '9')) {
		// No chord starts with a sign or a number.
	} else if (first == 'i' || first == 'I' || first == 'v' || first == 'V' || first == 'x'
		|| first == 'X') {
		const Numeral* numeral = MatchNumeral(text);
		const char* end =
			ReadQuality(text + strlen(numeral->text), quality, sizeof(quality), &tooLong);
		// A lower-case numeral always stands for the minor chord.
		const Chord* found = numeral->lower ? FindChordWithAlias("m")
			: tooLong                       ? nullptr
											: FindChordWithAlias(quality);
		if (found != nullptr) {
			CopyFrom(*found);
			fScaleDegree = 1;
			fRoot = (int16)(numeral->value - 1);
		}
		if (*end == '/') {
			const Numeral* bass = MatchNumeral(end + 1);
			if (bass != nullptr)
				SetBass(bass->value - 1);
		}
	} else {
		const char* p = text;
		int32 root = ParseNoteLetter(&p);
		if (root < 0)
			root = 0;
		const char* end = ReadQuality(p, quality, sizeof(quality), &tooLong);
		const Chord* found = tooLong ? nullptr : FindChordWithAlias(quality);
		if (found != nullptr) {
			CopyFrom(*found);
			SetRoot(root);
		}
		if (*end == '/') {
			const char* bassText = end + 1;
			int32 bass = ParseNoteLetter(&bassText);
			if (bass >= 0)
				SetBass(bass);
		}
	}

	fKind = kKeyboardChord;
	ComputeHarmony();
}
