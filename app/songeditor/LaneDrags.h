// The song view's layout drags: the note rows of a phrase row scrolled or zoomed, and the beat
// width and a row's height dragged. Neither records a history step.
#pragma once

#include "framework/PTypes.h"

class SongView;
struct SongViewLane;

namespace SongEditor {

// Pauses of the two loops, microseconds.
constexpr int32 kLaneZoomPause = 40000;
constexpr int32 kRowSizePause = 4000;
constexpr int32 kMinimumBeatWidth = 4;
constexpr int32 kMinimumRowHeight = 16;

// 1 plus the number of rows before the row in the view's lane table that show the same item.
int32 LaneOccurrence(SongView* view, const SongViewLane& lane);

// While the left button alone is held: Shift zooms the row's note rows one step per move, else
// they scroll with the pointer. Window thread, press delivered.
void DragLaneZoom(SongView* view, SongViewLane lane, int32 clicks);
// While any button is held: the beat width (1 % of the start width per pixel, the tick under
// the press kept under the pointer) and/or the row's height. Window thread, press delivered.
void DragTrackHeight(SongView* view, SongViewLane lane, bool horizontal, bool vertical);

}  // namespace SongEditor
