// Automatic transposition of selected phrases and the generator preview's regeneration.
#include "InspectorSupport.h"

#include <algorithm>
#include <vector>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"

namespace {

// Serves two separate commands on placed phrases. The transposition orders the caller's list with
// this comparison, lays a line through the highest keys of the first and last placement and shifts
// those between towards it. The regeneration takes the preview's phrase through a fixed sequence:
// set flags and seeds, generate in the reference track's context, resolve the notes against chord
// and scale, then fit the view to the result.
bool ComesFirst(PlacedPhrase* a, PlacedPhrase* b)
{
	if (a->GetPosition() != b->GetPosition())
		return a->GetPosition() < b->GetPosition();
	return a->GetEffectiveLength() < b->GetEffectiveLength();
}

}  // namespace

void AutoTransposeSelectedPhrases(PList* placements, int32 transposeMode)
{
	if (placements == nullptr || placements->CountItems() == 0)
		return;
	std::vector<PlacedPhrase*> sorted;
	sorted.reserve((size_t)placements->CountItems());
	for (int32 i = 0; i < placements->CountItems(); i++)
		sorted.push_back(static_cast<PlacedPhrase*>(placements->ItemAt(i)));
	// Stable, so placements equal in position and length keep the order they had in the list.
	std::stable_sort(sorted.begin(), sorted.end(), ComesFirst);
	// The caller's own list is rewritten in sorted order, which happens even when there are too
	// few placements to transpose.
	placements->MakeEmpty();
	for (PlacedPhrase* placement : sorted)
		placements->AddItem(placement);
	if (sorted.size() < 3)
		return;
	PlacedPhrase* first = sorted.front();
	PlacedPhrase* last = sorted.back();
	const int32 p0 = first->GetPosition();
	const int32 pN = last->GetPosition();
	// A line needs two positions to run between.
	if (pN == p0)
		return;
	const float k0 = (float)first->GetRendered()->GetHighestKey();
	const float kN = (float)last->GetRendered()->GetHighestKey();
	// Keys per beat. With highest keys 60 and 72 eight beats apart the slope is 1.5, and a
	// placement four beats after the first gets the target 66.
	const float slope = (kN - k0) / ((float)(pN - p0) / kTicksPerBeat);
	for (size_t i = 1; i + 1 < sorted.size(); i++) {
		PlacedPhrase* placement = sorted[i];
		const float target = k0 + (float)(placement->GetPosition() - p0) / kTicksPerBeat * slope;
		const int32 amount = placement->AutoTransposeToTopKey(target, transposeMode);
		// The amount is worked out first and applied here in the same mode, since a number of
		// steps only has meaning together with its mode.
		placement->SetTranspose(amount, transposeMode);
		if (Track* track = dynamic_cast<Track*>(placement->GetTrack()))
			track->InvalidateAll();
	}
}

void RegeneratePreviewPhrase(PhraseEditorElement* preview, bool seedsFixed, PlacedPhrase* reference)
{
	if (preview == nullptr || reference == nullptr)
		return;
	// Only the first placement is regenerated; the reference merely supplies track, composition
	// and position.
	PlacedPhrase* phrase = preview->PhraseAt(0);
	Track* track = dynamic_cast<Track*>(reference->GetTrack());
	Composition* composition =
		track != nullptr ? dynamic_cast<Composition*>(track->Composition()) : nullptr;
	if (phrase == nullptr || composition == nullptr)
		return;
	Phrase* source = phrase->GetPhrase();
	// Set on the shared source phrase before Generate runs, as are the seed settings below.
	source->AddFlags(kPhraseRegenerate);
	if (Modificator* generator = source->GetGenerator())
		(void)generator->SetSeedsFixed(seedsFixed);
	// The rhythm generator counts only while the phrase's flag says it is in use.
	if (Modificator* rhythm = source->GetRhythmGenerator();
		rhythm != nullptr && (source->Flags() & kPhraseHasRhythmGenerator) != 0)
		(void)rhythm->SetSeedsFixed(seedsFixed);
	phrase->ResetKeyRange();

	StructureUnit* unit = composition->UnitAtClamped(reference->GetPosition());
	const uint32* tags = nullptr;
	const uint32* values = nullptr;
	track->BuildGeneratorContext(&tags, &values, unit, nullptr, phrase);
	phrase->Generate(tags, values);
	const int32 length = phrase->GetLength();
	if (unit != nullptr) {
		// A copy, so ResolveNotes gets a chord of its own; a unit without an inherited chord gives
		// a default one, and a missing scale is replaced in the same way.
		Chord chord = unit->InheritedChord() != nullptr ? *unit->InheritedChord() : Chord();
		Scale* scale = unit->InheritedScale();
		Scale none;
		phrase->ResolveNotes(0, length, &chord, scale != nullptr ? scale : &none, false, false,
			false);
	}
	preview->UpdateNoteRange();
	// The time range ends on a whole beat.
	preview->SetTimeRange(phrase->GetPosition(),
		phrase->GetPosition() + SnapTickUp(length, kTicksPerBeat));
	preview->ResetFittedFrame();
	preview->Invalidate(false);
}
