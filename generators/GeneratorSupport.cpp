// Shared first steps of the apply functions.
#include "GeneratorSupport.h"

#include "framework/PList.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

#include "ApplyContext.h"

namespace {

constexpr int32 kDefaultBeatsPerBar = 4;

}  // namespace

int32 GeneratorPhraseLength(PlacedPhrase* placement)
{
	if (placement == nullptr)
		return 0;
	int32 length = placement->GetLength();
	// A length of 0 means the placement sets none of its own: 0 over a phrase of 1024 ticks gives
	// 1024, while 512 stays 512.
	return length != 0 ? length : placement->GetPhrase()->Length();
}

int32 ContextBeatsPerBar(const uint32* tags, const uint32* values)
{
	int32 beats = GetContextInt(tags, values, FourCC('S', 'i', 'g', 'n'));
	return beats > 0 ? beats : kDefaultBeatsPerBar;
}

bool VariationTargetIsList(const Modificator* self)
{
	// A null self counts as the single-placement case.
	return self != nullptr && (self->fFlags & kModificatorTargetIsList) != 0;
}

// Null list entries are counted too, so this is the bound for indexes, not the number of usable
// placements.
int32 CountVariationTargets(const Modificator* self, void* target)
{
	if (target == nullptr)
		return 0;
	if (VariationTargetIsList(self))
		return static_cast<const PList*>(target)->CountItems();
	return 1;
}

PlacedPhrase* VariationTargetAt(const Modificator* self, void* target, int32 index)
{
	if (target == nullptr || index < 0)
		return nullptr;
	// The flag alone decides how the untyped target is cast, so it must agree with what the caller
	// passed.
	if (VariationTargetIsList(self))
		return static_cast<PlacedPhrase*>(static_cast<const PList*>(target)->ItemAt(index));
	return index == 0 ? static_cast<PlacedPhrase*>(target) : nullptr;
}

// Appends to what out already holds without clearing it, and skips null entries, so out may grow
// by fewer items than CountVariationTargets reports.
void CollectTargetPlacements(const Modificator* self, void* target, PList* out)
{
	if (out == nullptr)
		return;
	int32 count = CountVariationTargets(self, target);
	for (int32 i = 0; i < count; i++) {
		PlacedPhrase* placement = VariationTargetAt(self, target, i);
		if (placement != nullptr)
			out->AddItem(placement);
	}
}
