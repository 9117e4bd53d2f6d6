// "Staccato-Legato", "Swing", "Strumming", "Quantize" and "Humanize": definitions and apply
// functions.
#include "TimingVariations.h"

#include <algorithm>
#include <cstdlib>

#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"
#include "phrases/TickGrid.h"

#include "VariationDefinition.h"
#include "VariationRegistry.h"

namespace {

// Retimes notes in place: each apply function walks the placements of its target and rewrites
// starts, lengths or grid offsets in the rendered phrases. Staccato-legato, swing and strumming
// read their slider at a note's track tick, so an automated value can change within a placement;
// quantize and humanize read theirs once, at the placement's position. Parameters are addressed by
// index, so the constants below must match the order in which the define functions append them.
constexpr int32 kLane = kDefaultLaneHeight;

// "Staccato-Legato"
constexpr int32 kStaccatoLegatoParam = 0;
// Staccato at full strength makes every note this long.
constexpr int32 kStaccatoLength = 64;

// "Swing"
constexpr int32 kSwingDivisionParam = 0;
constexpr int32 kSwingAmountParam = 1;
// At amount 100 a swung note moves by half a beat.
constexpr int32 kSwingFullDelay = 128;
// Four beats of 256 ticks. Masking also wraps negative positions: -256 becomes 768.
constexpr uint32 kBarMask = 1023;
constexpr uint32 kTripletCycleMask = 511;
// A triplet phase this close around the second interval counts as on it.
constexpr uint32 kTripletHitLow = 249;
// Phases grow by 1.5 per scaled tick, so the window takes scaled ticks 166 to 175, around the
// exact 170.67 that no whole tick can hit.
constexpr uint32 kTripletHitHigh = 263;

// "Strumming"
constexpr int32 kStrummingParam = 0;
// Turns a slider value of 100 into 0.2 beats, or 51 whole ticks between neighbouring chord notes.
constexpr float kStrummingScale = 0.002f;
// Size of the stack array in StrumPlacement; chord notes beyond it are not delayed.
constexpr int32 kMaxStrumNotes = 128;

// "Quantize"
constexpr int32 kQuantizeSelectionParam = 0;
constexpr int32 kQuantizeAmountParam = 1;
// Items below this lie on plain power-of-two grids from tick 0.
constexpr int32 kFirstTupletItem = 5;

struct QuantizeGrid {
	int32 fTicks;
	int32 fGroupBeats;
};

// Indexed by the value of the selection menu, so rows and menu items must keep the same order. A
// tuplet row holds the ticks of its group divided by the notes in it, rounded down: a triplet over
// 2 beats is 512 / 3 = 170, a 5:3 quintuplet 768 / 5 = 153.
const QuantizeGrid kQuantizeGrids[] = {
	{256, 0},
	{128, 0},
	{64, 0},
	{32, 0},
	{16, 0},
	{384, 3},
	{170, 2},
	{85, 1},
	{192, 3},
	{153, 3},
	{204, 4},
	{146, 4},
	{219, 6},
};

constexpr int32 kQuantizeGridCount = (int32)(sizeof(kQuantizeGrids) / sizeof(kQuantizeGrids[0]));

// "Humanize"
constexpr int32 kHumanizeParam = 0;
// At amount 100 a note moves by at most a quarter beat.
constexpr float kHumanizeFullOffset = 64.0f;

// #pragma mark - Staccato-Legato

// The end point of legato for event index of a single placement, in phrase ticks.
int64 LegatoEndInPlacement(PlacedPhrase* placement, int32 index)
{
	const Phrase& phrase = *placement->GetRendered();
	const PhraseEvent& event = phrase.Events()[index];
	int64 end = (int64)event.fStart + event.fLength;
	// Takes the first later event in list order that starts at or after this note's end, passing
	// over notes that overlap it. A note from 0 to 100 with followers at 0, 64 and 256 gets 256.
	for (int32 j = index + 1; j < phrase.CountEvents(); j++) {
		if (phrase.Events()[j].fStart >= end)
			return phrase.Events()[j].fStart;
	}
	// A phrase that fits any length ends where its placement ends.
	if (phrase.Length() < 1)
		return placement->GetLength();
	return phrase.Length();
}

// The end point of legato for an event of placement which of a track's list, in track ticks:
// the earliest later note by grid position, in this placement or the following ones.
int64 LegatoEndInList(const Modificator* self, void* target, int32 which, int32 index)
{
	PlacedPhrase* placement = VariationTargetAt(self, target, which);
	const Phrase& phrase = *placement->GetRendered();
	const PhraseEvent& event = phrase.Events()[index];
	int64 position = placement->GetPosition();
	int64 grid = event.GridPosition();
	// Which notes are later is judged by grid position, but the end returned is a note's actual
	// start. Chord notes that share a grid position therefore never end one another.
	int64 trackGrid = grid + position;

	bool found = false;
	int64 end = 0;
	for (int32 j = index + 1; j < phrase.CountEvents(); j++) {
		const PhraseEvent& later = phrase.Events()[j];
		if ((int64)later.GridPosition() <= grid)
			continue;
		int64 time = later.fStart + position;
		if (!found || time < end) {
			end = time;
			found = true;
		}
	}
	int32 count = CountVariationTargets(self, target);
	for (int32 k = which + 1; k < count; k++) {
		PlacedPhrase* next = VariationTargetAt(self, target, k);
		if (next == nullptr)
			continue;
		int64 nextPosition = next->GetPosition();
		// This stop relies on placements being ordered by position and on starts not being
		// negative: a placement beginning after the end already found then has no earlier note to
		// offer.
		if (found && nextPosition > end)
			break;
		const Phrase& nextPhrase = *next->GetRendered();
		for (int32 j = 0; j < nextPhrase.CountEvents(); j++) {
			const PhraseEvent& later = nextPhrase.Events()[j];
			if ((int64)later.GridPosition() + nextPosition <= trackGrid)
				continue;
			int64 time = later.fStart + nextPosition;
			if (!found || time < end) {
				end = time;
				found = true;
			}
		}
	}
	if (!found)
		end = position + placement->GetEffectiveLength();
	return end;
}

// Changes only lengths, so the starts read by the legato search stay as they were while the loop
// runs. The slider is a percentage of the way to kStaccatoLength when negative, or to the legato
// end when positive.
void StaccatoLegatoPlacement(Modificator* self, void* target, int32 which)
{
	PlacedPhrase* placement = VariationTargetAt(self, target, which);
	if (placement == nullptr)
		return;
	bool list = VariationTargetIsList(self);
	int32 position = placement->GetPosition();
	Phrase* phrase = placement->GetRendered();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		int32 time = VariationTrackTick(position, event->fStart);
		float v = GetClampedParamValue(self, kStaccatoLegatoParam, time);
		// At -50 a note of 256 loses half of its 192 ticks above 64 and becomes 160. A shorter
		// note grows instead: 32 becomes 64 at -100.
		if (v < 0.0f) {
			event->fLength = TruncateTicks((double)event->fLength
				+ (double)((float)(event->fLength - kStaccatoLength) * v / 100.0f));
		} else if (v > 0.0f) {
			int64 end;
			int64 from;
			if (list) {
				end = LegatoEndInList(self, target, which, i);
				from = (int64)event->fStart + position;
			} else {
				end = LegatoEndInPlacement(placement, i);
				from = event->fStart;
			}
			// Negative when the note sounds past the end, and legato then shortens it. A note of
			// 100 ticks with a gap of 156 becomes 178 at 50.
			float gap = (float)(end - from - event->fLength);
			int32 length = TruncateTicks((double)event->fLength + (double)(gap * v / 100.0f));
			// A later note by grid position can start before this one when notes were moved
			// off the grid; the note then still sounds, as briefly as possible.
			event->fLength = std::max(length, (int32)1);
		}
	}
}

// #pragma mark - Swing

// The phase of a track grid position within one four-beat bar of the division.
uint32 SwingPhase(int32 division, int32 gridPosition)
{
	uint32 p = (uint32)gridPosition;
	// Scaling puts the second and fourth intervals of a straight division on 256 and 768 whatever
	// their real size: with half beats, tick 128 gives 256 and tick 384 gives 768.
	switch (division) {
		case 2:
			return (p * 2) & kBarMask;
		case 4:
			return (p * 4) & kBarMask;
		case 6:
			return (p * 8) & kBarMask;
		case 8:
			return (p * 16) & kBarMask;
		case 1:
		case 3:
		case 5:
		case 7:
		case 9: {
			uint32 factor = 1u << ((division - 1) / 2);
			uint32 x = (p * factor) & kTripletCycleMask;
			// Three triplets fill 512 scaled ticks, so a factor of 1.5 makes each one 256. In
			// division 1, ticks 170 and 171 give 255 and 256, and both return 256. The largest
			// result is 766, so only the second triplet of three can be swung.
			uint32 v = (3 * x) >> 1;
			if (v >= kTripletHitLow && v <= kTripletHitHigh)
				return 256;
			return v;
		}
		default:
			return p & kBarMask;
	}
}

// #pragma mark - Strumming

struct StrumNote {
	int32 fIndex;
	int16 fKey;
};

// Takes consecutive events with the same grid position as a chord, orders its notes by key and
// starts each one step after the one before. At 100 a triad is delayed by 0, 51 and 102 ticks from
// the lowest note up; negative values begin with the highest.
void StrumPlacement(Modificator* self, PlacedPhrase* placement)
{
	int32 position = placement->GetPosition();
	Phrase* phrase = placement->GetRendered();
	int32 count = phrase->CountEvents();
	StrumNote notes[kMaxStrumNotes];
	int32 i = 0;
	while (i < count) {
		PhraseEvent* first = phrase->GetEvent(i);
		if (first->fKey < 0) {
			i++;
			continue;
		}
		float v =
			GetClampedParamValue(self, kStrummingParam, VariationTrackTick(position, first->fStart))
			* kStrummingScale;
		if (v == 0.0f) {
			i++;
			continue;
		}
		// Truncation makes the step 0 at a slider value of 1, which leaves the chord unchanged.
		int32 step = TruncateTicks((double)(std::abs(v) * 256.0f));
		int32 grid = first->GridPosition();
		int32 groupEnd = i + 1;
		while (groupEnd < count && phrase->GetEvent(groupEnd)->GridPosition() == grid)
			groupEnd++;
		if (groupEnd - i < 2) {
			i++;
			continue;
		}
		int32 noteCount = 0;
		for (int32 j = i; j < groupEnd && noteCount < kMaxStrumNotes; j++) {
			int16 key = phrase->GetEvent(j)->fKey;
			if (key >= 0 && key <= 127)
				notes[noteCount++] = {j, key};
		}
		if (v > 0.0f) {
			std::sort(notes, notes + noteCount,
				[](const StrumNote& a, const StrumNote& b) { return a.fKey < b.fKey; });
		} else {
			std::sort(notes, notes + noteCount,
				[](const StrumNote& a, const StrumNote& b) { return a.fKey > b.fKey; });
		}
		for (int32 m = 0; m < noteCount; m++) {
			PhraseEvent* event = phrase->GetEvent(notes[m].fIndex);
			int32 delay = TruncateTicks((double)m * step);
			event->fStart = VariationTrackTick(event->fStart, delay);
			event->fGridOffset = VariationTrackTick(event->fGridOffset, delay);
		}
		// Steps over the whole chord, so notes just delayed are not read again as the start of a
		// group.
		i = groupEnd;
	}
}

// #pragma mark - Quantize

// The start of the group of beats that contains the track tick.
int32 GroupStart(int32 position, int32 groupBeats)
{
	// Tick 1000 lies in beat 3; with groups of 2 beats the group starts at 2 * 256 = 512. A group
	// size of 0 would divide by zero, so the plain grids must not get here.
	int64 beat = position >> 8;
	return (int32)((beat / groupBeats) * groupBeats * kTicksPerBeat);
}

// Returns a phrase tick, though tuplets are snapped on the track, counting from the group that
// contains the placement's position. With position 300 and the 384 grid, a start of 100 lies at
// track tick 400, snaps to 384 and comes back as 84.
int32 QuantizeTarget(int32 start, int32 position, int32 item)
{
	const QuantizeGrid& grid = kQuantizeGrids[item];
	if (item < kFirstTupletItem)
		return SnapTickNearest(start, grid.fTicks);
	int64 base = GroupStart(position, grid.fGroupBeats);
	int64 r = (int64)start + position - base;
	int64 g = grid.fTicks;
	// A remainder of exactly half the grid snaps down: with 170, a distance of 85 goes to 0 and 86
	// goes to 170.
	int64 snapped = r % g > (g >> 1) ? (r / g + 1) * g + base : (r / g) * g + base;
	return TruncateTicks((double)(snapped - position));
}

void QuantizePlacement(Modificator* self, PlacedPhrase* placement)
{
	int32 position = placement->GetPosition();
	int32 item = GetParamInt(self, kQuantizeSelectionParam, position);
	// Also guards the table access in QuantizeTarget, which does not check its item.
	if (item < 0 || item >= kQuantizeGridCount)
		return;
	float amount = GetClampedParamValue(self, kQuantizeAmountParam, position) / 100.0f;
	Phrase* phrase = placement->GetRendered();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		int32 snapped = QuantizeTarget(event->fStart, position, item);
		// The amount sets how much of the way is covered: at 50, a start of 100 that snaps to 128
		// moves 14 ticks to 114.
		float move = (float)((int64)snapped - event->fStart) * amount;
		int32 start = TruncateTicks((double)event->fStart + (double)TruncateTicks(move));
		// A tuplet grid point can lie before the placement: with position 100 and the 384 grid, a
		// start of 0 snaps to -100.
		event->fStart = std::max(start, (int32)0);
	}
}

// #pragma mark - Humanize

void HumanizePlacement(Modificator* self, PlacedPhrase* placement)
{
	float amount = GetClampedParamValue(self, kHumanizeParam, placement->GetPosition());
	float scale = kHumanizeFullOffset * amount / 100.0f;
	// Seeding comes before the first draw. Each event then takes one draw in list order, so adding
	// or removing an event changes which draw the later ones get.
	self->SeedRandom(kHumanizeParam);
	Phrase* phrase = placement->GetRendered();
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		// Fifteen bits give a fraction from 0 to 1, so notes move later, never earlier. At amount
		// 50, a draw of 16384 gives 16 ticks out of a possible 32.
		uint32 r = Random() & 0x7FFF;
		float d = (float)r / 32767.0f * scale;
		event->fStart = TruncateTicks((double)event->fStart + (double)d);
		event->fGridOffset = TruncateTicks(d);
	}
}

}  // namespace

// #pragma mark - Definitions

int32 QuantizeGridOfItem(int32 item)
{
	if (item < 0 || item >= kQuantizeGridCount)
		return 0;
	return kQuantizeGrids[item].fTicks;
}

int32 QuantizeGroupBeatsOfItem(int32 item)
{
	if (item < 0 || item >= kQuantizeGridCount)
		return 0;
	return kQuantizeGrids[item].fGroupBeats;
}

Modificator* DefineStaccatoLegato(Modificator* modificator)
{
	BeginVariation(modificator, "Staccato-Legato", ApplyStaccatoLegato);
	DefineVariationParam(modificator,
		{"staccatolegato", "Staccato-Legato", kParamKindSlider, -100.0f, 100.0f, 0.0f, "%.0f",
			0x1000001, 0x1F,
			"Make the notes shorter (staccato) or\nlonger until the next event (legato).\nWhen "
			"using legato, notes that end\nafter the next event will be shortened.",
			{"STAC.", " ", "LEGATO"}},
		kLane);
	return modificator;
}

// The division is appended first and the amount second, which gives them the indexes 0 and 1 that
// ApplySwing reads.
Modificator* DefineSwing(Modificator* modificator)
{
	BeginVariation(modificator, "Swing", ApplySwing);
	DefineVariationParam(modificator,
		{"division",
			"Division|Beat (1/4)|Triplet (1/4T)|Half Beat (1/8)|Half Beat Triplet (1/8T)|Quarter "
			"Beat (1/16)|Quarter Beat Triplet (1/16T)|Eighth Beat (1/32)|Eighth Beat Triplet "
			"(1/32T)|Sixteenth Beat (1/64)|Sixteenth Beat Triplet (1/64T)",
			kParamKindMenu, 0.0f, 4.0f, 0.0f, "%.0f", 0x1000001, 0x1, "Specify swing division."},
		kLane);
	DefineVariationParam(modificator,
		{"swing", "Swing", kParamKindSlider, 0.0f, 100.0f, 0.0f, "%.0f", 0x1000001, 0x1F,
			"Delays every 2nd and 4th interval\n(=division) with the amount specified.",
			{"0", "+1/4", "+1/2"}},
		kLane);
	return modificator;
}

Modificator* DefineStrumming(Modificator* modificator)
{
	BeginVariation(modificator, "Strumming", ApplyStrumming);
	DefineVariationParam(modificator,
		{"strumming", "Strumming", kParamKindSlider, -100.0f, 100.0f, 0.0f, "%.0f", 0x1000001, 0x1F,
			"Apply up or down strumming", {"DOWN", "", "UP"}},
		kLane);
	return modificator;
}

Modificator* DefineQuantize(Modificator* modificator)
{
	BeginVariation(modificator, "Quantize", ApplyQuantize);
	// The text before the first bar is the label; the thirteen names after it follow the rows of
	// kQuantizeGrids.
	DefineVariationParam(modificator,
		{"selection",
			"Quantize To|Beat|Half Beat|Quarter Beat|Eighth Beat|Sixteenth Beat|Duplets|Triplets|"
			"Eighth Note Triplets|Quadruplets|Quintuplets 5:3|Quintuplets 5:4|Septuplets "
			"7:4|Septuplets 7:6",
			kParamKindMenu, 0.0f, 12.0f, 0.0f, "%.0f", 0x1000001, 0x1, "Interval to quantize to."},
		0);
	// The default of 100 makes a fresh definition quantize fully, to whole beats while the
	// selection is still 0.
	DefineVariationParam(modificator,
		{"amount", "Amount", kParamKindSlider, 0.0f, 100.0f, 100.0f, "%.0f", 0x1000001, 0x3,
			"Amount of quantization applied to notes.", {"NONE", "", "FULL"}},
		kLane);
	return modificator;
}

Modificator* DefineHumanize(Modificator* modificator)
{
	BeginVariation(modificator, "Humanize", ApplyHumanize);
	DefineVariationParam(modificator,
		{"amount", "Amount", kParamKindSlider, 0.0f, 100.0f, 0.0f, "%.0f", 0x1000001, 0x3,
			"The maximum offset that can be added\nto note positions.", {"NONE", "1/8", "1/4"}},
		kLane);
	return modificator;
}

// #pragma mark - Apply functions

int32 ApplyStaccatoLegato(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self == nullptr)
		return 0;
	int32 count = CountVariationTargets(self, target);
	// Passes the index, not the placement, because legato also looks at the placements that
	// follow.
	for (int32 k = 0; k < count; k++)
		StaccatoLegatoPlacement(self, target, k);
	return 0;
}

int32 ApplySwing(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self == nullptr)
		return 0;
	int32 count = CountVariationTargets(self, target);
	for (int32 k = 0; k < count; k++) {
		PlacedPhrase* placement = VariationTargetAt(self, target, k);
		if (placement == nullptr)
			continue;
		int32 position = placement->GetPosition();
		Phrase* phrase = placement->GetRendered();
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			PhraseEvent* event = phrase->GetEvent(i);
			int32 time = VariationTrackTick(position, event->fStart);
			float amount = GetClampedParamValue(self, kSwingAmountParam, time);
			if (amount == 0.0f)
				continue;
			int32 division = GetParamInt(self, kSwingDivisionParam, time);
			int32 grid = VariationTrackTick(position, event->GridPosition());
			uint32 phase = SwingPhase(division, grid);
			// A straight division needs an exact hit, so a note whose grid position is one tick
			// off the interval stays put. Amount 50 delays by 64 ticks.
			if (phase == 256 || phase == 768) {
				int32 delay = TruncateTicks((double)(amount * (float)kSwingFullDelay / 100.0f));
				event->fStart = VariationTrackTick(event->fStart, delay);
			}
		}
	}
	return 0;
}

int32 ApplyStrumming(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self != nullptr)
		ForEachVariationPlacement(self, target, StrumPlacement);
	return 0;
}

int32 ApplyQuantize(Modificator* self, void* target, const uint32*, const uint32*)
{
	if (self != nullptr)
		ForEachVariationPlacement(self, target, QuantizePlacement);
	return 0;
}

int32 ApplyHumanize(Modificator* self, void* target, const uint32*, const uint32*)
{
	// Without a Modificator there is no amount to read, so the notes are left alone and the result
	// is still 0.
	if (self != nullptr)
		ForEachVariationPlacement(self, target, HumanizePlacement);
	return 0;
}
