// Chord voicing: inversion patterns and their text form, voiced pitches, the nearest voiced note,
// voice leading and the two display colours.
#include "Chord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"

namespace {

// The patterns voice leading tries besides root position: the offsets of the first groups, one
// note each; the chord's remaining notes get no group and do not sound.
struct LeadingPattern {
	int32 groups;
	int8 offsets[5];
	int32 minimumNotes;  // tried only for chords of more notes than this
};

const LeadingPattern kLeadingPatterns[] = {
	{3, {1, 0, 0}, 0},
	{3, {1, 1, 0}, 0},
	{3, {0, 1, 0}, 0},
	{4, {1, 1, 1, 0}, 3},
	{5, {1, 1, 1, 1, 0}, 4},
};

constexpr int32 kNoDistance = 100000000;
constexpr int32 kUnmatched = 1073741824;
// Up to this many order-keeping choices (every pair of chords of up to 14 voiced notes) each is
// tried; beyond it (chords of up to 32 voiced notes, which a damaged file can hold, give
// hundreds of millions) the closest choice is found position by position.
constexpr int64 kMaxLeadingChoices = 4096;

void BuildPattern(const LeadingPattern& leading, uint8* pattern)
{
	int32 at = 0;
	for (int32 i = 0; i < leading.groups; i++) {
		pattern[at++] = 1;
		pattern[at++] = (uint8)leading.offsets[i];
	}
	pattern[at] = 0;
}

// True when every group holds one offset: raised offsets of 1 first, then zeros, with at most
// total groups; raised receives the number of raised notes.
bool IsNamedInversion(const uint8* pattern, int32* raised)
{
	int32 groups = 0;
	int32 up = 0;
	int32 at = 0;
	while (at < kInversionPatternSize && pattern[at] != 0) {
		if (pattern[at] != 1 || at + 1 >= kInversionPatternSize)
			return false;
		int8 offset = (int8)pattern[at + 1];
		if (offset == 1) {
			if (up != groups)
				return false;
			up++;
		} else if (offset != 0)
			return false;
		groups++;
		at += 2;
	}
	if (up < 1 || up > 3 || groups > 5)
		return false;
	*raised = up;
	return true;
}

int32 Absolute(int32 value)
{
	return value < 0 ? -value : value;
}

int32 PitchFromItem(const PList* list, int32 index)
{
	return (int32)(intptr_t)list->ItemAt(index);
}

// The number of order-keeping choices of k of n positions, or limit + 1 when there are more.
int64 CountChoices(int32 n, int32 k, int64 limit)
{
	int64 count = 1;
	for (int32 i = 1; i <= k; i++) {
		// count is n - k + i - 1 choose i - 1 here, so the division is exact.
		count = count * (n - k + i) / i;
		if (count > limit)
			return limit + 1;
	}
	return count;
}

// The least distance of any order-keeping choice of k of the n longer notes, the shorter list
// kept in order; of two equal ways the one with the smaller signed total wins.
int32 ClosestChoice(const int16* shorter, int32 k, const int16* longer, int32 n, int32* signedTotal)
{
	// best[i][j]: the first i shorter notes on the first j longer ones.
	int32 best[kChordMaxNotes + 1][kChordMaxNotes + 1] = {};
	int32 totals[kChordMaxNotes + 1][kChordMaxNotes + 1] = {};
	for (int32 j = 0; j <= n; j++) {
		best[0][j] = 0;
		totals[0][j] = 0;
	}
	for (int32 i = 1; i <= k; i++) {
		for (int32 j = i; j <= n; j++) {
			int32 step = longer[j - 1] - shorter[i - 1];
			int32 take = best[i - 1][j - 1] + Absolute(step);
			int32 takeTotal = totals[i - 1][j - 1] + step;
			int32 skip = j > i ? best[i][j - 1] : kUnmatched;
			int32 skipTotal = j > i ? totals[i][j - 1] : 0;
			if (take < skip || (take == skip && Absolute(takeTotal) < Absolute(skipTotal))) {
				best[i][j] = take;
				totals[i][j] = takeTotal;
			} else {
				best[i][j] = skip;
				totals[i][j] = skipTotal;
			}
		}
	}
	if (signedTotal != nullptr)
		*signedTotal = totals[k][n];
	return best[k][n];
}

}  // namespace

// #pragma mark - Inversion patterns

void Chord::SetInversion(int32 n)
{
	fInversion[0] = 0;
	if (n <= 0 || fNoteCount == 0)
		return;
	int32 at = 0;
	for (int32 i = 0; i < fNoteCount && at + 2 < kInversionPatternSize; i++) {
		fInversion[at++] = 1;
		fInversion[at++] = i < n ? 1 : 0;
	}
	fInversion[at] = 0;
}

void Chord::SetInversionPattern(const uint8* pattern)
{
	if (pattern == nullptr) {
		fInversion[0] = 0;
		return;
	}
	int32 length = GetPatternLength(pattern);
	memcpy(fInversion, pattern, (size_t)length);
	fInversion[kInversionPatternSize - 1] = 0;
}

int32 Chord::GetPatternLength(const uint8* pattern)
{
	if (pattern == nullptr)
		return 1;
	int32 at = 0;
	while (at < kInversionPatternSize && pattern[at] != 0)
		at += 1 + pattern[at];
	return at < kInversionPatternSize ? at + 1 : kInversionPatternSize;
}

int32 Chord::ParseInversionPattern(const char* text, uint8* out)
{
	// The last byte is kept for the end mark.
	constexpr int32 kLast = kInversionPatternSize - 1;
	int32 at = 0;
	out[0] = 0;
	if (text == nullptr)
		return 0;
	const char* p = text;
	if (*p == '[')
		p++;
	while (*p != '\0' && *p != ']' && at < kLast) {
		int32 countAt = at++;
		int32 count = 0;
		while (true) {
			// Octave offsets are signed bytes; strtol saturates where atoi would overflow.
			int32 offset = (int32)std::clamp(strtol(p, nullptr, 10), -128L, 127L);
			if (at < kLast) {
				out[at++] = (uint8)(int8)offset;
				count++;
			}
			while (*p != '\0' && *p != ',' && *p != ';' && *p != ']')
				p++;
			if (*p != ',')
				break;
			p++;
			while (*p != '\0' && (uint8)*p < 33)
				p++;
		}
		if (count == 0) {
			at = countAt;
			break;
		}
		out[countAt] = (uint8)count;
		if (*p == ';' || *p == ']')
			p++;
	}
	out[at] = 0;
	return at;
}

void Chord::ParseInversion(const char* text)
{
	ParseInversionPattern(text, fInversion);
}

void Chord::FormatInversionPattern(const uint8* pattern, char* out, size_t outSize)
{
	if (out == nullptr || outSize == 0)
		return;
	out[0] = '\0';
	if (pattern == nullptr || pattern[0] == 0)
		return;
	int32 raised;
	if (IsNamedInversion(pattern, &raised)) {
		static const char* const kNames[3] = {"1st inv", "2nd inv", "3rd inv"};
		StrCopy(out, kNames[raised - 1], outSize);
		return;
	}
	int32 at = 0;
	char number[8];
	while (at < kInversionPatternSize && pattern[at] != 0) {
		int32 count = pattern[at++];
		if (out[0] != '\0')
			StrAppend(out, ";", outSize);
		for (int32 i = 0; i < count && at < kInversionPatternSize; i++, at++) {
			snprintf(number, sizeof(number), i == 0 ? "%d" : ",%d", (int)(int8)pattern[at]);
			StrAppend(out, number, outSize);
		}
	}
}

void Chord::GetInversionText(char* out, size_t outSize) const
{
	FormatInversionPattern(fInversion, out, outSize);
}

// #pragma mark - Voicing

void Chord::ApplyInversion()
{
	if (fInversion[0] == 0) {
		fVoicedCount = fComputedCount;
		memcpy(fVoiced, fComputed, (size_t)fComputedCount * sizeof(int16));
		return;
	}
	int32 count = 0;
	int32 at = 0;
	int32 note = 0;
	while (at < kInversionPatternSize && fInversion[at] != 0) {
		int32 offsets = fInversion[at++];
		for (int32 i = 0; i < offsets && at < kInversionPatternSize; i++, at++) {
			// Groups past the chord's notes have no pitch to move.
			if (note < fComputedCount && count < kChordMaxNotes)
				fVoiced[count++] = (int16)(fComputed[note] + 12 * (int8)fInversion[at]);
		}
		note++;
	}
	qsort(fVoiced, (size_t)count, sizeof(int16), CompareInt16);
	fVoicedCount = count;
}

const int16* Chord::ComputeVoicing(const Scale* scale)
{
	ComputePitches(scale);
	ApplyInversion();
	return fVoiced;
}

int32 Chord::FindNearestVoicedNote(const Scale* scale, int32 pitch, int8* offset, int8* octave)
{
	ComputeVoicing(scale);
	int32 bestIndex = -1;
	int32 bestDistance = 10000;
	int32 bestOffset = 0;
	int32 bestShift = 0;
	for (int32 i = 0; i < fVoicedCount; i++) {
		int32 voiced = fVoiced[i];
		int32 shift = 0;
		if (voiced > pitch) {
			while (voiced > pitch) {
				voiced -= 12;
				shift--;
			}
		} else {
			while (voiced + 12 < pitch) {
				voiced += 12;
				shift++;
			}
		}
		int32 below = pitch - voiced;
		if (below == 0) {
			bestIndex = i;
			bestOffset = 0;
			bestShift = shift;
			break;
		}
		int32 above = voiced + 12 - pitch;
		int32 candidateOffset = below < above ? below : -above;
		int32 candidateShift = below < above ? shift : shift + 1;
		if (Absolute(candidateOffset) < bestDistance) {
			bestDistance = Absolute(candidateOffset);
			bestIndex = i;
			bestOffset = candidateOffset;
			bestShift = candidateShift;
		}
	}
	if (offset != nullptr)
		*offset = (int8)bestOffset;
	if (octave != nullptr)
		*octave = (int8)bestShift;
	return bestIndex;
}

// #pragma mark - Voice leading

void Chord::SetVoiceLeading(bool on, const Chord* previous, const Scale* scale)
{
	if (!on) {
		if (fSavedOctave > kChordNothingSaved) {
			fOctave = fSavedOctave;
			memcpy(fInversion, fSavedInversion, sizeof(fInversion));
			fSavedOctave = kChordNothingSaved;
			fSavedInversion[0] = 0;
		}
		return;
	}
	if (fSavedOctave > kChordNothingSaved)
		return;
	fSavedOctave = fOctave;
	memcpy(fSavedInversion, fInversion, sizeof(fInversion));
	if (previous == nullptr)
		return;

	int32 bestDistance = kNoDistance;
	int32 bestOctave = 0;
	uint8 bestPattern[kInversionPatternSize] = {0};
	bool found = false;
	uint8 candidate[kInversionPatternSize];
	for (int32 octave = 0; octave <= 7; octave++) {
		for (int32 choice = -1;
			 choice < (int32)(sizeof(kLeadingPatterns) / sizeof(kLeadingPatterns[0])); choice++) {
			if (choice < 0)
				candidate[0] = 0;
			else {
				if (fNoteCount <= kLeadingPatterns[choice].minimumNotes)
					continue;
				BuildPattern(kLeadingPatterns[choice], candidate);
			}
			fOctave = octave;
			SetInversionPattern(candidate);
			ComputeVoicing(scale);
			int32 distance = GetVoiceLeadingDistance(*previous);
			if (distance < bestDistance) {
				bestDistance = distance;
				bestOctave = octave;
				memcpy(bestPattern, candidate, sizeof(bestPattern));
				found = true;
			}
		}
	}
	if (found) {
		fOctave = bestOctave;
		SetInversionPattern(bestPattern);
	} else {
		fOctave = fSavedOctave;
		memcpy(fInversion, fSavedInversion, sizeof(fInversion));
	}
}

int32 Chord::GetVoiceLeadingDistance(const Chord& other, int32* signedTotal) const
{
	return VoiceLeadingDistance(fVoiced, fVoicedCount, other.fVoiced, other.fVoicedCount,
		signedTotal);
}

int32 VoiceLeadingDistance(const int16* first, int32 firstCount, const int16* second,
	int32 secondCount, int32* signedTotal)
{
	if (firstCount == secondCount) {
		int32 distance = 0;
		int32 total = 0;
		for (int32 i = 0; i < firstCount; i++) {
			distance += Absolute(second[i] - first[i]);
			total += second[i] - first[i];
		}
		if (signedTotal != nullptr)
			*signedTotal = total;
		return distance;
	}

	const int16* shorter = firstCount < secondCount ? first : second;
	const int16* longer = firstCount < secondCount ? second : first;
	int32 k = firstCount < secondCount ? firstCount : secondCount;
	int32 n = firstCount < secondCount ? secondCount : firstCount;
	if (k <= 0) {
		if (signedTotal != nullptr)
			*signedTotal = 0;
		return 0;
	}

	// Every order-keeping choice of k positions of the longer list, in lexicographic order.
	int32 positions[kChordMaxNotes];
	if (k > kChordMaxNotes)
		k = kChordMaxNotes;
	if (CountChoices(n, k, kMaxLeadingChoices) > kMaxLeadingChoices)
		return ClosestChoice(shorter, k, longer, n < kChordMaxNotes ? n : kChordMaxNotes,
			signedTotal);
	for (int32 i = 0; i < k; i++)
		positions[i] = i;
	int32 bestDistance = kUnmatched;
	int32 bestTotal = kUnmatched;
	while (true) {
		int32 distance = 0;
		int32 total = 0;
		for (int32 i = 0; i < k; i++) {
			int32 step = longer[positions[i]] - shorter[i];
			distance += Absolute(step);
			total += step;
		}
		if (distance <= bestDistance && Absolute(total) < Absolute(bestTotal)) {
			bestDistance = distance;
			bestTotal = total;
		}
		int32 i = k - 1;
		while (i >= 0 && positions[i] == n - k + i)
			i--;
		if (i < 0)
			break;
		positions[i]++;
		for (int32 j = i + 1; j < k; j++)
			positions[j] = positions[j - 1] + 1;
	}
	if (signedTotal != nullptr)
		*signedTotal = bestTotal;
	return bestDistance;
}

int32 VoiceLeadingDistance(const PList* first, const PList* second, int32* signedTotal)
{
	int16 firstPitches[kChordMaxNotes];
	int16 secondPitches[kChordMaxNotes];
	int32 firstCount = first != nullptr ? first->CountItems() : 0;
	int32 secondCount = second != nullptr ? second->CountItems() : 0;
	if (firstCount > kChordMaxNotes)
		firstCount = kChordMaxNotes;
	if (secondCount > kChordMaxNotes)
		secondCount = kChordMaxNotes;
	for (int32 i = 0; i < firstCount; i++)
		firstPitches[i] = (int16)PitchFromItem(first, i);
	for (int32 i = 0; i < secondCount; i++)
		secondPitches[i] = (int16)PitchFromItem(second, i);
	return VoiceLeadingDistance(firstPitches, firstCount, secondPitches, secondCount, signedTotal);
}

int32 CountCommonPitchClasses(const Chord* first, const Chord* second)
{
	if (first == nullptr || second == nullptr)
		return 0;
	int32 common = 0;
	for (int32 i = 0; i < first->fNoteCount; i++) {
		int32 pitchClass = ((first->fIntervals[i] % 12) + 12) % 12;
		for (int32 j = 0; j < second->fNoteCount; j++) {
			if (((second->fIntervals[j] % 12) + 12) % 12 == pitchClass) {
				common++;
				break;
			}
		}
	}
	return common;
}

// #pragma mark - Colours

uint32 Chord::GetColor() const
{
	int32 red = 0;
	int32 green = 0;
	int32 blue = 0;
	int32 counted = 0;
	for (int32 i = 2; i < fNoteCount; i++) {
		int32 a = fIntervals[i - 1] - fIntervals[i - 2];
		int32 b = fIntervals[i] - fIntervals[i - 1];
		if ((a == 7 && b == 5) || (a == 5 && b == 7))
			continue;
		counted++;
		if (a == 4 && b == 3)
			red += 300;
		else if (a == 3 && b == 4)
			blue += 255;
		else if ((a == 2 && b == 5) || (a == 5 && b == 2))
			green += 255;
		else if (a == 3 && b == 3) {
			red += 255;
			green += 255;
		} else if ((a == 4 && b == 2) || (a == 2 && b == 4)) {
			red += 255;
			green += 255;
		} else if (a == 4 && b == 4) {
			blue += 255;
			green += 255;
		} else if ((a == 3 && b == 2) || (a == 2 && b == 3))
			green += 128;
		else if (a == 4 && b == 5)
			blue += 255;
		else if (a == 5 && b == 4)
			red += 255;
	}
	if (counted == 0)
		return 0xFFFFFFFF;
	if (red < 0)
		red = 0;
	red /= counted;
	if (red > 255)
		red = 255;
	green /= counted;
	blue /= counted;
	uint32 r = (uint32)(255 - (255 - red) / 3);
	uint32 g = (uint32)(255 - (255 - green) / 5);
	uint32 b = (uint32)(255 - (255 - blue) / 5);
	return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32 Chord::GetHarmonyColor() const
{
	double harmony = fConsonance;
	if (std::isnan(harmony))
		return 0xFFFFFFFF;
	if (harmony < (double)0.2f)
		return 0xFF404040;
	if (harmony > (double)0.7f)
		return 0xFFFFFFFF;
	uint32 grey = (uint32)(int32)((harmony - (double)0.2f) * 191 * 2) + 64;
	if (grey > 255)
		grey = 255;
	return 0xFF000000u | (grey << 16) | (grey << 8) | grey;
}
