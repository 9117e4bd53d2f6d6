// Choosing notes of a placement's rendered copy by a selection criterion: by index, by time, by
// beat, at random, by length. "Remove Note" and "Double Note" act on what it chooses.
#pragma once

#include "framework/PTypes.h"

class PList;
class PlacedPhrase;

// Selection kinds; the values are the items of the "selection" menus.
enum {
	kSelectAll = 0,
	kSelectNoteAtIndex = 1,
	kSelectEventAtIndex = 2,
	kSelectBeforeTime = 3,
	kSelectAfterTime = 4,
	kSelectEvenBeats = 5,
	kSelectOddBeats = 6,
	kSelectRandomNote = 7,
	kSelectRandomTime = 8,
	kSelectShortestNote = 9,
	kSelectLongestNote = 10,
	kSelectAllShortestNotes = 11,
	kSelectAllLongestNotes = 12,
	kSelectOnWholeBeats = 13,
	kSelectBetweenBeats = 14,
};

// Appends to indexes (an index list, see AddIndexItem) the indexes of the rendered events that
// the kind chooses with its integer parameter (an index, or a time in beats), in ascending
// order; returns how many it added. In track mode the beat kinds measure time on the track
// (placement position added). The random kinds draw from the running Random without seeding
// it; nothing is drawn for a phrase without events.
int32 SelectNotesByCriterion(PlacedPhrase* placement, int32 kind, int32 parameter, PList* indexes,
	bool trackMode);
