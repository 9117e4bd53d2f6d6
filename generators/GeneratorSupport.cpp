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
	return length != 0 ? length : placement->GetPhrase()->Length();
}

int32 ContextBeatsPerBar(const uint32* tags, const uint32* values)
{
	int32 beats = GetContextInt(tags, values, 'Sign');
	return beats > 0 ? beats : kDefaultBeatsPerBar;
}

void CollectTargetPlacements(const Modificator* self, void* target, PList* out)
{
	if (target == nullptr || out == nullptr)
		return;
	if (self != nullptr && (self->fFlags & kModificatorTargetIsList) != 0) {
		const PList* list = static_cast<const PList*>(target);
		for (int32 i = 0; i < list->CountItems(); i++) {
			if (list->ItemAt(i) != nullptr)
				out->AddItem(list->ItemAt(i));
		}
		return;
	}
	out->AddItem(target);
}
