// The generator context: building it in its fixed entry order and reading it.
#include "ApplyContext.h"

#include <cstdint>
#include <cstring>

#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"

namespace {

// Flattens a musical situation into a tag array and a parallel value array, ended by a 0 tag.
// BuildGeneratorContext clears both and appends through Add in a fixed order: meter and position,
// chord, scale, the unit-end flag, end chord, end marks. Add finds the end by scanning for the
// terminator, so no count is stored, and it drops entries once the arrays are full; what comes
// last is therefore lost first. Readers look tags up from the front through IndexOfTag.
constexpr int32 kDefaultBeatsPerBar = 4;
constexpr float kDefaultTempo = 120.0f;
constexpr int32 kMaxChordNotes = 32;

// The pitches of a chord in its scale and the bass, plain and after the placement's
// transposition.
struct ChordPitches {
	int32 fCount = 0;
	int16 fBass = 0;
	int16 fPitches[kMaxChordNotes] = {};
	int16 fTransposedBass = 0;
	int16 fTransposed[kMaxChordNotes] = {};
};

void CollectPitches(Chord* chord, const Scale* scale, const GeneratorContextSource& source,
	ChordPitches* out)
{
	int32 count = chord->GetNoteCount();
	if (count > kMaxChordNotes)
		count = kMaxChordNotes;
	if (count < 0)
		count = 0;
	out->fCount = count;
	for (int32 k = 0; k < count; k++)
		out->fPitches[k] = (int16)chord->GetPitch(k, scale);
	out->fBass = (int16)chord->GetBassPitch(scale);
	// Copied before transposing, so the transposed entries exist and equal the plain ones when no
	// transposition applies.
	memcpy(out->fTransposed, out->fPitches, sizeof(out->fPitches));
	out->fTransposedBass = out->fBass;
	if (!source.fGuitarTrack && source.fPlacement != nullptr && count > 0)
		source.fPlacement->ApplyTransposeWithBass(count, out->fTransposed, &out->fTransposedBass);
}

void AddPitches(ApplyContext* context, uint32 base, int32 count, const int16* pitches)
{
	for (int32 k = 0; k < count; k++) {
		// Once the context is full every further Add fails as well, so the loop ends here.
		if (!context->Add(ContextTag(base, k), pitches[k]))
			return;
	}
}

// The tags one chord's entries are stored under.
struct ChordTags {
	uint32 fCount;
	uint32 fBass;
	uint32 fPitches;
	uint32 fTransposedBass;
	uint32 fTransposed;
};

// Pitch tags count up from the '00' codes. With at most 32 notes the last character goes no
// further than 'O' (index 31), so it does not carry into the character before it.
constexpr ChordTags kChordTags = {FourCC('C', 'h', 'd', 'N'), FourCC('C', 'h', 'B', 'a'),
	FourCC('C', 'h', '0', '0'), FourCC('C', 't', 'B', 'a'), FourCC('C', 't', '0', '0')};
// The transposed tags of the two sets differ only in case: 'Ct' for the placement's chord, 'CT'
// for the end chord.
constexpr ChordTags kEndChordTags = {FourCC('C', 'L', 'N', 'u'), FourCC('C', 'L', 'B', 'a'),
	FourCC('C', 'L', '0', '0'), FourCC('C', 'T', 'B', 'a'), FourCC('C', 'T', '0', '0')};

// The entries of a chord, voiced as a guitar chord on guitar tracks; none for no chord.
void AddChord(ApplyContext* context, Chord* chord, const Scale* scale,
	const GeneratorContextSource& source, const ChordTags& tags)
{
	if (chord == nullptr || !chord->Exists())
		return;
	// Voicing works on a copy that starts as the plain chord, and the lookup's result is not
	// tested. A chord of n notes adds 3 + 2n entries, so four notes take 11.
	Chord voiced(*chord);
	if (source.fGuitarTrack)
		(void)chord->LookUpGuitarChord(scale, &voiced);
	ChordPitches pitches;
	CollectPitches(&voiced, scale, source, &pitches);
	context->Add(tags.fCount, pitches.fCount);
	context->Add(tags.fBass, pitches.fBass);
	AddPitches(context, tags.fPitches, pitches.fCount, pitches.fPitches);
	context->Add(tags.fTransposedBass, pitches.fTransposedBass);
	AddPitches(context, tags.fTransposed, pitches.fCount, pitches.fTransposed);
}

int32 IndexOfTag(const uint32* tags, uint32 tag)
{
	if (tags == nullptr)
		return -1;
	// The caller's array must end in a 0 tag, since there is no length check here. Tag 0 itself is
	// not found, because the loop stops before comparing it.
	for (int32 i = 0; tags[i] != 0; i++) {
		if (tags[i] == tag)
			return i;
	}
	return -1;
}

}  // namespace

void ApplyContext::Clear()
{
	memset(fTags, 0, sizeof(fTags));
	memset(fValues, 0, sizeof(fValues));
}

int32 ApplyContext::CountEntries() const
{
	int32 count = 0;
	while (count < kApplyContextCapacity && fTags[count] != 0)
		count++;
	return count;
}

bool ApplyContext::Add(uint32 tag, int32 value)
{
	// A 0 tag would read as the terminator and hide whatever followed it.
	if (tag == 0)
		return false;
	int32 count = CountEntries();
	// At most 63 entries fit; the last of the 64 slots stays 0 as the terminator.
	if (count >= kApplyContextCapacity - 1)
		return false;
	fTags[count] = tag;
	fValues[count] = (uint32)value;
	fTags[count + 1] = 0;
	fValues[count + 1] = 0;
	return true;
}

// The tags are not checked against existing ones; on a duplicate, readers get the earlier entry. A
// result below count means the context filled up.
int32 ApplyContext::AddIndexed(uint32 base, int32 count, const int32* values)
{
	int32 written = 0;
	for (int32 k = 0; k < count; k++) {
		if (!Add(ContextTag(base, k), values[k]))
			break;
		written++;
	}
	return written;
}

void BuildGeneratorContext(ApplyContext* context, const GeneratorContextSource& source)
{
	context->Clear();
	int32 beatsPerBar = source.fBeatsPerBar > 0 ? source.fBeatsPerBar : kDefaultBeatsPerBar;
	// The comparison also sends a NaN tempo to the default.
	float tempo = source.fTempo > 0.0f ? source.fTempo : kDefaultTempo;
	context->Add(FourCC('S', 'i', 'g', 'n'), beatsPerBar);
	// Stored as a whole number, so 120.9 becomes 120. It must be read with GetContextInt;
	// GetContextFloat would take the integer's bits for a float.
	context->Add(FourCC('T', 'e', 'm', 'p'), (int32)tempo);
	context->Add(FourCC('P', 'o', 's', 'i'), source.fPosition);
	context->Add(FourCC('L', 'e', 'n', 'g'), source.fLength);

	AddChord(context, source.fChord, source.fScale, source, kChordTags);
	// The root is brought into 0 to 11 even when negative, where % alone would keep the sign: -1
	// gives 11 and 14 gives 2.
	if (source.fScale != nullptr) {
		int32 count = source.fScale->CountIntervals();
		// The scale's root: its intervals stand above it.
		context->Add(FourCC('S', 'c', 'R', 't'), ((source.fScale->GetRoot() % 12) + 12) % 12);
		context->Add(FourCC('S', 'c', 'l', 'N'), count);
		for (int32 k = 0; k < count; k++) {
			if (!context->Add(ContextTag(FourCC('S', 'c', '0', '0'), k),
					source.fScale->IntervalAt(k)))
				break;
		}
	}
	// Ending exactly on the unit's end does not count: in a unit from 0 of length 16, position 12
	// with length 4 gives 0 and length 5 gives 1.
	bool spansUnitEnd = source.fPosition >= source.fUnitStart
		&& source.fPosition + source.fLength > source.fUnitStart + source.fUnitLength;
	context->Add(FourCC('C', 'h', 'd', 'C'), spansUnitEnd ? 1 : 0);

	AddChord(context, source.fEndChord, source.fEndScale, source, kEndChordTags);
	// The marks are nested: a verse end is written only at a line end, and a song end only at a
	// verse end. Otherwise the tag is absent rather than 0.
	if (source.fLineEnd) {
		context->Add(FourCC('L', 'E', 'n', 'd'), 1);
		if (source.fVerseEnd) {
			context->Add(FourCC('V', 'E', 'n', 'd'), 1);
			if (source.fSongEnd)
				context->Add(FourCC('C', 'E', 'n', 'd'), 1);
		}
	}
}

bool AddFollowingNote(ApplyContext* context, int32 key, uint32 flags, int32 index, int32 offset)
{
	// Space for all four is checked first, so a note is not left half written: 59 existing entries
	// still allow it, 60 do not.
	if (key <= 0 || context->CountEntries() + 4 > kApplyContextCapacity - 1)
		return false;
	context->Add(FourCC('X', 'n', 'o', 't'), key);
	context->Add(FourCC('X', 'f', 'l', 'g'), (int32)flags);
	context->Add(FourCC('X', 'i', 'd', 'x'), index);
	context->Add(FourCC('X', 'o', 'f', 's'), offset);
	return true;
}

// Tells a stored 0 from a missing entry, which GetContextInt cannot.
bool HasContextTag(const uint32* tags, uint32 tag)
{
	return IndexOfTag(tags, tag) >= 0;
}

int32 GetContextInt(const uint32* tags, const uint32* values, uint32 tag)
{
	int32 index = IndexOfTag(tags, tag);
	if (index < 0 || values == nullptr)
		return 0;
	return (int32)values[index];
}

float GetContextFloat(const uint32* tags, const uint32* values, uint32 tag)
{
	int32 index = IndexOfTag(tags, tag);
	if (index < 0 || values == nullptr)
		return 0.0f;
	float value;
	// Copies the bits unchanged, so the writer must have stored a float's bit pattern rather than
	// a converted number.
	memcpy(&value, &values[index], sizeof(value));
	return value;
}

void* GetContextPointer(const uint32* tags, const uint32* values, uint32 tag)
{
	int32 index = IndexOfTag(tags, tag);
	if (index < 0 || values == nullptr)
		return nullptr;
	// On 64-bit targets the upper half of the pointer becomes 0.
	return reinterpret_cast<void*>((uintptr_t)values[index]);
}

int CompareInt16Keys(const void* a, const void* b)
{
	int16 x = *static_cast<const int16*>(a);
	int16 y = *static_cast<const int16*>(b);
	return x < y ? -1 : (x > y ? 1 : 0);
}
