// Note-name tables and the conversions between MIDI pitches and names.
#include "NoteNames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/PStringUtils.h"

int32 gChordNotation = 0;

namespace {

// The octaves a note name may give: one below the lowest key to two above the highest.
constexpr long kLowestNamedOctave = -2;
constexpr long kHighestNamedOctave = 11;

const char* const kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#",
	"B"};
const char* const kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb",
	"B"};

int32 PitchClassOf(int32 pitch)
{
	int32 pitchClass = pitch % 12;
	return pitchClass < 0 ? pitchClass + 12 : pitchClass;
}

}  // namespace

void SetChordNotation(int32 notation)
{
	gChordNotation = notation;
}

int32 GetChordNotation()
{
	return gChordNotation;
}

const char* NoteNameOf(int32 pitchClass)
{
	int32 index = PitchClassOf(pitchClass);
	return gChordNotation == 0 ? kSharpNames[index] : kFlatNames[index];
}

char* FormatNoteName(int32 pitch, char* out, size_t outSize)
{
	StrCopy(out, NoteNameOf(pitch), outSize);
	return out;
}

char* FormatNoteNameWithOctave(int32 pitch, char* out, size_t outSize)
{
	if (outSize > 0)
		snprintf(out, outSize, "%s%d", NoteNameOf(pitch), (int)(pitch / 12 - 1));
	return out;
}

char* FormatOctaveNumber(int32 pitch, char* out, size_t outSize)
{
	if (outSize > 0)
		snprintf(out, outSize, "%d", (int)(pitch / 12 - 1));
	return out;
}

int16 ParseNoteName(const char* text)
{
	if (text == nullptr)
		return 12;
	static const int32 kLetterClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
	int32 pitchClass = 0;
	char letter = *text;
	if (letter >= 'a' && letter <= 'z')
		letter = (char)(letter - 'a' + 'A');
	if (letter >= 'A' && letter <= 'G')
		pitchClass = kLetterClass[letter - 'A'];
	if (*text != '\0')
		text++;
	if (*text == '#') {
		pitchClass++;
		text++;
	} else if (*text == 'b') {
		pitchClass--;
		text++;
	}
	// strtol saturates where atoi would overflow; no octave lies beyond these.
	long octave = std::clamp(strtol(text, nullptr, 10), kLowestNamedOctave, kHighestNamedOctave);
	return (int16)(pitchClass + (int32)octave * 12 + 12);
}

bool IsBlackKey(int32 pitchClass)
{
	switch (pitchClass) {
		case 1:
		case 3:
		case 6:
		case 8:
		case 10:
			return true;
		default:
			return false;
	}
}

void AppendWarningMark(char* text, size_t size)
{
	StrAppend(text, " (!)", size);
}
