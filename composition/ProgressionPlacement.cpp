// Progression placement on the structure.
#include "ProgressionPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "music/ChordProgression.h"
#include "phrases/ProgramRandom.h"

#include "SongStructure.h"
#include "StructureUnit.h"

namespace {

// Divides a number of beats among the chords of a progression and writes the result as child
// units. PlaceProgressionOnStructure chooses lengths by meter, replaces the children and then has
// the owning SongStructure update itself; PlaceProgressionOnSections cuts the progression into
// parts and sends each through that same function. The picks write a mark into the weights they
// are given, so each layout works on its own copy of the chords' consonances. Ties and splits draw
// on Random(), so one input can give different layouts.
constexpr int32 kTicksPerBeat = 256;
// A random section is drawn anew when it already has an extra chord; after this many draws the
// first free one is taken, so the division always ends.
constexpr int32 kMaxSectionDraws = 1000;

// A random index below count: (r / 32767) x count with r the low 15 bits of the generator.
int32 RandomIndex(int32 count)
{
	int32 r = int32(Random() & 0x7FFF);
	// r can be 32767, which gives exactly count, so the next line pulls that case back: with count
	// 4, r = 16384 gives 2 and r = 32767 gives 4, returned as 3. A count of 0 would return -1, so
	// callers pass at least 1.
	int32 index = int32(double(r) / 32767.0 * double(count));
	return index >= count ? count - 1 : index;
}

// Both ends are included: the result runs from 0.0 up to and including 1.0.
double RandomUnit()
{
	return double(Random() & 0x7FFF) / 32767.0;
}

// The cap keeps every index within the fixed tables of kMaxPlacedChords entries; code here that
// walks a progression takes its count from this function.
int32 CountOf(const ChordProgression* progression)
{
	int32 count = progression->CountChords();
	return count > kMaxPlacedChords ? kMaxPlacedChords : count;
}

// Consonance is the weight: spare beats go to the most consonant chords, and the least consonant
// are the first to be squeezed.
void InitWeights(const ChordProgression* progression, int32 count, float* weights)
{
	for (int32 i = 0; i < count; i++)
		weights[i] = progression->ChordAt(i)->GetConsonance();
}

int32 NeighbourOf(int32 index)
{
	// Index 0 has no chord before it and pairs with 1, which does not exist for a single chord;
	// callers compare the result with count before using it.
	return index == 0 ? 1 : index - 1;
}

// 4/4: powers of two beats, squeezed by merging neighbours when the song is short for them.
void LengthsInDuple(const ChordProgression* progression, int32 count, int32 beats, int32* lengths)
{
	float weights[kMaxPlacedChords] = {};
	InitWeights(progression, count, weights);
	// With fewer beats than chords the lengths stay at the caller's one beat each, and the placing
	// loop drops the chords that no longer fit.
	if (count > beats)
		return;
	// m becomes the largest power of two for which count chords of m beats still fit: 3 chords in
	// 16 beats give 4, as 8 each would need 24.
	int32 m = 1;
	while (int64(m) * 2 * count <= beats)
		m *= 2;
	// When m beats each would fill less than about three quarters of the song, it starts from 2m
	// and shortens pairs. 5 chords in 16 beats: m is 2 and fills 10, so all get 4, which is 20,
	// and one pair of 4 + 4 becomes 1 + 3 or 2 + 2 to give 16.
	if (m * count - beats / 2 < beats / 4) {
		int32 k = 2 * m;
		for (int32 i = 0; i < count; i++)
			lengths[i] = k;
		int32 excess = k * count - beats;
		while (excess > 0) {
			// Each pick marks its weight, so even when the pair is rejected below the loop ends
			// after at most count picks.
			int32 picked = PickRandomLowestWeight(weights, count);
			if (picked < 0)
				break;
			int32 neighbour = NeighbourOf(picked);
			// Only a pair in which both chords still have the full k beats is squeezed; a chord
			// shortened earlier is left as it is.
			if (neighbour >= count || lengths[picked] != k || lengths[neighbour] != k)
				continue;
			if (k == 2) {
				lengths[picked] = 1;
				lengths[neighbour] = 1;
			} else if (RandomUnit() < 0.5) {
				lengths[picked] = 1;
				lengths[neighbour] = k - 1;
			} else {
				lengths[picked] = k / 2;
				lengths[neighbour] = k / 2;
			}
			// In each of the three splits a pair goes from 2k beats to k.
			excess -= k;
		}
		return;
	}
	for (int32 i = 0; i < count; i++)
		lengths[i] = m;
	// Fewer than m * count beats are left here, so there are at most count picks. 3 chords in 16
	// beats: 12 are used, and the most consonant chord takes the other 4 for a length of 8.
	for (int32 left = beats - m * count; left > 0; left -= m)
		lengths[PickRandomHighestWeight(weights, count)] += m;
}

// 3/4: multiples of three beats, squeezed into pairs of 2 + 1 (or halves) when short.
void LengthsInTriple(const ChordProgression* progression, int32 count, int32 beats, int32* lengths)
{
	float weights[kMaxPlacedChords] = {};
	InitWeights(progression, count, weights);
	if (count >= beats)
		return;
	int32 k = 3;
	if (3 * count <= beats) {
		int32 h = 3;
		while (int64(h) * 2 * count <= beats)
			h *= 2;
		// Compares the steps needed to lengthen from h with those to shorten from 2h; a tie
		// lengthens. 4 chords in 18 beats: h is 3, both sides give 2, so two chords grow to 6
		// beats and two keep 3.
		if ((beats - h * count) / h <= (2 * h * count - beats) / h) {
			for (int32 i = 0; i < count; i++)
				lengths[i] = h;
			for (int32 left = beats - h * count; left > 0; left -= h)
				lengths[PickRandomHighestWeight(weights, count)] += h;
			return;
		}
		k = 2 * h;
	}
	for (int32 i = 0; i < count; i++)
		lengths[i] = k;
	int32 excess = k * count - beats;
	while (excess > 0) {
		int32 picked = PickRandomLowestWeight(weights, count);
		if (picked < 0)
			break;
		int32 neighbour = NeighbourOf(picked);
		if (neighbour >= count || lengths[picked] != k || lengths[neighbour] != k)
			continue;
		// The split goes by position and not by which chord was picked, so that the longer part of
		// a 2 + 1 pair comes first.
		int32 earlier = std::min(picked, neighbour);
		int32 later = std::max(picked, neighbour);
		if (k == 3) {
			lengths[earlier] = 2;
			lengths[later] = 1;
		} else {
			lengths[earlier] = k / 2;
			lengths[later] = k / 2;
		}
		excess -= k / 2;
	}
}

// The owner's cached unit may still point to one of the deleted children, so StructureChanged must
// follow before anything reads it.
void DeleteChildren(StructureUnit* unit)
{
	PList* children = unit->Children();
	if (children == nullptr)
		return;
	for (int32 i = 0; i < children->CountItems(); i++)
		delete static_cast<StructureUnit*>(children->ItemAt(i));
	children->MakeEmpty();
}

void StructureChanged(StructureUnit* unit)
{
	SongStructure* owner = unit->Owner();
	if (owner == nullptr)
		return;
	// The flags have to be set first, because UpdateStructure does no work while they are clear. A
	// unit without an owner returns above and has no layout to refresh.
	owner->InvalidateStructure();
	owner->InvalidateLayout();
	owner->UpdateStructure();
}

}  // namespace

void PlaceProgressionOnStructure(const ChordProgression* progression, StructureUnit* unit,
	int32 beats, int32, int32)
{
	if (progression == nullptr || unit == nullptr)
		return;
	if (beats < 0) {
		AssignProgressionToChildren(progression, unit);
		return;
	}
	int32 count = CountOf(progression);
	// A fragment's children would stand below the deepest level a song file keeps.
	if (count == 0 || unit->fDepth >= kUnitDepthFragment)
		return;
	// A part of a beat is dropped: 1000 ticks count as 3 beats.
	int32 length = beats == 0 ? unit->fLength / kTicksPerBeat : beats;
	if (length < 0)
		length = 0;

	int32 lengths[kMaxPlacedChords] = {};
	// One beat each is what remains for meters other than 3 and 4. The last chord then takes the
	// rest: 3 chords over 8 beats in such a meter get 1, 1 and 6.
	for (int32 i = 0; i < count; i++)
		lengths[i] = 1;
	int32 meter = unit->InheritedBeatsPerBar();
	if (meter == 4)
		LengthsInDuple(progression, count, length, lengths);
	else if (meter == 3)
		LengthsInTriple(progression, count, length, lengths);

	DeleteChildren(unit);
	int32 position = 0;
	// Chords that would start at or after the end get no fragment: 6 chords over 4 beats leave
	// four fragments of one beat. With a length of 0 the old children are gone and none replace
	// them.
	for (int32 i = 0; i < count && position < length; i++) {
		StructureUnit* fragment = new StructureUnit();
		fragment->fChord.CopyNotesFrom(*progression->ChordAt(i));
		bool last = i == count - 1;
		// The last chord is given what is left instead of its computed length, which absorbs any
		// rounding of the lengths before it.
		fragment->fLength = (last ? length - position : lengths[i]) * kTicksPerBeat;
		char name[16];
		snprintf(name, sizeof(name), "M%d", i);
		fragment->SetName(name);
		unit->AppendChild(fragment);
		position += lengths[i];
	}
	StructureChanged(unit);
}

void AssignProgressionToChildren(const ChordProgression* progression, StructureUnit* unit)
{
	if (progression == nullptr || unit == nullptr || unit->Children() == nullptr)
		return;
	int32 chords = CountOf(progression);
	int32 children = unit->CountChildren();
	if (chords == 0 || children == 0)
		return;
	// With no more children than chords, each child takes the chord of its own index and the later
	// chords go unused.
	if (children <= chords) {
		for (int32 j = 0; j < children; j++)
			unit->ChildAt(j)->fChord.CopyNotesFrom(*progression->ChordAt(j));
		StructureChanged(unit);
		return;
	}
	// Runs of consecutive children per chord; the chord whose run is longest in beats takes one
	// more child until every child has a chord.
	std::vector<int32> runs(size_t(chords), 1);
	for (int32 assigned = chords; assigned < children; assigned++) {
		int32 best = 0;
		int32 bestWeight = -1;
		int32 first = 0;
		for (int32 c = 0; c < chords; c++) {
			int32 weight = 0;
			// The runs add up to assigned, which is below children here, so the index stays in
			// range.
			for (int32 j = first; j < first + runs[size_t(c)]; j++)
				weight += unit->ChildAt(j)->fLength / kTicksPerBeat;
			// The strict comparison gives a tie to the earlier chord, and starting from -1 lets a
			// run of zero beats qualify.
			if (weight > bestWeight) {
				bestWeight = weight;
				best = c;
			}
			first += runs[size_t(c)];
		}
		runs[size_t(best)]++;
	}
	int32 child = 0;
	for (int32 c = 0; c < chords; c++) {
		for (int32 r = 0; r < runs[size_t(c)]; r++)
			unit->ChildAt(child++)->fChord.CopyNotesFrom(*progression->ChordAt(c));
	}
	StructureChanged(unit);
}

void PlaceProgressionOnSections(const ChordProgression* progression, StructureUnit* unit,
	int32 beats, bool wholePerSection)
{
	if (progression == nullptr || unit == nullptr || unit->Children() == nullptr)
		return;
	StructureUnit* sections[kMaxPlacedChords] = {};
	int32 sectionCount = 0;
	for (int32 i = 0; i < unit->CountChildren() && sectionCount < kMaxPlacedChords; i++) {
		StructureUnit* child = unit->ChildAt(i);
		// References are passed over, so only units with content of their own receive fragments.
		if (child->IsReal())
			sections[sectionCount++] = child;
	}
	int32 chords = CountOf(progression);
	if (sectionCount == 0 || chords == 0)
		return;
	if (wholePerSection) {
		for (int32 s = 0; s < sectionCount; s++)
			PlaceProgressionOnStructure(progression, sections[s], beats, 1, 16);
		return;
	}

	float shares[kMaxPlacedChords] = {};
	if (chords == sectionCount) {
		for (int32 s = 0; s < sectionCount; s++)
			shares[s] = 1.0f;
	} else if (chords > sectionCount) {
		int32 each = chords / sectionCount;
		bool extra[kMaxPlacedChords] = {};
		for (int32 s = 0; s < sectionCount; s++)
			shares[s] = float(each);
		// The remainder is smaller than the number of sections, so a section without an extra
		// chord can be found each time. 10 chords over 4 sections: 2 each, and two different
		// sections get a third.
		for (int32 left = chords - sectionCount * each; left > 0; left--) {
			int32 drawn = RandomIndex(sectionCount);
			for (int32 draws = 1; extra[drawn] && draws < kMaxSectionDraws; draws++)
				drawn = RandomIndex(sectionCount);
			for (int32 s = 0; extra[drawn] && s < sectionCount; s++)
				drawn = s;
			extra[drawn] = true;
			shares[drawn] += 1.0f;
		}
	} else {
		float weights[kMaxPlacedChords] = {};
		InitWeights(progression, chords, weights);
		int32 sectionsOf[kMaxPlacedChords] = {};
		for (int32 c = 0; c < chords; c++)
			sectionsOf[c] = 1;
		// Once each chord has been picked, the pick answers 0 and the first chord takes the rest:
		// 2 chords over 7 sections end with 5 and 2 sections.
		for (int32 left = sectionCount - chords; left > 0; left--)
			sectionsOf[PickRandomHighestWeight(weights, chords)]++;
		int32 s = 0;
		for (int32 c = 0; c < chords; c++) {
			for (int32 r = 0; r < sectionsOf[c]; r++)
				shares[s++] = 1.0f / float(sectionsOf[c]);
		}
	}

	float position = 0.0f;
	for (int32 s = 0; s < sectionCount; s++) {
		ChordProgression part;
		// The 0.01 keeps a sum of fractions that lands just below a whole number from pointing to
		// the chord before. Shares 0.5, 0.5, 1 start at chords 0, 0 and 1.
		int32 first = int32(position + 0.01f);
		// A fraction rounds up to one chord, so sections that share a chord each get it whole.
		int32 take = int32(std::ceil(shares[s]));
		for (int32 c = first; c < first + take && c < chords; c++)
			part.AddChord(*progression->ChordAt(c));
		position += shares[s];
		PlaceProgressionOnStructure(&part, sections[s], beats, 1, 16);
	}
}

// Weight picks

int32 PickHighestWeight(float* weights, int32 n)
{
	int32 best = -1;
	for (int32 i = 0; i < n; i++) {
		if (weights[i] > -100.0f && (best < 0 || weights[i] > weights[best]))
			best = i;
	}
	if (best >= 0)
		weights[best] = -1000.0f;
	return best;
}

int32 PickLowestWeight(float* weights, int32 n)
{
	int32 best = -1;
	for (int32 i = 0; i < n; i++) {
		if (weights[i] < 100.0f && (best < 0 || weights[i] < weights[best]))
			best = i;
	}
	if (best >= 0)
		weights[best] = 1000.0f;
	return best;
}

namespace {

// One of the indices holding the extreme weight, drawn at random; -1 when none qualifies.
int32 PickRandomExtreme(float* weights, int32 n, bool highest)
{
	if (n <= 0)
		return -1;
	float extreme = 0.0f;
	int32 candidates = 0;
	for (int32 i = 0; i < n; i++) {
		bool qualifies = highest ? weights[i] > -100.0f : weights[i] < 100.0f;
		if (!qualifies)
			continue;
		// A new extreme restarts the count of ties at one; the second pass then walks to the drawn
		// tie. For the highest of 3, 5, 5, 1 there are two candidates, and a draw of 1 picks index
		// 2.
		if (candidates == 0 || (highest ? weights[i] > extreme : weights[i] < extreme)) {
			extreme = weights[i];
			candidates = 1;
		} else if (weights[i] == extreme) {
			candidates++;
		}
	}
	if (candidates == 0)
		return -1;
	// The generator advances even when there is only one candidate.
	int32 chosen = RandomIndex(candidates);
	for (int32 i = 0; i < n; i++) {
		bool qualifies = highest ? weights[i] > -100.0f : weights[i] < 100.0f;
		if (qualifies && weights[i] == extreme && chosen-- == 0) {
			weights[i] = highest ? -1000.0f : 1000.0f;
			return i;
		}
	}
	return -1;
}

}  // namespace

int32 PickRandomHighestWeight(float* weights, int32 n)
{
	int32 picked = PickRandomExtreme(weights, n, true);
	// Answering 0 instead of -1 lets callers use the result as an index without a test.
	return picked < 0 ? 0 : picked;
}

int32 PickRandomLowestWeight(float* weights, int32 n)
{
	return PickRandomExtreme(weights, n, false);
}

void ChooseByNoisyWeight(int32* out, int32 k, int32 n, int32 m, const float* weights,
	const float* spreads, bool firstForced, bool sort)
{
	if (out == nullptr || k <= 0)
		return;
	std::vector<float> scores(size_t(n > 0 ? n : 0));
	// With m at 0 or below the scores stay 0, which also avoids the modulo by zero; slots are then
	// chosen from the lowest index up.
	for (int32 i = 0; i < n && m > 0; i++)
		scores[size_t(i)] = weights[i % m] + float(RandomUnit()) * spreads[i % m];
	if (firstForced && n > 0)
		scores[0] = 1000.0f;
	for (int32 j = 0; j < k; j++) {
		int32 best = -1;
		for (int32 i = 0; i < n; i++) {
			if (scores[size_t(i)] > -100.0f
				&& (best < 0 || scores[size_t(i)] > scores[size_t(best)]))
				best = i;
		}
		out[j] = best;
		// A score of exactly -100 fails the test above, so a slot is chosen once.
		if (best >= 0)
			scores[size_t(best)] = -100.0f;
	}
	// Missing choices sort to the front: 1, 0, -1 becomes -1, 0, 1.
	if (sort)
		std::sort(out, out + k);
}
