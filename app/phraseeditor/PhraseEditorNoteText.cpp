// The short text that says how a note is defined: its kind (chord tone, semitone, scale degree,
// extended scale degree, bass or MIDI key) and its offset.
#include <cstdio>
#include <cstring>

#include "music/NoteNames.h"
#include "phrases/PhraseEvent.h"

#include "PhraseEditorElement.h"

namespace {

const char* const kRomanNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};

// Appends as much of value as fits; the text stays terminated.
void Append(char* text, size_t size, const char* value)
{
	// strnlen keeps the search inside the buffer. Text is added only if at least one character
	// fits besides the terminator.
	const size_t used = strnlen(text, size);
	if (used + 1 < size)
		snprintf(text + used, size - used, "%s", value);
}

}  // namespace

// The first form flag that matches in this order names the note; with none set, the text is left
// untouched. A chord note of index 2 with an offset of three scale steps reads "Ch(2)+III".
void PhraseEditorElement::DescribeNote(const PhraseEvent& note, char* text, size_t size)
{
	if (text == nullptr || size == 0)
		return;
	const uint32 flags = note.fFlags;
	const int32 index = note.fIndex;
	if ((flags & kEventChordForm) != 0)
		snprintf(text, size, "Ch(%d)", (int)index);
	else if ((flags & kEventSemitoneForm) != 0)
		snprintf(text, size, "Semitone(%d)", (int)index);
	else if ((flags & kEventScaleForm) != 0) {
		if (index >= 0 && index < 12)
			snprintf(text, size, "%s", kRomanNumerals[index]);
		else
			snprintf(text, size, "Scale(%d)", (int)index);
	} else if ((flags & kEventExtendedForm) != 0)
		snprintf(text, size, "ScaleX(%d)", (int)index);
	else if ((flags & kEventBassForm) != 0)
		snprintf(text, size, "Bass");
	else if ((flags & kEventAbsoluteForm) != 0) {
		char name[kNoteNameSize];
		// An absolute note is named from fKey, the resolved key, and not from its index.
		snprintf(text, size, "%s", FormatNoteNameWithOctave(note.fKey, name));
	} else
		return;

	const int32 offset = note.fOffset;
	if (offset == 0)
		return;
	// The numerals reach twelve, and step 1 is entry 0. An offset of 14 steps falls through to the
	// number and reads "+14 steps" when no other offset flag is set.
	if ((flags & kEventOffsetScaleSteps) != 0 && offset >= -12 && offset <= 12) {
		Append(text, size, offset > 0 ? "+" : "-");
		Append(text, size, kRomanNumerals[(offset > 0 ? offset : -offset) - 1]);
		return;
	}
	char number[8];
	snprintf(number, sizeof(number), "%+d", (int)offset);
	Append(text, size, number);
	if ((flags & kEventOffsetOntoScale) != 0 && (flags & kEventOffsetSemitones) == 0)
		Append(text, size, " S");
	else if ((flags & kEventOffsetScaleSteps) != 0
		&& (flags & (kEventOffsetSemitones | kEventOffsetOntoScale)) == 0)
		Append(text, size, " steps");
}
