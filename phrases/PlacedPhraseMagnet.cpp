// Placed phrases: the magnet and the automatic choosers of the transpose amount.
#include "PlacedPhrase.h"

#include <cmath>
#include <cstdlib>

#include "music/Chord.h"
#include "music/Scale.h"

#include "PlacementServices.h"

namespace {

// Steps the top-key searches go in their one direction.
constexpr int32 kTopKeySteps = 48;
// Steps the average and distance searches go in each direction.
constexpr int32 kAverageSteps = 47;

bool IsPlayableKey(int32 key)
{
	return key >= 0 && key <= 127;
}

// The mean of the keys 0..127 of the copy; false when none counts.
bool AverageKey(const Phrase& phrase, float* average)
{
	float sum = 0.0f;
	int32 count = 0;
	for (int32 i = 0; i < phrase.CountEvents(); i++) {
		int32 key = phrase.GetEvent(i)->fKey;
		if (!IsPlayableKey(key))
			continue;
		sum += (float)key;
		count++;
	}
	if (count == 0)
		return false;
	*average = sum / (float)count;
	return true;
}

// The two amounts a top-key search closes in on, with the keys they measured.
struct Bracket {
	int32 fKey = 0;
	int32 fAmount = 0;
	bool fTried = false;

	void Set(int32 key, int32 amount)
	{
		fKey = key;
		fAmount = amount;
		fTried = true;
	}
};

// A tie goes up. When the search ran out of steps before it crossed the target, only one side
// holds a tried amount: that one, the nearest found, is the result.
int32 ChooseBracket(const Bracket& lower, const Bracket& upper, float target)
{
	if (!upper.fTried)
		return lower.fAmount;
	if (!lower.fTried)
		return upper.fAmount;
	return target - (float)lower.fKey < (float)upper.fKey - target ? lower.fAmount : upper.fAmount;
}

// The (key, amount) search shared by the top-key choosers. measure runs the trial at an amount
// and returns the highest key 0..127, 0 when none, which ends the search at once: then false,
// with the last trial amount in force.
template <typename Measure>
bool SearchTopKey(int32 measured, float target, Measure measure, int32* result)
{
	Bracket lower;
	Bracket upper;
	if ((float)measured < target) {
		lower.Set(measured, 0);
		for (int32 amount = 1; amount <= kTopKeySteps; amount++) {
			int32 key = measure(amount);
			if (key == 0)
				return false;
			if ((float)key >= target) {
				upper.Set(key, amount);
				break;
			}
			lower.Set(key, amount);
		}
	} else {
		upper.Set(measured, 0);
		for (int32 amount = -1; amount >= -kTopKeySteps; amount--) {
			int32 key = measure(amount);
			if (key == 0)
				return false;
			if ((float)key <= target) {
				lower.Set(key, amount);
				break;
			}
			upper.Set(key, amount);
		}
	}
	*result = ChooseBracket(lower, upper, target);
	return true;
}

// The last notes of one copy against the first notes of the next.
struct DistanceMeasure {
	int32 fSigned;
	int32 fAbsolute;
};

// Sets the trial amount, regenerates when the phrase is marked for it and resolves the whole
// placement as the track render does; false when no chord and scale lie under the placement.
bool RunTrial(PlacedPhrase* placement, int32 amount, int32 mode)
{
	placement->SetTranspose(amount, mode);
	PlacementTrack* track = placement->GetTrack();
	if (track == nullptr)
		return false;
	Chord chord;
	Scale scale;
	if (!track->ChordAndScaleAt(placement->GetPosition(), &chord, &scale))
		return false;
	if ((placement->GetPhrase()->Flags() & kPhraseRegenerate) != 0)
		placement->Generate(nullptr, nullptr);
	placement->ResolveNotes(0, placement->GetEffectiveLength(), &chord, &scale, true, false, false);
	return true;
}

DistanceMeasure MeasureDistance(const Phrase& previous, const Phrase& current, const PList& last,
	const PList& first)
{
	DistanceMeasure measure = {0, 0};
	for (int32 k = 0; k < first.CountItems(); k++) {
		const PhraseEvent* from = previous.GetEvent(IndexItemAt(last, k));
		const PhraseEvent* to = current.GetEvent(IndexItemAt(first, k));
		if (from == nullptr || to == nullptr)
			break;
		int32 difference = to->fKey - from->fKey;
		measure.fSigned += difference;
		measure.fAbsolute += abs(difference);
	}
	return measure;
}

// Keeps the indexes of playable keys and, of the longer list, only as many last entries as
// the shorter one has.
void PairEvents(const Phrase& previous, const Phrase& current, PList* last, PList* first)
{
	PList playableLast;
	for (int32 i = 0; i < last->CountItems(); i++) {
		if (IsPlayableKey(previous.GetEvent(IndexItemAt(*last, i))->fKey))
			AddIndexItem(&playableLast, IndexItemAt(*last, i));
	}
	PList playableFirst;
	for (int32 i = 0; i < first->CountItems(); i++) {
		if (IsPlayableKey(current.GetEvent(IndexItemAt(*first, i))->fKey))
			AddIndexItem(&playableFirst, IndexItemAt(*first, i));
	}
	while (playableLast.CountItems() > playableFirst.CountItems())
		playableLast.RemoveItemAt(0);
	while (playableFirst.CountItems() > playableLast.CountItems())
		playableFirst.RemoveItemAt(0);
	*last = playableLast;
	*first = playableFirst;
}

}  // namespace

void PlacedPhrase::SetMagnet(int32 mode)
{
	if (mode >= 1)
		fSavedTranspose = fTransposeAmount;
	else
		SetTranspose(fSavedTranspose, -1);
	fMagnetMode = mode;
	_Changed();
}

int32 PlacedPhrase::AutoTransposeToTopKey(float target, int32 mode)
{
	if (fRendered.CountEvents() < 1)
		return 0;
	if (!RunTrial(this, 0, mode))
		return 0;
	int32 measured = fRendered.GetHighestKey();
	if (measured == 0)
		return 0;
	int32 lastTried = 0;
	int32 result;
	bool found = SearchTopKey(
		measured, target,
		[&](int32 amount) {
			lastTried = amount;
			RunTrial(this, amount, mode);
			return fRendered.GetHighestKey();
		},
		&result);
	if (!found)
		return 0;
	// Leaves the placement resolved at the chosen amount (a line's pitch line follows).
	if (result != lastTried)
		RunTrial(this, result, mode);
	fTransposeAmount = result;
	return result;
}

int32 PlacedPhrase::AutoTransposeToTopKeyKeepMode(float target)
{
	return AutoTransposeToTopKey(target, fTransposeMode);
}

int32 PlacedPhrase::AutoTransposeBelowKey(int32 from, int32 length, float target, int32 mode)
{
	if (fRendered.CountEvents() < 1)
		return 0;
	SetTranspose(0, mode);
	if (fTrack == nullptr)
		return 0;
	Chord chord;
	Scale scale;
	if (!fTrack->ChordAndScaleAt(fPosition + from, &chord, &scale))
		return 0;
	auto measure = [&](int32 amount) {
		SetTranspose(amount, mode);
		Chord trialChord(chord);
		ResolveNotes(from, length, &trialChord, &scale, true, false, false);
		return fRendered.GetHighestKeyInRange(from, length);
	};
	int32 measured = measure(0);
	if (measured == 0)
		return 0;
	int32 result;
	if (!SearchTopKey(measured, target, measure, &result))
		return 0;
	return result;
}

int32 PlacedPhrase::AutoTransposeToKey(float target)
{
	return AutoTranspose(target);
}

int32 PlacedPhrase::AutoTranspose(float target)
{
	if (!RunTrial(this, 0, -1) || fRendered.CountEvents() < 1)
		return 0;
	float average;
	if (!AverageKey(fRendered, &average))
		return 0;
	float best = std::fabs(average - target);
	int32 bestAmount = 0;
	for (int32 direction = 1; direction >= -1; direction -= 2) {
		for (int32 step = 1; step <= kAverageSteps; step++) {
			int32 amount = step * direction;
			RunTrial(this, amount, -1);
			// Without a playable key the search ends where it stands.
			if (!AverageKey(fRendered, &average))
				return amount;
			float distance = std::fabs(average - target);
			if (distance < best) {
				best = distance;
				bestAmount = amount;
			} else if (distance > best)
				break;
		}
	}
	RunTrial(this, bestAmount, -1);
	return bestAmount;
}

void PlacedPhrase::MagnetToAverageHeight(PlacedPhrase* previous)
{
	if (previous == nullptr)
		return;
	float average;
	if (AverageKey(previous->fRendered, &average))
		AutoTranspose(average);
}

void PlacedPhrase::MagnetMinimizeDistance(PlacedPhrase* previous)
{
	if (previous == nullptr)
		return;
	const Phrase& before = previous->fRendered;
	PList last;
	int32 previousEnd = previous->GetEffectiveLength();
	for (int32 i = 0; i < before.CountEvents(); i++) {
		if (before.GetEvent(i)->End() == previousEnd)
			AddIndexItem(&last, i);
	}

	if (!RunTrial(this, 0, -1) || fRendered.CountEvents() < 1)
		return;
	PList first;
	fRendered.FindEventsStartingAt(&first, 0);
	if (first.CountItems() == 0)
		fRendered.EventsAtGridIndex(&first, 0);
	PairEvents(before, fRendered, &last, &first);
	// Without pairs every amount measures the same and amount 0 stays.
	if (first.CountItems() == 0)
		return;

	DistanceMeasure best = MeasureDistance(before, fRendered, last, first);
	int32 bestAmount = 0;
	for (int32 direction = 1; direction >= -1; direction -= 2) {
		for (int32 step = 1; step <= kAverageSteps; step++) {
			int32 amount = step * direction;
			RunTrial(this, amount, -1);
			DistanceMeasure measure = MeasureDistance(before, fRendered, last, first);
			if (measure.fAbsolute > best.fAbsolute)
				break;
			if (abs(measure.fSigned) < abs(best.fSigned)) {
				best = measure;
				bestAmount = amount;
			}
		}
	}
	RunTrial(this, bestAmount, -1);
}
