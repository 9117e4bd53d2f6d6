// Lead-in notes from the end of a bass line to the next phrase's first note.
#include "BassConnection.h"

#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/ScaleSteps.h"

#include "ApplyContext.h"
#include "RhythmEvents.h"

namespace {

// "Use All Chord Notes": the lead-in is written on chord notes instead of the bass.
constexpr int32 kNotesAllChordNotes = 5;
// A context holds at most this many entries, so no scale has more notes.
constexpr int32 kMaxContextScaleNotes = 64;

// The harmony the lead-in notes are written against.
struct ConnectionHarmony {
	int32 fTargetKey;
	int32 fScaleCount;
	int16 fScale[kMaxContextScaleNotes];
	int32 fScaleRoot;
};

int8 ClampOffset(int32 offset)
{
	if (offset > 127)
		return 127;
	if (offset < -128)
		return -128;
	return (int8)offset;
}

int16 ClampKey(int32 key)
{
	if (key > 32767)
		return 32767;
	if (key < -32768)
		return -32768;
	return (int16)key;
}

// The tag when the context holds it, else the fallback tag.
int32 ContextIntOr(const uint32* tags, const uint32* values, uint32 tag, uint32 fallback)
{
	if (HasContextTag(tags, tag))
		return GetContextInt(tags, values, tag);
	return GetContextInt(tags, values, fallback);
}

void ReadHarmony(const uint32* tags, const uint32* values, ConnectionHarmony* harmony)
{
	harmony->fTargetKey = GetContextInt(tags, values, FourCC('X', 'n', 'o', 't'));
	int32 count = GetContextInt(tags, values, FourCC('S', 'c', 'l', 'N'));
	if (count < 0)
		count = 0;
	if (count > kMaxContextScaleNotes)
		count = kMaxContextScaleNotes;
	harmony->fScaleCount = count;
	harmony->fScaleRoot = GetContextInt(tags, values, FourCC('S', 'c', 'R', 't'));
	for (int32 i = 0; i < count; i++)
		harmony->fScale[i] =
			ClampKey(GetContextInt(tags, values, ContextTag(FourCC('S', 'c', '0', '0'), i)));
}

// The target relative to the base key: flags, index and offset of a lead-in note.
void TargetFromBase(const ConnectionHarmony& harmony, bool bass, int32 baseKey, uint32* flags,
	int8* index, int8* offset)
{
	ScaleStepOffsetBetweenKeys(ClampKey(harmony.fTargetKey), bass, ClampKey(baseKey), flags, index,
		offset, harmony.fScaleCount, harmony.fScale, harmony.fScaleRoot);
}

PhraseEvent MakeLeadIn(int32 start, uint32 flags, int8 index, int32 offset)
{
	PhraseEvent event;
	event.fStart = start;
	event.fGridOffset = 0;
	event.fLength = kBassLeadInLength;
	event.fLevel = 1.0f;
	event.fLevelCode = kAccentMedium;
	event.fOctave = 0;
	event.fFlags = flags;
	event.fIndex = index;
	event.fOffset = ClampOffset(offset);
	return event;
}

// The offset of the last event left after the cut; with no event left the line counts as
// already on the target.
int32 LastOffset(const Phrase* phrase, int32 target)
{
	int32 count = phrase->CountEvents();
	if (count < 1)
		return target;
	return phrase->GetEvent(count - 1)->fOffset;
}

int32 OneNoteOffset(int32 direction, int32 last, int32 target)
{
	switch (direction) {
		case kBassConnectConverge:
			if (last > target)
				return target + 1;
			if (last < target)
				return target - 1;
			return target;
		case kBassConnectOpposite:
			if (last > target)
				return target - 1;
			if (last < target)
				return target + 1;
			return target;
		default:
			return DrawFraction() >= 0.5f ? target + 1 : target - 1;
	}
}

// The first of two lead-in notes from above (toward the target from higher offsets) or below,
// using the midpoint when it lies beyond the neighbouring step.
int32 FromAbove(int32 middle, int32 target)
{
	return middle > target + 1 ? middle : target + 2;
}

int32 FromBelow(int32 middle, int32 target)
{
	return middle < target - 1 ? middle : target - 2;
}

void TwoNoteOffsets(int32 direction, int32 last, int32 target, int32 middle, int32* first,
	int32* second)
{
	switch (direction) {
		case kBassConnectConverge:
		case kBassConnectOpposite: {
			if (last == target) {
				*first = target;
				*second = target;
				return;
			}
			bool above = (last > target) == (direction == kBassConnectConverge);
			*first = above ? FromAbove(middle, target) : FromBelow(middle, target);
			*second = above ? target + 1 : target - 1;
			return;
		}
		default: {
			bool bracket = DrawFraction() >= 0.5f;
			if (last > target) {
				*first = bracket ? target - 1 : FromAbove(middle, target);
				*second = bracket ? target + 1 : target - 1;
			} else {
				*first = bracket ? target + 1 : FromBelow(middle, target);
				*second = bracket ? target - 1 : target + 1;
			}
			return;
		}
	}
}

}  // namespace

void ConnectBassToNextPhrase(Phrase* phrase, int32 notes, int32 connect, int32 direction,
	int32 length, const uint32* tags, const uint32* values)
{
	if (phrase == nullptr || !HasContextTag(tags, FourCC('X', 'f', 'l', 'g'))
		|| connect <= kBassConnectNone)
		return;

	ConnectionHarmony harmony;
	ReadHarmony(tags, values, &harmony);
	bool bassForm = notes != kNotesAllChordNotes;
	int32 baseKey = bassForm
		? ContextIntOr(tags, values, FourCC('C', 'T', 'B', 'a'), FourCC('C', 't', 'B', 'a'))
		: ContextIntOr(tags, values, FourCC('C', 'T', '0', '0'), FourCC('C', 't', '0', '0'));
	uint32 flags = 0;
	int8 index = 0;
	int8 offset = 0;
	TargetFromBase(harmony, bassForm, baseKey, &flags, &index, &offset);
	int32 target = offset;

	if (connect == kBassConnectOneNote) {
		int32 start = length - kBassLeadInLength;
		phrase->ClipToLength(start, false);
		int32 last = LastOffset(phrase, target);
		phrase->InsertEvent(MakeLeadIn(start, flags, index, OneNoteOffset(direction, last, target)),
			true);
		return;
	}
	if (connect != kBassConnectTwoNotes)
		return;

	int32 start = length - 2 * kBassLeadInLength;
	phrase->ClipToLength(start, false);
	int32 last = LastOffset(phrase, target);
	// The midpoint between the target seen from the end chord and from the placement's own
	// chord, in the form of the line's last note.
	int32 count = phrase->CountEvents();
	bool lastIsBass =
		count > 0 ? (phrase->GetEvent(count - 1)->fFlags & kEventBassForm) != 0 : bassForm;
	uint32 ownFlags = 0;
	int8 ownIndex = 0;
	int8 ownOffset = 0;
	TargetFromBase(harmony, lastIsBass,
		GetContextInt(tags, values,
			lastIsBass ? FourCC('C', 't', 'B', 'a') : FourCC('C', 't', '0', '0')),
		&ownFlags, &ownIndex, &ownOffset);
	int32 middle = (target + ownOffset) >> 1;

	int32 first = target;
	int32 second = target;
	TwoNoteOffsets(direction, last, target, middle, &first, &second);
	phrase->InsertEvent(MakeLeadIn(start, flags, index, first), false);
	phrase->InsertEvent(MakeLeadIn(start + kBassLeadInLength, flags, index, second), false);
}
