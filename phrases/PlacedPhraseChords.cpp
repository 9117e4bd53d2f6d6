// Placed phrases: finding the chords that the source notes imply, bar by bar and beat by beat.
#include "PlacedPhrase.h"

#include <memory>
#include <vector>

#include "framework/PIntegerMath.h"
#include "music/Chord.h"

#include "ChordMatch.h"
#include "Modificator.h"
#include "PhraseServices.h"
#include "TickGrid.h"

namespace {

// A note that began before a window counts for it when it sounds this far into it.
constexpr int32 kCarriedIntoWindow = 192;
// Shorter notes are passing notes.
constexpr int32 kShortestChordNote = 80;
// Stretches with more pitch classes than this are tried in smaller parts.
constexpr int32 kSplitPitchClasses = 3;
// Stands in when the caller gives fewer than one beat per bar.
constexpr int32 kDefaultBeatsPerBar = 4;

const char* const kDummyName = "Dummy";
constexpr uint32 kDummyPhraseFlags = kPhraseGenerator | kPhraseHasRhythmGenerator;

// One stretch of the placement with its first best chord.
struct Stretch {
	// Start and length are in beats, counted from the beat line at or before the placement's
	// position, not from its first tick.
	int32 fStart;
	int32 fLength;
	int32 fPitchClassCount;
	int32 fBestScore;
	// fChord holds a result only when this is true; a stretch without a chord still carries its
	// counts.
	bool fHasChord;
	Chord fChord;
};

// Beats are numbered from the snapped start of the placement, while notes are stored relative to
// the placement, hence the offset. With an offset of 64, beat 1 covers source ticks 192 up to but
// not including 448.
bool HasOnsetInBeat(const Phrase& phrase, int32 beat, int32 beatOffset)
{
	int32 from = beat * kTicksPerBeat - beatOffset;
	return phrase.HasGridPositionIn(from, from + kTicksPerBeat);
}

// The records of a partition run from the first one to the one that ends the stretch.
int32 CountPartitionParts(const ChordMatchResult* parts, int32 stretchEnd)
{
	// Records past the end of the current partition may be left from an earlier one with more
	// parts, so the scan stops at the first record that reaches the stretch's end.
	for (int32 i = 0; i < kChordPartitionParts; i++) {
		if (parts[i].fStart + parts[i].fLength >= stretchEnd)
			return i + 1;
	}
	// No record reaches the end; Split takes this as having no usable partition.
	return 0;
}

// The totals of a whole partition are kept in its first record alone. Setting them to the sentinel
// makes the buffer count as empty, although its other records keep their old contents.
void ResetPartitionBuffer(ChordMatchResult* buffer)
{
	buffer[0].fFailures = kNoPartitionScore;
	buffer[0].fScoreSum = kNoPartitionScore;
}

// Works on a placement's stretches, with the scratch records of one call.
class ChordFitter {
public:
	ChordFitter(PlacedPhrase* placement, const ChordDB* database, int16 bassLimit,
		int32 beatOffset) :
		fPlacement(placement),
		fDatabase(database),
		fBassLimit(bassLimit),
		fBeatOffset(beatOffset),
		fScratch(std::make_unique<ChordMatchResult>())
	{
	}

	// Analyses beats [start, start + length) into a stretch.
	Stretch Analyse(int32 start, int32 length)
	{
		Stretch stretch;
		stretch.fStart = start;
		stretch.fLength = length;
		// Converts beats to half-open source ticks. The first window can begin below zero when the
		// placement starts inside a beat.
		int32 from = start * kTicksPerBeat - fBeatOffset;
		int32 to = (start + length) * kTicksPerBeat - fBeatOffset;
		stretch.fHasChord = fPlacement->DetectChordInRange(from, to, fBassLimit, fDatabase,
			&stretch.fChord, fScratch.get());
		// Copied even when no chord was found, because FitNotesToChords decides by the pitch class
		// count whether to split. The scratch record is overwritten by the next analysis.
		stretch.fPitchClassCount = fScratch->fPitchClassCount;
		stretch.fBestScore = fScratch->fBestScore;
		return stretch;
	}

	// Takes over what the partition search already found, so the part isn't analysed again. Parts
	// of a partial partition may have no chord.
	Stretch FromRecord(const ChordMatchResult& record)
	{
		Stretch stretch;
		stretch.fStart = record.fStart;
		stretch.fLength = record.fLength;
		stretch.fPitchClassCount = record.fPitchClassCount;
		stretch.fBestScore = record.fBestScore;
		stretch.fHasChord = record.fBestCount > 0;
		if (stretch.fHasChord)
			stretch.fChord = record.fListA[0];
		return stretch;
	}

	// Replaces the stretch by its best parts, when the search finds a partition.
	bool Split(std::vector<Stretch>* stretches, size_t index)
	{
		// The buffers are allocated at the first split and reused by later ones, so a fitter that
		// splits nothing doesn't pay for them.
		if (!fComplete) {
			fComplete = std::make_unique<ChordMatchResult[]>(kChordPartitionParts);
			fPartial = std::make_unique<ChordMatchResult[]>(kChordPartitionParts);
			fParts = std::make_unique<ChordMatchResult[]>(kChordPartitionParts);
		}
		ResetPartitionBuffer(fComplete.get());
		ResetPartitionBuffer(fPartial.get());
		// A copy, since the element is erased below while its values are still needed.
		Stretch stretch = (*stretches)[index];
		fPlacement->FindBestBeatPartition(stretch.fStart, stretch.fLength, fBassLimit, fDatabase,
			fComplete.get(), fPartial.get(), 0, fParts.get(), fBeatOffset);
		const ChordMatchResult* best = nullptr;
		// A partition with a chord in each part wins over a partial one, whatever their scores. A
		// partial one is used only when no complete one was found.
		if (fComplete[0].fFailures == 0)
			best = fComplete.get();
		else if (fPartial[0].fFailures != kNoPartitionScore)
			best = fPartial.get();
		if (best == nullptr)
			return false;
		int32 count = CountPartitionParts(best, stretch.fStart + stretch.fLength);
		if (count < 1)
			return false;
		std::vector<Stretch> parts;
		parts.reserve((size_t)count);
		for (int32 i = 0; i < count; i++)
			parts.push_back(FromRecord(best[i]));
		stretches->erase(stretches->begin() + (std::ptrdiff_t)index);
		stretches->insert(stretches->begin() + (std::ptrdiff_t)index, parts.begin(), parts.end());
		return true;
	}

private:
	PlacedPhrase* fPlacement;
	const ChordDB* fDatabase;
	int16 fBassLimit;
	int32 fBeatOffset;
	std::unique_ptr<ChordMatchResult> fScratch;
	std::unique_ptr<ChordMatchResult[]> fComplete;
	std::unique_ptr<ChordMatchResult[]> fPartial;
	std::unique_ptr<ChordMatchResult[]> fParts;
};

Stretch Joined(ChordFitter* fitter, const Stretch& first, const Stretch& second)
{
	return fitter->Analyse(first.fStart, second.fStart + second.fLength - first.fStart);
}

// A stretch whose chord has extra notes.
bool IsImperfect(const Stretch& stretch)
{
	return stretch.fBestScore > 0;
}

// Imperfect stretches are joined with a perfect neighbour that also covers them perfectly;
// true when anything changed.
bool JoinWithPerfectNeighbours(ChordFitter* fitter, std::vector<Stretch>* stretches)
{
	bool changed = false;
	for (size_t i = 0; i < stretches->size(); i++) {
		// Copied because the assignments and erasures below change the vector under a reference.
		const Stretch current = (*stretches)[i];
		if (!IsImperfect(current))
			continue;
		// Joining backwards also asks for an unchanged pitch class count, so the imperfect stretch
		// may add no new pitch class to the one before. Joining forwards has no such condition.
		if (i > 0 && (*stretches)[i - 1].fBestScore == 0) {
			const Stretch& before = (*stretches)[i - 1];
			Stretch joint = Joined(fitter, before, current);
			if (joint.fHasChord && joint.fBestScore == 0
				&& joint.fPitchClassCount == before.fPitchClassCount) {
				(*stretches)[i - 1] = joint;
				stretches->erase(stretches->begin() + (std::ptrdiff_t)i);
				// The next stretch has moved into this index; stepping back lets the loop's
				// increment land on it.
				i--;
				changed = true;
				continue;
			}
		}
		if (i + 1 < stretches->size() && (*stretches)[i + 1].fBestScore == 0) {
			Stretch joint = Joined(fitter, current, (*stretches)[i + 1]);
			if (joint.fHasChord && joint.fBestScore == 0) {
				(*stretches)[i] = joint;
				stretches->erase(stretches->begin() + (std::ptrdiff_t)i + 1);
				changed = true;
			}
		}
	}
	// Each change removes one stretch, so the caller's loop of repeated passes comes to an end.
	return changed;
}

// Two imperfect neighbours become one when their joint chord is no worse than either.
bool JoinImperfectPair(ChordFitter* fitter, std::vector<Stretch>* stretches)
{
	for (size_t i = 0; i + 1 < stretches->size(); i++) {
		const Stretch& first = (*stretches)[i];
		const Stretch& second = (*stretches)[i + 1];
		if (!IsImperfect(first) || !IsImperfect(second))
			continue;
		// Scores are compared before anything is stored: for neighbours scoring 2 and 3 the joint
		// chord must score 2 or less.
		Stretch joint = Joined(fitter, first, second);
		if (joint.fHasChord && joint.fBestScore <= first.fBestScore
			&& joint.fBestScore <= second.fBestScore) {
			(*stretches)[i] = joint;
			stretches->erase(stretches->begin() + (std::ptrdiff_t)i + 1);
			// Returns after one join, as both references are stale by now. The caller starts again
			// from the front, so the joint stretch can join further.
			return true;
		}
	}
	return false;
}

// The index stays put after a merge, so a run of three equal chords collapses into one. Only the
// length is updated; score and pitch class count remain those of the first stretch, which is why
// this runs after the joining passes.
void MergeEqualNeighbours(std::vector<Stretch>* stretches)
{
	for (size_t i = 0; i + 1 < stretches->size();) {
		Stretch& first = (*stretches)[i];
		const Stretch& second = (*stretches)[i + 1];
		if (first.fHasChord && second.fHasChord && first.fChord.HasSameNotes(second.fChord)) {
			first.fLength = second.fStart + second.fLength - first.fStart;
			stretches->erase(stretches->begin() + (std::ptrdiff_t)i + 1);
		} else
			i++;
	}
}

// The generator is defined as manual editing first, then receives the rhythm of the phrase as it
// is at this moment. The caller hands the new object to the phrase.
Modificator* NewManualRhythm(PhraseGeneratorService* service, const Phrase& phrase)
{
	Modificator* rhythm = new Modificator;
	service->DefineManualEditing(rhythm);
	StoreRhythmEnvelope(rhythm, phrase);
	return rhythm;
}

}  // namespace

// Marks the keys sounding in source ticks [from, to) and looks up their chords. The chord is
// written only on success; the result record, when given, is also cleared and refilled for the
// caller to read.
bool PlacedPhrase::DetectChordInRange(int32 from, int32 to, int16 bassLimit,
	const ChordDB* database, Chord* chord, ChordMatchResult* result)
{
	std::unique_ptr<ChordMatchResult> own;
	if (result == nullptr) {
		own = std::make_unique<ChordMatchResult>();
		result = own.get();
	}
	result->ClearCounts();
	int32 keys[kKeyTableSize] = {};
	for (int32 i = 0; i < fSource.CountEvents(); i++) {
		const PhraseEvent* event = fSource.GetEvent(i);
		int32 grid = event->GridPosition();
		bool inside = grid >= from && grid < to;
		// For a window starting at 256, a note at 0 counts from a length of 448 on. The sum is
		// taken in 64 bits so that a long note can't overflow it.
		bool carried =
			grid < from && (int64)grid + event->fLength >= (int64)from + kCarriedIntoWindow;
		if (!inside && !carried)
			continue;
		// Only absolute notes name their keys; a chord cannot be read from relative ones.
		if (event->fIndex < 0 || (event->fFlags & kEventAbsoluteForm) == 0)
			return false;
		// Tested after the form check, so even a short relative note makes the range fail.
		// Repeated notes of one key set the same mark.
		if (event->fLength >= kShortestChordNote)
			keys[event->fIndex] = 1;
	}
	FindChordCandidates(keys, 0, bassLimit, database, result);
	if (result->fBestCount < 1)
		return false;
	if (chord != nullptr)
		*chord = result->fListA[0];
	return true;
}

// Tries the ways to cut the beats into parts by recursion: parts[0..depth] is the current path,
// and the best complete and best partial partitions are copied out. Both best buffers must have
// been reset before the outermost call.
void PlacedPhrase::FindBestBeatPartition(int32 firstBeat, int32 beatCount, int16 bassLimit,
	const ChordDB* database, ChordMatchResult* completeBest, ChordMatchResult* partialBest,
	int32 depth, ChordMatchResult* parts, int32 beatOffset)
{
	if (depth < 0 || depth >= kChordPartitionParts || beatCount < 1)
		return;
	int32 end = firstBeat + beatCount;
	// A part begins on a beat with an onset. Empty beats before it are left out, and a remainder
	// without onsets yields no partition.
	int32 beat = firstBeat;
	while (beat < end && !HasOnsetInBeat(fSource, beat, beatOffset))
		beat++;
	if (beat >= end)
		return;
	// A part reaches at least to the next beat with an onset. With onsets in beats 0, 2 and 3 of
	// four, the cuts tried are 2+1+1, 2+2, 3+1 and 4, in that order.
	int32 remaining = end - beat;
	int32 shortest = remaining;
	for (int32 next = beat + 1; next < end; next++) {
		if (HasOnsetInBeat(fSource, next, beatOffset)) {
			shortest = next - beat;
			break;
		}
	}

	for (int32 length = shortest; length <= remaining; length++) {
		parts[depth].fStart = beat;
		parts[depth].fLength = length;
		if (length < remaining) {
			FindBestBeatPartition(beat + length, remaining - length, bassLimit, database,
				completeBest, partialBest, depth + 1, parts, beatOffset);
			continue;
		}

		int32 failures = 0;
		int32 scoreSum = 0;
		// Chords are sought only once the path covers the whole range. Each record receives its
		// own result, while its start and length must survive the call because longer paths read
		// them again.
		for (int32 k = 0; k <= depth; k++) {
			int32 from = parts[k].fStart * kTicksPerBeat - beatOffset;
			int32 to = (parts[k].fStart + parts[k].fLength) * kTicksPerBeat - beatOffset;
			if (DetectChordInRange(from, to, bassLimit, database, nullptr, &parts[k]))
				scoreSum += parts[k].fBestScore;
			else
				failures++;
		}
		ChordMatchResult* target = nullptr;
		if (failures == 0) {
			// Strictly lower, so the first of equal sums stays, which favours shorter leading
			// parts. Among partial partitions fewer failures come first: one failure with sum 5
			// beats two with sum 0.
			if (scoreSum < completeBest[0].fScoreSum)
				target = completeBest;
		} else if (failures < partialBest[0].fFailures
			|| (failures == partialBest[0].fFailures && scoreSum < partialBest[0].fScoreSum))
			target = partialBest;
		if (target == nullptr)
			continue;
		for (int32 k = 0; k <= depth; k++)
			target[k] = parts[k];
		// Written after the copy, which would otherwise overwrite the totals in the first record.
		target[0].fFailures = failures;
		target[0].fScoreSum = scoreSum;
	}
}

void PlacedPhrase::FitNotesToChords(int32 beatsPerBar, int32 beatInBar, const ChordDB* database,
	PList* output, bool mergeEqual, int16 bassLimit)
{
	if (output == nullptr || database == nullptr)
		return;
	if (beatsPerBar < 1)
		beatsPerBar = kDefaultBeatsPerBar;
	// Wraps into 0 to beatsPerBar - 1, negative values included: -1 in a bar of four becomes 3.
	beatInBar = FloorMod(beatInBar, beatsPerBar);

	// Widens the placement to whole beats. Position 320 and length 448 give first 256, last 768,
	// two beats and an offset of 64.
	int32 first = SnapTickDown(fPosition, kTicksPerBeat);
	int32 last = SnapTickUp(fPosition + GetLength(), kTicksPerBeat);
	int32 beats = (last - first) / kTicksPerBeat;
	int32 beatOffset = fPosition - first;
	// Changes the grid offsets of the source notes, so it comes before the first analysis, which
	// places notes by grid position. A note 240 ticks into its beat gets -16.
	MarkAnticipations();

	ChordFitter fitter(this, database, bassLimit, beatOffset);
	std::vector<Stretch> stretches;
	// Starts at the bar line at or before the first beat and clips both ends. Six beats entered at
	// beat 3 of a four-beat bar give stretches of 1, 4 and 1 beats.
	for (int32 bar = -beatInBar; bar < beats; bar += beatsPerBar) {
		int32 start = bar > 0 ? bar : 0;
		int32 end = bar + beatsPerBar < beats ? bar + beatsPerBar : beats;
		if (end > start)
			stretches.push_back(fitter.Analyse(start, end - start));
	}

	// Bars of more pitch classes may hold several chords. Longer bars than the partition's
	// part limit are kept whole: the search would grow with two to the power of their beats.
	for (size_t i = 0; i < stretches.size(); i++) {
		const Stretch stretch = stretches[i];
		if (stretch.fPitchClassCount <= kSplitPitchClasses)
			continue;
		size_t before = stretches.size();
		if (stretch.fLength <= kChordPartitionParts && fitter.Split(&stretches, i)) {
			// Skips the inserted parts: one bar turned into three adds 2, and the loop's increment
			// moves to the next bar.
			i += stretches.size() - before;
			continue;
		}
		// A bar with neither chord nor partition is absorbed by the stretch before it, which keeps
		// its chord. The first stretch has none before it and stays.
		if (!stretch.fHasChord && i > 0) {
			stretches[i - 1].fLength = stretch.fStart + stretch.fLength - stretches[i - 1].fStart;
			stretches.erase(stretches.begin() + (std::ptrdiff_t)i);
			i--;
		}
	}

	// Splitting leaves out beats without onsets; the stretch before such a gap is lengthened over
	// it, without a new analysis.
	for (size_t i = 1; i < stretches.size(); i++) {
		Stretch& before = stretches[i - 1];
		if (before.fStart + before.fLength < stretches[i].fStart)
			before.fLength = stretches[i].fStart - before.fStart;
	}

	while (JoinWithPerfectNeighbours(&fitter, &stretches)) {
	}
	while (JoinImperfectPair(&fitter, &stretches)) {
	}
	if (mergeEqual)
		MergeEqualNeighbours(&stretches);

	for (const Stretch& stretch : stretches) {
		// Stretches without a chord leave a gap in the output.
		if (!stretch.fHasChord)
			continue;
		FittedChord* fitted = new FittedChord;
		fitted->fChord = stretch.fChord;
		// In beats from the snapped start, so the caller must add that beat line to get song
		// positions.
		fitted->fStart = stretch.fStart;
		fitted->fLength = stretch.fLength;
		output->AddItem(fitted);
	}
}

void PlacedPhrase::AttachManualRhythmGenerator()
{
	PhraseGeneratorService* service = GetPhraseGeneratorService();
	if (service == nullptr)
		return;
	// A source with a generator keeps its name and generator and gains only the rhythm, unless the
	// flag says it has one already.
	if (fSource.IsGenerator() && fSource.GetGenerator() != nullptr) {
		if ((fSource.Flags() & kPhraseHasRhythmGenerator) != 0)
			return;
		fSource.AddFlags(kPhraseHasRhythmGenerator);
		fSource.AdoptRhythmGenerator(NewManualRhythm(service, fSource));
		return;
	}
	// Without a generator the source is set up as a dummy generator phrase, and the rhythm is then
	// taken from its notes.
	fSource.SetName(kDummyName);
	fSource.SetFlags(kDummyPhraseFlags);
	Modificator* generator = new Modificator;
	service->DefineDummyGenerator(generator);
	fSource.AdoptGenerator(generator);
	fSource.AdoptRhythmGenerator(NewManualRhythm(service, fSource));
}
