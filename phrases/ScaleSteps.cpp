// Scale-step offsets between two keys, counted over a temporary scale.
#include "ScaleSteps.h"

#include "music/Scale.h"

#include "PhraseEvent.h"

// Expresses a key as a signed offset from another key, in semitones without intervals and
// otherwise by counting the notes of a temporary scale between the two.
bool ScaleStepOffsetBetweenKeys(int16 target, bool bass, int16 fromKey, uint32* flags, int8* index,
	int8* offset, int32 intervalCount, const int16* intervals, int32 root)
{
	*index = 0;
	if (intervalCount < 1 || intervals == nullptr) {
		*flags = (bass ? kEventBassForm : kEventChordForm) | kEventOffsetSemitones;
		*offset = (int8)(target - fromKey);
		return true;
	}
	Scale scale("noname", intervalCount, intervals);
	// Brings negative roots into 0 to 11 as well: -1 becomes 11.
	scale.SetRoot(((root % 12) + 12) % 12);
	*flags = (bass ? kEventBassForm : kEventChordForm) | kEventOffsetScaleSteps;
	*offset = 0;
	if (target == fromKey)
		return true;
	if (!scale.Contains(target))
		return false;
	int32 direction = target > fromKey ? 1 : -1;
	int32 steps = 0;
	// The start is left out and the target counted: on a major scale rooted at 0, 60 to 67 passes
	// 62, 64, 65 and 67, giving 4.
	for (int32 key = fromKey + direction; key != target + direction; key += direction) {
		if (scale.Contains(key))
			steps += direction;
	}
	*offset = (int8)steps;
	return true;
}
