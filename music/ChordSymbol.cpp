// Chord texts: the short-name aliases, the short symbol and the display names in the four
// notations (note names, Roman numerals, Roman numerals cased by quality, function symbols).
#include "Chord.h"

#include <cstring>

#include "framework/PStringUtils.h"
#include "music/NoteNames.h"
#include "music/Scale.h"

namespace {

// Assembles chord texts in the chord's own buffer fText, piece by piece through AppendPart, which
// cuts what does not fit. The quality comes from fShortNames, a comma-separated list whose first
// alias is the one displayed. Callers get a pointer into the chord, so the next text built for the
// same chord overwrites the last one. _BuildDisplayName picks the root's form by notation, then
// adds quality, bass and inversion in that order.
const char* const kUpperNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};
const char* const kLowerNumerals[12] = {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x",
	"xi", "xii"};
// Degrees 0 to 6 have function symbols; the other five entries show a marked numeral, so any
// result of DegreeIndex is a valid index.
const char* const kMajorFunctions[12] = {"T", "Sp", "Dp/Tkp", "S", "D", "Tp", "D/7", "!VIII", "!IX",
	"!X", "!XI", "!XII"};
const char* const kMinorFunctions[12] = {"T", "sP", "dP", "S", "D", "tP", "D/7", "!VIII", "!IX",
	"!X", "!XI", "!XII"};

int32 DegreeIndex(int32 degree)
{
	// The remainder takes the sign of the degree: -1 gives -1 and is lifted to 11, while 14 gives
	// 2.
	int32 index = degree % 12;
	return index < 0 ? index + 12 : index;
}

// The alias number index of a comma-separated list: its start and length; false when the list
// has fewer aliases.
bool FindAlias(const char* list, int32 index, const char** start, size_t* length)
{
	// For "m7,min7" and index 1 the result is the start of "min7" and length 4. Index 0 succeeds
	// even on an empty list, with length 0, so callers asking for it can ignore the result.
	const char* p = list;
	for (int32 i = 0; i < index; i++) {
		p = strchr(p, ',');
		if (p == nullptr)
			return false;
		p++;
	}
	const char* end = strchr(p, ',');
	*start = p;
	*length = end != nullptr ? (size_t)(end - p) : strlen(p);
	return true;
}

void AppendPart(char* text, const char* part, size_t length)
{
	size_t used = strlen(text);
	if (used + 1 >= (size_t)kChordTextSize)
		return;
	size_t room = (size_t)kChordTextSize - 1 - used;
	if (length > room) {
		// Names are shown as UTF-8: a cut never splits a character.
		length = room;
		// A byte of the form 10xxxxxx at the cut means a character would be split. With room for 2
		// bytes of a 3-byte character, length drops to 0 and nothing is added.
		while (length > 0 && ((uint8)part[length] & 0xC0) == 0x80)
			length--;
	}
	memcpy(text + used, part, length);
	text[used + length] = '\0';
}

void AppendNoteName(char* text, int32 pitch, bool withOctave)
{
	char name[kNoteNameSize];
	if (withOctave)
		FormatNoteNameWithOctave(pitch, name);
	else
		FormatNoteName(pitch, name);
	AppendPart(text, name, strlen(name));
}

void AppendOctaveNumber(char* text, int32 pitch)
{
	char number[kNoteNameSize];
	FormatOctaveNumber(pitch, number);
	AppendPart(text, number, strlen(number));
}

}  // namespace

// #pragma mark - Short names

bool Chord::HasShortName(const char* text) const
{
	if (text == nullptr)
		return false;
	size_t textLength = strlen(text);
	const char* p = fShortNames;
	bool first = true;
	while (true) {
		if (!first) {
			while (*p == ' ' || *p == '\t')
				p++;
		}
		const char* end = strchr(p, ',');
		size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
		// Comparing lengths first keeps "m" from matching "m7". An empty text matches an empty
		// alias, which is how a bare root letter can find its chord.
		if (length == textLength && strncmp(p, text, length) == 0)
			return true;
		if (end == nullptr)
			return false;
		p = end + 1;
		first = false;
	}
}

const char* Chord::GetFirstShortName()
{
	const char* start;
	size_t length;
	FindAlias(fShortNames, 0, &start, &length);
	fText[0] = '\0';
	AppendPart(fText, start, length);
	return fText;
}

const char* Chord::GetSymbol(bool withBass, int32 alias)
{
	if (fNoteCount == 0)
		return GetFirstShortName();
	const char* start;
	size_t length;
	// Null tells the caller that the list has no alias of this number.
	if (alias < 0 || !FindAlias(fShortNames, alias, &start, &length))
		return nullptr;
	// The alias may lie in the text buffer's own source; copy it out before building.
	char aliasText[kChordShortNamesSize];
	if (length >= sizeof(aliasText))
		length = sizeof(aliasText) - 1;
	memcpy(aliasText, start, length);
	aliasText[length] = '\0';

	fText[0] = '\0';
	AppendNoteName(fText, fRoot + fIntervals[0], false);
	AppendPart(fText, aliasText, length);
	if (withBass && fBass >= 0) {
		AppendPart(fText, "/", 1);
		AppendNoteName(fText, fBass, false);
	}
	return fText;
}

// #pragma mark - Display names

char* Chord::GetDisplayName(int32 mode, const Scale* scale, bool withBass, bool withOctave,
	char** rootEnd)
{
	return _BuildDisplayName(mode, scale, withBass, withOctave, false, rootEnd);
}

char* Chord::GetLongDisplayName(int32 mode, const Scale* scale)
{
	return _BuildDisplayName(mode, scale, true, false, true, nullptr);
}

char* Chord::_BuildDisplayName(int32 mode, const Scale* scale, bool withBass, bool withOctave,
	bool isLong, char** rootEnd)
{
	if (fNoteCount == 0) {
		// With no root in the text, rootEnd marks its very start.
		if (rootEnd != nullptr)
			*rootEnd = fName;
		return fName;
	}

	int32 notation = mode & kNotationModeMask;
	// Note names and the function symbols need the scale; without one a scale-degree chord is
	// shown by its numeral. So are the modes that have no notation of their own.
	if (fScaleDegree != 0) {
		// The cases below that use scale rely on this: without a scale only the two numeral
		// notations can be reached.
		if (scale == nullptr && notation != kNotationProgression)
			notation = kNotationRoman;
		if (notation > kNotationFunction && notation != kNotationProgression)
			notation = kNotationRoman;
	}
	bool octaveBit = (mode & kNotationWithOctave) != 0;
	bool closeParenthesis = false;
	char* text = fText;
	text[0] = '\0';

	if (fScaleDegree == 0) {
		bool octave = HasOctave() && (withOctave || isLong);
		AppendNoteName(text, fRoot, false);
		if (octave)
			AppendOctaveNumber(text, fOctave * 12 + fRoot);
		if (isLong)
			AppendPart(text, " ", 1);
	} else {
		int32 degree = DegreeIndex(fRoot);
		switch (notation) {
			case kNotationNoteNames: {
				// A scale root of 7 and an interval of 7 give pitch 14, a D.
				int32 pitch = scale->GetRoot() + scale->IntervalAt(fRoot);
				bool octave = HasOctave() && (withOctave || isLong);
				AppendPart(text, "(", 1);
				AppendNoteName(text, pitch, false);
				if (octave)
					AppendOctaveNumber(text, pitch + fOctave * 12);
				AppendPart(text, " ", 1);
				closeParenthesis = true;
				break;
			}
			case kNotationRoman:
			case kNotationProgression: {
				AppendPart(text, kUpperNumerals[degree], strlen(kUpperNumerals[degree]));
				// A long name takes its octave from the mode's flag, since GetLongDisplayName
				// passes withOctave as false.
				bool octave = HasOctave() && (isLong ? octaveBit : withOctave);
				if (octave)
					AppendOctaveNumber(text, fOctave * 12 + fRoot);
				if (isLong)
					AppendPart(text, " ", 1);
				break;
			}
			case kNotationRomanCased:
			case kNotationFunction: {
				// Both bits are cleared first so that they describe this scale and not the one of
				// an earlier call. Other notations leave them as they were.
				fStatus &= ~(kChordStatusNotHeptatonic | kChordStatusOutsideScale);
				if (!scale->IsHeptatonic())
					fStatus |= kChordStatusNotHeptatonic;
				if (!scale->ContainsChord(*this))
					fStatus |= kChordStatusOutsideScale;
				const char* root;
				if (notation == kNotationRomanCased) {
					int32 quality = scale->GetChordQuality(*this);
					root = quality == 1 || quality == 2 ? kLowerNumerals[degree]
														: kUpperNumerals[degree];
				} else {
					int32 tonality = scale->GetTonality();
					if (tonality == -1)
						fStatus |= kChordStatusNoTonality;
					else
						fStatus &= ~kChordStatusNoTonality;
					// A tonality of -1 also uses the major symbols; the status bit set above is
					// what marks that case.
					root = tonality == 1 ? kMinorFunctions[degree] : kMajorFunctions[degree];
				}
				AppendPart(text, root, strlen(root));
				bool octave = HasOctave() && octaveBit && (withOctave || isLong);
				if (octave)
					AppendOctaveNumber(text, fOctave * 12 + fRoot);
				if (isLong)
					AppendPart(text, " ", 1);
				break;
			}
		}
	}
	// The root part includes the octave and any space or opening parenthesis added so far.
	if (rootEnd != nullptr)
		*rootEnd = text + strlen(text);

	if (isLong)
		AppendPart(text, fName, strlen(fName));
	else {
		const char* start;
		size_t length;
		FindAlias(fShortNames, 0, &start, &length);
		AppendPart(text, start, length);
	}

	if (withBass && fBass >= 0) {
		AppendPart(text, "/", 1);
		// fBass is a pitch class in an ordinary chord but a degree in a scale-degree chord: 4 is
		// shown as E in the first and, outside note names, as V in the second.
		if (fScaleDegree == 0)
			AppendNoteName(text, fBass, false);
		else if (notation == kNotationNoteNames)
			AppendNoteName(text, scale->GetRoot() + scale->IntervalAt(fBass), false);
		else {
			int32 bass = DegreeIndex(fBass);
			AppendPart(text, kUpperNumerals[bass], strlen(kUpperNumerals[bass]));
		}
	}

	if (fInversion[0] != 0) {
		char inversion[kChordTextSize];
		GetInversionText(inversion, sizeof(inversion));
		AppendPart(text, " [", 2);
		AppendPart(text, inversion, strlen(inversion));
		AppendPart(text, "]", 1);
	}
	// Closed last, so that bass and inversion stand inside the parentheses.
	if (closeParenthesis)
		AppendPart(text, ")", 1);
	return text;
}
