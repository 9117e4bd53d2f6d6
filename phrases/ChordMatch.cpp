// The chord matcher: played pitch classes against every chord of the database on every root.
#include "ChordMatch.h"

#include <algorithm>

#include "music/ChordDB.h"
#include "music/Scale.h"

namespace {

// A chord is given up once a fourth played pitch class is found missing from it.
constexpr int32 kMaxMissing = 3;
// Exclusive bound: a list B chord may leave one to three played pitch classes outside it.
constexpr int32 kMaxOutside = 4;

// One chord of the scan. The chord itself is made again from the database only for the
// candidates that are reported, so the tables stay small enough for the caller's stack.
struct Candidate {
	// Position in the database, not a pointer, so the database must stay unchanged between the
	// scan and MakeCandidateChord.
	int32 fChordIndex;
	int32 fRoot;
	// List A: notes of the chord that were not played. List B: played pitch classes outside the
	// chord. Lower is better in both.
	int32 fCount;
	int32 fNoteCount;
	int32 fFirstInterval;
};

// The tables of one call: nothing is shared between calls, so callers may run on several
// threads at once.
struct CandidateTables {
	Candidate fListA[kChordCandidateLimit];
	int32 fCountA = 0;
	Candidate fListB[kChordCandidateLimit];
	int32 fCountB = 0;
};

// Orders by the fewest extra or outside notes, then by the smaller chord, then by the smaller
// first interval. Full ties count as equal, so a stable sort leaves them in scan order: database
// index, then root.
bool CandidateLess(const Candidate& a, const Candidate& b)
{
	if (a.fCount != b.fCount)
		return a.fCount < b.fCount;
	if (a.fNoteCount != b.fNoteCount)
		return a.fNoteCount < b.fNoteCount;
	return a.fFirstInterval < b.fFirstInterval;
}

// Splits off the bass and writes the played pitch classes ascending to the front of keys.
int32 CollectPitchClasses(int32* keys, int16 bassLimit, int32* bass)
{
	bool marked[12] = {};
	int32 lowest = -1;
	for (int32 key = 0; key < kKeyTableSize; key++) {
		if (keys[key] == 0)
			continue;
		// Keys ascend, so the first sounding key is the lowest. It is held back from the marks so
		// that the test below can tell whether its pitch class also sounds higher up.
		if (lowest < 0)
			lowest = key;
		else
			marked[key % 12] = true;
	}
	*bass = kChordNoBass;
	// Keys 36, 52 and 55 with a limit of 48 give bass 0 and classes 4, 7. With key 60 added, class
	// 0 is already marked, so there is no bass and the classes are 0, 4, 7.
	if (lowest >= 0) {
		if (!marked[lowest % 12] && lowest < bassLimit)
			*bass = lowest % 12;
		else
			marked[lowest % 12] = true;
	}
	// Writing over the flags is possible because the key scan is finished; at most twelve entries
	// are replaced. A single key below the limit becomes the bass and leaves a count of 0.
	int32 count = 0;
	for (int32 pitchClass = 0; pitchClass < 12; pitchClass++) {
		if (marked[pitchClass])
			keys[count++] = pitchClass;
	}
	return count;
}

// The remainder of a negative number is negative in C++, so 12 is added and reduced again: -1
// gives 11.
int32 PitchClassOf(int32 pitch)
{
	return ((pitch % 12) + 12) % 12;
}

// Fills the tables; stops when either list is full.
void ScanDatabase(const ChordDB* database, const int32* classes, int32 classCount,
	CandidateTables* tables)
{
	Scale chromatic("tmp", 0, nullptr);
	for (int32 index = 0; index < database->CountChords(); index++) {
		const Chord* stored = database->ChordAt(index);
		if (stored == nullptr || stored->GetNoteCount() < 1)
			continue;
		for (int32 root = 0; root < 12; root++) {
			// Works on a copy because SetRoot changes the chord, while the database is shared
			// between threads.
			Chord chord(*stored);
			chord.SetRoot(root);
			const int16* pitches = chord.ComputeVoicing(&chromatic);
			// Capped to the size of hit, which is indexed by pitch.
			int32 pitchCount = std::min(chord.CountVoicedPitches(), kChordMaxNotes);
			bool hit[kChordMaxNotes] = {};
			int32 missing = 0;
			int32 markedCount = 0;
			for (int32 i = 0; i < classCount && missing <= kMaxMissing; i++) {
				int32 found = -1;
				for (int32 p = 0; p < pitchCount && found < 0; p++) {
					if (PitchClassOf(pitches[p]) == classes[i])
						found = p;
				}
				if (found < 0)
					missing++;
				else if (!hit[found]) {
					hit[found] = true;
					markedCount++;
				}
			}
			if (missing > kMaxMissing)
				continue;
			Candidate candidate = {index, root, 0, chord.GetNoteCount(), chord.IntervalAt(0)};
			// Played classes 0, 4, 7 all found in a four-note chord give list A a count of 1.
			// Classes 0, 4, 7, 9 against a chord of just 0, 4, 7 leave one class missing with all
			// pitches hit, which gives list B a count of 1.
			if (missing == 0) {
				candidate.fCount = chord.GetNoteCount() - markedCount;
				tables->fListA[tables->fCountA++] = candidate;
			} else if (markedCount == pitchCount && classCount - markedCount < kMaxOutside) {
				candidate.fCount = classCount - markedCount;
				tables->fListB[tables->fCountB++] = candidate;
			}
			// Tested after each root, which appends at most one candidate, so neither array is
			// written past its end.
			if (tables->fCountA >= kChordCandidateLimit || tables->fCountB >= kChordCandidateLimit)
				return;
		}
	}
}

void MakeCandidateChord(const ChordDB* database, const Candidate& candidate, int32 bass, Chord* out)
{
	*out = *database->ChordAt(candidate.fChordIndex);
	out->SetRoot(candidate.fRoot);
	out->SetBass(bass);
}

}  // namespace

ChordMatchResult::ChordMatchResult() : fStart(0), fLength(0), fFailures(0), fScoreSum(0)
{
	ClearCounts();
	for (int32 i = 0; i < kChordMatchListSize; i++) {
		fListAExtra[i] = 0;
		fListBOutside[i] = 0;
	}
}

// The chord lists keep their old contents; entries at or beyond fBestCount and fListBCount are
// stale.
void ChordMatchResult::ClearCounts()
{
	fPitchClassCount = 0;
	fBestCount = 0;
	fBestScore = 0;
	fCandidateTotal = 0;
	fListBCount = 0;
}

int32 FindChordCandidates(int32* keys, uint32 modeFlags, int16 bassLimit, const ChordDB* database,
	ChordMatchResult* result)
{
	// Cleared before the early returns, so they leave a result without candidates.
	if (result != nullptr)
		result->ClearCounts();
	if (keys == nullptr)
		return 0;
	int32 bass;
	int32 classCount = CollectPitchClasses(keys, bassLimit, &bass);
	if (result != nullptr)
		result->fPitchClassCount = classCount;
	if (classCount == 0 || database == nullptr || result == nullptr)
		return classCount;

	CandidateTables tables;
	ScanDatabase(database, keys, classCount, &tables);
	// Without a list A candidate, list B is not reported either, even in list mode.
	if (tables.fCountA == 0)
		return classCount;

	result->fCandidateTotal = tables.fCountA;
	if ((modeFlags & kChordMatchListMode) == 0) {
		// Best mode reports just the candidates that share the lowest count, in scan order, up to
		// the size of the result list.
		int32 best = tables.fListA[0].fCount;
		for (int32 i = 1; i < tables.fCountA; i++)
			best = std::min(best, tables.fListA[i].fCount);
		result->fBestScore = best;
		for (int32 i = 0; i < tables.fCountA && result->fBestCount < kChordMatchListSize; i++) {
			if (tables.fListA[i].fCount != best)
				continue;
			MakeCandidateChord(database, tables.fListA[i], bass,
				&result->fListA[result->fBestCount]);
			result->fListAExtra[result->fBestCount] = best;
			result->fBestCount++;
		}
		return classCount;
	}

	result->fBestScore = kChordListModeScore;
	int32 countA = std::min(tables.fCountA, kChordMatchListSize);
	std::stable_sort(tables.fListA, tables.fListA + countA, CandidateLess);
	for (int32 i = 0; i < countA; i++) {
		MakeCandidateChord(database, tables.fListA[i], bass, &result->fListA[i]);
		result->fListAExtra[i] = tables.fListA[i].fCount;
	}
	result->fBestCount = countA;
	int32 countB = std::min(tables.fCountB, kChordMatchListSize);
	std::stable_sort(tables.fListB, tables.fListB + countB, CandidateLess);
	for (int32 i = 0; i < countB; i++) {
		MakeCandidateChord(database, tables.fListB[i], bass, &result->fListB[i]);
		result->fListBOutside[i] = tables.fListB[i].fCount;
	}
	result->fListBCount = countB;
	return classCount;
}
