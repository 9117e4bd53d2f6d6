// The rhythm slot stages of the generators and the small numeric helpers they share.
#include "RhythmEvents.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "phrases/Phrase.h"
#include "phrases/ProgramRandom.h"

namespace {

// Turns random draws into rhythm decisions, taken in stages over one array of RhythmSlot records.
// PlaceRhythmSlots writes the starts and resets link, polyphony and level; MarkRepetitions then
// links slots, and AssignPolyphony and ChooseNotes pass over the linked ones, so the links must
// stand before either runs. fWeight is scratch space between stages: both overwrite it with fresh
// draws and set it to kSlotExcluded once a slot is used. SetSlotLengths measures distances between
// neighbours and so needs the slots sorted by start.
constexpr uint32 kDrawMask = 0x7FFF;
constexpr float kDrawRange = 32768.0f;
// Lies above the weights ChooseNotes draws, which stay below 1, so a count of 0 selects no slot
// when weights are compared with it.
constexpr float kNoThreshold = 1000.0f;
constexpr int32 kLongestEqualLength = 1024;
// A repeated note is drawn again at most this often, so that a draw that keeps hitting the same
// index cannot hold up a render.
constexpr int32 kMaxRedraws = 1000;

const float kBeatWeights3[] = {0.8f, 0.5f, 0.4f};
const float kBeatWeights4[] = {0.8f, 0.5f, 0.6f, 0.5f};
const float kBeatWeightsOther[] = {0.8f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kLaterBeatWeight = 0.5f;

// Compares rather than subtracts, so distant starts cannot overflow. Slots with equal starts may
// end up in either order, since qsort promises none.
int CompareStarts(const void* a, const void* b)
{
	int32 x = static_cast<const RhythmSlot*>(a)->fStart;
	int32 y = static_cast<const RhythmSlot*>(b)->fStart;
	return x < y ? -1 : (x > y ? 1 : 0);
}

// Expects beat in 0 .. beatsPerBar - 1, because the tables for 3 and 4 are read without a check.
// Other meters use the ten-entry table, and beats past its end fall back to the constant.
float BeatWeight(int32 beat, int32 beatsPerBar)
{
	if (beatsPerBar == 3)
		return kBeatWeights3[beat];
	if (beatsPerBar == 4)
		return kBeatWeights4[beat];
	if (beat < (int32)(sizeof(kBeatWeightsOther) / sizeof(kBeatWeightsOther[0])))
		return kBeatWeightsOther[beat];
	return kLaterBeatWeight;
}

// The weight of a slot between beats, by its place p within a beat of s slots.
float SubBeatWeight(int32 slotsPerBeat, int32 p)
{
	switch (slotsPerBeat) {
		case 2:
			return 0.4f;
		case 4:
			return p == 2 ? 0.4f : 0.3f;
		default:
			if (p == 2 || p == 6)
				return 0.4f;
			if (p == 4)
				return 0.3f;
			return 0.2f;
	}
}

// The positions 0 .. n - 1 not yet taken, found from either side in near constant time however
// many are taken: each taken position leads on to its neighbour (a union-find with halved paths).
class FreePositions {
public:
	// Builds both link arrays with one extra entry as an end mark that is never taken, so a search
	// stops there. With n = 4 and positions 1 and 2 taken, fAfter is 0, 2, 3, 3, 4: AtOrAfter(1)
	// gives 3, and AtOrBefore(2) gives 0.
	template <typename Taken>
	FreePositions(int32 n, Taken taken) : fAfter((size_t)n + 1), fBefore((size_t)n + 1)
	{
		for (int32 i = 0; i <= n; i++) {
			bool out = i < n && taken(i);
			fAfter[(size_t)i] = out ? i + 1 : i;
			// Shifted by one: index 0 stands for "none before".
			fBefore[(size_t)i] = i > 0 && taken(i - 1) ? i - 1 : i;
		}
	}

	// The first free position at or after i; n when there is none.
	int32 AtOrAfter(int32 i) { return _Root(&fAfter, i); }
	// The last free position at or before i; -1 when there is none.
	int32 AtOrBefore(int32 i) { return _Root(&fBefore, i + 1) - 1; }
	// Links i to both neighbours; i must lie in 0 .. n - 1. The caller marks its own slot as well,
	// since this class does not look at the slots again after construction.
	void Take(int32 i)
	{
		fAfter[(size_t)i] = i + 1;
		fBefore[(size_t)i + 1] = i;
	}

private:
	// Follows links until an entry points to itself. Links in one array all run the same way, up
	// in fAfter and down in fBefore, so the walk ends. Pointing entries at their grandparent on
	// the way changes no answer and shortens later walks.
	static int32 _Root(std::vector<int32>* links, int32 i)
	{
		std::vector<int32>& up = *links;
		while (up[(size_t)i] != i) {
			up[(size_t)i] = up[(size_t)up[(size_t)i]];
			i = up[(size_t)i];
		}
		return i;
	}

	std::vector<int32> fAfter;
	std::vector<int32> fBefore;
};

// Appends to the slot's three parallel note arrays, which share one index. A negative count is
// treated as empty, and a note beyond kRhythmSlotMaxNotes is dropped without notice.
void AddNote(RhythmSlot* slot, int32 index, int32 offset, uint32 flags)
{
	if (slot->fNoteCount < 0)
		slot->fNoteCount = 0;
	if (slot->fNoteCount >= kRhythmSlotMaxNotes)
		return;
	int32 n = slot->fNoteCount++;
	slot->fNoteIndexes[n] = index;
	slot->fNoteOffsets[n] = offset;
	slot->fNoteFlags[n] = (int32)flags;
}

// Gives the slot's last note a new index while it repeats the monophonic slot before it.
void AvoidRepeat(RhythmSlot* slots, int32 i, int32 chordNotes)
{
	if (i < 1 || chordNotes < 2)
		return;
	const RhythmSlot& before = slots[i - 1];
	RhythmSlot& slot = slots[i];
	// Linked or chordal predecessors do not count as a repeat; the full note lists, with offsets
	// and flags, must match.
	if (before.fPolyphony != kSlotMonophonic || before.fLink != kSlotOwnNotes
		|| !SameNotes(before, slot))
		return;
	int32 last = slot.fNoteCount - 1;
	int32 given = slot.fNoteIndexes[last];
	int32 index = given;
	// Draws until the index differs, so the number of draws taken here depends on the values
	// drawn.
	for (int32 tries = 0; tries < kMaxRedraws && index == given; tries++)
		index = ScaleIndex(chordNotes, DrawFraction());
	slot.fNoteIndexes[last] = index;
}

// The slots whose weight is above kSlotExcluded in the order in which repeated picks of the
// largest weight (IndexOfLargestWeight) take them.
void OrderByLargestWeight(int32 count, const RhythmSlot* slots, std::vector<int32>* order)
{
	order->clear();
	for (int32 i = 0; i < count; i++) {
		if (slots[i].fWeight > kSlotExcluded)
			order->push_back(i);
	}
	// The sort must be stable: indexes go in ascending, so equal weights keep the lower index
	// first, as IndexOfLargestWeight would choose.
	std::stable_sort(order->begin(), order->end(),
		[slots](int32 a, int32 b) { return slots[a].fWeight > slots[b].fWeight; });
}

// Takes the slot of the largest weight out of the choice, passing over linked slots, and gives
// it the polyphony: the next slots of order from *next on. False when no slot is left.
bool PickPolyphony(const std::vector<int32>& order, size_t* next, RhythmSlot* slots,
	int32 polyphony)
{
	while (*next < order.size()) {
		RhythmSlot& slot = slots[order[(*next)++]];
		// The weight is cleared before the link test, so a linked slot that is passed over is used
		// up too but does not count towards the caller's share.
		slot.fWeight = kSlotExcluded;
		if (slot.fLink != kSlotOwnNotes)
			continue;
		slot.fPolyphony = polyphony;
		return true;
	}
	return false;
}

// Bits 0, 1 and 2 of the mask allow 2, 3 and 4 notes. A single choice costs no draw; several take
// one. Mask 5 gives 2 or 4: a draw of 0.6 makes 0.6 * 1.99 = 1.194, truncated to 1, so 2 + 2 * 1 =
// 4.
int32 PartialCount(uint32 mask)
{
	switch (mask & 7) {
		case 0:
			return 1;
		case 1:
			return 2;
		case 2:
			return 3;
		case 4:
			return 4;
		case 3:
			return 2 + (int32)(DrawFraction() * 1.99f);
		case 5:
			return 2 + 2 * (int32)(DrawFraction() * 1.99f);
		case 6:
			return 3 + (int32)(DrawFraction() * 1.99f);
		default:
			return 2 + (int32)(DrawFraction() * 2.99f);
	}
}

}  // namespace

// #pragma mark - Numbers

float DrawFraction()
{
	// Keeps the low 15 bits, so the largest result is 32767 / 32768 and 1.0 is never reached. Code
	// that multiplies and truncates relies on that.
	return (float)(Random() & kDrawMask) / kDrawRange;
}

// With n = 7, a fraction of 0.5 gives 3.5 and so index 3. Results stay in 0 .. n - 1 for n of 1 or
// more.
int32 ScaleIndex(int32 n, float x)
{
	if (x < 0.0f)
		return 0;
	if (x > 0.99f)
		return n - 1;
	return (int32)(x * (float)n);
}

int32 RoundFraction(int32 n, float x)
{
	// The product is rounded to float before the double addition; computing it in double
	// throughout could turn a value near .5 the other way.
	float product = x * (float)n;
	// Kept as written: generated phrases depend on this exact rounding of non-negative values.
	return (int32)((double)product + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

// #pragma mark - Array operations

void SortSlotsByStart(int32 count, RhythmSlot* slots)
{
	// qsort moves the records as raw bytes, so RhythmSlot has to stay a plain structure without
	// owning members.
	if (count > 1)
		qsort(slots, (size_t)count, sizeof(RhythmSlot), CompareStarts);
}

bool SameNotes(const RhythmSlot& a, const RhythmSlot& b)
{
	if (a.fNoteCount != b.fNoteCount)
		return false;
	for (int32 n = 0; n < a.fNoteCount && n < kRhythmSlotMaxNotes; n++) {
		if (a.fNoteIndexes[n] != b.fNoteIndexes[n] || a.fNoteOffsets[n] != b.fNoteOffsets[n]
			|| a.fNoteFlags[n] != b.fNoteFlags[n])
			return false;
	}
	return true;
}

void RandomizeSlotWeights(int32 count, RhythmSlot* slots)
{
	for (int32 i = 0; i < count; i++)
		slots[i].fWeight = DrawFraction();
}

int32 IndexOfLargestValue(int32 count, const float* values)
{
	if (values == nullptr)
		return -1;
	int32 best = -1;
	// Starting at -1.0 with a strict comparison means values of -1.0 or less are never chosen.
	float largest = -1.0f;
	for (int32 i = 0; i < count; i++) {
		if (values[i] > largest) {
			largest = values[i];
			best = i;
		}
	}
	return best;
}

void OrderByLargestValue(int32 count, const float* values, float floor, std::vector<int32>* order)
{
	order->clear();
	if (values == nullptr)
		return;
	for (int32 i = 0; i < count; i++) {
		if (values[i] > floor)
			order->push_back(i);
	}
	std::stable_sort(order->begin(), order->end(),
		[values](int32 a, int32 b) { return values[a] > values[b]; });
}

int32 IndexOfLargestWeight(int32 count, const RhythmSlot* slots)
{
	int32 best = -1;
	for (int32 i = 0; i < count; i++) {
		if (slots[i].fWeight > kSlotExcluded
			&& (best < 0 || slots[i].fWeight > slots[best].fWeight))
			best = i;
	}
	return best;
}

float NthLargestWeight(int32 count, const RhythmSlot* slots, int32 k)
{
	if (k < 1)
		return kNoThreshold;
	// The distinct weights, largest first: one sort rather than a pass for each of k.
	std::vector<float> weights;
	weights.reserve((size_t)count);
	for (int32 i = 0; i < count; i++) {
		if (slots[i].fWeight > kSlotExcluded)
			weights.push_back(slots[i].fWeight);
	}
	std::sort(weights.begin(), weights.end(), std::greater<float>());
	// Equal weights collapse into one rank. For 0.9, 0.9 and 0.5, k = 2 gives 0.5, and a caller
	// that takes everything at or above it gets three slots.
	weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
	if ((size_t)k > weights.size())
		return kSlotExcluded;
	return weights[(size_t)k - 1];
}

int32 CountUnlinkedSlots(int32 count, const RhythmSlot* slots)
{
	int32 unlinked = 0;
	for (int32 i = 0; i < count; i++) {
		if (slots[i].fLink == kSlotOwnNotes)
			unlinked++;
	}
	return unlinked;
}

int32 FindSlotByStart(int32 count, const RhythmSlot* slots, int32 tick)
{
	for (int32 i = 0; i < count; i++) {
		if (slots[i].fStart == tick)
			return i;
		// Relies on the sorted order: once a start lies past tick, no later slot can match.
		if (slots[i].fStart > tick)
			break;
	}
	return -1;
}

int32 CountSlotsOnGrid(int32 count, const RhythmSlot* slots, int32 grid)
{
	if (grid < 1)
		return 0;
	int32 onGrid = 0;
	int32 point = 0;
	for (int32 i = 0; i < count; i++) {
		// The grid point only moves forward, so both sequences are walked once. Starts 0, 128 and
		// 256 on a grid of 256 count 2; slots sharing a start on the grid are counted separately.
		while (point < slots[i].fStart)
			point += grid;
		if (point == slots[i].fStart)
			onGrid++;
	}
	return onGrid;
}

// #pragma mark - Stages

int32 PlaceRhythmSlots(int32 count, RhythmSlot* slots, int32 length, uint32 hints,
	int32 beatsPerBar)
{
	int32 n = count;
	// A beat is 256 ticks. Ticks beyond the last whole beat get no grid slots, and a length under
	// one beat places nothing.
	int32 beats = length >> 8;
	if (n < 1 || beats < 1)
		return 0;
	if (beatsPerBar < 1)
		beatsPerBar = 4;
	// Density in events per beat picks the grid, and the hints permit finer ones. Eight events
	// over 1024 ticks give 2.0: with the quarter hint the grid has 16 slots, with only the half
	// hint 8, and with neither just 4, which also cuts the count to 4.
	float r = (float)n / (float)beats;

	int32 slotsPerBeat = 1;
	int32 limitBeats = 0;
	bool half = (hints & kHintHalfBeats) != 0;
	bool quarter = (hints & kHintQuarterBeats) != 0;
	bool eighth = (hints & kHintEighthBeats) != 0;
	if (r < 0.5f)
		slotsPerBeat = 1;
	else if (r < 1.5f) {
		slotsPerBeat = half ? 2 : 1;
		limitBeats = half ? 0 : 1;
	} else if (r < 2.5f) {
		if (quarter)
			slotsPerBeat = 4;
		else if (half)
			slotsPerBeat = limitBeats = 2;
		else
			slotsPerBeat = limitBeats = 1;
	} else {
		if (eighth)
			slotsPerBeat = 8;
		else if (quarter)
			slotsPerBeat = limitBeats = 4;
		else if (half)
			slotsPerBeat = limitBeats = 2;
		else
			slotsPerBeat = limitBeats = 1;
	}
	// limitBeats is the number of events a beat can hold. It stays 0 where the grid has room for
	// the density or, on the eighth grid, where the picking loop stops when the slots run out.
	if (limitBeats > 0 && n > limitBeats * beats)
		n = limitBeats * beats;
	int32 shift = slotsPerBeat == 1 ? 0 : slotsPerBeat == 2 ? 1 : slotsPerBeat == 4 ? 2 : 3;

	int32 slotCount = slotsPerBeat * beats;
	std::unique_ptr<float[]> weights(new float[(size_t)slotCount]);
	for (int32 k = 0; k < slotCount; k++) {
		int32 place = k % slotsPerBeat;
		float factor;
		if (place == 0)
			factor = BeatWeight((k / slotsPerBeat) % beatsPerBar, beatsPerBar);
		else
			factor = SubBeatWeight(slotsPerBeat, place);
		// Each grid slot takes one draw whether or not it is picked later. The factor makes beats
		// with high weights likelier without ruling out the rest.
		weights[k] = DrawFraction() * factor;
	}
	// Other weights stay below 0.8, so 1.0 ensures the first position is picked. It is set after
	// the draws, so the hint does not shift the random sequence.
	if ((hints & kHintFirstSlot) != 0)
		weights[0] = 1.0f;

	// Each event takes the grid slot of the largest weight left, the first of equal ones.
	std::vector<int32> order;
	OrderByLargestValue(slotCount, weights.get(), 0.0f, &order);
	int32 placed = 0;
	for (size_t next = 0; placed < n && next < order.size(); next++) {
		int32 best = order[next];
		RhythmSlot& slot = slots[placed++];
		// Grid index to ticks: index 5 with four slots per beat is 5 * 256 >> 2 = 320. Indexes are
		// distinct, so no two slots share a start.
		slot.fStart = (best * 256) >> shift;
		slot.fLink = kSlotOwnNotes;
		slot.fPolyphony = kSlotUndecided;
		slot.fLevel = -1;
	}
	// Picks came in order of weight, while the later stages work on neighbours in time.
	SortSlotsByStart(placed, slots);
	return placed;
}

void AssignStressLevels(int32 count, RhythmSlot* slots, int32 length, int32 mode)
{
	(void)length;
	for (int32 i = 0; i < count; i++) {
		// Ticks past the last beat: a start of 384 gives 128, a half beat, which mode 3 makes
		// medium. An unknown mode returns and leaves the levels as they were.
		int32 within = slots[i].fStart & 0xFF;
		switch (mode) {
			case 1:
				slots[i].fLevel = -1;
				break;
			case 2:
				slots[i].fLevel = within == 0 ? -1 : -2;
				break;
			case 3:
				slots[i].fLevel = within == 0 ? -1 : within == 128 ? -2 : -3;
				break;
			default:
				return;
		}
	}
}

void MarkRepetitions(int32 count, RhythmSlot* slots, int32 length, float repeatLastShare,
	float repeatNextToLastShare)
{
	(void)length;
	int32 n = count;
	// Shares are taken of the positions that have the needed predecessors: all but the first here,
	// all but the first two below. Eight slots with a next-to-last share of 0.5 give 6 * 0.5 +
	// 0.5, truncated to 3.
	int32 repeatLast = RoundFraction(n - 1, repeatLastShare);
	int32 repeatNextToLast = RoundFraction(n - 2, repeatNextToLastShare);

	// A drawn position already linked moves on to the next one that is not, or, past the end,
	// back to the last one that is not: found without walking the runs of linked positions.
	if (n >= 3) {
		FreePositions free(n,
			[slots](int32 i) { return slots[i].fLink == kSlotRepeatsSecondPrevious; });
		for (int32 round = 0; round < repeatNextToLast; round++) {
			int32 p = 2 + ScaleIndex(n - 2, DrawFraction());
			if (slots[p].fLink == kSlotRepeatsSecondPrevious) {
				p = free.AtOrAfter(p);
				if (p >= n)
					p = free.AtOrBefore(n - 1);
			}
			// The search back can land on position 0 or 1, which has no second predecessor; then
			// this round marks nothing.
			if (p >= 2) {
				slots[p].fLink = kSlotRepeatsSecondPrevious;
				free.Take(p);
			}
		}
	}
	if (n > 1) {
		// Here a link of either kind counts as taken, so the marks of the first pass are kept.
		FreePositions free(n, [slots](int32 i) { return slots[i].fLink < 0; });
		for (int32 round = 0; round < repeatLast; round++) {
			// The result is dropped, but the draw advances Random; without it, the positions drawn
			// after it would change for a given seed.
			DrawFraction();
			int32 p = 1 + ScaleIndex(n - 1, DrawFraction());
			if (slots[p].fLink < 0) {
				p = free.AtOrAfter(p);
				if (p >= n)
					p = free.AtOrBefore(n - 1);
			}
			if (p > 0) {
				slots[p].fLink = kSlotRepeatsPrevious;
				free.Take(p);
			}
		}
	}
}

void AssignPolyphony(int32 count, RhythmSlot* slots, int32 length, float fullShare,
	float monophonicShare, uint32 partialMask, int32 chordNotes)
{
	(void)length;
	int32 unlinked = CountUnlinkedSlots(count, slots);
	int32 full = RoundFraction(unlinked, fullShare);
	int32 monophonic = RoundFraction(unlinked, monophonicShare);
	if (full > unlinked)
		full = unlinked;
	// Full chords go first when the shares overlap: with 10 unlinked slots and both shares at 0.6,
	// 6 become full chords and the monophonic count drops from 6 to 4.
	if (full + monophonic > unlinked)
		monophonic = unlinked - full;

	RandomizeSlotWeights(count, slots);
	for (int32 i = 0; i < count; i++) {
		// The bonus favours strong slots for full chords, which are picked first.
		if (slots[i].fLevel == -1)
			slots[i].fWeight += 0.3f;
	}
	// Each pick takes the slot of the largest weight left out of the choice.
	std::vector<int32> order;
	OrderByLargestWeight(count, slots, &order);
	size_t next = 0;
	for (int32 round = 0; round < full; round++) {
		if (!PickPolyphony(order, &next, slots, kSlotFullChord))
			break;
	}
	for (int32 round = 0; round < monophonic; round++) {
		if (!PickPolyphony(order, &next, slots, kSlotMonophonic))
			break;
	}
	if (chordNotes < 0)
		chordNotes = 0;
	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fLink != kSlotOwnNotes || slot.fPolyphony != kSlotUndecided)
			continue;
		int32 notes = PartialCount(partialMask);
		// The cap may leave 1, which equals kSlotMonophonic, so ChooseNotes then treats the slot
		// as monophonic.
		slot.fPolyphony = notes < chordNotes ? notes : chordNotes;
	}
}

void SetSlotLengths(int32 count, RhythmSlot* slots, int32 length, int32 mode)
{
	if (count < 1)
		return;
	if (mode >= 2) {
		// Mode 2 gives 256 ticks, mode 3 gives 128, and mode 10 gives 1. Capping the shift at 9
		// makes higher modes give 0 and keeps the shift within the width of the type.
		int32 shift = mode - 2 > 9 ? 9 : mode - 2;
		for (int32 i = 0; i < count; i++)
			slots[i].fLength = 256 >> shift;
		return;
	}
	int32 shortest = 0;
	for (int32 i = 0; i < count; i++) {
		int32 next = i + 1 < count ? slots[i + 1].fStart : length;
		int32 distance = next - slots[i].fStart;
		if (mode == 0)
			slots[i].fLength = distance;
		if (i == 0 || distance < shortest)
			shortest = distance;
	}
	if (mode != 1)
		return;
	if (shortest > kLongestEqualLength)
		shortest = kLongestEqualLength;
	for (int32 i = 0; i < count; i++)
		slots[i].fLength = shortest;
}

void ChooseNotes(int32 count, RhythmSlot* slots, int32 length, float chordShare,
	uint32 selectionHints, int32 chordNotes)
{
	(void)length;
	if (chordNotes < 0)
		chordNotes = 0;
	if (chordNotes > kRhythmSlotMaxNotes)
		chordNotes = kRhythmSlotMaxNotes;
	// Counts the unlinked slots that got their notes in the first two passes, so that the rest can
	// be found by subtraction.
	int32 handled = 0;

	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fPolyphony != kSlotFullChord || slot.fLink != kSlotOwnNotes)
			continue;
		// A full chord writes indexes 0 to 6 whatever chordNotes is, and takes no draw.
		for (int32 index = 0; index < 7; index++)
			AddNote(&slot, index, 0, kChordNoteFlags);
		handled++;
	}

	float weights[kRhythmSlotMaxNotes];
	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fPolyphony == kSlotFullChord || slot.fPolyphony == kSlotMonophonic
			|| slot.fLink != kSlotOwnNotes)
			continue;
		for (int32 k = 0; k < chordNotes; k++)
			weights[k] = DrawFraction();
		for (int32 note = 0; note < slot.fPolyphony; note++) {
			int32 best = -1;
			for (int32 k = 0; k < chordNotes; k++) {
				if (weights[k] > kSlotExcluded && (best < 0 || weights[k] > weights[best]))
					best = k;
			}
			if (best < 0)
				break;
			AddNote(&slot, best, 0, kChordNoteFlags);
			// Excluding the chosen index keeps the notes of one slot distinct. If the chord runs
			// out of notes, the loop above ends early.
			weights[best] = kSlotExcluded;
		}
		handled++;
	}

	// Special notes for the monophonic positions.
	struct Special {
		int32 fIndex;
		int32 fOffset;
		uint32 fFlags;
	};
	Special specials[4];
	int32 specialCount = 0;
	if ((selectionHints & kHintBassNote) != 0)
		specials[specialCount++] = {0, 0, kBassNoteFlags};
	if ((selectionHints & kHintTopNote) != 0)
		specials[specialCount++] = {-1, 0, kTopChordNoteFlags};
	if ((selectionHints & kHintBelowTopNote) != 0)
		specials[specialCount++] = {-1, -1, kTopChordNoteFlags};
	if ((selectionHints & kHintAboveTopNote) != 0)
		specials[specialCount++] = {-1, 1, kTopChordNoteFlags};

	int32 open = CountUnlinkedSlots(count, slots) - handled;
	// Special notes take half the open slots, rounded up, but at least one slot per special if
	// there is room. With 5 open and two specials, 3 picks cycle as first, second, first.
	int32 picks = (open + 1) / 2;
	if (picks < specialCount)
		picks = specialCount;
	if (picks > open)
		picks = open;
	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fPolyphony == kSlotMonophonic && slot.fLink == kSlotOwnNotes
			&& slot.fNoteCount == 0)
			slot.fWeight = DrawFraction();
		else
			slot.fWeight = kSlotExcluded;
	}
	if (specialCount > 0) {
		// Each pick takes the slot of the largest weight left out of the choice.
		std::vector<int32> order;
		OrderByLargestWeight(count, slots, &order);
		for (int32 pick = 0; pick < picks && (size_t)pick < order.size(); pick++) {
			int32 best = order[(size_t)pick];
			const Special& special = specials[pick % specialCount];
			AddNote(&slots[best], special.fIndex, special.fOffset, special.fFlags);
			slots[best].fWeight = kSlotExcluded;
		}
		open -= picks;
	}

	// Chord and scale notes for the rest.
	int32 scaleNotes = RoundFraction(count, 1.0f - chordShare);
	int32 chordCount = open - scaleNotes;
	if (chordCount < 0)
		chordCount = 0;
	if (scaleNotes > open)
		scaleNotes = open;
	if (scaleNotes + chordCount < 1)
		return;

	float threshold = NthLargestWeight(count, slots, chordCount);
	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fWeight <= kSlotExcluded || slot.fWeight < threshold)
			continue;
		slot.fWeight = kSlotExcluded;
		AddNote(&slot, ScaleIndex(chordNotes, DrawFraction()), 0, kChordNoteFlags);
		AvoidRepeat(slots, i, chordNotes);
	}
	// Slots given chord notes are excluded by now, so the threshold is computed afresh over what
	// remains.
	threshold = NthLargestWeight(count, slots, scaleNotes);
	for (int32 i = 0; i < count; i++) {
		RhythmSlot& slot = slots[i];
		if (slot.fWeight <= kSlotExcluded || slot.fWeight < threshold)
			continue;
		slot.fWeight = kSlotExcluded;
		int32 index = ScaleIndex(chordNotes, DrawFraction());
		float v = DrawFraction();
		int32 offset;
		// The lowest chord note mostly moves down and the highest mostly up, widening the range;
		// inner notes go one step either way. For index 0, a draw of 0.5 gives -1.
		if (index == 0)
			offset = v < 0.33f ? -2 : v < 0.66f ? -1 : 1;
		else if (index == chordNotes - 1)
			offset = v < 0.33f ? 2 : v < 0.66f ? 1 : -1;
		else
			offset = v < 0.5f ? 1 : -1;
		AddNote(&slot, index, offset, kScaleNoteFlags);
		AvoidRepeat(slots, i, chordNotes);
	}
}

int32 SetEventLengthsToNext(Phrase* phrase, int32 length)
{
	int32 count = phrase->CountEvents();
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		// Events must be in start order. Starts 0, 256 and 640 with a length of 1024 become
		// lengths 256, 384 and 384.
		int32 next = i + 1 < count ? phrase->GetEvent(i + 1)->fStart : length;
		event->fLength = next - event->fStart;
	}
	return count;
}
