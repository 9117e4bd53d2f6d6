// What the piano roll's gesture files share: the open composition of a press, the preview bits of the
// setting "notepreview" and the stops before a preview.
#pragma once

#include "framework/PTypes.h"

class Composition;
class MouseTracker;
struct PhraseEvent;

// Bits of "notepreview": clicked notes, notes taken into a rubber band, drawn notes, dragged
// notes.
enum : int32 {
	kPreviewClicked = 1,
	kPreviewBand = 2,
	kPreviewDrawn = 4,
	kPreviewDragged = 8,
};

// What a preview stops first.
enum : int32 {
	kPreviewKeepPlaying = 0,
	kPreviewStop = 1,
	kPreviewStopAndReset = 2,
};

// The editor's open composition; valid while the press's edit (SongEdit) is open.
Composition* OpenComposition();

// Keeps the tracker of a modal loop known to its element (its redraws stop once the window
// closes) for as long as the loop runs.
class TrackerScope {
public:
	TrackerScope(MouseTracker** slot, MouseTracker* tracker) : fSlot(slot), fPrevious(*slot)
	{
		*slot = tracker;
	}
	~TrackerScope() { *fSlot = fPrevious; }
	TrackerScope(const TrackerScope&) = delete;
	TrackerScope& operator=(const TrackerScope&) = delete;

private:
	MouseTracker** fSlot;
	MouseTracker* fPrevious;
};

// An absolute note of the key (0 .. 127): flags 0x4010, the key in the index field.
void MakeAbsoluteNote(PhraseEvent* note, int32 key);
