// A drag of a generator's first shown slider as the generator page's row sends it, for the tests
// that move one: the parameter, the row's code and the message of each step.
#pragma once

#include "framework/PMessage.h"
#include "phrases/Modificator.h"

namespace inspectortest {

struct SliderDrag {
	explicit SliderDrag(const Modificator* generator)
	{
		for (int32 i = 0; i < generator->fCount && index < 0; i++) {
			const int32 kind = generator->GetParam(i).fKind;
			if ((kind == kParamKindSlider || kind == kParamKindTwoValues)
				&& (generator->fParams[i].fFlags & kParamHidden) == 0)
				index = i;
		}
		if (index >= 0) {
			definition = generator->GetParam(index);
			code = definition.fKind == kParamKindSlider ? FourCC('g', 'e', '!', '!')
														: FourCC('g', 'e', '2', '!');
		}
	}

	// Step step of steps: pressed at 0, released at steps, moved in between, the value going from
	// the parameter's minimum to its maximum.
	PMessage Step(int32 step, int32 steps) const
	{
		PMessage move(code);
		move.AddInt32("cont", index);
		move.AddFloat("value",
			definition.fMinimum
				+ (definition.fMaximum - definition.fMinimum) * (float)step / (float)steps);
		move.AddInt32("event", step == 0 ? 1 : (step == steps ? 2 : 0));
		return move;
	}

	// -1 when the generator shows no slider.
	int32 index = -1;
	uint32 code = 0;
	ModificatorParam definition = {};
};

}  // namespace inspectortest
