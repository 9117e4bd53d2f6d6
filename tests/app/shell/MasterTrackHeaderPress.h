// A press on the chord-override switch of the song view's master track header (its first icon),
// as the window's press threads make it.
#pragma once

#include <cmath>

#include "app/songview/SongView.h"
#include "framework/PPoint.h"

// The caller holds the window's "ViewHier", on its looper.
inline void PressChordOverrideSwitch(SongView* view)
{
	for (int32 i = 0; i < view->CountLanes(); i++) {
		SongViewLane* lane = view->LaneRecordAt(i);
		if (lane->kind == kLaneMasterTrack) {
			// The header reads the press less the view's vertical scroll.
			const float y = (float)lane->y + 8 + std::round(view->ScrollOffset().y);
			view->HeaderMouseDown(lane, PPoint(6, y), 1);
			return;
		}
	}
}
