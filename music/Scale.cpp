// The scale value type: tests, harmony queries, pitch arithmetic and the "scal" chunk.
#include "Scale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChunkStream.h"
#include "music/NoteNames.h"
#include "music/ScaleDB.h"

namespace {

// Semitones above the root, in rising order; the seven entries must match the count that
// _ApplyReservedNames passes with them.
const int16 kMajorIntervals[] = {0, 2, 4, 5, 7, 9, 11};
constexpr int32 kScaleChunkVersion = 1;

// Pitches fold into their class from -120 upward; below that the class is still kept in 0..11.
inline int32 PitchClass(int32 pitch)
{
	int32 pc = (pitch + 120) % 12;
	return pc < 0 ? pc + 12 : pc;
}

}  // namespace

Scale::Scale() : fRoot(0), fCount(0)
{
	fName[0] = '\0';
	memset(fIntervals, 0, sizeof(fIntervals));
	fDisplayName[0] = '\0';
}

// The reserved names are applied last, so a scale built as "Major" or "tmp" gets its fixed
// intervals whatever list was passed. SetName and ReadChunk do not apply them.
Scale::Scale(const char* name, int32 count, const int16* intervals) : Scale()
{
	if (name != nullptr)
		StrCopy(fName, name);
	if (intervals != nullptr)
		SetIntervals(count, intervals);
	_ApplyReservedNames();
}

void Scale::SetName(const char* name)
{
	StrCopy(fName, name);
}

// Clamps count to 0..kScaleMaxIntervals, and a null list gives an empty scale. The array is
// cleared before the copy, so intervals must not point into this scale's own array.
void Scale::SetIntervals(int32 count, const int16* intervals)
{
	if (count < 0 || intervals == nullptr)
		count = 0;
	if (count > kScaleMaxIntervals)
		count = kScaleMaxIntervals;
	memset(fIntervals, 0, sizeof(fIntervals));
	if (count > 0)
		memcpy(fIntervals, intervals, count * sizeof(int16));
	fCount = count;
}

void Scale::_ApplyReservedNames()
{
	if (strcmp(fName, "Major") == 0) {
		SetIntervals(7, kMajorIntervals);
	} else if (strcmp(fName, "tmp") == 0) {
		int16 chromatic[kScaleMaxIntervals];
		for (int32 i = 0; i < kScaleMaxIntervals; i++)
			chromatic[i] = (int16)i;
		SetIntervals(kScaleMaxIntervals, chromatic);
	}
}

// #pragma mark - Tests

bool Scale::IsValid() const
{
	return fName[0] != '\0' && fCount > 0;
}

// Compares root and intervals position by position and ignores the name; the same notes listed in
// another order are not equal.
bool Scale::Equals(const Scale& other) const
{
	if (fRoot != other.fRoot || fCount != other.fCount)
		return false;
	for (int32 i = 0; i < fCount && i < kScaleMaxIntervals; i++) {
		if (fIntervals[i] != other.fIntervals[i])
			return false;
	}
	return true;
}

// Octaves do not matter: with root 2 and the major intervals, pitch 66 has class 6, which matches
// 2 + 4.
bool Scale::Contains(int32 pitch) const
{
	int32 pc = PitchClass(pitch);
	for (int32 i = 0; i < fCount && i < kScaleMaxIntervals; i++) {
		if (PitchClass(fRoot + fIntervals[i]) == pc)
			return true;
	}
	return false;
}

// Unlike Contains, value is relative to the root, so fRoot plays no part.
bool Scale::ContainsInterval(int32 value) const
{
	int32 pc = PitchClass(value);
	for (int32 i = 0; i < fCount && i < kScaleMaxIntervals; i++) {
		if (PitchClass(fIntervals[i]) == pc)
			return true;
	}
	return false;
}

// The zero-based index of the first interval with the pitch's class, or -1 when none has it.
int32 Scale::DegreeOf(int32 pitch) const
{
	int32 pc = PitchClass(pitch);
	for (int32 i = 0; i < fCount && i < kScaleMaxIntervals; i++) {
		if (PitchClass(fRoot + fIntervals[i]) == pc)
			return i;
	}
	return -1;
}

// #pragma mark - Harmony

int32 Scale::GetTriadOnDegree(int32 degree) const
{
	if (degree < 0 || degree >= fCount || degree >= kScaleMaxIntervals)
		return 0;
	int32 i = fIntervals[degree];
	if (!ContainsInterval(i))
		return 0;
	// The first match wins, so a degree with both thirds and a fifth counts as major. In the major
	// scale, degree 1 has interval 2: 6 is missing but 5 and 9 are there, giving 2 (minor). Degree
	// 6 has interval 11, and 14 and 17 fold to 2 and 5, giving 4 (diminished).
	if (ContainsInterval(i + 4) && ContainsInterval(i + 7))
		return 1;
	if (ContainsInterval(i + 3) && ContainsInterval(i + 7))
		return 2;
	if (ContainsInterval(i + 3) && ContainsInterval(i + 6))
		return 4;
	if (ContainsInterval(i + 4) && ContainsInterval(i + 8))
		return 8;
	return 0;
}

// Needs room in out for one byte per interval; entries past the scale's count are left as they
// were.
void Scale::TriadQualities(uint8* out) const
{
	if (out == nullptr)
		return;
	for (int32 degree = 0; degree < fCount && degree < kScaleMaxIntervals; degree++) {
		switch (GetTriadOnDegree(degree)) {
			case 1:
				out[degree] = 0;
				break;
			case 2:
				out[degree] = 1;
				break;
			case 4:
				out[degree] = 2;
				break;
			// Augmented triads (8) and degrees without a triad (0) share the value 3.
			default:
				out[degree] = 3;
				break;
		}
	}
}

// 0 for major, 1 for minor, -1 for neither. The root itself must be among the notes, and major
// wins when both thirds are present.
int32 Scale::GetTonality() const
{
	if (Contains(fRoot) && Contains(fRoot + 4) && Contains(fRoot + 7))
		return 0;
	if (Contains(fRoot) && Contains(fRoot + 3) && Contains(fRoot + 7))
		return 1;
	return -1;
}

void Scale::GetTonicChord(Chord* out) const
{
	if (out == nullptr)
		return;
	ChordDB* chords = gChordDB;
	if (chords == nullptr) {
		*out = Chord();
		return;
	}

	int32 tonality = GetTonality();
	if (tonality == 0 || tonality == 1) {
		if (chords->GetChordByName(tonality == 0 ? "Major" : "Minor", out) == P_OK)
			out->SetRoot(fRoot);
		return;
	}

	// Without a major or minor triad on the root, the first chord listed for this root is taken.
	// The listed chords belong to this method, so it copies the first one before deleting them
	// all.
	PList list;
	chords->ListChordsOnRoot(this, fRoot, &list);
	Chord* first = (Chord*)list.ItemAt(0);
	if (first != nullptr) {
		*out = *first;
		out->SetRoot(fRoot);
	} else if (chords->GetChordByName("Major", out) == P_OK) {
		out->SetRoot(0);
	}
	for (int32 i = 0; i < list.CountItems(); i++)
		delete (Chord*)list.ItemAt(i);
}

// #pragma mark - Pitches and steps

int32 Scale::NearestNote(int32 pitch, int8* offset, int8* octave) const
{
	if (fCount <= 0)
		return -1;

	int32 first = fIntervals[0];
	int32 folded = pitch;
	int32 octaves = 0;
	// Folds the pitch into the twelve semitones from 60 + first. Pitch 74 with first 0 becomes 62
	// with octave 1; pitch 50 becomes 62 with octave -1, the added 11 rounding the raise up to
	// whole octaves.
	if (folded > 71 + first) {
		octaves = (folded - (60 + first)) / 12;
		folded -= octaves * 12;
	} else if (folded < 60 + first) {
		int32 raise = ((60 + first) - folded + 11) / 12;
		folded += raise * 12;
		octaves = -raise;
	}
	if (octave != nullptr)
		*octave = (int8)octaves;

	int32 pc = PitchClass(folded);
	int32 count = fCount < kScaleMaxIntervals ? fCount : kScaleMaxIntervals;
	for (int32 i = 0; i < count; i++) {
		if (PitchClass(fRoot + fIntervals[i]) == pc) {
			// The offset can be a multiple of 12 even for an exact match: with root 7 and the
			// major intervals, pitch 62 matches interval 7 and gives 62 - 74 = -12. The pitch is
			// always fRoot + 60 + interval + offset + 12 * octaves.
			if (offset != nullptr)
				*offset = (int8)(folded - (fRoot + 60 + fIntervals[i]));
			return i;
		}
	}

	int32 best = -1;
	int32 bestDistance = 1000;
	int32 bestCandidate = 0;
	for (int32 i = 0; i < count; i++) {
		int32 candidate = fRoot + 60 + fIntervals[i];
		int32 distance = abs(folded - candidate);
		bool better = distance < bestDistance;
		// On a tie a note below the pitch is preferred to one above it.
		if (!better && distance == bestDistance && candidate < folded && bestCandidate > folded)
			better = true;
		if (better) {
			best = i;
			bestDistance = distance;
			bestCandidate = candidate;
		}
	}
	if (offset != nullptr)
		*offset = (int8)(folded - bestCandidate);
	return best;
}

// Counts signed scale steps, a whole octave being fCount of them. In C major, 60 to 76 takes one
// octave (7), then 74 and 76, giving 9. Returns 0 and leaves steps alone only when requireInScale
// is set and to is outside the scale.
int32 Scale::StepsBetween(int32 from, int32 to, int8* steps, bool requireInScale) const
{
	if (requireInScale && !Contains(to))
		return 0;

	int32 count = 0;
	if (from > to) {
		while (from >= to + 12) {
			from -= 12;
			count -= fCount;
		}
		while (from > to) {
			from--;
			while (from > 0 && from >= to && !Contains(from))
				from--;
			if (from < to)
				break;
			count--;
		}
	} else if (from < to) {
		while (from <= to - 12) {
			from += 12;
			count += fCount;
		}
		while (from < to) {
			from++;
			while (from < 128 && from <= to && !Contains(from))
				from++;
			// When to is not in the scale the walk passes it, and that last move is not counted:
			// 60 to 61 in C major gives 0.
			if (from > to)
				break;
			count++;
		}
	}
	if (steps != nullptr)
		*steps = (int8)count;
	return 1;
}

// The text lives in this object and is overwritten by the next call.
const char* Scale::GetFullName()
{
	snprintf(fDisplayName, sizeof(fDisplayName), "%s %s", NoteNameOf(PitchClass(fRoot)), fName);
	return fDisplayName;
}

status_t Scale::SetByName(const char* name, int32 root)
{
	if (gScaleDB == nullptr || name == nullptr)
		return P_ERROR;
	// Looking up into a local leaves this scale unchanged when the name is not found.
	Scale found;
	if (gScaleDB->GetScaleByName(name, &found) != P_OK)
		return P_ERROR;
	*this = found;
	// Must follow the assignment, which replaces the root too.
	SetRoot(root);
	return P_OK;
}

// #pragma mark - Persistence

status_t Scale::WriteChunk(ChunkStream* stream) const
{
	if (stream == nullptr)
		return P_BAD_VALUE;
	// EndChunk needs the position where the chunk began. The fields after it must keep the order
	// in which ReadChunk takes them.
	int32 start = stream->Position();
	stream->BeginChunk("scal", nullptr, 0);
	stream->WriteInt32(kScaleChunkVersion);
	stream->WriteString(fName);
	stream->WriteInt32(fRoot);
	stream->WriteInt32(fCount);
	for (int32 i = 0; i < fCount && i < kScaleMaxIntervals; i++)
		stream->WriteInt32(fIntervals[i]);
	stream->EndChunk(start);
	return P_OK;
}

status_t Scale::ReadChunk(ChunkStream* stream)
{
	if (stream == nullptr)
		return P_ERROR;
	char tag[4];
	int32 size = 0;
	const uint8* payload = stream->OpenChunk(tag, &size);
	if (payload == nullptr || !ChunkStream::SameTag(tag, "scal"))
		return P_ERROR;
	// Measured from the start of the buffer so that it can be compared with Position(). A wrong
	// tag or version returns before any member changes.
	int32 payloadEnd = (int32)(payload - stream->Buffer()) + size;
	if (stream->ReadInt32() != kScaleChunkVersion)
		return P_ERROR;

	stream->ReadString(fName);
	fRoot = (int16)stream->ReadInt32();
	int32 count = stream->ReadInt32();
	if (count < 0)
		count = 0;
	memset(fIntervals, 0, sizeof(fIntervals));
	// Intervals beyond the twelve a scale holds are passed over, never beyond the end of the
	// chunk; a truncated list reads as zeros.
	for (int32 i = 0; i < count && stream->Position() + 4 <= payloadEnd; i++) {
		int32 value = stream->ReadInt32();
		if (i < kScaleMaxIntervals)
			fIntervals[i] = (int16)value;
	}
	fCount = count < kScaleMaxIntervals ? count : kScaleMaxIntervals;
	stream->EndChunk(-1);
	return P_OK;
}
