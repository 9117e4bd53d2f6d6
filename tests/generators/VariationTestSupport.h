// Placements with hand-made rendered notes, and lists of them, for the variation tests.
#pragma once

#include <memory>
#include <vector>

#include "framework/PList.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

namespace variationtest {

struct Note {
	int32 fStart;
	int32 fLength = 64;
	int16 fKey = 60;
	int32 fGridOffset = 0;
	float fLevel = 1.0f;
	int8 fLevelCode = -1;
};

// A placement at position whose source and rendered copies are length ticks long and whose
// rendered copy holds the notes in the given order.
inline std::unique_ptr<PlacedPhrase> MakePlacement(int32 position, int32 length,
	const std::vector<Note>& notes)
{
	auto placement = std::make_unique<PlacedPhrase>();
	placement->SetPosition(position);
	placement->SetLength(length);
	Phrase* rendered = placement->GetRendered();
	rendered->SetLength(length);
	for (const Note& note : notes) {
		PhraseEvent event;
		event.fStart = note.fStart;
		event.fLength = note.fLength;
		event.fKey = note.fKey;
		event.fGridOffset = note.fGridOffset;
		event.fLevel = note.fLevel;
		event.fLevelCode = note.fLevelCode;
		rendered->AddEvent(event);
	}
	return placement;
}

inline const PhraseEvent& RenderedAt(const PlacedPhrase& placement, int32 index)
{
	return placement.GetRendered()->Events()[index];
}

// A track's list of placements, as track rendering passes it to a track-wide variation.
class PlacementList {
public:
	PlacedPhrase* Add(std::unique_ptr<PlacedPhrase> placement)
	{
		fOwned.push_back(std::move(placement));
		fList.AddItem(fOwned.back().get());
		return fOwned.back().get();
	}

	PList* List() { return &fList; }

private:
	std::vector<std::unique_ptr<PlacedPhrase>> fOwned;
	PList fList;
};

// Applies the variation to a track's list, flagging it as track rendering does.
inline void ApplyToList(Modificator* variation, PlacementList* list)
{
	variation->fFlags |= kModificatorTargetIsList;
	variation->Apply(list->List(), nullptr, nullptr);
}

// Makes a parameter follow its envelope instead of its constant value.
inline void UseEnvelope(Modificator* variation, int32 param)
{
	variation->fParams[param].fFlags &= ~(uint32)kParamConstant;
}

}  // namespace variationtest
