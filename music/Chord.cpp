// The chord value type: construction, accessors, absolute pitches, comparisons, interval edits
// and the consonance, with the two scale operations that take a chord.
#include "Chord.h"

#include <cstring>

#include "framework/PStringUtils.h"
#include "music/Scale.h"

namespace {

// Consonance weight of two notes by their distance in semitones; the octave entry is never
// selected because the distance is taken modulo 12.
const float kPairWeights[13] = {1.0f, 0.1f, 0.3f, 0.5f, 0.6f, 0.55f, 0.2f, 0.85f, 0.25f, 0.5f, 0.2f,
	0.1f, 1.0f};

// The tension sets of HasTension and SetTension, in the order SetTension tries them.
struct TensionSet {
	int32 degree;
	int16 candidates[3];
	int32 count;
};

// Without a scale the first entry of a row is taken: 10 for a seventh, 14 for a ninth.
const TensionSet kTensions[] = {
	{7, {10, 11, 0}, 2},
	{9, {14, 13, 15}, 3},
	{11, {17, 16, 18}, 3},
	{13, {20, 19, 21}, 3},
};

const TensionSet* FindTension(int32 degree)
{
	for (const TensionSet& tension : kTensions) {
		if (tension.degree == degree)
			return &tension;
	}
	return nullptr;
}

int32 PitchClass(int32 value)
{
	// C++ gives a negative remainder for a negative value: -1 % 12 is -1, which is then moved up
	// to 11.
	int32 pitchClass = value % 12;
	return pitchClass < 0 ? pitchClass + 12 : pitchClass;
}

int32 ClampDegree(int32 degree, const Scale* scale)
{
	int32 last = scale->CountIntervals() - 1;
	if (degree > last)
		degree = last;
	return degree < 0 ? 0 : degree;
}

}  // namespace

int CompareInt16(const void* a, const void* b)
{
	return (int)*(const int16*)a - (int)*(const int16*)b;
}

// #pragma mark - Construction

Chord::Chord()
{
	memset(fName, 0, sizeof(fName));
	memset(fShortNames, 0, sizeof(fShortNames));
	memset(fText, 0, sizeof(fText));
	fNoteCount = 0;
	memset(fIntervals, 0, sizeof(fIntervals));
	fBass = kChordNoBass;
	fKind = kKeyboardChord;
	fConsonance = 0.0f;
	memset(fInversion, 0, sizeof(fInversion));
	fSavedOctave = kChordNothingSaved;
	memset(fSavedInversion, 0, sizeof(fSavedInversion));
	fRoot = 0;
	fOctave = kChordNoOctave;
	fScaleDegree = 0;
	fComputedCount = 0;
	memset(fComputed, 0, sizeof(fComputed));
	fVoicedCount = 0;
	memset(fVoiced, 0, sizeof(fVoiced));
	fStatus = 0;
	fCachedBassPitch = 0;
}

Chord::~Chord()
{
}

// A null name keeps the present one. Null notes keep the present notes when count is above 0 and
// empty the chord when it is 0. Notes beyond kChordMaxNotes are dropped.
Chord& Chord::Set(const char* name, int32 count, const int16* notes, int32 kind, int32 bass,
	bool normalise)
{
	if (name != nullptr)
		StrCopy(fName, name);
	if (count < 0)
		count = 0;
	if (count > kChordMaxNotes)
		count = kChordMaxNotes;
	if (notes != nullptr) {
		fNoteCount = count;
		memcpy(fIntervals, notes, (size_t)count * sizeof(int16));
	} else if (count == 0)
		fNoteCount = 0;
	fKind = kind;
	fBass = (int16)bass;
	fInversion[0] = 0;
	fRoot = 0;
	fScaleDegree = 0;
	fComputedCount = 0;
	fComputed[0] = 0;
	fStatus = 0;
	fOctave = kChordNoOctave;
	fSavedOctave = kChordNothingSaved;
	fSavedInversion[0] = 0;

	// The notes arrive as pitches here and become distances from the first one: 62, 66, 69 give
	// octave 5, root 2 and intervals 0, 4, 7. This has to follow the resets above, which would
	// wipe the octave and root.
	if (normalise && fNoteCount > 0) {
		int32 first = fIntervals[0];
		fOctave = first / 12;
		fRoot = (int16)(first % 12);
		for (int32 i = 0; i < fNoteCount; i++)
			fIntervals[i] = (int16)(fIntervals[i] - first);
	}

	// The name "tmp" stands for a plain major triad: the notes, kind and bass passed in are
	// overridden, while a root and octave found by normalising stay.
	if (strcmp(fName, "tmp") == 0) {
		StrCopy(fName, "Major");
		StrCopy(fShortNames, ",M,Maj");
		static const int16 kMajorTriad[3] = {0, 4, 7};
		fNoteCount = 3;
		memcpy(fIntervals, kMajorTriad, sizeof(kMajorTriad));
		fKind = kKeyboardChord;
		fBass = kChordNoBass;
	}

	ComputeHarmony();
	return *this;
}

// Takes over everything except the voiced notes and the cached bass pitch, which are set aside
// around the assignment that would overwrite them.
void Chord::CopyFrom(const Chord& other)
{
	if (this == &other) {
		ComputeHarmony();
		return;
	}
	int32 voicedCount = fVoicedCount;
	int16 voiced[kChordMaxNotes];
	memcpy(voiced, fVoiced, sizeof(voiced));
	int16 cachedBass = fCachedBassPitch;

	*this = other;

	fVoicedCount = voicedCount;
	memcpy(fVoiced, voiced, sizeof(voiced));
	fCachedBassPitch = cachedBass;
	ComputeHarmony();
}

// Leaves the inversion, the saved octave and inversion, the voiced notes and the status as they
// are; the consonance isn't copied but worked out again.
void Chord::CopyNotesFrom(const Chord& other)
{
	if (this != &other) {
		memcpy(fName, other.fName, sizeof(fName));
		memcpy(fShortNames, other.fShortNames, sizeof(fShortNames));
		fNoteCount = other.fNoteCount;
		memcpy(fIntervals, other.fIntervals, sizeof(fIntervals));
		fKind = other.fKind;
		fBass = other.fBass;
		fRoot = other.fRoot;
		fScaleDegree = other.fScaleDegree;
		fComputedCount = other.fComputedCount;
		memcpy(fComputed, other.fComputed, sizeof(fComputed));
		fOctave = other.fOctave;
	}
	ComputeHarmony();
}

void Chord::SetFromNoteList(const char* name, int16 n1, int16 n2, int16 n3, int16 n4, int16 n5,
	int16 n6, int16 n7)
{
	StrCopy(fName, name);
	const int16 notes[7] = {n1, n2, n3, n4, n5, n6, n7};
	fNoteCount = 0;
	for (int16 note : notes) {
		// 255 marks an empty slot, and the notes after it close up: 0, 255, 7 are stored as 0, 7.
		if (note != 255)
			fIntervals[fNoteCount++] = note;
	}
	fKind = kKeyboardChord;
	ComputeHarmony();
}

void Chord::SetIntervals(int32 count, const int16* intervals)
{
	if (count < 0 || intervals == nullptr)
		count = 0;
	if (count > kChordMaxNotes)
		count = kChordMaxNotes;
	fNoteCount = count;
	if (count > 0)
		memcpy(fIntervals, intervals, (size_t)count * sizeof(int16));
	ComputeHarmony();
}

// #pragma mark - Access

void Chord::SetName(const char* name)
{
	StrCopy(fName, name);
}

void Chord::SetShortNames(const char* shortNames)
{
	StrCopy(fShortNames, shortNames);
}

int16 Chord::IntervalAt(int32 index) const
{
	if (index < 0 || index >= fNoteCount)
		return 0;
	return fIntervals[index];
}

// Folds the bass into 0 to 11, so 43 becomes 7; a negative value takes the bass away.
void Chord::SetBass(int32 value)
{
	fBass = value >= 0 ? (int16)(value % 12) : (int16)kChordNoBass;
}

int32 Chord::GetBassClass() const
{
	return fBass >= 0 ? fBass % 12 : fRoot;
}

int32 Chord::GetRoot() const
{
	return fNoteCount == 0 ? 0 : fRoot;
}

void Chord::SetRoot(int32 value)
{
	// Only a value from 12 up changes the octave: 62 stores octave 5 and root 2, while 2 leaves
	// the octave as it was.
	if (value >= 12) {
		fOctave = value / 12;
		fRoot = (int16)(value % 12);
	} else
		fRoot = (int16)value;
}

// #pragma mark - Absolute pitches

const int16* Chord::ComputePitches(const Scale* scale)
{
	// A scale-degree chord without a scale gets its cached pitch back from GetBassPitch, so in
	// that case the earlier value stays.
	fCachedBassPitch = (int16)GetBassPitch(scale);

	if (fScaleDegree != 0) {
		if (scale == nullptr) {
			fComputedCount = 0;
			return fComputed;
		}
		fRoot = (int16)ClampDegree(fRoot, scale);
		// With a major scale on 2 and degree 4 the base is 9 above _Base(), so intervals 0, 4, 7
		// give 9, 13, 16 above it.
		int32 base = scale->GetRoot() + _Base() + scale->IntervalAt(fRoot);
		for (int32 i = 0; i < fNoteCount; i++)
			fComputed[i] = (int16)(base + fIntervals[i]);
	} else if (fKind != kKeyboardChord) {
		memcpy(fComputed, fIntervals, (size_t)fNoteCount * sizeof(int16));
	} else {
		int32 base = _Base() + fRoot;
		for (int32 i = 0; i < fNoteCount; i++)
			fComputed[i] = (int16)(base + fIntervals[i]);
	}
	fComputedCount = fNoteCount;
	return fComputed;
}

int32 Chord::GetPitch(int32 index, const Scale* scale)
{
	if (fNoteCount == 0)
		return 60;
	ComputePitches(scale);
	int32 count = fComputedCount;
	if (count == 0)
		return 60;
	if (index >= 0)
		return index < count ? fComputed[index] : 60;
	// Below the lowest note the chord repeats an octave lower each time round.
	int32 note = ((index % count) + count) % count;
	// Adding 1 before dividing keeps a whole round in one octave. With pitches 60, 64, 67, index
	// -1 gives 55, -3 gives 48 and -4 starts the next octave down at 43.
	return fComputed[note] + 12 * ((index + 1) / count) - 12;
}

int32 Chord::GetPitchFromTop(int32 index, const Scale* scale)
{
	if (fNoteCount == 0)
		return 60;
	if (index >= 0)
		return GetPitch(index, scale);
	// For three notes -1 is the top one and -3 the lowest; -4 reaches GetPitch as -1 and gives the
	// top one an octave lower.
	return GetPitch(index + fNoteCount, scale);
}

int32 Chord::GetRootPitch(const Scale* scale) const
{
	if (fNoteCount == 0)
		return 0;
	if (fScaleDegree == 0)
		return _Base() + fRoot % 12;
	if (scale == nullptr)
		return fRoot;
	return scale->GetRoot() + _Base() + scale->IntervalAt(fRoot);
}

int32 Chord::GetBassPitch(const Scale* scale) const
{
	// The bass of an absolute chord is a pitch class, that of a scale-degree chord a degree;
	// without a bass the root serves in both cases.
	if (fScaleDegree == 0)
		return fBass < 0 ? _Base() + fRoot : _Base() + fBass % 12;
	if (scale == nullptr)
		return fCachedBassPitch;
	int32 degree = fBass >= 0 ? fBass : fRoot;
	return scale->GetRoot() + _Base() + scale->IntervalAt(ClampDegree(degree, scale));
}

// #pragma mark - Scale-degree chords

void Chord::MakeAbsolute(const Scale* scale)
{
	if (fScaleDegree == 0 || scale == nullptr)
		return;
	int32 degree = ClampDegree(fRoot, scale);
	fRoot = (int16)(scale->GetRoot() + scale->IntervalAt(degree));
	fScaleDegree = 0;
}

int32 Chord::MakeScaleRelative(const Scale* scale)
{
	fStatus = 0;
	if (fScaleDegree != 0)
		return 1;
	int32 degree = scale != nullptr ? scale->DegreeOf(fRoot) : -1;
	// Has to be checked while fRoot is still a pitch, since ContainsChord reads it as one until
	// fScaleDegree is set. On failure the chord keeps its root and only fStatus changes.
	if (degree < 0 || !scale->ContainsChord(*this)) {
		fStatus = kChordStatusNotInScale;
		return 0;
	}
	fRoot = (int16)degree;
	fScaleDegree = 1;
	return 1;
}

// #pragma mark - Comparisons

bool Chord::HasSameNotes(const Chord& other) const
{
	if (fNoteCount != other.fNoteCount || GetRoot() != other.GetRoot())
		return false;
	return memcmp(fIntervals, other.fIntervals, (size_t)fNoteCount * sizeof(int16)) == 0;
}

bool Chord::IsIdentical(const Chord& other) const
{
	return HasSameNotes(other) && fBass == other.fBass;
}

bool Chord::HasSameRootAndName(const Chord& other) const
{
	return PitchClass(GetRoot()) == PitchClass(other.GetRoot()) && strcmp(fName, other.fName) == 0;
}

// Compares intervals and not pitches, so 0, 4, 7 on one root is contained in 0, 4, 7, 10 on
// another.
bool Chord::ContainsNotesOf(const Chord& other) const
{
	if (HasSameNotes(other))
		return true;
	if (fNoteCount < other.fNoteCount)
		return false;
	for (int32 i = 0; i < other.fNoteCount; i++) {
		if (!HasInterval(other.fIntervals[i]))
			return false;
	}
	return true;
}

bool Chord::BeginsWithNotesOf(const Chord& other) const
{
	if (GetRoot() != other.GetRoot() || other.fNoteCount > fNoteCount)
		return false;
	return memcmp(fIntervals, other.fIntervals, (size_t)other.fNoteCount * sizeof(int16)) == 0;
}

// Asks for strictly fewer notes in smaller and matches across octaves, so a 2 there is found as a
// 14 here. extra is written just on success.
bool Chord::ContainsChordShape(const Chord& smaller, int32* extra) const
{
	if (smaller.fNoteCount >= fNoteCount)
		return false;
	for (int32 i = 0; i < smaller.fNoteCount; i++) {
		if (FindIntervalIndex(smaller.fIntervals[i]) < 0)
			return false;
	}
	if (extra != nullptr)
		*extra = fNoteCount - smaller.fNoteCount;
	return true;
}

// #pragma mark - Intervals

bool Chord::HasInterval(int32 value) const
{
	for (int32 i = 0; i < fNoteCount; i++) {
		if (fIntervals[i] == value)
			return true;
	}
	return false;
}

status_t Chord::AddInterval(int32 value)
{
	// Comes before the room check, so a full chord still reports success for an interval it has.
	if (HasInterval(value))
		return 0;
	if (fNoteCount >= kChordMaxNotes)
		return -1;
	int32 index = 0;
	// Keeps ascending intervals ascending: 5 added to 0, 4, 7 goes in at index 2.
	while (index < fNoteCount && fIntervals[index] <= value)
		index++;
	memmove(fIntervals + index + 1, fIntervals + index,
		(size_t)(fNoteCount - index) * sizeof(int16));
	fIntervals[index] = (int16)value;
	fNoteCount++;
	return 0;
}

void Chord::RemoveInterval(int32 value)
{
	for (int32 i = 0; i < fNoteCount; i++) {
		if (fIntervals[i] == value) {
			memmove(fIntervals + i, fIntervals + i + 1,
				(size_t)(fNoteCount - i - 1) * sizeof(int16));
			fNoteCount--;
			return;
		}
	}
}

int32 Chord::FindIntervalIndex(int32 value) const
{
	for (int32 i = 0; i < fNoteCount; i++) {
		if (fIntervals[i] == value)
			return i;
	}
	// With no exact match any octave will do: in 0, 4, 7, 14 the value 2 finds index 3.
	int32 pitchClass = PitchClass(value);
	for (int32 i = 0; i < fNoteCount; i++) {
		if (PitchClass(fIntervals[i]) == pitchClass)
			return i;
	}
	return -1;
}

int32 Chord::FindPitchIndex(int32 pitch) const
{
	for (int32 i = 0; i < fNoteCount; i++) {
		if (fRoot + fIntervals[i] == pitch)
			return i;
	}
	int32 pitchClass = PitchClass(pitch);
	for (int32 i = 0; i < fNoteCount; i++) {
		if (PitchClass(fRoot + fIntervals[i]) == pitchClass)
			return i;
	}
	return -1;
}

uint32 Chord::GetPitchClassMask() const
{
	uint32 mask = 0;
	// Pitch class 0 is bit 11 and class 11 is bit 0, so 0, 4, 7 on root 0 give 0x890.
	for (int32 i = 0; i < fNoteCount; i++)
		mask |= 1u << (11 - PitchClass(fRoot + fIntervals[i]));
	return mask;
}

bool Chord::HasTension(int32 degree) const
{
	const TensionSet* tension = FindTension(degree);
	if (tension == nullptr)
		return false;
	for (int32 i = 0; i < tension->count; i++) {
		if (HasInterval(tension->candidates[i]))
			return true;
	}
	return false;
}

void Chord::SetTension(int32 degree, bool on, const Scale* scale)
{
	const TensionSet* tension = FindTension(degree);
	if (tension == nullptr)
		return;
	if (!on) {
		for (int32 i = 0; i < tension->count; i++) {
			while (HasInterval(tension->candidates[i]))
				RemoveInterval(tension->candidates[i]);
		}
		return;
	}
	// The candidate is tested as the pitch it gives above this chord's root, so that a chord
	// on another degree than the scale's root gets the tension the scale holds there.
	for (int32 i = 0; i < tension->count; i++) {
		int32 candidate = tension->candidates[i];
		// In C major a ninth on root 4 skips 14, as 18 is outside the scale, and adds 13, which
		// gives 17. If no candidate fits, the chord stays as it is.
		if (scale == nullptr || scale->Contains(fRoot + candidate)) {
			(void)AddInterval(candidate);
			return;
		}
	}
}

int32 Chord::GetHighestDegree() const
{
	// Relies on ascending intervals, as the last minus the first is taken as the whole span: 0, 4,
	// 7, 10 spans 10 and gives 7.
	int32 span = fNoteCount > 0 ? fIntervals[fNoteCount - 1] - fIntervals[0] : 0;
	if (span < 9)
		return 5;
	if (span == 9)
		return 6;
	if (span <= 11)
		return 7;
	if (span == 12)
		return 8;
	if (span <= 15)
		return 9;
	if (span <= 18)
		return 11;
	if (span <= 22)
		return 13;
	return 0;
}

// #pragma mark - Consonance

void Chord::ComputeHarmony()
{
	// Averages the weights over all pairs: 0, 4, 7 has distances 4, 7 and 3, so (0.6 + 0.85 + 0.5)
	// / 3 = 0.65.
	float sum = 0.0f;
	int32 pairs = 0;
	for (int32 i = 0; i < fNoteCount; i++) {
		for (int32 j = i + 1; j < fNoteCount; j++) {
			int32 distance = fIntervals[j] - fIntervals[i];
			if (distance < 0)
				distance = -distance;
			sum += kPairWeights[distance % 12];
			pairs++;
		}
	}
	// A single note, or none, is taken as perfectly consonant.
	fConsonance = pairs > 0 ? sum / (float)pairs : 1.0f;
}

// #pragma mark - Scale operations that take a chord

bool Scale::ContainsChord(const Chord& chord) const
{
	int32 count = chord.GetNoteCount();
	if (count == 0)
		return true;
	// For a scale-degree chord fRoot is a place in the scale and has to be turned into a pitch
	// first.
	int32 base = chord.IsScaleDegree() ? GetRoot() + IntervalAt(chord.fRoot) : chord.fRoot;
	for (int32 i = 0; i < count; i++) {
		if (!Contains(base + chord.fIntervals[i]))
			return false;
	}
	return true;
}

// Returns 0 for major, 1 for minor, 2 for diminished and 3 for anything else. Only the first three
// notes count, in stored order, so 0, 4, 7, 10 is 0.
int32 Scale::GetChordQuality(const Chord& chord) const
{
	if (chord.GetNoteCount() < 3)
		return 3;
	int32 second = chord.fIntervals[1] - chord.fIntervals[0];
	int32 third = chord.fIntervals[2] - chord.fIntervals[0];
	if (second == 4 && third == 7)
		return 0;
	if (second == 3 && third == 7)
		return 1;
	if (second == 3 && third == 6)
		return 2;
	return 3;
}
